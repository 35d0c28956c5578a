/*
 * Tests how bundle assets unpack their archives, report bad content, use the versioned bundle
 * cache and stop when released mid-load. Most tests build a bundle in memory with the writer, open
 * it and give it to an asset constructor, which unpacks at once; the cache tests instead call
 * CreateRequest and then Unpack by hand, since the order of those two steps is what they check.
 * The fixture installs static hooks on the asset classes, namely disk cache, checker, tracking and
 * tier override, and clears them after each test. The unload tests run assets through the real
 * request operator, frame by frame.
 */
#include <functional>
#include <map>

#include "BundlesTestSupport.h"
#include "engine/scene/Transform.h"
#include "modelsdk/Assets/RequestOperatorAsync.h"
#include "modelsdk/Assets/TextAssets.h"
#include "modelsdk/Assets/tests/PipelineTestSupport.h"
#include "modelsdk/Bundles/BundleAssets.h"
#include "modelsdk/Bundles/Writer/BundleWriter.h"
#include "modelsdk/Providers/Storage.h"

namespace
{

using namespace BundlesTest;
using namespace VEXO::ModelSDK::Assets;
using VEXO::ModelSDK::Bundles::BundleWriter;
using VEXO::ModelSDK::Bundles::CommonParts;

// Stands in for the data disk cache with a map, so a test can see what an asset stored, such as
// the meta XML of a brick, without touching the disk.
class MemoryDiskCache : public IDataDiskCache
{
public:
    AccessMethod method = AccessMethod::DownloadOnly;
    AccessMethod DataAccessMethod() const override { return method; }
    bool Exists(const std::string& key) override { return entries.count(key) != 0; }
    std::optional<std::vector<std::uint8_t>> LoadRawBytes(const std::string& key) override
    {
        auto it = entries.find(key);
        // A missing key gives nullopt and not an empty vector, so an entry saved with no bytes can
        // still be told from one that was never saved.
        return it == entries.end() ? std::nullopt : std::optional(it->second);
    }
    void SaveRawData(const std::string& key, const std::vector<std::uint8_t>& bytes) override { entries[key] = bytes; }
    std::map<std::string, std::vector<std::uint8_t>> entries;
};

// Gives each asset its own ID as cache name and one fixed hash, so a test can store a bundle under
// the name "3001" with Hash128(7, 9) and know the next request will look there. The counter shows
// whether the manifest was consulted at all.
class CountingManifest : public ICacheManifest
{
public:
    CachedAssetBundle GetCacheEntry(const Asset& asset) override
    {
        ++asked;
        return {asset.Args.ID, Engine::Hash128(7, 9)};
    }
    void LoadSessionAdditive(const ITextAsset&) override {}
    void ClearManifestMap() override {}
    int asked = 0;
};

// Exposes the request step.
class ProbeGeometry : public BrickGeometryAsset
{
public:
    using BrickGeometryAsset::BrickGeometryAsset;
    using BundleAsset::CreateRequest;
};

// Shared setup for the tests that need no request operator. The hooks are static members of the
// asset classes, so they outlive the fixture unless TearDown clears them.
class BundleAssetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cache = std::make_shared<MemoryDiskCache>();
        // The provider hands out a raw pointer and captures this fixture, so it must be replaced
        // before the fixture is destroyed; otherwise a later asset would reach a dead object.
        Asset::SetDiskCacheProvider([this] { return cache.get(); });
        Asset::ContentChecker = checker = std::make_shared<RecordingChecker>();
        Asset::Tracking = tracking = std::make_shared<RecordingTracking>();
        // The tier is pinned so that the results do not depend on the machine running the tests:
        // on a low tier the shell normal map is left out, and the tests expecting one would fail.
        BrickGeometryAsset::LowTierOverride = false;
    }
    void TearDown() override
    {
        Asset::SetDiskCacheProvider(nullptr);
        // Cleared here for the tests that install their own factory, so canned answers do not leak
        // into the next test.
        Asset::SetWebRequestFactory(nullptr);
        Asset::ContentChecker = nullptr;
        Asset::Tracking = nullptr;
        BrickGeometryAsset::LowTierOverride.reset();
        Engine::AssetBundleCache::SetCacheFolder({});
    }
    static AssetArgs Args(const std::string& id, const std::string& revision = "3")
    {
        AssetArgs a;
        a.ID = id;
        a.Revision = revision;
        return a;
    }
    static std::shared_ptr<Engine::AssetBundle> Open(const std::vector<std::uint8_t>& bytes)
    {
        return Engine::AssetBundle::Open(bytes);
    }
    // An empty string means that no error was reported yet. The checker gathers errors across all
    // assets of one test, so this has to be read right after the asset in question is made.
    std::string LastCheckerMessage() const { return checker->errors.empty() ? "" : checker->errors.back().second; }

    LogCapture logs;
    std::shared_ptr<MemoryDiskCache> cache;
    std::shared_ptr<RecordingChecker> checker;
    std::shared_ptr<RecordingTracking> tracking;
};

