// The progress slider and the step slider on a small hand-built slider (a 500 wide track), the
// element show/hide tween and the slider's fitting between the buttons.

#include <cmath>
#include <limits>

#include "engine/scene/graphics/Texture2D.h"
#include "engine/scene/ui/Graphic.h"
#include "platform/agents/StepNavigation/tests/StepNavigationFixture.h"

namespace StepNavigationTests
{
namespace
{

using ZORVPlatform::Runtime::Agents::ProgressSlider::SliderCustom;
using ZORVPlatform::Runtime::Agents::ProgressSlider::SliderUIBagIcon;

// Each call builds its own texture and sprite, so two results never compare equal. The tests rely
// on that to tell the checkmark from the plain handle by comparing pointers.
std::shared_ptr<Engine::Sprite> OnePixelSprite()
{
    auto texture = std::make_shared<Engine::Texture2D>(1, 1);
    return Engine::Sprite::Create(texture, Engine::Rect(0, 0, 1, 1), Engine::Vector2(0.5f, 0.5f), 100.0f,
                                  Engine::Vector4());
}

// Builds the whole slider tree by hand, with a 500 wide track and values 0 to 10, so one step is
// 50. The tests derive their expected widths and positions from these numbers. They drive the
// handler or the control directly and then read the rects and sprites back.
class Slider : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The world is emptied and the scene systems are installed before the first object is
        // created, so nothing from an earlier test is carried into this tree.
        ResetWorld();
        Engine::InstallSceneSystems();
        canvas = Engine::GameObject::CreateUI("Canvas");
        canvas->AddComponent<Engine::Canvas>();
        canvas->transform()->rectTransform()->SetSizeDelta({800.0f, 200.0f});
        root = Engine::GameObject::CreateUI("Slider", canvas->transform());
        // Both anchors sit at the same point, so the size delta is the real size, 500 by 32. Tests
        // can therefore resize the track by setting only the size delta.
        Rect(*root, {0.5f, 0.5f}, {0.5f, 0.5f}, {500, 32});
        handler = root->AddComponent<SliderHandler>();
        auto* fillArea = Engine::GameObject::CreateUI("FillArea", root->transform());
        // Anchors from 0 to 1 with a zero size delta stretch the area over the root, so it stays
        // as wide as the slider when the root is resized.
        handler->sliderFillAreaContainer = Rect(*fillArea, {0, 0}, {1, 1}, {0, 0});
        // Anchored to the left edge with no width and no offset, so its offsetMax().x starts at 0.
        // Twice that offset is the extra the tests allow on top of the progress bar's steps.
        handler->sliderOriginalFill = Rect(*Engine::GameObject::CreateUI("Fill", fillArea->transform()), {0, 0}, {0, 1}, {0, 0});
        // The pivot at x = 0 makes the bar grow to the right from its position when its width
        // changes. The drag bar below has the same pivot, so turning it by 180 degrees about y
        // makes it point left from the same spot.
        handler->sliderClickBackground =
            Rect(*Engine::GameObject::CreateUI("Click", fillArea->transform()), {0, 0}, {0, 1}, {0, 0}, {0, 0.5f});
        handler->sliderDragBackground =
            Rect(*Engine::GameObject::CreateUI("Drag", fillArea->transform()), {0, 0}, {0, 1}, {0, 0}, {0, 0.5f});
        auto* slideArea = Engine::GameObject::CreateUI("SlideArea", root->transform());
        Rect(*slideArea, {0, 0}, {1, 1}, {0, 0});
        auto* handle = Engine::GameObject::CreateUI("Handle", slideArea->transform());
        auto* handleRect = Rect(*handle, {0, 0}, {0, 1}, {20, 0});
        handle->AddComponent<Engine::Image>();
        handler->sliderHandler = handle;
        handler->handleVexoSprite = OnePixelSprite();
        handler->handleCheckmarkSprite = OnePixelSprite();
        for (auto** container : {&handler->bagContainer, &handler->bagDotsContainer, &handler->bagsGroupedContainer})
        {
            *container = Engine::GameObject::CreateUI("Container", root->transform());
            Rect(**container, {0, 0}, {1, 1}, {0, 0});
        }
        auto* icon = Engine::GameObject::CreateUI("BagIcon", root->transform());
        // The height of 40 matters: the pop-in test expects a rise of half of it, 20.
        Rect(*icon, {0, 0.5f}, {0, 0.5f}, {40, 40});
        auto* bag = icon->AddComponent<SliderUIBagIcon>();
        bag->BagText = Engine::GameObject::CreateUI("Text", icon->transform())->AddComponent<Engine::Text>();
        bag->BagImage = Engine::GameObject::CreateUI("Image", icon->transform())->AddComponent<Engine::Image>();
        // The template itself stays inactive, so only icons the handler makes and switches on can
        // count as shown. The same object serves as the template for bags and for dots.
        icon->SetActive(false);
        handler->bagIconTemplet = icon;
        handler->bagDotTemplet = icon;
        slider = root->AddComponent<SliderCustom>();
        slider->handleRect = handleRect;
        // Whole numbers is the default for these tests. Those that need a fractional handle
        // position, such as 6.8, switch it off first.
        slider->wholeNumbers = true;
        slider->handler = handler;
        slider->SetMaxValue(10.0f);
        handler->slider = slider;
        control = root->AddComponent<SliderControl>();
        control->sliderHandler = handler;
        // Records each notification in order, so a test can check both the values and how often
        // they came. The list starts empty because the fixture is constructed anew for each test.
        control->OnProgressChanged.Add([this](int v) { changes.push_back(v); });
    }
    void TearDown() override
    {
        // Reverses the order of SetUp: the world is reset while the scene systems are still
        // installed.
        ResetWorld();
        Engine::UninstallSceneSystems();
    }
    // Writes anchors, size and pivot in one go with the anchored position at zero, and returns the
    // rect so it can be assigned to a handler field directly.
    static Engine::RectTransform* Rect(Engine::GameObject& go, Engine::Vector2 min, Engine::Vector2 max,
                                       Engine::Vector2 size, Engine::Vector2 pivot = {0.5f, 0.5f})
    {
        auto* rect = go.transform()->rectTransform();
        rect->SetRaw(min, max, {0, 0}, size, pivot);
        return rect;
    }
    // Runs the player loop at a fixed 60 frames a second, so frame counts translate to time: 2
    // frames are about 0.033 s, 15 are 0.25 s and 30 are 0.5 s.
    static void Frames(int count) { Engine::PlayerLoop::Instance().RunFrames(count, 1.0f / 60.0f); }
    float Width(Engine::RectTransform* rect) const { return rect->rect().width; }
    // Reads the texts in the order of AddedSliderBags(), blank ones included. Each entry must
    // carry a SliderUIBagIcon, as the result of GetComponent is used unchecked.
    std::vector<std::string> Labels() const
    {
        std::vector<std::string> out;
        for (Engine::Transform* t : handler->AddedSliderBags())
            out.push_back(t->gameObject()->GetComponent<SliderUIBagIcon>()->GetBagText());
        return out;
    }

