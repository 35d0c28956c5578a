#include "AgentTestSupport.h"

#include <limits>

#include "platform/agents-framework/PAC/ShowHide/ShowHideAnimator.h"

using namespace AgentTests;

class ShowHideTest : public AgentFixture
{
protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        auto* go = Engine::GameObject::CreateUI("Panel", rootRect);
        animator = go->AddComponent<ShowHideAnimator>();
        sequence = Engine::Tweens::NewSequence();
        // One second long, paused, kept after completion, as views build it.
        sequence->Append(Engine::Tweens::To([this] { return position; }, [this](const float& v) { position = v; }, 1.0f, 1.0f)
                             ->SetEase(Engine::Ease::Linear));
        sequence->SetAutoKill(false);
        sequence->Pause();
        sequence->OnComplete([this] { calls.push_back("sequence complete"); });
        animator->SetHideSequence(sequence);
    }
    void Step(float dt) { Engine::Tweens::Update(Engine::UpdateType::Normal, dt, dt); }
    std::function<void()> Record(const std::string& name)
    {
        return [this, name] { calls.push_back(name); };
    }

    ShowHideAnimator* animator = nullptr;
    std::shared_ptr<Engine::Sequence> sequence;
    float position = 0.0f;
    std::vector<std::string> calls;
};

TEST_F(ShowHideTest, ShowInterruptedByHideCallsOnlyTheHideCallback)
{
    animator->AnimateHide(nullptr, 0.0f);  // start hidden
    ASSERT_TRUE(animator->IsHidden());
    EXPECT_TRUE(calls.empty());  // a jump runs none of the sequence's callbacks

    animator->AnimateShow(Record("shown"), 1.0f);
    Step(0.5f);
    EXPECT_NEAR(position, 0.5f, 1e-4f);
    EXPECT_TRUE(animator->IsShowing());
    EXPECT_FALSE(animator->IsHidden());

    animator->AnimateHide(Record("hidden"), 2.0f);  // turns around at half way, at the new speed
    Step(0.5f);
    EXPECT_NEAR(position, 0.75f, 1e-4f);
    Step(0.6f);
    EXPECT_TRUE(animator->IsHidden());
    EXPECT_EQ(calls, (std::vector<std::string>{"hidden"}));
}

TEST_F(ShowHideTest, HideInterruptedByShowCallsOnlyTheShowCallback)
{
    animator->AnimateHide(Record("hidden"), 1.0f);
    Step(0.5f);
    animator->AnimateShow(Record("shown"), 1.0f);
    Step(0.6f);
    EXPECT_TRUE(animator->IsShowing());
    EXPECT_FLOAT_EQ(position, 0.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"shown"}));
    // The interrupted hide's callback stays attached and runs if the end is reached later.
    sequence->PlayForward();
    Step(1.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"shown", "hidden"}));
}

TEST_F(ShowHideTest, OfCallsTheOtherWayInOneFrameTheLastDecidesAndIsAnswered)
{
    // Calls the other way before the sequence has moved: the sequence still rests where the first
    // call found it, so a call towards that end is answered at once and the view stays there; a
    // call away from it plays. Either way the sequence ends at rest at the last call's end.
    struct Case
    {
        const char* name;
        bool startHidden;
        std::vector<bool> hides;  // the calls of the frame in order (true: hide)
        std::vector<std::string> answered;
    };
    const Case cases[] = {
        {"hide, then show, on a shown view", false, {true, false}, {"call 2"}},
        {"show, then hide, on a hidden view", true, {false, true}, {"call 2"}},
        {"hide, show, hide on a shown view", false, {true, false, true}, {"call 2", "call 3"}},
        {"show, hide, show on a hidden view", true, {false, true, false}, {"call 2", "call 3"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        calls.clear();
        if (c.startHidden)
            animator->AnimateHide(nullptr, 0.0f);
        else
            animator->AnimateShow(nullptr, 0.0f);
        for (size_t i = 0; i < c.hides.size(); ++i)
        {
            const std::string name = "call " + std::to_string(i + 1);
            if (c.hides[i])
                animator->AnimateHide(Record(name), 1.0f);
            else
                animator->AnimateShow(Record(name), 1.0f);
        }
        for (int frame = 0; frame < 30; ++frame)
            Step(0.05f);
        const bool hidden = c.hides.back();
        EXPECT_EQ(calls, c.answered);
        EXPECT_FLOAT_EQ(position, hidden ? 1.0f : 0.0f);
        EXPECT_FALSE(sequence->IsPlaying()) << "the sequence plays on at rest";
        EXPECT_EQ(animator->IsHidden(), hidden);
        EXPECT_EQ(animator->IsShowing(), !hidden);
    }
}

TEST_F(ShowHideTest, CallsThatHaveNothingToPlayCallBackAtOnce)
{
    animator->AnimateShow(Record("already shown"), 1.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"already shown"}));
    EXPECT_FALSE(sequence->IsPlaying());

    animator->AnimateHide(Record("jumped"), 0.0f);
    EXPECT_TRUE(sequence->IsComplete());
    animator->AnimateHide(Record("already hidden"), 1.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"already shown", "jumped", "already hidden"}));
    animator->AnimateShow(Record("jumped back"), 0.0f);
    EXPECT_TRUE(animator->IsShowing());
    EXPECT_FLOAT_EQ(position, 0.0f);
}

