#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "designsystem/Gesture/GestureInputField.h"
#include "designsystem/Gesture/GestureStates.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/device/Screen.h"
#include "modelsdk/Bundles/GeometryUtils.h"
#include "platform/agents/StepView/StepViewEventArguments.h"
#include "platform/agents/StepVisualizer/DebugRequestIsOdrActive.h"
#include "platform/agents/StepVisualizer/StepVisualizerEventArguments.h"
#include "platform/agents/StepVisualizer/tests/StepVisualizerFixture.h"

namespace StepVisualizerTests
{
namespace
{
using ZORVPlatform::Agents::StepView::CameraPositionChangedByInputEventArgument;

void ExpectNear(Vector3 a, Vector3 b, const char* what, float tolerance = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

class ControlTest : public StepVisualizerFixture
{
protected:
    /// Sets the view up over two bricks and completes a camera move to `data` at once.
    void Configure(std::shared_ptr<StepCameraData> data)
    {
        MakeBrick("a", Vector3{0.0f, 0.0f, 0.0f});
        MakeBrick("b", Vector3{1.0f, 0.0f, 0.0f});
        control->Setup(bricks);
        control->MoveCamera(data, 0.0f, nullptr);
        Frame(0.02f);
        configured = data;
    }
    ZORVPlatform::Gesture::GestureEvents& Events() { return control->GestureRecognizer().Events(); }
    /// A new view and agent for the next case of a table: a disposed agent's view is destroyed at
    /// the end of the frame.
    void StartAgain()
    {
        TearDown();
        bricks.clear();
        SetUp();
    }
    /// Each case of a table on a view and agent of its own: the first on the test's, every later
    /// one after `StartAgain`.
    void BeginCase(bool& first)
    {
        if (!first)
            StartAgain();
        first = false;
    }

    std::shared_ptr<StepCameraData> configured;
};
}  // namespace

// Orbit, pan and pinch at stepped frames, each by its rule: a horizontal drag of 0.1 inch turns the
// camera 10 degrees about the model's up axis through the focus point; a pan moves it sideways by
// sensitivity × travel × focus distance; pinching out stops at the step's maximum zoom-out, and a
// full pinch in stops at the zoom-in limit instead of collapsing the focus distance to 0 (after
// which panning could not move the camera any more).
TEST_F(ControlTest, OrbitPanAndPinchFollowTheirRules)
{
    Configure(CameraData(Vector3{0.0f, 0.0f, -10.0f}, Vector3{0.0f, 0.0f, 0.0f}, 20.0f));
    ExpectNear(CameraTransform()->position(), Vector3{0.0f, 0.0f, -10.0f}, "configured");

    Events().SwipeStartedEvent.Invoke(Vector2{100.0f, 100.0f});
    Events().SwipeEvent.Invoke(Vector2{110.0f, 100.0f}, Vector2{0.1f, 0.0f});
    Events().SwipeEndedEvent.Invoke(Vector2{110.0f, 100.0f});
    const Vector3 afterOrbit = CameraTransform()->position();
    EXPECT_NEAR(Vector3::Distance(afterOrbit, Vector3::zero), 10.0f, 1e-3f);
    EXPECT_NEAR(std::atan2(afterOrbit.x, -afterOrbit.z) * 180.0f / 3.14159265f, -10.0f, 0.05f);
    EXPECT_NEAR(control->Interaction().OrbitY, 10.0f, 1e-4f);
    EXPECT_EQ(parent.Count<ShowHideControlEventArgument>(), 2);
    EXPECT_FALSE(parent.Of<ShowHideControlEventArgument>()[0]->Show);
    EXPECT_TRUE(parent.Of<ShowHideControlEventArgument>()[1]->Show);

    control->MoveCamera(configured, 0.0f, nullptr);
    Frame(0.02f);
    const Vector3 before = CameraTransform()->position();
    Events().PanEvent.Invoke(Vector2{}, Vector2{0.5f, 0.0f});
    // dx = 0.1 × −0.5 × 10 along the camera's right axis (+x here).
    ExpectNear(CameraTransform()->position(), before + Vector3{-0.5f, 0.0f, 0.0f}, "pan");
    ExpectNear(control->GetFocusPoint(), Vector3{-0.5f, 0.0f, 0.0f}, "focus after pan");

    control->MoveCamera(configured, 0.0f, nullptr);
    Frame(0.02f);
    for (int i = 0; i < 200; ++i)
    {
        Frame(0.05f);
        Events().PinchEvent.Invoke(Vector2{}, -1.0f);
    }
    EXPECT_NEAR(Vector3::Distance(CameraTransform()->position(), control->GetFocusPoint()), 20.0f, 1e-3f);
    EXPECT_NEAR(configured->focusPointDistance, 20.0f, 1e-3f);
    for (int i = 0; i < 400; ++i)
    {
        Frame(0.05f);
        Events().PinchEvent.Invoke(Vector2{}, 1.0f);
    }
    EXPECT_NEAR(configured->focusPointDistance, view->GetZoomInLimit(), 1e-3f);
    const Vector3 zoomedIn = CameraTransform()->position();
    Events().PanEvent.Invoke(Vector2{}, Vector2{0.2f, 0.0f});
    EXPECT_GT(Vector3::Distance(CameraTransform()->position(), zoomedIn), 0.05f) << "pan still moves when zoomed in";
}

// A pinch in so fast that one frame's step would carry the camera past the focus point stops at the
// zoom-in limit: it never turns into a zoom out (the distance to the point beyond it) and never
// leaves the focus point behind the camera.
TEST_F(ControlTest, FastPinchInStopsAtTheZoomInLimit)
{
    Configure(CameraData(Vector3{0.0f, 0.0f, -10.0f}, Vector3::zero, 40.0f));
    const float limit = view->GetZoomInLimit();
    ASSERT_LT(limit, 10.0f);
    // step = 0.05 × 10 × sensitivity × delta: each of these passes the focus point in one frame.
    for (const float delta : {2.0f, 4.0f, 50.0f})
    {
        configured->focusPointDistance = 10.0f;
        control->MoveCamera(configured, 0.0f, nullptr);
        Frame(0.05f);
        Events().PinchEvent.Invoke(Vector2{}, delta);
        const Vector3 position = CameraTransform()->position();
        EXPECT_NEAR(configured->focusPointDistance, limit, 1e-3f) << "delta " << delta;
        EXPECT_NEAR(Vector3::Distance(position, Vector3::zero), limit, 1e-3f) << "delta " << delta;
        EXPECT_LT(position.z, 0.0f) << "the camera stays in front of the focus point, delta " << delta;
    }
}

// With a vertical limit of 90 the camera cannot tilt through the focus point's horizontal plane:
// the step that would cross it is dropped whole (not clamped), while the horizontal part of the
// same drag still turns the camera.
TEST_F(ControlTest, VerticalLimitDropsTheStepThatWouldCrossIt)
{
    // 30 degrees above the horizontal plane, looking down at the origin.
    const float angle = 30.0f * 3.14159265f / 180.0f;
    Configure(CameraData(Vector3{0.0f, 10.0f * std::sin(angle), -10.0f * std::cos(angle)}, Vector3::zero));
    control->SetVerticalCameraRotationLimit(90.0f);
    // Dragging up tilts the camera down (xRotation = −delta.y × 100): 0.2 inch = −20°, allowed.
    Events().SwipeEvent.Invoke(Vector2{}, Vector2{0.0f, 0.2f});
    EXPECT_NEAR(CameraTransform()->position().y, 10.0f * std::sin(10.0f * 3.14159265f / 180.0f), 1e-2f);
    // Another −20° would end 10° below the plane: dropped; the horizontal part still acts.
    const float heightBefore = CameraTransform()->position().y;
    const Vector3 before = CameraTransform()->position();
    Events().SwipeEvent.Invoke(Vector2{}, Vector2{0.1f, 0.2f});
    EXPECT_NEAR(CameraTransform()->position().y, heightBefore, 1e-3f);
    EXPECT_GT(Vector3::Distance(CameraTransform()->position(), before), 0.5f);
    EXPECT_EQ(parent.Count<CameraPositionChangedByInputEventArgument>(), 2);
}

// IsMoveValid projects the two corners of the visible fitting: a pan that pushes them off one side
// of the viewport is refused and the camera stays; a small pan is accepted.
TEST_F(ControlTest, PanThatTakesTheFittingOffScreenIsRefused)
{
    Configure(CameraData(Vector3{0.0f, 0.0f, -10.0f}, Vector3::zero));
    const Vector3 start = CameraTransform()->position();
    EXPECT_FALSE(control->IsMoveValid(start + Vector3{50.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(control->IsMoveValid(start + Vector3{1.0f, 0.0f, 0.0f}));
    Events().PanEvent.Invoke(Vector2{}, Vector2{-50.0f, 0.0f});
    ExpectNear(CameraTransform()->position(), start, "refused pan");
    EXPECT_EQ(parent.Count<CameraPositionChangedByInputEventArgument>(), 0);
}

// Taps through the recognizer: a single tap acts 500 ms after its release (here: the brick pick
// raises BrickTapped); two taps within 0.5 s and 1 cm cancel both taps' actions and reset the
// camera over 0.8 s, unless the step has brick animations.
TEST_F(ControlTest, TapsActAfterTheDoubleTapWindowAndDoubleTapResets)
{
    Configure(CameraData(Vector3{0.0f, 0.0f, -10.0f}, Vector3::zero));
    control->ToggleColliders(true);
    control->ShowBricks(bricks, 0.0f, nullptr);
    Engine::Camera* camera = view->_camera;
    const Vector3 brickScreen = camera->WorldToScreenPoint(Vector3::zero);
    const Vector2 at{brickScreen.x, brickScreen.y};
    auto& recognizer = control->GestureRecognizer();
    const auto tap = [&](float time)
    {
        recognizer.SetGestureInput(GestureInputData(at, Vector2{}, 0, GestureInputData::InputType::PointerDown, time));
        recognizer.SetGestureInput(GestureInputData(at, Vector2{}, 0, GestureInputData::InputType::PointerUp, time));
    };

    tap(Engine::Time::time());
    Run(0.45f);
    EXPECT_EQ(parent.Count<BrickTappedEventArgument>(), 0) << "not before 500 ms";
    Run(0.1f);
    ASSERT_EQ(parent.Count<BrickTappedEventArgument>(), 1);
    EXPECT_EQ(parent.Of<BrickTappedEventArgument>()[0]->Brick, bricks[0]);

    // Move away, then double tap: no pick, a reset that takes 0.8 s.
    Events().SwipeEvent.Invoke(Vector2{}, Vector2{0.3f, 0.0f});
    Run(0.6f);
    tap(Engine::Time::time());
    Run(0.2f);
    tap(Engine::Time::time());
    EXPECT_EQ(parent.Count<DoubleTapEventArgument>(), 1);
    EXPECT_EQ(control->PendingSingleTaps(), 0u);
    Run(0.4f);
    EXPECT_GT(Vector3::Distance(CameraTransform()->position(), configured->position), 0.05f) << "mid reset";
    Run(0.6f);
    ExpectNear(CameraTransform()->position(), configured->position, "after reset");
    EXPECT_EQ(parent.Count<BrickTappedEventArgument>(), 1) << "neither tap of the double tap picked";

    // With brick animations a double tap does not reset.
    control->SetBrickAnimations(std::vector<ZORVPlatform::DataModels::SceneBrickAnimationData>{});
    Events().SwipeEvent.Invoke(Vector2{}, Vector2{0.3f, 0.0f});
    const Vector3 moved = CameraTransform()->position();
    Run(0.6f);
    tap(Engine::Time::time());
    Run(0.2f);
    tap(Engine::Time::time());
    Run(1.0f);
    ExpectNear(CameraTransform()->position(), moved, "no reset with brick animations");
    EXPECT_EQ(parent.Count<DoubleTapEventArgument>(), 1);
}

// The view stays until the end of the frame in which the agent is disposed, while the disposed
// control may already be gone with its parent's children: what the view raises until then (a brick
// tap, an on-demand-rendering change, the end of the brick animations) must find no handler of it.
TEST_F(ControlTest, TheViewsEventsAfterTheDisposalReachNoOne)
{
    Configure(CameraData(Vector3{0.0f, 0.0f, -10.0f}, Vector3::zero));
    const size_t before = parent.events.size();
    control->Dispose();
    EXPECT_TRUE(view->BrickTapped.Empty());
    EXPECT_TRUE(view->OnOdrActivated.Empty());
    EXPECT_TRUE(view->BrickAnimationCompleted.Empty());
    control.reset();
    view->BrickTapped.Invoke(bricks[0], Vector2{1.0f, 1.0f});
    view->OnOdrActivated.Invoke(true);
    view->BrickAnimationCompleted.Invoke();
    EXPECT_EQ(parent.events.size(), before);
}

// Fingers pinching on the view when its input is switched off, or the view is hidden, lose their
// releases: the pinch ends there, and a later one-finger drag orbits the camera again.
TEST_F(ControlTest, FingersCutOffByDisablingOrHidingTheViewDoNotBlockTheOrbit)
{
    Configure(CameraData(Vector3{0.0f, 0.0f, -10.0f}, Vector3::zero));
    // Built straight into the scene, the view was enabled before its surface existed; enabled
    // again, it listens to the surface as an instantiated template does.
    root->SetActive(false);
    root->SetActive(true);
    for (const bool hideView : {false, true})
    {
        SCOPED_TRACE(hideView ? "view hidden" : "input disabled");
        ZORVPlatform::Gesture::GestureInputField* field = view->GetGestureInputField();
        ASSERT_NE(field, nullptr);
        int pinchEnds = 0;
        const Engine::EventHandle ended = Events().PinchEndedEvent.Add([&](Vector2) { ++pinchEnds; });
        const auto pointer = [](int id, Vector2 position, Vector2 delta)
        {
            Engine::PointerEventData e;
            e.pointerId = id;
            e.position = position;
            e.delta = delta;
            return e;
        };
        Engine::PointerEventData a = pointer(0, {100, 200}, {});
        Engine::PointerEventData b = pointer(1, {300, 200}, {});
        field->OnPointerDown(a);
        field->OnPointerDown(b);
        a = pointer(0, {70, 200}, {-30, 0});
        field->OnDrag(a);
        b = pointer(1, {330, 200}, {30, 0});
        field->OnDrag(b);
        ASSERT_EQ(control->GestureRecognizer().currentState(), control->GestureRecognizer().pinchState());
        const int interrupts = parent.Count<ZORVPlatform::Agents::StepView::TutorialInterruptEventArgument>();
        if (hideView)
            root->SetActive(false);
        else
            control->DisableInput();
        EXPECT_EQ(pinchEnds, 1);
        EXPECT_TRUE(control->GestureRecognizer().activeInputs().empty());
        EXPECT_EQ(parent.Count<ZORVPlatform::Agents::StepView::TutorialInterruptEventArgument>(), interrupts)
            << "no touch of the user's interrupts a tutorial";
        Frame();
        if (hideView)
            root->SetActive(true);
        else
            control->EnableInput();

        const Vector3 before = CameraTransform()->position();
        Engine::PointerEventData c = pointer(0, {200, 100}, {});
        field->OnPointerDown(c);
        c = pointer(0, {260, 100}, {60, 0});
        field->OnDrag(c);
        field->OnPointerUp(c);
        EXPECT_GT(Vector3::Distance(CameraTransform()->position(), before), 0.1f) << "the drag orbits";
        Events().PinchEndedEvent.Remove(ended);
    }
}

// A running orbit, pan or pinch that is no longer allowed ends there for the parent: it gets its
// overlay back at once instead of waiting for an end the control no longer listens to, and the
// gesture's own end, heard again once it is allowed again, shows nothing a second time.
TEST_F(ControlTest, AGestureNoLongerAllowedWhileItRunsGivesTheOverlayBack)
{
    struct Case
    {
        const char* name;
        Gestures gesture;
        std::function<void(ZORVPlatform::Gesture::GestureEvents&)> start;
        std::function<void(ZORVPlatform::Gesture::GestureEvents&)> end;
    };
    const std::vector<Case> cases = {
        {"orbit", Gestures::Swipe, [](auto& e) { e.SwipeStartedEvent.Invoke(Vector2{}); },
         [](auto& e) { e.SwipeEndedEvent.Invoke(Vector2{}); }},
        {"pan", Gestures::Pan, [](auto& e) { e.PanStartedEvent.Invoke(Vector2{}); },
         [](auto& e) { e.PanEndedEvent.Invoke(Vector2{}); }},
        {"pinch", Gestures::Pinch, [](auto& e) { e.PinchStartedEvent.Invoke(Vector2{}); },
         [](auto& e) { e.PinchEndedEvent.Invoke(Vector2{}); }},
    };
    bool first = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BeginCase(first);
        Configure(CameraData(Vector3{0.0f, 0.0f, -10.0f}, Vector3::zero));
        parent.events.clear();
        c.start(Events());
        ASSERT_EQ(parent.Count<ShowHideControlEventArgument>(), 1);
        // Another gesture's set keeps the running one's end.
        control->SetupAllowedGestures(static_cast<Gestures>(static_cast<std::int32_t>(c.gesture) |
                                                            static_cast<std::int32_t>(Gestures::DoubleTap)));
        EXPECT_EQ(parent.Count<ShowHideControlEventArgument>(), 1);
        control->SetupAllowedGestures(Gestures::None);
        ASSERT_EQ(parent.Count<ShowHideControlEventArgument>(), 2) << "the overlay comes back at once";
        EXPECT_TRUE(parent.Of<ShowHideControlEventArgument>()[1]->Show);
        control->SetupAllowedGestures(Gestures::All);
        c.end(Events());
        EXPECT_EQ(parent.Count<ShowHideControlEventArgument>(), 2) << "the end of the cut-off gesture";
        // The next gesture starts and ends as ever.
        c.start(Events());
        c.end(Events());
        ASSERT_EQ(parent.Count<ShowHideControlEventArgument>(), 4);
        EXPECT_FALSE(parent.Of<ShowHideControlEventArgument>()[2]->Show);
        EXPECT_TRUE(parent.Of<ShowHideControlEventArgument>()[3]->Show);
    }
}

// A tap whose action still waits out the double-tap window when single taps stop being allowed
// (the screen moved on to a phase without them) neither picks a brick nor replays the animations
// when the window ends; a set that still allows single taps keeps it.
TEST_F(ControlTest, APendingTapActsOnlyWhileSingleTapsStayAllowed)
{
    struct Case
    {
        const char* name;
        Gestures allowed;
        int picks;
    };
    const std::vector<Case> cases = {
        {"none", Gestures::None, 0},
        {"double tap only", Gestures::DoubleTap, 0},
        {"orbit and pinch",
         static_cast<Gestures>(static_cast<std::int32_t>(Gestures::Swipe) |
                               static_cast<std::int32_t>(Gestures::Pinch)),
         0},
        {"single tap kept",
         static_cast<Gestures>(static_cast<std::int32_t>(Gestures::SingleTap) |
                               static_cast<std::int32_t>(Gestures::Pan)),
         1},
        {"all", Gestures::All, 1},
    };
    bool first = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BeginCase(first);
        Configure(CameraData(Vector3{0.0f, 0.0f, -10.0f}, Vector3::zero));
        control->ToggleColliders(true);
        control->ShowBricks(bricks, 0.0f, nullptr);
        parent.events.clear();
        const Vector3 brickScreen = view->_camera->WorldToScreenPoint(Vector3::zero);
        const Vector2 at{brickScreen.x, brickScreen.y};
        auto& recognizer = control->GestureRecognizer();
        const float now = Engine::Time::time();
        recognizer.SetGestureInput(
            GestureInputData(at, Vector2{}, 0, GestureInputData::InputType::PointerDown, now));
        recognizer.SetGestureInput(
            GestureInputData(at, Vector2{}, 0, GestureInputData::InputType::PointerUp, now));
        ASSERT_EQ(control->PendingSingleTaps(), 2u);
        Run(0.2f);
        control->SetupAllowedGestures(c.allowed);
        Run(0.6f);
        EXPECT_EQ(parent.Count<BrickTappedEventArgument>(), c.picks);
        EXPECT_EQ(control->PendingSingleTaps(), 0u);
    }
}

// With no gestures allowed nothing acts, but every touch sample still interrupts a hand tutorial;
// a tutorial of another type than Scene is left alone.
TEST_F(ControlTest, NoGesturesStillInterruptTutorials)
{
    Configure(CameraData(Vector3{0.0f, 0.0f, -10.0f}, Vector3::zero));
    control->SetupAllowedGestures(Gestures::None);
    const Vector3 start = CameraTransform()->position();
    view->TouchEvent.Invoke(GestureInputData(Vector2{10, 10}, Vector2{}, 0, GestureInputData::InputType::PointerDown, 0.0f));
    view->TouchEvent.Invoke(GestureInputData(Vector2{400, 10}, Vector2{390, 0}, 0, GestureInputData::InputType::Drag, 0.1f));
    view->TouchEvent.Invoke(GestureInputData(Vector2{400, 10}, Vector2{}, 0, GestureInputData::InputType::PointerUp, 0.2f));
    Events().SwipeEvent.Invoke(Vector2{}, Vector2{1.0f, 0.0f});
    ExpectNear(CameraTransform()->position(), start, "no gesture");
    EXPECT_EQ(parent.Count<ZORVPlatform::Agents::StepView::TutorialInterruptEventArgument>(), 3);
    EXPECT_EQ(parent.Count<ShowHideControlEventArgument>(), 0);

    auto tutorial = std::make_shared<ZORVPlatform::Agents::StepView::TutorialAnimation>();
    tutorial->Name = "TUTORIAL_MOVE";
    tutorial->Type = ZORVPlatform::Agents::StepView::TutorialAnimationType::Eop;
    EXPECT_TRUE(control->HandleTutorialAnimation(tutorial));
    control->HandleTutorialFinished(true);
    Run(1.0f);
    ExpectNear(CameraTransform()->position(), start, "an Eop tutorial moves nothing");
}

// A hand tutorial over the scene is played on every visit of its step: each play's sequences are
// let go once the tutorial ends, so visiting again and again keeps no more than one play's.
TEST_F(ControlTest, ReplayedSceneTutorialsKeepOnlyTheSequencesOfTheLastPlay)
{
    Configure(CameraData(Vector3{0.0f, 0.0f, -10.0f}, Vector3::zero));
    for (const char* name : {"TUTORIAL_MOVE", "TUTORIAL_ZOOM"})
    {
        SCOPED_TRACE(name);
        std::size_t afterFirst = 0;
        for (int play = 0; play < 10; ++play)
        {
            auto tutorial = std::make_shared<ZORVPlatform::Agents::StepView::TutorialAnimation>();
            tutorial->Name = name;
            tutorial->Sequence = Engine::Tweens::NewSequence();
            EXPECT_TRUE(control->HandleTutorialAnimation(tutorial));
            Run(0.5f);
            tutorial->Sequence->Kill(false);
            control->HandleTutorialFinished(false);
            tutorial.reset();
            Run(0.1f);
            if (play == 0)
                afterFirst = control->KeptTutorialSequences();
        }
        EXPECT_GT(afterFirst, 0u);
        EXPECT_LE(control->KeptTutorialSequences(), afterFirst);
    }
}

// A scene tutorial joined into the tutorial's own sequence plays on with it after the agent is
// disposed: its steps then reach neither the disposed agent nor the camera.
TEST_F(ControlTest, ASceneTutorialPlayingOnAfterTheDisposalReachesNoOne)
{
    bool first = true;
    for (const char* name : {"TUTORIAL_MOVE", "TUTORIAL_ZOOM"})
    {
        SCOPED_TRACE(name);
        BeginCase(first);
        Configure(CameraData(Vector3{0.0f, 0.0f, -10.0f}, Vector3::zero));
        auto tutorial = std::make_shared<ZORVPlatform::Agents::StepView::TutorialAnimation>();
        tutorial->Name = name;
        tutorial->Sequence = Engine::Tweens::NewSequence();
        tutorial->LeftHand.IsPressed = true;
        tutorial->RightHand.IsPressed = true;
        ASSERT_TRUE(control->HandleTutorialAnimation(tutorial));
        // Past the lead-in: the pressed hands drive the camera.
        Run(1.0f);
        const size_t before = parent.events.size();
        control->Dispose();
        control.reset();
        Frame(0.05f);
        Run(0.5f);
        EXPECT_EQ(parent.events.size(), before);
        tutorial->Sequence->Kill(false);
    }
}

// The camera tutorials turn the hands' travel into an orbit or a pinch as the recognizer turns a
// finger's: on a screen whose dpi is unknown (reported as 0) they go on from the same fallback
// measure instead of leaving the camera where it is while the hands move.
TEST_F(ControlTest, SceneTutorialsDriveTheCameraOnAScreenOfUnknownDpi)
{
    Engine::DisplayInfo unknown;
    unknown.xdpi = 0.0f;
    unknown.ydpi = 0.0f;
    Engine::Screen::SetDisplay(unknown);
    VEXO::ModelSDK::GeometryUtils::ResetScreenDpi();
    ASSERT_EQ(Engine::Screen::dpi(), 0.0f);
    bool first = true;
    for (const char* name : {"TUTORIAL_MOVE", "TUTORIAL_ZOOM"})
    {
        SCOPED_TRACE(name);
        BeginCase(first);
        Configure(CameraData(Vector3{0.0f, 0.0f, -10.0f}, Vector3::zero, 40.0f));
        auto* left = Engine::GameObject::CreateUI("LeftTip")->GetComponent<Engine::RectTransform>();
        auto* right = Engine::GameObject::CreateUI("RightTip")->GetComponent<Engine::RectTransform>();
        left->SetPosition(Vector3{400.0f, 300.0f, 0.0f});
        right->SetPosition(Vector3{600.0f, 300.0f, 0.0f});
        auto tutorial = std::make_shared<ZORVPlatform::Agents::StepView::TutorialAnimation>();
        tutorial->Name = name;
        tutorial->Sequence = Engine::Tweens::NewSequence();
        tutorial->LeftHand.fingerTip = left;
        tutorial->RightHand.fingerTip = right;
        tutorial->LeftHand.IsPressed = true;
        tutorial->RightHand.IsPressed = true;
        ASSERT_TRUE(control->HandleTutorialAnimation(tutorial));
        // Past the lead-in, the hands move apart sideways.
        Run(1.0f);
        const Vector3 before = CameraTransform()->position();
        for (int i = 1; i <= 10; ++i)
        {
            left->SetPosition(Vector3{400.0f - 10.0f * static_cast<float>(i), 300.0f, 0.0f});
            right->SetPosition(Vector3{600.0f + 10.0f * static_cast<float>(i), 300.0f, 0.0f});
            Frame(0.05f);
        }
        EXPECT_GT(Vector3::Distance(CameraTransform()->position(), before), 0.05f)
            << "the camera follows the hands";
        EXPECT_GT(parent.Count<CameraPositionChangedByInputEventArgument>(), 0);
        tutorial->Sequence->Kill(false);
        control->HandleTutorialFinished(false);
    }
    Engine::Screen::SetDisplay(Engine::DisplayInfo{});
    VEXO::ModelSDK::GeometryUtils::ResetScreenDpi();
}

TEST_F(ControlTest, RecalculateCameraDataRoundsDown)
{
    DebugHelper::DebugRequests::DebugRequestIsOdrActive request;
    auto answer = std::dynamic_pointer_cast<ZORVPlatform::PAC::DebugRequestResponse<bool>>(
        control->HandleDebugRequest(request));
    ASSERT_NE(answer, nullptr) << "the view answers whether on-demand rendering is on";
    EXPECT_FALSE(answer->Result);

    control->RecalculateCameraData(1079.9f, 1920.2f);
    auto raised = parent.Of<RecalculateCameraDataEventArgument>();
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0]->ViewportWidth, 1079);
    EXPECT_EQ(raised[0]->ViewportHeight, 1920);
}

// A reset before any configured move does nothing and never calls back; one while another runs
// does nothing either.
TEST_F(ControlTest, ResetNeedsAConfiguredCameraAndRunsOnce)
{
    int calls = 0;
    control->ResetCameraPosition(0.5f, [&] { ++calls; });
    Run(1.0f);
    EXPECT_EQ(calls, 0);
    Configure(CameraData(Vector3{0.0f, 0.0f, -10.0f}, Vector3::zero));
    Events().SwipeEvent.Invoke(Vector2{}, Vector2{0.3f, 0.0f});
    control->ResetCameraPosition(0.5f, [&] { ++calls; });
    control->ResetCameraPosition(0.5f, [&] { calls += 10; });
    Run(1.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(control->IsResetingCameraPosition());
}

// A camera move started while a focus move still runs takes over: the camera ends at the later
// move's pose, that move's data is the configured one, and the focus, ended early, calls nobody
// back (as a camera animation replaced by another does not).
TEST_F(ControlTest, ALaterCameraMoveEndsARunningFocus)
{
    Configure(CameraData(Vector3{0.0f, 0.0f, -10.0f}, Vector3::zero));
    struct Case
    {
        const char* name;
        std::function<void(std::shared_ptr<StepCameraData>)> move;
    };
    const std::vector<Case> cases = {
        {"move", [&](auto to) { control->MoveCamera(to, 0.5f, nullptr); }},
        {"move from a pose", [&](auto to) { control->MoveCamera(configured, to, 0.5f, nullptr); }},
        {"instant move", [&](auto to) { control->MoveCamera(to, 0.0f, nullptr); }},
        {"focus", [&](auto to) { control->FocusCamera(to, 0.5f, nullptr); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto focus = CameraData(Vector3{10.0f, 0.0f, 0.0f}, Vector3::zero);
        auto later = CameraData(Vector3{0.0f, 10.0f, -1.0f}, Vector3::zero);
        int focused = 0;
        control->FocusCamera(focus, 1.0f, [&] { ++focused; });
        Run(0.3f);
        c.move(later);
        Run(1.5f);
        ExpectNear(CameraTransform()->position(), later->position, "at the later move's pose");
        EXPECT_EQ(control->LastConfiguredCameraData(), later);
        EXPECT_EQ(focused, 0);
    }
}

// An instant pan to a viewport position ends inside the call, and its caller may go on with the
// next pan from its callback. That pan stays within reach: stopping the panning leaves the camera
// where it stands, and a later pan takes over, ending where it aims; neither calls it back.
TEST_F(ControlTest, APanChainedFromTheCallbackOfAnInstantPanStaysInReach)
{
    Configure(CameraData(Vector3{0.0f, 0.0f, -10.0f}, Vector3::zero));
    const Vector2 laterTarget{0.75f, 0.25f};
    const Vector3 laterPoint{0.0f, 1.0f, 0.0f};
    struct Case
    {
        const char* name;
        std::function<void()> interrupt;
        bool landsOnTheLaterPan;
    };
    const std::vector<Case> cases = {
        {"stopped", [&] { control->StopPanningCamera(); }, false},
        {"a later pan", [&] { control->PanCameraToViewportPosition(laterTarget, laterPoint, 0.5f, nullptr); },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int chainedCalls = 0;
        control->PanCameraToViewportPosition(Vector2{0.5f, 0.5f}, Vector3{0.5f, 0.0f, 0.0f}, 0.0f,
                                             [&]
                                             {
                                                 control->PanCameraToViewportPosition(
                                                     Vector2{0.25f, 0.75f}, Vector3{1.0f, 0.0f, 0.0f}, 1.0f,
                                                     [&] { ++chainedCalls; });
                                             });
        Frame(0.05f);
        c.interrupt();
        const Vector3 interrupted = CameraTransform()->position();
        Run(1.5f);
        EXPECT_EQ(chainedCalls, 0);
        if (c.landsOnTheLaterPan)
        {
            const Vector3 seen = view->_camera->WorldToViewportPoint(laterPoint);
            EXPECT_NEAR(seen.x, laterTarget.x, 1e-3f);
            EXPECT_NEAR(seen.y, laterTarget.y, 1e-3f);
        }
        else
        {
            ExpectNear(CameraTransform()->position(), interrupted, "where the panning was stopped");
        }
        control->MoveCamera(configured, 0.0f, nullptr);
        Frame(0.02f);
    }
}

// A camera move, focus, reset or pan still running when the agent is disposed ends in a view that
// stays until the end of the frame, after the control may be gone with its parent's children: its
// end neither reaches the control (configured data, events up the tree) nor calls back the caller.
TEST_F(ControlTest, ACameraMoveEndingAfterTheDisposalReachesNoOne)
{
    using Start =
        std::function<void(StepVisualizerControl&, std::shared_ptr<StepCameraData>, std::function<void()>)>;
    const std::vector<std::pair<const char*, Start>> cases = {
        {"move",
         [](StepVisualizerControl& c, auto to, std::function<void()> done) { c.MoveCamera(to, 0.5f, done); }},
        {"move from", [this](StepVisualizerControl& c, auto to, std::function<void()> done)
         { c.MoveCamera(configured, to, 0.5f, done); }},
        {"focus", [](StepVisualizerControl& c, auto to, std::function<void()> done)
         { c.FocusCamera(to, 0.5f, done); }},
        {"reset", [](StepVisualizerControl& c, auto, std::function<void()> done)
         { c.ResetCameraPosition(0.5f, done); }},
        {"pan to a viewport position",
         [](StepVisualizerControl& c, auto, std::function<void()> done) {
             c.PanCameraToViewportPosition(Vector2{0.25f, 0.75f}, Vector3{1.0f, 0.0f, 0.0f}, 0.5f, done);
         }},
    };
    bool first = true;
    for (const auto& [name, start] : cases)
    {
        SCOPED_TRACE(name);
        BeginCase(first);
        Configure(CameraData(Vector3{0.0f, 0.0f, -10.0f}, Vector3::zero));
        // Panned away, so that the reset has a way to go.
        Events().PanEvent.Invoke(Vector2{}, Vector2{0.5f, 0.0f});
        int calls = 0;
        start(*control, CameraData(Vector3{0.0f, 5.0f, -10.0f}, Vector3::zero), [&] { ++calls; });
        Frame(0.05f);
        const size_t before = parent.events.size();
        control->Dispose();
        control.reset();
        // The move ends in the frame that also destroys the view.
        Frame(1.0f);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(parent.events.size(), before);
    }
}

// A hidden view runs no routines: a focus or a pan to a viewport position asked of it cannot run
// across frames, so it ends at once where it would have ended, and its caller is called back,
// instead of the call failing out to its caller.
TEST_F(ControlTest, AFocusOrPanAskedOfAHiddenViewEndsAtOnce)
{
    Configure(CameraData(Vector3{0.0f, 0.0f, -10.0f}, Vector3::zero));
    const Vector3 modelPoint{1.0f, 0.0f, 0.0f};
    const Vector2 viewportTarget{0.25f, 0.75f};
    struct Case
    {
        const char* name;
        std::function<void(std::function<void()>)> start;
        std::function<void()> expectLanded;
    };
    auto focus = CameraData(Vector3{10.0f, 0.0f, 0.0f}, Vector3::zero);
    const std::vector<Case> cases = {
        {"focus", [&](auto done) { control->FocusCamera(focus, 1.0f, done); },
         [&]
         {
             ExpectNear(CameraTransform()->position(), focus->position, "at the focus pose");
             EXPECT_EQ(control->LastConfiguredCameraData(), focus);
         }},
        {"pan",
         [&](auto done) { control->PanCameraToViewportPosition(viewportTarget, modelPoint, 1.0f, done); },
         [&]
         {
             const Vector3 seen = view->_camera->WorldToViewportPoint(modelPoint);
             EXPECT_NEAR(seen.x, viewportTarget.x, 1e-3f);
             EXPECT_NEAR(seen.y, viewportTarget.y, 1e-3f);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        root->SetActive(false);
        int calls = 0;
        EXPECT_NO_THROW(c.start([&] { ++calls; }));
        EXPECT_EQ(calls, 1);
        c.expectLanded();
        root->SetActive(true);
        Run(1.5f);
        EXPECT_EQ(calls, 1);
        c.expectLanded();
        control->MoveCamera(configured, 0.0f, nullptr);
        Frame(0.02f);
    }
}
// The view, and the step camera with it, may be destroyed while its control still lives (the
// control hears of it only through its checked presentation): the camera commands, the gesture
// steps and the distance then find no camera, move nothing and raise nothing, instead of reaching
// the destroyed camera and its positioning component.
TEST_F(ControlTest, CameraCommandsAfterTheViewIsGoneTouchNothing)
{
    Configure(CameraData(Vector3{0.0f, 0.0f, -10.0f}, Vector3::zero));
    Engine::DestroyImmediate(root);
    root = nullptr;
    Frame();
    const int moved = parent.Count<CameraPositionChangedByInputEventArgument>();
    control->SetVerticalCameraRotationLimit(90.0f);
    control->RotateCamera(Vector2{0.1f, 0.1f});
    control->OnOrbit(Vector2{}, Vector2{0.1f, 0.1f});
    control->OnPan(Vector2{}, Vector2{0.1f, 0.1f});
    control->OnPinch(Vector2{}, 0.5f);
    control->PingPongRotation({}, nullptr);
    EXPECT_FLOAT_EQ(control->GetCameraDistance(*configured), 0.0f);
    EXPECT_FLOAT_EQ(control->ApplyVerticalLimit(5.0f), 5.0f);
    EXPECT_EQ(parent.Count<CameraPositionChangedByInputEventArgument>(), moved);
}

// Hiding the view stops the routines on its objects: a camera move, a focus or a pan to a viewport
// position that was running then ends at once where it would have ended, and its caller is called
// back (a transition waits for it), instead of the camera staying half-way and the caller waiting
// for ever. Shown again, nothing more happens.
TEST_F(ControlTest, ACameraMoveCutOffByHidingTheViewEndsAtOnce)
{
    using Start =
        std::function<void(StepVisualizerControl&, std::shared_ptr<StepCameraData>, std::function<void()>)>;
    const Vector3 modelPoint{1.0f, 0.0f, 0.0f};
    const Vector2 viewportTarget{0.25f, 0.75f};
    struct Case
    {
        const char* name;
        Start start;
        bool configures;
    };
    const std::vector<Case> cases = {
        {"move",
         [](StepVisualizerControl& c, auto to, std::function<void()> done) { c.MoveCamera(to, 1.0f, done); },
         true},
        {"move from",
         [this](StepVisualizerControl& c, auto to, std::function<void()> done)
         { c.MoveCamera(configured, to, 1.0f, done); },
         true},
        {"focus",
         [](StepVisualizerControl& c, auto to, std::function<void()> done) { c.FocusCamera(to, 1.0f, done); },
         true},
        {"pan to a viewport position",
         [&](StepVisualizerControl& c, auto, std::function<void()> done)
         { c.PanCameraToViewportPosition(viewportTarget, modelPoint, 1.0f, done); },
         false},
    };
    bool first = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BeginCase(first);
        Configure(CameraData(Vector3{0.0f, 0.0f, -10.0f}, Vector3::zero));
        auto to = CameraData(Vector3{0.0f, 5.0f, -10.0f}, Vector3::zero);
        int calls = 0;
        c.start(*control, to, [&] { ++calls; });
        Frame(0.2f);
        ASSERT_EQ(calls, 0) << "still running";
        root->SetActive(false);
        EXPECT_EQ(calls, 1) << "ended with the hide";
        const auto expectLanded = [&]
        {
            if (c.configures)
            {
                ExpectNear(CameraTransform()->position(), to->position, "at the move's pose");
                EXPECT_EQ(control->LastConfiguredCameraData(), to);
            }
            else
            {
                const Vector3 seen = view->_camera->WorldToViewportPoint(modelPoint);
                EXPECT_NEAR(seen.x, viewportTarget.x, 1e-3f);
                EXPECT_NEAR(seen.y, viewportTarget.y, 1e-3f);
            }
        };
        expectLanded();
        root->SetActive(true);
        Run(2.0f);
        EXPECT_EQ(calls, 1) << "shown again";
        expectLanded();
    }
    // A focus whose move a new set-up of the camera already stopped stays over: hiding the view
    // neither calls it back nor takes the camera to its pose.
    StartAgain();
    Configure(CameraData(Vector3{0.0f, 0.0f, -10.0f}, Vector3::zero));
    int calls = 0;
    control->FocusCamera(CameraData(Vector3{0.0f, 5.0f, -10.0f}, Vector3::zero), 1.0f, [&] { ++calls; });
    Frame(0.2f);
    control->SetupCamera(configured);
    root->SetActive(false);
    EXPECT_EQ(calls, 0);
    ExpectNear(CameraTransform()->position(), configured->position, "where the set-up put it");
}

// Destroying the view is no hide: a camera move still running then is dropped and calls no one
// back, since the view, its camera and whoever waits on them are going away.
TEST_F(ControlTest, ACameraMoveRunningWhenTheViewIsDestroyedCallsNoOneBack)
{
    Configure(CameraData(Vector3{0.0f, 0.0f, -10.0f}, Vector3::zero));
    int calls = 0;
    control->MoveCamera(CameraData(Vector3{0.0f, 5.0f, -10.0f}, Vector3::zero), 1.0f, [&] { ++calls; });
    Frame(0.2f);
    const size_t before = parent.events.size();
    Engine::DestroyImmediate(root);
    root = nullptr;
    Run(2.0f);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(parent.events.size(), before);
}

}  // namespace StepVisualizerTests
