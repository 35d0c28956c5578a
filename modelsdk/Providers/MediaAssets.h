#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Exceptions.h"
#include "engine/io/ZipArchive.h"
#include "engine/scene/media/AudioSource.h"
#include "modelsdk/Assets/Asset.h"
#include "modelsdk/Assets/Loaders.h"

namespace VEXO::ModelSDK::Assets
{

// A video taken out of its bundle: the file the video player opens.
struct VideoClip
{
    std::string name;
    std::filesystem::path path;
};

// A sound. The downloaded bytes are kept as the clip's data (decoding is the
// audio back end's).
class AudioAsset : public Asset
{
public:
    explicit AudioAsset(AssetArgs args, std::shared_ptr<Engine::AudioClip> clip = nullptr)
        : Asset(std::move(args)), Clip(std::move(clip))
    {
    }

    std::string TypeName() const override { return AssetTypeNames::AudioAsset; }
    void UnloadResources() override;

    std::shared_ptr<Engine::AudioClip> Clip;
    std::vector<std::uint8_t> ClipData;

protected:
    void CreateRequest(const std::string& url) override;
    bool OnFinishedSuccessful() override;
    std::vector<std::uint8_t> GetPostData() override;
};

// A video packed in a bundle (a ZIP archive holding VIDEO_ASSET_NAME). Each
// asset keeps its download in a file of its own, named by the URL's hash,
// because the video player reads the extracted clip from disk.
class VideoAsset : public Asset
{
public:
    static constexpr const char* VIDEO_ASSET_NAME = "VEXO1080p_exported.mp4";

    explicit VideoAsset(AssetArgs args) : Asset(std::move(args)) {}

    std::string TypeName() const override { return AssetTypeNames::VideoAsset; }
    bool IsBundleAsset() const override { return true; }
    void UnloadResources() override;

    // The folder of the downloaded video bundles (persistent data unless set).
    static std::filesystem::path VideoFolder();
    static void SetVideoFolder(std::optional<std::filesystem::path> folder);
    // The bundle file of a request URL.
    static std::filesystem::path BundleFileFor(const std::string& url);

    std::optional<VideoClip> Clip;

protected:
    void CreateRequest(const std::string& url) override { CreateWebRequest(url); }
    bool OnFinishedSuccessful() override;
    std::vector<std::uint8_t> GetPostData() override;

private:
    std::optional<Engine::ZipReader> _bundle;
};

// Sounds: only the web method is available.
class AudioLoader : public Providers::BaseProvider
{
public:
    std::shared_ptr<Asset> LoadFileAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;
};

}  // namespace VEXO::ModelSDK::Assets
