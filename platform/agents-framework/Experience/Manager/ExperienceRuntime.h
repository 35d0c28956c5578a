#pragma once
// What the experience manager asks of the render pipeline and the scene-building layer: the
// quality manager, the asset processor of the quality tier, the material factory, the platform's render
// pipeline asset and the design system's shared resources (the material calls are made by
// `MaterialFactoryRuntime`). The composition root installs the rendering layer's implementation with
// `ExperienceRuntime::Set`; until then `NoExperienceRuntime` stands in (it records the pipeline swap so the
// save-and-restore rule stays observable).

#include <memory>
#include <string>

#include "modelsdk/Materials/MaterialLibraryAsset.h"

namespace ZORVPlatform::Experience
{

/// The material factory's target pipeline (`BuiltIn` 0, `Custom` 1, `QSPSimple` 2, `QSP` 3,
/// `KRP` 4); both experiences ask for the platform's own, `KRP`.
using TargetPipeline = VEXO::ModelSDK::TargetPipeline;

/// An opaque render pipeline asset.
class IRenderPipelineAsset
{
public:
    virtual ~IRenderPipelineAsset() = default;
    virtual std::string Name() const = 0;
};

/// The quality manager's verdict on the device for the target quality tier.
struct QualityTierEvaluation
{
    bool unsupported = false;
    bool barelySupported = false;
};

/// The texture downscaling of one experience: from its creation it collects every asset announced
/// for post-processing (decorations, compound decorations, sticker sheets).
class IAssetRuntimeProcessor
{
public:
    virtual ~IAssetRuntimeProcessor() = default;
    /// Downscales the collected decoration and sticker textures for the quality manager's target
    /// tier (nothing at a tier without divisors).
    virtual void ProcessAssetsForTargetTier() = 0;
    /// Stops collecting and forgets the collected assets.
    virtual void Dispose() = 0;
};

class IExperienceRuntime
{
public:
    virtual ~IExperienceRuntime() = default;
    /// Makes the quality manager's single instance.
    virtual void CreateQualityManager() = 0;
    virtual void SetMaterialFactoryTargetPipeline(TargetPipeline pipeline) = 0;
    virtual void DisposeMaterialFactory() = 0;
    virtual void ReleaseMaterialLibrary() = 0;
    /// The design system's shared resource asset.
    virtual void ReleaseDesignSystemResources() = 0;
    /// The engine's current pipeline asset (may be none).
    virtual std::shared_ptr<IRenderPipelineAsset> CurrentRenderPipeline() = 0;
    virtual void SetRenderPipeline(std::shared_ptr<IRenderPipelineAsset> asset) = 0;
    /// Loads the resource "ZORV KRP Pipeline"; none when it can't be loaded.
    virtual std::shared_ptr<IRenderPipelineAsset> LoadPlatformPipeline() = 0;
    virtual void UnloadPlatformPipeline(const std::shared_ptr<IRenderPipelineAsset>& asset) = 0;
    virtual QualityTierEvaluation EvaluateTargetQualityTier() = 0;
    /// A new asset processor, collecting from now on; the experience root makes one when it is
    /// built and disposes it with itself.
    virtual std::unique_ptr<IAssetRuntimeProcessor> CreateAssetRuntimeProcessor() = 0;
};

/// What the stand-in's asset processors were asked, shared by every processor it made.
struct AssetProcessorCalls
{
    int created = 0;
    int processings = 0;
    int disposals = 0;
};

class NoExperienceRuntime final : public IExperienceRuntime
{
public:
    void CreateQualityManager() override {}
    void SetMaterialFactoryTargetPipeline(TargetPipeline) override {}
    void DisposeMaterialFactory() override {}
    void ReleaseMaterialLibrary() override {}
    void ReleaseDesignSystemResources() override {}
    std::shared_ptr<IRenderPipelineAsset> CurrentRenderPipeline() override { return _current; }
    void SetRenderPipeline(std::shared_ptr<IRenderPipelineAsset> asset) override { _current = std::move(asset); }
    std::shared_ptr<IRenderPipelineAsset> LoadPlatformPipeline() override;
    void UnloadPlatformPipeline(const std::shared_ptr<IRenderPipelineAsset>&) override {}
    /// Every device is supported until the quality manager is installed (or a test says otherwise).
    QualityTierEvaluation EvaluateTargetQualityTier() override { return Evaluation; }
    /// A processor that collects nothing and counts its calls in `AssetProcessors`.
    std::unique_ptr<IAssetRuntimeProcessor> CreateAssetRuntimeProcessor() override;

    QualityTierEvaluation Evaluation;
    std::shared_ptr<AssetProcessorCalls> AssetProcessors = std::make_shared<AssetProcessorCalls>();

private:
    std::shared_ptr<IRenderPipelineAsset> _current;
};

struct ExperienceRuntime
{
    static constexpr const char* PlatformPipelineResource = "ZORV KRP Pipeline";
    /// A null runtime puts the stand-in back.
    static void Set(std::shared_ptr<IExperienceRuntime> runtime);
    static IExperienceRuntime& Get();
};

}  // namespace ZORVPlatform::Experience
