// Camera actions through their own control: which requests fade and track, the fade order of the
// two buttons, the callout's target view, and the taps.
#include <gtest/gtest.h>

#include <filesystem>

#include "designsystem/AreaRegistration.h"
#include "designsystem/Display/DisplayUtility.h"
#include "engine/core/PlayerLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/GraphicsResources.h"
#include "engine/scene/systems/SceneSystems.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Graphic.h"
#include "instructions/AreaRegistration.h"
#include "modelsdk/AreaRegistration.h"
#include "platform/agents-framework/AreaRegistration.h"
#include "platform/agents-framework/Services/Tracking/TrackingContexts.h"
#include "platform/agents/AreaRegistration.h"
#include "platform/agents/CameraActions/CameraActionsControl.h"
#include "platform/agents/CameraActions/CameraActionsEventArguments.h"
#include "platform/agents/CameraActions/CameraActionsPresentation.h"
#include "platform/directing/AreaRegistration.h"
#include "testing/AgentFakes.h"
#include "testing/AreaRegistration.h"
#include "testing/NotchedPhone.h"
#include "testing/SceneFixture.h"
#include "testing/StepFakes.h"

ZORV_TEST_REGISTER_AREAS(&Engine::RegisterGraphicsResources, &VEXO::QUIBLib::RegisterInstructionTypes,
                         &VEXO::ModelSDK::RegisterModelSdkTypes, &ZORVPlatform::RegisterAgentsFramework,
                         &Mosskit::RegisterDesignSystem, &ZORVPlatform::RegisterDirecting,
                         &ZORVPlatform::RegisterPlatformAgents)

using namespace ZORVPlatform::Agents::CameraActions;
using B = CameraActionButton;

namespace
{

// Runs the real control against the view built from the template, with a recording parent in place
// of the mediator. Sounds and tracking events go into one log, so tests can compare their order as
// well as their content.
class CameraActionsTest : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        Engine::PlayerLoop::Reset(true);
        Engine::InstallSceneSystems();
        // The search path has to be set before the template is loaded, because building the
        // template loads the button sound from the resources.
        Engine::Resources::AddSearchPath(std::filesystem::path(ZORV_SOURCE_DIR) / "resources");
        auto* root = Engine::Instantiate(Engine::Resources::LoadTemplate(CameraActionsPresentation::TemplatePath));
        view = root->GetComponent<CameraActionsPresentation>();
        tracking->AddTrackingEvent(
            [this](const ZORVPlatform::TrackingEvent& e)
            {
                // Only clicks and exposures reach the log; other tracking events are dropped. A
                // missing label or element name is logged as empty text.
                if (auto* click = dynamic_cast<ZORVPlatform::Tracking::ButtonClick*>(e.Event.get()))
                    log->push_back("click " + click->Label.value_or(""));
                if (auto* exposed = dynamic_cast<ZORVPlatform::Tracking::ExposeElement*>(e.Event.get()))
                    log->push_back("expose " + exposed->ElementName.value_or(""));
            });
        // The tracking service is put into the abstraction before the control takes ownership of
        // it.
        auto abstraction = std::make_unique<CameraActionsAbstraction>();
        abstraction->SetTrackingService(tracking);
        control = ZORVPlatform::PAC::MakeControl<CameraActionsControl>(
            view, std::move(abstraction), &parent, std::make_shared<ZorvTesting::LoggingAudioManager>(log));
        Engine::PlayerLoop::Instance().RunFrames(1, 0.02f);
    }
    void TearDown() override
    {
        // The control is disposed and released before the fixture tears the scene down, because it
        // works on a view in that scene. The check covers a SetUp that stopped before the control
        // was made.
        if (control)
            control->Dispose();
        control.reset();
        Engine::Resources::ClearSearchPaths();
        SceneFixture::TearDown();
        Engine::UninstallSceneSystems();
        Engine::PlayerLoop::Reset(true);
    }
    // Advances in steps of 0.01 s, so 0.3 s is 30 frames. The added half rounds to the nearest
    // count; plain truncation could lose a frame when the float division lands just below a whole
    // number.
    void Run(float seconds) { Engine::PlayerLoop::Instance().RunFrames(static_cast<int>(seconds / 0.01f + 0.5f), 0.01f); }
    // Takes a single button, not a set: anything other than ResetCamera, including both flags
    // together, reads the callout's group.
    float Alpha(B button) const
    {
        return (button == B::ResetCamera ? view->_resetButtonCanvasGroup : view->_calloutButtonCanvasGroup)->alpha;
    }
    // Reads the button's own active flag, regardless of its parents. It follows the same rule as
    // Alpha for its argument.
    bool Active(B button) const
    {
        return (button == B::ResetCamera ? view->_resetButton : view->_calloutButton)->gameObject()->activeSelf();
    }

    // Declared before the control, which keeps a pointer to it: members are destroyed in reverse
    // order, so the parent outlives the control.
    ZorvTesting::RecordingParent parent;
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ZORVPlatform::TrackingService> tracking = std::make_shared<ZORVPlatform::TrackingService>();
    CameraActionsPresentation* view = nullptr;
    std::unique_ptr<CameraActionsControl> control;
};

