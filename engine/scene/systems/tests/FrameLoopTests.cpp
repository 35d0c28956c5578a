#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/scene/animation/Animator.h"
#include "engine/scene/input/Input.h"
#include "engine/scene/systems/SceneSystems.h"
#include "engine/scene/tween/Tween.h"
#include "testing/SceneFixture.h"

using namespace Engine;
using ZorvTesting::Log;

namespace
{

class SceneFrameLoopTest : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        Tweens::Clear();
        PlayerLoop::Reset(true);
        Input::Reset();
        InstallSceneSystems();
    }
    void TearDown() override
    {
        UninstallSceneSystems();
        Tweens::Clear();
        SceneFixture::TearDown();
        PlayerLoop::Reset(true);
    }
};

// Counts the clip events it receives.
struct CountingReceiver : Component, IAnimationEventReceiver
{
    int calls = 0;
    void OnAnimationEvent(const std::string&, const AnimationEvent&) override { ++calls; }
};

// The scene steps run inside the frame loop's phases: Start and Update, routines, tweens,
// LateUpdate, deferred destroys, then end-of-frame routines.
TEST_F(SceneFrameLoopTest, SceneStepsFollowTheFramePhases)
{
    struct Probe : Component
    {
        void Update() override { Log().push_back("Update"); }
        void LateUpdate() override { Log().push_back("LateUpdate"); }
        void OnDestroy() override { Log().push_back("OnDestroy"); }
    };
    GameObject* go = GameObject::Create("Probe");
    go->AddComponent<Probe>();
    float value = 0;
    Tweens::To([&] { return value; }, [&](const float& v) { value = v; Log().push_back("tween"); }, 1.0f, 1.0f);
    auto routine = [](GameObject* object) -> Routine
    {
        Log().push_back("routine");
        co_yield WaitForEndOfFrame{};
        Log().push_back("end of frame");
        Destroy(object);
        co_yield nullptr;
    };
    go->GetComponent<Probe>()->StartCoroutine(routine(go));
    Log().clear();
    Ref<GameObject> ref(go);
    PlayerLoop::Instance().Tick(0.1f);
    EXPECT_EQ(Log(), (std::vector<std::string>{"Update", "tween", "LateUpdate", "end of frame"}));
    EXPECT_TRUE(ref);  // destroyed at the end of the next frame's late update
    Log().clear();
    PlayerLoop::Instance().Tick(0.1f);
    EXPECT_EQ(Log(), (std::vector<std::string>{"Update", "tween", "LateUpdate", "OnDestroy"}));
    EXPECT_FALSE(ref);
}

TEST_F(SceneFrameLoopTest, TweensFollowTimeScaleAndUnscaledTime)
{
    float scaled = 0, unscaled = 0;
    Tweens::To([&] { return scaled; }, [&](const float& v) { scaled = v; }, 1.0f, 1.0f)->SetEase(Ease::Linear);
    Tweens::To([&] { return unscaled; }, [&](const float& v) { unscaled = v; }, 1.0f, 1.0f)
        ->SetEase(Ease::Linear)
        .SetUpdate(true);
    Time::SetTimeScale(0.0f);
    PlayerLoop::Instance().RunFrames(5, 0.1f);
    EXPECT_EQ(scaled, 0.0f);
    EXPECT_NEAR(unscaled, 0.5f, 1e-4f);
    Time::SetTimeScale(1.0f);
}

TEST_F(SceneFrameLoopTest, KeysAreDownForOneFrameAndHeldUntilReleased)
{
    Input::InjectKeyDown(KeyCode::Escape);
    PlayerLoop::Instance().Tick(0.016f);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    PlayerLoop::Instance().Tick(0.016f);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::anyKey());
    Input::InjectKeyUp(KeyCode::Escape);
    PlayerLoop::Instance().Tick(0.016f);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    EXPECT_EQ(Input::KeyCodeToHid(KeyCode::A), 0x04);
    EXPECT_EQ(Input::KeyCodeToHid(KeyCode::Escape), 0x29);
}

TEST_F(SceneFrameLoopTest, AnimatorTriggersStatesAndFiresClipEvents)
{
    struct Receiver : Component, IAnimationEventReceiver
    {
        std::vector<std::string> calls;
        void OnAnimationEvent(const std::string& fn, const AnimationEvent& e) override
        {
            calls.push_back(fn + ":" + e.stringParameter);
        }
    };
    auto idle = std::make_shared<AnimationClip>();
    idle->name = "Idle";
    idle->length = 1.0f;
    idle->loop = true;
    auto open = std::make_shared<AnimationClip>();
    open->name = "BagOpening";
    open->length = 0.5f;
    open->AddEvent({0.5f, "AnimEvent", "opened"});
    auto controller = std::make_shared<AnimatorController>();
    controller->AddState("Idle", idle);
    controller->AddState("BagOpening", open);
    controller->AddTransition({"", "BagOpening", "BagOpeningOut"});
    GameObject* go = GameObject::Create("Bag");
    auto* receiver = go->AddComponent<Receiver>();
    auto* animator = go->AddComponent<Animator>();
    animator->runtimeAnimatorController = controller;
    PlayerLoop::Instance().RunFrames(2, 0.1f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    animator->SetTrigger("BagOpeningOut");
    PlayerLoop::Instance().RunFrames(6, 0.1f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("BagOpening"));
    EXPECT_GE(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f);  // keeps counting past the end
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"AnimEvent:opened"}));
    animator->Play("Idle", 0, 0.0f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_EQ(Animator::StringToHash("Idle"), Animator::StringToHash("Idle"));
    EXPECT_NE(Animator::StringToHash("Idle"), Animator::StringToHash("idle"));
}