    Engine::GameObject* canvas = nullptr;
    Engine::GameObject* root = nullptr;
    SliderHandler* handler = nullptr;
    SliderCustom* slider = nullptr;
    SliderControl* control = nullptr;
    std::vector<int> changes;
};

TEST_F(Slider, SettingAValueMovesNotifiesOnceAndRecordsItWhileTheProgressFollows)
{
    handler->updateSliderValue = true;
    // Moves the handle silently before the first frame. The later check that changes holds only 6
    // also proves that this 4 was not reported.
    slider->SetValueWithoutNotify(4);
    Frames(1);
    // 500 wide over 10 steps gives 50.
    EXPECT_NEAR(handler->StepWidth(), 50.0f, 1e-4f);
    control->SetSliderValue(6);
    EXPECT_FLOAT_EQ(slider->value(), 6.0f);
    EXPECT_EQ(changes, (std::vector<int>{6}));
    EXPECT_FLOAT_EQ(handler->DragStartValue(), 6.0f);
    EXPECT_FLOAT_EQ(handler->RecordedProgress(), 6.0f);

    // Out of range or unchanged values are ignored.
    for (int bad : {11, -1, 6})
    {
        // 11 lies past the maximum of 10, -1 lies below zero and 6 is the current value. Both
        // entry points have to reject all three.
        control->SetSliderValue(bad);
        control->SetProgressValue(bad);
    }
    EXPECT_FLOAT_EQ(slider->value(), 6.0f);
    EXPECT_EQ(changes.size(), 1u);
    control->SetProgressWithoutNotify(4);
    EXPECT_EQ(control->GetProgressValue(), 4);
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(Slider, WithoutFollowingTheProgressStaysWhereItWasSetWhileTheDragBarSpansTheDrag)
{
    // With this off, a drag moves the handle but leaves the recorded progress alone, so the two
    // can differ after the release.
    handler->updateSliderValue = false;
    Frames(1);
    handler->SetSliderProgress(3, false);
    EXPECT_FLOAT_EQ(handler->RecordedProgress(), 3.0f);
    handler->OnBeginDrag();
    slider->SetValue(7);
    handler->OnDrag();
    // From the progress at 3 to the handle at 7 is four steps, 4 * 50 = 200.
    EXPECT_NEAR(Width(handler->sliderDragBackground), 200.0f, 1e-3f);
    const float extra = 2.0f * handler->sliderOriginalFill->offsetMax().x;
    // The progress bar still ends at step 3, 3 * 50 = 150 plus the extra, even though the handle
    // is at 7. The bar is capped at the track's 500.
    EXPECT_NEAR(Width(handler->sliderClickBackground), std::min(500.0f, extra + 150.0f), 1e-3f);
    handler->OnEndDrag();
    EXPECT_FLOAT_EQ(handler->RecordedProgress(), 3.0f);

    // Dragging below the start turns the drag bar round.
    handler->OnBeginDrag();
    slider->SetValue(1);
    handler->OnDrag();
    EXPECT_NEAR(std::fabs(handler->sliderDragBackground->localEulerAngles().y - 180.0f), 0.0f, 1e-3f);
    // Two steps, from the recorded 3 down to 1, give 100. Measured from 7, where the first drag
    // ended, it would be 300.
    EXPECT_NEAR(Width(handler->sliderDragBackground), 100.0f, 1e-3f);
}

TEST_F(Slider, ReleasingADragRedrawsTheBarsAtTheHandle)
{
    handler->updateSliderValue = true;
    Frames(1);
    handler->SetSliderProgress(6, false);
    // The first pass drags down from 6 to 2. Since the progress follows the handle, the second
    // starts at 2 and drags up to 9, so both directions are covered.
    for (const float to : {2.0f, 9.0f})
    {
        SCOPED_TRACE(to);
        handler->OnBeginDrag();
        slider->SetValue(to);
        handler->OnDrag();
        EXPECT_GT(Width(handler->sliderDragBackground), 0.0f);  // the drag bar spans the drag
        handler->OnEndDrag();
        // The released handle is the progress: no drag bar is left, the fill ends at the handle.
        EXPECT_NEAR(Width(handler->sliderDragBackground), 0.0f, 1e-3f);
        const float extra = 2.0f * handler->sliderOriginalFill->offsetMax().x;
        // For 2 this is 100 plus the extra, for 9 it is 450 plus the extra, never more than the
        // full track.
        EXPECT_NEAR(Width(handler->sliderClickBackground), std::min(500.0f, extra + 50.0f * to), 1e-3f);
        // The step view then sets the index the drag reached, which changes nothing more.
        control->SetProgressWithoutNotify(static_cast<int>(to));
        EXPECT_NEAR(Width(handler->sliderDragBackground), 0.0f, 1e-3f);
    }
}

TEST_F(Slider, AResizedSliderDrawsItsBarsAtTheNewStepWidth)
{
    handler->updateSliderValue = true;
    Frames(1);
    handler->SetSliderProgress(4, false);
    // Read before the resize and used again after it: only the part made of steps should scale
    // with the track.
    const float extra = 2.0f * handler->sliderOriginalFill->offsetMax().x;
    EXPECT_NEAR(Width(handler->sliderClickBackground), extra + 200.0f, 1e-3f);
    root->transform()->rectTransform()->SetSizeDelta({250, 32});  // a narrower screen fitted it anew
    Frames(1);
    // 250 over 10 steps is 25, so the progress at step 4 shrinks from 200 to 100 while the
    // recorded step stays 4.
    EXPECT_NEAR(handler->StepWidth(), 25.0f, 1e-4f);
    EXPECT_NEAR(Width(handler->sliderClickBackground), extra + 100.0f, 1e-3f);
    EXPECT_FLOAT_EQ(handler->RecordedProgress(), 4.0f);
}

TEST_F(Slider, ANewMaximumDrawsTheHandleAndTheBarsAtTheNewStepWidth)
{
    struct Case
    {
        float maximum;
        float value;        // where the handle is afterwards
        float handleAt;     // its place along the track, 0 .. 1
        float progressBar;  // width of the progress bar
    };
    // From step 4 of 10: a longer range keeps the step, a shorter one pulls the handle to its end,
    // a single step puts it at the start with no progress drawn.
    for (const Case& c :
         {Case{20.0f, 4.0f, 0.2f, 100.0f}, Case{2.0f, 2.0f, 1.0f, 500.0f}, Case{0.0f, 0.0f, 0.0f, 0.0f}})
    {
        SCOPED_TRACE(c.maximum);
        // The previous case leaves a maximum of 20 or 2. Without going back to 10, step 4 would be
        // out of range after the case that ends at 2.
        slider->SetMaxValue(10.0f);
        handler->updateSliderValue = true;
        Frames(1);
        handler->SetSliderProgress(4, false);
        // No frame runs between this call and the checks, so the handle and both bars must be
        // redrawn within the call itself.
        handler->SetSliderMaxValue(static_cast<int>(c.maximum));
        EXPECT_FLOAT_EQ(slider->value(), c.value);
        // The place is value over maximum: 4 / 20 = 0.2 and 2 / 2 = 1. A maximum of 0 cannot be
        // divided by and has to give 0.
        EXPECT_NEAR(slider->handleRect->anchorMin().x, c.handleAt, 1e-5f);
        EXPECT_NEAR(Width(handler->sliderClickBackground), c.progressBar, 1e-3f);
        EXPECT_NEAR(Width(handler->sliderDragBackground), 0.0f, 1e-3f);
    }
}

TEST_F(Slider, ANewMaximumShowsTheCheckmarkExactlyWhenTheHandleIsAtItsEnd)
{
    struct Case
    {
        float from, to;
        bool checkmark;
    };
    // Step 4 stays where it is while the range around it changes.
    for (const Case& c : {Case{10.0f, 4.0f, true}, Case{4.0f, 10.0f, false}})
    {
        SCOPED_TRACE(c.to);
        slider->SetMaxValue(c.from);
        // The first case ends with the handle at 4. Moving it to 0 makes the next
        // SetSliderValue(4) a real change, since an unchanged value is ignored.
        slider->SetValue(0.0f);
        Frames(1);
        control->SetSliderValue(4);
        handler->SetSliderMaxValue(static_cast<int>(c.to));
        EXPECT_FLOAT_EQ(slider->value(), 4.0f);
        auto* image = handler->sliderHandler->GetComponent<Engine::Image>();
        // In the first case the end comes to the handle, in the second it moves away from it. The
        // handle itself never moves, so the sprite has to be chosen again when the maximum
        // changes.
        EXPECT_EQ(image->sprite, c.checkmark ? handler->handleCheckmarkSprite : handler->handleVexoSprite);
    }
}

TEST_F(Slider, ASliderOfASingleStepHasNoStepWidthInsteadOfAnInfiniteOne)
{
    // With a maximum of 0, dividing the width by the step count would give infinity, and infinity
    // times step 0 would give NaN. Both would spread into every width and position derived from
    // it.
    slider->SetMaxValue(0.0f);
    Frames(1);
    EXPECT_EQ(handler->StepWidth(), 0.0f);
    handler->OnBeginDrag();
    handler->OnDrag();
    handler->OnEndDrag();
    for (auto* rect : {handler->sliderDragBackground, handler->sliderClickBackground})
    {
        // isfinite rejects NaN as well as infinity, so one check covers both results of a division
        // by zero.
        EXPECT_TRUE(std::isfinite(Width(rect)));
        EXPECT_TRUE(std::isfinite(rect->anchoredPosition().x));
    }
    EXPECT_TRUE(std::isfinite(handler->TrackPosition(3)));
    // Step 2 lies beyond the only step there is, so this also covers a bag outside the range.
    handler->ShowBags({{0, 1}, {2, 2}});
    Frames(2);
    for (Engine::Transform* icon : handler->AddedSliderBags())
        EXPECT_TRUE(std::isfinite(icon->rectTransform()->anchoredPosition().x));
}

TEST_F(Slider, TheHandleShowsTheCheckmarkAtTheEndAndAtOnceWhenSwitchedOn)
{
    Frames(1);
    auto* image = handler->sliderHandler->GetComponent<Engine::Image>();
    control->SetSliderValue(10);
    EXPECT_EQ(image->sprite, handler->handleCheckmarkSprite);
    EXPECT_TRUE(control->IsSliderAtTheEnd());
    control->SetSliderValue(4);
    EXPECT_EQ(image->sprite, handler->handleVexoSprite);
    // Switched on at step 4, the checkmark shows at once although the handle is not at the end.
    // The next move, to 5, chooses the sprite by position again and takes it away.
    control->ToggleCompleteCheckmarkAtEnd(true);
    EXPECT_EQ(image->sprite, handler->handleCheckmarkSprite);
    control->SetSliderValue(5);
    EXPECT_EQ(image->sprite, handler->handleVexoSprite);
    control->ToggleCompleteCheckmarkAtEnd(false);
    control->SetSliderValue(10);
    // Once switched off, even the last step keeps the plain handle.
    EXPECT_EQ(image->sprite, handler->handleVexoSprite);
    EXPECT_FALSE(control->IsCheckmarkAtTheEnd());
}

TEST_F(Slider, NextAndPreviousStopAtTheEnds)
{
    Frames(1);
    control->SetSliderValue(10);
    // Drops the notification of the move to 10, so the empty list checked further down speaks only
    // for the blocked steps at both ends.
    changes.clear();
    control->AdvanceProgressByOne();
    EXPECT_FLOAT_EQ(slider->value(), 10.0f);
    control->SetProgressWithoutNotify(0);
    control->ReverseProgressByOne();
    // This also shows that the silent set moved the handle: from 10, one step back would have
    // ended at 9.
    EXPECT_FLOAT_EQ(slider->value(), 0.0f);
    EXPECT_TRUE(changes.empty());
    control->AdvanceProgressByOne();
    EXPECT_EQ(changes, (std::vector<int>{1}));
    EXPECT_FLOAT_EQ(handler->RecordedProgress(), 1.0f);
}

TEST_F(Slider, TheStepSliderSpeaksInWholeStepsAndItsDragEndCarriesNoValue)
{
    std::vector<std::string> seen;
    SliderControl::Combine(control->DragStarted, [&](int v) { seen.push_back("start " + std::to_string(v)); });
    SliderControl::Combine(control->Dragged, [&](int v) { seen.push_back("drag " + std::to_string(v)); });
    SliderControl::Combine(control->DragEnded, [&] { seen.push_back("end"); });
    // With whole numbers on, the slider could not stand at 6.8 and the conversion to steps would
    // go untested.
    slider->wholeNumbers = false;
    Frames(1);
    handler->OnBeginDrag();
    slider->SetValue(6.8f);
    handler->OnDrag();
    handler->OnEndDrag();
    // 6.8 is cut to 6, not rounded to 7, in the drag callback and in the progress notification
    // alike.
    EXPECT_EQ(seen, (std::vector<std::string>{"start 0", "drag 6", "end"}));
    EXPECT_EQ(changes, (std::vector<int>{6}));
}

TEST_F(Slider, ADragHandlerThatClearsOrReplacesItsFieldLetsTheCombinedHandlersAfterItRun)
{
    // A one-shot handler combined in first clears the field (or puts another in its place) while
    // the combined handler runs; the handler combined after it still runs with what it holds.
    std::vector<std::string> seen;
    // Each handler below captures a copy. A count above 1 inside a handler means its captures are
    // still alive while it runs.
    auto token = std::make_shared<int>(0);
    // Text this long lives on the heap, so a handler destroyed in the middle of its call would
    // read freed memory instead of passing by luck from an inline buffer.
    const std::string name = "a name longer than any short string buffer";
    SliderControl::Combine(control->DragStarted, [&](int) { control->DragStarted = nullptr; });
    SliderControl::Combine(
        control->DragStarted,
        [&seen, name, token](int v) {
            seen.push_back(name + " " + std::to_string(v) + " " + (token.use_count() > 1 ? "held" : "lost"));
        });
    SliderControl::Combine(
        control->Dragged,
        [&](int) { control->Dragged = [&](int v) { seen.push_back("next " + std::to_string(v)); }; });
    SliderControl::Combine(control->Dragged, [&seen, name, token](int)
                           { seen.push_back(name + " " + (token.use_count() > 1 ? "held" : "lost")); });
    SliderControl::Combine(control->DragEnded, [&] { control->DragEnded = nullptr; });
    SliderControl::Combine(
        control->DragEnded, [&seen, name, token]
        { seen.push_back("end " + name + " " + (token.use_count() > 1 ? "held" : "lost")); });
    slider->wholeNumbers = false;
    Frames(1);
    handler->OnBeginDrag();
    slider->SetValue(6.8f);
    handler->OnDrag();
    // The first drag still runs the old pair to its end, although its first half has replaced the
    // field. Only this second drag reaches the replacement, which adds "next 6".
    handler->OnDrag();
    handler->OnEndDrag();
    EXPECT_EQ(seen, (std::vector<std::string>{name + " 0 held", name + " held", "next 6",
                                              "end " + name + " held"}));
    EXPECT_FALSE(control->DragStarted);
    EXPECT_FALSE(control->DragEnded);
    // Only the local pointer is left: the cleared and replaced fields have released every handler
    // that held a copy.
    EXPECT_EQ(token.use_count(), 1);
}

TEST_F(Slider, BagIconsNearEachOtherGroupAndShowOnlyWhileTheHandleIsNear)
{
    Frames(1);
    // Steps 3 and 4 are 50 apart, step 9 far away.
    handler->ShowBags({{3, 1}, {4, 2}, {9, 3}});
    EXPECT_TRUE(handler->AddedSliderBags().empty());  // placed at the end of the frame
    Frames(1);
    // Asserted, not merely expected, because the lines below index into the groups and would read
    // out of bounds if any were missing.
    ASSERT_EQ(handler->AddedSliderBags().size(), 3u);
    ASSERT_EQ(handler->BagGroups().size(), 2u);
    EXPECT_EQ(handler->BagGroups()[0].size(), 2u);
    EXPECT_EQ(handler->BagGroups()[1].size(), 1u);
    auto* first = handler->BagGroups()[0][0].first->transform();
    auto* second = handler->BagGroups()[0][1].first->transform();
    // Grouped icons are spread out: 140 between the two, where their steps are only 50 apart.
    EXPECT_NEAR(second->position().x - first->position().x, 140.0f, 1e-3f);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"1", "2", "3"}));

    // The handle at step 0 is far from everything: nothing shows; at step 4 the pair shows.
    Frames(30);
    for (Engine::Transform* icon : handler->AddedSliderBags())
        EXPECT_FALSE(icon->gameObject()->activeSelf());
    control->SetSliderValue(4);
    Frames(1);
    EXPECT_TRUE(first->gameObject()->activeSelf());
    EXPECT_TRUE(second->gameObject()->activeSelf());
    // Step 9 is 5 * 50 = 250 away from the handle at 4, so the lone bag stays hidden while the
    // pair shows.
    EXPECT_FALSE(handler->BagGroups()[1][0].first->activeSelf());
}

