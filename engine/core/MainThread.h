#pragma once

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace Engine::MainThread
{

/// Queues `action` from any thread; it runs on the main thread at the next Update phase, in the
/// order of posting. Every post runs once; none is merged or dropped. A post made while the queue
/// is being drained runs at the following Update. An action that throws is logged as an exception
/// and the remaining posts still run.
void Post(std::function<void()> action);

/// Whether the calling thread is the main thread (the thread that first used the frame loop, or the
/// one that called `BindToCurrentThread`).
bool IsMainThread();
std::thread::id Id();
/// Makes the calling thread the main thread (tests and the host's start-up).
void BindToCurrentThread();

/// Posts waiting to run.
std::size_t PendingCount();

/// Runs the posts queued so far (called by the frame loop at the start of Update). When `stop`
/// holds after a post, the posts not run yet are handed back instead of run.
std::vector<std::function<void()>> RunPending(const std::function<bool()>& stop = {});
/// Hands back every queued post without running it (frame-loop reset for tests).
std::vector<std::function<void()>> TakePending();

}  // namespace Engine::MainThread
