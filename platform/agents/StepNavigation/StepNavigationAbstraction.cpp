/*
 * Keeps the progress display copied from the creation options and takes ownership of a share in
 * the tracking service later, which stays empty until the setter runs.
 */
#include "platform/agents/StepNavigation/StepNavigationAbstraction.h"

#include "platform/agents-framework/Services/Tracking/TrackingService.h"

namespace ZORVPlatform::Agents::StepNavigation
{

StepNavigationAbstraction::StepNavigationAbstraction(const CreateStepNavigationOptions& options)
    : _progressVisuals(options.ProgressVisuals)
{
}

void StepNavigationAbstraction::SetTrackingService(std::shared_ptr<ITrackingService> trackingService)
{
    _trackingService = std::move(trackingService);
}

}  // namespace ZORVPlatform::Agents::StepNavigation
