/*
 * Checks how the JSON, XML, texture and bundle loaders turn a path or URL into an asset, and how
 * those assets treat the content they receive. Local files are written to a temporary folder and
 * web content is scripted on the fake transport. Several failures show up in two stages: the
 * loader still returns an asset, and the failed status arrives once that asset is scheduled and
 * run. The fixture swaps in global state (streaming-assets path, content checker), and tests that
 * set further statics reset or clear them themselves.
 */
#include <filesystem>
#include "modelsdk/Utils/Texture2DExtensions.h"
#include <optional>

#include "PipelineTestSupport.h"
#include "engine/io/Application.h"
#include "engine/io/File.h"
#include "engine/io/TextEncoding.h"
#include "engine/scene/graphics/Texture2D.h"
#include "modelsdk/Assets/Loaders.h"
#include "modelsdk/Assets/TextAssets.h"
#include "modelsdk/Assets/TextureAsset.h"
#include "testing/TempFolder.h"

namespace PipelineTest
{
namespace
{
using namespace VEXO::ModelSDK::Assets;
using S = EntityStatus;

// Keeps the reported messages in order and drops the error type, so tests compare the exact text
// that an asset reports.
struct Checker : IContentChecker
{
    std::vector<std::string> messages;
    void RecordError(ContentErrorType, const std::string& message) override { messages.push_back(message); }
};

class LoaderTest : public PipelineFixture
{
protected:
    void SetUp() override
    {
        PipelineFixture::SetUp();
        _temp.emplace("loaders");
        root = _temp->path();
        std::filesystem::create_directories(root / "StreamingAssets");
        Engine::Application::SetStreamingAssetsPath(root / "StreamingAssets");
        checker = std::make_shared<Checker>();
        Asset::ContentChecker = checker;
    }
    void TearDown() override
    {
        // The checker is a static of Asset and would otherwise outlive the fixture that made it.
        Asset::ContentChecker = nullptr;
        _temp.reset();
        PipelineFixture::TearDown();
    }
    AssetArgs Args(const std::string& url)
    {
        AssetArgs a;
        a.FullUrl = url;
        return a;
    }
    // Schedules the asset and steps at most 20 frames, fewer if it stops downloading. The recorder
    // must outlive the run, since its handler is what collects the statuses.
    void Run(const std::shared_ptr<Asset>& asset, Recorder& r)
    {
        op->ScheduleSingle(asset, r.Handler(), 1);
        for (int i = 0; i < 20 && asset->IsDownloading(); ++i)
            Frame();
    }

