// The tutorial agent through its own control: the stored record per product (fixtures: a valid
// record, three products, an unreadable one), which tutorial is pending on which step, show counts
// and the early-skip rule, the built-in slice tables, and the hand sequences.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <utility>

#include "designsystem/AreaRegistration.h"
#include "engine/core/PlayerLoop.h"
#include "engine/io/File.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/scene/LayoutRebuilder.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/graphics/GraphicsResources.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/scene/systems/SceneSystems.h"
#include "engine/scene/tween/Tween.h"
#include "engine/scene/ui/Graphic.h"
#include "instructions/AreaRegistration.h"
#include "modelsdk/AreaRegistration.h"
#include "platform/agents-framework/AreaRegistration.h"
#include "platform/agents/AreaRegistration.h"
#include "platform/agents/Tutorial/TutorialAbstraction.h"
#include "platform/agents/Tutorial/TutorialControl.h"
#include "platform/agents/Tutorial/TutorialEventArguments.h"
#include "platform/agents/Tutorial/TutorialPresentation.h"
#include "platform/agents/Tutorial/TutorialTrackingHandler.h"
#include "platform/directing/AreaRegistration.h"
#include "platform/loading/DataStorage/PrefboxPersistence.h"
#include "testing/AgentFakes.h"
#include "testing/AreaRegistration.h"
#include "testing/PlatformFixture.h"
#include "testing/StepFakes.h"

ZORV_TEST_REGISTER_AREAS(&Engine::RegisterGraphicsResources, &VEXO::QUIBLib::RegisterInstructionTypes,
                         &VEXO::ModelSDK::RegisterModelSdkTypes, &ZORVPlatform::RegisterAgentsFramework,
                         &Mosskit::RegisterDesignSystem, &ZORVPlatform::RegisterDirecting,
                         &ZORVPlatform::RegisterPlatformAgents)

using namespace ZORVPlatform::Agents::Tutorial;
using Type = TutorialAnimationType;
using C = TutorialCommonConstants;

namespace
{

// The preference key of the agent's stored record. StoreFixture writes under it and Stored reads
// it back, so a test compares what was really saved and not what the abstraction holds in memory.
constexpr const char* RecordKey = "Default_TutorialState";

// Runs the real control, abstraction and template view against the test's preferences, with a
// recording parent in place of the agent above. The persistence is made once per test and shared
// by every Open, so reopening a product meets the record that the control before it stored.
class TutorialTest : public ZorvTesting::PlatformFixture
{
protected:
    void SetUp() override
    {
        PlatformFixture::SetUp();
        // Scene, resources and layout are kept in process-wide state, so what an earlier test left
        // there is cleared before the scene systems are installed and a view is made.
        Engine::SceneRuntime::Instance().Reset();
        Engine::Resources::Reset();
        Engine::SceneManager::Reset();
        Engine::LayoutRebuilder::Reset();
        Engine::InstallSceneSystems();
        persistence = std::make_shared<ZORVPlatform::DataStorage::PrefboxPersistence>();
    }
    void TearDown() override
    {
        // The control goes first, while the scene still holds the view it points to; its disposal
        // may still have to end a playing tutorial in that view. A test that disposed and reset
        // the control itself leaves null here.
        if (control)
            control->Dispose();
        control.reset();
        Engine::Tweens::Clear();  // what a test left playing never touches the next test's hands
        Engine::UninstallSceneSystems();
        Engine::SceneRuntime::Instance().Reset();
        Engine::Resources::Reset();
        PlatformFixture::TearDown();
    }

    // Puts the named JSON file from the test directory in place of the stored record. The tests
    // call it before Open, because the abstraction made there is what takes the record in.
    static void StoreFixture(const std::string& name)
    {
        Engine::PlayerPrefs::SetString(
            RecordKey, Engine::File::ReadAllText(std::filesystem::path(ZORV_TEST_DIR) / (name + ".json")));
    }
    // Opens the agent for one product on a new view, after disposing the control before it. The
    // abstraction is handed over to the control; the returned raw pointer is only for looking at
    // counts and must not be used after the next Open, whose assignment destroys the old control.
    TutorialAbstraction* Open(const std::string& sku)
    {
        if (control)
            control->Dispose();
        auto* root = Engine::Instantiate(Engine::Resources::LoadTemplate(TutorialPresentation::TemplatePath));
        view = root->GetComponent<TutorialPresentation>();
        auto abstraction = std::make_unique<TutorialAbstraction>(sku, persistence);
        TutorialAbstraction* raw = abstraction.get();
        control = ZORVPlatform::PAC::MakeControl<TutorialControl>(view, std::move(abstraction), &parent);
        return raw;
    }
    // Parses the record anew from the preferences on each call, so a change that was made but
    // never saved shows up as a difference.
    static TutorialAbstraction::TutorialState Stored()
    {
        return Engine::JsonConvert::DeserializeObject<TutorialAbstraction::TutorialState>(
            Engine::PlayerPrefs::GetString(RecordKey));
    }
    static std::vector<std::string> Skus(const TutorialAbstraction::TutorialState& record)
    {
        // Keeps the record's own order, because the tests on the three-product limit check which
        // product leaves and where a new one is put.
        std::vector<std::string> out;
        for (const auto& entry : record.State)
            out.push_back(entry.SkuId);
        return out;
    }
    /// A step that may show a tutorial unless a row changes it.
    static std::shared_ptr<ZORVPlatform::DataModels::CustomBiStep> Step(int chronological, int inTimeline)
    {
        auto step = ZorvTesting::MakeStep("s" + std::to_string(chronological));
        // Both indexes count from zero: Step(2, 2) is the third step and the first that may show a
        // tutorial, while an index of 1 is refused.
        step->ChronologicalIndex = chronological;
        step->IndexInCurrentTimeline = inTimeline;
        return step;
    }
    // Turns a missing tutorial into the text "none", so that a row can compare both outcomes as
    // strings. With the default of -1 for the original index, the step's own timeline index
    // decides.
    std::string Pending(Type type, const ZORVPlatform::DataModels::BiStep* step, int original = -1)
    {
        auto pending = control->GetPendingTutorial(type, step, original);
        return pending ? pending->Name : "none";
    }
    // Plays time in frames of 0.02 s. Adding a half before the cast rounds to the nearest frame:
    // 0.3 s gives 15 frames even if the float division comes out just under 15, where plain
    // truncation would give 14.
    void Run(float seconds) { Engine::PlayerLoop::Instance().RunFrames(static_cast<int>(seconds / 0.02f + 0.5f), 0.02f); }
    // Reduces the parent's recorded events to short texts in the order they came. Events of other
    // kinds are left out, so the comparisons see starts and ends only.
    std::vector<std::string> Events() const
    {
        std::vector<std::string> out;
        for (const auto& e : parent.events)
        {
            if (auto* started = dynamic_cast<TutorialStartedEventArgument*>(e.get()))
                out.push_back("started " + started->TutorialAnimation->Name);
            else if (auto* finished = dynamic_cast<TutorialFinishedEventArgument*>(e.get()))
                out.push_back(finished->DidComplete ? "finished" : "stopped");
        }
        return out;
    }

