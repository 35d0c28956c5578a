/*
 * Checks how bundle manifests are merged and turned into cache names and versions, and how service
 * endpoints are put together. Manifest texts are assembled from small JSON builders and loaded
 * into a BundleManifest, which is then asked for the cache entry of a fake asset with a given
 * type, id and revision. A checksum found in the manifest becomes the version; otherwise the
 * newest cached copy is taken, and if there is none, a fresh version that matches nothing. The
 * endpoint test at the end is independent of the manifest.
 */
#include <chrono>
#include <thread>

#include "ProviderTestSupport.h"
#include "modelsdk/Assets/TextAssets.h"
#include "modelsdk/Providers/Storage.h"

namespace ProviderTest
{
namespace
{
using Storage::BaseEndpoints;
using Storage::BundleManifest;

// A bundle asset of a given exact type, enough for the manifest.
PipelineTest::TestAsset FakeBundle(const char* typeName, std::string id, std::string revision)
{
    AssetArgs args;
    args.ID = std::move(id);
    args.Revision = std::move(revision);
    return PipelineTest::TestAsset(std::move(args), typeName, true);
}

// The bricks text is inserted as it stands, so callers join several entries with commas
// themselves; an empty string gives an empty list.
std::string Manifest(const std::string& bricks)
{
    return R"({"generated":"today","Bricks":[)" + bricks + R"(],"Decorations":[],"StickerSheets":[]})";
}

// Id, revision and checksum are pasted in without JSON escaping, so they must not contain quotes
// or backslashes.
std::string Entry(const std::string& id, const std::string& revision, const std::string& checksum)
{
    return R"({"Id":")" + id + R"(","Revision":")" + revision + R"(","Platform":{"Name":"android","Checksum":")" +
           checksum + R"("}})";
}

// 32 hexadecimal digits make up the 128 bits of a Hash128, so each text parses to a distinct
// version.
const std::string kHashA = "0123456789abcdef0123456789abcdef";
const std::string kHashB = "fedcba9876543210fedcba9876543210";

class ManifestTest : public ProviderFixture
{
protected:
    void SetUp() override
    {
        ProviderFixture::SetUp();
        // Points the search for cached copies at the temporary folder; TearDown removes this
        // static setting again.
        BundleManifest::SetBundleCacheFolder(root / "bundles");
    }
    void TearDown() override
    {
        BundleManifest::SetBundleCacheFolder(std::nullopt);
        ProviderFixture::TearDown();
    }
    // Hides the JSON builder of the same name inside the fixture, which is why the tests write
    // ProviderTest::Entry when they mean the builder.
    CachedAssetBundle Entry(const char* type, const std::string& id, const std::string& revision)
    {
        auto asset = FakeBundle(type, id, revision);
        return manifest.GetCacheEntry(asset);
    }
    BundleManifest manifest;
};

TEST_F(ManifestTest, SubModelManifestsMerge)
{
    ASSERT_TRUE(manifest.LoadSessionText(Manifest(ProviderTest::Entry("3001", "1", kHashA))));
    ASSERT_TRUE(manifest.LoadSessionText(Manifest(ProviderTest::Entry("3001", "2", kHashA))));
    // Revision 2 was loaded with the first hash and is now replaced, while revision 1 from the
    // first load stays. The entry without an id is dropped, and the one without a revision is
    // filed under "latest".
    ASSERT_TRUE(manifest.LoadSessionText(
        Manifest(ProviderTest::Entry("3001", "2", kHashB) + "," + ProviderTest::Entry("", "1", kHashA) + "," +
                 ProviderTest::Entry("3002", "", kHashA))));
    const auto& bricks = manifest.BrickBundleHashes();
    ASSERT_EQ(bricks.size(), 2u);
    EXPECT_EQ(bricks.at("3001").at("1"), kHashA);
    EXPECT_EQ(bricks.at("3001").at("2"), kHashB);
    EXPECT_EQ(bricks.at("3002").at("latest"), kHashA);
    // Text that cannot be parsed is refused without touching what earlier loads collected.
    EXPECT_FALSE(manifest.LoadSessionText("not json"));
    EXPECT_EQ(manifest.BrickBundleHashes().size(), 2u);
    manifest.ClearManifestMap();
    EXPECT_TRUE(manifest.BrickBundleHashes().empty());
}

