// The step navigation driven the way a parent and a user drive it: setup, slider drags and their
// usage events, clicks, overrides, held buttons and the hide rules.

#include "platform/agents/StepNavigation/tests/StepNavigationFixture.h"

#include <algorithm>
#include <functional>

#include "engine/core/TypeRegistry.h"
#include "platform/agents-framework/PAC/AgentFactory.h"
#include "instructions/AreaRegistration.h"
#include "modelsdk/AreaRegistration.h"
#include "designsystem/AreaRegistration.h"
#include "engine/scene/graphics/GraphicsResources.h"
#include "platform/agents-framework/AreaRegistration.h"
#include "platform/agents/AreaRegistration.h"
#include "platform/agents/StepView/StepViewDebugRequests.h"
#include "platform/directing/AreaRegistration.h"
#include "testing/AreaRegistration.h"

// The tests build a view and its control with Make, call Setup, then act through the view's
// buttons, the slider handler or the control itself. What follows is read from the shared log,
// from the events kept by the parent, or from the state of the view. Where the log is compared, it
// is cleared just before the action, so entries from building and setup stay out. A test that
// builds several controls disposes and resets the one before calling Make again, while the parent
// and the log live on through the whole test. The last test builds nothing and reads the
// registries that this registration fills.
ZORV_TEST_REGISTER_AREAS(&Engine::RegisterGraphicsResources, &VEXO::QUIBLib::RegisterInstructionTypes,
                         &VEXO::ModelSDK::RegisterModelSdkTypes, &ZORVPlatform::RegisterAgentsFramework,
                         &Mosskit::RegisterDesignSystem, &ZORVPlatform::RegisterDirecting,
                         &ZORVPlatform::RegisterPlatformAgents)

