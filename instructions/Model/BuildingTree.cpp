#include "instructions/Model/BuildingTree.h"

namespace VEXO::QUIBLib
{
SubBuild::SubBuild(ModelArena& arena) : OrientationReference(arena.Make<BIOrientationReference>(false)) {}

BuildingInstruction::BuildingInstruction(ModelArena& arena) : RootSubBuild(arena.Make<SubBuild>(arena)) {}

BagStructure::BagStructure(ModelArena& arena)
    : Loose(arena.Make<Bag>(std::string(), Bag::BagCategory::loose, 0u, std::nullopt))
{
}

BuildingExperience::BuildingExperience(std::shared_ptr<ModelArena> arena) : _arena(std::move(arena))
{
    Bags = _arena->Make<BagStructure>(*_arena);
}
}  // namespace VEXO::QUIBLib
