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
}

void AudioSource::Stop()
{
    _playing = false;
    _paused = false;
    _time = 0.0f;
    _oneShotRemaining.clear();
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
}

void AudioSource::Update()
{
    Advance(Time::deltaTime());
}

}  // namespace Engine

namespace Engine
{

void AudioMixerSnapshot::TransitionTo(float /*timeToReach*/)
{
    if (audioMixer != nullptr)
    {
        audioMixer->_current = this;
    }
}

std::shared_ptr<AudioMixerGroup> AudioMixer::AddGroup(const std::string& path)
{
    auto group = std::make_shared<AudioMixerGroup>();
    auto slash = path.find_last_of('/');
    group->name = slash == std::string::npos ? path : path.substr(slash + 1);
    group->audioMixer = this;
    _groups.emplace_back(path, group);
    return group;
}

std::shared_ptr<AudioMixerSnapshot> AudioMixer::AddSnapshot(const std::string& snapshotName)
{
    auto snapshot = std::make_shared<AudioMixerSnapshot>();
    snapshot->name = snapshotName;
    snapshot->audioMixer = this;
    _snapshots.push_back(snapshot);
    if (_current == nullptr)
    {
        _current = snapshot.get();
    }
    return snapshot;
}

std::vector<std::shared_ptr<AudioMixerGroup>> AudioMixer::FindMatchingGroups(const std::string& subPath) const
{
    std::vector<std::shared_ptr<AudioMixerGroup>> result;
    for (const auto& [path, group] : _groups)
    {
        if (path.compare(0, subPath.size(), subPath) == 0)
        {
            result.push_back(group);
        }
    }
    return result;
}

std::shared_ptr<AudioMixerSnapshot> AudioMixer::FindSnapshot(const std::string& snapshotName) const
{
    for (const auto& snapshot : _snapshots)
    {
        if (snapshot->name == snapshotName)
        {
            return snapshot;
        }
    }
    return nullptr;
}

bool AudioMixer::SetFloat(const std::string& parameter, float value)
{
    auto it = _parameters.find(parameter);
    if (it == _parameters.end())
    {
        return false;
    }
    it->second = value;
    return true;
}

bool AudioMixer::GetFloat(const std::string& parameter, float& value) const
{
    auto it = _parameters.find(parameter);
    if (it == _parameters.end())
    {
        return false;
    }
    value = it->second;
    return true;
}

}  // namespace Engine
