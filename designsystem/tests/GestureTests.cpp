// Gestures from scripted pointer samples: taps and double taps, pan, pinch and orbit, the third
// finger, the end of a touch, the desktop variant, the input field and the long press.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "designsystem/Gesture/EditorGestureStateMachine.h"
#include "designsystem/Gesture/GestureInputField.h"
#include "designsystem/Gesture/GestureStateMachine.h"
#include "designsystem/Gesture/GestureStates.h"
#include "designsystem/Gesture/LongPressEvent.h"
#include "designsystem/tests/EffectsFixture.h"
#include "engine/core/PlayerLoop.h"
#include "engine/scene/input/Input.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/EventSystem.h"
#include "engine/scene/ui/Graphic.h"
#include "modelsdk/Utils/DeviceFacts.h"
#include "testing/EngineLogCapture.h"

using namespace ZORVPlatform::Gesture;
using Engine::Vector2;
using Type = GestureInputData::InputType;

namespace
{

/// Records every event of a machine as a short line ("pan+", "pinch>0", "tap", ...).
class GestureLog
{
public:
    explicit GestureLog(GestureStateMachine& machine)
    {
        GestureEvents& e = machine.Events();
        e.TouchStartedAction.Add([this](Vector2) { lines.push_back("touch+"); });
        e.TouchEndedEvent.Add([this](Vector2) { lines.push_back("touch-"); });
        e.SingleTapEvent.Add([this](Vector2) { lines.push_back("tap"); });
        e.DoubleTapEvent.Add([this](Vector2) { lines.push_back("double"); });
        e.SwipeStartedEvent.Add([this](Vector2) { lines.push_back("orbit+"); });
        e.SwipeEvent.Add([this](Vector2, Vector2) { lines.push_back("orbit"); });
        e.SwipeEndedEvent.Add([this](Vector2) { lines.push_back("orbit-"); });
        e.PanStartedEvent.Add([this](Vector2) { lines.push_back("pan+"); });
        e.PanEvent.Add([this](Vector2, Vector2) { lines.push_back("pan"); });
        e.PanEndedEvent.Add([this](Vector2) { lines.push_back("pan-"); });
        e.PinchStartedEvent.Add([this](Vector2) { lines.push_back("pinch+"); });
        e.PinchEvent.Add([this](Vector2, float amount) { lines.push_back(amount > 0.0f ? "pinch>0" : "pinch<0"); });
        e.PinchEndedEvent.Add([this](Vector2) { lines.push_back("pinch-"); });
    }
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
    std::vector<std::string> lines;
};

class GestureTest : public MosskitTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        Use(MosskitTesting::NotchedPhone);
        _cm = VEXO::Base::DeviceUtils::ScreenPixelsPerCm();
        ASSERT_GT(_cm, 50.0f);
    }

    static GestureInputData Sample(int id, Type type, Vector2 position, Vector2 delta, float time)
    {
        return GestureInputData(position, delta, id, type, time);
    }
    /// A press and release at `position` and `time`.
    static void Tap(GestureStateMachine& m, Vector2 position, float time)
    {
        m.SetGestureInput(Sample(0, Type::PointerDown, position, {}, time));
        m.SetGestureInput(Sample(0, Type::PointerUp, position, {}, time));
    }
    /// A transparent gesture surface over the whole screen, under an event system of a frame loop
    /// with the scene's systems (the test uninstalls them at its end).
    static GestureInputField* SurfaceUnderAnEventSystem()
    {
        Engine::PlayerLoop::Reset(true);
        Engine::InstallSceneSystems();
        Engine::GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
        Engine::GameObject* root = Engine::GameObject::CreateUI("View");
        root->GetComponent<Engine::RectTransform>()->SetRaw({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f});
        root->AddComponent<Engine::Canvas>();
        root->AddComponent<Engine::GraphicRaycaster>();
        Engine::GameObject* surface = Engine::GameObject::CreateUI("Surface", root->transform());
        surface->GetComponent<Engine::RectTransform>()->SetRaw({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f});
        surface->AddComponent<Engine::Image>()->color = Engine::Color(0, 0, 0, 0);
        return surface->AddComponent<GestureInputField>();
    }
    float _cm = 0.0f;
};

TEST_F(GestureTest, DoubleTapNeedsLessThanHalfASecondAndOneCentimetre)
{
    struct Row
    {
        float seconds, centimetres;
        std::vector<std::string> expected;
    };
    const std::vector<Row> rows = {
        {0.49f, 0.9f, {"tap", "tap", "double", "touch-"}},
        {0.5f, 0.9f, {"tap", "tap", "touch-"}},
        {0.49f, 1.0f, {"tap", "tap", "touch-"}},
    };
    for (const Row& row : rows)
    {
        GestureStateMachine machine;
        GestureLog log(machine);
        Tap(machine, {100.0f, 100.0f}, 0.0f);
        EXPECT_EQ(log.Take(), (std::vector<std::string>{"tap", "touch-"})) << "the first release is never a double";
        Tap(machine, {100.0f + row.centimetres * _cm, 100.0f}, row.seconds);
        EXPECT_EQ(log.Take(), std::vector<std::string>(row.expected.begin() + 1, row.expected.end()))
            << row.seconds << " s, " << row.centimetres << " cm";
    }

    // Every idle release counts: three quick taps in place give two doubles.
    GestureStateMachine machine;
    GestureLog log(machine);
    for (float t : {10.0f, 10.3f, 10.6f})
        Tap(machine, {50.0f, 50.0f}, t);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"tap", "touch-", "tap", "double", "touch-", "tap", "double",
                                                    "touch-"}));
}

