/*
 * Checks which choices a timeline offers before or after it, and the images shown for them. The
 * tests write small model files as XML text, collect them in a Product and ask ChoiceFactory for a
 * timeline by name; the result carries upcoming choices, previous choices, neither, or is null. An
 * instruction graph in the model file takes precedence, and without one the dependency graph of
 * the product is used. The later tests render covers through a fake timeline context and a
 * painting snapshot service, and load choice images from a cache held in memory. The snapshot
 * factory and the cache provider are global settings, so each test that replaces one has it put
 * back afterwards.
 */
#include <gtest/gtest.h>

#include <map>

#include "TimelineFixture.h"
#include "engine/scene/device/Screen.h"
#include "modelsdk/Assets/TextAssets.h"
#include "modelsdk/Cache/IDataDiskCache.h"
#include "platform/loading/DataModels/Timeline/Choices.h"
#include "platform/loading/Product/ProductInfo.h"
#include "platform/loading/Product/SkuAssetAccessor.h"
#include "testing/SceneFixture.h"

using namespace ZORVPlatform;
using namespace ZORVPlatform::DataModels;

namespace
{

// An instruction to be written into a model file; `id` serves as both uuid and name. The default
// of two steps matters, because only a single-step end-on-a-high instruction is passed over on the
// way to a choice.
struct Bi
{
    std::string id;
    int steps = 2;
    bool eoah = false;
};

// The node takes the id of its instruction as its own uuid, so Dep can refer to it by the same id.
std::string BiNodeXml(const std::string& id)
{
    return "<BINode uuid=\"" + id + "\" buildingInstructionRef=\"" + id + "\"/>";
}

std::string Dep(const std::string& from, const std::string& to)
{
    return "<Dependency predecessorRef=\"" + from + "\" successorRef=\"" + to + "\"/>";
}

/// A model file of version 9 with the instructions and, when given, the root group's content.
std::string Kordl(const std::vector<Bi>& bis, const std::string& graph)
{
    std::string instructions;
    for (const Bi& bi : bis)
    {
        instructions += "<BuildingInstruction uuid=\"" + bi.id + "\" name=\"" + bi.id + "\"><Steps name=\"" + bi.id + "\">";
        for (int s = 0; s < bi.steps; ++s)
        {
            instructions += "<Step uuid=\"" + bi.id + "-s" + std::to_string(s) + "\">";
            // Only the last step gets the end-on-a-high view; with one step, that is the only
            // step.
            if (bi.eoah && s == bi.steps - 1)
            {
                instructions += "<EndOnHighView name=\"end\"/>";
            }
            instructions += "</Step>";
        }
        instructions += "</Steps></BuildingInstruction>";
    }
    std::string body = "<Bricks/><BuildingInstructions>" + instructions + "</BuildingInstructions>";
    // An empty `graph` leaves the BIGraph element out altogether, which is what makes the factory
    // turn to the dependency graph.
    if (!graph.empty())
    {
        body += "<BIGraph><GraphNode uuid=\"root\">" + graph + "</GraphNode></BIGraph>";
    }
    return "<KORDL versionMajor=\"9\" versionMinor=\"0\">" + body + "</KORDL>";
}

// Builds a sub-model from texts in memory. Its assets are marked Complete by hand because nothing
// loads them, and an empty `enrichment` leaves the enrichment asset unset.
std::shared_ptr<SubModelInfo> SubModel(const std::string& name, const std::string& vxId, const std::string& kordl,
                                       const std::string& enrichment = "")
{
    auto subModel = std::make_shared<SubModelInfo>();
    subModel->Name = name;
    subModel->VxId = vxId;
    auto xml = std::make_shared<VEXO::ModelSDK::Assets::XmlAsset>();
    xml->XmlText = kordl;
    xml->EntityStatus = VEXO::ModelSDK::EntityStatus::Complete;
    subModel->KordlAsset = xml;
    if (!enrichment.empty())
    {
        auto json = std::make_shared<VEXO::ModelSDK::Assets::JsonAsset>();
        json->JsonText = enrichment;
        json->OriginalURL = "file:///enrichment.json";
        json->EntityStatus = VEXO::ModelSDK::EntityStatus::Complete;
        subModel->EnrichmentAsset = json;
    }
    return subModel;
}

// Writes story choices for one choice node, with one choice per id and a comma before each but the
// first: {"x", "y"} gives two objects in that order.
std::string StoryChoicesJson(const std::string& choiceNode, const std::vector<std::string>& ids)
{
    std::string choices;
    for (const auto& id : ids)
    {
        choices += std::string(choices.empty() ? "" : ",") + "{\"Identifier\":\"" + id + "\",\"ImageUrl\":\"\"}";
    }
    return "{\"StoryChoices\":[{\"ChoiceNodeUuid\":\"" + choiceNode + "\",\"BackgroundImageUrl\":\"\",\"Choices\":[" +
           choices + "]}]}";
}

// A product put together piece by piece. `sku` and `infos` grow together in Add, so both list the
// sub-models in the same order. The accessor is made at the first Create and reused, so sub-models
// and dependency graph are added before that.
struct Product
{
    std::shared_ptr<SkuInfo> sku = std::make_shared<SkuInfo>();
    BuildingInstructionInfoMap infos;
    std::unique_ptr<SkuAssetAccessor> accessor;

