#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "engine/core/PlayerLoop.h"
#include "engine/scene/bundles/AssetBundle.h"
#include "engine/web/WebRequestTransport.h"
#include "modelsdk/Assets/EngineAssetWebRequest.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Providers/Storage.h"
#include "modelsdk/Model/BrickDraft.h"
#include "modelsdk/Assets/AssetSizeMonitor.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "platform/loading/Product/BiLoadManager.h"
#include "platform/loading/Config/ContentRoot.h"
#include "platform/loading/Product/ZorvCompatibility.h"
#include "testing/LoopbackContentServer.h"
#include "testing/TempFolder.h"
#include "ProductTestSupport.h"
#include "ProductLoadFixture.h"
#include "SampleContentServer.h"

using namespace ZORVPlatform;
using namespace ProductTest;

namespace
{

// Caches whose loads are counted and never touch the network.
class CountingCaches
{
public:
    CountingCaches()
    {
        configuration = std::make_shared<ConfigurationAccessorCache>(
            [this](const ConfigurationLoaderOptions&, std::shared_ptr<Vessk::IZorvVesskService>,
                   Engine::CancellationToken) -> Engine::Task<std::shared_ptr<ConfigurationAccessor>>
            {
                ++configurationLoads;
                if (failConfiguration)
                    throw std::runtime_error("configuration unavailable");
                co_return std::make_shared<ConfigurationAccessor>();
            });
        globalData = std::make_shared<GlobalDataAccessorCache>(
            [this](const ConfigurationAccessor&, bool, Engine::CancellationToken) -> Engine::Task<GlobalDocuments>
            {
                ++globalDataLoads;
                GlobalDocuments documents;
                documents.StickerRotations = ReadFile(SampleDir() + "/globaldata/stickersrotation.xml");
                documents.SkuPerformanceConfig = ReadFile(SampleDir() + "/globaldata/sku_performance_configs.json");
                co_return documents;
            });
        BiLoadManager::SetCaches(configuration, globalData);
    }
    ~CountingCaches() { BiLoadManager::SetCaches(nullptr, nullptr); }

    std::shared_ptr<ConfigurationAccessorCache> configuration;
    std::shared_ptr<GlobalDataAccessorCache> globalData;
    int configurationLoads = 0;
    int globalDataLoads = 0;
    bool failConfiguration = false;
};


template <class T>
T Now(const Engine::Task<T>& task)
{
    EXPECT_TRUE(task.IsCompleted());
    return task.Result();
}

}  // namespace

TEST(BiLoadManager, EveryLoaderIsRecordedAndDisposedOnce)
{
    CountingCaches caches;
    BiLoadManager manager(LaunchOptions(), nullptr);
    EXPECT_NE(manager.Persistence(), nullptr);
    manager.Dispose();  // nothing made yet: nothing happens
    auto first = Now(manager.GetSkuLoader({}, "70001", "", ""));
    auto second = Now(manager.GetSkuLoader({}, "70001", "", ""));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    ASSERT_EQ(manager.SkuLoaders().size(), 2u);
    EXPECT_EQ(manager.SkuLoaders()[0], first);
    EXPECT_EQ(first->Options().SkuId, "70001");
    // The second request is served by the caches.
    EXPECT_EQ(caches.configurationLoads, 1);
    EXPECT_EQ(caches.globalDataLoads, 1);
    manager.Dispose();
    EXPECT_TRUE(manager.SkuLoaders().empty());
    manager.Dispose();
}

TEST(BiLoadManager, TheNextLaunchWithEqualOptionsGetsTheSameAccessors)
{
    CountingCaches caches;
    std::shared_ptr<ConfigurationAccessor> configuration;
    std::shared_ptr<GlobalDataAccessor> globalData;
    {
        BiLoadManager launch(LaunchOptions("en-us"), nullptr);
        configuration = Now(launch.GetConfigurationAccessor());
        globalData = Now(launch.GetGlobalDataAccessor());
        launch.Dispose();
    }
    BiLoadManager next(LaunchOptions("EN-US"), nullptr);
    EXPECT_EQ(Now(next.GetConfigurationAccessor()), configuration);
    EXPECT_EQ(Now(next.GetGlobalDataAccessor()), globalData);
    EXPECT_EQ(caches.configurationLoads, 1);
    EXPECT_EQ(caches.globalDataLoads, 1);

    BiLoadManager otherLocale(LaunchOptions("de-de"), nullptr);
    EXPECT_NE(Now(otherLocale.GetConfigurationAccessor()), configuration);
    EXPECT_EQ(caches.configurationLoads, 2);
}

