#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>

#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/media/AudioSystem.h"
#include "testing/SceneFixture.h"
#include "testing/TempFolder.h"

using namespace Engine;

namespace
{

constexpr int Rate = 48000;
constexpr float FrameTime = 1.0f / 50.0f;

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::shared_ptr<AudioClip> Tone(float seconds, float hz, float amplitude, int rate = Rate, int channels = 1)
{
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> s(frames * channels);
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[i * channels + c] = amplitude * std::sin(2.0f * std::numbers::pi_v<float> * hz * i / rate);
    return AudioClip::Create("tone", std::move(s), channels, rate);
}

std::shared_ptr<AudioClip> Constant(float seconds, float value)
{
    return AudioClip::Create("dc", std::vector<float>(static_cast<std::size_t>(seconds * Rate), value), 1, Rate);
}

// Update hooks and the end-of-frame mix on the virtual clock, into a WAV file.
class AudioTest : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        PlayerLoop::Reset(true);
        PlayerLoop::Instance().RegisterSystem(PlayerLoopTiming::Update, 0, [] { SceneRuntime::Instance().RunUpdate(); });
        PlayerLoop::Instance().RegisterSystem(PlayerLoopTiming::PostLateUpdate, 100,
                                              [] { AudioSystem::Instance().MixFrame(); });
        folder.emplace("audio-test");
        wavPath = folder->path() / "out.wav";
        AudioSystem::Instance().SetOutput(std::make_unique<WavFileAudioOutput>(wavPath, Rate, 2));
    }
    void TearDown() override
    {
        AudioSystem::Instance().SetOutput(nullptr);
        SceneFixture::TearDown();
        PlayerLoop::Reset(true);
    }
    // Closes the file and reads it back (left channel).
    std::vector<float> Captured()
    {
        AudioSystem::Instance().SetOutput(nullptr);
        std::string error;
        auto clip = AudioDecoder::Decode("out", ReadBytes(wavPath), &error);
        EXPECT_TRUE(clip) << error;
        std::vector<float> left;
        if (clip)
            for (std::size_t i = 0; i < clip->samples(); ++i)
                left.push_back((*clip->data)[i * clip->channels]);
        return left;
    }
    AudioSource* Source(std::shared_ptr<AudioClip> clip, bool loop = false)
    {
        auto* go = GameObject::Create("Sound");
        auto* source = go->AddComponent<AudioSource>();
        source->playOnAwake = false;
        source->clip = std::move(clip);
        source->loop = loop;
        return source;
    }
    void Run(float seconds) { PlayerLoop::Instance().RunFrames(static_cast<int>(std::lround(seconds / FrameTime)), FrameTime); }

    std::optional<ZorvTesting::TempFolder> folder;
    std::filesystem::path wavPath;
};

// Index of the last sample louder than `threshold`, or -1.
long LastLoud(const std::vector<float>& s, float threshold = 1e-3f)
{
    for (long i = static_cast<long>(s.size()) - 1; i >= 0; --i)
        if (std::fabs(s[static_cast<std::size_t>(i)]) > threshold)
            return i;
    return -1;
}