    void Add(const std::shared_ptr<SubModelInfo>& subModel)
    {
        sku->SubModels.push_back(subModel);
        std::vector<std::shared_ptr<BuildingInstructionInfo>> list;
        if (auto* experience = subModel->BuildingExperience())
        {
            for (auto* instruction : experience->BuildingInstructions)
            {
                auto info = std::make_shared<BuildingInstructionInfo>();
                info->Name = instruction->Name.value_or("");
                info->BuildingInstruction = instruction;
                list.push_back(info);
            }
        }
        // The entry is added even when the sub-model has no building experience; its list is then
        // empty.
        infos.emplace_back(subModel, std::move(list));
    }
    void SetDependencyGraph(const std::string& json)
    {
        auto asset = std::make_shared<VEXO::ModelSDK::Assets::JsonAsset>();
        asset->JsonText = json;
        asset->EntityStatus = VEXO::ModelSDK::EntityStatus::Complete;
        sku->DependencyGraphAsset = asset;
    }
    // `subModel` is an index in the order of the Add calls and is not checked, so it has to be
    // below their number.
    std::shared_ptr<IChoiceImplementation> Create(size_t subModel, const std::string& timelineName)
    {
        if (!accessor)
        {
            accessor = std::make_unique<SkuAssetAccessor>(sku, nullptr, false, std::nullopt);
        }
        return ChoiceFactory::Create(*accessor, sku->SubModels[subModel], TimelineSelectionFlags{"", timelineName},
                                     infos);
    }
};

// Collects the ids in order without calling the image functions, so nothing is rendered or loaded.
std::vector<std::string> IdsOf(const std::shared_ptr<IChoiceData>& data)
{
    std::vector<std::string> ids;
    for (const auto& [id, f] : data->GetChoiceImageSets())
    {
        ids.push_back(id);
    }
    return ids;
}

// P leads over a single-step end-on-a-high instruction E to the choice C between X and Y.
const std::vector<Bi> kPathToChoice = {{"P"}, {"E", 1, true}, {"X"}, {"Y"}};
const std::string kPathToChoiceGraph = BiNodeXml("P") + BiNodeXml("E") + "<ChoiceNode uuid=\"C\">" + BiNodeXml("X") +
                                       BiNodeXml("Y") + "</ChoiceNode>" + Dep("P", "E") + Dep("E", "C");

}  // namespace

