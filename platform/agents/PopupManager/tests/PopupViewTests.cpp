/*
 * Drives the popup manager's control and its view together on a simulated frame loop, and checks
 * what ends up on screen: texts, buttons, layout, fades, taps and callbacks. The fixture writes
 * popup data as JSON into a temporary folder, loads the layer from its template and hands the view
 * to the control. Tests then ask for popups through the manager and step frames by hand, so the
 * state between a request, the settled layout and the end of a fade can be inspected. Display,
 * input, search paths and frame loop are global, which is why the setup installs them and the
 * teardown puts them back.
 */
#include <string>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <stdexcept>

#include "designsystem/Display/DisplayUtility.h"
#include "designsystem/Display/NativeDeviceConstantPixelScaler.h"
#include "designsystem/Foundation/ColorConfigurations.h"
#include "designsystem/Foundation/Colors.h"
#include "engine/core/PlayerLoop.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/input/Input.h"
#include "engine/scene/systems/SceneSystems.h"
#include "engine/scene/ui/EventSystem.h"
#include "platform/agents-framework/Utils/SceneUtils.h"
#include "platform/agents/PopupManager/PopupManagerAbstraction.h"
#include "platform/agents/PopupManager/PopupManagerControl.h"
#include "platform/agents/PopupManager/PopupManagerPresentation.h"
#include "testing/EngineLogCapture.h"
#include "testing/SceneFixture.h"
#include "testing/TempFolder.h"

using namespace ZORVPlatform::Agents::PopupManager;

namespace
{

// Turning the phone swaps the two sides and keeps the density. At 400 dots per inch, 1080 x 2340
// pixels is 2.7 x 5.85 inches, a diagonal of about 6.4 inches.
Engine::DisplayInfo Phone(bool portrait)
{
    Engine::DisplayInfo info;
    info.width = portrait ? 1080 : 2340;
    info.height = portrait ? 2340 : 1080;
    info.xdpi = info.ydpi = 400.0f;
    info.orientation = portrait ? Engine::ScreenOrientation::Portrait : Engine::ScreenOrientation::LandscapeLeft;
    return info;
}

// The real layer from its template, driven by the real control, on the frame loop.
class PopupViewTest : public ZorvTesting::SceneFixture
{
protected:
    // The data files and the search path are in place before any popup is asked for. No
    // localization service is given to the view, so these tests compare terms and literal texts,
    // not translations.
    void SetUp() override
    {
        SceneFixture::SetUp();
        Engine::PlayerLoop::Reset(true);
        Engine::InstallSceneSystems();
        Engine::Screen::SetDisplay(Phone(true));
        folder.emplace("popup-views");
        // An output file stream does not create missing folders, so this one has to exist before
        // the first Write.
        std::filesystem::create_directories(folder->path() / "PopupData");
        Write("Both", R"({"TitleTerm": "CUSTOM", "DescriptionTerm": "Plain.Term", "PrimaryButtonTerm": "OK",
                         "SecondaryButtonTerm": "Cancel", "ClearQueueToggle": true})");
        // A button is left out when its term is empty or "none" in any case. This file therefore
        // yields one button, the secondary, and the next one yields none at all.
        Write("SecondaryOnly", R"({"PrimaryButtonTerm": "none", "SecondaryButtonTerm": "Cancel"})");
        Write("Neither", R"({"PrimaryButtonTerm": "", "SecondaryButtonTerm": "NONE"})");
        Engine::Resources::AddSearchPath(folder->path());
        auto* layer = Engine::Instantiate(Engine::Resources::LoadTemplate(PopupManagerPresentation::TemplatePath));
        view = layer->GetComponent<PopupManagerPresentation>();
        manager = ZORVPlatform::PAC::MakeControl<PopupManagerControl>(
            view, std::make_unique<PopupManagerAbstraction>(CreatePopupManagerOptions{}), nullptr, nullptr);
    }
    // The control goes first, while the view it drives still exists, then the scene, then the
    // systems the scene ran on. Resetting the display keeps a rotated or tablet screen from
    // leaking into the next test.
    void TearDown() override
    {
        manager->Dispose();
        manager.reset();
        Engine::Resources::ClearSearchPaths();
        SceneFixture::TearDown();
        Engine::UninstallSceneSystems();
        Engine::PlayerLoop::Reset(true);
        Engine::Screen::SetDisplay(Engine::DisplayInfo{});
    }
    // The stream is a temporary, so the file is flushed and closed at the end of the statement and
    // can be read by the very next ShowPopup. Writing a name again replaces its file.
    void Write(const std::string& name, const std::string& json)
    {
        std::ofstream(folder->path() / "PopupData" / (name + ".json")) << json;
    }
    // Each frame advances the clock by 1/60 s, so the usual 30 frames are half a second, and 5
    // frames (about 0.08 s) stop in the middle of a fade.
    void Frames(int n) { Engine::PlayerLoop::Instance().RunFrames(n, 1.0f / 60.0f); }
    // The texts matter for terms the data marks as "CUSTOM"; other terms take their text from the
    // data itself.
    PopupArguments Request(const std::string& name, CustomPopupData texts = {})
    {
        PopupArguments a;
        a.PopupName = name;
        a.CustomPopupData = texts;
        return a;
    }
    int Buttons(Popup& popup) { return popup.buttonParent->childCount(); }

    std::optional<ZorvTesting::TempFolder> folder;
    // A component of the instantiated layer, borrowed from the scene: the fixture does not delete
    // it.
    PopupManagerPresentation* view = nullptr;
    std::unique_ptr<PopupManagerControl> manager;
};

