#include "engine/scene/media/AudioSystem.h"

#include <alsa/asoundlib.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "engine/core/Debug.h"
#include "engine/core/Time.h"
#include "engine/io/File.h"
#include "engine/scene/Resources.h"

namespace Engine
{

// ---- null and WAV outputs ----

NullAudioOutput::NullAudioOutput(int sampleRate, int channels)
    : _sampleRate(std::max(8000, sampleRate)), _channels(std::clamp(channels, 1, 8)),
      _openedAt(Time::unscaledTimeAsDouble())
{
}

std::size_t NullAudioOutput::FramesWanted(double lead)
{
    const double clock = Time::unscaledTimeAsDouble();
    if (clock < _lastClock || clock < _openedAt)
    {
        // The frame clock started again (a new virtual clock): so does the output's.
        _openedAt = clock;
        _written = 0;
    }
    _lastClock = clock;
    const double now = clock - _openedAt;
    const auto target = static_cast<std::uint64_t>(std::llround((now + std::max(0.0, lead)) * _sampleRate));
    const auto maxBlock = static_cast<std::uint64_t>(AudioSystem::MaxBlockSeconds * _sampleRate);
    if (target <= _written)
    {
        return 0;
    }
    if (target - _written > maxBlock + static_cast<std::uint64_t>(lead * _sampleRate))
    {
        // A stall (or a long frame): the missed time is skipped, not mixed all at once.
        _written = target - maxBlock;
    }
    return static_cast<std::size_t>(target - _written);
}

void NullAudioOutput::Write(const float* /*interleaved*/, std::size_t frames)
{
    _written += frames;
}

WavFileAudioOutput::WavFileAudioOutput(const std::filesystem::path& path, int sampleRate, int channels)
    : NullAudioOutput(sampleRate, channels)
{
    SF_INFO info{};
    info.samplerate = _sampleRate;
    info.channels = _channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.string().c_str(), SFM_WRITE, &info);
    if (file == nullptr)
    {
        throw std::runtime_error("can't write the sound file " + path.string() + ": " + sf_strerror(nullptr));
    }
    _file = file;
}

WavFileAudioOutput::~WavFileAudioOutput()
{
    Close();
}

void WavFileAudioOutput::Write(const float* interleaved, std::size_t frames)
{
    NullAudioOutput::Write(interleaved, frames);
    if (_file != nullptr && frames > 0 && _error.empty())
    {
        auto* file = static_cast<SNDFILE*>(_file);
        if (sf_writef_float(file, interleaved, static_cast<sf_count_t>(frames)) !=
            static_cast<sf_count_t>(frames))
        {
            // The frames after a short write would leave a gap in the sound: none is written.
            _error = sf_strerror(file);
        }
    }
}

bool WavFileAudioOutput::Close(std::string* error)
{
    if (_file != nullptr)
    {
        // The close writes the header's final sizes.
        const int closed = sf_close(static_cast<SNDFILE*>(_file));
        _file = nullptr;
        if (closed != 0 && _error.empty())
        {
            _error = sf_error_number(closed);
        }
    }
    if (error != nullptr)
    {
        *error = _error;
    }
    return _error.empty();
}

void WavFileAudioOutput::Flush()
{
    if (_file != nullptr)
    {
        sf_write_sync(static_cast<SNDFILE*>(_file));
    }
}

// ---- ALSA ----

namespace
{
// The library writes its own diagnostics to stderr (a machine without a sound card gets a dozen
// lines on every open); the open's return code already says why, and that is what we report.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

std::unique_ptr<AlsaAudioOutput> AlsaAudioOutput::Open(std::string* error, int sampleRate)
{
    snd_pcm_t* pcm = nullptr;
    snd_lib_error_set_handler(&QuietAlsaErrors);
    int rc = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (rc < 0)
    {
        if (error != nullptr)
        {
            *error = std::string("no ALSA device: ") + snd_strerror(rc);
        }
        return nullptr;
    }
    // 16-bit interleaved stereo, about 200 ms of device buffer (twice the mixing lead).
    rc = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2,
                            static_cast<unsigned>(sampleRate), 1, 200000);
    if (rc < 0)
    {
        if (error != nullptr)
        {
            *error = std::string("ALSA device refused 16-bit stereo: ") + snd_strerror(rc);
        }
        snd_pcm_close(pcm);
        return nullptr;
    }
    // The parameters above start the stream only once the device buffer is full, but the mix keeps
    // only its lead (half that buffer) queued: the stream would never start, nor start again after
    // an underrun. It starts with the first frames written instead.
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    rc = snd_pcm_sw_params_current(pcm, sw);
    if (rc >= 0)
    {
        rc = snd_pcm_sw_params_set_start_threshold(pcm, sw, 1);
    }
    if (rc >= 0)
    {
        rc = snd_pcm_sw_params(pcm, sw);
    }
    if (rc < 0)
    {
        if (error != nullptr)
        {
            *error = std::string("ALSA device refused to start on its first frames: ") + snd_strerror(rc);
        }
        snd_pcm_close(pcm);
        return nullptr;
    }
    std::unique_ptr<AlsaAudioOutput> output(new AlsaAudioOutput());
    output->_pcm = pcm;
    output->_sampleRate = sampleRate;
    return output;
}

