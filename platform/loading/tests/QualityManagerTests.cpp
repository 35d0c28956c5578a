/*
 * Checks how QualityManager chooses a quality tier from a device's vendor and graphics ceilings,
 * its memory and the size of the loaded product, and which screen size follows from the tier. The
 * first tests build managers from device profiles and a function that returns asset statistics.
 * The later ones use the process-wide instance, which takes its input from SystemInfo, Screen and
 * AssetSizeMonitor. All of these and the overrides are shared by the whole process, so a test sets
 * them before it makes the instance and puts them back at its end.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Texture2D.h"
#include "modelsdk/Assets/AssetSizeMonitor.h"
#include "platform/loading/Quality/QualityManager.h"

using namespace ZORVPlatform::Rendering;

namespace
{

// The order in the fixture file matters: DeviceTable pairs the profiles with its rows by index,
// and MemoryDecidesTheTier takes index 1 as the tablet.
std::vector<DeviceProfile> Profiles()
{
    std::ifstream in(std::string(ZORV_TEST_DIR) + "/fixtures/device_profiles.json");
    std::stringstream s;
    s << in.rdbuf();
    return Engine::JsonConvert::DeserializeObject<std::vector<DeviceProfile>>(s.str());
}

VEXO::ModelSDK::Assets::TextureDescription TextureOf(int width, int height, Engine::TextureFormat format)
{
    VEXO::ModelSDK::Assets::TextureDescription texture;
    texture.width = width;
    texture.height = height;
    texture.format = static_cast<int>(format);
    return texture;
}

// The whole size goes in as vertex bytes, so no texture downscaling enters the memory sums. For
// example, 300 becomes 314572800 bytes.
AssetSizeStatistics SkuOf(float megabytes)
{
    AssetSizeStatistics stats;
    stats.vertexBytes = static_cast<std::uint64_t>(megabytes * 1024.0f * 1024.0f);
    return stats;
}

class QualityTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The overrides are static and would otherwise decide the tiers of the tests that follow.
        // None and 0 stand for no override.
        QualityManager::OverrideQualityTier = SrpGraphicsTier::None;
        QualityManager::OverrideMemorySize = 0;
        QualityManager::PreventEvaluationToUnsupportedTier = false;
    }
};

TEST_F(QualityTest, DeviceTable)
{
    struct Row
    {
        const char* name;
        SrpGraphicsTier vendor;
        SrpGraphicsTier graphics;
        float sku;
        SrpGraphicsTier target;
        bool unsupported;
        float factorLow, factorMedium, factorHigh;
        std::pair<int, int> factored;
    };
    // The target is the lower of the two ceilings as long as memory allows it. The High factor is
    // 1080 divided by the screen height: 1080 / 1600 = 0.675 for the phone, 1080 / 2400 = 0.45 for
    // the tablet and 1080 / 720 = 1.5 for the desktop, which is thus scaled up. The factored size
    // uses the factor of the target tier, so the phone at Low gets 720 x 0.5 = 360 by 1600 x 0.5 =
    // 800.
    const Row rows[] = {
        {"low-end phone", SrpGraphicsTier::Low, SrpGraphicsTier::High, 50, SrpGraphicsTier::Low, false, 0.5f, 0.75f,
         0.675f, {360, 800}},
        {"tablet", SrpGraphicsTier::High, SrpGraphicsTier::Ultra, 300, SrpGraphicsTier::High, false, 0.5f, 0.75f,
         0.45f, {486, 1080}},
        {"desktop", SrpGraphicsTier::High, SrpGraphicsTier::Ultra, 300, SrpGraphicsTier::High, false, 1.0f, 1.0f,
         1.5f, {2880, 1080}},
    };
    const auto profiles = Profiles();
    // Must hold before the loop, which indexes the three rows with the profile's index.
    ASSERT_EQ(profiles.size(), 3u);
    for (size_t i = 0; i < profiles.size(); ++i)
    {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        ASSERT_EQ(profiles[i].name, row.name);
        const float sku = row.sku;
        QualityManager q(profiles[i], [sku] { return SkuOf(sku); });
        EXPECT_EQ(q.MaxVendorTier, row.vendor);
        EXPECT_EQ(q.MaxGraphicsTier, row.graphics);
        EXPECT_FLOAT_EQ(q.GetResolutionFactorForTier(SrpGraphicsTier::Low), row.factorLow);
        EXPECT_FLOAT_EQ(q.GetResolutionFactorForTier(SrpGraphicsTier::Medium), row.factorMedium);
        EXPECT_FLOAT_EQ(q.GetResolutionFactorForTier(SrpGraphicsTier::High), row.factorHigh);
        EXPECT_FLOAT_EQ(q.GetResolutionFactorForTier(SrpGraphicsTier::Ultra), 1.0f);
        // The evaluation comes first because it sets the tier that the next two checks read.
        EXPECT_EQ(q.EvaluateTargetQualityTier().first, row.unsupported);
        EXPECT_EQ(q.TargetQualityTier(), row.target);
        EXPECT_EQ(q.GetFactoredScreenSize(), row.factored);
    }
}

TEST_F(QualityTest, MemoryDecidesTheTier)
{
    DeviceProfile tablet = Profiles()[1];
    QualityManager q(tablet, [] { return SkuOf(300); });
    // The estimates for the render targets are part of the sum below: 2 x 300 for the product +
    // 1024 + 276.86 = 1900.86 MB for Ultra, and 600 + 1024 + 56.06 = 1680.06 MB for High.
    EXPECT_NEAR(q.PipelineRTMemoryinMb[SrpGraphicsTier::Ultra], 276.86f, 0.01f);
    EXPECT_NEAR(q.PipelineRTMemoryinMb[SrpGraphicsTier::High], 56.06f, 0.01f);
    // With the ceilings lifted to Ultra: Ultra needs 1900.86 MB of 1802.24, High fits.
    q.MaxVendorTier = SrpGraphicsTier::Ultra;
    EXPECT_EQ(q.EvaluateTargetQualityTier(), std::make_pair(false, false));
    EXPECT_EQ(q.TargetQualityTier(), SrpGraphicsTier::High);

    // Replaces the memory size of the profile. The product alone now asks for 2 x 250 + 1024 =
    // 1524 MB before any render target, and no tier fits.
    QualityManager::OverrideMemorySize = 2048;
    QualityManager small(tablet, [] { return SkuOf(250); });
    EXPECT_TRUE(small.EvaluateTargetQualityTier().first);
    EXPECT_EQ(small.TargetQualityTier(), SrpGraphicsTier::Unsupported);
    // With this switch the evaluation stops at Low and does not report the device as unsupported,
    // although the memory is still too small.
    QualityManager::PreventEvaluationToUnsupportedTier = true;
    EXPECT_FALSE(small.EvaluateTargetQualityTier().first);
    EXPECT_EQ(small.TargetQualityTier(), SrpGraphicsTier::Low);

    // A tier override goes before the memory check: the same manager that fitted no tier now gets
    // Medium.
    QualityManager::OverrideQualityTier = QualityManager::FromOverride(3);
    EXPECT_EQ(small.EvaluateTargetQualityTier(), std::make_pair(false, false));
    EXPECT_EQ(small.TargetQualityTier(), SrpGraphicsTier::Medium);
    EXPECT_NE(small.GetMemoryReport().find("Final Selected Tier: Medium"), std::string::npos);
}

TEST_F(QualityTest, TextureSizes)
{
    struct Case
    {
        TextureFormat format;
        int w, h;
        std::uint64_t bytes;
    };
    // ETC2_RGBA8 takes one byte per pixel. ASTC_6x6 counts whole blocks of 16 bytes: 100 / 6
    // rounds up to 17, and 17 x 17 x 16 = 4624. PVRTC_RGBA2 takes 2 bits per pixel, 512 x 512 / 4
    // = 65536, and RGB24 three bytes. An unknown format counts as 0.
    const Case cases[] = {{TextureFormat::ETC2_RGBA8, 1000, 1000, 1000000},
                          {TextureFormat::ASTC_6x6, 100, 100, 4624},
                          {TextureFormat::PVRTC_RGBA2, 512, 512, 65536},
                          {TextureFormat::RGB24, 10, 10, 300},
                          {TextureFormat::Unknown, 10, 10, 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(QualityManager::CalculateTextureSizeForFormat(c.format, c.w, c.h), c.bytes);
    }
    const std::vector<TextureRecord> decoration{{1024, 512, TextureFormat::RGBA32, AssetType::DecorationAsset}};
    // At Low each side of a decoration shrinks to a quarter: 256 x 128 x 4 bytes = 131072, against
    // 1024 x 512 x 4 = 2097152 at High.
    EXPECT_EQ(QualityManager::CalculateTotalTextureSize(SrpGraphicsTier::Low, decoration), 131072u);
    EXPECT_EQ(QualityManager::CalculateTotalTextureSize(SrpGraphicsTier::High, decoration), 2097152u);
    const std::vector<TextureRecord> sheet{{1024, 512, TextureFormat::RGBA32, AssetType::StickerSheetAsset}};
    // Sticker sheets keep all their pixels even at Low.
    EXPECT_EQ(QualityManager::CalculateTotalTextureSize(SrpGraphicsTier::Low, sheet), 2097152u);
    // Downscaling never gives a side of 0 pixels.
    EXPECT_EQ(DownscaledSide(3, 2), 1);
    EXPECT_EQ(DownscaledSide(1, 2), 1);
    EXPECT_EQ(DownscaleFraction(AssetType::StickerSheetAsset, SrpGraphicsTier::High), 0);
    EXPECT_STREQ(ToFriendlyString(SrpGraphicsTier::Ultra), "Ultra");
}

}  // namespace

// The process's instance is made once for the running device: its GPU model sets the vendor
// ceiling, its graphics interface the graphics one.
TEST_F(QualityTest, TheInstanceIsMadeOnceForTheRunningDevice)
{
    const std::string gpu = Engine::SystemInfo::graphicsDeviceName;
    const std::string api = Engine::SystemInfo::graphicsDeviceType;
    // MakeInstance returns an existing instance unchanged, so an earlier one has to go before the
    // device names set below can count.
    QualityManager::SetInstance(nullptr);
    Engine::SystemInfo::graphicsDeviceName = "PowerVR Rogue GE8320";
    Engine::SystemInfo::graphicsDeviceType = "OpenGLES3";
    EXPECT_EQ(QualityManager::EvaluateVendorTier(), SrpGraphicsTier::Low);
    auto& made = QualityManager::MakeInstance();
    EXPECT_EQ(&QualityManager::MakeInstance(), &made);
    EXPECT_EQ(QualityManager::Instance().get(), &made);
    EXPECT_EQ(made.MaxVendorTier, SrpGraphicsTier::Low);
    EXPECT_EQ(made.MaxGraphicsTier, SrpGraphicsTier::High);
    EXPECT_EQ(made.TargetQualityTier(), SrpGraphicsTier::Low);

    Engine::SystemInfo::graphicsDeviceName = "Adreno (TM) 640";
    Engine::SystemInfo::graphicsDeviceType = "Vulkan";
    EXPECT_EQ(QualityManager::EvaluateVendorTier(), SrpGraphicsTier::High);
    // The instance does not follow the new names by itself and has to be made again. The reference
    // made must not be used from here on.
    QualityManager::SetInstance(nullptr);
    EXPECT_EQ(QualityManager::MakeInstance().MaxGraphicsTier, SrpGraphicsTier::Ultra);
    QualityManager::SetInstance(nullptr);
    Engine::SystemInfo::graphicsDeviceName = gpu;
    Engine::SystemInfo::graphicsDeviceType = api;
}

TEST_F(QualityTest, TheRunningDevicesEvaluationWeighsTheLoadedProduct)
{
    using VEXO::ModelSDK::Assets::AssetSizeMonitor;
    const int memory = Engine::SystemInfo::systemMemorySize;
    // Set before the instance is made, and small enough for the product registered below to tip
    // the balance.
    Engine::SystemInfo::systemMemorySize = 2560;
    QualityManager::SetInstance(nullptr);
    AssetSizeMonitor::Reset();
    auto& device = QualityManager::MakeInstance();
    EXPECT_EQ(device.EvaluateTargetQualityTier(), std::make_pair(false, false)) << "nothing loaded yet";

    // A loaded product of 256 MB of textures: 2 x 256 + 1024 MB and the render targets pass 60 % of 2560 MB.
    const auto texture = TextureOf(8192, 8192, Engine::TextureFormat::RGBA32);
    // The texture takes 8192 x 8192 x 4 bytes = 256 MB. 2 x 256 + 1024 is 1536 MB, exactly 60 % of
    // 2560, so the render targets push the sum over the limit. The manager made before the
    // registration sees it, because the loaded assets are read anew when it evaluates.
    AssetSizeMonitor::RegisterTexture(&texture, nullptr);
    EXPECT_NEAR(device.CalculateSkuMemoryUsage(SrpGraphicsTier::Low), 256.0f, 0.01f);
    EXPECT_EQ(device.EvaluateTargetQualityTier(), std::make_pair(true, false));
    EXPECT_EQ(device.TargetQualityTier(), SrpGraphicsTier::Unsupported);

    AssetSizeMonitor::Reset();
    QualityManager::SetInstance(nullptr);
    Engine::SystemInfo::systemMemorySize = memory;
}

TEST_F(QualityTest, LoadedTexturesAreCountedByTheirFormatAndAssetType)
{
    using VEXO::ModelSDK::Assets::AssetSizeMonitor;
    AssetSizeMonitor::Reset();
    const auto etc = TextureOf(1000, 1000, Engine::TextureFormat::ETC2_RGBA8);
    const auto astc = TextureOf(100, 100, Engine::TextureFormat::ASTC_6x6);
    const auto rgba = TextureOf(1024, 512, Engine::TextureFormat::RGBA32);
    AssetSizeMonitor::RegisterTexture(&etc, nullptr);
    AssetSizeMonitor::RegisterTexture(&astc, nullptr);
    AssetSizeMonitor::RegisterTexture(&rgba, nullptr);
    // The asset type is a type name on the record of the last registered texture. It must be set
    // before the statistics are taken, which turn it into the enum value.
    AssetSizeMonitor::RegisteredTextureInfos().back().AssetType = "VEXO.ModelSDK.Assets.DecorationAsset";
    AssetSizeMonitor::RegisterMaterial(nullptr);
    const std::string material = "m";
    AssetSizeMonitor::RegisterMaterial(&material);

    const AssetSizeStatistics stats = QualityManager::LoadedAssetStatistics();
    // Two materials were registered, but the one without a name is not counted.
    EXPECT_EQ(stats.materialCount, 1);
    ASSERT_EQ(stats.textures.size(), 3u);
    EXPECT_EQ(stats.textures[2].assetType, AssetType::DecorationAsset);
    EXPECT_EQ(QualityManager::CalculateTotalTextureSize(SrpGraphicsTier::High, stats.textures),
              1000000u + 4624u + 2097152u);
    EXPECT_EQ(QualityManager::CalculateTotalTextureSize(SrpGraphicsTier::Low, stats.textures),
              1000000u + 4624u + 131072u)
        << "the decoration counts downscaled";
    AssetSizeMonitor::Reset();
}

TEST_F(QualityTest, TheRunningDevicesScreenIsTheCurrentOne)
{
    Engine::DisplayInfo phone;
    phone.width = 1080;
    phone.height = 2400;
    phone.orientation = Engine::ScreenOrientation::Portrait;
    // The display must be in place before the instance is made, since the render target estimates
    // are computed from the screen of that moment.
    Engine::Screen::SetDisplay(phone);
    QualityManager::SetInstance(nullptr);
    auto& device = QualityManager::MakeInstance();
    // Sets the tier directly, so the result does not depend on the memory or GPU of the machine
    // running the test.
    device.SetTargetQualityTier(SrpGraphicsTier::High);
    EXPECT_EQ(device.GetFactoredScreenSize(), std::make_pair(486, 1080));

    Engine::Screen::SetOrientation(Engine::ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(device.GetBaseScreenSize(), std::make_pair(2400, 1080));
    // The height is now 1080, so the High factor is 1080 / 1080 = 1 and nothing is scaled.
    EXPECT_FLOAT_EQ(device.GetResolutionFactorForTier(SrpGraphicsTier::High), 1.0f);
    EXPECT_EQ(device.GetFactoredScreenSize(), std::make_pair(2400, 1080))
        << "the turned screen, not the one of the creation";
    EXPECT_NEAR(device.PipelineRTMemoryinMb[SrpGraphicsTier::Ultra], 276.86f, 0.01f)
        << "the estimates keep the screen of the creation";

    // Drops the instance whose estimates belong to this display before the screen is reset.
    QualityManager::SetInstance(nullptr);
    Engine::Screen::Reset();
}
