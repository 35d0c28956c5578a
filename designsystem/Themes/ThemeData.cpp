/*
 * Turns hex strings into colours, searches and filters a list of themes, and downloads theme
 * images as textures. Setting either string of a colour pair parses it at once and stores string
 * and colour together, so the colour getters in the header have nothing left to parse. Image
 * loading borrows the address check and the size bound of ThemeDataManager and reports each
 * failure it handles as a null texture plus a log line.
 */
#include "designsystem/Themes/ThemeData.h"

#include <exception>

#include "designsystem/Foundation/Colors.h"
#include "designsystem/Themes/ThemeDataManager.h"
#include "engine/core/Debug.h"
#include "engine/web/DownloadHandler.h"
#include "engine/web/WebRequest.h"

namespace Mosskit
{

namespace
{

/// The colour of a hex string; `fallback` with a warning when the string is not six or eight
/// hex digits (with or without '#').
Engine::Color ReadColor(const std::string& hex, const Engine::Color& fallback)
{
    try
    {
        // Counts the characters other than '#', wherever they stand: "#FF8800" gives 6 and is
        // passed on, "#FFF" gives 3 and takes the fallback. The count does not prove that the
        // characters are hex digits; a std::exception thrown by HexToColor ends in the same
        // fallback.
        std::size_t digits = 0;
        for (char c : hex)
            digits += c != '#';
        if (digits == 6 || digits == 8)
            return Utils::ColorExtensions::HexToColor(hex);
    }
    catch (const std::exception&)
    {
    }
    // The quoted value is cut to 16 characters so that a long string cannot flood the log.
    Engine::Debug::LogWarning("ColorPairData: \"" + hex.substr(0, 16) + "\" is no hex colour; the fallback is used.");
    return fallback;
}

const Engine::Color DarkFallback{0.0f, 0.0f, 0.0f, 1.0f};
const Engine::Color LightFallback{1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace

ColorPairData::ColorPairData(std::string dark, std::string light)
{
    SetDark(std::move(dark));
    SetLight(std::move(light));
}

void ColorPairData::SetDark(std::string value)
{
    _dark = std::move(value);
    _darkColor = ReadColor(_dark, DarkFallback);
}

void ColorPairData::SetLight(std::string value)
{
    _light = std::move(value);
    _lightColor = ReadColor(_light, LightFallback);
}

// A part object counts as content even when its own strings are empty. MakeTheme relies on this
// test to drop an enrichment without content.
bool EnrichmentData::IsEmpty() const
{
    return themeColors == nullptr && flourish == nullptr && character == nullptr && logoImageUrl.empty() &&
           combinedCardImageUrl.empty();
}

std::shared_ptr<ThemeData> ThemeDataCollection::FindByThemeId(const std::string& id) const
{
    // Null entries are skipped, and of several themes with the same identifier the earliest is
    // returned.
    for (const auto& theme : themes)
        if (theme && theme->themeId == id)
            return theme;
    return nullptr;
}

// The result keeps the order of the list and shares the theme objects with it, so a change to a
// theme shows in both.
std::vector<std::shared_ptr<ThemeData>> ThemeDataCollection::GetActiveThemes() const
{
    std::vector<std::shared_ptr<ThemeData>> active;
    for (const auto& theme : themes)
        if (theme && !theme->isRetired)
            active.push_back(theme);
    return active;
}

Engine::Task<std::shared_ptr<Engine::Texture2D>> ImageData::LoadImageAsync(Engine::CancellationToken token) const
{
    // Copied into the coroutine, so the log lines after the suspension do not read this object
    // again.
    const std::string url = imageUrl;
    if (url.empty())
    {
        Engine::Debug::LogWarning("ImageData: Cannot load image, URL is empty.");
        co_return nullptr;
    }
    if (!ThemeDataManager::IsAllowedAddress(url))
    {
        Engine::Debug::LogError("ImageData: Failed to load image from " + url + ": the address is not allowed");
        co_return nullptr;
    }
    auto request = Engine::WebRequest::Get(url);
    request->SetDownloadHandler(std::make_unique<Engine::DownloadHandlerBuffer>(ThemeDataManager::MaxImageBytes));
    std::shared_ptr<Engine::Texture2D> texture;
    try
    {
        auto send = request->SendWebRequest();
        auto wait = send.ToTask(token);
        co_await wait;
        if (request->result() == Engine::WebRequestResult::Success)
        {
            auto image = std::make_shared<Engine::Texture2D>(2, 2, Engine::TextureFormat::RGBA32, false);
            // `texture` is set only once the body has been decoded, so a failed decode returns
            // null and not the 2 by 2 starting image.
            if (image->LoadImage(request->data()))
                texture = image;
            else
                Engine::Debug::LogError("ImageData: Failed to load image from " + url + ": the body is no image");
        }
        else
            Engine::Debug::LogError("ImageData: Failed to load image from " + url + ": " + request->error());
    }
    catch (const Engine::OperationCanceledException&)
    {
        Engine::Debug::Log("ImageData: Image load cancelled for " + url);
    }
    catch (const std::exception& e)
    {
        Engine::Debug::LogError("ImageData: Exception loading image from " + url + ": " + e.what());
    }
    // Reached after success, after a failed result and after both catches, so the request is
    // released on each of these paths.
    request->Dispose();
    co_return texture;
}

}  // namespace Mosskit