TEST_F(GestureTest, SmallDragsStillTapAndLargerOnesOrbitWithoutTapping)
{
    GestureStateMachine machine;
    GestureLog log(machine);
    const float tiny = 0.004f * _cm;
    machine.SetGestureInput(Sample(0, Type::PointerDown, {10, 10}, {}, 0.0f));
    machine.SetGestureInput(Sample(0, Type::Drag, {10 + tiny, 10}, {tiny, 0}, 0.02f));
    machine.SetGestureInput(Sample(0, Type::PointerUp, {10 + tiny, 10}, {}, 0.04f));
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"tap", "touch-"}));

    machine.SetGestureInput(Sample(0, Type::PointerDown, {10, 10}, {}, 5.0f));
    machine.SetGestureInput(Sample(0, Type::Drag, {40, 10}, {30, 0}, 5.02f));
    machine.SetGestureInput(Sample(0, Type::PointerUp, {40, 10}, {}, 5.04f));
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"touch+", "orbit+", "orbit", "orbit-", "touch-"}));
}

TEST_F(GestureTest, PanThenPinchBothWaysThenOrbitThroughIdle)
{
    GestureStateMachine machine;
    GestureLog log(machine);
    std::vector<float> amounts;
    machine.Events().PinchEvent.Add([&](Vector2, float amount) { amounts.push_back(amount); });
    Vector2 a{100, 500}, b{300, 500};
    float t = 0.0f;
    auto drag = [&](int id, Vector2& at, Vector2 delta)
    {
        at = {at.x + delta.x, at.y + delta.y};
        t += 0.016f;
        machine.SetGestureInput(Sample(id, Type::Drag, at, delta, t));
    };
    machine.SetGestureInput(Sample(0, Type::PointerDown, a, {}, t));
    machine.SetGestureInput(Sample(1, Type::PointerDown, b, {}, t));
    // The first finger alone drags: orbit, which the second finger's drag turns back to idle and pan.
    drag(0, a, {0, 30});
    drag(1, b, {0, 30});
    drag(0, a, {0, 30});
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"touch+", "orbit+", "orbit", "orbit-", "touch+", "pan+", "pan",
                                                    "pan"}));

    // Spreading: the first opposite sample ends the pan, the second makes it a pinch.
    drag(0, a, {-30, 0});
    drag(1, b, {30, 0});
    drag(0, a, {-30, 0});
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"pan-", "touch+", "pinch+", "pinch>0", "pinch>0"}));
    ASSERT_EQ(amounts.size(), 2u);
    EXPECT_NEAR(amounts[1], 30.0f / _cm, 1e-4f) << "half the two deltas' lengths, in centimetres";

    // Lifting one finger ends the pinch; the other finger's next drag orbits through idle.
    machine.SetGestureInput(Sample(1, Type::PointerUp, b, {}, t));
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"pinch-"}));
    drag(0, a, {0, 30});
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"touch+", "orbit+", "orbit"}));
    machine.SetGestureInput(Sample(0, Type::PointerUp, a, {}, t));
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"orbit-", "touch-"}));

    // Squeezing gives negative amounts.
    amounts.clear();
    machine.SetGestureInput(Sample(0, Type::PointerDown, a, {}, t));
    machine.SetGestureInput(Sample(1, Type::PointerDown, b, {}, t));
    drag(0, a, {30, 0});
    drag(1, b, {-30, 0});
    drag(0, a, {30, 0});
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"touch+", "orbit+", "orbit", "orbit-", "touch+", "pinch+",
                                                    "pinch<0", "pinch<0"}));
    ASSERT_EQ(amounts.size(), 2u);
    EXPECT_NEAR(amounts[0], -30.0f / _cm, 1e-4f);
    machine.SetGestureInput(Sample(0, Type::PointerUp, a, {}, t));
    machine.SetGestureInput(Sample(1, Type::PointerUp, b, {}, t));
}

TEST_F(GestureTest, TheFingersOfAPanOrPinchTapNotWhenTheyLift)
{
    // The first finger's release ends the gesture and leaves the machine idle; the other finger's
    // release, a moment later and close by after a squeeze, is the end of that gesture too: no tap,
    // and no double tap (which would reset the camera the user has just zoomed).
    struct Row
    {
        const char* name;
        Vector2 delta0, delta1;
        const char* ended;
    };
    const std::vector<Row> rows = {
        {"pan", {0, 30}, {0, 30}, "pan-"},
        {"squeeze", {30, 0}, {-30, 0}, "pinch-"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        GestureStateMachine machine;
        GestureLog log(machine);
        Vector2 a{100, 500}, b{100 + 0.5f * _cm, 500};
        float t = 0.0f;
        auto drag = [&](int id, Vector2& at, Vector2 delta)
        {
            at = {at.x + delta.x, at.y + delta.y};
            t += 0.016f;
            machine.SetGestureInput(Sample(id, Type::Drag, at, delta, t));
        };
        machine.SetGestureInput(Sample(0, Type::PointerDown, a, {}, t));
        machine.SetGestureInput(Sample(1, Type::PointerDown, b, {}, t));
        drag(0, a, row.delta0);
        drag(1, b, row.delta1);
        drag(0, a, row.delta0);
        drag(1, b, row.delta1);
        log.Take();

        machine.SetGestureInput(Sample(1, Type::PointerUp, b, {}, t + 0.1f));
        EXPECT_EQ(log.Take(), (std::vector<std::string>{row.ended}));
        machine.SetGestureInput(Sample(0, Type::PointerUp, a, {}, t + 0.2f));
        EXPECT_EQ(log.Take(), (std::vector<std::string>{"touch-"}));

        // The next touch is recognised afresh.
        Tap(machine, {600, 100}, t + 2.0f);
        EXPECT_EQ(log.Take(), (std::vector<std::string>{"tap", "touch-"}));
    }

    // A finger whose release never came stays active; it keeps no other finger from tapping once
    // that finger's own gesture has ended.
    GestureStateMachine machine;
    GestureLog log(machine);
    machine.SetGestureInput(Sample(5, Type::PointerDown, {900, 900}, {}, 0.0f));
    machine.SetGestureInput(Sample(0, Type::PointerDown, {100, 100}, {}, 0.1f));
    machine.SetGestureInput(Sample(0, Type::Drag, {140, 100}, {40, 0}, 0.2f));
    machine.SetGestureInput(Sample(0, Type::PointerUp, {140, 100}, {}, 0.3f));
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"touch+", "orbit+", "orbit", "orbit-"}));
    machine.SetGestureInput(Sample(0, Type::PointerDown, {600, 100}, {}, 2.0f));
    machine.SetGestureInput(Sample(0, Type::PointerUp, {600, 100}, {}, 2.1f));
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"tap"}));
}

