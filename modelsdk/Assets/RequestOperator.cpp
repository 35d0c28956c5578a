/*
 * Schedules loads in numbered priority tiers and drives their coroutines from Update. Scheduling
 * puts an entity into the tier that its Priority names; Update starts waiting members, then steps
 * the running routines, and holds back tiers visited later while an earlier one still contains
 * assets. A load that is stopped, or whose routine throws, leaves its tier and frees its download
 * slot before its callback runs, so the callback may schedule it again. Because of such
 * re-entrance, tier stops walk copies of the members, queue entries carry a generation, and
 * destruction during a frame waits until the frame ends.
 */
#include "modelsdk/Assets/RequestOperator.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "modelsdk/Assets/Asset.h"
#include "modelsdk/Assets/CompoundEntity.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace VEXO::ModelSDK
{
namespace
{
constexpr const char* kCategory = ModelSDKLogCategories::RequestOperator;

// Real-time waits count the engine's clock source: the system's clock in the
// real-time driver, the virtual clock that a test steps.
double RealtimeNow()
{
    return Engine::Time::realtimeSinceStartupAsDouble();
}

// State of one ScheduleMany call. Members are held weakly: the group's handler
// sits in the members' callbacks, and a strong reference back would keep
// every member of a finished compound entity alive forever.
struct Group
{
    std::vector<std::weak_ptr<Entity>> entities;
    RequestOperator::FinishAllCallback finish;
    bool stopAllOnFail = false;
    int successful = 0;
    int failed = 0;
    int cancelled = 0;
    int optional = 0;
    int total = 0;
    EntityStatus failedStatus = EntityStatus::None;
    bool finished = false;

    // The group ends when each counted member has reported once. With total 3, one success, one
    // optional failure and one FailedNetwork give 1 + 1 + 1 = 3, and finish receives
    // FailedNetwork. A required failure outranks a cancellation, and optional failures alone still
    // end as Complete.
    void CheckAndCompleteAll()
    {
        if (finished || failed + cancelled + successful + optional != total)
            return;
        // Set before finish is called, so that a report arriving from inside that callback cannot
        // end the group a second time.
        finished = true;
        if (!finish)
            return;
        if (failed >= 1)
            finish(failedStatus);
        else if (cancelled >= 1)
            finish(EntityStatus::Cancelled);
        else
            finish(EntityStatus::Complete);
    }
};
}  // namespace

RequestOperator::RequestOperator() = default;
RequestOperator::~RequestOperator() = default;

std::shared_ptr<RequestOperator>& RequestOperator::InstanceSlot()
{
    // A function-local static is built on first use, so other static objects can reach the slot
    // whatever their initialization order.
    static std::shared_ptr<RequestOperator> instance;
    return instance;
}

RequestOperator::FrameHookInstaller& RequestOperator::Installer()
{
    static FrameHookInstaller installer;
    return installer;
}

// Affects only instances created afterwards; one that already exists is not passed to the new
// installer.
void RequestOperator::SetFrameHookInstaller(FrameHookInstaller installer)
{
    Installer() = std::move(installer);
}

// The reference is backed by the shared slot alone, so it must not be kept across DestroyInstance.
RequestOperator& RequestOperator::Instance()
{
    return *InstancePtr();
}

std::shared_ptr<RequestOperator> RequestOperator::InstancePtr()
{
    auto& slot = InstanceSlot();
    if (!slot)
    {
        auto created = std::make_shared<RequestOperator>();
        // The slot is filled before Awake and the installer run, so an installer that asks for the
        // instance gets this one instead of creating another.
        slot = created;
        created->Awake();
        if (Installer())
            Installer()(*created);
    }
    return slot;
}

void RequestOperator::DestroyInstance()
{
    // The slot is emptied first: code that asks for the instance from here on gets a new operator,
    // not the one being taken down.
    auto old = std::move(InstanceSlot());
    InstanceSlot().reset();
    if (old)
    {
        old->_active = false;
        old->_destroyed = true;
        // Destroyed from inside its own frame: the frame ends first.
        if (!old->_updating)
            old->ReleaseAll();
    }
}

void RequestOperator::ReleaseAll()
{
    // Routines go first, so none of them can resume and report while the entities they own are
    // being set back.
    _routines.clear();
    // The routines are gone, so nothing reports what they held: an entity left queued or loading
    // is set back to a stopped state (its request aborted, its callbacks dropped), or it would
    // stay "downloading" for good and the next operator would never start it again.
    auto tiers = std::move(_tieredQueues);
    _tieredQueues.clear();
    _currentAssetDownloads = 0;
    for (auto& [number, tier] : tiers)
    {
        for (auto& [ptr, member] : tier.members)
        {
            Entity& e = *member.entity;
            if (member.isAsset)
            {
                // An asset in another state has ended already and keeps its status and callback.
                if (e.EntityStatus != EntityStatus::Scheduled && e.EntityStatus != EntityStatus::Progress)
                    continue;
                e.EntityStatus = EntityStatus::Cancelled;
                static_cast<Asset&>(e).DisposeRequest(true);
            }
            else if (e.IsDownloading())
            {
                // Only the queue and loading bits are replaced; the phase bit survives. Init with
                // Scheduled is 3: 3 & ~6 leaves 1, and adding Cancelled gives 65.
                e.EntityStatus = (e.EntityStatus & ~(EntityStatus::Scheduled | EntityStatus::Progress)) |
                                 EntityStatus::Cancelled;
            }
            else
            {
                continue;
            }
            e.FinishedCallback.Clear();
        }
    }
}

// Asks without creating, unlike Instance, so a late reply can check for an operator without
// bringing one to life.
bool RequestOperator::HasInstance()
{
    return static_cast<bool>(InstanceSlot());
}

void RequestOperator::Awake()
{
    // The timeout is a static of Asset, so the operator that woke last decides it for all assets
    // that read the default.
    Asset::DefaultTimeoutInterval = defaultTimeoutInterval;
    _tieredQueues.clear();
    // Tiers are numbered from 1, and this loop alone decides which priorities are valid: with
    // numberOfQueues at 3, priorities 1, 2 and 3 pass and 0 or 4 is refused.
    for (int tier = 1; tier <= numberOfQueues; ++tier)
        _tieredQueues.emplace(tier, Tier{});
    _awake = true;
}

RequestOperator::Tier* RequestOperator::FindTier(int tier)
{
    auto it = _tieredQueues.find(tier);
    return it == _tieredQueues.end() ? nullptr : &it->second;
}

const RequestOperator::Tier* RequestOperator::FindTier(int tier) const
{
    auto it = _tieredQueues.find(tier);
    return it == _tieredQueues.end() ? nullptr : &it->second;
}

bool RequestOperator::ValidPriority(int priority) const
{
    return FindTier(priority) != nullptr;
}

// Queueing an entity again clears its running mark in AddToTier, so a restarted member also gives
// false here and waits for its new queue entry.
bool RequestOperator::StillStarting(const Entity& entity) const
{
    // Looked up in the entity's tier as it is now: a callback may have moved it to another one.
    const Tier* t = FindTier(entity.Priority);
    if (t == nullptr)
        return false;
    auto it = t->members.find(&entity);
    return it != t->members.end() && it->second.running;
}

bool RequestOperator::TierExists(int tier) const
{
    return FindTier(tier) != nullptr;
}

bool RequestOperator::TierContains(int tier, const Entity* entity) const
{
    const Tier* t = FindTier(tier);
    return t != nullptr && t->members.count(entity) != 0;
}

std::size_t RequestOperator::TierCount(int tier) const
{
    const Tier* t = FindTier(tier);
    return t == nullptr ? 0 : t->members.size();
}

// Adds the entity, or renews its entry when it is already a member; the asset count grows only on
// a real insertion. The tier holds a strong reference, so a queued entity stays alive even if its
// requester drops it.
void RequestOperator::AddToTier(int tier, const std::shared_ptr<Entity>& entity, bool waiting)
{
    Tier* t = FindTier(tier);
    if (t == nullptr)
        return;
    auto [it, inserted] = t->members.try_emplace(entity.get());
    Member& member = it->second;
    if (inserted)
    {
        member.entity = entity;
        member.isAsset = entity->IsAssetEntity();
        if (member.isAsset)
            ++t->assetCount;
    }
    // A renewed entry invalidates older places in the queue. If an entity is queued as generation
    // 5, stopped and queued again as 6, Update discards the pair with 5 and starts the one with 6.
    // The queue stores a raw pointer just as a lookup key, and the generation also protects
    // against a new entity at a reused address.
    member.generation = ++_generation;
    member.running = false;
    if (waiting)
        t->waiting.emplace_back(entity.get(), member.generation);
}

// Leaves the download counter alone, because a move between tiers also comes through here; a
// caller that ends a running asset has to lower it. The caller must hold its own reference, as the
// erased member may have been the last other one.
bool RequestOperator::RemoveFromTier(int tier, const Entity* entity)
{
    Tier* t = FindTier(tier);
    if (t == nullptr)
        return false;
    auto it = t->members.find(entity);
    if (it == t->members.end())
        return false;
    if (it->second.isAsset)
        --t->assetCount;
    t->members.erase(it);
    // Queue entries of removed members normally stay until Update pops them; with no members left
    // they are all stale and can go at once.
    if (t->members.empty())
        t->waiting.clear();
    return true;
}

// Answers a null entity, a bad priority or a complete entity through the callback before
// returning, so callers must be ready for it to run inside this call. Otherwise the entity is
// queued, or, if it is already queued or loading, the callback joins the load under way.
void RequestOperator::ScheduleSingle(const std::shared_ptr<Entity>& entity, EntityResultHandler callback,
                                     int priority)
{
    if (!entity)
    {
        VEXOLogger::LogWarning(kCategory, "Cannot schedule an empty entity");
        // The caller still hears the end of its request; a load waiting for it would wait forever.
        callback.Invoke(EntityStatus::FailedData, entity);
        return;
    }
    if (!ValidPriority(priority))
    {
        VEXOLogger::LogWarning(kCategory, "Priority {0} of a '{1}' is outside the tiers 1 to {2}", priority,
                               entity->TypeName(), numberOfQueues);
        callback.Invoke(EntityStatus::FailedData, entity);
        return;
    }

    // Comes before the state checks, so a repeated request also moves a load under way to the new
    // tier, and a complete entity still takes on the priority.
    SetPriority(entity, priority);

    if (entity->IsComplete())
    {
        callback.Invoke(EntityStatus::Complete, entity);
        return;
    }

    if (!entity->IsDownloading())
    {
        // Assignment, not addition: listeners left from an earlier load must not hear about this
        // one.
        entity->FinishedCallback = std::move(callback);
        if (entity->IsAssetEntity())
        {
            // An asset holds one status, so this overwrites an earlier failure or cancellation. A
            // compound entity below adds the bit instead and keeps its phase: Init (1) becomes 3.
            entity->EntityStatus = EntityStatus::Scheduled;
            // A new scheduling gets the full set of attempts again.
            static_cast<Asset&>(*entity).ResetAttempts();
        }
        else
        {
            entity->EntityStatus = entity->EntityStatus | EntityStatus::Scheduled;
        }
        AddToTier(priority, entity, true);
        return;
    }

    entity->FinishedCallback += callback;
}

// Schedules each entity with a shared counter behind its callback and calls FinishAllCallback once
// all have reported. A missing list or bad priority ends the whole group with FailedData, without
// any call to EachEntityCallback; an empty list ends as Complete.
void RequestOperator::ScheduleMany(const std::optional<std::vector<std::shared_ptr<Entity>>>& entities,
                                   EntityResultHandler EachEntityCallback, int priority,
                                   FinishAllCallback FinishAllCallback, bool stopAllOnFail)
{
    if (!entities)
    {
        VEXOLogger::LogWarning(kCategory, "Entity array is null");
        if (FinishAllCallback)
            FinishAllCallback(EntityStatus::FailedData);
        return;
    }
    if (!ValidPriority(priority))
    {
        VEXOLogger::LogWarning(kCategory, "Priority {0} of a group is outside the tiers 1 to {1}", priority,
                               numberOfQueues);
        if (FinishAllCallback)
            FinishAllCallback(EntityStatus::FailedData);
        return;
    }

    for (const auto& e : *entities)
    {
        if (e)
            SetPriority(e, priority);
    }

    auto group = std::make_shared<Group>();
    group->finish = std::move(FinishAllCallback);
    group->stopAllOnFail = stopAllOnFail;
    // The full size is set before anything is scheduled. Members that are already complete report
    // during the loop below, and a total that grew step by step would let the first of them end
    // the group.
    group->total = static_cast<int>(entities->size());
    group->entities.reserve(entities->size());
    for (const auto& e : *entities)
        group->entities.push_back(e);
    if (group->total == 0)
    {
        group->finished = true;
        if (group->finish)
            group->finish(EntityStatus::Complete);
        return;
    }

    // Weak, because the handler is stored in entities that the operator itself holds; a strong
    // reference would keep the two alive through each other.
    std::weak_ptr<RequestOperator> weakSelf = weak_from_this();
    EntityResultHandler groupHandler = [group, weakSelf](EntityStatus s, const std::shared_ptr<Entity>& e)
    {
        if (!e || group->finished)
            return;
        // The report is counted by the status it carries: an earlier listener of the same report
        // (another group's finish callback) may already have released or rescheduled the entity,
        // and its status then tells nothing about this report; the group would never finish.
        const bool failed = HasFlag(s, EntityStatus::FailedNetwork) || HasFlag(s, EntityStatus::FailedData);
        // An exact comparison, while failures are tested by bit, since a compound entity may
        // report a combination such as Partial with FailedNetwork (8 + 16 = 24).
        if (s == EntityStatus::Complete)
        {
            ++group->successful;
            group->CheckAndCompleteAll();
        }
        else if (failed && e->Optional)
        {
            ++group->optional;
            group->CheckAndCompleteAll();
        }
        else if (failed)
        {
            ++group->failed;
            // The first required failure names the result of the group; later ones only count.
            if (group->failedStatus == EntityStatus::None)
                group->failedStatus = s;
            group->CheckAndCompleteAll();
            if (group->stopAllOnFail)
            {
                auto self = weakSelf.lock();
                if (!self)
                    return;
                // Stopping a member calls back into this same handler, which counts it as
                // cancelled. When one of three queued assets fails and the other two are stopped
                // here, 1 + 2 reaches the total and the group ends with the stored failure.
                const auto others = group->entities;
                for (const auto& weakOther : others)
                {
                    auto other = weakOther.lock();
                    if (!other || other == e)
                        continue;
                    if (other->IsAssetEntity())
                        self->StopSingleAsset(other);
                    else if (dynamic_cast<CompoundEntity*>(other.get()) != nullptr)
                        self->StopSingleDraftEntity(other, true);
                }
            }
        }
        else if (HasFlag(s, EntityStatus::Cancelled))
        {
            ++group->cancelled;
            group->CheckAndCompleteAll();
        }
    };

    // A callback can run inside the loop, when an entity is already complete, and may change the
    // caller's list, so the loop walks its own copy.
    const auto elements = *entities;
    for (const auto& e : elements)
    {
        if (!e)
        {
            // A null entry never reports, so it leaves the total. The check has to follow at once:
            // in a list of one complete asset and then a null, the asset's report finds 1 of 2,
            // and only this step makes it 1 of 1.
            --group->total;
            group->CheckAndCompleteAll();
            continue;
        }
        ScheduleSingle(e, EntityResultHandler::Combine(EachEntityCallback, groupHandler), priority);
    }
}

// Keeps the rule the other methods depend on: a member sits in the tier that its Priority names.
// Members of a compound entity are moved along recursively.
void RequestOperator::SetPriority(const std::shared_ptr<Entity>& entity, int newPriority)
{
    if (!entity)
        return;
    if (!ValidPriority(newPriority))
    {
        VEXOLogger::LogWarning(kCategory, "Priority {0} of a '{1}' is outside the tiers 1 to {2}", newPriority,
                               entity->TypeName(), numberOfQueues);
        return;
    }
    // A started entity stays in its tier until it reports, also while it is neither queued nor
    // loading (a compound entity reading its recipe or completing): it moves too, or its report
    // would look for it in the new tier and leave it in the old one for good.
    bool inTier = false;
    bool running = false;
    if (Tier* old = FindTier(entity->Priority))
    {
        auto it = old->members.find(entity.get());
        if (it != old->members.end())
        {
            inTier = true;
            running = it->second.running;
        }
    }
    if ((entity->IsDownloading() || inTier) && entity->Priority != newPriority)
    {
        RemoveFromTier(entity->Priority, entity.get());
        // A started entity must not enter the new queue, or it would be started twice. One that
        // still waits joins at the back.
        const bool waiting = entity->IsScheduled() && !running;
        AddToTier(newPriority, entity, waiting);
        // AddToTier has just cleared the mark; without it the end of a moved asset would not give
        // back its download slot.
        if (running)
            FindTier(newPriority)->members[entity.get()].running = true;
    }
    entity->Priority = newPriority;
    if (auto compound = dynamic_cast<CompoundEntity*>(entity.get()))
    {
        for (const auto& member : compound->GetAllSubEntities())
            SetPriority(member, newPriority);
    }
}

// Takes an ended entity out of its tier and gives back its slot. It neither reads nor sets the
// status and calls no listener; the caller does both. RESTHelper uses it in the same way as the
// routines started by Update.
void RequestOperator::OnEntityComplete(EntityStatus status, const std::shared_ptr<Entity>& entity)
{
    (void)status;
    if (!entity)
        return;
    Tier* tier = FindTier(entity->Priority);
    if (tier != nullptr)
    {
        auto it = tier->members.find(entity.get());
        if (it != tier->members.end())
        {
            // Only a started asset holds a slot; compound entities and waiting assets were never
            // counted.
            if (it->second.isAsset && it->second.running)
                _currentAssetDownloads = std::max(0, _currentAssetDownloads - 1);
            RemoveFromTier(entity->Priority, entity.get());
            return;
        }
    }
    VEXOLogger::LogInfo(kCategory, "Trying to stop an orphaned entity!");
}

void RequestOperator::StopDownloads(std::initializer_list<int> tiers)
{
    StopDownloads(std::vector<int>(tiers));
}

// An empty list means all tiers, not none.
void RequestOperator::StopDownloads(const std::vector<int>& tiers)
{
    if (tiers.empty())
    {
        std::vector<int> all;
        for (const auto& [number, tier] : _tieredQueues)
            all.push_back(number);
        StopTiers(all);
        return;
    }
    StopTiers(tiers);
}

// Stops assets in all the given tiers first, then the compound entities that are still queued; one
// in progress is left as it is, because stopChildren is false. Copies are needed since each stop
// erases from the tier and its callback may add to it. The second pass copies afresh and so sees
// those changes.
void RequestOperator::StopTiers(const std::vector<int>& tiers)
{
    auto copyOf = [this](int number)
    {
        std::vector<std::shared_ptr<Entity>> copy;
        if (Tier* t = FindTier(number))
        {
            copy.reserve(t->members.size());
            for (const auto& [ptr, member] : t->members)
                copy.push_back(member.entity);
        }
        return copy;
    };
    for (int number : tiers)
    {
        for (const auto& e : copyOf(number))
        {
            if (e->IsAssetEntity())
                StopSingleAsset(e);
        }
    }
    for (int number : tiers)
    {
        for (const auto& e : copyOf(number))
        {
            if (!e->IsAssetEntity() && dynamic_cast<CompoundEntity*>(e.get()) != nullptr)
                StopSingleDraftEntity(e, false);
        }
    }
}

// Unlike StopTiers, this also stops the members of a compound entity in progress. The list is
// walked in place, so callbacks must not change it.
void RequestOperator::StopEntities(const std::vector<std::shared_ptr<Entity>>& entities)
{
    for (const auto& e : entities)
    {
        if (!e)
            continue;
        if (e->IsAssetEntity())
            StopSingleAsset(e);
        else if (dynamic_cast<CompoundEntity*>(e.get()) != nullptr)
            StopSingleDraftEntity(e, true);
    }
}

void RequestOperator::StopSingleAsset(const std::shared_ptr<Entity>& e)
{
    Tier* tier = FindTier(e->Priority);
    if (tier == nullptr)
    {
        VEXOLogger::LogWarning(kCategory, "Trying to stop a '{0}' asset without a tier", e->TypeName());
        return;
    }
    if (e->IsComplete())
        return;
    // In other states the asset is not queued or loading, so there is no load to cancel and nobody
    // to tell.
    if (e->EntityStatus != EntityStatus::Scheduled && e->EntityStatus != EntityStatus::Progress)
        return;

    // Leave the tier before calling back, so that a callback that schedules
    // the asset again finds it free to queue.
    auto it = tier->members.find(e.get());
    // Read before the removal below discards the member. For an asset that is not in its tier the
    // status decides whether a slot is given back.
    const bool running = it != tier->members.end() ? it->second.running : e->EntityStatus == EntityStatus::Progress;
    e->EntityStatus = EntityStatus::Cancelled;
    RemoveFromTier(e->Priority, e.get());
    if (running)
        _currentAssetDownloads = std::max(0, _currentAssetDownloads - 1);
    // The callback is taken out before it runs, so a handler that schedules the asset again can
    // store a new one without having it wiped afterwards.
    EntityResultHandler callback = std::move(e->FinishedCallback);
    e->FinishedCallback.Clear();
    callback.Invoke(EntityStatus::Cancelled, e);
}

// A queued compound entity is cancelled and reported here. For one in progress only its members
// are stopped, and its own status, tier and callback stay untouched.
void RequestOperator::StopSingleDraftEntity(const std::shared_ptr<Entity>& e, bool stopChildren)
{
    Tier* tier = FindTier(e->Priority);
    if (tier == nullptr)
    {
        VEXOLogger::LogWarning(kCategory, "Trying to stop a '{0}' DrafEntity without a tier", e->TypeName());
        return;
    }
    if (e->IsComplete())
        return;
    if (e->IsInProgress())
    {
        if (!stopChildren)
            return;
        auto compound = dynamic_cast<CompoundEntity*>(e.get());
        if (compound == nullptr)
            return;
        const auto members = compound->GetAllSubEntities();
        for (const auto& member : members)
        {
            // Assets go before nested compound entities, the same order as in StopTiers.
            if (member && member->IsAssetEntity())
                StopSingleAsset(member);
        }
        for (const auto& member : members)
        {
            if (member && !member->IsAssetEntity() && dynamic_cast<CompoundEntity*>(member.get()) != nullptr)
                StopSingleDraftEntity(member, true);
        }
        return;
    }
    if (e->IsScheduled())
    {
        // Trades the queue bit for the cancel bit and keeps the phase: Init with Scheduled is 3, 3
        // | 64 is 67, and without 2 it is 65.
        e->EntityStatus = (e->EntityStatus | EntityStatus::Cancelled) & ~EntityStatus::Scheduled;
        RemoveFromTier(e->Priority, e.get());
        EntityResultHandler callback = std::move(e->FinishedCallback);
        static const EntityResultHandler kNothing = [](EntityStatus, const std::shared_ptr<Entity>&) {};
        e->FinishedCallback = kNothing;
        callback.Invoke(EntityStatus::Cancelled, e);
    }
}

// Averages progress from 0 to 1. A null entry counts as an entity at zero: 1.0, 0.5 and a null
// give 1.5 / 3 = 0.5. An optional entity joins the average only once complete, so one that fails
// does not hold the total down.
float RequestOperator::GetNormalizedEntityProgress(const std::vector<std::shared_ptr<Entity>>* entities)
{
    if (entities == nullptr || entities->empty())
        return 0.0f;
    int counted = 0;
    float sum = 0.0f;
    for (const auto& e : *entities)
    {
        if (!e)
        {
            ++counted;
            continue;
        }
        if (e->Optional && !e->IsComplete())
            continue;
        ++counted;
        sum += e->Progress();
    }
    // Reached when the list holds nothing but unfinished optional entities; it also avoids a
    // division by zero.
    if (counted == 0)
        return 0.0f;
    return std::clamp(sum / static_cast<float>(counted), 0.0f, 1.0f);
}

// Counts holders per id: two calls and one DecAssetLock leave 1. Empty ids are ignored by all
// three lock methods, so assets without an id do not share a count.
void RequestOperator::IncAssetLock(const std::string& argsID)
{
    if (argsID.empty())
        return;
    ++_assetLocks[argsID];
}

void RequestOperator::DecAssetLock(const std::string& argsID)
{
    if (argsID.empty())
        return;
    // An id whose count comes back to zero leaves the table, which would otherwise keep every id
    // ever completed for the operator's life.
    auto it = _assetLocks.find(argsID);
    if (it != _assetLocks.end() && --it->second <= 0)
        _assetLocks.erase(it);
}

int RequestOperator::GetAssetLock(const std::string& argsID) const
{
    if (argsID.empty())
        return 0;
    auto it = _assetLocks.find(argsID);
    return it == _assetLocks.end() ? 0 : it->second;
}

void RequestOperator::DelayUnload(const std::shared_ptr<Asset>& textureAsset)
{
    if (!textureAsset)
        return;
    // The lambda captures nothing and takes the asset by value, which puts the reference into the
    // coroutine's own frame. A capture would live in the lambda object, which is gone before the
    // routine resumes.
    auto routine = [](std::shared_ptr<Asset> asset) -> Engine::Routine
    {
        co_yield nullptr;
        asset->UnloadResources();
    };
    // The first step runs at once and stops at the yield, so the unload happens in a later Update.
    StartRoutine(routine(textureAsset));
}

void RequestOperator::PrintTiers() const
{
    VEXOLogger::LogDebug(kCategory, "<< PRINTING OPERATOR TIERS >>");
    VEXOLogger::LogDebug(kCategory, "Current progress downloads -> " + std::to_string(_currentAssetDownloads));
    for (const auto& [number, tier] : _tieredQueues)
    {
        for (const auto& [ptr, member] : tier.members)
        {
            VEXOLogger::LogDebug(kCategory, "Tier " + std::to_string(number) + " asset -> " +
                                                member.entity->TypeName() + " Status -> " +
                                                ToString(member.entity->EntityStatus));
        }
    }
}

double RequestOperator::Now() const
{
    return _clock ? _clock() : Engine::Time::timeAsDouble();
}

// Runs the first step immediately and stores the routine only if it has more to do. The frame
// number recorded here keeps Update from resuming it in the frame that started it.
void RequestOperator::StartRoutine(Engine::Routine routine, std::shared_ptr<Entity> owner)
{
    RunningRoutine running{std::move(routine), std::move(owner), Engine::NextFrame{}, Now(), _frame, RealtimeNow()};
    if (!StepRoutine(running))
        return;
    _routines.push_back(std::move(running));
}

// Advances a routine by one step and records what it waits for; false means that it ended or threw
// and must be dropped. Both clocks are noted after the step, so waiting time counts from the
// yield.
bool RequestOperator::StepRoutine(RunningRoutine& running)
{
    try
    {
        if (!running.routine.Step())
            return false;
        running.wait = running.routine.TakeInstruction();
        running.waitStart = Now();
        running.realStart = RealtimeNow();
        if (auto* nested = std::get_if<std::shared_ptr<Engine::Routine>>(&running.wait))
        {
            // A nested routine runs its first step at once.
            if (*nested && !(*nested)->Step())
                running.wait = Engine::NextFrame{};
        }
        return true;
    }
    catch (const std::exception& error)
    {
        OnRoutineError(running.owner, error.what());
    }
    catch (...)
    {
        OnRoutineError(running.owner, "unknown error");
    }
    return false;
}

bool RequestOperator::WaitOver(RunningRoutine& running)
{
    auto& wait = running.wait;
    // The small tolerance absorbs rounding in a clock that adds up frame times: ten steps of 0.1
    // sum to slightly less than 1.0, and a wait of one second would otherwise last a frame longer.
    if (auto* seconds = std::get_if<Engine::WaitForSeconds>(&wait))
        return Now() - running.waitStart >= static_cast<double>(seconds->seconds) - 1e-9;
    if (auto* real = std::get_if<Engine::WaitForSecondsRealtime>(&wait))
    {
        return RealtimeNow() - running.realStart >= static_cast<double>(real->seconds);
    }
    // A missing predicate counts as a finished wait, here and in the next case, so it cannot block
    // a routine forever.
    if (auto* until = std::get_if<Engine::WaitUntil>(&wait))
        return !until->predicate || until->predicate();
    if (auto* whileWait = std::get_if<Engine::WaitWhile>(&wait))
        return !whileWait->predicate || !whileWait->predicate();
    if (auto* custom = std::get_if<std::shared_ptr<Engine::CustomYieldInstruction>>(&wait))
        return !*custom || !(*custom)->keepWaiting();
    if (auto* nested = std::get_if<std::shared_ptr<Engine::Routine>>(&wait))
    {
        if (!*nested)
            return true;
        try
        {
            // Each check moves the nested routine one step on; the outer one resumes once it has
            // ended. An error in it is logged and also ends the wait.
            return !(*nested)->Step();
        }
        catch (const std::exception& error)
        {
            VEXOLogger::LogError(kCategory, "A nested routine failed: " + std::string(error.what()));
            return true;
        }
    }
    // What is left, such as NextFrame, is over at the first check, as Update makes none in the
    // frame that started the routine.
    return true;
}

// Logs the error and, for an asset still loading, reports FailedData. Compound entities and assets
// that have already ended are only logged.
void RequestOperator::OnRoutineError(const std::shared_ptr<Entity>& owner, const std::string& what)
{
    VEXOLogger::LogError(kCategory, "Loading routine of '" + (owner ? owner->TypeName() : std::string("?")) +
                                        "' failed: " + what);
    // A routine that died must not keep its download slot and tier: the asset
    // is reported as failed.
    if (!owner || !owner->IsAssetEntity() || owner->EntityStatus != EntityStatus::Progress)
        return;
    // An asset outside its tier has been taken out by another path, and reporting it again would
    // reach its listeners twice.
    if (!TierContains(owner->Priority, owner.get()))
        return;
    owner->EntityStatus = EntityStatus::FailedData;
    // Frees the tier place and the slot before the callback runs, so a listener can schedule the
    // asset again at once.
    OnEntityComplete(EntityStatus::FailedData, owner);
    EntityResultHandler callback = std::move(owner->FinishedCallback);
    owner->FinishedCallback.Clear();
    callback.Invoke(EntityStatus::FailedData, owner);
}

// One frame: starts waiting entities tier by tier, then resumes the routines whose waits are over.
// A call from inside a running frame returns at once, so callbacks cannot nest frames.
void RequestOperator::Update()
{
    if (!_active || _updating)
        return;
    ++_frame;
    // Declared before the scope object and therefore destroyed after it: if a callback destroys
    // the instance, the scope's destructor can still release everything on a living object.
    auto keepAlive = shared_from_this();
    struct UpdatingScope
    {
        RequestOperator& op;
        explicit UpdatingScope(RequestOperator& o) : op(o) { op._updating = true; }
        ~UpdatingScope()
        {
            op._updating = false;
            // Also when a callback has made the next instance already.
            if (op._destroyed)
                op.ReleaseAll();
        }
    } scope(*this);

    for (auto& [number, tier] : _tieredQueues)
    {
        if (!_active)
            return;
        if (tier.members.empty())
            continue;
        // Members are marked and collected first and started afterwards, because a start can run
        // callbacks that change this tier and its queue.
        std::vector<std::shared_ptr<Entity>> collected;
        while (!tier.waiting.empty() && _currentAssetDownloads <= maxSimultaneousAssetsInProgress)
        {
            auto [ptr, generation] = tier.waiting.front();
            tier.waiting.pop_front();
            auto it = tier.members.find(ptr);
            // Skips places whose entity has left the tier, was queued again under a newer
            // generation or is already running.
            if (it == tier.members.end() || it->second.generation != generation || it->second.running)
                continue;
            Member& member = it->second;
            if (!member.entity->IsScheduled())
                continue;
            member.running = true;
            // Only assets take a download slot, and it is taken before the start, so the loop
            // condition already counts what was collected in this frame.
            if (member.isAsset)
                ++_currentAssetDownloads;
            collected.push_back(member.entity);
        }
        std::weak_ptr<RequestOperator> weakSelf = keepAlive;
        for (const auto& entity : collected)
        {
            // Destroyed by an earlier start's callback: nothing more starts on it. Its end (when
            // the frame is over) sets what it still holds back to stopped; a started compound
            // entity would queue its members on the next operator instead.
            if (!_active)
                return;
            // An earlier start of this frame may have stopped this one (a group that stops its
            // other members when one fails in its first step), and maybe queued it again: only a
            // member still marked as started runs; a new scheduling starts in a later frame.
            if (!StillStarting(*entity))
                continue;
            // A compound entity leaves the queued state only now: until it starts, a stop cancels
            // it and a new scheduling joins its load, as for an asset that has not yet started.
            if (!entity->IsAssetEntity())
                entity->EntityStatus = entity->EntityStatus & ~EntityStatus::Scheduled;
            // Holds the operator weakly: the routine that keeps this handler is itself stored in
            // the operator.
            EntityResultHandler result = [weakSelf](EntityStatus s, const std::shared_ptr<Entity>& e)
            {
                if (auto self = weakSelf.lock())
                    self->OnEntityComplete(s, e);
            };
            StartRoutine(entity->Process(result), entity);
        }
        // The tier may have been changed by callbacks; look it up again.
        Tier* current = FindTier(number);
        // Assets still waiting or loading here keep the remaining tiers from starting anything in
        // this frame. A tier with only compound entities left does not block them.
        if (current != nullptr && current->assetCount > 0)
            break;
    }

    // A step can start another routine, which is appended while this loop runs, so the container's
    // iterators must survive an append.
    for (auto it = _routines.begin(); it != _routines.end();)
    {
        // A step may have destroyed the instance. The routines are still there, because ReleaseAll
        // waits for the end of the frame, but no more of them may run.
        if (!_active)
            return;
        // A routine started in frame 8 is passed over in frame 8 and first checked in frame 9,
        // even if its wait would already be over.
        if (it->startedInFrame >= _frame || !WaitOver(*it))
        {
            ++it;
            continue;
        }
        if (StepRoutine(*it))
            ++it;
        else
            it = _routines.erase(it);
    }
}

}  // namespace VEXO::ModelSDK
