#pragma once

// The experience runtime of this build: the quality manager is the real one (made for the running
// device; the launch's device check evaluates its tier), and so are the material factory and
// library; the pipeline and design-system calls keep the stand-in's behaviour, since those layers
// are not part of this build.

#include <memory>

#include "platform/agents-framework/Experience/Manager/ExperienceRuntime.h"

namespace Tavro
{

class QualityRuntime final : public ZORVPlatform::Experience::IExperienceRuntime
{
public:
    void CreateQualityManager() override;
    // The model SDK's material factory and library (`MaterialFactoryRuntime`).
    void SetMaterialFactoryTargetPipeline(ZORVPlatform::Experience::TargetPipeline pipeline) override;
    void DisposeMaterialFactory() override;
    void ReleaseMaterialLibrary() override;
    void ReleaseDesignSystemResources() override { _standIn.ReleaseDesignSystemResources(); }
    std::shared_ptr<ZORVPlatform::Experience::IRenderPipelineAsset> CurrentRenderPipeline() override
    {
        return _standIn.CurrentRenderPipeline();
    }
    void SetRenderPipeline(std::shared_ptr<ZORVPlatform::Experience::IRenderPipelineAsset> asset) override
    {
        _standIn.SetRenderPipeline(std::move(asset));
    }
    std::shared_ptr<ZORVPlatform::Experience::IRenderPipelineAsset> LoadPlatformPipeline() override
    {
        return _standIn.LoadPlatformPipeline();
    }
    void UnloadPlatformPipeline(const std::shared_ptr<ZORVPlatform::Experience::IRenderPipelineAsset>& asset) override
    {
        _standIn.UnloadPlatformPipeline(asset);
    }
    // The quality manager's evaluation (made first when needed): unsupported, barely supported.
    ZORVPlatform::Experience::QualityTierEvaluation EvaluateTargetQualityTier() override;
    // No asset processor in this build: nothing to downscale.
    void ProcessAssetsForTargetTier() override {}

private:
    ZORVPlatform::Experience::NoExperienceRuntime _standIn;
};

}  // namespace Tavro
