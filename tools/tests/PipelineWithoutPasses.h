#pragma once

// The shared render pipeline asset with the pass lists of every camera kind emptied, for tests of
// a frame that cannot be drawn (the pipeline logs such a camera and goes on). The lists come back
// and the asset is unloaded when it goes, also when an assertion ends the test early.

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/scene/Resources.h"
#include "modelsdk/Rendering/Pipeline/VexoRenderPipelineAsset.h"

namespace ToolTests
{

class PipelineWithoutPasses
{
public:
    explicit PipelineWithoutPasses(const std::filesystem::path& resources)
    {
        Engine::Resources::AddSearchPath(resources);
        _asset = Engine::Resources::LoadDataAsset<VEXO::ModelSDK::VexoRenderPipelineAsset>(
            VEXO::ModelSDK::VexoRenderPipelineAsset::ResourceName);
        if (_asset == nullptr)
            return;
        _configurations = _asset->Settings.RenderPassCameraConfigurations;
        for (auto& configuration : _asset->Settings.RenderPassCameraConfigurations)
            configuration.RenderPasses.emplace();
    }
    ~PipelineWithoutPasses()
    {
        if (_asset == nullptr)
            return;
        _asset->Settings.RenderPassCameraConfigurations = _configurations;
        Engine::Resources::UnloadAsset(_asset.get());
    }
    PipelineWithoutPasses(const PipelineWithoutPasses&) = delete;
    PipelineWithoutPasses& operator=(const PipelineWithoutPasses&) = delete;

    bool Loaded() const { return _asset != nullptr; }

private:
    std::shared_ptr<VEXO::ModelSDK::VexoRenderPipelineAsset> _asset;
    std::vector<VEXO::ModelSDK::ConfigurableRenderPassList> _configurations;
};

}  // namespace ToolTests
