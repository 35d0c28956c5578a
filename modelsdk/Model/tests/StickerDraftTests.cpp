/*
 * Checks how a sticker brick's draft resolves its die cut, deformed sticker and decoration from a
 * sticker sheet, both directly and through a whole model draft. Most tests write a small sheet
 * bundle into a temporary content tree, point a provider at that tree, load a draft and then
 * inspect its data entities. Problems with a sheet are observed in two places: the content checker
 * and the captured log. The checker sits in a static of the draft class, so whoever installs one
 * has to take it out again before the next test. The last test uses the checked-in sheets instead
 * of written ones.
 */
#include "DraftTestSupport.h"
#include "modelsdk/Assets/AssetSizeMonitor.h"
#include "modelsdk/Bundles/Writer/BundleWriter.h"
#include "modelsdk/Model/ModelDraft.h"
#include "modelsdk/Model/StickerDraft.h"

namespace
{
using namespace DraftTest;
using namespace VEXO::ModelSDK::Model;
using VEXO::ModelSDK::Bundles::BundleWriter;
using VEXO::ModelSDK::Bundles::CommonParts;
using S = VEXO::ModelSDK::EntityStatus;

// Stands in for the content checker and keeps what it is told, so a test can compare the number,
// type and exact text of the reports.
class RecordingChecker : public IContentChecker
{
public:
    void RecordError(ContentErrorType type, const std::string& message) override
    {
        errors.emplace_back(type, message);
    }
    // Reports in order of arrival. Nothing here empties the list, so tests that load several
    // drafts clear it between rounds.
    std::vector<std::pair<ContentErrorType, std::string>> errors;
};

// A content tree with the sample bricks and sticker sheets written by the test: the sample's
// CRATE1 sticker brick (design 99001, brick CRATE1-b8, decoration "70001_1") is found by the
// names the sticker draft looks up.
class StickerDraftTest : public DraftFixture
{
protected:
    void SetUp() override
    {
        DraftFixture::SetUp();
        content = root / "content";
        // The parent directories must exist before the recursive copies below. The sheet directory
        // starts empty and holds just what WriteSheet puts there.
        std::filesystem::create_directories(content / "api" / "v1" / "stickersheets");
        std::filesystem::copy(SampleContent() / "api" / "v1" / "bricks", content / "api" / "v1" / "bricks",
                              std::filesystem::copy_options::recursive);
        std::filesystem::copy(SampleContent() / "api" / "v1" / "decorations", content / "api" / "v1" / "decorations",
                              std::filesystem::copy_options::recursive);
        provider = ProviderFor(content);
        // The model is parsed straight from the sample tree, while bricks, decorations and sheets
        // are served from the temporary copy.
        model = QUIBLib::ModelFactory::Create(ReadFile(SampleContent() / "products/70001/models/CRATE1.kordl"));
        for (auto* brick : model->Bricks)
        {
            if (brick->PersistentId == "CRATE1-b8")
                sticker = brick;
        }
        // A fatal failure here leaves SetUp at once and the test body is skipped, so no test runs
        // with a null brick.
        ASSERT_NE(sticker, nullptr);
        checker = std::make_shared<RecordingChecker>();
        StickerDraft::ContentChecker = checker;
    }
    // The static checker is cleared first, so that drafts made by later tests don't report into
    // this test's recorder.
    void TearDown() override
    {
        StickerDraft::ContentChecker = nullptr;
        DraftFixture::TearDown();
    }

