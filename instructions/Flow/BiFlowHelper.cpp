#include "instructions/Flow/BiFlowHelper.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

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
// likewise, and the members inside it, each kept once per node. A node's question is
// answered from its own links and its parent's "joined" set, which holds what the parent's
// links lead to and so on up, so what a group's links lead to is gathered once for the group,
// not once for each node inside it (a group of 25,600 instructions linked to 25,600 others
// asked 31 s of questions).
//
// A set can lead back to itself: a cycle in the dependencies, a node that depends on itself,
// or a group that comes before (or after) one of its own contents, whose "after" set, without
// links of its own, is its parent's. The exact walk then gives what its closure reaches from
// any set of the loop, so the sets that lead to each other (a strongly connected group, found
// as Tarjan's walk finds them) share one set: what the group's parts outside it hold; so do the joined sets of a node listed among its own contents. Each set is
// still worked out once, so a graph of any shape costs what its nodes and links are.
//
// Nodes are numbered as they are met and the sets lie in one pool, one bit per member: a
// node with no dependencies of its own shares its parent's set, and the contents of a node
// with no children are its own bit alone, kept without a set. The sets hold one block of
// members at a time (NextBlock), so that they take memory in proportion to the nodes, not to
// nodes x members (a chain of 51,200 instructions sharing bricks in pairs took 761 MB).
class ConnectedMembers
{
public:
    ConnectedMembers(const std::vector<Dependency*>& dependencies, std::unordered_map<const BaseNode*, size_t> members)
        : _members(std::move(members)),
          _last(std::min(_members.size(), BlockMembers)),
          _words((_last + 63) / 64)
    {
        // Room for a set before and one after each member, as a graph of instructions needs.
        _pool.reserve((2 * _members.size() + 1) * _words);
        _pool.assign(_words, 0);
        // Each node's predecessors (direction 0) and successors (1), in dependency order,
        // as runs of one array per direction.
        std::vector<std::pair<uint32_t, uint32_t>> links[2];
        for (const Dependency* d : dependencies)
            if (d)
            {
                const uint32_t predecessor = IndexOf(d->Predecessor);
                const uint32_t successor = IndexOf(d->Successor);
                if (successor != None)
                    links[0].emplace_back(successor, predecessor);
                if (predecessor != None)
                    links[1].emplace_back(predecessor, successor);
            }
        for (int direction = 0; direction < 2; ++direction)
        {
            std::stable_sort(links[direction].begin(), links[direction].end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            _links[direction].reserve(links[direction].size());
            for (const auto& [node, other] : links[direction])
            {
                Node& n = _nodes[node];
                if (n.linksEnd[direction] == 0)
                    n.linksBegin[direction] = static_cast<uint32_t>(_links[direction].size());
                _links[direction].push_back(other);
                n.linksEnd[direction] = static_cast<uint32_t>(_links[direction].size());
            }
        }
    }

    // Gathers the sets the node's members are joined by: what its own links lead to, and its
    // parent's "joined" set, which holds the same for the parent and so on up (worked out once
    // per group, not once per node inside it).
    void Connected(const BaseNode* node)
    {
        _parts.clear();
        const uint32_t index = IndexOf(node);
        for (int direction = 0; direction < 2; ++direction)
        {
            // Ensure() may number more nodes, so the run is read first.
            const uint32_t begin = _nodes[index].linksBegin[direction];
            const uint32_t end = _nodes[index].linksEnd[direction];
            for (uint32_t i = begin; i < end; ++i)
            {
                const uint32_t other = _links[direction][i];
                if (other == None)
                    continue;
                Ensure(other, Inside);
                Ensure(other, direction);
                _parts.push_back({other, Inside});
                _parts.push_back({other, static_cast<uint8_t>(direction)});
            }
        }
        if (node->Parent)
        {
            const uint32_t parent = IndexOf(node->Parent);
            Ensure(parent, Joined);
            _parts.push_back({parent, Joined});
        }
        _merged = false;
    }

    // After Connected(): whether member `m` is joined to the node. `asked` is how many
    // members the caller will ask about: against many, the sets are merged once.
    bool Has(size_t member, size_t asked)
    {
        const size_t m = member - _first;
        if (!_merged && asked > _words && _parts.size() > 1)
        {
            _merged = true;
            _union.assign(_words, 0);
            for (const Part& part : _parts)
                OrInto(_union.data(), part.node, part.kind);
        }
        if (_merged)
            return (_union[m / 64] >> (m % 64)) & 1;
        for (const Part& part : _parts)
        {
            const Node& n = _nodes[part.node];
            const size_t set = n.set[part.kind];
            if (set == OwnBit ? n.member == member : ((_pool[set + m / 64] >> (m % 64)) & 1) != 0)
                return true;
        }
        return false;
    }

    // After Connected(): the members joined to the node as one set of Words() words (merged
    // once), for a caller that asks about a set of members at a time.
    const uint64_t* JoinedSet()
    {
        if (!_merged)
        {
            _merged = true;
            _union.assign(_words, 0);
            for (const Part& part : _parts)
                OrInto(_union.data(), part.node, part.kind);
        }
        return _union.data();
    }
    size_t Words() const { return _words; }

    // The members the sets hold now: [First(), First() + 64 x Words()) clipped to the members.
    bool InBlock(size_t member) const { return member >= _first && member < _last; }
    size_t First() const { return _first; }

    // Moves the sets on to the next block of members, every set to be worked out anew (the
    // numbering of nodes and their links stay); false after the last block.
    bool NextBlock()
    {
        if (_last >= _members.size())
            return false;
        _first = _last;
        _last = std::min(_members.size(), _first + BlockMembers);
        _words = (_last - _first + 63) / 64;
        for (Node& n : _nodes)
        {
            std::fill(std::begin(n.state), std::end(n.state), NotBegun);
            std::fill(std::begin(n.set), std::end(n.set), 0);
        }
        _pool.assign(_words, 0);
        _parts.clear();
        _merged = false;
        _opened = 0;
        return true;
    }

private:
    static constexpr uint32_t None = UINT32_MAX;
    static constexpr size_t OwnBit = SIZE_MAX;  // a set of the node's own member bit alone
    // Members per block: a set is at most this / 64 words, so the sets of all nodes stay
    // within (3 x nodes + 1) x 64 words however many members there are.
    static constexpr size_t BlockMembers = 4096;
    static constexpr uint8_t Inside = 2;        // kinds: 0 before, 1 after, 2 inside, 3 joined
    static constexpr uint8_t Joined = 3;
    // States of a set: not begun; open (begun, its group not closed yet); done; and, while a
    // group is closed, a member of that group.
    static constexpr uint8_t NotBegun = 0, Open = 1, Done = 2, Closing = 3;

    struct Node
    {
        const BaseNode* node = nullptr;
        const std::vector<BaseNode*>* children = nullptr;  // none when it holds no node
        size_t member = SIZE_MAX;
        uint32_t linksBegin[2] = {0, 0};
        uint32_t linksEnd[2] = {0, 0};
        uint8_t state[4] = {0, 0, 0, 0};   // NotBegun, Open, Done or Closing
        uint32_t order[4] = {0, 0, 0, 0};  // while open: when the set was begun
        uint32_t low[4] = {0, 0, 0, 0};    // while open: the earliest open set its parts lead to
        size_t set[4] = {0, 0, 0, 0};      // offset of the set in the pool, or OwnBit
        bool HasLinks(int direction) const { return linksEnd[direction] != 0; }
    };
    struct Part
    {
        uint32_t node;
        uint8_t kind;
    };
    struct Frame
    {
        uint32_t node;
        uint8_t kind;
        uint32_t next;
    };

    uint32_t IndexOf(const BaseNode* node)
    {
        if (!node)
            return None;
        auto [it, added] = _index.emplace(node, static_cast<uint32_t>(_nodes.size()));
        if (added)
        {
            Node& n = _nodes.emplace_back();
            n.node = node;
            if (const auto* children = ChildrenOf(node))
                for (const BaseNode* child : *children)
                    if (child)
                    {
                        n.children = children;
                        break;
                    }
            if (auto m = _members.find(node); m != _members.end())
                n.member = m->second;
        }
        return it->second;
    }

    // The next part of the frame's value, or false when all were given: for "inside" each
    // child; for "before" and "after" each linked node with its contents, or the parent
    // when the node has no links that way.
    bool NextPart(Frame& frame, uint32_t& part, uint8_t& kind)
    {
        if (frame.kind == Inside)
        {
            const auto* children = _nodes[frame.node].children;
            while (children && frame.next < children->size())
            {
                const BaseNode* child = (*children)[frame.next++];
                if (child)
                {
                    part = IndexOf(child);
                    kind = Inside;
                    return true;
                }
            }
            return false;
        }
        if (frame.kind == Joined)
        {
            // Each link's other end with its contents and its side, both directions, then the
            // parent's joined set.
            const Node& n = _nodes[frame.node];
            const uint32_t before = 2 * (n.linksEnd[0] - n.linksBegin[0]);
            const uint32_t count = before + 2 * (n.linksEnd[1] - n.linksBegin[1]);
            while (frame.next < count)
            {
                const uint32_t i = frame.next++;
                const int direction = i < before ? 0 : 1;
                const uint32_t j = i < before ? i : i - before;
                const uint32_t other = _links[direction][n.linksBegin[direction] + j / 2];
                if (other != None)
                {
                    part = other;
                    kind = j % 2 == 0 ? Inside : static_cast<uint8_t>(direction);
                    return true;
                }
            }
            if (frame.next++ != count || !n.node->Parent)
                return false;
            part = IndexOf(n.node->Parent);
            kind = Joined;
            return true;
        }
        const int direction = frame.kind;
        const Node& n = _nodes[frame.node];
        if (!n.HasLinks(direction))
        {
            if (frame.next++ != 0 || !n.node->Parent)
                return false;
            part = IndexOf(n.node->Parent);
            kind = frame.kind;
            return true;
        }
        const uint32_t count = 2 * (n.linksEnd[direction] - n.linksBegin[direction]);
        while (frame.next < count)
        {
            const uint32_t i = frame.next++;
            const uint32_t other = _links[direction][n.linksBegin[direction] + i / 2];
            if (other != None)
            {
                part = other;
                kind = i % 2 == 0 ? Inside : frame.kind;
                return true;
            }
        }
        return false;
    }

    // Works out the node's set of that kind, every part first, without recursion (Tarjan's
    // walk, so that sets that lead to each other are closed together).
    void Ensure(uint32_t node, uint8_t kind)
    {
        if (_nodes[node].state[kind] == Done)
            return;
        if (kind == Inside && !_nodes[node].children)
        {
            Finish(node, kind);
            return;
        }
        _stack.clear();
        _open.clear();
        Begin(node, kind);
        while (!_stack.empty())
        {
            uint32_t part = 0;
            uint8_t partKind = 0;
            if (NextPart(_stack.back(), part, partKind))
            {
                const Node& p = _nodes[part];
                const uint8_t state = p.state[partKind];
                if (state == Done)
                    continue;
                if (state == Open)
                {
                    // Back to a set still open: one group with it.
                    uint32_t& low = _nodes[_stack.back().node].low[_stack.back().kind];
                    low = std::min(low, p.order[partKind]);
                    continue;
                }
                if (partKind == Inside && !p.children)
                {
                    Finish(part, partKind);
                    continue;
                }
                Begin(part, partKind);
                continue;
            }
            const Frame frame = _stack.back();
            _stack.pop_back();
            const uint32_t low = _nodes[frame.node].low[frame.kind];
            if (!_stack.empty())
            {
                uint32_t& up = _nodes[_stack.back().node].low[_stack.back().kind];
                up = std::min(up, low);
            }
            if (low == _nodes[frame.node].order[frame.kind])
                Close(frame.node, frame.kind);
        }
    }

    void Begin(uint32_t node, uint8_t kind)
    {
        Node& n = _nodes[node];
        n.state[kind] = Open;
        n.order[kind] = n.low[kind] = _opened++;
        _stack.push_back({node, kind, 0});
        _open.push_back({node, kind});
    }

    // Closes the group of open sets from the node's set on. Alone, the set is worked out from
    // its parts, which are all done (a part that is the set itself adds nothing); together,
    // the group shares one set.
    void Close(uint32_t node, uint8_t kind)
    {
        size_t from = _open.size() - 1;
        while (_open[from].node != node || _open[from].kind != kind)
            --from;
        if (from + 1 == _open.size())
        {
            _open.pop_back();
            Finish(node, kind);
            return;
        }
        for (size_t i = from; i < _open.size(); ++i)
            _nodes[_open[i].node].state[_open[i].kind] = Closing;
        const size_t set = NewSet();
        for (size_t i = from; i < _open.size(); ++i)
        {
            const Part member = _open[i];
            Frame parts{member.node, member.kind, 0};
            uint32_t part = 0;
            uint8_t partKind = 0;
            while (NextPart(parts, part, partKind))
                if (_nodes[part].state[partKind] != Closing)
                    OrInto(_pool.data() + set, part, partKind);
        }
        for (size_t i = from; i < _open.size(); ++i)
        {
            _nodes[_open[i].node].state[_open[i].kind] = Done;
            _nodes[_open[i].node].set[_open[i].kind] = set;
        }
        _open.resize(from);
    }

    // The node's set of that kind, once every part of it is done.
    void Finish(uint32_t node, uint8_t kind)
    {
        _nodes[node].state[kind] = Done;
        const BaseNode* element = _nodes[node].node;
        if (kind == Inside)
        {
            if (!_nodes[node].children)
            {
                _nodes[node].set[kind] = OwnBit;
                return;
            }
            // A node with children is a group or a choice, never a member: its contents are
            // its children's.
            const size_t set = NewSet();
            for (const BaseNode* child : *_nodes[node].children)
                if (child)
                    OrInto(_pool.data() + set, _index.at(child), Inside);
            _nodes[node].set[kind] = set;
            return;
        }
        if (kind == Joined)
        {
            const Node& n = _nodes[node];
            const size_t parentSet = element->Parent ? _nodes[_index.at(element->Parent)].set[Joined] : 0;
            if (!n.HasLinks(0) && !n.HasLinks(1))
            {
                _nodes[node].set[kind] = parentSet;  // the parent's set as it stands
                return;
            }
            const size_t set = NewSet();
            for (int direction = 0; direction < 2; ++direction)
                for (uint32_t i = _nodes[node].linksBegin[direction]; i < _nodes[node].linksEnd[direction]; ++i)
                {
                    const uint32_t other = _links[direction][i];
                    if (other == None)
                        continue;
                    OrInto(_pool.data() + set, other, Inside);
                    OrInto(_pool.data() + set, other, static_cast<uint8_t>(direction));
                }
            const uint64_t* from = _pool.data() + parentSet;
            for (size_t w = 0; w < _words; ++w)
                _pool[set + w] |= from[w];
            _nodes[node].set[kind] = set;
            return;
        }
        const Node& n = _nodes[node];
        if (!n.HasLinks(kind))
        {
            // The parent's set as it stands (none without a parent).
            _nodes[node].set[kind] = element->Parent ? _nodes[_index.at(element->Parent)].set[kind] : 0;
            return;
        }
        const size_t set = NewSet();
        for (uint32_t i = _nodes[node].linksBegin[kind]; i < _nodes[node].linksEnd[kind]; ++i)
        {
            const uint32_t other = _links[kind][i];
            if (other == None)
                continue;
            OrInto(_pool.data() + set, other, Inside);
            OrInto(_pool.data() + set, other, kind);
        }
        _nodes[node].set[kind] = set;
    }

    size_t NewSet()
    {
        const size_t set = _pool.size();
        _pool.resize(set + _words, 0);
        return set;
    }

    void OrInto(uint64_t* into, uint32_t node, uint8_t kind) const
    {
        const Node& n = _nodes[node];
        const size_t set = n.set[kind];
        if (set == OwnBit)
        {
            if (InBlock(n.member))
                into[(n.member - _first) / 64] |= uint64_t{1} << ((n.member - _first) % 64);
            return;
        }
        const uint64_t* from = _pool.data() + set;
        for (size_t w = 0; w < _words; ++w)
            into[w] |= from[w];
    }

    std::unordered_map<const BaseNode*, size_t> _members;
    size_t _first = 0;
    size_t _last;
    size_t _words;
    std::vector<uint64_t> _pool;  // the sets, each _words long; the first is empty
    std::unordered_map<const BaseNode*, uint32_t> _index;
    std::vector<Node> _nodes;
    std::vector<uint32_t> _links[2];
    std::vector<Frame> _stack;
    std::vector<Part> _open;  // the open sets, in the order they were begun
    uint32_t _opened = 0;
    std::vector<Part> _parts;
    std::vector<uint64_t> _union;
    bool _merged = false;
};
}  // namespace

