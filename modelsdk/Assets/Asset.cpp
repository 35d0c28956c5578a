#include "modelsdk/Assets/Asset.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/web/Uri.h"
#include "modelsdk/Assets/EngineAssetWebRequest.h"
#include "modelsdk/Assets/RESTHelper.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Cache/DataDiskCache.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace VEXO::ModelSDK
{
namespace
{
constexpr const char* kCategory = ModelSDKLogCategories::Asset;

// By default requests go through the engine's transport, which the frame
// loop pumps.
std::shared_ptr<IAssetWebRequestFactory>& FactorySlot()
{
    static std::shared_ptr<IAssetWebRequestFactory> factory = std::make_shared<EngineAssetWebRequestFactory>();
    return factory;
}

Asset::DiskCacheProvider& CacheSlot()
{
    static Asset::DiskCacheProvider provider = &Asset::ProcessDiskCache;
    return provider;
}

bool ApproximatelyZero(float t)
{
    const float magnitude = std::fabs(t);
    return magnitude < std::max(1e-6f * magnitude, std::numeric_limits<float>::denorm_min() * 8.0f);
}

const char* AcceptType(ResponseRequest type)
{
    switch (type)
    {
        case ResponseRequest::XML:
            return "xml";
        case ResponseRequest::JSON:
            return "json";
        case ResponseRequest::OCTETSTREAM:
            return "octet-stream";
        case ResponseRequest::NONE:
        default:
            return "none";
    }
}
}  // namespace

const char* ToString(HTTPMethod method)
{
    switch (method)
    {
        case HTTPMethod::POST:
            return "POST";
        case HTTPMethod::DELETE:
            return "DELETE";
        case HTTPMethod::GET:
        default:
            return "GET";
    }
}

std::string AssetArgs::CurrentSkuId;

bool Asset::AuthRequired = false;
std::shared_ptr<ITracking> Asset::Tracking;
std::shared_ptr<IContentChecker> Asset::ContentChecker;
float Asset::DefaultTimeoutInterval = 0.0f;
int Asset::RetryCount = 3;

void Asset::SetWebRequestFactory(std::shared_ptr<IAssetWebRequestFactory> factory)
{
    FactorySlot() = std::move(factory);
}

std::shared_ptr<IAssetWebRequestFactory> Asset::WebRequestFactory()
{
    return FactorySlot();
}

void Asset::SetDiskCacheProvider(DiskCacheProvider provider)
{
    CacheSlot() = std::move(provider);
}

IDataDiskCache* Asset::ProcessDiskCache()
{
    try
    {
        return DataDiskCache::Instance().get();
    }
    catch (const std::exception& error)
    {
        VEXOLogger::LogWarning(kCategory, "Data disk cache unavailable: " + std::string(error.what()));
        return nullptr;
    }
}

IDataDiskCache* Asset::DiskCache()
{
    return CacheSlot() ? CacheSlot()() : nullptr;
}

Asset::Asset() = default;

Asset::Asset(AssetArgs args) : Args(std::move(args))
{
    if (ApproximatelyZero(Args.Timeout))
        Args.Timeout = DefaultTimeoutInterval;
}

void Asset::ResetAttempts()
{
    RetryAttempts = 0;
    if (_timeoutBeforeRetries && Args.Timeout == _timeoutAfterRetries)
        Args.Timeout = *_timeoutBeforeRetries;
    _timeoutBeforeRetries.reset();
}

std::shared_ptr<Asset> Asset::WithSaveToDisk(bool saveToCache)
{
    if (saveToCache)
        Args.SaveToDisk = true;
    return std::static_pointer_cast<Asset>(shared_from_this());
}

float Asset::Progress()
{
    if (EntityStatus == ModelSDK::EntityStatus::Complete)
        return 1.0f;
    if (EntityStatus == ModelSDK::EntityStatus::Progress && WebRequest)
    {
        if (Args.OperationType == HTTPMethod::POST || Args.OperationType == HTTPMethod::DELETE)
            return WebRequest->UploadProgress();
        return WebRequest->DownloadProgress();
    }
    return 0.0f;
}

void Asset::HandleFailedLoad()
{
    VEXOLogger::LogWarning(kCategory, "Couldn't download asset");
}

bool Asset::IsCacheHandledByBundleCache() const
{
    return IsBundleAsset() && !IsExactly(AssetTypeNames::VideoAsset);
}

void Asset::DisposeRequest(bool abort)
{
    if (!WebRequest)
        return;
    if (abort)
        WebRequest->Abort();
    if (Args.DisposeOnFinish)
    {
        WebRequest->Dispose();
        WebRequest.reset();
    }
}

std::string Asset::GetHumanifiedName() const
{
    if (IsExactly(AssetTypeNames::BrickGeometryAsset))
        return "Brick";
    if (IsExactly(AssetTypeNames::CompoundDecorationAsset))
        return "Decoration";
    if (IsExactly(AssetTypeNames::StickerSheetAsset))
        return "Sticker Sheet";
    if (IsExactly(AssetTypeNames::XmlAsset))
        return "XML";
    return "UnknownType";
}

void Asset::CreateWebRequest(const std::string& url)
{
    auto factory = WebRequestFactory();
    WebRequest = factory ? factory->Create(ToString(Args.OperationType), url) : nullptr;
}

std::optional<ReceivedData> Asset::ReceivedBytes()
{
    if (HasCachedData)
    {
        if (IDataDiskCache* cache = DiskCache())
        {
            if (auto bytes = cache->LoadRawBytes(OriginalURL))
                return ReceivedData(std::move(*bytes));
        }
        return std::nullopt;
    }
    if (WebRequest)
        return ReceivedData(std::span<const std::uint8_t>(WebRequest->DownloadedData()));
    return std::nullopt;
}

bool Asset::CachedDataGone()
{
    if (!HasCachedData)
        return false;
    try
    {
        IDataDiskCache* cache = DiskCache();
        return cache == nullptr || !cache->Exists(OriginalURL);
    }
    catch (const std::exception&)
    {
        return true;
    }
}

std::string Asset::AddQueries(std::string url) const
{
    // Line breaks never reach a request line.
    url.erase(std::remove_if(url.begin(), url.end(), [](char c) { return c == '\n' || c == '\r'; }), url.end());
    // The pairs go before a fragment (which is never sent, so pairs after it would be lost) and
    // join a query the address already has (a box image address from content may carry one).
    std::string fragment;
    if (const auto hash = url.find('#'); hash != std::string::npos)
    {
        fragment = url.substr(hash);
        url.erase(hash);
    }
    // "?" before the first pair of an address without a query, "&" between pairs.
    auto separate = [&url]
    {
        if (url.find('?') == std::string::npos)
            url += '?';
        else if (url.back() != '?' && url.back() != '&')
            url += '&';
    };
    if (Args.SuppressResponseCode)
    {
        separate();
        url += "suppressResponseCodes=true";
    }
    auto append = [&](const std::string& key, const std::string& value)
    {
        separate();
        // Values come from content and callers (product numbers, ids,
        // revisions): they are percent-encoded so they cannot change the URL.
        url += Engine::Uri::EscapeDataString(key);
        url += "=";
        url += Engine::Uri::EscapeDataString(value);
    };
    if (Args.Queries)
    {
        for (const auto& [key, value] : *Args.Queries)
        {
            if (!value.empty())
                append(key, value);
        }
    }
    if (Args.QueriesTuple)
    {
        for (const auto& [key, value] : *Args.QueriesTuple)
        {
            if (!value.empty())
                append(key, value);
        }
    }
    return url + fragment;
}

std::optional<std::string> Asset::BuildUrl() const
{
    // An absolute local path (the streaming-assets and data folders) is read
    // as a file URL, its bytes encoded where a path in a URL may not hold them ("#", "%", "?").
    const std::string text =
        !Args.FullUrl.empty() && Args.FullUrl[0] == '/' ? Engine::Uri::FileUrl(Args.FullUrl) : Args.FullUrl;
    auto uri = Engine::Uri::TryCreate(text);
    if (!uri)
        return std::nullopt;
    std::string url = uri->AbsoluteUri();
    // Trailing slashes of the path only: a query or fragment at the end keeps its own.
    if (uri->Query().empty() && uri->Fragment().empty())
    {
        while (!url.empty() && url.back() == '/')
            url.pop_back();
    }
    return AddQueries(std::move(url));
}

Asset::BuildResult Asset::ConstructOp()
{
    auto built = BuildUrl();
    if (!built)
    {
        VEXOLogger::LogWarning(kCategory, "Could not construct URI for URL '" + Args.FullUrl +
                                              "' Callstack: " + DebugCallStack);
        return BuildResult::InvalidUrl;
    }
    const std::string url = *built;
    const std::string accept = AcceptType(Args.PreferredResponseType);

    if (Args.AddAuthentication)
    {
        auto* text = dynamic_cast<ITextAsset*>(this);
        if (text == nullptr || !(IsExactly(AssetTypeNames::XmlAsset) || IsExactly(AssetTypeNames::JsonAsset)))
        {
            VEXOLogger::LogError<NotSupportedException>(
                kCategory, "We don't support authenticated upload/download of non-text assets");
        }
        const bool sent = RESTHelper::WrapSendRESTRequest(
            url, text->GetText(), std::static_pointer_cast<Asset>(shared_from_this()));
        return sent ? BuildResult::Authenticated : BuildResult::AuthenticationUnavailable;
    }

    OriginalURL = url;
    IDataDiskCache* cache = DiskCache();
    // An upload is always sent: the cache's copy of its address is what a download of it gave,
    // not the reply to this body.
    HasCachedData = !IsUpload() && cache != nullptr && cache->Exists(OriginalURL);
    const auto method = cache != nullptr ? cache->DataAccessMethod() : IDataDiskCache::AccessMethod::PreferCache;

    if (IsCacheHandledByBundleCache())
    {
        SetTryLoadLatestFromCache(method == IDataDiskCache::AccessMethod::CacheOnly);
    }
    else
    {
        if (method == IDataDiskCache::AccessMethod::CacheOnly && !HasCachedData)
        {
            EntityStatus = ModelSDK::EntityStatus::MissingCacheData;
            return BuildResult::NoRequest;
        }
        // Cached data is used whatever the access method; audio is always
        // downloaded so the engine can stream it.
        if (HasCachedData && !IsExactly(AssetTypeNames::AudioAsset))
        {
            EntityStatus = ModelSDK::EntityStatus::Complete;
            return BuildResult::NoRequest;
        }
    }

    CreateRequest(url);
    if (!WebRequest)
        return BuildResult::InvalidUrl;
    WebRequest->SetRequestHeader("Accept", "application/" + accept);
    if (Args.CustomHeaders)
    {
        for (const auto& [name, value] : *Args.CustomHeaders)
        {
            if (!value.empty())
                WebRequest->SetRequestHeader(name, value);
        }
    }
    if (Args.OperationType == HTTPMethod::POST)
    {
        if (!(IsExactly(AssetTypeNames::XmlAsset) || IsExactly(AssetTypeNames::TextureAsset) ||
              IsExactly(AssetTypeNames::JsonAsset)))
        {
            VEXOLogger::LogError<NotSupportedException>(kCategory, "We don't support upload of '{0}' types",
                                                        TypeName());
        }
        WebRequest->SetUploadData(GetPostData());
    }
    // An asset built before the request operator first woke kept a time-out of 0, which the
    // transport reads as none: it takes the default now that the operator runs it.
    if (ApproximatelyZero(Args.Timeout))
        Args.Timeout = DefaultTimeoutInterval;
    WebRequest->SetTimeout(static_cast<int>(Args.Timeout));
    return BuildResult::Request;
}

void Asset::StopIfDownloading()
{
    if (!IsDownloading() || !RequestOperator::HasInstance())
        return;
    if (auto self = weak_from_this().lock())
        RequestOperator::Instance().StopEntities({self});
}

void Asset::ReportMissingContent()
{
    if (Args.ID.empty() || Optional || !IsBundleAsset())
        return;
    if (Tracking)
        Tracking->RecordMissingAssetError(TypeName(), Args);
    const std::string message = GetHumanifiedName() + " with ID: '" + Args.ID + "' in revision: '" +
                                Args.Revision + "' could not be found on service.";
    if (ContentChecker)
        ContentChecker->RecordError(ContentErrorType::MissingAsset, message);
    VEXOLogger::LogPopupAndWarningMessage(kCategory, message);
}

void Asset::FailAsset(const EntityResultHandler& entityResultHandler)
{
    if (!MarkedInvalid)
    {
        std::string report = "Asset Failed: URL-> " + Args.FullUrl + "\n";
        report += std::string("Optional: ") + (Optional ? "True" : "False") + "\n";
        report += "Parameters:\n";
        report += "Callstack:" + DebugCallStack + "\n";
        if (Args.Queries)
        {
            for (const auto& [key, value] : *Args.Queries)
                report += "\t" + key + " : " + value + "\n";
        }
        if (Args.QueriesTuple)
        {
            for (const auto& [key, value] : *Args.QueriesTuple)
                report += "\t" + key + " : " + value + "\n";
        }
        report += "Type-> " + TypeName() + "\n";
        if (WebRequest)
        {
            report += "WebRequestError-> " + WebRequest->Error() + "\n";
            report += "HTTPCode-> " + std::to_string(WebRequest->ResponseCode()) + "\n";
            report += "timeout-> " + std::to_string(WebRequest->Timeout());
        }
        else
        {
            report += "WebRequestError-> Not applicable\nHTTPCode-> Not applicable\ntimeout-> Not applicable";
        }
        if (Optional)
            VEXOLogger::LogInfo(kCategory, report);
        else if (IsExactly(AssetTypeNames::JsonAsset) && responseCode == 204)
            VEXOLogger::LogPopupAndWarningMessage(kCategory, "There is no such BI on the selected environment");
        else
            VEXOLogger::LogPopupAndWarningMessage(kCategory, report);
    }
    auto self = shared_from_this();
    const EntityResultHandler callbacks = EntityResultHandler::Combine(entityResultHandler, FinishedCallback);
    FinishedCallback.Clear();
    callbacks.Invoke(EntityStatus, self);
    DisposeRequest(false);
}

Engine::Routine Asset::Process(EntityResultHandler entityResultHandler)
{
    using S = ModelSDK::EntityStatus;
    auto self = std::static_pointer_cast<Asset>(shared_from_this());
    const std::uint64_t load = ++_loads;
    // The cache may drop an entry between the check that finds it and the read (a timed eviction
    // pass runs on a pool thread): such an asset is downloaded instead, once.
    bool downloadedInsteadOfCache = false;

    for (;;)
    {
        if (MarkedInvalid)
        {
            EntityStatus = S::FailedData;
            FailAsset(entityResultHandler);
            co_return;
        }
        EntityStatus = S::Progress;
        const BuildResult built = ConstructOp();

        if (built == BuildResult::Authenticated)
            co_return;  // the authenticated request channel completes the asset
        if (built == BuildResult::AuthenticationUnavailable)
        {
            // Nobody can perform the request: fail now instead of holding a
            // download slot forever.
            EntityStatus = S::FailedNetwork;
            FailAsset(entityResultHandler);
            co_return;
        }
        if (EntityStatus == S::MissingCacheData)
        {
            EntityStatus = S::FailedData;
            FailAsset(entityResultHandler);
            co_return;
        }
        if (built == BuildResult::NoRequest && EntityStatus == S::Complete)
        {
            // The cached bytes are read while the asset still counts as loading: an error in
            // reading them fails it as one in reading a download does, instead of leaving a
            // complete asset without content that keeps its slot and tier.
            EntityStatus = S::Progress;
            if (!OnFinishedSuccessful())
            {
                if (!downloadedInsteadOfCache && CachedDataGone())
                {
                    downloadedInsteadOfCache = true;
                    HasCachedData = false;
                    continue;
                }
                EntityStatus = S::FailedData;
                FailAsset(entityResultHandler);
                co_return;
            }
            EntityStatus = S::Complete;
            break;
        }
        if (built != BuildResult::Request)
        {
            EntityStatus = S::FailedData;
            FailAsset(entityResultHandler);
            co_return;
        }

        WebRequest->Send();
        do
        {
            co_yield nullptr;
        } while (WebRequest && EntityStatus == S::Progress && !WebRequest->IsDone() && _loads == load);

        if (_loads != load)
            co_return;  // stopped and loaded again: the request is the newer load's
        if (EntityStatus != S::Progress || !WebRequest)
        {
            // Stopped by the request operator, which has already reported.
            DisposeRequest(true);
            co_return;
        }

        responseCode = WebRequest->ResponseCode();
        const WebRequestResult result = WebRequest->Result();
        RequestError = result == WebRequestResult::Success ? std::string() : WebRequest->Error();
        RequestedUrl = WebRequest->Url();

        if (result == WebRequestResult::ProtocolError || responseCode >= 400)
        {
            if (responseCode == 404 && ++RetryAttempts < RetryCount)
            {
                VEXOLogger::LogWarning(kCategory, "Retry attempt: {0} for {1} DebugCallStack: {2}", RetryAttempts,
                                       Args.FullUrl, DebugCallStack);
                DisposeRequest(false);
                co_yield Engine::WaitForSeconds{0.1f};
                if (EntityStatus != S::Progress || _loads != load)
                    co_return;  // stopped while waiting (and maybe loading again)
                continue;
            }
            EntityStatus = S::FailedNetwork;
            if (responseCode == 403)
                AuthRequired = true;
            if (!Args.ID.empty() && !Optional && IsBundleAsset())
            {
                VEXOLogger::LogPopupAndWarningMessage(kCategory, GetHumanifiedName() + " with ID: '" + Args.ID +
                                                                     "' in revision: '" + Args.Revision +
                                                                     "' could not be downloaded. Check connection " +
                                                                     DebugCallStack);
            }
            FailAsset(entityResultHandler);
            co_return;
        }

        const bool codeOk = responseCode == 200 || responseCode == 201 || responseCode == 202 || responseCode == 0;
        if (!codeOk || result != WebRequestResult::Success)
        {
            if (++RetryAttempts < RetryCount)
            {
                VEXOLogger::LogWarning(kCategory, "Retry attempt: {0} for {1}", RetryAttempts, Args.FullUrl);
                if (!_timeoutBeforeRetries)
                    _timeoutBeforeRetries = Args.Timeout;
                Args.Timeout *= 2.0f;
                _timeoutAfterRetries = Args.Timeout;
                DisposeRequest(false);
                continue;
            }
            EntityStatus = S::FailedData;
            ReportMissingContent();
            FailAsset(entityResultHandler);
            co_return;
        }

        if (OnFinishedSuccessful())
        {
            EntityStatus = S::Complete;
            IDataDiskCache* cache = DiskCache();
            // The reply to an upload is not the content of its address: it is not stored.
            if (Args.SaveToDisk && !IsUpload() && !IsCacheHandledByBundleCache() && cache != nullptr &&
                cache->DataAccessMethod() != IDataDiskCache::AccessMethod::DownloadOnly)
            {
                cache->SaveRawData(OriginalURL, WebRequest->DownloadedData());
            }
            DisposeRequest(false);
            break;
        }
        EntityStatus = S::FailedData;
        FailAsset(entityResultHandler);
        co_return;
    }

    // Completion: assets with the same id never run their callbacks inside
    // each other.
    while (RequestOperator::Instance().GetAssetLock(Args.ID) >= 1)
        co_yield nullptr;
    // The operator may be replaced by a callback; the count goes back on the one it was taken on.
    const auto op = RequestOperator::InstancePtr();
    op->IncAssetLock(Args.ID);
    const EntityResultHandler callbacks = EntityResultHandler::Combine(entityResultHandler, FinishedCallback);
    FinishedCallback.Clear();
    try
    {
        callbacks.Invoke(EntityStatus, self);
    }
    catch (...)
    {
        op->DecAssetLock(Args.ID);
        throw;
    }
    op->DecAssetLock(Args.ID);
}

}  // namespace VEXO::ModelSDK
