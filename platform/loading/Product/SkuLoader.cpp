#include "engine/scene/GameObject.h"

#include "platform/loading/Product/SkuLoader.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_set>

#include "instructions/Exceptions.h"
#include "modelsdk/Assets/AssetSizeMonitor.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Assets/RequestOperatorAsync.h"

namespace ZORVPlatform
{

using namespace VEXO::ModelSDK;

namespace
{
bool ApproximatelyEqual(float a, float b)
{
    const float difference = std::fabs(a - b);
    if (difference <= 8.0f * std::numeric_limits<float>::denorm_min())
        return true;
    return difference <= 1e-6f * std::max(std::fabs(a), std::fabs(b));
}

std::string AddressOf(const Asset& asset)
{
    if (!asset.RequestedUrl.empty())
        return asset.RequestedUrl;
    if (!asset.OriginalURL.empty())
        return asset.OriginalURL;
    return asset.BuildUrl().value_or(asset.Args.FullUrl);
}

// The error of a draft that did not complete: its own error, "the product does not exist" for a
// recipe answered with 204, else the pipeline's error naming the failed downloads (required ones
// first) and then the draft.
[[noreturn]] void ThrowDraftFailure(const std::shared_ptr<SkuDraft>& draft)
{
    if (draft->Error)
        std::rethrow_exception(draft->Error);
    if (draft->RecipeAsset && draft->RecipeAsset->IsFailed() && draft->RecipeAsset->responseCode == 204)
        throw FailedRecipeLoadException(*draft->RecipeAsset);
    std::vector<std::shared_ptr<Entity>> failed;
    for (const auto& entity : draft->GetAllSubEntities())
        if (entity && entity->IsFailed() && !entity->Optional)
            failed.push_back(entity);
    for (const auto& entity : draft->GetAllSubEntities())
        if (entity && entity->IsFailed() && entity->Optional)
            failed.push_back(entity);
    failed.push_back(draft);
    throw RequestOperatorException(std::move(failed));
}

// Merges every sub-model's bundle manifest, in recipe order, into a freshly cleared map.
void MergeManifests(const std::shared_ptr<AssetProvider>& provider, const SkuInfo& sku)
{
    if (!provider || !provider->Manifest)
        return;
    provider->Manifest->ClearManifestMap();
    for (const auto& subModel : sku.SubModels)
        if (subModel->ManifestAsset && subModel->ManifestAsset->IsComplete())
            provider->Manifest->LoadSessionAdditive(*subModel->ManifestAsset);
}

// How the pipeline reported a scheduled draft. The pipeline's callback keeps only this record: a
// callback holding the draft would keep the draft alive through its own handler list, and the
// record may outlive the load when it ends early.
struct DraftOutcome
{
    bool finished = false;
    EntityStatus status = EntityStatus::Init;
};

// Stops a draft that has not finished when the load's frame ends.
struct DraftStopper
{
    ~DraftStopper()
    {
        if (!outcome->finished && RequestOperator::HasInstance())
            RequestOperator::Instance().StopEntities({draft});
    }

