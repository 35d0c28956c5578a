#pragma once
// The component on every sound object: plays one clip on the object's audio source, fades its
// volume with the frame loop and removes a finished one-shot sound.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/media/AudioSource.h"

namespace ZORVPlatform::Audio
{

class ExtendedAudioSource : public Engine::Component
{
public:
    static constexpr float MIN_PITCH = 0.75f;
    static constexpr float MAX_PITCH = 1.15f;

    std::string GetTypeName() const override { return "ExtendedAudioSource"; }

    /// Raised when a one-shot sound has ended, just before its object is destroyed.
    Engine::Event<ExtendedAudioSource*> AudioFinished;

    void Play(std::shared_ptr<Engine::AudioClip> audioClip, bool looped, bool shouldChangePitch);
    void FadeIn(float fadeTime);
    void FadeOut(float fadeTime);
    void FadeTo(float volume, float fadeTime);
    /// Kills a running fade without completing it; t runs 0 to 1 over `duration` (linear), the
    /// volume is from + t (to - from). `onComplete` runs when it completes. A `from` or `to` that is
    /// not a finite number counts as what the source makes of it (NaN 0, infinity 1).
    void Fade(float from, float to, float duration, std::function<void()> onComplete = nullptr);
    void SetVolume(float volume);
    void Pause();
    void Resume();
    /// Destroys the sound's object.
    void Kill();
    /// Routes the sound through `group`; `mixer`, the group's own, stays loaded while the sound
    /// lives (a group whose mixer is unloaded plays at full gain, past the mixer's muted snapshot).
    void SetGroup(std::shared_ptr<Engine::AudioMixerGroup> group,
                  std::shared_ptr<Engine::AudioMixer> mixer = nullptr);
    std::shared_ptr<Engine::AudioMixerGroup> GetGroup() const;
    bool IsPlaying() const;
    bool IsFading() const { return _fadeTween.running; }
    /// The audio source of its object, or null once that source is gone.
    Engine::AudioSource* Source() const { return _audioSource.Get(); }

    /// The random pitches come from this generator (a test seeds it).
    static void SeedRandom(std::uint32_t seed);

protected:
    void Awake() override;
    void Update() override;

private:
    struct FadeTween
    {
        bool running = false;
        float from = 0.0f, to = 0.0f, duration = 0.0f, elapsed = 0.0f;
        std::function<void()> onComplete;
        int startFrame = 0;  // the frame it was started in
    };
    // Held weakly: the source is a component of its own and may be destroyed before this one.
    Engine::Ref<Engine::AudioSource> _audioSource;
    std::shared_ptr<Engine::AudioMixer> _mixer;
    FadeTween _fadeTween;
    bool _finished = false;
};

}  // namespace ZORVPlatform::Audio
