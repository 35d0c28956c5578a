#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VEXO::ModelSDK
{

// Outcome of a web request as the asset layer reads it.
enum class WebRequestResult
{
    InProgress,
    Success,
    ConnectionError,  // includes time-outs
    ProtocolError,    // the server answered with an error status
    DataProcessingError,
};

// The engine's web request as an asset uses it. The engine layer provides the
// real one (libcurl, driven by the frame loop); tests script their own.
class IAssetWebRequest
{
public:
    virtual ~IAssetWebRequest() = default;

    virtual const std::string& Url() const = 0;
    virtual const std::string& Method() const = 0;
    virtual void SetRequestHeader(const std::string& name, const std::string& value) = 0;
    // Whole seconds; 0 means no time-out.
    virtual void SetTimeout(int seconds) = 0;
    virtual int Timeout() const = 0;
    virtual void SetUploadData(std::vector<std::uint8_t> body) = 0;

    virtual void Send() = 0;
    virtual bool IsDone() const = 0;
    virtual WebRequestResult Result() const = 0;
    virtual std::int64_t ResponseCode() const = 0;
    virtual std::string Error() const = 0;
    virtual float DownloadProgress() const = 0;
    virtual float UploadProgress() const = 0;
    virtual const std::vector<std::uint8_t>& DownloadedData() const = 0;

    virtual void Abort() = 0;
    virtual void Dispose() = 0;
};

// Creates the requests of assets ("GET", "POST", "DELETE").
class IAssetWebRequestFactory
{
public:
    virtual ~IAssetWebRequestFactory() = default;
    virtual std::unique_ptr<IAssetWebRequest> Create(const std::string& method, const std::string& url) = 0;
};

}  // namespace VEXO::ModelSDK
