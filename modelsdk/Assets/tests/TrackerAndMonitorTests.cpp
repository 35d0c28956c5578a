/*
 * Tests three helpers around assets: the tracker that releases shared assets once their last
 * registered user is unloaded, the monitor that adds up asset memory, and the registry that
 * announces assets to subscribers. The tracker tests first work on entities set to complete by
 * hand, then on real loads through the operator, where an unload has to end a running load exactly
 * once. Tracker, monitor and registry keep their state beyond a single test, so the tests clear it
 * or remove their subscriptions.
 */
#include "PipelineTestSupport.h"
#include "modelsdk/Assets/AssetSizeMonitor.h"
#include "modelsdk/Assets/CompoundEntityTracker.h"

namespace PipelineTest
{
namespace
{
using namespace VEXO::ModelSDK::Assets;
using VEXO::ModelSDK::Providers::CompoundEntityTracker;
using S = EntityStatus;

// A compound entity whose members are given by the test. The populate and recipe steps are empty,
// so a load works on exactly the arrays passed to the constructor and does not replace them.
class Draft : public CompoundEntity
{
public:
    Draft(EntityArray base, EntityArray data) : CompoundEntity(nullptr, true)
    {
        baseEntities = std::move(base);
        dataEntities = std::move(data);
    }
    float Progress() override { return 0.0f; }

protected:
    void PopulateBaseEntities() override {}
    void ReadRecipe() override {}
    void PopulateDataEntities() override {}
};

// Sets the status directly, so the asset counts as loaded without a transport or a frame. That
// lets the plain tracker tests run without the pipeline fixture.
std::shared_ptr<TestAsset> Loaded(const std::string& url, bool bundle)
{
    auto a = MakeAsset(url, "", AssetTypeNames::BrickGeometryAsset, bundle);
    a->EntityStatus = S::Complete;
    return a;
}

// Stand-ins for the scene-building component types.
struct FakeBrick
{
};
// The tracker's Register and Rebind templates fill in these members by name, so the names have to
// match what the templates use. Inside this struct, Draft means the member and not the class
// above.
struct FakeInstance
{
    std::vector<FakeBrick*> Bricks;
    std::shared_ptr<CompoundEntity> Draft;
    CompoundEntityTracker::UnloadCallback UnloadCompoundEntity;
    bool UnloadRecipes = false;
};
struct FakeTarget
{
    std::vector<FakeBrick> bricks{FakeBrick{}, FakeBrick{}, FakeBrick{}};
    // Held through unique_ptr so that the raw pointers returned by AddComponent stay valid when
    // the vector grows: the test still holds the first instance while a second one is added.
    std::vector<std::unique_ptr<FakeInstance>> components;
    template <class T>
    T* AddComponent()
    {
        components.push_back(std::make_unique<FakeInstance>());
        return components.back().get();
    }
    // The pointers lead into the bricks vector itself, so that vector must not grow while an
    // instance holds them. The flag is ignored and every brick is returned.
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool)
    {
        std::vector<T*> out;
        for (auto& b : bricks)
            out.push_back(&b);
        return out;
    }
};

class TrackerTest : public ::testing::Test
{
protected:
    // The tracker is one shared instance, so drafts left over from another test would change the
    // user counts. It is cleared both before and after each test.
    void SetUp() override { CompoundEntityTracker::Instance().Clear(); }
    void TearDown() override { CompoundEntityTracker::Instance().Clear(); }
    CompoundEntityTracker& tracker = CompoundEntityTracker::Instance();
};

TEST_F(TrackerTest, SharedGeometryIsReleasedAfterItsLastUser)
{
    auto geometry = Loaded("http://host/geo", true);
    auto recipe1 = Loaded("http://host/r1", false);
    auto recipe2 = Loaded("http://host/r2", false);
    auto brick1 = std::make_shared<Draft>(CompoundEntity::EntityArray{recipe1}, CompoundEntity::EntityArray{geometry});
    auto brick2 = std::make_shared<Draft>(CompoundEntity::EntityArray{recipe2}, CompoundEntity::EntityArray{geometry});
    tracker.RegisterDraft(brick1);
    tracker.RegisterDraft(brick2);

    // The second draft still uses the geometry, so only the draft itself goes back to Init and the
    // geometry's unload count stays 0.
    tracker.UnloadCompoundEntity(brick1, false);
    EXPECT_EQ(geometry->unloads, 0);
    EXPECT_EQ(recipe1->unloads, 0);  // recipes stay without unloadRecipes
    EXPECT_TRUE(brick1->IsInit());

    tracker.UnloadCompoundEntity(brick2, true);
    // With the last user gone the geometry is released, once and not once per draft. The recipe of
    // this draft goes too, because the flag is set this time.
    EXPECT_EQ(geometry->unloads, 1);
    EXPECT_EQ(recipe2->unloads, 1);
    EXPECT_TRUE(tracker.Drafts().empty());
}

TEST_F(TrackerTest, TwiceRegisteredEntityKeepsItsAssetsUntilBothAreUnloaded)
{
    auto geometry = Loaded("http://host/geo", true);
    auto nested = std::make_shared<Draft>(CompoundEntity::EntityArray{}, CompoundEntity::EntityArray{geometry});
    nested->EntityStatus = S::Complete;
    auto model = std::make_shared<Draft>(CompoundEntity::EntityArray{}, CompoundEntity::EntityArray{nested});
    tracker.RegisterDraft(model);
    // A second registration of the same draft counts as a second user. The first unload therefore
    // uses up one registration, and only the second one releases anything.
    tracker.RegisterDraft(model);
    tracker.UnloadCompoundEntity(model, true);
    EXPECT_EQ(geometry->unloads, 0);
    tracker.UnloadCompoundEntity(model, true);
    // The geometry is reached through the nested entity, so the release has to go down through
    // compound members, and the nested entity itself is set back to Init on the way.
    EXPECT_EQ(geometry->unloads, 1);
    EXPECT_TRUE(nested->IsInit());
}

TEST_F(TrackerTest, RegisterAttachesAnInstanceOrReturnsNoneWithoutATarget)
{
    auto draft = std::make_shared<Draft>(CompoundEntity::EntityArray{}, CompoundEntity::EntityArray{});
    // The target type is spelled out because it cannot be deduced from nullptr. The extra
    // parentheses keep the commas of the template arguments from splitting the macro's arguments.
    // Without a target there is no instance, yet the draft is still registered.
    EXPECT_EQ((tracker.Register<FakeInstance, FakeBrick, FakeTarget>(draft, nullptr, true, false)), nullptr);
    EXPECT_EQ(tracker.Drafts().size(), 1u);
    FakeTarget target;
    auto* single = tracker.Register<FakeInstance, FakeBrick>(draft, &target, false, true);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->Bricks.size(), 1u);
    EXPECT_EQ(single->Draft, draft);
    // Rebind attaches a new instance with all three bricks, while the Register call above took a
    // single one. It adds no registration: the count stays at 2, one from each Register call.
    auto* all = tracker.Rebind<FakeInstance, FakeBrick>(draft, &target, true);
    EXPECT_EQ(all->Bricks.size(), 3u);
    EXPECT_TRUE(all->UnloadRecipes);
    EXPECT_EQ(tracker.Drafts().size(), 2u);
    all->UnloadCompoundEntity(draft, true);  // what the component does when it is destroyed
    EXPECT_EQ(tracker.Drafts().size(), 1u);
    // One registration is left at this point, so the first Remove succeeds and the second finds
    // nothing.
    EXPECT_TRUE(tracker.Remove(draft));
    EXPECT_FALSE(tracker.Remove(draft));
}

