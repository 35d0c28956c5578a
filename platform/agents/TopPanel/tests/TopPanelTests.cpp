// The top bar through its own control: controls made from an element-data file (order, ids,
// groups, visibility, text), a missing template, clicks before sounds, the slide off the screen,
// the margins, and custom elements.
#include <gtest/gtest.h>

#include <filesystem>

#include "designsystem/AreaRegistration.h"
#include "designsystem/Button/ConfigurableButton.h"
#include "designsystem/Display/DisplayUtility.h"
#include "engine/core/PlayerLoop.h"
#include "engine/io/File.h"
#include "engine/io/Guid.h"
#include "engine/io/JsonSerializer.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/GraphicsResources.h"
#include "engine/scene/systems/SceneSystems.h"
#include "engine/scene/tween/Tween.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Graphic.h"
#include "engine/scene/ui/Selectable.h"
#include "instructions/AreaRegistration.h"
#include "modelsdk/AreaRegistration.h"
#include "platform/agents-framework/AreaRegistration.h"
#include "platform/agents-framework/PAC/AgentFactory.h"
#include "platform/agents-framework/PAC/Refresh/HighRefreshRateManager.h"
#include "platform/agents/AreaRegistration.h"
#include "platform/agents/AttentionPanel/AttentionPanelControl.h"
#include "platform/agents/CameraActions/CameraActionsControl.h"
#include "platform/agents/RightVsWrong/RightVsWrongControl.h"
#include "platform/agents/TopPanel/TopPanelAbstraction.h"
#include "platform/agents/TopPanel/TopPanelControl.h"
#include "platform/agents/TopPanel/TopPanelPresentation.h"
#include "platform/agents/TopPanel/TopPanelToggleButton.h"
#include "platform/agents/TrackingTouchEvents/TrackingTouchEventsControl.h"
#include "platform/agents/Tutorial/TutorialAbstraction.h"
#include "platform/directing/AreaRegistration.h"
#include "platform/loading/Quality/QualityManager.h"
#include "testing/AgentFakes.h"
#include "testing/AreaRegistration.h"
#include "testing/EngineLogCapture.h"
#include "testing/SceneFixture.h"

ZORV_TEST_REGISTER_AREAS(&Engine::RegisterGraphicsResources, &VEXO::QUIBLib::RegisterInstructionTypes,
                         &VEXO::ModelSDK::RegisterModelSdkTypes, &ZORVPlatform::RegisterAgentsFramework,
                         &Mosskit::RegisterDesignSystem, &ZORVPlatform::RegisterDirecting,
                         &ZORVPlatform::RegisterPlatformAgents)

using namespace ZORVPlatform::Agents::TopPanel;

