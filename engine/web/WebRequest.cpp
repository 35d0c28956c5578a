/*
 * Implements the web request and the operation handle that sending it returns. Both work on one
 * shared WebTransfer: setters fill it, a transport or SendBlocking runs it, and the progress,
 * result and response getters read it. Its stage decides what is allowed: ThrowIfSent refuses
 * changes once it has left Created or the request is disposed, Abort acts only while it is
 * Running, and Done marks the end. Completion callbacks may destroy the request, so Abort and
 * Dispose keep their own reference to the transfer.
 */
#include "engine/web/WebRequest.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "engine/web/CurlLibrary.h"
#include "engine/web/WebRequestTransport.h"
#include "engine/web/WebTransfer.h"

namespace Engine
{
namespace
{

// Folds ASCII letters only, independent of the locale; other bytes are compared as they are.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
    {
        return true;
    }
    // Together with letters and digits this is the token set of the HTTP grammar. It has no space,
    // colon or control character, so a method or header name cannot break up its line.
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

// A header value sent as it is: no line break (which would start another header) and no NUL.
bool IsHeaderValue(std::string_view value)
{
    return value.find_first_of("\r\n") == std::string_view::npos &&
           value.find('\0') == std::string_view::npos;
}

// Two names are the same when neither sorts before the other, which ties this to the ordering of
// CaseInsensitiveLess: "Accept" and "ACCEPT" match.
bool SameName(std::string_view a, std::string_view b)
{
    CaseInsensitiveLess less;
    return !less(a, b) && !less(b, a);
}

}  // namespace

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return LowerAscii(x) < LowerAscii(y); });
}

const char* ToString(WebRequestResult result)
{
    // With no default label, compilers can warn when an enumerator is added without a name here.
    // The line after the switch answers for values outside the enumeration.
    switch (result)
    {
    case WebRequestResult::InProgress: return "InProgress";
    case WebRequestResult::Success: return "Success";
    case WebRequestResult::ConnectionError: return "ConnectionError";
    case WebRequestResult::ProtocolError: return "ProtocolError";
    case WebRequestResult::DataProcessingError: return "DataProcessingError";
    }
    return "Unknown";
}

// ---- WebRequestAsyncOperation ----

bool WebRequestAsyncOperation::isDone() const
{
    // An operation without a transfer is never done, although OnCompleted and ToTask treat it as
    // having nothing to wait for.
    return _transfer && _transfer->stage == WebTransfer::Stage::Done;
}

float WebRequestAsyncOperation::progress() const
{
    if (!_transfer)
    {
        return 0.0f;
    }
    if (isDone())
    {
        return 1.0f;
    }
    // A total of 0 also avoids a division by zero; progress then stays at 0 until the transfer is
    // done and jumps to 1.
    if (_transfer->downloadTotal == 0)
    {
        return 0.0f;
    }
    // Dividing as double keeps large byte counts precise, and the cap holds the value at 1 if more
    // arrives than the total says. 512 of 2048 bytes give 0.25.
    return std::min(1.0f, static_cast<float>(static_cast<double>(_transfer->downloaded) /
                                             static_cast<double>(_transfer->downloadTotal)));
}

WebRequestResult WebRequestAsyncOperation::result() const
{
    return _transfer ? _transfer->result : WebRequestResult::InProgress;
}

void WebRequestAsyncOperation::OnCompleted(std::function<void()> callback) const
{
    if (!callback)
    {
        return;
    }
    // Once the transfer is done the callback runs at once, inside this call; a caller must be
    // ready for it before OnCompleted returns.
    if (!_transfer || isDone())
    {
        callback();
        return;
    }
    _transfer->completions.push_back(std::move(callback));
}

Task<void> WebRequestAsyncOperation::ToTask(CancellationToken token) const
{
    if (!_transfer || isDone())
    {
        return CompletedTask();
    }
    // The completion source is created on first demand and shared by later calls, while each call
    // wraps its task with its own token.
    if (!_transfer->completionSource)
    {
        _transfer->completionSource.emplace();
    }
    return WithCancellation(_transfer->completionSource->Task(), std::move(token));
}

// ---- WebRequest ----

WebRequest::WebRequest(std::string url, std::string method) : _transfer(std::make_shared<WebTransfer>())
{
    // The check comes before the move because the message still needs the text. The URL is stored
    // without being parsed here.
    if (!IsToken(method))
    {
        throw std::invalid_argument("Invalid HTTP method: '" + method + "'");
    }
    _transfer->url = std::move(url);
    _transfer->method = std::move(method);
}

