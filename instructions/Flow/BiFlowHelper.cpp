#include "instructions/Flow/BiFlowHelper.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "instructions/Flow/BiDependencyHelper.h"
#include "instructions/Flow/GraphQueries.h"

namespace VEXO::QUIBLib
{
// --- texts ---

std::string BiFlowErrorTranslator::Translate(BaseGraphValidity validity)
{
    switch (validity)
    {
        case BaseGraphValidity::noGraph: return BiFlowErrorMessages::NoGraph;
        case BaseGraphValidity::notEnoughBiNodes: return BiFlowErrorMessages::NotEnoughBiNodes;
        case BaseGraphValidity::missingEOAHView: return BiFlowErrorMessages::MissingEOAHView;
        case BaseGraphValidity::disconnected: return BiFlowErrorMessages::Disconnected;
        case BaseGraphValidity::valid: return BiFlowErrorMessages::Valid;
    }
    return "Unknown";
}

std::string BiFlowErrorTranslator::Translate(DerivedGraphValidity validity)
{
    using M = BiFlowErrorMessages;
    switch (validity)
    {
        case DerivedGraphValidity::valid: return M::Valid;
        case DerivedGraphValidity::invalid: return M::Invalid;
        case DerivedGraphValidity::missingEoahViewInFinalNode: return M::MissingEoahViewInFinalNode;
        case DerivedGraphValidity::missingEoahViewInFinalNodeForSpecificArchetypes:
            return M::MissingEoahViewInFinalNodeForSpecificArchetypes;
        case DerivedGraphValidity::finalNodeIsNotBiNode: return M::FinalNodeIsNotBiNode;
        case DerivedGraphValidity::tooManyNodesInRoot: return M::TooManyNodesInRoot;
        case DerivedGraphValidity::choiceNodeDoesntHaveEnoughNodes: return M::ChoiceNodeDoesntHaveEnoughNodes;
        case DerivedGraphValidity::choiceNodeHasMultiplePredecessors: return M::ChoiceNodeHasMultiplePredecessors;
        case DerivedGraphValidity::choiceNodeHasPredecessorNotBiNode: return M::ChoiceNodeHasPredecessorNotBiNode;
        case DerivedGraphValidity::choiceNodeHasSuccessors: return M::ChoiceNodeHasSuccessors;
        case DerivedGraphValidity::choiceNodePredecessorMissingEOAHView:
            return M::ChoiceNodePredecessorMissingEOAHView;
    }
    return "Unknown";
}

std::string BiFlowErrorTranslator::Translate(AdditionalValidity validity)
{
    switch (validity)
    {
        case AdditionalValidity::parallelBricksWithoutChoice: return BiFlowErrorMessages::ParallelBricksWithoutChoice;
        case AdditionalValidity::valid: return BiFlowErrorMessages::Valid;
        case AdditionalValidity::noGraph: return BiFlowErrorMessages::NoGraph;
        case AdditionalValidity::nestedAssemblySteps: return BiFlowErrorMessages::NestedAssemblySteps;
    }
    return "Unknown";
}

std::vector<std::string> BiFlowErrorTranslator::Translate(const IBiFlowArchetype& archetype)
{
    std::vector<std::string> texts;
    for (DerivedGraphValidity validity : archetype.CheckDerivedGraphValidity())
        texts.push_back(Translate(validity));
    return texts;
}

// --- the helper ---

BiFlowHelper::BiFlowHelper(const BuildingExperience* buildingExperience)
    : _baseGraphValidityList{BaseGraphValidity::noGraph},
      _derivedGraphValidityList{DerivedGraphValidity::invalid},
      _buildingExperience(buildingExperience)
{
    _hasBIGraph = CheckHasBIGraph(buildingExperience);
    if (!_hasBIGraph)
        return;
    _baseGraphValidityList = CheckBaseGraphValidity(buildingExperience);
    if (std::find(_baseGraphValidityList.begin(), _baseGraphValidityList.end(), BaseGraphValidity::valid) ==
        _baseGraphValidityList.end())
        return;
    _archetype = CreateBiFlowArchetype(buildingExperience->Graph);
    _derivedGraphValidityList = _archetype->CheckDerivedGraphValidity();
}

const std::vector<AdditionalValidity>& BiFlowHelper::AdditionalValidityList() const
{
    if (!_additionalValidityList)
        _additionalValidityList = CheckAdditionalValidity(_buildingExperience);
    return *_additionalValidityList;
}

bool BiFlowHelper::IsBaseGraphValid() const
{
    return _baseGraphValidityList.size() == 1 && _baseGraphValidityList.front() == BaseGraphValidity::valid;
}

bool BiFlowHelper::IsDerivedGraphValid() const
{
    return _derivedGraphValidityList.size() == 1 && _derivedGraphValidityList.front() == DerivedGraphValidity::valid;
}

bool BiFlowHelper::CheckHasAnyChoiceNodes(const BuildingExperience* buildingExperience)
{
    if (!buildingExperience || !buildingExperience->Graph)
        return false;
    for (const GraphNode* group : GraphNodeExtensions::GetAllNodes<GraphNode>(buildingExperience->Graph))
        for (const BaseNode* child : group->Children)
            if (dynamic_cast<const ChoiceNode*>(child))
                return true;
    return false;
}

bool BiFlowHelper::CheckHasBIGraph(const BuildingExperience* experience)
{
    if (!experience || !experience->Graph)
        return false;
    int biNodes = 0;
    for (const BaseNode* child : experience->Graph->Children)
    {
        if (dynamic_cast<const ChoiceNode*>(child) || dynamic_cast<const GraphNode*>(child))
            return true;
        if (dynamic_cast<const BINode*>(child) && ++biNodes > 1)
            return true;
    }
    return false;
}

std::vector<BaseGraphValidity> BiFlowHelper::CheckBaseGraphValidity(const BuildingExperience* experience)
{
    std::vector<BaseGraphValidity> list;
    if (experience && experience->Graph)
    {
        const auto biNodes = GraphNodeExtensions::GetAllNodes<BINode>(experience->Graph);
        if (biNodes.size() <= 1)
            list.push_back(BaseGraphValidity::notEnoughBiNodes);
        if (std::none_of(biNodes.begin(), biNodes.end(),
                         [](const BINode* node) { return BiNodeExtensions::HasEOAHView(node); }))
            list.push_back(BaseGraphValidity::missingEOAHView);
        const GraphNodeExtensions::Connections connections(GraphNodeExtensions::GetAllDependencies(experience->Graph));
        for (const BINode* node : biNodes)
            if (!connections.IsConnected(node))
            {
                list.push_back(BaseGraphValidity::disconnected);
                break;
            }
    }
    if (list.empty())
        list.push_back(BaseGraphValidity::valid);
    return list;
}

std::vector<AdditionalValidity> BiFlowHelper::CheckAdditionalValidity(const BuildingExperience* experience)
{
    std::vector<AdditionalValidity> list;
    if (experience)
    {
        if (GraphNodeExtensions::GetAllNodes<ChoiceNode>(experience->Graph).empty() &&
            hasParallelReuseOfBricks(*experience))
            list.push_back(AdditionalValidity::parallelBricksWithoutChoice);
        if (hasNestedAssemblySteps(*experience))
            list.push_back(AdditionalValidity::nestedAssemblySteps);
    }
    if (list.empty())
        list.push_back(AdditionalValidity::valid);
    return list;
}

namespace
{
// Which of a set of BI nodes ("members", numbered 0..count-1) each node is connected to,
// in the sense of GraphNodeExtensions::GetAllConnectedNodes, worked out once for the whole
// graph: the members before a node (its predecessors with their contents and everything
// before those; a node without predecessors takes its parent's), the members after it
// likewise, and the members inside it, each kept once per node. Gives up (Connected()
// returns false) on a cycle in the dependencies or in the node tree: the caller then asks
// the exact walk.
class ConnectedMembers
{
public:
    using Bits = std::vector<uint64_t>;