TEST_F(Slider, ABagIconShowsWhileTheHandleIsBackNearItHoweverSoonItReturns)
{
    // The handle leaves the lone bag at step 9 and comes back, before or after the icon has
    // shrunk away (0.1 s), or stays away.
    struct Case
    {
        const char* name;
        int framesAway;
        bool back;
    };
    // Two frames, about 0.033 s, return in the middle of the 0.1 s shrink, and 30 frames, 0.5 s,
    // well after it. With 0 frames the leave and the return happen without a frame between them.
    for (const Case& c : {Case{"back before it has shrunk", 2, true}, Case{"back at once", 0, true},
                          Case{"back after it has shrunk", 30, true}, Case{"stays away", 2, false}})
    {
        SCOPED_TRACE(c.name);
        // Takes the handle away from step 9, where most passes leave it, so that each pass starts
        // with the icon out of reach.
        control->SetSliderValue(0);
        Frames(1);
        handler->ShowBags({{3, 1}, {4, 2}, {9, 3}});
        Frames(2);
        Engine::GameObject* icon = handler->BagGroups()[1][0].first;
        control->SetSliderValue(9);
        Frames(30);
        ASSERT_TRUE(icon->activeSelf());
        control->SetSliderValue(5);
        Frames(c.framesAway);
        if (c.back)
            control->SetSliderValue(9);
        Frames(30);
        EXPECT_EQ(icon->activeSelf(), c.back);
        if (c.back)
        {
            // Being active is not enough: a shrink left running or cut short would show up as a
            // scale below 1.
            EXPECT_NEAR(icon->transform()->localScale().x, 1.0f, 1e-4f);
        }
        // The next pass calls ShowBags again, so the old icons are dropped here and get a frame in
        // which to be destroyed.
        control->HideBags();
        Frames(1);
    }
}

