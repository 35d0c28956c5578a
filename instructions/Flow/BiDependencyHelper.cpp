#include "instructions/Flow/BiDependencyHelper.h"

#include <algorithm>

#include "instructions/Flow/GraphQueries.h"
#include "instructions/Log.h"

namespace VEXO::QUIBLib
{
namespace
{
const std::string* BrickId(const Brick* brick)
{
    return brick && brick->PersistentId ? &*brick->PersistentId : nullptr;
}

bool DepthExceeded(int depth)
{
    if (depth <= FlowLimits::MaxDepth)
        return false;
    Log::Warning("Flow graph or sub-builds nested deeper than " + std::to_string(FlowLimits::MaxDepth) +
                 " levels: the dependency walk stops there");
    return true;
}
}  // namespace

// --- small maps ---

std::vector<BiDependencyHelper::SubBuildDependency>* BiDependencyHelper::StepDependencies::Find(const Step* step)
{
    auto it = _index.find(step);
    return it == _index.end() ? nullptr : &_entries[it->second].second;
}

const std::vector<BiDependencyHelper::SubBuildDependency>* BiDependencyHelper::StepDependencies::Find(
    const Step* step) const
{
    auto it = _index.find(step);
    return it == _index.end() ? nullptr : &_entries[it->second].second;
}

void BiDependencyHelper::StepDependencies::Add(Step* step, std::vector<SubBuildDependency> dependencies)
{
    if (auto* existing = Find(step))
    {
        existing->insert(existing->end(), std::make_move_iterator(dependencies.begin()),
                         std::make_move_iterator(dependencies.end()));
        return;
    }
    _index.emplace(step, _entries.size());
    _entries.emplace_back(step, std::move(dependencies));
}

void BiDependencyHelper::ProducerMap::Set(const std::string& brickId, const SubBuildWithBiPersistentId& producer)
{
    if (auto it = _index.find(brickId); it != _index.end())
    {
        _entries[it->second].second = producer;
        return;
    }
    _index.emplace(brickId, _entries.size());
    _entries.emplace_back(brickId, producer);
}

const BiDependencyHelper::SubBuildWithBiPersistentId* BiDependencyHelper::ProducerMap::Find(
    const std::string& brickId) const
{
    auto it = _index.find(brickId);
    return it == _index.end() ? nullptr : &_entries[it->second].second;
}

// --- build order ---

struct BiDependencyHelper::LevelWalk
{
    explicit LevelWalk(const std::vector<Dependency*>& dependencies) : rootDependencies(dependencies) {}

    const std::vector<Dependency*>& rootDependencies;
    std::vector<BuildingInstructionWithBiFlowDependencyLevel> records;
    int highest = 0;  // the highest level among the records
    std::unordered_set<const BaseNode*> onPath;
    size_t budget = FlowLimits::MaxClosureVisits;

