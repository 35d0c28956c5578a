/*
 * Plays clips by giving each one a sound object of its own, routed to the "Master" group of the
 * effects or the music mixer. A request passes CanPlay, then Master, then MakeSound, and stops
 * quietly at the first that fails, with the cause logged once. One-shot effects are not tracked
 * and remove themselves when they end, while loops are listed under a new id that the later calls
 * use to fade, pause or stop them. The sound list holds weak references, so each use checks that
 * the sound still exists. Muting goes through mixer snapshots and leaves the sounds running.
 */
#include "platform/agents/Audio/AudioManager.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "engine/core/Debug.h"
#include "engine/core/TypeRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/media/AudioSystem.h"

namespace ZORVPlatform::Audio
{

// A resource that fails to load is reported here and stays null. The manager remains usable:
// CanPlay refuses everything without the template, and Master gives no group for a missing mixer.
AudioManager::AudioManager()
{
    _extendedAudioSourceTemplet = Engine::Resources::LoadTemplate(TemplatePath);
    if (_extendedAudioSourceTemplet == nullptr)
        ReportOnce(std::string("No sound template ") + TemplatePath + "; nothing will play");
    _sfxMixer = Engine::Resources::LoadObject<Engine::AudioMixer>(SfxMixerPath);
    if (!_sfxMixer)
        ReportOnce(std::string("No mixer ") + SfxMixerPath + "; no effect will play");
    _musicMixer = Engine::Resources::LoadObject<Engine::AudioMixer>(MusicMixerPath);
    if (!_musicMixer)
        ReportOnce(std::string("No mixer ") + MusicMixerPath + "; no music will play");
}

AudioManager::~AudioManager()
{
    // Sound objects outlive scene loads, so loops would play on after the manager. One-shot
    // effects are not in the list and end by themselves.
    KillLoopingSounds();
}

void AudioManager::ReportOnce(const std::string& what)
{
    // The whole message is the key, and insert's second is true only when it was new, so two clips
    // of the same name share one report.
    if (_reported.insert(what).second)
        Engine::Debug::LogError(what);
}

std::shared_ptr<Engine::AudioMixerGroup> AudioManager::Master(const std::shared_ptr<Engine::AudioMixer>& mixer,
                                                              const char* which)
{
    // No report here, as the constructor has already logged the missing mixer.
    if (!mixer)
        return nullptr;
    auto groups = mixer->FindMatchingGroups("Master");
    if (groups.empty())
    {
        ReportOnce(std::string("The ") + which + " mixer has no \"Master\" group; nothing plays on it");
        return nullptr;
    }
    return groups.front();
}

bool AudioManager::CanPlay(const std::shared_ptr<Engine::AudioClip>& clip)
{
    if (!clip)
    {
        ReportOnce("A sound without a clip was asked for; it plays nothing");
        return false;
    }
    // A clip is refused only if it has neither data nor a positive length; one with a length but
    // no data yet passes.
    if (!clip->data && clip->length <= 0.0f)
    {
        ReportOnce("The clip " + clip->name + " has no sound; it plays nothing");
        return false;
    }
    return _extendedAudioSourceTemplet != nullptr;
}

ExtendedAudioSource* AudioManager::MakeSound(const std::shared_ptr<Engine::AudioMixer>& mixer,
                                             const std::shared_ptr<Engine::AudioMixerGroup>& group)
{
    Engine::GameObject* go = Engine::Instantiate(_extendedAudioSourceTemplet);
    Engine::DontDestroyOnLoad(go);
    auto* sound = go->GetComponent<ExtendedAudioSource>();
    if (sound == nullptr)
    {
        ReportOnce(std::string("The sound template ") + TemplatePath + " has no ExtendedAudioSource");
        // The object was marked to survive scene loads, so without this it would stay behind with
        // nobody to remove it.
        Engine::Destroy(go);
        return nullptr;
    }
    sound->SetGroup(group, mixer);
    return sound;
}

void AudioManager::PlaySfx(std::shared_ptr<Engine::AudioClip> audioClip, float fadeTime, bool shouldChangePitch)
{
    if (!CanPlay(audioClip))
        return;
    auto group = Master(_sfxMixer, "effects");
    if (!group)
        return;
    ExtendedAudioSource* sound = MakeSound(_sfxMixer, group);
    if (sound == nullptr)
        return;
    // FadeIn sets the volume to 0 before Play starts the clip, so the clip does not begin at full
    // volume. A fade time of 0 keeps the volume the source already has.
    if (fadeTime != 0.0f)
        sound->FadeIn(fadeTime);
    sound->Play(std::move(audioClip), false, shouldChangePitch);
}

Engine::Guid AudioManager::StartLooping(const std::shared_ptr<Engine::AudioMixer>& mixer, const char* which,
                                        std::shared_ptr<Engine::AudioClip> clip, float fadeTime)
{
    if (!CanPlay(clip))
        return Engine::Guid::Empty();
    auto group = Master(mixer, which);
    if (!group)
        return Engine::Guid::Empty();
    ExtendedAudioSource* sound = MakeSound(mixer, group);
    if (sound == nullptr)
        return Engine::Guid::Empty();
    const Engine::Guid id = Engine::Guid::NewGuid();
    _loopingAudio.emplace_back(id, Engine::Ref<ExtendedAudioSource>(sound));
    sound->Play(std::move(clip), true, false);
    // After Play, which has set the clip, because FadeIn would itself start a source that isn't
    // playing. Even a fade time of 0 begins at volume 0 and reaches 1 with the next frame's step.
    sound->FadeIn(fadeTime);
    return id;
}

Engine::Guid AudioManager::PlayMusic(std::shared_ptr<Engine::AudioClip> audioClip, bool /*looping*/, float fadeTime)
{
    // Music always loops and is managed by its id.
    return StartLooping(_musicMixer, "music", std::move(audioClip), fadeTime);
}

Engine::Guid AudioManager::PlayLoopedSfx(std::shared_ptr<Engine::AudioClip> audioClip, float fadeTime)
{
    return StartLooping(_sfxMixer, "effects", std::move(audioClip), fadeTime);
}

ExtendedAudioSource* AudioManager::Find(const Engine::Guid& soundId) const
{
    // Null means either an unknown id or a listed sound whose object has since been destroyed.
    for (const auto& [id, sound] : _loopingAudio)
        if (id == soundId)
            return sound.Get();
    return nullptr;
}

void AudioManager::StopLoopingSound(const Engine::Guid& soundId, float fadeTime)
{
    auto it = std::find_if(_loopingAudio.begin(), _loopingAudio.end(), [&](const auto& e) { return e.first == soundId; });
    if (it == _loopingAudio.end())
        return;
    // Copied before the erase, which invalidates the iterator.
    Engine::Ref<ExtendedAudioSource> sound = it->second;
    _loopingAudio.erase(it);  // the id is gone at once
    if (ExtendedAudioSource* s = sound.Get())
    {
        const float volume = s->Source() != nullptr ? s->Source()->volume : 0.0f;
        // Fades from the current volume, so a sound at 0.4 stopped over 2 s is at 0.2 after 1 s.
        // The callback holds a weak reference and kills the object only if it is still there.
        s->Fade(volume, 0.0f, fadeTime, [sound] {
            if (ExtendedAudioSource* alive = sound.Get())
                alive->Kill();
        });
    }
}

void AudioManager::KillLoopingSounds()
{
    // The list is emptied before the first kill, so the loop walks a local copy that no call back
    // into the manager can change.
    auto sounds = std::move(_loopingAudio);
    _loopingAudio.clear();
    for (auto& [id, sound] : sounds)
        if (ExtendedAudioSource* s = sound.Get())
            s->Kill();
}

void AudioManager::FadeAudioTo(const Engine::Guid& soundId, float volume, float duration)
{
    if (ExtendedAudioSource* sound = Find(soundId))
        sound->FadeTo(volume, duration);
}

Engine::Guid AudioManager::GetCurrentMusicId()
{
    // Loops are appended as they start, so the oldest music still listed wins. Music being faded
    // out by StopLoopingSound has left the list and is passed over.
    for (const auto& [id, sound] : _loopingAudio)
    {
        ExtendedAudioSource* s = sound.Get();
        if (s == nullptr || !_musicMixer)
            continue;
        auto group = s->GetGroup();
        if (group && group->audioMixer == _musicMixer.get() && group->name == "Master")
            return id;
    }
    return Engine::Guid::Empty();
}

void AudioManager::ResumeSound(const Engine::Guid& soundId)
{
    if (ExtendedAudioSource* sound = Find(soundId))
        sound->Resume();
}

void AudioManager::PauseSound(const Engine::Guid& soundId)
{
    // A managed sound loops, so its own Update does not take the pause for the end of the clip and
    // destroy it.
    if (ExtendedAudioSource* sound = Find(soundId))
        sound->Pause();
}

void AudioManager::SetSnapshot(const std::shared_ptr<Engine::AudioMixer>& mixer, const char* which, bool on)
{
    if (!mixer)
        return;
    const char* name = on ? "Playing" : "Muted";
    auto snapshot = mixer->FindSnapshot(name);
    if (!snapshot)
    {
        ReportOnce(std::string("The ") + which + " mixer has no snapshot \"" + name + "\"");
        return;
    }
    // A transition time of 0 makes the switch at once.
    snapshot->TransitionTo(0.0f);
}

void AudioManager::SetSfxEnabled(bool enabled)
{
    // The choice is recorded even if the mixer or its snapshot is missing.
    _sfxOn = enabled;
    SetSnapshot(_sfxMixer, "effects", enabled);
}

void AudioManager::SetMusicEnabled(bool enabled)
{
    _musicOn = enabled;
    SetSnapshot(_musicMixer, "music", enabled);
}

// ---- registration and the built-in sounds ----

namespace
{
void BuildSoundObject(Engine::GameObject& root)
{
    // Added before ExtendedAudioSource, whose Awake takes the source it finds and adds one only if
    // there is none.
    auto* source = root.AddComponent<Engine::AudioSource>();
    source->playOnAwake = false;
    root.AddComponent<ExtendedAudioSource>();
}

// A short tone with a fast attack and an exponential decay, mono at 44.1 kHz.
std::shared_ptr<Engine::AudioClip> Blip(const std::string& name, float seconds, float hz, float hzEnd, float gain)
{
    constexpr int Rate = 44100;
    const auto frames = static_cast<std::size_t>(seconds * Rate);
    std::vector<float> samples(frames);
    // The phase is summed step by step because the frequency changes. Computing sin(2 pi f t) from
    // the current f would sweep too far: 880 to 1320 Hz would end near 1760.
    double phase = 0.0;
    for (std::size_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double>(i) / Rate;
        const double f = hz + (hzEnd - hz) * (t / seconds);
        phase += 2.0 * std::numbers::pi * f / Rate;
        // Rises over the first 4 ms, about 176 samples, so the tone starts from zero without a
        // click.
        const double attack = std::min(1.0, t / 0.004);
        // Falls to exp(-6), about 0.0025 of the gain, at the end, so cutting the tone there is
        // hardly heard.
        const double decay = std::exp(-6.0 * t / seconds);
        samples[i] = static_cast<float>(gain * attack * decay * std::sin(phase));
    }
    return Engine::AudioClip::Create(name, std::move(samples), 1, Rate);
}
}  // namespace

std::vector<std::pair<std::string, std::shared_ptr<Engine::AudioClip>>> DefaultSoundFiles::Clips()
{
    // Each call synthesizes the clips anew. The names double as relative paths in WriteTo, so
    // their "Audio/" prefix must match the folder created there.
    return {
        {"Audio/PopupPrimaryClick", Blip("PopupPrimaryClick", 0.09f, 880.0f, 1320.0f, 0.5f)},
        {"Audio/PopupSecondaryClick", Blip("PopupSecondaryClick", 0.09f, 660.0f, 660.0f, 0.45f)},
        {"Audio/PopupCloseClick", Blip("PopupCloseClick", 0.07f, 520.0f, 390.0f, 0.45f)},
        {"Audio/ToggleOn", Blip("ToggleOn", 0.12f, 600.0f, 1200.0f, 0.45f)},
        {"Audio/ToggleOff", Blip("ToggleOff", 0.12f, 1200.0f, 600.0f, 0.45f)},
        {"Audio/BackClick", Blip("BackClick", 0.08f, 700.0f, 500.0f, 0.45f)},
    };
}

bool DefaultSoundFiles::WriteTo(const std::filesystem::path& root)
{
    std::error_code error;
    std::filesystem::create_directories(root / "Audio", error);
    bool ok = !error;
    for (const auto& [name, clip] : Clips())
        ok = Engine::AudioDecoder::WriteWav(root / (name + ".wav"), *clip) && ok;
    return ok;
}

void RegisterAudioAgent()
{
    using Engine::TypeRegistry;
    // Registration has to come before the first AudioManager, whose constructor loads the template
    // and both mixers.
    TypeRegistry::Register<ExtendedAudioSource>("ZORVPlatform.Audio.ExtendedAudioSource");
    Engine::AudioSystem::RegisterResourceLoaders();
    Engine::Resources::RegisterTemplate(AudioManager::TemplatePath, &BuildSoundObject, Engine::TemplateRoot::Object);
}

}  // namespace ZORVPlatform::Audio
