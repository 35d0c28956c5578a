/*
 * Tests how drafts list, share, load and unload their assets, and how a built object gives back
 * what it holds. The first tests parse small inline models and compare the drafts' data entities,
 * or load them through the fixture's provider. The InstanceTest cases build a tiny scene by hand
 * and replace the unload callback with a recorder, so material references and unload calls can be
 * counted. The last tests load sample models, register them with the tracker and check which
 * shared assets survive when one model is destroyed. Tracker, scene runtime, material counter and
 * device values are shared state, so tests that change them reset or restore them.
 */
#include "DraftTestSupport.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "instructions/Queries/BrickQueries.h"
#include "modelsdk/Assets/CompoundEntityTracker.h"
#include "modelsdk/Model/BrickInfo.h"
#include "modelsdk/Model/CompoundEntityInstance.h"
#include "modelsdk/Model/DebugData.h"
#include "modelsdk/Model/ModelDraft.h"
#include "modelsdk/Model/SceneBrick.h"
#include "modelsdk/Model/StickerDraft.h"
#include "testing/ModelSdkLogCapture.h"

namespace
{
using namespace DraftTest;
using namespace VEXO::ModelSDK::Model;
using S = VEXO::ModelSDK::EntityStatus;

// Bricks built by the model reader: b1 has a part with a variant and a plain part, b2 two equal
// parts and a decoration brief, b3 the same look as b1.
const char* kBricks = R"(<?xml version="1.0" encoding="utf-8"?>
<KORDL versionMajor="9" versionMinor="3" name="T">
  <Bricks>
    <Brick uuid="b1" designID="3001;1" itemNos="1">
      <Part uuid="p1" designID="3001;1" variantID="3003;1" materials="1:ShinyPlastic"><Bone uuid="p1-b" position="0,0,0" rotation="0,0,0,1" /></Part>
      <Part uuid="p2" designID="3004;1" materials="1:ShinyPlastic"><Bone uuid="p2-b" position="0,0,0" rotation="0,0,0,1" /></Part>
    </Brick>
    <Brick uuid="b2" designID="3020;1" itemNos="2" decorationBriefId="77;2">
      <Part uuid="p3" designID="3020;1" materials="1:ShinyPlastic"><Bone uuid="p3-b" position="0,0,0" rotation="0,0,0,1" /></Part>
      <Part uuid="p4" designID="3020;1" materials="1:ShinyPlastic"><Bone uuid="p4-b" position="0,0,0" rotation="0,0,0,1" /></Part>
    </Brick>
    <Brick uuid="b3" designID="3001;1" itemNos="1">
      <Part uuid="p5" designID="3001;1" variantID="3003;1" materials="21:ShinyPlastic"><Bone uuid="p5-b" position="0,0,0" rotation="0,0,0,1" /></Part>
      <Part uuid="p6" designID="3004;1" materials="21:ShinyPlastic"><Bone uuid="p6-b" position="0,0,0" rotation="0,0,0,1" /></Part>
    </Brick>
  </Bricks>
</KORDL>)";

// Lists the data entities without the request operator.
class ListingDraft : public BrickDraft
{
public:
    using BrickDraft::BrickDraft;
    using BrickDraft::PopulateDataEntities;
};

// Parses the three bricks anew for each test. The tests address them by index, 0 for b1, 1 for b2
// and 2 for b3, so the order in the XML matters.
class BrickDraftTest : public DraftFixture
{
protected:
    void SetUp() override
    {
        DraftFixture::SetUp();
        model = QUIBLib::ModelFactory::Create(std::string(kBricks));
        // A failed assertion here keeps the test body from running, so no test indexes into a list
        // that is too short.
        ASSERT_EQ(model->Bricks.size(), 3u);
    }
    // Must outlive the drafts of a test: they are given raw brick pointers taken from this model.
    std::shared_ptr<QUIBLib::Model> model;
};

// Flattens a draft's data entities to (type name, "id/revision") pairs in list order, so that a
// mismatch prints readably. The cast is unchecked and the entity list is dereferenced as it is:
// call it only after the entities were populated, and only for drafts whose entities are assets.
std::vector<std::pair<std::string, std::string>> Ids(const CompoundEntity& draft)
{
    std::vector<std::pair<std::string, std::string>> ids;
    for (const auto& entity : *draft.GetDataEntities())
    {
        auto asset = std::static_pointer_cast<Asset>(entity);
        ids.emplace_back(asset->TypeName(), asset->Args.ID + "/" + asset->Args.Revision);
    }
    return ids;
}

