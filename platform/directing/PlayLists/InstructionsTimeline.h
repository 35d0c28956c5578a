#pragma once

// A step view's play list: the ordered steps of one way through a build with a cursor, and the
// player that moves the cursor. The brick steps in a list are shared with the timeline data and
// with every other list built from it, so what belongs to one list (each step's index and last
// flag, the view it shows, cameras the list recomputed) is kept by the list and written into the
// shared steps when the list starts playing; the list that played before gets its own values
// back when it plays again.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

namespace ZORVPlatform::Directing::Timeline
{

using DataModels::TimelineStep;
using TimelineStepPtr = std::shared_ptr<TimelineStep>;

enum class TimelineType : int
{
    Modular = 0,
    Deep = 1,
    Shallow = 2,
    Swap = 3,
};

class TimelineSelectionOptions
{
public:
    virtual ~TimelineSelectionOptions() = default;
};

class SwapTimelineSelectionOptions final : public TimelineSelectionOptions
{
public:
    explicit SwapTimelineSelectionOptions(std::string swapConfigurationName)
        : SwapConfigurationName(std::move(swapConfigurationName))
    {
    }
    std::string SwapConfigurationName;
};

class TimelineSelectionFlags
{
public:
    explicit TimelineSelectionFlags(TimelineType type) : Type(type) {}
    TimelineType Type;
    std::shared_ptr<TimelineSelectionOptions> Options;
    std::string TimelineName;
    std::string SubBuildId;
    bool CanBeContinued = false;
    bool WasContinued = false;
};

struct TimelineAbTestingFlags
{
    bool IncreaseTransitionSpeedExperiment = false;
};

class IInstructionsTimeline
{
public:
    virtual ~IInstructionsTimeline() = default;
    /* 1 */ virtual bool IsShallow() const = 0;
    /* 2 */ virtual int Cursor() const = 0;
    /* 3 */ virtual int PreviousCursor() const = 0;
    /* 4 */ virtual int StepCount() const = 0;
    /* 5 */ virtual bool IsFinished() const = 0;
    /* 6 */ virtual const std::vector<TimelineStepPtr>& Timeline() const = 0;
    /* 7 */ virtual void SetTimeline(std::vector<TimelineStepPtr> steps) = 0;
    /* 8 */ virtual void Next() = 0;
    /* 9 */ virtual void Previous() = 0;
    /* 10 */ virtual void SetCursor(int value) = 0;
    /// None on an empty list.
    /* 11 */ virtual TimelineStepPtr GetCurrentStep() const = 0;
    /// None when the previous cursor lies outside the list.
    /* 12 */ virtual TimelineStepPtr GetPreviousStep() const = 0;
    /* 13 */ virtual void Dispose() = 0;
    /// Writes the list's own step indices, last flags, current views and recomputed cameras into
    /// the shared steps. A step view calls it when the list starts playing.
    /* 14 */ virtual void StartPlaying() {}
    /// Remembers the view the list shows for a step (a change of view within a step).
    /* 15 */ virtual void SetCurrentView(DataModels::BiStep& step, std::shared_ptr<DataModels::ViewInfo> view)
    {
        step.CurrentView = std::move(view);
    }
};

class InstructionsTimeline final : public IInstructionsTimeline
{
public:
    explicit InstructionsTimeline(bool isShallow) : _isShallow(isShallow) {}
    ~InstructionsTimeline() override;
    InstructionsTimeline(const InstructionsTimeline&) = delete;
    InstructionsTimeline& operator=(const InstructionsTimeline&) = delete;

    bool IsShallow() const override { return _isShallow; }
    int Cursor() const override { return _cursor; }
    int PreviousCursor() const override { return _previousCursor; }
    int StepCount() const override { return static_cast<int>(_timeline.size()); }
    bool IsFinished() const override { return _cursor >= StepCount() - 1; }
    const std::vector<TimelineStepPtr>& Timeline() const override { return _timeline; }
    void SetTimeline(std::vector<TimelineStepPtr> steps) override { _timeline = std::move(steps); }
    void Next() override { SetCursor(_cursor + 1); }
    void Previous() override { SetCursor(_cursor - 1); }
    /// Clamped into the list; an empty list keeps the cursor at 0 (with no current step).
    void SetCursor(int value) override;
    /// Nothing changes for a step that is not in the list.
    void SetCursor(const TimelineStep* stepInfo);
    TimelineStepPtr GetCurrentStep() const override;
    TimelineStepPtr GetPreviousStep() const override;
    /// Empties the list and gives the shared steps back what they held before the list played.
    void Dispose() override;
    void StartPlaying() override;
    void SetCurrentView(DataModels::BiStep& step, std::shared_ptr<DataModels::ViewInfo> view) override;

