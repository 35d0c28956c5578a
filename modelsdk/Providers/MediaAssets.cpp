#include "modelsdk/Providers/MediaAssets.h"

#include "engine/io/Application.h"
#include "engine/io/Directory.h"
#include "engine/io/File.h"
#include "engine/io/Hash128.h"
#include "engine/scene/media/AudioSystem.h"
#include "engine/web/Uri.h"
#include "modelsdk/Cache/DataDiskCache.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace VEXO::ModelSDK::Assets
{
namespace
{
std::optional<std::filesystem::path>& VideoFolderSlot()
{
    static std::optional<std::filesystem::path> folder;
    return folder;
}

void ReportWrongAsset(const Asset& asset, const std::string& message)
{
    if (Asset::Tracking)
        Asset::Tracking->RecordWrongAssetError(asset.TypeName(), asset.Args);
    if (Asset::ContentChecker)
        Asset::ContentChecker->RecordError(ContentErrorType::WrongAsset, message);
}
}  // namespace

void AudioAsset::UnloadResources()
{
    StopIfDownloading();
    if (!Clip)
        return;
    Clip.reset();
    ClipData.clear();
    EntityStatus = ModelSDK::EntityStatus::Init;
}

void AudioAsset::CreateRequest(const std::string& url)
{
    // A cached sound is read from its cache file; one the cache has dropped since the asset found
    // it there (an eviction pass may run in between) is downloaded.
    if (HasCachedData)
    {
        if (auto* cache = dynamic_cast<DataDiskCache*>(DiskCache()))
        {
            std::optional<std::filesystem::path> file;
            try
            {
                file = cache->GetEntryFilePath(OriginalURL);
            }
            catch (const std::exception&)
            {
                file.reset();
            }
            if (file)
            {
                CreateWebRequest(Engine::Uri::FileUrl(file->string()));
                return;
            }
            HasCachedData = false;
        }
    }
    CreateWebRequest(url);
}

bool AudioAsset::OnFinishedSuccessful()
{
    try
    {
        IDataDiskCache* cache = DiskCache();
        const bool wasCached = cache != nullptr && cache->Exists(OriginalURL);
        std::optional<std::vector<std::uint8_t>> bytes;
        if (WebRequest)
            bytes = WebRequest->DownloadedData();
        if (!bytes || bytes->empty())
        {
            ReportWrongAsset(*this, "Can't load required data from AudioAsset with ID " + Args.ID);
            return false;
        }
        // The bytes are decoded here: a clip without samples has no length and never plays, so
        // bytes that are no sound the decoder reads fail the asset as wrong data.
        std::string error;
        auto clip = Engine::AudioDecoder::Decode(Args.FullUrl + "_" + Args.ID, *bytes, &error);
        if (!clip)
        {
            VEXOLogger::LogWarning(ModelSDKLogCategories::Asset,
                                   "Sound " + Args.FullUrl + " can't be decoded: " + error);
            ReportWrongAsset(*this, "Can't load required data from AudioAsset with ID " + Args.ID);
            return false;
        }
        ClipData = *bytes;
        Clip = std::move(clip);
        if (!wasCached && Args.SaveToDisk && cache != nullptr)
        {
            if (auto* dataCache = dynamic_cast<DataDiskCache*>(cache))
                dataCache->SaveAudioClip(OriginalURL, ClipData);
            else
                cache->SaveRawData(OriginalURL, ClipData);
        }
        return true;
    }
    catch (const std::exception&)
    {
        ReportWrongAsset(*this, "Can't load required data from AudioAsset with ID " + Args.ID);
        return false;
    }
}

std::vector<std::uint8_t> AudioAsset::GetPostData()
{
    throw Engine::NotImplementedException("AudioAsset has no upload body");
}

std::filesystem::path VideoAsset::VideoFolder()
{
    if (VideoFolderSlot())
        return *VideoFolderSlot();
    return Engine::Application::persistentDataPath() / "videoassets";
}

void VideoAsset::SetVideoFolder(std::optional<std::filesystem::path> folder)
{
    VideoFolderSlot() = std::move(folder);
}

std::filesystem::path VideoAsset::BundleFileFor(const std::string& url)
{
    return VideoFolder() / (Engine::Hash128::Compute(url).ToString() + ".bundle");
}

void VideoAsset::UnloadResources()
{
    StopIfDownloading();
    _bundle.reset();
}

bool VideoAsset::OnFinishedSuccessful()
{
    std::filesystem::path file;
    IDataDiskCache* cache = DiskCache();
    auto* dataCache = dynamic_cast<DataDiskCache*>(cache);
    // One file per URL: two videos never overwrite each other's bundle or clip.
    const auto ownFile = BundleFileFor(OriginalURL.empty() ? Args.FullUrl : OriginalURL);
    if (HasCachedData && dataCache != nullptr)
    {
        try
        {
            file = dataCache->GetEntryFilePath(OriginalURL);
        }
        catch (const std::exception& error)
        {
            // Dropped by the cache since the asset found it there: the asset downloads it instead.
            VEXOLogger::LogWarning(ModelSDKLogCategories::Asset,
                                   "Cached video is no longer in the cache: " + std::string(error.what()));
            return false;
        }
    }
    else
    {
        auto bytes = ReceivedBytes();
        if (!bytes || bytes->empty())
        {
            ReportWrongAsset(*this, "Can't load required data from VideoAsset with ID " + Args.ID);
            return false;
        }
        file = ownFile;
        Engine::Directory::CreateDirectory(file.parent_path());
        Engine::File::WriteAllBytes(file, bytes->Bytes());
    }

    Clip.reset();
    try
    {
        _bundle = Engine::ZipReader::Open(file);
        if (_bundle->Contains(VIDEO_ASSET_NAME))
        {
            // The clip goes into the videos folder also when the bundle is the data disk cache's
            // file: beside that file it would be one the cache neither counts nor evicts.
            auto clipFile = ownFile;
            clipFile.replace_extension(".mp4");
            Engine::Directory::CreateDirectory(clipFile.parent_path());
            Engine::File::WriteAllBytes(clipFile, _bundle->Read(VIDEO_ASSET_NAME));
            Clip = VideoClip{VIDEO_ASSET_NAME, clipFile};
        }
    }
    catch (const std::exception& error)
    {
        VEXOLogger::LogWarning(ModelSDKLogCategories::Asset, "Couldn't open video bundle: " + std::string(error.what()));
        _bundle.reset();
    }
    if (!Clip)
    {
        // Without its clip the video cannot play: the asset fails.
        ReportWrongAsset(*this, "Can't load required data from VideoAsset with ID " + Args.ID);
        return false;
    }
    return true;
}

std::vector<std::uint8_t> VideoAsset::GetPostData()
{
    throw NotSupportedException("VideoAsset has no upload body");
}

std::shared_ptr<Asset> AudioLoader::LoadFileAsset(AssetArgs)
{
    throw Engine::NotImplementedException("Sounds are only loaded from the web");
}

std::shared_ptr<Asset> AudioLoader::LoadResourceAsset(AssetArgs)
{
    throw Engine::NotImplementedException("Sounds are only loaded from the web");
}

std::shared_ptr<Asset> AudioLoader::LoadWebAsset(AssetArgs args)
{
    return std::make_shared<AudioAsset>(std::move(args), nullptr);
}

std::shared_ptr<Asset> AudioLoader::LoadStreamingFileAsset(AssetArgs)
{
    throw Engine::NotImplementedException("Sounds are only loaded from the web");
}

}  // namespace VEXO::ModelSDK::Assets
