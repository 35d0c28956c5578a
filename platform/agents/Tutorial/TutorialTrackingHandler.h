#pragma once
// One result per tutorial shown on a step view's steps: how long it was up and how it ended.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "platform/agents-framework/Services/Tracking/TrackingContexts.h"
#include "platform/agents/Tutorial/ITutorialControl.h"
#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

namespace ZORVPlatform::Agents::Tutorial
{

class TutorialTrackingHandler
{
public:
    using Result = Tracking::TutorialResultContext::Result;

    /// Drops the entries of every step but `timelineStep`.
    void Reset(const DataModels::TimelineStep* timelineStep);
    /// A new entry (result Skip, duration 0) unless the tutorial has one.
    void AddTutorialShown(const TutorialState& tutorialState, const DataModels::TimelineStep* currentStep);
    /// The first entry of the tutorial: Success, with the time since it was shown.
    void TutorialActionPerformed(const std::string& tutorialName);
    /// Every entry without a result gets `result` and its time.
    void SetResultsForStartedTutorials(Result result);
    std::vector<std::shared_ptr<Tracking::TutorialResultContext>> GetTrackingContexts() const;

private:
    struct Entry
    {
        bool HasResult = false;
        std::shared_ptr<Tracking::TutorialResultContext> Context;
        Engine::Stopwatch Stopwatch;
        const DataModels::TimelineStep* StepAdded = nullptr;
    };
    std::vector<Entry> _contexts;
};

}  // namespace ZORVPlatform::Agents::Tutorial