// Events of a looping clip fire once per loop passed: not again on frames that do not move the
// time (a paused game), and also for the whole loops a long step passes.
TEST_F(SceneFrameLoopTest, LoopingClipEventsFireOncePerLoopPassed)
{
    struct Receiver : Component, IAnimationEventReceiver
    {
        std::string calls;
        void OnAnimationEvent(const std::string& fn, const AnimationEvent&) override { calls += fn; }
    };
    auto spin = std::make_shared<AnimationClip>();
    spin->length = 1.0f;
    spin->loop = true;
    spin->AddEvent({0.0f, "S", "", 0.0f, 0});
    spin->AddEvent({0.5f, "h", "", 0.0f, 0});
    auto controller = std::make_shared<AnimatorController>();
    controller->AddState("Spin", spin);
    GameObject* go = GameObject::Create("Spinner");
    auto* receiver = go->AddComponent<Receiver>();
    auto* animator = go->AddComponent<Animator>();
    animator->runtimeAnimatorController = controller;
    struct Case
    {
        float step;
        const char* calls;
    };
    const Case cases[] = {
        {0.0f, "S"}, {0.0f, ""},   {3.25f, "hShShS"}, {0.75f, "h"},
        {0.0f, ""},  {0.25f, "S"}, {2.0f, "hShS"},    {0.0f, ""},
    };
    for (const Case& c : cases)
    {
        receiver->calls.clear();
        animator->Update(c.step);
        EXPECT_EQ(receiver->calls, c.calls) << "step " << c.step;
    }
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 6.25f);
}

// An event handler that plays another state (the usual "at the end of the intro, play idle") ends
// the update of the clip it came from: the old clip neither samples nor fires again, and the new
// state starts at its beginning, with none of the old clip's time or loops.
TEST_F(SceneFrameLoopTest, AStatePlayedByAClipEventStartsFresh)
{
    struct Receiver : Component, IAnimationEventReceiver
    {
        Animator* animator = nullptr;
        std::string calls;
        void OnAnimationEvent(const std::string& fn, const AnimationEvent& e) override
        {
            calls += fn;
            if (!e.stringParameter.empty())
                animator->Play(e.stringParameter);
        }
    };
    struct Case
    {
        bool loop;
        float step;
    };
    for (const Case c : {Case{false, 1.2f}, Case{true, 1.2f}, Case{true, 2.5f}})
    {
        std::string samples;
        auto intro = std::make_shared<AnimationClip>();
        intro->length = 1.0f;
        intro->loop = c.loop;
        intro->AddEvent({0.0f, "i", "", 0.0f, 0});
        intro->AddEvent({1.0f, "E", "Idle", 0.0f, 0});
        intro->sample = [&](float t) { samples += "intro@" + std::to_string(t) + " "; };
        auto idle = std::make_shared<AnimationClip>();
        idle->length = 4.0f;
        idle->loop = true;
        idle->AddEvent({0.0f, "s", "", 0.0f, 0});
        idle->sample = [&](float t) { samples += "idle@" + std::to_string(t) + " "; };
        auto controller = std::make_shared<AnimatorController>();
        controller->AddState("Intro", intro);
        controller->AddState("Idle", idle);
        GameObject* go = GameObject::Create("Figure");
        auto* receiver = go->AddComponent<Receiver>();
        auto* animator = go->AddComponent<Animator>();
        receiver->animator = animator;
        animator->runtimeAnimatorController = controller;
        animator->Play("Intro");
        samples.clear();

        animator->Update(c.step);
        const std::string context =
            std::string(c.loop ? "looping" : "once") + ", step " + std::to_string(c.step);
        EXPECT_EQ(receiver->calls, "iE") << context;
        EXPECT_EQ(samples, "idle@0.000000 ") << context << ": the last pose is the new state's start";
        const AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
        EXPECT_TRUE(info.IsName("Idle")) << context;
        EXPECT_FLOAT_EQ(info.normalizedTime, 0.0f) << context;

        receiver->calls.clear();
        animator->Update(1.0f);
        EXPECT_EQ(receiver->calls, "s") << context << ": the new state's start is passed once";
        EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f) << context;
        DestroyImmediate(go);
    }
}

// The events a frame passes fire in the order of their times, whatever order they were added in.
// A handler may add events to the clip (as a callback registration does): they wait for the next
// pass. One that plays another state or takes the controller away ends the frame of the clip it
// came from: that clip's later events stay unfired.
TEST_F(SceneFrameLoopTest, ClipEventsFireInTimeOrderUntilAHandlerLeavesTheState)
{
    struct Receiver : Component, IAnimationEventReceiver
    {
        std::function<void(const std::string&)> onEvent;
        std::string calls;
        void OnAnimationEvent(const std::string& fn, const AnimationEvent&) override
        {
            calls += fn;
            if (onEvent)
                onEvent(fn);
        }
    };
    struct Case
    {
        const char* name;
        std::function<void(const std::string&, Animator&, AnimationClip&)> handler;
        const char* calls;
        const char* stateAfter;
    };
    const Case cases[] = {
        {"plain", nullptr, "abc", "Intro"},
        {"adds events",
         [](const std::string& fn, Animator&, AnimationClip& clip)
         {
             if (fn == "a")
                 for (int k = 0; k < 64; ++k)
                     clip.AddEvent({0.1f, "n", "", 0.0f, 0});
         },
         "abc", "Intro"},
        {"plays another state",
         [](const std::string& fn, Animator& animator, AnimationClip&)
         {
             if (fn == "a")
                 animator.Play("Idle");
         },
         "a", "Idle"},
        {"takes the controller away",
         [](const std::string& fn, Animator& animator, AnimationClip&)
         {
             if (fn == "a")
                 animator.runtimeAnimatorController = nullptr;
         },
         "a", ""},
    };
    for (const Case& c : cases)
    {
        int samples = 0;
        auto intro = std::make_shared<AnimationClip>();
        intro->length = 1.0f;
        intro->AddEvent({0.8f, "c", "", 0.0f, 0});
        intro->AddEvent({0.2f, "a", "", 0.0f, 0});
        intro->AddEvent({0.5f, "b", "", 0.0f, 0});
        intro->sample = [&samples](float) { ++samples; };
        auto controller = std::make_shared<AnimatorController>();
        controller->AddState("Intro", intro);
        controller->AddState("Idle", std::make_shared<AnimationClip>());
        GameObject* go = GameObject::Create("Figure");
        auto* receiver = go->AddComponent<Receiver>();
        auto* animator = go->AddComponent<Animator>();
        animator->runtimeAnimatorController = controller;
        animator->Play("Intro");
        samples = 0;
        if (c.handler)
            receiver->onEvent = [&](const std::string& fn) { c.handler(fn, *animator, *intro); };

        animator->Update(1.0f);
        EXPECT_EQ(receiver->calls, c.calls) << c.name;
        EXPECT_EQ(samples, std::string(c.stateAfter) == "Intro" ? 1 : 0)
            << c.name << ": the left clip is not sampled";
        EXPECT_EQ(animator->hasController() ? animator->currentStateName() : std::string(), c.stateAfter)
            << c.name;
        DestroyImmediate(go);
    }
}

