// The launch seeds the stored single-device progress from the host's copy before the experience
// exists, and the device address for the websocket host API.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/Application.h"
#include "engine/io/Json.h"
#include "engine/io/PlayerPrefs.h"
#include "host/ExperienceManagers.h"
#include "host/IpLogger.h"
#include "host/SkuProgressHelper.h"
#include "platform/loading/DataStorage/PrefboxPersistence.h"
#include "testing/EngineLogCapture.h"
#include "testing/TempFolder.h"

using namespace Tavro;
using VanillaExperience::SkuProgressHelper;

namespace
{

// Gives each test its own empty preference store in a temporary folder, and seeds progress through
// the same factory calls for all of them.
class SkuProgressSeedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Engine::Application::SetRootFolder(data.path());
        // Closes a store left open by earlier code, so that the next access opens the one under
        // the new root folder.
        Engine::PlayerPrefs::Close();
    }
    // Runs before the fixture's members are destroyed, so the store is closed while its temporary
    // folder still exists.
    void TearDown() override { Engine::PlayerPrefs::Close(); }

    static LaunchArgs::LaunchArgsVanilla Launch(const std::string& json) { return LaunchArgs::ReadVanilla(json); }
    static void Seed(const std::string& json)
    {
        const auto args = Launch(json);
        // The owner of the progress is taken from the load arguments, not from the raw userId,
        // because that is where a missing user is replaced by the nil UUID.
        HostExperienceManagerFactory::SeedProgress(args, HostExperienceManagerFactory::VanillaLoadArgs(args).VexoUserGuid);
    }

    ZorvTesting::TempFolder data{"zorv-progress-seed"};
};

TEST_F(SkuProgressSeedTest, TheHostsCopyReplacesTheStoredRecordAndAnEmptyOneClearsIt)
{
    // A second user with a record for the same product: seeding and clearing u-1 must leave it
    // alone.
    SkuProgressHelper other("u-2");
    other.SetProgress(Engine::Json{{"skuId", "70001"}, {"npsCompleted", false}}, "70001");
    {
        ZorvTesting::EngineLogCapture log;
        // zorvProgress is a JSON text inside the JSON, hence the escaped quotes; it is parsed
        // separately from the launch arguments.
        Seed(R"({"productNumber":"70001","userId":"u-1","zorvProgress":"{\"skuId\":\"70001\",\"npsCompleted\":true}"})");
        EXPECT_EQ(log.Messages(Engine::LogType::Log),
                  std::vector<std::string>{"Progress sent to Pluvo via load args has existing progress - Overwriting "
                                           "progress for user: u-1"});
    }
    SkuProgressHelper user("u-1");
    ASSERT_TRUE(user.GetProgress("70001"));
    // The default passed to value() is the opposite of the expected answer, here and in the check
    // of the other user, so a missing field fails the test instead of passing by accident.
    EXPECT_TRUE(user.GetProgress("70001")->value("npsCompleted", false));
    EXPECT_TRUE(Engine::PlayerPrefs::HasKey("Default_SkuProgressController_u-1_70001"));
    EXPECT_FALSE(other.GetProgress("70001")->value("npsCompleted", true)) << "another user's record is untouched";

    // A second seed overwrites, it does not merge.
    Seed(R"({"productNumber":"70001","userId":"u-1","zorvProgress":"{\"skuId\":\"70001\"}"})");
    EXPECT_FALSE(user.GetProgress("70001")->contains("npsCompleted"));

    {
        ZorvTesting::EngineLogCapture log;
        Seed(R"({"productNumber":"70001","userId":"u-1"})");
        EXPECT_EQ(log.Messages(Engine::LogType::Log),
                  std::vector<std::string>{"Progress sent to Pluvo via load args is empty - Creating new clean "
                                           "progress for user: u-1"});
    }
    // A launch without progress removes the key altogether instead of storing an empty record.
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey("Default_SkuProgressController_u-1_70001"));
    EXPECT_TRUE(Engine::PlayerPrefs::HasKey("Default_SkuProgressController_u-2_70001"));
}

TEST_F(SkuProgressSeedTest, WithoutAUserTheNilUuidOwnsTheProgress)
{
    Seed(R"({"productNumber":"70001","zorvProgress":"{\"skuId\":\"70001\"}"})");
    EXPECT_TRUE(SkuProgressHelper("00000000-0000-0000-0000-000000000000").GetProgress("70001"));
    // The listing takes in every user's keys, so even "x", who has no record, sees 70001.
    EXPECT_EQ(SkuProgressHelper("x").GetSkusWithProgress(), std::vector<std::string>{"70001"});
}

TEST_F(SkuProgressSeedTest, AProductNumberWithAnUnderscoreIsSeededReadAndClearedLikeAnyOther)
{
    // The listing splits keys at "_": such a product lists as its last part only, which must not
    // hide the user's own record from the launch that clears it.
    for (const char* product : {"70001_2", "_70001", "a_b_c"})
    {
        const std::string key = std::string("Default_SkuProgressController_u-1_") + product;
        // The record's skuId is "x" and not the product, so finding it again depends on the key
        // alone.
        Seed(std::string(R"({"productNumber":")") + product +
             R"(","userId":"u-1","zorvProgress":"{\"skuId\":\"x\",\"npsCompleted\":true}"})");
        ASSERT_TRUE(Engine::PlayerPrefs::HasKey(key)) << product;
        SkuProgressHelper user("u-1");
        // Going by the listing would fail here, since "70001_2" is listed as "2"; the user's exact
        // key has to be tried as well.
        EXPECT_TRUE(user.HasProgress(product)) << product;
        ASSERT_TRUE(user.GetProgress(product)) << product;
        EXPECT_TRUE(user.GetProgress(product)->value("npsCompleted", false)) << product;

        Seed(std::string(R"({"productNumber":")") + product + R"(","userId":"u-1"})");
        // Looks at the raw key, so a record that the helper merely failed to find would still be
        // noticed.
        EXPECT_FALSE(Engine::PlayerPrefs::HasKey(key)) << product << ": a clean launch kept the old progress";
        EXPECT_FALSE(SkuProgressHelper("u-1").GetProgress(product)) << product;
    }
}

