// The transition sequence, its player and the transition bases on the virtual clock.

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "platform/directing/Rendering/PlatformMainCamera.h"
#include "platform/directing/Transitions/BagAndMultiBuildTransitions.h"
#include "platform/directing/Transitions/CameraTransitions.h"
#include "platform/directing/Transitions/DirectingObjects.h"
#include "platform/directing/Transitions/GuidanceTransitions.h"
#include "platform/directing/Transitions/InstantTransitionSequence.h"
#include "platform/directing/Transitions/TransitionSequence.h"
#include "platform/directing/tests/TransitionFakes.h"
#include "platform/loading/DataModels/Timeline/Choices.h"

namespace TransitionTests
{
namespace
{

using namespace ZORVPlatform::Directing::Transitions::Sequenced;

/// Waits `seconds` on the frame loop under its token, journals its start, end, cleanup and
/// Completed; fails instead when asked.
class TimedTransition final : public Base::BaseTransitionSequence
{
public:
    // The Completed handler is added in the constructor, so it is subscribed once for the life of
    // the object, ahead of any handler a test adds later. Each raise then leaves one journal line,
    // which lets tests count raises.
    TimedTransition(Base::ContextPtr context, Journal& journal, std::string name, float seconds, bool fails = false)
        : BaseTransitionSequence(std::move(context)), _journal(journal), _name(std::move(name)), _seconds(seconds), _fails(fails)
    {
        Completed.Add([this](bool killed) { _journal.Add(_name + ".Completed(" + (killed ? "killed" : "done") + ")"); });
    }
    std::string GetTypeName() const override { return "TimedTransition"; }

protected:
    // The body runs inside _scope, and its lambda captures this, so the object must outlive the
    // wait. Ending the transition early means the code after co_await does not run, which is how
    // tests tell a full run from a cut one.
    Engine::Task<void> PlaySequence() override
    {
        return _scope.Run(
            [this](Engine::InScope) -> Engine::Task<void>
            {
                _journal.Add(_name + ".start");
                // Seconds become whole milliseconds, so 0.2f waits 200 ms. Passing Token() ties
                // the delay to the transition; without it the wait would carry on after a kill or
                // a completion.
                auto wait = Engine::Tasks::Delay(static_cast<int>(_seconds * 1000.0f), Token());
                co_await wait;
                // The throw comes after the wait, so the failure surfaces from the frame loop in
                // the middle of a play and not from the call that started it.
                if (_fails)
                {
                    throw std::runtime_error("transition broke");
                }
                // Reached when the wait ran its full time. A transition that is completed early
                // reports "done" yet has no ".end" line, so the two lines together say how it
                // ended.
                _journal.Add(_name + ".end");
            });
    }
    void Cleanup() override { _journal.Add(_name + ".cleanup"); }

private:
    Journal& _journal;
    std::string _name;
    float _seconds;
    bool _fails;
};

/// Ends at once, after running `during` (when given) inside its play.
class RunThrough final : public Base::BaseTransitionSequence
{
public:
    // The callback is copied or moved into the object, so a test may change its own std::function
    // afterwards. Anything that callback captures by reference must still live until the play is
    // over.
    RunThrough(Base::ContextPtr context, Journal& journal, std::string name, std::function<void()> during)
        : BaseTransitionSequence(std::move(context)),
          _journal(journal),
          _name(std::move(name)),
          _during(std::move(during))
    {
    }
    std::string GetTypeName() const override { return "RunThrough"; }

protected:
    // This is a plain function, not a coroutine: it journals, runs the callback and returns a
    // finished task within the same call. The sequence therefore has nothing to wait for, and
    // whatever the callback does happens while the sequence's own loop is still on the call stack.
    Engine::Task<void> PlaySequence() override
    {
        _journal.Add(_name + ".start");
        // Calling an empty std::function throws std::bad_function_call, and tests pass nullptr
        // here for a transition with nothing to do.
        if (_during)
        {
            _during();
        }
        return Engine::Tasks::CompletedTask();
    }
    void Cleanup() override { _journal.Add(_name + ".cleanup"); }

private:
    Journal& _journal;
    std::string _name;
    std::function<void()> _during;
};

/// A bag that waits for a tap (`SignalContinueInput`) to open.
struct FakeBag final : ZORVPlatform::Directing::Agents::BagVisualizer::IBagVisualizerControl
{
    Journal& journal;
    std::function<void()> opened;
    bool showing = false;
    explicit FakeBag(Journal& j) : journal(j) {}
    // The callback is stored and not called, so whoever shows the bag stays waiting until
    // SignalContinueInput runs it. The bag number and the brick lists are ignored.
    void Show(int, bool, const std::vector<VEXO::ModelSDK::Model::BrickInfo>&,
              const std::vector<ZORVPlatform::Directing::Agents::BagVisualizer::LooseElementViewInfo>&,
              std::function<void()> cb) override
    {
        journal.Add("bag.Show");
        showing = true;
        opened = std::move(cb);
    }
    // The showing flag drops before the callback runs, so code reached from the callback already
    // sees the bag as closed. The callback is kept afterwards, so a second tap would call it
    // again.
    void SignalContinueInput() override
    {
        journal.Add("bag.Tap");
        showing = false;
        // A tap that arrives before any Show finds no callback and is just journalled.
        if (opened)
        {
            opened();
        }
    }
    bool IsShowingBag() override { return showing; }
    // Journals the call and leaves the showing flag and the stored callback as they are.
    void Hide() override { journal.Add("bag.Hide"); }
};
// Stands in for the bag data with empty brick lists, so a bag opening in these tests depends on
// the tap alone and not on any bricks.
struct FakeBagService
{
    std::vector<VEXO::ModelSDK::Model::BrickInfo> GetBricksForBag(int) { return {}; }
    std::vector<VEXO::ModelSDK::Model::BrickInfo> GetLooseBricks(const ZORVPlatform::DataModels::BiStep&)
    {
        return {};
    }
    void MarkBagAsOpened(int) {}
};

class SequenceTest : public TransitionFixture
{
protected:
    // Both callbacks are single slots set by assignment, so a test that assigns its own replaces
    // the journal line as well and has to add it again if it wants to count it. They capture the
    // fixture, which must outlive the sequence.
    std::shared_ptr<TransitionSequence> MakeSequence(std::shared_ptr<Context> context)
    {
        auto sequence = std::make_shared<TransitionSequence>(std::move(context));
        sequence->OnTransitionStart = [this](const auto&) { journal.Add("OnTransitionStart"); };
        sequence->Completed = [this](const auto&) { journal.Add("Completed"); };
        return sequence;
    }
    // These handlers are added next to any others on the player, unlike the assigned slots of a
    // sequence. Watching the same player twice would double its journal lines.
    void Watch(TransitionSequencePlayer& player)
    {
        player.OnSequenceStarted.Add([this](const auto&) { journal.Add("player.OnSequenceStarted"); });
        player.OnSequenceCompleted.Add([this](const auto&) { journal.Add("player.OnSequenceCompleted"); });
    }
    void SetUp() override
    {
        // The base fixture goes first, before the steps and bricks are made. The from step gets 2
        // bricks and the target 3, which is where the 3 in expected lines such as
        // "ShowBricks(3,0)" comes from.
        TransitionFixture::SetUp();
        auto fromBricks = MakeBricks(2);
        from = MakeStep(0, fromBricks);
        // The target keeps the from step's bricks and adds one.
        to = MakeStep(1, {fromBricks[0], fromBricks[1], MakeBrick()});
    }
    std::shared_ptr<TestStep> from;
    std::shared_ptr<TestStep> to;
};

TEST_F(SequenceTest, APlayRaisesItsCallbacksAroundTheTransitionsInOrderAndLeavesNothingPlaying)
{
    auto context = MakeContext(from, to);
    auto sequence = MakeSequence(context);
    sequence->Add(std::make_shared<TimedTransition>(context, journal, "a", 0.2f));
    // A null transition is dropped when added and not stored as a gap, so the count checked below
    // is 2 and the play has no empty slot to step over.
    sequence->Add(nullptr);
    sequence->Add(std::make_shared<TimedTransition>(context, journal, "b", 0.1f));
    TransitionSequencePlayer player;
    Watch(player);

    auto play = player.PlaySequence(sequence);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ(sequence->GetTransitions().size(), 2u);
    // At 0.15 s the first transition, 0.2 s long, is still waiting. The next 0.3 s brings the
    // clock to 0.45 s, past the 0.3 s that both need in a row.
    Run(0.15f);
    EXPECT_FALSE(journal.Has("a.end"));
    Run(0.3f);
    ASSERT_TRUE(play.IsCompletedSuccessfully());
    // The full order is part of the contract: a transition raises Completed before it cleans up,
    // the next one starts after that cleanup, and the player's completion handlers run before the
    // sequence's own Completed callback.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"player.OnSequenceStarted", "OnTransitionStart", "a.start", "a.end",
                                                       "a.Completed(done)", "a.cleanup", "b.start", "b.end",
                                                       "b.Completed(done)", "b.cleanup", "player.OnSequenceCompleted",
                                                       "Completed"}));
    EXPECT_FALSE(sequence->IsPlaying());
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.CurrentSequence(), nullptr);
}

