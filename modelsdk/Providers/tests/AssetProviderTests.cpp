#include "ProviderTestSupport.h"
#include "modelsdk/Assets/TextAssets.h"
#include "modelsdk/Providers/AssetProvider.h"

namespace ProviderTest
{
namespace
{
using Storage::BaseEndpoints;

// Keeps the endpoints shared by the tests and the configuration host that has to be put back
// afterwards.
class AssetProviderTest : public ProviderFixture
{
protected:
    void SetUp() override
    {
        ProviderFixture::SetUp();
        // The host is a static shared by the whole process, so its value is saved before it is
        // overwritten; otherwise the test host would leak into later tests.
        savedLive = BaseEndpoints::LiveConfigurationHost;
        BaseEndpoints::LiveConfigurationHost = "https://config.test";
        endpoints = std::make_shared<BaseEndpoints>(ServiceBackend::PRODUCTION);
        endpoints->AddService(ServiceBackend::PRODUCTION, "https://svc.test");
    }
    void TearDown() override
    {
        BaseEndpoints::LiveConfigurationHost = savedLive;
        ProviderFixture::TearDown();
    }
    // Varies only the configuration method, the backend and the disk flag. The bundle manifest is
    // null here, so a test that needs one builds its own provider.
    AssetProvider Provider(LoadMethod configMethod, WebBackend web = WebBackend::LIVE, bool saveToDisk = false)
    {
        return AssetProvider(configMethod, LoadMethod::WEB, web, nullptr, endpoints, true, vessk, saveToDisk);
    }
    std::string savedLive;
    std::shared_ptr<BaseEndpoints> endpoints;
};

TEST_F(AssetProviderTest, LiveConfigurationUrl)
{
    auto provider = Provider(LoadMethod::WEB);
    auto asset = provider.ConfigurationAsset("en-us", "", "ZORV/ZORV_BundledConfig", LoadMethod::NONE);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->BuildUrl().value(), "https://config.test/configs/zorv/zorvcomponent/android/1/en-us.json");
    EXPECT_EQ(asset->Args.PreferredResponseType, ResponseRequest::JSON);
    // The token service is asked about the configuration base, not the full address with platform
    // and culture.
    EXPECT_EQ(vessk->hosts, std::vector<std::string>{"https://config.test/configs/zorv/zorvcomponent/"});

