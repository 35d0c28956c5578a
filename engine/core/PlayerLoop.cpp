#include "engine/core/PlayerLoop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <queue>
#include <thread>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/MainThread.h"
#include "engine/core/Time.h"

namespace Engine
{

namespace
{
constexpr double kDeadlineSlack = 1e-5;  // float frame deltas summed in double may fall short by a hair

template <class F>
void Guarded(F&& f)
{
    try
    {
        f();
    }
    catch (const std::exception& e)
    {
        Debug::LogException(e);
    }
    catch (...)
    {
        Debug::LogException(std::current_exception());
    }
}

std::size_t Index(PlayerLoopTiming t) { return static_cast<std::size_t>(t); }

std::atomic<std::uint64_t> resetCount{0};

/// Whether the loop was reset since `count` was read: the work being run belongs to what the reset
/// set aside, so the rest of it must not run.
bool ResetSince(std::uint64_t count)
{
    return resetCount.load(std::memory_order_acquire) != count;
}
}  // namespace

struct PlayerLoop::Impl
{
    struct Continuation
    {
        std::coroutine_handle<> handle;
        detail::WaitId wait;  // 0: plain continuation
    };
    struct System
    {
        SystemHandle id;
        int order;
        std::function<void()> run;
        bool alive;
    };
    struct Phase
    {
        std::vector<Continuation> continuations;
        std::vector<Continuation> running;
        std::vector<std::function<void()>> once;
        std::vector<std::function<void()>> onceRunning;
        std::vector<std::function<bool()>> items;
        std::vector<std::function<bool()>> newItems;
        std::vector<System> systems;
        std::vector<System> newSystems;
        bool iteratingSystems = false;
        bool systemsDirty = false;
    };
    struct Slot
    {
        detail::WaitNode* node = nullptr;
        std::function<void()> action;
        std::uint32_t generation = 1;
        bool used = false;
    };
    struct HeapEntry
    {
        double deadline;
        std::uint64_t sequence;
        detail::WaitId id;
        bool operator>(const HeapEntry& o) const
        {
            return deadline != o.deadline ? deadline > o.deadline : sequence > o.sequence;
        }
    };
    using Heap = std::priority_queue<HeapEntry, std::vector<HeapEntry>, std::greater<HeapEntry>>;

    Phase phases[PlayerLoopTimingCount];
    std::vector<Slot> slots;
    std::vector<std::uint32_t> freeSlots;
    Heap heaps[4];
    std::vector<detail::WaitId> predicateWaits;
    // How many predicate waits there were when the current Update began: the ones started during it
    // (by a post, a continuation, a one-shot or a timer) are tested at the next Update, having just
    // been tested when they started.
    std::size_t predicateWaitsAtUpdate = 0;
    std::uint64_t sequence = 0;

    detail::WaitId Acquire(detail::WaitNode* node, std::function<void()> action)
    {
        std::uint32_t index;
        if (!freeSlots.empty())
        {
            index = freeSlots.back();
            freeSlots.pop_back();
        }
        else
        {
            index = static_cast<std::uint32_t>(slots.size());
            slots.emplace_back();
            // Generations continue across loop resets, so an id from before a reset never matches.
            static std::uint32_t seed = 0;
            seed += 7919;
            slots.back().generation = seed == 0 ? 1 : seed;
        }
        Slot& s = slots[index];
        s.node = node;
        s.action = std::move(action);
        s.used = true;
        return (static_cast<std::uint64_t>(s.generation) << 32) | (static_cast<std::uint64_t>(index) + 1);
    }

    Slot* Lookup(detail::WaitId id)
    {
        const std::uint64_t low = id & 0xffffffffu;
        if (low == 0 || low > slots.size())
        {
            return nullptr;
        }
        Slot& s = slots[low - 1];
        if (!s.used || s.generation != static_cast<std::uint32_t>(id >> 32))
        {
            return nullptr;
        }
        return &s;
    }

    /// Ends a wait: releases its slot, then resumes its coroutine or calls its action. A stale id
    /// does nothing.
    void Resume(detail::WaitId id, bool canceled)
    {
        Slot* s = Lookup(id);
        if (!s)
        {
            return;
        }
        detail::WaitNode* node = s->node;
        std::function<void()> action = std::move(s->action);
        s->node = nullptr;
        s->action = nullptr;
        s->used = false;
        ++s->generation;
        if (s->generation == 0)
        {
            s->generation = 1;
        }
        freeSlots.push_back(static_cast<std::uint32_t>(s - slots.data()));
        if (node)
        {
            node->canceled = node->canceled || canceled;
            Guarded([&] { node->handle.resume(); });
        }
        else if (action && !canceled)
        {
            Guarded(action);
        }
    }

