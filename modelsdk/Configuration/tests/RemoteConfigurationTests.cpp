/*
 * Checks the reading of configuration documents, the registering of their URLs and the defaults of
 * AppConfig. The first two tests share one sample file and follow it from text to records to
 * endpoint table. The others build their input in place, so that each edge case stands next to its
 * expected result.
 */
#include <gtest/gtest.h>

#include "engine/io/File.h"
#include "engine/io/JsonSerializer.h"
#include "modelsdk/Configuration/RemoteConfiguration.h"
#include "modelsdk/Providers/Storage.h"

namespace
{
using namespace VEXO::ModelSDK;

std::string Fixture(const char* name)
{
    // The directory is made a std::string first so that the + operators join text; the fixture is
    // looked for below it, whatever the working directory.
    return Engine::File::ReadAllText(std::string(ZORV_TEST_DIR) + "/fixtures/" + name);
}

TEST(RemoteConfigurationTest, ParsesTheSampleConfiguration)
{
    auto container = ConfigurationContainer::Parse(Fixture("config_en-us.json"));
    // An ASSERT ends the test here, because the next line dereferences the optional, which is
    // undefined when it is empty.
    ASSERT_TRUE(container.configuration.has_value());
    const auto& c = *container.configuration;
    EXPECT_EQ(c.contentlanguage, "en-us");
    EXPECT_EQ(c.name, "zorv-android-en-us");
    EXPECT_EQ(c.npsUrl, "https://survey.example/nps");
    EXPECT_EQ(c.tracking, "");  // declared but absent: default
    ASSERT_TRUE(c.assets.has_value());
    EXPECT_EQ(c.assets->size(), 4u);
    ASSERT_TRUE(c.zorvservices.has_value());
    EXPECT_EQ(c.zorvservices->at(2).environment, "production");
    ASSERT_TRUE(c.customvalues.has_value());
    EXPECT_TRUE(c.customvalues->EnableNps());
    EXPECT_EQ(c.customvalues->NpsCompletionCondition(), 2);
    auto tests = AbTestElements(c);
    // The size must hold before the two elements are indexed below.
    ASSERT_EQ(tests.size(), 2u);
    EXPECT_EQ(tests[0]["title"], "bigButtons");
    EXPECT_EQ(tests[1]["testAChance"], 10);

    // Written back with the field names as keys; reading it again gives the same records.
    EXPECT_EQ(ConfigurationContainer::Parse(container.ToString()), container);
}

TEST(RemoteConfigurationTest, ServicesAndEndpointsFromTheSample)
{
    // The container is a temporary, so the configuration is moved out into c and outlives it. The
    // optional is dereferenced unchecked: the sample must hold a configuration.
    auto c = *ConfigurationContainer::Parse(Fixture("config_en-us.json")).configuration;
    Storage::BaseEndpoints endpoints(ServiceBackend::QA);
    // Unknown environment, an http service and an http endpoint are skipped.
    EXPECT_EQ(ApplyServicesAndEndpoints(c, endpoints, false), 3);
    // The table was built for QA, so this gives the QA address, while the production one is read
    // through services().
    EXPECT_EQ(endpoints.Microservice(), "https://qa-1.example/api/v1");
    EXPECT_EQ(endpoints.services().at(ServiceBackend::PRODUCTION), "https://content.example/api/v1");
    EXPECT_FALSE(endpoints.services().contains(ServiceBackend::DEV));
    EXPECT_EQ(endpoints.FindEndpoint("ravapp_products"), "https://products.example/v2/products");
    EXPECT_FALSE(endpoints.FindEndpoint("plain").has_value());
}

TEST(RemoteConfigurationTest, EmbeddedDefaultMayUseFileUrls)
{
    Configuration c;
    c.zorvservices = std::vector<ServiceForEnvironment>{{"PRODUCTION", "file:///opt/samples/content"}};
    Storage::BaseEndpoints strict(ServiceBackend::PRODUCTION);
    // The same configuration is applied twice and only the flag differs: the file URL counts as
    // one skipped entry here and as none below.
    EXPECT_EQ(ApplyServicesAndEndpoints(c, strict, false), 1);
    Storage::BaseEndpoints embedded(ServiceBackend::PRODUCTION);
    EXPECT_EQ(ApplyServicesAndEndpoints(c, embedded, true), 0);
    // The path /api/v1 is not in the registered URL; the table adds it when the address is asked
    // for.
    EXPECT_EQ(embedded.Microservice(), "file:///opt/samples/content/api/v1");
}

TEST(RemoteConfigurationTest, CustomValueReadings)
{
    struct Case
    {
        std::string enablenps;
        bool enabled;
        std::string condition;
        int value;
    };
    // The number column covers each way to get 0: empty text, letters, trailing text, a value
    // beyond 32 bits and a second sign. For "++4" the first plus is stepped over and
    // std::from_chars then stops at the second.
    const std::vector<Case> cases = {
        {"True", true, "2", 2},  {"true", true, "", 0},    {"TRUE", true, "-3", -3},
        {"yes", false, "x", 0},  {"", false, "2.5", 0},    {"false", false, "99999999999", 0},
        {"True", true, "+4", 4}, {"True", true, "+-4", 0}, {"True", true, "++4", 0},
    };
    for (const auto& c : cases)
    {
        // Names the failing row in the output, for example "yes/x".
        SCOPED_TRACE(c.enablenps + "/" + c.condition);
        // The values are filled in declaration order, so the empty text is appversion; a field
        // added before the others would shift them.
        CustomValues values{"", c.enablenps, c.condition};
        EXPECT_EQ(values.EnableNps(), c.enabled);
        EXPECT_EQ(values.NpsCompletionCondition(), c.value);
    }
}

TEST(RemoteConfigurationTest, MissingMembersAndBadDocuments)
{
    // The unknown member "extra" is ignored, and lists that are not in the text stay absent
    // instead of becoming empty.
    auto container = ConfigurationContainer::Parse(R"({"configuration":{"name":"n","extra":1}})");
    ASSERT_TRUE(container.configuration.has_value());
    EXPECT_FALSE(container.configuration->abTests.has_value());
    EXPECT_TRUE(AbTestElements(*container.configuration).empty());
    EXPECT_FALSE(container.configuration->assets.has_value());
    EXPECT_THROW(ConfigurationContainer::Parse("{not json"), Engine::JsonException);
    // This text is well-formed JSON but holds no container, and it is refused with the same
    // exception as broken text.
    EXPECT_THROW(ConfigurationContainer::Parse("null"), Engine::JsonException);
}

TEST(RemoteConfigurationTest, AppConfigDefaults)
{
    AppConfig config;
    EXPECT_FALSE(config.forceOfflineSkuAssets);
    EXPECT_TRUE(config.interruptProgressOnFail);
    EXPECT_TRUE(config.useBrickRevisioning);
    EXPECT_EQ(config.overrideMemorySize, 0);
    EXPECT_EQ(config.logTarget, VEXOLogger::LogCategory::Info);
}

}  // namespace
