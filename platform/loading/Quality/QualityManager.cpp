/*
 * Estimates how much memory the loaded product needs at a tier and picks the highest tier whose
 * estimate fits the device. The constructor fills the render-target table and two tier ceilings;
 * EvaluateTargetQualityTier starts from the lower ceiling, adds the asset estimate to the table's
 * entry and steps down until the sum fits. The stored target then drives the factored screen size
 * and the memory report. Asset statistics come through a callback at each estimate, while the
 * table is computed once, so a later screen override changes the resolution factors but not the
 * table. MakeInstance and SetInstance share one process-wide slot.
 */
#include "platform/loading/Quality/QualityManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/io/NumberFormat.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Texture2D.h"
#include "modelsdk/Assets/Asset.h"
#include "modelsdk/Assets/AssetSizeMonitor.h"
#include "modelsdk/Utils/DeviceFacts.h"

namespace ZORVPlatform::Rendering
{

namespace
{

int RoundHalfEven(float value)
{
    return static_cast<int>(std::nearbyint(value));
}

// Partly covered blocks count in full, so both sides round up: 5x5 pixels in 4x4 blocks of 8 bytes
// are 2 * 2 * 8 = 32 bytes. Negative sides count as 0.
std::uint64_t Blocks(int width, int height, int block, int bytesPerBlock)
{
    const auto w = static_cast<std::uint64_t>((std::max(width, 0) + block - 1) / block);
    const auto h = static_cast<std::uint64_t>((std::max(height, 0) + block - 1) / block);
    return w * h * static_cast<std::uint64_t>(bytesPerBlock);
}

// Each factor is widened before the multiplication; 32768 x 32768 at 4 bytes is 4 GiB, which an
// int product could not hold.
std::uint64_t PerPixel(int width, int height, int bytes)
{
    return static_cast<std::uint64_t>(std::max(width, 0)) * static_cast<std::uint64_t>(std::max(height, 0)) *
           static_cast<std::uint64_t>(bytes);
}

}  // namespace

// Returns string literals, so callers must not free them. A value outside the enumeration also
// reads "None".
const char* ToFriendlyString(SrpGraphicsTier tier)
{
    switch (tier)
    {
    case SrpGraphicsTier::None: return "None";
    case SrpGraphicsTier::Unsupported: return "Unsupported";
    case SrpGraphicsTier::Low: return "Low";
    case SrpGraphicsTier::Medium: return "Medium";
    case SrpGraphicsTier::High: return "High";
    case SrpGraphicsTier::Ultra: return "Ultra";
    }
    return "None";
}

// A divisor of 0 means "keep the side", matching what DownscaleFraction returns for no
// downscaling. Integer division rounds down: 5 / 2 gives 2, and 1 / 2 would give 0 but is raised
// to 1.
int DownscaledSide(int side, int divisor)
{
    if (divisor <= 0)
    {
        return side;
    }
    return std::max(1, side / divisor);
}

// A divisor of 2 applies to each side, so a downscaled texture keeps about a quarter of its
// pixels.
int DownscaleFraction(AssetType type, SrpGraphicsTier tier)
{
    if (type == AssetType::Other)
    {
        return 0;
    }
    return (tier == SrpGraphicsTier::Low || tier == SrpGraphicsTier::Medium) ? 2 : 0;
}

// The statistics callback is only stored here. _followsEngineScreen is still false while this body
// runs, so the table is based on the screen size in the profile, for the instance of MakeInstance
// too.
QualityManager::QualityManager(DeviceProfile device, std::function<AssetSizeStatistics()> statistics)
    : _device(std::move(device)), _statistics(std::move(statistics))
{
    const auto [width, height] = GetBaseScreenSize();
    // None and Unsupported get entries as well, with the default factor of 0.5, so a lookup for
    // whichever tier is the target finds a value.
    for (int t = 0; t <= static_cast<int>(SrpGraphicsTier::Ultra); ++t)
    {
        const auto tier = static_cast<SrpGraphicsTier>(t);
        const float f = GetResolutionFactorForTier(tier);
        const int w = RoundHalfEven(f * static_cast<float>(width));
        const int h = RoundHalfEven(f * static_cast<float>(height));
        const float pixels = static_cast<float>(w) * static_cast<float>(h);
        const float k = tier >= SrpGraphicsTier::Medium ? 16.0f : 12.0f;
        // Low and below cost 12 * 4 + 12 * 4 = 96 bytes per pixel, Medium and above 12 * 4 + 16 *
        // 4 = 112. On a 1920x1080 screen, Low renders 1280x720 and takes about 84.4 MB, while
        // Ultra renders the full size and takes about 221.5 MB.
        const float bytes = pixels * 12.0f * 4.0f + pixels * k * 4.0f;
        PipelineRTMemoryinMb[tier] = bytes / 1024.0f / 1024.0f;
    }
    MaxVendorTier = EvaluateAndroidDeviceMaxTier(_device.graphicsDeviceName);
    MaxGraphicsTier = EvaluateGraphicsDeviceTier(_device.graphicsDeviceType);
}

namespace
{
// The slot is created on first use, which makes it independent of the initialization order of
// other statics. It is returned by reference so that the callers below can replace its content.
std::shared_ptr<QualityManager>& InstanceSlot()
{
    static std::shared_ptr<QualityManager> instance;
    return instance;
}

// The comparison is exact and case-sensitive. An unlisted name ends as OpenGLCore, which
// EvaluateGraphicsDeviceTier rates Ultra.
GraphicsDeviceType DeviceTypeOf(const std::string& name)
{
    if (name == "OpenGLES2")
        return GraphicsDeviceType::OpenGLES2;
    if (name == "OpenGLES3")
        return GraphicsDeviceType::OpenGLES3;
    if (name == "Vulkan")
        return GraphicsDeviceType::Vulkan;
    if (name == "Metal")
        return GraphicsDeviceType::Metal;
    if (name == "Direct3D11")
        return GraphicsDeviceType::Direct3D11;
    if (name == "Direct3D12")
        return GraphicsDeviceType::Direct3D12;
    return GraphicsDeviceType::OpenGLCore;
}

// The engine's texture format ids by name; formats the estimate has no size for count as Unknown.
TextureFormat FormatOf(int engineFormat)
{
    using E = Engine::TextureFormat;
    using F = TextureFormat;
    // Mapped name by name because this namespace's enumeration has its own consecutive numbering.
    // Unknown is sized at 0 bytes, so a texture that ends there adds nothing to the estimate.
    switch (static_cast<E>(engineFormat))
    {
        case E::Alpha8:
            return F::Alpha8;
        case E::RGB24:
            return F::RGB24;
        case E::RGBA32:
            return F::RGBA32;
        case E::ARGB32:
            return F::ARGB32;
        case E::RGB565:
            return F::RGB565;
        case E::R16:
            return F::R16;
        case E::DXT1:
            return F::DXT1;
        case E::DXT5:
            return F::DXT5;
        case E::RGBA4444:
            return F::RGBA4444;
        case E::BGRA32:
            return F::BGRA32;
        case E::RGHalf:
            return F::RGHalf;
        case E::RGBAHalf:
            return F::RGBAHalf;
        case E::RFloat:
            return F::RFloat;
        case E::RGFloat:
            return F::RGFloat;
        case E::RGBAFloat:
            return F::RGBAFloat;
        case E::YUY2:
            return F::YUY2;
        case E::RGB9e5Float:
            return F::RGB9e5Float;
        case E::BC4:
            return F::BC4;
        case E::BC5:
            return F::BC5;
        case E::BC6H:
            return F::BC6H;
        case E::BC7:
            return F::BC7;
        case E::DXT1Crunched:
            return F::DXT1Crunched;
        case E::DXT5Crunched:
            return F::DXT5Crunched;
        case E::PVRTC_RGB2:
            return F::PVRTC_RGB2;
        case E::PVRTC_RGBA2:
            return F::PVRTC_RGBA2;
        case E::PVRTC_RGB4:
            return F::PVRTC_RGB4;
        case E::PVRTC_RGBA4:
            return F::PVRTC_RGBA4;
        case E::ETC_RGB4:
            return F::ETC_RGB4;
        case E::EAC_R:
            return F::EAC_R;
        case E::EAC_R_SIGNED:
            return F::EAC_R_SIGNED;
        case E::EAC_RG:
            return F::EAC_RG;
        case E::EAC_RG_SIGNED:
            return F::EAC_RG_SIGNED;
        case E::ETC2_RGB:
            return F::ETC2_RGB;
        case E::ETC2_RGBA1:
            return F::ETC2_RGBA1;
        case E::ETC2_RGBA8:
            return F::ETC2_RGBA8;
        case E::ASTC_4x4:
            return F::ASTC_4x4;
        case E::ASTC_5x5:
            return F::ASTC_5x5;
        case E::ASTC_6x6:
            return F::ASTC_6x6;
        case E::ASTC_8x8:
            return F::ASTC_8x8;
        case E::ASTC_10x10:
            return F::ASTC_10x10;
        case E::ASTC_12x12:
            return F::ASTC_12x12;
        case E::RG16:
            return F::RG16;
        case E::R8:
            return F::R8;
        case E::ETC_RGB4Crunched:
            return F::ETC_RGB4Crunched;
        case E::ETC2_RGBA8Crunched:
            return F::ETC2_RGBA8Crunched;
        default:
            return F::Unknown;
    }
}

// Needs the full type name. Other makes DownscaleFraction return 0, so textures of such assets are
// estimated at their full size on every tier.
AssetType AssetTypeOf(const std::string& typeName)
{
    if (typeName == VEXO::ModelSDK::AssetTypeNames::CompoundDecorationAsset)
        return AssetType::CompoundDecorationAsset;
    if (typeName == VEXO::ModelSDK::AssetTypeNames::StickerSheetAsset)
        return AssetType::StickerSheetAsset;
    if (typeName == "VEXO.ModelSDK.Assets.DecorationAsset")
        return AssetType::DecorationAsset;
    return AssetType::Other;
}
}  // namespace

// Empty until MakeInstance or SetInstance has filled the slot, so check it before use. The
// returned pointer shares ownership and stays valid if the slot is replaced later.
std::shared_ptr<QualityManager> QualityManager::Instance()
{
    return InstanceSlot();
}

// A null instance empties the slot, and the next MakeInstance builds a new one. Replacing the
// content ends the life of a reference obtained from MakeInstance unless someone else still holds
// the shared pointer.
void QualityManager::SetInstance(std::shared_ptr<QualityManager> instance)
{
    InstanceSlot() = std::move(instance);
}

// An instance already set through SetInstance is returned as it is, even if it was built from a
// device profile.
QualityManager& QualityManager::MakeInstance()
{
    auto& slot = InstanceSlot();
    if (!slot)
    {
        slot = std::make_shared<QualityManager>(CurrentDevice(), &QualityManager::LoadedAssetStatistics);
        // Set only after construction: from here on GetBaseScreenSize reads the live screen
        // instead of the size captured by CurrentDevice.
        slot->_followsEngineScreen = true;
    }
    return *slot;
}

// Builds a fresh snapshot per call, and EvaluateTargetQualityTier asks for one per tier it tests,
// so the cost grows with the number of registered textures.
AssetSizeStatistics QualityManager::LoadedAssetStatistics()
{
    using VEXO::ModelSDK::Assets::AssetSizeMonitor;
    AssetSizeStatistics stats;
    stats.vertexBytes = AssetSizeMonitor::TotalVertexMemoryBytes();
    stats.materialCount = static_cast<int>(AssetSizeMonitor::TotalMaterialCount());
    for (const auto& info : AssetSizeMonitor::RegisteredTextureInfos())
    {
        stats.textures.push_back(
            {info.width, info.height, FormatOf(info.Format), AssetTypeOf(info.AssetType)});
    }
    return stats;
}

DeviceProfile QualityManager::CurrentDevice()
{
    DeviceProfile device;
    device.name = Engine::SystemInfo::deviceModel;
    device.graphicsDeviceName = Engine::SystemInfo::graphicsDeviceName;
    device.graphicsDeviceType = DeviceTypeOf(Engine::SystemInfo::graphicsDeviceType);
    device.systemMemorySize = Engine::SystemInfo::systemMemorySize;
    device.screenWidth = Engine::Screen::width();
    device.screenHeight = Engine::Screen::height();
    device.lowTierDevice = VEXO::Base::DeviceUtils::IsLowTierDevice();
    return device;
}

// Reads the engine's GPU name rather than a profile's, so the result can differ from MaxVendorTier
// of an instance made from a profile.
SrpGraphicsTier QualityManager::EvaluateVendorTier()
{
    return EvaluateAndroidDeviceMaxTier(Engine::SystemInfo::graphicsDeviceName);
}

// None marks a target not chosen yet. Without an evaluation or an explicit set, the GPU ceiling
// (Low or High) is stored and returned, with no memory check behind it.
SrpGraphicsTier QualityManager::TargetQualityTier()
{
    if (_targetQualityTier == SrpGraphicsTier::None)
    {
        _targetQualityTier = EvaluateAndroidDeviceMaxTier(_device.graphicsDeviceName);
    }
    return _targetQualityTier;
}

SrpGraphicsTier QualityManager::EvaluateAndroidDeviceMaxTier(const std::string& gpuName)
{
    std::string name = gpuName;
    for (char& c : name)
    {
        // tolower is undefined for negative values, hence the cast to unsigned char before the
        // call.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const auto has = [&name](const char* text) { return name.find(text) != std::string::npos; };
    // Both words of a pair must occur, in whatever order and with anything between them: "Adreno
    // (TM) 506" is rated Low. Other names get High, which also keeps the automatic choice below
    // Ultra unless MaxVendorTier is raised.
    if ((has("powervr") && has("8320")) || (has("adreno") && has("506")))
    {
        return SrpGraphicsTier::Low;
    }
    return SrpGraphicsTier::High;
}

SrpGraphicsTier QualityManager::EvaluateGraphicsDeviceTier(GraphicsDeviceType type)
{
    return (type == GraphicsDeviceType::OpenGLES2 || type == GraphicsDeviceType::OpenGLES3) ? SrpGraphicsTier::High
                                                                                            : SrpGraphicsTier::Ultra;
}

// The override numbers run opposite to the enumerators: 1 asks for Ultra, whose own value is 5.
// Casting instead of mapping would select the wrong tier.
SrpGraphicsTier QualityManager::FromOverride(std::int32_t value)
{
    switch (value)
    {
    case 1: return SrpGraphicsTier::Ultra;
    case 2: return SrpGraphicsTier::High;
    case 3: return SrpGraphicsTier::Medium;
    case 4: return SrpGraphicsTier::Low;
    default: return SrpGraphicsTier::None;
    }
}

// An override wins over ceilings and memory checks. The first flag reports that the memory check
// rejected even Low; an override to Unsupported does not set it.
std::pair<bool, bool> QualityManager::EvaluateTargetQualityTier()
{
    if (OverrideQualityTier != SrpGraphicsTier::None)
    {
        _targetQualityTier = OverrideQualityTier;
        return {false, false};
    }
    auto tier = std::min(MaxGraphicsTier, MaxVendorTier);
    // The low-tier test replaces the ceilings outright, so such a device ends at Low or
    // Unsupported.
    if (_device.lowTierDevice)
    {
        tier = SrpGraphicsTier::Low;
    }
    const float memory = static_cast<float>(OverrideMemorySize != 0 ? OverrideMemorySize : _device.systemMemorySize);
    const float low = CalculateSkuMemoryUsage(SrpGraphicsTier::Low);
    // With 4096 MB the limit is 0.6 * 4096 = 2457.6 MB. Assets of 500 MB count double, so with 84
    // MB of render targets and the 1024 MB reserve Low needs 2108 MB and passes; at 700 MB it
    // needs 2508 MB and the product is unsupported.
    if (low * SKU_OVERHEAD_MULTIPLIER + PipelineRTMemoryinMb[SrpGraphicsTier::Low] + RUNTIME_MEMORY_RESERVE_MB >
            memory * MAX_MEMORY_AVAILABLE_PERCENTAGE &&
        !PreventEvaluationToUnsupportedTier)
    {
        _targetQualityTier = SrpGraphicsTier::Unsupported;
        return {true, false};
    }
    while (tier >= SrpGraphicsTier::Low)
    {
        // Stored before the test, so whichever tier ends the loop is already the target. Low is
        // accepted without another test, since the check above has covered it or was told not to
        // reject.
        _targetQualityTier = tier;
        if (tier == SrpGraphicsTier::Low)
        {
            break;
        }
        const float usage = CalculateSkuMemoryUsage(tier) * SKU_OVERHEAD_MULTIPLIER + PipelineRTMemoryinMb[tier] +
                            RUNTIME_MEMORY_RESERVE_MB;
        // The limit here is 0.55 * 0.8 = 0.44 of the memory, stricter than the one for Low: with
        // 4096 MB about 1802 MB. A tier estimated at 2000 MB is therefore left for the next lower
        // one, whose estimate is computed anew with its own texture sizes and render targets.
        if (usage > memory * MIN_MEMORY_AVAILABLE_PERCENTAGE * TIER_REDUCTION_THRESHOLD)
        {
            tier = static_cast<SrpGraphicsTier>(static_cast<int>(tier) - 1);
            continue;
        }
        break;
    }
    return {false, false};
}

// On a 1440-pixel-high screen Low gives 0.5, and Medium and High both give 0.75; at 1080 they are
// about 0.67, 0.75 and 1. The height is raised to at least 1 to avoid dividing by zero.
float QualityManager::GetResolutionFactorForTier(SrpGraphicsTier tier) const
{
    const float h = static_cast<float>(std::max(1, GetBaseScreenSize().second));
    switch (tier)
    {
    case SrpGraphicsTier::Low: return std::max(720.0f / h, 0.5f);
    case SrpGraphicsTier::Medium: return std::max(720.0f / h, 0.75f);
    case SrpGraphicsTier::High: return 1080.0f / h;
    case SrpGraphicsTier::Ultra: return 1.0f;
    default: return 0.5f;
    }
}

float QualityManager::GetScaledResolution(float targetScreenHeight) const
{
    return targetScreenHeight / static_cast<float>(std::max(1, GetBaseScreenSize().second));
}

std::pair<int, int> QualityManager::GetBaseScreenSize() const
{
    // Only the pair 0, 0 means "no override"; it is checked first and so also wins over the live
    // screen.
    if (_overrideResolution != std::pair<int, int>{0, 0})
    {
        return _overrideResolution;
    }
    if (_followsEngineScreen)
    {
        return {Engine::Screen::width(), Engine::Screen::height()};
    }
    return {_device.screenWidth, _device.screenHeight};
}

// Not const, because asking for the target tier may store it. A 2560x1440 screen at High has the
// factor 0.75 and gives 1920x1080.
std::pair<int, int> QualityManager::GetFactoredScreenSize()
{
    const auto [w, h] = GetBaseScreenSize();
    const float f = GetResolutionFactorForTier(TargetQualityTier());
    return {RoundHalfEven(static_cast<float>(w) * f), RoundHalfEven(static_cast<float>(h) * f)};
}

float QualityManager::CalculateSkuMemoryUsage(SrpGraphicsTier tier) const
{
    // Calling an empty std::function would throw, so a missing callback counts as a product
    // without assets. Each material adds a flat 0.1 MB: 50 materials are 5 MB.
    const AssetSizeStatistics stats = _statistics ? _statistics() : AssetSizeStatistics{};
    constexpr double mb = 1024.0 * 1024.0;
    return static_cast<float>(static_cast<double>(stats.vertexBytes) / mb +
                              static_cast<double>(CalculateTotalTextureSize(tier, stats.textures)) / mb +
                              stats.materialCount * 0.1);
}

std::uint64_t QualityManager::CalculateTotalTextureSize(SrpGraphicsTier tier, const std::vector<TextureRecord>& textures)
{
    std::uint64_t total = 0;
    for (const auto& t : textures)
    {
        int w = t.width;
        int h = t.height;
        TextureFormat format = t.format;
        if (t.assetType == AssetType::CompoundDecorationAsset || t.assetType == AssetType::DecorationAsset)
        {
            if (const int d = DownscaleFraction(t.assetType, tier); d > 0)
            {
                w = DownscaledSide(w, d);
                h = DownscaledSide(h, d);
                // The format changes only together with the size. A 2048x2048 RGBA32 decoration
                // takes 16 MB at High; at Medium it counts as 1024x1024 in 4x4 blocks of 16 bytes,
                // which is 1 MB.
                if (format == TextureFormat::RGBA32 || format == TextureFormat::ARGB32)
                {
                    format = TextureFormat::ETC2_RGBA8;
                }
            }
        }
        total += CalculateTextureSizeForFormat(format, w, h);
    }
    return total;
}

std::uint64_t QualityManager::CalculateTextureSizeForFormat(TextureFormat f, int width, int height)
{
    using F = TextureFormat;
    switch (f)
    {
    case F::Alpha8:
    case F::R8: return PerPixel(width, height, 1);
    case F::RGB565:
    case F::R16:
    case F::RGBA4444: return PerPixel(width, height, 2);
    case F::RGB24: return PerPixel(width, height, 3);
    case F::RGBA32:
    case F::ARGB32:
    case F::BGRA32:
    case F::RFloat:
    case F::YUY2:
    case F::RGB9e5Float:
    case F::RG16: return PerPixel(width, height, 4);
    case F::RGHalf:
    case F::RGBAHalf:
    case F::RGFloat:
    case F::RGBA64: return PerPixel(width, height, 8);
    case F::RGBAFloat: return PerPixel(width, height, 16);
    case F::PVRTC_RGB2:
    // 2 bits per pixel: the division by 8 comes last so that rounding happens once. A 512x512
    // texture takes 65536 bytes.
    case F::PVRTC_RGBA2: return PerPixel(width, height, 2) / 8;
    case F::DXT1:
    case F::BC4:
    case F::DXT1Crunched:
    case F::PVRTC_RGB4:
    case F::PVRTC_RGBA4:
    case F::ETC_RGB4:
    case F::EAC_R:
    case F::EAC_R_SIGNED:
    case F::ETC2_RGB:
    case F::ETC_RGB4Crunched: return Blocks(width, height, 4, 8);
    case F::DXT5:
    case F::BC6H:
    case F::BC7:
    case F::BC5:
    case F::DXT5Crunched:
    case F::EAC_RG:
    case F::EAC_RG_SIGNED:
    case F::ETC2_RGBA1:
    case F::ETC2_RGBA8:
    case F::ETC2_RGBA8Crunched:
    case F::ASTC_4x4:
    case F::ASTC_HDR_4x4: return Blocks(width, height, 4, 16);
    // ASTC stores 16 bytes per block whatever the block covers, so larger blocks mean less memory:
    // 1024x1024 takes 1 MB at 4x4 but 256 KB at 8x8.
    case F::ASTC_5x5:
    case F::ASTC_HDR_5x5: return Blocks(width, height, 5, 16);
    case F::ASTC_6x6:
    case F::ASTC_HDR_6x6: return Blocks(width, height, 6, 16);
    case F::ASTC_8x8:
    case F::ASTC_HDR_8x8: return Blocks(width, height, 8, 16);
    case F::ASTC_10x10:
    case F::ASTC_HDR_10x10: return Blocks(width, height, 10, 16);
    case F::ASTC_12x12:
    case F::ASTC_HDR_12x12: return Blocks(width, height, 12, 16);
    default: return 0;
    }
}

std::string QualityManager::GetMemoryReport()
{
    const SrpGraphicsTier tier = TargetQualityTier();
    // Looked up with find because operator[] would insert an entry for a missing tier.
    const auto it = PipelineRTMemoryinMb.find(tier);
    const float rt = it == PipelineRTMemoryinMb.end() ? 0.0f : it->second;
    const float sku = CalculateSkuMemoryUsage(tier);
    std::string report = "=== BEGIN QUALITYMANAGER MEMORY REPORT ===\n";
    if (tier == SrpGraphicsTier::Unsupported)
    {
        report += "\n== UNSUPPORTED SKU ==";
    }
    report += "\nFinal Selected Tier: " + std::string(ToFriendlyString(tier)) + "\n";
    report += "\nRender PipelineRTMemory Usage: " + Engine::Number::Format(rt, "F2") + "MB\n";
    report += "SKU Memory Usage: " + Engine::Number::Format(sku, "F2") + "MB\n";
    // The same sum EvaluateTargetQualityTier compares with the memory limits: 84 MB of render
    // targets and 500 MB of assets give 84 + 2 * 500 + 1024 = 2108 MB.
    report += "Total Estimated Usage: " +
              Engine::Number::Format(rt + SKU_OVERHEAD_MULTIPLIER * sku + RUNTIME_MEMORY_RESERVE_MB, "F2") +
              "MB (contains RUNTIME_MEMORY_RESERVE_MB and SKU_OVERHEAD_MULTIPLIER)\n";
    report += "=== END QUALITYMANAGER MEMORY REPORT ===\n";
    return report;
}

}  // namespace ZORVPlatform::Rendering
