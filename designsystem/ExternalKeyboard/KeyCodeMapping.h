#pragma once
// Engine key codes to HID usages and modifier keys to modifier flags, and the rule-based
// resolver of a usage from a key code.

#include <map>
#include <string>

#include "designsystem/ExternalKeyboard/UIKey.h"
#include "engine/scene/input/Input.h"

namespace Assets::iOSKeyboard::Scripts
{

class KeyCodeMapping
{
public:
    /// Every engine key code (324) with its usage; keyboardErrorUndefined for keys without one.
    static const std::map<Engine::KeyCode, UIKeyboardHIDUsage>& KeyCodeDictionary();
    /// keyboardErrorUndefined for a key code the dictionary does not hold.
    static UIKeyboardHIDUsage ToUIKeyboardHIDUsage(Engine::KeyCode key);
    /// The six left-hand modifier and lock keys; any other fails ("Unsupported modifier {0}.").
    static UIKeyModifierFlags ToUIKeyModifierFlags(Engine::KeyCode key);
    static Engine::KeyCode ToKeyCode(UIKeyModifierFlags flag);
    /// The key code's name ("LeftShift"); the decimal value for another number.
    static std::string KeyCodeName(Engine::KeyCode key);
};

class KeyCodeResolver
{
public:
    /// Fixed cases, else the first usage whose name without "keyboard"/"keypad" equals the key
    /// code's name (ignoring case), else a warning and keyboardErrorUndefined.
    static UIKeyboardHIDUsage ResolveUIKeyboardHIDUsage(Engine::KeyCode key);
};

}  // namespace Assets::iOSKeyboard::Scripts
