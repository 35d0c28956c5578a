#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/Transform.h"
#include "engine/scene/tween/Tween.h"
#include "engine/scene/tween/TweenShortcuts.h"

using namespace Engine;

namespace
{

class TweenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Tweens::Clear();
        SceneRuntime::Instance().Reset();
    }
    void TearDown() override
    {
        Tweens::Clear();
        SceneRuntime::Instance().Reset();
    }
    static void Step(float dt, int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            Tweens::Update(UpdateType::Normal, dt, dt);
        }
    }
    std::shared_ptr<Tweener<float>> Linear(float& value, float end, float duration)
    {
        auto t = Tweens::To([&value] { return value; }, [&value](const float& v) { value = v; }, end, duration);
        t->SetEase(Ease::Linear);
        return t;
    }
};

// Join, Insert, interval and callbacks, played forwards and then backwards from half-way,
// stepped at 1/8 s frames (exact in binary, so the playhead lands on the callback times).
TEST_F(TweenTest, SequencePlaysForwardsThenBackwardsFromHalfWay)
{
    float x = 0, y = 0, z = 0;
    std::vector<std::string> calls;
    auto seq = Tweens::NewSequence();
    seq->Append(Linear(x, 10, 1.0f));
    seq->Join(Linear(y, 5, 0.5f));
    seq->AppendInterval(0.5f);
    seq->InsertCallback(0.5f, [&] { calls.push_back("half@" + std::to_string(x)); });
    seq->AppendCallback([&] { calls.push_back("end"); });
    seq->Insert(0.25f, Linear(z, 1, 0.5f));
    seq->SetAutoKill(false);
    seq->OnComplete([&] { calls.push_back("complete"); });
    seq->OnRewind([&] { calls.push_back("rewind"); });
    EXPECT_FLOAT_EQ(seq->Duration(), 1.5f);
    EXPECT_EQ(x, 0.0f);  // nothing happens inside the creating call

    struct Expect
    {
        float t;
    };
    auto check = [&](float t)
    {
        EXPECT_NEAR(x, 10.0f * t, 1e-4f) << "t=" << t;
        EXPECT_NEAR(y, std::min(10.0f * t, 5.0f), 1e-4f) << "t=" << t;
        EXPECT_NEAR(z, std::clamp((t - 0.25f) / 0.5f, 0.0f, 1.0f), 1e-4f) << "t=" << t;
    };
    float t = 0.0f;
    for (int frame = 0; frame < 6; ++frame)
    {
        Step(0.125f);
        t += 0.125f;
        check(t);
        if (frame == 3)
        {
            EXPECT_EQ(calls, (std::vector<std::string>{"half@5.000000"}));
        }
    }
    EXPECT_FLOAT_EQ(seq->Elapsed(), 0.75f);
    seq->PlayBackwards();
    for (int frame = 0; frame < 6; ++frame)
    {
        Step(0.125f);
        t -= 0.125f;
        check(t);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"half@5.000000", "half@5.000000", "rewind"}));
    EXPECT_FALSE(seq->IsPlaying());
    EXPECT_TRUE(seq->IsAtStartAndIdle());

    seq->PlayForward();
    Step(0.125f, 12);
    EXPECT_TRUE(seq->IsComplete());
    EXPECT_TRUE(seq->IsActive());  // auto-kill off
    EXPECT_EQ(calls.back(), "complete");
    EXPECT_EQ(calls[calls.size() - 2], "end");
    EXPECT_FLOAT_EQ(x, 10.0f);
}

// Tweens of one value added out of their time order (an Insert before an earlier time, a delay
// that moves a tween later): a step that passes several of them plays them in time order, as
// frame-sized steps do, so the value ends as the last one leaves it and each tween starts from
// what the earlier ones left.
TEST_F(TweenTest, SequenceTweensAddedOutOfOrderPlayInTimeOrder)
{
    enum class Play
    {
        Frames,
        OneStep,
        Complete
    };
    struct Case
    {
        const char* name;
        bool delayed;  // the later tween is appended first with a delay instead of inserted at 1 s
        Play play;
        float until;
        float expected;
    };
    const Case cases[] = {
        {"inserted, frames", false, Play::Frames, 3.0f, 10.0f},
        {"inserted, one step to the end", false, Play::OneStep, 3.0f, 10.0f},
        {"inserted, one step half-way into the later", false, Play::OneStep, 1.5f, 7.5f},
        {"inserted, completed", false, Play::Complete, 0.0f, 10.0f},
        {"delayed, one step to the end", true, Play::OneStep, 3.0f, 10.0f},
        {"delayed, completed", true, Play::Complete, 0.0f, 10.0f},
    };
    for (const Case& c : cases)
    {
        Tweens::Clear();
        float x = 0;
        auto seq = Tweens::NewSequence();
        auto later = Linear(x, 10, 1.0f);
        if (c.delayed)
        {
            later->SetDelay(1.0f);
            seq->Append(later);
        }
        else
        {
            seq->Insert(1.0f, later);
        }
        seq->Insert(0.0f, Linear(x, 5, 0.5f));  // plays first, over [0, 0.5]
        seq->SetAutoKill(false);
        if (c.play == Play::Frames)
        {
            Step(0.125f, static_cast<int>(c.until / 0.125f));
        }
        else if (c.play == Play::OneStep)
        {
            Step(c.until);
        }
        else
        {
            seq->Complete();
        }
        EXPECT_FLOAT_EQ(x, c.expected) << c.name;
        seq->PlayBackwards();
        Step(3.0f);
        EXPECT_FLOAT_EQ(x, 0.0f) << c.name << ", played back";
    }
}

// Join starts with the tween added last, wherever the timeline moved it since.
TEST_F(TweenTest, JoinStartsWithTheTweenAddedLastAfterTheTimelineMoved)
{
    struct Case
    {
        const char* name;
        std::function<void(Sequence&, float& x)> build;  // adds x's tween, moves things, then y's tween joins
        float joinedStart;
    };
    const Case cases[] = {
        {"interval prepended after it",
         [this](Sequence& s, float& x)
         {
             s.Append(Linear(x, 10, 1.0f));
             s.PrependInterval(1.0f);
         },
         1.0f},
        {"two intervals prepended, one appended",
         [this](Sequence& s, float& x)
         {
             s.Append(Linear(x, 10, 1.0f));
             s.PrependInterval(0.5f);
             s.AppendInterval(2.0f);
             s.PrependInterval(0.25f);
         },
         0.75f},
        {"interval prepended before it",
         [this](Sequence& s, float& x)
         {
             s.PrependInterval(1.0f);
             s.Append(Linear(x, 10, 1.0f));
         },
         1.0f},
        {"prepended itself",
         [this](Sequence& s, float& x)
         {
             s.AppendInterval(1.0f);
             s.Prepend(Linear(x, 10, 1.0f));
         },
         0.0f},
    };
    for (const Case& c : cases)
    {
        Tweens::Clear();
        float x = 0, y = 0;
        auto seq = Tweens::NewSequence();
        c.build(*seq, x);
        seq->Join(Linear(y, 10, 1.0f));
        Step(c.joinedStart + 0.5f);
        EXPECT_FLOAT_EQ(x, 5.0f) << c.name;
        EXPECT_FLOAT_EQ(y, 5.0f) << c.name;
    }
}

