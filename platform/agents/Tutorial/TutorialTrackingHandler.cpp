/*
 * Collects one result per tutorial name while steps come and go. AddTutorialShown opens an entry
 * with a running stopwatch, TutorialActionPerformed or SetResultsForStartedTutorials writes the
 * result and the time, and Reset drops the entries of other steps. GetTrackingContexts hands out
 * the entries' own contexts.
 */
#include "platform/agents/Tutorial/TutorialTrackingHandler.h"

#include <algorithm>

namespace ZORVPlatform::Agents::Tutorial
{

void TutorialTrackingHandler::Reset(const DataModels::TimelineStep* timelineStep)
{
    for (Entry& entry : _contexts)
    {
        if (entry.StepAdded != timelineStep)
            entry.Stopwatch.Stop();
    }
    std::erase_if(_contexts, [timelineStep](const Entry& e) { return e.StepAdded != timelineStep; });
}

void TutorialTrackingHandler::AddTutorialShown(const TutorialState& tutorialState,
                                               const DataModels::TimelineStep* currentStep)
{
    // The name alone decides, not the step: a tutorial shown again on a later step keeps its first
    // entry, with that entry's step, RepeatedShow and running time.
    const bool known = std::any_of(_contexts.begin(), _contexts.end(), [&](const Entry& e)
                                   { return e.Context->TutorialName == tutorialState.TutorialName; });
    if (known)
        return;
    Entry entry;
    entry.Context = std::make_shared<Tracking::TutorialResultContext>();
    entry.Context->TutorialName = tutorialState.TutorialName;
    entry.Context->Duration = 0;
    entry.Context->TutorialResult = Result::Skip;
    entry.Context->RepeatedShow = tutorialState.RepeatedShow;
    entry.Stopwatch = Engine::Stopwatch::StartNew();
    entry.StepAdded = currentStep;
    _contexts.push_back(std::move(entry));
}

void TutorialTrackingHandler::TutorialActionPerformed(const std::string& tutorialName)
{
    auto it = std::find_if(_contexts.begin(), _contexts.end(),
                           [&](const Entry& e) { return e.Context->TutorialName == tutorialName; });
    if (it == _contexts.end())
        return;
    // Marks the entry as settled, so that a later SetResultsForStartedTutorials passes over it and
    // the Success stays.
    it->HasResult = true;
    it->Context->TutorialResult = Result::Success;
    it->Context->Duration = static_cast<float>(it->Stopwatch.ElapsedSeconds());
}

void TutorialTrackingHandler::SetResultsForStartedTutorials(Result result)
{
    for (Entry& entry : _contexts)
    {
        if (entry.HasResult)
            continue;
        entry.HasResult = true;
        entry.Context->Duration = static_cast<float>(entry.Stopwatch.ElapsedSeconds());
        entry.Context->TutorialResult = result;
    }
}

std::vector<std::shared_ptr<Tracking::TutorialResultContext>> TutorialTrackingHandler::GetTrackingContexts() const
{
    std::vector<std::shared_ptr<Tracking::TutorialResultContext>> out;
    for (const Entry& entry : _contexts)
        out.push_back(entry.Context);
    return out;
}

}  // namespace ZORVPlatform::Agents::Tutorial
