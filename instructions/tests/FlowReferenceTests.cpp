// Flow validation, the build order, the assembly steps and the flow-graph queries against a
// plain reference: each rule written out directly, recursively and without any of the walks'
// shortcuts, on small random graphs (chains, diamonds, two successors each, pieces that no
// dependency joins, several starts and ends, repeated dependencies, groups and choices), plus
// graphs with cycles, self-links, blank ends and dependencies to nodes outside the graph, and
// large flows, where the results must still be complete.
#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "FlowTestSupport.h"
#include "instructions/Flow/BiDependencyHelper.h"
#include "instructions/Flow/BiFlowHelper.h"
#include "instructions/Flow/GraphQueries.h"
#include "instructions/Log.h"

namespace QuibTest
{
namespace
{
// Silences the log for one scope. The destructor also runs when an ASSERT leaves the test early,
// so the delegate does not stay behind for later tests.
struct QuietLog
{
    QuietLog()
    {
        Log::Delegate.push_back([](Log::Severity, const std::string&) {});
    }
    // Removes the last delegate, which is this object's own as long as later additions are removed
    // first.
    ~QuietLog() { Log::Delegate.pop_back(); }
};

using Deps = std::vector<Dependency*>;
using Nodes = std::vector<BaseNode*>;

// The rules, written out as they read (acyclic dependencies only).
namespace Ref
{
// Listing every path can take ages; past this many entries a rule gives up.
struct TooMany
{
};
// Limits the entries of Closure and the records of BuildOrder; the tests catch TooMany and fall
// back to weaker checks or skip the comparison.
constexpr size_t Budget = 3000;

// A blank end of a dependency names no node, so it adds none.
void AddWithContents(Nodes& list, BaseNode* node)
{
    if (!node)
        return;
    // Contents come before their container: a group g holding a and b adds a, b, g. The order
    // matters because the tests compare lists, not just sets.
    if (const auto* children = ChildrenOf(node))
        for (BaseNode* child : *children)
            AddWithContents(list, child);
    list.push_back(node);
}

// Lists what lies before or after a node, once per path. With a->b, a->c, b->d and c->d, the nodes
// before d are b, a, c, a: the shared a appears twice, and the library's result is expected to
// repeat it as well.
Nodes Closure(BaseNode* node, const Deps& deps, bool before, int depth = 0)
{
    Nodes out;
    if (!node)
        return out;
    // Depth counts steps to a parent as well as steps along a dependency, so a long path without a
    // cycle gives up here too.
    if (depth > 64)
        throw TooMany();  // a cycle: the rules do not end
    // Tells whether some dependency names the node itself in this direction, which decides whether
    // its parent is asked at the end.
    bool any = false;
    for (Dependency* d : deps)
        if ((before ? d->Successor : d->Predecessor) == node)
        {
            any = true;
            BaseNode* other = before ? d->Predecessor : d->Successor;
            AddWithContents(out, other);
            // The other end goes in first and its own closure follows at once, so the listing is
            // depth first in the order of the dependencies.
            const Nodes more = Closure(other, deps, before, depth + 1);
            out.insert(out.end(), more.begin(), more.end());
            if (out.size() > Budget)
                throw TooMany();
        }
    // A node without dependencies of its own in this direction inherits those of its parent, and
    // so on up to the root. One dependency of its own is enough to cut the parent out.
    return any ? out : Closure(node->Parent, deps, before, depth + 1);
}

// The closure's entries, each node's own list walked once: the first occurrences come in the
// order of the full listing, since a node's closure is the same list wherever it is met.
void ClosureOnce(BaseNode* node, const Deps& deps, bool before, Nodes& out, std::set<const BaseNode*>& done)
{
    // A node already walked adds nothing more, which also ends cycles, so this version needs no
    // budget. A node may still be added to the list repeatedly when several others lead to it;
    // Connected removes the repeats.
    if (!node || !done.insert(node).second)
        return;
    bool any = false;
    for (Dependency* d : deps)
        if ((before ? d->Successor : d->Predecessor) == node)
        {
            any = true;
            BaseNode* other = before ? d->Predecessor : d->Successor;
            AddWithContents(out, other);
            ClosureOnce(other, deps, before, out, done);
        }
    // The same climb to the parent as in Closure, sharing the set of finished nodes, so siblings
    // without dependencies walk their parent's list once between them.
    if (!any)
        ClosureOnce(node->Parent, deps, before, out, done);
}

// Lists what is joined to a node on either side: first all that its parent is joined to, then the
// ends of its own dependencies with their closures, each node kept at its first place.
Nodes Connected(BaseNode* node, const Deps& deps)
{
    Nodes out;
    if (!node)
        return out;
    if (node->Parent)
        out = Connected(node->Parent, deps);
    // One set for each direction, shared by all of the node's dependencies. A single set would be
    // wrong: a node met while walking back would then be skipped when walking forward, and its
    // successors would be lost.
    std::set<const BaseNode*> doneBefore;
    std::set<const BaseNode*> doneAfter;
    for (Dependency* d : deps)
    {
        // A dependency from the node to itself matches both tests; the else makes it count as a
        // predecessor only.
        if (d->Successor == node)
        {
            AddWithContents(out, d->Predecessor);
            ClosureOnce(d->Predecessor, deps, true, out, doneBefore);
        }
        else if (d->Predecessor == node)
        {
            AddWithContents(out, d->Successor);
            ClosureOnce(d->Successor, deps, false, out, doneAfter);
        }
    }
    // Keeps the first occurrence of each node, so the order of discovery survives the removal of
    // repeats.
    Nodes unique;
    std::set<const BaseNode*> seen;
    for (BaseNode* n : out)
        if (seen.insert(n).second)
            unique.push_back(n);
    return unique;
}

// The same, with each closure listed in full as the rules say (slow; TooMany on a cycle).
Nodes ConnectedInFull(BaseNode* node, const Deps& deps)
{
    Nodes out;
    if (!node)
        return out;
    if (node->Parent)
        out = ConnectedInFull(node->Parent, deps);
    for (Dependency* d : deps)
    {
        // A self-link counts as a predecessor here too, so that both versions list the same nodes
        // in the same order.
        const bool before = d->Successor == node;
        if (!before && d->Predecessor != node)
            continue;
        BaseNode* other = before ? d->Predecessor : d->Successor;
        AddWithContents(out, other);
        // Starts a fresh listing for each dependency, with no memory of the nodes already walked,
        // which is what makes this version slow and Closure's limits necessary.
        const Nodes more = Closure(other, deps, before);
        out.insert(out.end(), more.begin(), more.end());
    }
    Nodes unique;
    std::set<const BaseNode*> seen;
    for (BaseNode* n : out)
        if (seen.insert(n).second)
            unique.push_back(n);
    return unique;
}

// A node counts as connected when a dependency names it or one of the containers above it, so an
// instruction in a linked group needs no link of its own.
bool IsConnected(const BaseNode* node, const Deps& deps)
{
    for (const BaseNode* n = node; n; n = n->Parent)
    {
        for (const Dependency* d : deps)
            if (d->Successor == n || d->Predecessor == n)
                return true;
        // With no dependencies at all, lying in a choice is enough; a single dependency anywhere
        // in the list turns this exception off.
        if (deps.empty() && dynamic_cast<const ChoiceNode*>(n))
            return true;
    }
    return false;
}

// Finds the first successor, in the order of the group's dependencies, from which no other
// dependency leads on. For a->b, b->c that is c, since b has a successor of its own.
BaseNode* LastDependencyNode(const GraphNode* group)
{
    for (const Dependency* d : group->Dependencies)
    {
        BaseNode* s = d->Successor;
        // Passes over blank ends and nodes without a parent, such as the root or a node held by no
        // group.
        if (!s || !s->Parent)
            continue;
        bool leadsOn = false;
        // Leaves the dependency itself out of the search, so a node whose only way on is this very
        // self-link still counts as last.
        for (const Dependency* e : group->Dependencies)
            leadsOn = leadsOn || (e != d && e->Predecessor == s);
        if (!leadsOn)
            return s;
    }
    // Reached when there are no dependencies, or when each usable successor leads on, as in a
    // closed cycle.
    return nullptr;
}

// The entries are added in a fixed order, since the tests compare the whole list: too few
// instructions, then no EOAH view, then disconnected.
std::vector<BaseGraphValidity> BaseValidity(GraphNode* root)
{
    std::vector<BaseGraphValidity> list;
    const auto bis = GraphNodeExtensions::GetAllNodes<BINode>(root);
    // One instruction is not enough for a flow; the later checks still run, so several problems
    // can be listed together.
    if (bis.size() <= 1)
        list.push_back(BaseGraphValidity::notEnoughBiNodes);
    bool eoah = false;
    for (const BINode* bi : bis)
        eoah = eoah || BiNodeExtensions::HasEOAHView(bi);
    if (!eoah)
        list.push_back(BaseGraphValidity::missingEOAHView);
    // Dependencies of nested groups count as well as those of the root, unlike in BuildOrder and
    // ParallelReuse, which read the root's alone.
    Deps all;
    for (GraphNode* group : GraphNodeExtensions::GetAllNodes<GraphNode>(root))
        all.insert(all.end(), group->Dependencies.begin(), group->Dependencies.end());
    for (const BINode* bi : bis)
        if (!IsConnected(bi, all))
        {
            list.push_back(BaseGraphValidity::disconnected);
            // One loose instruction is enough; the entry appears once however many there are.
            break;
        }
    // The valid entry stands alone: it is added only when no problem was found.
    if (list.empty())
        list.push_back(BaseGraphValidity::valid);
    return list;
}

// The build order: a walk from every start that records each arrival, then the highest
// record of each instruction, sorted by level.
std::vector<std::pair<std::string, int>> BuildOrder(GraphNode* root,
                                                    std::vector<std::string>* firstRecorded = nullptr)
{
    // Takes the root's own dependencies only, and follows both ends without a null test, so
    // callers must not pass blank ends.
    const Deps& deps = root->Dependencies;
    Nodes starts;
    for (Dependency* d : deps)
    {
        // A start is a predecessor that is nobody's successor. Starts keep the order in which the
        // dependencies first name them; a graph that is one closed cycle has none and gives an
        // empty order.
        bool isSuccessor = false;
        for (Dependency* e : deps)
            isSuccessor = isSuccessor || e->Successor == d->Predecessor;
        if (!isSuccessor && std::find(starts.begin(), starts.end(), d->Predecessor) == starts.end())
            starts.push_back(d->Predecessor);
    }
    std::vector<std::pair<std::string, int>> records;
    // Records an instruction at each arrival, so a node reached by several paths has several
    // records. It is a std::function because the lambda has to call itself.
    std::function<void(BaseNode*, int)> walk = [&](BaseNode* node, int level)
    {
        if (records.size() > Budget)
            throw TooMany();
        // The exact type decides. An instruction is recorded, a group passes its level on to its
        // children, and a choice records nothing and its options are not entered.
        if (typeid(*node) == typeid(BINode))
            records.emplace_back(static_cast<BINode*>(node)->BI->PersistentId, level);
        else if (typeid(*node) == typeid(GraphNode))
            for (BaseNode* child : static_cast<GraphNode*>(node)->Children)
                walk(child, level);
        // The next level builds on the highest record so far in the whole walk, not just on this
        // path; the passed level serves only while nothing is recorded. With a->b, a->c, b->d and
        // c->d the records are a0, b1, d2, c1, d3, so d ends on 3.
        int top = level;
        if (!records.empty())
        {
            top = records.front().second;
            for (const auto& r : records)
                top = std::max(top, r.second);
        }
        // Compares ids rather than pointers, so nodes with the same id share their successors.
        for (Dependency* d : deps)
            if (d->Predecessor->PersistentId == node->PersistentId)
                walk(d->Successor, top + 1);
    };
    for (BaseNode* start : starts)
        walk(start, 0);
    std::vector<std::pair<std::string, int>> kept;
    for (const auto& r : records)
    {
        // Notes the ids in the order of their first record, before the sort, for the test that
        // checks the order within a level.
        if (firstRecorded &&
            std::find(firstRecorded->begin(), firstRecorded->end(), r.first) == firstRecorded->end())
            firstRecorded->push_back(r.first);
        // An instruction keeps the place of its first record but takes its highest level. Records
        // a0, b1, d2, c1, d3 become a0, b1, d3, c1, and the sort then gives a, b, c, d.
        auto it = std::find_if(kept.begin(), kept.end(), [&](const auto& k) { return k.first == r.first; });
        if (it == kept.end())
            kept.push_back(r);
        else if (r.second > it->second)
            it->second = r.second;
    }
    // The sort must be stable, since instructions of equal level are to stay in the order of their
    // first record.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    return kept;
}

// Tells whether two instructions that no path joins place the same brick. Nodes without an
// instruction are not handled, so each BINode must have its BI set.
bool ParallelReuse(GraphNode* root)
{
    const auto bis = GraphNodeExtensions::GetAllNodes<BINode>(root);
    auto bricks = [](const BINode* n)
    {
        std::vector<std::string> ids;
        // Counts the bricks placed directly in the steps; those in sub-builds and multi-builds do
        // not take part.
        for (const Step* s : n->BI->ChronologicalSteps)
            for (const InBrick* in : s->InBricks)
                ids.push_back(*in->Brick->PersistentId);
        return ids;
    };
    for (BINode* n : bis)
    {
        const Nodes connected = Connected(n, root->Dependencies);
        const auto mine = bricks(n);
        for (BINode* m : bis)
        {
            // An instruction may reuse bricks of anything joined to it, before or after, because
            // the two are then not built in parallel.
            if (m == n || std::find(connected.begin(), connected.end(), m) != connected.end())
                continue;
            for (const std::string& id : bricks(m))
                if (std::find(mine.begin(), mine.end(), id) != mine.end())
                    return true;
        }
    }
    return false;
}

// The nodes a closure reaches, for graphs of any shape: a set, walked with a visited set.
std::set<const BaseNode*> Reach(BaseNode* node, const Deps& deps, bool before)
{
    // What is reached and what is expanded are kept apart: the contents of a linked group are
    // reached but are not followed themselves. The starting node appears in the result only when a
    // path leads back to it.
    std::set<const BaseNode*> out;
    std::set<const BaseNode*> expanded;
    std::function<void(BaseNode*)> expand = [&](BaseNode* n)
    {
        if (!n || !expanded.insert(n).second)
            return;
        bool any = false;
        for (Dependency* d : deps)
            if ((before ? d->Successor : d->Predecessor) == n)
            {
                any = true;
                BaseNode* other = before ? d->Predecessor : d->Successor;
                Nodes with;
                AddWithContents(with, other);
                out.insert(with.begin(), with.end());
                expand(other);
            }
        // As in Closure, only a node without its own dependencies in this direction takes its
        // parent's, so both give the same nodes where Closure ends.
        if (!any)
            expand(n->Parent);
    };
    expand(node);
    return out;
}

bool IsA(const BaseNode* node, const std::type_info& type)
{
    // The null test has to come first, since typeid on a dereferenced null pointer throws. A
    // derived type does not match, unlike with dynamic_cast.
    return node && typeid(*node) == type;
}

// Three passes fix the order: instructions inside groups, then those inside choices, then the
// direct ones. Children bi1, a group with bi2 and a choice with bi3 give bi2, bi3, bi1.
void BINodesOf(const Nodes& children, std::vector<BINode*>& out)
{
    for (BaseNode* c : children)
        if (IsA(c, typeid(GraphNode)))
            BINodesOf(static_cast<GraphNode*>(c)->Children, out);
    for (BaseNode* c : children)
        if (IsA(c, typeid(ChoiceNode)))
            BINodesOf(static_cast<ChoiceNode*>(c)->Children, out);
    for (BaseNode* c : children)
        if (IsA(c, typeid(BINode)))
            out.push_back(static_cast<BINode*>(c));
}

std::vector<BINode*> AllBINodes(BaseNode* node)
{
    std::vector<BINode*> out;
    // An instruction's node is its own only result; a container gives its contents in the order
    // set by BINodesOf.
    if (IsA(node, typeid(BINode)))
        out.push_back(static_cast<BINode*>(node));
    else if (const auto* children = ChildrenOf(node))
        BINodesOf(*children, out);
    return out;
}

bool EqualsOrContains(const BaseNode* node, const BINode* bi)
{
    if (!node)
        return false;
    // Instructions are matched by id, not by address, and only they are compared: a group matches
    // through what it holds, never by its own id.
    if (IsA(node, typeid(BINode)))
        return node->PersistentId == bi->PersistentId;
    if (const auto* children = ChildrenOf(node))
        for (const BaseNode* c : *children)
            if (EqualsOrContains(c, bi))
                return true;
    return false;
}

bool HasEOAH(const BINode* n)
{
    // Only the last step counts, so an EOAH view on an earlier step does not help. The tests
    // before it cover a node without an instruction and an instruction without steps.
    return n->BI && !n->BI->ChronologicalSteps.empty() &&
           !n->BI->ChronologicalSteps.back()->EndOnHighViews.empty();
}

BINode* EOAHBINode(const GraphNode* group)
{
    // The group's result must be the very node its dependencies end on, so a group without
    // dependencies has none, even if it holds an instruction with an EOAH view.
    BaseNode* last = LastDependencyNode(group);
    return IsA(last, typeid(BINode)) && HasEOAH(static_cast<BINode*>(last)) ? static_cast<BINode*>(last)
                                                                            : nullptr;
}

// All options or none: a single option without an EOAH instruction empties the whole result,
// whatever was collected before it.
std::vector<BINode*> EOAHBiNodes(const ChoiceNode* choice)
{
    std::vector<BINode*> out;
    for (BaseNode* c : choice->Children)
    {
        if (IsA(c, typeid(BINode)))
        {
            if (!HasEOAH(static_cast<BINode*>(c)))
                return {};
            out.push_back(static_cast<BINode*>(c));
        }
        else if (IsA(c, typeid(ChoiceNode)))
        {
            const auto inner = EOAHBiNodes(static_cast<ChoiceNode*>(c));
            // An empty inner list means that the nested choice failed or has no options; both make
            // this choice fail too.
            if (inner.empty())
                return {};
            out.insert(out.end(), inner.begin(), inner.end());
        }
        else if (IsA(c, typeid(GraphNode)))
        {
            BINode* eoah = EOAHBINode(static_cast<GraphNode*>(c));
            if (!eoah)
                return {};
            out.push_back(eoah);
        }
    }
    return out;
}

// Gives the one instruction a chain begins with, or null when the beginning is not unique.
BINode* FirstBIInDependencyChain(BaseNode* node)
{
    if (!node)
        return nullptr;
    if (IsA(node, typeid(BINode)))
        return static_cast<BINode*>(node);
    // Pools the dependencies of the groups found under the node, so a start in one group can be
    // ruled out by a dependency written in another.
    Deps deps;
    for (GraphNode* group : GraphNodeExtensions::GetAllNodes<GraphNode>(node))
        deps.insert(deps.end(), group->Dependencies.begin(), group->Dependencies.end());
    Nodes starts;
    for (Dependency* d : deps)
    {
        bool isSuccessor = false;
        for (Dependency* e : deps)
            isSuccessor = isSuccessor || e->Successor == d->Predecessor;
        if (!isSuccessor && std::find(starts.begin(), starts.end(), d->Predecessor) == starts.end())
            starts.push_back(d->Predecessor);
    }
    // Two parallel starts, a closed cycle or a group without dependencies all end here with null.
    if (starts.size() != 1)
        return nullptr;
    // The start may itself be a container, which is accepted as long as it holds exactly one
    // instruction.
    const auto bis = GraphNodeExtensions::GetAllNodes<BINode>(starts.front());
    return bis.size() == 1 ? bis.front() : nullptr;
}

ChoiceNode* RootChoiceNode(const GraphNode* group)
{
    // Only the top group can have a root choice; a nested group gives null whatever it holds.
    if (group->Parent)
        return nullptr;
    std::vector<ChoiceNode*> choices;
    for (BaseNode* c : group->Children)
        if (auto* choice = dynamic_cast<ChoiceNode*>(c))
            choices.push_back(choice);
    // A single choice directly in the root wins, even if the dependencies end elsewhere. With none
    // or several, the node the dependencies end on decides, provided it is a choice.
    if (choices.size() == 1)
        return choices.front();
    return dynamic_cast<ChoiceNode*>(LastDependencyNode(group));
}

// One group or choice directly in the root is enough, even an empty one; otherwise it takes at
// least two instructions.
bool HasBIGraph(const GraphNode* root)
{
    int bis = 0;
    for (const BaseNode* c : root->Children)
    {
        if (dynamic_cast<const ChoiceNode*>(c) || dynamic_cast<const GraphNode*>(c))
            return true;
        bis += dynamic_cast<const BINode*>(c) != nullptr;
    }
    return bis > 1;
}
}  // namespace Ref

// Drops order and repeats, for the checks that only ask which nodes were found. Size checks have
// to be made on the vector itself.
template <class T>
std::set<const BaseNode*> AsSet(const std::vector<T*>& nodes)
{
    return {nodes.begin(), nodes.end()};
}

enum class Shape
{
    Random,
    Chain,
    Diamonds,
    TwoSuccessors,
    Unjoined,
};

// A flow of `count` instructions directly in the root, with dependencies of the given shape
// (each written in the direction of the instructions' numbers, so without a cycle) and some
// written twice. Each instruction places one of a few bricks; about one in three ends with an
// EOAH view.
// With `nest`, the instructions lie in groups and choices nested in the root, which no
// dependency names.
std::vector<BINode*> MakeFlow(GraphBuilder& g, std::mt19937& random, int count, Shape shape, bool nest)
{
    GraphNode* root = g.Experience->Graph;
    // Without nesting this list stays at the root alone, so each instruction becomes a direct
    // child of it.
    std::vector<BaseNode*> containers{root};
    std::vector<BINode*> bis;
    for (int i = 0; i < count; ++i)
    {
        BaseNode* parent = containers[random() % containers.size()];
        // About one instruction in four opens a new container, a third of them choices. New
        // containers join the list, so later ones can lie inside them and the nesting grows
        // deeper.
        if (nest && random() % 4 == 0)
        {
            const std::string id = "c" + std::to_string(i);
            containers.push_back(random() % 3 == 0 ? static_cast<BaseNode*>(g.Choice(parent, id)) : g.Group(parent, id));
            parent = containers.back();
        }
        bis.push_back(g.Bi(parent, "bi" + std::to_string(i), 1 + static_cast<int>(random() % 2),
                           random() % 3 == 0, {"brick" + std::to_string(random() % 6)}));
    }
    // Drops pairs that run backwards, join a node to itself or pass the end. This alone keeps the
    // shapes below free of cycles and lets their loops compute numbers past the last instruction.
    auto link = [&](int a, int b)
    {
        if (a < b && b < count)
            g.Link(root, bis[a], bis[b]);
    };
    switch (shape)
    {
        case Shape::Chain:
            for (int i = 0; i + 1 < count; ++i)
                link(i, i + 1);
            break;
        case Shape::Diamonds:
            // Each diamond starts where the last one ended: 0->1, 0->2, 1->3, 2->3, then 3->4 and
            // so on. The number of paths doubles with each diamond, which is what drives the full
            // listing past its budget.
            for (int i = 0; i + 3 < count; i += 3)
            {
                link(i, i + 1);
                link(i, i + 2);
                link(i + 1, i + 3);
                link(i + 2, i + 3);
            }
            break;
        case Shape::TwoSuccessors:
            // A binary tree by number: 0 leads to 1 and 2, 1 to 3 and 4. The later instructions
            // would point past the end, and link drops those.
            for (int i = 0; i < count; ++i)
            {
                link(i, 2 * i + 1);
                link(i, 2 * i + 2);
            }
            break;
        // With 8 instructions the bound is 6, giving 0->2, 1->3, 2->4 and 3->5: an even chain and
        // an odd one, while 6 and 7 stay loose.
        case Shape::Unjoined:
            // Two chains that nothing joins, and instructions no dependency names.
            for (int i = 0; i + 2 < count - count / 4; ++i)
                link(i, i + 2);
            break;
        case Shape::Random:
            // Up to twice as many draws as instructions; min and max turn each pair forward, and
            // equal draws vanish in link, so fewer may be written.
            for (int d = static_cast<int>(random() % (2 * count + 1)); d > 0; --d)
            {
                const int a = static_cast<int>(random() % count);
                const int b = static_cast<int>(random() % count);
                link(std::min(a, b), std::max(a, b));
            }
            break;
    }
    // Dependencies written twice.
    const size_t written = root->Dependencies.size();
    // Runs to the count taken before the loop, so the copies are not copied in turn, and uses
    // indexes because the vector grows meanwhile.
    for (size_t i = 0; i < written; ++i)
        if (random() % 8 == 0)
            g.Link(root, root->Dependencies[i]->Predecessor, root->Dependencies[i]->Successor);
    // Dependencies in an order other than the numbers'.
    if (random() % 2 == 0)
        std::shuffle(root->Dependencies.begin(), root->Dependencies.end(), random);
    return bis;
}

// Compares lists with their order wherever the plain rules finish, and otherwise falls back to
// sets.
TEST(FlowReferenceTest, AcyclicFlowsOfInstructionsAgreeWithTheRules)
{
    QuietLog quiet;
    std::mt19937 random(31337);
    const Shape shapes[] = {Shape::Random, Shape::Chain, Shape::Diamonds, Shape::TwoSuccessors,
                            Shape::Unjoined};
    for (int round = 0; round < 600; ++round)
    {
        // The shape repeats every 5 rounds and the nesting every 3, so 15 rounds in a row cover
        // each combination once.
        const Shape shape = shapes[round % std::size(shapes)];
        const int count = 1 + static_cast<int>(random() % 40);
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(count) + " instructions");
        GraphBuilder g;
        GraphNode* root = g.Experience->Graph;
        const std::vector<BINode*> bis = MakeFlow(g, random, count, shape, round % 3 == 1);
        const Deps& deps = root->Dependencies;

        for (BINode* n : bis)
        {
            for (const bool before : {true, false})
            {
                const auto closure = before ? GraphNodeExtensions::GetAllPredecessorNodes(n, deps)
                                            : GraphNodeExtensions::GetAllSuccessorNodes(n, deps);
                try
                {
                    // The comparison sits inside the try because the reference may give up while
                    // it is being computed.
                    EXPECT_EQ(Ids(closure), Ids(Ref::Closure(n, deps, before)))
                        << (before ? "before " : "after ") << *n->PersistentId;
                }
                catch (const Ref::TooMany&)
                {
                    // Past its budget a closure lists each node it reaches once more at most.
                    EXPECT_EQ(AsSet(closure), Ref::Reach(n, deps, before))
                        << (before ? "before " : "after ") << *n->PersistentId;
                }
            }
            EXPECT_EQ(Ids(GraphNodeExtensions::GetAllConnectedNodes(n, deps)), Ids(Ref::Connected(n, deps)));
            EXPECT_EQ(GraphNodeExtensions::IsConnected(n, deps), Ref::IsConnected(n, deps));
        }
        EXPECT_EQ(GraphNodeExtensions::GetLastDependencyNode(root), Ref::LastDependencyNode(root));

        // The order is the rules' order. The levels are the walk's own (it takes each instruction
        // once, not once per path), so they only have to keep the order and put every
        // instruction past those leading to it.
        std::vector<std::string> order;
        std::unordered_map<std::string, int> level;
        int previous = 0;
        for (const auto& record :
             BiDependencyHelper::GetBuildingInstructionByDependencyInOrder(*g.Experience))
        {
            order.push_back(record.Current->PersistentId);
            level[record.Current->PersistentId] = record.Level;
            // The records have to come sorted by level; equal levels may follow each other.
            EXPECT_GE(record.Level, previous);
            previous = record.Level;
        }
        try
        {
            std::vector<std::string> expected;
            for (const auto& [id, ignored] : Ref::BuildOrder(root))
                expected.push_back(id);
            // Compares ids only. An instruction that no dependency names is in neither list,
            // because the walk begins at the ends of dependencies.
            EXPECT_EQ(order, expected);
        }
        catch (const Ref::TooMany&)
        {
            // When the rules' walk is too long, the order is not checked, only that each
            // instruction named by a dependency appears, and just once: equal sets together with
            // equal sizes rule out repeats.
            std::set<std::string> reached;
            for (const Dependency* d : deps)
                reached.insert({*d->Predecessor->PersistentId, *d->Successor->PersistentId});
            EXPECT_EQ(std::set<std::string>(order.begin(), order.end()), reached);
            EXPECT_EQ(order.size(), reached.size());
        }
        // Runs whether or not the reference gave up. The at() call throws for a linked instruction
        // that is absent from the order, which also fails the test.
        for (const Dependency* d : deps)
            EXPECT_LT(level.at(*d->Predecessor->PersistentId), level.at(*d->Successor->PersistentId));

        const BiFlowHelper helper(g.Experience.get());
        EXPECT_EQ(helper.HasBIGraph(), Ref::HasBIGraph(root));
        // The base validity is compared only for flows that count as a graph.
        if (helper.HasBIGraph())
        {
            EXPECT_EQ(helper.BaseGraphValidityList(), Ref::BaseValidity(root));
        }
        // A single choice anywhere in the graph switches the reuse check off, and the expected
        // result is then valid whatever the bricks are.
        const bool choices = !GraphNodeExtensions::GetAllNodes<ChoiceNode>(root).empty();
        EXPECT_EQ(helper.AdditionalValidityList(),
                  std::vector<AdditionalValidity>{!choices && Ref::ParallelReuse(root)
                                                      ? AdditionalValidity::parallelBricksWithoutChoice
                                                      : AdditionalValidity::valid});
    }
}

// The nodes joined to a node, for graphs of any shape: its parents' and its own dependencies'
// other ends with their contents and what their closures reach.
std::set<const BaseNode*> ReachConnected(BaseNode* node, const Deps& deps)
{
    std::set<const BaseNode*> out;
    // Adds up the dependencies of the node and of each container above it, unlike Reach, which
    // climbs only when a node has none of its own.
    for (BaseNode* n = node; n; n = n->Parent)
        for (Dependency* d : deps)
        {
            // A self-link is followed backwards only, matching Connected.
            const bool before = d->Successor == n;
            if (!before && d->Predecessor != n)
                continue;
            BaseNode* other = before ? d->Predecessor : d->Successor;
            Nodes with;
            Ref::AddWithContents(with, other);
            out.insert(with.begin(), with.end());
            const auto more = Ref::Reach(other, deps, before);
            out.insert(more.begin(), more.end());
        }
    return out;
}

// Compares the directly placed bricks by id. A node without an instruction shares nothing, which
// matters because some test graphs contain such nodes.
bool SharesABrick(const BINode* a, const BINode* b)
{
    if (!a->BI || !b->BI)
        return false;
    for (const Step* s : a->BI->ChronologicalSteps)
        for (const InBrick* x : s->InBricks)
            for (const Step* t : b->BI->ChronologicalSteps)
                for (const InBrick* y : t->InBricks)
                    if (x->Brick->PersistentId == y->Brick->PersistentId)
                        return true;
    return false;
}

// Graphs of any shape: groups and choices, dependencies in the root and in groups, cycles,
// nodes depending on themselves, repeated dependencies and dependencies to nodes that are
// in no group of the graph. The closures reach exactly what the dependencies lead to (each
// cut where a cycle closes), the connections list it once each, and the validity lists
// agree with the rules.
TEST(FlowReferenceTest, FlowsOfAnyShapeGiveCompleteResults)
{
    QuietLog quiet;
    std::mt19937 random(4711);
    // Counts the choices that pass the modulize rule, so that the final check can prove the
    // comparison was not always between two false values.
    int modulizeChoices = 0;
    for (int round = 0; round < 600; ++round)
    {
        const int count = 1 + static_cast<int>(random() % 40);
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(count) + " nodes");
        GraphBuilder g;
        GraphNode* root = g.Experience->Graph;
        // Three lists with different uses: groups can own dependencies, containers can hold
        // children, and nodes can be the ends of dependencies. The root is in all three, so it can
        // be linked as well.
        std::vector<GraphNode*> groups{root};
        std::vector<BaseNode*> containers{root};
        Nodes nodes{root};
        bool choices = false;
        for (int i = 0; i < count; ++i)
        {
            BaseNode* parent = containers[random() % containers.size()];
            const std::string id = "n" + std::to_string(i);
            switch (random() % 8)
            {
                case 0:
                    groups.push_back(g.Group(parent, id));
                    containers.push_back(groups.back());
                    nodes.push_back(groups.back());
                    break;
                case 1:
                    // Choices arise in even rounds only; in odd rounds the draw falls through to
                    // an instruction. So at least half of the rounds have no choice and reach the
                    // reuse comparison at the end.
                    if (round % 2 == 0)
                    {
                        containers.push_back(g.Choice(parent, id));
                        nodes.push_back(containers.back());
                        choices = true;
                        break;
                    }
                    [[fallthrough]];
                default:
                {
                    // Now and then an instruction without steps, or a node naming no instruction.
                    const int steps = random() % 10 == 0 ? 0 : 1 + static_cast<int>(random() % 2);
                    std::vector<std::string> bricks;
                    // Up to two bricks from a pool that grows with the graph, so that shared
                    // bricks stay possible without occurring in nearly every round.
                    for (int b = static_cast<int>(random() % 3); b > 0; --b)
                        bricks.push_back("brick" + std::to_string(random() % (count + 2)));
                    BINode* bi = g.Bi(parent, id, steps, random() % 3 == 0,
                                      steps ? bricks : std::vector<std::string>{});
                    // A null view will do, since the modulize rule looks only at how many extra
                    // views the single step has.
                    if (steps == 1 && random() % 2 == 0)
                        bi->BI->ChronologicalSteps.front()->ExtraViews.push_back(nullptr);
                    // Has to come after the extra view, which is added through bi->BI.
                    if (random() % 16 == 0)
                        bi->BI = nullptr;
                    nodes.push_back(bi);
                }
            }
        }
        // An instruction's node that no group holds.
        BINode* outside = g.Bi(nullptr, "outside", 1, false, {"brick0"});
        for (int d = static_cast<int>(random() % (2 * count + 1)); d > 0; --d)
        {
            BaseNode* a = random() % 16 == 0 ? outside : nodes[random() % nodes.size()];
            BaseNode* b = random() % 16 == 0 ? outside : nodes[random() % nodes.size()];
            // One dependency in three goes to a random group rather than the root, and in one of
            // eight the node is linked to itself. Nothing is filtered, so cycles and links between
            // a container and its contents occur.
            g.Link(random() % 3 == 0 ? groups[random() % groups.size()] : root, a, random() % 8 == 0 ? a : b);
        }
        // Dependencies with a blank end (a file may leave either reference empty).
        if (round % 5 == 2)
        {
            g.Link(root, nullptr, nodes[random() % nodes.size()]);
            g.Link(groups[random() % groups.size()], nodes[random() % nodes.size()], nullptr);
        }
        // Holds the dependencies of nested groups as well; the node queries below use this list,
        // while the reuse check uses only the root's.
        const Deps all = GraphNodeExtensions::GetAllDependencies(root);

        for (BaseNode* n : nodes)
        {
            SCOPED_TRACE(*n->PersistentId);
            for (const bool before : {true, false})
            {
                const auto closure = before ? GraphNodeExtensions::GetAllPredecessorNodes(n, all)
                                            : GraphNodeExtensions::GetAllSuccessorNodes(n, all);
                // The set comparison holds for graphs of any shape, because Reach ends on cycles.
                // The ordered comparison after it applies only where the full listing ends.
                EXPECT_EQ(AsSet(closure), Ref::Reach(n, all, before)) << (before ? "before" : "after");
                // Where the rules end (no cycle, within the budget), in their order too.
                try
                {
                    EXPECT_EQ(Ids(closure), Ids(Ref::Closure(n, all, before)))
                        << (before ? "before" : "after");
                }
                catch (const Ref::TooMany&)
                {
                }
            }
            const auto connected = GraphNodeExtensions::GetAllConnectedNodes(n, all);
            EXPECT_EQ(AsSet(connected), ReachConnected(n, all));
            try
            {
                EXPECT_EQ(Ids(connected), Ids(Ref::ConnectedInFull(n, all)));
            }
            catch (const Ref::TooMany&)
            {
            }
            // Equal sizes mean that no node is listed twice, which the set comparison above cannot
            // see.
            EXPECT_EQ(AsSet(connected).size(), connected.size());
            EXPECT_EQ(GraphNodeExtensions::IsConnected(n, all), Ref::IsConnected(n, all));
        }
        for (GraphNode* group : groups)
        {
            EXPECT_EQ(GraphNodeExtensions::GetLastDependencyNode(group), Ref::LastDependencyNode(group));
            EXPECT_EQ(GraphNodeExtensions::GetEOAHBINode(group), Ref::EOAHBINode(group));
            const auto [step, view] = GraphNodeExtensions::GetEOAHViewAndStepInfo(group);
            BINode* eoah = Ref::EOAHBINode(group);
            // Both values come from the same place: the last step of the group's EOAH instruction
            // and the last view on that step. Without such an instruction both are null.
            EXPECT_EQ(step, eoah ? eoah->BI->ChronologicalSteps.back() : nullptr);
            EXPECT_EQ(view, eoah ? eoah->BI->ChronologicalSteps.back()->EndOnHighViews.back() : nullptr);
        }
        EXPECT_EQ(GraphNodeExtensions::GetRootChoiceNode(root), Ref::RootChoiceNode(root));
        const auto allBis = GraphNodeExtensions::GetAllNodes<BINode>(root);
        for (BaseNode* n : nodes)
        {
            EXPECT_EQ(GraphNodeExtensions::GetAllBINodes(n), Ref::AllBINodes(n));
            std::vector<BINode*> withSteps;
            // Only instructions with more than one step qualify, so one with a single step is left
            // out just like one with none.
            for (BINode* bi : Ref::AllBINodes(n))
                if (bi->BI && bi->BI->ChronologicalSteps.size() > 1)
                    withSteps.push_back(bi);
            // The library's list is compared for containers only; for a plain instruction node
            // nothing is claimed.
            if (ChildrenOf(n))
            {
                EXPECT_EQ(GraphNodeExtensions::GetAllBINodesWithSteps(n), withSteps);
            }
            for (BINode* bi : allBis)
                EXPECT_EQ(GraphNodeExtensions::EqualsOrContains(n, bi), Ref::EqualsOrContains(n, bi));
            // Starts at the parent, so a choice is never its own parent choice.
            BaseNode* choiceAbove = n->Parent;
            while (choiceAbove && !dynamic_cast<ChoiceNode*>(choiceAbove))
                choiceAbove = choiceAbove->Parent;
            EXPECT_EQ(GraphNodeExtensions::GetParentNode<ChoiceNode>(n), choiceAbove);
            BaseNode* groupAbove = n->Parent;
            while (groupAbove && !dynamic_cast<GraphNode*>(groupAbove))
                groupAbove = groupAbove->Parent;
            EXPECT_EQ(GraphNodeExtensions::GetParentGraphNode(n), groupAbove);
            EXPECT_EQ(ChoiceNodeExtensions::GetFirstBIInDependencyChain(n), Ref::FirstBIInDependencyChain(n));
            if (auto* choice = dynamic_cast<ChoiceNode*>(n))
            {
                EXPECT_EQ(ChoiceNodeExtensions::GetEOAHBiNodes(choice), Ref::EOAHBiNodes(choice));
                // Begins as true, so a choice without options counts as modulize. Otherwise the
                // first instruction of each option needs exactly one step with exactly one extra
                // view.
                bool modulize = true;
                for (BaseNode* option : choice->Children)
                {
                    const BINode* first = Ref::FirstBIInDependencyChain(option);
                    modulize = modulize && first && first->BI && first->BI->ChronologicalSteps.size() == 1 &&
                               first->BI->ChronologicalSteps[0]->ExtraViews.size() == 1;
                }
                EXPECT_EQ(ChoiceNodeExtensions::IsModulizeChoiceNode(choice), modulize);
                // Leaves out choices without options, which pass without any check.
                modulizeChoices += modulize && !choice->Children.empty();
                const auto options = ChoiceNodeExtensions::GetEoahForChoices(choice);
                size_t at = 0;
                for (const auto& [option, eoah] : options)
                {
                    // Stops before the index can run past the options when the library returns too
                    // many entries; the size check after the loop catches too few.
                    ASSERT_LT(at, choice->Children.size());
                    BaseNode* expected = choice->Children[at++];
                    EXPECT_EQ(option, expected);
                    // Stays null for an option that is itself a choice: unlike GetEOAHBiNodes,
                    // this query does not look into nested choices.
                    BINode* expectedEoah = nullptr;
                    if (Ref::IsA(expected, typeid(BINode)))
                        expectedEoah = Ref::HasEOAH(static_cast<BINode*>(expected))
                                           ? static_cast<BINode*>(expected)
                                           : nullptr;
                    else if (Ref::IsA(expected, typeid(GraphNode)))
                        expectedEoah = Ref::EOAHBINode(static_cast<GraphNode*>(expected));
                    EXPECT_EQ(eoah, expectedEoah);
                }
                EXPECT_EQ(at, choice->Children.size());
            }
        }

        // With cycles and blank ends the rules' walk cannot serve as a reference, so the test asks
        // only that no instruction comes twice.
        std::set<std::string> ordered;
        for (const auto& record :
             BiDependencyHelper::GetBuildingInstructionByDependencyInOrder(*g.Experience))
            EXPECT_TRUE(ordered.insert(record.Current->PersistentId).second) << record.Current->PersistentId;

        const BiFlowHelper helper(g.Experience.get());
        EXPECT_EQ(helper.HasBIGraph(), Ref::HasBIGraph(root));
        EXPECT_EQ(BiFlowHelper::CheckHasAnyChoiceNodes(g.Experience.get()), choices);
        if (helper.HasBIGraph())
        {
            EXPECT_EQ(helper.BaseGraphValidityList(), Ref::BaseValidity(root));
        }
        if (!choices)
        {
            bool reuse = false;
            const auto bis = GraphNodeExtensions::GetAllNodes<BINode>(root);
            for (BINode* a : bis)
            {
                // Uses the root's dependencies alone, so two instructions linked only inside a
                // nested group still count as parallel.
                const auto joined = ReachConnected(a, root->Dependencies);
                // Each pair is tried in both directions, since climbing to the parents can make
                // one node reach another but not the other way round.
                for (BINode* b : bis)
                    reuse = reuse || (a != b && !joined.count(b) && SharesABrick(a, b));
            }
            EXPECT_EQ(helper.AdditionalValidityList(),
                      std::vector<AdditionalValidity>{reuse ? AdditionalValidity::parallelBricksWithoutChoice
                                                            : AdditionalValidity::valid});
        }
    }
    EXPECT_GT(modulizeChoices, 20);  // the options' checks were reached
}

