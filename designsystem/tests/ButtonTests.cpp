// The design system's buttons: width from the measured label, the elevated face's top edge,
// press animations, disabled alphas, animation announcements, repeats and hold, locking,
// dragging off, waiting and the timing setters.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "designsystem/Button/AnimationEventBroadcaster.h"
#include "designsystem/Button/ConfigurableButton.h"
#include "designsystem/Resources/MossKitResources.h"
#include "designsystem/tests/EffectsFixture.h"
#include "engine/core/Time.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/scene/ui/Canvas.h"
#include "platform/agents-framework/PAC/DesignSystem/AnimationEventBroadcaster.h"

using namespace Mosskit;
using namespace Mosskit::Button;
using Engine::Vector4;
using Foundation::Types::Appearance;
using Foundation::Types::ButtonState;
using Foundation::Types::ColorStyle;
using Foundation::Types::Size;

namespace
{

std::shared_ptr<MossKitResources::SpriteData> SquareSprite(int side = 32)
{
    auto texture = std::make_shared<Engine::Texture2D>(side, side, Engine::TextureFormat::RGBA32, false);
    auto data = std::make_shared<MossKitResources::SpriteData>();
    data->Sprite = Engine::Sprite::Create(texture, Engine::Rect(0.0f, 0.0f, static_cast<float>(side),
                                                                static_cast<float>(side)),
                                          {0.5f, 0.5f});
    return data;
}

class ButtonTest : public MosskitTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        MossKitResources::ResetForTests();
        Use(MosskitTesting::NotchedPhone);
    }
    void TearDown() override
    {
        MossKitResources::ResetForTests();
        SceneFixture::TearDown();
    }

    ConfigurableButton* Make(std::shared_ptr<ButtonOptions> options, float width = 100.0f, float height = 56.0f)
    {
        Engine::GameObject* go = Rect("Button", width, height);
        auto* button = go->AddComponent<ConfigurableButton>();
        button->SetOptions(std::move(options));
        return button;
    }
    static std::shared_ptr<ButtonOptions> Options(Appearance appearance = Appearance::Elevated,
                                                  const std::string& text = "Next")
    {
        auto options = std::make_shared<ButtonOptions>();
        options->appearance = appearance;
        options->text = text;
        return options;
    }
    static Engine::RectTransform& RectOf(ConfigurableButton& button)
    {
        return *button.gameObject()->GetComponent<Engine::RectTransform>();
    }
    /// How far the background reaches above the state root.
    static float TopEdge(ConfigurableButton& button)
    {
        return button.componentManager()->BackgroundStylizedPanel->rectTransform()->offsetMax().y;
    }
    static float Alpha(Engine::RectTransform* rect)
    {
        auto* group = rect->gameObject()->GetComponent<Engine::CanvasGroup>();
        return group ? group->alpha : 1.0f;
    }
    Engine::PointerEventData _pointer;
    void Down(ConfigurableButton& b) { b.OnPointerDown(_pointer); }
    void Up(ConfigurableButton& b) { b.OnPointerUp(_pointer); }
    void Click(ConfigurableButton& b) { b.OnPointerClick(_pointer); }
    void Exit(ConfigurableButton& b) { b.OnPointerExit(_pointer); }
};

TEST_F(ButtonTest, WidthComesFromTheMeasuredLabelIconPaddingAndSpacing)
{
    // Medium: horizontal padding 32, spacing 12, button size 56; the icon is drawn 24 high.
    auto options = Options(Appearance::Filled, "Continue to the next step");
    options->overwriteIconSpriteData = SquareSprite();
    options->overrideIconHeight = 24;
    ConfigurableButton* button = Make(options);
    Engine::Text* label = button->componentManager()->Text;
    label->enableAutoSizing = false;  // the label's width at its style's size
    const float a = label->GetPreferredValues(options->text).x;
    label->enableAutoSizing = true;
    ASSERT_GT(a, 100.0f);
    EXPECT_NEAR(RectOf(*button).sizeDelta().x, a + 64.0f + 12.0f + 24.0f, 1e-3f);
    EXPECT_NEAR(RectOf(*button).sizeDelta().y, 56.0f, 1e-3f);
    EXPECT_NEAR(label->rectTransform()->sizeDelta().x, a, 1e-3f);

    // A preferred width 50 short of a + 100: the label gets a − (24 + 2 × 12) − 64 = a − 62
    // (200 wide in 250 gets 138) and the button keeps the width it was given.
    options->fitMinWidth = false;
    RectOf(*button).SetSizeDelta({a + 50.0f, 56.0f});
    button->SetOptions(options);
    EXPECT_NEAR(label->rectTransform()->sizeDelta().x, a - 62.0f, 1e-3f);
    EXPECT_NEAR(RectOf(*button).sizeDelta().x, a + 50.0f, 1e-3f);

    struct Row
    {
        bool hasPadding;
        int iconHeight;
        float width;
    };
    // Label-less: the icon (with the paddings when kept), at least the button size.
    for (const Row& row : std::vector<Row>{{false, 24, 56.0f}, {false, 80, 80.0f}, {true, 24, 88.0f}})
    {
        auto iconOnly = Options(Appearance::Round, "");
        iconOnly->overwriteIconSpriteData = SquareSprite();
        iconOnly->overrideIconHeight = row.iconHeight;
        iconOnly->hasPadding = row.hasPadding;
        EXPECT_NEAR(RectOf(*Make(iconOnly)).sizeDelta().x, row.width, 1e-3f) << row.iconHeight << row.hasPadding;
    }
}