TEST_F(ManifestTest, EntriesAreReadAsTheJsonReaderReadsThem)
{
    // Numbers stand for their text and member names match in any case, as when a record is read
    // with the JSON reader; members of another shape count as absent.
    ASSERT_TRUE(
        manifest.LoadSessionText(R"({"Bricks":[{"Id":3001,"Revision":4,"Platform":{"Checksum":")" + kHashA +
                                 R"("}},)"
                                 R"({"id":"3002","revision":"2","platform":{"checksum":")" +
                                 kHashB +
                                 R"("}},)"
                                 R"({"Id":"3003","Revision":[1],"Platform":"android"},)"
                                 R"({"Id":{"x":1},"Revision":"1"},)"
                                 R"(7,null])"
                                 R"(,"decorations":[{"ID":"D1","REVISION":"1","Platform":{"Checksum":")" +
                                 kHashA + R"("}}]})"));
    const auto& bricks = manifest.BrickBundleHashes();
    // Six elements were given. The one whose id is an object, the number and the null are skipped,
    // which leaves three.
    ASSERT_EQ(bricks.size(), 3u);
    EXPECT_EQ(bricks.at("3001").at("4"), kHashA);
    EXPECT_EQ(bricks.at("3002").at("2"), kHashB);
    // An array as revision counts as none and becomes "latest"; a plain string as platform has no
    // checksum to offer.
    EXPECT_EQ(bricks.at("3003").at("latest"), BundleManifest::NoChecksum);
    EXPECT_EQ(manifest.CompoundDecoBundleHashes().at("D1").at("1"), kHashA);

    const auto entry = Entry(AssetTypeNames::BrickGeometryAsset, "3001", "4");
    EXPECT_EQ(entry.name, "BrickGeometryAsset_3001_4");
    EXPECT_EQ(entry.hash, Engine::Hash128::Parse(kHashA));
}

TEST_F(ManifestTest, AManifestThatCannotBeReadIsNamedInAWarning)
{
    AssetArgs args;
    args.FullUrl = "https://svc.test/manifest";
    // The first text is JSON cut off in the middle, the second is valid JSON but an array instead
    // of an object. Both must leave the map empty and give one warning.
    for (const std::string text :
         {R"({"Bricks": [ {"Id": "3001", "Revision": "1", "Platform": {"Checksum": )", "[1, 2]"})
    {
        SCOPED_TRACE(text);
        logs.Clear();
        Assets::JsonAsset document(args, text, true);
        manifest.LoadSessionAdditive(document);
        EXPECT_TRUE(manifest.BrickBundleHashes().empty());
        const auto warnings = logs.Messages(Logging::LogLevel::Warn, "ModelSDK.Storage");
        ASSERT_EQ(warnings.size(), 1u);
        // The URL in the message is what tells a reader of the log which manifest was at fault.
        EXPECT_NE(warnings[0].find("'https://svc.test/manifest'"), std::string::npos) << warnings[0];
    }
    logs.Clear();
    Assets::JsonAsset readable(args, Manifest(ProviderTest::Entry("3001", "1", kHashA)), true);
    manifest.LoadSessionAdditive(readable);
    EXPECT_EQ(manifest.BrickBundleHashes().size(), 1u);
    // A readable document stays silent, so the warnings above come from the bad content alone.
    EXPECT_TRUE(logs.Warnings().empty());
}