TEST_F(SequenceTest, AnEmptySequenceOnlyRaisesItsFourCallbacks)
{
    auto sequence = MakeSequence(MakeContext(from, to));
    TransitionSequencePlayer player;
    Watch(player);
    auto play = player.PlaySequence(sequence);
    // No time is run before this check, so a play without transitions must finish inside the
    // PlaySequence call itself.
    EXPECT_TRUE(play.IsCompletedSuccessfully());
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"player.OnSequenceStarted", "OnTransitionStart",
                                                       "player.OnSequenceCompleted", "Completed"}));
}

TEST_F(SequenceTest, ASequenceOfferedFromACompletionCallbackIsRefusedAndTheRunningOneFinishes)
{
    auto context = MakeContext(from, to);
    auto first = MakeSequence(context);
    first->Add(std::make_shared<TimedTransition>(context, journal, "a", 0.1f));
    auto second = MakeSequence(context);
    second->Add(std::make_shared<TimedTransition>(context, journal, "other", 0.1f));
    TransitionSequencePlayer player;
    // The tasks are declared out here because the callbacks fill them in through reference
    // captures while the first play is ending.
    Engine::Task<void> offeredFromPlayer;
    Engine::Task<void> offeredFromSequence;
    player.OnSequenceCompleted.Add([&](const auto&) { offeredFromPlayer = player.PlaySequence(second); });
    // This replaces the journalling callback, so the first sequence adds no "Completed" line. It
    // covers the later of the two end callbacks: even there the player still counts as playing.
    first->Completed = [&](const auto&) { offeredFromSequence = player.PlaySequence(second); };

    auto play = player.PlaySequence(first);
    Run(0.5f);
    EXPECT_TRUE(play.IsCompletedSuccessfully());
    // A refused play returns a task that is already over, so a caller awaiting it is not left
    // hanging.
    EXPECT_TRUE(offeredFromPlayer.IsCompleted());
    EXPECT_TRUE(offeredFromSequence.IsCompleted());
    EXPECT_FALSE(journal.Has("other.start"));
    // One warning for each of the two offers. The second sequence is not queued either: half a
    // second later it still has not started.
    EXPECT_EQ(log.Messages(Engine::LogType::Warning),
              (std::vector<std::string>{"Cannot play a new sequence while another is already playing.",
                                        "Cannot play a new sequence while another is already playing."}));
    EXPECT_FALSE(player.IsPlaying());
}

