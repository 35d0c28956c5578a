/*
 * Connects the platform's experience layer to the engine's pipeline slot, the model SDK and the
 * shared quality manager. A pipeline asset crosses the platform interface inside a private
 * wrapper: loading creates the wrapper, while installing and unloading recover the SDK asset from
 * it with a cast. Quality questions are passed to `QualityManager` at the moment they are asked,
 * so no tier is stored here.
 */
#include "host/QualityRuntime.h"

#include "designsystem/Resources/MossKitResources.h"
#include "engine/render/RenderPipeline.h"
#include "engine/scene/Resources.h"
#include "modelsdk/Rendering/Pipeline/VexoRenderPipeline.h"
#include "modelsdk/Rendering/Pipeline/VexoRenderPipelineAsset.h"
#include "platform/agents-framework/Experience/Manager/MaterialFactoryRuntime.h"
#include "platform/loading/Quality/AssetRuntimeProcessor.h"
#include "platform/loading/Quality/QualityManager.h"

namespace Tavro
{

using ZORVPlatform::Rendering::QualityManager;
using ZORVPlatform::Rendering::SrpGraphicsTier;
using VEXO::ModelSDK::PipelineQualityTier;

namespace
{

class PlatformPipelineAsset final : public ZORVPlatform::Experience::IRenderPipelineAsset
{
public:
    // `Name()` reads through `Asset` without a check, so a wrapper must be built around a non-null
    // asset.
    explicit PlatformPipelineAsset(std::shared_ptr<VEXO::ModelSDK::VexoRenderPipelineAsset> asset) : Asset(std::move(asset)) {}
    std::string Name() const override { return Asset->name; }
    std::shared_ptr<VEXO::ModelSDK::VexoRenderPipelineAsset> Asset;
};

class TierAssetProcessor final : public ZORVPlatform::Experience::IAssetRuntimeProcessor
{
public:
    void ProcessAssetsForTargetTier() override
    {
        // The tier is read on each call, not when the processor is created, so a later call works
        // with the tier the manager reports then.
        _processor.ProcessAssets(QualityManager::MakeInstance().TargetQualityTier());
    }
    void Dispose() override { _processor.Dispose(); }

private:
    ZORVPlatform::Rendering::AssetRuntimeProcessor _processor;
};

}  // namespace

void QualityRuntime::SetRenderPipeline(std::shared_ptr<ZORVPlatform::Experience::IRenderPipelineAsset> asset)
{
    // Stored before the type is known, so `CurrentRenderPipeline()` returns this asset even when
    // the engine's slot is emptied below. A null asset also makes the cast yield null and takes
    // that branch.
    _current = std::move(asset);
    auto* platform = dynamic_cast<PlatformPipelineAsset*>(_current.get());
    if (platform == nullptr)
    {
        Engine::RenderPipelineManager::SetCurrentPipeline(nullptr);
        return;
    }
    // The pipeline holds the asset's settings by reference: it keeps the asset alive.
    auto keep = platform->Asset;
    // Ownership moves to a shared pointer whose deleter holds `keep`. The deleter's body deletes
    // the pipeline first and its captured reference goes afterwards, so the settings outlive the
    // pipeline even if `_current` has been replaced meanwhile.
    std::shared_ptr<VEXO::ModelSDK::VexoRenderPipeline> pipeline(keep->CreatePipeline().release(),
                                                                 [keep](VEXO::ModelSDK::VexoRenderPipeline* p) { delete p; });
    Engine::RenderPipelineManager::SetCurrentPipeline(std::move(pipeline));
}

std::shared_ptr<ZORVPlatform::Experience::IRenderPipelineAsset> QualityRuntime::LoadPlatformPipeline()
{
    auto asset = Engine::Resources::LoadDataAsset<VEXO::ModelSDK::VexoRenderPipelineAsset>(
        ZORVPlatform::Experience::ExperienceRuntime::PlatformPipelineResource);
    // Passing the null on unwrapped lets the caller test the result itself; a wrapper around
    // nothing would look like a loaded pipeline.
    if (asset == nullptr)
    {
        return nullptr;
    }
    return std::make_shared<PlatformPipelineAsset>(std::move(asset));
}

void QualityRuntime::UnloadPlatformPipeline(const std::shared_ptr<ZORVPlatform::Experience::IRenderPipelineAsset>& asset)
{
    if (auto* platform = dynamic_cast<PlatformPipelineAsset*>(asset.get()))
    {
        Engine::Resources::UnloadAsset(platform->Asset.get());
    }
}

void HostPipelineQuality::MakeInstance() { QualityManager::MakeInstance(); }

PipelineQualityTier HostPipelineQuality::TargetQualityTier()
{
    // The cast carries the number across, not the name: tier value 2 here becomes value 2 there.
    // Both enums must therefore keep the same numbering, also for the opposite cast in
    // `GetResolutionFactorForTier`.
    return static_cast<PipelineQualityTier>(QualityManager::MakeInstance().TargetQualityTier());
}

float HostPipelineQuality::GetResolutionFactorForTier(PipelineQualityTier tier)
{
    return QualityManager::MakeInstance().GetResolutionFactorForTier(static_cast<SrpGraphicsTier>(tier));
}

std::pair<int, int> HostPipelineQuality::GetFactoredScreenSize() { return QualityManager::MakeInstance().GetFactoredScreenSize(); }

void QualityRuntime::CreateQualityManager()
{
    QualityManager::MakeInstance();
}

void QualityRuntime::SetMaterialFactoryTargetPipeline(ZORVPlatform::Experience::TargetPipeline pipeline)
{
    ZORVPlatform::Experience::MaterialFactoryRuntime::SetTargetPipeline(pipeline);
}

void QualityRuntime::DisposeMaterialFactory()
{
    ZORVPlatform::Experience::MaterialFactoryRuntime::DisposeMaterialFactory();
}

void QualityRuntime::ReleaseDesignSystemResources()
{
    Mosskit::MossKitResources::Dispose();
}

void QualityRuntime::ReleaseMaterialLibrary()
{
    ZORVPlatform::Experience::MaterialFactoryRuntime::ReleaseMaterialLibrary();
}

ZORVPlatform::Experience::QualityTierEvaluation QualityRuntime::EvaluateTargetQualityTier()
{
    // The pair is unpacked by position, unsupported first, so the order of these two names
    // matters.
    const auto [unsupported, barelySupported] = QualityManager::MakeInstance().EvaluateTargetQualityTier();
    ZORVPlatform::Experience::QualityTierEvaluation evaluation;
    evaluation.unsupported = unsupported;
    evaluation.barelySupported = barelySupported;
    return evaluation;
}

std::unique_ptr<ZORVPlatform::Experience::IAssetRuntimeProcessor>
QualityRuntime::CreateAssetRuntimeProcessor()
{
    return std::make_unique<TierAssetProcessor>();
}

}  // namespace Tavro
