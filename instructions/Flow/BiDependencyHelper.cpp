#include "instructions/Flow/BiDependencyHelper.h"

#include <algorithm>
#include <cstdint>

#include "instructions/Flow/GraphQueries.h"
#include "instructions/Log.h"

namespace VEXO::QUIBLib
{
namespace
{
const ModelString* BrickId(const Brick* brick)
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

size_t BiDependencyHelper::ProducerMap::PositionOf(const std::string& brickId) const
{
    auto it = _index.find(brickId);
    return it == _index.end() ? SIZE_MAX : it->second;
}

const BiDependencyHelper::SubBuildWithBiPersistentId* BiDependencyHelper::ProducerMap::Find(
    const std::string& brickId) const
{
    auto it = _index.find(brickId);
    return it == _index.end() ? nullptr : &_entries[it->second].second;
}

// --- build order ---

// The level walk follows, from each start, a group's children (at the group's level) and
// the successors of the root dependencies whose predecessor has the node's persistent id
// (after the highest level recorded so far). A node reached along several paths is
// expanded once, when the last of its arrivals comes in, at the highest level it arrived
// with; every arrival records the BI of the node or the BIs of the groups it holds, so a BI
// still comes after everything recorded before its last arrival, and a group's successors
// after what the group holds. Arrivals along an edge that closes a cycle are cut. Both passes
// keep their own stacks: a chain of any length walks without recursion.
struct BiDependencyHelper::LevelWalk
{
    struct Edge
    {
        BaseNode* to;
        bool child;      // a group's child (same level); otherwise a dependency (next level)
        bool closesCycle = false;
    };
    struct Node
    {
        std::vector<Edge> edges;
        size_t arrivalsExpected = 0;
        size_t arrivals = 0;
        int level = 0;
        bool listed = false;  // edges worked out
        size_t firstMet = SIZE_MAX;  // where a walk entering each node once first meets it
        size_t contentsWalk = 0;  // the last RecordContents that reached the node
        // A group's arrivals after its first that leave it for a later one: they record the
        // same BIs as the first, so only the highest of their levels is kept (with where in
        // the records it would have come), and Lifted applies it to what the group holds.
        bool recordsContents = false;  // its first arrival recorded a BI
        bool lifted = false;
        int liftLevel = 0;
        size_t liftAt = 0;
    };

    explicit LevelWalk(const std::vector<Dependency*>& dependencies)
    {
        for (Dependency* d : dependencies)
            if (d && d->Predecessor && d->Successor)
                next[d->Predecessor->PersistentId].push_back(d->Successor);
    }

    std::unordered_map<Text, std::vector<BaseNode*>, IdHash> next;
    std::unordered_map<const BaseNode*, Node> nodes;
    std::vector<BuildingInstructionWithBiFlowDependencyLevel> records;
    int highest = 0;  // the highest level among the records
    // RecordContents' own stack and count, kept between calls.
    std::vector<BaseNode*> contents;
    size_t contentsWalk = 0;

    Node& Listed(BaseNode* node)
    {
        Node& n = nodes[node];
        if (!n.listed)
        {
            n.listed = true;
            if (auto* group = dynamic_cast<GraphNode*>(node); group)
                for (BaseNode* child : group->Children)
                    if (child)
                        n.edges.push_back({child, true});
            if (auto it = next.find(node->PersistentId); it != next.end())
                for (BaseNode* successor : it->second)
                    n.edges.push_back({successor, false});
        }
        return n;
    }

