#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modelsdk/Assets/Asset.h"

namespace VEXO::ModelSDK
{

// Where content comes from.
enum class LoadMethod : std::int32_t
{
    NONE = 0,
    FILESYSTEM = 1,
    RESOURCES = 2,
    WEB = 3,
    STREAMING_ASSETS = 4,
};

// The method's name ("WEB"); null for a value outside the enumeration.
const char* LoadMethodName(LoadMethod method);

}  // namespace VEXO::ModelSDK

namespace VEXO::ModelSDK::Providers
{

// Turns a request for content by a load method into an unscheduled asset.
// Loads that need no request (a file, a resource) give an asset that is
// already complete (or invalid); the others give an asset to download.
class BaseProvider
{
public:
    virtual ~BaseProvider() = default;

    // Fresh arguments, dispatched by load method; none for NONE and unknown values.
    virtual std::shared_ptr<Asset> GetAsset(LoadMethod loadMethod);

    virtual std::shared_ptr<Asset> LoadFileAsset(AssetArgs args) = 0;
    virtual std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) = 0;
    virtual std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) = 0;
    virtual std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) = 0;

    // The whole file; none when there is no file at the path.
    static std::optional<std::vector<std::uint8_t>> LoadFileBytes(const std::string& absPath);
    // LoadFileBytes of the path inside the streaming-assets folder (a path
    // that would leave the folder gives none).
    static std::optional<std::vector<std::uint8_t>> LoadStreamingFile(const std::string& relPath);
};

}  // namespace VEXO::ModelSDK::Providers

namespace VEXO::ModelSDK::Assets
{

// Images.
class TextureLoader : public Providers::BaseProvider
{
public:
    // A file that cannot be read or decoded gives an invalid asset (it fails
    // with FailedData when it is run) and the warning "Couldn't load texture
    // into image buffer".
    std::shared_ptr<Asset> LoadFileAsset(AssetArgs args) override;
    // The built-in image resource; complete, also without a texture.
    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    // The URL becomes its copy under the streaming-assets folder, then as web.
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;

    // Maps a web URL to its shipped copy (the streaming-assets URL mapping
    // installs itself here); identity by default.
    static std::function<std::string(const std::string&)> StreamingUrlMapper;
};

class XmlLoader : public Providers::BaseProvider
{
public:
    std::shared_ptr<Asset> LoadFileAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;
};

class JsonLoader : public Providers::BaseProvider
{
public:
    std::shared_ptr<Asset> LoadFileAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;
};

}  // namespace VEXO::ModelSDK::Assets
