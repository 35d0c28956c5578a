#pragma once

// How much rendering quality the device can afford for the loaded product: the tier from the GPU
// model and graphics interface, the render-target and texture memory per tier, and the pick of the
// highest tier that fits the device memory.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/JsonSerializer.h"

namespace ZORVPlatform::Rendering
{

enum class SrpGraphicsTier : std::int32_t
{
    None = 0,
    Unsupported = 1,
    Low = 2,
    Medium = 3,
    High = 4,
    Ultra = 5,
};

enum class GraphicsDeviceType : std::int32_t
{
    OpenGLES2 = 0,
    OpenGLES3 = 1,
    OpenGLCore = 2,
    Vulkan = 3,
    Metal = 4,
    Direct3D11 = 5,
    Direct3D12 = 6,
};

// The facts of a device the evaluation reads (a JSON device profile).
struct DeviceProfile
{
    std::string name;
    std::string graphicsDeviceName;
    GraphicsDeviceType graphicsDeviceType = GraphicsDeviceType::OpenGLES3;
    int systemMemorySize = 0;  // MB
    int screenWidth = 0;
    int screenHeight = 0;
    bool lowTierDevice = false;
};
ZORV_JSON_FIELDS(DeviceProfile, name, graphicsDeviceName, graphicsDeviceType, systemMemorySize, screenWidth,
                 screenHeight, lowTierDevice)

enum class TextureFormat : std::int32_t
{
    Alpha8,
    R8,
    RGB565,
    R16,
    RGBA4444,
    RGB24,
    RGBA32,
    ARGB32,
    BGRA32,
    RFloat,
    YUY2,
    RGB9e5Float,
    RG16,
    RGHalf,
    RGBAHalf,
    RGFloat,
    RGBA64,
    RGBAFloat,
    PVRTC_RGB2,
    PVRTC_RGBA2,
    DXT1,
    BC4,
    DXT1Crunched,
    PVRTC_RGB4,
    PVRTC_RGBA4,
    ETC_RGB4,
    EAC_R,
    EAC_R_SIGNED,
    ETC2_RGB,
    ETC_RGB4Crunched,
    DXT5,
    BC6H,
    BC7,
    BC5,
    DXT5Crunched,
    EAC_RG,
    EAC_RG_SIGNED,
    ETC2_RGBA1,
    ETC2_RGBA8,
    ETC2_RGBA8Crunched,
    ASTC_4x4,
    ASTC_HDR_4x4,
    ASTC_5x5,
    ASTC_6x6,
    ASTC_8x8,
    ASTC_10x10,
    ASTC_12x12,
    ASTC_HDR_5x5,
    ASTC_HDR_6x6,
    ASTC_HDR_8x8,
    ASTC_HDR_10x10,
    ASTC_HDR_12x12,
    Unknown,
};

enum class AssetType : std::int32_t
{
    Other = 0,
    CompoundDecorationAsset,
    StickerSheetAsset,
    DecorationAsset,
};

struct TextureRecord
{
    int width = 0;
    int height = 0;
    TextureFormat format = TextureFormat::RGBA32;
    AssetType assetType = AssetType::Other;
};

// The product's asset statistics the memory estimate reads.
struct AssetSizeStatistics
{
    std::uint64_t vertexBytes = 0;
    std::vector<TextureRecord> textures;
    int materialCount = 0;
};

const char* ToFriendlyString(SrpGraphicsTier tier);

// A texture side divided by the tier's divisor: never below 1 pixel.
int DownscaledSide(int side, int divisor);
// The divisor of an asset type's textures at a tier; 0 when the tier keeps them.
int DownscaleFraction(AssetType type, SrpGraphicsTier tier);

class QualityManager
{
public:
    static constexpr float MAX_MEMORY_AVAILABLE_PERCENTAGE = 0.6f;
    static constexpr float MIN_MEMORY_AVAILABLE_PERCENTAGE = 0.55f;
    static constexpr float TIER_REDUCTION_THRESHOLD = 0.8f;
    static constexpr int RUNTIME_MEMORY_RESERVE_MB = 1024;
    static constexpr int SKU_OVERHEAD_MULTIPLIER = 2;

    static inline bool PreventEvaluationToUnsupportedTier = false;
    static inline SrpGraphicsTier OverrideQualityTier = SrpGraphicsTier::None;
    static inline int OverrideMemorySize = 0;

    // Builds the estimates for the device's screen of this moment.
    QualityManager(DeviceProfile device, std::function<AssetSizeStatistics()> statistics);

    // The process's instance: made by MakeInstance (when there is none) for the running device,
    // or set (tests, a device profile); none until then.
    static std::shared_ptr<QualityManager> Instance();
    static void SetInstance(std::shared_ptr<QualityManager> instance);
    static QualityManager& MakeInstance();
    // The running device as the evaluation reads it: the engine's device facts and screen, and the
    // model SDK's low-tier test.
    static DeviceProfile CurrentDevice();
    // The loaded product's statistics as the model SDK's asset size monitor tallies them (the
    // instance MakeInstance makes reads them at each estimate).
    static AssetSizeStatistics LoadedAssetStatistics();
    // The ceiling from the running device's GPU model (EvaluateAndroidDeviceMaxTier of its name).
    static SrpGraphicsTier EvaluateVendorTier();

    SrpGraphicsTier MaxGraphicsTier = SrpGraphicsTier::Ultra;
    SrpGraphicsTier MaxVendorTier = SrpGraphicsTier::High;
    std::map<SrpGraphicsTier, float> PipelineRTMemoryinMb;

    SrpGraphicsTier TargetQualityTier();
    void SetTargetQualityTier(SrpGraphicsTier tier) { _targetQualityTier = tier; }

    // (unsupported, barely supported); stores the target tier.
    std::pair<bool, bool> EvaluateTargetQualityTier();

    float GetResolutionFactorForTier(SrpGraphicsTier tier) const;
    float GetScaledResolution(float targetScreenHeight) const;
    // The screen override when set; else the running device's instance reads the engine's screen
    // of the moment (it turns with the device), one made from a profile the profile's screen.
    std::pair<int, int> GetBaseScreenSize() const;
    std::pair<int, int> GetFactoredScreenSize();
    void SetScreenSizeOverride(int width, int height) { _overrideResolution = {width, height}; }

    float CalculateSkuMemoryUsage(SrpGraphicsTier tier) const;
    static std::uint64_t CalculateTotalTextureSize(SrpGraphicsTier tier, const std::vector<TextureRecord>& textures);
    static std::uint64_t CalculateTextureSizeForFormat(TextureFormat format, int width, int height);

    static SrpGraphicsTier EvaluateAndroidDeviceMaxTier(const std::string& gpuName);
    static SrpGraphicsTier EvaluateGraphicsDeviceTier(GraphicsDeviceType type);
    // The tier a launch's override asks for; None for Default.
    static SrpGraphicsTier FromOverride(std::int32_t srpGraphicsTierOverride);

    std::string GetMemoryReport();

private:
    DeviceProfile _device;
    std::function<AssetSizeStatistics()> _statistics;
    SrpGraphicsTier _targetQualityTier = SrpGraphicsTier::None;
    std::pair<int, int> _overrideResolution{0, 0};
    bool _followsEngineScreen = false;
};

}  // namespace ZORVPlatform::Rendering
