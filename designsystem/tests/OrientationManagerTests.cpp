// The orientation manager's refresh scripts against a handler that records every request.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "designsystem/Display/DisplayUtility.h"
#include "designsystem/Orientation/OrientationManager.h"
#include "designsystem/tests/DisplayFixture.h"
#include "engine/core/Format.h"

using namespace Mosskit;
using Engine::ScreenOrientation;
using O = Engine::ScreenOrientation;

namespace
{

/// Records "set <n>", "auto <pudllr>", "lock", "unlock". With `follows` the screen takes a fixed
/// orientation at once (never AutoRotation, as the engine's screen); without, it stays put.
class RecordingHandler : public IOrientationHandler
{
public:
    // One entry per call, in call order. Tests compare the whole list, so an extra, missing or
    // reordered request fails them.
    std::vector<std::string> calls;
    // Tests also write this directly to turn the device without any request.
    ScreenOrientation current = O::Portrait;
    bool follows = true;
    bool locked = false;
    bool throwOnSet = false;
    /// When set, a request is answered only when the test completes `answer`.
    bool waitsForAnswer = false;
    // One source serves every request of this handler and stays completed once answered, so a test
    // that needs a pending answer again needs a new handler.
    Engine::CompletionSource<void> answer;

    ScreenOrientation GetCurrentOrientation() override { return current; }
    Engine::Task<void> SetOrientation(ScreenOrientation o) override
    {
        // Recorded before anything can throw, so a refused request still shows in the list. The
        // orientation is written as its number: Portrait 1, PortraitUpsideDown 2, LandscapeLeft 3,
        // AutoRotation 5.
        calls.push_back(Engine::Format("set {0}", o));
        // Thrown from the call itself, not through the returned task, and before the orientation
        // changes.
        if (throwOnSet)
            throw std::runtime_error("host refused");
        if (follows && o != O::AutoRotation)
            current = o;
        // The screen may already have turned by now; only the answer is held back.
        if (waitsForAnswer)
            return answer.Task();
        return Engine::CompletedTask();
    }
    bool GetIsLocked() override { return locked; }
    void LockOrientation() override
    {
        calls.push_back("lock");
        locked = true;
    }
    void UnlockOrientation() override
    {
        calls.push_back("unlock");
        locked = false;
    }
    Engine::Task<void> SetAutoRotationModes(bool p, bool pud, bool ll, bool lr) override
    {
        // The digits follow the parameter order, so both landscapes without the portraits give
        // "auto 0011".
        calls.push_back(Engine::Format("auto {0}{1}{2}{3}", int(p), int(pud), int(ll), int(lr)));
        return Engine::CompletedTask();
    }
};

class OrientationManagerTest : public MosskitTesting::DisplayFixture
{
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        Use(MosskitTesting::NotchedPhone);
        handler = std::make_shared<RecordingHandler>();
        // The handler must be in place before a test builds its manager, because the constructor
        // already starts a refresh.
        DisplayUtility::SetOrientationHandler(handler);
    }

    /// Runs frames of 50 ms until the manager is idle (at most 5 s).
    void Settle(OrientationManager& manager)
    {
        Engine::PlayerLoop::Instance().AdvanceUntil([&] { return !manager.IsRefreshing(); }, 100, 0.05f);
    }

    // Shared with DisplayUtility. A test that puts a new handler here must register it again, or
    // the manager would go on talking to the old one.
    std::shared_ptr<RecordingHandler> handler;
};

using Calls = std::vector<std::string>;

TEST_F(OrientationManagerTest, LandscapeListOnAPhoneHeldInPortraitForcesLandscapeThenRotates)
{
    handler->current = O::Portrait;
    // Portrait (1) is not in the list, so its first entry is forced with "set 3". Then rotation is
    // limited to both landscapes and AutoRotation (5) is requested.
    OrientationManager manager({O::LandscapeLeft, O::LandscapeRight});
    EXPECT_TRUE(manager.IsRefreshing());
    Settle(manager);
    // AutoRotation never reads back, so it is asked for twice, 250 ms apart.
    EXPECT_EQ(handler->calls, (Calls{"set 3", "auto 0011", "set 5", "set 5"}));
    // The recorder ignores AutoRotation as a position, so the forced turn is still what it
    // reports.
    EXPECT_EQ(handler->current, O::LandscapeLeft);
}

