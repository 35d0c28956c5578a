#pragma once

// The render pipeline's configuration record and the kinds that select what it draws: the camera
// kinds (each picks an ordered pass list) and the pass kinds. The pipeline asset holds one record,
// read from the JSON resource "ZORV KRP Pipeline" (`VexoRenderPipelineAsset`).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/Json.h"
#include "engine/math/Vector3.h"

namespace Engine
{
class Shader;
class Texture;
}  // namespace Engine

namespace VEXO::ModelSDK
{

enum class KRPCameraType : std::int32_t
{
    MainSceneCameraDP = 0,
    MainSceneCameraSimple = 1,
    EOPCamera = 2,
    SnapshotCamera = 3,
    SimpleBypassCamera = 4,
    EOPCameraSimple = 5,
};

/// The pass kinds; the numbers are stored in the pass lists of the pipeline asset.
enum class RenderPassType : std::int32_t
{
    Opaque = 0,
    AmbientOcclusion = 1,
    Transparent = 2,
    Final = 3,
    Tonemapping = 4,
    Upscaling = 5,
    GhostingGeometry = 6,
    GhostingTransparent = 7,
    GhostingAmbientOcclusion = 8,
    GhostingBlend = 9,
    Shadows = 10,
    Bloom = 11,
    SilhouetteGeometry = 12,
};

/// The enumeration name of a camera or pass kind, or its number when it has none.
std::string ToString(KRPCameraType type);
std::string ToString(RenderPassType type);

struct KRPConstants
{
    /// The shader tag of the engine's default unlit pass.
    static constexpr const char* DefaultPassName = "SRPDefaultUnlit";
};

enum class TransparencyRenderingMode : std::int32_t
{
    Simple = 0,
    DepthPeeling = 1,
};

enum class ShadowAtlasSize : std::int32_t
{
    _256 = 256,
    _512 = 512,
    _1024 = 1024,
    _2048 = 2048,
    _4096 = 4096,
};

enum class ShadowFilter : std::int32_t
{
    PCF2x2 = 0,
    PCF3x3 = 1,
    PCF5x5 = 2,
    PCF7x7 = 3,
};

struct SSAOParameters
{
    float Strength = 1.15f;
    float Radius = 0.01f;
    float Falloff = 0.05f;
    float Area = 0.2f;
    float BlurFactor = 2.0f;
    float DepthFalloff = 30.0f;
    std::shared_ptr<Engine::Texture> RandomTexture;
};

struct ShadowParameters
{
    float MaxDistance = 100.0f;
    float DistanceFade = 0.1f;
    float CascadeFade = 0.1f;
    ShadowAtlasSize AtlasSize = ShadowAtlasSize::_1024;
    ShadowFilter Filter = ShadowFilter::PCF2x2;
    int CascadeCount = 4;
    float CascadeRatio1 = 0.1f;
    float CascadeRatio2 = 0.25f;
    float CascadeRatio3 = 0.5f;

    Engine::Vector3 CascadeRatios() const { return {CascadeRatio1, CascadeRatio2, CascadeRatio3}; }
};

struct RenderPassMaskingSettings
{
    RenderPassType Type = RenderPassType::Opaque;
    std::int32_t LayerMask = -1;
};

struct ConfigurableRenderPassList
{
    KRPCameraType CameraType = KRPCameraType::MainSceneCameraDP;
    /// Drawing order; none when the asset gives no pass array for the camera type.
    std::optional<std::vector<RenderPassType>> RenderPasses;
};

/// Where passes find their shaders by name.
struct ComputeShaderCollection
{
    std::vector<std::shared_ptr<Engine::Shader>> shaders;
    std::vector<std::shared_ptr<Engine::Shader>> computeShaders;
};

class PipelineSettings
{
public:
    bool UseSRPBatcher = true;
    bool DrawSkybox = true;
    bool RenderOnlyStandardShader = false;
    bool AutomaticQualityAdjustments = false;
    bool ForceUltraQualityInEditor = true;
    ::VEXO::ModelSDK::TransparencyRenderingMode TransparencyRenderingMode = ::VEXO::ModelSDK::TransparencyRenderingMode::DepthPeeling;
    float GlobalSpecularPower = 1.0f;
    ::VEXO::ModelSDK::SSAOParameters SSAOParameters;
    ::VEXO::ModelSDK::ShadowParameters ShadowParameters;
    std::vector<RenderPassMaskingSettings> RenderPassSettings;
    std::vector<ConfigurableRenderPassList> RenderPassCameraConfigurations;
    std::vector<ComputeShaderCollection> ShaderCollections;
    std::optional<bool> isPowerVR;

    /// The mask of the first entry of `type`; all layers (-1) without one.
    std::int32_t GetLayerMaskOverride(RenderPassType type) const;
    /// The first shader of that exact name over the collections in order; logs and gives null
    /// when none has it.
    std::shared_ptr<Engine::Shader> GetShader(const std::string& name) const;
    std::shared_ptr<Engine::Shader> GetComputeShader(const std::string& name) const;
    /// Whether the graphics device's name (`Engine::SystemInfo::graphicsDeviceName`) contains
    /// "powervr" in any case; asked once.
    bool IsPowerVR();
    /// The asset checks of the editor: empty masks (warning), empty camera lists (error), and a
    /// warning for each camera kind without a list.
    void OnValidate() const;

    /// Reads the record from the pipeline asset's JSON (missing keys keep their defaults; shaders
    /// are found by name in the engine's shader registry).
    void FromJson(const Engine::Json& json);
};

}  // namespace VEXO::ModelSDK
