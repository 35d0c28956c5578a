#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/Task.h"
#include "engine/web/DownloadHandler.h"

namespace Engine
{

class WebRequestTransport;
struct WebTransfer;

enum class WebRequestResult
{
    InProgress = 0,
    Success = 1,
    // No answer: the host could not be resolved or reached, TLS failed, the request timed out or was
    // aborted, a local file could not be read.
    ConnectionError = 2,
    // The server answered with a status of 400 or more (a missing local file counts as 404).
    ProtocolError = 3,
    // The answer arrived but the download handler could not process it.
    DataProcessingError = 4,
};

// "GET", "HEAD", "POST", "PUT", "DELETE".
namespace WebRequestMethod
{
inline constexpr const char* kHttpVerbGET = "GET";
inline constexpr const char* kHttpVerbHEAD = "HEAD";
inline constexpr const char* kHttpVerbPOST = "POST";
inline constexpr const char* kHttpVerbPUT = "PUT";
inline constexpr const char* kHttpVerbDELETE = "DELETE";
}  // namespace WebRequestMethod

// Orders header names without regard to ASCII case.
struct CaseInsensitiveLess
{
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};
using WebHeaders = std::map<std::string, std::string, CaseInsensitiveLess>;

// A request that was sent or an operation on it that is not allowed in its state.
class WebRequestException : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// The running send of a web request: poll isDone(), subscribe to completion, or co_await it. It stays
// valid after the request itself is gone.
class WebRequestAsyncOperation
{
public:
    WebRequestAsyncOperation() = default;

    bool isDone() const;
    // The download progress, 0 to 1.
    float progress() const;
    WebRequestResult result() const;

    // Calls `callback` on the main thread when the request ends; at once when it has already ended.
    void OnCompleted(std::function<void()> callback) const;

    bool valid() const { return _transfer != nullptr; }

    // A task that completes when the request ends, whatever its result (read the result from the
    // request); with a token, awaiting it ends with OperationCanceledException when the token fires
    // first (the request itself goes on until it is aborted or disposed).
    Task<void> ToTask(CancellationToken token = {}) const;

    // `co_await request->SendWebRequest();` resumes on the main thread once the request has ended.
    struct Awaiter
    {
        Task<void> task;
        bool await_ready() const noexcept { return task.IsCompleted(); }
        void await_suspend(std::coroutine_handle<> handle) { task.GetState()->AddContinuation(handle); }
        void await_resume() { Task<void>::Awaiter{task.GetState()}.await_resume(); }
    };
    Awaiter operator co_await() const { return Awaiter{ToTask()}; }

private:
    friend class WebRequest;
    explicit WebRequestAsyncOperation(std::shared_ptr<WebTransfer> transfer) : _transfer(std::move(transfer)) {}
    std::shared_ptr<WebTransfer> _transfer;
};

// One HTTP(S) or file request, sent through the engine's transport (one libcurl multi handle driven by
// the frame loop). Build it, set headers, time-out and handlers, call SendWebRequest() once, then poll or
// await the operation. Everything but SendBlocking runs on the main thread.
//
// Only http, https and file URLs are allowed; redirects are followed (at most 32) to http and https
// only; TLS peers and host names are always verified.
class WebRequest
{
public:
    // A request with no handlers: the body is discarded unless a download handler is set.
    WebRequest(std::string url, std::string method);
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // Factories with a buffer download handler.
    static std::unique_ptr<WebRequest> Get(std::string url);
    static std::unique_ptr<WebRequest> Head(std::string url);
    static std::unique_ptr<WebRequest> Delete(std::string url);
    // POST or PUT of `body` with the given Content-Type.
    static std::unique_ptr<WebRequest> Post(std::string url, std::string_view body, std::string contentType);
    static std::unique_ptr<WebRequest> Put(std::string url, std::string_view body, std::string contentType);

    const std::string& url() const;
    const std::string& method() const;

    // Sets (replaces) a request header. Throws std::invalid_argument for an empty or malformed name or a
    // value with a line break, and WebRequestException once the request was sent.
    void SetRequestHeader(const std::string& name, const std::string& value);
    std::optional<std::string> GetRequestHeader(std::string_view name) const;

    // Time-out in whole seconds of unscaled frame time, counted from the send; 0 (the default) waits
    // without limit. Negative values count as 0.
    void SetTimeout(int seconds);
    int timeout() const;

    // Throws std::invalid_argument when the handler's content type holds a line break (it is sent as
    // the Content-Type header), and WebRequestException once the request was sent.
    void SetUploadHandler(std::unique_ptr<UploadHandlerRaw> handler);
    UploadHandlerRaw* uploadHandler() const;
    void SetDownloadHandler(std::unique_ptr<IDownloadHandler> handler);
    IDownloadHandler* downloadHandler() const;

    // Starts the request on the default transport (WebRequestTransport::Default()) or on `transport`.
    // The request completes at a later pump of the transport, never inside this call. Throws
    // WebRequestException when it was already sent or disposed.
    WebRequestAsyncOperation SendWebRequest();
    WebRequestAsyncOperation SendWebRequest(WebRequestTransport& transport);

    // Runs the request on the calling thread, outside the frame loop, until it ends or `limit` has
    // passed on the steady clock; then it is aborted ("Request timeout"). Returns whether it ended
    // within the limit. Blocks the caller: meant for threads other than the main thread.
    bool SendBlocking(std::chrono::milliseconds limit);

    // A PEM file of the certificate authorities that https peers are verified against, instead of the
    // system's store (empty, the default: the system's store). A setting for private deployments and
    // for tests that serve https on the loopback interface; it applies to requests sent afterwards.
    // Verification itself stays on.
    static void SetCertificateAuthorityFile(std::string path);
    static std::string CertificateAuthorityFile();

    // Ends a running request with ConnectionError and "Request aborted". Nothing once it is done or
    // before it was sent.
    void Abort();
    // Aborts a running request and releases both handlers. Also done by the destructor.
    void Dispose();

    bool isDone() const;
    WebRequestResult result() const;
    // The HTTP status of the last response (200 for a local file that was read), 0 without one.
    std::int64_t responseCode() const;
    // Empty on success.
    const std::string& error() const;
    float uploadProgress() const;
    float downloadProgress() const;
    std::uint64_t uploadedBytes() const;
    std::uint64_t downloadedBytes() const;

    // Headers of the final response (after redirects), looked up without regard to case. Repeated
    // headers are joined with ", "; a folded line (one that starts with a space or tab) continues
    // the header before it, after one space.
    std::optional<std::string> GetResponseHeader(std::string_view name) const;
    const WebHeaders& GetResponseHeaders() const;

    // The body received by the download handler (empty without one).
    std::span<const std::uint8_t> data() const;
    std::string text() const;

private:
    void ThrowIfSent(const char* what) const;
    std::shared_ptr<WebTransfer> _transfer;
};

const char* ToString(WebRequestResult result);

}  // namespace Engine
