// Input without response through its own control: scripted touches on the surface become counted
// taps and swipes, the event built from them, the surface's moves and replacement.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "designsystem/AreaRegistration.h"
#include "engine/core/PlayerLoop.h"
#include "engine/scene/graphics/GraphicsResources.h"
#include "engine/scene/input/Input.h"
#include "engine/scene/systems/SceneSystems.h"
#include "engine/scene/ui/EventSystem.h"
#include "instructions/AreaRegistration.h"
#include "modelsdk/AreaRegistration.h"
#include "modelsdk/Utils/DeviceFacts.h"
#include "platform/agents-framework/AreaRegistration.h"
#include "platform/agents/AreaRegistration.h"
#include "platform/agents/TrackingTouchEvents/TrackingTouchEventsPresentation.h"
#include "platform/directing/AreaRegistration.h"
#include "testing/AgentFakes.h"
#include "testing/AreaRegistration.h"
#include "testing/SceneFixture.h"

ZORV_TEST_REGISTER_AREAS(&Engine::RegisterGraphicsResources, &VEXO::QUIBLib::RegisterInstructionTypes,
                         &VEXO::ModelSDK::RegisterModelSdkTypes, &ZORVPlatform::RegisterAgentsFramework,
                         &Mosskit::RegisterDesignSystem, &ZORVPlatform::RegisterDirecting,
                         &ZORVPlatform::RegisterPlatformAgents)

using namespace ZORVPlatform::Agents::TrackingTouchEvents;

using Type = GestureInputData::InputType;

namespace
{

class TrackingTouchEventsTest : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        Engine::PlayerLoop::Reset(true);
        Engine::InstallSceneSystems();
        CreateAgent();
        cm = VEXO::Base::DeviceUtils::ScreenPixelsPerCm();
    }
    void CreateAgent()
    {
        auto* root = Engine::Instantiate(Engine::Resources::LoadTemplate(TrackingTouchEventsPresentation::TemplatePath));
        view = root->GetComponent<TrackingTouchEventsPresentation>();
        control = ZORVPlatform::PAC::MakeControl<TrackingTouchEventsControl>(
            view, std::make_unique<TrackingTouchEventsAbstraction>(), &parent);
        control->ReceivedInput.Add([this] { ++received; });
    }
    void TearDown() override
    {
        if (control)
            control->Dispose();
        control.reset();
        SceneFixture::TearDown();
        Engine::UninstallSceneSystems();
        Engine::PlayerLoop::Reset(true);
    }
    /// A press and release in place, `t` seconds in (apart enough to be no double tap).
    static void Tap(ZORVPlatform::Gesture::GestureInputField& field, float t)
    {
        field.TouchEvent.Invoke(GestureInputData({100, 100}, {}, 0, Type::PointerDown, t));
        field.TouchEvent.Invoke(GestureInputData({100, 100}, {}, 0, Type::PointerUp, t));
    }
    /// A one-finger drag of two centimetres.
    void Swipe(ZORVPlatform::Gesture::GestureInputField& field, float t)
    {
        const float d = 2.0f * cm;
        field.TouchEvent.Invoke(GestureInputData({100, 100}, {}, 0, Type::PointerDown, t));
        field.TouchEvent.Invoke(GestureInputData({100 + d, 100}, {d, 0}, 0, Type::Drag, t + 0.02f));
        field.TouchEvent.Invoke(GestureInputData({100 + d, 100}, {}, 0, Type::PointerUp, t + 0.04f));
    }

    ZorvTesting::RecordingParent parent;
    TrackingTouchEventsPresentation* view = nullptr;
    std::unique_ptr<TrackingTouchEventsControl> control;
    int received = 0;
    float cm = 0;
};

