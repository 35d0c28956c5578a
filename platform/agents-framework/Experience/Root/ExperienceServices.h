#pragma once
// The services of an experience that the feature agents and the render pipeline implement above
// this library. The root holds them through these interfaces; until the real ones are installed
// the stand-ins here keep the root whole (sound switches kept, no loading-screen view).

#include <functional>
#include <memory>
#include <string>

#include "engine/scene/graphics/Color.h"
#include "engine/scene/graphics/Texture2D.h"
#include "platform/loading/DataModels/FranchiseData.h"
#include "platform/agents-framework/PAC/IControl.h"

namespace ZORVPlatform::Audio
{

/// The experience's audio.
class IAudioManager
{
public:
    virtual ~IAudioManager() = default;
    virtual void SetMusicEnabled(bool enabled) = 0;
    virtual void SetSfxEnabled(bool enabled) = 0;
    virtual void Dispose() = 0;
};

/// Plays nothing; keeps the two switches.
class SilentAudioManager final : public IAudioManager
{
public:
    void SetMusicEnabled(bool enabled) override { MusicEnabled = enabled; }
    void SetSfxEnabled(bool enabled) override { SfxEnabled = enabled; }
    void Dispose() override { Disposed = true; }
    bool MusicEnabled = true;
    bool SfxEnabled = true;
    bool Disposed = false;
};

}  // namespace ZORVPlatform::Audio

namespace ZORVPlatform::Experience
{

/// The loading-screen agent as the root customizes it.
class ILoadingScreenControl : public virtual PAC::IControl
{
public:
    ~ILoadingScreenControl() override = default;
    virtual void SetLoadingBarColors(const Engine::Color& full, const Engine::Color& empty) = 0;
    virtual void SetBackgroundColor(const Engine::Color& color) = 0;
    virtual void SetBackgroundImage(Engine::Texture2D* texture) = 0;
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