TEST_F(Slider, ABagIconPopsInWithABouncingScaleAndRise)
{
    // The pop-in scales the icon up from 0 and raises it by half its height back into place,
    // both eased OutBounce; sampled at a fifth and at a half of its 0.25 s.
    Frames(1);
    handler->ShowBags({{9, 3}});
    Frames(2);
    Engine::GameObject* icon = handler->BagGroups()[0][0].first;
    auto* rect = icon->transform()->rectTransform();
    // Taken before the handle comes near, as the pop-in then shifts the icon below this place.
    const Engine::Vector2 rest = rect->anchoredPosition();
    control->SetSliderValue(9);
    ASSERT_TRUE(icon->activeSelf());
    // Passes no time, so the samples below count from the very start of the pop-in.
    Engine::Tweens::Update(Engine::UpdateType::Normal, 0.0f, 0.0f);
    float elapsed = 0.0f;
    for (float t : {0.2f, 0.5f})
    {
        // Update takes a time difference, so what has already passed is subtracted: 0.05 s first,
        // then 0.125 - 0.05 = 0.075 s.
        Engine::Tweens::Update(Engine::UpdateType::Normal, t * 0.25f - elapsed, t * 0.25f - elapsed);
        elapsed = t * 0.25f;
        const float eased = Engine::EaseFunction::Evaluate(Engine::Ease::OutBounce, t);
        EXPECT_NEAR(icon->transform()->localScale().x, eased, 1e-3f) << t;
        // At 0.2 OutBounce gives 0.3025, so the icon is 20 * 0.6975 = 13.95 below its place. At
        // 0.5 it gives about 0.766, so it is about 4.7 below.
        EXPECT_NEAR(rect->anchoredPosition().y, rest.y - 20.0f * (1.0f - eased), 1e-2f) << t;
    }
}