    /// Writes index and last flag of every position into the list's own record and into the steps.
    void SetTimelineStepsIndices();
    /// The list's own index of a step; -1 for a step it does not hold.
    int IndexOf(const TimelineStep* step) const;
    bool IsLastInList(const TimelineStep* step) const;
    /// The view the step shows in this list: the one this list switched it to, else the step's own
    /// (a view another playing list switched the shared step to is that list's).
    std::shared_ptr<DataModels::ViewInfo> CurrentViewOf(DataModels::BiStep& step) const;
    /// Cameras the list computed for a view of a shared step: kept here and written into the view
    /// while the list plays.
    void SetRecomputedCameras(DataModels::ViewInfo& view,
                              std::shared_ptr<Directing::Timeline::StepCameraData> cameraData,
                              std::shared_ptr<Directing::Timeline::StepCameraData> enlargedCameraData);
    bool IsPlaying() const { return Playing == this; }

private:
    struct Placement
    {
        int Index = 0;
        bool IsLast = false;
    };
    struct Cameras
    {
        std::shared_ptr<Directing::Timeline::StepCameraData> CameraData;
        std::shared_ptr<Directing::Timeline::StepCameraData> EnlargedCameraData;
    };
    struct Saved
    {
        int Index = 0;
        bool IsLast = false;
        std::shared_ptr<DataModels::ViewInfo> CurrentView;
    };
    /// Gives the shared steps and views back what they held before this list played.
    void StopPlaying();
    /// The step's view before this list played (its current view when this list did not change it).
    std::shared_ptr<DataModels::ViewInfo> ViewBeforePlaying(DataModels::BiStep& step) const;

    static inline InstructionsTimeline* Playing = nullptr;

    bool _isShallow;
    int _cursor = 0;
    int _previousCursor = 0;
    std::vector<TimelineStepPtr> _timeline;
    std::unordered_map<const TimelineStep*, Placement> _placements;
    std::unordered_map<const DataModels::BiStep*, std::shared_ptr<DataModels::ViewInfo>> _currentViews;
    std::unordered_map<DataModels::ViewInfo*, Cameras> _cameras;
    std::unordered_map<TimelineStep*, Saved> _savedSteps;
    std::unordered_map<DataModels::ViewInfo*, Cameras> _savedCameras;
};

namespace TimelinePlaying
{

class ITimelinePlayer
{
public:
    using BeforeStepChangeHandler = std::function<void(const TimelineStepPtr&)>;
    virtual ~ITimelinePlayer() = default;
    /* 1 */ virtual void OnStepRequest(int stepIndex) = 0;
    /* 2 */ virtual void OnNextStep() = 0;
    /* 3 */ virtual void OnPreviousStep() = 0;
    /* 4 */ virtual const BeforeStepChangeHandler& BeforeStepChange() const = 0;
    /* 5 */ virtual void SetBeforeStepChange(BeforeStepChangeHandler handler) = 0;
};

/// Each move first reports the step being left, then moves the list's cursor.
class TimelinePlayer final : public ITimelinePlayer
{
public:
    explicit TimelinePlayer(std::shared_ptr<IInstructionsTimeline> timeline) : _timeline(std::move(timeline)) {}

    void OnStepRequest(int stepIndex) override;
    void OnNextStep() override;
    void OnPreviousStep() override;
    const BeforeStepChangeHandler& BeforeStepChange() const override;
    void SetBeforeStepChange(BeforeStepChangeHandler handler) override;

private:
    /// Reports the step being left, then applies the move to the list.
    void Move(const std::function<void(IInstructionsTimeline&)>& move);

    std::shared_ptr<IInstructionsTimeline> _timeline;
    // Held shared: a move calls the handler itself (what it keeps in its captures carries over)
    // through its own reference (one that unsubscribes itself or destroys the player runs to its end).
    std::shared_ptr<const BeforeStepChangeHandler> _beforeStepChange;
};

}  // namespace TimelinePlaying

}  // namespace ZORVPlatform::Directing::Timeline