TEST_F(AudioTest, DecodedClipKeepsItsSamplesAndBadInputIsRefusedWithAReason)
{
    auto tone = Tone(0.3f, 440.0f, 0.5f, 22050, 2);
    const auto file = folder->path() / "tone.wav";
    ASSERT_TRUE(AudioDecoder::WriteWav(file, *tone));
    std::string error;
    auto decoded = AudioDecoder::Decode("tone", ReadBytes(file), &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->channels, 2);
    EXPECT_EQ(decoded->frequency, 22050);
    EXPECT_EQ(decoded->samples(), tone->samples());
    EXPECT_NEAR(decoded->length, 0.3f, 1e-4f);
    for (std::size_t i = 0; i < tone->data->size(); i += 97)
        EXPECT_NEAR((*decoded->data)[i], (*tone->data)[i], 1.0f / 16384.0f);

    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    std::vector<std::uint8_t> truncated = ReadBytes(file);
    truncated.resize(30);
    const Case cases[] = {
        {"empty", {}, "empty"},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "not a sound file"},
        {"header only", truncated, ""},
        {"too large", std::vector<std::uint8_t>(AudioDecoder::MaxBytes + 1, 0), "larger than"},
    };
    for (const Case& c : cases)
    {
        error.clear();
        EXPECT_FALSE(AudioDecoder::Decode("bad", c.bytes, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// A 64-bit WAV (W64) file of 1000 mono 16-bit frames whose data chunk claims `dataSize` bytes.
std::vector<std::uint8_t> W64File(std::uint64_t dataSize)
{
    const std::uint8_t riff[16] = {'r',  'i',  'f',  'f',  0x2e, 0x91, 0xcf, 0x11,
                                   0xa5, 0xd6, 0x28, 0xdb, 0x04, 0xc1, 0,    0};
    auto guid = [](const char(&tag)[5])
    {
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(tag[0]),
                                         static_cast<std::uint8_t>(tag[1]),
                                         static_cast<std::uint8_t>(tag[2]),
                                         static_cast<std::uint8_t>(tag[3]),
                                         0xf3,
                                         0xac,
                                         0xd3,
                                         0x11,
                                         0x8c,
                                         0xd1,
                                         0x00,
                                         0xc0,
                                         0x4f,
                                         0x8e,
                                         0xdb,
                                         0x8a};
    };
    std::vector<std::uint8_t> out;
    auto put = [&](const auto& bytes) { out.insert(out.end(), std::begin(bytes), std::end(bytes)); };
    auto put64 = [&](std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    constexpr std::uint64_t Frames = 1000;
    put(riff);
    put64(0x68 + 2 * Frames);
    put(guid("wave"));
    put(guid("fmt "));
    put64(40);
    put(std::vector<std::uint8_t>{1, 0, 1, 0, 0x44, 0xac, 0, 0, 0x88, 0x58, 0x01, 0, 2, 0, 16, 0});
    put(guid("data"));
    put64(dataSize);
    for (std::uint64_t i = 0; i < Frames; ++i)
        put(std::vector<std::uint8_t>{0x00, 0x10});  // 4096 / 32768
    return out;
}

TEST_F(AudioTest, AChunkThatClaimsToRunPastTheEndOfTheFileReadsAsFarAsTheFileGoes)
{
    // A data chunk that says it is longer than the file plays what the file holds, also one whose
    // size runs past every offset a file can have.
    for (const std::uint64_t size : {std::uint64_t{2000}, std::uint64_t{0xfffffff0}, std::uint64_t{1} << 62,
                                     std::uint64_t{0x7ffffffffffffff0}, std::uint64_t{0xfffffffffffffff0}})
    {
        std::string error;
        auto clip = AudioDecoder::Decode("w64", W64File(size), &error);
        ASSERT_TRUE(clip) << size << ": " << error;
        EXPECT_EQ(clip->samples(), 1000u) << size;
        EXPECT_NEAR((*clip->data)[500], 0.125f, 1e-6f) << size;
    }
}

// A FLAC file of 1000 mono frames of 4096 / 32768 at 8 kHz, as libsndfile writes it.
std::vector<std::uint8_t> FlacFile()
{
    return {0x66, 0x4c, 0x61, 0x43, 0x00, 0x00, 0x00, 0x22, 0x10, 0x00, 0x10, 0x00, 0x00, 0x00, 0x0d,
            0x00, 0x00, 0x0d, 0x01, 0xf4, 0x00, 0xf0, 0x00, 0x00, 0x03, 0xe8, 0x7f, 0xf7, 0x4a, 0xff,
            0xca, 0xac, 0x1d, 0xa9, 0x99, 0xa6, 0x5a, 0x0d, 0xd8, 0x17, 0x7d, 0xc8, 0x84, 0x00, 0x00,
            0x28, 0x20, 0x00, 0x00, 0x00, 0x72, 0x65, 0x66, 0x65, 0x72, 0x65, 0x6e, 0x63, 0x65, 0x20,
            0x6c, 0x69, 0x62, 0x46, 0x4c, 0x41, 0x43, 0x20, 0x31, 0x2e, 0x34, 0x2e, 0x32, 0x20, 0x32,
            0x30, 0x32, 0x32, 0x31, 0x30, 0x32, 0x32, 0x00, 0x00, 0x00, 0x00, 0xff, 0xf8, 0x74, 0x08,
            0x00, 0x03, 0xe7, 0x11, 0x01, 0x00, 0x11, 0x9b, 0xe4};
}

TEST_F(AudioTest, AFlacFileThatDoesNotKnowItsLengthPlaysWhatItHolds)
{
    // A stream encoder writes 0 total samples into the stream info (the length is unknown); the
    // file still plays, and one whose header claims more than the bound is still refused.
    struct Case
    {
        const char* what;
        std::uint64_t totalSamples;
        bool plays;
    };
    const Case cases[] = {
        {"length known", 1000, true},
        {"length unknown", 0, true},
        {"claims 601 s", 8000ull * 601, false},
    };
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> bytes = FlacFile();
        // 36 bits of total samples: the low nibble of byte 21 and bytes 22 to 25.
        bytes[21] = static_cast<std::uint8_t>((bytes[21] & 0xf0) | ((c.totalSamples >> 32) & 0x0f));
        for (int i = 0; i < 4; ++i)
            bytes[22 + i] = static_cast<std::uint8_t>(c.totalSamples >> (8 * (3 - i)));
        std::string error;
        auto clip = AudioDecoder::Decode("flac", bytes, &error);
        ASSERT_EQ(clip != nullptr, c.plays) << c.what << ": " << error;
        if (!c.plays)
        {
            EXPECT_NE(error.find("longer than"), std::string::npos) << c.what << ": " << error;
            continue;
        }
        EXPECT_EQ(clip->samples(), 1000u) << c.what;
        EXPECT_EQ(clip->frequency, 8000) << c.what;
        EXPECT_NEAR(clip->length, 0.125f, 1e-6f) << c.what;
        EXPECT_NEAR((*clip->data)[500], 0.125f, 1e-6f) << c.what;
    }
}

// A compressed file holds far more samples than its size says: 25 s of silence at 384 kHz in 8
// channels is some 80 kB of FLAC and would decode into 300 MB (ten minutes into 7 GB). Such a file
// is refused for its samples, whatever its length; one within the bound still plays.
TEST_F(AudioTest, ACompressedFileOfTooManySamplesIsRefused)
{
    struct Case
    {
        const char* what;
        int rate;
        int channels;
        double seconds;
        bool plays;
    };
    const Case cases[] = {
        {"25 s, 384 kHz, 8 channels", 384000, 8, 25.0, false},
        {"1 s, 384 kHz, 8 channels", 384000, 8, 1.0, true},
    };
    for (const Case& c : cases)
    {
        const auto file = folder->path() / "many.flac";
        SF_INFO info{};
        info.samplerate = c.rate;
        info.channels = c.channels;
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        SNDFILE* out = sf_open(file.string().c_str(), SFM_WRITE, &info);
        ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
        constexpr sf_count_t Block = 4096;
        const std::vector<float> silence(static_cast<std::size_t>(Block * c.channels), 0.0f);
        const auto frames = static_cast<sf_count_t>(c.seconds * c.rate);
        for (sf_count_t done = 0; done < frames; done += Block)
            ASSERT_EQ(sf_writef_float(out, silence.data(), std::min(Block, frames - done)),
                      std::min(Block, frames - done));
        ASSERT_EQ(sf_close(out), 0);
        const std::vector<std::uint8_t> bytes = ReadBytes(file);
        ASSERT_LT(bytes.size(), 1u << 20) << c.what;
        std::string error;
        auto clip = AudioDecoder::Decode("many", bytes, &error);
        ASSERT_EQ(clip != nullptr, c.plays) << c.what << ": " << error;
        if (clip)
            EXPECT_EQ(clip->samples(), static_cast<std::size_t>(frames)) << c.what;
        else
            EXPECT_NE(error.find("samples"), std::string::npos) << c.what << ": " << error;
    }
}

TEST_F(AudioTest, AClipEndsAfterItsDecodedLengthInStateAndInTheOutput)
{
    const auto file = folder->path() / "blip.wav";
    ASSERT_TRUE(AudioDecoder::WriteWav(file, *Tone(0.25f, 300.0f, 0.5f)));
    auto clip = AudioDecoder::Decode("blip", ReadBytes(file));
    ASSERT_TRUE(clip);
    AudioSource* source = Source(clip);
    Run(0.2f);
    source->Play();  // between frames at 0.2 s: the output has been mixed up to 0.2 s + the lead
    Run(0.2f);
    EXPECT_TRUE(source->isPlaying());
    Run(0.1f);
    EXPECT_FALSE(source->isPlaying());
    Run(0.4f);
    const std::vector<float> out = Captured();
    const long last = LastLoud(out);
    const double expectedEnd = 0.2 + AudioSystem::MixAheadSeconds + 0.25;
    EXPECT_NEAR(static_cast<double>(last) / Rate, expectedEnd, 0.002) << last;
    long first = 0;
    while (first < static_cast<long>(out.size()) && std::fabs(out[static_cast<std::size_t>(first)]) < 1e-3f)
        ++first;
    EXPECT_NEAR(static_cast<double>(first) / Rate, 0.2 + AudioSystem::MixAheadSeconds, 0.002);
    EXPECT_GT(out.size(), static_cast<std::size_t>((expectedEnd + 0.3) * Rate));
}

// Setting the time seeks what is heard as well as the state: the clip sounds on from there and ends
// when its rest has played. A time that is not a finite number starts the clip over.
TEST_F(AudioTest, SettingTheTimeSeeksTheSamples)
{
    std::vector<float> halves(static_cast<std::size_t>(Rate), 0.25f);
    std::fill(halves.begin() + Rate / 2, halves.end(), 0.5f);
    AudioSource* source = Source(AudioClip::Create("halves", std::move(halves), 1, Rate));
    Run(0.2f);
    source->Play();
    source->SetTime(0.5f);  // mixed from 0.3 s on: the second half, up to 0.8 s
    Run(0.4f);
    EXPECT_TRUE(source->isPlaying());
    Run(0.2f);
    EXPECT_FALSE(source->isPlaying());
    Run(0.4f);
    const std::vector<float> out = Captured();
    ASSERT_GT(out.size(), static_cast<std::size_t>(1.0 * Rate));
    EXPECT_NEAR(out[static_cast<std::size_t>(0.35 * Rate)], 0.5f, 1e-3f);
    EXPECT_NEAR(out[static_cast<std::size_t>(0.75 * Rate)], 0.5f, 1e-3f);
    EXPECT_NEAR(static_cast<double>(LastLoud(out)) / Rate, 0.8, 0.002);

    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        AudioSource* looping = Source(Constant(0.5f, 0.25f), true);
        looping->Play();
        Run(0.1f);
        looping->SetTime(bad);
        EXPECT_EQ(looping->time(), 0.0f) << bad;
        Run(0.2f);
        EXPECT_TRUE(looping->isPlaying()) << bad;
        EXPECT_NEAR(looping->time(), 0.2f, 1e-4f) << bad;
    }
}

TEST_F(AudioTest, AFadeIsWrittenWithItsEnvelope)
{
    AudioSource* source = Source(Constant(1.0f, 0.5f), true);
    source->volume = 1.0f;
    source->Play();
    // A linear fade from 1 to 0 between 0.2 s and 0.7 s of frame time, applied each frame.
    auto envelope = [](double t) { return std::clamp(1.0 - (t - 0.2) / 0.5, 0.0, 1.0); };
    const auto handle = PlayerLoop::Instance().RegisterSystem(PlayerLoopTiming::Update, 10, [&] {
        source->volume = static_cast<float>(envelope(Time::unscaledTimeAsDouble()));
    });
    Run(1.2f);
    PlayerLoop::Instance().UnregisterSystem(handle);
    const std::vector<float> out = Captured();
    // Block k is mixed at the end of the frame at time T with the volume of T and starts at T + lead.
    int checked = 0;
    for (double t = 0.15; t < 1.0; t += 0.01)
    {
        const auto i = static_cast<std::size_t>(t * Rate);
        ASSERT_LT(i, out.size());
        const double expected = 0.5 * envelope(t - AudioSystem::MixAheadSeconds);
        EXPECT_NEAR(out[i], expected, 0.5 * FrameTime / 0.5 + 0.01) << "at " << t;
        ++checked;
    }
    EXPECT_GT(checked, 80);
    EXPECT_NEAR(out[static_cast<std::size_t>(0.95 * Rate)], 0.0f, 1e-3f);
}

// Zero crossings upwards in [from, to) seconds.
int Crossings(const std::vector<float>& s, double from, double to)
{
    int n = 0;
    for (auto i = static_cast<std::size_t>(from * Rate) + 1; i < static_cast<std::size_t>(to * Rate) && i < s.size(); ++i)
        if (s[i - 1] < 0.0f && s[i] >= 0.0f)
            ++n;
    return n;
}

TEST_F(AudioTest, PitchResamplesLoopsRepeatPauseHoldsAndTheSnapshotGainApplies)
{
    auto mixer = std::make_shared<AudioMixer>();
    auto master = mixer->AddGroup("Master");
    auto playing = mixer->AddSnapshot("Playing");
    auto muted = mixer->AddSnapshot("Muted");
    muted->SetGroupVolume("Master", 0.0f);

    // A 0.1 s loop of 100 Hz at pitch 2 gives 200 Hz for as long as it plays.
    AudioSource* source = Source(Tone(0.1f, 100.0f, 0.5f), true);
    source->pitch = 2.0f;
    source->outputAudioMixerGroup = master;
    source->Play();
    Run(1.0f);  // the output covers 0 .. 1.1 s
    source->Pause();
    Run(0.5f);  // 1.1 .. 1.6 s silent
    EXPECT_TRUE(source->isPaused());
    source->UnPause();
    Run(0.5f);  // 1.6 .. 2.1 s
    muted->TransitionTo(0.0f);
    Run(0.5f);  // 2.1 .. 2.6 s muted
    playing->TransitionTo(0.0f);
    Run(0.4f);
    const std::vector<float> out = Captured();
    EXPECT_NEAR(Crossings(out, 0.2, 1.0), 160, 2);
    EXPECT_LT(LastLoud(std::vector<float>(out.begin() + static_cast<long>(1.15 * Rate), out.begin() + static_cast<long>(1.55 * Rate))), 0);
    EXPECT_NEAR(Crossings(out, 1.7, 2.1), 80, 2);
    EXPECT_LT(LastLoud(std::vector<float>(out.begin() + static_cast<long>(2.15 * Rate), out.begin() + static_cast<long>(2.55 * Rate))), 0);
    EXPECT_NEAR(Crossings(out, 2.7, 2.9), 40, 2);
}

// The gain ramps across a block from the level heard in the block before; a source that sounded
// nothing there (idle, its clip ended, or stopped) starts its new sound at its present gain. The
// usual fade-in, volume 0 then Play, must not begin with a burst at the earlier volume.
TEST_F(AudioTest, ASoundStartedAfterSilenceBeginsAtItsPresentVolume)
{
    AudioSource* idle = Source(Constant(1.0f, 0.5f), true);
    AudioSource* ended = Source(Constant(0.1f, 0.5f));
    AudioSource* stopped = Source(Constant(1.0f, 0.5f), true);
    ended->Play();
    Run(0.3f);  // the output covers 0 .. 0.4 s; the ended clip sounds over 0 .. 0.1 s
    idle->volume = 0.0f;
    idle->Play();
    Run(0.3f);
    ended->volume = 0.0f;
    ended->loop = true;
    ended->Play();
    Run(0.3f);
    stopped->Play();
    Run(0.3f);  // the stopped source sounds over 1.0 .. 1.3 s
    stopped->Stop();
    stopped->volume = 0.0f;
    stopped->Play();
    Run(0.3f);
    const std::vector<float> out = Captured();
    ASSERT_GT(out.size(), static_cast<std::size_t>(1.55 * Rate));
    const auto window = [&](double from, double to)
    {
        return LastLoud(std::vector<float>(out.begin() + static_cast<long>(from * Rate),
                                           out.begin() + static_cast<long>(to * Rate)));
    };
    EXPECT_LT(window(0.15, 0.95), 0) << "the idle source and the one whose clip ended start silent";
    EXPECT_GE(window(1.05, 1.25), 0);
    EXPECT_LT(window(1.305, 1.55), 0) << "the stopped source starts again silent";
}

// A sound may outlive its mixer (the mixer asset unloaded while a popup's sound still plays): the
// group and the snapshots it kept act as ones of no mixer from then on.
TEST_F(AudioTest, AGroupThatOutlivesItsMixerPlaysAtFullGain)
{
    auto mixer = std::make_shared<AudioMixer>();
    auto master = mixer->AddGroup("Master");
    auto half = mixer->AddSnapshot("Half");
    half->SetGroupVolume("Master", 0.5f);
    half->TransitionTo(0.0f);

    AudioSource* source = Source(Constant(2.0f, 0.5f));
    source->outputAudioMixerGroup = master;
    source->Play();
    Run(0.5f);
    mixer.reset();
    EXPECT_EQ(master->audioMixer, nullptr);
    EXPECT_FLOAT_EQ(master->Gain(), 1.0f);
    half->TransitionTo(1.0f);  // a snapshot of no mixer changes nothing
    Run(0.5f);
    const std::vector<float> out = Captured();
    ASSERT_GT(out.size(), static_cast<std::size_t>(0.9 * Rate));
    EXPECT_NEAR(out[static_cast<std::size_t>(0.2 * Rate)], 0.25f, 1e-3f);
    EXPECT_NEAR(out[static_cast<std::size_t>(0.9 * Rate)], 0.5f, 1e-3f);
}

// A transition started while another one runs moves on from the gains heard at that moment, also
// for a path segment that is not a group of its own.
TEST_F(AudioTest, ASnapshotTransitionStartedMidwayGoesOnFromThePresentGain)
{
    auto mixer = std::make_shared<AudioMixer>();
    auto sfx = mixer->AddGroup("Master/Sfx");
    auto playing = mixer->AddSnapshot("Playing");
    auto muted = mixer->AddSnapshot("Muted");
    muted->SetGroupVolume("Master", 0.0f);
    muted->SetGroupVolume("Master/Sfx", 0.0f);
    Run(0.1f);
    muted->TransitionTo(1.0f);
    Run(0.5f);
    EXPECT_NEAR(mixer->PathGain("Master"), 0.5f, 0.03f);
    EXPECT_NEAR(mixer->PathGain("Master/Sfx"), 0.5f, 0.03f);
    const float before = sfx->Gain();
    playing->TransitionTo(1.0f);
    EXPECT_NEAR(sfx->Gain(), before, 1e-5f);
    EXPECT_NEAR(mixer->PathGain("Master"), 0.5f, 0.03f);
    Run(0.5f);
    EXPECT_NEAR(mixer->PathGain("Master/Sfx"), 0.75f, 0.03f);
    Run(0.6f);
    EXPECT_FLOAT_EQ(sfx->Gain(), 1.0f);
}

TEST_F(AudioTest, MixerFilesAreReadAndMalformedOnesSayWhy)
{
    std::string error;
    auto mixer = AudioMixer::FromJsonText(
        "SfxMixer", R"({"groups": ["Master", "Master/Ui"], "snapshots": {"Playing": {"Master": 1}, "Muted": {"Master": 0}}})",
        &error);
    ASSERT_TRUE(mixer) << error;
    auto ui = mixer->FindMatchingGroups("Master/Ui");
    ASSERT_EQ(ui.size(), 1u);
    EXPECT_FLOAT_EQ(ui[0]->Gain(), 1.0f);
    mixer->FindSnapshot("Muted")->TransitionTo(0.0f);
    EXPECT_FLOAT_EQ(ui[0]->Gain(), 0.0f);  // the parent's gain counts

    for (const char* bad : {"[]", R"({"groups": "Master"})", R"({"groups": ["Master"], "snapshots": {"Muted": {"Master": "x"}}})", "{"})
    {
        error.clear();
        EXPECT_FALSE(AudioMixer::FromJsonText("Bad", bad, &error)) << bad;
        EXPECT_NE(error.find("mixer Bad"), std::string::npos) << error;
    }
}

// A volume or pitch that is not a number, an infinite pitch and a one-shot scale that is not finite
// silence that source alone: the others mix on, and the source's time stays finite.
TEST_F(AudioTest, ANonFiniteVolumeOrPitchSilencesOnlyItsOwnSource)
{
    struct Case
    {
        const char* what;
        float volume;
        float pitch;
        float oneShotScale;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"pitch NaN", 1.0f, nan, 1.0f},
        {"volume NaN", nan, 1.0f, 1.0f},
        {"pitch infinite", 1.0f, inf, 1.0f},
        {"pitch -infinite", 1.0f, -inf, 1.0f},
        {"one-shot scale NaN", 1.0f, 1.0f, nan},
        {"one-shot scale infinite", 1.0f, 1.0f, inf},
        {"one-shot scale -infinite", 1.0f, 1.0f, -inf},
    };
    for (const Case& c : cases)
    {
        AudioSystem::Instance().SetOutput(std::make_unique<WavFileAudioOutput>(wavPath, Rate, 2));
        AudioSource* steady = Source(Constant(2.0f, 0.25f));
        steady->Play();
        AudioSource* broken = Source(Tone(0.1f, 100.0f, 0.5f), true);
        broken->volume = c.volume;
        broken->pitch = c.pitch;
        if (c.oneShotScale == 1.0f)
            broken->Play();
        else
            broken->PlayOneShot(Tone(1.0f, 100.0f, 0.5f), c.oneShotScale);
        Run(0.5f);
        EXPECT_TRUE(std::isfinite(broken->time())) << c.what;
        const std::vector<float> out = Captured();
        ASSERT_GT(out.size(), static_cast<std::size_t>(0.4 * Rate)) << c.what;
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(0.4 * Rate); ++i)
            wrong += std::fabs(out[i] - 0.25f) > 1e-3f ? 1 : 0;
        EXPECT_EQ(wrong, 0u) << c.what;
        DestroyImmediate(steady->gameObject());
        DestroyImmediate(broken->gameObject());
    }
}