TEST_F(BrickDraftTest, ListsVariantThenDesignGeometryPerPartAndTheDecorationBrief)
{
    using P = std::pair<std::string, std::string>;
    // The first part has variant 3003 and design 3001 and gives two entries, the variant first;
    // the second part has no variant and gives only 3004. The ";1" behind each id becomes the
    // revision.
    EXPECT_EQ(BrickDraft::GeometryDescriptions(*model->Bricks[0]),
              (std::vector<P>{{"3003", "1"}, {"3001", "1"}, {"3004", "1"}}));

    ListingDraft first(provider, model->Bricks[0]);
    first.PopulateDataEntities();
    const std::string geometry = AssetTypeNames::BrickGeometryAsset;
    EXPECT_EQ(Ids(first), (std::vector<P>{{geometry, "3003/1"}, {geometry, "3001/1"}, {geometry, "3004/1"}}));

    // Two equal parts give one asset; the brief adds a compound decoration.
    ListingDraft second(provider, model->Bricks[1]);
    second.PopulateDataEntities();
    EXPECT_EQ(Ids(second), (std::vector<P>{{geometry, "3020/1"},
                                           {AssetTypeNames::CompoundDecorationAsset, "77/2"}}));

    // Assets are shared through the asset cache.
    ListingDraft third(provider, model->Bricks[2]);
    third.PopulateDataEntities();
    // b3 differs from b1 only in its uuids and in its materials (21 instead of 1), so this also
    // shows that materials have no influence on which geometry is listed.
    EXPECT_EQ(first.GetDataEntities(), third.GetDataEntities());
}

TEST_F(BrickDraftTest, LoadsItsGeometryThroughTheRequestOperator)
{
    auto draft = std::make_shared<BrickDraft>(provider, model->Bricks[0]);
    EXPECT_EQ(draft->Progress(), 0.0f);
    ASSERT_EQ(Load(draft), S::Complete);
    EXPECT_EQ(draft->Progress(), 1.0f);
    // The list must be present and empty: a plain brick draft has gone through the base stage, but
    // had nothing to request there.
    EXPECT_TRUE(draft->GetBaseEntities() && draft->GetBaseEntities()->empty());
    ASSERT_EQ(draft->GetDataEntities()->size(), 3u);
    for (const auto& entity : *draft->GetDataEntities())
        EXPECT_NE(std::static_pointer_cast<Assets::BrickGeometryAsset>(entity)->FbxGeometry, nullptr);
}

TEST_F(BrickDraftTest, AMissingDecorationBriefFailsTheDraft)
{
    auto draft = std::make_shared<BrickDraft>(provider, model->Bricks[1]);
    // Only the network flag is tested, because the status is a combination of flags and the
    // geometry 3020 of the same brick may add its own to it.
    EXPECT_TRUE(HasFlag(Load(draft), S::FailedNetwork));
    EXPECT_TRUE(draft->IsFailed());
}

TEST_F(BrickDraftTest, ARevisionThatIsNoFileNameFailsTheDraftFromLocalFolders)
{
    const std::string xml = R"(<?xml version="1.0" encoding="utf-8"?>
<KORDL versionMajor="9" versionMinor="3" name="T">
  <Bricks>
    <Brick uuid="b1" designID="3001;1/2" itemNos="1">
      <Part uuid="p1" designID="3001;1/2" materials="1:ShinyPlastic"><Bone uuid="p1-b" position="0,0,0" rotation="0,0,0,1" /></Part>
    </Brick>
  </Bricks>
</KORDL>)";
    // The slash in revision "1/2" would turn the file name into a path with a folder in it. The
    // model reader accepts such a revision, as the next assertion shows, so the refusal has to
    // come later, when the draft is loaded.
    auto unsafe = QUIBLib::ModelFactory::Create(xml);
    ASSERT_EQ(unsafe->Bricks.size(), 1u);
    for (LoadMethod method : {LoadMethod::STREAMING_ASSETS, LoadMethod::FILESYSTEM})
    {
        SCOPED_TRACE(static_cast<int>(method));
        // Assets are shared through the cache, so it is set up anew for each method; otherwise the
        // second round could be handed the asset that already failed in the first and would not
        // test its own method.
        Assets::AssetCache::Initialize();
        auto endpoints = std::make_shared<Storage::BaseEndpoints>(ServiceBackend::PRODUCTION);
        auto local = std::make_shared<ModelGeneratorAssetProvider>(LoadMethod::WEB, method, nullptr,
                                                                   endpoints, true, nullptr);
        ZorvTesting::ModelSdkLogCapture logs;
        auto draft = std::make_shared<BrickDraft>(local, unsafe->Bricks[0]);
        // The status is compared as a whole, not by flag: the failure counts as bad data and no
        // network failure may be mixed in.
        EXPECT_EQ(Load(draft), S::Partial | S::FailedData);
        EXPECT_EQ(op->TierCount(1), 0u);
        const auto errors = logs.Messages(VEXO::ModelSDK::Logging::LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u);
        // The message quotes id and revision joined by "_", so "3001;1/2" shows up as "3001_1/2".
        // Exactly one error is expected, so the rejected path is not reported a second time by a
        // later stage.
        EXPECT_NE(errors[0].find("Unsafe path from content rejected: '3001_1/2'"), std::string::npos)
            << errors[0];
    }
}

TEST_F(BrickDraftTest, ADraftWithItsEntitiesIsCompleteAtOnce)
{
    auto asset = std::make_shared<Assets::BrickGeometryAsset>(Engine::GameObject::CreateDetached("3001"));
    // Entities passed to the constructor take the place of the populate and request steps. The
    // later Load must therefore answer Complete and keep this very asset rather than fetch
    // geometry for the brick's parts.
    auto draft = std::make_shared<BrickDraft>(provider, model->Bricks[0], CompoundEntity::EntityArray{asset});
    EXPECT_TRUE(draft->IsComplete());
    EXPECT_EQ(Load(draft), S::Complete);
    EXPECT_EQ(draft->GetDataEntities()->front(), asset);
    BrickInfo info{model->Bricks[0], draft};
    EXPECT_EQ(info.draft->Brick, info.brick);
}