TEST_F(PopupViewTest, TheViewFillsTheTemplateFromTheDataAndItsTexts)
{
    struct Case
    {
        const char* name;
        int buttons;
        std::string title, description;
    };
    const Case cases[] = {
        {"Both", 2, "My title", "Plain.Term"},  // no localization service: a term reads as itself
        {"SecondaryOnly", 1, "", ""},
        {"Neither", 0, "", ""},
    };
    for (const Case& c : cases)
    {
        // The same texts go to every case, so the case's data decides what is used. "Both" marks
        // its title as CUSTOM and shows "My title", but its description has a term of its own and
        // "ignored" stays unused. The other two have no title term and show an empty title.
        manager->ShowPopup(Request(c.name, CustomPopupData{"My title", "ignored", "", ""}));
        Popup* popup = view->CurrentPopup();
        ASSERT_NE(popup, nullptr) << c.name;
        EXPECT_EQ(popup->gameObject()->name, "PortraitPopup(Clone)") << "a phone held upright";
        EXPECT_EQ(Buttons(*popup), c.buttons) << c.name;
        EXPECT_EQ(popup->Title()->text(), c.title) << c.name;
        EXPECT_EQ(popup->Description()->text(), c.description) << c.name;
        // True for "Both" alone. "SecondaryOnly" has one button too, but it must not be reported
        // as the primary one.
        EXPECT_EQ(popup->PrimaryButton() != nullptr, c.buttons == 2) << "the primary button comes first";
        // The toggle follows ClearQueueToggle in the data; the files that leave the key out keep
        // it hidden.
        EXPECT_EQ(popup->clearMessageQueueToggle->gameObject()->activeSelf(), std::string(c.name) == "Both");
        manager->ClosePopup();
        Frames(1);
    }
    // The keywords match in any case: "custom" returns the literal passed in, while "None" returns
    // an empty text even though a literal is given.
    EXPECT_EQ(view->GetText("custom", "literal"), "literal");
    EXPECT_EQ(view->GetText("None", "literal"), "");
}

TEST_F(PopupViewTest, TheDescriptionColourIsCorrectedOnBackgroundsThatNeedIt)
{
    using namespace Mosskit::Foundation;
    // Walks the styles by number, from 0 up to and including ThemedSecondary. A style added with a
    // higher number is not covered until this bound moves.
    for (int s = 0; s <= static_cast<int>(ColorStyle::ThemedSecondary); ++s)
    {
        ZorvTesting::EngineLogCapture quiet;  // styles without a background warn
        const auto style = static_cast<ColorStyle>(s);
        // Each style gets its own data file: number 3, for instance, writes Styled3 with
        // BackgroundColorStyle 3.
        const std::string name = "Styled" + std::to_string(s);
        Write(name, std::string(R"({"OverrideBackgroundColorStyle": true, "BackgroundColorStyle": )") +
                        std::to_string(s) + "}");
        manager->ShowPopup(Request(name));
        Popup* popup = view->CurrentPopup();
        ASSERT_NE(popup, nullptr);
        // The expected description colour is derived from the style's own configuration. Two text
        // colours are replaced for the description and every other one passes through unchanged,
        // while the title is compared with the uncorrected colour.
        const Engine::Color text = Background::GetColorConfiguration(style).Text;
        Engine::Color expected = text;
        if (text == Colors::Text::On::Secondary::Enabled)
            expected = Colors::Text::Subdued;
        else if (text == Colors::Text::Inverse)
            expected = Mosskit::Utils::ColorExtensions::HexToColor("#DEBFFF");
        EXPECT_EQ(popup->Description()->color, expected) << s;
        EXPECT_EQ(popup->Title()->color, text) << "the title keeps the configuration's colour";
        manager->ClosePopup();
        Frames(1);
    }
}

TEST_F(PopupViewTest, APictureTakesItsAspectWithinTheWidthAndTheLimits)
{
    // A picture of 1000 x 500 has an aspect of 2, so at the rectangle's width of 600 its natural
    // height is 600 / 2 = 300.
    auto texture = std::make_shared<Engine::Texture2D>(1000, 500);
    auto sprite = Engine::Sprite::Create(texture, Engine::Rect(0, 0, 1000, 500), {0.5f, 0.5f});
    struct Case
    {
        float layoutMax, dataMax, expected;
    };
    // The height is the natural 300 cut to the smaller of the two limits, then raised to the floor
    // of 0.3 * 300 = 90. A data limit of 0 means no limit, otherwise the first case would collapse
    // to the floor. With 1000 and 120 the data's limit wins, and a layout limit of 50 is lifted to
    // 90.
    const Case cases[] = {
        {1000.0f, 0.0f, 300.0f},  // 600 / 2
        {200.0f, 0.0f, 200.0f},   // the layout's maximum
        {50.0f, 0.0f, 90.0f},     // never below 0.3 of the natural height
        {1000.0f, 120.0f, 120.0f},// the data's maximum
    };
    for (const Case& c : cases)
    {
        auto* go = Engine::GameObject::CreateUI("Picture");
        // The rectangle starts 600 wide and 10 high. None of the cases expects 10, so a Recompute
        // that changed nothing would fail them all.
        go->GetOrAddComponent<Engine::RectTransform>()->SetRaw({0, 0}, {0, 0}, {0, 0}, {600, 10}, {0.5f, 0.5f});
        go->AddComponent<Engine::Image>()->sprite = sprite;
        auto* height = go->AddComponent<ComputePopUpVisualContentHeight>();
        height->maxHeight = c.layoutMax;
        height->SetMaxHeight(c.dataMax);
        height->Recompute();
        EXPECT_FLOAT_EQ(go->GetComponent<Engine::RectTransform>()->rect().height, c.expected) << c.layoutMax;
        // The floor comes from the natural height and not from the limits, so it is 90 in every
        // case.
        EXPECT_FLOAT_EQ(height->MinHeight(), 90.0f);
    }
}