TEST_F(ButtonTest, ALabelWiderThanItsFixedWidthButtonStaysFittedInEveryState)
{
    for (Appearance appearance : {Appearance::Filled, Appearance::Elevated})
    {
        auto options = Options(appearance, "Continue to the next step");
        options->fitMinWidth = false;
        ConfigurableButton* button = Make(options, 150.0f);
        Frames(1);
        Engine::RectTransform* label = button->componentManager()->Text->rectTransform();
        const float fitted = label->sizeDelta().x;
        ASSERT_LT(fitted, 150.0f);
        const std::string what = std::to_string(static_cast<int>(appearance));
        Down(*button);
        Frames(30);
        EXPECT_FLOAT_EQ(label->sizeDelta().x, fitted) << what << " pressed";
        Up(*button);
        Frames(30);
        EXPECT_FLOAT_EQ(label->sizeDelta().x, fitted) << what << " released";
        button->SetEnabled(false);
        EXPECT_FLOAT_EQ(label->sizeDelta().x, fitted) << what << " disabled";
        button->SetEnabled(true);
        EXPECT_FLOAT_EQ(label->sizeDelta().x, fitted) << what << " enabled again";
        EXPECT_FLOAT_EQ(RectOf(*button).sizeDelta().x, 150.0f) << what;
    }
}

TEST_F(ButtonTest, AFixedWidthButtonNarrowerThanItsPaddingsLeavesItsLabelNoRoom)
{
    // Medium: horizontal padding 32 on each side. The narrower the button, the less room its label
    // gets; a button with no room left beside its paddings (and icon) gives the label none, rather
    // than its full width overflowing the button on both sides.
    for (bool withIcon : {false, true})
    {
        auto options = Options(Appearance::Filled, "Continue to the next step");
        options->fitMinWidth = false;
        if (withIcon)
            options->overwriteIconSpriteData = SquareSprite();
        float previous = std::numeric_limits<float>::max();
        for (float width : {200.0f, 120.0f, 90.0f, 66.0f, 60.0f})
        {
            ConfigurableButton* button = Make(options, width);
            Frames(1);
            const float label = button->componentManager()->Text->rectTransform()->sizeDelta().x;
            const std::string what = std::to_string(width) + (withIcon ? " with icon" : "");
            EXPECT_FLOAT_EQ(RectOf(*button).sizeDelta().x, width) << what;
            EXPECT_GE(label, 0.0f) << what;
            EXPECT_LE(label, std::max(width - 64.0f, 0.0f)) << what;
            EXPECT_LE(label, previous) << what;
            previous = label;
            Down(*button);
            Frames(30);
            Up(*button);
            Frames(30);
            EXPECT_FLOAT_EQ(button->componentManager()->Text->rectTransform()->sizeDelta().x, label)
                << what << " after a tap";
        }
    }
}

TEST_F(ButtonTest, TheIconSitsBeforeOrAfterTheLabelAsTheOptionsSayAtEveryChange)
{
    auto options = Options(Appearance::Filled, "Next");
    options->overwriteIconSpriteData = SquareSprite();
    ConfigurableButton* button = Make(options);
    const auto iconFirst = [&]
    {
        ComponentManager& parts = *button->componentManager();
        return parts.Icon->transform()->GetSiblingIndex() < parts.Text->transform()->GetSiblingIndex();
    };
    EXPECT_FALSE(iconFirst());
    for (bool onLeft : {true, false, true, false})
    {
        options->iconOnLeft = onLeft;
        button->SetOptions(options);
        EXPECT_EQ(iconFirst(), onLeft) << onLeft;
        Down(*button);
        Up(*button);
        EXPECT_EQ(iconFirst(), onLeft) << onLeft << " after a tap";
    }
}

TEST_F(ButtonTest, StretchedButtonKeepsItsAnchorsWidthAndIsButtonSizeHigh)
{
    auto options = Options(Appearance::Filled, "A rather long label for a button");
    options->size = Size::Large;
    Engine::GameObject* parent = Rect("Parent", 400.0f, 200.0f);
    Engine::GameObject* go = Rect("Button", 10.0f, 10.0f, parent->transform());
    auto* rect = go->GetComponent<Engine::RectTransform>();
    rect->SetAnchorMin({0.0f, 0.5f});
    rect->SetAnchorMax({1.0f, 0.5f});
    go->AddComponent<ConfigurableButton>()->SetOptions(options);
    EXPECT_FLOAT_EQ(rect->sizeDelta().x, 0.0f);
    EXPECT_FLOAT_EQ(rect->sizeDelta().y, 72.0f);
    EXPECT_FLOAT_EQ(rect->rect().width, 400.0f);
}

TEST_F(ButtonTest, ElevatedFaceRisesAboveTheStateRootByTheBezelAtTheDisplayScale)
{
    Use(MosskitTesting::LandscapeTablet);  // density 2
    ASSERT_FLOAT_EQ(DisplayUtility::GetDisplayScaleFactor(), 2.0f);
    ConfigurableButton* elevated = Make(Options(Appearance::Elevated));
    ConfigurableButton* filled = Make(Options(Appearance::Filled));
    EXPECT_FLOAT_EQ(TopEdge(*elevated), 3.0f);
    EXPECT_FLOAT_EQ(TopEdge(*filled), 0.0f);

    Down(*elevated);
    Down(*filled);
    Frames(30);
    EXPECT_EQ(elevated->state(), ButtonState::Pressed);
    EXPECT_FLOAT_EQ(TopEdge(*elevated), 1.0f);
    EXPECT_FLOAT_EQ(TopEdge(*filled), 0.0f);
    // Pressed, the shadow below the face shrinks to the pressed limit.
    MosskitTesting::ExpectVector(elevated->componentManager()->BackgroundStylizedPanel->options().ShadowSize,
                                 {0.0f, 0.0f, 0.0f, 3.0f});

    Up(*elevated);
    Frames(30);
    EXPECT_FLOAT_EQ(TopEdge(*elevated), 3.0f);
    MosskitTesting::ExpectVector(elevated->componentManager()->BackgroundStylizedPanel->options().ShadowSize,
                                 {0.0f, 0.0f, 0.0f, 5.0f});
}

