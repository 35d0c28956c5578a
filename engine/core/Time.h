#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace Engine
{

/// The one source of every clock reading: frame time in the real-time driver, real time since
/// start-up, the stopwatch, monotonic milliseconds and wall-clock now. Tests install a
/// `VirtualClock` and step it; the desktop host uses `RealClock`.
class IClockSource
{
public:
    virtual ~IClockSource() = default;
    /// Monotonic seconds from an arbitrary origin.
    virtual double MonotonicSeconds() const = 0;
    /// Wall-clock time, UTC.
    virtual std::chrono::system_clock::time_point UtcNow() const = 0;
    /// Offset of local time from UTC at `utc`, in minutes.
    virtual int LocalOffsetMinutes(std::chrono::system_clock::time_point utc) const = 0;
};

/// The system's clocks (steady clock, system clock, the process's time zone).
class RealClock final : public IClockSource
{
public:
    double MonotonicSeconds() const override;
    std::chrono::system_clock::time_point UtcNow() const override;
    int LocalOffsetMinutes(std::chrono::system_clock::time_point utc) const override;
};

/// A clock that moves only when told to. `PlayerLoop::Tick(dt)` advances it by dt when it is the
/// installed source. Wall-clock now starts at 2024-01-01T00:00:00Z unless set.
class VirtualClock final : public IClockSource
{
public:
    double MonotonicSeconds() const override;
    std::chrono::system_clock::time_point UtcNow() const override;
    int LocalOffsetMinutes(std::chrono::system_clock::time_point utc) const override;

    /// Moves the clock on by `seconds`; a step of no usable length (0 or less, NaN, infinite) is
    /// ignored.
    void Advance(double seconds);
    void SetUtcNow(std::chrono::system_clock::time_point utc);
    void SetLocalOffsetMinutes(int minutes);

private:
    std::atomic<double> _seconds{0.0};
    std::chrono::system_clock::time_point _utcOrigin{std::chrono::seconds(1704067200)};
    int _localOffsetMinutes = 0;
};

/// Frame time, fed by `PlayerLoop`. All readers are for the main thread except
/// `realtimeSinceStartup`, `MonotonicMilliseconds`, `UtcNow` and `LocalNow`, which any thread may
/// call.
class Time
{
public:
    /// Scaled seconds of the current frame (fixedDeltaTime inside a fixed step).
    static float deltaTime();
    static float unscaledDeltaTime();
    /// Scaled seconds since start (fixed time inside a fixed step).
    static float time();
    static float unscaledTime();
    /// Real seconds since start-up from the clock source (advances while frames are paused).
    static float realtimeSinceStartup();
    static double realtimeSinceStartupAsDouble();
    static int frameCount();
    static float timeScale();
    /// Negative values are clamped to 0; 0 stops scaled time and fixed steps.
    static void SetTimeScale(float scale);
    static float fixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
    static float fixedTime();
    /// Largest frame delta the real-time driver hands out (longer gaps are clamped).
    static float maximumDeltaTime();
    static void SetMaximumDeltaTime(float seconds);
    static bool inFixedTimeStep();

    /// Exact accumulators behind the float readings (delays compare against these).
    static double timeAsDouble();
    static double unscaledTimeAsDouble();

    /// Monotonic milliseconds from the clock source, read without yielding.
    static std::int64_t MonotonicMilliseconds();
    static std::chrono::system_clock::time_point UtcNow();
    /// Local wall-clock now, expressed as a time_point shifted by the local offset.
    static std::chrono::system_clock::time_point LocalNow();
    static int LocalOffsetMinutes();

    /// The clock source (RealClock unless replaced). `SetClockSource(nullptr)` restores a
    /// RealClock. Replacing it re-bases realtimeSinceStartup at 0.
    static IClockSource& ClockSource();
    static void SetClockSource(std::shared_ptr<IClockSource> source);
    /// The installed source when it is a VirtualClock, else null.
    static VirtualClock* Virtual();
    /// Installs a fresh VirtualClock and returns it.
    static VirtualClock& UseVirtualClock();

    // Driven by PlayerLoop.
    static void BeginFrame(float unscaledDelta);
    static void BeginFixedStep();
    static void EndFixedStep();
    static bool NextFixedStepDue();
    /// Moves fixed time past every step that is due without running them.
    static void DropDueFixedSteps();
    static void Reset();
};

/// A high-resolution stopwatch on the clock source: start, stop (pause), start again (resume),
/// reset, restart, elapsed.
class Stopwatch
{
public:
    static constexpr std::int64_t TicksPerSecond = 10'000'000;  // 100 ns ticks

    static Stopwatch StartNew();
    /// The clock source's monotonic reading in 100 ns ticks (a steady timestamp).
    static std::int64_t GetTimestamp();

    void Start();
    void Stop();
    void Reset();
    void Restart();
    bool IsRunning() const { return _running; }
    double ElapsedSeconds() const;
    std::int64_t ElapsedMilliseconds() const;
    std::int64_t ElapsedTicks() const;

private:
    double _accumulated = 0.0;
    double _startedAt = 0.0;
    bool _running = false;
};

}  // namespace Engine
