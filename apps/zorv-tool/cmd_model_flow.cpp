// zorv-tool model flow FILE: the flow validation of an instruction file.
// Prints whether the building instructions form a flow graph, the base, derived and
// additional validity texts, the progression archetype, the build order and the
// authoring validator's messages. A format or version error exits with status 2 and the
// reader's message on standard error.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "Command.h"
#include "instructions/BuildingExperienceFactory.h"
#include "instructions/Flow/BiDependencyHelper.h"
#include "instructions/Flow/BiFlowHelper.h"
#include "instructions/Flow/KordlValidator.h"
#include "instructions/Log.h"

namespace ZorvTool
{
namespace
{
using namespace VEXO::QUIBLib;

template <class T>
void PrintTexts(std::ostream& out, const char* title, const std::vector<T>& codes)
{
    out << title << ":\n";
    for (T code : codes)
        out << "  " << BiFlowErrorTranslator::Translate(code) << "\n";
}

const char* TypeName(int type)
{
    switch (type)
    {
        case KordlMessageType::Error: return "error";
        case KordlMessageType::Warning: return "warning";
        default: return "info";
    }
}
}  // namespace

int RunModelFlow(const std::vector<std::string>& args)
{
    if (args.size() != 1)
    {
        std::fprintf(stderr, "usage: %s\n", ModelFlowUsage);
        return 1;
    }
    const std::string& path = args[0];
    // The size bound applies before anything is read.
    std::string text;
    try
    {
        text = BuildingExperienceFactory::ReadFile(path);
    }
    catch (const Engine::FormatException& e)
    {
        std::fprintf(stderr, "zorv-tool model: %s: %s\n", path.c_str(), e.what());
        return 2;
    }
    catch (const std::runtime_error& e)
    {
        std::fprintf(stderr, "zorv-tool: %s\n", e.what());
        return 1;
    }

    // Reader errors are reported once, below; warnings of the flow walks go to stderr.
    Log::Delegate.push_back([](Log::Severity severity, const std::string& message) {
        if (severity == Log::Severity::Warning)
            std::fprintf(stderr, "warning: %s\n", message.c_str());
    });
    std::unique_ptr<BuildingExperience> experience;
    std::pair<int32_t, int32_t> version;
    try
    {
        experience = BuildingExperienceFactory::Create(std::move(text), version, BuildingExperienceFactory::Options::None);
    }
    catch (const VersionException& e)
    {
        std::fprintf(stderr, "zorv-tool model: %s: %s\n", path.c_str(), e.what());
        return 2;
    }
    catch (const Engine::FormatException& e)
    {
        std::fprintf(stderr, "zorv-tool model: %s: %s\n", path.c_str(), e.what());
        return 2;
    }

    std::ostream& out = std::cout;
    out << "version " << version.first << "." << version.second << "\n";
    BiFlowHelper flow(experience.get());
    out << "flow graph: " << (flow.HasBIGraph() ? "yes" : "no") << "\n";
    PrintTexts(out, "base validity", flow.BaseGraphValidityList());
    PrintTexts(out, "derived validity", flow.DerivedGraphValidityList());
    PrintTexts(out, "additional validity", flow.AdditionalValidityList());
    out << "archetype: " << (flow.Archetype() ? ArchetypeClassName(*flow.Archetype()) : std::string("(none)")) << "\n";
    out << "build order:\n";
    for (const auto& record : BiDependencyHelper::GetBuildingInstructionByDependencyInOrder(*experience))
        out << "  " << record.Level << " " << record.Current->PersistentId << " \"" << record.Current->Name.value_or("")
            << "\"\n";
    out << "validator:\n";
    for (const auto& message : KordlValidator().Validate(experience.get()))
    {
        out << "  " << TypeName(message->Type) << ": " << message->Text;
        if (message->Details)
            out << " (" << *message->Details << ")";
        out << "\n";
    }
    return 0;
}
}  // namespace ZorvTool