TEST_F(GestureTest, AFingerPressedAgainAfterItsReleaseWentMissingTapsAsANewTouch)
{
    // A release the machine never got (its surface had no listener when the finger lifted) leaves
    // the pointer active, marked as part of the gesture it was in. The next press of that pointer
    // is a new touch: its release taps, and a tap after it counts as a double tap as usual.
    struct Row
    {
        const char* name;
        bool twoFingers;
        std::vector<std::string> ended;  // heard at the new press
    };
    const std::vector<Row> rows = {
        {"orbit", false, {"orbit-"}},
        {"pan", true, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        GestureStateMachine machine;
        GestureLog log(machine);
        Vector2 a{100, 500}, b{100 + 0.5f * _cm, 500};
        float t = 0.0f;
        auto drag = [&](int id, Vector2& at)
        {
            at = {at.x, at.y + 30.0f};
            t += 0.016f;
            machine.SetGestureInput(Sample(id, Type::Drag, at, {0, 30}, t));
        };
        machine.SetGestureInput(Sample(0, Type::PointerDown, a, {}, t));
        if (row.twoFingers)
            machine.SetGestureInput(Sample(1, Type::PointerDown, b, {}, t));
        for (int i = 0; i < 2; ++i)
        {
            drag(0, a);
            if (row.twoFingers)
                drag(1, b);
        }
        if (row.twoFingers)
            machine.SetGestureInput(Sample(1, Type::PointerUp, b, {}, t));
        log.Take();
        // Finger 0 lifts unheard; later it comes down again and taps.
        const Vector2 at{600, 100};
        machine.SetGestureInput(Sample(0, Type::PointerDown, at, {}, t + 2.0f));
        EXPECT_EQ(log.Take(), row.ended);
        machine.SetGestureInput(Sample(0, Type::PointerUp, at, {}, t + 2.05f));
        EXPECT_EQ(log.Take(), (std::vector<std::string>{"tap", "touch-"}));
        Tap(machine, at, t + 2.2f);
        EXPECT_EQ(log.Take(), (std::vector<std::string>{"tap", "double", "touch-"}));
    }
}

TEST_F(GestureTest, AThirdFingerChangesNothingAndFarApartSamplesAreNoPinch)
{
    GestureStateMachine machine;
    GestureLog log(machine);
    machine.SetGestureInput(Sample(0, Type::PointerDown, {100, 100}, {}, 0.0f));
    machine.SetGestureInput(Sample(1, Type::PointerDown, {300, 100}, {}, 0.0f));
    machine.SetGestureInput(Sample(2, Type::PointerDown, {500, 100}, {}, 0.0f));
    machine.SetGestureInput(Sample(2, Type::Drag, {540, 100}, {40, 0}, 0.02f));
    machine.SetGestureInput(Sample(2, Type::PointerUp, {540, 100}, {}, 0.04f));
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(machine.activeInputs().size(), 2u);

    // Still held when the other two lift, the ignored finger stays out of the machine for the rest of
    // its touch: its release is no tap and its drags start no gesture. Its next touch counts.
    for (const bool drags : {false, true})
    {
        SCOPED_TRACE(drags ? "dragged" : "held still");
        GestureStateMachine three;
        GestureLog threeLog(three);
        three.SetGestureInput(Sample(0, Type::PointerDown, {100, 100}, {}, 0.0f));
        three.SetGestureInput(Sample(1, Type::PointerDown, {300, 100}, {}, 0.0f));
        three.SetGestureInput(Sample(2, Type::PointerDown, {500, 100}, {}, 0.0f));
        three.SetGestureInput(Sample(0, Type::PointerUp, {100, 100}, {}, 1.0f));
        three.SetGestureInput(Sample(1, Type::PointerUp, {300, 100}, {}, 2.0f));
        threeLog.Take();
        Vector2 at{500, 100};
        if (drags)
            for (int i = 1; i <= 3; ++i)
            {
                at = {at.x, at.y + 40.0f};
                three.SetGestureInput(
                    Sample(2, Type::Drag, at, {0, 40}, 3.0f + 0.02f * static_cast<float>(i)));
            }
        three.SetGestureInput(Sample(2, Type::PointerUp, at, {}, 3.1f));
        EXPECT_TRUE(threeLog.Take().empty());
        EXPECT_TRUE(three.activeInputs().empty());
        three.SetGestureInput(Sample(2, Type::PointerDown, {800, 800}, {}, 5.0f));
        three.SetGestureInput(Sample(2, Type::PointerUp, {800, 800}, {}, 5.1f));
        EXPECT_EQ(threeLog.Take(), (std::vector<std::string>{"tap", "touch-"}));
    }

    // Opposite drags 0.2 s apart: not a pinch (the second drag alone makes it an orbit).
    machine.SetGestureInput(Sample(0, Type::Drag, {60, 100}, {-40, 0}, 1.0f));
    machine.SetGestureInput(Sample(1, Type::Drag, {340, 100}, {40, 0}, 1.2f));
    for (const std::string& line : log.Take())
        EXPECT_EQ(line.rfind("pinch", 0), std::string::npos) << line;
}

TEST_F(GestureTest, DesktopMouseButtonsPickTheGestureAndTheWheelPinches)
{
    EditorPinchGestureProcessor::RegisterTemplate();
    EditorGestureStateMachine machine;
    ASSERT_NE(machine.processor(), nullptr);
    GestureLog log(machine);
    struct Row
    {
        int pointer;
        std::vector<std::string> expected;
    };
    float start = 0.0f;
    for (const Row& row : std::vector<Row>{{-1, {"touch+", "orbit+", "orbit", "orbit-", "touch-"}},
                                           {-2, {"touch+", "pan+", "pan", "pan-", "touch-"}},
                                           {1, {"touch+", "pinch+", "pinch>0", "pinch-", "touch-"}},
                                           {7, {"tap", "touch-"}}})
    {
        const float t = start += 10.0f;  // rows far apart: no release completes a double tap
        machine.SetGestureInput(Sample(row.pointer, Type::PointerDown, {10, 10}, {}, t));
        machine.SetGestureInput(Sample(row.pointer, Type::Drag, {50, 10}, {40, 0}, t + 0.1f));
        machine.SetGestureInput(Sample(row.pointer, Type::PointerUp, {50, 10}, {}, t + 0.2f));
        EXPECT_EQ(log.Take(), row.expected) << row.pointer;
    }

    std::vector<float> steps;
    machine.Events().PinchEvent.Add([&](Vector2, float step) { steps.push_back(step); });
    Engine::Input::InjectScroll({0.0f, 0.5f});
    Frames(1);
    machine.SetGestureInput(Sample(-1, Type::PointerDown, {10, 10}, {}, 1.0f));  // ignored while the wheel pinches
    EXPECT_TRUE(machine.activeInputs().empty());
    Frames(1);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"pinch+", "pinch>0", "pinch>0", "pinch-"}));
    EXPECT_EQ(steps, (std::vector<float>{1.5f, 1.5f}));
    machine.Dispose();
}

