// Input without response through its own control: scripted touches on the surface become counted
// taps and swipes, the event built from them, the surface's moves and replacement.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "designsystem/AreaRegistration.h"
#include "engine/core/PlayerLoop.h"
#include "engine/scene/graphics/GraphicsResources.h"
#include "engine/scene/systems/SceneSystems.h"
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
