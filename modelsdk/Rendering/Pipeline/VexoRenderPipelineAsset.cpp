/*
 * Loads the settings and builds pipelines that read them through a pointer to this asset whenever
 * they draw a camera.
 */
#include "modelsdk/Rendering/Pipeline/VexoRenderPipelineAsset.h"

#include "modelsdk/Rendering/Pipeline/VexoRenderPipeline.h"

namespace VEXO::ModelSDK
{

void VexoRenderPipelineAsset::FromJson(const Engine::Json& json)
{
    // Without this key the settings keep their current values.
    if (json.contains("Settings"))
    {
        Settings.FromJson(json.at("Settings"));
    }
}

std::unique_ptr<VexoRenderPipeline> VexoRenderPipelineAsset::CreatePipeline()
{
    return std::make_unique<VexoRenderPipeline>(*this);
}

}  // namespace VEXO::ModelSDK