TEST_F(SequenceTest, CompletingKillsTheCurrentTransitionSkipsTheRestAndClearsThePlayingFlagOnceAtTheEnd)
{
    auto context = MakeContext(from, to);
    auto sequence = MakeSequence(context);
    auto a = std::make_shared<TimedTransition>(context, journal, "a", 1.0f);
    sequence->Add(a);
    sequence->Add(std::make_shared<TimedTransition>(context, journal, "b", 0.1f));
    TransitionSequencePlayer player;
    Watch(player);
    bool playingInCallback = false;
    // Reads the flag from inside the callback, since the rule is that IsPlaying stays true until
    // the callbacks are done. Clearing it earlier would let a handler start the same sequence
    // again in the middle of its end.
    sequence->Completed = [&](const auto&)
    {
        playingInCallback = sequence->IsPlaying();
        journal.Add("Completed");
    };
    auto play = player.PlaySequence(sequence);
    Run(0.2f);
    // The cancel comes 0.2 s into a 1 s wait. No time is run before the checks below, so the kill,
    // the cleanup and all end callbacks must happen within this call.
    player.CancelPlayback();

    EXPECT_TRUE(play.IsCompletedSuccessfully());
    EXPECT_TRUE(playingInCallback);
    EXPECT_FALSE(sequence->IsPlaying());
    EXPECT_FALSE(journal.Has("b.start"));
    EXPECT_EQ(journal.Count("Completed"), 1);
    EXPECT_EQ(journal.Count("player.OnSequenceCompleted"), 1);
    EXPECT_EQ(journal.Count("a.Completed(killed)"), 1);
    EXPECT_EQ(journal.Count("a.cleanup"), 1);
    EXPECT_FALSE(journal.Has("a.end"));
    // Nothing resumes later.
    Run(1.5f);
    EXPECT_FALSE(journal.Has("a.end"));
    // Killed and done are added together, so a late second raise of either kind would show up as
    // 2.
    EXPECT_EQ(journal.Count("a.Completed(killed)") + journal.Count("a.Completed(done)"), 1);
    // Completing a sequence that has already ended changes nothing and logs a warning. The list
    // below holds a single entry, so the cancel made during the play logged none.
    sequence->Complete();
    EXPECT_EQ(log.Messages(Engine::LogType::Warning),
              (std::vector<std::string>{"Cannot cancel playback when no sequence is playing."}));
}

