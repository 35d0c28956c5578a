#pragma once
// Flow validation of a building experience: whether its instructions form a flow graph,
// the base validity of that graph, its progression archetype with the archetype's own
// rules, and two further checks for the co-build experience. Made per call; everything
// but the additional validity is worked out at construction.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "instructions/Flow/Archetypes.h"
#include "instructions/Flow/BiFlowTypes.h"
#include "instructions/Model/Model.h"

namespace VEXO::QUIBLib
{
class BiFlowErrorTranslator
{
public:
    // The text of a code; "Unknown" for a value outside the enumeration.
    static std::string Translate(BaseGraphValidity validity);
    static std::string Translate(DerivedGraphValidity validity);
    static std::string Translate(AdditionalValidity validity);
    // The texts of the archetype's rules, checked again now.
    static std::vector<std::string> Translate(const IBiFlowArchetype& archetype);
};

class BiFlowHelper
{
public:
    // The experience may be null; it must outlive the helper.
    explicit BiFlowHelper(const BuildingExperience* buildingExperience);
    virtual ~BiFlowHelper() = default;

    bool HasBIGraph() const { return _hasBIGraph; }
    const std::vector<BaseGraphValidity>& BaseGraphValidityList() const { return _baseGraphValidityList; }
    const IBiFlowArchetype* Archetype() const { return _archetype.get(); }
    const std::vector<DerivedGraphValidity>& DerivedGraphValidityList() const { return _derivedGraphValidityList; }
    // Worked out on first read and kept.
    const std::vector<AdditionalValidity>& AdditionalValidityList() const;
    void SetAdditionalValidityList(std::vector<AdditionalValidity> list) { _additionalValidityList = std::move(list); }

    // Exactly one code, and it is `valid`.
    bool IsBaseGraphValid() const;
    bool IsDerivedGraphValid() const;

    // Some group of the graph (the root included) has a choice node among its children.
    static bool CheckHasAnyChoiceNodes(const BuildingExperience* buildingExperience);

protected:
    bool _hasBIGraph = false;
    std::vector<BaseGraphValidity> _baseGraphValidityList;
    std::unique_ptr<IBiFlowArchetype> _archetype;
    std::vector<DerivedGraphValidity> _derivedGraphValidityList;
    mutable std::optional<std::vector<AdditionalValidity>> _additionalValidityList;
    const BuildingExperience* _buildingExperience = nullptr;

private:
    static bool CheckHasBIGraph(const BuildingExperience* experience);
    static std::vector<BaseGraphValidity> CheckBaseGraphValidity(const BuildingExperience* experience);
    static std::vector<AdditionalValidity> CheckAdditionalValidity(const BuildingExperience* experience);
    static bool hasParallelReuseOfBricks(const BuildingExperience& experience);
    static bool hasNestedAssemblySteps(const BuildingExperience& experience);
    static std::unique_ptr<IBiFlowArchetype> CreateBiFlowArchetype(GraphNode* graph);
};
}  // namespace VEXO::QUIBLib