    // Depth-first from the starts, each node expanded once: counts the arrivals each node
    // will get and marks the edges that lead back onto the current path.
    void CountArrivals(const std::vector<BaseNode*>& starts)
    {
        size_t met = 0;
        std::unordered_set<const BaseNode*> onPath;
        std::vector<std::pair<BaseNode*, size_t>> stack;
        for (BaseNode* start : starts)
        {
            Node& first = nodes[start];
            if (first.arrivalsExpected++ > 0)
                continue;
            first.firstMet = met++;
            Listed(start);
            onPath.insert(start);
            stack.emplace_back(start, 0);
            while (!stack.empty())
            {
                auto [node, index] = stack.back();
                Node& n = nodes[node];
                if (index == n.edges.size())
                {
                    onPath.erase(node);
                    stack.pop_back();
                    continue;
                }
                ++stack.back().second;
                Edge& edge = n.edges[index];
                if (onPath.count(edge.to))
                {
                    edge.closesCycle = true;
                    continue;
                }
                BaseNode* to = edge.to;
                if (Node& reached = Listed(to); reached.arrivalsExpected++ == 0)
                {
                    reached.firstMet = met++;
                    onPath.insert(to);
                    stack.emplace_back(to, 0);
                }
            }
        }
    }

    void Record(BaseNode* node, int level)
    {
        auto* bi = dynamic_cast<BINode*>(node);
        if (!bi || !bi->BI)
            return;
        records.emplace_back(bi->BI, level);
        highest = records.size() == 1 ? level : std::max(highest, level);
    }

    // An arrival that leaves the node for a later one still records what the node holds: its
    // BI, or the BIs of a group and of the groups inside it, at this arrival's level, so that
    // a dependency the walk takes after this arrival follows them (as a walk that went into
    // the node at every arrival would have it).
    void RecordContents(BaseNode* node, int level)
    {
        if (!dynamic_cast<GraphNode*>(node))
        {
            Record(node, level);
            return;
        }
        ++contentsWalk;
        contents.assign(1, node);
        while (!contents.empty())
        {
            BaseNode* held = contents.back();
            contents.pop_back();
            Node& entry = nodes[held];
            if (entry.contentsWalk == contentsWalk)
                continue;  // a node in two groups is recorded once
            entry.contentsWalk = contentsWalk;
            Record(held, level);
            if (auto* group = dynamic_cast<GraphNode*>(held))
                for (auto it = group->Children.rbegin(); it != group->Children.rend(); ++it)
                    if (*it)
                        contents.push_back(*it);
        }
    }

    // A later arrival of a group that leaves it for a later one (see Node).
    void Lift(Node& n, int level)
    {
        if (!n.recordsContents)
            return;
        highest = std::max(highest, level);
        if (!n.lifted || level > n.liftLevel)
        {
            n.lifted = true;
            n.liftLevel = level;
            n.liftAt = records.size();
        }
    }

    // Calls f(bi, level, at) for each BI that a lifted group holds: the record its highest later
    // arrival would have made, `at` being where among the records it would have come.
    template <class F>
    void ForEachLifted(F&& f)
    {
        std::vector<std::pair<BaseNode*, const Node*>> lifted;
        for (auto& [node, n] : nodes)
            if (n.lifted)
                lifted.emplace_back(const_cast<BaseNode*>(node), &n);
        for (auto [node, n] : lifted)
        {
            ++contentsWalk;
            contents.assign(1, node);
            while (!contents.empty())
            {
                BaseNode* held = contents.back();
                contents.pop_back();
                // Every node held was reached by the group's first arrival, so it is listed.
                Node& entry = nodes.at(held);
                if (entry.contentsWalk == contentsWalk)
                    continue;
                entry.contentsWalk = contentsWalk;
                if (auto* bi = dynamic_cast<BINode*>(held); bi && bi->BI)
                    f(bi->BI, n->liftLevel, n->liftAt);
                if (auto* group = dynamic_cast<GraphNode*>(held))
                    for (BaseNode* child : group->Children)
                        if (child)
                            contents.push_back(child);
            }
        }
    }