TEST_F(PopupViewTest, APopupShowsAfterThreeStableFramesAndARotationRebuildsItAtOnce)
{
    manager->ShowPopup(Request("Both"));
    Popup* popup = view->CurrentPopup();
    ASSERT_NE(popup, nullptr);
    int frames = 0;
    // Counts the frames until the popup first becomes visible. The cap of 20 ends the loop if it
    // stays invisible, and the checks below then fail instead of the test hanging.
    while (popup->Group()->alpha == 0.0f && frames < 20)
    {
        Frames(1);
        ++frames;
    }
    // The loop stops at the first alpha other than 0, so an exact 1 here means the popup appears
    // in one step and does not fade in by itself.
    EXPECT_EQ(popup->Group()->alpha, 1.0f);
    EXPECT_GE(frames, 3) << "invisible until the layout has been stable for three frames";
    EXPECT_LE(frames, 6);
    // The slide starts from another position and needs time to finish: 40 frames are two thirds of
    // a second.
    Frames(40);
    EXPECT_FLOAT_EQ(popup->popupPanel->offsetMin().y, 0.0f) << "slid into place";
    EXPECT_FLOAT_EQ(popup->popupPanel->rect().height, 900.0f);

    // Turns the flag away from the template's starting state. Without this, a rebuilt popup that
    // merely showed the template's default would pass the check after the rotation.
    manager->ToggleClearQueue();  // the flag is now off; the template's toggle starts on
    EXPECT_FALSE(popup->clearMessageQueueToggle->isOn());
    const std::string title = popup->Title()->text();  // the rotation destroys this popup
    // The display's size and the screen's orientation both change before the next frame, so the
    // rebuild sees a consistent landscape screen. That single frame is enough for the old popup to
    // be replaced.
    Engine::Screen::SetDisplay(Phone(false));
    Engine::Screen::SetOrientation(Engine::ScreenOrientation::LandscapeLeft);
    Frames(1);
    Popup* rebuilt = view->CurrentPopup();
    ASSERT_NE(rebuilt, nullptr);
    // The old pointer is compared as an address and not dereferenced, since its popup is gone by
    // now.
    EXPECT_NE(rebuilt, popup);
    EXPECT_EQ(rebuilt->gameObject()->name, "LandscapePopup(Clone)");
    EXPECT_EQ(rebuilt->Title()->text(), title);
    EXPECT_FALSE(rebuilt->clearMessageQueueToggle->isOn()) << "the manager's flag is shown again";
    EXPECT_FALSE(manager->ShouldClearQueue());
    // Read in the first frame after the rebuild and compared again once the popup is visible. If a
    // slide were running, the two values would differ.
    const float restingY = rebuilt->popupPanel->offsetMin().y;
    Frames(6);
    EXPECT_EQ(rebuilt->Group()->alpha, 1.0f);
    EXPECT_FLOAT_EQ(rebuilt->popupPanel->offsetMin().y, restingY) << "no slide after a rotation";
}

TEST_F(PopupViewTest, APopupKeepsWithinTheSafeAreaOfAScreenSmallerThanItsTemplate)
{
    // A landscape phone of 2532 x 1170 pixels at density 3 (844 x 390 points) with a notch; the
    // layer scales by the display's factor, as in the experience's natural-scale canvas.
    struct Case
    {
        Engine::ScreenOrientation orientation;
        Engine::Rect safeArea;
    };
    // In points (pixels / 3) the safe area is 797 x 369 of the 844 x 390 screen. It spans 0 to 797
    // across with the notch on the right and 47 to 844 with it on the left, and from 21 to 390
    // upwards in both cases.
    const Case cases[] = {
        {Engine::ScreenOrientation::LandscapeRight, {0, 63, 2391, 1107}},
        {Engine::ScreenOrientation::LandscapeLeft, {141, 63, 2391, 1107}},
    };
    for (const Case& c : cases)
    {
        Engine::DisplayInfo phone;
        phone.width = 2532;
        phone.height = 1170;
        phone.xdpi = phone.ydpi = 460.0f;
        phone.density = 3.0f;
        phone.orientation = c.orientation;
        phone.safeArea = c.safeArea;
        Engine::Screen::SetDisplay(phone);
        // This setting is static and not part of the fixture's teardown, so the test clears it
        // itself after the last case.
        Mosskit::DisplayUtility::SetExternalSafeArea(c.safeArea);  // the insets the host would answer
        // The layer is shared by both cases, so the scaler is added in the first one and found
        // again in the second.
        if (view->gameObject()->GetComponent<Mosskit::NativeDeviceConstantPixelScaler>() == nullptr)
            view->gameObject()->AddComponent<Mosskit::NativeDeviceConstantPixelScaler>();  // density 3
        // Lets the scaler take effect before the popup is laid out. The parent must then measure
        // 2532 / 3 = 844 points, which is asserted below because the later sums are in points.
        Frames(2);
        manager->ShowPopup(Request("Both"));
        Frames(40);
        Popup* popup = view->CurrentPopup();
        ASSERT_NE(popup, nullptr);
        ASSERT_EQ(popup->gameObject()->name, "LandscapePopup(Clone)");
        const Engine::Rect screen = view->popupParent->rect();
        ASSERT_NEAR(screen.width, 844.0f, 1.0f);
        // The panel's edges about the screen's centre, in points, as drawn.
        const float scale = popup->frame->localScale().x;
        // The rectangle is the panel's size before scaling, so it is multiplied by the frame's
        // scale to get the drawn size. A panel 1100 wide fits the 797 safe points at a scale of
        // about 0.72 or less.
        const Engine::Rect panel = popup->popupPanel->rect();
        const float width = panel.width * scale, height = panel.height * scale;
        const Engine::Vector2 centre = popup->frame->anchoredPosition();
        // The frame's position counts from the screen's centre, so half the screen is added to
        // measure from its left and bottom edges. A panel drawn 600 points wide at offset 0 would
        // start at 422 - 300 = 122.
        const float left = screen.width * 0.5f + centre.x - width * 0.5f;
        const float right = screen.width * 0.5f + centre.x + width * 0.5f;
        const float bottom = screen.height * 0.5f + centre.y - height * 0.5f;
        const float top = screen.height * 0.5f + centre.y + height * 0.5f;
        EXPECT_GE(left, c.safeArea.x / 3.0f - 0.01f);
        EXPECT_LE(right, (c.safeArea.x + c.safeArea.width) / 3.0f + 0.01f);
        EXPECT_GE(bottom, c.safeArea.y / 3.0f - 0.01f);
        EXPECT_LE(top, (c.safeArea.y + c.safeArea.height) / 3.0f + 0.01f);
        EXPECT_FLOAT_EQ(panel.width, 1100.0f) << "the layout of the template, drawn smaller";
        // The safe area is 369 points high, so the panel must use nearly all of it. This fails a
        // popup that fits merely because it was shrunk too far.
        EXPECT_GT(height, 360.0f) << "as large as the safe area lets it be";
        manager->ClosePopup();
        // Lets the layer's fade-out end, so the second case starts from a hidden layer.
        Frames(30);
    }
    Mosskit::DisplayUtility::SetExternalSafeArea({});
}