TEST_F(Slider, FiveCloseBagsFanOutAtTheirAverageWithOneRangeLabel)
{
    // At 12.5 a step, the five bags span only 50 altogether, close enough to form a single group.
    slider->SetMaxValue(40.0f);  // 12.5 per step
    Frames(1);
    handler->ShowBags({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
    Frames(1);
    ASSERT_EQ(handler->BagGroups().size(), 1u);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"1-5", "", "", "", ""}));
    int images = 0;
    for (Engine::Transform* icon : handler->AddedSliderBags())
        images += icon->gameObject()->GetComponent<SliderUIBagIcon>()->BagImage->enabled() ? 1 : 0;
    // All five icons exist, but only three of them draw an image. The first carries the label for
    // the whole range.
    EXPECT_EQ(images, 3);
}

TEST_F(Slider, HidingBagsForgetsTheIconsSoLaterChangesAndPlacementsNeverReachThem)
{
    Frames(1);
    handler->ShowBags({{1, 1}, {2, 2}, {8, 3}});
    Frames(1);
    control->SetSliderValue(2);
    Frames(1);
    control->HideBags();
    // The lists are empty as soon as HideBags returns, while the objects themselves live on until
    // the end of the frame.
    EXPECT_TRUE(handler->AddedSliderBags().empty());
    EXPECT_TRUE(handler->BagGroups().empty());
    EXPECT_FALSE(handler->bagContainer->activeSelf());
    Frames(2);  // the icons are destroyed at the end of the frame
    EXPECT_EQ(handler->bagContainer->childCount(), 0);
    // These moves pass steps where icons used to be. The handler must not reach for the destroyed
    // ones, and the 30 frames give any leftover tween time to run.
    control->SetSliderValue(8);
    control->SetSliderValue(1);
    Frames(30);
    handler->ShowBags({{5, 7}});
    Frames(1);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"7"}));
    EXPECT_EQ(handler->BagGroups().size(), 1u);
}

