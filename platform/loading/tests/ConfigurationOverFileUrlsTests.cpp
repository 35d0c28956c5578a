#include <gtest/gtest.h>

#include <filesystem>

#include "ContentServiceFixture.h"
#include "platform/loading/Config/ConfigurationLoading.h"
#include "platform/loading/Config/ContentRoot.h"

using namespace ZORVPlatform;

namespace
{

class ConfigurationOverFileUrls : public LoadingTest::ContentServiceFixture
{
protected:
    void SetUp() override
    {
        ContentServiceFixture::SetUp();
        const auto content = std::filesystem::path(ZORV_SOURCE_DIR) / "samples" / "content";
        root = "file://" + content.string();
        ServeConfigurationFrom(root);
    }

    std::string root;
};

// The embedded default: the configuration and the global data from the sample tree through file
// URLs, the documents' placeholder base resolved to the tree they came from.
TEST_F(ConfigurationOverFileUrls, ConfigurationAndGlobalDataLoadOncePerOptions)
{
    ConfigurationAccessorCache cache;
    GlobalDataAccessorCache globals;
    LoadArgs args;
    args.Locale = "en-us";
    ZorvAppSettings settings;
    settings.EnableConflictingElements = true;
    auto first = Drive(cache.Get(ConfigurationLoaderOptions(&args, &settings), nullptr));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->EnableNPS, "True");
    ASSERT_TRUE(first->Endpoints);
    ASSERT_TRUE(first->Provider);
    EXPECT_EQ(first->Provider->Endpoints, first->Endpoints);
    EXPECT_EQ(first->Endpoints->FindEndpoint("stickersrotation"), root + "/globaldata/stickersrotation.xml");

    auto global = Drive(globals.Get(GlobalDataAccessorCacheOptions(&args, &settings), first));
    ASSERT_TRUE(global);
    EXPECT_EQ(global->ZorvAssetProvider, first->Provider);
    EXPECT_EQ(global->StickerRotations.at("70001_1").at("2"), 90);
    EXPECT_FALSE(global->SkuPerformanceConfig.empty());
    ASSERT_TRUE(global->AdditionalBrickData);
    ASSERT_TRUE(global->NpsConfiguration.has_value());
    EXPECT_TRUE(global->NpsConfiguration->TaknNpsCard);
    // The probe of the configuration service (the tree's folder answers) counts as online.
    EXPECT_TRUE(Drive(ConfigurationAccessorCache::IsOnline({})));

    args.Locale = "EN-us";
    auto second = Drive(cache.Get(ConfigurationLoaderOptions(&args, &settings), nullptr));
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(Drive(globals.Get(GlobalDataAccessorCacheOptions(&args, &settings), second)).get(), global.get());
}

// A launch locale in the host's usual form names the same document as its lower-case form.
TEST_F(ConfigurationOverFileUrls, LocaleInAnyCaseFindsItsDocument)
{
    ConfigurationAccessorCache cache;
    LoadArgs args;
    args.Locale = "en-US";
    ZorvAppSettings settings;
    auto loaded = Drive(cache.Get(ConfigurationLoaderOptions(&args, &settings), nullptr));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->EnableNPS, "True");
}

// A locale that is no plain name cannot name a configuration document: the load fails saying so.
// That holds for one that would change what the address means, too: a query ("en-us?x=1"), a
// fragment ("en-us#"), a percent escape that the transport decodes into another name ("en%2dus"
// reads en-us.json), white space.
TEST_F(ConfigurationOverFileUrls, ALocaleThatIsNoPlainNameFailsNamingIt)
{
    for (const char* locale :
         {"../evil/x", "en/us", "en-us?x=1", "en-us#", "en%2dus", "en-us.json?", "en us"})
    {
        SCOPED_TRACE(locale);
        ConfigurationAccessorCache cache;
        LoadArgs args;
        args.Locale = locale;
        ZorvAppSettings settings;
        try
        {
            Drive(cache.Get(ConfigurationLoaderOptions(&args, &settings), nullptr));
            ADD_FAILURE() << "the configuration loaded";
        }
        catch (const std::exception& error)
        {
            EXPECT_EQ(std::string(error.what()), "The locale '" + std::string(locale) +
                                                     "' is not a valid locale: it names no configuration");
        }
    }
}

// The host names the configuration service by the documents' placeholder base without its '/'
// ("file:///samples/content") and serves the tree from a content root: the probe asks that root,
// so a content folder that is not there reads as offline and one that is there as online.
TEST_F(ConfigurationOverFileUrls, TheProbeAsksTheContentRootTheHostServes)
{
    const auto content = std::filesystem::path(ZORV_SOURCE_DIR) / "samples" / "content";
    const struct
    {
        std::filesystem::path folder;
        bool online;
    } cases[] = {{content, true}, {content / "no-such-tree", false}};
    std::string placeholder = SampleContentBase;
    placeholder.pop_back();
    ServeConfigurationFrom(placeholder);
    for (const auto& c : cases)
    {
        SetContentRoot(ContentRootUrl(c.folder.string()));
        EXPECT_EQ(Drive(ConfigurationAccessorCache::IsOnline({})), c.online) << c.folder;
    }
    SetContentRoot("");
}

}  // namespace
