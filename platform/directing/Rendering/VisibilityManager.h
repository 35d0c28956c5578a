#pragma once

// The one place through which brick visibility changes during an experience. It counts the ghosted
// and the silhouette bricks and the transparent bricks that are drawn, so the main camera runs its
// ghost, silhouette and transparency passes only while such bricks exist.

#include <map>
#include <string>
#include <vector>

#include "modelsdk/Model/SceneBrick.h"

namespace ZORVPlatform::Rendering
{

/// Process-wide counts. The transparent references are kept per brick id: an id's count is the
/// number of its transparent bricks that are `Visible`, so the set never drifts from what is drawn
/// (a brick set to the state it has, or moved between states that are not `Visible`, changes
/// nothing). When the last reference goes, `HasTransparentBricks()` stays true until the camera has
/// flushed its transparency result once (`MarkAsCleared`).
class VisibilityManager
{
public:
    using SceneBrick = VEXO::ModelSDK::Model::SceneBrick;
    using SceneBrickVisibility = VEXO::ModelSDK::Model::SceneBrickVisibility;

    static void SetVisibility(SceneBrick& brick, SceneBrickVisibility visibility, bool force = false);
    static void SetVisibility(const std::vector<SceneBrick*>& bricks, SceneBrickVisibility visibility,
                              bool force = false);

    static bool HasGhostedBricks() { return State().ghosted > 0; }
    static bool HasSilhouetteBricks() { return State().silhouette > 0; }
    static bool HasTransparentBricks() { return !State().transparent.empty() || State().needsTransparentClear; }
    static bool NeedsTransparentClear() { return State().needsTransparentClear; }
    static void MarkAsCleared() { State().needsTransparentClear = false; }
    /// Both counts to 0, no transparent references, and one transparency clear pending.
    static void Clear();
    static void SetBagVisible(bool visible) { State().bagVisible = visible; }
    static bool IsBagVisible() { return State().bagVisible; }

    static int GhostedBrickCount() { return State().ghosted; }
    static int SilhouetteBrickCount() { return State().silhouette; }
    static const std::map<std::string, int>& TransparentBrickRefCount() { return State().transparent; }

    /// Back to the state of a fresh process (tests).
    static void ResetForTests() { State() = {}; }

private:
    struct Counts
    {
        int ghosted = 0;
        int silhouette = 0;
        std::map<std::string, int> transparent;
        bool needsTransparentClear = false;
        bool bagVisible = false;
    };
    static Counts& State();
    static void AddTransparentReference(const SceneBrick& brick);
    static void RemoveTransparentReference(const SceneBrick& brick);
};

}  // namespace ZORVPlatform::Rendering
