#pragma once

// Modular models: whether the building instruction of the chosen path joins models built in more
// than one earlier instruction (an assembly node) and which of its steps show bricks of those
// earlier instructions; and the synthetic steps of a modular play list, one per module joining
// the finished model.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/directing/PlayLists/InstructionsTimeline.h"
#include "platform/loading/DataModels/Timeline/SubBuilds.h"
#include "platform/loading/DataModels/Timeline/TimelineContext.h"

namespace ZORVPlatform::Directing::Timeline
{

using DataModels::BuildingInstructionInfo;
using DataModels::BuildingInstructionInfoMap;
using DataModels::KordlStep;
using DataModels::SceneBrick;

class AssemblyNodeClassificationResult
{
public:
    AssemblyNodeClassificationResult() = default;
    AssemblyNodeClassificationResult(bool isAssemblyNode, std::map<KordlStep*, std::vector<SceneBrick*>> assemblySteps)
        : IsAssemblyNode(isAssemblyNode), AssemblySteps(std::move(assemblySteps))
    {
    }
    bool IsAssemblyNode = false;
    /// Per assembly step, the bricks of predecessor instructions that the step shows.
    std::map<KordlStep*, std::vector<SceneBrick*>> AssemblySteps;
};

/// Bricks by persistent id; the first brick added under an id stays.
class BrickSet
{
public:
    bool Add(SceneBrick* brick);
    bool Contains(const std::string& id) const { return _byId.count(id) != 0; }
    const std::vector<SceneBrick*>& Items() const { return _items; }
    static std::string IdOf(const SceneBrick& brick);

private:
    std::map<std::string, SceneBrick*> _byId;
    std::vector<SceneBrick*> _items;
};

class AssemblyNodeClassificationUtils
{
public:
    static AssemblyNodeClassificationResult ClassifyNodeAndStepsAssembly(
        const DataModels::ISubBuildInfo* subBuildInfo, const VEXO::QUIBLib::BuildingExperience* buildingExperience,
        const BuildingInstructionInfoMap* subModelToBuildingInstructionInfos, const std::string& selectedSubBuildId);
    /// The step's predecessor bricks when the result maps it, else its own end-of-page bricks.
    static std::vector<SceneBrick*> GetEopBricks(KordlStep& step, const AssemblyNodeClassificationResult& result);
    static std::shared_ptr<BuildingInstructionInfo> GetBuildingInstructionInfo(
        const VEXO::QUIBLib::BINode& node, const BuildingInstructionInfoMap* subModelToBuildingInstructionInfos);
    /// With a step its current view's active bricks; without one those of the last instruction
    /// step of the node's instruction. None (with a warning) when they cannot be found.
    static std::optional<std::vector<SceneBrick*>> GetActiveBricksForNode(
        const VEXO::QUIBLib::BINode& node, const BuildingInstructionInfoMap* subModelToBuildingInstructionInfos,
        const KordlStep* step);
    static void PopulateBrickSet(const VEXO::QUIBLib::BaseNode* currentNode,
                                 const BuildingInstructionInfoMap* subModelToBuildingInstructionInfos, BrickSet& brickSet,
                                 const KordlStep* step);
};

class AssemblyPathUtils
{
public:
    /// Appends the empty finished-model step, one step per module of the first step, and a closing
    /// step, all through the finished model's view.
    static void AddAssemblySteps(DataModels::ISubBuildInfo* subBuildInfo, InstructionsTimeline& instructionTimeline);
    static std::shared_ptr<DataModels::CustomBiStep> CreateCustomStep(
        const std::vector<SceneBrick*>& activeBricks, const std::vector<SceneBrick*>& inactiveBricks,
        const std::vector<SceneBrick*>& ghostableBricks, const std::vector<VEXO::QUIBLib::Explode*>& explosions,
        std::shared_ptr<StepCameraData> cameraData, DataModels::ISubBuildInfo* parentSubBuild,
        VEXO::QUIBLib::CameraInfo* cameraInfo, std::shared_ptr<DataModels::CameraFittings> cameraFittings,
        const VEXO::QUIBLib::Transformation& modelTransformation);
};

}  // namespace ZORVPlatform::Directing::Timeline
