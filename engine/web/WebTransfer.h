#pragma once

// Internal state of one web request, shared by the request, its operation and the transport.

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <curl/curl.h>

#include "engine/core/Task.h"
#include "engine/web/DownloadHandler.h"
#include "engine/web/WebRequest.h"

namespace Engine
{

struct WebTransfer
{
    enum class Stage
    {
        Created,
        Running,
        Done,
    };

    ~WebTransfer();

    std::string url;
    std::string method;
    std::vector<std::pair<std::string, std::string>> requestHeaders;
    int timeoutSeconds = 0;
    std::unique_ptr<UploadHandlerRaw> upload;
    std::unique_ptr<IDownloadHandler> download;
    bool disposed = false;

    Stage stage = Stage::Created;
    WebRequestResult result = WebRequestResult::InProgress;
    std::int64_t responseCode = 0;
    std::string error;
    WebHeaders responseHeaders;
    std::string statusLine;
    std::string lastHeaderName;  // of the answer's last header line, which a folded line continues
    bool responseStarted = false;
    std::uint64_t uploaded = 0;
    std::uint64_t uploadTotal = 0;
    std::uint64_t downloaded = 0;
    std::uint64_t downloadTotal = 0;  // 0 when the length is unknown

    // While running.
    WebRequestTransport* transport = nullptr;  // not owned; null for blocking sends
    double elapsedSeconds = 0.0;               // unscaled frame time since the send
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    size_t uploadOffset = 0;
    bool handlerFailed = false;
    char curlError[CURL_ERROR_SIZE] = {};
    // Redirects are followed here, not by curl, so that the request's own headers can be left out
    // on a hop to another origin: the method of the hop in flight, whether it sends the body, and
    // the hops so far.
    std::string hopMethod;
    bool hopSendsBody = false;
    int redirects = 0;
    bool bodyIsRedirect = false;  // the body being received is a followed redirect's
    // Local files.
    bool isFile = false;
    bool fileHeadOnly = false;
    std::string filePath;
    std::FILE* file = nullptr;
    // A stop (abort) asked for while the transport was stepping transfers.
    bool stopRequested = false;
    WebRequestResult stopResult = WebRequestResult::ConnectionError;
    std::string stopError;
    // A failure found before the transfer started (bad URL, bad scheme), reported at the first step.
    bool failEarly = false;
    WebRequestResult earlyResult = WebRequestResult::ConnectionError;
    std::string earlyError;

    std::vector<std::function<void()>> completions;
    std::optional<CompletionSource<void>> completionSource;  // made by the first ToTask
};

namespace WebTransferOps
{

// Prepares the transfer for running: parses the URL, opens a local file or builds the curl easy handle.
// A failure is kept in failEarly and reported by the first Step/Finish.
void Begin(WebTransfer& transfer);

// Reads up to `maxBytes` of a local file (or reports an early failure); true when the transfer ended.
bool StepLocal(WebTransfer& transfer, size_t maxBytes);

// Ends a curl transfer with its curl result code, or follows the redirect it received: then the
// transfer has a new easy handle, which the caller adds to its multi handle, and true is returned.
bool FinishCurl(WebTransfer& transfer, CURLcode code);

// Ends the transfer with the given outcome (abort, time-out).
void Fail(WebTransfer& transfer, WebRequestResult result, std::string error);

// Disposes of and drops the download and upload handlers.
void ReleaseHandlers(WebTransfer& transfer);

// Releases the curl handle and file (the caller has removed it from any multi handle), marks the
// transfer done (releasing the handlers of a request disposed meanwhile) and runs its completion
// callbacks. Callback failures go to the engine log.
void Complete(const std::shared_ptr<WebTransfer>& transfer);

}  // namespace WebTransferOps

}  // namespace Engine
