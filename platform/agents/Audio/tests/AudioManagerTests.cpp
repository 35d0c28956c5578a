#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "designsystem/AreaRegistration.h"
#include "engine/core/PlayerLoop.h"
#include "engine/scene/graphics/GraphicsResources.h"
#include "engine/scene/media/AudioSystem.h"
#include "engine/scene/systems/SceneSystems.h"
#include "instructions/AreaRegistration.h"
#include "modelsdk/AreaRegistration.h"
#include "platform/agents-framework/AreaRegistration.h"
#include "platform/agents/AreaRegistration.h"
#include "platform/agents/Audio/AudioManager.h"
#include "platform/directing/AreaRegistration.h"
#include "testing/AreaRegistration.h"
#include "testing/EngineLogCapture.h"
#include "testing/SceneFixture.h"
#include "testing/TempFolder.h"

ZORV_TEST_REGISTER_AREAS(&Engine::RegisterGraphicsResources, &VEXO::QUIBLib::RegisterInstructionTypes,
                         &VEXO::ModelSDK::RegisterModelSdkTypes, &ZORVPlatform::RegisterAgentsFramework,
                         &Mosskit::RegisterDesignSystem, &ZORVPlatform::RegisterDirecting,
                         &ZORVPlatform::RegisterPlatformAgents)

using namespace ZORVPlatform::Audio;

namespace
{

constexpr float Dt = 0.05f;

// The manager over the checked-in mixers and the built-in sounds, on the frame loop.
class AudioManagerTest : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        Engine::PlayerLoop::Reset(true);
        Engine::InstallSceneSystems();
        Engine::AudioSystem::Instance().SetOutput(nullptr);
        Engine::Resources::AddSearchPath(std::filesystem::path(ZORV_SOURCE_DIR) / "resources");
        manager = std::make_unique<AudioManager>();
        click = Engine::Resources::LoadObject<Engine::AudioClip>("Audio/PopupPrimaryClick");
        loop = Engine::AudioClip::Create("loop", std::vector<float>(4410, 0.2f), 1, 44100);
        baseline = Engine::AudioSystem::Instance().LiveSources();
    }
    void TearDown() override
    {
        manager.reset();
        Engine::Resources::ClearSearchPaths();
        SceneFixture::TearDown();
        Engine::UninstallSceneSystems();
        Engine::PlayerLoop::Reset(true);
    }
    void Frames(int n) { Engine::PlayerLoop::Instance().RunFrames(n, Dt); }
    std::size_t Sounds() const { return Engine::AudioSystem::Instance().LiveSources() - baseline; }
    // Closes the output and tells how long what it wrote to `wav` (48 kHz) sounds, from its first
    // sample that is not silent to its last (-1 when nothing was heard).
    static double HeardSeconds(const std::filesystem::path& wav)
    {
        Engine::AudioSystem::Instance().SetOutput(nullptr);
        std::ifstream in(wav, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                              std::istreambuf_iterator<char>()};
        auto heard = Engine::AudioDecoder::Decode("out", bytes);
        long first = -1, last = -1;
        for (std::size_t i = 0; heard && i < heard->samples(); ++i)
            if (std::fabs((*heard->data)[i]) > 1e-3f)
            {
                first = first < 0 ? static_cast<long>(i) : first;
                last = static_cast<long>(i);
            }
        return first < 0 ? -1.0 : static_cast<double>(last - first) / 48000.0;
    }

    std::unique_ptr<AudioManager> manager;
    std::shared_ptr<Engine::AudioClip> click;
    std::shared_ptr<Engine::AudioClip> loop;
    std::size_t baseline = 0;
};

TEST_F(AudioManagerTest, OneShotsFadeWhenAskedAndRemoveThemselvesWhenDone)
{
    ASSERT_TRUE(click);
    ASSERT_TRUE(click->data) << "the built-in sound decodes";
    manager->PlaySfx(click, 0.0f, false);
    manager->PlaySfx(click, 0.0f, false);
    EXPECT_EQ(Sounds(), 2u) << "two calls in one frame make two sound objects";
    EXPECT_EQ(manager->ManagedSounds(), 0u) << "one-shots have no id";
    Frames(10);  // 0.5 s: the 0.09 s clicks are over
    EXPECT_EQ(Sounds(), 0u);

    auto longClip = Engine::AudioClip::Create("long", std::vector<float>(44100, 0.1f), 1, 44100);
    manager->PlaySfx(longClip, 0.5f, false);
    ASSERT_EQ(Sounds(), 1u);
    Engine::AudioSource* source = nullptr;
    for (auto* s : Engine::GameObject::FindObjectsOfType<Engine::AudioSource>())
        source = s;
    ASSERT_NE(source, nullptr);
    EXPECT_FLOAT_EQ(source->volume, 0.0f);
    Frames(5);
    EXPECT_NEAR(source->volume, 0.5f, 1e-4f);
    Frames(5);
    EXPECT_FLOAT_EQ(source->volume, 1.0f);
}

