#pragma once
// The camera events of the step view: the reset-camera tap this agent raises, and the three the
// 3D step view raises (kept with the step view's other notifications, named here as well), and
// the request to change to another view of the step.

#include <memory>

#include "platform/agents-framework/PAC/EventArgument.h"
#include "platform/agents/StepView/StepViewEventArguments.h"
#include "platform/loading/DataModels/Timeline/StepViews.h"

namespace ZORVPlatform::Agents::CameraActions::EventArguments
{

class ResetCameraButtonClickedEventArgument : public PAC::EventArgument
{
};

using CameraPositionChangedByInputEventArgument = StepView::CameraPositionChangedByInputEventArgument;
using CameraMovedToConfiguredPositionEventArgument = StepView::CameraMovedToConfiguredPositionEventArgument;
using CameraReachedTheConfiguredPositionEventArgument = StepView::CameraReachedTheConfiguredPositionEventArgument;

}  // namespace ZORVPlatform::Agents::CameraActions::EventArguments

namespace ZORVPlatform::Agents::BasicCustomization
{

/// Asks the step view to change to another view of the current step.
class ViewChangeEventArgument : public PAC::EventArgument
{
public:
    explicit ViewChangeEventArgument(std::shared_ptr<DataModels::ViewInfo> view) : SelectedViewInfo(std::move(view)) {}
    std::shared_ptr<DataModels::ViewInfo> SelectedViewInfo;
};

}  // namespace ZORVPlatform::Agents::BasicCustomization
