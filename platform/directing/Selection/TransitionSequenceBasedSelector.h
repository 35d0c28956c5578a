#pragma once

// Which transitions show one step change, in which order, and what runs when the sequence starts
// and ends: a glow-in-the-dark moment first when it applies, then a figure celebration, bag
// openings, the parts-panel transition, exactly one camera transition of the right kind, and
// callouts. Also whether the camera turns between two views (`TransitionUtility::IsRotated`).
// The experiences derive their selectors from this one and replace some of its operations.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/agents-framework/PAC/DependencyContainer.h"
#include "platform/agents-framework/PAC/Refresh/HighRefreshRateType.h"
#include "platform/directing/PlayLists/BagService.h"
#include "platform/directing/PlayLists/InstructionsTimeline.h"
#include "platform/directing/Timeline/TimelineBuilder.h"
#include "platform/loading/DataModels/Timeline/IsRotatedResult.h"
#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

namespace ZORVPlatform::Directing::Agents::StepNavigation
{
class IStepNavigationControl;
}
namespace ZORVPlatform::Agents::StepVisualizer
{
class IStepVisualizerControl;
}
namespace ZORVPlatform::Directing::Agents::BagVisualizer
{
class IBagVisualizerControl;
}
namespace ZORVPlatform::Directing::Agents::ElementOverview
{
class IElementOverviewControl;
}
namespace ZORVPlatform::Directing::Agents::MultiBuildPreview
{
class IMultiBuildPreviewControl;
}
namespace ZORVPlatform::Directing::Agents::RightVsWrong
{
class IRightVsWrongControl;
}
namespace ZORVPlatform::Directing::Agents::AdvancedCallouts
{
class IAdvancedCalloutsControl;
}
namespace ZORVPlatform::Directing::Agents::AlignmentElements
{
class IAlignmentElementsControl;
}
namespace ZORVPlatform::Directing::Agents::VideoPlayer
{
class IVideoPlayerControl;
}
namespace ZORVPlatform::Directing::Agents::ImagePlayer
{
class IImagePlayerControl;
}
namespace ZORVPlatform::Directing::Agents::Augmentations
{
class IAugmentationsControl;
}
namespace ZORVPlatform::DataModels
{
class IImageService;
}
namespace ZORVPlatform::DolletAnimation
{
class IDolletResourceProvider;
}

namespace ZORVPlatform::Directing::Timeline::TimelinePlaying::Transitions
{

class TransitionUtility
{
public:
    /// Whether the camera turns by more than 90 degrees on some axis between the reference view of
    /// the change and the target view; the default result when there is no reference view or the
    /// change needs no comparison.
    static IsRotatedResult IsRotated(const DataModels::BiStep& from, const DataModels::BiStep& to,
                                     const std::shared_ptr<DataModels::ViewInfo>& toView,
                                     const std::vector<TimelineStepPtr>& steps);
    /// The folded difference of two Euler angles in degrees (0 to 180).
    static float AngleDifference(float a, float b);
};

}  // namespace ZORVPlatform::Directing::Timeline::TimelinePlaying::Transitions

namespace ZORVPlatform::Directing::Transitions::Sequenced
{

class ITransitionSequence;
class InstructionsTransitionContext;
class InstructionsTransitionHelper;
namespace Base
{
class IBaseTransition;
}

using TimelineStepPtr = Timeline::TimelineStepPtr;

class ITransitionSequenceSelector
{
public:
    virtual ~ITransitionSequenceSelector() = default;
    /* 1 */ virtual std::shared_ptr<ITransitionSequence> BuildSequence(TimelineStepPtr fromStep, TimelineStepPtr toStep,
                                                                      bool instant) = 0;
    /* 2 */ virtual void Cleanup() = 0;
    /* 3 */ virtual std::shared_ptr<ITransitionSequence> SelectChangeViewTransition(
        std::shared_ptr<DataModels::ViewInfo> selectedViewInfo) = 0;
};

class TransitionSequenceBasedSelector : public ITransitionSequenceSelector
{
public:
    using TimelineContext = Loaders::SubBuildLoader::TimelineBuilding::TimelineContext;
    using BoolCallback = std::function<void(bool)>;
    using RefreshRateCallback = std::function<void(HighRefreshRateType)>;
    using TransitionPtr = std::shared_ptr<Base::IBaseTransition>;
    using ContextPtr = std::shared_ptr<InstructionsTransitionContext>;

