/*
 * Builds a speech bubble's scene nodes on demand and restyles them from the current options. The
 * setters change the options and pass them back through SetOptions, while Refresh creates
 * whichever parts are still null and then updates background, content, text and icon. Sizing comes
 * last because the width depends on the measured label and the icon's size delta. The resize
 * changes the height that the background's rounding is taken from, so the background is refreshed
 * once more at the end.
 */
#include "designsystem/Widgets/SpeechBubble.h"

#include <algorithm>
#include <cmath>

#include "designsystem/Widgets/WidgetTree.h"
#include "engine/scene/LayoutRebuilder.h"
#include "engine/scene/ui/Layout.h"

namespace Mosskit
{

using Foundation::Types::Icon;
using Foundation::Types::Size;

// The override is tested first, so its sprite is used even when `icon` is None. In that case the
// result points into these options, so it must not outlive them.
const MossKitResources::SpriteData* SpeechBubbleOptions::GetIcon(const MossKitResources& resources) const
{
    if (overwriteIconSpriteData.HasSprite())
        return &overwriteIconSpriteData;
    return resources.GetIcon(icon);
}

float SpeechBubbleOptions::GetHeight() const
{
    return MossKitResources::GetIconButtonHeight(size);
}

float SpeechBubbleOptions::GetHorizontalPadding() const
{
    return MossKitResources::GetSpeechBubbleContentPadding(size).first;
}

// Writes into the options object the bubble already holds, so any other holder of that object sees
// the new text too.
void SpeechBubble::SetText(const std::string& text)
{
    _options->text = text;
    SetOptions(_options);
}

// Also decides whether taps count, since `_inputEnabled` asks the options for an icon. Passing
// true replaces whichever icon was chosen before with Pen.
void SpeechBubble::EnableIcon(bool enableIcon)
{
    _options->icon = enableIcon ? Icon::Pen : Icon::None;
    SetOptions(_options);
}

// Can come before the first Refresh: references are resolved first because CreateBackground needs
// `_root`, and the panel is made here if missing. The options are stored, so later refreshes keep
// using them instead of the colour style.
void SpeechBubble::SetCustomBackgroundOptions(const Effects::StylizedPanelOptions& backgroundOptions)
{
    EnsureReferences();
    _customBackgroundOptions = backgroundOptions;
    if (_backgroundStylizedPanel == nullptr)
        CreateBackground();
    RefreshBackground();
}

void SpeechBubble::OnPointerClick(Engine::PointerEventData& /*eventData*/)
{
    if (_inputEnabled())
        OnClick.Invoke();
}

// Sets the panel and the pointer together, which is why callers test only the panel for null. The
// pointer is a child of the panel, so its anchors refer to the panel's rect.
void SpeechBubble::CreateBackground()
{
    Engine::GameObject* background = Widgets::Child(*_root, BackgroundName);
    _backgroundStylizedPanel = background->GetOrAddComponent<Effects::StylizedPanel>();
    Engine::GameObject* pointer =
        Widgets::Child(*background->GetComponent<Engine::RectTransform>(), PointerName);
    _pointer = pointer->GetOrAddComponent<Engine::Image>();
    _pointer->preserveAspect = true;
}

void SpeechBubble::Refresh()
{
    if (_root == nullptr)
        return;
    if (_backgroundStylizedPanel == nullptr)
        CreateBackground();
    RefreshBackground();
    if (_contentRoot == nullptr)
    {
        Engine::GameObject* content = Widgets::Child(*_root, ContentName);
        _contentRoot = content->GetComponent<Engine::RectTransform>();
        Widgets::Stretch(*_contentRoot);
        auto* group = content->GetOrAddComponent<Engine::HorizontalLayoutGroup>();
        // With expansion and size control off, the group only positions its children. Their widths
        // must therefore be written by RefreshText and RefreshIcon.
        group->childForceExpandWidth = false;
        group->childForceExpandHeight = false;
        group->childControlWidth = false;
        group->childControlHeight = false;
        group->childAlignment = Engine::TextAnchor::MiddleCenter;
        group->padding = {};
    }
    RefreshContent();
    if (_text == nullptr)
    {
        Engine::GameObject* text = Widgets::Child(*_contentRoot, TextName);
        Widgets::Stretch(*text->GetComponent<Engine::RectTransform>());
        _text = text->GetOrAddComponent<Engine::Text>();
        if (!_resources->DefaultFont.empty())
            _text->font = _resources->DefaultFont;
        _text->alignment = Engine::TextAlignment::Capline;
        _text->enableAutoSizing = true;
        _text->fontSizeMin = 6.0f;
        // Only a starting cap: RefreshText replaces it with the style's font size whenever there
        // is text to show.
        _text->fontSizeMax = 56.0f;
        _text->enableWordWrapping = false;
        _textStyle = text->GetOrAddComponent<MossKitTextStyle>();
    }
    RefreshText();
    if (_icon == nullptr)
    {
        Engine::GameObject* icon = Utils::RectTransformExtensions::SearchOrCreateScenode(*_contentRoot, IconName);
        if (icon->parent() != _contentRoot->gameObject())
        {
            // A node from elsewhere is moved under the content and kept hidden until RefreshIcon
            // decides whether the options give it a sprite.
            icon->SetParent(_contentRoot->gameObject(), false);
            icon->SetActive(false);
        }
        Widgets::Stretch(*icon->GetComponent<Engine::RectTransform>());
        _icon = icon->GetOrAddComponent<Engine::Image>();
        _icon->preserveAspect = true;
    }
    RefreshIcon();
    RefreshSize();
}

void SpeechBubble::RefreshBackground()
{
    Engine::RectTransform* rect = _backgroundStylizedPanel->rectTransform();
    Widgets::Stretch(*rect);
    Effects::StylizedPanelOptions options = _customBackgroundOptions
                                                ? *_customBackgroundOptions
                                                : MossKitResources::GetSpeechBubbleBackgroundStyle(_options->ColorStyle);
    // Replaces any rounding in the custom or style options. The change is made on a local copy, so
    // the stored custom options stay as given.
    options.Rounding = rect->rect().height;
    _backgroundStylizedPanel->SetOptions(options);
    RefreshPointer(options);
}

void SpeechBubble::RefreshPointer(const Effects::StylizedPanelOptions& background)
{
    const MossKitResources::SpriteData& data = _resources->GetSpeechBubblePointer();
    _pointer->sprite = data.Sprite;
    _pointer->color = background.PrimaryColor;
    const float ph = _options->GetHeight() / 5.71f;
    float width = 0.0f;
    // Without a sprite, or with one of zero height, the width stays 0 and the division is avoided.
    if (data.Sprite && data.Sprite->rect().height > 0.0f)
        width = ph * data.Sprite->rect().width / data.Sprite->rect().height;
    const float p = _options->GetHorizontalPadding();
    Engine::RectTransform* rect = _pointer->rectTransform();
    const Engine::Vector2 corner = _options->onRight ? Engine::Vector2{1.0f, 0.0f} : Engine::Vector2{0.0f, 0.0f};
    rect->SetAnchorMin(corner);
    rect->SetAnchorMax(corner);
    rect->SetPivot(corner);
    rect->SetSizeDelta({width, ph});
    // The pointer hangs 70% below the bottom edge and overlaps the bubble by the rest: at height
    // 40, `ph` is about 7, so it starts about 4.9 below. On the right, the negative scale mirrors
    // it around its right-hand pivot, so the pivot is moved a further `width` inwards. With `p` 12
    // and width 10 the pivot lies at -22 and the image covers -22 to -12, keeping the inset of 12.
    rect->SetAnchoredPosition({_options->onRight ? -p - width : p, -0.7f * ph});
    rect->SetLocalScale({_options->onRight ? -1.0f : 1.0f, 1.0f, 1.0f});
}

void SpeechBubble::RefreshContent()
{
    auto* group = _contentRoot->gameObject()->GetComponent<Engine::HorizontalLayoutGroup>();
    const auto [horizontal, vertical] = MossKitResources::GetSpeechBubbleContentPadding(_options->size);
    group->padding.left = group->padding.right = static_cast<int>(horizontal);
    group->padding.top = group->padding.bottom = static_cast<int>(vertical);
    group->spacing = MossKitResources::GetSpeechBubbleContentSpacing(_options->size);
    Utils::RectTransformExtensions::SetRectTransformTopRightLeftBottom(*_contentRoot, 0.0f, 0.0f, 0.0f, 0.0f);
}

float SpeechBubble::GetTextSize() const
{
    return static_cast<float>(MossKitResources::GetTextStyleButtonFromSize(_options->size).Size);
}

float SpeechBubble::TextWidth() const
{
    if (_text == nullptr || _options->text.empty())
        return 0.0f;
    // Measured at the button label size, whatever auto-sizing makes of it.
    Engine::Text& text = *_text;
    // Measuring borrows the live label, so its font size and auto-sizing flag are saved here and
    // put back before returning.
    const float size = text.fontSize;
    const bool autoSize = text.enableAutoSizing;
    text.fontSize = GetTextSize();
    text.enableAutoSizing = false;
    const float width = text.GetPreferredValues(_options->text).x;
    text.fontSize = size;
    text.enableAutoSizing = autoSize;
    return width;
}

void SpeechBubble::RefreshText()
{
    if (_options->text.empty())
    {
        _text->SetText("");
        _text->gameObject()->SetActive(false);
        return;
    }
    _text->gameObject()->SetActive(true);
    _text->SetText(_options->text);
    _text->color = MossKitResources::GetSpeechBubbleColorConfiguration(_options->ColorStyle).Text;
    _text->fontWeight = 700;
    _textStyle->SetTextStyle(MossKitResources::GetTextStyleSpeechBubbleFromSize(_options->size));
    // Auto-sizing may shrink the label but not grow it beyond the size left by the text style.
    _text->fontSizeMax = _text->fontSize;
    // The content's layout group places its children by their size delta.
    Engine::RectTransform* rect = _text->rectTransform();
    rect->SetSizeDelta({TextWidth(), rect->sizeDelta().y});
}

void SpeechBubble::RefreshIcon()
{
    const MossKitResources::SpriteData* data = _options->GetIcon(*_resources);
    if (data == nullptr)
    {
        _icon->gameObject()->SetActive(false);
        return;
    }
    _icon->gameObject()->SetActive(true);
    _icon->sprite = data->Sprite;
    _icon->transform()->SetLocalEulerAngles({0.0f, 0.0f, data->Rotation});
    // White leaves the sprite's own colours untinted.
    _icon->color = _options->colorizeIcon
                       ? MossKitResources::GetSpeechBubbleColorConfiguration(_options->ColorStyle).Text
                       : Engine::Color::white();
    const Engine::Vector2 size = data->FitSpriteDataInHeight(GetTextSize());
    _icon->rectTransform()->SetSizeDelta(size);
}

// Reads the icon's active flag and size delta, so RefreshIcon must have run for the current
// options. A hidden icon counts as 0 because its old size delta remains. For example, padding 12,
// label 50, spacing 4 and icon 16 give 24 + 50 + 4 + 16 = 94, unless the button size is larger.
float SpeechBubble::GetWidth()
{
    const float t = TextWidth();
    const bool iconShown = _icon != nullptr && _icon->gameObject()->activeSelf();
    const float i = iconShown ? _icon->rectTransform()->sizeDelta().x : 0.0f;
    float width = 2.0f * _options->GetHorizontalPadding();
    if (t > 0.0f)
        width += t;
    if (t > 0.0f && i > 0.0f)
        width += MossKitResources::GetSpeechBubbleContentSpacing(_options->size);
    width += i;
    return std::max(width, static_cast<float>(MossKitResources::GetButtonSize(_options->size)));
}

void SpeechBubble::RefreshSize()
{
    const float height = _options->GetHeight();
    // Brings the icon's visibility and size up to date before GetWidth reads them.
    RefreshIcon();
    const float width = GetWidth();
    RefreshText();
    _rectTransformDimesionsMutex = true;
    // Anchors set apart horizontally, such as 0 and 1, mean the parent determines the width, so a
    // size delta of 0 keeps exactly the anchored span. Otherwise the bubble is at least as wide as
    // it is high.
    const bool stretched = std::abs(_root->anchorMax().x - _root->anchorMin().x) > 0.01f;
    _root->SetSizeDelta({stretched ? 0.0f : std::max(width, height), height});
    Engine::LayoutRebuilder::ForceRebuildLayoutImmediate(_root);
    _rectTransformDimesionsMutex = false;
    // Repeated because the rounding was last taken from the rect before this resize.
    RefreshBackground();
}

}  // namespace Mosskit