TEST_F(OrientationManagerTest, AnAllowedOrientationIsKeptAndOnlyRotationIsLimited)
{
    // The second entry of the list is held, which shows that any listed orientation counts as
    // allowed, not just the first.
    handler->current = O::LandscapeRight;
    OrientationManager manager({O::LandscapeLeft, O::LandscapeRight});
    Settle(manager);
    EXPECT_EQ(handler->calls, (Calls{"auto 0011", "set 5", "set 5"}));
}

TEST_F(OrientationManagerTest, ASingleOrientationIsRequestedAgainAfter250MsWhenTheScreenDidNotTurn)
{
    handler->current = O::LandscapeLeft;
    // The screen stays in LandscapeLeft, so the first request for Portrait looks unfulfilled when
    // the manager checks again.
    handler->follows = false;
    OrientationManager manager({O::Portrait});
    // Still inside the 250 ms pause; the two frames after it bring the total to 300 ms and past
    // it.
    Engine::PlayerLoop::Instance().RunFrames(4, 0.05f);  // 200 ms
    EXPECT_EQ(handler->calls, (Calls{"set 1"}));
    Engine::PlayerLoop::Instance().RunFrames(2, 0.05f);  // 300 ms
    EXPECT_EQ(handler->calls, (Calls{"set 1", "set 1"}));
    Settle(manager);
    EXPECT_EQ(handler->calls, (Calls{"set 1", "set 1"}));  // two requests at most, no rotation modes
}

TEST_F(OrientationManagerTest, TheMirrorOfTheCurrentOrientationEndsTheRefresh)
{
    handler->current = O::Portrait;
    OrientationManager manager({O::PortraitUpsideDown, O::LandscapeLeft});
    Settle(manager);
    // After "set 2" the screen is the mirror of where it started, and the refresh stops there: no
    // rotation modes and no AutoRotation, although the list has two entries.
    EXPECT_EQ(handler->calls, (Calls{"set 2"}));
}

TEST_F(OrientationManagerTest, TabletsUseTheTabletListAndThePhoneListWithoutOne)
{
    Use(MosskitTesting::LandscapeTablet);
    // SetUp registered the handler under the phone profile, so it is registered again after the
    // switch to the tablet.
    DisplayUtility::SetOrientationHandler(handler);
    handler->current = O::LandscapeLeft;
    // LandscapeLeft is in the tablet list, so nothing is forced. Had the phone list been used, the
    // first call would be "set 1".
    OrientationManager manager({O::Portrait}, std::vector<O>{O::LandscapeLeft, O::LandscapeRight});
    Settle(manager);
    EXPECT_EQ(handler->calls, (Calls{"auto 0011", "set 5", "set 5"}));

    handler->calls.clear();
    // With no tablet list the tablet falls back to Portrait. The screen follows at once, so one
    // request is enough.
    OrientationManager phoneListOnly({O::Portrait});
    Settle(phoneListOnly);
    EXPECT_EQ(handler->calls, (Calls{"set 1"}));
}

TEST_F(OrientationManagerTest, AListChangeDuringARefreshIsCarriedOutAfterIt)
{
    handler->current = O::Portrait;
    OrientationManager manager({O::LandscapeLeft, O::LandscapeRight});
    Engine::PlayerLoop::Instance().RunFrames(2, 0.05f);
    // The change arrives 100 ms into the pause after "set 3". It must neither cut the running
    // refresh short nor issue a request of its own yet.
    manager.SetPhoneOrientations({O::Portrait});
    EXPECT_EQ(handler->calls, (Calls{"set 3"}));

    bool waited = false;
    // The wait covers the follow-up refresh too: when it completes, "set 1" for the new list is
    // already recorded.
    auto wait = manager.WaitForRefreshed();
    Engine::PlayerLoop::Instance().AdvanceUntil([&] { return wait.IsCompleted(); }, 100, 0.05f);
    // IsCompleted would also be true for a failed wait, so success is read separately.
    waited = wait.IsCompletedSuccessfully();
    EXPECT_TRUE(waited);
    EXPECT_EQ(handler->calls, (Calls{"set 3", "auto 0011", "set 5", "set 5", "set 1"}));
    EXPECT_EQ(handler->current, O::Portrait);
    EXPECT_FALSE(manager.IsRefreshing());
}