TEST_F(SkuProgressSeedTest, AProgressTextThatIsNoRecordEndsTheLaunchAndStoresNothing)
{
    // The first text does not parse; the other two are valid JSON, an array and a number, but a
    // record has to be an object.
    for (const char* text : {R"({not json)", R"([1,2])", R"(7)"})
    {
        auto args = Launch(R"({"productNumber":"70001","userId":"u-1"})");
        // Set after reading the launch, which puts the text in front of SeedProgress exactly as
        // written, without escaping it into the launch JSON.
        args.ZorvProgress = text;
        EXPECT_THROW(HostExperienceManagerFactory::SeedProgress(args, "u-1"), LaunchArgs::LaunchArgsException) << text;
    }
    EXPECT_FALSE(SkuProgressHelper("u-1").HasProgress("70001"));
}

TEST_F(SkuProgressSeedTest, EveryProgressKeyOfTheEnvironmentListsItsLastPartWhateverItsUser)
{
    // Shared with the helper, so the test can store keys in shapes that the helper itself would
    // not write.
    auto persistence = std::make_shared<ZORVPlatform::DataStorage::PrefboxPersistence>();
    const Engine::Json record{{"skuId", "x"}};
    // A record stored without a user part in its key still counts.
    persistence->Save("SkuProgressController_70002", record);
    // The user part "u_1" contains the separator, yet the last part still gives 70001. An empty
    // user part, as in the next key, gives 70003.
    persistence->Save("SkuProgressController_u_1_70001", record);
    persistence->Save("SkuProgressController__70003", record);
    persistence->Save("SmallPartsWarningSettingsController_70004", record);
    // The controller name must be followed directly by "_", so neither this longer name nor the
    // other controller's key is listed.
    persistence->Save("SkuProgressControllerOld_u-1_70005", record);

    SkuProgressHelper helper("u-9", persistence);
    EXPECT_EQ(helper.GetSkusWithProgress(), (std::vector<std::string>{"70002", "70001", "70003"}));
    EXPECT_TRUE(helper.HasProgress("70002"));
    EXPECT_FALSE(helper.HasProgress("70004"));
    // HasProgress accepts a product listed for anyone, while GetProgress reads only the record
    // under this helper's user. A true from the first therefore does not promise a record from the
    // second.
    EXPECT_FALSE(helper.GetProgress("70002")) << "the record is not this user's";
}

TEST(IpLoggerTest, TheLastWirelessOrEthernetInterfaceThatIsUpGivesItsFirstAddress)
{
    using Engine::AddressFamily;
    using Engine::NetworkInterfaceType;
    // Covers each reason to pass over an interface: loopback, another type, and a wireless one
    // that is down. eth0 has two IPv4 addresses to show that the first is taken.
    const std::vector<Engine::NetworkInterface> interfaces = {
        {"lo", NetworkInterfaceType::Loopback, true, {{AddressFamily::InterNetwork, "127.0.0.1"}}},
        {"eth0",
         NetworkInterfaceType::Ethernet,
         true,
         {{AddressFamily::InterNetworkV6, "fe80::1"}, {AddressFamily::InterNetwork, "10.0.0.2"},
          {AddressFamily::InterNetwork, "10.0.0.3"}}},
        {"wlan0", NetworkInterfaceType::Wireless80211, true, {{AddressFamily::InterNetwork, "192.168.1.20"}}},
        {"wlan1", NetworkInterfaceType::Wireless80211, false, {{AddressFamily::InterNetwork, "192.168.9.9"}}},
        {"tun0", NetworkInterfaceType::Other, true, {{AddressFamily::InterNetwork, "172.16.0.1"}}},
    };
    using F = IpLogger::ADDRESSFAM;
    // eth0 matches first, then wlan0 replaces it as the later match; wlan1 is down and tun0 has
    // the wrong type.
    EXPECT_EQ(IpLogger::GetLocalDeviceIP(F::IPv4, interfaces, true), "192.168.1.20");
    // wlan0 has no IPv6 address, so it does not wipe out the one found on eth0.
    EXPECT_EQ(IpLogger::GetLocalDeviceIP(F::IPv6, interfaces, true), "fe80::1");
    // Two kinds of "nothing": no value when IPv6 is asked for with the last argument false, and an
    // empty string when the search ran but no interface qualified.
    EXPECT_EQ(IpLogger::GetLocalDeviceIP(F::IPv6, interfaces, false), std::nullopt);
    EXPECT_EQ(IpLogger::GetLocalDeviceIP(F::IPv4, {interfaces[0], interfaces[4]}, true), "");
    EXPECT_EQ(static_cast<int>(F::IPv6), 1);

    ZorvTesting::EngineLogCapture log;
    IpLogger::LogDeviceIp();
    const auto lines = log.Messages(Engine::LogType::Log);
    ASSERT_EQ(lines.size(), 1u);
    // rfind limited to position 0 is a starts-with test. The address after the prefix is left
    // unchecked because no interface list is passed in here.
    EXPECT_EQ(lines[0].rfind("Device IP: ", 0), 0u);
}

}  // namespace
