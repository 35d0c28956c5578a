#pragma once
// What the step view asks of the agents and services around it: transition sequences, their selector and player, and the child agents the step view
// creates. Each contract names only the members the step view uses. The agents that implement
// them answer the step view's create requests through the experience's agent factory; where none
// is part of the build, the stand-ins of `StepViewStandIns.h` answer.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/math/Vector2.h"
#include "platform/agents-framework/PAC/EventArgument.h"
#include "platform/agents-framework/PAC/IControl.h"
#include "platform/agents-framework/Services/DataStorage/ElementOverviewState.h"
#include "platform/agents-framework/Experience/Root/RoutedEventArguments.h"
#include "platform/agents/AttentionPanel/AttentionPanelControl.h"
#include "platform/agents/CameraActions/CameraActionsEventArguments.h"
#include "platform/agents/CameraActions/ICameraActionsControl.h"
#include "platform/agents/RightVsWrong/RightVsWrongControl.h"
#include "platform/agents/StepNavigation/IStepNavigationControl.h"
#include "platform/agents/TopPanel/ITopPanelControl.h"
#include "platform/agents/TrackingTouchEvents/TrackingTouchEventsControl.h"
#include "platform/agents/Tutorial/ITutorialControl.h"
#include "platform/agents/Tutorial/TutorialAbstraction.h"
#include "platform/agents/StepNavigation/StepNavigationEventArguments.h"
#include "platform/directing/PlayLists/InstructionsTimeline.h"
#include "platform/directing/StepVisualizer/IInputLockable.h"
#include "platform/directing/Transitions/Agents/GuidanceAgents.h"
#include "platform/directing/Transitions/Agents/MediaAgents.h"
#include "platform/loading/DataModels/Timeline/IsRotatedResult.h"
#include "platform/loading/DataModels/Timeline/StepCameraData.h"
#include "platform/loading/DataModels/Timeline/StepViews.h"
#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

namespace ZORVPlatform::Directing::Transitions::Sequenced
{
class InstructionsTransitionHelper;
}