TEST_F(GestureTest, ReleaseWhoseTapListenerThrowsStillEndsTheTouch)
{
    // The failure reaches the caller, but the released pointer leaves the machine all the same:
    // left behind, it made every later one-finger touch a two-finger one.
    GestureStateMachine machine;
    GestureLog log(machine);
    bool fail = true;
    machine.Events().SingleTapEvent.Add(
        [&](Vector2)
        {
            if (std::exchange(fail, false))
                throw std::runtime_error("tap listener");
        });
    machine.SetGestureInput(Sample(3, Type::PointerDown, {100, 100}, {}, 0.0f));
    EXPECT_THROW(machine.SetGestureInput(Sample(3, Type::PointerUp, {100, 100}, {}, 0.1f)),
                 std::runtime_error);
    EXPECT_TRUE(machine.activeInputs().empty());
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"tap", "touch-"}));

    // The next touch (another pointer number) drags alone: an orbit, and its release ends it.
    machine.SetGestureInput(Sample(4, Type::PointerDown, {300, 300}, {}, 5.0f));
    machine.SetGestureInput(Sample(4, Type::Drag, {340, 300}, {40, 0}, 5.1f));
    machine.SetGestureInput(Sample(4, Type::PointerUp, {340, 300}, {}, 5.2f));
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"touch+", "orbit+", "orbit", "orbit-", "touch-"}));
    EXPECT_TRUE(machine.activeInputs().empty());
}

TEST_F(GestureTest, AnOrbitWhoseEndListenerThrowsStillEndsTheTouchAndTheOrbit)
{
    // The failure reaches the caller; the machine is idle all the same and the touch has ended.
    // Left in the orbit, it ended that orbit again on the next touch and never said the touch
    // was over.
    for (const Type end : {Type::PointerUp, Type::Cancel})
    {
        GestureStateMachine machine;
        GestureLog log(machine);
        bool fail = true;
        machine.Events().SwipeEndedEvent.Add(
            [&](Vector2)
            {
                if (std::exchange(fail, false))
                    throw std::runtime_error("orbit end listener");
            });
        machine.SetGestureInput(Sample(0, Type::PointerDown, {10, 10}, {}, 0.0f));
        machine.SetGestureInput(Sample(0, Type::Drag, {40, 10}, {30, 0}, 0.02f));
        EXPECT_THROW(machine.SetGestureInput(Sample(0, end, {40, 10}, {}, 0.04f)), std::runtime_error);
        EXPECT_TRUE(machine.activeInputs().empty());
        EXPECT_EQ(log.Take(), (std::vector<std::string>{"touch+", "orbit+", "orbit", "orbit-", "touch-"}))
            << static_cast<int>(end);

        Tap(machine, {200, 200}, 5.0f);
        EXPECT_EQ(log.Take(), (std::vector<std::string>{"tap", "touch-"})) << static_cast<int>(end);
    }
}

