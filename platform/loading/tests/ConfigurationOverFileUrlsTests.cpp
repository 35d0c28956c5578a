#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/core/PlayerLoop.h"
#include "engine/web/WebRequestTransport.h"
#include "modelsdk/Assets/Asset.h"
#include "modelsdk/Assets/EngineAssetWebRequest.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Providers/Storage.h"
#include "platform/loading/Config/ConfigurationLoading.h"

using namespace ZORVPlatform;

namespace
{

class ConfigurationOverFileUrls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Engine::PlayerLoop::Reset(true);
        VEXO::ModelSDK::RequestOperator::DestroyInstance();
        savedHost = VEXO::ModelSDK::Storage::BaseEndpoints::LiveConfigurationHost;
        const auto content = std::filesystem::path(ZORV_SOURCE_DIR) / "samples" / "content";
        root = "file://" + content.string();
        VEXO::ModelSDK::Storage::BaseEndpoints::LiveConfigurationHost = root;
        VEXO::ModelSDK::Asset::SetWebRequestFactory(
            std::make_shared<VEXO::ModelSDK::EngineAssetWebRequestFactory>(&transport));
    }
    void TearDown() override
    {
        VEXO::ModelSDK::Asset::SetWebRequestFactory(nullptr);
        VEXO::ModelSDK::RequestOperator::DestroyInstance();
        VEXO::ModelSDK::Storage::BaseEndpoints::LiveConfigurationHost = savedHost;
    }

    template <class T>
    T Drive(Engine::Task<T> task)
    {
        auto& op = VEXO::ModelSDK::RequestOperator::Instance();
        for (int i = 0; i < 2000 && !task.IsCompleted(); ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            transport.Pump(0.01);
            op.Update();
            Engine::PlayerLoop::Instance().Tick(0.01f);
        }
        return task.Result();
    }

    std::string savedHost;
    std::string root;
    Engine::WebRequestTransport transport;
};

// The embedded default: the configuration and the global data from the sample tree through file
// URLs, the documents' placeholder base resolved to the tree they came from.
TEST_F(ConfigurationOverFileUrls, ConfigurationAndGlobalDataLoadOncePerOptions)
{
    ConfigurationAccessorCache cache;
    GlobalDataAccessorCache globals;
    LoadArgs args;
    args.Locale = "en-us";
    ZorvAppSettings settings;
    settings.EnableConflictingElements = true;
    auto first = Drive(cache.Get(ConfigurationLoaderOptions(&args, &settings), nullptr));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->EnableNPS, "True");
    ASSERT_TRUE(first->Endpoints);
    ASSERT_TRUE(first->Provider);
    EXPECT_EQ(first->Provider->Endpoints, first->Endpoints);
    EXPECT_EQ(first->Endpoints->FindEndpoint("stickersrotation"), root + "/globaldata/stickersrotation.xml");

    auto global = Drive(globals.Get(GlobalDataAccessorCacheOptions(&args, &settings), first));
    ASSERT_TRUE(global);
    EXPECT_EQ(global->ZorvAssetProvider, first->Provider);
    EXPECT_EQ(global->StickerRotations.at("70001_1").at("2"), 90);
    EXPECT_FALSE(global->SkuPerformanceConfig.empty());
    ASSERT_TRUE(global->AdditionalBrickData);
    ASSERT_TRUE(global->NpsConfiguration.has_value());
    EXPECT_TRUE(global->NpsConfiguration->TaknNpsCard);
    // The probe of the configuration service (the tree's folder answers) counts as online.
    EXPECT_TRUE(Drive(ConfigurationAccessorCache::IsOnline({})));

    args.Locale = "EN-us";
    auto second = Drive(cache.Get(ConfigurationLoaderOptions(&args, &settings), nullptr));
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(Drive(globals.Get(GlobalDataAccessorCacheOptions(&args, &settings), second)).get(), global.get());
}

// A launch locale in the host's usual form names the same document as its lower-case form.
TEST_F(ConfigurationOverFileUrls, LocaleInAnyCaseFindsItsDocument)
{
    ConfigurationAccessorCache cache;
    LoadArgs args;
    args.Locale = "en-US";
    ZorvAppSettings settings;
    auto loaded = Drive(cache.Get(ConfigurationLoaderOptions(&args, &settings), nullptr));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->EnableNPS, "True");
}

}  // namespace