TEST_F(ShowHideTest, NegativeDurationUsesTheHideDuration)
{
    EXPECT_FLOAT_EQ(animator->HideDuration(), 0.5f);
    animator->AnimateHide(Record("hidden"), -1.0f);
    Step(0.3f);
    EXPECT_FALSE(animator->IsHidden());
    Step(0.25f);
    EXPECT_TRUE(animator->IsHidden());
    EXPECT_EQ(calls, (std::vector<std::string>{"hidden"}));
}

TEST_F(ShowHideTest, NanDurationUsesTheHideDurationBothWays)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    animator->AnimateHide(Record("hidden"), nan);
    Step(0.3f);
    EXPECT_NEAR(position, 0.6f, 1e-4f);
    Step(0.25f);
    EXPECT_TRUE(animator->IsHidden());

    animator->AnimateShow(Record("shown"), nan);
    Step(0.3f);
    EXPECT_NEAR(position, 0.4f, 1e-4f);
    Step(0.25f);
    EXPECT_TRUE(animator->IsShowing());
    EXPECT_FLOAT_EQ(position, 0.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"hidden", "shown"}));
}

TEST_F(ShowHideTest, AKilledSequenceCannotKeepACallerWaiting)
{
    // The library killed the hide sequence (all tweens cleared, a target gone in safe mode): it
    // plays no more, so a call that would play it answers at once instead of never.
    struct Case
    {
        const char* name;
        float killedAt;  // position the sequence was killed at
        bool hide;
    };
    const Case cases[] = {
        {"hide from the shown state", 0.0f, true},
        {"hide from part way", 0.5f, true},
        {"show from part way", 0.5f, false},
        {"show from the hidden state", 1.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        calls.clear();
        auto killed = Engine::Tweens::NewSequence();
        killed->Append(Engine::Tweens::To([this] { return position; },
                                          [this](const float& v) { position = v; }, 1.0f, 1.0f));
        killed->SetAutoKill(false);
        killed->Pause();
        animator->SetHideSequence(killed);
        killed->Goto(c.killedAt);
        killed->Kill(false);
        if (c.hide)
            animator->AnimateHide(Record("answered"), 1.0f);
        else
            animator->AnimateShow(Record("answered"), 1.0f);
        for (int frame = 0; frame < 30; ++frame)
            Step(0.05f);
        EXPECT_EQ(calls, (std::vector<std::string>{"answered"}));
    }
}

TEST_F(ShowHideTest, PausedPartWayIsNeitherShowingNorHidden)
{
    animator->AnimateHide(nullptr, 1.0f);
    Step(0.4f);
    sequence->Pause();
    EXPECT_FALSE(animator->IsShowing());
    EXPECT_FALSE(animator->IsHidden());
}

// A show asked for on a hidden view animates from then on: the view is showing and no longer
// hidden, also before the next frame moves it (and when asked from the hide's own callback).
TEST_F(ShowHideTest, AShowStartedOnAHiddenViewIsNotHiddenAnyMore)
{
    for (bool fromHideCallback : {false, true})
    {
        animator->AnimateShow(nullptr, 0.0f);
        if (fromHideCallback)
        {
            animator->AnimateHide([this] { animator->AnimateShow(nullptr, 1.0f); }, 1.0f);
            Step(1.1f);
        }
        else
        {
            animator->AnimateHide(nullptr, 0.0f);
            animator->AnimateShow(nullptr, 1.0f);
        }
        EXPECT_TRUE(animator->IsShowing()) << fromHideCallback;
        EXPECT_FALSE(animator->IsHidden()) << fromHideCallback;
        Step(1.1f);
        EXPECT_TRUE(animator->IsShowing()) << fromHideCallback;
        EXPECT_FALSE(animator->IsHidden()) << fromHideCallback;
        EXPECT_FLOAT_EQ(position, 0.0f) << fromHideCallback;
    }
}

TEST_F(ShowHideTest, WithoutASequenceOnlyTheCallbackRunsAndTheObjectDecides)
{
    animator->SetHideSequence(nullptr);
    animator->AnimateHide(Record("hide"), 1.0f);
    animator->AnimateShow(Record("show"), 1.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"hide", "show"}));
    EXPECT_TRUE(animator->IsShowing());
    animator->gameObject()->SetActive(false);
    EXPECT_TRUE(animator->IsHidden());
}

TEST_F(ShowHideTest, ViewReportsItsStateThroughItsAnimatorOrItsObject)
{
    auto* view = presentations->Create<TestPresentation>(rootRect, nullptr, false);
    EXPECT_TRUE(view->IsShowing());
    view->gameObject()->SetActive(false);
    EXPECT_FALSE(view->IsShowing());
    EXPECT_TRUE(view->IsHidden());
    view->gameObject()->SetActive(true);

    auto* own = view->gameObject()->AddComponent<ShowHideAnimator>();
    auto seq = Engine::Tweens::NewSequence();
    float v = 0.0f;
    seq->Append(Engine::Tweens::To([&] { return v; }, [&](const float& x) { v = x; }, 1.0f, 1.0f));
    seq->SetAutoKill(false);
    seq->Pause();
    own->SetHideSequence(seq);
    own->AnimateHide(nullptr, 0.0f);
    EXPECT_TRUE(view->IsHidden());  // found on the next call, though the object is active

    // The base view's show and hide call back at once; a null callback is allowed.
    int called = 0;
    view->Show([&] { ++called; });
    view->Hide([&] { ++called; });
    view->Show(nullptr);
    EXPECT_EQ(called, 2);
}

TEST_F(ShowHideTest, DestroyingTheAnimatorKillsItsSequence)
{
    Engine::DestroyImmediate(animator->gameObject());
    EXPECT_FALSE(sequence->IsActive());
}