// What a clip's handlers do may destroy the animator's object, or another receiver, at once (an
// effect that removes itself at its clip's end): the update stops there, and a receiver destroyed
// meanwhile hears nothing more, instead of the animator going on over freed components.
TEST_F(SceneFrameLoopTest, AClipHandlerMayDestroyTheAnimatorsObjectAtOnce)
{
    struct Receiver : Component, IAnimationEventReceiver
    {
        std::function<void(const std::string&)> onEvent;
        std::string* calls = nullptr;
        std::string tag;
        void OnAnimationEvent(const std::string& fn, const AnimationEvent&) override
        {
            *calls += tag + fn;
            if (onEvent)
                onEvent(fn);
        }
    };
    enum class What
    {
        Object,
        LaterReceiver,
        AnimatorOnly,
    };
    struct Case
    {
        const char* name;
        What what;
        const char* fromExit;  // destroyed by the state's exit behaviour instead of an event
        const char* calls;
        bool objectGone;
    };
    const Case cases[] = {
        {"the object, by an event", What::Object, nullptr, "Aa", true},
        {"a later receiver, by an event", What::LaterReceiver, nullptr, "AaAb", false},
        {"the animator, by an event", What::AnimatorOnly, nullptr, "Aa", false},
        {"the object, by a state exit", What::Object, "Intro", "AaBaAbBb", true},
    };
    for (const Case& c : cases)
    {
        std::string calls;
        int samples = 0;
        auto intro = std::make_shared<AnimationClip>();
        intro->length = 1.0f;
        intro->AddEvent({0.2f, "a", "", 0.0f, 0});
        intro->AddEvent({0.5f, "b", "", 0.0f, 0});
        intro->sample = [&samples](float) { ++samples; };
        auto controller = std::make_shared<AnimatorController>();
        controller->AddState("Intro", intro);
        controller->AddState("Idle", std::make_shared<AnimationClip>());
        AnimatorTransition toIdle;
        toIdle.fromState = "Intro";
        toIdle.toState = "Idle";
        toIdle.hasExitTime = true;
        toIdle.exitTime = 0.9f;
        controller->AddTransition(toIdle);
        GameObject* go = GameObject::Create("Effect");
        auto* first = go->AddComponent<Receiver>();
        auto* second = go->AddComponent<Receiver>();
        auto* animator = go->AddComponent<Animator>();
        first->calls = second->calls = &calls;
        first->tag = "A";
        second->tag = "B";
        const Ref<GameObject> object(go);
        const Ref<Animator> animatorRef(animator);
        auto destroy = [&]
        {
            switch (c.what)
            {
                case What::Object:
                    DestroyImmediate(go);
                    break;
                case What::LaterReceiver:
                    DestroyImmediate(second);
                    break;
                case What::AnimatorOnly:
                    DestroyImmediate(animator);
                    break;
            }
        };
        if (c.fromExit)
            controller->behaviours[c.fromExit].onStateExit = [&](int) { destroy(); };
        else
            first->onEvent = [&](const std::string& fn)
            {
                if (fn == "a")
                    destroy();
            };
        animator->runtimeAnimatorController = controller;
        animator->Play("Intro");
        samples = 0;

        animator->Update(1.0f);
        EXPECT_EQ(calls, c.calls) << c.name;
        const bool sampled = c.fromExit != nullptr || c.what == What::LaterReceiver;
        EXPECT_EQ(samples, sampled ? 1 : 0) << c.name << ": the clip is not sampled after its animator went";
        EXPECT_EQ(object.Get() == nullptr, c.objectGone) << c.name;
        EXPECT_EQ(animatorRef.Get() == nullptr, c.what != What::LaterReceiver) << c.name;
        if (object.Get() != nullptr)
            DestroyImmediate(go);
    }
}

// Exit-time transitions read the normalized time the state info reports, which for a looping
// clip counts the loops played: a looping state leaves once it has played to its exit time.
TEST_F(SceneFrameLoopTest, ExitTimeTransitionsLeaveALoopingStateAfterItsLoops)
{
    struct Case
    {
        float exitTime;
        std::vector<float> steps;
        const char* stateAfter;
    };
    const Case cases[] = {
        {1.0f, {0.6f, 0.6f}, "Next"},        // past the end of the first loop
        {1.0f, {1.0f}, "Next"},              // exactly at its end
        {2.5f, {1.2f, 1.2f}, "Spin"},        // 2.4 loops
        {2.5f, {1.2f, 1.2f, 0.2f}, "Next"},  // 2.6 loops
        {0.5f, {0.6f}, "Next"},              // within the first loop
    };
    for (const Case& c : cases)
    {
        auto spin = std::make_shared<AnimationClip>();
        spin->length = 1.0f;
        spin->loop = true;
        auto next = std::make_shared<AnimationClip>();
        next->length = 1.0f;
        auto controller = std::make_shared<AnimatorController>();
        controller->AddState("Spin", spin);
        controller->AddState("Next", next);
        AnimatorTransition leave;
        leave.fromState = "Spin";
        leave.toState = "Next";
        leave.hasExitTime = true;
        leave.exitTime = c.exitTime;
        controller->AddTransition(leave);
        GameObject* go = GameObject::Create("Spinner");
        auto* animator = go->AddComponent<Animator>();
        animator->runtimeAnimatorController = controller;
        animator->Play("Spin");
        for (float step : c.steps)
            animator->Update(step);
        EXPECT_EQ(animator->currentStateName(), c.stateAfter)
            << "exit time " << c.exitTime << " after " << c.steps.size() << " steps";
        DestroyImmediate(go);
    }
}

