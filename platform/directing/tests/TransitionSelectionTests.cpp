// Transition selection: the rule table over pairs of step kinds, the order of celebrations, bag
// openings and the multi-build transition, instant changes, bag media steps, the camera-turn test
// and a change of view.

#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "modelsdk/Model/SceneBrick.h"
#include "platform/directing/DolletAnimation/DolletResources.h"
#include "platform/directing/Player/HeadlessAgents.h"
#include "platform/directing/PlayLists/TimelineBuilders.h"
#include "platform/directing/Selection/TransitionSequenceBasedSelector.h"
#include "platform/directing/tests/TransitionFakes.h"
#include "platform/directing/Transitions/InstructionsTransitionContext.h"
#include "platform/directing/Transitions/TransitionSequence.h"
#include "platform/loading/tests/TimelineFixture.h"
#include "testing/EngineLogCapture.h"

namespace
{
using namespace ZORVPlatform::Directing;
using namespace ZORVPlatform::Directing::Timeline;
using ZORVPlatform::DataModels::BiStep;
using ZORVPlatform::DataModels::KordlStep;
using ZORVPlatform::DataModels::MediaStep;
using ZORVPlatform::DataModels::SubBuildInfo;
using ZORVPlatform::DataModels::TimelineData;
using Transitions::Sequenced::TransitionSequenceBasedSelector;
using TimelineContext = ZORVPlatform::Loaders::SubBuildLoader::TimelineBuilding::TimelineContext;
using Rotation = TimelinePlaying::Transitions::TransitionUtility;

// Stands in for the source of figure animations and reports a figure as finished at one chosen
// step. It has no rig, sounds or collections to give, which is enough here because the tests look
// at which transitions are chosen and do not play them.
class FigureProvider final : public ZORVPlatform::DolletAnimation::IDolletResourceProvider
{
public:
    // Compared by address, so it must point at a step of the same model. While it is null no step
    // matches and no celebration is due.
    const BiStep* CompletesFigure = nullptr;
    // The output list is emptied even when the answer is true, so a caller gets a finished figure
    // without bricks and nothing left over from an earlier call.
    bool IsDolletCompleted(const BiStep& step, Bricks& bricks) override
    {
        bricks.clear();
        return &step == CompletesFigure;
    }
    Engine::GameObject* GetDolletAnimationRig() override { return nullptr; }
    Engine::GameObject* GetDolletAnimationParticles() override { return nullptr; }
    std::shared_ptr<ZORVPlatform::AnimationCollection> GetWaveCollection() override { return nullptr; }
    std::shared_ptr<ZORVPlatform::AnimationCollection> GetIdleBreakUpCollection() override
    {
        return nullptr;
    }
    std::shared_ptr<ZORVPlatform::AnimationCollection> GetStartOnAHighCollection() override
    {
        return nullptr;
    }
    std::optional<ZORVPlatform::DolletAnimation::Settings> GetDolletSettings() override { return std::nullopt; }
    std::shared_ptr<Engine::AudioClip> GetCelebrationAudioClip() override { return nullptr; }
    std::shared_ptr<Engine::AudioClip> GetExplosionAudioClip() override { return nullptr; }
    std::shared_ptr<ZORVPlatform::Audio::IAudioManager> AudioManager() const override { return nullptr; }
    // The manager passed in is dropped, and AudioManager() goes on returning null.
    void SetAudioManager(std::shared_ptr<ZORVPlatform::Audio::IAudioManager>) override {}
};

/// Root: r0, r1, r2 (mounts S: s0, s1), r3 (mounts the two-copy multi-build A: a0 opening bags
/// 1 and 2), r4, r5, r6; every step places a brick. The deep list:
/// r0 r1 s0 s1 r2 a0_M0 a0_M1 a0_M1_MBO r3 r4 r5 r6 closing.
struct SelectionModel
{
    // First member, so it is destroyed last, after data and the SubBuildInfo made from the raw
    // pointers it handed out.
    TimelineTest::ModelBuilder m;
    std::shared_ptr<TimelineData> data = std::make_shared<TimelineData>();
    std::shared_ptr<TimelineContext> context;
    // One scene brick per step, kept here so that the destructor can remove their game objects.
    std::vector<ZORVPlatform::DataModels::SceneBrick*> bricks;
    std::shared_ptr<InstructionsTimeline> list;
    std::shared_ptr<Player::HeadlessAgents> agents = std::make_shared<Player::HeadlessAgents>();
    std::shared_ptr<TimelinePlaying::BagService> bags = std::make_shared<TimelinePlaying::BagService>();
    std::shared_ptr<FigureProvider> figures = std::make_shared<FigureProvider>();
    // Made by Build() from the members above, so a change to one of those pointers reaches it
    // after another Build().
    std::unique_ptr<TransitionSequenceBasedSelector> selector;

