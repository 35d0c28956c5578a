#pragma once
// The step view: plays one building path step by step. It creates the agents of the screen in a
// fixed order through the agent factory, owns the play list, its player and the transition
// player, routes its children's events (then passes each on to the experience) and sets every
// step up when its transition completes. Derived step views replace the factory hooks.
//
// Built in two phases (`PAC::MakeControl`): the constructor stores the parts; `OnConstruct` runs
// the construction sequence, whose hooks derived views override.

#include <memory>
#include <string>
#include <vector>

#include "platform/agents-framework/PAC/Control.h"
#include "platform/agents/StepView/DirectingStepChange.h"
#include "platform/agents/StepView/TimelineViewParts.h"
#include "platform/agents/Tutorial/TutorialTrackingHandler.h"

namespace ZORVPlatform::Tracking
{
class StepTrackingContext;
}

namespace ZORVPlatform::Directing::Timeline
{
class IExplosionsManager;
}

namespace ZORVPlatform::Agents::AbstractTimelineView
{

class IBaseTimelineViewControl : public virtual PAC::IControl
{
public:
    virtual void GoToStep(const std::string& stepName) = 0;
    virtual void OpenTimeline(std::shared_ptr<IInstructionsTimeline> timeline) = 0;
    virtual void SetCalloutButtonVisibility(bool visible, bool isCalloutSelected) = 0;
};

class BaseTimelineViewControl : public PAC::Control<IBaseTimelineViewPresentation, IBaseTimelineViewAbstraction>,
                                public virtual IBaseTimelineViewControl
{
public:
    static constexpr const char* CloseButtonId = "TimelineView_CloseButtonId";
    static constexpr float RESET_CAMERA_POSITION_ANIMATION_DURATION = 0.8f;
    static constexpr const char* LogCategory = "ZORVPlatform.BiPlayer";

    BaseTimelineViewControl(IBaseTimelineViewPresentation* presentation,
                            std::unique_ptr<IBaseTimelineViewAbstraction> abstraction, PAC::IMediator* parent)
        : ControlBase(presentation, std::move(abstraction), parent)
    {
    }
    ~BaseTimelineViewControl() override;

    void Notify(const PAC::EventArgumentPtr& argument) override;
    void GoToStep(const std::string& stepName) override;
    void OpenTimeline(std::shared_ptr<IInstructionsTimeline> timeline) override;
    void SetCalloutButtonVisibility(bool visible, bool isCalloutSelected) override;
    void ShowControls(bool immediate);
    void HideControls(bool immediate);

    // Read by tests, developer tools and derived views.
    IInstructionsTimeline* Timeline() const { return _timeline.get(); }
    ITransitionSequencePlayer* SequencePlayer() const { return _transitionSequencePlayer.get(); }
    ITransitionSequenceSelector* SequenceSelector() const { return _transitionSequenceSelector.get(); }
    StepVisualizer::IStepVisualizerControl* StepVisualizer() const { return _stepVisualizer; }
    IStepNavigationControl* StepNavigation() const { return _stepNavigation; }
    IElementOverviewControl* ElementOverview() const { return _elementOverview; }
    ITopPanelControl* TopPanel() const { return _topPanel; }
    IVideoPlayerControl* VideoPlayer() const { return _videoPlayer; }
    IBagVisualizerControl* BagVisualizer() const { return _bagVisualizer; }
    IMultiBuildPreviewControl* MultiBuildPreview() const { return _multiBuildPreviewControl; }
    IAttentionPanelControl* AttentionPanel() const { return _attentionPanel; }
    IChoiceMomentControl* ChoiceMoment() const { return _choiceMomentControl; }
    ICameraActionsControl* CameraActions() const { return _cameraActions; }
    IRightVsWrongControl* RightVsWrong() const { return _rightVsWrongControl; }
    ITrackingTouchEventsControl* TrackingTouchEvents() const { return _trackingTouchEventsControl; }
    ITutorialControl* Tutorial() const { return _tutorial; }
    const Tutorial::TutorialTrackingHandler& TutorialTracking() const { return _tutorialTrackingHandler; }
    const std::vector<PAC::IShowHideControl*>& ShowHideControls() const { return _showHideControls; }
    virtual std::string GetFormattedStepName(TimelineStep* currentStep);

protected:
    void OnConstruct() override;
    void OnDispose() override;
    /// Answers `DebugRequestStepViewInput` through the step navigation, or, when it does not
    /// answer, with the event its button or slider would raise.
    PAC::DebugResponsePtr OnHandleDebugRequest(PAC::DebugRequest& request) override;

    // ---- construction hooks, in the order the construction calls them ----
    virtual bool GetSkipTransitions() { return false; }
    virtual void OnConstructorDone();
    virtual void CreateAgents();
    virtual void AddShowHideControls();
    virtual std::unique_ptr<ITimelineCompletedHandler> CreateCompletedHandler();
    virtual std::unique_ptr<INextButtonLookHandler> CreateNextButtonLookHandler();
    virtual std::unique_ptr<INextButtonClickHandler> CreateNextButtonClickHandler();
    virtual std::unique_ptr<IBackButtonClickHandler> CreateBackButtonClickHandler();
    virtual std::unique_ptr<InputLocker> CreateInputLocker();
    /// Gives the step visualizer a background of the theme (the theme's step-view image, else the
    /// built-in grey one); called once at construction and on every theme change.
    virtual void ApplyCustomizations(const std::shared_ptr<FranchiseData>& franchiseData);
    virtual std::unique_ptr<ITransitionSequenceSelector> CreateSequenceTransitionSelector();
    virtual void CreateTimeline();
    virtual const DataModels::ISubBuildInfo* GetTimelineRootSubBuildInfo();
    virtual void SetupStepNavigation();
    virtual void DoInitialTransition();
    // child creation, one hook per child
    virtual void CreateStepVisualizer();
    virtual void CreateBagVisualizer();
    virtual void CreateResetCamera();
    virtual void CreateTopPanel();
    virtual void CreateEOP();
    virtual void CreateStepNavigation();
    virtual void CreateAttentionPanel();
    virtual void CreateMultiBuildPreview();
    virtual void CreateConflictingElements();
    virtual void CreateVideoPlayer();
    virtual void CreateImagePlayer();
    virtual void CreateAugmentations();
    virtual void CreateChoiceMoment();
    virtual void CreateBasicCustomization();
    virtual void CreateRightVsWrong();
    virtual void CreateSpecialElements();
    virtual void CreateTrackingTouchEvents();
    virtual void CreateTutorial();

    // ---- step changes ----
    virtual void HandleSelectTransition(bool instant);
    void HandleSelectInstantTransition() { HandleSelectTransition(true); }
    /// Ends the change under way before a jump (the slider, `GoToStep`, an opening); true when its
    /// end left nothing to jump in: the handler of the step change it reported opened another path
    /// or disposed the view.
    bool CancelChangeForJump();
    virtual void OnTransitionInitialize(ITransitionSequence& transitionSequence);
    virtual void OnTransitionComplete(ITransitionSequence& transitionSequence);
    virtual void ToggleInput(bool on);
    virtual void ToggleUI(bool show, bool immediate);
    virtual void OnBeforeStepChange(TimelineStep* currentStep);
    virtual void OnStepChanged(TimelineStep* currentStep);
    virtual void ReactToEopStateChanged(ElementOverviewState eopState);
    virtual void HandleExternalMoveCamera(std::shared_ptr<Directing::Timeline::StepCameraData> cameraData,
                                          float duration);
    /// Moves the camera to another view of the current step (a callout and back).
    void PlayChangeViewTransition(std::shared_ptr<ViewInfo> viewInfo);
    /// A callout step left on another view opens on its main view next time.
    void ShowMainViewNextTime(DataModels::KordlStep& step);
    /// The multi-build widget on the copy `step` builds (`data` is the step's multi-build data).
    void ShowMultiBuildOf(const BiStep& step, const DataModels::MultiBuildStepData& data, bool immediate);
    void UpdateAttentionIcons(const InstructionsTransitionContext& context, bool timelineIsFinished);
    void OnTransitionCompleteTrack(ITransitionSequence& transition);
    void UpdateStepTrackingContext(Tracking::StepTrackingContext& context);
    void OnPlayVideoRequested(const PlayVideoEventArgument& argument);
    void OnPlayVideoRequestFinished(const VideoClosedEventArgument& argument);
    // ---- tutorials (nothing happens without the tutorial child) ----
    /// The step's pending scene tutorial, else its pending parts-panel tutorial.
    void PlayTutorial(const BiStep* biStep);
    /// The full-screen parts-panel tutorial, for a step with no scene or parts-panel one pending.
    void PlayCloseTutorial(const BiStep* biStep);
    virtual void OnTutorialStarted(const std::shared_ptr<Tutorial::TutorialAnimation>& tutorialAnimation);
    virtual void OnTutorialAnimationFinished(bool didComplete);

    /// Where children go that want the screen's bottom: the navigation buttons' safe zone.
    float ComputeNavigationButtonsBottomSafeZone() const;
    Loaders::SubBuildLoader::TimelineBuilding::TimelineContext* TimelineContext() const { return Abstraction()->Options().TimelineContext.get(); }
    template <class TChild>
    PAC::SortOrderArgumentPtr Placement(PAC::InsertType insert, TChild* target) const;

    // children (owned by the control factory)
    StepVisualizer::IStepVisualizerControl* _stepVisualizer = nullptr;
    IBagVisualizerControl* _bagVisualizer = nullptr;
    ICameraActionsControl* _cameraActions = nullptr;
    IStepNavigationControl* _stepNavigation = nullptr;
    ITopPanelControl* _topPanel = nullptr;
    IVideoPlayerControl* _videoPlayer = nullptr;
    IElementOverviewControl* _elementOverview = nullptr;
    IAttentionPanelControl* _attentionPanel = nullptr;
    IMultiBuildPreviewControl* _multiBuildPreviewControl = nullptr;
    IConflictingElementsControl* _conflictingElementsControl = nullptr;
    IImagePlayerControl* _imagePlayerControl = nullptr;
    IAugmentationsControl* _augmentationsControl = nullptr;
    IChoiceMomentControl* _choiceMomentControl = nullptr;
    IBasicCustomizationControl* _basicCustomizationControl = nullptr;
    IRightVsWrongControl* _rightVsWrongControl = nullptr;
    ISpecialElementsControl* _specialElementsControl = nullptr;
    ITrackingTouchEventsControl* _trackingTouchEventsControl = nullptr;
    ITutorialControl* _tutorial = nullptr;
    /// What the top panel was given (it reads the records when it builds its buttons).
    std::vector<std::shared_ptr<TopPanelElementData>> _topPanelButtons;

    // owned parts
    std::unique_ptr<INextButtonLookHandler> _nextButtonLookHandler;
    std::unique_ptr<InputLocker> _inputLocker;
    std::unique_ptr<ITransitionSequenceSelector> _transitionSequenceSelector;
    /// The selectors of the paths opened before this one (see `OpenTimeline`).
    std::vector<std::unique_ptr<ITransitionSequenceSelector>> _replacedSequenceSelectors;
    // Shared so that a press keeps its handler while it runs: the step change it makes may open
    // another path (`OnBeforeStepChange`), which replaces both handlers.
    std::shared_ptr<INextButtonClickHandler> _nextButtonClickHandler;
    std::shared_ptr<IBackButtonClickHandler> _backButtonClickHandler;
    std::unique_ptr<ITimelineCompletedHandler> _timelineCompletedHandler;
    /// Which bags the user opened in this view, over every path it opens (each path's selector
    /// works on it).
    std::shared_ptr<Directing::Timeline::TimelinePlaying::BagService> _bagService;
    std::vector<PAC::IShowHideControl*> _showHideControls;
    std::shared_ptr<Directing::Timeline::IExplosionsManager> _explosionsManager;
    std::shared_ptr<IInstructionsTimeline> _timeline;
    std::unique_ptr<ITimelinePlayer> _timelinePlayer;
    /// The players of the paths opened before this one (see `OpenTimeline`).
    std::vector<std::unique_ptr<ITimelinePlayer>> _replacedTimelinePlayers;
    std::unique_ptr<ITransitionSequencePlayer> _transitionSequencePlayer;
    TimelineStep* _stepDragStart = nullptr;
    /// The results of the tutorials shown on the current step.
    Tutorial::TutorialTrackingHandler _tutorialTrackingHandler;

private:
    /// The construction sequence (`OnConstruct` disposes the view when it fails).
    void Construct();
    Engine::EventHandle _sequenceStarted = 0;
    Engine::EventHandle _sequenceCompleted = 0;
    Engine::EventHandle _franchiseChanged = 0;
    /// The step tracking context this view made or took when it opened its path; none before.
    std::shared_ptr<Tracking::StepTrackingContext> _stepTrackingContext;
    bool _disposing = false;
    /// Counts the paths opened, so that a jump sees an opening made while it ended a change (the
    /// same timeline opened again included).
    unsigned _openings = 0;
};

}  // namespace ZORVPlatform::Agents::AbstractTimelineView
