#pragma once
// The notifications the step view answers from the agents below it (the 3D step view and its
// tutorials): camera moves by input or to a configured position, and the hand-tutorial events.

#include <string>

#include "platform/agents-framework/PAC/EventArgument.h"

namespace ZORVPlatform::Agents::StepView
{

class CameraPositionChangedByInputEventArgument : public PAC::EventArgument
{
};

class CameraMovedToConfiguredPositionEventArgument : public PAC::EventArgument
{
};

class CameraReachedTheConfiguredPositionEventArgument : public PAC::EventArgument
{
};

class TutorialActionPerformedEventArgument : public PAC::EventArgument
{
public:
    explicit TutorialActionPerformedEventArgument(std::string key) : TutorialAnimationKey(std::move(key)) {}
    std::string TutorialAnimationKey;
};

class TutorialInterruptEventArgument : public PAC::EventArgument
{
};

}  // namespace ZORVPlatform::Agents::StepView
