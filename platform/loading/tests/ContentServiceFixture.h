#pragma once
// A fixture for loading configuration and global data as a launch does: a fresh frame loop and
// request pipeline, asset requests over a real web transport, and the configuration service
// pointed at a content root (a file URL or a loopback server) for the test.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/PlayerLoop.h"
#include "engine/web/WebRequestTransport.h"
#include "modelsdk/Assets/Asset.h"
#include "modelsdk/Assets/EngineAssetWebRequest.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Providers/Storage.h"

namespace LoadingTest
{

class ContentServiceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Engine::PlayerLoop::Reset(true);
        VEXO::ModelSDK::RequestOperator::DestroyInstance();
        _savedHost = VEXO::ModelSDK::Storage::BaseEndpoints::LiveConfigurationHost;
        VEXO::ModelSDK::Asset::SetWebRequestFactory(
            std::make_shared<VEXO::ModelSDK::EngineAssetWebRequestFactory>(&transport));
    }
    void TearDown() override
    {
        VEXO::ModelSDK::Asset::SetWebRequestFactory(nullptr);
        VEXO::ModelSDK::RequestOperator::DestroyInstance();
        VEXO::ModelSDK::Storage::BaseEndpoints::LiveConfigurationHost = _savedHost;
    }

    // The configuration service of this test (restored at the end).
    static void ServeConfigurationFrom(const std::string& host)
    {
        VEXO::ModelSDK::Storage::BaseEndpoints::LiveConfigurationHost = host;
    }

    // Runs the frame loop, the transport and the request pipeline until the task ends (wall-clock
    // bounded: a loopback server answers on its own thread).
    template <class T>
    T Drive(Engine::Task<T> task)
    {
        auto& op = VEXO::ModelSDK::RequestOperator::Instance();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!task.IsCompleted() && std::chrono::steady_clock::now() < limit)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            transport.Pump(0.01);
            op.Update();
            Engine::PlayerLoop::Instance().Tick(0.01f);
        }
        return task.Result();
    }

    Engine::WebRequestTransport transport;

private:
    std::string _savedHost;
};

}  // namespace LoadingTest
