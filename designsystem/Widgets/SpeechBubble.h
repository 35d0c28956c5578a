#pragma once
// A speech bubble: a stylized panel with a pointer, a bold label and an optional icon; tapping a
// bubble with an icon raises `OnClick`.

#include <memory>
#include <string>

#include "designsystem/Effects/StylizedPanel.h"
#include "designsystem/Layout/MossKitTextStyle.h"
#include "designsystem/Resources/MossKitResources.h"
#include "designsystem/Widgets/OptionsWidget.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/EventSystem.h"
#include "engine/scene/ui/Graphic.h"

namespace Mosskit
{

class SpeechBubbleOptions
{
public:
    std::string text;
    /// The pointer on the right (mirrored).
    bool onRight = false;
    bool colorizeIcon = true;
    Foundation::Types::Size size = Foundation::Types::Size::Medium;
    Foundation::Types::Icon icon = Foundation::Types::Icon::Pen;
    Foundation::Types::ColorStyle ColorStyle = Foundation::Types::ColorStyle::Emphasis;
    MossKitResources::SpriteData overwriteIconSpriteData;

    /// `text`, `onRight`, `icon` and the override sprite; the rest at their defaults.
    SpeechBubbleOptions Copy() const
    {
        SpeechBubbleOptions copy;
        copy.text = text;
        copy.onRight = onRight;
        copy.icon = icon;
        copy.overwriteIconSpriteData = overwriteIconSpriteData;
        return copy;
    }
    /// The override when it has a sprite, else the resources' icon (none for None).
    const MossKitResources::SpriteData* GetIcon(const MossKitResources& resources) const;
    bool HasIcon() const { return overwriteIconSpriteData.HasSprite() || icon != Foundation::Types::Icon::None; }
    Foundation::Types::Size GetSizeType() const { return size; }
    /// 24, 32, 40, 48 by size; 32 for another value.
    float GetHeight() const;
    /// The pointer's inset from the bubble's side: 8, 12, 16, 20 by size; 8 for another value.
    float GetHorizontalPadding() const;
};

class SpeechBubble : public Widgets::OptionsWidget<SpeechBubbleOptions>, public Engine::IPointerClickHandler
{
public:
    SpeechBubble() = default;
    /// A copy keeps the custom background and has no click handlers.
    SpeechBubble(const SpeechBubble& other)
        : OptionsWidget(other), IPointerClickHandler(other), _customBackgroundOptions(other._customBackgroundOptions)
    {
    }
    std::string GetTypeName() const override { return "SpeechBubble"; }

    static constexpr const char* BackgroundName = "Background";
    static constexpr const char* PointerName = "Pointer";
    static constexpr const char* ContentName = "Content";
    static constexpr const char* TextName = "Text";
    static constexpr const char* IconName = "Icon";

    void SetText(const std::string& text);
    /// The Pen icon, or none.
    void EnableIcon(bool enableIcon);
    /// Panel options used in place of the colour style's from now on.
    void SetCustomBackgroundOptions(const Effects::StylizedPanelOptions& backgroundOptions);
    /// 2 × the side padding, the label's width and the icon's (with the spacing when both show),
    /// at least the button size of the bubble's size.
    float GetWidth();
    /// The font size the label is measured at (the button label style of the bubble's size).
    float GetTextSize() const;
    /// Taps count only on a bubble with an icon.
    bool _inputEnabled() const { return _options->HasIcon(); }

    Engine::Event<> OnClick;
    void OnPointerClick(Engine::PointerEventData& eventData) override;

    Effects::StylizedPanel* background() const { return _backgroundStylizedPanel; }
    Engine::Text* text() const { return _text; }
    Engine::Image* icon() const { return _icon; }
    Engine::Image* pointer() const { return _pointer; }
    Engine::RectTransform* content() const { return _contentRoot; }

protected:
    void Refresh() override;

private:
    void RefreshBackground();
    void RefreshPointer(const Effects::StylizedPanelOptions& background);
    void RefreshContent();
    void RefreshText();
    void RefreshIcon();
    void RefreshSize();
    float TextWidth() const;
    void CreateBackground();

    Engine::RectTransform* _contentRoot = nullptr;
    Effects::StylizedPanel* _backgroundStylizedPanel = nullptr;
    Engine::Text* _text = nullptr;
    MossKitTextStyle* _textStyle = nullptr;
    Engine::Image* _icon = nullptr;
    Engine::Image* _pointer = nullptr;
    std::optional<Effects::StylizedPanelOptions> _customBackgroundOptions;
};

}  // namespace Mosskit