// Show and Hide judge a requested set as a whole. This test follows one button and then both
// through showing and hiding, with 0.3 s runs that outlast the 0.25 s fade.
TEST_F(CameraActionsTest, RequestsFadeAndTrackOnlyWhatIsNotShownYet)
{
    EXPECT_FALSE(Active(B::ResetCamera)) << "created hidden";
    EXPECT_FALSE(Active(B::Callout));
    EXPECT_EQ(Alpha(B::ResetCamera), 0.0f);

    control->Show(B::ResetCamera);
    Run(0.01f);
    EXPECT_TRUE(Active(B::ResetCamera)) << "active as the fade starts";
    Run(0.3f);
    EXPECT_FLOAT_EQ(Alpha(B::ResetCamera), 1.0f);
    EXPECT_TRUE(view->_resetButtonCanvasGroup->interactable);
    control->Show(B::ResetCamera);  // already shown: no fade, no tracking
    EXPECT_EQ(view->RunningFade(B::ResetCamera), nullptr);
    // The callout is missing from the shown set, so the whole request goes through and the reset
    // button's fade starts again although it is already visible.
    control->Show(B::ResetCamera | B::Callout);  // both fade in again and both are tracked
    EXPECT_NE(view->RunningFade(B::ResetCamera), nullptr);
    // The first entry comes from the first Show and the other two from the combined one. The
    // repeated request between them added nothing.
    EXPECT_EQ(*log, (std::vector<std::string>{"expose reset-camera", "expose reset-camera", "expose callout"}));
    Run(0.3f);

    log->clear();
    control->Hide(B::ResetCamera);
    Run(0.3f);
    // One hidden button is enough to drop the combined request, which is why the callout is still
    // active below and needs a Hide of its own.
    control->Hide(B::ResetCamera | B::Callout);  // the reset button is not shown: nothing
    Run(0.3f);
    EXPECT_TRUE(Active(B::Callout));
    EXPECT_FALSE(Active(B::ResetCamera));
    EXPECT_FALSE(view->_resetButtonCanvasGroup->interactable);
    control->Hide(B::Callout);
    Run(0.3f);
    EXPECT_FALSE(Active(B::Callout));
    EXPECT_EQ(control->ShownButtons(), B::None);
    EXPECT_TRUE(log->empty()) << "hiding tracks nothing";
}

// Checks the delay given to a fade when the other button is fading the opposite way, and that
// fades in the same direction overlap freely.
TEST_F(CameraActionsTest, AFadeWaitsForTheOtherButtonsFadeTheOtherWay)
{
    control->Show(B::Callout);
    Run(0.3f);
    control->Hide(B::Callout);
    Run(0.1f);
    control->Show(B::ResetCamera);
    auto fade = view->RunningFade(B::ResetCamera);
    ASSERT_NE(fade, nullptr);
    // The callout has faded for 0.1 s of its 0.25 s, leaving 0.15 s. The tolerance is slightly
    // more than one 0.01 s frame.
    EXPECT_NEAR(fade->Delay(), 0.15f, 0.011f) << "what is left of the callout's fade-out";
    EXPECT_FALSE(Active(B::ResetCamera)) << "not before its delay";
    // Only 0.1 s of the 0.15 s delay has passed here, so the reset button must still be
    // transparent. The next run brings the total to 0.2 s, past the delay and the end of the
    // callout's fade-out.
    Run(0.1f);
    EXPECT_EQ(Alpha(B::ResetCamera), 0.0f);
    Run(0.1f);
    EXPECT_TRUE(Active(B::ResetCamera));
    EXPECT_FALSE(Active(B::Callout));

    // The same direction: no wait.
    control->Hide(B::ResetCamera);
    Run(0.3f);
    control->Show(B::ResetCamera);
    Run(0.05f);
    // The reset button is 0.05 s into its fade-in, so 0.2 s of it is left. A delay of zero
    // therefore shows that a running fade in the same direction is not waited for.
    control->Show(B::Callout);
    EXPECT_FLOAT_EQ(view->RunningFade(B::Callout)->Delay(), 0.0f);
}

