#pragma once
// Clocks of the disk cache: a steady timer in 100 ns ticks (never adjusted with the wall
// clock) for the entries' last-access timers, and the wall clock for creation times and
// last-access dates (Engine::DateTime, whose source tests can replace).
#include <cstdint>
#include <functional>

#include "engine/io/DateTime.h"

namespace Plodd::DiskCache
{
struct CacheClock
{
    // Steady ticks (100 ns) since an arbitrary start.
    static std::int64_t SteadyTicks();
    // Replaces the steady source (tests); nullptr restores the system's steady clock.
    static void SetSteadySource(std::function<std::int64_t()> source);

    static std::uint64_t UtcNowUnixSeconds();
    static Engine::DateTime LocalNow() { return Engine::DateTime::Now(); }
};

// "[-][d.]hh:mm:ss[.fffffff]"
std::string FormatTimeSpan(Engine::TimeSpan span);
}  // namespace Plodd::DiskCache