    // Sets up the tree, then the bricks and bags on its steps, then the context, and calls Build()
    // last because that reads all of them.
    explicit SelectionModel(bool skipAllOnR1 = false)
    {
        auto* root = m.NewSubBuild("root", "Root");
        m.AddStep(root, "v-r0", "r0");
        auto* r1 = m.AddStep(root, "v-r1", "r1");
        if (skipAllOnR1)
        {
            // Has to be in place before the tree is turned into SubBuildInfo and steps below; the
            // test that uses it checks that the behaviour arrived.
            r1->Behaviors.push_back(TimelineTest::Beh("skipAllTransition"));
        }
        auto* r2 = m.AddStep(root, "v-r2", "r2");
        auto* s = m.NewSubBuild("S", "S");
        m.Mount(r2, s);
        m.AddStep(s, "v-s0", "s0");
        m.AddStep(s, "v-s1", "s1");
        auto* r3 = m.AddStep(root, "v-r3", "r3");
        auto* a = m.NewSubBuild("A", "A");
        m.MountMultiBuild(r3, a, 2);
        m.AddStep(a, "v-a0", "a0");
        for (const char* name : {"r4", "r5", "r6"})
        {
            m.AddStep(root, std::string("v-") + name, name);
        }
        data->RootSubBuilds.push_back(std::make_shared<SubBuildInfo>(nullptr, root, 0));
        // Fills data->Steps with the building steps. The multi-build overview is not among them;
        // it is found in the play list that Build() creates.
        TimelineTest::AppendSteps(*data->RootSubBuilds[0], data->Steps);
        for (const auto& step : data->Steps)
        {
            bricks.push_back(TimelineTest::MakeSceneBrick(m.NewBrick("b-" + step->Name, 3001)));
            // Gives the step a brick of its own. The glow test relies on this when it takes the
            // first brick of r1 without checking for an empty set.
            step->Bricks.insert(bricks.back());
        }
        // Just the first copy opens bags; a0_M1 is left without them. The celebration test
        // overwrites this list for each of its rows.
        Step("a0_M0").Bags = std::vector<int>{1, 2};
        // Build() dereferences this map, so it must be set first. The two bags have entries but no
        // bricks, as opening them is selected by number here.
        data->BagBricksInfoMap = std::map<int, std::vector<VEXO::ModelSDK::Model::BrickInfo>>{{1, {}}, {2, {}}};
        context = std::make_shared<TimelineContext>(data);
        Build();
    }
    // Lets go of the selector, the list and the context before the game objects of the bricks are
    // destroyed, so that these three members are not still held when the bricks disappear.
    ~SelectionModel()
    {
        selector.reset();
        list.reset();
        context.reset();
        for (auto* brick : bricks)
        {
            Engine::DestroyImmediate(brick->gameObject());
        }
    }
    // Can be called again after the context has been changed. It then makes a new list and a new
    // selector but keeps the agents and their log, and initialises the same bag service again.
    // Steps should be fetched with At() after the call.
    void Build()
    {
        list = TimelineFactory::CreateInstructionTimeline(data->RootSubBuilds[0].get(),
                                                          TimelineSelectionFlags(TimelineType::Deep), *data, nullptr,
                                                          nullptr, false, "", false);
        // The list is started before the bag service and the selector receive it. A test that
        // swaps the timeline later has to start it again.
        list->StartPlaying();
        bags->Init(std::make_shared<TimelinePlaying::BagBrickMap>(*data->BagBricksInfoMap), nullptr, list, std::nullopt);
        selector = std::make_unique<TransitionSequenceBasedSelector>(
            context, agents->StepNavigation, agents->StepVisualizer, agents->BagVisualizer, agents->ElementOverview,
            agents->MultiBuildPreview, bags, agents->RightVsWrong, agents->AdvancedCallouts, agents->AlignmentElements,
            list, nullptr, agents->VideoPlayer, agents->ImagePlayer, agents->Augmentations, nullptr, nullptr, nullptr,
            figures);
    }
    // Looks in data, not in the play list, and dereferences the result at once, so the name must
    // be that of a building step; a0_M1_MBO has to be fetched through At(). Flags set through this
    // reference are expected to show in the steps At() returns, which the flag tests rely on.
    KordlStep& Step(const std::string& name) { return *data->GetStepByName(name, -1); }
    // Searches the play list, so it finds the overview step too. An unknown name records a
    // failure, lets the test go on and gives null.
    TimelineStepPtr At(const std::string& name)
    {
        for (const auto& step : list->Timeline())
        {
            if (step->Name == name)
            {
                return step;
            }
        }
        ADD_FAILURE() << "no step " << name;
        return nullptr;
    }
    // Builds the sequence without running it, so the tests call the start callback themselves. An
    // empty from means no step before. With instant left at false, an instant result is the
    // selector's own decision.
    std::shared_ptr<Transitions::Sequenced::ITransitionSequence> Sequence(const std::string& from, const std::string& to,
                                                                          bool instant = false)
    {
        return selector->BuildSequence(from.empty() ? nullptr : At(from), At(to), instant);
    }
};

// Reduces a sequence to its type names in playing order, which is what the tables compare. The
// sequence must not be null; one without transitions gives an empty list.
std::vector<std::string> Kinds(const std::shared_ptr<Transitions::Sequenced::ITransitionSequence>& sequence)
{
    std::vector<std::string> kinds;
    for (const auto& transition : sequence->GetTransitions())
    {
        kinds.push_back(transition->GetTypeName());
    }
    return kinds;
}

// These names must match what GetTypeName() returns, letter for letter, so renaming a transition
// type means changing them here. Types used in fewer places are spelled out in the tests.
const std::string EO = "ElementOverviewTransitionSequence";
const std::string Move = "MoveSimpleCameraTransition";
const std::string Exit = "ExitSubBuildTransition";
const std::string Bag = "BagOpeningTransitionSequence";
const std::string Multi = "MultiBuildTransitionSequence";
const std::string Figure = "DolletAnimationTransitionSequence";

// Instant is not asked for in this test, so a true in the last column is decided by the selector:
// one step back from r1 to r0, and jumps such as r0 to r5, which passes over nine steps of the
// deep list.
TEST(TransitionSelection, RuleTableForPairsOfStepKinds)
{
    struct Case
    {
        const char* name;
        std::string from;
        std::string to;
        std::vector<std::string> kinds;
        bool instant;
    };
    // A change of sub-build swaps the camera move for the exit transition, whether the sub-build
    // is entered, mounted or left, and the second copy of a multi-build counts as another
    // sub-build. Going back from s0 to r1 is not instant, unlike r1 to r0. The overview step
    // stands alone, without the parts panel.
    const std::vector<Case> cases = {
        {"the first step, no step before", "", "r0", {EO, Move}, false},
        {"the same step again", "r1", "r1", {EO, Move}, false},
        {"next within a sub-build", "r0", "r1", {EO, Move}, false},
        {"back within a sub-build", "r1", "r0", {EO, Move}, true},
        {"a jump of the slider", "r0", "r5", {EO, Move}, true},
        {"a jump back", "r6", "r1", {EO, Move}, true},
        {"entering a sub-build", "r1", "s0", {EO, Exit}, false},
        {"mounting a finished sub-build", "s1", "r2", {EO, Exit}, false},
        {"back out of a sub-build", "s0", "r1", {EO, Exit}, false},
        {"into the second copy of a multi-build", "a0_M0", "a0_M1", {EO, Exit}, false},
        {"onto the multi-build overview", "a0_M1", "a0_M1_MBO", {"MultiBuildOverviewTransition"}, false},
        {"from the overview to the mounting step", "a0_M1_MBO", "r3", {EO, Exit}, false},
        {"onto the closing step", "r6", "r6", {EO, Move}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A model of its own per row, so the selector carries no earlier step change into this
        // one.
        SelectionModel model;
        auto sequence = model.Sequence(c.from, c.to);
        EXPECT_EQ(Kinds(sequence), c.kinds);
        EXPECT_EQ(sequence->Context()->IsInstant, c.instant);
    }
}

// All rows use the change from r2 to a0_M0. The celebration belongs to the step being left and the
// bags to the step being entered.
TEST(TransitionSelection, CelebrationBagsAndMultiBuildInOrder)
{
    struct Case
    {
        const char* name;
        std::vector<int> bags;
        bool figure;
        bool instant;
        std::vector<std::string> kinds;
    };
    // The first bag opens before the multi-build transition and the second after it, so {1, 2}
    // gives Bag, Multi, Bag while {1} gives Bag, Multi. The parts panel closes the list. The
    // instant row has both a figure and bags set, so what is missing there is missing because of
    // the flag.
    const std::vector<Case> cases = {
        {"a celebration and two bags", {1, 2}, true, false, {Figure, Bag, Multi, Bag, EO}},
        {"a celebration and one bag", {1}, true, false, {Figure, Bag, Multi, EO}},
        {"two bags, no celebration", {1, 2}, false, false, {Bag, Multi, Bag, EO}},
        {"nothing before it", {}, false, false, {Multi, EO}},
        // Instant: neither bags nor the celebration; the parts panel stays, built as instant.
        {"instant", {1, 2}, true, true, {Multi, EO}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SelectionModel model;
        // Replaces the bags 1 and 2 from the constructor. An empty list must act as no bags at
        // all.
        model.Step("a0_M0").Bags = c.bags;
        model.figures->CompletesFigure = c.figure ? &model.Step("r2") : nullptr;
        // Here instant is requested by the caller, in contrast to the rule table.
        auto sequence = model.Sequence("r2", "a0_M0", c.instant);
        EXPECT_EQ(Kinds(sequence), c.kinds);
        EXPECT_EQ(sequence->Context()->IsInstant, c.instant);
    }
}

TEST(TransitionSelection, OpenedAndDisabledBagsAreNotOpenedAgain)
{
    SelectionModel model;
    // With bag 1 out of the way, bag 2 moves up to the place before the multi-build transition, so
    // the result is Bag, Multi and not Multi, Bag.
    model.bags->MarkBagAsOpened(1);
    EXPECT_EQ(Kinds(model.Sequence("r2", "a0_M0")), (std::vector<std::string>{Bag, Multi, EO}));
    // Set after the selector was built and without another Build(), so the selector has to read it
    // when it builds a sequence.
    model.data->DisableBags = true;
    EXPECT_EQ(Kinds(model.Sequence("r2", "a0_M0")), (std::vector<std::string>{Multi, EO}));
}

// Each block has its own model, so a flag set in one does not reach the next. All use r0 to r1,
// which without flags gives the parts panel and a camera move and is not instant.
TEST(TransitionSelection, TargetAndSourceFlags)
{
    {
        SCOPED_TRACE("right versus wrong target");
        SelectionModel model;
        // On the target the flag replaces the camera move; on the source, in the next block, it
        // leaves the transitions as they are and makes the change instant.
        model.Step("r1").HasRightVsWrong = true;
        EXPECT_EQ(Kinds(model.Sequence("r0", "r1")), (std::vector<std::string>{EO, "RightVsWrongTransitionSequence"}));
    }
    {
        SCOPED_TRACE("leaving right versus wrong lands at once");
        SelectionModel model;
        model.Step("r0").HasRightVsWrong = true;
        auto sequence = model.Sequence("r0", "r1");
        EXPECT_EQ(Kinds(sequence), (std::vector<std::string>{EO, Move}));
        EXPECT_TRUE(sequence->Context()->IsInstant);
    }
    {
        SCOPED_TRACE("alignment validation target");
        SelectionModel model;
        model.Step("r1").HasAlignmentValidation = true;
        EXPECT_EQ(Kinds(model.Sequence("r0", "r1")),
                  (std::vector<std::string>{EO, "AlignmentValidationTransitionSequence"}));
    }
    {
        SCOPED_TRACE("a hidden parts panel is hidden at the start instead");
        SelectionModel model;
        // With this preference the parts panel transition drops out of the sequence, and the start
        // callback does the hiding in its place.
        model.agents->ElementOverview->Preferred = ZORVPlatform::Directing::Agents::ElementOverview::ElementOverviewState::Hidden;
        auto sequence = model.Sequence("r0", "r1");
        EXPECT_EQ(Kinds(sequence), (std::vector<std::string>{Move}));
        // ASSERT, because calling an empty callback on the next line would throw.
        ASSERT_TRUE(sequence->GetOnTransitionStart());
        sequence->GetOnTransitionStart()(sequence->Context());
        // The whole filtered list is compared, so a second call to the panel, even one made while
        // building, would fail here.
        EXPECT_EQ(model.agents->Log->StartingWith("PartsPanel."), (std::vector<std::string>{"PartsPanel.Hide"}));
    }
}

TEST(TransitionSelection, EveryChangeStartsByHidingTheExplosionArrows)
{
    SelectionModel model;
    TransitionTests::Journal journal;
    // The manager reaches the selector through the context, so Build() follows to give a selector
    // made with the manager already in place.
    model.context->ExplosionsManager = std::make_shared<TransitionTests::FakeExplosions>(journal);
    model.Build();
    auto sequence = model.Sequence("r0", "r1");
    ASSERT_TRUE(sequence->GetOnTransitionStart());
    sequence->GetOnTransitionStart()(sequence->Context());
    EXPECT_LT(journal.IndexOf("SetArrowsVisibility(false)"), journal.IndexOf("RefreshArrows"));
    // Presence is checked on its own, because the check above compares positions and says nothing
    // about an entry that is absent.
    EXPECT_TRUE(journal.Has("RefreshArrows"));
}

TEST(TransitionSelection, GlowInTheDarkComesFirstBothWays)
{
    SelectionModel model;
    // Made in the model's arena, so the test does not delete it.
    auto* part = model.m.arena->Make<VEXO::QUIBLib::Part>();
    VEXO::QUIBLib::SurfaceDescription surface;
    surface.ColorId = 329;
    // The surface is copied into the part, so its colour must be set before this line.
    part->Surfaces.push_back(surface);
    // Puts the part into the brick that the constructor gave r1, which makes r1 the one step set
    // apart by this colour.
    model.Step("r1").Bricks.items().front()->Brick->Parts.push_back(part);
    // From r1 to r2 passes over s0 and s1, and r1 to r0 goes back. In both the glow must come
    // first, while r1 to itself, where the step is not left, must not start with it.
    EXPECT_EQ(Kinds(model.Sequence("r1", "r2")).front(), "GlowInTheDarkTransitionSequence");
    EXPECT_EQ(Kinds(model.Sequence("r1", "r0")).front(), "GlowInTheDarkTransitionSequence");
    EXPECT_NE(Kinds(model.Sequence("r1", "r1")).front(), "GlowInTheDarkTransitionSequence");
}

TEST(TransitionSelection, BagMediaStepsTakeTheNextChangeAlong)
{
    struct Case
    {
        const char* name;
        std::string bagNumber;
        std::vector<std::string> kinds;
        bool warned;
    };
    // Both malformed rows expect the same warning. 99999999999 consists of digits but is above
    // 2147483647, the largest 32-bit int, so a check for digits alone would not be enough.
    const std::vector<Case> cases = {
        {"decimal", "2", {Bag, EO, Move}, false},
        // A malformed number in the content leaves out that bag opening, not the whole change.
        {"not decimal", "two", {EO, Move}, true},
        {"too large", "99999999999", {EO, Move}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SelectionModel model;
        auto item = std::make_shared<ZORVPlatform::Enrichment::BagOpeningData>();
        item->BagNumber = c.bagNumber;
        auto media = std::make_shared<MediaStep>("BagOpening-" + c.bagNumber, item);
        auto steps = model.list->Timeline();
        // Works on a copy of the timeline and puts the media step between r0 and r1. Its next step
        // is therefore r1, whose parts panel and camera move follow the bag opening in the
        // expected kinds.
        steps.insert(steps.begin() + 1, media);
        model.list->SetTimeline(steps);
        // The insertion moves r1 from index 1 to 2 and shifts all later steps, so the indices are
        // renewed before the list is started again.
        model.list->SetTimelineStepsIndices();
        model.list->StartPlaying();
        // Capturing starts after the setup, so warnings from building the model are not counted.
        ZorvTesting::EngineLogCapture log;
        std::shared_ptr<Transitions::Sequenced::ITransitionSequence> sequence;
        // The sequence is declared outside because the macro wraps the assignment in a block. A
        // throw ends the test here, as Kinds() would otherwise dereference a null sequence.
        ASSERT_NO_THROW(sequence = model.selector->BuildSequence(model.At("r0"), media, false));
        EXPECT_EQ(Kinds(sequence), c.kinds);
        bool warned = false;
        // One matching message is enough, and other warnings are tolerated. The decimal row uses
        // the same search to show that the message is absent.
        for (const auto& message : log.Messages(Engine::LogType::Warning))
        {
            warned = warned || message.find("is not a decimal number") != std::string::npos;
        }
        EXPECT_EQ(warned, c.warned);
    }
}

TEST(TransitionSelection, SkipAllTransitionMarksTheSequenceInstant)
{
    SelectionModel model(true);
    // Confirms that the behaviour given to the constructor reached the step; without it the checks
    // below would test an ordinary change.
    ASSERT_TRUE(model.Step("r1").SkipAllTransition());
    auto sequence = model.Sequence("r0", "r1");
    // Built as usual, then landed at once.
    EXPECT_EQ(Kinds(sequence), (std::vector<std::string>{EO, Move}));
    EXPECT_TRUE(sequence->Context()->IsInstant);
}

TEST(TransitionSelection, FromAnOverviewTheCameraJumpsToTheMultiBuildsLastStep)
{
    SelectionModel model;
    auto sequence = model.Sequence("a0_M1_MBO", "r3");
    // The overview is replaced as the starting point by a0_M1, the last copy of the multi-build,
    // so later stages see a real building step.
    EXPECT_EQ(sequence->Context()->FromStep, model.At("a0_M1"));
    // The camera move is already in the log although the start callback has not run, so it happens
    // while the sequence is being built.
    EXPECT_EQ(model.agents->Log->StartingWith("StepVisualizer.MoveCamera"),
              (std::vector<std::string>{"StepVisualizer.MoveCamera(0)"}));
    // Hiding the overview grid is looked for after this callback has run.
    sequence->GetOnTransitionStart()(sequence->Context());
    EXPECT_EQ(model.agents->Log->StartingWith("MultiBuild."), (std::vector<std::string>{"MultiBuild.HideGrid(0)"}));
}

TEST(TransitionSelection, AChangeOfViewIsOneCameraMoveAndStaysWithThePlayList)
{
    SelectionModel model;
    // The result is not used. The call tells the selector that r1 is the current target, which the
    // change of view below needs because it is given just a view and no step.
    model.Sequence("r0", "r1");
    std::vector<ZORVPlatform::DataModels::SceneBrick*> none;
    auto view = std::make_shared<ZORVPlatform::DataModels::CustomViewInfo>(&none, nullptr, nullptr, nullptr, nullptr,
                                                                           nullptr, nullptr, VEXO::QUIBLib::Transformation{});
    auto sequence = model.selector->SelectChangeViewTransition(view);
    EXPECT_EQ(Kinds(sequence), (std::vector<std::string>{Move}));
    // The new view must be stored in the step itself, as the same object, so that it is still
    // there when the play list comes back to r1.
    EXPECT_EQ(model.Step("r1").CurrentView, view);
    EXPECT_FALSE(sequence->Context()->IsRotatedResult.IsRotated);
}

TEST(TransitionUtility, CameraTurnsByMoreThanNinetyDegrees)
{
    struct Case
    {
        float fromY;
        float toY;
        bool rotated;
    };
    // The limit is strict: 90 does not count as a turn and 90.01 does. Angles are taken the short
    // way round, so 350 to 10 is 20 and not 340, and 10 to 200 is 170 and not 190, still above 90.
    const std::vector<Case> cases = {{0, 90, false}, {0, 90.01f, true}, {350, 10, false}, {10, 200, true}, {0, 0, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.fromY) + " -> " + std::to_string(c.toY));
        SelectionModel model;
        auto& from = model.Step("r1");
        auto& to = model.Step("r0");  // going back: the cameras are compared
        // Gives both steps camera data of their own with a turn about Y alone, so the angle
        // between them is the one in the row.
        from.CurrentView->CameraData = std::make_shared<StepCameraData>();
        from.CurrentView->CameraData->rotation = Engine::Quaternion::Euler(0, c.fromY, 0);
        to.CurrentView->CameraData = std::make_shared<StepCameraData>();
        to.CurrentView->CameraData->rotation = Engine::Quaternion::Euler(0, c.toY, 0);
        const auto result = Rotation::IsRotated(from, to, to.CurrentView, model.list->Timeline());
        EXPECT_EQ(result.IsRotated, c.rotated);
        // Both views are handed back whether or not the camera turned, and as the same objects.
        EXPECT_EQ(result.FromView, from.CurrentView);
        EXPECT_EQ(result.ToView, to.CurrentView);
    }
    // Checks the wrap at 360 directly: the plain difference is 340, and 360 less 340 is 20.
    EXPECT_FLOAT_EQ(Rotation::AngleDifference(350, 10), 20);
}

}  // namespace

namespace
{

TEST(TransitionSelection, MediaTargets)
{
    struct Case
    {
        const char* name;
        // May be null, which the last row uses for a media step with nothing to show.
        std::shared_ptr<ZORVPlatform::Enrichment::StoryItemData> item;
        std::vector<std::string> kinds;
    };
    const std::vector<Case> cases = {
        {"a video", std::make_shared<ZORVPlatform::Enrichment::VideoMediaData>(), {"VideoTransition"}},
        {"an image", std::make_shared<ZORVPlatform::Enrichment::ImageMediaData>(), {"ImageTransition"}},
        {"no story item", nullptr, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SelectionModel model;
        auto media = std::make_shared<MediaStep>("media", c.item);
        // The media step is not in the play list, so At() could not find it and the selector is
        // called directly.
        auto sequence = model.selector->BuildSequence(model.At("r0"), media, false);
        EXPECT_EQ(Kinds(sequence), c.kinds);
        // Leaving the brick steps hides the parts panel.
        ASSERT_TRUE(sequence->GetOnTransitionStart());
        sequence->GetOnTransitionStart()(sequence->Context());
        // Expected in the row with an empty sequence as well: the start callback must be set even
        // when there is no transition to play.
        EXPECT_EQ(model.agents->Log->StartingWith("PartsPanel."), (std::vector<std::string>{"PartsPanel.Hide"}));
    }
}

// Covers the constructor that fetches its services from a container. A service that is not bound
// gives a warning and is left empty, and the selector must still be able to build a sequence.
TEST(TransitionSelection, MissingServicesAreLoggedInOrderAndLeftEmpty)
{
    SelectionModel model;
    ZORVPlatform::PAC::DependencyContainer container;
    container.Bind<ZORVPlatform::Directing::Agents::ElementOverview::IElementOverviewControl>(model.agents->ElementOverview);
    // Started before the selector is made, since the warnings come from its constructor.
    ZorvTesting::EngineLogCapture log;
    TransitionSequenceBasedSelector selector(model.list, model.context, container, nullptr, nullptr, nullptr);
    // The order is part of the test: it is the order in which the constructor asks for the
    // services, so moving a lookup means moving the name here. The parts panel is bound and
    // therefore not listed.
    const std::vector<std::string> missing = {
        "IStepNavigationControl", "IStepVisualizerControl", "IBagVisualizerControl", "IMultiBuildPreviewControl",
        "IBagService", "IRightVsWrongControl", "IAdvancedCalloutsControl", "IAlignmentElementsControl",
        "IImageService", "IVideoPlayerControl", "IAugmentationsControl", "IImagePlayerControl",
        "IDolletResourceProvider"};
    std::vector<std::string> expected;
    for (const auto& name : missing)
    {
        expected.push_back("Failed to get " + name + " dependency");
    }
    // Compares the complete list, so an additional warning fails the test as well as a missing
    // one.
    EXPECT_EQ(log.Messages(Engine::LogType::Warning), expected);
    // Without a bag service no bag opening; without a figure provider no celebration.
    model.figures->CompletesFigure = &model.Step("r2");
    // With its services the model's own selector would give a celebration and two bag openings for
    // this change. This one has neither the bag service nor the figure provider, so the
    // multi-build transition and the parts panel remain.
    EXPECT_EQ(Kinds(selector.BuildSequence(model.At("r2"), model.At("a0_M0"), false)),
              (std::vector<std::string>{Multi, EO}));
}

}  // namespace
