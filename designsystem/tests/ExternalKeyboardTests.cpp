// The external keyboard: press texts, the per-frame key lists, the key-code table, the modifier
// translations, the resolver, and what the log may say of a press.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "designsystem/ExternalKeyboard/ExternalInput.h"
#include "designsystem/ExternalKeyboard/KeyCodeMapping.h"
#include "designsystem/tests/EffectsFixture.h"
#include "engine/core/TypeRegistry.h"
#include "testing/EngineLogCapture.h"

using namespace Assets::iOSKeyboard::Scripts;
using Engine::KeyCode;
using H = UIKeyboardHIDUsage;
using F = UIKeyModifierFlags;

namespace
{

// Gives a test one keyboard component on its own object and drives it with text messages. Key
// state is read through static functions and is not tied to that component, so it is reset both
// before and after a test.
class KeyboardTest : public MosskitTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        ExternalInput::ResetForTests();
        Engine::GameObject* go = Engine::GameObject::Create("Keyboard");
        _input = go->AddComponent<ExternalInput>();
    }
    void TearDown() override
    {
        // Static state outlives the scene, so a key this test left held would otherwise still be
        // held in the next one.
        ExternalInput::ResetForTests();
        SceneFixture::TearDown();
    }
    void Send(const char* method, const std::string& text)
    {
        // The method is found by its name, so one that is misspelt or not registered fails here.
        // The assertion leaves just this helper; the calling test goes on.
        ASSERT_TRUE(Engine::TypeRegistry::SendMessage(*_input, method, text));
    }
    // Belongs to its game object. One test destroys that object from a listener, after which this
    // pointer must not be used.
    ExternalInput* _input = nullptr;
};

// A press text is usage/flags/characters, with the first two in decimal. The flags are split into
// single bits: 196608 is 65536 + 131072, AlphaShift and Shift. Text that does not fit gives
// keyboardErrorUndefined with no flags and no characters, and logs a warning.
TEST_F(KeyboardTest, PressTextsGiveUsageFlagsAndCharacters)
{
    struct Row
    {
        std::string text;
        H usage;
        std::vector<F> flags;
        // Empty and missing differ: an empty string is a press that typed nothing, nullopt a text
        // that could not be parsed.
        std::optional<std::string> characters;
    };
    // Some rows rest on their exact numbers. 4294967300 is 2^32 + 4 and would turn into usage 4 if
    // it wrapped around. In "12/ab 5/6/x" the flags value 6 sets no named bit, so the list stays
    // empty. In "40/0/a/b" the characters keep their slash, because the first two slashes alone
    // separate fields.
    const std::vector<Row> rows = {
        {"4/131072/A", H::keyboardA, {F::UIKeyModifierShift}, "A"},
        {"44/0/ ", H::keyboardSpacebar, {}, " "},
        {"40/0/a/b", H::keyboardReturnOrEnter, {}, "a/b"},
        {"4/196608/", H::keyboardA, {F::UIKeyModifierAlphaShift, F::UIKeyModifierShift}, ""},
        {"x 9999/0/q", static_cast<H>(9999), {}, "q"},  // first match anywhere; any number kept
        {"hello", H::keyboardErrorUndefined, {}, std::nullopt},
        {"4294967300/0/a", H::keyboardErrorUndefined, {}, std::nullopt},  // beyond 32 bits
        {"4/99999999999/a", H::keyboardErrorUndefined, {}, std::nullopt},
        {"12/ab 5/6/x", static_cast<H>(5), {}, "x"},  // a broken start does not hide a later press
        {"a12/0/b", static_cast<H>(12), {}, "b"},
        {"4/0/ab\ncd", H::keyboardA, {}, "ab"},           // the characters end at a line break
        {"40/0/\r", H::keyboardReturnOrEnter, {}, "\r"},  // the return key types a carriage return
        {"40/0/\r\n", H::keyboardReturnOrEnter, {}, "\r"},
        {"1//3/x", H::keyboardErrorUndefined, {}, std::nullopt},
        {"4/0", H::keyboardErrorUndefined, {}, std::nullopt},
    };
    ZorvTesting::EngineLogCapture log;
    for (const Row& row : rows)
    {
        const UIKey key = ExternalInput::Parse(row.text);
        EXPECT_EQ(key.keyCode, row.usage) << row.text;
        EXPECT_EQ(key.modifierFlags, row.flags) << row.text;
        EXPECT_EQ(key.characters, row.characters) << row.text;
    }
    EXPECT_EQ(ExternalInput::Parse("4/131072/A").ToString(),
              "keyCode=keyboardA, modifierFlags=UIKeyModifierShift, characters=A");
    // One warning for each of the five rows that expect nullopt; rows that parse, however odd,
    // must stay silent.
    EXPECT_EQ(log.Messages(Engine::LogType::Warning).size(), 5u);
}