TEST(ChoicesFromTheFlowGraph, UpcomingBeforeTheChoicePreviousOnAnOption)
{
    Product product;
    product.Add(SubModel("M", "vx", Kordl(kPathToChoice, kPathToChoiceGraph)));
    // A dependency graph is never used when the model file has an instruction graph.
    product.SetDependencyGraph(R"({"BuildGraph":[{"Name":"other","Id":"none"}]})");

    // The dependency graph set above names no sub-model of this product. Using it would throw, as
    // the test of the dependency graph shows, so a result here also proves that it was left aside.
    auto before = product.Create(0, "P");
    ASSERT_NE(before, nullptr);
    EXPECT_NE(dynamic_cast<ChoiceNodeImplementation*>(before.get()), nullptr);
    EXPECT_EQ(before->PreviousChoices, nullptr);
    ASSERT_NE(before->UpcomingChoices, nullptr);
    // No story choices: covers rendered on the device, one per option.
    EXPECT_NE(dynamic_cast<FallbackChoiceData*>(before->UpcomingChoices.get()), nullptr);
    EXPECT_EQ(IdsOf(before->UpcomingChoices), (std::vector<std::string>{"X", "Y"}));
    EXPECT_EQ(before->UpcomingChoices->GetBackgroundTexture(), nullptr);

    // X is one of the options, so the choice lies behind it. The previous choices list all the
    // options, X included.
    auto option = product.Create(0, "X");
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->UpcomingChoices, nullptr);
    ASSERT_NE(option->PreviousChoices, nullptr);
    EXPECT_EQ(IdsOf(option->PreviousChoices), (std::vector<std::string>{"X", "Y"}));

    // A name outside the graph gives null, whereas a node of the graph without a choice nearby
    // gives a result with both sides empty.
    EXPECT_EQ(product.Create(0, "nothing of the graph"), nullptr);
}

TEST(ChoicesFromTheFlowGraph, StoryChoicesOfTheChoiceNodeOnly)
{
    Product matching;
    // Story choices are matched by the uuid of the choice node, here C; the lower-case ids of the
    // choices do not have to equal the nodes X and Y.
    matching.Add(SubModel("M", "vx", Kordl(kPathToChoice, kPathToChoiceGraph), StoryChoicesJson("C", {"x", "y"})));
    auto found = matching.Create(0, "P");
    ASSERT_NE(found, nullptr);
    auto* enrichment = dynamic_cast<EnrichmentChoiceData*>(found->UpcomingChoices.get());
    ASSERT_NE(enrichment, nullptr);
    EXPECT_EQ(enrichment->StoryChoices->ChoiceNodeUuid, "C");

    // Story choices for another node are ignored, and the covers are rendered on the device
    // instead.
    Product other;
    other.Add(SubModel("M", "vx", Kordl(kPathToChoice, kPathToChoiceGraph), StoryChoicesJson("elsewhere", {"x", "y"})));
    auto fallback = other.Create(0, "P");
    ASSERT_NE(fallback, nullptr);
    EXPECT_NE(dynamic_cast<FallbackChoiceData*>(fallback->UpcomingChoices.get()), nullptr);
}

TEST(ChoicesFromTheFlowGraph, TheSearchEndsWhenThePredecessorWouldNotChange)
{
    struct Case
    {
        const char* name;
        std::vector<Bi> bis;
        std::string graph;
    };
    // In the first case Q has two steps, so it is not passed over and P does not count as standing
    // before the choice. In the second, P leads into E1 and E2, which point at each other and
    // never reach C, so a search that kept following them would not end.
    const Case cases[] = {
        {"a two-step instruction before the choice",
         {{"P"}, {"Q"}, {"X"}, {"Y"}},
         BiNodeXml("P") + BiNodeXml("Q") + "<ChoiceNode uuid=\"C\">" + BiNodeXml("X") + BiNodeXml("Y") + "</ChoiceNode>" +
             Dep("P", "Q") + Dep("Q", "C")},
        {"end-on-a-high instructions in a circle",
         {{"P"}, {"E1", 1, true}, {"E2", 1, true}, {"X"}, {"Y"}},
         BiNodeXml("P") + BiNodeXml("E1") + BiNodeXml("E2") + "<ChoiceNode uuid=\"C\">" + BiNodeXml("X") +
             BiNodeXml("Y") + "</ChoiceNode>" + Dep("P", "E1") + Dep("E1", "E2") + Dep("E2", "E1") + Dep("X", "C")},
    };
    for (const auto& c : cases)
    {
        Product product;
        product.Add(SubModel("M", "vx", Kordl(c.bis, c.graph)));
        auto result = product.Create(0, "P");
        // P is a node of the graph, so there is a result, only without choices on either side.
        ASSERT_NE(result, nullptr) << c.name;
        EXPECT_EQ(result->UpcomingChoices, nullptr) << c.name;
        EXPECT_EQ(result->PreviousChoices, nullptr) << c.name;
    }
}

