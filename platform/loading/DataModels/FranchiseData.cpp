/*
 * Turns theme JSON into colours, names and image settings, and resolves the theme's images into
 * sprites. A theme comes from caller text or from a named resource, with colours passing through
 * the hex converter in both directions. Image loads try the hosted address first, then an image id
 * in the same texture source, then built-in resources under a per-view folder. The texture source
 * is one process-wide setting shared by all themes. Textures and sprites of hosted backgrounds
 * stay with the theme until Dispose. The end of the code generates the default background file and
 * derives outline colours.
 */
#include "platform/loading/DataModels/FranchiseData.h"

#include <cctype>
#include <stdexcept>

#include "engine/core/Debug.h"
#include "engine/io/File.h"
#include "engine/scene/Resources.h"
#include "engine/scene/graphics/Texture2D.h"
#include "modelsdk/Cache/DataDiskCache.h"

namespace ZORVPlatform
{

Engine::Json HexStringColorConverter::Write(const Engine::Color& c, const Engine::JsonContext&) const
{
    // The squared length covers all four channels, so a colour with zero alpha but visible RGB is
    // still written as hex: (1, 0, 0, 0) gives d = 1. Only a colour practically equal to
    // transparent black becomes the empty text, which Read turns back into clear.
    const float d = c.r * c.r + c.g * c.g + c.b * c.b + c.a * c.a;
    if (d < 1e-10f)
    {
        return Engine::Json("");
    }
    return Engine::Json(Engine::ColorUtility::ToHtmlStringRGBA(c));
}

void HexStringColorConverter::Read(const Engine::Json& j, Engine::Color& color, const Engine::JsonContext&) const
{
    if (j.is_null())
    {
        color = Engine::Color::clear();
        return;
    }
    if (!j.is_string())
    {
        Engine::Detail::ThrowConvert(j, "Color");
    }
    std::string text = j.get<std::string>();
    if (text.empty())
    {
        color = Engine::Color::clear();
        return;
    }
    // With the '#' in front, the text can only be read as hex digits, not as a colour word: "red"
    // becomes "#red" and fails the digit check at 'r'.
    if (text.front() != '#')
    {
        text.insert(text.begin(), '#');
    }
    // The count leaves out the '#': "1E90FF" becomes "#1E90FF", 7 characters and 6 digits, which
    // is accepted, while 5 digits are refused.
    const size_t digits = text.size() - 1;
    bool hex = digits == 3 || digits == 4 || digits == 6 || digits == 8;
    for (size_t i = 1; hex && i < text.size(); ++i)
    {
        // isxdigit is undefined for negative values, which a plain char holding a non-ASCII byte
        // can have, hence the cast.
        hex = std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
    }
    // Parsing goes into a local, so a failed read leaves the caller's colour as it was.
    Engine::Color parsed;
    if (!hex || !Engine::ColorUtility::TryParseHtmlString(text, parsed))
    {
        throw Engine::JsonException("'" + j.get<std::string>() + "' is not a colour.");
    }
    color = parsed;
}

FranchiseData FranchiseData::FromJson(std::string_view json)
{
    return Engine::JsonConvert::DeserializeObject<FranchiseData>(json);
}

std::string FranchiseData::ToJson() const
{
    return Engine::JsonConvert::SerializeObject(*this);
}

namespace
{

// Sets no image names or hosted images, so image loads for this theme build their ids from
// ThemeName "Default" and then go on to the default file names.
FranchiseData BuiltInDefault()
{
    FranchiseData d;
    d.ThemeId = "default";
    d.ThemeName = "Default";
    d.PrimaryColor = {0.0f, 0.33f, 0.75f, 1.0f};
    d.SecondaryColor = {1.0f, 0.8f, 0.0f, 1.0f};
    d.ProgressBarColor = {0.0f, 0.6f, 0.2f, 1.0f};
    d.LoadingBarEmptyColor = {0.85f, 0.85f, 0.85f, 1.0f};
    d.LoadingBarFullColor = {0.0f, 0.6f, 0.2f, 1.0f};
    d.LoadingBackgroundColor = {1.0f, 1.0f, 1.0f, 1.0f};
    d.EopBackgroundColor = {0.95f, 0.95f, 0.95f, 1.0f};
    d.EopOutlineColor = {0.7f, 0.7f, 0.7f, 1.0f};
    d.EopOutlineThickness = 2.0f;
    d.ButtonOutlineColor = {0.2f, 0.2f, 0.2f, 1.0f};
    d.SliderHandleBottomColor = {0.0f, 0.33f, 0.75f, 1.0f};
    d.SliderHandleTopColor = {1.0f, 1.0f, 1.0f, 1.0f};
    d.SliderHandleSizeMultiplier = 1.0f;
    d.SideBarColor = {1.0f, 1.0f, 1.0f, 1.0f};
    d.PathCompleteColor = {0.0f, 0.6f, 0.2f, 1.0f};
    d.AssemblyPathBackgroundColor = {1.0f, 1.0f, 1.0f, 1.0f};
    d.AssemblyPathOutlineColor = {0.7f, 0.7f, 0.7f, 1.0f};
    d.CypBackgroundColor = {0.9f, 0.9f, 0.9f, 1.0f};
    d.BxLight = {1.0f, 1.0f, 1.0f, 1.0f};
    d.BxDark = {0.1f, 0.1f, 0.1f, 1.0f};
    return d;
}

std::string Lower(std::string s)
{
    for (char& c : s)
    {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

}  // namespace

FranchiseData FranchiseData::FromResources(const std::string& name)
{
    // An empty name and "none" in any case, such as "NONE", become "Default"; other names keep
    // their spelling, because the comparison below is exact.
    const std::string theme = (name.empty() || Lower(name) == "none") ? std::string("Default") : name;
    if (!Engine::Resources::IsSafeName(theme))
    {
        throw std::runtime_error("The theme name '" + theme + "' is not a resource name");
    }
    if (auto asset = Engine::Resources::LoadText("FranchiseDataAssets/" + theme))
    {
        const Engine::Json json = Engine::ParseJson(asset->text);
        FranchiseData data;
        // The theme may sit under a "FranchiseData" member or be the root object itself. It is
        // filled into a fresh object, so the colours of BuiltInDefault are not mixed in.
        const Engine::Json* inner = Engine::FindMember(json, "FranchiseData");
        Engine::JsonConvert::Populate(inner != nullptr ? *inner : json, data);
        return data;
    }
    // Reached only when the resource lookup found nothing, so a "Default" resource takes
    // precedence over the values in code.
    if (theme == "Default")
    {
        return BuiltInDefault();
    }
    throw std::runtime_error("The theme asset 'FranchiseDataAssets/" + theme + "' does not exist");
}

namespace
{

constexpr const char* kErrorTextureName = "image_load_error";

FranchiseData::TextureSource& TextureSourceSetting()
{
    // Built on first use and then shared; while it holds no function, CachedTexture reads the data
    // disk cache.
    static FranchiseData::TextureSource source;
    return source;
}

std::shared_ptr<Engine::Texture2D> CachedTexture(const std::string& key)
{
    // An installed source replaces the disk cache entirely, and its exceptions reach the caller
    // because the call is outside the try block.
    if (const auto& source = TextureSourceSetting())
    {
        return source(key);
    }
    // A data disk cache that cannot be opened (its folder cannot be made, another process holds
    // it) has no hosted image: the theme falls back to its built-in one.
    try
    {
        return VEXO::ModelSDK::DataDiskCache::Instance()->LoadTexture(key);
    }
    catch (const std::exception& error)
    {
        Engine::Debug::LogWarning("Theme image '" + key +
                                  "' not read from the data disk cache: " + error.what());
        return nullptr;
    }
}

bool Usable(const std::shared_ptr<Engine::Texture2D>& texture)
{
    return texture && texture->name != kErrorTextureName;
}

std::shared_ptr<Engine::Sprite> WholeSprite(std::shared_ptr<Engine::Texture2D> texture)
{
    // The size must be read before the texture is moved into the sprite on the next statement.
    const Engine::Rect rect(0.0f, 0.0f, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
    return Engine::Sprite::Create(std::move(texture), rect, Engine::Vector2(0.0f, 0.0f));
}

// Sets the two axes separately, so "RepeatU" tiles horizontally and clamps vertically. An unknown
// or empty mode matches no branch and leaves the texture's wrap modes unchanged.
void UpdateImageWrap(Engine::Texture2D& texture, const std::string& wrapMode)
{
    using W = Engine::TextureWrapMode;
    if (wrapMode == "RepeatU")
    {
        texture.wrapModeU = W::Repeat;
        texture.wrapModeV = W::Clamp;
    }
    else if (wrapMode == "RepeatV")
    {
        texture.wrapModeU = W::Clamp;
        texture.wrapModeV = W::Repeat;
    }
    else if (wrapMode == "RepeatUV")
    {
        texture.wrapModeU = W::Repeat;
        texture.wrapModeV = W::Repeat;
    }
    else if (wrapMode == "Clamp")
    {
        texture.wrapModeU = W::Clamp;
        texture.wrapModeV = W::Clamp;
    }
}

// A built-in image resource decoded into a sprite; none when there is no such image.
std::shared_ptr<Engine::Sprite> BuiltInSprite(const std::string& path)
{
    // The path with ".png" is tried before the bare path, so callers pass names without an
    // extension.
    auto asset = Engine::Resources::LoadText(path + ".png");
    if (!asset)
    {
        asset = Engine::Resources::LoadText(path);
    }
    if (!asset || asset->bytes.empty())
    {
        return nullptr;
    }
    auto texture = std::make_shared<Engine::Texture2D>(1, 1);
    if (!texture->LoadImage(asset->bytes))
    {
        return nullptr;
    }
    // Takes the last path segment: "StepViewFranchiseBackgrounds/gfx_steps_bg_grey" gives
    // "gfx_steps_bg_grey". Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    texture->name = path.substr(path.find_last_of('/') + 1);
    return WholeSprite(std::move(texture));
}

// One name: no folders, nothing that climbs out.
bool SafeImageName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && Engine::Resources::IsSafeName(name);
}

}  // namespace

void FranchiseData::SetTextureSource(TextureSource source)
{
    // Passing an empty function brings back the data disk cache.
    TextureSourceSetting() = std::move(source);
}

// The two slots are the theme's kept texture and sprite for one background, or null for images
// that are not kept. A null result tells the caller to go on to its built-in image.
std::shared_ptr<Engine::Sprite> FranchiseData::LoadHosted(const std::optional<HostedTexture>& hosted,
                                                          std::shared_ptr<Engine::Texture2D>* cachedTexture,
                                                          std::shared_ptr<Engine::Sprite>* cachedSprite) const
{
    if (!hosted || hosted->ImageUrl.empty())
    {
        return nullptr;
    }
    // Both slots must be filled for a hit; Dispose empties them, so the next call fetches the
    // image again.
    if (cachedTexture && cachedSprite && *cachedTexture && *cachedSprite)
    {
        return *cachedSprite;
    }
    auto texture = CachedTexture(hosted->ImageUrl);
    // The error texture is the cache's own, shared: never kept (nor destroyed) by a theme.
    if (!Usable(texture))
    {
        return nullptr;
    }
    if (!cachedTexture)
    {
        return WholeSprite(std::move(texture));
    }
    // Wrap modes are applied only to kept textures. The slot takes its own reference before the
    // texture is moved into the sprite.
    UpdateImageWrap(*texture, hosted->WrapMode);
    *cachedTexture = texture;
    *cachedSprite = WholeSprite(std::move(texture));
    return *cachedSprite;
}

std::shared_ptr<Engine::Sprite> FranchiseData::LoadBackgroundImage()
{
    if (auto sprite = LoadHosted(BackgroundTexture, &_backgroundTexture, &_backgroundSprite))
    {
        return sprite;
    }
    // With BackgroundTextureName "blue" this tries "blue", then "gfx_steps_bg_blue", then
    // "gfx_steps_bg_grey". The result is not kept, so each fallback call makes a new sprite.
    return LoadImage(BackgroundTextureName, "StepView", "gfx_steps_bg_", "gfx_steps_bg_grey");
}

std::shared_ptr<Engine::Sprite> FranchiseData::LoadCYPBackgroundImage()
{
    if (auto sprite = LoadHosted(CypBackgroundTexture, &_cypBackgroundTexture, &_cypBackgroundSprite))
    {
        return sprite;
    }
    return LoadImage(CypBackgroundImageName, "CYP", "gfx_background_", "gfx_background_default");
}

std::shared_ptr<Engine::Sprite> FranchiseData::LoadHoymBackgroundImage()
{
    if (auto sprite = LoadHosted(HoymBackgroundTexture, &_hoymBackgroundTexture, &_hoymBackgroundSprite))
    {
        return sprite;
    }
    // The fallback goes through the whole step-view load, including its hosted image, which then
    // lands in the step-view slots and not in the Hoym ones.
    return LoadBackgroundImage();
}

std::shared_ptr<Engine::Sprite> FranchiseData::LoadProgressBarTexture()
{
    if (auto sprite = LoadHosted(ProgressBarTexture, nullptr, nullptr))
    {
        return sprite;
    }
    // With both the prefix and the default empty, an unset name looks for an image named like the
    // theme, and no image gives null.
    return LoadImage(ProgressBarTextureName, "StepView", "", "");
}

std::shared_ptr<Engine::Sprite> FranchiseData::LoadSliderHandleTexture()
{
    if (auto sprite = LoadHosted(SliderHandleTexture, nullptr, nullptr))
    {
        return sprite;
    }
    return LoadImage(SliderHandleTextureName, "StepView", "", "");
}

std::shared_ptr<Engine::Sprite> FranchiseData::LoadImage(std::string imageID, const std::string& folderPrefix,
                                                         const std::string& filePrefix,
                                                         const std::string& defaultFileName) const
{
    if (imageID.empty())
    {
        imageID = filePrefix + ThemeName;
    }
    // Still empty here only when both the prefix and ThemeName are empty; then the default file is
    // the one candidate left.
    if (!imageID.empty())
    {
        if (auto texture = CachedTexture(imageID); Usable(texture))
        {
            return WholeSprite(std::move(texture));
        }
    }
    const std::string folder = folderPrefix + "FranchiseBackgrounds/";
    std::vector<std::string> names;
    if (SafeImageName(imageID))
    {
        names.push_back(imageID);
        // Lets a theme give the short id without the view's file prefix; the plain id has
        // priority.
        if (!filePrefix.empty() && SafeImageName(filePrefix + imageID))
        {
            names.push_back(filePrefix + imageID);
        }
    }
    else if (!imageID.empty())
    {
        // An unusable id only costs a warning; the default file is still tried.
        Engine::Debug::LogWarning("Theme image id '" + imageID + "' is not a resource name");
    }
    if (!defaultFileName.empty())
    {
        names.push_back(defaultFileName);
    }
    for (const auto& name : names)
    {
        if (auto sprite = BuiltInSprite(folder + name))
        {
            return sprite;
        }
    }
    return nullptr;
}

std::map<std::string, std::vector<std::uint8_t>> DefaultThemeImageFiles::Files()
{
    // One plain colour: the step camera tiles a background image in its default repeat wrap mode,
    // which leaves a plain image the same at any size.
    constexpr int size = 4;
    const Engine::Color grey(0.93f, 0.93f, 0.95f, 1.0f);
    Engine::Texture2D texture(size, size, Engine::TextureFormat::RGBA32, false);
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            texture.SetPixel(x, y, grey);
        }
    }
    // Pixel writes are applied before the texture is encoded to PNG.
    texture.Apply();
    return {{"StepViewFranchiseBackgrounds/gfx_steps_bg_grey.png", texture.EncodeToPNG()}};
}

bool DefaultThemeImageFiles::WriteTo(const std::filesystem::path& root)
{
    return Engine::File::WriteFilesUnder(root, Files());
}

void FranchiseData::Dispose()
{
    // Loops over the members' addresses, so reset clears the theme's own slots. Empty slots are
    // skipped, which makes a second call harmless.
    for (auto* texture : {&_backgroundTexture, &_cypBackgroundTexture, &_hoymBackgroundTexture})
    {
        if (*texture)
        {
            (*texture)->ReleaseAsset();
            texture->reset();
        }
    }
    for (auto* sprite : {&_backgroundSprite, &_cypBackgroundSprite, &_hoymBackgroundSprite})
    {
        if (*sprite)
        {
            (*sprite)->ReleaseAsset();
            sprite->reset();
        }
    }
}

// lum is the weighted luma of the RGB channels, not the HSV value, which is computed into v and
// dropped.
OutlineColorData::OutlineColorData(const Engine::Color& c) : color(c), lum(GetLuma(c))
{
    float v = 0;
    Engine::Color::RGBToHSV(c, hue, sat, v);
}

float OutlineColorData::GetLuma(const Engine::Color& c)
{
    // The weights add up to 1, so white gives 1; (1, 0.8, 0) gives 0.21 + 0.576 = 0.786. Alpha
    // plays no part.
    return 0.21f * c.r + 0.72f * c.g + 0.07f * c.b;
}

Engine::Color OutlineColorData::MakeColor(float h, float l)
{
    // The last argument turns on HDR output, so values above 1 are not clamped: h = 0 and l = 2
    // give red 2, green 0, blue 0.
    Engine::Color c = Engine::Color::HSVToRGB(h, 1.0f, l, true);
    c.a = 1.0f;
    return c;
}

}  // namespace ZORVPlatform
