/*
 * Plays a step change as the difference between the bricks now shown and those the to-view needs.
 * The selector fills a context and gives its sequences one shared shown set, so a change starts
 * from what the last one left. The player raises its started event, runs the sequence and raises
 * completion once bricks and camera have reported back. Cancelling puts the end state in place
 * first, then completes through the same `Finish`.
 */
#include "engine/scene/GameObject.h"  // before the instruction headers (see SceneBrick.h)

#include "platform/agents/StepView/StepChangePlayback.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "platform/directing/StepVisualizer/IStepVisualizerControl.h"

namespace ZORVPlatform::Agents::StepView
{

// ---- the step change ----

void StepChangeSequence::Apply(float duration, Callback onDone)
{
    // The callbacks may arrive after the sequence is gone: they hold the generation, not the sequence.
    const int generation = ++*_generation;
    // Starts at 1, a count this method holds until its last line, so callbacks that arrive at once
    // cannot end the change early. Bricks and a camera move raise it to 3; the third arrival runs
    // `onDone`.
    auto pending = std::make_shared<int>(1);
    auto arrive = [current = _generation, pending, generation, onDone]
    {
        if (--*pending == 0 && generation == *current && onDone)
            onDone();
    };
    if (_stepView != nullptr && _context.ToView != nullptr)
    {
        const auto& active = _context.ToView->ActiveBricks();
        // With bricks 1 and 2 shown and 2 and 3 active, 1 leaves, 3 comes and 2 is not touched.
        const std::set<VEXO::ModelSDK::Model::SceneBrick*> next(active.begin(), active.end());
        std::vector<VEXO::ModelSDK::Model::SceneBrick*> leaving, coming;
        for (auto* brick : *_shown)
            if (next.count(brick) == 0)
                leaving.push_back(brick);
        for (auto* brick : active)
            if (_shown->count(brick) == 0)
                coming.push_back(brick);
        *_shown = next;
        ++*pending;
        // Hiding takes no callback, so it is not counted in `pending`.
        _stepView->HideBricks(leaving, 0.0f, nullptr);
        _stepView->ShowBricks(coming, duration, arrive);
        if (_context.ToView->CameraData != nullptr)
        {
            ++*pending;
            _stepView->MoveCamera(_context.ToView->CameraData, duration, arrive);
        }
    }
    // Gives up the method's own count; without a step view or a to-view this runs `onDone` at
    // once.
    arrive();
}

void StepChangeSequence::Play(Callback onDone)
{
    Apply(_context.IsInstant ? 0.0f : AnimatedDuration, std::move(onDone));
}

// The raised generation makes outstanding arrivals do nothing, so the caller has to finish the
// sequence itself, as `CancelPlayback` does.
void StepChangeSequence::Complete()
{
    // The bricks already on their way are set at once; the camera jumps to its target.
    ++*_generation;
    if (_stepView != nullptr && _context.ToView != nullptr)
    {
        _stepView->ShowBricks(_context.ToView->ActiveBricks(), 0.0f, nullptr);
        if (_context.ToView->CameraData != nullptr)
            _stepView->MoveCamera(_context.ToView->CameraData, 0.0f, nullptr);
    }
}

TransitionSequencePtr StepChangeSelector::BuildSequence(TimelineStep* fromStep, TimelineStep* toStep, bool instant)
{
    InstructionsTransitionContext context;
    context.FromStep = fromStep;
    context.ToStep = toStep;
    context.ToBiStep = dynamic_cast<BiStep*>(toStep);
    // Any other step, or none, leaves the to-view empty, and the sequence completes without moving
    // anything.
    context.ToView = context.ToBiStep != nullptr ? context.ToBiStep->CurrentView : nullptr;
    context.IsInstant = instant;
    _current = toStep;
    return std::make_shared<StepChangeSequence>(std::move(context), _stepView, _shown);
}

TransitionSequencePtr StepChangeSelector::SelectChangeViewTransition(std::shared_ptr<ViewInfo> viewInfo)
{
    InstructionsTransitionContext context;
    // Both ends are the step last passed to `BuildSequence`; `IsInstant` stays false, so a view
    // change is animated.
    context.FromStep = _current;
    context.ToStep = _current;
    context.ToBiStep = dynamic_cast<BiStep*>(_current);
    context.ToView = std::move(viewInfo);
    return std::make_shared<StepChangeSequence>(std::move(context), _stepView, _shown);
}

void StepChangeSequencePlayer::PlaySequence(TransitionSequencePtr sequence)
{
    if (sequence == nullptr)
        return;
    if (_current != nullptr)
    {
        Engine::Debug::LogWarning("Cannot play a new sequence while another is already playing.");
        return;
    }
    _current = sequence;
    OnSequenceStarted.Invoke(*sequence);
    if (auto* change = dynamic_cast<StepChangeSequence*>(sequence.get()))
    {
        change->Play([this, sequence] { Finish(sequence); });
        return;
    }
    Finish(sequence);
}

void StepChangeSequencePlayer::CancelPlayback()
{
    // A copy, because `Finish` takes a reference and clears `_current` before it uses the sequence
    // again.
    TransitionSequencePtr sequence = _current;
    if (sequence == nullptr)
        return;
    if (auto* change = dynamic_cast<StepChangeSequence*>(sequence.get()))
        change->Complete();
    Finish(sequence);
}

void StepChangeSequencePlayer::Finish(const TransitionSequencePtr& sequence)
{
    if (_current != sequence)
        return;
    // Cleared before the event, so a handler can play the next sequence without being refused.
    _current = nullptr;
    OnSequenceCompleted.Invoke(*sequence);
}

}  // namespace ZORVPlatform::Agents::StepView
