#include "BundlesTestSupport.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Bundles/BundleAssetProvider.h"

namespace
{

using namespace BundlesTest;
using namespace VEXO::ModelSDK::Assets;

// An asset that records the frames its resources were released in.
class FrameAsset : public Asset
{
public:
    FrameAsset(std::string id, std::string revision, std::vector<int>* releases) : _releases(releases)
    {
        Args.ID = std::move(id);
        Args.Revision = std::move(revision);
    }
    bool IsBundleAsset() const override { return true; }
    void UnloadResources() override
    {
        if (_releases)
            _releases->push_back(Engine::Time::frameCount());
        ++unloads;
    }
    int unloads = 0;

protected:
    void CreateRequest(const std::string&) override {}
    bool OnFinishedSuccessful() override { return true; }
    std::vector<std::uint8_t> GetPostData() override { return {}; }

private:
    std::vector<int>* _releases;
};

class OtherAsset : public FrameAsset
{
public:
    using FrameAsset::FrameAsset;
};

template <int N>
class NumberedAsset : public FrameAsset
{
public:
    using FrameAsset::FrameAsset;
};

template <int... N>
void AddOnePerClass(std::integer_sequence<int, N...>)
{
    (AssetCache::AddBundleAsset<NumberedAsset<N>>(
         std::make_shared<NumberedAsset<N>>("n" + std::to_string(N), "", nullptr)),
     ...);
}

// Engine objects of as many types as asked for, each added to the resource cache under "Kind".
template <int N>
class KindObject : public Engine::Object
{
};

template <int... N>
void AddOneResourcePerType(std::integer_sequence<int, N...>)
{
    (AssetCache::AddResource<KindObject<N>>(std::make_shared<KindObject<N>>(), "Kind"), ...);
}

class AssetCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Engine::PlayerLoop::Reset();
        AssetCache::Initialize();
        MaterialReferenceCounter::Reset();
    }
    void TearDown() override
    {
        AssetCache::Initialize();
        MaterialReferenceCounter::Reset();
    }
    AssetCache::BundleAssetFactory Factory()
    {
        return [this](const AssetDescription& d, bool useRevisions)
        {
            ++made;
            return std::make_shared<FrameAsset>(d.first, useRevisions ? d.second : std::string(), &releases);
        };
    }
    LogCapture logs;
    std::vector<int> releases;
    int made = 0;
};

TEST_F(AssetCacheTest, KeysFollowTheRevisionSetting)
{
    // Revisions off: two revisions of one id share one asset under "3001_".
    auto off = AssetCache::GetAddBundleAssets<FrameAsset>(false, {{"3001", "1"}, {"3001", "2"}, {"3002", "1"}}, Factory());
    ASSERT_EQ(off.size(), 3u);
    EXPECT_EQ(off[0], off[1]);
    EXPECT_NE(off[0], off[2]);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(AssetCache::GetBundleAsset<FrameAsset>("3001_"), off[0]);
    EXPECT_EQ(AssetCache::GetBundleAsset<OtherAsset>("3001_"), nullptr);  // another class

    // Revisions on: the key carries the revision.
    auto on = AssetCache::GetAddBundleAssets<FrameAsset>(true, {{"3003", "7"}, {"3003", "7"}}, Factory());
    EXPECT_EQ(on[0], on[1]);
    EXPECT_NE(AssetCache::GetBundleAsset<FrameAsset>("3003_7"), nullptr);

    // An asset keeping its revision while lookups leave it out (a streaming load with revisions
    // off keeps "5") is stored under the lookup key "3004_", so the next lookup finds it.
    auto keeping = [this](const AssetDescription& d, bool)
    {
        ++made;
        return std::make_shared<FrameAsset>(d.first, d.second, &releases);
    };
    made = 0;
    auto first = AssetCache::GetAddBundleAssets<FrameAsset>(false, {{"3004", "5"}}, keeping);
    auto second = AssetCache::GetAddBundleAssets<FrameAsset>(false, {{"3004", "5"}}, keeping);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(first[0], second[0]);
    EXPECT_EQ(AssetCache::GetBundleAsset<FrameAsset>("3004_"), first[0]);
    EXPECT_EQ(AssetCache::GetBundleAsset<FrameAsset>("3004_5"), nullptr);
    EXPECT_EQ(logs.Count("Trying to add duplicate assets to cache"), 0);

    // A provider that makes nothing leaves a null in place and says so.
    auto none = AssetCache::GetAddBundleAssets<FrameAsset>(false, {{"9", ""}}, [](const AssetDescription&, bool)
                                                           { return std::shared_ptr<Asset>(); });
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0], nullptr);
    EXPECT_EQ(logs.Count("No bundle asset could be made for ID '9'"), 1);
}