TEST_F(PopupViewTest, ShowingTheLayerWhileItFadesOutKillsTheFadeAndStillReportsTheClose)
{
    int closed = 0;
    manager->OnPopupClosed.Add([&] { ++closed; });
    manager->ShowPopup(Request("Neither"));
    Frames(30);
    EXPECT_FLOAT_EQ(view->canvasGroup->alpha, 1.0f);
    manager->ClosePopup();
    // Five frames stop inside the fade-out: the alpha has begun to fall, but the close is not
    // reported until the fade ends.
    Frames(5);
    EXPECT_TRUE(view->IsFading());
    EXPECT_LT(view->canvasGroup->alpha, 1.0f);
    EXPECT_EQ(closed, 0);
    manager->ShowPopup(Request("Neither"));
    // No frame has run since ShowPopup, so the close report was made inside that call. Code that
    // subscribes to OnPopupClosed has to expect being called from within a show.
    EXPECT_EQ(closed, 1) << "the killed fade's completion ran";
    EXPECT_FLOAT_EQ(view->canvasGroup->alpha, 1.0f);
    ASSERT_NE(view->CurrentPopup(), nullptr);
    Frames(30);
    EXPECT_FALSE(view->IsFading());
    // Killing the fade-out halfway must not leave the background at a colour in between: after the
    // new show it reaches its end colour.
    EXPECT_EQ(view->backgroundImage->color, view->endColor);
}

// The close report goes to the handlers subscribed when it is made: one removed while the layer
// fades out (its owner gone, say) hears nothing, whether the fade ends or a new popup kills it.
TEST_F(PopupViewTest, AHandlerRemovedWhileTheLayerFadesOutIsNotCalled)
{
    for (const bool killed : {false, true})
    {
        SCOPED_TRACE(killed ? "fade killed by a new popup" : "fade ends");
        // The counters belong to one round and the handlers refer to them, so both handlers are
        // removed before the round ends.
        int removedCalls = 0, keptCalls = 0;
        const auto removed = manager->OnPopupClosed.Add([&] { ++removedCalls; });
        const auto kept = manager->OnPopupClosed.Add([&] { ++keptCalls; });
        manager->ShowPopup(Request("Neither"));
        Frames(30);
        manager->ClosePopup();
        Frames(5);
        ASSERT_TRUE(view->IsFading());
        // The handler goes after ClosePopup but before the close is reported. An event that fixed
        // its list of handlers when the close began would still call it and fail the count below.
        manager->OnPopupClosed.Remove(removed);
        if (killed)
            manager->ShowPopup(Request("Neither"));
        Frames(30);
        EXPECT_EQ(removedCalls, 0) << "a removed handler was called";
        EXPECT_EQ(keptCalls, 1);
        manager->OnPopupClosed.Remove(kept);
        // In the killed round the second request is still on screen, so it is closed here to leave
        // an empty layer. The kept handler is already gone and does not count this extra close.
        if (killed)
        {
            manager->ClosePopup();
            Frames(30);
        }
    }
}

TEST_F(PopupViewTest, ThePanelDrawsItsBackgroundOverItsOwnRectangle)
{
    struct Case
    {
        const char* templet;
        bool portrait, tablet;
    };
    const Case cases[] = {
        {"PortraitPopup(Clone)", true, false},
        {"LandscapePopup(Clone)", false, false},
        {"PortraitPopupTablet(Clone)", true, true},
    };
    for (const Case& c : cases)
    {
        Engine::DisplayInfo display = Phone(c.portrait);
        // The tablet is 1536 x 2048 pixels at 264 dots per inch, about 5.8 x 7.8 inches or 9.7 on
        // the diagonal, against 6.4 for the phone. The expected template names show that the
        // choice depends on the kind of device as well as on the orientation.
        if (c.tablet)
        {
            display.width = 1536;
            display.height = 2048;
            display.xdpi = display.ydpi = 264.0f;
        }
        // The display is set before the request, because the popup is built from the template that
        // suits the screen at that moment.
        Engine::Screen::SetDisplay(display);
        manager->ShowPopup(Request("Both", CustomPopupData{"My title", "", "", ""}));
        // The panel slides in, so the corners are compared after it has come to rest.
        Frames(40);
        Popup* popup = view->CurrentPopup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->gameObject()->name, c.templet);
        Engine::Transform* graphicsRoot = popup->popupPanel->Find("GraphicsRoot");
        ASSERT_NE(graphicsRoot, nullptr);
        auto* background = dynamic_cast<Engine::RectTransform*>(graphicsRoot->Find("BaseGraphic"));
        ASSERT_NE(background, nullptr);
        const auto drawn = background->GetWorldCorners();
        const auto panel = popup->popupPanel->GetWorldCorners();
        for (int corner = 0; corner < 4; ++corner)
        {
            EXPECT_NEAR(drawn[corner].x, panel[corner].x, 0.5f) << c.templet << " corner " << corner;
            EXPECT_NEAR(drawn[corner].y, panel[corner].y, 0.5f) << c.templet << " corner " << corner;
        }
        EXPECT_NE(popup->closeButton->GetOptions()->icon, Mosskit::Foundation::Types::Icon::None)
            << "the close button shows the cross";
        // The close button sits in the panel's corner, above the texts: a long title line does not
        // run under it.
        const auto cross =
            dynamic_cast<Engine::RectTransform*>(popup->closeButton->transform())->GetWorldCorners();
        const auto title =
            dynamic_cast<Engine::RectTransform*>(popup->Title()->transform())->GetWorldCorners();
        // Two upright rectangles are apart when one ends before the other begins along either
        // axis, and one such gap is enough. A cross from x = 900 to 950 beside a title ending at x
        // = 880 passes through the second test, whatever their heights.
        const bool apart = cross[2].x <= title[0].x || title[2].x <= cross[0].x || cross[2].y <= title[0].y ||
                           title[2].y <= cross[0].y;
        EXPECT_TRUE(apart) << c.templet << ": the title runs under the close button";
        manager->ClosePopup();
        Frames(30);
    }
}

