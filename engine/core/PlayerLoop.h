#pragma once

#include <atomic>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace Engine
{

/// The phases of one frame, in the order they run (see docs/architecture.md, "Frame loop and
/// tasks").
enum class PlayerLoopTiming
{
    Initialization = 0,  // clocks advance, frameCount increments
    EarlyUpdate,         // input sampling, scripted host input
    FixedUpdate,         // zero or more fixed steps
    Update,              // main-thread posts, task continuations, timers; then scene systems
    Animation,           // animator evaluation
    LateUpdate,          // LateUpdate hooks, late tweens
    LastPreLateUpdate,   // after animation and LateUpdate, before anything is drawn
    DestroyPhase,        // deferred destroys
    Layout,              // layout rebuild
    BeforeRender,        // before-render hooks
    Render,              // cameras render
    PostLateUpdate,      // end of frame
};

inline constexpr std::size_t PlayerLoopTimingCount = 12;

/// Which clock a timed wait follows.
enum class WaitClock
{
    Scaled = 0,  // Time::time: stops at timeScale 0 and while paused
    Unscaled,    // Time::unscaledTime: ignores timeScale, stops while paused
    Realtime,    // Time::realtimeSinceStartup: the clock source itself
    Frames,      // Time::frameCount
};

using SystemHandle = std::uint64_t;
using TimerHandle = std::uint64_t;

namespace detail
{
/// A suspended coroutine waiting on the loop. It lives inside the awaiter in the coroutine's
/// frame, so registering a wait allocates nothing.
struct WaitNode
{
    std::coroutine_handle<> handle;
    const std::function<bool()>* predicate = nullptr;  // predicate waits
    bool canceled = false;
    // Set by the token's hook the moment it is cancelled (on any thread); the wait itself ends on
    // the main thread later, and until then its predicate is not called again.
    std::atomic<bool> cancelRequested{false};
    std::exception_ptr error;  // a predicate that threw
};
using WaitId = std::uint64_t;  // 0 = none
}  // namespace detail

/// The frame loop: one process-wide instance on the main thread. Frames run either stepped
/// (`Tick`, `RunFrames`, `AdvanceUntil`; tests use a virtual clock) or in real time
/// (`RunRealTime`, the desktop host). Every exception thrown by a system, an item, a one-shot
/// action or a continuation is logged as an exception and the frame goes on.
class PlayerLoop
{
public:
    static PlayerLoop& Instance();

    /// For tests: drops everything queued without running or destroying it (waiting coroutines,
    /// posts, one-shots, items and systems are set aside for good, so no code of an earlier test
    /// runs against its dead locals), resets Time (a fresh virtual clock when `virtualClock`),
    /// unpauses, and binds the main thread to the caller.
    static void Reset(bool virtualClock = true);

    /// How many times `Reset` has run: work registered under an older count was set aside.
    static std::uint64_t ResetCount();
    /// Keeps work found to belong to before a reset (a waiter handed over after it) with what the
    /// reset set aside: reachable, never run and never destroyed.
    static void KeepSetAside(std::function<void()> work);

    /// Runs `action` once at the next occurrence of `timing` (a phase being run picks up actions
    /// queued during it at its next occurrence). From another thread the action is first handed to
    /// the main thread (at the next Update), then queued.
    void QueueOnce(PlayerLoopTiming timing, std::function<void()> action);

    /// Runs `step` once per frame at `timing` until it returns false or throws. An item added during
    /// its phase starts at the next occurrence. From another thread it is handed over like
    /// `QueueOnce`.
    void AddItem(PlayerLoopTiming timing, std::function<bool()> step);

    /// A fixed part of a phase, run every occurrence in ascending `order` (equal orders in
    /// registration order). Orders below 0 run before the loop's own work in that phase (posts,
    /// continuations, timers, one-shots, items), orders 0 and above after it.
    SystemHandle RegisterSystem(PlayerLoopTiming timing, int order, std::function<void()> system);
    void UnregisterSystem(SystemHandle handle);

    /// Runs one frame of `unscaledDeltaTime` seconds; with a virtual clock installed the clock
    /// advances by dt first. While paused the clock still advances (real time passes) but no frame
    /// runs; returns whether a frame ran. Not re-entrant.
    bool Tick(float unscaledDeltaTime);
    void RunFrames(int frames, float unscaledDeltaTime = 1.0f / 60.0f);
    /// Tests `done` before each frame; returns true once it holds, false after `maxFrames` frames.
    bool AdvanceUntil(const std::function<bool()>& done, int maxFrames, float unscaledDeltaTime = 1.0f / 60.0f);

    /// Runs frames in real time until `keepRunning` returns false (tested before each frame),
    /// pacing them by `vSyncCount` (intervals of the display refresh) or else `targetFrameRate`.
    void RunRealTime(const std::function<bool()>& keepRunning);

    void Pause();
    void Resume();
    bool IsPaused() const { return _paused; }

    int frameCount() const;
    /// The phase being run, or none outside a frame.
    bool InFrame() const { return _inFrame; }
    PlayerLoopTiming CurrentTiming() const { return _currentTiming; }

    /// Frame pacing for the real-time driver. targetFrameRate <= 0 means the platform default
    /// (60); vSyncCount 1..4 paces at displayRefreshRate / vSyncCount and overrides the target.
    int targetFrameRate = -1;
    int vSyncCount = 0;
    float displayRefreshRate = 60.0f;
    /// The frame interval the real-time driver aims for, in seconds.
    double TargetFrameInterval() const;

    static bool IsMainThread();

    // ---- used by the task layer ----
    /// Resumes `handle` at the next occurrence of `timing` (no allocation once warmed up).
    void QueueContinuation(PlayerLoopTiming timing, std::coroutine_handle<> handle);
    /// Like `QueueContinuation`, but the wait can be cancelled by id.
    detail::WaitId QueuePhaseWait(PlayerLoopTiming timing, detail::WaitNode* node);
    /// Resumes node->handle at the Update of the first frame whose `clock` reading reached
    /// `deadline`.
    detail::WaitId StartTimedWait(WaitClock clock, double deadline, detail::WaitNode* node);
    /// Tests node->predicate at every Update; resumes when it holds or throws (node->error).
    detail::WaitId StartPredicateWait(detail::WaitNode* node);
    /// Cancels a wait from any thread: the waiter resumes with node->canceled at the next Update.
    /// A wait that already ended is left alone.
    static void CancelWait(detail::WaitId id);
    /// Calls `action` at the Update of the first frame whose `clock` reading reached `deadline`.
    TimerHandle AddTimer(WaitClock clock, double deadline, std::function<void()> action);
    void RemoveTimer(TimerHandle handle);
    /// The current reading of a wait clock.
    static double ClockNow(WaitClock clock);

    /// Number of waits and items queued (diagnostics, tests).
    std::size_t PendingWaitCount() const;

    PlayerLoop(const PlayerLoop&) = delete;
    PlayerLoop& operator=(const PlayerLoop&) = delete;
    ~PlayerLoop();

private:
    PlayerLoop();
    struct Impl;
    std::unique_ptr<Impl> _impl;
    bool _paused = false;
    bool _inFrame = false;
    PlayerLoopTiming _currentTiming = PlayerLoopTiming::Initialization;

    // Each returns false when the loop was reset meanwhile (its count is no longer `loop`): the
    // frame then ends there.
    bool RunPhase(PlayerLoopTiming timing, std::uint64_t loop);
    bool RunLoopWork(PlayerLoopTiming timing, std::uint64_t loop);
    bool RunUpdateWaits(std::uint64_t loop);
};

}  // namespace Engine