TEST_F(OrientationManagerTest, AnUnlockDuringARefreshIsCarriedOutAfterIt)
{
    handler->current = O::LandscapeLeft;
    // The first request is made inside the constructor: "set 1" stands before "lock" although no
    // frame has run.
    OrientationManager manager({O::Portrait});
    manager.LockOrientation();                                   // the running refresh goes on
    manager.SetPhoneOrientations({O::LandscapeLeft, O::LandscapeRight});  // locked: no refresh
    manager.UnlockOrientation();                                 // asks for one after the running one
    Settle(manager);
    // Portrait was reached by the first refresh, but the list set under the lock allows only
    // landscapes. The follow-up therefore forces "set 3" and goes through the full rotation
    // sequence.
    EXPECT_EQ(handler->calls, (Calls{"set 1", "lock", "unlock", "set 3", "auto 0011", "set 5", "set 5"}));
    EXPECT_EQ(handler->current, O::LandscapeLeft);
}

TEST_F(OrientationManagerTest, ALockDuringARefreshStopsItBeforeItsNextRequest)
{
    struct LockCase
    {
        const char* name;
        std::vector<O> list;
        // The orientation the screen is in when the manager is built; neither case has it in its
        // list, so both begin with a forced request.
        ScreenOrientation held;
        bool follows;
        Calls calls;
    };
    const std::vector<LockCase> cases = {
        // Locked in the pause after the forced turn: no rotation modes, no AutoRotation.
        {"list", {O::LandscapeLeft, O::LandscapeRight}, O::Portrait, true, {"set 3", "lock"}},
        // Locked in the pause before the second request of a single orientation: not asked again.
        {"single", {O::Portrait}, O::LandscapeLeft, false, {"set 1", "lock"}},
    };
    for (const LockCase& c : cases)
    {
        // A new handler for each case, since the recorded calls and the lock of the previous one
        // would carry over.
        handler = std::make_shared<RecordingHandler>();
        handler->current = c.held;
        handler->follows = c.follows;
        DisplayUtility::SetOrientationHandler(handler);
        OrientationManager manager(c.list);
        Engine::PlayerLoop::Instance().RunFrames(2, 0.05f);  // 100 ms into the 250 ms pause
        manager.LockOrientation();
        Settle(manager);
        // A refresh stopped by the lock must still count as finished, or waiting for the manager
        // would never end.
        EXPECT_FALSE(manager.IsRefreshing()) << c.name;
        EXPECT_EQ(handler->calls, c.calls) << c.name;
    }
}

TEST_F(OrientationManagerTest, LockInactivityAndUnlockWhenNotLockedStartNoRefresh)
{
    handler->current = O::LandscapeLeft;
    OrientationManager manager({O::LandscapeLeft, O::LandscapeRight});
    Settle(manager);
    handler->calls.clear();

    manager.UnlockOrientation();  // not locked: nothing
    manager.LockOrientation();
    manager.LockOrientation();  // already locked: not asked again
    // The list is stored but not acted on while locked; the unlock below turns it into "set 1".
    manager.SetPhoneOrientations({O::Portrait});
    Settle(manager);
    EXPECT_EQ(handler->calls, (Calls{"lock"}));

    manager.UnlockOrientation();
    Settle(manager);
    EXPECT_EQ(handler->calls, (Calls{"lock", "unlock", "set 1"}));

    handler->calls.clear();
    // Inactivity holds refreshes back as the lock does, but without any call to the handler. The
    // list set meanwhile is applied on reactivation: Portrait is held, LandscapeLeft is wanted, so
    // "set 3".
    manager.SetActive(false);
    manager.SetPhoneOrientations({O::LandscapeLeft});
    Settle(manager);
    EXPECT_TRUE(handler->calls.empty());
    manager.SetActive(true);
    Settle(manager);
    EXPECT_EQ(handler->calls, (Calls{"set 3"}));
}

