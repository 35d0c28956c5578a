/*
 * Turns load requests into asset objects, with one provider each for images, XML and JSON. File
 * and resource loads read their content here and hand it to the new asset, while web and streaming
 * loads wrap the arguments and leave the content to a later download. The byte helpers of the base
 * provider report a missing file as an empty optional, and each loader decides what that means for
 * its asset. The one piece of shared state is the texture loader's URL mapper, which streaming
 * image loads consult on each call.
 */
#include "modelsdk/Assets/Loaders.h"

#include "engine/io/Application.h"
#include "engine/io/File.h"
#include "engine/io/Path.h"
#include "engine/io/TextEncoding.h"
#include "engine/scene/Resources.h"
#include "modelsdk/Assets/TextAssets.h"
#include "modelsdk/Assets/TextureAsset.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace VEXO::ModelSDK
{

const char* LoadMethodName(LoadMethod method)
{
    // Without a default label a compiler can warn when an enumerator is added but not named here;
    // the return after the switch serves numbers cast into the enumeration.
    switch (method)
    {
        case LoadMethod::NONE:
            return "NONE";
        case LoadMethod::FILESYSTEM:
            return "FILESYSTEM";
        case LoadMethod::RESOURCES:
            return "RESOURCES";
        case LoadMethod::WEB:
            return "WEB";
        case LoadMethod::STREAMING_ASSETS:
            return "STREAMING_ASSETS";
    }
    return nullptr;
}

}  // namespace VEXO::ModelSDK

namespace VEXO::ModelSDK::Providers
{

std::shared_ptr<Asset> BaseProvider::GetAsset(LoadMethod loadMethod)
{
    switch (loadMethod)
    {
        case LoadMethod::FILESYSTEM:
            return LoadFileAsset(AssetArgs{});
        case LoadMethod::RESOURCES:
            return LoadResourceAsset(AssetArgs{});
        case LoadMethod::WEB:
            return LoadWebAsset(AssetArgs{});
        case LoadMethod::STREAMING_ASSETS:
            return LoadStreamingFileAsset(AssetArgs{});
        // NONE shares the branch of unknown numbers, so a caller has to test the result for null.
        case LoadMethod::NONE:
        default:
            return nullptr;
    }
}

std::optional<std::vector<std::uint8_t>> BaseProvider::LoadFileBytes(const std::string& absPath)
{
    if (absPath.empty() || !Engine::File::Exists(absPath))
        return std::nullopt;
    return Engine::File::ReadAllBytes(absPath);
}

std::optional<std::vector<std::uint8_t>> BaseProvider::LoadStreamingFile(const std::string& relPath)
{
    auto path = Engine::Path::TrySafeJoinRelative(Engine::Application::streamingAssetsPath(), relPath);
    if (!path)
        return std::nullopt;
    return LoadFileBytes(path->string());
}

}  // namespace VEXO::ModelSDK::Providers