TEST_F(PopupViewTest, TheTextsScrollWithinThePanelAndAreClippedThere)
{
    Write("Texts", R"({"TitleTerm": "CUSTOM", "DescriptionTerm": "CUSTOM", "PrimaryButtonTerm": "OK"})");
    // Far more text than the scroll area can hold, to force the case where the content is cut and
    // has to be scrolled.
    std::string sixtyLines;
    for (int i = 0; i < 60; ++i)
        sixtyLines += "Line " + std::to_string(i) + " of a long message\n";
    struct Case
    {
        bool portrait;
        std::string description;
        bool fits;
    };
    const Case cases[] = {
        {true, "One short line.", true},
        {true, sixtyLines, false},
        {false, "One short line.", true},
        {false, sixtyLines, false},
    };
    // Builds an upright rectangle from two opposite corners, 0 at the lower left and 2 at the
    // upper right. Taking all areas in world space makes rectangles with different parents
    // comparable.
    auto bounds = [](const Engine::RectTransform& rect)
    {
        const auto corners = rect.GetWorldCorners();
        return Engine::Rect(corners[0].x, corners[0].y, corners[2].x - corners[0].x,
                            corners[2].y - corners[0].y);
    };
    for (const Case& c : cases)
    {
        Engine::Screen::SetDisplay(Phone(c.portrait));
        manager->ShowPopup(Request("Texts", CustomPopupData{"Title", c.description, "", ""}));
        Frames(40);
        Popup* popup = view->CurrentPopup();
        ASSERT_NE(popup, nullptr);
        ASSERT_EQ(popup->Group()->alpha, 1.0f) << "the layout settled";
        PopUpLayoutContentController& layout = *popup->layoutController;
        const float title = popup->Title()->GetComponent<Engine::RectTransform>()->rect().height;
        const float description = popup->Description()->GetComponent<Engine::RectTransform>()->rect().height;
        const float content = layout.contentRectTransform->rect().height;
        const float scroll = layout.rectTransform->rect().height;
        // The content is as high as both texts plus 12 units: a title of 60 and a description of
        // 100 would make 172.
        EXPECT_NEAR(content, title + 12.0f + description, 0.5f) << "the content follows its texts";
        EXPECT_EQ(content <= layout.GetScrollMaxHeight(), c.fits);
        // The scroll area follows its content up to the maximum. The exception is a short text in
        // landscape, where the minimum height can leave the area higher than the content, so
        // equality is not expected there.
        if (c.portrait || !c.fits)
            EXPECT_NEAR(scroll, std::min(content, layout.GetScrollMaxHeight()), 0.5f);
        else
            EXPECT_GE(scroll, content) << "landscape keeps its minimum height";

        const Engine::Rect panel = bounds(*popup->popupPanel);
        const Engine::Rect scrolled = bounds(*layout.rectTransform);
        const Engine::Rect buttons = bounds(*dynamic_cast<Engine::RectTransform*>(popup->buttonParent));
        // The y axis points up, so the lowest point of the texts is compared with the highest
        // point of the buttons. Half a unit is allowed for rounding.
        EXPECT_GE(scrolled.yMin(), buttons.yMax() - 0.5f) << "the texts end above the buttons";
        EXPECT_GE(buttons.yMin(), panel.yMin() - 0.5f) << "the buttons stay in the panel";
        EXPECT_LE(scrolled.yMax(), panel.yMax() + 0.5f) << "the texts start in the panel";
        EXPECT_NE(layout.rectTransform->GetComponent<Engine::RectMask2D>(), nullptr)
            << "what does not fit is clipped";
        // Content and scroll area share their upper edge, so text that is too long runs out at the
        // bottom and the reader starts at the first line.
        EXPECT_NEAR(bounds(*layout.contentRectTransform).yMax(), scrolled.yMax(), 0.5f)
            << "the first line shows";
        manager->ClosePopup();
        Frames(30);
    }
}

TEST_F(PopupViewTest, APopupAskedForWhileOneClosesShowsAloneAndTheClosedOneGoes)
{
    // "High" outranks "Low", so a request for it would normally take the screen at once. Here it
    // arrives while "Low" is already being closed.
    Write("Low", R"({"Priority": 1, "TitleTerm": "Low", "PrimaryButtonTerm": "OK"})");
    Write("High", R"({"Priority": 5, "TitleTerm": "High", "PrimaryButtonTerm": "OK"})");
    // Where the request for "High" is made: in the close callback of "Low" or in its click callback.
    for (const bool fromClose : {true, false})
    {
        std::vector<std::string> log;
        // Refers to the log and the fixture. "Low" keeps this function by reference in its close
        // callback or as a copy for its click, and both popups are closed before the round ends.
        auto askForHigh = [&]
        {
            PopupArguments high = Request("High");
            high.OnClose = [&log] { log.push_back("High OnClose"); };
            manager->ShowPopup(high);
        };
        PopupArguments low = Request("Low");
        low.OnClose = [&log, &askForHigh, fromClose]
        {
            log.push_back("Low OnClose");
            if (fromClose)
                askForHigh();
        };
        if (!fromClose)
            low.OnPrimaryButtonClicked = askForHigh;
        manager->ShowPopup(low);
        Frames(30);
        // Acts as a press on the primary button: the click callback runs, then the popup closes.
        // The two rounds therefore make the request at different points of the same close.
        manager->PrimaryAction();
        Frames(30);

        // Collects the title of every popup object still under the parent, not just the current
        // one. A view of "Low" left behind would show up as a second entry.
        std::vector<std::string> views;
        for (int i = 0; i < view->popupParent->childCount(); ++i)
            if (auto* popup = view->popupParent->GetChild(i)->gameObject()->GetComponent<Popup>())
                views.push_back(popup->Title()->text());
        EXPECT_EQ(views, std::vector<std::string>{"High"}) << fromClose;
        ASSERT_NE(manager->CurrentPopUp(), nullptr);
        EXPECT_EQ(manager->CurrentPopUp()->Arguments.PopupName, "High") << fromClose;
        // The popup on screen stays in the queue until it closes, so a size of 1 means that "High"
        // is there alone.
        EXPECT_EQ(manager->Queue().size(), 1u) << "the closed popup left the queue";
        EXPECT_EQ(log, std::vector<std::string>{"Low OnClose"}) << "High is on screen, not closed";
        EXPECT_EQ(view->CurrentPopup()->Group()->alpha, 1.0f);

        manager->PrimaryAction();
        Frames(30);
        EXPECT_EQ(log, (std::vector<std::string>{"Low OnClose", "High OnClose"}));
        EXPECT_FALSE(manager->HasActivePopup());
        EXPECT_EQ(view->CurrentPopup(), nullptr);
    }
}