namespace StepNavigationTests
{
namespace
{

using Control = StepNavigationFixture;

TEST_F(Control, ADragIsTrackedWithItsFarthestVisitsThenReleasedThenReportedAsUsed)
{
    Make(ProgressVisuals::ProgressSlider, true);
    control->Setup(4, 20, -1, false);
    log->clear();

    Handler().OnBeginDrag();
    // Each move is heard as a timeline sound followed by a drag event with the new step; going
    // back to 2 counts as a move like any other.
    DragTo(9);
    DragTo(2);
    DragTo(6);
    Handler().OnEndDrag();

    // The tracked numbers are start, end, farthest forward and farthest back. From 4 the drag
    // reached 9 (9 - 4 = 5) and 2 (4 - 2 = 2), though it ended on 6. Tracking comes before the
    // release, and the usage event comes last.
    const Log expected{"sound timeline pitched", "drag 9", "sound timeline pitched", "drag 2",
                       "sound timeline pitched", "drag 6", "track slider-drag 4 6 5 2",
                       "release", "event zorv-slider_was_used"};
    EXPECT_EQ(*log, expected);
    EXPECT_FALSE(control->IsDragging());
    // A second release without a drag sends nothing.
    log->clear();
    Handler().OnEndDrag();
    EXPECT_TRUE(log->empty());
}

TEST_F(Control, ADragBeyondTheReachedStepSnapsBackWithoutASoundUnlessTheSliderMaySlideForward)
{
    struct Case
    {
        bool canSlideForward;
        int raised;
        float sliderValue;
        Log sounds;
    };
    // Both cases drag from 5 to 9. Without sliding forward, the event and the handle go back to 5
    // and no sound plays; with it, both stay at 9 and one pitched sound plays.
    for (const Case& c : {Case{false, 5, 5.0f, {}}, Case{true, 9, 9.0f, {"sound timeline pitched"}}})
    {
        SCOPED_TRACE(c.canSlideForward);
        Make(ProgressVisuals::ProgressSlider, c.canSlideForward);
        control->Setup(5, 20, -1, false);
        Handler().OnBeginDrag();
        // Cleared after the drag has begun, so only what the move itself writes is looked at.
        log->clear();
        DragTo(9);
        Log sounds;
        // Only the sounds are taken from the log; the step is checked on the event itself.
        for (const auto& line : *log)
            if (line.rfind("sound", 0) == 0)
                sounds.push_back(line);
        EXPECT_EQ(sounds, c.sounds);
        // The parent's events were not cleared when the drag began, so a count of one also shows
        // that beginning on the reached step raises no drag event. The assertion also guards the
        // access to the first element below.
        ASSERT_EQ(parent->Count<SliderDragEventArgument>(), 1);
        EXPECT_EQ(parent->Of<SliderDragEventArgument>()[0]->SliderIndex, c.raised);
        EXPECT_FLOAT_EQ(Handler().slider->value(), c.sliderValue);
        Handler().OnEndDrag();
        control->Dispose();
        control.reset();
        // The parent is shared by both cases; without this the second case would count the first
        // one's drag event as well.
        parent->events.clear();
    }
}

TEST_F(Control, ADragStartingBeyondTheReachedStepJumpsBackToIt)
{
    Make(ProgressVisuals::ProgressSlider, false);
    control->Setup(3, 20, -1, false);
    // The handle was moved past the reached step without notifying (as a drag's first sample can).
    Handler().slider->SetValueWithoutNotify(8);
    log->clear();
    // Beginning the drag corrects the handle from 8 to the reached step 3 and tells the parent so
    // with one drag event, before any move.
    Handler().OnBeginDrag();
    EXPECT_FLOAT_EQ(Handler().slider->value(), 3.0f);
    ASSERT_EQ(parent->Count<SliderDragEventArgument>(), 1);
    EXPECT_EQ(parent->Of<SliderDragEventArgument>()[0]->SliderIndex, 3);
    DragTo(2);
    Handler().OnEndDrag();
    // The drag counts from the corrected step 3, not from 8: it ends on 2, never went forward (0)
    // and went one step back (3 - 2 = 1).
    EXPECT_NE(std::find(log->begin(), log->end(), "track slider-drag 3 2 0 1"), log->end())
        << ::testing::PrintToString(*log);
}

TEST_F(Control, TheReachedStepOnlyGrowsAndTheFirstStepDisablesThePreviousButtonUnlessAllowed)
{
    Make(ProgressVisuals::ProgressSlider, false);
    control->Setup(5, 20, -1, false);
    EXPECT_EQ(control->MaxHandleValue(), 5);
    // Step 8 lifts the reached step from 5 to 8; going back to 3 moves the progress alone and
    // leaves the reached step at 8.
    control->SetSliderIndex(8);
    control->SetSliderIndex(3);
    EXPECT_EQ(control->MaxHandleValue(), 8);
    EXPECT_EQ(Handler().GetSliderProgress(), 3);
    control->SetSliderIndex(21);  // outside 0 .. 20
    // An index outside the range is ignored, not clamped: the progress stays at 3 instead of going
    // to 20, and the reached step does not grow.
    EXPECT_EQ(Handler().GetSliderProgress(), 3);
    EXPECT_EQ(control->MaxHandleValue(), 8);

    for (bool backOnFirst : {false, true})
    {
        SCOPED_TRACE(backOnFirst);
        // The last argument of Setup decides whether the previous button works on step 0. On step
        // 1 it is enabled in either case.
        control->Setup(2, 20, -1, backOnFirst);
        control->SetSliderIndex(0);
        EXPECT_EQ(view->_previousButton->IsEnabled(), backOnFirst);
        control->SetSliderIndex(1);
        EXPECT_TRUE(view->_previousButton->IsEnabled());
    }
}

TEST_F(Control, ASetupForAnotherRangeDrawsTheSliderAsAFreshNavigationDoes)
{
    // What the comparison measures: the handle's horizontal anchor and the widths of the two bars
    // behind it.
    struct Drawn
    {
        float handle, progressBar, dragBar;
    };
    auto drawn = [this]
    {
        return Drawn{Handler().slider->handleRect->anchorMin().x,
                     Handler().sliderClickBackground->rect().width,
                     Handler().sliderDragBackground->rect().width};
    };
    // Step 5 is a quarter of the way through 20 steps but half of the way through 10, so the same
    // step has to be drawn elsewhere. With a maximum of 0 the range has no length at all.
    struct Case
    {
        int current, max;
    };
    // The same step in a shorter timeline, and a timeline of a single step.
    for (const Case& c : {Case{5, 10}, Case{0, 0}})
    {
        SCOPED_TRACE(c.max);
        Make(ProgressVisuals::ProgressSlider, true);
        control->Setup(c.current, c.max, -1, false);
        // The frames let the layout settle before it is measured. The second control gets the same
        // number after its last setup, so both are read at the same stage.
        Frames(2);
        const Drawn fresh = drawn();
        control->Dispose();
        control.reset();

        Make(ProgressVisuals::ProgressSlider, true);
        control->Setup(5, 20, -1, false);
        Frames(2);
        // In the first case only the maximum changes and the step stays 5, so a redraw that hung
        // on a changed step alone would leave the handle at its old place.
        control->Setup(c.current, c.max, -1, false);
        Frames(2);
        const Drawn again = drawn();
        // The handle's anchor is a fraction of its parent, the bars are widths in canvas units, so
        // the tolerances differ.
        EXPECT_NEAR(again.handle, fresh.handle, 1e-5f);
        EXPECT_NEAR(again.progressBar, fresh.progressBar, 1e-3f);
        EXPECT_NEAR(again.dragBar, fresh.dragBar, 1e-3f);
        control->Dispose();
        control.reset();
    }
}

TEST_F(Control, AScriptedDragKeepsToTheSlidersLimitsAndIsReportedAsAUsersDrag)
{
    using Input = ZORVPlatform::Agents::AbstractTimelineView::DebugRequestStepViewInput;
    struct Case
    {
        bool canSlideForward;
        int to;
        Log expected;
    };
    const std::string used = "event zorv-slider_was_used";
    // Targets are held to the limits before they are reported. With only step 4 reached, 9 becomes
    // 4 and plays no sound. 99 becomes 20, which is 20 - 4 = 16 steps forward, and -3 becomes 0,
    // which is 4 steps back.
    const Case cases[] = {
        {false, 9, {"drag 4", "track slider-drag 4 4 0 0", "release", used}},
        {true, 99, {"sound timeline pitched", "drag 20", "track slider-drag 4 20 16 0", "release", used}},
        {true, -3, {"sound timeline pitched", "drag 0", "track slider-drag 4 0 0 4", "release", used}},
        // Released where it started: the handle never moved, and the drag ends on its start.
        {true, 4, {"track slider-drag 4 4 0 0", "release", used}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.to);
        Make(ProgressVisuals::ProgressSlider, c.canSlideForward);
        control->Setup(4, 20, -1, false);
        log->clear();
        Input drag(Input::Input::Slider, c.to);
        // A result other than null means that the control took the request itself. The whole drag,
        // from its beginning to its release, runs inside this one call, so no frames are needed
        // before the log is compared.
        EXPECT_NE(control->HandleDebugRequest(drag), nullptr);
        EXPECT_EQ(*log, c.expected);
        EXPECT_FALSE(control->IsDragging());
        control->Dispose();
        control.reset();
    }
    // Without the slider display there is nothing to drag: the request is left to the step view.
    Make(ProgressVisuals::None, true);
    control->Setup(4, 20, -1, false);
    log->clear();
    Input drag(Input::Input::Slider, 6);
    EXPECT_EQ(control->HandleDebugRequest(drag), nullptr);
    EXPECT_TRUE(log->empty()) << ::testing::PrintToString(*log);
}

TEST_F(Control, ClicksPlayTheirSoundAndRaiseTheirEventUnlessAnOverrideRunsInstead)
{
    Make(ProgressVisuals::ProgressSlider, true);
    control->Setup(0, 10, -1, true);
    control->Setup(0, 10, -1, true);  // a second setup keeps one handler per event
    log->clear();
    view->_nextButton->OnClick.Invoke();
    view->_previousButton->OnClick.Invoke();
    // The parent has no name of its own for click events and logs them as "other". The sound comes
    // before the event, and each click gives one of either, even after two setups.
    EXPECT_EQ(*log, (Log{"sound next", "other", "sound back", "other"}));
    EXPECT_EQ(parent->Count<NextButtonClickedEventArgument>(), 1);
    EXPECT_EQ(parent->Count<BackButtonClickedEventArgument>(), 1);

    // An override takes the place of the event only: the sounds are still logged, but no "other"
    // follows them and the event count stays at 1.
    int overrides = 0;
    control->SetNextButtonOverride([&] { ++overrides; });
    control->SetBackButtonOverride([&] { ++overrides; });
    log->clear();
    view->_nextButton->OnClick.Invoke();
    view->_previousButton->OnClick.Invoke();
    EXPECT_EQ(overrides, 2);
    EXPECT_EQ(*log, (Log{"sound next", "sound back"}));
    EXPECT_EQ(parent->Count<NextButtonClickedEventArgument>(), 1);

    // Setting an empty override hands the click back to the event, so the count goes from 1 to 2.
    control->SetNextButtonOverride(nullptr);
    view->_nextButton->OnClick.Invoke();
    EXPECT_EQ(parent->Count<NextButtonClickedEventArgument>(), 2);
}

TEST_F(Control, AButtonOverrideKeepsWhatItHoldsAndMayClearItself)
{
    // An override with state of its own (a count) keeps it from click to click; one that clears
    // itself (a one-shot) runs on with what it holds, and the next click goes to the step view.
    Make(ProgressVisuals::ProgressSlider, true);
    control->Setup(0, 10, -1, true);
    std::vector<int> counts;
    control->SetNextButtonOverride([&counts, count = 0]() mutable { counts.push_back(++count); });
    control->SetBackButtonOverride([&counts, count = 100]() mutable { counts.push_back(++count); });
    for (int i = 0; i < 2; ++i)
    {
        view->_nextButton->OnClick.Invoke();
        view->_previousButton->OnClick.Invoke();
    }
    // The clicks alternate between next and back. If the stored function were copied for each
    // call, the counters would start over and give 1, 101, 1, 101.
    EXPECT_EQ(counts, (std::vector<int>{1, 101, 2, 102}));

    std::vector<std::string> seen;
    // The test holds one reference and the override's capture another. A use count above 1 inside
    // the call therefore shows that the capture is still alive after the override has cleared
    // itself.
    auto token = std::make_shared<int>(0);
    const std::string name = "a name longer than any short string buffer";
    control->SetNextButtonOverride(
        [this, &seen, name, token]
        {
            // Clearing comes first on purpose of the check: the captured name and token are read
            // after the control has let go of the override that is running.
            control->SetNextButtonOverride(nullptr);
            seen.push_back(name + " " + (token.use_count() > 1 ? "held" : "lost"));
        });
    // Taken as a base, because the parent keeps its events for the whole test.
    const int before = parent->Count<NextButtonClickedEventArgument>();
    view->_nextButton->OnClick.Invoke();
    view->_nextButton->OnClick.Invoke();
    EXPECT_EQ(seen, (std::vector<std::string>{name + " held"}));
    // The first click runs the one-shot and raises nothing; the second finds no override and
    // raises the single new event.
    EXPECT_EQ(parent->Count<NextButtonClickedEventArgument>(), before + 1);
}

TEST_F(Control, HideWhileAButtonRepeatsKeepsTheBarAndCallsBackOnce)
{
    Make(ProgressVisuals::ProgressSlider, true);
    control->Setup(3, 10, -1, false);
    // Invoking the repeat event is enough to mark the button as held; no pointer is involved here.
    view->_previousButton->OnRepeat.Invoke();
    EXPECT_EQ(parent->Count<BackButtonRepeatEventArgument>(), 1);

    int calls = 0;
    control->Hide([&] { ++calls; });
    // The callback runs although the hide is refused, so a caller waiting for it is not left
    // hanging.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Visible(view->_previousButton));
    EXPECT_TRUE(Visible(view->_nextButton));

    // Either button's repeat-stopped ends the hold.
    view->_nextButton->OnRepeatStopped.Invoke();
    control->Hide([&] { ++calls; });
    EXPECT_EQ(calls, 2);
    // No frame has run since the call: visibility already reads false when the hide is accepted,
    // not once a fade has finished.
    EXPECT_FALSE(Visible(view->_previousButton));
    EXPECT_FALSE(Visible(view->_nextButton));
}

TEST_F(Control, HidingDuringADragKeepsTheSliderUnderTheFingerAndEveryCallbackRunsOnce)
{
    // The ways to take the slider away, put behind one signature so that the same checks run on
    // each.
    struct Case
    {
        const char* name;
        std::function<void(StepNavigationControl&, ZORVPlatform::PAC::Callback)> hide;
    };
    const std::vector<Case> cases{
        {"Hide", [](StepNavigationControl& c, ZORVPlatform::PAC::Callback cb) { c.Hide(std::move(cb)); }},
        {"HideImmediate", [](StepNavigationControl& c, ZORVPlatform::PAC::Callback cb) { c.HideImmediate(std::move(cb)); }},
        {"SetSliderVisibility", [](StepNavigationControl& c, ZORVPlatform::PAC::Callback cb)
         {
             // This call takes no callback, so the case runs it itself and the count of one holds
             // here too.
             c.SetSliderVisibility(false);
             cb();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Make(ProgressVisuals::ProgressSlider, true);
        control->Setup(3, 10, -1, false);
        // The handle is held but not moved: a begun drag alone is enough to refuse the hide.
        Handler().OnBeginDrag();
        int calls = 0;
        c.hide(*control, [&] { ++calls; });
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(Visible(view->_sliderControl));
        EXPECT_TRUE(Visible(view->_nextButton));
        Handler().OnEndDrag();
        control->Dispose();
        control.reset();
    }
}

TEST_F(Control, ADragCutShortBySwitchingTheViewOffIsReleasedAndHidingWorksAgain)
{
    // The finger lifts while the view is off, so its end of drag never reaches the slider: the
    // drag is released when the view goes off, once, and the bar can be hidden afterwards.
    Make(ProgressVisuals::ProgressSlider, true);
    control->Setup(3, 10, -1, false);
    Handler().OnBeginDrag();
    ASSERT_TRUE(control->IsDragging());
    view->gameObject()->SetActive(false);
    Frames(2);
    view->gameObject()->SetActive(true);
    // Read after the view is back on, so switching it on must neither revive the drag nor release
    // it a second time.
    EXPECT_FALSE(control->IsDragging());
    EXPECT_EQ(parent->Count<SliderReleaseEventArgument>(), 1);
    control->Hide(nullptr);
    EXPECT_FALSE(Visible(view->_sliderControl));
    EXPECT_FALSE(Visible(view->_nextButton));
}

TEST_F(Control, ADragCutShortBySwitchingTheSliderVisualsOffIsReleasedAndDragsWorkAgain)
{
    // The slider goes off under the finger (the visuals switch to none): its end of drag never
    // comes. The drag is released then, once, so the bar can hide and a later drag is heard.
    Make(ProgressVisuals::ProgressSlider, true);
    control->Setup(3, 10, -1, false);
    Handler().OnBeginDrag();
    DragTo(5);
    ASSERT_TRUE(control->IsDragging());
    log->clear();
    // The release happens inside this call. The checks below run before any frame, and the
    // tracking still reports the move from 3 to 5 as 5 - 3 = 2 steps forward.
    control->SetProgressVisuals(ProgressVisuals::None);
    EXPECT_FALSE(control->IsDragging());
    EXPECT_EQ(*log, (Log{"track slider-drag 3 5 2 0", "release", "event zorv-slider_was_used"}));
    Frames(2);
    control->SetProgressVisuals(ProgressVisuals::ProgressSlider);
    control->Hide(nullptr);
    EXPECT_FALSE(Visible(view->_nextButton));
    control->Show(nullptr);

    log->clear();
    Handler().OnBeginDrag();
    DragTo(7);
    Handler().OnEndDrag();
    // One release came from switching the visuals off and one from the later, ordinary end of
    // drag; the interrupted drag adds no third.
    EXPECT_EQ(parent->Count<SliderReleaseEventArgument>(), 2);
    EXPECT_EQ(log->back(), "event zorv-slider_was_used");
}

// A repeating button makes Hide keep the bar, but HideImmediate goes through regardless. A slider
// drag, in contrast, holds back both.
TEST_F(Control, HideImmediateDuringARepeatHidesAndCallsBack)
{
    Make(ProgressVisuals::ProgressSlider, true);
    control->Setup(3, 10, -1, false);
    view->_nextButton->OnRepeat.Invoke();
    int calls = 0;
    control->HideImmediate([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(Visible(view->_previousButton));
    EXPECT_FALSE(Visible(view->_sliderControl));
    // Show brings everything back (with the fade-in).
    view->_nextButton->OnRepeatStopped.Invoke();
    control->ShowImmediate([&] { ++calls; });
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(Visible(view->_previousButton));
    // The callback has already run while the fade-in is still going on, so it marks the start of
    // showing and not its end.
    EXPECT_TRUE(view->_previousButton->GetComponent<ElementShowHideTween>()->IsAnimating());
}

TEST_F(Control, AHoldEndedWhileTheButtonFadesInOrTheViewIsOffLetsTheBarHideAgain)
{
    // Held through a hide and a show, the finger lifts while the button still fades in; or the
    // view is switched off while the button is held. Either way the hold has ended, and a later
    // hide is not refused for it.
    for (bool switchOff : {false, true})
    {
        SCOPED_TRACE(switchOff ? "view switched off" : "released while fading in");
        Make(ProgressVisuals::ProgressSlider, true);
        control->Setup(3, 10, -1, false);
        Frames(60);
        Engine::PointerEventData pointer;
        // A real press is used instead of invoking the repeat event, so the button itself times
        // the hold. 60 frames of 1/60 s give it one second to start repeating.
        view->_nextButton->OnPointerDown(pointer);
        Frames(60);
        ASSERT_GE(parent->Count<NextButtonRepeatEventArgument>(), 1);
        if (switchOff)
        {
            view->gameObject()->SetActive(false);
            Frames(2);
            view->gameObject()->SetActive(true);
        }
        else
        {
            // The bar is hidden and shown while the pointer is still down, so the lift below
            // reaches a button in the middle of its fade-in.
            control->HideImmediate(nullptr);
            control->Show(nullptr);
            ASSERT_TRUE(view->_nextButton->GetComponent<ElementShowHideTween>()->IsAnimating());
            view->_nextButton->OnPointerUp(pointer);
        }
        Frames(60);

        // If the hold were still counted, this call would keep the bar, as it does for a repeating
        // button.
        control->Hide(nullptr);
        EXPECT_FALSE(Visible(view->_nextButton));
        EXPECT_FALSE(Visible(view->_previousButton));
        control->Dispose();
        control.reset();
    }
}

TEST_F(Control, TheCompleteLookEnablesTheNextButtonAndTheEndOfAWaitEnablesItToo)
{
    Make(ProgressVisuals::ProgressSlider, true);
    control->Setup(3, 10, -1, false);
    // The button is disabled first, so the enabled state checked below can only come from the
    // change of look.
    control->SetNextButtonEnabled(false);
    control->SetNextButtonLook(NextButtonLook::Complete);
    EXPECT_EQ(view->ActiveNextButton(), view->_completedButton);
    EXPECT_TRUE(view->_completedButton->IsEnabled());
    EXPECT_FALSE(view->_nextButton->gameObject()->activeSelf());

    // The wait goes to whichever button is active, here the completed one. Ending it leaves that
    // button enabled.
    control->SetWaitOnNextButton(true);
    EXPECT_TRUE(view->_completedButton->IsWaiting());
    control->SetWaitOnNextButton(false);
    EXPECT_FALSE(view->_completedButton->IsWaiting());
    EXPECT_TRUE(view->_completedButton->IsEnabled());

    // Switching back changes which button is active and turns the other game object off, so the
    // two are not shown together.
    control->SetNextButtonLook(NextButtonLook::Classic);
    EXPECT_EQ(view->ActiveNextButton(), view->_nextButton);
    EXPECT_FALSE(view->_completedButton->gameObject()->activeSelf());
}

TEST_F(Control, TheAgentTableBuildsTheNavigationFromItsRequest)
{
    using Request = ZORVPlatform::PAC::CreateControlEventArgument<IStepNavigationControl, CreateStepNavigationOptions>;
    // The table is keyed by the request's type, made of the control interface and its options.
    // Creating a navigation that way also needs the view's type, found by its dotted full name,
    // and its template, so both are checked too.
    EXPECT_TRUE(ZORVPlatform::PAC::AgentFactory::PlatformAgents().Contains<Request>());
    EXPECT_NE(Engine::TypeRegistry::FindByFullName("ZORVPlatform.StepNavigationPresentation"), nullptr);
    EXPECT_TRUE(Engine::Resources::HasTemplate(StepNavigationPresentation::TemplatePath));
}

}  // namespace
}  // namespace StepNavigationTests
