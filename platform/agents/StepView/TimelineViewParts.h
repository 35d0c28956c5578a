#pragma once
// The step view's options, data side and view, the replaceable handlers of its next and previous
// buttons and of the next button's look, and the table of events that cover the step navigation.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/agents-framework/PAC/IAbstraction.h"
#include "platform/agents-framework/PAC/Presentation.h"
#include "platform/agents-framework/Services/Franchise/PlatformFranchiseManager.h"
#include "platform/agents/StepView/StepViewContracts.h"
#include "platform/loading/Config/LoadArgs.h"
#include "platform/loading/DataModels/Timeline/Choices.h"
#include "platform/loading/DataModels/Timeline/TimelineContext.h"
#include "platform/directing/Timeline/TimelineBuilder.h"

namespace ZORVPlatform
{
class ITrackingService;
class SkuInfo;
}  // namespace ZORVPlatform


namespace ZORVPlatform::DataStorage
{
class IPlatformAppSettingsController;
}

namespace ZORVPlatform::Agents::PopupManager
{
class IPopupManagerControl;
}

namespace ZORVPlatform::Agents::StepVisualizer
{
class IStepVisualizerControl;
}

namespace ZORVPlatform::DolletAnimation
{
class IDolletResourceProvider;
}

namespace ZORVPlatform
{

/// What an experience hands a step view.
class TimelineOptions
{
public:
    virtual ~TimelineOptions() = default;
    ZorvAppSettings AppSettings;
    /// The theme in use and its changes (the step view's background follows it); none leaves the
    /// step camera's own clear colour.
    std::shared_ptr<Franchise::IFranchiseManager> FranchiseManager;
    std::shared_ptr<ZORVPlatform::SkuInfo> SkuInfo;
    /// The choose-your-path choices around this path, or none.
    std::shared_ptr<DataModels::IChoiceImplementation> Choices;
    /// Which play list to build; all steps of the path by default.
    Directing::Timeline::TimelineSelectionFlags TimelineSelectionFlags{Directing::Timeline::TimelineType::Deep};
    std::shared_ptr<Loaders::SubBuildLoader::TimelineBuilding::TimelineContext> TimelineContext;
    Agents::PopupManager::IPopupManagerControl* PopupManagerControl = nullptr;
    bool SkipMedia = false;
};

}  // namespace ZORVPlatform

namespace ZORVPlatform::Agents::AbstractTimelineView
{

using namespace StepView;

class IBaseTimelineViewAbstraction : public virtual PAC::IAbstraction
{
public:
    virtual const TimelineOptions& Options() const = 0;
    virtual ITrackingService* TrackingService() const = 0;
    virtual DataStorage::IPlatformAppSettingsController* PlatformAppSettingsController() const = 0;
    /// The name of the path's root sub-build; none when the timeline name matches no sub-build.
    virtual std::optional<std::string> PathName() const = 0;
    virtual std::optional<std::string> SubModelName() const = 0;
    /// The figure celebration's resources and sounds, handed to the step view's transition
    /// selector; none leaves the celebration out of every step change.
    virtual const std::shared_ptr<DolletAnimation::IDolletResourceProvider>& DolletResourceProvider()
        const = 0;
};

class BaseTimelineViewAbstraction : public PAC::Abstraction, public virtual IBaseTimelineViewAbstraction
{
public:
    /// No options read as empty ones: the step view then refuses to be built for want of a
    /// timeline context.
    BaseTimelineViewAbstraction(std::shared_ptr<TimelineOptions> options,
                                std::shared_ptr<ITrackingService> tracking,
                                std::shared_ptr<DataStorage::IPlatformAppSettingsController> settings)
        : _options(options != nullptr ? std::move(options) : std::make_shared<TimelineOptions>()),
          _tracking(std::move(tracking)),
          _settings(std::move(settings))
    {
    }
    const TimelineOptions& Options() const override { return *_options; }
    ITrackingService* TrackingService() const override { return _tracking.get(); }
    DataStorage::IPlatformAppSettingsController* PlatformAppSettingsController() const override
    {
        return _settings.get();
    }
    std::optional<std::string> PathName() const override;
    std::optional<std::string> SubModelName() const override;
    const std::shared_ptr<DolletAnimation::IDolletResourceProvider>& DolletResourceProvider() const override
    {
        return _dolletResourceProvider;
    }
    void SetDolletResourceProvider(std::shared_ptr<DolletAnimation::IDolletResourceProvider> provider)
    {
        _dolletResourceProvider = std::move(provider);
    }

private:
    std::shared_ptr<TimelineOptions> _options;
    std::shared_ptr<DolletAnimation::IDolletResourceProvider> _dolletResourceProvider;
    std::shared_ptr<ITrackingService> _tracking;
    std::shared_ptr<DataStorage::IPlatformAppSettingsController> _settings;
};

class IBaseTimelineViewPresentation : public virtual PAC::IPresentation, public virtual PAC::IUIPresentationSortOrder
{
};

/// No state or behaviour of its own: a full-screen rectangle the children are placed under.
class BaseTimelineViewPresentation : public PAC::Presentation, public virtual IBaseTimelineViewPresentation
{
public:
    static constexpr const char* TemplatePath = "Presentations/BaseTimelineViewPresentation";
    std::string GetTypeName() const override { return "BaseTimelineViewPresentation"; }
};

// ---- button handlers ----

class INextButtonLookHandler
{
public:
    virtual ~INextButtonLookHandler() = default;
    virtual void HandleNextButtonLook(TimelineStep* from, TimelineStep* to) = 0;
};

class NextButtonLookHandler : public INextButtonLookHandler
{
public:
    /// `storyChoices` (may be none): the choices around the path, read at each look (a choice
    /// coming keeps the path's last step from looking complete).
    NextButtonLookHandler(IStepNavigationControl* stepNavigationControl,
                          std::shared_ptr<DataModels::IChoiceImplementation> storyChoices, bool isContinued)
        : _stepNavigationControl(stepNavigationControl),
          _storyChoices(std::move(storyChoices)),
          _isContinued(isContinued)
    {
    }
    void HandleNextButtonLook(TimelineStep* from, TimelineStep* to) override;

private:
    IStepNavigationControl* _stepNavigationControl;
    std::shared_ptr<DataModels::IChoiceImplementation> _storyChoices;
    bool _isContinued;
};

class INextButtonClickHandler
{
public:
    virtual ~INextButtonClickHandler() = default;
    virtual void HandleNextButtonClick() = 0;
};

class NextButtonClickHandler : public INextButtonClickHandler
{
public:
    NextButtonClickHandler(IInstructionsTimeline* timeline, ITimelineCompletedHandler* timelineCompletedHandler,
                           ITimelinePlayer* timelinePlayer, IElementOverviewControl* elementOverview,
                           ITransitionSequencePlayer* transitionSequencePlayer, Callback nextClickAction)
        : _timeline(timeline), _timelineCompletedHandler(timelineCompletedHandler), _timelinePlayer(timelinePlayer),
          _transitionSequencePlayer(transitionSequencePlayer), _elementOverview(elementOverview),
          _nextClickAction(std::move(nextClickAction))
    {
    }
    void HandleNextButtonClick() override;

private:
    IInstructionsTimeline* _timeline;
    ITimelineCompletedHandler* _timelineCompletedHandler;
    ITimelinePlayer* _timelinePlayer;
    ITransitionSequencePlayer* _transitionSequencePlayer;
    IElementOverviewControl* _elementOverview;
    Callback _nextClickAction;
};

class IBackButtonClickHandler
{
public:
    virtual ~IBackButtonClickHandler() = default;
    virtual void HandleBackButtonClick() = 0;
};

class BackButtonClickHandler : public IBackButtonClickHandler
{
public:
    static constexpr float EOP_ANIMATION_SKIP_PROGRESS_THRESHOLD = 0.416f;