TEST_F(AudioManagerTest, LoopingSoundsAreManagedByTheirIds)
{
    const Engine::Guid effect = manager->PlayLoopedSfx(loop, 0.0f);
    EXPECT_NE(effect, Engine::Guid::Empty());
    EXPECT_EQ(manager->GetCurrentMusicId(), Engine::Guid::Empty()) << "only an effect loops";
    manager->FadeAudioTo(Engine::Guid::Empty(), 0.2f, 1.0f);  // nothing to fade
    Frames(1);
    EXPECT_FLOAT_EQ(manager->Find(effect)->Source()->volume, 1.0f) << "a fade of 0 rises with the next frame";

    const Engine::Guid music = manager->PlayMusic(loop, true, 2.5f);
    EXPECT_EQ(manager->GetCurrentMusicId(), music);
    manager->PauseSound(music);
    Frames(20);
    ASSERT_NE(manager->Find(music), nullptr) << "a paused loop is not taken for a finished sound";
    EXPECT_FALSE(manager->Find(music)->IsPlaying());
    manager->ResumeSound(music);
    EXPECT_TRUE(manager->Find(music)->IsPlaying());

    ExtendedAudioSource* stopping = manager->Find(music);
    manager->StopLoopingSound(music, 0.5f);
    EXPECT_EQ(manager->Find(music), nullptr) << "the id is gone at once";
    manager->FadeAudioTo(music, 1.0f, 0.1f);
    EXPECT_EQ(Sounds(), 2u);
    Frames(11);
    EXPECT_EQ(Sounds(), 1u) << "destroyed once its fade-out ended";
    (void)stopping;

    manager->KillLoopingSounds();
    manager->KillLoopingSounds();
    Frames(1);
    EXPECT_EQ(Sounds(), 0u);
    EXPECT_EQ(manager->ManagedSounds(), 0u);
}

// A volume that is not a finite number (given to a fade or set directly) is heard as silence or
// full volume; the next fade starts from that instead of carrying the bad value on for ever.
TEST_F(AudioManagerTest, AFadeAfterAVolumeThatIsNotANumberReachesItsTarget)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const float bad : {nan, inf, -inf})
    {
        SCOPED_TRACE(bad);
        const Engine::Guid music = manager->PlayMusic(loop, true, 0.0f);
        Frames(1);
        manager->FadeAudioTo(music, bad, 0.1f);
        Frames(3);
        manager->FadeAudioTo(music, 0.5f, 0.2f);
        Frames(2);
        const float halfway = manager->Find(music)->Source()->volume;
        EXPECT_TRUE(std::isfinite(halfway)) << halfway;
        Frames(3);
        EXPECT_FLOAT_EQ(manager->Find(music)->Source()->volume, 0.5f);

        manager->Find(music)->SetVolume(bad);
        manager->FadeAudioTo(music, 0.25f, 0.1f);
        Frames(3);
        EXPECT_FLOAT_EQ(manager->Find(music)->Source()->volume, 0.25f);
        manager->KillLoopingSounds();
    }
}

// A sound asked for inside a frame before the scene's update (a task's continuation, a timer)
// counts its time from then, not from the frame's start: at 30 frames a second and in a slow
// frame alike, every sample of the click is heard before its object goes (asked for in the fifth
// frame, once the output mixes a frame's worth at a time).
TEST_F(AudioManagerTest, AClickStartedInsideAFrameIsHeardToItsEnd)
{
    ASSERT_TRUE(click && click->data);
    const double clickSeconds = static_cast<double>(click->samples()) / click->frequency;
    for (const float frame : {1.0f / 30.0f, 0.1f})
    {
        SCOPED_TRACE(frame);
        ZorvTesting::TempFolder folder("sfx-capture");
        const auto wav = folder.path() / "out.wav";
        Engine::AudioSystem::Instance().SetOutput(
            std::make_unique<Engine::WavFileAudioOutput>(wav, 48000, 1));
        int frames = 0;
        const auto system =
            Engine::PlayerLoop::Instance().RegisterSystem(Engine::PlayerLoopTiming::Update, 50,
                                                          [&]
                                                          {
                                                              if (++frames == 5)
                                                                  manager->PlaySfx(click);
                                                          });
        Engine::PlayerLoop::Instance().RunFrames(15, frame);
        Engine::PlayerLoop::Instance().UnregisterSystem(system);
        EXPECT_EQ(Sounds(), 0u);
        EXPECT_NEAR(HeardSeconds(wav), clickSeconds, 0.005);
    }
}