// Callers may hang their next step on these callbacks, so each must run exactly once, whether its
// fade finishes, covers both buttons or is cut short.
TEST_F(CameraActionsTest, EveryCompletionRunsOnceAlsoForBothButtonsAndWhenAFadeIsReplaced)
{
    int shown = 0, hidden = 0, single = 0;
    view->Show([&] { ++shown; });
    Run(0.3f);
    EXPECT_EQ(shown, 1) << "once for both buttons";
    view->ShowButton(B::ResetCamera, [&] { ++single; });
    view->Hide([&] { ++hidden; });  // replaces the reset fade-in: its callback still runs, once
    // No frame has run since the Hide, so the replaced fade's callback must have been called from
    // within that call.
    EXPECT_EQ(single, 1);
    // Long enough for a full wait followed by a full fade, 0.25 s + 0.25 s. The counters then also
    // show that the replaced callback did not run a second time.
    Run(0.6f);
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(single, 1);
    // The immediate variants are checked without running a frame, so they have to take effect
    // before they return.
    view->ShowImmediate();
    EXPECT_FLOAT_EQ(Alpha(B::Callout), 1.0f);
    view->HideImmediate();
    EXPECT_FALSE(Active(B::Callout));
}

// Covers re-entry: a completion callback calls back into the view while the view is still inside
// HideImmediate.
TEST_F(CameraActionsTest, AFadeStartedByTheCallbackOfAFadeAnInstantOneReplacedIsTheOneThatRuns)
{
    // The replaced fade's caller hears first and shows the button again at once; the instant fade
    // is over by then and must neither finish that new fade nor run its callback.
    int first = 0, second = 0;
    view->ShowButton(B::ResetCamera,
                     [&]
                     {
                         ++first;
                         view->ShowButton(B::ResetCamera, [&] { ++second; });
                     });
    // Replaces the fade-in before any frame has run, which calls the first callback, and that in
    // turn starts the second fade-in from inside this call.
    view->HideImmediate();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0) << "the new fade-in called back before it ran";
    EXPECT_NE(view->RunningFade(B::ResetCamera), nullptr) << "the new fade-in was forgotten";
    Run(0.3f);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(Active(B::ResetCamera));
    // The button ends fully shown although HideImmediate was the last call made by the test
    // itself, because the fade started within it came later.
    EXPECT_FLOAT_EQ(Alpha(B::ResetCamera), 1.0f);
    EXPECT_TRUE(view->_resetButtonCanvasGroup->interactable);
}

// Invokes the click events directly, so the buttons need not be visible or hit by a pointer.
TEST_F(CameraActionsTest, TapsPlayTheSoundNotifyAndTrack)
{
    view->_resetButton->OnClick.Invoke();
    // An assertion rather than an expectation, since the next lines index the two events. The
    // interruption must reach the parent before the reset request.
    ASSERT_EQ(parent.events.size(), 2u);
    EXPECT_NE(dynamic_cast<ZORVPlatform::Agents::StepView::TutorialInterruptEventArgument*>(parent.events[0].get()),
              nullptr);
    EXPECT_NE(dynamic_cast<EventArguments::ResetCameraButtonClickedEventArgument*>(parent.events[1].get()), nullptr);
    EXPECT_EQ(*log, (std::vector<std::string>{"sfx BackClick", "click reset-camera"}));

    // A callout tap without a callout step: nothing, not even the sound.
    log->clear();
    parent.events.clear();
    view->_calloutButton->OnClick.Invoke();
    EXPECT_TRUE(log->empty());
    auto plain = ZorvTesting::MakeStep("plain", 1);
    // Setup receives a step whose callout flag is not set, so the tap after it must behave as if
    // no step had been given.
    control->Setup(plain, nullptr);
    view->_calloutButton->OnClick.Invoke();
    EXPECT_TRUE(log->empty()) << "a step without a callout is not kept";

    // On the main view the tap asks for the first extra view; on that view for the main view.
    auto step = ZorvTesting::MakeStep("callout", 3);
    step->HasCallout = true;
    control->Setup(step, step->CurrentView);
    view->_calloutButton->OnClick.Invoke();
    using ZORVPlatform::Agents::BasicCustomization::ViewChangeEventArgument;
    // Stops the test here if no view change arrived, because the next line reads the first one.
    ASSERT_EQ(parent.Count<ViewChangeEventArgument>(), 1);
    EXPECT_EQ(parent.Of<ViewChangeEventArgument>()[0]->SelectedViewInfo, step->ExtraViews[0]);
    // The view is changed on the step itself, without another Setup. The next tap must ask for the
    // main view, so the control has to look at the step's current view when tapped.
    step->CurrentView = step->ExtraViews[0];
    view->_calloutButton->OnClick.Invoke();
    EXPECT_EQ(parent.Of<ViewChangeEventArgument>()[1]->SelectedViewInfo, step->MainView);
    EXPECT_EQ(*log, (std::vector<std::string>{"sfx BackClick", "click callout", "sfx BackClick", "click callout"}));

    // Show marks the callout selected exactly when the step is off its main view.
    control->Show(B::Callout);
    // The step is still on its first extra view from the taps above, so the callout counts as
    // selected.
    EXPECT_TRUE(view->_calloutButtonBackgroundOverlay->activeSelf());
    step->CurrentView = step->MainView;
    // The callout is already shown, so this request starts no new fade, yet it must still refresh
    // the selected state.
    control->Show(B::Callout);
    EXPECT_FALSE(view->_calloutButtonBackgroundOverlay->activeSelf());

    // Without a tracking service the tap still notifies.
    control->SetLocked(B::ResetCamera | B::Callout, true);
    // The one call with both flags must lock each of the two buttons.
    EXPECT_TRUE(view->_resetButton->IsLocked());
    EXPECT_TRUE(view->_calloutButton->IsLocked());
}

