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
// file, applies time-outs and completes the requests that ended; completion callbacks run inside Pump,
// on the calling (main) thread, after the transport's own bookkeeping is done.
//
// Time-outs count the unscaled frame time handed to Pump, so a paused frame loop (which does not pump)
// times nothing out; the request's time-out is not given to curl.
class WebRequestTransport
{
public:
    static constexpr size_t kFileChunkBytes = 4u << 20;

    WebRequestTransport();
    // Ends every running request with "Request aborted".
    ~WebRequestTransport();
    WebRequestTransport(const WebRequestTransport&) = delete;
    WebRequestTransport& operator=(const WebRequestTransport&) = delete;

    // The transport of the engine's frame loop, made on first use.
    static WebRequestTransport& Default();

    // One step of every running request; `unscaledDeltaSeconds` is the frame time since the last step.
    void Pump(double unscaledDeltaSeconds);

    size_t activeCount() const { return _active.size(); }

private:
    friend class WebRequest;
    struct Multi;

    void Start(const std::shared_ptr<WebTransfer>& transfer);
    // Removes a running transfer and completes it with the given outcome.
    void Stop(const std::shared_ptr<WebTransfer>& transfer, WebRequestResult result, const char* error);

    std::unique_ptr<Multi> _multi;
    std::vector<std::shared_ptr<WebTransfer>> _active;
};

}  // namespace Engine