// A matcher that recurses for every character, as std::regex does in common implementations, runs
// out of stack on a million of them. Parsing must therefore not go deeper as the text grows.
TEST_F(KeyboardTest, LongPressTextsParseWithoutExhaustingTheStack)
{
    ZorvTesting::EngineLogCapture log;
    // The first text is a valid press with very long characters. The second is a huge number
    // without the rest of a press, so it fails to parse and counts under keyboardErrorUndefined
    // until it is released.
    for (const std::string& text : {"4/0/" + std::string(1000000, 'x'), std::string(1000000, '7') + "/"})
    {
        Send("pressesBegan", text);
        Frames(1);
        Send("pressesEnded", text);
        Frames(1);
    }
    EXPECT_EQ(ExternalInput::Parse("4/0/" + std::string(100000, 'x')).characters, std::string(100000, 'x'));
    EXPECT_EQ(log.Messages(Engine::LogType::Warning).size(), 2u);  // the second text, press and release
    // The unparsable press was held like a key too, so its equally unparsable release has to let
    // it go.
    EXPECT_FALSE(ExternalInput::anyKey());
}

// A press reads as down in the frame that follows it and as held until the frame after its release
// is over. The checks between calls of Frames see what a whole frame has left behind, so down has
// already ended after one frame.
TEST_F(KeyboardTest, KeysReadDownHeldAndUpByFrame)
{
    std::vector<std::string> downs, ups;
    // Listeners run for every message, also for a repeat that leaves the lists alone, hence two
    // downs for one held key and one up.
    ExternalInput::OnKeyDown().Add([&](const UIKey& k) { downs.push_back(k.ToString()); });
    ExternalInput::OnKeyUp().Add([&](const UIKey& k) { ups.push_back(k.ToString()); });
    Frames(1);
    Send("pressesBegan", "4/131072/A");
    EXPECT_TRUE(ExternalInput::GetKeyDown(KeyCode::A));
    EXPECT_TRUE(ExternalInput::GetKey(KeyCode::A));
    EXPECT_TRUE(ExternalInput::anyKey());
    Send("pressesBegan", "4/131072/A");  // again in the same frame: raised, lists unchanged
    EXPECT_EQ(downs.size(), 2u);

    Frames(1);
    EXPECT_FALSE(ExternalInput::GetKeyDown(KeyCode::A));
    EXPECT_TRUE(ExternalInput::GetKey(KeyCode::A));
    Frames(3);
    EXPECT_TRUE(ExternalInput::GetKey(H::keyboardA));

    // The release differs from the press in flags and characters, 4/0/a against 4/131072/A, as
    // happens when shift is let go first. It still ends the key, because keys are matched by their
    // usage.
    Send("pressesEnded", "4/0/a");
    EXPECT_TRUE(ExternalInput::GetKeyUp(KeyCode::A));
    EXPECT_TRUE(ExternalInput::GetKey(KeyCode::A)) << "held until the frame after the release";
    Frames(1);
    EXPECT_FALSE(ExternalInput::GetKeyUp(KeyCode::A));
    EXPECT_FALSE(ExternalInput::GetKey(KeyCode::A));
    EXPECT_FALSE(ExternalInput::anyKey());
    EXPECT_EQ(ups.size(), 1u);

    // An unparsable press counts under keyboardErrorUndefined, which keys without a usage ask for.
    ZorvTesting::EngineLogCapture log;
    Send("pressesBegan", "hello");
    // Key codes without a usage all look up the same entry, so one unparsable press answers for
    // both of these. B has a usage of its own and is not affected.
    EXPECT_TRUE(ExternalInput::GetKey(KeyCode::JoystickButton3));
    EXPECT_TRUE(ExternalInput::GetKey(KeyCode::RightWindows));
    EXPECT_FALSE(ExternalInput::GetKey(KeyCode::B));
}