class TrackerLoadTest : public PipelineFixture
{
protected:
    void SetUp() override
    {
        PipelineFixture::SetUp();
        CompoundEntityTracker::Instance().Clear();
    }
    void TearDown() override
    {
        // The tracker is emptied before the base fixture takes the pipeline down, the reverse of
        // the order in SetUp.
        CompoundEntityTracker::Instance().Clear();
        PipelineFixture::TearDown();
    }
    CompoundEntityTracker& tracker = CompoundEntityTracker::Instance();
};

TEST_F(TrackerLoadTest, UnloadingADraftThatIsLoadingAgainStopsItsLoad)
{
    // A built brick loads again (its bundle assets were released before) and its object is
    // destroyed before the load ends: the load stops with one report instead of finishing
    // later on the released draft, and a new load of it is the only one.
    auto geometry = Loaded("http://host/reload-geo", true);
    auto image = MakeAsset("http://host/reload-image");
    // The first load would need 20 ticks and is still running when the draft is unloaded; the
    // second answer, after 2 ticks, is for the load that follows.
    transport->Script("http://host/reload-image", {Ok("i", 20), Ok("i", 2)});
    auto brick =
        std::make_shared<Draft>(CompoundEntity::EntityArray{}, CompoundEntity::EntityArray{geometry, image});
    tracker.RegisterDraft(brick);
    Recorder first;
    op->ScheduleSingle(brick, first.Handler(), 1);
    Frames(3);
    ASSERT_EQ(static_cast<int>(brick->EntityStatus), 12);  // Partial + Progress

    tracker.UnloadCompoundEntity(brick, true);
    // The report comes from within the unload call and carries both flags, while the draft itself
    // is already back at Init afterwards. The handler's status and the entity's status are thus
    // two different things here.
    EXPECT_EQ(first.statuses, std::vector<S>{S::Partial | S::Cancelled});
    EXPECT_TRUE(brick->IsInit());
    EXPECT_EQ(image->EntityStatus, S::Cancelled);
    EXPECT_EQ(op->TierCount(1), 0u);
    EXPECT_EQ(op->CurrentAssetDownloads(), 0);
    // 25 frames go past the 20 ticks of the stopped request, so a load that had survived the
    // unload would show up here as a second report or a changed draft.
    Frames(25);
    EXPECT_EQ(first.statuses.size(), 1u);
    EXPECT_TRUE(brick->IsInit());

    Recorder again;
    op->ScheduleSingle(brick, again.Handler(), 1);
    Frames(8);
    EXPECT_EQ(again.statuses, std::vector<S>{S::Complete});
    EXPECT_EQ(first.statuses.size(), 1u);
    EXPECT_EQ(op->TierCount(1), 0u);
}

