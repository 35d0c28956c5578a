/*
 * Turns the engine's clock readings into steady ticks and Unix seconds, and writes time spans as
 * text.
 */
#include "modelsdk/Cache/CacheClock.h"

#include <cstdio>

#include "engine/core/Time.h"

namespace Plodd::DiskCache
{
std::int64_t CacheClock::SteadyTicks()
{
    // One second is 1e7 ticks, so 1.5 s becomes 15,000,000; the cast drops any part of a tick.
    return static_cast<std::int64_t>(Engine::Time::ClockSource().MonotonicSeconds() * 1e7);
}

std::uint64_t CacheClock::UtcNowUnixSeconds()
{
    const std::int64_t s = Engine::DateTime::UtcNow().ToUnixTimeSeconds();
    // A clock set before 1970 gives a negative count, which would wrap to a huge unsigned number;
    // it becomes 0.
    return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

std::string FormatTimeSpan(Engine::TimeSpan span)
{
    std::int64_t t = span.ticks;
    std::string out;
    // The most negative value cannot be negated; clamp it to the next one.
    if (t < 0)
    {
        out += '-';
        t = t == INT64_MIN ? INT64_MAX : -t;
    }
    // Days keep the whole count, while the smaller units are remainders: 25 hours print as
    // 1.01:00:00.
    const std::int64_t days = t / Engine::TimeSpan::TicksPerDay;
    const std::int64_t hours = (t / Engine::TimeSpan::TicksPerHour) % 24;
    const std::int64_t minutes = (t / Engine::TimeSpan::TicksPerMinute) % 60;
    const std::int64_t seconds = (t / Engine::TimeSpan::TicksPerSecond) % 60;
    const std::int64_t fraction = t % Engine::TimeSpan::TicksPerSecond;
    char buf[64];
    if (days != 0)
    {
        std::snprintf(buf, sizeof buf, "%lld.", static_cast<long long>(days));
        out += buf;
    }
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(hours),
                  static_cast<long long>(minutes), static_cast<long long>(seconds));
    out += buf;
    if (fraction != 0)
    {
        // Seven digits match the 100 ns tick, so 15,000,000 ticks end in 01.5000000.
        std::snprintf(buf, sizeof buf, ".%07lld", static_cast<long long>(fraction));
        out += buf;
    }
    return out;
}
}  // namespace Plodd::DiskCache