AlsaAudioOutput::~AlsaAudioOutput()
{
    if (_pcm != nullptr)
    {
        auto* pcm = static_cast<snd_pcm_t*>(_pcm);
        snd_pcm_drop(pcm);
        snd_pcm_close(pcm);
    }
}

std::size_t AlsaAudioOutput::FramesWanted(double lead)
{
    auto* pcm = static_cast<snd_pcm_t*>(_pcm);
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm, &delay) < 0)
    {
        snd_pcm_recover(pcm, -EPIPE, 1);
        delay = 0;
    }
    const auto leadFrames = static_cast<snd_pcm_sframes_t>(lead * _sampleRate);
    snd_pcm_sframes_t want = leadFrames - std::max<snd_pcm_sframes_t>(0, delay);
    const snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm);
    if (avail >= 0)
    {
        want = std::min(want, avail);
    }
    return want > 0 ? static_cast<std::size_t>(want) : 0;
}

bool AlsaAudioOutput::Running() const
{
    return snd_pcm_state(static_cast<snd_pcm_t*>(_pcm)) == SND_PCM_STATE_RUNNING;
}

void AlsaAudioOutput::Write(const float* interleaved, std::size_t frames)
{
    auto* pcm = static_cast<snd_pcm_t*>(_pcm);
    _buffer.resize(frames * 2);
    for (std::size_t i = 0; i < frames * 2; ++i)
    {
        _buffer[i] = static_cast<std::int16_t>(std::lrint(std::clamp(interleaved[i], -1.0f, 1.0f) * 32767.0f));
    }
    std::size_t done = 0;
    while (done < frames)
    {
        const snd_pcm_sframes_t n = snd_pcm_writei(pcm, _buffer.data() + done * 2, frames - done);
        if (n == -EAGAIN)
        {
            break;  // the device is full: the rest is dropped rather than blocking the frame
        }
        if (n < 0)
        {
            if (!_underrunLogged)
            {
                _underrunLogged = true;
                Debug::LogWarning(std::string("Audio output: ") + snd_strerror(static_cast<int>(n)));
            }
            if (snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0)
            {
                break;
            }
            continue;
        }
        done += static_cast<std::size_t>(n);
    }
}

// ---- the system ----

AudioSystem& AudioSystem::Instance()
{
    // Never destroyed: sources of objects torn down at exit still unregister from it.
    static AudioSystem* system = new AudioSystem();
    return *system;
}

void AudioSystem::SetOutput(std::unique_ptr<IAudioOutput> output)
{
    _output = std::move(output);
}

void AudioSystem::Register(AudioSource* source)
{
    _sources.push_back(source);
}

void AudioSystem::Unregister(AudioSource* source)
{
    auto it = std::find(_sources.begin(), _sources.end(), source);
    if (it != _sources.end())
    {
        _sources.erase(it);
    }
}

void AudioSystem::MixFrame()
{
    if (!_output)
    {
        _output = std::make_unique<NullAudioOutput>();
    }
    const std::size_t frames = _output->FramesWanted(MixAheadSeconds);
    if (frames == 0)
    {
        return;
    }
    const int channels = _output->Channels();
    _mix.assign(frames * static_cast<std::size_t>(channels), 0.0f);
    // A source destroyed while rendering is impossible (main thread); copy anyway, since a
    // render never adds sources but the list must not be walked while it could change.
    const std::vector<AudioSource*> sources = _sources;
    for (AudioSource* source : sources)
    {
        source->Render(_mix.data(), frames, _output->SampleRate(), channels);
    }
    for (float& s : _mix)
    {
        s = std::clamp(s, -1.0f, 1.0f);
    }
    _output->Write(_mix.data(), frames);
}