namespace VEXO::ModelSDK::Assets
{
namespace
{
// A missing file gives no text at all, which a caller can tell apart from a file that is merely
// empty.
std::optional<std::string> ReadText(const std::string& path)
{
    auto bytes = Providers::BaseProvider::LoadFileBytes(path);
    if (!bytes)
        return std::nullopt;
    return Engine::Text::DecodeUtf8(std::span<const std::uint8_t>(*bytes));
}

std::optional<std::string> ResourceText(const std::string& path)
{
    auto resource = Engine::Resources::LoadText(path);
    if (!resource)
        return std::nullopt;
    return resource->text;
}
}  // namespace

std::function<std::string(const std::string&)> TextureLoader::StreamingUrlMapper;

std::shared_ptr<Asset> TextureLoader::LoadFileAsset(AssetArgs args)
{
    std::shared_ptr<Engine::Texture2D> texture;
    // A decoder that throws ends like a missing file: the texture stays null and the asset is
    // still created below, so the caller gets an object that can report the failure.
    try
    {
        if (auto bytes = LoadFileBytes(args.FullUrl))
            texture = TextureAsset::DecodeImage(*bytes);
    }
    catch (const std::exception&)
    {
        texture = nullptr;
    }
    // The arguments are given away here, so the URL has to be read before this line.
    auto asset = std::make_shared<TextureAsset>(std::move(args), texture);
    if (!texture)
    {
        // The pipeline reports by status: the asset fails when it is run.
        VEXOLogger::LogWarning(ModelSDKLogCategories::Providers, "Couldn't load texture into image buffer");
        asset->MarkedInvalid = true;
        return asset;
    }
    // Set only once a texture exists: RequestOperator::ScheduleSingle answers a complete asset at
    // once and never runs it, so a failure marked complete would go unreported.
    asset->EntityStatus = EntityStatus::Complete;
    return asset;
}

std::shared_ptr<Asset> TextureLoader::LoadResourceAsset(AssetArgs args)
{
    std::shared_ptr<Engine::Texture2D> texture;
    if (auto resource = Engine::Resources::LoadText(args.FullUrl))
        texture = TextureAsset::DecodeImage(resource->bytes);
    auto asset = std::make_shared<TextureAsset>(std::move(args), texture);
    asset->EntityStatus = EntityStatus::Complete;
    return asset;
}

std::shared_ptr<Asset> TextureLoader::LoadWebAsset(AssetArgs args)
{
    return std::make_shared<TextureAsset>(std::move(args), nullptr);
}

std::shared_ptr<Asset> TextureLoader::LoadStreamingFileAsset(AssetArgs args)
{
    // The arguments are a copy, so the mapped URL does not reach the caller's own.
    if (StreamingUrlMapper)
        args.FullUrl = StreamingUrlMapper(args.FullUrl);
    return LoadWebAsset(std::move(args));
}

std::shared_ptr<Asset> XmlLoader::LoadFileAsset(AssetArgs args)
{
    // The text is read before the arguments move into the asset. An unreadable file still gives an
    // asset, one without text, whereas a missing resource gives a null pointer.
    auto text = ReadText(args.FullUrl);
    return std::make_shared<XmlAsset>(std::move(args), std::move(text));
}

std::shared_ptr<Asset> XmlLoader::LoadResourceAsset(AssetArgs args)
{
    auto text = ResourceText(args.FullUrl);
    if (!text)
        return nullptr;
    return std::make_shared<XmlAsset>(std::move(args), std::move(text));
}

std::shared_ptr<Asset> XmlLoader::LoadWebAsset(AssetArgs args)
{
    return std::make_shared<XmlAsset>(std::move(args));
}

std::shared_ptr<Asset> XmlLoader::LoadStreamingFileAsset(AssetArgs args)
{
    // The URL is used as given; the mapper that rewrites streaming image URLs is not applied to
    // XML or JSON.
    return LoadWebAsset(std::move(args));
}

std::shared_ptr<Asset> JsonLoader::LoadFileAsset(AssetArgs args)
{
    auto text = ReadText(args.FullUrl);
    return std::make_shared<JsonAsset>(std::move(args), std::move(text), true);
}

std::shared_ptr<Asset> JsonLoader::LoadResourceAsset(AssetArgs args)
{
    auto text = ResourceText(args.FullUrl);
    // A missing resource gives no asset, so there is nothing to schedule and the caller must test
    // for null.
    if (!text)
        return nullptr;
    return std::make_shared<JsonAsset>(std::move(args), std::move(text), true);
}

std::shared_ptr<Asset> JsonLoader::LoadWebAsset(AssetArgs args)
{
    return std::make_shared<JsonAsset>(std::move(args));
}

std::shared_ptr<Asset> JsonLoader::LoadStreamingFileAsset(AssetArgs args)
{
    return LoadWebAsset(std::move(args));
}

}  // namespace VEXO::ModelSDK::Assets
