/*
 * Checks content providers against a fake token service, without downloading anything: each test
 * builds assets and compares the request data they carry. A provider type and an options-filling
 * function are wrapped into a maker, which later receives the shared environment and a load method
 * and returns the asset from GetAsset. The large table drives such makers through web, streaming,
 * offline and resource loads, and the smaller tests reuse them for edge cases. The fake service
 * records the addresses it is asked about, so that record must be cleared before a single load can
 * be judged by it. The last test uses the endpoint registry alone, without the fixture.
 */
#include <functional>

#include "ProviderTestSupport.h"
#include "modelsdk/Providers/AssetProvider.h"
#include "modelsdk/Providers/ContentProviders.h"

namespace ProviderTest
{
namespace
{
using namespace VEXO::ZORV;
using namespace VEXO::ZORV::Providers;
using LM = LoadMethod;
using RT = ResponseRequest;

// Passed by reference on each maker call and read at that moment. A test can therefore replace a
// member first, as MissingNamedEndpoints does with endpoints, and makers defined long before will
// use the new value.
struct Env
{
    std::shared_ptr<ZorvEndpoints> endpoints;
    std::shared_ptr<FakeVessk> vessk;
};

using Maker = std::function<std::shared_ptr<Asset>(Env&, LoadMethod)>;

// P is the provider, O its options type and F a callable taking (O&, Env&). The callables here are
// generic lambdas, so the option fields they name are checked against O when Make is instantiated.
template <class P, class O, class F>
Maker Make(F fill)
{
    // fill is captured by value because the returned maker outlives this call; the namespace-level
    // makers below are built before a test runs and are called much later.
    return [fill](Env& env, LoadMethod method)
    {
        // New options are made on each call. This matters because a load may write to its options,
        // as the submodel streaming load does with AbsPath; with shared options one table row
        // could change the next.
        auto options = std::make_shared<O>();
        options->ZorvVesskService = env.vessk;
        // Runs after the token service is set, so a fill function can still replace it, and before
        // the provider is created, so the provider receives completed options.
        fill(*options, env);
        auto provider = AssetProvider::GetProvider<P>(options);
        // A null provider and a null asset both come back as nullptr, so callers have one value to
        // test for.
        return provider ? provider->GetAsset(method) : nullptr;
    };
}

// One provider and load method: the full URL (web: as requested, with its
// queries in order; local: the path), the URL the token service was asked
// for (empty: not asked), the response type and the disk-cache mark.
struct Row
{
    // Goes into SCOPED_TRACE, so a failure inside the shared loop shows which row it came from.
    std::string name;
    Maker make;
    LoadMethod method;
    std::string url;
    std::string tokenUrl;
    // Rows that stop before this field expect NONE. A row that needs saveToDisk has to spell out
    // the response type first, since aggregate initialisation goes by position.
    RT responseType = RT::NONE;
    // Depends on the provider and the load method together: the path texture is marked for web and
    // streaming loads but not for the offline one.
    bool saveToDisk = false;
};

const auto kRecipe = Make<SkuRecipeProvider, SkuRecipeProviderOptions>(
    [](auto& o, Env& e)
    {
        o.SkuName = "P1";
        o.Endpoints = e.endpoints;
    });
// Each filter pair becomes one repeated query parameter with key and value joined by an
// underscore, so these two give Instructions=a_1&Instructions=b_2. The streaming row ignores the
// filter and expects the plain recipe file.
const auto kFiltered = Make<SkuFilteredRecipeProvider, SkuFilteredProviderOptions>(
    [](auto& o, Env& e)
    {
        o.SkuName = "P1";
        o.Endpoints = e.endpoints;
        o.SubModelsFilter = {{"a", "1"}, {"b", "2"}};
    });
// Submodel and revision show up in the web query alone; the streaming and offline rows expect the
// whole recipe, Skus/P1/P1.json or SKUs/P1/P1.json.
const auto kSpecific = Make<SpecificSubmodelAssetProvider, SpecificSubmodelAssetProviderOptions>(
    [](auto& o, Env& e)
    {
        o.SkuName = "P1";
        o.SubmodelVXID = "M1";
        o.Revision = "2";
        o.Endpoints = e.endpoints;
    });
// An absolute address is requested unchanged in a web load, so no endpoints are needed. The local
// variant below uses a relative path, which is placed under the product's folder.
const auto kSubmodel = Make<SubmodelAssetProvider, SubmodelAssetProviderOptions>(
    [](auto& o, Env&)
    {
        o.AbsPath = "https://files.test/m/part.kordl";
        o.SkuID = "P1";
    });
// Streaming swaps the extension, giving models/part.xml, while the offline load keeps
// models/part.kordl.
const auto kSubmodelLocal = Make<SubmodelAssetProvider, SubmodelAssetProviderOptions>(
    [](auto& o, Env&)
    {
        o.AbsPath = "models/part.kordl";
        o.SkuID = "P1";
    });
const auto kStory = Make<StoryEnrichmentProvider, StoryEnrichmentProviderOptions>(
    [](auto& o, Env& e)
    {
        o.SkuId = "P1";
        o.ModelId = "M1";
        o.Revision = "2";
        // Upper case on purpose for the web row, which expects Language=en-gb. The streaming row
        // expects en-us in the file name whatever is set here.
        o.Locale = "EN-GB";
        o.Endpoints = e.endpoints;
    });
// The web load uses Path as it stands. The streaming load takes the file name from the query:
// BuildingInstructionId=A and Revision=3 with SkuId P1 give Enrichment.P1.A.3.en-us.json, and
// Language=de has no effect on it.
const auto kPortfolio = Make<FullPortfolioEnrichmentProvider, FullPortfolioEnrichmentProviderOptions>(
    [](auto& o, Env&)
    {
        o.Path = "https://svc.test/e?BuildingInstructionId=A&Revision=3&Language=de";
        o.SkuId = "P1";
    });
// There is no product option here: the streaming load reads P1 from ProductNumber in the address
// and uses it for both the folder and the file name, Skus/P1/StyledTheme.P1.json.
const auto kTheme = Make<StyledThemeProvider, StyledThemeProviderOptions>(
    [](auto& o, Env&) { o.Path = "https://svc.test/theme?ProductNumber=P1&x=1"; });
const auto kGraph = Make<DependencyGraphProvider, DependencyGraphProviderOptions>(
    [](auto& o, Env&) { o.Path = "https://svc.test/graph/P1"; });
const auto kMisc = Make<MiscDataProvider, MiscDataProviderOptions>(
    [](auto& o, Env& e)
    {
        o.SkuId = "P1";
        o.ModelId = "M1";
        o.Revision = "2";
        o.Endpoints = e.endpoints;
    });
// Culture and market are left at their defaults, which the web row sees as
// culture=en-us&market=us. The product number is a path segment here, not a query parameter.
const auto kProduct = Make<BiProductDataProvider, BiProductDataProviderOptions>(
    [](auto& o, Env& e)
    {
        o.SkuId = "P1";
        o.Endpoints = e.endpoints;
    });
const auto kConflicting = Make<ConflictingElementsProvider, ConflictingElementsProviderOptions>(
    [](auto& o, Env& e) { o.Endpoints = e.endpoints; });
const auto kMaterials = Make<MaterialLibraryProvider, MaterialLibraryProviderOptions>(
    [](auto& o, Env& e) { o.Endpoints = e.endpoints; });
const auto kRotations = Make<StickerRotationsProvider, StickerRotationsProviderOptions>(
    [](auto& o, Env& e) { o.Endpoints = e.endpoints; });
const auto kPerformance = Make<SkuPerformanceConfigProviderHelper, SkuPerformanceConfigProviderOptions>(
    [](auto& o, Env& e) { o.Endpoints = e.endpoints; });
// Local names come from the address: the scheme goes and slashes become underscores, giving
// img.test_box_P1.png. Streaming looks for that directly in Skus, whereas offline uses the P1
// folder and adds another .png.
const auto kBox = Make<BoxImageTextureProvider, BoxImageTextureProviderOptions>(
    [](auto& o, Env&)
    {
        o.Url = "https://img.test/box/P1.png";
        o.SkuId = "P1";
    });
// With no width set the web query is just autocrop=0; setting 512 appends width=512 after it. The
// token is requested for the bare address in both cases.
const auto kBoxWide = Make<BoxImageTextureProvider, BoxImageTextureProviderOptions>(
    [](auto& o, Env&)
    {
        o.Url = "https://img.test/box/P1.png";
        o.Width = 512;
    });
// Fits options types that have both AbsPath and SkuID. The path decides the use: an absolute
// address for web rows, a relative one for local rows, where it lands under the P1 folder.
template <class P, class O>
Maker PathTexture(const std::string& absPath)
{
    // absPath is copied into the lambda, since the reference parameter may be bound to a temporary
    // that is gone by the time the maker runs.
    return Make<P, O>(
        [absPath](auto& o, Env&)
        {
            o.AbsPath = absPath;
            o.SkuID = "P1";
        });
}
// The web load drops the width already in the address, keeps q=1 and then adds its own size,
// giving q=1&width=1600&height=900. The token is still requested for the original address, and the
// streaming name keeps the old query with ?, = and & turned into underscores.
const auto kStoryImage = Make<StoryAssetProvider, StoryAssetProviderOptions>(
    [](auto& o, Env&) { o.AbsPath = "https://img.test/story.jpg?width=10&q=1"; });
// Like PathTexture but leaves every option except AbsPath and the token service at its default,
// for loads whose expected result has no product folder.
template <class P, class O>
Maker PlainPath(const std::string& absPath)
{
    return Make<P, O>([absPath](auto& o, Env&) { o.AbsPath = absPath; });
}

class ContentProviderTable : public ProviderFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, before anything below reads vessk or root.
        ProviderFixture::SetUp();
        env.endpoints = std::make_shared<ZorvEndpoints>(ServiceBackend::PRODUCTION);
        env.endpoints->AddService(ServiceBackend::PRODUCTION, "https://svc.test/");
        env.endpoints->AddEndpoint("stickersrotation", "https://assets.test/rotations.xml");
        env.endpoints->AddEndpoint("sku_performance_configs", "https://assets.test/perf.json");
        env.endpoints->AddEndpoint("ravapp_products", "https://products.test/p");
        // Shares the fake rather than making a second one, so that what providers ask through env
        // can be read and cleared through vessk.
        env.vessk = vessk;
        // Resources the resource rows read.
        for (const char* name : {"Skus/P1/P1.json", "ZORV/ZORVConflictingElements.json", "MiscData/P1/M1_2.json",
                                 "ProductData/P1/P1.json", "P1_enrichment.json"})
            Write(root / "res" / name, "{}");
        // Written with its extension, while the resource row expects the path without it,
        // ZORV/sticker_rotations.
        Write(root / "res" / "ZORV/sticker_rotations.xml", "<r/>");
    }
    Env env;
};