    void Walk(BaseNode* node, int level, int depth = 0)
    {
        if (!node || DepthExceeded(depth))
            return;
        if (budget == 0)
        {
            Log::Warning("Build order walk stopped after " + std::to_string(FlowLimits::MaxClosureVisits) +
                         " visits");
            return;
        }
        --budget;
        // A node already on the path closes a cycle: the walk does not go round it again.
        if (!onPath.insert(node).second)
            return;
        if (auto* bi = dynamic_cast<BINode*>(node))
        {
            if (bi->BI)
            {
                records.emplace_back(bi->BI, level);
                highest = records.size() == 1 ? level : std::max(highest, level);
            }
        }
        else if (auto* group = dynamic_cast<GraphNode*>(node))
        {
            for (BaseNode* child : group->Children)
                Walk(child, level, depth + 1);
        }
        std::vector<Dependency*> next;
        for (Dependency* d : rootDependencies)
            if (d && d->Predecessor && d->Predecessor->PersistentId == node->PersistentId)
                next.push_back(d);
        // Before any BI is recorded there is no highest level: the successors follow the
        // walked node itself.
        const int top = records.empty() ? level : highest;
        for (Dependency* d : next)
            Walk(d->Successor, top + 1, depth + 1);
        onPath.erase(node);
    }
};

std::vector<BiDependencyHelper::BuildingInstructionWithBiFlowDependencyLevel>
BiDependencyHelper::GetBuildingInstructionByDependencyInOrder(const BuildingExperience& buildingExperience)
{
    std::vector<BuildingInstructionWithBiFlowDependencyLevel> ordered;
    const GraphNode* root = buildingExperience.Graph;
    if (!root)
        return ordered;
    const auto& deps = root->Dependencies;

    std::vector<BaseNode*> starts;
    for (const Dependency* d : deps)
    {
        if (!d || !d->Predecessor)
            continue;
        const bool isSuccessor =
            std::any_of(deps.begin(), deps.end(), [&](const Dependency* o) { return o && o->Successor == d->Predecessor; });
        if (!isSuccessor && std::find(starts.begin(), starts.end(), d->Predecessor) == starts.end())
            starts.push_back(d->Predecessor);
    }

    LevelWalk walk{deps};
    for (BaseNode* start : starts)
        walk.Walk(start, 0);

    // One record per BI: the highest level (the first among equals), in order of first record.
    std::vector<BuildingInstructionWithBiFlowDependencyLevel> kept;
    std::unordered_map<std::string, size_t> byId;
    for (const auto& record : walk.records)
    {
        const std::string& id = record.Current->PersistentId;
        auto it = byId.find(id);
        if (it == byId.end())
        {
            byId.emplace(id, kept.size());
            kept.push_back(record);
        }
        else if (record.Level > kept[it->second].Level)
        {
            kept[it->second] = record;
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.Level < b.Level; });
    return kept;
}

// --- assembly steps ---

BiDependencyHelper::StepDependencies BiDependencyHelper::CalculateSubBuildDependenciesAcrossBiNodes(
    const std::vector<BuildingInstructionWithBiFlowDependencyLevel>& orderedBis)
{
    ProducerMap previous;
    StepDependencies result;
    for (const auto& record : orderedBis)
        if (record.Current)
            CalculateSubBuildDependenciesAcrossBiNodes(record.Current, previous, result);
    return result;
}

void BiDependencyHelper::CalculateSubBuildDependenciesAcrossBiNodes(BuildingInstruction* bi, ProducerMap& previousBiMap,
                                                                    StepDependencies& result)
{
    if (!bi->RootSubBuild)
        return;
    ProducerMap current;
    for (Step* step : bi->RootSubBuild->Steps)
    {
        if (!step)
            continue;
        for (SubBuild* subBuild : step->SubBuilds)
        {
            if (!subBuild)
                continue;
            std::vector<std::string> ids;
            GetNestedBricksInSubBuildAndCheckForAssemblySteps(subBuild, previousBiMap, result, bi, ids, 1);
            for (const std::string& id : ids)
                current.Set(id, SubBuildWithBiPersistentId::Map(subBuild, bi->PersistentId));
        }
        for (const InBrick* in : step->InBricks)
            if (const std::string* id = BrickId(in ? in->Brick : nullptr))
                current.Set(*id, SubBuildWithBiPersistentId::Map(bi->RootSubBuild, bi->PersistentId));
        findAndHandleAssemblySteps(previousBiMap, result, step, bi);
    }
    for (const auto& [id, producer] : current.Entries())
        previousBiMap.Set(id, producer);
}

void BiDependencyHelper::findAndHandleAssemblySteps(ProducerMap& previousBiMap, StepDependencies& result, Step* step,
                                                    BuildingInstruction* bi)
{
    std::unordered_set<std::string> stepBricks;
    for (const InBrick* in : step->InBricks)
        if (const std::string* id = BrickId(in ? in->Brick : nullptr))
            stepBricks.insert(*id);

    std::vector<std::string> matched;
    std::vector<SubBuildWithBiPersistentId> producers;
    for (const auto& [id, producer] : previousBiMap.Entries())
    {
        if (!stepBricks.count(id))
            continue;
        matched.push_back(id);
        const auto& subBuild = producer.SubBuild;  // clang 14 cannot capture a structured binding
        const bool known = std::any_of(producers.begin(), producers.end(),
                                       [&](const auto& p) { return p.SubBuild == subBuild; });
        if (!known)
            producers.push_back(producer);
    }
    if (matched.empty())
        return;

    auto allIn = [](const std::vector<std::string>& ids, const auto& container) {
        return std::all_of(ids.begin(), ids.end(), [&](const std::string& id) {
            return std::find(container.begin(), container.end(), id) != container.end();
        });
    };
    std::vector<SubBuildDependency> dependencies;
    for (const SubBuildWithBiPersistentId& producer : producers)
    {
        SubBuild* own = producer.SubBuild;
        SubBuild* enclosing = own && own->Parent && own->Parent->Parent ? own->Parent->Parent : own;
        std::vector<std::string> enclosingIds;
        GetNestedBricksInSubBuild(enclosing, enclosingIds, 1);
        if (own && own->Parent && allIn(enclosingIds, stepBricks))
        {
            dependencies.emplace_back(SubBuildWithBiPersistentId(producer.BiPersistentId, enclosing), enclosingIds);
            continue;
        }
        std::vector<std::string> ownIds;
        GetNestedBricksInSubBuild(own, ownIds, 1);
        if (enclosingIds.size() == ownIds.size() && allIn(enclosingIds, ownIds))
        {
            dependencies.emplace_back(SubBuildWithBiPersistentId(producer.BiPersistentId, enclosing), enclosingIds);
            continue;
        }
        dependencies.emplace_back(SubBuildWithBiPersistentId(producer.BiPersistentId, own), ownIds);
    }
    AddSubBuildDependency(result, step, std::move(dependencies));
    for (const std::string& id : matched)
        previousBiMap.Set(id, SubBuildWithBiPersistentId::Map(step->Parent, bi->PersistentId));
}

void BiDependencyHelper::AddSubBuildDependency(StepDependencies& result, Step* step,
                                               std::vector<SubBuildDependency> dependencies)
{
    std::vector<SubBuildDependency> distinct;
    for (auto& dependency : dependencies)
    {
        const bool known = std::any_of(distinct.begin(), distinct.end(), [&](const SubBuildDependency& d) {
            return d.SubBuild.SubBuild == dependency.SubBuild.SubBuild;
        });
        if (!known)
            distinct.push_back(std::move(dependency));
    }
    result.Add(step, std::move(distinct));
}

std::vector<std::string>& BiDependencyHelper::GetNestedBricksInSubBuildAndCheckForAssemblySteps(
    SubBuild* subBuild, ProducerMap& previousBiMap, StepDependencies& result, BuildingInstruction* bi,
    std::vector<std::string>& brickIds, int depth)
{
    if (!subBuild || DepthExceeded(depth))
        return brickIds;
    for (Step* step : subBuild->Steps)
    {
        if (!step)
            continue;
        findAndHandleAssemblySteps(previousBiMap, result, step, bi);
        for (const InBrick* in : step->InBricks)
            if (const std::string* id = BrickId(in ? in->Brick : nullptr))
                brickIds.push_back(*id);
        for (const MultiBuild* multiBuild : step->MultiBuilds)
            if (multiBuild)
                for (const auto& [actual, original] : multiBuild->BrickMap)
                    if (const std::string* id = BrickId(original))
                        brickIds.push_back(*id);
        for (SubBuild* nested : step->SubBuilds)
            GetNestedBricksInSubBuildAndCheckForAssemblySteps(nested, previousBiMap, result, bi, brickIds, depth + 1);
    }
    return brickIds;
}

std::vector<std::string>& BiDependencyHelper::GetNestedBricksInSubBuild(const SubBuild* subBuild,
                                                                        std::vector<std::string>& brickIds, int depth)
{
    if (!subBuild || DepthExceeded(depth))
        return brickIds;
    for (const Step* step : subBuild->Steps)
    {
        if (!step)
            continue;
        for (const InBrick* in : step->InBricks)
            if (const std::string* id = BrickId(in ? in->Brick : nullptr))
                brickIds.push_back(*id);
        for (const MultiBuild* multiBuild : step->MultiBuilds)
            if (multiBuild)
                for (const Brick* brick : multiBuild->Bricks)
                    if (const std::string* id = BrickId(brick))
                        brickIds.push_back(*id);
        for (const SubBuild* nested : step->SubBuilds)
            GetNestedBricksInSubBuild(nested, brickIds, depth + 1);
    }
    return brickIds;
}
}  // namespace VEXO::QUIBLib
