#pragma once

#include <memory>

#include "engine/scene/Resources.h"
#include "modelsdk/Rendering/Pipeline/PipelineSettings.h"

namespace VEXO::ModelSDK
{

class VexoRenderPipeline;

/// The pipeline asset: one settings record, read from the JSON resource "ZORV KRP Pipeline"
/// (`{"Settings": {...}}`), and the pipeline it creates.
class VexoRenderPipelineAsset : public Engine::DataAsset
{
public:
    static constexpr const char* ResourceName = "ZORV KRP Pipeline";

    std::string GetTypeName() const override { return "VexoRenderPipelineAsset"; }
    void FromJson(const Engine::Json& json) override;

    PipelineSettings Settings;

    /// A new pipeline built on this asset (the asset must outlive it).
    std::unique_ptr<VexoRenderPipeline> CreatePipeline();
    void OnValidate() const { Settings.OnValidate(); }
};

}  // namespace VEXO::ModelSDK
