#pragma once
// The design system's built-in resource files, made by our own code: "MossKitDefaultResources"
// (the resource asset naming every sprite and the default font) and the sprites it names, simple
// white shapes on transparent ground under "MossKit/", and the tutorial's two hand pictures under
// "MossKit/Tutorial/". `zorv-tool resources write` writes them into resources/ beside the scene's
// built-in files.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace Mosskit
{

struct DefaultResourceFiles
{
    /// Every file by its path under the resource folder.
    static std::map<std::string, std::vector<std::uint8_t>> Files();
    /// Writes every file under `root`; false when one could not be written.
    static bool WriteTo(const std::filesystem::path& root);
};

}  // namespace Mosskit
