#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "modelsdk/Assets/EntityResultHandler.h"
#include "modelsdk/Assets/EntityStatus.h"
#include "engine/scene/Routine.h"

namespace VEXO::ModelSDK
{

// Everything the content pipeline loads: a single asset or a compound entity.
// Entities never throw to report a failure; they set status flags and call
// their callbacks. Entities are shared: create them with std::make_shared.
class Entity : public std::enable_shared_from_this<Entity>
{
public:
    Entity() = default;
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;
    virtual ~Entity() = default;

    ModelSDK::EntityStatus EntityStatus = ModelSDK::EntityStatus::Init;
    // What the entity's schedulers want to hear when it finishes.
    EntityResultHandler FinishedCallback;
    // A failure of this entity does not fail the group it was scheduled in.
    bool Optional = false;
    // The request operator's tier that holds the entity (1 is served first).
    std::int32_t Priority = 1;

    // Loading progress in 0..1.
    virtual float Progress() = 0;
    // The loading routine, stepped once per frame by the request operator. It
    // ends by invoking resultCallback combined with FinishedCallback.
    virtual Engine::Routine Process(EntityResultHandler resultCallback) = 0;
    // Releases what was loaded and goes back to Init.
    virtual void UnloadResources() = 0;

    virtual bool IsComplete() const { return EntityStatus == ModelSDK::EntityStatus::Complete; }
    virtual bool IsInit() const { return EntityStatus == ModelSDK::EntityStatus::Init; }
    virtual bool IsPartial() const { return HasFlag(EntityStatus, ModelSDK::EntityStatus::Partial); }
    virtual bool IsFailed() const { return IsFailedNetwork() || IsFailedData(); }
    virtual bool IsFailedData() const { return HasFlag(EntityStatus, ModelSDK::EntityStatus::FailedData); }
    virtual bool IsFailedNetwork() const { return HasFlag(EntityStatus, ModelSDK::EntityStatus::FailedNetwork); }
    virtual bool IsScheduled() const { return HasFlag(EntityStatus, ModelSDK::EntityStatus::Scheduled); }
    virtual bool IsInProgress() const { return HasFlag(EntityStatus, ModelSDK::EntityStatus::Progress); }
    virtual bool IsCancelled() const { return HasFlag(EntityStatus, ModelSDK::EntityStatus::Cancelled); }
    virtual bool IsDownloading() const { return IsScheduled() || IsInProgress(); }
    // A hook for entity kinds; the pipeline itself never calls it.
    virtual void HandleFailedLoad() {}

    // The full type name, used in messages and exact-type tests.
    virtual std::string TypeName() const { return "VEXO.ModelSDK.Entity"; }

    // True for assets (single downloads); compound entities answer false.
    virtual bool IsAssetEntity() const { return false; }

    std::shared_ptr<Entity> Self() { return shared_from_this(); }
};

using EntityPtr = std::shared_ptr<Entity>;

}  // namespace VEXO::ModelSDK