WebRequest::~WebRequest() { Dispose(); }

std::unique_ptr<WebRequest> WebRequest::Get(std::string url)
{
    auto request = std::make_unique<WebRequest>(std::move(url), WebRequestMethod::kHttpVerbGET);
    request->SetDownloadHandler(std::make_unique<DownloadHandlerBuffer>());
    return request;
}

std::unique_ptr<WebRequest> WebRequest::Head(std::string url)
{
    auto request = std::make_unique<WebRequest>(std::move(url), WebRequestMethod::kHttpVerbHEAD);
    request->SetDownloadHandler(std::make_unique<DownloadHandlerBuffer>());
    return request;
}

std::unique_ptr<WebRequest> WebRequest::Delete(std::string url)
{
    auto request = std::make_unique<WebRequest>(std::move(url), WebRequestMethod::kHttpVerbDELETE);
    request->SetDownloadHandler(std::make_unique<DownloadHandlerBuffer>());
    return request;
}

std::unique_ptr<WebRequest> WebRequest::Post(std::string url, std::string_view body, std::string contentType)
{
    auto request = std::make_unique<WebRequest>(std::move(url), WebRequestMethod::kHttpVerbPOST);
    // FromText copies the body, so the view passed in only has to live until this call returns.
    request->SetUploadHandler(
        std::make_unique<UploadHandlerRaw>(UploadHandlerRaw::FromText(body, std::move(contentType))));
    request->SetDownloadHandler(std::make_unique<DownloadHandlerBuffer>());
    return request;
}

std::unique_ptr<WebRequest> WebRequest::Put(std::string url, std::string_view body, std::string contentType)
{
    auto request = std::make_unique<WebRequest>(std::move(url), WebRequestMethod::kHttpVerbPUT);
    request->SetUploadHandler(
        std::make_unique<UploadHandlerRaw>(UploadHandlerRaw::FromText(body, std::move(contentType))));
    request->SetDownloadHandler(std::make_unique<DownloadHandlerBuffer>());
    return request;
}

const std::string& WebRequest::url() const { return _transfer->url; }
const std::string& WebRequest::method() const { return _transfer->method; }

// `what` names the calling method in the message. Disposal is tested first, so a request that was
// both sent and disposed is reported as disposed.
void WebRequest::ThrowIfSent(const char* what) const
{
    if (_transfer->disposed)
    {
        throw WebRequestException(std::string(what) + ": the request has been disposed");
    }
    if (_transfer->stage != WebTransfer::Stage::Created)
    {
        throw WebRequestException(std::string(what) + ": the request has already been sent");
    }
}

void WebRequest::SetRequestHeader(const std::string& name, const std::string& value)
{
    ThrowIfSent("SetRequestHeader");
    if (!IsToken(name))
    {
        throw std::invalid_argument("Invalid header name: '" + name + "'");
    }
    if (!IsHeaderValue(value))
    {
        throw std::invalid_argument("Invalid value for header '" + name + "': line breaks are not allowed");
    }
    auto& headers = _transfer->requestHeaders;
    // Replacing keeps one entry per name, with the position and spelling of the first call:
    // setting "accept" after "Accept" changes only the value.
    const auto it = std::find_if(headers.begin(), headers.end(),
                                 [&](const auto& header) { return SameName(header.first, name); });
    if (it != headers.end())
    {
        it->second = value;
    }
    else
    {
        headers.emplace_back(name, value);
    }
}

std::optional<std::string> WebRequest::GetRequestHeader(std::string_view name) const
{
    for (const auto& [key, value] : _transfer->requestHeaders)
    {
        if (SameName(key, name))
        {
            return value;
        }
    }
    return std::nullopt;
}

void WebRequest::SetTimeout(int seconds)
{
    ThrowIfSent("SetTimeout");
    // Negative values are stored as 0.
    _transfer->timeoutSeconds = std::max(0, seconds);
}

int WebRequest::timeout() const { return _transfer->timeoutSeconds; }