TEST_F(BrickDraftTest, BricksOfOneLookShareADraftAndTheBriefIsNotMixedIntoTheDesignId)
{
    // Design 300 with brief 1 and design 3001 without one: different bricks.
    const std::string text = R"(<?xml version="1.0" encoding="utf-8"?>
<KORDL versionMajor="9" versionMinor="3" name="T"><Bricks>
<Brick uuid="a" designID="300;1" itemNos="1" decorationBriefId="1;1"><Part uuid="pa" designID="300;1" materials="1:ShinyPlastic"><Bone uuid="pa-b" position="0,0,0" rotation="0,0,0,1" /></Part></Brick>
<Brick uuid="b" designID="3001;1" itemNos="2"><Part uuid="pb" designID="3001;1" materials="1:ShinyPlastic"><Bone uuid="pb-b" position="0,0,0" rotation="0,0,0,1" /></Part></Brick>
<Brick uuid="c" designID="3001;1" itemNos="2"><Part uuid="pc" designID="3001;1" materials="5:ShinyPlastic"><Bone uuid="pc-b" position="0,0,0" rotation="0,0,0,1" /></Part></Brick>
</Bricks></KORDL>)";
    auto draft = std::make_shared<ModelDraft>(provider, text, true);
    const auto& bricks = draft->QuibModel->Bricks;
    ASSERT_EQ(bricks.size(), 3u);
    // If design id and brief id were simply strung together, design 300 with brief 1 would read
    // "3001", the same as the plain design 3001, and the first two bricks would wrongly share a
    // draft.
    EXPECT_NE(draft->GetBrickDraft(bricks[0]), draft->GetBrickDraft(bricks[1]));
    EXPECT_EQ(draft->GetBrickDraft(bricks[1]), draft->GetBrickDraft(bricks[2]));
    // Three bricks give two data entities, because the second and third differ only in material
    // and uuid and share one draft.
    EXPECT_EQ(draft->GetDataEntities()->size(), 2u);
}

// Bricks share a draft only when it holds what each of them needs: a brick of the same design
// whose parts are other parts (none at all, or another design's) does not hand its draft, which
// lacks the geometry of those parts, to the bricks of that design that come after it.
TEST_F(BrickDraftTest, BricksOfOneDesignWithOtherPartsShareNoDraft)
{
    // Writes one part whose design revision is always 1 and whose bone id is the part's uuid with
    // "-b" added, so parts with different uuids never clash.
    auto part = [](const std::string& uuid, const std::string& design)
    {
        return "<Part uuid=\"" + uuid + "\" designID=\"" + design +
               ";1\" materials=\"1:ShinyPlastic\"><Bone uuid=\"" + uuid +
               "-b\" position=\"0,0,0\" rotation=\"0,0,0,1\" /></Part>";
    };
    struct Case
    {
        const char* name;
        std::string oddParts;  // of a brick of design 3069 listed with a plain brick of that design
    };
    const std::vector<Case> cases = {
        {"no parts", ""},
        {"a part of another design", part("po", "3004")},
        {"a second part", part("po", "3069") + part("pq", "3004")},
    };
    for (const auto& c : cases)
    {
        const std::string odd =
            "<Brick uuid=\"odd\" designID=\"3069;1\" itemNos=\"1\">" + c.oddParts + "</Brick>";
        const std::string plain =
            "<Brick uuid=\"plain\" designID=\"3069;1\" itemNos=\"1\">" + part("pp", "3069") + "</Brick>";
        // Both orders are needed: the brick met first is the one a shared draft would be made
        // from. With the odd brick first, the plain one could be left without geometry 3069; with
        // the plain one first, the odd brick could miss 3004.
        for (const bool oddFirst : {true, false})
        {
            SCOPED_TRACE(std::string(c.name) + (oddFirst ? ", listed first" : ", listed last"));
            const std::string text = R"(<?xml version="1.0" encoding="utf-8"?>
<KORDL versionMajor="9" versionMinor="3" name="T"><Bricks>)" +
                                     (oddFirst ? odd + plain : plain + odd) + "</Bricks></KORDL>";
            auto draft = std::make_shared<ModelDraft>(provider, text, true);
            ASSERT_TRUE(draft->QuibModel);
            ASSERT_EQ(draft->QuibModel->Bricks.size(), 2u);
            ASSERT_EQ(Load(draft), S::Complete);
            // Every brick's draft holds the geometry of each of its parts.
            for (const QUIBLib::Brick* brick : draft->QuibModel->Bricks)
            {
                const auto brickDraft = draft->GetBrickDraft(brick);
                ASSERT_NE(brickDraft, nullptr);
                // For the brick without parts this list is empty and the loop checks nothing, so
                // in that case it is the plain brick that carries the test.
                for (const auto& [id, revision] : BrickDraft::GeometryDescriptions(*brick))
                    EXPECT_NE(brickDraft->GetBundleAssetWithID(id), nullptr)
                        << brick->PersistentId.value_or("") << " lacks geometry " << id;
            }
        }
    }
}

