#include "engine/scene/media/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/io/Json.h"
#include "engine/scene/media/AudioSystem.h"

namespace Engine
{

std::shared_ptr<AudioClip> AudioClip::Create(std::string clipName, std::vector<float> interleaved, int channelCount,
                                             int sampleRate)
{
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(clipName);
    clip->channels = std::max(1, channelCount);
    clip->frequency = std::max(1, sampleRate);
    clip->data = std::make_shared<const std::vector<float>>(std::move(interleaved));
    clip->length = static_cast<float>(static_cast<double>(clip->samples()) / clip->frequency);
    return clip;
}

AudioSource::AudioSource()
{
    AudioSystem::Instance().Register(this);
}

AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip(other.clip),
      outputAudioMixerGroup(other.outputAudioMixerGroup),
      loop(other.loop),
      playOnAwake(other.playOnAwake),
      mute(other.mute),
      volume(other.volume),
      pitch(other.pitch)
{
    AudioSystem::Instance().Register(this);
}

AudioSource::~AudioSource()
{
    AudioSystem::Instance().Unregister(this);
}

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
    _startFrame = Time::frameCount();
    _main = Voice{clip, 0.0, 1.0f, loop, false};
}

void AudioSource::SetTime(float value)
{
    _time = std::isfinite(value) && value > 0.0f ? value : 0.0f;
    if (_playing && _main.clip)
    {
        _main.cursor = static_cast<double>(_time) * _main.clip->frequency;
        _main.done = false;
    }
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale)
{
    if (!oneShot)
    {
        return;
    }
    _oneShotRemaining.push_back(OneShotState{oneShot->length, Time::frameCount()});
    // A scale that is not finite counts as 0, as a volume that is not a number does: infinite, it
    // would turn the clip's silent samples into NaN and the others into full scale in the mix.
    const float scale = std::isfinite(volumeScale) ? volumeScale : 0.0f;
    _oneShots.push_back(Voice{std::move(oneShot), 0.0, scale, false, false});
}

void AudioSource::Stop()
{
    _playing = false;
    _paused = false;
    _time = 0.0f;
    _oneShotRemaining.clear();
    _oneShots.clear();
    _main = Voice{};
    _lastGain = -1.0f;  // nothing sounds: the next sound starts at its own gain
}

void AudioSource::Advance(float deltaTime)
{
    Step(deltaTime, NoFrame);
}

void AudioSource::Step(float deltaTime, int currentFrame)
{
    if (_paused)
    {
        return;
    }
    // A pitch that is not a number holds the playback where it is (its voice renders nothing).
    const float step = std::isfinite(pitch) ? deltaTime * std::fabs(pitch) : 0.0f;
    // The state runs on the clip that was started, which is what is heard: the clip field may be
    // changed or cleared while it plays, and only the next Play takes it.
    const AudioClip* heard = _main.clip.get();
    if (_playing && heard != nullptr && _startFrame != currentFrame)
    {
        _time += step;
        if (_time >= heard->length)
        {
            if (loop && heard->length > 0.0f)
            {
                _time = std::fmod(_time, heard->length);
            }
            else
            {
                _playing = false;
                _time = 0.0f;
            }
        }
    }
    for (OneShotState& oneShot : _oneShotRemaining)
    {
        if (oneShot.startFrame != currentFrame)
        {
            oneShot.remaining -= step;
        }
    }
    _oneShotRemaining.erase(std::remove_if(_oneShotRemaining.begin(), _oneShotRemaining.end(),
                                           [](const OneShotState& o) { return o.remaining <= 0.0f; }),
                            _oneShotRemaining.end());
}

void AudioSource::Update()
{
    // The output plays in real time whatever the time scale: the state keeps to the same clock.
    // A sound started earlier in this frame (a task's continuation, a timer) was not playing
    // during the time this frame's delta covers: it is first advanced by the next frame, as it is
    // first heard from this frame's mix.
    Step(Time::unscaledDeltaTime(), Time::frameCount());
}