TEST_F(BundleAssetTest, GeometryBundleUnpacksIntoItsTemplate)
{
    CommonParts::GeometryBundleOptions o;
    // The first two values are the stud counts: 2 by 4 gives the 8 knobs expected below.
    o.part = {2, 4, 3, true};
    o.metaXml = "<VEXOPrimitive>meta</VEXOPrimitive>";
    o.partInfoJson = R"({"ItemId":"300101","ElementLength":"4","IsFoil":"TRUE"})";
    o.shellNormalMap = true;
    o.alphaMap = true;
    auto bundle = Open(CommonParts::BrickGeometryBundle("3001", o));
    BrickGeometryAsset asset(Args("3001"), bundle);
    EXPECT_TRUE(asset.IsComplete());
    ASSERT_NE(asset.FbxGeometry, nullptr);
    EXPECT_EQ(asset.FbxGeometry->name, "3001");
    EXPECT_NE(asset.FbxGeometry->FindChild("Shell"), nullptr);
    EXPECT_EQ(asset.FbxGeometry->FindChild("Knobs")->childCount(), 8);
    EXPECT_EQ(asset.FbxGeometry->FindChild("Tubes")->childCount(), 3);
    EXPECT_NE(asset.ShellNormalMap, nullptr);
    EXPECT_NE(asset.AlphaMap, nullptr);
    // The constructor has already unpacked, so no separate Unpack call is needed here.
    EXPECT_EQ(asset.Bundle_, nullptr);  // released once the content is out
    // The test still holds its own pointer, so the bundle was unloaded explicitly and did not just
    // lose its last owner.
    EXPECT_FALSE(bundle->isLoaded());
    // The meta XML lives in the data disk cache and is read from there later.
    ASSERT_TRUE(cache->Exists("MetaXmlText_3001.xml"));
    EXPECT_EQ(asset.MetaXml(), "<VEXOPrimitive>meta</VEXOPrimitive>");
    ASSERT_TRUE(asset.PartMetaData.has_value());
    EXPECT_EQ(asset.PartMetaData->ElementLength, "4");
    EXPECT_TRUE(asset.IsFoil());
    EXPECT_TRUE(checker->errors.empty());

    // Decoration surfaces sit 0.01 along their normals; the shell does not move.
    auto* deco = asset.FbxGeometry->FindDeep("Decoration_Front");
    auto decoMesh = deco->GetComponent<Engine::MeshFilter>()->sharedMesh;
    // The front face lies at z = -1.6 and points towards negative z, so moving it 0.01 along its
    // normal puts its centre at -1.61. The shell still measures 3.2, twice 1.6, which shows that
    // it was left alone.
    EXPECT_NEAR(decoMesh->bounds().center.z, -1.6f - 0.01f, 1e-5f);
    auto shellMesh = asset.FbxGeometry->FindChild("Shell")->GetComponent<Engine::MeshFilter>()->sharedMesh;
    EXPECT_NEAR(shellMesh->bounds().size().z, 3.2f, 1e-5f);

    // Releasing destroys the content unless it is custom geometry.
    auto geometry = asset.FbxGeometry;
    asset.UnloadResources();
    EXPECT_FALSE(IsAlive(geometry.get()));
    EXPECT_EQ(asset.FbxGeometry, nullptr);
    // A released asset returns to its initial state, from which it can be loaded again.
    EXPECT_TRUE(asset.IsInit());
}

TEST_F(BundleAssetTest, PartInfoFoilAndTierVariants)
{
    struct Case
    {
        std::optional<std::string> partInfo;
        bool lowTier;
        bool foil;
        bool shell;
    };
    // Foil and tier vary independently: foil comes from the part info alone, where a missing file,
    // an empty value and "false" all count as no foil and "True" is accepted whatever its case.
    // The shell normal map, present in each bundle, is kept or dropped by tier alone.
    const std::vector<Case> cases = {
        {std::nullopt, false, false, true},
        {R"({"IsFoil":""})", false, false, true},
        {R"({"IsFoil":"false"})", true, false, false},
        {R"({"IsFoil":"True"})", true, true, false},
    };
    for (const auto& c : cases)
    {
        // Has to be set before the asset is made, because the constructor unpacks and decides
        // there whether to take the shell normal map.
        BrickGeometryAsset::LowTierOverride = c.lowTier;
        CommonParts::GeometryBundleOptions o;
        o.partInfoJson = c.partInfo;
        o.shellNormalMap = true;
        BrickGeometryAsset asset(Args("3002"), Open(CommonParts::BrickGeometryBundle("3002", o)));
        EXPECT_TRUE(asset.IsComplete());
        EXPECT_EQ(asset.IsFoil(), c.foil);
        EXPECT_EQ(asset.ShellNormalMap != nullptr, c.shell);
    }
    // Custom geometry survives releasing.
    auto object = std::shared_ptr<Engine::GameObject>(CommonParts::MakeGeometry("3003", {}).release());
    // Wrapping an existing object takes the ID from the object's name, with no arguments and no
    // bundle involved.
    BrickGeometryAsset wrapped(object);
    EXPECT_EQ(wrapped.Args.ID, "3003");
    // Without this flag UnloadResources would destroy the object, as the bundle geometry test
    // shows; with it the asset keeps both the object and its pointer.
    wrapped.CustomGeometry = true;
    wrapped.UnloadResources();
    EXPECT_EQ(wrapped.FbxGeometry, object);
    // A null object leaves an asset marked invalid instead of throwing or crashing while its name
    // is read.
    BrickGeometryAsset none(std::shared_ptr<Engine::GameObject>{});
    EXPECT_TRUE(none.MarkedInvalid);
}

