/*
 * Drives the bundle asset provider through its load methods and checks the asset it hands back,
 * not a finished load. The web cases look at the address, the query pairs and the revision; the
 * streaming and file cases look at the path, and at how an ID or revision that would leave its
 * folder ends in an asset marked invalid. The last test writes real bundles to a temporary data
 * folder and reads them back, so the provider, the unpacking and the post-processing registry run
 * together. That test changes the global data folder and has to put the old one back.
 */
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "BundlesTestSupport.h"
#include "engine/io/File.h"
#include "engine/io/Path.h"
#include "modelsdk/Assets/AssetSizeMonitor.h"
#include "modelsdk/Bundles/BundleAssetProvider.h"
#include "modelsdk/Bundles/Writer/BundleWriter.h"

namespace
{

using namespace BundlesTest;
using namespace VEXO::ModelSDK::Assets;
using VEXO::ModelSDK::Providers::BundleAssetProvider;
using VEXO::ModelSDK::Providers::BundleAssetProviderOptions;

// Builds fresh options per call, so no two providers in these tests share state. The ID and
// revision become the description that the provider turns into an address, a query or a file name.
std::shared_ptr<BundleAssetProviderOptions> Options(std::string id, std::string revision, bool useRevisions)
{
    auto o = std::make_shared<BundleAssetProviderOptions>();
    o->Description = {std::move(id), std::move(revision)};
    o->UseRevisions = useRevisions;
    return o;
}

TEST(BundleAssetProviderTest, WebArgumentsFollowTheRevisionSetting)
{
    for (bool useRevisions : {true, false})
    {
        // The provider is given revision "4" in both rounds; with revisions switched off the asset
        // must still come out with an empty revision, so the setting wins over the value supplied.
        BundleAssetProvider<BrickGeometryAsset> provider(Options("3001", "4", useRevisions));
        auto asset = provider.GetAsset(LoadMethod::WEB);
        ASSERT_NE(std::dynamic_pointer_cast<BrickGeometryAsset>(asset), nullptr);
        EXPECT_EQ(asset->Args.ID, "3001");
        EXPECT_EQ(asset->Args.Revision, useRevisions ? "4" : "");
        EXPECT_EQ(asset->Args.PreferredResponseType, ResponseRequest::OCTETSTREAM);
        ASSERT_TRUE(asset->Args.QueriesTuple.has_value());
        const auto& q = *asset->Args.QueriesTuple;
        // With revisions on, the pairs are Revision=4 followed by Platform, so the size is 2; with
        // them off, Platform stands alone. Reading the front and back pins the order as well as
        // the content.
        ASSERT_EQ(q.size(), useRevisions ? 2u : 1u);
        EXPECT_EQ(q.back().first, "Platform");
        if (useRevisions)
        {
            EXPECT_EQ(q.front(), (std::pair<std::string, std::string>{"Revision", "4"}));
        }
    }
}

TEST(BundleAssetProviderTest, WebAddressKeepsTheIdOneSegment)
{
    BundleAssetProvider<BrickGeometryAsset> plain(Options("3001", "4", true));
    EXPECT_EQ(plain.GetAsset(LoadMethod::WEB)->Args.FullUrl, "3001");
    // Every slash, question mark and hash is percent-encoded, so "../a/b?c#d" becomes
    // "..%2Fa%2Fb%3Fc%23d". Left raw, the slashes would add path segments and the rest would be
    // read as a query and a fragment.
    BundleAssetProvider<BrickGeometryAsset> unsafe(Options("../a/b?c#d", "4", true));
    EXPECT_EQ(unsafe.GetAsset(LoadMethod::WEB)->Args.FullUrl, "..%2Fa%2Fb%3Fc%23d");
}

TEST(BundleAssetProviderTest, StreamingKeepsTheRevisionAndStaysInsideItsFolder)
{
    // Revisions are off here, yet the streaming asset keeps "2" and the file is named
    // S1_2.assetbundle. The setting that empties the revision for web loads has no such effect on
    // this method.
    BundleAssetProvider<StickerSheetAsset> provider(Options("S1", "2", false));
    auto asset = provider.GetAsset(LoadMethod::STREAMING_ASSETS);
    EXPECT_EQ(asset->Args.Revision, "2");
    const auto folder = Engine::Application::streamingAssetsPath() / "AssetBundles" / "StickerSheetAsset" / "android";
    EXPECT_EQ(asset->Args.FullUrl, (folder / "S1_2").string() + ".assetbundle");

    BundleAssetProvider<CompoundDecorationAsset> refused(Options("D", "1", true));
    // An unsupported load method is a caller's mistake and throws, unlike a bad name in the
    // content, which yields an invalid asset.
    EXPECT_THROW(refused.GetAsset(LoadMethod::RESOURCES), NotSupportedException);
    EXPECT_THROW(refused.GetAsset(LoadMethod::NONE), NotSupportedException);
}

// Ids and revisions that are no single file name give an asset without address that fails when it
// is run; the provider never throws for them.
TEST(BundleAssetProviderTest, NamesThatLeaveTheirFolderGiveAnInvalidAsset)
{
    struct Case
    {
        const char* id;
        const char* revision;
        LoadMethod method;
    };
    // Web loads fail just for the bare dot names: percent-encoding leaves dots as they are, so
    // ".." would still mean the parent segment, while a slash can be encoded away. The file-based
    // methods cannot encode, so a slash in either the ID or the revision is enough to be refused.
    const Case cases[] = {{"../../x", "1", LoadMethod::STREAMING_ASSETS},
                          {"a/b", "1", LoadMethod::STREAMING_ASSETS},
                          {"3001", "1/2", LoadMethod::STREAMING_ASSETS},
                          {"../../x", "1", LoadMethod::FILESYSTEM},
                          {"3001", "1/2", LoadMethod::FILESYSTEM},
                          {"..", "1", LoadMethod::WEB},
                          {".", "1", LoadMethod::WEB}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.id) + " " + c.revision + " " + std::to_string(static_cast<int>(c.method)));
        ZorvTesting::ModelSdkLogCapture logs;
        BundleAssetProvider<BrickGeometryAsset> unsafe(Options(c.id, c.revision, true));
        std::shared_ptr<Asset> asset;
        ASSERT_NO_THROW(asset = unsafe.GetAsset(c.method));
        ASSERT_NE(std::dynamic_pointer_cast<BrickGeometryAsset>(asset), nullptr);
        // The asset keeps its type and its ID so that a caller can still tell what was asked for;
        // the empty address and the invalid mark are what stop it from loading.
        EXPECT_TRUE(asset->MarkedInvalid);
        EXPECT_EQ(asset->Args.FullUrl, "");
        EXPECT_EQ(asset->Args.ID, c.id);
        const auto errors = logs.Messages(VEXO::ModelSDK::Logging::LogLevel::Error);
        // Exactly one error per refused name: a second message would mean the same path was
        // checked and reported twice.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("Unsafe path from content rejected"), std::string::npos);
    }
}

