#pragma once
// The design system's shared resource asset ("MossKitDefaultResources"): icon, spinner and knob
// sprites, the speech-bubble pointer and the default font, and the look-ups that turn size,
// appearance and colour-style tokens into the geometry and panel options of controls. Sizes are
// in points.

#include <array>
#include <memory>
#include <string>
#include <utility>

#include "designsystem/Effects/StylizedPanelOptions.h"
#include "designsystem/Foundation/ColorConfigurations.h"
#include "designsystem/Foundation/Tokens.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Resources.h"
#include "engine/scene/graphics/Texture2D.h"

namespace Mosskit
{

// Every icon of `Types::Icon` but None, with the field that holds its sprite.
#define MOSSKIT_ICON_SPRITES(X)                                                                                     \
    X(AddBuilder, IconAddBuilder) X(ArrowLeft, IconArrowLeft) X(ArrowDown, IconArrowDown) X(ArrowUp, IconArrowUp)   \
    X(ArrowRight, IconArrowRight) X(ArrowsRotate, IconArrowsRotate) X(Bag, IconBag) X(Close, IconClose)            \
    X(ElementList, IconElementList) X(Gear, IconGear) X(HappyBrick, IconHappyBrick) X(Hourglass, IconHourglass)    \
    X(House, IconHouse) X(Lock, IconLock) X(MediaPause, IconMediaPause) X(Checkmark, IconCheckmark) X(Pen, IconPen) \
    X(StartOver, IconStartOver) X(ChevronArrowLeft, IconChevronArrowLeft)                                          \
    X(ChevronArrowRight, IconChevronArrowRight) X(ChevronArrowUp, IconChevronArrowUp)                              \
    X(ChevronArrowDown, IconChevronArrowDown) X(DeleteLeft, IconDeleteLeft) X(Away, IconAway)                      \
    X(BagFlat, IconBagFlat) X(BagsTwo, IconBagsTwo) X(BagsWide, IconBagsWide)                                      \
    X(BrickComboSideSolidOff, IconBrickComboSideSolidOff) X(BrickComboSideSolidOn, IconBrickComboSideSolidOn)      \
    X(KonvoHappy, IconKonvoHappy) X(CheckedWhite, IconCheckedWhite) X(Crown, IconCrown)                            \
    X(HouseHappy, IconHouseHappy) X(LooseBricks, IconLooseBricks) X(MusicNote, IconMusicNote)                      \
    X(MusicNoteSlash, IconMusicNoteSlash) X(Questionmark, IconQuestionmark) X(VolumeHigh, IconVolumeHigh)          \
    X(VolumeSlash, IconVolumeSlash) X(ModalMenuHappy, IconHappyModalMenu) X(MediaPauseSolid, IconMediaPauseSolid)  \
    X(MediaPlaySolid, IconMediaPlaySolid) X(Subtitle, IconSubtitleOn) X(SubtitleSlash, IconSubtitleOff)            \
    X(Restart, IconMediaRestart) X(Wrench, IconWrench) X(Camera, IconCamera) X(Trash, IconTrash)                   \
    X(ArrowDownLine, ArrowDownLine) X(ModelExplorer, ModelExplorer) X(Picture, Picture)                           \
    X(MissingBrick, MissingBrick) X(BrickDetails, BrickDetails)

class MossKitResources : public Engine::DataAsset
{
public:
    /// The resource name of the shared asset.
    static constexpr const char* ResourceName = "MossKitDefaultResources";

    struct SpriteData
    {
        /// Degrees about the view axis.
        float Rotation = 0.0f;
        float DefaultWidth = 20.0f;
        std::shared_ptr<Engine::Sprite> Sprite;
        std::array<float, 4> OffsetsTopRightLeftBottom{};

        bool HasSprite() const { return Sprite != nullptr; }
        /// (width, width × height / width) of the sprite turned by `Rotation`; (0, 0) without a sprite.
        Engine::Vector2 FitSpriteDataInWidth(float width) const;
        /// (height × width / height, height) of the turned sprite; (0, 0) without a sprite.
        Engine::Vector2 FitSpriteDataInHeight(float height) const;
    };

    struct IconSprites
    {
#define MOSSKIT_ICON_FIELD(icon, field) SpriteData field;
        MOSSKIT_ICON_SPRITES(MOSSKIT_ICON_FIELD)
#undef MOSSKIT_ICON_FIELD
    };
    struct SpinnerSprites
    {
        SpriteData Default;
    };
    struct KnobSprites
    {
        SpriteData Default;
        SpriteData Sparkle;
        SpriteData Complete;
    };

