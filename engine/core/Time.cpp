#include "engine/core/Time.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <mutex>
#include <vector>

namespace Engine
{

double RealClock::MonotonicSeconds() const
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::chrono::system_clock::time_point RealClock::UtcNow() const { return std::chrono::system_clock::now(); }

int RealClock::LocalOffsetMinutes(std::chrono::system_clock::time_point utc) const
{
    const std::time_t t = std::chrono::system_clock::to_time_t(utc);
    std::tm local{};
    localtime_r(&t, &local);
    return static_cast<int>(local.tm_gmtoff / 60);
}

double VirtualClock::MonotonicSeconds() const
{
    return _seconds.load(std::memory_order_acquire);
}

std::chrono::system_clock::time_point VirtualClock::UtcNow() const
{
    const double s = MonotonicSeconds();
    return _utcOrigin + std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(s));
}

int VirtualClock::LocalOffsetMinutes(std::chrono::system_clock::time_point) const { return _localOffsetMinutes; }

void VirtualClock::Advance(double seconds)
{
    if (std::isfinite(seconds) && seconds > 0)
    {
        _seconds.store(_seconds.load(std::memory_order_relaxed) + seconds, std::memory_order_release);
    }
}

void VirtualClock::SetUtcNow(std::chrono::system_clock::time_point utc)
{
    _utcOrigin = utc - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                           std::chrono::duration<double>(MonotonicSeconds()));
}

void VirtualClock::SetLocalOffsetMinutes(int minutes) { _localOffsetMinutes = minutes; }

namespace
{
struct TimeState
{
    // The clock source in use, read by any thread (the cache's, the loaders', a stopwatch's) and
    // replaced from the main thread when the frame loop is reset. Every source ever installed is
    // kept for the process, so a reader's pointer or ClockSource() reference stays valid across a
    // replacement (one small object per replacement; only tests and the fixed-step host replace
    // it). Not std::atomic<std::shared_ptr>: libstdc++ 12's atomic load releases its lock with a
    // relaxed store, so a load racing a store is not ordered against it.
    std::atomic<IClockSource*> source{nullptr};
    std::mutex sourcesMutex;
    std::vector<std::shared_ptr<IClockSource>> sources;
    std::atomic<double> origin{0.0};
    // Main-thread frame readings.
    double unscaledTime = 0.0;
    double time = 0.0;
    double fixedTime = 0.0;
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    float timeScale = 1.0f;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
    int frameCount = 0;
    bool inFixedStep = false;

    TimeState() { origin.store(Install(std::make_shared<RealClock>()).MonotonicSeconds()); }

    IClockSource& Source() const { return *source.load(std::memory_order_acquire); }

    IClockSource& Install(std::shared_ptr<IClockSource> next)
    {
        IClockSource& installed = *next;
        {
            const std::lock_guard lock(sourcesMutex);
            sources.push_back(std::move(next));
        }
        source.store(&installed, std::memory_order_release);
        return installed;
    }
};

TimeState& State()
{
    static TimeState* state = new TimeState();  // lives for the whole process
    return *state;
}
}  // namespace

float Time::deltaTime()
{
    auto& s = State();
    return s.inFixedStep ? s.fixedDeltaTime : s.deltaTime;
}
float Time::unscaledDeltaTime()
{
    auto& s = State();
    return s.inFixedStep ? s.fixedDeltaTime : s.unscaledDeltaTime;
}
float Time::time()
{
    auto& s = State();
    return static_cast<float>(s.inFixedStep ? s.fixedTime : s.time);
}
float Time::unscaledTime() { return static_cast<float>(State().unscaledTime); }
double Time::timeAsDouble() { return State().time; }
double Time::unscaledTimeAsDouble() { return State().unscaledTime; }
float Time::realtimeSinceStartup() { return static_cast<float>(realtimeSinceStartupAsDouble()); }
double Time::realtimeSinceStartupAsDouble()
{
    auto& s = State();
    return s.Source().MonotonicSeconds() - s.origin.load();
}
int Time::frameCount() { return State().frameCount; }
float Time::timeScale() { return State().timeScale; }
void Time::SetTimeScale(float scale)
{
    State().timeScale = (std::isfinite(scale) && scale > 0.0f) ? scale : 0.0f;
}
float Time::fixedDeltaTime() { return State().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float seconds)
{
    if (std::isfinite(seconds) && seconds > 0.0f)
    {
        State().fixedDeltaTime = seconds;
    }
}
float Time::fixedTime() { return static_cast<float>(State().fixedTime); }
float Time::maximumDeltaTime() { return State().maximumDeltaTime; }
void Time::SetMaximumDeltaTime(float seconds)
{
    if (std::isfinite(seconds) && seconds > 0.0f)
    {
        State().maximumDeltaTime = seconds;
    }
}
bool Time::inFixedTimeStep() { return State().inFixedStep; }

