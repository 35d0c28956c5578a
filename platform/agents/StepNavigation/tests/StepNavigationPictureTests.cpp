// The navigation bar drawn on the GL backend (skipped without a device) against its golden
// picture; ZORV_UI_PICTURES=<folder> also writes each picture there.

#include <cmath>
#include <cstdlib>

#include "engine/render/CommandBuffer.h"
#include "engine/render/GlDevice.h"
#include "engine/render/ReadBack.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/ui/UIRenderer.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "platform/agents/StepNavigation/tests/StepNavigationFixture.h"
#include "designsystem/Widgets/ProgressBar.h"
#include "testing/GoldenImage.h"
#include "testing/UiOverlayPainter.h"

namespace StepNavigationTests
{
namespace
{

constexpr int Scale = 2;
constexpr int WidthPoints = 400;
constexpr int HeightPoints = 150;

class Picture : public StepNavigationFixture
{
protected:
    void SetUp() override
    {
        StepNavigationFixture::SetUp();
        Engine::DisplayInfo screen;
        screen.width = WidthPoints * Scale;
        screen.height = HeightPoints * Scale;
        screen.density = static_cast<float>(Scale);
        screen.xdpi = screen.ydpi = 160.0f * Scale;
        screen.orientation = Engine::ScreenOrientation::LandscapeLeft;
        Engine::Screen::SetDisplay(screen);
        Mosskit::InterfaceEvents::OnApplicationQuit();
        Mosskit::DisplayUtility::ResetForTests();
        Mosskit::InterfaceEvents::Start();
    }
    void TearDown() override
    {
        painter.Reset();
        StepNavigationFixture::TearDown();
    }

    /// The bar on an overlay canvas of 400 × 150 points at two pixels per point.
    void MakeScaled(ProgressVisuals visuals)
    {
        Make(visuals, true);
        canvas->AddComponent<Engine::CanvasScaler>()->scaleFactor = static_cast<float>(Scale);
        // The safe zone finds the canvas's scaler when it is enabled.
        Engine::GameObject* zone = view->transform()->GetChild(0)->gameObject();
        zone->SetActive(false);
        zone->SetActive(true);
        Frames(3);
    }

    std::shared_ptr<Engine::Texture2D> Render(const std::string& name)
    {
        return std::make_shared<Engine::Texture2D>(painter.Draw(WidthPoints * Scale, HeightPoints * Scale,
                                                                Engine::Color(0.93f, 0.93f, 0.93f, 1.0f), name));
    }

    bool StartGl()
    {
        std::string reason;
        if (!painter.Start(reason))
        {
            skip = "no GL device: " + reason;
            return false;
        }
        return true;
    }

    ZorvTesting::UiOverlayPainter painter;
    std::string skip;
};

TEST_F(Picture, TheBarWithTheStepSliderBetweenItsButtonsMatchesGolden)
{
    if (!StartGl())
        GTEST_SKIP() << skip;
    MakeScaled(ProgressVisuals::ProgressSlider);
    control->Setup(4, 10, -1, false);
    Frames(60);
    auto picture = Render("step_navigation_slider");
    ZorvTesting::ExpectMatchesGolden(*picture, "step_navigation_slider_x2");

    // The slider lies between the buttons: the handle at 4 of 10 left of the middle, the track
    // filled up to it.
    auto* sliderRect = view->_sliderControl->transform()->rectTransform();
    auto* previous = view->_previousButton->transform()->rectTransform();
    auto* next = view->_nextButton->transform()->rectTransform();
    const auto sliderCorners = sliderRect->GetWorldCorners();
    const auto previousCorners = previous->GetWorldCorners();
    const auto nextCorners = next->GetWorldCorners();
    EXPECT_GT(sliderCorners[0].x, previousCorners[2].x);
    EXPECT_LT(sliderCorners[2].x, nextCorners[0].x);
}

TEST_F(Picture, TheCompleteLookAtTheLastStepMatchesGolden)
{
    if (!StartGl())
        GTEST_SKIP() << skip;
    MakeScaled(ProgressVisuals::ProgressSlider);
    control->Setup(10, 10, -1, false);
    control->SetNextButtonLook(NextButtonLook::Complete);
    control->ToggleCompleteCheckmarkAtEnd(true);
    Frames(60);
    auto picture = Render("step_navigation_complete");
    ZorvTesting::ExpectMatchesGolden(*picture, "step_navigation_complete_x2");
}

TEST_F(Picture, TheProgressBarFlashesAboveTheButtons)
{
    if (!StartGl())
        GTEST_SKIP() << skip;
    MakeScaled(ProgressVisuals::ProgressBar);
    control->Setup(0, 10, -1, false);
    Frames(30);
    control->SetSliderIndex(3);
    Frames(50);  // faded in, the progress tween done, the bar still showing
    auto* group = view->_progressBarNext->GetComponent<Engine::CanvasGroup>();
    EXPECT_NEAR(group->alpha, 1.0f, 1e-3f);
    auto picture = Render("step_navigation_bars");
    // The bar lies above the buttons, between their outer edges; its left part differs from the
    // background.
    const auto corners = view->_progressBarNext->transform()->rectTransform()->GetWorldCorners();
    const int x = static_cast<int>((corners[0].x + 12.0f) * Scale);
    const int y = static_cast<int>((corners[0].y + corners[1].y) * 0.5f * Scale);
    const Engine::Color inside = picture->GetPixel(x, y);
    EXPECT_GT(std::fabs(inside.r - 0.93f) + std::fabs(inside.g - 0.93f) + std::fabs(inside.b - 0.93f), 0.1f);
}

}  // namespace
}  // namespace StepNavigationTests
