/*
 * Turns a media URL into the path of a local file below the "Skus" folder of the streaming assets.
 * Empty input and paths already inside the streaming-assets folder pass through; any other URL is
 * flattened to one file name and joined to an optional product folder. Both names are checked
 * before the path is built, and a refusal is logged and returned as an empty string.
 */
#include "modelsdk/Providers/QUIBUrlSanitize.h"

#include <filesystem>

#include "engine/io/Application.h"
#include "engine/io/Path.h"
#include "modelsdk/Assets/AssetArgs.h"
#include "modelsdk/Assets/Loaders.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace VEXO::ModelSDK
{
namespace
{
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty, since an empty match is
    // found at every position and the loop would not end.
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}
}  // namespace

std::string QUIBUrlSanitize::ConvertToStreamingAssetsURL(const std::string& url, const std::string& sku)
{
    if (url.empty())
        return url;
    if (url.find("StreamingAssets") != std::string::npos)
    {
        // Already the path of a shipped copy: kept only when it lies inside the streaming-assets
        // folder (a web address or another folder that merely names it is refused).
        const std::filesystem::path path(url);
        if (path.is_absolute() && Engine::Path::IsInside(Engine::Application::streamingAssetsPath(), path))
            return url;
        VEXOLogger::LogError(ModelSDKLogCategories::Providers, "Unsafe path from content rejected: '{0}'",
                             url);
        return {};
    }
    std::string name = url;
    ReplaceAll(name, "adaptive.m3u8", "video_1080p.mp4");
    name = SanitizeUrlForFilename(name);
    const std::string product = sku.empty() ? AssetArgs::CurrentSkuId : sku;
    // An empty product is allowed and means no product folder, so only a non-empty one has to pass
    // the name check.
    if ((!product.empty() && !Engine::Path::IsSafeFileName(product)) || !Engine::Path::IsSafeFileName(name))
    {
        VEXOLogger::LogError(ModelSDKLogCategories::Providers, "Unsafe path from content rejected: '{0}'",
                             product + "/" + name);
        return {};
    }
    auto folder = Engine::Application::streamingAssetsPath() / "Skus";
    if (!product.empty())
        folder /= product;
    return (folder / name).string();
}

std::string QUIBUrlSanitize::SanitizeUrlForFilename(const std::string& url)
{
    if (url.empty())
        return url;
    std::string text = url;
    // The scheme counts only at the very start and in lower case.
    if (text.rfind("http://", 0) == 0)
        text.erase(0, 7);
    else if (text.rfind("https://", 0) == 0)
        text.erase(0, 8);
    while (!text.empty() && text.back() == '"')
        text.pop_back();
    text = Engine::Path::CleanFileName(text, '_');
    // "a?b=1" ends as "a_b_1"; a shipped copy must be named by this same rule to be found.
    for (char& c : text)
    {
        switch (c)
        {
            case ':':
            case '/':
            case '\\':
            case '?':
            case '&':
            case '=':
            case ' ':
                c = '_';
                break;
            default:
                break;
        }
    }
    return text;
}

void QUIBUrlSanitize::InstallStreamingUrlMapper()
{
    // The empty sku makes each call read the current product anew, so the mapper follows a later
    // product change.
    Assets::TextureLoader::StreamingUrlMapper = [](const std::string& url)
    { return ConvertToStreamingAssetsURL(url, {}); };
}

}  // namespace VEXO::ModelSDK