namespace
{

/// One record of the element-data fixture file.
struct RecordFile
{
    // Chooses the record class in LoadFixture: "Button", "Configurable" or "Toggle"; whatever else
    // stands here becomes a design-system toggle.
    std::string Kind;
    std::string ButtonName;
    bool AlignLeft = false;
    bool Visible = true;
    // Left empty, the record makes its own id, and the log lines use ButtonName instead.
    std::string Id;
    bool SortLast = true;
    std::string Text;
    bool IsOn = false;
};
// A field added to the struct has to be listed here as well, or the file's value for it is not
// read.
ZORV_JSON_FIELDS(RecordFile, Kind, ButtonName, AlignLeft, Visible, Id, SortLast, Text, IsOn)

class TopPanelTest : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        Engine::PlayerLoop::Reset(true);
        Engine::InstallSceneSystems();
        Engine::Resources::AddSearchPath(std::filesystem::path(ZORV_SOURCE_DIR) / "resources");
        auto* root = Engine::Instantiate(Engine::Resources::LoadTemplate(TopPanelPresentation::TemplatePath));
        view = root->GetComponent<TopPanelPresentation>();
        // Handed to the view before the control is built on it, and kept by the fixture so that
        // the tests can watch the refresh flags the slides raise.
        view->SetHighRefreshRateManager(refresh);
        // The audio manager writes its "sfx ..." lines into the same log as the records' actions,
        // so one list shows whether an action ran before its sound.
        control = ZORVPlatform::PAC::MakeControl<TopPanelControl>(view, std::make_unique<TopPanelAbstraction>(),
                                                                  &parent,
                                                                  std::make_shared<ZorvTesting::LoggingAudioManager>(log));
    }
    void TearDown() override
    {
        // Tests that dispose the bar themselves also reset the pointer, so this does not dispose
        // it a second time.
        if (control)
            control->Dispose();
        control.reset();
        Engine::Resources::ClearSearchPaths();
        SceneFixture::TearDown();
        Engine::UninstallSceneSystems();
        Engine::PlayerLoop::Reset(true);
    }

    /// The element-data fixture; every action writes "<id> clicked" or "<id> <state>" into the log.
    std::vector<std::shared_ptr<TopPanelElementData>> LoadFixture()
    {
        const auto text = Engine::File::ReadAllText(std::filesystem::path(ZORV_TEST_DIR) / "TopPanelElements.json");
        std::vector<std::shared_ptr<TopPanelElementData>> out;
        for (const RecordFile& r : Engine::JsonConvert::DeserializeObject<std::vector<RecordFile>>(text))
        {
            std::shared_ptr<TopPanelElementData> record;
            const std::string label = r.Id.empty() ? r.ButtonName : r.Id;
            if (r.Kind == "Button")
            {
                auto b = std::make_shared<TopPanelButtonData>();
                // The label is captured by value, because r belongs to the parsed list, which is
                // gone once the loop ends, while the action runs much later.
                b->OnClick = [this, label] { log->push_back(label + " clicked"); };
                record = b;
            }
            else if (r.Kind == "Configurable")
            {
                auto b = std::make_shared<TopPanelConfigurableButtonData>();
                b->OnClick = [this, label] { log->push_back(label + " clicked"); };
                record = b;
            }
            else
            {
                // Shared by both toggle kinds. It logs the state it is handed, so a wrong value
                // from the bar shows up in the log.
                auto onToggle = [this, label](bool on) { log->push_back(label + (on ? " on" : " off")); };
                if (r.Kind == "Toggle")
                {
                    auto t = std::make_shared<TopPanelToggleData>();
                    t->OnToggle = onToggle;
                    t->IsOn = r.IsOn;
                    record = t;
                }
                else
                {
                    auto t = std::make_shared<TopPanelMosskitButtonToggle>();
                    t->OnToggle = onToggle;
                    t->IsOn = r.IsOn;
                    record = t;
                }
            }
            record->ButtonName = r.ButtonName;
            record->AlignLeft = r.AlignLeft;
            record->Visible = r.Visible;
            record->SortLast = r.SortLast;
            record->Text = r.Text;
            // SetId is skipped for an empty id, which leaves the record free to generate one from
            // its button name.
            if (!r.Id.empty())
                record->SetId(r.Id);
            out.push_back(record);
        }
        return out;
    }

    // Lists the children in sibling order. A control's object carries its record's id as its name,
    // so comparing these names checks both the ids and the order.
    static std::vector<std::string> Names(Engine::RectTransform* group)
    {
        std::vector<std::string> names;
        for (int i = 0; i < group->childCount(); ++i)
            names.push_back(group->GetChild(i)->gameObject()->name);
        return names;
    }

    // The width the slide is measured by: half of it is how far from the centre a hidden group
    // rests when the margins are zero. Without a quality manager the screen's own width serves.
    static float BaseWidth()
    {
        auto quality = ZORVPlatform::Rendering::QualityManager::Instance();
        return static_cast<float>(quality ? quality->GetBaseScreenSize().first : Engine::Screen::width());
    }

    // Declared ahead of the control, which is given its address, so it is destroyed after it.
    ZorvTesting::RecordingParent parent;
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ZORVPlatform::HighRefreshRateManager> refresh =
        std::make_shared<ZORVPlatform::HighRefreshRateManager>();
    TopPanelPresentation* view = nullptr;
    std::unique_ptr<TopPanelControl> control;
};

