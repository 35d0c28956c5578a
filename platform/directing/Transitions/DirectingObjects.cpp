/*
 * Provides three independent helpers around a step sequence: switching input off and on for a
 * group of objects, deciding what follows the end of a timeline, and moving the attention panel to
 * a new anchor. They share no state; each works only on the controls given to its constructor and
 * skips those that are null.
 */
#include "platform/directing/Transitions/DirectingObjects.h"

#include "platform/agents-framework/PAC/Sorting/IUISortingManager.h"
#include "platform/directing/Transitions/Agents/GuidanceAgents.h"
#include "platform/directing/Transitions/Agents/StepViewAgents.h"
#include "platform/loading/DataModels/Timeline/Choices.h"

namespace ZORVPlatform::Directing
{

InputLocker::InputLocker(std::vector<std::shared_ptr<IInputLockable>> inputLockables)
    : _inputLockables(std::move(inputLockables))
{
}

// Keeps no count of locks: after two calls to `Lock`, one `Unlock` already sends `EnableInput` to
// every entry.
void InputLocker::Lock()
{
    for (const auto& lockable : _inputLockables)
    {
        if (lockable)
        {
            lockable->DisableInput();
        }
    }
}

void InputLocker::Unlock()
{
    for (const auto& lockable : _inputLockables)
    {
        if (lockable)
        {
            lockable->EnableInput();
        }
    }
}

TimelineCompletedHandler::TimelineCompletedHandler(
    std::shared_ptr<Agents::ChoiceMoment::IChoiceMomentControl> choiceMomentControl,
    std::shared_ptr<DataModels::IChoiceImplementation> storyChoices,
    std::shared_ptr<Agents::StepNavigation::IStepNavigationControl> stepNavigation,
    std::shared_ptr<Agents::TopPanel::ITopPanelControl> topPanelControl, std::function<void()> onNoActionNeeded)
    : _choiceMomentControl(std::move(choiceMomentControl)),
      _storyChoices(std::move(storyChoices)),
      _stepNavigation(std::move(stepNavigation)),
      _topPanelControl(std::move(topPanelControl)),
      _onNoActionNeeded(std::move(onNoActionNeeded))
{
}

void TimelineCompletedHandler::HandleCompletedTimeline()
{
    // The choice is offered only when the control, the story choices and an upcoming choice all
    // exist. In every other case the fallback action runs, so exactly one of the two paths is
    // taken.
    if (_choiceMomentControl && _storyChoices && _storyChoices->UpcomingChoices)
    {
        SetupStepNavigationVisibility();
        if (_topPanelControl)
        {
            if (auto sorting = _topPanelControl->GetSortingManager())
            {
                // The top panel is sorted above the choice screen before that screen is shown, so
                // it is not covered when the choice appears.
                sorting->MoveAbove(_topPanelControl->GetUIPresentationSortOrder(),
                                   _choiceMomentControl->GetUIPresentationSortOrder());
            }
        }
        // The callback owns a reference to the control and does not use `this`, so it still works
        // if this handler is destroyed while the screen is opening.
        auto choiceMoment = _choiceMomentControl;
        // Choices become interactive and highlights start only in the callback, not at the moment
        // of the request.
        _choiceMomentControl->Show(_storyChoices->UpcomingChoices, false,
                                   [choiceMoment]()
                                   {
                                       choiceMoment->MakeChoicesInteractable(true);
                                       choiceMoment->ToggleHighlightsAnimation(true);
                                   });
        return;
    }
    if (_onNoActionNeeded)
    {
        _onNoActionNeeded();
    }
}

void TimelineCompletedHandler::SetupStepNavigationVisibility()
{
    if (!_stepNavigation)
    {
        return;
    }
    // While a choice is pending the user can step back, but neither the slider nor the next button
    // offers a way past it.
    _stepNavigation->SetPreviousButtonVisibility(true);
    _stepNavigation->SetSliderVisibility(false);
    _stepNavigation->SetNextButtonVisibility(false);
}

AttentionPanelAnchoringBehaviour::AttentionPanelAnchoringBehaviour(
    std::shared_ptr<Agents::AttentionPanel::IAttentionPanelControl> attentionPanelControl)
    : _attentionPanelControl(std::move(attentionPanelControl))
{
}

void AttentionPanelAnchoringBehaviour::HandleAnchoring(const AnchoringChangeEvent& argument)
{
    if (_attentionPanelControl)
    {
        // Only x and y come from the event, z is fixed at 0: an anchor of (120, 40) places the
        // panel at (120, 40, 0).
        const auto anchor = argument.AnchorPosition();
        _attentionPanelControl->SetPosition(Engine::Vector3(anchor.x, anchor.y, 0.0f));
    }
}

}  // namespace ZORVPlatform::Directing