// A sticker brick shares drafts by its persistent id, free text of the model file: one that reads
// like another brick's design id is still no brick of that design.
TEST_F(BrickDraftTest, AStickerWhosePersistentIdReadsLikeADesignIdSharesNoDraftWithThatDesign)
{
    // The sticker's uuid "3001" equals the design id of the other brick. A key made of the bare
    // text alone would be the same for both.
    const std::string text = R"(<?xml version="1.0" encoding="utf-8"?>
<KORDL versionMajor="9" versionMinor="3" name="T"><Bricks>
<Brick uuid="a" designID="3001;1" itemNos="2"><Part uuid="pa" designID="3001;1" materials="1:ShinyPlastic"><Bone uuid="pa-b" position="0,0,0" rotation="0,0,0,1" /></Part></Brick>
<Brick uuid="3001" designID="99001;1" itemNos="9900101"><Part uuid="ps" partType="Sticker" designID="99001;1" decoration="70001_1:front"><Sticker anchor="0.5,0.5" stuckToPartRef="pa" /></Part></Brick>
</Bricks></KORDL>)";
    auto draft = std::make_shared<ModelDraft>(provider, text, true);
    const auto& bricks = draft->QuibModel->Bricks;
    ASSERT_EQ(bricks.size(), 2u);
    ASSERT_TRUE(VEXO::ModelSDK::BrickExtensions::IsStickerBrick(*bricks[1]));
    // The keys are compared directly because the sticker gets no draft here, so comparing drafts
    // alone would not show whether the keys collide.
    EXPECT_NE(Storage::BrickStore::DraftKey(*bricks[0]), Storage::BrickStore::DraftKey(*bricks[1]));
    ASSERT_NE(draft->GetBrickDraft(bricks[0]), nullptr);
    // Without product and model ids a sticker brick has no draft.
    EXPECT_EQ(draft->GetBrickDraft(bricks[1]), nullptr);
    EXPECT_EQ(draft->GetDataEntities()->size(), 1u);
}

TEST_F(DraftFixture, ASubBuildDraftLoadsTheBricksOfItsSteps)
{
    std::pair<int32_t, int32_t> version;
    auto experience = QUIBLib::BuildingExperienceFactory::Create(
        ReadFile(SampleContent() / "products/70001/models/CRATE1.kordl"), version,
        QUIBLib::BuildingExperienceFactory::Options::None);
    ASSERT_FALSE(experience->BuildingInstructions.empty());
    auto* subBuild = experience->BuildingInstructions.front()->RootSubBuild;
    auto draft = std::make_shared<ModelSubBuildDraft>(provider, subBuild);
    EXPECT_EQ(draft->QuibSubBuild, subBuild);
    // The bricks are known from the sub-build at construction, so the draft is already partial and
    // its brick map filled before anything is loaded.
    EXPECT_TRUE(draft->IsPartial());
    // Eight steps of one brick each; the sticker brick has no draft without product ids.
    EXPECT_EQ(draft->BricksMap.size(), 7u);
    // Seven mapped bricks lead to only five data entities, since bricks of the same look share one
    // draft.
    EXPECT_EQ(draft->GetDataEntities()->size(), 5u);
    EXPECT_EQ(Load(draft), S::Complete);
}

// A draft made from a model (or over a sub-build) has no model file: once its object was
// destroyed with its assets (the draft back to Init), loading it again lists the same model's
// bricks instead of asking for a model file that has no address.
TEST_F(DraftFixture, ADraftGivenItsModelLoadsAgainAfterItWasUnloaded)
{
    std::pair<int32_t, int32_t> version;
    auto experience = QUIBLib::BuildingExperienceFactory::Create(
        ReadFile(SampleContent() / "products/70001/models/CRATE1.kordl"), version,
        QUIBLib::BuildingExperienceFactory::Options::None);
    ASSERT_FALSE(experience->BuildingInstructions.empty());
    // The first case parses the file as a plain model, the second takes its bricks from the
    // sub-build of the building experience. Both come from the same file, which is why one
    // expected brick count serves both.
    std::shared_ptr<QUIBLib::Model> model =
        QUIBLib::ModelFactory::Create(ReadFile(SampleContent() / "products/70001/models/CRATE1.kordl"));
    const std::vector<std::pair<std::string, std::shared_ptr<ModelDraft>>> cases = {
        {"model", std::make_shared<ModelDraft>(provider, model, true)},
        {"sub-build", std::make_shared<ModelSubBuildDraft>(
                          provider, experience->BuildingInstructions.front()->RootSubBuild)},
    };
    auto& tracker = Providers::CompoundEntityTracker::Instance();
    tracker.Clear();
    for (const auto& [name, draft] : cases)
    {
        SCOPED_TRACE(name);
        // Kept from before the unload, to show afterwards that the second load still works on the
        // same model object and has not parsed a new one.
        const auto quibModel = draft->QuibModel;
        ASSERT_EQ(Load(draft), S::Complete);
        tracker.RegisterDraft(draft);
        tracker.UnloadCompoundEntity(draft, true);
        ASSERT_TRUE(draft->IsInit());

        EXPECT_EQ(Load(draft), S::Complete) << ToString(draft->EntityStatus);
        EXPECT_EQ(draft->QuibModel, quibModel);
        EXPECT_EQ(draft->BricksMap.size(), 7u);
        for (const auto& [brick, brickDraft] : draft->BricksMap)
            EXPECT_TRUE(brickDraft->IsComplete());
        // Asked after the second load, so an error left over from the unload, or one raised by
        // reloading, would show up in the error code.
        draft->CacheFailedAssets();
        EXPECT_EQ(draft->ErrorCode, ModelErrorLoadCode::None);
    }
    // The tracker is one shared instance; a draft left registered here would still count as a user
    // of its assets in later tests.
    tracker.Clear();
}

