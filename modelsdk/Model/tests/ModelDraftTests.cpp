/*
 * Checks how a model draft turns a model file, its text or a ready QUIBLib model into brick drafts
 * shared between like bricks, and which status and error code a failed or cancelled load leaves
 * behind. Drafts made from text or a model know their bricks on construction, while drafts made
 * from a URL learn them once the file has been read. Tests run a load to its end with Load, or
 * start it through RequestOperatorAsync and step it with RunUntil when they must cancel halfway.
 * CacheFailedAssets is called after the load has ended and before FailedAssets is read.
 */
#include <set>

#include "DraftTestSupport.h"
#include "engine/core/Cancellation.h"
#include "engine/scene/bundles/BundleResources.h"
#include "engine/scene/graphics/GraphicsResources.h"
#include "instructions/AreaRegistration.h"
#include "instructions/Queries/BrickQueries.h"
#include "modelsdk/AreaRegistration.h"
#include "modelsdk/Assets/RequestOperatorAsync.h"
#include "modelsdk/Assets/TextAssets.h"
#include "modelsdk/Model/ModelDraft.h"
#include "modelsdk/Model/StickerDraft.h"
#include "testing/AreaRegistration.h"
#include "testing/ModelSdkLogCapture.h"

ZORV_TEST_REGISTER_AREAS(&Engine::RegisterGraphicsResources, &Engine::RegisterBundleResources,
                         &VEXO::QUIBLib::RegisterInstructionTypes, &VEXO::ModelSDK::RegisterModelSdkTypes)