TEST_F(ButtonTest, FlatButtonsShrinkWhenPressedSquareOnesFurther)
{
    auto squareOptions = Options(Appearance::Round, "");
    squareOptions->hasPadding = false;
    ConfigurableButton* square = Make(squareOptions);  // 56 × 56
    ConfigurableButton* wide = Make(Options(Appearance::Filled, "A wide filled button"));
    auto scale = [](ConfigurableButton* b) { return b->componentManager()->StateRoot->localScale().x; };
    Down(*square);
    Down(*wide);
    Frames(3);
    EXPECT_LT(scale(square), 1.0f);
    EXPECT_GT(scale(square), 0.9f);  // tweened, not set at once
    Frames(30);
    EXPECT_FLOAT_EQ(scale(square), 0.9f);
    EXPECT_FLOAT_EQ(scale(wide), 0.95f);
    Up(*square);
    Up(*wide);
    Frames(30);
    EXPECT_FLOAT_EQ(scale(square), 1.0f);
    EXPECT_FLOAT_EQ(scale(wide), 1.0f);
}

TEST_F(ButtonTest, AQuickTapSettlesOnTheEnabledFace)
{
    // Released before the press animation ran a step, or part way through it: once the tweens end
    // the face is the one of a button never pressed.
    for (Appearance appearance : {Appearance::Filled, Appearance::Elevated})
        for (int framesHeld : {0, 2})
        {
            ConfigurableButton* untouched = Make(Options(appearance));
            ConfigurableButton* tapped = Make(Options(appearance));
            Down(*tapped);
            Frames(framesHeld);
            Up(*tapped);
            Frames(60);
            const auto face = [](ConfigurableButton* b)
            { return b->componentManager()->BackgroundStylizedPanel; };
            const Effects::StylizedPanelOptions want = face(untouched)->GetCurrentOptions();
            const Effects::StylizedPanelOptions got = face(tapped)->GetCurrentOptions();
            const std::string row = std::to_string(static_cast<int>(appearance)) + ", held " +
                                    std::to_string(framesHeld) + " frames";
            MosskitTesting::ExpectColor(got.PrimaryColor, want.PrimaryColor, row);
            MosskitTesting::ExpectVector(got.Padding, want.Padding, row);
            MosskitTesting::ExpectVector(got.ShadowSize, want.ShadowSize, row);
            EXPECT_FLOAT_EQ(TopEdge(*tapped), TopEdge(*untouched)) << row;
            EXPECT_FLOAT_EQ(tapped->componentManager()->StateRoot->localScale().x, 1.0f) << row;
        }
}

TEST_F(ButtonTest, ARestyleWhileTheFaceAnimatesEndsOnTheNewStyle)
{
    // A click handler restyles the button it was raised by while the release still tweens the
    // face: once the tweens end the face is the new style's, not the old one's.
    struct Row
    {
        Appearance appearance;
        bool restyleAppearance;
    };
    for (const Row& row : std::vector<Row>{{Appearance::Filled, false}, {Appearance::Elevated, true}})
    {
        auto restyled = Options(row.appearance);
        restyled->style = ColorStyle::Emphasis;
        if (row.restyleAppearance)
            restyled->appearance = Appearance::Filled;
        ConfigurableButton* untouched = Make(restyled);
        ConfigurableButton* tapped = Make(Options(row.appearance));
        Down(*tapped);
        Frames(30);
        Up(*tapped);
        Frames(1);
        tapped->SetColorStyle(ColorStyle::Emphasis);
        if (row.restyleAppearance)
            tapped->SetAppearance(Appearance::Filled);
        Frames(60);
        const auto face = [](ConfigurableButton* b)
        { return b->componentManager()->BackgroundStylizedPanel; };
        const Effects::StylizedPanelOptions want = face(untouched)->GetCurrentOptions();
        const Effects::StylizedPanelOptions got = face(tapped)->GetCurrentOptions();
        const std::string what = std::to_string(static_cast<int>(row.appearance));
        MosskitTesting::ExpectColor(got.PrimaryColor, want.PrimaryColor, what);
        MosskitTesting::ExpectVector(got.Padding, want.Padding, what);
        MosskitTesting::ExpectVector(got.ShadowSize, want.ShadowSize, what);
        EXPECT_FLOAT_EQ(TopEdge(*tapped), TopEdge(*untouched)) << what;
    }

    // New options while held keep the pressed face, its lowered shadow included.
    ConfigurableButton* held = Make(Options(Appearance::Elevated));
    Down(*held);
    Frames(30);
    const float pressedTop = TopEdge(*held);
    held->SetText("Next step");
    Frames(30);
    EXPECT_EQ(held->state(), ButtonState::Pressed);
    EXPECT_FLOAT_EQ(TopEdge(*held), pressedTop);
    MosskitTesting::ExpectVector(held->componentManager()->BackgroundStylizedPanel->options().ShadowSize,
                                 {0.0f, 0.0f, 0.0f, 3.0f}, "held");
}

