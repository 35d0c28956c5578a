#pragma once

#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace Engine
{

/// A sound: a name and a length, and, once decoded (`AudioDecoder`) or made in code, its samples
/// (interleaved floats, `channels` per frame at `frequency` frames per second). A clip without
/// samples plays silently for its length.
class AudioClip : public Object
{
public:
    std::string name;
    float length = 0.0f;
    int channels = 0;
    int frequency = 0;
    /// Interleaved samples; shared by every copy of the clip, never written after creation.
    std::shared_ptr<const std::vector<float>> data;

    std::string GetTypeName() const override { return "AudioClip"; }
    std::size_t samples() const { return data && channels > 0 ? data->size() / static_cast<std::size_t>(channels) : 0; }

    /// A clip over `interleaved` samples; its length follows from them.
    static std::shared_ptr<AudioClip> Create(std::string clipName, std::vector<float> interleaved, int channelCount,
                                             int sampleRate);
};

class AudioMixer;

/// An audio mixer group by name; its gain is the mixer's current snapshot's for its path.
class AudioMixerGroup : public Object
{
public:
    std::string name;
    /// Full path in the mixer ("Master", "Master/Sfx").
    std::string path;
    AudioMixer* audioMixer = nullptr;
    std::string GetTypeName() const override { return "AudioMixerGroup"; }
    /// The linear gain sounds routed here get now: the product of the gains of the group and of
    /// the groups above it in its path.
    float Gain() const;
};

/// A named set of group gains (linear, 1 for a group it does not name).
class AudioMixerSnapshot : public Object
{
public:
    std::string name;
    AudioMixer* audioMixer = nullptr;
    std::map<std::string, float> groupVolumes;
    std::string GetTypeName() const override { return "AudioMixerSnapshot"; }
    void SetGroupVolume(const std::string& groupPath, float gain) { groupVolumes[groupPath] = gain; }
    float GroupVolume(const std::string& groupPath) const;
    /// Makes this the mixer's snapshot: at once for a time of 0 or less, else the gains move
    /// linearly from their present values over `timeToReach` seconds of unscaled time.
    void TransitionTo(float timeToReach);
};

/// A mixer: groups addressed by path ("Master", "Master/Sfx"), snapshots of group gains by name and
/// exposed parameters. Loaded from a resource file ("Mixers/SfxMixer" → Mixers/SfxMixer.json:
/// {"groups": ["Master"], "snapshots": {"Playing": {"Master": 1}, "Muted": {"Master": 0}}}).
class AudioMixer : public Object
{
public:
    AudioMixer() = default;
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;
    /// Its groups and snapshots may outlive it (a sound routed to a group of a mixer that was
    /// unloaded): they forget it and act as groups and snapshots of no mixer.
    ~AudioMixer() override;

    std::string name;
    std::string GetTypeName() const override { return "AudioMixer"; }

    std::shared_ptr<AudioMixerGroup> AddGroup(const std::string& path);
    std::shared_ptr<AudioMixerSnapshot> AddSnapshot(const std::string& snapshotName);
    /// Groups whose path starts with `subPath` (every group for an empty one), in creation order.
    std::vector<std::shared_ptr<AudioMixerGroup>> FindMatchingGroups(const std::string& subPath) const;
    std::shared_ptr<AudioMixerSnapshot> FindSnapshot(const std::string& snapshotName) const;
    AudioMixerSnapshot* currentSnapshot() const { return _current; }
    bool SetFloat(const std::string& parameter, float value);
    bool GetFloat(const std::string& parameter, float& value) const;
    /// Declares an exposed parameter (SetFloat and GetFloat fail for undeclared ones).
    void ExposeParameter(const std::string& parameter, float value) { _parameters[parameter] = value; }
    /// The gain of one path segment now (snapshot value, mid-transition interpolated).
    float PathGain(const std::string& groupPath) const;

    /// Reads the JSON form above; null (and `error` set) for anything else.
    static std::shared_ptr<AudioMixer> FromJsonText(const std::string& mixerName, const std::string& text,
                                                    std::string* error = nullptr);

private:
    friend class AudioMixerSnapshot;
    std::vector<std::pair<std::string, std::shared_ptr<AudioMixerGroup>>> _groups;
    std::vector<std::shared_ptr<AudioMixerSnapshot>> _snapshots;
    std::map<std::string, float> _parameters;
    AudioMixerSnapshot* _current = nullptr;
    // A running snapshot transition: the gains it started from, when and how long.
    std::map<std::string, float> _fromGains;
    double _transitionStart = 0.0;
    double _transitionLength = 0.0;
};

/// Plays clips. The state (playing, time, end of a non-looping clip) follows the unscaled frame
/// time (the time scale does not slow or stop a sound) on every output, also the null one; the samples are
/// rendered by `AudioSystem` at the end of each frame: volume (ramped across a block), pitch by
/// linear-interpolation resampling, loop, pause, mute and the output group's snapshot gain.
class AudioSource : public Component
{
public:
    AudioSource();
    AudioSource(const AudioSource& other);
    ~AudioSource() override;
    AudioSource& operator=(const AudioSource&) = delete;

    std::string GetTypeName() const override { return "AudioSource"; }
    std::shared_ptr<AudioClip> clip;
    std::shared_ptr<AudioMixerGroup> outputAudioMixerGroup;
    bool loop = false;
    bool playOnAwake = true;
    bool mute = false;
    float volume = 1.0f;
    float pitch = 1.0f;

    /// Its clip or a one-shot sounds now (a paused source does not play).
    bool isPlaying() const { return !_paused && HasSound(); }
    /// Holds its clip or one-shots until `UnPause` (or `Play`, `Stop`).
    bool isPaused() const { return _paused && HasSound(); }
    /// Its started clip or a one-shot still has samples to mix. The output plays ahead of the
    /// frame-stepped state, so the last samples of a sound that ended in `isPlaying` may still be
    /// mixed at this frame's end: a source let go before then cuts its sound short.
    bool isSounding() const { return !_paused && ((_main.clip && !_main.done) || !_oneShots.empty()); }
    float time() const { return _time; }
    /// Moves the playback position of its clip (the state and what is heard); a negative time or
    /// one that is not a finite number is 0.
    void SetTime(float value);
    void Play();
    void PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1.0f);
    /// Holds what plays; a source that plays nothing is left as it is (its next sound plays).
    void Pause()
    {
        if (HasSound())
        {
            _paused = true;
        }
    }
    void UnPause() { _paused = false; }
    void Stop();
    /// Advances the playback state by `deltaTime` seconds (the frame's update advances a sound
    /// started earlier in the same frame from the next frame on).
    void Advance(float deltaTime);

    /// Adds this source's next `frames` frames to `out` (interleaved, `channels` per frame at
    /// `sampleRate`). Called by the audio system only.
    void Render(float* out, std::size_t frames, int sampleRate, int channels);

protected:
    void Awake() override;
    void Update() override;

private:
    struct Voice
    {
        std::shared_ptr<AudioClip> clip;
        double cursor = 0.0;  // in clip frames
        float scale = 1.0f;
        bool loop = false;
        bool done = false;
    };
    struct OneShotState
    {
        float remaining = 0.0f;
        int startFrame = 0;  // the frame it was started in
    };
    static constexpr int NoFrame = std::numeric_limits<int>::min();
    bool HasSound() const { return _playing || !_oneShotRemaining.empty(); }
    /// Advances by `deltaTime`, except the sounds started in `currentFrame`.
    void Step(float deltaTime, int currentFrame);
    float TargetGain() const;
    static bool RenderVoice(Voice& voice, float* out, std::size_t frames, int sampleRate, int channels, float pitch,
                            float gainFrom, float gainTo);

    bool _playing = false;
    bool _paused = false;
    float _time = 0.0f;
    int _startFrame = NoFrame;  // the frame the clip was started in
    std::vector<OneShotState> _oneShotRemaining;
    Voice _main;
    std::vector<Voice> _oneShots;
    float _lastGain = -1.0f;  // gain of the last rendered frame; < 0 when nothing sounded in it
};

}  // namespace Engine