TEST(ChoicesFromTheDependencyGraph, TheFirstBuildGetsThemAsUpcoming)
{
    Product product;
    product.Add(SubModel("First", "vx1", Kordl({{"A"}}, ""), StoryChoicesJson("c", {"a", "b"})));
    product.Add(SubModel("Second", "vx2", Kordl({{"B"}}, "")));
    product.SetDependencyGraph(R"({"BuildGraph":[{"Name":"First","Id":"vx1"}]})");

    auto first = product.Create(0, "A");
    // The type shows that the dependency graph was used, as the model files here have no
    // instruction graph.
    ASSERT_NE(dynamic_cast<VantuV1ChoiceImplementation*>(first.get()), nullptr);
    ASSERT_NE(first->UpcomingChoices, nullptr);
    EXPECT_EQ(first->PreviousChoices, nullptr);
    EXPECT_EQ(IdsOf(first->UpcomingChoices), (std::vector<std::string>{"a", "b"}));
    // Second has no story choices of its own, yet previous choices are there for it, since it
    // comes after the first build.
    auto second = product.Create(1, "B");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->UpcomingChoices, nullptr);
    ASSERT_NE(second->PreviousChoices, nullptr);

    // A single option is nothing to choose from, so there is no result.
    Product single;
    single.Add(SubModel("First", "vx1", Kordl({{"A"}}, ""), StoryChoicesJson("c", {"only"})));
    single.SetDependencyGraph(R"({"BuildGraph":[{"Name":"First","Id":"vx1"}]})");
    EXPECT_EQ(single.Create(0, "A"), nullptr);

    // Two choices alone are not enough: without either graph there is no result.
    Product noGraph;
    noGraph.Add(SubModel("First", "vx1", Kordl({{"A"}}, ""), StoryChoicesJson("c", {"a", "b"})));
    EXPECT_EQ(noGraph.Create(0, "A"), nullptr);

    // A graph whose first build matches no sub-model is an error and throws instead of giving
    // null.
    Product unnamed;
    unnamed.Add(SubModel("First", "vx1", Kordl({{"A"}}, "")));
    unnamed.SetDependencyGraph(R"({"BuildGraph":[{"Name":"Missing","Id":"vx9"}]})");
    EXPECT_THROW(unnamed.Create(0, "A"), std::invalid_argument);

    // Two default choices share one identifier, and the image sets are keyed by identifier, so the
    // duplicate throws.
    EnrichmentChoiceData twice;
    twice.StoryChoices = Enrichment::StoryChoices{};
    twice.StoryChoices->Choices = {Enrichment::Choice(), Enrichment::Choice()};
    EXPECT_THROW(twice.GetChoiceImageSets(), std::invalid_argument);
}

namespace
{
/// A timeline context over given data; it records the camera computations.
class FakeContext final : public ITimelineContext
{
public:
    // Not owned: the test keeps the data alive for as long as the context is used.
    TimelineData* data = nullptr;
    int computed = 0;
    int cleanedUp = 0;
    TimelineData* GetTimelineData() const override { return data; }
    // Ignores its arguments and returns a fresh default record; only the count and the fact that
    // it is not null matter to the tests.
    std::shared_ptr<ZORVPlatform::Directing::Timeline::StepCameraData> ComputeCameraData(BiStep&, ViewInfo&,
                                                                                        Engine::Vector4, int,
                                                                                        int) override
    {
        ++computed;
        return std::make_shared<ZORVPlatform::Directing::Timeline::StepCameraData>();
    }
    void CleanupCameraProcessor() override { ++cleanedUp; }
    void Cleanup() override {}
};

/// Paints the target red and remembers the settings it was given.
class PaintingService final : public NoImageService
{
public:
    SnapshotSettings seen;
    // Fills the target pixel by pixel without a camera and returns the same texture, so a red
    // pixel in the cover proves that the service's output was used.
    std::shared_ptr<Engine::RenderTexture> GetViewInfoSnapshot(const ViewInfo&,
                                                               std::shared_ptr<Engine::RenderTexture> target,
                                                               const SnapshotSettings& settings) override
    {
        seen = settings;
        for (int y = 0; y < target->height(); ++y)
        {
            for (int x = 0; x < target->width(); ++x)
            {
                target->SetPixel(x, y, Engine::Color(1, 0, 0, 1));
            }
        }
        return target;
    }
};
}  // namespace