// Adding a provider normally means adding a maker above and one row for each load method it
// supports. Load methods that are inherited or throw are covered by the next test instead.
TEST_F(ContentProviderTable, EveryProviderAndLoadMethod)
{
    const std::string s = "https://svc.test/api/v1";
    const std::string st = Streaming();
    // Product folders are spelled SKUs below this root but Skus below the streaming root; the
    // difference in case is part of what the rows check.
    const std::string off = Data() + "/OfflineFiles";
    const std::vector<Row> rows = {
        // recipes
        {"recipe web", kRecipe, LM::WEB, s + "/buildinginstructions?ProductNumber=P1", s + "/buildinginstructions",
         RT::JSON},
        {"recipe streaming", kRecipe, LM::STREAMING_ASSETS, st + "/Skus/P1/P1.json", ""},
        {"recipe offline", kRecipe, LM::FILESYSTEM, off + "/SKUs/P1/P1.json", ""},
        {"recipe resource", kRecipe, LM::RESOURCES, "Skus/P1/P1", ""},
        {"filtered web", kFiltered, LM::WEB,
         s + "/buildinginstructions/batchspecific?ProductNumber=P1&Instructions=a_1&Instructions=b_2",
         s + "/buildinginstructions", RT::JSON},
        {"filtered streaming", kFiltered, LM::STREAMING_ASSETS, st + "/Skus/P1/P1.json", ""},
        {"specific web", kSpecific, LM::WEB,
         s + "/buildinginstructions/specific?ProductNumber=P1&BuildingInstructionId=M1&Revision=2",
         s + "/buildinginstructions/specific", RT::JSON},
        {"specific streaming", kSpecific, LM::STREAMING_ASSETS, st + "/Skus/P1/P1.json", ""},
        {"specific offline", kSpecific, LM::FILESYSTEM, off + "/SKUs/P1/P1.json", ""},
        // instruction files
        {"submodel web", kSubmodel, LM::WEB, "https://files.test/m/part.kordl", "https://files.test/m/part.kordl"},
        {"submodel streaming", kSubmodelLocal, LM::STREAMING_ASSETS, st + "/Skus/P1/models/part.xml", ""},
        {"submodel offline", kSubmodelLocal, LM::FILESYSTEM, off + "/SKUs/P1/models/part.kordl", ""},
        // enrichment, theme, graph
        {"story enrichment web", kStory, LM::WEB,
         s + "/buildinginstructions/enrichment?ProductNumber=P1&BuildingInstructionId=M1&Revision=2&Language=en-gb",
         s + "/buildinginstructions/enrichment", RT::JSON},
        {"story enrichment streaming", kStory, LM::STREAMING_ASSETS, st + "/Skus/P1/P1.M1.2.en-us.json", ""},
        {"story enrichment resource", kStory, LM::RESOURCES, "P1_enrichment", ""},
        {"portfolio web", kPortfolio, LM::WEB, "https://svc.test/e?BuildingInstructionId=A&Revision=3&Language=de",
         "https://svc.test/e?BuildingInstructionId=A&Revision=3&Language=de", RT::JSON},
        {"portfolio streaming", kPortfolio, LM::STREAMING_ASSETS, st + "/Skus/P1/Enrichment.P1.A.3.en-us.json", ""},
        {"portfolio resource", kPortfolio, LM::RESOURCES, "P1_enrichment", ""},
        {"theme web", kTheme, LM::WEB, "https://svc.test/theme?ProductNumber=P1&x=1",
         "https://svc.test/theme?ProductNumber=P1&x=1", RT::JSON},
        {"theme streaming", kTheme, LM::STREAMING_ASSETS, st + "/Skus/P1/StyledTheme.P1.json", ""},
        {"graph web", kGraph, LM::WEB, "https://svc.test/graph/P1", "https://svc.test/graph/P1", RT::JSON},
        // misc and product data
        {"misc web", kMisc, LM::WEB, s + "/Misc?ProductNumber=P1&ModelId=M1&Revision=2", s + "/Misc", RT::JSON},
        {"misc streaming", kMisc, LM::STREAMING_ASSETS, st + "/MiscData/P1/M1_2.json", ""},
        {"misc resource", kMisc, LM::RESOURCES, "MiscData/P1/M1_2", ""},
        {"product data web", kProduct, LM::WEB, "https://products.test/p/P1?culture=en-us&market=us",
         "https://products.test/p", RT::JSON},
        {"product data streaming", kProduct, LM::STREAMING_ASSETS, st + "/Skus/P1/ProductData.P1.json", ""},
        {"product data resource", kProduct, LM::RESOURCES, "ProductData/P1/P1", ""},
        // global data
        {"conflicting web", kConflicting, LM::WEB, s + "/conflictingelements", s + "/conflictingelements", RT::JSON},
        {"conflicting streaming", kConflicting, LM::STREAMING_ASSETS, st + "/Text/ZORVConflictingElements.json", ""},
        {"conflicting offline", kConflicting, LM::FILESYSTEM, off + "/Text/ZORVConflictingElements.json", ""},
        {"conflicting resource", kConflicting, LM::RESOURCES, "ZORV/ZORVConflictingElements", ""},
        {"materials web", kMaterials, LM::WEB, s + "/SpecialMaterials", s + "/SpecialMaterials", RT::JSON},
        {"materials streaming", kMaterials, LM::STREAMING_ASSETS, st + "/Text/SpecialMaterials.json", ""},
        {"rotations web", kRotations, LM::WEB, "https://assets.test/rotations.xml", "https://assets.test/rotations.xml",
         RT::XML},
        {"rotations streaming", kRotations, LM::STREAMING_ASSETS, st + "/Text/sticker_rotations.xml", ""},
        {"rotations offline", kRotations, LM::FILESYSTEM, off + "/Text/sticker_rotations.xml", ""},
        {"rotations resource", kRotations, LM::RESOURCES, "ZORV/sticker_rotations", ""},
        {"performance web", kPerformance, LM::WEB, "https://assets.test/perf.json", "https://assets.test/perf.json",
         RT::JSON},
        {"performance streaming", kPerformance, LM::STREAMING_ASSETS, st + "/Text/sku_performance_config.json", "",
         RT::JSON},
        // images and sound
        {"box web", kBox, LM::WEB, "https://img.test/box/P1.png?autocrop=0", "https://img.test/box/P1.png"},
        {"box web with width", kBoxWide, LM::WEB, "https://img.test/box/P1.png?autocrop=0&width=512",
         "https://img.test/box/P1.png"},
        {"box streaming", kBox, LM::STREAMING_ASSETS, st + "/Skus/img.test_box_P1.png", ""},
        {"box offline", kBox, LM::FILESYSTEM, off + "/SKUs/P1/img.test_box_P1.png.png", ""},
        {"sku texture web", PathTexture<SkuTextureProvider, SkuTextureProviderOptions>("https://img.test/c.png"),
         LM::WEB, "https://img.test/c.png", "https://img.test/c.png", RT::NONE, true},
        {"sku texture streaming", PathTexture<SkuTextureProvider, SkuTextureProviderOptions>("covers/c.png"),
         LM::STREAMING_ASSETS, st + "/Skus/P1/covers/c.png", ""},
        {"sku texture offline", PathTexture<SkuTextureProvider, SkuTextureProviderOptions>("covers/c.png"),
         LM::FILESYSTEM, off + "/SKUs/P1/covers/c.png", ""},
        {"path texture web",
         PathTexture<PathTextureAssetProvider, PathTextureAssetProviderOptions>("https://img.test/p.png"), LM::WEB,
         "https://img.test/p.png", "https://img.test/p.png", RT::NONE, true},
        {"path texture streaming",
         PathTexture<PathTextureAssetProvider, PathTextureAssetProviderOptions>("paths/p.png"), LM::STREAMING_ASSETS,
         st + "/Skus/P1/paths/p.png", "", RT::NONE, true},
        {"path texture offline", PathTexture<PathTextureAssetProvider, PathTextureAssetProviderOptions>("paths/p.png"),
         LM::FILESYSTEM, off + "/SKUs/P1/paths/p.png", ""},
        {"video cover web",
         PathTexture<PathVideoTextureAssetProvider, PathVideoTextureAssetProviderOptions>("https://img.test/v.png"),
         LM::WEB, "https://img.test/v.png", "https://img.test/v.png", RT::NONE, true},
        {"video cover streaming",
         PathTexture<PathVideoTextureAssetProvider, PathVideoTextureAssetProviderOptions>("v/v.png"),
         LM::STREAMING_ASSETS, st + "/Skus/P1/v/v.png", ""},
        {"video cover offline",
         PathTexture<PathVideoTextureAssetProvider, PathVideoTextureAssetProviderOptions>("v/v.png"), LM::FILESYSTEM,
         off + "/SKUs/P1/v/v.png", ""},
        {"story image web", kStoryImage, LM::WEB, "https://img.test/story.jpg?q=1&width=1600&height=900",
         "https://img.test/story.jpg?width=10&q=1", RT::NONE, true},
        {"story image streaming", kStoryImage, LM::STREAMING_ASSETS, st + "/Skus/img.test_story.jpg_width_10_q_1", "",
         RT::NONE, true},
        {"choice moment web",
         PlainPath<ChoiceMomentTextureProvider, ChoiceMomentTextureProviderOptions>("https://img.test/cm.png"),
         LM::WEB, "https://img.test/cm.png", "https://img.test/cm.png", RT::NONE, true},
        {"franchise web", PlainPath<FranchiseAssetProvider, FranchiseAssetProviderOptions>("https://img.test/f.png"),
         LM::WEB, "https://img.test/f.png", "https://img.test/f.png", RT::NONE, true},
        {"franchise streaming",
         PlainPath<FranchiseAssetProvider, FranchiseAssetProviderOptions>("https://img.test/f.png"),
         LM::STREAMING_ASSETS, st + "/Skus/img.test_f.png", "", RT::NONE, true},
        {"survey card web", PlainPath<NpsCardProvider, NpsCardProviderOptions>("https://img.test/n.png"), LM::WEB,
         "https://img.test/n.png", "https://img.test/n.png"},
        {"sound web", PlainPath<AudioProvider, AudioProviderOptions>("https://snd.test/a.mp3"), LM::WEB,
         "https://snd.test/a.mp3", "https://snd.test/a.mp3"},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Drops the previous row's requests. Without this the exact comparison with tokenUrl would
        // fail from the second web row on.
        vessk->hosts.clear();
        auto asset = row.make(env, row.method);
        // A fatal assertion leaves the whole test, so rows after a null asset are not run; the
        // expectations further down let the loop go on.
        ASSERT_NE(asset, nullptr);
        if (row.method == LM::WEB)
        {
            // BuildUrl adds the queries to the stored address, so it gives the full request
            // address, which FullUrl alone may not. The fallback text turns an unbuildable request
            // into a readable mismatch rather than an exception.
            EXPECT_EQ(asset->BuildUrl().value_or("<invalid>"), row.url);
            ASSERT_TRUE(asset->Args.CustomHeaders.has_value());
            ASSERT_NE(asset->Args.CustomHeaders->Find("Authorization"), nullptr);
        }
        else
        {
            // Local loads have no queries to add, so the stored path is compared directly.
            EXPECT_EQ(asset->Args.FullUrl, row.url);
        }
        // An empty tokenUrl demands that the service was not contacted at all. Otherwise the list
        // must hold exactly one address, so a second token request for the same load fails too.
        if (row.tokenUrl.empty())
            EXPECT_TRUE(vessk->hosts.empty());
        else
            EXPECT_EQ(vessk->hosts, std::vector<std::string>{row.tokenUrl});
        // The loop clears hosts but not environments, so this also looks again at entries left by
        // earlier rows. Each must be NONE, whatever backend the endpoints use.
        for (auto backend : vessk->environments)
            EXPECT_EQ(backend, ServiceBackend::NONE);
        EXPECT_EQ(asset->Args.PreferredResponseType, row.responseType);
        EXPECT_EQ(asset->Args.SaveToDisk, row.saveToDisk);
    }
}