    // Writes one sheet bundle under the name the provider looks up, with each of the three pieces
    // optional. A false flag gives a sheet that loads but lacks that piece.
    void WriteSheet(const std::string& sheetId, bool withDieCut, bool withDeformed, bool withDecoration)
    {
        BundleWriter writer(sheetId);
        // The two geometries are keyed differently: the die cut by the brick's design number, the
        // deformed sticker by the persistent id of the single brick.
        if (withDieCut)
            writer.AddGeometry("99001", *CommonParts::MakeGeometry("99001", {}));
        if (withDeformed)
            writer.AddGeometry("CRATE1-b8", *CommonParts::MakeGeometry("CRATE1-b8", {}));
        // The "other" geometry and texture are in every sheet, so a lookup has to go by name:
        // taking the first or sole entry would pick up the wrong piece.
        writer.AddGeometry("other", *CommonParts::MakeGeometry("other", {}));
        if (withDecoration)
            writer.AddTexture("70001_1", *CommonParts::MakeImage("70001_1", 8, 8, Engine::Color(1, 0, 0, 1)));
        writer.AddTexture("other", *CommonParts::MakeImage("other", 8, 8, Engine::Color(0, 1, 0, 1)));
        // Rotations are keyed by sheet and sticker number: here sticker 1 of "70001" is turned 90
        // degrees and sticker 2 180 degrees.
        writer.AddText("rotations.xml", CommonParts::RotationsXml({{"70001", "1", 90}, {"70001", "2", 180}}));
        writer.WriteTo(content / "api" / "v1" / "stickersheets" / sheetId);
    }