namespace
{
using namespace DraftTest;
using namespace VEXO::ModelSDK::Model;
using S = VEXO::ModelSDK::EntityStatus;

// An id with no file behind it, such as NOSUCHMODEL, gives a URL whose download fails.
std::string ModelUrl(const std::string& vxId)
{
    return FileUrl(SampleContent() / "products" / "70001" / "models" / (vxId + ".kordl"));
}

std::string SampleModelText(const std::string& vxId)
{
    return ReadFile(SampleContent() / "products" / "70001" / "models" / (vxId + ".kordl"));
}

// The sample model with its first brick's design (brick and part) replaced: a brick no content
// service has.
std::string WithUnknownBrick(std::string kordl)
{
    const std::string from = "designID=\"3069;1\"";
    // Each pass searches from the start again: the first replacement removed its match, so the
    // second pass finds the next one. The text must hold the design at least twice.
    for (int i = 0; i < 2; ++i)
    {
        const auto at = kordl.find(from);
        EXPECT_NE(at, std::string::npos);
        kordl.replace(at, from.size(), "designID=\"424242;1\"");
    }
    return kordl;
}

class ModelDraftTest : public DraftFixture
{
};

// Collects the designs and the draft pointers in two sets, so bricks that share a draft count
// once: 14 bricks come down to 4 designs and 5 drafts.
TEST_F(ModelDraftTest, ASampleSubModelGivesOneBrickDraftPerDistinctBrick)
{
    // Without product and model-version ids sticker bricks get no draft.
    auto draft = std::make_shared<ModelDraft>(provider, LoadMethod::WEB, ModelUrl("DOCK1"), "", "", true);
    ASSERT_EQ(Load(draft), S::Complete);
    EXPECT_EQ(draft->ErrorCode, ModelErrorLoadCode::None);
    ASSERT_TRUE(draft->QuibModel);
    const auto& bricks = draft->QuibModel->Bricks;
    ASSERT_EQ(bricks.size(), 14u);

    std::set<std::string> designs;
    std::set<const BrickDraft*> drafts;
    for (const auto* brick : bricks)
    {
        SCOPED_TRACE(brick->PersistentId.value_or(""));
        auto brickDraft = draft->GetBrickDraft(brick);
        if (BrickExtensions::IsStickerBrick(*brick))
        {
            EXPECT_EQ(brickDraft, nullptr);
            continue;
        }
        ASSERT_NE(brickDraft, nullptr);
        // A shared draft may hold another brick of the same kind, so the resource tags are
        // compared and not the brick pointers.
        EXPECT_EQ(BrickExtensions::ResourceTag(*brickDraft->Brick), BrickExtensions::ResourceTag(*brick));
        EXPECT_TRUE(brickDraft->IsComplete());
        designs.insert(std::to_string(brick->Design.Id));
        drafts.insert(brickDraft.get());
    }
    EXPECT_EQ(designs, (std::set<std::string>{"3001", "3003", "3004", "3069"}));
    // One draft per design, and one more for the printed brick (its decoration brief is part of
    // its resource tag).
    EXPECT_EQ(drafts.size(), designs.size() + 1);
    ASSERT_TRUE(draft->GetDataEntities());
    EXPECT_EQ(draft->GetDataEntities()->size(), drafts.size());
    EXPECT_EQ(draft->Progress(), 1.0f);

    // Each draft holds its design's geometry, downloaded from the content service, and the printed
    // brick's draft its decoration brief too.
    for (const auto* brickDraft : drafts)
    {
        ASSERT_TRUE(brickDraft->GetDataEntities());
        // A brief id of 0 means the brick has no decoration, which leaves the geometry as the one
        // entity. With a brief there are 2, and the geometry still comes first.
        ASSERT_EQ(brickDraft->GetDataEntities()->size(), brickDraft->Brick->DecorationBrief.Id != 0 ? 2u : 1u);
        auto geometry = std::dynamic_pointer_cast<Assets::BrickGeometryAsset>(brickDraft->GetDataEntities()->front());
        ASSERT_NE(geometry, nullptr);
        EXPECT_EQ(geometry->Args.ID, std::to_string(brickDraft->Brick->Design.Id));
        EXPECT_NE(geometry->FbxGeometry, nullptr);
    }
    // The walk empties the brick store.
    EXPECT_EQ(Storage::BrickStore::Count(), 0u);
}

// Both drafts hold their model before Load, so they skip the model request and have just the brick
// assets left to fetch.
TEST_F(ModelDraftTest, DraftsMadeFromTextOrFromAModelStartPartialAndLoadTheirBricks)
{
    auto fromText = std::make_shared<ModelDraft>(provider, SampleModelText("TUG1"), true);
    EXPECT_TRUE(fromText->IsPartial());
    ASSERT_TRUE(fromText->QuibModel);
    EXPECT_FALSE(fromText->BricksMap.empty());
    EXPECT_EQ(fromText->Progress(), 0.0f);
    ASSERT_EQ(Load(fromText), S::Complete);
    EXPECT_EQ(fromText->Progress(), 1.0f);

    std::shared_ptr<QUIBLib::Model> model = QUIBLib::ModelFactory::Create(SampleModelText("CRATE1"));
    auto fromModel = std::make_shared<ModelDraft>(provider, model, true);
    EXPECT_TRUE(fromModel->IsPartial());
    // Bricks already loaded by the first draft are served from the asset cache.
    ASSERT_EQ(Load(fromModel), S::Complete);
    EXPECT_EQ(fromModel->QuibModel, model);
    // CRATE1: 3069 twice, 3004, 3001 twice, 3003, 3020 and a sticker brick (no draft).
    EXPECT_EQ(fromModel->BricksMap.size(), 7u);
    // BricksMap has an entry per brick, the data entities one per distinct draft: 2 + 1 + 2 + 1 +
    // 1 = 7 bricks need 5 drafts, since the two 3069 bricks share one and so do the two 3001
    // bricks.
    EXPECT_EQ(fromModel->GetDataEntities()->size(), 5u);
}

// A sticker brick whose sheet address would take a part that is no plain name (the model id or
// the sheet's revision, both from content) is not loaded, and the log names the rejected part.
TEST_F(ModelDraftTest, AnUnsafeStickerSheetPartIsLoggedAsTheRejectedOne)
{
    // Each case spoils one part and leaves the other plain. The revision is reported by itself,
    // while product 70001, the model id and sheet id 7 are joined with underscores before the
    // check, so ../CRATE1 shows up as 70001_../CRATE1_7.
    const struct
    {
        const char* vxId;
        const char* revision;
        const char* rejected;
    } cases[] = {{"CRATE1", "../1", "'../1'"}, {"../CRATE1", "1", "'70001_../CRATE1_7'"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.vxId) + " " + c.revision);
        std::string kordl = SampleModelText("CRATE1");
        const std::string from = "partType=\"Sticker\"";
        const auto at = kordl.find(from);
        ASSERT_NE(at, std::string::npos);
        // Gives the first sticker brick a sheet: in the first case the value is 7;../1, which is
        // sheet 7 with revision ../1.
        kordl.insert(at + from.size(), std::string(" stickerSheetId=\"7;") + c.revision + "\"");
        const auto file = root / "models" / "sheet.kordl";
        WriteFile(file, kordl);

        ZorvTesting::ModelSdkLogCapture logs;
        // The product and model ids have to be passed here. Without them the sticker brick would
        // get no draft, and no sheet address would be put together to reject.
        auto draft =
            std::make_shared<ModelDraft>(provider, LoadMethod::WEB, FileUrl(file), "70001", c.vxId, false);
        Load(draft);
        const auto errors = logs.Messages(VEXO::ModelSDK::Logging::LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
        // Position 0 means the message starts with this text; whatever follows the rejected part
        // is left open.
        EXPECT_EQ(errors[0].find(std::string("Unsafe path from content rejected: ") + c.rejected), 0u)
            << errors[0];
    }
}

TEST_F(ModelDraftTest, AMissingModelFileIsAMissingRecipe)
{
    auto draft = std::make_shared<ModelDraft>(provider, LoadMethod::WEB, ModelUrl("NOSUCHMODEL"), "70001",
                                              "NOSUCHMODEL", true);
    const auto status = Load(draft);
    // The status is a set of flags, so the test looks for the one it needs instead of comparing
    // the whole value.
    EXPECT_TRUE(HasFlag(status, S::FailedNetwork)) << ToString(status);
    EXPECT_FALSE(draft->QuibModel);
    draft->CacheFailedAssets();
    EXPECT_EQ(draft->ErrorCode, ModelErrorLoadCode::MissingModelRecipe);
    ASSERT_EQ(draft->FailedAssets.size(), 1u);
    // No bricks are known without a model, so the failed asset is the request for the model file
    // itself, the first base entity.
    EXPECT_EQ(draft->FailedAssets[0], draft->GetBaseEntities()->front());
}

TEST_F(ModelDraftTest, ABrickThatCannotBeDownloadedIsABadBrickDownload)
{
    // Made from text, so the model is read without a download and the failure comes from one
    // brick's asset.
    auto draft = std::make_shared<ModelDraft>(provider, WithUnknownBrick(SampleModelText("DOCK1")), true);
    const auto status = Load(draft);
    EXPECT_TRUE(draft->IsFailed()) << ToString(status);
    draft->CacheFailedAssets();
    EXPECT_EQ(draft->ErrorCode, ModelErrorLoadCode::BadBrickDownload);
    ASSERT_EQ(draft->FailedAssets.size(), 1u);
    EXPECT_EQ(draft->FailedAssets[0]->Args.ID, "424242");
    EXPECT_TRUE(draft->FailedAssets[0]->IsFailedNetwork());
}

// Each text is tried twice, as a file behind a URL and as text given to the constructor. Both end
// with FailedData, because the contents arrive but cannot be read.
TEST_F(ModelDraftTest, UnreadableModelFilesEndFailedWithTheirReason)
{
    struct Case
    {
        const char* name;
        std::string text;
        ModelErrorLoadCode code;
        const char* logged;
    };
    std::string newer = SampleModelText("CRATE1");
    // 16 is the length of versionMajor="9" with its quotes, so the attribute is replaced whole and
    // the major version becomes 99.
    newer.replace(newer.find("versionMajor=\"9\""), 16, "versionMajor=\"99\"");
    const std::vector<Case> cases = {
        {"unsupported version", newer, ModelErrorLoadCode::Unsupported, "KORDL version is not supported!"},
        {"not a model file", "<KORDL versionMajor=\"9\" versionMinor=\"3\"><Bricks><Brick", ModelErrorLoadCode::Unknown,
         "Unknown QUIBLib Exception -> "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        memory->Clear();
        // From a file, through the request operator.
        const auto file = root / "models" / (std::string(c.name) + ".kordl");
        WriteFile(file, c.text);
        auto draft = std::make_shared<ModelDraft>(provider, LoadMethod::WEB, FileUrl(file), "70001", "X", true);
        const auto status = Load(draft);
        EXPECT_TRUE(HasFlag(status, S::FailedData)) << ToString(status);
        EXPECT_FALSE(draft->IsComplete());
        EXPECT_EQ(draft->ErrorCode, c.code);
        EXPECT_FALSE(draft->QuibModel);
        // Without a model there are no brick drafts, but the list itself must still exist, so it
        // is tested for null before it is tested for being empty.
        EXPECT_TRUE(draft->GetDataEntities() && draft->GetDataEntities()->empty());
        const auto logged = LoggedContaining(c.logged);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].loggerName, "ModelSDK.Model");
        // Recording the failures keeps the reason.
        draft->CacheFailedAssets();
        EXPECT_EQ(draft->ErrorCode, c.code);
        // The file itself was downloaded, so there is no failed asset to list and the error code
        // alone carries the cause.
        EXPECT_TRUE(draft->FailedAssets.empty());

        // From the text: the reason is known at once.
        auto fromText = std::make_shared<ModelDraft>(provider, c.text, true);
        EXPECT_EQ(fromText->ErrorCode, c.code);
        EXPECT_TRUE(HasFlag(Load(fromText), S::FailedData));
    }
}