// A callback that adds to its sequence while it plays (which moves the sequence's items in
// memory): the callbacks after it in the same step still run at their own times.
TEST_F(TweenTest, CallbackAddingToItsSequenceLeavesTheLaterCallbacksInPlace)
{
    float x = 0;
    std::vector<std::string> calls;
    auto seq = Tweens::NewSequence();
    seq->Append(Linear(x, 10, 1.0f));
    seq->Insert(0.5f, Tweens::Wait(0.25f));
    seq->InsertCallback(0.25f,
                        [&]
                        {
                            calls.push_back("adds");
                            seq->Insert(0.25f, Tweens::Wait(0.125f));
                        });
    for (float at : {0.5f, 0.75f, 1.0f})
    {
        seq->InsertCallback(at, [&] { calls.push_back(std::to_string(x)); });
    }
    Step(1.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"adds", "5.000000", "7.500000", "10.000000"}));
}

TEST_F(TweenTest, KillStopsInPlaceWhileKillWithCompleteRunsTheCompletion)
{
    struct Case
    {
        bool complete;
        float value;
        int completions;
    };
    for (const Case& c : {Case{false, 5.0f, 0}, Case{true, 10.0f, 1}})
    {
        float x = 0;
        int completions = 0;
        int kills = 0;
        auto t = Linear(x, 10, 1.0f);
        t->OnComplete([&] { ++completions; }).OnKill([&] { ++kills; });
        Step(0.25f, 2);
        EXPECT_FLOAT_EQ(x, 5.0f);
        t->Kill(c.complete);
        EXPECT_FLOAT_EQ(x, c.value);
        EXPECT_EQ(completions, c.completions);
        EXPECT_EQ(kills, 1);
        EXPECT_FALSE(t->IsActive());
        Step(0.25f, 4);
        EXPECT_FLOAT_EQ(x, c.value);
        EXPECT_EQ(Tweens::TotalActiveTweens(), 0);
    }
}

// A from-tween plays from the given value back to the value the target had: the one it has when
// the from value is set at once, else the one it has at its first update.
TEST_F(TweenTest, FromTweenPlaysBackToTheValueTheTargetHad)
{
    struct Case
    {
        bool setImmediately;
        bool relative;
        float atOnce;
        float half;
    };
    for (const Case& c :
         {Case{true, false, 10.0f, 7.5f}, Case{false, false, 5.0f, 7.5f}, Case{true, true, 15.0f, 10.0f}})
    {
        float x = 5;
        auto t = Linear(x, 0, 1.0f);
        t->SetRelative(c.relative);
        t->From(10.0f, c.setImmediately);
        EXPECT_FLOAT_EQ(x, c.atOnce) << c.setImmediately << c.relative;
        Step(0.5f);
        EXPECT_FLOAT_EQ(x, c.half) << c.setImmediately << c.relative;
        Step(0.5f);
        EXPECT_FLOAT_EQ(x, 5.0f) << c.setImmediately << c.relative;
        EXPECT_FALSE(t->IsActive());
    }
}

// A start value changed before the first update is where the tween starts, instead of the value
// the target has at that update; changed later, the tween goes on from it to its end.
TEST_F(TweenTest, AStartValueChangedBeforeTheFirstUpdateIsKept)
{
    struct Case
    {
        const char* name;
        bool relative;
        bool from;
        float atHalf;
    };
    const Case cases[] = {
        {"to", false, false, 7.5f},          // 5 -> 10
        {"relative to", true, false, 6.5f},  // 5 -> 2 + 6
        {"from", false, true, 3.5f},         // 5 -> 2 (the value it had)
    };
    for (const Case& c : cases)
    {
        Tweens::Clear();
        float x = 2;
        auto t = Linear(x, c.relative ? 6.0f : 10.0f, 1.0f);
        t->SetRelative(c.relative);
        if (c.from)
            t->From(8.0f, false);
        t->ChangeStartValue(5.0f);
        Step(0.5f);
        EXPECT_FLOAT_EQ(x, c.atHalf) << c.name;
        Tweens::Clear();  // the tween writes to this case's x, which ends here
    }
    float y = 0;
    auto t = Linear(y, 10, 1.0f);
    Step(0.5f);
    t->ChangeStartValue(8.0f);
    Step(0.25f);
    EXPECT_FLOAT_EQ(y, 9.5f);
}

TEST_F(TweenTest, ZeroDurationTweenCompletesAtItsFirstUpdate)
{
    float x = 0;
    int completions = 0;
    auto t = Linear(x, 3, 0.0f);
    t->OnComplete([&] { ++completions; });
    EXPECT_EQ(x, 0.0f);
    Step(0.016f);
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(t->IsActive());

    int sequenceDone = 0;
    auto empty = Tweens::NewSequence();
    empty->OnComplete([&] { ++sequenceDone; });
    Step(0.016f);
    EXPECT_EQ(sequenceDone, 1);
}

// An endless duration never arrives (the value stays where it started, no NaN); a NaN duration
// plays as a zero one.
TEST_F(TweenTest, EndlessAndNaNDurations)
{
    struct Case
    {
        float duration;
        float value;
        bool active;
    };
    const Case cases[] = {
        {std::numeric_limits<float>::infinity(), 2.0f, true},
        {std::numeric_limits<float>::quiet_NaN(), 10.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.duration);
        Tweens::Clear();
        float x = 2;
        auto t = Linear(x, 10, c.duration);
        Step(0.25f, 4);
        EXPECT_EQ(x, c.value);
        EXPECT_EQ(t->IsActive(), c.active);
        EXPECT_EQ(t->IsComplete(), !c.active);
    }
}

