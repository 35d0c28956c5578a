#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "modelsdk/Assets/Entity.h"

namespace VEXO::ModelSDK
{

class AssetProvider;
class Asset;

// An entity made of other entities that loads in two phases: first its base
// entities (as a rule one recipe file), then the data entities it reads out
// of the recipe. Members are shared; the arrays are owned here. A missing
// array (std::nullopt) is "not populated yet".
class CompoundEntity : public Entity
{
public:
    using EntityArray = std::vector<std::shared_ptr<Entity>>;

    CompoundEntity(std::shared_ptr<AssetProvider> provider, bool interruptOnFail);

    float Progress() override = 0;
    Engine::Routine Process(EntityResultHandler resultCallback) override;
    void UnloadResources() override;
    std::string TypeName() const override { return "VEXO.ModelSDK.CompoundEntity"; }
    // Before a release: a queued or loading entity is stopped through the request operator and
    // ends with one Cancelled report, leaving its tier; a report of its phase that comes later
    // changes nothing.
    void StopLoad();

    const std::optional<EntityArray>& GetBaseEntities() const { return baseEntities; }
    const std::optional<EntityArray>& GetDataEntities() const { return dataEntities; }

    // The base entities followed by the data entities; nested compound
    // entities are not opened.
    EntityArray GetAllSubEntities() const;

    // The first bundle asset whose Args.ID equals id, in a depth-first walk
    // over the data entities only (nested compound entities walked in place).
    std::shared_ptr<Asset> GetBundleAssetWithID(const std::string& id) const;

    // Adds every member of type T of target (this entity when target is null),
    // base entities first, opening nested compound entities.
    template <typename T>
    void CollectConstituentEntities(std::unordered_set<std::shared_ptr<T>>& destination,
                                    const CompoundEntity* target = nullptr) const
    {
        const CompoundEntity* t = target ? target : this;
        if (t->baseEntities)
            CollectAssets<T>(*t->baseEntities, destination);
        if (t->dataEntities)
            CollectAssets<T>(*t->dataEntities, destination);
    }

    // The same walk with a predicate in place of a type (used for bundle
    // assets, which the asset layer knows only by their flag).
    void CollectConstituentAssets(std::unordered_set<std::shared_ptr<Asset>>& destination, bool bundleAssetsOnly,
                                  const CompoundEntity* target = nullptr) const;

protected:
    virtual void PopulateBaseEntities() = 0;
    virtual void ReadRecipe() = 0;
    virtual void PopulateDataEntities() = 0;
    // Runs once the data phase has completed, before the callbacks.
    virtual void OnComplete() {}

    void DownloadResources(EntityResultHandler resultCallback);
    // Runs one of the stages above; when it throws, logs the error, sets the status to phase +
    // FailedData, reports through resultCallback and FinishedCallback and answers false.
    bool RunStage(const char* stage, ModelSDK::EntityStatus phase, const EntityResultHandler& resultCallback,
                  const std::function<void()>& work);

    std::optional<EntityArray> baseEntities;
    std::optional<EntityArray> dataEntities;
    bool _interruptOnFail = false;
    std::shared_ptr<AssetProvider> assetProvider;

private:
    // Raised when the entity is released while a phase of it waits for its members: the handler
    // of that phase, which a member may still call later, then changes nothing.
    std::uint64_t _loadGeneration = 0;

    template <typename T>
    static void CollectAssets(const EntityArray& entityList, std::unordered_set<std::shared_ptr<T>>& destination)
    {
        for (const auto& element : entityList)
        {
            if (!element)
                continue;
            if (auto typed = std::dynamic_pointer_cast<T>(element))
            {
                destination.insert(typed);
            }
            else if (auto compound = std::dynamic_pointer_cast<CompoundEntity>(element))
            {
                if (compound->baseEntities)
                    CollectAssets<T>(*compound->baseEntities, destination);
                if (compound->dataEntities)
                    CollectAssets<T>(*compound->dataEntities, destination);
            }
        }
    }

    static void CollectBundleAssetRecursively(const CompoundEntity& target,
                                              std::vector<std::shared_ptr<Asset>>& result, const std::string& id);
};

}  // namespace VEXO::ModelSDK