    void PushTimer(WaitClock clock, double deadline, detail::WaitId id)
    {
        // A deadline that is not a number is never reached; kept as one it would break the heap's
        // order and hold back every timer behind it.
        if (std::isnan(deadline))
        {
            deadline = std::numeric_limits<double>::infinity();
        }
        heaps[static_cast<std::size_t>(clock)].push(HeapEntry{deadline, sequence++, id});
    }

    std::size_t LiveSlots() const { return slots.size() - freeSlots.size(); }
};

PlayerLoop::PlayerLoop() : _impl(std::make_unique<Impl>()) {}
PlayerLoop::~PlayerLoop() = default;

PlayerLoop& PlayerLoop::Instance()
{
    // Never destroyed: coroutines still queued at exit stay reachable and nothing runs during
    // static destruction.
    static PlayerLoop* loop = new PlayerLoop();
    return *loop;
}

bool PlayerLoop::IsMainThread() { return MainThread::IsMainThread(); }

int PlayerLoop::frameCount() const { return Time::frameCount(); }

double PlayerLoop::ClockNow(WaitClock clock)
{
    switch (clock)
    {
        case WaitClock::Scaled:
            return Time::timeAsDouble();
        case WaitClock::Unscaled:
            return Time::unscaledTimeAsDouble();
        case WaitClock::Realtime:
            return Time::realtimeSinceStartupAsDouble();
        case WaitClock::Frames:
            return static_cast<double>(Time::frameCount());
    }
    return 0.0;
}

void PlayerLoop::QueueOnce(PlayerLoopTiming timing, std::function<void()> action)
{
    if (action && !MainThread::IsMainThread())
    {
        // From another thread the action is handed over at the next Update first.
        MainThread::Post([timing, action = std::move(action)]() mutable
                         { Instance().QueueOnce(timing, std::move(action)); });
        return;
    }
    if (action)
    {
        _impl->phases[Index(timing)].once.push_back(std::move(action));
    }
}

void PlayerLoop::AddItem(PlayerLoopTiming timing, std::function<bool()> step)
{
    if (step && !MainThread::IsMainThread())
    {
        MainThread::Post([timing, step = std::move(step)]() mutable { Instance().AddItem(timing, std::move(step)); });
        return;
    }
    if (step)
    {
        _impl->phases[Index(timing)].newItems.push_back(std::move(step));
    }
}

SystemHandle PlayerLoop::RegisterSystem(PlayerLoopTiming timing, int order, std::function<void()> system)
{
    if (!system)
    {
        return 0;
    }
    auto& phase = _impl->phases[Index(timing)];
    // Handles continue across loop resets, so a handle kept from before a reset (by an owner that
    // lets its systems go later) never names a system registered since.
    static SystemHandle nextSystem = 1;
    const SystemHandle id = nextSystem++;
    Impl::System entry{id, order, std::move(system), true};
    if (phase.iteratingSystems)
    {
        phase.newSystems.push_back(std::move(entry));
    }
    else
    {
        auto pos = std::upper_bound(phase.systems.begin(), phase.systems.end(), order,
                                    [](int o, const Impl::System& s) { return o < s.order; });
        phase.systems.insert(pos, std::move(entry));
    }
    return id;
}

void PlayerLoop::UnregisterSystem(SystemHandle handle)
{
    if (handle == 0)
    {
        return;
    }
    for (auto& phase : _impl->phases)
    {
        for (auto list : {&phase.systems, &phase.newSystems})
        {
            for (auto& s : *list)
            {
                if (s.id == handle && s.alive)
                {
                    s.alive = false;
                    phase.systemsDirty = true;
                }
            }
        }
        if (!phase.iteratingSystems && phase.systemsDirty)
        {
            std::erase_if(phase.systems, [](const Impl::System& s) { return !s.alive; });
            phase.systemsDirty = false;
        }
    }
}

void PlayerLoop::QueueContinuation(PlayerLoopTiming timing, std::coroutine_handle<> handle)
{
    _impl->phases[Index(timing)].continuations.push_back(Impl::Continuation{handle, 0});
}

detail::WaitId PlayerLoop::QueuePhaseWait(PlayerLoopTiming timing, detail::WaitNode* node)
{
    const auto id = _impl->Acquire(node, nullptr);
    _impl->phases[Index(timing)].continuations.push_back(Impl::Continuation{node->handle, id});
    return id;
}

detail::WaitId PlayerLoop::StartTimedWait(WaitClock clock, double deadline, detail::WaitNode* node)
{
    const auto id = _impl->Acquire(node, nullptr);
    _impl->PushTimer(clock, deadline, id);
    return id;
}

detail::WaitId PlayerLoop::StartPredicateWait(detail::WaitNode* node)
{
    const auto id = _impl->Acquire(node, nullptr);
    _impl->predicateWaits.push_back(id);
    return id;
}

void PlayerLoop::CancelWait(detail::WaitId id)
{
    if (id == 0)
    {
        return;
    }
    MainThread::Post([id]() { Instance()._impl->Resume(id, true); });
}

TimerHandle PlayerLoop::AddTimer(WaitClock clock, double deadline, std::function<void()> action)
{
    if (!action)
    {
        return 0;
    }
    const auto id = _impl->Acquire(nullptr, std::move(action));
    _impl->PushTimer(clock, deadline, id);
    return id;
}

void PlayerLoop::RemoveTimer(TimerHandle handle)
{
    if (Impl::Slot* s = _impl->Lookup(handle); s && !s->node)
    {
        _impl->Resume(handle, true);  // releases the slot without calling the action
    }
}

std::size_t PlayerLoop::PendingWaitCount() const
{
    std::size_t n = 0;
    for (const auto& phase : _impl->phases)
    {
        for (const auto& c : phase.continuations)
        {
            n += c.wait == 0 ? 1 : 0;
        }
        n += phase.once.size() + phase.items.size() + phase.newItems.size();
    }
    return n + _impl->LiveSlots();
}

void PlayerLoop::Pause() { _paused = true; }
void PlayerLoop::Resume() { _paused = false; }

bool PlayerLoop::Tick(float unscaledDeltaTime)
{
    if (_inFrame)
    {
        Debug::LogError("PlayerLoop.Tick called while a frame is running; ignored.");
        return false;
    }
    // A frame of no usable length (NaN, infinite, negative) runs as one of length 0: an infinite
    // step would leave the virtual clock at infinity for good.
    if (!std::isfinite(unscaledDeltaTime) || unscaledDeltaTime < 0.0f)
    {
        unscaledDeltaTime = 0.0f;
    }
    if (VirtualClock* clock = Time::Virtual())
    {
        clock->Advance(unscaledDeltaTime);
    }
    if (_paused)
    {
        return false;
    }
    _inFrame = true;
    Time::BeginFrame(unscaledDeltaTime);
    // A reset from inside this frame ends it where it happened: the rest belongs to the loop it set
    // aside (and it has already left the frame).
    const std::uint64_t loop = ResetCount();
    if (!RunPhase(PlayerLoopTiming::Initialization, loop) || !RunPhase(PlayerLoopTiming::EarlyUpdate, loop))
    {
        return true;
    }
    {
        // In double: the quotient of a tiny fixedDeltaTime does not fit an int.
        const double stepsPerMaximum =
            static_cast<double>(Time::maximumDeltaTime()) / static_cast<double>(Time::fixedDeltaTime());
        const int maxSteps = static_cast<int>(std::min(stepsPerMaximum, 1e6)) + 1;
        int steps = 0;
        while (Time::NextFixedStepDue() && steps < maxSteps)
        {
            Time::BeginFixedStep();
            if (!RunPhase(PlayerLoopTiming::FixedUpdate, loop))
            {
                return true;
            }
            Time::EndFixedStep();
            ++steps;
        }
        // Fixed time that could not be caught up within one frame is dropped.
        Time::DropDueFixedSteps();
    }
    for (auto t : {PlayerLoopTiming::Update, PlayerLoopTiming::Animation, PlayerLoopTiming::LateUpdate,
                   PlayerLoopTiming::LastPreLateUpdate, PlayerLoopTiming::DestroyPhase, PlayerLoopTiming::Layout,
                   PlayerLoopTiming::BeforeRender, PlayerLoopTiming::Render, PlayerLoopTiming::PostLateUpdate})
    {
        if (!RunPhase(t, loop))
        {
            return true;
        }
    }
    _inFrame = false;
    return true;
}

void PlayerLoop::RunFrames(int frames, float unscaledDeltaTime)
{
    for (int i = 0; i < frames; ++i)
    {
        Tick(unscaledDeltaTime);
    }
}

bool PlayerLoop::AdvanceUntil(const std::function<bool()>& done, int maxFrames, float unscaledDeltaTime)
{
    for (int i = 0; i < maxFrames; ++i)
    {
        if (done())
        {
            return true;
        }
        Tick(unscaledDeltaTime);
    }
    return done();
}

double PlayerLoop::TargetFrameInterval() const
{
    const float refresh = displayRefreshRate > 0.0f ? displayRefreshRate : 60.0f;
    if (vSyncCount >= 1 && vSyncCount <= 4)
    {
        return vSyncCount / static_cast<double>(refresh);
    }
    if (targetFrameRate > 0)
    {
        return 1.0 / targetFrameRate;
    }
    return 1.0 / 60.0;
}

void PlayerLoop::RunRealTime(const std::function<bool()>& keepRunning)
{
    auto now = []() { return Time::ClockSource().MonotonicSeconds(); };
    double last = now() - TargetFrameInterval();
    while (keepRunning())
    {
        const double frameStart = now();
        const double elapsed = std::clamp(frameStart - last, 0.0, static_cast<double>(Time::maximumDeltaTime()));
        last = frameStart;
        Tick(static_cast<float>(elapsed));
        const double wait = frameStart + TargetFrameInterval() - now();
        if (wait > 0)
        {
            std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        }
    }
}

bool PlayerLoop::RunPhase(PlayerLoopTiming timing, std::uint64_t loop)
{
    _currentTiming = timing;
    auto& phase = _impl->phases[Index(timing)];
    // What is queued for this phase from here on (by a system, a post, a continuation, a one-shot,
    // a timer or an item of this occurrence) waits for its next occurrence.
    phase.running.swap(phase.continuations);
    phase.onceRunning.swap(phase.once);
    if (timing == PlayerLoopTiming::Update)
    {
        _impl->predicateWaitsAtUpdate = _impl->predicateWaits.size();
    }
    for (auto& item : phase.newItems)
    {
        phase.items.push_back(std::move(item));
    }
    phase.newItems.clear();
    phase.iteratingSystems = true;
    std::size_t i = 0;
    for (; i < phase.systems.size() && phase.systems[i].order < 0; ++i)
    {
        if (phase.systems[i].alive)
        {
            Guarded(phase.systems[i].run);
            if (ResetSince(loop))
            {
                return false;
            }
        }
    }
    if (!RunLoopWork(timing, loop))
    {
        return false;
    }
    for (; i < phase.systems.size(); ++i)
    {
        if (phase.systems[i].alive)
        {
            Guarded(phase.systems[i].run);
            if (ResetSince(loop))
            {
                return false;
            }
        }
    }
    phase.iteratingSystems = false;
    if (phase.systemsDirty)
    {
        std::erase_if(phase.systems, [](const Impl::System& s) { return !s.alive; });
        phase.systemsDirty = false;
    }
    if (!phase.newSystems.empty())
    {
        auto added = std::move(phase.newSystems);
        phase.newSystems.clear();
        for (auto& s : added)
        {
            if (s.alive)
            {
                auto pos = std::upper_bound(phase.systems.begin(), phase.systems.end(), s.order,
                                            [](int o, const Impl::System& x) { return o < x.order; });
                phase.systems.insert(pos, std::move(s));
            }
        }
    }
    return true;
}

bool PlayerLoop::RunLoopWork(PlayerLoopTiming timing, std::uint64_t loop)
{
    auto& impl = *_impl;
    auto& phase = impl.phases[Index(timing)];
    if (timing == PlayerLoopTiming::Update)
    {
        auto unrun = MainThread::RunPending([loop] { return ResetSince(loop); });
        if (ResetSince(loop))
        {
            // Taken from the queue before the reset, so it did not see them: set aside as it would.
            KeepSetAside([unrun = std::move(unrun)] {});
            return false;
        }
    }
    if (!phase.running.empty())
    {
        for (const auto& c : phase.running)
        {
            if (c.wait == 0)
            {
                try
                {
                    c.handle.resume();
                }
                catch (...)
                {
                    Debug::LogException(std::current_exception());
                }
            }
            else
            {
                impl.Resume(c.wait, false);
            }
            if (ResetSince(loop))
            {
                return false;
            }
        }
        phase.running.clear();
    }
    if (!phase.onceRunning.empty())
    {
        for (auto& action : phase.onceRunning)
        {
            Guarded(action);
            if (ResetSince(loop))
            {
                return false;
            }
        }
        phase.onceRunning.clear();
    }
    if (timing == PlayerLoopTiming::Update && !RunUpdateWaits(loop))
    {
        return false;
    }
    if (!phase.items.empty())
    {
        bool removed = false;
        const std::size_t count = phase.items.size();
        for (std::size_t k = 0; k < count; ++k)
        {
            bool keep = false;
            Guarded([&] { keep = phase.items[k](); });
            if (ResetSince(loop))
            {
                return false;
            }
            if (!keep)
            {
                phase.items[k] = nullptr;
                removed = true;
            }
        }
        if (removed)
        {
            std::erase_if(phase.items, [](const std::function<bool()>& f) { return !f; });
        }
    }
    return true;
}

bool PlayerLoop::RunUpdateWaits(std::uint64_t loop)
{
    auto& impl = *_impl;
    for (std::size_t c = 0; c < 4; ++c)
    {
        auto& heap = impl.heaps[c];
        if (heap.empty())
        {
            continue;
        }
        const double now = ClockNow(static_cast<WaitClock>(c)) + kDeadlineSlack;
        const std::uint64_t before = impl.sequence;
        // Timers added while these fire wait for the next frame, even when already due; set aside
        // here, they do not hold back the due timers behind them.
        std::vector<Impl::HeapEntry> added;
        while (!heap.empty() && heap.top().deadline <= now)
        {
            const Impl::HeapEntry entry = heap.top();
            heap.pop();
            if (entry.sequence >= before)
            {
                added.push_back(entry);
                continue;
            }
            impl.Resume(entry.id, false);
            if (ResetSince(loop))
            {
                return false;
            }
        }
        for (const auto& entry : added)
        {
            heap.push(entry);
        }
    }
    if (!impl.predicateWaits.empty())
    {
        const std::size_t count = std::min(impl.predicateWaitsAtUpdate, impl.predicateWaits.size());
        bool ended = false;
        for (std::size_t k = 0; k < count; ++k)
        {
            const auto id = impl.predicateWaits[k];
            Impl::Slot* slot = impl.Lookup(id);
            if (!slot)
            {
                ended = true;
                continue;
            }
            detail::WaitNode* node = slot->node;
            if (node->cancelRequested.load(std::memory_order_acquire))
            {
                continue;  // ends when the cancellation reaches the main thread
            }
            bool done = false;
            try
            {
                done = (*node->predicate)();
            }
            catch (...)
            {
                node->error = std::current_exception();
                done = true;
            }
            if (done)
            {
                ended = true;
                impl.Resume(id, false);
            }
            if (ResetSince(loop))
            {
                return false;
            }
        }
        if (ended)
        {
            std::erase_if(impl.predicateWaits, [&](detail::WaitId id) { return impl.Lookup(id) == nullptr; });
        }
    }
    return true;
}

std::uint64_t PlayerLoop::ResetCount()
{
    return resetCount.load(std::memory_order_acquire);
}

namespace
{
// What resets set aside: earlier work (usually an earlier test whose locals are gone), never run and
// never destroyed, and kept reachable.
struct SetAsideWork
{
    std::vector<std::shared_ptr<void>> loops;  // the loops' old states
    std::vector<std::vector<std::function<void()>>> posts;
};

SetAsideWork& SetAside()
{
    static auto* setAside = new SetAsideWork();
    return *setAside;
}
}  // namespace

void PlayerLoop::KeepSetAside(std::function<void()> work)
{
    SetAside().posts.push_back({std::move(work)});
}

void PlayerLoop::Reset(bool virtualClock)
{
    resetCount.fetch_add(1, std::memory_order_acq_rel);
    auto& loop = Instance();
    MainThread::BindToCurrentThread();
    loop._paused = false;
    loop._inFrame = false;

    // Everything still queued belongs to earlier work: it is moved aside.
    SetAside().loops.push_back(std::shared_ptr<Impl>(std::exchange(loop._impl, std::make_unique<Impl>())));
    SetAside().posts.push_back(MainThread::TakePending());

    loop.targetFrameRate = -1;
    loop.vSyncCount = 0;
    loop.displayRefreshRate = 60.0f;

    if (virtualClock)
    {
        Time::UseVirtualClock();
    }
    else
    {
        Time::SetClockSource(nullptr);
    }
    Time::Reset();
}

}  // namespace Engine
