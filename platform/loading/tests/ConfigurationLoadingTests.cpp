/*
 * Checks how launch options turn into a configuration accessor and then into global data. Both
 * caches under test take their loading step as a coroutine lambda, so a test can count loads, make
 * them fail or supply documents, and comparing accessor pointers tells a cache hit from a reload.
 * The parsing tests call BuildAccessor directly and read the outcome from the accessor and from
 * the endpoints object they passed in. The player loop, resource paths, material library,
 * connectivity probe and service maker are shared by the whole process, so tests that touch them
 * reset them first or put them back afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/PlayerLoop.h"
#include "engine/scene/Resources.h"
#include "engine/scene/graphics/Texture2D.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Materials/MaterialLibraryAsset.h"
#include "platform/loading/Config/ConfigurationLoading.h"
#include "platform/loading/Config/LoadArgs.h"
#include "testing/EngineLogCapture.h"
#include "testing/ModelSdkLogCapture.h"

using namespace ZORVPlatform;

namespace
{

// A file that cannot be opened gives an empty string rather than an error, so a test that depends
// on the content has to check for that itself. Binary mode keeps the bytes free of newline
// translation.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The part after samples/content appears again in TheEmbeddedDefaultNamesItsOwnContentTree, where
// it is cut off to find the content root, so moving the sample means changing both.
const std::string kSampleConfiguration = std::string(ZORV_SOURCE_DIR) + "/samples/content/configs/zorv/zorvcomponent/android/1/en-us.json";

// Drives a task to its end from a plain test body by ticking the player loop, which stands in for
// the running engine. Tests that expect a failure wrap both this call and the Get in its argument,
// so the exception may come out of either.
template <class T>
T RunTask(Engine::Task<T> task)
{
    // At most 20 ticks of 1/60 second, about a third of a second of engine time, so a task that
    // never completes cannot hang the test run. A task that is already complete gets no tick.
    for (int i = 0; i < 20 && !task.IsCompleted(); ++i)
    {
        Engine::PlayerLoop::Instance().Tick(1.0f / 60.0f);
    }
    if constexpr (std::is_void_v<T>)
        task.Result();
    else
        return task.Result();
}

// A service that never supplies an auth header. The cache tests mostly need it for its identity:
// two instances count as two different services.
class FakeVessk : public Vessk::IZorvVesskService
{
public:
    std::optional<VEXO::ModelSDK::OrderedStringMap> GetAuthHeader(const std::string&,
                                                                  const std::optional<VEXO::ModelSDK::OrderedStringMap>&,
                                                                  VEXO::ModelSDK::ServiceBackend) override
    {
        return std::nullopt;
    }
};

class ConfigurationCacheTest : public ::testing::Test
{
protected:
    // The loop outlives a single test, so work left by an earlier one must not be ticked here.
    void SetUp() override { Engine::PlayerLoop::Reset(true); }

    // Builds a cache whose loader parses the sample file instead of downloading. The lambda
    // reaches the counters through this, so the fixture must outlive the cache and any load it
    // started; the tests keep the cache as a local for that reason.
    ConfigurationAccessorCache MakeCache()
    {
        return ConfigurationAccessorCache(
            [this](const ConfigurationLoaderOptions& options, std::shared_ptr<Vessk::IZorvVesskService>,
                   Engine::CancellationToken) -> Engine::Task<std::shared_ptr<ConfigurationAccessor>>
            {
                // Counted before the failure check, so a failed attempt is included in the total.
                ++loads;
                if (fail)
                {
                    throw std::runtime_error("download failed");
                }
                // New endpoints and a new accessor are made on every load, which is what lets the
                // tests read a changed pointer as a reload.
                auto endpoints = std::make_shared<VEXO::ZORV::ZorvEndpoints>(options.ServiceEnvironment);
                co_return ConfigurationLoader::BuildAccessor(ReadFile(kSampleConfiguration), nullptr, endpoints);
            });
    }

    int loads = 0;
    bool fail = false;
};

// Two requests match when their options agree apart from letter case and they carry the same
// service object. The load counter and the accessor pointer are checked together, so a reload that
// went unnoticed by one shows in the other.
TEST_F(ConfigurationCacheTest, SameOptionsInAnotherCaseReturnTheSameAccessorWithoutALoad)
{
    auto cache = MakeCache();
    auto service = std::make_shared<FakeVessk>();
    LoadArgs args;
    ZorvAppSettings settings;
    ConfigurationLoaderOptions first(&args, &settings);
    auto a = RunTask(cache.Get(first, service));
    ASSERT_TRUE(a);
    // Differs from the default locale in letter case alone; a different language here would
    // rightly cause a second load.
    args.Locale = "EN-US";
    auto b = RunTask(cache.Get(ConfigurationLoaderOptions(&args, &settings), service));
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(loads, 1);

    // Another service object reloads.
    auto c = RunTask(cache.Get(first, std::make_shared<FakeVessk>()));
    // The first accessor is still owned by a, so the new one cannot sit at the same address and
    // the comparison is meaningful.
    EXPECT_NE(a.get(), c.get());
    EXPECT_EQ(loads, 2);
}

// Options may be recorded only once their load has succeeded. If the failed German request were
// recorded, the next one would match it and be handed the accessor of the original locale.
TEST_F(ConfigurationCacheTest, AFailedReloadDoesNotRecordItsOptions)
{
    auto cache = MakeCache();
    LoadArgs args;
    ZorvAppSettings settings;
    auto original = RunTask(cache.Get(ConfigurationLoaderOptions(&args, &settings), nullptr));
    args.Locale = "de-de";
    const ConfigurationLoaderOptions german(&args, &settings);
    fail = true;
    EXPECT_THROW(RunTask(cache.Get(german, nullptr)), std::runtime_error);
    // The failure leaves the previous accessor in place, so a caller still has a working
    // configuration.
    EXPECT_EQ(cache.Accessor().get(), original.get());
    EXPECT_FALSE(cache.IsSameAsCached(german));
    fail = false;
    auto reloaded = RunTask(cache.Get(german, nullptr));
    EXPECT_NE(reloaded.get(), original.get()) << "the next request loads for the new options";
    // The original load, the failed one and the retry.
    EXPECT_EQ(loads, 3);
}

// Covers a configuration shipped with the app: the content root is worked out from the address of
// the configuration file, and the placeholder addresses in the file are then moved onto that root.
TEST(ConfigurationLoader, TheEmbeddedDefaultNamesItsOwnContentTree)
{
    const std::string text = ReadFile(kSampleConfiguration);
    // Stops here when the sample is missing, since ReadFile would otherwise pass empty text on to
    // the parser.
    ASSERT_FALSE(text.empty());
    const std::string root = "file://" + std::string(ZORV_SOURCE_DIR) + "/samples/content";
    // Everything from /configs/ onward is cut off, which leaves the samples/content folder as the
    // root.
    EXPECT_EQ(ConfigurationLoader::EmbeddedContentRoot(root + "/configs/zorv/zorvcomponent/android/1/en-us.json"), root);
    // The same kind of path on an https address gives no root, so a downloaded configuration is
    // never treated as embedded.
    EXPECT_FALSE(ConfigurationLoader::EmbeddedContentRoot("https://config.example/configs/zorv/zorvcomponent/a.json"));

    auto endpoints = std::make_shared<VEXO::ZORV::ZorvEndpoints>(ServiceBackend::PRODUCTION);
    // The fourth argument is what allows local addresses. Calls that omit it, as the cache loader
    // above does, get the rules for a downloaded configuration.
    auto accessor = ConfigurationLoader::BuildAccessor(text, nullptr, endpoints, root);
    EXPECT_EQ(accessor->EnableNPS, "True");
    EXPECT_EQ(accessor->NPSCompletionCondition, "3");
    EXPECT_EQ(endpoints->FindEndpoint("stickersrotation"), root + "/globaldata/stickersrotation.xml");
    // The microservice address is the service's base address with /api/v1 appended.
    EXPECT_EQ(endpoints->Microservice(), root + "/api/v1");
    EXPECT_EQ(accessor->NpsUrl, root + "/nps");
    EXPECT_EQ(accessor->DefaultTheme.ThemeName, "Default");

    // Other tests pass an empty assets list together with zorvservices and customvalues and it is
    // accepted, so what makes this throw is the absence of those sections. A document without the
    // configuration object throws as well.
    EXPECT_THROW(ConfigurationLoader::BuildAccessor(R"({"configuration":{"assets":[]}})", nullptr, endpoints),
                 std::runtime_error);
    EXPECT_THROW(ConfigurationLoader::BuildAccessor("{}", nullptr, endpoints), std::runtime_error);
}

// With no root given, an entry is kept only if its address is https: the file and plain http
// entries are dropped one by one while the rest of the document still loads. Given a root, file
// addresses under the placeholder base are accepted and rebased.
TEST(ConfigurationLoader, AConfigurationFromTheNetworkNamesNoLocalFiles)
{
    const std::string text = R"({"configuration":{
        "assets":[{"name":"stickersrotation","url":"file:///etc/passwd"},{"name":"ok","url":"https://cdn.example/ok"},
                  {"name":"plain","url":"http://cdn.example/plain"}],
        "zorvservices":[{"environment":"PRODUCTION","url":"file:///samples/content"}],
        "customvalues":{"enablenps":"false","npscompletioncondition":"1"}}})";
    auto endpoints = std::make_shared<VEXO::ZORV::ZorvEndpoints>(ServiceBackend::PRODUCTION);
    ConfigurationLoader::BuildAccessor(text, nullptr, endpoints);
    EXPECT_FALSE(endpoints->FindEndpoint("stickersrotation").has_value());
    EXPECT_FALSE(endpoints->FindEndpoint("plain").has_value());
    EXPECT_EQ(endpoints->FindEndpoint("ok"), "https://cdn.example/ok");
    // The only service entry had a file address, so none remains even though its environment is a
    // valid one.
    EXPECT_TRUE(endpoints->services().empty());

    // The placeholder base is rebased only inside the tree: an address that climbs out stays as it
    // was, so it names no file under the root.
    const std::string climbing = R"({"configuration":{
        "assets":[{"name":"up","url":"file:///samples/content/../../secret"},{"name":"in","url":"file:///samples/content/a/b.json"}],
        "zorvservices":[], "customvalues":{}}})";
    auto local = std::make_shared<VEXO::ZORV::ZorvEndpoints>(ServiceBackend::PRODUCTION);
    ConfigurationLoader::BuildAccessor(climbing, nullptr, local, std::string("file:///content"));
    EXPECT_EQ(local->FindEndpoint("in"), "file:///content/a/b.json");
    // The fallback to an empty string lets the check hold whether the address was kept unchanged
    // or left out; what it rules out is a rebased one.
    EXPECT_NE(local->FindEndpoint("up").value_or(""), "file:///content/../../secret");
}

// An environment must be given by name, in any letter case; a number written as text does not
// count. Duplicates are settled in opposite ways: the first service for an environment wins, so
// "qa" beats the later "QA", while the last asset of a name wins, so "a" resolves to two.example.
TEST(ConfigurationLoader, OnlyDefinedEnvironmentsNameServices)
{
    const std::string text = R"({"configuration":{"assets":[{"name":"a","url":"https://one.example/a"},
        {"name":"a","url":"https://two.example/a"}],
        "zorvservices":[{"environment":"3","url":"https://number.example"},{"environment":"qa","url":"https://qa.example"},
                        {"environment":"QA","url":"https://later.example"}],
        "customvalues":{"enablenps":"false","npscompletioncondition":"1"}}})";
    auto endpoints = std::make_shared<VEXO::ZORV::ZorvEndpoints>(ServiceBackend::QA);
    auto accessor = ConfigurationLoader::BuildAccessor(text, nullptr, endpoints);
    EXPECT_EQ(endpoints->Microservice(), "https://qa.example/api/v1");
    EXPECT_EQ(endpoints->FindEndpoint("a"), "https://two.example/a");
    // The document has no abTests section, which gives an empty list and not an error.
    EXPECT_TRUE(accessor->AbTests.empty());
}

// An environment the enumeration does not name is logged once (the engine log) and skipped.
TEST(ConfigurationLoader, AnUnknownEnvironmentIsLoggedOnce)
{
    // Both captures have to exist before BuildAccessor runs, because the test also proves which of
    // the two logs receives the message.
    ZorvTesting::ModelSdkLogCapture modelSdk;
    ZorvTesting::EngineLogCapture engine;
    const std::string text = R"({"configuration":{"assets":[],
        "zorvservices":[{"environment":"moon","url":"https://moon.example"},{"environment":"QA","url":"https://qa.example"}],
        "customvalues":{}}})";
    auto endpoints = std::make_shared<VEXO::ZORV::ZorvEndpoints>(ServiceBackend::QA);
    ConfigurationLoader::BuildAccessor(text, nullptr, endpoints);
    EXPECT_EQ(endpoints->Microservice(), "https://qa.example/api/v1");
    // The skipped entry leaves no trace, and the valid one after it is still read.
    EXPECT_EQ(endpoints->services().size(), 1u);
    const auto errors = engine.Messages(Engine::LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    // The whole text is compared, so any change to the wording in the loader has to be made here
    // too.
    EXPECT_EQ(errors[0], "ConfigrationLoader Unknown zorvservices environment type -> moon");
    EXPECT_EQ(modelSdk.Count("moon"), 0);
}

// Follows values from LoadArgs and ZorvAppSettings into the option types, including the cases
// where a value is not set. Unset must stay distinguishable from an explicit false or an empty
// text.
TEST(LoaderOptions, CopiesFromTheLaunchRecords)
{
    LoadArgs args;
    EXPECT_EQ(args.ServiceEnvironment, ServiceBackend::PRODUCTION);
    EXPECT_EQ(args.ConfigLoadMethod, LoadMethod::WEB);
    EXPECT_EQ(args.VexoUserGuid, "00000000-0000-0000-0000-000000000000");
    ZorvAppSettings settings;
    args.Locale = "de-de";
    const BiLoadManagerOptions bi(args, settings);
    // The language is taken from the start of the locale: "de-de" gives "de". No locale gives no
    // language, and the single letter "d" further down is too short and throws.
    EXPECT_EQ(bi.Language, "de");
    EXPECT_FALSE(bi.SaveToDisk);
    // Not set in the settings, so it stays without a value; after the explicit false below it must
    // hold a value, and that value must be false.
    EXPECT_FALSE(bi.DisableBags.has_value());
    settings.DisableBags = false;
    const BiLoadManagerOptions withBags(args, settings);
    ASSERT_TRUE(withBags.DisableBags.has_value());
    // The SKU options are built from the load manager options and have to carry the setting on
    // unchanged.
    EXPECT_FALSE(*SkuLoaderOptions(withBags, "1", "", "").DisableBags);
    args.Locale.reset();
    const BiLoadManagerOptions noLocale(args, settings);
    EXPECT_FALSE(noLocale.Language.has_value());
    args.Locale = "d";
    EXPECT_THROW(BiLoadManagerOptions(args, settings), std::invalid_argument);
    // Without launch arguments the environment is NONE, not the PRODUCTION that a default LoadArgs
    // holds.
    EXPECT_EQ(ConfigurationLoaderOptions(nullptr).ServiceEnvironment, ServiceBackend::NONE);

    LoadArgs defaults;
    defaults.ZorvVesskService = std::make_shared<FakeVessk>();
    const std::string text = defaults.ToString();
    // Counts the fields of the text form, one line for each, so adding a field to ToString means
    // raising this number.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // text begins with an unset SkuId printed as nothing.
    EXPECT_EQ(text.rfind("SkuId : \n", 0), 0u);
}

// The launch's text form names where content comes from as the environments are named; a value
// outside its enumeration by its number (it passes through unchanged, and is not NONE).
TEST(LoaderOptions, TheLaunchTextNamesItsLoadMethods)
{
    LoadArgs args;
    args.ConfigLoadMethod = LoadMethod::RESOURCES;
    args.ModelLoadMethod = LoadMethod::STREAMING_ASSETS;
    // The cast makes a value with no name in the enumeration, which has to be printed as 9.
    args.ResourcesLoadMethod = static_cast<LoadMethod>(9);
    args.ServiceEnvironment = ServiceBackend::QA;
    const std::string text = args.ToString();
    // The line break is part of the searched text, so a value must match to its end: "9" would not
    // be satisfied by "90". WebEnvironment is not assigned above and shows its default.
    for (const char* line :
         {"ConfigLoadMethod : RESOURCES\n", "ModelLoadMethod : STREAMING_ASSETS\n",
          "ResourcesLoadMethod : 9\n", "ServiceEnvironment : QA\n", "WebEnvironment : LIVE\n"})
    {
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    }

    LoadArgs unknown;
    unknown.ServiceEnvironment = static_cast<ServiceBackend>(9);
    unknown.WebEnvironment = static_cast<VEXO::ModelSDK::WebBackend>(7);
    const std::string unknownText = unknown.ToString();
    for (const char* line : {"ServiceEnvironment : 9\n", "WebEnvironment : 7\n"})
    {
        EXPECT_NE(unknownText.find(line), std::string::npos) << line << " in\n" << unknownText;
    }
    LoadArgs none;
    none.ServiceEnvironment = ServiceBackend::NONE;
    none.WebEnvironment = VEXO::ModelSDK::WebBackend::NONE;
    const std::string noneText = none.ToString();
    EXPECT_NE(noneText.find("ServiceEnvironment : NONE\n"), std::string::npos) << noneText;
    EXPECT_NE(noneText.find("WebEnvironment : NONE\n"), std::string::npos) << noneText;
}

// The global data are cached against both the options and the configuration accessor they were
// built from. The test also covers how the text switches are parsed and what happens when the
// survey lacks its cards.
TEST(GlobalDataCache, ReloadsForANewConfigurationAndParsesTheSwitches)
{
    Engine::PlayerLoop::Reset(true);
    int fetches = 0;
    bool cards = false;
    // The lambda holds fetches and cards by reference, so flipping cards between requests changes
    // what the next load delivers.
    GlobalDataAccessorCache cache(
        [&fetches, &cards](const ConfigurationAccessor&, bool, Engine::CancellationToken) -> Engine::Task<GlobalDocuments>
        {
            ++fetches;
            GlobalDocuments d;
            d.StickerRotations = R"(<rotations><r sheet="S" sticker="1">90</r></rotations>)";
            if (cards)
            {
                d.AvailableNpsCard = std::make_shared<Engine::Texture2D>(2, 2);
                d.TakenNpsCard = std::make_shared<Engine::Texture2D>(2, 2);
            }
            co_return d;
        });
    auto config = std::make_shared<ConfigurationAccessor>();
    // Surrounding spaces and capitals must not matter for the switch; further down "yes" does not
    // turn it on.
    config->EnableNPS = " TRUE ";
    // A condition that is not a number becomes 0 instead of failing the load.
    config->NPSCompletionCondition = "abc";
    cards = true;
    LoadArgs args;
    ZorvAppSettings settings;
    GlobalDataAccessorCacheOptions options(&args, &settings);
    auto a = RunTask(cache.Get(options, config));
    ASSERT_TRUE(a->NpsConfiguration.has_value());
    EXPECT_EQ(a->NpsConfiguration->NpsCompletionCondition, 0);
    EXPECT_TRUE(a->NpsConfiguration->AvailableNpsCard && a->NpsConfiguration->TaknNpsCard);
    // Looked up by sheet and then by sticker, as in the r element above.
    EXPECT_EQ(a->StickerRotations.at("S").at("1"), 90);
    args.Locale = "En-US";
    EXPECT_EQ(RunTask(cache.Get(GlobalDataAccessorCacheOptions(&args, &settings), config)).get(), a.get());
    EXPECT_EQ(fetches, 1);
    // A reloaded configuration brings a new provider: the global data follow it.
    auto reloaded = std::make_shared<ConfigurationAccessor>();
    reloaded->EnableNPS = "yes";
    auto b = RunTask(cache.Get(options, reloaded));
    EXPECT_NE(b.get(), a.get());
    // The loader still delivers both cards at this point, so the missing survey is due to the
    // switch alone.
    EXPECT_FALSE(b->NpsConfiguration.has_value());
    EXPECT_EQ(fetches, 2);

    // The survey enabled without its cards fails the load, and nothing is recorded for it.
    cards = false;
    auto withSurvey = std::make_shared<ConfigurationAccessor>();
    withSurvey->EnableNPS = "true";
    EXPECT_THROW(RunTask(cache.Get(options, withSurvey)), std::runtime_error);
    // As with the configuration cache, a failed load leaves the last good accessor in place.
    EXPECT_EQ(cache.Accessor().get(), b.get());
    EXPECT_FALSE(cache.IsSameAsCached(options, withSurvey));
}

// The exit of an experience releases the material library; a later launch with the same options is
// served the global data from the cache, and the library it then uses must hold the downloaded
// special bricks again.
// The cache takes "EN-US" and "en-us" for one request, so both must pick the same survey cards:
// the language of the card's name is compared without letter case, as the locale is.
TEST(GlobalDataCache, TheSurveyCardOfALanguageIsFoundInAnyLetterCase)
{
    // The endpoint name is npscard_available_ or npscard_taken_ followed by the language. Where no
    // endpoint exists for the language, the one ending in default is used: "fr" has none here, so
    // it gets available.png and taken.png, and so does an empty language.
    VEXO::ZORV::ZorvEndpoints endpoints(ServiceBackend::PRODUCTION);
    endpoints.AddEndpoint("npscard_available_de", "https://cards.example/available_de.png");
    endpoints.AddEndpoint("npscard_taken_de", "https://cards.example/taken_de.png");
    endpoints.AddEndpoint("npscard_available_default", "https://cards.example/available.png");
    endpoints.AddEndpoint("npscard_taken_default", "https://cards.example/taken.png");
    struct Row
    {
        const char* language;
        const char* available;
        const char* taken;
    };
    for (const Row& row : {Row{"de", "available_de", "taken_de"}, Row{"DE", "available_de", "taken_de"},
                           Row{"De", "available_de", "taken_de"}, Row{"fr", "available", "taken"},
                           Row{"", "available", "taken"}})
    {
        SCOPED_TRACE(row.language);
        // The flag picks the available card when true and the taken card when false.
        EXPECT_EQ(GlobalDataAccessorCache::NpsCardUrl(endpoints, true, row.language),
                  "https://cards.example/" + std::string(row.available) + ".png");
        EXPECT_EQ(GlobalDataAccessorCache::NpsCardUrl(endpoints, false, row.language),
                  "https://cards.example/" + std::string(row.taken) + ".png");
    }

    // A launch in "DE-DE" asks for the German cards (its cached data serve a later "de-de").
    LoadArgs args;
    args.Locale = "DE-DE";
    ZorvAppSettings settings;
    const GlobalDataAccessorCacheOptions options(&args, &settings);
    // Goes through the options to show that the language derived from an upper-case locale still
    // finds the card; a launch without a locale would pass an empty text and get the default.
    EXPECT_EQ(GlobalDataAccessorCache::NpsCardUrl(endpoints, true, options.Language.value_or("")),
              "https://cards.example/available_de.png");
}

// The material library is shared by the process and emptied when an experience ends, while the
// cache lives on. A cache hit therefore has to put the downloaded brick definitions into the
// library again, although nothing is fetched.
TEST(GlobalDataCache, ALaunchServedFromTheCacheGivesTheLibraryInUseTheSpecialBricks)
{
    using VEXO::ModelSDK::Assets::MaterialLibraryAsset;
    // Reproduces the exit of an experience: the library is disposed first and the asset cache is
    // then initialized afresh. It also clears whatever an earlier test left behind.
    auto releaseLibrary = []
    {
        MaterialLibraryAsset::Dispose();
        VEXO::ModelSDK::Assets::AssetCache::Initialize();
    };
    releaseLibrary();
    Engine::Resources::Reset();
    Engine::Resources::ClearSearchPaths();
    Engine::Resources::AddSearchPath(std::filesystem::path(ZORV_SOURCE_DIR) / "resources");
    Engine::PlayerLoop::Reset(true);
    int fetches = 0;
    GlobalDataAccessorCache cache(
        [&fetches](const ConfigurationAccessor&, bool,
                   Engine::CancellationToken) -> Engine::Task<GlobalDocuments>
        {
            ++fetches;
            GlobalDocuments d;
            d.StickerRotations = "<rotations/>";
            // Defines one special brick, 3069, whose presence in the library is the sign that the
            // document was applied.
            d.MaterialLibrary = R"({"bricks":[{"brickId":3069,"parts":[{"partId":3069,"surfaces":[
                {"surfacePath":"*","materialType":"Metallic"}]}]}]})";
            co_return d;
        });
    auto config = std::make_shared<ConfigurationAccessor>();
    LoadArgs args;
    ZorvAppSettings settings;
    const GlobalDataAccessorCacheOptions options(&args, &settings);
    const auto first = RunTask(cache.Get(options, config));
    ASSERT_NE(MaterialLibraryAsset::Instance(), nullptr);
    EXPECT_NE(MaterialLibraryAsset::Instance()->GetBrickData(3069), nullptr);

    // Two rounds show that restoring does not use up the cached definitions; handing them over
    // just once would pass the first round and fail the second.
    for (const char* launch : {"after an exit", "a second time after an exit"})
    {
        SCOPED_TRACE(launch);
        releaseLibrary();
        // The same accessor with the fetch count still at 1 proves a cache hit, so the brick found
        // below must come from what the cache kept.
        EXPECT_EQ(RunTask(cache.Get(options, config)).get(), first.get());
        EXPECT_EQ(fetches, 1);
        ASSERT_NE(MaterialLibraryAsset::Instance(), nullptr);
        EXPECT_NE(MaterialLibraryAsset::Instance()->GetBrickData(3069), nullptr);
    }
    // Puts the shared library and resource state back, so later tests do not depend on this one
    // having run.
    releaseLibrary();
    Engine::Resources::Reset();
    Engine::Resources::ClearSearchPaths();
}

// The performance configs and the element data are optional: one that cannot be read is logged with
// its address and counts as absent, and the global data still load.
TEST(GlobalDataCache, AnOptionalDocumentThatCannotBeReadIsLoggedAndCountsAsAbsent)
{
    // One pair of optional documents and the address expected in the log. At most one of the two
    // is unreadable in a case, which ties the warning to its document.
    struct Case
    {
        const char* name;
        std::optional<std::string> performance;
        std::optional<std::string> elements;
        const char* loggedAddress;  // empty: nothing is logged
    };
    // In the first case the JSON is well formed, but 3000000000 exceeds 2147483647, the largest
    // 32-bit signed value; a number out of range must count as unreadable just like cut-off text.
    const std::vector<Case> cases = {
        {"MinPastAnInt", R"([{"SkuId":"70001","Platforms":[{"Platform":"Android","Min":3000000000}]}])", "{}",
         "file:///g/sku_performance_configs.json"},
        {"TruncatedPerformance", std::string(R"({"bad":)"), "{}", "file:///g/sku_performance_configs.json"},
        {"TruncatedElementData", "[]", std::string("{\"AlignmentElements\": {\n"), "file:///g/elements.json"},
        {"BothReadable", "[]", "{}", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Engine::PlayerLoop::Reset(true);
        // A new cache for each case, as an accessor cached from the previous one would hide the
        // document under test.
        GlobalDataAccessorCache cache(
            [&c](const ConfigurationAccessor&, bool,
                 Engine::CancellationToken) -> Engine::Task<GlobalDocuments>
            {
                GlobalDocuments d;
                d.StickerRotations = "<rotations/>";
                d.SkuPerformanceConfig = c.performance;
                d.SkuPerformanceConfigUrl = "file:///g/sku_performance_configs.json";
                d.ConflictingElements = c.elements;
                d.ConflictingElementsUrl = "file:///g/elements.json";
                co_return d;
            });
        ZorvTesting::ModelSdkLogCapture log;
        LoadArgs args;
        ZorvAppSettings settings;
        settings.EnableConflictingElements = true;
        const auto accessor = RunTask(cache.Get(GlobalDataAccessorCacheOptions(&args, &settings),
                                                std::make_shared<ConfigurationAccessor>()));
        ASSERT_NE(accessor, nullptr);
        // Holds in all cases, because "[]" has no entries and an unreadable document counts as
        // absent. Only the warning tells the two apart.
        EXPECT_TRUE(accessor->SkuPerformanceConfig.empty());
        // The element data are unreadable in just the case that expects their address in the log,
        // so the expectation is derived from that field.
        const bool elementsRead = std::string(c.loggedAddress) != "file:///g/elements.json";
        EXPECT_EQ(accessor->AdditionalBrickData != nullptr, elementsRead);
        const auto warnings = log.Messages(VEXO::ModelSDK::Logging::LogLevel::Warn, LoadersLogCategory);
        if (std::string(c.loggedAddress).empty())
        {
            EXPECT_TRUE(warnings.empty()) << ::testing::PrintToString(warnings);
            // The checks below index the first warning, which does not exist in this case.
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
        EXPECT_NE(warnings[0].find(c.loggedAddress), std::string::npos) << warnings[0];
    }
}

// Tokens are fetched for the protected and QA services only, only online, and no key is logged.
class RecordingVessk : public FakeVessk
{
public:
    // Returns the service itself, as the interface allows chained calls.
    IZorvVesskService& SetTimeout(int seconds) override
    {
        timeout = seconds;
        return *this;
    }
    // Notes the environment and completes without fetching, so the number of entries equals the
    // number of retrievals.
    Engine::Task<void> RetrieveValidKeychain(ServiceBackend environment, Engine::CancellationToken) override
    {
        retrieved.push_back(environment);
        co_return;
    }
    // No value means that no keychain is loaded, which is the state after a failed retrieval.
    std::optional<std::map<std::string, std::string>> GetLoadedKeychainForEnvironment(ServiceBackend) override
    {
        if (!hasKeys)
            return std::nullopt;
        // Made-up name and value that are easy to search for, so the test can prove that neither
        // reaches the log.
        return std::map<std::string, std::string>{{"api-key", "SECRET-KEY-123"}};
    }
    // Stays 0 unless SetTimeout is called, which lets the test tell that the service was left
    // alone.
    int timeout = 0;
    bool hasKeys = true;
    std::vector<ServiceBackend> retrieved;
};

// Before loading, the cache fetches keys if the environment is PROTECTED or QA and the probe
// reports a connection. In the other cases the configuration still loads and the service is not
// touched.
TEST(ConfigurationCache, EnsuresTokensForProtectedEnvironmentsWhenOnline)
{
    Engine::PlayerLoop::Reset(true);
    ZorvTesting::ModelSdkLogCapture log;
    bool online = true;
    // The probe is static and refers to the local online, so it must be removed before this test
    // returns.
    ConfigurationAccessorCache::SetConnectivityProbe([&online](Engine::CancellationToken) -> Engine::Task<bool>
                                                     { co_return online; });
    ConfigurationAccessorCache cache(
        [](const ConfigurationLoaderOptions&, std::shared_ptr<Vessk::IZorvVesskService>,
           Engine::CancellationToken) -> Engine::Task<std::shared_ptr<ConfigurationAccessor>>
        { co_return std::make_shared<ConfigurationAccessor>(); });
    struct Case
    {
        ServiceBackend environment;
        bool online;
        bool retrieves;
    };
    // The third row repeats the first without a connection, which isolates the effect of the
    // probe. Neighbouring rows differ in environment, so no request is served from the previous
    // one.
    const Case cases[] = {{ServiceBackend::PROTECTED, true, true},
                          {ServiceBackend::QA, true, true},
                          {ServiceBackend::PROTECTED, false, false},
                          {ServiceBackend::PRODUCTION, true, false},
                          {ServiceBackend::DEV, true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(VEXO::ModelSDK::ToString(c.environment));
        auto service = std::make_shared<RecordingVessk>();
        online = c.online;
        ConfigurationLoaderOptions options;
        options.ServiceEnvironment = c.environment;
        ASSERT_TRUE(RunTask(cache.Get(options, service)));
        EXPECT_EQ(service->retrieved.size(), c.retrieves ? 1u : 0u);
        // Retrieval is given a timeout of 60; without a retrieval no timeout may be set.
        EXPECT_EQ(service->timeout, c.retrieves ? 60 : 0);
    }
    ConfigurationAccessorCache::SetConnectivityProbe(nullptr);

    // Without a service, or without keys afterwards: an error, never a key.
    RunTask(ConfigurationAccessorCache::EnsureVesskKeys(ServiceBackend::QA, nullptr, {}));
    auto empty = std::make_shared<RecordingVessk>();
    empty->hasKeys = false;
    RunTask(ConfigurationAccessorCache::EnsureVesskKeys(ServiceBackend::PROTECTED, empty, {}));
    // A lower bound, since both the loop and the direct call above load keys for PROTECTED.
    EXPECT_GE(log.Count("Loading vessk tokens for PROTECTED"), 1);
    // The QA round in the loop had keys, so the only failure comes from the call without a
    // service. In the same way the PROTECTED failure comes only from the service whose keys were
    // switched off.
    EXPECT_EQ(log.Count("failed to load vessk tokens for QA"), 1);
    EXPECT_EQ(log.Count("failed to load vessk tokens for PROTECTED"), 1);
    EXPECT_EQ(log.Count("SECRET-KEY-123"), 0);
    EXPECT_EQ(log.Count("api-key"), 0);
}

}  // namespace

namespace
{
// Stands in for the experiences' side: records what the accessor was given and disposes.
class RecordingServiceMaker : public IConfigurationServiceMaker
{
public:
    // Counts disposals in the maker through a reference, so the maker must outlive every manager
    // it hands out.
    struct Themes : IConfigurationFranchiseManager
    {
        explicit Themes(int& disposed) : disposed(disposed) {}
        void Dispose() override { ++disposed; }
        int& disposed;
    };
    // Keeps just the number of tests it was given, enough to show that the parsed list arrived.
    struct Tests : IConfigurationAbTests
    {
        std::size_t count = 0;
        std::size_t Count() const override { return count; }
    };
    std::shared_ptr<IConfigurationFranchiseManager> MakeFranchiseManager(std::shared_ptr<FranchiseData> theme) override
    {
        // Notes the theme the loader passed in; "none" marks a missing one, so it cannot be
        // mistaken for a theme without a name.
        themeName = theme ? theme->ThemeName : "none";
        return std::make_shared<Themes>(disposed);
    }
    std::shared_ptr<IConfigurationAbTests> MakeAbTests(const std::vector<Engine::Json>& abTests) override
    {
        auto tests = std::make_shared<Tests>();
        tests->count = abTests.size();
        return tests;
    }
    std::string themeName;
    int disposed = 0;
};
}  // namespace

// Without an installed maker the accessor has neither service, yet the A/B tests are still parsed
// into its list. With one, the loader asks it for both, and disposing the accessor disposes the
// theme manager.
TEST(ConfigurationLoader, TheAccessorHoldsTheThemeManagerAndTheAbTestsOfTheInstalledMaker)
{
    const std::string text = R"({"configuration":{"assets":[],"zorvservices":[],"customvalues":{},
        "abTests":[{"title":"one","isEnabled":true,"testAChance":30,"locales":["en-us"]},{"title":"two"}]}})";
    auto endpoints = std::make_shared<VEXO::ZORV::ZorvEndpoints>(ServiceBackend::PRODUCTION);
    auto without = ConfigurationLoader::BuildAccessor(text, nullptr, endpoints);
    EXPECT_FALSE(without->FranchiseManager);
    EXPECT_FALSE(without->AbTestFrameworkConfig);
    // The second entry has only a title and still counts, so the other fields are optional.
    EXPECT_EQ(without->AbTests.size(), 2u);
    without->Dispose();  // nothing to dispose

    auto maker = std::make_shared<RecordingServiceMaker>();
    SetConfigurationServiceMaker(maker);
    auto accessor = ConfigurationLoader::BuildAccessor(text, nullptr, endpoints);
    // The maker is needed only while the accessor is being built. Removing it at once keeps it
    // from later tests, and the local pointer keeps its counters alive for the checks below.
    SetConfigurationServiceMaker(nullptr);
    ASSERT_TRUE(accessor->FranchiseManager);
    EXPECT_EQ(maker->themeName, "Default") << "the manager starts with the default theme";
    ASSERT_TRUE(accessor->AbTestFrameworkConfig);
    EXPECT_EQ(accessor->AbTestFrameworkConfig->Count(), 2u);
    accessor->Dispose();
    EXPECT_EQ(maker->disposed, 1);
    EXPECT_EQ(accessor->Endpoints, endpoints) << "disposing leaves the rest of the accessor usable";
}