// State behaviours given to an override controller stay through its clip overrides, also when a
// behaviour itself swaps a clip as its state is entered (a random variant of the clip each time).
TEST_F(SceneFrameLoopTest, OverrideControllerKeepsItsBehavioursThroughClipOverrides)
{
    auto wave = std::make_shared<AnimationClip>();
    wave->name = "Wave";
    auto waveLeft = std::make_shared<AnimationClip>();
    waveLeft->name = "Wave Left";
    auto idle = std::make_shared<AnimationClip>();
    idle->name = "Idle";
    idle->loop = true;
    auto base = std::make_shared<AnimatorController>();
    base->AddState("Wave", wave);
    base->AddState("Idle", idle);
    auto overrides = std::make_shared<AnimatorOverrideController>(base);
    std::string calls;
    overrides->behaviours["Wave"].onStateEnter = [&](int)
    {
        calls += "wave+ ";
        overrides->ApplyOverrides({{wave, waveLeft}});
    };
    overrides->behaviours["Idle"].onStateEnter = [&](int) { calls += "idle+ "; };
    overrides->behaviours["Idle"].onStateUpdate = [&](int, float) { calls += "idle "; };
    GameObject* go = GameObject::Create("Figure");
    auto* animator = go->AddComponent<Animator>();
    animator->runtimeAnimatorController = overrides;
    animator->Play("Wave");
    EXPECT_EQ(animator->GetCurrentAnimatorClipInfo(0).at(0).clip, waveLeft);
    animator->Play("Idle");
    animator->Update(0.1f);
    animator->Play("Wave");
    EXPECT_EQ(calls, "wave+ idle+ idle wave+ ");
}

// A rig clip poses bones by their path below the animator: keys are interpolated (rotations by
// slerp), a missing bone is skipped, and a curve without positions leaves the position alone.
TEST_F(SceneFrameLoopTest, RigClipsPoseBonesByPath)
{
    GameObject* rig = GameObject::Create("Rig");
    GameObject* hip = GameObject::Create("Hip");
    hip->SetParent(rig, false);
    GameObject* arm = GameObject::Create("Arm");
    arm->SetParent(hip, false);
    arm->transform()->SetLocalPosition({1, 2, 3});
    auto wave = std::make_shared<AnimationClip>();
    wave->length = 1.0f;
    wave->curves.push_back(BoneCurve{"Hip/Arm", {0.0f, 1.0f}, {}, {Quaternion::identity, Quaternion::Euler(0, 0, 90)}});
    wave->curves.push_back(BoneCurve{"Hip", {0.0f, 1.0f}, {Vector3{0, 0, 0}, Vector3{0, 2, 0}}, {}});
    wave->curves.push_back(BoneCurve{"Hip/Missing", {0.0f}, {Vector3{9, 9, 9}}, {}});
    auto controller = std::make_shared<AnimatorController>();
    controller->AddState("Wave", wave);
    auto* animator = rig->AddComponent<Animator>();
    animator->runtimeAnimatorController = controller;
    animator->Play("Wave", 0, 0.5f);
    EXPECT_NEAR(hip->transform()->localPosition().y, 1.0f, 1e-4f);
    EXPECT_NEAR(arm->transform()->localEulerAngles().z, 45.0f, 1e-2f);
    EXPECT_EQ(arm->transform()->localPosition(), (Vector3{1, 2, 3}));
}

}  // namespace

#include "engine/core/Debug.h"
#include "engine/io/Application.h"
#include "testing/EngineLogCapture.h"

namespace
{
TEST_F(SceneFrameLoopTest, FocusAndPauseReachComponentsAndAThrowingHookIsLoggedWhileTheFrameGoesOn)
{
    struct Listener : Component
    {
        std::vector<std::string> calls;
        void OnApplicationFocus(bool focused) override { calls.push_back(focused ? "focus" : "blur"); }
        void OnApplicationPause(bool paused) override { calls.push_back(paused ? "pause" : "resume"); }
    };
    struct Thrower : Component
    {
        void Update() override { throw std::runtime_error("boom"); }
    };
    auto* listener = GameObject::Create("Listener")->AddComponent<Listener>();
    GameObject::Create("Thrower")->AddComponent<Thrower>();
    struct After : Component
    {
        int updates = 0;
        void Update() override { ++updates; }
    };
    auto* after = GameObject::Create("After")->AddComponent<After>();
    std::vector<std::string> logged;
    {
        const ZorvTesting::EngineLogCapture capture;
        PlayerLoop::Instance().Tick(0.016f);
        logged = capture.Messages(LogType::Exception);
    }
    EXPECT_EQ(after->updates, 1);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("boom"), std::string::npos);
    EXPECT_NE(logged[0].find("Thrower"), std::string::npos);

    Application::SetFocus(false);
    Application::SetPaused(true);
    Application::SetPaused(false);
    Application::SetFocus(true);
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));
}
// The scene systems are installed again after the frame loop was reset, as start-up does. The new
// loop hands out its own system handles: the ones of the loop before name other systems there,
// which installing again or uninstalling must leave running.
TEST_F(SceneFrameLoopTest, SystemsOfALoopResetSinceTheInstallAreLeftRunning)
{
    struct Counter : Component
    {
        int updates = 0;
        void Update() override { ++updates; }
    };
    for (const bool reinstall : {true, false})
    {
        PlayerLoop::Reset(true);
        InstallSceneSystems();
        PlayerLoop::Reset(true);
        int hookRuns = 0;
        PlayerLoop::Instance().RegisterSystem(PlayerLoopTiming::BeforeRender, 0, [&] { ++hookRuns; });
        auto* counter = GameObject::Create("Counter")->AddComponent<Counter>();
        if (reinstall)
            InstallSceneSystems();
        else
            UninstallSceneSystems();
        PlayerLoop::Instance().Tick(0.016f);
        EXPECT_EQ(hookRuns, 1) << (reinstall ? "installed again" : "uninstalled");
        EXPECT_EQ(counter->updates, reinstall ? 1 : 0) << (reinstall ? "installed again" : "uninstalled");
        if (reinstall)
        {
            // Installed in this loop, the systems are uninstalled from it as before.
            UninstallSceneSystems();
            PlayerLoop::Instance().Tick(0.016f);
            EXPECT_EQ(hookRuns, 2);
            EXPECT_EQ(counter->updates, 1);
        }
    }
    InstallSceneSystems();
}
}  // namespace

