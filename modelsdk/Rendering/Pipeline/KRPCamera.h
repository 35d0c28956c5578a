#pragma once

// The component every camera the render pipeline draws carries beside the engine camera: its pass
// list (`CameraType`), its render scale, how each pass treats it (background, outline, emission,
// blur, bloom, ghost and silhouette looks, shadows, transparency, layer masks), and the hooks the
// system's camera subclasses fill. It also renders one-off snapshots into a texture.

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/math/Geometry.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Color.h"
#include "modelsdk/Rendering/Pipeline/PipelineSettings.h"

namespace Engine
{
class Material;
class RenderTexture;
class Texture;
}  // namespace Engine

namespace VEXO::ModelSDK
{

namespace Model
{
class SceneBrick;
}

enum class KRPSpecialClearMode : int
{
    None = 0,
    Texture = 1,
    Material = 2,
};

enum class KRPCameraRenderMode : int
{
    Generate = 0,
    Reuse = 1,
};

enum class TonemappingMode : int
{
    None = 0,
    ACES = 1,
    Filmic = 2,
    Lottes = 3,
    Reinhard = 4,
    Reinhard2 = 5,
    Uchimura = 6,
    Uncharted2 = 7,
    Unreal = 8,
};

enum class UpscalingMode : int
{
    None = 1,
    ImageScaling = 2,
};

enum class UpscalingQuality : int
{
    UltraQuality = 0,
    Quality = 1,
    Balanced = 2,
    Performance = 3,
    UltraPerformance = 4,
};

enum class UpscalingImageScalingMode : int
{
    Nearest = 0,
    Bilinear = 1,
    Lanczos = 2,
};

struct KRPCameraRenderingSettings
{
    float renderScale = 1.0f;
};

struct KRPCameraTonemappingSettings
{
    TonemappingMode mode = TonemappingMode::None;
};

struct KRPCameraUpscalingSettings
{
    UpscalingMode mode = UpscalingMode::None;
    UpscalingQuality quality = UpscalingQuality::Balanced;
    UpscalingImageScalingMode imageScalingMode = UpscalingImageScalingMode::Bilinear;
    bool fsrOverrideSharpness = false;
    float fsrOverrideSharpnessValue = 0.97f;
};

struct BackgroundData
{
    std::shared_ptr<Engine::Texture> backgroundTexture;
    Engine::Color backgroundColor{0.0f, 0.0f, 0.0f, 0.0f};
    Engine::Color overlayColor{1.0f, 1.0f, 1.0f, 1.0f};
};

enum class SnapshotFitMode : int
{
    None = 0,
    BestFitToExistingRT = 1,
    CreatePerfectFitRT = 2,
    FollowReferenceCamera = 3,
    Custom = 4,
};

class KRPCamera;

enum class TransparentOverride : int
{
    EnableTransparency = 0,
    DisableTransparency = 1,
    NoOverride = 2,
};

/// One snapshot's settings (a snapshot controller builds one per snapshot).
class SnapshotConfig
{
public:
    explicit SnapshotConfig(Engine::Camera* refCamera = nullptr) : RefCamera(refCamera) {}
    virtual ~SnapshotConfig() = default;

    std::shared_ptr<Engine::RenderTexture> TargetTexture;
    std::pair<int, int> TargetTextureSize{0, 0};
    Engine::Rect TargetRect{0.0f, 0.0f, 1.0f, 1.0f};
    std::optional<::VEXO::ModelSDK::BackgroundData> BackgroundData;
    int OpaqueLayers = -1;
    int TransparentLayers = -1;
    SnapshotFitMode FitMode = SnapshotFitMode::None;
    Engine::GameObject* FitTarget = nullptr;
    float PaddingRatio = 0.0f;
    bool EnableOutline = false;
    bool RenderNonOverlayUI = true;
    bool EnableFinalBlur = false;
    KRPCameraType CameraTypeOverride = KRPCameraType::SnapshotCamera;
    Engine::Camera* RefCamera = nullptr;
    std::optional<bool> OverrideOrtographic;
    std::function<void(Engine::Camera&)> CustomCameraTransformProvider;
    std::function<void(Engine::Camera&)> OnPositioned;
    TransparentOverride EnableTransparentRendering = TransparentOverride::EnableTransparency;
    bool ShouldRenderShadows = false;
    float LightAngle = 30.0f;

