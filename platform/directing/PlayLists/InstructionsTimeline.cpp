/*
 * Moves a cursor through a list of shared steps and swaps the list's own values in and out of
 * those steps. The static Playing pointer marks the one list whose values are written in at a
 * time. SetTimelineStepsIndices records placements and views, StartPlaying saves what the steps
 * hold before writing that record into them, and StopPlaying puts the saved values back.
 * StartPlaying walks the recorded placements, so the indices have to be set after the steps and
 * before playing. TimelinePlayer sits on top and calls its handler before each cursor move.
 */
#include "platform/directing/PlayLists/InstructionsTimeline.h"

#include <algorithm>

#include "platform/loading/DataModels/Timeline/StepViews.h"

namespace ZORVPlatform::Directing::Timeline
{

InstructionsTimeline::~InstructionsTimeline()
{
    // Without this, Playing would keep pointing at a destroyed list and the shared steps would
    // keep its values.
    StopPlaying();
}

void InstructionsTimeline::SetCursor(int value)
{
    // Recorded even when the cursor then stays put: in a list of 5 at cursor 4, Next asks for 5,
    // is held at 4, and the previous cursor becomes 4 too.
    _previousCursor = _cursor;
    const int last = StepCount() - 1;
    if (value < 0 || last < 0)
    {
        _cursor = 0;
    }
    else
    {
        _cursor = std::min(value, last);
    }
}

void InstructionsTimeline::SetCursor(const TimelineStep* stepInfo)
{
    const auto it = std::find_if(_timeline.begin(), _timeline.end(),
                                 [&](const TimelineStepPtr& step) { return step.get() == stepInfo; });
    if (it != _timeline.end())
    {
        // A step held twice is found at its first position, while IndexOf reports its last.
        SetCursor(static_cast<int>(it - _timeline.begin()));
    }
}

TimelineStepPtr InstructionsTimeline::GetCurrentStep() const
{
    return _cursor >= 0 && _cursor < StepCount() ? _timeline[static_cast<std::size_t>(_cursor)] : nullptr;
}

TimelineStepPtr InstructionsTimeline::GetPreviousStep() const
{
    return _previousCursor >= 0 && _previousCursor < StepCount() ? _timeline[static_cast<std::size_t>(_previousCursor)]
                                                                 : nullptr;
}

void InstructionsTimeline::Dispose()
{
    // Has to run before the maps are cleared: it compares against the recomputed cameras and
    // writes through raw step pointers, which the list's shared pointers may be the last to keep
    // alive.
    StopPlaying();
    _timeline.clear();
    _placements.clear();
    _currentViews.clear();
    _cameras.clear();
}

void InstructionsTimeline::SetTimelineStepsIndices()
{
    _placements.clear();
    for (std::size_t i = 0; i < _timeline.size(); ++i)
    {
        TimelineStep* step = _timeline[i].get();
        if (step == nullptr)
        {
            continue;
        }
        // In a list of three steps, only index 2 gets the last flag.
        const Placement placement{static_cast<int>(i), i + 1 == _timeline.size()};
        // A step held twice keeps the values of its last position, as the written steps do.
        _placements[step] = placement;
        // While another list plays, its values stay in the shared steps until this one plays.
        if (Playing == nullptr || Playing == this)
        {
            step->IndexInCurrentTimeline = placement.Index;
            step->IsLastInCurrentTimeline = placement.IsLast;
        }
        // The first view recorded for a step stays when the indices are set again, so a view
        // chosen through SetCurrentView is not lost.
        if (auto* bi = dynamic_cast<DataModels::BiStep*>(step); bi && !_currentViews.count(bi))
        {
            // A view the playing list switched the step to is that list's own.
            _currentViews[bi] =
                Playing != nullptr && Playing != this ? Playing->ViewBeforePlaying(*bi) : bi->CurrentView;
        }
    }
}

int InstructionsTimeline::IndexOf(const TimelineStep* step) const
{
    // Answers from the list's own record, so the index is right even while another list has its
    // values in the step.
    const auto it = _placements.find(step);
    return it == _placements.end() ? -1 : it->second.Index;
}

bool InstructionsTimeline::IsLastInList(const TimelineStep* step) const
{
    const auto it = _placements.find(step);
    return it != _placements.end() && it->second.IsLast;
}

std::shared_ptr<DataModels::ViewInfo> InstructionsTimeline::CurrentViewOf(DataModels::BiStep& step) const
{
    const auto kept = _currentViews.find(&step);
    if (kept != _currentViews.end())
    {
        return kept->second;
    }
    // For a step without a recorded view, the playing list is asked what the step showed before it
    // started.
    return Playing != nullptr && Playing != this ? Playing->ViewBeforePlaying(step) : step.CurrentView;
}

void InstructionsTimeline::SetRecomputedCameras(DataModels::ViewInfo& view,
                                                std::shared_ptr<Directing::Timeline::StepCameraData> cameraData,
                                                std::shared_ptr<Directing::Timeline::StepCameraData> enlargedCameraData)
{
    _cameras[&view] = Cameras{cameraData, enlargedCameraData};
    // The view is shared: it shows these cameras only while this list plays.
    if (IsPlaying())
    {
        // Saved only once per view; a second recomputation would otherwise save this list's own
        // cameras as the ones to restore.
        if (!_savedCameras.count(&view))
        {
            _savedCameras[&view] = Cameras{view.CameraData, view.EnlargedCameraData};
        }
        view.CameraData = std::move(cameraData);
        view.EnlargedCameraData = std::move(enlargedCameraData);
    }
}

void InstructionsTimeline::SetCurrentView(DataModels::BiStep& step, std::shared_ptr<DataModels::ViewInfo> view)
{
    // Covers a step that was not among the placements when playing started, so that StopPlaying
    // can restore it as well.
    if (IsPlaying() && !_savedSteps.count(&step))
    {
        _savedSteps[&step] = Saved{step.IndexInCurrentTimeline, step.IsLastInCurrentTimeline, step.CurrentView};
    }
    _currentViews[&step] = view;
    step.CurrentView = std::move(view);
}

std::shared_ptr<DataModels::ViewInfo> InstructionsTimeline::ViewBeforePlaying(DataModels::BiStep& step) const
{
    const auto saved = _savedSteps.find(&step);
    return saved != _savedSteps.end() ? saved->second.CurrentView : step.CurrentView;
}

void InstructionsTimeline::StartPlaying()
{
    // The other list must restore the steps first, or its values would be saved below as the state
    // to return to.
    if (Playing != nullptr && Playing != this)
    {
        Playing->StopPlaying();
    }
    // A repeated call while already playing keeps the first saves, since the steps now hold this
    // list's values.
    if (Playing != this)
    {
        _savedSteps.clear();
        _savedCameras.clear();
    }
    Playing = this;
    for (const auto& [constStep, placement] : _placements)
    {
        // The map is keyed by const pointers for lookups; the steps themselves are held as
        // non-const in the list.
        auto* step = const_cast<TimelineStep*>(constStep);
        auto* bi = dynamic_cast<DataModels::BiStep*>(step);
        if (!_savedSteps.count(step))
        {
            _savedSteps[step] =
                Saved{step->IndexInCurrentTimeline, step->IsLastInCurrentTimeline, bi ? bi->CurrentView : nullptr};
        }
        step->IndexInCurrentTimeline = placement.Index;
        step->IsLastInCurrentTimeline = placement.IsLast;
        if (bi)
        {
            const auto view = _currentViews.find(bi);
            if (view != _currentViews.end())
            {
                bi->CurrentView = view->second;
            }
        }
    }
    for (const auto& [view, cameras] : _cameras)
    {
        // Like the steps, a view is saved before the list's cameras overwrite it.
        if (!_savedCameras.count(view))
        {
            _savedCameras[view] = Cameras{view->CameraData, view->EnlargedCameraData};
        }
        view->CameraData = cameras.CameraData;
        view->EnlargedCameraData = cameras.EnlargedCameraData;
    }
}

void InstructionsTimeline::StopPlaying()
{
    // The destructor and Dispose call this for lists that are not playing too; those have nothing
    // written into the steps.
    if (Playing != this)
    {
        return;
    }
    Playing = nullptr;
    for (const auto& [step, saved] : _savedSteps)
    {
        step->IndexInCurrentTimeline = saved.Index;
        step->IsLastInCurrentTimeline = saved.IsLast;
        if (auto* bi = dynamic_cast<DataModels::BiStep*>(step))
        {
            bi->CurrentView = saved.CurrentView;
        }
    }
    for (const auto& [view, cameras] : _savedCameras)
    {
        const auto ours = _cameras.find(view);
        // Compares pointers: a view still holding exactly the two camera objects this list wrote
        // gets its saved ones back below.
        if (ours != _cameras.end() && (view->CameraData != ours->second.CameraData ||
                                       view->EnlargedCameraData != ours->second.EnlargedCameraData))
        {
            // The view's cameras were computed anew while this list played (a new viewport size):
            // they hold for every list, and what this list and the others kept is out of date.
            _cameras.erase(ours);
            continue;
        }
        view->CameraData = cameras.CameraData;
        view->EnlargedCameraData = cameras.EnlargedCameraData;
    }
    _savedSteps.clear();
    _savedCameras.clear();
}

namespace TimelinePlaying
{

const TimelinePlayer::BeforeStepChangeHandler& TimelinePlayer::BeforeStepChange() const
{
    // Callers get a reference to an empty function when no handler is set, which they can test
    // like any other.
    static const BeforeStepChangeHandler none;
    return _beforeStepChange ? *_beforeStepChange : none;
}

void TimelinePlayer::SetBeforeStepChange(BeforeStepChangeHandler handler)
{
    // An empty handler is stored as null, so the pointer check in Move is enough to skip it.
    _beforeStepChange =
        handler ? std::make_shared<const BeforeStepChangeHandler>(std::move(handler)) : nullptr;
}

// The handler may unsubscribe itself or destroy the player (a step view opening another path):
// the call keeps its own reference to it, and the move goes to the list held here, not through
// the player.
void TimelinePlayer::Move(const std::function<void(IInstructionsTimeline&)>& move)
{
    const auto timeline = _timeline;
    if (const auto handler = _beforeStepChange)
    {
        (*handler)(timeline->GetCurrentStep());
    }
    // Runs after the handler, so Next and Previous count from wherever the handler left the
    // cursor.
    move(*timeline);
}

void TimelinePlayer::OnStepRequest(int stepIndex)
{
    Move([stepIndex](IInstructionsTimeline& timeline) { timeline.SetCursor(stepIndex); });
}

void TimelinePlayer::OnNextStep()
{
    // On the last step the handler is still called with that step, although the cursor then stays
    // where it is.
    Move([](IInstructionsTimeline& timeline) { timeline.Next(); });
}

void TimelinePlayer::OnPreviousStep()
{
    Move([](IInstructionsTimeline& timeline) { timeline.Previous(); });
}

}  // namespace TimelinePlaying

}  // namespace ZORVPlatform::Directing::Timeline
