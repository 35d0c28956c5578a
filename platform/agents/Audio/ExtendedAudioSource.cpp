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
    _audioSource = GetComponent<Engine::AudioSource>();
    if (_audioSource == nullptr)
        _audioSource = gameObject()->AddComponent<Engine::AudioSource>();
}

void ExtendedAudioSource::Play(std::shared_ptr<Engine::AudioClip> audioClip, bool looped, bool shouldChangePitch)
{
    if (_audioSource == nullptr)
        return;
    _audioSource->loop = looped;
    _audioSource->clip = std::move(audioClip);
    if (shouldChangePitch)
        _audioSource->pitch = std::uniform_real_distribution<float>(MIN_PITCH, MAX_PITCH)(Random());
    _audioSource->Play();
}

void ExtendedAudioSource::FadeIn(float fadeTime)
{
    if (_audioSource == nullptr)
        return;
    if (!_audioSource->isPlaying() && !_audioSource->isPaused())
        _audioSource->Play();
    _audioSource->volume = 0.0f;
    FadeTo(1.0f, fadeTime);
}

void ExtendedAudioSource::FadeOut(float fadeTime)
{
    FadeTo(0.0f, fadeTime);
}

void ExtendedAudioSource::FadeTo(float volume, float fadeTime)
{
    Fade(_audioSource != nullptr ? _audioSource->volume : 0.0f, volume, fadeTime);
}

void ExtendedAudioSource::Fade(float from, float to, float duration, std::function<void()> onComplete)
{
    // A volume that is not a finite number is taken as what is heard (NaN silent, infinity full):
    // interpolated, it would stay NaN for this fade and for every fade that starts from it.
    const auto heard = [](float volume) {
        return std::isfinite(volume) ? volume : std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    };
    _fadeTween =
        FadeTween{true, heard(from), heard(to), std::max(0.0f, duration), 0.0f, std::move(onComplete)};
}

void ExtendedAudioSource::SetVolume(float volume)
{
    if (_audioSource != nullptr)
        _audioSource->volume = volume;
}

void ExtendedAudioSource::Pause()
{
    if (_audioSource != nullptr)
        _audioSource->Pause();
}

void ExtendedAudioSource::Resume()
{
    if (_audioSource == nullptr)
        return;
    if (_audioSource->isPaused())
        _audioSource->UnPause();
    else if (!_audioSource->isPlaying())
        _audioSource->Play();
}

void ExtendedAudioSource::Kill()
{
    _fadeTween = FadeTween{};
    Engine::Destroy(gameObject());
}

void ExtendedAudioSource::SetGroup(std::shared_ptr<Engine::AudioMixerGroup> group)
{
    if (_audioSource != nullptr)
        _audioSource->outputAudioMixerGroup = std::move(group);
}

std::shared_ptr<Engine::AudioMixerGroup> ExtendedAudioSource::GetGroup() const
{
    return _audioSource != nullptr ? _audioSource->outputAudioMixerGroup : nullptr;
}

bool ExtendedAudioSource::IsPlaying() const
{
    return _audioSource != nullptr && _audioSource->isPlaying();
}

void ExtendedAudioSource::Update()
{
    // The fade's completion and the finished handlers may destroy this object at once.
    const Engine::Ref<ExtendedAudioSource> self(this);
    if (_fadeTween.running && _audioSource != nullptr)
    {
        // The fade steps with the frame: the first step comes with the next frame.
        _fadeTween.elapsed += Engine::Time::deltaTime();
        const float t = _fadeTween.duration > 0.0f ? std::clamp(_fadeTween.elapsed / _fadeTween.duration, 0.0f, 1.0f)
                                                   : 1.0f;
        _audioSource->volume = _fadeTween.from + t * (_fadeTween.to - _fadeTween.from);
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
    if (!_finished && _audioSource != nullptr && !_audioSource->isPlaying() && !_audioSource->loop)
    {
        _finished = true;
        AudioFinished.Invoke(this);
        if (self.Get() != nullptr)
            Engine::Destroy(gameObject());
    }
}

}  // namespace ZORVPlatform::Audio