TEST(BiLoadManager, DisableBagsReachesExistingAndLaterLoaders)
{
    CountingCaches caches;
    BiLoadManager manager(LaunchOptions(), nullptr);
    auto before = Now(manager.GetSkuLoader({}, "70001", "", ""));
    EXPECT_FALSE(before->Options().DisableBags.has_value());
    manager.DisableBags(true);
    EXPECT_EQ(before->Options().DisableBags, std::optional<bool>(true));
    auto after = Now(manager.GetSkuLoader({}, "70001", "", ""));
    EXPECT_EQ(after->Options().DisableBags, std::optional<bool>(true));
    manager.DisableBags(false);
    EXPECT_EQ(before->Options().DisableBags, std::optional<bool>(false));
    EXPECT_EQ(after->Options().DisableBags, std::optional<bool>(false));
}

TEST(BiLoadManager, SubBuildLoadersCarryTheLaunchSwitches)
{
    CountingCaches caches;
    struct Loader : ISubBuildLoader
    {
        SubBuildLoaderArgs args;
    };
    SkuAssetAccessor::SetSubBuildLoaderFactory(
        [](SubBuildLoaderArgs args)
        {
            auto loader = std::make_shared<Loader>();
            loader->args = std::move(args);
            return loader;
        });
    BiLoadManager manager(LaunchOptions(), nullptr);
    manager.DisableBags(true);
    auto subModel = std::make_shared<SubModelInfo>();
    auto loader = std::dynamic_pointer_cast<Loader>(Now(manager.GetSubBuildLoader(subModel, "70001")));
    SkuAssetAccessor::SetSubBuildLoaderFactory(nullptr);
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->args.SubModel, subModel);
    EXPECT_EQ(loader->args.SkuId, "70001");
    EXPECT_EQ(loader->args.DisableBags, std::optional<bool>(true));
    EXPECT_EQ(loader->args.GlobalDataAccessor, caches.globalData->Accessor());
}

TEST(BiLoadManager, AFailedConfigurationRecordsNoLoaderAndIsTriedAgain)
{
    CountingCaches caches;
    caches.failConfiguration = true;
    BiLoadManager manager(LaunchOptions(), nullptr);
    auto failed = manager.GetSkuLoader({}, "70001", "", "");
    ASSERT_TRUE(failed.IsFaulted());
    EXPECT_THROW(failed.Result(), std::runtime_error);
    EXPECT_TRUE(manager.SkuLoaders().empty());
    caches.failConfiguration = false;
    EXPECT_NE(Now(manager.GetSkuLoader({}, "70001", "", "")), nullptr);
    EXPECT_EQ(caches.configurationLoads, 2);
}

// A manager disposed, or destroyed, while a loader request waits for the configuration (the
// experience ends during its first load): the request ends cancelled once the configuration has
// come, records no loader and does not touch the manager.
TEST(BiLoadManager, ALoaderRequestOfADisposedManagerEndsCancelled)
{
    for (const bool destroy : {false, true})
    {
        SCOPED_TRACE(destroy ? "destroyed" : "disposed");
        Engine::PlayerLoop::Reset(true);
        CountingCaches caches;
        Engine::CompletionSource<std::shared_ptr<ConfigurationAccessor>> configuration;
        BiLoadManager::SetCaches(
            std::make_shared<ConfigurationAccessorCache>(
                [configuration](const ConfigurationLoaderOptions&, std::shared_ptr<Vessk::IZorvVesskService>,
                                Engine::CancellationToken) { return configuration.Task(); }),
            caches.globalData);
        auto manager = std::make_unique<BiLoadManager>(LaunchOptions(), nullptr);
        auto request = manager->GetSkuLoader({}, "70001", "", "");
        ASSERT_FALSE(request.IsCompleted());
        if (destroy)
            manager.reset();
        else
            manager->Dispose();
        configuration.TrySetResult(std::make_shared<ConfigurationAccessor>());
        for (int i = 0; i < 10 && !request.IsCompleted(); ++i)
            Engine::PlayerLoop::Instance().Tick(0.01f);
        ASSERT_TRUE(request.IsCompleted());
        EXPECT_THROW(request.Result(), Engine::OperationCanceledException);
        if (manager)
        {
            EXPECT_TRUE(manager->SkuLoaders().empty());
        }
    }
}

