#include "designsystem/Layout/MossKitTextStyle.h"

#include "designsystem/Layout/UpperCase.h"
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
    if (_text == nullptr)
        _text = GetComponent<Engine::Text>();
    return _text;
}

void MossKitTextStyle::SetTextStyle(const Typography::TextStyle& textStyle)
{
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
    if (text == nullptr)
        return;
    const Typography::TextStyle& style = TextStyle();
    if (ApplyDefaultFont && !DefaultFont.empty() && text->font != DefaultFont)
        text->font = DefaultFont;
    text->fontWeight = style.Weight;
    text->fontSize = static_cast<float>(style.Size);
    if (style.Uppercase)
        text->SetText(UpperCase(text->text()));
}

}  // namespace Mosskit
