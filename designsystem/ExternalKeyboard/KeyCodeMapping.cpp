#include "designsystem/ExternalKeyboard/KeyCodeMapping.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/Debug.h"

namespace Assets::iOSKeyboard::Scripts
{

using Engine::KeyCode;
using H = UIKeyboardHIDUsage;

namespace
{

constexpr const char* ModifierDocs =
    " See https://developer.apple.com/documentation/uikit/uikeymodifierflags for the supported flags.";

std::runtime_error Unsupported(const std::string& what)
{
    return std::runtime_error("Unsupported modifier " + what + "." + ModifierDocs);
}

int Code(KeyCode key)
{
    return static_cast<int>(key);
}

KeyCode Key(int code)
{
    return static_cast<KeyCode>(code);
}

/// The keys that have a usage; every other key code maps to keyboardErrorUndefined.
std::vector<std::pair<int, int>> MappedKeys()
{
    std::vector<std::pair<int, int>> rows;
    for (int i = 0; i < 26; ++i)
        rows.emplace_back(97 + i, 4 + i);  // letters
    for (int i = 0; i < 9; ++i)
        rows.emplace_back(49 + i, 30 + i);  // digits 1 to 9
    for (int i = 0; i < 9; ++i)
        rows.emplace_back(257 + i, 89 + i);  // keypad 1 to 9
    for (int i = 0; i < 12; ++i)
        rows.emplace_back(282 + i, 58 + i);  // F1 to F12
    for (int i = 0; i < 3; ++i)
        rows.emplace_back(294 + i, 104 + i);  // F13 to F15
    const std::pair<int, int> fixed[] = {
        {48, 39},   {8, 42},    {127, 42},  {9, 43},    {12, 156},  {13, 40},   {19, 72},   {27, 41},
        {32, 44},   {39, 52},   {44, 54},   {45, 45},   {46, 55},   {47, 56},   {59, 51},   {61, 46},
        {42, 85},   {43, 87},   {91, 47},   {92, 49},   {93, 48},   {96, 53},   {126, 53},  {256, 98},
        {266, 99},  {267, 84},  {268, 85},  {269, 86},  {270, 87},  {271, 88},  {272, 103}, {273, 82},
        {274, 81},  {275, 79},  {276, 80},  {277, 73},  {278, 74},  {279, 77},  {280, 75},  {281, 78},
        {300, 83},  {301, 57},  {302, 71},  {303, 229}, {304, 225}, {305, 228}, {306, 224}, {307, 230},
        {308, 226}, {309, 231}, {310, 227}, {315, 117}, {316, 70},  {317, 154}, {319, 118},
    };
    rows.insert(rows.end(), std::begin(fixed), std::end(fixed));
    return rows;
}

constexpr std::pair<KeyCode, UIKeyModifierFlags> Modifiers[] = {
    {KeyCode::Numlock, UIKeyModifierFlags::UIKeyModifierNumericPad},
    {KeyCode::CapsLock, UIKeyModifierFlags::UIKeyModifierAlphaShift},
    {KeyCode::LeftShift, UIKeyModifierFlags::UIKeyModifierShift},
    {KeyCode::LeftControl, UIKeyModifierFlags::UIKeyModifierControl},
    {KeyCode::LeftAlt, UIKeyModifierFlags::UIKeyModifierAlternate},
    {KeyCode::LeftMeta, UIKeyModifierFlags::UIKeyModifierCommand},
};

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string WithoutWords(std::string name)
{
    for (const std::string word : {"keyboard", "keypad"})
        for (auto at = name.find(word); at != std::string::npos; at = name.find(word))
            name.erase(at, word.size());
    return name;
}

}  // namespace

const std::map<KeyCode, UIKeyboardHIDUsage>& KeyCodeMapping::KeyCodeDictionary()
{
    static const std::map<KeyCode, UIKeyboardHIDUsage> dictionary = []
    {
        std::map<KeyCode, UIKeyboardHIDUsage> map;
#define ZORV_KEY_ENTRY(name) map.emplace(KeyCode::name, H::keyboardErrorUndefined);
        ZORV_ENGINE_KEY_CODES(ZORV_KEY_ENTRY)
#undef ZORV_KEY_ENTRY
        for (const auto& [key, usage] : MappedKeys())
            map[Key(key)] = static_cast<H>(usage);
        return map;
    }();
    return dictionary;
}

UIKeyboardHIDUsage KeyCodeMapping::ToUIKeyboardHIDUsage(KeyCode key)
{
    const auto& dictionary = KeyCodeDictionary();
    auto it = dictionary.find(key);
    return it == dictionary.end() ? H::keyboardErrorUndefined : it->second;
}

UIKeyModifierFlags KeyCodeMapping::ToUIKeyModifierFlags(KeyCode key)
{
    for (const auto& [k, flag] : Modifiers)
        if (k == key)
            return flag;
    throw Unsupported(KeyCodeName(key));
}

KeyCode KeyCodeMapping::ToKeyCode(UIKeyModifierFlags flag)
{
    for (const auto& [k, f] : Modifiers)
        if (f == flag)
            return k;
    throw Unsupported(std::to_string(static_cast<std::int32_t>(flag)));
}

std::string KeyCodeMapping::KeyCodeName(KeyCode key)
{
    switch (Code(key))
    {
#define ZORV_KEY_NAME(name) \
    case static_cast<int>(KeyCode::name): \
        return #name;
        ZORV_ENGINE_KEY_CODES(ZORV_KEY_NAME)
#undef ZORV_KEY_NAME
    default:
        return std::to_string(Code(key));
    }
}

UIKeyboardHIDUsage KeyCodeResolver::ResolveUIKeyboardHIDUsage(KeyCode key)
{
    const int k = Code(key);
    if (k >= 49 && k <= 57)
        return static_cast<H>(k - 19);
    if (k >= 97 && k <= 122)
        return static_cast<H>(k - 93);
    if (k >= 257 && k <= 265)
        return static_cast<H>(89 + (k - 257));
    static const std::map<int, int> fixed = {
        {8, 42},   {127, 42}, {13, 40},  {32, 44},  {40, 47},  {91, 47},  {45, 45},  {46, 55},
        {48, 39},  {61, 46},  {93, 48},  {96, 53},  {126, 53}, {256, 98}, {266, 99}, {267, 84},
        {268, 85}, {269, 86}, {270, 87}, {271, 88}, {272, 103}, {300, 83}, {309, 231}, {310, 227},
        {316, 70}, {317, 154},
    };
    if (auto it = fixed.find(k); it != fixed.end())
        return static_cast<H>(it->second);
    const std::string name = Lower(KeyCodeMapping::KeyCodeName(key));
#define ZORV_HID_MATCH(member, value)                 \
    if (Lower(WithoutWords(#member)) == name)         \
        return H::member;
    ZORV_HID_USAGES(ZORV_HID_MATCH)
#undef ZORV_HID_MATCH
    Engine::Debug::LogWarning("Can't map " + KeyCodeMapping::KeyCodeName(key) + " to UIKeyboardHIDUsage.");
    return H::keyboardErrorUndefined;
}

}  // namespace Assets::iOSKeyboard::Scripts
