#pragma once

// The camera of the 3D step view. It answers the render pipeline's hooks from the visibility
// bookkeeping, outlines selected bricks in a hue chosen to contrast with them and a pulsing
// intensity, makes bricks emissive or grey, and can show a radial-gradient background.

#include <functional>
#include <memory>
#include <vector>

#include "designsystem/Effects/GradientBackground.h"
#include "engine/math/Vector2.h"
#include "engine/scene/graphics/Color.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"
#include "platform/directing/Rendering/LayerResetScope.h"
#include "platform/loading/DataModels/Timeline/Fitting.h"
#include "platform/loading/DataModels/Timeline/StepCameraData.h"

namespace ZORVPlatform::Rendering
{

/// A colour with its hue, saturation and luma (0.21 r + 0.72 g + 0.07 b).
struct OutlineColorData
{
    Engine::Color color;
    float hue = 0.0f;
    float saturation = 0.0f;
    float luma = 0.0f;
    explicit OutlineColorData(Engine::Color c);
};

class PlatformMainCamera : public VEXO::ModelSDK::KRPCamera
{
public:
    using SceneBrick = VEXO::ModelSDK::Model::SceneBrick;
    static constexpr const char* GradientShaderName = "Sdf/RadialGradientCSS";
    static constexpr const char* GradientMaterialPrefix = "RadialGradientCSS_";

    std::string GetTypeName() const override { return "PlatformMainCamera"; }

    /// The shadow plane's template ("Rendering/ShadowPlane" when none is set on the object).
    const Engine::GameObject* shadowPlaneTemplet = nullptr;

    /// Maps the pulse intensity to the colour blend; none keeps it linear.
    std::function<float(float)> outlineAnimationCurve;
    Engine::Color outlineColor{1.0f, 1.0f, 0.0f, 1.0f};
    Engine::Color outlineFadeColor{0.5f, 0.5f, 0.0f, 1.0f};
    float maxIntensity = 1.0f;
    float pulseSpeed = 1.0f;
    Engine::Vector2 referenceResolution{1920.0f, 1080.0f};
    float pixelThickness = 3.0f;
    float thickness = 1.0f;
    bool useThicknessUnits = true;
    float unitThickness = 0.02f;
    std::function<bool()> IsODROn;

    /// The hue that contrasts best with the colours: the middle of the widest gap between the
    /// saturated hues on the hue circle, 0.33 when none is saturated.
    static float BestHue(const std::vector<OutlineColorData>& colors);

    bool IsCurrentlyGhosting() override;
    bool IsCurrentlySilhouetting() override;
    bool ShouldRenderTransparent() override;
    bool ShouldFlushTransparentResults() override;
    void FlushTransparentResults() override;
    int GetLayerMaskOverride(const VEXO::ModelSDK::PipelineSettings& settings, VEXO::ModelSDK::RenderPassType passType) override;
    void PrepareOutline(const std::vector<SceneBrick*>& bricks) override;
    void ApplyOutline(const std::vector<SceneBrick*>& singleBricks,
                      const std::vector<std::vector<SceneBrick*>>& groupedBricks) override;
    void ApplyOutline(const std::vector<SceneBrick*>& singleBricks,
                      const std::vector<std::vector<SceneBrick*>>& groupedBricks,
                      std::shared_ptr<Directing::Timeline::Fitting> inBricksFitting);
    void ResetOutline() override;
    void ApplyEmission(const std::vector<SceneBrick*>& bricks) override;
    void ResetEmission() override;
    void ApplyGrayscale(const std::vector<SceneBrick*>& bricks) override;
    void ResetGrayscale() override;
    Engine::Color GetOutlineColor() override;
    float GetOutlineThickness() override;
    std::shared_ptr<Engine::Material> GetDebugVisualizationMaterial() override { return nullptr; }

    /// Advances the pulse by one frame of `deltaTime` seconds.
    void UpdateOutlineIntensity(float deltaTime);
    float Intensity() const { return _intensity; }
    void SetForcedIntensity(float intensity) { _forcedIntensity = intensity; }
    float CalculateZoomThickness();
    void SetBackgroundGradientOptions(const Mosskit::Effects::GradientBackgroundOptions& options);
    /// The outlined bricks that still exist.
    std::vector<SceneBrick*> GlowableObjects() const;
    /// Hands the data to the camera debug tools on the object while debug visualization is on.
    void ProcessFittings(const Directing::Timeline::StepCameraData& data);
    /// The shadow plane: made (inactive, unparented, on the opaque layer) while the camera is enabled.
    Engine::GameObject* ShadowPlane() const { return _shadowPlane.Get(); }

    /// The near clip plane the camera keeps at least (unless the depth buffer is reversed).
    static constexpr float MinNearClipPlane = 0.8f;

protected:
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    float GetThicknessForDistance(float distance);
    float GetMaxDistance();
    float GetBrickDistance(const Engine::Bounds& bounds);

    /// Remembered until their reset, by checked handles: a brick may be destroyed meanwhile.
    using BrickRefs = std::vector<Engine::Ref<SceneBrick>>;
    BrickRefs _glowableObjects;
    BrickRefs _emissiveBricks;
    BrickRefs _grayScaleBricks;
    std::vector<OutlineColorData> _colorList;
    float _grayGlowHue = 0.33f;
    float _thicknessAdjustment = 1.0f;
    float _refDistance = 0.0f;
    float _forcedIntensity = -1.0f;
    float _intensity = 0.0f;
    float _sign = 1.0f;
    Engine::Ref<Engine::GameObject> _shadowPlane;
    std::shared_ptr<Directing::Timeline::Fitting> _currentInBricksFitting;
    LayerResetScope _layerResetScope;
};

}  // namespace ZORVPlatform::Rendering
