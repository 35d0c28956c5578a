#pragma once
// Build order of the building instructions of a flow graph, and the assembly steps: steps
// of a later instruction that mount bricks an earlier one produced, with the sub-builds
// they depend on. Bricks are told apart by their persistent ids.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "instructions/Model/Model.h"

namespace VEXO::QUIBLib
{
class BiDependencyHelper
{
public:
    class BuildingInstructionWithBiFlowDependencyLevel
    {
    public:
        BuildingInstructionWithBiFlowDependencyLevel(BuildingInstruction* current, int level)
            : Current(current), Level(level)
        {
        }
        BuildingInstruction* Current;
        int Level;  // position in the build order; higher is later
    };

    class SubBuildWithBiPersistentId
    {
    public:
        SubBuildWithBiPersistentId(std::string biPersistentId, QUIBLib::SubBuild* subBuild)
            : BiPersistentId(std::move(biPersistentId)), SubBuild(subBuild)
        {
        }
        static SubBuildWithBiPersistentId Map(QUIBLib::SubBuild* subBuild, const std::string& biPersistentId)
        {
            return SubBuildWithBiPersistentId(biPersistentId, subBuild);
        }
        std::string BiPersistentId;
        QUIBLib::SubBuild* SubBuild;
    };

    class SubBuildDependency
    {
    public:
        SubBuildDependency(SubBuildWithBiPersistentId subBuild, std::vector<std::string> dependantBrickPersistentIds)
            : SubBuild(std::move(subBuild)), DependantBrickPersistentIds(std::move(dependantBrickPersistentIds))
        {
        }
        SubBuildWithBiPersistentId SubBuild;
        std::vector<std::string> DependantBrickPersistentIds;
    };

    // Assembly steps and their dependencies, keyed by step identity, in the order the
    // steps were found.
    class StepDependencies
    {
    public:
        std::vector<SubBuildDependency>* Find(const Step* step);
        const std::vector<SubBuildDependency>* Find(const Step* step) const;
        void Add(Step* step, std::vector<SubBuildDependency> dependencies);
        size_t size() const { return _entries.size(); }
        bool empty() const { return _entries.empty(); }
        auto begin() const { return _entries.begin(); }
        auto end() const { return _entries.end(); }
        // Set by FindAssemblySteps: the steps are found, their dependencies not worked out.
        bool StepsOnly = false;

    private:
        std::vector<std::pair<Step*, std::vector<SubBuildDependency>>> _entries;
        std::unordered_map<const Step*, size_t> _index;
    };

    // The instructions in build order (one entry each), from the root group's own
    // dependencies; an empty list when the root has none. A cycle is cut where it closes.
    static std::vector<BuildingInstructionWithBiFlowDependencyLevel> GetBuildingInstructionByDependencyInOrder(
        const BuildingExperience& buildingExperience);
    static StepDependencies CalculateSubBuildDependenciesAcrossBiNodes(
        const std::vector<BuildingInstructionWithBiFlowDependencyLevel>& orderedBis);
    // The same steps, in the same order, each with an empty list: for a caller that asks
    // only which steps are assembly steps (the lists can hold every brick of a producer
    // for every step).
    static StepDependencies FindAssemblySteps(
        const std::vector<BuildingInstructionWithBiFlowDependencyLevel>& orderedBis);

private:
    // Brick id -> the sub-build that last produced it, in insertion order.
    class ProducerMap
    {
    public:
        void Set(const std::string& brickId, const SubBuildWithBiPersistentId& producer);
        const SubBuildWithBiPersistentId* Find(const std::string& brickId) const;
        // Where the brick's entry stands in Entries(); SIZE_MAX when it has none.
        size_t PositionOf(const std::string& brickId) const;
        const std::vector<std::pair<std::string, SubBuildWithBiPersistentId>>& Entries() const { return _entries; }

    private:
        std::vector<std::pair<std::string, SubBuildWithBiPersistentId>> _entries;
        std::unordered_map<std::string, size_t, IdHash> _index;
    };

    struct LevelWalk;

    static void CalculateSubBuildDependenciesAcrossBiNodes(BuildingInstruction* bi, ProducerMap& previousBiMap,
                                                           StepDependencies& result);
    static void findAndHandleAssemblySteps(ProducerMap& previousBiMap, StepDependencies& result, Step* step,
                                           BuildingInstruction* bi);
    static void AddSubBuildDependency(StepDependencies& result, Step* step, std::vector<SubBuildDependency> dependencies);
    static std::vector<std::string>& GetNestedBricksInSubBuildAndCheckForAssemblySteps(
        SubBuild* subBuild, ProducerMap& previousBiMap, StepDependencies& result, BuildingInstruction* bi,
        std::vector<std::string>& brickIds, int depth);
    static std::vector<std::string>& GetNestedBricksInSubBuild(const SubBuild* subBuild,
                                                               std::vector<std::string>& brickIds, int depth);
};
}  // namespace VEXO::QUIBLib