    std::filesystem::path content;
    std::shared_ptr<QUIBLib::Model> model;
    // Points at one of the bricks listed by model, so the fixture keeps model alongside it for the
    // whole test.
    QUIBLib::Brick* sticker = nullptr;
    std::shared_ptr<RecordingChecker> checker;
};

TEST_F(StickerDraftTest, TheSheetAndTheStickerDecorationAreRegisteredForPostProcessing)
{
    WriteSheet("sheetA", true, true, true);
    std::vector<std::shared_ptr<Asset>> registered;
    auto handle = Assets::AssetProcessorRegistry::OnRegister().Add([&](const std::shared_ptr<Asset>& asset)
                                                                   { registered.push_back(asset); });
    auto draft =
        std::make_shared<StickerDraft>(provider, std::pair<std::string, std::string>{"sheetA", ""}, sticker);
    const auto status = Load(draft);
    // The handler must go before the first ASSERT. A failed ASSERT returns from the test, and a
    // handler left behind would still refer to the destroyed local vector.
    Assets::AssetProcessorRegistry::OnRegister().Remove(handle);
    ASSERT_EQ(status, S::Complete);
    const auto& data = *draft->GetDataEntities();
    ASSERT_EQ(data.size(), 3u);
    // Order matters as well as content: the sheet comes first, then the decoration. The two
    // geometries at index 0 and 1 must not show up in the list.
    EXPECT_EQ(registered, (std::vector<std::shared_ptr<Asset>>{draft->StickerSheet(),
                                                               std::static_pointer_cast<Asset>(data[2])}));
}

TEST_F(StickerDraftTest, PullsDieCutDeformedStickerAndDecorationFromTheSheet)
{
    WriteSheet("sheetA", true, true, true);
    auto draft = std::make_shared<StickerDraft>(provider, std::pair<std::string, std::string>{"sheetA", ""}, sticker);
    // The sheet id is known from the constructor argument, before anything is loaded.
    EXPECT_EQ(draft->GetStickerSheetId(), "sheetA");
    EXPECT_EQ(draft->Progress(), 0.0f);
    ASSERT_EQ(Load(draft), S::Complete);
    EXPECT_EQ(draft->Progress(), 1.0f);
    // The number comes from the decoration "70001_1", whose part after the underscore is "1".
    EXPECT_EQ(draft->StickerNumber, "1");
    ASSERT_NE(draft->StickerSheet(), nullptr);
    EXPECT_EQ(draft->GetBaseEntities()->front(), draft->StickerSheet());

    const auto& data = *draft->GetDataEntities();
    ASSERT_EQ(data.size(), 3u);
    // The data entities have a fixed order that callers can index: die cut, deformed sticker,
    // decoration.
    auto dieCut = std::dynamic_pointer_cast<Assets::BrickGeometryAsset>(data[0]);
    auto deformed = std::dynamic_pointer_cast<Assets::BrickGeometryAsset>(data[1]);
    auto decoration = std::dynamic_pointer_cast<Assets::DecorationAsset>(data[2]);
    ASSERT_TRUE(dieCut && deformed && decoration);
    EXPECT_EQ(dieCut->Args.ID, "99001");
    // Compares with the sheet's own object: the asset has to hand out the geometry found in the
    // sheet, not one from elsewhere.
    EXPECT_EQ(dieCut->FbxGeometry, draft->StickerSheet()->GetStickerGeometry("99001"));
    EXPECT_EQ(deformed->Args.ID, "CRATE1-b8");
    EXPECT_EQ(decoration->Args.ID, "70001_1");
    EXPECT_EQ(decoration->Decoration, draft->StickerSheet()->GetStickerDeco("70001_1"));
    for (const auto& entity : data)
        EXPECT_TRUE(entity->IsComplete());
    EXPECT_TRUE(checker->errors.empty());

    float angle = 0.0f;
    EXPECT_TRUE(draft->GetLocalRotation("70001", "2", angle));
    EXPECT_EQ(angle, 180.0f);
    angle = 0.0f;
    // With a sheet loaded, an unknown sheet name or sticker number still counts as success and the
    // angle reads 0.
    EXPECT_TRUE(draft->GetLocalRotation("nosheet", "1", angle));
    EXPECT_EQ(angle, 0.0f);
    EXPECT_TRUE(draft->GetLocalRotation("70001", "7", angle));
    EXPECT_EQ(angle, 0.0f);
}

// Leaves out one piece per round and expects exactly one checker report and one warning in the
// log, both with the same text. The text in the table stops after an opening quote; the sheet id
// and closing quote are added per round, as in "... missing in sticker sheet 'sheet0'".
TEST_F(StickerDraftTest, MissingPiecesAreReportedAndFailTheDraft)
{
    struct Case
    {
        bool dieCut, deformed, decoration;
        const char* message;
    };
    const std::vector<Case> cases = {
        {false, true, true, "Diecut '99001' of sticker ID '1' missing in sticker sheet '"},
        {true, false, true, "Deformed sticker 'CRATE1-b8' of sticker ID '1' missing in sticker sheet '"},
        {true, true, false, "Sticker Deco '70001_1' of sticker ID '1' missing in sticker sheet '"},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        // Each round gets its own id (sheet0, sheet1, sheet2), so a sheet from an earlier round
        // can't supply the missing piece.
        const std::string sheetId = "sheet" + std::to_string(n++);
        SCOPED_TRACE(sheetId);
        WriteSheet(sheetId, c.dieCut, c.deformed, c.decoration);
        // Both records are emptied because the checks below count entries for this round alone.
        checker->errors.clear();
        memory->Clear();
        // The second half of the pair is "2" here, yet the expected message names just the first
        // half.
        auto draft = std::make_shared<StickerDraft>(provider, std::pair<std::string, std::string>{sheetId, "2"}, sticker);
        EXPECT_TRUE(HasFlag(Load(draft), S::FailedData));
        const std::string expected = std::string(c.message) + sheetId + "'";
        ASSERT_EQ(checker->errors.size(), 1u);
        EXPECT_EQ(checker->errors[0].first, ContentErrorType::Inconsistency);
        EXPECT_EQ(checker->errors[0].second, expected);
        const auto logged = LoggedContaining(expected);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].loggerName, "ModelSDK.Model");
        EXPECT_EQ(logged[0].level, Logging::LogLevel::Warn);
        // A missing piece keeps its slot, so the indices of the other two don't shift.
        ASSERT_EQ(draft->GetDataEntities()->size(), 3u);
    }
}

TEST_F(StickerDraftTest, AKnownSheetIsNotRequestedAgain)
{
    WriteSheet("sheetA", true, true, true);
    auto first = std::make_shared<StickerDraft>(provider, std::pair<std::string, std::string>{"sheetA", ""}, sticker);
    ASSERT_EQ(Load(first), S::Complete);
    // Gone from the content service: the second draft must use the sheet it is given.
    std::filesystem::remove(content / "api" / "v1" / "stickersheets" / "sheetA");
    // This constructor takes the loaded sheet itself instead of an id pair. Since the bundle is
    // deleted by now, a new request for it could not succeed.
    auto second = std::make_shared<StickerDraft>(provider, first->StickerSheet(), sticker);
    EXPECT_EQ(second->GetStickerSheetId(), "sheetA");
    ASSERT_EQ(Load(second), S::Complete);
    EXPECT_EQ(second->StickerSheet(), first->StickerSheet());
}

