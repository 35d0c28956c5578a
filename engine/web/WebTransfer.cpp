#include "engine/web/WebTransfer.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "engine/web/CurlLibrary.h"
#include "engine/web/Uri.h"
#include "engine/web/WebLog.h"

namespace Engine
{
namespace
{

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n'))
    {
        text.remove_suffix(1);
    }
    return text;
}

const char* ReasonPhrase(std::int64_t code)
{
    switch (code)
    {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
    }
}

// "HTTP/1.1 404 Not Found": the status line as received, with the usual reason phrase added when the
// server (or HTTP/2) sent none.
std::string ProtocolErrorText(const WebTransfer& transfer)
{
    std::string line = transfer.statusLine.empty() ? "HTTP/1.1 " + std::to_string(transfer.responseCode)
                                                   : transfer.statusLine;
    const size_t first = line.find(' ');
    const bool hasReason = first != std::string::npos && line.find(' ', first + 1) != std::string::npos;
    const char* reason = ReasonPhrase(transfer.responseCode);
    if (!hasReason && *reason)
    {
        line += ' ';
        line += reason;
    }
    return line;
}

std::string CurlErrorText(CURLcode code)
{
    switch (code)
    {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "Cannot resolve destination host";
    case CURLE_COULDNT_CONNECT:
        return "Cannot connect to destination host";
    case CURLE_OPERATION_TIMEDOUT:
        return "Request timeout";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return "Unable to complete SSL connection";
    case CURLE_TOO_MANY_REDIRECTS:
        return "Redirect limit exceeded";
    case CURLE_UNSUPPORTED_PROTOCOL:
        return "Unsupported protocol";
    case CURLE_URL_MALFORMAT:
        return "Malformed URL";
    case CURLE_GOT_NOTHING:
        return "Received no data in response";
    default:
        return Curl::Library().easy_strerror(code);
    }
}

// A status whose answer sends the request on (304 is an answer of its own).
bool IsRedirectStatus(long status)
{
    return status >= 300 && status < 400 && status != 304;
}

// The address a redirect answer sends the request on to (curl resolves a relative Location), or null
// when the answer is not a redirect to follow. Known once the answer has ended.
const char* RedirectTarget(const WebTransfer& transfer)
{
    long status = 0;
    Curl::Library().easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    if (!IsRedirectStatus(status))
    {
        return nullptr;
    }
    char* target = nullptr;
    if (Curl::Library().easy_getinfo(transfer.easy, CURLINFO_REDIRECT_URL, &target) != CURLE_OK)
    {
        return nullptr;
    }
    return target;
}

// "scheme://host:port", empty for an address that does not parse.
std::string OriginOf(const std::string& url)
{
    const auto uri = Uri::TryCreate(url);
    return uri ? uri->Scheme() + "://" + uri->Host() + ":" + std::to_string(uri->Port()) : std::string();
}

// Hands the Content-Length to the handler; false when the handler threw (logged), which counts as
// refusing the data.
bool ReceiveLength(IDownloadHandler& handler, std::uint64_t length)
{
    try
    {
        handler.ReceiveContentLength(length);
        return true;
    }
    catch (...)
    {
        WebLog::Exception(std::current_exception());
        return false;
    }
}

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<WebTransfer*>(user);
    const size_t bytes = size * count;
    if (transfer.stopRequested)
    {
        return 0;  // stopped by handler code in this step: nothing more reaches the handler
    }
    if (transfer.bodyIsRedirect)
    {
        return bytes;  // the body of a redirect that is followed is not the answer
    }
    if (transfer.downloaded == 0 && bytes > 0)
    {
        curl_off_t length = -1;
        if (Curl::Library().easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) ==
                CURLE_OK &&
            length >= 0)
        {
            transfer.downloadTotal = static_cast<std::uint64_t>(length);
            // Curl's own code is on the stack: an exception must not leave this callback.
            if (transfer.download && !ReceiveLength(*transfer.download, transfer.downloadTotal))
            {
                transfer.handlerFailed = true;
                return 0;  // ends the transfer with CURLE_WRITE_ERROR
            }
        }
    }
    if (transfer.stopRequested)
    {
        return 0;  // stopped by the handler when told the length
    }
    transfer.downloaded += bytes;
    if (transfer.download)
    {
        bool accepted = false;
        try
        {
            accepted = transfer.download->ReceiveData({reinterpret_cast<const std::uint8_t*>(data), bytes});
        }
        catch (...)
        {
            WebLog::Exception(std::current_exception());
        }
        if (!accepted)
        {
            transfer.handlerFailed = true;
            return 0;  // ends the transfer with CURLE_WRITE_ERROR
        }
    }
    return bytes;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<WebTransfer*>(user);
    const size_t bytes = size * count;
    const std::string_view line = Trim(std::string_view(data, bytes));
    if (bytes > 0 && (data[0] == ' ' || data[0] == '\t') && !line.empty())
    {
        // A folded line (obsolete, still sent by some servers) continues the header before it; the
        // fold reads as one space.
        if (const auto it = transfer.responseHeaders.find(transfer.lastHeaderName);
            it != transfer.responseHeaders.end())
        {
            it->second += it->second.empty() ? "" : " ";
            it->second += line;
        }
        return bytes;
    }
    transfer.lastHeaderName.clear();
    if (line.starts_with("HTTP/"))
    {
        // A new response (after a redirect or an interim 1xx answer) replaces the previous headers.
        transfer.responseHeaders.clear();
        transfer.statusLine = std::string(line);
        transfer.responseStarted = true;
        transfer.downloadTotal = 0;
        transfer.bodyIsRedirect = false;
    }
    else if (line.empty())
    {
        // The headers have ended: whether the body that follows is a redirect's, decided once for
        // the body's chunks (curl tells where to only once the answer has ended).
        long status = 0;
        Curl::Library().easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        // An empty Location sends nowhere (curl ignores it): the answer, body and all, is the final one.
        const auto location = transfer.responseHeaders.find("Location");
        transfer.bodyIsRedirect = IsRedirectStatus(status) && location != transfer.responseHeaders.end() &&
                                  !location->second.empty();
    }
    else if (const size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0)
    {
        const std::string name(Trim(line.substr(0, colon)));
        const std::string value(Trim(line.substr(colon + 1)));
        auto [it, inserted] = transfer.responseHeaders.try_emplace(name, value);
        if (!inserted)
        {
            it->second += ", " + value;
        }
        transfer.lastHeaderName = name;
    }
    return bytes;
}

