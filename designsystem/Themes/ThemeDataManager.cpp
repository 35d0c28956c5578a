/*
 * Fetches a JSON catalogue, turns it into theme objects and keeps them for lookup by identifier.
 * Load checks the address, downloads under a size bound and hands the text to ProcessJsonData,
 * which builds the whole list before it replaces `_themes`. The helpers read an absent or null
 * member as empty and throw on one of the wrong type, so a single malformed record rejects the
 * catalogue and the earlier themes stay. Load catches what ProcessJsonData rethrows and then
 * returns no list.
 */
#include "designsystem/Themes/ThemeDataManager.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "engine/core/Debug.h"
#include "engine/io/Application.h"
#include "engine/io/Json.h"
#include "engine/io/Path.h"
#include "engine/web/DownloadHandler.h"
#include "engine/web/Uri.h"
#include "engine/web/WebRequest.h"

namespace Mosskit
{

namespace
{

// The sizes are compared first because std::equal takes no end for `b` and would read past a
// shorter one. The casts matter because std::tolower is undefined for negative values other than
// EOF, and a non-ASCII char can be negative.
bool SameKey(const std::string& a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y)
                                              { return std::tolower(static_cast<unsigned char>(x)) ==
                                                       std::tolower(static_cast<unsigned char>(y)); });
}

/// The member `key` (matched without regard to case) of an object; none for another value.
const Engine::Json* Member(const Engine::Json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    // The first match in iteration order wins, with no preference for the exact case, so of
    // "title" and "Title" in one object only one is read.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (SameKey(it.key(), key))
            return &it.value();
    return nullptr;
}

// An absent or null member gives an empty string; a number, array or other type throws and so ends
// the whole parse.
std::string String(const Engine::Json& object, std::string_view key)
{
    const Engine::Json* value = Member(object, key);
    if (value == nullptr || value->is_null())
        return {};
    if (!value->is_string())
        throw Engine::JsonException("The value of " + std::string(key) + " is not a string.");
    return value->get<std::string>();
}

// Strict about the type: the string "true" or the number 1 throws, while an absent or null member
// is false.
bool Bool(const Engine::Json& object, std::string_view key)
{
    const Engine::Json* value = Member(object, key);
    if (value == nullptr || value->is_null())
        return false;
    if (!value->is_boolean())
        throw Engine::JsonException("The value of " + std::string(key) + " is not a boolean.");
    return value->get<bool>();
}

/// The object member `key`; none when absent or null.
const Engine::Json* Object(const Engine::Json& object, std::string_view key)
{
    const Engine::Json* value = Member(object, key);
    if (value == nullptr || value->is_null())
        return nullptr;
    if (!value->is_object())
        throw Engine::JsonException("The value of " + std::string(key) + " is not an object.");
    return value;
}

// No record gives no pair, but a record without "Light" gives a pair with an empty light string,
// which logs a warning and reads as white.
std::shared_ptr<ColorPairData> MakePair(const Engine::Json* json)
{
    if (json == nullptr)
        return nullptr;
    return std::make_shared<ColorPairData>(String(*json, "Dark"), String(*json, "Light"));
}

// Null passes through, so the result of Object() can be handed in unchecked; MakePair and
// MakeImage follow the same rule.
std::shared_ptr<ColorSetData> MakeSet(const Engine::Json* json)
{
    if (json == nullptr)
        return nullptr;
    auto set = std::make_shared<ColorSetData>();
    set->content = MakePair(Object(*json, "Content"));
    set->layer = MakePair(Object(*json, "Layer"));
    return set;
}

std::shared_ptr<ImageData> MakeImage(const Engine::Json* json)
{
    if (json == nullptr)
        return nullptr;
    auto image = std::make_shared<ImageData>();
    image->imageUrl = String(*json, "ImageUrl");
    image->tabletChipPosition = String(*json, "TabletChipPosition");
    return image;
}

// Returns an object or throws, never null. A null array element is not an object and therefore
// throws too.
std::shared_ptr<ThemeData> MakeTheme(const Engine::Json& json)
{
    if (!json.is_object())
        throw Engine::JsonException("A theme is not an object.");
    auto theme = std::make_shared<ThemeData>();
    theme->title = String(json, "Title");
    theme->trackingTitle = String(json, "TrackingTitle");
    theme->primaryImage = String(json, "PrimaryImage");
    theme->themeId = String(json, "ThemeId");
    theme->cardImage = String(json, "CardImage");
    theme->logoImage = String(json, "LogoImage");
    theme->isRetired = Bool(json, "IsRetired");
    if (const Engine::Json* record = Object(json, "Enrichment"))
    {
        auto enrichment = std::make_shared<EnrichmentData>();
        enrichment->logoImageUrl = String(*record, "LogoImageUrl");
        enrichment->combinedCardImageUrl = String(*record, "CombinedCardImageUrl");
        if (const Engine::Json* colors = Object(*record, "ThemeColors"))
        {
            enrichment->themeColors = std::make_shared<ThemeColorsData>();
            enrichment->themeColors->bx = MakeSet(Object(*colors, "Bx"));
            enrichment->themeColors->identity = MakeSet(Object(*colors, "Identity"));
        }
        enrichment->flourish = MakeImage(Object(*record, "Flourish"));
        enrichment->character = MakeImage(Object(*record, "Character"));
        // {"LogoImageUrl": ""} sets nothing, so the theme keeps a null enrichment; {"Flourish":
        // {}} creates an image object, so that enrichment is kept.
        if (!enrichment->IsEmpty())
            theme->enrichment = std::move(enrichment);
    }
    return theme;
}

}  // namespace