TEST_F(StickerDraftTest, NoSheetMeansNoRotations)
{
    auto draft = std::make_shared<StickerDraft>(provider, std::shared_ptr<Assets::StickerSheetAsset>(), sticker);
    float angle = 5.0f;
    // Without a sheet the call returns false and leaves the caller's value alone, hence the start
    // value of 5. That differs from a loaded sheet with no matching entry, which returns true.
    EXPECT_FALSE(draft->GetLocalRotation("70001", "1", angle));
    EXPECT_EQ(angle, 5.0f);
}

// The number is the text between the first and second underscore, or up to the end if there is no
// second: "s_12_a" gives "12". An empty field, a name without underscore and an empty name all
// give an empty string.
TEST(StickerNumber, IsTheSecondUnderscoreField)
{
    EXPECT_EQ(StickerDraft::StickerNumberOf("s_12_a"), "12");
    EXPECT_EQ(StickerDraft::StickerNumberOf("70001_1"), "1");
    EXPECT_EQ(StickerDraft::StickerNumberOf("a__b"), "");
    EXPECT_EQ(StickerDraft::StickerNumberOf("nounderscore"), "");
    EXPECT_EQ(StickerDraft::StickerNumberOf(""), "");
}

TEST_F(StickerDraftTest, AModelDraftWithProductAndModelIdsGivesStickerBricksTheirSheet)
{
    // The sheet id of a model's sticker brick: product, model and the sheet's own id.
    WriteSheet("70001_CRATE1_70001", true, true, true);
    auto draft = std::make_shared<ModelDraft>(
        provider, LoadMethod::WEB, FileUrl(SampleContent() / "products/70001/models/CRATE1.kordl"), "70001", "CRATE1",
        true);
    ASSERT_EQ(Load(draft), S::Complete);
    // The brick is looked up in the draft's own model, because the fixture's sticker belongs to a
    // separately parsed one.
    auto stickerDraft = std::dynamic_pointer_cast<StickerDraft>(draft->GetBrickDraft(
        [&]
        {
            for (auto* brick : draft->QuibModel->Bricks)
                if (brick->PersistentId == "CRATE1-b8")
                    return brick;
            // The cast gives both returns the type Brick*, which the deduced return type of the
            // lambda requires; a bare nullptr would not compile.
            return static_cast<QUIBLib::Brick*>(nullptr);
        }()));
    ASSERT_NE(stickerDraft, nullptr);
    EXPECT_EQ(stickerDraft->GetStickerSheetId(), "70001_CRATE1_70001");
    EXPECT_TRUE(stickerDraft->IsComplete());
    EXPECT_EQ(draft->BricksMap.size(), 8u);
    EXPECT_EQ(draft->GetDataEntities()->size(), 6u);
}

TEST_F(StickerDraftTest, ProductAndModelIdsThatAreNoPlainNameNeverReachTheAddress)
{
    WriteSheet("70001_CRATE1_70001", true, true, true);
    // The ids contain a parent path, a query mark, a backslash and a fragment mark, each of which
    // could change the address built from it. The product id stays "70001" throughout.
    for (const char* vxId : {"../CRATE1", "CRATE1?x=1", "a\\b", "x#y"})
    {
        SCOPED_TRACE(vxId);
        memory->Clear();
        auto draft = std::make_shared<ModelDraft>(
            provider, LoadMethod::WEB, FileUrl(SampleContent() / "products/70001/models/CRATE1.kordl"), "70001", vxId,
            true);
        Load(draft);
        EXPECT_TRUE(draft->IsFailed());
        // A sheet that can't be found would fail the draft too, so the log entry is what shows
        // that the id itself was turned down.
        EXPECT_EQ(LoggedContaining("Unsafe path from content rejected").size(), 1u);
        draft->CacheFailedAssets();
        EXPECT_EQ(draft->ErrorCode, ModelErrorLoadCode::BadBrickDownload);
    }
}

