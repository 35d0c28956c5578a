#pragma once
// What a figure celebration needs from the application's resources: the rig, its particles, the
// three clip collections, the settings and their sounds; and whether a step completes a figure.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/loading/DataModels/MiscData.h"

namespace Engine
{
class AudioClip;
class GameObject;
}  // namespace Engine

namespace VEXO::ModelSDK::Model
{
class SceneBrick;
}

namespace ZORVPlatform::Audio
{
class IAudioManager;
}

namespace ZORVPlatform::DataModels
{
class BiStep;
}

namespace ZORVPlatform::DolletAnimation
{

struct AudioSettings
{
    float ExplosionDelay = 0.0f;
    float CelebrationDelay = 0.0f;
    std::shared_ptr<Engine::AudioClip> ExplosionAudioClip;
    std::shared_ptr<Engine::AudioClip> CelebrationAudioClip;
};

struct Settings
{
    float PunchDuration = 0.0f;
    float PunchPower = 0.0f;
    int Vibrato = 0;
    float CameraDistance = 0.0f;
    AudioSettings Audio;
};

class IDolletResourceProvider
{
public:
    using Bricks = std::vector<VEXO::ModelSDK::Model::SceneBrick*>;
    virtual ~IDolletResourceProvider() = default;
    /// True when the step's misc data holds figure data and its main view's active bricks hold a
    /// hip brick; those bricks are then the bricks to animate.
    virtual bool IsDolletCompleted(const DataModels::BiStep& step, Bricks& bricksToAnimate) = 0;
    virtual Engine::GameObject* GetDolletAnimationRig() = 0;
    virtual Engine::GameObject* GetDolletAnimationParticles() = 0;
    virtual std::shared_ptr<AnimationCollection> GetWaveCollection() = 0;
    virtual std::shared_ptr<AnimationCollection> GetIdleBreakUpCollection() = 0;
    virtual std::shared_ptr<AnimationCollection> GetStartOnAHighCollection() = 0;
    virtual std::optional<Settings> GetDolletSettings() = 0;
    virtual std::shared_ptr<Engine::AudioClip> GetCelebrationAudioClip() = 0;
    virtual std::shared_ptr<Engine::AudioClip> GetExplosionAudioClip() = 0;
    virtual std::shared_ptr<Audio::IAudioManager> AudioManager() const = 0;
    virtual void SetAudioManager(std::shared_ptr<Audio::IAudioManager> audioManager) = 0;
};

/// Loads the figure resources from their fixed resource paths.
class StaticResourceProvider : public IDolletResourceProvider
{
public:
    static constexpr const char* _rigPath = "DolletAnimation/Dollet Rig - StopMotion+";
    static constexpr const char* _dolletParticles = "DolletAnimation/Dollet Animation Particles";
    static constexpr const char* _waveCollectionPath = "DolletAnimation/Wave Collection";
    static constexpr const char* _idleBreakupCollectionPath = "DolletAnimation/Idle Break Up Collection";
    static constexpr const char* _startOnAHighCollectionPath = "DolletAnimation/Start On A High Collection";
    static constexpr const char* _dolletSettings = "DolletAnimation/Settings";

    explicit StaticResourceProvider(std::shared_ptr<Audio::IAudioManager> audioManager)
        : _audioManager(std::move(audioManager))
    {
    }

    bool IsDolletCompleted(const DataModels::BiStep& step, Bricks& bricksToAnimate) override;
    Engine::GameObject* GetDolletAnimationRig() override;
    Engine::GameObject* GetDolletAnimationParticles() override;
    std::shared_ptr<AnimationCollection> GetWaveCollection() override;
    std::shared_ptr<AnimationCollection> GetIdleBreakUpCollection() override;
    std::shared_ptr<AnimationCollection> GetStartOnAHighCollection() override;
    std::optional<Settings> GetDolletSettings() override;
    std::shared_ptr<Engine::AudioClip> GetCelebrationAudioClip() override;
    std::shared_ptr<Engine::AudioClip> GetExplosionAudioClip() override;
    std::shared_ptr<Audio::IAudioManager> AudioManager() const override { return _audioManager; }
    void SetAudioManager(std::shared_ptr<Audio::IAudioManager> audioManager) override
    {
        _audioManager = std::move(audioManager);
    }

    /// The clip collections are resources of their own: one shared instance per path, so an
    /// unfiltered collection keeps its shuffle from one celebration to the next.
    static void RegisterCollection(const std::string& path, std::function<std::shared_ptr<AnimationCollection>()> make);
    static std::shared_ptr<AnimationCollection> LoadCollection(const std::string& path);
    static void ResetCollections();

private:
    std::shared_ptr<AnimationCollection> Collection(const char* path);

    std::shared_ptr<Audio::IAudioManager> _audioManager;
    std::optional<Settings> _settingsAsset;
};

/// Registers the figure templates and clip collections the celebration loads by name.
void RegisterDolletResources();

}  // namespace ZORVPlatform::DolletAnimation