class FallbackCovers : public ZorvTesting::SceneFixture
{
protected:
    // Takes the painter out again, even after a failed test; otherwise later tests would render
    // with it. This happens before the fixture takes down the scene.
    void TearDown() override
    {
        ImageServices::SetFactory(nullptr);
        SceneFixture::TearDown();
    }
};

TEST_F(FallbackCovers, RenderedFromTheFirstViewElseTwoByTwo)
{
    using namespace TimelineTest;
    // The cover size follows from the screen: a quarter of each side, so 800 x 400 gives 200 x
    // 100.
    Engine::Screen::SetResolution(800, 400);
    ModelBuilder m;
    auto* instruction = m.arena->Make<VEXO::QUIBLib::BuildingInstruction>(*m.arena);
    SubBuild* root = instruction->RootSubBuild;
    root->PersistentId = "root";
    m.AddStep(root, "v");
    TimelineData data;
    data.RootSubBuilds.push_back(std::make_shared<SubBuildInfo>(nullptr, root, 0));
    auto context = std::make_shared<FakeContext>();
    context->data = &data;
    BuildingInstructionInfo entry;
    entry.BuildingInstruction = instruction;
    entry.TimelineContexts = std::vector<std::shared_ptr<ITimelineContext>>{context};

    // Neither a start image nor an end-on-a-high view.
    auto none = FallbackChoiceData::RenderCover(entry);
    EXPECT_EQ(none->width(), 2);
    EXPECT_EQ(none->height(), 2);
    EXPECT_EQ(none->name, "FallbackChoiceData");
    // Without a view there is nothing to frame, so the 2 x 2 texture is made without computing a
    // camera.
    EXPECT_EQ(context->computed, 0);

    // An end-on-a-high view, but the stand-in snapshot service renders nothing.
    Step* last = root->Steps.back();
    m.AddNamedView(last, last->EndOnHighViews, "eoh");
    // The sub-build info is made again after the view was added, so the test does not depend on
    // what the earlier one took from the steps.
    data.RootSubBuilds = {std::make_shared<SubBuildInfo>(nullptr, root, 0)};
    auto standIn = FallbackChoiceData::RenderCover(entry);
    EXPECT_EQ(standIn->width(), 2);
    EXPECT_EQ(context->computed, 1);
    // The camera processor is cleaned up once for the one computation, even though the service
    // rendered nothing.
    EXPECT_EQ(context->cleanedUp, 1);

    auto painter = std::make_shared<PaintingService>();
    // The lambda shares ownership of the painter, so the test can still read `seen` after the
    // cover is rendered.
    ImageServices::SetFactory([painter](Engine::Camera*, ITimelineContext&) { return painter; });
    auto cover = FallbackChoiceData::RenderCover(entry);
    EXPECT_EQ(cover->width(), 200);
    EXPECT_EQ(cover->height(), 100);
    EXPECT_EQ(cover->name, "FallbackChoiceData");
    EXPECT_EQ(cover->GetPixel(10, 10), Engine::Color(1, 0, 0, 1));
    EXPECT_TRUE(painter->seen.ClearBackground);
    EXPECT_EQ(painter->seen.OverrideExplosionMask, ExplosionMask::All);
    // The camera computed through the context is handed over as an override, which goes with the
    // fitting not being calculated again.
    EXPECT_NE(painter->seen.OverrideStepCameraData, nullptr);
    EXPECT_FALSE(painter->seen.RecalculateFitting);
    EXPECT_FALSE(painter->seen.RenderNonOverlayUI);
    // No render target may stay active after rendering, or later drawing would end up in the
    // cover.
    EXPECT_EQ(Engine::RenderTexture::active(), nullptr);

    // An entry without timeline contexts throws, unlike one whose contexts merely have no view,
    // which gets the 2 x 2 texture.
    BuildingInstructionInfo without;
    EXPECT_THROW(FallbackChoiceData::RenderCover(without), std::logic_error);
}

