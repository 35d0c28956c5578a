// The navigation's view: the bottom camera padding, the progress bars' flash, the two next
// buttons, element visibility and the wiring of its input.

#include <cmath>
#include <fstream>

#include "designsystem/Widgets/ProgressBar.h"
#include "engine/core/Debug.h"
#include "engine/io/Random.h"
#include "engine/scene/input/Input.h"
#include "engine/scene/ui/EventSystem.h"
#include "platform/agents-framework/Utils/SceneUtils.h"
#include "platform/agents/StepNavigation/tests/StepNavigationFixture.h"
#include "testing/TempFolder.h"

namespace StepNavigationTests
{
namespace
{

using View = StepNavigationFixture;

/// Safe-zone settings with the given bottom margin, searched before the application's.
class Padding : public StepNavigationFixture
{
protected:
    void WriteSettings(int bottomMargin)
    {
        std::filesystem::create_directories(folder.path() / "Configs");
        std::ofstream(folder.path() / "Configs" / "NaturalScaleSafeZoneSettings.json")
            << R"({"ScreenLeftMinMargin": 24, "ScreenTopMinMargin": 24, "ScreenRightMinMargin": 24, "ScreenBottomMinMargin": )"
            << bottomMargin << "}";
        Engine::Resources::AddSearchPath(folder.path());
        Engine::Resources::Reset();
    }
    ZorvTesting::TempFolder folder;
};

TEST_F(Padding, TheBarOccupiesTheLargerBottomMarginPlusTheSliderOnPhonesAndTablets)
{
    WriteSettings(20);
    struct Case
    {
        const char* name;
        Device device;
        ProgressVisuals visuals;
        float points;
    };
    for (const Case& c : {Case{"phone slider", Phone, ProgressVisuals::ProgressSlider, 86.0f},
                          Case{"tablet slider", Tablet, ProgressVisuals::ProgressSlider, 98.0f},
                          Case{"phone none", Phone, ProgressVisuals::None, 34.0f},
                          Case{"phone bars", Phone, ProgressVisuals::ProgressBar, 34.0f}})
    {
        SCOPED_TRACE(c.name);
        UseDevice(c.device, 34.0f);
        EXPECT_NEAR(StepNavigationPresentation::ComputeMarginOffset(), 34.0f, 1e-3f);
        EXPECT_NEAR(StepNavigationPresentation::ComputeSliderOffset(c.visuals), c.points, 1e-3f);
    }
    // Without a safe area the settings' margin counts.
    UseDevice(Phone, 0.0f);
    EXPECT_NEAR(StepNavigationPresentation::ComputeSliderOffset(ProgressVisuals::ProgressSlider), 72.0f, 1e-3f);
}

TEST_F(Padding, TheFirstPaddingInPixelsIsKeptForTheProcessWhateverTheLaterVisuals)
{
    WriteSettings(20);
    UseDevice(Phone, 34.0f);  // 3 pixels per point
    EXPECT_NEAR(StepNavigationPresentation::GetCameraPadding(ProgressVisuals::ProgressSlider), 258.0f, 1e-3f);
    EXPECT_NEAR(StepNavigationPresentation::GetCameraPadding(ProgressVisuals::None), 258.0f, 1e-3f);
    UseDevice(Tablet, 0.0f);
    EXPECT_NEAR(StepNavigationPresentation::GetCameraPadding(ProgressVisuals::ProgressSlider), 258.0f, 1e-3f);
    Make(ProgressVisuals::None, true);
    EXPECT_NEAR(control->ComputeBottomOffset(), 258.0f, 1e-3f);

    // The first call's visuals decide.
    StepNavigationPresentation::ResetCameraPaddingForTests();
    UseDevice(Phone, 34.0f);
    EXPECT_NEAR(StepNavigationPresentation::GetCameraPadding(ProgressVisuals::None), 102.0f, 1e-3f);
    EXPECT_NEAR(StepNavigationPresentation::GetCameraPadding(ProgressVisuals::ProgressSlider), 102.0f, 1e-3f);
}

TEST_F(Padding, AZeroPaddingIsNotKeptAndMissingSettingsLeaveTheSafeAreaWithAnError)
{
    WriteSettings(0);
    UseDevice(Phone, 0.0f);
    EXPECT_EQ(StepNavigationPresentation::GetCameraPadding(ProgressVisuals::None), 0.0f);
    UseDevice(Phone, 10.0f);
    EXPECT_NEAR(StepNavigationPresentation::GetCameraPadding(ProgressVisuals::None), 30.0f, 1e-3f);

    Engine::Resources::ClearSearchPaths();
    Engine::Resources::Reset();
    std::vector<std::string> errors;
    auto handle = Engine::Debug::logMessageReceived.Add(
        [&](const std::string& message, const std::string&, Engine::LogType type, bool)
        {
            if (type == Engine::LogType::Error)
                errors.push_back(message);
        });
    EXPECT_NEAR(StepNavigationPresentation::ComputeMarginOffset(), 10.0f, 1e-3f);
    Engine::Debug::logMessageReceived.Remove(handle);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Configs/NaturalScaleSafeZoneSettings"), std::string::npos);
}

TEST_F(View, ProgressBarsFlashTheStepsDirectionAndSetTheOtherBarAtOnce)
{
    Make(ProgressVisuals::ProgressBar, true);
    EXPECT_FALSE(view->_sliderControl->gameObject()->activeSelf());
    EXPECT_TRUE(view->_progressBarNext->gameObject()->activeSelf());
    auto* nextGroup = view->_progressBarNext->GetComponent<Engine::CanvasGroup>();
    auto* previousGroup = view->_progressBarPrevious->GetComponent<Engine::CanvasGroup>();
    EXPECT_EQ(nextGroup->alpha, 0.0f);

    view->SetStepRange(10);
    view->SetSliderIndex(0);  // the index shown already
    Frames(2);
    EXPECT_EQ(nextGroup->alpha, 0.0f);
    EXPECT_EQ(previousGroup->alpha, 0.0f);

    view->SetSliderIndex(3);
    EXPECT_NEAR(view->_progressBarPrevious->GetProgress(), 0.3f, 1e-5f);
    Frames(6);
    EXPECT_GT(nextGroup->alpha, 0.0f);
    EXPECT_EQ(previousGroup->alpha, 0.0f);
    Frames(180);
    EXPECT_NEAR(view->_progressBarNext->GetProgress(), 0.3f, 1e-4f);
    EXPECT_EQ(nextGroup->alpha, 0.0f);

    view->SetSliderIndex(2);
    EXPECT_NEAR(view->_progressBarNext->GetProgress(), 0.2f, 1e-5f);
    Frames(6);
    EXPECT_GT(previousGroup->alpha, 0.0f);
    // A new flash ends the running one at once (faded out) before it starts.
    view->SetSliderIndex(5);
    EXPECT_EQ(previousGroup->alpha, 0.0f);
    EXPECT_EQ(view->LastSliderIndex(), 5);
}

TEST_F(View, ProgressBarsSwitchedBackOnStayInvisibleUntilTheNextFlash)
{
    // A flash still running when the visuals switch away is over: the bars come back invisible,
    // whether the visuals return before the flash would have faded out or after it.
    for (const char* other : {"none", "slider"})
    {
        SCOPED_TRACE(other);
        Make(ProgressVisuals::ProgressBar, true);
        auto* nextGroup = view->_progressBarNext->GetComponent<Engine::CanvasGroup>();
        view->SetStepRange(10);
        view->SetSliderIndex(3);
        Frames(6);
        ASSERT_GT(nextGroup->alpha, 0.0f);
        view->SetProgressVisuals(std::string(other) == "none" ? ProgressVisuals::None
                                                              : ProgressVisuals::ProgressSlider);
        view->SetProgressVisuals(ProgressVisuals::ProgressBar);
        EXPECT_EQ(nextGroup->alpha, 0.0f);
        for (int frame = 0; frame < 60; ++frame)
        {
            Frames(1);
            ASSERT_EQ(nextGroup->alpha, 0.0f) << "frame " << frame;
        }
        control->Dispose();
        control.reset();
    }
}

TEST_F(View, ProgressBarsKeepTheLatestStepWhenTheDirectionTurnsDuringAFlash)
{
    // A turn of direction sets the bar that flashed last at once; its flash's progress must not
    // carry it on to the step it was flashing towards.
    struct Case
    {
        const char* name;
        int framesBetween;  // 0: the second step comes before the first flash has faded in
    };
    for (const Case& c : {Case{"same frame", 0}, Case{"while the bar moves", 16}})
    {
        SCOPED_TRACE(c.name);
        Make(ProgressVisuals::ProgressBar, true);
        view->SetStepRange(10);
        view->SetSliderIndex(6);
        Frames(c.framesBetween);
        view->SetSliderIndex(2);  // back: the next bar is set to 0.2 at once
        Frames(240);
        EXPECT_NEAR(view->_progressBarNext->GetProgress(), 0.2f, 1e-4f);
        EXPECT_NEAR(view->_progressBarPrevious->GetProgress(), 0.2f, 1e-4f);

        view->SetSliderIndex(8);
        Frames(c.framesBetween);
        view->SetSliderIndex(9);  // on forward: the previous bar is set to 0.9 at once
        Frames(c.framesBetween);
        view->SetSliderIndex(4);  // back again: the next bar is set to 0.4 at once
        Frames(240);
        EXPECT_NEAR(view->_progressBarNext->GetProgress(), 0.4f, 1e-4f);
        EXPECT_NEAR(view->_progressBarPrevious->GetProgress(), 0.4f, 1e-4f);
        control->Dispose();
        control.reset();
        Engine::Destroy(canvas);
        Frames(1);
    }
}

TEST_F(View, ProgressBarsOfASingleStepRangeShowItCompleteInsteadOfDividingByZero)
{
    Make(ProgressVisuals::ProgressBar, true);
    view->SetStepRange(0);
    view->SetSliderIndex(1);
    Frames(240);
    for (auto* bar : {view->_progressBarNext, view->_progressBarPrevious})
    {
        EXPECT_TRUE(std::isfinite(bar->GetProgress()));
        EXPECT_NEAR(bar->GetProgress(), 1.0f, 1e-4f);
    }
}

TEST_F(View, ImplodingSparklesMoveAndScaleWithTheSettingsEase)
{
    // Each particle's move and both halves of its scale follow the settings' explosion ease; with a
    // linear one a particle is half-way in and at half its size a quarter of the way through.
    Engine::GameObject* bar = Engine::GameObject::CreateUI("Bar");
    auto* sparkles = bar->AddComponent<ZORVPlatform::SparkleAnimationController>();
    sparkles->AnimationType = ZORVPlatform::SparkleType::Explosion;
    Engine::GameObject* container = Engine::GameObject::CreateUI("Particles", bar->transform());
    Engine::Transform* particle =
        Engine::GameObject::CreateUI("Sparkle", container->transform())->transform();
    sparkles->_particleContainer = container->transform();
    ZORVPlatform::ProgressBarAnimationSettings settings;
    settings.sparkleExplosionEase = Engine::Ease::Linear;
    settings.sparkleExplosionDuration = 1.0f;
    settings.sparkleSpawnRadius = 100.0f;
    Engine::Random::InitState(7);
    sparkles->CreateSparkleAnimation(settings, {0.0f, 0.0f});
    const Engine::Vector3 spawn = particle->localPosition();
    ASSERT_GT(spawn.magnitude(), 1.0f);
    Frames(15, 1.0f / 60.0f);  // a quarter of the burst
    EXPECT_NEAR(particle->localPosition().magnitude(), spawn.magnitude() * 0.75f, spawn.magnitude() * 0.03f);
    const float quarterScale = particle->localScale().x;
    Frames(15, 1.0f / 60.0f);  // half-way: in at half the distance, at its full size
    EXPECT_NEAR(particle->localPosition().magnitude(), spawn.magnitude() * 0.5f, spawn.magnitude() * 0.03f);
    const float fullScale = particle->localScale().x;
    EXPECT_NEAR(quarterScale, fullScale * 0.5f, fullScale * 0.04f);
    Frames(15, 1.0f / 60.0f);  // three quarters: shrinking back, half its size again
    EXPECT_NEAR(particle->localScale().x, fullScale * 0.5f, fullScale * 0.04f);
    Engine::Destroy(bar);
}

TEST_F(View, AViewSetUpBeforeItWasEverSwitchedOnKeepsWhatItWasToldOnceItIs)
{
    // Made under a switched-off canvas, the view has not woken when its control sets it up.
    for (const ProgressVisuals visuals : {ProgressVisuals::ProgressBar, ProgressVisuals::ProgressSlider})
    {
        SCOPED_TRACE(static_cast<int>(visuals));
        Make(visuals, true, false);
        control->Setup(3, 10, -1, false);
        control->SetNextButtonLook(NextButtonLook::Complete);
        control->SetNextButtonLocked(true);
        canvas->SetActive(true);
        Frames(60);
        EXPECT_EQ(view->ActiveNextButton(), view->_completedButton) << "the complete look stays";
        EXPECT_TRUE(view->_completedButton->gameObject()->activeSelf());
        EXPECT_FALSE(view->_nextButton->gameObject()->activeSelf());
        EXPECT_TRUE(view->_completedButton->IsLocked());
        control->SetSliderIndex(5);
        Frames(240);
        if (visuals == ProgressVisuals::ProgressBar)
            EXPECT_NEAR(view->_progressBarNext->GetProgress(), 0.5f, 1e-4f);
        else
            EXPECT_EQ(view->_sliderControl->GetProgressValue(), 5);
        control->Dispose();
        control.reset();
        Engine::Destroy(canvas);
        Frames(1);
    }
}

TEST_F(View, LocksAndWaitsGoToTheActiveNextButtonTextAndHideImmediateToTheClassicOne)
{
    Make(ProgressVisuals::ProgressSlider, true);
    control->Setup(0, 10, -1, false);
    view->SetNextButtonComplete();
    view->SetNextButtonLocked(true);
    EXPECT_TRUE(view->_completedButton->IsLocked());
    EXPECT_FALSE(view->_nextButton->IsLocked());
    view->SetNextButtonText("Done");
    EXPECT_EQ(view->_nextButton->GetOptions()->text, "Done");
    EXPECT_TRUE(view->_completedButton->GetOptions()->text.empty());

    view->HideImmediate();
    EXPECT_TRUE(Visible(view->_completedButton));
    EXPECT_FALSE(Visible(view->_nextButton));
    EXPECT_FALSE(Visible(view->_previousButton));
    EXPECT_FALSE(view->_previousButton->GetComponent<Engine::CanvasGroup>()->blocksRaycasts);
    EXPECT_FALSE(view->IsShowing());
    view->Show(nullptr);
    EXPECT_TRUE(view->IsShowing());
    EXPECT_TRUE(view->_previousButton->GetComponent<Engine::CanvasGroup>()->blocksRaycasts);
}

TEST_F(View, TheNextButtonTakingOverShowsOrHidesAsTheNavigationDoes)
{
    // The classic and the complete next button are two objects; only the active one follows the
    // navigation's show and hide. Switching the look must not bring back a button the navigation
    // hid, nor leave the new one hidden (and letting touches through) while the navigation shows.
    Make(ProgressVisuals::ProgressSlider, true);
    control->Setup(9, 10, -1, false);
    auto shownAsNavigation = [&](Mosskit::Button::ConfigurableButton* button, bool showing)
    {
        EXPECT_EQ(Visible(button), showing);
        EXPECT_EQ(button->GetComponent<Engine::CanvasGroup>()->blocksRaycasts, showing);
    };
    struct Switch
    {
        const char* name;
        bool showing;
        NextButtonLook look;
    };
    for (const Switch& s : {Switch{"complete while hidden", false, NextButtonLook::Complete},
                            Switch{"classic while shown", true, NextButtonLook::Classic},
                            Switch{"complete while shown", true, NextButtonLook::Complete},
                            Switch{"classic while hidden", false, NextButtonLook::Classic}})
    {
        SCOPED_TRACE(s.name);
        s.showing ? control->Show(nullptr) : control->Hide(nullptr);
        Frames(60);
        control->SetNextButtonLook(s.look);
        auto* active = s.look == NextButtonLook::Complete ? view->_completedButton : view->_nextButton;
        shownAsNavigation(active, s.showing);
        // The next show or hide takes the new button along.
        s.showing ? control->Hide(nullptr) : control->Show(nullptr);
        Frames(60);
        shownAsNavigation(active, !s.showing);
    }
}

TEST_F(View, AClickWhileTheButtonStillFadesInRaisesNothing)
{
    Make(ProgressVisuals::ProgressSlider, true);
    control->Setup(2, 10, -1, false);
    control->HideImmediate(nullptr);
    control->Show(nullptr);
    view->_previousButton->OnClick.Invoke();
    EXPECT_EQ(parent->Count<BackButtonClickedEventArgument>(), 0);
    Frames(60);  // the fade-in is 0.75 s
    view->_previousButton->OnClick.Invoke();
    EXPECT_EQ(parent->Count<BackButtonClickedEventArgument>(), 1);
}

TEST_F(View, TheSliderShowsOnlyWithTheSliderVisuals)
{
    Make(ProgressVisuals::ProgressBar, true);
    control->Setup(2, 10, -1, false);
    view->SetSliderVisibility(true);
    EXPECT_FALSE(view->_sliderControl->gameObject()->activeSelf());
    control->SetProgressVisuals(ProgressVisuals::ProgressSlider);
    EXPECT_TRUE(view->_sliderControl->gameObject()->activeSelf());
    EXPECT_FALSE(view->_progressBarNext->gameObject()->activeSelf());
    control->Hide(nullptr);
    EXPECT_FALSE(Visible(view->_sliderControl));
    control->Show(nullptr);
    EXPECT_TRUE(Visible(view->_sliderControl));
}

TEST_F(View, APressCutShortBySwitchingTheViewOffLeavesTheSliderOutlineAtItsSize)
{
    // A press on the slider makes its outline wider and taller until the release. The view is
    // switched off during the press; the finger lifts while it is off (its release never reaches
    // the slider) or after it is back.
    for (const bool lateRelease : {false, true})
    {
        SCOPED_TRACE(lateRelease ? "released after the view is back" : "released while the view is off");
        Make(ProgressVisuals::ProgressSlider, true);
        control->Setup(3, 10, -1, false);
        Frames(2);
        Engine::RectTransform* outline = Handler().sliderOutlineBackground->transform()->rectTransform();
        const Engine::Vector2 rest = outline->sizeDelta();
        Engine::PointerEventData pointer;
        Handler().slider->OnPointerDown(pointer);
        ASSERT_GT(outline->sizeDelta().y, rest.y);
        view->gameObject()->SetActive(false);
        Frames(2);
        view->gameObject()->SetActive(true);
        if (lateRelease)
            Handler().slider->OnPointerUp(pointer);
        EXPECT_NEAR(outline->sizeDelta().x, rest.x, 1e-4f);
        EXPECT_NEAR(outline->sizeDelta().y, rest.y, 1e-4f);
        // The next tap presses and releases the outline as the first one would have.
        Handler().slider->OnPointerDown(pointer);
        Handler().slider->OnPointerUp(pointer);
        EXPECT_NEAR(outline->sizeDelta().x, rest.x, 1e-4f);
        EXPECT_NEAR(outline->sizeDelta().y, rest.y, 1e-4f);
        control->Dispose();
        control.reset();
    }
}

TEST_F(View, TwoFingersOnTheSliderLeaveItsOutlineAtItsSizeOnceBothLift)
{
    // Each finger on the slider is a pointer of its own: both press it and both release it, in
    // either order. Repeated two-finger touches must not widen the outline step by step.
    Make(ProgressVisuals::ProgressSlider, true);
    control->Setup(3, 10, -1, false);
    Engine::GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
    Frames(2);
    Engine::RectTransform* outline = Handler().sliderOutlineBackground->transform()->rectTransform();
    const Engine::Vector2 rest = outline->sizeDelta();
    const Engine::Vector2 at = ZORVPlatform::Utils::RectTransformExtensions::GetScreenCenterPosition(
        Handler().slider->transform()->rectTransform());
    for (const bool firstLiftsFirst : {true, false, true})
    {
        SCOPED_TRACE(firstLiftsFirst ? "the first finger lifts first" : "the second finger lifts first");
        Engine::Input::InjectTouch(0, Engine::TouchPhase::Began, at);
        Frames(1);
        ASSERT_NEAR(outline->sizeDelta().x, rest.x + 8.0f, 1e-4f) << "the finger did not reach the slider";
        Engine::Input::InjectTouch(1, Engine::TouchPhase::Began, at);
        Frames(1);
        EXPECT_NEAR(outline->sizeDelta().x, rest.x + 8.0f, 1e-4f) << "pressed once, however many fingers";
        EXPECT_NEAR(outline->sizeDelta().y, 40.0f, 1e-4f);
        Engine::Input::InjectTouch(firstLiftsFirst ? 0 : 1, Engine::TouchPhase::Ended, at);
        Frames(1);
        Engine::Input::InjectTouch(firstLiftsFirst ? 1 : 0, Engine::TouchPhase::Ended, at);
        Frames(1);
        EXPECT_NEAR(outline->sizeDelta().x, rest.x, 1e-4f);
        EXPECT_NEAR(outline->sizeDelta().y, rest.y, 1e-4f);
    }
}

TEST_F(View, DisablingAndEnablingTheViewKeepsOneHandlerPerInput)
{
    Make(ProgressVisuals::ProgressSlider, true);
    control->Setup(2, 10, -1, false);
    view->gameObject()->SetActive(false);
    view->gameObject()->SetActive(true);
    view->gameObject()->SetActive(false);
    view->gameObject()->SetActive(true);
    Handler().OnBeginDrag();
    DragTo(4);
    Handler().OnEndDrag();
    EXPECT_EQ(parent->Count<SliderDragEventArgument>(), 1);
    EXPECT_EQ(parent->Count<SliderReleaseEventArgument>(), 1);
    view->_nextButton->OnClick.Invoke();
    EXPECT_EQ(parent->Count<NextButtonClickedEventArgument>(), 1);
}

}  // namespace
}  // namespace StepNavigationTests
