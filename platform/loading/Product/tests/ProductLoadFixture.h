#pragma once
// Loading a product as a launch does: a fresh frame loop and request pipeline over a real web
// transport, the configuration service at the documents' own base ("file:///samples/content"),
// served from the sample tree unless a test serves it from elsewhere (ServeFrom, or a
// LoopbackContentServer set as the configuration host), and the manager's loaders driven frame
// by frame.

// The scene headers first: the model math declares functions named Transform.
#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "engine/web/WebRequestTransport.h"
#include "modelsdk/Assets/EngineAssetWebRequest.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Providers/Storage.h"
#include "platform/loading/Config/ContentRoot.h"
#include "platform/loading/Product/BiLoadManager.h"
#include "ProductTestSupport.h"

namespace ProductTest
{

class RecordedProgress : public Engine::IProgress<float>
{
public:
    void Report(float value) override { values.push_back(value); }
    std::vector<float> values;
};

// The options of a launch with this locale and default settings.
inline ZORVPlatform::BiLoadManagerOptions LaunchOptions(const std::string& locale = "en-us")
{
    ZORVPlatform::LoadArgs args;
    args.Locale = locale;
    ZORVPlatform::ZorvAppSettings settings;
    return ZORVPlatform::BiLoadManagerOptions(args, settings);
}

class ProductLoadFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Engine::PlayerLoop::Reset(true);
        VEXO::ModelSDK::RequestOperator::DestroyInstance();
        VEXO::ModelSDK::Asset::SetDiskCacheProvider(nullptr);
        // The pipeline's retry waits run on this clock, advanced by every driven frame.
        _op = VEXO::ModelSDK::RequestOperator::InstancePtr();
        _op->SetClock([this] { return _now; });
        _savedHost = VEXO::ModelSDK::Storage::BaseEndpoints::LiveConfigurationHost;
        // The embedded default: the documents' own base, served from wherever the test puts it.
        VEXO::ModelSDK::Storage::BaseEndpoints::LiveConfigurationHost = "file:///samples/content";
        ZORVPlatform::BiLoadManager::SetCaches(nullptr, nullptr);
        ServeFrom("file://" + SampleDir() + "/");
    }
    void TearDown() override
    {
        VEXO::ModelSDK::Asset::SetWebRequestFactory(nullptr);
        VEXO::ModelSDK::RequestOperator::DestroyInstance();
        VEXO::ModelSDK::Storage::BaseEndpoints::LiveConfigurationHost = _savedHost;
        ZORVPlatform::BiLoadManager::SetCaches(nullptr, nullptr);
    }

    // Requests for addresses under the documents' base go to `root` (a folder URL or a server).
    void ServeFrom(const std::string& root)
    {
        VEXO::ModelSDK::Asset::SetWebRequestFactory(std::make_shared<ZORVPlatform::RebasedContentWebRequestFactory>(
            std::make_shared<VEXO::ModelSDK::EngineAssetWebRequestFactory>(&_transport), root));
    }

    // Steps transport, pipeline and frame loop until the task ends (bounded).
    template <class T>
    T Drive(Engine::Task<T> task)
    {
        for (int i = 0; i < 20000 && !task.IsCompleted(); ++i)
        {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            _now += 0.01;
            _transport.Pump(0.01);
            _op->Update();
            Engine::PlayerLoop::Instance().Tick(0.01f);
        }
        return task.Result();
    }

    std::shared_ptr<ZORVPlatform::SkuAssetAccessor> LoadProduct(ZORVPlatform::BiLoadManager& manager, const std::string& sku)
    {
        auto loader = Drive(manager.GetSkuLoader({}, sku, "", ""));
        return Drive(loader->Load(&progress));
    }

    void ExpectProgressEndsWithOneCompletion() const
    {
        ASSERT_FALSE(progress.values.empty());
        EXPECT_EQ(progress.values.back(), 1.0f);
        EXPECT_EQ(std::count(progress.values.begin(), progress.values.end(), 1.0f), 1);
        for (size_t i = 0; i + 1 < progress.values.size(); ++i)
            EXPECT_LE(progress.values[i], 0.9f) << i;
    }

    RecordedProgress progress;
    Engine::WebRequestTransport _transport;
    std::shared_ptr<VEXO::ModelSDK::RequestOperator> _op;
    double _now = 0.0;
    std::string _savedHost;
    DeviceScope _device;
};

// The sample product, completely loaded.
inline void ExpectSampleProduct(const ZORVPlatform::SkuAssetAccessor& accessor)
{
    const auto& sku = *accessor.SkuInfo();
    EXPECT_EQ(sku.Id, "70001");
    EXPECT_EQ(sku.Suitability, 6);
    ASSERT_EQ(sku.SubModels.size(), 4u);
    for (const auto& subModel : sku.SubModels)
    {
        EXPECT_NE(subModel->BuildingExperience(), nullptr) << subModel->VxId;
        EXPECT_EQ(subModel->KordlVersion().Major, 9) << subModel->VxId;
        EXPECT_NE(subModel->MiscData(), nullptr) << subModel->VxId;
        EXPECT_NE(subModel->EnrichmentData(), nullptr) << subModel->VxId;
        EXPECT_NE(subModel->StyledThemeAsset, nullptr) << subModel->VxId;
        EXPECT_FALSE(subModel->PathsForBIs.empty()) << subModel->VxId;
    }
    EXPECT_NE(accessor.AssetProvider(), nullptr);
}

}  // namespace ProductTest
