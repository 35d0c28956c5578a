// The transitions of a step change: camera moves, the exit from a sub-build, the bag opening, the
// parts panel, the guidance and the media transitions, with recording agents on the virtual clock.

#include <gtest/gtest.h>

#include <limits>

#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Bundles/BundleAssets.h"
#include "modelsdk/Model/BrickDraft.h"
#include "platform/directing/Rendering/PlatformMainCamera.h"
#include "platform/directing/Transitions/BagAndMultiBuildTransitions.h"
#include "platform/directing/Transitions/CameraTransitions.h"
#include "platform/directing/Transitions/ExitSubBuildTransition.h"
#include "platform/directing/Transitions/GuidanceTransitions.h"
#include "platform/directing/Transitions/MediaTransitions.h"
#include "platform/directing/Transitions/TransitionSequence.h"
#include "platform/directing/tests/TransitionFakes.h"
#include "platform/loading/DataModels/Timeline/TimelineContext.h"
#include "platform/loading/DataModels/Timeline/TimelineData.h"

namespace TransitionTests
{
namespace
{

using namespace ZORVPlatform::Directing::Transitions::Sequenced;
using PanelState = ZORVPlatform::Directing::Agents::ElementOverview::ElementOverviewState;

// The standard step change of these tests: step 0 with two bricks to step 1 with the same two and
// one more. A count of 2 in a journal line thus points to the step being left, and 3 to the
// target.
class KindsTest : public TransitionFixture
{
protected:
    void SetUp() override
    {
        // The base goes first, since bricks can be made once the scene has been reset.
        TransitionFixture::SetUp();
        shared = MakeBricks(2);
        from = MakeStep(0, shared);
        // The third brick belongs to the target alone. The two shared ones keep this from counting
        // as a change to an unrelated view, which would make the camera jump.
        to = MakeStep(1, {shared[0], shared[1], MakeBrick()});
    }
    Bricks shared;
    std::shared_ptr<TestStep> from;
    std::shared_ptr<TestStep> to;

