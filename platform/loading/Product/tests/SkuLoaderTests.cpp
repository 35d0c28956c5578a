// The product loader end to end: what it asks the content services for, and how a failed load
// names what failed.
#include "ProductLoadFixture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "engine/scene/bundles/AssetBundle.h"
#include "instructions/AreaRegistration.h"
#include "instructions/Exceptions.h"
#include "instructions/Queries/StepQueries.h"
#include "modelsdk/AreaRegistration.h"
#include "modelsdk/Assets/RequestOperatorAsync.h"
#include "modelsdk/Assets/TextureAsset.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Model/BrickDraft.h"
#include "modelsdk/Utils/DeviceFacts.h"
#include "platform/loading/Product/SkuLoader.h"
#include "testing/AreaRegistration.h"
#include "testing/LoopbackContentServer.h"
#include "testing/SilentServer.h"
#include "testing/TempFolder.h"

// Hands the instruction and model areas' registration functions to the test program; the loads
// below create objects of both areas.
ZORV_TEST_REGISTER_AREAS(&VEXO::QUIBLib::RegisterInstructionTypes, &VEXO::ModelSDK::RegisterModelSdkTypes)

using namespace ZORVPlatform;
using namespace ProductTest;

namespace
{

// Adds editable samples to the shared load fixture. Tests that need broken content change a copy
// and serve that, so the sample tree stays as the other tests expect it.
class SkuLoaderTest : public ProductLoadFixture
{
protected:
    // A copy of the sample tree that a test may change.
    std::filesystem::path CopyOfSamples()
    {
        // Replaces any earlier copy, so a path from a previous call must not be used after this
        // one.
        _copy.emplace("product-loader");
        std::filesystem::copy(SampleDir(), _copy->path(), std::filesystem::copy_options::recursive);
        return _copy->path();
    }

    // Reads the whole text before opening the file for writing, since trunc empties it. The
    // temporary stream closes at the end of its statement, so the new content is complete on disk
    // when this returns.
    static void Rewrite(const std::filesystem::path& file, const std::function<std::string(std::string)>& change)
    {
        const std::string text = change(ReadFile(file.string()));
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }

    // Kept in the fixture rather than in the method so that the folder outlasts the load that
    // reads from it. It stays empty in tests that change nothing.
    std::optional<ZorvTesting::TempFolder> _copy;
};

}  // namespace

