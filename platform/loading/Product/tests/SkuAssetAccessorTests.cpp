/*
 * Exercises SkuAssetAccessor, which finds sub-models by id and downloads the pictures, sounds and
 * product data they refer to. Its requests go to a recorder that notes kind and address and
 * returns an asset for a missing file unless a test provides a folder, so one run shows both what
 * was asked for and how a failed download is treated. The fixture's Drive steps the transport,
 * pipeline and frame loop until a task ends. The scene header is included first because the model
 * math declares functions named Transform.
 */
#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "engine/core/PlayerLoop.h"
#include "engine/web/WebRequestTransport.h"
#include "modelsdk/Assets/EngineAssetWebRequest.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Assets/TextAssets.h"
#include "modelsdk/Assets/TextureAsset.h"
#include "platform/loading/Product/SkuAssetAccessor.h"
#include "testing/TempFolder.h"
#include "PipelineFixture.h"
#include "ProductTestSupport.h"

using namespace ZORVPlatform;
using namespace ProductTest;
using VEXO::ModelSDK::Asset;
using VEXO::ModelSDK::AssetArgs;

namespace
{

// Records every request made and answers it with an asset for a file that does not exist (so a
// download fails), or none for the kinds told to give none.
class RecordingRequests : public ISkuAssetRequests
{
public:
    std::shared_ptr<Asset> Make(const std::string& kind, const std::string& url)
    {
        calls.push_back(kind + ":" + url);
        if (refuse.count(kind))
            return nullptr;
        AssetArgs args;
        args.FullUrl = (servedFrom.empty() ? std::string("file:///nonexistent-zorv-content") : servedFrom) + "/" +
                       kind + "/" + url;
        // Product data has to be parsed as JSON. The remaining kinds, audio included, get a
        // texture asset, which is enough where a test looks at the request and its failure.
        if (kind == "product")
            return std::make_shared<VEXO::ModelSDK::Assets::JsonAsset>(std::move(args));
        return std::make_shared<VEXO::ModelSDK::Assets::TextureAsset>(std::move(args));
    }
    std::shared_ptr<Asset> GetProductDataAsset(const std::string& sku) override { return Make("product", sku); }
    std::shared_ptr<Asset> BoxImageTextureAsset(const std::string& url, const std::string&, std::int32_t) override
    {
        return Make("box", url);
    }
    std::shared_ptr<Asset> TextureSubModelCoverAsset(const std::string&, const std::string& url,
                                                     const std::string&) override
    {
        return Make("cover", url);
    }
    std::shared_ptr<Asset> TextureCoverAsset(const std::string&, const std::string&, const std::string& url,
                                             const std::string&) override
    {
        return Make("path", url);
    }
    std::shared_ptr<Asset> PathVideoTextureCoverAsset(const std::string&, const std::string&, const std::string& url,
                                                      const std::string&) override
    {
        // Returns before Make, so a path without a cover leaves no entry in calls.
        if (url.empty())
            return nullptr;
        return Make("eoah", url);
    }
    std::shared_ptr<Asset> PathVideoTextureAsset(const std::string&, const std::string& url,
                                                 const std::string&) override
    {
        return Make("video", url);
    }
    std::shared_ptr<Asset> ChoiceTextureAsset(const std::string& url) override { return Make("choice", url); }
    std::shared_ptr<Asset> FranchiseTextureAsset(const std::string& url) override { return Make("theme", url); }
    std::shared_ptr<Asset> SkuTextureAsset(const std::string& url, const std::string&) override
    {
        return Make("sku", url);
    }
    std::shared_ptr<Asset> AudioAsset(const std::string& url) override { return Make("audio", url); }

    std::vector<std::string> calls;
    std::set<std::string> refuse;
    std::string servedFrom;  // "file://" + a folder with <kind>/<name> files
};

// Keeps the arguments it was created with, so a test can check what the accessor hands to the
// factory.
class FakeSubBuildLoader : public ISubBuildLoader
{
public:
    explicit FakeSubBuildLoader(SubBuildLoaderArgs a) : args(std::move(a)) {}
    SubBuildLoaderArgs args;
};

// An empty argument leaves that document's pointer null, so the accessor meets a missing document
// and not a blank one.
std::shared_ptr<SubModelInfo> SubModel(const std::string& vxId, const std::string& enrichment = {},
                                       const std::string& theme = {})
{
    auto subModel = std::make_shared<SubModelInfo>();
    subModel->VxId = vxId;
    subModel->Name = vxId + " name";
    if (!enrichment.empty())
        subModel->EnrichmentAsset = JsonOf(enrichment);
    if (!theme.empty())
        subModel->StyledThemeAsset = JsonOf(theme);
    return subModel;
}

class SkuAssetAccessorTest : public ProductTest::PipelineFixture
{
protected:
    void SetUp() override
    {
        PipelineFixture::SetUp();
        requests = std::make_shared<RecordingRequests>();
    }
    void TearDown() override
    {
        // The factory is static and would outlive the test; the check that GetSubBuildLoader
        // throws without one depends on this reset.
        SkuAssetAccessor::SetSubBuildLoaderFactory(nullptr);
        PipelineFixture::TearDown();
    }

