#include "instructions/Flow/GraphQueries.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "instructions/Log.h"

namespace VEXO::QUIBLib
{
namespace
{
using Seen = std::unordered_set<const BaseNode*>;

void DepthWarning(const char* walk)
{
    Log::Warning(std::string("Flow graph nested deeper than ") + std::to_string(FlowLimits::MaxDepth) +
                 " levels: " + walk + " stops there");
}

void CollectBINodes(const std::vector<BaseNode*>& children, std::vector<BINode*>& out, Seen& seen, int depth)
{
    if (depth > FlowLimits::MaxDepth)
    {
        DepthWarning("BI node collection");
        return;
    }
    for (BaseNode* child : children)
        if (auto* group = dynamic_cast<GraphNode*>(child); group && seen.insert(group).second)
            CollectBINodes(group->Children, out, seen, depth + 1);
    for (BaseNode* child : children)
        if (auto* choice = dynamic_cast<ChoiceNode*>(child); choice && seen.insert(choice).second)
            CollectBINodes(choice->Children, out, seen, depth + 1);
    for (BaseNode* child : children)
        if (auto* bi = dynamic_cast<BINode*>(child))
            out.push_back(bi);
}

bool EqualsOrContains(const BaseNode* node, const BINode* biNode, Seen& seen, int depth)
{
    if (!node || !biNode || depth > FlowLimits::MaxDepth)
        return false;
    if (auto* bi = dynamic_cast<const BINode*>(node))
        return bi->PersistentId == biNode->PersistentId;
    const auto* children = ChildrenOf(node);
    if (!children || !seen.insert(node).second)
        return false;
    for (const BaseNode* child : *children)
        if (EqualsOrContains(child, biNode, seen, depth + 1))
            return true;
    return false;
}

// Contents before their container.
void AddNodeAndChildren(std::vector<BaseNode*>& list, BaseNode* node, Seen& seen, int depth)
{
    if (!node)
        return;
    if (const auto* children = ChildrenOf(node); children && depth <= FlowLimits::MaxDepth && seen.insert(node).second)
        for (BaseNode* child : *children)
            AddNodeAndChildren(list, child, seen, depth + 1);
    list.push_back(node);
}

void AddNodeAndChildren(std::vector<BaseNode*>& list, BaseNode* node)
{
    Seen seen;
    AddNodeAndChildren(list, node, seen, 0);
}

// The same, once a node when `listed` is given: listing a node again appends what its first
// listing appended, in the same order, so for a list whose repeats are dropped it adds nothing.
void AddListed(std::vector<BaseNode*>& list, BaseNode* node, Seen* listed)
{
    if (listed && !listed->insert(node).second)
        return;
    AddNodeAndChildren(list, node);
}

// The dependencies by the node they lead into (successor) and out of (predecessor), each
// list in the order of the dependency list; built once per query.
struct DependencyIndex
{
    explicit DependencyIndex(const std::vector<Dependency*>& deps)
    {
        for (const Dependency* d : deps)
            if (d)
            {
                bySuccessor[d->Successor].push_back(d->Predecessor);
                byPredecessor[d->Predecessor].push_back(d->Successor);
            }
    }
    const std::vector<BaseNode*>* Towards(const BaseNode* node, bool predecessors) const
    {
        const auto& map = predecessors ? bySuccessor : byPredecessor;
        auto it = map.find(node);
        return it == map.end() ? nullptr : &it->second;
    }

    std::unordered_map<const BaseNode*, std::vector<BaseNode*>> bySuccessor;
    std::unordered_map<const BaseNode*, std::vector<BaseNode*>> byPredecessor;
};

// One dependency closure: predecessors (or successors) of a node, as the public queries
// describe them. `onPath` cuts cycles; `expanded`, when given, expands every node once and
// `listed` lists every node with its contents once (exact for callers that drop repeats anyway,
// and linear on many converging paths, into a group too).
struct Closure
{
    Closure(const DependencyIndex& dependencies, bool towardsPredecessors, Seen* expandedOnce = nullptr,
            Seen* listedOnce = nullptr)
        : index(dependencies), predecessors(towardsPredecessors), expanded(expandedOnce), listed(listedOnce)
    {
    }