TEST_F(Slider, GroupedBagsShowShortRunsAsSinglesAndLongRunsAsOneLabelledFan)
{
    Frames(1);
    // The numbers arrive unsorted and are shown in ascending order. The run 1 to 3 takes three
    // icons and the run 7 to 11 another three, which makes the six children.
    control->ShowGroupedBags({3, 1, 2, 7, 8, 9, 10, 11});
    auto* container = handler->bagsGroupedContainer;
    // 1, 2, 3 one icon each, 7..11 three icons.
    ASSERT_EQ(container->childCount(), 6);
    std::vector<std::string> labels;
    std::vector<float> tilts;
    for (int i = container->childCount() - 1; i >= 0; --i)  // each new icon became the first child
    {
        auto* icon = container->GetChild(i);
        labels.push_back(icon->GetComponent<SliderUIBagIcon>()->GetBagText());
        float z = icon->transform()->localEulerAngles().z;
        // Euler angles come back as 0 to 360, so a tilt of -5.5 reads as 354.5 and is brought back
        // below zero here.
        tilts.push_back(z > 180.0f ? z - 360.0f : z);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"1", "2", "3", "7-11", "", ""}));
    // The singles after the first alternate their tilt.
    EXPECT_NEAR(tilts[0], 5.5f, 1e-3f);
    EXPECT_NEAR(tilts[1], -5.5f, 1e-3f);
    EXPECT_NEAR(tilts[2], 5.5f, 1e-3f);
    control->HideGroupedBags();
    EXPECT_FALSE(container->activeSelf());
}

