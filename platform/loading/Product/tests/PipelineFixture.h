#pragma once
// A fresh frame loop and request pipeline over a real web transport, on a clock the test steps.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <type_traits>

#include "engine/core/PlayerLoop.h"
#include "engine/web/WebRequestTransport.h"
#include "modelsdk/Assets/Asset.h"
#include "modelsdk/Assets/EngineAssetWebRequest.h"
#include "modelsdk/Assets/RequestOperator.h"

namespace ProductTest
{

class PipelineFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Engine::PlayerLoop::Reset(true);
        VEXO::ModelSDK::RequestOperator::DestroyInstance();
        VEXO::ModelSDK::Asset::SetDiskCacheProvider(nullptr);
        VEXO::ModelSDK::Asset::SetWebRequestFactory(
            std::make_shared<VEXO::ModelSDK::EngineAssetWebRequestFactory>(&_transport));
        _op = VEXO::ModelSDK::RequestOperator::InstancePtr();
        _op->SetClock([this] { return _now; });
    }
    void TearDown() override
    {
        VEXO::ModelSDK::Asset::SetWebRequestFactory(nullptr);
        VEXO::ModelSDK::RequestOperator::DestroyInstance();
    }

    // Steps transport, pipeline and frame loop (50 ms of pipeline time a step) until the task ends.
    template <class T>
    T Drive(Engine::Task<T> task)
    {
        for (int i = 0; i < 5000 && !task.IsCompleted(); ++i)
        {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            _now += 0.05;
            _transport.Pump(0.01);
            _op->Update();
            Engine::PlayerLoop::Instance().Tick(0.01f);
        }
        EXPECT_TRUE(task.IsCompleted());
        if constexpr (std::is_void_v<T>)
            task.Result();
        else
            return task.Result();
    }

    Engine::WebRequestTransport _transport;
    std::shared_ptr<VEXO::ModelSDK::RequestOperator> _op;
    double _now = 0.0;
};

}  // namespace ProductTest