TEST_F(ButtonTest, ARestyleToTheOtherKindOfLookWhileHeldMovesLikeThatLook)
{
    // A flat press scales the state root down, an elevated one lowers the content. Restyled to
    // the other kind while held, the button takes the new kind's content place at once, and once
    // released it looks like one never pressed: no scale or content offset of the old kind stays.
    const auto scale = [](ConfigurableButton* b) { return b->componentManager()->StateRoot->localScale().x; };
    const auto contentMiddle = [](ConfigurableButton* b)
    {
        Engine::RectTransform* content = b->componentManager()->ContentRoot;
        return (content->offsetMin().y + content->offsetMax().y) / 2.0f;
    };
    struct Row
    {
        Appearance from, to;
    };
    for (const Row& row : std::vector<Row>{{Appearance::Filled, Appearance::Elevated},
                                           {Appearance::Elevated, Appearance::Filled},
                                           {Appearance::Elevated, Appearance::Elevated}})
    {
        const std::string what =
            std::to_string(static_cast<int>(row.from)) + " to " + std::to_string(static_cast<int>(row.to));
        ConfigurableButton* untouched = Make(Options(row.to));
        ConfigurableButton* held = Make(Options(row.to));
        ConfigurableButton* restyled = Make(Options(row.from));
        Down(*held);
        Down(*restyled);
        Frames(30);
        restyled->SetAppearance(row.to);
        if (row.from == row.to)
            restyled->SetColorStyle(ColorStyle::Emphasis);
        Frames(30);
        if (row.to == Appearance::Elevated)  // a flat look shrinks from the next press on
        {
            EXPECT_FLOAT_EQ(scale(restyled), scale(held)) << what;
        }
        EXPECT_FLOAT_EQ(contentMiddle(restyled), contentMiddle(held)) << what;
        Up(*restyled);
        Frames(60);
        EXPECT_FLOAT_EQ(scale(restyled), 1.0f) << what;
        EXPECT_FLOAT_EQ(contentMiddle(restyled), contentMiddle(untouched)) << what;
        EXPECT_FLOAT_EQ(TopEdge(*restyled), TopEdge(*untouched)) << what;
    }
}

TEST_F(ButtonTest, DisabledButtonsFadeByTheirConfigurationAndEnablingRestores)
{
    for (ColorStyle style : {ColorStyle::Primary, ColorStyle::TonalOnLight})
    {
        auto options = Options(Appearance::Filled);
        options->style = style;
        ConfigurableButton* button = Make(options);
        const auto disabled = MossKitResources::GetButtonColorConfiguration(Appearance::Filled, style).Disabled;
        button->SetEnabled(false);
        EXPECT_EQ(button->state(), ButtonState::Disabled);
        EXPECT_FLOAT_EQ(Alpha(button->componentManager()->ContentRoot), disabled.ContentAlpha);
        EXPECT_FLOAT_EQ(Alpha(button->componentManager()->StateRoot), disabled.RootStateAlpha);
        EXPECT_TRUE(disabled.ContentAlpha < 1.0f || disabled.RootStateAlpha < 1.0f);
        button->SetEnabled(true);
        EXPECT_FLOAT_EQ(Alpha(button->componentManager()->ContentRoot), 1.0f);
        EXPECT_FLOAT_EQ(Alpha(button->componentManager()->StateRoot), 1.0f);
    }
}

TEST_F(ButtonTest, EveryAnimationStepIsAnnouncedOnTheEventTheExperienceRootHears)
{
    int steps = 0;
    auto handle = ZORVPlatform::DesignSystem::AnimationEventBroadcaster::OnAnimationUpdate().Add([&] { ++steps; });
    ConfigurableButton* elevated = Make(Options(Appearance::Elevated));
    Down(*elevated);
    Frames(5);
    EXPECT_GE(steps, 5 * 4) << "top edge, padding, content and shadow each announce every step";
    const int afterFive = steps;
    Frames(30);
    EXPECT_GT(steps, afterFive);
    const int done = steps;
    Frames(10);
    EXPECT_EQ(steps, done) << "finished tweens announce nothing";
    ZORVPlatform::DesignSystem::AnimationEventBroadcaster::OnAnimationUpdate().Remove(handle);
}

struct Recorder
{
    std::vector<float> repeats, holds;
    int stopped = 0, clicks = 0;
    float start = 0.0f;
    void Attach(ConfigurableButton& b, bool repeat = true, bool hold = true)
    {
        if (repeat)
            b.OnRepeat.Add([this] { repeats.push_back(Engine::Time::time() - start); });
        if (hold)
            b.OnHold.Add([this] { holds.push_back(Engine::Time::time() - start); });
        b.OnRepeatStopped.Add([this] { ++stopped; });
        b.OnClick.Add([this] { ++clicks; });
    }
};