    ConnectedMembers(const std::vector<Dependency*>& dependencies, std::unordered_map<const BaseNode*, size_t> members)
        : _members(std::move(members)), _words((_members.size() + 63) / 64)
    {
        for (const Dependency* d : dependencies)
            if (d)
            {
                _predecessors[d->Successor].push_back(d->Predecessor);
                _successors[d->Predecessor].push_back(d->Successor);
            }
    }

    // The members joined to the node; false when the graph has a cycle.
    bool Connected(const BaseNode* node, Bits& out)
    {
        out.assign(_words, 0);
        if (_cyclic)
            return false;
        std::unordered_set<const BaseNode*> ancestors;
        for (const BaseNode* a = node; a && ancestors.insert(a).second; a = a->Parent)
        {
            for (int direction = 0; direction < 2; ++direction)
            {
                const auto& map = direction == 0 ? _predecessors : _successors;
                auto it = map.find(a);
                if (it == map.end())
                    continue;
                for (const BaseNode* other : it->second)
                {
                    const Bits* inside = Get(_inside, other, 2);
                    const Bits* beyond = Get(direction == 0 ? _before : _after, other, direction);
                    if (!inside || !beyond)
                    {
                        _cyclic = true;
                        return false;
                    }
                    Or(out, *inside);
                    Or(out, *beyond);
                }
            }
        }
        return true;
    }

private:
    struct Memo
    {
        std::unordered_map<const BaseNode*, Bits> done;
        std::unordered_set<const BaseNode*> open;
    };