TEST_F(SequenceTest, APlayCompletedWhileNothingWaitsStopsAtTheCurrentTransition)
{
    // Completing the play (a new change, or the step view going away) while the loop is not
    // waiting for a transition: from a start handler, or from inside a transition that runs
    // through without waiting. The transition reached is killed and none after it starts.
    for (const bool fromStartHandler : {true, false})
    {
        SCOPED_TRACE(fromStartHandler ? "from the start handler" : "from a transition's own run");
        // The journal is shared by both rounds, so without this the counts of the second round
        // would include the lines of the first.
        journal.Clear();
        auto context = MakeContext(from, to);
        auto sequence = MakeSequence(context);
        TransitionSequencePlayer player;
        Watch(player);
        std::function<void()> during;
        if (fromStartHandler)
        {
            // Replaces the callback from MakeSequence, hence the journal line added by hand. The
            // play is ended here before any transition has begun.
            sequence->OnTransitionStart = [&](const auto&)
            {
                journal.Add("OnTransitionStart");
                player.Cleanup();
            };
        }
        else
        {
            // Ends the play from within the first transition's own run. In the other round this
            // function stays empty and that transition does nothing but journal.
            during = [&] { player.CancelPlayback(); };
        }
        sequence->Add(std::make_shared<RunThrough>(context, journal, "a", during));
        sequence->Add(std::make_shared<RunThrough>(context, journal, "b", nullptr));
        sequence->Add(std::make_shared<TimedTransition>(context, journal, "c", 0.5f));
        auto play = player.PlaySequence(sequence);
        // Longer than the 0.5 s of the last transition, so if it were started by mistake it would
        // have time to show in the journal.
        Run(1.0f);

        EXPECT_TRUE(play.IsCompletedSuccessfully());
        // The first transition starts in both rounds, even when the play was completed from the
        // start handler. The stop takes effect at the transition reached, so that one still gets
        // its start and its cleanup.
        EXPECT_TRUE(journal.Has("a.start"));
        EXPECT_TRUE(journal.Has("a.cleanup"));
        EXPECT_FALSE(journal.Has("b.start"));
        EXPECT_FALSE(journal.Has("c.start"));
        // The player's cleanup lets go of the sequence, and of its own handlers, at once.
        EXPECT_EQ(journal.Count("player.OnSequenceCompleted"), fromStartHandler ? 0 : 1);
        // The sequence's own callback does not depend on the player's handlers, so it runs once
        // whether or not the player has already let go.
        EXPECT_EQ(journal.Count("Completed"), 1);
        EXPECT_FALSE(sequence->IsPlaying());
        EXPECT_FALSE(player.IsPlaying());
    }
}

TEST_F(SequenceTest, PlayingASequenceTwiceAtOnceIsRefusedAndItCanBePlayedAgainLater)
{
    auto context = MakeContext(from, to);
    auto sequence = MakeSequence(context);
    sequence->Add(std::make_shared<TimedTransition>(context, journal, "a", 0.1f));
    auto first = sequence->Play();
    // The second call comes while the first is waiting. It returns a finished task and must not
    // disturb the running play or raise any callbacks.
    auto second = sequence->Play();
    EXPECT_TRUE(second.IsCompleted());
    EXPECT_EQ(log.Messages(Engine::LogType::Warning),
              (std::vector<std::string>{"Cannot play a sequence while it's already playing."}));
    Run(0.3f);
    EXPECT_TRUE(first.IsCompletedSuccessfully());
    auto again = sequence->Play();
    Run(0.3f);
    EXPECT_TRUE(again.IsCompletedSuccessfully());
    // Two ends from three calls: the first play and the one after it. The refused call adds
    // nothing, and the sequence keeps its transitions between plays.
    EXPECT_EQ(journal.Count("a.end"), 2);
    EXPECT_EQ(journal.Count("Completed"), 2);
}

TEST_F(SequenceTest, AFailedTransitionIsCleanedUpAndStillEndsTheSequenceSoThePlayerIsFree)
{
    auto context = MakeContext(from, to);
    auto sequence = MakeSequence(context);
    // The last argument makes it throw once its 0.1 s wait is over.
    sequence->Add(std::make_shared<TimedTransition>(context, journal, "a", 0.1f, true));
    sequence->Add(std::make_shared<TimedTransition>(context, journal, "b", 0.1f));
    TransitionSequencePlayer player;
    Watch(player);
    auto play = player.PlaySequence(sequence);
    Run(0.3f);

    // The failure reaches the caller through the task, but the end callbacks below still run once
    // each and the rest of the sequence is skipped. A player left holding the broken sequence
    // would refuse every later change.
    ASSERT_TRUE(play.IsFaulted());
    EXPECT_TRUE(journal.Has("a.cleanup"));
    EXPECT_FALSE(journal.Has("b.start"));
    EXPECT_EQ(journal.Count("player.OnSequenceCompleted"), 1);
    EXPECT_EQ(journal.Count("Completed"), 1);
    EXPECT_FALSE(sequence->IsPlaying());
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.CurrentSequence(), nullptr);

    // The player takes the next change.
    auto next = MakeSequence(context);
    next->Add(std::make_shared<TimedTransition>(context, journal, "c", 0.1f));
    // Would be refused with a warning if the player still counted the failed sequence as playing.
    auto nextPlay = player.PlaySequence(next);
    Run(0.3f);
    EXPECT_TRUE(nextPlay.IsCompletedSuccessfully());
    EXPECT_TRUE(journal.Has("c.end"));
}