// A 32-bit float WAV file of one channel holding `samples` as they are.
std::vector<std::uint8_t> FloatWav(const std::vector<float>& samples, int rate)
{
    std::vector<std::uint8_t> bytes;
    auto text = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
    auto u32 = [&](std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v)
    {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 4);
    text("RIFF");
    u32(36 + dataBytes);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(3);  // IEEE float
    u16(1);
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate) * 4);
    u16(4);
    u16(32);
    text("data");
    u32(dataBytes);
    const auto* raw = reinterpret_cast<const std::uint8_t*>(samples.data());
    bytes.insert(bytes.end(), raw, raw + dataBytes);
    return bytes;
}

// A broken float file whose samples are NaN or infinite decodes to silence there, and mixes
// without touching the other sounds of the frame.
TEST_F(AudioTest, NonFiniteSamplesOfAFileDecodeAsSilence)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> samples(Rate / 10, 0.0f);
    for (std::size_t i = 0; i < samples.size(); i += 3)
    {
        samples[i] = i % 2 == 0 ? nan : (i % 4 == 1 ? inf : -inf);
        samples[i + 1] = 0.125f;
    }
    std::string error;
    auto broken = AudioDecoder::Decode("broken", FloatWav(samples, Rate), &error);
    ASSERT_TRUE(broken) << error;
    ASSERT_EQ(broken->samples(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        const float expected = std::isfinite(samples[i]) ? samples[i] : 0.0f;
        ASSERT_EQ((*broken->data)[i], expected) << "sample " << i;
    }

    AudioSource* steady = Source(Constant(1.0f, 0.25f));
    steady->Play();
    Source(broken, true)->Play();
    Run(0.5f);
    const std::vector<float> out = Captured();
    ASSERT_GT(out.size(), static_cast<std::size_t>(0.4 * Rate));
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(0.4 * Rate); ++i)
        wrong += (std::fabs(out[i] - 0.25f) > 1e-3f && std::fabs(out[i] - 0.375f) > 1e-3f) ? 1 : 0;
    EXPECT_EQ(wrong, 0u);
}