    // Accessors made within one test share the same recorder, so their calls add up unless the
    // test clears them. The sub-models are shared too, which lets a test see what the accessor
    // writes into them.
    SkuAssetAccessor Accessor(std::vector<std::shared_ptr<SubModelInfo>> subModels, std::optional<bool> bags = {})
    {
        auto sku = std::make_shared<SkuInfo>("70001", std::move(subModels), false, false);
        auto global = std::make_shared<GlobalDataAccessor>();
        return SkuAssetAccessor(sku, global, true, bags, requests);
    }

    std::shared_ptr<RecordingRequests> requests;
};

}  // namespace

TEST_F(SkuAssetAccessorTest, AnUnknownVxidGivesNoLoaderInsteadOfTheFirstSubModel)
{
    LogCapture log;
    auto accessor = Accessor({SubModel("TUG1"), SubModel("DOCK1")}, true);
    EXPECT_THROW(accessor.GetSubBuildLoader({}, "DOCK1"), std::logic_error);  // no factory installed
    SkuAssetAccessor::SetSubBuildLoaderFactory([](SubBuildLoaderArgs args)
                                               { return std::make_shared<FakeSubBuildLoader>(std::move(args)); });

    // DOCK1 is the second sub-model, so falling back to the first would show up here as TUG1.
    auto dock = std::dynamic_pointer_cast<FakeSubBuildLoader>(accessor.GetSubBuildLoader({}, "DOCK1"));
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->args.SubModel->VxId, "DOCK1");
    EXPECT_EQ(dock->args.SkuId, "70001");
    EXPECT_TRUE(dock->args.EnableConflictingElements);
    EXPECT_EQ(dock->args.DisableBags, std::optional<bool>(true));

    // dock1 differs from a known id only in case and still gives no loader.
    for (const char* unknown : {"CRATE9", "dock1", ""})
        EXPECT_EQ(accessor.GetSubBuildLoader({}, unknown), nullptr) << unknown;
    EXPECT_NE(log.All().find("no sub-model with VXID 'CRATE9'"), std::string::npos);

    // Replaces the true given at construction for loaders created from now on.
    accessor.SetDisabledBags(false);
    auto tug = std::dynamic_pointer_cast<FakeSubBuildLoader>(accessor.GetSubBuildLoader({}, "TUG1"));
    EXPECT_EQ(tug->args.DisableBags, std::optional<bool>(false));
}

TEST_F(SkuAssetAccessorTest, CoversWithoutAddressesLoadAnEmptyBatch)
{
    auto accessor = Accessor({SubModel("A"), SubModel("B")});
    // A batch with nothing to load still has to finish: Drive gives up after 5000 steps and then
    // fails its completion check.
    Drive(accessor.SaveAllSubModelCovers());
    EXPECT_TRUE(requests->calls.empty());

    auto withCover = SubModel("C");
    withCover->CoverUrl = "c.png";
    auto second = Accessor({withCover});
    // Optional: the failed download leaves the operation successful.
    Drive(second.SaveAllSubModelCovers());
    EXPECT_EQ(requests->calls, std::vector<std::string>{"cover:c.png"});
}

TEST_F(SkuAssetAccessorTest, ChoiceMomentsTakeTheFirstMomentOnly)
{
    // Sub-model A has two moments, B has no enrichment and C an empty list. The second moment's
    // bg2 and c2 must not be requested.
    const std::string enrichment = R"({"StoryChoices":[
        {"BackgroundImageUrl":"bg1","Choices":[{"ImageUrl":"c1"},{"ImageUrl":""}]},
        {"BackgroundImageUrl":"bg2","Choices":[{"ImageUrl":"c2"}]}]})";
    auto accessor = Accessor({SubModel("A", enrichment), SubModel("B"), SubModel("C", R"({"StoryChoices":[]})")});
    auto loaded = Drive(accessor.DownloadChoiceMomentAssets());
    EXPECT_EQ(requests->calls, (std::vector<std::string>{"choice:bg1", "choice:c1", "choice:"}));
    // One background and two choices. The choice without an address is requested too, and entries
    // whose download failed are still returned, since they are optional.
    EXPECT_EQ(loaded.size(), 3u);
    for (const auto& entity : loaded)
        EXPECT_TRUE(entity->Optional);
}

