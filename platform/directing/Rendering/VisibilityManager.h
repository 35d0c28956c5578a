#pragma once

// The one place through which brick visibility changes during an experience. It counts the ghosted
// and the silhouette bricks and the transparent bricks that are drawn, so the main camera runs its
// ghost, silhouette and transparency passes only while such bricks exist.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "modelsdk/Model/SceneBrick.h"

namespace ZORVPlatform::Rendering
{

/// Process-wide bookkeeping. The ghosted and the silhouette bricks are kept as sets of the bricks
/// themselves, and the transparent references per brick id: an id's count is the number of its
/// transparent bricks that are `Visible`, so the sets never drift from what is drawn (a brick set
/// to the state it has, or moved between states that are not `Visible`, changes nothing; a brick
/// that was never counted takes nothing away; a destroyed brick stops counting). When the last
/// reference goes, `HasTransparentBricks()` stays true until the camera has flushed its
/// transparency result once (`MarkAsCleared`).
class VisibilityManager
{
public:
    using SceneBrick = VEXO::ModelSDK::Model::SceneBrick;
    using SceneBrickVisibility = VEXO::ModelSDK::Model::SceneBrickVisibility;

    static void SetVisibility(SceneBrick& brick, SceneBrickVisibility visibility, bool force = false);
    static void SetVisibility(const std::vector<SceneBrick*>& bricks, SceneBrickVisibility visibility,
                              bool force = false);

    static bool HasGhostedBricks() { return GhostedBrickCount() > 0; }
    static bool HasSilhouetteBricks() { return SilhouetteBrickCount() > 0; }
    static bool HasTransparentBricks();
    static bool NeedsTransparentClear();
    static void MarkAsCleared() { State().needsTransparentClear = false; }
    /// Both counts to 0, no transparent references, and one transparency clear pending.
    static void Clear();
    static void SetBagVisible(bool visible) { State().bagVisible = visible; }
    static bool IsBagVisible() { return State().bagVisible; }

    static int GhostedBrickCount();
    static int SilhouetteBrickCount();
    /// The count of every brick id with a drawn transparent brick.
    static std::map<std::string, int> TransparentBrickRefCount();

    /// Back to the state of a fresh process (tests).
    static void ResetForTests() { State() = {}; }

private:
    /// A checked handle that watches its brick: the brick's destruction moves
    /// `Engine::Object::WatchedDestroyedCount`, so the sets are searched for gone bricks only then.
    class WatchedBrick
    {
    public:
        explicit WatchedBrick(SceneBrick& brick) : _ref(&brick) { ++_ref.LifeRecord()->watchers; }
        WatchedBrick(WatchedBrick&& other) noexcept : _ref(std::move(other._ref)) { other._ref.Reset(); }
        WatchedBrick& operator=(WatchedBrick&& other) noexcept
        {
            if (this != &other)
            {
                Release();
                _ref = std::move(other._ref);
                other._ref.Reset();
            }
            return *this;
        }
        WatchedBrick(const WatchedBrick&) = delete;
        WatchedBrick& operator=(const WatchedBrick&) = delete;
        ~WatchedBrick() { Release(); }
        bool IsAlive() const { return _ref.IsAlive(); }

    private:
        void Release()
        {
            if (const auto& life = _ref.LifeRecord())
                --life->watchers;
            _ref.Reset();
        }
        Engine::Ref<SceneBrick> _ref;
    };
    /// Bricks by instance id.
    using BrickSet = std::map<int32_t, WatchedBrick>;
    struct Counts
    {
        BrickSet ghosted;
        BrickSet silhouette;
        std::map<std::string, BrickSet> transparent;
        bool needsTransparentClear = false;
        bool bagVisible = false;
        uint64_t destroyedSeen = 0;
    };
    static Counts& State();
    /// Forgets the destroyed bricks; the last transparent one gone leaves a clear pending.
    static Counts& Pruned();
    static void AddTransparentReference(SceneBrick& brick);
    static void RemoveTransparentReference(const SceneBrick& brick);
};

}  // namespace ZORVPlatform::Rendering