TEST_F(BundleAssetTest, ADecorationMeshUsedByTwoSurfacesIsOffsetOnce)
{
    // Two decoration surfaces drawing one mesh (a print on both sides of a tile).
    auto root = Engine::GameObject::Create("3070");
    auto* surfaces = Engine::GameObject::Create("DecorationSurfaces");
    surfaces->transform()->SetParent(root->transform(), false);
    // One mesh is assigned to both surfaces below. Offsetting per surface instead of per mesh
    // would move its vertices twice.
    const auto shared = CommonParts::MakeBox(Engine::Vector3(0, 0, 0), Engine::Vector3(0.8f, 0.2f, 0.8f));
    for (const char* name : {"Decoration_Top", "Decoration_Bottom"})
    {
        auto* surface = Engine::GameObject::Create(name);
        surface->transform()->SetParent(surfaces->transform(), false);
        surface->AddComponent<Engine::MeshFilter>()->sharedMesh = shared;
    }
    BundleWriter writer("3070");
    writer.AddGeometry("3070", *root);
    // The source object is destroyed before loading, so what the asset shows can come from the
    // written bytes alone.
    Engine::DestroyImmediate(root);
    BrickGeometryAsset asset(Args("3070"), Open(writer.ToBytes()));
    ASSERT_TRUE(asset.IsComplete());
    auto* top = asset.FbxGeometry->FindDeep("Decoration_Top");
    auto* bottom = asset.FbxGeometry->FindDeep("Decoration_Bottom");
    ASSERT_NE(top, nullptr);
    ASSERT_NE(bottom, nullptr);
    const auto mesh = top->GetComponent<Engine::MeshFilter>()->sharedMesh;
    // The sharing has to survive writing and reading. If each surface got its own copy, a single
    // offset per mesh would prove nothing about the shared case.
    ASSERT_EQ(mesh, bottom->GetComponent<Engine::MeshFilter>()->sharedMesh);
    // Every face moves 0.01 out along its normal: the box grows by 0.02 per axis.
    EXPECT_NEAR(mesh->bounds().size().y, 0.2f + 0.02f, 1e-5f);
    // Both opposite faces move, so 0.8 becomes 0.82. A second pass over the shared mesh would give
    // 0.84, far outside the tolerance.
    EXPECT_NEAR(mesh->bounds().size().x, 0.8f + 0.02f, 1e-5f);
}

TEST_F(BundleAssetTest, GeometryFailuresAreReportedAsWrongAssets)
{
    // The bundle opens and its text is readable, but it has no geometry entry: this is reported as
    // missing content, not as corruption.
    BundleWriter noGeometry("3004");
    noGeometry.AddText("partinfo.json", "{}");
    BrickGeometryAsset missing(Args("3004"), Open(noGeometry.ToBytes()));
    EXPECT_EQ(LastCheckerMessage(),
              "Brick with ID: '3004' in revision: '3' did not have any FBX content in it. Notify Pipeline team");
    EXPECT_EQ(checker->errors.back().first, ContentErrorType::WrongAsset);

    BundleWriter broken("3005");
    // Here the geometry entry exists under the right name but its four bytes are no geometry, so
    // the decoder fails. The message must differ from the one above, since the two failures point
    // to different causes.
    broken.AddRaw("3005", Engine::BundleEntryType::Geometry, {1, 2, 3, 4});
    BrickGeometryAsset corrupted(Args("3005"), Open(broken.ToBytes()));
    EXPECT_EQ(LastCheckerMessage(),
              "Brick with ID: '3005' in revision: '3' is corrupted and could not be decompressed. Notify pipeline team.");
    // The decoding failure is also logged, once; the checker message alone would not show up in
    // the log.
    EXPECT_EQ(logs.Count("is corrupted and could not be decompressed"), 1);
    // Both failures reach tracking as well as the checker, one entry for each asset.
    EXPECT_EQ(tracking->wrong.size(), 2u);
}

