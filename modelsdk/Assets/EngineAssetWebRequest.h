#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/web/WebRequest.h"
#include "modelsdk/Assets/AssetWebRequest.h"

namespace Engine
{
class WebRequestTransport;
}

namespace VEXO::ModelSDK
{

// An asset request over the engine's web request (libcurl, pumped by the
// frame loop). Typed assets that need their own download handler build the
// engine request themselves and wrap it.
class EngineAssetWebRequest : public IAssetWebRequest
{
public:
    explicit EngineAssetWebRequest(std::unique_ptr<Engine::WebRequest> request,
                                   Engine::WebRequestTransport* transport = nullptr);

    Engine::WebRequest& Native() { return *_request; }

    const std::string& Url() const override;
    const std::string& Method() const override;
    void SetRequestHeader(const std::string& name, const std::string& value) override;
    void SetTimeout(int seconds) override;
    int Timeout() const override;
    void SetUploadData(std::vector<std::uint8_t> body) override;
    void Send() override;
    bool IsDone() const override;
    WebRequestResult Result() const override;
    std::int64_t ResponseCode() const override;
    std::string Error() const override;
    float DownloadProgress() const override;
    float UploadProgress() const override;
    const std::vector<std::uint8_t>& DownloadedData() const override;
    void Abort() override;
    void Dispose() override;

private:
    std::unique_ptr<Engine::WebRequest> _request;
    Engine::WebRequestTransport* _transport;
    mutable std::vector<std::uint8_t> _data;
    mutable bool _dataTaken = false;
};

// Makes EngineAssetWebRequests with a buffer download handler, sent on the
// given transport (the engine's default transport when none).
class EngineAssetWebRequestFactory : public IAssetWebRequestFactory
{
public:
    explicit EngineAssetWebRequestFactory(Engine::WebRequestTransport* transport = nullptr)
        : _transport(transport)
    {
    }
    std::unique_ptr<IAssetWebRequest> Create(const std::string& method, const std::string& url) override;

private:
    Engine::WebRequestTransport* _transport;
};

}  // namespace VEXO::ModelSDK