TEST_F(SkuAssetAccessorTest, ThemeTexturesAreRequestedOnceAcrossSubModels)
{
    // Two sub-models with four textures each give eight references. The blank address is skipped
    // and cyp.png occurs twice in the theme, so two distinct requests remain.
    const std::string theme = R"({"Name":"City","CypBackgroundTexture":{"ImageUrl":"cyp.png"},
        "BackgroundTexture":{"ImageUrl":"bg.png"},"SliderHandleTexture":{"ImageUrl":""},
        "ProgressBarTexture":{"ImageUrl":"cyp.png"}})";
    auto accessor = Accessor({SubModel("A", {}, theme), SubModel("B", {}, theme)});
    Drive(accessor.SaveAdditionalTextures());
    EXPECT_EQ(requests->calls, (std::vector<std::string>{"theme:cyp.png", "theme:bg.png"}));

    // The next accessor uses the same recorder, so the earlier requests are dropped first.
    requests->calls.clear();
    auto broken = Accessor({SubModel("A", {}, "not a theme")});
    // An unreadable theme fails the whole operation, whereas a texture that cannot be downloaded,
    // as above, does not.
    EXPECT_ANY_THROW(Drive(broken.SaveAdditionalTextures()));
}

TEST_F(SkuAssetAccessorTest, VideoCoversSkipPathsWithoutCoverAndLinkModelVideos)
{
    // p1 has a blank cover and p3 no video at all, so p2 is the one path that leads to a request.
    const std::string enrichment = R"({"Paths":[
        {"Name":"p1","EndOnAHighVideo":{"Url":"v1","CoverImage":""}},
        {"Name":"p2","EndOnAHighVideo":{"Url":"v2","CoverImage":"p2.png"}},
        {"Name":"p3"}]})";
    auto subModel = SubModel("A", enrichment);
    // Set by hand here; in a product load DeserializeAllData fills it from the enrichment.
    subModel->AssemblyPathVideoCoverUrl = "model.png";
    auto accessor = Accessor({subModel});
    Drive(accessor.SaveAdditionalTextures());
    EXPECT_EQ(requests->calls, (std::vector<std::string>{"eoah:p2.png", "video:model.png"}));
    // The asset is linked to the sub-model although its download failed, so a non-null pointer
    // does not mean that there is a picture.
    EXPECT_NE(subModel->AssemblyPathVideoCoverAsset, nullptr);
}

TEST_F(SkuAssetAccessorTest, EnrichmentAssetsAreRequired)
{
    const std::string enrichment = R"({"Configuration":{"AmbientMusic":"music.ogg",
        "ColorTheme":{"Name":"City","CypBackgroundImageName":"cyp-bg"}}})";
    auto accessor = Accessor({SubModel("A", enrichment)});
    // The files do not exist, and here, unlike with covers and theme textures, that ends the
    // operation with an exception.
    EXPECT_ANY_THROW(Drive(accessor.LoadEnrichmentAssets()));
    // Both requests are made before the failure comes out, the background first.
    EXPECT_EQ(requests->calls, (std::vector<std::string>{"sku:cyp-bg", "audio:music.ogg"}));

    auto none = Accessor({SubModel("B")});
    EXPECT_TRUE(Drive(none.LoadEnrichmentAssets()).empty());
}

TEST_F(SkuAssetAccessorTest, BoxImageNeedsProductData)
{
    auto accessor = Accessor({SubModel("A")});
    // Written as try and catch instead of EXPECT_THROW because the message is checked too. FAIL
    // covers the case where nothing is thrown.
    try
    {
        Drive(accessor.GetBoxImage({}, 512));
        FAIL() << "a box image without product data";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Failed to get product data for box image for sku: 70001");
    }
    // The product data itself never fails: none.
    EXPECT_FALSE(Drive(accessor.GetProductData()).has_value());
}

TEST(SkuAssetAccessorTexture, PowerOfTwoSides)
{
    // Both sides have to qualify, so 4096x3 fails. Zero is listed because the usual test n & (n -
    // 1) == 0 would accept it: 0 & -1 is 0.
    const struct
    {
        int w, h;
        bool expected;
    } cases[] = {{1024, 512, true}, {1, 1, true}, {1022, 768, false}, {0, 4, false}, {-4, 4, false}, {4096, 3, false}};
    for (const auto& c : cases)
        EXPECT_EQ(SkuAssetAccessor::IsPowerOfTwoTexture(c.w, c.h), c.expected) << c.w << "x" << c.h;
}

