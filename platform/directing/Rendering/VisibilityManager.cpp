#include "platform/directing/Rendering/VisibilityManager.h"

namespace ZORVPlatform::Rendering
{

VisibilityManager::Counts& VisibilityManager::State()
{
    static Counts counts;
    return counts;
}

void VisibilityManager::SetVisibility(SceneBrick& brick, SceneBrickVisibility visibility, bool force)
{
    Counts& s = State();
    const SceneBrickVisibility before = brick.Visibility;
    if (before != visibility)
    {
        if (before == SceneBrickVisibility::Silhouette)
            --s.silhouette;
        else if (visibility == SceneBrickVisibility::Silhouette)
            ++s.silhouette;
        if (before == SceneBrickVisibility::Ghosted)
            --s.ghosted;
        else if (visibility == SceneBrickVisibility::Ghosted)
            ++s.ghosted;
        if (brick.IsTransparent)
        {
            if (before == SceneBrickVisibility::Visible)
                RemoveTransparentReference(brick);
            else if (visibility == SceneBrickVisibility::Visible)
                AddTransparentReference(brick);
        }
    }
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
    s.ghosted = 0;
    s.silhouette = 0;
    s.transparent.clear();
    s.needsTransparentClear = true;
}

void VisibilityManager::AddTransparentReference(const SceneBrick& brick)
{
    Counts& s = State();
    const bool pendingClear = s.transparent.empty() && s.needsTransparentClear;
    ++s.transparent[brick.Id()];
    if (pendingClear)
        s.needsTransparentClear = false;
}

void VisibilityManager::RemoveTransparentReference(const SceneBrick& brick)
{
    Counts& s = State();
    const bool hadEntries = !s.transparent.empty();
    auto it = s.transparent.find(brick.Id());
    if (it != s.transparent.end() && --it->second < 1)
        s.transparent.erase(it);
    if (hadEntries && s.transparent.empty())
        s.needsTransparentClear = true;
}

}  // namespace ZORVPlatform::Rendering