// ---- decoding ----

namespace
{
struct MemoryFile
{
    const std::vector<std::uint8_t>* bytes;
    sf_count_t position = 0;
};

sf_count_t MemLength(void* user)
{
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes->size());
}
sf_count_t MemSeek(sf_count_t offset, int whence, void* user)
{
    auto* m = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(m->bytes->size());
    const sf_count_t base = whence == SEEK_CUR ? m->position : whence == SEEK_END ? size : 0;
    // A 64-bit chunk size of a broken file may run past every offset: the seek stops at the end
    // (as a shorter overlong chunk does) rather than overflowing and landing at the start.
    sf_count_t target = 0;
    if (__builtin_add_overflow(base, offset, &target))
        target = offset < 0 ? 0 : size;
    m->position = std::clamp<sf_count_t>(target, 0, size);
    return m->position;
}
sf_count_t MemRead(void* ptr, sf_count_t count, void* user)
{
    auto* m = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(m->bytes->size());
    const sf_count_t n = std::clamp<sf_count_t>(size - m->position, 0, std::max<sf_count_t>(0, count));
    if (n > 0)
        std::memcpy(ptr, m->bytes->data() + m->position, static_cast<std::size_t>(n));
    m->position += n;
    return n;
}
sf_count_t MemWrite(const void*, sf_count_t, void*)
{
    return 0;
}
sf_count_t MemTell(void* user)
{
    return static_cast<MemoryFile*>(user)->position;
}

// A file written into memory (a WAV being encoded; the library seeks back to write its header).
struct GrowingMemoryFile
{
    std::vector<std::uint8_t> bytes;
    sf_count_t position = 0;
};

sf_count_t GrowingLength(void* user)
{
    return static_cast<sf_count_t>(static_cast<GrowingMemoryFile*>(user)->bytes.size());
}
sf_count_t GrowingSeek(sf_count_t offset, int whence, void* user)
{
    auto* m = static_cast<GrowingMemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(m->bytes.size());
    const sf_count_t base = whence == SEEK_CUR ? m->position : whence == SEEK_END ? size : 0;
    m->position = std::max<sf_count_t>(0, base + offset);
    return m->position;
}
sf_count_t GrowingRead(void* ptr, sf_count_t count, void* user)
{
    auto* m = static_cast<GrowingMemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(m->bytes.size());
    const sf_count_t n = std::clamp<sf_count_t>(size - m->position, 0, std::max<sf_count_t>(0, count));
    if (n > 0)
        std::memcpy(ptr, m->bytes.data() + m->position, static_cast<std::size_t>(n));
    m->position += n;
    return n;
}
sf_count_t GrowingWrite(const void* ptr, sf_count_t count, void* user)
{
    auto* m = static_cast<GrowingMemoryFile*>(user);
    if (count <= 0)
        return 0;
    const auto end = static_cast<std::size_t>(m->position + count);
    if (end > m->bytes.size())
        m->bytes.resize(end);
    std::memcpy(m->bytes.data() + m->position, ptr, static_cast<std::size_t>(count));
    m->position += count;
    return count;
}
sf_count_t GrowingTell(void* user)
{
    return static_cast<GrowingMemoryFile*>(user)->position;
}

std::shared_ptr<Object> LoadClipFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const auto slash = path.rfind('/');
    std::string error;
    auto clip = AudioDecoder::Decode(slash == std::string::npos ? path : path.substr(slash + 1), bytes, &error);
    if (!clip)
    {
        Debug::LogWarning("Sound " + path + " can't be read: " + error);
    }
    return clip;
}
}  // namespace

