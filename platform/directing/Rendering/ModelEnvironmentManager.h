#pragma once

// Puts a finished model into a styled surrounding: an environment object centred under it, a
// ground plane at its lowest visible vertex tilted against the model's own tilt, and a background
// on the main camera; `Cleanup` puts everything back.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Resources.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Color.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"
#include "platform/loading/DataModels/Timeline/StepViews.h"

namespace ZORVPlatform::Rendering
{

/// One look, as a JSON data asset. Templates are resource names of scene templates, textures and
/// materials resource paths of their files; an empty name is none.
class ModelEnvironmentConfiguration : public Engine::DataAsset
{
public:
    std::string GetTypeName() const override { return "ModelEnvironmentConfiguration"; }

    std::string EnvironmentTemplet;
    std::string EnvironmentMap;
    float EnvironmentScaleFactor = 1.0f;
    bool UseGroundPlane = false;
    std::string GroundPlaneTemplet;
    float GroundScaleFactor = 1.0f;
    float GroundPlaneFadeDistance = 0.0f;
    float GroundPlaneFadeStrength = 0.0f;
    std::string GroundPlaneTexture;
    Engine::Color GroundPlaneColor = Engine::Color::white();
    VEXO::ModelSDK::KRPSpecialClearMode SpecialBackgroundClearMode = VEXO::ModelSDK::KRPSpecialClearMode::None;
    Engine::Color BackgroundColor = Engine::Color::black();
    std::string BackgroundTexture;
    std::string BackgroundMaterial;
    float CameraRotationLimit = 0.0f;

    void FromJson(const Engine::Json& json) override;
};

struct ModelEnvironmentConfigurationEntry
{
    std::string SkuId;
    std::shared_ptr<ModelEnvironmentConfiguration> Configuration;
};

/// The configurations of the products: `{"Configurations": [{"SkuId": ..., "Configuration": {...}}]}`.
class ModelEnvironmentConfigurationCollection : public Engine::DataAsset
{
public:
    std::string GetTypeName() const override { return "ModelEnvironmentConfigurationCollection"; }
    std::vector<ModelEnvironmentConfigurationEntry> Configurations;
    void FromJson(const Engine::Json& json) override;
    /// The configuration of the product, or none.
    std::shared_ptr<ModelEnvironmentConfiguration> Find(const std::string& skuId) const;
};

class IModelEnvironmentConfigurationProvider
{
public:
    virtual ~IModelEnvironmentConfigurationProvider() = default;
    virtual std::shared_ptr<ModelEnvironmentConfiguration> GetModelEnvironmentConfiguration(const std::string& skuId) = 0;
};

class ModelEnvironmentManager : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "ModelEnvironmentManager"; }

    /// Cleans up, then applies the configuration for the view (nothing without a camera or a
    /// configuration).
    void SetEnvironment(VEXO::ModelSDK::KRPCamera* camera, std::shared_ptr<ModelEnvironmentConfiguration> configuration,
                        const DataModels::ViewInfo& view);
    /// Destroys the environment and the ground plane (with their material copies) and restores the
    /// camera.
    void Cleanup();

    Engine::GameObject* CurrentEnvironment() const { return _currentEnvironment.Get(); }
    Engine::GameObject* CurrentGroundPlane() const { return _currentGroundPlane.Get(); }

protected:
    void OnDestroy() override { Cleanup(); }

private:
    struct CameraConfigurationBackup
    {
        Engine::Color backgroundColor;
        Engine::CameraClearFlags clearFlags = Engine::CameraClearFlags::Skybox;
        VEXO::ModelSDK::KRPSpecialClearMode clearMode = VEXO::ModelSDK::KRPSpecialClearMode::None;
        std::shared_ptr<Engine::Texture> clearTexture;
        std::shared_ptr<Engine::Material> clearMaterial;
    };
    void Apply(const ModelEnvironmentConfiguration& c, const DataModels::ViewInfo& view);
    /// An instance copy of the object's renderer's material, so the template's stays untouched.
    std::shared_ptr<Engine::Material> InstanceMaterial(Engine::GameObject& object);

    std::shared_ptr<ModelEnvironmentConfiguration> _currentConfiguration;
    Engine::Ref<Engine::GameObject> _currentEnvironment;
    Engine::Ref<Engine::GameObject> _currentGroundPlane;
    Engine::Ref<VEXO::ModelSDK::KRPCamera> _platformMainCamera;
    std::optional<CameraConfigurationBackup> _cameraBackup;
};

}  // namespace ZORVPlatform::Rendering
