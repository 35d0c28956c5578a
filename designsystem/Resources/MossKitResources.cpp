/*
 * Holds one shared asset of icon, spinner and knob sprites, and works out the sizes, text styles,
 * colours and panel options of controls from design tokens. The asset is created lazily by
 * Instance(), filled by FromJson() and dropped by Dispose() or ResetForTests(); all of them but
 * FromJson() go through the pointer that Shared() owns. FromJson() finds the slot for each JSON
 * name and lets ReadSprite() fill it, and the look-ups then hand out pointers into those slots.
 * The size and style functions are static and read nothing from the asset, so they work before it
 * is loaded. Token values outside their enumeration get a fallback instead of an error.
 */
#include "designsystem/Resources/MossKitResources.h"

#include <cmath>

#include "designsystem/Utils/Extensions.h"

namespace Mosskit
{

using Foundation::Types::Appearance;
using Foundation::Types::ButtonState;
using Foundation::Types::ColorStyle;
using Foundation::Types::Icon;
using Foundation::Types::Knob;
using Foundation::Types::Size;
using Foundation::Types::Spinner;
using Foundation::Typography;

namespace
{
std::shared_ptr<MossKitResources>& Shared()
{
    // Returned by reference so that Instance(), Dispose() and ResetForTests() assign to and clear
    // the same pointer. It starts out null, which is what Instance() takes as "not loaded yet".
    static std::shared_ptr<MossKitResources> instance;
    return instance;
}

/// 0 … 3 for the four sizes, −1 for a value outside the enumeration.
int SizeIndex(Size size)
{
    // The range check is what lets callers use the result as an index into their four-entry
    // tables; they must test for a negative value first.
    const int i = static_cast<int>(size);
    return i >= 0 && i <= 3 ? i : -1;
}

/// first + step × the size's index (Small 0 … XtraLarge 3); `other` outside the enumeration.
float Stepped(Size size, float first, float step, float other)
{
    // With first 24 and step 8, index 2 gives 24 + 8 × 2 = 40. The fallback is passed separately
    // because it need not lie on the line the four sizes form.
    const int i = SizeIndex(size);
    return i < 0 ? other : first + step * static_cast<float>(i);
}

Engine::Color Darker(const Engine::Color& c)
{
    // Only the colour channels are scaled, so 0.5 becomes 0.4. Alpha is set to 1 whatever the
    // input has, so a translucent colour comes back opaque.
    return {c.r * 0.8f, c.g * 0.8f, c.b * 0.8f, 1.0f};
}

// Gives nothing when the member is absent, is not a number or is not finite, so the caller can
// keep the value it already has. Finiteness is tested after the conversion to float, the type that
// is stored.
std::optional<float> FiniteNumber(const Engine::Json& json, const char* member)
{
    if (!json.contains(member) || !json[member].is_number())
        return std::nullopt;
    const float value = json[member].get<float>();
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

// Each member is read on its own and written only when valid, so one bad entry does not discard
// the others. What is not read keeps its present value, which is the default only on a fresh
// SpriteData.
void ReadSprite(const Engine::Json& json, MossKitResources::SpriteData& data)
{
    if (!json.is_object())
        return;
    if (auto v = FiniteNumber(json, "rotation"))
        data.Rotation = *v;
    if (auto v = FiniteNumber(json, "defaultWidth"))
        data.DefaultWidth = *v;
    // An array of any other length is ignored as a whole. Within four entries each is judged
    // separately: [1, "a", 3, 4] sets the first, third and fourth and leaves the second as it was.
    if (json.contains("offsets") && json["offsets"].is_array() && json["offsets"].size() == 4)
    {
        for (std::size_t i = 0; i < 4; ++i)
        {
            const auto& n = json["offsets"][i];
            if (n.is_number() && std::isfinite(n.get<float>()))
                data.OffsetsTopRightLeftBottom[i] = n.get<float>();
        }
    }
    if (json.contains("sprite") && json["sprite"].is_string())
    {
        const std::string path = json["sprite"].get<std::string>();
        // When the texture does not load, the sprite pointer is left alone while rotation, width
        // and offsets read above still apply. An entry can therefore have data but no picture,
        // which HasSprite() tells apart.
        if (auto texture = Engine::Resources::LoadObject<Engine::Texture2D>(path))
        {
            // Sprite pictures are clamped: drawn larger than their pixels, an edge does not blend in
            // the opposite one.
            texture->SetWrapMode(Engine::TextureWrapMode::Clamp);
            data.Sprite = Engine::Sprite::Create(texture,
                                                 Engine::Rect(0.0f, 0.0f, static_cast<float>(texture->width()),
                                                              static_cast<float>(texture->height())),
                                                 {0.5f, 0.5f});
            // The name is the last part of the path: "MossKit/Icons/IconGear" gives "IconGear".
            // Without a slash, find_last_of returns npos, and adding 1 wraps to 0, so the whole
            // path is used.
            if (data.Sprite)
                data.Sprite->name = path.substr(path.find_last_of('/') + 1);
        }
    }
}

// `fields` maps a JSON name to the slot to fill, or to null for a name it does not know. Null
// entries are skipped, so extra names in the resource do no harm.
template <class Fields>
void ReadGroup(const Engine::Json& json, const char* member, Fields&& fields)
{
    if (!json.contains(member) || !json[member].is_object())
        return;
    for (const auto& [name, value] : json[member].items())
        if (MossKitResources::SpriteData* data = fields(name))
            ReadSprite(value, *data);
}
}  // namespace

// ---- SpriteData ----

Engine::Vector2 MossKitResources::SpriteData::FitSpriteDataInWidth(float width) const
{
    if (!Sprite)
        return {0.0f, 0.0f};
    // The proportions are taken after the rotation, since a quarter turn swaps width and height. A
    // turned size of 40 × 20 fitted to width 24 gives (24, 12). The zero test below keeps the
    // division defined.
    const Engine::Vector2 size = Utils::SpriteExtensions::GetRotatedSpriteSize(*Sprite, Rotation);
    if (size.x == 0.0f)
        return {0.0f, 0.0f};
    return {width, width * size.y / size.x};
}

Engine::Vector2 MossKitResources::SpriteData::FitSpriteDataInHeight(float height) const
{
    if (!Sprite)
        return {0.0f, 0.0f};
    // The counterpart of FitSpriteDataInWidth(): here the height is the divisor, so it is the one
    // tested for zero. A turned size of 40 × 20 fitted to height 10 gives (20, 10).
    const Engine::Vector2 size = Utils::SpriteExtensions::GetRotatedSpriteSize(*Sprite, Rotation);
    if (size.y == 0.0f)
        return {0.0f, 0.0f};
    return {height * size.x / size.y, height};
}

// ---- the shared asset ----

std::shared_ptr<MossKitResources> MossKitResources::Instance()
{
    auto& instance = Shared();
    if (instance == nullptr)
    {
        // An empty asset stored after a failed load counts as loaded, so the load is not tried
        // again until Dispose() or ResetForTests() clears the pointer. Callers get a non-null
        // asset either way.
        instance = Engine::Resources::Load<MossKitResources>(ResourceName);
        if (instance == nullptr)
            instance = std::make_shared<MossKitResources>();
    }
    return instance;
}

void MossKitResources::Dispose()
{
    auto& instance = Shared();
    if (instance == nullptr)
        return;
    // The pointer is reset last because both calls before it still need the object. A caller
    // holding its own shared_ptr keeps the object alive, but after its release.
    Engine::Resources::UnloadAsset(instance.get());
    instance->ReleaseAsset();
    instance.reset();
}

void MossKitResources::ResetForTests()
{
    Shared().reset();
}

// Members that are absent or of the wrong type leave the asset's fields untouched, so reading into
// an asset that is already filled merges rather than replaces.
void MossKitResources::FromJson(const Engine::Json& json)
{
    if (!json.is_object())
        return;
    ReadGroup(json, "icons",
              [this](const std::string& name) -> SpriteData*
              {
// Expands to one comparison per icon in the list. The JSON key is the field's name, not the
// enumerator's: Subtitle is found under "IconSubtitleOn".
#define MOSSKIT_ICON_FIND(icon, field)                                                                              \
    if (name == #field)                                                                                             \
        return &icons.field;
                  MOSSKIT_ICON_SPRITES(MOSSKIT_ICON_FIND)
#undef MOSSKIT_ICON_FIND
                  return nullptr;
              });
    ReadGroup(json, "spinners", [this](const std::string& name) -> SpriteData*
              { return name == "Default" ? &spinners.Default : nullptr; });
    ReadGroup(json, "knobs",
              [this](const std::string& name) -> SpriteData*
              {
                  if (name == "Default")
                      return &knobs.Default;
                  if (name == "Sparkle")
                      return &knobs.Sparkle;
                  if (name == "Complete")
                      return &knobs.Complete;
                  return nullptr;
              });
    if (json.contains("speechBubblePointer"))
        ReadSprite(json["speechBubblePointer"], SpeechBubblePointer);
    if (json.contains("defaultFont") && json["defaultFont"].is_string())
        DefaultFont = json["defaultFont"].get<std::string>();
}

// ---- look-ups ----

const MossKitResources::SpriteData* MossKitResources::GetIcon(Icon icon) const
{
    // The pointer refers to a member of this asset and is valid only as long as the asset lives.
    // It is non-null for every listed icon even when its picture did not load, so check
    // HasSprite() before drawing.
    switch (icon)
    {
#define MOSSKIT_ICON_CASE(name, field)                                                                              \
    case Icon::name:                                                                                                \
        return &icons.field;
        MOSSKIT_ICON_SPRITES(MOSSKIT_ICON_CASE)
#undef MOSSKIT_ICON_CASE
    default:
        return nullptr;
    }
}

std::string MossKitResources::IconFieldName(Icon icon)
{
    switch (icon)
    {
// Built from the same list that FromJson() matches against, so a resource file written with these
// names is read back into the right fields. DefaultResourceFiles also uses them as picture file
// names.
#define MOSSKIT_ICON_NAME(name, field)                                                                              \
    case Icon::name:                                                                                                \
        return #field;
        MOSSKIT_ICON_SPRITES(MOSSKIT_ICON_NAME)
#undef MOSSKIT_ICON_NAME
    default:
        return "";
    }
}

const MossKitResources::SpriteData* MossKitResources::GetSpinner(Spinner spinner) const
{
    return spinner == Spinner::Default ? &spinners.Default : nullptr;
}

const MossKitResources::SpriteData* MossKitResources::GetKnob(Knob knob) const
{
    switch (knob)
    {
    case Knob::Default:
        return &knobs.Default;
    case Knob::Sparkle:
        return &knobs.Sparkle;
    case Knob::Complete:
        return &knobs.Complete;
    default:
        return nullptr;
    }
}

int MossKitResources::GetButtonSize(Size size)
{
    static constexpr int sizes[] = {48, 56, 72, 96};
    // The fallback of 56 equals the entry for index 1.
    const int i = SizeIndex(size);
    return i < 0 ? 56 : sizes[i];
}

float MossKitResources::GetIconButtonHeight(Size size)
{
    // 24, 32, 40 and 48 for the four sizes; the fallback is the second of them.
    return Stepped(size, 24.0f, 8.0f, 32.0f);
}

float MossKitResources::GetContentHorizontalPadding(Size size)
{
    // 24, 32, 40 and 48 for the four sizes. The fallback of 56 is larger than all of them, unlike
    // that of GetIconButtonHeight().
    return Stepped(size, 24.0f, 8.0f, 56.0f);
}

float MossKitResources::GetContentVerticalPadding(Size size)
{
    return Stepped(size, 8.0f, 4.0f, 56.0f);
}

float MossKitResources::GetContentSpacing(Size size)
{
    return Stepped(size, 8.0f, 4.0f, 56.0f);
}

float MossKitResources::GetSpeechBubbleContentSpacing(Size size)
{
    return Stepped(size, 4.0f, 4.0f, 56.0f);
}

std::pair<float, float> MossKitResources::GetSpeechBubbleContentPadding(Size size)
{
    const int i = SizeIndex(size);
    if (i < 0)
        return {8.0f, 12.0f};
    // Only the horizontal padding grows with the size: 8, 12, 16, 20. The vertical one stays at 8,
    // while the fallback above has 12.
    return {8.0f + 4.0f * i, 8.0f};
}

float MossKitResources::GetButtonBezel(Appearance appearance)
{
    return appearance == Appearance::Elevated || appearance == Appearance::ElevatedNoShadow ? 4.0f : 0.0f;
}

float MossKitResources::GetBackgroundRoundnessMultiplier(Appearance appearance, Size size)
{
    static constexpr float round[] = {1.25f, 1.1f, 0.75f, 0.6f};
    static constexpr float others[] = {1.25f, 1.1f, 1.0f, 0.9f};
    const int i = SizeIndex(size);
    if (i < 0)
        return 1.0f;
    // Both rows agree for the two smaller sizes and part after that: at index 3 a Round background
    // gets 0.6 and the others 0.9.
    return appearance == Appearance::Round ? round[i] : others[i];
}

Typography::TextStyle MossKitResources::GetTextStyleButtonFromSize(Size size)
{
    static constexpr Typography::TextSize sizes[] = {Typography::TextSize::sm, Typography::TextSize::md,
                                                     Typography::TextSize::lg, Typography::TextSize::xl};
    const int i = SizeIndex(size);
    return Typography::GetTextStyle(Typography::TextType::Label, i < 0 ? Typography::TextSize::lg : sizes[i]);
}

Typography::TextStyle MossKitResources::GetTextStyleSpeechBubbleFromSize(Size size)
{
    static constexpr Typography::TextSize sizes[] = {Typography::TextSize::xs, Typography::TextSize::sm,
                                                     Typography::TextSize::md, Typography::TextSize::lg};
    const int i = SizeIndex(size);
    // Each size takes a text one step smaller than GetTextStyleButtonFromSize() gives it. The
    // fallback here is the entry for index 1, whereas for buttons it is the one for index 2.
    return Typography::GetTextStyle(Typography::TextType::Label, i < 0 ? Typography::TextSize::sm : sizes[i]);
}

Foundation::Button::ColorConfiguration MossKitResources::GetButtonColorConfiguration(Appearance appearance,
                                                                                    ColorStyle style)
{
    return Foundation::Button::GetColorConfiguration(appearance, style);
}

const Foundation::Background::ColorConfiguration& MossKitResources::GetSpeechBubbleColorConfiguration(ColorStyle style)
{
    return Foundation::Background::GetColorConfiguration(style);
}

Effects::StylizedPanelOptions MossKitResources::GetSpeechBubbleBackgroundStyle(ColorStyle style)
{
    Effects::StylizedPanelOptions options;
    const Engine::Color background = GetSpeechBubbleColorConfiguration(style).Background;
    options.PrimaryColor = background;
    options.SecondaryColor = background;
    options.ShadowEnabled = false;
    return options;
}

Effects::StylizedPanelOptions MossKitResources::GetBackgroundStylizedPanelOptions(Appearance appearance,
                                                                                  ColorStyle style, ButtonState state,
                                                                                  Size buttonSize, bool progress,
                                                                                  bool shadow)
{
    using Foundation::Border;
    using Foundation::BorderRadius;
    // Kept in a named local because `colors` is a reference obtained from it and is used after
    // this statement.
    const Foundation::Button::ColorConfiguration configuration = GetButtonColorConfiguration(appearance, style);
    const Foundation::Button::State& colors = configuration.GetState(state);
    const Engine::Color c = progress ? colors.BackgroundProgress() : colors.Background;

    // Small is the starting value, so every size other than Large and XtraLarge, including values
    // outside the enumeration, keeps the Sm radius.
    float radius = Border::Radius::Get(BorderRadius::Sm);
    if (buttonSize == Size::Large)
        radius = Border::Radius::Get(BorderRadius::Md);
    else if (buttonSize == Size::XtraLarge)
        radius = Border::Radius::Get(BorderRadius::Lg);

    const bool elevated = appearance == Appearance::Elevated || appearance == Appearance::ElevatedNoShadow;
    Effects::StylizedPanelOptions options;
    options.PrimaryColor = c;
    options.SecondaryColor = Darker(c);
    // A Round panel is rounded by the full button size, 72 for index 2, instead of by a radius
    // token.
    options.Rounding = appearance == Appearance::Round ? static_cast<float>(GetButtonSize(buttonSize)) : 2.0f * radius;
    // Pressing an elevated button lowers the last inset from 6 to 2. That difference of 4 equals
    // what GetButtonBezel() returns for the same appearances, so change them together.
    options.Padding = {0.0f, 0.0f, 0.0f, elevated ? (state == ButtonState::Pressed ? 2.0f : 6.0f) : 0.0f};
    options.ShadowEnabled = true;
    // Elevated has its shadow whatever `shadow` says; Filled and Round follow the flag; the rest,
    // ElevatedNoShadow among them, get 0. ShadowEnabled is true in each case, so the size alone
    // makes the difference.
    float s = 0.0f;
    if (appearance == Appearance::Elevated)
        s = 5.0f;
    else if (appearance == Appearance::Filled || appearance == Appearance::Round)
        s = shadow ? 5.0f : 0.0f;
    options.ShadowSize = {0.0f, 0.0f, 0.0f, s};
    return options;
}

Effects::StylizedPanelOptions MossKitResources::GetProgressBarBackgroundStyle(bool onWhite, bool fill, bool empty)
{
    namespace Colors = Foundation::Colors;
    Effects::StylizedPanelOptions options;
    options.Padding = {0.0f, 0.0f, 0.0f, 0.0f};
    auto set = [&options](Engine::Color primary, Engine::Color secondary, bool shadowOn, float shadow)
    {
        options.PrimaryColor = primary;
        options.SecondaryColor = secondary;
        options.ShadowEnabled = shadowOn;
        options.ShadowSize = {0.0f, 0.0f, 0.0f, shadow};
    };
    const Engine::Color action = Colors::Action::Primary::Enabled;
    // `fill` is tested first, so `empty` matters only for the track behind the fill.
    if (fill)
        set(action, Darker(action), !onWhite, onWhite ? 0.0f : 2.0f);
    else if (onWhite)
    {
        // On white, a track that is not empty is fully transparent, leaving just the fill to be
        // seen.
        const Engine::Color c = empty ? Colors::Layer::Strong : Colors::Transparent;
        set(c, c, false, 0.0f);
    }
    else if (empty)
        set(Colors::Layer::Default, Colors::Layer::Default, false, 5.0f);
    else
        set(Colors::Action::TonalOnDark::Enabled, Darker(Colors::Action::TonalOnDark::Enabled), false, 5.0f);
    return options;
}

Engine::Vector4 MossKitResources::GetProgressBarBackgroundStylePadding(bool onWhite, bool fill, bool empty)
{
    // Only an empty track is inset; a fill gets zeros even when `empty` is set. On white the
    // insets are (2, 0, 0, 2), otherwise 4 on all components.
    const bool emptyTrack = empty && !fill;
    if (onWhite)
    {
        const float e = emptyTrack ? 2.0f : 0.0f;
        return {e, 0.0f, 0.0f, e};
    }
    const float e = emptyTrack ? 4.0f : 0.0f;
    return {e, e, e, e};
}

}  // namespace Mosskit
