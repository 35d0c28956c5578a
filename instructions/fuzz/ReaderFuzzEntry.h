#pragma once
// One fuzz input for the model-format readers and the flow analysis of what they read: any bytes
// must end in a finished model or a format or version error, never in a crash or another kind of
// error. The bytes are read twice, copied (a view) and in place (handed over), and both reads
// must end alike: the same model, or the same error.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "instructions/BuildingExperienceFactory.h"
#include "instructions/Flow/BiDependencyHelper.h"
#include "instructions/Flow/BiFlowHelper.h"
#include "instructions/Flow/KordlValidator.h"
#include "instructions/ModelDump.h"

namespace VEXO::QUIBLib::Fuzz
{
// A read's end: the model's dump, or the kind and message of its error.
struct ReadOutcome
{
    bool read = false;
    std::string text;

    bool operator==(const ReadOutcome&) const = default;
};

template <class Read>
ReadOutcome OutcomeOf(Read&& read)
{
    try
    {
        return {true, read()};
    }
    catch (const VersionException& e)
    {
        return {false, std::string("version: ") + e.what()};
    }
    catch (const FormatException& e)
    {
        return {false, std::string("format: ") + e.what()};
    }
}

// Thrown when the two reads of one input end apart (libFuzzer stops on it as on a crash).
class ReadsDisagree : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

inline void Agree(const ReadOutcome& copied, const ReadOutcome& inPlace, const char* what)
{
    if (copied == inPlace)
        return;
    throw ReadsDisagree(std::string(what) + ": the read of a copy ended in\n" + copied.text.substr(0, 400) +
                        "\nthe read in place in\n" + inPlace.text.substr(0, 400));
}

// The flow analysis a product's load runs on its building instructions: validity, archetype,
// build order and the authoring validator, on whatever graph the file gives.
inline void AnalyseFlow(const BuildingExperience& experience)
{
    BiFlowHelper flow(&experience);
    (void)flow.BaseGraphValidityList();
    (void)flow.DerivedGraphValidityList();
    (void)flow.AdditionalValidityList();
    (void)flow.Archetype();
    (void)BiDependencyHelper::GetBuildingInstructionByDependencyInOrder(experience);
    (void)KordlValidator().Validate(&experience);
}

// The building instructions of the bytes, walked as a consumer would: a view is copied, a string
// is parsed in place. The flow analysis runs on one of the two (they give one model).
template <class Bytes>
std::string ReadAndDump(Bytes&& bytes, bool analyseFlow)
{
    std::pair<int32_t, int32_t> version;
    const auto read = BuildingExperienceFactory::Create(std::forward<Bytes>(bytes), version,
                                                        BuildingExperienceFactory::Options::None);
    if (analyseFlow)
        AnalyseFlow(*read);
    return ModelDump::ToJson(*read, version);
}

inline void ReadInstructionFile(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Agree(OutcomeOf([&] { return ReadAndDump(bytes, true); }),
          OutcomeOf([&] { return ReadAndDump(std::string(bytes), false); }), "building instructions");
    Agree(OutcomeOf([&] { return ModelDump::ToJson(*ModelFactory::Create(bytes)); }),
          OutcomeOf([&] { return ModelDump::ToJson(*ModelFactory::Create(std::string(bytes))); }), "model");
}
}  // namespace VEXO::QUIBLib::Fuzz