    void Walk(const std::vector<BaseNode*>& starts)
    {
        struct Frame
        {
            BaseNode* node;
            size_t index;
            int level;
            int top;  // taken at the first dependency, after the children
            bool topTaken;
        };
        std::vector<Frame> stack;
        auto arrive = [&](BaseNode* node, int level) {
            Node& n = nodes[node];
            n.level = n.arrivals == 0 ? level : std::max(n.level, level);
            if (++n.arrivals < n.arrivalsExpected)
            {
                if (n.arrivals > 1 && dynamic_cast<GraphNode*>(node))
                {
                    Lift(n, level);
                    return;
                }
                const size_t before = records.size();
                RecordContents(node, level);
                n.recordsContents = records.size() > before;
                return;
            }
            Record(node, n.level);
            stack.push_back({node, 0, n.level, 0, false});
        };
        for (BaseNode* start : starts)
        {
            arrive(start, 0);
            while (!stack.empty())
            {
                Frame& frame = stack.back();
                const Node& n = nodes[frame.node];
                if (frame.index == n.edges.size())
                {
                    stack.pop_back();
                    continue;
                }
                const Edge& edge = n.edges[frame.index++];
                if (edge.closesCycle)
                    continue;
                if (!edge.child && !frame.topTaken)
                {
                    // Before any BI is recorded there is no highest level: the successors
                    // follow the walked node itself.
                    frame.top = records.empty() ? frame.level : highest;
                    frame.topTaken = true;
                }
                const int level = edge.child ? frame.level : frame.top + 1;
                arrive(edge.to, level);  // may grow the stack: `frame` is not used after this
            }
        }
    }
};

namespace
{
// The walk's levels can leave a group's successor at or below an instruction inside the
// group: one that a later path reaches again (P -> G, G -> S, B -> X with X in G: the walk
// gives S 2 and X 3). A group's successors come after all it holds, so this pass raises
// such levels, and only those: over the flow's points in topological order, each point gets
// the highest level of the instructions done by then, and an instruction starts one past what
// is done before it (or at the walk's level, when that is higher). A node that records nothing
// (a choice, an empty group) adds no level, as in the walk. Where the walk's levels already
// agree nothing moves. Dependencies in a cycle (an invalid flow) leave the walk's levels as they
// are.
void RaiseLevelsPastWhatLeadsToThem(
    const GraphNode* root,
    std::vector<BiDependencyHelper::BuildingInstructionWithBiFlowDependencyLevel>& kept,
    const std::unordered_map<std::string, size_t, IdHash>& byId)
{
    // Between instructions alone the walk's levels already keep the order (a successor gets a
    // level past every record made before it): only a group or a choice at either end of a
    // dependency can break it.
    const bool groupsDepend = std::any_of(root->Dependencies.begin(), root->Dependencies.end(),
                                          [](const Dependency* d)
                                          {
                                              return d && d->Predecessor && d->Successor &&
                                                     (!dynamic_cast<const BINode*>(d->Predecessor) ||
                                                      !dynamic_cast<const BINode*>(d->Successor));
                                          });
    if (!groupsDepend)
        return;
    const FlowPoints points = FlowPoints::Of(root, root->Dependencies);
    const auto order = TopologicalOrder(points.links);
    if (!order)
        return;
    auto recordOf =
        [&](const BaseNode* node) -> BiDependencyHelper::BuildingInstructionWithBiFlowDependencyLevel*
    {
        auto* bi = dynamic_cast<const BINode*>(node);
        if (!bi || !bi->BI)
            return nullptr;
        auto it = byId.find(bi->BI->PersistentId);
        return it == byId.end() ? nullptr : &kept[it->second];
    };
    constexpr int none = INT32_MIN;
    std::vector<int> walked(points.links.Points(), none);  // an instruction's start: the walk's level
    for (const auto& [node, n] : points.index)
        if (const auto* record = recordOf(node))
            walked[2 * n] = record->Level;
    // The highest level among the instructions done by each point; at an instruction's start,
    // the instruction's own level.
    std::vector<int> level(points.links.Points(), none);
    for (size_t from : *order)
    {
        if (walked[from] != none)
            level[from] = std::max(walked[from], level[from] == none ? none : level[from] + 1);
        if (level[from] == none)
            continue;
        for (size_t k = points.links.first[from]; k < points.links.first[from + 1]; ++k)
            level[points.links.to[k]] = std::max(level[points.links.to[k]], level[from]);
    }
    for (const auto& [node, n] : points.index)
        if (auto* record = recordOf(node))
            record->Level = std::max(record->Level, level[2 * n]);
}
}  // namespace

std::vector<BiDependencyHelper::BuildingInstructionWithBiFlowDependencyLevel>
BiDependencyHelper::GetBuildingInstructionByDependencyInOrder(const BuildingExperience& buildingExperience)
{
    std::vector<BuildingInstructionWithBiFlowDependencyLevel> ordered;
    const GraphNode* root = buildingExperience.Graph;
    if (!root)
        return ordered;
    // A dependency between a node and a group that holds it says nothing on their order, and
    // the raise pass below leaves it out too. Walked, it led from the group's contents back into
    // the group, which recorded them again one level up: a group of a chain with every member
    // linked to it gave levels from N to 2N - 1, and the levels depended on the order in which
    // the dependencies were written.
    // A dependency without a predecessor (a blank reference) leads to nothing the walk follows,
    // so it is left out as well: counted, it kept its successor from being a start, and the
    // instructions from there on were missing from the order.
    std::vector<Dependency*> deps;
    deps.reserve(root->Dependencies.size());
    for (Dependency* d : root->Dependencies)
        if (d && d->Predecessor && !GraphNodeExtensions::JoinsANodeAndItsContainer(*d))
            deps.push_back(d);

    const std::vector<BaseNode*> starts = GraphNodeExtensions::GetStartNodes(deps);

    LevelWalk walk{deps};
    walk.CountArrivals(starts);
    walk.Walk(starts);

    // One record per BI: the highest level (the first among equals), in order of first record.
    std::vector<BuildingInstructionWithBiFlowDependencyLevel> kept;
    std::vector<size_t> keptAt;  // where among the records each kept one is
    std::unordered_map<std::string, size_t, IdHash> byId;
    for (size_t at = 0; at < walk.records.size(); ++at)
    {
        const auto& record = walk.records[at];
        const std::string& id = record.Current->PersistentId;
        auto it = byId.find(id);
        if (it == byId.end())
        {
            byId.emplace(id, kept.size());
            kept.push_back(record);
            keptAt.push_back(at);
        }
        else if (record.Level > kept[it->second].Level)
        {
            kept[it->second] = record;
            keptAt[it->second] = at;
        }
    }
    // A group's first arrival recorded every BI it holds, so a later one only raises levels.
    walk.ForEachLifted(
        [&](BuildingInstruction* bi, int level, size_t at)
        {
            auto it = byId.find(bi->PersistentId);
            if (it == byId.end())
                return;
            auto& record = kept[it->second];
            // A record made at `at` or later came after the lifted arrival.
            if (level > record.Level || (level == record.Level && at <= keptAt[it->second]))
            {
                record = {bi, level};
                keptAt[it->second] = at;
            }
        });
    RaiseLevelsPastWhatLeadsToThem(root, kept, byId);
    // Among equal levels, the instructions keep the order in which a walk that enters every
    // node at each arrival first records them: the order in which a walk entering each node
    // once first meets them (this walk defers a node to its last arrival, so its own records
    // come in another order).
    std::vector<size_t> firstMet(kept.size(), SIZE_MAX);
    for (const auto& [node, n] : walk.nodes)
        if (auto* bi = dynamic_cast<const BINode*>(node); bi && bi->BI && n.firstMet != SIZE_MAX)
            if (auto it = byId.find(bi->BI->PersistentId); it != byId.end())
                firstMet[it->second] = std::min(firstMet[it->second], n.firstMet);
    std::vector<size_t> at(kept.size());
    for (size_t i = 0; i < at.size(); ++i)
        at[i] = i;
    std::stable_sort(at.begin(), at.end(), [&](size_t a, size_t b) {
        return kept[a].Level != kept[b].Level ? kept[a].Level < kept[b].Level : firstMet[a] < firstMet[b];
    });
    std::vector<BuildingInstructionWithBiFlowDependencyLevel> sorted;
    sorted.reserve(kept.size());
    for (size_t i : at)
        sorted.push_back(kept[i]);
    kept = std::move(sorted);
    return kept;
}

// --- assembly steps ---

BiDependencyHelper::StepDependencies BiDependencyHelper::FindAssemblySteps(
    const std::vector<BuildingInstructionWithBiFlowDependencyLevel>& orderedBis)
{
    ProducerMap previous;
    StepDependencies result;
    result.StepsOnly = true;
    for (const auto& record : orderedBis)
        if (record.Current)
            CalculateSubBuildDependenciesAcrossBiNodes(record.Current, previous, result);
    return result;
}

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
            if (const ModelString* id = BrickId(in ? in->Brick : nullptr))
                current.Set(*id, SubBuildWithBiPersistentId::Map(bi->RootSubBuild, bi->PersistentId));
        findAndHandleAssemblySteps(previousBiMap, result, step, bi);
    }
    for (const auto& [id, producer] : current.Entries())
        previousBiMap.Set(id, producer);
}