TEST_F(BundleAssetTest, StickerSheetMessagesAndRotations)
{
    // The rotations name two sheets and repeat the pair S1/a, first with 90 and at the end with
    // 180. Reading goes from front to back and overwrites, so 180 is what stays.
    const std::string rotations = CommonParts::RotationsXml({{"S1", "a", 90}, {"S1", "b", -45}, {"S2", "a", 10}, {"S1", "a", 180}});
    StickerSheetAsset sheet(Args("S1"), Open(CommonParts::StickerSheetBundle("S1", {"a", "b"}, rotations)));
    EXPECT_TRUE(checker->errors.empty());
    EXPECT_EQ(sheet.StickerRotations["S1"]["a"], 180);  // a repeated pair keeps the last value
    EXPECT_EQ(sheet.StickerRotations["S1"]["b"], -45);
    EXPECT_EQ(sheet.StickerRotations["S2"]["a"], 10);
    EXPECT_NE(sheet.GetStickerDeco("a"), nullptr);
    EXPECT_NE(sheet.GetStickerGeometry("b_geometry"), nullptr);
    // An empty name is answered with null, like a name that is not found.
    EXPECT_EQ(sheet.GetStickerDeco(""), nullptr);

    struct Case
    {
        bool images, geometry;
        std::optional<std::string> rotations;
        std::string message;
    };
    // Images are checked before geometry, so a sheet lacking both is reported for its images. The
    // last three rows have complete content and fail through the rotations alone: a value that is
    // no number, a wrong root element and text that is no XML.
    const std::vector<Case> cases = {
        {true, false, std::nullopt, "No diecut geometry found in Sticker Sheet with ID: 'S9' in revision: '3'. Notify pipeline team."},
        {false, false, std::nullopt, "No sticker images found in Sticker Sheet with ID: 'S9' in revision: '3'. Notify pipeline team."},
        {false, true, std::nullopt, "No sticker images found in Sticker Sheet with ID: 'S9' in revision: '3'. Notify pipeline team."},
        {true, true, "<rotations><r sheet=\"S9\" sticker=\"a\">ninety</r></rotations>",
         "Sticker Sheet with ID: 'S9' in revision: '3' is corrupted and could not be decompressed. Notify pipeline team."},
        {true, true, "<other/>",
         "Sticker Sheet with ID: 'S9' in revision: '3' is corrupted and could not be decompressed. Notify pipeline team."},
        {true, true, "not xml <",
         "Sticker Sheet with ID: 'S9' in revision: '3' is corrupted and could not be decompressed. Notify pipeline team."},
    };
    for (const auto& c : cases)
    {
        // The bundle carries one sticker, "a", and the row decides which half of it is written.
        // The expected texts include revision '3', the default of Args.
        StickerSheetAsset failed(Args("S9"), Open(CommonParts::StickerSheetBundle("S9", {"a"}, c.rotations, c.images, c.geometry)));
        EXPECT_EQ(LastCheckerMessage(), c.message);
    }
    // Elements without attributes are skipped; namespaces and white space are fine.
    std::map<std::string, std::map<std::string, int>> read;
    // The note element has neither sheet nor sticker and leaves no entry, which the size of 1
    // below confirms. The value " +7 " is trimmed and its plus sign accepted, and the prefix on
    // the root element does not hide its local name.
    StickerSheetAsset::ReadRotations(
        "<x:rotations xmlns:x=\"urn:r\"><note/><r sheet=\"S\" sticker=\"k\"> +7 </r></x:rotations>", read);
    EXPECT_EQ(read["S"]["k"], 7);
    EXPECT_EQ(read.size(), 1u);

    // Held past the release so that its destruction can be observed, as with the geometry.
    auto image = sheet.GetStickerDeco("a");
    sheet.UnloadResources();
    EXPECT_FALSE(IsAlive(image.get()));
    // Two is the number of sheets, S1 and S2, not of stickers.
    EXPECT_EQ(sheet.StickerRotations.size(), 2u);  // rotations stay
}

TEST_F(BundleAssetTest, DecorationsByName)
{
    CompoundDecorationAsset compound(Args("D1"), Open(CommonParts::DecorationBundle({"D1_a", "D1_b"})));
    EXPECT_TRUE(compound.IsComplete());
    EXPECT_EQ(compound.Decorations.size(), 2u);
    EXPECT_EQ(compound.GetAtomicDecoration("D1_b")->name, "D1_b");
    EXPECT_EQ(compound.GetAtomicDecoration(""), nullptr);
    // Names must match in full: "D1" is the start of both decorations but finds neither of them.
    EXPECT_EQ(compound.GetAtomicDecoration("D1"), nullptr);

    BundleWriter empty("D2");
    empty.AddText("readme", "x");
    CompoundDecorationAsset none(Args("D2", "1"), Open(empty.ToBytes()));
    EXPECT_EQ(LastCheckerMessage(), "Decoration with ID: 'D2' in revision: '1' did not have any PNG content in it. Notify Pipeline team");

    DecorationAsset single(Args("D3"), Open(CommonParts::DecorationBundle({"D3"})));
    EXPECT_NE(single.Decoration, nullptr);
    // A single decoration looks for an image named after its own ID. This bundle does hold an
    // image, but it is called D3, so D4 fails; the compound asset would have accepted it.
    DecorationAsset wrong(Args("D4"), Open(CommonParts::DecorationBundle({"D3"})));
    EXPECT_EQ(LastCheckerMessage(), "Can't load required data from DecorationAsset ID 'D4'");
}