    // Declared before the control, which holds its address, and therefore destroyed after it.
    ZorvTesting::RecordingParent parent;
    std::shared_ptr<ZORVPlatform::DataStorage::PrefboxPersistence> persistence;
    // Belongs to the scene, not to the fixture; each Open points it at a new instance.
    TutorialPresentation* view = nullptr;
    std::unique_ptr<TutorialControl> control;
};

TEST_F(TutorialTest, BuiltInTutorialsAreRegisteredOnceAndUnknownNamesFailWithTheirTexts)
{
    Open("A");
    EXPECT_EQ(control->TutorialNames(),
              (std::vector<std::string>{"TUTORIAL_MOVE", "TUTORIAL_ZOOM", "TUTORIAL_EOP_CLOSE", "TUTORIAL_EOP_OPEN"}));
    // The catch compares the message as well as the type, and ADD_FAILURE is reached only when the
    // call returns without throwing. The lookup of an unknown name further down is checked in the
    // same way.
    try
    {
        control->RegisterTutorial(C::CreateRotateTutorialAnimation());
        ADD_FAILURE();
    }
    catch (const std::logic_error& error)
    {
        EXPECT_STREQ(error.what(), "Tutorial with key TUTORIAL_MOVE is already present!");
    }
    // A registration request that carries no animation (its argument's default) adds nothing.
    control->RegisterTutorial(nullptr);
    EXPECT_EQ(control->TutorialNames(),
              (std::vector<std::string>{"TUTORIAL_MOVE", "TUTORIAL_ZOOM", "TUTORIAL_EOP_CLOSE",
                                        "TUTORIAL_EOP_OPEN"}));
    // The null registration must not disturb a lookup over the registered tutorials either.
    EXPECT_EQ(control->GetPendingTutorial(Type::Scene, Step(2, 2).get(), -1)->Name, "TUTORIAL_MOVE");
    try
    {
        control->PlayTutorial(std::string("TUTORIAL_WAVE"));
        ADD_FAILURE();
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_STREQ(error.what(), "No tutorial with the name TUTORIAL_WAVE is registered! Please make sure that you "
                                   "have registered it before calling PlayTutorial.");
    }
}

TEST_F(TutorialTest, PendingTutorialsNeedTheThirdStepAFreeStepAndNoEarlierShowOrUse)
{
    Open("A");
    // Each row changes one thing on a step that would otherwise get the rotate tutorial, so a
    // "none" can only come from that change. The first row changes nothing and shows that the
    // starting step does qualify.
    struct Row
    {
        const char* what;
        std::function<void(ZORVPlatform::DataModels::CustomBiStep&)> change;
        std::string scene;
    };
    const std::vector<Row> rows = {
        {"a plain third step", [](auto&) {}, "TUTORIAL_MOVE"},
        {"chronological index 1", [](auto& s) { s.ChronologicalIndex = 1; }, "none"},
        {"the timeline's second step", [](auto& s) { s.IndexInCurrentTimeline = 1; }, "none"},
        {"an assembly step", [](auto& s) { s.IsAssemblyStep = true; }, "none"},
        {"alignment validation", [](auto& s) { s.HasAlignmentValidation = true; }, "none"},
        {"special elements", [](auto& s) { s.SpecialElements["x"] = {}; }, "none"},
        {"alignment conflicts", [](auto& s) { s.AlignmentConflicts.resize(1); }, "none"},
        {"an end-on-a-high view", [](auto& s) { s.EndOnHighViews.push_back(s.MainView); }, "none"},
    };
    for (const Row& row : rows)
    {
        // Made anew for each row, so that no change carries over into the next one.
        auto step = Step(2, 2);
        row.change(*step);
        EXPECT_EQ(Pending(Type::Scene, step.get()), row.scene) << row.what;
    }
    // The chronological index 5 is high enough, so the timeline index 1 is what holds this step
    // back. Given the original index 4, that value is tested in place of the 1 and the step
    // qualifies.
    auto step = Step(5, 1);
    EXPECT_EQ(Pending(Type::Scene, step.get()), "none") << "second in its timeline";
    EXPECT_EQ(Pending(Type::Scene, step.get(), 4), "TUTORIAL_MOVE") << "the original index decides";
    EXPECT_EQ(Pending(Type::Scene, nullptr), "none");
    // The same step yields a different tutorial for each type, and nothing for External, under
    // which no built-in tutorial is registered.
    EXPECT_EQ(Pending(Type::Eop, step.get(), 4), "TUTORIAL_EOP_OPEN");
    EXPECT_EQ(Pending(Type::EopFullScreen, step.get(), 4), "TUTORIAL_EOP_CLOSE");
    EXPECT_EQ(Pending(Type::External, step.get(), 4), "none");

    // Once the rotate tutorial played for this product, the zoom tutorial is next.
    control->PlayTutorial(control->GetPendingTutorial(Type::Scene, step.get(), 4));
    // One second is well past the quarter second within which an end takes the show back. Stopped
    // earlier, the rotate tutorial would count as never shown and would be pending again instead
    // of zoom.
    Run(1.0f);
    control->StopCurrentTutorial(false);
    EXPECT_EQ(Pending(Type::Scene, step.get(), 4), "TUTORIAL_ZOOM");
    // The zoom tutorial has not been shown at this point; the performed gesture alone is enough to
    // rule it out. With rotate shown and zoom used, nothing is left for the scene.
    control->HandleTutorialActionPerformed("TUTORIAL_ZOOM");
    EXPECT_EQ(Pending(Type::Scene, step.get(), 4), "none") << "a gesture the user has done is not taught";
}

TEST_F(TutorialTest, AtMostThreeProductsAreKeptAndAGestureLearnedOnOneCountsForAllKept)
{
    // The fixture holds the products A, B and C in that order. Opening B, which is among them,
    // neither moves it nor drops another.
    StoreFixture("TutorialState_ThreeProducts");
    auto step = Step(3, 3);
    Open("B");
    EXPECT_EQ(Skus(Stored()), (std::vector<std::string>{"A", "B", "C"})) << "a known product keeps its place";
    EXPECT_EQ(Pending(Type::Scene, step.get()), "none") << "rotate learned on A, zoom shown on B";
    Open("C");
    // Shows count per product, performed gestures across all kept products: A's learned rotate
    // rules that tutorial out on C as well, but the zoom show recorded for B does not, so zoom is
    // still open here.
    EXPECT_EQ(Pending(Type::Scene, step.get()), "TUTORIAL_ZOOM");

    Open("D");
    // D is the fourth product, so A as the first in the list makes way and D is put at the end.
    // The learned rotate was stored with A, which is why rotate is pending again.
    EXPECT_EQ(Skus(Stored()), (std::vector<std::string>{"B", "C", "D"}));
    EXPECT_EQ(Pending(Type::Scene, step.get()), "TUTORIAL_MOVE") << "A's flag left with A";
    Open("A");
    // A is now an unknown product like any other: B leaves as the first in the list, and A comes
    // back at the end without its former counts.
    EXPECT_EQ(Skus(Stored()), (std::vector<std::string>{"C", "D", "A"}));
    EXPECT_TRUE(Stored().State.back().TutorialShowCount.empty()) << "A starts again";
}

TEST_F(TutorialTest, ATutorialEndedWithinItsFirstQuarterSecondIsNotCounted)
{
    auto* abstraction = Open("A");
    auto rotate = control->GetPendingTutorial(Type::Scene, Step(2, 2).get(), -1);
    // Stops the test here when nothing is pending, since the pointer is played and relied on
    // below.
    ASSERT_NE(rotate, nullptr);
    struct Row
    {
        float seconds;
        int countAfter;
    };
    int expectedCount = 0;
    // The limit lies at 0.25 s: 0.2 s is 10 frames and the show is taken back, 0.3 s is 15 frames
    // and it stays. The count thus goes 0, 1, 0 in the first row and 0, 1, 1 in the second.
    for (const Row& row : {Row{0.2f, 0}, Row{0.3f, 1}})
    {
        parent.events.clear();
        control->PlayTutorial(rotate);
        // The show is added when the tutorial starts and taken back by an early end, so during
        // play the count is one above what the row before left.
        EXPECT_EQ(abstraction->GetTutorialShowCount("TUTORIAL_MOVE"), expectedCount + 1) << "counted before it plays";
        EXPECT_TRUE(control->IsTutorialPlaying());
        EXPECT_EQ(control->GetCurrentTutorialState().TutorialName, "TUTORIAL_MOVE");
        Run(row.seconds);
        control->StopCurrentTutorial(false);
        expectedCount = row.countAfter;
        EXPECT_EQ(abstraction->GetTutorialShowCount("TUTORIAL_MOVE"), expectedCount) << row.seconds << " s";
        EXPECT_EQ(Events(), (std::vector<std::string>{"started TUTORIAL_MOVE", "stopped"}));
        EXPECT_FALSE(control->IsTutorialPlaying());
        EXPECT_EQ(control->GetCurrentTutorialState().TutorialName, "");
        // The map's count tells only whether the name is present. It equals the expected number
        // here because that is 0 or 1, and a count that falls to 0 removes the name from the
        // record.
        EXPECT_EQ(Stored().State[0].TutorialShowCount.count("TUTORIAL_MOVE"), static_cast<std::size_t>(expectedCount));
    }

    // A stop with revertData takes the show back; a play while one plays does nothing.
    control->PlayTutorial(rotate);
    // The count stands at 1 from the row before and rises to 2 with this play. The second is long
    // enough to rule out the early-skip rule, so the drop back to 1 is the work of revertData
    // alone.
    Run(1.0f);
    auto zoom = C::CreateZoomTutorialAnimation();
    // Handed over as an animation object, a tutorial does not displace the one that plays. Handed
    // over by name it does, as the later tests on giving way show.
    control->PlayTutorial(zoom);
    EXPECT_EQ(abstraction->GetTutorialShowCount("TUTORIAL_ZOOM"), 0);
    control->StopCurrentTutorial(true);
    EXPECT_EQ(abstraction->GetTutorialShowCount("TUTORIAL_MOVE"), 1);

    // Aborting with revertData lowers the count also when that tutorial is not playing; a
    // tutorial never shown reads 0 after a revert.
    control->HandleTutorialAborted("TUTORIAL_MOVE", true);
    // The second revert brings the count from 1 to 0, and the stored record then loses the name
    // instead of keeping a zero.
    EXPECT_EQ(abstraction->GetTutorialShowCount("TUTORIAL_MOVE"), 0);
    EXPECT_EQ(Stored().State[0].TutorialShowCount.count("TUTORIAL_MOVE"), 0u);
    abstraction->RevertTutorial("TUTORIAL_ZOOM");
    EXPECT_EQ(abstraction->GetTutorialShowCount("TUTORIAL_ZOOM"), 0);
    EXPECT_TRUE(Stored().State[0].TutorialShowCount.empty());
}

TEST_F(TutorialTest, AnEarlyEndThatAlsoRevertsTakesBackOnlyItsOwnShow)
{
    // An end within the first quarter second already takes the show back; a stop or abort that
    // asks for the revert as well must not take back an earlier show too.
    struct Row
    {
        // The two ways of ending differ in how they find the tutorial: the stop takes whatever
        // plays, the abort names it. Both have to end with the same count.
        const char* how;
        void (*end)(TutorialControl&);
    };
    const Row rows[] = {
        {"stop with revertData", [](TutorialControl& c) { c.StopCurrentTutorial(true); }},
        {"abort by name with revertData",
         [](TutorialControl& c) { c.HandleTutorialAborted("TUTORIAL_MOVE", true); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.how);
        // The row before left one show of rotate stored for product A. With that record still
        // there, zoom would be pending in place of rotate and the counts below would start one too
        // high.
        Engine::PlayerPrefs::DeleteAll();
        auto* abstraction = Open("A");
        auto rotate = control->GetPendingTutorial(Type::Scene, Step(2, 2).get(), -1);
        ASSERT_NE(rotate, nullptr);
        control->PlayTutorial(rotate);
        // A first show of one second, long enough to stay counted; it is the one that must survive
        // the second end.
        Run(1.0f);
        control->StopCurrentTutorial(false);
        ASSERT_EQ(abstraction->GetTutorialShowCount("TUTORIAL_MOVE"), 1) << "the first show counts";

        control->PlayTutorial(rotate);
        EXPECT_EQ(abstraction->GetTutorialShowCount("TUTORIAL_MOVE"), 2);
        // The end after 0.1 s falls under the early-skip rule, which already lowers the count from
        // 2 to 1. If revertData were applied on top, the count would be 0 and the first show lost.
        Run(0.1f);
        row.end(*control);
        EXPECT_FALSE(control->IsTutorialPlaying());
        EXPECT_EQ(abstraction->GetTutorialShowCount("TUTORIAL_MOVE"), 1)
            << "the earlier show was taken back too";
        EXPECT_EQ(Stored().State[0].TutorialShowCount.count("TUTORIAL_MOVE"), 1u) << "stored";
    }

    // The step view's way: its scene refuses the tutorial in answer to the start event and aborts
    // it with revertData before it has played a frame.
    struct Refusing : ZORVPlatform::PAC::IMediator
    {
        // Can be set only after the control is made, because the control's construction already
        // needs this object's address as its parent. It has to be set before a tutorial starts,
        // since Notify uses it without a check.
        TutorialControl* control = nullptr;
        void Notify(const ZORVPlatform::PAC::EventArgumentPtr& argument) override
        {
            // The abort runs inside the notification, while PlayTutorial has not returned yet. The
            // view has the tutorial as its current one by then but starts the sequence only if it
            // still is after the event, so nothing is played. The elapsed time is 0, which makes
            // this an early end.
            if (auto* started = dynamic_cast<TutorialStartedEventArgument*>(argument.get()))
                control->HandleTutorialAborted(started->TutorialAnimation->Name, true);
        }
    } refusing;
    control->Dispose();
    // Put together by hand because Open would connect the recording parent instead of the refusing
    // one.
    view = Engine::Instantiate(Engine::Resources::LoadTemplate(TutorialPresentation::TemplatePath))
               ->GetComponent<TutorialPresentation>();
    auto abstractionOwned = std::make_unique<TutorialAbstraction>("A", persistence);
    TutorialAbstraction* abstraction = abstractionOwned.get();
    // The last row above left exactly one show for product A, and the new abstraction reads it
    // from the store. It is the earlier show that the refusal must leave alone.
    ASSERT_EQ(abstraction->GetTutorialShowCount("TUTORIAL_MOVE"), 1);
    control = ZORVPlatform::PAC::MakeControl<TutorialControl>(view, std::move(abstractionOwned), &refusing);
    refusing.control = control.get();
    control->PlayTutorial(control->GetPendingTutorial(Type::Scene, Step(2, 2).get(), -1));
    EXPECT_FALSE(control->IsTutorialPlaying());
    EXPECT_EQ(abstraction->GetTutorialShowCount("TUTORIAL_MOVE"), 1)
        << "the refused show took an earlier one with it";
    // The parent is a local object that is gone before TearDown runs, so the control that points
    // to it has to be disposed within the test.
    control->Dispose();
    control.reset();
}

TEST_F(TutorialTest, ATutorialEndedByTheDisposalKeepsTheEarlySkipRuleAndTellsTheParentNothing)
{
    struct Row
    {
        float seconds;
        std::size_t storedAfter;
    };
    // One time on each side of the quarter-second limit: after 5 frames the disposal takes the
    // show back and the name is missing from the record, after 25 frames it stays in it.
    for (const Row& row : {Row{0.1f, 0u}, Row{0.5f, 1u}})
    {
        SCOPED_TRACE(row.seconds);
        Engine::PlayerPrefs::DeleteAll();
        Open("A");
        auto rotate = control->GetPendingTutorial(Type::Scene, Step(2, 2).get(), -1);
        ASSERT_NE(rotate, nullptr);
        control->PlayTutorial(rotate);
        Run(row.seconds);
        // Removes the start event, so that whatever is found after the disposal was sent by the
        // disposal.
        parent.events.clear();
        control->Dispose();
        EXPECT_EQ(Stored().State[0].TutorialShowCount.count("TUTORIAL_MOVE"), row.storedAfter)
            << "a tutorial hardly seen when the step view went still counted as shown";
        EXPECT_TRUE(Events().empty()) << "the disposed agent told its parent";
        // Silence toward the parent does not mean that the tutorial was left running: the view has
        // ended it and hidden the hand.
        EXPECT_FALSE(view->_firstHand->gameObject()->activeSelf());
        control.reset();
    }
}

TEST_F(TutorialTest, StoredRecordsAreReadAndAnUnreadableOneIsReplacedAloneWithAWarning)
{
    StoreFixture("TutorialState_Valid");
    auto* abstraction = Open("A");
    // The valid record has one rotate show and a performed opening of the panel. The first makes
    // zoom the next tutorial for the scene; the second leaves nothing for the panel.
    EXPECT_EQ(abstraction->GetTutorialShowCount("TUTORIAL_MOVE"), 1);
    EXPECT_TRUE(abstraction->HasUserUsedFeatureForTutorialKey("TUTORIAL_EOP_OPEN"));
    EXPECT_EQ(Pending(Type::Scene, Step(4, 4).get()), "TUTORIAL_ZOOM");
    EXPECT_EQ(Pending(Type::Eop, Step(4, 4).get()), "none");

    // A neighbouring record that has nothing to do with tutorials. It is compared at the end to
    // show that only the unreadable record was replaced.
    Engine::PlayerPrefs::SetString("Default_PlatformUserSettings", "{\"music\":true}");
    StoreFixture("TutorialState_Unreadable");
    abstraction = Open("A");
    EXPECT_FALSE(LoggedContaining("PrefboxXmlSerializer exception").empty()) << "the unreadable record is reported";
    EXPECT_EQ(LoggedContaining("PrefboxXmlSerializer exception")[0].level, VEXO::ModelSDK::Logging::LogLevel::Warn);
    EXPECT_EQ(abstraction->GetTutorialShowCount("TUTORIAL_MOVE"), 0);
    EXPECT_EQ(Skus(Stored()), (std::vector<std::string>{"A"})) << "the default with the current product, stored";
    EXPECT_EQ(Engine::PlayerPrefs::GetString("Default_PlatformUserSettings"), "{\"music\":true}")
        << "no other record touched";
}

TEST_F(TutorialTest, StoredCountsAtTheEndsOfTheirRangeNeitherWrapNorOverflow)
{
    // A record from the device may hold any count: one more show than the largest stays the
    // largest (wrapped round, the tutorial would count as never shown), and one fewer than the
    // smallest removes the name as any count below 1 does.
    Engine::PlayerPrefs::SetString(RecordKey, R"({"State":[{"SkuId":"A","TutorialShowCount":)"
                                              R"({"TUTORIAL_MOVE":2147483647,"TUTORIAL_ZOOM":-2147483648},)"
                                              R"("UserUsedFeature":{}}]})");
    auto* abstraction = Open("A");
    // Makes sure that both extreme values came through the reading unchanged; the checks below
    // would say nothing if they had been cut to size or the record replaced.
    ASSERT_EQ(abstraction->GetTutorialShowCount("TUTORIAL_MOVE"), std::numeric_limits<int>::max());
    ASSERT_EQ(abstraction->GetTutorialShowCount("TUTORIAL_ZOOM"), std::numeric_limits<int>::min());

    // One more than 2147483647 does not fit in an int, so the count has to stay where it is; one
    // less than -2147483648 does not fit either, and there the name is removed.
    abstraction->SetHasShownTutorial("TUTORIAL_MOVE");
    abstraction->RevertTutorial("TUTORIAL_ZOOM");
    EXPECT_EQ(abstraction->GetTutorialShowCount("TUTORIAL_MOVE"), std::numeric_limits<int>::max());
    EXPECT_EQ(abstraction->GetTutorialShowCount("TUTORIAL_ZOOM"), 0);
    const auto counts = Stored().State.front().TutorialShowCount;
    EXPECT_EQ(counts, (std::map<std::string, int>{{"TUTORIAL_MOVE", std::numeric_limits<int>::max()}}));
    // A wrapped rotate count would be negative and make rotate pending again. Zoom is the next
    // one, since its removed count reads 0.
    EXPECT_EQ(Pending(Type::Scene, Step(4, 4).get()), "TUTORIAL_ZOOM") << "the rotate tutorial stays shown";
}

TEST_F(TutorialTest, TheBuiltInSliceTablesKeepTheirTimings)
{
    struct Expect
    {
        std::shared_ptr<TutorialAnimation> animation;
        Type type;
        // duration per slice, -1 for a marker; the sum of the loop's durations per hand
        std::vector<float> durations;
        int pressed;
    };
    // The tables are written out as numbers instead of being read from the constants, so a changed
    // timing in a built-in tutorial shows up here. Slices of both hands stand in one list in the
    // order they were added.
    const std::vector<Expect> rows = {
        {C::CreateRotateTutorialAnimation(), Type::Scene, {0.075f, 0.45f, 0.45f, -1, 1.5f, 0.45f, 1.5f, -1}, 3},
        {C::CreateZoomTutorialAnimation(),
         Type::Scene,
         {0, 0, 0.75f, 0.75f, -1, 1.2f, 1.2f, 0.45f, 0.45f, 1.2f, 1.2f, 0.45f, 0.45f, -1},
         8},
        {C::CreateEopOpenTutorialAnimation(), Type::Eop, {0, 0.45f, -1, 1.5f, 0.45f, 0.15f, -1}, 1},
        {C::CreateEopCloseTutorialAnimation(),
         Type::EopFullScreen,
         {0, 0.75f, -1, 0.15f, 0.15f, 0.9f, 0.9f, 0.9f, 0.75f, -1},
         3},
    };
    for (const Expect& row : rows)
    {
        const auto& slices = row.animation->Slices;
        ASSERT_EQ(slices.size(), row.durations.size()) << row.animation->Name;
        EXPECT_EQ(row.animation->Type, row.type);
        int pressed = 0;
        for (std::size_t i = 0; i < slices.size(); ++i)
        {
            // Markers carry no motion; only their place in the list is checked, and they do not
            // enter the number of pressed slices.
            if (row.durations[i] < 0)
            {
                EXPECT_NE(slices[i].Marker, MarkerType::None) << row.animation->Name << " #" << i;
                continue;
            }
            EXPECT_NEAR(slices[i].Duration, row.durations[i], 1e-6f) << row.animation->Name << " #" << i;
            EXPECT_TRUE(slices[i].IsEnabled);
            pressed += slices[i].IsPressed() ? 1 : 0;
        }
        EXPECT_EQ(pressed, row.pressed) << row.animation->Name;
    }
    // The pinch goes out by 0.1 on both axes and back.
    const auto zoom = C::CreateZoomTutorialAnimation();
    // The loop marker is at index 4, so 5 and 6 are the first motions of the pinch, one per hand.
    // The left hand comes from x 0.55 and goes to 0.55 - 0.1 = 0.45, while the right hand moves
    // away from it to 0.82.
    EXPECT_EQ(zoom->Slices[5].TargetPosition, (Engine::Vector2{0.45f, 0.4f}));
    EXPECT_EQ(zoom->Slices[6].TargetPosition, (Engine::Vector2{0.82f, 0.7f}));
    EXPECT_EQ(zoom->Slices[6].Type, Hand::Right);
}

TEST_F(TutorialTest, HandsShowThenMoveAndASecondTutorialEndsTheFirst)
{
    Open("A");
    // Slice targets are fractions that are multiplied by the view's size when the sequence is
    // built, not while it plays, so the new view gets its first frame before the tutorial is asked
    // for.
    Engine::PlayerLoop::Instance().RunFrames(1, 0.02f);
    auto* left = view->_firstHand;
    auto* right = view->_secondHand;
    control->PlayTutorial(std::string(C::RotateTutorialName));
    // True before any frame has run: building the hand's sequence already switches the hand on.
    // The right hand stays off because it has no slices.
    EXPECT_TRUE(left->gameObject()->activeSelf());
    EXPECT_FALSE(right->gameObject()->activeSelf()) << "the rotate tutorial is one-handed";
    const Engine::Rect area = view->GetRectTransform()->rect();
    // The showing takes 0.25 s of growing and then 0.25 s of fading in. At 0.4 s it is still under
    // way, and the hand already stands at the first slice's target, 0.6 of the width.
    Run(0.4f);
    const auto shown = left->GetComponent<Engine::RectTransform>()->anchoredPosition();
    EXPECT_NEAR(shown.x, 0.6f * area.width, 1.0f) << "showing in place first";
    Run(0.9f);  // 0.5 s of showing, then 0.075 s and 0.45 s of moving to the middle, held there
    // The clock is at 1.3 s. The move to the middle ended at 0.5 + 0.075 + 0.45 = 1.025 s, and the
    // third slice holds the hand there until 1.475 s, not yet pressed.
    EXPECT_NEAR(left->GetComponent<Engine::RectTransform>()->anchoredPosition().x, 0.5f * area.width, 1.0f);
    EXPECT_FALSE(left->IsPressed());
    // Brings the clock to 2.3 s. The loop begins at 1.475 s and its first drag lasts 1.5 s, until
    // 2.975 s, so the hand is caught in the middle of a pressed motion.
    Run(1.0f);
    EXPECT_TRUE(left->IsPressed()) << "pressed while dragging in the loop";
    auto* animation = dynamic_cast<TutorialAnimation*>(parent.Of<TutorialStartedEventArgument>()[0]->TutorialAnimation.get());
    ASSERT_NE(animation, nullptr);
    // The sequence's update handler copies the state from the view's hand into the animation on
    // each step, and the finger tip was put there when the sequence was built. This is how others
    // follow the hands without knowing the view.
    EXPECT_TRUE(animation->LeftHand.IsPressed) << "what the 3D view reads";
    EXPECT_EQ(animation->LeftHand.fingerTip, left->FingerTip());

    parent.events.clear();
    control->PlayTutorial(std::string(C::ZoomTutorialName));
    // The end of the first tutorial is reported before the start of the second. In the other order
    // a parent would take the "stopped" for the new tutorial.
    EXPECT_EQ(Events(), (std::vector<std::string>{"stopped", "started TUTORIAL_ZOOM"}));
    EXPECT_TRUE(left->gameObject()->activeSelf());
    EXPECT_TRUE(right->gameObject()->activeSelf()) << "both hands for the pinch";
    // Each hand's round takes 1.2 + 0.45 + 1.2 + 0.45 = 3.3 s and starts at 1.25 s, so ten seconds
    // cover more than two full rounds.
    Run(10.0f);
    EXPECT_TRUE(control->IsTutorialPlaying()) << "the loop runs until ended";
    control->StopCurrentTutorial(false);
    EXPECT_FALSE(left->gameObject()->activeSelf());
    EXPECT_FALSE(right->gameObject()->activeSelf());

    // An empty animation plays an empty sequence; an unmatched EndLoop is an error.
    auto empty = std::make_shared<TutorialAnimation>("EMPTY", Type::External);
    // Goes straight to the view, past the control's registration and counting: without slices the
    // builder returns an empty sequence before it touches the hands.
    EXPECT_NO_THROW(view->PlayTutorial(empty));
    auto broken = std::make_shared<TutorialAnimation>("BROKEN", Type::External);
    broken->AddSlice(TutorialAnimationSlice(1.0f, Hand::Left, FingerState::Default, true, {0.5f, 0.5f},
                                            Engine::Ease::Linear));
    broken->AddMarker(MarkerType::EndLoop);
    try
    {
        // Calls the builder directly. The loop check runs over the slices before any tween is
        // made, so the call throws without leaving a sequence behind.
        view->CreateTutorialSequence(*broken);
        ADD_FAILURE();
    }
    catch (const std::logic_error& error)
    {
        EXPECT_STREQ(error.what(), "EndLoop found without a matching BeginLoop!");
    }
}

TEST_F(TutorialTest, AnUnbalancedAnimationFailsToPlayWithoutLeavingAHandOrATutorialBehind)
{
    Open("A");
    Engine::PlayerLoop::Instance().RunFrames(1, 0.02f);
    auto* left = view->_firstHand;
    auto* right = view->_secondHand;
    // The left hand's slices are sound; the right hand's loop is closed twice.
    auto broken = std::make_shared<TutorialAnimation>("BROKEN", Type::Scene);
    broken->AddSlice(TutorialAnimationSlice(1.0f, Hand::Left, FingerState::Default, true, {0.3f, 0.5f},
                                            Engine::Ease::Linear));
    broken->AddMarker(MarkerType::BeginLoop);
    broken->AddSlice(TutorialAnimationSlice(1.0f, Hand::Right, FingerState::Pressed, true, {0.6f, 0.5f},
                                            Engine::Ease::Linear));
    broken->AddMarker(MarkerType::EndLoop);
    // Markers are put into both hands' lists, whichever hand the slices around them belong to, so
    // this second EndLoop already stops the check of the left list.
    broken->AddMarker(MarkerType::EndLoop);
    control->RegisterTutorial(broken);
    control->PlayTutorial(std::string(C::RotateTutorialName));
    Run(1.0f);
    parent.events.clear();
    try
    {
        // The view ends the playing tutorial first and builds the new sequence afterwards. When
        // the building throws, the rotate tutorial is therefore gone and the failed one was
        // neither made current nor announced.
        control->PlayTutorial(std::string("BROKEN"));
        ADD_FAILURE();
    }
    catch (const std::logic_error& error)
    {
        EXPECT_STREQ(error.what(), "EndLoop found without a matching BeginLoop!");
    }
    EXPECT_EQ(Events(), (std::vector<std::string>{"stopped"}))
        << "the tutorial that played ended; none started";
    EXPECT_EQ(view->GetCurrentTutorialName(), "") << "no tutorial that never played is current";
    EXPECT_FALSE(control->IsTutorialPlaying());
    // A hand sequence left over from the failed attempt would start by itself in these frames and
    // show a hand.
    Run(2.0f);
    EXPECT_FALSE(left->gameObject()->activeSelf()) << "no half-built hand motion plays on its own";
    EXPECT_FALSE(right->gameObject()->activeSelf());
    // A sound tutorial plays afterwards as usual.
    control->PlayTutorial(std::string(C::RotateTutorialName));
    EXPECT_TRUE(control->IsTutorialPlaying());
    EXPECT_EQ(view->GetCurrentTutorialName(), C::RotateTutorialName);
    Run(0.4f);
    EXPECT_TRUE(left->gameObject()->activeSelf());

    // Asked for as a pending tutorial (the form that counts its shows), it fails without counting
    // a show that never played.
    control->StopCurrentTutorial(false);
    // The exception also has to pass through the form that counts. A show recorded for this
    // attempt would keep the tutorial from being offered later although nobody saw it.
    EXPECT_THROW(control->PlayTutorial(broken), std::logic_error);
    EXPECT_FALSE(control->IsTutorialPlaying());
    EXPECT_EQ(control->GetCurrentTutorialState().TutorialName, "");
    EXPECT_EQ(Stored().State[0].TutorialShowCount.count("BROKEN"), 0u)
        << "a show that never played was counted";
}

TEST_F(TutorialTest, ALoopThatIsNeverClosedMovesNoHandOnItsOwn)
{
    Open("A");
    Engine::PlayerLoop::Instance().RunFrames(1, 0.02f);
    auto* left = view->_firstHand;
    auto* leftRect = left->GetComponent<Engine::RectTransform>();
    // The left hand's first motion lies in a loop that no EndLoop closes.
    auto open = std::make_shared<TutorialAnimation>("OPEN", Type::Scene);
    // The loop check refuses only an EndLoop without a beginning, so this animation is accepted
    // and played. Its open loop is left out of the hand's sequence and killed.
    open->AddMarker(MarkerType::BeginLoop);
    open->AddSlice(TutorialAnimationSlice(2.0f, Hand::Left, FingerState::Pressed, true, {0.8f, 0.5f},
                                          Engine::Ease::Linear));
    control->RegisterTutorial(open);
    control->PlayTutorial(std::string("OPEN"));
    // Without the loop a hand's sequence holds only the hiding, 0.25 s of shrinking and 0.25 s of
    // fading. The tutorial has thus run out by itself before the stop is called.
    Run(1.0f);
    control->StopCurrentTutorial(false);
    EXPECT_FALSE(left->gameObject()->activeSelf());
    const Engine::Vector2 stopped = leftRect->anchoredPosition();
    // Longer than the loop would need for one round, 0.5 s of showing and 2 s of moving, so a loop
    // still running on its own would have switched the hand on again.
    Run(3.0f);
    EXPECT_FALSE(left->gameObject()->activeSelf()) << "the open loop showed the hand again after the end";
    EXPECT_NEAR(leftRect->anchoredPosition().x, stopped.x, 0.01f) << "the open loop kept moving the hand";
    EXPECT_FALSE(left->IsPressed());
}

TEST_F(TutorialTest, ATutorialStartedWhenTheLastOneEndsIsTheOneThatPlays)
{
    // Whoever hears that a tutorial ended plays the next one at once (another one, or the same one
    // again): that one is the current tutorial, and stopping it takes its hands off the screen.
    bool again = true;
    for (const char* next : {C::ZoomTutorialName, C::RotateTutorialName})
    {
        SCOPED_TRACE(next);
        Open("A");
        Engine::PlayerLoop::Instance().RunFrames(1, 0.02f);
        // The row before used the flag up; it is set again for the view that this row has just
        // opened.
        again = true;
        view->OnTutorialEnded.Add(
            [&, next](bool)
            {
                // Answers only the first end. Without the exchange, the stop near the end of the
                // row would start yet another tutorial and the view would never come to rest.
                if (std::exchange(again, false))
                    control->PlayTutorial(std::string(next));
            });
        control->PlayTutorial(std::string(C::RotateTutorialName));
        Run(1.0f);
        parent.events.clear();
        control->StopCurrentTutorial(false);
        // The second play is called from within the first one's end, and still the parent hears
        // the end before the new start.
        EXPECT_EQ(Events(), (std::vector<std::string>{"stopped", "started " + std::string(next)}));
        // In the row that plays rotate again, the same animation object is current before and
        // after the end. The view tells the two shows apart by the sequence: the animation holds a
        // new one by then, so the end that is finishing does not clear it.
        EXPECT_TRUE(control->IsTutorialPlaying());
        EXPECT_EQ(control->GetCurrentTutorialState().TutorialName, next);
        Run(1.0f);
        control->StopCurrentTutorial(false);
        EXPECT_FALSE(control->IsTutorialPlaying());
        Run(1.0f);
        EXPECT_FALSE(view->_firstHand->gameObject()->activeSelf());
        EXPECT_FALSE(view->_secondHand->gameObject()->activeSelf());
    }
}

TEST_F(TutorialTest, ATutorialPlayedByTheEndEventsOfTheOneMakingWayIsTheOnlyOneThatPlays)
{
    // A tutorial asked for while another plays ends that one first; whoever hears of that end and
    // plays a tutorial at once (another one, or the ended one again) asked later: that one plays,
    // and none keeps playing unseen beside it once it is stopped.
    bool again = true;
    for (const char* next : {C::ZoomTutorialName, C::RotateTutorialName})
    {
        SCOPED_TRACE(next);
        Open("A");
        Engine::PlayerLoop::Instance().RunFrames(1, 0.02f);
        again = true;
        view->OnTutorialEnded.Add(
            [&, next](bool)
            {
                if (std::exchange(again, false))
                    control->PlayTutorial(std::string(next));
            });
        control->PlayTutorial(std::string(C::RotateTutorialName));
        Run(1.0f);
        parent.events.clear();
        // Asking by name ends rotate, whose listener plays the row's tutorial at once. Back in
        // this call the view finds a tutorial playing and returns, so the panel tutorial is
        // neither built nor announced.
        control->PlayTutorial(std::string(C::EopOpenTutorialName));
        EXPECT_EQ(Events(), (std::vector<std::string>{"stopped", "started " + std::string(next)}));
        EXPECT_EQ(control->GetCurrentTutorialState().TutorialName, next);
        // The motions and hand sequences nested in a tutorial are not counted apart. A value of 2
        // would mean a second tutorial beside the current one.
        EXPECT_EQ(Engine::Tweens::TotalActiveTweens(), 1) << "one tutorial sequence plays";
        Run(1.0f);
        parent.events.clear();
        control->StopCurrentTutorial(false);
        EXPECT_EQ(Events(), (std::vector<std::string>{"stopped"}));
        EXPECT_FALSE(control->IsTutorialPlaying());
        Run(1.0f);
        // Asks the tween engine and not the view, because a sequence that the view has lost track
        // of would be missing from IsTutorialPlaying.
        EXPECT_EQ(Engine::Tweens::TotalActiveTweens(), 0) << "a tutorial plays on with nothing to end it";
        EXPECT_FALSE(view->_firstHand->gameObject()->activeSelf());
        EXPECT_FALSE(view->_secondHand->gameObject()->activeSelf());
    }
}

TEST_F(TutorialTest, AnEndWhoseEarlySkipListenerThrowsDoesNotKeepLaterEndsFromEndingTheTutorial)
{
    // The failure reaches the caller; the next end asked for still ends the tutorial (it was
    // taken for an end already under way, and the tutorial played on for good).
    Open("A");
    Engine::PlayerLoop::Instance().RunFrames(1, 0.02f);
    bool fail = true;
    view->OnTutorialSkippedEarly.Add(
        [&](const std::string&)
        {
            // Fails on the first call only, so the second end can run through with the same
            // listener in place.
            if (std::exchange(fail, false))
                throw std::runtime_error("skip listener");
        });
    control->PlayTutorial(std::string(C::RotateTutorialName));
    ASSERT_TRUE(view->IsTutorialPlaying());
    // No frame has run since the play, so the elapsed time is 0 and the early-skip event is
    // raised. It comes before the sequence is killed: the throw leaves the tutorial current and
    // playing, and only the mark of an end under way is taken back.
    EXPECT_THROW(view->ForceEndCurrentTutorial(), std::runtime_error);
    // Passes the check for an end already under way because the mark was cleared while the
    // exception left the first call. This time the listener returns and the sequence is killed.
    view->ForceEndCurrentTutorial();
    EXPECT_FALSE(view->IsTutorialPlaying());
    Run(1.0f);
    EXPECT_EQ(Engine::Tweens::TotalActiveTweens(), 0);
    EXPECT_FALSE(view->_firstHand->gameObject()->activeSelf());
    EXPECT_FALSE(view->_secondHand->gameObject()->activeSelf());
}

TEST_F(TutorialTest, HandsShowTheHandPicturesAndGreyRectanglesWithoutThem)
{
    for (const bool withResources : {true, false})
    {
        SCOPED_TRACE(withResources ? "with the resources" : "without them");
        // Resources and search paths are cleared for each pass, so that pictures found with the
        // first setting are not used again in the second.
        Engine::Resources::Reset();
        Engine::Resources::ClearSearchPaths();
        if (withResources)
            Engine::Resources::AddSearchPath(std::filesystem::path(ZORV_SOURCE_DIR) / "resources");
        // The pictures are looked up while the template is built, so the search path has to be in
        // place before this load. The template itself is examined; no instance is made.
        auto* templet = Engine::Resources::LoadTemplate(TutorialPresentation::TemplatePath)
                            ->GetComponent<TutorialPresentation>();
        for (TutorialHand* hand : {templet->_firstHand, templet->_secondHand})
        {
            SCOPED_TRACE(hand->gameObject()->name);
            const std::pair<Engine::GameObject*, const char*> looks[] = {
                {hand->defaultState, TutorialPresentation::DefaultHandSprite},
                {hand->pressedState, TutorialPresentation::PressedHandSprite}};
            for (const auto& [look, path] : looks)
            {
                auto* image = look->GetComponent<Engine::Image>();
                ASSERT_NE(image, nullptr);
                if (!withResources)
                {
                    EXPECT_EQ(image->sprite, nullptr);
                    // The alpha tells the two cases apart: 0.9 for the plain rectangle, 1 for a
                    // hand with its picture.
                    EXPECT_FLOAT_EQ(image->color.a, 0.9f) << "the grey rectangle";
                    continue;
                }
                ASSERT_NE(image->sprite, nullptr) << path;
                EXPECT_EQ(image->sprite->texture(), Engine::Resources::LoadObject<Engine::Texture2D>(path));
                // Clamped: drawn larger than its pixels (a dense screen), the top edge would else
                // blend in the cuff's dark bottom row.
                EXPECT_EQ(image->sprite->texture()->wrapModeU, Engine::TextureWrapMode::Clamp);
                EXPECT_EQ(image->sprite->texture()->wrapModeV, Engine::TextureWrapMode::Clamp);
                // Twice the hand's rectangle, drawn untinted.
                const Engine::Rect area = hand->GetComponent<Engine::RectTransform>()->rect();
                // The hand's rectangle measures 160 by 200 units, so the picture has to be 320 by
                // 400 pixels. Another size would be stretched to fill it.
                EXPECT_EQ(image->sprite->rect().width, 2.0f * area.width);
                EXPECT_EQ(image->sprite->rect().height, 2.0f * area.height);
                EXPECT_EQ(image->color, Engine::Color(1, 1, 1, 1));
            }
            if (withResources)
            {
                // Two looks with the same picture would hide the change between an open and a
                // pressing hand.
                EXPECT_NE(hand->defaultState->GetComponent<Engine::Image>()->sprite,
                          hand->pressedState->GetComponent<Engine::Image>()->sprite);
            }
        }
        // The tweens that show and hide a hand read the sign of this scale and keep it, so the
        // mirroring set in the template is what makes the second hand a right one during play.
        EXPECT_EQ(templet->_secondHand->transform()->localScale().x, -1.0f) << "the second hand is mirrored";
    }
    // The added path is taken out again, so that it does not decide what later tests find.
    Engine::Resources::ClearSearchPaths();
}

TEST(TutorialTrackingHandlerTest, OneResultPerTutorialAndStepsLeaveWithTheirEntries)
{
    TutorialTrackingHandler handler;
    auto first = ZorvTesting::MakeStep("one");
    auto second = ZorvTesting::MakeStep("two");
    // Three calls leave two entries: the second call for rotate meets an existing name and is
    // ignored, together with its step and its RepeatedShow of 3.
    handler.AddTutorialShown({"TUTORIAL_MOVE", 1}, first.get());
    handler.AddTutorialShown({"TUTORIAL_MOVE", 3}, second.get());
    handler.AddTutorialShown({"TUTORIAL_ZOOM", 2}, second.get());
    handler.TutorialActionPerformed("TUTORIAL_MOVE");
    // Reaches the zoom entry only, because rotate already has its result from the performed
    // gesture.
    handler.SetResultsForStartedTutorials(TutorialTrackingHandler::Result::DismissedByGesture);
    auto contexts = handler.GetTrackingContexts();
    ASSERT_EQ(contexts.size(), 2u);
    EXPECT_EQ(contexts[0]->TutorialResult, TutorialTrackingHandler::Result::Success);
    EXPECT_EQ(contexts[0]->RepeatedShow, 1) << "the first entry of a name stays";
    EXPECT_EQ(contexts[1]->TutorialResult, TutorialTrackingHandler::Result::DismissedByGesture);
    // The rotate entry still belongs to the first step, the one it was added on, so it leaves here
    // although rotate was also shown on the second step.
    handler.Reset(second.get());
    contexts = handler.GetTrackingContexts();
    ASSERT_EQ(contexts.size(), 1u);
    EXPECT_EQ(contexts[0]->TutorialName, "TUTORIAL_ZOOM");
}

}  // namespace

TEST_F(TutorialTest, ATutorialThatRanToItsEndStaysCountedAndIsNoLongerCurrent)
{
    // Animations without a loop come to an end by themselves: a tap shown once, and one with no
    // motions at all. Once over, neither is the current tutorial any more: a later stop, abort or
    // next tutorial neither ends it again nor takes its show back.
    auto* abstraction = Open("A");
    Engine::PlayerLoop::Instance().RunFrames(1, 0.02f);
    auto tap = std::make_shared<TutorialAnimation>("TAP", Type::External);
    // This plays for 0.5 s of showing, 0.3 s of moving and 0.5 s of hiding, 1.3 s together, so the
    // two seconds run below reach its end.
    tap->AddSlice(TutorialAnimationSlice(0.3f, Hand::Left, FingerState::Pressed, true, {0.5f, 0.5f},
                                         Engine::Ease::Linear));
    auto blank = std::make_shared<TutorialAnimation>("BLANK", Type::External);
    struct Row
    {
        std::shared_ptr<TutorialAnimation> animation;
        const char* end;
    };
    for (const Row& row :
         {Row{tap, "stop"}, Row{tap, "abort"}, Row{tap, "next"}, Row{blank, "stop"}, Row{blank, "next"}})
    {
        const std::string name = row.animation->Name;
        SCOPED_TRACE(name + " then " + row.end);
        // A row that ended with "next" leaves the rotate tutorial playing, and this clears it away
        // before the events are counted. In the first row there is nothing to stop.
        control->StopCurrentTutorial(false);
        parent.events.clear();
        // The same animation is played in several rows and its shows add up, so each row compares
        // with the number it found.
        const int before = abstraction->GetTutorialShowCount(name);
        control->PlayTutorial(row.animation);
        Run(2.0f);
        EXPECT_EQ(Events(), (std::vector<std::string>{"started " + name, "finished"}));
        EXPECT_FALSE(control->IsTutorialPlaying());
        EXPECT_EQ(view->GetCurrentTutorialName(), "") << "a finished tutorial is still the current one";
        EXPECT_EQ(row.animation->Sequence, nullptr);
        EXPECT_FALSE(view->_firstHand->gameObject()->activeSelf());
        parent.events.clear();
        // Each of the three ways would end a tutorial that is still current. The abort with an
        // empty name stands for whatever plays, since the view takes a blank key as matching any
        // tutorial.
        if (std::string(row.end) == "stop")
            control->StopCurrentTutorial(true);
        else if (std::string(row.end) == "abort")
            control->HandleTutorialAborted("", false);
        else
            control->PlayTutorial(std::string(C::RotateTutorialName));
        EXPECT_EQ(abstraction->GetTutorialShowCount(name), before + 1) << "the finished show was taken back";
        // Only "next" has something to report, the start of rotate. A "stopped" in front of it
        // would mean that the finished tutorial had been ended a second time.
        const std::vector<std::string> expected = std::string(row.end) == "next"
                                                      ? std::vector<std::string>{"started TUTORIAL_MOVE"}
                                                      : std::vector<std::string>{};
        EXPECT_EQ(Events(), expected);
    }
}

TEST_F(TutorialTest, ATutorialOfAViewThatNeverWokeEndsWithTheView)
{
    // A view made under a switched-off canvas never wakes, and the engine tells a component that
    // never woke nothing when it goes. Its endless hand loop played on after the view and its hands
    // were freed, calling into both every frame.
    auto* canvas = Engine::GameObject::CreateUI("HiddenCanvas");
    canvas->SetActive(false);
    // Made directly below the inactive canvas, so the view is never active at any moment.
    auto* root = Engine::Instantiate(Engine::Resources::LoadTemplate(TutorialPresentation::TemplatePath),
                                     canvas->transform());
    auto* hidden = root->GetComponent<TutorialPresentation>();
    auto rotate = C::CreateRotateTutorialAnimation();
    // Played on the view itself, without a control that would end the tutorial on its disposal.
    // What stops the sequence later can then only be the view.
    hidden->PlayTutorial(rotate);
    Run(0.5f);
    ASSERT_NE(rotate->Sequence, nullptr);
    // A reference of the test's own, so that the sequence can still be asked after the view has
    // let go of it.
    const std::shared_ptr<Engine::Sequence> sequence = rotate->Sequence;
    ASSERT_TRUE(sequence->IsActive());
    Engine::Destroy(canvas);
    // Gives the engine a frame to carry out the destruction. The view's destructor then kills the
    // sequence and clears it from the animation, which lives on in this test.
    Engine::PlayerLoop::Instance().RunFrames(1, 0.02f);
    EXPECT_FALSE(sequence->IsActive()) << "the hands' sequence outlived its view";
    EXPECT_EQ(rotate->Sequence, nullptr);
}

TEST_F(TutorialTest, EachHandMotionMovesWithItsSlicesEase)
{
    // A slice's ease shapes its motion; the built-in tables name one for every slice. Set on the
    // slice's sequence, which plays its timeline linearly, it was never applied: every motion ran
    // with the tweens' default ease instead.
    Open("A");
    Engine::PlayerLoop::Instance().RunFrames(1, 0.02f);
    const float width = view->GetRectTransform()->rect().width;
    // With a width of 0 all positions would be 0, and the comparisons below would hold whatever
    // the ease.
    ASSERT_GT(width, 0.0f);
    struct Row
    {
        const char* name;
        std::shared_ptr<TutorialAnimation> (*make)();
        bool left;
        float start, duration, from, to;
        Engine::Ease ease;
    };
    // The start times add up from the 0.5 s of showing and the slices before the motion: the
    // rotate drag begins at 0.5 + 0.075 + 0.45 + 0.45 = 1.475 s, the pinch at 0.5 + 0 + 0.75 =
    // 1.25 s. From and to are fractions of the view's width.
    const Row rows[] = {
        {"rotate to the middle", &C::CreateRotateTutorialAnimation, true, 0.575f, 0.45f, 0.6f, 0.5f,
         Engine::Ease::InOutCubic},
        {"rotate drag", &C::CreateRotateTutorialAnimation, true, 1.475f, 1.5f, 0.5f, 0.7f,
         Engine::Ease::InOutSine},
        {"zoom pinch", &C::CreateZoomTutorialAnimation, true, 1.25f, 1.2f, 0.55f, 0.45f,
         Engine::Ease::Linear},
        {"panel open", &C::CreateEopOpenTutorialAnimation, false, 0.5f, 0.45f, 0.35f, 0.2f,
         Engine::Ease::InOutBounce},
        {"panel close", &C::CreateEopCloseTutorialAnimation, false, 0.5f, 0.75f, 0.7f, 1.0f,
         Engine::Ease::InOutQuad},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        view->PlayTutorial(row.make());
        auto* hand = (row.left ? view->_firstHand : view->_secondHand)->GetComponent<Engine::RectTransform>();
        Engine::Tweens::Update(Engine::UpdateType::Normal, 0.0f, 0.0f);
        float elapsed = 0.0f;
        // The middle alone would not tell the symmetric eases apart, as they all give 0.5 there.
        // At a quarter, InOutCubic gives 4 × 0.25³ = 0.0625, which puts the first row's hand at
        // 0.6 - 0.1 × 0.0625 = 0.59375 of the width; a linear motion would be at 0.575.
        for (float t : {0.25f, 0.5f, 0.75f})
        {
            const float at = row.start + t * row.duration;
            // Update takes the time since the last step, hence the difference. Stepping the tweens
            // directly reaches moments such as 0.575 + 0.25 × 0.45 = 0.6875 s, which Run with its
            // frames of 0.02 s could not hit.
            Engine::Tweens::Update(Engine::UpdateType::Normal, at - elapsed, at - elapsed);
            elapsed = at;
            const float eased = Engine::EaseFunction::Evaluate(row.ease, t);
            EXPECT_NEAR(hand->anchoredPosition().x, (row.from + (row.to - row.from) * eased) * width, 0.5f)
                << t;
        }
        view->ForceEndCurrentTutorial();
    }
}