// A click asked for between frames (a host's call, a script's press) is mixed from the next frame
// on, while its state counts that frame's time too: the state ends a frame before the last of its
// samples is mixed, and the sound's object must stay until they are, or the click is cut short
// with a jump to silence.
TEST_F(AudioManagerTest, AClickStartedBetweenFramesIsHeardToItsEnd)
{
    ASSERT_TRUE(click && click->data);
    const double clickSeconds = static_cast<double>(click->samples()) / click->frequency;
    for (const float frame : {1.0f / 30.0f, 0.033f, 0.05f})
    {
        SCOPED_TRACE(frame);
        ZorvTesting::TempFolder folder("sfx-between");
        const auto wav = folder.path() / "out.wav";
        Engine::AudioSystem::Instance().SetOutput(
            std::make_unique<Engine::WavFileAudioOutput>(wav, 48000, 1));
        Engine::PlayerLoop::Instance().RunFrames(4, frame);
        manager->PlaySfx(click);
        Engine::PlayerLoop::Instance().RunFrames(12, frame);
        EXPECT_EQ(Sounds(), 0u);
        EXPECT_NEAR(HeardSeconds(wav), clickSeconds, 0.005);
    }
}

// A fade asked for inside a frame before the scene's update (a tap's handler, a task's
// continuation) takes its first step with the next frame, as one asked for between frames does:
// the frame's time had passed before it began, and the sound is first heard from this frame's mix.
TEST_F(AudioManagerTest, AFadeStartedInsideAFrameStepsFromTheNextFrame)
{
    auto longClip = Engine::AudioClip::Create("long", std::vector<float>(88200, 0.1f), 1, 44100);
    for (const bool insideAFrame : {false, true})
    {
        SCOPED_TRACE(insideAFrame);
        Engine::Guid music;
        const auto start = [&]
        {
            manager->PlaySfx(longClip, 0.5f);
            music = manager->PlayMusic(loop, true, 0.0f);
        };
        int frames = 0;
        const auto system =
            Engine::PlayerLoop::Instance().RegisterSystem(Engine::PlayerLoopTiming::Update, 50,
                                                          [&]
                                                          {
                                                              if (++frames == 1 && insideAFrame)
                                                                  start();
                                                          });
        if (!insideAFrame)
            start();
        ExtendedAudioSource* effect = nullptr;
        for (auto* s : Engine::GameObject::FindObjectsOfType<ExtendedAudioSource>())
            if (s != manager->Find(music))
                effect = s;
        Frames(1);
        if (effect == nullptr)
            for (auto* s : Engine::GameObject::FindObjectsOfType<ExtendedAudioSource>())
                if (s != manager->Find(music))
                    effect = s;
        ASSERT_NE(effect, nullptr);
        ASSERT_NE(manager->Find(music), nullptr);
        const float effectAfterOne = effect->Source()->volume;
        const float musicAfterOne = manager->Find(music)->Source()->volume;
        if (insideAFrame)
        {
            EXPECT_FLOAT_EQ(effectAfterOne, 0.0f) << "no time has passed for the fade";
            EXPECT_FLOAT_EQ(musicAfterOne, 0.0f) << "a fade of 0 rises with the next frame";
            Frames(1);
        }
        else
        {
            EXPECT_NEAR(effectAfterOne, Dt / 0.5f, 1e-5f);
            EXPECT_FLOAT_EQ(musicAfterOne, 1.0f);
        }
        Frames(8);  // 0.45 s of the fade
        EXPECT_LT(effect->Source()->volume, 1.0f);
        Frames(1);
        EXPECT_FLOAT_EQ(effect->Source()->volume, 1.0f) << "reached after 0.5 s";
        Engine::PlayerLoop::Instance().UnregisterSystem(system);
        manager->KillLoopingSounds();
        Frames(40);
        EXPECT_EQ(Sounds(), 0u);
    }
}