// If the repeat entered the key into the held list a second time, one release would take out one
// entry and leave the key held.
TEST_F(KeyboardTest, AKeyPressedAgainWhileHeldIsReleasedByOneRelease)
{
    Send("pressesBegan", "4/0/a");
    Frames(2);
    Send("pressesBegan", "4/0/a");  // a repeat in a later frame, while held
    // The repeat reads as a new key down, although the key never came up in between.
    EXPECT_TRUE(ExternalInput::GetKeyDown(H::keyboardA));
    Frames(2);
    EXPECT_TRUE(ExternalInput::GetKey(H::keyboardA));
    Send("pressesEnded", "4/0/a");
    Frames(1);
    EXPECT_FALSE(ExternalInput::GetKey(H::keyboardA));
    EXPECT_FALSE(ExternalInput::anyKey());
}

// Removals wait for the next frame, so a press that follows a release has to cancel the removal
// pending for the same key. In the row "-+" the key is held, released and pressed again, and a
// removal left pending would drop it although the last event was a press.
TEST_F(KeyboardTest, AKeyReadsHeldByItsLastPressOrReleaseWithinAFrame)
{
    // Presses (+) and releases (-) of one key sent before the next frame; the key reads as held
    // after that frame exactly when the last one was a press.
    struct Row
    {
        std::string events;
        bool heldBefore, held;
    };
    const std::vector<Row> rows = {
        {"-+", true, true},   {"+-+", false, true}, {"-+-", true, false},
        {"+-", false, false}, {"-+-+", true, true},
    };
    for (const Row& row : rows)
    {
        ExternalInput::ResetForTests();
        // Two frames take this first press past its down state, so the events meet a key that is
        // simply held.
        if (row.heldBefore)
        {
            Send("pressesBegan", "4/0/a");
            Frames(2);
        }
        for (char event : row.events)
            Send(event == '+' ? "pressesBegan" : "pressesEnded", "4/0/a");
        Frames(1);
        // A whole frame has passed, so rows that contain a release no longer read as up either.
        EXPECT_FALSE(ExternalInput::GetKeyUp(H::keyboardA)) << row.events;
        EXPECT_EQ(ExternalInput::GetKey(H::keyboardA), row.held) << row.events;
        // Checked again later, in case a leftover removal takes effect after the first frame.
        Frames(2);
        EXPECT_EQ(ExternalInput::GetKey(H::keyboardA), row.held) << row.events;
        EXPECT_EQ(ExternalInput::anyKey(), row.held) << row.events;

        // One release lets a held key go.
        Send("pressesEnded", "4/0/a");
        // One release has to be enough after rows with two presses as well, and it must do no harm
        // where the key is not held.
        Frames(1);
        EXPECT_FALSE(ExternalInput::GetKey(H::keyboardA)) << row.events;
    }
}

// The exception passes through SendMessage to the caller. A caller that catches it must not
// conclude that the press was ignored, since the key reads as down and held all the same.
TEST_F(KeyboardTest, AListenerThatThrowsLeavesThePressAndReleaseCounted)
{
    // The listener's failure reaches the sender, and the key lists still take the key: a release
    // whose listener threw must not leave the key held for good.
    ExternalInput::OnKeyDown().Add([](const UIKey&) { throw std::runtime_error("down listener"); });
    ExternalInput::OnKeyUp().Add([](const UIKey&) { throw std::runtime_error("up listener"); });
    Frames(1);
    EXPECT_THROW(Engine::TypeRegistry::SendMessage(*_input, "pressesBegan", "4/0/a"), std::runtime_error);
    EXPECT_TRUE(ExternalInput::GetKeyDown(H::keyboardA));
    EXPECT_TRUE(ExternalInput::GetKey(H::keyboardA));
    Frames(2);
    EXPECT_FALSE(ExternalInput::GetKeyDown(H::keyboardA));
    EXPECT_TRUE(ExternalInput::GetKey(H::keyboardA));

    // The release counts like any other: up now, and gone after one frame.
    EXPECT_THROW(Engine::TypeRegistry::SendMessage(*_input, "pressesEnded", "4/0/a"), std::runtime_error);
    EXPECT_TRUE(ExternalInput::GetKeyUp(H::keyboardA));
    Frames(1);
    EXPECT_FALSE(ExternalInput::GetKeyUp(H::keyboardA));
    EXPECT_FALSE(ExternalInput::GetKey(H::keyboardA));
    EXPECT_FALSE(ExternalInput::anyKey());
}