void WebRequest::SetUploadHandler(std::unique_ptr<UploadHandlerRaw> handler)
{
    // The setter throws before it takes over the handler's place, so a refused call leaves the
    // earlier handler set. Null removes it.
    ThrowIfSent("SetUploadHandler");
    // Its type is sent as the Content-Type header.
    if (handler && !IsHeaderValue(handler->contentType))
    {
        throw std::invalid_argument("Invalid content type of the upload: line breaks are not allowed");
    }
    _transfer->upload = std::move(handler);
}

UploadHandlerRaw* WebRequest::uploadHandler() const { return _transfer->upload.get(); }

void WebRequest::SetDownloadHandler(std::unique_ptr<IDownloadHandler> handler)
{
    ThrowIfSent("SetDownloadHandler");
    _transfer->download = std::move(handler);
}

IDownloadHandler* WebRequest::downloadHandler() const { return _transfer->download.get(); }

WebRequestAsyncOperation WebRequest::SendWebRequest() { return SendWebRequest(WebRequestTransport::Default()); }

// The transport must not be gone while the transfer can still be stopped through it, as Abort
// does. The returned operation reads the same transfer as this request.
WebRequestAsyncOperation WebRequest::SendWebRequest(WebRequestTransport& transport)
{
    ThrowIfSent("SendWebRequest");
    transport.Start(_transfer);
    return WebRequestAsyncOperation(_transfer);
}

namespace
{
// A static inside a function is created on first use, and C++ makes that creation thread-safe, so
// calls during static initialization work as well.
std::mutex& AuthorityMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::string& AuthorityFile()
{
    static std::string file;
    return file;
}
}  // namespace

void WebRequest::SetCertificateAuthorityFile(std::string path)
{
    std::lock_guard lock(AuthorityMutex());
    AuthorityFile() = std::move(path);
}

std::string WebRequest::CertificateAuthorityFile()
{
    // Locked: blocking requests start their transfer on other threads.
    std::lock_guard lock(AuthorityMutex());
    // Returns a copy made under the lock; a reference could be read while another thread replaces
    // the path.
    return AuthorityFile();
}

// Runs the transfer to its end on the calling thread. True means it ended within `limit`, not that
// it succeeded: a refused connection reported in time also gives true, and result() tells them
// apart.
bool WebRequest::SendBlocking(std::chrono::milliseconds limit)
{
    ThrowIfSent("SendBlocking");
    const auto deadline = std::chrono::steady_clock::now() + limit;
    WebTransferOps::Begin(*_transfer);
    bool done = false;
    // Files and early failures need no network, so they are stepped locally. A missing curl handle
    // is first turned into a failure and then takes the same path.
    if (_transfer->isFile || _transfer->failEarly || !_transfer->easy)
    {
        if (!_transfer->isFile && !_transfer->failEarly)
        {
            WebTransferOps::Fail(*_transfer, WebRequestResult::ConnectionError, "Failed to start the request");
        }
        // The deadline does not interrupt this loop; it is compared once afterwards.
        while (!WebTransferOps::StepLocal(*_transfer, WebRequestTransport::kFileChunkBytes))
        {
        }
        done = true;
    }
    else
    {
        CURLM* multi = Curl::Library().multi_init();
        Curl::Library().multi_add_handle(multi, _transfer->easy);
        while (!done)
        {
            int running = 0;
            Curl::Library().multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = Curl::Library().multi_info_read(multi, &left))
            {
                if (message->msg == CURLMSG_DONE)
                {
                    // The code is copied out first because libcurl no longer guarantees the
                    // message once its handle is removed.
                    const CURLcode code = message->data.result;
                    // Must come before FinishCurl, which may put a new handle into `easy` for a
                    // redirect; the one to remove here is the handle that just finished.
                    Curl::Library().multi_remove_handle(multi, _transfer->easy);
                    if (WebTransferOps::FinishCurl(*_transfer, code))
                    {
                        // A redirect: the next hop runs on a new handle.
                        if (Curl::Library().multi_add_handle(multi, _transfer->easy) == CURLM_OK)
                        {
                            // `done` stays false, so the outer loop drives the next hop. The
                            // deadline is not renewed: all hops share the one limit.
                            continue;
                        }
                        WebTransferOps::Fail(*_transfer, WebRequestResult::ConnectionError,
                                             "Failed to start the request");
                    }
                    done = true;
                }
            }
            if (done)
            {
                break;
            }
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
            {
                break;
            }
            // The remaining time is cut to whole milliseconds and clamped to 1 to 50: with 3
            // seconds left the poll waits at most 50 ms, and with 0.4 ms left it waits 1 instead
            // of spinning with 0.
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
            Curl::Library().multi_poll(multi, nullptr, 0,
                                       static_cast<int>(std::clamp<long long>(wait.count(), 1, 50)), nullptr);
        }
        if (!done)
        {
            // The easy handle has to leave the multi handle before multi_cleanup; the finished
            // case has already removed it above.
            Curl::Library().multi_remove_handle(multi, _transfer->easy);
            WebTransferOps::Fail(*_transfer, WebRequestResult::ConnectionError, "Request timeout");
        }
        Curl::Library().multi_cleanup(multi);
    }
    // A file read or early failure counts as ending in time only when the clock agrees.
    if (done && std::chrono::steady_clock::now() > deadline)
    {
        // Only the return value changes here; the result the transfer reached is kept.
        done = false;
    }
    // Every path past Begin comes through here, timeouts included, so completion is handled in one
    // place.
    WebTransferOps::Complete(_transfer);
    return done;
}

