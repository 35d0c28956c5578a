#include "designsystem/ExternalKeyboard/ExternalInput.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <string_view>

#include "engine/core/Debug.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"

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

bool ParseInt32(std::string_view digits, std::int32_t& value)
{
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size();
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

/// The length of the run of decimal digits starting at `from`.
std::size_t DigitRun(std::string_view text, std::size_t from)
{
    std::size_t end = from;
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    return end - from;
}

struct PressFields
{
    std::string_view usage, mask, characters;
};

/// The first "digits/digits/rest" anywhere in the text, found in one linear scan (a text of any
/// length is safe): the numbers are whole digit runs and the rest runs to the next line feed (a
/// carriage return, which the return key types, is kept).
bool FindPressFields(std::string_view text, PressFields& fields)
{
    for (std::size_t start = 0; start < text.size(); ++start)
    {
        if (!IsDigit(text[start]) || (start > 0 && IsDigit(text[start - 1])))
            continue;
        const std::size_t usageLength = DigitRun(text, start);
        std::size_t at = start + usageLength;
        if (at >= text.size() || text[at] != '/')
            continue;
        const std::size_t maskLength = DigitRun(text, at + 1);
        if (maskLength == 0)
            continue;
        at += 1 + maskLength;
        if (at >= text.size() || text[at] != '/')
            continue;
        const std::string_view rest = text.substr(at + 1);
        fields.usage = text.substr(start, usageLength);
        fields.mask = text.substr(start + usageLength + 1, maskLength);
        fields.characters = rest.substr(0, std::min(rest.find('\n'), rest.size()));
        return true;
    }
    return false;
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
    PressFields fields;
    std::int32_t usage = 0;
    std::int32_t mask = 0;
    if (!FindPressFields(input, fields) || !ParseInt32(fields.usage, usage) || !ParseInt32(fields.mask, mask))
    {
        Engine::Debug::LogWarning("Unsupported input: " + std::to_string(input.size()) + " characters");
        return UIKey{};
    }
    UIKey key;
    key.keyCode = static_cast<UIKeyboardHIDUsage>(usage);
    for (UIKeyModifierFlags flag : AllModifierFlags)
        if ((mask & static_cast<std::int32_t>(flag)) == static_cast<std::int32_t>(flag))
            key.modifierFlags.push_back(flag);
    key.characters = std::string(fields.characters);
    return key;
}

void ExternalInput::pressesBegan(const std::string& input)
{
    const UIKey key = Parse(input);
    Engine::Debug::Log("pressesBegan: " + Describe(key));
    // A handler may destroy this component; the key lists are process-wide and still take the key.
    const Engine::Ref<ExternalInput> self(this);
    // A handler that throws still leaves the key counted; its failure goes on to the sender after.
    std::exception_ptr failure;
    try
    {
        OnKeyDown().Invoke(key);
    }
    catch (...)
    {
        failure = std::current_exception();
    }
    MarkPendingReleases(key.keyCode, true);
    Keys& keys = State();
    if (!Holds(keys.down, key.keyCode))
    {
        keys.down.push_back(key.keyCode);
        // A key pressed again while still held (key repeat, a lost release) is held once, so that
        // its one release lets it go.
        if (!Holds(keys.pressed, key.keyCode))
            keys.pressed.push_back(key.keyCode);
        PendingRemovals().push_back({key.keyCode, Engine::Time::frameCount(), false});
        if (ExternalInput* alive = self.Get())
            alive->RunRemovalsLater();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void ExternalInput::pressesEnded(const std::string& input)
{
    const UIKey key = Parse(input);
    Engine::Debug::Log("pressesEnded: " + Describe(key));
    // A handler may destroy this component; the key lists are process-wide and still take the key.
    const Engine::Ref<ExternalInput> self(this);
    // A handler that throws still lets the key go (else it would read as held for good); its
    // failure goes on to the sender after.
    std::exception_ptr failure;
    try
    {
        OnKeyUp().Invoke(key);
    }
    catch (...)
    {
        failure = std::current_exception();
    }
    MarkPendingReleases(key.keyCode, false);
    Keys& keys = State();
    if (!Holds(keys.up, key.keyCode))
    {
        keys.up.push_back(key.keyCode);
        PendingRemovals().push_back({key.keyCode, Engine::Time::frameCount(), true});
        if (ExternalInput* alive = self.Get())
            alive->RunRemovalsLater();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void ExternalInput::MarkPendingReleases(UIKeyboardHIDUsage usage, bool keepHeld)
{
    for (Pending& p : PendingRemovals())
        if (p.release && p.usage == usage)
            p.keepHeld = keepHeld;
}

void ExternalInput::Awake()
{
    State().instance = this;
}

void ExternalInput::OnEnable()
{
    RunRemovalsLater();
}

void ExternalInput::LateUpdate()
{
    RunDueRemovals();
}

void ExternalInput::RunRemovalsLater()
{
    if (PendingRemovals().empty() || (_removals && _removals->IsRunning()))
        return;
    if (gameObject() == nullptr || !gameObject()->activeInHierarchy())
        return;
    _removals = StartCoroutine(RemovalRoutine());
}

Engine::Routine ExternalInput::RemovalRoutine()
{
    while (!PendingRemovals().empty())
    {
        co_yield Engine::NextFrame{};
        RunDueRemovals();
    }
}

void ExternalInput::RunDueRemovals()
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
            if (!p.keepHeld)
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