// The assembly steps, as the rules read: a producer map of brick id -> (sub-build, BI id) in
// the order the ids came in, and the result in the order the steps were found.
namespace RefAssembly
{
using Producer = std::pair<SubBuild*, std::string>;
using Map = std::vector<std::pair<std::string, Producer>>;
using Dependencies = std::vector<std::tuple<SubBuild*, std::string, std::vector<std::string>>>;
using Result = std::vector<std::pair<Step*, Dependencies>>;

// A known id gets the new producer but keeps its place, so the map's order is that of first
// arrival. That order shows in the result, which is why this is a vector and not a std::map.
void Set(Map& map, const std::string& id, const Producer& producer)
{
    for (auto& [key, value] : map)
        if (key == id)
        {
            value = producer;
            return;
        }
    map.emplace_back(id, producer);
}

// Lists a sub-build's bricks with all that is nested in it, repeats included. Within a step the
// order is placed bricks, multi-build bricks, then nested sub-builds.
void Bricks(const SubBuild* sb, std::vector<std::string>& ids)
{
    if (!sb)
        return;
    for (const Step* t : sb->Steps)
    {
        for (const InBrick* in : t->InBricks)
            ids.push_back(*in->Brick->PersistentId);
        for (const MultiBuild* mb : t->MultiBuilds)
            for (const Brick* b : mb->Bricks)
                ids.push_back(*b->PersistentId);
        for (const SubBuild* nested : t->SubBuilds)
            Bricks(nested, ids);
    }
}

// Checks one step against the bricks produced so far. If it places some of them, it becomes an
// assembly step that depends on the sub-builds they came from.
void Handle(Map& previous, Result& result, Step* step, BuildingInstruction* bi)
{
    std::set<std::string> stepBricks;
    for (const InBrick* in : step->InBricks)
        stepBricks.insert(*in->Brick->PersistentId);
    Map matched;
    // Walks the map, not the step, so the matches come in the order the bricks were first
    // produced.
    for (const auto& entry : previous)
        if (stepBricks.count(entry.first))
            matched.push_back(entry);
    if (matched.empty())
        return;
    std::vector<Producer> producers;
    // One entry for each producing sub-build; the first match also decides which instruction id
    // goes with it.
    for (const auto& [id, producer] : matched)
        if (std::none_of(producers.begin(), producers.end(),
                         [&](const Producer& p) { return p.first == producer.first; }))
            producers.push_back(producer);
    Dependencies dependencies;
    for (const auto& [own, biId] : producers)
    {
        // A sub-build's parent is a step, and that step's parent is the sub-build around it. A
        // root sub-build has no parent step and stands for itself.
        SubBuild* enclosing = own->Parent ? own->Parent->Parent : own;
        std::vector<std::string> enclosingIds;
        Bricks(enclosing, enclosingIds);
        const bool allInStep = std::all_of(enclosingIds.begin(), enclosingIds.end(),
                                           [&](const std::string& id) { return stepBricks.count(id) != 0; });
        // If the step takes all the bricks of the enclosing sub-build, that one is named instead.
        // When the producer made b1, the enclosing one holds b1 and b2, and the step places both,
        // the step depends on the enclosing one.
        if (own->Parent && allInStep)
        {
            dependencies.emplace_back(enclosing, biId, enclosingIds);
            continue;
        }
        std::vector<std::string> ownIds;
        Bricks(own, ownIds);
        const bool allInOwn =
            std::all_of(enclosingIds.begin(), enclosingIds.end(),
                        [&](const std::string& id)
                        { return std::find(ownIds.begin(), ownIds.end(), id) != ownIds.end(); });
        // The same list size, with each id also found in the producer's own list, means that the
        // enclosing sub-build adds nothing, so the outer one is named. Otherwise the dependency
        // stays with the producer.
        if (enclosingIds.size() == ownIds.size() && allInOwn)
            dependencies.emplace_back(enclosing, biId, enclosingIds);
        else
            dependencies.emplace_back(own, biId, ownIds);
    }
    // Two producers can resolve to the same enclosing sub-build; only the first of them is kept.
    Dependencies distinct;
    for (const auto& d : dependencies)
        if (std::none_of(distinct.begin(), distinct.end(),
                         [&](const auto& e) { return std::get<0>(e) == std::get<0>(d); }))
            distinct.push_back(d);
    // A step handled before keeps its place in the result and gets the new dependencies appended.
    auto it = std::find_if(result.begin(), result.end(), [&](const auto& r) { return r.first == step; });
    if (it == result.end())
        result.emplace_back(step, distinct);
    else
        it->second.insert(it->second.end(), distinct.begin(), distinct.end());
    // The placed bricks now belong to this step's sub-build, so a later step depends on this one
    // and not on the earlier producer. Looping over the copy in matched keeps the change to
    // previous harmless.
    for (const auto& [id, producer] : matched)
        Set(previous, id, {step->Parent, bi->PersistentId});
}

// Walks a sub-build, handles its steps and collects its brick ids. A step is handled before the
// sub-builds nested in it, the reverse of what Calculate does for the root's steps.
void BricksWithChecks(SubBuild* sb, Map& previous, Result& result, BuildingInstruction* bi,
                      std::vector<std::string>& ids)
{
    for (Step* t : sb->Steps)
    {
        Handle(previous, result, t, bi);
        for (const InBrick* in : t->InBricks)
            ids.push_back(*in->Brick->PersistentId);
        for (const MultiBuild* mb : t->MultiBuilds)
            for (const auto& [actual, original] : mb->BrickMap)
                ids.push_back(*original->PersistentId);
        for (SubBuild* nested : t->SubBuilds)
            BricksWithChecks(nested, previous, result, bi, ids);
    }
}

Result Calculate(const std::vector<BuildingInstruction*>& order)
{
    Map previous;
    Result result;
    for (BuildingInstruction* bi : order)
    {
        // Collects what this instruction produces and merges it into previous only after its last
        // step, so a step does not depend on bricks first placed in its own instruction.
        Map current;
        for (Step* s : bi->RootSubBuild->Steps)
        {
            for (SubBuild* sb : s->SubBuilds)
            {
                std::vector<std::string> ids;
                BricksWithChecks(sb, previous, result, bi, ids);
                // Bricks from any depth are credited to the sub-build directly under the root's
                // step, not to the nested one that places them.
                for (const std::string& id : ids)
                    Set(current, id, {sb, bi->PersistentId});
            }
            for (const InBrick* in : s->InBricks)
                Set(current, *in->Brick->PersistentId, {bi->RootSubBuild, bi->PersistentId});
            // Comes after the step's sub-builds, whose steps may have taken over some of the
            // earlier bricks by then.
            Handle(previous, result, s, bi);
        }
        for (const auto& [id, producer] : current)
            Set(previous, id, producer);
    }
    return result;
}
}  // namespace RefAssembly

