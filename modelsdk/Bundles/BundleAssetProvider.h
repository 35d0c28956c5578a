#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/io/Application.h"
#include "engine/io/Path.h"
#include "modelsdk/Assets/AssetSizeMonitor.h"
#include "modelsdk/Assets/BundleLoader.h"
#include "modelsdk/Bundles/BundleAssets.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Providers/AssetProvider.h"
#include "modelsdk/Utils/DeviceFacts.h"
#include "modelsdk/Utils/Utils.h"

namespace VEXO::ModelSDK::Providers
{

/// Decides where a bundle of class T comes from and makes the asset: the content service
/// (`WEB`) or the streaming-assets folder (`STREAMING_ASSETS`). Resources and no method are
/// refused; the file system loads "<data folder>/OfflineFiles/<folder of the class>/<id>_<revision>".
template <class T>
class BundleAssetProvider : public Assets::BundleLoader<T>
{
public:
    explicit BundleAssetProvider(std::shared_ptr<BundleAssetProviderOptions> options)
        : _bundleAssetProviderOptions(std::move(options))
    {
    }

    std::shared_ptr<Asset> GetAsset(LoadMethod loadMethod) override
    {
        _loadMethod = loadMethod;
        const auto& o = *_bundleAssetProviderOptions;
        const std::string& id = o.Description.first;
        const std::string& revision = o.Description.second;
        const Location location = LocationFor(loadMethod);
        AssetArgs args;
        args.ID = id;
        switch (loadMethod)
        {
        case LoadMethod::WEB:
        {
            // The id comes from content: it is one path segment of the service address.
            const auto segment = UrlSegment(id);
            if (!segment)
                return Refused(std::move(args));
            args.FullUrl = Utils::UrlCombine(location.baseUrl, *segment);
            args.Revision = o.UseRevisions ? revision : std::string();
            args.Manifest = o.Manifest;
            args.PreferredResponseType = ResponseRequest::OCTETSTREAM;
            std::vector<std::pair<std::string, std::string>> queries;
            if (!args.Revision.empty())
                queries.emplace_back("Revision", args.Revision);
            queries.emplace_back("Platform", VEXOApplication::PlatformTag());
            args.QueriesTuple = std::move(queries);
            if (o.ZorvVesskService)
                args.CustomHeaders = o.ZorvVesskService->GetAuthHeader(location.baseUrl, std::nullopt, ServiceBackend::NONE);
            return this->LoadWebAsset(std::move(args));
        }
        case LoadMethod::STREAMING_ASSETS:
        {
            // The id and revision come from content: they must stay one file name.
            const std::string file = id + "_" + revision;
            args.Revision = revision;
            if (!Engine::Path::IsSafeFileName(file))
                return Refused(std::move(args), file);
            const auto folder = Engine::Application::streamingAssetsPath() / "AssetBundles" / location.folder /
                                VEXOApplication::PlatformTag();
            args.FullUrl = (folder / file).string();
            return this->LoadStreamingFileAsset(std::move(args));
        }
        case LoadMethod::FILESYSTEM:
        {
            const std::string file = id + "_" + revision;
            args.Revision = revision;
            if (!Engine::Path::IsSafeFileName(file))
                return Refused(std::move(args), file);
            const auto folder =
                std::filesystem::path(Utils::DataFolder()) / "OfflineFiles" / location.fileFolder;
            args.FullUrl = (folder / file).string();
            auto asset = this->LoadFileAsset(std::move(args));
            // Unpacked while it was made, before anyone held it: decorations and sticker sheets
            // are registered for post-processing now, as a download is once it has unpacked.
            if constexpr (!std::is_same_v<T, Assets::BrickGeometryAsset>)
            {
                if (asset && asset->IsComplete())
                    Assets::AssetProcessorRegistry::Register(asset);
            }
            return asset;
        }
        default:
            VEXOLogger::LogError<NotSupportedException>(ModelSDKLogCategories::Providers,
                                                        "Bundle assets cannot be loaded with this load method");
        }
    }

    LoadMethod CurrentLoadMethod() const { return _loadMethod; }

private:
    struct Location
    {
        std::string baseUrl;
        std::string folder;
        std::string fileFolder;
    };

    // A name from content that is not one safe file name: the error is logged and the asset has no
    // address; it fails with FailedData when it is run, without a request or a file read.
    static std::shared_ptr<Asset> Refused(AssetArgs args, const std::string& name)
    {
        VEXOLogger::LogError(ModelSDKLogCategories::Providers, "Unsafe path from content rejected: '{0}'",
                             name);
        return Refused(std::move(args));
    }
    // The same for a name whose refusal is already logged.
    static std::shared_ptr<Asset> Refused(AssetArgs args)
    {
        args.FullUrl.clear();
        auto asset = std::make_shared<T>(std::move(args), std::shared_ptr<typename T::Bundle>());
        asset->MarkedInvalid = true;
        return asset;
    }

    Location LocationFor(LoadMethod loadMethod) const
    {
        if (loadMethod != LoadMethod::WEB && loadMethod != LoadMethod::STREAMING_ASSETS &&
            loadMethod != LoadMethod::FILESYSTEM)
        {
            VEXOLogger::LogError<NotSupportedException>(ModelSDKLogCategories::Providers,
                                                        "Bundle assets cannot be loaded with this load method");
        }
        const auto& endpoints = _bundleAssetProviderOptions->Endpoints;
        auto url = [&](auto member) { return endpoints ? ((*endpoints).*member)() : std::string(); };
        if constexpr (std::is_same_v<T, Assets::BrickGeometryAsset>)
            return {url(&Storage::BaseEndpoints::GeometryEndpoint), "BrickGeometryAsset", "ZORVBrickBundles"};
        else if constexpr (std::is_same_v<T, Assets::CompoundDecorationAsset>)
            return {url(&Storage::BaseEndpoints::DecorationEndpoint), "DecorationAsset", "ZorvDecoBundles"};
        else if constexpr (std::is_same_v<T, Assets::StickerSheetAsset>)
            return {url(&Storage::BaseEndpoints::StickerEndpoint), "StickerSheetAsset", "ZorvStickerBundles"};
        else
        {
            VEXOLogger::LogError<NotSupportedException>(ModelSDKLogCategories::Providers,
                                                        "Base Asset Provider does not support assets of type '{0}'",
                                                        T(AssetArgs{}, nullptr).TypeName());
        }
    }

    std::shared_ptr<BundleAssetProviderOptions> _bundleAssetProviderOptions;
    LoadMethod _loadMethod = LoadMethod::NONE;
};

}  // namespace VEXO::ModelSDK::Providers
