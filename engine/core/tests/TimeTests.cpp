#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/core/Time.h"

using namespace Engine;

TEST(TimeTest, TheClockSourceCanBeReplacedWhileOtherThreadsReadIt)
{
    // The frame loop's reset installs a new source (a virtual clock, or a real one again) while the
    // cache's and the loaders' threads read the time, some through ClockSource()'s reference. Each
    // read gives a finite time from one of the sources; a ThreadSanitizer build sees no race and
    // an AddressSanitizer build no reference to a freed source.
    std::atomic<bool> stop{false};
    std::atomic<int> unreadable{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back(
            [&]
            {
                while (!stop.load())
                {
                    const IClockSource& source = Time::ClockSource();
                    const double held = source.MonotonicSeconds();
                    std::this_thread::yield();
                    const double again = source.MonotonicSeconds();
                    const double since = Time::realtimeSinceStartupAsDouble();
                    (void)Time::UtcNow();
                    (void)Time::MonotonicMilliseconds();
                    if (!std::isfinite(held) || !std::isfinite(again) || again < held ||
                        !std::isfinite(since))
                        unreadable.fetch_add(1);
                }
            });
    for (int i = 0; i < 2000; ++i)
    {
        if (i % 2 == 0)
            Time::UseVirtualClock().Advance(1.0);
        else
            Time::SetClockSource(nullptr);
    }
    stop = true;
    for (auto& t : readers)
        t.join();
    Time::SetClockSource(nullptr);
    EXPECT_EQ(unreadable.load(), 0);
}