// A popup takes taps only while it is on screen and visible: not in the frame of its close, while
// its view lasts until the end of that frame, and not before the popup shown next has settled.
TEST_F(PopupViewTest, APopupTakesTapsOnlyWhileItIsShown)
{
    Write("First", R"({"Priority": 1, "TitleTerm": "First", "PrimaryButtonTerm": "OK"})");
    Write("Second", R"({"Priority": 1, "TitleTerm": "Second", "PrimaryButtonTerm": "OK"})");
    // Injected touches reach buttons through the event system, which the fixture does not create.
    Engine::GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
    std::vector<std::string> log;
    // Both popups are requested before any frame runs. They have equal priority, so "First" is
    // shown and "Second" waits behind it.
    for (const char* name : {"First", "Second"})
    {
        PopupArguments request = Request(name);
        request.OnPrimaryButtonClicked = [&log, name] { log.push_back(std::string(name) + " clicked"); };
        request.OnClose = [&log, name] { log.push_back(std::string(name) + " closed"); };
        manager->ShowPopup(request);
    }
    // Fingers lifted in one frame from the primary button of the popup on screen now.
    auto tap = [this](std::initializer_list<int> fingers)
    {
        Popup* popup = view->CurrentPopup();
        ASSERT_NE(popup, nullptr);
        ASSERT_NE(popup->PrimaryButton(), nullptr);
        const Engine::Vector2 at = ZORVPlatform::Utils::RectTransformExtensions::GetScreenCenterPosition(
            popup->PrimaryButton()->GetComponent<Engine::RectTransform>());
        // Every finger is pressed and lifted before the single frame that handles them. With two
        // fingers, the second release is handled when the first has already closed the popup, but
        // its button still exists.
        for (int finger : fingers)
        {
            Engine::Input::InjectTouch(finger, Engine::TouchPhase::Began, at);
            Engine::Input::InjectTouch(finger, Engine::TouchPhase::Ended, at);
        }
        Frames(1);
    };
    Frames(30);
    tap({0, 1});
    // Exactly one click and one close: the second finger must neither click "First" again nor
    // reach "Second", which has become the current popup.
    EXPECT_EQ(log, (std::vector<std::string>{"First clicked", "First closed"})) << "the second finger";
    ASSERT_NE(view->CurrentPopup(), nullptr);
    EXPECT_EQ(view->CurrentPopup()->Title()->text(), "Second");
    ASSERT_EQ(view->CurrentPopup()->Group()->alpha, 0.0f) << "not settled yet";
    // "Second" has its button in place while its alpha is still 0, so a tap there would press
    // something the user cannot see. The log keeps its two entries.
    tap({2});
    EXPECT_EQ(log.size(), 2u) << "a tap on a popup not visible yet";

    Frames(30);
    ASSERT_NE(view->CurrentPopup(), nullptr);
    ASSERT_EQ(view->CurrentPopup()->Group()->alpha, 1.0f);
    tap({3});
    EXPECT_EQ(log,
              (std::vector<std::string>{"First clicked", "First closed", "Second clicked", "Second closed"}));
    EXPECT_FALSE(manager->HasActivePopup());
}

// A spawn callback that fails is logged like the requester's other callbacks: the popup still
// queues and shows, and closes as usual.
TEST_F(PopupViewTest, APopupWhoseSpawnCallbackFailsStillShowsAndCloses)
{
    // Captures the engine's log so that the failure can be counted: it must be reported as one
    // error, neither swallowed nor repeated.
    ZorvTesting::EngineLogCapture logs;
    CustomPopupData texts;
    texts.Title = "Failing";
    PopupArguments request = Request("Both", texts);
    request.OnPopUpSpawned = [](Engine::Component*, Engine::GameObject*)
    { throw std::runtime_error("spawn failed"); };
    bool closed = false;
    request.OnClose = [&closed] { closed = true; };
    // The callback's exception must not reach the code that asked for the popup.
    ASSERT_NO_THROW(manager->ShowPopup(request));
    Frames(30);
    ASSERT_TRUE(manager->HasActivePopup());
    ASSERT_NE(view->CurrentPopup(), nullptr);
    EXPECT_EQ(view->CurrentPopup()->Title()->text(), "Failing");
    EXPECT_EQ(view->CurrentPopup()->Group()->alpha, 1.0f);
    EXPECT_EQ(logs.Messages(Engine::LogType::Error).size(), 1u);
    manager->PrimaryAction();
    Frames(30);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(manager->HasActivePopup());
}

// A popup whose data asks for the clear-queue toggle shows it with its check mark, and a tap on it
// turns the manager's flag off and on again.
TEST_F(PopupViewTest, TheClearQueueToggleShowsAndTakesTaps)
{
    Engine::GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
    manager->ShowPopup(Request("Both"));
    Frames(30);
    Popup* popup = view->CurrentPopup();
    ASSERT_NE(popup, nullptr);
    Engine::Toggle* toggle = popup->clearMessageQueueToggle;
    ASSERT_NE(toggle, nullptr);
    // Checks the whole chain of parents, since an active toggle under an inactive parent would not
    // be drawn.
    ASSERT_TRUE(toggle->gameObject()->activeInHierarchy());
    ASSERT_NE(toggle->targetGraphic, nullptr) << "a toggle with nothing drawn";
    ASSERT_NE(toggle->graphic, nullptr) << "a toggle without a check mark";
    EXPECT_TRUE(manager->ShouldClearQueue());
    // The tap is aimed at the centre of the drawn graphic, which is where a user would touch the
    // toggle.
    const Engine::Vector2 at = ZORVPlatform::Utils::RectTransformExtensions::GetScreenCenterPosition(
        toggle->targetGraphic->GetComponent<Engine::RectTransform>());
    // The flag starts on, so the first tap must turn it off and the second on again. The check
    // mark is compared each time, because it could drift from the manager's flag.
    for (const bool expected : {false, true})
    {
        Engine::Input::InjectTouch(0, Engine::TouchPhase::Began, at);
        Engine::Input::InjectTouch(0, Engine::TouchPhase::Ended, at);
        Frames(1);
        EXPECT_EQ(manager->ShouldClearQueue(), expected);
        EXPECT_EQ(toggle->graphic->enabled(), expected) << "the check mark shows the flag";
    }
}

