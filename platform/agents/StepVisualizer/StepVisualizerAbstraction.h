/*
 * Holds the data side of the step visualizer agent: a shared tracking service, handed over at
 * construction and read by the control through the interface.
 */
#pragma once

#include <memory>

#include "platform/agents-framework/PAC/IAbstraction.h"

namespace ZORVPlatform
{
class ITrackingService;
}

namespace ZORVPlatform::Agents::StepVisualizer
{

class IStepVisualizerAbstraction : public virtual PAC::IAbstraction
{
public:
    ~IStepVisualizerAbstraction() override = default;
    virtual const std::shared_ptr<ITrackingService>& TrackingService() const = 0;
};

class StepVisualizerAbstraction : public PAC::Abstraction, public virtual IStepVisualizerAbstraction
{
public:
    explicit StepVisualizerAbstraction(std::shared_ptr<ITrackingService> trackingService)
        : _trackingService(std::move(trackingService))
    {
    }
    // Returns a reference to the member, valid only while this object lives; the control tests it
    // for null before tracking.
    const std::shared_ptr<ITrackingService>& TrackingService() const override { return _trackingService; }

private:
    std::shared_ptr<ITrackingService> _trackingService;
};

}  // namespace ZORVPlatform::Agents::StepVisualizer
