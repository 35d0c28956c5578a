#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/scene/bundles/AssetBundle.h"
#include "engine/scene/graphics/Texture2D.h"
#include "modelsdk/Assets/AssetSizeMonitor.h"
#include "modelsdk/Bundles/BundleAssets.h"
#include "modelsdk/Bundles/Writer/BundleWriter.h"
#include "platform/loading/Quality/AssetRuntimeProcessor.h"

using namespace ZORVPlatform::Rendering;
using VEXO::ModelSDK::AssetArgs;
using namespace VEXO::ModelSDK::Assets;

namespace
{

const std::filesystem::path kContent = std::filesystem::path(ZORV_SOURCE_DIR) / "samples" / "content";

std::shared_ptr<Engine::Texture2D> Filled(int width, int height, const Engine::Color& colour)
{
    auto texture = std::make_shared<Engine::Texture2D>(width, height);
    std::vector<Engine::Color> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), colour);
    texture->SetPixels(pixels);
    texture->name = "t" + std::to_string(width) + "x" + std::to_string(height);
    return texture;
}

AssetArgs Args(const std::string& id)
{
    AssetArgs args;
    args.ID = id;
    args.Revision = "1";
    return args;
}

TEST(AssetRuntimeProcessor, TextureArraysKeepAtLeastOnePixelPerSide)
{
    struct Case
    {
        int width, height, divisor, expectedWidth, expectedHeight;
    };
    const Case cases[] = {{3, 3, 2, 1, 1}, {1, 1, 2, 1, 1}, {1024, 512, 2, 512, 256}, {5, 1, 2, 2, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::vector<std::shared_ptr<Engine::Texture2D>> textures{Filled(c.width, c.height, Engine::Color(1, 0, 0, 1))};
        const auto old = textures[0];
        AssetRuntimeProcessor::ProcessTexture2DArray(textures, c.divisor);
        ASSERT_NE(textures[0], old);
        EXPECT_EQ(textures[0]->width(), c.expectedWidth);
        EXPECT_EQ(textures[0]->height(), c.expectedHeight);
        EXPECT_EQ(textures[0]->name, old->name);
        const auto pixel = textures[0]->GetPixel(0, 0);
        EXPECT_NEAR(pixel.r, 1.0f, 1e-3f);
        EXPECT_NEAR(pixel.g, 0.0f, 1e-3f);
    }
    // Point filtering takes source pixels as they are.
    auto stripes = std::make_shared<Engine::Texture2D>(4, 1);
    stripes->SetPixels({Engine::Color(0, 0, 0, 1), Engine::Color(1, 1, 1, 1), Engine::Color(0, 0, 0, 1),
                        Engine::Color(1, 1, 1, 1)});
    const auto point = AssetRuntimeProcessor::ScaleReadonlyTexture2D(*stripes, 2, 1, false);
    EXPECT_EQ(point->GetPixel(0, 0).r, 1.0f);
    EXPECT_EQ(point->GetPixel(1, 0).r, 1.0f);
}

TEST(AssetRuntimeProcessor, DownscalesStickerSheetsAndCompoundDecorationsAtLowTiers)
{
    auto sheetBundle = Engine::AssetBundle::LoadFromFile(kContent / "api/v1/stickersheets/70001_1");
    auto decorationBundle = Engine::AssetBundle::LoadFromFile(kContent / "api/v1/decorations/print1");
    ASSERT_TRUE(sheetBundle && decorationBundle);

    AssetRuntimeProcessor processor;
    auto sheet = std::make_shared<StickerSheetAsset>(Args("70001_1"), sheetBundle);
    auto compound = std::make_shared<CompoundDecorationAsset>(Args("print1"), decorationBundle);
    ASSERT_FALSE(sheet->StickerDecorations().empty());
    ASSERT_FALSE(compound->Decorations.empty());
    const auto sticker = sheet->StickerDecorations()[0];
    auto stickerUser = std::make_shared<DecorationAsset>(sticker);
    for (const std::shared_ptr<VEXO::ModelSDK::Asset>& asset :
         std::vector<std::shared_ptr<VEXO::ModelSDK::Asset>>{sheet, compound, stickerUser})
    {
        AssetProcessorRegistry::Register(asset);
    }
    ASSERT_EQ(processor.allAssets.size(), 3u);
    const int stickerWidth = sticker->width();
    const int stickerHeight = sticker->height();
    const int decorationWidth = compound->Decorations[0]->width();

    processor.ProcessAssets(SrpGraphicsTier::High);
    EXPECT_EQ(sticker->width(), stickerWidth) << "High keeps the textures";

    processor.ProcessAssets(SrpGraphicsTier::Low);
    EXPECT_EQ(sheet->StickerDecorations()[0]->width(), std::max(1, stickerWidth / 2));
    EXPECT_EQ(sheet->StickerDecorations()[0]->height(), std::max(1, stickerHeight / 2));
    EXPECT_EQ(compound->Decorations[0]->width(), std::max(1, decorationWidth / 2));
    // The decoration showing the sticker shows the sheet's (smaller) sticker of that name.
    EXPECT_EQ(stickerUser->Decoration, sheet->GetStickerDeco(sticker->name));
    EXPECT_EQ(stickerUser->Decoration->width(), std::max(1, stickerWidth / 2));

    processor.Dispose();
    EXPECT_TRUE(processor.allAssets.empty());
    AssetProcessorRegistry::Register(sheet);
    EXPECT_TRUE(processor.allAssets.empty()) << "no longer subscribed";
    sheetBundle->Unload(true);
    decorationBundle->Unload(true);
}

// The experience processes the assets at every device check (each sub-model it opens): an asset is
// downscaled once, whatever the number of checks, and one registered after a check is downscaled
// by the next.
TEST(AssetRuntimeProcessor, EachAssetIsDownscaledOnceOverRepeatedProcessing)
{
    auto sheetBundle = Engine::AssetBundle::LoadFromFile(kContent / "api/v1/stickersheets/70001_1");
    auto decorationBundle = Engine::AssetBundle::LoadFromFile(kContent / "api/v1/decorations/print1");
    ASSERT_TRUE(sheetBundle && decorationBundle);
    AssetRuntimeProcessor processor;
    auto sheet = std::make_shared<StickerSheetAsset>(Args("70001_1"), sheetBundle);
    AssetProcessorRegistry::Register(sheet);
    ASSERT_FALSE(sheet->StickerDecorations().empty());
    const auto sticker = sheet->StickerDecorations()[0];
    const int stickerWidth = sticker->width();

    processor.ProcessAssets(SrpGraphicsTier::Low);
    ASSERT_EQ(sticker->width(), std::max(1, stickerWidth / 2));

    auto compound = std::make_shared<CompoundDecorationAsset>(Args("print1"), decorationBundle);
    ASSERT_FALSE(compound->Decorations.empty());
    AssetProcessorRegistry::Register(compound);
    const int decorationWidth = compound->Decorations[0]->width();
    for (const auto tier : {SrpGraphicsTier::Medium, SrpGraphicsTier::Low})
    {
        processor.ProcessAssets(tier);
        EXPECT_EQ(sheet->StickerDecorations()[0]->width(), std::max(1, stickerWidth / 2))
            << ToFriendlyString(tier);
        EXPECT_EQ(compound->Decorations[0]->width(), std::max(1, decorationWidth / 2))
            << ToFriendlyString(tier);
    }
    processor.Dispose();
    sheetBundle->Unload(true);
    decorationBundle->Unload(true);
}

TEST(AssetRuntimeProcessor, DecorationsRegisterThemselvesSoStickerUsersFollowTheirSheet)
{
    auto sheetBundle = Engine::AssetBundle::LoadFromFile(kContent / "api/v1/stickersheets/70001_1");
    ASSERT_TRUE(sheetBundle);
    AssetRuntimeProcessor processor;
    auto sheet = std::make_shared<StickerSheetAsset>(Args("70001_1"), sheetBundle);
    AssetProcessorRegistry::Register(sheet);  // as its download does
    ASSERT_FALSE(sheet->StickerDecorations().empty());
    const auto sticker = sheet->StickerDecorations()[0];
    const int stickerWidth = sticker->width();

    // A sticker draft's decoration and a downloaded decoration register on their own.
    auto stickerUser = DecorationAsset::FromTexture(sticker);
    auto downloaded = std::make_shared<DecorationAsset>(Args("D3"), nullptr);
    downloaded->Bundle_ =
        Engine::AssetBundle::LoadFromMemory(VEXO::ModelSDK::Bundles::CommonParts::DecorationBundle({"D3"}));
    ASSERT_TRUE(downloaded->Unpack());
    EXPECT_TRUE(DecorationAsset::FromTexture(nullptr)->MarkedInvalid);
    ASSERT_EQ(processor.allAssets.size(), 3u);
    EXPECT_EQ(processor.allAssets[1], stickerUser);
    EXPECT_EQ(processor.allAssets[2], downloaded);

    processor.ProcessAssets(SrpGraphicsTier::Low);
    EXPECT_EQ(stickerUser->Decoration, sheet->GetStickerDeco(sticker->name));
    EXPECT_EQ(stickerUser->Decoration->width(), std::max(1, stickerWidth / 2));
    processor.Dispose();
    sheetBundle->Unload(true);
}

}  // namespace
