/*
 * Gives the provider tests an isolated environment: a temporary folder tree, engine paths pointing
 * into it, and a fake source of authorization headers. ProviderFixture builds on the pipeline
 * fixture, whose scripted transport and operation it uses, and adds a way to run an asset over the
 * engine's real transport instead. The paths, the resource search list and the SKU are
 * process-wide settings, so SetUp puts them in a known state before each test.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/Application.h"
#include "engine/io/File.h"
#include "engine/scene/Resources.h"
#include "engine/web/WebRequestTransport.h"
#include "modelsdk/Assets/EngineAssetWebRequest.h"
#include <chrono>
#include <thread>
#include "modelsdk/Assets/tests/PipelineTestSupport.h"
#include "modelsdk/Providers/IZorvVesskService.h"
#include "modelsdk/Providers/QUIBUrlSanitize.h"
#include "modelsdk/Providers/Storage.h"
#include "testing/TempFolder.h"

namespace ProviderTest
{
using namespace VEXO::ModelSDK;

// Hands out one header per host and records every host it was asked for.
class FakeVessk : public ZORVPlatform::Vessk::IZorvVesskService
{
public:
    std::optional<OrderedStringMap> GetAuthHeader(const std::string& host, const std::optional<OrderedStringMap>&,
                                                  ServiceBackend environment) override
    {
        // Recorded before the answer is decided, so refused requests count too; equal positions in
        // the two lists belong to the same call.
        hosts.push_back(host);
        environments.push_back(environment);
        if (!answer)
            return std::nullopt;
        // The empty header lets tests see how a header without a value is treated.
        return OrderedStringMap{{"Authorization", "Bearer token"}, {"X-Empty", ""}};
    }
    std::vector<std::string> hosts;
    std::vector<ServiceBackend> environments;
    bool answer = true;
};

// Temporary streaming-assets, data and resource folders, the scripted
// transport and the streaming URL mapping.
class ProviderFixture : public PipelineTest::PipelineFixture
{
protected:
    void SetUp() override
    {
        PipelineFixture::SetUp();
        _temp.emplace("providers");
        root = _temp->path();
        std::filesystem::create_directories(root / "StreamingAssets");
        std::filesystem::create_directories(root / "Data");
        std::filesystem::create_directories(root / "Persistent");
        std::filesystem::create_directories(root / "res");
        Engine::Application::SetStreamingAssetsPath(root / "StreamingAssets");
        Engine::Application::SetDataPath(root / "Data");
        Engine::Application::SetPersistentDataPath(root / "Persistent");
        // Clears whatever an earlier test left loaded or registered before the new search path
        // goes in.
        Engine::Resources::Reset();
        Engine::Resources::ClearSearchPaths();
        Engine::Resources::AddSearchPath(root / "res");
        QUIBUrlSanitize::InstallStreamingUrlMapper();
        AssetArgs::CurrentSkuId.clear();
        vessk = std::make_shared<FakeVessk>();
    }
    void TearDown() override
    {
        Engine::Resources::ClearSearchPaths();
        Engine::Resources::Reset();
        // The folder is let go only after the resource system no longer searches in it.
        _temp.reset();
        PipelineFixture::TearDown();
    }

    void Write(const std::filesystem::path& path, const std::string& text)
    {
        std::filesystem::create_directories(path.parent_path());
        Engine::File::WriteAllText(path, text);
    }
    // Runs an asset through the engine's transport (file URLs, the loopback
    // server) until it has reported.
    void RunOverEngine(const std::shared_ptr<Asset>& asset, PipelineTest::Recorder& recorder)
    {
        // The factory gets a pointer to a fixture member, so requests made through it must not
        // outlive the fixture.
        Asset::SetWebRequestFactory(std::make_shared<EngineAssetWebRequestFactory>(&webTransport));
        op->ScheduleSingle(asset, recorder.Handler(), 1);
        // Gives up after 1000 passes instead of hanging, so callers must check the status. Each
        // pass sleeps for a real millisecond, giving server threads time to answer, while the
        // simulated clocks advance by 0.01.
        for (int i = 0; i < 1000 && asset->IsDownloading(); ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            transport->now += 0.01;
            // Pumping before the update lets a response that has just arrived be handled in the
            // same pass.
            webTransport.Pump(0.01);
            op->Update();
        }
    }

    std::string Streaming() const { return (root / "StreamingAssets").string(); }
    std::string Data() const { return (root / "Data").string(); }

    // Optional so that SetUp and TearDown, not the constructor, decide how long the folder exists.
    std::optional<ZorvTesting::TempFolder> _temp;
    std::filesystem::path root;
    std::shared_ptr<FakeVessk> vessk;
    Engine::WebRequestTransport webTransport;
};

}  // namespace ProviderTest
