#pragma once
// Queries over the flow graph of a building experience: traversals, parents, dependency
// closures, the final end-on-a-high (EOAH) node, choice options, and the arrows of an
// explosion.
//
// Graphs come from downloaded files, so every walk keeps a visited set (or the set of
// nodes on its current path) and a bounded depth: cycles in the dependencies or in a
// hand-made node tree end the walk instead of recursing without end.
#include <cstddef>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "instructions/Model/Model.h"

namespace VEXO::QUIBLib
{
namespace FlowLimits
{
// Deepest nesting of groups and choices a walk follows.
inline constexpr int MaxDepth = 1024;
// Node visits one dependency closure makes with the repeats of converging paths; past them
// (with a warning) it goes into each node once more at most.
inline constexpr size_t MaxClosureVisits = size_t{1} << 16;
}  // namespace FlowLimits

// The children of a group or a choice; null for any other node.
const std::vector<BaseNode*>* ChildrenOf(const BaseNode* node);

// A directed graph over points 0 .. Points() - 1: the points after point p are
// to[first[p]] .. to[first[p + 1] - 1].
struct PointLinks
{
    std::vector<size_t> first{0};
    std::vector<size_t> to;

    size_t Points() const { return first.size() - 1; }
    static PointLinks From(size_t points, const std::vector<std::pair<size_t, size_t>>& links);
};

// The points of `links` in an order in which every link leads forward; none when the links
// hold a cycle.
std::optional<std::vector<size_t>> TopologicalOrder(const PointLinks& links);

// The order a flow asks for, as points: every node under the root, and every end of the
// given dependencies, is its start (point 2n) and its end (2n + 1), n its number in
// `index`. A node's start leads to its end; a group or a choice starts before what it holds
// and ends after it, since it stands for all of it; a dependency leads from the end of its
// predecessor to the start of its successor, and those are the only links from an end to a
// start. A dependency between a node and a group that holds it says nothing on the order
// of the two and is left out.
struct FlowPoints
{
    std::unordered_map<const BaseNode*, size_t> index;
    PointLinks links;

    static FlowPoints Of(const BaseNode* rootNode, const std::vector<Dependency*>& dependencies);
    static bool IsDependency(size_t from, size_t to) { return from % 2 == 1 && to % 2 == 0; }
};

class GraphNodeExtensions
{
public:
    // Every node of class T under the root (the root included), pre-order: a node before
    // its contents. Appends to `nodes` when given. A node met twice is listed once.
    template <class T>
    static std::vector<T*> GetAllNodes(BaseNode* rootNode, std::vector<T*>* nodes = nullptr)
    {
        std::vector<T*> own;
        std::vector<T*>& list = nodes ? *nodes : own;
        ForEachPreOrder(rootNode, [&](BaseNode* node) {
            if (auto* typed = dynamic_cast<T*>(node))
                list.push_back(typed);
        });
        return nodes ? std::vector<T*>(*nodes) : own;
    }

    // The first ancestor of class T (the node itself never counts), or null.
    template <class T>
    static T* GetParentNode(const BaseNode* node)
    {
        return GetParentNodeWithCondition<T>(node, [](const T*) { return true; });
    }
    template <class T>
    static T* GetParentNodeWithCondition(const BaseNode* node, const std::function<bool(const T*)>& condition)
    {
        T* found = nullptr;
        ForEachAncestor(node, [&](BaseNode* ancestor) {
            auto* typed = dynamic_cast<T*>(ancestor);
            if (typed && condition(typed))
            {
                found = typed;
                return false;
            }
            return true;
        });
        return found;
    }
    // The enclosing group; null for the root.
    static GraphNode* GetParentGraphNode(const BaseNode* node);
    // The dependency joins a node and a group (or choice) that holds it, either way round: such
    // a dependency says nothing on the order of the two (see FlowPoints). A node depending on
    // itself is not one of these.
    static bool JoinsANodeAndItsContainer(const Dependency& dependency);

    // BI nodes below a node: those of nested groups first, then those of nested choices,
    // then the direct BI children. A BI node gives itself; no node an empty list.
    static std::vector<BINode*> GetAllBINodes(const BaseNode* node);
    static void GetAllBINodes(const BaseNode* node, std::vector<BINode*>& biNodes);
    // The BI nodes whose building instruction has more than one step.
    static std::vector<BINode*> GetAllBINodesWithSteps(const BaseNode* node);
    // The node is a BI node with the same persistent id, or a group or choice holding one.
    static bool EqualsOrContains(const BaseNode* baseNode, const BINode* biNode);

    // The node or an ancestor takes part in a dependency (or, without dependencies at
    // all, is a choice node).
    static bool IsConnected(const BaseNode* node, const std::vector<Dependency*>& allDependencies);
    // The same question for many nodes of one dependency list: the list is read once.
    class Connections
    {
    public:
        explicit Connections(const std::vector<Dependency*>& allDependencies);
        bool IsConnected(const BaseNode* node) const;