    /// Takes the agents and services from the step view's transition container; one that is not
    /// there is logged ("Failed to get <type> dependency") and stays empty. The callbacks are the
    /// step view's: `toggleUI(true)` shows its interface; `toggleInput` becomes every context's
    /// `RequestLockInput`, and `toggleInput(true)` switches the step view's input ON.
    TransitionSequenceBasedSelector(std::shared_ptr<Timeline::IInstructionsTimeline> instructionsTimeline,
                                    std::shared_ptr<TimelineContext> timelineContext,
                                    const PAC::DependencyContainer& dependencyContainer, BoolCallback toggleUI,
                                    BoolCallback toggleInput, RefreshRateCallback requestHighRefreshRate);
    TransitionSequenceBasedSelector(
        std::shared_ptr<TimelineContext> timelineContext,
        std::shared_ptr<Agents::StepNavigation::IStepNavigationControl> stepNavigation,
        std::shared_ptr<ZORVPlatform::Agents::StepVisualizer::IStepVisualizerControl> stepVisualizer,
        std::shared_ptr<Agents::BagVisualizer::IBagVisualizerControl> bagVisualizer,
        std::shared_ptr<Agents::ElementOverview::IElementOverviewControl> elementOverviewControl,
        std::shared_ptr<Agents::MultiBuildPreview::IMultiBuildPreviewControl> multiBuildPreviewControl,
        std::shared_ptr<Timeline::TimelinePlaying::IBagService> bagService,
        std::shared_ptr<Agents::RightVsWrong::IRightVsWrongControl> rightVsWrongControl,
        std::shared_ptr<Agents::AdvancedCallouts::IAdvancedCalloutsControl> advancedCalloutsControl,
        std::shared_ptr<Agents::AlignmentElements::IAlignmentElementsControl> alignmentElementsControl,
        std::shared_ptr<Timeline::IInstructionsTimeline> instructionsTimeline,
        std::shared_ptr<DataModels::IImageService> imageService,
        std::shared_ptr<Agents::VideoPlayer::IVideoPlayerControl> videoPlayer,
        std::shared_ptr<Agents::ImagePlayer::IImagePlayerControl> imagePlayer,
        std::shared_ptr<Agents::Augmentations::IAugmentationsControl> augmentationsControl, BoolCallback toggleUI,
        BoolCallback toggleInput, RefreshRateCallback requestHighRefreshRate,
        std::shared_ptr<DolletAnimation::IDolletResourceProvider> dolletResourceProvider);
    ~TransitionSequenceBasedSelector() override;

    /// `toStep` must not be none (std::invalid_argument).
    std::shared_ptr<ITransitionSequence> BuildSequence(TimelineStepPtr fromStep, TimelineStepPtr toStep,
                                                       bool instant) override;
    void Cleanup() override {}
    std::shared_ptr<ITransitionSequence> SelectChangeViewTransition(
        std::shared_ptr<DataModels::ViewInfo> selectedViewInfo) final;

