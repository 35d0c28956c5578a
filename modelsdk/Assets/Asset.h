#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "modelsdk/Assets/AssetArgs.h"
#include "modelsdk/Assets/AssetWebRequest.h"
#include "modelsdk/Assets/Entity.h"
#include "modelsdk/Cache/IDataDiskCache.h"

namespace VEXO::ModelSDK
{

// Raised for misuse of an asset type (an upload or an authenticated request
// that the type does not support).
class NotSupportedException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Full type names of the typed assets; exact-type tests compare TypeName().
struct AssetTypeNames
{
    static constexpr const char* Asset = "VEXO.ModelSDK.Asset";
    static constexpr const char* XmlAsset = "VEXO.ModelSDK.Assets.XmlAsset";
    static constexpr const char* JsonAsset = "VEXO.ModelSDK.Assets.JsonAsset";
    static constexpr const char* TextureAsset = "VEXO.ModelSDK.Assets.TextureAsset";
    static constexpr const char* AudioAsset = "VEXO.ModelSDK.Assets.AudioAsset";
    static constexpr const char* VideoAsset = "VEXO.ModelSDK.Assets.VideoAsset";
    static constexpr const char* BrickGeometryAsset = "VEXO.ModelSDK.Assets.BrickGeometryAsset";
    static constexpr const char* CompoundDecorationAsset = "VEXO.ModelSDK.Assets.CompoundDecorationAsset";
    static constexpr const char* StickerSheetAsset = "VEXO.ModelSDK.Assets.StickerSheetAsset";
};

// Optional sink of asset errors.
class ITracking
{
public:
    virtual ~ITracking() = default;
    virtual void RecordMissingAssetError(const std::string& typeName, const AssetArgs& args) = 0;
    virtual void RecordWrongAssetError(const std::string& typeName, const AssetArgs& args) = 0;
};

// Optional sink of content errors.
class IContentChecker
{
public:
    virtual ~IContentChecker() = default;
    virtual void RecordError(ContentErrorType errorType, const std::string& errorMessage) = 0;
};

// An asset whose content is a text (XML and JSON assets); the authenticated
// request channel sends and sets it.
class ITextAsset
{
public:
    virtual ~ITextAsset() = default;
    virtual std::string GetText() const = 0;
    virtual void SetText(std::string text) = 0;
};

// Bytes an asset received: a view of the request's own buffer (no copy of a large answer), or
// the bytes read from the disk cache, held here. A move keeps the view (a moved vector keeps its
// buffer); there are no copies.
class ReceivedData
{
public:
    explicit ReceivedData(std::span<const std::uint8_t> view) : _view(view) {}
    explicit ReceivedData(std::vector<std::uint8_t> held) : _held(std::move(held)), _view(_held) {}
    ReceivedData(ReceivedData&&) noexcept = default;
    ReceivedData(const ReceivedData&) = delete;
    ReceivedData& operator=(const ReceivedData&) = delete;
    ReceivedData& operator=(ReceivedData&&) = delete;

    std::span<const std::uint8_t> Bytes() const { return _view; }
    const std::uint8_t* begin() const { return _view.data(); }
    const std::uint8_t* end() const { return _view.data() + _view.size(); }
    std::size_t size() const { return _view.size(); }
    bool empty() const { return _view.empty(); }

private:
    std::vector<std::uint8_t> _held;
    std::span<const std::uint8_t> _view;
};

// The entity that one web request or one local read produces. Subclasses
// create the request, turn the received bytes into their content and give the
// body of an upload.
class Asset : public Entity
{
public:
    // Set for the whole process when any request is answered with 403.
    static bool AuthRequired;
    static std::shared_ptr<ITracking> Tracking;
    static std::shared_ptr<IContentChecker> ContentChecker;
    // 0 until the request operator wakes, then its default time-out (40 s).
    static float DefaultTimeoutInterval;
    // The number of requests an asset may make in all.
    static int RetryCount;

    // Where requests come from: the engine's transport unless another factory
    // is set (an empty factory: no request can be made, assets fail).
    static void SetWebRequestFactory(std::shared_ptr<IAssetWebRequestFactory> factory);
    static std::shared_ptr<IAssetWebRequestFactory> WebRequestFactory();
    // The data disk cache in use: the process's DataDiskCache unless another
    // provider is set (an empty provider: nothing is cached). The provider is
    // asked at every request, since the cache instance may be replaced.
    using DiskCacheProvider = std::function<IDataDiskCache*()>;
    static void SetDiskCacheProvider(DiskCacheProvider provider);
    // The default provider: the process's data disk cache; none (with a
    // warning) when that cache can't be opened (unwritable folder, bad settings).
    static IDataDiskCache* ProcessDiskCache();
    static IDataDiskCache* DiskCache();

