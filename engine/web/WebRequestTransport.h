#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/web/WebRequest.h"

namespace Engine
{

struct WebTransfer;

// The engine's web transport: one libcurl multi handle for every running request. Pump() advances all
// transfers without waiting (curl_multi_perform with no wait), reads up to kFileChunkBytes of each local
// file, applies time-outs and completes the requests that ended; completion callbacks (and awaiting
// coroutines) run inside Pump, on the calling (main) thread, after the transport's own bookkeeping.
//
// A transport driven by the frame loop (the default one) adds a PlayerLoop item at Update while it has
// running requests and pumps once per frame with Time::unscaledDeltaTime(); the item ends when nothing
// is left to do and comes back with the next request.
//
// Time-outs count the unscaled frame time handed to Pump, so a paused frame loop (which runs no frames)
// times nothing out; the request's time-out is not given to curl.
class WebRequestTransport
{
public:
    static constexpr size_t kFileChunkBytes = 4u << 20;

    explicit WebRequestTransport(bool driveFromPlayerLoop = false);
    // Ends every running request with "Request aborted", also those that completion callbacks start
    // meanwhile and, when a completion callback destroys the transport, those that ended in the same
    // pump and whose completions have not run yet.
    ~WebRequestTransport();
    WebRequestTransport(const WebRequestTransport&) = delete;
    WebRequestTransport& operator=(const WebRequestTransport&) = delete;

    // The transport of the engine's frame loop, made on first use; driven from the frame loop.
    static WebRequestTransport& Default();

    // One step of every running request; `unscaledDeltaSeconds` is the frame time since the last step.
    // Completion callbacks may pump again; handler code run by the step may not (WebRequestException,
    // which fails that handler's request).
    void Pump(double unscaledDeltaSeconds);

    size_t activeCount() const { return _active.size(); }
    bool drivenFromPlayerLoop() const { return _driveFromPlayerLoop; }

private:
    friend class WebRequest;
    struct Multi;

    void Start(const std::shared_ptr<WebTransfer>& transfer);
    void Activate(const std::shared_ptr<WebTransfer>& transfer);
    // Removes a running transfer and completes it with the given outcome.
    void Stop(const std::shared_ptr<WebTransfer>& transfer, WebRequestResult result, const char* error);

    struct LoopLink;
    void EnsureLoopItem();

    std::unique_ptr<Multi> _multi;
    std::vector<std::shared_ptr<WebTransfer>> _active;
    std::vector<std::shared_ptr<WebTransfer>> _starting;  // started by handler code during a pump
    // Ended in a pump, their completions still to run (a callback may destroy the transport first).
    std::vector<std::shared_ptr<WebTransfer>> _completing;
    // Expires with the transport: a pump whose callback destroyed it touches nothing of it after.
    std::shared_ptr<const bool> _lifetime = std::make_shared<const bool>(true);
    bool _stepping = false;
    bool _driveFromPlayerLoop = false;
    // Held by the frame-loop item; expired once the item has ended (or the loop was reset).
    std::weak_ptr<LoopLink> _loopLink;
};

}  // namespace Engine
