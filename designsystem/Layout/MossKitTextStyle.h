#pragma once

#include <optional>
#include <string>

#include "designsystem/Foundation/Tokens.h"
#include "engine/scene/Component.h"
#include "engine/scene/ui/Graphic.h"

namespace Mosskit
{

/// Applies a typography style (weight, size, upper case) to the text element on its object.
class MossKitTextStyle : public Engine::Component
{
public:
    MossKitTextStyle() = default;
    /// A copy keeps the style and looks up the text of its own object.
    MossKitTextStyle(const MossKitTextStyle& other)
        : Component(other),
          type(other.type),
          size(other.size),
          ApplyDefaultFont(other.ApplyDefaultFont),
          _textStyle(other._textStyle)
    {
    }
    std::string GetTypeName() const override { return "MossKitTextStyle"; }
    Foundation::Typography::TextType type = Foundation::Typography::TextType::Body;
    Foundation::Typography::TextSize size = Foundation::Typography::TextSize::md;
    /// Sets the default font of the design system's resources (`MossKitResources`); resources
    /// without one leave the text's font as it is.
    bool ApplyDefaultFont = true;

    const Foundation::Typography::TextStyle& TextStyle();
    /// The text element on its object; one is added (black, "Text") when there is none.
    Engine::Text* Text();
    void SetTextStyle(const Foundation::Typography::TextStyle& textStyle);
    void SetType(Foundation::Typography::TextType value);
    void SetSize(Foundation::Typography::TextSize value);
    /// Font, weight and size from the style; an upper-case style turns the text into capitals
    /// (switching to another style afterwards does not bring the lower case back).
    void ApplyTextStyle();

protected:
    void OnEnable() override { ApplyTextStyle(); }

private:
    /// A weak handle: a text element destroyed under the component is looked up (or made) again.
    Engine::Ref<Engine::Text> _text;
    std::optional<Foundation::Typography::TextStyle> _textStyle;
};

}  // namespace Mosskit
