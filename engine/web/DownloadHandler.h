#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine
{

// Receives the body of a web request's response. The transport calls it on the main thread while the
// request runs: ReceiveContentLength once the length is known, ReceiveData for each chunk of the body
// (also the body of an HTTP error answer, so callers can read what the server said), and
// CompleteContent once after the last chunk when the request succeeded at the network level with a
// status below 400. A false answer from ReceiveData or CompleteContent ends the request with
// WebRequestResult::DataProcessingError and error() as its error text.
//
// Handlers for textures, audio clips and asset bundles derive from this (usually through
// DownloadHandlerBuffer) and turn the bytes into their content in CompleteContent.
class IDownloadHandler
{
public:
    virtual ~IDownloadHandler() = default;

    // The Content-Length of the response; not called when the server sends none.
    virtual void ReceiveContentLength(std::uint64_t length) = 0;
    virtual bool ReceiveData(std::span<const std::uint8_t> chunk) = 0;
    virtual bool CompleteContent() = 0;
    // Why processing failed; empty while it has not.
    virtual std::string error() const = 0;

    // The bytes received so far (empty for handlers that keep none).
    virtual std::span<const std::uint8_t> data() const = 0;
    // The received bytes as text.
    virtual std::string text() const = 0;

    // Releases what the handler holds; the request calls it when it is disposed.
    virtual void Dispose() = 0;
};

// Keeps the whole body in memory, up to `maxBytes` (a body beyond it fails the request with
// DataProcessingError "Response too large", so a hostile server cannot exhaust memory).
class DownloadHandlerBuffer : public IDownloadHandler
{
public:
    static constexpr std::uint64_t kDefaultMaxBytes = 1ull << 30;

    explicit DownloadHandlerBuffer(std::uint64_t maxBytes = kDefaultMaxBytes) : _maxBytes(maxBytes) {}

    void ReceiveContentLength(std::uint64_t length) override;
    bool ReceiveData(std::span<const std::uint8_t> chunk) override;
    bool CompleteContent() override;
    std::string error() const override { return _error; }

    std::span<const std::uint8_t> data() const override { return _data; }
    std::string text() const override;
    void Dispose() override;

    // Moves the received bytes out of the handler.
    std::vector<std::uint8_t> TakeData() { return std::move(_data); }

protected:
    void SetError(std::string error) { _error = std::move(error); }

private:
    std::vector<std::uint8_t> _data;
    std::string _error;
    std::uint64_t _maxBytes;
};

// The body of a request: the bytes and their media type (sent as Content-Type unless the request sets
// that header itself).
class UploadHandlerRaw
{
public:
    UploadHandlerRaw() = default;
    explicit UploadHandlerRaw(std::vector<std::uint8_t> bytes, std::string type = "application/octet-stream")
        : data(std::move(bytes)), contentType(std::move(type))
    {
    }
    // The UTF-8 bytes of `body`.
    static UploadHandlerRaw FromText(std::string_view body, std::string type = "application/octet-stream");

    void Dispose()
    {
        data.clear();
        data.shrink_to_fit();
    }

    std::vector<std::uint8_t> data;
    std::string contentType = "application/octet-stream";
};

}  // namespace Engine