TEST_F(KeyboardTest, KeysAreLetGoWhileTheComponentIsDisabled)
{
    // The deferred removals do not depend on the component's per-frame update: a disabled
    // component still lets a key go, and one whose object was inactive for a while catches up.
    struct Row
    {
        const char* name;
        std::function<void(ExternalInput&)> afterPress;
    };
    // The first row keeps the component disabled through the release as well. The other two bring
    // it back after two frames have passed without it. All three must end in the same state.
    const std::vector<Row> rows = {
        {"disabled", [](ExternalInput& input) { input.SetEnabled(false); }},
        {"disabled, then enabled",
         [this](ExternalInput& input)
         {
             input.SetEnabled(false);
             Frames(2);
             input.SetEnabled(true);
         }},
        {"object inactive, then active",
         [this](ExternalInput& input)
         {
             input.gameObject()->SetActive(false);
             Frames(2);
             input.gameObject()->SetActive(true);
         }},
    };
    for (const Row& row : rows)
    {
        ExternalInput::ResetForTests();
        // The first row leaves the component disabled, so a row starts by enabling it again.
        _input->SetEnabled(true);
        Send("pressesBegan", "4/0/a");
        row.afterPress(*_input);
        Frames(1);
        EXPECT_FALSE(ExternalInput::GetKeyDown(H::keyboardA)) << row.name;
        EXPECT_TRUE(ExternalInput::GetKey(H::keyboardA)) << row.name;
        // Messages still reach a disabled component, so the release counts in the first row too.
        Send("pressesEnded", "4/0/a");
        Frames(1);
        EXPECT_FALSE(ExternalInput::GetKey(H::keyboardA)) << row.name;
        EXPECT_FALSE(ExternalInput::GetKeyUp(H::keyboardA)) << row.name;
        EXPECT_FALSE(ExternalInput::anyKey()) << row.name;
    }
}

TEST_F(KeyboardTest, AnotherComponentLetsGoTheKeysOfADestroyedOne)
{
    Engine::GameObject* other = Engine::GameObject::Create("Other keyboard");
    // Made before the press, because the listener below destroys the first keyboard and something
    // has to receive the release.
    other->AddComponent<ExternalInput>();
    // The object carrying the component goes away in the handler of the press it receives.
    ExternalInput::OnKeyDown().Add([this](const UIKey&) { Engine::DestroyImmediate(_input->gameObject()); });
    // The component is destroyed while it is still handling this press, so the press has to be
    // counted without using the component afterwards.
    Send("pressesBegan", "4/0/a");
    EXPECT_TRUE(ExternalInput::GetKeyDown(H::keyboardA));
    // _input points to a destroyed component by now, so the release goes to the other one. That
    // works because both share one set of keys.
    ExternalInput* input = other->GetComponent<ExternalInput>();
    ASSERT_TRUE(Engine::TypeRegistry::SendMessage(*input, "pressesEnded", "4/0/a"));
    Frames(1);
    EXPECT_FALSE(ExternalInput::GetKeyDown(H::keyboardA));
    EXPECT_FALSE(ExternalInput::GetKey(H::keyboardA));
    EXPECT_FALSE(ExternalInput::GetKeyUp(H::keyboardA));
}

// Reads the keyboard in its own per-frame update, as a screen reading keys does.
class KeyReader : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "KeyReader"; }
    // One entry for each update, made of D for down, H for held and U for up; the entry is empty
    // when none applies.
    std::vector<std::string> seen;

protected:
    // Reading inside Update shows the state in the middle of a frame. Checks made between calls of
    // Frames cannot see that, as the down or up state has ended by then.
    void Update() override
    {
        std::string frame;
        frame += ExternalInput::GetKeyDown(H::keyboardA) ? "D" : "";
        frame += ExternalInput::GetKey(H::keyboardA) ? "H" : "";
        frame += ExternalInput::GetKeyUp(H::keyboardA) ? "U" : "";
        seen.push_back(frame);
    }
};

