/*
 * Keeps count of the ghosted, the silhouette and the drawn transparent bricks while their
 * visibility changes. The counting happens in `SetVisibility`, which compares the brick's present
 * state with the new one, updates the sets and then changes the brick. The brick queries go
 * through `Pruned()`, which first drops destroyed bricks, while `Clear` and the two reference
 * helpers work on `State()` directly. The state is one process-wide object without a lock, so
 * calls from different threads must not overlap.
 */
#include "platform/directing/Rendering/VisibilityManager.h"

namespace ZORVPlatform::Rendering
{

VisibilityManager::Counts& VisibilityManager::State()
{
    // Built on the first call, so it is ready even for code that runs during static
    // initialisation.
    static Counts counts;
    return counts;
}

namespace
{
template <class Set>
void DropDestroyed(Set& bricks)
{
    std::erase_if(bricks, [](const auto& entry) { return !entry.second.IsAlive(); });
}
}  // namespace

VisibilityManager::Counts& VisibilityManager::Pruned()
{
    Counts& s = State();
    // Only a watched object's destruction can have taken a brick away since the last look.
    if (s.destroyedSeen == Engine::Object::WatchedDestroyedCount())
        return s;
    // While the count stands still, later calls return above without searching the sets.
    s.destroyedSeen = Engine::Object::WatchedDestroyedCount();
    DropDestroyed(s.ghosted);
    DropDestroyed(s.silhouette);
    if (!s.transparent.empty())
    {
        for (auto& [id, bricks] : s.transparent)
            DropDestroyed(bricks);
        // An id without bricks loses its entry, because `HasTransparentBricks` tests the outer map
        // alone.
        std::erase_if(s.transparent, [](const auto& entry) { return entry.second.empty(); });
        if (s.transparent.empty())
            s.needsTransparentClear = true;
    }
    return s;
}

int VisibilityManager::GhostedBrickCount()
{
    return static_cast<int>(Pruned().ghosted.size());
}

int VisibilityManager::SilhouetteBrickCount()
{
    return static_cast<int>(Pruned().silhouette.size());
}

bool VisibilityManager::HasTransparentBricks()
{
    const Counts& s = Pruned();
    return !s.transparent.empty() || s.needsTransparentClear;
}

bool VisibilityManager::NeedsTransparentClear()
{
    return Pruned().needsTransparentClear;
}

std::map<std::string, int> VisibilityManager::TransparentBrickRefCount()
{
    std::map<std::string, int> counts;
    for (const auto& [id, bricks] : Pruned().transparent)
        counts[id] = static_cast<int>(bricks.size());
    return counts;
}

void VisibilityManager::SetVisibility(SceneBrick& brick, SceneBrickVisibility visibility, bool force)
{
    Counts& s = Pruned();
    // Read before the brick changes, as the state being left decides which set gives the brick up.
    // From Ghosted to Silhouette, the brick enters `silhouette` and leaves `ghosted`, and its
    // transparent reference is not touched.
    const SceneBrickVisibility before = brick.Visibility;
    if (before != visibility)
    {
        const int32_t key = brick.GetInstanceID();
        if (before == SceneBrickVisibility::Silhouette)
            s.silhouette.erase(key);
        else if (visibility == SceneBrickVisibility::Silhouette)
            s.silhouette.insert_or_assign(key, WatchedBrick(brick));
        if (before == SceneBrickVisibility::Ghosted)
            s.ghosted.erase(key);
        else if (visibility == SceneBrickVisibility::Ghosted)
            s.ghosted.insert_or_assign(key, WatchedBrick(brick));
        if (brick.IsTransparent)
        {
            if (before == SceneBrickVisibility::Visible)
                RemoveTransparentReference(brick);
            else if (visibility == SceneBrickVisibility::Visible)
                AddTransparentReference(brick);
        }
    }
    // Called even for an unchanged state, so that `force` still reaches the brick.
    brick.SetVisibility(visibility, force);
}

void VisibilityManager::SetVisibility(const std::vector<SceneBrick*>& bricks, SceneBrickVisibility visibility,
                                      bool force)
{
    for (SceneBrick* brick : bricks)
        if (brick != nullptr)
            SetVisibility(*brick, visibility, force);
}

void VisibilityManager::Clear()
{
    Counts& s = State();
    s.ghosted.clear();
    s.silhouette.clear();
    s.transparent.clear();
    s.needsTransparentClear = true;
}

void VisibilityManager::AddTransparentReference(SceneBrick& brick)
{
    Counts& s = State();
    // A new reference cancels a pending clear if the map was empty before it.
    const bool pendingClear = s.transparent.empty() && s.needsTransparentClear;
    s.transparent[brick.Id()].insert_or_assign(brick.GetInstanceID(), WatchedBrick(brick));
    if (pendingClear)
        s.needsTransparentClear = false;
}

void VisibilityManager::RemoveTransparentReference(const SceneBrick& brick)
{
    Counts& s = State();
    // Remembered so that an uncounted brick, met while the map is already empty, does not ask for
    // another clear.
    const bool hadEntries = !s.transparent.empty();
    auto it = s.transparent.find(brick.Id());
    if (it != s.transparent.end())
    {
        it->second.erase(brick.GetInstanceID());
        if (it->second.empty())
            s.transparent.erase(it);
    }
    if (hadEntries && s.transparent.empty())
        s.needsTransparentClear = true;
}

}  // namespace ZORVPlatform::Rendering
