#pragma once

// The experience runtime of this build: the quality manager is the real one (made for the running
// device; the launch's device check evaluates its tier), and so are the material factory and
// library; the platform pipeline is the model SDK's render pipeline, loaded from the resource
// "ZORV KRP Pipeline" and installed in the engine's current-pipeline slot; each experience's asset
// processor is the quality layer's `AssetRuntimeProcessor`. Releasing the design-system
// resources unloads the design system's shared resource asset. `HostPipelineQuality`
// answers the render pipeline's quality questions from the quality manager.

#include <memory>

#include "modelsdk/Rendering/Pipeline/PipelineQuality.h"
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
    // Unloads "MossKitDefaultResources" (`Mosskit::MossKitResources::Dispose`).
    void ReleaseDesignSystemResources() override;
    std::shared_ptr<ZORVPlatform::Experience::IRenderPipelineAsset> CurrentRenderPipeline() override { return _current; }
    // The platform pipeline's asset creates the pipeline that goes into the engine's slot; any
    // other asset (or none) leaves the slot empty.
    void SetRenderPipeline(std::shared_ptr<ZORVPlatform::Experience::IRenderPipelineAsset> asset) override;
    // None when the resource is missing or unreadable.
    std::shared_ptr<ZORVPlatform::Experience::IRenderPipelineAsset> LoadPlatformPipeline() override;
    void UnloadPlatformPipeline(const std::shared_ptr<ZORVPlatform::Experience::IRenderPipelineAsset>& asset) override;
    // The quality manager's evaluation (made first when needed): unsupported, barely supported.
    ZORVPlatform::Experience::QualityTierEvaluation EvaluateTargetQualityTier() override;
    // An `AssetRuntimeProcessor` (subscribed from now on) that downscales for the quality
    // manager's target tier.
    std::unique_ptr<ZORVPlatform::Experience::IAssetRuntimeProcessor> CreateAssetRuntimeProcessor() override;

private:
    std::shared_ptr<ZORVPlatform::Experience::IRenderPipelineAsset> _current;
};

class HostPipelineQuality final : public VEXO::ModelSDK::IPipelineQuality
{
public:
    void MakeInstance() override;
    VEXO::ModelSDK::PipelineQualityTier TargetQualityTier() override;
    float GetResolutionFactorForTier(VEXO::ModelSDK::PipelineQualityTier tier) override;
    std::pair<int, int> GetFactoredScreenSize() override;
};

}  // namespace Tavro