// The down and up states have to last through all updates of a frame and end after them. If the
// keyboard cleared them in its own update, a reader updated later would miss the press, and a
// disabled keyboard would not clear them at all.
TEST_F(KeyboardTest, EveryUpdateOfTheFrameAfterAPressOrReleaseSeesIt)
{
    // Readers updated before and after the keyboard's own object, a disabled keyboard included:
    // the frame after a press reads it as down, and the frame after a release as up, in every
    // update of that frame, whatever the order.
    for (const bool enabled : {true, false})
    {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        ExternalInput::ResetForTests();
        _input->SetEnabled(enabled);
        auto* after = Engine::GameObject::Create("Reader after")->AddComponent<KeyReader>();
        Frames(1);
        // Drops what was recorded in the settling frame, so the list starts with the first frame
        // after the press.
        after->seen.clear();
        Send("pressesBegan", "4/0/a");
        Frames(2);
        Send("pressesEnded", "4/0/a");
        Frames(2);
        // Four frames give four entries: down and held, held, held and up, nothing. The H beside
        // the U shows that a released key is let go after the updates of the frame in which it
        // reads as up.
        EXPECT_EQ(after->seen, (std::vector<std::string>{"DH", "H", "HU", ""}));
        // Without this the old reader would go on updating beside the one made in the next round.
        Engine::DestroyImmediate(after->gameObject());
    }
}

// Typed text may be a password. A parsed press is therefore logged with its usage and flags alone,
// and the warning for a text that cannot be parsed must not quote it.
TEST_F(KeyboardTest, LogLinesNeverCarryTheTypedCharacters)
{
    ZorvTesting::EngineLogCapture log;
    Send("pressesBegan", "19/0/secret");
    Send("pressesEnded", "19/0/secret");
    Send("pressesBegan", "my password");
    std::vector<std::string> all = log.Messages(Engine::LogType::Log);
    for (const std::string& w : log.Messages(Engine::LogType::Warning))
        all.push_back(w);
    // The exact count keeps the search below from passing on an empty list.
    ASSERT_EQ(all.size(), 4u);
    for (const std::string& line : all)
    {
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
        EXPECT_EQ(line.find("password"), std::string::npos) << line;
    }
    EXPECT_EQ(log.Messages(Engine::LogType::Log)[0], "pressesBegan: 19/0");
    // A search with rfind from position 0 tests for a prefix, so the rest of the warning is left
    // open.
    EXPECT_EQ(log.Messages(Engine::LogType::Warning)[0].rfind("Unsupported input: ", 0), 0u);
}

// The two counts guard the table as a whole and the rows guard single entries. Of 324 key codes
// 114 have a usage, which leaves 210 at keyboardErrorUndefined; whoever adds or removes a mapping
// has to adjust the counts.
TEST(KeyCodeMappingTest, TheKeyCodeTable)
{
    const auto& table = KeyCodeMapping::KeyCodeDictionary();
    EXPECT_EQ(table.size(), 324u);
    int mapped = 0;
    for (const auto& [key, usage] : table)
        mapped += usage != H::keyboardErrorUndefined;
    EXPECT_EQ(mapped, 114);
    // Key code on the left, usage number on the right, with 3 for keyboardErrorUndefined. Several
    // codes may share a usage, as 8 and 127 both give 42, so the table cannot simply be turned
    // round to get from a usage to its key.
    const std::vector<std::pair<int, int>> rows = {
        {97, 4},    {122, 29},  {49, 30},   {57, 38},   {48, 39},   {8, 42},    {127, 42},  {9, 43},
        {12, 156},  {13, 40},   {19, 72},   {27, 41},   {32, 44},   {39, 52},   {44, 54},   {45, 45},
        {46, 55},   {47, 56},   {59, 51},   {61, 46},   {42, 85},   {43, 87},   {91, 47},   {92, 49},
        {93, 48},   {96, 53},   {126, 53},  {256, 98},  {257, 89},  {265, 97},  {266, 99},  {267, 84},
        {268, 85},  {269, 86},  {270, 87},  {271, 88},  {272, 103}, {273, 82},  {274, 81},  {275, 79},
        {276, 80},  {277, 73},  {278, 74},  {279, 77},  {280, 75},  {281, 78},  {282, 58},  {293, 69},
        {294, 104}, {296, 106}, {300, 83},  {301, 57},  {302, 71},  {303, 229}, {304, 225}, {305, 228},
        {306, 224}, {307, 230}, {308, 226}, {309, 231}, {310, 227}, {315, 117}, {316, 70},  {317, 154},
        {319, 118}, {0, 3},     {33, 3},    {40, 3},    {64, 3},    {94, 3},    {125, 3},   {311, 3},
        {313, 3},   {318, 3},   {323, 3},   {509, 3},   {297, 3},   {314, 3},   {321, 3},   {600, 3},
    };
    for (const auto& [key, usage] : rows)
        EXPECT_EQ(static_cast<int>(KeyCodeMapping::ToUIKeyboardHIDUsage(static_cast<KeyCode>(key))), usage) << key;
}