TEST_F(TrackerLoadTest, UnloadingADraftFromAnEarlierListenerOfItsLastMemberEndsItsLoad)
{
    // The brick's geometry was asked for first by someone else, whose listener destroys the
    // brick's object when the geometry arrives: the brick's load ends there, once, as cancelled,
    // and does not finish afterwards on the released bundle asset.
    auto geometry = MakeAsset("http://host/late-geo", "", AssetTypeNames::Asset, true);
    transport->Script("http://host/late-geo", {Ok("g", 2), Ok("g", 2)});
    auto brick =
        std::make_shared<Draft>(CompoundEntity::EntityArray{}, CompoundEntity::EntityArray{geometry});
    tracker.RegisterDraft(brick);
    // This listener is registered before the brick's load asks for the same geometry, so it hears
    // the arrival first. The unload then happens in the middle of the report, before the brick's
    // own load has been told that its last member is there.
    op->ScheduleSingle(
        geometry, [&](S, const std::shared_ptr<Entity>&) { tracker.UnloadCompoundEntity(brick, true); }, 1);
    Recorder first;
    op->ScheduleSingle(brick, first.Handler(), 1);
    Frames(6);
    EXPECT_EQ(first.statuses, std::vector<S>{S::Partial | S::Cancelled});
    EXPECT_TRUE(brick->IsInit());
    // The geometry did arrive, but the unload released it at once, as the brick was its only
    // registered user. A brick finishing after that would be complete without its geometry.
    EXPECT_TRUE(geometry->IsInit());
    EXPECT_EQ(op->TierCount(1), 0u);

    Recorder again;
    // The released geometry has to be fetched again, which is what the second scripted answer is
    // for.
    op->ScheduleSingle(brick, again.Handler(), 1);
    Frames(6);
    EXPECT_EQ(again.statuses, std::vector<S>{S::Complete});
    EXPECT_TRUE(geometry->IsComplete());
    EXPECT_EQ(first.statuses.size(), 1u);
    EXPECT_EQ(op->TierCount(1), 0u);
}