    std::string GetTypeName() const override { return "MossKitResources"; }

    IconSprites icons;
    SpinnerSprites spinners;
    KnobSprites knobs;
    SpriteData SpeechBubblePointer;
    /// The font texts of the design system use; empty leaves a text's font as it is.
    std::string DefaultFont;

    /// The shared asset: "MossKitDefaultResources" on first use, or an empty asset when that cannot
    /// be loaded.
    static std::shared_ptr<MossKitResources> Instance();
    /// Unloads the shared asset; the next use loads it again. Nothing when none is held.
    static void Dispose();

    /// The sprite data of an icon; none for `None` and values outside the enumeration.
    const SpriteData* GetIcon(Foundation::Types::Icon icon) const;
    /// `spinners.Default` for `Default`; none for every other spinner.
    const SpriteData* GetSpinner(Foundation::Types::Spinner spinner) const;
    const SpriteData* GetKnob(Foundation::Types::Knob knob) const;
    const SpriteData& GetSpeechBubblePointer() const { return SpeechBubblePointer; }
    /// The name of the icon's field ("IconSubtitleOn" for Subtitle); "" for none.
    static std::string IconFieldName(Foundation::Types::Icon icon);

    static int GetButtonSize(Foundation::Types::Size size);
    static float GetSizeRatio(Foundation::Types::Size size) { return GetButtonSize(size) / 72.0f; }
    static float GetIconButtonHeight(Foundation::Types::Size size);
    static float GetContentHorizontalPadding(Foundation::Types::Size size);
    static float GetContentVerticalPadding(Foundation::Types::Size size);
    static float GetContentSpacing(Foundation::Types::Size size);
    static float GetSpeechBubbleContentSpacing(Foundation::Types::Size size);
    /// (horizontal, vertical).
    static std::pair<float, float> GetSpeechBubbleContentPadding(Foundation::Types::Size size);
    static float GetButtonBezel(Foundation::Types::Appearance appearance);
    static float GetBackgroundRoundnessMultiplier(Foundation::Types::Appearance appearance, Foundation::Types::Size size);
    static Foundation::Typography::TextStyle GetTextStyleButtonFromSize(Foundation::Types::Size size);
    static Foundation::Typography::TextStyle GetTextStyleSpeechBubbleFromSize(Foundation::Types::Size size);
    static float GetProgressBarHeight(bool onWhite) { return onWhite ? 8.0f : 20.0f; }

    static Foundation::Button::ColorConfiguration GetButtonColorConfiguration(Foundation::Types::Appearance appearance,
                                                                             Foundation::Types::ColorStyle style);
    static const Foundation::Background::ColorConfiguration& GetSpeechBubbleColorConfiguration(
        Foundation::Types::ColorStyle style);
    /// Both colours the style's background colour, no shadow.
    static Effects::StylizedPanelOptions GetSpeechBubbleBackgroundStyle(Foundation::Types::ColorStyle style);
    /// A button's background panel for its appearance, style, state and size.
    static Effects::StylizedPanelOptions GetBackgroundStylizedPanelOptions(Foundation::Types::Appearance appearance,
                                                                           Foundation::Types::ColorStyle style,
                                                                           Foundation::Types::ButtonState state,
                                                                           Foundation::Types::Size buttonSize,
                                                                           bool progress, bool shadow);
    static Effects::StylizedPanelOptions GetProgressBarBackgroundStyle(bool onWhite, bool fill, bool empty);
    /// (x, y, z, w) insets of a progress-bar panel.
    static Engine::Vector4 GetProgressBarBackgroundStylePadding(bool onWhite, bool fill, bool empty);

    /// Reads {"icons": {field: sprite}, "spinners": {...}, "knobs": {...}, "speechBubblePointer":
    /// sprite, "defaultFont": name}; a sprite is {"sprite": texture resource, "rotation",
    /// "defaultWidth", "offsets": [top, right, left, bottom]}. Unknown members, sprites that do not
    /// load and numbers that are not finite are left at their defaults.
    void FromJson(const Engine::Json& json) override;

    /// Forgets the shared asset without unloading it (tests).
    static void ResetForTests();
};

}  // namespace Mosskit
