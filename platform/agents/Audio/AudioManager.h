#pragma once
// The experience's sound service over the engine's audio: every sound is its own object made from
// the template "ExtendedAudioSourceObject/ExtendedAudioSourceObject", routed through the "Master"
// group of the effects or the music mixer ("Mixers/SfxMixer", "Mixers/MusicMixer"), whose
// "Playing" and "Muted" snapshots follow the user's switches.

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/io/Guid.h"
#include "engine/scene/Object.h"
#include "platform/agents-framework/Experience/Root/ExperienceServices.h"
#include "platform/agents/Audio/ExtendedAudioSource.h"

namespace ZORVPlatform::Audio
{

class AudioManager final : public IAudioManager
{
public:
    static constexpr const char* TemplatePath = "ExtendedAudioSourceObject/ExtendedAudioSourceObject";
    static constexpr const char* SfxMixerPath = "Mixers/SfxMixer";
    static constexpr const char* MusicMixerPath = "Mixers/MusicMixer";

    AudioManager();
    ~AudioManager() override;

    Engine::Guid PlayMusic(std::shared_ptr<Engine::AudioClip> audioClip, bool looping, float fadeTime) override;
    void PlaySfx(std::shared_ptr<Engine::AudioClip> audioClip, float fadeTime = 0.0f,
                 bool shouldChangePitch = false) override;
    Engine::Guid PlayLoopedSfx(std::shared_ptr<Engine::AudioClip> audioClip, float fadeTime) override;
    void StopLoopingSound(const Engine::Guid& soundId, float fadeTime) override;
    void KillLoopingSounds() override;
    void FadeAudioTo(const Engine::Guid& soundId, float volume, float duration) override;
    Engine::Guid GetCurrentMusicId() override;
    void ResumeSound(const Engine::Guid& soundId) override;
    void PauseSound(const Engine::Guid& soundId) override;
    void SetSfxEnabled(bool enabled) override;
    void SetMusicEnabled(bool enabled) override;
    void Dispose() override { KillLoopingSounds(); }

    bool SfxOn() const { return _sfxOn; }
    bool MusicOn() const { return _musicOn; }
    const std::shared_ptr<Engine::AudioMixer>& SfxMixer() const { return _sfxMixer; }
    const std::shared_ptr<Engine::AudioMixer>& MusicMixer() const { return _musicMixer; }
    /// The managed looping sound of an id, or null.
    ExtendedAudioSource* Find(const Engine::Guid& soundId) const;
    std::size_t ManagedSounds() const { return _loopingAudio.size(); }

private:
    std::shared_ptr<Engine::AudioMixerGroup> Master(const std::shared_ptr<Engine::AudioMixer>& mixer,
                                                    const char* which);
    /// A new sound object routed through `group` of `mixer`; it keeps the mixer loaded while it
    /// lives, also after this manager is gone.
    ExtendedAudioSource* MakeSound(const std::shared_ptr<Engine::AudioMixer>& mixer,
                                   const std::shared_ptr<Engine::AudioMixerGroup>& group);
    bool CanPlay(const std::shared_ptr<Engine::AudioClip>& clip);
    Engine::Guid StartLooping(const std::shared_ptr<Engine::AudioMixer>& mixer, const char* which,
                              std::shared_ptr<Engine::AudioClip> clip, float fadeTime);
    void SetSnapshot(const std::shared_ptr<Engine::AudioMixer>& mixer, const char* which, bool on);
    /// Logs a missing resource or an unplayable clip once per manager.
    void ReportOnce(const std::string& what);

    Engine::GameObject* _extendedAudioSourceTemplet = nullptr;
    std::shared_ptr<Engine::AudioMixer> _sfxMixer;
    std::shared_ptr<Engine::AudioMixer> _musicMixer;
    std::vector<std::pair<Engine::Guid, Engine::Ref<ExtendedAudioSource>>> _loopingAudio;
    bool _sfxOn = true;
    bool _musicOn = true;
    std::set<std::string> _reported;
};

/// The sound template, the mixer and clip loaders' registration.
void RegisterAudioAgent();

/// The built-in short sounds (button clicks, toggles, the back click) as WAV files under
/// resources/Audio, made here so that the checked-in copies can be written again and checked.
struct DefaultSoundFiles
{
    /// Resource names ("Audio/PopupPrimaryClick") and their clips.
    static std::vector<std::pair<std::string, std::shared_ptr<Engine::AudioClip>>> Clips();
    static bool WriteTo(const std::filesystem::path& root);
};

}  // namespace ZORVPlatform::Audio