TEST_F(TrackingTouchEventsTest, ScriptedTapsAndSwipesAreCountedAndBecomeTheEvent)
{
    auto& field = *view->_panelInputField;
    Tap(field, 1.0f);
    Swipe(field, 2.0f);
    Tap(field, 3.0f);
    Tap(field, 4.0f);
    // A double tap counts its first tap only, as a tap; pinches and pans are not counted.
    Tap(field, 5.0f);
    Tap(field, 5.2f);
    EXPECT_EQ(control->GetNumberOfTaps(), 5);
    EXPECT_EQ(control->GetNumberOfSwipes(), 1);
    EXPECT_EQ(received, 6);

    auto event = control->TakeInputWithoutResponse("main", "path", "step 3",
                                                   SequencesContext({"CameraTransition", "BrickTransition"}));
    EXPECT_EQ(event->Context, "Sequences: CameraTransition BrickTransition ");
    EXPECT_EQ(event->TapCount, 5);
    EXPECT_EQ(event->SwipeCount, 1);
    EXPECT_EQ(event->StepName, "step 3");
    EXPECT_EQ(SequencesContext({}), "Sequences: ");
    EXPECT_EQ(control->GetNumberOfTaps(), 0) << "taken: the counts start again";
    control->RestartTrackingEvents();
    control->RestartTrackingEvents();
    EXPECT_EQ(control->GetNumberOfSwipes(), 0);
    EXPECT_TRUE(parent.events.empty()) << "the owner reports, not the agent";
}