namespace
{
/// A disk cache of PNG images by address.
class ImageCache final : public VEXO::ModelSDK::IDataDiskCache
{
public:
    // Filled by the test before loading; a key that is not in here counts as a miss and gives no
    // bytes.
    std::map<std::string, std::vector<std::uint8_t>> images;
    AccessMethod DataAccessMethod() const override { return AccessMethod::PreferCache; }
    bool Exists(const std::string& key) override { return images.count(key) != 0; }
    std::optional<std::vector<std::uint8_t>> LoadRawBytes(const std::string& key) override
    {
        const auto it = images.find(key);
        return it != images.end() ? std::optional(it->second) : std::nullopt;
    }
    void SaveRawData(const std::string& key, const std::vector<std::uint8_t>& bytes) override
    {
        images[key] = bytes;
    }
};
}  // namespace

// The choice moment asks for the images every time it shows: each ask reads them from the disk cache
// again, and the data keeps no texture of an earlier ask that nobody holds any more, so showing the
// choices over and over does not pile up decoded images.
TEST(EnrichmentChoiceImages, AskingAgainKeepsNoTextureOfAnEarlierAsk)
{
    auto cache = std::make_shared<ImageCache>();
    // Width and height differ, so the checks for a width of 4 and a height of 2 would notice
    // swapped sides.
    const Engine::Texture2D image(4, 2, Engine::TextureFormat::RGBA32, false);
    for (const char* url : {"https://host/bg.png", "https://host/x.png", "https://host/y.png"})
        cache->images[url] = image.EncodeToPNG();
    // The provider hands out a plain pointer, while the lambda holds a share of the cache and so
    // keeps it alive as long as it is set.
    VEXO::ModelSDK::Asset::SetDiskCacheProvider([cache] { return cache.get(); });
    struct Restore
    {
        // Done in a destructor, because a failing ASSERT returns from the test early and would
        // skip a reset at its end.
        ~Restore() { VEXO::ModelSDK::Asset::SetDiskCacheProvider(&VEXO::ModelSDK::Asset::ProcessDiskCache); }
    } restore;

    EnrichmentChoiceData data;
    data.StoryChoices = Enrichment::StoryChoices{};
    data.StoryChoices->BackgroundImageUrl = "https://host/bg.png";
    data.StoryChoices->Choices.resize(3);
    data.StoryChoices->Choices[0].Identifier = "x";
    data.StoryChoices->Choices[0].ImageUrl = "https://host/x.png";
    data.StoryChoices->Choices[1].Identifier = "y";
    data.StoryChoices->Choices[1].ImageUrl = "https://host/y.png";
    data.StoryChoices->Choices[2].Identifier = "no image";

    // Weak pointers watch the textures without keeping them alive; a shared pointer here would
    // defeat the check.
    std::vector<std::weak_ptr<Engine::Texture2D>> earlier;
    for (int ask = 0; ask < 3; ++ask)
    {
        SCOPED_TRACE("ask " + std::to_string(ask));
        auto background = data.GetBackgroundTexture();
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(background->width(), 4);
        auto sets = data.GetChoiceImageSets();
        ASSERT_EQ(sets.size(), 3u);
        EXPECT_EQ(sets[0].first, "x");
        // The set holds a function, and the texture is only loaded when it is called.
        auto x = sets[0].second();
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->height(), 2);
        EXPECT_NE(sets[1].second(), nullptr);
        EXPECT_EQ(sets[2].second(), nullptr) << "a choice without an image has none";
        // The first ask finds nothing to check. By the second, `background` and `x` of the first
        // have gone out of scope, so a texture that is still alive must be held by `data` or by
        // something it loaded through.
        for (const auto& texture : earlier)
            EXPECT_TRUE(texture.expired()) << "a texture of an earlier ask is still held";
        earlier = {background, x};
    }
}
