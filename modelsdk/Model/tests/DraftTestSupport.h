/*
 * Gives tests that load model content a controlled environment: entities are fetched through the
 * engine transport from a local folder by file URLs, and time is a counter moved frame by frame.
 * Load schedules an entity on the request operator, then RunUntil repeats Step, which pumps the
 * transport before updating the operator, until the callback arrives. The operator, caches, brick
 * store and factories are global state, so SetUp replaces them and TearDown clears them again. A
 * derived fixture that overrides either method must call through to it.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "engine/scene/GameObject.h"
#include "engine/scene/bundles/AssetBundle.h"
#include "engine/web/WebRequestTransport.h"
#include "instructions/BuildingExperienceFactory.h"
#include "modelsdk/Assets/EngineAssetWebRequest.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Bundles/BundleAssets.h"
#include "modelsdk/Model/BrickStore.h"
#include "modelsdk/Providers/AssetProvider.h"
#include "testing/PlatformFixture.h"

namespace DraftTest
{
using namespace VEXO::ModelSDK;
namespace QUIBLib = VEXO::QUIBLib;

inline std::filesystem::path SampleContent()
{
    return std::filesystem::path(ZORV_SOURCE_DIR) / "samples" / "content";
}

inline std::string FileUrl(const std::filesystem::path& path)
{
    return "file://" + std::filesystem::absolute(path).lexically_normal().string();
}

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The request operator over the engine's transport on a virtual clock, a fresh asset cache and
// brick store, and a model-generator provider whose content service is a folder reached by file
// URLs (the sample content unless a test points it elsewhere).
class DraftFixture : public ZorvTesting::PlatformFixture
{
protected:
    void SetUp() override
    {
        PlatformFixture::SetUp();
        RequestOperator::DestroyInstance();
        Asset::SetDiskCacheProvider(nullptr);
        // The factory and the clock below refer to this fixture's members, which is why TearDown
        // removes the operator and the factory while the fixture still exists.
        Asset::SetWebRequestFactory(std::make_shared<EngineAssetWebRequestFactory>(&transport));
        op = RequestOperator::InstancePtr();
        op->SetClock([this] { return now; });
        Assets::AssetCache::Initialize();
        Storage::BrickStore::ClearStore();
        Engine::AssetBundleCache::SetCacheFolder(root / "bundlecache");
        Assets::BrickGeometryAsset::LowTierOverride = false;
        provider = ProviderFor(SampleContent());
    }

    void TearDown() override
    {
        RequestOperator::DestroyInstance();
        op.reset();
        Asset::SetWebRequestFactory(nullptr);
        Asset::SetDiskCacheProvider({});
        Assets::AssetCache::Initialize();
        Storage::BrickStore::ClearStore();
        Engine::AssetBundleCache::SetCacheFolder({});
        Assets::BrickGeometryAsset::LowTierOverride.reset();
        PlatformFixture::TearDown();
    }

    static std::shared_ptr<ModelGeneratorAssetProvider> ProviderFor(const std::filesystem::path& contentRoot)
    {
        auto endpoints = std::make_shared<Storage::BaseEndpoints>(ServiceBackend::PRODUCTION);
        endpoints->AddService(ServiceBackend::PRODUCTION, FileUrl(contentRoot));
        return std::make_shared<ModelGeneratorAssetProvider>(LoadMethod::WEB, LoadMethod::WEB, nullptr, endpoints,
                                                             true, nullptr);
    }

    // One frame of the transport and the request operator.
    void Step()
    {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        now += 0.01;
        transport.Pump(0.01);
        op->Update();
    }

    // The condition is tested before each step, so one that already holds runs no frames. The
    // default of 4000 steps covers 40 seconds of virtual time, but at least 0.8 seconds of real
    // sleep.
    bool RunUntil(const std::function<bool()>& done, int maxSteps = 4000)
    {
        for (int i = 0; i < maxSteps && !done(); ++i)
            Step();
        // Asks once more so that a condition met by the last permitted step still counts.
        return done();
    }

    // Schedules the entity at top priority and runs frames until it calls back; the status it
    // called back with.
    EntityStatus Load(const std::shared_ptr<Entity>& entity)
    {
        bool finished = false;
        EntityStatus result = EntityStatus::None;
        op->ScheduleSingle(
            entity,
            [&](EntityStatus status, const std::shared_ptr<Entity>&)
            {
                finished = true;
                result = status;
            },
            1);
        // EXPECT rather than ASSERT, because a fatal assertion returns void and this method
        // returns a status; after a timeout the result is still None.
        EXPECT_TRUE(RunUntil([&] { return finished; })) << "the load did not end";
        return result;
    }

    Engine::WebRequestTransport transport;
    std::shared_ptr<RequestOperator> op;
    std::shared_ptr<ModelGeneratorAssetProvider> provider;
    double now = 0.0;
};

}  // namespace DraftTest
