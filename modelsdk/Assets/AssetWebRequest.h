#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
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

// A request answered already (a copy from a cache, a canned answer): nothing goes over the
// network; it is done at once with the status and bytes given.
class CannedAssetWebRequest final : public IAssetWebRequest
{
public:
    CannedAssetWebRequest(std::string method, std::string url, std::int64_t responseCode,
                          std::vector<std::uint8_t> bytes = {})
        : _method(std::move(method)), _url(std::move(url)), _responseCode(responseCode), _bytes(std::move(bytes))
    {
    }
    const std::string& Url() const override { return _url; }
    const std::string& Method() const override { return _method; }
    void SetRequestHeader(const std::string&, const std::string&) override {}
    void SetTimeout(int seconds) override { _timeout = seconds; }
    int Timeout() const override { return _timeout; }
    void SetUploadData(std::vector<std::uint8_t>) override {}
    void Send() override {}
    bool IsDone() const override { return true; }
    WebRequestResult Result() const override { return WebRequestResult::Success; }
    std::int64_t ResponseCode() const override { return _responseCode; }
    std::string Error() const override { return {}; }
    float DownloadProgress() const override { return 1.0f; }
    float UploadProgress() const override { return 1.0f; }
    const std::vector<std::uint8_t>& DownloadedData() const override { return _bytes; }
    void Abort() override {}
    void Dispose() override {}

private:
    std::string _method;
    std::string _url;
    std::int64_t _responseCode;
    std::vector<std::uint8_t> _bytes;
    int _timeout = 0;
};

// Creates the requests of assets ("GET", "POST", "DELETE").
class IAssetWebRequestFactory
{
public:
    virtual ~IAssetWebRequestFactory() = default;
    virtual std::unique_ptr<IAssetWebRequest> Create(const std::string& method, const std::string& url) = 0;
};

}  // namespace VEXO::ModelSDK