TEST_F(GestureTest, DesktopWheelPinchWhoseEndListenerThrowsLetsPointersBackIn)
{
    // The wheel's end is raised from the processor's frame hook, which logs the failure: the
    // machine must not go on ignoring the pointers as if the wheel still pinched.
    EditorPinchGestureProcessor::RegisterTemplate();
    EditorGestureStateMachine machine;
    ASSERT_NE(machine.processor(), nullptr);
    GestureLog log(machine);
    machine.Events().PinchEndedEvent.Add([](Vector2) { throw std::runtime_error("pinch end listener"); });
    ZorvTesting::EngineLogCapture capture;
    Engine::Input::InjectScroll({0.0f, 0.5f});
    Frames(2);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"pinch+", "pinch>0", "pinch>0", "pinch-"}));
    EXPECT_FALSE(capture.Messages(Engine::LogType::Exception).empty() &&
                 capture.Messages(Engine::LogType::Error).empty());

    machine.SetGestureInput(Sample(-1, Type::PointerDown, {10, 10}, {}, 20.0f));
    EXPECT_EQ(machine.activeInputs().size(), 1u);
    machine.SetGestureInput(Sample(-1, Type::Drag, {50, 10}, {40, 0}, 20.1f));
    machine.SetGestureInput(Sample(-1, Type::PointerUp, {50, 10}, {}, 20.2f));
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"touch+", "orbit+", "orbit", "orbit-", "touch-"}));
    machine.Dispose();
}

TEST_F(GestureTest, DesktopOrbitPointerDraggingBesideAnotherDraggingPointerStaysIdle)
{
    // A pointer that picks no gesture drags, then one that picks the orbit: with both dragging it
    // is no orbit, so the machine stays idle (it bounced between idle and orbit without end).
    for (const auto& [other, orbiting] : std::vector<std::pair<int, int>>{{7, 0}, {-4, -1}})
    {
        EditorGestureStateMachine machine;
        GestureLog log(machine);
        machine.SetGestureInput(Sample(other, Type::PointerDown, {10, 10}, {}, 0.0f));
        machine.SetGestureInput(Sample(orbiting, Type::PointerDown, {90, 10}, {}, 0.0f));
        machine.SetGestureInput(Sample(other, Type::Drag, {50, 10}, {40, 0}, 0.1f));
        machine.SetGestureInput(Sample(orbiting, Type::Drag, {130, 10}, {40, 0}, 0.1f));
        EXPECT_TRUE(log.Take().empty()) << other << ", " << orbiting;
        EXPECT_EQ(machine.currentState(), machine.idleState());

        // Once the other pointer is lifted, the orbit pointer's next drag orbits.
        machine.SetGestureInput(Sample(other, Type::PointerUp, {50, 10}, {}, 0.2f));
        machine.SetGestureInput(Sample(orbiting, Type::Drag, {170, 10}, {40, 0}, 0.3f));
        EXPECT_EQ(log.Take(), (std::vector<std::string>{"tap", "touch+", "orbit+", "orbit"}))
            << other << ", " << orbiting;
        machine.Dispose();
    }
}

TEST_F(GestureTest, InputFieldReportsUnusedEventsAfterItsProcessor)
{
    struct Marker : IInputProcessor
    {
        int seen = 0;
        bool use = false;
        void ProcessInput(Engine::PointerEventData& e) override
        {
            ++seen;
            if (use)
                e.Use();
        }
    };
    Engine::GameObject* go = Rect("Surface", 100, 100);
    auto* field = go->AddComponent<GestureInputField>();
    auto processor = std::make_shared<Marker>();
    field->SetInputProcessor(processor);
    std::vector<GestureInputData> samples;
    field->TouchEvent.Add([&](const GestureInputData& d) { samples.push_back(d); });
    Engine::PointerEventData e;
    e.pointerId = -1;
    e.position = {5, 6};
    e.delta = {1, 2};
    field->OnPointerDown(e);
    field->OnDrag(e);
    processor->use = true;
    field->OnPointerUp(e);
    EXPECT_EQ(processor->seen, 3);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[1].TouchType, Type::Drag);
    EXPECT_EQ(samples[1].PointerId, -1);
    EXPECT_FLOAT_EQ(samples[1].Delta.y, 2.0f);
}

// A listener that fails on a touch keeps it from none of the listeners after it: the recognizer
// behind it still sees the finger come down and lift, and the failure reaches the caller.
TEST_F(GestureTest, EveryListenerHearsAPressAndReleaseThatAnEarlierListenerThrowsOn)
{
    Engine::GameObject* go = Rect("Surface", 100, 100);
    auto* field = go->AddComponent<GestureInputField>();
    std::vector<Type> failingHeard;
    field->TouchEvent.Add(
        [&](const GestureInputData& d)
        {
            failingHeard.push_back(d.TouchType);
            throw std::runtime_error("touch listener");
        });
    GestureStateMachine machine;
    GestureLog log(machine);
    field->TouchEvent.Add([&](const GestureInputData& d) { machine.SetGestureInput(d); });

    Engine::PointerEventData e;
    e.pointerId = 0;
    e.position = {50, 50};
    EXPECT_THROW(field->OnPointerDown(e), std::runtime_error);
    EXPECT_EQ(machine.activeInputs().size(), 1u);
    EXPECT_THROW(field->OnPointerUp(e), std::runtime_error);
    EXPECT_TRUE(machine.activeInputs().empty()) << "the release reached the recognizer";
    const std::vector<std::string> lines = log.Take();
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "touch-");
    EXPECT_EQ(failingHeard, (std::vector<Type>{Type::PointerDown, Type::PointerUp}));
}

