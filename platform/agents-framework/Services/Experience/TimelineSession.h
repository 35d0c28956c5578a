#pragma once

#include <memory>
#include <string>
#include <utility>

#include "engine/core/Event.h"
#include "engine/io/Json.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "platform/agents-framework/Services/Experience/TimelineTrackingContext.h"

namespace ZORVPlatform::Experience
{

/// The app's pause/resume and input events, as a build session hears them.
class IAppEvents
{
public:
    virtual ~IAppEvents() = default;
    /// True when the app pauses, false when it resumes.
    Engine::Event<bool> OnAppPause;
    Engine::Event<> ReceivedInput;
};

/// The scene component behind `IAppEvents`: it raises `OnAppPause` from the engine's pause hook and
/// `ReceivedInput` in every frame in which a key, a pointer button or a touch is held. Its events
/// live in a shared source, so sessions that outlive the component hear nothing more rather than
/// dangle.
class TimelineSessionAppEvents final : public Engine::Component
{
public:
    TimelineSessionAppEvents() : _events(std::make_shared<IAppEvents>()) {}
    std::string GetTypeName() const override { return "TimelineSessionAppEvents"; }

    const std::shared_ptr<IAppEvents>& Events() const { return _events; }
    /// Destroys its scene object.
    void Dispose();

protected:
    void Update() override;
    void OnApplicationPause(bool paused) override { _events->OnAppPause.Invoke(paused); }

private:
    std::shared_ptr<IAppEvents> _events;
};

/// Where a paused session's record is held ("ZORV_BuildSession" in the preferences store).
class ITimelineSessionPersistence
{
public:
    virtual ~ITimelineSessionPersistence() = default;
    virtual void Save(const TimelineTrackingContext& session) = 0;
    /// True and the stored record when one was stored and reads as a record.
    virtual bool TryLoad(TimelineTrackingContext& session) = 0;
    virtual void Clear() = 0;
};

class PrefboxTimelineSessionPersistence final : public ITimelineSessionPersistence
{
public:
    static constexpr const char* Key = "ZORV_BuildSession";
    void Save(const TimelineTrackingContext& session) override;
    /// A stored text that does not read as a record gives false and a warning, and stays stored:
    /// it is neither taken for "nothing stored" nor deleted.
    bool TryLoad(TimelineTrackingContext& session) override;
    void Clear() override;
    /// True when something is stored under the key, readable or not.
    bool HasStored() const;
};

/// The step a session records: its timeline id, its name and its index in the timeline shown.
struct TimelineStepInfo
{
    std::string Id;
    std::string Name;
    int IndexInCurrentTimeline = 0;

    /// From any timeline step type with the fields `Id`, `Name` and `IndexInCurrentTimeline`.
    template <class TStep>
    static TimelineStepInfo Of(const TStep& step)
    {
        return TimelineStepInfo{step.Id, step.Name, step.IndexInCurrentTimeline};
    }
};

/// One stretch of building in a path's step view. It ends (and reports through `OnSKUExit`) as
/// ForegroundIdle on input after `ForegroundTimeoutInSeconds` without input, as BackgroundIdle when
/// the app resumes after `BackgroundTimeoutInSeconds` since the last touch, and as ManualExit.
class TimelineSession
{
public:
    TimelineSession(std::shared_ptr<IAppEvents> appEvents,
                    std::shared_ptr<ITimelineSessionPersistence> persistence,
                    std::shared_ptr<TimelineTrackingContext> timelineTrackingContext);
    ~TimelineSession();
    TimelineSession(const TimelineSession&) = delete;
    TimelineSession& operator=(const TimelineSession&) = delete;

    void SetStepInfo(const TimelineStepInfo& stepInfo);
    void SetTotalStepCount(int totalStepCount);
    /// Stops listening, then ends the session as ManualExit. The session reports no end after that,
    /// and the record its pause stored (when the app has not resumed since) is cleared.
    void ManualExit();

    const TimelineTrackingContext& Context() const { return *_context; }
    Engine::Event<const TimelineTrackingContext&> OnSKUExit;

    static inline int ForegroundTimeoutInSeconds = 600;
    static inline int BackgroundTimeoutInSeconds = 300;
    /// The app session identifier: one random GUID per process.
    static const std::string& SessionGuid();

    class Factory
    {
    public:
        static std::unique_ptr<TimelineSession> StartTracking(const std::string& skuId,
                                                              const std::string& subModelName,
                                                              const std::optional<std::string>& submodelVxid,
                                                              const std::string& pathName,
                                                              const TimelineStepInfo* startStepInfo);
        static std::unique_ptr<TimelineSession> Create(
            std::shared_ptr<TimelineTrackingContext> timelineTrackingContext);
        /// The session-exit event of a record left by a process that ended while paused: found,
        /// then the event name and its arguments. The stored record is cleared once read.
        static std::pair<bool, std::pair<std::string, Engine::Json>> TryLoadPreviousBuildContextEvent();

        static std::shared_ptr<ITimelineSessionPersistence> Persistence();
        /// The app-events component (made on first use, and again after its object was destroyed).
        static TimelineSessionAppEvents* AppEvents();
    };

private:
    void Start();
    void Stop();
    void Touch();
    void UpdateTouch();
    void OnAppPause(bool pause);
    void SaveSession();
    void ResumeSession();
    /// Ends the session with that exit type; false when a handler dropped the session.
    bool InvokeSKUExit(ExitType exitType);

    std::shared_ptr<IAppEvents> _appEvents;
    std::shared_ptr<ITimelineSessionPersistence> _persistence;
    std::shared_ptr<TimelineTrackingContext> _context;
    Engine::EventHandle _pauseHandle = 0;
    Engine::EventHandle _inputHandle = 0;
    /// Held while the session listens; its handlers do nothing once it has expired.
    std::shared_ptr<bool> _listening;
    /// Expires with the session (what `InvokeSKUExit` checks after the handlers ran).
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    /// `ManualExit` ran: the session has reported its last end.
    bool _exited = false;
    /// The app paused and has not resumed since: the record in the store is this session's.
    bool _storedWhilePaused = false;
};

}  // namespace ZORVPlatform::Experience
