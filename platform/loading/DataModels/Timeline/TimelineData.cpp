/*
 * Keeps a timeline's sub-build tree and flat step list searchable, and takes down the scene
 * objects built for it. The lookups share a few recursive or linear helpers that return borrowed
 * pointers, null when nothing matches. Each instance enters a process-wide set on construction and
 * leaves it on destruction. Cleanup walks that set to learn which shared combined meshes other
 * timelines still draw, so it must be called explicitly: the destructor releases no scene objects.
 */
#include "platform/loading/DataModels/Timeline/TimelineData.h"

#include <stdexcept>

#include "engine/scene/Resources.h"
#include "instructions/Flow/GraphQueries.h"
#include "modelsdk/Model/CompoundEntityInstance.h"
#include "modelsdk/Model/MaterialFactory.h"
#include "modelsdk/Model/SceneBrick.h"

namespace ZORVPlatform::DataModels
{

namespace
{
/// The timeline data that exist and are not cleaned up: the users of the combined meshes.
std::set<const TimelineData*>& LiveTimelines()
{
    static std::set<const TimelineData*> live;
    return live;
}

// Appends the descendants of a sub-build in pre-order, leaving out the sub-build itself, which the
// caller adds if wanted. If A mounts B and C, and B mounts D, the result is B, D, C. Anything
// below the depth cap is silently omitted, which bounds the recursion.
void AppendDepthFirst(ISubBuildInfo* subBuild, std::vector<ISubBuildInfo*>& list, int depth)
{
    if (depth > 4096)
    {
        return;
    }
    for (const auto& step : subBuild->Steps())
    {
        for (const auto& child : step->SubBuilds)
        {
            list.push_back(child.get());
            AppendDepthFirst(child.get(), list, depth + 1);
        }
    }
}

// Tests the starting sub-build, then each child's whole subtree before the next child. A node with
// the wanted key but the wrong copy index does not end the search; its own descendants are still
// tried.
template <class Key>
ISubBuildInfo* SearchDepthFirst(ISubBuildInfo* subBuild, const std::string& wanted, int multiBuildIndex, Key key,
                                int depth)
{
    if (subBuild == nullptr || depth > 4096)
    {
        return nullptr;
    }
    if (key(*subBuild) == wanted && TimelineData::PassesMultiBuildRule(subBuild->MultibuildIndex(), multiBuildIndex))
    {
        return subBuild;
    }
    for (const auto& step : subBuild->Steps())
    {
        for (const auto& child : step->SubBuilds)
        {
            if (auto* found = SearchDepthFirst(child.get(), wanted, multiBuildIndex, key, depth + 1))
            {
                return found;
            }
        }
    }
    return nullptr;
}

// Tests all direct children, then searches each child's subtree in turn, so this is not a strict
// level order. With children A and B, a match at A > C > X is returned before one at B > X,
// although the latter is nearer to the root.
ISubBuildInfo* SearchBreadthFirst(ISubBuildInfo* subBuild, const std::string& name, int multiBuildIndex, int depth)
{
    if (subBuild == nullptr || depth > 4096)
    {
        return nullptr;
    }
    // Decides only for the sub-build the search starts from; in the recursive calls the parent has
    // already tested and rejected this node.
    if (subBuild->Name() == name && TimelineData::PassesMultiBuildRule(subBuild->MultibuildIndex(), multiBuildIndex))
    {
        return subBuild;
    }
    if (subBuild->Steps().empty())
    {
        return nullptr;
    }
    // Holds the rejected children back until every sibling has been tested; recursing in the loop
    // below would turn this into a depth-first search.
    std::vector<ISubBuildInfo*> children;
    for (const auto& step : subBuild->Steps())
    {
        for (const auto& child : step->SubBuilds)
        {
            if (child->Name() == name && TimelineData::PassesMultiBuildRule(child->MultibuildIndex(), multiBuildIndex))
            {
                return child.get();
            }
            children.push_back(child.get());
        }
    }
    for (ISubBuildInfo* child : children)
    {
        if (auto* found = SearchBreadthFirst(child, name, multiBuildIndex, depth + 1))
        {
            return found;
        }
    }
    return nullptr;
}

template <class Key>
KordlStep* FindStep(const std::vector<std::shared_ptr<KordlStep>>& steps, const std::string& wanted,
                    int multiBuildIndex, Key key)
{
    for (const auto& step : steps)
    {
        if (key(*step) != wanted)
        {
            continue;
        }
        if (multiBuildIndex >= 0)
        {
            // Steps outside a copy count as copy 0. For three steps with the same key and indices
            // -1, 0 and 1, asking for 0 returns the first and asking for 1 the third.
            const int index = std::max(step->GetFirstAncestorMultiBuildIndex(), 0);
            if (index != multiBuildIndex)
            {
                continue;
            }
        }
        return step.get();
    }
    return nullptr;
}
}  // namespace

TimelineData::TimelineData()
{
    LiveTimelines().insert(this);
}

TimelineData::~TimelineData()
{
    // Cleanup of another timeline dereferences every pointer in the set, so a destroyed instance
    // must not stay in it.
    LiveTimelines().erase(this);
}

bool TimelineData::PassesMultiBuildRule(int subBuildIndex, int multiBuildIndex)
{
    if (multiBuildIndex == -1)
    {
        return true;
    }
    // The range test keeps a request such as -2 from matching a sub-build that carries the same
    // negative index.
    return multiBuildIndex >= 0 && subBuildIndex == multiBuildIndex;
}

// Builds a new list on every call; the pointers stay owned by the tree. Without the roots, their
// descendants are still listed.
std::vector<ISubBuildInfo*> TimelineData::GetAllSubBuilds(bool includeRootSubBuilds) const
{
    std::vector<ISubBuildInfo*> list;
    for (const auto& root : RootSubBuilds)
    {
        if (includeRootSubBuilds)
        {
            list.push_back(root.get());
        }
        AppendDepthFirst(root.get(), list, 0);
    }
    return list;
}

ISubBuildInfo* TimelineData::GetSubBuildInfo(const VEXO::QUIBLib::SubBuild* subBuild) const
{
    for (ISubBuildInfo* info : GetAllSubBuilds(true))
    {
        if (info->MatchesKordlSubBuild(subBuild))
        {
            return info;
        }
    }
    return nullptr;
}

// Exhausts one root's tree before trying the next, so the order of RootSubBuilds settles which of
// several matches wins.
ISubBuildInfo* TimelineData::GetSubBuildByIdFromRoot(const std::string& subBuildId, int multiBuildIndex) const
{
    for (const auto& root : RootSubBuilds)
    {
        if (auto* found = GetSubBuildById(root.get(), subBuildId, multiBuildIndex))
        {
            return found;
        }
    }
    return nullptr;
}

ISubBuildInfo* TimelineData::GetSubBuildById(ISubBuildInfo* rootSubBuild, const std::string& subBuildId,
                                             int multiBuildIndex)
{
    return SearchDepthFirst(rootSubBuild, subBuildId, multiBuildIndex,
                            [](const ISubBuildInfo& s) -> const std::string& { return s.Id(); }, 0);
}

ISubBuildInfo* TimelineData::GetSubBuildByNameFromRootDF(const std::string& subBuildName, int multiBuildIndex) const
{
    for (const auto& root : RootSubBuilds)
    {
        if (auto* found = GetSubBuildByNameDF(root.get(), subBuildName, multiBuildIndex))
        {
            return found;
        }
    }
    return nullptr;
}

ISubBuildInfo* TimelineData::GetSubBuildByNameDF(ISubBuildInfo* rootSubBuild, const std::string& subBuildName,
                                                 int multiBuildIndex)
{
    return SearchDepthFirst(rootSubBuild, subBuildName, multiBuildIndex,
                            [](const ISubBuildInfo& s) -> const std::string& { return s.Name(); }, 0);
}

// The nearer-first preference holds within one root only: a deep match under the first root wins
// over the second root itself.
ISubBuildInfo* TimelineData::GetSubBuildByNameFromRootBF(const std::string& subBuildName, int multiBuildIndex) const
{
    for (const auto& root : RootSubBuilds)
    {
        if (auto* found = GetSubBuildByNameFromRootBF(root.get(), subBuildName, multiBuildIndex))
        {
            return found;
        }
    }
    return nullptr;
}

ISubBuildInfo* TimelineData::GetSubBuildByNameFromRootBF(ISubBuildInfo* rootSubBuild, const std::string& subBuildName,
                                                         int multiBuildIndex)
{
    return SearchBreadthFirst(rootSubBuild, subBuildName, multiBuildIndex, 0);
}

KordlStep* TimelineData::GetStepById(const std::string& stepId, int multiBuildIndex) const
{
    // The spelled-out reference return type matters: a deduced one would copy the string for every
    // step compared.
    return FindStep(Steps, stepId, multiBuildIndex, [](const KordlStep& s) -> const std::string& { return s.Id; });
}

KordlStep* TimelineData::GetStepByName(const std::string& stepName, int multiBuildIndex) const
{
    return FindStep(Steps, stepName, multiBuildIndex, [](const KordlStep& s) -> const std::string& { return s.Name; });
}

KordlStep* TimelineData::GetEoahStep() const
{
    const ISubBuildInfo* root = FirstRootSubBuild();
    // Worked out before the graph is consulted, so a timeline without a first step throws even if
    // the graph could name one.
    KordlStep* fallback = root ? root->FirstBiStep() : nullptr;
    if (fallback == nullptr)
    {
        throw std::logic_error("GetEoahStep: the timeline has no root sub-build with a step");
    }
    if (BuildingExperience != nullptr && BuildingExperience->Graph != nullptr)
    {
        const auto [step, view] = VEXO::QUIBLib::GraphNodeExtensions::GetEOAHViewAndStepInfo(BuildingExperience->Graph);
        (void)view;
        if (step != nullptr && step->View != nullptr)
        {
            // Index -1 accepts any copy, so for a step repeated in a multi-build the first one in
            // Steps is taken.
            KordlStep* found = GetStepById(step->View->PersistentId.value_or(std::string()), -1);
            return found ? found : fallback;
        }
    }
    return fallback;
}

std::set<const Engine::Mesh*> TimelineData::CombinedMeshesInUse() const
{
    std::set<const Engine::Mesh*> used;
    if (!VEXO::ModelSDK::Model::MaterialFactory::HasInstance())
    {
        return used;
    }
    const auto& combined = VEXO::ModelSDK::Model::MaterialFactory::Instance().commonCombinedMeshes;
    // The factory's map is not keyed by mesh, so the addresses are gathered here to test each
    // filter without rescanning the map.
    std::set<const Engine::Mesh*> known;
    for (const auto& [key, mesh] : combined)
    {
        known.insert(mesh.get());
    }
    if (const Engine::GameObject* root = BricksRoot.Get())
    {
        for (const auto* filter : root->GetComponentsInChildren<Engine::MeshFilter>(true))
        {
            if (filter->sharedMesh && known.count(filter->sharedMesh.get()) != 0)
            {
                used.insert(filter->sharedMesh.get());
            }
        }
    }
    return used;
}

// The order matters: count other users, restore materials, release meshes, then destroy the root.
// RootSubBuilds and Steps are left in place, so the lookups keep answering afterwards.
void TimelineData::Cleanup()
{
    using VEXO::ModelSDK::Model::MaterialFactory;
    // Users of the combined meshes are counted before this data lets go of its bricks.
    std::set<const Engine::Mesh*> usedElsewhere;
    for (const TimelineData* other : LiveTimelines())
    {
        // If A and B share a mesh, A's cleanup keeps it because B still draws it. When B follows,
        // A is flagged as cleaned up and no longer counts, so the mesh is released.
        if (other != this && !other->_cleanedUp)
        {
            usedElsewhere.merge(other->CombinedMeshesInUse());
        }
    }
    _cleanedUp = true;

    // These are plain pointers to bricks held by the root, so they are used and then cleared
    // before the root is destroyed below.
    for (SceneBrick* brick : SceneBricksList)
    {
        if (brick != nullptr)
        {
            brick->RestoreMaterials();
        }
    }
    SceneBricksList.clear();
    BricksMap.clear();

    if (MaterialFactory::HasInstance())
    {
        auto& combined = MaterialFactory::Instance().commonCombinedMeshes;
        for (auto it = combined.begin(); it != combined.end();)
        {
            // Covers the factory's whole map, not just this timeline's meshes: an entry that no
            // other timeline draws is dropped, even if this one never used it.
            if (usedElsewhere.count(it->second.get()) != 0)
            {
                ++it;
                continue;
            }
            if (it->second)
            {
                it->second->ReleaseAsset();
            }
            // Erasing invalidates the iterator, so the loop continues from the returned one and
            // advances by hand only for kept entries.
            it = combined.erase(it);
        }
    }

    if (Engine::GameObject* root = BricksRoot.Get())
    {
        // The instances are found through the root, so they have to be handled before it is
        // destroyed.
        for (auto* instance : root->GetComponentsInChildren<VEXO::ModelSDK::Model::CompoundEntityInstance>(true))
        {
            instance->Destroy(true);
        }
        Engine::Destroy(root);
    }
    BricksRoot.Reset();
    // Comes last, once the references to bricks, meshes and root have been dropped.
    Engine::Resources::UnloadUnusedAssets();
}

}  // namespace ZORVPlatform::DataModels