// A request made while the first popup of an empty queue is being put on screen (by the close
// report of a fade that this show ends, or by the new view's spawn callback) queues behind it,
// as it came later: the popup on screen is the head, and its buttons are its own.
TEST_F(PopupViewTest, ARequestMadeWhileTheFirstPopupShowsQueuesBehindIt)
{
    // All three have the same priority, so the order of the requests alone decides who is shown
    // next.
    Write("First", R"({"Priority": 1, "TitleTerm": "First", "PrimaryButtonTerm": "OK"})");
    Write("Second", R"({"Priority": 1, "TitleTerm": "Second", "PrimaryButtonTerm": "OK"})");
    Write("Third", R"({"Priority": 1, "TitleTerm": "Third", "PrimaryButtonTerm": "OK"})");
    for (const bool fromSpawn : {false, true})
    {
        std::vector<std::string> log;
        auto request = [&log](const char* name)
        {
            PopupArguments a;
            a.PopupName = name;
            a.OnPrimaryButtonClicked = [&log, name] { log.push_back(std::string(name) + " clicked"); };
            a.OnClose = [&log, name] { log.push_back(std::string(name) + " closed"); };
            return a;
        };
        // Makes the nested request happen once. It is cleared before the inner ShowPopup, so a
        // report or callback caused by that call does not ask for "Second" again.
        bool armed = false;
        auto askForSecond = [&]
        {
            if (!armed)
                return;
            armed = false;
            manager->ShowPopup(request("Second"));
        };
        // This handler also hears the closes of the other popups, but it acts only while armed and
        // in the round where the request comes from the close report.
        const Engine::EventHandle closedHandle = manager->OnPopupClosed.Add(
            [&, fromSpawn]
            {
                if (!fromSpawn)
                    askForSecond();
            });
        // The layer fades out after a popup has closed; the next request ends that fade.
        manager->ShowPopup(request("First"));
        Frames(30);
        manager->PrimaryAction();
        // Stops inside the fade-out, because the show of "Third" has to find a running fade to
        // end.
        Frames(5);
        ASSERT_TRUE(view->IsFading()) << fromSpawn;
        // Drops the entries of "First", so the final comparison covers just the two popups under
        // test.
        log.clear();

        PopupArguments third = request("Third");
        if (fromSpawn)
            third.OnPopUpSpawned = [&](Engine::Component*, Engine::GameObject*) { askForSecond(); };
        armed = true;
        // In the first round this call ends the fade, which reports the close of "First", whose
        // handler asks for "Second". In the other round the spawn callback of "Third" asks for it.
        // Either way the inner ShowPopup runs while this outer one has not returned.
        manager->ShowPopup(third);
        Frames(30);

        ASSERT_NE(manager->CurrentPopUp(), nullptr) << fromSpawn;
        ASSERT_NE(view->CurrentPopup(), nullptr) << fromSpawn;
        // If the nested request were taken for the first in the queue, "Second" would be the head
        // while the view showed "Third", and a press would act on the wrong popup.
        EXPECT_EQ(manager->CurrentPopUp()->Arguments.PopupName, "Third") << fromSpawn;
        EXPECT_EQ(view->CurrentPopup()->Title()->text(), "Third") << fromSpawn;
        std::vector<std::string> views;
        for (int i = 0; i < view->popupParent->childCount(); ++i)
            if (auto* popup = view->popupParent->GetChild(i)->gameObject()->GetComponent<Popup>())
                views.push_back(popup->Title()->text());
        EXPECT_EQ(views, std::vector<std::string>{"Third"}) << fromSpawn;

        manager->PrimaryAction();
        Frames(30);
        ASSERT_NE(view->CurrentPopup(), nullptr) << fromSpawn;
        EXPECT_EQ(view->CurrentPopup()->Title()->text(), "Second") << fromSpawn;
        manager->PrimaryAction();
        Frames(30);
        EXPECT_EQ(log, (std::vector<std::string>{"Third clicked", "Third closed", "Second clicked",
                                                 "Second closed"}))
            << fromSpawn;
        EXPECT_FALSE(manager->HasActivePopup()) << fromSpawn;
        EXPECT_FALSE(view->IsFading()) << fromSpawn;
        // Counts the requests begun but not ended, so a fade that was killed without ending its
        // own would leave the count above 0.
        EXPECT_EQ(view->GetRefreshable().OpenRequests(ZORVPlatform::HighRefreshRateType::TwoDimensional), 0)
            << "every fade ended the frame-rate request it began; " << fromSpawn;
        // The handler refers to variables of this round, so it must be gone before the next round
        // begins.
        manager->OnPopupClosed.Remove(closedHandle);
    }
}

// A fade of the layer that replaces a running one kills it, and what the killed fade's completion
// starts (a popup asked for from the manager's close report) comes after the replacing fade: here a
// close on the empty queue during the fade-out, whose report asks for a popup. The popup shows on
// the layer, and every fade ends its frame-rate request.
TEST_F(PopupViewTest, APopupAskedForWhenAFadeOutIsReplacedShowsOnTheLayer)
{
    Write("First", R"({"Priority": 1, "TitleTerm": "First", "PrimaryButtonTerm": "OK"})");
    Write("Second", R"({"Priority": 1, "TitleTerm": "Second", "PrimaryButtonTerm": "OK"})");
    // Set just before the second close, so the first popup's own show and close do not trigger the
    // request.
    bool armed = false;
    int closedReports = 0;
    manager->OnPopupClosed.Add(
        [&]
        {
            ++closedReports;
            if (!armed)
                return;
            armed = false;
            manager->ShowPopup(Request("Second"));
        });
    manager->ShowPopup(Request("First"));
    Frames(30);
    manager->PrimaryAction();
    Frames(5);
    ASSERT_TRUE(view->IsFading());
    armed = true;
    // The new fade-out kills the running one, whose completion reports the close and so asks for
    // "Second". The show must come after the new fade has started, so that it ends that fade. In
    // the opposite order the new fade would hide the popup just shown.
    manager->ClosePopup();  // on the empty queue: the layer fades out again
    Frames(30);

    ASSERT_NE(manager->CurrentPopUp(), nullptr);
    EXPECT_EQ(manager->CurrentPopUp()->Arguments.PopupName, "Second");
    ASSERT_NE(view->CurrentPopup(), nullptr) << "the queued popup's view was closed by a fade-out";
    EXPECT_EQ(view->CurrentPopup()->Title()->text(), "Second");
    EXPECT_FLOAT_EQ(view->canvasGroup->alpha, 1.0f);
    // A shown layer has its background taking raycasts again, so visibility alone is not enough:
    // the fade-out must not have left this switched off.
    EXPECT_TRUE(view->backgroundImage->raycastTarget);

    manager->PrimaryAction();
    Frames(30);
    EXPECT_FALSE(manager->HasActivePopup());
    EXPECT_FALSE(view->IsFading());
    EXPECT_EQ(view->GetRefreshable().OpenRequests(ZORVPlatform::HighRefreshRateType::TwoDimensional), 0);
}