    // The request goes out with the JSON Accept header and the auth header.
    PipelineTest::Recorder recorder;
    op->ScheduleSingle(asset, recorder.Handler(), 1);
    // Some frames have to pass before the transport is inspected, so that the scheduled request
    // has been sent.
    Frames(5);
    ASSERT_EQ(transport->sent.size(), 1u);
    EXPECT_EQ(transport->sent[0].headers.at("Accept"), "application/json");
    EXPECT_EQ(transport->sent[0].headers.at("Authorization"), "Bearer token");
    EXPECT_FALSE(transport->sent[0].headers.contains("X-Empty"));
}

TEST_F(AssetProviderTest, ConfigurationByMethod)
{
    struct Case
    {
        LoadMethod configMethod;
        LoadMethod overrideMethod;
        WebBackend web;
        std::string expected;
    };
    Write(root / "res" / "ZORV" / "Cfg_LIVE.json", "{}");
    // Each expected path carries the backend name as a suffix, such as "Cfg" with DEV becoming
    // "Cfg_DEV.json". Resource paths have no extension. The third case shows that an override
    // method wins over the configured one.
    const std::vector<Case> cases = {
        {LoadMethod::FILESYSTEM, LoadMethod::NONE, WebBackend::DEV, "/data/Cfg_DEV.json"},
        {LoadMethod::RESOURCES, LoadMethod::NONE, WebBackend::LIVE, "ZORV/Cfg_LIVE"},
        {LoadMethod::WEB, LoadMethod::RESOURCES, WebBackend::LIVE, "ZORV/Cfg_LIVE"},
        {LoadMethod::STREAMING_ASSETS, LoadMethod::NONE, WebBackend::WEBQA, Streaming() + "/ZORV/Cfg_WEBQA.json"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        auto provider = Provider(c.configMethod, c.web);
        // The file-system case starts from an absolute path, while the others are relative to
        // their resource or streaming root.
        const std::string path = c.configMethod == LoadMethod::FILESYSTEM ? "/data/Cfg" : "ZORV/Cfg";
        auto asset = provider.ConfigurationAsset("en-us", "", path, c.overrideMethod);
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->Args.FullUrl, c.expected);
    }
}

TEST_F(AssetProviderTest, GivenConfigurationTextNeedsNoRequest)
{
    auto provider = Provider(LoadMethod::WEB);
    auto asset = provider.ConfigurationAsset("en-us", R"({"configuration":{}})", "", LoadMethod::NONE);
    // The asset is complete as soon as it is returned, with no address and no question to the
    // token service.
    EXPECT_EQ(asset->EntityStatus, EntityStatus::Complete);
    EXPECT_EQ(dynamic_cast<Assets::JsonAsset&>(*asset).JsonText, R"({"configuration":{}})");
    EXPECT_TRUE(asset->Args.FullUrl.empty());
    EXPECT_TRUE(vessk->hosts.empty());
}

TEST_F(AssetProviderTest, ConfigurationOnlyOverHttps)
{
    struct Case
    {
        std::string host;
        bool accepted;
    };
    // Besides https, a file address is accepted, while plain http and ftp are refused.
    const std::vector<Case> cases = {
        {"https://config.test", true},
        {"file:///opt/samples/content", true},
        {"http://config.test", false},
        {"ftp://config.test", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.host);
        BaseEndpoints::LiveConfigurationHost = c.host;
        // The recorded hosts pile up across calls, so they are cleared to make the check below
        // speak for this case alone.
        vessk->hosts.clear();
        auto asset = Provider(LoadMethod::WEB).ConfigurationAsset("en-us", "", "", LoadMethod::NONE);
        ASSERT_NE(asset, nullptr);
        // A refused host still yields an asset, marked invalid, and the token service must not
        // have been asked for it.
        EXPECT_EQ(asset->MarkedInvalid, !c.accepted);
        EXPECT_EQ(vessk->hosts.empty(), !c.accepted);
    }
    // A culture that would change the path is refused.
    BaseEndpoints::LiveConfigurationHost = "https://config.test";
    // The dots and slashes would climb out of the configuration folder if they reached the
    // address.
    auto bad = Provider(LoadMethod::WEB).ConfigurationAsset("../../admin", "", "", LoadMethod::NONE);
    EXPECT_FALSE(bad->BuildUrl().has_value());
    // No environment: no base, the request cannot be built.
    auto none = Provider(LoadMethod::WEB, WebBackend::NONE).ConfigurationAsset("en-us", "", "", LoadMethod::NONE);
    EXPECT_FALSE(none->BuildUrl().has_value());
}

TEST_F(AssetProviderTest, CultureIsOneSegmentOfTheConfigurationAddress)
{
    // Query, fragment and percent characters of the culture stay inside the file name of the
    // address instead of starting a query, cutting the address or being read as an escape.
    struct Case
    {
        std::string culture;
        std::string file;
    };
    // The percent sign is encoded too: "%2F" becomes "%252F", so decoding it once gives back the
    // literal text "%2F" and not a slash.
    const std::vector<Case> cases = {
        {"en-us", "en-us.json"},   {"en-us?debug=1", "en-us%3Fdebug%3D1.json"},
        {"en#us", "en%23us.json"}, {"de%2F..%2Fadmin", "de%252F..%252Fadmin.json"},
        {"pt br", "pt%20br.json"},
    };
    const std::string base = "https://config.test/configs/zorv/zorvcomponent/";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.culture);
        vessk->hosts.clear();
        auto asset = Provider(LoadMethod::WEB).ConfigurationAsset(c.culture, "", "", LoadMethod::NONE);
        ASSERT_NE(asset, nullptr);
        // The fallback text makes a missing address show up as a plain mismatch instead of an
        // exception.
        EXPECT_EQ(asset->BuildUrl().value_or("none"), base + "android/1/" + c.file);
        // The address used for credentials stays the same whatever the culture contains.
        EXPECT_EQ(vessk->hosts, std::vector<std::string>{base});
    }
}

TEST_F(AssetProviderTest, ManifestRequestAndDiskMarks)
{
    auto provider = Provider(LoadMethod::WEB, WebBackend::LIVE, true);
    auto manifest = provider.BundleManifestAsset("P1", "M1", "");
    // The "/api/v1" part comes from AddService, as the fixture registers only the bare host. The
    // empty last argument adds nothing to the query.
    EXPECT_EQ(manifest->BuildUrl().value(),
              "https://svc.test/api/v1/assetbundles/specificmanifest?ProductNumber=P1&BuildingInstructionId=M1"
              "&Platform=android");
    // Credentials are requested for the endpoint without its query.
    EXPECT_EQ(vessk->hosts.back(), "https://svc.test/api/v1/assetbundles/specificmanifest");
    EXPECT_TRUE(manifest->Args.SaveToDisk);
    EXPECT_TRUE(provider.ConfigurationAsset("en-us", "", "", LoadMethod::NONE)->Args.SaveToDisk);
    // The helper leaves the disk flag off by default, so the same request is not marked for
    // saving.
    EXPECT_FALSE(Provider(LoadMethod::WEB).BundleManifestAsset("P1", "M1", "2")->Args.SaveToDisk);
    // With no load method the result is null, not an asset marked invalid.
    EXPECT_EQ(Provider(LoadMethod::NONE).BundleManifestAsset("P1", "M1", "2"), nullptr);
}