// The three ways a surface stops taking input while a pointer is down on it.
enum class Cut
{
    HideObject,
    HideParent,
    DisableComponent
};

// Hides `go`, hides its `parent` or switches `component` off (`on` false), or undoes that.
void ApplyCut(Cut cut, Engine::GameObject* parent, Engine::GameObject* go, Engine::Component* component,
              bool on)
{
    switch (cut)
    {
        case Cut::HideObject:
            go->SetActive(on);
            break;
        case Cut::HideParent:
            parent->SetActive(on);
            break;
        case Cut::DisableComponent:
            component->SetEnabled(on);
            break;
    }
}

// A copied surface keeps its input processor and reports to listeners of its own, about its own
// pointers only.
TEST_F(GestureTest, ACopiedSurfaceReportsItsOwnPointersToItsOwnListeners)
{
    struct Counting : IInputProcessor
    {
        int seen = 0;
        void ProcessInput(Engine::PointerEventData& /*eventData*/) override { ++seen; }
    };
    auto processor = std::make_shared<Counting>();
    Engine::GameObject* go = Rect("Surface", 400, 400);
    auto* field = go->AddComponent<GestureInputField>();
    field->SetInputProcessor(processor);
    int originalSamples = 0;
    field->TouchEvent.Add([&](const GestureInputData&) { ++originalSamples; });
    Engine::PointerEventData a;
    a.pointerId = 0;
    field->OnPointerDown(a);

    Engine::GameObject* copyObject = nullptr;
    ASSERT_NO_THROW(copyObject = Engine::Instantiate(go));
    auto* copy = copyObject->GetComponent<GestureInputField>();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->TouchEvent.Empty());
    EXPECT_TRUE(copy->CancelSamples().empty());
    std::vector<int> copySamples;
    copy->TouchEvent.Add([&](const GestureInputData& d) { copySamples.push_back(d.PointerId); });
    Engine::PointerEventData b;
    b.pointerId = 1;
    copy->OnPointerDown(b);
    EXPECT_EQ(copySamples, std::vector<int>{1});
    EXPECT_EQ(processor->seen, 2);
    EXPECT_EQ(originalSamples, 1);
    ASSERT_EQ(field->CancelSamples().size(), 1u);
    EXPECT_EQ(field->CancelSamples()[0].PointerId, 0);
}