// A state entered by a trigger whose enter behaviour plays another state at once: the update ends
// with that state, as it does when an event handler plays one. The state the trigger led to is
// neither sampled nor fires its events after it was left.
TEST_F(SceneFrameLoopTest, AnEnterBehaviourThatPlaysAnotherStateEndsTheTriggersUpdate)
{
    struct Receiver : Component, IAnimationEventReceiver
    {
        std::vector<std::string> calls;
        void OnAnimationEvent(const std::string& fn, const AnimationEvent&) override { calls.push_back(fn); }
    };
    std::vector<std::string> samples;
    auto clip = [&samples](const std::string& name)
    {
        auto c = std::make_shared<AnimationClip>();
        c->name = name;
        c->length = 1.0f;
        c->AddEvent({0.0f, name + "Start", "", 0.0f, 0});
        c->sample = [&samples, name](float t)
        { samples.push_back(name + "@" + std::to_string(t).substr(0, 3)); };
        return c;
    };
    auto controller = std::make_shared<AnimatorController>();
    controller->AddState("Idle", clip("Idle"));
    controller->AddState("Wave", clip("Wave"));
    controller->AddState("Bow", clip("Bow"));
    controller->AddTransition({"Idle", "Wave", "Greet"});
    GameObject* go = GameObject::Create("Figure");
    auto* receiver = go->AddComponent<Receiver>();
    auto* animator = go->AddComponent<Animator>();
    animator->runtimeAnimatorController = controller;
    controller->behaviours["Wave"].onStateEnter = [animator](int) { animator->Play("Bow"); };
    animator->Update(0.25f);
    samples.clear();
    receiver->calls.clear();

    animator->SetTrigger("Greet");
    animator->Update(0.25f);
    EXPECT_EQ(animator->currentStateName(), "Bow");
    EXPECT_EQ(samples, (std::vector<std::string>{"Wave@0.0", "Bow@0.0"}));
    EXPECT_TRUE(receiver->calls.empty());
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);

    // The next update plays the state the behaviour chose, from its start.
    samples.clear();
    animator->Update(0.25f);
    EXPECT_EQ(samples, (std::vector<std::string>{"Bow@0.2"}));
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"BowStart"}));
}

// An exit behaviour that plays a state (the usual "when the greeting ends, go back to idle"): the
// state it plays is the one entered, and the state being left is exited once.
TEST_F(SceneFrameLoopTest, AnExitBehaviourThatPlaysAStateEntersItOnce)
{
    auto clip = [](const std::string& name)
    {
        auto c = std::make_shared<AnimationClip>();
        c->name = name;
        c->length = 1.0f;
        return c;
    };
    auto controller = std::make_shared<AnimatorController>();
    controller->AddState("Idle", clip("Idle"));
    controller->AddState("Wave", clip("Wave"));
    controller->AddState("Bow", clip("Bow"));
    GameObject* go = GameObject::Create("Figure");
    auto* animator = go->AddComponent<Animator>();
    animator->runtimeAnimatorController = controller;
    std::vector<std::string> calls;
    controller->behaviours["Wave"].onStateExit = [&calls, animator](int)
    {
        calls.push_back("exit Wave");
        animator->Play("Idle");
    };
    for (const char* name : {"Idle", "Wave", "Bow"})
    {
        controller->behaviours[name].onStateEnter = [&calls, name](int)
        { calls.push_back(std::string("enter ") + name); };
    }
    animator->Play("Wave");
    calls.clear();

    animator->Play("Bow");
    EXPECT_EQ(animator->currentStateName(), "Idle");
    EXPECT_EQ(calls, (std::vector<std::string>{"exit Wave", "enter Idle"}));
    animator->Update(0.25f);
    EXPECT_EQ(animator->currentStateName(), "Idle");
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);
}

// A state without a clip reports itself played through (normalized time 1): its exit-time
// transitions leave it on the next update instead of never.
TEST_F(SceneFrameLoopTest, ExitTimeTransitionsLeaveAStateWithoutAClip)
{
    struct Case
    {
        std::shared_ptr<AnimationClip> clip;
        const char* what;
    };
    auto empty = std::make_shared<AnimationClip>();
    empty->length = 0.0f;
    const Case cases[] = {{nullptr, "no clip"}, {empty, "a clip of length 0"}};
    for (const Case& c : cases)
    {
        auto next = std::make_shared<AnimationClip>();
        auto controller = std::make_shared<AnimatorController>();
        controller->AddState("Wait", c.clip);
        controller->AddState("Next", next);
        AnimatorTransition leave;
        leave.fromState = "Wait";
        leave.toState = "Next";
        leave.hasExitTime = true;
        leave.exitTime = 1.0f;
        controller->AddTransition(leave);
        GameObject* go = GameObject::Create("Waiter");
        auto* animator = go->AddComponent<Animator>();
        animator->runtimeAnimatorController = controller;
        animator->Play("Wait");
        EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo().normalizedTime, 1.0f) << c.what;
        animator->Update(0.1f);
        EXPECT_EQ(animator->currentStateName(), "Next") << c.what;
        DestroyImmediate(go);
    }
}

// A step of a speed that is not a number (or not finite) is not taken: the state keeps its time,
// and plays on once the speed is sound again. Played backwards, a looping clip wraps round to its
// end and a clip that does not loop holds at its start; the clip is sampled within 0–1 throughout.
TEST_F(SceneFrameLoopTest, AnimatorSpeedsThatAreNotFiniteOrNegativeKeepTheStateInItsClip)
{
    struct Case
    {
        const char* what;
        bool loop;
        float badSpeed;
        float normalizedAfterBadStep;  // 0.25 into the clip before that step
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"NaN speed, looping", true, nan, 0.25f},
        {"NaN speed", false, nan, 0.25f},
        {"infinite speed, looping", true, inf, 0.25f},
        {"infinite speed", false, -inf, 0.25f},
        {"backwards, looping", true, -1.0f, 0.75f},  // 0.25 − 0.5 wraps to 0.75 of the clip
        {"backwards", false, -1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        auto clip = std::make_shared<AnimationClip>();
        clip->length = 2.0f;
        clip->loop = c.loop;
        std::vector<float> samples;
        clip->sample = [&samples](float t) { samples.push_back(t); };
        auto controller = std::make_shared<AnimatorController>();
        controller->AddState("Spin", clip);
        controller->AddState("Next", std::make_shared<AnimationClip>());
        AnimatorTransition leave;
        leave.fromState = "Spin";
        leave.toState = "Next";
        leave.hasExitTime = true;
        leave.exitTime = c.loop ? 3.0f : 1.0f;
        controller->AddTransition(leave);
        GameObject* go = GameObject::Create("Spinner");
        auto* animator = go->AddComponent<Animator>();
        animator->runtimeAnimatorController = controller;
        animator->Play("Spin");
        animator->Update(0.5f);
        animator->speed = c.badSpeed;
        animator->Update(1.0f);
        const float after = animator->GetCurrentAnimatorStateInfo().normalizedTime;
        EXPECT_NEAR(after - std::floor(after), c.normalizedAfterBadStep, 1e-5f) << c.what;
        for (float t : samples)
            EXPECT_TRUE(t >= 0.0f && t <= 1.0f) << c.what << ": sampled at " << t;
        animator->speed = 1.0f;
        for (int k = 0; k < 8 && animator->currentStateName() == "Spin"; ++k)
            animator->Update(1.0f);
        EXPECT_EQ(animator->currentStateName(), "Next") << c.what;
        DestroyImmediate(go);
    }
}