    /// Seconds of virtual time until the task ends (at most `limit`).
    float TimeToEnd(const Engine::Task<void>& task, float limit = 5.0f, float dt = 0.025f)
    {
        float t = 0.0f;
        // Gives 0 for a task that has already ended, and otherwise the time rounded up to whole
        // frames. A result at or past the limit means that the task did not end, so callers also
        // check the task itself.
        while (!task.IsCompleted() && t < limit)
        {
            Frame(dt);
            t += dt;
        }
        return t;
    }
};

// ---------------------------------------------------------------------------------------------
// Camera move

TEST_F(KindsTest, TheCameraMoveTakesItsDistanceTimeClampedAndEndsOnTheTimerEvenWithoutACallback)
{
    struct Case
    {
        // The expected times fit distance / 20, held between 0.375 s and 0.8 s: 10 gives 0.5 s and
        // 12 gives 0.6 s, while 0 is raised to 0.375 s and 100, which would be 5 s, is cut to 0.8
        // s.
        float distance;
        float expected;
        // When false, the fake drops the completion callback, so that just the transition's own
        // timer can end the move.
        bool cameraCallsBack;
    };
    // A distance that is not a number (a camera data with a broken position) moves in the
    // shortest time; an endless one in the longest.
    for (const Case c : {Case{0.0f, 0.375f, true}, Case{10.0f, 0.5f, true}, Case{100.0f, 0.8f, true},
                         Case{10.0f, 0.5f, false}, Case{12.0f, 0.6f, false},
                         Case{std::numeric_limits<float>::quiet_NaN(), 0.375f, false},
                         Case{std::numeric_limits<float>::infinity(), 0.8f, false}})
    {
        SCOPED_TRACE(c.distance);
        journal.Clear();
        // The fake returns this number for whatever camera data it is asked about.
        visualizer->cameraDistance = c.distance;
        visualizer->cameraNeverCallsBack = !c.cameraCallsBack;
        auto transition = std::make_shared<MoveSimpleCameraTransition>(MakeContext(from, to));
        // Asks for the duration directly first, so a wrong formula is told apart from wrong timing
        // in the run below.
        EXPECT_FLOAT_EQ(transition->DurationForDistance(c.distance), c.expected);
        auto execute = transition->Execute();
        // No frame has run yet, so the move has to start within Execute itself.
        EXPECT_TRUE(journal.Has("MoveCamera(" + Num(c.expected) + ")"));
        const float took = TimeToEnd(execute);
        EXPECT_TRUE(execute.IsCompletedSuccessfully());
        // The frames are 0.025 s long; the tolerance leaves room for the task ending a frame or
        // two after its timer.
        EXPECT_NEAR(took, c.expected, 0.06f);
        // The base puts the final state in place after the move, sticker animations included.
        EXPECT_TRUE(journal.Has("ToggleStickerAnimations(3,on,1,1)"));
        // Compares pointers: the camera has to be sent to the camera data of the target view
        // itself, not to a copy.
        EXPECT_EQ(visualizer->lastMoveTarget, to->CurrentView->CameraData);
    }
}

TEST_F(KindsTest, TheCameraJumpsForSkippedStepsViewChangesAndInstantChanges)
{
    // At this distance a normal move would take the longest time, 0.8 s, so a jump cannot be
    // confused with a short move.
    visualizer->cameraDistance = 100.0f;
    struct Case
    {
        const char* name;
        // A function and not a ready context, so that the flag is set and the steps are built when
        // the case runs, not when the table is made.
        std::function<std::shared_ptr<Context>()> make;
    };
    const std::vector<Case> cases = {
        {"step marked to skip",
         [&]
         {
             // Changes the step that the cases share; the end of the loop body sets it back, or
             // the later cases would skip for this reason instead of their own.
             to->SetSkipCameraTransition(true);
             return MakeContext(from, to);
         }},
        {"same step", [&] { return MakeContext(to, to); }},
        {"no shared bricks", [&] { return MakeContext(MakeStep(0, MakeBricks(2)), to); }},
        {"instant", [&] { return MakeContext(from, to, true); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        journal.Clear();
        auto transition = std::make_shared<MoveSimpleCameraTransition>(c.make());
        EXPECT_TRUE(transition->ShouldSkipCameraTransition());
        auto execute = transition->Execute();
        // One frame of 0.05 s is far shorter than the shortest move of 0.375 s, so a transition
        // completed by now cannot have been waiting for its timer.
        Frame();
        EXPECT_TRUE(execute.IsCompleted());
        // A timed move here logs a fraction such as "MoveCamera(0.8)", which this prefix catches.
        // A jump logs "MoveCamera(0)", which has no point after the zero and is still allowed.
        EXPECT_TRUE(journal.Starting("MoveCamera(0.").empty());
        to->SetSkipCameraTransition(false);
    }
}

// ---------------------------------------------------------------------------------------------
// Exit sub-build

TEST_F(KindsTest, ExitingASmallSubBuildFadesItOutInThePanelsTimeThenJumps)
{
    // The fade follows the preferred state of the panel: 0.3 s when it is open, 0.6 s when it
    // fills the screen.
    for (const auto& [state, fade] : {std::pair{PanelState::Open, 0.3f}, std::pair{PanelState::Fullscreen, 0.6f}})
    {
        SCOPED_TRACE(fade);
        journal.Clear();
        panel->preferred = state;
        auto context = MakeContext(from, to);
        // A helper over a target step: not mounting, the small sequence.
        auto transition = std::make_shared<ExitSubBuildTransition>(
            context, std::make_shared<InstructionsTransitionHelper>(nullptr, to, nullptr, nullptr));
        EXPECT_FLOAT_EQ(transition->FadeDuration(), fade);
        auto execute = transition->Execute();
        // With the small sequence the fade is the one timed part, so the total has to match it to
        // within 0.1 s.
        const float took = TimeToEnd(execute);
        EXPECT_TRUE(journal.Has("ResetOutline"));
        EXPECT_TRUE(journal.Has("RevertExplosions(1)"));
        // The arrows are refreshed with the reverted explosions, before the fade-out.
        ASSERT_GE(journal.IndexOf("RevertExplosions(1)"), 0);
        // Exactly the next line, with no call between them. The assertion above is needed because
        // an absent revert gives -1, and -1 + 1 would match a RefreshArrows found at index 0.
        EXPECT_EQ(journal.IndexOf("RefreshArrows"), journal.IndexOf("RevertExplosions(1)") + 1);
        // Two bricks: what fades out is the picture of the step being left, not that of the
        // target.
        EXPECT_TRUE(journal.Has("HideBricks(2," + Num(fade) + ")"));
        EXPECT_TRUE(journal.Starting("HideGhostBricks").empty());  // nothing ghosted
        EXPECT_NEAR(took, fade, 0.1f);
        EXPECT_TRUE(journal.Has("ShowBricks(3,0)"));  // the target step at once at the end
    }
}

TEST_F(KindsTest, MountingASubBuildMovesTheCameraOnItsTimerAndFadesTheRestIn)
{
    auto extra = MakeBrick();
    auto aroundIt = MakeBrick();
    // Replaces the fixture's target with a step of four bricks in three groups: two that are
    // already on screen, `extra`, which is part of a sub-build but new, and `aroundIt`, which is
    // in no sub-build.
    to = MakeStep(1, {shared[0], shared[1], extra, aroundIt});
    to->BricksInSubBuilds.insert(shared[0]);
    to->BricksInSubBuilds.insert(shared[1]);
    // Leaves aroundIt as the one brick outside the sub-builds, so the last two groups have one
    // brick each and log the same line.
    to->BricksInSubBuilds.insert(extra);
    for (const auto& [state, fade, move] :
         {std::tuple{PanelState::Collapsed, 0.3f, 0.5f}, std::tuple{PanelState::Fullscreen, 0.6f, 0.8f}})
    {
        SCOPED_TRACE(move);
        journal.Clear();
        panel->preferred = state;
        // A helper without steps counts as mounting.
        auto transition = std::make_shared<ExitSubBuildTransition>(
            MakeContext(from, to), std::make_shared<InstructionsTransitionHelper>(nullptr, nullptr, nullptr, nullptr));
        EXPECT_FLOAT_EQ(transition->MoveCameraTime(), move);
        visualizer->cameraNeverCallsBack = true;  // the timer ends the move
        auto execute = transition->Execute();
        // The two bricks carried over from the step before appear without a fade, as the camera
        // starts to move.
        EXPECT_TRUE(journal.Has("ShowBricks(2,0)"));
        EXPECT_TRUE(journal.Has("ApplyExplosions(3)"));
        EXPECT_TRUE(journal.Has("MoveCamera(" + Num(move) + ")"));
        // Stops 0.1 s before the move should end, to show that no single-brick fade has begun
        // while the camera is still moving.
        Run(move - 0.1f, 0.025f);
        EXPECT_TRUE(journal.Starting("ShowBricks(1,").empty());
        // The time already run is added back, so `took` counts from the start of the transition.
        const float took = TimeToEnd(execute) + move - 0.1f;
        // The other sub-build brick, then the bricks around it, each over the fade time.
        EXPECT_EQ(journal.Count("ShowBricks(1," + Num(fade) + ")"), 2);
        // The two fades run one after the other: 0.5 + 2 × 0.3 = 1.1 s for the collapsed panel and
        // 0.8 + 2 × 0.6 = 2.0 s for the full-screen one.
        EXPECT_NEAR(took, move + 2 * fade, 0.15f);
        // The visualizer is shared by the loop, so the flag goes back before the next case.
        visualizer->cameraNeverCallsBack = false;
    }
}

// Uses the mounting kind of helper, which would otherwise move the camera and fade bricks in, so
// there is timed work for the instant change to leave out.
TEST_F(KindsTest, AnInstantExitShowsTheTargetAtOnce)
{
    auto context = MakeContext(from, to, true);
    auto transition = std::make_shared<ExitSubBuildTransition>(
        context, std::make_shared<InstructionsTransitionHelper>(nullptr, nullptr, nullptr, nullptr));
    auto execute = transition->Execute();
    // An instant change is driven by Execute followed by Complete, with no frame between them; the
    // task has to be finished right after.
    transition->Complete();
    EXPECT_TRUE(execute.IsCompletedSuccessfully());
    EXPECT_TRUE(journal.Has("ResetOutline"));
    EXPECT_TRUE(journal.Has("ShowBricks(3,0)"));
    ASSERT_FALSE(journal.Starting("MoveCamera(").empty());
    // Looks at the last move, since that one decides where the camera ends up. The assertion
    // before it is needed because back() on an empty list is undefined.
    EXPECT_EQ(journal.Starting("MoveCamera(").back(), "MoveCamera(0)");
    // Nothing fades in later.
    const auto before = journal.lines.size();
    // As long as the slowest mounting exit of the test above, 0.8 + 2 × 0.6 s, so a fade left
    // running would show up as an extra line.
    Run(2.0f);
    EXPECT_EQ(journal.lines.size(), before);
}

// ---------------------------------------------------------------------------------------------
// Bag opening

/// Shows loose elements on the first tap when it has any, opens on the next.
class FakeBag final : public ZORVPlatform::Directing::Agents::BagVisualizer::IBagVisualizerControl
{
public:
    explicit FakeBag(Journal& journal) : _journal(journal) {}
    Journal& _journal;
    // Decides the number of taps: two when true, one when false.
    bool hasLooseElements = true;
    // Set by Show and cleared when the bag opens. Hide logs but leaves it alone.
    bool showing = false;
    // Never goes back to false, so a test needs a new bag for each run.
    bool looseShown = false;
    std::function<void()> opened;
    void Show(int bag, bool, const std::vector<VEXO::ModelSDK::Model::BrickInfo>&,
              const std::vector<ZORVPlatform::Directing::Agents::BagVisualizer::LooseElementViewInfo>&, std::function<void()> cb) override
    {
        _journal.Add("bag.Show(" + std::to_string(bag) + ")");
        showing = true;
        // Showing does not complete anything; the callback waits until SignalContinueInput opens
        // the bag.
        opened = std::move(cb);
    }
    void SignalContinueInput() override
    {
        // The first signal is used up by the loose elements, so the callback stays in place and
        // the transition goes on waiting.
        if (hasLooseElements && !looseShown)
        {
            looseShown = true;
            _journal.Add("bag.LooseElements");
            return;
        }
        _journal.Add("bag.Opened");
        showing = false;
        // The bag counts as closed and the callback is taken out before it runs, so code called
        // from it sees IsShowingBag as false and the callback cannot run twice for one Show.
        auto cb = std::move(opened);
        if (cb)
        {
            cb();
        }
    }
    bool IsShowingBag() override { return showing; }
    void Hide() override { _journal.Add("bag.Hide"); }
};

// Has no base class. It is accepted for its member functions, just like LooseBagService further
// down, so the names and signatures have to keep fitting what the bag opening calls.
struct FakeBagService
{
    Journal* journal;
    // Both lists are empty, so the tests with this service do not depend on brick data; the loose
    // elements of FakeBag come from its own flag.
    std::vector<VEXO::ModelSDK::Model::BrickInfo> GetBricksForBag(int) { return {}; }
    std::vector<VEXO::ModelSDK::Model::BrickInfo> GetLooseBricks(const ZORVPlatform::DataModels::BiStep&) { return {}; }
    void MarkBagAsOpened(int bag) { journal->Add("MarkBagAsOpened(" + std::to_string(bag) + ")"); }
};

TEST_F(KindsTest, ABagWithLooseElementsTakesTwoNextsAndTheCameraSettingComesBack)
{
    // The fixture's default is left for true here, so that a setting changed during the bag and
    // not put back would be noticed.
    to->CurrentView->CameraData->orthographic = true;
    auto bag = std::make_shared<FakeBag>(journal);
    auto context = MakeContext(from, to);
    auto sequence = std::make_shared<TransitionSequence>(context);
    // Wrapped in an outer sequence and run by a player, so that Proceed travels the full way from
    // the player down to the bag.
    sequence->Add(std::make_shared<BagOpeningTransitionSequence>(context, 2, std::make_shared<FakeBagService>(FakeBagService{&journal}),
                                                                 bag, nullptr));
    TransitionSequencePlayer player;
    auto play = player.PlaySequence(sequence);
    // Time enough for the camera preparation, which this visualizer does report as complete, and
    // for the bag to appear after it.
    Run(0.5f);
    EXPECT_TRUE(journal.Has("bag.Show(2)"));
    // Between two building steps the previous button is off during the bag.
    EXPECT_TRUE(journal.Has("nav.PreviousEnabled(false)"));
    EXPECT_TRUE(journal.Has("nav.PreviousVisible(false)"));
    EXPECT_TRUE(journal.Has("RequestShowUI(false)"));
    EXPECT_TRUE(journal.Has("SetArrowsVisibility(false)"));
    // Already restored while the bag is still on screen: the setting is changed for the camera
    // preparation, not for the whole bag opening.
    EXPECT_TRUE(to->CurrentView->CameraData->orthographic);

    player.Proceed();
    Run(0.2f);
    EXPECT_TRUE(journal.Has("bag.LooseElements"));
    // The first tap brought out the loose elements and must not end the transition.
    EXPECT_FALSE(play.IsCompleted());
    player.Proceed();
    Run(0.2f);
    EXPECT_TRUE(play.IsCompletedSuccessfully());
    EXPECT_TRUE(journal.Has("bag.Opened"));
    // At least once, not exactly once: the test accepts the bag being marked again when the
    // transition ends.
    EXPECT_GE(journal.Count("MarkBagAsOpened(2)"), 1);
    EXPECT_TRUE(journal.Has("bag.Hide"));
    EXPECT_TRUE(journal.Has("nav.Slider(true)"));
    // Cleanup leaves the from step's picture for the camera transition that follows.
    EXPECT_TRUE(journal.Has("ShowBricks(2,0)"));
}

TEST_F(KindsTest, ABagOpeningCutShortStillRestoresTheCameraSettingAndCountsTheBagAsOpened)
{
    to->CurrentView->CameraData->orthographic = true;
    visualizer->cameraNeverCallsBack = true;  // the bag opening waits on its camera preparation
    auto bag = std::make_shared<FakeBag>(journal);
    auto transition = std::make_shared<BagOpeningTransitionSequence>(
        MakeContext(from, to), 4, std::make_shared<FakeBagService>(FakeBagService{&journal}), bag, nullptr);
    auto execute = transition->Execute();
    Run(0.2f);
    // Proves that the transition really is in the middle of its preparation, with the setting
    // switched off, before it is cut short.
    EXPECT_FALSE(to->CurrentView->CameraData->orthographic);
    transition->Proceed();  // no bag on screen: the transition is killed
    Run(0.1f);
    EXPECT_TRUE(execute.IsCompletedSuccessfully());
    // The kill takes the same restoring path as a normal end, and the task finishes as successful,
    // not as cancelled.
    EXPECT_TRUE(to->CurrentView->CameraData->orthographic);
    // The bag counts as opened even though it never appeared; the last check confirms that it was
    // not shown.
    EXPECT_TRUE(journal.Has("MarkBagAsOpened(4)"));
    // Hide is called although the bag was not on screen, so an implementation of the control has
    // to accept that.
    EXPECT_TRUE(journal.Has("bag.Hide"));
    EXPECT_FALSE(journal.Has("bag.Show(4)"));
}

TEST_F(KindsTest, ABagOpeningForAStoryStepLetsTheUserGoBackUnlessItIsTheFirstStep)
{
    auto story = std::make_shared<ZORVPlatform::Enrichment::BagOpeningData>();
    // The story data holds the bag number as text, while the transition gets it as the integer 3
    // below.
    story->BagNumber = "3";
    // Index 2 has steps before it, so going back is allowed; index 0 has none. The step being left
    // is the same in both cases, so the index alone makes the difference.
    for (const auto& [index, allowed] : {std::pair{2, true}, std::pair{0, false}})
    {
        SCOPED_TRACE(index);
        journal.Clear();
        auto media = std::make_shared<ZORVPlatform::DataModels::MediaStep>("bag", story);
        media->IndexInCurrentTimeline = index;
        auto bag = std::make_shared<FakeBag>(journal);
        // Without loose elements a single Proceed opens the bag and ends the transition.
        bag->hasLooseElements = false;
        auto transition = std::make_shared<BagOpeningTransitionSequence>(
            MakeContext(from, media), 3, std::make_shared<FakeBagService>(FakeBagService{&journal}), bag, nullptr);
        auto execute = transition->Execute();
        // Two frames are enough to reach the shown bag; without it the Proceed below would cut the
        // transition short instead of opening the bag.
        Run(0.1f);
        const std::string flag = allowed ? "true" : "false";
        EXPECT_TRUE(journal.Has("nav.PreviousEnabled(" + flag + ")"));
        EXPECT_TRUE(journal.Has("nav.PreviousVisible(" + flag + ")"));
        transition->Proceed();
        Run(0.1f);
        EXPECT_TRUE(execute.IsCompletedSuccessfully());
    }
}

/// Hands out a fresh render texture for every single-brick snapshot and remembers the bricks.
class FakeImageService final : public ZORVPlatform::DataModels::IImageService
{
public:
    // Names of the pictured bricks' game objects, in the order of the requests. An entry that
    // appears twice means a picture taken twice.
    std::vector<std::string> snapshotted;
    // Makes each single-brick picture fail with an exception, before it is recorded.
    bool snapshotsThrow = false;
    Engine::Camera* ReferenceCamera() const override { return nullptr; }
    VEXO::ModelSDK::KRPCamera* HostCamera() const override { return nullptr; }
    RenderTexturePtr GetBrickSnapshot(SceneBrick& brick, RenderTexturePtr, TextureSize) override
    {
        if (snapshotsThrow)
            throw std::invalid_argument("snapshot size past the texture limit");
        snapshotted.push_back(brick.gameObject()->name);
        // A new texture for each request, so a name that the caller gives to one picture does not
        // end up on another.
        return std::make_shared<Engine::RenderTexture>(8, 8);
    }
    RenderTexturePtr GetSubBuildSnapshot(const ZORVPlatform::DataModels::ISubBuildInfo&, RenderTexturePtr,
                                         ZORVPlatform::DataModels::SnapshotSettings) override
    {
        return nullptr;
    }
    std::pair<RenderTexturePtr, float> GetConflictingElementSnapshot(SceneBrick&, RenderTexturePtr, float,
                                                                     TextureSize) override
    {
        return {};
    }
    std::pair<RenderTexturePtr, float> GetAlignmentElementSnapshot(SceneBrick&, RenderTexturePtr, float,
                                                                   TextureSize) override
    {
        return {};
    }
    RenderTexturePtr GetCustomCameraTransformSnapshot(RenderTexturePtr, Engine::Rect, Engine::Vector3,
                                                      Engine::Quaternion, TextureSize) override
    {
        return nullptr;
    }
    RenderTexturePtr GetStepSnapshot(const ZORVPlatform::DataModels::BiStep&, RenderTexturePtr,
                                     ZORVPlatform::DataModels::SnapshotSettings) override
    {
        return nullptr;
    }
    RenderTexturePtr GetViewInfoSnapshot(const ZORVPlatform::DataModels::ViewInfo&, RenderTexturePtr,
                                         const ZORVPlatform::DataModels::SnapshotSettings&) override
    {
        return nullptr;
    }
    void Cleanup() override {}
    // The overloads that deal with a scale return null. Code that moves from the plain
    // three-argument overload to one of these gets no picture from this fake.
    RenderTexturePtr GetBrickSnapshot(SceneBrick&, RenderTexturePtr, TextureSize, float*) override
    {
        return nullptr;
    }
    RenderTexturePtr GetBrickSnapshot(SceneBrick&, RenderTexturePtr, TextureSize, float) override
    {
        return nullptr;
    }
    ZORVPlatform::Snapshotting::BrickGroupBatchSnapshotResult GetBrickGroupBatchSnapshot(
        const std::vector<std::shared_ptr<ZORVPlatform::Snapshotting::BatchBrickEntry>>&,
        const ZORVPlatform::DataModels::BiStep*, const ZORVPlatform::DataModels::ViewInfo*,
        std::optional<float>, bool) override
    {
        return {};
    }
    ZORVPlatform::Snapshotting::BrickGroupBatchSnapshotResult GetBrickGroupBatchSnapshot(
        const std::vector<std::shared_ptr<ZORVPlatform::Snapshotting::BatchBrickEntry>>&,
        std::optional<float>, bool) override
    {
        return {};
    }
};

// A bag service whose bags hold nothing and whose loose elements are `loose`.
struct LooseBagService
{
    // Returned for whatever step is asked about, repeated entries included; grouping them is left
    // to the transition.
    std::vector<VEXO::ModelSDK::Model::BrickInfo> loose;
    std::vector<VEXO::ModelSDK::Model::BrickInfo> GetBricksForBag(int) { return {}; }
    std::vector<VEXO::ModelSDK::Model::BrickInfo> GetLooseBricks(const ZORVPlatform::DataModels::BiStep&)
    {
        return loose;
    }
    // Not logged, as the tests with this service look at the bag and the pictures.
    void MarkBagAsOpened(int) {}
};

// Each loose element is pictured once per look, its texture named after the bag and the brick;
// young builders read the count as the amount, everyone else as "3x".
TEST_F(KindsTest, LooseElementPicturesAreNamedAfterTheBagAndTheBrick)
{
    struct RecordingBag final : public ZORVPlatform::Directing::Agents::BagVisualizer::IBagVisualizerControl
    {
        std::vector<ZORVPlatform::Directing::Agents::BagVisualizer::LooseElementViewInfo> looseElements;
        void Show(
            int, bool, const std::vector<VEXO::ModelSDK::Model::BrickInfo>&,
            const std::vector<ZORVPlatform::Directing::Agents::BagVisualizer::LooseElementViewInfo>& elements,
            std::function<void()>) override
        {
            // Copied, because the list is passed by reference and the test reads it after the call
            // has ended.
            looseElements = elements;
        }
        void SignalContinueInput() override {}
        // Reports a bag on screen from the start, and its Show ignores the callback, so the
        // transition stays open until the test kills it.
        bool IsShowingBag() override { return true; }
        void Hide() override {}
    };
    // Owned by the test. The draft and the entries in the service refer to it by raw pointer, so
    // it has to outlive both passes of the loop.
    auto plate = std::make_unique<VEXO::QUIBLib::Brick>();
    plate->Design.Id = 3023;
    auto draft = std::make_shared<VEXO::ModelSDK::Model::BrickDraft>(nullptr, plate.get());
    auto service = std::make_shared<LooseBagService>();
    // Three entries with the same brick and draft. They have to be merged into one element with a
    // count of three.
    service->loose.assign(3, VEXO::ModelSDK::Model::BrickInfo{plate.get(), draft});
    for (const bool fourPlus : {false, true})
    {
        SCOPED_TRACE(fourPlus);
        auto bag = std::make_shared<RecordingBag>();
        auto images = std::make_shared<FakeImageService>();
        auto context = MakeContext(from, to);
        context->TimelineData = std::make_shared<ZORVPlatform::DataModels::TimelineData>();
        // The flag is read from the timeline data of the context, which MakeContext leaves for the
        // test to fill in.
        context->TimelineData->IsFourPlus = fourPlus;
        auto transition = std::make_shared<BagOpeningTransitionSequence>(context, 2, service, bag, images);
        auto execute = transition->Execute();
        Run(0.2f);
        // Three equal entries give one element. It is an ASSERT because front() below needs the
        // list to have something in it.
        ASSERT_EQ(bag->looseElements.size(), 1u);
        const auto& element = bag->looseElements.front();
        ASSERT_NE(element.Texture, nullptr);
        // Made up of the bag index 2 passed to the transition and the design id 3023 of the plate.
        EXPECT_EQ(element.Texture->name, "LooseElement_BagIndex_2_Brick_3023");
        // The count is carried either by the text or by the amount, not by both: "3x" with an
        // amount of 1, or an empty text with an amount of 3.
        EXPECT_EQ(element.Text, fourPlus ? "" : "3x");
        EXPECT_EQ(element.Amount, fourPlus ? 3 : 1);
        // One picture for three pieces. The name also shows that the temporary brick object is
        // called after its design id.
        EXPECT_EQ(images->snapshotted, (std::vector<std::string>{"3023"}));
        // The bag never reports that it was opened, so the transition has to be ended by hand
        // before the next pass; the kill counts as a successful end.
        transition->Kill();
        Run(0.1f);
        EXPECT_TRUE(execute.IsCompletedSuccessfully());
    }
}

// The bricks of the loose elements are built only to be pictured: they go again with the material
// references their parts took, so the materials of a colour only loose elements show are not kept
// counted (and cached) for the rest of the product; also when a picture fails.
TEST_F(KindsTest, LooseElementBricksGiveBackTheirMaterialReferences)
{
    using VEXO::ModelSDK::Assets::MaterialReferenceCounter;
    struct QuietBag final : public ZORVPlatform::Directing::Agents::BagVisualizer::IBagVisualizerControl
    {
        // Stays 0 if Show is called with an empty list.
        size_t shown = 0;
        void Show(
            int, bool, const std::vector<VEXO::ModelSDK::Model::BrickInfo>&,
            const std::vector<ZORVPlatform::Directing::Agents::BagVisualizer::LooseElementViewInfo>& elements,
            std::function<void()>) override
        {
            shown = elements.size();
        }
        void SignalContinueInput() override {}
        bool IsShowingBag() override { return true; }
        void Hide() override {}
    };
    // A one-part plate of colour 21 and one of colour 23, each with a shell for its geometry.
    std::vector<std::unique_ptr<VEXO::QUIBLib::Brick>> plates;
    // Parts are owned here because the plates hold raw pointers to them. The unique_ptrs keep
    // those addresses stable while the vectors grow.
    std::vector<std::unique_ptr<VEXO::QUIBLib::Part>> parts;
    auto service = std::make_shared<LooseBagService>();
    // Two colours and two designs, so that the entries are not merged and each brings its own
    // material.
    for (const auto& [design, colour] : {std::pair{3023, 21}, std::pair{3024, 23}})
    {
        auto* geometryObject = Engine::GameObject::Create(std::to_string(design));
        auto* shell = Engine::GameObject::Create("Shell", geometryObject->transform());
        shell->AddComponent<Engine::MeshFilter>()->sharedMesh = std::make_shared<Engine::Mesh>();
        shell->AddComponent<Engine::MeshRenderer>();
        // The template has the same name as the built brick that the lookups at the end must not
        // find. It stays in the scene throughout, so it has to be inactive.
        geometryObject->SetActive(false);
        // The deleter does nothing: the scene keeps the object, and the shared pointer merely
        // satisfies the asset's constructor. The object goes with the scene reset.
        auto geometry = std::make_shared<VEXO::ModelSDK::Assets::BrickGeometryAsset>(
            std::shared_ptr<Engine::GameObject>(geometryObject, [](Engine::GameObject*) {}));
        // The reference is valid until the next emplace_back, so it is used within this pass
        // alone; what is kept beyond it is the address of the plate, not of the vector slot.
        auto& plate = plates.emplace_back(std::make_unique<VEXO::QUIBLib::Brick>());
        plate->Design.Id = design;
        auto& part = parts.emplace_back(std::make_unique<VEXO::QUIBLib::Part>());
        part->Design.Id = design;
        part->Parent = plate.get();
        // The colour and the shader make up the material name that is checked below: colour 21
        // with ShinyPlastic gives "21_ShinyPlastic".
        part->Surfaces.push_back({colour, VEXO::QUIBLib::SurfaceDescription::Shader::ShinyPlastic});
        plate->Parts.push_back(part.get());
        auto draft = std::make_shared<VEXO::ModelSDK::Model::BrickDraft>(
            nullptr, plate.get(), VEXO::ModelSDK::CompoundEntity::EntityArray{geometry});
        service->loose.push_back(VEXO::ModelSDK::Model::BrickInfo{plate.get(), draft});
    }
    for (const bool snapshotsThrow : {false, true})
    {
        SCOPED_TRACE(snapshotsThrow ? "the first picture fails" : "pictured");
        // Counter and cache are static. Starting both anew in each pass makes the zero counts
        // below the result of this pass alone.
        MaterialReferenceCounter::Reset();
        VEXO::ModelSDK::Assets::AssetCache::Initialize();
        auto bag = std::make_shared<QuietBag>();
        auto images = std::make_shared<FakeImageService>();
        // With failing pictures the exception comes after the brick was built, which is where a
        // release placed after the picture would be missed.
        images->snapshotsThrow = snapshotsThrow;
        auto transition =
            std::make_shared<BagOpeningTransitionSequence>(MakeContext(from, to), 1, service, bag, images);
        auto execute = transition->Execute();
        Run(0.2f);
        // Two elements when the pictures succeed, none when they fail; the exception does not
        // leave the transition.
        EXPECT_EQ(bag->shown, snapshotsThrow ? 0u : 2u);
        for (const char* material : {"21_ShinyPlastic", "23_ShinyPlastic"})
        {
            // The references have to be gone while the bag is still on screen, as the transition
            // has not ended at this point.
            EXPECT_EQ(MaterialReferenceCounter::GetRefCount(material), 0) << material;
            // A zero count is not enough: the material must have left the cache as well.
            EXPECT_EQ(VEXO::ModelSDK::Assets::AssetCache::GetResource<Engine::Material>(material), nullptr)
                << material;
        }
        // No loose-element brick is left in the scene.
        EXPECT_EQ(Engine::GameObject::Find("3023"), nullptr);
        EXPECT_EQ(Engine::GameObject::Find("3024"), nullptr);
        transition->Kill();
        Run(0.1f);
        EXPECT_TRUE(execute.IsCompleted());
    }
    // The fixture's TearDown does not touch the counter or the cache, so the test leaves them
    // reset for whatever runs next.
    MaterialReferenceCounter::Reset();
    VEXO::ModelSDK::Assets::AssetCache::Initialize();
}

// ---------------------------------------------------------------------------------------------
// Parts panel

TEST_F(KindsTest, TheElementOverviewWaitsForThePanelAndNextFinishesASlideBeforeEndingIt)
{
    // No alignment control is given, so the panel's preview is the one thing to wait for. The last
    // argument picks between the "animated" and "seamless" way of filling the panel.
    auto transition = std::make_shared<ElementOverviewTransitionSequence>(MakeContext(from, to), panel, nullptr, false);
    auto execute = transition->Execute();
    Frame();
    Frame();
    EXPECT_TRUE(journal.Has("panel.SetStepInfo(animated)"));
    EXPECT_FALSE(execute.IsCompleted());
    // Pretends that the panel is in the middle of a slide. The first Proceed is spent on finishing
    // it, and the fake clears the flag in doing so, which lets the second Proceed end the
    // transition.
    panel->inStateTransition = true;
    transition->Proceed();
    EXPECT_TRUE(journal.Has("panel.FinishSlide"));
    EXPECT_FALSE(execute.IsCompleted());
    transition->Proceed();
    EXPECT_TRUE(execute.IsCompleted());

    // When the panel presents the step, the transition ends by itself.
    journal.Clear();
    auto second = std::make_shared<ElementOverviewTransitionSequence>(MakeContext(from, to), panel, nullptr, false);
    auto run = second->Execute();
    Frame();
    Frame();
    // No frame runs between this and the check: the task has to finish within the callback itself.
    panel->PresentStep();
    EXPECT_TRUE(run.IsCompletedSuccessfully());
}

TEST_F(KindsTest, AnInstantElementOverviewStillFillsThePanel)
{
    // The panel is opened in the state it prefers; the number in the line is the enum value, 0 for
    // Collapsed and 1 for Fullscreen.
    for (const auto& [preferred, shownIn] : {std::pair{PanelState::Collapsed, "panel.Show(0)"},
                                             std::pair{PanelState::Fullscreen, "panel.Show(1)"}})
    {
        SCOPED_TRACE(shownIn);
        journal.Clear();
        panel->preferred = preferred;
        auto transition = std::make_shared<ElementOverviewTransitionSequence>(MakeContext(from, to, true), panel, nullptr, true);
        auto execute = transition->Execute();
        transition->Complete();
        EXPECT_TRUE(execute.IsCompleted());
        // Being instant does not leave out handing over the step; it just happens without
        // animation.
        EXPECT_TRUE(journal.Has("panel.SetStepInfo(seamless)"));
        EXPECT_TRUE(journal.Has(shownIn));
    }
}

TEST_F(KindsTest, AFullScreenPanelHandsOverToTheAlignmentElementsOfTheStep)
{
    struct Alignment final : ZORVPlatform::Directing::Agents::AlignmentElements::IAlignmentElementsControl
    {
        Journal& journal;
        // Kept so that the test decides when the user closes the alignment elements.
        std::function<void()> closed;
        explicit Alignment(Journal& j) : journal(j) {}
        void ShowAlignmentElements(const ZORVPlatform::AlignmentBrick& selected,
                                   const ZORVPlatform::Directing::Agents::AlignmentElements::AlignmentElementMap& elements,
                                   std::function<void()> onClosed, bool autoShow) override
        {
            // Logs the text of the selected element and the number of entries in the map, so one
            // line shows both the choice and the filtering.
            journal.Add("alignment.Show(" + selected.Text + "," + std::to_string(elements.size()) + "," +
                        (autoShow ? "auto" : "manual") + ")");
            closed = std::move(onClosed);
        }
    };
    auto alignment = std::make_shared<Alignment>(journal);
    panel->preferred = PanelState::Fullscreen;
    ZORVPlatform::AlignmentBrick first;
    // The design id that MakeBrick uses by default, so this element matches bricks of the target
    // step. No brick has id 99.
    first.DesignId = "3001";
    first.Text = "first";
    ZORVPlatform::AlignmentBrick unmatched;
    unmatched.DesignId = "99";
    unmatched.Text = "unmatched";
    ZORVPlatform::AlignmentBrick second = first;
    second.Text = "second";
    // The unmatched element comes first on purpose: it shows that the selection is the first
    // element with a matching brick, not simply the first in the list.
    to->AlignmentConflicts = {unmatched, first, second};

    auto transition = std::make_shared<ElementOverviewTransitionSequence>(MakeContext(from, to), panel, alignment, false);
    auto execute = transition->Execute();
    Frame();
    Frame();
    panel->PresentStep();
    EXPECT_TRUE(journal.Has("nav.HideImmediate"));
    // Two entries out of three, as the unmatched one is left out, and shown on its own accord
    // ("auto").
    EXPECT_TRUE(journal.Has("alignment.Show(first,2,auto)"));
    // The panel is done but the alignment elements are still open, so the transition now waits for
    // their closing callback.
    EXPECT_FALSE(execute.IsCompleted());
    // Calling an empty std::function throws, so the test stops here if no callback was passed on.
    ASSERT_TRUE(alignment->closed);
    alignment->closed();
    // The navigation that was hidden for the alignment elements comes back when they close.
    EXPECT_TRUE(journal.Has("nav.ShowImmediate"));
    EXPECT_TRUE(execute.IsCompletedSuccessfully());

    // Elements that match no brick of the step: the transition ends with the panel's preview.
    journal.Clear();
    to->AlignmentConflicts = {unmatched};
    auto plain = std::make_shared<ElementOverviewTransitionSequence>(MakeContext(from, to), panel, alignment, false);
    auto run = plain->Execute();
    Frame();
    Frame();
    panel->PresentStep();
    EXPECT_TRUE(run.IsCompletedSuccessfully());
    // With nothing to hand over, the navigation is never hidden, so there is nothing to bring back
    // either.
    EXPECT_FALSE(journal.Has("nav.HideImmediate"));
}

TEST_F(KindsTest, TheCalloutTransitionOpensTheWindowBetweenTheWidgetAndTheMainFocusAreas)
{
    struct Callouts final : ZORVPlatform::Directing::Agents::AdvancedCallouts::IAdvancedCalloutsControl
    {
        Journal& journal;
        // Becomes the active bricks of the first override; the second stays without lists. The
        // different sizes, 1 and 0, tell the two apart in the journal.
        Bricks shown;
        explicit Callouts(Journal& j) : journal(j) {}
        void Setup(Engine::Camera*, const ZORVPlatform::AdvCalloutsStep*) override { journal.Add("callouts.Setup"); }
        void Open() override { journal.Add("callouts.Open"); }
        void CreateFocusAreas(const ZORVPlatform::AdvCalloutsStep*, ZORVPlatform::Directing::Agents::AdvancedCallouts::FocusAreaMode mode) override
        {
            // The mode is logged as its number: 1 for the areas made before the window opens, 0
            // for those made after.
            journal.Add("callouts.CreateFocusAreas(" + std::to_string(static_cast<int>(mode)) + ")");
        }
        void ClearFocusAreas() override { journal.Add("callouts.ClearFocusAreas"); }
        std::pair<ZORVPlatform::Directing::Agents::AdvancedCallouts::AdvancedCalloutsVisibilityOverride,
                  ZORVPlatform::Directing::Agents::AdvancedCallouts::AdvancedCalloutsVisibilityOverride>
        ExtractVisibilityOverrides(std::shared_ptr<ZORVPlatform::DataModels::BiStep>, const ZORVPlatform::AdvCalloutsStep*) override
        {
            ZORVPlatform::Directing::Agents::AdvancedCallouts::AdvancedCalloutsVisibilityOverride first;
            first.ActiveBricks = shown;  // the second has no lists: they count as empty
            return {first, {}};
        }
    };
    auto callouts = std::make_shared<Callouts>(journal);
    callouts->shown = {shared[0]};
    auto transition = std::make_shared<AdvancedCalloutTransitionSequence>(MakeContext(from, to), callouts);
    auto execute = transition->Execute();
    TimeToEnd(execute);
    EXPECT_TRUE(execute.IsCompletedSuccessfully());
    // An absent `b` gives -1 and fails the comparison. As each `b` below is the next line's `a`,
    // the chain also proves that those steps happened.
    auto order = [&](const std::string& a, const std::string& b) { return journal.IndexOf(a) < journal.IndexOf(b); };
    // ShowBricks(0,0) comes from the second, empty override and belongs to the time before the
    // window is set up; ShowBricks(1,0) comes from the first and follows the opening.
    EXPECT_TRUE(order("callouts.CreateFocusAreas(1)", "ShowBricks(0,0)"));
    EXPECT_TRUE(order("ShowBricks(0,0)", "callouts.Setup"));
    EXPECT_TRUE(order("callouts.Setup", "callouts.Open"));
    EXPECT_TRUE(order("callouts.Open", "ShowBricks(1,0)"));
    EXPECT_TRUE(order("ShowBricks(1,0)", "callouts.CreateFocusAreas(0)"));
    // Areas are cleared twice, to match the two times they are created.
    EXPECT_EQ(journal.Count("callouts.ClearFocusAreas"), 2);
    EXPECT_TRUE(journal.Has("ShowBricks(3,0)"));  // the final state follows
}

// ---------------------------------------------------------------------------------------------
// Guidance

TEST_F(KindsTest, RightVersusWrongEndsWithTheAgentShownAndTheBricksHiddenHoweverItEnds)
{
    struct Agent final : ZORVPlatform::Directing::Agents::RightVsWrong::IRightVsWrongControl
    {
        Journal& journal;
        explicit Agent(Journal& j) : journal(j) {}
        void Show(std::shared_ptr<ZORVPlatform::DataModels::BiStep>, bool immediate, std::function<void()> cb) override
        {
            journal.Add(std::string("rvw.Show(") + (immediate ? "immediate" : "animated") + ")");
            // Completes within the call, so the run below contains no waiting time on the agent's
            // side.
            if (cb)
            {
                cb();
            }
        }
    };
    auto agent = std::make_shared<Agent>(journal);
    auto played = std::make_shared<RightVsWrongTransitionSequence>(MakeContext(from, to), agent);
    auto execute = played->Execute();
    // The steps have 2 and 3 bricks with 2 in common. Hiding them as one set gives 3; a plain
    // concatenation would give 5.
    EXPECT_TRUE(journal.Has("HideBricks(3,1)"));  // both steps' bricks, each once
    const float took = TimeToEnd(execute);
    // The one-second fade is the whole duration, as the agent answers at once.
    EXPECT_NEAR(took, 1.0f, 0.06f);
    // The agent has to come last, when the bricks have faded, and the next check shows that the
    // normal end does not show it a second time.
    EXPECT_EQ(journal.lines.back(), "rvw.Show(animated)");
    EXPECT_FALSE(journal.Has("rvw.Show(immediate)"));

    journal.Clear();
    auto instant = std::make_shared<RightVsWrongTransitionSequence>(MakeContext(from, to, true), agent);
    auto run = instant->Execute();
    instant->Complete();
    EXPECT_TRUE(run.IsCompleted());
    // When the animation is skipped, the final state is put in place directly: the agent without
    // animation and the bricks hidden in zero time.
    EXPECT_TRUE(journal.Has("rvw.Show(immediate)"));
    EXPECT_TRUE(journal.Has("HideAllBricks(0)"));
}

TEST_F(KindsTest, TheGlowMomentSwitchesInputOnHidesTheInterfaceAndResetsTheLightingInCleanup)
{
    auto transition = std::make_shared<GlowInTheDarkTransitionSequence>(MakeContext(from, to));
    // With the step camera null, the sequence runs through within Execute and needs no frame.
    auto execute = transition->Execute();
    // No platform camera on the step view: no darkening, the interface stays hidden.
    EXPECT_TRUE(execute.IsCompletedSuccessfully());
    // Compares the complete journal, so it also proves that there was no darkening and no
    // RequestShowUI(true).
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"RequestLockInput(true)", "RequestShowUI(false)",
                                                       "RevertExplosions(3)", "ResetDarkenAnimation"}));
}

TEST_F(KindsTest, WithThePlatformCameraTheGlowMomentDarkensWaitsAndLightensBeforeTheInterfaceComesBack)
{
    auto* cameraObject = Engine::GameObject::Create("MainCamera");
    visualizer->stepCamera = cameraObject->AddComponent<Engine::Camera>();
    // The component has to sit on the same object as the step camera; this is what makes the
    // sequence take its darkening path.
    cameraObject->AddComponent<ZORVPlatform::Rendering::PlatformMainCamera>();
    auto transition = std::make_shared<GlowInTheDarkTransitionSequence>(MakeContext(from, to));
    auto execute = transition->Execute();
    EXPECT_TRUE(journal.Has("DoDarkenSceneAnimation(0)"));
    // Ends 0.2 s before the lightening is due at 5 s.
    Run(4.8f, 0.05f);  // 3 s darkening, 2 s dark
    EXPECT_FALSE(journal.Has("DoLightenSceneAnimation(1.5)"));
    // Now 5.2 s in: the lightening has begun, and the interface must stay hidden until it ends.
    Run(0.4f, 0.05f);
    EXPECT_TRUE(journal.Has("DoLightenSceneAnimation(1.5)"));
    EXPECT_FALSE(journal.Has("RequestShowUI(true)"));
    const float took = TimeToEnd(execute) + 5.2f;
    EXPECT_TRUE(execute.IsCompletedSuccessfully());
    // 3 s darkening, 2 s dark and 3 s lightening, since the fake takes twice the 1.5 s it is
    // given: 8 s together. The 5.2 s already run are added above.
    EXPECT_NEAR(took, 8.0f, 0.15f);
    EXPECT_LT(journal.IndexOf("RequestShowUI(true)"), journal.IndexOf("ResetDarkenAnimation"));
}

// ---------------------------------------------------------------------------------------------
// Media

class FakeVideoPlayer final : public ZORVPlatform::Directing::Agents::VideoPlayer::IVideoPlayerControl
{
public:
    explicit FakeVideoPlayer(Journal& journal) : _journal(journal) {}
    Journal& _journal;
    // Set by the tests by hand. Neither Show nor Stop changes it, so a test controls exactly when
    // the transition sees playback begin.
    bool playing = false;
    // The configuration of the latest Show call.
    ZORVPlatform::Directing::Agents::VideoPlayer::VideoPlayerConfiguration shown;
    void Show(const ZORVPlatform::Directing::Agents::VideoPlayer::VideoPlayerConfiguration& configuration, std::function<void()>) override
    {
        _journal.Add("video.Show");
        shown = configuration;
    }
    bool IsPlaying() override { return playing; }
    void Stop() override { _journal.Add("video.Stop"); }
};

class VideoTest : public KindsTest
{
protected:
    void SetUp() override
    {
        KindsTest::SetUp();
        // The host list is static and shared by every video transition, so TearDown empties it
        // again.
        VideoTransition::SetContentHosts({"media.example.com"});
        item = std::make_shared<ZORVPlatform::Enrichment::VideoMediaData>();
        // On a subdomain of the listed host, which the address check accepts.
        item->Url = "https://cdn.media.example.com/v/intro.mp4";
        item->Cover = "https://media.example.com/c.png";
        item->TrackingName = "intro";
        step = std::make_shared<ZORVPlatform::DataModels::MediaStep>("video", item);
        // Not the first step, so the previous button is expected to be enabled unless a test sets
        // the index to 0.
        step->IndexInCurrentTimeline = 3;
        player = std::make_shared<FakeVideoPlayer>(journal);
    }
    void TearDown() override
    {
        VideoTransition::SetContentHosts({});
        KindsTest::TearDown();
    }
    std::shared_ptr<ZORVPlatform::Enrichment::VideoMediaData> item;
    std::shared_ptr<ZORVPlatform::DataModels::MediaStep> step;
    std::shared_ptr<FakeVideoPlayer> player;
};

TEST_F(VideoTest, TheConfigurationFollowsTheItemWithButtonsOffAndAspectFillOnUnlessGiven)
{
    // The item has just an address, a cover and a tracking name here, so the other values show the
    // defaults for fields that are not given.
    auto plain = VideoTransition::MakeConfiguration(*item);
    EXPECT_TRUE(plain.AutoPlay);
    EXPECT_FALSE(plain.AnimateIn);
    EXPECT_FALSE(plain.Loop);
    EXPECT_EQ(plain.ContentPath, item->Url);
    // The tracking name with "Video-" in front.
    EXPECT_EQ(plain.ContentName, "Video-intro");
    EXPECT_EQ(plain.CoverUrl, item->Cover);
    EXPECT_FALSE(plain.ShowCloseButton);
    EXPECT_FALSE(plain.VideoCanBePaused);
    EXPECT_FALSE(plain.ShowMuteButton);
    EXPECT_FALSE(plain.ShowSubtitleButton);
    EXPECT_TRUE(plain.InStep);
    EXPECT_EQ(plain.MediaPathType, ZORVPlatform::Directing::Agents::VideoPlayer::VideoMediaPathType::AbsolutePathOrURL);
    // The one display option that defaults to on; the second half of the test turns it off to show
    // that a given false is kept.
    EXPECT_TRUE(plain.AspectFill);

    item->ShouldLoop = true;
    item->ShowCloseButton = true;
    item->VideoCanBePaused = true;
    // Given as false, which must give the same result as leaving it out.
    item->ShowMuteButton = false;
    item->ShowSubtitleButton = true;
    item->AspectFill = false;
    item->ShowFullscreenButton = true;
    item->Windowed = true;
    auto given = VideoTransition::MakeConfiguration(*item);
    EXPECT_TRUE(given.Loop);
    EXPECT_TRUE(given.ShowCloseButton);
    EXPECT_TRUE(given.VideoCanBePaused);
    EXPECT_FALSE(given.ShowMuteButton);
    EXPECT_TRUE(given.ShowSubtitleButton);
    EXPECT_FALSE(given.AspectFill);
}

TEST_F(VideoTest, OnlyHttpsAddressesOnTheContentHostsArePlayed)
{
    // Scheme and host are compared without regard to case, and a port or query may follow. A
    // subdomain counts just when a dot separates it from the listed host, so a longer word that
    // merely ends in the same letters is refused, as is a listed host that is followed by more
    // labels or stands before an "@".
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://media.example.com/a.mp4", true},
        {"HTTPS://Media.Example.com/a.mp4", true},
        {"https://cdn.media.example.com:443/a.mp4?x=1", true},
        {"http://media.example.com/a.mp4", false},
        {"file:///etc/passwd", false},
        {"/data/videos/a.mp4", false},
        {"../../secret.mp4", false},
        {"https://evilmedia.example.com/a.mp4", false},
        {"https://media.example.com.evil.net/a.mp4", false},
        {"https://media.example.com@evil.net/a.mp4", false},
        {"https://", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases)
    {
        SCOPED_TRACE(url);
        EXPECT_EQ(VideoTransition::IsAllowedVideoUrl(url), allowed);
    }

    journal.Clear();
    item->Url = "file:///etc/passwd";
    auto transition = std::make_shared<VideoTransition>(MakeContext(from, step), player, nullptr);
    auto execute = transition->Execute();
    // A refused address ends the transition as successful without opening the player, so the step
    // change carries on.
    EXPECT_TRUE(execute.IsCompletedSuccessfully());
    EXPECT_FALSE(journal.Has("video.Show"));
}

TEST_F(VideoTest, TheVideoEndsItsTransitionWhenPlayingAndKeepsPlayingUntilTheStepIsLeft)
{
    auto context = MakeContext(from, step);
    auto sequence = std::make_shared<TransitionSequence>(context);
    sequence->Add(std::make_shared<VideoTransition>(context, player, nullptr));
    // Drives the change from one step to the next; it is named `sequences` because `player` is the
    // video player of the fixture.
    TransitionSequencePlayer sequences;
    auto play = sequences.PlaySequence(sequence);
    // These three lines are there before a frame has run: the controls are set and the video is
    // shown as soon as the sequence starts.
    EXPECT_TRUE(journal.Has("nav.Slider(false)"));
    EXPECT_TRUE(journal.Has("nav.PreviousEnabled(true)"));
    EXPECT_TRUE(journal.Has("video.Show"));
    Run(0.3f);
    // Showing the video is not enough; the transition waits until the player says that it is
    // playing.
    EXPECT_FALSE(play.IsCompleted());
    player->playing = true;
    Run(0.1f);
    EXPECT_TRUE(play.IsCompletedSuccessfully());
    // The end of the transition is not the end of the video, which goes on while the step is
    // shown.
    EXPECT_FALSE(journal.Has("video.Stop"));

    // Leaving the step: the next change stops it.
    auto next = std::make_shared<TransitionSequence>(MakeContext(step, to));
    auto leave = sequences.PlaySequence(next);
    // Exactly one stop, after none at the end of the video's own sequence.
    EXPECT_EQ(journal.Count("video.Stop"), 1);
}

TEST_F(VideoTest, ThePlayersCleanupStopsTheVideoAlsoWhenItComesFromACallbackOfTheChangeIntoTheVideo)
{
    // The step view goes away from inside the handling of the change into the video step (as it
    // starts, or as it ends): the change is forgotten there, and its video must not play on.
    enum class From
    {
        PlayerStarted,
        PlayerCompleted,
        SequenceCompleted,
    };
    // The loop variable hides the fixture's `from` step, which is why the context below is made
    // with this->from.
    for (const From from : {From::PlayerStarted, From::PlayerCompleted, From::SequenceCompleted})
    {
        SCOPED_TRACE(static_cast<int>(from));
        journal.Clear();
        // Already playing, so the transition ends by itself and the completion events are reached.
        player->playing = true;
        auto context = MakeContext(this->from, step);
        auto sequence = std::make_shared<TransitionSequence>(context);
        sequence->Add(std::make_shared<VideoTransition>(context, player, nullptr));
        TransitionSequencePlayer sequences;
        bool cleanedUp = false;
        auto cleanup = [&]
        {
            // The cleanup may itself raise the event it was called from; the flag keeps it to a
            // single run.
            if (!cleanedUp)
            {
                cleanedUp = true;
                sequences.Cleanup();
            }
        };
        if (from == From::PlayerStarted)
        {
            // The earliest moment, while the change is just starting. The checks below still
            // expect the video to have been shown and then stopped.
            sequences.OnSequenceStarted.Add([&](const auto&) { cleanup(); });
        }
        else if (from == From::PlayerCompleted)
        {
            sequences.OnSequenceCompleted.Add([&](const auto&) { cleanup(); });
        }
        else
        {
            // Set on the sequence itself, unlike the two events above, which belong to the player
            // of the sequences.
            sequence->Completed = [&](const auto&) { cleanup(); };
        }
        auto play = sequences.PlaySequence(sequence);
        Run(0.2f);

        EXPECT_TRUE(cleanedUp);
        EXPECT_TRUE(play.IsCompletedSuccessfully());
        ASSERT_TRUE(journal.Has("video.Show"));
        // Exactly one stop wherever the cleanup came from; the next line makes sure that it came
        // after the video was shown, or it would have had no effect.
        EXPECT_EQ(journal.Count("video.Stop"), 1);
        EXPECT_LT(journal.IndexOf("video.Show"), journal.IndexOf("video.Stop"));
        // The player must not hold on to the change that was cleaned up while it was being
        // handled.
        EXPECT_EQ(sequences.CurrentSequence(), nullptr);
    }
}

TEST_F(VideoTest, AnInstantChangeOrNextBeforePlaybackEndsTheWaitWithoutStoppingTheVideo)
{
    for (const bool instant : {true, false})
    {
        SCOPED_TRACE(instant ? "instant" : "next before playback");
        journal.Clear();
        // The video never starts here, so the end of the wait has to come from the instant flag or
        // from Proceed.
        player->playing = false;
        auto context = MakeContext(from, step, instant);
        auto sequence = std::make_shared<TransitionSequence>(context);
        sequence->Add(std::make_shared<VideoTransition>(context, player, nullptr));
        // Played without a sequence player, so a stop caused by a following change is out of the
        // picture.
        auto play = sequence->Play();
        Frame();
        if (!instant)
        {
            sequence->Proceed();
        }
        Frame();
        EXPECT_TRUE(play.IsCompletedSuccessfully());
        EXPECT_TRUE(journal.Has("video.Show"));
        // Ending the wait early leaves the video alone; it may still be loading and is meant to
        // play in the step.
        EXPECT_FALSE(journal.Has("video.Stop"));
    }
}

TEST_F(VideoTest, TheFirstStepOfAPlayListKeepsThePreviousButtonDisabled)
{
    step->IndexInCurrentTimeline = 0;
    // Index 0 and no step to come from: the transition has to accept a null `from` step.
    auto transition = std::make_shared<VideoTransition>(MakeContext(nullptr, step), player, nullptr);
    auto execute = transition->Execute();
    EXPECT_TRUE(journal.Has("nav.PreviousEnabled(false)"));
    // The fake never reports playback here, so the waiting transition is ended by hand.
    transition->Kill();
}

TEST_F(KindsTest, MediaAndImageTransitionsShowTheirContentAndEndAtOnce)
{
    struct Overlays final : ZORVPlatform::Directing::Agents::Augmentations::IAugmentationsControl
    {
        int shown = 0;
        void Show(const std::vector<std::shared_ptr<ZORVPlatform::Enrichment::StoryItemAugmentationData>>&) override { ++shown; }
    };
    struct Images final : ZORVPlatform::Directing::Agents::ImagePlayer::IImagePlayerControl
    {
        ZORVPlatform::Directing::Agents::ImagePlayer::ImagePlayerConfiguration last;
        int shown = 0;
        void Show(const ZORVPlatform::Directing::Agents::ImagePlayer::ImagePlayerConfiguration& c) override
        {
            last = c;
            ++shown;
        }
    };
    auto image = std::make_shared<ZORVPlatform::Enrichment::ImageMediaData>();
    image->Cover = "https://media.example.com/i.png";
    // One overlay entry; the count below is of Show calls, not of entries.
    image->Augmentations.push_back(std::make_shared<ZORVPlatform::Enrichment::StoryItemAugmentationHeadline>());
    auto step = std::make_shared<ZORVPlatform::DataModels::MediaStep>("image", image);
    auto overlays = std::make_shared<Overlays>();
    auto images = std::make_shared<Images>();
    auto transition = std::make_shared<ImageTransition>(MakeContext(from, step, true), images, overlays);
    auto execute = transition->Execute();
    transition->Complete();
    EXPECT_TRUE(execute.IsCompletedSuccessfully());
    EXPECT_EQ(overlays->shown, 1);
    EXPECT_EQ(images->shown, 1);
    // An image item has its picture in Cover, and that is what the image player gets as its
    // content.
    EXPECT_EQ(images->last.ContentPath, image->Cover);
    EXPECT_FALSE(images->last.ShowName);
}

// ---------------------------------------------------------------------------------------------
// Multi-build

class FakeWidget final : public ZORVPlatform::Directing::Agents::MultiBuildPreview::IMultiBuildPreviewControl
{
public:
    explicit FakeWidget(Journal& journal) : _journal(journal) {}
    Journal& _journal;
    // Showing the widget without a copy is not logged, so such calls would not disturb comparisons
    // of the complete journal.
    void Show(Callback) override {}
    void ShowImmediate(Callback) override {}
    void Hide(Callback) override { _journal.Add("widget.Hide"); }
    void HideImmediate(Callback) override { _journal.Add("widget.HideImmediate"); }
    void ShowMultiBuild(ZORVPlatform::DataModels::ISubBuildInfo*, int index, int amount, const std::string&,
                        std::function<void()> onComplete, bool immediate) override
    {
        _journal.Add("widget.ShowMultiBuild(" + std::to_string(index) + "," + std::to_string(amount) + "," +
                     (immediate ? "immediate" : "animated") + ")");
        if (onComplete)
        {
            // Completes at once whether or not `immediate` is set, so the widget adds no time to a
            // transition.
            onComplete();
        }
    }
    // The duration is logged but the callback is dropped.
    void ShowGrid(float duration, std::function<void()>) override { _journal.Add("widget.ShowGrid(" + Num(duration) + ")"); }
    void HideGrid(float, std::function<void()>) override {}
    void UseEnlargedPadding(bool flag) override { _journal.Add(std::string("widget.Enlarged(") + (flag ? "true" : "false") + ")"); }
};

// Step data for the second of three copies if the index counts from zero; the tests expect both
// numbers in the widget's lines as they are.
struct CopiesData final : ZORVPlatform::DataModels::IExperienceData
{
    ZORVPlatform::DataModels::ISubBuildInfo* FindParentMultiBuild() const override { return nullptr; }
    std::shared_ptr<ZORVPlatform::DataModels::MultiBuildStepData> GetMultiBuildData() const override
    {
        // A new object per call, so changes that a caller makes to it do not last.
        auto data = std::make_shared<ZORVPlatform::DataModels::MultiBuildStepData>();
        data->Multiplier = 3;
        data->MultiBuildIndex = 1;
        return data;
    }
};

TEST_F(KindsTest, TheOverviewShowsEveryCopyThenItsGridAtOnceWhenReachedBackwards)
{
    auto widget = std::make_shared<FakeWidget>(journal);
    auto overview = std::make_shared<ZORVPlatform::DataModels::MultiBuildOverviewStep>(nullptr);
    overview->ExperienceData = std::make_shared<CopiesData>();
    overview->IndexInCurrentTimeline = 5;
    // The overview has index 5. Coming from 4 is forwards and the grid takes its 0.33 s; from 6,
    // or from the same index, it is there at once.
    for (const auto& [fromIndex, grid] : {std::pair{4, "widget.ShowGrid(0.33)"}, std::pair{6, "widget.ShowGrid(0)"},
                                          std::pair{5, "widget.ShowGrid(0)"}})
    {
        SCOPED_TRACE(fromIndex);
        journal.Clear();
        from->IndexInCurrentTimeline = fromIndex;
        auto transition = std::make_shared<MultiBuildOverviewTransition>(MakeContext(from, overview), widget, 0.33f);
        auto execute = transition->Execute();
        EXPECT_TRUE(execute.IsCompletedSuccessfully());
        // The overview shows copy 3 of 3: the multiplier serves as index and amount, and the
        // MultiBuildIndex of 1 is not used.
        EXPECT_EQ(journal.lines, (std::vector<std::string>{"HideAllBricks(0)", "panel.Hide", "widget.ShowMultiBuild(3,3,animated)",
                                                           "widget.Enlarged(true)", grid}));
    }
    // Any other target, or an overview step without multi-build data, hides the widget, at once
    // first for a zero duration.
    journal.Clear();
    // The zero duration brings an extra HideImmediate ahead of the normal Hide; both lines are
    // expected, in this order.
    auto away = std::make_shared<MultiBuildOverviewTransition>(MakeContext(overview, to), widget, 0.0f);
    auto leave = away->Execute();
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"widget.HideImmediate", "widget.Hide"}));
    journal.Clear();
    auto bare = std::make_shared<ZORVPlatform::DataModels::MultiBuildOverviewStep>(nullptr);
    // Makes sure that the step really lacks the data, or the case below would test the same path
    // as the loop above.
    ASSERT_EQ(bare->GetMultiBuildData(), nullptr);
    auto withoutData = std::make_shared<MultiBuildOverviewTransition>(MakeContext(from, bare), widget, 0.0f);
    auto reached = withoutData->Execute();
    EXPECT_TRUE(reached.IsCompletedSuccessfully());
    // The overview still clears the bricks and the panel before it gives up on the widget, unlike
    // the change away from it.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"HideAllBricks(0)", "panel.Hide",
                                                       "widget.HideImmediate", "widget.Hide"}));
}