// Covers load methods with no path of their own. The outcome differs by asset kind, so callers
// have to be ready for an invalid asset, a null pointer or an exception.
TEST_F(ContentProviderTable, InheritedLoadsRunTheLoaderWithAnEmptyUrl)
{
    // JSON: offline gives an invalid asset, resource gives none, streaming an
    // asset whose request cannot be built.
    auto offline = kGraph(env, LM::FILESYSTEM);
    ASSERT_NE(offline, nullptr);
    EXPECT_TRUE(offline->MarkedInvalid);
    EXPECT_EQ(kGraph(env, LM::RESOURCES), nullptr);
    auto streaming = kGraph(env, LM::STREAMING_ASSETS);
    ASSERT_NE(streaming, nullptr);
    // The streaming asset exists and is not null, so the problem shows up first when the request
    // address is built.
    EXPECT_FALSE(streaming->BuildUrl().has_value());

    auto sound = PlainPath<AudioProvider, AudioProviderOptions>("https://snd.test/a.mp3");
    // Sound has no offline or streaming load, and the story image has no offline or resource load:
    // these throw instead of returning null.
    EXPECT_THROW(sound(env, LM::FILESYSTEM), Engine::NotImplementedException);
    EXPECT_THROW(sound(env, LM::STREAMING_ASSETS), Engine::NotImplementedException);
    EXPECT_THROW(kStoryImage(env, LM::FILESYSTEM), Engine::NotImplementedException);
    EXPECT_THROW(kStoryImage(env, LM::RESOURCES), Engine::NotImplementedException);
    // Asking for no method at all is not an error for the recipe provider; it simply yields no
    // asset.
    EXPECT_EQ(kRecipe(env, LM::NONE), nullptr);
}

