#include "engine/scene/GameObject.h"  // before the instruction headers (see SceneBrick.h)

#include "platform/agents/StepView/BaseTimelineViewControl.h"

#include <algorithm>
#include <cctype>

#include "designsystem/Display/DisplayUtility.h"
#include "designsystem/Foundation/Tokens.h"
#include "designsystem/UIElements/ButtonVariants.h"
#include "engine/core/Debug.h"
#include "engine/scene/device/Screen.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "platform/agents-framework/Experience/Root/ExperienceEventArguments.h"
#include "platform/agents-framework/Services/Tracking/TrackingContexts.h"
#include "platform/agents-framework/Services/Tracking/TrackingService.h"
#include "platform/agents/AlignmentValidation/IAlignmentValidationControl.h"
#include "platform/agents/CameraActions/CameraActionsEventArguments.h"
#include "platform/agents/StepView/StepViewDebugRequests.h"
#include "platform/agents/StepView/StepViewEventArguments.h"
#include "platform/agents/StepVisualizer/CreateStepVisualizerOptions.h"
#include "platform/agents/StepVisualizer/StepVisualizerEventArguments.h"
#include "platform/agents/Tutorial/TutorialEventArguments.h"
#include "platform/directing/PlayLists/TimelineBuilders.h"
#include "platform/directing/StepVisualizer/IStepVisualizerControl.h"
#include "platform/directing/Timeline/StepEnhancers.h"
#include "platform/directing/Timeline/TimelineBuilder.h"
#include "platform/directing/Transitions/DirectingObjects.h"
#include "platform/directing/Transitions/InstructionsTransitionHelper.h"
#include "platform/loading/DataModels/Timeline/SubBuilds.h"
#include "platform/loading/DataModels/Timeline/TimelineContext.h"
#include "platform/loading/DataModels/Timeline/TimelineData.h"
#include "platform/loading/Product/ProductInfo.h"
#include "platform/loading/Quality/QualityManager.h"

