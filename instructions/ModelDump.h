#pragma once
// Text forms of a finished model for developer tools and tests: the counts, the
// chronological order of sub-builds, and the whole model as JSON.
#include <cstddef>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "instructions/Model/Model.h"

namespace VEXO::QUIBLib
{
class ModelDump
{
public:
    struct Counts
    {
        size_t Bricks = 0;
        size_t Parts = 0;
        size_t BuildingInstructions = 0;
        size_t SubBuilds = 0;
        size_t Steps = 0;
        size_t Views = 0;
        size_t Bags = 0;
    };

    static Counts Count(const BuildingExperience& experience);
    // The sub-builds of an instruction in building order: a sub-build is placed where its
    // first step is built (after the sub-builds that step holds).
    static std::vector<const SubBuild*> ChronologicalSubBuilds(const BuildingInstruction& instruction);
    // Version, counts and the chronological order of sub-builds, as lines of text.
    static std::string Summary(const BuildingExperience& experience, std::pair<int32_t, int32_t> version);
    // The whole finished model as indented JSON. Objects reached from several places are
    // written once and referred to by label ("b3" a brick, "b3.p0" its part, ...).
    static std::string ToJson(const BuildingExperience& experience, std::pair<int32_t, int32_t> version);
    // The same text written to `stream` as it is made, so that no more than a piece of it is
    // held at once (a large model's text as one tree took several times the model). A stream
    // that fails stops the writing with std::ios_base::failure.
    static void WriteJson(std::ostream& stream, const BuildingExperience& experience,
                          std::pair<int32_t, int32_t> version);
    static std::string ToJson(const Model& model);
};
}  // namespace VEXO::QUIBLib