size_t OnUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<WebTransfer*>(user);
    if (!transfer.upload)
    {
        return 0;
    }
    const auto& body = transfer.upload->data;
    const size_t n = std::min(size * count, body.size() - std::min(transfer.uploadOffset, body.size()));
    std::memcpy(buffer, body.data() + transfer.uploadOffset, n);
    transfer.uploadOffset += n;
    transfer.uploaded = transfer.uploadOffset;
    return n;
}

// Curl rewinds the body to send it again: after a 307 or 308 redirect, or on a pooled connection
// that the server had closed.
int OnSeek(void* user, curl_off_t offset, int origin)
{
    auto& transfer = *static_cast<WebTransfer*>(user);
    const size_t size = transfer.upload ? transfer.upload->data.size() : 0;
    if (origin != SEEK_SET || offset < 0 || static_cast<std::uint64_t>(offset) > size)
    {
        return CURL_SEEKFUNC_FAIL;
    }
    transfer.uploadOffset = static_cast<size_t>(offset);
    transfer.uploaded = transfer.uploadOffset;
    return CURL_SEEKFUNC_OK;
}

bool HasHeader(const WebTransfer& transfer, std::string_view name)
{
    CaseInsensitiveLess less;
    for (const auto& [key, value] : transfer.requestHeaders)
    {
        if (!less(key, name) && !less(name, key))
        {
            return true;
        }
    }
    return false;
}

void FailEarly(WebTransfer& transfer, WebRequestResult result, std::string error)
{
    transfer.failEarly = true;
    transfer.earlyResult = result;
    transfer.earlyError = std::move(error);
}