namespace ZORVPlatform::Agents::AbstractTimelineView
{

using VEXO::ModelSDK::VEXOLogger;
using SV = StepVisualizer::IStepVisualizerControl;

namespace
{
template <class T>
T* As(const PAC::EventArgumentPtr& argument)
{
    return dynamic_cast<T*>(argument.get());
}

/// A child the view owns, handed to the directing layer without ownership.
template <class T>
std::shared_ptr<T> Borrowed(T* child)
{
    return child != nullptr ? std::shared_ptr<T>(child, [](T*) {}) : nullptr;
}

/// Next at the end of the path: the choices coming after it when there are any (shown by the
/// choice moment, with only the previous button left), otherwise the no-action callback.
class TimelineCompletedHandler final : public ITimelineCompletedHandler
{
public:
    explicit TimelineCompletedHandler(std::unique_ptr<Directing::TimelineCompletedHandler> handler)
        : _handler(std::move(handler))
    {
    }
    void HandleCompletedTimeline() override { _handler->HandleCompletedTimeline(); }

private:
    std::unique_ptr<Directing::TimelineCompletedHandler> _handler;
};

bool IsWholeNumber(const std::string& text)
{
    return !text.empty() && text.size() < 10 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}
}  // namespace

BaseTimelineViewControl::~BaseTimelineViewControl() = default;

template <class TChild>
PAC::SortOrderArgumentPtr BaseTimelineViewControl::Placement(PAC::InsertType insert, TChild* target) const
{
    PAC::IUIPresentationSortOrder* order = target != nullptr ? target->GetUIPresentationSortOrder() : nullptr;
    return std::make_shared<PAC::SortOrderArgument>(order, insert);
}

// ---- construction ----

void BaseTimelineViewControl::OnConstruct()
{
    // A construction that fails part way (a child that cannot be built, a derived view's hook)
    // leaves with its exception, but disposed: the children built so far would otherwise stay in
    // the scene calling up into a view that is gone, and the theme manager and the tracking
    // service would keep their handlers into it.
    try
    {
        Construct();
    }
    catch (...)
    {
        Dispose();
        throw;
    }
}

void BaseTimelineViewControl::Construct()
{
    _explosionsManager = TimelineContext() != nullptr ? TimelineContext()->ExplosionsManager : nullptr;
    CreateAgents();
    AddShowHideControls();
    CreateTimeline();
    _bagService = std::make_shared<Directing::Timeline::TimelinePlaying::BagService>();
    _timelineCompletedHandler = CreateCompletedHandler();
    _nextButtonLookHandler = CreateNextButtonLookHandler();
    _inputLocker = CreateInputLocker();
    if (const auto& themes = Abstraction()->Options().FranchiseManager)
    {
        _franchiseChanged =
            themes->AddFranchiseChanged([this](const std::shared_ptr<FranchiseData>& franchiseData)
                                        { ApplyCustomizations(franchiseData); });
        ApplyCustomizations(themes->CurrentFranchiseData());
    }
    OnConstructorDone();
}

void BaseTimelineViewControl::OnConstructorDone()
{
    OpenTimeline(_timeline);
}

void BaseTimelineViewControl::CreateAgents()
{
    CreateStepVisualizer();
    CreateBagVisualizer();
    CreateResetCamera();
    CreateTopPanel();
    CreateEOP();
    CreateStepNavigation();
    CreateAttentionPanel();
    CreateMultiBuildPreview();
    CreateConflictingElements();
    CreateVideoPlayer();
    CreateImagePlayer();
    CreateAugmentations();
    CreateChoiceMoment();
    CreateBasicCustomization();
    CreateRightVsWrong();
    CreateSpecialElements();
    CreateTrackingTouchEvents();
    CreateTutorial();
    _transitionSequencePlayer = std::make_unique<DirectingSequencePlayer>();
    _sequenceStarted = _transitionSequencePlayer->OnSequenceStarted.Add(
        [this](ITransitionSequence& sequence) { OnTransitionInitialize(sequence); });
    _sequenceCompleted = _transitionSequencePlayer->OnSequenceCompleted.Add(
        [this](ITransitionSequence& sequence) { OnTransitionComplete(sequence); });
}

void BaseTimelineViewControl::CreateStepVisualizer()
{
    StepVisualizer::CreateStepVisualizerOptions options;
    if (const auto& themes = Abstraction()->Options().FranchiseManager)
    {
        if (const auto theme = themes->CurrentFranchiseData())
            options.Customization =
                std::make_shared<StepVisualizer::FranchiseStepVisualizerCustomization>(*theme);
    }
    options.MaxRefreshRate = static_cast<ScreenRefreshRate>(Abstraction()->Options().AppSettings.MaxRefreshRate);
    CreateChild<SV, StepVisualizer::CreateStepVisualizerOptions>(
        [this](SV& child)
        {
            _stepVisualizer = &child;
            if (auto* context = TimelineContext(); context != nullptr && context->TimelineData != nullptr)
                child.Setup(context->TimelineData->SceneBricksList);
        },
        options, std::make_shared<PAC::SortOrderArgument>(nullptr, PAC::InsertType::Bottom));
}

void BaseTimelineViewControl::ApplyCustomizations(const std::shared_ptr<FranchiseData>& franchiseData)
{
    if (_stepVisualizer != nullptr && franchiseData != nullptr)
        _stepVisualizer->SetCustomization(
            std::make_shared<StepVisualizer::FranchiseStepVisualizerCustomization>(*franchiseData));
}

void BaseTimelineViewControl::CreateBagVisualizer()
{
    CreateChild<IBagVisualizerControl>(
        [this](IBagVisualizerControl& child)
        {
            _bagVisualizer = &child;
            child.Hide(nullptr);
        },
        Placement(PAC::InsertType::Above, _stepVisualizer));
}

void BaseTimelineViewControl::CreateResetCamera()
{
    CreateChild<ICameraActionsControl>([this](ICameraActionsControl& child) { _cameraActions = &child; },
                                       Placement(PAC::InsertType::Above, _stepVisualizer));
}

void BaseTimelineViewControl::CreateTopPanel()
{
    CreateChild<ITopPanelControl>(
        [this](ITopPanelControl& child)
        {
            _topPanel = &child;
            // The design system's close button, as on the other screens' top panels.
            auto close = std::make_shared<TopPanel::TopPanelConfigurableButtonData>();
            close->Options = UIElements::ButtonVariants::CloseButton();
            close->SetId(CloseButtonId);
            close->AlignLeft = false;
            close->OnClick = [this]
            {
                Notify(std::make_shared<StepView::TutorialInterruptEventArgument>());
                Notify(std::make_shared<Experience::SetScreenRefreshEventArgument>(
                    static_cast<ScreenRefreshRate>(Abstraction()->Options().AppSettings.MaxRefreshRate)));
                Notify(std::make_shared<ExitTimelineEventArgument>());
            };
            _topPanelButtons = {close};
            child.SetButtons(&_topPanelButtons);
        },
        nullptr);
}

float BaseTimelineViewControl::ComputeNavigationButtonsBottomSafeZone() const
{
    using Mosskit::DisplayUtility;
    // The buttons' own height plus what keeps them off the screen's bottom edge: the design
    // system's margin for the orientation or the device's safe area, whichever is larger.
    const float buttons = DisplayUtility::IsTablet() ? 96.0f : 72.0f;
    const float margin = Mosskit::Foundation::Margin::GetDisplayMargins(
                             DisplayUtility::GetOrientationHandler()->GetCurrentOrientation())
                             .Bottom;
    return buttons + std::max(margin, DisplayUtility::GetSafeAreasAsPoints().Bottom);
}

void BaseTimelineViewControl::CreateEOP()
{
    CreateElementOverviewOptions options;
    const auto& sku = Abstraction()->Options().SkuInfo;
    options.CanShowBrickCount = sku == nullptr || !sku->IsFourPlus;
    options.NavigationButtonsBottomSafeZone = ComputeNavigationButtonsBottomSafeZone();
    CreateChild<IElementOverviewControl, CreateElementOverviewOptions>(
        [this](IElementOverviewControl& child) { _elementOverview = &child; }, options, nullptr);
}

void BaseTimelineViewControl::CreateStepNavigation()
{
    CreateStepNavigationOptions options;
    options.CanSlideForward = true;
    options.ProgressVisuals = ProgressVisuals::ProgressSlider;
    CreateChild<IStepNavigationControl, CreateStepNavigationOptions>(
        [this](IStepNavigationControl& child) { _stepNavigation = &child; }, options, nullptr);
}

void BaseTimelineViewControl::CreateAttentionPanel()
{
    CreateChild<IAttentionPanelControl>([this](IAttentionPanelControl& child) { _attentionPanel = &child; },
                                        Placement(PAC::InsertType::Bellow, _elementOverview));
}

void BaseTimelineViewControl::CreateMultiBuildPreview()
{
    CreateChild<IMultiBuildPreviewControl>(
        [this](IMultiBuildPreviewControl& child) { _multiBuildPreviewControl = &child; },
        Placement(PAC::InsertType::Bellow, _topPanel));
}

void BaseTimelineViewControl::CreateConflictingElements()
{
    CreateChild<IConflictingElementsControl>(
        [this](IConflictingElementsControl& child) { _conflictingElementsControl = &child; },
        Placement(PAC::InsertType::Bellow, _stepNavigation));
}

void BaseTimelineViewControl::CreateVideoPlayer()
{
    CreateChild<IVideoPlayerControl>(
        [this](IVideoPlayerControl& child)
        {
            _videoPlayer = &child;
            child.Hide(nullptr);
        },
        Placement(PAC::InsertType::Bellow, _topPanel));
}

void BaseTimelineViewControl::CreateImagePlayer()
{
    CreateChild<IImagePlayerControl>(
        [this](IImagePlayerControl& child)
        {
            _imagePlayerControl = &child;
            child.Hide(nullptr);
        },
        Placement(PAC::InsertType::Above, _stepVisualizer));
}

void BaseTimelineViewControl::CreateAugmentations()
{
    CreateChild<IAugmentationsControl>([this](IAugmentationsControl& child) { _augmentationsControl = &child; },
                                       Placement(PAC::InsertType::Above, _videoPlayer));
}

void BaseTimelineViewControl::CreateChoiceMoment()
{
    CreateChild<IChoiceMomentControl>([this](IChoiceMomentControl& child) { _choiceMomentControl = &child; },
                                      Placement(PAC::InsertType::Bellow, _stepNavigation));
}

void BaseTimelineViewControl::CreateBasicCustomization()
{
    CreateChild<IBasicCustomizationControl>(
        [this](IBasicCustomizationControl& child) { _basicCustomizationControl = &child; },
        Placement(PAC::InsertType::Bellow, _elementOverview));
}

void BaseTimelineViewControl::CreateRightVsWrong()
{
    RightVsWrongOptions options;
    if (auto* context = TimelineContext(); context != nullptr)
    {
        options.ExplosionsManager = context->ExplosionsManager;
        // Its two views are rendered through the step camera, each at a quarter of the screen.
        options.ImageService = DataModels::ImageServices::Create(
            _stepVisualizer != nullptr ? _stepVisualizer->GetStepCamera() : nullptr, *context);
    }
    std::pair<int, int> screen{Engine::Screen::width(), Engine::Screen::height()};
    if (auto quality = Rendering::QualityManager::Instance())
    {
        const auto base = quality->GetBaseScreenSize();
        if (base.first > 0 && base.second > 0)
            screen = base;
    }
    options.ImageResolution = {screen.first / 4, screen.second / 4};
    CreateChild<IRightVsWrongControl, RightVsWrongOptions>(
        [this](IRightVsWrongControl& child) { _rightVsWrongControl = &child; }, options,
        Placement(PAC::InsertType::Above, _stepVisualizer));
}

void BaseTimelineViewControl::CreateSpecialElements()
{
    CreateChild<ISpecialElementsControl>(
        [this](ISpecialElementsControl& child) { _specialElementsControl = &child; },
        std::make_shared<PAC::SortOrderArgument>(nullptr, PAC::InsertType::Top));
}

void BaseTimelineViewControl::CreateTrackingTouchEvents()
{
    CreateChild<ITrackingTouchEventsControl>(
        [this](ITrackingTouchEventsControl& child) { _trackingTouchEventsControl = &child; },
        std::make_shared<PAC::SortOrderArgument>(nullptr, PAC::InsertType::Bottom));
}

void BaseTimelineViewControl::CreateTutorial()
{
    if (!Abstraction()->Options().AppSettings.OnboardingTutorialEnabled)
        return;
    CreateTutorialOptions options;
    if (const auto& sku = Abstraction()->Options().SkuInfo; sku != nullptr)
        options.SkuId = sku->Id;
    // Just above the parts panel: the hands are drawn over the panel they show, under the step bar.
    CreateChild<ITutorialControl, CreateTutorialOptions>(
        [this](ITutorialControl& child) { _tutorial = &child; }, options,
        Placement(PAC::InsertType::Above, _elementOverview));
}

void BaseTimelineViewControl::AddShowHideControls()
{
    _showHideControls.push_back(_topPanel);
    _showHideControls.push_back(_attentionPanel);
    _showHideControls.push_back(_stepNavigation);
    _showHideControls.push_back(_basicCustomizationControl);
}

std::unique_ptr<ITimelineCompletedHandler> BaseTimelineViewControl::CreateCompletedHandler()
{
    return std::make_unique<TimelineCompletedHandler>(std::make_unique<Directing::TimelineCompletedHandler>(
        Borrowed<Directing::Agents::ChoiceMoment::IChoiceMomentControl>(_choiceMomentControl),
        Abstraction()->Options().Choices,
        Borrowed<Directing::Agents::StepNavigation::IStepNavigationControl>(_stepNavigation),
        Borrowed<Directing::Agents::TopPanel::ITopPanelControl>(_topPanel),
        [this] { Notify(std::make_shared<PathCompleteEventArgument>()); }));
}

std::unique_ptr<INextButtonLookHandler> BaseTimelineViewControl::CreateNextButtonLookHandler()
{
    return std::make_unique<NextButtonLookHandler>(
        _stepNavigation, Abstraction()->Options().Choices,
        Abstraction()->Options().TimelineSelectionFlags.CanBeContinued);
}

std::unique_ptr<INextButtonClickHandler> BaseTimelineViewControl::CreateNextButtonClickHandler()
{
    return std::make_unique<NextButtonClickHandler>(_timeline.get(), _timelineCompletedHandler.get(), _timelinePlayer.get(),
                                                    _elementOverview, _transitionSequencePlayer.get(),
                                                    [this] { HandleSelectTransition(false); });
}

std::unique_ptr<IBackButtonClickHandler> BaseTimelineViewControl::CreateBackButtonClickHandler()
{
    return std::make_unique<BackButtonClickHandler>(_stepVisualizer, _choiceMomentControl, _stepNavigation,
                                                    _timelinePlayer.get(), _elementOverview,
                                                    [this] { HandleSelectTransition(true); },
                                                    _transitionSequencePlayer.get(), _timeline.get(), nullptr);
}

std::unique_ptr<InputLocker> BaseTimelineViewControl::CreateInputLocker()
{
    return std::make_unique<InputLocker>(std::vector<IInputLockable*>{_stepVisualizer, _stepNavigation, _elementOverview});
}

std::unique_ptr<ITransitionSequenceSelector> BaseTimelineViewControl::CreateSequenceTransitionSelector()
{
    DirectingStepChangeParts parts;
    parts.TimelineContext = Abstraction()->Options().TimelineContext;
    parts.Timeline = _timeline;
    parts.StepNavigation = _stepNavigation;
    parts.StepVisualizer = _stepVisualizer;
    parts.RightVsWrong = _rightVsWrongControl;
    parts.BagVisualizer = _bagVisualizer;
    parts.MultiBuildPreview = _multiBuildPreviewControl;
    parts.ImagePlayer = _imagePlayerControl;
    parts.Augmentations = _augmentationsControl;
    parts.VideoPlayer = _videoPlayer;
    parts.BagService = _bagService;
    parts.DolletResourceProvider = Abstraction()->DolletResourceProvider();
    parts.ToggleUI = [this](bool show) { ToggleUI(show, false); };
    parts.ToggleInput = [this](bool on) { ToggleInput(on); };
    parts.RequestHighRefreshRate = [this](HighRefreshRateType type)
    {
        if (auto* presentation = Presentation())
            presentation->TriggerHighRefreshRate(type);
    };
    return std::make_unique<DirectingStepChangeSelector>(std::move(parts));
}

const DataModels::ISubBuildInfo* BaseTimelineViewControl::GetTimelineRootSubBuildInfo()
{
    auto* context = TimelineContext();
    if (context == nullptr || context->TimelineData == nullptr)
        return nullptr;
    const auto& flags = Abstraction()->Options().TimelineSelectionFlags;
    if (flags.SubBuildId.empty())
        return context->TimelineData->GetSubBuildByNameFromRootBF(flags.TimelineName, 0);
    return context->TimelineData->GetSubBuildByIdFromRoot(flags.SubBuildId, -1);
}

void BaseTimelineViewControl::CreateTimeline()
{
    auto* context = TimelineContext();
    if (context == nullptr || context->TimelineData == nullptr)
        throw std::invalid_argument("A step view needs a timeline context.");
    const auto& options = Abstraction()->Options();
    _timeline = Directing::Timeline::TimelineFactory::CreateInstructionTimeline(
        const_cast<DataModels::ISubBuildInfo*>(GetTimelineRootSubBuildInfo()), options.TimelineSelectionFlags,
        *context->TimelineData, nullptr, context->StepCameraProcessor.get(), false, std::string(), options.SkipMedia);
}

void BaseTimelineViewControl::OpenTimeline(std::shared_ptr<IInstructionsTimeline> timeline)
{
    // A disposed view has no children left to play a path on.
    if (IsDisposed())
        return;
    // Without a path there is nothing to play: the path on screen stays.
    if (timeline == nullptr)
    {
        VEXOLogger::LogError(LogCategory, "No timeline to open");
        return;
    }
    // A change of the path left still playing ends first, so that the new path's first change is
    // not refused. The handler of the step change that the ended change reports may have disposed
    // the view, or opened a path itself: that one stays, as for a jump.
    if (CancelChangeForJump())
        return;
    ++_openings;
    _timeline = std::move(timeline);
    _timeline->StartPlaying();
    SetupStepNavigation();
    if (_timelinePlayer != nullptr)
        _timelinePlayer->SetBeforeStepChange(nullptr);
    // What the paths opened before used stays while a change still ends: a press whose cancelled
    // change opened this path (from the handler of the step change that change reports) goes on
    // with the old player when the opening returns, and the sequence the old selector built calls
    // back into it until it has ended. That handler may open more than one path, so every
    // replaced player and selector stays until a path is opened with no change under way; then
    // only the latest are kept (the last sequence played still leaves its step through them).
    if (_transitionSequencePlayer == nullptr || !_transitionSequencePlayer->IsPlaying())
    {
        _replacedTimelinePlayers.clear();
        _replacedSequenceSelectors.clear();
    }
    if (_timelinePlayer != nullptr)
        _replacedTimelinePlayers.push_back(std::move(_timelinePlayer));
    _timelinePlayer = std::make_unique<Directing::Timeline::TimelinePlaying::TimelinePlayer>(_timeline);
    _timelinePlayer->SetBeforeStepChange([this](const TimelineStepPtr& step) { OnBeforeStepChange(step.get()); });
    if (_transitionSequenceSelector != nullptr)
        _replacedSequenceSelectors.push_back(std::move(_transitionSequenceSelector));
    _transitionSequenceSelector = CreateSequenceTransitionSelector();
    _nextButtonClickHandler = CreateNextButtonClickHandler();
    _backButtonClickHandler = CreateBackButtonClickHandler();
    if (ITrackingService* tracking = Abstraction()->TrackingService())
    {
        std::shared_ptr<Tracking::StepTrackingContext> context;
        if (!tracking->TryGetContext(context) || context == nullptr)
        {
            context = std::make_shared<Tracking::StepTrackingContext>(
                [this](Tracking::StepTrackingContext& c) { UpdateStepTrackingContext(c); });
            tracking->SetContext(context);
        }
        _stepTrackingContext = context;
    }
    DoInitialTransition();
}

void BaseTimelineViewControl::SetupStepNavigation()
{
    if (_stepNavigation != nullptr && _timeline != nullptr)
        _stepNavigation->Setup(_timeline->Cursor(), _timeline->StepCount() - 1, -1,
                               Abstraction()->Options().TimelineSelectionFlags.WasContinued);
}

void BaseTimelineViewControl::DoInitialTransition()
{
    _timelinePlayer->OnStepRequest(_timeline->Cursor());
    HandleSelectTransition(false);
}

// ---- disposal ----

void BaseTimelineViewControl::OnDispose()
{
    // Unhooked before anything is cleaned up: completing a running sequence below must not set a
    // step up or raise step events into a parent that is going away. A second dispose finds the
    // children gone and does nothing.
    if (_disposing)
        return;
    _disposing = true;
    if (const auto& themes = Abstraction()->Options().FranchiseManager;
        themes != nullptr && _franchiseChanged != 0)
    {
        themes->RemoveFranchiseChanged(_franchiseChanged);
        _franchiseChanged = 0;
    }
    if (_transitionSequencePlayer != nullptr)
    {
        _transitionSequencePlayer->OnSequenceStarted.Remove(_sequenceStarted);
        _transitionSequencePlayer->OnSequenceCompleted.Remove(_sequenceCompleted);
        _transitionSequencePlayer->Cleanup();
    }
    if (_transitionSequenceSelector != nullptr)
        _transitionSequenceSelector->Cleanup();
    // The explosions, the bricks and the function arrows belong to the timeline context, which
    // the view on screen shares: a view that never opened its path (its construction failed)
    // showed none of them and leaves them as that view has them.
    if (_openings > 0)
    {
        if (_explosionsManager != nullptr)
        {
            _explosionsManager->RevertExplosions(DataModels::ExplosionMask::All);
            _explosionsManager->SetArrowsVisibility(false);
        }
        if (_stepVisualizer != nullptr)
            _stepVisualizer->HideBricks(0.0f, nullptr);
        if (auto* context = TimelineContext();
            context != nullptr && context->FunctionArrowsManager != nullptr)
            context->FunctionArrowsManager->DestroyFunctionArrows();
        if (_stepVisualizer != nullptr)
            _stepVisualizer->HideBricks(0.0f, nullptr);
    }
    // Only the context this view tracks its steps with goes: a view that never opened its path
    // (its construction failed) leaves the one of the view still on screen alone.
    if (ITrackingService* tracking = Abstraction()->TrackingService();
        tracking != nullptr && _stepTrackingContext)
    {
        std::shared_ptr<Tracking::StepTrackingContext> context;
        if (tracking->TryGetContext(context) && context == _stepTrackingContext)
        {
            context->Dispose();
            tracking->RemoveContext<Tracking::StepTrackingContext>();
        }
    }
    _stepTrackingContext = nullptr;
}

// ---- event routing ----

PAC::DebugResponsePtr BaseTimelineViewControl::OnHandleDebugRequest(PAC::DebugRequest& request)
{
    // A disposed view has no children left to take the input: it answers nothing.
    auto* input = dynamic_cast<DebugRequestStepViewInput*>(&request);
    if (input == nullptr || IsDisposed())
        return nullptr;
    // The step navigation takes the input as its buttons and slider take a user's (sounds,
    // overrides, the slider's limits, the usage reports); without one that answers, the events
    // come straight to this view.
    if (_stepNavigation != nullptr)
        if (PAC::DebugResponsePtr answer = _stepNavigation->HandleDebugRequest(request))
            return answer;
    switch (input->What)
    {
    case DebugRequestStepViewInput::Input::Next:
        Notify(std::make_shared<NextButtonClickedEventArgument>());
        break;
    case DebugRequestStepViewInput::Input::Back:
        Notify(std::make_shared<BackButtonClickedEventArgument>());
        break;
    case DebugRequestStepViewInput::Input::Slider:
    {
        auto drag = std::make_shared<SliderDragEventArgument>();
        drag->SliderIndex = input->SliderIndex;
        Notify(drag);
        Notify(std::make_shared<SliderReleaseEventArgument>());
        break;
    }
    }
    return std::make_shared<PAC::DebugRequestResponse<>>();
}

void BaseTimelineViewControl::Notify(const PAC::EventArgumentPtr& argument)
{
    if (argument == nullptr)
        return;
    // Once disposed the view reacts to nothing (its children are gone, and a reaction would start
    // a step change on them); the event is still passed on while a parent is there to take it.
    if (IsDisposed())
    {
        ControlBase::Notify(argument);
        return;
    }
    StepNavigationOcclusionSettings occlusion;
    if (StepNavigationOcclusion::IsNavigationOcclusionEvent(*argument, occlusion) && _stepNavigation != nullptr)
            _stepNavigation->SetOccluded(occlusion);

    TimelineStep* current = _timeline != nullptr ? _timeline->GetCurrentStep().get() : nullptr;
    auto* currentBiStep = dynamic_cast<BiStep*>(current);

    if (auto* e = As<StepVisualizer::SetCameraDataEventArgument>(argument))
    {
        if (_stepVisualizer != nullptr)
            _stepVisualizer->SetupCamera(e->Data);
    }
    else if (auto* e = As<StepVisualizer::RecalculateCameraDataEventArgument>(argument))
    {
        if (auto* context = TimelineContext())
            context->RecalculateCameraData(e->ViewportWidth, e->ViewportHeight);
    }
    else if (auto* e = As<StepVisualizer::SetRenderingPipelineDataEventArgument>(argument))
    {
        if (_stepVisualizer != nullptr)
            _stepVisualizer->SetBypassRenderingState(e->BypassRenderingPipeline);
    }
    else if (auto* e = As<EopEnlargementChangedDataEventArgument>(argument))
    {
        if (_transitionSequencePlayer != nullptr && _transitionSequencePlayer->IsPlaying())
            return;  // dropped: the camera does not follow the panel during a sequence
        ReactToEopStateChanged(e->EopState);
        // The multi-build widget keeps clear of a panel that is not at its open size.
        if (_multiBuildPreviewControl != nullptr)
            _multiBuildPreviewControl->UseEnlargedPadding(e->EopState != ElementOverviewState::Open);
    }
    else if (auto* e = As<MoveCameraDataEventArgument>(argument))
    {
        HandleExternalMoveCamera(e->StepCameraData, e->Duration);
    }
    else if (As<StepView::CameraMovedToConfiguredPositionEventArgument>(argument))
    {
        if (_cameraActions != nullptr)
        {
            _cameraActions->Hide(CameraActionButton::ResetCamera);
            _cameraActions->SetLocked(CameraActionButton::Callout, false);
        }
    }
    else if (As<StepView::CameraPositionChangedByInputEventArgument>(argument))
    {
        if (_cameraActions != nullptr)
            _cameraActions->Show(CameraActionButton::ResetCamera);
    }
    else if (As<ResetCameraButtonClickedEventArgument>(argument))
    {
        // A change under way moves the camera to the camera of the step it reaches. A reset then
        // would turn it back towards the step being left, and the change's next camera move would
        // cut that reset off unfinished, so that later taps on the reached step did nothing.
        const bool changing = _transitionSequencePlayer != nullptr && _transitionSequencePlayer->IsPlaying();
        if (_stepVisualizer != nullptr && !changing)
            _stepVisualizer->ResetCameraPosition(RESET_CAMERA_POSITION_ANIMATION_DURATION, nullptr);
    }
    else if (As<BackButtonClickedEventArgument>(argument))
    {
        _tutorialTrackingHandler.SetResultsForStartedTutorials(
            Tutorial::TutorialTrackingHandler::Result::Skip);
        if (const auto handler = _backButtonClickHandler)
            handler->HandleBackButtonClick();
    }
    else if (As<NextButtonClickedEventArgument>(argument))
    {
        _tutorialTrackingHandler.SetResultsForStartedTutorials(
            Tutorial::TutorialTrackingHandler::Result::Skip);
        if (const auto handler = _nextButtonClickHandler)
            handler->HandleNextButtonClick();
    }
    else if (auto* e = As<StepChangedEventArgument>(argument))
    {
        if (auto* kordl = dynamic_cast<DataModels::KordlStep*>(e->StepInfo))
            SetCalloutButtonVisibility(kordl->HasCallout, false);
    }
    else if (auto* e = As<SliderDragEventArgument>(argument))
    {
        if (_timelinePlayer != nullptr)
        {
            if (_stepDragStart == nullptr)
                _stepDragStart = current;
            // The cursor moves first, so that a change cut short ends knowing the step asked for.
            _timelinePlayer->OnStepRequest(e->SliderIndex);
            const int asked = _timeline->Cursor();
            if (!CancelChangeForJump())
            {
                // A change ordered from the report of the step the cut change reached went first;
                // the drag lands last.
                if (_timeline->Cursor() != asked)
                    _timelinePlayer->OnStepRequest(e->SliderIndex);
                HandleSelectTransition(true);
            }
        }
    }
    else if (auto* e = As<ShowStepNavigationEventArgument>(argument))
    {
        if (_stepNavigation != nullptr)
            e->Immediate ? _stepNavigation->ShowImmediate(nullptr) : _stepNavigation->Show(nullptr);
    }
    else if (auto* e = As<HideStepNavigationEventArgument>(argument))
    {
        if (_stepNavigation != nullptr)
            e->Immediate ? _stepNavigation->HideImmediate(nullptr) : _stepNavigation->Hide(nullptr);
    }
    else if (As<SliderReleaseEventArgument>(argument))
    {
        if (_stepVisualizer != nullptr)
        {
            _stepVisualizer->ClearResetCameraPositionFlag();
            if (currentBiStep != nullptr && currentBiStep->CurrentView != nullptr)
                _stepVisualizer->SetGesturesReferenceCameraData(currentBiStep->CurrentView->CameraData);
        }
        VEXOLogger::LogInfo(LogCategory, "Slider released");
        _stepDragStart = nullptr;
        if (dynamic_cast<DataModels::MediaStep*>(current) != nullptr && _stepNavigation != nullptr)
            _stepNavigation->SetSliderVisibility(false);
    }
    else if (As<EopEnlargeEnteredEvent>(argument))
    {
        if (_inputLocker != nullptr)
            _inputLocker->Lock();
    }
    else if (As<EopEnlargeExitedEvent>(argument))
    {
        if (_inputLocker != nullptr)
            _inputLocker->Unlock();
    }
    else if (auto* e = As<GoToStepEventArgument>(argument))
    {
        GoToStep(e->StepName);
    }
    else if (auto* e = As<BasicCustomization::ViewChangeEventArgument>(argument))
    {
        PlayChangeViewTransition(e->SelectedViewInfo);
    }
    else if (As<ExitTimelineEventArgument>(argument))
    {
        if (auto* kordl = dynamic_cast<DataModels::KordlStep*>(current); kordl != nullptr && kordl->HasCallout)
            ShowMainViewNextTime(*kordl);
    }
    else if (auto* e = As<PlayVideoEventArgument>(argument))
    {
        OnPlayVideoRequested(*e);
    }
    else if (auto* e = As<VideoClosedEventArgument>(argument))
    {
        OnPlayVideoRequestFinished(*e);
    }
    else if (auto* e = As<Tutorial::PlayTutorialEventArgument>(argument))
    {
        if (_tutorial != nullptr)
            _tutorial->PlayTutorial(e->Name);
    }
    else if (auto* e = As<Tutorial::RegisterTutorialEventArgument>(argument))
    {
        if (_tutorial != nullptr)
            _tutorial->RegisterTutorial(e->Animation);
    }
    else if (auto* e = As<Tutorial::TutorialStartedEventArgument>(argument))
    {
        OnTutorialStarted(e->TutorialAnimation);
    }
    else if (auto* e = As<Tutorial::TutorialFinishedEventArgument>(argument))
    {
        OnTutorialAnimationFinished(e->DidComplete);
    }
    else if (auto* e = As<Tutorial::TutorialActionPerformedEventArgument>(argument))
    {
        _tutorialTrackingHandler.TutorialActionPerformed(e->TutorialAnimationKey);
        if (_tutorial != nullptr)
            _tutorial->HandleTutorialActionPerformed(e->TutorialAnimationKey);
    }
    else if (As<Tutorial::TutorialInterruptEventArgument>(argument))
    {
        _tutorialTrackingHandler.SetResultsForStartedTutorials(
            Tutorial::TutorialTrackingHandler::Result::DismissedByGesture);
        if (_tutorial != nullptr)
            _tutorial->StopCurrentTutorial(false);
    }
    else if (As<StepVisualizer::BrickAnimationCompleteEventArgument>(argument))
    {
        // A step with brick animations plays its tutorial once they are done.
        if (currentBiStep != nullptr)
            PlayTutorial(currentBiStep);
    }
    ControlBase::Notify(argument);
}

void BaseTimelineViewControl::PlayChangeViewTransition(std::shared_ptr<ViewInfo> viewInfo)
{
    // A view asked for while a change plays (a tap on the callout button of the step being left,
    // or a second tap while the camera moves) is not played: the player would refuse the change,
    // and selecting it already makes the view the current one of the step the change goes to.
    if (_transitionSequenceSelector == nullptr || _transitionSequencePlayer->IsPlaying())
        return;
    auto sequence = _transitionSequenceSelector->SelectChangeViewTransition(std::move(viewInfo));
    if (_trackingTouchEventsControl != nullptr)
        _trackingTouchEventsControl->RestartTrackingEvents();
    if (sequence == nullptr)
        return;
    _transitionSequencePlayer->PlaySequence(sequence);
    // The callout button stays up, locked, while the camera moves to or from a callout view; the
    // camera reaching its configured position unlocks it.
    const bool visible = sequence->Context().TransitionHelper != nullptr &&
                         sequence->Context().TransitionHelper->IsGoingToOrFromCallout();
    SetCalloutButtonVisibility(visible, false);
    if (visible && _cameraActions != nullptr)
        _cameraActions->SetLocked(CameraActionButton::Callout, true);
}

void BaseTimelineViewControl::SetCalloutButtonVisibility(bool visible, bool isCalloutSelected)
{
    if (_cameraActions == nullptr || IsDisposed())
        return;
    _cameraActions->SetCalloutButtonState(isCalloutSelected);
    visible ? _cameraActions->Show(CameraActionButton::Callout) : _cameraActions->Hide(CameraActionButton::Callout);
}

void BaseTimelineViewControl::ReactToEopStateChanged(ElementOverviewState eopState)
{
    auto* step = dynamic_cast<BiStep*>(_timeline != nullptr ? _timeline->GetCurrentStep().get() : nullptr);
    if (step == nullptr || step->CurrentView == nullptr)
        return;
    auto data = eopState == ElementOverviewState::Open ? step->CurrentView->CameraData
                                                       : step->CurrentView->EnlargedCameraData;
    if (eopState == ElementOverviewState::Fullscreen)
        PlayCloseTutorial(step);
    HandleExternalMoveCamera(data, 0.25f);
}

void BaseTimelineViewControl::HandleExternalMoveCamera(std::shared_ptr<Directing::Timeline::StepCameraData> cameraData,
                                                       float duration)
{
    if (_stepVisualizer != nullptr && cameraData != nullptr)
        _stepVisualizer->MoveCamera(std::move(cameraData), duration, nullptr);
}

// ---- step changes ----

void BaseTimelineViewControl::HandleSelectTransition(bool instant)
{
    // A press whose change ended the one under way goes on after that change's step report, whose
    // handler may have disposed the view: a disposed view plays nothing on its children.
    if (_transitionSequenceSelector == nullptr || _timeline == nullptr || IsDisposed())
        return;
    auto sequence = _transitionSequenceSelector->BuildSequence(_timeline->GetPreviousStep().get(), _timeline->GetCurrentStep().get(),
                                                               instant || GetSkipTransitions());
    _transitionSequencePlayer->PlaySequence(std::move(sequence));
}

void BaseTimelineViewControl::OnTransitionInitialize(ITransitionSequence& transitionSequence)
{
    if (_stepVisualizer != nullptr)
    {
        _stepVisualizer->DisableInput();
        _stepVisualizer->ClearResetCameraPositionFlag();
        _stepVisualizer->HideAlignmentValidation();
    }
    if (auto* context = TimelineContext())
    {
        if (context->FunctionArrowsManager != nullptr)
            context->FunctionArrowsManager->DestroyFunctionArrows();
        if (context->AlignmentLinesManager != nullptr)
            context->AlignmentLinesManager->Cleanup();
    }
    if (_rightVsWrongControl != nullptr)
        _rightVsWrongControl->Hide();
    for (PAC::IShowHideControl* child : std::initializer_list<PAC::IShowHideControl*>{
             _augmentationsControl, _imagePlayerControl, _videoPlayer})
    {
        if (child != nullptr)
            child->Hide(nullptr);
    }
    if (_tutorial != nullptr)
        _tutorial->StopCurrentTutorial(false);
    // The choices shown at the end of the path go with any change of step (a jump, another path
    // opened here), as a back press takes them away: they would cover the step it lands on, with
    // the next button gone, and swallow the next back press.
    if (_choiceMomentControl != nullptr && _choiceMomentControl->IsVisible())
    {
        _choiceMomentControl->Hide(nullptr);
        if (_stepNavigation != nullptr)
            _stepNavigation->SetNextButtonVisibility(true);
    }
    const BiStep* to = transitionSequence.Context().ToBiStep;
    if (to == nullptr)
        return;
    // The multi-build widget names the copy the step builds; the first copy shows no grid, and a
    // step outside a multi-build has no widget.
    if (_multiBuildPreviewControl != nullptr)
    {
        if (const auto data = to->GetMultiBuildData(); data == nullptr)
            _multiBuildPreviewControl->HideImmediate(nullptr);
        else if (data->MultiBuildIndex == 0)
            _multiBuildPreviewControl->HideGrid(0.0f, nullptr);
        else
            ShowMultiBuildOf(*to, *data, transitionSequence.Context().IsInstant);
    }
    // A step of a themed part of the story shows that theme, any other step the default one; the
    // children follow through FranchiseChanged.
    const auto& themes = Abstraction()->Options().FranchiseManager;
    if (themes == nullptr)
        return;
    if (to->StyledThemeOverride != nullptr)
        themes->SetFranchiseData(to->StyledThemeOverride);
    else
        themes->RevertToDefaultFranchise();
}

void BaseTimelineViewControl::OnTransitionComplete(ITransitionSequence& transitionSequence)
{
    const InstructionsTransitionContext& context = transitionSequence.Context();
    if (_stepNavigation != nullptr && context.ToStep != nullptr)
        _stepNavigation->SetSliderIndex(context.ToStep->IndexInCurrentTimeline);
    if (_nextButtonLookHandler != nullptr)
        _nextButtonLookHandler->HandleNextButtonLook(context.FromStep, context.ToStep);
    if (context.ToBiStep != nullptr)
    {
        if (_cameraActions != nullptr)
        {
            auto current = _timeline != nullptr ? _timeline->GetCurrentStep() : nullptr;
            auto bi = std::dynamic_pointer_cast<BiStep>(current);
            if (bi.get() != context.ToBiStep)
                bi = nullptr;  // the context names another step than the path's current one
            if (bi != nullptr)
                _cameraActions->Setup(std::move(bi), context.ToView);
        }
        if (auto* timelineContext = TimelineContext(); timelineContext != nullptr)
        {
            // The start of the change took the arrows away; the view reached shows its own,
            // also after a change to another view of the step, whose sequence draws none.
            if (timelineContext->FunctionArrowsManager != nullptr)
            {
                std::vector<VEXO::QUIBLib::FunctionArrow*> arrows;
                const bool hasArrows =
                    context.ToView != nullptr && context.ToView->FunctionArrows() != nullptr;
                if (hasArrows)
                    arrows = context.ToView->FunctionArrows()->GetAllArrows();
                timelineContext->FunctionArrowsManager->CreateFunctionArrows(hasArrows ? &arrows : nullptr);
            }
            if (timelineContext->AlignmentLinesManager != nullptr)
                timelineContext->AlignmentLinesManager->CreateAlignmentLines(*context.ToBiStep);
        }
        // A step with brick animations plays its tutorial when the step view reports them done.
        const auto& animations = context.ToBiStep->SceneBrickAnimationData;
        if (!animations || animations->empty())
            PlayTutorial(context.ToBiStep);
        OnStepChanged(context.ToStep);
    }
    // Only the model's steps have callouts: the button of a callout step before goes.
    if (dynamic_cast<DataModels::KordlStep*>(context.ToStep) == nullptr)
        SetCalloutButtonVisibility(false, false);
    UpdateAttentionIcons(context, _timeline != nullptr && _timeline->IsFinished());
    if (context.ToBiStep != nullptr && _multiBuildPreviewControl != nullptr)
        if (const auto data = context.ToBiStep->GetMultiBuildData())
            ShowMultiBuildOf(*context.ToBiStep, *data, context.IsInstant);
    OnTransitionCompleteTrack(transitionSequence);
    ToggleUI(true, false);
    ToggleInput(true);
    if (auto* from = dynamic_cast<DataModels::KordlStep*>(context.FromStep);
        from != nullptr && from->HasCallout && context.ToStep != nullptr && from->Id != context.ToStep->Id)
        ShowMainViewNextTime(*from);
    if (_stepVisualizer != nullptr)
        _stepVisualizer->EnableInput();
    if (_stepNavigation != nullptr)
        _stepNavigation->EnableInput();
}

void BaseTimelineViewControl::ShowMainViewNextTime(DataModels::KordlStep& step)
{
    // Through the path, which keeps the view it shows for each step and puts those views back
    // into the shared steps whenever it is opened again.
    if (_timeline != nullptr)
        _timeline->SetCurrentView(step, step.MainView);
    else
        step.CurrentView = step.MainView;
}

void BaseTimelineViewControl::ShowMultiBuildOf(const BiStep& step, const DataModels::MultiBuildStepData& data,
                                               bool immediate)
{
    _multiBuildPreviewControl->ShowMultiBuild(data.MultiBuildParent, data.MultiBuildIndex, data.Multiplier,
                                              step.Name, nullptr, immediate);
}

void BaseTimelineViewControl::UpdateAttentionIcons(const InstructionsTransitionContext& context, bool timelineIsFinished)
{
    int icons = static_cast<int>(AttentionIcon::None);
    if (context.ToBiStep != nullptr && context.ToBiStep->HasDontShootInEye())
        icons = static_cast<int>(AttentionIcon::DontShootInEye);
    if (context.ToBiStep != nullptr && !timelineIsFinished)
    {
        if (context.IsRotated)
            icons |= static_cast<int>(AttentionIcon::Rotation);
        if (context.ToBiStep->HasClickIcon && context.ToBiStep->ClickConnections.empty())
            icons |= static_cast<int>(AttentionIcon::Click);
    }
    if (_attentionPanel == nullptr)
        return;
    _attentionPanel->SetAttentionIcons(static_cast<AttentionIcon>(icons));
    // The rotation icon's tap turns the camera from the view before the change to this one and
    // back; a change without a turn leaves the tap doing nothing.
    _attentionPanel->SetRotateCallback(
        [this, rotation = context.IsRotatedResult, helper = context.TransitionHelper]
        {
            if (!rotation.IsRotated || _stepVisualizer == nullptr)
                return;
            _stepVisualizer->PingPongRotation(
                rotation, [helper](const std::shared_ptr<ViewInfo>& view)
                { return helper != nullptr ? helper->GetActiveCameraData(view) : nullptr; });
        });
    if (context.ToBiStep == nullptr)
        return;
    // Steps with alignment validation or right versus wrong put the icons below the validation's
    // icons (while the 3D view has no validation overlay they keep the rule of other steps).
    auto* validation = _stepVisualizer != nullptr ? _stepVisualizer->GetAlignmentValidation() : nullptr;
    if ((context.ToBiStep->HasAlignmentValidation || context.ToBiStep->HasRightVsWrong) &&
        validation != nullptr)
        _attentionPanel->SetPosition(validation->GetAlignmentValidationBottomIconsPosition());
    else if (!context.ToBiStep->HasEopContent())
        _attentionPanel->SetDefaultPosition();
}

void BaseTimelineViewControl::OnTransitionCompleteTrack(ITransitionSequence& transition)
{
    std::string text = "Sequences: ";
    for (IBaseTransition* t : transition.GetTransitions())
        text += t->TypeName() + " ";
    if (_trackingTouchEventsControl == nullptr)
        return;
    const int taps = _trackingTouchEventsControl->GetNumberOfTaps();
    const int swipes = _trackingTouchEventsControl->GetNumberOfSwipes();
    if (taps == 0 && swipes == 0)
        return;
    TimelineStep* step = _timeline != nullptr ? _timeline->GetCurrentStep().get() : nullptr;
    if (step == nullptr || step->Name.empty())
        return;
    // Reported counts start again, so the next transition reports only the input that came after.
    Notify(_trackingTouchEventsControl->TakeInputWithoutResponse(Abstraction()->SubModelName().value_or(""),
                                                                 Abstraction()->PathName().value_or(""),
                                                                 step->Name, text));
}

void BaseTimelineViewControl::ToggleInput(bool on)
{
    if (on)
    {
        if (_stepVisualizer != nullptr)
            _stepVisualizer->EnableInput();
        if (_stepNavigation != nullptr)
            _stepNavigation->EnableInput();
    }
    else
    {
        if (_stepVisualizer != nullptr)
            _stepVisualizer->DisableInput();
        if (_stepNavigation != nullptr)
            _stepNavigation->DisableInput();
    }
}

void BaseTimelineViewControl::ToggleUI(bool show, bool immediate)
{
    show ? ShowControls(immediate) : HideControls(immediate);
}

// The children of a disposed view are gone: its interface is neither shown nor hidden.
void BaseTimelineViewControl::ShowControls(bool immediate)
{
    if (IsDisposed())
        return;
    for (PAC::IShowHideControl* control : _showHideControls)
        if (control != nullptr)
            immediate ? control->ShowImmediate(nullptr) : control->Show(nullptr);
}

void BaseTimelineViewControl::HideControls(bool immediate)
{
    if (IsDisposed())
        return;
    for (PAC::IShowHideControl* control : _showHideControls)
        if (control != nullptr)
            immediate ? control->HideImmediate(nullptr) : control->Hide(nullptr);
}

void BaseTimelineViewControl::OnBeforeStepChange(TimelineStep* /*currentStep*/) {}

void BaseTimelineViewControl::OnStepChanged(TimelineStep* currentStep)
{
    VEXOLogger::LogInfo(LogCategory, "To step {0}", GetFormattedStepName(currentStep));
    Notify(std::make_shared<StepChangedEventArgument>(currentStep));
    _tutorialTrackingHandler.Reset(currentStep);
}

std::string BaseTimelineViewControl::GetFormattedStepName(TimelineStep* currentStep)
{
    if (currentStep == nullptr)
        return {};
    std::string text = std::to_string(currentStep->IndexInCurrentTimeline + 1);
    if (auto* bi = dynamic_cast<BiStep*>(_timeline != nullptr ? _timeline->GetCurrentStep().get() : nullptr))
        text += "/ " + std::to_string(bi->ChronologicalIndex + 1);
    return text + " / " + currentStep->Name;
}

void BaseTimelineViewControl::UpdateStepTrackingContext(Tracking::StepTrackingContext& context)
{
    TimelineStep* step = _timeline != nullptr ? _timeline->GetCurrentStep().get() : nullptr;
    if (step == nullptr)
        return;
    context.Name = step->Name;
    context.Uuid = step->Id;
    context.Index = step->IndexInCurrentTimeline + 1;
    context.StepType =
        Tracking::StepTypeNames::GetStepType<DataModels::CustomBiStep, DataModels::KordlStep,
                                             DataModels::MediaStep, DataModels::MultiBuildOverviewStep>(step);
    if (_elementOverview != nullptr)
    {
        context.ElementOverviewCurrentState = _elementOverview->State();
        context.ElementOverviewPreferredState = _elementOverview->PreferredState();
    }
    auto* bi = dynamic_cast<BiStep*>(step);
    if (bi == nullptr)
    {
        context.MultiBuildState.reset();
        context.ChronologicalIndex = -1;
        context.HasCustomizations = context.HasAlignmentValidation = context.HasRightVsWrong = false;
        context.HasAlignmentElements = context.HasDolletAnimation = context.HasConflictingElements = false;
        context.HasSpecialElements = false;
        return;
    }
    // The view on screen names the step, even when the file gave that view no identifier.
    if (bi->CurrentView != nullptr)
        context.Uuid = bi->CurrentView->PersistentId();
    context.ChronologicalIndex = bi->ChronologicalIndex;
    context.HasCustomizations = bi->HasCustomization();
    context.HasAlignmentValidation = bi->HasAlignmentValidation;
    context.HasRightVsWrong = bi->HasRightVsWrong;
    context.HasAlignmentElements = !bi->AlignmentConflicts.empty();
    context.HasConflictingElements = !bi->BrickConflicts.empty();
    context.HasSpecialElements = !bi->SpecialElements.empty();
    // One entry for each copy of a multi-build the step lies in, in the step's order (the
    // innermost first).
    const auto* kordl = dynamic_cast<const DataModels::KordlStep*>(bi);
    if (kordl != nullptr && !kordl->ParentMultiBuilds().empty())
    {
        const auto& parents = kordl->ParentMultiBuilds();
        if (!context.MultiBuildState || context.MultiBuildState->size() != parents.size())
            context.MultiBuildState.emplace(parents.size());
        for (std::size_t i = 0; i < parents.size(); ++i)
        {
            const DataModels::MultiBuildInfo& copy = *parents[i];
            Tracking::MultiBuildTrackingState& entry = (*context.MultiBuildState)[i];
            entry.MasterSubBuildId =
                copy.Master != nullptr ? std::optional<std::string>(copy.Master->KordlId()) : std::nullopt;
            entry.StepCount = copy.Master != nullptr ? static_cast<int>(copy.Master->Steps().size()) : 0;
            entry.Index = copy.MultiBuildIndex() + 1;
            entry.Total = copy.MultiBuildCount();
        }
    }
    else
    {
        context.MultiBuildState.reset();
    }
    context.HasDolletAnimation = bi->MiscData != nullptr && bi->MiscData->dolletAnimationData &&
                                 !bi->MiscData->dolletAnimationData->empty();
}

void BaseTimelineViewControl::GoToStep(const std::string& stepName)
{
    if (IsDisposed())
        return;
    if (_timelinePlayer == nullptr || _timeline == nullptr)
    {
        VEXOLogger::LogError(LogCategory, "Not initialized yet!");
        return;
    }
    const auto& steps = _timeline->Timeline();
    int target = -1;
    if (IsWholeNumber(stepName))
    {
        const int number = std::stoi(stepName);
        for (std::size_t i = 0; i < steps.size() && target < 0; ++i)
            if (auto* bi = dynamic_cast<BiStep*>(steps[i].get()); bi != nullptr && bi->ChronologicalIndex + 1 == number)
                target = static_cast<int>(i);
    }
    else
    {
        for (std::size_t i = 0; i < steps.size() && target < 0; ++i)
            if (steps[i] != nullptr && (steps[i]->Name == stepName || steps[i]->Name == "Step " + stepName))
                target = static_cast<int>(i);
    }
    if (target < 0)
    {
        VEXOLogger::LogError(LogCategory, "Invalid step {0}", stepName);
        return;
    }
    if (CancelChangeForJump())
        return;
    _timelinePlayer->OnStepRequest(target);
    HandleSelectTransition(true);
}

bool BaseTimelineViewControl::CancelChangeForJump()
{
    if (_transitionSequencePlayer == nullptr || !_transitionSequencePlayer->IsPlaying())
        return false;
    const unsigned openings = _openings;
    _transitionSequencePlayer->CancelPlayback();
    return _openings != openings || IsDisposed();
}

// ---- videos ----

void BaseTimelineViewControl::OnPlayVideoRequested(const PlayVideoEventArgument& argument)
{
    if (_videoPlayer == nullptr)
        return;
    // The panel makes room for the video and is there when the video is done, also when it was
    // hidden before the video (the step's parts are what the user builds with after it).
    if (_elementOverview != nullptr && _elementOverview->IsShowing())
        _elementOverview->HideImmediate();
    _videoPlayer->Show(argument.Configuration,
                       [this]
                       {
                           if (_elementOverview != nullptr && !IsDisposed())
                               _elementOverview->ShowImmediate();
                       });
}

void BaseTimelineViewControl::OnPlayVideoRequestFinished(const VideoClosedEventArgument& /*argument*/)
{
    if (_videoPlayer != nullptr)
        _videoPlayer->Hide(nullptr);
}

// ---- tutorials ----

void BaseTimelineViewControl::PlayTutorial(const BiStep* biStep)
{
    if (_tutorial == nullptr)
        return;
    auto tutorial = _tutorial->GetPendingTutorial(TutorialAnimationType::Scene, biStep, -1);
    if (tutorial == nullptr)
        tutorial = _tutorial->GetPendingTutorial(TutorialAnimationType::Eop, biStep, -1);
    if (tutorial != nullptr)
        _tutorial->PlayTutorial(std::move(tutorial));
}

void BaseTimelineViewControl::PlayCloseTutorial(const BiStep* biStep)
{
    if (biStep == nullptr || _tutorial == nullptr)
        return;
    if (_tutorial->GetPendingTutorial(TutorialAnimationType::Scene, biStep, -1) != nullptr ||
        _tutorial->GetPendingTutorial(TutorialAnimationType::Eop, biStep, -1) != nullptr)
        return;
    if (auto tutorial = _tutorial->GetPendingTutorial(TutorialAnimationType::EopFullScreen, biStep, -1))
        _tutorial->PlayTutorial(std::move(tutorial));
}

void BaseTimelineViewControl::OnTutorialStarted(
    const std::shared_ptr<Tutorial::TutorialAnimation>& tutorialAnimation)
{
    // Both are asked, whatever the first answers.
    const bool sceneAccepts =
        _stepVisualizer == nullptr || _stepVisualizer->HandleTutorialAnimation(tutorialAnimation);
    const bool panelAccepts =
        _elementOverview == nullptr || _elementOverview->HandleTutorialAnimation(tutorialAnimation);
    if (!(sceneAccepts && panelAccepts) && _tutorial != nullptr && tutorialAnimation != nullptr)
        _tutorial->HandleTutorialAborted(tutorialAnimation->Name, true);
    if (_tutorial != nullptr && _tutorial->IsTutorialPlaying())
        _tutorialTrackingHandler.AddTutorialShown(
            _tutorial->GetCurrentTutorialState(),
            _timeline != nullptr ? _timeline->GetCurrentStep().get() : nullptr);
}

void BaseTimelineViewControl::OnTutorialAnimationFinished(bool didComplete)
{
    if (_stepVisualizer != nullptr)
        _stepVisualizer->HandleTutorialFinished(didComplete);
    if (_elementOverview != nullptr)
        _elementOverview->HandleTutorialFinished(didComplete);
}

}  // namespace ZORVPlatform::Agents::AbstractTimelineView
