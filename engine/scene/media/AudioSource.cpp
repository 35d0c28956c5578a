#include "engine/scene/media/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"

namespace Engine
{

void AudioSource::Awake()
{
    if (playOnAwake && clip)
    {
        Play();
    }
}

void AudioSource::Play()
{
    if (!clip)
    {
        return;
    }
    _playing = true;
    _paused = false;
    _time = 0.0f;
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float /*volumeScale*/)
{
    if (!oneShot)
    {
        return;
    }
    _oneShotRemaining.push_back(oneShot->length);
    _oneShots = static_cast<int>(_oneShotRemaining.size());
}

void AudioSource::Stop()
{
    _playing = false;
    _paused = false;
    _time = 0.0f;
    _oneShotRemaining.clear();
    _oneShots = 0;
}

void AudioSource::Advance(float deltaTime)
{
    if (_paused)
    {
        return;
    }
    const float step = deltaTime * std::fabs(pitch);
    if (_playing && clip)
    {
        _time += step;
        if (_time >= clip->length)
        {
            if (loop && clip->length > 0.0f)
            {
                _time = std::fmod(_time, clip->length);
            }
            else
            {
                _playing = false;
                _time = 0.0f;
            }
        }
    }
    for (float& remaining : _oneShotRemaining)
    {
        remaining -= step;
    }
    _oneShotRemaining.erase(std::remove_if(_oneShotRemaining.begin(), _oneShotRemaining.end(),
                                           [](float r) { return r <= 0.0f; }),
                            _oneShotRemaining.end());
    _oneShots = static_cast<int>(_oneShotRemaining.size());
}

void AudioSource::Update()
{
    Advance(Time::deltaTime());
}

}  // namespace Engine