// Instructions of random step trees: steps placing bricks of a small shared pool, sub-builds
// nested up to three deep, multi-builds whose bricks stand for others; built in a random order.
// The assembly steps, their dependencies and the bricks they name are those of the rules.
TEST(FlowReferenceTest, AssemblyStepsAgreeWithTheRules)
{
    std::mt19937 random(2718);
    int found = 0;
    for (int round = 0; round < 600; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        GraphBuilder g;
        auto arena = std::make_shared<ModelArena>();
        // Between 3 and 10 bricks, few enough for instructions to keep placing each other's.
        const int pool = 3 + static_cast<int>(random() % 8);
        auto brick = [&] { return g.BrickOf("b" + std::to_string(random() % pool)); };
        std::vector<BuildingInstruction*> order;
        int serial = 0;
        std::function<void(SubBuild*, int)> fill = [&](SubBuild* sb, int depth)
        {
            for (int k = 1 + static_cast<int>(random() % 3); k > 0; --k)
            {
                auto* step = arena->Make<Step>();
                step->Parent = sb;
                // Set before the step is added, so it equals the step's own position in the list.
                step->LocalIndex = static_cast<int32_t>(sb->Steps.size());
                for (int b = static_cast<int>(random() % 4); b > 0; --b)
                {
                    auto* in = arena->Make<InBrick>();
                    in->Brick = brick();
                    step->InBricks.push_back(in);
                }
                if (random() % 5 == 0)
                {
                    auto* mb = arena->Make<MultiBuild>();
                    mb->Parent = step;
                    for (int b = 1 + static_cast<int>(random() % 2); b > 0; --b)
                    {
                        Brick* actual = brick();
                        // Skips a brick already in this multi-build, so the list of bricks and the
                        // keys of the map stay in step.
                        if (std::find(mb->Bricks.begin(), mb->Bricks.end(), actual) != mb->Bricks.end())
                            continue;
                        mb->Bricks.push_back(actual);
                        mb->BrickMap.TryAdd(actual, brick());
                    }
                    step->MultiBuilds.push_back(mb);
                }
                // The root is filled at depth 0 and each level adds one, so nesting ends three
                // levels below it.
                if (depth < 3 && random() % 3 == 0)
                    for (int n = 1 + static_cast<int>(random() % 2); n > 0; --n)
                    {
                        auto* nested = arena->Make<SubBuild>(*arena);
                        nested->PersistentId = "sb" + std::to_string(serial++);
                        nested->Parent = step;
                        step->SubBuilds.push_back(nested);
                        fill(nested, depth + 1);
                    }
                sb->Steps.push_back(step);
            }
        };
        for (int i = 2 + static_cast<int>(random() % 5); i > 0; --i)
        {
            auto* bi = arena->Make<BuildingInstruction>(*arena);
            bi->PersistentId = "bi" + std::to_string(i);
            fill(bi->RootSubBuild, 0);
            order.push_back(bi);
        }
        std::vector<BiDependencyHelper::BuildingInstructionWithBiFlowDependencyLevel> records;
        for (size_t i = 0; i < order.size(); ++i)
            records.emplace_back(order[i], static_cast<int>(i));

        const RefAssembly::Result expected = RefAssembly::Calculate(order);
        const auto result = BiDependencyHelper::CalculateSubBuildDependenciesAcrossBiNodes(records);
        // Copies the library's records into the reference's plain tuples, so that one comparison
        // covers steps, dependencies and brick ids with their order.
        RefAssembly::Result got;
        for (const auto& [step, dependencies] : result)
        {
            RefAssembly::Dependencies list;
            for (const auto& d : dependencies)
                list.emplace_back(d.SubBuild.SubBuild, d.SubBuild.BiPersistentId,
                                  d.DependantBrickPersistentIds);
            got.emplace_back(step, list);
        }
        EXPECT_EQ(got, expected);
        std::vector<Step*> steps;
        // The shorter query has to name the same steps in the same order as the full calculation.
        for (const auto& [step, dependencies] : BiDependencyHelper::FindAssemblySteps(records))
            steps.push_back(step);
        std::vector<Step*> expectedSteps;
        for (const auto& [step, dependencies] : expected)
            expectedSteps.push_back(step);
        EXPECT_EQ(steps, expectedSteps);
        found += !expected.empty();
    }
    // More than half of the 600 rounds must contain an assembly step, or the comparison would
    // mostly be between empty lists.
    EXPECT_GT(found, 300);
}

