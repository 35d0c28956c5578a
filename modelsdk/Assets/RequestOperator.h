#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/scene/Routine.h"
#include "modelsdk/Assets/Entity.h"

namespace VEXO::ModelSDK
{

class Asset;

// The one scheduler of all content loading. Entities wait in three priority
// tiers; once per frame (Update) scheduled entities are started while the
// running asset downloads stay within the limit, and a lower tier is served
// only when the tier above holds no asset. Entities report back through
// OnEntityComplete; groups (ScheduleMany) finish with one status.
//
// Work per frame is bounded by what starts and what runs: each tier keeps its
// members in a hash map and its scheduled members in a queue, so a frame never
// walks the whole queue.
class RequestOperator : public std::enable_shared_from_this<RequestOperator>
{
public:
    using FinishAllCallback = std::function<void(ModelSDK::EntityStatus)>;
    using Clock = std::function<double()>;

    // Settings (set before Awake).
    float defaultTimeoutInterval = 40.0f;
    int maxSimultaneousAssetsInProgress = 5;
    int numberOfQueues = 3;

    RequestOperator();
    ~RequestOperator();
    RequestOperator(const RequestOperator&) = delete;
    RequestOperator& operator=(const RequestOperator&) = delete;

    // The single instance, created (and woken) on first use.
    static RequestOperator& Instance();
    static std::shared_ptr<RequestOperator> InstancePtr();
    // Destroys the instance (as when its scene object is destroyed); the next
    // use of Instance creates a new one.
    static void DestroyInstance();
    static bool HasInstance();

    // How the operator's frames are driven. The installer is called with every
    // new instance (the composition root hooks Update into the frame loop and
    // sets the clock); without one, the owner calls Update itself.
    using FrameHookInstaller = std::function<void(RequestOperator&)>;
    static void SetFrameHookInstaller(FrameHookInstaller installer);

    // Wake-up: copies the default time-out to assets and creates the tiers.
    void Awake();

    void ScheduleSingle(const std::shared_ptr<Entity>& entity, EntityResultHandler callback, int priority);
    void ScheduleMany(const std::optional<std::vector<std::shared_ptr<Entity>>>& entities,
                      EntityResultHandler EachEntityCallback, int priority, FinishAllCallback FinishAllCallback,
                      bool stopAllOnFail);
    void SetPriority(const std::shared_ptr<Entity>& entity, int newPriority);
    void OnEntityComplete(ModelSDK::EntityStatus status, const std::shared_ptr<Entity>& entity);
    // Stops queued and running work in the given tiers; all tiers when none.
    void StopDownloads(std::initializer_list<int> tiers = {});
    void StopDownloads(const std::vector<int>& tiers);
    // Stops only the given entities (assets, and compound entities with their
    // members), wherever they are queued.
    void StopEntities(const std::vector<std::shared_ptr<Entity>>& entities);

    static float GetNormalizedEntityProgress(const std::vector<std::shared_ptr<Entity>>* entities);

    void IncAssetLock(const std::string& argsID);
    void DecAssetLock(const std::string& argsID);
    int GetAssetLock(const std::string& argsID) const;

    // Waits one frame, then unloads the asset.
    void DelayUnload(const std::shared_ptr<Asset>& textureAsset);
    void PrintTiers() const;

    // One frame: start what may start, then step the running routines.
    void Update();
    bool IsActive() const { return _active; }
    void SetActive(bool active) { _active = active; }

    // Scaled time in seconds for the routines' timed waits. Without a clock
    // (or after SetClock(nullptr)) it is the engine's scaled frame time
    // (Engine::Time), which both the real-time driver and the virtual clock of
    // tests advance frame by frame.
    void SetClock(Clock clock) { _clock = std::move(clock); }
    double Now() const;

    // Runs a routine on the operator: the first step at once, then one step
    // per frame. `owner` is kept alive while the routine runs.
    void StartRoutine(Engine::Routine routine, std::shared_ptr<Entity> owner = nullptr);

    // Introspection for tools and tests.
    int CurrentAssetDownloads() const { return _currentAssetDownloads; }
    bool TierExists(int tier) const;
    bool TierContains(int tier, const Entity* entity) const;
    std::size_t TierCount(int tier) const;
    std::size_t RunningRoutines() const { return _routines.size(); }

private:
    struct Member
    {
        std::shared_ptr<Entity> entity;
        std::uint64_t generation = 0;
        bool isAsset = false;
        // Started by the per-frame update and not yet reported or stopped.
        bool running = false;
    };
    struct Tier
    {
        std::unordered_map<const Entity*, Member> members;
        // Members waiting to start, oldest first; entries whose generation no
        // longer matches the member are stale and skipped.
        std::deque<std::pair<const Entity*, std::uint64_t>> waiting;
        std::size_t assetCount = 0;
    };
    struct RunningRoutine
    {
        Engine::Routine routine;
        std::shared_ptr<Entity> owner;
        Engine::RoutineInstruction wait;
        double waitStart = 0.0;
        std::uint64_t startedInFrame = 0;
        double realStart = 0.0;
    };

    Tier* FindTier(int tier);
    const Tier* FindTier(int tier) const;
    bool ValidPriority(int priority) const;
    // Whether an entity the per-frame update collected is still in its tier, marked as started.
    bool StillStarting(const Entity& entity) const;
    void AddToTier(int tier, const std::shared_ptr<Entity>& entity, bool waiting);
    bool RemoveFromTier(int tier, const Entity* entity);
    void StopSingleAsset(const std::shared_ptr<Entity>& entity);
    void StopSingleDraftEntity(const std::shared_ptr<Entity>& entity, bool stopChildren);
    void StopTiers(const std::vector<int>& tiers);
    // The end of a destroyed operator: its routines and tiers go.
    void ReleaseAll();
    bool StepRoutine(RunningRoutine& running);
    bool WaitOver(RunningRoutine& running);
    void OnRoutineError(const std::shared_ptr<Entity>& owner, const std::string& what);

    static std::shared_ptr<RequestOperator>& InstanceSlot();
    static FrameHookInstaller& Installer();

    std::map<int, Tier> _tieredQueues;
    int _currentAssetDownloads = 0;
    std::unordered_map<std::string, int> _assetLocks;
    std::list<RunningRoutine> _routines;
    std::uint64_t _generation = 0;
    std::uint64_t _frame = 0;
    bool _active = true;
    bool _awake = false;
    bool _updating = false;
    // Destroyed as the instance; one destroyed inside its own frame releases at the frame's end.
    bool _destroyed = false;
    Clock _clock;
};

}  // namespace VEXO::ModelSDK