void BiDependencyHelper::findAndHandleAssemblySteps(ProducerMap& previousBiMap, StepDependencies& result, Step* step,
                                                    BuildingInstruction* bi)
{
    std::unordered_set<std::string, IdHash> stepBricks;
    for (const InBrick* in : step->InBricks)
        if (const ModelString* id = BrickId(in ? in->Brick : nullptr))
            stepBricks.insert(*id);

    // The entries of the step's bricks, in map order: looked up, not found by walking the map.
    std::vector<size_t> positions;
    for (const std::string& id : stepBricks)
        if (size_t at = previousBiMap.PositionOf(id); at != SIZE_MAX)
            positions.push_back(at);
    std::sort(positions.begin(), positions.end());
    std::vector<std::string> matched;
    std::vector<SubBuildWithBiPersistentId> producers;
    for (size_t at : positions)
    {
        const auto& [id, producer] = previousBiMap.Entries()[at];
        matched.push_back(id);
        if (result.StepsOnly)
            continue;
        const auto& subBuild = producer.SubBuild;  // clang 14 cannot capture a structured binding
        const bool known = std::any_of(producers.begin(), producers.end(),
                                       [&](const auto& p) { return p.SubBuild == subBuild; });
        if (!known)
            producers.push_back(producer);
    }
    if (matched.empty())
        return;
    if (result.StepsOnly)
    {
        // A step with matched bricks always gets at least one dependency (one per producer).
        result.Add(step, {});
        for (const std::string& id : matched)
            previousBiMap.Set(id, SubBuildWithBiPersistentId::Map(step->Parent, bi->PersistentId));
        return;
    }

    // Whether every id of `ids` is in the set (looked up, so a large sub-build costs its size).
    auto allIn = [](const std::vector<std::string>& ids, const std::unordered_set<std::string, IdHash>& set) {
        return std::all_of(ids.begin(), ids.end(), [&](const std::string& id) { return set.count(id) != 0; });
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
        if (enclosingIds.size() == ownIds.size() &&
            allIn(enclosingIds, std::unordered_set<std::string, IdHash>(ownIds.begin(), ownIds.end())))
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
            if (const ModelString* id = BrickId(in ? in->Brick : nullptr))
                brickIds.push_back(*id);
        for (const MultiBuild* multiBuild : step->MultiBuilds)
            if (multiBuild)
                for (const auto& [actual, original] : multiBuild->BrickMap)
                    if (const ModelString* id = BrickId(original))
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
            if (const ModelString* id = BrickId(in ? in->Brick : nullptr))
                brickIds.push_back(*id);
        for (const MultiBuild* multiBuild : step->MultiBuilds)
            if (multiBuild)
                for (const Brick* brick : multiBuild->Bricks)
                    if (const ModelString* id = BrickId(brick))
                        brickIds.push_back(*id);
        for (const SubBuild* nested : step->SubBuilds)
            GetNestedBricksInSubBuild(nested, brickIds, depth + 1);
    }
    return brickIds;
}
}  // namespace VEXO::QUIBLib