TEST_F(CameraActionsTest, TapsAfterTheDisposalDoNothing)
{
    // The view stays until the end of the frame in which the agent is disposed.
    auto step = ZorvTesting::MakeStep("callout", 3);
    // With a callout step set up, a tap would normally play, track and notify. Silence afterwards
    // can then only come from the disposal.
    step->HasCallout = true;
    control->Setup(step, step->CurrentView);
    // TearDown disposes the same control again, so the test also relies on a second Dispose being
    // harmless.
    control->Dispose();
    view->_resetButton->OnClick.Invoke();
    view->_calloutButton->OnClick.Invoke();
    EXPECT_TRUE(log->empty()) << "a disposed agent played its sound or tracked a tap";
    EXPECT_TRUE(parent.events.empty());
}

TEST_F(CameraActionsTest, TheResetButtonShowsAnIcon)
{
    // A button without an icon is a blank square: nothing tells the user it brings the camera back.
    view->_resetButton->gameObject()->SetActive(true);
    Engine::GameObject* icon = view->_resetButton->gameObject()->FindDeep("Icon");
    ASSERT_NE(icon, nullptr);
    // Being active in the hierarchy depends on the parents too, which is why the button, created
    // hidden, was activated first.
    EXPECT_TRUE(icon->activeInHierarchy()) << "the reset button's icon is hidden";
    bool drawn = false;
    // One image with a sprite anywhere below the icon object is enough to count as drawn.
    for (auto* image : icon->GetComponentsInChildren<Engine::Image>())
        drawn = drawn || image->sprite != nullptr;
    EXPECT_TRUE(drawn) << "the reset button's icon has no picture";
}

TEST_F(CameraActionsTest, TheButtonsStayClearOfTheNotchOnEitherSide)
{
    Engine::GameObject* root = view->gameObject();
    // The buttons are 96 wide and centred 80 from the safe zone's right edge, which leaves 80 - 48
    // = 32 canvas units, or 96 pixels at this scale.
    root->AddComponent<Engine::CanvasScaler>()->scaleFactor = 3.0f;
    view->_resetButton->gameObject()->SetActive(true);
    view->_calloutButton->gameObject()->SetActive(true);
    for (const Testing::NotchedPhone& c : Testing::NotchedPhones)
    {
        Testing::UsePhone(c);
        // The safe zone takes the device's insets (and finds the canvas's scaler) when enabled.
        root->SetActive(false);
        root->SetActive(true);
        Run(0.05f);
        // Brings the layout up to date before the corners are read; otherwise they could still
        // belong to the previous phone.
        Engine::Canvas::ForceUpdateCanvases();
        for (auto* button : {view->_resetButton, view->_calloutButton})
        {
            // Corners 0 and 2 lie diagonally opposite, so their x values are the button's left and
            // right edges.
            const auto corners = button->rectTransform()->GetWorldCorners();
            EXPECT_GE(corners[0].x, c.safeArea.x) << c.name << " " << button->gameObject()->name;
            EXPECT_LE(corners[2].x, c.safeArea.x + c.safeArea.width)
                << c.name << " " << button->gameObject()->name;
        }
    }
    // The display settings are global, so they are put back for the tests that run afterwards.
    Engine::Screen::SetDisplay(Engine::DisplayInfo{});
    Mosskit::InterfaceEvents::OnApplicationQuit();
    Mosskit::DisplayUtility::ResetForTests();
}

}  // namespace
