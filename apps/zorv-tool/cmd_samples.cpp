// zorv-tool samples: writes the sample content, a product tree laid out as the content services
// serve it, into a folder.
//   zorv-tool samples write [--out DIR] [--large BRICKS] [--wall BRICKS]
// The same command writes the same bytes. Without --large it writes the content that is checked in
// under samples/content; --large BRICKS adds product 79999 with that many bricks (and half as many
// steps) for benchmarks; --wall BRICKS adds the wall product 79998 of that many 2x4 bricks and the
// same wall as products/79998/wall.glb, to compare renders with other renderers. The generator is
// ZORVPlatform::Tools::WriteSampleContent.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Command.h"
#include "tools/SampleContent/SampleContentWriter.h"

namespace
{

namespace fs = std::filesystem;

int RunSamples(const std::vector<std::string>& args)
{
    if (args.empty() || args[0] != "write")
    {
        std::fprintf(stderr, "usage: zorv-tool samples write [--out DIR] [--large BRICKS] [--wall BRICKS]\n");
        return 1;
    }
    fs::path out = fs::path(ZORV_SOURCE_DIR) / "samples" / "content";
    int large = 0;
    int wall = 0;
    for (size_t i = 1; i + 1 < args.size(); i += 2)
    {
        if (args[i] == "--out")
        {
            out = args[i + 1];
        }
        else if (args[i] == "--large")
        {
            large = std::max(0, std::atoi(args[i + 1].c_str()));
        }
        else if (args[i] == "--wall")
        {
            wall = std::max(0, std::atoi(args[i + 1].c_str()));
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

ZORV_TOOL_COMMAND("samples", "write the sample content (samples write [--out DIR] [--large BRICKS] [--wall BRICKS])", &RunSamples);
