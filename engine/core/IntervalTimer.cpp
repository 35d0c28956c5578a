#include "engine/core/IntervalTimer.h"

#include <chrono>
#include <exception>

#include "engine/core/Debug.h"

namespace Engine
{

IntervalTimer::IntervalTimer(double intervalMilliseconds) : _intervalMs(intervalMilliseconds > 0 ? intervalMilliseconds : 100.0) {}

IntervalTimer::~IntervalTimer()
{
    {
        std::lock_guard lock(_mutex);
        _quit = true;
        _enabled = false;
        if (_destroyedInHandler && _worker.get_id() == std::this_thread::get_id())
        {
            *_destroyedInHandler = true;
        }
    }
    _wake.notify_all();
    if (_worker.joinable())
    {
        if (_worker.get_id() == std::this_thread::get_id())
        {
            _worker.detach();  // destroyed from its own handler
        }
        else
        {
            _worker.join();
        }
    }
}

void IntervalTimer::Start()
{
    // Notified under the lock: the first elapse may come (and its handler destroy this timer)
    // as soon as the lock is let go, so nothing of the timer may be touched after that.
    std::lock_guard lock(_mutex);
    if (_enabled || _quit)
    {
        return;
    }
    _enabled = true;
    ++_generation;
    if (!_worker.joinable())
    {
        _worker = std::thread([this] { Run(); });
    }
    _wake.notify_all();
}

void IntervalTimer::Stop()
{
    {
        std::lock_guard lock(_mutex);
        _enabled = false;
        ++_generation;
    }
    _wake.notify_all();
}

double IntervalTimer::Interval() const
{
    std::lock_guard lock(_mutex);
    return _intervalMs;
}

void IntervalTimer::SetInterval(double milliseconds)
{
    if (!(milliseconds > 0))
    {
        return;
    }
    {
        std::lock_guard lock(_mutex);
        _intervalMs = milliseconds;
        ++_generation;
    }
    _wake.notify_all();
}

void IntervalTimer::Run()
{
    std::unique_lock lock(_mutex);
    while (!_quit)
    {
        if (!_enabled)
        {
            _wake.wait(lock, [this] { return _quit || _enabled; });
            continue;
        }
        const std::uint64_t generation = _generation;
        const auto stopped = [&] { return _quit || _generation != generation; };
        const auto now = std::chrono::steady_clock::now();
        const std::chrono::duration<double, std::milli> interval(_intervalMs);
        if (interval >= std::chrono::steady_clock::time_point::max() - now)
        {
            // Longer than the clock can count: the interval never ends.
            _wake.wait(lock, stopped);
            continue;
        }
        const auto due = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(interval);
        const bool changed = _wake.wait_until(lock, due, stopped);
        if (changed)
        {
            continue;
        }
        if (!_autoReset)
        {
            _enabled = false;
        }
        bool destroyed = false;
        _destroyedInHandler = &destroyed;
        lock.unlock();
        try
        {
            Elapsed.Invoke();
        }
        catch (const std::exception& e)
        {
            Debug::LogException(e);
        }
        catch (...)
        {
            Debug::LogException(std::current_exception());
        }
        if (destroyed)
        {
            return;  // the timer is gone: nothing of it may be touched
        }
        lock.lock();
        _destroyedInHandler = nullptr;
    }
}

}  // namespace Engine
