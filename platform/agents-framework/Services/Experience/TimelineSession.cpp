/*
 * Tracks one build session from start to end and reports how it ended. The factory fills a context
 * record and connects the session to shared app events: input refreshes the last touch, a pause
 * stores the record, and a resume clears it. Idle limits are checked only when something happens,
 * by comparing the time since the last touch, so no timer runs. A record still stored at the next
 * start belongs to a session whose process ended while paused, and the factory turns it into an
 * exit event. Exit handlers may destroy the session, so code after the event first checks that it
 * still exists.
 */
#include "platform/agents-framework/Services/Experience/TimelineSession.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Debug.h"
#include "engine/io/Guid.h"
#include "engine/io/JsonSerializer.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/input/Input.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "platform/agents-framework/Services/Tracking/TrackingEvents.h"

namespace ZORVPlatform::Experience
{

namespace
{
Engine::DateTime UtcNow()
{
    return Engine::DateTime::UtcNow();
}

// A function-local static gives one reference for the whole process, which Factory::AppEvents
// fills and renews.
Engine::Ref<TimelineSessionAppEvents>& AppEventsRef()
{
    static Engine::Ref<TimelineSessionAppEvents> component;
    return component;
}
}  // namespace

// ---- app events ---------------------------------------------------------------------------------

void TimelineSessionAppEvents::Update()
{
    // Raises at most one event per call, however many keys or touches are down.
    if (Engine::Input::anyKey() || Engine::Input::touchCount() > 0)
    {
        _events->ReceivedInput.Invoke();
    }
}

void TimelineSessionAppEvents::Dispose()
{
    if (gameObject() != nullptr)
    {
        Engine::Destroy(gameObject());
    }
}

// ---- persistence --------------------------------------------------------------------------------

void PrefboxTimelineSessionPersistence::Save(const TimelineTrackingContext& session)
{
    // There is one key and so one record: each save overwrites the one before.
    Engine::PlayerPrefs::SetString(Key, Engine::JsonConvert::SerializeObject(session));
}

// The output is assigned on every path. False covers both a missing and an unreadable record;
// HasStored tells them apart, because the unreadable text is not deleted here.
bool PrefboxTimelineSessionPersistence::TryLoad(TimelineTrackingContext& session)
{
    const std::string text = Engine::PlayerPrefs::GetString(Key, "");
    if (text.empty())
    {
        session = TimelineTrackingContext{};
        return false;
    }
    try
    {
        session = Engine::JsonConvert::DeserializeObject<TimelineTrackingContext>(text);
        return true;
    }
    catch (const std::exception& error)
    {
        VEXO::ModelSDK::VEXOLogger::LogWarning("ZORVPlatform.Experience",
                                               "The stored build session could not be read and is kept: {0}",
                                               std::string(error.what()));
        session = TimelineTrackingContext{};
        return false;
    }
}

void PrefboxTimelineSessionPersistence::Clear()
{
    Engine::PlayerPrefs::DeleteKey(Key);
}

bool PrefboxTimelineSessionPersistence::HasStored() const
{
    // Looks only at whether text is present, so it can be true where TryLoad returned false.
    return !Engine::PlayerPrefs::GetString(Key, "").empty();
}

// ---- session ------------------------------------------------------------------------------------

const std::string& TimelineSession::SessionGuid()
{
    // Created at first use and then constant, so all sessions of one process carry the same
    // AppSession value.
    static const std::string guid = Engine::Guid::NewGuid().ToString();
    return guid;
}

TimelineSession::TimelineSession(std::shared_ptr<IAppEvents> appEvents,
                                 std::shared_ptr<ITimelineSessionPersistence> persistence,
                                 std::shared_ptr<TimelineTrackingContext> timelineTrackingContext)
{
    const int sleepTimeout = Engine::Screen::sleepTimeout();
    // The screen's time-out can only shorten the idle limit: with a limit of 120 and a time-out of
    // 60 it becomes 60, with a time-out of 300 it stays 120. Zero or less is ignored, since such a
    // limit would make every touch look like an idle end.
    if (sleepTimeout >= 1)
    {
        ForegroundTimeoutInSeconds = std::min(ForegroundTimeoutInSeconds, sleepTimeout);
    }
    _appEvents = std::move(appEvents);
    _persistence = std::move(persistence);
    // The other methods dereference the context unchecked, so a null argument is replaced by a
    // default record.
    _context = timelineTrackingContext ? std::move(timelineTrackingContext)
                                       : std::make_shared<TimelineTrackingContext>();
    Start();
}

TimelineSession::~TimelineSession()
{
    Stop();
}

void TimelineSession::Start()
{
    if (_appEvents)
    {
        // The source is shared by every session of the factory, and an event calls the handlers it
        // held when it began: a handler of another session that stops or drops this one would
        // otherwise still call into it. The token ends with `Stop` (and so with the session).
        _listening = std::make_shared<bool>(true);
        const std::weak_ptr<bool> listening = _listening;
        _pauseHandle = _appEvents->OnAppPause.Add(
            [this, listening](bool pause)
            {
                if (!listening.expired())
                {
                    OnAppPause(pause);
                }
            });
        _inputHandle = _appEvents->ReceivedInput.Add(
            [this, listening]
            {
                if (!listening.expired())
                {
                    Touch();
                }
            });
    }
    // Sets the first LastTouch, which StartTracking leaves unset; without it the first input would
    // be measured against a default time.
    UpdateTouch();
}

// Runs a second time from the destructor after ManualExit; by then the handles are 0 and the token
// is gone.
void TimelineSession::Stop()
{
    if (_appEvents)
    {
        _appEvents->OnAppPause.Remove(_pauseHandle);
        _appEvents->ReceivedInput.Remove(_inputHandle);
    }
    _pauseHandle = 0;
    _inputHandle = 0;
    _listening.reset();
}

void TimelineSession::UpdateTouch()
{
    _context->ExitBatteryLevel = Engine::SystemInfo::batteryLevel;
    _context->LastTouch = UtcNow();
}

// Returns whether the session still exists, not whether an end was reported. On false the caller
// must return without using any member.
bool TimelineSession::InvokeSKUExit(ExitType exitType)
{
    // A session that ended by `ManualExit` has reported its end: a second `ManualExit`, or a step
    // recorded late whose time since the last touch passed the time-out, reports nothing more.
    if (_exited)
    {
        return true;
    }
    // Set before the event, so a handler that calls ManualExit again reports nothing twice. The
    // idle ends leave it false: the session goes on and may report another end later.
    _exited = exitType == ExitType::ManualExit;
    _context->ExitType = exitType;
    // A handler may drop the session: the record stays alive for the other handlers, and the
    // caller learns that it must not touch the session any more.
    const std::shared_ptr<TimelineTrackingContext> context = _context;
    // Taken before the event because `_alive` itself cannot be read once a handler has destroyed
    // the session.
    const std::weak_ptr<bool> alive = _alive;
    OnSKUExit.Invoke(*context);
    return !alive.expired();
}

// With a limit of 60 seconds, a touch after 59 only moves LastTouch, while one after 60 first
// reports ForegroundIdle and then starts a new interval. The report still carries the old
// LastTouch, because UpdateTouch comes after it.
void TimelineSession::Touch()
{
    if ((UtcNow() - _context->LastTouch).TotalSeconds() >= ForegroundTimeoutInSeconds &&
        !InvokeSKUExit(ExitType::ForegroundIdle))
    {
        return;
    }
    UpdateTouch();
}

void TimelineSession::SetStepInfo(const TimelineStepInfo& stepInfo)
{
    // Falls back from Id to Name to the literal "null", so the recorded step identifier is never
    // empty.
    std::string id = !stepInfo.Id.empty() ? stepInfo.Id : (!stepInfo.Name.empty() ? stepInfo.Name : "null");
    // An index of -1 marks a start step not yet known; the first step with another index fills it,
    // and later steps move only the exit fields.
    if (_context->StartStepIndex == -1)
    {
        _context->StartStepId = id;
        _context->StartStepIndex = stepInfo.IndexInCurrentTimeline;
    }
    _context->ExitStepId = id;
    _context->ExitStepIndex = stepInfo.IndexInCurrentTimeline;
    _context->EndTime = UtcNow();
    // Comes last for two reasons: an idle end reported here already includes this step, and a
    // handler may destroy the session, after which no member may be touched.
    Touch();
}

void TimelineSession::SetTotalStepCount(int totalStepCount)
{
    _context->TotalStepsInTimeline = totalStepCount;
}

void TimelineSession::ManualExit()
{
    // Unsubscribes before reporting, so input or a pause raised while the exit handlers run no
    // longer reaches this session.
    Stop();
    // Left during a pause: the end is reported now, so the record stored for a process that ends
    // while paused would report it a second time at the next start.
    if (std::exchange(_storedWhilePaused, false) && _persistence)
    {
        _persistence->Clear();
    }
    InvokeSKUExit(ExitType::ManualExit);
}

void TimelineSession::OnAppPause(bool pause)
{
    Engine::Debug::Log(std::string("OnAppPause: ") + (pause ? "True" : "False"));
    if (pause)
    {
        SaveSession();
    }
    else
    {
        ResumeSession();
    }
}

// Reports nothing itself: it stores the end as it would look if the process never came back.
// LastTouch stays unchanged, so ResumeSession measures from the last touch and not from the pause.
void TimelineSession::SaveSession()
{
    // The cast drops the fraction, so 51.9 seconds count as 51.
    const auto elapsed = static_cast<long long>((UtcNow() - _context->LastTouch).TotalSeconds());
    // Idle is chosen only when the elapsed time lies within 9 seconds of the limit on either side.
    // With a limit of 60, 52 seconds differ by 8 and give ForegroundIdle, while 20 differ by 40
    // and give AppClosed.
    _context->ExitType =
        std::llabs(ForegroundTimeoutInSeconds - elapsed) > 9 ? ExitType::AppClosed : ExitType::ForegroundIdle;
    _context->EndTime = UtcNow();
    if (_persistence)
    {
        _persistence->Save(*_context);
        _storedWhilePaused = true;
    }
}

void TimelineSession::ResumeSession()
{
    // Kept here: a handler of the end may drop the session, and the stored record goes either way.
    const std::shared_ptr<ITimelineSessionPersistence> persistence = _persistence;
    _storedWhilePaused = false;
    // The second operand runs only once the background limit is reached, so a short pause reports
    // nothing and counts as alive. With a limit of 300, 299 seconds pass quietly and 300 report
    // BackgroundIdle.
    const bool alive = (UtcNow() - _context->LastTouch).TotalSeconds() < BackgroundTimeoutInSeconds ||
                       InvokeSKUExit(ExitType::BackgroundIdle);
    if (persistence)
    {
        persistence->Clear();
    }
    // UpdateTouch writes to members, so it is skipped when a handler destroyed the session.
    // Otherwise the time away no longer counts towards the foreground limit.
    if (alive)
    {
        UpdateTouch();
    }
}

// ---- factory ------------------------------------------------------------------------------------

std::shared_ptr<ITimelineSessionPersistence> TimelineSession::Factory::Persistence()
{
    // All sessions and the check for a previous record share this object, and with it the single
    // stored record.
    static const auto persistence = std::make_shared<PrefboxTimelineSessionPersistence>();
    return persistence;
}

TimelineSessionAppEvents* TimelineSession::Factory::AppEvents()
{
    auto& ref = AppEventsRef();
    // A new object is made when there is none yet, when the component lost its object, or when
    // destruction was requested but is not finished, as after Dispose.
    if (!ref || ref->gameObject() == nullptr || ref->gameObject()->IsDestroyRequested())
    {
        Engine::GameObject* object = Engine::GameObject::Create("BuildSessionAppEvents");
        ref = object->AddComponent<TimelineSessionAppEvents>();
    }
    return ref.Get();
}

std::unique_ptr<TimelineSession> TimelineSession::Factory::StartTracking(
    const std::string& skuId, const std::string& subModelName, const std::optional<std::string>& submodelVxid,
    const std::string& pathName, const TimelineStepInfo* startStepInfo)
{
    auto context = std::make_shared<TimelineTrackingContext>();
    context->ExitType = ExitType::NotDetermined;
    context->SKUId = skuId;
    context->SubModel = subModelName;
    context->SubModelVxid = submodelVxid;
    context->PathName = pathName;
    context->StartStepId = startStepInfo ? startStepInfo->Id : "";
    // The step pointer may be null; the start step is then an empty identifier with index 0.
    context->StartStepIndex = startStepInfo ? startStepInfo->IndexInCurrentTimeline : 0;
    context->TotalStepsInTimeline = 0;
    context->AppSession = SessionGuid();
    context->StartTime = UtcNow();
    // Until a step is recorded or the app pauses, the session has a length of zero.
    context->EndTime = context->StartTime;
    context->StartBatteryLevel = Engine::SystemInfo::batteryLevel;
    context->ExitBatteryLevel = Engine::SystemInfo::batteryLevel;
    return Create(std::move(context));
}

std::unique_ptr<TimelineSession> TimelineSession::Factory::Create(
    std::shared_ptr<TimelineTrackingContext> timelineTrackingContext)
{
    TimelineSessionAppEvents* component = AppEvents();
    return std::make_unique<TimelineSession>(component->Events(), Persistence(),
                                             std::move(timelineTrackingContext));
}

// Call this before a new session can pause, because SaveSession writes to the same key and would
// replace the earlier record. The bool says whether the identifier and arguments hold an event.
std::pair<bool, std::pair<std::string, Engine::Json>>
TimelineSession::Factory::TryLoadPreviousBuildContextEvent()
{
    auto persistence = Persistence();
    TimelineTrackingContext stored;
    const bool found = persistence->TryLoad(stored);
    auto* prefbox = dynamic_cast<PrefboxTimelineSessionPersistence*>(persistence.get());
    // An unreadable record is kept; only a record that was read (or nothing) is cleared.
    if (found || prefbox == nullptr || !prefbox->HasStored())
    {
        persistence->Clear();
    }
    if (!found)
    {
        // The placeholder has an empty identifier and an empty object, so callers must check the
        // bool before sending.
        return {false, {std::string(), Engine::Json::object()}};
    }
    auto e = Tracking::TrackingEventFactory::TimelineSessionExitEvent(stored);
    return {true, {e->EventIdentifier, e->Arguments}};
}

}  // namespace ZORVPlatform::Experience
