/*
 * Tells whether the node of a chosen sub-build mainly brings together bricks that its predecessor
 * nodes have already built, and extends a timeline with steps that join modules one after the
 * other. Classification resolves the node to its instruction info by root sub-build id, unites the
 * bricks active at the end of each predecessor, and intersects that set with what each step of the
 * node shows. The resulting map from step to bricks is later read when a step's bricks are asked
 * for. The timeline part works separately, from the first step of the root sub-build. Bricks are
 * matched by persistent id in the classification but by pointer in the timeline part.
 */
#include "platform/directing/PlayLists/AssemblyNodeClassification.h"

#include <algorithm>

#include "engine/scene/Object.h"
#include "instructions/Flow/BiFlowHelper.h"
#include "instructions/Flow/GraphQueries.h"
#include "instructions/Queries/BrickQueries.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Model/SceneBrick.h"
#include "platform/agents-framework/Utils/BrickStepUtils.h"
#include "platform/directing/Timeline/TimelineBuilder.h"
#include "platform/loading/Config/ZORVPlatformLogCategories.h"

namespace ZORVPlatform::Directing::Timeline
{

namespace
{
using namespace VEXO::QUIBLib;

void Warn(const std::string& message)
{
    VEXO::ModelSDK::VEXOLogger::LogWarning(ZORVPlatformLogCategories::Generic, message);
}

std::string NameOf(const BINode& node)
{
    return node.BI && node.BI->Name ? node.BI->Name->Str() : std::string();
}

// Returns a reference, so the missing case needs a static object that outlives the call.
const ModelText& RootIdOf(const BuildingInstruction* instruction)
{
    static const ModelText none;
    return instruction && instruction->RootSubBuild ? instruction->RootSubBuild->PersistentId : none;
}

// Reads the first timeline context alone; null when there is none or it is empty.
DataModels::TimelineData* FirstTimelineData(const BuildingInstructionInfo& info)
{
    if (!info.TimelineContexts || info.TimelineContexts->empty() || !info.TimelineContexts->front())
    {
        return nullptr;
    }
    return info.TimelineContexts->front()->GetTimelineData();
}

/// The bricks a module puts in place. A copy of a multi-build stands for its own copies of the
/// master's bricks (its steps name the master's), so each of its steps gives the bricks it places
/// in that copy.
std::vector<SceneBrick*> PlacedBricks(DataModels::ISubBuildInfo& module)
{
    std::vector<SceneBrick*> bricks;
    for (const KordlStep* step :
         Loaders::SubBuildLoader::TimelineBuilding::TimelineDataUtils::GetAllSteps(&module))
    {
        if (step == nullptr)
        {
            continue;
        }
        const auto& placed =
            step->ActualBricksInMultiBuilds.empty() ? step->Bricks : step->ActualBricksInMultiBuilds;
        bricks.insert(bricks.end(), placed.begin(), placed.end());
    }
    return bricks;
}

/// Present and not a destroyed engine object.
bool IsAlive(const SceneBrick* brick)
{
    return Engine::IsAlive(brick);
}
}  // namespace

std::string BrickSet::IdOf(const SceneBrick& brick)
{
    return brick.Brick && brick.Brick->PersistentId ? brick.Brick->PersistentId->Str() : std::string();
}

// The first brick with an id wins and later ones are refused, while the items keep the order of
// insertion. The brick is dereferenced, so callers must rule out null first. Bricks without an id
// share the empty key and count as one.
bool BrickSet::Add(SceneBrick* brick)
{
    if (!_byId.emplace(IdOf(*brick), brick).second)
    {
        return false;
    }
    _items.push_back(brick);
    return true;
}

// Matches by the id of the root sub-build, not by instruction pointer, and returns the first match
// in the map's order. Null means no match; the caller decides whether to warn about it.
std::shared_ptr<BuildingInstructionInfo> AssemblyNodeClassificationUtils::GetBuildingInstructionInfo(
    const BINode& node, const BuildingInstructionInfoMap* map)
{
    if (map == nullptr)
    {
        Warn("No subModelToBuildingInstructionInfos found for node " + NameOf(node));
        return nullptr;
    }
    const auto& wanted = RootIdOf(node.BI);
    for (const auto& [subModel, infos] : *map)
    {
        for (const auto& info : infos)
        {
            if (info && RootIdOf(info->BuildingInstruction) == wanted)
            {
                return info;
            }
        }
    }
    return nullptr;
}

// With a step, the answer is that step's current view, and neither the node nor the map is
// consulted. Without one, it is the state at the end of the node's own instruction. No value means
// the instruction or its last step could not be found; an empty list means the step was found but
// has no view or no active bricks.
std::optional<std::vector<SceneBrick*>> AssemblyNodeClassificationUtils::GetActiveBricksForNode(
    const BINode& node, const BuildingInstructionInfoMap* map, const KordlStep* step)
{
    if (step != nullptr)
    {
        return step->CurrentView ? step->CurrentView->ActiveBricks() : std::vector<SceneBrick*>();
    }
    const auto info = GetBuildingInstructionInfo(node, map);
    if (!info)
    {
        Warn("No BuildingInstructionInfo found for node " + NameOf(node));
        return std::nullopt;
    }
    const KordlStep* last = nullptr;
    if (auto* data = FirstTimelineData(*info))
    {
        // Searches backwards, because trailing entries without an instruction step don't count as
        // the end of the build.
        for (auto it = data->Steps.rbegin(); it != data->Steps.rend(); ++it)
        {
            if (*it && (*it)->BiStep != nullptr)
            {
                last = it->get();
                break;
            }
        }
    }
    if (last == nullptr)
    {
        Warn("No valid last step found for the current node " + node.PersistentId.value_or(""));
        return std::nullopt;
    }
    return last->CurrentView ? last->CurrentView->ActiveBricks() : std::vector<SceneBrick*>();
}

// Adds to whatever the set already holds, so calling it for several nodes builds their union.
// Nodes of another kind, or without a result, leave the set as it was.
void AssemblyNodeClassificationUtils::PopulateBrickSet(const BaseNode* currentNode, const BuildingInstructionInfoMap* map,
                                                       BrickSet& brickSet, const KordlStep* step)
{
    const auto* node = dynamic_cast<const BINode*>(currentNode);
    if (node == nullptr)
    {
        return;
    }
    const auto bricks = GetActiveBricksForNode(*node, map, step);
    if (!bricks)
    {
        return;
    }
    for (SceneBrick* brick : *bricks)
    {
        // Must come before Add, which dereferences the brick to read its id.
        if (IsAlive(brick))
        {
            brickSet.Add(brick);
        }
    }
}

// Each early exit returns the default result, so callers get no steps when the graph, the node,
// its info or its timeline is missing. The first node whose root sub-build has the selected id is
// the one classified.
AssemblyNodeClassificationResult AssemblyNodeClassificationUtils::ClassifyNodeAndStepsAssembly(
    const DataModels::ISubBuildInfo* subBuildInfo, const BuildingExperience* buildingExperience,
    const BuildingInstructionInfoMap* map, const std::string& selectedSubBuildId)
{
    const AssemblyNodeClassificationResult plain;
    BiFlowHelper flow(buildingExperience);
    if (subBuildInfo == nullptr || buildingExperience == nullptr || !flow.HasBIGraph() || !buildingExperience->Graph)
    {
        return plain;
    }
    BINode* node = nullptr;
    for (BINode* candidate : GraphNodeExtensions::GetAllBINodes(buildingExperience->Graph))
    {
        if (candidate && RootIdOf(candidate->BI) == std::optional<std::string>(selectedSubBuildId))
        {
            node = candidate;
            break;
        }
    }
    if (node == nullptr)
    {
        return plain;
    }
    const auto info = GetBuildingInstructionInfo(*node, map);
    if (!info)
    {
        Warn("No BuildingInstructionInfo found for node " + NameOf(*node));
        return plain;
    }
    const auto dependencies = GraphNodeExtensions::GetAllDependencies(buildingExperience->Graph);
    std::vector<const BINode*> predecessors;
    for (BaseNode* predecessor : GraphNodeExtensions::GetAllPredecessorNodes(node, dependencies))
    {
        const auto* bi = dynamic_cast<const BINode*>(predecessor);
        // Keeps the count below one of distinct nodes; a single predecessor listed twice would
        // otherwise pass as two.
        if (bi && std::find(predecessors.begin(), predecessors.end(), bi) == predecessors.end())
        {
            predecessors.push_back(bi);
        }
    }
    if (predecessors.size() <= 1)
    {
        return plain;
    }
    BrickSet predecessorBricks;
    for (const BINode* predecessor : predecessors)
    {
        // The null step asks for each predecessor's final state rather than that of a given step.
        PopulateBrickSet(predecessor, map, predecessorBricks, nullptr);
    }
    auto* data = FirstTimelineData(*info);
    if (data == nullptr)
    {
        Warn("No steps found for node " + NameOf(*node));
        return plain;
    }
    // Keyed by raw pointers into the timeline data, so the result is usable while those steps
    // live. Iteration follows addresses, not step order.
    std::map<KordlStep*, std::vector<SceneBrick*>> assemblySteps;
    std::size_t stepCount = 0;
    for (const auto& step : data->Steps)
    {
        // Entries without an instruction step are left out of the count too, otherwise they would
        // keep the "all steps" test below from passing.
        if (!step || step->BiStep == nullptr)
        {
            continue;
        }
        ++stepCount;
        BrickSet stepBricks;
        PopulateBrickSet(node, map, stepBricks, step.get());
        std::vector<SceneBrick*> shown;
        for (SceneBrick* brick : stepBricks.Items())
        {
            if (predecessorBricks.Contains(BrickSet::IdOf(*brick)))
            {
                // Stores the node's own scene brick, not the predecessor's object with the same
                // id.
                shown.push_back(brick);
            }
        }
        if (!shown.empty())
        {
            assemblySteps.emplace(step.get(), std::move(shown));
        }
    }
    // Up to five steps, one step showing predecessor bricks is enough; beyond that, all must. So 1
    // of 5 qualifies, 5 of 6 does not, and 6 of 6 does. The map is handed over even when the
    // answer is no.
    const bool isAssemblyNode =
        !assemblySteps.empty() && (stepCount <= 5 || assemblySteps.size() == stepCount);
    return AssemblyNodeClassificationResult(isAssemblyNode, std::move(assemblySteps));
}

// An entry in the classification replaces the step's own list. The node's yes-or-no flag isn't
// consulted here, so entries count even for a node that was not classified as an assembly node.
std::vector<SceneBrick*> AssemblyNodeClassificationUtils::GetEopBricks(KordlStep& step,
                                                                      const AssemblyNodeClassificationResult& result)
{
    const auto it = result.AssemblySteps.find(&step);
    if (it != result.AssemblySteps.end())
    {
        return it->second;
    }
    const auto own = step.EopBricks();
    return own ? *own : std::vector<SceneBrick*>();
}

std::shared_ptr<DataModels::CustomBiStep> AssemblyPathUtils::CreateCustomStep(
    const std::vector<SceneBrick*>& activeBricks, const std::vector<SceneBrick*>& inactiveBricks,
    const std::vector<SceneBrick*>& ghostableBricks, const std::vector<Explode*>& explosions,
    std::shared_ptr<StepCameraData> cameraData, DataModels::ISubBuildInfo* parentSubBuild, CameraInfo* cameraInfo,
    std::shared_ptr<DataModels::CameraFittings> cameraFittings, const Transformation& modelTransformation)
{
    auto view = std::make_shared<DataModels::CustomViewInfo>(&activeBricks, &inactiveBricks, &ghostableBricks,
                                                             &explosions, std::move(cameraData), cameraInfo,
                                                             std::move(cameraFittings), modelTransformation);
    auto step = std::make_shared<DataModels::CustomBiStep>(std::move(view));
    step->ParentSubBuild = parentSubBuild;
    return step;
}

// Appends one step before any module, one per non-null module and a closing one. With a view of a,
// b, c, d and modules {a, b} and {c}, the active lists are: none; a, b; a, b, c; and a, b, c
// again, while d stays inactive throughout. The early returns leave the timeline untouched.
void AssemblyPathUtils::AddAssemblySteps(DataModels::ISubBuildInfo* subBuildInfo, InstructionsTimeline& instructionTimeline)
{
    const auto* root = Utils::StepInfoExtensions::GetRootSubBuild<DataModels::ISubBuildInfo>(subBuildInfo);
    if (root == nullptr)
    {
        root = subBuildInfo;
    }
    if (root == nullptr || root->Steps().empty())
    {
        return;
    }
    KordlStep* first = root->Steps().front().get();
    // The first end-on-high view is preferred; the main view serves when that list is empty or
    // starts with null.
    const auto& view = first->EndOnHighViews.empty() || !first->EndOnHighViews.front() ? first->MainView
                                                                                      : first->EndOnHighViews.front();
    if (!view)
    {
        return;
    }
    std::vector<Explode*> explosions;
    if (view->Explosions)
    {
        for (Explode* explode : *view->Explosions)
        {
            // Explosions with arrows are dropped; the rest go into each appended step.
            if (explode && !VEXO::ModelSDK::ExplodeExtension::HasArrows(*explode))
            {
                explosions.push_back(explode);
            }
        }
    }
    std::vector<SceneBrick*> active;
    std::vector<SceneBrick*> inactive = view->ActiveBricks();
    auto steps = instructionTimeline.Timeline();
    // Captures by reference, so each call uses the lists as they stand at that moment. The
    // inactive bricks are also passed as the ghostable ones.
    const auto append = [&]
    {
        auto step = CreateCustomStep(active, inactive, inactive, explosions, view->CameraData, first->ParentSubBuild,
                                     view->Camera(), view->CameraFittings(), view->ModelTransformation());
        steps.push_back(step);
    };
    append();
    const auto& activeInView = view->ActiveBricks();
    for (const auto& module : first->SubBuilds)
    {
        if (!module)
        {
            continue;
        }
        for (SceneBrick* brick : PlacedBricks(*module))
        {
            // Compares pointers, which is why a multi-build module must supply its own copies of
            // the bricks: the master's would not be found in this view.
            if (std::find(activeInView.begin(), activeInView.end(), brick) == activeInView.end())
            {
                continue;
            }
            if (std::find(active.begin(), active.end(), brick) == active.end())
            {
                active.push_back(brick);
            }
            std::erase(inactive, brick);
        }
        // Runs even if the module added nothing, so the number of steps depends on the modules and
        // not on their bricks.
        append();
    }
    append();
    instructionTimeline.SetTimeline(std::move(steps));
}

}  // namespace ZORVPlatform::Directing::Timeline
