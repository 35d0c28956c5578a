/*
 * Resolves a type and size to a typography style, caches it and writes it to the text element on
 * enable and after each setter. The cache is filled once, so writing the type or size field
 * directly afterwards has no effect on the style; the setters keep both in step.
 */
#include "designsystem/Layout/MossKitTextStyle.h"

#include "designsystem/Layout/UpperCase.h"
#include "designsystem/Resources/MossKitResources.h"
#include "engine/scene/GameObject.h"

namespace Mosskit
{

using Foundation::Typography;

const Typography::TextStyle& MossKitTextStyle::TextStyle()
{
    if (!_textStyle)
        _textStyle = Typography::GetTextStyle(type, size);
    return *_textStyle;
}

Engine::Text* MossKitTextStyle::Text()
{
    if (!_text)
        _text = GetComponent<Engine::Text>();
    if (!_text)
    {
        _text = gameObject()->AddComponent<Engine::Text>();
        _text->color = Engine::Color::black();
        _text->SetText("Text");
    }
    return _text.Get();
}

void MossKitTextStyle::SetTextStyle(const Typography::TextStyle& textStyle)
{
    // Kept as given rather than looked up, so a style that differs from the token table survives.
    _textStyle = textStyle;
    type = textStyle.Type;
    size = textStyle.ShirtSize;
    ApplyTextStyle();
}

void MossKitTextStyle::SetType(Typography::TextType value)
{
    type = value;
    _textStyle = Typography::GetTextStyle(type, size);
    ApplyTextStyle();
}

void MossKitTextStyle::SetSize(Typography::TextSize value)
{
    size = value;
    _textStyle = Typography::GetTextStyle(type, size);
    ApplyTextStyle();
}

void MossKitTextStyle::ApplyTextStyle()
{
    Engine::Text* text = Text();
    const Typography::TextStyle& style = TextStyle();
    if (ApplyDefaultFont)
    {
        const std::string& defaultFont = MossKitResources::Instance()->DefaultFont;
        if (!defaultFont.empty() && text->font != defaultFont)
            text->font = defaultFont;
    }
    text->fontWeight = style.Weight;
    text->fontSize = static_cast<float>(style.Size);
    // Converts the text present now; text set later stays as typed until the style is applied
    // again.
    if (style.Uppercase)
        text->SetText(UpperCase(text->text()));
}

}  // namespace Mosskit