    const DependencyIndex& index;
    bool predecessors;
    Seen* expanded;
    Seen* listed;
    Seen onPath;
    Seen entered;     // the nodes gone into since the budget ran out
    Seen listedPast;  // the nodes listed since the budget ran out
    size_t budget = FlowLimits::MaxClosureVisits;
    bool warned = false;

    // Depth first with a stack of its own, so that a chain of any length is walked whole (the
    // visits are bounded by the budget).
    void Collect(const BaseNode* start, std::vector<BaseNode*>& out)
    {
        struct Frame
        {
            const BaseNode* node;
            const std::vector<BaseNode*>* others;  // null: the walk goes on from the parent
            size_t next;
        };
        std::vector<Frame> stack;
        auto enter = [&](const BaseNode* node)
        {
            if (!node)
                return;
            if (budget == 0)
            {
                // Past the budget the repeats of converging paths are no longer listed, but
                // every node is still reached: each one is gone into once more at most.
                if (!warned)
                    Log::Warning("Flow graph dependency closure past " +
                                 std::to_string(FlowLimits::MaxClosureVisits) +
                                 " visits: further paths are followed once a node");
                warned = true;
                if (!entered.insert(node).second)
                    return;
            }
            else
            {
                --budget;
            }
            if (expanded && !expanded->insert(node).second)
                return;
            if (!onPath.insert(node).second)
                return;  // a cycle closes here
            stack.push_back({node, index.Towards(node, predecessors), 0});
        };
        enter(start);
        while (!stack.empty())
        {
            Frame& frame = stack.back();
            if (frame.others && frame.next < frame.others->size())
            {
                BaseNode* other = (*frame.others)[frame.next++];
                // The budget counts what is listed too (a group is listed with its contents at
                // every link into it); past it each node is listed once more at most.
                const size_t before = out.size();
                AddListed(out, other, budget == 0 && !listed ? &listedPast : listed);
                budget -= std::min(budget, out.size() - before > 1 ? out.size() - before - 1 : size_t{0});
                enter(other);  // may grow the stack: `frame` is not used after this
                continue;
            }
            if (!frame.others && frame.next == 0 && frame.node->Parent)
            {
                frame.next = 1;
                enter(frame.node->Parent);
                continue;
            }
            onPath.erase(frame.node);
            stack.pop_back();
        }
    }
};

std::vector<BaseNode*> WithoutRepeats(const std::vector<BaseNode*>& list)
{
    std::vector<BaseNode*> out;
    Seen seen;
    for (BaseNode* node : list)
        if (seen.insert(node).second)
            out.push_back(node);
    return out;
}

void ConnectedNodes(const BaseNode* node, const std::vector<Dependency*>& deps, const DependencyIndex& index,
                    std::vector<BaseNode*>& out, Seen& ancestors, Seen& expandedBefore, Seen& expandedAfter,
                    Seen& listed, int depth)
{
    if (!node || !ancestors.insert(node).second)
        return;
    if (depth > FlowLimits::MaxDepth)
    {
        DepthWarning("the connected-node walk");
        return;
    }
    if (node->Parent)
        ConnectedNodes(node->Parent, deps, index, out, ancestors, expandedBefore, expandedAfter, listed, depth + 1);
    for (const Dependency* d : deps)
    {
        if (!d)
            continue;
        if (d->Successor == node)
        {
            AddListed(out, d->Predecessor, &listed);
            Closure before{index, true, &expandedBefore, &listed};
            before.Collect(d->Predecessor, out);
        }
        else if (d->Predecessor == node)
        {
            AddListed(out, d->Successor, &listed);
            Closure after{index, false, &expandedAfter, &listed};
            after.Collect(d->Successor, out);
        }
    }
}

const Step* LastStep(const BINode* biNode)
{
    if (!biNode || !biNode->BI || biNode->BI->ChronologicalSteps.empty())
        return nullptr;
    return biNode->BI->ChronologicalSteps.back();
}
}  // namespace

const std::vector<BaseNode*>* ChildrenOf(const BaseNode* node)
{
    if (auto* group = dynamic_cast<const GraphNode*>(node))
        return &group->Children;
    if (auto* choice = dynamic_cast<const ChoiceNode*>(node))
        return &choice->Children;
    return nullptr;
}

// --- GraphNodeExtensions ---

void GraphNodeExtensions::ForEachPreOrder(BaseNode* rootNode, const std::function<void(BaseNode*)>& f)
{
    if (!rootNode)
        return;
    Seen seen;
    std::vector<BaseNode*> stack{rootNode};
    while (!stack.empty())
    {
        BaseNode* node = stack.back();
        stack.pop_back();
        if (!node || !seen.insert(node).second)
            continue;
        f(node);
        if (const auto* children = ChildrenOf(node))
            for (auto it = children->rbegin(); it != children->rend(); ++it)
                stack.push_back(*it);
    }
}

void GraphNodeExtensions::ForEachAncestor(const BaseNode* node, const std::function<bool(BaseNode*)>& f)
{
    if (!node)
        return;
    Seen seen{node};
    for (BaseNode* ancestor = node->Parent; ancestor && seen.insert(ancestor).second; ancestor = ancestor->Parent)
        if (!f(ancestor))
            return;
}

GraphNode* GraphNodeExtensions::GetParentGraphNode(const BaseNode* node)
{
    return GetParentNode<GraphNode>(node);
}

std::vector<BINode*> GraphNodeExtensions::GetAllBINodes(const BaseNode* node)
{
    std::vector<BINode*> list;
    GetAllBINodes(node, list);
    return list;
}

void GraphNodeExtensions::GetAllBINodes(const BaseNode* node, std::vector<BINode*>& biNodes)
{
    if (!node)
        return;
    if (auto* bi = dynamic_cast<const BINode*>(node))
    {
        biNodes.push_back(const_cast<BINode*>(bi));
        return;
    }
    if (const auto* children = ChildrenOf(node))
    {
        Seen seen{node};
        CollectBINodes(*children, biNodes, seen, 1);
    }
}

std::vector<BINode*> GraphNodeExtensions::GetAllBINodesWithSteps(const BaseNode* node)
{
    std::vector<BINode*> list;
    if (!ChildrenOf(node))
        return list;
    for (BINode* bi : GetAllBINodes(node))
        if (bi->BI && bi->BI->ChronologicalSteps.size() > 1)
            list.push_back(bi);
    return list;
}

bool GraphNodeExtensions::EqualsOrContains(const BaseNode* baseNode, const BINode* biNode)
{
    Seen seen;
    return QUIBLib::EqualsOrContains(baseNode, biNode, seen, 0);
}

bool GraphNodeExtensions::IsConnected(const BaseNode* node, const std::vector<Dependency*>& allDependencies)
{
    return Connections(allDependencies).IsConnected(node);
}

GraphNodeExtensions::Connections::Connections(const std::vector<Dependency*>& allDependencies)
    : _noDependencies(allDependencies.empty())
{
    for (const Dependency* d : allDependencies)
        if (d)
        {
            _members.insert(d->Successor);
            _members.insert(d->Predecessor);
        }
}

bool GraphNodeExtensions::Connections::Joins(const BaseNode* node) const
{
    return _members.contains(node) || (_noDependencies && dynamic_cast<const ChoiceNode*>(node) != nullptr);
}

bool GraphNodeExtensions::Connections::IsConnected(const BaseNode* node) const
{
    if (!node)
        return false;
    if (Joins(node))
        return true;
    bool found = false;
    ForEachAncestor(node, [&](BaseNode* ancestor) {
        found = Joins(ancestor);
        return !found;
    });
    return found;
}

std::vector<BaseNode*> GraphNodeExtensions::GetAllPredecessorNodes(const BaseNode* node,
                                                                   const std::vector<Dependency*>& allDependencies)
{
    std::vector<BaseNode*> out;
    const DependencyIndex index(allDependencies);
    Closure closure{index, true};
    closure.Collect(node, out);
    return out;
}

std::vector<BaseNode*> GraphNodeExtensions::GetAllSuccessorNodes(const BaseNode* node,
                                                                 const std::vector<Dependency*>& allDependencies)
{
    std::vector<BaseNode*> out;
    const DependencyIndex index(allDependencies);
    Closure closure{index, false};
    closure.Collect(node, out);
    return out;
}

std::vector<BaseNode*> GraphNodeExtensions::GetAllConnectedNodes(const BaseNode* node,
                                                                 const std::vector<Dependency*>& allDependencies)
{
    std::vector<BaseNode*> out;
    Seen ancestors, expandedBefore, expandedAfter, listed;
    const DependencyIndex index(allDependencies);
    ConnectedNodes(node, allDependencies, index, out, ancestors, expandedBefore, expandedAfter, listed, 0);
    return WithoutRepeats(out);
}

BaseNode* GraphNodeExtensions::GetLastDependencyNode(const GraphNode* group)
{
    if (!group || group->Dependencies.empty())
        return nullptr;
    // How many dependencies lead out of each node: a successor leads on when another one does.
    std::unordered_map<const BaseNode*, size_t> leading;
    for (const Dependency* d : group->Dependencies)
        if (d)
            ++leading[d->Predecessor];
    for (const Dependency* d : group->Dependencies)
    {
        if (!d || !d->Successor || !d->Successor->Parent)
            continue;
        auto it = leading.find(d->Successor);
        const size_t others = it == leading.end() ? 0 : it->second - (d->Predecessor == d->Successor ? 1 : 0);
        if (others == 0)
            return d->Successor;
    }
    return nullptr;
}

BINode* GraphNodeExtensions::GetEOAHBINode(const GraphNode* group)
{
    auto* bi = dynamic_cast<BINode*>(GetLastDependencyNode(group));
    return bi && BiNodeExtensions::HasEOAHView(bi) ? bi : nullptr;
}

bool GraphNodeExtensions::HasEOAHView(const GraphNode* group)
{
    return GetEOAHBINode(group) != nullptr;
}

std::pair<Step*, EndOnHighView*> GraphNodeExtensions::GetEOAHViewAndStepInfo(const GraphNode* group)
{
    BINode* bi = GetEOAHBINode(group);
    if (!bi)
        return {nullptr, nullptr};
    Step* step = bi->BI->ChronologicalSteps.back();
    return {step, step->EndOnHighViews.back()};
}

ChoiceNode* GraphNodeExtensions::GetRootChoiceNode(const GraphNode* group)
{
    if (!group || group->Parent)
        return nullptr;
    ChoiceNode* single = nullptr;
    int count = 0;
    for (BaseNode* child : group->Children)
        if (auto* choice = dynamic_cast<ChoiceNode*>(child))
        {
            single = choice;
            ++count;
        }
    if (count == 1)
        return single;
    return dynamic_cast<ChoiceNode*>(GetLastDependencyNode(group));
}

bool GraphNodeExtensions::HasRootChoice(const GraphNode* group)
{
    return GetRootChoiceNode(group) != nullptr;
}

std::vector<Dependency*> GraphNodeExtensions::GetAllDependencies(BaseNode* rootNode)
{
    std::vector<Dependency*> all;
    for (GraphNode* group : GetAllNodes<GraphNode>(rootNode))
        all.insert(all.end(), group->Dependencies.begin(), group->Dependencies.end());
    return all;
}

PointLinks PointLinks::From(size_t points, const std::vector<std::pair<size_t, size_t>>& links)
{
    PointLinks result;
    result.first.assign(points + 1, 0);
    for (const auto& link : links)
        ++result.first[link.first + 1];
    for (size_t p = 0; p < points; ++p)
        result.first[p + 1] += result.first[p];
    result.to.resize(links.size());
    std::vector<size_t> at(result.first.begin(), result.first.end() - 1);
    for (const auto& [from, to] : links)
        result.to[at[from]++] = to;
    return result;
}

std::vector<BaseNode*> GraphNodeExtensions::GetStartNodes(const std::vector<Dependency*>& dependencies)
{
    // Sets, since a graph may hold many dependencies.
    std::unordered_set<const BaseNode*> successors;
    for (const Dependency* d : dependencies)
        if (d)
            successors.insert(d->Successor);
    std::vector<BaseNode*> starts;
    std::unordered_set<const BaseNode*> started;
    for (const Dependency* d : dependencies)
        if (d && !successors.count(d->Predecessor) && started.insert(d->Predecessor).second)
            starts.push_back(d->Predecessor);
    return starts;
}

std::optional<std::vector<size_t>> TopologicalOrder(const PointLinks& links)
{
    const size_t points = links.Points();
    std::vector<size_t> waiting(points, 0);
    for (size_t to : links.to)
        ++waiting[to];
    std::vector<size_t> order;
    order.reserve(points);
    for (size_t point = 0; point < points; ++point)
        if (waiting[point] == 0)
            order.push_back(point);
    for (size_t next = 0; next < order.size(); ++next)
        for (size_t k = links.first[order[next]]; k < links.first[order[next] + 1]; ++k)
            if (--waiting[links.to[k]] == 0)
                order.push_back(links.to[k]);
    if (order.size() < points)
        return std::nullopt;
    return order;
}

namespace
{
// Whether `outer` is `inner` or one of its ancestors (within the nesting a walk follows, which
// also ends a chain of parents that runs in a circle).
bool EqualsOrEncloses(const BaseNode* outer, const BaseNode* inner)
{
    int depth = 0;
    for (const BaseNode* a = inner; a && depth <= FlowLimits::MaxDepth; a = a->Parent, ++depth)
        if (a == outer)
            return true;
    return false;
}
}  // namespace

bool GraphNodeExtensions::JoinsANodeAndItsContainer(const Dependency& dependency)
{
    const BaseNode* p = dependency.Predecessor;
    const BaseNode* s = dependency.Successor;
    return p && s && p != s && (EqualsOrEncloses(p, s) || EqualsOrEncloses(s, p));
}

FlowPoints FlowPoints::Of(const BaseNode* rootNode, const std::vector<Dependency*>& dependencies)
{
    FlowPoints points;
    std::vector<std::pair<size_t, size_t>> links;
    auto pointOf = [&](const BaseNode* node)
    {
        auto [it, added] = points.index.emplace(node, points.index.size());
        if (added)
            links.emplace_back(2 * it->second, 2 * it->second + 1);
        return it->second;
    };
    // The tree, each node's children taken once (a node held by two groups is in both).
    std::vector<std::pair<const BaseNode*, size_t>> pending;
    std::vector<bool> expanded;
    if (rootNode)
        pending.emplace_back(rootNode, pointOf(rootNode));
    while (!pending.empty())
    {
        const auto [node, n] = pending.back();
        pending.pop_back();
        if (expanded.size() <= n)
            expanded.resize(points.index.size(), false);
        if (expanded[n])
            continue;
        expanded[n] = true;
        if (const auto* children = ChildrenOf(node))
            for (const BaseNode* child : *children)
                if (child)
                {
                    const size_t c = pointOf(child);
                    links.emplace_back(2 * n, 2 * c);
                    links.emplace_back(2 * c + 1, 2 * n + 1);
                    pending.emplace_back(child, c);
                }
    }
    for (const Dependency* d : dependencies)
        if (d && d->Predecessor && d->Successor && d->Predecessor != d->Successor &&
            !GraphNodeExtensions::JoinsANodeAndItsContainer(*d))
        {
            const size_t p = pointOf(d->Predecessor);
            const size_t s = pointOf(d->Successor);
            links.emplace_back(2 * p + 1, 2 * s);
        }
    points.links = PointLinks::From(2 * points.index.size(), links);
    return points;
}

bool GraphNodeExtensions::HasCyclicDependencies(BaseNode* rootNode)
{
    const auto dependencies = GetAllDependencies(rootNode);

    // The dependencies themselves, node to node. One between a node and a group that holds it
    // says nothing on the order of the two (see FlowPoints), so it closes no cycle: a group
    // linked to the first and from the last of what it holds is no circle.
    std::unordered_map<const BaseNode*, size_t> index;
    std::vector<std::pair<size_t, size_t>> links;
    auto nodeOf = [&](const BaseNode* node) { return index.emplace(node, index.size()).first->second; };
    for (const Dependency* d : dependencies)
        if (d && d->Predecessor && d->Successor && !JoinsANodeAndItsContainer(*d))
        {
            const size_t p = nodeOf(d->Predecessor);
            links.emplace_back(p, nodeOf(d->Successor));
        }
    if (!TopologicalOrder(PointLinks::From(index.size(), links)))
        return true;

    // A group stands for what it holds: its successors come after all of it, so a cycle
    // among the flow's points is a set of dependencies that cannot all hold, also when it
    // closes through a group's contents (G holding B, G -> C, C -> B).
    return !TopologicalOrder(FlowPoints::Of(rootNode, dependencies).links);
}

// --- ChoiceNodeExtensions ---

std::vector<BINode*> ChoiceNodeExtensions::GetAllBINodesWithSteps(const ChoiceNode* choice)
{
    return GraphNodeExtensions::GetAllBINodesWithSteps(choice);
}

BINode* ChoiceNodeExtensions::GetEoahForChoice(const BaseNode* childNode)
{
    if (!childNode)
        return nullptr;
    if (auto* bi = dynamic_cast<const BINode*>(childNode))
        return BiNodeExtensions::HasEOAHView(bi) ? const_cast<BINode*>(bi) : nullptr;
    if (auto* group = dynamic_cast<const GraphNode*>(childNode))
        return GraphNodeExtensions::GetEOAHBINode(group);
    return nullptr;
}

IdentityMap<BaseNode, BINode*> ChoiceNodeExtensions::GetEoahForChoices(const ChoiceNode* choice)
{
    IdentityMap<BaseNode, BINode*> map;
    if (!choice)
        return map;
    for (BaseNode* child : choice->Children)
        if (child)
            map.TryAdd(child, GetEoahForChoice(child));
    return map;
}

std::vector<BINode*> ChoiceNodeExtensions::GetEOAHBiNodes(const ChoiceNode* choice)
{
    return GetEOAHBiNodes(choice, 0);
}

std::vector<BINode*> ChoiceNodeExtensions::GetEOAHBiNodes(const ChoiceNode* choice, int depth)
{
    std::vector<BINode*> list;
    if (!choice)
        return list;
    if (depth > FlowLimits::MaxDepth)
    {
        DepthWarning("EOAH node collection");
        return {};
    }
    for (BaseNode* child : choice->Children)
    {
        if (!child)
            continue;
        if (auto* bi = dynamic_cast<BINode*>(child))
        {
            if (!BiNodeExtensions::HasEOAHView(bi))
                return {};
            list.push_back(bi);
        }
        else if (auto* nested = dynamic_cast<ChoiceNode*>(child))
        {
            std::vector<BINode*> inner = nested == choice ? std::vector<BINode*>{} : GetEOAHBiNodes(nested, depth + 1);
            if (inner.empty())
                return {};
            list.insert(list.end(), inner.begin(), inner.end());
        }
        else if (auto* group = dynamic_cast<GraphNode*>(child))
        {
            BINode* eoah = GraphNodeExtensions::GetEOAHBINode(group);
            if (!eoah)
                return {};
            list.push_back(eoah);
        }
    }
    return list;
}

bool ChoiceNodeExtensions::HasEOAHViews(const ChoiceNode* choice)
{
    return !GetEOAHBiNodes(choice).empty();
}

SoleBINodes::SoleBINodes(BaseNode* rootNode)
{
    // Pre-order, then in reverse: in a tree every node comes after its contents. A node held by
    // two containers, or inside itself (graphs built in code), can come before a container that
    // holds it; that container is left out, and asking of it walks its contents as before.
    std::vector<BaseNode*> order;
    GraphNodeExtensions::ForEachPreOrder(rootNode, [&](BaseNode* node) { order.push_back(node); });
    _sole.reserve(order.size());
    for (auto it = order.rbegin(); it != order.rend(); ++it)
    {
        BaseNode* node = *it;
        Entry entry;
        bool known = true;
        if (auto* bi = dynamic_cast<BINode*>(node))
            entry.bi = bi;
        else if (const auto* children = ChildrenOf(node))
            for (const BaseNode* child : *children)
            {
                if (!child)
                    continue;
                const auto c = _sole.find(child);
                if (c == _sole.end())
                {
                    known = false;
                    break;
                }
                // The same BI node through two children is one node, as the walk lists it once.
                if (c->second.several || (c->second.bi && entry.bi && c->second.bi != entry.bi))
                    entry.several = true;
                else if (c->second.bi)
                    entry.bi = c->second.bi;
            }
        if (known)
            _sole.emplace(node, entry);
    }
}

bool SoleBINodes::Knows(const BaseNode* node) const { return _sole.count(node) != 0; }

BINode* SoleBINodes::Of(const BaseNode* node) const
{
    const auto it = _sole.find(node);
    return it == _sole.end() || it->second.several ? nullptr : it->second.bi;
}

BINode* ChoiceNodeExtensions::GetFirstBIInDependencyChain(BaseNode* node, const SoleBINodes* sole)
{
    if (!node)
        return nullptr;
    if (auto* bi = dynamic_cast<BINode*>(node))
        return bi;
    const std::vector<Dependency*> deps = GraphNodeExtensions::GetAllDependencies(node);
    if (deps.empty())
        return nullptr;
    const std::vector<BaseNode*> starts = GraphNodeExtensions::GetStartNodes(deps);
    if (starts.size() != 1)
        return nullptr;
    if (sole && sole->Knows(starts.front()))
        return sole->Of(starts.front());
    auto biNodes = GraphNodeExtensions::GetAllNodes<BINode>(starts.front());
    return biNodes.size() == 1 ? biNodes.front() : nullptr;
}

bool ChoiceNodeExtensions::CanBeModulizeOptionNode(const BINode* biNode)
{
    return biNode && biNode->BI && biNode->BI->ChronologicalSteps.size() == 1 &&
           biNode->BI->ChronologicalSteps.front()->ExtraViews.size() == 1;
}

bool ChoiceNodeExtensions::IsModulizeChoiceNode(const ChoiceNode* choice, const SoleBINodes* sole)
{
    if (!choice)
        return false;
    if (!sole && choice->Children.size() > 1)
    {
        // Options may all start at one large node (the root, say): one pass over the flow the
        // choice is in, rather than a walk of that node for each option.
        BaseNode* top = const_cast<ChoiceNode*>(choice);
        GraphNodeExtensions::ForEachAncestor(choice, [&](BaseNode* ancestor) {
            top = ancestor;
            return true;
        });
        const SoleBINodes own(top);
        return IsModulizeChoiceNode(choice, &own);
    }
    for (BaseNode* child : choice->Children)
        if (!CanBeModulizeOptionNode(GetFirstBIInDependencyChain(child, sole)))
            return false;
    return true;
}

// --- BiNodeExtensions ---

bool BiNodeExtensions::HasEOAHView(const BINode* biNode)
{
    const Step* last = LastStep(biNode);
    return last && !last->EndOnHighViews.empty();
}

Step* BiNodeExtensions::GetEOAHStep(const BINode* biNode)
{
    return HasEOAHView(biNode) ? biNode->BI->ChronologicalSteps.back() : nullptr;
}

View* BiNodeExtensions::GetEOAHView(const BINode* biNode)
{
    Step* step = GetEOAHStep(biNode);
    return step && step->EndOnHighViews.back() ? step->EndOnHighViews.back()->View : nullptr;
}

// --- Extensions::ExplodeExtension ---

namespace Extensions
{
void ExplodeExtension::GetExplodedParts(const Explode* explode, std::vector<ExplodedPart*>& parts)
{
    // Depth first, each explode's own parts before those of its nested explodes.
    std::unordered_set<const Explode*> seen;
    std::function<void(const Explode*, int)> walk = [&](const Explode* e, int depth) {
        if (!e || depth > FlowLimits::MaxDepth || !seen.insert(e).second)
            return;
        parts.insert(parts.end(), e->ExplodedParts.begin(), e->ExplodedParts.end());
        for (const Explode* nested : e->Explosions)
            walk(nested, depth + 1);
    };
    walk(explode, 0);
}

bool ExplodeExtension::HasArrows(const Explode* explode)
{
    std::vector<ExplodedPart*> parts;
    GetExplodedParts(explode, parts);
    return std::any_of(parts.begin(), parts.end(), [](const ExplodedPart* p) { return p && !p->Arrows.empty(); });
}
}  // namespace Extensions
}  // namespace VEXO::QUIBLib
