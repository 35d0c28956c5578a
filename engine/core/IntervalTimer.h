#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "engine/core/Event.h"

namespace Engine
{

/// A system interval timer: `Elapsed` is raised on the timer's own worker thread every `Interval`
/// milliseconds of real time while enabled (once when `AutoReset` is false, which then disables it).
/// Any thread may start, stop or read `Enabled`; a handler may stop its own timer. Handlers must
/// not touch the scene: post to the main thread for that.
class IntervalTimer
{
public:
    explicit IntervalTimer(double intervalMilliseconds = 100.0);
    ~IntervalTimer();
    IntervalTimer(const IntervalTimer&) = delete;
    IntervalTimer& operator=(const IntervalTimer&) = delete;

    /// Enables the timer; the first elapse comes one interval later. No effect when enabled.
    void Start();
    /// Disables the timer; a pending elapse does not come.
    void Stop();
    bool Enabled() const { return _enabled.load(std::memory_order_acquire); }

    double Interval() const;
    /// Values of 0 or less are refused (kept as before). Restarts the interval when enabled.
    void SetInterval(double milliseconds);
    bool AutoReset() const { return _autoReset.load(); }
    void SetAutoReset(bool autoReset) { _autoReset.store(autoReset); }

    Event<> Elapsed;

private:
    void Run();

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::thread _worker;
    double _intervalMs;
    std::uint64_t _generation = 0;  // bumped by every start, stop and interval change
    bool _quit = false;
    // While a handler runs: a flag on the worker's stack that the destructor sets when a handler
    // destroys its own timer, so the worker leaves without touching the destroyed members.
    bool* _destroyedInHandler = nullptr;
    std::atomic<bool> _enabled{false};
    std::atomic<bool> _autoReset{true};
};

}  // namespace Engine
