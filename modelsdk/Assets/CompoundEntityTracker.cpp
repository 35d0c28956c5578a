/*
 * Keeps the list of registered drafts and decides what may be unloaded when one of them is
 * released. UnloadHandler hands scene components a callback into UnloadCompoundEntity, which takes
 * the draft off the list, stops its load, compares its bundle assets with those of the drafts
 * still listed and puts its status back to Init. Clear runs the same release over the whole list.
 * These methods share _draftList without a lock.
 */
#include "modelsdk/Assets/CompoundEntityTracker.h"

#include <algorithm>

#include "modelsdk/Assets/Asset.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace VEXO::ModelSDK::Providers
{

CompoundEntityTracker& CompoundEntityTracker::Instance()
{
    static CompoundEntityTracker tracker;
    return tracker;
}

CompoundEntityTracker::UnloadCallback CompoundEntityTracker::UnloadHandler()
{
    // The callback holds the tracker by plain pointer, so it must not be called once the tracker
    // is gone.
    return [this](const std::shared_ptr<CompoundEntity>& draft, bool unloadRecipes)
    { UnloadCompoundEntity(draft, unloadRecipes); };
}

void CompoundEntityTracker::RegisterDraft(const std::shared_ptr<CompoundEntity>& draft)
{
    _draftList.push_back(draft);
}

bool CompoundEntityTracker::Remove(const std::shared_ptr<CompoundEntity>& value)
{
    auto it = std::find(_draftList.begin(), _draftList.end(), value);
    if (it == _draftList.end())
        return false;
    _draftList.erase(it);
    return true;
}

void CompoundEntityTracker::UnloadCompoundEntity(const std::shared_ptr<CompoundEntity>& draft, bool unloadRecipes)
{
    if (!draft)
        return;
    Remove(draft);
    // A draft that is loading (again) is stopped through the request operator first, as its own
    // release does: it reports Cancelled once and leaves its tier. Set back to Init while still
    // queued, its load would finish later on the released draft, beside any new load of it.
    draft->StopLoad();

    // The draft has already left the list, so its own bundles count as in use only if it was
    // registered twice. When A and B share bundle X, releasing A keeps X loaded and releasing B
    // then unloads it.
    std::unordered_set<std::shared_ptr<Asset>> inUse;
    for (const auto& entity : _draftList)
    {
        if (entity)
            entity->CollectConstituentAssets(inUse, true);
    }
    std::unordered_set<std::shared_ptr<Asset>> own;
    draft->CollectConstituentAssets(own, true);
    for (const auto& asset : own)
    {
        if (!inUse.count(asset))
            asset->UnloadResources();
    }

    if (unloadRecipes && draft->GetBaseEntities())
    {
        for (const auto& e : *draft->GetBaseEntities())
        {
            if (!e)
                continue;
            // Bundle assets among the base entities were settled by the loop above; unloading them
            // here would drop one another draft still uses. Testing IsAssetEntity first is also
            // what makes the static_cast valid.
            if (e->IsAssetEntity() && static_cast<Asset&>(*e).IsBundleAsset())
                continue;
            e->UnloadResources();
        }
    }

    if (draft->GetDataEntities())
    {
        for (const auto& e : *draft->GetDataEntities())
        {
            // Only the status of a nested compound entity is reset, because
            // CompoundEntity::UnloadResources would release its members too, shared bundles
            // included.
            if (e && !e->IsAssetEntity() && dynamic_cast<CompoundEntity*>(e.get()) != nullptr)
                e->EntityStatus = EntityStatus::Init;
        }
    }
    draft->EntityStatus = EntityStatus::Init;
}

void CompoundEntityTracker::Clear()
{
    // Each release erases from _draftList, so the loop walks a copy. Null entries return early
    // without being removed and go with the final clear.
    const auto copy = _draftList;
    for (const auto& entity : copy)
        UnloadCompoundEntity(entity, true);
    _draftList.clear();
}

void CompoundEntityTracker::PrintTracker()
{
    constexpr const char* category = ModelSDKLogCategories::CompoundEntityTracker;
    VEXOLogger::LogDebug(category, ">> START Printing 'CompoundEntityTracker'");
    for (const auto& entity : Instance()._draftList)
    {
        if (!entity)
            continue;
        VEXOLogger::LogDebug(category, "CompoundEntity Type -> " + entity->TypeName() + "   State -> " +
                                           ToString(entity->EntityStatus));
    }
    VEXOLogger::LogDebug(category, "<< END Printing 'CompoundEntityTracker'");
}

}  // namespace VEXO::ModelSDK::Providers
