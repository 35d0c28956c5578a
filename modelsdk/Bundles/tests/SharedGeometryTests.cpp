/*
 * Checks that geometry shared by two products stays loaded until the last of them is unloaded.
 * AssetCache hands both requests the same object for the common brick, and each product is a draft
 * registered with CompoundEntityTracker. Unloading the drafts in turn releases first the unshared
 * brick, then the shared one. Cache, tracker and low-tier override are static state, so the test
 * sets them up first and resets them at the end.
 */
#include "BundlesTestSupport.h"
#include "modelsdk/Assets/CompoundEntity.h"
#include "modelsdk/Assets/CompoundEntityTracker.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Bundles/BundleAssets.h"
#include "modelsdk/Bundles/Writer/BundleWriter.h"

namespace
{

using namespace BundlesTest;
using namespace VEXO::ModelSDK::Assets;
using VEXO::ModelSDK::Bundles::CommonParts;
using VEXO::ModelSDK::Providers::CompoundEntityTracker;

// Takes a ready list of assets and leaves the populate and recipe steps empty, so a draft can be
// registered without loading a product.
class BrickDraft : public CompoundEntity
{
public:
    explicit BrickDraft(EntityArray data) : CompoundEntity(nullptr, true)
    {
        baseEntities = EntityArray{};
        dataEntities = std::move(data);
    }
    float Progress() override { return 1.0f; }

protected:
    void PopulateBaseEntities() override {}
    void ReadRecipe() override {}
    void PopulateDataEntities() override {}
};

TEST(SharedGeometryTest, TrackerReleasesCachedGeometryAfterItsLastUser)
{
    AssetCache::Initialize();
    CompoundEntityTracker::Instance().Clear();
    BrickGeometryAsset::LowTierOverride = false;
    auto make = [](const AssetDescription& d, bool)
    {
        AssetArgs args;
        args.ID = d.first;
        return std::make_shared<BrickGeometryAsset>(
            args, Engine::AssetBundle::Open(CommonParts::BrickGeometryBundle(d.first, {})));
    };
    // Two products use brick 3001; only the second uses 3002.
    auto first = AssetCache::GetAddBundleAssets<BrickGeometryAsset>(false, {{"3001", ""}}, make);
    auto second = AssetCache::GetAddBundleAssets<BrickGeometryAsset>(false, {{"3001", ""}, {"3002", ""}}, make);
    // Both products must hold the same object, or the release checks below would say nothing about
    // sharing.
    ASSERT_EQ(first[0], second[0]);
    auto shared = std::static_pointer_cast<BrickGeometryAsset>(first[0]);
    auto own = std::static_pointer_cast<BrickGeometryAsset>(second[1]);
    // This copy outlasts the asset's own pointer, so IsAlive can still be asked after the release.
    auto geometry = shared->FbxGeometry;
    ASSERT_NE(geometry, nullptr);

    auto draftA = std::make_shared<BrickDraft>(CompoundEntity::EntityArray{first[0]});
    auto draftB = std::make_shared<BrickDraft>(CompoundEntity::EntityArray{second[0], second[1]});
    auto& tracker = CompoundEntityTracker::Instance();
    tracker.RegisterDraft(draftA);
    tracker.RegisterDraft(draftB);

    tracker.UnloadCompoundEntity(draftB, true);
    EXPECT_TRUE(IsAlive(geometry.get()));  // still used by the first product
    EXPECT_EQ(shared->FbxGeometry, geometry);
    EXPECT_EQ(own->FbxGeometry, nullptr);  // nobody else used it

    tracker.UnloadCompoundEntity(draftA, true);
    EXPECT_FALSE(IsAlive(geometry.get()));
    EXPECT_EQ(shared->FbxGeometry, nullptr);
    tracker.Clear();
    AssetCache::Initialize();
    BrickGeometryAsset::LowTierOverride.reset();
}

}  // namespace
