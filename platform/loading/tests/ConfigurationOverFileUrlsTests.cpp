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
        VEXO::ModelSDK::Storage::BaseEndpoints::LiveConfigurationHost = "file://" + content.string();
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
    Engine::WebRequestTransport transport;
};

TEST_F(ConfigurationOverFileUrls, LoadsOnceForTheSameOptions)
{
    ConfigurationAccessorCache cache;
    LoadArgs args;
    ZorvAppSettings settings;
    auto first = Drive(cache.Get(ConfigurationLoaderOptions(&args, &settings), nullptr));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->EnableNPS, "True");
    ASSERT_TRUE(first->Endpoints);
    EXPECT_TRUE(first->Endpoints->FindEndpoint("stickersrotation").has_value());
    args.Locale = "EN-us";
    auto second = Drive(cache.Get(ConfigurationLoaderOptions(&args, &settings), nullptr));
    EXPECT_EQ(first.get(), second.get());

}

}  // namespace
