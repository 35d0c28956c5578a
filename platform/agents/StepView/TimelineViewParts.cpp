/*
 * Answers the step view's next and previous buttons, picks the next button's look, matches the
 * events that cover the navigation, and looks up the path's names. A press is offered in turn to
 * whatever may claim it, such as an open panel or visible choices, and moves the timeline only
 * when none of them ends it. A back press may reach its step later, from the panel's callback.
 * Moving a step can destroy the handler that asked for it, so actions are copied first and that
 * callback tests a shared flag before using the handler.
 */
#include "engine/scene/GameObject.h"  // before the instruction headers (see SceneBrick.h)

#include "platform/agents/StepView/TimelineViewParts.h"

#include <typeinfo>

#include "platform/agents/SettingsPanel/SettingsPanelControl.h"
#include "platform/directing/StepVisualizer/IStepVisualizerControl.h"
#include "platform/directing/Timeline/TimelineBuilder.h"
#include "platform/loading/DataModels/Timeline/SubBuilds.h"
#include "platform/loading/DataModels/Timeline/TimelineData.h"

namespace ZORVPlatform::Agents::AbstractTimelineView
{

namespace
{
// Looks the path up afresh on each call, so the names follow the options' current timeline data.
// Null when there is no context or no timeline data.
DataModels::ISubBuildInfo* PathRoot(const TimelineOptions& options)
{
    if (options.TimelineContext == nullptr || options.TimelineContext->TimelineData == nullptr)
        return nullptr;
    return options.TimelineContext->TimelineData->GetSubBuildByNameFromRootBF(
        options.TimelineSelectionFlags.TimelineName, 0);
}
}  // namespace

std::optional<std::string> BaseTimelineViewAbstraction::PathName() const
{
    if (auto* root = PathRoot(*_options))
        return root->Name();
    return std::nullopt;
}

std::optional<std::string> BaseTimelineViewAbstraction::SubModelName() const
{
    if (auto* root = PathRoot(*_options))
        return root->RootSubBuildName();
    return std::nullopt;
}

// ---- next button look ----

void NextButtonLookHandler::HandleNextButtonLook(TimelineStep* /*from*/, TimelineStep* to)
{
    if (_stepNavigationControl == nullptr || to == nullptr)
        return;
    // A story step's own navigation buttons name the next button; its look stays as it was.
    if (auto* media = dynamic_cast<DataModels::MediaStep*>(to);
        media != nullptr && media->StoryItem != nullptr)
    {
        for (const auto& augmentation : media->StoryItem->Augmentations)
        {
            auto buttons =
                std::dynamic_pointer_cast<Enrichment::StoryItemAugmentationNavigationButtons>(augmentation);
            // Augmentations of other kinds are passed over; the first navigation buttons found
            // decide the outcome.
            if (buttons == nullptr)
                continue;
            // Empty buttons name nothing, so the step falls through to the ordinary look below,
            // whereas filled ones return without setting a look, even when they carry no continue
            // text.
            if (buttons->IsEmpty())
                break;
            if (buttons->ContinueButtonText && buttons->ContinueButtonText->Text)
                _stepNavigationControl->SetNextButtonText(*buttons->ContinueButtonText->Text);
            return;
        }
    }
    NextButtonLook look = to->IsLastInCurrentTimeline ? NextButtonLook::Complete : NextButtonLook::Classic;
    // Upcoming choices or a continued timeline outrank the last-step flag: a last step with
    // choices ahead gets Classic, not Complete.
    if ((_storyChoices != nullptr && _storyChoices->UpcomingChoices != nullptr) || _isContinued)
        look = NextButtonLook::Classic;
    _stepNavigationControl->SetNextButtonLook(look);
}

// ---- next press ----

void NextButtonClickHandler::HandleNextButtonClick()
{
    if (_elementOverview != nullptr && _elementOverview->State() == ElementOverviewState::Fullscreen)
    {
        // The press is spent on shrinking the panel; the timeline stays on its step.
        _elementOverview->Show(ElementOverviewState::Open, nullptr);
        return;
    }
    // Read before Proceed, which may change the answer. A press during a running sequence only
    // moves that sequence on and never also changes the step.
    const bool wasPlaying = _transitionSequencePlayer->IsPlaying();
    _transitionSequencePlayer->Proceed();
    if (wasPlaying)
        return;
    if (_timeline->IsFinished())
    {
        if (_timelineCompletedHandler != nullptr)
            _timelineCompletedHandler->HandleCompletedTimeline();
        return;
    }
    // Moving the step may open another path, which replaces this handler: the action is taken first.
    const Callback nextClickAction = _nextClickAction;
    // This handler may be gone once the call returns, so nothing after it may read a member.
    _timelinePlayer->OnNextStep();
    if (nextClickAction)
        nextClickAction();
}

// ---- back press ----

void BackButtonClickHandler::HandleBackButtonClick()
{
    if (_stepVisualizer != nullptr)
        _stepVisualizer->ClearResetCameraPositionFlag();
    if (_choiceMomentControl != nullptr && _choiceMomentControl->IsVisible())
    {
        _choiceMomentControl->Hide(nullptr);
        if (_stepNavigation != nullptr)
        {
            _stepNavigation->SetNextButtonVisibility(true);
            // The choices took the slider away with the next button; the step they leave gets it
            // back, unless it is a story step, which shows none.
            const auto current =
                _instructionsTimeline != nullptr ? _instructionsTimeline->GetCurrentStep() : nullptr;
            // The cast also yields null when there is no current step, so the slider comes back in
            // that case too.
            if (dynamic_cast<DataModels::MediaStep*>(current.get()) == nullptr)
                _stepNavigation->SetSliderVisibility(true);
        }
        return;
    }
    if (_elementOverview != nullptr && _elementOverview->State() == ElementOverviewState::Fullscreen)
    {
        _elementOverview->OnElementPreviewComplete = nullptr;
        // Early in the transition the step goes back at once, without a shrink: progress 0.3 does
        // so, while 0.416 or 0.5 shrinks the panel first.
        if (_elementOverview->GetTransitionProgress() < EOP_ANIMATION_SKIP_PROGRESS_THRESHOLD)
        {
            GoBackOneStep();
            return;
        }
        // Set before Show, which may call back at once; set afterwards, it would stay true after
        // GoBackOneStep had cleared it.
        _isClosingTheFullScreenEOP = true;
        // The callback holds its own share of this flag, so it can still test it after the handler
        // is destroyed, when the captured handler pointer must not be used.
        auto pending = std::make_shared<bool>(true);
        _pendingGoBack = pending;
        _elementOverview->Show(ElementOverviewState::Open,
                               [this, pending]
                               {
                                   if (!*pending)
                                       return;
                                   *pending = false;
                                   GoBackOneStep();
                               });
        return;
    }
    // A panel that prefers full screen takes one press to enlarge again, and the next press then
    // leaves the step. While a shrink is under way this is skipped, so a second press goes
    // straight back.
    if (_elementOverview != nullptr && _elementOverview->PreferredState() == ElementOverviewState::Fullscreen &&
        _elementOverview->State() == ElementOverviewState::Open && !_isClosingTheFullScreenEOP)
    {
        _elementOverview->Show(ElementOverviewState::Fullscreen, nullptr);
        return;
    }
    GoBackOneStep();
}

void BackButtonClickHandler::GoBackOneStep()
{
    _isClosingTheFullScreenEOP = false;
    // Disarms a shrink still waiting, so its later callback does not go back a second step.
    if (_pendingGoBack != nullptr)
    {
        *_pendingGoBack = false;
        _pendingGoBack = nullptr;
    }
    if (_timelineSequencePlayer != nullptr && _timelineSequencePlayer->IsPlaying())
        _timelineSequencePlayer->CancelPlayback();
    // At cursor 0 the callback replaces the move, and the back click action does not run. Without
    // a callback the press goes on to the timeline player.
    if (_instructionsTimeline != nullptr && _instructionsTimeline->Cursor() == 0 && _onBackFromFirstStep)
    {
        _onBackFromFirstStep();
        return;
    }
    // Moving the step may open another path, which replaces this handler (also when a shrink of
    // the panel calls back here): the action is taken first.
    const Callback backClickAction = _backClickAction;
    _timelinePlayer->OnPreviousStep();
    if (backClickAction)
        backClickAction();
}

// ---- occlusion ----

bool StepNavigationOcclusion::IsNavigationOcclusionEvent(const PAC::EventArgument& argument,
                                                         StepNavigationOcclusionSettings& occlusionSettings)
{
    struct Entry
    {
        // A reference, because type_info cannot be copied; the objects last for the whole program.
        const std::type_info& type;
        StepNavigationOcclusionSettings settings;
    };
    static const Entry table[] = {
        {typeid(EopEnlargeEnteredEvent), {true, true}},
        {typeid(EopEnlargeExitedEvent), {false, false}},
        {typeid(SettingsPanel::SettingsPanelShowEventArgument), {true, true}},
        {typeid(SettingsPanel::SettingsPanelHideEventArgument), {false, false}},
    };
    for (const Entry& entry : table)
    {
        if (typeid(argument) == entry.type)
        {
            occlusionSettings = entry.settings;
            // True means the event is in the table, not that the navigation is covered: a settings
            // panel hide event returns true with both settings false.
            return true;
        }
    }
    // The caller's settings are overwritten even without a match, so earlier values must be kept
    // elsewhere.
    occlusionSettings = {};
    return false;
}

}  // namespace ZORVPlatform::Agents::AbstractTimelineView
