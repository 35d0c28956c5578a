#pragma once
// A scene fixture that draws on the GL backend (the test is skipped without a GL device) and, on
// request, through the shipped render pipeline at a fixed quality and screen size. Tear-down
// checks that the backend logged no GL error and undoes every global it set.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "engine/render/GlDevice.h"
#include "engine/render/RenderPipeline.h"
#include "engine/scene/Resources.h"
#include "engine/scene/device/Screen.h"
#include "modelsdk/Rendering/Pipeline/PipelineQuality.h"
#include "modelsdk/Rendering/Pipeline/VexoRenderPipeline.h"
#include "modelsdk/Rendering/Pipeline/VexoRenderPipelineAsset.h"
#include "testing/SceneFixture.h"

namespace ZorvTesting
{

/// A GL backend over the process's one GL device, made the render backend; null, with the
/// reason, without a device.
inline std::shared_ptr<Engine::GlBackend> StartGlBackend(std::string& reason)
{
    static std::shared_ptr<Engine::GlDevice> device = Engine::GlDevice::Create(&reason);
    if (device == nullptr)
        return nullptr;
    auto backend = std::make_shared<Engine::GlBackend>(device);
    Engine::RenderPipelineManager::SetBackend(backend);
    return backend;
}

class GlPipelineFixture : public SceneFixture
{
protected:
    /// Subclasses call this first and return when `IsSkipped()`.
    void SetUp() override
    {
        SceneFixture::SetUp();
        std::string reason;
        gl = StartGlBackend(reason);
        if (gl == nullptr)
        {
            GTEST_SKIP() << "no GL device: " << reason;
        }
    }
    void TearDown() override
    {
        if (gl != nullptr)
        {
            EXPECT_TRUE(gl->errors().empty()) << gl->errors().front();
        }
        Engine::RenderPipelineManager::Reset();
        pipeline.reset();
        if (usesPipeline)
        {
            VEXO::ModelSDK::PipelineQuality::Set(nullptr);
            Engine::Resources::ClearSearchPaths();
            Engine::Screen::Reset();
        }
        SceneFixture::TearDown();
    }

    /// The shipped pipeline on the GL backend, drawing frames of that size at the top quality.
    void UsePipeline(int width, int height)
    {
        usesPipeline = true;
        Engine::Screen::SetResolution(width, height);
        VEXO::ModelSDK::PipelineQuality::Set(std::make_shared<FixedQuality>(width, height));
        Engine::Resources::AddSearchPath(std::filesystem::path(ZORV_SOURCE_DIR) / "resources");
        auto asset = Engine::Resources::LoadDataAsset<VEXO::ModelSDK::VexoRenderPipelineAsset>(
            VEXO::ModelSDK::VexoRenderPipelineAsset::ResourceName);
        ASSERT_NE(asset, nullptr);
        pipeline = std::shared_ptr<VEXO::ModelSDK::VexoRenderPipeline>(asset->CreatePipeline().release());
        Engine::RenderPipelineManager::SetCurrentPipeline(pipeline);
    }

    std::shared_ptr<Engine::GlBackend> gl;
    std::shared_ptr<VEXO::ModelSDK::VexoRenderPipeline> pipeline;

private:
    struct FixedQuality final : VEXO::ModelSDK::IPipelineQuality
    {
        FixedQuality(int width, int height) : size(width, height) {}
        VEXO::ModelSDK::PipelineQualityTier TargetQualityTier() override { return VEXO::ModelSDK::PipelineQualityTier::Ultra; }
        float GetResolutionFactorForTier(VEXO::ModelSDK::PipelineQualityTier) override { return 1.0f; }
        std::pair<int, int> GetFactoredScreenSize() override { return size; }
        std::pair<int, int> size;
    };
    bool usesPipeline = false;
};

}  // namespace ZorvTesting