// A broken float file whose samples are finite but huge (a stray bit pattern) plays clipped like
// any loud sound: interpolated between such neighbours it gave NaN, which the mix passed on.
TEST_F(AudioTest, HugeSamplesOfAFilePlayClippedNotAsNaN)
{
    std::vector<float> samples(Rate / 10);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = i % 2 == 0 ? 3e38f : -3e38f;
    std::string error;
    auto broken = AudioDecoder::Decode("broken", FloatWav(samples, Rate), &error);
    ASSERT_TRUE(broken) << error;
    AudioSource* steady = Source(Constant(1.0f, 0.25f));
    steady->Play();
    Source(broken, true)->Play();
    Run(0.3f);
    const std::vector<float> out = Captured();
    ASSERT_GT(out.size(), static_cast<std::size_t>(0.2 * Rate));
    std::size_t quiet = 0;
    for (std::size_t i = static_cast<std::size_t>(0.1 * Rate); i < static_cast<std::size_t>(0.2 * Rate); ++i)
        quiet += std::fabs(out[i]) < 0.99f ? 1 : 0;
    EXPECT_EQ(quiet, 0u) << "a frame's sounds went silent";

    // Samples past full scale that a float file may carry as headroom are kept as they are.
    auto hot = AudioDecoder::Decode("hot", FloatWav({1.5f, -2.0f, 3e38f, -1e30f}, Rate), &error);
    ASSERT_TRUE(hot) << error;
    EXPECT_EQ(*hot->data,
              (std::vector<float>{1.5f, -2.0f, AudioDecoder::MaxSample, -AudioDecoder::MaxSample}));
}

