#pragma once

// One product-line theme (colours, images, music) as read from theme JSON, and the small colour records.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/JsonConverters.h"
#include "engine/io/JsonSerializer.h"
#include "engine/scene/graphics/Color.h"

namespace Engine
{
class Sprite;
class Texture2D;
}  // namespace Engine

namespace ZORVPlatform
{

// Colours of theme JSON as hex texts: read "RGB", "RGBA", "RRGGBB" or "RRGGBBAA" with or without '#';
// an empty text (or null) is transparent black. Written as "RRGGBBAA", transparent black as "".
// A text that is not a colour fails the read.
struct HexStringColorConverter
{
    Engine::Json Write(const Engine::Color& color, const Engine::JsonContext&) const;
    void Read(const Engine::Json& j, Engine::Color& color, const Engine::JsonContext&) const;
};

struct HostedTexture
{
    std::string ImageUrl;
    std::string WrapMode;

    bool operator==(const HostedTexture&) const = default;
};
ZORV_JSON_FIELDS(HostedTexture, ImageUrl, WrapMode)

struct FranchiseData
{
    std::string ThemeId;
    std::string ThemeName;
    Engine::Color PrimaryColor = Engine::Color::clear();
    Engine::Color SecondaryColor = Engine::Color::clear();
    Engine::Color ProgressBarColor = Engine::Color::clear();
    std::string BackgroundTextureName;
    std::optional<HostedTexture> BackgroundTexture;
    Engine::Color LoadingBarEmptyColor = Engine::Color::clear();
    Engine::Color LoadingBarFullColor = Engine::Color::clear();
    Engine::Color LoadingBackgroundColor = Engine::Color::clear();
    Engine::Color EopBackgroundColor = Engine::Color::clear();
    Engine::Color EopOutlineColor = Engine::Color::clear();
    float EopOutlineThickness = 0;
    Engine::Color ButtonOutlineColor = Engine::Color::clear();
    Engine::Color SliderHandleBottomColor = Engine::Color::clear();
    Engine::Color SliderHandleTopColor = Engine::Color::clear();
    std::string ProgressBarTextureName;
    std::optional<HostedTexture> ProgressBarTexture;
    std::string SliderHandleTextureName;
    std::optional<HostedTexture> SliderHandleTexture;
    float SliderHandleSizeMultiplier = 0;
    bool HasMusic = false;
    Engine::Color SideBarColor = Engine::Color::clear();
    Engine::Color PathCompleteColor = Engine::Color::clear();
    Engine::Color AssemblyPathBackgroundColor = Engine::Color::clear();
    Engine::Color AssemblyPathOutlineColor = Engine::Color::clear();
    Engine::Color CypBackgroundColor = Engine::Color::clear();
    std::string CypBackgroundImageName;
    std::optional<HostedTexture> CypBackgroundTexture;
    std::optional<HostedTexture> HoymBackgroundTexture;
    std::string AmbientMusic;
    Engine::Color BxLight = Engine::Color::clear();
    Engine::Color BxDark = Engine::Color::clear();

    virtual ~FranchiseData() = default;
    FranchiseData() = default;
    FranchiseData(const FranchiseData&) = default;
    FranchiseData& operator=(const FranchiseData&) = default;

    static auto JsonFields()
    {
        using F = FranchiseData;
        constexpr HexStringColorConverter hex{};
        return std::tuple{Engine::Field("ThemeId", &F::ThemeId),
                          Engine::Field("ThemeName", &F::ThemeName),
                          Engine::Field("PrimaryColor", &F::PrimaryColor, hex),
                          Engine::Field("SecondaryColor", &F::SecondaryColor, hex),
                          Engine::Field("ProgressBarColor", &F::ProgressBarColor, hex),
                          Engine::Field("BackgroundTextureName", &F::BackgroundTextureName),
                          Engine::Field("BackgroundTexture", &F::BackgroundTexture),
                          Engine::Field("LoadingBarEmptyColor", &F::LoadingBarEmptyColor, hex),
                          Engine::Field("LoadingBarFullColor", &F::LoadingBarFullColor, hex),
                          Engine::Field("LoadingBackgroundColor", &F::LoadingBackgroundColor, hex),
                          Engine::Field("EopBackgroundColor", &F::EopBackgroundColor, hex),
                          Engine::Field("EopOutlineColor", &F::EopOutlineColor, hex),
                          Engine::Field("EopOutlineThickness", &F::EopOutlineThickness),
                          Engine::Field("ButtonOutlineColor", &F::ButtonOutlineColor, hex),
                          Engine::Field("SliderHandleBottomColor", &F::SliderHandleBottomColor, hex),
                          Engine::Field("SliderHandleTopColor", &F::SliderHandleTopColor, hex),
                          Engine::Field("ProgressBarTextureName", &F::ProgressBarTextureName),
                          Engine::Field("ProgressBarTexture", &F::ProgressBarTexture),
                          Engine::Field("SliderHandleTextureName", &F::SliderHandleTextureName),
                          Engine::Field("SliderHandleTexture", &F::SliderHandleTexture),
                          Engine::Field("SliderHandleSizeMultiplier", &F::SliderHandleSizeMultiplier),
                          Engine::Field("HasMusic", &F::HasMusic),
                          Engine::Field("SideBarColor", &F::SideBarColor, hex),
                          Engine::Field("PathCompleteColor", &F::PathCompleteColor, hex),
                          Engine::Field("AssemblyPathBackgroundColor", &F::AssemblyPathBackgroundColor, hex),
                          Engine::Field("AssemblyPathOutlineColor", &F::AssemblyPathOutlineColor, hex),
                          Engine::Field("CypBackgroundColor", &F::CypBackgroundColor, hex),
                          Engine::Field("CypBackgroundImageName", &F::CypBackgroundImageName),
                          Engine::Field("CypBackgroundTexture", &F::CypBackgroundTexture),
                          Engine::Field("HoymBackgroundTexture", &F::HoymBackgroundTexture),
                          Engine::Field("AmbientMusic", &F::AmbientMusic),
                          Engine::Field("BxLight", &F::BxLight, hex),
                          Engine::Field("BxDark", &F::BxDark, hex)};
    }