bool BiFlowHelper::hasParallelReuseOfBricks(const BuildingExperience& experience)
{
    if (!experience.Graph)
        return false;
    const auto biNodes = GraphNodeExtensions::GetAllNodes<BINode>(experience.Graph);
    const auto& rootDeps = experience.Graph->Dependencies;

    // Only BIs that place a brick another BI node places too can reuse bricks in parallel.
    // Ids as views of the bricks' own texts, which the model keeps for the whole check. The
    // ids are collected once per building instruction, not per node: many nodes may name one
    // instruction (n nodes naming one instruction of s steps cost n x s before).
    std::unordered_map<const BuildingInstruction*, size_t> slotOf;
    std::vector<std::vector<size_t>> nodesOf;         // the nodes naming each instruction
    std::vector<std::vector<std::string_view>> idsOf;  // its distinct brick ids
    std::vector<size_t> slotOfNode(biNodes.size(), SIZE_MAX);
    for (size_t n = 0; n < biNodes.size(); ++n)
    {
        const BuildingInstruction* bi = biNodes[n]->BI;
        if (!bi)
            continue;
        auto [it, added] = slotOf.try_emplace(bi, nodesOf.size());
        if (added)
        {
            nodesOf.emplace_back();
            std::unordered_set<std::string_view, IdHash> ids;
            std::vector<std::string_view> list;
            for (const Step* step : bi->ChronologicalSteps)
                for (const InBrick* in : step->InBricks)
                    if (in && in->Brick && in->Brick->PersistentId && ids.insert(in->Brick->PersistentId->View()).second)
                        list.push_back(in->Brick->PersistentId->View());
            idsOf.push_back(std::move(list));
        }
        slotOfNode[n] = it->second;
        nodesOf[it->second].push_back(n);
    }
    // The instructions placing each brick, then the bricks grouped by that list ("classes"):
    // a node asks once per class of its instruction, not once per brick.
    std::unordered_map<std::string_view, std::vector<size_t>, IdHash> usersOf;
    for (size_t slot = 0; slot < idsOf.size(); ++slot)
        for (std::string_view id : idsOf[slot])
            usersOf[id].push_back(slot);
    struct ListHash
    {
        size_t operator()(const std::vector<size_t>* list) const noexcept
        {
            // Each entry mixed (the finaliser of splitmix64) before it is combined, so that
            // lists of small, close numbers spread.
            uint64_t h = list->size();
            for (size_t v : *list)
            {
                uint64_t x = v + 0x9e3779b97f4a7c15ull;
                x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
                x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
                h = (h ^ (x ^ (x >> 31))) * 0x100000001b3ull;
            }
            return static_cast<size_t>(h ^ (h >> 29));
        }
    };
    struct ListEqual
    {
        bool operator()(const std::vector<size_t>* a, const std::vector<size_t>* b) const noexcept { return *a == *b; }
    };
    // Each brick's class worked out once (its list hashed once), then each instruction's
    // classes, each once.
    std::unordered_map<const std::vector<size_t>*, size_t, ListHash, ListEqual> classOf;
    std::vector<const std::vector<size_t>*> classSlots;  // the instructions of each class
    std::vector<size_t> classUsers;                      // how many nodes name them
    std::unordered_map<std::string_view, size_t, IdHash> classOfId;
    classOfId.reserve(usersOf.size());
    for (const auto& [id, list] : usersOf)
    {
        auto [it, added] = classOf.try_emplace(&list, classSlots.size());
        if (added)
        {
            classSlots.push_back(&list);
            size_t count = 0;
            for (size_t t : list)
                count += nodesOf[t].size();
            classUsers.push_back(count);
        }
        classOfId.emplace(id, it->second);
    }
    std::vector<std::vector<size_t>> classesOf(idsOf.size());
    std::vector<size_t> classLastSlot(classSlots.size(), SIZE_MAX);
    for (size_t slot = 0; slot < idsOf.size(); ++slot)
        for (std::string_view id : idsOf[slot])
        {
            const size_t c = classOfId.find(id)->second;
            if (classLastSlot[c] != slot)
            {
                classLastSlot[c] = slot;
                classesOf[slot].push_back(c);
            }
        }
    std::unordered_map<const BaseNode*, size_t> members;
    std::vector<size_t> memberOf(biNodes.size(), SIZE_MAX);
    for (size_t slot = 0; slot < idsOf.size(); ++slot)
    {
        bool shared = false;
        for (size_t c : classesOf[slot])
            shared = shared || classUsers[c] > 1;
        if (shared)
            for (size_t n : nodesOf[slot])
            {
                memberOf[n] = members.size();
                members.emplace(biNodes[n], members.size());
            }
    }
    if (members.empty())
        return false;

    ConnectedMembers connectedMembers(rootDeps, members);
    // One block of members at a time (see ConnectedMembers::NextBlock).
    do
    {
        // The users of a class that more nodes place than a set has words, as one set of the
        // block's members (made the first time it is asked about): a node is tested against it
        // a word at a time.
        const size_t words = connectedMembers.Words();
        const size_t first = connectedMembers.First();
        // The nodes of an instruction, into a set: as one set of its nodes (made once) when
        // they are more than the set has words.
        std::unordered_map<size_t, std::vector<uint64_t>> nodeSets;
        auto addNodes = [&](uint64_t* into, size_t t)
        {
            if (nodesOf[t].size() > words)
            {
                auto [it, made] = nodeSets.try_emplace(t);
                if (made)
                {
                    it->second.assign(words, 0);
                    for (size_t m : nodesOf[t])
                        if (connectedMembers.InBlock(memberOf[m]))
                            it->second[(memberOf[m] - first) / 64] |= uint64_t{1} << ((memberOf[m] - first) % 64);
                }
                for (size_t w = 0; w < words; ++w)
                    into[w] |= it->second[w];
                return;
            }
            for (size_t m : nodesOf[t])
                if (connectedMembers.InBlock(memberOf[m]))
                    into[(memberOf[m] - first) / 64] |= uint64_t{1} << ((memberOf[m] - first) % 64);
        };
        std::unordered_map<size_t, std::vector<uint64_t>> userSets;
        auto usersAsSet = [&](size_t c) -> const std::vector<uint64_t>&
        {
            auto [it, made] = userSets.try_emplace(c);
            if (made)
            {
                it->second.assign(words, 0);
                for (size_t t : *classSlots[c])
                    addNodes(it->second.data(), t);
            }
            return it->second;
        };
        // An instruction named by more nodes than a set has words asks as one set: the users of
        // all its classes (made once per block), so that its nodes do not each go through its
        // classes (n nodes naming one instruction whose n bricks each have other users).
        std::unordered_map<size_t, std::vector<uint64_t>> slotUsers;
        auto slotAsSet = [&](size_t slot) -> const std::vector<uint64_t>&
        {
            auto [it, made] = slotUsers.try_emplace(slot);
            if (made)
            {
                it->second.assign(words, 0);
                for (size_t c : classesOf[slot])
                    for (size_t t : *classSlots[c])
                        addNodes(it->second.data(), t);
            }
            return it->second;
        };
        // After Connected(n): whether a user in the set is not joined to node n, a bit of the
        // users' set outside the joined set, the node's own bit aside.
        auto someoneOutside = [&](size_t n, const uint64_t* users)
        {
            const uint64_t* joined = connectedMembers.JoinedSet();
            const bool selfInBlock = connectedMembers.InBlock(memberOf[n]);
            const size_t self = memberOf[n] - first;
            for (size_t w = 0; w < words; ++w)
            {
                uint64_t outside = users[w] & ~joined[w];
                if (selfInBlock && w == self / 64)
                    outside &= ~(uint64_t{1} << (self % 64));
                if (outside != 0)
                    return true;
            }
            return false;
        };
        for (size_t n = 0; n < biNodes.size(); ++n)
        {
            if (memberOf[n] == SIZE_MAX)
                continue;
            const size_t slot = slotOfNode[n];
            if (nodesOf[slot].size() > words)
            {
                connectedMembers.Connected(biNodes[n]);
                if (someoneOutside(n, slotAsSet(slot).data()))
                    return true;
                continue;
            }
            size_t asked = 0;
            for (size_t c : classesOf[slot])
                asked += classUsers[c];
            connectedMembers.Connected(biNodes[n]);
            for (size_t c : classesOf[slot])
            {
                if (classUsers[c] > words)
                {
                    if (someoneOutside(n, usersAsSet(c).data()))
                        return true;
                    continue;
                }
                for (size_t t : *classSlots[c])
                    for (size_t m : nodesOf[t])
                        if (m != n && connectedMembers.InBlock(memberOf[m]) &&
                            !connectedMembers.Has(memberOf[m], asked))
                            return true;
            }
        }
    } while (connectedMembers.NextBlock());
    return false;
}

bool BiFlowHelper::hasNestedAssemblySteps(const BuildingExperience& experience)
{
    if (!experience.Graph || experience.Graph->Dependencies.empty())
        return false;
    const auto ordered = BiDependencyHelper::GetBuildingInstructionByDependencyInOrder(experience);
    const auto steps = BiDependencyHelper::FindAssemblySteps(ordered);
    for (const auto& [step, dependencies] : steps)
        if (step && step->Parent && step->Parent->Parent)
            return true;
    return false;
}

std::unique_ptr<IBiFlowArchetype> BiFlowHelper::CreateBiFlowArchetype(GraphNode* graph)
{
    std::vector<ChoiceNode*> choices;
    const SoleBINodes sole(graph);
    for (ChoiceNode* choice : GraphNodeExtensions::GetAllNodes<ChoiceNode>(graph))
        if (!ChoiceNodeExtensions::IsModulizeChoiceNode(choice, &sole))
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
