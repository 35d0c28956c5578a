// The top bar drawn on the GL backend (skipped without a device): a cross on the right, two
// controls on the left, then the same bar hidden. ZORV_UI_PICTURES=<folder> writes the pictures.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/PlayerLoop.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/GlDevice.h"
#include "engine/render/ReadBack.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/ui/UIRenderer.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "engine/scene/systems/SceneSystems.h"
#include "engine/text/Font.h"
#include "platform/agents/TopPanel/TopPanelAbstraction.h"
#include "platform/agents/TopPanel/TopPanelControl.h"
#include "platform/agents/TopPanel/TopPanelPresentation.h"
#include "testing/SceneFixture.h"
#include "testing/UiOverlayPainter.h"

using namespace ZORVPlatform::Agents::TopPanel;

namespace
{

// The same size goes to the screen and to the painter, so the column ranges in the test are
// positions in the bar's own layout.
constexpr int Width = 1280;
constexpr int Height = 400;

class TopPanelPicture : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        Engine::PlayerLoop::Reset(true);
        Engine::InstallSceneSystems();
        Engine::DisplayInfo display;
        display.width = Width;
        display.height = Height;
        display.xdpi = display.ydpi = 160.0f;
        display.orientation = Engine::ScreenOrientation::LandscapeLeft;
        Engine::Screen::SetDisplay(display);
        Engine::Resources::AddSearchPath(std::filesystem::path(ZORV_SOURCE_DIR) / "resources");
    }
    void TearDown() override
    {
        // A run without a GL device skips before the control is made, so the pointer can be null
        // here.
        if (control)
            control->Dispose();
        control.reset();
        painter.Reset();
        Engine::Resources::ClearSearchPaths();
        SceneFixture::TearDown();
        Engine::UninstallSceneSystems();
        Engine::PlayerLoop::Reset(true);
        Engine::Screen::SetDisplay(Engine::DisplayInfo{});
    }
    Engine::Texture2D Draw(const std::string& name)
    {
        return painter.Draw(Width, Height, Engine::Color(0.3f, 0.6f, 0.9f, 1.0f), name);
    }
    /// Dark pixels of the bar's row (glyphs and labels).
    static int Dark(const Engine::Texture2D& picture, int fromX, int toX)
    {
        int count = 0;
        // Row 0 is the bottom of the picture, so the top strip is rows 280 to 399. With a step of
        // 2 both ways, a range of 300 columns gives 150 x 60 = 9000 samples.
        for (int y = Height - 120; y < Height; y += 2)
            for (int x = fromX; x < toX; x += 2)
                count += picture.GetPixel(x, y).r < 0.3f ? 1 : 0;
        return count;
    }
    /// Pixels of the bar's row (the top 120 points) that are not the background.
    static int Covered(const Engine::Texture2D& picture, int fromX, int toX)
    {
        int count = 0;
        // The background's red is 0.3, so a red above 0.5 can come just from something light drawn
        // over it.
        for (int y = Height - 120; y < Height; y += 2)
            for (int x = fromX; x < toX; x += 2)
                count += picture.GetPixel(x, y).r > 0.5f ? 1 : 0;
        return count;
    }

    ZorvTesting::UiOverlayPainter painter;
    std::unique_ptr<TopPanelControl> control;
};

TEST_F(TopPanelPicture, TheBarShowsItsGroupsAtBothEndsAndSlidesThemOff)
{
    std::string reason;
    if (!painter.Start(reason))
        GTEST_SKIP() << "no GL device: " << reason;
    ASSERT_TRUE(Engine::FontLibrary::LoadAssets(Engine::FontLibrary::BuiltinAssets()));

    auto* root = Engine::Instantiate(Engine::Resources::LoadTemplate(TopPanelPresentation::TemplatePath));
    auto* view = root->GetComponent<TopPanelPresentation>();
    // The two nulls are the parent and the audio manager; this test clicks nothing and looks at
    // the picture alone.
    control = ZORVPlatform::PAC::MakeControl<TopPanelControl>(view, std::make_unique<TopPanelAbstraction>(), nullptr,
                                                              nullptr);
    std::vector<std::shared_ptr<TopPanelElementData>> records;
    auto cross = std::make_shared<TopPanelButtonData>();
    cross->ButtonName = "CrossButton";  // no text: the cross shows its own glyph
    records.push_back(cross);
    for (const char* name : {"SoundToggle", "MosskitSoundToggle"})
    {
        auto toggle = std::make_shared<TopPanelToggleData>();
        toggle->ButtonName = name;
        toggle->AlignLeft = true;
        records.push_back(toggle);
    }
    // The loop filled indexes 1 and 2 with plain toggle records. Index 2 is replaced by the
    // design-system kind, which is a new object and so has to be given its name and side again.
    records[2] = std::make_shared<TopPanelMosskitButtonToggle>();
    records[2]->ButtonName = "MosskitSoundToggle";
    records[2]->AlignLeft = true;
    control->SetButtons(&records);
    // Layout happens in the player loop, so a few frames run before the picture is taken.
    Engine::PlayerLoop::Instance().RunFrames(3, 1.0f / 60.0f);

    const Engine::Texture2D shown = Draw("TopPanelShown");
    EXPECT_GT(Covered(shown, 0, 300), 100) << "the left group";
    // The last 200 columns give 100 x 60 = 6000 samples, of which the cross has to fill more than
    // 100.
    EXPECT_GT(Covered(shown, Width - 200, Width), 100) << "the cross on the right";
    EXPECT_GT(Dark(shown, Width - 200, Width), 20) << "the cross's glyph, though its record has no text";
    // Columns 500 to 779 lie around the centre at 640. A group that stretched or landed in the
    // wrong place would put at least one light sample here.
    EXPECT_EQ(Covered(shown, 500, 780), 0) << "nothing in the middle";

    control->Hide(nullptr);
    // 40 frames of 1/60 s are about 0.67 s, longer than the half-second slide, so the groups are
    // at rest when the second picture is drawn.
    Engine::PlayerLoop::Instance().RunFrames(40, 1.0f / 60.0f);
    const Engine::Texture2D hidden = Draw("TopPanelHidden");
    EXPECT_EQ(Covered(hidden, 0, Width), 0) << "both groups are off the screen";
}

}  // namespace