TEST_F(ButtonTest, HeldButtonRepeatsFasterAndHoldsOnce)
{
    ConfigurableButton* button = Make(Options());
    Recorder r;
    r.Attach(*button);
    Frames(1, 0.01f);
    r.start = Engine::Time::time();
    Down(*button);
    Frames(190, 0.01f);  // 1.9 s
    const std::vector<float> expected{0.75f, 1.05f, 1.30f, 1.50f, 1.65f, 1.75f, 1.80f, 1.85f};
    ASSERT_EQ(r.repeats.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(r.repeats[i], expected[i], 0.015f) << i;
    ASSERT_EQ(r.holds.size(), 1u);
    EXPECT_NEAR(r.holds[0], 0.8f, 0.015f);
    EXPECT_EQ(r.stopped, 0);
    Up(*button);
    Click(*button);
    EXPECT_EQ(r.stopped, 1);
    EXPECT_EQ(r.clicks, 1);

    // A short press raises neither, and a new press starts counting afresh.
    Down(*button);
    Frames(70, 0.01f);
    Up(*button);
    EXPECT_EQ(r.repeats.size(), expected.size());
    EXPECT_EQ(r.holds.size(), 1u);
    EXPECT_EQ(r.stopped, 1);
}

TEST_F(ButtonTest, LockedButtonRaisesNothingAndKeepsItsLook)
{
    ConfigurableButton* button = Make(Options());
    Recorder r;
    r.Attach(*button);
    button->SetLocked(true);
    Down(*button);
    EXPECT_EQ(button->state(), ButtonState::Enabled);
    Frames(200, 0.01f);
    Up(*button);
    Click(*button);
    EXPECT_TRUE(r.repeats.empty());
    EXPECT_TRUE(r.holds.empty());
    EXPECT_EQ(r.stopped, 0);
    EXPECT_EQ(r.clicks, 0);
    EXPECT_EQ(button->state(), ButtonState::Enabled);
}

TEST_F(ButtonTest, AHoldHandlerThatLocksOrDestroysTheButtonGetsNoRepeatInTheSameFrame)
{
    // With the hold time equal to the repeat start, the hold and the first repeat fall due in one
    // frame. A hold handler that locks the button, or takes it away with its object, ends what the
    // press may raise: the repeat due after it is not raised.
    enum class Cut
    {
        Locked,
        Destroyed
    };
    for (Cut cut : {Cut::Locked, Cut::Destroyed})
    {
        SCOPED_TRACE(cut == Cut::Locked ? "locked" : "destroyed");
        ConfigurableButton* button = Make(Options());
        const Engine::Ref<ConfigurableButton> alive(button);
        button->SetHoldTime(button->GetRepeatStartTime());
        Recorder r;
        r.Attach(*button, true, false);
        int holds = 0;
        button->OnHold.Add(
            [&holds, button, cut]
            {
                ++holds;
                if (cut == Cut::Locked)
                    button->SetLocked(true);
                else
                    Engine::DestroyImmediate(button->gameObject());
            });
        Down(*button);
        Frames(100, 0.01f);
        EXPECT_EQ(holds, 1);
        EXPECT_TRUE(r.repeats.empty());
        // Its handlers hold this round's locals.
        if (alive)
            Engine::DestroyImmediate(button->gameObject());
    }
}

TEST_F(ButtonTest, AButtonDestroyedByTheEndOfItsRepeatsIsLeftAlone)
{
    // The end of the repeats is raised part way through a release, a disabling or the start of a
    // wait; a handler that takes the button away with its object ends that call there.
    enum class End
    {
        Release,
        Disable,
        Wait
    };
    for (End end : {End::Release, End::Disable, End::Wait})
    {
        SCOPED_TRACE(static_cast<int>(end));
        ConfigurableButton* button = Make(Options());
        Engine::Ref<ConfigurableButton> alive(button);
        Recorder r;
        r.Attach(*button, true, false);
        button->OnRepeatStopped.Add([button] { Engine::DestroyImmediate(button->gameObject()); });
        Down(*button);
        Frames(100, 0.01f);
        ASSERT_FALSE(r.repeats.empty());
        if (end == End::Release)
            Up(*button);
        else if (end == End::Disable)
            button->SetEnabled(false);
        else
            button->SetWaiting(true);
        EXPECT_EQ(r.stopped, 1);
        EXPECT_FALSE(alive);
        Frames(2, 0.01f);
    }
}

TEST_F(ButtonTest, AWaitChangedByTheEndOfItsRepeatsShowsTheSpinnerExactlyWhileWaiting)
{
    // The end of the repeats is raised part way through the start of a wait or a disabling; a
    // handler there that ends the wait, or starts one, has the last word on the spinner.
    struct Case
    {
        const char* name;
        bool startWait;     // the call: SetWaiting(true), else SetEnabled(false)
        bool handlerWaits;  // the handler: SetWaiting(true), else SetWaiting(false)
        bool waiting;       // afterwards
        ButtonState state;
    };
    const Case cases[] = {
        {"a wait ended as it starts", true, false, false, ButtonState::Enabled},
        {"a wait started as the button is disabled", false, true, true, ButtonState::Disabled},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto options = Options(Appearance::Filled, "Save");
        options->overwriteSpinnerSpriteData = SquareSprite();
        ConfigurableButton* button = Make(options);
        ComponentManager& parts = *button->componentManager();
        Recorder r;
        r.Attach(*button, true, false);
        button->OnRepeatStopped.Add([button, &c] { button->SetWaiting(c.handlerWaits); });
        Down(*button);
        Frames(100, 0.01f);
        ASSERT_FALSE(r.repeats.empty());
        if (c.startWait)
            button->SetWaiting(true);
        else
            button->SetEnabled(false);
        ASSERT_EQ(r.stopped, 1);
        EXPECT_EQ(button->IsWaiting(), c.waiting);
        EXPECT_EQ(button->IsEnabled(), !c.waiting);
        EXPECT_EQ(button->state(), c.state);
        EXPECT_EQ(parts.Spinner->gameObject()->activeSelf(), c.waiting);
        EXPECT_EQ(parts.Text->gameObject()->activeSelf(), !c.waiting);
        Engine::DestroyImmediate(button->gameObject());
    }
}

TEST_F(ButtonTest, DraggingOffStopsRepeatsButKeepsThePressedLook)
{
    ConfigurableButton* button = Make(Options());
    Recorder r;
    r.Attach(*button);
    Down(*button);
    Frames(100, 0.01f);
    ASSERT_FALSE(r.repeats.empty());
    Exit(*button);
    EXPECT_EQ(r.stopped, 1);
    const size_t repeats = r.repeats.size();
    Frames(100, 0.01f);
    EXPECT_EQ(r.repeats.size(), repeats);
    EXPECT_EQ(button->state(), ButtonState::Pressed);
    Up(*button);
    EXPECT_EQ(button->state(), ButtonState::Enabled);
    EXPECT_EQ(r.stopped, 1);
}

TEST_F(ButtonTest, ASecondFingerOnAHeldButtonNeitherEndsThePressNorClicks)
{
    // A second finger lands on a button the first one holds: its press is ignored, yet the event
    // system hands that finger's release, click and exit (a lifted finger hovers nothing) to the
    // button all the same. Whichever finger lifts first, only the first finger's press counts.
    for (bool firstLiftsFirst : {false, true})
    {
        SCOPED_TRACE(firstLiftsFirst ? "first finger lifts first" : "second finger lifts first");
        ConfigurableButton* button = Make(Options());
        Recorder r;
        r.Attach(*button);
        Engine::PointerEventData first;
        first.pointerId = 0;
        Engine::PointerEventData second;
        second.pointerId = 1;
        const auto lift = [&](Engine::PointerEventData& finger)
        {
            button->OnPointerUp(finger);
            button->OnPointerClick(finger);
            button->OnPointerExit(finger);
        };

        button->OnPointerDown(first);
        Frames(100, 0.01f);
        ASSERT_FALSE(r.repeats.empty());
        // A finger pressed elsewhere that slides over the button and off it again.
        Engine::PointerEventData passing;
        passing.pointerId = 2;
        button->OnPointerExit(passing);
        EXPECT_EQ(r.stopped, 0);
        button->OnPointerDown(second);
        if (firstLiftsFirst)
        {
            lift(first);
            EXPECT_EQ(button->state(), ButtonState::Enabled);
            EXPECT_EQ(r.clicks, 1);
            EXPECT_EQ(r.stopped, 1);
            lift(second);
            EXPECT_EQ(r.clicks, 1);
            continue;
        }
        lift(second);
        EXPECT_EQ(button->state(), ButtonState::Pressed);
        EXPECT_EQ(r.clicks, 0);
        EXPECT_EQ(r.stopped, 0);
        const size_t repeats = r.repeats.size();
        Frames(50, 0.01f);
        EXPECT_GT(r.repeats.size(), repeats);

        lift(first);
        EXPECT_EQ(button->state(), ButtonState::Enabled);
        EXPECT_EQ(r.clicks, 1);
        EXPECT_EQ(r.stopped, 1);
    }
}

TEST_F(ButtonTest, AButtonHiddenWhileHeldComesBackUnpressedAndTakesTheNextPress)
{
    // Hidden part way through a press (before and after its repeats began): no release reaches a
    // hidden button, so when shown again it is not pressed and the next press repeats and holds.
    for (int framesHeld : {20, 100})
    {
        ConfigurableButton* button = Make(Options(Appearance::Filled));
        Recorder r;
        r.Attach(*button);
        Down(*button);
        Frames(framesHeld, 0.01f);
        button->gameObject()->SetActive(false);
        Frames(2, 0.01f);
        button->gameObject()->SetActive(true);
        EXPECT_EQ(button->state(), ButtonState::Enabled) << framesHeld;
        Frames(30, 0.01f);
        EXPECT_FLOAT_EQ(button->componentManager()->StateRoot->localScale().x, 1.0f) << framesHeld;

        r.repeats.clear();
        r.holds.clear();
        Down(*button);
        EXPECT_EQ(button->state(), ButtonState::Pressed) << framesHeld;
        Frames(100, 0.01f);
        EXPECT_FALSE(r.repeats.empty()) << framesHeld;
        EXPECT_EQ(r.holds.size(), 1u) << framesHeld;
        Up(*button);
        EXPECT_EQ(button->state(), ButtonState::Enabled) << framesHeld;
    }
}

TEST_F(ButtonTest, APressCutShortByHidingTheButtonClicksNotWhenTheFingerLiftsAfterItIsShownAgain)
{
    // Shown again while the finger is still down, the button gets that finger's release and click
    // once more (the event system still holds it as the pressed object), but the press ended when
    // it was hidden: no click. The next press clicks as usual.
    ConfigurableButton* button = Make(Options(Appearance::Filled));
    Recorder r;
    r.Attach(*button);
    Down(*button);
    Frames(20, 0.01f);
    button->gameObject()->SetActive(false);
    Frames(2, 0.01f);
    button->gameObject()->SetActive(true);
    Up(*button);
    Click(*button);
    EXPECT_EQ(r.clicks, 0);
    EXPECT_EQ(button->state(), ButtonState::Enabled);

    Down(*button);
    Up(*button);
    Click(*button);
    EXPECT_EQ(r.clicks, 1);
}

TEST_F(ButtonTest, AReleaseEndsThePressOfAButtonMadeNonInteractableOrLockedWhileHeld)
{
    // The canvas group turned off (a fading element) or the lock set part way through a press: the
    // finger's release still ends it, so the repeats stop, no click is raised, and once the group
    // or the lock lets the button work again it takes the next press.
    enum class Cut
    {
        NotInteractable,
        Locked
    };
    for (Cut cut : {Cut::NotInteractable, Cut::Locked})
    {
        SCOPED_TRACE(cut == Cut::Locked ? "locked" : "not interactable");
        ConfigurableButton* button = Make(Options());
        auto* group = button->gameObject()->GetComponent<Engine::CanvasGroup>();
        ASSERT_NE(group, nullptr);
        const auto allow = [&](bool on)
        { cut == Cut::Locked ? button->SetLocked(!on) : void(group->interactable = on); };
        Recorder r;
        r.Attach(*button);
        Down(*button);
        Frames(100, 0.01f);
        ASSERT_FALSE(r.repeats.empty());
        allow(false);
        Up(*button);
        Click(*button);
        EXPECT_EQ(r.stopped, 1);
        EXPECT_EQ(r.clicks, 0);
        r.repeats.clear();
        Frames(100, 0.01f);
        EXPECT_TRUE(r.repeats.empty());

        allow(true);
        Frames(1, 0.01f);
        EXPECT_EQ(button->state(), ButtonState::Enabled);
        Down(*button);
        EXPECT_EQ(button->state(), ButtonState::Pressed);
        Frames(100, 0.01f);
        EXPECT_FALSE(r.repeats.empty());
        Up(*button);
        Click(*button);
        EXPECT_EQ(button->state(), ButtonState::Enabled);
        EXPECT_EQ(r.clicks, 1);
    }
}

TEST_F(ButtonTest, WaitingShowsTheSpinnerAcrossOptionChangesAndItsEndEnables)
{
    auto options = Options(Appearance::Filled, "Save");
    options->overwriteSpinnerSpriteData = SquareSprite();
    ConfigurableButton* button = Make(options);
    ComponentManager& parts = *button->componentManager();
    button->SetEnabled(false);
    button->SetWaiting(true);
    EXPECT_EQ(button->state(), ButtonState::Disabled);
    EXPECT_TRUE(parts.Spinner->gameObject()->activeSelf());
    EXPECT_FALSE(parts.Text->gameObject()->activeSelf());
    button->SetText("Saving");
    EXPECT_TRUE(parts.Spinner->gameObject()->activeSelf());
    EXPECT_FALSE(parts.Text->gameObject()->activeSelf());
    const auto before = parts.Spinner->transform()->localEulerAngles().z;
    Frames(10, 0.01f);
    EXPECT_NEAR(std::fmod(parts.Spinner->transform()->localEulerAngles().z - before + 360.0f, 360.0f), 20.0f, 0.1f);

    // As specified: the end of a wait enables the button, also one disabled before it.
    button->SetWaiting(false);
    EXPECT_TRUE(button->IsEnabled());
    EXPECT_EQ(button->state(), ButtonState::Enabled);
    EXPECT_FALSE(parts.Spinner->gameObject()->activeSelf());
    EXPECT_TRUE(parts.Text->gameObject()->activeSelf());
}

TEST_F(ButtonTest, EnablingAWaitingButtonEndsTheWait)
{
    auto options = Options(Appearance::Filled, "Save");
    options->overwriteSpinnerSpriteData = SquareSprite();
    ConfigurableButton* button = Make(options);
    ComponentManager& parts = *button->componentManager();
    int clicks = 0;
    button->OnClick.Add([&] { ++clicks; });
    button->SetWaiting(true);
    Click(*button);
    EXPECT_EQ(clicks, 0);

    button->SetEnabled(true);
    EXPECT_FALSE(button->IsWaiting());
    EXPECT_TRUE(button->IsEnabled());
    EXPECT_EQ(button->state(), ButtonState::Enabled);
    EXPECT_FALSE(parts.Spinner->gameObject()->activeSelf());
    EXPECT_TRUE(parts.Text->gameObject()->activeSelf());
    button->SetText("Saved");  // options re-applied: no wait comes back
    EXPECT_FALSE(parts.Spinner->gameObject()->activeSelf());
    Down(*button);
    Up(*button);
    Click(*button);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, TimingSettersStoreAtLeastATenthOfASecond)
{
    ConfigurableButton* button = Make(Options());
    button->SetRepeatInterval(0.02f);
    button->SetRepeatStartTime(0.0f);
    button->SetHoldTime(-1.0f);
    EXPECT_FLOAT_EQ(button->GetRepeatInterval(), 0.1f);
    EXPECT_FLOAT_EQ(button->GetRepeatStartTime(), 0.1f);
    EXPECT_FLOAT_EQ(button->GetHoldTime(), 0.1f);
    button->SetHoldTime(1.5f);
    EXPECT_FLOAT_EQ(button->GetHoldTime(), 1.5f);
}

TEST_F(ButtonTest, TimingSettersGivenNoNumberStoreATenthOfASecondAndTheHeldButtonStillRepeats)
{
    // A NaN is no time at all: stored as it came, no timer ever reached it, so the hold never fired
    // and the repeats stopped after the first.
    ConfigurableButton* button = Make(Options());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    button->SetRepeatStartTime(nan);
    button->SetRepeatInterval(nan);
    button->SetHoldTime(nan);
    EXPECT_FLOAT_EQ(button->GetRepeatStartTime(), 0.1f);
    EXPECT_FLOAT_EQ(button->GetRepeatInterval(), 0.1f);
    EXPECT_FLOAT_EQ(button->GetHoldTime(), 0.1f);
    Recorder r;
    r.Attach(*button);
    Down(*button);
    Frames(100, 0.01f);
    EXPECT_EQ(r.holds.size(), 1u);
    EXPECT_GT(r.repeats.size(), 2u);
    Up(*button);  // the end of the repeats is heard while the recorder lives
}

TEST_F(ButtonTest, GeneratedButtonsWorkOnTheSharedVariantAndWireOnlyGivenActions)
{
    auto variant = Options(Appearance::Filled, "Go");
    Engine::GameObject* parent = Rect("Parent", 300.0f, 100.0f);
    int clicks = 0;
    Engine::GameObject* a = ConfigurableButton::GenerateButton(variant, "A", parent->GetComponent<Engine::RectTransform>(),
                                                              [&] { ++clicks; });
    Engine::GameObject* b = ConfigurableButton::GenerateButton(
        variant, "B", parent->GetComponent<Engine::RectTransform>(), [] {}, [] {}, [] {});
    auto* first = a->GetComponent<ConfigurableButton>();
    auto* second = b->GetComponent<ConfigurableButton>();
    EXPECT_EQ(a->transform()->parent(), parent->transform());
    EXPECT_FALSE(first->IsRepeatEnabled());
    EXPECT_FALSE(first->IsHoldEnabled());
    EXPECT_TRUE(second->IsRepeatEnabled());
    EXPECT_TRUE(second->IsHoldEnabled());
    EXPECT_EQ(first->GetOptions(), variant);
    first->SetText("Go on");
    EXPECT_EQ(second->GetOptions()->text, "Go on") << "a shared variant is one object";

    Down(*first);
    Frames(100, 0.01f);
    Up(*first);
    Click(*first);
    EXPECT_EQ(clicks, 1);

    // The same text again changes nothing; a new one re-measures.
    const float width = a->GetComponent<Engine::RectTransform>()->sizeDelta().x;
    first->SetText("Go on");
    EXPECT_FLOAT_EQ(a->GetComponent<Engine::RectTransform>()->sizeDelta().x, width);
    first->SetText("Go on and on and on");
    EXPECT_GT(a->GetComponent<Engine::RectTransform>()->sizeDelta().x, width);
}

TEST_F(ButtonTest, CopiedButtonWorksOnItsOwnOptionsAndParts)
{
    ConfigurableButton* button = Make(Options(Appearance::Filled, "Original"));
    Engine::GameObject* copy = Engine::Instantiate(button->gameObject(), nullptr, false);
    Frames(1);
    auto* copied = copy->GetComponent<ConfigurableButton>();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied->GetOptions(), button->GetOptions());
    copied->SetText("Copy");
    EXPECT_EQ(button->GetOptions()->text, "Original");
    EXPECT_EQ(copied->componentManager()->Text->text(), "Copy");
    EXPECT_EQ(button->componentManager()->Text->text(), "Original");
    EXPECT_EQ(copied->componentManager()->StateRoot->gameObject()->transform()->parent(), copy->transform());
}

