#include "modelsdk/Assets/CompoundEntity.h"

#include "modelsdk/Assets/Asset.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace VEXO::ModelSDK
{
namespace
{
constexpr const char* kCategory = ModelSDKLogCategories::Entities;

// A phase group's failure status is the status of the member that failed; a member that is a
// compound entity adds its own phase bit to it. Only the failure flags pass on to the entity,
// whose phase is its own: a member's Init or Partial would make the next attempt resume the
// wrong phase.
EntityStatus FailureOf(EntityStatus groupStatus)
{
    return groupStatus & ~(EntityStatus::Init | EntityStatus::Partial);
}
}  // namespace

CompoundEntity::CompoundEntity(std::shared_ptr<AssetProvider> provider, bool interruptOnFail)
    : _interruptOnFail(interruptOnFail), assetProvider(std::move(provider))
{
    EntityStatus = ModelSDK::EntityStatus::Init;
}

CompoundEntity::EntityArray CompoundEntity::GetAllSubEntities() const
{
    EntityArray all;
    if (baseEntities)
        all.insert(all.end(), baseEntities->begin(), baseEntities->end());
    if (dataEntities)
        all.insert(all.end(), dataEntities->begin(), dataEntities->end());
    return all;
}

void CompoundEntity::CollectBundleAssetRecursively(const CompoundEntity& target,
                                                   std::vector<std::shared_ptr<Asset>>& result,
                                                   const std::string& id)
{
    if (!target.dataEntities)
        return;
    for (const auto& member : *target.dataEntities)
    {
        if (!result.empty())
            return;
        if (!member)
            continue;
        if (member->IsAssetEntity())
        {
            auto asset = std::static_pointer_cast<Asset>(member);
            if (asset->IsBundleAsset() && asset->Args.ID == id)
                result.push_back(asset);
        }
        else if (auto compound = dynamic_cast<const CompoundEntity*>(member.get()))
        {
            CollectBundleAssetRecursively(*compound, result, id);
        }
    }
}

std::shared_ptr<Asset> CompoundEntity::GetBundleAssetWithID(const std::string& id) const
{
    std::vector<std::shared_ptr<Asset>> result;
    CollectBundleAssetRecursively(*this, result, id);
    return result.empty() ? nullptr : result.front();
}

void CompoundEntity::CollectConstituentAssets(std::unordered_set<std::shared_ptr<Asset>>& destination,
                                              bool bundleAssetsOnly, const CompoundEntity* target) const
{
    std::unordered_set<std::shared_ptr<Asset>> all;
    CollectConstituentEntities<Asset>(all, target);
    for (const auto& asset : all)
    {
        if (!bundleAssetsOnly || asset->IsBundleAsset())
            destination.insert(asset);
    }
}

bool CompoundEntity::RunStage(const char* stage, ModelSDK::EntityStatus phase,
                              const EntityResultHandler& resultCallback, const std::function<void()>& work)
{
    try
    {
        work();
        return true;
    }
    catch (const std::exception& error)
    {
        VEXOLogger::LogError(kCategory, "{0} of a '{1}' failed: {2}", stage, TypeName(), error.what());
    }
    catch (...)
    {
        VEXOLogger::LogError(kCategory, "{0} of a '{1}' failed", stage, TypeName());
    }
    // A stage that throws fails the entity like a failed member: the load ends with one report.
    EntityStatus = phase | ModelSDK::EntityStatus::FailedData;
    const auto callbacks = EntityResultHandler::Combine(resultCallback, FinishedCallback);
    callbacks.Invoke(EntityStatus, shared_from_this());
    return false;
}

Engine::Routine CompoundEntity::Process(EntityResultHandler resultCallback)
{
    using S = ModelSDK::EntityStatus;
    if (HasFlag(EntityStatus, S::Init))
    {
        if (!RunStage("PopulateBaseEntities", S::Init, resultCallback, [this] { PopulateBaseEntities(); }))
            co_return;
        EntityStatus = S::Init | S::Progress;
        // Handlers hold the entity weakly: they end up in the members'
        // callbacks, and the members belong to this entity.
        std::weak_ptr<Entity> weakSelf = shared_from_this();
        auto onBase = [weakSelf, resultCallback, generation = _loadGeneration](S groupStatus)
        {
            auto self = std::static_pointer_cast<CompoundEntity>(weakSelf.lock());
            if (!self || self->_loadGeneration != generation)
                return;
            if (groupStatus == S::Complete)
            {
                self->EntityStatus = S::Partial;
                // The recipe was not read: a new attempt starts from the base phase again.
                if (!self->RunStage("Reading the recipe", S::Init, resultCallback,
                                    [&self]
                                    {
                                        self->ReadRecipe();
                                        self->PopulateDataEntities();
                                    }))
                    return;
                self->DownloadResources(resultCallback);
                return;
            }
            self->EntityStatus = FailureOf(groupStatus) | S::Init;
            const auto callbacks = EntityResultHandler::Combine(resultCallback, self->FinishedCallback);
            callbacks.Invoke(self->EntityStatus, self);
        };
        RequestOperator::Instance().ScheduleMany(baseEntities, nullptr, Priority, onBase, _interruptOnFail);
    }
    else if (HasFlag(EntityStatus, S::Partial))
    {
        DownloadResources(resultCallback);
    }
    co_return;
}

void CompoundEntity::DownloadResources(EntityResultHandler resultCallback)
{
    using S = ModelSDK::EntityStatus;
    EntityStatus = S::Partial | S::Progress;
    std::weak_ptr<Entity> weakSelf = shared_from_this();
    auto onData = [weakSelf, resultCallback, generation = _loadGeneration](S groupStatus)
    {
        auto self = std::static_pointer_cast<CompoundEntity>(weakSelf.lock());
        if (!self || self->_loadGeneration != generation)
            return;
        if (groupStatus == S::Complete)
        {
            self->EntityStatus = S::Complete;
            if (!self->RunStage("OnComplete", S::Partial, resultCallback, [&self] { self->OnComplete(); }))
                return;
        }
        else
        {
            self->EntityStatus = FailureOf(groupStatus) | S::Partial;
        }
        const auto callbacks = EntityResultHandler::Combine(resultCallback, self->FinishedCallback);
        callbacks.Invoke(self->EntityStatus, self);
    };
    RequestOperator::Instance().ScheduleMany(dataEntities, nullptr, Priority, onData, _interruptOnFail);
}

void CompoundEntity::StopLoad()
{
    if (!IsDownloading() || !RequestOperator::HasInstance())
        return;
    auto self = weak_from_this().lock();
    if (!self)
        return;
    RequestOperator::Instance().StopEntities({self});
    // Its phase is still waiting when a member counted for it has not reported yet (the entity is
    // released by an earlier listener of that member's report). The report would come after the
    // release and end the released entity as it found it, complete with its members unloaded; it
    // ends here instead, once, as cancelled, and the phase's late report is ignored.
    if (!IsInProgress())
        return;
    ++_loadGeneration;
    EntityStatus = (EntityStatus & (ModelSDK::EntityStatus::Init | ModelSDK::EntityStatus::Partial)) |
                   ModelSDK::EntityStatus::Cancelled;
    RequestOperator::Instance().OnEntityComplete(EntityStatus, self);
    EntityResultHandler callback = std::move(FinishedCallback);
    FinishedCallback.Clear();
    callback.Invoke(EntityStatus, self);
}

void CompoundEntity::UnloadResources()
{
    // Like an asset, a draft released while it is queued or loading is stopped through the
    // operator first: one Cancelled report, and its tier freed. Otherwise a queued draft (or a
    // member draft its phase waits for) would stay in its tier and never report.
    StopLoad();
    if (baseEntities)
    {
        for (const auto& e : *baseEntities)
        {
            if (e)
                e->UnloadResources();
        }
    }
    if (dataEntities)
    {
        for (const auto& e : *dataEntities)
        {
            if (e)
                e->UnloadResources();
        }
    }
    EntityStatus = ModelSDK::EntityStatus::Init;
}

}  // namespace VEXO::ModelSDK
