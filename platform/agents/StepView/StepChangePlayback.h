#pragma once
// The step view's own step change, used where the transition sequences of the directing layer
// are not part of the build: one transition per step change that shows the to-view's active bricks, hides the others and moves
// the camera to the to-view's camera data: over `AnimatedDuration` for an animated change, at once
// for an instant one.

#include <memory>
#include <set>
#include <vector>

#include "platform/agents/StepView/StepViewContracts.h"

namespace ZORVPlatform::Agents::StepVisualizer
{
class IStepVisualizerControl;
}

namespace ZORVPlatform::Agents::StepView
{

/// A sequence of one `StepChangeTransition`.
class StepChangeSequence final : public ITransitionSequence, public IBaseTransition
{
public:
    static constexpr float AnimatedDuration = 0.5f;

    StepChangeSequence(InstructionsTransitionContext context, StepVisualizer::IStepVisualizerControl* stepView,
                       std::shared_ptr<std::set<VEXO::ModelSDK::Model::SceneBrick*>> shown)
        : _context(std::move(context)), _stepView(stepView), _shown(std::move(shown))
    {
    }
    const InstructionsTransitionContext& Context() const override { return _context; }
    std::vector<IBaseTransition*> GetTransitions() const override
    {
        return {const_cast<StepChangeSequence*>(this)};
    }
    std::string TypeName() const override { return "StepChangeTransition"; }

    /// Starts the change; `onDone` runs once, when the bricks and the camera have arrived.
    void Play(Callback onDone);
    /// Puts bricks and camera at their end at once; `onDone` of `Play` is dropped.
    void Complete();

private:
    void Apply(float duration, Callback onDone);
    InstructionsTransitionContext _context;
    StepVisualizer::IStepVisualizerControl* _stepView = nullptr;
    std::shared_ptr<std::set<VEXO::ModelSDK::Model::SceneBrick*>> _shown;
    std::shared_ptr<int> _generation = std::make_shared<int>(0);
};

class StepChangeSelector final : public ITransitionSequenceSelector
{
public:
    explicit StepChangeSelector(StepVisualizer::IStepVisualizerControl* stepView)
        : _stepView(stepView), _shown(std::make_shared<std::set<VEXO::ModelSDK::Model::SceneBrick*>>())
    {
    }
    TransitionSequencePtr BuildSequence(TimelineStep* fromStep, TimelineStep* toStep, bool instant) override;
    TransitionSequencePtr SelectChangeViewTransition(std::shared_ptr<ViewInfo> viewInfo) override;
    void Cleanup() override { _shown->clear(); }

private:
    StepVisualizer::IStepVisualizerControl* _stepView;
    std::shared_ptr<std::set<VEXO::ModelSDK::Model::SceneBrick*>> _shown;
    TimelineStep* _current = nullptr;
};

/// Plays `StepChangeSequence`s (other sequences complete at once).
class StepChangeSequencePlayer final : public ITransitionSequencePlayer
{
public:
    void PlaySequence(TransitionSequencePtr sequence) override;
    bool IsPlaying() const override { return _current != nullptr; }
    void CancelPlayback() override;
    void Proceed() override {}
    void Cleanup() override { CancelPlayback(); }

private:
    void Finish(const TransitionSequencePtr& sequence);
    TransitionSequencePtr _current;
};

}  // namespace ZORVPlatform::Agents::StepView
