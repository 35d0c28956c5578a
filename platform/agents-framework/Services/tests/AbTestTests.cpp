/*
 * Tests how users are put into group A or B, how that choice is stored in PlayerPrefs, and what
 * the tracking events say about it. A scripted random source supplies the draws, and the fixture
 * builds frameworks on top of it whose events are collected as text. Building a second framework
 * within a test acts like an app restart: the stored preferences remain while the configuration
 * may differ. The last tests cover reading the configuration from JSON.
 */
#include <gtest/gtest.h>

#include <deque>

#include "ServicesTestSupport.h"
#include "engine/io/JsonSerializer.h"
#include "engine/io/PlayerPrefs.h"
#include "platform/agents-framework/Services/AbTests/AbTests.h"
#include "platform/agents-framework/Services/Configuration/PlatformConfigurationServices.h"

using namespace VEXO::AbTestFramework;
using namespace ZORVPlatform::AbTests;
using TestType = IAbTestFramework::TestType;

namespace
{

// Replays preset draws and counts the requests, so a test can prove that a stored group was reused
// and not drawn again.
class ScriptedRandom final : public IRandom
{
public:
    std::deque<int> draws;
    int calls = 0;
    int GetRandomInt(int minIncluded, int maxExcluded) override
    {
        // The framework must ask for exactly 0 to 99; with another range the percentage chances in
        // these tests would mean something else.
        EXPECT_EQ(minIncluded, 0);
        EXPECT_EQ(maxExcluded, 100);
        ++calls;
        // An exhausted script yields 0, which gives group A for any chance above 0. Tests that do
        // not care about the draw rely on it.
        const int r = draws.empty() ? 0 : draws.front();
        if (!draws.empty())
            draws.pop_front();
        return r;
    }
    float GetRandomFloat(float a, float) override { return a; }
};

AbTestConfig Cfg(std::string title, bool enabled, int chance,
                 std::optional<std::vector<std::string>> locales = std::nullopt)
{
    AbTestConfig c;
    c.title = std::move(title);
    c.isEnabled = enabled;
    c.testAChance = chance;
    c.locales = std::move(locales);
    return c;
}

class AbTestFrameworkTest : public ServicesTest::ServicesFixture
{
protected:
    std::unique_ptr<AbTestFramework> Make(std::vector<AbTestConfig> tests)
    {
        // The callback captures the fixture, so a framework must not outlive the test. Each event
        // is recorded as its name, a space and its JSON.
        auto handler = std::make_shared<AbTestTrackingHandler>(
            [this](const std::string& id, const ZORVPlatform::Tracking::TrackingDataMap& map)
            { sent.push_back(id + " " + Engine::WriteJson(map)); });
        return std::make_unique<AbTestFramework>(AbTestFrameworkConfig(std::move(tests)), handler,
                                                 std::make_shared<AbTestPrefboxSerializationHandler>(),
                                                 random);
    }
    // Shared by all frameworks a test makes, so `calls` counts the draws across simulated
    // restarts.
    std::shared_ptr<ScriptedRandom> random = std::make_shared<ScriptedRandom>();
    std::vector<std::string> sent;
};

TEST_F(AbTestFrameworkTest, DrawsFollowTheChance)
{
    // A draw below the chance gives A: with chance 30, 29 is the last A and 30 the first B. A is
    // stored as 0 and B as 1; the default of 99 would reveal a missing key.
    random->draws = {29, 30};
    EXPECT_EQ(Make({Cfg("t1", true, 30)})->GetTestType("t1", ""), TestType::A);
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("ABTestShown_t1", 99), 0);
    EXPECT_EQ(Make({Cfg("t2", true, 30)})->GetTestType("t2", ""), TestType::B);
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("ABTestShown_t2", 99), 1);
    // The two extremes: even the lowest draw, 0, is not below a chance of 0, and even the highest,
    // 99, is below 100.
    random->draws = {0, 99};
    EXPECT_EQ(Make({Cfg("zero", true, 0)})->GetTestType("zero", ""), TestType::B);
    EXPECT_EQ(Make({Cfg("all", true, 100)})->GetTestType("all", ""), TestType::A);
}

TEST_F(AbTestFrameworkTest, StoredGroupsStayAcrossConfigurationChanges)
{
    // One draw serves all four frameworks. With chance 0 a new draw could give nothing but B, so
    // the later A results must come from storage; disabling the test hides the group without
    // deleting it.
    random->draws = {10};
    EXPECT_EQ(Make({Cfg("t", true, 50)})->GetTestType("t", ""), TestType::A);
    EXPECT_EQ(Make({Cfg("t", true, 0)})->GetTestType("t", ""), TestType::A);  // stored, unchecked
    EXPECT_EQ(Make({Cfg("t", false, 0)})->GetTestType("t", ""), TestType::None);
    EXPECT_TRUE(Engine::PlayerPrefs::HasKey("ABTestShown_t"));
    EXPECT_EQ(Make({Cfg("t", true, 0)})->GetTestType("t", ""), TestType::A);
    EXPECT_EQ(random->calls, 1);
}

