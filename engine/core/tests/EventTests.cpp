/*
 * Tests the event type: handlers run in the order they were added, Add returns the handle that
 * Remove takes, and each Invoke works on the list as it stood when it began. That snapshot is what
 * lets a handler add or remove others in the middle of a call. An exception from a handler ends
 * the pass and reaches the caller, and the last case uses one event from several threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/Event.h"

using Engine::Event;
using Engine::EventHandle;

TEST(EventTest, InvokesHandlersInOrderAndRemoveTakesOneOut)
{
    Event<int> e;
    std::vector<int> calls;
    EXPECT_TRUE(e.Empty());
    const EventHandle a = e.Add([&](int v) { calls.push_back(v * 1); });
    e.Add([&](int v) { calls.push_back(v * 10); });
    e.Invoke(2);
    EXPECT_EQ(calls, (std::vector<int>{2, 20}));
    e.Remove(a);
    e.Remove(a);      // already gone
    e.Remove(12345);  // never added
    calls.clear();
    e.Invoke(3);
    EXPECT_EQ(calls, (std::vector<int>{30}));
    e.Clear();
    EXPECT_TRUE(e.Empty());
    e.Invoke(4);
    EXPECT_EQ(calls.size(), 1u);
}

TEST(EventTest, InvokeUsesOneSnapshot)
{
    Event<> e;
    int removedRan = 0;
    int addedRan = 0;
    // Declared ahead of the first handler, which captures it by reference; the real handle is
    // filled in before the first Invoke.
    EventHandle second = 0;
    e.Add(
        [&]()
        {
            e.Remove(second);
            e.Add([&]() { ++addedRan; });
        });
    second = e.Add([&]() { ++removedRan; });
    e.Invoke();
    EXPECT_EQ(removedRan, 1);  // removed during the invoke, still ran in it
    EXPECT_EQ(addedRan, 0);    // added during the invoke, not part of it
    // The first handler adds another one during this pass too, but that one waits for the next
    // Invoke, so addedRan is 1 and not 2.
    e.Invoke();
    EXPECT_EQ(removedRan, 1);
    EXPECT_EQ(addedRan, 1);
}

TEST(EventTest, HandlersIsACopyOfTheListAsItIsNow)
{
    Event<int> e;
    std::vector<int> calls;
    const EventHandle first = e.Add([&](int v) { calls.push_back(v); });
    e.Add([&](int v) { calls.push_back(-v); });
    const auto copy = e.Handlers();
    e.Remove(first);
    e.Add([&](int v) { calls.push_back(100 + v); });
    ASSERT_EQ(copy.size(), 2u);
    for (const auto& handler : copy)
        handler(1);
    EXPECT_EQ(calls, (std::vector<int>{1, -1})) << "in order, and untouched by later changes";
    EXPECT_TRUE(Event<int>().Handlers().empty());
}

TEST(EventTest, ThrowingHandlerStopsInvokeAndPropagates)
{
    Event<const std::string&> e;
    bool laterRan = false;
    e.Add([](const std::string& s) { throw std::runtime_error(s); });
    e.Add([&](const std::string&) { laterRan = true; });
    EXPECT_THROW(e.Invoke("boom"), std::runtime_error);
    EXPECT_FALSE(laterRan);
}

TEST(EventTest, ConcurrentSubscribersAreNotLost)
{
    Event<> e;
    std::atomic<int> count{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&]()
            {
                for (int i = 0; i < 200; ++i)
                {
                    const auto h = e.Add([&]() { count.fetch_add(1); });
                    // Odd rounds take their own handler out again, so each thread leaves 100 of
                    // its 200, and four threads leave 400.
                    if (i % 2 == 1)
                    {
                        e.Remove(h);
                    }
                    e.Invoke();
                }
            });
    }
    for (auto& t : threads)
    {
        t.join();
    }
    EXPECT_EQ(e.Count(), 400u);
    // The calls made while the threads ran depend on their interleaving, so counting starts over
    // for one pass with a known list.
    count = 0;
    e.Invoke();
    EXPECT_EQ(count.load(), 400);
}
