/*
 * Loads story media end to end from real files: the fixture writes pictures and themes to a
 * temporary folder and points a provider, set to WEB for all its load methods, at them through
 * file addresses. One enrichment JSON is the shared input, which tests turn either into a
 * sub-model loaded through the accessor or into a draft loaded on its own. Drive carries a load to
 * its end before the results are read. Loading rewrites the story items in place, so the
 * assertions look at the same items that went in.
 */
#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/PlayerLoop.h"
#include "engine/web/WebRequestTransport.h"
#include "modelsdk/Assets/EngineAssetWebRequest.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Assets/RequestOperatorAsync.h"
#include "modelsdk/Assets/TextAssets.h"
#include "modelsdk/Providers/IZorvVesskService.h"
#include "platform/loading/Product/PathStoryDraft.h"
#include "platform/loading/Product/SkuAssetAccessor.h"
#include "testing/TempFolder.h"
#include "PipelineFixture.h"
#include "ProductTestSupport.h"

using namespace ZORVPlatform;
using namespace ProductTest;
using VEXO::ModelSDK::Asset;
using LM = VEXO::ModelSDK::LoadMethod;
namespace E = ZORVPlatform::Enrichment;

namespace
{

// Gives the provider a token service that yields no header for whatever address, headers or
// backend it is asked about, so the tests need no account.
class NoTokens : public ZORVPlatform::Vessk::IZorvVesskService
{
public:
    std::optional<VEXO::ModelSDK::OrderedStringMap> GetAuthHeader(const std::string&,
                                                                  const std::optional<VEXO::ModelSDK::OrderedStringMap>&,
                                                                  VEXO::ModelSDK::ServiceBackend) override
    {
        return std::nullopt;
    }
};

// Encodes a real 8 by 8 PNG, so image requests find content that can be decoded. Binary mode keeps
// the stream from translating bytes that look like line ends. The stream closes on return, so the
// file is complete by then.
void WritePng(const std::filesystem::path& path)
{
    Engine::Texture2D picture(8, 8);
    const auto png = picture.EncodeToPNG();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// Searching backwards from position 0 can match only at position 0, so this is a prefix test that
// never scans the rest of the text. An empty prefix matches every text.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

class StoryDataTest : public ProductTest::PipelineFixture
{
protected:
    void SetUp() override
    {
        PipelineFixture::SetUp();
        auto endpoints = std::make_shared<VEXO::ZORV::ZorvEndpoints>(VEXO::ModelSDK::ServiceBackend::PRODUCTION);
        endpoints->AddService(VEXO::ModelSDK::ServiceBackend::PRODUCTION, "https://svc.test/");
        // The three WEB values are the config, recipes and resources methods. No cache manifest is
        // given, and the last argument turns saving to disk off.
        provider = std::make_shared<ZORVPlatform::Providers::ZorvAssetProvider>(LM::WEB, LM::WEB, LM::WEB,
                                                                  VEXO::ModelSDK::WebBackend::LIVE, nullptr, endpoints,
                                                                  true, std::make_shared<NoTokens>(), "en-us", false);

        // The media of the story fixture; the "missing-" files are left out on purpose.
        folder.emplace("story-data");
        // The closing slash lets a bare file name be appended. This has to be set before
        // theme.json is written, because that file embeds the address of its background.
        base = "file://" + folder->path().string() + "/";
        WritePng(folder->path() / "cover.png");
        WritePng(folder->path() / "button.png");
        WritePng(folder->path() / "theme-bg.png");
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before a test asks for it.
        std::ofstream(folder->path() / "theme.json")
            << R"({"ThemeName":"Harbour","BackgroundTexture":{"ImageUrl":")" + base + R"(theme-bg.png"}})";
        // This file exists but holds no JSON, which keeps a theme that cannot be parsed apart from
        // one that cannot be fetched.
        std::ofstream(folder->path() / "broken.json") << "not a theme";
    }
    void TearDown() override
    {
        // The folder is let go after the base fixture, so the files are still there while that one
        // shuts down.
        PipelineFixture::TearDown();
        folder.reset();
    }

    // Two story paths: the first with an image (theme, popup buttons), a video whose cover and
    // theme are missing and a video whose theme does not read; the second with a shared theme.
    std::string StoryEnrichment() const
    {
        // The raw string is closed and reopened around base to splice in each address, so SetUp
        // must have run. The popup covers four cases: a button with an image, one with only a
        // headline, one whose image file is missing, and the centre button, which is not named at
        // all.
        return R"({"Paths":[
            {"Name":"p1","Story":[
                {"Type":"Image","Cover":")" + base + R"(cover.png","StylingUrl":")" + base + R"(theme.json",
                 "Augmentations":[{"Type":"Popups",
                    "LeftTriggerButton":{"BackgroundImageReference":{"Url":")" + base + R"(button.png"}},
                    "RightTriggerButton":{"Headline":{"Text":"no image"}},
                    "BrickSeperatorButton":{"BackgroundImageReference":{"Url":")" + base + R"(missing-button.png"}}}]},
                {"Type":"Video","Url":"v1.mp4","Cover":")" + base + R"(missing-cover.png",
                 "StylingUrl":")" + base + R"(missing-theme.json"},
                {"Type":"Video","Url":"v2.mp4","StylingUrl":")" + base + R"(broken.json"}]},
            {"Name":"p2","Story":[{"Type":"BagOpening","BagNumber":"1","StylingUrl":")" + base + R"(theme.json"}]}]})";
    }

    // Without enrichment text the asset stays unset, which gives the tests a sub-model that has no
    // stories.
    std::shared_ptr<SubModelInfo> SubModel(const std::string& vxId, const std::string& enrichment = {})
    {
        auto subModel = std::make_shared<SubModelInfo>();
        subModel->VxId = vxId;
        subModel->Name = vxId;
        if (!enrichment.empty())
            subModel->EnrichmentAsset = JsonOf(enrichment);
        return subModel;
    }

    SkuAssetAccessor Accessor(std::vector<std::shared_ptr<SubModelInfo>> subModels)
    {
        auto sku = std::make_shared<SkuInfo>("70001", std::move(subModels), false, false);
        auto global = std::make_shared<GlobalDataAccessor>();
        global->ZorvAssetProvider = provider;
        return SkuAssetAccessor(sku, global, false, std::nullopt);
    }

    std::shared_ptr<ZORVPlatform::Providers::ZorvAssetProvider> provider;
    // Optional because the folder is created in SetUp and released in TearDown, not with the
    // fixture object.
    std::optional<ZorvTesting::TempFolder> folder;
    std::string base;
};

}  // namespace