// An animator given a controller without the state it plays (as a behaviour or handler may give
// it) starts that controller's default state on its next update instead of standing still; one
// that has the state plays on in it.
TEST_F(SceneFrameLoopTest, AnAnimatorGivenAnotherControllerPlaysOnInIt)
{
    auto clip = []
    {
        auto c = std::make_shared<AnimationClip>();
        c->length = 1.0f;
        return c;
    };
    struct Case
    {
        const char* what;
        std::vector<const char*> states;
        const char* stateAfter;
        float normalizedAfter;
    };
    const Case cases[] = {
        {"without the state", {"Rest", "Run"}, "Rest", 0.25f},
        {"with the state", {"Rest", "Wave"}, "Wave", 0.75f},
    };
    for (const Case& c : cases)
    {
        auto first = std::make_shared<AnimatorController>();
        first->AddState("Idle", clip());
        first->AddState("Wave", clip());
        auto second = std::make_shared<AnimatorController>();
        std::vector<std::string> entered;
        for (const char* name : c.states)
        {
            second->AddState(name, clip());
            second->behaviours[name].onStateEnter = [&entered, name](int) { entered.push_back(name); };
        }
        GameObject* go = GameObject::Create("Figure");
        auto* animator = go->AddComponent<Animator>();
        animator->runtimeAnimatorController = first;
        animator->Play("Wave");
        animator->Update(0.5f);
        animator->runtimeAnimatorController = second;
        animator->Update(0.25f);
        EXPECT_EQ(animator->currentStateName(), c.stateAfter) << c.what;
        EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo().normalizedTime, c.normalizedAfter) << c.what;
        EXPECT_EQ(entered, std::string(c.stateAfter) == "Rest" ? std::vector<std::string>{"Rest"}
                                                               : std::vector<std::string>{})
            << c.what;
        DestroyImmediate(go);
    }
}

// A clip's sampling callback may swap its own clip away (an override controller that held the
// only reference to it): the animator keeps the clip alive until the callback returns, and its
// update goes on with the clip it sampled.
TEST_F(SceneFrameLoopTest, ASamplingCallbackMaySwapItsOwnClipAway)
{
    auto base = std::make_shared<AnimationClip>();
    base->length = 1.0f;
    auto baseController = std::make_shared<AnimatorController>();
    baseController->AddState("Wave", base);
    auto overrides = std::make_shared<AnimatorOverrideController>(baseController);
    auto later = std::make_shared<AnimationClip>();
    later->length = 1.0f;
    auto samples = std::make_shared<std::vector<std::string>>();
    later->sample = [samples](float) { samples->push_back("later"); };
    std::weak_ptr<AnimationClip> firstRef;
    {
        auto first = std::make_shared<AnimationClip>();
        first->length = 1.0f;
        first->sample = [samples, overrides, base, later, name = std::string("first")](float)
        {
            if (samples->size() == 1)
                overrides->ApplyOverrides({{base, later}});
            samples->push_back(name);
        };
        overrides->ApplyOverrides({{base, first}});
        firstRef = first;
    }
    GameObject* go = GameObject::Create("Figure");
    auto* animator = go->AddComponent<Animator>();
    animator->runtimeAnimatorController = overrides;
    animator->Play("Wave");
    animator->Update(0.25f);
    EXPECT_TRUE(firstRef.expired());
    animator->Update(0.25f);
    EXPECT_EQ(*samples, (std::vector<std::string>{"first", "first", "later"}));
    DestroyImmediate(go);
}

// An exit behaviour may add states to its controller (which moves the states it holds): the state
// being entered is the one asked for, with its clip.
TEST_F(SceneFrameLoopTest, AnExitBehaviourMayAddStatesToItsController)
{
    auto controller = std::make_shared<AnimatorController>();
    auto idle = std::make_shared<AnimationClip>();
    auto wave = std::make_shared<AnimationClip>();
    wave->length = 2.0f;
    std::vector<float> waveSamples;
    wave->sample = [&waveSamples](float t) { waveSamples.push_back(t); };
    controller->AddState("Idle", idle);
    controller->AddState("Wave with a name too long for the short string", wave);
    // The behaviour is held by the controller: it names it without holding it (no cycle).
    controller->behaviours["Idle"].onStateExit = [states = controller.get()](int)
    {
        for (int k = 0; k < 64; ++k)
            states->AddState("Extra " + std::to_string(k) + " with a name too long for the short string",
                             std::make_shared<AnimationClip>());
    };
    GameObject* go = GameObject::Create("Figure");
    auto* animator = go->AddComponent<Animator>();
    animator->runtimeAnimatorController = controller;
    animator->Play("Idle");
    animator->Play("Wave with a name too long for the short string", 0, 0.5f);
    EXPECT_EQ(animator->currentStateName(), "Wave with a name too long for the short string");
    EXPECT_EQ(waveSamples, std::vector<float>{0.5f});
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo().length, 2.0f);
    DestroyImmediate(go);
}