TEST_F(TopPanelTest, TheElementFileBecomesNamedControlsInTheirGroupsAndAMissingTemplateIsSkipped)
{
    auto records = LoadFixture();
    // Must exist before SetButtons runs, since the missing template is reported during that call.
    ZorvTesting::EngineLogCapture capture;
    control->SetButtons(&records);

    const auto errors = capture.Messages(Engine::LogType::Error);
    // SetButtons logs a failing record and carries on with the next, so one broken entry gives one
    // message and no exception.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"TopPanelButtons/NoSuchButton\""), std::string::npos) << errors[0];

    // The record without an id got "CrossButton-<GUID>"; the records after the broken one still came.
    const std::string& madeId = records[0]->Id();
    // A GUID in text form has 36 characters and "CrossButton-" has 12, so the id is 48 long and
    // the GUID starts at position 12.
    ASSERT_EQ(madeId.size(), std::string("CrossButton-").size() + 36);
    EXPECT_EQ(madeId.rfind("CrossButton-", 0), 0u);
    EXPECT_TRUE(Engine::Guid::IsGuid(madeId.substr(12)));
    EXPECT_EQ(Names(view->rightGroup), (std::vector<std::string>{madeId, "Sound", "TimelineView_CloseButtonId"}));
    EXPECT_EQ(Names(view->leftGroup), (std::vector<std::string>{"Back", "Mute"}));
    // Three controls on the right and two on the left; the record without a template leaves no
    // empty entry behind.
    EXPECT_EQ(view->ButtonsAndToggles().size(), 5u);

    // Visibility: the hidden toggle starts inactive until enabled; a design-system button always shows.
    EXPECT_FALSE(control->GetButton("Mute")->activeSelf());
    control->EnableButton("Mute");
    EXPECT_TRUE(control->GetButton("Mute")->activeSelf());
    EXPECT_TRUE(control->GetButton("TimelineView_CloseButtonId")->activeSelf());
    EXPECT_NE(control->GetButton("TimelineView_CloseButtonId")->GetComponent<Mosskit::Button::ConfigurableButton>(),
              nullptr);
    // The group lays the design-system button out by the size it gave itself: it ends at the
    // group's right edge instead of reaching past it.
    Engine::PlayerLoop::Instance().RunFrames(1, 0.02f);
    // Corner 0 is the lower left and corner 2 the upper right, so their x difference is the width.
    // It is checked to be positive because a button of no size could also end at the group's edge.
    const auto closeCorners =
        control->GetButton("TimelineView_CloseButtonId")->transform()->rectTransform()->GetWorldCorners();
    const auto groupCorners = view->rightGroup->GetWorldCorners();
    EXPECT_GT(closeCorners[2].x - closeCorners[0].x, 0.0f);
    EXPECT_NEAR(closeCorners[2].x, groupCorners[2].x, 1e-3f);
    control->DisableButton("Back");
    EXPECT_FALSE(control->GetButton("Back")->activeSelf());
    // An unknown id gives null, not an exception, so callers have to check the result before using
    // it.
    EXPECT_EQ(control->GetButton("Nobody"), nullptr);

    // Labels: the text is written, an empty text clears the template's glyph.
    EXPECT_EQ(control->GetButton(madeId)->GetComponentInChildren<Engine::Text>(true)->text(), "Close");
    // The true argument includes inactive objects in the search. It is needed here, since "Back"
    // was disabled a few lines above.
    EXPECT_EQ(control->GetButton("Back")->GetComponentInChildren<Engine::Text>(true)->text(), "");
    EXPECT_TRUE(control->GetButton("Sound")->GetComponent<TopPanelToggleButton>()->State());

    // A single record with a missing template fails loudly.
    auto broken = std::make_shared<TopPanelButtonData>();
    broken->ButtonName = "Nope";
    try
    {
        // AddElement takes records as well as custom elements; the cast to the base record type
        // selects the record form. Unlike SetButtons, it passes the missing template on to the
        // caller as a runtime_error.
        control->AddElement(std::static_pointer_cast<TopPanelElementData>(broken));
        ADD_FAILURE() << "no error";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "No button template \"TopPanelButtons/Nope\"");
    }

    // SetButtons again replaces every control; null only clears.
    control->SetButtons(nullptr);
    // Destroyed controls can stay in their group until the frame ends, so one frame runs before
    // the groups are counted.
    Engine::PlayerLoop::Instance().RunFrames(1, 0.02f);
    EXPECT_TRUE(Names(view->rightGroup).empty());
    EXPECT_TRUE(view->ButtonsAndToggles().empty());
}

TEST_F(TopPanelTest, IdsSortingAndClicksRunTheActionBeforeTheSound)
{
    // Ids: same button name, different GUIDs; a read twice keeps its id; no name and no id stay empty.
    TopPanelButtonData a, b;
    a.ButtonName = b.ButtonName = "CrossButton";
    // Reading an id creates it when none was set, and the result is stored: two records with one
    // button name differ, while the second read of the same record matches the first.
    EXPECT_NE(a.Id(), b.Id());
    EXPECT_EQ(a.Id(), a.Id());
    TopPanelConfigurableButtonData unnamed;
    EXPECT_EQ(unnamed.Id(), "");

    // SortLast false on A, B, C gives C, B, A ahead of the control that was there.
    std::vector<std::shared_ptr<TopPanelElementData>> records;
    for (const char* id : {"Existing", "A", "B", "C"})
    {
        auto record = std::make_shared<TopPanelButtonData>();
        record->ButtonName = "CrossButton";
        record->SetId(id);
        // Each record with SortLast false goes to the front of the group as it is added: A gives
        // "A, Existing", B gives "B, A, Existing", and C gives "C, B, A, Existing".
        record->SortLast = std::string(id) == "Existing";
        // Capturing the bare pointer is enough, because the ids are string literals and live as
        // long as the program.
        record->OnClick = [this, id] { log->push_back(std::string(id) + " clicked"); };
        records.push_back(record);
    }
    auto toggle = std::make_shared<TopPanelToggleData>();
    toggle->ButtonName = "SoundToggle";
    toggle->SetId("Sound");
    toggle->OnToggle = [this](bool on) { log->push_back(on ? "Sound on" : "Sound off"); };
    records.push_back(toggle);
    auto design = std::make_shared<TopPanelConfigurableButtonData>();
    design->OnClick = [this] { log->push_back("first action"); };
    // This record has neither name nor id, so its control is called "" and is found below by the
    // empty string.
    records.push_back(design);
    control->SetButtons(&records);
    EXPECT_EQ(Names(view->rightGroup), (std::vector<std::string>{"C", "B", "A", "Existing", "Sound", ""}));
    // Had the bar set the starting state with notify, a "Sound off" line would be in the log
    // before anyone touched the toggle.
    EXPECT_TRUE(log->empty()) << "the initial toggle state raises nothing";

    control->GetButton("B")->GetComponent<Engine::Button>()->onClick.Invoke();
    Engine::PointerEventData tap;
    // Goes through the pointer handler instead of OnToggle.Invoke, because the handler is what
    // flips the state. The toggle starts off, so one tap must log "Sound on".
    control->GetButton("Sound")->GetComponent<TopPanelToggleButton>()->OnPointerClick(tap);
    // The design-system button reads its record's action at the moment of the click.
    design->OnClick = [this] { log->push_back("later action"); };
    control->GetButton("")->GetComponent<Mosskit::Button::ConfigurableButton>()->OnClick.Invoke();
    // "first action" must be missing: it was the record's action when the control was made, but
    // had been replaced by the time of the click.
    EXPECT_EQ(*log, (std::vector<std::string>{"B clicked", "sfx BackClick", "Sound on", "sfx BackClick",
                                               "later action", "sfx BackClick"}));
}

