// The predicates over the from and to steps of a step change: a table over pairs of steps of a
// small tree (sub-builds, siblings, a multi-build), the mounting step that hides its sub-build, and
// the active camera by the parts panel's state.

#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "modelsdk/Model/SceneBrick.h"
#include "platform/directing/Player/HeadlessAgents.h"
#include "platform/directing/Transitions/InstructionsTransitionHelper.h"
#include "platform/loading/tests/TimelineFixture.h"

namespace
{
using ZORVPlatform::DataModels::BiStep;
using ZORVPlatform::DataModels::CustomViewInfo;
using ZORVPlatform::DataModels::KordlStep;
using ZORVPlatform::DataModels::SubBuildInfo;
using ZORVPlatform::DataModels::TimelineData;
using ZORVPlatform::Directing::Timeline::StepCameraData;
using Helper = ZORVPlatform::Directing::Transitions::Sequenced::InstructionsTransitionHelper;
using PanelState = ZORVPlatform::Directing::Agents::ElementOverview::ElementOverviewState;

/// Root: r0, r1 (mounts S: s0, s1 and T: t0), r2 (mounts the two-copy multi-build A: a0); a
/// second root Q: q0. Steps are indexed in building order: r0 s0 s1 t0 r1 a0_M0 a0_M1 r2 q0.
struct PredicateModel
{
    // Declared ahead of data, so it is destroyed after it: the SubBuildInfo objects in data are
    // made from raw pointers that this builder handed out.
    TimelineTest::ModelBuilder m;
    TimelineData data;

