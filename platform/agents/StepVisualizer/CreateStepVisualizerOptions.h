#pragma once

#include <memory>

#include "platform/agents-framework/PAC/Refresh/HighRefreshRateType.h"
#include "platform/directing/StepVisualizer/StepVisualizerTypes.h"

namespace ZORVPlatform::Agents::StepVisualizer
{

struct CreateStepVisualizerOptions
{
    std::shared_ptr<StepVisualizerCustomization> Customization;
    /// Requested whenever on-demand rendering leaves the low-rate state.
    ScreenRefreshRate MaxRefreshRate = ScreenRefreshRate::Full;
};

}  // namespace ZORVPlatform::Agents::StepVisualizer