TEST_F(StoryDataTest, StoryItemsPointAtTheRequestedMediaAndCarryTheirThemes)
{
    LogCapture log;
    auto subModel = SubModel("TUG1", StoryEnrichment());
    // The sub-model without enrichment comes first, so the load has to step over it to reach the
    // stories of the second.
    auto accessor = Accessor({SubModel("NONE"), subModel});
    Drive(accessor.LoadStoryData());

    const auto& paths = subModel->EnrichmentData()->Paths;
    // A fatal check, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(paths.size(), 2u);
    ASSERT_EQ(paths[0].Story.size(), 3u);

    auto image = std::dynamic_pointer_cast<E::ImageMediaData>(paths[0].Story[0]);
    ASSERT_NE(image, nullptr);
    // The story resolution is part of the address requested.
    EXPECT_TRUE(StartsWith(image->Cover, base + "cover.png?")) << image->Cover;
    // Only the presence of the parameter is checked, since its number follows the screen or the
    // quality manager.
    EXPECT_NE(image->Cover.find("width="), std::string::npos) << image->Cover;
    ASSERT_NE(image->FranchiseData, nullptr);
    EXPECT_EQ(image->FranchiseData->ThemeName, "Harbour");

    auto popup = std::dynamic_pointer_cast<E::StoryItemAugmentationPopup>(image->Augmentations.at(0));
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(StartsWith(popup->LeftTriggerButton->BackgroundImageReference->Url, base + "button.png?"));
    // A missing image is replaced all the same and fails nothing.
    EXPECT_TRUE(StartsWith(popup->BrickSeperatorButton->BackgroundImageReference->Url, base + "missing-button.png?"));
    EXPECT_FALSE(popup->RightTriggerButton->BackgroundImageReference.has_value());
    EXPECT_FALSE(popup->CenterTriggerButton.has_value());

    auto missing = std::dynamic_pointer_cast<E::VideoMediaData>(paths[0].Story[1]);
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(StartsWith(missing->Cover, base + "missing-cover.png?"));
    EXPECT_EQ(missing->FranchiseData, nullptr);  // the theme did not arrive

    auto broken = std::dynamic_pointer_cast<E::VideoMediaData>(paths[0].Story[2]);
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->Cover, "");  // no cover asks for nothing
    EXPECT_EQ(broken->FranchiseData, nullptr);
    // A missing theme and an unreadable one both leave the pointer null; the log text is what
    // shows that this one failed in parsing.
    EXPECT_NE(log.All().find("does not read"), std::string::npos) << log.All();

    ASSERT_EQ(paths[1].Story.size(), 1u);
    ASSERT_NE(paths[1].Story[0]->FranchiseData, nullptr);
    EXPECT_EQ(paths[1].Story[0]->FranchiseData->ThemeName, "Harbour");
}