// Hidden or switched off while fingers are down, the surface gets none of their drags and releases
// (events reach active objects only). The fingers it held are dropped then: the gesture ends without
// a tap, and once shown again a one-finger drag orbits instead of being taken for a tap beside a
// finger that is long gone.
TEST_F(GestureTest, FingersDownWhenTheSurfaceStopsTakingInputAreDropped)
{
    struct Row
    {
        Cut cut;
        bool pinching;  // two fingers pinching, else one finger held still
        std::vector<std::string> whenCut;
    };
    const std::vector<Row> rows = {
        {Cut::HideObject, true, {"pinch-", "touch-"}},       {Cut::HideParent, true, {"pinch-", "touch-"}},
        {Cut::DisableComponent, true, {"pinch-", "touch-"}}, {Cut::HideObject, false, {"touch-"}},
        {Cut::DisableComponent, false, {"touch-"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(static_cast<int>(row.cut) * 10 + (row.pinching ? 1 : 0));
        Engine::GameObject* parent = Rect("View", 400, 400);
        Engine::GameObject* go = Rect("Surface", 400, 400);
        go->SetParent(parent, false);
        auto* field = go->AddComponent<GestureInputField>();
        GestureStateMachine machine;
        GestureLog log(machine);
        field->TouchEvent.Add([&](const GestureInputData& d) { machine.SetGestureInput(d); });
        const auto show = [&](bool on) { ApplyCut(row.cut, parent, go, field, on); };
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
        if (row.pinching)
        {
            field->OnPointerDown(b);
            a = pointer(0, {70, 200}, {-30, 0});
            field->OnDrag(a);
            b = pointer(1, {330, 200}, {30, 0});
            field->OnDrag(b);
            EXPECT_EQ(log.Take(), (std::vector<std::string>{"touch+", "orbit+", "orbit", "orbit-", "touch+",
                                                            "pinch+", "pinch>0"}));
        }
        show(false);
        EXPECT_EQ(log.Take(), row.whenCut);
        EXPECT_TRUE(machine.activeInputs().empty());
        Frames(1);
        show(true);

        // A dropped finger was no tap: a quick tap where it was (the next touch takes the first
        // free identifier) is a single one.
        Engine::PointerEventData tap = pointer(0, row.pinching ? b.position : a.position, {});
        field->OnPointerDown(tap);
        field->OnPointerUp(tap);
        EXPECT_EQ(log.Take(), (std::vector<std::string>{"tap", "touch-"}));

        Engine::PointerEventData c = pointer(0, {200, 100}, {});
        field->OnPointerDown(c);
        c = pointer(0, {200, 130}, {0, 30});
        field->OnDrag(c);
        field->OnPointerUp(c);
        EXPECT_EQ(log.Take(), (std::vector<std::string>{"touch+", "orbit+", "orbit", "orbit-", "touch-"}));
    }
}

TEST_F(GestureTest, LongPressFiresOnceAndNotAfterThePointerLeaves)
{
    Engine::GameObject* go = Rect("Hold", 100, 100);
    auto* press = go->AddComponent<LongPressEvent>();
    int fired = 0;
    press->onLongPress.Add([&] { ++fired; });
    Engine::PointerEventData e;
    press->OnPointerDown(e);
    Frames(90, 0.01f);
    EXPECT_EQ(fired, 0);
    Frames(30, 0.01f);
    EXPECT_EQ(fired, 1);
    Frames(200, 0.01f);
    EXPECT_EQ(fired, 1);
    press->OnPointerUp(e);

    press->OnPointerDown(e);
    Frames(50, 0.01f);
    press->OnPointerExit(e);
    Frames(200, 0.01f);
    EXPECT_EQ(fired, 1);
}

// Hidden or switched off part way through a hold, the element gets no release or exit (events
// reach active objects only): shown again, it does not fire for the old press, and a new press
// counts from its own start.
TEST_F(GestureTest, LongPressDoesNotFireForAPressCutShortByHidingTheElement)
{
    for (Cut cut : {Cut::HideObject, Cut::HideParent, Cut::DisableComponent})
    {
        SCOPED_TRACE(static_cast<int>(cut));
        Engine::GameObject* parent = Rect("Panel", 200, 200);
        Engine::GameObject* go = Rect("Hold", 100, 100);
        go->SetParent(parent, false);
        auto* press = go->AddComponent<LongPressEvent>();
        int fired = 0;
        press->onLongPress.Add([&] { ++fired; });
        const auto show = [&](bool on) { ApplyCut(cut, parent, go, press, on); };
        Engine::PointerEventData e;
        press->OnPointerDown(e);
        Frames(50, 0.01f);
        show(false);
        Frames(200, 0.01f);
        show(true);
        Frames(50, 0.01f);
        EXPECT_EQ(fired, 0);

        press->OnPointerDown(e);
        Frames(90, 0.01f);
        EXPECT_EQ(fired, 0);
        Frames(30, 0.01f);
        EXPECT_EQ(fired, 1);
        press->OnPointerUp(e);
    }
}

// A finger that comes down on an element inside the surface (a button, a held element) and then
// drags is the surface's to drag: the event system takes the press back from the element, and the
// release goes to nobody. The surface still ends the finger when its drag ends, so the gesture
// ends there and the next touch starts afresh.
TEST_F(GestureTest, AFingerThatCameDownOnAnElementInsideTheSurfaceEndsWhereItsDragEnds)
{
    auto* field = SurfaceUnderAnEventSystem();
    Engine::GameObject* surface = field->gameObject();
    // An element in the middle of the surface that takes presses.
    Engine::GameObject* element = Engine::GameObject::CreateUI("Element", surface->transform());
    element->GetComponent<Engine::RectTransform>()->SetSizeDelta({400, 400});
    element->AddComponent<Engine::Image>();
    element->AddComponent<LongPressEvent>();

    GestureStateMachine machine;
    GestureLog log(machine);
    field->TouchEvent.Add([&](const GestureInputData& d) { machine.SetGestureInput(d); });
    const Vector2 middle{585, 1266};
    const auto touch = [](Engine::TouchPhase phase, Vector2 at)
    {
        Engine::Input::InjectTouch(0, phase, at);
        Frames(1);
    };

    touch(Engine::TouchPhase::Began, middle);
    for (int i = 1; i <= 4; ++i)
        touch(Engine::TouchPhase::Moved, {middle.x, middle.y + 40.0f * static_cast<float>(i)});
    touch(Engine::TouchPhase::Ended, {middle.x, middle.y + 160.0f});
    const std::vector<std::string> lines = log.Take();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ((std::vector<std::string>(lines.begin(), lines.begin() + 2)),
              (std::vector<std::string>{"touch+", "orbit+"}));
    EXPECT_EQ((std::vector<std::string>(lines.end() - 2, lines.end())),
              (std::vector<std::string>{"orbit-", "touch-"}));
    EXPECT_TRUE(machine.activeInputs().empty());
    EXPECT_EQ(machine.currentState(), machine.idleState());

    // Down on the surface beside the element, a still press and release is a tap.
    const Vector2 beside{100, 100};
    touch(Engine::TouchPhase::Began, beside);
    touch(Engine::TouchPhase::Ended, beside);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"tap", "touch-"}));
    Engine::UninstallSceneSystems();
    Engine::PlayerLoop::Reset(true);
}

// A listener that fails on the cancel of one finger when the surface goes away: the other
// listeners still hear it, and every finger's cancel is still raised, so no recognizer keeps a
// finger down for good.
TEST_F(GestureTest, HidingTheSurfaceCancelsEveryFingerForEveryListenerWhenOneListenerThrows)
{
    auto* field = SurfaceUnderAnEventSystem();
    Engine::GameObject* surface = field->gameObject();

    std::vector<int> failingHeard;
    field->TouchEvent.Add(
        [&](const GestureInputData& d)
        {
            if (d.TouchType != Type::Cancel)
                return;
            failingHeard.push_back(d.PointerId);
            throw std::runtime_error("cancel listener");
        });
    GestureStateMachine machine;
    GestureLog log(machine);
    field->TouchEvent.Add([&](const GestureInputData& d) { machine.SetGestureInput(d); });
    Engine::Input::InjectTouch(0, Engine::TouchPhase::Began, {300, 600});
    Engine::Input::InjectTouch(1, Engine::TouchPhase::Began, {500, 600});
    Frames(1);
    ASSERT_EQ(field->CancelSamples().size(), 2u);
    ASSERT_EQ(machine.activeInputs().size(), 2u);
    log.Take();

    ZorvTesting::EngineLogCapture capture;
    surface->SetActive(false);
    EXPECT_EQ(failingHeard, (std::vector<int>{0, 1}));
    EXPECT_TRUE(machine.activeInputs().empty());
    EXPECT_EQ(log.Take(), std::vector<std::string>{"touch-"});
    EXPECT_FALSE(capture.Messages(Engine::LogType::Error).empty() &&
                 capture.Messages(Engine::LogType::Exception).empty());
    Engine::UninstallSceneSystems();
    Engine::PlayerLoop::Reset(true);
}