TEST(AssetSizeMonitorTest, TextureSizesByFormat)
{
    struct Case
    {
        TextureDescription texture;
        std::uint64_t bytes;
    };
    // Sizes are width times height times the bytes per pixel of the format. DXT5 takes 1 byte, so
    // 1024 * 1024 = 1048576; DXT1 takes half a byte, so 100 * 60 / 2 = 3000; RGBAFloat takes 16,
    // so 10 * 10 * 16 = 1600. The last row has its flag off and counts 0 whatever its size.
    const std::vector<Case> cases = {
        {{1024, 1024, TextureFormats::DXT5, true}, 1048576},
        {{100, 60, TextureFormats::DXT1, true}, 3000},
        {{10, 10, TextureFormats::Alpha8, true}, 100},
        {{10, 10, TextureFormats::R8, true}, 100},
        {{10, 10, TextureFormats::RGB565, true}, 200},
        {{10, 10, TextureFormats::RGBA4444, true}, 200},
        {{10, 10, TextureFormats::RGB24, true}, 300},
        {{10, 10, TextureFormats::RGBAFloat, true}, 1600},
        {{10, 10, TextureFormats::ARGB4444, true}, 400},
        {{10, 10, TextureFormats::R16, true}, 400},
        {{10, 10, TextureFormats::RGBA32, false}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AssetSizeMonitor::CalculateTextureSize(&c.texture), c.bytes) << c.texture.format;
    EXPECT_EQ(AssetSizeMonitor::CalculateTextureSize(nullptr), 0u);
}

TEST(AssetSizeMonitorTest, CompoundDecorationTexturesAreCountedApartAndReported)
{
    // The totals are static, so anything registered earlier would change the exact numbers below.
    AssetSizeMonitor::Reset();
    auto decoration = MakeAsset("http://host/d", "", AssetTypeNames::CompoundDecorationAsset, true);
    TextureDescription texture{512, 512, TextureFormats::RGBA32, true};
    // The type of the owning asset decides which total grows. 512 * 512 pixels at 4 bytes are
    // 1048576 bytes, shown as 1.00 MB in the report, and they go to the decoration total only.
    AssetSizeMonitor::RegisterTexture(&texture, decoration.get());
    EXPECT_EQ(AssetSizeMonitor::TotalTextureMemoryFromCompoundDecorationInBytes(), 1048576u);
    EXPECT_EQ(AssetSizeMonitor::TotalTextureMemoryBytes(), 0u);
    const std::string name = "Red";
    AssetSizeMonitor::RegisterMaterial(&name);
    // Materials are counted by name, so registering "Red" twice still gives one.
    AssetSizeMonitor::RegisterMaterial(&name);
    AssetSizeMonitor::RegisterGeometry({MeshDescription{1234567, true, false, false, false, {4, 0, 4}}});
    EXPECT_EQ(AssetSizeMonitor::TotalMaterialCount(), 1u);
    EXPECT_EQ(AssetSizeMonitor::CalculateMeshMemory(MeshDescription{3, true, false, true, false, {3, 0, 3}})
                  .attributes.uvChannelCount,
              2);
    const std::string report = AssetSizeMonitor::GetMemoryReport();
    // The report is compared as a whole, so a change in wording, line order, digit grouping or the
    // two decimals shows here.
    EXPECT_EQ(report,
              "\n=== ASSET MEMORY REPORT ===\n"
              "Total Vertices: 1,234,567\n"
              "Total Vertex Memory: 0.00 MB\n"
              "Total Materials: 1\n"
              "Total Textures: 1\n"
              "Total Texture Memory (excluding CompoundDecoration): 0.00 MB\n"
              "Total Texture Memory (from CompoundDecoration): 1.00 MB\n"
              "Total Texture Memory: 1.00 MB)\n");
    ASSERT_EQ(AssetSizeMonitor::RegisteredTextureInfos().size(), 1u);
    EXPECT_EQ(AssetSizeMonitor::RegisteredTextureInfos()[0].AssetType, AssetTypeNames::CompoundDecorationAsset);
    // The reset has to empty the list of textures as well as the totals, and a report can still be
    // made afterwards.
    AssetSizeMonitor::Reset();
    EXPECT_TRUE(AssetSizeMonitor::RegisteredTextureInfos().empty());
    EXPECT_NE(AssetSizeMonitor::GetMemoryReport().find("Total Textures: 0\n"), std::string::npos);
}

TEST(AssetProcessorRegistryTest, RaisesOnlyWithSubscribers)
{
    auto asset = MakeAsset("http://host/x");
    AssetProcessorRegistry::Register(asset);  // nobody listens: nothing happens
    std::vector<std::shared_ptr<Asset>> seen;
    auto handle = AssetProcessorRegistry::OnRegister().Add([&](const std::shared_ptr<Asset>& a) { seen.push_back(a); });
    AssetProcessorRegistry::Register(asset);
    // The handler refers to a local vector, so it has to be removed before the test ends; the
    // event would otherwise keep a dangling reference. Of the three Register calls, only the one
    // made while it was subscribed is seen.
    AssetProcessorRegistry::OnRegister().Remove(handle);
    AssetProcessorRegistry::Register(asset);
    EXPECT_EQ(seen.size(), 1u);
}

}  // namespace
}  // namespace PipelineTest