// What a sound's own handlers do may destroy its object at once: the end of a fade and the end of
// a one-shot then stop there instead of going on over the destroyed component.
TEST_F(AudioManagerTest, ASoundsHandlersMayDestroyItsObjectAtOnce)
{
    for (const bool fromFade : {false, true})
    {
        SCOPED_TRACE(fromFade);
        manager->PlaySfx(click);
        ExtendedAudioSource* sound = nullptr;
        for (auto* s : Engine::GameObject::FindObjectsOfType<ExtendedAudioSource>())
            sound = s;
        ASSERT_NE(sound, nullptr);
        int finished = 0;
        Engine::GameObject* object = sound->gameObject();
        sound->AudioFinished.Add(
            [&finished, object](ExtendedAudioSource*)
            {
                ++finished;
                Engine::DestroyImmediate(object);
            });
        if (fromFade)
        {
            sound->Source()->Stop();  // the fade's end finds a sound that has ended
            sound->Fade(1.0f, 0.0f, 0.0f, [object] { Engine::DestroyImmediate(object); });
        }
        Frames(4);
        EXPECT_EQ(Sounds(), 0u);
        EXPECT_EQ(finished, fromFade ? 0 : 1);
    }
}

TEST_F(AudioManagerTest, ASoundWhoseAudioSourceWasDestroyedEndsAndItsIdStaysSafe)
{
    // One-shot and looping: the sound's audio source is destroyed while it plays. The sound has
    // nothing left to play: it ends as a finished sound does, and the calls by its id do nothing.
    for (const bool looping : {false, true})
    {
        SCOPED_TRACE(looping);
        Engine::Guid id;
        if (looping)
            id = manager->PlayLoopedSfx(loop, 0.5f);
        else
            manager->PlaySfx(loop, 0.5f);
        ExtendedAudioSource* sound = nullptr;
        for (auto* s : Engine::GameObject::FindObjectsOfType<ExtendedAudioSource>())
            sound = s;
        ASSERT_NE(sound, nullptr);
        const Engine::Ref<ExtendedAudioSource> kept(sound);
        Frames(1);
        Engine::DestroyImmediate(sound->Source());
        EXPECT_EQ(sound->Source(), nullptr);
        EXPECT_FALSE(sound->IsPlaying());
        manager->FadeAudioTo(id, 0.3f, 0.1f);
        manager->PauseSound(id);
        manager->ResumeSound(id);
        sound->SetVolume(0.5f);
        sound->FadeIn(0.1f);
        Frames(2);
        EXPECT_FALSE(kept) << "a sound without its audio source is removed";
        manager->StopLoopingSound(id, 0.1f);
        manager->KillLoopingSounds();
        Frames(2);
        EXPECT_EQ(manager->ManagedSounds(), 0u);
    }
}

TEST_F(AudioManagerTest, RandomPitchStaysInItsRangeAndTheSwitchesMoveTheSnapshots)
{
    ExtendedAudioSource::SeedRandom(1234);
    auto longClip = Engine::AudioClip::Create("long", std::vector<float>(44100, 0.1f), 1, 44100);
    float lowest = 10.0f, highest = 0.0f;
    for (int i = 0; i < 200; ++i)
        manager->PlaySfx(longClip, 0.0f, true);
    for (auto* s : Engine::GameObject::FindObjectsOfType<Engine::AudioSource>())
    {
        lowest = std::min(lowest, s->pitch);
        highest = std::max(highest, s->pitch);
    }
    EXPECT_GE(lowest, ExtendedAudioSource::MIN_PITCH);
    EXPECT_LE(highest, ExtendedAudioSource::MAX_PITCH);
    EXPECT_LT(lowest, 0.8f) << "the draws spread over the range";
    EXPECT_GT(highest, 1.1f);

    manager->SetMusicEnabled(false);
    EXPECT_EQ(manager->MusicMixer()->currentSnapshot()->name, "Muted");
    EXPECT_EQ(manager->SfxMixer()->currentSnapshot()->name, "Playing");
    EXPECT_FLOAT_EQ(manager->MusicMixer()->FindMatchingGroups("Master").front()->Gain(), 0.0f);
    manager->SetSfxEnabled(false);
    manager->SetMusicEnabled(true);
    EXPECT_EQ(manager->SfxMixer()->currentSnapshot()->name, "Muted");
    EXPECT_EQ(manager->MusicMixer()->currentSnapshot()->name, "Playing");
}

