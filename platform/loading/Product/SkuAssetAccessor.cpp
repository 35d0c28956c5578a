/*
 * Downloads the extra material of one product, such as covers, box image, theme textures, music
 * and loose-brick drafts, and creates its sub-build loaders. The batched asset loads share one
 * path: the request object makes an asset, the asset is marked for the disk cache, AddOnce gathers
 * it, and the request operator loads the batch. Brick drafts go through LoadCompoundEntities
 * instead, because they read bricks of the parsed instruction model and must stop when the product
 * is disposed. Both factories are process-wide and must be installed before anything is created
 * through them.
 */
#include "engine/scene/GameObject.h"
#include "modelsdk/Utils/Texture2DExtensions.h"

#include "platform/loading/Product/SkuAssetAccessor.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "engine/core/Debug.h"
#include "engine/io/Application.h"
#include "engine/io/JsonSerializer.h"
#include "engine/web/Uri.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Assets/RequestOperatorAsync.h"
#include "modelsdk/Assets/TextAssets.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Model/BrickDraft.h"
#include "platform/loading/DataModels/FranchiseData.h"
#include "platform/loading/Product/PathStoryDraft.h"

namespace ZORVPlatform
{

using VEXO::ModelSDK::Asset;
using VEXO::ModelSDK::Entity;
using VEXO::ModelSDK::RequestOperatorAsync;
using VEXO::ModelSDK::VEXOLogger;
using VEXO::ModelSDK::Assets::TextureAsset;

namespace
{
// Kept as a function-local static so that it exists on first use, whatever order other static
// objects are initialised in.
SkuAssetAccessor::SubBuildLoaderFactory& Factory()
{
    static SkuAssetAccessor::SubBuildLoaderFactory factory;
    return factory;
}

// Optional and saved to the data disk cache; none stays none.
std::shared_ptr<Asset> OptionalSaved(std::shared_ptr<Asset> asset)
{
    if (asset)
    {
        asset->Optional = true;
        asset->Args.SaveToDisk = true;
    }
    return asset;
}

// Compares object identity, not addresses: two separate assets for one URL both go in, while the
// same object is taken once. Null is ignored, so callers can pass a request result straight
// through.
void AddOnce(SkuAssetAccessor::EntityList& list, const std::shared_ptr<Asset>& asset)
{
    if (!asset)
        return;
    if (std::none_of(list.begin(), list.end(), [&](const std::shared_ptr<Entity>& e) { return e.get() == asset.get(); }))
        list.push_back(asset);
}

void UnloadAll(const SkuAssetAccessor::EntityList& entities)
{
    for (const auto& entity : entities)
        if (entity)
            entity->UnloadResources();
}

// The first part alone decides; a brick without parts, or with a null first part, is not a
// sticker.
bool IsStickerBrick(const VEXO::QUIBLib::Brick& brick)
{
    return !brick.Parts.empty() && brick.Parts.front() &&
           brick.Parts.front()->PartType == VEXO::QUIBLib::Part::Type::Sticker;
}

// In memory, or in the data disk cache (then decoded into memory now).
bool TextureIsAvailable(const std::shared_ptr<Asset>& asset)
{
    // An asset of another type counts as unavailable, which sends it to the download batch.
    auto texture = std::dynamic_pointer_cast<TextureAsset>(asset);
    if (!texture)
        return false;
    if (texture->Texture)
        return true;
    // The disk cache is keyed by the full request address. No cache, no address or no entry all
    // mean that the texture has to be downloaded.
    auto* cache = Asset::DiskCache();
    const std::string& key = texture->Args.FullUrl;
    if (!cache || key.empty() || !cache->Exists(key))
        return false;
    const auto bytes = cache->LoadRawBytes(key);
    if (!bytes)
        return false;
    // Cached bytes that do not decode are treated as absent, so a damaged entry leads to a new
    // download instead of a missing picture.
    auto decoded = TextureAsset::DecodeImage(*bytes);
    if (!decoded)
        return false;
    texture->ForceTexture(std::move(decoded));
    return true;
}

// Loads compound entities (brick drafts) as one stop-on-failure batch. The callbacks hold no
// entity: a compound entity keeps its handlers, so a handler that held it would keep it alive.
// `released` tells that what the entities read went away meanwhile, and `releasedToken` is
// cancelled when that happens: the batch is stopped right then (before the request pipeline runs
// another stage of a draft over what went away) and the load ends as cancelled.
Engine::Task<void> LoadCompoundEntities(SkuAssetAccessor::EntityList entities, Engine::CancellationToken ct,
                                        std::function<bool()> released,
                                        Engine::CancellationToken releasedToken)
{
    // Shared with the completion callback, which may still run after this coroutine has ended by
    // cancellation; a plain local would be gone by then.
    struct Outcome
    {
        bool finished = false;
        VEXO::ModelSDK::EntityStatus status = VEXO::ModelSDK::EntityStatus::Init;
    };
    auto outcome = std::make_shared<Outcome>();
    auto& op = VEXO::ModelSDK::RequestOperator::Instance();
    op.ScheduleMany(entities, [](VEXO::ModelSDK::EntityStatus, const std::shared_ptr<Entity>&) {}, 1,
                    [outcome](VEXO::ModelSDK::EntityStatus status)
                    {
                        outcome->finished = true;
                        outcome->status = status;
                    },
                    true);
    // Weak references are taken before the strong list is cleared. From then on this coroutine
    // keeps no draft alive while it waits; the caller's own list does that.
    std::vector<std::weak_ptr<Entity>> weak(entities.begin(), entities.end());
    entities.clear();
    const auto stopAll = [weak]
    {
        // The drafts are locked for the length of the stop call, and those already gone are left
        // out. HasInstance is asked first because a token may be cancelled when there is no
        // operator.
        std::vector<std::shared_ptr<Entity>> alive;
        for (const auto& entity : weak)
            if (auto locked = entity.lock())
                alive.push_back(std::move(locked));
        if (VEXO::ModelSDK::RequestOperator::HasInstance())
            VEXO::ModelSDK::RequestOperator::Instance().StopEntities(alive);
    };
    // Two separate triggers lead to the same stop: the caller giving up, and the product being
    // disposed. Both registrations sit in locals so that they last through the wait below.
    auto stop = ct.Register(stopAll);
    auto stopOnRelease = releasedToken.Register(stopAll);
    while (!outcome->finished)
    {
        // Waits one Update at a time until the callback sets the flag. The release test comes
        // right after each wait, since the disposal can only have happened while this was
        // suspended.
        co_await Engine::Yield(Engine::PlayerLoopTiming::Update, ct);
        if (released && released())
        {
            stopAll();
            throw Engine::OperationCanceledException();
        }
    }
    // Cancellation and release are tested before the status, because a batch that was stopped must
    // end as cancelled and not as a failed download.
    ct.ThrowIfCancellationRequested();
    if (released && released())
        throw Engine::OperationCanceledException();
    if (outcome->status != VEXO::ModelSDK::EntityStatus::Complete)
    {
        // Names the entities that failed, for the exception. Drafts already destroyed cannot be
        // listed, so the list may be empty even though the batch failed.
        std::vector<std::shared_ptr<Entity>> failed;
        for (const auto& entity : weak)
            if (auto locked = entity.lock(); locked && locked->IsFailed())
                failed.push_back(std::move(locked));
        throw VEXO::ModelSDK::RequestOperatorException(std::move(failed));
    }
}

bool IsUnderStreamingAssets(const std::string& url)
{
    const std::string folder = Engine::Application::streamingAssetsPath().string();
    // An empty folder has to be refused here, because every address starts with an empty prefix
    // and would match.
    if (folder.empty())
        return false;
    return url.rfind(folder, 0) == 0 || url.rfind("file://" + folder, 0) == 0 ||
           url.rfind(Engine::Uri::FileUrl(folder), 0) == 0;
}
}  // namespace

SkuAssetAccessor::SkuAssetAccessor(std::shared_ptr<ZORVPlatform::SkuInfo> skuInfo,
                                   std::shared_ptr<GlobalDataAccessor> globalDataAccessor,
                                   bool enableConflictingElements, std::optional<bool> disableBags,
                                   std::shared_ptr<ISkuAssetRequests> requests)
    : _skuInfo(std::move(skuInfo)), _globalDataAccessor(std::move(globalDataAccessor)), _requests(std::move(requests)),
      _enableConflictingElements(enableConflictingElements), _disableBags(disableBags)
{
    // The checks use the members, since the parameters have been moved from by now.
    if (!_skuInfo)
        throw std::invalid_argument("A product asset accessor needs a product");
    if (_globalDataAccessor)
        _assetProvider = _globalDataAccessor->ZorvAssetProvider;
    // Must come after the provider is set, because the default requests are built on it. Without a
    // global accessor they get the provider in its initial state.
    if (!_requests)
        _requests = MakeSkuAssetRequests(_assetProvider);
}

ZORVPlatform::DependencyGraph* SkuAssetAccessor::DependencyGraph() const
{
    // The product owns the graph. Null means that it is missing or did not parse, and a later call
    // tries again.
    return _skuInfo->DependencyGraph();
}

// ---- sub-build loaders ----------------------------------------------------------------------

Engine::Task<std::shared_ptr<IAssetAccessor>> ISubBuildLoader::LoadSubBuild(std::string,
                                                                      std::vector<VEXO::QUIBLib::VisibilityRange*>,
                                                                      Engine::CancellationToken,
                                                                      Engine::IProgress<float>*)
{
    throw std::logic_error("This sub-build loader loads no sub-builds");
    // Never reached, but the co_return makes this body a coroutine, so the error travels through
    // the returned task and not straight out of the call.
    co_return nullptr;
}

Engine::Task<std::shared_ptr<IAssetAccessor>> ISubBuildLoader::LoadSubBuildAccessor(
    VEXO::QUIBLib::SubBuild*, std::vector<VEXO::QUIBLib::VisibilityRange*>, Engine::CancellationToken,
    Engine::IProgress<float>*)
{
    throw std::logic_error("This sub-build loader loads no sub-builds");
    // Present for the same reason as in LoadSubBuild: it keeps the error inside the task.
    co_return nullptr;
}

namespace
{
TimelineContextFactory::Factory& InstalledTimelineContextFactory()
{
    static TimelineContextFactory::Factory factory;
    return factory;
}
}  // namespace

// Replaces the factory for the whole process. Installing an empty function removes it, after which
// Create throws.
void TimelineContextFactory::SetFactory(Factory factory)
{
    InstalledTimelineContextFactory() = std::move(factory);
}

std::shared_ptr<DataModels::ITimelineContext> TimelineContextFactory::Create(const TimelineContextRequest& request)
{
    const auto& factory = InstalledTimelineContextFactory();
    if (!factory)
        throw std::logic_error("No timeline context factory is installed");
    return factory(request);
}

// Affects every accessor in the process from the next loader on; loaders already created are not
// touched.
void SkuAssetAccessor::SetSubBuildLoaderFactory(SubBuildLoaderFactory factory)
{
    Factory() = std::move(factory);
}

std::shared_ptr<ISubBuildLoader> SkuAssetAccessor::GetSubBuildLoader(const std::shared_ptr<SubModelInfo>& subModel,
                                                                    Engine::CancellationToken ct)
{
    if (!subModel)
        throw std::invalid_argument("A sub-build loader needs a sub-model");
    // Everything a loader needs is copied into the arguments, including this accessor's conflict
    // and bag settings, so the factory does not need the accessor itself.
    SubBuildLoaderArgs args;
    args.SubModel = subModel;
    args.SkuId = _skuInfo->Id;
    args.EnableConflictingElements = _enableConflictingElements;
    args.DisableBags = _disableBags;
    args.GlobalDataAccessor = _globalDataAccessor;
    args.CancellationToken = std::move(ct);
    return CreateSubBuildLoader(std::move(args));
}

std::shared_ptr<ISubBuildLoader> SkuAssetAccessor::CreateSubBuildLoader(SubBuildLoaderArgs args)
{
    // A missing factory is a setup error and throws; it is not reported as a null loader.
    const auto& factory = Factory();
    if (!factory)
        throw std::logic_error("No sub-build loader factory is installed");
    return factory(std::move(args));
}

std::shared_ptr<ISubBuildLoader> SkuAssetAccessor::GetSubBuildLoader(Engine::CancellationToken ct,
                                                                    const std::string& subModelVxId)
{
    // An unknown VXID gives a warning and null, whereas the overload taking a sub-model throws for
    // a null one. Callers of this form must test the result.
    auto subModel = _skuInfo->FindSubModel(subModelVxId);
    if (!subModel)
    {
        VEXOLogger::LogWarning(ProductLogCategories::Loaders, "The product {0} has no sub-model with VXID '{1}'",
                               _skuInfo->Id, subModelVxId);
        return nullptr;
    }
    return GetSubBuildLoader(subModel, std::move(ct));
}

// ---- loose bricks ---------------------------------------------------------------------------

Engine::Task<std::vector<VEXO::ModelSDK::Model::BrickInfo>> SkuAssetAccessor::GetLooseBricks(
    std::shared_ptr<SubModelInfo> subModel, Engine::CancellationToken ct)
{
    std::vector<VEXO::ModelSDK::Model::BrickInfo> bricks;
    // May parse the instruction file, and its version and format errors then leave through the
    // task. No experience, no bags or no loose bag gives an empty list.
    auto* experience = subModel ? subModel->BuildingExperience() : nullptr;
    if (!experience || !experience->Bags || !experience->Bags->Loose)
        co_return bricks;
    EntityList drafts;
    for (auto* brick : experience->Bags->Loose->Bricks)
    {
        if (!brick || IsStickerBrick(*brick))
            continue;
        auto draft = std::make_shared<VEXO::ModelSDK::Model::BrickDraft>(_assetProvider, brick);
        // The draft goes into both lists on purpose. The load empties its own list, and the entry
        // in bricks keeps the draft alive until the result is handed out.
        bricks.push_back({brick, draft});
        drafts.push_back(draft);
    }
    // The product's owner may dispose the product while the drafts load (an experience ended
    // mid-load): the sub-model then lets its instruction model go, and with it every brick listed
    // here. The drafts are stopped inside that dispose (before the request pipeline runs another
    // stage of one over a freed brick) and the load ends as cancelled, handing out none of them.
    const auto released = [subModel, experience] { return subModel->BuildingExperience() != experience; };
    // A product whose loose bag holds only stickers starts no batch at all.
    if (!drafts.empty())
    {
        // The lambda holds the sub-model, so the object outlives the wait even if the product
        // drops it. Dispose makes BuildingExperience return null, which differs from the
        // remembered pointer.
        auto load = LoadCompoundEntities(std::move(drafts), ct, released, subModel->ReleasedToken());
        co_await load;
    }
    // Tested once more before returning, as the brick pointers in the result are valid only while
    // the same experience is in place.
    if (released())
        throw Engine::OperationCanceledException();
    co_return bricks;
}

// ---- catalogue data and box image -----------------------------------------------------------

Engine::Task<std::optional<BackendProductData>> SkuAssetAccessor::GetProductData(Engine::CancellationToken ct)
{
    std::string failure;
    try
    {
        // Making the request is inside the try as well, so an error there ends like a failed
        // download: a warning and no data. Cancellation gives no data without a warning.
        auto asset = _requests->GetProductDataAsset(_skuInfo->Id);
        if (!asset)
            co_return std::nullopt;
        auto loaded = co_await RequestOperatorAsync::LoadEntity(asset, ct);
        auto json = std::dynamic_pointer_cast<VEXO::ModelSDK::Assets::JsonAsset>(loaded);
        if (!json)
            co_return std::nullopt;
        co_return Engine::JsonConvert::DeserializeObject<BackendProductData>(json->JsonText);
    }
    catch (const Engine::OperationCanceledException&)
    {
        co_return std::nullopt;
    }
    catch (const std::exception& error)
    {
        failure = error.what();
    }
    Engine::Debug::LogWarning("Failed to download product Data " + _skuInfo->Id + ": " + failure);
    co_return std::nullopt;
}

Engine::Task<std::shared_ptr<TextureAsset>> SkuAssetAccessor::GetBoxImage(Engine::CancellationToken ct,
                                                                         std::int32_t width)
{
    const auto productData = co_await GetProductData(ct);
    // Missing product data or a missing image address throws, while a failed or cancelled image
    // download below returns null. Callers have to handle both.
    if (!productData || !productData->BoxImageUrl || productData->BoxImageUrl->empty())
        throw std::runtime_error("Failed to get product data for box image for sku: " + _skuInfo->Id);

    std::shared_ptr<TextureAsset> texture;
    std::string failure;
    try
    {
        auto asset = _requests->BoxImageTextureAsset(*productData->BoxImageUrl, _skuInfo->Id, width);
        if (!asset)
            co_return nullptr;
        // Compression is left to the end of this method, where a copy without mipmaps is made
        // first.
        asset->Args.IgnoreCompression = true;
        auto loaded = co_await RequestOperatorAsync::LoadEntity(asset, ct);
        texture = std::dynamic_pointer_cast<TextureAsset>(loaded);
    }
    catch (const Engine::OperationCanceledException&)
    {
        co_return nullptr;
    }
    catch (const std::exception& error)
    {
        failure = error.what();
    }
    if (!failure.empty())
    {
        Engine::Debug::LogWarning("Failed to download box image " + _skuInfo->Id + ": " + failure);
        co_return nullptr;
    }
    // A load that ends without an error can still carry no picture, so the texture is tested
    // before its size is read.
    if (!texture || !texture->Texture)
        co_return nullptr;

    const auto& loadedTexture = *texture->Texture;
    const int w = loadedTexture.width();
    const int h = loadedTexture.height();
    // Block compression works on 4 by 4 pixel blocks, so both sides must be multiples of 4: 512 x
    // 340 can go on, 510 x 340 cannot, as 510 leaves 2. An unfit image is returned uncompressed.
    if (w > 0 && h > 0 && w % 4 == 0 && h % 4 == 0 && VEXO::ModelSDK::Texture2DExtensions::IsFitForCompression(w, h))
    {
        auto copy = RecreateTextureWithoutMitmaps(loadedTexture);
        copy->Compress(true);
        // The compressed copy replaces the loaded texture inside the same asset, and the flag is
        // set with it so that asset and texture agree.
        texture->ForceTexture(std::move(copy));
        texture->Compressed = true;
    }
    co_return texture;
}

std::shared_ptr<Engine::Texture2D> SkuAssetAccessor::RecreateTextureWithoutMitmaps(const Engine::Texture2D& texture)
{
    // The last argument asks for no mipmap chain. Name, filter and wrap modes are carried over by
    // hand, so any other setting that matters has to be added here too.
    auto copy = std::make_shared<Engine::Texture2D>(texture.width(), texture.height(), Engine::TextureFormat::RGBA32,
                                                    false);
    copy->name = texture.name;
    copy->filterMode = texture.filterMode;
    copy->wrapModeU = texture.wrapModeU;
    copy->wrapModeV = texture.wrapModeV;
    copy->SetPixels32(texture.GetPixels32());
    copy->Apply(false);
    return copy;
}

bool SkuAssetAccessor::IsPowerOfTwoTexture(int width, int height)
{
    // Clearing the lowest set bit of a power of two leaves zero: 64 & 63 is 0, but 96 & 95 is 64.
    // The v > 0 test is needed because 0 would pass as well.
    auto powerOfTwo = [](int v) { return v > 0 && (v & (v - 1)) == 0; };
    return powerOfTwo(width) && powerOfTwo(height);
}

// ---- covers -----------------------------------------------------------------------------------

Engine::Task<void> SkuAssetAccessor::SaveSubModelCovers(std::vector<std::shared_ptr<SubModelInfo>> subModels,
                                                        Engine::CancellationToken ct, Engine::IProgress<float>* progress)
{
    EntityList batch;
    for (const auto& subModel : subModels)
    {
        if (!subModel || subModel->CoverUrl.empty())
            continue;
        // A cover for which no request can be made comes back null and is dropped by AddOnce, so
        // it does not stop the others.
        AddOnce(batch, OptionalSaved(_requests->TextureSubModelCoverAsset(subModel->Name, subModel->CoverUrl,
                                                                          _skuInfo->Id)));
    }
    auto loaded = co_await RequestOperatorAsync::LoadEntities(batch, progress, ct);
    // On disk now; later screens read them from there.
    UnloadAll(batch);
}

Engine::Task<void> SkuAssetAccessor::SaveAllSubModelCovers(Engine::CancellationToken ct,
                                                           Engine::IProgress<float>* progress)
{
    co_await SaveSubModelCovers(_skuInfo->SubModels, ct, progress);
    // Raises a cancellation that arrived during the batch, so that a normal return means the
    // caller did not cancel.
    ct.ThrowIfCancellationRequested();
}

std::vector<std::shared_ptr<Asset>> SkuAssetAccessor::CreateTextureAssetCovers(const std::string& subModelName,
                                                                              const std::vector<BIPath>& paths)
{
    std::vector<std::shared_ptr<Asset>> covers;
    for (const auto& path : paths)
    {
        // Paths without a request are left out, so the result can be shorter than the input and
        // must not be matched to it by index.
        if (auto asset = OptionalSaved(_requests->TextureCoverAsset(subModelName, path.Name, path.ImageUrl, _skuInfo->Id)))
            covers.push_back(std::move(asset));
    }
    return covers;
}

Engine::Task<SkuAssetAccessor::EntityList> SkuAssetAccessor::DownloadPathCovers(
    std::vector<std::shared_ptr<Asset>> covers, Engine::CancellationToken ct, Engine::IProgress<float>* progress)
{
    EntityList batch;
    for (const auto& cover : covers)
    {
        // Covers shipped in the streaming assets are loaded without asking the cache. Others are
        // loaded only if neither memory nor disk has them; the test itself decodes a cached one
        // into memory. With five covers, two shipped and one cached, four are loaded.
        if (IsUnderStreamingAssets(cover->Args.FullUrl) || !TextureIsAvailable(cover))
            AddOnce(batch, cover);
    }
    co_await RequestOperatorAsync::LoadEntities(std::move(batch), progress, ct);
    // Returns all the covers, including those that needed no download, in the order given.
    co_return EntityList(covers.begin(), covers.end());
}

Engine::Task<SkuAssetAccessor::EntityList> SkuAssetAccessor::SavePathCovers(std::shared_ptr<SubModelInfo> subModel,
                                                                           Engine::CancellationToken ct,
                                                                           Engine::IProgress<float>* progress)
{
    if (!subModel)
        co_return EntityList{};
    auto download = DownloadPathCovers(CreateTextureAssetCovers(subModel->Name, subModel->RecipePaths), ct, progress);
    co_return co_await download;
}

Engine::Task<SkuAssetAccessor::EntityList> SkuAssetAccessor::SavePathCovers(
    std::vector<std::pair<std::string, std::vector<BIPath>>> paths, Engine::CancellationToken ct,
    Engine::IProgress<float>* progress)
{
    // All groups are joined into one batch, so progress runs once over the whole set and a shared
    // asset object is loaded once.
    std::vector<std::shared_ptr<Asset>> covers;
    for (const auto& [name, list] : paths)
    {
        auto some = CreateTextureAssetCovers(name, list);
        covers.insert(covers.end(), some.begin(), some.end());
    }
    co_return co_await DownloadPathCovers(std::move(covers), ct, progress);
}

// ---- choice moments -------------------------------------------------------------------------

std::shared_ptr<Asset> SkuAssetAccessor::CreateChoiceTextureAsset(const std::string& url)
{
    return OptionalSaved(_requests->ChoiceTextureAsset(url));
}

Engine::Task<SkuAssetAccessor::EntityList> SkuAssetAccessor::DownloadChoiceMomentAssets(
    Engine::CancellationToken ct, Engine::IProgress<float>* progress)
{
    EntityList batch;
    for (const auto& subModel : _skuInfo->SubModels)
    {
        auto* enrichment = subModel->EnrichmentData();
        if (!enrichment || !enrichment->StoryChoices || enrichment->StoryChoices->empty())
            continue;
        // Only the first story choice of a sub-model is prepared; later ones are not requested
        // here.
        const auto& moment = enrichment->StoryChoices->front();
        if (!moment.BackgroundImageUrl.empty())
            AddOnce(batch, CreateChoiceTextureAsset(moment.BackgroundImageUrl));
        // Every choice gets an (optional) asset, whatever its address.
        for (const auto& choice : moment.Choices)
            AddOnce(batch, CreateChoiceTextureAsset(choice.ImageUrl));
    }
    co_return co_await RequestOperatorAsync::LoadEntities(std::move(batch), progress, ct);
}

// ---- additional textures --------------------------------------------------------------------

Engine::Task<void> SkuAssetAccessor::SaveAdditionalTextures(Engine::CancellationToken ct,
                                                            Engine::IProgress<float>* progress)
{
    // The three downloads run one after another. An exception from one keeps the following ones
    // from starting, and each receives the same progress object for its own batch.
    co_await DownloadPathVideoCovers(ct, progress);
    co_await DownloadEoahVideoCovers(ct, progress);
    co_await DownloadFranchiseTextures(ct, progress);
}

Engine::Task<void> SkuAssetAccessor::DownloadPathVideoCovers(Engine::CancellationToken ct,
                                                             Engine::IProgress<float>* progress)
{
    EntityList batch;
    for (const auto& subModel : _skuInfo->SubModels)
    {
        auto* enrichment = subModel->EnrichmentData();
        if (!enrichment)
            continue;
        for (const auto& path : enrichment->Paths)
        {
            // Only paths with an end-on-a-high video have a cover to fetch.
            if (!path.EndOnAHighVideo)
                continue;
            AddOnce(batch, OptionalSaved(_requests->PathVideoTextureCoverAsset(
                               subModel->VxId, path.Name, path.EndOnAHighVideo->CoverImage, _skuInfo->Id)));
        }
    }
    co_await RequestOperatorAsync::LoadEntities(std::move(batch), progress, ct);
}

Engine::Task<void> SkuAssetAccessor::DownloadEoahVideoCovers(Engine::CancellationToken ct,
                                                             Engine::IProgress<float>* progress)
{
    EntityList batch;
    for (const auto& subModel : _skuInfo->SubModels)
    {
        if (subModel->AssemblyPathVideoCoverUrl.empty())
            continue;
        auto asset = OptionalSaved(
            _requests->PathVideoTextureAsset(subModel->VxId, subModel->AssemblyPathVideoCoverUrl, _skuInfo->Id));
        // The asset is also kept on the sub-model, so its cover can be reached after the batch.
        // For that reason this batch is not unloaded, unlike the theme textures.
        subModel->AssemblyPathVideoCoverAsset = asset;
        AddOnce(batch, asset);
    }
    co_await RequestOperatorAsync::LoadEntities(std::move(batch), progress, ct);
}

Engine::Task<void> SkuAssetAccessor::DownloadFranchiseTextures(Engine::CancellationToken ct,
                                                               Engine::IProgress<float>* progress)
{
    EntityList batch;
    // Spans all sub-models, and compares addresses where AddOnce compares objects.
    std::unordered_set<std::string> requested;
    for (const auto& subModel : _skuInfo->SubModels)
    {
        if (!subModel->StyledThemeAsset || subModel->StyledThemeAsset->JsonText.empty())
            continue;
        // A theme that does not read fails the operation.
        const auto theme = FranchiseData::FromJson(subModel->StyledThemeAsset->JsonText);
        // Pointers to the optional members are listed, which avoids copying each of them.
        for (const auto* hosted : {&theme.CypBackgroundTexture, &theme.HoymBackgroundTexture, &theme.BackgroundTexture,
                                   &theme.SliderHandleTexture, &theme.ProgressBarTexture})
        {
            // The insert stands last, so only a non-empty address is recorded and a repeated one
            // is skipped. Two sub-models with the same background lead to one request.
            if (!hosted->has_value() || (*hosted)->ImageUrl.empty() || !requested.insert((*hosted)->ImageUrl).second)
                continue;
            AddOnce(batch, OptionalSaved(_requests->FranchiseTextureAsset((*hosted)->ImageUrl)));
        }
    }
    // Passed as a copy and not moved, because the same list is unloaded on the next line. The
    // textures are wanted on disk, not in memory.
    co_await RequestOperatorAsync::LoadEntities(batch, progress, ct);
    UnloadAll(batch);
}

// ---- enrichment assets ----------------------------------------------------------------------

Engine::Task<SkuAssetAccessor::EnrichmentAssetPairs> SkuAssetAccessor::LoadEnrichmentAssets(
    Engine::CancellationToken ct, Engine::IProgress<float>* progress)
{
    EnrichmentAssetPairs pairs;
    for (const auto& subModel : _skuInfo->SubModels)
    {
        auto* enrichment = subModel->EnrichmentData();
        if (!enrichment || !enrichment->Configuration)
            continue;
        // Sub-models are handled one at a time, so a failure in one ends the whole load and the
        // pairs gathered so far are not returned.
        auto some = co_await DownloadEnrichmentAssets(*enrichment->Configuration, ct, progress);
        pairs.insert(pairs.end(), some.begin(), some.end());
    }
    co_return pairs;
}

Engine::Task<SkuAssetAccessor::EnrichmentAssetPairs> SkuAssetAccessor::DownloadEnrichmentAssets(
    const Enrichment::EnrichmentConfiguration& configuration, Engine::CancellationToken ct,
    Engine::IProgress<float>* progress)
{
    // The configuration arrives by reference and is read only before the first wait. Keep it that
    // way, since it belongs to enrichment that a disposal releases.
    EnrichmentAssetPairs pairs;
    if (configuration.ColorTheme && !configuration.ColorTheme->CypBackgroundImageName.empty())
    {
        auto asset = _requests->SkuTextureAsset(configuration.ColorTheme->CypBackgroundImageName, _skuInfo->Id);
        if (asset)
            asset->Args.SaveToDisk = true;
        // The pair is added even when the asset is null, so that the check below can name what is
        // missing. Unlike the covers, these assets are not marked optional.
        pairs.emplace_back(configuration.ColorTheme->CypBackgroundImageName, asset);
    }
    if (!configuration.AmbientMusic.empty())
    {
        auto asset = _requests->AudioAsset(configuration.AmbientMusic);
        if (asset)
            asset->Args.SaveToDisk = true;
        pairs.emplace_back(configuration.AmbientMusic, asset);
    }
    EntityList batch;
    for (const auto& [name, asset] : pairs)
    {
        // Thrown before the batch starts, so a single impossible request means that nothing is
        // downloaded.
        if (!asset)
            throw std::runtime_error("No request can be made for the enrichment asset " + name);
        AddOnce(batch, asset);
    }
    co_await RequestOperatorAsync::LoadEntities(std::move(batch), progress, ct);
    co_return pairs;
}

// ---- story data -------------------------------------------------------------------------------

Engine::Task<void> SkuAssetAccessor::LoadStoryData(Engine::CancellationToken ct, Engine::IProgress<float>*)
{
    // The story paths are gathered before the first download: the product may be disposed while
    // a draft loads, which releases the enrichments (the copies share their story items).
    std::vector<Enrichment::StoryData> paths;
    for (const auto& subModel : _skuInfo->SubModels)
    {
        auto* enrichment = subModel ? subModel->EnrichmentData() : nullptr;
        if (enrichment)
            paths.insert(paths.end(), enrichment->Paths.begin(), enrichment->Paths.end());
    }
    std::vector<std::shared_ptr<PathStoryDraft>> drafts;
    for (auto& path : paths)
    {
        PathStoryDraftArgs args;
        // The gathered copy is moved into the draft, so the paths list must not be read after this
        // loop.
        args.StoryData = std::move(path);
        args.SkuId = _skuInfo->Id;
        auto draft = std::make_shared<PathStoryDraft>(_assetProvider, std::move(args));
        drafts.push_back(draft);
        // Drafts load strictly in turn. The list keeps its own reference, as the one passed here
        // is given away.
        co_await RequestOperatorAsync::LoadEntity(std::move(draft), ct);
    }
    // Theme data is fetched in a second pass, once every draft has loaded; a draft that fails
    // above therefore prevents all theme downloads.
    for (const auto& draft : drafts)
        co_await draft->DownloadFranchiseStyleThemesData(_assetProvider, ct, nullptr);
}

}  // namespace ZORVPlatform