// 16-bit PCM holds full scale at most: a clip with headroom past it (a float file's) is written
// clipped there, not wrapped around into samples of the opposite sign.
TEST_F(AudioTest, AClipPastFullScaleIsWrittenClipped)
{
    std::string error;
    auto hot =
        AudioDecoder::Decode("hot", FloatWav({1.5f, -2.0f, 16.0f, -16.0f, 0.5f, -0.25f}, Rate), &error);
    ASSERT_TRUE(hot) << error;
    const auto file = folder->path() / "hot.wav";
    ASSERT_TRUE(AudioDecoder::WriteWav(file, *hot));
    auto written = AudioDecoder::Decode("written", ReadBytes(file), &error);
    ASSERT_TRUE(written) << error;
    const std::vector<float> expected{1.0f, -1.0f, 1.0f, -1.0f, 0.5f, -0.25f};
    ASSERT_EQ(written->data->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR((*written->data)[i], expected[i], 1.0f / 16384.0f) << "sample " << i;
}

// A WAV that cannot be written whole (a full disk, here a file size limit) fails and leaves the file
// that was at its name as it was, and nothing beside it.
TEST_F(AudioTest, AWavThatCannotBeWrittenWholeLeavesTheFileThatWasThere)
{
    const auto sounds = folder->path() / "sounds";
    std::filesystem::create_directories(sounds);
    const auto file = sounds / "click.wav";
    ASSERT_TRUE(AudioDecoder::WriteWav(file, *Tone(0.05f, 440.0f, 0.5f)));
    const auto before = ReadBytes(file);
    {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = before.size() + 1024;
        ::setrlimit(RLIMIT_FSIZE, &small);
        const bool written = AudioDecoder::WriteWav(file, *Tone(0.5f, 300.0f, 0.5f));
        ::setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_FALSE(written);
    }
    EXPECT_EQ(ReadBytes(file), before);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(sounds))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"click.wav"}));
}

