// zorv-tool: developer commands (inspect instruction files, load a product, caches, ...).
#include <cstdio>
#include <string>
#include <vector>

#include "Command.h"
#include "host/AreaRegistration.h"

namespace ZorvTool
{
std::vector<Command>& Commands()
{
    static std::vector<Command> commands;
    return commands;
}
}  // namespace ZorvTool

static void PrintUsage(std::FILE* out)
{
    std::fprintf(out, "usage: zorv-tool <command> [args...]\n\ncommands:\n");
    for (const auto& c : ZorvTool::Commands())
        std::fprintf(out, "  %-10s %s\n", c.group.c_str(), c.summary.c_str());
}

int main(int argc, char** argv)
{
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")
    {
        PrintUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 1 : 0;
    }
    Tavro::RegisterAreas();
    const std::string group = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const auto& c : ZorvTool::Commands())
        if (c.group == group)
            return c.run(args);
    std::fprintf(stderr, "zorv-tool: unknown command '%s'\n", group.c_str());
    PrintUsage(stderr);
    return 1;
}
