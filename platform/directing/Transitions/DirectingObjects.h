#pragma once

// Small directing objects the step views use around transitions: the input locker over the
// agents whose input a step view switches, the handler of a finished timeline, the attention
// panel's anchoring and the step-changed and anchoring-change event arguments.

#include <functional>
#include <memory>
#include <vector>

#include "engine/math/Vector2.h"
#include "platform/agents-framework/PAC/EventArgument.h"
#include "platform/directing/StepVisualizer/IInputLockable.h"

namespace ZORVPlatform::DataModels
{
class TimelineStep;
class IChoiceImplementation;
}  // namespace ZORVPlatform::DataModels

namespace ZORVPlatform::Directing::Agents::ChoiceMoment
{
class IChoiceMomentControl;
}
namespace ZORVPlatform::Directing::Agents::StepNavigation
{
class IStepNavigationControl;
}
namespace ZORVPlatform::Directing::Agents::TopPanel
{
class ITopPanelControl;
}
namespace ZORVPlatform::Directing::Agents::AttentionPanel
{
class IAttentionPanelControl;
}

namespace ZORVPlatform::Directing
{

using IInputLockable = Timeline::TimelinePlaying::Transitions::IInputLockable;

class IInputLocker
{
public:
    virtual ~IInputLocker() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

/// `Lock` disables input on every lockable in array order, `Unlock` enables it in the same order.
class InputLocker : public IInputLocker
{
public:
    explicit InputLocker(std::vector<std::shared_ptr<IInputLockable>> inputLockables);
    void Lock() override;
    void Unlock() override;

private:
    std::vector<std::shared_ptr<IInputLockable>> _inputLockables;
};

class ITimelineCompletedHandler
{
public:
    virtual ~ITimelineCompletedHandler() = default;
    virtual void HandleCompletedTimeline() = 0;
};

/// Next tapped at the end of the timeline: shows the upcoming story choices when there are any,
/// otherwise calls the no-action callback.
class TimelineCompletedHandler : public ITimelineCompletedHandler
{
public:
    TimelineCompletedHandler(std::shared_ptr<Agents::ChoiceMoment::IChoiceMomentControl> choiceMomentControl,
                             std::shared_ptr<DataModels::IChoiceImplementation> storyChoices,
                             std::shared_ptr<Agents::StepNavigation::IStepNavigationControl> stepNavigation,
                             std::shared_ptr<Agents::TopPanel::ITopPanelControl> topPanelControl,
                             std::function<void()> onNoActionNeeded);
    void HandleCompletedTimeline() override;

protected:
    virtual void SetupStepNavigationVisibility();

    std::shared_ptr<Agents::ChoiceMoment::IChoiceMomentControl> _choiceMomentControl;
    std::shared_ptr<DataModels::IChoiceImplementation> _storyChoices;
    std::shared_ptr<Agents::StepNavigation::IStepNavigationControl> _stepNavigation;
    std::shared_ptr<Agents::TopPanel::ITopPanelControl> _topPanelControl;
    std::function<void()> _onNoActionNeeded;
};

/// Raised up the agent tree when a step has become current.
class StepChangedEventArgument : public PAC::EventArgument
{
public:
    explicit StepChangedEventArgument(std::shared_ptr<DataModels::TimelineStep> stepInfo) : _stepInfo(std::move(stepInfo))
    {
    }
    const std::shared_ptr<DataModels::TimelineStep>& StepInfo() const { return _stepInfo; }

private:
    std::shared_ptr<DataModels::TimelineStep> _stepInfo;
};

class AnchoringChangeEvent : public PAC::EventArgument
{
public:
    AnchoringChangeEvent(Engine::Vector2 size, Engine::Vector2 anchorPosition) : _size(size), _anchorPosition(anchorPosition)
    {
    }
    Engine::Vector2 Size() const { return _size; }
    Engine::Vector2 AnchorPosition() const { return _anchorPosition; }

private:
    Engine::Vector2 _size;
    Engine::Vector2 _anchorPosition;
};

class IAttentionPanelAnchoringBehaviour
{
public:
    virtual ~IAttentionPanelAnchoringBehaviour() = default;
    virtual void HandleAnchoring(const AnchoringChangeEvent& argument) = 0;
};

/// Places the attention panel at (AnchorPosition.x, AnchorPosition.y, 0).
class AttentionPanelAnchoringBehaviour : public IAttentionPanelAnchoringBehaviour
{
public:
    explicit AttentionPanelAnchoringBehaviour(std::shared_ptr<Agents::AttentionPanel::IAttentionPanelControl> attentionPanelControl);
    void HandleAnchoring(const AnchoringChangeEvent& argument) override;

private:
    std::shared_ptr<Agents::AttentionPanel::IAttentionPanelControl> _attentionPanelControl;
};

}  // namespace ZORVPlatform::Directing