TEST_F(TopPanelTest, ADisposedBarRunsNothingForClicksBeforeItsViewGoes)
{
    // The close button's action disposes the bar; the view stays until the end of the frame, and a
    // second tap on it in that frame (another finger) must not run the action again.
    auto close = std::make_shared<TopPanelButtonData>();
    close->ButtonName = "CrossButton";
    close->SetId("Close");
    close->OnClick = [this]
    {
        log->push_back("close");
        // The bar is disposed from inside its own click handler, so the code that called the
        // action has to cope with a disposed control when it returns. The object itself is not
        // freed until the reset at the end.
        control->Dispose();
    };
    auto sound = std::make_shared<TopPanelToggleData>();
    sound->ButtonName = "SoundToggle";
    sound->SetId("Sound");
    sound->OnToggle = [this](bool on) { log->push_back(on ? "Sound on" : "Sound off"); };
    std::vector<std::shared_ptr<TopPanelElementData>> records{close, sound};
    control->SetButtons(&records);
    // Both components are looked up while the bar is alive. No frame runs in this test, so the
    // view's objects still exist and the pointers stay usable after the dispose.
    auto* button = control->GetButton("Close")->GetComponent<Engine::Button>();
    auto* toggle = control->GetButton("Sound")->GetComponent<TopPanelToggleButton>();

    button->onClick.Invoke();
    EXPECT_EQ(*log, (std::vector<std::string>{"close", "sfx BackClick"})) << "the closing click still sounds";
    // Emptied so that the last check sees just what the taps after the dispose add.
    log->clear();
    button->onClick.Invoke();
    Engine::PointerEventData tap;
    toggle->OnPointerClick(tap);
    EXPECT_TRUE(log->empty()) << "the disposed bar ran an action or played its sound";
    // Cleared here so that TearDown does not dispose the bar again.
    control.reset();
}

TEST_F(TopPanelTest, BothEndsKeepTheirMarginAndStayInsideTheSafeArea)
{
    // A landscape phone at density 3 on a constant-pixel canvas, as the devices lay the bar out:
    // the groups keep 24 points (72 px) from the screen's sides, or more where a notch or a
    // rounded corner reaches further in.
    struct Case
    {
        // Shown by SCOPED_TRACE when a case fails.
        const char* name;
        float leftInset, rightInset;  // pixels
    };
    const std::vector<Case> cases = {
        {"no insets", 0.0f, 0.0f},
        {"notch on the right", 0.0f, 141.0f},
        {"notch on the left", 141.0f, 0.0f},
    };
    // In points this is 844 x 390, the pixel size divided by the density of 3.
    constexpr int width = 2532;
    constexpr int height = 1170;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Engine::DisplayInfo display;
        display.width = width;
        display.height = height;
        display.density = 3.0f;
        Engine::Screen::SetDisplay(display);
        // The safe area is set before the bar is created, so the bar is laid out with this case's
        // insets from the start. The reset drops what the previous case left in the static state.
        Mosskit::DisplayUtility::ResetForTests();
        // The rectangle starts at the left inset and loses both insets in width: with a notch on
        // the right it is x 0 and width 2532 - 141 = 2391.
        Mosskit::DisplayUtility::SetExternalSafeArea(
            Engine::Rect(c.leftInset, 0.0f, width - c.leftInset - c.rightInset, static_cast<float>(height)));

        Engine::GameObject* canvas = Engine::GameObject::CreateUI("Canvas");
        canvas->AddComponent<Engine::Canvas>();
        // One canvas unit becomes three pixels, the same ratio as the display's density, so a
        // margin of 24 points is 72 pixels in the corners measured below.
        canvas->AddComponent<Engine::CanvasScaler>()->scaleFactor = 3.0f;
        auto* bar = Engine::Instantiate(Engine::Resources::LoadTemplate(TopPanelPresentation::TemplatePath),
                                        canvas->transform(), false)
                        ->GetComponent<TopPanelPresentation>();
        // A second bar on its own canvas; the fixture's bar stays untouched. It has no audio
        // manager, as nothing is clicked.
        auto barControl = ZORVPlatform::PAC::MakeControl<TopPanelControl>(
            bar, std::make_unique<TopPanelAbstraction>(), &parent, nullptr);
        auto back = std::make_shared<TopPanelButtonData>();
        back->ButtonName = "CrossButton";
        back->SetId("Back");
        back->AlignLeft = true;
        auto close = std::make_shared<TopPanelConfigurableButtonData>();
        close->SetId("Close");
        std::vector<std::shared_ptr<TopPanelElementData>> records{back, close};
        barControl->SetButtons(&records);
        Engine::PlayerLoop::Instance().RunFrames(1, 0.02f);

        const auto backCorners =
            barControl->GetButton("Back")->transform()->rectTransform()->GetWorldCorners();
        const auto closeCorners =
            barControl->GetButton("Close")->transform()->rectTransform()->GetWorldCorners();
        // The larger of margin and inset wins; they are not added. A 141 px notch on the left puts
        // the button at 141, not 213, and without an inset it sits at 72.
        EXPECT_NEAR(backCorners[0].x, std::max(72.0f, c.leftInset), 1.0f);
        // The same rule from the right edge: 2532 - 72 = 2460 without an inset, 2532 - 141 = 2391
        // with the notch. The button's right corner is measured.
        EXPECT_NEAR(closeCorners[2].x, width - std::max(72.0f, c.rightInset), 1.0f);
        // The control goes first, because destroying the canvas takes the view it works on with
        // it.
        barControl->Dispose();
        Engine::Destroy(canvas);
    }
    // The safe area and the display are static and would otherwise carry over into the tests that
    // follow.
    Mosskit::DisplayUtility::ResetForTests();
    Engine::Screen::SetDisplay(Engine::DisplayInfo{});
}