TEST_F(SkuAssetAccessorTest, BoxImagesOfBlockSizesAreRemadeWithoutMipMaps)
{
    ZorvTesting::TempFolder folder("box-image");
    // The folder names repeat the kinds used by Make, and the product file is named after the sku,
    // because that is how the request address is put together.
    std::filesystem::create_directories(folder.path() / "product");
    std::filesystem::create_directories(folder.path() / "box");
    {
        // The unnamed stream is closed at the end of the statement, so the record is on disk
        // before a request reads it.
        std::ofstream(folder.path() / "product" / "70001") << R"({"Id":"70001","BoxImageUrl":"box.png"})";
    }
    requests->servedFrom = "file://" + folder.path().string();
    // Powers of two are not required, as 768 shows. Sides divisible by 4 are not enough either:
    // 1200 is 4 x 300 and 100 is 4 x 25, yet that picture is left as it was. 1022 leaves a
    // remainder of 2.
    const struct
    {
        int w, h;
        bool remade;
    } cases[] = {{1024, 768, true}, {1022, 768, false}, {1200, 100, false}, {64, 64, true}};
    for (const auto& c : cases)
    {
        Engine::Texture2D picture(c.w, c.h);
        const auto png = picture.EncodeToPNG();
        {
            // Every round overwrites the same file, and the enclosing block closes the stream so
            // that the picture is complete before the download starts.
            std::ofstream out(folder.path() / "box" / "box.png", std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        }
        auto accessor = Accessor({SubModel("A")});
        auto box = Drive(accessor.GetBoxImage({}, 512));
        ASSERT_NE(box, nullptr) << c.w << "x" << c.h;
        ASSERT_NE(box->Texture, nullptr);
        // Remaking does not rescale: the 1024 wide picture is still 1024 wide although 512 was
        // passed to GetBoxImage.
        EXPECT_EQ(box->Texture->width(), c.w);
        EXPECT_EQ(box->Compressed, c.remade) << c.w << "x" << c.h;
        // Set in both outcomes, so this flag does not tell whether the picture was remade;
        // Compressed does.
        EXPECT_TRUE(box->Args.IgnoreCompression);
        if (c.remade)
        {
            // A count of 1 is the full-size level alone.
            EXPECT_EQ(box->Texture->mipmapCount(), 1) << c.w << "x" << c.h;
        }
    }
}

TEST(BackendProductDataTest, TheCatalogueRecordKeepsItsNestedRecords)
{
    // Covers three ways a value can be missing: Language is left out, SequenceNo is an explicit
    // null, and the last check builds a record from a null pointer.
    const auto data = Engine::JsonConvert::DeserializeObject<ZORVPlatform::BackendProductData>(R"({
        "Id": "70001", "BoxImageUrl": "https://img.test/box.png",
        "CobuildSubModels": [{"Id": "TUG1", "MaxBuilders": 3, "Revision": "2"}],
        "Suitability": {"Description": "6+", "From": 6, "To": 99},
        "InstructionFiles": [{"Id": "bi1", "FileUrl": "https://f.test/1.pdf", "SequenceNo": null, "SequenceCount": 2,
                              "BundleResponse": {"PageCount": 40, "BundleLinkPattern": "p{0}"}}],
        "Applications": [{"Name": "Companion", "LinkPlaystore": "https://play.test/c"}]})");
    EXPECT_EQ(data.BoxImageUrl, "https://img.test/box.png");
    EXPECT_EQ(data.Language, "en-us");  // absent: the default
    // The list is tested before its size, because an absent list has no value to ask.
    ASSERT_TRUE(data.CobuildSubModels && data.CobuildSubModels->size() == 1);
    EXPECT_EQ((*data.CobuildSubModels)[0].MaxBuilders, 3);
    ASSERT_TRUE(data.Suitability);
    EXPECT_EQ(data.Suitability->From, 6);
    ASSERT_TRUE(data.InstructionFiles && data.InstructionFiles->size() == 1);
    const auto& file = (*data.InstructionFiles)[0];
    EXPECT_FALSE(file.SequenceNo.has_value());
    EXPECT_EQ(file.SequenceCount, 2);
    ASSERT_TRUE(file.BundleResponse);
    // &* turns the optional record into a plain pointer, the form BackendPdfImages takes so that
    // null can stand for no record; its PageCount is then left without a value.
    EXPECT_EQ(ZORVPlatform::BackendPdfImages(&*file.BundleResponse).PageCount, 40);
    EXPECT_FALSE(ZORVPlatform::BackendPdfImages(nullptr).PageCount.has_value());
    ASSERT_TRUE(data.Applications && data.Applications->size() == 1);
    EXPECT_EQ((*data.Applications)[0].Name, "Companion");
}