TEST_F(StoryDataTest, ADraftReleasesItsImagesAndDownloadsTheThemeBackgroundsOnce)
{
    auto enrichment = E::EnrichmentDataModel::Parse(StoryEnrichment());
    // The same theme twice: its background is downloaded once.
    enrichment.Paths[0].Story[2]->StylingUrl = base + "theme.json";
    PathStoryDraftArgs args;
    args.StoryData = enrichment.Paths[0];
    args.SkuId = "70001";
    auto draft = std::make_shared<PathStoryDraft>(provider, std::move(args));
    Drive(VEXO::ModelSDK::RequestOperatorAsync::LoadEntity(draft));
    EXPECT_TRUE(draft->IsComplete());
    // The list keeps one entry per theme that arrived, duplicates included. Reducing the two equal
    // entries to one happens in the download below.
    EXPECT_EQ(draft->FranchiseDataBackgroundTexturesUrls(),
              (std::vector<std::string>{base + "theme-bg.png", base + "theme-bg.png"}));
    ASSERT_TRUE(draft->GetDataEntities().has_value());
    // Three themes, one cover and one missing cover, two button images.
    EXPECT_EQ(draft->GetDataEntities()->size(), 7u);
    for (const auto& entity : *draft->GetDataEntities())
    {
        // Being optional is what lets the draft complete although some files are missing.
        EXPECT_TRUE(entity->Optional);
        if (auto texture = std::dynamic_pointer_cast<VEXO::ModelSDK::Assets::TextureAsset>(entity))
        {
            // The entity stays in the list after its content is released, so the pointer is tested
            // and not the list size.
            EXPECT_EQ(texture->Texture, nullptr);
        }
        if (auto json = std::dynamic_pointer_cast<VEXO::ModelSDK::Assets::JsonAsset>(entity))
        {
            EXPECT_TRUE(json->JsonText.empty());
        }
    }

    auto themes = Drive(draft->DownloadFranchiseStyleThemesData(provider));
    ASSERT_EQ(themes.size(), 1u);
    auto background = std::dynamic_pointer_cast<Asset>(themes[0]);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->Args.FullUrl, base + "theme-bg.png");
    EXPECT_TRUE(background->Optional);
    // The fixture's provider has saving turned off, so the true seen here does not come from that
    // setting.
    EXPECT_TRUE(background->Args.SaveToDisk);
    EXPECT_TRUE(background->IsComplete());

    // Without a platform asset provider there is nothing to download.
    EXPECT_TRUE(Drive(draft->DownloadFranchiseStyleThemesData(nullptr)).empty());
}

