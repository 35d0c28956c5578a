#include "host/QualityRuntime.h"

#include "platform/loading/Quality/QualityManager.h"

namespace Tavro
{

using ZORVPlatform::Rendering::QualityManager;

void QualityRuntime::CreateQualityManager()
{
    QualityManager::MakeInstance();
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
