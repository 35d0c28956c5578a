#include "designsystem/ExternalKeyboard/UIKey.h"

namespace Assets::iOSKeyboard::Scripts
{

std::string ToString(UIKeyboardHIDUsage usage)
{
    switch (usage)
    {
#define ZORV_HID_NAME(name, value) \
    case UIKeyboardHIDUsage::name: \
        return #name;
        ZORV_HID_USAGES(ZORV_HID_NAME)
#undef ZORV_HID_NAME
    }
    return std::to_string(static_cast<std::int32_t>(usage));
}

std::string ToString(UIKeyModifierFlags flag)
{
    switch (flag)
    {
    case UIKeyModifierFlags::UIKeyModifierAlphaShift:
        return "UIKeyModifierAlphaShift";
    case UIKeyModifierFlags::UIKeyModifierShift:
        return "UIKeyModifierShift";
    case UIKeyModifierFlags::UIKeyModifierControl:
        return "UIKeyModifierControl";
    case UIKeyModifierFlags::UIKeyModifierAlternate:
        return "UIKeyModifierAlternate";
    case UIKeyModifierFlags::UIKeyModifierCommand:
        return "UIKeyModifierCommand";
    case UIKeyModifierFlags::UIKeyModifierNumericPad:
        return "UIKeyModifierNumericPad";
    }
    return std::to_string(static_cast<std::int32_t>(flag));
}

std::string UIKey::ToString() const
{
    std::string flags;
    for (UIKeyModifierFlags flag : modifierFlags)
        flags += (flags.empty() ? "" : "+") + Scripts::ToString(flag);
    return "keyCode=" + Scripts::ToString(keyCode) + ", modifierFlags=" + flags +
           ", characters=" + characters.value_or("");
}

}  // namespace Assets::iOSKeyboard::Scripts
