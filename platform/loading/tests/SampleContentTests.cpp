/*
 * Reads the sample content straight from the source tree, without a server, through the parsers
 * and builders of the loading code. Addresses found in the recipe and the configuration are turned
 * back into files below the content folder, so an address that points elsewhere fails the test.
 * The expected numbers, such as four instructions or a rotation of 90, repeat what the sample
 * files say and have to change with them. The material library test also works on process-wide
 * caches, which it resets before and after.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/scene/Resources.h"
#include "engine/scene/bundles/AssetBundle.h"
#include "engine/scene/graphics/Texture2D.h"
#include "instructions/BuildingExperienceFactory.h"
#include "instructions/ModelDump.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Materials/MaterialLibraryAsset.h"
#include "modelsdk/Model/MaterialFactory.h"
#include "platform/loading/Config/ConfigurationLoading.h"
#include "platform/loading/DataModels/ElementsData.h"
#include "platform/loading/DataModels/Enrichment.h"
#include "platform/loading/DataModels/FranchiseData.h"
#include "platform/loading/DataModels/MiscData.h"
#include "platform/loading/DataModels/ProductRecipe.h"

using namespace ZORVPlatform;

namespace
{

const std::filesystem::path kContent = std::filesystem::path(ZORV_SOURCE_DIR) / "samples" / "content";
constexpr const char* kBase = "file:///samples/content/";

// A file that cannot be opened gives an empty string and no error, so it shows up only in the
// checks on the content.
std::string Read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A content address of the sample tree as a file below it.
std::filesystem::path Local(const std::string& url)
{
    // rfind with position 0 tests for a prefix. EXPECT is used because the fatal ASSERT macros
    // work only in functions returning void; the path is built even after a mismatch.
    EXPECT_EQ(url.rfind(kBase, 0), 0u) << url;
    return kContent / url.substr(std::string(kBase).size());
}

TEST(SampleContent, TheSmallProductReadsCompletely)
{
    const auto recipe = ProductRecipe::Parse(Read(kContent / "products/70001/recipe.json"));
    // Fatal, since the loop below would check nothing for an empty recipe.
    ASSERT_EQ(recipe.BuildingInstructions.size(), 4u);
    int bricks = 0;
    int alternatives = 0;
    for (const auto& instruction : recipe.BuildingInstructions)
    {
        SCOPED_TRACE(instruction.Id);
        const std::string model = Read(Local(instruction.Url));
        ASSERT_FALSE(model.empty());
        // Filled by Create with the version of the model format and handed on to the summary.
        std::pair<int32_t, int32_t> version;
        auto experience = VEXO::QUIBLib::BuildingExperienceFactory::Create(
            model, version, VEXO::QUIBLib::BuildingExperienceFactory::Options::None);
        ASSERT_TRUE(experience);
        EXPECT_EQ(version.first, 9);
        const auto summary = VEXO::QUIBLib::ModelDump::Summary(*experience, version);
        EXPECT_FALSE(summary.empty());
        // Adds up the line breaks of the model texts, not parsed bricks, so the total is only
        // compared with a lower bound.
        bricks += static_cast<int>(std::count(model.begin(), model.end(), '\n'));
        if (instruction.Paths)
        {
            // Assigned, not added: the last instruction that has paths decides the value checked
            // after the loop.
            alternatives = static_cast<int>(instruction.Paths->size());
        }
        // A full-portfolio enrichment lies where the recipe says; a story enrichment is what the
        // enrichment service answers, kept beside it.
        if (instruction.HasFullPortfolioEnrichment())
            EXPECT_EQ(Local(instruction.EnrichmentUrl), kContent / "products/70001/enrichment" / (instruction.Id + ".json"));
        else
            EXPECT_TRUE(instruction.EnrichmentUrl.empty());
        // Read from its fixed place for every instruction, also for those whose recipe entry
        // carries no enrichment address.
        const auto enrichment = Enrichment::EnrichmentDataModel::Parse(
            Read(kContent / "products/70001/enrichment" / (instruction.Id + ".json")));
        EXPECT_FALSE(enrichment.Paths.empty());
        // Only the presence of the quoted key is checked; the manifest is not parsed here.
        EXPECT_NE(Read(kContent / "products/70001/manifests" / (instruction.Id + ".json")).find("\"Bricks\""),
                  std::string::npos);
        const auto misc = MiscDataSubmodel::Read(Read(kContent / "products/70001/misc" / (instruction.Id + ".json")), "");
        EXPECT_TRUE(misc.shouldAnimateBricks);
        EXPECT_EQ(FranchiseData::FromJson(Read(Local(instruction.StyledThemeUrl))).ThemeName, "City");
    }
    EXPECT_EQ(alternatives, 2);
    EXPECT_GT(bricks, 40);
}

TEST(SampleContent, ConfigurationAndGlobalDataRead)
{
    const std::string root = "file://" + kContent.string();
    auto endpoints = std::make_shared<VEXO::ZORV::ZorvEndpoints>(ServiceBackend::PRODUCTION);
    // Fills the endpoints object passed in, which is why the addresses below can be read from it.
    // They are expected to start with the given root.
    auto configuration = ConfigurationLoader::BuildAccessor(
        Read(kContent / "configs/zorv/zorvcomponent/android/1/en-us.json"), nullptr, endpoints, root);
    auto underRoot = [&](const std::string& url)
    {
        EXPECT_EQ(url.rfind(root + "/", 0), 0u) << url;
        // The + 1 skips the slash after the root. A remainder starting with a slash would count as
        // an absolute path, and joining it would discard the content folder.
        return kContent / url.substr(root.size() + 1);
    };
    auto image = [&](const std::string& url)
    {
        const std::string bytes = Read(underRoot(url));
        // The starting size does not matter: LoadImage takes over the size of the picture, as the
        // card width of 8 at the end shows.
        auto texture = std::make_shared<Engine::Texture2D>(1, 1);
        EXPECT_TRUE(texture->LoadImage(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
        return texture;
    };
    GlobalDocuments documents;
    documents.StickerRotations = Read(underRoot(*endpoints->FindEndpoint("stickersrotation")));
    documents.SkuPerformanceConfig = Read(underRoot(*endpoints->FindEndpoint("sku_performance_configs")));
    documents.ConflictingElements = Read(underRoot(endpoints->ConflictingElements()));
    documents.MaterialLibrary = Read(underRoot(endpoints->SpecialMaterials()));
    documents.AvailableNpsCard = image(*GlobalDataAccessorCache::NpsCardUrl(*endpoints, true, "en"));
    documents.TakenNpsCard = image(*GlobalDataAccessorCache::NpsCardUrl(*endpoints, false, "en"));
    const auto global = GlobalDataAccessorCache::Build(*configuration, documents, true);
    // Looked up by sticker sheet first and then by sticker, both as text.
    EXPECT_EQ(global->StickerRotations.at("70001_1").at("2"), 90);
    ASSERT_FALSE(global->SkuPerformanceConfig.empty());
    EXPECT_EQ(global->SkuPerformanceConfig[0].GetMinRequiredMemoryInGb(Engine::RuntimePlatform::Android), 2);
    ASSERT_TRUE(global->AdditionalBrickData);
    EXPECT_NE(global->AdditionalBrickData->ConflictingElements.GetConflictingBricks("70001", "3001"), nullptr);
    ASSERT_TRUE(global->NpsConfiguration.has_value());
    EXPECT_EQ(global->NpsConfiguration->NpsCompletionCondition, 3);
    EXPECT_EQ(global->NpsConfiguration->AvailableNpsCard->width(), 8);
}

TEST(SampleContent, DownloadedSpecialMaterialsOutliveAnUnusedAssetUnload)
{
    // The global data are the first to ask for the material library. The special bricks they
    // read into it must still be there when the bricks are built, after the sub-build load has
    // released the unused assets.
    using VEXO::ModelSDK::Assets::MaterialLibraryAsset;
    // Empties the library, the asset cache and the resources, all shared by the process. It also
    // removes the search paths, so the resources folder has to be added after the call.
    auto reset = []
    {
        MaterialLibraryAsset::Dispose();
        VEXO::ModelSDK::Assets::AssetCache::Initialize();
        Engine::Resources::Reset();
        Engine::Resources::ClearSearchPaths();
    };
    reset();
    Engine::Resources::AddSearchPath(std::filesystem::path(ZORV_SOURCE_DIR) / "resources");
    const std::string root = "file://" + kContent.string();
    auto endpoints = std::make_shared<VEXO::ZORV::ZorvEndpoints>(ServiceBackend::PRODUCTION);
    auto configuration = ConfigurationLoader::BuildAccessor(
        Read(kContent / "configs/zorv/zorvcomponent/android/1/en-us.json"), nullptr, endpoints, root);
    GlobalDocuments documents;
    documents.StickerRotations = Read(kContent / "globaldata/stickersrotation.xml");
    documents.MaterialLibrary = Read(kContent / "api/v1/SpecialMaterials");
    // Blank textures will do for the cards, which play no part in this test.
    documents.AvailableNpsCard = std::make_shared<Engine::Texture2D>(1, 1);
    documents.TakenNpsCard = std::make_shared<Engine::Texture2D>(1, 1);
    // The result is dropped on purpose, so the returned global data cannot be what keeps the
    // library alive.
    GlobalDataAccessorCache::Build(*configuration, documents, false);
    ASSERT_NE(MaterialLibraryAsset::Instance(), nullptr);
    // The brick has to be there before anything is unloaded; only then does a miss in the loop
    // point to the unload.
    ASSERT_NE(MaterialLibraryAsset::Instance()->GetBrickData(3069), nullptr);

    // The first round unloads with the cache as the build left it. It ends by initializing the
    // asset cache, so the second round unloads with nothing in that cache to hold the library.
    for (const char* before : {"as loaded", "after a load error cleared the asset cache"})
    {
        SCOPED_TRACE(before);
        Engine::Resources::UnloadUnusedAssets();
        // Runs the work still waiting, so the checks do not come before an unload that was put
        // off.
        Engine::Resources::RunPending();
        // Asks through the material factory rather than the asset class, so that both must lead to
        // a library with the special bricks.
        auto* library = VEXO::ModelSDK::Model::MaterialFactory::Instance().MaterialLibrary();
        ASSERT_NE(library, nullptr);
        EXPECT_NE(library->GetBrickData(3069), nullptr);
        VEXO::ModelSDK::Assets::AssetCache::Initialize();
    }
    reset();
}

TEST(SampleContent, BundlesOpen)
{
    // Two bricks, a decoration and a sticker sheet; the files carry no extension, like the service
    // paths they mirror.
    for (const char* file : {"api/v1/bricks/3001", "api/v1/bricks/32062", "api/v1/decorations/print1",
                             "api/v1/stickersheets/70001_1"})
    {
        SCOPED_TRACE(file);
        auto bundle = Engine::AssetBundle::LoadFromFile(kContent / file);
        ASSERT_TRUE(bundle);
        EXPECT_FALSE(bundle->GetAllAssetNames().empty());
        // Closes the bundle in each round, so none is left open when the next one is loaded.
        bundle->Unload(true);
    }
}

}  // namespace
