// The step helpers of the framework are templates over the timeline steps of product loading;
// here they run over the real step and sub-build types.
#include <gtest/gtest.h>

#include "platform/agents-framework/Services/Experience/TimelineSession.h"
#include "platform/agents-framework/Services/Tracking/TrackingEvents.h"
#include "platform/agents-framework/Utils/BrickStepUtils.h"
#include "platform/loading/DataModels/Timeline/SubBuilds.h"

using namespace ZORVPlatform::DataModels;
using ZORVPlatform::Utils::SpecialElementsUtils;
using ZORVPlatform::Utils::StepInfoExtensions;

namespace
{
// A small model tree together with the info built over it. The nodes are linked by plain pointers
// and made by the arena, which is declared before the info so that it is destroyed after it.
struct Tree
{
    std::shared_ptr<VEXO::QUIBLib::ModelArena> arena = std::make_shared<VEXO::QUIBLib::ModelArena>();
    VEXO::QUIBLib::SubBuild* root = nullptr;
    std::shared_ptr<SubBuildInfo> info;

    /// Root step "s0" mounts a multi-build "M" of two copies whose step is "m0".
    Tree()
    {
        root = MakeSubBuild("root");
        auto* s0 = MakeStep(root, "s0");
        auto* multi = MakeSubBuild("M");
        // The links are set by hand in both directions: the parent here, the child list on the
        // next line. The repeat object is likewise listed on both the sub-build and the step that
        // mounts it.
        multi->Parent = s0;
        s0->SubBuilds.push_back(multi);
        auto* repeat = arena->Make<VEXO::QUIBLib::MultiBuild>();
        multi->MultiBuilds.push_back(repeat);
        s0->MultiBuilds.push_back(repeat);
        MakeStep(multi, "m0");
        // The info is made last, once all nodes are linked.
        info = std::make_shared<SubBuildInfo>(nullptr, root, 0);
    }
    VEXO::QUIBLib::SubBuild* MakeSubBuild(const std::string& id)
    {
        auto* subBuild = arena->Make<VEXO::QUIBLib::SubBuild>(*arena);
        subBuild->PersistentId = id;
        subBuild->Name = id;
        return subBuild;
    }
    // The id goes to the view, while the step's own name gets a "name-" prefix, so an id match
    // cannot succeed by accident on the name. The step is also appended to its parent's list, so
    // call order is step order.
    VEXO::QUIBLib::Step* MakeStep(VEXO::QUIBLib::SubBuild* parent, const std::string& id)
    {
        auto* step = arena->Make<VEXO::QUIBLib::Step>();
        step->Parent = parent;
        step->Name = "name-" + id;
        step->View = arena->Make<VEXO::QUIBLib::View>(step, step, *arena);
        step->View->PersistentId = id;
        parent->Steps.push_back(step);
        return step;
    }
};
}  // namespace

TEST(TimelineStepTypes, TheFrameworkHelpersReadTheRealSteps)
{
    Tree tree;
    const KordlStep& outer = *tree.info->Steps()[0];
    // Index 1 is the second copy, and its steps answer to the suffix "_M1".
    const ISubBuildInfo& copy1 = *outer.SubBuilds[1];
    const KordlStep& inner = *copy1.Steps()[0];

    // A step inside a copy matches both its plain id and the id with its own copy suffix, but not
    // the suffix of the sibling copy.
    EXPECT_TRUE(StepInfoExtensions::MatchesId(inner, "m0"));
    EXPECT_TRUE(StepInfoExtensions::MatchesId(inner, "m0_M1"));
    EXPECT_FALSE(StepInfoExtensions::MatchesId(inner, "m0_M0"));
    EXPECT_TRUE(StepInfoExtensions::MatchesName(inner, "name-m0_M1"));
    EXPECT_FALSE(StepInfoExtensions::IsCustomStep<CustomBiStep>(static_cast<const TimelineStep*>(&inner)));

    // The result is compared by address: climbing from the copy, or from a step in it, must end at
    // the very info object the tree holds.
    EXPECT_EQ(StepInfoExtensions::GetRootSubBuild<ISubBuildInfo>(&copy1), tree.info.get());
    EXPECT_EQ(StepInfoExtensions::GetRootSubBuildOfStep<ISubBuildInfo>(&inner), tree.info.get());

    KordlStep conflicted;
    EXPECT_FALSE(SpecialElementsUtils::HasConflictingBricks(conflicted));
    // The key alone marks the conflict; its value is left empty.
    conflicted.BrickConflicts["3001"] = {};
    EXPECT_TRUE(SpecialElementsUtils::HasConflictingBrick(conflicted, "3001"));

    KordlStep placed;
    placed.Id = "id";
    placed.Name = "name";
    placed.IndexInCurrentTimeline = 4;
    const auto stepInfo = ZORVPlatform::Experience::TimelineStepInfo::Of(placed);
    EXPECT_EQ(stepInfo.Id, "id");
    EXPECT_EQ(stepInfo.IndexInCurrentTimeline, 4);

    // The argument is a base pointer, so the name has to come from the step's runtime type, picked
    // from the listed candidates.
    auto typeOf = [](const TimelineStep* step) {
        return ZORVPlatform::Tracking::StepTypeNames::GetStepType<CustomBiStep, KordlStep, MediaStep,
                                                                   MultiBuildOverviewStep>(step);
    };
    CustomBiStep last(nullptr);
    last.IsLastInCurrentTimeline = true;
    MediaStep media("story", nullptr);
    MultiBuildOverviewStep overview(nullptr);
    EXPECT_TRUE(StepInfoExtensions::IsCustomStep<CustomBiStep>(static_cast<const TimelineStep*>(&last)));
    // The suffix comes from the flag set above. The media step below ends in a bare underscore,
    // and its "story" argument does not appear in the name.
    EXPECT_EQ(typeOf(&last), "CustomBiStep_Last");
    EXPECT_EQ(typeOf(&inner), "KordlStep");
    EXPECT_EQ(typeOf(&media), "MediaStep_");
    EXPECT_EQ(typeOf(&overview), "MultiBuildOverviewStep");

    ZORVPlatform::Tracking::TrackingStepEventArgument event;
    event.Step = std::make_shared<CustomBiStep>(nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<BiStep>(event.Step), nullptr);
}
