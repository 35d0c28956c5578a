// The popup layer drawn on the GL backend (skipped without a device). ZORV_UI_PICTURES=<folder>
// writes the picture.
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
#include "platform/agents-framework/Services/Localization/LocalizationTables.h"
#include "platform/agents-framework/Services/Localization/PluvoLocalizationService.h"
#include "platform/agents/PopupManager/PopupManagerAbstraction.h"
#include "platform/agents/PopupManager/PopupManagerControl.h"
#include "platform/agents/PopupManager/PopupManagerPresentation.h"
#include "testing/SceneFixture.h"
#include "testing/UiOverlayPainter.h"

using namespace ZORVPlatform::Agents::PopupManager;

namespace
{

constexpr int Width = 1080;
constexpr int Height = 2340;

class PopupPicture : public ZorvTesting::SceneFixture
{
protected:
    // The engine is started in layers: the base fixture, then a fresh frame loop, then the scene
    // systems. The display and both resource roots are set last, yet before the test body loads
    // the layer's template and a locale.
    void SetUp() override
    {
        SceneFixture::SetUp();
        Engine::PlayerLoop::Reset(true);
        Engine::InstallSceneSystems();
        Engine::DisplayInfo phone;
        phone.width = Width;
        phone.height = Height;
        phone.xdpi = phone.ydpi = 200.0f;
        phone.orientation = Engine::ScreenOrientation::Portrait;
        Engine::Screen::SetDisplay(phone);
        Engine::Resources::AddSearchPath(std::filesystem::path(ZORV_SOURCE_DIR) / "resources");
        ZORVPlatform::Localization::LocalizationTables::Instance().SetRoot(std::filesystem::path(ZORV_SOURCE_DIR) /
                                                                           "resources" / "Localization");
    }
    // The manager is disposed before the base fixture tears the scene down, because its view is a
    // component in that scene. The global state (tables, search paths, loop, display) is put back
    // as well, so that the next test starts from the defaults.
    void TearDown() override
    {
        // A skipped test returns before the manager is made, and TearDown still runs, so the
        // pointer can be null here.
        if (manager)
            manager->Dispose();
        manager.reset();
        painter.Reset();
        ZORVPlatform::Localization::LocalizationTables::Instance().Reset();
        Engine::Resources::ClearSearchPaths();
        SceneFixture::TearDown();
        Engine::UninstallSceneSystems();
        Engine::PlayerLoop::Reset(true);
        Engine::Screen::SetDisplay(Engine::DisplayInfo{});
    }

    ZorvTesting::UiOverlayPainter painter;
    std::unique_ptr<PopupManagerControl> manager;
};

TEST_F(PopupPicture, ALoadFailurePopupDrawsOverTheDimmedLayer)
{
    // Start fills in the reason when it fails. The skip leaves the test body at once, so nothing
    // below runs without a device.
    std::string reason;
    if (!painter.Start(reason))
        GTEST_SKIP() << "no GL device: " << reason;

    auto* layer = Engine::Instantiate(Engine::Resources::LoadTemplate(PopupManagerPresentation::TemplatePath));
    auto* view = layer->GetComponent<PopupManagerPresentation>();
    auto localization = std::make_shared<ZORVPlatform::Localization::PluvoLocalizationService>();
    // The locale is set before the popup is shown, since the title is compared with its English
    // text below.
    localization->SetCurrentLocale("en");
    view->SetLocalizationService(localization);
    manager = ZORVPlatform::PAC::MakeControl<PopupManagerControl>(
        view, std::make_unique<PopupManagerAbstraction>(CreatePopupManagerOptions{}), nullptr, nullptr);
    PopupArguments request;
    request.PopupName = "SkuFailedPopup";
    manager->ShowPopup(request);
    // Sixty steps of 1/60 s make one second of frame time, enough for the popup to settle and
    // become visible before it is drawn.
    Engine::PlayerLoop::Instance().RunFrames(60, 1.0f / 60.0f);
    Popup* popup = view->CurrentPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Title()->text(), "Something went wrong");
    EXPECT_EQ(popup->PrimaryButton() != nullptr, true);
    EXPECT_EQ(popup->SecondaryButton(), nullptr);

    const Engine::Texture2D picture = painter.Draw(Width, Height, Engine::Color(0.3f, 0.6f, 0.9f, 1.0f), "SkuFailedPopup");

    // Outside the panel the sky-blue clear is dimmed by the layer; inside, the panel covers it.
    const Engine::Color corner = picture.GetPixel(5, 5);
    // The clear colour's blue is 0.9, so the bound is 0.9 * 0.6 = 0.54: the layer must take away
    // at least 40 percent of it. The lower bound of 0.1 fails a layer that is painted solid black.
    EXPECT_LT(corner.b, 0.9f * 0.6f) << "dimmed";
    EXPECT_GT(corner.b, 0.1f);
}

}  // namespace
