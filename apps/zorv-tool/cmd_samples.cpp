// zorv-tool samples: writes the sample content, a product tree laid out as the content services
// serve it, into a folder.
//   zorv-tool samples write [--out DIR] [--large BRICKS] [--wall BRICKS]
// The same command writes the same bytes. Without --large it writes the content that is checked in
// under samples/content; --large BRICKS adds product 79999 with that many bricks (and half as many
// steps) for benchmarks; --wall BRICKS adds the wall product 79998 of that many 2x4 bricks and the
// same wall as products/79998/wall.glb, to compare renders with other renderers. The generator is
// ZORVPlatform::Tools::WriteSampleContent.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Command.h"
#include "tools/SampleContent/SampleContentWriter.h"

namespace
{

namespace fs = std::filesystem;

constexpr int MaxBricks = 1'000'000;

int Usage(std::FILE* to = stderr)
{
    std::fprintf(to, "usage: zorv-tool samples write [--out DIR] [--large BRICKS] [--wall BRICKS]\n");
    return 1;
}

int RunSamples(const std::vector<std::string>& args)
{
    if (args.empty() || args[0] != "write")
        return Usage();
    fs::path out = fs::path(ZORV_SOURCE_DIR) / "samples" / "content";
    int large = 0;
    int wall = 0;
    // Every option takes a value; a word left over (a value forgotten) is an error, not a reason
    // to write into the default folder, the content checked in with the sources.
    for (size_t i = 1; i < args.size(); i += 2)
    {
        if (i + 1 >= args.size())
        {
            std::fprintf(stderr, "%s needs a value\n", args[i].c_str());
            return 1;
        }
        if (args[i] == "--out")
        {
            // An empty value would be the current folder.
            if (args[i + 1].empty())
            {
                std::fprintf(stderr, "--out needs a folder\n");
                return 1;
            }
            out = args[i + 1];
        }
        else if (args[i] == "--large" || args[i] == "--wall")
        {
            // A brick takes about 1.3 KB while the content is made: a million is over a gigabyte,
            // and a count near the int range ran the machine out of memory.
            if (!ZorvTool::ParseCount(args[i + 1], args[i] == "--large" ? large : wall, 0, MaxBricks))
            {
                std::fprintf(stderr, "%s needs a number of bricks from 0 to %d\n", args[i].c_str(),
                             MaxBricks);
                return 1;
            }
        }
        else
        {
            std::fprintf(stderr, "unknown option %s\n", args[i].c_str());
            return 1;
        }
    }
    if (!ZORVPlatform::Tools::WriteSampleContent(out, large, wall))
    {
        std::fprintf(stderr, "could not write the sample content into %s\n", out.string().c_str());
        return 2;
    }
    std::printf("sample content written to %s\n", out.string().c_str());
    return 0;
}

}  // namespace

ZORV_TOOL_COMMAND("samples",
                  "write the sample content (samples write [--out DIR] [--large BRICKS] [--wall BRICKS])",
                  &RunSamples, [](std::FILE* to) { Usage(to); });
