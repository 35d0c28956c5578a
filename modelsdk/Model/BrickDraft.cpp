/*
 * Works out which assets a brick needs and holds them as the draft's data entities.
 * PopulateDataEntities takes the geometry ids from GeometryDescriptions, asks the asset cache for
 * those bundles, then for the decoration brief, and keeps one entry per asset object. Base
 * entities stay empty and no recipe is read. A draft constructed with ready entities is complete
 * at once.
 */
#include "modelsdk/Model/BrickDraft.h"

#include <unordered_set>

#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Bundles/BundleAssetProvider.h"
#include "modelsdk/Bundles/BundleAssets.h"

namespace VEXO::ModelSDK::Model
{

namespace
{
using Assets::AssetCache;
using Assets::AssetDescription;

template <class T>
std::vector<std::shared_ptr<Asset>> BundleAssetsFor(const std::shared_ptr<AssetProvider>& provider,
                                                    const std::vector<AssetDescription>& descriptions)
{
    if (!provider)
        return AssetCache::GetAddBundleAssets<T>(false, descriptions, nullptr);
    return AssetCache::GetAddBundleAssets<T, Providers::BundleAssetProvider<T>>(*provider, descriptions);
}

// An asset that could not be made still has to fail the draft, not be left out of it.
std::shared_ptr<Asset> OrInvalid(std::shared_ptr<Asset> asset)
{
    if (asset)
        return asset;
    // The placeholder wraps a null object and is a geometry asset even when a decoration failed.
    return std::make_shared<Assets::BrickGeometryAsset>(std::shared_ptr<Engine::GameObject>());
}
}  // namespace

BrickDraft::BrickDraft(std::shared_ptr<AssetProvider> provider, QUIBLib::Brick* brick)
    : CompoundEntity(std::move(provider), true), Brick(brick)
{
}

BrickDraft::BrickDraft(std::shared_ptr<AssetProvider> provider, QUIBLib::Brick* brick, EntityArray resourceEntities)
    : CompoundEntity(std::move(provider), true), Brick(brick)
{
    baseEntities = EntityArray{};
    dataEntities = std::move(resourceEntities);
    EntityStatus = ModelSDK::EntityStatus::Complete;
}

float BrickDraft::Progress()
{
    // Until the data entities are listed there is nothing to point to, so null is passed.
    return RequestOperator::GetNormalizedEntityProgress(dataEntities ? &*dataEntities : nullptr);
}

std::vector<std::pair<std::string, std::string>> BrickDraft::GeometryDescriptions(const QUIBLib::Brick& brick)
{
    std::vector<std::pair<std::string, std::string>> list;
    for (const QUIBLib::Part* part : brick.Parts)
    {
        if (part == nullptr)
            continue;
        // Variant 55 of design 3001 yields "55", then "3001". BrickStore::DraftKey joins the ids
        // in this order, so a change here changes the keys.
        if (part->Variant)
            list.emplace_back(std::to_string(part->Variant->Id), part->Variant->Revision.value_or(""));
        list.emplace_back(std::to_string(part->Design.Id), part->Design.Revision.value_or(""));
    }
    return list;
}

void BrickDraft::PopulateBaseEntities()
{
    baseEntities = EntityArray{};
}

void BrickDraft::ReadRecipe()
{
}

void BrickDraft::PopulateDataEntities()
{
    EntityArray list;
    std::unordered_set<const Entity*> seen;
    auto add = [&](std::shared_ptr<Asset> asset)
    {
        asset = OrInvalid(std::move(asset));
        // Duplicates are found by address: an asset returned twice is listed once, while two
        // placeholders from OrInvalid both stay.
        if (seen.insert(asset.get()).second)
            list.push_back(std::move(asset));
    };
    if (Brick != nullptr)
    {
        for (auto& asset : BundleAssetsFor<Assets::BrickGeometryAsset>(assetProvider, GeometryDescriptions(*Brick)))
            add(std::move(asset));
        // Id 0 means the brick has no brief.
        if (Brick->DecorationBrief.Id != 0)
        {
            const AssetDescription brief{std::to_string(Brick->DecorationBrief.Id),
                                         Brick->DecorationBrief.Revision.value_or("")};
            for (auto& asset : BundleAssetsFor<Assets::CompoundDecorationAsset>(assetProvider, {brief}))
                add(std::move(asset));
        }
    }
    // Set even for a null brick: the list is then empty but present.
    dataEntities = std::move(list);
}

}  // namespace VEXO::ModelSDK::Model