    /// The helper of the change built last.
    const std::shared_ptr<InstructionsTransitionHelper>& TransitionHelper() const { return _transitionHelper; }

protected:
    virtual const TimelineStepPtr& GetFromStep() const { return _fromStepValue; }
    virtual void SetFromStep(TimelineStepPtr value) { _fromStepValue = std::move(value); }
    virtual std::shared_ptr<DataModels::BiStep> GetToBiStep() const;
    virtual TransitionPtr SelectNonBiStepTransition(const TimelineStepPtr& from, const TimelineStepPtr& to,
                                                    const ContextPtr& context);
    virtual TransitionPtr CreateMultiBuildOverviewTransition(const ContextPtr& context);
    virtual TransitionPtr CreateAlignmentValidationTransition(const ContextPtr& context);
    virtual TransitionPtr CreateMultiBuildTransition(const ContextPtr& context);
    virtual TransitionPtr CreateGlowInTheDarkTransition(const ContextPtr& context);
    virtual TransitionPtr CreateMoveCameraSimpleTransitions(const ContextPtr& context);
    virtual TransitionPtr CreateRightVsWrongTransition(const ContextPtr& context);
    virtual TransitionPtr CreateBagOpeningTransition(int bagIndex, const ContextPtr& context);
    virtual TransitionPtr CreateElementOverviewSequence(const ContextPtr& context, bool instant);
    virtual TransitionPtr CreateExitSubBuildTransition(const ContextPtr& currentContext);
    virtual bool HasMultiBuildTransition(const std::shared_ptr<InstructionsTransitionHelper>& transitionHelper);
    virtual bool IsPath();
    virtual bool ShowShadows();
    virtual bool ShowOutline();
    virtual ContextPtr CreateTransitionContext();
    virtual Timeline::TimelinePlaying::Transitions::IsRotatedResult GetIsRotatedResult();

    /// False when instant, going back, from no brick step or without a figure provider; else the
    /// provider's answer with the figure's bricks.
    bool HasDolletTransition(const TimelineStepPtr& fromStep, bool instant,
                             std::vector<VEXO::ModelSDK::Model::SceneBrick*>& bricks);
    /// A bag-opening media step: the transitions of the change from it to the next step follow it,
    /// that change's own bag openings left out.
    void CollectSpecialBagStepTransitions(const TimelineStepPtr& toStep, bool instant,
                                          const std::shared_ptr<ITransitionSequence>& sequence);
    TransitionPtr CreateAdvancedCalloutsTransition(const ContextPtr& context);

    std::shared_ptr<TimelineContext> _timelineContext;
    std::shared_ptr<Agents::StepNavigation::IStepNavigationControl> _stepNavigation;
    std::shared_ptr<ZORVPlatform::Agents::StepVisualizer::IStepVisualizerControl> _stepVisualizer;
    std::shared_ptr<Agents::BagVisualizer::IBagVisualizerControl> _bagVisualizer;
    std::shared_ptr<Agents::ElementOverview::IElementOverviewControl> _elementOverviewControl;
    std::shared_ptr<Agents::MultiBuildPreview::IMultiBuildPreviewControl> _multiBuildPreviewControl;
    std::shared_ptr<Timeline::TimelinePlaying::IBagService> _bagService;
    std::shared_ptr<Agents::RightVsWrong::IRightVsWrongControl> _rightVsWrongControl;
    std::shared_ptr<Agents::AdvancedCallouts::IAdvancedCalloutsControl> _advancedCalloutsControl;
    std::shared_ptr<Timeline::IInstructionsTimeline> _instructionsTimeline;
    std::shared_ptr<DataModels::IImageService> _imageService;
    std::shared_ptr<Agents::AlignmentElements::IAlignmentElementsControl> _alignmentElementsControl;
    std::shared_ptr<InstructionsTransitionHelper> _transitionHelper;
    std::shared_ptr<Agents::VideoPlayer::IVideoPlayerControl> _videoPlayer;
    std::shared_ptr<Agents::Augmentations::IAugmentationsControl> _augmentationControl;
    std::shared_ptr<Agents::ImagePlayer::IImagePlayerControl> _imagePlayer;
    BoolCallback _toggleUIDelegate;
    BoolCallback _toggleInputDelegate;
    RefreshRateCallback _requestHighRefreshRate;
    std::shared_ptr<DolletAnimation::IDolletResourceProvider> _dolletResourceProvider;
    TimelineStepPtr _fromStepValue;
    TimelineStepPtr _toStep;

private:
    void AddOutlineHandler(const std::shared_ptr<ITransitionSequence>& sequence);
};

}  // namespace ZORVPlatform::Directing::Transitions::Sequenced
