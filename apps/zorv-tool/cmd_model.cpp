// zorv-tool model: inspect an instruction (model) file.
//   zorv-tool model dump FILE [--json]
//   zorv-tool model flow FILE   (cmd_model_flow.cpp)
//   zorv-tool model generate FILE --out DIR ...   (cmd_model_generate.cpp)
// Prints the format version, the counts and the building order of the sub-builds, or with
// --json the whole finished model. A format or version error exits with status 2 and the
// reader's message on standard error.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ios>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "Command.h"
#include "instructions/BuildingExperienceFactory.h"
#include "instructions/Log.h"
#include "instructions/ModelDump.h"

namespace ZorvTool
{
int RunModelFlow(const std::vector<std::string>& args);
int RunModelGenerate(const std::vector<std::string>& args);
}

namespace
{
int Usage(std::FILE* to = stderr)
{
    std::fprintf(to, "usage: zorv-tool model dump FILE [--json]\n       %s\n       %s\n",
                 ZorvTool::ModelFlowUsage, ZorvTool::ModelGenerateUsage);
    return 1;
}

int RunModel(const std::vector<std::string>& args)
{
    if (!args.empty() && args[0] == "flow")
        return ZorvTool::RunModelFlow(std::vector<std::string>(args.begin() + 1, args.end()));
    if (!args.empty() && args[0] == "generate")
        return ZorvTool::RunModelGenerate(std::vector<std::string>(args.begin() + 1, args.end()));
    if (args.empty() || args[0] != "dump")
        return Usage();
    std::string path;
    bool json = false;
    for (size_t i = 1; i < args.size(); ++i)
    {
        if (args[i] == "--json")
            json = true;
        else if (path.empty())
            path = args[i];
        else
            return Usage();
    }
    if (path.empty())
        return Usage();

    // The size bound applies before anything is read.
    std::string text;
    try
    {
        text = VEXO::QUIBLib::BuildingExperienceFactory::ReadFile(path);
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

    // The reader's error is reported once, below; the library log stays quiet here.
    VEXO::QUIBLib::Log::Delegate.push_back([](VEXO::QUIBLib::Log::Severity, const std::string&) {});
    using VEXO::QUIBLib::BuildingExperienceFactory;
    try
    {
        std::pair<int32_t, int32_t> version;
        auto experience =
            BuildingExperienceFactory::Create(std::move(text), version, BuildingExperienceFactory::Options::None);
        if (json)
            VEXO::QUIBLib::ModelDump::WriteJson(std::cout, *experience, version);
        else
            std::cout << VEXO::QUIBLib::ModelDump::Summary(*experience, version);
        return 0;
    }
    catch (const std::ios_base::failure&)
    {
        // Standard output failed part-way (see main).
        std::fprintf(stderr, "zorv-tool: cannot write the output: %s\n", std::strerror(errno));
        return 1;
    }
    catch (const VEXO::QUIBLib::VersionException& e)
    {
        std::fprintf(stderr, "zorv-tool model: %s: %s\n", path.c_str(), e.what());
        return 2;
    }
    catch (const Engine::FormatException& e)
    {
        std::fprintf(stderr, "zorv-tool model: %s: %s\n", path.c_str(), e.what());
        return 2;
    }
}
}  // namespace

ZORV_TOOL_COMMAND("model",
                  "model dump FILE [--json] | model flow FILE: inspect an instruction file; model generate "
                  "FILE --out DIR: build its scene tree, export its textures and a picture",
                  &RunModel, [](std::FILE* to) { Usage(to); });