std::int64_t Time::MonotonicMilliseconds()
{
    return static_cast<std::int64_t>(std::floor(State().Source().MonotonicSeconds() * 1000.0));
}
std::chrono::system_clock::time_point Time::UtcNow()
{
    return State().Source().UtcNow();
}
int Time::LocalOffsetMinutes()
{
    const IClockSource& source = State().Source();
    return source.LocalOffsetMinutes(source.UtcNow());
}
std::chrono::system_clock::time_point Time::LocalNow()
{
    const IClockSource& source = State().Source();
    const auto utc = source.UtcNow();
    return utc + std::chrono::minutes(source.LocalOffsetMinutes(utc));
}

// Any thread may hold the reference across a replacement: replaced sources are kept.
IClockSource& Time::ClockSource()
{
    return State().Source();
}

void Time::SetClockSource(std::shared_ptr<IClockSource> source)
{
    if (!source)
    {
        source = std::make_shared<RealClock>();
    }
    auto& s = State();
    s.origin.store(s.Install(std::move(source)).MonotonicSeconds());
}

VirtualClock* Time::Virtual() { return dynamic_cast<VirtualClock*>(&ClockSource()); }

VirtualClock& Time::UseVirtualClock()
{
    auto clock = std::make_shared<VirtualClock>();
    VirtualClock& ref = *clock;
    SetClockSource(std::move(clock));
    return ref;
}

void Time::BeginFrame(float unscaledDelta)
{
    auto& s = State();
    if (!std::isfinite(unscaledDelta) || unscaledDelta < 0.0f)
    {
        unscaledDelta = 0.0f;
    }
    ++s.frameCount;
    s.unscaledDeltaTime = unscaledDelta;
    s.deltaTime = unscaledDelta * s.timeScale;
    s.unscaledTime += unscaledDelta;
    s.time += s.deltaTime;
}

bool Time::NextFixedStepDue()
{
    auto& s = State();
    return s.fixedTime + s.fixedDeltaTime <= s.time + 1e-7;
}

void Time::DropDueFixedSteps()
{
    auto& s = State();
    if (!NextFixedStepDue())
    {
        return;
    }
    // Whole steps at once: stepping one by one takes as many turns as steps were missed, and never
    // ends once a step is too small to change the fixed time.
    const double fixedDelta = s.fixedDeltaTime;
    s.fixedTime += std::floor((s.time + 1e-7 - s.fixedTime) / fixedDelta) * fixedDelta;
    if (NextFixedStepDue())
    {
        s.fixedTime += fixedDelta;  // one step short by rounding
    }
    if (NextFixedStepDue())
    {
        s.fixedTime = s.time;  // a step too small to move the fixed time
    }
}

void Time::BeginFixedStep()
{
    auto& s = State();
    s.fixedTime += s.fixedDeltaTime;
    s.inFixedStep = true;
}

void Time::EndFixedStep() { State().inFixedStep = false; }

void Time::Reset()
{
    auto& s = State();
    s.unscaledTime = 0.0;
    s.time = 0.0;
    s.fixedTime = 0.0;
    s.deltaTime = 0.0f;
    s.unscaledDeltaTime = 0.0f;
    s.timeScale = 1.0f;
    s.fixedDeltaTime = 0.02f;
    s.maximumDeltaTime = 1.0f / 3.0f;
    s.frameCount = 0;
    s.inFixedStep = false;
    s.origin.store(s.Source().MonotonicSeconds());
}

Stopwatch Stopwatch::StartNew()
{
    Stopwatch w;
    w.Start();
    return w;
}

std::int64_t Stopwatch::GetTimestamp()
{
    return static_cast<std::int64_t>(std::floor(Time::ClockSource().MonotonicSeconds() * TicksPerSecond));
}

void Stopwatch::Start()
{
    if (!_running)
    {
        _startedAt = Time::ClockSource().MonotonicSeconds();
        _running = true;
    }
}

void Stopwatch::Stop()
{
    if (_running)
    {
        _accumulated += Time::ClockSource().MonotonicSeconds() - _startedAt;
        _running = false;
    }
}

void Stopwatch::Reset()
{
    _accumulated = 0.0;
    _running = false;
}

void Stopwatch::Restart()
{
    Reset();
    Start();
}

double Stopwatch::ElapsedSeconds() const
{
    double total = _accumulated;
    if (_running)
    {
        total += Time::ClockSource().MonotonicSeconds() - _startedAt;
    }
    return std::max(0.0, total);
}

std::int64_t Stopwatch::ElapsedMilliseconds() const
{
    return static_cast<std::int64_t>(std::floor(ElapsedSeconds() * 1000.0 + 1e-6));
}

std::int64_t Stopwatch::ElapsedTicks() const
{
    return static_cast<std::int64_t>(std::floor(ElapsedSeconds() * TicksPerSecond + 1e-3));
}

}  // namespace Engine
