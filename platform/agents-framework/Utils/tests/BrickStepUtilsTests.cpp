/*
 * Checks the brick, step and sub-build helpers on small hand-made data. Bricks come from a fixture
 * whose arena makes them and their parts, while the step tests use plain local structs that carry
 * just the members the helpers read. The cases pin down what counts as the same brick, the same
 * step or the same multi-build, and how the root sub-build is reached from a nested one.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "instructions/Model/Model.h"
#include "platform/agents-framework/Utils/BrickStepUtils.h"

using namespace ZORVPlatform::Utils;
using VEXO::QUIBLib::Brick;
using VEXO::QUIBLib::Part;

namespace
{

class BrickUtilsTest : public ::testing::Test
{
protected:
    // Builds one part per inner list and one surface per colour in it, so {{21, 329}} is a single
    // part with two surfaces. The pointers come from the arena and must not outlive the fixture or
    // be deleted by a test.
    Brick* MakeBrick(std::vector<std::vector<int>> partColors, int design = 3001, std::string id = "b")
    {
        Brick* brick = arena.Make<Brick>();
        brick->Design = VEXO::QUIBLib::Identifier(design, std::string("1"));
        brick->PersistentId = id;
        for (const auto& colors : partColors)
        {
            Part* part = arena.Make<Part>();
            for (int color : colors)
            {
                VEXO::QUIBLib::SurfaceDescription s;
                s.ColorId = color;
                part->Surfaces.push_back(s);
            }
            brick->Parts.push_back(part);
        }
        return brick;
    }
    VEXO::QUIBLib::ModelArena arena;
};

// The first two bricks differ only in their second surface, so a check that looked at the first
// surface alone would fail here. A brick without parts and a null brick both give false.
TEST_F(BrickUtilsTest, GlowInTheDark)
{
    EXPECT_TRUE(SceneBrickExtensions::IsGlowInTheDark(MakeBrick({{21, 329}})));
    EXPECT_FALSE(SceneBrickExtensions::IsGlowInTheDark(MakeBrick({{21, 23}})));
    EXPECT_FALSE(SceneBrickExtensions::IsGlowInTheDark(MakeBrick({})));
    EXPECT_FALSE(SceneBrickExtensions::IsGlowInTheDark(nullptr));
}

TEST_F(BrickUtilsTest, GroupKeysAndComparer)
{
    // The four bricks vary one thing at a time: b differs from a in its id, otherColor in colour
    // and id, otherDesign in design while sharing the id "p1".
    Brick* a = MakeBrick({{21}}, 3001, "p1");
    Brick* b = MakeBrick({{21}}, 3001, "p2");
    Brick* otherColor = MakeBrick({{23}}, 3001, "p3");
    Brick* otherDesign = MakeBrick({{21}}, 3002, "p1");
    EXPECT_EQ(SceneBrickExtensions::GetGroupKey(*a, false), SceneBrickExtensions::GetGroupKey(*b, false));
    EXPECT_NE(SceneBrickExtensions::GetGroupKey(*a, false),
              SceneBrickExtensions::GetGroupKey(*otherColor, false));
    EXPECT_NE(SceneBrickExtensions::GetGroupKey(*a, false),
              SceneBrickExtensions::GetGroupKey(*otherDesign, false));

    // Unlike the group key, the comparer goes by the persistent id: a equals otherDesign despite
    // the design, but not b, which looks the same. Null equals nothing, not even null.
    SceneBrickEqualityComparer comparer;
    EXPECT_TRUE(comparer.Equals(a, otherDesign));
    EXPECT_FALSE(comparer.Equals(a, b));
    EXPECT_FALSE(comparer.Equals(nullptr, nullptr));
    EXPECT_FALSE(comparer.Equals(a, nullptr));
    // Bricks that compare equal must hash alike, or a hashed container would miss them.
    EXPECT_EQ(comparer.GetHashCode(a), comparer.GetHashCode(otherDesign));
}

// Stands in for a step in the matching helpers, which read these members by name.
struct Step
{
    std::string Id;
    std::string KordlId;
    std::string Name;
    std::string KordlName;
};

TEST(StepUtils, UniqueFormatAndMatching)
{
    // The text must end in "_M" followed by digits. The last marker decides: "a_M1_M2" passes,
    // while "a_M1_Mb" fails although an earlier marker has its digit.
    const std::pair<const char*, bool> forms[] = {{"s1_M1", true},  {"s1_M12", true},  {"s1_M", false},
                                                  {"s1_Mx", false}, {"a_M1_M2", true}, {"a_M1_Mb", false},
                                                  {"plain", false}};
    for (const auto& [text, unique] : forms)
    {
        EXPECT_EQ(StepInfoExtensions::IsUniqueFormat(text), unique) << text;
    }
    // Either id is accepted, the step's own or its KordlId. "s1_M0" fails although it shares the
    // stem "s1", so the stem of the asked id is not enough.
    const Step step{"s1_M1", "s1", "Step 1 (copy)", "Step 1"};
    EXPECT_TRUE(StepInfoExtensions::MatchesId(step, "s1"));
    EXPECT_TRUE(StepInfoExtensions::MatchesId(step, "s1_M1"));
    EXPECT_FALSE(StepInfoExtensions::MatchesId(step, "s1_M0"));
    EXPECT_TRUE(StepInfoExtensions::MatchesName(step, "Step 1"));
    const Step custom{"c7", "", "Custom", ""};
    EXPECT_TRUE(StepInfoExtensions::MatchesId(custom, "c7"));
    EXPECT_TRUE(StepInfoExtensions::MatchesName(custom, "Custom"));

    // The part before the marker is what counts: sb4_M1 and sb4_M2 belong together, as does the
    // unmarked sb4, but sb5_M1 does not.
    EXPECT_TRUE(SubBuildInfoExtensions::IsSameMultiBuild("sb4_M1", "sb4_M2"));
    EXPECT_TRUE(SubBuildInfoExtensions::IsSameMultiBuild("sb4", "sb4_M2"));
    EXPECT_FALSE(SubBuildInfoExtensions::IsSameMultiBuild("sb4_M1", "sb5_M1"));
}

struct SubBuild;
// Steps and sub-builds point at each other, hence the forward declaration. The links are plain
// pointers that own nothing.
struct BiStep
{
    const SubBuild* ParentSubBuild = nullptr;
    std::map<std::string, std::vector<int>> BrickConflicts;
};
// A sub-build without a parent step is a root. The methods wrap the fields because the helpers
// call them by these names.
struct SubBuild
{
    const BiStep* parentStep = nullptr;
    const BiStep* first = nullptr;
    bool IsRootSubBuild() const { return parentStep == nullptr; }
    const BiStep* FirstBiStep() const { return first; }
    const BiStep* ParentStep() const { return parentStep; }
};

TEST(StepUtils, RootSubBuildAndConflicts)
{
    SubBuild outer, middle, inner;
    // The sub-builds are declared first because the steps store their addresses. The chain runs
    // innerStep, inner, middleStep, middle, outerStep, outer, and ends there because outer has no
    // parent step.
    BiStep outerStep{&outer, {}}, middleStep{&middle, {}}, innerStep{&inner, {{"b1", {1}}}};
    middle.parentStep = &outerStep;
    inner.parentStep = &middleStep;
    inner.first = &innerStep;
    EXPECT_EQ(StepInfoExtensions::GetRootSubBuildOfStep<SubBuild>(&innerStep), &outer);
    EXPECT_EQ(StepInfoExtensions::GetRootSubBuild(&inner), &outer);
    EXPECT_EQ(StepInfoExtensions::GetRootSubBuild(&outer), &outer);
    // It has a parent step but no first step, and null is expected. outer has no first step
    // either, yet gives itself because it is already the root.
    SubBuild empty;
    empty.parentStep = &outerStep;
    EXPECT_EQ(StepInfoExtensions::GetRootSubBuild(&empty), nullptr);

    // Conflicts are keyed by brick id: innerStep has an entry for "b1" only, and outerStep has an
    // empty map.
    EXPECT_TRUE(SpecialElementsUtils::HasConflictingBricks(innerStep));
    EXPECT_TRUE(SpecialElementsUtils::HasConflictingBrick(innerStep, "b1"));
    EXPECT_FALSE(SpecialElementsUtils::HasConflictingBrick(innerStep, "b2"));
    EXPECT_FALSE(SpecialElementsUtils::HasConflictingBricks(outerStep));
}

}  // namespace
