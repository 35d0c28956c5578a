// zorv-tool bundle: writes content bundles of our own format and lists what a bundle holds.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Command.h"
#include "engine/io/File.h"
#include "engine/scene/bundles/AssetBundle.h"
#include "modelsdk/Bundles/Writer/BundleWriter.h"

namespace
{

using VEXO::ModelSDK::Bundles::CommonParts;

// Returns 2, the exit status of a usage error, so a caller can print and leave with one `return
// Usage();`.
int Usage(std::FILE* to = stderr)
{
    std::fprintf(to,
                 "usage: zorv-tool bundle brick <designId> <studsX> <studsZ> <plates> <out.zip>\n"
                 "       zorv-tool bundle decoration <out.zip> <textureName>...\n"
                 "       zorv-tool bundle stickers <sheetId> <out.zip> <sticker>...\n"
                 "       zorv-tool bundle list <bundle.zip>\n");
    return 2;
}

// The path and size are printed only once the write has returned, so a write that throws leaves no
// success line on standard output.
void Write(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    Engine::File::WriteOutputFile(path, bytes);
    std::printf("%s (%zu bytes)\n", path.c_str(), bytes.size());
}

// Upper limit for both stud counts and the plate count; the error message prints it too, so the
// two stay in step.
constexpr int MaxSide = 64;

// Picks the sub-command by its first word and its word count together: `list` with two file names
// matches no branch and ends in the usage. Exit status is 0 when done, 1 when the work fails and 2
// for wrong words or numbers.
int Run(const std::vector<std::string>& a)
{
    if (a.empty())
        return Usage();
    try
    {
        if (a[0] == "brick" && a.size() == 6)
        {
            CommonParts::GeometryBundleOptions o;
            // Past the largest plates made (48 x 48) the mesh only grows: 1000 x 1000 studs took
            // 4.5 GB.
            if (!ZorvTool::ParseCount(a[2], o.part.studsX, 1, MaxSide) ||
                !ZorvTool::ParseCount(a[3], o.part.studsZ, 1, MaxSide) ||
                !ZorvTool::ParseCount(a[4], o.part.heightPlates, 1, MaxSide))
            {
                std::fprintf(stderr, "zorv-tool bundle: studs and plates are whole numbers from 1 to %d\n", MaxSide);
                return 2;
            }
            // The bundle is built whole in memory before Write is entered, so a build that throws
            // leaves the output path untouched.
            Write(a[5], CommonParts::BrickGeometryBundle(a[1], o));
            return 0;
        }
        if (a[0] == "decoration" && a.size() >= 3)
        {
            // Each word after the output path is a texture name; the size check above ensures at
            // least one.
            Write(a[1], CommonParts::DecorationBundle({a.begin() + 2, a.end()}));
            return 0;
        }
        if (a[0] == "stickers" && a.size() >= 4)
        {
            std::vector<std::string> stickers(a.begin() + 3, a.end());
            std::vector<std::tuple<std::string, std::string, int>> rotations;
            // Pairs each sticker with the sheet id and 0: `stickers 10 out.zip a b` gives (10, a,
            // 0) and (10, b, 0).
            for (const auto& s : stickers)
                rotations.emplace_back(a[1], s, 0);
            Write(a[2], CommonParts::StickerSheetBundle(a[1], stickers, CommonParts::RotationsXml(rotations)));
            return 0;
        }
        if (a[0] == "list" && a.size() == 2)
        {
            // A bundle is read whole: a device (/dev/zero never ends) or a FIFO (it waits for a
            // writer) is refused before it is opened, as the engine refuses to load one. A missing
            // file or a folder is named by the read.
            std::error_code ec;
            // status follows symbolic links, so a link to a device is judged as the device. When
            // the status itself fails, `ec` is set and the path goes on to the read.
            const auto kind = std::filesystem::status(a[1], ec).type();
            if (kind != std::filesystem::file_type::regular &&
                kind != std::filesystem::file_type::directory &&
                kind != std::filesystem::file_type::not_found && !ec)
            {
                std::fprintf(stderr, "zorv-tool bundle: %s: not a bundle file\n", a[1].c_str());
                return 1;
            }
            auto bundle = Engine::AssetBundle::Open(Engine::File::ReadAllBytes(a[1]));
            for (const auto& e : bundle->Entries())
            {
                // Any type other than geometry or texture is listed as text.
                const char* type = e.type == Engine::BundleEntryType::Geometry  ? "geometry"
                                   : e.type == Engine::BundleEntryType::Texture ? "texture"
                                                                                 : "text";
                std::printf("%s\t%s\t%s\n", type, e.name.c_str(), e.path.c_str());
            }
            return 0;
        }
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "zorv-tool bundle: %s\n", e.what());
        return 1;
    }
    return Usage();
}

}  // namespace

// The lambda drops Usage's 2, since asking for help is no error.
ZORV_TOOL_COMMAND("bundle", "write or list content bundles (bricks, decorations, sticker sheets)", Run,
                  [](std::FILE* to) { Usage(to); });
