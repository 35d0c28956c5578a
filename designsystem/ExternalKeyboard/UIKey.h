#pragma once
// One reported hardware-key press: its HID usage (keyboard page), the modifier flags held and the
// characters it produced.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "designsystem/ExternalKeyboard/KeyTables.h"

namespace Assets::iOSKeyboard::Scripts
{

enum class UIKeyboardHIDUsage : std::int32_t
{
#define ZORV_HID_MEMBER(name, value) name = value,
    ZORV_HID_USAGES(ZORV_HID_MEMBER)
#undef ZORV_HID_MEMBER
};

enum class UIKeyModifierFlags : std::int32_t
{
    UIKeyModifierAlphaShift = 0x10000,
    UIKeyModifierShift = 0x20000,
    UIKeyModifierControl = 0x40000,
    UIKeyModifierAlternate = 0x80000,
    UIKeyModifierCommand = 0x100000,
    UIKeyModifierNumericPad = 0x200000,
};

/// Every flag in declaration order.
inline constexpr UIKeyModifierFlags AllModifierFlags[] = {
    UIKeyModifierFlags::UIKeyModifierAlphaShift, UIKeyModifierFlags::UIKeyModifierShift,
    UIKeyModifierFlags::UIKeyModifierControl,    UIKeyModifierFlags::UIKeyModifierAlternate,
    UIKeyModifierFlags::UIKeyModifierCommand,    UIKeyModifierFlags::UIKeyModifierNumericPad,
};

/// The member name ("keyboardA"); the decimal value for a number outside the enumeration.
std::string ToString(UIKeyboardHIDUsage usage);
std::string ToString(UIKeyModifierFlags flag);

class UIKey
{
public:
    UIKeyboardHIDUsage keyCode = UIKeyboardHIDUsage::keyboardErrorUndefined;
    std::vector<UIKeyModifierFlags> modifierFlags;
    std::optional<std::string> characters;

    /// "keyCode={0}, modifierFlags={1}, characters={2}" (flags joined by "+").
    std::string ToString() const;
};

}  // namespace Assets::iOSKeyboard::Scripts