// A built object: one scene brick with one part whose renderer uses an instance of "Mat".
class InstanceTest : public ::testing::Test
{
protected:
    // Builds Model, Brick and Part as nested objects and wires the instance by hand, without the
    // tracker. The runtime and the material counter are reset first, so that counts from an
    // earlier test cannot leak in.
    void SetUp() override
    {
        Engine::SceneRuntime::Instance().Reset();
        Assets::MaterialReferenceCounter::Reset();
        root = Engine::GameObject::Create("Model");
        auto* brickObject = Engine::GameObject::Create("Brick", root->transform());
        auto* partObject = Engine::GameObject::Create("Part", brickObject->transform());
        auto* renderer = partObject->AddComponent<Engine::MeshRenderer>();
        auto material = std::make_shared<Engine::Material>(nullptr);
        // The counter is keyed by the name without " (Instance)", so this material's references
        // are counted under "Mat".
        material->name = "Mat (Instance)";
        renderer->SetSharedMaterial(material);
        part = partObject->AddComponent<ScenePart>();
        part->Renderers.push_back(renderer);
        auto* brick = brickObject->AddComponent<SceneBrick>();
        brick->Parts.push_back(part);
        // Two references are counted although the object uses only one. The count then tells the
        // outcomes apart: 2 means nothing was released, 1 means released once, 0 means released
        // twice.
        Assets::MaterialReferenceCounter::Increment("Mat");
        Assets::MaterialReferenceCounter::Increment("Mat");

        instance = root->AddComponent<CompoundEntityInstance>();
        instance->Draft = draft = std::make_shared<ModelDraft>(nullptr, true);
        const auto bricks = root->GetComponentsInChildren<SceneBrick>(true);
        instance->Bricks.assign(bricks.begin(), bricks.end());
        // Records each call instead of unloading, so tests can check the entity, the flag and the
        // number of calls.
        instance->UnloadCompoundEntity = [this](const std::shared_ptr<CompoundEntity>& entity, bool recipes)
        { unloads.emplace_back(entity, recipes); };
        instance->UnloadRecipes = false;
    }
    void TearDown() override
    {
        Engine::SceneRuntime::Instance().Reset();
        Assets::MaterialReferenceCounter::Reset();
    }

    // This handle turns false once the object is destroyed, so it may be tested at any time. The
    // part and instance pointers below are raw and must not be used after their objects are gone.
    Engine::Ref<Engine::GameObject> root;
    ScenePart* part = nullptr;
    CompoundEntityInstance* instance = nullptr;
    std::shared_ptr<ModelDraft> draft;
    std::vector<std::pair<std::shared_ptr<CompoundEntity>, bool>> unloads;
};

TEST_F(InstanceTest, DestroyReleasesMaterialsUnloadsTheEntityAndDestroysTheObject)
{
    ZorvTesting::ModelSdkLogCapture logs;
    // Taken before the destroy, because the raw part pointer can no longer be asked for its object
    // afterwards.
    Engine::Ref<Engine::GameObject> partObject(part->gameObject());
    instance->Destroy(true);
    EXPECT_EQ(Assets::MaterialReferenceCounter::GetRefCount("Mat"), 1);
    ASSERT_EQ(unloads.size(), 1u);
    EXPECT_EQ(unloads[0].first, draft);
    EXPECT_FALSE(unloads[0].second);
    // Destroy only marks the object; it goes away when the deferred destroys are run. The instance
    // can still be read here, but not below that call.
    EXPECT_TRUE(instance->MarkedForDestroy());
    Engine::SceneRuntime::Instance().RunDeferredDestroys();
    EXPECT_FALSE(root);
    EXPECT_FALSE(partObject);
    EXPECT_TRUE(logs.Warnings().empty());
}

TEST_F(InstanceTest, WithoutUnloadingOnlyMaterialsAreReleased)
{
    instance->Destroy(false);
    EXPECT_TRUE(unloads.empty());
    // The flag governs only the unloading of the entity: with false the material reference is
    // still given back, 2 to 1, and the object is still destroyed.
    EXPECT_EQ(Assets::MaterialReferenceCounter::GetRefCount("Mat"), 1);
    Engine::SceneRuntime::Instance().RunDeferredDestroys();
    EXPECT_FALSE(root);
}