// The layer's fade-out ends its frame-rate request also when what waits for the fade fails: the
// request left open would keep the frame rate high for the rest of the session.
TEST_F(PopupViewTest, AFadeOutWhoseCompletionThrowsStillEndsItsFrameRateRequest)
{
    ZorvTesting::EngineLogCapture capture;
    int heard = 0;
    // Calls the view directly, with no popup on screen, to put the failing completion right at the
    // end of the fade. The manager is not involved.
    view->HideCurrentPopup(
        [&]
        {
            ++heard;
            throw std::runtime_error("fade-out completion");
        },
        false);
    Frames(30);
    // The completion runs once: its exception must not make the fade repeat the call on later
    // frames.
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(view->IsFading());
    EXPECT_EQ(view->GetRefreshable().OpenRequests(ZORVPlatform::HighRefreshRateType::TwoDimensional), 0);
}
}  // namespace

// A spawn callback that closes its own popup (or presses its button, or dismisses it) puts the
// popup queued behind it on screen while the callback still runs, as does one that asks for a
// popup that outranks its own: the callback and what it holds live until it returns, and the next
// popup shows.
TEST_F(PopupViewTest, ASpawnCallbackThatClosesItsPopupLivesUntilItReturns)
{
    // The priorities rise from 0 to 2, so each popup takes the screen from the one before it:
    // "High" from "Low", and "Top" from "High".
    Write("Low", R"({"Priority": 0, "TitleTerm": "CUSTOM", "PrimaryButtonTerm": "OK"})");
    Write("High", R"({"Priority": 1, "TitleTerm": "CUSTOM", "PrimaryButtonTerm": "OK"})");
    Write("Top", R"({"Priority": 2, "TitleTerm": "CUSTOM", "PrimaryButtonTerm": "OK"})");
    // Each copy of a probe is listed while it exists, so a callback can tell whether its own
    // captures are still there.
    static std::set<const void*> live;
    // A local class can use the enclosing function's variables only when they are static, hence
    // the static set above. Declaring the copy constructor also removes the implicit move, so
    // moving a callback registers the new probe as well.
    struct Probe
    {
        Probe() { live.insert(this); }
        Probe(const Probe&) { live.insert(this); }
        // Assignment keeps the object at its address, so the set needs no change.
        Probe& operator=(const Probe&) = default;
        ~Probe() { live.erase(this); }
    };
    struct Case
    {
        const char* how;
        std::vector<std::string> shownNext;  // the popups on screen after it, in order
    };
    // The first three ways remove "High", and "Low" comes back. In the last, "High" is only
    // outranked: it stays queued and returns after "Top", ahead of "Low".
    const Case cases[] = {
        {"close", {"Low"}},
        {"primary", {"Low"}},
        {"dismiss", {"Low"}},
        {"outrank", {"Top", "High", "Low"}},
    };
    for (const Case& c : cases)
    {
        const char* how = c.how;
        SCOPED_TRACE(how);
        live.clear();
        // "Low" is shown and settled first, so there is a popup waiting behind "High" when its
        // spawn callback closes it.
        manager->ShowPopup(Request("Low", CustomPopupData{"Low", "", "", ""}));
        Frames(30);
        bool capturesLived = false;
        bool ran = false;
        PopupArguments high = Request("High", CustomPopupData{"High", "", "", ""});
        // The probe is captured by value and lives inside the callback object itself, so it
        // disappears from the set as soon as that object is destroyed.
        high.OnPopUpSpawned =
            [this, how, &ran, &capturesLived, probe = Probe()](Engine::Component*, Engine::GameObject*)
        {
            // A second call must not repeat the action; for "outrank" it would ask for "Top" again
            // when "High" comes back.
            if (ran)
                return;
            ran = true;
            const std::string kind = how;
            if (kind == "close")
                manager->ClosePopup();
            else if (kind == "primary")
                manager->PrimaryAction();
            else if (kind == "dismiss")
                manager->DismissActivePopup();
            else
                manager->ShowPopup(Request("Top", CustomPopupData{"Top", "", "", ""}));
            // Looks up the probe's address without reading the probe. Had the callback been
            // destroyed during the call above, the address would be missing from the set.
            capturesLived = live.count(&probe) == 1;
        };
        manager->ShowPopup(high);
        // No frame has run since the request, so the callback ran inside ShowPopup itself.
        ASSERT_TRUE(ran);
        EXPECT_TRUE(capturesLived) << "the running spawn callback was destroyed by the next popup's show";
        // Each expected popup gets half a second to settle, is checked on both the manager and the
        // view, and is then closed to bring up the next.
        for (const std::string& next : c.shownNext)
        {
            Frames(30);
            ASSERT_NE(manager->CurrentPopUp(), nullptr) << next;
            EXPECT_EQ(manager->CurrentPopUp()->Arguments.PopupName, next);
            ASSERT_NE(view->CurrentPopup(), nullptr) << next;
            EXPECT_EQ(view->CurrentPopup()->Title()->text(), next);
            manager->PrimaryAction();
        }
        Frames(30);
        EXPECT_FALSE(manager->HasActivePopup());
    }
}