// The process-wide caches replaced (SetCaches: a composition with a new content root) while a
// request waits for the configuration or the global data: the waiting request finishes in the cache
// it asked, which stays alive until then instead of being freed under it.
TEST(BiLoadManager, ACacheReplacedWhileARequestWaitsLivesUntilTheRequestEnds)
{
    for (const bool globalData : {false, true})
    {
        SCOPED_TRACE(globalData ? "global data" : "configuration");
        Engine::PlayerLoop::Reset(true);
        CountingCaches counting;
        Engine::CompletionSource<std::shared_ptr<ConfigurationAccessor>> configuration;
        Engine::CompletionSource<GlobalDocuments> documents;
        std::weak_ptr<void> asked;
        if (globalData)
        {
            auto waiting = std::make_shared<GlobalDataAccessorCache>(
                [documents](const ConfigurationAccessor&, bool, Engine::CancellationToken)
                { return documents.Task(); });
            asked = waiting;
            BiLoadManager::SetCaches(counting.configuration, std::move(waiting));
        }
        else
        {
            auto waiting = std::make_shared<ConfigurationAccessorCache>(
                [configuration](const ConfigurationLoaderOptions&, std::shared_ptr<Vessk::IZorvVesskService>,
                                Engine::CancellationToken) { return configuration.Task(); });
            asked = waiting;
            BiLoadManager::SetCaches(std::move(waiting), counting.globalData);
        }
        BiLoadManager manager(LaunchOptions(), nullptr);
        auto configurationRequest = manager.GetConfigurationAccessor();
        auto globalDataRequest = manager.GetGlobalDataAccessor();
        ASSERT_FALSE(globalDataRequest.IsCompleted());

        BiLoadManager::SetCaches(counting.configuration, counting.globalData);
        ASSERT_FALSE(asked.expired()) << "the cache a request waits in was freed";
        if (globalData)
        {
            GlobalDocuments loaded;
            loaded.StickerRotations = ReadFile(SampleDir() + "/globaldata/stickersrotation.xml");
            documents.TrySetResult(std::move(loaded));
        }
        else
        {
            configuration.TrySetResult(std::make_shared<ConfigurationAccessor>());
        }
        for (int i = 0; i < 10 && !globalDataRequest.IsCompleted(); ++i)
            Engine::PlayerLoop::Instance().Tick(0.01f);
        ASSERT_TRUE(configurationRequest.IsCompleted());
        EXPECT_NE(configurationRequest.Result(), nullptr);
        ASSERT_TRUE(globalDataRequest.IsCompleted());
        EXPECT_NE(globalDataRequest.Result(), nullptr);
    }
}

TEST(BiLoadManager, PerformanceConfigsNeedNoManagerAndFillTheCaches)
{
    CountingCaches caches;
    LoadArgs args;
    ZorvAppSettings settings;
    auto configs = Now(BiLoadManager::GetSkuPerformanceConfig(ConfigurationLoaderOptions(&args, &settings),
                                                              GlobalDataAccessorCacheOptions(&args, &settings),
                                                              nullptr));
    ASSERT_EQ(configs.size(), 2u);
    EXPECT_EQ(configs[0].SkuId, "70001");
    // The launch that follows with the same options downloads nothing more.
    BiLoadManager manager(BiLoadManagerOptions(args, settings), nullptr);
    Now(manager.GetSkuLoader({}, "70001", "", ""));
    EXPECT_EQ(caches.configurationLoads, 1);
    EXPECT_EQ(caches.globalDataLoads, 1);
}

// ---- end to end: configuration, global data, recipe and every sub-model's documents -----------