// A time that is not a number (a step or a jump) moves nothing, nor does an endless step of an
// endless tween: the tween stays where it stood, fires no loop ends, and plays on afterwards.
TEST_F(TweenTest, AMoveToATimeThatIsNotANumberLeavesTheTweenWhereItStands)
{
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float Inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        int loops;
        std::function<void(Tween&)> move;
    };
    const Case cases[] = {
        {"NaN step", 2, [](Tween&) { Step(NaN); }},
        {"NaN time scale", 2,
         [](Tween& t)
         {
             t.timeScale = NaN;
             Step(0.25f);
             t.timeScale = 1.0f;
         }},
        {"Goto NaN", 2, [](Tween& t) { t.Goto(NaN, true); }},
        {"endless, NaN step", -1, [](Tween&) { Step(NaN); }},
        {"endless, infinite step", -1, [](Tween&) { Step(Inf); }},
        {"endless, Goto infinity", -1, [](Tween& t) { t.Goto(Inf, true); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Tweens::Clear();
        float x = 0;
        int loopEnds = 0;
        auto t = Linear(x, 1, 1.0f);
        t->SetLoops(c.loops).OnStepComplete(
            [&]
            {
                if (++loopEnds > 3)
                {
                    t->Kill();  // a runaway loop ends here instead of running on for minutes
                }
            });
        Step(0.25f);
        c.move(*t);
        EXPECT_FLOAT_EQ(x, 0.25f);
        EXPECT_EQ(loopEnds, 0);
        EXPECT_FLOAT_EQ(t->Elapsed(), 0.25f);
        EXPECT_TRUE(t->IsPlaying());
        Step(0.5f);
        EXPECT_FLOAT_EQ(x, 0.75f);
    }
}

// Pausing every tween pauses each of them even when a pause callback starts new tweens (which
// are not paused: they were not there when the pause began).
TEST_F(TweenTest, PauseAllPausesEveryTweenWhenAPauseCallbackStartsTweens)
{
    std::vector<float> values(4, 0.0f);
    std::vector<std::shared_ptr<Tweener<float>>> tweens;
    for (float& v : values)
    {
        tweens.push_back(Linear(v, 1, 1.0f));
    }
    std::vector<float> started(64, 0.0f);
    std::vector<std::shared_ptr<Tweener<float>>> extra;
    tweens.front()->OnPause(
        [&]
        {
            for (float& v : started)
            {
                extra.push_back(Linear(v, 1, 1.0f));
            }
        });
    EXPECT_EQ(Tweens::PauseAll(), 4);
    for (size_t i = 0; i < tweens.size(); ++i)
    {
        EXPECT_FALSE(tweens[i]->IsPlaying()) << i;
    }
    ASSERT_EQ(extra.size(), started.size());
    EXPECT_TRUE(extra.back()->IsPlaying());
    EXPECT_EQ(Tweens::TotalPlayingTweens(), 64);
}

// A zero-duration tween inside a sequence shows its end value once the playhead passed it
// forwards and its start value again when the sequence goes back before it.
TEST_F(TweenTest, ZeroDurationTweenInASequenceGoesBackToItsStart)
{
    float y = 1;
    auto seq = Tweens::NewSequence();
    seq->AppendInterval(1.0f);
    seq->Append(Linear(y, 5, 0.0f));
    seq->AppendInterval(1.0f);
    seq->SetAutoKill(false);
    Step(0.25f, 8);
    ASSERT_TRUE(seq->IsComplete());
    EXPECT_EQ(y, 5.0f);
    seq->PlayBackwards();
    Step(0.25f, 3);
    EXPECT_EQ(y, 5.0f);  // at 1.25 s
    Step(0.25f, 5);
    EXPECT_EQ(y, 1.0f);
    seq->Goto(1.5f);
    EXPECT_EQ(y, 5.0f);
    seq->Goto(0.5f);
    EXPECT_EQ(y, 1.0f);
    seq->Goto(2.0f);
    seq->Rewind();
    EXPECT_EQ(y, 1.0f);
}

// A zero-duration tween, alone or as the whole of a sequence without a length: rewound, it shows
// its start value; restarted (rewound first or not), it shows its start value and completes once
// more at its next update, never inside the call.
TEST_F(TweenTest, ZeroLengthTweenRewoundOrRestartedCompletesAtItsNextUpdate)
{
    struct Case
    {
        const char* name;
        bool inSequence;
        bool rewindFirst;
    };
    const Case cases[] = {
        {"tween, restarted", false, false},
        {"tween, rewound and restarted", false, true},
        {"sequence, restarted", true, false},
        {"sequence, rewound and restarted", true, true},
    };
    for (const Case& c : cases)
    {
        Tweens::Clear();
        float y = 1;
        int completed = 0;
        std::shared_ptr<Tween> played = Linear(y, 5, 0.0f);
        if (c.inSequence)
        {
            auto seq = Tweens::NewSequence();
            seq->Append(played);
            played = seq;
        }
        played->SetAutoKill(false).OnComplete([&] { ++completed; });
        Step(0.125f);
        ASSERT_EQ(completed, 1) << c.name;
        EXPECT_EQ(y, 5.0f) << c.name;
        if (c.rewindFirst)
        {
            played->Rewind();
            EXPECT_EQ(y, 1.0f) << c.name << ", rewound";
            EXPECT_FALSE(played->IsComplete()) << c.name << ", rewound";
        }
        played->Restart();
        EXPECT_EQ(y, 1.0f) << c.name << ", restarted";
        EXPECT_EQ(completed, 1) << c.name << ", restarted";
        EXPECT_TRUE(played->IsPlaying()) << c.name << ", restarted";
        Step(0.125f);
        EXPECT_EQ(y, 5.0f) << c.name << ", played again";
        EXPECT_EQ(completed, 2) << c.name << ", played again";
        EXPECT_TRUE(played->IsComplete()) << c.name << ", played again";
    }
}

// A tween restarted by one of its own callbacks plays again from its start: the step that ran the
// callback does not carry on over it (nor complete or auto-kill it).
TEST_F(TweenTest, RestartFromItsOwnCallbackPlaysAgain)
{
    float x = 0, y = 0, z = 0;
    int completed = 0, restarts = 0, passes = 0;
    std::shared_ptr<Tweener<float>> byComplete = Linear(x, 10, 1.0f);
    byComplete->OnComplete(
        [&]
        {
            if (++completed == 1)
            {
                byComplete->Restart();
            }
        });
    std::shared_ptr<Tweener<float>> byUpdate = Linear(y, 10, 1.0f);
    byUpdate->OnUpdate(
        [&]
        {
            if (y >= 10.0f && ++restarts == 1)
            {
                byUpdate->Restart();
            }
        });
    auto seq = Tweens::NewSequence();
    seq->Append(Linear(z, 10, 1.0f));
    seq->AppendCallback(
        [&]
        {
            if (++passes == 1)
            {
                seq->Restart();
            }
        });
    seq->AppendInterval(1.0f);

    Step(0.25f, 4);
    EXPECT_EQ(completed, 1);
    for (const auto& t : std::vector<std::shared_ptr<Tween>>{byComplete, byUpdate, seq})
    {
        EXPECT_TRUE(t->IsPlaying());
        EXPECT_FALSE(t->IsComplete());
        EXPECT_EQ(t->Elapsed(), 0.0f);
    }
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(z, 0.0f);
    Step(0.25f, 8);
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(z, 10.0f);
    EXPECT_EQ(Tweens::TotalActiveTweens(), 0);
}

// Each loop of a restarting sequence starts over from the state at its start, either way it is
// played, and a long frame plays the whole loops it passes (their callbacks included).
TEST_F(TweenTest, RestartLoopsOfASequenceStartOver)
{
    struct Timeline
    {
        float x = 0, y = 0;
        int calls = 0;
        std::shared_ptr<Sequence> seq;
    };
    auto make = [this](Timeline& t)
    {
        t.seq = Tweens::NewSequence();
        t.seq->Append(Linear(t.x, 10, 1.0f));
        t.seq->AppendCallback([&t] { ++t.calls; });
        t.seq->Append(Linear(t.y, 4, 1.0f));
        t.seq->SetLoops(3).SetAutoKill(false);
    };
    Timeline stepped, jumped;
    make(stepped);
    make(jumped);
    Step(0.25f, 10);  // 2.5 s: half-way into the second loop
    EXPECT_EQ(stepped.x, 5.0f);
    EXPECT_EQ(stepped.y, 0.0f);
    EXPECT_EQ(stepped.calls, 1);
    stepped.seq->PlayBackwards();
    jumped.seq->Pause();
    Step(0.25f, 4);  // back to 1.5 s, in the first loop
    EXPECT_EQ(stepped.x, 10.0f);
    EXPECT_EQ(stepped.y, 2.0f);
    EXPECT_EQ(stepped.calls, 1);

    jumped.seq->Rewind();
    jumped.calls = 0;
    jumped.seq->Play();
    Step(5.5f);  // one frame into the third loop, at 1.5 s of it
    EXPECT_EQ(jumped.calls, 3);
    EXPECT_EQ(jumped.x, 10.0f);
    EXPECT_EQ(jumped.y, 2.0f);
}

// A callback at the start of a restarting sequence runs at the start of every loop, also when a
// frame ends right on a loop's end; frame steps and one long step run it as often.
TEST_F(TweenTest, CallbackAtTheStartOfARestartingSequenceRunsEveryLoop)
{
    struct Case
    {
        const char* name;
        float step;
        int frames;
    };
    const Case cases[] = {
        {"frames ending on the loop ends", 0.25f, 12},
        {"frames across the loop ends", 0.3f, 11},
        {"one long step", 5.0f, 1},
    };
    for (const Case& c : cases)
    {
        Tweens::Clear();
        float x = 0;
        std::vector<std::string> calls;
        auto seq = Tweens::NewSequence();
        seq->AppendCallback([&] { calls.push_back("start"); });
        seq->Append(Linear(x, 10, 1.0f));
        seq->AppendCallback([&] { calls.push_back("end"); });
        seq->SetLoops(3);
        Step(c.step, c.frames);
        EXPECT_EQ(calls, (std::vector<std::string>{"start", "end", "start", "end", "start", "end"}))
            << c.name;
        EXPECT_FALSE(seq->IsActive()) << c.name;
        EXPECT_EQ(x, 10.0f) << c.name;
    }
}

// A loop end's callback sees the playhead at that loop end, and a move it makes starts from there:
// completing the tween from it, or going to a later time, ends at once, instead of passing the same
// loop end again and again until the stack runs out.
TEST_F(TweenTest, AMoveFromALoopEndCallbackStartsAtThatLoopEnd)
{
    for (bool complete : {true, false})
    {
        float x = 0;
        int completions = 0;
        std::vector<float> at;
        auto t = Linear(x, 1, 0.5f);
        t->SetLoops(3).OnComplete([&] { ++completions; });
        t->OnStepComplete(
            [&]
            {
                at.push_back(t->Elapsed());
                complete ? t->Complete() : t->Goto(1.25f);
            });
        Step(0.75f);
        EXPECT_FLOAT_EQ(x, complete ? 1.0f : 0.5f) << complete;
        EXPECT_EQ(completions, complete ? 1 : 0) << complete;
        EXPECT_EQ(t->IsActive(), !complete) << complete;
        const std::vector<float> expected =
            complete ? std::vector<float>{0.5f, 1.0f, 1.5f} : std::vector<float>{0.5f, 1.0f};
        EXPECT_EQ(at, expected) << complete;
        Tweens::Clear();
    }
}

TEST_F(TweenTest, LoopsDelaysAndTimeScales)
{
    float yoyo = 0, inc = 0, delayed = 0, unscaled = 0;
    int steps = 0;
    Linear(yoyo, 1, 1.0f)->SetLoops(2, LoopType::Yoyo).OnStepComplete([&] { ++steps; });
    Linear(inc, 1, 1.0f)->SetLoops(3, LoopType::Incremental);
    Linear(delayed, 1, 1.0f)->SetDelay(0.5f);
    Linear(unscaled, 1, 1.0f)->SetUpdate(true);
    Tweens::Update(UpdateType::Normal, 0.0f, 0.5f);  // time scale 0: only the unscaled one moves
    EXPECT_EQ(yoyo, 0.0f);
    EXPECT_FLOAT_EQ(unscaled, 0.5f);
    Step(0.5f, 3);  // 1.5 s
    EXPECT_FLOAT_EQ(yoyo, 0.5f);  // on the way back
    EXPECT_EQ(steps, 1);
    EXPECT_FLOAT_EQ(inc, 1.5f);  // continues from where the first loop ended
    EXPECT_FLOAT_EQ(delayed, 1.0f);
    Step(0.5f, 3);
    EXPECT_FLOAT_EQ(yoyo, 0.0f);
    EXPECT_EQ(steps, 2);
    EXPECT_FLOAT_EQ(inc, 3.0f);
}

// A frame longer than a loop passes several loop ends at once: each one completes a step, the
// last one included, and the tween completes once.
TEST_F(TweenTest, ALongFrameCompletesEveryLoopItPasses)
{
    struct Case
    {
        int loops;
        LoopType type;
        std::vector<float> frames;
        std::vector<int> stepsAfter;
    };
    const Case cases[] = {
        {2, LoopType::Restart, {2.0f}, {2}},
        {2, LoopType::Yoyo, {0.5f, 1.5f}, {0, 2}},
        {3, LoopType::Restart, {2.5f, 1.0f}, {2, 3}},
        {3, LoopType::Yoyo, {5.0f}, {3}},
        {4, LoopType::Incremental, {0.25f, 3.0f, 0.75f}, {0, 3, 4}},
    };
    for (const Case& c : cases)
    {
        float x = 0;
        int steps = 0;
        int completions = 0;
        auto t = Linear(x, 1, 1.0f);
        t->SetLoops(c.loops, c.type).OnStepComplete([&] { ++steps; }).OnComplete([&] { ++completions; });
        for (size_t i = 0; i < c.frames.size(); ++i)
        {
            Step(c.frames[i]);
            EXPECT_EQ(steps, c.stepsAfter[i]) << c.loops << " loops, frame " << i;
        }
        EXPECT_EQ(completions, 1) << c.loops;
        EXPECT_FALSE(t->IsActive());
    }
}

// A sequence killed by a callback of one of its tweens stops there: its own OnUpdate does not
// run after its OnKill.
TEST_F(TweenTest, SequenceKilledByItsTweenRunsNoUpdateAfterTheKill)
{
    float x = 0, y = 0;
    std::vector<std::string> calls;
    auto seq = Tweens::NewSequence();
    auto first = Linear(x, 1, 0.5f);
    seq->Append(first).Append(Linear(y, 1, 0.5f));
    first->OnComplete([&] { seq->Kill(); });
    seq->OnUpdate([&] { calls.push_back("update"); }).OnKill([&] { calls.push_back("kill"); });
    Step(0.3f, 3);
    EXPECT_EQ(calls, (std::vector<std::string>{"update", "kill"}));
    EXPECT_FALSE(seq->IsActive());
}

// A nested tween's OnStart that kills or completes its sequence ends the sequence's step there:
// the tween neither moves on nor calls back from the step that was ended.
TEST_F(TweenTest, SequenceKilledOrCompletedByItsTweensStartEndsTheStep)
{
    for (bool complete : {false, true})
    {
        float x = 0;
        std::vector<std::string> calls;
        auto seq = Tweens::NewSequence();
        auto nested = Linear(x, 1, 1.0f);
        nested->OnStart([&] { complete ? seq->Complete() : seq->Kill(); })
            .OnUpdate([&] { calls.push_back("update"); })
            .OnComplete([&] { calls.push_back("complete"); });
        seq->Append(nested);
        Step(0.25f);
        EXPECT_FALSE(seq->IsActive()) << complete;
        EXPECT_EQ(x, complete ? 1.0f : 0.0f) << complete;
        // Completing brings the tween to its end once; nothing runs after that.
        const std::vector<std::string> expected =
            complete ? std::vector<std::string>{"update", "complete"} : std::vector<std::string>{};
        EXPECT_EQ(calls, expected) << complete;
    }
}

// A nested tween whose loop end kills or completes a sequence it plays in (its own, or one further
// out) ends its move there, instead of going on into its next loop: a kill leaves it at the loop's
// end, a completion at its own end.
TEST_F(TweenTest, NestedTweenStopsWhereItsLoopEndEndedASequenceItPlaysIn)
{
    for (bool outer : {false, true})
    {
        for (bool complete : {false, true})
        {
            float x = 0;
            int completions = 0;
            auto nested = Linear(x, 1, 0.5f);
            nested->SetLoops(3).OnComplete([&] { ++completions; });
            auto seq = Tweens::NewSequence();
            seq->Append(nested);
            std::shared_ptr<Sequence> top = seq;
            if (outer)
            {
                top = Tweens::NewSequence();
                top->Append(seq);
            }
            bool ended = false;
            // Not held by the callback: the sequence holds the tween that holds the callback.
            Sequence* const playing = top.get();
            nested->OnStepComplete(
                [&, playing]
                {
                    if (!std::exchange(ended, true))
                    {
                        complete ? playing->Complete() : playing->Kill();
                    }
                });
            Step(0.75f);
            EXPECT_FALSE(top->IsActive()) << outer << complete;
            EXPECT_FLOAT_EQ(x, 1.0f) << outer << complete;
            EXPECT_EQ(completions, complete ? 1 : 0) << outer << complete;
            Step(0.25f);
            EXPECT_FLOAT_EQ(x, 1.0f) << outer << complete;
        }
    }
}

// A tween that leaves its end is no longer complete when the update callback of that step runs,
// also when it plays in a sequence that is played back: a callback asking whether it rests at its
// end is told where it stands.
TEST_F(TweenTest, ATweenLeavingItsEndIsNotCompleteInItsUpdateCallback)
{
    for (bool nested : {false, true})
    {
        float x = 0;
        std::vector<bool> seen;
        auto t = Linear(x, 1, 1.0f);
        std::shared_ptr<Tween> played = t;
        if (nested)
        {
            auto seq = Tweens::NewSequence();
            seq->Append(t);
            played = seq;
        }
        played->SetAutoKill(false);
        played->Complete();
        ASSERT_TRUE(t->IsComplete());
        t->OnUpdate([&] { seen.push_back(t->IsComplete()); });
        played->PlayBackwards();
        Step(0.25f);
        EXPECT_FLOAT_EQ(x, 0.75f) << nested;
        EXPECT_EQ(seen, std::vector<bool>{false}) << nested;
        EXPECT_FALSE(t->IsComplete()) << nested;
        Tweens::Clear();
    }
    // Played back over a loop end, it is not complete at that loop end either (a kill there keeps it so).
    float y = 0;
    std::vector<bool> atLoopEnd;
    auto looped = Linear(y, 1, 0.5f);
    looped->SetLoops(2).SetAutoKill(false);
    looped->Complete();
    looped->OnStepComplete(
        [&]
        {
            atLoopEnd.push_back(looped->IsComplete());
            looped->Kill();
        });
    looped->PlayBackwards();
    Step(0.75f);
    EXPECT_EQ(atLoopEnd, std::vector<bool>{false});
    EXPECT_FALSE(looped->IsComplete());
}

TEST_F(TweenTest, SequenceTimeScaleStretchesItAndTurnsAroundWhereItStands)
{
    float x = 0;
    int done = 0;
    int rewound = 0;
    auto hide = Tweens::NewSequence();
    hide->Append(Linear(x, 1, 1.0f));
    hide->SetAutoKill(false);
    hide->Pause();
    hide->timeScale = 1.0f / 2.0f;  // play the one-second timeline in two seconds
    hide->OnComplete([&] { ++done; });
    hide->OnRewind([&] { ++rewound; });
    hide->PlayForward();
    Step(0.5f, 2);
    EXPECT_FLOAT_EQ(x, 0.5f);
    hide->PlayBackwards();  // interrupted half-way: turn around here
    Step(0.5f, 1);
    EXPECT_FLOAT_EQ(x, 0.25f);
    Step(0.5f, 2);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(rewound, 1);
    EXPECT_TRUE(hide->IsAtStartAndIdle());
    hide->Complete();
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(hide->IsComplete());
}

TEST_F(TweenTest, KillAndCompleteByTargetOrId)
{
    GameObject* go = GameObject::Create("Target");
    float a = 0, b = 0, c = 0;
    Linear(a, 1, 1)->SetTarget(go);
    Linear(b, 1, 1)->SetId("panel");
    Linear(c, 1, 1);
    EXPECT_TRUE(Tweens::IsTweening(go));
    EXPECT_EQ(Tweens::Complete(go), 1);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(Tweens::Kill(std::string("panel"), true), 1);
    EXPECT_EQ(b, 1.0f);
    EXPECT_EQ(Tweens::TotalActiveTweens(), 1);
    EXPECT_EQ(Tweens::KillAll(), 1);
}

TEST_F(TweenTest, SafeModeKillsATweenWhoseTargetWasDestroyed)
{
    GameObject* go = GameObject::Create("Mover");
    auto tween = DOMove(go->transform(), Vector3(10, 0, 0), 1.0f);
    tween->SetEase(Ease::Linear);
    Step(0.5f);
    EXPECT_FLOAT_EQ(go->transform()->position().x, 5.0f);
    DestroyImmediate(go);
    Step(0.5f);  // must not touch the freed transform
    EXPECT_FALSE(tween->IsActive());
}

// Jumps asked for after the target was destroyed kill the tween without touching the target.
TEST_F(TweenTest, SafeModeJumpsOfATweenWhoseTargetWasDestroyedKillIt)
{
    const std::vector<std::function<void(Tween&)>> jumps = {
        [](Tween& t) { t.Complete(); }, [](Tween& t) { t.Kill(true); },  [](Tween& t) { t.Rewind(); },
        [](Tween& t) { t.Restart(); },  [](Tween& t) { t.Goto(0.75f); },
    };
    for (size_t i = 0; i < jumps.size(); ++i)
    {
        GameObject* go = GameObject::Create("Mover");
        auto tween = DOMove(go->transform(), Vector3(10, 0, 0), 1.0f);
        Step(0.5f);
        DestroyImmediate(go);
        jumps[i](*tween);
        EXPECT_FALSE(tween->IsActive()) << i;
    }
}

// A sequence plays on past a tween whose target was destroyed, without touching that target.
TEST_F(TweenTest, SafeModeSequenceSkipsATweenWhoseTargetWasDestroyed)
{
    GameObject* gone = GameObject::Create("Gone");
    float x = 0;
    int completions = 0;
    auto seq = Tweens::NewSequence();
    seq->Append(DOMove(gone->transform(), Vector3(10, 0, 0), 1.0f));
    seq->Join(Linear(x, 1, 1.0f));
    seq->Append(DOScale(gone->transform(), 2.0f, 1.0f));
    seq->OnComplete([&] { ++completions; });
    Step(0.25f);
    DestroyImmediate(gone);
    Step(0.25f);
    EXPECT_FLOAT_EQ(x, 0.5f);
    seq->Complete(true);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(completions, 1);
}

// A callback of a step that destroys the target at once ends what that step does to it: safe mode
// kills the tween (or passes over a nested one, and its sequence plays on) before its setter runs
// again, and a sequence whose own target went runs none of its later callbacks.
TEST_F(TweenTest, SafeModeTargetDestroyedByACallbackOfTheStepIsNotTouchedAgain)
{
    enum class Where
    {
        OnStart,
        OnPlay,
        BetweenLoops,
        NestedOnStart,
        SequenceCallback,
    };
    for (Where where :
         {Where::OnStart, Where::OnPlay, Where::BetweenLoops, Where::NestedOnStart, Where::SequenceCallback})
    {
        GameObject* go = GameObject::Create("Target");
        bool gone = false;
        int touchedAfter = 0;
        const auto destroy = [&]
        {
            DestroyImmediate(go);
            gone = true;
        };
        // Stands for a setter that writes to the target: it only counts writes after the target went.
        auto tween = TweenProgress(go, 1.0f, nullptr, [&](float) { touchedAfter += gone ? 1 : 0; });
        float other = 0;
        std::shared_ptr<Sequence> sequence;
        switch (where)
        {
            case Where::OnStart:
                tween->OnStart(destroy);
                break;
            case Where::OnPlay:
                tween->OnPlay(destroy);
                break;
            case Where::BetweenLoops:
                tween->SetLoops(3).OnStepComplete(destroy);
                break;
            case Where::NestedOnStart:
                tween->OnStart(destroy);
                sequence = Tweens::NewSequence();
                sequence->Append(tween).Join(Linear(other, 1, 1.0f));
                break;
            case Where::SequenceCallback:
                sequence = Tweens::NewSequence();
                sequence->SetTarget(go);
                sequence->InsertCallback(0.25f, destroy);
                sequence->InsertCallback(0.5f, [&] { touchedAfter += gone ? 1 : 0; });
                sequence->Insert(0.0f, tween);
                break;
        }
        Step(1.5f);
        EXPECT_TRUE(gone) << static_cast<int>(where);
        EXPECT_EQ(touchedAfter, 0) << static_cast<int>(where);
        const std::shared_ptr<Tween> top =
            sequence != nullptr ? std::shared_ptr<Tween>(sequence) : std::shared_ptr<Tween>(tween);
        if (where == Where::NestedOnStart)
        {
            EXPECT_FLOAT_EQ(other, 1.0f) << "the sequence plays on past the tween of the destroyed target";
        }
        else
        {
            EXPECT_FALSE(top->IsActive()) << static_cast<int>(where);
        }
        Step(0.5f);
        EXPECT_EQ(touchedAfter, 0) << static_cast<int>(where);
        Tweens::Clear();
    }
}

// A sequence killed while it rewinds (a nested tween's update kills it, or destroys the sequence's
// target) ends with its OnKill: its OnRewind does not run after that.
TEST_F(TweenTest, ASequenceKilledDuringItsRewindDoesNotCallBackAsRewound)
{
    for (bool byTarget : {false, true})
    {
        GameObject* go = GameObject::Create("Owner");
        float x = 0;
        std::vector<std::string> calls;
        bool rewinding = false;
        auto seq = Tweens::NewSequence();
        auto nested = Linear(x, 1, 1.0f);
        nested->OnUpdate(
            [&]
            {
                if (!rewinding)
                {
                    return;
                }
                rewinding = false;
                byTarget ? DestroyImmediate(go) : seq->Kill();
            });
        seq->Append(nested);
        seq->SetTarget(go).SetAutoKill(false);
        seq->OnRewind([&] { calls.push_back("rewind"); }).OnKill([&] { calls.push_back("kill"); });
        Step(0.5f);
        rewinding = true;
        seq->Rewind();
        EXPECT_FALSE(seq->IsActive()) << byTarget;
        EXPECT_EQ(calls, byTarget ? std::vector<std::string>{} : std::vector<std::string>{"kill"})
            << byTarget;
        if (!byTarget)
        {
            DestroyImmediate(go);
        }
        Tweens::Clear();
    }
}

TEST_F(TweenTest, EasesStartAtZeroAndEndAtOne)
{
    for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::InOutFlash); ++e)
    {
        const Ease ease = static_cast<Ease>(e);
        EXPECT_NEAR(EaseFunction::Evaluate(ease, 0.0f), 0.0f, 1e-4f) << e;
        EXPECT_NEAR(EaseFunction::Evaluate(ease, 1.0f), 1.0f, 1e-4f) << e;
    }
    EXPECT_NEAR(EaseFunction::Evaluate(Ease::OutQuad, 0.5f), 0.75f, 1e-6f);
    EXPECT_GT(EaseFunction::Evaluate(Ease::OutBack, 0.8f), 1.0f);  // overshoots
}

}  // namespace