    std::optional<ZorvTesting::TempFolder> _temp;
    std::filesystem::path root;
    std::shared_ptr<Checker> checker;
};

TEST_F(LoaderTest, NoneGivesNothing)
{
    JsonLoader json;
    EXPECT_EQ(json.GetAsset(LoadMethod::NONE), nullptr);
    // 9 is cast in as a value beyond the methods used here, and it must give null just as NONE
    // does.
    EXPECT_EQ(json.GetAsset(static_cast<LoadMethod>(9)), nullptr);
    ASSERT_NE(json.GetAsset(LoadMethod::WEB), nullptr);
    EXPECT_EQ(json.GetAsset(LoadMethod::WEB)->TypeName(), AssetTypeNames::JsonAsset);
}

TEST_F(LoaderTest, LocalTextFiles)
{
    // The file starts with a three-byte UTF-8 byte-order mark, which must not reach JsonText: the
    // text begins at the brace.
    Engine::File::WriteAllText(root / "doc.json", "\xEF\xBB\xBF{\"a\":1}");
    JsonLoader json;
    auto present = std::static_pointer_cast<JsonAsset>(json.LoadFileAsset(Args((root / "doc.json").string())));
    EXPECT_TRUE(present->IsComplete());
    EXPECT_EQ(present->JsonText, "{\"a\":1}");

    // A missing file still yields an asset. The failure is delivered as a status when it runs, and
    // nothing is sent.
    auto missing = json.LoadFileAsset(Args((root / "missing.json").string()));
    Recorder r;
    Run(missing, r);
    EXPECT_EQ(r.statuses, std::vector<S>{S::FailedData});
    EXPECT_TRUE(transport->sent.empty());

    XmlLoader xml;
    auto outside = xml.LoadFileAsset(Args((root / "missing.xml").string()));
    EXPECT_TRUE(std::static_pointer_cast<Asset>(outside)->MarkedInvalid);
    const auto streamingPath = (root / "StreamingAssets" / "model.xml").string();
    auto streaming = xml.LoadFileAsset(Args(streamingPath));
    EXPECT_FALSE(streaming->MarkedInvalid);
    transport->Script("file://", {Ok("<a/>")});
    Recorder rs;
    Run(streaming, rs);
    EXPECT_EQ(rs.statuses, std::vector<S>{S::Complete});
    ASSERT_EQ(transport->sent.size(), 1u);
    EXPECT_EQ(transport->sent[0].url, "file://" + streamingPath);
    EXPECT_EQ(std::static_pointer_cast<XmlAsset>(streaming)->XmlText, "<a/>");
}

TEST_F(LoaderTest, TextureFilesThatDoNotDecodeFailWhenRun)
{
    Engine::File::WriteAllText(root / "not-an-image.png", "plain text");
    TextureLoader loader;
    std::shared_ptr<Asset> asset;
    EXPECT_NO_THROW(asset = loader.LoadFileAsset(Args((root / "not-an-image.png").string())));
    // The decoding error is logged during the load, before the asset is scheduled; the run then
    // only delivers FailedData.
    EXPECT_EQ(logs.Count("Couldn't load texture into image buffer"), 1);
    Recorder r;
    Run(asset, r);
    EXPECT_EQ(r.statuses, std::vector<S>{S::FailedData});
    // A failed asset must not keep its download slot.
    EXPECT_EQ(op->CurrentAssetDownloads(), 0);
    EXPECT_TRUE(transport->sent.empty());

    // Unequal sides, 4 by 2, would expose a swap of width and height.
    Engine::Texture2D image(4, 2, Engine::TextureFormat::RGBA32, false);
    const auto png = image.EncodeToPNG();
    Engine::File::WriteAllBytes(root / "image.png", png);
    auto good = std::static_pointer_cast<TextureAsset>(loader.LoadFileAsset(Args((root / "image.png").string())));
    EXPECT_TRUE(good->IsComplete());
    ASSERT_NE(good->Texture, nullptr);
    EXPECT_EQ(good->Texture->width(), 4);
    EXPECT_EQ(good->Texture->height(), 2);

    // A download that is not an image fails with FailedData and names the asset.
    auto web = loader.LoadWebAsset(Args("http://host/tex"));
    web->Args.ID = "T1";
    transport->Script("http://host/tex", {Ok("garbage")});
    Recorder rw;
    Run(web, rw);
    EXPECT_EQ(rw.statuses, std::vector<S>{S::FailedData});
    EXPECT_EQ(checker->messages, std::vector<std::string>{"Can't load required data from TextureAsset with ID T1"});

    TextureLoader::StreamingUrlMapper = [](const std::string& url) { return "/shipped/" + url.substr(url.rfind('/') + 1); };
    EXPECT_EQ(loader.LoadStreamingFileAsset(Args("http://host/img/a.png"))->Args.FullUrl, "/shipped/a.png");
    TextureLoader::StreamingUrlMapper = nullptr;
}

TEST_F(LoaderTest, TextAssetContentRules)
{
    // Only one leading byte-order mark goes.
    EXPECT_EQ(Engine::Text::DecodeUtf8(std::vector<std::uint8_t>{0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF, 'x'}),
              "\xEF\xBB\xBFx");

    auto post = std::make_shared<JsonAsset>(Args("http://host/post"));
    post->Args.OperationType = HTTPMethod::POST;
    // For a POST, JsonText holds the body being sent, and the reply must not overwrite it.
    post->JsonText = "{\"sent\":true}";
    transport->Script("http://host/post", {Ok("{\"reply\":1}")});
    Recorder r;
    Run(post, r);
    EXPECT_EQ(r.statuses, std::vector<S>{S::Complete});
    EXPECT_EQ(post->JsonText, "{\"sent\":true}");

    auto xml = std::make_shared<XmlAsset>(Args("http://host/empty"));
    // No ID is set, so the 10261 in the error message can only come from the Sku query.
    xml->Args.Queries = OrderedStringMap{{"Sku", "10261"}, {"Rev", "2"}};
    transport->Script("http://host/empty", {Ok("")});
    Recorder rx;
    Run(xml, rx);
    EXPECT_EQ(rx.statuses, std::vector<S>{S::FailedData});
    EXPECT_EQ(checker->messages, std::vector<std::string>{"Wrong XML data for ID 10261"});

    // Unescaping drops the outer quotes and one level of backslashes. The doubled backslash before
    // n becomes a single one, so the result holds a backslash and an n, still a JSON escape and
    // not a real line break.
    JsonAsset escaped(Args("http://host/x"), std::string("\"{\\\"a\\\":\\\"b\\\\n\\\"}\""), true);
    EXPECT_EQ(escaped.UnescapedJsonText(), "{\"a\":\"b\\n\"}");
    // The first and the last character go whole, also when they take more than one byte.
    const std::vector<std::pair<std::string, std::string>> ends = {
        {"\\u00ABx\\u00BB", "x"},  // \u00AB and \u00BB written as escapes
        {"\xC2\xAB"
         "x y"
         "\xC2\xBB",
         "x y"},  // the same characters as they stand
        {"\xE2\x80\x9C"
         "quote"
         "\xE2\x80\x9D",
         "quote"},
        {"\xF0\x9F\x98\x80"
         "a"
         "\xF0\x9F\x98\x80",
         "a"},
        {"\xC3\xA9", ""},
        {"\"\xC3\xA9\"", "\xC3\xA9"},
    };
    // A lone two-byte character is both first and last, so nothing remains. When quotes surround
    // it, only the quotes go and the character stays whole.
    for (const auto& [text, unescaped] : ends)
        EXPECT_EQ(JsonAsset(Args("http://host/x"), text, true).UnescapedJsonText(), unescaped) << text;

    // Unloading twice must be harmless: the asset ends up back in its initial state with no text.
    escaped.UnloadResources();
    escaped.UnloadResources();
    EXPECT_TRUE(escaped.IsInit());
    EXPECT_TRUE(escaped.JsonText.empty());
}

TEST(TextureAssetTest, CompressionDecision)
{
    struct Case
    {
        int w, h;
        bool mips;
        bool qualifies;
    };
    // Mipmaps make the rule stricter: 1000x500 qualifies without them but not with them, while the
    // powers of two 1024x512 pass. 1022 is not a multiple of four and fails even without mipmaps,
    // as does a zero width.
    const std::vector<Case> cases = {
        {1024, 512, true, true}, {1000, 500, true, false}, {1000, 500, false, true},
        {1022, 512, false, false}, {0, 512, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextureAsset::QualifiesForCompression(c.w, c.h, c.mips), c.qualifies) << c.w << "x" << c.h;
    // 400 and 20 are both multiples of four and still don't fit, whereas 64x48 does, although 48
    // is not a power of two.
    EXPECT_FALSE(VEXO::ModelSDK::Texture2DExtensions::IsFitForCompression(400, 20));
    EXPECT_TRUE(VEXO::ModelSDK::Texture2DExtensions::IsFitForCompression(64, 48));
}

// The image export is an uncompressed 24-bit true-colour TGA: an 18-byte header, then blue, green
// and red of every pixel, bottom row first; channels cut to whole numbers and kept within 0..255.
TEST(TextureAssetTest, EncodeToTGAWritesA24BitImageBottomRowFirst)
{
    auto texture = std::make_shared<Engine::Texture2D>(2, 2, Engine::TextureFormat::RGBAFloat, false);
    texture->SetPixel(0, 0, Engine::Color(1.0f, 0.5f, 0.0f, 0.25f));    // bottom left
    texture->SetPixel(1, 0, Engine::Color(0.0f, 0.0f, 1.0f, 1.0f));     // bottom right
    texture->SetPixel(0, 1, Engine::Color(0.2f, 0.4f, 0.6f, 1.0f));     // top left
    texture->SetPixel(1, 1, Engine::Color(2.0f, -1.0f, 0.999f, 0.0f));  // top right, out of range
    TextureAsset asset(AssetArgs{}, texture);
    // Channels are scaled by 255 and cut: 0.5 gives 127.5 and so 127, 0.999 gives 254.745 and so
    // 254. Out of range, 2.0 becomes 255 and -1.0 becomes 0. Alpha is not written.
    const std::vector<std::uint8_t> expected = {
        0,   0,   2,   0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0,  // header
        0,   127, 255,                                                // bottom left
        255, 0,   0,                                                  // bottom right
        153, 102, 51,                                                 // top left
        254, 0,   255,                                                // top right
    };
    EXPECT_EQ(asset.EncodeToTGA(), expected);

    // A width above 255 needs both size bytes, low one first: 300 is 44 + 1 * 256. The length of
    // 918 also shows that rows carry no padding.
    TextureAsset wide(AssetArgs{},
                      std::make_shared<Engine::Texture2D>(300, 1, Engine::TextureFormat::RGB24, false));
    const auto bytes = wide.EncodeToTGA();
    ASSERT_EQ(bytes.size(), 18u + 3u * 300u);
    EXPECT_EQ(bytes[12], 300 & 0xFF);
    EXPECT_EQ(bytes[13], 300 >> 8);
    EXPECT_EQ(bytes[14], 1);
    EXPECT_EQ(bytes[15], 0);
    // Without a texture there is no header either, just an empty result.
    EXPECT_TRUE(TextureAsset(AssetArgs{}).EncodeToTGA().empty());
}

}  // namespace
}  // namespace PipelineTest

#include "modelsdk/Assets/BundleLoader.h"

namespace PipelineTest
{
namespace
{
// The size is set only when loading from memory, where it is the byte count; a bundle opened by
// path keeps 0. Tests can thus tell the two routes apart.
struct FakeBundle
{
    std::size_t size = 0;
};

// Stands in for a real bundle asset as the template argument of BundleLoader, supplying the Bundle
// type, the constructor and the static load functions the tests go through.
class FakeBundleAsset : public Asset
{
public:
    using Bundle = FakeBundle;
    FakeBundleAsset(AssetArgs args, std::shared_ptr<FakeBundle> bundle) : Asset(std::move(args)), bundle(std::move(bundle))
    {
        // The parameter hides the member of the same name and has already been moved from, so the
        // check needs this-> to see the stored bundle. An asset given a bundle is complete from
        // the start and needs no download.
        if (this->bundle)
            EntityStatus = EntityStatus::Complete;
    }
    static std::shared_ptr<FakeBundle> LoadBundleFromMemory(const std::vector<std::uint8_t>& bytes)
    {
        return std::make_shared<FakeBundle>(FakeBundle{bytes.size()});
    }
    static std::shared_ptr<FakeBundle> LoadBundleFromFile(const std::string& path)
    {
        // Notes the path without touching the disk, so a bundle comes back even for a file that
        // doesn't exist, and tests can see what would have been opened.
        openedFiles.push_back(path);
        return std::make_shared<FakeBundle>();
    }
    // Static, so it is shared by the tests in the process; a test that counts entries clears it
    // first.
    static inline std::vector<std::string> openedFiles;
    bool IsBundleAsset() const override { return true; }
    void UnloadResources() override {}
    std::shared_ptr<FakeBundle> bundle;

protected:
    void CreateRequest(const std::string& url) override { CreateWebRequest(url); }
    bool OnFinishedSuccessful() override { return true; }
    std::vector<std::uint8_t> GetPostData() override { return {}; }
};

TEST_F(LoaderTest, BundleLoads)
{
    BundleLoader<FakeBundleAsset> loader;
    // The streaming variant appends the .assetbundle extension to the URL.
    EXPECT_EQ(loader.LoadStreamingFileAsset(Args("http://host/b/3001"))->Args.FullUrl, "http://host/b/3001.assetbundle");
    // A missing bundle gives an asset with a null bundle and one log line, not a null asset.
    auto missing = std::static_pointer_cast<FakeBundleAsset>(loader.LoadFileAsset(Args((root / "none").string())));
    EXPECT_EQ(missing->bundle, nullptr);
    EXPECT_EQ(logs.Count("Missing asset bundle at path -> " + (root / "none").string()), 1);
    Engine::File::WriteAllText(root / "bundle.zip", "12345");
    auto present = std::static_pointer_cast<FakeBundleAsset>(loader.LoadFileAsset(Args((root / "bundle.zip").string())));
    ASSERT_NE(present->bundle, nullptr);
    // Five is the length of "12345", which shows that the file's bytes were read and passed to the
    // memory loader.
    EXPECT_EQ(present->bundle->size, 5u);
    EXPECT_TRUE(present->IsComplete());
}

// A streaming bundle is opened from inside the streaming-assets folder only: a path that would
// leave it (a parent step, an absolute path) opens nothing.
TEST_F(LoaderTest, StreamingBundlesStayInsideTheStreamingAssetsFolder)
{
    using Loader = BundleLoader<FakeBundleAsset>;
    FakeBundleAsset::openedFiles.clear();
    EXPECT_NE(Loader::CreateStreamingFileSystemBundle("bundles/3001.bundle"), nullptr);
    ASSERT_EQ(FakeBundleAsset::openedFiles.size(), 1u);
    EXPECT_EQ(std::filesystem::path(FakeBundleAsset::openedFiles[0]),
              Engine::Application::streamingAssetsPath() / "bundles" / "3001.bundle");
    // The second path steps down once and up twice, ending one level above the folder, so looking
    // only at its start would not catch it. The empty path names no file and must open nothing as
    // well.
    for (const std::string escape : {"../outside.bundle", "bundles/../../outside.bundle", "/etc/passwd", ""})
        EXPECT_EQ(Loader::CreateStreamingFileSystemBundle(escape), nullptr) << escape;
    // Still the single entry from the valid path: the refused ones never got as far as the file
    // loader.
    EXPECT_EQ(FakeBundleAsset::openedFiles.size(), 1u);
}

}  // namespace
}  // namespace PipelineTest
