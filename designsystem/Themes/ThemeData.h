/*
 * Holds a theme as a tree of optional parts: a theme owns its enrichment, which owns colours and
 * images, down to single colour pairs. The classes own their parts through shared pointers, while
 * the interface getters return plain pointers and references into the same objects. Such a pointer
 * is null when the part is absent, and it stays valid only while some owner keeps the part. Most
 * fields are public and filled by the JSON reader; ColorPairData hides its fields because each
 * string and its parsed colour must change together.
 */
#pragma once
// Product themes of the theme catalogue: titles, image references, the retired flag and an
// optional enrichment with dark and light colour pairs and two images. Each model class is read
// through a read-only interface of the same shape.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/Task.h"
#include "engine/scene/graphics/Color.h"
#include "engine/scene/graphics/Texture2D.h"

namespace Mosskit
{

// Only the strings are visible here; the parsed colours are reached through ColorPairData.
class IColorPairData
{
public:
    virtual ~IColorPairData() = default;
    virtual const std::string& Dark() const = 0;
    virtual const std::string& Light() const = 0;
};

// Either pair may be null on its own, so a reader checks both.
class IColorSetData
{
public:
    virtual ~IColorSetData() = default;
    virtual const IColorPairData* Content() const = 0;
    virtual const IColorPairData* Layer() const = 0;
};

// The object can exist with both sets null: a "ThemeColors" record of {} produces exactly that.
class IThemeColorsData
{
public:
    virtual ~IThemeColorsData() = default;
    virtual const IColorSetData* Bx() const = 0;
    virtual const IColorSetData* Identity() const = 0;
};

// Absent values read as empty strings. Loading the picture is not part of this interface; it
// belongs to ImageData.
class IImageData
{
public:
    virtual ~IImageData() = default;
    virtual const std::string& ImageUrl() const = 0;
    virtual const std::string& TabletChipPosition() const = 0;
};

// Absence has two forms here: a null pointer for the colours and the two images, an empty string
// for the two addresses.
class IEnrichmentData
{
public:
    virtual ~IEnrichmentData() = default;
    virtual const IThemeColorsData* ThemeColors() const = 0;
    virtual const IImageData* Flourish() const = 0;
    virtual const IImageData* Character() const = 0;
    virtual const std::string& LogoImageUrl() const = 0;
    virtual const std::string& CombinedCardImageUrl() const = 0;
    virtual bool IsEmpty() const = 0;
};

class IThemeData
{
public:
    virtual ~IThemeData() = default;
    virtual const std::string& Title() const = 0;
    virtual const std::string& TrackingTitle() const = 0;
    virtual const std::string& PrimaryImage() const = 0;
    virtual const std::string& ThemeId() const = 0;
    virtual const std::string& CardImage() const = 0;
    virtual const std::string& LogoImage() const = 0;
    virtual bool IsRetired() const = 0;
    // Null when the record has no enrichment and also when it has one without content, so a theme
    // from the JSON reader does not return an empty enrichment at the time it is read.
    virtual const IEnrichmentData* Enrichment() const = 0;
};

/// A dark and a light colour as hex strings. The strings are checked when they are set: a
/// malformed one logs a warning once and reads as the fallback (black for dark, white for light).
class ColorPairData : public IColorPairData
{
public:
    ColorPairData() = default;
    // Runs both setters, so an empty string on either side logs a warning and takes that side's
    // fallback.
    ColorPairData(std::string dark, std::string light);

    const std::string& Dark() const override { return _dark; }
    const std::string& Light() const override { return _light; }
    // A rejected value is still kept: after SetDark("red"), Dark() returns "red" while DarkColor()
    // is black.
    void SetDark(std::string value);
    void SetLight(std::string value);
    Engine::Color DarkColor() const { return _darkColor; }
    Engine::Color LightColor() const { return _lightColor; }

private:
    std::string _dark;
    std::string _light;
    // These two defaults equal the fallbacks in ThemeData.cpp, so a default-constructed pair reads
    // as black and white without a warning. Change both places together.
    Engine::Color _darkColor{0.0f, 0.0f, 0.0f, 1.0f};
    Engine::Color _lightColor{1.0f, 1.0f, 1.0f, 1.0f};
};

class ColorSetData : public IColorSetData
{
public:
    const IColorPairData* Content() const override { return content.get(); }
    const IColorPairData* Layer() const override { return layer.get(); }
    std::shared_ptr<ColorPairData> content;
    std::shared_ptr<ColorPairData> layer;
};

class ThemeColorsData : public IThemeColorsData
{
public:
    const IColorSetData* Bx() const override { return bx.get(); }
    const IColorSetData* Identity() const override { return identity.get(); }
    std::shared_ptr<ColorSetData> bx;
    std::shared_ptr<ColorSetData> identity;
};

class ImageData : public IImageData
{
public:
    const std::string& ImageUrl() const override { return imageUrl; }
    const std::string& TabletChipPosition() const override { return tabletChipPosition; }
    std::string imageUrl;
    std::string tabletChipPosition;

    /// The image as a texture; none (with a log line) for an empty or refused address, a failed
    /// download, a body over the size bound or a cancellation.
    Engine::Task<std::shared_ptr<Engine::Texture2D>> LoadImageAsync(Engine::CancellationToken token = {}) const;
};

class EnrichmentData : public IEnrichmentData
{
public:
    const IThemeColorsData* ThemeColors() const override { return themeColors.get(); }
    const IImageData* Flourish() const override { return flourish.get(); }
    const IImageData* Character() const override { return character.get(); }
    const std::string& LogoImageUrl() const override { return logoImageUrl; }
    const std::string& CombinedCardImageUrl() const override { return combinedCardImageUrl; }
    bool IsEmpty() const override;

    std::shared_ptr<ThemeColorsData> themeColors;
    std::shared_ptr<ImageData> flourish;
    std::shared_ptr<ImageData> character;
    std::string logoImageUrl;
    std::string combinedCardImageUrl;
};

class ThemeData : public IThemeData
{
public:
    const std::string& Title() const override { return title; }
    const std::string& TrackingTitle() const override { return trackingTitle; }
    const std::string& PrimaryImage() const override { return primaryImage; }
    const std::string& ThemeId() const override { return themeId; }
    const std::string& CardImage() const override { return cardImage; }
    const std::string& LogoImage() const override { return logoImage; }
    bool IsRetired() const override { return isRetired; }
    const IEnrichmentData* Enrichment() const override { return enrichment.get(); }

    std::string title;
    std::string trackingTitle;
    std::string primaryImage;
    // Neither required nor checked for uniqueness; a record without it gives an empty string.
    std::string themeId;
    std::string cardImage;
    std::string logoImage;
    // Stays false when the record lacks the flag, so such a theme counts as active.
    bool isRetired = false;
    std::shared_ptr<EnrichmentData> enrichment;
};

// The list may hold null entries: the lookup and the active filter skip them, but Count() and
// Themes() include them. With a current theme, a null and a retired theme, Count() is 3 and
// GetActiveThemes() holds one.
class ThemeDataCollection
{
public:
    std::vector<std::shared_ptr<ThemeData>> themes;
    const std::vector<std::shared_ptr<ThemeData>>& Themes() const { return themes; }
    std::shared_ptr<ThemeData> FindByThemeId(const std::string& id) const;
    std::vector<std::shared_ptr<ThemeData>> GetActiveThemes() const;
    int Count() const { return static_cast<int>(themes.size()); }
};

}  // namespace Mosskit