TEST_F(InstanceTest, ABrickShowingAMaterialSwapGivesBackItsOwnMaterial)
{
    // The brick is highlighted when it is destroyed: the reference it holds is the original's.
    auto* brick = root->GetComponentInChildren<SceneBrick>(true);
    // SetUp fills only the part's renderer list, so the brick's own list is set before its
    // highlight is switched on.
    brick->Renderers = part->Renderers;
    brick->ToggleEmission(true);
    const auto swapped = part->Renderers.front()->sharedMaterial();
    // Without a different material on the renderer the test would prove nothing, as releasing by
    // the shown material's name would then also hit "Mat".
    ASSERT_NE(swapped->name, "Mat (Instance)");
    instance->Destroy(false);
    EXPECT_EQ(Assets::MaterialReferenceCounter::GetRefCount("Mat"), 1);
    EXPECT_TRUE(swapped->Life()->destroyed) << "the swap's copy is left behind";
}

// A brick of the built object destroyed on its own before the object is released: its
// renderers went with it, so only the bricks still there give their references back.
TEST_F(InstanceTest, ABrickDestroyedBeforeTheObjectIsPassedOver)
{
    auto* otherBrick = Engine::GameObject::Create("Other", root->transform());
    auto* otherPart = Engine::GameObject::Create("OtherPart", otherBrick->transform());
    auto* renderer = otherPart->AddComponent<Engine::MeshRenderer>();
    auto material = std::make_shared<Engine::Material>(nullptr);
    material->name = "Other (Instance)";
    renderer->SetSharedMaterial(material);
    auto* scenePart = otherPart->AddComponent<ScenePart>();
    scenePart->Renderers.push_back(renderer);
    otherBrick->AddComponent<SceneBrick>()->Parts.push_back(scenePart);
    Assets::MaterialReferenceCounter::Increment("Other");
    const auto bricks = root->GetComponentsInChildren<SceneBrick>(true);
    ASSERT_EQ(bricks.size(), 2u);
    // The list filled in SetUp knows only the first brick, so it is taken again with both. The
    // instance is not told when one of them is destroyed below and keeps its entry for it.
    instance->Bricks.assign(bricks.begin(), bricks.end());

    // The first brick goes, and with it the memory of its scene brick and parts.
    Engine::DestroyImmediate(part->gameObject()->transform()->parent()->gameObject());
    Engine::SceneRuntime::Instance().RunDeferredDestroys();

    instance->Destroy(true);
    // "Mat" stays at 2, because the brick that used it is gone and is passed over; "Other" falls
    // from 1 to 0 through the brick that is left.
    EXPECT_EQ(Assets::MaterialReferenceCounter::GetRefCount("Mat"), 2);
    EXPECT_EQ(Assets::MaterialReferenceCounter::GetRefCount("Other"), 0);
    ASSERT_EQ(unloads.size(), 1u);
    Engine::SceneRuntime::Instance().RunDeferredDestroys();
    EXPECT_FALSE(root);
}

// Unloading the entity can report to its listeners (a load of it that is stopped), and one of
// them may destroy the same object again: that call finds it released already.
TEST_F(InstanceTest, ADestroyFromTheUnloadCallbackReleasesNothingTwice)
{
    int calls = 0;
    instance->UnloadCompoundEntity = [&](const std::shared_ptr<CompoundEntity>& entity, bool recipes)
    {
        unloads.emplace_back(entity, recipes);
        // The limit ends the recursion if Destroy should ever stop guarding itself: calls one to
        // three would destroy again and the fourth would not, so the test would fail with four
        // recorded unloads instead of overflowing the stack.
        if (++calls < 4)
            instance->Destroy(true);
    };
    instance->Destroy(true);
    EXPECT_EQ(unloads.size(), 1u);
    EXPECT_EQ(Assets::MaterialReferenceCounter::GetRefCount("Mat"), 1);
    EXPECT_TRUE(instance->MarkedForDestroy());
    Engine::SceneRuntime::Instance().RunDeferredDestroys();
    EXPECT_FALSE(root);
}

TEST_F(InstanceTest, DestroyingTheObjectByHandReleasesNothingAndWarns)
{
    ZorvTesting::ModelSdkLogCapture logs;
    // Goes past the instance's own Destroy, so neither the reference count nor the unload callback
    // is touched; the warning is the only trace.
    Engine::Destroy(root.Get());
    Engine::SceneRuntime::Instance().RunDeferredDestroys();
    EXPECT_FALSE(root);
    EXPECT_TRUE(unloads.empty());
    EXPECT_EQ(Assets::MaterialReferenceCounter::GetRefCount("Mat"), 2);
    const auto warnings = logs.Messages(Logging::LogLevel::Warn, "ModelSDK.Model");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Scenode.VEXODestroy()"), std::string::npos);
}