TEST_F(BundleAssetTest, RequestsUseTheVersionedBundleCache)
{
    // A folder of its own per process, emptied first, since a bundle left from an earlier run
    // would turn the expected miss into a hit. The cache folder is global and is reset by
    // TearDown.
    const auto root = std::filesystem::temp_directory_path() / ("zorv-bundle-cache-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    Engine::AssetBundleCache::SetCacheFolder(root);
    auto manifest = std::make_shared<CountingManifest>();

    // Cache-only mode: the latest cached version is asked for and the manifest is not consulted.
    ProbeGeometry cacheOnly(Args("3001"), nullptr);
    cacheOnly.Args.Manifest = manifest;
    // Must be set before CreateRequest, which chooses between the latest cached copy and the
    // version named by the manifest.
    cacheOnly.SetTryLoadLatestFromCache(true);
    cacheOnly.CreateRequest("http://content/3001");
    EXPECT_EQ(cacheOnly.LastRequest.version, std::optional<int>(0));
    EXPECT_EQ(manifest->asked, 0);

    // With a manifest: cache name and hash from it; not cached yet, so a real request is made.
    ProbeGeometry first(Args("3001"), nullptr);
    first.Args.Manifest = manifest;
    first.CreateRequest("http://content/3001");
    EXPECT_EQ(manifest->asked, 1);
    EXPECT_TRUE(first.LastRequest.usesBundleCache);
    // The request uses the bundle cache without being served from it: the first is about the cache
    // name and hash being attached, the second about a copy being found.
    EXPECT_FALSE(first.LastRequest.servedFromCache);

    // Once the version is cached, it is served without a request.
    const auto bytes = CommonParts::BrickGeometryBundle("3001", {});
    // The name and hash are those CountingManifest returns for this asset. A different hash would
    // be a different version and the request would miss.
    ASSERT_TRUE(Engine::AssetBundleCache::Store("3001", Engine::Hash128(7, 9), bytes));
    ProbeGeometry second(Args("3001"), nullptr);
    second.Args.Manifest = manifest;
    second.CreateRequest("http://content/3001");
    EXPECT_TRUE(second.LastRequest.servedFromCache);
    ASSERT_NE(second.WebRequest, nullptr);
    // Done straight after CreateRequest, with no frame run in between, so Unpack may be called at
    // once.
    EXPECT_TRUE(second.WebRequest->IsDone());
    EXPECT_TRUE(second.Unpack());
    EXPECT_NE(second.FbxGeometry, nullptr);
    std::filesystem::remove_all(root);
}

// Cache-only mode means no network: a bundle already in the bundle cache under the asset's cache
// name is served from there, whatever version it is; only one never cached is asked for.
TEST_F(BundleAssetTest, CacheOnlyServesTheNewestCachedCopy)
{
    const auto root =
        std::filesystem::temp_directory_path() / ("zorv-bundle-latest-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    Engine::AssetBundleCache::SetCacheFolder(root);
    auto manifest = std::make_shared<CountingManifest>();
    // In this mode the cache name is made by the asset itself from its type, ID and revision,
    // hence BrickGeometryAsset_3001_3. The hashes are arbitrary and differ from the manifest's, to
    // show that any stored version will do.
    ASSERT_TRUE(Engine::AssetBundleCache::Store("BrickGeometryAsset_3001_3", Engine::Hash128(1, 2),
                                                CommonParts::BrickGeometryBundle("3001", {})));
    // An empty revision is spelled "latest" in the name, which is where the second case below
    // finds its copy.
    ASSERT_TRUE(Engine::AssetBundleCache::Store("BrickGeometryAsset_3002_latest", Engine::Hash128(3, 4),
                                                CommonParts::BrickGeometryBundle("3002", {})));
    struct Case
    {
        std::string id, revision;
        bool cached;
    };
    // The third case misses although brick 3001 is cached, because revision 4 is part of the name
    // and only revision 3 was stored. The fourth was never stored at all.
    for (const Case& c : {Case{"3001", "3", true}, Case{"3002", "", true}, Case{"3001", "4", false},
                          Case{"3003", "3", false}})
    {
        SCOPED_TRACE(c.id + "_" + c.revision);
        ProbeGeometry asset(Args(c.id, c.revision), nullptr);
        // A manifest is supplied on purpose: the final count of 0 shows that this mode passes it
        // over even when it is there.
        asset.Args.Manifest = manifest;
        asset.SetTryLoadLatestFromCache(true);
        asset.CreateRequest("http://content/" + c.id);
        EXPECT_EQ(asset.LastRequest.servedFromCache, c.cached);
        EXPECT_EQ(asset.LastRequest.version, std::optional<int>(0));
        if (c.cached)
        {
            ASSERT_NE(asset.WebRequest, nullptr);
            EXPECT_TRUE(asset.WebRequest->IsDone());
            // Being served from the cache is not enough; the bytes must also turn into geometry.
            EXPECT_TRUE(asset.Unpack());
            EXPECT_NE(asset.FbxGeometry, nullptr);
        }
    }
    EXPECT_EQ(manifest->asked, 0);
    std::filesystem::remove_all(root);
}

// Answers every request at once with the same bytes, as a finished download.
class CannedDownloads : public IAssetWebRequestFactory
{
public:
    // The bytes are copied into each request, so changing them between cases affects later
    // requests but not those already made.
    std::unique_ptr<IAssetWebRequest> Create(const std::string& method, const std::string& url) override
    {
        return std::make_unique<CannedAssetWebRequest>(method, url, 200, bytes);
    }
    std::vector<std::uint8_t> bytes;
};

// Exposes the request step of any bundle asset.
template <class T>
class Probe : public T
{
public:
    using BundleAsset::CreateRequest;
    using T::T;
};

// A download is kept in the bundle cache only once it has been unpacked: one that opens as an
// archive but does not unpack is asked for again next time instead of failing from the cache.
TEST_F(BundleAssetTest, OnlyADownloadThatUnpacksIsKeptInTheBundleCache)
{
    const auto root =
        std::filesystem::temp_directory_path() / ("zorv-bundle-keep-" + std::to_string(::getpid()));
    // Kept as a shared pointer here so that the loop can exchange the bytes after the factory has
    // been installed.
    auto downloads = std::make_shared<CannedDownloads>();
    Asset::SetWebRequestFactory(downloads);
    auto manifest = std::make_shared<CountingManifest>();
    BundleWriter brokenGeometry("3001");
    // Opens as an archive but cannot be decoded, so a check of the archive alone would wrongly
    // accept it for the cache.
    brokenGeometry.AddRaw("3001", Engine::BundleEntryType::Geometry, {1, 2, 3, 4});
    BundleWriter brokenImage("D1");
    brokenImage.AddRaw("D1", Engine::BundleEntryType::Texture, {1, 2, 3, 4});
    BundleWriter noGeometry("3001");
    noGeometry.AddText("partinfo.json", "{}");
    // A request for the brick "3001" or the decorations "D1", answered with the case's bytes.
    auto brick = [&](std::unique_ptr<Asset>& asset)
    {
        // The static type must be Probe here, because it is what makes CreateRequest callable; the
        // caller receives it as a plain asset.
        auto probe = std::make_unique<Probe<BrickGeometryAsset>>(Args("3001"), nullptr);
        probe->Args.Manifest = manifest;
        probe->CreateRequest("http://content/3001");
        asset = std::move(probe);
    };
    auto compound = [&](std::unique_ptr<Asset>& asset)
    {
        auto probe = std::make_unique<Probe<CompoundDecorationAsset>>(Args("D1"), nullptr);
        probe->Args.Manifest = manifest;
        probe->CreateRequest("http://content/D1");
        asset = std::move(probe);
    };
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::function<void(std::unique_ptr<Asset>&)> request;
        const char* id;
        bool unpacks;
    };
    // The row's ID is also the cache name, because CountingManifest returns the asset ID. It has
    // to match the ID used inside the brick or compound request.
    const std::vector<Case> cases = {
        {"a sound brick", CommonParts::BrickGeometryBundle("3001", {}), brick, "3001", true},
        {"a brick of broken geometry", brokenGeometry.ToBytes(), brick, "3001", false},
        {"a brick without geometry", noGeometry.ToBytes(), brick, "3001", false},
        {"sound decorations", CommonParts::DecorationBundle({"D1"}), compound, "D1", true},
        {"a broken decoration image", brokenImage.ToBytes(), compound, "D1", false},
    };
    for (const auto& c : cases)
    {
        // Each case starts with an empty cache. The three brick cases share one name and hash, so
        // the sound brick of the first would otherwise answer the requests of the next two.
        std::filesystem::remove_all(root);
        Engine::AssetBundleCache::SetCacheFolder(root);
        downloads->bytes = c.bytes;
        std::unique_ptr<Asset> asset;
        c.request(asset);
        auto* bundleAsset = static_cast<BundleAsset*>(asset.get());
        // This first request must be a real download; if it came from the cache, the check after
        // unpacking would say nothing about storing.
        ASSERT_FALSE(bundleAsset->LastRequest.servedFromCache) << c.what;
        EXPECT_EQ(bundleAsset->Unpack(), c.unpacks) << c.what;
        // Looked up after Unpack because storing waits for its result. Being cached and having
        // unpacked must agree in both directions.
        EXPECT_EQ(Engine::AssetBundleCache::IsVersionCached(c.id, Engine::Hash128(7, 9)), c.unpacks)
            << c.what;
        // The next request goes over the network again unless the download was kept.
        std::unique_ptr<Asset> again;
        c.request(again);
        EXPECT_EQ(static_cast<BundleAsset*>(again.get())->LastRequest.servedFromCache, c.unpacks) << c.what;
    }
    std::filesystem::remove_all(root);
}

// A copy in the bundle cache that does not unpack (cut short on disk, or refused by this reader)
// is dropped: the next request downloads the bundle instead of failing from the cache again.
TEST_F(BundleAssetTest, ACachedCopyThatDoesNotUnpackIsDropped)
{
    // The folder name differs from those of the other cache tests, so they do not disturb each
    // other within one process.
    const auto root =
        std::filesystem::temp_directory_path() / ("zorv-bundle-drop-" + std::to_string(::getpid()));
    auto manifest = std::make_shared<CountingManifest>();
    BundleWriter noGeometry("3001");
    noGeometry.AddText("partinfo.json", "{}");
    BundleWriter brokenImage("D1");
    brokenImage.AddRaw("D1", Engine::BundleEntryType::Texture, {1, 2, 3, 4});
    auto sound = CommonParts::BrickGeometryBundle("3001", {});
    // Half of a sound bundle imitates a file whose writing was interrupted; the missing part is at
    // the end.
    std::vector<std::uint8_t> cut(sound.begin(),
                                  sound.begin() + static_cast<std::ptrdiff_t>(sound.size() / 2));
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> cached;
        bool compound;
        bool cacheOnly;
    };
    // The first three rows reach the copy through the manifest. The last repeats the cut copy in
    // cache-only mode, where the name is built differently, so dropping has to use the name the
    // copy was really found under.
    const std::vector<Case> cases = {
        {"a copy cut short", cut, false, false},
        {"a copy without geometry", noGeometry.ToBytes(), false, false},
        {"decorations with a broken image", brokenImage.ToBytes(), true, false},
        {"a copy cut short, cache-only", cut, false, true},
    };
    for (const auto& c : cases)
    {
        std::filesystem::remove_all(root);
        Engine::AssetBundleCache::SetCacheFolder(root);
        const std::string id = c.compound ? "D1" : "3001";
        // Cache-only mode looks the copy up under the asset's own cache name.
        const std::string name = c.cacheOnly ? "BrickGeometryAsset_3001_3" : id;
        // Stored directly, bypassing the rule that only unpacked downloads are kept; this is how a
        // bad copy gets into the cache in the first place.
        ASSERT_TRUE(Engine::AssetBundleCache::Store(name, Engine::Hash128(7, 9), c.cached)) << c.what;
        // Used twice per case, once to hit the bad copy and once after it has been dropped, so
        // both requests are built in exactly the same way.
        auto request = [&]() -> std::unique_ptr<BundleAsset>
        {
            std::unique_ptr<BundleAsset> asset;
            if (c.compound)
            {
                auto probe = std::make_unique<Probe<CompoundDecorationAsset>>(Args(id), nullptr);
                probe->Args.Manifest = manifest;
                probe->SetTryLoadLatestFromCache(c.cacheOnly);
                probe->CreateRequest("http://content/" + id);
                asset = std::move(probe);
            }
            else
            {
                auto probe = std::make_unique<Probe<BrickGeometryAsset>>(Args(id), nullptr);
                probe->Args.Manifest = manifest;
                probe->SetTryLoadLatestFromCache(c.cacheOnly);
                probe->CreateRequest("http://content/" + id);
                asset = std::move(probe);
            }
            return asset;
        };
        auto first = request();
        // The bad copy is still served at this point: finding it does not examine its content, and
        // the fault comes to light in Unpack.
        ASSERT_TRUE(first->LastRequest.servedFromCache) << c.what;
        EXPECT_FALSE(first->Unpack()) << c.what;
        // The copy goes as part of the failed Unpack, without the test clearing anything.
        EXPECT_FALSE(Engine::AssetBundleCache::IsVersionCached(name, Engine::Hash128(7, 9))) << c.what;
        // With the copy gone the second request is no longer answered from the cache, in
        // cache-only mode too. Without the drop, the asset would fail from the same bytes each
        // time.
        EXPECT_FALSE(request()->LastRequest.servedFromCache) << c.what;
    }
    std::filesystem::remove_all(root);
}