TEST_F(TopPanelTest, HidingSlidesBothGroupsOffTheScreenAndEveryCallbackRunsOnce)
{
    const float half = BaseWidth() * 0.5f;
    const Engine::Vector2 left = view->leftGroup->anchoredPosition();
    const Engine::Vector2 right = view->rightGroup->anchoredPosition();
    EXPECT_TRUE(control->IsShowing());

    using ZORVPlatform::HighRefreshRateType;
    int hidden = 0;
    // Clears what setting up the bar may have raised, so a flag found later comes from the slide.
    view->CleanHighRefreshRateDirtyFlag(HighRefreshRateType::TwoDimensional);
    control->Hide([&] { ++hidden; });
    // 10 frames of 0.02 s are 0.2 s, well inside the half-second slide, so the callback must not
    // have run yet.
    Engine::PlayerLoop::Instance().RunFrames(10, 0.02f);
    EXPECT_EQ(hidden, 0) << "half a second";
    EXPECT_TRUE(view->DidHighRefreshRateJustChange(HighRefreshRateType::TwoDimensional)) << "the slide keeps 2D fresh";
    EXPECT_LT(view->leftGroup->anchoredPosition().x, left.x);
    // Brings the total to 0.6 s, past the end of the slide.
    Engine::PlayerLoop::Instance().RunFrames(20, 0.02f);
    EXPECT_EQ(hidden, 1);
    EXPECT_TRUE(control->IsHidden());
    EXPECT_FLOAT_EQ(view->leftGroup->anchoredPosition().x, -half);
    EXPECT_FLOAT_EQ(view->rightGroup->anchoredPosition().x, half);
    // Cleared again after the slide has ended: if the flag came back within the next two frames, a
    // resting bar would keep the refresh rate up for nothing.
    view->CleanHighRefreshRateDirtyFlag(HighRefreshRateType::TwoDimensional);
    Engine::PlayerLoop::Instance().RunFrames(2, 0.02f);
    EXPECT_FALSE(view->DidHighRefreshRateJustChange(HighRefreshRateType::TwoDimensional)) << "at rest: no trigger";

    // Hiding a hidden bar calls back at once; the immediate forms call back after the jump.
    control->Hide([&] { ++hidden; });
    // No frame has run since the call, so the callback must have been made inside Hide itself.
    EXPECT_EQ(hidden, 2);
    control->HideImmediate([&] { ++hidden; });
    EXPECT_EQ(hidden, 3);

    // New margins while hidden: still hidden, at the new places beyond the edges.
    control->SetAnimationMargins(40.0f, 60.0f);
    // The margins widen the distance at once, without a slide: the left group moves 40 further to
    // the left and the right group 60 further to the right.
    EXPECT_TRUE(control->IsHidden());
    EXPECT_FLOAT_EQ(view->leftGroup->anchoredPosition().x, -half - 40.0f);
    EXPECT_FLOAT_EQ(view->rightGroup->anchoredPosition().x, half + 60.0f);

    int shown = 0;
    control->Show([&] { ++shown; });
    Engine::PlayerLoop::Instance().RunFrames(30, 0.02f);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(control->IsShowing());
    // The shown place is the one the template gave the groups, saved at the top of the test;
    // neither the slide nor the margins may shift it.
    EXPECT_FLOAT_EQ(view->leftGroup->anchoredPosition().x, left.x);
    EXPECT_FLOAT_EQ(view->rightGroup->anchoredPosition().x, right.x);

    // New margins while shown: it stays where it is.
    control->SetAnimationMargins(0.0f, 0.0f);
    // Margins count for the hidden places alone, so a shown bar has nothing to move.
    EXPECT_FLOAT_EQ(view->leftGroup->anchoredPosition().x, left.x);
    control->ShowImmediate([&] { ++shown; });
    EXPECT_EQ(shown, 2);
}