TEST_F(SequenceTest, AThrowingEndHandlerStillLetsTheTransitionCleanUpAndTheSequenceFinishItsCallbacks)
{
    // A Completed handler of the transition that throws: the transition still cleans up, and
    // its Execute ends with that failure.
    {
        journal.Clear();
        auto transition = std::make_shared<TimedTransition>(MakeContext(from, to), journal, "t", 0.1f);
        // Added after the journalling handler of the constructor. Its exception must not stop the
        // cleanup, which is checked to have run exactly once.
        transition->Completed.Add([](bool) { throw std::runtime_error("handler broke"); });
        auto execute = transition->Execute();
        Run(0.2f);
        EXPECT_TRUE(execute.IsFaulted());
        EXPECT_TRUE(journal.Has("t.end"));
        EXPECT_EQ(journal.Count("t.cleanup"), 1);
    }
    // A handler of the sequence's end that throws: the completion callback after it still runs,
    // the play ends with the failure and the sequence is free again.
    {
        journal.Clear();
        auto context = MakeContext(from, to);
        auto sequence = MakeSequence(context);
        sequence->Add(std::make_shared<TimedTransition>(context, journal, "a", 0.1f));
        // This handler belongs to a different list from the Completed slot, so the test can see
        // that an exception in the one does not keep the other from running.
        sequence->AddOnSequenceCompleted([] { throw std::runtime_error("handler broke"); });
        auto play = sequence->Play();
        Run(0.2f);
        EXPECT_TRUE(play.IsFaulted());
        EXPECT_TRUE(journal.Has("a.cleanup"));
        EXPECT_EQ(journal.Count("Completed"), 1);
        EXPECT_FALSE(sequence->IsPlaying());
    }
}