    int RetryAttempts = 0;
    AssetArgs Args;
    std::string DebugCallStack;
    std::unique_ptr<IAssetWebRequest> WebRequest;
    std::int64_t responseCode = 0;
    // Why the last request failed, as the request said it ("HTTP/1.1 404 Not Found", "Request
    // timeout", a connection or TLS error); empty while nothing failed.
    std::string RequestError;
    // The address the last request went to, as the request factory made it (it may serve the
    // asset's address from elsewhere); empty before the first answer.
    std::string RequestedUrl;
    bool MarkedInvalid = false;
    // The final request URL, also the asset's key in the data disk cache.
    std::string OriginalURL;
    bool HasCachedData = false;

    Asset();
    explicit Asset(AssetArgs args);

    // A new scheduling: the asset gets its attempts again, and the time-out its retries doubled
    // goes back to what it was before them (unless the caller has set another one since).
    void ResetAttempts();

    // Sets Args.SaveToDisk when saveToCache is true (never clears it).
    std::shared_ptr<Asset> WithSaveToDisk(bool saveToCache);

    float Progress() override;
    Engine::Routine Process(EntityResultHandler entityResultHandler) override;
    void HandleFailedLoad() override;
    std::string TypeName() const override { return AssetTypeNames::Asset; }
    bool IsAssetEntity() const final { return true; }

    // Bundle assets answer true; the bundle cache (not the data disk cache)
    // stores them, except video assets.
    virtual bool IsBundleAsset() const { return false; }
    bool IsCacheHandledByBundleCache() const;
    // Bundle assets: load the newest cached version only (set per request).
    virtual void SetTryLoadLatestFromCache(bool value) { (void)value; }

    void DisposeRequest(bool abort);
    std::string GetHumanifiedName() const;

    // The final URL for the arguments, as the request is built (no request is
    // made); none when FullUrl is not an absolute URI.
    std::optional<std::string> BuildUrl() const;

protected:
    virtual void CreateRequest(const std::string& url) = 0;
    virtual bool OnFinishedSuccessful() = 0;
    virtual std::vector<std::uint8_t> GetPostData() = 0;

    // Helpers for subclasses: makes WebRequest through the installed factory
    // with the method of the arguments.
    void CreateWebRequest(const std::string& url);
    // The answer's bytes: from the data disk cache when HasCachedData, else
    // from the request (a view of its buffer, valid while the request is); none when neither
    // has them.
    std::optional<ReceivedData> ReceivedBytes();
    // True when the asset found its key in the data disk cache but the cache no longer holds it
    // (evicted, deleted or cleared since), or the cache can no longer be asked.
    bool CachedDataGone();

    bool IsExactly(const char* typeName) const { return TypeName() == typeName; }
    // POST and DELETE requests: never answered from the data disk cache, nor stored in it.
    bool IsUpload() const { return Args.OperationType != HTTPMethod::GET; }

    // Called first by UnloadResources: an asset that is queued or loading is stopped through the
    // request operator, which reports it Cancelled once and frees its download slot and tier (its
    // routine then ends without a second report).
    void StopIfDownloading();

private:
    enum class BuildResult
    {
        Request,        // a request was built
        NoRequest,      // the status says what happens next
        InvalidUrl,     // the URL could not be parsed
        Authenticated,  // handed to the authenticated request channel
        AuthenticationUnavailable,
    };

    BuildResult ConstructOp();
    // The time-out before this load's retries doubled it, and the value they left.
    std::optional<float> _timeoutBeforeRetries;
    float _timeoutAfterRetries = 0.0f;
    // Counts the loading routines started; a routine whose number is no longer the last one
    // belongs to a stopped load and leaves the request and the status to the newer one.
    std::uint64_t _loads = 0;
    std::string AddQueries(std::string url) const;
    void FailAsset(const EntityResultHandler& entityResultHandler);
    void ReportMissingContent();
};

}  // namespace VEXO::ModelSDK
