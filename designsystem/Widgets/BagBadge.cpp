/*
 * Picks one of three badge looks from the number of characters in the label, then applies its
 * anchors and sprite and sets the text. Configure supplies the elements and looks and must come
 * before PrintLabel for anything to show.
 */
#include "designsystem/Widgets/BagBadge.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"

namespace Mosskit
{

namespace
{
/// Characters, not bytes: a label is UTF-8.
std::size_t CharacterCount(const std::string& text)
{
    std::size_t count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte "é" (C3 A9)
    // counts once.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}
}  // namespace

// The label and icon pointers still refer to the original's elements until OnCloned remaps them.
// The layout element is left null and looked up again on the copy.
BagBadge::BagBadge(const BagBadge& other)
    : Component(other),
      _label(other._label),
      _icon(other._icon),
      _singleBagDisplay(other._singleBagDisplay),
      _multiBagDisplay(other._multiBagDisplay),
      _multiBagWideDisplay(other._multiBagWideDisplay)
{
}

void BagBadge::OnCloned(const Engine::CloneMap& map)
{
    map.Remap(_label);
    map.Remap(_icon);
}

void BagBadge::Configure(Engine::Text* label, Engine::Image* icon, BagDisplay single, BagDisplay multi,
                         BagDisplay wide)
{
    _label = label;
    _icon = icon;
    _singleBagDisplay = std::move(single);
    _multiBagDisplay = std::move(multi);
    _multiBagWideDisplay = std::move(wide);
}

const BagBadge::BagDisplay& BagBadge::DisplayFor(const std::string& label) const
{
    const std::size_t n = CharacterCount(label);
    if (n == 1 || n == 2)
        return _singleBagDisplay;
    if (n == 3)
        return _multiBagDisplay;
    // An empty label also lands here, together with four or more characters.
    return _multiBagWideDisplay;
}

void BagBadge::PrintLabel(const std::string& label)
{
    if (_label == nullptr)
        return;
    const BagDisplay& display = DisplayFor(label);
    if (Engine::RectTransform* rect = _label->rectTransform())
    {
        rect->SetAnchorMin(display.AnchorMin);
        rect->SetAnchorMax(display.AnchorMax);
    }
    if (_icon != nullptr)
        _icon->sprite = display.Icon;
    _label->SetText(label);
}

void BagBadge::Start()
{
    _layoutElement = GetComponent<Engine::LayoutElement>();
}

void BagBadge::SetIgnoreLayout(bool ignore)
{
    // May be called before Start has run, so the lookup is repeated here when needed.
    if (_layoutElement == nullptr)
        _layoutElement = GetComponent<Engine::LayoutElement>();
    if (_layoutElement != nullptr)
        _layoutElement->SetIgnoreLayout(ignore);
}

}  // namespace Mosskit