TEST_F(TopPanelTest, NewMarginsDuringASlideLetItFinishAtTheNewPlacesAndCallBack)
{
    const float half = BaseWidth() * 0.5f;
    const Engine::Vector2 left = view->leftGroup->anchoredPosition();
    const Engine::Vector2 right = view->rightGroup->anchoredPosition();
    // The passes build on each other: the first begins with zero margins and changes them to 40
    // and 60 during the hide, the second begins hidden with those and returns them to zero during
    // the show.
    for (const bool hiding : {true, false})
    {
        SCOPED_TRACE(hiding ? "during a hide" : "during a show");
        if (hiding)
            control->ShowImmediate(nullptr);
        else
            control->HideImmediate(nullptr);
        int calls = 0;
        if (hiding)
            control->Hide([&] { ++calls; });
        else
            control->Show([&] { ++calls; });
        // About 0.2 s of the 0.5 s slide, so the groups are between their two ends when the
        // margins change.
        Engine::PlayerLoop::Instance().RunFrames(10, 0.02f);
        ASSERT_EQ(calls, 0) << "half way";
        control->SetAnimationMargins(hiding ? 40.0f : 0.0f, hiding ? 60.0f : 0.0f);
        const float x = view->leftGroup->anchoredPosition().x;
        // The left group must be at least 50 away from both the shown place and the new hidden
        // one. A bar that dropped its slide and jumped to either end would fail here.
        EXPECT_TRUE(x < left.x - 50.0f && x > -half - 40.0f + 50.0f) << "jumped to an end: " << x;
        // IsShowing is true during a slide in both directions; the bar counts as hidden only once
        // it rests beyond the edges.
        EXPECT_TRUE(control->IsShowing()) << "still moving";
        Engine::PlayerLoop::Instance().RunFrames(30, 0.02f);
        // Exactly one call: the running slide keeps its callback through the margin change, and
        // must not make it twice either.
        EXPECT_EQ(calls, 1) << "the slide's caller was never told";
        EXPECT_EQ(control->IsHidden(), hiding);
        EXPECT_FLOAT_EQ(view->leftGroup->anchoredPosition().x, hiding ? -half - 40.0f : left.x);
        EXPECT_FLOAT_EQ(view->rightGroup->anchoredPosition().x, hiding ? half + 60.0f : right.x);
    }
}

TEST_F(TopPanelTest, TheLaterOfTwoSlidesAskedForInOneFrameDecidesAndCallsBack)
{
    // A show and a hide in the same frame (a step change that ends as soon as it starts, say): the
    // bar ends as the later call asks, that call is answered, and the bar at rest keeps the frame
    // rate low.
    using ZORVPlatform::HighRefreshRateType;
    const float half = BaseWidth() * 0.5f;
    const float shownX = view->leftGroup->anchoredPosition().x;
    // Each pass first puts the bar at rest with an immediate call. The last request then asks for
    // the place where the bar already is, which is the case where its callback could get lost.
    for (const bool hideLast : {true, false})
    {
        SCOPED_TRACE(hideLast ? "show, then hide, on a hidden bar" : "hide, then show, on a shown bar");
        if (hideLast)
            control->HideImmediate(nullptr);
        else
            control->ShowImmediate(nullptr);
        int last = 0;
        if (hideLast)
        {
            // No frame runs between the two calls, so the second arrives before the first slide
            // has moved anything.
            control->Show(nullptr);
            control->Hide([&] { ++last; });
        }
        else
        {
            control->Hide(nullptr);
            control->Show([&] { ++last; });
        }
        // 0.8 s, enough for a whole slide should the first call's one have started after all.
        Engine::PlayerLoop::Instance().RunFrames(40, 0.02f);
        EXPECT_EQ(last, 1) << "the later call was not answered";
        EXPECT_EQ(control->IsHidden(), hideLast);
        EXPECT_FLOAT_EQ(view->leftGroup->anchoredPosition().x, hideLast ? -half : shownX);
        // Cleared once the bar should be at rest; a replaced slide that was still running would
        // raise the flag again in the next two frames.
        view->CleanHighRefreshRateDirtyFlag(HighRefreshRateType::TwoDimensional);
        Engine::PlayerLoop::Instance().RunFrames(2, 0.02f);
        EXPECT_FALSE(view->DidHighRefreshRateJustChange(HighRefreshRateType::TwoDimensional))
            << "the bar at rest still raises the frame rate";
    }
}

