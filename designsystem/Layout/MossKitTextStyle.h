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
    std::string GetTypeName() const override { return "MossKitTextStyle"; }
    Foundation::Typography::TextType type = Foundation::Typography::TextType::Body;
    Foundation::Typography::TextSize size = Foundation::Typography::TextSize::md;
    /// The font of the design system's resources, once they are loaded.
    bool ApplyDefaultFont = true;
    /// The font the design system's resources name; empty leaves the text's font as it is.
    static inline std::string DefaultFont;

    const Foundation::Typography::TextStyle& TextStyle();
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
    Engine::Text* _text = nullptr;
    std::optional<Foundation::Typography::TextStyle> _textStyle;
};

}  // namespace Mosskit