// Through the content service over https: one recipe request, then for every sub-model its
// instruction file, misc data, bundle manifest, styled theme and enrichment (the full-portfolio
// one at the address its recipe names, the story ones from the enrichment service in the launch's
// language), and the bricks' bundles once the sub-build's drafts load.
TEST_F(SkuLoaderTest, TheServiceIsAskedForEveryDocumentOfTheProductOnce)
{
    LogCapture log;
    // An asset cached by an earlier test would not be requested again, and the counts below would
    // come out too low.
    Drive(VEXO::ModelSDK::Assets::AssetCache::ClearCache(false));
    // A bundle cache of this test only: a bundle cached by an earlier run would not be asked for.
    ZorvTesting::TempFolder bundles("product-loader-bundles");
    // Remembers the folder when it is constructed, so it must stand before the SetCacheFolder call
    // below, and puts it back however the test ends. It is declared after the temporary folder and
    // therefore destroyed first: the cache stops using that folder before it goes away.
    struct Restore
    {
        std::filesystem::path folder = Engine::AssetBundleCache::CacheFolder();
        ~Restore() { Engine::AssetBundleCache::SetCacheFolder(folder); }
    } restore;
    Engine::AssetBundleCache::SetCacheFolder(bundles.path());
    ZorvTesting::LoopbackContentServer server;
    // Has to be set before the manager loads its configuration, which decides where the product's
    // documents are asked for.
    VEXO::ModelSDK::Storage::BaseEndpoints::LiveConfigurationHost = server.Base();
    BiLoadManager manager(LaunchOptions("en-US"), nullptr);
    // Global data is loaded ahead and its requests are dropped on the next line, so that only the
    // product's own requests are counted.
    Drive(manager.GetGlobalDataAccessor());
    server.ClearRequests();

    auto accessor = LoadProduct(manager, "70001");
    ExpectSampleProduct(*accessor);
    ExpectProgressEndsWithOneCompletion();

    // A multiset keeps repeated targets, so a document requested twice shows up as a count of 2.
    std::multiset<std::string> targets;
    for (const auto& request : server.Requests())
        targets.insert(request.target);
    const std::string platform = "&Platform=" + std::string(VEXO::ModelSDK::VEXOApplication::PlatformTag());
    EXPECT_EQ(targets.count("/api/v1/buildinginstructions?ProductNumber=70001"), 1u);
    // These three documents have the same form of address for every sub-model. The enrichments are
    // checked apart, because TUG1's comes from an address in the recipe and the others from the
    // service.
    for (const std::string id : {"TUG1", "DOCK1", "CRATE1", "CRANE1"})
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(targets.count("/products/70001/models/" + id + ".kordl"), 1u);
        EXPECT_EQ(targets.count("/api/v1/Misc?ProductNumber=70001&ModelId=" + id + "&Revision=1"), 1u);
        EXPECT_EQ(targets.count("/api/v1/assetbundles/specificmanifest?ProductNumber=70001&BuildingInstructionId=" +
                                id + "&Revision=1" + platform),
                  1u);
    }
    EXPECT_EQ(targets.count("/products/70001/enrichment/TUG1.json"), 1u);
    // The launch language "en-US" appears in lower case in the request.
    for (const std::string id : {"DOCK1", "CRATE1", "CRANE1"})
        EXPECT_EQ(targets.count("/api/v1/buildinginstructions/enrichment?ProductNumber=70001&BuildingInstructionId=" +
                                id + "&Revision=1&Language=en-us"),
                  1u)
            << id;
    // All four sub-models use this one theme, and each asks for it itself: four requests for the
    // same address.
    EXPECT_EQ(server.CountOf("/themes/City.json"), 4u);
    // One recipe plus five documents for each of four sub-models makes 21. The exact total also
    // catches a request that none of the checks above looks for.
    EXPECT_EQ(server.Requests().size(), 1u + 4u * 5u);
    // The manifests reached the provider's map.
    auto* manifest =
        dynamic_cast<VEXO::ModelSDK::Storage::BundleManifest*>(accessor->AssetProvider()->Manifest.get());
    // The cast gives null if the provider holds another kind of manifest, and the check on the
    // hashes below needs this one.
    ASSERT_NE(manifest, nullptr);
    for (const auto& subModel : accessor->SkuInfo()->SubModels)
        ASSERT_TRUE(subModel->ManifestAsset && subModel->ManifestAsset->IsComplete()) << subModel->VxId;
    // Shows that the content of the downloaded manifests was merged, not just that the files
    // arrived.
    EXPECT_TRUE(manifest->BrickBundleHashes().count("3001"));

    // The bricks of one sub-model: each geometry's bundle once (and their decorations).
    server.ClearRequests();
    auto crate = accessor->SkuInfo()->FindSubModel("CRATE1");
    std::vector<std::shared_ptr<VEXO::ModelSDK::Entity>> drafts;
    // A set, because bricks that share a geometry must lead to one bundle request together. One
    // brick can also add several geometries.
    std::set<std::string> geometries;
    for (auto* instruction : crate->BuildingExperience()->BuildingInstructions)
        for (auto* brick : VEXO::ModelSDK::SubBuildExtensions::GetBricks(instruction->RootSubBuild))
        {
            // Sticker bricks come with their sheet, not as bricks of their own.
            if (std::any_of(brick->Parts.begin(), brick->Parts.end(), [](const VEXO::QUIBLib::Part* part)
                            { return part && part->PartType == VEXO::QUIBLib::Part::Type::Sticker; }))
                continue;
            drafts.push_back(std::make_shared<VEXO::ModelSDK::Model::BrickDraft>(accessor->AssetProvider(), brick));
            for (const auto& [id, revision] : VEXO::ModelSDK::Model::BrickDraft::GeometryDescriptions(*brick))
                geometries.insert(id);
        }
    ASSERT_FALSE(drafts.empty());
    // Catching here records which download failed, and the request counts below are still
    // compared.
    try
    {
        Drive(VEXO::ModelSDK::RequestOperatorAsync::LoadEntities(drafts));
    }
    catch (...)
    {
        ADD_FAILURE() << DescribeLoadFailure(std::current_exception());
    }
    // One request for each distinct geometry, however many bricks use it. The next check allows
    // only decorations and sticker sheets besides.
    EXPECT_EQ(server.CountOf("/api/v1/bricks/"), geometries.size());
    EXPECT_EQ(server.Requests().size(), server.CountOf("/api/v1/bricks/") + server.CountOf("/api/v1/decorations/") +
                                            server.CountOf("/api/v1/stickersheets/"));
}

