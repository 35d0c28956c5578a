#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace Engine
{

/// A sound: a name and a length (decoding belongs to the audio back end).
class AudioClip : public Object
{
public:
    std::string name;
    float length = 0.0f;
    std::string GetTypeName() const override { return "AudioClip"; }
};

class AudioMixer;

/// An audio mixer group by name (routing only).
class AudioMixerGroup : public Object
{
public:
    std::string name;
    AudioMixer* audioMixer = nullptr;
    std::string GetTypeName() const override { return "AudioMixerGroup"; }
};

class AudioMixerSnapshot : public Object
{
public:
    std::string name;
    AudioMixer* audioMixer = nullptr;
    std::string GetTypeName() const override { return "AudioMixerSnapshot"; }
    /// Makes this the mixer's snapshot (transitions are immediate on the null output).
    void TransitionTo(float timeToReach);
};

/// A mixer: groups addressed by path ("Master", "Master/Sfx"), snapshots by name and exposed
/// parameters. Nothing is mixed; the state is kept for the code that reads it.
class AudioMixer : public Object
{
public:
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

private:
    friend class AudioMixerSnapshot;
    std::vector<std::pair<std::string, std::shared_ptr<AudioMixerGroup>>> _groups;
    std::vector<std::shared_ptr<AudioMixerSnapshot>> _snapshots;
    std::map<std::string, float> _parameters;
    AudioMixerSnapshot* _current = nullptr;
};

/// Plays clips on a null output that keeps all state: time advances with the frame, non-looping
/// clips and one-shots end after their length.
class AudioSource : public Component
{
public:
    std::string GetTypeName() const override { return "AudioSource"; }
    std::shared_ptr<AudioClip> clip;
    std::shared_ptr<AudioMixerGroup> outputAudioMixerGroup;
    bool loop = false;
    bool playOnAwake = true;
    bool mute = false;
    float volume = 1.0f;
    float pitch = 1.0f;

    bool isPlaying() const { return _playing || !_oneShotRemaining.empty(); }
    float time() const { return _time; }
    void SetTime(float value) { _time = value < 0.0f ? 0.0f : value; }
    void Play();
    void PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1.0f);
    void Pause() { _paused = true; }
    void UnPause() { _paused = false; }
    void Stop();
    /// Advances playback by `deltaTime` seconds.
    void Advance(float deltaTime);

protected:
    void Awake() override;
    void Update() override;

private:
    bool _playing = false;
    bool _paused = false;
    float _time = 0.0f;
    std::vector<float> _oneShotRemaining;
};

}  // namespace Engine