std::shared_ptr<AudioClip> AudioDecoder::Decode(const std::string& name, const std::vector<std::uint8_t>& bytes,
                                                std::string* error)
{
    auto fail = [&](const std::string& why) -> std::shared_ptr<AudioClip>
    {
        if (error != nullptr)
            *error = why;
        return nullptr;
    };
    if (bytes.empty())
        return fail("empty");
    if (bytes.size() > MaxBytes)
        return fail("larger than " + std::to_string(MaxBytes) + " bytes");
    MemoryFile memory{&bytes};
    SF_VIRTUAL_IO io{&MemLength, &MemSeek, &MemRead, &MemWrite, &MemTell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
    if (file == nullptr)
        return fail(std::string("not a sound file (") + sf_strerror(nullptr) + ")");
    struct Closer
    {
        SNDFILE* f;
        ~Closer() { sf_close(f); }
    } closer{file};
    if (info.channels < 1 || info.channels > MaxChannels)
        return fail(std::to_string(info.channels) + " channels");
    if (info.samplerate < 1000 || info.samplerate > 384000)
        return fail("sample rate " + std::to_string(info.samplerate));
    const auto maxFrames = static_cast<sf_count_t>(MaxSeconds * info.samplerate);
    // A file that does not know its length (a FLAC stream's total of 0) reports the largest count:
    // only the blocks read below can tell how long it is.
    if (info.frames != SF_COUNT_MAX && info.frames > maxFrames)
        return fail("longer than " + std::to_string(static_cast<int>(MaxSeconds)) + " s");
    // The length bound alone lets a compressed file of a few megabytes (ten minutes of silence at
    // the highest rate in every channel) decode into gigabytes of samples.
    const auto maxSampleFrames =
        static_cast<sf_count_t>(MaxSamples / static_cast<std::size_t>(info.channels));
    const auto tooMany = [&] { return fail("more than " + std::to_string(MaxSamples) + " samples"); };
    if (info.frames != SF_COUNT_MAX && info.frames > maxSampleFrames)
        return tooMany();
    // The header's frame count is not trusted: read in blocks up to the bound.
    std::vector<float> samples;
    constexpr sf_count_t Block = 4096;
    std::vector<float> block(static_cast<std::size_t>(Block * info.channels));
    sf_count_t total = 0;
    while (true)
    {
        const sf_count_t n = sf_readf_float(file, block.data(), Block);
        if (n <= 0)
            break;
        total += n;
        if (total > maxFrames)
            return fail("longer than " + std::to_string(static_cast<int>(MaxSeconds)) + " s");
        if (total > maxSampleFrames)
            return tooMany();
        // A sample that is not a finite number (a broken float file) is read as silence: mixed,
        // it would turn every sound of its frame into NaN, or play at full scale. A float file
        // may go past full scale; one past `MaxSample` is broken too and is held at that bound:
        // between two such neighbours the resampling's interpolation overflows into NaN.
        std::transform(block.begin(), block.begin() + n * info.channels, block.begin(),
                       [](float v)
                       { return std::isfinite(v) ? std::clamp(v, -MaxSample, MaxSample) : 0.0f; });
        samples.insert(samples.end(), block.begin(), block.begin() + n * info.channels);
    }
    if (total == 0)
        return fail("no samples");
    return AudioClip::Create(name, std::move(samples), info.channels, info.samplerate);
}

bool AudioDecoder::WriteWav(const std::filesystem::path& path, const AudioClip& clip)
{
    if (!clip.data || clip.channels < 1 || clip.frequency < 1)
        return false;
    SF_INFO info{};
    info.samplerate = clip.frequency;
    info.channels = clip.channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // Encoded in memory and then put in place whole: written straight into `path`, a write that
    // came short (a full disk) left a cut file in place of the one that was there.
    GrowingMemoryFile memory;
    SF_VIRTUAL_IO io{&GrowingLength, &GrowingSeek, &GrowingRead, &GrowingWrite, &GrowingTell};
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (file == nullptr)
        return false;
    // A clip may go past full scale (a float file's headroom): its samples are held at full scale,
    // which the library otherwise wraps around into samples of the opposite sign.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const auto frames = static_cast<sf_count_t>(clip.samples());
    const bool ok = sf_writef_float(file, clip.data->data(), frames) == frames;
    if (sf_close(file) != 0 || !ok)
        return false;
    try
    {
        File::WriteAllBytes(path, memory.bytes);
    }
    catch (const std::exception&)
    {
        return false;
    }
    return true;
}

void AudioSystem::RegisterResourceLoaders()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       Resources::RegisterFileLoader<AudioClip>({".wav", ".ogg", ".flac"}, &LoadClipFile);
                       Resources::RegisterFileLoader<AudioMixer>(
                           {".json"},
                           [](const std::string& path, const std::vector<uint8_t>& bytes) -> std::shared_ptr<Object>
                           {
                               const auto slash = path.rfind('/');
                               std::string error;
                               auto mixer = AudioMixer::FromJsonText(
                                   slash == std::string::npos ? path : path.substr(slash + 1),
                                   std::string(bytes.begin(), bytes.end()), &error);
                               if (!mixer)
                                   Debug::LogWarning(error);
                               return mixer;
                           });
                   });
}

}  // namespace Engine