// An asset refused for a name from content that is no safe file name is not kept: the next
// lookup of that id and revision asks the provider again, which may serve it another way (the web
// keeps a revision as a query value), and a refused one is refused, and logged, again.
TEST_F(AssetCacheTest, ARefusedAssetIsNotKept)
{
    using VEXO::ModelSDK::Providers::BundleAssetProvider;
    using VEXO::ModelSDK::Providers::BundleAssetProviderOptions;
    auto through = [](LoadMethod method)
    {
        return [method](const AssetDescription& d, bool useRevisions)
        {
            auto o = std::make_shared<BundleAssetProviderOptions>();
            o->Description = d;
            o->UseRevisions = useRevisions;
            return BundleAssetProvider<BrickGeometryAsset>(o).GetAsset(method);
        };
    };
    const AssetDescription unsafe{"3001", "1/2"};
    auto local = AssetCache::GetAddBundleAssets<BrickGeometryAsset>(true, {unsafe},
                                                                    through(LoadMethod::STREAMING_ASSETS));
    ASSERT_EQ(local.size(), 1u);
    ASSERT_NE(local[0], nullptr);
    EXPECT_TRUE(local[0]->MarkedInvalid);
    EXPECT_EQ(AssetCache::BundleAssetCount(), 0u);

    auto again =
        AssetCache::GetAddBundleAssets<BrickGeometryAsset>(true, {unsafe}, through(LoadMethod::FILESYSTEM));
    ASSERT_NE(again[0], nullptr);
    EXPECT_NE(again[0], local[0]);
    EXPECT_TRUE(again[0]->MarkedInvalid);
    EXPECT_EQ(logs.Count("Unsafe path from content rejected: '3001_1/2'"), 2);

    auto web = AssetCache::GetAddBundleAssets<BrickGeometryAsset>(true, {unsafe}, through(LoadMethod::WEB));
    ASSERT_NE(web[0], nullptr);
    EXPECT_FALSE(web[0]->MarkedInvalid);
    EXPECT_EQ(web[0]->Args.Revision, "1/2");
    EXPECT_EQ(AssetCache::GetBundleAsset<BrickGeometryAsset>("3001_1/2"), web[0]);
}

TEST_F(AssetCacheTest, ClearingWithUnloadingSpreadsOneIdOverFrames)
{
    AssetCache::AddBundleAsset<FrameAsset>(std::make_shared<FrameAsset>("7", "1", &releases));
    AssetCache::AddBundleAsset<OtherAsset>(std::make_shared<OtherAsset>("7", "1", &releases));
    AssetCache::AddBundleAsset<OtherAsset>(std::make_shared<OtherAsset>("7", "2", &releases));
    AssetCache::AddResource(std::make_shared<Engine::Material>(nullptr), "Mat");
    auto& loop = Engine::PlayerLoop::Instance();
    auto task = AssetCache::ClearCache(true);
    ASSERT_TRUE(loop.AdvanceUntil([&] { return task.IsCompleted(); }, 20));
    ASSERT_EQ(releases.size(), 3u);
    // The second asset with that id waits two frames; the third does not wait again.
    EXPECT_EQ(releases[1] - releases[0], 2);
    EXPECT_EQ(releases[2], releases[1]);
    EXPECT_EQ(AssetCache::BundleAssetCount(), 0u);
    EXPECT_EQ(AssetCache::ResourceCount(), 0u);

    // Without unloading nothing is released.
    auto kept = std::make_shared<FrameAsset>("8", "", &releases);
    AssetCache::AddBundleAsset<FrameAsset>(kept);
    auto quiet = AssetCache::ClearCache(false);
    EXPECT_TRUE(loop.AdvanceUntil([&] { return quiet.IsCompleted(); }, 5));
    EXPECT_EQ(kept->unloads, 0);
    EXPECT_EQ(AssetCache::GetBundleAsset<FrameAsset>("8_"), nullptr);
}

TEST_F(AssetCacheTest, ClearingEmptiesTheCachesAtOnceAndStaysSafeWhileTheyAreUsed)
{
    auto first = std::make_shared<FrameAsset>("7", "1", &releases);
    auto second = std::make_shared<FrameAsset>("7", "2", &releases);
    AssetCache::AddBundleAsset<FrameAsset>(first);
    AssetCache::AddBundleAsset<FrameAsset>(second);
    AssetCache::AddResource(std::make_shared<Engine::Material>(nullptr), "Mat");
    auto task = AssetCache::ClearCache(true);  // releases the first, then waits before the second
    ASSERT_FALSE(task.IsCompleted());
    EXPECT_EQ(AssetCache::BundleAssetCount(), 0u);
    EXPECT_EQ(AssetCache::ResourceCount(), 0u);

    // A new load fills the caches while the task waits (many classes: the class map grows).
    AddOnePerClass(std::make_integer_sequence<int, 40>{});
    auto added = std::make_shared<FrameAsset>("9", "", &releases);
    EXPECT_TRUE(AssetCache::AddBundleAsset<FrameAsset>(added));
    EXPECT_EQ(AssetCache::GetBundleAsset<FrameAsset>("9_"), added);

    auto& loop = Engine::PlayerLoop::Instance();
    ASSERT_TRUE(loop.AdvanceUntil([&] { return task.IsCompleted(); }, 20));
    EXPECT_EQ(first->unloads, 1);
    EXPECT_EQ(second->unloads, 1);
    EXPECT_EQ(added->unloads, 0);  // it was not cached when the clearing began
    EXPECT_EQ(AssetCache::BundleAssetCount(), 0u);
    EXPECT_EQ(AssetCache::ResourceCount(), 0u);
}