float AudioSource::TargetGain() const
{
    if (mute)
    {
        return 0.0f;
    }
    // std::clamp passes NaN through, and one NaN sample would silence the whole mix.
    float gain = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    if (outputAudioMixerGroup)
    {
        gain *= outputAudioMixerGroup->Gain();
    }
    return gain;
}

bool AudioSource::RenderVoice(Voice& voice, float* out, std::size_t frames, int sampleRate, int channels, float pitch,
                              float gainFrom, float gainTo)
{
    if (!voice.clip || voice.done)
    {
        return false;
    }
    const AudioClip& c = *voice.clip;
    const std::size_t length = c.samples();
    if (length == 0 || !c.data)
    {
        // A clip without samples plays silently: its voice has nothing more to render (the state
        // still runs for the clip's length), so a one-shot's voice and clip are let go.
        voice.done = true;
        return false;
    }
    const std::vector<float>& data = *c.data;
    const int clipChannels = c.channels;
    const double step = std::fabs(static_cast<double>(pitch)) * c.frequency / sampleRate;
    if (!std::isfinite(step) || step < 0.0)
    {
        return false;  // no usable rate (a pitch that is not a number): silent, the cursor held
    }
    for (std::size_t f = 0; f < frames; ++f)
    {
        if (voice.cursor >= static_cast<double>(length))
        {
            if (!voice.loop)
            {
                voice.done = true;
                return true;
            }
            voice.cursor = std::fmod(voice.cursor, static_cast<double>(length));
        }
        const auto i0 = static_cast<std::size_t>(voice.cursor);
        const double frac = voice.cursor - static_cast<double>(i0);
        std::size_t i1 = i0 + 1;
        if (i1 >= length)
        {
            i1 = voice.loop ? 0 : i0;
        }
        const float t = frames > 1 ? static_cast<float>(f) / static_cast<float>(frames - 1) : 1.0f;
        const float gain = (gainFrom + (gainTo - gainFrom) * t) * voice.scale;
        for (int ch = 0; ch < channels; ++ch)
        {
            const int src = std::min(ch, clipChannels - 1);
            const float a = data[i0 * clipChannels + src];
            const float b = data[i1 * clipChannels + src];
            out[f * channels + ch] += gain * static_cast<float>(a + (b - a) * frac);
        }
        voice.cursor += step;
    }
    return true;
}

void AudioSource::Render(float* out, std::size_t frames, int sampleRate, int channels)
{
    const float target = TargetGain();
    const float from = _lastGain < 0.0f ? target : _lastGain;
    _lastGain = target;
    if (frames == 0)
    {
        return;
    }
    // The voice plays to its own end: the frame-stepped state may end a frame before the samples do.
    if (!_paused)
    {
        _main.loop = loop;
        RenderVoice(_main, out, frames, sampleRate, channels, pitch, from, target);
    }
    if (!_paused)
    {
        for (Voice& v : _oneShots)
        {
            RenderVoice(v, out, frames, sampleRate, channels, pitch, from, target);
        }
        _oneShots.erase(std::remove_if(_oneShots.begin(), _oneShots.end(),
                                       [](const Voice& v) { return v.done || !v.clip; }),
                        _oneShots.end());
    }
    // A source that sounds nothing now has no level to ramp from: the sound it starts next (the
    // usual fade-in sets the volume to 0, then plays) begins at its own gain, not with a burst at
    // the gain of this block.
    if ((!_main.clip || _main.done) && _oneShots.empty())
    {
        _lastGain = -1.0f;
    }
}

}  // namespace Engine

