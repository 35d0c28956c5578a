// zorv-tool: developer commands (inspect instruction files, load a product, caches, ...).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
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
    if (argc < 2)
    {
        PrintUsage(stderr);
        return 1;
    }
    if (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")
    {
        // Asked for, the usage is the output: one that could not be written is a failure.
        PrintUsage(stdout);
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
        {
            std::fprintf(stderr, "zorv-tool: cannot write the output: %s\n", std::strerror(errno));
            return 1;
        }
        return 0;
    }
    Tavro::RegisterAreas();
    const std::string group = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const auto& c : ZorvTool::Commands())
        if (c.group == group)
        {
            // A command's failure ends in a message and a status, never in an abort.
            try
            {
                // "--help" or "-h" anywhere among the words asks for the usage, for every command
                // alike (a file named "--help" can still be given as "./--help").
                const bool help =
                    std::any_of(args.begin(), args.end(),
                                [](const std::string& word) { return word == "--help" || word == "-h"; });
                if (help && c.usage)
                    c.usage(stdout);
                else if (help)
                    PrintUsage(stdout);
                const int status = help ? 0 : c.run(args);
                // Output that could not be written (a full disk, say) is a failure, not a result.
                std::cout.flush();
                if ((std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout) && status == 0)
                {
                    std::fprintf(stderr, "zorv-tool: cannot write the output: %s\n", std::strerror(errno));
                    return 1;
                }
                return status;
            }
            catch (const std::bad_alloc&)
            {
                std::fprintf(stderr, "zorv-tool: out of memory\n");
                return 2;
            }
            catch (const std::exception& e)
            {
                std::fprintf(stderr, "zorv-tool: %s\n", e.what());
                return 2;
            }
        }
    std::fprintf(stderr, "zorv-tool: unknown command '%s'\n", group.c_str());
    PrintUsage(stderr);
    return 1;
}
