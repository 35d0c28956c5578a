/*
 * Reads styled looks from JSON and applies one of them to the scene and the main camera. A
 * collection pairs product ids with configurations; SetEnvironment takes one, undoes the previous
 * look, and Apply then saves the camera's background state, overwrites it and instantiates the
 * optional environment and ground plane around the view's rotation point. Cleanup works from what
 * Apply left behind, two object references and the camera backup, so both must stay in step. It
 * also runs when the component is destroyed.
 */
#include "platform/directing/Rendering/ModelEnvironmentManager.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "engine/scene/graphics/Texture2D.h"
#include "modelsdk/Rendering/RenderingLayer.h"
#include "platform/directing/Rendering/BoundsTracker.h"
#include "platform/directing/Rendering/ModelEnvironment.h"

namespace ZORVPlatform::Rendering
{
namespace
{
Engine::Color ColorOf(const Engine::Json& json, const char* key, Engine::Color fallback)
{
    // A missing key, a value that is not an array, or fewer than three elements gives the
    // fallback. A fourth element is the alpha; [0.2, 0.4, 0.6] becomes that colour with alpha 1.
    if (!json.contains(key) || !json[key].is_array() || json[key].size() < 3)
        return fallback;
    const auto& a = json[key];
    return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>(), a.size() > 3 ? a[3].get<float>() : 1.0f};
}

std::shared_ptr<Engine::Texture> TextureOf(const std::string& path)
{
    return path.empty() ? nullptr : Engine::Resources::LoadObject<Engine::Texture2D>(path);
}
}  // namespace

void ModelEnvironmentConfiguration::FromJson(const Engine::Json& json)
{
    EnvironmentTemplet = json.value("EnvironmentTemplet", std::string());
    EnvironmentMap = json.value("EnvironmentMap", std::string());
    EnvironmentScaleFactor = json.value("EnvironmentScaleFactor", 1.0f);
    UseGroundPlane = json.value("UseGroundPlane", false);
    GroundPlaneTemplet = json.value("GroundPlaneTemplet", std::string());
    GroundScaleFactor = json.value("GroundScaleFactor", 1.0f);
    GroundPlaneFadeDistance = json.value("GroundPlaneFadeDistance", 0.0f);
    GroundPlaneFadeStrength = json.value("GroundPlaneFadeStrength", 0.0f);
    GroundPlaneTexture = json.value("GroundPlaneTexture", std::string());
    GroundPlaneColor = ColorOf(json, "GroundPlaneColor", Engine::Color::white());
    SpecialBackgroundClearMode = static_cast<VEXO::ModelSDK::KRPSpecialClearMode>(json.value("SpecialBackgroundClearMode", 0));
    BackgroundColor = ColorOf(json, "BackgroundColor", Engine::Color::black());
    BackgroundTexture = json.value("BackgroundTexture", std::string());
    BackgroundMaterial = json.value("BackgroundMaterial", std::string());
    CameraRotationLimit = json.value("CameraRotationLimit", 0.0f);
}

void ModelEnvironmentConfigurationCollection::FromJson(const Engine::Json& json)
{
    // Clearing first makes a reload replace the old entries instead of adding to them; JSON
    // without a Configurations array leaves the collection empty.
    Configurations.clear();
    if (!json.contains("Configurations") || !json["Configurations"].is_array())
        return;
    for (const auto& entry : json["Configurations"])
    {
        if (!entry.is_object())
            continue;
        ModelEnvironmentConfigurationEntry e;
        e.SkuId = entry.value("SkuId", std::string());
        // The object is created even if the entry has no usable Configuration, so Find returns the
        // default look for that product rather than null.
        e.Configuration = std::make_shared<ModelEnvironmentConfiguration>();
        if (entry.contains("Configuration") && entry["Configuration"].is_object())
            e.Configuration->FromJson(entry["Configuration"]);
        Configurations.push_back(std::move(e));
    }
}

std::shared_ptr<ModelEnvironmentConfiguration> ModelEnvironmentConfigurationCollection::Find(const std::string& skuId) const
{
    // With duplicate ids the first entry wins. The result is shared with the collection, so a
    // change made through it is seen by later lookups.
    for (const auto& e : Configurations)
        if (e.SkuId == skuId)
            return e.Configuration;
    return nullptr;
}

void ModelEnvironmentManager::SetEnvironment(VEXO::ModelSDK::KRPCamera* camera,
                                             std::shared_ptr<ModelEnvironmentConfiguration> configuration,
                                             const DataModels::ViewInfo& view)
{
    // This must come before Apply takes its backup, or the backup would hold the previous look's
    // background instead of the camera's own. It also precedes the null check, so a call with a
    // null configuration removes the current look.
    Cleanup();
    if (configuration == nullptr || camera == nullptr)
        return;
    _currentConfiguration = std::move(configuration);
    _platformMainCamera = Engine::Ref<VEXO::ModelSDK::KRPCamera>(camera);
    Apply(*_currentConfiguration, view);
}

std::shared_ptr<Engine::Material> ModelEnvironmentManager::InstanceMaterial(Engine::GameObject& object)
{
    auto* renderer = object.GetComponentInChildren<Engine::Renderer>();
    return renderer != nullptr ? renderer->material() : nullptr;
}

