#include "host/QualityRuntime.h"

#include "platform/loading/Quality/QualityManager.h"
#include "platform/agents-framework/Experience/Manager/MaterialFactoryRuntime.h"

namespace Tavro
{

using ZORVPlatform::Rendering::QualityManager;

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

void QualityRuntime::ReleaseMaterialLibrary()
{
    ZORVPlatform::Experience::MaterialFactoryRuntime::ReleaseMaterialLibrary();
}

ZORVPlatform::Experience::QualityTierEvaluation QualityRuntime::EvaluateTargetQualityTier()
{
    const auto [unsupported, barelySupported] = QualityManager::MakeInstance().EvaluateTargetQualityTier();
    ZORVPlatform::Experience::QualityTierEvaluation evaluation;
    evaluation.unsupported = unsupported;
    evaluation.barelySupported = barelySupported;
    return evaluation;
}

}  // namespace Tavro