// The preferences file cannot be written (a folder holds its name): the user still gets a group,
// the same one on every call, and the next save that succeeds writes it.
TEST_F(AbTestFrameworkTest, GroupWhoseWriteFailsIsKeptForTheNextSave)
{
    const auto file = Engine::PlayerPrefs::FilePath();
    Engine::PlayerPrefs::Close();
    // A directory at the file's path makes every write fail. The store is closed first so that it
    // does not go on using the file.
    std::filesystem::create_directories(file);
    // The second draw would give B, so a framework that forgot the unsaved group and drew again
    // would fail the next check.
    random->draws = {10, 90};
    auto framework = Make({Cfg("t", true, 50)});
    EXPECT_EQ(framework->GetTestType("t", ""), TestType::A);
    EXPECT_EQ(framework->GetTestType("t", ""), TestType::A);
    EXPECT_EQ(random->calls, 1);
    EXPECT_FALSE(LoggedContaining("could not be written").empty());

    std::filesystem::remove(file);
    Engine::PlayerPrefs::Save();
    // Closed again before reading, so that the check concerns what reached the file and not values
    // still in memory.
    Engine::PlayerPrefs::Close();
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("ABTestShown_t", 99), 0);
}

TEST_F(AbTestFrameworkTest, DisabledTestStoresNothingUntilEnabled)
{
    EXPECT_EQ(Make({Cfg("t", false, 50)})->GetTestType("t", ""), TestType::None);
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey("ABTestShown_t"));
    EXPECT_EQ(random->calls, 0);
    // The earlier None was not stored, so enabling the test leads to a real draw: 70 is not below
    // 50, hence B.
    random->draws = {70};
    EXPECT_EQ(Make({Cfg("t", true, 50)})->GetTestType("t", ""), TestType::B);
}

TEST_F(AbTestFrameworkTest, LocaleFilters)
{
    // With chance 100 and no scripted draws, each test that applies gives A, so a None below can
    // come from the locale filter alone.
    auto framework =
        Make({Cfg("t", true, 100, std::vector<std::string>{"de", "fr"}), Cfg("open", true, 100)});
    EXPECT_EQ(framework->GetTestType("t", "de"), TestType::A);
    EXPECT_EQ(framework->GetTestType("t", "en"), TestType::None);
    EXPECT_EQ(framework->GetTestType("t", "DE"), TestType::None);  // exact match
    EXPECT_EQ(framework->GetTestType("t", ""), TestType::A);
    EXPECT_EQ(framework->GetTestType("open", "de"), TestType::None);  // no list: only without a locale
    EXPECT_EQ(framework->GetTestType("open", ""), TestType::A);
    EXPECT_EQ(framework->GetTestLocales("t"), (std::vector<std::string>{"de", "fr"}));
    // An unknown title gives no list at all, which differs from an empty one.
    EXPECT_FALSE(framework->GetTestLocales("missing").has_value());
}

TEST_F(AbTestFrameworkTest, DuplicateTitlesTakeConfigurationFromTheFirst)
{
    // The draw tells the two chances apart: 50 is below the first entry's 60, giving A, but would
    // give B against the second entry's 10.
    random->draws = {50};
    auto framework = Make({Cfg("t", false, 60, std::vector<std::string>{"de"}), Cfg("t", true, 10)});
    EXPECT_EQ(framework->GetTestType("t", ""), TestType::A);  // enabled by the second, chance of the first
    EXPECT_EQ(framework->GetTestLocales("t"), std::vector<std::string>{"de"});
}

TEST_F(AbTestFrameworkTest, StoredValueOtherThanAOrBIsDeletedAndDrawnAgain)
{
    // The values next to the valid 0 and 1, and one far away. The draw of 80 against chance 50
    // gives B, so the stored 1 shows that the damaged number was replaced.
    for (int damaged : {-1, 2, 77})
    {
        Engine::PlayerPrefs::SetInt("ABTestShown_t", damaged);
        random->draws = {80};
        EXPECT_EQ(Make({Cfg("t", true, 50)})->GetTestType("t", ""), TestType::B) << damaged;
        EXPECT_EQ(Engine::PlayerPrefs::GetInt("ABTestShown_t", 99), 1) << damaged;
    }
}

