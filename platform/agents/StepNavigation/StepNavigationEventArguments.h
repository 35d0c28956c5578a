#pragma once
// The notifications of the step navigation and of the step views around it: button clicks and
// repeats, slider drags and releases, show and hide requests, step jumps and path completion.

#include <memory>
#include <string>

#include "platform/agents-framework/PAC/EventArgument.h"

namespace ZORVPlatform::Agents::StepNavigation
{

/// A step view finished its path.
class PathCompleteEventArgument : public PAC::EventArgument
{
};

namespace EventArguments
{

class NextButtonClickedEventArgument : public PAC::EventArgument
{
};

class BackButtonClickedEventArgument : public PAC::EventArgument
{
};

class NextButtonRepeatEventArgument : public PAC::EventArgument
{
};

class BackButtonRepeatEventArgument : public PAC::EventArgument
{
};

/// The slider was dragged to a step index (clamped to the reachable range).
class SliderDragEventArgument : public PAC::EventArgument
{
public:
    int SliderIndex = 0;
};

class SliderReleaseEventArgument : public PAC::EventArgument
{
};

class ShowStepNavigationEventArgument : public PAC::EventArgument
{
public:
    bool Immediate = false;
};

class HideStepNavigationEventArgument : public PAC::EventArgument
{
public:
    bool Immediate = false;
};

/// Jump to a step by number or name.
class GoToStepEventArgument : public PAC::EventArgument
{
public:
    std::string StepName;
};

class GoToMultiBuildOverviewEventArgument : public PAC::EventArgument
{
};

class OptionalEopEnabledEventArgument : public PAC::EventArgument
{
public:
    bool IsOn = false;
};

class TransitionsEnabledEventArgument : public PAC::EventArgument
{
public:
    bool IsOn = false;
};

}  // namespace EventArguments

}  // namespace ZORVPlatform::Agents::StepNavigation
