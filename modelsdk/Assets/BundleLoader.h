#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/io/Application.h"
#include "engine/io/Path.h"
#include "engine/scene/Resources.h"
#include "modelsdk/Assets/Loaders.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace VEXO::ModelSDK::Assets
{

// Raised where a load method is not available on the platform.
class PlatformNotSupportedException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Loads bundle assets of class T. T is built from (AssetArgs, bundle) and
// names its bundle type and how bundles open:
//   using Bundle = ...;                                    // the engine's bundle
//   static std::shared_ptr<Bundle> LoadBundleFromMemory(const std::vector<std::uint8_t>&);
//   static std::shared_ptr<Bundle> LoadBundleFromFile(const std::string& path);
template <class T>
class BundleLoader : public Providers::BaseProvider
{
public:
    using Bundle = typename T::Bundle;

    // A bundle file; without a file a T without bundle and the warning.
    std::shared_ptr<Asset> LoadFileAsset(AssetArgs args) override
    {
        return std::make_shared<T>(std::move(args), CreateFileSystemBundle(args.FullUrl));
    }

    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override
    {
        if (Engine::Application::isMobilePlatform())
        {
            VEXOLogger::LogError<PlatformNotSupportedException>(
                ModelSDKLogCategories::AssetFactory,
                "Cannot load asset bundles using the resource folder on mobile. Place the bundles in StreamingAssets "
                "instead");
        }
        auto bundle = CreateResourceBundle(args.FullUrl);
        return std::make_shared<T>(std::move(args), bundle);
    }

    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override
    {
        return std::make_shared<T>(std::move(args), std::shared_ptr<Bundle>());
    }

    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override
    {
        args.FullUrl += ".assetbundle";
        return LoadWebAsset(std::move(args));
    }

    static std::shared_ptr<Bundle> CreateResourceBundle(const std::string& path)
    {
        auto resource = Engine::Resources::LoadText(path);
        return resource ? T::LoadBundleFromMemory(resource->bytes) : nullptr;
    }

    static std::shared_ptr<Bundle> CreateFileSystemBundle(const std::string& absPath)
    {
        auto bytes = LoadFileBytes(absPath);
        if (!bytes)
        {
            VEXOLogger::LogWarning(ModelSDKLogCategories::Providers, "Missing asset bundle at path -> " + absPath);
            return nullptr;
        }
        return T::LoadBundleFromMemory(*bytes);
    }

    // The bundle file at relPath inside the streaming-assets folder; none for a path that would
    // leave the folder (a parent step or an absolute path), as for LoadStreamingFile.
    static std::shared_ptr<Bundle> CreateStreamingFileSystemBundle(const std::string& relPath)
    {
        auto path = Engine::Path::TrySafeJoinRelative(Engine::Application::streamingAssetsPath(), relPath);
        if (!path)
            return nullptr;
        return T::LoadBundleFromFile(path->string());
    }
};

}  // namespace VEXO::ModelSDK::Assets