TEST_F(AbTestFrameworkTest, TrackingEventsCarryTheGroup)
{
    random->draws = {10};
    auto framework = Make({Cfg("cards", true, 40), Cfg("off", false, 40)});
    // No GetTestType call comes first, so the event itself has to bring about the group: 10 is
    // below 40, hence A.
    framework->TriggerActionTrackingEvent("cards", "easy", "d", "");
    framework->TriggerExposureTrackingEvent("off", "shown", "");
    framework->TriggerActionTrackingEvent("unconfigured", "x", "y", "");  // no configuration: no crash
    // Fatal on purpose, since the lines below index into the list.
    ASSERT_EQ(sent.size(), 3u);
    // Compares the complete text, which fixes the order of the keys and the chance being sent as a
    // string. The exposure event below carries no chance.
    EXPECT_EQ(
        sent[0],
        R"(custom-ab_test {"test_type":"A","title":"cards","a_test_chance":"40","picked_option":"easy","details":"d"})");
    EXPECT_EQ(sent[1], R"(custom-ab_test_exposure {"test_type":"None","title":"off","details":"shown"})");
    EXPECT_EQ(
        sent[2],
        R"(custom-ab_test {"test_type":"None","title":"unconfigured","a_test_chance":"0","picked_option":"x","details":"y"})");
}

TEST_F(AbTestFrameworkTest, NullCallbackAndInertFramework)
{
    // There is nothing to assert for the silent handler: the test passes if calling it without a
    // callback does not crash.
    AbTestTrackingHandler silent(nullptr);
    silent.TrackCustomAbTest("t", "A", 1, "", "");
    NoAbTestFramework none;
    EXPECT_EQ(none.GetTestType("anything", "de"), TestType::None);
    // The inert framework returns a list that is present but empty, so it can be dereferenced
    // here; the real one returns no value for an unknown title.
    EXPECT_TRUE(none.GetTestLocales("anything")->empty());
    none.TriggerActionTrackingEvent("a", "b", "c", "d");
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey("ABTestShown_anything"));
}

TEST(AbGroupContext, LeavesOutEmptyValues)
{
    AbGroupTrackingContext context;
    context.Segment = "s";
    context.Type = "A";
    context.Name = "cards";
    context.Variant = "";
    EXPECT_EQ(Engine::WriteJson(context.TrackingData()), R"({"segment":"s","type":"A","name":"cards"})");
    EXPECT_EQ(context.Identifier(), "iglu:com.vexo/ab_test/jsonschema/1-0-0");
}

TEST(AbTestConfigJson, ReadsTheConfigurationEntry)
{
    auto config = Engine::JsonConvert::DeserializeObject<AbTestConfig>(
        R"({"title":"t","isEnabled":true,"testAChance":30,"locales":["de"]})");
    EXPECT_EQ(config.title, "t");
    EXPECT_TRUE(config.isEnabled);
    EXPECT_EQ(config.testAChance, 30);
    EXPECT_EQ(config.locales, std::vector<std::string>{"de"});
}

// An entry of the configuration's "abTests" that does not read as a test is left out with a
// warning; the others are read in order, and the configuration holding them still loads.
TEST_F(AbTestFrameworkTest, UnreadableConfigurationEntriesAreLeftOut)
{
    // Three entries are unreadable in different ways: null, a bare number, and an object with a
    // string where a boolean belongs. The valid ones stand first and last, to show that reading
    // goes on after a failure.
    const std::vector<Engine::Json> entries = {
        Engine::ParseJson(R"({"title":"first","isEnabled":true,"testAChance":100})"),
        Engine::Json(nullptr),
        Engine::Json(5),
        Engine::ParseJson(R"({"title":"wrongType","isEnabled":"yes","testAChance":50})"),
        Engine::ParseJson(R"({"title":"last","isEnabled":true,"testAChance":0,"locales":["de"]})"),
    };
    const auto config = ZORVPlatform::PlatformConfigurationServices::ReadAbTests(entries);
    ASSERT_EQ(config.AbTests->size(), 2u);
    EXPECT_EQ(config.AbTests->at(0).title, "first");
    EXPECT_EQ(config.AbTests->at(1).title, "last");
    EXPECT_EQ(LoggedContaining("is left out").size(), 3u);

    ZORVPlatform::PlatformConfigurationServices maker;
    // The second route to the configuration must drop the same entries as ReadAbTests.
    ASSERT_EQ(maker.MakeAbTests(entries)->Count(), 2u);
    auto framework = Make(*config.AbTests);
    // The surviving entries keep their own settings: with the default draw of 0, chance 100 gives
    // A and chance 0 gives B. The dropped title behaves like one that was not configured.
    EXPECT_EQ(framework->GetTestType("first", ""), TestType::A);
    EXPECT_EQ(framework->GetTestType("wrongType", ""), TestType::None);
    EXPECT_EQ(framework->GetTestType("last", "de"), TestType::B);
}

}  // namespace