TEST_F(ButtonTest, ACopyShowsTheEnabledOrDisabledLookOfItsOriginal)
{
    // A copy takes its original's enabled and waiting flags, so it shows the look they mean, and
    // enabling or disabling it switches that look as on any button.
    struct Row
    {
        const char* what;
        bool enabled, waiting;
    };
    for (const Row& row :
         std::vector<Row>{{"enabled", true, false}, {"disabled", false, false}, {"waiting", false, true}})
    {
        ConfigurableButton* button = Make(Options(Appearance::Filled, "Original"));
        button->SetEnabled(row.enabled);
        if (row.waiting)
            button->SetWaiting(true);
        Engine::GameObject* copy = Engine::Instantiate(button->gameObject(), nullptr, false);
        Frames(1);
        auto* copied = copy->GetComponent<ConfigurableButton>();
        const ButtonState look = row.enabled ? ButtonState::Enabled : ButtonState::Disabled;
        EXPECT_EQ(copied->IsEnabled(), row.enabled) << row.what;
        EXPECT_EQ(copied->state(), look) << row.what;
        EXPECT_EQ(copied->GetCurrentState()->IsSpinnerShowing(), row.waiting) << row.what;
        copied->SetEnabled(!row.enabled);
        EXPECT_EQ(copied->state(), row.enabled ? ButtonState::Disabled : ButtonState::Enabled) << row.what;
    }
}

}  // namespace