namespace ZORVPlatform::Agents::StepView
{

using Callback = std::function<void()>;
using DataModels::BiStep;
using DataModels::TimelineStep;
using DataModels::ViewInfo;
using ZORVPlatform::ElementOverviewState;
using IInputLockable = Directing::Timeline::TimelinePlaying::Transitions::IInputLockable;

// ---- the path being played (the directing layer's play lists) ----

using Directing::Timeline::IInstructionsTimeline;
using Directing::Timeline::TimelineStepPtr;
using Directing::Timeline::TimelinePlaying::ITimelinePlayer;

// ---- transitions ----------------------------------------------------------------------------

struct InstructionsTransitionContext
{
    TimelineStep* FromStep = nullptr;
    TimelineStep* ToStep = nullptr;
    /// The to-step as a BiStep, else none.
    BiStep* ToBiStep = nullptr;
    std::shared_ptr<ViewInfo> ToView;
    bool IsInstant = false;
    bool IsRotated = false;
    /// How the camera turns from the from-view to the to-view.
    Directing::Timeline::TimelinePlaying::Transitions::IsRotatedResult IsRotatedResult;
    /// Questions about the change (callout target, active camera of a view); none when the
    /// target is not a brick step.
    std::shared_ptr<Directing::Transitions::Sequenced::InstructionsTransitionHelper> TransitionHelper;
};

class IBaseTransition
{
public:
    virtual ~IBaseTransition() = default;
    /// The transition's class name (the step view lists them in its usage events).
    virtual std::string TypeName() const = 0;
};

class ITransitionSequence
{
public:
    virtual ~ITransitionSequence() = default;
    virtual const InstructionsTransitionContext& Context() const = 0;
    virtual std::vector<IBaseTransition*> GetTransitions() const = 0;
};
using TransitionSequencePtr = std::shared_ptr<ITransitionSequence>;

/// Plays one sequence at a time over later frames. A sequence offered while another plays is
/// refused with the warning "Cannot play a new sequence while another is already playing.".
class ITransitionSequencePlayer
{
public:
    virtual ~ITransitionSequencePlayer() = default;
    Engine::Event<ITransitionSequence&> OnSequenceStarted;
    Engine::Event<ITransitionSequence&> OnSequenceCompleted;
    virtual void PlaySequence(TransitionSequencePtr sequence) = 0;
    virtual bool IsPlaying() const = 0;
    /// Completes the current sequence at once.
    virtual void CancelPlayback() = 0;
    /// Lets the current sequence go on past a transition that waits for the user.
    virtual void Proceed() = 0;
    /// Completes and forgets the current sequence.
    virtual void Cleanup() = 0;
};

class ITransitionSequenceSelector
{
public:
    virtual ~ITransitionSequenceSelector() = default;
    virtual TransitionSequencePtr BuildSequence(TimelineStep* fromStep, TimelineStep* toStep, bool instant) = 0;
    virtual TransitionSequencePtr SelectChangeViewTransition(std::shared_ptr<ViewInfo> viewInfo) = 0;
    virtual void Cleanup() = 0;
};

class ITimelineCompletedHandler
{
public:
    virtual ~ITimelineCompletedHandler() = default;
    virtual void HandleCompletedTimeline() = 0;
};

/// Switches the input of several agents together: `Lock` disables each in order, `Unlock`
/// enables each in order; absent entries are skipped.
class InputLocker
{
public:
    explicit InputLocker(std::vector<IInputLockable*> lockables) : _lockables(std::move(lockables)) {}
    void Lock()
    {
        for (IInputLockable* l : _lockables)
            if (l != nullptr)
                l->DisableInput();
    }
    void Unlock()
    {
        for (IInputLockable* l : _lockables)
            if (l != nullptr)
                l->EnableInput();
    }

private:
    std::vector<IInputLockable*> _lockables;
};

// ---- child agents -------------------------------------------------------------------------

/// A child the step view shows and hides with the interface.
class IShowHideChild : public virtual PAC::IControl, public virtual PAC::IShowHideControl
{
};

using StepNavigation::CreateStepNavigationOptions;
using StepNavigation::IStepNavigationControl;
using StepNavigation::NextButtonLook;
using StepNavigation::ProgressVisuals;
using StepNavigation::StepNavigationOcclusionSettings;

// The children built by their own agents: the step view drives them through their interfaces.
using AttentionPanel::AttentionIcon;
using AttentionPanel::IAttentionPanelControl;
using CameraActions::CameraActionButton;
using CameraActions::ICameraActionsControl;
using Experience::InputWithoutResponseEvent;
using RightVsWrong::IRightVsWrongControl;
using RightVsWrong::RightVsWrongOptions;
using TopPanel::ITopPanelControl;
using TopPanel::TopPanelButtonData;
using TopPanel::TopPanelElementData;
using TrackingTouchEvents::ITrackingTouchEventsControl;
using Tutorial::CreateTutorialOptions;
using Tutorial::ITutorialControl;

struct CreateElementOverviewOptions
{
    bool CanShowBrickCount = true;
    float NavigationButtonsBottomSafeZone = 0;
};

/// The parts panel of the step. `Show(state, onComplete)` calls `onComplete` exactly once: when
/// the panel reaches the state, or at once when a later `Show` or `Hide` supersedes it.
class IElementOverviewControl : public virtual PAC::IControl, public virtual IInputLockable
{
public:
    virtual ElementOverviewState State() const = 0;
    virtual ElementOverviewState PreferredState() const = 0;
    virtual void Show(ElementOverviewState state, Callback onComplete) = 0;
    virtual void Hide(Callback onComplete) = 0;
    virtual void ShowImmediate() = 0;
    virtual void HideImmediate() = 0;
    /// How far the state animation under way has got (0 … 1).
    virtual float GetTransitionProgress() const = 0;
    /// Prepares the panel for a tutorial about to play; false refuses it.
    virtual bool HandleTutorialAnimation(std::shared_ptr<TutorialAnimation> tutorial) = 0;
    virtual void HandleTutorialFinished(bool didComplete) = 0;
    std::function<void()> OnElementPreviewComplete;
};

using Directing::Agents::VideoPlayer::VideoPlayerConfiguration;

class IVideoPlayerControl : public virtual IShowHideChild,
                            public virtual Directing::Agents::VideoPlayer::IVideoPlayerControl
{
public:
    using Directing::Agents::VideoPlayer::IVideoPlayerControl::Show;
    using PAC::IShowHideControl::Show;
};

// Children the step view creates, hides or clears; what the transitions drive of them is the
// directing layer's surface each extends.
class IBagVisualizerControl : public virtual IShowHideChild,
                              public virtual Directing::Agents::BagVisualizer::IBagVisualizerControl
{
public:
    using Directing::Agents::BagVisualizer::IBagVisualizerControl::Hide;
    using PAC::IShowHideControl::Hide;
    using PAC::IShowHideControl::Show;
};
class IMultiBuildPreviewControl : public virtual IShowHideChild,
                                  public virtual Directing::Agents::MultiBuildPreview::IMultiBuildPreviewControl
{
};
class IConflictingElementsControl : public virtual IShowHideChild
{
};
class IImagePlayerControl : public virtual IShowHideChild,
                            public virtual Directing::Agents::ImagePlayer::IImagePlayerControl
{
public:
    using Directing::Agents::ImagePlayer::IImagePlayerControl::Show;
    using PAC::IShowHideControl::Show;
};
class IAugmentationsControl : public virtual IShowHideChild,
                              public virtual Directing::Agents::Augmentations::IAugmentationsControl
{
public:
    using Directing::Agents::Augmentations::IAugmentationsControl::Show;
    using PAC::IShowHideControl::Show;
};
class IChoiceMomentControl : public virtual IShowHideChild,
                             public virtual Directing::Agents::ChoiceMoment::IChoiceMomentControl
{
public:
    virtual bool IsVisible() = 0;
    using Directing::Agents::ChoiceMoment::IChoiceMomentControl::Show;
    using PAC::IShowHideControl::Show;
};
class IBasicCustomizationControl : public virtual IShowHideChild
{
};
class ISpecialElementsControl : public virtual IShowHideChild
{
};

// ---- events the step view answers -------------------------------------------------------------

using namespace StepNavigation::EventArguments;
using StepNavigation::PathCompleteEventArgument;

class EopEnlargeEnteredEvent : public PAC::EventArgument
{
};
class EopEnlargeExitedEvent : public PAC::EventArgument
{
};
class EopEnlargementChangedDataEventArgument : public PAC::EventArgument
{
public:
    ElementOverviewState EopState = ElementOverviewState::Open;
};
class StepChangedEventArgument : public PAC::EventArgument
{
public:
    explicit StepChangedEventArgument(TimelineStep* step) : StepInfo(step) {}
    TimelineStep* StepInfo = nullptr;
};
class PlayVideoEventArgument : public PAC::EventArgument
{
public:
    VideoPlayerConfiguration Configuration;
};
class VideoClosedEventArgument : public PAC::EventArgument
{
};
// The reset-camera tap is the camera actions' own event: the step view reacts to what the button raises.
using ResetCameraButtonClickedEventArgument =
    CameraActions::EventArguments::ResetCameraButtonClickedEventArgument;
}  // namespace ZORVPlatform::Agents::StepView