TEST_F(Slider, GroupedBagsUpToTheLargestBagNumberRunWithoutOverflowing)
{
    // Bag numbers come with the product's instructions: the largest int ends a run (nothing
    // follows it), and a repeat of it starts a run of its own.
    Frames(1);
    constexpr int Largest = std::numeric_limits<int>::max();
    // Sorted, this is a run of two and then the repeat. Testing for a successor with Largest + 1
    // would overflow a signed int, which is undefined behaviour.
    control->ShowGroupedBags({Largest, Largest - 1, Largest});
    auto* container = handler->bagsGroupedContainer;
    ASSERT_EQ(container->childCount(), 3);
    std::vector<std::string> labels;
    for (int i = container->childCount() - 1; i >= 0; --i)
        labels.push_back(container->GetChild(i)->GetComponent<SliderUIBagIcon>()->GetBagText());
    EXPECT_EQ(labels, (std::vector<std::string>{"2147483646", "2147483647", "2147483647"}));
}

TEST_F(Slider, AContainerKeepsTheSliderSixteenNarrowerAndTheBackgroundItsOwnSize)
{
    auto* holder = Engine::GameObject::CreateUI("Container", canvas->transform());
    auto* back = Engine::GameObject::CreateUI("Background", holder->transform());
    auto* inner = Engine::GameObject::CreateUI("Slider", holder->transform());
    auto* editor = holder->AddComponent<ZORVPlatform::SliderContainerEditor>();
    editor->backgroundSlider = back->transform()->rectTransform();
    editor->slider = inner->transform()->rectTransform();
    holder->transform()->rectTransform()->SetSizeDelta({400, 32});
    Frames(1);
    // 400 - 16 = 384. Only the width is reduced, so the height stays 32.
    EXPECT_NEAR(editor->slider->rect().width, 384.0f, 1e-3f);
    EXPECT_NEAR(editor->slider->rect().height, 32.0f, 1e-3f);
    EXPECT_NEAR(editor->backgroundSlider->rect().width, 400.0f, 1e-3f);
}