TEST_F(ModelDraftTest, ACancelledLoadIsCancelled)
{
    auto draft = std::make_shared<ModelDraft>(provider, LoadMethod::WEB, ModelUrl("TUG1"), "", "", true);
    Engine::CancellationTokenSource cancel;
    auto task = RequestOperatorAsync::LoadEntity(draft, cancel.Token());
    // Run until the bricks are being downloaded, then cancel.
    ASSERT_TRUE(RunUntil([&] { return draft->IsPartial(); }));
    // Nothing is stepped after this call, so the task and the draft must both be cancelled by the
    // time it returns.
    cancel.Cancel();
    EXPECT_TRUE(task.IsCanceled());
    EXPECT_TRUE(draft->IsCancelled()) << ToString(draft->EntityStatus);
    draft->CacheFailedAssets();
    EXPECT_EQ(draft->ErrorCode, ModelErrorLoadCode::Cancelled);
    EXPECT_TRUE(draft->FailedAssets.empty());
}

// A load that was cancelled and then run again to its end records nothing: the code of the
// load that was given up is not reported for the one that completed.
TEST_F(ModelDraftTest, ALoadRunAgainAfterItWasCancelledReportsNoError)
{
    auto draft = std::make_shared<ModelDraft>(provider, LoadMethod::WEB, ModelUrl("TUG1"), "", "", true);
    Engine::CancellationTokenSource cancel;
    auto task = RequestOperatorAsync::LoadEntity(draft, cancel.Token());
    ASSERT_TRUE(RunUntil([&] { return draft->IsPartial(); }));
    cancel.Cancel();
    ASSERT_TRUE(draft->IsCancelled()) << ToString(draft->EntityStatus);
    draft->CacheFailedAssets();
    // Asserted and not just expected: the end of the test means something only if the Cancelled
    // code was really recorded before the second load.
    ASSERT_EQ(draft->ErrorCode, ModelErrorLoadCode::Cancelled);

    ASSERT_EQ(Load(draft), S::Complete);
    // This second call has to replace the Cancelled code left by the first one.
    draft->CacheFailedAssets();
    EXPECT_EQ(draft->ErrorCode, ModelErrorLoadCode::None);
    EXPECT_TRUE(draft->FailedAssets.empty());
}

TEST_F(ModelDraftTest, BrickDraftsStateIsSetOnEveryDataEntity)
{
    auto draft = std::make_shared<ModelDraft>(provider, SampleModelText("DOCK1"), true);
    // A draft made from text has its brick drafts without a Load. An empty list would let the loop
    // below pass without checking anything.
    ASSERT_FALSE(draft->GetDataEntities()->empty());
    draft->SetBrickDraftsState(S::Complete);
    for (const auto& entity : *draft->GetDataEntities())
        EXPECT_EQ(entity->EntityStatus, S::Complete);
}

TEST_F(ModelDraftTest, AnEmptyDraftHasNoModel)
{
    auto draft = std::make_shared<ModelDraft>(provider, true);
    // With no text or model given, the draft stays at Init where one made from text starts
    // Partial. Its progress is 0, although it has nothing to load.
    EXPECT_TRUE(draft->IsInit());
    EXPECT_FALSE(draft->QuibModel);
    EXPECT_EQ(draft->Progress(), 0.0f);
}

}  // namespace