TEST_F(AssetProviderTest, ModelFilesByMethod)
{
    // This constructor takes neither backend nor disk flag; the next two checks fix its defaults
    // as LIVE and not saved.
    ModelGeneratorAssetProvider provider(LoadMethod::WEB, LoadMethod::WEB, nullptr, endpoints, true, vessk);
    EXPECT_EQ(provider.WebEnvironment, WebBackend::LIVE);
    EXPECT_FALSE(provider.SaveToDisk);

    auto web = provider.KordlAsset("https://files.test/m.kordl", LoadMethod::WEB);
    EXPECT_EQ(web->Args.FullUrl, "https://files.test/m.kordl");
    EXPECT_EQ(web->Args.PreferredResponseType, ResponseRequest::XML);
    // For a model file the token service is asked about the file's own address, not about a
    // configured service.
    EXPECT_EQ(vessk->hosts, std::vector<std::string>{"https://files.test/m.kordl"});

    Write(root / "StreamingAssets" / "models" / "m.xml", "<model/>");
    auto streaming = provider.KordlAsset("models/m.xml", LoadMethod::STREAMING_ASSETS);
    EXPECT_EQ(streaming->Args.FullUrl, Streaming() + "/models/m.xml");
    // Read by request, like a download.
    PipelineTest::Recorder recorder;
    RunOverEngine(streaming, recorder);
    EXPECT_EQ(streaming->EntityStatus, EntityStatus::Complete);
    EXPECT_EQ(dynamic_cast<Assets::XmlAsset&>(*streaming).XmlText, "<model/>");

    // A path that climbs out of the streaming folder still returns an asset, but with an empty
    // address.
    EXPECT_EQ(provider.KordlAsset("../../etc/passwd", LoadMethod::STREAMING_ASSETS)->Args.FullUrl, "");
}

}  // namespace
}  // namespace ProviderTest

namespace ProviderTest
{
namespace
{
// A bundle provider stand-in: records its options, answers with a JSON asset.
class RecordingBundleProvider : public Assets::JsonLoader
{
public:
    explicit RecordingBundleProvider(std::shared_ptr<Providers::BundleAssetProviderOptions> options)
    {
        last = std::move(options);
    }
    // Static, because the test receives only the asset and never the provider that made it. It
    // keeps the options of the latest construction until another one replaces them.
    static inline std::shared_ptr<Providers::BundleAssetProviderOptions> last;
};

TEST_F(AssetProviderTest, BundleAssetsThroughTheirProvider)
{
    auto manifest = std::make_shared<Storage::BundleManifest>();
    // The disk flag is on here, so the later check that the bundle asset is not saved tests an
    // exception to the flag and not just its default.
    AssetProvider provider(LoadMethod::WEB, LoadMethod::WEB, WebBackend::LIVE, manifest, endpoints, true, vessk, true);
    auto asset = provider.BundleAsset<RecordingBundleProvider>({"3001", "4"}, false);
    ASSERT_NE(asset, nullptr);
    ASSERT_NE(RecordingBundleProvider::last, nullptr);
    EXPECT_EQ(RecordingBundleProvider::last->Description, (std::pair<std::string, std::string>{"3001", "4"}));
    // These are pointer comparisons: the options must share the provider's own manifest, endpoints
    // and token service, not equal copies.
    EXPECT_EQ(RecordingBundleProvider::last->Manifest, manifest);
    EXPECT_EQ(RecordingBundleProvider::last->Endpoints, endpoints);
    EXPECT_FALSE(RecordingBundleProvider::last->UseRevisions);
    EXPECT_EQ(RecordingBundleProvider::last->ZorvVesskService, vessk);
    // Bundles go to the engine's bundle cache, not the data disk cache.
    EXPECT_FALSE(asset->Args.SaveToDisk);
    // A type that cannot be built from the options gives none.
    EXPECT_EQ((AssetProvider::GetProvider<Providers::ConfigurationProvider>(
                  std::make_shared<Providers::KordlAssetProviderOptions>())),
              nullptr);
}

}  // namespace
}  // namespace ProviderTest
