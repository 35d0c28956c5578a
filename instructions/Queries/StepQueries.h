#pragma once
// Walks of the step tree (sub-builds, steps, their bricks, parts and variants), searches
// for sub-builds, step behaviour flags, and bag questions on a building experience.
// Stateless; bricks, parts, bags and sub-builds compare by identity.
//
// An empty sub-build (no steps) and an unknown bag number give the neutral answer (none,
// -1, an empty list) with a warning in the library log.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "instructions/Model/Model.h"

namespace VEXO::ModelSDK
{
using QUIBLib::SubBuild;
using QUIBLib::Step;

class SubBuildExtensions
{
public:
    // The steps in building order: each mounted sub-build's steps before the mounting step.
    static std::vector<Step*> GetSubBuildSteps(const SubBuild* subBuild);
    static std::vector<QUIBLib::Brick*> GetBricks(const SubBuild* subBuild);
    // The first brick whose design id, written in decimal, equals `id`.
    static QUIBLib::Brick* GetBrickById(const SubBuild* subBuild, std::string_view id);
    static std::vector<QUIBLib::Part*> GetParts(const SubBuild* subBuild);
    static void AddVariants(std::vector<QUIBLib::Identifier>& list, const QUIBLib::Explode* explode);
    static std::vector<QUIBLib::Identifier> GetVariantsInSteps(const SubBuild* subBuild);
    // Among the sub-builds mounted in the first step; none (or -1) for a sub-build without steps.
    static SubBuild* GetTopLevelSubBuild(const SubBuild* subBuild, std::string_view name);
    static int GetPathIndex(const SubBuild* subBuild, std::string_view name);
    // The sub-build itself ("root", empty or none for one without an id) or the first
    // nested one with that id (or name).
    static SubBuild* GetSubBuildById(SubBuild* subBuild, const QUIBLib::Text& id);
    static SubBuild* GetSubBuildByName(SubBuild* subBuild, const QUIBLib::Text& name);
    static void GetAllSubBuilds(const SubBuild* subBuild, std::vector<SubBuild*>& list);
};
}  // namespace VEXO::ModelSDK

namespace VEXO::QUIBLib
{
class StepExtensions
{
public:
    static bool HasBehaviour(const Step& step, std::string_view behaviourName);
    static bool DontShowEopStep(const Step& step) { return HasBehaviour(step, "noEOP"); }
    static bool SpecialEopStep(const Step& step) { return HasBehaviour(step, "customEOP"); }
    static bool MinibuildEopStep(const Step& step) { return HasBehaviour(step, "showMiniBuild"); }
    static bool SkipCameraTransition(const Step& step) { return HasBehaviour(step, "skipCameraTransition"); }
    static bool SkipSubBuildTransition(const Step& step) { return HasBehaviour(step, "skipSubBuildTransition"); }
    static bool SkipAllTransition(const Step& step) { return HasBehaviour(step, "skipAllTransition"); }
    static bool StepHasSticker(const Step& step);
    static bool HasArrows(const Step& step);
    static bool HasInBricks(const Step& step) { return !step.InBricks.empty(); }
    static bool HasSubBuilds(const Step& step) { return !step.SubBuilds.empty(); }

    // In-bricks, then the bricks of mounted sub-builds (to any depth), then multi-builds.
    static std::vector<Brick*> GetBricks(const Step& step);
    static std::vector<Brick*> GetBricksFromInBricks(const Step& step);
    static std::vector<Brick*> GetBricksFromSubbuilds(const Step& step);
    static std::vector<Brick*> GetBricksFromMultibuilds(const Step& step);
    static std::vector<Part*> GetExplodedPartsList(const Step& step);
    static std::vector<Part*> GetExplodedPartsList(std::span<Explode* const> explosions);
    // 0 for a step of a root sub-build, one more per sub-build nesting.
    static int GetDepth(const Step& step);
};

class BuildingExperienceExtensions
{
public:
    static std::vector<Bag*> GetBags(const BuildingExperience& buildingExperience);
    static Bag* GetBagForBrick(const BuildingExperience& buildingExperience, const Brick* brick);
    static Bag* GetBagById(const BuildingExperience& buildingExperience, int32_t bagIndex);
    // Empty (with a warning) when no numbered bag has that number.
    static std::vector<Brick*> GetBricksForBag(const BuildingExperience& buildingExperience, uint32_t bagIdx);
    static std::vector<Bag*> GetBagsForSubBuild(const BuildingExperience& buildingExperience, const SubBuild* subBuild);
    static IdentityMap<Brick, Bag*> GetBrickBagMapping(const BuildingExperience& buildingExperience,
                                                       const std::vector<Brick*>& bricks);
    // For each numbered bag (by number, in bag order), the loose bricks first used while it
    // is the open bag.
    static std::vector<std::pair<uint32_t, std::vector<Brick*>>> GetLooseBrickBagMapping(
        const BuildingExperience& buildingExperience, const SubBuild* subBuild);
};
}  // namespace VEXO::QUIBLib
