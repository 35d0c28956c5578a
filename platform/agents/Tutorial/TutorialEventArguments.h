#pragma once
// The tutorial agent's events. The interrupt and the performed gesture, which the 3D step view and
// the parts panel raise, are kept with the step view's notifications.

#include <memory>
#include <string>

#include "platform/agents-framework/PAC/EventArgument.h"
#include "platform/agents/StepView/StepViewEventArguments.h"
#include "platform/agents/Tutorial/TutorialAnimation.h"

namespace ZORVPlatform::Agents::Tutorial
{

using TutorialActionPerformedEventArgument = StepView::TutorialActionPerformedEventArgument;
using TutorialInterruptEventArgument = StepView::TutorialInterruptEventArgument;

using TutorialAnimationPtr = std::shared_ptr<TutorialAnimation>;

/// A tutorial is about to play.
class TutorialStartedEventArgument : public PAC::EventArgument
{
public:
    explicit TutorialStartedEventArgument(TutorialAnimationPtr animation) : TutorialAnimation(std::move(animation)) {}
    TutorialAnimationPtr TutorialAnimation;
};

/// The playing tutorial ended; false when it was stopped.
class TutorialFinishedEventArgument : public PAC::EventArgument
{
public:
    explicit TutorialFinishedEventArgument(bool didComplete) : DidComplete(didComplete) {}
    bool DidComplete = false;
};

class PlayTutorialEventArgument : public PAC::EventArgument
{
public:
    explicit PlayTutorialEventArgument(std::string name) : Name(std::move(name)) {}
    std::string Name;
};

class RegisterTutorialEventArgument : public PAC::EventArgument
{
public:
    explicit RegisterTutorialEventArgument(std::shared_ptr<TutorialAnimation> animation)
        : Animation(std::move(animation))
    {
    }
    std::shared_ptr<TutorialAnimation> Animation;
};

}  // namespace ZORVPlatform::Agents::Tutorial