// The output plays in real time whatever the game's time scale is, so the playing state follows
// the unscaled frame time: at a scale of 2 a one-second clip is still playing after 0.6 s, and at
// a scale of 0 (a paused game) it still ends.
TEST_F(AudioTest, APlayingClipFollowsRealTimeWhateverTheTimeScale)
{
    for (const float scale : {0.0f, 0.5f, 2.0f})
    {
        SCOPED_TRACE(scale);
        Time::SetTimeScale(scale);
        AudioSource* source = Source(Constant(1.0f, 0.25f));
        AudioSource* oneShots = Source(nullptr);
        source->Play();
        oneShots->PlayOneShot(Constant(1.0f, 0.25f));
        Run(0.6f);
        EXPECT_TRUE(source->isPlaying());
        EXPECT_NEAR(source->time(), 0.6f, 1e-3f);
        EXPECT_TRUE(oneShots->isPlaying());
        Run(0.6f);
        EXPECT_FALSE(source->isPlaying());
        EXPECT_FALSE(oneShots->isPlaying());
        Time::SetTimeScale(1.0f);
    }
}

// A one-shot whose clip has no samples (made in code with only a length, or decoded from nothing)
// plays silently for its length and is then let go like any other: the source holds neither its
// clip nor a voice for it once it has ended.
TEST_F(AudioTest, AnEndedOneShotWithoutSamplesLetsItsClipGo)
{
    const std::pair<const char*, std::shared_ptr<AudioClip> (*)()> cases[] = {
        {"no samples, a length",
         []
         {
             auto clip = std::make_shared<AudioClip>();
             clip->length = 0.1f;
             return clip;
         }},
        {"an empty sample list", [] { return AudioClip::Create("empty", {}, 1, Rate); }},
        {"samples", [] { return Constant(0.1f, 0.25f); }},
    };
    AudioSource* source = Source(nullptr);
    for (const auto& [what, make] : cases)
    {
        SCOPED_TRACE(what);
        std::shared_ptr<AudioClip> clip = make();
        const std::weak_ptr<AudioClip> watched = clip;
        source->PlayOneShot(std::move(clip));
        Run(0.4f);
        EXPECT_FALSE(source->isPlaying());
        EXPECT_TRUE(watched.expired()) << "the ended one-shot still holds its clip";
    }
}