    virtual std::vector<KRPCameraType> SupportedCameraTypes() const { return {}; }
    bool HasCullingOverrides() const { return OpaqueLayers != -1 || TransparentLayers != -1; }
    virtual void OnApply() {}
    virtual void OnRevert() {}
};

/// The engine camera's state a snapshot changes and puts back.
struct CameraBackupData
{
    Engine::Matrix4x4 projectionMatrix;
    Engine::Vector3 position;
    Engine::Quaternion rotation;
    bool ortographic = false;
    float ortographicSize = 0.0f;
    Engine::Rect viewport;
    Engine::Vector2 planes;
    float fov = 0.0f;
    float aspect = 0.0f;
    bool customProjection = false;
};

class KRPCamera : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "KRPCamera"; }

    KRPCameraType CameraType = KRPCameraType::MainSceneCameraDP;
    KRPSpecialClearMode SpecialClearMode = KRPSpecialClearMode::None;
    std::shared_ptr<Engine::Texture> BackgroundTexture;
    std::shared_ptr<Engine::Material> BackgroundMaterial;
    bool ClearDepthBeforeDefaultAndNonOverlay = false;
    bool RenderDefaultUnlit = false;
    bool RenderNonOverlayUI = false;
    float TextureOverlayRatio = 1.0f;
    bool RenderOnlyStandardShader = false;
    bool EnableOutline = false;
    float ShadowStrength = 0.0f;
    float EmissiveStrength = 0.0f;
    bool EnableFinalBlur = false;
    float FinalBlurSize = 16.0f;
    float BloomTreshold = 0.5f;
    float BloomTresholdKnee = 0.25f;
    float BloomBlurFactor = 2.0f;
    float BloomIntensity = 2.0f;
    float SilhouetteAlpha = 0.25f;
    Engine::Color SilhouetteColor{1.0f, 0.0f, 1.0f, 1.0f};
    float GhostAlpha = 0.25f;
    Engine::Color GhostTintColor{1.0f, 1.0f, 1.0f, 1.0f};
    bool HandleOnlyChildLights = false;
    bool HasOutlinedElements = false;
    bool IsDebugVisualizationEnabled = false;
    std::optional<int> OpaqueMaskOverride;
    std::optional<int> TransparentMaskOverride;
    TransparentOverride ShouldRenderTransparentOverride = TransparentOverride::NoOverride;
    KRPCameraRenderingSettings rendering;
    KRPCameraTonemappingSettings tonemapping;
    std::optional<KRPCameraUpscalingSettings> upscaling = KRPCameraUpscalingSettings{};

    /// The engine camera on the same object (looked up again when the cached one is gone).
    Engine::Camera* LocalCamera();

    KRPCameraRenderMode RenderMode() const { return _renderMode; }
    /// Keeps the old mode as the previous one.
    void SetRenderMode(KRPCameraRenderMode mode);
    KRPCameraRenderMode PreviousRenderMode() const { return _previousRenderMode; }

    /// The light the camera owns (destroyed with it); its object is the light's scene object.
    Engine::GameObject* MainLight() const { return _mainLight.Get(); }
    void SetMainLight(Engine::GameObject* light) { _mainLight = Engine::Ref<Engine::GameObject>(light); }
    /// Detaches the main light, keeping its world pose and remembering its pose on the camera; a
    /// light already detached so stays as it is.
    void DeparentMainLight();
    /// Attaches a detached main light to the camera again at its remembered pose.
    void ReparentMainLight();

    /// The repeat count of the background texture over the factored screen, per axis.
    Engine::Vector2 BackgroundTextureScale();

    /// Sets the global "_Viewport" from the engine camera's viewport rectangle, clamped to 0..1.
    void SetViewport();
    /// The first frame after switching to reuse: the final pass keeps its result.
    bool ShouldCacheCurrentResults() const
    {
        return _renderMode == KRPCameraRenderMode::Reuse && _previousRenderMode == KRPCameraRenderMode::Generate;
    }
    /// Enters or leaves the simple bypass: entering keeps the camera kind and `RenderDefaultUnlit`
    /// and draws default unlit objects; leaving puts both back. Entering twice keeps the values of
    /// the first entry, leaving without having entered changes nothing.
    void SetBypassRenderingState(bool enableBypass);
    bool IsBypassed() const { return _bypassBackup.has_value(); }

    /// Renders once through the pipeline, now, and restores the camera.
    void RenderSnapshot(SnapshotConfig& config, Engine::Camera* referenceCamera);
    void PrepareSnapshot(SnapshotConfig& config, Engine::Camera*) { config.OnApply(); }
    void CleanupSnapshot(SnapshotConfig& config, Engine::Camera*);

    // Hooks of the camera subclasses.
    virtual bool MoveVertexForTransparentBlend() { return false; }
    virtual bool UsePerspectiveTransparencyFactor() { return true; }
    virtual bool IsCurrentlyGhosting() { return false; }
    virtual bool ShouldBlendWithClearColor() { return false; }
    virtual bool ShouldRenderTransparent() { return ShouldRenderTransparentOverride != TransparentOverride::DisableTransparency; }
    virtual bool ShouldFlushTransparentResults() { return false; }
    virtual void FlushTransparentResults() {}
    virtual int GetLayerMaskOverride(const PipelineSettings& pipelineSettings, RenderPassType passType)
    {
        return pipelineSettings.GetLayerMaskOverride(passType);
    }
    virtual void PrepareOutline(const std::vector<Model::SceneBrick*>&) {}
    virtual void ApplyOutline(const std::vector<Model::SceneBrick*>&, const std::vector<std::vector<Model::SceneBrick*>>&) {}
    virtual void SetEmissionValue(float emissionValue) { EmissiveStrength = emissionValue; }
    virtual void ResetEmission() {}
    virtual void ApplyEmission(const std::vector<Model::SceneBrick*>&) {}
    virtual void ResetOutline() {}
    virtual Engine::Color GetOutlineColor() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
    virtual float GetOutlineThickness() { return 1.0f; }
    virtual void SetupDebugVisualizationData() {}
    virtual bool SupportsResolutionReduction() { return true; }
    virtual std::shared_ptr<Engine::Material> GetDebugVisualizationMaterial() { return nullptr; }
    virtual bool IsCurrentlySilhouetting() { return false; }
    virtual void ApplyGrayscale(const std::vector<Model::SceneBrick*>&) {}
    virtual void ResetGrayscale() {}

    /// How a snapshot renders the camera at once (the current pipeline by default; tests may
    /// record the call instead). A null renderer puts the default back.
    using ImmediateRenderer = std::function<void(Engine::Camera&)>;
    static void SetImmediateRenderer(ImmediateRenderer renderer);

protected:
    void OnDestroy() override;

private:
    struct BypassBackup
    {
        KRPCameraType cameraType;
        bool renderDefaultUnlit;
    };

    KRPCameraRenderMode _renderMode = KRPCameraRenderMode::Generate;
    KRPCameraRenderMode _previousRenderMode = KRPCameraRenderMode::Generate;
    Engine::Ref<Engine::GameObject> _mainLight;
    Engine::Vector3 _originalLightPosition;
    Engine::Quaternion _originalLightRotation = Engine::Quaternion::identity;
    Engine::Ref<Engine::GameObject> _mainLightDetached;  // the light `DeparentMainLight` let loose
    Engine::Ref<Engine::Camera> _pluvoCamera;
    std::optional<BypassBackup> _bypassBackup;
};

}  // namespace VEXO::ModelSDK
