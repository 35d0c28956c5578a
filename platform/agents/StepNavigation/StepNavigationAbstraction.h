/*
 * Separates a read-only interface, through which StepNavigationControl reads its settings, from
 * the concrete class, which alone has the setter for the tracking service.
 */
#pragma once
// The step navigation's data side: the progress display it was created with and the tracking
// service its drags are reported to.

#include <memory>

#include "platform/agents-framework/PAC/IAbstraction.h"
#include "platform/agents/StepNavigation/CreateStepNavigationOptions.h"

namespace ZORVPlatform
{
class ITrackingService;
}

namespace ZORVPlatform::Agents::StepNavigation
{

class IStepNavigationAbstraction : public virtual PAC::IAbstraction
{
public:
    ~IStepNavigationAbstraction() override = default;
    virtual StepNavigation::ProgressVisuals ProgressVisuals() const = 0;
    // May hold an empty pointer, so test it before use; the implementation below returns its own
    // member by reference, not a copy.
    virtual const std::shared_ptr<ITrackingService>& TrackingService() const = 0;
};

class StepNavigationAbstraction : public PAC::Abstraction, public virtual IStepNavigationAbstraction
{
public:
    explicit StepNavigationAbstraction(const CreateStepNavigationOptions& options);
    StepNavigation::ProgressVisuals ProgressVisuals() const override { return _progressVisuals; }
    const std::shared_ptr<ITrackingService>& TrackingService() const override { return _trackingService; }
    // Whoever supplies the service needs the concrete type. Without one, StepNavigationControl
    // skips the slider drag event on release but still sends its notifications.
    void SetTrackingService(std::shared_ptr<ITrackingService> trackingService);

private:
    StepNavigation::ProgressVisuals _progressVisuals;
    std::shared_ptr<ITrackingService> _trackingService;
};

}  // namespace ZORVPlatform::Agents::StepNavigation
