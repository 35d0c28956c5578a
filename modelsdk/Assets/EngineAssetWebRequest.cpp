/*
 * Adapts an engine web request to the asset request interface. Calls are forwarded to the one
 * request the adapter owns, with the engine's result codes translated on the way out. Headers,
 * timeout and body are set before Send, then the caller polls IsDone and reads the result and the
 * bytes. The bytes are fetched from the engine once, on the first read after completion, and kept
 * in the adapter. The factory builds such requests with a buffering download handler and passes
 * its transport on to them.
 */
#include "modelsdk/Assets/EngineAssetWebRequest.h"

#include "engine/web/DownloadHandler.h"
#include "engine/web/WebRequestTransport.h"

namespace VEXO::ModelSDK
{

// The request must not be null, since the methods dereference it unchecked. The transport is a
// borrowed pointer and has to stay valid until Send has used it; null selects the engine's
// default.
EngineAssetWebRequest::EngineAssetWebRequest(std::unique_ptr<Engine::WebRequest> request,
                                             Engine::WebRequestTransport* transport)
    : _request(std::move(request)), _transport(transport)
{
}

const std::string& EngineAssetWebRequest::Url() const
{
    return _request->url();
}

const std::string& EngineAssetWebRequest::Method() const
{
    return _request->method();
}

void EngineAssetWebRequest::SetRequestHeader(const std::string& name, const std::string& value)
{
    _request->SetRequestHeader(name, value);
}

void EngineAssetWebRequest::SetTimeout(int seconds)
{
    _request->SetTimeout(seconds);
}

int EngineAssetWebRequest::Timeout() const
{
    return _request->timeout();
}

void EngineAssetWebRequest::SetUploadData(std::vector<std::uint8_t> body)
{
    // The upload handler takes over the bytes, so the body needs no owner outside the request.
    _request->SetUploadHandler(std::make_unique<Engine::UploadHandlerRaw>(std::move(body)));
}

void EngineAssetWebRequest::Send()
{
    if (_transport != nullptr)
        _request->SendWebRequest(*_transport);
    else
        _request->SendWebRequest();
}

bool EngineAssetWebRequest::IsDone() const
{
    return _request->isDone();
}

WebRequestResult EngineAssetWebRequest::Result() const
{
    switch (_request->result())
    {
        case Engine::WebRequestResult::Success:
            return WebRequestResult::Success;
        case Engine::WebRequestResult::ConnectionError:
            return WebRequestResult::ConnectionError;
        case Engine::WebRequestResult::ProtocolError:
            return WebRequestResult::ProtocolError;
        case Engine::WebRequestResult::DataProcessingError:
            return WebRequestResult::DataProcessingError;
        // A value without a counterpart here reads as InProgress, so it is reported neither as a
        // success nor as an error.
        case Engine::WebRequestResult::InProgress:
        default:
            return WebRequestResult::InProgress;
    }
}

std::int64_t EngineAssetWebRequest::ResponseCode() const
{
    return _request->responseCode();
}

std::string EngineAssetWebRequest::Error() const
{
    return _request->error();
}

float EngineAssetWebRequest::DownloadProgress() const
{
    return _request->downloadProgress();
}

float EngineAssetWebRequest::UploadProgress() const
{
    return _request->uploadProgress();
}

// Returns an empty vector until the request is done. The reference is to a member, so it lives as
// long as this object, and its contents change on the first call after completion. That call
// writes the cache although the method is const, so calls from several threads need a lock
// outside.
const std::vector<std::uint8_t>& EngineAssetWebRequest::DownloadedData() const
{
    if (!_dataTaken && _request->isDone())
    {
        // The bytes move out of a buffering handler (nothing reads them there once the request
        // is done); any other handler's bytes are copied.
        if (auto* buffer = dynamic_cast<Engine::DownloadHandlerBuffer*>(_request->downloadHandler()))
        {
            _data = buffer->TakeData();
        }
        else
        {
            const auto span = _request->data();
            _data.assign(span.begin(), span.end());
        }
        // A separate flag is needed because an empty body is a valid result: testing _data for
        // emptiness would fetch again on each call.
        _dataTaken = true;
    }
    return _data;
}

void EngineAssetWebRequest::Abort()
{
    _request->Abort();
}

void EngineAssetWebRequest::Dispose()
{
    _request->Dispose();
}

std::unique_ptr<IAssetWebRequest> EngineAssetWebRequestFactory::Create(const std::string& method,
                                                                       const std::string& url)
{
    auto request = std::make_unique<Engine::WebRequest>(url, method);
    // With this handler DownloadedData can move the bytes out instead of copying them.
    request->SetDownloadHandler(std::make_unique<Engine::DownloadHandlerBuffer>());
    return std::make_unique<EngineAssetWebRequest>(std::move(request), _transport);
}

}  // namespace VEXO::ModelSDK