// Large flows of instructions directly in the root: every query still reaches all it should
// (no walk cut short by its own depth or budget), the build order holds every instruction
// once and puts each after those leading to it, and the parallel-reuse check tells whether
// the one pair of instructions placing the same brick lie on one path.
TEST(FlowReferenceTest, LargeFlowsGiveCompleteResults)
{
    QuietLog quiet;
    // A named shape with its size and a function that lists the links as pairs of numbers, each
    // from a lower to a higher one, so no shape has a cycle.
    struct Case
    {
        const char* name;
        int count;
        std::function<std::vector<std::pair<int, int>>(int, std::mt19937&)> links;
    };
    auto chain = [](int n, std::mt19937&)
    {
        std::vector<std::pair<int, int>> l;
        for (int i = 0; i + 1 < n; ++i)
            l.emplace_back(i, i + 1);
        return l;
    };
    // Each instruction leads to the next two, the farther one first. The number of paths grows
    // like the Fibonacci numbers, so a walk that takes each path separately would not finish.
    auto twoSuccessors = [](int n, std::mt19937&)
    {
        std::vector<std::pair<int, int>> l;
        for (int i = 0; i < n; ++i)
            for (int step : {2, 1})
                if (i + step < n)
                    l.emplace_back(i, i + step);
        return l;
    };
    auto tree = [](int n, std::mt19937&)
    {
        std::vector<std::pair<int, int>> l;
        // The parent of i is (i - 1) / 2, so 5 and 6 both hang from 2. Paths stay short, and each
        // instruction has only one way in.
        for (int i = 1; i < n; ++i)
            l.emplace_back((i - 1) / 2, i);
        return l;
    };
    auto fan = [](int n, std::mt19937&)
    {
        // The first leads to every middle one, and each of those to the last.
        std::vector<std::pair<int, int>> l;
        for (int i = 1; i + 1 < n; ++i)
        {
            l.emplace_back(0, i);
            l.emplace_back(i, n - 1);
        }
        return l;
    };
    auto randomDag = [](int n, std::mt19937& random)
    {
        std::vector<std::pair<int, int>> l;
        // Three draws among the lower numbers, which may repeat: instruction 1 is linked to 0
        // three times. Each instruction after the first gets a predecessor, so none is left loose.
        for (int i = 1; i < n; ++i)
            for (int k = 0; k < 3; ++k)
            {
                const int from = static_cast<int>(random() % i);
                l.emplace_back(from, i);
            }
        std::shuffle(l.begin(), l.end(), random);
        return l;
    };
    const Case cases[] = {
        {"chain", 20000, chain},   {"two successors", 20000, twoSuccessors}, {"tree", 20000, tree},
        {"fan", 20000, fan},       {"random", 5000, randomDag},
    };
    std::mt19937 random(99);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto links = c.links(c.count, random);
        // One pair places the same brick; every other instruction a brick of its own.
        const int a = static_cast<int>(random() % c.count);
        // The offset runs from 1 to count - 1 and wraps around, so b differs from a. With a =
        // 19999 and an offset of 1, b is 0.
        const int b = (a + 1 + static_cast<int>(random() % (c.count - 1))) % c.count;
        GraphBuilder g;
        GraphNode* root = g.Experience->Graph;
        std::vector<BINode*> bis;
        // Only the last instruction gets an EOAH view, which is enough for the base validity to be
        // valid.
        for (int i = 0; i < c.count; ++i)
            bis.push_back(g.Bi(root, "bi" + std::to_string(i), 1, i == c.count - 1,
                               {i == b ? "shared" : i == a ? "shared" : "own" + std::to_string(i)}));
        // Neighbour lists for both directions make the test's own search independent of the scans
        // over the dependency list.
        std::vector<std::vector<int>> after(c.count), before(c.count);
        for (const auto& [from, to] : links)
        {
            g.Link(root, bis[from], bis[to]);
            after[from].push_back(to);
            before[to].push_back(from);
        }
        // Uses a stack of its own instead of recursion, since a chain here is 20000 instructions
        // deep.
        auto reach = [&](int from, const std::vector<std::vector<int>>& next)
        {
            std::set<const BaseNode*> out;
            std::vector<int> stack{from};
            while (!stack.empty())
            {
                const int n = stack.back();
                stack.pop_back();
                for (int m : next[n])
                    if (out.insert(bis[m]).second)
                        stack.push_back(m);
            }
            return out;
        };
        const Deps& deps = root->Dependencies;
        // Ends, middle and the two brick sharers stand for the rest; querying each of the 20000
        // instructions would take too long.
        for (int n : {0, c.count / 2, c.count - 1, a, b})
        {
            SCOPED_TRACE(n);
            const auto up = reach(n, before);
            const auto down = reach(n, after);
            EXPECT_EQ(AsSet(GraphNodeExtensions::GetAllPredecessorNodes(bis[n], deps)), up);
            EXPECT_EQ(AsSet(GraphNodeExtensions::GetAllSuccessorNodes(bis[n], deps)), down);
            std::set<const BaseNode*> joined = up;
            joined.insert(down.begin(), down.end());
            const auto connected = GraphNodeExtensions::GetAllConnectedNodes(bis[n], deps);
            // The size is checked before the sets, so a node listed twice is noticed.
            EXPECT_EQ(connected.size(), joined.size());
            EXPECT_EQ(AsSet(connected), joined);
        }

        const auto ordered = BiDependencyHelper::GetBuildingInstructionByDependencyInOrder(*g.Experience);
        ASSERT_EQ(ordered.size(), static_cast<size_t>(c.count));
        std::unordered_map<const BuildingInstruction*, int> level;
        for (const auto& record : ordered)
            EXPECT_TRUE(level.emplace(record.Current, record.Level).second);
        // An ASSERT, so that a broken order reports its first wrong link and not thousands of
        // them.
        for (const auto& [from, to] : links)
            ASSERT_LT(level.at(bis[from]->BI), level.at(bis[to]->BI)) << from << " -> " << to;

        const BiFlowHelper helper(g.Experience.get());
        EXPECT_EQ(helper.BaseGraphValidityList(), std::vector<BaseGraphValidity>{BaseGraphValidity::valid});
        // The two sharers are in sequence if either one reaches the other; only when neither does
        // is the reuse parallel.
        const bool onOnePath = reach(a, after).count(bis[b]) || reach(b, after).count(bis[a]);
        EXPECT_EQ(helper.AdditionalValidityList(),
                  std::vector<AdditionalValidity>{onOnePath ? AdditionalValidity::valid
                                                            : AdditionalValidity::parallelBricksWithoutChoice});
    }
}