TEST_F(KindsTest, TheNextCopyFadesTheFinishedOneOutUnlessTheViewsAreTheSame)
{
    auto widget = std::make_shared<FakeWidget>(journal);
    to->ExperienceData = std::make_shared<CopiesData>();
    for (const bool sameView : {false, true})
    {
        SCOPED_TRACE(sameView);
        journal.Clear();
        // A new target in each pass, since the second pass replaces its view.
        auto target = MakeStep(1, to->CurrentView->ActiveBricks());
        target->ExperienceData = to->ExperienceData;
        if (sameView)
        {
            // The same view object as the step being left, which is the condition for leaving out
            // the fade.
            target->CurrentView = from->CurrentView;
        }
        auto transition = std::make_shared<MultiBuildTransitionSequence>(MakeContext(from, target), widget);
        auto execute = transition->Execute();
        // The count of 2 is the finished copy; with the same view it is still hidden, but in zero
        // time.
        EXPECT_TRUE(journal.Has(sameView ? "HideBricks(2,0)" : "HideBricks(2,0.7)"));
        const float took = TimeToEnd(execute);
        EXPECT_TRUE(execute.IsCompletedSuccessfully());
        // Index and amount come from the step's multi-build data, 1 and 3.
        EXPECT_TRUE(journal.Has("widget.ShowMultiBuild(1,3,animated)"));
        EXPECT_TRUE(journal.Has("MoveCameraFrom(0.7)"));
        EXPECT_TRUE(journal.Has("RequestShowUI(true)"));
        // The new copy's explosions and arrows are in place before the interface comes back.
        const int uiBack = journal.IndexOf("RequestShowUI(true)");
        // Exactly the two lines before the interface returns: arrows made visible, then refreshed.
        // The indexes are exact, so another call placed between them fails the test.
        EXPECT_EQ(journal.IndexOf("RefreshArrows"), uiBack - 1);
        EXPECT_EQ(journal.IndexOf("SetArrowsVisibility(true)"), uiBack - 2);
        // Leaving out the 0.7 s fade is the whole difference: 2.1 s becomes 1.4 s, and the 0.7 s
        // camera move remains in both cases.
        EXPECT_NEAR(took, sameView ? 1.4f : 2.1f, 0.1f);
    }
}

}  // namespace
}  // namespace TransitionTests