// Runs on the base fixture, so the provider is the one set up there and not the temporary tree.
// The checker therefore has to be installed and removed by the test itself.
TEST_F(DraftFixture, TheSampleStickerBricksLoadTheirPiecesThroughTheirModelDraft)
{
    // Every sample model with a sticker brick has its own sheet "70001_<model>_70001" in the
    // checked-in content, holding the die cut, the deformed sticker and the decoration.
    struct Case
    {
        const char* model;
        const char* stickerBrick;
    };
    auto checker = std::make_shared<RecordingChecker>();
    StickerDraft::ContentChecker = checker;
    struct ResetChecker
    {
        // A destructor does the reset because a failed ASSERT leaves the test early, and the
        // sticker fixture's TearDown doesn't run here.
        ~ResetChecker() { StickerDraft::ContentChecker = nullptr; }
    } resetChecker;
    for (const Case& c : {Case{"CRATE1", "CRATE1-b8"}, Case{"DOCK1", "DOCK1-b14"}, Case{"TUG1", "TUG1-b20"}})
    {
        SCOPED_TRACE(c.model);
        memory->Clear();
        checker->errors.clear();
        auto draft = std::make_shared<ModelDraft>(
            provider, LoadMethod::WEB,
            FileUrl(SampleContent() / "products/70001/models" / (std::string(c.model) + ".kordl")), "70001", c.model,
            true);
        EXPECT_EQ(Load(draft), S::Complete);
        ASSERT_TRUE(draft->QuibModel);
        QUIBLib::Brick* brick = nullptr;
        for (auto* candidate : draft->QuibModel->Bricks)
            if (candidate->PersistentId == c.stickerBrick)
                brick = candidate;
        ASSERT_NE(brick, nullptr);
        auto sticker = std::dynamic_pointer_cast<StickerDraft>(draft->GetBrickDraft(brick));
        ASSERT_NE(sticker, nullptr);
        EXPECT_EQ(sticker->GetStickerSheetId(), "70001_" + std::string(c.model) + "_70001");
        EXPECT_TRUE(sticker->IsComplete());
        EXPECT_EQ(sticker->StickerNumber, "1");
        ASSERT_NE(sticker->StickerSheet(), nullptr);

        const auto& data = *sticker->GetDataEntities();
        ASSERT_EQ(data.size(), 3u);
        auto dieCut = std::dynamic_pointer_cast<Assets::BrickGeometryAsset>(data[0]);
        auto deformed = std::dynamic_pointer_cast<Assets::BrickGeometryAsset>(data[1]);
        auto decoration = std::dynamic_pointer_cast<Assets::DecorationAsset>(data[2]);
        ASSERT_TRUE(dieCut && deformed && decoration);
        EXPECT_EQ(dieCut->Args.ID, "99001");
        // Checked for null first, as two null pointers would satisfy the comparison that follows.
        ASSERT_NE(dieCut->FbxGeometry, nullptr);
        EXPECT_EQ(dieCut->FbxGeometry, sticker->StickerSheet()->GetStickerGeometry("99001"));
        EXPECT_EQ(deformed->Args.ID, c.stickerBrick);
        ASSERT_NE(deformed->FbxGeometry, nullptr);
        EXPECT_EQ(deformed->FbxGeometry, sticker->StickerSheet()->GetStickerGeometry(c.stickerBrick));
        EXPECT_EQ(decoration->Args.ID, "70001_1");
        ASSERT_NE(decoration->Decoration, nullptr);
        EXPECT_EQ(decoration->Decoration, sticker->StickerSheet()->GetStickerDeco("70001_1"));
        for (const auto& entity : data)
            EXPECT_TRUE(entity->IsComplete());

        // Starts at -1 so that the expected 0 can only come from the call having written it.
        float angle = -1.0f;
        EXPECT_TRUE(sticker->GetLocalRotation("70001", "1", angle));
        EXPECT_EQ(angle, 0.0f);
        EXPECT_TRUE(checker->errors.empty());
        // This fragment is shared by the messages for all three pieces, so one search covers each
        // kind of missing piece.
        EXPECT_TRUE(LoggedContaining("missing in sticker sheet").empty());
    }
}

}  // namespace
