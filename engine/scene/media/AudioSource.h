#pragma once

#include <memory>
#include <string>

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

/// An audio mixer group by name (routing only).
class AudioMixerGroup : public Object
{
public:
    std::string name;
    std::string GetTypeName() const override { return "AudioMixerGroup"; }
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

    bool isPlaying() const { return _playing || _oneShots > 0; }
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
    struct OneShot
    {
        float remaining;
    };
    bool _playing = false;
    bool _paused = false;
    float _time = 0.0f;
    int _oneShots = 0;
    std::vector<float> _oneShotRemaining;
};

}  // namespace Engine