    std::shared_ptr<SkuDraft> draft;
    std::shared_ptr<DraftOutcome> outcome;
};

std::shared_ptr<DraftOutcome> ScheduleDraft(const std::shared_ptr<SkuDraft>& draft)
{
    auto outcome = std::make_shared<DraftOutcome>();
    RequestOperator::Instance().ScheduleSingle(
        draft, [outcome](EntityStatus status, const std::shared_ptr<Entity>&)
        {
            outcome->finished = true;
            outcome->status = status;
        },
        1);
    return outcome;
}

// Which document of which sub-model an asset is, for a download that has no address to name it by.
std::string SubModelDocumentOf(const Asset& asset, const SkuDraft* draft)
{
    if (!draft)
        return {};
    if (draft->DependencyGraphAsset.get() == &asset)
        return "dependency graph of product " + draft->SkuId();
    for (const auto& subModel : draft->SubModels())
    {
        if (!subModel)
            continue;
        const std::pair<const Asset*, const char*> documents[] = {
            {subModel->KordlAsset.get(), "instruction file"},
            {subModel->MiscDataAsset.get(), "misc data"},
            {subModel->EnrichmentAsset.get(), "enrichment"},
            {subModel->ManifestAsset.get(), "bundle manifest"},
            {subModel->StyledThemeAsset.get(), "styled theme"},
        };
        for (const auto& [document, role] : documents)
            if (document == &asset)
                return std::string(role) + " of sub-model '" + subModel->Name + "' (" + subModel->VxId + ")";
    }
    return {};
}

// Why a download failed, from what the asset kept of its request: the request's error, an HTTP
// status that is no success, or an answer that could not be read as the asset's kind.
std::string FailureReason(const Asset& asset)
{
    if (!asset.RequestError.empty())
        return asset.RequestError;
    // An address that does not parse as an absolute URL (a relative path in a document) is never
    // requested.
    if (asset.RequestedUrl.empty() && !asset.HasCachedData && !asset.Args.FullUrl.empty() &&
        !asset.BuildUrl())
        return "not an absolute address";
    if (asset.responseCode == 204)
        return "HTTP status 204 (no content: the service does not know it)";
    const bool success = asset.responseCode >= 200 && asset.responseCode < 300;
    if (asset.responseCode != 0 && !success)
        return "HTTP status " + std::to_string(asset.responseCode);
    const bool answered = success || !asset.RequestedUrl.empty() || asset.HasCachedData;
    if (answered && asset.EntityStatus == EntityStatus::FailedData)
    {
        // The kinds' readers refuse an empty text and an image they cannot decode.
        if (dynamic_cast<const ITextAsset*>(&asset))
            return "the document is empty";
        if (asset.TypeName() == AssetTypeNames::TextureAsset)
            return "not an image";
        return "the answer cannot be read as " + asset.TypeName();
    }
    return ToString(asset.EntityStatus);
}

std::string DescribeEntity(const Entity& entity, const SkuDraft* draft)
{
    const auto* asset = dynamic_cast<const Asset*>(&entity);
    if (!asset)
        return entity.TypeName() + " (" + ToString(entity.EntityStatus) + ")";
    std::string text = AddressOf(*asset);
    if (text.empty())
    {
        const std::string document = SubModelDocumentOf(*asset, draft);
        text = (document.empty() ? asset->TypeName() : document) + ": no address to download from";
    }
    else
    {
        text += ": " + FailureReason(*asset);
    }
    if (asset->Optional)
        text += " (optional)";
    return text;
}
}  // namespace

std::string PopUpIdForLoadFailure(const std::exception_ptr& error)
{
    try
    {
        if (error)
            std::rethrow_exception(error);
    }
    catch (const VEXO::QUIBLib::VersionException&)
    {
        return "UpdateAppPopup";
    }
    catch (const PlatformLoadingException& loading)
    {
        return loading.PopUpId;
    }
    catch (...)
    {
    }
    return "SkuFailedPopup";
}

std::string DescribeLoadFailure(const std::exception_ptr& error, const SkuDraft* draft)
{
    std::string text;
    try
    {
        if (!error)
            return "unknown error";
        std::rethrow_exception(error);
    }
    catch (const RequestOperatorException& failure)
    {
        // The failed downloads, also inside failed groups (a brick's draft, the product's draft);
        // optional ones only when no required one failed.
        std::vector<const Entity*> seen;
        std::vector<const Entity*> required;
        std::vector<const Entity*> optional;
        std::function<void(const Entity&)> add = [&](const Entity& entity)
        {
            if (std::find(seen.begin(), seen.end(), &entity) != seen.end())
                return;
            seen.push_back(&entity);
            if (entity.IsAssetEntity())
            {
                if (entity.IsFailed())
                    (entity.Optional ? optional : required).push_back(&entity);
                return;
            }
            if (const auto* compound = dynamic_cast<const CompoundEntity*>(&entity))
                for (const auto& member : compound->GetAllSubEntities())
                    if (member)
                        add(*member);
        };
        for (const auto& entity : failure.FailedEntities)
            if (entity)
                add(*entity);
        for (const Entity* entity : required.empty() ? optional : required)
            text += (text.empty() ? "download failed: " : "; ") + DescribeEntity(*entity, draft);
        if (text.empty())
            text = failure.what();
        return text;
    }
    catch (const PlatformLoadingException& loading)
    {
        if (draft && draft->RecipeAsset && draft->RecipeAsset->IsFailed())
            return DescribeEntity(*draft->RecipeAsset, draft);
        return loading.PopUpId;
    }
    catch (const std::exception& other)
    {
        text = other.what();
    }
    catch (...)
    {
        text = "unknown error";
    }
    if (draft && draft->Error == error && !draft->ErrorSource.empty())
        text = draft->ErrorSource + ": " + text;
    return text;
}

SkuLoader::SkuLoader(SkuLoaderOptions options, std::shared_ptr<GlobalDataAccessor> globalDataAccessor,
                     std::shared_ptr<ConfigurationAccessor> configurationAccessor, Engine::CancellationToken ct)
    : _options(std::move(options)), _globalDataAccessor(std::move(globalDataAccessor)),
      _configurationAccessor(std::move(configurationAccessor)), _cancellationToken(std::move(ct))
{
}

std::shared_ptr<Providers::ZorvAssetProvider> SkuLoader::Provider() const
{
    if (_globalDataAccessor && _globalDataAccessor->ZorvAssetProvider)
        return _globalDataAccessor->ZorvAssetProvider;
    return _configurationAccessor ? _configurationAccessor->Provider : nullptr;
}

Engine::Task<std::shared_ptr<SkuAssetAccessor>> SkuLoader::Load(Engine::IProgress<float>* progress)
{
    return Load(_cancellationToken, progress);
}

Engine::Task<std::shared_ptr<SkuAssetAccessor>> SkuLoader::Load(Engine::CancellationToken ct,
                                                                Engine::IProgress<float>* progress)
{
    if (!_scope)
        _scope = std::make_unique<Engine::TaskScope>();
    return LoadInScope(*_scope, std::move(ct), progress);
}

Engine::Task<std::shared_ptr<SkuAssetAccessor>> SkuLoader::LoadInScope(Engine::InScope scope,
                                                                       Engine::CancellationToken ct,
                                                                       Engine::IProgress<float>* progress)
{
    const auto provider = Provider();
    if (!provider)
        throw std::logic_error("This product loader was made without a configuration");
    Assets::AssetSizeMonitor::Reset();
    std::shared_ptr<SkuDraft> draft;
    if (_options.Revision.empty())
        draft = std::make_shared<SkuDraft>(provider, _options.SkuId, _options.Locale.value_or(std::string()),
                                           _options.SubModelsFilter);
    else
        draft = std::make_shared<RevisionedSkuDraft>(provider, _options.SkuId, _options.SubmodelVXID,
                                                     _options.Revision, _options.Locale.value_or(std::string()));
    draft->StylingUrl = _options.StylingUrl.value_or(std::string());
    _currentSkuDraft = draft;
    const auto outcome = ScheduleDraft(draft);
    // A cancelled load stops its downloads (only this draft's).
    std::weak_ptr<SkuDraft> weakDraft = draft;
    auto stop = ct.Register(
        [weakDraft]
        {
            auto target = weakDraft.lock();
            if (target && RequestOperator::HasInstance())
                RequestOperator::Instance().StopEntities({target});
        });
    // A load that ends before its draft did (the loader was disposed, which ends this frame where it
    // waits) stops the draft's downloads too.
    const DraftStopper stopper{draft, outcome};

    float lastReported = 0.0f;
    while (!outcome->finished && !draft->Error)
    {
        ct.ThrowIfCancellationRequested();
        const float value = draft->Progress();
        if (!ApproximatelyEqual(value, lastReported))
        {
            lastReported = value;
            if (progress)
                progress->Report(value);
        }
        // Progress goes out once per polling interval, but the end of the load (or a cancel) is
        // noticed in the frame it happens. Each wait is made in its own statement (g++ 12).
        Engine::CancellationTokenSource waitSource;
        auto interval = Engine::Delay(SKU_PROGRESS_POLLING_RATE_MILLISECONDS, waitSource.Token(), true);
        // The predicate holds copies, not this frame: a cancelled wait is dropped only on the next
        // main-thread pass, and this coroutine may be gone by then.
        auto ended = Engine::Tasks::WaitUntil(
            [outcome, weakDraft, ct]
            {
                const auto current = weakDraft.lock();
                return outcome->finished || !current || current->Error || ct.IsCancellationRequested();
            },
            waitSource.Token());
        co_await Engine::WhenAny(interval, ended);
        waitSource.Cancel();  // the wait that lost ends here too
    }
    ct.ThrowIfCancellationRequested();
    // A draft stopped through the pipeline by another holder (released from the asset cache while
    // it loads) ends the load as a stopped download does: cancelled, not failed.
    if (!draft->Error && HasFlag(outcome->status, EntityStatus::Cancelled))
        throw Engine::OperationCanceledException();
    if (draft->Error || outcome->status != EntityStatus::Complete)
        ThrowDraftFailure(draft);
    if (progress)
    {
        progress->Report(1.0f);
        // The handler may have disposed this loader (or let go of it): the load then ends as one
        // whose loader was disposed while it waited, and nothing of this object is touched again.
        if (scope.IsDisposed())
            throw Engine::OperationCanceledException(scope.Token());
    }

    auto sku = MakeSkuInfo(draft->Recipe, draft->DependencyGraphAsset);
    MergeManifests(provider, *sku);
    _loadedSkuInfos.push_back(sku);
    for (const auto& subModel : sku->SubModels)
        subModel->AnimationsLoadingOverride = _options.AnimationsLoadingOverride;
    sku->DeserializeAllData();
    if (provider->RecipesMethod == LoadMethod::STREAMING_ASSETS)
        sku->ChangeURLSToStreamingAssets();
    co_return std::make_shared<SkuAssetAccessor>(sku, _globalDataAccessor, _options.EnableConflictingElements,
                                                 _options.DisableBags);
}

void SkuLoader::Dispose()
{
    // The running loads end cancelled at the next frame and build nothing.
    if (_scope)
    {
        _scope->Dispose();
        _scope.reset();
    }
    for (const auto& sku : _loadedSkuInfos)
        sku->Dispose();
    _loadedSkuInfos.clear();
    if (_currentSkuDraft)
    {
        _currentSkuDraft->Dispose();
        _currentSkuDraft.reset();
    }
}

}  // namespace ZORVPlatform