// The playing state follows the clip that is heard: a clip field changed or cleared while a clip
// plays does not change what plays, and the source stops playing when that clip has ended.
TEST_F(AudioTest, AClipFieldChangedWhilePlayingEndsWithTheClipThatIsHeard)
{
    const std::pair<const char*, std::shared_ptr<AudioClip>> replacements[] = {
        {"cleared", nullptr},
        {"a longer clip", Constant(2.0f, 0.5f)},
    };
    for (const auto& [what, replacement] : replacements)
    {
        SCOPED_TRACE(what);
        AudioSource* source = Source(Constant(0.3f, 0.25f));
        source->Play();
        Run(0.1f);
        source->clip = replacement;
        Run(0.1f);
        EXPECT_TRUE(source->isPlaying());
        EXPECT_NEAR(source->time(), 0.2f, 1e-3f);
        Run(0.2f);
        EXPECT_FALSE(source->isPlaying()) << "the heard clip ended at 0.3 s";
        Destroy(source->gameObject());
        Run(0.1f);
    }
    const std::vector<float> out = Captured();
    EXPECT_LT(*std::max_element(out.begin(), out.end()), 0.3f) << "the replacement clip was never heard";
}

}  // namespace

namespace
{

TEST(NullAudioOutputTest, ItKeepsTheLeadAheadOfTheFrameClockAlsoWhenThatClockStartsAgain)
{
    PlayerLoop::Reset(true);
    NullAudioOutput out(48000, 2);
    std::vector<float> buffer;
    auto mix = [&]
    {
        const std::size_t n = out.FramesWanted(0.1);
        buffer.assign(n * 2, 0.0f);
        out.Write(buffer.data(), n);
        return n;
    };
    EXPECT_EQ(mix(), 4800u) << "the lead first";
    EXPECT_EQ(mix(), 0u) << "nothing more until time passes";
    PlayerLoop::Instance().RunFrames(1, 0.02f);
    EXPECT_EQ(mix(), 960u) << "then a frame's worth each frame";
    PlayerLoop::Instance().RunFrames(100, 0.02f);  // a 2 s stall is skipped, not mixed at once
    EXPECT_EQ(mix(), static_cast<std::size_t>(AudioSystem::MaxBlockSeconds * 48000));
    PlayerLoop::Reset(true);  // a new virtual clock
    EXPECT_NEAR(static_cast<double>(out.FramesWanted(0.1)), 0.1 * 48000, 2);
}

}  // namespace