TEST_F(StoryDataTest, ADraftWithoutPlatformProviderOrStoryLoadsNothing)
{
    // The first round has a story but no provider, the second a provider but no story.
    for (bool withStory : {true, false})
    {
        PathStoryDraftArgs args;
        if (withStory)
            args.StoryData = E::EnrichmentDataModel::Parse(StoryEnrichment()).Paths[0];
        auto draft = std::make_shared<PathStoryDraft>(withStory ? nullptr : provider, std::move(args));
        Drive(VEXO::ModelSDK::RequestOperatorAsync::LoadEntity(draft));
        EXPECT_TRUE(draft->IsComplete());
        // The entities are present as an empty list, not absent, so callers can loop over them.
        EXPECT_TRUE(draft->GetDataEntities()->empty());
        if (withStory)
        {
            auto image = std::dynamic_pointer_cast<E::ImageMediaData>(draft->StoryData()->Story[0]);
            // With no provider the address stays exactly as parsed, without the resolution query
            // that a load adds.
            EXPECT_EQ(image->Cover, base + "cover.png");
        }
    }
}

TEST_F(StoryDataTest, AProductWithoutEnrichmentCompletesAtOnce)
{
    // Two ways of having no stories: no enrichment asset at all, and an enrichment whose path list
    // is empty. Both must finish without Drive.
    auto accessor = Accessor({SubModel("A"), SubModel("B", R"({"Paths":[]})")});
    auto task = accessor.LoadStoryData();
    EXPECT_TRUE(task.IsCompleted());
    task.Result();
}

TEST_F(StoryDataTest, TheSampleProductsStoriesLoad)
{
    std::vector<std::shared_ptr<SubModelInfo>> subModels;
    for (const char* vxId : {"TUG1", "DOCK1", "CRATE1"})
        subModels.push_back(
            SubModel(vxId, ReadFile(SampleDir() + "/products/70001/enrichment/" + std::string(vxId) + ".json")));
    auto accessor = Accessor(subModels);
    Drive(accessor.LoadStoryData());
    size_t items = 0;
    for (const auto& subModel : subModels)
    {
        ASSERT_NE(subModel->EnrichmentData(), nullptr) << subModel->VxId;
        for (const auto& path : subModel->EnrichmentData()->Paths)
            for (const auto& item : path.Story)
            {
                // Counting the items keeps the test from passing when the loops find nothing to
                // check.
                ++items;
                EXPECT_EQ(item->FranchiseData, nullptr);
                if (auto video = std::dynamic_pointer_cast<E::VideoMediaData>(item))
                {
                    EXPECT_EQ(video->Cover, "");
                }
            }
    }
    EXPECT_GT(items, 0u);
}

TEST_F(StoryDataTest, ACancelledLoadEndsAsCancelled)
{
    Engine::CancellationTokenSource source;
    source.Cancel();
    auto accessor = Accessor({SubModel("TUG1", StoryEnrichment())});
    // The token is cancelled before the load starts. Call and Drive both stand inside the check,
    // so the exception may come from either.
    EXPECT_THROW(Drive(accessor.LoadStoryData(source.Token())), Engine::OperationCanceledException);
}

// The experience may end while the stories load: the product's disposal releases the enrichments
// whose paths are being walked. The paths still to come load from what was gathered before, and
// their story items (shared with the released enrichment) get their themes.
TEST_F(StoryDataTest, AProductDisposedWhileItsStoriesLoadLoadsTheRestOfThem)
{
    auto subModel = SubModel("TUG1", StoryEnrichment());
    auto accessor = Accessor({subModel});
    ASSERT_NE(subModel->EnrichmentData(), nullptr);
    ASSERT_EQ(subModel->EnrichmentData()->Paths.size(), 2u);
    // This copy of the shared pointer keeps the item reachable, because EnrichmentData() is null
    // after the disposal. It belongs to the second path, the one still to come.
    const auto lastItem = subModel->EnrichmentData()->Paths[1].Story[0];

    auto task = accessor.LoadStoryData();
    // The load must still be running here, or the disposal would come too late to test anything.
    ASSERT_FALSE(task.IsCompleted());
    subModel->Dispose();
    ASSERT_EQ(subModel->EnrichmentData(), nullptr);
    Drive(std::move(task));
    ASSERT_NE(lastItem->FranchiseData, nullptr);
    EXPECT_EQ(lastItem->FranchiseData->ThemeName, "Harbour");
}
