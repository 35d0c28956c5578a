/*
 * Checks that textures are halved once for the lower graphics tiers, however often their assets
 * are announced, listed or processed. Most tests create an AssetRuntimeProcessor first, let assets
 * reach its allAssets list through AssetProcessorRegistry, either by an explicit Register or by
 * the asset itself, and then call ProcessAssets with a tier. Expected sizes are worked out from
 * the sizes read before processing, so those reads have to come first. The registry is shared by
 * the whole process, which is why these tests end by disposing their processor: it then stops
 * receiving announcements.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/io/File.h"
#include "engine/io/Json.h"
#include "engine/io/ZipArchive.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/bundles/AssetBundle.h"
#include "engine/scene/bundles/Gltf.h"
#include "engine/scene/graphics/Texture2D.h"
#include "modelsdk/Assets/AssetSizeMonitor.h"
#include "modelsdk/Bundles/BundleAssets.h"
#include "modelsdk/Bundles/Writer/BundleWriter.h"
#include "platform/loading/Quality/AssetRuntimeProcessor.h"
#include "testing/TempFolder.h"

using namespace ZORVPlatform::Rendering;
using VEXO::ModelSDK::AssetArgs;
using namespace VEXO::ModelSDK::Assets;

namespace
{

const std::filesystem::path kContent = std::filesystem::path(ZORV_SOURCE_DIR) / "samples" / "content";

// One flat colour makes the pixel checks independent of the filter, since averaging equal pixels
// gives the same pixel. The name carries the size, such as t3x3, so a test can tell that a scaled
// copy took over the name of its source. Both factors are widened before the product, so the pixel
// count is not computed in int.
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

// Covers the scaling helpers directly, without a processor or a registered asset.
TEST(AssetRuntimeProcessor, TextureArraysKeepAtLeastOnePixelPerSide)
{
    struct Case
    {
        int width, height, divisor, expectedWidth, expectedHeight;
    };
    // Each side is divided as an integer and then raised to at least 1: 3 / 2 gives 1, 1 / 2 gives
    // 0 and becomes 1, and 5x1 becomes 2x1, where just the height needs the lower limit.
    const Case cases[] = {{3, 3, 2, 1, 1}, {1, 1, 2, 1, 1}, {1024, 512, 2, 512, 256}, {5, 1, 2, 2, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::vector<std::shared_ptr<Engine::Texture2D>> textures{Filled(c.width, c.height, Engine::Color(1, 0, 0, 1))};
        // Holding the old texture keeps its address in use, so the inequality below really proves
        // a new object, and its name stays readable for the comparison.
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
    // Black and white columns alternate, so a filter that blends neighbours would show up as grey.
    // Both results have to be white, which fits sampling at pixel centres: (0 + 0.5) * 2 = 1 and
    // (1 + 0.5) * 2 = 3 are the two white columns.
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

    // The processor has to exist before the assets are registered below, as it gathers them from
    // the registry's announcements.
    AssetRuntimeProcessor processor;
    auto sheet = std::make_shared<StickerSheetAsset>(Args("70001_1"), sheetBundle);
    auto compound = std::make_shared<CompoundDecorationAsset>(Args("print1"), decorationBundle);
    ASSERT_FALSE(sheet->StickerDecorations().empty());
    ASSERT_FALSE(compound->Decorations.empty());
    const auto sticker = sheet->StickerDecorations()[0];
    // This constructor does not announce the asset, unlike DecorationAsset::FromTexture, so the
    // loop below registers it by hand and the count comes to exactly three.
    auto stickerUser = std::make_shared<DecorationAsset>(sticker);
    for (const std::shared_ptr<VEXO::ModelSDK::Asset>& asset :
         std::vector<std::shared_ptr<VEXO::ModelSDK::Asset>>{sheet, compound, stickerUser})
    {
        AssetProcessorRegistry::Register(asset);
    }
    ASSERT_EQ(processor.allAssets.size(), 3u);
    // The sizes are noted as plain numbers before any processing, because the expectations further
    // down are relative to them.
    const int stickerWidth = sticker->width();
    const int stickerHeight = sticker->height();
    const int decorationWidth = compound->Decorations[0]->width();

    // High must also leave the assets open for later work: the Low call that follows still has to
    // halve the same three.
    processor.ProcessAssets(SrpGraphicsTier::High);
    EXPECT_EQ(sticker->width(), stickerWidth) << "High keeps the textures";

    processor.ProcessAssets(SrpGraphicsTier::Low);
    EXPECT_EQ(sheet->StickerDecorations()[0]->width(), std::max(1, stickerWidth / 2));
    EXPECT_EQ(sheet->StickerDecorations()[0]->height(), std::max(1, stickerHeight / 2));
    EXPECT_EQ(compound->Decorations[0]->width(), std::max(1, decorationWidth / 2));
    // The decoration showing the sticker shows the sheet's (smaller) sticker of that name.
    EXPECT_EQ(stickerUser->Decoration, sheet->GetStickerDeco(sticker->name));
    EXPECT_EQ(stickerUser->Decoration->width(), std::max(1, stickerWidth / 2));

    // Dispose has two effects, checked one after the other: the list is emptied, and a later
    // Register no longer reaches this processor.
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

    // The decoration joins after the first Low pass, so the next pass meets one asset already done
    // and one still waiting.
    auto compound = std::make_shared<CompoundDecorationAsset>(Args("print1"), decorationBundle);
    ASSERT_FALSE(compound->Decorations.empty());
    AssetProcessorRegistry::Register(compound);
    const int decorationWidth = compound->Decorations[0]->width();
    // Medium halves the new decoration and Low must then leave it alone: a width of 64 would read
    // 32 after both rounds, not 16. The sheet was halved before the loop and has to keep that size
    // throughout.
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

// An asset that was unloaded and loaded again before the tier was known announces itself twice;
// its new textures are still downscaled once, not once per announcement.
TEST(AssetRuntimeProcessor, AnAssetReloadedBeforeProcessingIsDownscaledOnce)
{
    using VEXO::ModelSDK::Bundles::CommonParts;
    AssetRuntimeProcessor processor;
    // The assets start without a bundle, so that the lambda below can attach a fresh one and
    // unpack it as often as the test needs.
    auto compound = std::make_shared<CompoundDecorationAsset>(Args("print1"), nullptr);
    auto sheet = std::make_shared<StickerSheetAsset>(Args("70001_1"), nullptr);
    // The lambda has to return void, because a failing ASSERT_TRUE leaves it with a plain return.
    // Each run gives both assets newly loaded bundles, and the announcement comes with Unpack, so
    // nothing is registered by hand here.
    const auto load = [&]
    {
        compound->Bundle_ = Engine::AssetBundle::LoadFromMemory(CommonParts::DecorationBundle({"D1"}));
        sheet->Bundle_ = Engine::AssetBundle::LoadFromFile(kContent / "api/v1/stickersheets/70001_1");
        ASSERT_TRUE(compound->Unpack());
        ASSERT_TRUE(sheet->Unpack());
    };
    load();
    compound->UnloadResources();
    sheet->UnloadResources();
    load();
    // Two assets loaded twice make four entries: the list keeps repeated announcements, and it is
    // the processing that has to cope with them.
    ASSERT_EQ(processor.allAssets.size(), 4u);
    const int decorationWidth = compound->Decorations[0]->width();
    const int stickerWidth = sheet->StickerDecorations()[0]->width();
    // A width of at least 4 makes a second halving visible, as 4 goes to 2 and then 1. From 2 or 3
    // the first halving already gives 1, and the lower limit of one pixel would hide another.
    ASSERT_GE(decorationWidth, 4);
    ASSERT_GE(stickerWidth, 4);

    processor.ProcessAssets(SrpGraphicsTier::Low);
    EXPECT_EQ(compound->Decorations[0]->width(), decorationWidth / 2);
    EXPECT_EQ(sheet->StickerDecorations()[0]->width(), stickerWidth / 2);

    // Loaded once more after the processing: the fresh textures are downscaled at the next call.
    compound->UnloadResources();
    sheet->UnloadResources();
    load();
    // The reloaded textures are back at full size, so having processed these same asset objects
    // before must not exempt them. Half the original width is expected again.
    processor.ProcessAssets(SrpGraphicsTier::Low);
    EXPECT_EQ(compound->Decorations[0]->width(), decorationWidth / 2);
    EXPECT_EQ(sheet->StickerDecorations()[0]->width(), stickerWidth / 2);
    processor.Dispose();
}

// A bundle whose list names one texture twice (content the writer never makes, but a download
// may hold): the bundle hands out one texture per name, so the asset holds it twice.
std::shared_ptr<Engine::AssetBundle> BundleListingTexturesTwice(const std::vector<std::string>& entries,
                                                                bool withStickerGeometry)
{
    using VEXO::ModelSDK::Bundles::CommonParts;
    ZorvTesting::TempFolder folder("zorv-twice-bundle");
    const auto staging = folder.path() / "staging";
    std::filesystem::create_directories(staging / "textures");
    Engine::Json manifest = {
        {"format", Engine::AssetBundle::kFormat}, {"name", "twice"}, {"assets", Engine::Json::array()}};
    // A repeated name overwrites the same image file but adds another manifest entry: D1, D1, D2
    // leaves two files and three entries.
    for (const auto& name : entries)
    {
        const std::string path = "textures/" + name + ".png";
        Engine::File::WriteAllBytes(
            staging / path, CommonParts::MakeImage(name, 8, 8, Engine::Color(1, 0, 0, 1))->EncodeToPNG());
        manifest["assets"].push_back({{"name", name}, {"type", "texture"}, {"path", path}});
    }
    if (withStickerGeometry)
    {
        std::filesystem::create_directories(staging / "geometry");
        auto geometry = Engine::GameObject::CreateDetached("geometry");
        Engine::File::WriteAllBytes(staging / "geometry/g.glb", Engine::Gltf::WriteBinary(*geometry));
        manifest["assets"].push_back({{"name", "g"}, {"type", "geometry"}, {"path", "geometry/g.glb"}});
    }
    Engine::File::WriteAllText(staging / Engine::AssetBundle::kManifestEntry, manifest.dump());
    // The archive is written beside the staging folder rather than inside it, so it cannot become
    // part of its own content.
    Engine::CreateZipFromDirectory(staging, folder.path() / "bundle.zip");
    // Loading from bytes means the bundle is not opened by a path into the temporary folder, whose
    // object ends with this function.
    return Engine::AssetBundle::LoadFromMemory(Engine::File::ReadAllBytes(folder.path() / "bundle.zip"));
}

// Such a texture is downscaled once and both entries show the smaller copy, without a failure that
// would leave the assets after it as they were.
TEST(AssetRuntimeProcessor, ATextureListedTwiceInAnAssetIsDownscaledOnce)
{
    auto decorationBundle = BundleListingTexturesTwice({"D1", "D1", "D2"}, false);
    auto sheetBundle = BundleListingTexturesTwice({"s1", "s1"}, true);
    // This ordinary bundle is registered last, to show that processing carries on past the assets
    // with repeated textures.
    auto laterBundle = BundleListingTexturesTwice({"D3"}, false);
    ASSERT_TRUE(decorationBundle && sheetBundle && laterBundle);
    AssetRuntimeProcessor processor;
    auto compound = std::make_shared<CompoundDecorationAsset>(Args("twice"), decorationBundle);
    auto sheet = std::make_shared<StickerSheetAsset>(Args("S1"), sheetBundle);
    auto later = std::make_shared<CompoundDecorationAsset>(Args("later"), laterBundle);
    ASSERT_EQ(compound->Decorations.size(), 3u);
    // Equal pointers are the precondition of this test: with two separate textures, the repeated
    // entry would not be exercised.
    ASSERT_EQ(compound->Decorations[0], compound->Decorations[1]);
    ASSERT_EQ(sheet->StickerDecorations().size(), 2u);
    ASSERT_EQ(sheet->StickerDecorations()[0], sheet->StickerDecorations()[1]);
    for (const std::shared_ptr<VEXO::ModelSDK::Asset>& asset :
         std::vector<std::shared_ptr<VEXO::ModelSDK::Asset>>{compound, sheet, later})
    {
        AssetProcessorRegistry::Register(asset);
    }

    // An exception would end the pass early, so it is ruled out before the sizes are compared.
    ASSERT_NO_THROW(processor.ProcessAssets(SrpGraphicsTier::Low));
    for (const auto& texture : compound->Decorations)
    {
        ASSERT_TRUE(texture);
        // The images are 8 pixels wide, so 4 means one halving, while 2 would mean that the
        // repeated entry was halved again.
        EXPECT_EQ(texture->width(), 4) << texture->name;
        EXPECT_NEAR(texture->GetPixel(2, 2).r, 1.0f, 1e-3f) << texture->name << " keeps its picture";
    }
    // The entries must still share one texture afterwards, not hold two equal copies.
    EXPECT_EQ(compound->Decorations[0], compound->Decorations[1]);
    EXPECT_EQ(sheet->StickerDecorations()[0]->width(), 4);
    EXPECT_EQ(later->Decorations[0]->width(), 4);
    processor.Dispose();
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
    // Unpacking is what announces this decoration; there is no Register call for it.
    ASSERT_TRUE(downloaded->Unpack());
    // A missing texture still yields an object, but one marked invalid and not announced, which is
    // why the count below stays at three.
    EXPECT_TRUE(DecorationAsset::FromTexture(nullptr)->MarkedInvalid);
    ASSERT_EQ(processor.allAssets.size(), 3u);
    // The list keeps the order of announcement: the sheet is at index 0, followed by the two
    // decorations.
    EXPECT_EQ(processor.allAssets[1], stickerUser);
    EXPECT_EQ(processor.allAssets[2], downloaded);

    processor.ProcessAssets(SrpGraphicsTier::Low);
    // The decoration has to point to the very texture the sheet now returns for that name, not to
    // a halved copy of its own.
    EXPECT_EQ(stickerUser->Decoration, sheet->GetStickerDeco(sticker->name));
    EXPECT_EQ(stickerUser->Decoration->width(), std::max(1, stickerWidth / 2));
    processor.Dispose();
    sheetBundle->Unload(true);
}

}  // namespace