namespace
{

// ALSA's null device over a configuration of its own: it plays what it is given at once, and it
// keeps to the stream's start threshold as a sound card does.
class AlsaNullDevice
{
public:
    AlsaNullDevice()
    {
        if (const char* saved = std::getenv("ALSA_CONFIG_PATH"))
            _saved = saved;
        std::ofstream(_folder.path() / "asound.conf") << "pcm.!default { type null }\n";
        ::setenv("ALSA_CONFIG_PATH", (_folder.path() / "asound.conf").c_str(), 1);
    }
    ~AlsaNullDevice()
    {
        if (_saved)
            ::setenv("ALSA_CONFIG_PATH", _saved->c_str(), 1);
        else
            ::unsetenv("ALSA_CONFIG_PATH");
    }

private:
    ZorvTesting::TempFolder _folder{"alsa-null"};
    std::optional<std::string> _saved;
};

TEST(AlsaAudioOutputTest, TheDeviceStartsWithTheFirstLeadWritten)
{
    AlsaNullDevice device;
    std::string why;
    auto out = AlsaAudioOutput::Open(&why, 48000);
    if (!out)
        GTEST_SKIP() << "no ALSA null device: " << why;
    // The mix keeps less queued than the device's buffer holds: the device must start on what it
    // is given, not wait for a full buffer (it would never start, and nothing would be heard).
    const double lead = 0.15;
    const std::size_t first = out->FramesWanted(lead);
    ASSERT_EQ(first, 7200u);
    std::vector<float> silence(first * 2, 0.0f);
    out->Write(silence.data(), first);
    EXPECT_TRUE(out->Running()) << "the stream waits for a full device buffer the mix never queues";
    EXPECT_EQ(out->FramesWanted(lead), 7200u);
}

}  // namespace