namespace
{
class ManagerEndToEnd : public ProductLoadFixture
{
protected:
    // Steps the load of `loader` (bounded) until its recipe was read and the sub-models' documents
    // download, or the load ended.
    template <class Loader, class Task>
    void StepUntilTheRecipeIsRead(Loader& loader, const Task& task)
    {
        for (int i = 0; i < 1000 && !task.IsCompleted() && loader->CurrentSkuDraft()->SubModels().empty();
             ++i)
        {
            _now += 0.01;
            _transport.Pump(0.01);
            _op->Update();
            Engine::PlayerLoop::Instance().Tick(0.01f);
        }
    }
    // Serves a copy of the samples in `temp` whose crate holds a loose bag of `bricks` (refs).
    void ServeWithLooseBag(const ZorvTesting::TempFolder& temp, std::initializer_list<const char*> bricks)
    {
        const auto root = temp.path();
        std::filesystem::copy(SampleDir(), root, std::filesystem::copy_options::recursive);
        const auto model = root / "products/70001/models/CRATE1.kordl";
        std::string bag = R"(<LooseBag uuid="CRATE1-loose" name="loose">)";
        for (const char* brick : bricks)
            bag += std::string(R"(<Brick brickRef=")") + brick + R"(" />)";
        std::string text = ReadFile(model.string());
        text.replace(text.find("</Bags>"), 7, bag + "</LooseBag></Bags>");
        std::ofstream(model, std::ios::binary | std::ios::trunc) << text;
        ServeFrom("file://" + root.string() + "/");
    }
};
}  // namespace

TEST_F(ManagerEndToEnd, LoadsTheSampleProductFromFileUrls)
{
    BiLoadManager manager(LaunchOptions(), nullptr);
    auto accessor = LoadProduct(manager, "70001");
    ASSERT_NE(accessor, nullptr);
    ExpectSampleProduct(*accessor);
    ExpectProgressEndsWithOneCompletion();
    EXPECT_FALSE(Drive(manager.GetGlobalDataAccessor())->StickerRotations.empty());
    manager.Dispose();
}

TEST_F(ManagerEndToEnd, LoadsTheSampleProductFromALoopbackServer)
{
    ContentServer server(SampleDir());
    ServeFrom(server.Base());
    BiLoadManager manager(LaunchOptions(), nullptr);
    auto accessor = LoadProduct(manager, "70001");
    ExpectSampleProduct(*accessor);
    ExpectProgressEndsWithOneCompletion();
    EXPECT_GT(server.Requests(), 0);
}

TEST_F(ManagerEndToEnd, AProductTheServiceAnswersWith204DoesNotExist)
{
    LogCapture log;
    ContentServer server(SampleDir());
    ServeFrom(server.Base());
    BiLoadManager manager(LaunchOptions(), nullptr);
    try
    {
        LoadProduct(manager, "99999");
        FAIL() << "loaded a product the service does not know";
    }
    catch (const PlatformLoadingException& error)
    {
        EXPECT_EQ(error.PopUpId, "SkuDoesNotExistPopup");
    }
    EXPECT_EQ(std::count(progress.values.begin(), progress.values.end(), 1.0f), 0);
    // Nothing was built, so the loader holds no product.
    ASSERT_EQ(manager.SkuLoaders().size(), 1u);
    EXPECT_TRUE(manager.SkuLoaders()[0]->LoadedSkuInfos().empty());
}

TEST_F(ManagerEndToEnd, AnUnsupportedModelFormatVersionAsksForAnAppUpdate)
{
    ZorvTesting::TempFolder temp("manager-version");
    const auto root = temp.path();
    std::filesystem::copy(SampleDir(), root, std::filesystem::copy_options::recursive);
    const auto model = root / "products/70001/models/TUG1.kordl";
    std::string text = ReadFile(model.string());
    text.replace(text.find("versionMajor=\"9\""), 16, "versionMajor=\"42\"");
    std::ofstream(model, std::ios::binary | std::ios::trunc) << text;
    ServeFrom("file://" + root.string() + "/");

    BiLoadManager manager(LaunchOptions(), nullptr);
    try
    {
        LoadProduct(manager, "70001");
        FAIL() << "loaded an instruction file of an unknown version";
    }
    catch (...)
    {
        EXPECT_EQ(PopUpIdForLoadFailure(std::current_exception()), "UpdateAppPopup");
    }
    EXPECT_EQ(std::count(progress.values.begin(), progress.values.end(), 1.0f), 0);
}

TEST_F(ManagerEndToEnd, CancellingTheLoadEndsItCancelled)
{
    BiLoadManager manager(LaunchOptions(), nullptr);
    auto loader = Drive(manager.GetSkuLoader({}, "70001", "", ""));
    Engine::CancellationTokenSource source;
    auto task = loader->Load(source.Token(), &progress);
    source.Cancel();
    EXPECT_THROW(Drive(task), Engine::OperationCanceledException);
    EXPECT_TRUE(loader->LoadedSkuInfos().empty());
}

// Cancelled once the recipe is read, while the sub-models' documents download: the load ends
// cancelled with its downloads stopped and no product, and the next load of the same loader
// starts afresh and gets the whole product.
TEST_F(ManagerEndToEnd, ALoadCancelledWhileItsDocumentsDownloadLeavesNothingForTheNextLoad)
{
    BiLoadManager manager(LaunchOptions(), nullptr);
    auto loader = Drive(manager.GetSkuLoader({}, "70001", "", ""));
    Engine::CancellationTokenSource source;
    auto task = loader->Load(source.Token(), &progress);
    StepUntilTheRecipeIsRead(loader, task);
    const auto cancelled = loader->CurrentSkuDraft();
    ASSERT_EQ(cancelled->SubModels().size(), 4u) << "the recipe was not read before the load ended";
    ASSERT_FALSE(task.IsCompleted());
    source.Cancel();
    EXPECT_THROW(Drive(task), Engine::OperationCanceledException);
    EXPECT_TRUE(loader->LoadedSkuInfos().empty());
    EXPECT_TRUE(VEXO::ModelSDK::HasFlag(cancelled->EntityStatus, VEXO::ModelSDK::EntityStatus::Cancelled));
    for (const auto& subModel : cancelled->SubModels())
        EXPECT_FALSE(subModel->KordlAsset && subModel->KordlAsset->IsComplete()) << subModel->VxId;
    EXPECT_EQ(std::count(progress.values.begin(), progress.values.end(), 1.0f), 0);

    progress.values.clear();
    auto accessor = Drive(loader->Load(&progress));
    ExpectSampleProduct(*accessor);
    EXPECT_NE(loader->CurrentSkuDraft(), cancelled);
    EXPECT_EQ(loader->LoadedSkuInfos().size(), 1u);
    ExpectProgressEndsWithOneCompletion();
}

// A loader disposed while its load runs (the experience ends mid-load): the load ends cancelled,
// at once and with its downloads stopped, instead of handing out a product built from the disposed
// draft, and the loader keeps no product of it. Disposed while the recipe downloads and while the
// sub-models' documents download, by the loader itself and by its manager (which may hold the last
// reference).
TEST_F(ManagerEndToEnd, ALoadWhoseLoaderIsDisposedEndsCancelled)
{
    struct Case
    {
        const char* name;
        bool afterRecipe;
        bool byManager;
    };
    for (const Case c : {Case{"recipe, loader", false, false}, Case{"documents, loader", true, false},
                         Case{"recipe, manager", false, true}, Case{"documents, manager", true, true}})
    {
        SCOPED_TRACE(c.name);
        progress.values.clear();
        auto manager = std::make_unique<BiLoadManager>(LaunchOptions(), nullptr);
        auto loader = Drive(manager->GetSkuLoader({}, "70001", "", ""));
        auto task = loader->Load(&progress);
        if (c.afterRecipe)
            StepUntilTheRecipeIsRead(loader, task);
        ASSERT_FALSE(task.IsCompleted());
        const auto draft = loader->CurrentSkuDraft();
        if (c.afterRecipe)
        {
            ASSERT_FALSE(draft->SubModels().empty()) << "the recipe was not read before the load ended";
        }
        const std::weak_ptr<SkuLoader> watched = loader;
        if (c.byManager)
        {
            loader.reset();
            manager.reset();
            ASSERT_TRUE(watched.expired());
        }
        else
        {
            loader->Dispose();
        }
        // Noticed in the next frame, without waiting for the downloads.
        _op->Update();
        Engine::PlayerLoop::Instance().Tick(0.01f);
        ASSERT_TRUE(task.IsCompleted());
        EXPECT_THROW(task.Result(), Engine::OperationCanceledException);
        EXPECT_TRUE(VEXO::ModelSDK::HasFlag(draft->EntityStatus, VEXO::ModelSDK::EntityStatus::Cancelled));
        if (loader)
        {
            EXPECT_TRUE(loader->LoadedSkuInfos().empty());
        }
        EXPECT_EQ(std::count(progress.values.begin(), progress.values.end(), 1.0f), 0);
    }
}

// The product's draft stopped through the request pipeline by someone other than the load (its
// release from the asset cache while it loads does so): the load ends as cancelled, as a stopped
// download does, not as a failed download that would ask for the failure popup. Stopped while
// the recipe downloads and while the sub-models' documents download.
TEST_F(ManagerEndToEnd, ALoadWhoseDraftIsStoppedElsewhereEndsCancelled)
{
    for (const bool afterRecipe : {false, true})
    {
        SCOPED_TRACE(afterRecipe ? "documents" : "recipe");
        progress.values.clear();
        BiLoadManager manager(LaunchOptions(), nullptr);
        auto loader = Drive(manager.GetSkuLoader({}, "70001", "", ""));
        auto task = loader->Load(&progress);
        // The first pass schedules the draft; after the recipe its documents download.
        _op->Update();
        if (afterRecipe)
            StepUntilTheRecipeIsRead(loader, task);
        ASSERT_FALSE(task.IsCompleted());
        const auto draft = loader->CurrentSkuDraft();
        ASSERT_TRUE(draft->IsDownloading());
        VEXO::ModelSDK::RequestOperator::Instance().StopEntities({draft});
        ASSERT_TRUE(VEXO::ModelSDK::HasFlag(draft->EntityStatus, VEXO::ModelSDK::EntityStatus::Cancelled));
        _op->Update();
        Engine::PlayerLoop::Instance().Tick(0.01f);
        ASSERT_TRUE(task.IsCompleted());
        EXPECT_THROW(task.Result(), Engine::OperationCanceledException);
        EXPECT_TRUE(loader->LoadedSkuInfos().empty());
        EXPECT_EQ(std::count(progress.values.begin(), progress.values.end(), 1.0f), 0);
    }
}

// The loading screen's progress handler may end the experience: a loader disposed, or let go of
// entirely, from inside the final progress report ends the load cancelled instead of handing out
// a product built from the disposed draft (and the loader records nothing after its disposal).
TEST_F(ManagerEndToEnd, ALoaderDisposedByItsProgressHandlerEndsTheLoadCancelled)
{
    struct DisposingProgress : Engine::IProgress<float>
    {
        void Report(float value) override
        {
            values.push_back(value);
            if (value < 1.0f || !loader)
                return;
            auto disposed = std::move(loader);
            if (letGo)
            {
                manager.reset();
                disposed.reset();
            }
            else
            {
                disposed->Dispose();
            }
        }
        std::unique_ptr<BiLoadManager> manager;
        std::shared_ptr<SkuLoader> loader;
        bool letGo = false;
        std::vector<float> values;
    };
    for (const bool letGo : {false, true})
    {
        SCOPED_TRACE(letGo ? "let go" : "disposed");
        DisposingProgress sink;
        sink.letGo = letGo;
        sink.manager = std::make_unique<BiLoadManager>(LaunchOptions(), nullptr);
        auto loader = Drive(sink.manager->GetSkuLoader({}, "70001", "", ""));
        const std::weak_ptr<SkuLoader> watched = loader;
        sink.loader = loader;
        auto task = loader->Load(&sink);
        loader.reset();
        EXPECT_THROW(Drive(task), Engine::OperationCanceledException);
        ASSERT_FALSE(sink.values.empty());
        EXPECT_EQ(sink.values.back(), 1.0f);
        if (auto kept = watched.lock())
        {
            EXPECT_TRUE(kept->LoadedSkuInfos().empty());
        }
        else
        {
            EXPECT_TRUE(letGo);
        }
    }
}

TEST_F(ManagerEndToEnd, TheDeviceCheckUsesTheLoadedPerformanceConfigs)
{
    LoadArgs args;
    ZorvAppSettings settings;
    auto capable = Drive(ZorvInterface::GetZorvCompatibility(args, settings));
    EXPECT_TRUE(capable.IsSkuCompatible("70001"));
    // A device the check rejects (low tier: 1 GB) is reported as unsupported, for every product.
    Engine::SystemInfo::systemMemorySize = 1024;
    auto small = Drive(ZorvInterface::GetZorvCompatibility(args, settings));
    EXPECT_FALSE(small.IsSkuCompatible("70001"));
    EXPECT_FALSE(small.IsSkuCompatible("12345"));
}

// The content service over https: the configuration at the server's own address (not the
// embedded default), the documents naming the server's addresses.
TEST_F(ManagerEndToEnd, LoadsTheSampleProductFromTheHttpsContentService)
{
    ZorvTesting::LoopbackContentServer server;
    VEXO::ModelSDK::Storage::BaseEndpoints::LiveConfigurationHost = server.Base();
    BiLoadManager manager(LaunchOptions(), nullptr);
    auto accessor = LoadProduct(manager, "70001");
    ExpectSampleProduct(*accessor);
    ExpectProgressEndsWithOneCompletion();
    EXPECT_EQ(server.CountOf("/api/v1/buildinginstructions") - server.CountOf("/api/v1/buildinginstructions/"), 1u);
    EXPECT_GE(server.CountOf("/products/70001/models/"), 3u);

    // The next launch with equal options downloads only the product again.
    server.ClearRequests();
    progress.values.clear();
    BiLoadManager next(LaunchOptions("EN-us"), nullptr);
    ExpectSampleProduct(*LoadProduct(next, "70001"));
    EXPECT_EQ(server.CountOf("/configs/"), 0u);
    EXPECT_EQ(server.CountOf("/globaldata/"), 0u);
}

TEST_F(ManagerEndToEnd, TheHttpsServiceAnswering204MeansTheProductDoesNotExist)
{
    LogCapture log;
    ZorvTesting::LoopbackContentServer server;
    server.Fail("/api/v1/buildinginstructions", 204);
    VEXO::ModelSDK::Storage::BaseEndpoints::LiveConfigurationHost = server.Base();
    BiLoadManager manager(LaunchOptions(), nullptr);
    try
    {
        LoadProduct(manager, "70001");
        FAIL() << "loaded a product the service answered with no content";
    }
    catch (const PlatformLoadingException& error)
    {
        EXPECT_EQ(error.PopUpId, "SkuDoesNotExistPopup");
    }
    EXPECT_EQ(std::count(progress.values.begin(), progress.values.end(), 1.0f), 0);
}

TEST_F(ManagerEndToEnd, LooseBricksLeaveStickersOutAndLoadTheirDrafts)
{
    ZorvTesting::TempFolder temp("manager-loose");
    ServeWithLooseBag(temp, {"CRATE1-b1", "CRATE1-b8", "CRATE1-b2"});

    BiLoadManager manager(LaunchOptions(), nullptr);
    auto accessor = LoadProduct(manager, "70001");
    auto crate = accessor->SkuInfo()->FindSubModel("CRATE1");
    ASSERT_NE(crate, nullptr);
    auto bricks = Drive(accessor->GetLooseBricks(crate));
    ASSERT_EQ(bricks.size(), 2u);
    EXPECT_EQ(bricks[0].brick->PersistentId.value_or(""), "CRATE1-b1");
    EXPECT_EQ(bricks[1].brick->PersistentId.value_or(""), "CRATE1-b2");
    for (const auto& info : bricks)
    {
        ASSERT_NE(info.draft, nullptr);
        EXPECT_TRUE(info.draft->IsComplete());
    }
    // A sub-model without a loose bag has none.
    EXPECT_TRUE(Drive(accessor->GetLooseBricks(accessor->SkuInfo()->FindSubModel("DOCK1"))).empty());
}

// The experience may end while the loose bags load: the product's disposal releases the
// instruction model the bricks belong to. The load then ends cancelled with its drafts stopped
// instead of handing out bricks of the released model; disposed by the loader and by the manager.
TEST_F(ManagerEndToEnd, LooseBricksOfAProductDisposedWhileTheyLoadEndCancelled)
{
    ZorvTesting::TempFolder temp("manager-loose-disposed");
    ServeWithLooseBag(temp, {"CRATE1-b1", "CRATE1-b2"});

    for (const bool byManager : {false, true})
    {
        SCOPED_TRACE(byManager ? "manager" : "loader");
        // Nothing of an earlier round or test is served from a cache: the drafts download. The
        // engine's bundle cache keeps on disk what an earlier load of this process downloaded
        // (a bundle is fetched once while its checksum stays the same), so it is emptied too.
        Drive(VEXO::ModelSDK::Assets::AssetCache::ClearCache(true));
        Engine::AssetBundleCache::ClearCache();
        BiLoadManager manager(LaunchOptions(), nullptr);
        auto accessor = LoadProduct(manager, "70001");
        auto crate = accessor->SkuInfo()->FindSubModel("CRATE1");
        ASSERT_NE(crate, nullptr);
        auto task = accessor->GetLooseBricks(crate);
        // The drafts are under way (their downloads asked, not answered).
        for (int i = 0; i < 3; ++i)
        {
            _op->Update();
            Engine::PlayerLoop::Instance().Tick(0.01f);
        }
        ASSERT_FALSE(task.IsCompleted());
        if (byManager)
            manager.Dispose();
        else
            manager.SkuLoaders().front()->Dispose();
        ASSERT_EQ(crate->BuildingExperience(), nullptr);
        // Stopped inside the dispose: the pipeline runs no further stage of a draft over the
        // freed bricks before the load hears of it.
        EXPECT_EQ(_op->TierCount(1), 0u);
        _op->Update();
        Engine::PlayerLoop::Instance().Tick(0.01f);
        ASSERT_TRUE(task.IsCompleted());
        EXPECT_THROW(task.Result(), Engine::OperationCanceledException);
    }
}

// The asset-size tally starts again with every product load and counts what is unpacked after it;
// the experience's exit empties the asset cache (releasing the assets), so the next launch in the
// same process unpacks, and counts, the product's assets again.
TEST_F(ManagerEndToEnd, AProductLoadedAgainAfterTheExitsCacheClearTalliesItsAssetsAgain)
{
    using VEXO::ModelSDK::Assets::AssetSizeMonitor;
    ZorvTesting::TempFolder temp("manager-tally");
    ServeWithLooseBag(temp, {"CRATE1-b1", "CRATE1-b2"});

    struct Tally
    {
        std::size_t textures;
        std::uint64_t decorationBytes;
        std::uint64_t vertices;
    };
    const auto launch = [this]
    {
        BiLoadManager manager(LaunchOptions(), nullptr);
        auto accessor = LoadProduct(manager, "70001");
        const auto bricks = Drive(accessor->GetLooseBricks(accessor->SkuInfo()->FindSubModel("CRATE1")));
        EXPECT_EQ(bricks.size(), 2u);
        Tally tally{AssetSizeMonitor::RegisteredTextureInfos().size(),
                    AssetSizeMonitor::TotalTextureMemoryFromCompoundDecorationInBytes(),
                    AssetSizeMonitor::TotalVertexCount()};
        manager.Dispose();
        Drive(VEXO::ModelSDK::Assets::AssetCache::ClearCache(true));
        return tally;
    };
    // Earlier loads of this process left their assets cached: as after an experience's exit.
    Drive(VEXO::ModelSDK::Assets::AssetCache::ClearCache(true));
    const Tally first = launch();
    ASSERT_GT(first.textures, 0u);
    ASSERT_GT(first.vertices, 0u);
    const Tally second = launch();
    EXPECT_EQ(second.textures, first.textures);
    EXPECT_EQ(second.decorationBytes, first.decorationBytes);
    EXPECT_EQ(second.vertices, first.vertices);
}
