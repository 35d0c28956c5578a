/*
 * Translates between the progress slider's float values and whole step indices. At start it
 * subscribes to the slider handler's four events and passes them on, three through plain callback
 * fields and the value change through an event. Commands go the other way, straight to the
 * handler. Without a handler, commands do nothing and queries return false or 0. The container
 * component at the end is independent of this and sizes two rectangles after their parent.
 */
#include "platform/agents/StepNavigation/SliderControl.h"

#include <cmath>

#include "engine/scene/RectTransform.h"

namespace ZORVPlatform
{

namespace
{
// Rounds down rather than toward zero: 2.9 gives 2 and -0.5 gives -1, where a bare cast would give
// 0.
int Floor(float value) { return static_cast<int>(std::floor(value)); }
}  // namespace

void SliderControl::Start()
{
    // The handler has to be assigned by now, since this is the one place where the events are
    // connected.
    if (sliderHandler == nullptr)
    {
        return;
    }
    // The drag fields are called through copies: a handler combined into one may clear the field or
    // put another in its place while the combined handler runs (the rest of it runs on).
    sliderHandler->DragStarted.Add(
        [this](float value)
        {
            if (DragStarted)
            {
                const auto dragStarted = DragStarted;
                dragStarted(Floor(value));
            }
        });
    sliderHandler->Dragged.Add(
        [this](float value)
        {
            if (Dragged)
            {
                const auto dragged = Dragged;
                dragged(Floor(value));
            }
        });
    // The final value is dropped, as `DragEnded` takes no argument.
    sliderHandler->DragEnded.Add(
        [this](float)
        {
            if (DragEnded)
            {
                const auto dragEnded = DragEnded;
                dragEnded();
            }
        });
    // Also fires during a drag when the value changes, ahead of `Dragged`, because the slider
    // moves before its handler reports the drag.
    sliderHandler->OnSliderUpdateProgress.Add([this](float value) { OnProgressChanged.Invoke(Floor(value)); });
}

void SliderControl::SetShouldUpdateSliderProgress(bool update)
{
    if (sliderHandler != nullptr)
        sliderHandler->SetUpdateSliderProgress(update);
}
// Stops at the last step: the handler ignores the call when the value is already at the maximum.
void SliderControl::AdvanceProgressByOne()
{
    if (sliderHandler != nullptr)
        sliderHandler->OnNextClick();
}
void SliderControl::ReverseProgressByOne()
{
    if (sliderHandler != nullptr)
        sliderHandler->OnPrevClick();
}
// Each pair is a step index followed by the bag number to print there. The icons are placed at the
// end of the frame, not during this call.
void SliderControl::ShowBags(std::vector<std::pair<int, int>> stepNumbers)
{
    if (sliderHandler != nullptr)
        sliderHandler->ShowBags(std::move(stepNumbers));
}
void SliderControl::HideBags()
{
    if (sliderHandler != nullptr)
        sliderHandler->HideBags();
}
void SliderControl::ShowBagsDots(std::vector<int> stepNumbers)
{
    if (sliderHandler != nullptr)
        sliderHandler->ShowBagsDots(std::move(stepNumbers));
}
void SliderControl::HideBagDots()
{
    if (sliderHandler != nullptr)
        sliderHandler->HideBagDots();
}
// Takes bag numbers, not step indices: these icons are laid out in a row of their own and not
// along the track.
void SliderControl::ShowGroupedBags(std::vector<int> bagNumbers)
{
    if (sliderHandler != nullptr)
        sliderHandler->ShowGroupedBags(std::move(bagNumbers));
}
void SliderControl::HideGroupedBags()
{
    if (sliderHandler != nullptr)
        sliderHandler->HideGroupedBags();
}
// Notifies like `SetProgressValue`, but the handler draws the move as a span from the old value,
// and adopts the new one as its base only while slider updates are on.
void SliderControl::SetSliderValue(int val)
{
    if (sliderHandler != nullptr)
        sliderHandler->SetSliderValue(val, true);
}
bool SliderControl::IsCheckmarkAtTheEnd() const
{
    return sliderHandler != nullptr && sliderHandler->IsCheckmarkAtTheEnd();
}
bool SliderControl::IsSliderAtTheEnd() const { return sliderHandler != nullptr && sliderHandler->IsSliderAtTheEnd(); }
void SliderControl::SetSliderMaxValue(int value)
{
    if (sliderHandler != nullptr)
        sliderHandler->SetSliderMaxValue(value);
}
void SliderControl::ToggleCompleteCheckmarkAtEnd(bool val)
{
    if (sliderHandler != nullptr)
        sliderHandler->ToggleCompleteCheckmarkAtEnd(val);
}
void SliderControl::SetProgressValue(int val)
{
    if (sliderHandler != nullptr)
        sliderHandler->SetSliderProgress(val, true);
}
void SliderControl::SetProgressWithoutNotify(int val)
{
    if (sliderHandler != nullptr)
        sliderHandler->SetSliderProgress(val, false);
}
// A result of 0 can mean the first step or a missing handler.
int SliderControl::GetProgressValue() const { return sliderHandler != nullptr ? sliderHandler->GetSliderProgress() : 0; }

void SliderContainerEditor::OnRectTransformDimensionsChange()
{
    auto* own = transform()->rectTransform();
    if (own == nullptr)
    {
        return;
    }
    // Read once before the children change, so both are sized from the same measurement.
    const Engine::Vector2 size = own->rect().size();
    auto copy = [&](Engine::RectTransform* child, float width)
    {
        if (child == nullptr)
        {
            return;
        }
        // Anchors go before sizes: `SetSizeWithCurrentAnchors` works out the size from the anchors
        // in force, so moving them afterwards would change the result.
        child->SetLocalScale(own->localScale());
        child->SetAnchorMax(own->anchorMax());
        child->SetAnchorMin(own->anchorMin());
        child->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Horizontal, width);
        child->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Vertical, size.y);
    };
    // The slider is 16 narrower than its background: a container of 400 by 40 gives a slider of
    // 384 by 40 over a background of 400 by 40.
    copy(slider, size.x - 16.0f);
    copy(backgroundSlider, size.x);
}

}  // namespace ZORVPlatform