// A failed load names the popup and what failed. The recipe and every instruction file are
// required: their failure ends the load with the pipeline's error naming that download; an answer
// that cannot be read ends it with the reader's error and the document's address.
TEST_F(SkuLoaderTest, AFailedLoadNamesWhatFailed)
{
    struct Case
    {
        const char* name;
        bool overService;  // the configuration names the https service (else the sample folder)
        // Serves the content (after the configuration and global data have loaded).
        std::function<void()> serve;
        const char* popup;
        std::vector<std::string> described;  // parts of the description
        bool downloadFailure;                // the pipeline's error (else the reader's)
    };
    // Both servers live outside the case table because the serve functions, which capture them by
    // reference, start or stop them in the middle of a case.
    std::optional<ZorvTesting::LoopbackContentServer> server;
    std::optional<ZorvTesting::SilentServer> silent;
    // Serves a copy of the samples whose recipe `edit` changed.
    const auto serveEditedRecipe = [&](std::function<void(Engine::Json&)> edit)
    {
        const auto root = CopyOfSamples();
        Rewrite(root / "products/70001/recipe.json",
                [&edit](std::string text)
                {
                    Engine::Json recipe = Engine::Json::parse(text);
                    edit(recipe);
                    return recipe.dump();
                });
        ServeFrom("file://" + root.string() + "/");
    };
    // The last field separates two kinds of failure. A cut instruction file or malformed JSON
    // arrives and fails in its reader, which gives false. A missing answer, an empty document or
    // an unusable address counts as a failed download, which gives true.
    const Case cases[] = {
        {"404 recipe", true,
         [&] { server->Fail("/api/v1/buildinginstructions", 404); },
         "SkuFailedPopup", {"/api/v1/buildinginstructions?ProductNumber=70001", "404"}, true},
        {"missing model", true,
         [&] { server->Fail("/products/70001/models/DOCK1.kordl", 404); },
         "SkuFailedPopup", {"/products/70001/models/DOCK1.kordl", "404 Not Found"}, true},
        {"server down", true,
         [&] { server.reset(); },
         "SkuFailedPopup", {"/api/v1/buildinginstructions?ProductNumber=70001", "Cannot connect"}, true},
        {"time-out", false,
         [&]
         {
             silent.emplace();
             ServeFrom(silent->Base());
             // Shortens the wait from 40 seconds to 1 so that the case ends soon. It is set before
             // the load starts and put back at the end of the round.
             VEXO::ModelSDK::Asset::DefaultTimeoutInterval = 1.0f;
         },
         // A tree on a server: the recipe call is asked for as the tree's file.
         "SkuFailedPopup", {"/products/70001/recipe.json", "Request timeout"}, true},
        {"cut instruction file", false,
         [&]
         {
             const auto root = CopyOfSamples();
             Rewrite(root / "products/70001/models/DOCK1.kordl",
                     [](std::string text) { return text.substr(0, text.size() / 2); });
             ServeFrom("file://" + root.string() + "/");
         },
         "SkuFailedPopup", {"products/70001/models/DOCK1.kordl", "line"}, false},
        {"bad recipe JSON", false,
         [&]
         {
             const auto root = CopyOfSamples();
             Rewrite(root / "products/70001/recipe.json", [](std::string text) { return "{\"Building" + text; });
             ServeFrom("file://" + root.string() + "/");
         },
         "SkuFailedPopup", {"products/70001/recipe.json", "parse error at line 2"}, false},
        {"empty recipe file", false,
         [&]
         {
             const auto root = CopyOfSamples();
             Rewrite(root / "products/70001/recipe.json", [](std::string) { return std::string(); });
             ServeFrom("file://" + root.string() + "/");
         },
         "SkuFailedPopup", {"products/70001/recipe.json: the document is empty"}, true},
        {"instruction without address", false,
         [&] { serveEditedRecipe([](Engine::Json& recipe) { recipe["BuildingInstructions"][1]["Url"] = ""; }); },
         "SkuFailedPopup", {"instruction file of sub-model 'Dock' (DOCK1): no address to download from"}, true},
        {"dependency graph without address", false,
         [&]
         {
             serveEditedRecipe(
                 [](Engine::Json& recipe)
                 {
                     // The flag alone makes the graph required: an empty address then fails the
                     // load instead of being passed over.
                     recipe["HasDependencyGraph"] = true;
                     recipe["DependencyGraphUrl"] = "";
                 });
         },
         "SkuFailedPopup", {"dependency graph of product 70001: no address to download from"}, true},
        {"missing dependency graph", false,
         [&]
         {
             serveEditedRecipe(
                 [](Engine::Json& recipe)
                 {
                     recipe["HasDependencyGraph"] = true;
                     // No such file exists in the samples. A file missing from a folder is
                     // reported as 404, just as a server would answer.
                     recipe["DependencyGraphUrl"] = "file:///samples/content/products/70001/graph.json";
                 });
         },
         "SkuFailedPopup", {"products/70001/graph.json", "404"}, true},
        {"instruction at a relative address", false,
         [&]
         {
             // A relative address is refused as it stands; it is not resolved against the address
             // of the recipe.
             serveEditedRecipe([](Engine::Json& recipe)
                               { recipe["BuildingInstructions"][1]["Url"] = "models/DOCK1.kordl"; });
         },
         "SkuFailedPopup", {"models/DOCK1.kordl: not an absolute address"}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // Each case gets a new server, since an earlier one may have been told to fail a path or
        // been stopped.
        server.emplace();
        VEXO::ModelSDK::Storage::BaseEndpoints::LiveConfigurationHost =
            c.overService ? server->Base() : std::string("file:///samples/content");
        BiLoadManager::SetCaches(nullptr, nullptr);  // a configuration naming this case's content
        ServeFrom("file://" + SampleDir() + "/");
        progress.values.clear();
        BiLoadManager manager(LaunchOptions(), nullptr);
        // Making the loader first brings in the configuration and global data from intact content.
        // Only then does serve() break something, so the failure falls into the product load and
        // not into the setup.
        auto loader = Drive(manager.GetSkuLoader({}, "70001", "", ""));
        c.serve();
        std::exception_ptr error;
        try
        {
            Drive(loader->Load(&progress));
        }
        catch (...)
        {
            error = std::current_exception();
        }
        // Must stop the test here: rethrowing an empty exception_ptr further down is undefined
        // behaviour.
        ASSERT_TRUE(error) << "the load did not fail";
        EXPECT_EQ(PopUpIdForLoadFailure(error), c.popup);
        // The draft is passed along so that the description can name the sub-model or product
        // concerned, as in "sub-model 'Dock' (DOCK1)".
        const std::string description = DescribeLoadFailure(error, loader->CurrentSkuDraft().get());
        for (const auto& part : c.described)
            EXPECT_NE(description.find(part), std::string::npos) << description;
        bool download = false;
        // Rethrown only to learn its type. An error of the reader ends in the empty handler and
        // leaves download false, which is then compared with the case.
        try
        {
            std::rethrow_exception(error);
        }
        catch (const VEXO::ModelSDK::RequestOperatorException& failure)
        {
            download = true;
            // The failed download comes first (the exception handler reports that one), the
            // draft last.
            ASSERT_GE(failure.FailedEntities.size(), 2u);
            EXPECT_TRUE(failure.FailedEntities.front()->IsAssetEntity());
            EXPECT_TRUE(failure.FailedEntities.front()->IsFailed());
            EXPECT_EQ(failure.FailedEntities.back(), loader->CurrentSkuDraft());
        }
        catch (...)
        {
        }
        EXPECT_EQ(download, c.downloadFailure);
        // A progress of 1 announces completion, so a failed load must not report it. The values
        // were cleared at the start of the round.
        EXPECT_EQ(std::count(progress.values.begin(), progress.values.end(), 1.0f), 0);
        EXPECT_TRUE(loader->LoadedSkuInfos().empty());
        // The manager is disposed of before the servers and the folder it loads from go away.
        manager.Dispose();
        silent.reset();
        server.reset();
        _copy.reset();
        // The interval is static, so without this the cases after the time-out would run with a
        // limit of one second.
        VEXO::ModelSDK::Asset::DefaultTimeoutInterval = 40.0f;
    }
}

// An answer that arrived but cannot be read says why, not the success status it came with.
TEST(LoadFailureDescription, AnAnswerThatCannotBeReadSaysWhy)
{
    using VEXO::ModelSDK::Asset;
    using VEXO::ModelSDK::AssetArgs;
    using VEXO::ModelSDK::EntityStatus;
    struct Case
    {
        std::shared_ptr<Asset> asset;
        std::int64_t responseCode;
        const char* described;
    };
    // The same status 200 gives different reasons depending on the asset: a texture is "not an
    // image", a JSON document "is empty". With 500 the status itself is the reason.
    const Case cases[] = {
        {std::make_shared<VEXO::ModelSDK::Assets::TextureAsset>(AssetArgs{}), 200,
         "download failed: file:///c/card.png: not an image"},
        {std::make_shared<VEXO::ModelSDK::Assets::JsonAsset>(AssetArgs{}), 200,
         "download failed: file:///c/card.png: the document is empty"},
        {std::make_shared<VEXO::ModelSDK::Assets::JsonAsset>(AssetArgs{}), 500,
         "download failed: file:///c/card.png: HTTP status 500"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.described);
        // Nothing is downloaded here; the fields that a finished request leaves behind are filled
        // in by hand.
        c.asset->RequestedUrl = "file:///c/card.png";
        c.asset->responseCode = c.responseCode;
        // This status tells bad data from a failed transfer: 200 is set up as an answer that
        // arrived but could not be used, 500 as one that failed on the way.
        c.asset->EntityStatus = c.responseCode == 200 ? EntityStatus::FailedData : EntityStatus::FailedNetwork;
        const auto error = std::make_exception_ptr(VEXO::ModelSDK::RequestOperatorException({c.asset}));
        EXPECT_EQ(DescribeLoadFailure(error), c.described);
    }
}

// The recipe request follows the options: a revision asks for the specific recipe of that
// sub-model, a filter for the batch recipe; an unknown product is answered with 204 and does not
// exist, also when the tree is a folder.
TEST_F(SkuLoaderTest, TheRecipeRequestFollowsTheOptions)
{
    {
        // The folder part runs in its own block, so its manager is gone before the configuration
        // is pointed at the server.
        LogCapture log;
        BiLoadManager manager(LaunchOptions(), nullptr);
        try
        {
            LoadProduct(manager, "99999");
            FAIL() << "loaded a product the folder does not hold";
        }
        catch (const PlatformLoadingException& error)
        {
            // The caller gets a PlatformLoadingException that already carries its popup, not the
            // pipeline's error used for other failed downloads.
            EXPECT_EQ(error.PopUpId, "SkuDoesNotExistPopup");
            EXPECT_NE(log.All().find("The SKU does not exist"), std::string::npos);
        }
    }
    ZorvTesting::LoopbackContentServer server;
    VEXO::ModelSDK::Storage::BaseEndpoints::LiveConfigurationHost = server.Base();
    BiLoadManager::SetCaches(nullptr, nullptr);  // a configuration naming the server
    BiLoadManager manager(LaunchOptions(), nullptr);
    Drive(manager.GetGlobalDataAccessor());
    // Making the loaders below sends nothing to the server once global data is there, so the first
    // request recorded is that of the first load.
    server.ClearRequests();
    auto revisioned = Drive(manager.GetSkuLoader({}, "70001", "TUG1", "3"));
    auto filtered = Drive(manager.GetSkuLoader({}, "70001", "", ""));
    // Copies the options of a loader the manager made, so that everything but the filter is set as
    // in a normal launch.
    SkuLoaderOptions batch = filtered->Options();
    // Each pair of id and revision becomes one Instructions parameter joined by an underscore:
    // {"DOCK1", "2"} is sent as Instructions=DOCK1_2.
    batch.SubModelsFilter = {{"TUG1", "1"}, {"DOCK1", "2"}};
    SkuLoader batchLoader(batch, Drive(manager.GetGlobalDataAccessor()), Drive(manager.GetConfigurationAccessor()));
    // The loads run one after the other, the revisioned one first; the check on targets[0] relies
    // on that order.
    for (auto* loader : {revisioned.get(), &batchLoader})
    {
        try
        {
            Drive(loader->Load(&progress));
        }
        catch (...)
        {
            // The sample service has no specific or batch recipes: the requests are the point.
        }
    }
    std::vector<std::string> targets;
    for (const auto& request : server.Requests())
        targets.push_back(request.target);
    ASSERT_GE(targets.size(), 2u);
    EXPECT_EQ(targets[0], "/api/v1/buildinginstructions/specific?ProductNumber=70001&BuildingInstructionId=TUG1&Revision=3");
    // Searched for rather than indexed, because its position depends on how many requests the
    // first load sent.
    EXPECT_NE(std::find(targets.begin(), targets.end(),
                        "/api/v1/buildinginstructions/batchspecific?ProductNumber=70001&Instructions=TUG1_1&Instructions=DOCK1_2"),
              targets.end())
        << targets.back();
}

// A load of one sub-model's revision gets the specific recipe, with that sub-model alone, from the
// content folder and from the content service alike, and loads it completely.
TEST_F(SkuLoaderTest, ARevisionedLoadGetsThatSubModelFromTheFolderAndTheService)
{
    // The loader ends with this lambda while the accessor it returned is still read by the caller,
    // so the accessor must not depend on the loader staying alive.
    const auto loadTug = [this](BiLoadManager& manager) {
        auto loader = Drive(manager.GetSkuLoader({}, "70001", "TUG1", "1"));
        return Drive(loader->Load(&progress));
    };
    const auto expectTugAlone = [](const SkuAssetAccessor& accessor) {
        const auto& sku = *accessor.SkuInfo();
        EXPECT_EQ(sku.Id, "70001");
        // Guards the index below. An ASSERT in a lambda leaves only the lambda, so the other parts
        // of the test still run.
        ASSERT_EQ(sku.SubModels.size(), 1u);
        EXPECT_EQ(sku.SubModels[0]->VxId, "TUG1");
        EXPECT_EQ(sku.SubModels[0]->Revision, "1");
        EXPECT_NE(sku.SubModels[0]->BuildingExperience(), nullptr);
        EXPECT_NE(sku.SubModels[0]->MiscData(), nullptr);
    };
    {
        SCOPED_TRACE("folder");
        BiLoadManager manager(LaunchOptions(), nullptr);
        expectTugAlone(*loadTug(manager));
    }
    {
        SCOPED_TRACE("service");
        ZorvTesting::LoopbackContentServer server;
        VEXO::ModelSDK::Storage::BaseEndpoints::LiveConfigurationHost = server.Base();
        BiLoadManager::SetCaches(nullptr, nullptr);
        BiLoadManager manager(LaunchOptions(), nullptr);
        Drive(manager.GetGlobalDataAccessor());
        // Drops the requests for configuration and global data, leaving those of the revisioned
        // load.
        server.ClearRequests();
        expectTugAlone(*loadTug(manager));
        EXPECT_EQ(server.CountOf("/api/v1/buildinginstructions/specific"), 1u);
        // The shorter prefix also matches the specific request, so requests with a further path
        // part are subtracted. Here that is 1 - 1 = 0; a request for the whole recipe, which
        // continues with "?", would count only in the first number and give 1.
        EXPECT_EQ(server.CountOf("/api/v1/buildinginstructions") - server.CountOf("/api/v1/buildinginstructions/"), 0u)
            << "the product's whole recipe is not asked for";
        // The other sub-models' instruction files stay unrequested, not merely left out of the
        // result.
        EXPECT_EQ(server.CountOf("/products/70001/models/DOCK1"), 0u);
    }
    {
        SCOPED_TRACE("a revision the content does not hold");
        BiLoadManager::SetCaches(nullptr, nullptr);
        // The previous block left the host pointing at a server that is gone by now, so it is set
        // back to the folder, after the caches that could still name that server were dropped.
        VEXO::ModelSDK::Storage::BaseEndpoints::LiveConfigurationHost = "file:///samples/content";
        BiLoadManager manager(LaunchOptions(), nullptr);
        auto loader = Drive(manager.GetSkuLoader({}, "70001", "TUG1", "9"));
        // Only the failure is fixed here, not its type: a revision that is not there must not fall
        // back to the one that is.
        EXPECT_ANY_THROW(Drive(loader->Load(&progress)));
    }
}

TEST_F(SkuLoaderTest, AnUnsupportedInstructionFileVersionAsksForAnAppUpdate)
{
    const auto root = CopyOfSamples();
    // The searched text is 16 characters long, which is the count replaced. If the sample stops
    // containing it, find returns npos and replace throws, so the test fails instead of passing
    // with an unchanged file.
    Rewrite(root / "products/70001/models/DOCK1.kordl", [](std::string text)
            { return text.replace(text.find("versionMajor=\"9\""), 16, "versionMajor=\"99\""); });
    ServeFrom("file://" + root.string() + "/");
    BiLoadManager manager(LaunchOptions(), nullptr);
    try
    {
        LoadProduct(manager, "70001");
        FAIL() << "loaded an instruction file of an unknown version";
    }
    catch (const VEXO::QUIBLib::VersionException&)
    {
        // The version error keeps its own type on the way out of the load, which is how it gets
        // the update popup instead of the general "SkuFailedPopup".
        EXPECT_EQ(PopUpIdForLoadFailure(std::current_exception()), "UpdateAppPopup");
    }
}

TEST_F(SkuLoaderTest, ARecipeWhoseAgeIsNotANumberEndsTheLoadWithItsError)
{
    const auto root = CopyOfSamples();
    // Swaps the 11 characters of "From": "6" for an age that ParseSuitabilityAge refuses. As
    // above, a sample without that text makes replace throw.
    Rewrite(root / "products/70001/recipe.json", [](std::string text)
            { return text.replace(text.find("\"From\": \"6\""), 11, "\"From\": \"six\""); });
    ServeFrom("file://" + root.string() + "/");
    BiLoadManager manager(LaunchOptions(), nullptr);
    // The parser's error reaches the caller as it is, not wrapped in the pipeline's
    // RequestOperatorException.
    EXPECT_THROW(LoadProduct(manager, "70001"), RecipeFormatException);
}

// A full-portfolio enrichment is required: without it the product does not load. A story
// enrichment is optional: without it the sub-model loads with no enrichment data.
TEST_F(SkuLoaderTest, OnlyAFullPortfolioEnrichmentIsRequired)
{
    LogCapture log;
    const auto root = CopyOfSamples();
    // DOCK1's enrichment is a story one, so the product still has to load without it.
    std::filesystem::remove(root / "products/70001/enrichment/DOCK1.json");
    ServeFrom("file://" + root.string() + "/");
    {
        BiLoadManager manager(LaunchOptions(), nullptr);
        auto accessor = LoadProduct(manager, "70001");
        // Only the sub-model whose file is missing goes without data; the other story enrichment
        // and the full-portfolio one are still there.
        EXPECT_EQ(accessor->SkuInfo()->FindSubModel("DOCK1")->EnrichmentData(), nullptr);
        EXPECT_NE(accessor->SkuInfo()->FindSubModel("CRATE1")->EnrichmentData(), nullptr);
        EXPECT_NE(accessor->SkuInfo()->FindSubModel("TUG1")->EnrichmentData(), nullptr);
    }
    // TUG1's enrichment is the full-portfolio one. DOCK1's file stays removed, so the second load
    // meets a missing optional document and a missing required one together.
    std::filesystem::remove(root / "products/70001/enrichment/TUG1.json");
    BiLoadManager manager(LaunchOptions(), nullptr);
    // The loader is made here rather than through LoadProduct because the description needs its
    // current draft after the failure.
    auto loader = Drive(manager.GetSkuLoader({}, "70001", "", ""));
    try
    {
        Drive(loader->Load(&progress));
        FAIL() << "loaded without the required full-portfolio enrichment";
    }
    catch (const VEXO::ModelSDK::RequestOperatorException&)
    {
        const auto description = DescribeLoadFailure(std::current_exception(), loader->CurrentSkuDraft().get());
        EXPECT_NE(description.find("enrichment/TUG1.json"), std::string::npos) << description;
        // The optional enrichment that is missing as well must not be blamed: the description
        // names only the download that ended the load.
        EXPECT_EQ(description.find("DOCK1"), std::string::npos) << description;
    }
}

// The options' animations override reaches every sub-model of the product.
TEST_F(SkuLoaderTest, TheAnimationsOverrideReachesEverySubModel)
{
    BiLoadManager manager(LaunchOptions(), nullptr);
    // This loader is not run; it only supplies complete options to copy.
    auto made = Drive(manager.GetSkuLoader({}, "70001", "", ""));
    // Two different values, so that a default which happens to equal one of them cannot satisfy
    // both rounds.
    for (const auto value : {AnimationsLoadingOverride::FORCE_ANIMATIONS, AnimationsLoadingOverride::DISABLE_ANIMATIONS})
    {
        SkuLoaderOptions options = made->Options();
        options.AnimationsLoadingOverride = value;
        SkuLoader loader(options, Drive(manager.GetGlobalDataAccessor()), Drive(manager.GetConfigurationAccessor()));
        auto accessor = Drive(loader.Load(&progress));
        // Makes sure the loop below has all four sub-models to check; over an empty list it would
        // pass without testing anything.
        ASSERT_EQ(accessor->SkuInfo()->SubModels.size(), 4u);
        for (const auto& subModel : accessor->SkuInfo()->SubModels)
            EXPECT_EQ(subModel->AnimationsLoadingOverride, value) << subModel->VxId;
    }
}
