// libFuzzer target of the bundle readers (built with clang and -DZORV_FUZZ=ON). An input is a
// bundle archive, a glTF binary, a PNG image or a bundle.json text (wrapped into an archive of its
// own); each must end in an asset or a BundleFormatException, never in a crash or a huge allocation.
// Run: fuzz_bundle_reader -max_total_time=30 <folder of seed bundles and their entries>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/io/File.h"
#include "engine/io/ZipArchive.h"
#include "engine/scene/bundles/AssetBundle.h"
#include "engine/scene/bundles/Gltf.h"

namespace
{

using namespace Engine;

void LoadEverything(std::vector<uint8_t> bytes)
{
    try
    {
        auto bundle = AssetBundle::Open(std::move(bytes));
        for (const BundleEntry& entry : bundle->Entries())
        {
            try
            {
                bundle->LoadGameObject(entry.name);
                bundle->LoadTexture(entry.name);
                bundle->LoadText(entry.name);
            }
            catch (const BundleFormatException&)
            {
            }
        }
        bundle->Unload(true);
    }
    catch (const BundleFormatException&)
    {
    }
}

// A bundle whose bundle.json is `manifest`, next to one small entry of each kind it may name.
std::vector<uint8_t> BundleAround(std::string_view manifest)
{
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zorv-fuzz-bundle-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "content");
    File::WriteAllText(folder / "content" / AssetBundle::kManifestEntry, std::string(manifest));
    File::WriteAllText(folder / "content" / "a.txt", "a");
    CreateZipFromDirectory(folder / "content", folder / "b.zip");
    return File::ReadAllBytes(folder / "b.zip");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    BundleLimits limits;  // small enough that an accepted input stays well inside libFuzzer's memory
    limits.maxEntryBytes = 16u << 20;
    limits.maxBundleBytes = 64u << 20;
    limits.maxTexturePixels = 2048u * 2048u;
    limits.geometry.maxVertices = 1u << 20;
    limits.geometry.maxIndices = 6u << 20;
    AssetBundle::SetLimits(limits);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    if (size >= 4 && std::memcmp(data, "glTF", 4) == 0)
    {
        try
        {
            (void)Gltf::ReadBinary(bytes, "g", AssetBundle::Limits().geometry);
        }
        catch (const std::runtime_error&)
        {
        }
    }
    else if (const auto png = PngDeclaredSize(bytes))
    {
        if (png->first != 0 && png->second != 0 && png->first <= AssetBundle::Limits().maxTexturePixels / png->second)
        {
            Texture2D texture(2, 2);
            (void)texture.LoadImage(bytes);
        }
    }
    else if (size > 0 && data[0] == '{')
    {
        LoadEverything(BundleAround(std::string_view(reinterpret_cast<const char*>(data), size)));
    }
    else
    {
        LoadEverything(std::vector<uint8_t>(data, data + size));
    }
    return 0;
}
