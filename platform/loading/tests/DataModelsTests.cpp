/*
 * Parses fixture files and inline JSON or XML into the product, theme, element, misc, enrichment
 * and global-data models, then checks what the accessors answer. The larger formats run through
 * one parameterised test, where a table row names a fixture file and the check that receives its
 * text. The remaining tests build small inputs in place to pin edge cases: bad values, nulls,
 * unknown names, copies and culture. State is local to a test except the current culture, which
 * one test changes and sets back before it ends.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

#include "engine/io/Culture.h"
#include <sstream>

#include "engine/scene/animation/Animator.h"
#include "platform/loading/DataModels/ElementsData.h"
#include "platform/loading/DataModels/Enrichment.h"
#include "platform/loading/DataModels/FranchiseData.h"
#include "platform/loading/DataModels/MiscData.h"
#include "platform/loading/DataModels/ProductRecipe.h"

using namespace ZORVPlatform;

namespace
{

// Reads in binary mode so the parser sees the file's bytes without newline translation. A file
// that can't be opened gives an empty string rather than an error; Parses asserts on that.
std::string Fixture(const std::string& name)
{
    std::ifstream in(std::string(ZORV_TEST_DIR) + "/fixtures/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Compares channel by channel with a tolerance of 0.01, because colours come from 8-bit values.
// One step is 1/255, about 0.004, so a channel one or two steps off still matches, while three
// steps (about 0.012) do not.
bool Near(const Engine::Color& a, const Engine::Color& b)
{
    return std::abs(a.r - b.r) < 0.01f && std::abs(a.g - b.g) < 0.01f && std::abs(a.b - b.b) < 0.01f &&
           std::abs(a.a - b.a) < 0.01f;
}

// One row of the table: name becomes the last part of the test's name, file is looked up under
// fixtures, and check receives the whole text.
struct FixtureCase
{
    const char* name;
    const char* file;
    std::function<void(const std::string&)> check;
};

// The checks return void, which the ASSERT macros need. A failed ASSERT leaves just the lambda,
// not the test body, so nothing that depends on its success may follow the call to check.
const FixtureCase kFixtures[] = {
    {"recipe", "recipe.json",
     [](const std::string& text)
     {
         const auto recipe = ProductRecipe::Parse(text);
         EXPECT_FALSE(recipe.Suitability.has_value());
         ASSERT_EQ(recipe.BuildingInstructions.size(), 2u);
         const auto& truck = recipe.BuildingInstructions[0];
         EXPECT_EQ(truck.VxId(), "AB-12");
         EXPECT_TRUE(truck.HasFullPortfolioEnrichment());
         EXPECT_EQ(truck.ModelImageMode, ImageMode::Dynamic);
         ASSERT_TRUE(truck.Paths.has_value());
         EXPECT_EQ((*truck.Paths)[0].ImageUrl, "a.png");
         const auto& trailer = recipe.BuildingInstructions[1];
         EXPECT_FALSE(trailer.HasFullPortfolioEnrichment());
         EXPECT_FALSE(trailer.Paths.has_value());
         // A present revision comes back as it is, while the other two accessors put a fixed text
         // in place of a missing value. Callers therefore get a printable string and can't tell a
         // missing maturity from one that reads "Missing!".
         EXPECT_EQ(trailer.RevisionOrMissing(), "3");
         EXPECT_EQ(trailer.MaturityOrMissing(), "Missing!");
         EXPECT_EQ(trailer.TargetPlatformOrUnknown(), "Unknown");
     }},
    {"theme", "theme.json",
     [](const std::string& text)
     {
         const auto theme = FranchiseData::FromJson(text);
         EXPECT_TRUE(Near(theme.PrimaryColor, Engine::Color(1, 0, 0, 1)));
         EXPECT_TRUE(Near(theme.SecondaryColor, Engine::Color(0, 1, 0, 128 / 255.0f)));
         EXPECT_TRUE(Near(theme.ProgressBarColor, Engine::Color::clear()));
         EXPECT_TRUE(Near(theme.ButtonOutlineColor, Engine::Color(0, 1, 0, 1)));
         EXPECT_TRUE(Near(theme.SideBarColor, Engine::Color::clear())) << "absent colours are transparent black";
         ASSERT_TRUE(theme.BackgroundTexture.has_value());
         EXPECT_EQ(theme.BackgroundTexture->WrapMode, "RepeatU");
         EXPECT_FLOAT_EQ(theme.EopOutlineThickness, 2.5f);
         // Written back, the colours keep their values.
         const auto again = FranchiseData::FromJson(theme.ToJson());
         // The secondary colour is the useful one to compare after the round trip: its alpha is
         // 128/255, about 0.5, so a writer that dropped alpha would give 1 and fail. An opaque
         // colour would hide that.
         EXPECT_TRUE(Near(again.SecondaryColor, theme.SecondaryColor));
     }},
    {"elements", "elements.json",
     [](const std::string& text)
     {
         auto data = ParseElementsData(text);
         ASSERT_TRUE(data);
         // Duplicate configuration and conflict ids: the first wins instead of failing the lookup.
         const auto* bricks = data->ConflictingElements.GetConflictingBricks("10001", "3001");
         ASSERT_NE(bricks, nullptr);
         ASSERT_EQ(bricks->size(), 1u);
         EXPECT_EQ((*bricks)[0].Id, "3002");
         // An id without conflicts gives a null pointer, not an empty list, so callers have to
         // test the pointer before they walk the bricks.
         EXPECT_EQ(data->ConflictingElements.GetConflictingBricks("10001", "4000"), nullptr);
         auto& alignment = data->AlignmentElements;
         auto* axle = alignment.GetBrick("32062");
         ASSERT_NE(axle, nullptr);
         EXPECT_EQ(axle->Type, BrickType::Axle);
         EXPECT_FLOAT_EQ(axle->VexoLength(), 0.8f);
         EXPECT_EQ(axle->Text, "0.8");
         EXPECT_FLOAT_EQ(alignment.GetBrick("32523")->VexoLength(), 2.5f);
         EXPECT_FLOAT_EQ(alignment.GetBrick("4519")->VexoLength(), 3.0f);
         EXPECT_EQ(alignment.GetBrick("87080"), nullptr) << "panels are not found by id";
         // The brick asked about is left out of its own result: for 32062 the list holds 4519
         // alone.
         auto others = alignment.GetConflictingBricks(*axle);
         ASSERT_TRUE(others.has_value());
         ASSERT_EQ(others->size(), 1u);
         EXPECT_EQ((*others)[0]->DesignId, "4519");
         EXPECT_EQ(data->SpecialElements.SpecialElementsList[0].PartsIds.size(), 2u);
     }},
    {"misc current", "misc_v2.json",
     [](const std::string& text)
     {
         const auto misc = MiscDataSubmodel::Read(text, "unused");
         // Ids are compared with case, so "BI-1" finds nothing. Member names in the same documents
         // are matched without case, and the two rules must stay apart.
         ASSERT_TRUE(misc.GetMiscDataForBuildingInstruction("bi-1"));
         EXPECT_FALSE(misc.GetMiscDataForBuildingInstruction("BI-1"));
         const auto step = misc.GetMiscDataForBuildingInstruction("bi-1")->paths->at(0)->GetMiscDataForStep("step_M1");
         ASSERT_TRUE(step);
         const auto& animations = *step->brickAnimationData;
         EXPECT_EQ(animations[0].AnimationDirection, AnimationDirection::Up);
         EXPECT_FLOAT_EQ(animations[0].Distance, 1.8f);
         EXPECT_EQ(animations[1].AnimationDirection, AnimationDirection::Up);
         EXPECT_FLOAT_EQ(animations[1].Distance, 3.0f);
         const auto& callout = *step->advCallouts;
         EXPECT_TRUE(callout.widgetPositionInWorldSpace) << "null keeps the authoring value";
         EXPECT_FALSE(callout.isWindowLinkedToButton) << "absent is false";
         EXPECT_FLOAT_EQ(callout.cameraPosition.z, 3.0f);
         // The loaded callout has a radius of 0 here, while one made by New() starts at 64.
         // Reading a document and authoring a new step thus have different starting values, and
         // merging them would change how documents load.
         EXPECT_EQ(callout.mainViewFocusAreas->focusAreaRadius, 0);
         EXPECT_EQ(AdvCalloutsStep::New().mainViewFocusAreas->focusAreaRadius, 64);
         const auto& line = (*step->lines)[0];
         EXPECT_EQ(line.style, LineStyle::Dot);
         EXPECT_TRUE(Near(line.color, Engine::Color(0, 1, 0, 1)));
         EXPECT_EQ(line.points->size(), 2u);
         EXPECT_EQ(callout.Clone().cameraPosition.y, 2.0f);
     }},
    {"misc previous", "misc_old.json",
     [](const std::string& text)
     {
         const auto misc = MiscDataSubmodel::Read(text, "first-bi");
         // The converted document reports version "2", so later code sees the current layout
         // whichever one was read.
         EXPECT_EQ(misc.version, "2");
         EXPECT_FALSE(misc.shouldAnimateBricks);
         const auto bi = misc.GetMiscDataForBuildingInstruction("first-bi");
         ASSERT_TRUE(bi);
         EXPECT_TRUE(bi->paths->at(0)->GetMiscDataForStep("s1")->shouldIgnoreStep);
     }},
    {"enrichment", "enrichment.json",
     [](const std::string& text)
     {
         auto doc = Enrichment::EnrichmentDataModel::Parse(text);
         ASSERT_TRUE(doc.StoryChoices.has_value());
         EXPECT_EQ(doc.StoryChoices->size(), 1u);
         ASSERT_TRUE(doc.Configuration.has_value());
         EXPECT_TRUE(doc.Configuration->LockProgression);
         EXPECT_TRUE(doc.Configuration->DisableZorvBagLogic);
         EXPECT_EQ(doc.Configuration->OverrideNPSCompletion, 100);
         ASSERT_TRUE(doc.Configuration->ColorTheme);
         EXPECT_TRUE(Near(doc.Configuration->ColorTheme->PrimaryColor, Engine::Color(1, 0, 0, 1)));
         ASSERT_EQ(doc.Paths.size(), 1u);
         const auto& story = doc.Paths[0].Story;
         ASSERT_EQ(story.size(), 4u);
         // Story holds its entries through a base pointer, so the cast proves that the reader
         // created the class matching the entry's type.
         auto* video = dynamic_cast<Enrichment::VideoMediaData*>(story[0].get());
         ASSERT_NE(video, nullptr);
         EXPECT_EQ(video->LinkType, Enrichment::LinkType::Before);
         EXPECT_FALSE(video->ShowCloseButton.has_value());
         EXPECT_EQ(video->GetTrackingId(), "Video-intro");
         ASSERT_EQ(video->Augmentations.size(), 3u);
         // The unread entry stays in the list as a null pointer and keeps its place: the size is
         // still 3 and the others remain at 1 and 2. Code that walks Augmentations has to skip
         // nulls.
         EXPECT_EQ(video->Augmentations[0], nullptr) << "an empty headline reads as none";
         EXPECT_NE(video->Augmentations[1], nullptr);
         EXPECT_NE(video->Augmentations[2], nullptr);
         // Asked twice on purpose: the second call must give the same id, so building it may not
         // append to or otherwise alter stored state.
         EXPECT_EQ(story[1]->GetTrackingId(), "b/c/d/");
         EXPECT_EQ(story[1]->GetTrackingId(), "b/c/d/");
         EXPECT_EQ(story[2]->GetTrackingId(), "BagOpening-2");
         auto* range = dynamic_cast<Enrichment::StepRangesData*>(story[3].get());
         ASSERT_NE(range, nullptr);
         EXPECT_EQ(range->GetStartStepUuid(), "u2");
         EXPECT_EQ(range->GetEndStepUuid(), "u3");
         // The middle part of the id is empty although GetStartStepUuid answers "u2" for the same
         // range. The tracking id is not composed from that accessor's result, so replacing one
         // with the other would change the ids reported.
         EXPECT_EQ(range->GetTrackingId(), "StepRanges--u3");
     }},
};

class FixtureTable : public ::testing::TestWithParam<FixtureCase>
{
};

TEST_P(FixtureTable, Parses)
{
    const std::string text = Fixture(GetParam().file);
    // Stops here when the fixture is missing or empty, so the failure points at the file and not
    // at a parser given no text.
    ASSERT_FALSE(text.empty());
    GetParam().check(text);
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name, and the names
// must be unique. Spaces are therefore replaced: "misc current" runs as
// Formats/FixtureTable.Parses/misc_current. A new row with a hyphen or dot in its name would need
// more handling here.
INSTANTIATE_TEST_SUITE_P(Formats, FixtureTable, ::testing::ValuesIn(kFixtures),
                         [](const auto& info)
                         {
                             std::string n = info.param.name;
                             for (char& c : n)
                             {
                                 if (c == ' ')
                                 {
                                     c = '_';
                                 }
                             }
                             return n;
                         });

TEST(HexStringColorConverter, ReadsAndWritesColourTexts)
{
    struct Case
    {
        const char* text;
        Engine::Color expected;
    };
    // The leading '#' is optional and alpha comes last, opaque when absent. In the short forms a
    // digit is doubled: "F008" expands to FF, 00, 00, 88, which gives red 1 and alpha 136/255,
    // about 0.53.
    const Case cases[] = {{"FF0000", {1, 0, 0, 1}},      {"#00FF0080", {0, 1, 0, 128 / 255.0f}},
                          {"", Engine::Color::clear()},  {"#F00", {1, 0, 0, 1}},
                          {"F008", {1, 0, 0, 0x88 / 255.0f}}};
    for (const auto& c : cases)
    {
        Engine::Color color;
        HexStringColorConverter{}.Read(Engine::Json(c.text), color, Engine::JsonConvert::Context());
        EXPECT_TRUE(Near(color, c.expected)) << c.text;
    }
    Engine::Color bad;
    // "nothex" has six characters, a valid length, so it is the digits that are refused. The
    // number 5 below fails on its JSON type instead; both surface as JsonException.
    EXPECT_THROW(HexStringColorConverter{}.Read(Engine::Json("nothex"), bad, Engine::JsonConvert::Context()),
                 Engine::JsonException);
    EXPECT_THROW(HexStringColorConverter{}.Read(Engine::Json(5), bad, Engine::JsonConvert::Context()),
                 Engine::JsonException);
    // Writing uses the eight-digit form without '#', even for an opaque colour. A document that
    // said "FF0000" is therefore written back as "FF0000FF", equal in value but not in text.
    EXPECT_EQ(HexStringColorConverter{}.Write(Engine::Color(1, 0, 0, 1), {}).get<std::string>(), "FF0000FF");
    EXPECT_EQ(HexStringColorConverter{}.Write(Engine::Color::clear(), {}).get<std::string>(), "");
}

TEST(FranchiseData, NoneAndEmptyNamesLoadTheDefaultTheme)
{
    for (const char* name : {"None", "none", ""})
    {
        EXPECT_EQ(FranchiseData::FromResources(name).ThemeName, "Default") << name;
    }
    // An unknown theme name throws instead of falling back to the default, and a name made of path
    // parts ends the same way. The fallback covers just the names in the loop above.
    EXPECT_THROW(FranchiseData::FromResources("NoSuchTheme"), std::runtime_error);
    EXPECT_THROW(FranchiseData::FromResources("../../etc/passwd"), std::runtime_error);
}

TEST(OutlineColorData, LumaAndHue)
{
    const OutlineColorData red(Engine::Color(1, 0, 0, 1));
    // Pure red has a luma equal to the red weight, 0.21, which isolates that one coefficient.
    EXPECT_FLOAT_EQ(red.lum, 0.21f);
    EXPECT_FLOAT_EQ(red.sat, 1.0f);
    // A channel may exceed 1: the result keeps red at 2.0 rather than clamping it, while alpha
    // stays 1.
    const auto bright = OutlineColorData::MakeColor(0.0f, 2.0f);
    EXPECT_FLOAT_EQ(bright.r, 2.0f);
    EXPECT_FLOAT_EQ(bright.a, 1.0f);
}

TEST(EnrichmentDataModel, RejectsUnknownTypesAndAcceptsEmptyConfiguration)
{
    // In order: a type name in the wrong case, an entry without a type, a wrong type name inside
    // an augmentation, an unreadable date, and a null for a flag. Nested errors are not swallowed;
    // they reach the caller of Parse as JsonException.
    const char* bad[] = {
        R"({"Paths":[{"Story":[{"Type":"video"}]}]})",
        R"({"Paths":[{"Story":[{"Url":"x"}]}]})",
        R"({"Paths":[{"Story":[{"Type":"Image","Augmentations":[{"Type":"headline"}]}]}]})",
        R"({"Updated":"not a date"})",
        R"({"DisableBags":null})",
    };
    for (const char* text : bad)
    {
        EXPECT_THROW(Enrichment::EnrichmentDataModel::Parse(text), Engine::JsonException) << text;
    }
    // An empty Configuration object still counts as present and takes its defaults, among them
    // DisablePathCardCheckmark as true. With no such member the optional stays empty, so the two
    // cases are distinct to a caller. A story choice carrying nothing but its node id is kept.
    auto doc = Enrichment::EnrichmentDataModel::Parse(R"({"Configuration":{},"StoryChoices":[{"ChoiceNodeUuid":"x"}]})");
    ASSERT_TRUE(doc.Configuration.has_value());
    EXPECT_TRUE(doc.Configuration->DisablePathCardCheckmark);
    EXPECT_EQ(doc.StoryChoices->size(), 1u);
    EXPECT_FALSE(Enrichment::EnrichmentDataModel::Parse("{}").Configuration.has_value());
}

TEST(GlobalDocuments, StickerRotationsAndPerformanceConfig)
{
    // The namespace prefix does not matter and the unknown element x is skipped. The same sheet
    // and sticker appear twice, 90 then 180, and the last one wins, unlike duplicate ids in the
    // elements data, where the first does.
    const auto rotations = ParseStickerRotations(std::string(
        R"(<r:rotations xmlns:r="urn:x"><r:s sheet="S1" sticker="a">90</r:s><r:s sheet="S1" sticker="a">180</r:s><x/></r:rotations>)"));
    EXPECT_EQ(rotations.at("S1").at("a"), 180);
    EXPECT_TRUE(ParseStickerRotations(std::nullopt).empty());
    // No document at all gives an empty map, but a present one must be well formed: another root
    // element, a missing sticker attribute or an angle that is not a whole number such as 4.5
    // throws.
    EXPECT_THROW(ParseStickerRotations(std::string("<other/>")), std::runtime_error);
    EXPECT_THROW(ParseStickerRotations(std::string(R"(<rotations><s sheet="a">x</s></rotations>)")),
                 std::runtime_error);
    EXPECT_THROW(ParseStickerRotations(std::string(R"(<rotations><s sheet="a" sticker="b">4.5</s></rotations>)")),
                 std::runtime_error);

    EXPECT_TRUE(ParseSkuPerformanceConfig(std::string()).empty());
    // A platform may be given by name or by number; here 0 answers for IPhonePlayer. The numbers
    // belong to the document format, so keep this mapping when the enum changes.
    const auto configs = ParseSkuPerformanceConfig(std::string(
        R"([{"SkuId":"1","Platforms":[{"Platform":"Android","Min":3,"Reduced":2},{"Platform":0,"Min":4}]}])"));
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(configs[0].GetMinRequiredMemoryInGb(Engine::RuntimePlatform::Android), 3);
    EXPECT_EQ(configs[0].GetMinRequiredMemoryInGb(Engine::RuntimePlatform::IPhonePlayer), 4);
    EXPECT_EQ(configs[0].GetReducedRequiredMemoryInGb(Engine::RuntimePlatform::Android), 2);
    // Empty text gives a null model here, whereas the performance config above gives an empty
    // list. Callers have to check the pointer before using it.
    EXPECT_EQ(ParseElementsData(std::string()), nullptr);
}

TEST(AlignmentBrick, LengthIsCultureIndependent)
{
    // German uses a comma as its decimal separator, so a length parsed with the current culture
    // would misread "4.5". The culture is shared by the tests in this process, hence the switch to
    // en-US afterwards.
    Engine::CultureInfo::SetCurrentCulture("de-DE");
    AlignmentBrick b;
    b.Text = "4.5";
    EXPECT_FLOAT_EQ(b.VexoLength(), 4.5f);
    EXPECT_EQ(b.Text, "4.5");
    Engine::CultureInfo::SetCurrentCulture("en-US");
    AlignmentBrick bad;
    bad.Text = "long";
    EXPECT_THROW(bad.VexoLength(), std::invalid_argument);
}

// The element models index their own lists on the first lookup. A copy made after that answers
// from its own lists, and the original, changed or gone, does not reach it.
TEST(ElementsData, ACopyAnswersFromItsOwnLists)
{
    auto data = ParseElementsData(std::string(
        R"({"ConflictingElements":{"Configurations":[{"Id":"default","Conflicts":[{"Id":"3001","Bricks":[{"Id":"3003"}]}]}]},)"
        R"("AlignmentElements":{"Axels":[{"DesignId":"32062","Text":"2"}],"Beams":[{"DesignId":"32523","Text":"3"}]}})"));
    ASSERT_TRUE(data);
    // These lookups come before the copies so that the indexes are already filled. Without them
    // the copies would start with nothing to inherit, and an index still pointing into the
    // original would go unnoticed.
    ASSERT_NE(data->ConflictingElements.GetConflictingBricks("", "3001"), nullptr);
    ASSERT_NE(data->ConflictingElements.Configurations[0].GetConflictingBricks("3001"), nullptr);
    ASSERT_NE(data->AlignmentElements.GetBrick("32062"), nullptr);

    ElementsData copy = *data;
    ConflictingElementsConfiguration configuration = data->ConflictingElements.Configurations[0];
    // Declared first and assigned on its own line so that copy assignment runs; an initialiser
    // would call the copy constructor, which the line for copy already covers.
    ElementsData assigned;
    assigned = *data;
    // The original is emptied, renamed and then destroyed. A copy whose index still led there
    // would return a cleared list, miss "32062", or touch freed memory.
    data->ConflictingElements.Configurations[0].Conflicts[0].Bricks.clear();
    data->AlignmentElements.Axels[0].DesignId = "other";
    data.reset();

    for (const ElementsData* model : {&copy, &assigned})
    {
        auto& conflicting = model->ConflictingElements;
        const auto* bricks = conflicting.GetConflictingBricks("", "3001");
        ASSERT_NE(bricks, nullptr);
        // Comparing addresses, not contents, shows that the answer lies in this model's own list.
        // An equal brick list held elsewhere would fail.
        EXPECT_EQ(bricks, &conflicting.Configurations[0].Conflicts[0].Bricks);
        ASSERT_EQ(bricks->size(), 1u);
        EXPECT_EQ(bricks->front().Id, "3003");
    }
    const auto* own = configuration.GetConflictingBricks("3001");
    EXPECT_EQ(own, &configuration.Conflicts[0].Bricks);
    // Not const this time, because GetBrick hands out pointers through which a brick can be
    // changed.
    for (ElementsData* model : {&copy, &assigned})
    {
        auto& alignment = model->AlignmentElements;
        EXPECT_EQ(alignment.GetBrick("32062"), &alignment.Axels[0]);
        EXPECT_EQ(alignment.GetBrick("32523"), &alignment.Beams[0]);
        // The combined list has a fixed order, axles before beams, and points at the stored bricks
        // instead of copying them.
        EXPECT_EQ(alignment.AllBricks(),
                  (std::vector<AlignmentBrick*>{&alignment.Axels[0], &alignment.Beams[0]}));
    }
}

TEST(AnimationCollection, PlaysEveryClipOnceBeforeRepeating)
{
    std::vector<std::shared_ptr<Engine::AnimationClip>> clips;
    for (int i = 0; i < 3; ++i)
    {
        clips.push_back(std::make_shared<Engine::AnimationClip>());
    }
    AnimationCollection collection(clips);
    // Three draws must give three different clips, in whatever order, and the second round shows
    // that the collection starts over once it is used up. With two clips drawn twice the set would
    // be smaller than 3.
    for (int round = 0; round < 2; ++round)
    {
        std::set<Engine::AnimationClip*> seen;
        for (int i = 0; i < 3; ++i)
        {
            seen.insert(collection.GetRandomClip().get());
        }
        EXPECT_EQ(seen.size(), 3u);
    }
    AnimationCollection empty;
    // With no clips to draw from, the result is a null pointer, not an exception.
    EXPECT_EQ(empty.GetRandomClip(), nullptr);
}

}  // namespace

// Members are matched without regard to case, so a null under another spelling of a member's
// name follows that member's rule, as under the exact name.
TEST(MiscDataNulls, ANullUnderAnotherSpellingFollowsTheMembersRule)
{
    const std::string text = R"({"id":"S","version":"2","buildingInstructions":[{"id":"bi","paths":[{"id":"p",
        "steps":[{"id":"s","advCallouts":{"WidgetPositionInWorldSpace":null,
                                          "MainViewFocusAreas":{"FocusAreaRadius":null}}}]}]}]})";
    const auto misc = MiscDataSubmodel::Read(text, "unused");
    ASSERT_TRUE(misc.GetMiscDataForBuildingInstruction("bi"));
    const auto step = misc.GetMiscDataForBuildingInstruction("bi")->paths->at(0)->GetMiscDataForStep("s");
    ASSERT_TRUE(step);
    ASSERT_TRUE(step->advCallouts);
    EXPECT_TRUE(step->advCallouts->widgetPositionInWorldSpace);
    ASSERT_TRUE(step->advCallouts->mainViewFocusAreas);
    // The null leaves the radius at 64, the value a callout from New() has, and not at 0.
    EXPECT_EQ(step->advCallouts->mainViewFocusAreas->focusAreaRadius, 64);
}

// The layout follows the text of "version": a string or a number with a text marks the current one,
// whose building instructions are read as they are; anything else the previous one, converted
// under the sub-model's first building instruction.
TEST(MiscDataVersion, ANonEmptyTextOfAnyNumberOrStringMarksTheCurrentLayout)
{
    struct Case
    {
        const char* version;  // the member's JSON value; none: no member
        bool current;
        const char* versionRead;
    };
    // The number 2.5 counts as current just as the text "2" does, and is read back as the text
    // "2.5". Rows that fall to the previous layout report "2", the version they are converted to.
    const Case cases[] = {
        {R"("2")", true, "2"}, {"2", true, "2"},     {"2.5", true, "2.5"},
        {R"("")", false, "2"}, {"null", false, "2"}, {nullptr, false, "2"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version ? c.version : "no member");
        std::string text = R"({"id":"S",)";
        if (c.version)
            text += std::string(R"("version":)") + c.version + ",";
        // The text holds both layouts at once, building instruction "bi" and top-level paths, so
        // the version alone decides which is used. The checks below are opposites: the current
        // layout finds "bi", the previous one "first-bi", never both.
        text += R"("buildingInstructions":[{"id":"bi","paths":[{"id":"p","steps":[{"id":"s"}]}]}],
                   "paths":[{"id":"old","steps":[{"id":"s","shouldIgnoreStep":true}]}]})";
        const auto misc = MiscDataSubmodel::Read(text, "first-bi");
        EXPECT_EQ(misc.GetMiscDataForBuildingInstruction("bi") != nullptr, c.current);
        EXPECT_EQ(misc.GetMiscDataForBuildingInstruction("first-bi") != nullptr, !c.current);
        EXPECT_EQ(misc.version, c.versionRead);
    }
}

// A brick's direction by name or number; one outside the seven directions, however it is written,
// reads as None (the brick is shown without moving) and is written back as "None".
TEST(MiscDataAnimationDirection, UnknownDirectionsInAnyFormReadAsNone)
{
    struct Case
    {
        const char* value;  // the member's JSON value
        AnimationDirection direction;
    };
    // Names match without case, and a number may also be written as 1.0 or inside quotes. The
    // valid numbers are 0 to 6, so 7 and -1 test both ends just outside the range.
    const Case cases[] = {
        {R"("Up")", AnimationDirection::Up},
        {R"("back")", AnimationDirection::Back},
        {"1", AnimationDirection::Up},
        {"1.0", AnimationDirection::Up},
        {R"("6")", AnimationDirection::Back},
        {"7", AnimationDirection::None},
        {"7.0", AnimationDirection::None},
        {R"("7")", AnimationDirection::None},
        {R"("-1")", AnimationDirection::None},
        {"-1", AnimationDirection::None},
        {R"("Sideways")", AnimationDirection::None},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        const std::string text =
            std::string(R"({"version":"2","buildingInstructions":[{"id":"bi","paths":[{"id":"p",)") +
            R"("steps":[{"id":"s","brickAnimationData":[{"BrickId":"b","AnimationDirection":)" + c.value +
            "}]}]}]}]}";
        const auto misc = MiscDataSubmodel::Read(text, "unused");
        const auto step = misc.GetMiscDataForBuildingInstruction("bi")->paths->at(0)->GetMiscDataForStep("s");
        ASSERT_TRUE(step && step->brickAnimationData);
        const auto& animation = step->brickAnimationData->at(0);
        EXPECT_EQ(animation.AnimationDirection, c.direction);
        // Writes the model out and parses it again to see the stored form: a direction goes back
        // as its name whatever form it came in. The input 1 becomes "Up", and 7 becomes "None", so
        // the unknown number is not kept.
        const auto written = Engine::ParseJson(misc.ToString());
        EXPECT_EQ(written["buildingInstructions"][0]["paths"][0]["steps"][0]["brickAnimationData"][0]
                         ["AnimationDirection"],
                  Engine::EnumToString(c.direction));
    }
}
