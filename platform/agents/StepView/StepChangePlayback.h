#pragma once
// The step view's own play list and step change, used where the timeline play lists and the
// transition sequences of the directing layer are not part of the build: the path's steps in tree
// order (the steps of a step's sub-builds first), a player that moves the cursor, and one
// transition per step change that shows the to-view's active bricks, hides the others and moves
// the camera to the to-view's camera data: over `AnimatedDuration` for an animated change, at once
// for an instant one.

#include <memory>
#include <set>
#include <vector>

#include "platform/agents/StepView/StepViewContracts.h"

namespace ZORVPlatform::DataModels
{
class ISubBuildInfo;
}

namespace ZORVPlatform::Agents::StepVisualizer
{
class IStepVisualizerControl;
}

namespace ZORVPlatform::Agents::StepView
{

/// The steps of one root sub-build; it writes each step's index and last flag when made.
class SubBuildTimeline final : public IInstructionsTimeline
{
public:
    explicit SubBuildTimeline(const DataModels::ISubBuildInfo* root);
    explicit SubBuildTimeline(std::vector<TimelineStep*> steps);

    int Cursor() const override { return _cursor; }
    int StepCount() const override { return static_cast<int>(_steps.size()); }
    bool IsFinished() const override { return _cursor >= StepCount() - 1; }
    const std::vector<TimelineStep*>& Timeline() const override { return _steps; }
    TimelineStep* GetCurrentStep() const override;
    TimelineStep* GetPreviousStep() const override;
    /// Clamped to the list; the old cursor becomes the previous one.
    void SetCursor(int cursor);

private:
    std::vector<TimelineStep*> _steps;
    int _cursor = 0;
    int _previous = -1;
};

class TimelinePlayer final : public ITimelinePlayer
{
public:
    explicit TimelinePlayer(SubBuildTimeline& timeline) : _timeline(timeline) {}
    void OnStepRequest(int index) override;
    void OnNextStep() override;
    void OnPreviousStep() override;

private:
    void Move(int cursor);
    SubBuildTimeline& _timeline;
};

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