TEST_F(ContentProviderTable, QueryEdgeCases)
{
    auto product = Make<BiProductDataProvider, BiProductDataProviderOptions>(
        [](auto& o, Env& e)
        {
            o.SkuId = "P1";
            // An empty culture differs from one left unset: the parameter disappears instead of
            // falling back to en-us, and market=us then comes first.
            o.Culture = "";
            o.Endpoints = e.endpoints;
        })(env, LM::WEB);
    EXPECT_EQ(product->BuildUrl().value(), "https://products.test/p/P1?market=us");
    // Product data is marked as optional on the asset itself; the product number test checks the
    // same mark for refused numbers.
    EXPECT_TRUE(product->Optional);

    // Without filters the batch address is still used, with no Instructions parameter at all.
    auto unfiltered = Make<SkuFilteredRecipeProvider, SkuFilteredProviderOptions>(
        [](auto& o, Env& e)
        {
            o.SkuName = "P1";
            o.Endpoints = e.endpoints;
        })(env, LM::WEB);
    EXPECT_EQ(unfiltered->BuildUrl().value(),
              "https://svc.test/api/v1/buildinginstructions/batchspecific?ProductNumber=P1");

    // Values from content cannot add parameters of their own.
    auto injected = Make<SkuRecipeProvider, SkuRecipeProviderOptions>(
        [](auto& o, Env& e)
        {
            // The & becomes %26 and the = becomes %3D, so the whole text stays the value of
            // ProductNumber.
            o.SkuName = "P1&admin=1";
            o.Endpoints = e.endpoints;
        })(env, LM::WEB);
    EXPECT_EQ(injected->BuildUrl().value(), "https://svc.test/api/v1/buildinginstructions?ProductNumber=P1%26admin%3D1");
}