// A state behaviour that removes itself from its controller (one that runs once) or puts another
// in its place runs on to its end with what it holds: the animator calls its own copy of it.
TEST_F(SceneFrameLoopTest, AStateBehaviourThatRemovesItselfRunsOnWithWhatItHolds)
{
    enum class Hook
    {
        Enter,
        Update,
        Exit
    };
    struct Case
    {
        const char* what;
        Hook hook;
        bool replace;  // puts an empty behaviour in its place instead of removing it
    };
    const Case cases[] = {
        {"enter, removed", Hook::Enter, false},
        {"enter, replaced", Hook::Enter, true},
        {"update, removed", Hook::Update, false},
        {"exit, removed", Hook::Exit, false},
    };
    for (const Case& c : cases)
    {
        // Tells whether what the behaviour holds is still there when it reads it.
        struct Held
        {
            bool* alive;
            ~Held() { *alive = false; }
        };
        bool alive = true;
        bool ran = false;
        bool heldWhileRunning = false;
        auto controller = std::make_shared<AnimatorController>();
        controller->AddState("Idle", std::make_shared<AnimationClip>());
        controller->AddState("Wave", std::make_shared<AnimationClip>());
        AnimatorController* owner = controller.get();
        {
            auto held = std::make_shared<Held>(Held{&alive});
            alive = true;  // the temporary it was made from is gone
            auto once = [owner, held, &c, &ran, &heldWhileRunning]
            {
                if (c.replace)
                    owner->behaviours["Wave"] = StateMachineBehaviour{};
                else
                    owner->behaviours.erase("Wave");
                ran = true;
                heldWhileRunning = *held->alive;
            };
            StateMachineBehaviour& behaviour = controller->behaviours["Wave"];
            if (c.hook == Hook::Enter)
                behaviour.onStateEnter = [once](int) { once(); };
            else if (c.hook == Hook::Update)
                behaviour.onStateUpdate = [once](int, float) { once(); };
            else
                behaviour.onStateExit = [once](int) { once(); };
        }
        GameObject* go = GameObject::Create("Figure");
        auto* animator = go->AddComponent<Animator>();
        animator->runtimeAnimatorController = controller;
        animator->Play("Wave");
        animator->Update(0.1f);
        animator->Play("Idle");
        EXPECT_TRUE(ran) << c.what;
        EXPECT_TRUE(heldWhileRunning) << c.what;
        EXPECT_FALSE(alive) << c.what << ": released once it returned";
        EXPECT_EQ(animator->currentStateName(), "Idle") << c.what;
        DestroyImmediate(go);
    }
}

// A state whose clip is swapped while it plays (an override applied by a behaviour or the driver)
// plays on from the same point of its new clip: the seconds it played do not pass loops of a
// shorter clip that never played, end a clip that does not loop before its time, or fire again
// the events of a longer one that lie behind that point.
TEST_F(SceneFrameLoopTest, AClipSwappedWhileItsStatePlaysPlaysOnFromTheSamePoint)
{
    struct Case
    {
        const char* what;
        bool loop;
        float length;
        float swappedLength;
    };
    const Case cases[] = {
        {"looping, to a shorter clip", true, 2.0f, 0.4f},
        {"looping, to a longer clip", true, 1.0f, 4.0f},
        {"not looping, to a shorter clip", false, 2.0f, 0.5f},
        {"not looping, to a longer clip", false, 1.0f, 4.0f},
    };
    for (const Case& c : cases)
    {
        auto original = std::make_shared<AnimationClip>();
        original->length = c.length;
        original->loop = c.loop;
        auto swapped = std::make_shared<AnimationClip>();
        swapped->length = c.swappedLength;
        swapped->loop = c.loop;
        swapped->AddEvent({0.25f * c.swappedLength, "Passed", ""});  // behind the point it plays on from
        auto base = std::make_shared<AnimatorController>();
        base->AddState("Wave", original);
        base->AddState("Idle", std::make_shared<AnimationClip>());
        base->AddTransition({"Wave", "Idle", "", true, 1.0f});
        auto controller = std::make_shared<AnimatorOverrideController>(base);
        GameObject* go = GameObject::Create("Figure");
        auto* receiver = go->AddComponent<CountingReceiver>();
        auto* animator = go->AddComponent<Animator>();
        animator->runtimeAnimatorController = controller;
        animator->Play("Wave");
        animator->Update(0.5f * c.length);
        controller->ApplyOverrides({{original, swapped}});
        EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo().normalizedTime, 0.5f, 1e-5f) << c.what;
        animator->Update(0.1f * c.swappedLength);
        EXPECT_EQ(animator->currentStateName(), "Wave") << c.what;
        EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo().normalizedTime, 0.6f, 1e-5f) << c.what;
        EXPECT_EQ(receiver->calls, 0) << c.what;
        animator->Update(0.7f * c.swappedLength);  // past the end
        EXPECT_EQ(receiver->calls, c.loop ? 1 : 0) << c.what;
        EXPECT_EQ(animator->currentStateName(), "Idle") << c.what;
        DestroyImmediate(go);
    }
}

// A state played at a normalized time past its first loop: a looping clip starts that far into the
// loop it lands in (the loops before count as played, the events before that point of the loop
// are not passed), a clip that does not loop rests at its end; either is sampled within 0-1. A
// time that is not finite starts the clip at 0 (an endless one would pass loops without end).
TEST_F(SceneFrameLoopTest, AStatePlayedPastItsFirstLoopStartsInTheLoopItLandsIn)
{
    struct Case
    {
        const char* what;
        bool loop;
        float playedAt;
        float normalizedAfter;  // after a tenth of the clip
        float firstSample;
        int events;  // of the one at 0.2
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"looping, in its second loop", true, 1.5f, 1.6f, 0.5f, 0},
        {"looping, at its third loop's start", true, 2.0f, 2.1f, 0.0f, 0},
        {"looping, before its event", true, 1.15f, 1.25f, 0.15f, 1},
        {"not looping", false, 1.5f, 1.6f, 1.0f, 0},
        {"looping, endless time", true, inf, 0.1f, 0.0f, 0},
        {"not looping, endless time", false, inf, 0.1f, 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        auto clip = std::make_shared<AnimationClip>();
        clip->length = 2.0f;
        clip->loop = c.loop;
        clip->AddEvent({0.4f, "Step", ""});
        std::vector<float> samples;
        clip->sample = [&samples](float t) { samples.push_back(t); };
        auto controller = std::make_shared<AnimatorController>();
        controller->AddState("Walk", clip);
        GameObject* go = GameObject::Create("Walker");
        auto* receiver = go->AddComponent<CountingReceiver>();
        auto* animator = go->AddComponent<Animator>();
        animator->runtimeAnimatorController = controller;
        animator->Play("Walk", 0, c.playedAt);
        animator->Update(0.2f);
        EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo().normalizedTime, c.normalizedAfter, 1e-5f)
            << c.what;
        EXPECT_EQ(receiver->calls, c.events) << c.what;
        ASSERT_FALSE(samples.empty()) << c.what;
        EXPECT_FLOAT_EQ(samples.front(), c.firstSample) << c.what;
        for (float t : samples)
            EXPECT_TRUE(t >= 0.0f && t <= 1.0f) << c.what << ": sampled at " << t;
        DestroyImmediate(go);
    }
}