// The default address is built only when none is given, and it is fixed from then on: a later
// change of DefaultHost does not reach this manager. An empty string counts as given.
ThemeDataManager::ThemeDataManager(std::optional<std::string> url) : _url(url ? std::move(*url) : API_URL()) {}

// Both the catalogue and the theme images pass through here before a request is created, so a
// scheme added here opens up for both. A plain http address matches neither branch and is refused.
bool ThemeDataManager::IsAllowedAddress(const std::string& url)
{
    const std::optional<Engine::Uri> uri = Engine::Uri::TryCreate(url);
    if (!uri)
        return false;
    if (uri->Scheme() == "https")
        return !uri->Host().empty();
    if (uri->IsFile())
    {
        // Without a streaming-assets folder no file is accepted, and a file address that names a
        // host is refused even if its path would fit.
        const std::filesystem::path folder = Engine::Application::streamingAssetsPath();
        return !folder.empty() && uri->Host().empty() && Engine::Path::IsInside(folder, uri->LocalPath());
    }
    return false;
}

// Entries are used without a null check because `_themes` is filled only from MakeTheme. Any new
// way of filling it must keep nulls out.
std::shared_ptr<ThemeData> ThemeDataManager::GetThemeById(const std::string& id) const
{
    if (!_themes)
        return nullptr;
    for (const auto& theme : *_themes)
        if (theme->themeId == id)
            return theme;
    return nullptr;
}

void ThemeDataManager::ProcessJsonData(const std::string& text)
{
    try
    {
        const Engine::Json json = Engine::ParseJson(text, {MaxBodyBytes, 32});
        if (!json.is_null() && !json.is_array())
            throw Engine::JsonException("The catalogue is not an array of themes.");
        // Null and an empty array are no error: `_themes` is left alone, and Load then returns the
        // earlier themes, or none if nothing was loaded before.
        if (json.is_null() || json.empty())
        {
            Engine::Debug::LogWarning("ThemeDataManager: No theme data found in JSON.");
            return;
        }
        // Built aside, so a throw at the third of five records leaves `_themes` as it was.
        std::vector<std::shared_ptr<ThemeData>> themes;
        for (const Engine::Json& record : json)
            themes.push_back(MakeTheme(record));
        _themes = std::move(themes);
        Engine::Debug::Log("ThemeDataManager: Successfully loaded " + std::to_string(_themes->size()) + " themes");
    }
    catch (const std::exception& e)
    {
        // Logged here for direct callers and rethrown; on the way through Load the same error is
        // logged a second time.
        Engine::Debug::LogError(std::string("ThemeDataManager: Error processing JSON data: ") + e.what());
        throw;
    }
}

// Uses members after the suspension, so the manager must still exist when the download ends.
Engine::Task<std::optional<std::vector<std::shared_ptr<ThemeData>>>> ThemeDataManager::Load(
    Engine::InScope /*scope*/, Engine::CancellationToken token)
{
    std::optional<std::vector<std::shared_ptr<ThemeData>>> result;
    if (!IsAllowedAddress(_url))
    {
        Engine::Debug::LogError("ThemeDataManager: Failed to load from URL: only https addresses and files in the "
                                "streaming assets are read");
        co_return result;
    }
    auto request = Engine::WebRequest::Get(_url);
    request->SetDownloadHandler(std::make_unique<Engine::DownloadHandlerBuffer>(MaxBodyBytes));
    try
    {
        auto send = request->SendWebRequest();
        auto wait = send.ToTask(token);
        co_await wait;
        if (request->result() == Engine::WebRequestResult::Success)
        {
            ProcessJsonData(request->text());
            // Copies the list but not the themes: the caller shares the objects with the manager,
            // and its list outlives ClearAll().
            result = _themes;
        }
        else
            Engine::Debug::LogError("ThemeDataManager: Failed to load from URL: " + request->error());
    }
    catch (const Engine::OperationCanceledException&)
    {
        Engine::Debug::Log("ThemeDataManager: Load operation was cancelled.");
    }
    catch (const std::exception& e)
    {
        Engine::Debug::LogError(std::string("ThemeDataManager: Exception during load: ") + e.what());
    }
    request->Dispose();
    co_return result;
}

}  // namespace Mosskit
