#include "designsystem/ExternalKeyboard/ExternalInput.h"

// g++ 12 reports a false "may be used uninitialized" inside <regex>'s automaton when it inlines it
// with the sanitizers at -O2; the warning is about the library's own moved-from state.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <regex>

#include "engine/core/Debug.h"
#include "engine/core/Time.h"

namespace Assets::iOSKeyboard::Scripts
{

namespace
{

struct Keys
{
    std::vector<UIKeyboardHIDUsage> down, pressed, up;
    ExternalInput* instance = nullptr;
};

Keys& State()
{
    static Keys keys;
    return keys;
}

bool Holds(const std::vector<UIKeyboardHIDUsage>& list, UIKeyboardHIDUsage usage)
{
    return std::find(list.begin(), list.end(), usage) != list.end();
}

void RemoveOne(std::vector<UIKeyboardHIDUsage>& list, UIKeyboardHIDUsage usage)
{
    auto it = std::find(list.begin(), list.end(), usage);
    if (it != list.end())
        list.erase(it);
}

bool ParseInt32(const std::string& digits, std::int32_t& value)
{
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size();
}

/// What a log line may say of a press: the usage and the flags, never the characters typed.
std::string Describe(const UIKey& key)
{
    std::int32_t mask = 0;
    for (UIKeyModifierFlags flag : key.modifierFlags)
        mask |= static_cast<std::int32_t>(flag);
    return std::to_string(static_cast<std::int32_t>(key.keyCode)) + "/" + std::to_string(mask);
}

}  // namespace

ExternalInput::~ExternalInput()
{
    if (State().instance == this)
        State().instance = nullptr;
}

Engine::Event<const UIKey&>& ExternalInput::OnKeyDown()
{
    static Engine::Event<const UIKey&> event;
    return event;
}

Engine::Event<const UIKey&>& ExternalInput::OnKeyUp()
{
    static Engine::Event<const UIKey&> event;
    return event;
}

std::vector<ExternalInput::Pending>& ExternalInput::PendingRemovals()
{
    static std::vector<Pending> pending;
    return pending;
}

ExternalInput* ExternalInput::Instance()
{
    return State().instance;
}

bool ExternalInput::anyKey()
{
    return !State().pressed.empty();
}

bool ExternalInput::GetKeyDown(UIKeyboardHIDUsage usage)
{
    return Holds(State().down, usage);
}

bool ExternalInput::GetKey(UIKeyboardHIDUsage usage)
{
    return Holds(State().pressed, usage);
}

bool ExternalInput::GetKeyUp(UIKeyboardHIDUsage usage)
{
    return Holds(State().up, usage);
}

UIKey ExternalInput::Parse(const std::string& input)
{
    static const std::regex format(R"((\d+)/(\d+)/(.*))");
    std::smatch match;
    std::int32_t usage = 0;
    std::int32_t mask = 0;
    if (!std::regex_search(input, match, format) || !ParseInt32(match[1].str(), usage) ||
        !ParseInt32(match[2].str(), mask))
    {
        Engine::Debug::LogWarning("Unsupported input: " + std::to_string(input.size()) + " characters");
        return UIKey{};
    }
    UIKey key;
    key.keyCode = static_cast<UIKeyboardHIDUsage>(usage);
    for (UIKeyModifierFlags flag : AllModifierFlags)
        if ((mask & static_cast<std::int32_t>(flag)) == static_cast<std::int32_t>(flag))
            key.modifierFlags.push_back(flag);
    key.characters = match[3].str();
    return key;
}

void ExternalInput::pressesBegan(const std::string& input)
{
    const UIKey key = Parse(input);
    Engine::Debug::Log("pressesBegan: " + Describe(key));
    OnKeyDown().Invoke(key);
    Keys& keys = State();
    if (Holds(keys.down, key.keyCode))
        return;
    keys.down.push_back(key.keyCode);
    keys.pressed.push_back(key.keyCode);
    PendingRemovals().push_back({key.keyCode, Engine::Time::frameCount(), false});
}

void ExternalInput::pressesEnded(const std::string& input)
{
    const UIKey key = Parse(input);
    Engine::Debug::Log("pressesEnded: " + Describe(key));
    OnKeyUp().Invoke(key);
    Keys& keys = State();
    if (Holds(keys.up, key.keyCode))
        return;
    keys.up.push_back(key.keyCode);
    PendingRemovals().push_back({key.keyCode, Engine::Time::frameCount(), true});
}

void ExternalInput::Awake()
{
    State().instance = this;
}

void ExternalInput::Update()
{
    // The deferred removals: one frame after the press or release that queued them.
    const int frame = Engine::Time::frameCount();
    auto& pending = PendingRemovals();
    std::vector<Pending> due;
    auto split = std::stable_partition(pending.begin(), pending.end(), [frame](const Pending& p) { return p.frame >= frame; });
    due.assign(split, pending.end());
    pending.erase(split, pending.end());
    Keys& keys = State();
    for (const Pending& p : due)
    {
        if (p.release)
        {
            RemoveOne(keys.pressed, p.usage);
            RemoveOne(keys.up, p.usage);
        }
        else
            RemoveOne(keys.down, p.usage);
    }
}

void ExternalInput::ResetForTests()
{
    Keys& keys = State();
    keys.down.clear();
    keys.pressed.clear();
    keys.up.clear();
    PendingRemovals().clear();
    OnKeyDown().Clear();
    OnKeyUp().Clear();
}

}  // namespace Assets::iOSKeyboard::Scripts