TEST_F(TrackingTouchEventsTest, FingersOnTheScreenCountOneFingerTapsAndSwipesOnly)
{
    // Real touches through the event system onto the surface, a frame per row. Two fingers
    // moving at once (a pinch or a pan) count nothing, in whatever order they lift.
    Engine::GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
    struct Finger
    {
        int id;
        Engine::TouchPhase phase;
        Engine::Vector2 at;
    };
    using Frame = std::vector<Finger>;
    using P = Engine::TouchPhase;
    const Engine::Vector2 c{960, 540};
    const auto at = [&](float xCm, float yCm) { return Engine::Vector2{c.x + xCm * cm, c.y + yCm * cm}; };
    // Finger `id` from `from` by `step` (centimetres) a frame, `moves` frames.
    const auto drag = [&](int id, Engine::Vector2 from, Engine::Vector2 step, int moves)
    {
        std::vector<Frame> frames{{{id, P::Began, at(from.x, from.y)}}};
        for (int i = 1; i <= moves; ++i)
            frames.push_back({{id, P::Moved, at(from.x + step.x * i, from.y + step.y * i)}});
        return frames;
    };
    // Both fingers down, then moving by their steps in the same frames; `lift` is the order the
    // fingers lift in, a frame each (both in one frame when empty).
    const auto twoFingers = [&](Engine::Vector2 step0, Engine::Vector2 step1, std::vector<int> lift)
    {
        std::vector<Frame> frames{{{0, P::Began, at(-1, 0)}}, {{1, P::Began, at(1, 0)}}};
        Engine::Vector2 p0 = at(-1, 0), p1 = at(1, 0);
        for (int i = 0; i < 6; ++i)
        {
            p0 = {p0.x + step0.x * cm, p0.y + step0.y * cm};
            p1 = {p1.x + step1.x * cm, p1.y + step1.y * cm};
            frames.push_back({{0, P::Moved, p0}, {1, P::Moved, p1}});
        }
        if (lift.empty())
            frames.push_back({{0, P::Ended, p0}, {1, P::Ended, p1}});
        for (int id : lift)
            frames.push_back({{id, P::Ended, id == 0 ? p0 : p1}});
        return frames;
    };
    const auto then = [](std::vector<Frame> frames, const std::vector<Frame>& more)
    {
        frames.insert(frames.end(), more.begin(), more.end());
        return frames;
    };

    const std::vector<Frame> tap{{{0, P::Began, c}}, {}, {{0, P::Ended, c}}};
    const std::vector<Frame> swipe = then(drag(0, {0, 0}, {0.5f, 0}, 4), {{{0, P::Ended, at(2, 0)}}});
    const std::vector<Frame> restingSwipe =
        then(drag(0, {0, 0}, {0.5f, 0}, 4),
             {{{0, P::Stationary, at(2, 0)}}, {{0, P::Stationary, at(2, 0)}}, {{0, P::Ended, at(2, 0)}}});
    const std::vector<Frame> pinchOut = twoFingers({-0.2f, 0}, {0.2f, 0}, {1, 0});
    const std::vector<Frame> pinchIn = twoFingers({0.1f, 0}, {-0.1f, 0}, {0, 1});
    const std::vector<Frame> pinchLiftTogether = twoFingers({-0.2f, 0}, {0.2f, 0}, {});
    const std::vector<Frame> pan = twoFingers({0, 0.3f}, {0, 0.3f}, {1, 0});
    // The second finger lifts and the first drags on alone before it lifts.
    std::vector<Frame> pinchThenDrag = twoFingers({-0.2f, 0}, {0.2f, 0}, {1});
    for (int i = 1; i <= 3; ++i)
        pinchThenDrag.push_back({{0, P::Moved, at(-2.2f, 0.5f * i)}});
    pinchThenDrag.push_back({{0, P::Ended, at(-2.2f, 1.5f)}});

    struct Case
    {
        const char* name;
        std::vector<Frame> frames;
        int taps;
        int swipes;
    };
    const Case cases[] = {
        {"tap", tap, 1, 0},
        {"2 cm drag", swipe, 0, 1},
        {"drag that rests before it lifts", restingSwipe, 0, 1},
        {"pinch out, second finger lifts first", pinchOut, 0, 0},
        {"pinch in, first finger lifts first", pinchIn, 0, 0},
        {"pinch, both fingers lift together", pinchLiftTogether, 0, 0},
        {"two-finger pan", pan, 0, 0},
        {"pinch, then the first finger drags alone", pinchThenDrag, 0, 0},
        {"a tap after a pinch", then(pinchOut, tap), 1, 0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        control->RestartTrackingEvents();
        received = 0;
        for (const Frame& frame : test.frames)
        {
            for (const Finger& finger : frame)
                Engine::Input::InjectTouch(finger.id, finger.phase, finger.at);
            Engine::PlayerLoop::Instance().RunFrames(1, 1.0f / 60.0f);
        }
        // Apart enough from the next case's touches to be no double tap.
        Engine::PlayerLoop::Instance().RunFrames(60, 1.0f / 60.0f);
        EXPECT_EQ(control->GetNumberOfTaps(), test.taps);
        EXPECT_EQ(control->GetNumberOfSwipes(), test.swipes);
        EXPECT_EQ(received, test.taps + test.swipes);
    }
}

// Fingers that lift while the surface is hidden are never released on it (the event system reaches
// active objects only): hiding it ends their touch, so once shown again one-finger taps and swipes
// count as before.
TEST_F(TrackingTouchEventsTest, FingersLiftedWhileTheSurfaceIsHiddenDoNotStopTheCounting)
{
    Engine::GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
    using P = Engine::TouchPhase;
    const Engine::Vector2 c{960, 540};
    const auto at = [&](float xCm, float yCm) { return Engine::Vector2{c.x + xCm * cm, c.y + yCm * cm}; };
    const auto frame = [](std::vector<std::pair<int, std::pair<P, Engine::Vector2>>> fingers)
    {
        for (const auto& [id, touch] : fingers)
            Engine::Input::InjectTouch(id, touch.first, touch.second);
        Engine::PlayerLoop::Instance().RunFrames(1, 1.0f / 60.0f);
    };
    for (const bool pinching : {true, false})
    {
        SCOPED_TRACE(pinching ? "two fingers pinching" : "one finger resting");
        control->RestartTrackingEvents();
        frame({{0, {P::Began, at(-1, 0)}}});
        if (pinching)
        {
            frame({{1, {P::Began, at(1, 0)}}});
            for (int i = 1; i <= 4; ++i)
                frame({{0, {P::Moved, at(-1.0f - 0.2f * i, 0)}}, {1, {P::Moved, at(1.0f + 0.2f * i, 0)}}});
        }
        control->Hide(nullptr);
        if (pinching)
            frame({{0, {P::Ended, at(-1.8f, 0)}}, {1, {P::Ended, at(1.8f, 0)}}});
        else
            frame({{0, {P::Ended, at(-1, 0)}}});
        control->Show(nullptr);
        EXPECT_EQ(control->GetNumberOfTaps(), 0) << "hiding the surface under a finger is no tap";

        frame({{0, {P::Began, c}}});
        for (int i = 1; i <= 4; ++i)
            frame({{0, {P::Moved, at(0.5f * i, 0)}}});
        frame({{0, {P::Ended, at(2, 0)}}});
        Engine::PlayerLoop::Instance().RunFrames(60, 1.0f / 60.0f);
        frame({{0, {P::Began, c}}});
        frame({{0, {P::Ended, c}}});
        Engine::PlayerLoop::Instance().RunFrames(60, 1.0f / 60.0f);
        EXPECT_EQ(control->GetNumberOfSwipes(), 1);
        EXPECT_EQ(control->GetNumberOfTaps(), 1);
    }
}

TEST_F(TrackingTouchEventsTest, TheSurfaceMovesHidesAndCanBeReplaced)
{
    control->Hide(nullptr);
    EXPECT_FALSE(view->_panelInputField->gameObject()->activeSelf());
    int shown = 0;
    control->Show([&] { ++shown; });
    EXPECT_TRUE(view->_panelInputField->gameObject()->activeSelf());
    EXPECT_EQ(shown, 1);

    Engine::GameObject* host = Engine::GameObject::CreateUI("Host");
    Engine::GameObject::CreateUI("Sibling", host->transform());
    control->ReparentPanelInputField(host->GetComponent<Engine::RectTransform>());
    auto* rect = view->_panelInputField->GetComponent<Engine::RectTransform>();
    EXPECT_EQ(rect->parent(), host->transform());
    EXPECT_EQ(rect->GetSiblingIndex(), 0) << "behind its siblings";
    EXPECT_EQ(rect->offsetMin(), (Engine::Vector2{0, 0}));
    EXPECT_EQ(rect->offsetMax(), (Engine::Vector2{0, 0}));

    auto* own = view->_panelInputField;
    Engine::GameObject* other = Engine::GameObject::CreateUI("OtherSurface");
    auto* replacement = other->AddComponent<ZORVPlatform::Gesture::GestureInputField>();
    control->OverrideGestureInputField(replacement);
    Tap(*own, 1.0f);
    EXPECT_EQ(control->GetNumberOfTaps(), 0) << "the replaced surface is no longer heard";
    Tap(*replacement, 2.0f);
    EXPECT_EQ(control->GetNumberOfTaps(), 1);
    Engine::PlayerLoop::Instance().RunFrames(1, 0.02f);
    EXPECT_EQ(view->_panelInputField, replacement);
}

TEST_F(TrackingTouchEventsTest, AReplacementSurfaceThatOutlivesTheAgentNoLongerReachesIt)
{
    // Another agent's surface (the 3D view's, say) stays when this agent goes.
    Engine::GameObject* other = Engine::GameObject::CreateUI("OtherSurface");
    auto* replacement = other->AddComponent<ZORVPlatform::Gesture::GestureInputField>();
    control->OverrideGestureInputField(replacement);
    Tap(*replacement, 1.0f);
    EXPECT_EQ(control->GetNumberOfTaps(), 1);

    control->Dispose();
    control.reset();
    Engine::PlayerLoop::Instance().RunFrames(1, 0.02f);
    ASSERT_EQ(Engine::GameObject::FindObjectsOfType<TrackingTouchEventsPresentation>(true).size(), 0u);
    EXPECT_TRUE(replacement->TouchEvent.Empty()) << "the destroyed view left its handler on the surface";
    Tap(*replacement, 2.0f);
}

TEST_F(TrackingTouchEventsTest, TouchesInTheFrameTheAgentGoesReachNoFreedControl)
{
    // The view lasts until the end of the frame of the disposal and still hears its surface (its
    // own, or one handed over); the control may already be freed by then.
    for (const bool replaced : {false, true})
    {
        SCOPED_TRACE(replaced ? "replacement" : "own surface");
        if (!control)
            CreateAgent();
        ZORVPlatform::Gesture::GestureInputField* surface = view->_panelInputField;
        if (replaced)
        {
            surface = Engine::GameObject::CreateUI("OtherSurface")
                          ->AddComponent<ZORVPlatform::Gesture::GestureInputField>();
            control->OverrideGestureInputField(surface);
        }
        control->Dispose();
        ASSERT_TRUE(Engine::IsAlive(view->gameObject())) << "the view goes at the end of the frame";
        EXPECT_TRUE(view->PanelTouchEvent.Empty()) << "the view still calls into the disposed control";
        control.reset();
        Tap(*surface, 1.0f);
        Engine::PlayerLoop::Instance().RunFrames(1, 0.02f);
    }
}

TEST_F(TrackingTouchEventsTest, ItsOwnSurfaceMovedUnderAnotherParentGoesWithTheAgent)
{
    // The surface is transparent but takes every touch that lands on it: left under a parent that
    // stays, it would keep catching the touches meant for what lies behind it after the agent is
    // gone. Another agent's surface handed over stays.
    Engine::GameObject* host = Engine::GameObject::CreateUI("Host");
    control->ReparentPanelInputField(host->GetComponent<Engine::RectTransform>());
    ASSERT_EQ(host->transform()->childCount(), 1);
    control->Dispose();
    control.reset();
    Engine::PlayerLoop::Instance().RunFrames(1, 0.02f);
    EXPECT_EQ(host->transform()->childCount(), 0) << "the agent's surface outlived it";

    CreateAgent();
    Engine::GameObject* other = Engine::GameObject::CreateUI("OtherSurface", host->transform());
    auto* replacement = other->AddComponent<ZORVPlatform::Gesture::GestureInputField>();
    control->OverrideGestureInputField(replacement);
    control->ReparentPanelInputField(host->GetComponent<Engine::RectTransform>());
    control->Dispose();
    control.reset();
    Engine::PlayerLoop::Instance().RunFrames(1, 0.02f);
    EXPECT_TRUE(Engine::IsAlive(other)) << "a surface handed over belongs to its own agent";

    // The view and the parent its surface moved under going in one frame.
    CreateAgent();
    Engine::GameObject* overlay = Engine::GameObject::CreateUI("Overlay", host->transform());
    control->ReparentPanelInputField(overlay->GetComponent<Engine::RectTransform>());
    view->transform()->SetParent(host->transform(), false);
    control->Dispose();
    control.reset();
    Engine::Destroy(host);
    Engine::PlayerLoop::Instance().RunFrames(1, 0.02f);
    EXPECT_TRUE(
        Engine::GameObject::FindObjectsOfType<ZORVPlatform::Gesture::GestureInputField>(true).empty());
}

TEST_F(TrackingTouchEventsTest, ASurfaceThatGoesFirstIsNoLongerTouched)
{
    // Another agent's surface (the 3D view's, say) that goes with its agent while this one stays,
    // then its own surface moved under a parent that goes.
    const auto ownMoved = [&]
    {
        Engine::GameObject* parentThatGoes = Engine::GameObject::CreateUI("Overlay");
        control->ReparentPanelInputField(parentThatGoes->GetComponent<Engine::RectTransform>());
        return parentThatGoes;
    };
    const auto replaced = [&]
    {
        Engine::GameObject* other = Engine::GameObject::CreateUI("OtherSurface");
        control->OverrideGestureInputField(other->AddComponent<ZORVPlatform::Gesture::GestureInputField>());
        return other;
    };
    for (const auto& [name, make] :
         {std::pair{"replacement", std::function<Engine::GameObject*()>(replaced)},
          std::pair{"own surface moved", std::function<Engine::GameObject*()>(ownMoved)}})
    {
        SCOPED_TRACE(name);
        Engine::Destroy(make());
        Engine::PlayerLoop::Instance().RunFrames(1, 0.02f);
        Engine::GameObject* host = Engine::GameObject::CreateUI("Host");
        control->Hide(nullptr);
        control->Show(nullptr);
        control->ReparentPanelInputField(host->GetComponent<Engine::RectTransform>());
        EXPECT_EQ(host->transform()->childCount(), 0) << "a destroyed surface was moved";
    }

    // A surface handed over later is heard as before.
    Engine::GameObject* next = Engine::GameObject::CreateUI("NextSurface");
    auto* replacement = next->AddComponent<ZORVPlatform::Gesture::GestureInputField>();
    control->OverrideGestureInputField(replacement);
    Tap(*replacement, 1.0f);
    EXPECT_EQ(control->GetNumberOfTaps(), 1);
    control->Hide(nullptr);
    EXPECT_FALSE(next->activeSelf());
}

}  // namespace

TEST_F(TrackingTouchEventsTest, AnOwnerThatDisposesTheAgentOnItsInputFreesNothingStillInUse)
{
    // The owner may report and close the agent as soon as it hears a touch: the recognizer that
    // raised the tap or the swipe is still inside its own call then.
    for (const bool swipe : {false, true})
    {
        SCOPED_TRACE(swipe ? "swipe" : "tap");
        if (!control)
            CreateAgent();
        auto& field = *view->_panelInputField;
        int heard = 0;
        control->ReceivedInput.Add(
            [&]
            {
                ++heard;
                control->Dispose();
            });
        swipe ? Swipe(field, 1.0f) : Tap(field, 1.0f);
        EXPECT_EQ(heard, 1);
        Tap(field, 3.0f);
        Swipe(field, 5.0f);
        EXPECT_EQ(heard, 1) << "a disposed agent still heard its surface";
        control.reset();
        Engine::PlayerLoop::Instance().RunFrames(1, 0.02f);
    }
}