// The user's switches are the mixers' snapshots. A sound that goes on after its manager (a one-shot,
// a looping sound fading out as the experience exits) keeps the mixer it is routed through, so the
// unloading of unused assets that follows the exit does not turn a muted sound up to full volume.
TEST_F(AudioManagerTest, ASoundThatOutlivesItsManagerStaysMuted)
{
    auto longClip = Engine::AudioClip::Create("long", std::vector<float>(44100, 0.1f), 1, 44100);
    manager->SetSfxEnabled(false);
    manager->SetMusicEnabled(false);
    manager->PlaySfx(longClip);
    manager->StopLoopingSound(manager->PlayMusic(loop, true, 0.0f), 0.8f);
    Frames(1);
    std::vector<Engine::Ref<Engine::AudioSource>> sources;
    for (auto* s : Engine::GameObject::FindObjectsOfType<Engine::AudioSource>())
        sources.emplace_back(s);
    ASSERT_EQ(sources.size(), 2u);
    manager.reset();
    Engine::Resources::UnloadUnusedAssets();
    Frames(2);
    for (const auto& source : sources)
    {
        ASSERT_TRUE(source) << "still playing";
        ASSERT_TRUE(source->outputAudioMixerGroup);
        EXPECT_NE(source->outputAudioMixerGroup->audioMixer, nullptr);
        EXPECT_FLOAT_EQ(source->outputAudioMixerGroup->Gain(), 0.0f) << "muted";
    }
    Frames(20);
    EXPECT_EQ(Sounds(), 0u) << "both sounds ended and let their mixers go";
}

TEST_F(AudioManagerTest, MissingResourcesAndUnplayableClipsAreReportedOnceAndPlayNothing)
{
    ZorvTesting::EngineLogCapture logs;
    manager->PlaySfx(nullptr);
    manager->PlaySfx(nullptr);
    manager->PlaySfx(std::make_shared<Engine::AudioClip>());
    EXPECT_EQ(Sounds(), 0u);
    EXPECT_EQ(logs.Messages(Engine::LogType::Error).size(), 2u);

    // A broken file decodes to nothing: the loader warns, the manager plays nothing.
    ZorvTesting::TempFolder folder("broken-sounds");
    std::filesystem::create_directories(folder.path() / "Audio");
    std::ofstream(folder.path() / "Audio" / "Broken.wav") << "RIFF....WAVEjunk";
    Engine::Resources::AddSearchPath(folder.path());
    auto broken = Engine::Resources::LoadObject<Engine::AudioClip>("Audio/Broken");
    EXPECT_FALSE(broken);
    manager->PlaySfx(broken);
    EXPECT_EQ(Sounds(), 0u);

    Engine::Resources::ClearSearchPaths();
    Engine::Resources::Reset();
    auto bare = std::make_unique<AudioManager>();
    const auto errors = logs.Messages(Engine::LogType::Error).size();
    bare->PlaySfx(loop);
    EXPECT_EQ(bare->PlayMusic(loop, true, 0.0f), Engine::Guid::Empty());
    bare->SetMusicEnabled(false);
    EXPECT_EQ(Sounds(), 0u);
    EXPECT_EQ(logs.Messages(Engine::LogType::Error).size(), errors) << "the missing mixers were reported once";
}

TEST(DefaultSoundFilesTest, TheCheckedInSoundsAreWhatTheWriterMakes)
{
    Engine::AudioSystem::RegisterResourceLoaders();
    for (const auto& [name, clip] : DefaultSoundFiles::Clips())
    {
        std::ifstream in(std::filesystem::path(ZORV_SOURCE_DIR) / "resources" / (name + ".wav"), std::ios::binary);
        std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::string error;
        auto stored = Engine::AudioDecoder::Decode(name, bytes, &error);
        ASSERT_TRUE(stored) << name << ": " << error << " (zorv-tool resources write)";
        ASSERT_EQ(stored->samples(), clip->samples()) << name;
        for (std::size_t i = 0; i < clip->samples(); i += 7)
            ASSERT_NEAR((*stored->data)[i], (*clip->data)[i], 1.0f / 16000.0f) << name;
    }
}

}  // namespace
