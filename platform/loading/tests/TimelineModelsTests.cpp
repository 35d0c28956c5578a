/*
 * Checks how a model tree of sub-builds and steps becomes a timeline: copies with suffixed ids,
 * lookups, brick sets, step flags, view states, visibility ranges and mesh cleanup. A typical test
 * builds a small model with ModelBuilder, wraps its root in a SubBuildInfo, which expands the tree
 * on construction, and then queries the resulting steps. The plain tests that make scene bricks
 * put objects into the shared SceneRuntime and reset it at their end, so that nothing carries over
 * into the next test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <type_traits>

#include "engine/scene/graphics/Mesh.h"
#include "modelsdk/Model/CompoundEntityInstance.h"
#include "modelsdk/Model/MaterialFactory.h"
#include "platform/loading/DataModels/Timeline/TimelineData.h"
#include "testing/SceneFixture.h"
#include "TimelineFixture.h"

using namespace ZORVPlatform::DataModels;
using namespace TimelineTest;
using VEXO::ModelSDK::Model::SceneBrick;

namespace
{

std::vector<std::string> IdsOf(const std::vector<ISubBuildInfo*>& subBuilds)
{
    std::vector<std::string> ids;
    for (const auto* s : subBuilds)
    {
        ids.push_back(s->Id());
    }
    return ids;
}

/// Root: r0 (brick b1); r1 mounts A twice, whose a1 mounts B three times (b0 brings b3); r2 mounts
/// X whose x0 mounts "Twin" (T1); r3 mounts another "Twin" (T2).
struct NestedModel
{
    // Declared first and therefore destroyed last: the timeline in data is built over model
    // objects that this builder's arena keeps.
    ModelBuilder m;
    SubBuild* root = nullptr;
    SubBuild* a = nullptr;
    SubBuild* b = nullptr;
    Step* r0 = nullptr;
    Step* a0 = nullptr;
    Brick* b1 = nullptr;
    Brick* b2 = nullptr;
    Brick* b2Copy = nullptr;
    TimelineData data;

    // The tree expands to 17 steps: four of the root, five in each of the two copies of A (a0, a1
    // and three times b0), two under X and one in T2.
    NestedModel()
    {
        root = m.NewSubBuild("root", "Root");
        r0 = m.AddStep(root, "v-r0");
        b1 = m.NewBrick("b1", 3001);
        m.In(r0, b1);
        Step* r1 = m.AddStep(root, "v-r1", "Mount A");
        a = m.NewSubBuild("A", "A");
        m.MountMultiBuild(r1, a, 2);
        a0 = m.AddStep(a, "v-a0");
        b2 = m.NewBrick("b2", 3002);
        b2Copy = m.NewBrick("b2c", 3002);
        m.In(a0, b2);
        // MultiBuilds[0] is the first repetition and becomes copy A_M1, while A_M0 uses the
        // master's own bricks. The map runs from the copy's brick to the master's, so b2 resolves
        // to b2Copy inside A_M1.
        r1->MultiBuilds[0]->Bricks = {b2Copy};
        r1->MultiBuilds[0]->BrickMap.TryAdd(b2Copy, b2);
        Step* a1 = m.AddStep(a, "v-a1");
        b = m.NewSubBuild("B", "B");
        m.MountMultiBuild(a1, b, 3);
        m.In(m.AddStep(b, "v-b0"), m.NewBrick("b3", 3003));
        Step* r2 = m.AddStep(root, "v-r2");
        SubBuild* x = m.NewSubBuild("X", "X");
        m.Mount(r2, x);
        SubBuild* t1 = m.NewSubBuild("T1", "Twin");
        m.Mount(m.AddStep(x, "v-x0"), t1);
        m.AddStep(t1, "v-t1");
        SubBuild* t2 = m.NewSubBuild("T2", "Twin");
        m.Mount(m.AddStep(root, "v-r3"), t2);
        m.AddStep(t2, "v-t2");

        // SubBuildInfo reads the tree in its constructor, so the mounts and repetitions must be in
        // place by now.
        data.RootSubBuilds.push_back(std::make_shared<SubBuildInfo>(nullptr, root, 0));
        AppendSteps(*data.RootSubBuilds[0], data.Steps);
    }
};

}  // namespace

// Each level of copying adds one suffix: copy 2 of B inside copy 1 of A is B_M1_M2. X, T1 and T2
// are mounted once, outside multi-builds, and keep their plain ids.
TEST(TimelineTree, MultiBuildCopiesGetTheirSuffixesOutermostFirst)
{
    NestedModel model;
    // Passing true keeps the root in the list. The order is depth first, so each copy of A is
    // followed by its own three copies of B.
    EXPECT_EQ(IdsOf(model.data.GetAllSubBuilds(true)),
              (std::vector<std::string>{"root", "A_M0", "B_M0_M0", "B_M0_M1", "B_M0_M2", "A_M1", "B_M1_M0", "B_M1_M1",
                                        "B_M1_M2", "X", "T1", "T2"}));
    const ISubBuildInfo* a1 = model.data.GetSubBuildByIdFromRoot("A_M1", -1);
    ASSERT_NE(a1, nullptr);
    // Id and Name both carry the suffix, while KordlId stays the id from the model, which the two
    // copies share.
    EXPECT_EQ(a1->Name(), "A_M1");
    EXPECT_EQ(a1->KordlId(), "A");
    EXPECT_EQ(a1->Multiplier(), 2);
    EXPECT_EQ(a1->MultibuildIndex(), 1);
    EXPECT_TRUE(a1->IsMultiBuild());
    EXPECT_FALSE(a1->IsRootSubBuild());

    // The suffixes read from left to right: copy 0 of A, then copy 2 of B inside it. The step's
    // multi-build data describes the innermost copy, hence index 2 of 3 and not index 0 of 2.
    const KordlStep* inner = model.data.GetStepById("v-b0_M0_M2", -1);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->KordlId, "v-b0");
    EXPECT_EQ(inner->Name, "v-b0_M0_M2");
    EXPECT_EQ(inner->GetFirstAncestorMultiBuildIndex(), 2);
    EXPECT_EQ(inner->FindParentMultiBuild()->Id(), "B_M0_M2");
    auto multiData = inner->GetMultiBuildData();
    ASSERT_NE(multiData, nullptr);
    EXPECT_EQ(multiData->Multiplier, 3);
    EXPECT_EQ(multiData->MultiBuildIndex, 2);

    const KordlStep* plain = model.data.GetStepById("v-r0", -1);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Id, "v-r0");
    // Outside multi-builds the answers are -1 and null, because index 0 already means the first
    // copy.
    EXPECT_EQ(plain->GetFirstAncestorMultiBuildIndex(), -1);
    EXPECT_EQ(plain->GetMultiBuildData(), nullptr);

    // The mounting step holds one entry per copy.
    const KordlStep* mountB = model.data.GetStepById("v-a1_M0", -1);
    ASSERT_EQ(mountB->SubBuilds.size(), 3u);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(mountB->SubBuilds[static_cast<size_t>(k)]->MultibuildIndex(), k);
        EXPECT_EQ(mountB->SubBuilds[static_cast<size_t>(k)]->Multiplier(), 3);
        // The three entries are separate sub-builds that share one parent step.
        EXPECT_EQ(mountB->SubBuilds[static_cast<size_t>(k)]->ParentStep(), mountB);
    }
    // Steps come depth first, a step's sub-builds before it.
    EXPECT_EQ(model.data.Steps.front()->Id, "v-r0");
    // A step comes after everything it mounts, so the steps of A_M0 follow r0 directly and r1
    // waits. Inside A_M0, a1 waits in the same way for its copies of B, which puts v-b0_M0_M0 at
    // position 2.
    EXPECT_EQ(model.data.Steps[1]->Id, "v-a0_M0");
    EXPECT_EQ(model.data.Steps[2]->Id, "v-b0_M0_M0");
}

// An id must match in full, suffixes included. The index is a second check against the innermost
// copy: v-b0_M0_M2 is found with 2 but not with 0, although its outer copy is 0.
TEST(TimelineTree, LookupsFollowTheMultiBuildIndexRule)
{
    NestedModel model;
    const TimelineData& d = model.data;
    struct Case
    {
        const char* id;
        int index;
        const char* expected;  // null: nothing found
    };
    const Case subBuildCases[] = {
        {"A", -1, nullptr},       // the plain Kordl id finds nothing inside multi-builds
        {"A_M0", -1, "A_M0"},     {"A_M1", 1, "A_M1"}, {"A_M1", 0, nullptr},
        {"A_M0", -2, nullptr},    // -2 never matches a sub-build
        {"root", 0, "root"},      {"B_M1_M2", 2, "B_M1_M2"}, {"T2", -1, "T2"},
    };
    for (const auto& c : subBuildCases)
    {
        const ISubBuildInfo* found = d.GetSubBuildByIdFromRoot(c.id, c.index);
        // A miss is turned into the text "none", so a null result is not dereferenced and a
        // failure prints something readable.
        EXPECT_EQ(found ? found->Id() : "none", c.expected ? c.expected : "none") << c.id << " " << c.index;
    }
    const Case stepCases[] = {
        {"v-a0_M1", -2, "v-a0_M1"},  // any negative index matches by id alone
        {"v-r0", 0, "v-r0"},         // outside multi-builds the index counts as 0
        {"v-r0", 1, nullptr},        {"v-b0_M0_M2", 2, "v-b0_M0_M2"}, {"v-b0_M0_M2", 0, nullptr},
        {"v-a0", -1, nullptr},
    };
    for (const auto& c : stepCases)
    {
        const KordlStep* found = d.GetStepById(c.id, c.index);
        EXPECT_EQ(found ? found->Id : "none", c.expected ? c.expected : "none") << c.id << " " << c.index;
    }
    EXPECT_EQ(d.GetStepByName("v-a0_M1", 1)->Id, "v-a0_M1");
    // Both copies of A come from this one model sub-build; the lookup by model object returns the
    // first of them.
    EXPECT_EQ(d.GetSubBuildInfo(model.a)->Id(), "A_M0");
    EXPECT_EQ(d.GetSubBuildInfo(nullptr), nullptr);
}

// T1 sits two mounts below the root, inside X, and T2 one mount below. Depth first goes into X,
// mounted by r2, before it reaches r3 and so meets T1. Breadth first finishes the root's own
// mounts before it goes deeper and so meets T2.
TEST(TimelineTree, BreadthFirstNameSearchPrefersTheNearerSubBuild)
{
    NestedModel model;
    EXPECT_EQ(model.data.GetSubBuildByNameFromRootDF("Twin", -1)->Id(), "T1");
    EXPECT_EQ(model.data.GetSubBuildByNameFromRootBF("Twin", -1)->Id(), "T2");
    EXPECT_EQ(model.data.GetSubBuildByNameFromRootBF("Twin", -2), nullptr);
    EXPECT_EQ(model.data.GetSubBuildByNameFromRootBF("B_M1_M1", 1)->Id(), "B_M1_M1");
}

TEST(TimelineTree, SubBuildQueries)
{
    NestedModel model;
    ISubBuildInfo* b = model.data.GetSubBuildByIdFromRoot("B_M0_M1", -1);
    // Two levels down: the name of the root step that mounts its parent.
    EXPECT_EQ(b->RootSubBuildName(), "Mount A");
    // The root is mounted nowhere, so its answer is the name of its own first step.
    EXPECT_EQ(model.data.FirstRootSubBuild()->RootSubBuildName(), "v-r0");
    ISubBuildInfo* a0 = model.data.GetSubBuildByIdFromRoot("A_M0", -1);
    // The ids include those of nested sub-builds. The three copies of B inside A_M0 each bring
    // design 3003, yet it is listed once.
    EXPECT_EQ(a0->GetBricksDesignIds(), (std::vector<std::string>{"3002", "3003"}));

    // A_M0 has two steps of its own, a0 and a1; the steps of B are not among them, so nothing lies
    // between the two. A step from another sub-build gives empty lists in both directions.
    const auto& steps = a0->Steps();
    EXPECT_TRUE(a0->GetPreviousSteps(steps.front().get()).empty());
    EXPECT_TRUE(a0->GetNextSteps(steps.back().get()).empty());
    EXPECT_EQ(a0->GetNextSteps(steps.front().get()), std::vector<KordlStep*>{steps.back().get()});
    const KordlStep* foreign = model.data.GetStepById("v-r0", -1);
    EXPECT_TRUE(a0->GetPreviousSteps(foreign).empty());
    EXPECT_TRUE(a0->GetNextSteps(foreign).empty());

    // Scene bricks are computed once and kept until reset; the "from now on" set is a fresh copy.
    ModelBuilder m;
    SceneBrick* s1 = MakeSceneBrick(m.NewBrick("x", 1));
    SceneBrick* s2 = MakeSceneBrick(m.NewBrick("y", 2));
    // The first query stores a set with s1. The later s2 stays invisible until ResetSceneBricks,
    // so code that fills a step's bricks after a read has to reset the sub-build before it reads
    // again.
    steps.front()->Bricks.insert(s1);
    EXPECT_EQ(a0->GetSceneBricks().size(), 1u);
    steps.back()->BricksInSubBuilds.insert(s2);
    EXPECT_EQ(a0->GetSceneBricks().size(), 1u);
    a0->ResetSceneBricks();
    EXPECT_EQ(a0->GetSceneBricks().items(), (std::vector<SceneBrick*>{s1, s2}));
    SceneBrickSet fresh = a0->GetSceneBricksToBeIntroducedFromNowOn(nullptr, {});
    // A scene brick without a model brick is enough here, as the check that follows looks just at
    // the size of the stored set.
    fresh.insert(MakeSceneBrick(nullptr));
    EXPECT_EQ(a0->GetSceneBricks().size(), 2u);
    // The second argument names bricks to leave out: s1 drops away and s2 remains.
    EXPECT_EQ(a0->GetSceneBricksToBeIntroducedFromNowOn(nullptr, {s1}).items(), std::vector<SceneBrick*>{s2});
    // For the last step the answer is s2, which that step holds through its sub-builds; s1 belongs
    // to the step before and is not in it.
    EXPECT_EQ(a0->GetSceneBricksAlreadyIntroduced(*steps.back(), nullptr).items(), std::vector<SceneBrick*>{s2});

    ModelBuilder lone;
    TimelineData single;
    SubBuild* only = lone.NewSubBuild("only", "Only");
    lone.AddStep(only, "v-only");
    single.RootSubBuilds.push_back(std::make_shared<SubBuildInfo>(nullptr, only, 0));
    // Passing false leaves the root out, and this root mounts nothing, so the list is empty.
    EXPECT_TRUE(single.GetAllSubBuilds(false).empty());
    Engine::SceneRuntime::Instance().Reset();
}

// A step's scene bricks refer to the master's model bricks; the actual bricks are those that stand
// for them in the step's own copy. Copy 1 finds b2Copy through its repetition's map, and copy 0 is
// the master and gives b2 itself. A step outside multi-builds gives nothing, even when it holds
// the brick.
TEST(TimelineTree, ActualBricksResolveThroughTheCopiesMaps)
{
    NestedModel model;
    SceneBrick* master = MakeSceneBrick(model.b2);
    KordlStep* copy1 = model.data.GetStepById("v-a0_M1", -1);
    KordlStep* copy0 = model.data.GetStepById("v-a0_M0", -1);
    copy1->Bricks.insert(master);
    copy0->Bricks.insert(master);
    EXPECT_EQ(copy1->GetMultiBuildActualBricks(), std::vector<Brick*>{model.b2Copy});
    EXPECT_EQ(copy0->GetMultiBuildActualBricks(), std::vector<Brick*>{model.b2});
    KordlStep* outside = model.data.GetStepById("v-r0", -1);
    outside->Bricks.insert(master);
    EXPECT_TRUE(outside->GetMultiBuildActualBricks().empty());

    // Maps that lead in a circle end the walk instead of looping.
    ModelBuilder m;
    SubBuild* s = m.NewSubBuild("s", "S");
    Step* step = m.AddStep(s, "v-s");
    Brick* x = m.NewBrick("x", 1);
    Brick* y = m.NewBrick("y", 2);
    auto* circle = m.arena->Make<MultiBuild>();
    circle->BrickMap.TryAdd(x, y);
    circle->BrickMap.TryAdd(y, x);
    // The circular repetition is handed straight to the step and is not mounted in the model, so
    // this case skips the expansion by SubBuildInfo.
    KordlStep looped(nullptr, step, {std::make_shared<MultiBuildInfo>(circle, 1, 2)});
    looped.Bricks.insert(MakeSceneBrick(y));
    const auto resolved = looped.GetMultiBuildActualBricks();
    ASSERT_EQ(resolved.size(), 1u);
    // Either brick will do, because the place where the walk stops is left open. What counts is
    // that it ends with one result.
    EXPECT_TRUE(resolved[0] == x || resolved[0] == y);
    Engine::SceneRuntime::Instance().Reset();
}

TEST(TimelineTree, AStepWithTooFewRepetitionsIsRefused)
{
    ModelBuilder m;
    SubBuild* root = m.NewSubBuild("root", "Root");
    Step* step = m.AddStep(root, "v");
    SubBuild* multi = m.NewSubBuild("M", "M");
    m.MountMultiBuild(step, multi, 3);
    // Three copies need two repetitions. The step now lists one while the sub-build still lists
    // two, and the constructor has to refuse this rather than build a copy that has no repetition.
    step->MultiBuilds.pop_back();
    EXPECT_THROW(SubBuildInfo(nullptr, root, 0), std::invalid_argument);
}

// A step that mounts two multi-builds lists the repetitions of both; each copy maps its bricks
// through a repetition of its own sub-build, whichever order the step lists them in.
TEST(TimelineTree, EachMultiBuildOfAStepTakesItsOwnRepetitions)
{
    for (const bool secondListedFirst : {false, true})
    {
        SCOPED_TRACE(secondListedFirst ? "B's repetition listed first" : "A's repetition listed first");
        ModelBuilder m;
        SubBuild* root = m.NewSubBuild("root", "Root");
        Step* mount = m.AddStep(root, "v-mount");
        SubBuild* a = m.NewSubBuild("A", "A");
        SubBuild* b = m.NewSubBuild("B", "B");
        m.MountMultiBuild(mount, a, 2);
        m.MountMultiBuild(mount, b, 3);
        if (secondListedFirst)
        {
            // Turns the order A1, B1, B2 into B1, B2, A1. The two repetitions of B keep their
            // relative order and still line up with b->MultiBuilds, which the expectations below
            // rely on.
            std::rotate(mount->MultiBuilds.begin(), mount->MultiBuilds.begin() + 1, mount->MultiBuilds.end());
        }
        Brick* aBrick = m.NewBrick("a", 3001);
        Brick* bBrick = m.NewBrick("b", 3002);
        m.In(m.AddStep(a, "v-a"), aBrick);
        m.In(m.AddStep(b, "v-b"), bBrick);
        // Keyed by the repetition itself, so that the expected brick can be looked up whatever
        // position the rotation gave it.
        std::map<const MultiBuild*, Brick*> copyBrick;
        int n = 0;
        for (MultiBuild* repetition : mount->MultiBuilds)
        {
            Brick* master = repetition->Master == a ? aBrick : bBrick;
            // The copy shares the master's design number but has its own id and address, so the
            // pointer comparison below can tell the two apart.
            Brick* copy = m.NewBrick("copy" + std::to_string(n++), master->Design.Id);
            repetition->Bricks = {copy};
            repetition->BrickMap.TryAdd(copy, master);
            copyBrick[repetition] = copy;
        }

        TimelineData data;
        // Comes after the loop so that the repetitions already have their brick maps when the tree
        // is expanded.
        data.RootSubBuilds.push_back(std::make_shared<SubBuildInfo>(nullptr, root, 0));
        AppendSteps(*data.RootSubBuilds[0], data.Steps);
        SceneBrick* aScene = MakeSceneBrick(aBrick);
        SceneBrick* bScene = MakeSceneBrick(bBrick);
        // Copy 0 expects the master's own brick, and copy k expects the brick of repetition k - 1
        // of the same sub-build. So v-b_M2 goes through b->MultiBuilds[1], although that
        // repetition sits at index 2 or 1 in the step's list, depending on the rotation.
        const struct
        {
            const char* id;
            SceneBrick* brick;
            Brick* expected;
        } cases[] = {
            {"v-a_M0", aScene, aBrick},
            {"v-a_M1", aScene, copyBrick[a->MultiBuilds[0]]},
            {"v-b_M0", bScene, bBrick},
            {"v-b_M1", bScene, copyBrick[b->MultiBuilds[0]]},
            {"v-b_M2", bScene, copyBrick[b->MultiBuilds[1]]},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.id);
            KordlStep* step = data.GetStepById(c.id, -1);
            ASSERT_NE(step, nullptr);
            step->Bricks.insert(c.brick);
            EXPECT_EQ(step->GetMultiBuildActualBricks(), std::vector<Brick*>{c.expected});
        }
        Engine::SceneRuntime::Instance().Reset();
    }
}

// Multi-builds inside multi-builds multiply: 40 levels of two copies each are a few lines of a
// model file but 2^40 steps. Such a tree is refused before any copy is made; one that reaches
// the step limit exactly is built.
TEST(TimelineTree, CopiesInsideCopiesPastTheStepLimitAreRefused)
{
    // Builds a chain in which each level has one step that mounts the next level the given number
    // of times; the innermost sub-build holds a single leaf step. The objects belong to the
    // builder passed in, so it must outlive the returned root.
    auto chain = [](ModelBuilder& m, int levels, int copies)
    {
        SubBuild* root = m.NewSubBuild("root", "Root");
        SubBuild* at = root;
        for (int level = 0; level < levels; ++level)
        {
            Step* step = m.AddStep(at, "v" + std::to_string(level));
            SubBuild* inner = m.NewSubBuild("s" + std::to_string(level), "S" + std::to_string(level));
            m.MountMultiBuild(step, inner, copies);
            at = inner;
        }
        m.AddStep(at, "leaf");
        return root;
    };
    ModelBuilder deep;
    EXPECT_THROW(SubBuildInfo(nullptr, chain(deep, 40, 2), 0), std::invalid_argument);

    // One step per level and copies of the rest: 1 + 2 * (1 + 2 * ...) steps, 2^17 - 1 for 16
    // levels, past the limit; 2^16 - 1 for 15 levels, within it.
    ModelBuilder over;
    EXPECT_THROW(SubBuildInfo(nullptr, chain(over, 16, 2), 0), std::invalid_argument);
    ModelBuilder within;
    SubBuildInfo built(nullptr, chain(within, 15, 2), 0);
    std::vector<std::shared_ptr<KordlStep>> steps;
    AppendSteps(built, steps);
    // With the leaves counted, 15 levels have 1 + 2 + 4 + ... + 2^15 steps, which is 65535.
    EXPECT_EQ(steps.size(), (std::size_t{1} << 16) - 1);
    EXPECT_LE(steps.size(), SubBuildInfo::MaxSteps);

    // A step that lists many copies side by side is counted alike.
    ModelBuilder wide;
    SubBuild* root = wide.NewSubBuild("root", "Root");
    Step* mount = wide.AddStep(root, "mount");
    SubBuild* copied = wide.NewSubBuild("c", "C");
    wide.AddStep(copied, "one");
    wide.AddStep(copied, "two");
    // Each copy brings two steps, so MaxSteps / 2 copies use up an even limit by themselves and
    // the mounting step goes one past it. There is no nesting here, which shows that the limit is
    // on the number of steps and not on depth.
    wide.MountMultiBuild(mount, copied, static_cast<int>(SubBuildInfo::MaxSteps / 2));
    EXPECT_THROW(SubBuildInfo(nullptr, root, 0), std::invalid_argument);
}

// Behaviours are recognised by name, and rightVsWrong also needs views to go with it: it takes
// effect on the step with two extra views but not on the step with one.
TEST(KordlStepFlags, BehavioursAndViews)
{
    ModelBuilder m;
    SubBuild* root = m.NewSubBuild("root", "Root");
    Step* rvw1 = m.AddStep(root, "one-extra");
    rvw1->Behaviors.push_back(Beh("rightVsWrong"));
    m.AddNamedView(rvw1, rvw1->ExtraViews, "e1");
    Step* rvw2 = m.AddStep(root, "two-extra");
    rvw2->Behaviors.push_back(Beh("rightVsWrong"));
    m.AddNamedView(rvw2, rvw2->ExtraViews, "e1");
    m.AddNamedView(rvw2, rvw2->ExtraViews, "e2");
    m.AddNamedView(rvw2, rvw2->EndOnHighViews, "eoh");
    Step* real = m.AddStep(root, "real");
    m.AddNamedView(real, real->RealSizeViews, "rs");
    Step* custom = m.AddStep(root, "custom");
    custom->Behaviors.push_back(Beh("basicCustomization"));
    custom->Behaviors.push_back(Beh("noEOP"));
    custom->Behaviors.push_back(Beh("skipAllTransition"));
    m.AddNamedView(custom, custom->ExtraViews, "c1");

    SubBuildInfo info(nullptr, root, 0);
    const auto& steps = info.Steps();
    EXPECT_FALSE(steps[0]->HasRightVsWrong);
    EXPECT_FALSE(steps[0]->HasFmp());
    EXPECT_TRUE(steps[1]->HasRightVsWrong);
    EXPECT_TRUE(steps[1]->HasFmp());
    std::vector<std::string> allMain;
    // The main view comes first, then the extra views, then the end-on-high ones, with the extra
    // views in model order.
    for (const auto& view : steps[1]->AllMainViews())
    {
        allMain.push_back(*view->PersistentId());
    }
    EXPECT_EQ(allMain, (std::vector<std::string>{"two-extra", "e1", "e2", "eoh"}));
    EXPECT_EQ(steps[1]->EndOnHighViews[0]->Type, ViewType::EndOnHigh);

    // A real-size view takes the place of the normal main view. MainView, CurrentView and the head
    // of AllMainViews therefore give "rs" and not the step's own view id "real".
    EXPECT_TRUE(steps[2]->HasAlignmentValidation);
    EXPECT_EQ(*steps[2]->MainView->PersistentId(), "rs");
    EXPECT_EQ(steps[2]->CurrentView, steps[2]->MainView);
    EXPECT_EQ(steps[2]->MainView->Type, ViewType::RealSize);
    EXPECT_EQ(*steps[2]->AllMainViews().front()->PersistentId(), "rs");

    // One step can carry several behaviours, and each is found. skipAllTransition does not switch
    // on SkipCameraTransition, which is a flag of its own.
    EXPECT_TRUE(steps[3]->HasCustomization());
    EXPECT_TRUE(steps[3]->DontShowEop());
    EXPECT_TRUE(steps[3]->SkipAllTransition());
    EXPECT_FALSE(steps[3]->SkipCameraTransition());
}

TEST(KordlStepEop, MadeOnFirstReadAndOverridable)
{
    ModelBuilder m;
    SubBuild* root = m.NewSubBuild("root", "Root");
    m.AddStep(root, "v");
    Step* withSub = m.AddStep(root, "w");
    m.Mount(withSub, m.NewSubBuild("child", "Child"));
    SubBuildInfo info(nullptr, root, 0);
    KordlStep& step = *info.Steps()[0];

    // This first read fixes the list while the step has no bricks. The two inserted below do not
    // enter it, and HasEopContent agrees with the stored empty list.
    auto early = step.EopBricks();  // read before the builder fills the bricks
    SceneBrick* brick = MakeSceneBrick(m.NewBrick("b", 1));
    SceneBrick* extra = MakeSceneBrick(m.NewBrick("e", 2));
    step.Bricks.insert(brick);
    step.ExtraBricks.insert(extra);
    EXPECT_TRUE(step.EopBricks()->empty());
    EXPECT_FALSE(step.HasEopContent());
    EXPECT_TRUE(info.Steps()[1]->HasEopContent());  // a sub-build is content

    // A second timeline step over the same model step has no stored list yet. Its bricks are
    // filled before the first read, so the list holds them, Bricks ahead of ExtraBricks.
    KordlStep fresh(nullptr, root->Steps[0]);
    fresh.Bricks.insert(brick);
    fresh.ExtraBricks.insert(extra);
    auto list = fresh.EopBricks();
    EXPECT_EQ(*list, (std::vector<SceneBrick*>{brick, extra}));
    EXPECT_TRUE(fresh.HasEopContent());
    // The override empties the list that was handed out earlier and gives the new one on the next
    // call. Whoever kept the old pointer sees an empty list and not outdated bricks, and has to
    // call EopBricks again to get the replacement.
    fresh.OverrideEopBricks({extra});
    EXPECT_TRUE(list->empty());
    EXPECT_EQ(*fresh.EopBricks(), std::vector<SceneBrick*>{extra});
    Engine::SceneRuntime::Instance().Reset();
}

TEST(TimelineSteps, MultiBuildDataAndCallouts)
{
    // Answers null to both questions, so a step that consults its experience data shows it by
    // going from a real result to null.
    class FixedData final : public IExperienceData
    {
    public:
        ISubBuildInfo* FindParentMultiBuild() const override { return nullptr; }
        std::shared_ptr<MultiBuildStepData> GetMultiBuildData() const override { return nullptr; }
    };
    NestedModel model;
    KordlStep* inside = model.data.GetStepById("v-a0_M1", -1);
    ASSERT_NE(inside->GetMultiBuildData(), nullptr);
    inside->ExperienceData = std::make_shared<FixedData>();
    EXPECT_EQ(inside->GetMultiBuildData(), nullptr);

    ISubBuildInfo* a1 = model.data.GetSubBuildByIdFromRoot("A_M1", -1);
    MultiBuildOverviewStep overview(a1);
    // The overview step takes its data from the sub-build it was made for. The same stub changes
    // nothing here, and the index stays 1, that of A_M1. Without a sub-build the result is null.
    overview.ExperienceData = std::make_shared<FixedData>();
    ASSERT_NE(overview.GetMultiBuildData(), nullptr);
    EXPECT_EQ(overview.GetMultiBuildData()->MultiBuildIndex, 1);
    EXPECT_EQ(MultiBuildOverviewStep(nullptr).GetMultiBuildData(), nullptr);

    CustomBiStep custom(nullptr);
    EXPECT_FALSE(custom.HasEopContent());
    EXPECT_EQ(custom.FindParentMultiBuild(), nullptr);
    EXPECT_FALSE(custom.HasAdvCalloutsData());
    // SetAdvancedCallouts creates MiscData when there is none yet, and the callouts are enough to
    // make HasFmp true.
    custom.SetAdvancedCallouts(ZORVPlatform::AdvCalloutsStep{});
    ASSERT_NE(custom.MiscData, nullptr);
    EXPECT_TRUE(custom.HasAdvCalloutsData());
    EXPECT_TRUE(custom.HasFmp());

    KordlStep* later = model.data.GetStepById("v-r0", -1);
    // Asked before the data is set and again after, so the answer has to follow MiscData and must
    // not be stored on the first call.
    EXPECT_FALSE(later->HasAdvCalloutsData());
    later->MiscData = std::make_shared<ZORVPlatform::MiscDataStep>();
    later->MiscData->advCallouts = ZORVPlatform::AdvCalloutsStep{};
    EXPECT_TRUE(later->HasAdvCalloutsData());
}

// SetBricksState starts from the active and inactive bricks handed in and applies the view's
// added, removed and ghosted lists in that order. Each case of the table starts with s1 active and
// s2 inactive; k3 is known to the map but is in neither list.
TEST(StepViews, SetBricksStateTable)
{
    ModelBuilder m;
    SubBuild* root = m.NewSubBuild("root", "Root");
    Step* step = m.AddStep(root, "v");
    Brick* k1 = m.NewBrick("k1", 1);
    Brick* k2 = m.NewBrick("k2", 2);
    Brick* k3 = m.NewBrick("k3", 3);
    Brick* missing = m.NewBrick("missing", 4);
    SceneBrick* s1 = MakeSceneBrick(k1);
    SceneBrick* s2 = MakeSceneBrick(k2);
    SceneBrick* s3 = MakeSceneBrick(k3);
    const BricksMapType map{{k1, s1}, {k2, s2}, {k3, s3}};
    // These helpers fill the model view's three lists. Within one edit the order of calls counts
    // just inside a list, since SetBricksState works through one list after another.
    auto added = [&](Brick* b) { step->View->AddedBricks.push_back(m.arena->Make<AddedViewBrick>()), step->View->AddedBricks.back()->Brick = b; };
    auto removed = [&](Brick* b) { step->View->RemovedBricks.push_back(m.arena->Make<RemovedViewBrick>()), step->View->RemovedBricks.back()->Brick = b; };
    auto ghosted = [&](Brick* b) { step->View->GhostedBricks.push_back(m.arena->Make<GhostedViewBrick>()), step->View->GhostedBricks.back()->Brick = b; };
    using List = std::vector<SceneBrick*>;
    struct Case
    {
        const char* name;
        std::function<void()> edit;
        List active, inactive, ghostable;
    };
    // Duplicates are kept and leave one at a time. In "added twice, ghosted once" active grows to
    // s1, s3, s3; ghosting takes out one s3, so s1, s3 stay active beside a ghostable s3. In
    // "removed twice, ghosted once" inactive grows to s2, s1, s1 and drops back to s2, s1.
    const Case cases[] = {
        {"no changes", [] {}, {s1}, {s2}, {}},
        {"added and ghosted", [&] { added(k3), ghosted(k3); }, {s1}, {s2}, {s3}},
        {"inactive brick added", [&] { added(k2); }, {s1, s2}, {}, {}},
        {"active added again, removed once", [&] { added(k1), removed(k1); }, {s1}, {s2, s1}, {}},
        {"ghosting takes it out of active", [&] { ghosted(k1); }, {}, {s2}, {s1}},
        {"added, removed back, then ghosted", [&] { added(k2), removed(k2), ghosted(k2); }, {s1}, {}, {s2}},
        {"added twice, ghosted once", [&] { added(k3), added(k3), ghosted(k3); }, {s1, s3}, {s2}, {s3}},
        {"removed twice, ghosted once", [&] { removed(k1), removed(k1), ghosted(k1); }, {}, {s2, s1}, {s1}},
    };
    for (const auto& c : cases)
    {
        // The cases share one model view, so its lists are emptied first; otherwise the edits of
        // earlier cases would pile up.
        step->View->AddedBricks.clear();
        step->View->RemovedBricks.clear();
        step->View->GhostedBricks.clear();
        c.edit();
        BiViewInfo view(step->View, ViewType::Main);
        view.SetBricksState({s1}, {s2}, map);
        EXPECT_EQ(view.ActiveBricks(), c.active) << c.name;
        EXPECT_EQ(view.InactiveBricks(), c.inactive) << c.name;
        EXPECT_EQ(view.GhostableBricks(), c.ghostable) << c.name;
    }
    step->View->AddedBricks.clear();
    // The map has no entry for this brick. The removed and ghosted entries left from the last case
    // name k1, which the map does hold, so the exception comes from the added brick.
    added(missing);
    BiViewInfo view(step->View, ViewType::Main);
    EXPECT_THROW(view.SetBricksState({}, {}, map), std::out_of_range);
    Engine::SceneRuntime::Instance().Reset();
}

// Random views against the rule taken one brick at a time: an added brick goes to the end of
// active and its first occurrence leaves inactive and ghostable; a removed one goes to inactive
// and leaves active and ghostable; a ghosted one goes to ghostable and leaves inactive and active.
TEST(StepViews, SetBricksStateMovesOneBrickAtATime)
{
    ModelBuilder m;
    SubBuild* root = m.NewSubBuild("root", "Root");
    Step* step = m.AddStep(root, "v");
    std::vector<Brick*> bricks;
    std::vector<SceneBrick*> scene;
    BricksMapType map;
    for (int i = 0; i < 4; ++i)
    {
        bricks.push_back(m.NewBrick("k" + std::to_string(i), i + 1));
        scene.push_back(MakeSceneBrick(bricks.back()));
        map.emplace(bricks.back(), scene.back());
    }
    using List = std::vector<SceneBrick*>;
    // Takes out one occurrence at most and does nothing when the brick is absent. Further
    // duplicates stay, which is the part of the rule that a plain erase of equal values would get
    // wrong.
    auto removeFirst = [](List& list, SceneBrick* brick)
    {
        if (const auto it = std::find(list.begin(), list.end(), brick); it != list.end())
            list.erase(it);
    };
    // The fixed seed gives the same rounds on every run, so a round number printed by a failure
    // can be reproduced.
    std::mt19937 random(7);
    auto pick = [&] { return static_cast<std::size_t>(random() % scene.size()); };
    for (int round = 0; round < 2000; ++round)
    {
        List active, inactive;
        // Draws zero to five bricks from four, with repetition. Duplicates in a list and bricks
        // that are both active and inactive can therefore occur, which the table above does not
        // cover in its starting lists.
        for (std::size_t n = random() % 6; n > 0; --n)
            active.push_back(scene[pick()]);
        for (std::size_t n = random() % 6; n > 0; --n)
            inactive.push_back(scene[pick()]);
        step->View->AddedBricks.clear();
        step->View->RemovedBricks.clear();
        step->View->GhostedBricks.clear();
        // The expected lists start as copies of the input and are then changed by the same draws
        // that fill the view.
        List expectActive = active, expectInactive = inactive, expectGhostable;
        // Up to four bricks into one of the view's lists; each goes to `to` and leaves the others.
        auto moves = [&](auto& listed, auto* kind, List& to, List& leaves, List& alsoLeaves)
        {
            using Kind = std::remove_pointer_t<decltype(kind)>;
            for (std::size_t n = random() % 5; n > 0; --n)
            {
                const std::size_t i = pick();
                listed.push_back(m.arena->Make<Kind>());
                listed.back()->Brick = bricks[i];
                to.push_back(scene[i]);
                removeFirst(leaves, scene[i]);
                removeFirst(alsoLeaves, scene[i]);
            }
        };
        // The three calls must keep this order, as each works on the lists that the one before
        // left behind. A brick that is added and then ghosted in the same round loses one active
        // entry again and ends up ghostable.
        moves(step->View->AddedBricks, static_cast<AddedViewBrick*>(nullptr), expectActive, expectInactive,
              expectGhostable);
        moves(step->View->RemovedBricks, static_cast<RemovedViewBrick*>(nullptr), expectInactive, expectActive,
              expectGhostable);
        moves(step->View->GhostedBricks, static_cast<GhostedViewBrick*>(nullptr), expectGhostable, expectInactive,
              expectActive);
        // A new view per round, so that the ghostable list starts empty as expectGhostable does.
        BiViewInfo view(step->View, ViewType::Main);
        view.SetBricksState(active, inactive, map);
        ASSERT_EQ(view.ActiveBricks(), expectActive) << "round " << round;
        ASSERT_EQ(view.InactiveBricks(), expectInactive) << "round " << round;
        ASSERT_EQ(view.GhostableBricks(), expectGhostable) << "round " << round;
    }
    Engine::SceneRuntime::Instance().Reset();
}

TEST(StepViews, ViewsFromTheModelAndCustomViews)
{
    ModelBuilder m;
    SubBuild* root = m.NewSubBuild("root", "Root");
    Step* step = m.AddStep(root, "v");
    step->View->InternalCameraRangeFitting = Box(0, 0, 0, 1, 2, 3);
    step->View->Explosions.push_back(m.arena->Make<Explode>());
    step->View->StraightFunctionArrows.push_back(m.arena->Make<StraightFunctionArrow>());
    step->View->BarrelFunctionArrows.push_back(m.arena->Make<BarrelFunctionArrow>());
    step->View->ArcFunctionArrows.push_back(m.arena->Make<ArcFunctionArrow>());
    BiViewInfo view(step->View, ViewType::Extra);
    // A model view has no name of its own here and answers with its persistent id.
    EXPECT_EQ(view.Name(), view.PersistentId());
    EXPECT_EQ(view.Explosions.get(), &step->View->Explosions);  // shared, not copied
    EXPECT_EQ(view.CameraFittings()->CameraRange, Box(0, 0, 0, 1, 2, 3));
    // The arrows come out by kind, straight, arc, then barrel, although the barrel list was filled
    // before the arc list above.
    const auto arrows = view.FunctionArrows()->GetAllArrows();
    ASSERT_EQ(arrows.size(), 3u);
    EXPECT_EQ(arrows[0], step->View->StraightFunctionArrows[0]);
    EXPECT_EQ(arrows[1], step->View->ArcFunctionArrows[0]);
    EXPECT_EQ(arrows[2], step->View->BarrelFunctionArrows[0]);
    EXPECT_TRUE(FunctionArrows({}, {}, {}).GetAllArrows().empty());

    std::vector<SceneBrick*> active{MakeSceneBrick(m.NewBrick("a", 1))};
    // Null stands for a list that is not given and reads back as empty. The active list is copied
    // on construction, so clearing the source on the next line leaves the view with its one brick.
    CustomViewInfo custom(&active, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Transformation());
    active.clear();
    EXPECT_EQ(custom.ActiveBricks().size(), 1u);
    EXPECT_TRUE(custom.GhostableBricks().empty());
    EXPECT_TRUE(custom.Explosions->empty());
    // No model view lies behind a custom view, so name and persistent id are unset and the arrows
    // are null rather than an empty set.
    EXPECT_FALSE(custom.Name().has_value());
    EXPECT_FALSE(custom.PersistentId().has_value());
    EXPECT_EQ(custom.FunctionArrows(), nullptr);
    EXPECT_EQ(custom.Type, ViewType::Main);
    Engine::SceneRuntime::Instance().Reset();
}

TEST(StepViews, StartImagesShowTheFinishedSubBuild)
{
    ModelBuilder m;
    SubBuild* root = m.NewSubBuild("root", "Root");
    Step* last = m.AddStep(root, "v");
    Brick* k1 = m.NewBrick("k1", 1);
    Brick* k2 = m.NewBrick("k2", 2);
    auto* start = m.arena->Make<StartImageView>();
    // The start image belongs to the sub-build and not to a step, so its view is made with a null
    // step.
    start->View = m.NewView(nullptr, start, "start");
    start->View->RemovedBricks.push_back(m.arena->Make<RemovedViewBrick>());
    start->View->RemovedBricks[0]->Brick = k2;
    root->StartImageViews.push_back(start);
    SceneBrick* s1 = MakeSceneBrick(k1);
    SceneBrick* s2 = MakeSceneBrick(k2);
    last->View->AddedBricks.push_back(m.arena->Make<AddedViewBrick>());
    last->View->AddedBricks[0]->Brick = k2;
    const BricksMapType map{{k1, s1}, {k2, s2}};

    SubBuildInfo info(nullptr, root, 0);
    // The last step's state has to be set before ComputeStartImageVisibility, which starts from
    // it. With s1 active and k2 added, that state is s1, s2 active; the start view then removes
    // k2, leaving s1 active and s2 inactive. The cast is unchecked and relies on the main view
    // being a BiViewInfo.
    static_cast<BiViewInfo&>(*info.Steps()[0]->MainView).SetBricksState({s1}, {}, map);
    info.ComputeStartImageVisibility(map);
    const auto& startView = *info.StartImageViewInfos()[0];
    EXPECT_EQ(startView.Type, ViewType::StartImage);
    EXPECT_EQ(startView.ActiveBricks(), std::vector<SceneBrick*>{s1});
    EXPECT_EQ(startView.InactiveBricks(), std::vector<SceneBrick*>{s2});

    // A sub-build without steps has no last step to take a state from and no first step to take a
    // name from. Both calls must still return normally.
    SubBuildInfo empty(nullptr, m.NewSubBuild("e", "E"), 0);
    EXPECT_NO_THROW(empty.ComputeStartImageVisibility(map));
    EXPECT_EQ(empty.RootSubBuildName(), "");
    Engine::SceneRuntime::Instance().Reset();
}

// Start and end are the same model step, which the timeline holds twice, as v-a0_M0 and v-a0_M1.
// The start takes the first match in step order and the end the last, so the range spans both
// copies.
TEST(VisibilityRanges, StartAtTheFirstCopyEndAtTheLast)
{
    NestedModel model;
    auto* range = model.m.arena->Make<VisibilityRange>();
    range->StartStep = model.a0;
    range->EndStep = model.a0;
    // These pointers are borrowed from model.data.Steps, which keeps the steps alive for the whole
    // test.
    std::vector<KordlStep*> steps;
    for (const auto& s : model.data.Steps)
    {
        steps.push_back(s.get());
    }
    VisibilityRangeInfo info(range, steps, {});
    ASSERT_NE(info.StartBiStepInCurrentTimeline, nullptr);
    EXPECT_EQ(info.StartBiStepInCurrentTimeline->Id, "v-a0_M0");
    EXPECT_EQ(info.EndBiStepInCurrentTimeline->Id, "v-a0_M1");
    // An open end in the model stays null in the timeline and is not replaced by the last step.
    range->EndStep = nullptr;
    EXPECT_EQ(VisibilityRangeInfo(range, steps, {}).EndBiStepInCurrentTimeline, nullptr);
}

TEST(TimelineDataEoah, FollowsTheGraphElseTheFirstStep)
{
    NestedModel model;
    // No building experience is set yet, so the first timeline step is the answer.
    EXPECT_EQ(model.data.GetEoahStep()->Id, "v-r0");

    auto* instruction = model.m.arena->Make<BuildingInstruction>(*model.m.arena);
    instruction->RootSubBuild = model.root;
    // r3 is the root's last step and becomes the one step of this model with an end-on-high view,
    // so the answer found through the graph differs from the fallback v-r0.
    Step* eoah = model.root->Steps.back();
    model.m.AddNamedView(eoah, eoah->EndOnHighViews, "eoh");
    instruction->ChronologicalSteps.assign(model.root->Steps.begin(), model.root->Steps.end());
    auto* graph = model.m.arena->Make<GraphNode>();
    auto* first = model.m.arena->Make<BINode>();
    auto* node = model.m.arena->Make<BINode>();
    first->Parent = graph;
    node->Parent = graph;
    node->BI = instruction;
    first->BI = instruction;
    graph->Children = {first, node};
    // Places first before node, which makes node the end of the graph. Both nodes share one
    // instruction, so the expected step is the same whichever node is taken.
    auto* dependency = model.m.arena->Make<Dependency>();
    dependency->Predecessor = first;
    dependency->Successor = node;
    graph->Dependencies.push_back(dependency);
    model.m.experience->Graph = graph;
    // A plain pointer into the builder, which keeps the ownership.
    model.data.BuildingExperience = model.m.experience.get();
    EXPECT_EQ(model.data.GetEoahStep()->Id, "v-r3");

    TimelineData empty;
    // With neither an experience nor a step there is nothing to fall back on, and the call throws
    // instead of returning null.
    EXPECT_THROW(empty.GetEoahStep(), std::logic_error);
}

class TimelineCleanup : public ZorvTesting::SceneFixture
{
protected:
    // The test changes a table inside the shared MaterialFactory, so the factory is initialised
    // again before the base class takes the scene down.
    void TearDown() override
    {
        VEXO::ModelSDK::Model::MaterialFactory::Initialize();
        SceneFixture::TearDown();
    }
};

TEST_F(TimelineCleanup, CombinedMeshesGoWithTheirLastTimeline)
{
    // A reference to the factory's own table: the assignments below change what Cleanup works on,
    // and what it removes shows up here.
    auto& combined = VEXO::ModelSDK::Model::MaterialFactory::Instance().commonCombinedMeshes;
    auto shared = std::make_shared<Engine::Mesh>();
    auto own = std::make_shared<Engine::Mesh>();
    auto unused = std::make_shared<Engine::Mesh>();
    combined = {{"shared", shared}, {"own", own}, {"unused", unused}};

    ModelBuilder m;
    // Makes a timeline with one scene brick and one child object per given mesh. The brick hangs
    // below BricksRoot and is entered in SceneBricksList and BricksMap, the three places that the
    // checks after Cleanup look at.
    auto makeTimeline = [&](std::vector<std::shared_ptr<Engine::Mesh>> meshes) {
        auto data = std::make_unique<TimelineData>();
        data->BricksRoot = Engine::GameObject::Create("Bricks");
        SceneBrick* brick = MakeSceneBrick(m.NewBrick("b", 1), data->BricksRoot->transform());
        for (const auto& mesh : meshes)
        {
            auto* part = Engine::GameObject::Create("part", brick->transform());
            part->AddComponent<Engine::MeshFilter>()->sharedMesh = mesh;
        }
        data->SceneBricksList.push_back(brick);
        data->BricksMap[brick->Brick] = brick;
        return data;
    };
    auto first = makeTimeline({shared, own});
    // Has to exist before the first cleanup. Cleaning first then drops own, which no other
    // timeline uses, and unused, which had no user at all, while shared stays because this
    // timeline still has it.
    auto second = makeTimeline({shared});
    auto* instance = first->BricksRoot->AddComponent<VEXO::ModelSDK::Model::CompoundEntityInstance>();
    (void)instance;

    first->Cleanup();
    EXPECT_EQ(combined.size(), 1u);
    EXPECT_EQ(combined.count("shared"), 1u);
    EXPECT_TRUE(first->SceneBricksList.empty());
    EXPECT_TRUE(first->BricksMap.empty());
    // The root object was destroyed, so the handle now reads as null.
    EXPECT_EQ(first->BricksRoot.Get(), nullptr);

    // A timeline whose bricks were destroyed elsewhere no longer counts as a user.
    auto gone = makeTimeline({shared});
    Engine::DestroyImmediate(gone->BricksRoot.Get());
    gone->SceneBricksList.clear();
    gone->BricksMap.clear();
    // With gone no longer counted, this was the last user of shared, and the table ends up empty.
    second->Cleanup();
    EXPECT_TRUE(combined.empty());
    // Cleaning up must also work when the root is already destroyed and the lists are empty.
    gone->Cleanup();

    // Data whose bricks were never made only empties the combined meshes.
    combined = {{"left", std::make_shared<Engine::Mesh>()}};
    TimelineData never;
    never.Cleanup();
    EXPECT_TRUE(combined.empty());
}
