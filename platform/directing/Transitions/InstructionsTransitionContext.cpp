/*
 * Gathers what the transitions of one step change share and answers which brick step and view they
 * lead to. The constructor stores the arguments and derives the timeline data, explosions manager
 * and helper from them; CreateInstance builds the same object with silent callbacks. The target is
 * kept as a general timeline step and cast on request, so users have to expect null.
 */
#include "platform/directing/Transitions/InstructionsTransitionContext.h"

#include "platform/directing/Timeline/TimelineBuilder.h"
#include "platform/directing/Transitions/InstructionsTransitionHelper.h"
#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

namespace ZORVPlatform::Directing::Transitions::Sequenced
{

InstructionsTransitionContext::InstructionsTransitionContext(
    TimelineStepPtr fromStep, TimelineStepPtr toStep, std::shared_ptr<TimelineContext> timelineContext,
    std::shared_ptr<Agents::StepNavigation::IStepNavigationControl> stepNavigation,
    std::shared_ptr<ZORVPlatform::Agents::StepVisualizer::IStepVisualizerControl> stepVisualizer,
    std::shared_ptr<Agents::ElementOverview::IElementOverviewControl> elementOverviewControl, BoolCallback requestShowUI,
    BoolCallback requestLockInput, IsRotatedResultType isRotatedResult, RefreshRateCallback requestHighRefreshRate)
    : FromStep(std::move(fromStep)),
      ToStep(std::move(toStep)),
      RequestShowUI(std::move(requestShowUI)),
      RequestLockInput(std::move(requestLockInput)),
      RequestHighRefreshRate(std::move(requestHighRefreshRate)),
      IsRotatedResult(std::move(isRotatedResult)),
      StepNavigation(std::move(stepNavigation)),
      StepVisualizer(std::move(stepVisualizer)),
      ElementOverviewControl(std::move(elementOverviewControl))
{
    // The initialisers have moved most parameters away, so from here on the steps and the parts
    // panel must be read from the members. The timeline context was not moved and is still usable.
    if (timelineContext)
    {
        TimelineData = timelineContext->TimelineData;
        ExplosionsManager = timelineContext->ExplosionsManager;
    }
    if (auto to = ToBiStep())
    {
        // The helper is handed the view that is current now, whereas ToView reads the step's
        // current view anew on each call.
        TransitionHelper = std::make_shared<InstructionsTransitionHelper>(
            std::dynamic_pointer_cast<DataModels::BiStep>(FromStep), to, to->CurrentView, ElementOverviewControl);
    }
}

std::shared_ptr<InstructionsTransitionContext> InstructionsTransitionContext::CreateInstance(
    TimelineStepPtr fromStep, BiStepPtr toBiStep, std::shared_ptr<TimelineContext> timelineContext,
    std::shared_ptr<Agents::StepNavigation::IStepNavigationControl> stepNavigation,
    std::shared_ptr<ZORVPlatform::Agents::StepVisualizer::IStepVisualizerControl> stepVisualizer,
    std::shared_ptr<Agents::MultiBuildPreview::IMultiBuildPreviewControl>,
    std::shared_ptr<Agents::RightVsWrong::IRightVsWrongControl>,
    std::shared_ptr<Agents::ElementOverview::IElementOverviewControl> elementOverviewControl,
    IsRotatedResultType isRotatedResult)
{
    // Real no-op functions are used because calling an empty std::function throws; transitions may
    // therefore call these without a check. They are shared constants, copied into each context.
    static const BoolCallback doNothingBool = [](bool) {};
    static const RefreshRateCallback doNothingRefresh = [](HighRefreshRateType) {};
    return std::make_shared<InstructionsTransitionContext>(
        std::move(fromStep), std::move(toBiStep), std::move(timelineContext), std::move(stepNavigation),
        std::move(stepVisualizer), std::move(elementOverviewControl), doNothingBool, doNothingBool,
        std::move(isRotatedResult), doNothingRefresh);
}

// Casting a null ToStep gives null as well, so a missing target and a step of another kind look
// the same to the caller.
InstructionsTransitionContext::BiStepPtr InstructionsTransitionContext::ToBiStep() const
{
    return std::dynamic_pointer_cast<DataModels::BiStep>(ToStep);
}

// Null has two causes: the target is not a brick step, or it is one without a current view.
std::shared_ptr<DataModels::ViewInfo> InstructionsTransitionContext::ToView() const
{
    auto to = ToBiStep();
    return to ? to->CurrentView : nullptr;
}

}  // namespace ZORVPlatform::Directing::Transitions::Sequenced