    void Or(Bits& into, const Bits& from) const
    {
        for (size_t w = 0; w < _words; ++w)
            into[w] |= from[w];
    }

    // What a node's value is made of: for "before" (0) and "after" (1) its predecessors
    // (successors) each with their contents, else its parent; for "inside" (2) its children.
    std::vector<std::pair<const BaseNode*, int>> Parts(const BaseNode* node, int kind) const
    {
        std::vector<std::pair<const BaseNode*, int>> parts;
        if (kind == 2)
        {
            if (const auto* children = ChildrenOf(node))
                for (const BaseNode* child : *children)
                    if (child)
                        parts.emplace_back(child, 2);
            return parts;
        }
        const auto& map = kind == 0 ? _predecessors : _successors;
        if (auto it = map.find(node); it != map.end())
        {
            for (const BaseNode* other : it->second)
                if (other)
                {
                    parts.emplace_back(other, 2);
                    parts.emplace_back(other, kind);
                }
        }
        else if (node->Parent)
        {
            parts.emplace_back(node->Parent, kind);
        }
        return parts;
    }

    Memo& MemoOf(int kind) { return kind == 0 ? _before : kind == 1 ? _after : _inside; }

    // The value of `node` for `kind`, every part worked out first without recursion; null
    // when a part leads back to a node still being worked out.
    const Bits* Get(Memo& memo, const BaseNode* node, int kind)
    {
        if (!node)
            return &_empty;
        if (auto it = memo.done.find(node); it != memo.done.end())
            return &it->second;
        struct Frame
        {
            const BaseNode* node;
            int kind;
            std::vector<std::pair<const BaseNode*, int>> parts;
            size_t next = 0;
        };
        std::vector<Frame> stack;
        stack.push_back({node, kind, Parts(node, kind)});
        MemoOf(kind).open.insert(node);
        while (!stack.empty())
        {
            Frame& frame = stack.back();
            if (frame.next < frame.parts.size())
            {
                auto [part, partKind] = frame.parts[frame.next++];
                Memo& partMemo = MemoOf(partKind);
                if (partMemo.done.count(part))
                    continue;
                if (!partMemo.open.insert(part).second)
                    return nullptr;
                stack.push_back({part, partKind, Parts(part, partKind)});
                continue;
            }
            Bits value(_words, 0);
            if (frame.kind == 2)
                if (auto it = _members.find(frame.node); it != _members.end())
                    value[it->second / 64] |= uint64_t{1} << (it->second % 64);
            for (const auto& [part, partKind] : frame.parts)
                Or(value, MemoOf(partKind).done.at(part));
            Memo& own = MemoOf(frame.kind);
            own.open.erase(frame.node);
            own.done.emplace(frame.node, std::move(value));
            stack.pop_back();
        }
        return &memo.done.at(node);
    }