    private:
        bool Joins(const BaseNode* node) const;
        std::unordered_set<const BaseNode*> _members;
        bool _noDependencies = false;
    };
    // Everything before (or after) the node: for each dependency into the node, the
    // predecessor with its contents and then its own predecessors; a node without such
    // dependencies inherits those of its parent. Duplicates are kept; a cycle is cut
    // where it closes.
    static std::vector<BaseNode*> GetAllPredecessorNodes(const BaseNode* node,
                                                         const std::vector<Dependency*>& allDependencies);
    static std::vector<BaseNode*> GetAllSuccessorNodes(const BaseNode* node,
                                                       const std::vector<Dependency*>& allDependencies);
    // Everything joined to the node, its parents' connections first, without repeats.
    static std::vector<BaseNode*> GetAllConnectedNodes(const BaseNode* node,
                                                       const std::vector<Dependency*>& allDependencies);

    // The successor of the first dependency of the group that leads nowhere further.
    static BaseNode* GetLastDependencyNode(const GraphNode* group);
    // That node when it is a BI node whose last step has an EOAH view.
    static BINode* GetEOAHBINode(const GraphNode* group);
    static bool HasEOAHView(const GraphNode* group);
    // The EOAH node's last step and that step's last EOAH view; both null without one.
    static std::pair<Step*, EndOnHighView*> GetEOAHViewAndStepInfo(const GraphNode* group);
    // For the root group: its single choice child, else the final node when it is a choice.
    static ChoiceNode* GetRootChoiceNode(const GraphNode* group);
    static bool HasRootChoice(const GraphNode* group);

    // The dependencies of every group under the node (root first), concatenated.
    static std::vector<Dependency*> GetAllDependencies(BaseNode* rootNode);
    // The predecessors of the dependencies that are the successor of none, without repeats,
    // in order of first appearance (a dependency without a predecessor gives a null start).
    static std::vector<BaseNode*> GetStartNodes(const std::vector<Dependency*>& dependencies);
    // True when the dependencies among the graph's nodes form a cycle.
    static bool HasCyclicDependencies(BaseNode* rootNode);

    // Calls f for the node and everything below it, pre-order, each node once.
    static void ForEachPreOrder(BaseNode* rootNode, const std::function<void(BaseNode*)>& f);
    // Calls f for each ancestor, nearest first, until f returns false.
    static void ForEachAncestor(const BaseNode* node, const std::function<bool(BaseNode*)>& f);
};

// For every node under a root, its only BI node (itself, or the one BI node it holds through
// groups and choices); null when it holds none or several. Made in one pass over the tree, so
// that asking it of the starts of many choices' options costs one lookup each rather than a walk
// of each start (a file's options may all start at the root).
class SoleBINodes
{
public:
    explicit SoleBINodes(BaseNode* rootNode);
    // False for a node the pass did not settle (not under the root); ask GetAllNodes then.
    bool Knows(const BaseNode* node) const;
    BINode* Of(const BaseNode* node) const;

private:
    struct Entry
    {
        BINode* bi = nullptr;
        bool several = false;
    };
    std::unordered_map<const BaseNode*, Entry> _sole;
};

class ChoiceNodeExtensions
{
public:
    static std::vector<BINode*> GetAllBINodesWithSteps(const ChoiceNode* choice);
    // The EOAH BI node of every option; empty as soon as one option has none.
    static std::vector<BINode*> GetEOAHBiNodes(const ChoiceNode* choice);
    static bool HasEOAHViews(const ChoiceNode* choice);
    // Each option and its EOAH BI node (null when it has none), in option order.
    static IdentityMap<BaseNode, BINode*> GetEoahForChoices(const ChoiceNode* choice);
    // Options that each start with one single-step BI with one extra view.
    // With `sole` (made for the graph), a start's BI nodes are looked up, not collected; without
    // it, a choice of several options makes one for the flow it is in.
    static bool IsModulizeChoiceNode(const ChoiceNode* choice, const SoleBINodes* sole = nullptr);
    // The single BI node that starts the dependencies inside the node (itself for a BI node).
    static BINode* GetFirstBIInDependencyChain(BaseNode* node, const SoleBINodes* sole = nullptr);
    static bool CanBeModulizeOptionNode(const BINode* biNode);

private:
    static BINode* GetEoahForChoice(const BaseNode* childNode);
    static std::vector<BINode*> GetEOAHBiNodes(const ChoiceNode* choice, int depth);
};

class BiNodeExtensions
{
public:
    // The last step of the BI has an EOAH view. A BI without steps has none.
    static bool HasEOAHView(const BINode* biNode);
    static View* GetEOAHView(const BINode* biNode);
    static Step* GetEOAHStep(const BINode* biNode);
};

namespace Extensions
{
class ExplodeExtension
{
public:
    // Some exploded part of the explode or of its nested explodes has an arrow.
    static bool HasArrows(const Explode* explode);

private:
    static void GetExplodedParts(const Explode* explode, std::vector<ExplodedPart*>& parts);
};
}  // namespace Extensions
}  // namespace VEXO::QUIBLib