TEST_F(SequenceTest, CompletedIsRaisedOncePerExecuteHoweverTheTransitionEnds)
{
    // Each case acts at two moments: during runs 0.1 s into the 0.2 s wait, after runs once the
    // transition has ended. Either may be null for no action.
    struct Case
    {
        const char* name;
        std::function<void(TimedTransition&)> during;  // while it runs
        std::function<void(TimedTransition&)> after;   // after it ended
        const char* expected;
    };
    // Complete reports "done" and Kill reports "killed", and the first of them decides. For
    // example, killed at 0.1 s and completed at 0.4 s still gives the single line
    // "t.Completed(killed)".
    const std::vector<Case> cases = {
        {"ends by itself, completed later", nullptr, [](auto& t) { t.Complete(); }, "done"},
        {"completed, then killed", [](auto& t) { t.Complete(); }, [](auto& t) { t.Kill(); }, "done"},
        {"killed, then completed", [](auto& t) { t.Kill(); }, [](auto& t) { t.Complete(); }, "killed"},
        {"completed twice", [](auto& t) { t.Complete(); t.Complete(); }, nullptr, "done"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        journal.Clear();
        auto transition = std::make_shared<TimedTransition>(MakeContext(from, to), journal, "t", 0.2f);
        auto execute = transition->Execute();
        Run(0.1f);
        if (c.during)
        {
            c.during(*transition);
        }
        Run(0.3f);
        EXPECT_TRUE(execute.IsCompletedSuccessfully());
        if (c.after)
        {
            c.after(*transition);
        }
        // Compares the whole list of matching lines, so both a wrong outcome and a second raise
        // fail here.
        EXPECT_EQ(journal.Starting("t.Completed"), (std::vector<std::string>{std::string("t.Completed(") + c.expected + ")"}));
        EXPECT_EQ(journal.Count("t.cleanup"), 1);
    }
    // A new execute raises it again.
    journal.Clear();
    auto transition = std::make_shared<TimedTransition>(MakeContext(from, to), journal, "t", 0.1f);
    // The same object is executed twice, so the guard against raising twice has to be reset at
    // each Execute. The 0.2 s run lets the 0.1 s wait end before the next round.
    for (int i = 0; i < 2; ++i)
    {
        auto execute = transition->Execute();
        Run(0.2f);
    }
    EXPECT_EQ(journal.Count("t.Completed(done)"), 2);
}

TEST_F(SequenceTest, CancellationIsLoggedAndCompletingKillsTheTransitionsTweens)
{
    auto transition = std::make_shared<TimedTransition>(MakeContext(from, to), journal, "t", 1.0f);
    float value = 0.0f;
    auto tween = Engine::Tweens::To([&] { return value; }, [&](const float& v) { value = v; }, 10.0f, 5.0f);
    // The id is the link between the transition and the tween. A tween without it would not be
    // found when the transition completes.
    tween->SetId(transition->TweenId());
    auto execute = transition->Execute();
    Run(0.1f);
    transition->Complete();
    // After 0.1 s of a 5 s tween the value cannot have reached 10 by itself. Completing the
    // transition therefore moves its tweens to their end value and does not just stop them where
    // they are.
    EXPECT_FLOAT_EQ(value, 10.0f);
    EXPECT_TRUE(execute.IsCompletedSuccessfully());
    const auto infos = log.Messages(Engine::LogType::Log);
    EXPECT_NE(std::find(infos.begin(), infos.end(), "Completing transition of type TimedTransition"), infos.end());
    EXPECT_NE(std::find(infos.begin(), infos.end(), "transition of type TimedTransition canceled"), infos.end());
}

TEST_F(SequenceTest, ProceedDuringACameraMoveCompletesTheSequenceAndTheCameraLandsOnTheTarget)
{
    to->SceneBrickAnimationData = std::vector<ZORVPlatform::DataModels::SceneBrickAnimationData>{
        {to->Bricks.items()[0], ZORVPlatform::AnimationDirection::None, 1.0f}};
    auto context = MakeContext(from, to);
    visualizer->cameraDistance = 100.0f;
    auto sequence = MakeSequence(context);
    sequence->Add(std::make_shared<MoveSimpleCameraTransition>(context));
    sequence->Add(std::make_shared<TimedTransition>(context, journal, "later", 0.1f));
    TransitionSequencePlayer player;
    auto play = player.PlaySequence(sequence);
    Run(0.2f);
    // Drops what the camera move has journalled so far, so the lines checked below can come from
    // the Proceed call alone.
    journal.Clear();
    // Unlike CancelPlayback, which skips the remaining transitions, Proceed here still runs the
    // later ones and completes each at once. No time passes before the checks, so all of it
    // happens inside this call.
    player.Proceed();

    EXPECT_TRUE(play.IsCompletedSuccessfully());
    // The transition after the camera move still runs, completed at once.
    EXPECT_EQ(journal.Count("later.Completed(done)"), 1);
    EXPECT_FALSE(journal.Has("later.end"));
    EXPECT_TRUE(journal.Has("Completed"));
    // The final state: target bricks, camera at once, slider, explosions, brick animations; no
    // sticker animations.
    EXPECT_TRUE(journal.Has("HideAllBricks(0)"));
    EXPECT_TRUE(journal.Has("ShowBricks(3,0)"));
    EXPECT_TRUE(journal.Has("MoveCamera(0)"));
    EXPECT_EQ(visualizer->lastMoveTarget, to->CurrentView->CameraData);
    EXPECT_TRUE(journal.Has("nav.Slider(true)"));
    EXPECT_TRUE(journal.Has("SetExplosions"));
    EXPECT_TRUE(journal.Has("ApplyExplosions(3)"));
    // The arrows shown again once the target's explosions are applied.
    EXPECT_LT(journal.IndexOf("ApplyExplosions(3)"), journal.IndexOf("SetArrowsVisibility(true)"));
    EXPECT_LT(journal.IndexOf("SetArrowsVisibility(true)"), journal.IndexOf("RefreshArrows"));
    EXPECT_TRUE(journal.Has("SetBrickAnimations"));
    EXPECT_TRUE(journal.Has("PlayBrickAnimations"));
    EXPECT_TRUE(journal.Starting("ToggleStickerAnimations").empty());
    // The camera lands before the sequence reports its end, so a Completed handler finds the
    // target state already in place.
    EXPECT_LT(journal.IndexOf("MoveCamera(0)"), journal.IndexOf("Completed"));
}

TEST_F(SequenceTest, NextDuringTheGlowMomentLandsOnTheTargetAndABagAfterItStillWaitsForTheUser)
{
    // The glow moment switches input on for its 8 s, so Next can come while it plays. The
    // transitions after it must still bring the panel, bricks and camera of the step reached.
    auto* cameraObject = Engine::GameObject::Create("MainCamera");
    visualizer->stepCamera = cameraObject->AddComponent<Engine::Camera>();
    cameraObject->AddComponent<ZORVPlatform::Rendering::PlatformMainCamera>();
    visualizer->cameraDistance = 100.0f;
    for (const bool withBag : {false, true})
    {
        SCOPED_TRACE(withBag ? "a bag opening after the glow" : "no bag");
        journal.Clear();
        auto context = MakeContext(from, to);
        auto sequence = MakeSequence(context);
        // A new bag for each round, so no showing flag or stored callback is carried over.
        auto bag = std::make_shared<FakeBag>(journal);
        sequence->Add(std::make_shared<GlowInTheDarkTransitionSequence>(context));
        if (withBag)
        {
            sequence->Add(std::make_shared<BagOpeningTransitionSequence>(
                context, 1, std::make_shared<FakeBagService>(), bag, nullptr));
        }
        sequence->Add(std::make_shared<ElementOverviewTransitionSequence>(context, panel, nullptr, false));
        sequence->Add(std::make_shared<MoveSimpleCameraTransition>(context));
        sequence->Add(std::make_shared<TimedTransition>(context, journal, "later", 3.0f));
        TransitionSequencePlayer player;
        auto play = player.PlaySequence(sequence);
        // One second into the glow moment's 8 s, so the first Proceed surely meets it while it is
        // playing.
        Run(1.0f);
        ASSERT_TRUE(journal.Has("DoDarkenSceneAnimation(0)"));
        player.Proceed();
        Run(0.2f);
        EXPECT_TRUE(journal.Has("ResetDarkenAnimation"));
        if (withBag)
        {
            // The bag opening plays as in an instant change: it waits for the next tap.
            EXPECT_TRUE(journal.Has("bag.Show"));
            EXPECT_TRUE(player.IsPlaying());
            EXPECT_FALSE(journal.Has("Completed"));
            // The second tap goes to the waiting bag, whose callback lets the sequence continue.
            // One tap cannot both end the glow and open the bag.
            player.Proceed();
            EXPECT_TRUE(journal.Has("bag.Tap"));
            Run(0.2f);
        }
        ASSERT_TRUE(play.IsCompletedSuccessfully());
        EXPECT_FALSE(player.IsPlaying());
        // The parts panel got the target step and the camera landed on it at once.
        EXPECT_TRUE(journal.Has("panel.SetStepInfo(animated)"));
        EXPECT_TRUE(journal.Has("ShowBricks(3,0)"));
        // Earlier moves may be journalled as well, so the last one is checked: it must be the jump
        // with duration 0.
        const auto moves = journal.Starting("MoveCamera(");
        ASSERT_FALSE(moves.empty());
        EXPECT_EQ(moves.back(), "MoveCamera(0)");
        EXPECT_EQ(visualizer->lastMoveTarget, to->CurrentView->CameraData);
        EXPECT_TRUE(journal.Has("nav.Slider(true)"));
        // The last transition ran and was completed at once.
        EXPECT_EQ(journal.Count("later.Completed(done)"), 1);
        EXPECT_FALSE(journal.Has("later.end"));
        EXPECT_LT(journal.IndexOf("later.cleanup"), journal.IndexOf("Completed"));
        EXPECT_EQ(journal.Count("Completed"), 1);
    }
}

/// The parts panel transition that counts who still holds it when its own Proceed has ended the
/// transition (the test holds one reference of its own, so that nothing is read after it is gone).
class WatchedOverview final : public ElementOverviewTransitionSequence
{
public:
    using ElementOverviewTransitionSequence::ElementOverviewTransitionSequence;
    // The count is read after the base call returns, when the whole change may already have ended
    // and been dropped. Reading through a weak pointer adds no holder of its own to the number.
    void Proceed() override
    {
        ElementOverviewTransitionSequence::Proceed();
        holdersAfterProceed = self.use_count();
    }
    std::weak_ptr<WatchedOverview> self;
    // Stays -1 if Proceed is not called at all, which also fails the check for at least 2.
    long holdersAfterProceed = -1;
};

TEST_F(SequenceTest,
       NextThatEndsTheChangeKeepsThePanelTransitionAliveWhileItEndsItselfEvenWhenTheNextChangeStarts)
{
    // Next during the parts panel kills that transition; the camera move after it lands at once
    // (the target shows none of the bricks before), so the change ends inside that tap, and its
    // caller starts the next change straight away, which lets go of the finished one. The panel
    // transition is still finishing its kill then: something has to hold it until it returns.
    auto context = MakeContext(MakeStep(0, MakeBricks(2)), to);
    auto overview = std::make_shared<WatchedOverview>(context, panel, nullptr, false);
    // Has to be set by hand after construction, because no shared owner exists yet while the
    // constructor runs.
    overview->self = overview;
    auto first = MakeSequence(context);
    first->Add(overview);
    first->Add(std::make_shared<MoveSimpleCameraTransition>(context));
    auto next = MakeSequence(MakeContext(to, to));
    next->Add(std::make_shared<TimedTransition>(next->Context(), journal, "next", 0.1f));
    TransitionSequencePlayer player;
    Engine::TaskScope caller;
    bool firstEnded = false;
    // The lambda takes over the test's pointer to the first sequence, and must be mutable so that
    // it can give that pointer away when playing.
    caller.Start(
        [&, sequence = std::move(first)](Engine::InScope) mutable -> Engine::Task<void>
        {
            // The exchange empties the captured pointer, so this caller keeps no reference to the
            // first sequence. A copy left here would keep the panel transition alive and hide what
            // the test looks for.
            auto play = player.PlaySequence(std::exchange(sequence, nullptr));
            co_await play;
            firstEnded = true;
            // Runs as the continuation of the first play, still inside the tap that ended it, and
            // makes the player take a new sequence in place of the old.
            auto playNext = player.PlaySequence(next);
            co_await playNext;
        });
    Run(0.2f);
    ASSERT_TRUE(player.IsPlaying());
    ASSERT_FALSE(firstEnded);
    player.Proceed();

    // Checked without running the clock: the end of the first change and the start of the next
    // both happened within Proceed.
    EXPECT_TRUE(firstEnded);
    EXPECT_TRUE(journal.Has("next.start"));
    // Counts one because the next sequence, 0.1 s long, has started but not ended. Its own
    // "Completed" line would come later.
    EXPECT_EQ(journal.Count("Completed"), 1);
    // Besides the test's own reference, the sequence's tap still held it while it ended.
    EXPECT_GE(overview->holdersAfterProceed, 2);
    Run(0.3f);
    EXPECT_TRUE(journal.Has("next.end"));
}

TEST_F(SequenceTest, AnInstantChangeCompletesEveryTransitionButTheBagOpeningWhichTakesTheTap)
{
    // The third argument makes this an instant change, in which the sequence completes transitions
    // without waiting for a tap, with the bag opening as the exception.
    auto context = MakeContext(from, to, true);
    auto bag = std::make_shared<FakeBag>(journal);
    auto sequence = MakeSequence(context);
    sequence->Add(std::make_shared<BagOpeningTransitionSequence>(
        context, 1, std::make_shared<FakeBagService>(), bag, nullptr));
    sequence->Add(std::make_shared<ElementOverviewTransitionSequence>(context, panel, nullptr, true));
    visualizer->cameraDistance = 100.0f;
    sequence->Add(std::make_shared<MoveSimpleCameraTransition>(context));
    TransitionSequencePlayer player;
    auto play = player.PlaySequence(sequence);
    Run(1.0f);
    EXPECT_TRUE(journal.Has("bag.Show"));
    // A whole second has passed and the play is still open, held by the bag alone. The panel and
    // camera transitions behind it have yet to run.
    EXPECT_TRUE(player.IsPlaying());
    player.Proceed();
    EXPECT_TRUE(journal.Has("bag.Tap"));
    Run(0.2f);
    EXPECT_TRUE(play.IsCompletedSuccessfully());
    // The camera move was completed at once: no animated move.
    EXPECT_TRUE(journal.Starting("MoveCamera(0.").empty());
    EXPECT_TRUE(journal.Has("Completed"));
}

TEST_F(SequenceTest, TheInstantTransitionJumpsToTheTargetAndRepeatsItInCleanup)
{
    auto transition = std::make_shared<InstantTransitionSequence>(MakeContext(from, to));
    auto execute = transition->Execute();
    // No time is run between Execute and this check, so the jump has to finish within the call.
    EXPECT_TRUE(execute.IsCompletedSuccessfully());
    // The first six lines are the jump and the last six the cleanup. The cleanup reaches the same
    // state in another order, hiding the bricks before it touches the camera; in both halves the
    // explosions are applied after the bricks are shown.
    EXPECT_EQ(journal.lines,
              (std::vector<std::string>{"MoveCamera(0)", "ResetCameraPosition(0)", "HideAllBricks(0)", "ShowBricks(3,0)",
                                        "SetExplosions", "ApplyExplosions(3)", "HideAllBricks(0)", "ResetCameraPosition(0)",
                                        "MoveCamera(0)", "ShowBricks(3,0)", "SetExplosions", "ApplyExplosions(3)"}));
}

TEST_F(SequenceTest, TheInputLockerSwitchesItsLockablesInArrayOrderAndCompletedTimelinesFallBackToTheCallback)
{
    ZORVPlatform::Directing::InputLocker locker({visualizer, navigation});
    locker.Lock();
    // Unlocking goes through the lockables in the same order as locking, not in reverse.
    locker.Unlock();
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"visualizer.DisableInput", "nav.DisableInput",
                                                       "visualizer.EnableInput", "nav.EnableInput"}));
    // A locker with nothing to lock is allowed, and Lock must simply return.
    ZORVPlatform::Directing::InputLocker empty({});
    empty.Lock();

    int noAction = 0;
    // The node is left as constructed, with no choices added, and the handler gets null for two of
    // its other arguments. With nothing to offer, it has to end in the callback, exactly once.
    auto choices = std::make_shared<ZORVPlatform::DataModels::ChoiceNodeImplementation>();
    ZORVPlatform::Directing::TimelineCompletedHandler handler(nullptr, choices, navigation, nullptr, [&] { ++noAction; });
    handler.HandleCompletedTimeline();
    EXPECT_EQ(noAction, 1);
}

}  // namespace
}  // namespace TransitionTests