// Hidden and shown again while a finger stays down on it, the surface gets that finger's later
// drags and release again (the event system still holds it as the pressed and dragged object). The
// touch was cancelled when the surface went away: it is over, and its release is no tap and its
// drags start no gesture; the finger's next touch counts as usual.
TEST_F(GestureTest, AFingerCancelledByHidingTheSurfaceRaisesNothingWhenItIsShownAgain)
{
    auto* field = SurfaceUnderAnEventSystem();
    Engine::GameObject* surface = field->gameObject();

    GestureStateMachine machine;
    GestureLog log(machine);
    field->TouchEvent.Add([&](const GestureInputData& d) { machine.SetGestureInput(d); });
    const auto touch = [](Engine::TouchPhase phase, Vector2 at)
    {
        Engine::Input::InjectTouch(0, phase, at);
        Frames(1);
    };
    const Vector2 at{300, 600};
    struct Row
    {
        const char* name;
        bool drags;  // the finger moves after the surface is back
    };
    for (const Row row : {Row{"held still", false}, Row{"dragged", true}})
    {
        SCOPED_TRACE(row.name);
        touch(Engine::TouchPhase::Began, at);
        surface->SetActive(false);
        EXPECT_EQ(log.Take(), std::vector<std::string>{"touch-"});
        Frames(1);
        surface->SetActive(true);
        touch(Engine::TouchPhase::Stationary, at);
        Vector2 end = at;
        if (row.drags)
            for (int i = 1; i <= 4; ++i)
            {
                end = {at.x, at.y + 40.0f * static_cast<float>(i)};
                touch(Engine::TouchPhase::Moved, end);
            }
        touch(Engine::TouchPhase::Ended, end);
        EXPECT_TRUE(log.Take().empty());
        EXPECT_TRUE(machine.activeInputs().empty());
        EXPECT_TRUE(field->CancelSamples().empty());

        // The finger's next touch is a tap again.
        touch(Engine::TouchPhase::Began, at);
        touch(Engine::TouchPhase::Ended, at);
        EXPECT_EQ(log.Take(), (std::vector<std::string>{"tap", "touch-"}));
        Frames(30);  // past the double-tap time
    }

    // Lifted while the surface is away, the finger's next touch counts, also one that comes down on
    // an element inside the surface and reaches the surface only by its drags.
    Engine::GameObject* element = Engine::GameObject::CreateUI("Element", surface->transform());
    element->GetComponent<Engine::RectTransform>()->SetSizeDelta({200, 200});
    element->AddComponent<Engine::Image>();
    element->AddComponent<LongPressEvent>();
    touch(Engine::TouchPhase::Began, at);
    surface->SetActive(false);
    touch(Engine::TouchPhase::Ended, at);
    surface->SetActive(true);
    EXPECT_EQ(log.Take(), std::vector<std::string>{"touch-"});
    const Vector2 middle{585, 1266};
    touch(Engine::TouchPhase::Began, middle);
    for (int i = 1; i <= 4; ++i)
        touch(Engine::TouchPhase::Moved, {middle.x, middle.y + 40.0f * static_cast<float>(i)});
    touch(Engine::TouchPhase::Ended, {middle.x, middle.y + 160.0f});
    const std::vector<std::string> lines = log.Take();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ((std::vector<std::string>(lines.begin(), lines.begin() + 2)),
              (std::vector<std::string>{"touch+", "orbit+"}));
    EXPECT_EQ((std::vector<std::string>(lines.end() - 2, lines.end())),
              (std::vector<std::string>{"orbit-", "touch-"}));
    EXPECT_TRUE(machine.activeInputs().empty());
    Engine::UninstallSceneSystems();
    Engine::PlayerLoop::Reset(true);
}

TEST_F(GestureTest, ATapWhoseHandlerEndsThatTouchLeavesTheOtherFingerTracked)
{
    // A tap's listener may end the touch it was told of before the release is done with it (the
    // surface stops taking input and passes on the end of every pointer it still counted, or the
    // release arrives again): the finger still held down stays tracked and its drag orbits.
    for (Type end : {Type::Cancel, Type::PointerUp})
    {
        SCOPED_TRACE(static_cast<int>(end));
        GestureStateMachine machine;
        machine.SetGestureInput(Sample(1, Type::PointerDown, {300.0f, 200.0f}, {}, 0.0f));
        machine.SetGestureInput(Sample(0, Type::PointerDown, {100.0f, 200.0f}, {}, 0.1f));
        bool ended = false;
        machine.Events().SingleTapEvent.Add(
            [&](Vector2 position)
            {
                if (std::exchange(ended, true))
                    return;
                machine.SetGestureInput(Sample(0, end, position, {}, 0.2f));
            });
        machine.SetGestureInput(Sample(0, Type::PointerUp, {100.0f, 200.0f}, {}, 0.2f));
        ASSERT_TRUE(ended);
        ASSERT_EQ(machine.activeInputs().size(), 1u);
        EXPECT_EQ(machine.activeInputs().front().first, 1);

        GestureLog log(machine);
        machine.SetGestureInput(Sample(1, Type::Drag, {300.0f, 240.0f}, {0.0f, 40.0f}, 0.3f));
        EXPECT_EQ(log.Take(), (std::vector<std::string>{"touch+", "orbit+", "orbit"}));
        EXPECT_EQ(machine.GetLatestTouch(), &machine.activeInputs().front().second);
    }
}

}  // namespace