    BackButtonClickHandler(StepVisualizer::IStepVisualizerControl* stepVisualizer,
                           IChoiceMomentControl* choiceMomentControl, IStepNavigationControl* stepNavigation,
                           ITimelinePlayer* timelinePlayer, IElementOverviewControl* elementOverview,
                           Callback backClickAction, ITransitionSequencePlayer* timelineSequencePlayer,
                           IInstructionsTimeline* instructionsTimeline, Callback onBackFromFirstStep)
        : _stepVisualizer(stepVisualizer), _choiceMomentControl(choiceMomentControl), _stepNavigation(stepNavigation),
          _timelinePlayer(timelinePlayer), _timelineSequencePlayer(timelineSequencePlayer),
          _instructionsTimeline(instructionsTimeline), _elementOverview(elementOverview),
          _backClickAction(std::move(backClickAction)), _onBackFromFirstStep(std::move(onBackFromFirstStep))
    {
    }
    /// A shrink still under way no longer goes back through a handler that is gone.
    ~BackButtonClickHandler() override
    {
        if (_pendingGoBack != nullptr)
            *_pendingGoBack = false;
    }
    void HandleBackButtonClick() override;
    bool IsClosingTheFullScreenEop() const { return _isClosingTheFullScreenEOP; }

protected:
    virtual void GoBackOneStep();

private:
    StepVisualizer::IStepVisualizerControl* _stepVisualizer;
    IChoiceMomentControl* _choiceMomentControl;
    IStepNavigationControl* _stepNavigation;
    ITimelinePlayer* _timelinePlayer;
    ITransitionSequencePlayer* _timelineSequencePlayer;
    IInstructionsTimeline* _instructionsTimeline;
    IElementOverviewControl* _elementOverview;
    Callback _backClickAction;
    Callback _onBackFromFirstStep;
    bool _isClosingTheFullScreenEOP = false;
    // Set while a shrink of the full-screen panel waits to go back one step; the step goes back
    // once, whether the panel completes the shrink or a later state change supersedes it.
    std::shared_ptr<bool> _pendingGoBack;
};

// ---- occlusion of the step navigation ----

class StepNavigationOcclusion
{
public:
    /// The table's settings for an event of exactly one of its types (a subclass does not match).
    static bool IsNavigationOcclusionEvent(const PAC::EventArgument& argument,
                                           StepNavigationOcclusionSettings& occlusionSettings);
};

// ---- the step view's own events ----

class ExitTimelineEventArgument : public PAC::EventArgument
{
};
class ContinueTimelineEvent : public PAC::EventArgument
{
};
class BackFromContinuedTimelineEvent : public PAC::EventArgument
{
};
class MoveCameraDataEventArgument : public PAC::EventArgument
{
public:
    std::shared_ptr<Directing::Timeline::StepCameraData> StepCameraData;
    float Duration = 0;
};

}  // namespace ZORVPlatform::Agents::AbstractTimelineView