namespace
{
// Snapping rounds to whole numbers; a value too large for a whole-number type (every such float
// is whole already) or not a number stays as it is instead of being turned into one (which is
// undefined, and on x86 left every such value at -9223372036854775808).
TEST_F(TweenTest, SnappingRoundsToWholeNumbersAndKeepsValuesPastTheirRange)
{
    struct Case
    {
        float end;
        float halfWay;  // from 0, linear, snapped
        float atEnd;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case& c : {Case{5.0f, 3.0f, 5.0f}, Case{-5.0f, -3.0f, -5.0f}, Case{1e20f, 5e19f, 1e20f},
                          Case{-1e20f, -5e19f, -1e20f}, Case{3e38f, 1.5e38f, 3e38f}, Case{inf, inf, inf},
                          Case{nan, nan, nan}})
    {
        SCOPED_TRACE(c.end);
        float x = 0;
        auto t = Linear(x, c.end, 1.0f);
        t->SetSnapping();
        Step(0.5f);
        if (std::isnan(c.halfWay))
        {
            EXPECT_TRUE(std::isnan(x)) << x;
        }
        else
        {
            EXPECT_EQ(x, c.halfWay);
        }
        t->Complete();
        if (std::isnan(c.atEnd))
        {
            EXPECT_TRUE(std::isnan(x)) << x;
        }
        else
        {
            EXPECT_EQ(x, c.atEnd);
        }
    }
}

TEST_F(TweenTest, IncrementalRotationBeyond360TurnsSteadily)
{
    GameObject* go = GameObject::Create("Spinner");
    auto spin = DOLocalRotate(go->transform(), Vector3(0, 0, 180), 1.0f, RotateMode::FastBeyond360);
    spin->SetEase(Ease::Linear).SetLoops(-1, LoopType::Incremental);
    std::vector<float> angles;
    for (int i = 0; i < 6; ++i)
    {
        Step(0.5f);
        angles.push_back(go->transform()->localEulerAngles().z);
    }
    const float expected[] = {90, 180, 270, 0, 90, 180};
    for (size_t i = 0; i < angles.size(); ++i)
    {
        EXPECT_NEAR(std::fmod(angles[i] + 360.0f, 360.0f), expected[i], 0.05f) << i;
    }
    EXPECT_TRUE(spin->IsPlaying());
    EXPECT_FLOAT_EQ(spin->Elapsed(), 3.0f);
}

TEST_F(TweenTest, PunchSettlesWhereItStarted)
{
    GameObject* go = GameObject::Create("Camera");
    go->transform()->SetLocalPosition({1, 1, 1});
    DOPunchPosition(go->transform(), Vector3(0, 0, 2), 1.0f, 5, 1.0f);
    Step(0.1f);
    EXPECT_NE(go->transform()->localPosition(), Vector3(1, 1, 1));
    Step(0.5f, 2);
    EXPECT_EQ(go->transform()->localPosition(), Vector3(1, 1, 1));
}

// A callback that moves the sequence it belongs to while that sequence moves (an inserted callback
// that completes it with callbacks, or a nested tween's update callback that completes, restarts,
// rewinds or moves it) ends that move where the callback put the sequence. It is not asked again
// by the move it made itself: before, each move passed the same callback again, which asked for the
// same move again, until the stack overflowed. The callbacks here stop asking after 20 calls deep,
// so that the old way fails instead of crashing.
TEST_F(TweenTest, ACallbackThatMovesItsSequenceWhileItMovesIsNotAskedAgainByThatMove)
{
    enum class Move
    {
        Goto,
        Restart,
        Rewind,
        Complete,
        CompleteWithCallbacks,
    };
    struct Case
    {
        const char* name;
        bool fromInsertedCallback;  // else from the update callback of the first tween
        bool nestedTwice;           // the first tween plays in a sequence inside the sequence moved
        Move move;
        bool complete;  // the sequence is complete afterwards
        float x;        // where the two tweens stand afterwards
        float y;
    };
    const Case cases[] = {
        {"inserted callback completes with callbacks", true, false, Move::CompleteWithCallbacks, true, 10,
         10},
        {"update completes", false, false, Move::Complete, true, 10, 10},
        {"update completes with callbacks", false, false, Move::CompleteWithCallbacks, true, 10, 10},
        {"update completes, nested twice", false, true, Move::Complete, true, 10, 10},
        {"update moves on", false, false, Move::Goto, false, 10, 6},
        {"update moves on, nested twice", false, true, Move::Goto, false, 10, 6},
        {"update restarts", false, false, Move::Restart, false, 0, 0},
        {"update rewinds", false, false, Move::Rewind, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        float x = 0, y = 0;
        int depth = 0, deepest = 0, callbackCalls = 0, completions = 0;
        auto sequence = Tweens::NewSequence();
        std::weak_ptr<Sequence> weak = sequence;
        auto move = [&, weak]
        {
            auto s = weak.lock();
            if (!s || depth >= 20)
                return;
            ++depth;
            deepest = std::max(deepest, depth);
            switch (c.move)
            {
                case Move::Goto:
                    s->Goto(1.6f);
                    break;
                case Move::Restart:
                    s->Restart();
                    s->Pause();
                    break;
                case Move::Rewind:
                    s->Rewind();
                    break;
                case Move::Complete:
                    s->Complete();
                    break;
                case Move::CompleteWithCallbacks:
                    s->Complete(true);
                    break;
            }
            --depth;
        };
        auto first = Linear(x, 10, 1.0f);
        if (!c.fromInsertedCallback)
            first->OnUpdate(move);
        if (c.nestedTwice)
            sequence->Append(Tweens::NewSequence()->Append(first).shared_from_this());
        else
            sequence->Append(first);
        sequence->AppendCallback(
            [&, move]
            {
                ++callbackCalls;
                if (c.fromInsertedCallback)
                    move();
            });
        sequence->Append(Linear(y, 10, 1.0f));
        sequence->SetAutoKill(false).OnComplete([&] { ++completions; });

        Step(c.fromInsertedCallback ? 1.25f : 0.25f);
        // The move the update callback made updates that tween once more, whose callback asks once
        // more: that second move carries the tweens without their update callbacks.
        EXPECT_LE(deepest, c.fromInsertedCallback ? 1 : 2) << c.name << ": the move asked for itself again";
        EXPECT_EQ(sequence->IsComplete(), c.complete) << c.name;
        EXPECT_EQ(completions, c.complete ? 1 : 0) << c.name;
        EXPECT_FLOAT_EQ(x, c.x) << c.name;
        EXPECT_FLOAT_EQ(y, c.y) << c.name;
        if (c.fromInsertedCallback)
        {
            EXPECT_EQ(callbackCalls, 1) << c.name << ": the callback the sequence stood at ran again";
        }
        Tweens::Clear();
    }
}

// A loop end's callback that moves its tween back (Restart, Rewind, a Goto to an earlier time)
// does not pass that loop end again on the way: the tween stands on it while the callback runs, and
// passing it again called the same callback again, which asked for the same move again until the
// stack overflowed. Here the callback moves the tween only when it is first called.
TEST_F(TweenTest, ALoopEndCallbackThatMovesItsTweenBackIsNotCalledAgainByThatMove)
{
    enum class Move
    {
        Restart,
        Rewind,
        GotoBack,
    };
    struct Case
    {
        const char* name;
        LoopType type;
        bool backwards;  // played back from its end, passing the loop end at 2 s
        Move move;
        float value;  // where the value stands after the move
        bool playing;
        int calls;  // the loop ends passed: the one the move started from once
    };
    const Case cases[] = {
        {"restart", LoopType::Restart, false, Move::Restart, 0, true, 1},
        {"rewind", LoopType::Restart, false, Move::Rewind, 0, false, 1},
        {"goto back", LoopType::Restart, false, Move::GotoBack, 5, false, 1},
        {"goto back, yoyo", LoopType::Yoyo, false, Move::GotoBack, 5, false, 1},
        {"goto back, played backwards", LoopType::Restart, true, Move::GotoBack, 5, false, 1},
        // On its way back to the start the rewind passes the loop end at 1 s, once.
        {"rewind, played backwards", LoopType::Yoyo, true, Move::Rewind, 0, false, 2},
    };
    for (const Case& c : cases)
    {
        float value = 0;
        int calls = 0;
        auto tween = Linear(value, 10, 1.0f);
        std::weak_ptr<Tween> weak = tween;
        tween->SetLoops(3, c.type).SetAutoKill(false);
        if (c.backwards)
        {
            tween->Complete();
            tween->PlayBackwards();
        }
        tween->OnStepComplete(
            [&, weak]
            {
                auto t = weak.lock();
                if (++calls > 1 || !t)
                    return;
                switch (c.move)
                {
                    case Move::Restart:
                        t->Restart();
                        break;
                    case Move::Rewind:
                        t->Rewind();
                        break;
                    case Move::GotoBack:
                        t->Goto(c.backwards ? 1.5f : 0.5f);
                        break;
                }
            });
        Step(1.25f);
        EXPECT_EQ(calls, c.calls) << c.name << ": the loop end stood on was passed again";
        EXPECT_FLOAT_EQ(value, c.value) << c.name;
        EXPECT_EQ(tween->IsPlaying(), c.playing) << c.name;
        Tweens::Clear();
    }
}

}  // namespace

namespace
{

// A callback keeps what it holds from one call to the next: an update that counts frames, a step
// completion that acts once, an inserted sequence callback that counts its passes.
TEST_F(TweenTest, CallbacksKeepWhatTheyHoldFromOneCallToTheNext)
{
    float x = 0, z = 0;
    std::vector<int> updates;
    std::vector<int> loopEnds;
    std::vector<int> passes;
    auto t = Linear(x, 10, 1.0f);
    t->SetLoops(3);
    t->OnUpdate([&updates, count = 0]() mutable { updates.push_back(++count); });
    t->OnStepComplete([&loopEnds, count = 0]() mutable { loopEnds.push_back(++count); });
    auto seq = Tweens::NewSequence();
    seq->Append(Linear(z, 1, 0.5f));
    seq->AppendCallback([&passes, count = 0]() mutable { passes.push_back(++count); });
    seq->AppendInterval(0.5f);
    seq->SetLoops(2);
    Step(0.25f, 4);
    ASSERT_EQ(updates.size(), 4u);
    EXPECT_EQ(updates, (std::vector<int>{1, 2, 3, 4}));
    Step(0.25f, 8);
    EXPECT_EQ(loopEnds, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(passes, (std::vector<int>{1, 2}));
}

// A callback that replaces itself (one that runs once) finishes with its own captures.
TEST_F(TweenTest, ACallbackThatReplacesItselfRunsOnWithWhatItHolds)
{
    float x = 0;
    std::vector<std::string> seen;
    const std::string name = "a name longer than any short string buffer";
    auto t = Linear(x, 10, 1.0f);
    t->OnUpdate(
        [&seen, name, raw = t.get()]
        {
            raw->OnUpdate([&seen] { seen.push_back("next"); });
            seen.push_back(name);
        });
    Step(0.25f, 2);
    EXPECT_EQ(seen, (std::vector<std::string>{name, "next"}));
}

}  // namespace

namespace
{
// A sequence given one it plays in, at any depth, is refused: the two would hold each other, taken
// out of the library so that neither ever played again, and never freed.
TEST_F(TweenTest, ASequenceCannotTakeOneItPlaysIn)
{
    for (const int depth : {1, 2})
    {
        SCOPED_TRACE(depth);
        Tweens::Clear();
        float x = 0;
        auto outer = Tweens::NewSequence();
        auto inner = Tweens::NewSequence();
        inner->Append(Linear(x, 10, 1.0f));
        std::shared_ptr<Sequence> innermost = inner;
        if (depth == 2)
        {
            innermost = Tweens::NewSequence();
            innermost->AppendInterval(0.5f);
            inner->Append(innermost);
        }
        outer->Append(inner);
        const std::weak_ptr<Sequence> outerAlive = outer;
        innermost->Append(outer);
        EXPECT_FALSE(outer->isNested());
        EXPECT_EQ(Tweens::TotalActiveTweens(), 1);
        Step(0.5f);
        EXPECT_NEAR(x, 5.0f, 1e-4f);
        Tweens::Clear();
        outer.reset();
        inner.reset();
        innermost.reset();
        EXPECT_TRUE(outerAlive.expired());
    }
    // A sequence kept after the one it played in was freed still takes tweens (the check must not
    // look up through the freed sequence).
    float y = 0;
    auto outer = Tweens::NewSequence();
    auto kept = Tweens::NewSequence();
    outer->Append(kept);
    Tweens::Clear();
    outer.reset();
    kept->Append(Linear(y, 1, 1.0f));
    EXPECT_FLOAT_EQ(kept->Duration(), 1.0f);
}
}  // namespace
