// The reader side of scripts/reader-diff.sh, built once in each of the two trees it compares (and
// in the project's own build, so that it keeps compiling).
//   reader_diff_driver < LIST       one line per listed file: path, the hashes of its three outcomes,
//                                   and the first line of the first one
//   reader_diff_driver -v < LIST    the outcomes themselves
//   reader_diff_driver --generate v7|v9|v9u|flows BRICKS FILE
//                                   writes a generated model file (the reader benches' files;
//                                   "flows": a file of twelve small instructions)
// The outcomes of a file: what the building instructions' read gives (their JSON dump and the
// messages the reader logged, or the kind of error and its message), with what a read in place
// gave where it ended otherwise; the same for the model reader; and what the flow analysis of a
// load makes of the instructions read. Only calls that both trees have are used (a tree whose
// reader takes no string to parse in place reads a copy twice).
#include <algorithm>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

// By its place beside this file: built in another commit's tree, the include paths are that tree's.
#include "../../../testing/GeneratedModels.h"
#include "instructions/BuildingExperienceFactory.h"
#include "instructions/Exceptions.h"
#include "instructions/Flow/BiDependencyHelper.h"
#include "instructions/Flow/BiFlowHelper.h"
#include "instructions/Flow/KordlValidator.h"
#include "instructions/Log.h"
#include "instructions/ModelDump.h"

using namespace VEXO::QUIBLib;

namespace
{
std::string g_log;

std::string TakeLog()
{
    std::string log;
    log.swap(g_log);
    return log;
}

template <class Read>
std::string Outcome(Read&& read)
{
    try
    {
        return "ok\n" + read();
    }
    catch (const VersionException& e)
    {
        return std::string("version: ") + e.what();
    }
    catch (const FormatException& e)
    {
        return std::string("format: ") + e.what();
    }
    catch (const std::exception& e)
    {
        return std::string("other: ") + e.what();
    }
}

std::string Flow(const BuildingExperience& experience)
{
    std::ostringstream out;
    BiFlowHelper flow(&experience);
    out << "flow graph: " << (flow.HasBIGraph() ? "yes" : "no") << "\n";
    for (auto code : flow.BaseGraphValidityList())
        out << "base " << BiFlowErrorTranslator::Translate(code) << "\n";
    for (auto code : flow.DerivedGraphValidityList())
        out << "derived " << BiFlowErrorTranslator::Translate(code) << "\n";
    for (auto code : flow.AdditionalValidityList())
        out << "additional " << BiFlowErrorTranslator::Translate(code) << "\n";
    out << "archetype: " << (flow.Archetype() ? ArchetypeClassName(*flow.Archetype()) : std::string("(none)")) << "\n";
    for (const auto& record : BiDependencyHelper::GetBuildingInstructionByDependencyInOrder(experience))
        out << "order " << record.Level << " " << record.Current->PersistentId << "\n";
    for (const auto& message : KordlValidator().Validate(&experience))
    {
        out << "validator " << message->Type << ": " << message->Text;
        if (message->Details)
            out << " (" << *message->Details << ")";
        out << "\n";
    }
    return out.str();
}

int Generate(const std::string& kind, int bricks, const std::string& path)
{
    const int subBuilds = std::max(1, bricks / 100);
    // "flows": twelve small instructions, for flow graphs of their own (mutate.py --flows).
    const std::string text = kind == "v7"      ? BenchModels::GenerateFile(bricks, subBuilds, 12)
                             : kind == "flows" ? BenchModels::GenerateFileV9(bricks, 12, 1, 2, false)
                                               : BenchModels::GenerateFileV9(bricks, 5, subBuilds, 12, kind == "v9u");
    std::ofstream(path, std::ios::binary) << text;
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--generate" && argc == 5)
        return Generate(argv[2], std::stoi(argv[3]), argv[4]);
    const bool verbose = first == "-v";
    Log::Delegate.push_back([](Log::Severity severity, const std::string& message) {
        g_log += std::to_string(static_cast<int>(severity)) + " " + message + "\n";
    });
    std::string path;
    while (std::getline(std::cin, path))
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        const std::string bytes = content.str();
        g_log.clear();
        std::string flow = "(not read)";
        std::string instructions = Outcome([&] {
            std::pair<int32_t, int32_t> version;
            auto experience = BuildingExperienceFactory::Create(std::string_view(bytes), version,
                                                                BuildingExperienceFactory::Options::None);
            std::string text = ModelDump::ToJson(*experience, version) + "\n-- log\n" + TakeLog();
            flow = Outcome([&] { return Flow(*experience); });
            flow += "-- log\n" + TakeLog();
            return text;
        });
        instructions += "\n-- log\n" + TakeLog();
        // The same bytes handed over as a string, which the reader parses in place: it must end
        // as the read of the view did (the fuzz target checks this on small inputs only).
        std::string inPlace = Outcome([&] {
            std::pair<int32_t, int32_t> version;
            auto experience = BuildingExperienceFactory::Create(std::string(bytes), version,
                                                                BuildingExperienceFactory::Options::None);
            return ModelDump::ToJson(*experience, version) + "\n-- log\n" + TakeLog();
        });
        inPlace += "\n-- log\n" + TakeLog();
        if (inPlace != instructions)
            instructions += "\n-- the read in place ended otherwise:\n" + inPlace;
        std::string model = Outcome([&] { return ModelDump::ToJson(*ModelFactory::Create(std::string_view(bytes))); });
        model += "\n-- log\n" + TakeLog();
        if (verbose)
        {
            std::cout << "== " << path << "\n-- instructions\n" << instructions << "\n-- flow\n" << flow << "\n-- model\n"
                      << model << "\n";
            continue;
        }
        std::string head = instructions.substr(0, instructions.find('\n')).substr(0, 160);
        std::replace(head.begin(), head.end(), '\t', ' ');
        const std::hash<std::string> hash;
        std::cout << path << "\t" << hash(instructions) << "\t" << hash(model) << "\t" << hash(flow) << "\t" << head
                  << "\n";
    }
}