TEST(DebugDataTest, ModesFollowTheDevice)
{
    struct Case
    {
        int shaderLevel;
        int memory;
        std::vector<std::string> names;
    };
    // The second and third cases each lower one value of the first, shader level 50 to 29 or
    // memory 8192 to 1024, and either change alone leaves just the "old" mode.
    const std::vector<Case> cases = {
        {50, 8192, {"old 0.5", "dp 2 0.5", "dp 4 1"}},
        {29, 8192, {"old 0.5"}},
        {50, 1024, {"old 0.5"}},
    };
    // These device values are global to the process and are put back at the end, so other tests
    // see the device as it was.
    const int shader = Engine::SystemInfo::graphicsShaderLevel;
    const int memory = Engine::SystemInfo::systemMemorySize;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shaderLevel);
        Engine::SystemInfo::graphicsShaderLevel = c.shaderLevel;
        Engine::SystemInfo::systemMemorySize = c.memory;
        // The instance is dropped after the values are set, so that the next access builds its
        // mode list for this case's device instead of returning the previous case's list.
        DebugData::ReleaseInstance();
        auto& data = DebugData::Instance();
        std::vector<std::string> names;
        for (const auto& mode : data.Modes())
            names.push_back(mode.name);
        EXPECT_EQ(names, c.names);
        if (names.size() == 3)
        {
            EXPECT_EQ(data.Modes()[2].pipeline, DebugData::Pipelines::depthPeeling);
            EXPECT_EQ(data.Modes()[2].layers, 4);
            EXPECT_EQ(data.Modes()[2].size, 1.0f);
        }
        // The current mode is the last one; Next wraps to the first.
        EXPECT_EQ(data.GetMode().name, c.names.back());
        // With three modes this steps from the last to the first. With a single mode first and
        // last are the same, so the step must come back to it.
        data.Next();
        EXPECT_EQ(data.GetMode().name, c.names.front());
    }
    Engine::SystemInfo::graphicsShaderLevel = shader;
    Engine::SystemInfo::systemMemorySize = memory;
    DebugData::ReleaseInstance();
}

}  // namespace

