#pragma once
// Clocks of the disk cache, all read from the engine's clock source (Engine::Time, which tests
// replace with a virtual clock): a steady timer in 100 ns ticks (never adjusted with the wall
// clock) for the entries' last-access timers, and the wall clock for creation times and
// last-access dates.
#include <cstdint>
#include <string>

#include "engine/io/DateTime.h"

namespace Plodd::DiskCache
{
struct CacheClock
{
    // Steady ticks (100 ns) since an arbitrary start.
    static std::int64_t SteadyTicks();

    static std::uint64_t UtcNowUnixSeconds();
    static Engine::DateTime LocalNow() { return Engine::DateTime::Now(); }
};

// "[-][d.]hh:mm:ss[.fffffff]"
std::string FormatTimeSpan(Engine::TimeSpan span);
}  // namespace Plodd::DiskCache
