#include "platform/agents/Audio/ExtendedAudioSource.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"

namespace ZORVPlatform::Audio
{

namespace
{
std::mt19937& Random()
{
    static std::mt19937 random{std::random_device{}()};
    return random;
}
}  // namespace

void ExtendedAudioSource::SeedRandom(std::uint32_t seed)
{
    Random().seed(seed);
}

void ExtendedAudioSource::Awake()
{
    Engine::AudioSource* source = GetComponent<Engine::AudioSource>();
    if (source == nullptr)
        source = gameObject()->AddComponent<Engine::AudioSource>();
    _audioSource = source;
}

void ExtendedAudioSource::Play(std::shared_ptr<Engine::AudioClip> audioClip, bool looped, bool shouldChangePitch)
{
    Engine::AudioSource* source = Source();
    if (source == nullptr)
        return;
    source->loop = looped;
    source->clip = std::move(audioClip);
    if (shouldChangePitch)
        source->pitch = std::uniform_real_distribution<float>(MIN_PITCH, MAX_PITCH)(Random());
    source->Play();
}

void ExtendedAudioSource::FadeIn(float fadeTime)
{
    Engine::AudioSource* source = Source();
    if (source == nullptr)
        return;
    if (!source->isPlaying() && !source->isPaused())
        source->Play();
    source->volume = 0.0f;
    FadeTo(1.0f, fadeTime);
}

void ExtendedAudioSource::FadeOut(float fadeTime)
{
    FadeTo(0.0f, fadeTime);
}

void ExtendedAudioSource::FadeTo(float volume, float fadeTime)
{
    Engine::AudioSource* source = Source();
    Fade(source != nullptr ? source->volume : 0.0f, volume, fadeTime);
}

void ExtendedAudioSource::Fade(float from, float to, float duration, std::function<void()> onComplete)
{
    // A volume that is not a finite number is taken as what is heard (NaN silent, infinity full):
    // interpolated, it would stay NaN for this fade and for every fade that starts from it.
    const auto heard = [](float volume) {
        return std::isfinite(volume) ? volume : std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    };
    _fadeTween = FadeTween{true,
                           heard(from),
                           heard(to),
                           std::max(0.0f, duration),
                           0.0f,
                           std::move(onComplete),
                           Engine::Time::frameCount()};
}

void ExtendedAudioSource::SetVolume(float volume)
{
    if (Engine::AudioSource* source = Source())
        source->volume = volume;
}

void ExtendedAudioSource::Pause()
{
    if (Engine::AudioSource* source = Source())
        source->Pause();
}

void ExtendedAudioSource::Resume()
{
    Engine::AudioSource* source = Source();
    if (source == nullptr)
        return;
    if (source->isPaused())
        source->UnPause();
    else if (!source->isPlaying())
        source->Play();
}

void ExtendedAudioSource::Kill()
{
    _fadeTween = FadeTween{};
    Engine::Destroy(gameObject());
}

void ExtendedAudioSource::SetGroup(std::shared_ptr<Engine::AudioMixerGroup> group,
                                   std::shared_ptr<Engine::AudioMixer> mixer)
{
    _mixer = group && mixer && group->audioMixer == mixer.get() ? std::move(mixer) : nullptr;
    if (Engine::AudioSource* source = Source())
        source->outputAudioMixerGroup = std::move(group);
}

std::shared_ptr<Engine::AudioMixerGroup> ExtendedAudioSource::GetGroup() const
{
    Engine::AudioSource* source = Source();
    return source != nullptr ? source->outputAudioMixerGroup : nullptr;
}

bool ExtendedAudioSource::IsPlaying() const
{
    Engine::AudioSource* source = Source();
    return source != nullptr && source->isPlaying();
}

void ExtendedAudioSource::Update()
{
    // The fade's completion and the finished handlers may destroy this object at once.
    const Engine::Ref<ExtendedAudioSource> self(this);
    // The fade steps with the frame: the first step comes with the next frame, also for a fade
    // started earlier in this frame (before the scene's update), whose time had passed before it.
    if (_fadeTween.running && Source() != nullptr && _fadeTween.startFrame != Engine::Time::frameCount())
    {
        _fadeTween.elapsed += Engine::Time::deltaTime();
        const float t = _fadeTween.duration > 0.0f ? std::clamp(_fadeTween.elapsed / _fadeTween.duration, 0.0f, 1.0f)
                                                   : 1.0f;
        Source()->volume = _fadeTween.from + t * (_fadeTween.to - _fadeTween.from);
        if (t >= 1.0f)
        {
            auto complete = std::move(_fadeTween.onComplete);
            _fadeTween = FadeTween{};
            if (complete)
                complete();
            if (self.Get() == nullptr)
                return;
        }
    }
    // A source destroyed on its own leaves nothing to play: the sound ends as a finished one does.
    // One that ended in its state ends once its last samples were mixed (the mix runs ahead of the
    // state by up to a frame), not with a cut.
    Engine::AudioSource* source = Source();
    if (!_finished && (source == nullptr || (!source->isPlaying() && !source->loop && !source->isSounding())))
    {
        _finished = true;
        AudioFinished.Invoke(this);
        if (self.Get() != nullptr)
            Engine::Destroy(gameObject());
    }
}

}  // namespace ZORVPlatform::Audio