// A looping state played at a time past the loops it can count holds that count as it plays on
// loop after loop, instead of the count running over into a negative normalized time.
TEST_F(SceneFrameLoopTest, ALoopingStatePastTheLoopsItCountsPlaysOn)
{
    auto clip = std::make_shared<AnimationClip>();
    clip->length = 1.0f;
    clip->loop = true;
    auto controller = std::make_shared<AnimatorController>();
    controller->AddState("Spin", clip);
    GameObject* go = GameObject::Create("Spinner");
    auto* animator = go->AddComponent<Animator>();
    animator->runtimeAnimatorController = controller;
    animator->Play("Spin", 0, 3.0e9f);
    float before = animator->GetCurrentAnimatorStateInfo().normalizedTime;
    for (const float step : {0.5f, 0.75f, 2.5f})
    {
        animator->Update(step);
        const float now = animator->GetCurrentAnimatorStateInfo().normalizedTime;
        EXPECT_GE(now, before) << "after a step of " << step;
        before = now;
    }
    EXPECT_GE(before, 2.0e9f);
}

// An exit behaviour that gives the animator another controller ends the entry it runs for: the
// state asked for belonged to the controller left, whose enter behaviour does not run, and the
// animator goes on with the new controller (its default state, or the state it plays when that
// one has it) at its next update, with that state's enter behaviour.
TEST_F(SceneFrameLoopTest, AnExitBehaviourThatSwapsTheControllerEndsTheEntry)
{
    auto clip = std::make_shared<AnimationClip>();
    auto left = std::make_shared<AnimatorController>();
    left->AddState("Idle", clip);
    left->AddState("Wave", clip);
    auto given = std::make_shared<AnimatorController>();
    given->AddState("Rest", clip);
    given->AddState("Wave", clip);
    std::vector<std::string> entered;
    GameObject* go = GameObject::Create("Figure");
    auto* animator = go->AddComponent<Animator>();
    left->behaviours["Idle"].onStateExit = [&](int) { animator->runtimeAnimatorController = given; };
    left->behaviours["Wave"].onStateEnter = [&](int) { entered.push_back("left Wave"); };
    given->behaviours["Wave"].onStateEnter = [&](int) { entered.push_back("given Wave"); };
    given->behaviours["Rest"].onStateEnter = [&](int) { entered.push_back("given Rest"); };
    animator->runtimeAnimatorController = left;
    animator->Play("Idle");
    animator->Play("Wave");
    EXPECT_TRUE(entered.empty());
    animator->Update(0.1f);
    EXPECT_EQ(entered, (std::vector<std::string>{"given Rest"}));
    EXPECT_EQ(animator->currentStateName(), "Rest");
    DestroyImmediate(go);
}

// A sampling callback that plays another state as its state is entered (or gives the animator
// another controller) ends that entry: the state left neither poses its rig over the new one nor
// runs its enter behaviour after its exit behaviour.
TEST_F(SceneFrameLoopTest, ASamplingCallbackThatLeavesTheStateOnEntryEndsTheEntry)
{
    for (const bool swapController : {false, true})
    {
        SCOPED_TRACE(swapController ? "another controller" : "another state");
        auto rest = std::make_shared<AnimationClip>();
        auto jump = std::make_shared<AnimationClip>();
        jump->curves.push_back(BoneCurve{"", {0.0f}, {Vector3(5.0f, 0.0f, 0.0f)}, {}});
        auto controller = std::make_shared<AnimatorController>();
        controller->AddState("Rest", rest);
        controller->AddState("Jump", jump);
        auto given = std::make_shared<AnimatorController>();
        given->AddState("Rest", rest);
        std::vector<std::string> log;
        GameObject* go = GameObject::Create("Figure");
        auto* animator = go->AddComponent<Animator>();
        jump->sample = [&](float)
        {
            if (swapController)
                animator->runtimeAnimatorController = given;
            else
                animator->Play("Rest");
        };
        for (const char* name : {"Rest", "Jump"})
        {
            const std::string state = name;
            controller->behaviours[state].onStateEnter = [&log, state](int)
            { log.push_back("enter " + state); };
            controller->behaviours[state].onStateExit = [&log, state](int)
            { log.push_back("exit " + state); };
        }
        animator->runtimeAnimatorController = controller;
        animator->Play("Rest");
        log.clear();
        animator->Play("Jump");
        if (swapController)
        {
            EXPECT_EQ(log, (std::vector<std::string>{"exit Rest"}));
        }
        else
        {
            EXPECT_EQ(log, (std::vector<std::string>{"exit Rest", "exit Jump", "enter Rest"}));
            EXPECT_EQ(animator->currentStateName(), "Rest");
        }
        EXPECT_FLOAT_EQ(go->transform()->localPosition().x, 0.0f);
        DestroyImmediate(go);
    }
}

// StopPlayback leaves the playback of a recording, which this animator never records: the animator
// goes on in its live state, taking the triggers set afterwards (a toggle stops playback, then sets
// the trigger of the side it shows) and passing its clip's events.
TEST_F(SceneFrameLoopTest, AnAnimatorGoesOnLiveAfterStopPlayback)
{
    struct Catcher : Component, IAnimationEventReceiver
    {
        int events = 0;
        void OnAnimationEvent(const std::string&, const AnimationEvent&) override { ++events; }
    };
    auto off = std::make_shared<AnimationClip>();
    auto on = std::make_shared<AnimationClip>();
    AnimationEvent shown;
    shown.time = 0.5f;
    shown.functionName = "Shown";
    on->AddEvent(shown);
    auto controller = std::make_shared<AnimatorController>();
    controller->AddState("Off", off);
    controller->AddState("On", on);
    controller->AddParameter("ButtonOn", AnimatorControllerParameterType::Trigger);
    AnimatorTransition toOn;
    toOn.toState = "On";
    toOn.trigger = "ButtonOn";
    controller->AddTransition(toOn);
    GameObject* go = GameObject::Create("Toggle");
    auto* catcher = go->AddComponent<Catcher>();
    auto* animator = go->AddComponent<Animator>();
    animator->runtimeAnimatorController = controller;
    animator->Update(0.1f);
    animator->StopPlayback();
    animator->SetTrigger("ButtonOn");
    animator->Update(0.1f);
    EXPECT_EQ(animator->currentStateName(), "On");
    animator->Update(0.5f);
    EXPECT_EQ(catcher->events, 1);
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo().normalizedTime, 0.6f);
    DestroyImmediate(go);
}