    // Throws Engine::JsonException for text that is not a theme.
    static FranchiseData FromJson(std::string_view json);
    std::string ToJson() const;

    // The built-in theme "FranchiseDataAssets/<name>" of the resources; an empty name or "none" (any
    // case) is "Default". The "Default" theme is built in when no resource replaces it; any other
    // missing theme throws std::runtime_error.
    static FranchiseData FromResources(const std::string& name);
    static FranchiseData Default() { return FromResources("Default"); }

    // The theme's images as sprites over the whole image, pivot at the bottom-left corner. A hosted
    // image (its ImageUrl in the data disk cache) comes first; when it is missing or does not decode,
    // the built-in image (below). The three backgrounds keep their texture and sprite until Dispose
    // (a second call gives the same sprite); progress bar and slider handle make a new sprite per
    // call. None when no image exists.
    std::shared_ptr<Engine::Sprite> LoadBackgroundImage();
    std::shared_ptr<Engine::Sprite> LoadProgressBarTexture();
    std::shared_ptr<Engine::Sprite> LoadSliderHandleTexture();
    std::shared_ptr<Engine::Sprite> LoadCYPBackgroundImage();
    // Without a hosted image: the step-view background.
    std::shared_ptr<Engine::Sprite> LoadHoymBackgroundImage();
    // Destroys the kept textures and sprites.
    virtual void Dispose();

    // A built-in image: the resource "<folderPrefix>FranchiseBackgrounds/<imageID>" (imageID empty:
    // filePrefix + ThemeName), else ".../<filePrefix><imageID>", else ".../<defaultFileName>"; an
    // image of that id in the data disk cache comes first. Ids from content must be single safe names.
    std::shared_ptr<Engine::Sprite> LoadImage(std::string imageID, const std::string& folderPrefix,
                                              const std::string& filePrefix, const std::string& defaultFileName) const;

    // Where hosted images come from: by default the data disk cache's texture for the address (its
    // error texture "image_load_error" when the address is not stored or does not decode).
    using TextureSource = std::function<std::shared_ptr<Engine::Texture2D>(const std::string& key)>;
    static void SetTextureSource(TextureSource source);

private:
    std::shared_ptr<Engine::Sprite> LoadHosted(const std::optional<HostedTexture>& hosted,
                                               std::shared_ptr<Engine::Texture2D>* cachedTexture,
                                               std::shared_ptr<Engine::Sprite>* cachedSprite) const;

    std::shared_ptr<Engine::Texture2D> _backgroundTexture;
    std::shared_ptr<Engine::Sprite> _backgroundSprite;
    std::shared_ptr<Engine::Texture2D> _cypBackgroundTexture;
    std::shared_ptr<Engine::Sprite> _cypBackgroundSprite;
    std::shared_ptr<Engine::Texture2D> _hoymBackgroundTexture;
    std::shared_ptr<Engine::Sprite> _hoymBackgroundSprite;
};

// The built-in theme images made by our own code: the step view's default background
// "StepViewFranchiseBackgrounds/gfx_steps_bg_grey", a plain light grey (0.93, 0.93, 0.95).
// `zorv-tool resources write` writes them into resources/ so that the checked-in copies can be
// written again and checked.
struct DefaultThemeImageFiles
{
    // Resource paths with their extension ("StepViewFranchiseBackgrounds/gfx_steps_bg_grey.png")
    // and their PNG bytes.
    static std::map<std::string, std::vector<std::uint8_t>> Files();
    static bool WriteTo(const std::filesystem::path& root);
};

struct OutlineColorData
{
    Engine::Color color;
    float hue = 0;
    float lum = 0;
    float sat = 0;

    OutlineColorData() = default;
    explicit OutlineColorData(const Engine::Color& c);

    // 0.21 R + 0.72 G + 0.07 B.
    static float GetLuma(const Engine::Color& c);
    // Hue h, saturation 1, value l (above 1 allowed), alpha 1.
    static Engine::Color MakeColor(float h, float l);
};

}  // namespace ZORVPlatform