TEST_F(AssetCacheTest, ResourcesAndMaterialPruning)
{
    auto used = std::make_shared<Engine::Material>(nullptr);
    auto unusedAgain = std::make_shared<Engine::Material>(nullptr);
    auto unknown = std::make_shared<Engine::Material>(nullptr);
    EXPECT_TRUE(AssetCache::AddResource(used, "Used"));
    EXPECT_FALSE(AssetCache::AddResource(unknown, "Used"));  // taken, the first stays
    EXPECT_EQ(AssetCache::GetResource<Engine::Material>("Used"), used);
    AssetCache::AddResource(unusedAgain, "Dropped");
    AssetCache::AddResource(unknown, "Unknown");
    EXPECT_EQ(AssetCache::GetResource<Engine::TextAsset>("Used"), nullptr);
    EXPECT_EQ(AssetCache::GetAddResource<Engine::TextAsset>("Nowhere/None"), nullptr);  // nothing cached, tried again later

    MaterialReferenceCounter::Increment("Used");
    EXPECT_EQ(MaterialReferenceCounter::Increment("Dropped"), 1);
    EXPECT_TRUE(MaterialReferenceCounter::Decrement("Dropped"));
    AssetCache::PruneMaterialsCache();
    EXPECT_EQ(AssetCache::GetResource<Engine::Material>("Used"), used);
    EXPECT_EQ(AssetCache::GetResource<Engine::Material>("Unknown"), unknown);
    EXPECT_EQ(AssetCache::GetResource<Engine::Material>("Dropped"), nullptr);
    EXPECT_TRUE(IsAlive(unusedAgain.get()));  // forgotten, not destroyed

    AssetCache::PrintResourceCache();
    EXPECT_EQ(logs.Count("ASSET ENTRY TYPE -> Material   NAME -> Used"), 1);
}

// Loading a resource may use the resource cache itself (a template whose builder takes objects
// of other types from it): the object loaded is still kept under its path when the cache has
// grown meanwhile.
TEST_F(AssetCacheTest, AResourceWhoseLoadFillsTheCacheIsKept)
{
    const std::string path = "Tests/AssetCacheFillingTemplate";
    Engine::Resources::RegisterTemplate(
        path, [](Engine::GameObject&) { AddOneResourcePerType(std::make_integer_sequence<int, 40>{}); },
        Engine::TemplateRoot::Object);
    auto loaded = AssetCache::GetAddResource<Engine::GameObject>(path);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(AssetCache::GetResource<Engine::GameObject>(path), loaded);
    EXPECT_EQ(AssetCache::GetAddResource<Engine::GameObject>(path), loaded);
    EXPECT_NE(AssetCache::GetResource<KindObject<39>>("Kind"), nullptr);
    EXPECT_EQ(AssetCache::ResourceCount(), 41u);
}

TEST_F(AssetCacheTest, ReferenceCounterNeverGoesBelowZero)
{
    EXPECT_FALSE(MaterialReferenceCounter::Decrement("none"));
    EXPECT_EQ(logs.Count("reference counter should not go below 0"), 0);
    EXPECT_EQ(MaterialReferenceCounter::GetRefCount("none"), -1);
    MaterialReferenceCounter::Increment("m");
    EXPECT_TRUE(MaterialReferenceCounter::Decrement("m"));
    EXPECT_FALSE(MaterialReferenceCounter::Decrement("m"));
    EXPECT_EQ(MaterialReferenceCounter::GetRefCount("m"), 0);
    EXPECT_EQ(logs.Count("Material 'm' reference counter should not go below 0"), 1);
    EXPECT_EQ(MaterialReferenceCounter::GetUniqueMaterialCount(), 1);
    MaterialReferenceCounter::Print("Material");
    EXPECT_EQ(logs.Count("Material Entry."), 0);
    MaterialReferenceCounter::Print();
    EXPECT_EQ(logs.Count("Material Entry. NAME -> m   VALUE -> 0"), 1);
}

}  // namespace