TEST(StepViewChildRows, EveryChildHasItsRowAndTheTopPanelRowWithOptionsComesFirst)
{
    using namespace ZORVPlatform;
    using PAC::CreateControlEventArgument;
    // No fixture is used: the table is filled by the area registration at the top of the file, not
    // by a scene.
    auto& table = PAC::AgentFactory::PlatformAgents();
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument in two.
    EXPECT_TRUE((table.Contains<CreateControlEventArgument<ITopPanelControl, CreateTopPanelOptions>>()));
    EXPECT_TRUE(table.Contains<CreateControlEventArgument<ITopPanelControl>>());
    EXPECT_TRUE(table.Contains<CreateControlEventArgument<Agents::CameraActions::ICameraActionsControl>>());
    EXPECT_TRUE(table.Contains<CreateControlEventArgument<Agents::AttentionPanel::IAttentionPanelControl>>());
    EXPECT_TRUE(
        table.Contains<CreateControlEventArgument<Agents::TrackingTouchEvents::ITrackingTouchEventsControl>>());
    EXPECT_TRUE((table.Contains<CreateControlEventArgument<Agents::RightVsWrong::IRightVsWrongControl,
                                                           Agents::RightVsWrong::RightVsWrongOptions>>()));
    EXPECT_TRUE((table.Contains<CreateControlEventArgument<Agents::Tutorial::ITutorialControl,
                                                           Agents::Tutorial::CreateTutorialOptions>>()));
    const auto rows = table.RowNumbers();
    // Gives a row number's position in the table's order, or the number of rows when it is not
    // there.
    const auto at = [&](int row) { return std::find(rows.begin(), rows.end(), row) - rows.begin(); };
    // With the check below this also proves that both rows exist: a missing 140 would get the
    // position past the end, which is not less than any other.
    EXPECT_LT(at(140), at(148));
    EXPECT_LT(at(148), static_cast<long>(rows.size()));
}

// A custom element that notes when the bar tells it of its dispose. It keeps a reference to the
// log, so the tests declare the log first and it outlives the elements.
class FakeElement final : public ITopPanelElement
{
public:
    FakeElement(const std::string& name, std::vector<std::string>& log) : _log(log)
    {
        // Created without a parent; AddElement is what puts it into one of the bar's groups.
        _object = Engine::GameObject::CreateUI(name);
    }
    Engine::RectTransform* RectTransform() override { return _object->GetComponent<Engine::RectTransform>(); }
    void OnTopPanelDispose() override { _log.push_back(_object->name + " told"); }

private:
    Engine::GameObject* _object;
    std::vector<std::string>& _log;
};

TEST_F(TopPanelTest, CustomElementsArePlacedCountedFromEitherEndAndToldWhenTheBarGoes)
{
    std::vector<std::string> told;
    FakeElement one("One", told), two("Two", told), three("Three", told);
    // Empty options place the element at the end of the right group.
    control->AddElement(one, {});
    control->AddElement(two, {});
    TopPanelElementOptions fromRight;
    // Without InsertFromLeft the index counts from the right, with 0 as the last place. "Three"
    // joins "One, Two", and one place from the right makes it "One, Three, Two".
    fromRight.ChildIndex = 1;
    control->AddElement(three, fromRight);
    EXPECT_EQ(Names(view->rightGroup), (std::vector<std::string>{"One", "Three", "Two"}))
        << "index 1 from the right of three children: in front of the last";

    TopPanelElementOptions leftFirst;
    leftFirst.AlignLeft = true;
    leftFirst.InsertFromLeft = true;
    // Adding an element that is already placed moves it: "One" leaves the right group, and the
    // list holds three elements still, now in the order Two, Three, One.
    control->AddElement(one, leftFirst);
    EXPECT_EQ(Names(view->leftGroup), (std::vector<std::string>{"One"}));
    ASSERT_EQ(control->AdditionalElements().size(), 3u);
    EXPECT_EQ(control->AdditionalElements().back(), &one) << "placed again: moved to the end";
    EXPECT_EQ(control->GetButton("One"), nullptr) << "custom elements are not found by id";

    // The element ends its own placement here, and the bar has to drop it from the list without
    // being asked directly.
    two.Dispose();
    EXPECT_EQ(control->AdditionalElements().size(), 2u);
    EXPECT_EQ(two.RectTransform()->parent(), nullptr) << "detached, not destroyed";
    // Destroyed tests true while a handler is attached, so false means the bar has let go of the
    // element.
    EXPECT_FALSE(two.Destroyed);
    control->RemoveElement(two, true);  // not placed: nothing

    control->Dispose();
    // The list was Three, One by now, and the bar tells it from the back. "Two" left earlier and
    // is not told.
    EXPECT_EQ(told, (std::vector<std::string>{"One told", "Three told"})) << "last added first";
    control.reset();
}