TEST_F(OrientationManagerTest, AResolutionChangeDuringARefreshStartsNoSecondOne)
{
    handler->current = O::Portrait;
    OrientationManager manager({O::LandscapeLeft, O::LandscapeRight});
    Engine::Screen::SetResolution(2532, 1170);  // the turn the refresh asked for
    Settle(manager);
    // The same four calls as for an undisturbed refresh, so the size change was neither queued nor
    // run alongside.
    EXPECT_EQ(handler->calls, (Calls{"set 3", "auto 0011", "set 5", "set 5"}));

    // Idle, a resolution change refreshes again.
    handler->calls.clear();
    // The recorder does not derive its orientation from the size and still reports LandscapeLeft,
    // so the new refresh forces no turn.
    Engine::Screen::SetResolution(1170, 2532);
    Frames(1);  // the interface events see it before this frame renders
    Settle(manager);
    EXPECT_EQ(handler->calls, (Calls{"auto 0011", "set 5", "set 5"}));
}

TEST_F(OrientationManagerTest, AScreenOfNoSizeForAFrameKeepsATabletInItsOwnOrientations)
{
    Use(MosskitTesting::LandscapeTablet);
    DisplayUtility::SetOrientationHandler(handler);
    handler->current = O::LandscapeLeft;
    OrientationManager manager({O::Portrait}, std::vector<O>{O::LandscapeLeft, O::LandscapeRight});
    Settle(manager);
    handler->calls.clear();

    // If a screen of no size made the device count as a phone, the phone list would apply and "set
    // 1" would be recorded.
    Engine::Screen::SetResolution(0, 0);
    Frames(1);
    Engine::Screen::SetResolution(2048, 1536);
    Frames(1);
    Settle(manager);
    // Not the phone's portrait: the tablet was never asked to turn.
    EXPECT_EQ(handler->calls, Calls{});
    EXPECT_EQ(handler->current, O::LandscapeLeft);
}

TEST_F(OrientationManagerTest, AFailingHandlerEndsTheRefreshAndLaterOnesStillRun)
{
    handler->current = O::LandscapeLeft;
    handler->throwOnSet = true;
    // The handler throws during construction, as the first request is made there. The exception
    // must end the refresh without leaving the constructor.
    OrientationManager manager({O::Portrait});
    Settle(manager);
    EXPECT_FALSE(manager.IsRefreshing());

    handler->throwOnSet = false;
    // Setting an equal list still starts a refresh. The refused request left the screen in
    // LandscapeLeft, so there is a turn to make.
    manager.SetPhoneOrientations({O::Portrait});
    auto wait = manager.WaitForRefreshed();
    Engine::PlayerLoop::Instance().AdvanceUntil([&] { return wait.IsCompleted(); }, 100, 0.05f);
    // The earlier failure is not carried into a later wait.
    EXPECT_TRUE(wait.IsCompletedSuccessfully());
    EXPECT_EQ(handler->current, O::Portrait);
}

