#include "instructions/Flow/BiFlowHelper.h"

#include <algorithm>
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
        const auto deps = GraphNodeExtensions::GetAllDependencies(experience->Graph);
        for (const BINode* node : biNodes)
            if (!GraphNodeExtensions::IsConnected(node, deps))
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

bool BiFlowHelper::hasParallelReuseOfBricks(const BuildingExperience& experience)
{
    if (!experience.Graph)
        return false;
    const auto biNodes = GraphNodeExtensions::GetAllNodes<BINode>(experience.Graph);
    const auto& rootDeps = experience.Graph->Dependencies;

    std::vector<std::vector<BINode*>> parallel;
    std::vector<std::unordered_set<std::string>> brickIds;
    for (BINode* node : biNodes)
    {
        const auto connected = GraphNodeExtensions::GetAllConnectedNodes(node, rootDeps);
        std::unordered_set<const BaseNode*> connectedSet(connected.begin(), connected.end());
        std::vector<BINode*> others;
        for (BINode* candidate : biNodes)
            if (!connectedSet.count(candidate) && std::find(others.begin(), others.end(), candidate) == others.end())
                others.push_back(candidate);
        parallel.push_back(std::move(others));

        std::unordered_set<std::string> ids;
        if (node->BI)
            for (const Step* step : node->BI->ChronologicalSteps)
                for (const InBrick* in : step->InBricks)
                    if (in && in->Brick && in->Brick->PersistentId)
                        ids.insert(*in->Brick->PersistentId);
        brickIds.push_back(std::move(ids));
    }
    for (size_t n = 0; n < biNodes.size(); ++n)
        for (BINode* other : parallel[n])
        {
            if (other == biNodes[n])
                continue;
            const size_t m = static_cast<size_t>(std::find(biNodes.begin(), biNodes.end(), other) - biNodes.begin());
            for (const std::string& id : brickIds[n])
                if (brickIds[m].count(id))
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
