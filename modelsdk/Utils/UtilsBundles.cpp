#include <filesystem>

#include "engine/io/File.h"
#include "engine/io/Path.h"
#include "engine/scene/Resources.h"
#include "engine/scene/bundles/AssetBundle.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Utils/Utils.h"

namespace VEXO::ModelSDK
{

std::shared_ptr<Engine::AssetBundle> Utils::CreateFileSystemBundle(const std::string& path)
{
    const auto folder = std::filesystem::path(DataFolder()) / "OfflineFiles";
    const auto full = Engine::Path::SafeJoinRelative(folder, path);
    if (!Engine::File::Exists(full))
    {
        VEXOLogger::LogError<Engine::FileNotFoundException>(
            ModelSDKLogCategories::Utils, "Missing asset bundle at path '{0}'. We can't have that happen in offline mode",
            full.string());
    }
    return Engine::AssetBundle::LoadFromMemory(LoadFileBytes(path));
}

std::shared_ptr<Engine::AssetBundle> Utils::CreateResourceBundle(const std::string& path)
{
    auto resource = Engine::Resources::LoadText(path);
    if (!resource)
        return nullptr;
    return Engine::AssetBundle::LoadFromMemory(resource->bytes);
}

}  // namespace VEXO::ModelSDK
