/*
 * Checks how reported hardware figures become device facts, how XML preferences are read by path,
 * how values are stored as JSON in the player preferences, and which source decides the
 * application version. The device tests write the static fields of Engine::SystemInfo, which the
 * facts are computed from, so the fixture resets them around each test. The prefbox tests share
 * process-wide preferences, so they choose a temporary root folder and clear the stored keys
 * before saving anything. The version tests hand XML text straight to ResolveAppVersion, with and
 * without AppPreferences set beforehand.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/io/Application.h"
#include "engine/io/JsonFields.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/scene/device/Screen.h"
#include "modelsdk/Logging/LogManager.h"
#include "modelsdk/Utils/DeviceFacts.h"
#include "testing/TempFolder.h"

namespace
{
using VEXO::Base::DeviceUtils;
using namespace VEXO::ModelSDK;

// SystemInfo is static, so it is reset on both sides of a test; otherwise the device described by
// one test would leak into the next.
class DeviceFactsTest : public ::testing::Test
{
protected:
    void SetUp() override { Engine::SystemInfo::Reset(); }
    void TearDown() override { Engine::SystemInfo::Reset(); }

    // Sets all five figures at once, so successive calls in one test never mix two devices.
    static void Device(int memory, int shaderLevel, bool depth, int targets, const std::string& gpu)
    {
        Engine::SystemInfo::systemMemorySize = memory;
        Engine::SystemInfo::graphicsShaderLevel = shaderLevel;
        Engine::SystemInfo::supportsDepthTextures = depth;
        Engine::SystemInfo::supportedRenderTargetCount = targets;
        Engine::SystemInfo::graphicsDeviceName = gpu;
    }
};

TEST_F(DeviceFactsTest, MemoryFigures)
{
    struct Case
    {
        int reported;
        float deviceMemory;
        int budget;
    };
    // Device memory is the reported figure held between 512 and 131072: 300 gives 512. The budget
    // is the nearest of 512, 1024 and 2048, with ties going up: 700 is 188 from 512 and 324 from
    // 1024, so 512, while 768 lies midway and gives 1024.
    const std::vector<Case> cases = {
        {300, 512.0f, 512},   {200000, 131072.0f, 2048}, {3000, 3000.0f, 2048}, {512, 512.0f, 512},
        {700, 700.0f, 512},   {1800, 1800.0f, 2048},     {768, 768.0f, 1024},   {1536, 1536.0f, 2048},
        {1024, 1024.0f, 1024},
    };
    for (const auto& c : cases)
    {
        Engine::SystemInfo::systemMemorySize = c.reported;
        EXPECT_FLOAT_EQ(DeviceUtils::MemorySize(), c.deviceMemory) << c.reported;
        EXPECT_EQ(VEXOApplication::MemorySize(), c.budget) << c.reported;
    }
    EXPECT_EQ(VEXOApplication::PlatformTag(), "android");
}

TEST_F(DeviceFactsTest, LowTierTest)
{
    // The memory limit is inclusive: 1024 is still low tier and 1025 is not, with the other
    // figures held at values that pass.
    Device(1024, 30, true, 2, "Mali");
    EXPECT_TRUE(DeviceUtils::IsLowTierDevice());
    Device(1025, 30, true, 2, "Mali");
    EXPECT_FALSE(DeviceUtils::IsLowTierDevice());
    // The graphics name is searched for inside a longer text, and case counts, so the lower-case
    // spelling below does not match.
    Device(1025, 30, true, 2, "Qualcomm Adreno (TM) 506 v2");
    EXPECT_TRUE(DeviceUtils::IsLowTierDevice());
    Device(1025, 30, true, 2, "adreno (tm) 506");
    EXPECT_FALSE(DeviceUtils::IsLowTierDevice());
    // From here each device has ample memory and fails on one figure alone: shader level 29, no
    // depth textures, or a single render target. One failure is enough.
    Device(4096, 29, true, 2, "Mali");
    EXPECT_TRUE(DeviceUtils::IsLowTierDevice());
    Device(4096, 50, false, 8, "Mali");
    EXPECT_TRUE(DeviceUtils::IsLowTierDevice());
    Device(4096, 50, true, 1, "Mali");
    EXPECT_TRUE(DeviceUtils::IsLowTierDevice());
}

TEST_F(DeviceFactsTest, ScreenMeasures)
{
    // 2.54 cm is one inch, so 100 pixels across it are 100 dpi.
    EXPECT_FLOAT_EQ(DeviceUtils::GetEditorDpi(2.54f, 100.0f), 100.0f);
    // This overload takes the diagonal: 300 by 400 pixels give 500, over 5 inches.
    EXPECT_FLOAT_EQ(DeviceUtils::GetEditorDpi(5.0f, Engine::Vector2(300.0f, 400.0f)), 100.0f);
    // An inch has 25.4 mm, so 254 / 25.4 = 10.
    EXPECT_FLOAT_EQ(DeviceUtils::GetPixelsPerMillimeters(254.0f), 10.0f);
}

TEST(PreferencesTest, ReadsByPath)
{
    const Preferences prefs(
        "<?xml version=\"1.0\"?><Prefs><Version>1.2.3</Version><Scale>1.5</Scale><Count>7</Count>"
        "<Offset>1,2.5,-3</Offset><Pair>1,2</Pair><List>a,,b</List></Prefs>");
    EXPECT_EQ(prefs.GetPrefAsString("Version"), "1.2.3");
    // An absent text reads as empty and an absent number as 0; only the list, further down, lets a
    // caller tell absent from empty.
    EXPECT_EQ(prefs.GetPrefAsString("Missing"), "");
    EXPECT_FLOAT_EQ(prefs.GetPrefAsFloat("Scale"), 1.5f);
    EXPECT_EQ(prefs.GetPrefAsInt("Count"), 7);
    EXPECT_FLOAT_EQ(prefs.GetPrefAsFloat("Missing"), 0.0f);
    const auto v = prefs.GetPrefAsVector3("Offset");
    EXPECT_FLOAT_EQ(v.y, 2.5f);
    // A vector needs three parts. With two, the whole value falls back to zero, so x is 0 and not
    // 1.
    EXPECT_FLOAT_EQ(prefs.GetPrefAsVector3("Pair").x, 0.0f);
    EXPECT_EQ(prefs.GetPrefAsStringArr("List"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_FALSE(prefs.GetPrefAsStringArr("Missing").has_value());
    // Malformed XML fails in the constructor, so no object with half-read preferences exists.
    EXPECT_ANY_THROW(Preferences("<broken"));
}

struct Setting
{
    std::string name;
    int level = 0;
};
// The listed members become the JSON keys, which the hand-written texts in the tests below rely
// on.
ZORV_JSON_FIELDS(Setting, name, level)

TEST(PrefboxSerializerTest, SavesLoadsAndForgetsBrokenValues)
{
    const ZorvTesting::TempFolder temp("prefbox");
    const auto root = temp.path();
    Engine::Application::SetRootFolder(root);
    Engine::PlayerPrefs::DeleteAll();

    EXPECT_FALSE(PrefboxSerializer::Load<Setting>("absent").has_value());
    PrefboxSerializer::Save("setting", Setting{"x", 3});
    auto loaded = PrefboxSerializer::Load<Setting>("setting");
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->level, 3);
    Setting target;
    EXPECT_TRUE(PrefboxSerializer::PopulateObject("setting", target));
    EXPECT_EQ(target.name, "x");
    Setting untouched;
    EXPECT_FALSE(PrefboxSerializer::PopulateObject("absent", untouched));

    Engine::PlayerPrefs::SetString("setting", "{not json");
    // An unreadable value counts as absent and its key is removed, so the bad text is not met
    // again on the next load.
    EXPECT_FALSE(PrefboxSerializer::Load<Setting>("setting").has_value());
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey("setting"));
    Engine::PlayerPrefs::DeleteAll();
}

TEST(PrefboxSerializerTest, AFailedPopulateLeavesTheObjectAsItWas)
{
    const ZorvTesting::TempFolder temp("prefbox-populate");
    Engine::Application::SetRootFolder(temp.path());
    Engine::PlayerPrefs::DeleteAll();

    // The name reads before the level fails to.
    Engine::PlayerPrefs::SetString("setting", R"({"name":"stored","level":"high"})");
    // Had the members been written straight into the target, its name would now be "stored".
    Setting target{"mine", 2};
    EXPECT_FALSE(PrefboxSerializer::PopulateObject("setting", target));
    EXPECT_EQ(target.name, "mine");
    EXPECT_EQ(target.level, 2);
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey("setting"));

    // The failed call removed the key, so a new text has to be stored first.
    Engine::PlayerPrefs::SetString("setting", R"({"level":5})");
    EXPECT_TRUE(PrefboxSerializer::PopulateObject("setting", target));
    EXPECT_EQ(target.name, "mine");  // members the text does not name are kept
    EXPECT_EQ(target.level, 5);
    Engine::PlayerPrefs::DeleteAll();
}

// Overrides nothing but the name, so version resolving runs as the base class has it.
class TestApplication : public VEXOApplication
{
public:
    std::string AppName() const override { return "ModelSDK"; }
};

TEST(VEXOApplicationTest, VersionSources)
{
    TestApplication app;
    app.ResolveAppVersion(std::string("<Prefs><Version>2.5.1</Version></Prefs>"));
    ASSERT_TRUE(app.AppVersion.has_value());
    EXPECT_EQ(app.AppVersion->ToString(), "2.5.1");
    // Once set, the application preferences win over the XML: 3.0 is taken although the text says
    // 2.5.1.
    app.AppPreferences = std::make_shared<VEXOApplicationPreferences>(VEXOApplicationPreferences{"3.0"});
    app.ResolveAppVersion(std::string("<Prefs><Version>2.5.1</Version></Prefs>"));
    EXPECT_EQ(app.AppVersion->ToString(), "3.0");
    app.AppPreferences = std::make_shared<VEXOApplicationPreferences>(VEXOApplicationPreferences{"three"});
    // A version that cannot be parsed throws; it is not skipped in favour of the earlier value.
    EXPECT_THROW(app.ResolveAppVersion(std::nullopt), Engine::FormatException);
}

TEST(PreferencesTest, PathsStartAtTheRootElementWhateverFollowsIt)
{
    // Comments and processing instructions may follow the root as top-level nodes, so a lookup
    // that took the last node as root would find no Version.
    for (const std::string& tail :
         {std::string("<!-- written by the build -->"), std::string("<?done yes?>")})
    {
        const Preferences prefs(
            "<?xml version=\"1.0\"?><Prefs><Version>1.2.3</Version><List>a,b</List></Prefs>" + tail);
        EXPECT_EQ(prefs.GetPrefAsString("Version"), "1.2.3") << tail;
        EXPECT_EQ(prefs.GetPrefAsStringArr("List"), (std::vector<std::string>{"a", "b"})) << tail;
    }
    TestApplication app;
    app.ResolveAppVersion(std::string("<Prefs><Version>2.5.1</Version></Prefs>\n<!-- generated -->\n"));
    ASSERT_TRUE(app.AppVersion.has_value());
    EXPECT_EQ(app.AppVersion->ToString(), "2.5.1");
}

}  // namespace