namespace
{
using namespace DraftTest;
using namespace VEXO::ModelSDK::Model;
using S = VEXO::ModelSDK::EntityStatus;

// Returns the first data entity of the first brick with this design id, or null when no brick has
// it. The draft must have been loaded, since the entity list is dereferenced unchecked. For a part
// with a variant the first entity would be the variant's geometry, so it suits designs without
// one.
std::shared_ptr<Assets::BrickGeometryAsset> GeometryOf(const ModelDraft& draft, const std::string& designId)
{
    for (const auto& [brick, brickDraft] : draft.BricksMap)
    {
        if (std::to_string(brick->Design.Id) == designId)
            return std::dynamic_pointer_cast<Assets::BrickGeometryAsset>(brickDraft->GetDataEntities()->front());
    }
    return nullptr;
}

// Two built sample models registered with the tracker: destroying one with its assets unloads
// only what the other does not use.
TEST_F(DraftFixture, DestroyingABuiltModelUnloadsOnlyTheAssetsNoOtherModelUses)
{
    Engine::SceneRuntime::Instance().Reset();
    auto& tracker = Providers::CompoundEntityTracker::Instance();
    tracker.Clear();
    auto modelFile = [](const std::string& vxId)
    { return FileUrl(SampleContent() / "products/70001/models" / (vxId + ".kordl")); };
    // Both models are loaded with empty product and model ids, so their sticker bricks get no
    // drafts and only brick geometry is in play.
    auto tug = std::make_shared<ModelDraft>(provider, LoadMethod::WEB, modelFile("TUG1"), "", "", true);
    auto dock = std::make_shared<ModelDraft>(provider, LoadMethod::WEB, modelFile("DOCK1"), "", "", true);
    ASSERT_EQ(Load(tug), S::Complete);
    ASSERT_EQ(Load(dock), S::Complete);

    auto* tugObject = Engine::GameObject::Create("TUG1");
    auto* dockObject = Engine::GameObject::Create("DOCK1");
    auto* tugInstance = tracker.Register<CompoundEntityInstance, SceneBrick>(tug, tugObject, true, false);
    tracker.Register<CompoundEntityInstance, SceneBrick>(dock, dockObject, true, false);
    ASSERT_NE(tugInstance, nullptr);
    EXPECT_EQ(tugInstance->Draft, tug);

    const auto onlyTug = GeometryOf(*tug, "3020");
    const auto shared = GeometryOf(*tug, "3001");
    ASSERT_TRUE(onlyTug && shared);
    // The premise of the test: both models hold the same asset object for design 3001, not two
    // equal ones.
    EXPECT_EQ(shared, GeometryOf(*dock, "3001"));

    tugInstance->Destroy(true);
    Engine::SceneRuntime::Instance().RunDeferredDestroys();
    // The local pointers keep both assets alive as objects, so their state can be read after the
    // unload. The one only this model used is back to its initial state without geometry; the
    // shared one keeps its geometry.
    EXPECT_TRUE(onlyTug->IsInit());
    EXPECT_EQ(onlyTug->FbxGeometry, nullptr);
    EXPECT_TRUE(shared->IsComplete());
    EXPECT_NE(shared->FbxGeometry, nullptr);
    EXPECT_TRUE(tug->IsInit());
    EXPECT_TRUE(dock->IsComplete());
    // Destroying the instance also took its draft out of the tracker, so it no longer counts as a
    // user of the shared assets.
    EXPECT_EQ(tracker.Drafts(), std::vector<std::shared_ptr<CompoundEntity>>{dock});

    tracker.Clear();
    Engine::SceneRuntime::Instance().Reset();
}

// Finds a sticker draft by its dynamic type and returns the first one in the map, or null when the
// model has none.
std::shared_ptr<StickerDraft> StickerDraftOf(const ModelDraft& draft)
{
    for (const auto& [brick, brickDraft] : draft.BricksMap)
        if (auto sticker = std::dynamic_pointer_cast<StickerDraft>(brickDraft))
            return sticker;
    return nullptr;
}

// The die cut, deformed sticker and decoration of a sticker draft are the sheet's own objects:
// unloading one draft's assets leaves them to the sheet, which other drafts of its stickers (and
// the next load of the same one) still take them from.
TEST_F(DraftFixture, UnloadingAStickerDraftLeavesTheSheetsObjectsToItsOtherDrafts)
{
    Engine::SceneRuntime::Instance().Reset();
    auto& tracker = Providers::CompoundEntityTracker::Instance();
    tracker.Clear();
    const std::string file = FileUrl(SampleContent() / "products/70001/models/TUG1.kordl");
    // Product and model ids are given this time, because a sticker brick gets a draft only with
    // them.
    auto first = std::make_shared<ModelDraft>(provider, LoadMethod::WEB, file, "70001", "TUG1", true);
    auto second = std::make_shared<ModelDraft>(provider, LoadMethod::WEB, file, "70001", "TUG1", true);
    ASSERT_EQ(Load(first), S::Complete);
    ASSERT_EQ(Load(second), S::Complete);
    const auto firstSticker = StickerDraftOf(*first);
    const auto secondSticker = StickerDraftOf(*second);
    ASSERT_TRUE(firstSticker && secondSticker);
    ASSERT_NE(firstSticker, secondSticker);
    // Two separate sticker drafts with one common sheet are what the test needs; with a sheet
    // each, unloading one could not harm the other.
    ASSERT_EQ(firstSticker->GetBaseEntities()->front(), secondSticker->GetBaseEntities()->front());
    const auto sheet =
        std::static_pointer_cast<Assets::StickerSheetAsset>(firstSticker->GetBaseEntities()->front());

    auto* firstObject = Engine::GameObject::Create("first");
    auto* instance = tracker.Register<CompoundEntityInstance, SceneBrick>(first, firstObject, true, false);
    tracker.Register<CompoundEntityInstance, SceneBrick>(second, Engine::GameObject::Create("second"), true,
                                                         false);
    ASSERT_NE(instance, nullptr);
    instance->Destroy(true);
    Engine::SceneRuntime::Instance().RunDeferredDestroys();
    EXPECT_TRUE(first->IsInit());
    // The second draft still uses the sheet, so destroying the first object must not unload it.
    // Everything checked below depends on that.
    ASSERT_TRUE(sheet->IsComplete());

    // What the second draft holds and what the sheet hands out are alive.
    const auto& data = *secondSticker->GetDataEntities();
    ASSERT_EQ(data.size(), 3u);
    // The entities come in a fixed order: the two geometries, die cut and sticker, at 0 and 1, and
    // the decoration at 2. The unchecked casts rely on it.
    for (size_t i = 0; i < 2; ++i)
    {
        auto geometry = std::static_pointer_cast<Assets::BrickGeometryAsset>(data[i]);
        ASSERT_NE(geometry->FbxGeometry, nullptr) << i;
        EXPECT_FALSE(geometry->FbxGeometry->Life()->destroyed) << geometry->Args.ID;
    }
    auto decoration = std::static_pointer_cast<Assets::DecorationAsset>(data[2]);
    ASSERT_NE(decoration->Decoration, nullptr);
    EXPECT_FALSE(decoration->Decoration->Life()->destroyed);
    // The sheet names the die cut by the part's design id and the deformed sticker by the brick's
    // persistent id, so one id of each kind is looked up.
    for (const char* id : {"99001", "TUG1-b20"})
    {
        ASSERT_NE(sheet->GetStickerGeometry(id), nullptr) << id;
        EXPECT_FALSE(sheet->GetStickerGeometry(id)->Life()->destroyed) << id;
    }
    // The sticker brick builds from the other draft, and from the unloaded one loaded again.
    ASSERT_EQ(Load(first), S::Complete);
    // The first model's sticker draft is looked up again after the reload rather than taken from
    // the pointer found before the unload, so the one the model now holds is tested.
    for (const auto& draft : {secondSticker, StickerDraftOf(*first)})
    {
        SceneBrick* brick = SceneBrickFactory::CreateBrick(draft, draft->Brick, nullptr, "sticker", nullptr,
                                                           true, false, false);
        ASSERT_NE(brick, nullptr);
        EXPECT_NE(brick->DieCut(), nullptr);
    }
    // The sheet still gives its objects up when the last draft that uses it is unloaded.
    const auto dieCut = sheet->GetStickerGeometry("99001");
    // The first draft's earlier object is gone, so it is registered with a new one. Two built
    // objects then use the sheet, and it may be given up only when both are destroyed.
    tracker.Register<CompoundEntityInstance, SceneBrick>(first, Engine::GameObject::Create("again"), true,
                                                         false);
    for (auto* built : Engine::GameObject::FindObjectsOfType<CompoundEntityInstance>(true))
        built->Destroy(true);
    Engine::SceneRuntime::Instance().RunDeferredDestroys();
    EXPECT_TRUE(sheet->IsInit());
    // The pointer was taken while the sheet still handed out the die cut; once the sheet is back
    // in its initial state, this is the way left to see that the object itself was destroyed.
    EXPECT_TRUE(dieCut->Life()->destroyed);

    tracker.Clear();
    Engine::SceneRuntime::Instance().Reset();
}

}  // namespace
