/*
 * Checks how a product recipe becomes sub-models and how a timeline selection finds its
 * instruction. A recipe is parsed from the sample folder or built in memory, ReadDraftRecipe turns
 * it into a draft with one sub-model per instruction, and the test then attaches the instruction
 * document as KordlAsset by hand. That order matters: the experience, the paths and the end node
 * are all read from the attached document. The last test wraps the parsed instructions in infos
 * that point into the sub-model, so the sub-model has to outlive them. Expected values for product
 * 70001 and DOCK1 come from the sample files, so an edit there can require one here.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <locale>

#include "instructions/tests/FlowTestSupport.h"
#include "platform/loading/Product/SubModelToBuildingInstructionUtility.h"
#include "platform/loading/Product/SkuDraft.h"
#include "ProductTestSupport.h"

using namespace ZORVPlatform;
using namespace ProductTest;

// Ties go to the even neighbour: 4.5 gives 4 where rounding half up would give 5, and 5.5 gives 6.
// The cases also pin the limits of the two flags: 4 is young, 5 to 17 is neither, 18 is adult.
TEST(SkuDraft, SuitabilityAgeRoundsHalfToEven)
{
    struct Case
    {
        std::string from;
        int value;
        bool young;
        bool adult;
    };
    // Surrounding spaces and a single plus sign are accepted, hence " 4 " and "+4" at the end of
    // the table.
    for (const auto& c : std::vector<Case>{{"4.5", 4, true, false},
                                           {"5.5", 6, false, false},
                                           {"17.5", 18, false, true},
                                           {"6", 6, false, false},
                                           {"5", 5, false, false},   // the first age that is not young
                                           {"17", 17, false, false}, // the last age that is not adult
                                           {" 4 ", 4, true, false},
                                           {"+4", 4, true, false}})
    {
        const auto age = ParseSuitabilityAge(c.from);
        EXPECT_EQ(age.Value, c.value) << c.from;
        EXPECT_EQ(age.IsYoungBuilder, c.young) << c.from;
        EXPECT_EQ(age.IsAdultSKU, c.adult) << c.from;
    }
    // The whole text has to be one plain number. "4.5x" starts with a number but has a rest, "nan"
    // and "1e300" are readable as floating point yet fit no int, and "+-4" must not pass as -4
    // once its plus is taken off.
    for (const std::string bad : {"", "six", "4,5", "4.5x", "nan", "1e300", "+-4", "++4", "-+4", "+"})
        EXPECT_THROW(ParseSuitabilityAge(bad), RecipeFormatException) << bad;
}

TEST(SkuDraft, SuitabilityAgeIgnoresTheDeviceLocale)
{
    // A device whose culture writes decimals with a comma still reads "4.5" as four and a half.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // setlocale returns null and leaves the locale as it was when the requested one is not
    // installed. The earlier name was copied into a string first, because this call may overwrite
    // the buffer it was returned in.
    const bool switched = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    // EXPECT rather than ASSERT, so a failed check still reaches the call that puts the locale
    // back.
    EXPECT_EQ(ParseSuitabilityAge("4.5").Value, 4);
    EXPECT_THROW(ParseSuitabilityAge("4,5"), RecipeFormatException);
    // The locale belongs to the whole process, and GTEST_SKIP returns from the test, so the
    // restore has to come before it.
    std::setlocale(LC_ALL, previous.c_str());
    if (!switched)
        GTEST_SKIP() << "de_DE locale not installed; checked in the C locale only";
}

TEST(SkuDraft, RecipeGivesOneSubModelPerInstruction)
{
    const auto recipe = ProductRecipe::Parse(ReadFile(SampleDir() + "/products/70001/recipe.json"));
    // The recipe holds paths relative to the product, and the draft passes cover and option images
    // through this function: "media/TUG1.png" becomes the absolute address expected below.
    auto fullUrl = [](const std::string& path) { return "https://media.example/70001/" + path; };
    auto draft = ReadDraftRecipe(recipe, "70001", fullUrl);
    // ASSERT, because the first two sub-models are indexed right after.
    ASSERT_EQ(draft.SubModels.size(), recipe.BuildingInstructions.size());
    EXPECT_EQ(draft.Suitability.Value, 6);
    const auto& tug = *draft.SubModels[0];
    EXPECT_EQ(tug.VxId, "TUG1");
    EXPECT_EQ(tug.Index, 0);
    EXPECT_EQ(draft.SubModels[1]->Index, 1);
    EXPECT_EQ(tug.CoverUrl, "https://media.example/70001/media/TUG1.png");
    ASSERT_EQ(tug.RecipePaths.size(), 2u);
    EXPECT_EQ(tug.RecipePaths[0].ImageUrl, "https://media.example/70001/media/TUG1-bi2.png");
    // A recipe path is matched by its exact name, so the lower-case spelling on the next check
    // finds nothing.
    ASSERT_NE(tug.GetRecipePath("Harbour tug option B"), nullptr);
    EXPECT_EQ(tug.GetRecipePath("harbour tug option b"), nullptr);

    // The optional last argument replaces the styled theme of every sub-model, whatever the recipe
    // names.
    auto styled = ReadDraftRecipe(recipe, "70001", fullUrl, "https://styles.example/override.json");
    for (const auto& subModel : styled.SubModels)
        EXPECT_EQ(subModel->StyledThemeUrl, "https://styles.example/override.json");

    auto sku = MakeSkuInfo(draft, nullptr);
    EXPECT_EQ(sku->Id, "70001");
    EXPECT_EQ(sku->Suitability, 6);
    EXPECT_FALSE(sku->IsFourPlus);
}

TEST(SkuDraft, MissingRecipeValuesGetPlaceholders)
{
    // Only the id is filled in, so whatever else the sub-model shows is a default set by
    // ReadDraftRecipe.
    ProductRecipe recipe;
    Instruction instruction;
    instruction.Id = "abc1";
    recipe.BuildingInstructions = {instruction};
    auto draft = ReadDraftRecipe(recipe, "1", [](const std::string& s) { return s; });
    const auto& subModel = *draft.SubModels[0];
    // Ids are put in upper case: "abc1" becomes "ABC1".
    EXPECT_EQ(subModel.VxId, "ABC1");
    EXPECT_EQ(subModel.Revision, "Missing!");
    EXPECT_EQ(subModel.TargetPlatform, "Unknown");
    // A recipe without an age gives 0 and no error, unlike ParseSuitabilityAge with an empty text.
    // The young flag stays off although 4 would set it: an unknown age is not treated as a low
    // one.
    EXPECT_EQ(draft.Suitability.Value, 0);
    EXPECT_FALSE(draft.Suitability.IsYoungBuilder);
}

TEST(SkuDraft, NoContentAnswerMeansTheProductDoesNotExist)
{
    LogCapture log;
    VEXO::ModelSDK::Assets::JsonAsset recipe;
    struct Case
    {
        std::int64_t status;
        std::string popup;
    };
    // Of these statuses only 204 means an unknown product. 404, 500 and 0 all give the general
    // failure popup, so a wrong address or a dropped connection is not reported as a missing
    // product.
    for (const auto& c : std::vector<Case>{{204, "SkuDoesNotExistPopup"}, {404, "SkuFailedPopup"},
                                           {500, "SkuFailedPopup"}, {0, "SkuFailedPopup"}})
    {
        recipe.responseCode = c.status;
        EXPECT_EQ(FailedRecipeLoadException(recipe).PopUpId, c.popup) << c.status;
    }
    EXPECT_NE(log.All().find("The SKU does not exist"), std::string::npos);
}

TEST(SkuDraft, ProgressStaysBelowCompletion)
{
    // The value is clamped to the range 0 to 0.9, not scaled: 0.5 stays 0.5, where a factor of 0.9
    // would give 0.45. The value 1 is left for the finished load.
    EXPECT_FLOAT_EQ(DraftProgress(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(DraftProgress(1.0f), 0.9f);
    EXPECT_FLOAT_EQ(DraftProgress(-1.0f), 0.0f);
}

TEST(SkuDraft, CompletionNamesRootSubBuildsAndFillsPaths)
{
    const auto recipe = ProductRecipe::Parse(ReadFile(SampleDir() + "/products/70001/recipe.json"));
    auto draft = ReadDraftRecipe(recipe, "70001", [](const std::string& s) { return s; });
    for (const auto& subModel : draft.SubModels)
    {
        // Stands in for the download. CompleteSubModel works on the attached document, so this has
        // to come first; the files are named by the upper-case id.
        subModel->KordlAsset = XmlOf(ReadFile(SampleDir() + "/products/70001/models/" + subModel->VxId + ".kordl"));
        CompleteSubModel(*subModel);
        auto* experience = subModel->BuildingExperience();
        ASSERT_NE(experience, nullptr) << subModel->VxId;
        // Completion gives each root sub-build the id of its instruction.
        // SubModelToBuildingInstructionUtility later compares a selection with that root id.
        for (auto* instruction : experience->BuildingInstructions)
            EXPECT_EQ(instruction->RootSubBuild->PersistentId, instruction->PersistentId);
        EXPECT_FALSE(subModel->PathsForBIs.empty()) << subModel->VxId;
    }
}

// With an instruction graph every instruction is its own path, except a final end-on-a-high
// instruction too short to be one (fewer than two steps): it ends the path before it.
TEST(SkuDraft, AShortEndOnAHighInstructionGetsNoPath)
{
    // One and two steps lie on either side of the limit for the last instruction, B.
    for (const int steps : {1, 2})
    {
        SCOPED_TRACE(steps);
        SubModelInfo subModel;
        subModel.Name = "graph";
        // In each entry the number after the name is the step count, and the flag after it is set
        // for B alone, the end-on-a-high instruction. The second argument is the graph: a node for
        // each instruction and a link between them.
        subModel.KordlAsset = XmlOf(QuibTest::FlowDoc(
            {{"A", 2, false, false, {"b1"}}, {"B", steps, true, false, {"b2"}}},
            QuibTest::BiNode("A") + QuibTest::BiNode("B") + QuibTest::Dep("A", "B")));
        PathParser::PopulatePaths(subModel);
        // PathsForBIs is keyed by instruction address, so the lookups below work only because this
        // returns the same parsed objects that PopulatePaths used.
        auto* experience = subModel.BuildingExperience();
        ASSERT_NE(experience, nullptr);
        ASSERT_EQ(experience->BuildingInstructions.size(), 2u);
        auto* a = experience->BuildingInstructions[0];
        auto* b = experience->BuildingInstructions[1];
        // Checked with count first, as operator[] on the next check would insert an empty entry
        // for a missing key.
        ASSERT_TRUE(subModel.PathsForBIs.count(a));
        EXPECT_EQ(subModel.PathsForBIs[a], std::vector<VEXO::QUIBLib::SubBuild*>{a->RootSubBuild});
        // With one step B has no entry at all, not an empty one; with two steps it has its own.
        EXPECT_EQ(subModel.PathsForBIs.count(b), steps < 2 ? 0u : 1u);
    }
}

TEST(SkuDraft, TheEndOnAHighNodeAndViewComeFromTheGraphOnly)
{
    SubModelInfo graph;
    graph.KordlAsset = XmlOf(QuibTest::FlowDoc({{"A", 2, false, false, {"b1"}}, {"B", 2, true, false, {"b2"}}},
                                               QuibTest::BiNode("A") + QuibTest::BiNode("B") + QuibTest::Dep("A", "B")));
    auto* node = graph.GetEOAHBINode();
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->BI, nullptr);
    EXPECT_EQ(node->BI->PersistentId, "B");
    // The pair holds the step first and the view second, the reverse of the order in the method's
    // name. The step is the last one of the end-on-a-high instruction, here the second of B's two.
    const auto [step, view] = graph.GetEOAHViewAndStepInfo();
    ASSERT_NE(step, nullptr);
    EXPECT_NE(view, nullptr);
    EXPECT_EQ(step, node->BI->RootSubBuild->Steps.back());

    SubModelInfo plain;  // the sample's instruction files have no graph
    plain.KordlAsset = XmlOf(ReadFile(SampleDir() + "/products/70001/models/DOCK1.kordl"));
    EXPECT_EQ(plain.GetEOAHBINode(), nullptr);
    EXPECT_EQ(plain.GetEOAHViewAndStepInfo().first, nullptr);
    EXPECT_EQ(SubModelInfo().GetEOAHBINode(), nullptr);  // nothing to parse

    // A recipe path by a sub-build's name.
    plain.RecipePaths = {{"Dock option", "a.png"}};
    // The arena owns the sub-build, so it has to outlive the pointer used below.
    VEXO::QUIBLib::ModelArena arena;
    auto* named = arena.Make<VEXO::QUIBLib::SubBuild>(arena);
    // A sub-build without a name matches no recipe path; once it has the name "Dock option" the
    // same call finds one.
    EXPECT_EQ(plain.GetRecipePath(named), nullptr);
    named->Name = "Dock option";
    ASSERT_NE(plain.GetRecipePath(named), nullptr);
    EXPECT_EQ(plain.GetRecipePath(named)->ImageUrl, "a.png");
    // The cast selects the overload that takes a sub-build, which answers null with null.
    EXPECT_EQ(plain.GetRecipePath(static_cast<const VEXO::QUIBLib::SubBuild*>(nullptr)), nullptr);
}

// ---- choosing the building instruction of a timeline selection ----------------------------------

namespace
{
// Does nothing on purpose: the tests only compare which context object comes back.
class OneContext final : public DataModels::ITimelineContext
{
public:
    DataModels::TimelineData* GetTimelineData() const override { return nullptr; }
    std::shared_ptr<Directing::Timeline::StepCameraData> ComputeCameraData(DataModels::BiStep&, DataModels::ViewInfo&,
                                                                          Engine::Vector4, int, int) override
    {
        return nullptr;
    }
    void CleanupCameraProcessor() override {}
    void Cleanup() override {}
};

// Builds one info per instruction in the experience's order, so infos[1] belongs to instruction B.
// Each gets a context of its own, which lets a pointer comparison show whose context was returned.
// The infos keep raw pointers into the sub-model, whose document must already be attached.
SubModelToBuildingInstructionUtility::Infos InfosOf(SubModelInfo& subModel)
{
    SubModelToBuildingInstructionUtility::Infos infos;
    for (auto* instruction : subModel.BuildingExperience()->BuildingInstructions)
    {
        auto info = std::make_shared<DataModels::BuildingInstructionInfo>();
        info->BuildingInstruction = instruction;
        info->TimelineContexts = std::vector<std::shared_ptr<DataModels::ITimelineContext>>{std::make_shared<OneContext>()};
        infos.push_back(info);
    }
    return infos;
}
}  // namespace

TEST(SubModelToBuildingInstruction, TheGraphChoosesByIdThenByNameAndWithoutAGraphTheFirstIsTaken)
{
    using Utility = SubModelToBuildingInstructionUtility;
    SubModelInfo graph;
    graph.KordlAsset = XmlOf(QuibTest::FlowDoc({{"A", 1, false, false, {"b1"}}, {"B", 1, true, false, {"b2"}}},
                                               QuibTest::BiNode("A") + QuibTest::BiNode("B") + QuibTest::Dep("A", "B")));
    auto infos = InfosOf(graph);
    ASSERT_EQ(infos.size(), 2u);
    // Now the root's id differs from the instruction's own id "B", so a match on "root-of-B"
    // proves that the root's id is the one compared.
    infos[1]->BuildingInstruction->RootSubBuild->PersistentId = "root-of-B";
    const std::string nameOfB = infos[1]->BuildingInstruction->RootSubBuild->Name.value_or("");
    // The first row pairs B's id with the name "A" and still expects B: the id wins over the name.
    // The second falls back to the name. With a graph, a selection that matches nothing gives null
    // and not the first instruction, and empty texts match nothing either.
    const struct
    {
        const char* id;
        std::string name;
        int expected;  // index, -1: none
    } cases[] = {{"root-of-B", "A", 1}, {"unknown", nameOfB, 1}, {"unknown", "unknown", -1}, {"", "", -1}};
    for (const auto& c : cases)
    {
        const auto chosen = Utility::GetBuildingInstructionInfo(graph, infos, DataModels::TimelineSelectionFlags{c.id, c.name});
        EXPECT_EQ(chosen, c.expected < 0 ? nullptr : infos[static_cast<std::size_t>(c.expected)]) << c.id << " " << c.name;
    }
    EXPECT_EQ(Utility::GetRelevantTimelineContext(graph, infos, "root-of-B", ""), infos[1]->TimelineContexts->front());
    // Where the info lookup answers null, the context lookup throws.
    EXPECT_THROW(Utility::GetRelevantTimelineContext(graph, infos, "unknown", "unknown"), std::invalid_argument);
    // An instruction that is found but has no context is an error too. This empties B's list, so
    // it has to follow the check that reads its front.
    infos[1]->TimelineContexts->clear();
    EXPECT_THROW(Utility::GetRelevantTimelineContext(graph, infos, "root-of-B", ""), std::invalid_argument);

    SubModelInfo plain;  // no graph
    plain.KordlAsset = XmlOf(ReadFile(SampleDir() + "/products/70001/models/DOCK1.kordl"));
    auto plainInfos = InfosOf(plain);
    ASSERT_FALSE(plainInfos.empty());
    EXPECT_EQ(Utility::GetBuildingInstructionInfo(plain, plainInfos, "anything", "anything"), plainInfos.front());
    // Without a graph the first info is the answer, so an empty list leaves nothing to return and
    // throws.
    EXPECT_THROW(Utility::GetBuildingInstructionInfo(plain, {}, "", ""), std::invalid_argument);
}
