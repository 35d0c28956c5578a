/*
 * Checks which address a provider operation gives its asset and whether it marks the asset for the
 * disk cache. Assets are built and inspected here but never handed to a request layer. The fixture
 * points the engine's process-wide paths at a temporary folder and fills an endpoint table, and
 * Make builds a provider over both for the load methods a test picks. A table of rows covers the
 * regular addresses, a second test covers null results, exceptions and rejected paths, and the
 * last one covers the size put into story image addresses. The engine paths and the quality
 * manager are shared state, so tests set them before building assets.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/Application.h"
#include "engine/scene/Resources.h"
#include "engine/scene/device/Screen.h"
#include "modelsdk/Providers/IZorvVesskService.h"
#include "modelsdk/Providers/QUIBUrlSanitize.h"
#include "platform/loading/Providers/ZorvAssetProvider.h"
#include "platform/loading/Quality/QualityManager.h"
#include "testing/ModelSdkLogCapture.h"
#include "testing/TempFolder.h"

namespace
{

using namespace ZORVPlatform::Providers;
using VEXO::ModelSDK::ServiceBackend;
using VEXO::ModelSDK::WebBackend;
using LM = VEXO::ModelSDK::LoadMethod;

// Answers every header request with none, so a provider can be given a token service without any
// credentials existing.
class NoTokens : public ZORVPlatform::Vessk::IZorvVesskService
{
public:
    std::optional<VEXO::ModelSDK::OrderedStringMap> GetAuthHeader(const std::string&,
                                                                  const std::optional<VEXO::ModelSDK::OrderedStringMap>&,
                                                                  ServiceBackend) override
    {
        return std::nullopt;
    }
};

// The engine's paths are static state, so they are set again for each test, while the endpoint
// table is a new object each time and can be changed by one test without reaching the next.
class ZorvAssetProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder object has to live as long as the test: root is only a copy of its path and
        // does not keep the folder.
        _temp.emplace("zorv-provider");
        root = _temp->path();
        std::filesystem::create_directories(root / "StreamingAssets");
        std::filesystem::create_directories(root / "res");
        Engine::Application::SetStreamingAssetsPath(root / "StreamingAssets");
        Engine::Application::SetDataPath(root / "Data");
        // Search paths left by an earlier test go first, so that the res folder is the only place
        // a resource can be found.
        Engine::Resources::Reset();
        Engine::Resources::ClearSearchPaths();
        Engine::Resources::AddSearchPath(root / "res");
        // The temporary stream closes at the end of this statement, so the document is complete on
        // disk before a provider is built.
        std::ofstream(root / "res" / "P1_enrichment.json") << "{}";
        VEXO::ModelSDK::QUIBUrlSanitize::InstallStreamingUrlMapper();
        endpoints = std::make_shared<VEXO::ZORV::ZorvEndpoints>(ServiceBackend::PRODUCTION);
        // The base ends in a slash and the expected addresses continue with api/v1, so joining the
        // two must not double the slash.
        endpoints->AddService(ServiceBackend::PRODUCTION, "https://svc.test/");
        // Sticker rotations, performance configs and product data are expected at these registered
        // addresses; the other service documents are expected under the service base above.
        endpoints->AddEndpoint("stickersrotation", "https://assets.test/rotations.xml");
        endpoints->AddEndpoint("sku_performance_configs", "https://assets.test/perf.json");
        endpoints->AddEndpoint("ravapp_products", "https://products.test/p");
    }
    void TearDown() override
    {
        // The engine lets go of the folder before the folder itself is dropped, so no search path
        // outlives it.
        Engine::Resources::ClearSearchPaths();
        Engine::Resources::Reset();
        _temp.reset();
    }

    // Takes the recipes method first, although the constructor wants the configuration method
    // first. The resources method is fixed to WEB, so a row with STREAMING_ASSETS that still
    // expects a web address shows an operation that does not follow the recipes method.
    std::shared_ptr<ZorvAssetProvider> Make(LM recipes, LM config = LM::WEB, bool saveToDisk = false)
    {
        return std::make_shared<ZorvAssetProvider>(config, recipes, LM::WEB, WebBackend::LIVE, nullptr, endpoints,
                                                   true, std::make_shared<NoTokens>(), "en-us", saveToDisk);
    }
    std::string Streaming() const { return (root / "StreamingAssets").string(); }

    // Optional so that SetUp and TearDown decide when the folder starts and ends, not the
    // fixture's own lifetime.
    std::optional<ZorvTesting::TempFolder> _temp;
    std::filesystem::path root;
    std::shared_ptr<VEXO::ZORV::ZorvEndpoints> endpoints;
};

using Operation = std::function<std::shared_ptr<VEXO::ModelSDK::Asset>(ZorvAssetProvider&)>;

// One operation with the recipes load method it runs under: the address it requests (web: as sent,
// queries in order and encoded; local: the path), and whether the asset is marked for the disk cache
// with the provider's save-to-disk switch off and on.
struct Row
{
    std::string name;
    LM recipes;
    // The common return type lets product data, which comes back as a JSON asset, sit in the same
    // table.
    Operation make;
    // An empty address stands for a rejected name, and the test then also expects the rejection in
    // the log.
    std::string url;
    // The defaults describe an asset that follows the switch. A row with true here is marked
    // either way, and a row with false for both is never marked.
    bool savedWhenOff = false;
    bool savedWhenOn = true;
};

TEST_F(ZorvAssetProviderTest, EveryOperation)
{
    const std::string s = "https://svc.test/api/v1";
    const std::string st = Streaming();
    // Some values traced: the pairs a/1 and b&c/2 become Instructions=a_1 and
    // Instructions=b%26c_2, one parameter per pair, joined by an underscore and encoded. The
    // locale EN-GB is sent in lower case. A shipped copy of product P, sub-model M and path A is
    // P_M_A.png, while a video cover's suffix follows without an underscore, as in
    // P_M_AVideoCover.png.
    const std::vector<Row> rows = {
        // global data
        {"sticker rotations", LM::WEB, [](auto& p) { return p.StickerRotationsAsset(); }, "https://assets.test/rotations.xml"},
        {"performance configs", LM::WEB, [](auto& p) { return p.SkuPerformanceConfigAsset(); }, "https://assets.test/perf.json"},
        {"conflicting elements", LM::WEB, [](auto& p) { return p.ConflictingElementsAsset(); }, s + "/conflictingelements"},
        {"material library", LM::STREAMING_ASSETS, [](auto& p) { return p.MaterialLibraryAsset(); }, s + "/SpecialMaterials"},
        {"survey card", LM::WEB, [](auto& p) { return p.NpsCardTextureAsset("https://img.test/n.png"); }, "https://img.test/n.png"},
        // product documents: product numbers and ids are encoded, so a value cannot add a parameter
        {"recipe", LM::WEB, [](auto& p) { return p.SkuRecipeAsset("7 0&Instructions=x"); },
         s + "/buildinginstructions?ProductNumber=7%200%26Instructions%3Dx"},
        {"specific recipe", LM::WEB, [](auto& p) { return p.SpecificBIRecipeAsset("P1", "M/1", "2"); },
         s + "/buildinginstructions/specific?ProductNumber=P1&BuildingInstructionId=M%2F1&Revision=2"},
        {"batch recipe", LM::WEB, [](auto& p) { return p.BatchSpecificBIRecipeAsset("P1", {{"a", "1"}, {"b&c", "2"}}); },
         s + "/buildinginstructions/batchspecific?ProductNumber=P1&Instructions=a_1&Instructions=b%26c_2", false, false},
        {"misc data", LM::WEB, [](auto& p) { return p.MiscDataAsset("P1", "M1", "2"); },
         s + "/Misc?ProductNumber=P1&ModelId=M1&Revision=2"},
        {"misc upload", LM::WEB, [](auto& p) { return p.MiscPostDataAsset("P1", "M1", "2", Engine::Json::object()); },
         VEXO::ZORV::ZorvEndpoints::MiscDataSaveUrl, false, false},
        {"enrichment", LM::WEB, [](auto& p) { return p.StoryEnrichmentAsset("P1", "M1", "2", "EN-GB"); },
         s + "/buildinginstructions/enrichment?ProductNumber=P1&BuildingInstructionId=M1&Revision=2&Language=en-gb"},
        {"portfolio enrichment", LM::WEB, [](auto& p) { return p.FullPortfolioEnrichmentAsset("https://svc.test/e?Revision=3", "P1"); },
         "https://svc.test/e?Revision=3"},
        {"styled theme", LM::WEB, [](auto& p) { return p.StyledThemeAsset("https://svc.test/theme"); }, "https://svc.test/theme"},
        {"dependency graph", LM::WEB, [](auto& p) { return p.DependencyGraphAsset("https://svc.test/graph"); }, "https://svc.test/graph"},
        {"product data", LM::WEB, [](auto& p) { return p.GetProductDataAsset("P 1"); },
         "https://products.test/p/P%201?culture=en-us&market=us", false, false},
        {"sub-model", LM::WEB, [](auto& p) { return p.SubmodelAsset("https://files.test/m.kordl", "P1"); }, "https://files.test/m.kordl"},
        // images and sound (the image providers mark their assets themselves)
        {"product image", LM::WEB, [](auto& p) { return p.SkuTextureAsset("https://img.test/c.png", "P1"); }, "https://img.test/c.png", true},
        {"path image", LM::WEB, [](auto& p) { return p.PathTextureAsset("https://img.test/p.png", "P1"); }, "https://img.test/p.png", true},
        {"box image", LM::WEB, [](auto& p) { return p.BoxImageTextureAsset("https://img.test/b.png", "P1", 512); },
         "https://img.test/b.png?autocrop=0&width=512"},
        {"franchise image", LM::WEB, [](auto& p) { return p.FranchiseTextureAsset("https://img.test/f.png"); }, "https://img.test/f.png", true},
        {"video image", LM::WEB, [](auto& p) { return p.PathVideoTextureAsset("https://img.test/v.png", "P1"); }, "https://img.test/v.png", true},
        {"choice image", LM::STREAMING_ASSETS, [](auto& p) { return p.ChoiceTextureAsset("https://img.test/cm.png"); }, "https://img.test/cm.png", true},
        {"sound", LM::STREAMING_ASSETS, [](auto& p) { return p.AudioAsset("https://snd.test/a.mp3"); }, "https://snd.test/a.mp3"},
        // names of the shipped copies: from the product number and the names, under the product's folder
        {"cover copy", LM::STREAMING_ASSETS, [](auto& p) { return p.TextureCoverAsset("M", "A", "https://ignored.test/x.png", "P"); },
         st + "/Skus/P/P_M_A.png", true},
        {"sub-model cover copy", LM::STREAMING_ASSETS, [](auto& p) { return p.TextureSubModelCoverAsset("M", "https://ignored.test", "P"); },
         st + "/Skus/P/P_M.png", true},
        {"sub-model cover web", LM::WEB, [](auto& p) { return p.TextureSubModelCoverAsset("M", "https://img.test/m.png", "P"); },
         "https://img.test/m.png", true},
        {"path video cover copy", LM::STREAMING_ASSETS, [](auto& p) { return p.PathVideoTextureCoverAsset("M", "A", "", "P"); },
         st + "/Skus/P/P_M_AVideoCover.png"},
        {"model video cover copy", LM::STREAMING_ASSETS, [](auto& p) { return p.PathVideoTextureAsset("M", "https://ignored.test", "P"); },
         st + "/Skus/P/P_MModelVideoCover.png"},
        {"sub-model copy", LM::STREAMING_ASSETS, [](auto& p) { return p.SubmodelAsset("M", "https://ignored.test/m.kordl", "P"); },
         st + "/Skus/P/P_M.xml"},
        {"sub-model by name on the web", LM::WEB, [](auto& p) { return p.SubmodelAsset("M", "https://files.test/m.kordl", "P"); },
         "https://files.test/m.kordl"},
        // names that would leave the folder give an empty path (the asset fails)
        {"cover copy of a climbing name", LM::STREAMING_ASSETS, [](auto& p) { return p.TextureCoverAsset("..", "A", "u", "P"); }, "", true},
        {"sub-model copy of a path name", LM::STREAMING_ASSETS, [](auto& p) { return p.SubmodelAsset("a/../../b", "u", "P"); }, ""},
        {"copy of a climbing product", LM::STREAMING_ASSETS, [](auto& p) { return p.PathVideoTextureAsset("M", "u", "../../etc"); }, ""},
    };
    for (const bool saveToDisk : {false, true})
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.name + (saveToDisk ? " (save to disk)" : ""));
            // A new capture for each row, opened before the operation runs, so a rejection logged
            // by one row cannot satisfy another.
            ZorvTesting::ModelSdkLogCapture log;
            auto provider = Make(row.recipes, LM::WEB, saveToDisk);
            auto asset = row.make(*provider);
            // Stops the test on a null asset, since the checks below dereference it.
            ASSERT_NE(asset, nullptr);
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. Local paths and the empty address both take the other branch.
            const bool web = row.url.rfind("https://", 0) == 0;
            if (web)
            {
                // The built address includes the query as it is sent. The fallback text matches no
                // row, so an address that cannot be built fails with a readable message.
                EXPECT_EQ(asset->BuildUrl().value_or("<invalid>"), row.url);
            }
            else
            {
                EXPECT_EQ(asset->Args.FullUrl, row.url);
            }
            if (row.url.empty())
            {
                EXPECT_GE(log.Count("Unsafe path from content rejected"), 1);
            }
            EXPECT_EQ(asset->Args.SaveToDisk, saveToDisk ? row.savedWhenOn : row.savedWhenOff);
        }
    }
}

TEST_F(ZorvAssetProviderTest, LoadMethodsAndNames)
{
    auto web = Make(LM::WEB);
    // The table makes the same call under STREAMING_ASSETS and gets a file path, because there the
    // name comes from the parts and the empty URL is not used.
    EXPECT_EQ(web->PathVideoTextureCoverAsset("M", "A", "", "P"), nullptr) << "no cover to fetch";
    // The scheme is recognised in any case, and the address comes back with its capitals kept.
    EXPECT_EQ(web->GetFullUrl("HTTPS://Img.test/a.png", "P"), "HTTPS://Img.test/a.png");
    EXPECT_EQ(web->GetFullUrl("images/a.png", "P"), "images/a.png");
    EXPECT_FALSE(web->IsOnProtectedEnvironment());
    EXPECT_EQ(web->ZorvEndpoints(), endpoints);
    EXPECT_EQ(web->Market, "us");

    auto streaming = Make(LM::STREAMING_ASSETS);
    EXPECT_EQ(streaming->GetFullUrl("images/a.png", "P"), Streaming() + "/Skus/P/images/a.png");
    // From Skus/P this path would climb to StreamingAssets/a.png, which is outside the product's
    // folder.
    EXPECT_EQ(streaming->GetFullUrl("../../a.png", "P"), "");
    // The product number is checked as well: Skus/.. would be the streaming folder itself.
    EXPECT_EQ(streaming->GetFullUrl("a.png", ".."), "");

    // Enrichment from the resources, whatever the recipes' method.
    streaming->LoadEnrichmentFromResources = true;
    // The expected value is a resource name, without folder or extension. The portfolio call below
    // gets the same name, so its URL is ignored in this mode.
    EXPECT_EQ(streaming->StoryEnrichmentAsset("P1", "M1", "2", "en-us")->Args.FullUrl, "P1_enrichment");
    EXPECT_EQ(streaming->FullPortfolioEnrichmentAsset("https://svc.test/e", "P1")->Args.FullUrl, "P1_enrichment");

    // No asset for the load method: an error (none for the batch recipe).
    auto none = Make(LM::NONE, LM::NONE);
    // This failure comes from the configuration method and the next from the recipes method, so
    // both need to be NONE here.
    EXPECT_THROW(none->StickerRotationsAsset(), NoAssetForLoadMethodException);
    EXPECT_THROW(none->SkuRecipeAsset("P1"), NoAssetForLoadMethodException);
    // Unlike the single recipe, the batch recipe and the product data report a missing asset as
    // null, so their callers have to check for it.
    EXPECT_EQ(none->BatchSpecificBIRecipeAsset("P1", {}), nullptr);
    EXPECT_EQ(none->GetProductDataAsset("P1"), nullptr);
    // An override method replaces the configuration method.
    EXPECT_EQ(none->StickerRotationsAsset(LM::STREAMING_ASSETS)->Args.FullUrl,
              Streaming() + "/Text/sticker_rotations.xml");

    auto protectedEndpoints = std::make_shared<VEXO::ZORV::ZorvEndpoints>(ServiceBackend::PROTECTED);
    // Built directly because Make fixes the endpoints and the culture. The web environment is LIVE
    // as in the other providers, so the protected answer does not come from that argument.
    ZorvAssetProvider onProtected(LM::WEB, LM::WEB, LM::WEB, WebBackend::LIVE, nullptr, protectedEndpoints, false,
                                  nullptr, "de-de", false);
    EXPECT_TRUE(onProtected.IsOnProtectedEnvironment());
    EXPECT_EQ(onProtected.Culture, "de-de");
}

}  // namespace

namespace
{

// A story image is asked for at the base screen size: the quality manager's screen-size override
// when one is set, else the screen's own size.
TEST_F(ZorvAssetProviderTest, StoryImagesAreAskedForAtTheBaseScreenSize)
{
    using ZORVPlatform::Rendering::QualityManager;
    // The quality manager is one instance for the whole process, so the current one is kept and
    // put back at the end.
    const auto saved = QualityManager::Instance();
    Engine::Screen::SetResolution(1920, 1080);
    auto quality = std::make_shared<QualityManager>(
        QualityManager::CurrentDevice(), [] { return ZORVPlatform::Rendering::AssetSizeStatistics{}; });
    QualityManager::SetInstance(quality);
    auto provider = Make(LM::WEB);
    // The address already carries a size, so the checks show that width=1 and height=2 are
    // replaced where they stand and not added a second time.
    const std::string url = "https://img.test/story.png?width=1&height=2";
    EXPECT_EQ(provider->StoryAsset(url, "P1", LM::WEB)->Args.FullUrl,
              "https://img.test/story.png?width=1920&height=1080");
    // The provider is not rebuilt after this change, so the size must be read on each call and not
    // kept from construction.
    quality->SetScreenSizeOverride(1280, 720);
    EXPECT_EQ(provider->StoryAsset(url, "P1", LM::WEB)->Args.FullUrl,
              "https://img.test/story.png?width=1280&height=720");
    QualityManager::SetInstance(saved);
}

}  // namespace