// Adds nothing to the fixture. It gives the tests below a suite name of their own, and they use
// little of it beyond the canvas.
class Elements : public Slider
{
};

TEST_F(Elements, AnElementRisesIntoPlaceWhileItFadesInAndFadesOutWhereItStands)
{
    auto* go = Engine::GameObject::CreateUI("Button", canvas->transform());
    go->transform()->rectTransform()->SetSizeDelta({80, 40});
    go->transform()->rectTransform()->SetAnchoredPosition({10, 100});
    auto* group = go->AddComponent<Engine::CanvasGroup>();
    auto* tween = go->AddComponent<ElementShowHideTween>();
    tween->_canvasGroup = group;
    auto* rect = go->transform()->rectTransform();

    EXPECT_TRUE(tween->IsVisible());
    // Showing what is already visible must start no tween, or the element would drop and rise
    // again for no reason.
    tween->Show(false);  // a new element counts as visible
    EXPECT_FALSE(tween->IsAnimating());

    tween->Hide(false);
    // Input is cut off as soon as the hide begins, not when the fade is over.
    EXPECT_FALSE(group->interactable);
    Frames(60);
    EXPECT_NEAR(group->alpha, 0.0f, 1e-4f);
    EXPECT_NEAR(rect->anchoredPosition().y, 100.0f, 1e-4f);

    tween->Show(false);
    EXPECT_NEAR(group->alpha, 0.0f, 1e-4f);
    // The rise starts one element height below the resting place: 100 - 40 = 60.
    EXPECT_NEAR(rect->anchoredPosition().y, 60.0f, 1e-4f);
    Frames(15);
    const float midAlpha = group->alpha;
    const float midY = rect->anchoredPosition().y;
    EXPECT_GT(midAlpha, 0.0f);
    EXPECT_GT(midY, 60.0f);
    // A hide during the show stops it where it is and fades from there.
    tween->Hide(false);
    EXPECT_NEAR(group->alpha, midAlpha, 1e-4f);
    EXPECT_NEAR(rect->anchoredPosition().y, midY, 1e-4f);
    Frames(60);
    // The next show starts one height below where it is and rises to the first resting place.
    tween->Show(true);
    EXPECT_NEAR(group->alpha, 1.0f, 1e-4f);
    // The hide stopped the element at midY, yet it ends at 100. Taking the stopping point as the
    // new resting place would let it sink a little with every interrupted show.
    EXPECT_NEAR(rect->anchoredPosition().y, 100.0f, 1e-4f);
    EXPECT_FALSE(tween->IsAnimating());
}

TEST_F(Elements, TheSliderFitsBetweenTheButtonsLessTheSpacing)
{
    auto* bar = Engine::GameObject::CreateUI("Bar", canvas->transform());
    bar->transform()->rectTransform()->SetSizeDelta({1000, 100});
    auto* left = Engine::GameObject::CreateUI("Left", bar->transform());
    left->transform()->rectTransform()->SetSizeDelta({120, 88});
    auto* right = Engine::GameObject::CreateUI("Right", bar->transform());
    right->transform()->rectTransform()->SetSizeDelta({150, 88});
    auto* middle = Engine::GameObject::CreateUI("Middle", bar->transform());
    middle->transform()->rectTransform()->SetSizeDelta({10, 32});
    auto* fit = middle->AddComponent<FitBetween>();
    fit->_leftSidedElement = left->transform()->rectTransform();
    fit->_rightSidedElement = right->transform()->rectTransform();
    fit->_spacing = Mosskit::Foundation::SpaceSize::Md;
    Frames(3);  // fits one frame after it starts
    // 1000 less the buttons' 120 and 150 leaves 730, and the spacing takes another 64 in total,
    // which gives 666.
    EXPECT_NEAR(middle->transform()->rectTransform()->rect().width, 666.0f, 1e-3f);
    // 44 is half the buttons' height of 88.
    EXPECT_NEAR(middle->transform()->rectTransform()->anchoredPosition().y, 44.0f, 1e-3f);

    // A narrower or wider screen, or a wider button, fits it again by the next frame.
    struct Case
    {
        float barWidth;
        float rightWidth;
        float expected;
    };
    // The same sum gives 700 - 270 - 64 = 366 and 1200 - 270 - 64 = 866. With the right button at
    // 250 it gives 1200 - 370 - 64 = 766.
    for (const Case c : {Case{700, 150, 366}, Case{1200, 150, 866}, Case{1200, 250, 766}})
    {
        SCOPED_TRACE(c.barWidth);
        bar->transform()->rectTransform()->SetSizeDelta({c.barWidth, 100});
        right->transform()->rectTransform()->SetSizeDelta({c.rightWidth, 88});
        Frames(1);
        EXPECT_NEAR(middle->transform()->rectTransform()->rect().width, c.expected, 1e-3f);
    }
}

}  // namespace
}  // namespace StepNavigationTests
