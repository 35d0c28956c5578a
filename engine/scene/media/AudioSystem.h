#pragma once
// The engine's sound output: every live AudioSource is mixed on the main thread at the end of each
// frame, about `MixAheadSeconds` ahead of what the device plays, into one output. Outputs: ALSA's
// default device (a desktop), a null output that only counts frames against the frame clock
// (headless runs and tests), and a WAV file timed like the null output (tests, captures).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/media/AudioSource.h"

namespace Engine
{

class IAudioOutput
{
public:
    virtual ~IAudioOutput() = default;
    virtual int SampleRate() const = 0;
    virtual int Channels() const = 0;
    /// How many frames to mix now so that `lead` seconds are queued ahead of playback.
    virtual std::size_t FramesWanted(double lead) = 0;
    virtual void Write(const float* interleaved, std::size_t frames) = 0;
    virtual std::string Name() const = 0;
};

/// Plays nothing: its clock is the frame loop's unscaled time since it was opened, and the frames
/// written keep `lead` seconds ahead of it.
class NullAudioOutput : public IAudioOutput
{
public:
    explicit NullAudioOutput(int sampleRate = 48000, int channels = 2);
    int SampleRate() const override { return _sampleRate; }
    int Channels() const override { return _channels; }
    std::size_t FramesWanted(double lead) override;
    void Write(const float* interleaved, std::size_t frames) override;
    std::string Name() const override { return "null"; }
    std::uint64_t FramesWritten() const { return _written; }

protected:
    int _sampleRate;
    int _channels;
    double _openedAt;
    double _lastClock = 0.0;
    std::uint64_t _written = 0;
};

/// The null output's timing, with every frame also written to a 16-bit PCM WAV file (closed and
/// complete when the output is destroyed).
class WavFileAudioOutput final : public NullAudioOutput
{
public:
    /// Throws std::runtime_error when the file can't be created.
    WavFileAudioOutput(const std::filesystem::path& path, int sampleRate = 48000, int channels = 2);
    ~WavFileAudioOutput() override;
    void Write(const float* interleaved, std::size_t frames) override;
    std::string Name() const override { return "wav"; }
    void Flush();
    /// Closes the file; false, with `error` saying why, when a write came short (a full disk) or
    /// the close failed: the file does not hold every frame. Later writes are dropped.
    bool Close(std::string* error = nullptr);

private:
    void* _file = nullptr;  // SNDFILE*
    std::string _error;     // the first failed write's reason
};

/// ALSA's "default" device, non-blocking, 16-bit stereo; an underrun is recovered and logged once.
class AlsaAudioOutput final : public IAudioOutput
{
public:
    /// Null when no device opens (no sound card, no server); `error` says why.
    static std::unique_ptr<AlsaAudioOutput> Open(std::string* error = nullptr, int sampleRate = 48000);
    ~AlsaAudioOutput() override;
    int SampleRate() const override { return _sampleRate; }
    int Channels() const override { return 2; }
    std::size_t FramesWanted(double lead) override;
    void Write(const float* interleaved, std::size_t frames) override;
    std::string Name() const override { return "alsa"; }
    /// The device plays (its stream runs) rather than waiting for frames or recovering.
    bool Running() const;

private:
    AlsaAudioOutput() = default;
    void* _pcm = nullptr;  // snd_pcm_t*
    int _sampleRate = 48000;
    bool _underrunLogged = false;
    std::vector<std::int16_t> _buffer;
};

class AudioSystem
{
public:
    static constexpr double MixAheadSeconds = 0.1;
    /// At most this much is mixed in one frame (after a stall the null clock skips ahead).
    static constexpr double MaxBlockSeconds = 0.5;

    static AudioSystem& Instance();

    /// Replaces the output (null: a `NullAudioOutput` is made at the next mix).
    void SetOutput(std::unique_ptr<IAudioOutput> output);
    IAudioOutput* Output() const { return _output.get(); }
    /// The frame-end step: mixes every live source into the output.
    void MixFrame();

    void Register(AudioSource* source);
    void Unregister(AudioSource* source);
    std::size_t LiveSources() const { return _sources.size(); }

    /// Registers the clip loader ("wav", "ogg", "flac", decoded with `AudioDecoder`) and the mixer
    /// loader ("json") with the resources. Called by `InstallSceneSystems`.
    static void RegisterResourceLoaders();

private:
    std::unique_ptr<IAudioOutput> _output;
    std::vector<AudioSource*> _sources;
    std::vector<float> _mix;
};

/// Decodes sound files with libsndfile, bounded in size and length.
struct AudioDecoder
{
    static constexpr std::size_t MaxBytes = 64u << 20;
    static constexpr double MaxSeconds = 600.0;
    static constexpr int MaxChannels = 8;
    /// At most this many samples over all channels (ten minutes of 48 kHz stereo, 230 MB decoded).
    static constexpr std::size_t MaxSamples = 600u * 48000u * 2u;
    /// Samples of a float file are held within ±this (24 dB past full scale).
    static constexpr float MaxSample = 16.0f;
    /// A clip with its samples, or null with `error` set (unreadable, too large, too long, too many
    /// samples).
    static std::shared_ptr<AudioClip> Decode(const std::string& name, const std::vector<std::uint8_t>& bytes,
                                             std::string* error = nullptr);
    /// Writes `clip`'s samples as 16-bit PCM WAV, those past full scale held there; false when the
    /// file can't be written.
    static bool WriteWav(const std::filesystem::path& path, const AudioClip& clip);
};

}  // namespace Engine
