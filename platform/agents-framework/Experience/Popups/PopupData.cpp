/*
 * Fills a popup's data from its JSON asset, one member at a time, through small typed readers. A
 * value the readers cannot use does not stop the load: the member keeps its default or stays
 * without its asset, and the enum, integer and resource readers log a warning with the asset's
 * name. Pictures, sounds and templates share one path reader, which yields an empty path for a
 * name it refuses, and an empty path means no asset. The enum names are matched by their position
 * in two tables, so these tables must follow the order of the enumerations.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "engine/core/Debug.h"
#include "platform/agents-framework/Experience/Popups/IPopupManagerControl.h"

namespace ZORVPlatform::Agents::PopupManager
{

namespace
{

// ReadEnum casts a position in this table to the enumeration, so the order carries the meaning:
// "Secondary" at index 1 and the number 1 in the JSON give the same style. Inserting or moving a
// name shifts what follows it.
constexpr std::array<std::string_view, 18> ColorStyleNames = {
    "Primary",      "Secondary",         "Emphasis",          "Accent",     "Negative",
    "Konvo",        "TonalOnDark",       "TonalOnLight",      "TonalOnWhite", "TransparentOnLight",
    "TransparentOnDark", "SecondaryOnWhite", "KonvoStrong",   "KonvoSecondaryOnDefault", "Positive",
    "KonvoPrimary", "ThemedPrimary",     "ThemedSecondary"};
constexpr std::array<std::string_view, 4> AppearanceNames = {"Elevated", "ElevatedNoShadow", "Filled", "Round"};

// An enumeration member by name or number; anything else keeps the default (with a warning).
template <class E, std::size_t N>
void ReadEnum(const Engine::Json& json, const char* key, const std::array<std::string_view, N>& names, E& value,
              const std::string& asset)
{
    const Engine::Json* member = Engine::FindMember(json, key);
    // An absent key is normal and keeps the default without a warning; the warning below is for a
    // value that is present but unusable.
    if (member == nullptr)
        return;
    if (member->is_string())
    {
        const std::string text = member->get<std::string>();
        for (std::size_t i = 0; i < N; ++i)
        {
            // The match is exact, case included: "filled" does not find "Filled" and ends in the
            // warning.
            if (names[i] == text)
            {
                value = static_cast<E>(i);
                return;
            }
        }
    }
    else if (member->is_number_integer())
    {
        const auto n = member->get<long long>();
        // The range is checked before the cast. With the four appearances, 3 is taken as Round,
        // while 4 and -1 fall through to the warning.
        if (n >= 0 && static_cast<std::size_t>(n) < N)
        {
            value = static_cast<E>(n);
            return;
        }
    }
    Engine::Debug::LogWarning("Popup data " + asset + ": " + key + " is not a known value");
}

// A value of another type is passed over silently and the default stays, unlike in ReadEnum and
// ReadInt, which warn.
void ReadString(const Engine::Json& json, const char* key, std::string& value)
{
    if (const Engine::Json* m = Engine::FindMember(json, key); m != nullptr && m->is_string())
        value = m->get<std::string>();
}
template <class T>
void ReadNumber(const Engine::Json& json, const char* key, T& value)
{
    if (const Engine::Json* m = Engine::FindMember(json, key); m != nullptr && m->is_number())
        value = m->get<T>();
}
// A whole number within the range of int; anything else keeps the default (with a warning).
void ReadInt(const Engine::Json& json, const char* key, int& value, const std::string& asset)
{
    const Engine::Json* member = Engine::FindMember(json, key);
    if (member == nullptr)
        return;
    if (member->is_number())
    {
        // Read as a double so that 5.0 counts as 5, while 2.5 is refused. Both int limits are
        // exact in a double, and they are tested before the cast because converting a value
        // outside them is undefined behaviour.
        const double n = member->get<double>();
        if (std::isfinite(n) && n == std::floor(n) &&
            n >= static_cast<double>(std::numeric_limits<int>::min()) &&
            n <= static_cast<double>(std::numeric_limits<int>::max()))
        {
            value = static_cast<int>(n);
            return;
        }
    }
    Engine::Debug::LogWarning("Popup data " + asset + ": " + key + " is not a whole number in range");
}
void ReadBool(const Engine::Json& json, const char* key, bool& value)
{
    if (const Engine::Json* m = Engine::FindMember(json, key); m != nullptr && m->is_boolean())
        value = m->get<bool>();
}
// A resource path, only when it is a safe relative name.
std::string ReadPath(const Engine::Json& json, const char* key, const std::string& asset)
{
    std::string path;
    // An absent key or a value that is not a string leaves the path empty, which callers take as
    // "no asset" without a further warning.
    ReadString(json, key, path);
    if (!path.empty() && !Engine::Resources::IsSafeName(path))
    {
        Engine::Debug::LogWarning("Popup data " + asset + ": " + key + " is not a resource name");
        return {};
    }
    return path;
}
std::shared_ptr<Engine::Sprite> ReadSprite(const Engine::Json& json, const char* key, const std::string& asset)
{
    const std::string path = ReadPath(json, key, asset);
    if (path.empty())
        return nullptr;
    auto texture = Engine::Resources::LoadObject<Engine::Texture2D>(path);
    if (!texture)
    {
        Engine::Debug::LogWarning("Popup data " + asset + ": no picture " + path);
        return nullptr;
    }
    // Clamped, as sprite pictures are: drawn larger than its pixels, an edge does not blend in the
    // opposite one.
    texture->SetWrapMode(Engine::TextureWrapMode::Clamp);
    // The sprite covers the whole picture with its pivot in the centre: a 512 by 256 texture gives
    // the rectangle (0, 0, 512, 256).
    auto sprite = Engine::Sprite::Create(
        texture, Engine::Rect(0.0f, 0.0f, static_cast<float>(texture->width()), static_cast<float>(texture->height())),
        {0.5f, 0.5f});
    // The name is the last part of the path: "Popups/Sad" gives "Sad". Without a slash the search
    // returns npos, and npos + 1 wraps to 0, so the whole path is the name.
    sprite->name = path.substr(path.find_last_of('/') + 1);
    return sprite;
}
std::shared_ptr<Engine::AudioClip> ReadClip(const Engine::Json& json, const char* key, const std::string& asset)
{
    const std::string path = ReadPath(json, key, asset);
    if (path.empty())
        return nullptr;
    auto clip = Engine::Resources::LoadObject<Engine::AudioClip>(path);
    if (!clip)
        Engine::Debug::LogWarning("Popup data " + asset + ": no sound " + path);
    return clip;
}
Engine::GameObject* ReadTemplate(const Engine::Json& json, const char* key, const std::string& asset)
{
    const std::string path = ReadPath(json, key, asset);
    if (path.empty())
        return nullptr;
    Engine::GameObject* templet = Engine::Resources::LoadTemplate(path);
    if (templet == nullptr)
        Engine::Debug::LogWarning("Popup data " + asset + ": no template " + path);
    return templet;
}

}  // namespace

// Strings, numbers, flags and enumerations are written over the current values just when the JSON
// has a usable one. Sprites, clips and templates are assigned in any case, so an absent key sets
// these to null.
void PopupData::FromJson(const Engine::Json& json)
{
    const std::string asset = name;
    ReadInt(json, "Priority", Priority, asset);
    Templet = ReadTemplate(json, "Templet", asset);
    ReadString(json, "PrimaryButtonTerm", PrimaryButtonTerm);
    ReadString(json, "PrimaryButtonCustomText", PrimaryButtonCustomText);
    ReadEnum(json, "PrimaryButtonColorStyle", ColorStyleNames, PrimaryButtonColorStyle, asset);
    ReadEnum(json, "PrimaryButtonAppearance", AppearanceNames, PrimaryButtonAppearance, asset);
    ReadString(json, "SecondaryButtonTerm", SecondaryButtonTerm);
    ReadString(json, "SecondaryButtonCustomText", SecondaryButtonCustomText);
    ReadEnum(json, "SecondaryButtonColorStyle", ColorStyleNames, SecondaryButtonColorStyle, asset);
    ReadEnum(json, "SecondaryButtonAppearance", AppearanceNames, SecondaryButtonAppearance, asset);
    ReadString(json, "TitleTerm", TitleTerm);
    ReadString(json, "TitleCustomText", TitleCustomText);
    ReadString(json, "DescriptionTerm", DescriptionTerm);
    ReadString(json, "DescriptionCustomText", DescriptionCustomText);
    Image = ReadSprite(json, "Image", asset);
    OverrideImageLandscape = ReadSprite(json, "OverrideImageLandscape", asset);
    ReadNumber(json, "maxHeight", maxHeight);
    ReadNumber(json, "minHeight", minHeight);
    // A negative height counts as none: -50 becomes 0, and 120 stays as it is.
    maxHeight = std::max(0.0f, maxHeight);
    minHeight = std::max(0.0f, minHeight);
    ReadBool(json, "noMargin", noMargin);
    ContentImageTemplet = ReadTemplate(json, "ContentImageTemplet", asset);
    ReadBool(json, "ClearQueueToggle", ClearQueueToggle);
    PrimaryButtonClick = ReadClip(json, "PrimaryButtonClick", asset);
    SecondaryButtonClick = ReadClip(json, "SecondaryButtonClick", asset);
    CloseButtonClick = ReadClip(json, "CloseButtonClick", asset);
    ReadBool(json, "OverrideBackgroundColorStyle", OverrideBackgroundColorStyle);
    ReadEnum(json, "BackgroundColorStyle", ColorStyleNames, BackgroundColorStyle, asset);
}

}  // namespace ZORVPlatform::Agents::PopupManager