// Releasing a bundle or text asset that is queued or downloading (the asset cache when it is
// cleared, the tracker when a model is destroyed) stops it first: its load ends once, as
// cancelled, and its download slot and tier are free for the next work.
class BundleAssetUnloadTest : public PipelineTest::PipelineFixture
{
protected:
    // The base fixture comes first, as the operator and the transport used below belong to it. The
    // cache folder is per process, so bundles from other tests cannot answer these requests.
    void SetUp() override
    {
        PipelineFixture::SetUp();
        root = std::filesystem::temp_directory_path() / ("zorv-bundle-unload-" + std::to_string(::getpid()));
        Engine::AssetBundleCache::SetCacheFolder(root);
    }
    // Undoes SetUp in reverse: the cache lets go of its folder before the folder is deleted, and
    // the pipeline is taken down last.
    void TearDown() override
    {
        Engine::AssetBundleCache::SetCacheFolder({});
        std::filesystem::remove_all(root);
        PipelineFixture::TearDown();
    }
    std::filesystem::path root;
};

TEST_F(BundleAssetUnloadTest, ReleasingAnAssetWhileItLoadsStopsItWithOneReport)
{
    struct Case
    {
        const char* name;
        std::function<std::shared_ptr<Asset>(AssetArgs)> make;
        int framesBefore;  // 0: released while it is still queued
    };
    // Each bundle type and both text types get a row, since a type that released its content
    // without stopping the load first would go unnoticed in a test of one type. All rows but
    // "queued" let two frames pass so that the load is under way.
    const Case cases[] = {
        {"geometry", [](AssetArgs a) { return std::make_shared<BrickGeometryAsset>(std::move(a), nullptr); },
         2},
        {"decoration", [](AssetArgs a) { return std::make_shared<DecorationAsset>(std::move(a), nullptr); },
         2},
        {"compound",
         [](AssetArgs a) { return std::make_shared<CompoundDecorationAsset>(std::move(a), nullptr); }, 2},
        {"sheet", [](AssetArgs a) { return std::make_shared<StickerSheetAsset>(std::move(a), nullptr); }, 2},
        {"queued", [](AssetArgs a) { return std::make_shared<BrickGeometryAsset>(std::move(a), nullptr); },
         0},
        {"recipe", [](AssetArgs a) { return std::make_shared<JsonAsset>(std::move(a)); }, 2},
        {"model", [](AssetArgs a) { return std::make_shared<XmlAsset>(std::move(a)); }, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AssetArgs args;
        args.ID = "3001";
        // One address per row, so a scripted answer is never used up by another case.
        args.FullUrl = "https://svc.test/bundles/" + std::string(c.name);
        transport->Script(args.FullUrl, {PipelineTest::Ok("bundle", 50)});
        auto asset = c.make(args);
        // Counted instead of stored as a flag, because the danger is a second report: one from the
        // release and another when the stopped routine wakes up.
        int reports = 0;
        EntityStatus reported = EntityStatus::None;
        op->ScheduleSingle(
            asset,
            [&](EntityStatus s, const std::shared_ptr<Entity>&)
            {
                ++reports;
                reported = s;
            },
            1);
        // With 0 no frame runs at all, so the asset is released while it waits in the queue and
        // has not taken a download slot.
        Frames(c.framesBefore);
        asset->UnloadResources();
        // No frame runs between the release and this check, so the cancelled report is made inside
        // UnloadResources and not on a later frame.
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(reported, EntityStatus::Cancelled);
        // The handler was told Cancelled, but the asset itself is back at Init; this is what
        // allows the same object to be loaded again further down.
        EXPECT_EQ(asset->EntityStatus, EntityStatus::Init);
        EXPECT_EQ(op->CurrentAssetDownloads(), 0);
        // The tier has to be empty as well as the slot: an entry left behind in tier 1 would hold
        // back the work scheduled in tier 2 next.
        EXPECT_EQ(op->TierCount(1), 0u);

        // Lower tiers are served again, and the stopped routine stays quiet.
        PipelineTest::Recorder next;
        auto other = PipelineTest::MakeAsset("https://svc.test/other");
        op->ScheduleSingle(other, next.Handler(), 2);
        // Long enough for the other asset to finish, and for a routine that had not really stopped
        // to show itself through a second report.
        Frames(60);
        EXPECT_EQ(next.statuses, std::vector<EntityStatus>{EntityStatus::Complete});
        EXPECT_EQ(reports, 1);

        // Loaded again, it downloads afresh.
        auto again = RequestOperatorAsync::LoadEntity(asset);
        Frames(60);
        ASSERT_TRUE(again.IsCompleted());
        EXPECT_FALSE(again.IsCanceled());
        // The handler of the first schedule is finished for good: the new load completes without
        // calling it again.
        EXPECT_EQ(reports, 1);
    }
}

}  // namespace
