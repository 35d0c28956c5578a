/*
 * Sorts a root graph into one of the standard progression classes, and tests graphs against the
 * rules of the standard and choice shapes. Except for the multiple-choice one, the archetypes look
 * up their choice and EOAH nodes at construction and keep plain pointers, so the graph must
 * outlive them and later changes to it do not refresh those nodes. Their checks combine the stored
 * nodes with the graph's current contents, stop early on a cycle and otherwise collect the broken
 * rules.
 */
#include "instructions/Flow/Archetypes.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/TypeRegistry.h"
#include "instructions/Flow/GraphQueries.h"

namespace VEXO::QUIBLib
{
namespace
{
using Validities = std::vector<DerivedGraphValidity>;

Validities OrValid(Validities list)
{
    // `valid` goes only into an empty list, so it never stands beside a broken rule.
    if (list.empty())
        list.push_back(DerivedGraphValidity::valid);
    return list;
}

// The first non-modulize choice node of the graph, pre-order.
ChoiceNode* FirstCountedChoice(GraphNode* graph)
{
    const SoleBINodes sole(graph);
    for (ChoiceNode* choice : GraphNodeExtensions::GetAllNodes<ChoiceNode>(graph))
        if (!ChoiceNodeExtensions::IsModulizeChoiceNode(choice, &sole))
            return choice;
    return nullptr;
}

// A graph whose dependencies run in a circle has no build order: no archetype's rules
// can hold for it.
bool IsCyclic(GraphNode* graph)
{
    return GraphNodeExtensions::HasCyclicDependencies(graph);
}

size_t ChildCount(const ChoiceNode* choice)
{
    // A missing choice counts as one without options, so the checks report it as
    // choiceNodeDoesntHaveEnoughNodes.
    return choice ? choice->Children.size() : 0;
}
}  // namespace

std::string ArchetypeClassName(const IBiFlowArchetype& archetype)
{
    return Engine::TypeRegistry::NameOf(archetype);
}

// --- the standard family ---

StandardProgressionArchetype::StandardProgressionArchetype(GraphNode* graph)
    : _graph(graph), _eoahNode(GraphNodeExtensions::GetEOAHBINode(graph))
{
}

std::vector<DerivedGraphValidity> StandardProgressionArchetype::CheckDerivedGraphValidity() const
{
    if (IsCyclic(_graph))
        return {DerivedGraphValidity::invalid};
    Validities list;
    // The cast of a null pointer is null, so a graph for which no last node is found breaks this
    // rule too.
    if (!dynamic_cast<BINode*>(GraphNodeExtensions::GetLastDependencyNode(_graph)))
        list.push_back(DerivedGraphValidity::finalNodeIsNotBiNode);
    if (!_eoahNode)
        list.push_back(DerivedGraphValidity::missingEoahViewInFinalNode);
    return OrValid(std::move(list));
}

std::unique_ptr<StandardProgressionArchetype> StandardProgressionArchetypeFactory::Create() const
{
    // The order decides: with the single dependency A -> B between two BI nodes both tests hold,
    // and the graph becomes non-linear. Without dependencies this test fails, so a lone BI node
    // becomes linear.
    if (CheckIfGraphIsNonLinear())
        return std::make_unique<NonLinearProgressionArchetype>(_graph);
    if (CheckIfGraphIsLinear())
        return std::make_unique<LinearProgressionArchetype>(_graph);
    return std::make_unique<MixedProgressionWithoutChoiceGroupArchetype>(_graph);
}

bool StandardProgressionArchetypeFactory::CheckIfGraphIsNonLinear() const
{
    if (!_graph || _graph->Dependencies.empty())
        return false;
    // All dependencies must share the successor of the first: A -> C, B -> C passes, while A -> B,
    // B -> C does not.
    const BaseNode* last = _graph->Dependencies.front() ? _graph->Dependencies.front()->Successor : nullptr;
    return std::all_of(_graph->Dependencies.begin(), _graph->Dependencies.end(),
                       [&](const Dependency* d) { return d && d->Successor == last; });
}

bool StandardProgressionArchetypeFactory::CheckIfGraphIsLinear() const
{
    if (!_graph)
        return false;
    const auto& deps = _graph->Dependencies;
    // Sets: a root may hold many modulize choices and many dependencies into them.
    std::unordered_set<const BaseNode*> modulize;
    const SoleBINodes sole(_graph);
    for (const BaseNode* child : _graph->Children)
        if (auto* choice = dynamic_cast<const ChoiceNode*>(child); choice && ChoiceNodeExtensions::IsModulizeChoiceNode(choice, &sole))
            modulize.insert(choice);
    auto contains = [](const std::unordered_set<const BaseNode*>& set, const BaseNode* node) {
        return set.count(node) != 0;
    };
    // What leads into a modulize choice may be of any node type: these predecessors skip the
    // BI-node test below, though not the count of dependencies after it.
    std::unordered_set<const BaseNode*> feeders;
    for (const Dependency* d : deps)
        if (d && contains(modulize, d->Successor))
            feeders.insert(d->Predecessor);
    for (const BaseNode* child : _graph->Children)
    {
        if (contains(modulize, child) || contains(feeders, child))
            continue;
        if (!dynamic_cast<const BINode*>(child))
            return false;
    }
    // Counted once over the dependencies, not once per child.
    std::unordered_map<const BaseNode*, std::pair<size_t, size_t>> inOut;
    for (const Dependency* d : deps)
        if (d)
        {
            ++inOut[d->Successor].first;
            ++inOut[d->Predecessor].second;
        }
    // The chain A -> B -> C gives B one in and one out and passes; A -> B with A -> C gives A two
    // out and fails. The same dependency listed twice also counts as two. A child without
    // dependencies has no entry and passes.
    for (const BaseNode* child : _graph->Children)
        if (auto it = inOut.find(child); it != inOut.end() && (it->second.first >= 2 || it->second.second >= 2))
            return false;
    return true;
}

// --- choices ---

UpfrontChoiceArchetype::UpfrontChoiceArchetype(GraphNode* graph)
    : _graph(graph), _choiceNode(FirstCountedChoice(graph)),
      _eoahForChoices(ChoiceNodeExtensions::GetEoahForChoices(_choiceNode))
{
}

std::vector<DerivedGraphValidity> UpfrontChoiceArchetype::CheckDerivedGraphValidity() const
{
    if (IsCyclic(_graph))
        return {DerivedGraphValidity::invalid};
    Validities list;
    if (_graph && _graph->Children.size() > 1)
        list.push_back(DerivedGraphValidity::tooManyNodesInRoot);
    if (ChildCount(_choiceNode) <= 1)
        list.push_back(DerivedGraphValidity::choiceNodeDoesntHaveEnoughNodes);
    if (_choiceNode)
        for (const BaseNode* child : _choiceNode->Children)
        {
            if (!child)
                continue;
            bool passes = true;
            if (auto* bi = dynamic_cast<const BINode*>(child))
                passes = BiNodeExtensions::HasEOAHView(bi);
            else if (auto* choice = dynamic_cast<const QUIBLib::ChoiceNode*>(child))
                passes = ChoiceNodeExtensions::HasEOAHViews(choice);
            else if (auto* group = dynamic_cast<const GraphNode*>(child))
                passes = GraphNodeExtensions::GetEOAHBINode(group) != nullptr;
            if (!passes)
            {
                list.push_back(DerivedGraphValidity::missingEoahViewInFinalNodeForSpecificArchetypes);
                // One entry stands for all the options that fail: two of three without an EOAH
                // view still give one.
                break;
            }
        }
    return OrValid(std::move(list));
}

// The last two initialisers read `_choiceNode`, so the class must keep it declared before the
// members they fill.
MixedProgressionWithSingleChoiceGroupArchetype::MixedProgressionWithSingleChoiceGroupArchetype(GraphNode* graph)
    : _graph(graph), _choiceNode(FirstCountedChoice(graph)),
      _baseModelEoahNode(GetBaseModelEOAHView(graph, _choiceNode)),
      _eoahForChoices(ChoiceNodeExtensions::GetEoahForChoices(_choiceNode))
{
}

BINode* MixedProgressionWithSingleChoiceGroupArchetype::GetBaseModelEOAHView(GraphNode* rootGraph,
                                                                             QUIBLib::ChoiceNode* choiceNode)
{
    if (!rootGraph || !choiceNode)
        return nullptr;
    for (const Dependency* d : rootGraph->Dependencies)
        if (d && d->Successor == choiceNode)
        {
            // The first dependency into the choice decides; a second one is not tried, even when
            // this predecessor gives null.
            auto* bi = dynamic_cast<BINode*>(d->Predecessor);
            return bi && BiNodeExtensions::HasEOAHView(bi) ? bi : nullptr;
        }
    return nullptr;
}

std::vector<DerivedGraphValidity> MixedProgressionWithSingleChoiceGroupArchetype::CheckDerivedGraphValidity() const
{
    if (IsCyclic(_graph))
        return {DerivedGraphValidity::invalid};
    // One entry per dependency, not per distinct node: the same A -> choice listed twice makes two
    // predecessors.
    std::vector<BaseNode*> predecessors, successors;
    if (_graph)
        for (const Dependency* d : _graph->Dependencies)
        {
            if (!d)
                continue;
            if (d->Successor == _choiceNode)
                predecessors.push_back(d->Predecessor);
            else if (d->Predecessor == _choiceNode)
                successors.push_back(d->Successor);
        }
    Validities list;
    if (ChildCount(_choiceNode) <= 1)
        list.push_back(DerivedGraphValidity::choiceNodeDoesntHaveEnoughNodes);
    if (_choiceNode)
        for (const BaseNode* child : _choiceNode->Children)
        {
            if (!child)
                continue;
            const BINode* const* eoah = _eoahForChoices.Find(child);
            // Added per option, unlike the single entry of UpfrontChoiceArchetype: two options
            // without an EOAH node give two. An option absent from the map counts like one mapped
            // to null.
            if (!eoah || !*eoah)
                list.push_back(DerivedGraphValidity::missingEoahViewInFinalNodeForSpecificArchetypes);
        }
    // Any number but one is reported here, zero included. A choice that nothing leads to therefore
    // gets this entry and the next two, while a single BI predecessor without an EOAH view gets
    // only the last of the three.
    if (predecessors.size() != 1)
        list.push_back(DerivedGraphValidity::choiceNodeHasMultiplePredecessors);
    if (predecessors.empty() || !dynamic_cast<BINode*>(predecessors.front()))
        list.push_back(DerivedGraphValidity::choiceNodeHasPredecessorNotBiNode);
    if (!_baseModelEoahNode)
        list.push_back(DerivedGraphValidity::choiceNodePredecessorMissingEOAHView);
    if (!successors.empty())
        list.push_back(DerivedGraphValidity::choiceNodeHasSuccessors);
    return OrValid(std::move(list));
}

std::vector<DerivedGraphValidity> MixedProgressionWithMultipleChoiceGroupArchetype::CheckDerivedGraphValidity() const
{
    (void)_graph;
    return {DerivedGraphValidity::invalid};
}
}  // namespace VEXO::QUIBLib