TEST_F(OrientationManagerTest, AnEmptyListChangesNothingAndOrientationChangesArePassedOn)
{
    // With no orientation allowed there is no target, so neither the first refresh nor the turn
    // below requests anything.
    OrientationManager manager({});
    Settle(manager);
    EXPECT_TRUE(handler->calls.empty());

    std::vector<ScreenOrientation> seen;
    manager.OrientationChanged().Add([&](ScreenOrientation o) { seen.push_back(o); });
    handler->current = O::LandscapeRight;
    // The change is noticed by a frame and not by the assignment, so listeners hear of it only
    // after this.
    Frames(1);
    EXPECT_EQ(seen, (std::vector<ScreenOrientation>{O::LandscapeRight}));
    manager.Dispose();
    handler->current = O::Portrait;
    Frames(1);
    // The second turn was real, but a disposed manager passes nothing on, so the count stays at
    // one.
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(OrientationManagerTest, AManagerEndedByAnEarlierListenerOfTheSameChangeHearsNoMoreOfIt)
{
    // An experience that ends on a screen change disposes its manager, or drops the last reference
    // to it, from a listener that was subscribed before the manager.
    for (const bool destroy : {false, true})
    {
        SCOPED_TRACE(destroy ? "destroyed" : "disposed");
        // The previous pass leaves the screen in Portrait. The frame lets the interface events
        // take this change in before any listener of this pass exists.
        handler->current = O::LandscapeLeft;
        Frames(1);
        std::unique_ptr<OrientationManager> manager;
        // This runs for both events of the turn. The second time the manager is either gone, hence
        // the null check, or already disposed, so Dispose has to bear being called twice.
        const auto end = [&]
        {
            if (manager == nullptr)
                return;
            if (destroy)
                manager.reset();
            else
                manager->Dispose();
        };
        // Both listeners must be added before the manager is built, so that they run ahead of its
        // own subscriptions and end it in the middle of the same event.
        const Engine::EventHandle first =
            InterfaceEvents::OrientationChanged.Add([&](ScreenOrientation) { end(); });
        const Engine::EventHandle second =
            InterfaceEvents::ResolutionChanged.Add([&](const Resolution&) { end(); });
        manager = std::make_unique<OrientationManager>(std::vector<O>{O::LandscapeLeft, O::LandscapeRight});
        Settle(*manager);
        std::vector<ScreenOrientation> seen;
        manager->OrientationChanged().Add([&](ScreenOrientation o) { seen.push_back(o); });
        handler->calls.clear();

        // A turn: the orientation and the size change in one frame.
        handler->current = O::Portrait;
        // Width and height are swapped; both are read before the call changes them.
        Engine::Screen::SetResolution(Engine::Screen::height(), Engine::Screen::width());
        Frames(3);
        // The listeners refer to locals of this pass and must be removed before those go out of
        // scope.
        InterfaceEvents::OrientationChanged.Remove(first);
        InterfaceEvents::ResolutionChanged.Remove(second);
        EXPECT_TRUE(seen.empty()) << "the ended manager still passed the change on";
        EXPECT_EQ(handler->calls, Calls{}) << "the ended manager still refreshed";
        // In the disposed pass the object still exists; it goes before the size is swapped back
        // for the next pass.
        manager.reset();
        Engine::Screen::SetResolution(Engine::Screen::height(), Engine::Screen::width());
        Frames(1);
    }
}

}  // namespace

TEST_F(OrientationManagerTest, AManagerGoneWhileTheHandlerHasNotAnsweredIsNotResumedByTheAnswer)
{
    // A handler that answers a request later (a host that confirms it) outlives the experience's
    // manager: its answer must not resume a request of the manager that is gone.
    for (const bool destroy : {false, true})
    {
        SCOPED_TRACE(destroy ? "destroyed" : "disposed");
        handler = std::make_shared<RecordingHandler>();
        handler->current = O::Portrait;
        // The screen does not turn, so a refresh that was wrongly resumed would still have a
        // reason to ask for LandscapeLeft again.
        handler->follows = false;
        handler->waitsForAnswer = true;
        DisplayUtility::SetOrientationHandler(handler);
        auto manager = std::make_unique<OrientationManager>(std::vector<O>{O::LandscapeLeft});
        Frames(2);
        // The request must be pending at this point; otherwise the rest would prove nothing, so
        // the test stops here.
        ASSERT_EQ(handler->calls, (Calls{"set 3"}));
        if (destroy)
            manager.reset();
        else
            manager->Dispose();
        Frames(2);
        // The fixture still holds the handler, so the answer arrives after the manager has ended.
        // The frames after it give a resumed request time to show up as a second "set 3".
        handler->answer.TrySetResult();
        Frames(20);
        EXPECT_EQ(handler->calls, (Calls{"set 3"})) << "a request went on after its manager was gone";
    }
}