// Flows whose dependencies also join groups and choices (without a cycle, and none between a
// node and a group that holds it): every instruction comes after all instructions inside a
// dependency's predecessor, and within one level the instructions come in the order in which
// the rules' walk first records them.
TEST(FlowReferenceTest, BuildOrderWithGroupsKeepsTheWalksOrderWithinALevel)
{
    QuietLog quiet;
    std::mt19937 random(8080);
    int compared = 0;
    for (int round = 0; round < 1500; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        GraphBuilder g;
        GraphNode* root = g.Experience->Graph;
        std::vector<BaseNode*> containers{root};
        Nodes nodes;
        const int count = 2 + static_cast<int>(random() % 20);
        for (int i = 0; i < count; ++i)
        {
            BaseNode* parent = containers[random() % containers.size()];
            const std::string id = "n" + std::to_string(i);
            // Two of six draws make a container, one a group and one a choice; the other four make
            // an instruction.
            const unsigned kind = random() % 6;
            if (kind == 0)
                containers.push_back(g.Group(parent, id));
            else if (kind == 1)
                containers.push_back(g.Choice(parent, id));
            nodes.push_back(kind < 2 ? containers.back() : g.Bi(parent, id, 1, false));
        }
        for (int d = static_cast<int>(random() % (2 * count)); d > 0; --d)
        {
            BaseNode* a = nodes[random() % nodes.size()];
            BaseNode* b = nodes[random() % nodes.size()];
            // A temporary dependency, used only to ask whether the pair joins a node and its
            // container before it is linked into the graph.
            Dependency link;
            link.Predecessor = a;
            link.Successor = b;
            if (a != b && !GraphNodeExtensions::JoinsANodeAndItsContainer(link))
                g.Link(root, a, b);
        }
        // Has to come before the reference walk. That walk gives up only when its records pass the
        // budget, and a cycle of empty groups or choices adds no records.
        if (GraphNodeExtensions::HasCyclicDependencies(root))
            continue;
        std::vector<std::string> firstRecorded;
        try
        {
            // Only the order of first records is used; the returned levels are ignored, since the
            // library counts levels in its own way.
            Ref::BuildOrder(root, &firstRecorded);
        }
        catch (const Ref::TooMany&)
        {
            continue;
        }
        // Counts just the rounds that were neither cyclic nor over the budget, for the check at
        // the end.
        ++compared;
        const auto ordered = BiDependencyHelper::GetBuildingInstructionByDependencyInOrder(*g.Experience);
        std::vector<std::string> ids;
        std::unordered_map<std::string, int> level;
        for (const auto& record : ordered)
        {
            ids.push_back(record.Current->PersistentId);
            level[record.Current->PersistentId] = record.Level;
        }
        // The same instructions as the rules' walk records.
        EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()),
                  std::set<std::string>(firstRecorded.begin(), firstRecorded.end()));
        auto rank = [&](const std::string& id)
        { return std::find(firstRecorded.begin(), firstRecorded.end(), id) - firstRecorded.begin(); };
        // Comparing neighbours is enough: if each one in a run of equal levels comes after the one
        // before it, the whole run is in order.
        for (size_t i = 1; i < ordered.size(); ++i)
        {
            if (ordered[i - 1].Level == ordered[i].Level)
            {
                EXPECT_LT(rank(ids[i - 1]), rank(ids[i])) << ids[i - 1] << " and " << ids[i];
            }
        }
        for (const Dependency* d : root->Dependencies)
            for (const BINode* before : GraphNodeExtensions::GetAllNodes<BINode>(d->Predecessor))
                for (const BINode* after : GraphNodeExtensions::GetAllNodes<BINode>(d->Successor))
                {
                    // The walk does not enter the options of a choice, so instructions found there
                    // may have no level and are passed over.
                    if (level.count(before->BI->PersistentId) && level.count(after->BI->PersistentId))
                    {
                        EXPECT_LT(level[before->BI->PersistentId], level[after->BI->PersistentId])
                            << before->BI->PersistentId << " -> " << after->BI->PersistentId;
                    }
                }
    }
    // More than a third of the 1500 rounds must get this far, so that skipped graphs cannot empty
    // the test unnoticed.
    EXPECT_GT(compared, 500);
}
}  // namespace
}  // namespace QuibTest
