#pragma once

// One step change as every transition of its sequence sees it: the from and to steps, the agents
// to drive, the interface, input and frame-rate callbacks of the step view, whether the change is
// to land at once, and whether the camera turns.

#include <functional>
#include <memory>

#include "platform/agents-framework/PAC/Refresh/HighRefreshRateType.h"
#include "platform/loading/DataModels/Timeline/IsRotatedResult.h"

namespace ZORVPlatform::DataModels
{
class TimelineStep;
class BiStep;
class ViewInfo;
class TimelineData;
}  // namespace ZORVPlatform::DataModels

namespace ZORVPlatform::Loaders::SubBuildLoader::TimelineBuilding
{
class TimelineContext;
}

namespace ZORVPlatform::Directing::Timeline
{
class IExplosionsManager;
}

namespace ZORVPlatform::Directing::Agents::StepNavigation
{
class IStepNavigationControl;
}
namespace ZORVPlatform::Agents::StepVisualizer
{
class IStepVisualizerControl;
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

namespace ZORVPlatform::Directing::Transitions::Sequenced
{

class InstructionsTransitionHelper;

class InstructionsTransitionContext
{
public:
    using TimelineStepPtr = std::shared_ptr<DataModels::TimelineStep>;
    using BiStepPtr = std::shared_ptr<DataModels::BiStep>;
    using TimelineContext = Loaders::SubBuildLoader::TimelineBuilding::TimelineContext;
    using IsRotatedResultType = Timeline::TimelinePlaying::Transitions::IsRotatedResult;
    using BoolCallback = std::function<void(bool)>;
    using RefreshRateCallback = std::function<void(HighRefreshRateType)>;
    using TransitionInitCallback = std::function<void(const TimelineStepPtr& fromStep, const BiStepPtr& toBiStep)>;

    /// Copies the arguments and takes the timeline data and the explosions manager from the
    /// timeline context (none without one). With a brick step as target it makes the transition
    /// helper over (the from step when it is a brick step, the target, its current view, the parts
    /// panel). `IsInstant` starts false.
    InstructionsTransitionContext(TimelineStepPtr fromStep, TimelineStepPtr toStep,
                                  std::shared_ptr<TimelineContext> timelineContext,
                                  std::shared_ptr<Agents::StepNavigation::IStepNavigationControl> stepNavigation,
                                  std::shared_ptr<ZORVPlatform::Agents::StepVisualizer::IStepVisualizerControl> stepVisualizer,
                                  std::shared_ptr<Agents::ElementOverview::IElementOverviewControl> elementOverviewControl,
                                  BoolCallback requestShowUI, BoolCallback requestLockInput,
                                  IsRotatedResultType isRotatedResult, RefreshRateCallback requestHighRefreshRate);

    /// A context whose three callbacks do nothing; the multi-build widget and the
    /// right-versus-wrong agent are not kept.
    static std::shared_ptr<InstructionsTransitionContext> CreateInstance(
        TimelineStepPtr fromStep, BiStepPtr toBiStep, std::shared_ptr<TimelineContext> timelineContext,
        std::shared_ptr<Agents::StepNavigation::IStepNavigationControl> stepNavigation,
        std::shared_ptr<ZORVPlatform::Agents::StepVisualizer::IStepVisualizerControl> stepVisualizer,
        std::shared_ptr<Agents::MultiBuildPreview::IMultiBuildPreviewControl> multiBuildPreviewControl,
        std::shared_ptr<Agents::RightVsWrong::IRightVsWrongControl> rightVsWrongControl,
        std::shared_ptr<Agents::ElementOverview::IElementOverviewControl> elementOverviewControl,
        IsRotatedResultType isRotatedResult);

    /// The step shown before the change; may be none or a step without bricks.
    TimelineStepPtr FromStep;
    /// The target step.
    TimelineStepPtr ToStep;
    std::shared_ptr<DataModels::TimelineData> TimelineData;
    /// Optional; camera transitions call it with (FromStep, ToBiStep) when they initialise.
    TransitionInitCallback OnTransitionInit;
    /// Shows (true) or hides (false) the step view's interface.
    BoolCallback RequestShowUI;
    /// The step view's input switch, despite its name: `RequestLockInput(true)` switches the step
    /// view's input ON (3D view and step navigation), `RequestLockInput(false)` switches it off.
    BoolCallback RequestLockInput;
    /// Asks the step view for a higher frame rate for a kind of content.
    RefreshRateCallback RequestHighRefreshRate;
    /// Predicates over the from/to pair; none when the target is not a brick step.
    std::shared_ptr<InstructionsTransitionHelper> TransitionHelper;
    /// Every transition of the sequence is to land in its final state at once.
    bool IsInstant = false;
    IsRotatedResultType IsRotatedResult;
    std::shared_ptr<Agents::StepNavigation::IStepNavigationControl> StepNavigation;
    std::shared_ptr<ZORVPlatform::Agents::StepVisualizer::IStepVisualizerControl> StepVisualizer;
    std::shared_ptr<Agents::ElementOverview::IElementOverviewControl> ElementOverviewControl;
    std::shared_ptr<Timeline::IExplosionsManager> ExplosionsManager;

    /// `ToStep` when it is a brick step, else none.
    BiStepPtr ToBiStep() const;
    /// The current view of `ToBiStep`, else none.
    std::shared_ptr<DataModels::ViewInfo> ToView() const;
    bool IsRotated() const { return IsRotatedResult.IsRotated; }
};

}  // namespace ZORVPlatform::Directing::Transitions::Sequenced