    std::unordered_map<const BaseNode*, size_t> _members;
    size_t _words;
    std::unordered_map<const BaseNode*, std::vector<const BaseNode*>> _predecessors;
    std::unordered_map<const BaseNode*, std::vector<const BaseNode*>> _successors;
    Memo _before, _after, _inside;
    bool _cyclic = false;
    Bits _empty = Bits(_words, 0);
};
}  // namespace

bool BiFlowHelper::hasParallelReuseOfBricks(const BuildingExperience& experience)
{
    if (!experience.Graph)
        return false;
    const auto biNodes = GraphNodeExtensions::GetAllNodes<BINode>(experience.Graph);
    const auto& rootDeps = experience.Graph->Dependencies;

    // Only BIs that place a brick another BI places too can reuse bricks in parallel.
    std::vector<std::unordered_set<std::string>> brickIds;
    std::unordered_map<std::string, std::vector<size_t>> users;
    for (size_t n = 0; n < biNodes.size(); ++n)
    {
        std::unordered_set<std::string> ids;
        if (biNodes[n]->BI)
            for (const Step* step : biNodes[n]->BI->ChronologicalSteps)
                for (const InBrick* in : step->InBricks)
                    if (in && in->Brick && in->Brick->PersistentId)
                        ids.insert(*in->Brick->PersistentId);
        for (const std::string& id : ids)
            users[id].push_back(n);
        brickIds.push_back(std::move(ids));
    }
    std::unordered_map<const BaseNode*, size_t> members;
    std::vector<size_t> memberOf(biNodes.size(), SIZE_MAX);
    for (const auto& [id, list] : users)
        if (list.size() > 1)
            for (size_t n : list)
                if (memberOf[n] == SIZE_MAX)
                {
                    memberOf[n] = members.size();
                    members.emplace(biNodes[n], members.size());
                }
    if (members.empty())
        return false;

    ConnectedMembers connectedMembers(rootDeps, members);
    ConnectedMembers::Bits connected;
    for (size_t n = 0; n < biNodes.size(); ++n)
    {
        if (memberOf[n] == SIZE_MAX)
            continue;
        std::function<bool(size_t)> isConnected;
        std::unordered_set<const BaseNode*> exact;
        if (connectedMembers.Connected(biNodes[n], connected))
        {
            isConnected = [&](size_t m) { return (connected[memberOf[m] / 64] >> (memberOf[m] % 64)) & 1; };
        }
        else
        {
            const auto nodes = GraphNodeExtensions::GetAllConnectedNodes(biNodes[n], rootDeps);
            exact.insert(nodes.begin(), nodes.end());
            isConnected = [&](size_t m) { return exact.count(biNodes[m]) > 0; };
        }
        for (const std::string& id : brickIds[n])
            for (size_t m : users[id])
                if (m != n && !isConnected(m))
                    return true;
    }
    return false;
}

bool BiFlowHelper::hasNestedAssemblySteps(const BuildingExperience& experience)
{
    if (!experience.Graph || experience.Graph->Dependencies.empty())
        return false;
    const auto ordered = BiDependencyHelper::GetBuildingInstructionByDependencyInOrder(experience);
    const auto steps = BiDependencyHelper::CalculateSubBuildDependenciesAcrossBiNodes(ordered);
    for (const auto& [step, dependencies] : steps)
        if (step && step->Parent && step->Parent->Parent)
            return true;
    return false;
}

std::unique_ptr<IBiFlowArchetype> BiFlowHelper::CreateBiFlowArchetype(GraphNode* graph)
{
    std::vector<ChoiceNode*> choices;
    for (ChoiceNode* choice : GraphNodeExtensions::GetAllNodes<ChoiceNode>(graph))
        if (!ChoiceNodeExtensions::IsModulizeChoiceNode(choice))
            choices.push_back(choice);
    if (choices.size() == 1)
    {
        for (const Dependency* d : GraphNodeExtensions::GetAllDependencies(graph))
            if (d && d->Successor == choices.front())
                return std::make_unique<MixedProgressionWithSingleChoiceGroupArchetype>(graph);
        return std::make_unique<UpfrontChoiceArchetype>(graph);
    }
    if (choices.size() > 1)
        return std::make_unique<MixedProgressionWithMultipleChoiceGroupArchetype>(graph);
    return StandardProgressionArchetypeFactory(graph).Create();
}
}  // namespace VEXO::QUIBLib
