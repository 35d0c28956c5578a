#pragma once
// Developer requests to the step view: press its next or previous button, or drag its slider to a
// step, as a user would (the desktop host's scripts send them).

#include <string>

#include "platform/agents-framework/PAC/Debug/DebugRequest.h"

namespace ZORVPlatform::Agents::AbstractTimelineView
{

class DebugRequestStepViewInput final : public PAC::DebugRequest
{
public:
    enum class Input
    {
        Next,
        Back,
        Slider,
    };
    DebugRequestStepViewInput(Input input, int sliderIndex) : What(input), SliderIndex(sliderIndex) {}
    Input What;
    /// The step a slider drag goes to (then the slider is released).
    int SliderIndex = 0;
};

}  // namespace ZORVPlatform::Agents::AbstractTimelineView
