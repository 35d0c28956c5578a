/*
 * Loads the brick, sticker and exploded-part assets of one sub-build and returns an accessor over
 * them. Callers name a sub-build or pass it in, and both ways end in LoadSubBuildDraft, which
 * fills a draft with bags and look-alike bricks, starts its request and polls it to the end. The
 * draft's recipe stage has to run before its data stage, which turns the collected bricks into
 * drafts and lists them for download. The bricks belong to the sub-model's instruction model,
 * which may be released during a wait, so the load checks for that before it reads the model
 * again.
 */
#include "engine/scene/GameObject.h"

#include "platform/directing/Loaders/SubBuildLoader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "engine/io/Path.h"
#include "engine/scene/Resources.h"
#include "instructions/BrickExtensions.h"
#include "instructions/Flow/BiFlowHelper.h"
#include "instructions/Queries/BrickQueries.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Assets/RequestOperatorAsync.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Bundles/BundleAssetProvider.h"
#include "modelsdk/Bundles/BundleAssets.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Model/BrickStore.h"
#include "modelsdk/Model/StickerDraft.h"
#include "platform/loading/Product/PlatformLoadingException.h"
#include "platform/loading/Providers/ZorvAssetProvider.h"

namespace ZORVPlatform::Loaders::SubBuildLoader
{

namespace
{
using VEXO::ModelSDK::BrickExtensions;
using VEXO::ModelSDK::CompoundEntity;
using VEXO::ModelSDK::Entity;
using VEXO::ModelSDK::RequestOperator;
using VEXO::ModelSDK::RequestOperatorAsync;
using VEXO::ModelSDK::SubBuildExtensions;
using VEXO::ModelSDK::VEXOLogger;
using VEXO::QUIBLib::Brick;
using VEXO::QUIBLib::BuildingExperienceExtensions;
using VEXO::QUIBLib::SubBuild;

constexpr const char* kLoadersCategory = "ZORVPlatform.Loaders";
constexpr const char* kApplicationCategory = "ZORVCore.ZORVApplication";

// Passing takes both tests. The four extra characters have a meaning of their own in an address,
// so "12_7" can pass while "12?7" and "12%7" cannot, whatever the file name check says.
bool IsPlainName(const std::string& name)
{
    return Engine::Path::IsSafeFileName(name) && name.find_first_of("?#%:") == std::string::npos;
}

// The distinct entities in first-seen order.
CompoundEntity::EntityArray Distinct(const CompoundEntity::EntityArray& entities)
{
    CompoundEntity::EntityArray list;
    std::unordered_set<const Entity*> seen;
    for (const auto& entity : entities)
    {
        // Null entries are dropped too. Entities are compared by address, so two separate objects
        // with equal content both stay.
        if (entity && seen.insert(entity.get()).second)
            list.push_back(entity);
    }
    return list;
}

// A design id written in decimal; none (with a warning) for anything else, so one bad entry of
// the element data does not fail the load.
std::optional<std::int64_t> ParseDesignId(const std::string& text)
{
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The parse stops at the first character that is no digit, so "12a" yields 12 but leaves ptr
    // short of the end and is refused. A number too large for 64 bits is refused through ec.
    if (text.empty() || ec != std::errc{} || ptr != end)
    {
        VEXOLogger::LogWarning(kLoadersCategory, "Conflicting element id '{0}' is not a design id; skipped", text);
        return std::nullopt;
    }
    return value;
}

// Two progress values differ by less than a float's resolution at their size.
bool Approximately(float a, float b)
{
    // The tolerance grows with the values: around 0.5 it is 0.0000005. The tiny fixed floor
    // matters at zero, where the scaled part is 0 and two equal zeros would otherwise not count as
    // alike, so an idle load would report 0 on every poll.
    const float scale = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(b - a) < std::max(0.000001f * scale, std::numeric_limits<float>::denorm_min() * 8.0f);
}

// A sub-build's parent is the step that mounts it. A sub-build without one has no such step to
// take multibuild bricks from, and the list stays as it was.
void AppendMountedMultiBuildBricks(const SubBuild& subBuild, std::vector<Brick*>& bricks)
{
    if (!subBuild.Parent)
        return;
    for (Brick* brick : VEXO::QUIBLib::StepExtensions::GetBricksFromMultibuilds(*subBuild.Parent))
        bricks.push_back(brick);
}
}  // namespace

// The configuration with the id "default" wins wherever it stands in the list; failing that, the
// first one is used. Null means no element data or no configurations. The result points into the
// element data, so it must not outlive them.
const ConflictingElementsConfiguration* SubBuildLoader::LookAlikeConfiguration(const ElementsData* elements)
{
    if (!elements || elements->ConflictingElements.Configurations.empty())
        return nullptr;
    for (const auto& configuration : elements->ConflictingElements.Configurations)
    {
        if (configuration.Id == "default")
            return &configuration;
    }
    return &elements->ConflictingElements.Configurations.front();
}

// ---- explosions -----------------------------------------------------------------------------

ExplosionsDraft::ExplosionsDraft(std::shared_ptr<VEXO::ModelSDK::AssetProvider> provider, SubBuild* pathBI)
    : CompoundEntity(std::move(provider), true), PathBI(pathBI)
{
}

float ExplosionsDraft::Progress()
{
    // The list is unset until the data stage has run, and that counts as no progress.
    return dataEntities ? RequestOperator::GetNormalizedEntityProgress(&*dataEntities) : 0.0f;
}

void ExplosionsDraft::PopulateBaseEntities()
{
    // Nothing has to load ahead of the data entities, so the list is set but empty.
    baseEntities = EntityArray{};
}

// Gathers the variants that PopulateDataEntities turns into asset requests, so it has to run
// first. Without a sub-build the list is empty and nothing is requested.
void ExplosionsDraft::ReadRecipe()
{
    _variants = PathBI ? SubBuildExtensions::GetVariantsInSteps(PathBI) : std::vector<VEXO::QUIBLib::Identifier>{};
    // The mounting step's view shows this sub-build's exploded parts too.
    if (PathBI && PathBI->Parent && PathBI->Parent->View)
    {
        for (auto* explode : PathBI->Parent->View->Explosions)
            SubBuildExtensions::AddVariants(_variants, explode);
    }
}

void ExplosionsDraft::PopulateDataEntities()
{
    using VEXO::ModelSDK::Assets::AssetCache;
    using VEXO::ModelSDK::Assets::BrickGeometryAsset;
    // Each variant is asked for by its id as text and its revision, with an empty revision where
    // the variant has none.
    std::vector<VEXO::ModelSDK::Assets::AssetDescription> descriptions;
    for (const auto& variant : _variants)
        descriptions.emplace_back(std::to_string(variant.Id), variant.Revision.value_or(""));
    EntityArray list;
    if (!descriptions.empty())
    {
        std::vector<std::shared_ptr<VEXO::ModelSDK::Asset>> assets;
        // With a provider the assets come through the bundle provider; without one the cache is
        // asked through the overload that takes none.
        if (assetProvider)
            assets = AssetCache::GetAddBundleAssets<BrickGeometryAsset,
                                                    VEXO::ModelSDK::Providers::BundleAssetProvider<BrickGeometryAsset>>(
                *assetProvider, descriptions);
        else
            assets = AssetCache::GetAddBundleAssets<BrickGeometryAsset>(false, descriptions, nullptr);
        list.assign(assets.begin(), assets.end());
    }
    // Variants that resolve to one shared asset leave a single entry, and assets that came back
    // null leave none.
    dataEntities = Distinct(list);
}

// ---- the sub-build draft ----------------------------------------------------------------------

SubBuildDraft::SubBuildDraft(std::shared_ptr<VEXO::ModelSDK::AssetProvider> provider, VEXO::QUIBLib::SubBuild* subBuild,
                             std::string skuId, std::string vxId, std::string modelRevision)
    : CompoundEntity(std::move(provider), false), SubBuild(subBuild), _skuId(std::move(skuId)),
      _vxId(std::move(vxId)), _modelRevision(std::move(modelRevision))
{
    // The brick list is gathered once, here, and only AddConflictingBricks extends it later. With
    // a null sub-build it stays empty, and the data stage then makes no brick drafts at all, not
    // even for bags.
    if (SubBuild)
    {
        _bricks = SubBuildExtensions::GetBricks(SubBuild);
        AppendMountedMultiBuildBricks(*SubBuild, _bricks);
    }
}

// Keeps the first MAX_BRICK_COUNT bricks of the bag and ignores the rest. Bags are keyed by
// number, so a second bag numbered 3 replaces the bricks of the first. The empty entry in
// BagBricksMap gives a bag its place there even if it turns out to hold no bricks. Call this
// before the load starts, since the data stage reads the result.
void SubBuildDraft::AddBag(const VEXO::QUIBLib::Bag& bag)
{
    std::vector<Brick*> bricks(bag.Bricks.begin(),
                               bag.Bricks.begin() + std::min<std::size_t>(bag.Bricks.size(), MAX_BRICK_COUNT));
    _bagBricks[bag.Number] = std::move(bricks);
    BagBricksMap[bag.Number] = {};
}

// Must run before the data stage, which makes the drafts from this list. A brick that is already
// listed does no harm: its map entry is set again and the repeated draft is dropped by Distinct.
void SubBuildDraft::AddConflictingBricks(const std::vector<Brick*>& conflictingBricks)
{
    _bricks.insert(_bricks.end(), conflictingBricks.begin(), conflictingBricks.end());
}

std::pair<std::string, std::string> SubBuildDraft::StickerSheetId(const Brick& brick) const
{
    // The pair is the sheet's name and its revision. Sku "100", vx id "2" and sheet 7 give
    // "100_2_7"; model revision "5" and sheet revision "3" give "5_3", or "5_" when the sheet has
    // no revision.
    const VEXO::QUIBLib::Identifier sheet = BrickExtensions::GetStickerSheet(brick);
    return {_skuId + "_" + _vxId + "_" + std::to_string(sheet.Id), _modelRevision + "_" + sheet.Revision.value_or("")};
}

float SubBuildDraft::Progress()
{
    if (!dataEntities)
        return 0.0f;
    // Held at 0.9 even when every entity has loaded: the unload of unused assets and a last wait
    // still follow, and LoadSubBuildDraft reports 1.0 itself after them.
    return std::clamp(RequestOperator::GetNormalizedEntityProgress(&*dataEntities), 0.0f, 0.9f);
}

// Each sticker draft asks for its own sheet (one asset per sheet id through the asset cache), so
// a sticker brick that reaches the draft only through a bag has its sheet too.
void SubBuildDraft::PopulateBaseEntities()
{
    baseEntities = EntityArray{};
}

void SubBuildDraft::ReadRecipe()
{
    // Made in this stage so that it exists when PopulateDataEntities adds it to the entities to
    // load.
    ExplosionDraft = std::make_shared<ExplosionsDraft>(assetProvider, SubBuild);
}

// Returns the draft stored under the brick's key, or makes one and stores it. Bricks with equal
// keys therefore share a draft, built from whichever of them came first, and a brick that is both
// in the path and in a bag is not requested twice.
std::shared_ptr<VEXO::ModelSDK::Model::BrickDraft> SubBuildDraft::ProcessBrick(Brick* brick)
{
    using VEXO::ModelSDK::Model::BrickDraft;
    using VEXO::ModelSDK::Model::StickerDraft;
    namespace Storage = VEXO::ModelSDK::Storage;
    const std::string key = Storage::BrickStore::DraftKey(*brick);
    std::shared_ptr<BrickDraft> draft;
    if (Storage::BrickStore::GetBrickDraft(key, draft) && draft)
        return draft;
    if (BrickExtensions::IsStickerBrick(*brick))
    {
        auto sheetId = StickerSheetId(*brick);
        // The ids come from content and end up in the sheet's address: plain names only.
        if (!IsPlainName(sheetId.first) || !IsPlainName(sheetId.second))
        {
            // The message names the part that failed; the second is named only when the first is
            // plain.
            VEXOLogger::LogError(kLoadersCategory, "Unsafe path from content rejected: '{0}'",
                                 IsPlainName(sheetId.first) ? sheetId.second : sheetId.first);
            // The brick still gets a draft, so the maps have an entry for it, but the draft is
            // given no provider.
            draft = std::make_shared<StickerDraft>(nullptr, std::move(sheetId), brick);
        }
        else
            draft = std::make_shared<StickerDraft>(assetProvider, std::move(sheetId), brick);
    }
    else
        draft = std::make_shared<BrickDraft>(assetProvider, brick);
    Storage::BrickStore::AddBrickDraft(key, draft);
    return draft;
}

// Fills BricksMap and BagBricksMap and collects the same drafts as the entities to load. Null
// bricks are skipped in both loops. Path bricks come first, then bags in the order of their map,
// and the explosion draft goes last.
void SubBuildDraft::PopulateDataEntities()
{
    EntityArray list;
    if (SubBuild)
    {
        for (Brick* brick : _bricks)
        {
            if (!brick)
                continue;
            auto draft = ProcessBrick(brick);
            BricksMap[brick] = draft;
            list.push_back(draft);
        }
        for (auto& [number, bricks] : _bagBricks)
        {
            auto& infos = BagBricksMap[number];
            for (Brick* brick : bricks)
            {
                if (!brick)
                    continue;
                auto draft = ProcessBrick(brick);
                // Bag entries are appended, not assigned by key as in BricksMap, so a brick listed
                // twice in its bag appears twice here with the same draft.
                infos.push_back({brick, draft});
                list.push_back(draft);
            }
        }
    }
    // The store only serves to share drafts between the two loops above. Left filled, it would
    // hand a later load drafts built from this load's bricks, which may be released by then.
    VEXO::ModelSDK::Storage::BrickStore::ClearStore();
    list = Distinct(list);
    if (ExplosionDraft)
        list.push_back(ExplosionDraft);
    dataEntities = std::move(list);
}

// Only logs. The error itself reaches the caller through the load task's result in
// LoadSubBuildDraft.
void SubBuildDraft::OnComplete()
{
    if (IsFailedData() || IsFailedNetwork())
        VEXOLogger::LogInfo(kApplicationCategory, "Couldn't download brick data for BI");
}

// ---- the accessor -----------------------------------------------------------------------------

SubBuildAssetsAccessor::SubBuildAssetsAccessor(
    std::shared_ptr<SubBuildDraft> subBuildDraft,
    VEXO::QUIBLib::IdentityMap<VEXO::QUIBLib::Brick, VEXO::QUIBLib::Bag*> brickBagMapping)
    : Draft(std::move(subBuildDraft)), BagMapping(std::move(brickBagMapping))
{
}

// Counts the steps of the sub-build and, recursively, of those mounted in its steps, each times
// its multiplier. Five steps, one of which mounts a three-step sub-build with multiplier 2, give 5
// + 3 * 2 = 11. Null steps count in the size but are not descended into, and a null child adds 0.
int SubBuildAssetsAccessor::GetStepCount(const SubBuild* subBuild)
{
    if (!subBuild)
        return 0;
    int count = static_cast<int>(subBuild->Steps.size());
    for (const auto* step : subBuild->Steps)
    {
        if (!step)
            continue;
        for (const auto* child : step->SubBuilds)
            count += GetStepCount(child) * (child ? child->Multiplier() : 1);
    }
    return count;
}

// ---- the loader -------------------------------------------------------------------------------

SubBuildLoader::SubBuildLoader(SubBuildLoaderArgs args) : _args(std::move(args))
{
    // Without global data there is no element data either: the look-alike search then finds no
    // configuration and returns an empty list.
    if (_args.GlobalDataAccessor)
    {
        _provider = _args.GlobalDataAccessor->ZorvAssetProvider;
        _elements = _args.GlobalDataAccessor->AdditionalBrickData;
    }
}

// A value set in the arguments wins over the enrichment, even when it is false. With neither, bags
// stay enabled.
bool SubBuildLoader::DisableBags(const Enrichment::EnrichmentDataModel* enrichment) const
{
    if (_args.DisableBags)
        return *_args.DisableBags;
    return enrichment ? enrichment->DisableBags : false;
}

// Resolves a name in one of three ways. The modular path name means the root of the first
// instruction, and only then is `ranges` overwritten. With an instruction graph, the name has to
// equal that of some instruction's root. Otherwise it is searched among the top-level sub-builds
// of the first instruction. Null means not found, which LoadSubBuild turns into an exception.
SubBuild* SubBuildLoader::FindSubBuild(const std::string& subBuildName,
                                       std::vector<VEXO::QUIBLib::VisibilityRange*>& ranges)
{
    auto* experience = _args.SubModel ? _args.SubModel->BuildingExperience() : nullptr;
    if (!experience || experience->BuildingInstructions.empty())
        return nullptr;
    auto* first = experience->BuildingInstructions.front();
    if (subBuildName == MODULAR_PATH_NAME)
    {
        if (!first)
            return nullptr;
        ranges = first->VisibilityRanges;
        return first->RootSubBuild;
    }
    if (VEXO::QUIBLib::BiFlowHelper(experience).HasBIGraph())
    {
        for (auto* instruction : experience->BuildingInstructions)
        {
            if (instruction && instruction->RootSubBuild && instruction->RootSubBuild->Name == subBuildName)
                return instruction->RootSubBuild;
        }
        return nullptr;
    }
    return first ? SubBuildExtensions::GetTopLevelSubBuild(first->RootSubBuild, subBuildName) : nullptr;
}

Engine::Task<std::shared_ptr<IAssetAccessor>> SubBuildLoader::LoadSubBuild(
    std::string subBuildName, std::vector<VEXO::QUIBLib::VisibilityRange*> visibilityRanges,
    Engine::CancellationToken cancellationToken, Engine::IProgress<float>* progress)
{
    // This has to come before the ranges are moved into the load: for the modular path name it
    // replaces the caller's ranges with the instruction's own.
    SubBuild* subBuild = FindSubBuild(subBuildName, visibilityRanges);
    auto load = LoadSubBuild(subBuild, std::move(visibilityRanges), std::move(cancellationToken), progress);
    auto accessor = co_await load;
    co_return accessor;
}

// The same load for a caller that already holds the sub-build. It awaits the result instead of
// passing the task on because the two tasks differ in type: the accessor becomes an IAssetAccessor
// on return.
Engine::Task<std::shared_ptr<IAssetAccessor>> SubBuildLoader::LoadSubBuildAccessor(
    SubBuild* subBuild, std::vector<VEXO::QUIBLib::VisibilityRange*> visibilityRanges,
    Engine::CancellationToken cancellationToken, Engine::IProgress<float>* progress)
{
    auto load = LoadSubBuild(subBuild, std::move(visibilityRanges), std::move(cancellationToken), progress);
    auto accessor = co_await load;
    co_return accessor;
}

Engine::Task<std::shared_ptr<SubBuildAssetsAccessor>> SubBuildLoader::Load(Engine::CancellationToken cancellationToken,
                                                                           Engine::IProgress<float>* progress)
{
    return LoadRootSubBuild(std::move(cancellationToken), progress);
}

Engine::Task<std::shared_ptr<SubBuildAssetsAccessor>> SubBuildLoader::LoadRootSubBuild(
    Engine::CancellationToken cancellationToken, Engine::IProgress<float>* progress)
{
    std::vector<VEXO::QUIBLib::VisibilityRange*> ranges;
    // The lookup also fills the ranges, so root and ranges come from the same instruction. If
    // there is no experience the root is null, and the load fails on that.
    SubBuild* root = FindSubBuild(MODULAR_PATH_NAME, ranges);
    return LoadSubBuild(root, std::move(ranges), std::move(cancellationToken), progress);
}

Engine::Task<std::shared_ptr<SubBuildAssetsAccessor>> SubBuildLoader::LoadSubBuild(
    SubBuild* subBuildToLoad, std::vector<VEXO::QUIBLib::VisibilityRange*> visibilityRanges,
    Engine::CancellationToken cancellationToken, Engine::IProgress<float>* progress)
{
    // Without a sub-model there is no product to read the bags, enrichment and version from.
    if (!subBuildToLoad || !_args.SubModel)
    {
        // A name that FindSubBuild could not resolve arrives here as null, so an unknown name and
        // a missing product end in the same exception.
        VEXOLogger::LogWarning(kLoadersCategory, "Problem loading steps for path");
        throw SkuLoadFailedException();
    }
    auto load = LoadSubBuildDraft(subBuildToLoad, std::move(visibilityRanges), std::move(cancellationToken), progress);
    auto accessor = co_await load;
    co_return accessor;
}

// Fills the draft, starts the request, polls it, waits for unused assets to unload and then builds
// the accessor. A cancelled token and a released instruction model both end in
// OperationCanceledException, while a failed download throws its own error.
Engine::Task<std::shared_ptr<SubBuildAssetsAccessor>> SubBuildLoader::LoadSubBuildDraft(
    SubBuild* subBuild, std::vector<VEXO::QUIBLib::VisibilityRange*> visibilityRanges,
    Engine::CancellationToken cancellationToken, Engine::IProgress<float>* progress)
{
    // The loader may be let go while the load runs: everything read from it after the first wait
    // is taken now, and the sub-model is held by the load itself.
    const std::shared_ptr<SubModelInfo> heldSubModel = _args.SubModel;
    auto& subModel = *heldSubModel;
    auto* enrichment = subModel.EnrichmentData();
    auto* experience = subModel.BuildingExperience();
    const bool disableBags = DisableBags(enrichment);
    auto draft = std::make_shared<SubBuildDraft>(_provider, subBuild, _args.SkuId, subModel.VxId, subModel.Revision);
    if (experience)
    {
        for (auto* bag : BuildingExperienceExtensions::GetBags(*experience))
        {
            if (bag)
                draft->AddBag(*bag);
        }
    }
    if (_args.EnableConflictingElements)
        draft->AddConflictingBricks(GetConflictingBricksForPath(subBuild));

    // The product's owner may dispose the product while the load waits (an experience disposed
    // mid-load does): the sub-model then lets its instruction model go, and with it the sub-build
    // and every brick the draft loads. The load stops its downloads and ends as cancelled then,
    // reading nothing of the released model.
    const auto released = [&heldSubModel, experience]
    { return heldSubModel->BuildingExperience() != experience; };

    // From here on the pipeline may read the draft's brick lists, so bags and conflicting bricks
    // have to be in by now. The token is passed as a copy because the polling below still uses it.
    auto loadTask = RequestOperatorAsync::LoadEntity(draft, cancellationToken);
    // The draft is stopped inside that dispose, before the request pipeline runs another of its
    // stages over the released bricks (the polls below come up to 100 ms later).
    auto stopOnRelease = heldSubModel->ReleasedToken().Register(
        [weak = std::weak_ptr<SubBuildDraft>(draft)]
        {
            // The weak handle keeps the callback from holding the draft alive, and the operator is
            // touched only while an instance of it exists.
            if (auto locked = weak.lock(); locked && RequestOperator::HasInstance())
                RequestOperator::Instance().StopEntities({locked});
        });
    float reported = 0.0f;
    bool cancelled = false;
    while (!loadTask.IsCompleted())
    {
        // Looked at before the draft's progress is read, on every round, since the model may have
        // been released during the last wait.
        if (released())
        {
            if (RequestOperator::HasInstance())
                RequestOperator::Instance().StopEntities({draft});
            cancelled = true;
            break;
        }
        // The draft is not stopped by hand here, as it is on release, because the request was
        // given this same token.
        if (cancellationToken.IsCancellationRequested())
        {
            cancelled = true;
            break;
        }
        const float value = draft->Progress();
        // A value is reported only when it changed: 0.4 read on three polls in a row is reported
        // once. As the last value starts at 0, nothing is reported while the progress is still 0.
        if (!Approximately(value, reported))
        {
            if (progress)
                progress->Report(value);
            reported = value;
        }
        // A cancellation during the wait ends the polling like one seen above: the unused-asset
        // unload is still started.
        auto wait = Engine::Delay(SUBBUILD_PROGRESS_POLLING_RATE_MILLISECONDS, cancellationToken, true);
        try
        {
            co_await wait;
        }
        catch (const Engine::OperationCanceledException&)
        {
            cancelled = true;
        }
        if (cancelled)
            break;
    }
    // Started whether or not the load was cancelled, but only a load that goes on waits for it to
    // finish.
    auto unload = Engine::Resources::UnloadUnusedAssets();
    if (cancelled)
        throw Engine::OperationCanceledException();
    // A null operation skips the wait. Unlike in the polling loop, a cancellation during this wait
    // is not caught, and it ends the load at once.
    while (unload && !unload->isDone())
    {
        auto wait = Engine::Delay(SUBBUILD_PROGRESS_POLLING_RATE_MILLISECONDS, cancellationToken, true);
        co_await wait;
    }
    auto settle = Engine::Delay(SUBBUILD_PROGRESS_POLLING_RATE_MILLISECONDS, cancellationToken, true);
    co_await settle;
    // Neither the unload loop nor the last wait looks for a release, so this check covers them
    // both before anything of the model is read.
    if (released())
        throw Engine::OperationCanceledException();
    // The download's own error, when it failed.
    (void)loadTask.Result();
    if (progress)
    {
        // A failed download has thrown just above, so 1.0 is reported only for a load that
        // succeeded.
        progress->Report(1.0f);
        // The receiver may dispose the product on hearing the load is done: the accessor below
        // reads the instruction model, which is gone then.
        if (released())
            throw Engine::OperationCanceledException();
    }

    std::vector<Brick*> keys;
    keys.reserve(draft->BricksMap.size());
    // The keys follow the draft's brick list, not the order of the map, and take in only bricks
    // that have an entry in BricksMap. Bricks that came in through a bag alone are not among them.
    for (Brick* brick : draft->Bricks())
    {
        if (brick && draft->BricksMap.count(brick))
            keys.push_back(brick);
    }
    // The experience pointer was taken before the waits; it may be used here because the last
    // release check found the sub-model still holding the same one.
    auto mapping = experience ? BuildingExperienceExtensions::GetBrickBagMapping(*experience, keys)
                              : VEXO::QUIBLib::IdentityMap<Brick, VEXO::QUIBLib::Bag*>{};
    auto accessor = std::make_shared<SubBuildAssetsAccessor>(draft, std::move(mapping));
    accessor->VisibilityRanges = std::move(visibilityRanges);
    accessor->BiKordLVersion = subModel.KordlVersion();
    // Only the first of the story choices is handed on; without any, the accessor keeps its
    // default.
    if (enrichment && enrichment->StoryChoices && !enrichment->StoryChoices->empty())
        accessor->Choices = enrichment->StoryChoices->front();
    accessor->DisableBags = disableBags;
    co_return accessor;
}

std::vector<Brick*> SubBuildLoader::GetConflictingBricksForPath(SubBuild* pathSubBuild) const
{
    // Without an experience there are no instructions to search, so nothing is added to the draft.
    auto* experience = _args.SubModel ? _args.SubModel->BuildingExperience() : nullptr;
    if (!experience)
        return {};
    return GetConflictingBricksForPath(_elements.get(), *experience, pathSubBuild);
}

// For each path brick, finds bricks of the designs it can be confused with that lie in the same
// bag. Say conflict 10 lists 11 and conflict 11 lists 10: a path brick of design 10 in bag 3 leads
// to the first brick of design 11 in bag 3, wherever in the instructions it is. At most one brick
// is taken per look-alike design and bag. The result follows the order of the path bricks and
// holds no brick twice.
std::vector<Brick*> SubBuildLoader::GetConflictingBricksForPath(const ElementsData* elements,
                                                                const VEXO::QUIBLib::BuildingExperience& experienceRef,
                                                                SubBuild* pathSubBuild)
{
    std::vector<Brick*> result;
    const auto* configuration = LookAlikeConfiguration(elements);
    const auto* experience = &experienceRef;
    if (!configuration || !pathSubBuild)
        return result;

    struct ParsedConflict
    {
        std::int64_t key = 0;
        std::vector<std::int64_t> lookAlikes;
    };
    // Design ids come from downloads: they hash seeded (the library's hash of an integer is the
    // integer, so ids a bucket count apart would share a bucket).
    std::vector<ParsedConflict> conflicts;
    std::unordered_set<std::int64_t, VEXO::QUIBLib::NumberHash> lookAlikeSet;
    for (const auto& conflict : configuration->Conflicts)
    {
        // An unreadable id here drops the conflict with all its look-alikes; one in the inner loop
        // drops only that look-alike.
        const auto key = ParseDesignId(conflict.Id);
        if (!key)
            continue;
        ParsedConflict parsed{*key, {}};
        for (const auto& brick : conflict.Bricks)
        {
            if (const auto id = ParseDesignId(brick.Id))
            {
                parsed.lookAlikes.push_back(*id);
                lookAlikeSet.insert(*id);
            }
        }
        conflicts.push_back(std::move(parsed));
    }

    std::vector<Brick*> pathBricks;
    for (Brick* brick : SubBuildExtensions::GetBricks(pathSubBuild))
    {
        // A path brick is considered only if some conflict lists its design as a look-alike.
        // Having a conflict entry of its own is checked further down.
        if (brick && lookAlikeSet.count(brick->Design.Id))
            pathBricks.push_back(brick);
    }
    std::vector<Brick*> candidates;
    std::unordered_set<const Brick*> seenCandidates;
    for (auto* instruction : experience->BuildingInstructions)
    {
        if (!instruction || !instruction->RootSubBuild)
            continue;
        for (Brick* brick : SubBuildExtensions::GetBricks(instruction->RootSubBuild))
        {
            // The path's own bricks can be candidates as well. The insert comes last in the
            // condition, so only bricks of a listed design are recorded as seen.
            if (brick && lookAlikeSet.count(brick->Design.Id) && seenCandidates.insert(brick).second)
                candidates.push_back(brick);
        }
    }
    const auto candidateBags = BuildingExperienceExtensions::GetBrickBagMapping(*experience, candidates);
    const auto pathBags = BuildingExperienceExtensions::GetBrickBagMapping(*experience, pathBricks);
    // A brick without a bag yields null, and null serves as a bag of its own in the keys below:
    // bricks without a bag match only each other.
    auto bagOf = [](const auto& mapping, const Brick* brick) -> const VEXO::QUIBLib::Bag*
    {
        const auto* found = mapping.Find(brick);
        return found ? *found : nullptr;
    };

    // The look-alikes of each design in document order (a repeat finds what its first did), and
    // the first candidate of each design and bag in the candidates' order: what a walk of both
    // lists for every path brick would find. Path bricks of one design and bag find the same.
    std::unordered_map<std::int64_t, std::vector<std::int64_t>, VEXO::QUIBLib::NumberHash> lookAlikesOf;
    {
        // The set spots repeats while the vector keeps the order: lists of 11, 12 and 11 for
        // design 10 leave 11, 12.
        std::set<std::pair<std::int64_t, std::int64_t>> listed;
        for (const auto& conflict : conflicts)
            for (const std::int64_t lookAlike : conflict.lookAlikes)
                if (listed.emplace(conflict.key, lookAlike).second)
                    lookAlikesOf[conflict.key].push_back(lookAlike);
    }
    std::map<std::pair<std::int64_t, const VEXO::QUIBLib::Bag*>, Brick*> firstCandidate;
    // Emplace leaves an existing entry alone, which is what keeps the first candidate. The map is
    // only looked up, never walked, so its ordering by bag address does not reach the result.
    for (Brick* candidate : candidates)
        firstCandidate.emplace(std::make_pair(std::int64_t{candidate->Design.Id}, bagOf(candidateBags, candidate)),
                               candidate);

    std::unordered_set<const Brick*> added;
    std::set<std::pair<std::int64_t, const VEXO::QUIBLib::Bag*>> asked;
    for (Brick* pathBrick : pathBricks)
    {
        const auto lookAlikes = lookAlikesOf.find(pathBrick->Design.Id);
        const auto* pathBag = bagOf(pathBags, pathBrick);
        // The pair is recorded only for designs that have look-alikes, because the left test ends
        // the condition first. A second path brick with the same design and bag is skipped.
        if (lookAlikes == lookAlikesOf.end() || !asked.emplace(pathBrick->Design.Id, pathBag).second)
            continue;
        for (const std::int64_t lookAlike : lookAlikes->second)
        {
            const auto found = firstCandidate.find({lookAlike, pathBag});
            // Two path designs may share a look-alike: if 10 and 12 both list 11, path bricks of
            // both in one bag find the same candidate, and it is added once.
            if (found != firstCandidate.end() && added.insert(found->second).second)
                result.push_back(found->second);
        }
    }
    return result;
}

}  // namespace ZORVPlatform::Loaders::SubBuildLoader