TEST_F(TopPanelTest, AnElementThatGoesWhileTheBarTellsItsElementsIsNotToldAfterwards)
{
    // A panel that owns another placed element (a party panel and its avatar button, say) takes it
    // down when the bar goes; the owned one reports its going and may be freed at once.
    std::vector<std::string> told;
    FakeElement owned("Owned", told), other("Other", told);
    struct Owner final : ITopPanelElement
    {
        // In the initialiser list the name outside the brackets is the member and the one inside
        // is the parameter, so the equal names do not clash.
        Owner(std::vector<std::string>& log, FakeElement& child) : log(log), child(child)
        {
            object = Engine::GameObject::CreateUI("Owner");
        }
        Engine::RectTransform* RectTransform() override
        {
            return object->GetComponent<Engine::RectTransform>();
        }
        void OnTopPanelDispose() override
        {
            log.push_back("Owner told");
            // This removes an element from the bar's list while the bar is still going through it,
            // so that walk must not rely on the list staying as it was.
            child.Dispose();
            log.push_back("Owned gone");
        }
        std::vector<std::string>& log;
        FakeElement& child;
        Engine::GameObject* object;
    } owner(told, owned);
    control->AddElement(other, {});
    control->AddElement(owned, {});
    // Added last and therefore told first, which leaves "owned" still waiting its turn when its
    // owner takes it down.
    control->AddElement(owner, {});

    control->Dispose();
    // "Owned told" must not appear: in real use the owned element may already be freed, and
    // telling it would touch dead memory. "Other", added first, is still told afterwards.
    EXPECT_EQ(told, (std::vector<std::string>{"Owner told", "Owned gone", "Other told"}))
        << "an element that went while the bar told the others is no longer placed";
    EXPECT_TRUE(control->AdditionalElements().empty());
    control.reset();
}

TEST_F(TopPanelTest, AnElementThatOutlivesTheBarNoLongerReachesItWhenItGoes)
{
    // An element that stays when the bar goes (a debug panel moving on to the next screen, say).
    std::vector<std::string> told;
    FakeElement staying("Staying", told);
    control->AddElement(staying, {});
    // Shows that placing the element attached a handler; without this the check after the dispose
    // would pass for nothing.
    ASSERT_TRUE(staying.Destroyed);
    control->Dispose();
    EXPECT_EQ(told, (std::vector<std::string>{"Staying told"}));
    EXPECT_FALSE(staying.Destroyed) << "the disposed bar left its handler on the element";
    control.reset();
    // Run after the control is freed on purpose: a handler left on the element would now call into
    // a bar that no longer exists.
    staying.Dispose();
}

}  // namespace

namespace
{

TEST_F(TopPanelTest, BothGroupsSlideEasedInAndOutEachWay)
{
    // The slide eases in and out (InOutQuad) over the animator's half second, hiding and showing.
    // Set on the sequence, whose own ease is not applied, the groups slid with the tweens' default
    // ease: fast off the mark and slowing down when hiding, and the other way round when showing.
    const float half = BaseWidth() * 0.5f;
    const float shownLeft = view->leftGroup->anchoredPosition().x;
    const float shownRight = view->rightGroup->anchoredPosition().x;
    for (const bool hide : {true, false})
    {
        SCOPED_TRACE(hide ? "hide" : "show");
        hide ? control->Hide(nullptr) : control->Show(nullptr);
        // A step of zero length lets the new slide start before time is counted, so the steps
        // below are measured from its beginning.
        Engine::Tweens::Update(Engine::UpdateType::Normal, 0.0f, 0.0f);
        float elapsed = 0.0f;
        for (const float t : {0.25f, 0.5f, 0.75f})
        {
            // Turns the fraction of the slide into seconds: 0.25 of the half second is 0.125 s.
            const float at = t * 0.5f;
            // Update takes the time since the last call, not the time since the start, so the part
            // already passed is subtracted: 0.125 s in each of the three rounds.
            Engine::Tweens::Update(Engine::UpdateType::Normal, at - elapsed, at - elapsed);
            elapsed = at;
            // p is how far the groups are towards the hidden place. InOutQuad gives 0.125, 0.5 and
            // 0.875 for the three fractions. A show runs the same way back, and as the curve is
            // symmetric, evaluating it at 1 - t gives the right place.
            const float p = Engine::EaseFunction::Evaluate(Engine::Ease::InOutQuad, hide ? t : 1.0f - t);
            // At a quarter of a hide the left group has gone an eighth of the way from shownLeft
            // to -half. An ease that starts fast would be well past that and outside the tolerance
            // of 0.5.
            EXPECT_NEAR(view->leftGroup->anchoredPosition().x, shownLeft + (-half - shownLeft) * p, 0.5f)
                << t;
            EXPECT_NEAR(view->rightGroup->anchoredPosition().x, shownRight + (half - shownRight) * p, 0.5f)
                << t;
        }
        // Three quarters are done, so another half second finishes the slide and the next pass
        // starts from rest.
        Engine::Tweens::Update(Engine::UpdateType::Normal, 0.5f, 0.5f);
    }
    EXPECT_TRUE(control->IsShowing());
}

}  // namespace