// Starts one hop of the transfer: the request's address, or where a redirect sent it.
void BeginCurl(WebTransfer& transfer, const std::string& url, const std::string& method, bool hasBody)
{
    transfer.hopMethod = method;
    transfer.hopSendsBody = hasBody;
    const Curl::Api* api = nullptr;
    try
    {
        api = &Curl::Library();
    }
    catch (const std::runtime_error& e)
    {
        FailEarly(transfer, WebRequestResult::ConnectionError, e.what());
        return;
    }
    const Curl::Api& curl = *api;
    CURL* easy = curl.easy_init();
    if (!easy)
    {
        FailEarly(transfer, WebRequestResult::ConnectionError, "Failed to create the request");
        return;
    }
    transfer.easy = easy;
    curl.easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl.easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.curlError);
    curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);  // followed by FinishCurl
    curl.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const std::string authorities = WebRequest::CertificateAuthorityFile(); !authorities.empty())
    {
        curl.easy_setopt(easy, CURLOPT_CAINFO, authorities.c_str());
        curl.easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    }
    curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl.easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl.easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl.easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);

    if (method == "HEAD")
    {
        curl.easy_setopt(easy, CURLOPT_NOBODY, 1L);
    }
    else if (hasBody)
    {
        const size_t size = transfer.upload ? transfer.upload->data.size() : 0;
        transfer.uploadTotal = size;
        curl.easy_setopt(easy, CURLOPT_POST, 1L);
        curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
        curl.easy_setopt(easy, CURLOPT_READFUNCTION, &OnUpload);
        curl.easy_setopt(easy, CURLOPT_READDATA, &transfer);
        curl.easy_setopt(easy, CURLOPT_SEEKFUNCTION, &OnSeek);
        curl.easy_setopt(easy, CURLOPT_SEEKDATA, &transfer);
        if (method != "POST")
        {
            curl.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
    }
    else if (method == "GET")
    {
        curl.easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    else
    {
        curl.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    curl_slist* list = nullptr;
    // The request's own headers (access keys among them) go only to the origin of its address; a
    // redirect to another origin carries only those that describe the exchange.
    const bool ownOrigin = transfer.redirects == 0 || OriginOf(url) == OriginOf(transfer.url);
    CaseInsensitiveLess less;
    const auto describesExchange = [&less](std::string_view name)
    {
        const auto same = [&](std::string_view other) { return !less(name, other) && !less(other, name); };
        return same("Accept") || same("Content-Type");
    };
    for (const auto& [name, value] : transfer.requestHeaders)
    {
        if (!ownOrigin && !describesExchange(name))
        {
            continue;
        }
        // "Name;" sends a header with an empty value; "Name:" would remove it, and so would a value
        // of blanks alone (curl sends no line with nothing but blanks after the colon).
        const bool blank = value.find_first_not_of(" \t") == std::string::npos;
        const std::string line = blank ? name + ";" : name + ": " + value;
        list = curl.slist_append(list, line.c_str());
    }
    if (hasBody && !HasHeader(transfer, "Content-Type"))
    {
        // The upload handler's type; no type at all for a body-less POST or PUT (curl would send a
        // form type).
        list = curl.slist_append(list, transfer.upload
                                           ? ("Content-Type: " + transfer.upload->contentType).c_str()
                                           : "Content-Type:");
    }
    if (!HasHeader(transfer, "Expect"))
    {
        list = curl.slist_append(list, "Expect:");  // no 100-continue round trip before the body
    }
    transfer.headerList = list;
    curl.easy_setopt(easy, CURLOPT_HTTPHEADER, list);
}

}  // namespace

WebTransfer::~WebTransfer()
{
    if (easy)
    {
        Curl::Library().easy_cleanup(easy);
    }
    if (headerList)
    {
        Curl::Library().slist_free_all(headerList);
    }
    if (file)
    {
        std::fclose(file);
    }
}

namespace WebTransferOps
{

void Begin(WebTransfer& transfer)
{
    transfer.stage = WebTransfer::Stage::Running;
    const auto uri = Uri::TryCreate(transfer.url);
    if (!uri)
    {
        FailEarly(transfer, WebRequestResult::ConnectionError, "Malformed URL");
        return;
    }
    if (uri->IsFile())
    {
        transfer.isFile = true;
        if (!uri->Host().empty() && uri->Host() != "localhost")
        {
            FailEarly(transfer, WebRequestResult::ConnectionError, "Cannot connect to destination host");
            return;
        }
        if (transfer.method != "GET" && transfer.method != "HEAD")
        {
            transfer.responseCode = 405;
            FailEarly(transfer, WebRequestResult::ProtocolError, "HTTP/1.1 405 Method Not Allowed");
            return;
        }
        transfer.fileHeadOnly = transfer.method == "HEAD";
        transfer.filePath = uri->LocalPath();
        return;
    }
    if (uri->Scheme() != "http" && uri->Scheme() != "https")
    {
        FailEarly(transfer, WebRequestResult::ConnectionError, "Unsupported protocol");
        return;
    }
    // The fragment is never sent.
    std::string url = uri->AbsoluteUri();
    if (const size_t hash = url.find('#'); hash != std::string::npos)
    {
        url.erase(hash);
    }
    const std::string& method = transfer.method;
    BeginCurl(transfer, url, method, transfer.upload != nullptr || method == "POST" || method == "PUT");
}

bool StepLocal(WebTransfer& transfer, size_t maxBytes)
{
    if (transfer.stopRequested)
    {
        return true;  // stopped by handler code in this step; the stop is its outcome
    }
    if (transfer.failEarly)
    {
        Fail(transfer, transfer.earlyResult, transfer.earlyError);
        return true;
    }
    if (!transfer.file)
    {
        std::error_code ec;
        const std::filesystem::path path(transfer.filePath);
        const auto status = std::filesystem::status(path, ec);
        // A path with a NUL (from "%00") names no file; the system calls would read the path cut
        // short at it, which is another file.
        if (transfer.filePath.find('\0') != std::string::npos || ec ||
            !std::filesystem::is_regular_file(status))
        {
            transfer.responseCode = 404;
            transfer.statusLine = "HTTP/1.1 404 Not Found";
            Fail(transfer, WebRequestResult::ProtocolError, transfer.statusLine);
            return true;
        }
        transfer.file = std::fopen(transfer.filePath.c_str(), "rb");
        if (!transfer.file)
        {
            Fail(transfer, WebRequestResult::ConnectionError,
                 std::string("Cannot read file: ") + std::strerror(errno));
            return true;
        }
        const auto size = std::filesystem::file_size(path, ec);
        transfer.responseCode = 200;
        transfer.statusLine = "HTTP/1.1 200 OK";
        transfer.responseStarted = true;
        if (!ec)
        {
            transfer.downloadTotal = size;
            transfer.responseHeaders["Content-Length"] = std::to_string(size);
            if (transfer.download && !transfer.fileHeadOnly && !ReceiveLength(*transfer.download, size))
            {
                const std::string why = transfer.download->error();
                Fail(transfer, WebRequestResult::DataProcessingError,
                     why.empty() ? "Failed to process the received data" : why);
                return true;
            }
        }
    }

    auto complete = [&transfer]
    {
        bool ok = true;
        if (transfer.download)
        {
            try
            {
                ok = transfer.download->CompleteContent();
            }
            catch (...)
            {
                WebLog::Exception(std::current_exception());
                ok = false;
            }
        }
        if (ok)
        {
            transfer.result = WebRequestResult::Success;
        }
        else
        {
            const std::string why = transfer.download->error();
            Fail(transfer, WebRequestResult::DataProcessingError,
                 why.empty() ? "Failed to process the received data" : why);
        }
        return true;
    };
    if (transfer.fileHeadOnly)
    {
        return complete();
    }

    std::vector<std::uint8_t> buffer(std::min<size_t>(maxBytes, 1 << 20));
    size_t budget = maxBytes;
    while (budget > 0)
    {
        if (transfer.stopRequested)
        {
            return true;  // stopped by the handler (when told the length, or by a chunk)
        }
        const size_t want = std::min(budget, buffer.size());
        const size_t n = std::fread(buffer.data(), 1, want, transfer.file);
        if (n > 0)
        {
            transfer.downloaded += n;
            budget -= n;
            bool accepted = true;
            if (transfer.download)
            {
                try
                {
                    accepted = transfer.download->ReceiveData({buffer.data(), n});
                }
                catch (...)
                {
                    WebLog::Exception(std::current_exception());
                    accepted = false;
                }
            }
            if (!accepted)
            {
                const std::string why = transfer.download->error();
                Fail(transfer, WebRequestResult::DataProcessingError,
                     why.empty() ? "Failed to process the received data" : why);
                return true;
            }
            if (transfer.stopRequested)
            {
                return true;  // not told that the content is complete either
            }
        }
        if (n < want)
        {
            if (std::ferror(transfer.file))
            {
                Fail(transfer, WebRequestResult::ConnectionError, "Cannot read file");
                return true;
            }
            return complete();
        }
    }
    return false;
}

namespace
{

constexpr int kMaxRedirects = 32;

// Sends the request on to where its redirect answer points; false when it ended instead (too many
// redirects, or an address that is not http or https).
bool FollowRedirect(WebTransfer& transfer, long status, const std::string& target)
{
    if (transfer.redirects >= kMaxRedirects)
    {
        Fail(transfer, WebRequestResult::ConnectionError, "Redirect limit exceeded");
        return false;
    }
    const auto uri = Uri::TryCreate(target);
    if (!uri)
    {
        Fail(transfer, WebRequestResult::ConnectionError, "Malformed URL");
        return false;
    }
    if (uri->Scheme() != "http" && uri->Scheme() != "https")
    {
        Fail(transfer, WebRequestResult::ConnectionError, "Unsupported protocol");
        return false;
    }
    std::string url = uri->AbsoluteUri();
    if (const size_t hash = url.find('#'); hash != std::string::npos)
    {
        url.erase(hash);
    }
    // As browsers and curl do: a 303 is followed with GET (a HEAD stays HEAD), a 301 or 302 answer
    // to a POST with GET; after any other redirect the method and its body are sent again.
    std::string method = transfer.hopMethod;
    bool hasBody = transfer.hopSendsBody;
    if ((status == 303 && method != "HEAD") || ((status == 301 || status == 302) && method == "POST"))
    {
        method = "GET";
        hasBody = false;
    }
    ++transfer.redirects;
    Curl::Library().easy_cleanup(transfer.easy);
    transfer.easy = nullptr;
    if (transfer.headerList)
    {
        Curl::Library().slist_free_all(transfer.headerList);
        transfer.headerList = nullptr;
    }
    transfer.responseHeaders.clear();
    transfer.statusLine.clear();
    transfer.bodyIsRedirect = false;
    transfer.curlError[0] = '\0';
    transfer.downloaded = 0;
    transfer.downloadTotal = 0;
    if (hasBody)
    {
        transfer.uploadOffset = 0;
        transfer.uploaded = 0;
    }
    BeginCurl(transfer, url, method, hasBody);
    if (transfer.failEarly)
    {
        Fail(transfer, transfer.earlyResult, transfer.earlyError);
        return false;
    }
    return true;
}

}  // namespace

bool FinishCurl(WebTransfer& transfer, CURLcode code)
{
    long status = 0;
    Curl::Library().easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    transfer.responseCode = status;
    if (transfer.stopRequested)
    {
        // Stopped by handler code in this step: the stop is the outcome, so the handler is not
        // told that the content is complete and a redirect is not followed.
        return false;
    }
    if (transfer.handlerFailed)
    {
        const std::string why = transfer.download ? transfer.download->error() : std::string();
        Fail(transfer, WebRequestResult::DataProcessingError,
             why.empty() ? "Failed to process the received data" : why);
        return false;
    }
    if (code != CURLE_OK)
    {
        // Only http and https addresses reach curl, so its "unsupported protocol" is an answer that
        // is no HTTP (no status line, a status that is no number): its own text says which.
        Fail(transfer, WebRequestResult::ConnectionError,
             code == CURLE_UNSUPPORTED_PROTOCOL && transfer.curlError[0] != '\0'
                 ? std::string(transfer.curlError)
                 : CurlErrorText(code));
        return false;
    }
    if (const char* target = RedirectTarget(transfer))
    {
        return FollowRedirect(transfer, status, target);
    }
    if (status >= 400)
    {
        Fail(transfer, WebRequestResult::ProtocolError, ProtocolErrorText(transfer));
        return false;
    }
    bool ok = true;
    if (transfer.download)
    {
        try
        {
            ok = transfer.download->CompleteContent();
        }
        catch (...)
        {
            WebLog::Exception(std::current_exception());
            ok = false;
        }
    }
    if (!ok)
    {
        const std::string why = transfer.download->error();
        Fail(transfer, WebRequestResult::DataProcessingError,
             why.empty() ? "Failed to process the received data" : why);
        return false;
    }
    transfer.uploaded = transfer.uploadTotal;
    transfer.result = WebRequestResult::Success;
    return false;
}

void ReleaseHandlers(WebTransfer& transfer)
{
    if (transfer.download)
    {
        transfer.download->Dispose();
        transfer.download.reset();
    }
    if (transfer.upload)
    {
        transfer.upload->Dispose();
        transfer.upload.reset();
    }
}

void Fail(WebTransfer& transfer, WebRequestResult result, std::string error)
{
    transfer.result = result;
    transfer.error = std::move(error);
}

void Complete(const std::shared_ptr<WebTransfer>& transfer)
{
    if (transfer->easy)
    {
        Curl::Library().easy_cleanup(transfer->easy);
        transfer->easy = nullptr;
    }
    if (transfer->headerList)
    {
        Curl::Library().slist_free_all(transfer->headerList);
        transfer->headerList = nullptr;
    }
    if (transfer->file)
    {
        std::fclose(transfer->file);
        transfer->file = nullptr;
    }
    transfer->transport = nullptr;
    transfer->stage = WebTransfer::Stage::Done;
    if (transfer->disposed)
    {
        ReleaseHandlers(*transfer);  // disposed during a step, while a handler could still run
    }
    auto callbacks = std::move(transfer->completions);
    transfer->completions.clear();
    if (transfer->completionSource)
    {
        // Awaiting coroutines continue here, on the main thread, after the plain callbacks.
        callbacks.push_back([source = *transfer->completionSource] { source.TrySetResult(); });
    }
    for (auto& callback : callbacks)
    {
        try
        {
            callback();
        }
        catch (...)
        {
            WebLog::Exception(std::current_exception());
        }
    }
}

}  // namespace WebTransferOps

}  // namespace Engine
