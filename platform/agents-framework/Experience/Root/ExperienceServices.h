#pragma once
// The services of an experience that the feature agents and the render pipeline implement above
// this library. The root holds them through these interfaces; until the real ones are installed
// the stand-ins here keep the root whole (sound switches kept, no loading-screen view).

#include <functional>
#include <memory>
#include <string>

#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/Task.h"
#include "engine/io/Guid.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/graphics/Color.h"
#include "engine/scene/media/AudioSource.h"
#include "platform/agents-framework/Utils/Progress.h"
#include "engine/scene/graphics/Texture2D.h"
#include "platform/loading/DataModels/FranchiseData.h"
#include "platform/agents-framework/PAC/IControl.h"

namespace ZORVPlatform::Audio
{

/// The experience's sound service: one-shot effects, id-keyed looping sounds and music, and the
/// two mixers' playing and muted snapshots. An id is a GUID; the empty GUID stands for no sound.
class IAudioManager
{
public:
    virtual ~IAudioManager() = default;
    /// Starts the clip as a looping sound on the music mixer with a fade-in; the sound's id.
    virtual Engine::Guid PlayMusic(std::shared_ptr<Engine::AudioClip> audioClip, bool looping, float fadeTime) = 0;
    /// Plays the clip once on the effects mixer (fade-in when `fadeTime` is not 0; a random pitch
    /// from 0.75 to 1.15 with `shouldChangePitch`).
    virtual void PlaySfx(std::shared_ptr<Engine::AudioClip> audioClip, float fadeTime = 0.0f,
                         bool shouldChangePitch = false) = 0;
    virtual Engine::Guid PlayLoopedSfx(std::shared_ptr<Engine::AudioClip> audioClip, float fadeTime) = 0;
    /// Fades a known sound out over `fadeTime` and forgets its id at once.
    virtual void StopLoopingSound(const Engine::Guid& soundId, float fadeTime) = 0;
    virtual void KillLoopingSounds() = 0;
    virtual void FadeAudioTo(const Engine::Guid& soundId, float volume, float duration) = 0;
    /// A managed looping sound on the music mixer, or the empty id.
    virtual Engine::Guid GetCurrentMusicId() = 0;
    virtual void ResumeSound(const Engine::Guid& soundId) = 0;
    virtual void PauseSound(const Engine::Guid& soundId) = 0;
    virtual void SetSfxEnabled(bool enabled) = 0;
    virtual void SetMusicEnabled(bool enabled) = 0;
    virtual void Dispose() = 0;
};

/// Plays nothing; keeps the two switches and hands out ids for the looping sounds it is asked for.
class SilentAudioManager final : public IAudioManager
{
public:
    Engine::Guid PlayMusic(std::shared_ptr<Engine::AudioClip>, bool, float) override
    {
        _music.push_back(Engine::Guid::NewGuid());
        return _music.back();
    }
    void PlaySfx(std::shared_ptr<Engine::AudioClip>, float, bool) override { ++SfxPlayed; }
    Engine::Guid PlayLoopedSfx(std::shared_ptr<Engine::AudioClip>, float) override
    {
        _loops.push_back(Engine::Guid::NewGuid());
        return _loops.back();
    }
    void StopLoopingSound(const Engine::Guid& soundId, float) override { Forget(soundId); }
    void KillLoopingSounds() override
    {
        _music.clear();
        _loops.clear();
    }
    void FadeAudioTo(const Engine::Guid&, float, float) override {}
    Engine::Guid GetCurrentMusicId() override { return _music.empty() ? Engine::Guid::Empty() : _music.front(); }
    void ResumeSound(const Engine::Guid&) override {}
    void PauseSound(const Engine::Guid&) override {}
    void SetMusicEnabled(bool enabled) override { MusicEnabled = enabled; }
    void SetSfxEnabled(bool enabled) override { SfxEnabled = enabled; }
    void Dispose() override
    {
        KillLoopingSounds();
        Disposed = true;
    }
    bool MusicEnabled = true;
    bool SfxEnabled = true;
    bool Disposed = false;
    int SfxPlayed = 0;

private:
    void Forget(const Engine::Guid& id)
    {
        std::erase(_music, id);
        std::erase(_loops, id);
    }
    std::vector<Engine::Guid> _music;
    std::vector<Engine::Guid> _loops;
};

}  // namespace ZORVPlatform::Audio

namespace ZORVPlatform::Experience
{

/// The loading-screen agent: a bar that fills with the mean progress of one or several progress
/// objects, the logo or the product's picture, a back button, and an animated way in and out.
class ILoadingScreenControl : public virtual PAC::IControl
{
public:
    using ProgressObject = std::shared_ptr<Utils::SubscribableProgress<float>>;

    ~ILoadingScreenControl() override = default;
    virtual void ShowLoading(const std::vector<ProgressObject>& subscribableProgresses,
                             std::function<void()> onComplete) = 0;
    virtual void Hide() = 0;
    /// After 0.5 s `onComplete`, then after 3 s more the screen fades out; at once when inactive.
    virtual void HideAnimated(std::function<void()> onComplete) = 0;
    virtual Engine::Task<void> HideAnimatedTask() = 0;
    /// Flies the path picture back to `targetPosition` and hides the screen.
    virtual Engine::Task<void> CancelAnimatedLoad(Engine::Vector3 targetPosition) = 0;
    virtual void SetPadding(float padding) = 0;
    virtual void SetLoadingBarColors(const Engine::Color& full, const Engine::Color& empty) = 0;
    virtual void SetBackgroundColor(const Engine::Color& color) = 0;
    virtual void SetProductImage(std::shared_ptr<Engine::Sprite> image, float width, float height) = 0;
    virtual void SetBackgroundImage(Engine::Texture2D* texture) = 0;
    virtual void ShowLoading(const ProgressObject& subscribableProgress, std::function<void()> onComplete) = 0;
    /// Flies the path picture from `startPosition` to the screen centre, then waits until preloading
    /// is signalled done; cancelled through `cancellationToken`.
    virtual Engine::Task<void> ShowAnimatedLoadingScreen(ProgressObject subscribableProgress,
                                                         std::shared_ptr<Engine::Sprite> pathSprite,
                                                         Engine::Vector2 imageSize, Engine::Vector3 startPosition,
                                                         Engine::CancellationToken cancellationToken) = 0;
    virtual void SetFranchiseData(const FranchiseData& franchiseData) = 0;
};

/// The figure celebration's resources and sounds, as the step view takes them from the experience's
/// container.
class IDolletResourceProvider
{
public:
    virtual ~IDolletResourceProvider() = default;
    /// The audio manager the celebration's sounds play through.
    virtual const std::shared_ptr<Audio::IAudioManager>& AudioManager() const = 0;
};

/// The provider over fixed resource paths that every experience binds.
class StaticResourceProvider final : public IDolletResourceProvider
{
public:
    explicit StaticResourceProvider(std::shared_ptr<Audio::IAudioManager> audioManager)
        : _audioManager(std::move(audioManager))
    {
    }
    const std::shared_ptr<Audio::IAudioManager>& AudioManager() const override { return _audioManager; }

private:
    std::shared_ptr<Audio::IAudioManager> _audioManager;
};

/// The audio manager an experience root creates; a `SilentAudioManager` unless the media agents
/// install their maker.
using AudioManagerMaker = std::function<std::shared_ptr<Audio::IAudioManager>()>;

}  // namespace ZORVPlatform::Experience