void WebRequest::Abort()
{
    // Aborting before the send, after the end or without a transport does nothing, so callers need
    // not check first.
    if (_transfer->stage != WebTransfer::Stage::Running || !_transfer->transport)
    {
        return;
    }
    // A completion callback may destroy this request: keep the state alive through the stop.
    const auto transfer = _transfer;
    transfer->transport->Stop(transfer, WebRequestResult::ConnectionError, "Request aborted");
}

void WebRequest::Dispose()
{
    // Makes a second call harmless, such as the destructor's after an explicit Dispose.
    if (!_transfer || _transfer->disposed)
    {
        return;
    }
    // The abort runs the completion callbacks, which may destroy this request: only the state is
    // used after it.
    const auto transfer = _transfer;
    Abort();
    // Set only after the abort and through the local pointer, since `this` may no longer exist by
    // now.
    transfer->disposed = true;
    if (transfer->stage == WebTransfer::Stage::Running)
    {
        // Asked for from handler code inside a step: the handler may still be running, and the stop
        // takes effect after the step. The transfer releases the handlers when it completes.
        return;
    }
    // Reached by requests that were never sent, have finished or were stopped at once by the
    // abort.
    WebTransferOps::ReleaseHandlers(*transfer);
}

bool WebRequest::isDone() const { return _transfer->stage == WebTransfer::Stage::Done; }
WebRequestResult WebRequest::result() const { return _transfer->result; }
std::int64_t WebRequest::responseCode() const { return _transfer->responseCode; }
const std::string& WebRequest::error() const { return _transfer->error; }

float WebRequest::uploadProgress() const
{
    const auto& t = *_transfer;
    if (t.stage == WebTransfer::Stage::Done)
    {
        return 1.0f;
    }
    if (t.stage == WebTransfer::Stage::Created)
    {
        return 0.0f;
    }
    if (t.uploadTotal == 0)
    {
        // Nothing to send: the upload is over once the server has started to answer.
        return t.responseStarted ? 1.0f : 0.0f;
    }
    // Capped like the download side: 300 of 400 bytes sent give 0.75.
    return std::min(1.0f, static_cast<float>(static_cast<double>(t.uploaded) / static_cast<double>(t.uploadTotal)));
}

// Borrows the operation's calculation, so both report the same number.
float WebRequest::downloadProgress() const { return WebRequestAsyncOperation(_transfer).progress(); }

std::uint64_t WebRequest::uploadedBytes() const { return _transfer->uploaded; }
std::uint64_t WebRequest::downloadedBytes() const { return _transfer->downloaded; }

std::optional<std::string> WebRequest::GetResponseHeader(std::string_view name) const
{
    const auto it = _transfer->responseHeaders.find(name);
    if (it == _transfer->responseHeaders.end())
    {
        return std::nullopt;
    }
    return it->second;
}

const WebHeaders& WebRequest::GetResponseHeaders() const { return _transfer->responseHeaders; }

std::span<const std::uint8_t> WebRequest::data() const
{
    // Without a handler the body reads as empty. With DownloadHandlerBuffer the span points into
    // its vector, so it must not be used after the handler is disposed or its data taken.
    return _transfer->download ? _transfer->download->data() : std::span<const std::uint8_t>();
}

std::string WebRequest::text() const { return _transfer->download ? _transfer->download->text() : std::string(); }

}  // namespace Engine