    PredicateModel()
    {
        auto* root = m.NewSubBuild("root", "Root");
        m.AddStep(root, "v-r0", "r0");
        auto* r1 = m.AddStep(root, "v-r1", "r1");
        auto* s = m.NewSubBuild("S", "S");
        m.Mount(r1, s);
        m.AddStep(s, "v-s0", "s0");
        m.AddStep(s, "v-s1", "s1");
        auto* t = m.NewSubBuild("T", "T");
        m.Mount(r1, t);
        m.AddStep(t, "v-t0", "t0");
        auto* r2 = m.AddStep(root, "v-r2", "r2");
        auto* a = m.NewSubBuild("A", "A");
        m.MountMultiBuild(r2, a, 2);
        m.AddStep(a, "v-a0", "a0");
        auto* q = m.NewSubBuild("Q", "Q");
        m.AddStep(q, "v-q0", "q0");
        // Both roots are created without a parent, which is what lets r2 and q0 count as siblings
        // in the table below.
        data.RootSubBuilds.push_back(std::make_shared<SubBuildInfo>(nullptr, root, 0));
        data.RootSubBuilds.push_back(std::make_shared<SubBuildInfo>(nullptr, q, 0));
        // Root goes in before Q, and the steps of a mounted sub-build come before the step that
        // mounts them, so r1 lands at 4, after s0, s1 and t0 at 1, 2 and 3.
        for (const auto& rootInfo : data.RootSubBuilds)
        {
            TimelineTest::AppendSteps(*rootInfo, data.Steps);
        }
        for (std::size_t i = 0; i < data.Steps.size(); ++i)
        {
            // The numbering runs on across both roots: r2 gets 7 and q0 gets 8, and the table
            // expects that change to be forward. Going from s1 at 2 to s0 at 1 is not.
            data.Steps[i]->IndexInCurrentTimeline = static_cast<int>(i);
        }
    }
    // Linear search by name, where the copies of a multi-build carry their suffix: a0_M0, not a0.
    // An unknown name records a failure without ending the test and gives null, so a caller that
    // dereferences the result needs a name from the tree.
    std::shared_ptr<KordlStep> Step(const std::string& name)
    {
        for (const auto& step : data.Steps)
        {
            if (step->Name == name)
            {
                return step;
            }
        }
        ADD_FAILURE() << "no step " << name;
        return nullptr;
    }
};

// Runs every predicate against every pair, so one that turns true where it should not fails the
// test just as one that stays false does.
TEST(TransitionPredicates, TableOverPairsOfSteps)
{
    using Predicate = std::function<bool(const Helper&)>;
    // The key is matched against trueOnes and printed on failure. A predicate added here is
    // expected to be false in each row until the row names it; a misspelt name in a row matches no
    // key and leaves the real predicate expected false.
    const std::map<std::string, Predicate> predicates = {
        {"IsForward", [](const Helper& h) { return h.IsForward(); }},
        {"IsSameStep", [](const Helper& h) { return h.IsSameStep(); }},
        {"IsSameSubBuild", [](const Helper& h) { return h.IsSameSubBuild(); }},
        {"IsMountingSubBuild", [](const Helper& h) { return h.IsMountingSubBuild(); }},
        {"IsEnteringSubBuild", [](const Helper& h) { return h.IsEnteringSubBuild(); }},
        {"IsEnteringAnySubBuild", [](const Helper& h) { return h.IsEnteringAnySubBuild(); }},
        {"IsEnteringSiblingSubBuild", [](const Helper& h) { return h.IsEnteringSiblingSubBuild(); }},
        {"IsEnteringMultibuild", [](const Helper& h) { return h.IsEnteringMultibuild(); }},
        {"HasSubBuildAnimation", [](const Helper& h) { return h.HasSubBuildAnimation(); }},
        {"HasCompletelyDifferentActiveBricksInTheNextStep",
         [](const Helper& h) { return h.HasCompletelyDifferentActiveBricksInTheNextStep(); }},
        {"AreAllPartsExplodedInFromStep", [](const Helper& h) { return h.AreAllPartsExplodedInFromStep(); }},
    };
    struct Case
    {
        const char* name;
        // Empty stands for no step before and becomes a null pointer, not a lookup.
        std::string from;
        std::string to;
        std::vector<std::string> trueOnes;  // every other predicate is false
    };
    // From s1 to t0 both sub-builds hang on r1, so this is a sibling change: IsEnteringSubBuild
    // stays false while IsEnteringAnySubBuild is true. IsEnteringMultibuild holds even from a0_M0
    // to itself, so it must not be made to depend on a change of sub-build.
    // AreAllPartsExplodedInFromStep appears in no row and is therefore expected to be false
    // throughout.
    const std::vector<Case> cases = {
        // A missing from step has no sub-build, which differs from the root's; a root has no parent
        // step, like the missing sub-build: the change counts as entering the root.
        {"no step before", "", "r0",
         {"IsEnteringSubBuild", "IsEnteringAnySubBuild", "IsEnteringSiblingSubBuild",
          "HasCompletelyDifferentActiveBricksInTheNextStep"}},
        {"back within a sub-build", "s1", "s0",
         {"IsSameSubBuild", "HasCompletelyDifferentActiveBricksInTheNextStep"}},
        {"next within a sub-build", "s0", "s1",
         {"IsForward", "IsSameSubBuild", "HasCompletelyDifferentActiveBricksInTheNextStep"}},
        {"entering a child sub-build", "r0", "s0",
         {"IsForward", "IsEnteringSubBuild", "IsEnteringAnySubBuild", "HasSubBuildAnimation",
          "HasCompletelyDifferentActiveBricksInTheNextStep"}},
        {"mounting the finished sub-build", "s1", "r1",
         {"IsForward", "IsMountingSubBuild", "HasSubBuildAnimation", "HasCompletelyDifferentActiveBricksInTheNextStep"}},
        {"a sibling mounted in the same step", "s1", "t0",
         {"IsForward", "IsEnteringAnySubBuild", "IsEnteringSiblingSubBuild", "HasSubBuildAnimation",
          "HasCompletelyDifferentActiveBricksInTheNextStep"}},
        {"two roots are siblings", "r2", "q0",
         {"IsForward", "IsEnteringAnySubBuild", "IsEnteringSiblingSubBuild", "HasSubBuildAnimation",
          "HasCompletelyDifferentActiveBricksInTheNextStep"}},
        {"into the first copy of a multi-build", "r1", "a0_M0",
         {"IsForward", "IsEnteringSubBuild", "IsEnteringAnySubBuild", "IsEnteringMultibuild", "HasSubBuildAnimation",
          "HasCompletelyDifferentActiveBricksInTheNextStep"}},
        {"the same step in a multi-build", "a0_M0", "a0_M0",
         {"IsSameStep", "IsSameSubBuild", "IsEnteringMultibuild", "HasCompletelyDifferentActiveBricksInTheNextStep"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new tree for each row keeps the steps free of anything an earlier row could have left
        // on them.
        PredicateModel model;
        auto from = c.from.empty() ? nullptr : model.Step(c.from);
        auto to = model.Step(c.to);
        // The last argument is the parts panel, left out here; the camera test below covers it.
        const Helper helper(from, to, nullptr, nullptr);
        for (const auto& [name, predicate] : predicates)
        {
            // For s1 to s0, for instance, IsForward is not in the list, so expected is false and
            // the helper must answer false.
            const bool expected = std::find(c.trueOnes.begin(), c.trueOnes.end(), name) != c.trueOnes.end();
            EXPECT_EQ(predicate(helper), expected) << name;
        }
    }
}

// The same change, s1 to r1, is asked about twice. In between, the mounting step disables the one
// brick that s1 shows, and that alone must take the transition away.
TEST(TransitionPredicates, AMountingStepThatHidesItsSubBuildHasNoSubBuildTransition)
{
    PredicateModel model;
    auto* brick = TimelineTest::MakeSceneBrick(model.m.NewBrick("b", 3001));
    std::vector<ZORVPlatform::DataModels::SceneBrick*> active{brick};
    auto from = model.Step("s1");
    auto to = model.Step("r1");
    // Replaces the view of s1 so that this brick is its one active brick. The view is given the
    // address of active, which stays alive to the end of the test.
    from->CurrentView = std::make_shared<CustomViewInfo>(&active, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                         VEXO::QUIBLib::Transformation{});
    {
        // Built and gone before the brick is disabled. The hidden case gets a helper of its own,
        // so the test does not depend on when a helper looks at the bricks.
        const Helper shown(from, to, nullptr, nullptr);
        EXPECT_FALSE(shown.SubBuildIsHiddenInMountingStep());
        EXPECT_TRUE(shown.HasSubBuildTransition());
    }
    to->DisabledBricks.insert(brick);
    const Helper hidden(from, to, nullptr, nullptr);
    EXPECT_TRUE(hidden.SubBuildIsHiddenInMountingStep());
    EXPECT_FALSE(hidden.HasSubBuildTransition());
    // Going back into the sub-build is no mounting.
    EXPECT_FALSE(Helper(to, from, nullptr, nullptr).SubBuildIsHiddenInMountingStep());
    // The scene object is removed by hand. EXPECT checks do not leave the test, so a failed one
    // above still lets this run.
    Engine::DestroyImmediate(brick->gameObject());
}

TEST(TransitionPredicates, ActiveCameraFollowsThePartsPanel)
{
    PredicateModel model;
    auto to = model.Step("r0");
    // Two separate objects, as the checks below compare shared pointers: equal contents would not
    // let the normal camera pass for the enlarged one.
    to->CurrentView->CameraData = std::make_shared<StepCameraData>();
    to->CurrentView->EnlargedCameraData = std::make_shared<StepCameraData>();
    auto panel = std::make_shared<ZORVPlatform::Directing::Player::HeadlessElementOverview>(
        std::make_shared<ZORVPlatform::Directing::Player::CallLog>());
    // One helper serves all four states, so it has to ask the panel at the time of the call; a
    // state remembered at construction would fail the loop.
    const Helper helper(nullptr, to, nullptr, panel);
    // Collapsed and Hidden pick the enlarged camera, Open and Fullscreen the normal one.
    for (auto [state, enlarged] : std::vector<std::pair<PanelState, bool>>{{PanelState::Collapsed, true},
                                                                            {PanelState::Open, false},
                                                                            {PanelState::Fullscreen, false},
                                                                            {PanelState::Hidden, true}})
    {
        SCOPED_TRACE(static_cast<int>(state));
        panel->CurrentState = state;
        EXPECT_EQ(helper.GetToStepActiveCameraData(),
                  enlarged ? to->CurrentView->EnlargedCameraData : to->CurrentView->CameraData);
    }
    // Without enlarged data, or without a panel, the normal data.
    const Helper noPanel(nullptr, to, nullptr, nullptr);
    // With no panel to ask, the enlarged data is passed over although it is still set.
    EXPECT_EQ(noPanel.GetToStepActiveCameraData(), to->CurrentView->CameraData);
    to->CurrentView->EnlargedCameraData.reset();
    // Collapsed would choose the enlarged camera, so the normal one returned here comes from the
    // fallback for missing data.
    panel->CurrentState = PanelState::Collapsed;
    EXPECT_EQ(helper.GetToStepActiveCameraData(), to->CurrentView->CameraData);
    // A null argument gives a null camera, with no fallback to the target step's.
    EXPECT_EQ(helper.GetActiveCameraData(nullptr), nullptr);
}

}  // namespace