// A bundle read from the offline files is unpacked when the asset is made, as a download is once
// it arrives: one that holds no content of its kind gives an asset that fails when it is run, not
// a complete one without content; decorations and sticker sheets that unpack are registered for
// post-processing.
TEST(BundleAssetProviderTest, OfflineBundlesUnpackAsDownloadsDo)
{
    using VEXO::ModelSDK::Bundles::BundleWriter;
    using VEXO::ModelSDK::Bundles::CommonParts;
    // The process ID keeps parallel test runs from deleting each other's folder, and the removal
    // below clears what an earlier run with the same ID may have left.
    const auto root = std::filesystem::temp_directory_path() / ("zorv-offline-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    // The data folder is global state. It is saved before the change because later tests in the
    // same process would otherwise look for their files in the deleted temporary folder.
    const std::string previous = VEXO::ModelSDK::Utils::DataFolder();
    VEXO::ModelSDK::Utils::SetDataFolder(root.string());
    auto write = [&](const char* folder, const std::string& file, const std::vector<std::uint8_t>& bytes)
    {
        std::filesystem::create_directories(root / "OfflineFiles" / folder);
        Engine::File::WriteAllBytes(root / "OfflineFiles" / folder / file, bytes);
    };
    // A well-formed bundle holding just a text entry: it opens without error but has no geometry,
    // image or sticker, which separates "no content" from "unreadable".
    BundleWriter onlyText("x");
    onlyText.AddText("partinfo.json", "{}");
    const auto empty = onlyText.ToBytes();
    // Offline files are named ID_revision with no extension, and each kind has its own folder. The
    // "_1" has to match the revision passed to Options in the loop below.
    write("ZORVBrickBundles", "3001_1", CommonParts::BrickGeometryBundle("3001", {}));
    write("ZORVBrickBundles", "3004_1", empty);
    write("ZorvDecoBundles", "D1_1", CommonParts::DecorationBundle({"a", "b"}));
    write("ZorvDecoBundles", "D2_1", empty);
    write("ZorvStickerBundles", "S1_1", CommonParts::StickerSheetBundle("S1", {"a"}, std::nullopt));
    // The two flags stand for images and geometry, so S2 has its sticker image but no diecut
    // shape. A half-filled sheet must fail like an empty one.
    write("ZorvStickerBundles", "S2_1",
          CommonParts::StickerSheetBundle("S2", {"a"}, std::nullopt, true, false));

    struct Case
    {
        std::string id;
        std::function<std::shared_ptr<Asset>(std::shared_ptr<BundleAssetProviderOptions>)> load;
        bool unpacks;
        bool registered;
    };
    auto brick = [](auto o)
    { return BundleAssetProvider<BrickGeometryAsset>(o).GetAsset(LoadMethod::FILESYSTEM); };
    auto deco = [](auto o)
    { return BundleAssetProvider<CompoundDecorationAsset>(o).GetAsset(LoadMethod::FILESYSTEM); };
    auto sheet = [](auto o)
    { return BundleAssetProvider<StickerSheetAsset>(o).GetAsset(LoadMethod::FILESYSTEM); };
    // A brick that unpacks is complete but is not registered, so the two expectations are kept
    // apart; a failed decoration or sheet must not be registered either.
    const std::vector<Case> cases = {{"3001", brick, true, false}, {"3004", brick, false, false},
                                     {"D1", deco, true, true},     {"D2", deco, false, false},
                                     {"S1", sheet, true, true},    {"S2", sheet, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        ZorvTesting::ModelSdkLogCapture logs;
        std::vector<std::shared_ptr<Asset>> registered;
        // The handler is added before the load because registration happens inside GetAsset. It
        // holds a reference to the local vector, so it must be removed before this round of the
        // loop ends.
        auto handle = AssetProcessorRegistry::OnRegister().Add([&](const std::shared_ptr<Asset>& a)
                                                               { registered.push_back(a); });
        const auto asset = c.load(Options(c.id, "1", true));
        AssetProcessorRegistry::OnRegister().Remove(handle);
        EXPECT_EQ(asset->IsComplete(), c.unpacks);
        EXPECT_EQ(asset->MarkedInvalid, !c.unpacks);
        // The vectors compare shared pointers, so this demands the very asset that was returned,
        // registered once; a copy or a second registration would fail.
        EXPECT_EQ(registered, c.registered ? std::vector<std::shared_ptr<Asset>>{asset}
                                           : std::vector<std::shared_ptr<Asset>>{});
    }
    VEXO::ModelSDK::Utils::SetDataFolder(previous);
    std::filesystem::remove_all(root);
}

}  // namespace