TEST_F(ButtonTest, TheProgressFillStaysWithinTheButtonForAnyFraction)
{
    // A fraction worked out as 0 / 0 (a download of no size) or past the ends fills nothing below 0
    // and the whole button above 1: a NaN width would stay in the mask through every later resize.
    auto options = Options(Appearance::Filled);
    options->showProgress = true;
    ConfigurableButton* button = Make(options, 200.0f);
    Engine::RectTransform* mask = button->componentManager()->ProgressMaskRectTransform;
    ASSERT_NE(mask, nullptr);
    const float full = button->componentManager()->StateRoot->rect().width;
    ASSERT_GT(full, 0.0f);
    struct Row
    {
        const char* name;
        float fraction;
        float width;
    };
    const Row rows[] = {
        {"half", 0.5f, 0.5f * full},
        {"no number", std::nanf(""), 0.0f},
        {"below 0", -0.5f, 0.0f},
        {"above 1", 1.5f, full},
        {"endless", std::numeric_limits<float>::infinity(), full},
    };
    for (const Row& row : rows)
    {
        button->SetProgress(row.fraction);
        EXPECT_FLOAT_EQ(mask->sizeDelta().x, row.width) << row.name;
        button->SetOptions(options);  // a refresh re-applies the stored fraction
        EXPECT_FLOAT_EQ(mask->sizeDelta().x, row.width) << row.name;
    }
}