namespace Engine
{

float AudioMixerGroup::Gain() const
{
    if (audioMixer == nullptr)
    {
        return 1.0f;
    }
    float gain = 1.0f;
    std::size_t pos = 0;
    while (true)
    {
        const std::size_t slash = path.find('/', pos);
        gain *= audioMixer->PathGain(path.substr(0, slash));
        if (slash == std::string::npos)
        {
            break;
        }
        pos = slash + 1;
    }
    return gain;
}

float AudioMixerSnapshot::GroupVolume(const std::string& groupPath) const
{
    auto it = groupVolumes.find(groupPath);
    return it == groupVolumes.end() ? 1.0f : it->second;
}

void AudioMixerSnapshot::TransitionTo(float timeToReach)
{
    if (audioMixer == nullptr)
    {
        return;
    }
    AudioMixer& mixer = *audioMixer;
    if (timeToReach > 0.0f)
    {
        // The gains heard now, of every segment of every group's path, read before anything
        // changes: a transition that interrupts another goes on from where that one had got to.
        std::map<std::string, float> present;
        for (const auto& [p, group] : mixer._groups)
        {
            for (std::size_t slash = p.find('/'); slash != std::string::npos; slash = p.find('/', slash + 1))
            {
                present.emplace(p.substr(0, slash), mixer.PathGain(p.substr(0, slash)));
            }
            present.emplace(p, mixer.PathGain(p));
        }
        mixer._fromGains = std::move(present);
        mixer._transitionStart = Time::unscaledTimeAsDouble();
        mixer._transitionLength = timeToReach;
    }
    else
    {
        mixer._fromGains.clear();
        mixer._transitionLength = 0.0;
    }
    mixer._current = this;
}

float AudioMixer::PathGain(const std::string& groupPath) const
{
    const float target = _current != nullptr ? _current->GroupVolume(groupPath) : 1.0f;
    if (_transitionLength <= 0.0)
    {
        return target;
    }
    const double t = (Time::unscaledTimeAsDouble() - _transitionStart) / _transitionLength;
    if (t >= 1.0)
    {
        return target;
    }
    auto it = _fromGains.find(groupPath);
    const float from = it == _fromGains.end() ? target : it->second;
    return from + (target - from) * static_cast<float>(std::max(0.0, t));
}

AudioMixer::~AudioMixer()
{
    for (const auto& [path, group] : _groups)
    {
        group->audioMixer = nullptr;
    }
    for (const auto& snapshot : _snapshots)
    {
        snapshot->audioMixer = nullptr;
    }
}

std::shared_ptr<AudioMixerGroup> AudioMixer::AddGroup(const std::string& path)
{
    auto group = std::make_shared<AudioMixerGroup>();
    auto slash = path.find_last_of('/');
    group->name = slash == std::string::npos ? path : path.substr(slash + 1);
    group->path = path;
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

std::shared_ptr<AudioMixer> AudioMixer::FromJsonText(const std::string& mixerName, const std::string& text,
                                                     std::string* error)
{
    auto fail = [&](const std::string& why) -> std::shared_ptr<AudioMixer>
    {
        if (error != nullptr)
        {
            *error = "mixer " + mixerName + ": " + why;
        }
        return nullptr;
    };
    const std::optional<Json> json = TryParseJson(text);
    if (!json || !json->is_object())
    {
        return fail("not a JSON object");
    }
    auto mixer = std::make_shared<AudioMixer>();
    mixer->name = mixerName;
    const Json* groups = FindMember(*json, "groups");
    if (groups == nullptr || !groups->is_array())
    {
        return fail("no \"groups\" array");
    }
    for (const Json& g : *groups)
    {
        if (!g.is_string() || g.get<std::string>().empty())
        {
            return fail("a group is not a name");
        }
        mixer->AddGroup(g.get<std::string>());
    }
    if (const Json* snapshots = FindMember(*json, "snapshots"); snapshots != nullptr)
    {
        if (!snapshots->is_object())
        {
            return fail("\"snapshots\" is not an object");
        }
        for (const auto& [snapshotName, gains] : snapshots->items())
        {
            auto snapshot = mixer->AddSnapshot(snapshotName);
            if (!gains.is_object())
            {
                return fail("snapshot " + snapshotName + " is not an object");
            }
            for (const auto& [groupPath, gain] : gains.items())
            {
                if (!gain.is_number())
                {
                    return fail("gain of " + groupPath + " in " + snapshotName + " is not a number");
                }
                snapshot->SetGroupVolume(groupPath, std::clamp(gain.get<float>(), 0.0f, 4.0f));
            }
        }
    }
    return mixer;
}

}  // namespace Engine