TEST_F(ManifestTest, CacheNamesAndVersions)
{
    manifest.LoadSessionText(R"({"Bricks":[)" + ProviderTest::Entry("3001", "4", kHashA) +
                             R"(],"Decorations":[)" + ProviderTest::Entry("d1", "1", kHashB) + R"(]})");

    auto brick = Entry(AssetTypeNames::BrickGeometryAsset, "3001", "4");
    EXPECT_EQ(brick.name, "BrickGeometryAsset_3001_4");
    EXPECT_EQ(brick.hash, Engine::Hash128::Parse(kHashA));
    // The same manifest always gives the same version.
    EXPECT_EQ(Entry(AssetTypeNames::BrickGeometryAsset, "3001", "4").hash, brick.hash);

    // The asset's type selects the map to search: this id exists only among the decorations.
    auto deco = Entry(AssetTypeNames::CompoundDecorationAsset, "d1", "1");
    EXPECT_EQ(deco.name, "CompoundDecorationAsset_d1_1");
    EXPECT_EQ(deco.hash, Engine::Hash128::Parse(kHashB));

    // An empty revision never reads the map: "_latest" and a fresh version.
    auto latest = Entry(AssetTypeNames::BrickGeometryAsset, "3001", "");
    EXPECT_EQ(latest.name, "BrickGeometryAsset_3001_latest");
    EXPECT_NE(latest.hash, Entry(AssetTypeNames::BrickGeometryAsset, "3001", "").hash);

    // Unknown id, unknown revision, a type without a map, an empty map:
    // random versions that differ every time (nothing cached).
    for (auto [type, id, revision] : {std::tuple{AssetTypeNames::BrickGeometryAsset, "9999", "1"},
                                      std::tuple{AssetTypeNames::BrickGeometryAsset, "3001", "5"},
                                      std::tuple{AssetTypeNames::VideoAsset, "v", "1"},
                                      std::tuple{AssetTypeNames::StickerSheetAsset, "s", "1"}})
    {
        SCOPED_TRACE(id);
        // Asks twice for the same asset; a fixed fallback version would compare equal and could
        // wrongly match a cached bundle.
        EXPECT_NE(Entry(type, id, revision).hash, Entry(type, id, revision).hash);
    }
}

TEST_F(ManifestTest, MissingRevisionUsesTheNewestCachedVersion)
{
    manifest.LoadSessionText(Manifest(ProviderTest::Entry("3001", "1", kHashA)));
    // The manifest knows only revision 1, so revision 2 must be resolved from this folder. Its
    // name is type, id and revision, and each child is named after a version.
    const auto folder = root / "bundles" / "BrickGeometryAsset_3001_2";
    std::filesystem::create_directories(folder / kHashA);
    std::filesystem::create_directories(folder / kHashB);
    const auto now = std::filesystem::file_time_type::clock::now();
    // The times are set explicitly, because two folders created in quick succession could share a
    // timestamp.
    std::filesystem::last_write_time(folder / kHashA, now - std::chrono::hours(2));
    std::filesystem::last_write_time(folder / kHashB, now - std::chrono::hours(1));
    EXPECT_EQ(Entry(AssetTypeNames::BrickGeometryAsset, "3001", "2").hash, Engine::Hash128::Parse(kHashB));
    // Touching the older copy reverses the result, which shows that the folder is examined again
    // on each request.
    std::filesystem::last_write_time(folder / kHashA, now);
    EXPECT_EQ(Entry(AssetTypeNames::BrickGeometryAsset, "3001", "2").hash, Engine::Hash128::Parse(kHashA));
    // An id the manifest does not know at all also takes the newest copy
    // (the engine's cache keeps a version as a file).
    Write(root / "bundles" / "BrickGeometryAsset_7_1" / kHashB, "bundle");
    // Written last, yet it must not be chosen, because its name is not a version.
    Write(root / "bundles" / "BrickGeometryAsset_7_1" / "notes.txt", "");
    EXPECT_EQ(Entry(AssetTypeNames::BrickGeometryAsset, "7", "1").hash, Engine::Hash128::Parse(kHashB));
}