void ModelEnvironmentManager::Apply(const ModelEnvironmentConfiguration& c, const DataModels::ViewInfo& view)
{
    // The reference is not tested here because SetEnvironment has just set it from a non-null
    // camera.
    VEXO::ModelSDK::KRPCamera& krp = *_platformMainCamera.Get();
    Engine::Camera* camera = krp.LocalCamera();
    CameraConfigurationBackup backup;
    if (camera != nullptr)
    {
        backup.backgroundColor = camera->backgroundColor;
        backup.clearFlags = camera->clearFlags;
        camera->backgroundColor = c.BackgroundColor;
        // The solid colour clear is chosen only when no special clear mode is asked for; otherwise
        // the camera keeps its clear flags, though its background colour is still replaced.
        if (c.SpecialBackgroundClearMode == VEXO::ModelSDK::KRPSpecialClearMode::None)
            camera->clearFlags = Engine::CameraClearFlags::SolidColor;
    }
    // These values are read before the assignments below overwrite them. The backup holds shared
    // pointers, which keep the old texture and material alive until Cleanup returns them.
    backup.clearMode = krp.SpecialClearMode;
    backup.clearTexture = krp.BackgroundTexture;
    backup.clearMaterial = krp.BackgroundMaterial;
    _cameraBackup = backup;
    krp.SpecialClearMode = c.SpecialBackgroundClearMode;
    krp.BackgroundTexture = TextureOf(c.BackgroundTexture);
    krp.BackgroundMaterial =
        c.BackgroundMaterial.empty() ? nullptr : Engine::Resources::LoadObject<Engine::Material>(c.BackgroundMaterial);

    // Without camera data the look is centred on the origin at distance 1, so the scale factors
    // are used as they are. With a distance of 20 and a factor of 1.5 the environment is scaled to
    // 30, which keeps its size in proportion to the framing.
    const auto data = view.CameraData;
    const Engine::Vector3 center = data ? data->rotationPoint : Engine::Vector3::zero;
    const float distance = data ? data->focusPointDistance : 1.0f;
    const int opaque = VEXO::ModelSDK::RenderConstants::OPAQUE_LAYER().GetMask();

    if (!c.EnvironmentTemplet.empty())
    {
        if (const Engine::GameObject* templet = Engine::Resources::LoadTemplate(c.EnvironmentTemplet))
        {
            Engine::GameObject* environment = Engine::Instantiate(templet);
            environment->transform()->SetPosition({center.x, 0.0f, center.z});
            const float s = distance * c.EnvironmentScaleFactor;
            environment->transform()->SetLocalScale({s, s, s});
            if (auto material = InstanceMaterial(*environment))
                material->SetTexture("_EnvironmentMap", TextureOf(c.EnvironmentMap));
            environment->layer = opaque;
            _currentEnvironment = Engine::Ref<Engine::GameObject>(environment);
        }
    }

    if (c.UseGroundPlane)
    {
        if (const Engine::GameObject* templet = Engine::Resources::LoadTemplate(c.GroundPlaneTemplet))
        {
            Engine::GameObject* ground = Engine::Instantiate(templet);
            // The tracker lives only for this call, so the plane's height is fixed here. Bricks
            // that move or appear later do not shift it until SetEnvironment runs again.
            BoundsTracker tracker(view.ActiveBricks());
            const float height = ModelEnvironmentPlacement::GroundPlaneHeight(tracker);
            ground->transform()->SetPosition({center.x, height, center.z});
            // The model's tilt as the scene shows it: the step camera turns by the engine-frame
            // rotation, so the plane tilts against that one, not against the model-frame value.
            const auto q = view.ModelTransformation().Rotation.PluvoValue();
            ground->transform()->SetRotation(
                ModelEnvironmentPlacement::GroundPlaneRotation(Engine::Quaternion{q.X, q.Y, q.Z, q.W}));
            const float s = distance * c.GroundScaleFactor;
            // Only the plane's own x and z grow with the distance; y stays at 1.
            ground->transform()->SetLocalScale({s, 1.0f, s});
            if (auto material = InstanceMaterial(*ground))
            {
                // An empty texture name leaves the template's own _MainTex in place, unlike the
                // environment map above, which is set even when it is null.
                if (auto texture = TextureOf(c.GroundPlaneTexture))
                    material->SetTexture("_MainTex", texture);
                material->SetColor("_Color", c.GroundPlaneColor);
            }
            ground->layer = opaque;
            _currentGroundPlane = Engine::Ref<Engine::GameObject>(ground);
        }
    }
}

// Can be called repeatedly: the first call empties the references and the backup, so the next one
// finds nothing to destroy or restore.
void ModelEnvironmentManager::Cleanup()
{
    if (Engine::GameObject* environment = _currentEnvironment.Get())
        Engine::Destroy(environment);
    if (Engine::GameObject* ground = _currentGroundPlane.Get())
        Engine::Destroy(ground);
    _currentEnvironment = {};
    _currentGroundPlane = {};
    // A stored backup is the sign that Apply changed the camera. The camera is tested separately,
    // as it may be gone before this component is.
    if (_cameraBackup && _platformMainCamera.Get() != nullptr)
    {
        VEXO::ModelSDK::KRPCamera& krp = *_platformMainCamera.Get();
        if (Engine::Camera* camera = krp.LocalCamera())
        {
            camera->backgroundColor = _cameraBackup->backgroundColor;
            camera->clearFlags = _cameraBackup->clearFlags;
        }
        krp.SpecialClearMode = _cameraBackup->clearMode;
        krp.BackgroundTexture = _cameraBackup->clearTexture;
        krp.BackgroundMaterial = _cameraBackup->clearMaterial;
    }
    _cameraBackup.reset();
    _currentConfiguration.reset();
}

}  // namespace ZORVPlatform::Rendering