// The load is always requested as WEB here, so a result from elsewhere can come only from the
// option.
TEST_F(ContentProviderTable, OverrideMethodReplacesTheAskedMethod)
{
    auto rotations = [&](LoadMethod overrideMethod)
    {
        return Make<StickerRotationsProvider, StickerRotationsProviderOptions>(
            [overrideMethod](auto& o, Env& e)
            {
                o.OverrideMethod = overrideMethod;
                o.Endpoints = e.endpoints;
            })(env, LM::WEB);
    };
    // NONE means no override, and the requested web load goes ahead.
    EXPECT_EQ(rotations(LM::NONE)->Args.FullUrl, "https://assets.test/rotations.xml");
    auto fromResources = rotations(LM::RESOURCES);
    EXPECT_EQ(fromResources->Args.FullUrl, "ZORV/sticker_rotations");
    // The resource is already loaded when GetAsset returns, so the asset needs no later run to
    // become complete.
    EXPECT_EQ(fromResources->EntityStatus, EntityStatus::Complete);
}

TEST_F(ContentProviderTable, MissingNamedEndpoints)
{
    // Replaces the set-up's registry with one that has neither a service nor named endpoints. The
    // namespace-level makers pick it up because they read env when called.
    env.endpoints = std::make_shared<ZorvEndpoints>(ServiceBackend::PRODUCTION);
    // A missing rotations address throws, whereas the missing performance address below is
    // accepted; the two global files follow different rules.
    EXPECT_THROW(kRotations(env, LM::WEB), EndpointNotFoundException);

    // No performance configurations: complete at once, nothing to download.
    auto performance = kPerformance(env, LM::WEB);
    ASSERT_NE(performance, nullptr);
    EXPECT_EQ(performance->EntityStatus, EntityStatus::Complete);
    // The reference cast throws if the asset is of another type, so this line checks the type as
    // well as the empty text.
    EXPECT_EQ(dynamic_cast<Assets::JsonAsset&>(*performance).JsonText, "");
    // Nothing has been cleared since set-up, so this covers the failed rotations load too: neither
    // call got as far as requesting a token.
    EXPECT_TRUE(vessk->hosts.empty());

    // Without a service every path starts with its own "/" and cannot be requested.
    auto recipe = kRecipe(env, LM::WEB);
    EXPECT_EQ(recipe->Args.FullUrl, "/buildinginstructions");
    // The address is the product endpoint, a slash and the product number. With no endpoint
    // registered the first part is empty, which leaves /P1.
    auto product = kProduct(env, LM::WEB);
    EXPECT_EQ(product->Args.FullUrl, "/P1");
}