TEST_F(ManifestTest, EntryWithoutChecksumIsAnUnknownRevision)
{
    manifest.LoadSessionText(R"({"Bricks":[{"Id":"3001","Revision":"1"},{"Id":"3002","Revision":"1",)"
                             R"("Platform":{"Checksum":""}}]})");
    // An entry with no platform is still listed, but with a placeholder in place of a checksum.
    EXPECT_EQ(manifest.BrickBundleHashes().at("3001").at("1"), "nonce");
    // The first message belongs to 3001, the first entry in the manifest.
    EXPECT_EQ(logs.Messages(Logging::LogLevel::Info, "ModelSDK.Storage").front(),
              "Couldn't find checksum for brick '3001' in manifest");
    // Not pinned to one fixed version: nothing cached gives a fresh one ...
    EXPECT_NE(Entry(AssetTypeNames::BrickGeometryAsset, "3001", "1").hash,
              Entry(AssetTypeNames::BrickGeometryAsset, "3002", "1").hash);
    // The placeholder must not itself be parsed into a version, or all entries without a checksum
    // would share one.
    EXPECT_NE(Entry(AssetTypeNames::BrickGeometryAsset, "3001", "1").hash, Engine::Hash128::Parse("nonce"));
    // ... and a cached copy is used.
    std::filesystem::create_directories(root / "bundles" / "BrickGeometryAsset_3001_1" / kHashA);
    EXPECT_EQ(Entry(AssetTypeNames::BrickGeometryAsset, "3001", "1").hash, Engine::Hash128::Parse(kHashA));
}

TEST_F(ManifestTest, CacheNamesFromContentDoNotLeaveTheCacheFolder)
{
    manifest.LoadSessionText(Manifest(ProviderTest::Entry("x", "1", kHashA)));
    std::filesystem::create_directories(root / "outside" / kHashB);
    // "../outside" as a whole name would climb out of the bundle folder.
    auto asset = FakeBundle(AssetTypeNames::BrickGeometryAsset, "x", "1/../../../outside");
    EXPECT_NE(manifest.GetCacheEntry(asset).hash, Engine::Hash128::Parse(kHashB));
}

TEST(BaseEndpointsTest, ServicesAndDerivedEndpoints)
{
    BaseEndpoints endpoints(ServiceBackend::QA);
    // With no service registered for the chosen backend, derived addresses have an empty base and
    // only the path remains.
    EXPECT_EQ(endpoints.GeometryEndpoint(), "/bricks/");
    EXPECT_EQ(endpoints.Microservice(), "");
    endpoints.AddService(ServiceBackend::QA, "https://qa.test/");
    // The first address registered for a backend wins; this second one is ignored, as the checks
    // below show.
    endpoints.AddService(ServiceBackend::QA, "https://other.test");
    endpoints.AddService(ServiceBackend::PRODUCTION, "https://prod.test");
    EXPECT_EQ(endpoints.Microservice(), "https://qa.test/api/v1");
    // Other backends are stored as well, but the derived endpoints follow the backend given to the
    // constructor.
    EXPECT_EQ(endpoints.services().at(ServiceBackend::PRODUCTION), "https://prod.test/api/v1");
    EXPECT_EQ(endpoints.GeometryEndpoint(), "https://qa.test/api/v1/bricks/");
    EXPECT_EQ(endpoints.DecorationEndpoint(), "https://qa.test/api/v1/decorations/");
    EXPECT_EQ(endpoints.StickerEndpoint(), "https://qa.test/api/v1/stickersheets/");
    EXPECT_EQ(endpoints.ManifestEndpoint(), "https://qa.test/api/v1/assetbundles/specificmanifest");
    EXPECT_EQ(endpoints.PostMicroservice(), "");
    endpoints.AddEndpoint("zorv-content-post-service", "https://post.test/1");
    // Named endpoints behave the other way round from services: the later address replaces the
    // earlier one, and it is used without an added API path.
    endpoints.AddEndpoint("zorv-content-post-service", "https://post.test/2");
    EXPECT_EQ(endpoints.PostMicroservice(), "https://post.test/2");
    EXPECT_EQ(endpoints.LiveConfigurationGOURL(), BaseEndpoints::LiveConfigurationHost + "/configs/zorv/zorvcomponent/");
    // Names match regardless of case, and an unknown name gives no value rather than a default
    // backend.
    EXPECT_EQ(ParseServiceBackend("production"), ServiceBackend::PRODUCTION);
    EXPECT_EQ(ParseServiceBackend("Qa"), ServiceBackend::QA);
    EXPECT_FALSE(ParseServiceBackend("staging").has_value());
}

}  // namespace
}  // namespace ProviderTest