// The six pairs translate in both directions. Where a modifier has two keys, its flag belongs to
// the left one, so RightShift fails instead of coming back as LeftShift.
TEST(KeyCodeMappingTest, ModifierKeysAndFlagsTranslateBothWaysOrFail)
{
    const std::vector<std::pair<KeyCode, F>> pairs = {
        {KeyCode::Numlock, F::UIKeyModifierNumericPad}, {KeyCode::CapsLock, F::UIKeyModifierAlphaShift},
        {KeyCode::LeftShift, F::UIKeyModifierShift},    {KeyCode::LeftControl, F::UIKeyModifierControl},
        {KeyCode::LeftAlt, F::UIKeyModifierAlternate},  {KeyCode::LeftMeta, F::UIKeyModifierCommand},
    };
    for (const auto& [key, flag] : pairs)
    {
        EXPECT_EQ(KeyCodeMapping::ToUIKeyModifierFlags(key), flag);
        EXPECT_EQ(KeyCodeMapping::ToKeyCode(flag), key);
    }
    for (KeyCode key : {KeyCode::RightShift, KeyCode::ScrollLock, KeyCode::A})
    {
        try
        {
            // Caught by hand and not with EXPECT_THROW, because the start of the message is
            // checked too.
            KeyCodeMapping::ToUIKeyModifierFlags(key);
            ADD_FAILURE() << "no failure";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_EQ(std::string(e.what()).rfind("Unsupported modifier " + KeyCodeMapping::KeyCodeName(key) + ".", 0), 0u);
        }
    }
    // 0x30000 is AlphaShift and Shift at once, and a combination of flags has no single key code.
    EXPECT_THROW(KeyCodeMapping::ToKeyCode(static_cast<F>(0x30000)), std::runtime_error);
}

// Keys such as Q, F7 and Keypad3 have a usage of the same name. Delete, LeftParen and Alpha5 do
// not, so they depend on cases of their own, and renaming a key or usage can break the lookup of
// the others.
TEST(KeyCodeMappingTest, ResolverByFixedCasesThenByName)
{
    ZorvTesting::EngineLogCapture log;
    const std::vector<std::pair<KeyCode, H>> rows = {
        {KeyCode::Delete, H::keyboardDeleteOrBackspace}, {KeyCode::LeftParen, H::keyboardOpenBracket},
        {KeyCode::Alpha5, H::keyboard5},                 {KeyCode::Q, H::keyboardQ},
        {KeyCode::Keypad3, H::keypad3},                  {KeyCode::F7, H::keyboardF7},
        {KeyCode::Tab, H::keyboardTab},                  {KeyCode::PageDown, H::keyboardPageDown},
        {KeyCode::Comma, H::keyboardComma},              {KeyCode::Asterisk, H::keypadAsterisk},
        {KeyCode::LeftShift, H::keyboardLeftShift},      {KeyCode::Mouse0, H::keyboardErrorUndefined},
    };
    for (const auto& [key, usage] : rows)
        EXPECT_EQ(KeyCodeResolver::ResolveUIKeyboardHIDUsage(key), usage) << KeyCodeMapping::KeyCodeName(key);
    // Comparing the whole list shows that Mouse0, the one key here without a usage, warns once and
    // the other eleven stay silent.
    EXPECT_EQ(log.Messages(Engine::LogType::Warning),
              (std::vector<std::string>{"Can't map Mouse0 to UIKeyboardHIDUsage."}));
}

}  // namespace
