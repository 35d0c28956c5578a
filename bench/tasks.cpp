// Task-layer costs: resuming many awaiting coroutines in one frame, and a frame with nothing to do.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Task.h"

namespace
{
using namespace Engine;

// The coroutine keeps a reference to the flag, not a copy, so the caller's variable must live
// until the coroutine has ended. The flag is read again after each resume.
Task<void> YieldForever(const bool& stop)
{
    while (!stop)
    {
        co_await Yield();
    }
}

// The token is taken by value, so the coroutine frame holds its own copy across suspensions.
Task<void> YieldForeverWithToken(const bool& stop, CancellationToken token)
{
    while (!stop)
    {
        co_await Yield(PlayerLoopTiming::Update, token);
    }
}

Task<void> DelayForever(const bool& stop)
{
    while (!stop)
    {
        // 16 ms is just under the tick of 1/60 s (16.67 ms), so a delay runs out within a single
        // tick.
        co_await Delay(16);
    }
}

// Starts the given number of coroutines, warms up, then times single ticks that resume them. The
// callable receives the stop flag by reference and must return the running task.
template <class Start>
void RunResumeBench(benchmark::State& state, Start start)
{
    PlayerLoop::Reset(true);
    Debug::SetConsoleOutput(false);
    const int count = static_cast<int>(state.range(0));
    bool stop = false;
    std::vector<Task<void>> tasks;
    tasks.reserve(count);
    for (int i = 0; i < count; ++i)
    {
        tasks.push_back(start(stop));
    }
    auto& loop = PlayerLoop::Instance();
    loop.RunFrames(2, 1.0f / 60.0f);  // warm the queues up
    for (auto _ : state)
    {
        loop.Tick(1.0f / 60.0f);
    }
    state.SetItemsProcessed(state.iterations() * count);
    // The rate is resumes per second, and the inversion turns it into seconds per resume: 100
    // ticks of 10000 tasks in 0.05 s give 50 ns.
    state.counters["ns_per_resume"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The two extra frames let the coroutines see the flag and return before their tasks are
    // cleared and the local flag goes out of scope.
    stop = true;
    loop.RunFrames(2, 1.0f / 60.0f);
    tasks.clear();
    PlayerLoop::Reset(true);
}

void BM_ResumeYieldingCoroutines(benchmark::State& state)
{
    RunResumeBench(state, [](const bool& stop) { return YieldForever(stop); });
}
BENCHMARK(BM_ResumeYieldingCoroutines)->Arg(10000);

void BM_ResumeYieldingCoroutinesWithToken(benchmark::State& state)
{
    CancellationTokenSource source;
    RunResumeBench(state, [&](const bool& stop) { return YieldForeverWithToken(stop, source.Token()); });
}
BENCHMARK(BM_ResumeYieldingCoroutinesWithToken)->Arg(10000);

// A delay per frame: each await allocates the Delay task's frame and goes through the timer heap.
void BM_ResumeDelayingCoroutines(benchmark::State& state)
{
    RunResumeBench(state, [](const bool& stop) { return DelayForever(stop); });
}
BENCHMARK(BM_ResumeDelayingCoroutines)->Arg(10000);

// Idle waiters on long delays cost nothing per frame (they sit in the timer heap).
void BM_FrameWithIdleDelays(benchmark::State& state)
{
    PlayerLoop::Reset(true);
    std::vector<Task<void>> tasks;
    CancellationTokenSource source;
    for (int i = 0; i < state.range(0); ++i)
    {
        // 1e9 ms is about 11.6 days, or 60 million ticks of 1/60 s, so the delays stay pending
        // during the measurement.
        tasks.push_back(Delay(1'000'000'000, source.Token()));
    }
    auto& loop = PlayerLoop::Instance();
    for (auto _ : state)
    {
        loop.Tick(1.0f / 60.0f);
    }
    // Locals are destroyed in reverse order, which would end the token source first. Clearing here
    // drops the tasks while the source still exists.
    tasks.clear();
    PlayerLoop::Reset(true);
}
BENCHMARK(BM_FrameWithIdleDelays)->Arg(10000);

// The baseline for the other frame costs: a tick of a freshly reset loop to which this benchmark
// adds no tasks.
void BM_EmptyFrame(benchmark::State& state)
{
    PlayerLoop::Reset(true);
    auto& loop = PlayerLoop::Instance();
    for (auto _ : state)
    {
        loop.Tick(1.0f / 60.0f);
    }
    PlayerLoop::Reset(true);
}
BENCHMARK(BM_EmptyFrame);

}  // namespace

BENCHMARK_MAIN();