// Options and provider are built by hand because the test has to look at the options after a load
// and run the same provider twice, which a maker does not allow.
TEST_F(ContentProviderTable, SubmodelStreamingLoadStoresTheXmlName)
{
    auto options = std::make_shared<SubmodelAssetProviderOptions>();
    options->AbsPath = "part.kordl";
    options->SkuID = "P1";
    SubmodelAssetProvider provider(options);
    auto first = provider.GetAsset(LM::STREAMING_ASSETS);
    // The load writes the new extension back into the caller's options object, so anyone sharing
    // these options sees part.xml afterwards.
    EXPECT_EQ(options->AbsPath, "part.xml");
    EXPECT_EQ(first->Args.FullUrl, Streaming() + "/Skus/P1/part.xml");
    // Loading again must give the same path. That works because just the renamed file is stored,
    // not the full path; otherwise the folder prefix would be added a second time.
    EXPECT_EQ(provider.GetAsset(LM::STREAMING_ASSETS)->Args.FullUrl, first->Args.FullUrl);
}

TEST_F(ContentProviderTable, EnrichmentAndThemeNamesFromTheirUrls)
{
    struct Case
    {
        std::string path;
        std::string expected;  // empty: no asset
    };
    // The two parameters are found by name, so their order does not matter, and both are required:
    // leaving out either one gives no asset.
    const std::vector<Case> cases = {
        {"https://x.test/e?BuildingInstructionId=A&Revision=3", "Enrichment.P1.A.3.en-us.json"},
        {"https://x.test/e?Revision=3&BuildingInstructionId=A", "Enrichment.P1.A.3.en-us.json"},
        {"https://x.test/e?BuildingInstructionId=A&Revision=3&Language=de", "Enrichment.P1.A.3.en-us.json"},
        {"https://x.test/e?BuildingInstructionId=A", ""},
        {"https://x.test/e?Revision=3", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        // The lambda captures c by reference, which is fine because the maker is called within the
        // same expression and not kept.
        auto asset = Make<FullPortfolioEnrichmentProvider, FullPortfolioEnrichmentProviderOptions>(
            [&](auto& o, Env&)
            {
                o.Path = c.path;
                o.SkuId = "P1";
            })(env, LM::STREAMING_ASSETS);
        if (c.expected.empty())
            EXPECT_EQ(asset, nullptr);
        else
            EXPECT_EQ(asset->Args.FullUrl, Streaming() + "/Skus/P1/" + c.expected);
    }
    // Without a ProductNumber in the address there is nothing to name the theme file by, so the
    // streaming load gives null.
    auto theme = Make<StyledThemeProvider, StyledThemeProviderOptions>([](auto& o, Env&)
                                                                       { o.Path = "https://x.test/t"; })(
        env, LM::STREAMING_ASSETS);
    EXPECT_EQ(theme, nullptr);
}

// Covers values used as a folder name, as a relative path and as a piece of a file name, each of
// which would otherwise move the path out of its folder. Endpoints are left unset because all
// cases are local loads.
TEST_F(ContentProviderTable, PathsFromContentStayInTheirFolders)
{
    struct Case
    {
        std::string name;
        Maker make;
        LoadMethod method;
    };
    const std::vector<Case> cases = {
        {"recipe ..", Make<SkuRecipeProvider, SkuRecipeProviderOptions>([](auto& o, Env&) { o.SkuName = ".."; }),
         LM::STREAMING_ASSETS},
        {"recipe separator",
         Make<SkuRecipeProvider, SkuRecipeProviderOptions>([](auto& o, Env&) { o.SkuName = "a/../../b"; }),
         LM::FILESYSTEM},
        {"texture climbing", PathTexture<SkuTextureProvider, SkuTextureProviderOptions>("../../../etc/passwd"),
         LM::FILESYSTEM},
        {"texture absolute", PathTexture<SkuTextureProvider, SkuTextureProviderOptions>("/etc/passwd"),
         LM::STREAMING_ASSETS},
        {"submodel climbing", PlainPath<SubmodelAssetProvider, SubmodelAssetProviderOptions>("../../x.kordl"),
         LM::FILESYSTEM},
        {"misc revision", Make<MiscDataProvider, MiscDataProviderOptions>(
                              [](auto& o, Env&)
                              {
                                  o.SkuId = "P1";
                                  o.ModelId = "M1";
                                  // The revision is joined to the model id in the file name, as in
                                  // M1_2.json. This value would make it M1_/../../x.json, which
                                  // climbs even though the other two parts are ordinary.
                                  o.Revision = "/../../x";
                              }),
         LM::STREAMING_ASSETS},
        {"enrichment id", Make<FullPortfolioEnrichmentProvider, FullPortfolioEnrichmentProviderOptions>(
                              [](auto& o, Env&)
                              {
                                  // The id is taken from the query and put into the file name, so
                                  // it must meet the same rule as an id set directly in the
                                  // options.
                                  o.Path = "https://x.test/e?BuildingInstructionId=../../a&Revision=1";
                                  o.SkuId = "P1";
                              }),
         LM::STREAMING_ASSETS},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto asset = c.make(env, c.method);
        ASSERT_NE(asset, nullptr);
        // A refused path still gives an asset, with an empty address. That differs from the
        // missing enrichment parameters above, where there is no asset at all.
        EXPECT_EQ(asset->Args.FullUrl, "");
    }
    // Read once after the loop, so it asks for at least one logged error across all the cases
    // together.
    EXPECT_FALSE(logs.Messages(Logging::LogLevel::Error).empty());
}

// The product number is content placed in the path, so characters that would end the segment or
// start a query have to be escaped.
TEST_F(ContentProviderTable, ProductNumberIsOneSegmentOfTheProductDataAddress)
{
    struct Case
    {
        std::string sku;
        std::string url;  // empty: refused, the asset fails when it runs
    };
    // Slashes become %2F, and ?, &, = and # are escaped likewise. A percent sign is escaped as
    // well, so P1%2F turns into P1%252F and is not read as an encoded slash. The dot names contain
    // nothing to escape and would still act as path steps, hence they are refused.
    const Case cases[] = {
        {"P1", "https://products.test/p/P1?culture=en-us&market=us"},
        {"../../admin/users", "https://products.test/p/..%2F..%2Fadmin%2Fusers?culture=en-us&market=us"},
        {"P1?market=evil&culture=xx#",
         "https://products.test/p/P1%3Fmarket%3Devil%26culture%3Dxx%23?culture=en-us&market=us"},
        {"P1%2F..%2Fx", "https://products.test/p/P1%252F..%252Fx?culture=en-us&market=us"},
        {"..", ""},
        {".", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sku);
        // Needed for the exact count below: a refused number must log one error of its own, not
        // counting those of earlier cases.
        logs.Clear();
        auto asset = Make<BiProductDataProvider, BiProductDataProviderOptions>(
            [&](auto& o, Env& e)
            {
                o.SkuId = c.sku;
                o.Endpoints = e.endpoints;
            })(env, LM::WEB);
        ASSERT_NE(asset, nullptr);
        EXPECT_TRUE(asset->Optional);
        if (c.url.empty())
        {
            EXPECT_TRUE(asset->MarkedInvalid);
            EXPECT_EQ(asset->Args.FullUrl, "");
            // Refusal also means no authorization header is attached, so no token travels with an
            // asset that has no address.
            EXPECT_FALSE(asset->Args.CustomHeaders.has_value());
            EXPECT_EQ(logs.Messages(Logging::LogLevel::Error).size(), 1u);
            continue;
        }
        EXPECT_FALSE(asset->MarkedInvalid);
        // The segment is already escaped when BuildUrl runs, and it must come out the same, not
        // escaped twice.
        EXPECT_EQ(asset->BuildUrl().value_or("<none>"), c.url);
    }
}

// Path and query may differ between the two addresses, but scheme, host and port must all match.
// In every refused case the caller gets an empty optional, not an exception.
TEST_F(ContentProviderTable, AuthHeadersOnlyForTheirHost)
{
    using VEXO::ModelSDK::Providers::AuthHeadersFor;
    EXPECT_TRUE(AuthHeadersFor(vessk, "https://a.test/x", "https://a.test/y?q=1").has_value());
    EXPECT_FALSE(AuthHeadersFor(vessk, "https://a.test/x", "https://b.test/x").has_value());
    EXPECT_FALSE(AuthHeadersFor(vessk, "https://a.test/x", "http://a.test/x").has_value());
    EXPECT_FALSE(AuthHeadersFor(vessk, "https://a.test/x", "https://a.test:8443/x").has_value());
    EXPECT_FALSE(AuthHeadersFor(nullptr, "https://a.test/x", "https://a.test/x").has_value());
    // From here on the fake gives no token, so even two identical addresses yield no headers.
    vessk->answer = false;
    EXPECT_FALSE(AuthHeadersFor(vessk, "https://a.test/x", "https://a.test/x").has_value());
}

TEST_F(ContentProviderTable, MiscDataSaveAndDelete)
{
    // No token service is set yet, which shows that the save call can be built without one. The
    // endpoints are passed as an argument, not taken from the options.
    auto options = std::make_shared<MiscDataProviderOptions>();
    MiscDataProvider provider(options);
    Engine::Json data = Engine::Json::object();
    data["steps"] = 3;
    // Null members are left out of the saved body: the expected text below has steps but no note.
    data["note"] = nullptr;
    auto post = provider.GetPostAsset("P1", "M1", "2", data, env.endpoints);
    // The save call is the setting's, not on the configured service.
    EXPECT_EQ(post->Args.FullUrl, ZorvEndpoints::MiscDataSaveUrl);
    // With a start position of 0, rfind can match just at the beginning, so npos means the address
    // does not start with the service's.
    EXPECT_EQ(post->Args.FullUrl.rfind("https://svc.test", 0), std::string::npos);
    EXPECT_EQ(post->Args.OperationType, HTTPMethod::POST);
    EXPECT_FALSE(post->Args.DisposeOnFinish);
    // The asset is built but not yet run, so the body can be examined before anything is sent.
    EXPECT_NE(post->EntityStatus, EntityStatus::Complete);
    ASSERT_TRUE(post->Args.CustomHeaders.has_value());
    EXPECT_EQ(*post->Args.CustomHeaders->Find("Content-Type"), "application/json");
    // The data is sent as a JSON string inside the JSON object, not as a nested object, which is
    // why its quotes are escaped: {"steps":3} becomes "{\"steps\":3}". The three ids stay separate
    // fields beside it.
    EXPECT_EQ(dynamic_cast<Assets::JsonAsset&>(*post).JsonText,
              R"({"productNumber":"P1","modelId":"M1","revision":"2","body":"{\"steps\":3}"})");

    // The provider shares this options object, so a service set after construction is used by its
    // next call.
    options->ZorvVesskService = vessk;
    auto remove = provider.GetDeleteAsset("P1", "M1", "2", env.endpoints);
    EXPECT_EQ(remove->Args.FullUrl, "https://svc.test/api/v1/Misc/delete-misc");
    EXPECT_EQ(remove->Args.OperationType, HTTPMethod::DELETE);
    // The token is requested for the general /Misc address, not for the delete-misc path. A single
    // entry also confirms that the earlier save call requested none.
    EXPECT_EQ(vessk->hosts, std::vector<std::string>{"https://svc.test/api/v1/Misc"});
    EXPECT_EQ(*remove->Args.CustomHeaders->Find("Authorization"), "Bearer token");
    EXPECT_EQ(*remove->Args.CustomHeaders->Find("Content-Type"), "application/json");
}

// Needs no fixture, since the registry is checked by itself, first empty and then filled, so the
// same calls show both outcomes.
TEST(ZorvEndpointsTest, NamedEndpointsAndServicePaths)
{
    ZorvEndpoints endpoints(ServiceBackend::PRODUCTION);
    // Without a service every path is the bare path.
    EXPECT_EQ(endpoints.MiscData(), "/Misc");
    EXPECT_EQ(endpoints.DependencyGraph(), "/buildingInstructions/dependencygraph");
    EXPECT_THROW(endpoints.StickerRotations(), EndpointNotFoundException);
    // Lookups report a missing name in different ways: the rotations address throws, while this
    // one returns an empty optional for the caller to check.
    EXPECT_FALSE(endpoints.KVConfiguration().has_value());
    std::string out = "unchanged";
    EXPECT_FALSE(endpoints.TryGetEndpoint("konvo_config", out));
    // A failed lookup leaves the output argument alone, so a caller may put a default in it
    // beforehand.
    EXPECT_EQ(out, "unchanged");

    // Given without a trailing slash this time; the result below still has exactly one slash
    // before api/v1.
    endpoints.AddService(ServiceBackend::PRODUCTION, "https://svc.test");
    endpoints.AddEndpoint("stickersrotation", "https://a.test/rot.xml");
    endpoints.AddEndpoint("konvo_config", "https://a.test/konvo.json");
    endpoints.AddEndpoint("npscard_available_de", "https://a.test/free-de.png");
    endpoints.AddEndpoint("npscard_taken_de", "https://a.test/taken-de.png");
    EXPECT_EQ(endpoints.DependencyGraph(), "https://svc.test/api/v1/buildingInstructions/dependencygraph");
    EXPECT_EQ(endpoints.StickerRotations(), "https://a.test/rot.xml");
    EXPECT_EQ(endpoints.KVConfiguration(), "https://a.test/konvo.json");
    // The flag and the language together pick the name: true with de reads npscard_available_de,
    // false reads npscard_taken_de. No other language is tried, so fr gives an empty result.
    EXPECT_EQ(endpoints.NPSCard(true, "de"), "https://a.test/free-de.png");
    EXPECT_EQ(endpoints.NPSCard(false, "de"), "https://a.test/taken-de.png");
    EXPECT_FALSE(endpoints.NPSCard(true, "fr").has_value());
    EXPECT_TRUE(endpoints.TryGetEndpoint("konvo_config", out));
    EXPECT_EQ(out, "https://a.test/konvo.json");
    EXPECT_STREQ(ZorvEndpoints::PreferencesXML, "ZORVPrefs");
}

}  // namespace
}  // namespace ProviderTest
