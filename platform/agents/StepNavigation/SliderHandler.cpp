/*
 * Drives the step slider: its handle image, two progress bars, the press outline and the bag icons
 * along the track. Pointer input enters through the custom slider, which forwards it to the
 * handler; the handler redraws first and then raises its own events. One bar covers the progress
 * up to the original value, and the other spans from the drag's starting value to the current one,
 * so the order in which those two values are updated and the bars drawn decides what is seen. Step
 * widths are cached and have to be recomputed before anything is positioned. Bag icons are placed
 * at the end of a frame, grouped by distance, and shown while the handle is near.
 */
#include "platform/agents/StepNavigation/SliderHandler.h"

#include <algorithm>
#include <cmath>

#include "designsystem/Effects/StylizedPanel.h"
#include "engine/math/Mathf.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Routine.h"
#include "engine/scene/tween/Tween.h"
#include "engine/scene/tween/TweenShortcuts.h"
#include "engine/scene/ui/Graphic.h"

namespace ZORVPlatform::Runtime::Agents::ProgressSlider
{

namespace
{
// This and `ShowDistance` are compared with x values from `position()`, not with anchored
// positions.
constexpr float GroupDistance = 140.0f;
constexpr float ShowDistance = 70.0f;
// Degrees around z; neighbouring icons lean to opposite sides.
constexpr float Tilt = 5.5f;

Engine::RectTransform* RectOf(Engine::GameObject* go)
{
    return go != nullptr ? go->transform()->rectTransform() : nullptr;
}

// Accepts null, so callers needn't check whether a bar was assigned.
void SetWidth(Engine::RectTransform* rect, float width)
{
    if (rect != nullptr)
    {
        rect->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Horizontal, width);
    }
}

void RotateZ(Engine::Transform* t, float degrees) { t->SetLocalEulerAngles({0.0f, 0.0f, degrees}); }
}  // namespace

// ---- SliderCustom -------------------------------------------------------------------------------

void SliderCustom::OnPointerDown(Engine::PointerEventData& /*eventData*/)
{
    // Press and release are forwarded without running the base slider's own handling, so what a
    // press changes is up to the handler.
    if (handler != nullptr)
    {
        handler->OnPressDown();
    }
}

void SliderCustom::OnPointerUp(Engine::PointerEventData& /*eventData*/)
{
    if (handler != nullptr)
    {
        handler->OnPressRelease();
    }
}

void SliderCustom::OnBeginDrag(Engine::PointerEventData& /*eventData*/)
{
    if (handler != nullptr)
    {
        handler->OnBeginDrag();
    }
}

void SliderCustom::OnDrag(Engine::PointerEventData& eventData)
{
    // The base moves the value first; the handler then redraws and reports with the new value.
    Engine::Slider::OnDrag(eventData);
    if (handler != nullptr)
    {
        handler->OnDrag();
    }
}

void SliderCustom::OnEndDrag(Engine::PointerEventData& /*eventData*/)
{
    if (handler != nullptr)
    {
        handler->OnEndDrag();
    }
}

void SliderCustom::OnCloned(const Engine::CloneMap& map)
{
    Engine::Slider::OnCloned(map);
    map.Remap(handler);
}

// ---- SliderUIBagIcon ----------------------------------------------------------------------------

void SliderUIBagIcon::SetBagText(const std::string& text)
{
    if (BagText != nullptr)
    {
        BagText->SetText(text);
    }
}

// Without a label this returns an empty string, the same as for a label that was blanked.
std::string SliderUIBagIcon::GetBagText() const { return BagText != nullptr ? BagText->text() : std::string(); }

void SliderUIBagIcon::OnCloned(const Engine::CloneMap& map)
{
    map.Remap(BagText);
    map.Remap(BagImage);
}

// ---- SliderHandler ------------------------------------------------------------------------------

SliderHandler::SliderHandler(const SliderHandler& other)
    : Engine::Component(other),
      slider(other.slider),
      sliderDragBackground(other.sliderDragBackground),
      sliderOriginalFill(other.sliderOriginalFill),
      sliderClickBackground(other.sliderClickBackground),
      sliderFillAreaContainer(other.sliderFillAreaContainer),
      bagsGroupedContainer(other.bagsGroupedContainer),
      bagDotsContainer(other.bagDotsContainer),
      bagContainer(other.bagContainer),
      bagIconTemplet(other.bagIconTemplet),
      bagDotTemplet(other.bagDotTemplet),
      handleVexoSprite(other.handleVexoSprite),
      handleCheckmarkSprite(other.handleCheckmarkSprite),
      sliderHandler(other.sliderHandler),
      sliderOutlineBackground(other.sliderOutlineBackground),
      updateSliderValue(other.updateSliderValue)
{
}

// The copy constructor brought over the template references but not the placed icons, the value
// listener or the drag values, so a copy starts without them. This step points the references at
// the copy's own objects; the two handle sprites aren't remapped and stay shared.
void SliderHandler::OnCloned(const Engine::CloneMap& map)
{
    map.Remap(slider);
    map.Remap(sliderDragBackground);
    map.Remap(sliderOriginalFill);
    map.Remap(sliderClickBackground);
    map.Remap(sliderFillAreaContainer);
    map.Remap(bagsGroupedContainer);
    map.Remap(bagDotsContainer);
    map.Remap(bagContainer);
    map.Remap(sliderHandler);
    map.Remap(sliderOutlineBackground);
    // The icon and dot templates stay the stored ones when they lie outside the copy.
    map.Remap(bagIconTemplet);
    map.Remap(bagDotTemplet);
}

float SliderHandler::Value() const { return slider != nullptr ? slider->value() : 0.0f; }
float SliderHandler::Maximum() const { return slider != nullptr ? slider->maxValue() : 0.0f; }

void SliderHandler::RecomputeWidths()
{
    // A track 300 wide with a maximum of 12 gives 25 per step. Without a slider both cached values
    // become 0.
    auto* rect = slider != nullptr ? slider->transform()->rectTransform() : nullptr;
    _sliderMaxWidth = rect != nullptr ? rect->rect().width : 0.0f;
    // A slider of a single step (maximum 0) has no width per step.
    const float maximum = Maximum();
    _sliderStepValue = maximum > 0.0f ? _sliderMaxWidth / maximum : 0.0f;
}

void SliderHandler::Start()
{
    // From here on a resize or a new maximum redraws the bars; before this the starting values
    // they are drawn from aren't set.
    _hasStarted = true;
    SetWidth(sliderDragBackground, 0.0f);
    SetWidth(sliderClickBackground, 0.0f);
    RecomputeWidths();
    const float value = Value();
    if (sliderDragBackground != nullptr)
    {
        sliderDragBackground->SetAnchoredPosition({_sliderStepValue * value, sliderDragBackground->anchoredPosition().y});
    }
    SetWidth(sliderClickBackground, _sliderStepValue * value);
    // Equal starting values mean that no drag is in progress, so the drag bar has nothing to span.
    _sliderStarDragValue = value;
    _sliderOriginalValue = value;
    if (slider != nullptr)
    {
        _valueListener = slider->onValueChanged.AddListener([this](float v) { OnSliderValueChanged(v); });
    }
    // The refresh compares positions of the handle and the icons, so it waits until the end of the
    // frame. The handler is passed as a parameter because a capture would be lost with the lambda
    // when `Start` returns.
    auto refresh = [](SliderHandler* self) -> Engine::Routine
    {
        co_yield Engine::WaitForEndOfFrame{};
        self->RefreshBagIcons();
    };
    StartCoroutine(refresh(this));
}

void SliderHandler::UpdateHandleImage(float value)
{
    if (sliderHandler == nullptr)
    {
        return;
    }
    if (auto* image = sliderHandler->GetComponent<Engine::Image>())
    {
        // The checkmark needs both the handle at the maximum and the flag from
        // `ToggleCompleteCheckmarkAtEnd`. The comparison is approximate because slider values are
        // floats.
        const bool atEnd = Engine::Mathf::Approximately(value, Maximum()) && _showCheckmarkEnd;
        image->sprite = atEnd ? handleCheckmarkSprite : handleVexoSprite;
        // The sprite is assigned as a plain field, so the image has to be told to rebuild.
        image->SetVerticesDirty();
    }
}

void SliderHandler::OnSliderValueChanged(float value)
{
    // The slider's own visuals come before the event, so listeners find the handle and icons up to
    // date. A silent set doesn't pass through here, which is why the setters update the handle
    // image themselves.
    UpdateHandleImage(value);
    RefreshBagIcons();
    OnSliderUpdateProgress.Invoke(value);
}

void SliderHandler::UpdateOnSliderDrag()
{
    RecomputeWidths();
    const float v = Value();
    const float s = _sliderStarDragValue;
    const float o = _sliderOriginalValue;
    float extra = 0.0f;
    const float rightOffset = sliderOriginalFill != nullptr ? sliderOriginalFill->offsetMax().x : 0.0f;
    if (sliderDragBackground != nullptr)
    {
        // Moving back from the start turns the drag bar around y, so it extends left from its
        // anchor, and puts it on top. Moving forward keeps it unturned with the progress bar on
        // top.
        if (s > v)
        {
            sliderDragBackground->SetLocalEulerAngles({0.0f, 180.0f, 0.0f});
            sliderDragBackground->SetAsLastSibling();
        }
        else
        {
            sliderDragBackground->SetLocalEulerAngles({0.0f, 0.0f, 0.0f});
            // Added in the forward case alone. With a right offset of -5, 25 per step and an
            // original value of 6, the progress bar is 150 - 10 = 140 wide; in the backward case
            // it keeps the full 150.
            extra = 2.0f * rightOffset;
            if (sliderClickBackground != nullptr)
            {
                sliderClickBackground->SetAsLastSibling();
            }
        }
        // The width is a plain distance, as the rotation above carries the direction: from step 6
        // to step 4 at 25 per step it is 50.
        SetWidth(sliderDragBackground, std::fabs(_sliderStepValue * v - _sliderStepValue * s));
    }
    if (sliderClickBackground != nullptr)
    {
        // Capped at the track's width so that the bar can't run past the end.
        const float width = std::min(_sliderMaxWidth, extra + _sliderStepValue * o);
        SetWidth(sliderClickBackground, width);
        sliderClickBackground->gameObject()->SetActive(width != 0.0f);
    }
}

// Draws first and adopts the value afterwards, so the step just made stays visible as a span.
// Going from 4 to 6 through `SetSliderValue`, the drag bar starts at 4 and covers two steps, and
// only then does the starting value move on.
void SliderHandler::UpdateOnSliderMoveDone()
{
    const float rightOffset = sliderOriginalFill != nullptr ? sliderOriginalFill->offsetMax().x : 0.0f;
    if (sliderDragBackground != nullptr)
    {
        sliderDragBackground->SetAnchoredPosition(
            {_sliderStepValue * _sliderStarDragValue - rightOffset + 1.0f, sliderDragBackground->anchoredPosition().y});
    }
    UpdateOnSliderDrag();
    // With `updateSliderValue` off the original value stays put, so the next drag is measured from
    // the last accepted value and not from the handle.
    if (updateSliderValue)
    {
        _sliderOriginalValue = Value();
    }
    _sliderStarDragValue = _sliderOriginalValue;
}

// Adopts the value before drawing, the reverse of `UpdateOnSliderMoveDone`. When the original
// value equals the current one, the drag bar shrinks to no width.
void SliderHandler::UpdateBothSlidersPosition()
{
    if (updateSliderValue)
    {
        _sliderOriginalValue = Value();
    }
    _sliderStarDragValue = _sliderOriginalValue;
    RedrawBars();
}

void SliderHandler::OnRectTransformDimensionsChange()
{
    // A slider fitted to another width draws its bars again at the new step width.
    if (_hasStarted)
    {
        RedrawBars();
    }
}

// Draws from the stored values without changing them, so a resize in the middle of a drag keeps
// its span. Widths are recomputed first because the bar's position depends on the step width.
void SliderHandler::RedrawBars()
{
    RecomputeWidths();
    const float rightOffset = sliderOriginalFill != nullptr ? sliderOriginalFill->offsetMax().x : 0.0f;
    if (sliderDragBackground != nullptr)
    {
        sliderDragBackground->SetAnchoredPosition(
            {_sliderStarDragValue * _sliderStepValue - rightOffset + 1.0f, sliderDragBackground->anchoredPosition().y});
    }
    UpdateOnSliderDrag();
}

void SliderHandler::UpdateOnSliderDragDone()
{
    // Redrawn at once: the bars would otherwise keep spanning the finished drag until the next
    // value change (a release on the value the drag reached changes nothing else).
    UpdateBothSlidersPosition();
}

void SliderHandler::ToggleCompleteCheckmarkAtEnd(bool val)
{
    // Kept even when there is no handle to repaint, since later value changes read it.
    _showCheckmarkEnd = val;
    if (sliderHandler == nullptr)
    {
        return;
    }
    if (auto* image = sliderHandler->GetComponent<Engine::Image>())
    {
        image->sprite = val ? handleCheckmarkSprite : handleVexoSprite;
        image->SetVerticesDirty();
    }
}

void SliderHandler::SetSliderMaxValue(int value)
{
    if (slider == nullptr)
    {
        return;
    }
    // The value is the last index, not a count: 12 allows the positions 0 to 12. It is set first
    // because the handle image below is chosen by comparing with the maximum.
    slider->SetMaxValue(static_cast<float>(value));
    // A new range may end at the handle's step, or no longer end there.
    UpdateHandleImage(Value());
    // A new range changes the width of a step and may pull the value to its end: the bars are
    // drawn again, as after a set progress.
    if (_hasStarted)
    {
        UpdateBothSlidersPosition();
    }
}

// With a maximum of 0 the slider is at its end from the start.
bool SliderHandler::IsSliderAtTheEnd() const { return Engine::Mathf::Approximately(Value(), Maximum()); }

int SliderHandler::GetSliderProgress() const { return static_cast<int>(std::floor(Value())); }

void SliderHandler::SetSliderValue(int val, bool notifyListeners)
{
    const float v = static_cast<float>(val);
    // With a maximum of 12 and the handle at 5, the values -1, 13 and 5 are all ignored: no event
    // and no redraw. Out-of-range values are dropped, not clamped.
    if (slider == nullptr || val < 0 || v > Maximum() || Engine::Mathf::Approximately(v, Value()))
    {
        return;
    }
    notifyListeners ? slider->SetValue(v) : slider->SetValueWithoutNotify(v);
    // Needed for the silent path, which skips the value listener; after a notifying set it repeats
    // the same choice.
    UpdateHandleImage(v);
    UpdateOnSliderMoveDone();
}

void SliderHandler::SetSliderProgress(int val, bool notifyListeners)
{
    const float v = static_cast<float>(val);
    if (slider == nullptr || val < 0 || v > Maximum() || Engine::Mathf::Approximately(v, Value()))
    {
        return;
    }
    notifyListeners ? slider->SetValue(v) : slider->SetValueWithoutNotify(v);
    // Unlike `SetSliderValue`, this adopts the value even with `updateSliderValue` off, so the
    // bars close up on the new step and show no span.
    _sliderOriginalValue = Value();
    UpdateHandleImage(_sliderOriginalValue);
    UpdateBothSlidersPosition();
}

void SliderHandler::OnNextClick()
{
    if (slider == nullptr || Engine::Mathf::Approximately(Value(), Maximum()))
    {
        return;
    }
    slider->SetValue(Value() + 1.0f);
    // The original value is adopted before drawing but the drag's start is not. From 4 to 5 the
    // progress bar reaches 5 while the drag bar still marks the step from 4.
    _sliderOriginalValue = Value();
    UpdateOnSliderMoveDone();
}

void SliderHandler::OnPrevClick()
{
    // Checked against the slider's own minimum, so a click at the start raises no event.
    if (slider == nullptr || Engine::Mathf::Approximately(Value(), slider->minValue()))
    {
        return;
    }
    slider->SetValue(Value() - 1.0f);
    _sliderOriginalValue = Value();
    UpdateOnSliderMoveDone();
}

void SliderHandler::OnBeginDrag()
{
    // Sets the starting value for the coming drag before the listeners hear of it.
    UpdateOnSliderMoveDone();
    DragStarted.Invoke(Value());
}

void SliderHandler::OnDrag()
{
    UpdateOnSliderDrag();
    Dragged.Invoke(Value());
}

void SliderHandler::OnEndDrag()
{
    // The bars are settled first, so a listener that moves the slider in response isn't overdrawn
    // afterwards.
    UpdateOnSliderDragDone();
    DragEnded.Invoke(Value());
}

void SliderHandler::OnPressDown()
{
    // A second finger on the slider presses it again before the first lifts: the outline is
    // already pressed, and only one release will shrink it back.
    if (_pressed)
    {
        return;
    }
    _pressed = true;
    if (auto* rect = RectOf(sliderOutlineBackground))
    {
        // The width grows relative to its present size while the height is set outright. The
        // release subtracts the same 8, so the two amounts have to stay equal: 100 becomes 108 and
        // returns to 100.
        rect->SetSizeDelta({rect->sizeDelta().x + 8.0f, 40.0f});
        if (auto* panel = sliderOutlineBackground->GetComponent<Mosskit::Effects::StylizedPanel>())
        {
            panel->SetRounding(Mosskit::Foundation::BorderRadius::Md);
        }
    }
}

void SliderHandler::OnPressRelease()
{
    // Only a press shrinks back: a release that still arrives after the slider was switched off
    // and on again finds the outline at its normal size already.
    if (!_pressed)
    {
        return;
    }
    _pressed = false;
    if (auto* rect = RectOf(sliderOutlineBackground))
    {
        rect->SetSizeDelta({rect->sizeDelta().x - 8.0f, _sliderBackgroundNormalSize});
        if (auto* panel = sliderOutlineBackground->GetComponent<Mosskit::Effects::StylizedPanel>())
        {
            panel->SetRounding(Mosskit::Foundation::BorderRadius::Sm);
        }
    }
}

void SliderHandler::OnDisable()
{
    // The finger may lift while the slider is off (with its view, say), and then its release
    // never arrives: the outline would keep the pressed size, and each later press would grow it.
    OnPressRelease();
}

// Gives an icon's x along the track. It relies on the cached step width, so callers run
// `RecomputeWidths` first.
float SliderHandler::TrackPosition(int n) const
{
    const float r = sliderFillAreaContainer != nullptr ? sliderFillAreaContainer->offsetMax().x : 0.0f;
    const float l = sliderFillAreaContainer != nullptr ? sliderFillAreaContainer->offsetMin().x : 0.0f;
    const float maximum = Maximum();
    if (n == 0 || maximum <= 0.0f)
    {
        return std::fabs(r - l);
    }
    const float nf = static_cast<float>(n);
    // The inset fades out as the step offset grows. With a right offset of -10, 25 per step and a
    // maximum of 12, step 6 lies at 0.5 * 10 + 150 = 155 and step 12 at 0 + 300 = 300.
    return (1.0f - nf / maximum) * std::fabs(r) + _sliderStepValue * nf;
}

Engine::GameObject* SliderHandler::MakeIcon(Engine::GameObject* container)
{
    Engine::GameObject* icon = Engine::Instantiate(bagIconTemplet, container->transform());
    // The copy is switched on explicitly, so it doesn't matter whether the template is kept
    // inactive.
    icon->SetActive(true);
    return icon;
}

void SliderHandler::ShowBags(std::vector<std::pair<int, int>> stepAndBagNumbers)
{
    // The handler and the pairs are parameters, so the coroutine's frame holds them across the
    // wait and the reference given to `PlaceBags` stays valid.
    auto routine = [](SliderHandler* self, std::vector<std::pair<int, int>> pairs) -> Engine::Routine
    {
        co_yield Engine::WaitForEndOfFrame{};
        self->PlaceBags(pairs);
    };
    StartCoroutine(routine(this, std::move(stepAndBagNumbers)));
}

// Adds icons to those already placed and then groups all of them anew. Pairs should come in track
// order, since grouping compares each icon with the next one in the list.
void SliderHandler::PlaceBags(const std::vector<std::pair<int, int>>& pairs)
{
    if (bagContainer == nullptr || bagIconTemplet == nullptr)
    {
        return;
    }
    bagContainer->SetActive(true);
    RecomputeWidths();
    float sign = -1.0f;
    for (const auto& [step, bag] : pairs)
    {
        Engine::GameObject* icon = MakeIcon(bagContainer);
        auto* rect = RectOf(icon);
        rect->SetAnchoredPosition({TrackPosition(step), 0.0f});
        if (auto* label = icon->GetComponent<SliderUIBagIcon>())
        {
            label->SetBagText(std::to_string(bag));
        }
        // Placed hidden; the refresh at the end reveals the groups near the handle.
        icon->SetActive(false);
        _addedSliderBags.push_back(icon->transform());
        RotateZ(icon->transform(), sign * Tilt);
        sign = -sign;
        icon->transform()->SetAsFirstSibling();
    }
    // Icons closer than the group distance to the one before form a group.
    _bagGroups.clear();
    if (_addedSliderBags.empty())
    {
        return;
    }
    // Opens the first group, so `back()` is valid throughout the loop.
    _bagGroups.emplace_back();
    for (std::size_t i = 0; i + 1 < _addedSliderBags.size(); ++i)
    {
        const float x = _addedSliderBags[i]->position().x;
        // Stores x before the icons are spread or stacked below, so `RefreshBagIcons` keeps
        // measuring from the original place on the track.
        _bagGroups.back().emplace_back(_addedSliderBags[i]->gameObject(), x);
        // Icons at 100, 200 and 400 form {100, 200} and {400}; a gap of exactly 140 also splits.
        // As just neighbours are compared, a whole group may be wider than 140.
        if (!(std::fabs(_addedSliderBags[i + 1]->position().x - x) < GroupDistance))
        {
            _bagGroups.emplace_back();
        }
    }
    // The last icon has no successor to compare with, so it joins the open group here.
    Engine::Transform* last = _addedSliderBags.back();
    _bagGroups.back().emplace_back(last->gameObject(), last->position().x);

    for (auto& group : _bagGroups)
    {
        if (group.size() >= 4)
        {
            // Four or more icons collapse into a fanned stack around their average position, each
            // 8 further right and 6 degrees further round: 5.5, -0.5, -6.5 and so on.
            Engine::Vector2 average{0.0f, 0.0f};
            for (auto& [icon, x] : group)
            {
                average = average + RectOf(icon)->anchoredPosition();
            }
            average = average / static_cast<float>(group.size());
            std::string lastLabel;
            for (std::size_t k = 0; k < group.size(); ++k)
            {
                Engine::GameObject* icon = group[k].first;
                const float kf = static_cast<float>(k);
                RectOf(icon)->SetAnchoredPosition({average.x + 8.0f * kf, average.y});
                RotateZ(icon->transform(), Tilt - 6.0f * kf);
                auto* label = icon->GetComponent<SliderUIBagIcon>();
                if (k >= 1 && label != nullptr)
                {
                    // Read before it is blanked; after the loop it holds the text of the last
                    // label. Bags 3, 4, 5 and 6 end up as one label "3-6" on the first icon.
                    lastLabel = label->GetBagText();
                    label->SetBagText("");
                }
                // From the fourth icon on the image is switched off, so the stack shows three
                // however large the group is.
                if (k >= 3 && label != nullptr && label->BagImage != nullptr)
                {
                    label->BagImage->SetEnabled(false);
                }
            }
            if (auto* first = group.front().first->GetComponent<SliderUIBagIcon>())
            {
                first->SetBagText(first->GetBagText() + "-" + lastLabel);
            }
        }
        else if (group.size() >= 2)
        {
            // Two or three icons are spread around the second, which stays put: 300, 360 and 420
            // become 220, 360 and 500.
            Engine::Transform* second = group[1].first->transform();
            const Engine::Vector3 p = second->position();
            group[0].first->transform()->SetPosition({p.x - GroupDistance, p.y, p.z});
            if (group.size() == 3)
            {
                group[2].first->transform()->SetPosition({p.x + GroupDistance, p.y, p.z});
            }
        }
    }
    RefreshBagIcons();
}

void SliderHandler::RefreshBagIcons()
{
    if (_addedSliderBags.empty() || sliderHandler == nullptr)
    {
        return;
    }
    const float handleX = sliderHandler->transform()->position().x;
    for (auto& group : _bagGroups)
    {
        // One near icon reveals its whole group. With stored positions 300 and 360, a handle at
        // 240 is 60 from the first, so both appear.
        const bool near = std::any_of(group.begin(), group.end(),
                                      [&](const PlacedIcon& icon) { return std::fabs(handleX - icon.second) < ShowDistance; });
        for (auto& [icon, x] : group)
        {
            // An icon still shrinking away counts as hidden: the handle may come back before it
            // is switched off.
            const bool shown = icon->activeSelf() && !_iconsPoppingOut->contains(icon);
            if (near && !shown)
            {
                icon->SetActive(true);
                ShowBagsAnimation(*icon);
            }
            else if (!near && shown)
            {
                HideBagsAnimation(*icon);
            }
        }
    }
}

void SliderHandler::ShowBagsAnimation(Engine::GameObject& icon)
{
    auto* rect = RectOf(&icon);
    // Killed without completing: the callback of a shrink still under way would switch the icon
    // off again. As that callback no longer runs, the icon is taken out of the set by hand.
    Engine::Tweens::Kill(rect);
    _iconsPoppingOut->erase(&icon);
    // The present position serves as the resting place, which holds because shrinking changes just
    // the scale and `HideBagsAnimation` completes an unfinished rise first.
    const Engine::Vector2 rest = rect->anchoredPosition();
    rect->SetLocalScale({0.0f, 0.0f, 0.0f});
    rect->SetAnchoredPosition({rest.x, rest.y - rect->rect().height * 0.5f});
    // Each motion carries the bounce itself: a sequence plays its timeline linearly.
    auto grow = Engine::DOScale(rect, 1.0f, 0.25f);
    grow->SetEase(Engine::Ease::OutBounce);
    auto rise = Engine::DOAnchorPos(rect, rest, 0.25f);
    rise->SetEase(Engine::Ease::OutBounce);
    auto sequence = Engine::Tweens::NewSequence();
    sequence->Append(grow);
    sequence->Join(rise);
    // Makes the rectangle the sequence's target, so the kills by rectangle find it.
    sequence->SetTarget(rect);
}

void SliderHandler::HideBagsAnimation(Engine::GameObject& icon)
{
    auto* rect = RectOf(&icon);
    // Completing puts a half-risen icon at its resting place. Stopped midway it would stay low,
    // and the next showing would take that as its place and sink further.
    Engine::Tweens::Kill(rect, true);
    rect->SetLocalScale({1.0f, 1.0f, 1.0f});
    auto scale = Engine::DOScale(rect, 0.0f, 0.1f);
    scale->SetEase(Engine::Ease::Linear);
    Engine::GameObject* target = &icon;
    _iconsPoppingOut->insert(target);
    // The callback captures the icon and the set's pointer, not the handler, and switches the icon
    // off once it has shrunk to nothing.
    scale->OnComplete(
        [target, poppingOut = _iconsPoppingOut]
        {
            poppingOut->erase(target);
            target->SetActive(false);
        });
}

void SliderHandler::HideBags()
{
    // The icons are forgotten with their objects, so later refreshes and placements never reach
    // a destroyed icon.
    for (Engine::Transform* icon : _addedSliderBags)
    {
        Engine::Tweens::Kill(icon);
    }
    _addedSliderBags.clear();
    _bagGroups.clear();
    _iconsPoppingOut->clear();
    ClearContainer(bagContainer);
}

void SliderHandler::ShowBagsDots(std::vector<int> stepNumbers)
{
    auto routine = [](SliderHandler* self, std::vector<int> steps) -> Engine::Routine
    {
        co_yield Engine::WaitForEndOfFrame{};
        self->PlaceDots(steps);
    };
    StartCoroutine(routine(this, std::move(stepNumbers)));
}

// Dots are neither grouped nor tracked: they stay visible whatever the handle does, and
// `HideBagDots` finds them as children of the container.
void SliderHandler::PlaceDots(const std::vector<int>& stepNumbers)
{
    if (bagDotsContainer == nullptr || bagDotTemplet == nullptr)
    {
        return;
    }
    bagDotsContainer->SetActive(true);
    RecomputeWidths();
    for (int step : stepNumbers)
    {
        Engine::GameObject* dot = Engine::Instantiate(bagDotTemplet, bagDotsContainer->transform());
        dot->SetActive(true);
        RectOf(dot)->SetAnchoredPosition({TrackPosition(step), 0.0f});
    }
}

void SliderHandler::HideBagDots() { ClearContainer(bagDotsContainer); }

void SliderHandler::ShowGroupedBags(std::vector<int> bagNumbers)
{
    if (bagsGroupedContainer == nullptr || bagIconTemplet == nullptr)
    {
        return;
    }
    bagsGroupedContainer->SetActive(true);
    // A run is found by comparing each number with the one before, so the order matters. The
    // vector was passed by value, and the caller's list keeps its order.
    std::sort(bagNumbers.begin(), bagNumbers.end());
    // Runs of consecutive numbers; runs of up to four become single numbers.
    std::vector<std::vector<int>> runs;
    for (int n : bagNumbers)
    {
        // Counted one wider: a bag numbered the largest int has no next number.
        if (runs.empty() || static_cast<long long>(runs.back().back()) + 1 != n)
        {
            runs.emplace_back();
        }
        runs.back().push_back(n);
    }
    std::vector<std::vector<int>> groups;
    for (auto& run : runs)
    {
        // A run such as 1, 2, 3 becomes three single icons, while 1 to 6 stays one group labelled
        // "1-6".
        if (run.size() <= 4)
        {
            for (int n : run)
            {
                groups.push_back({n});
            }
        }
        else
        {
            groups.push_back(run);
        }
    }
    // Running x for the row. A single icon advances it by 8 + 40 and a range by 3 * 8 + 50. For
    // the groups {1}, {2} and {5..9} the icons stand at 50 and 98, then 156, 164 and 172, where
    // the range got the extra 10 for following a single.
    float x = 50.0f;
    float sign = -1.0f;
    std::vector<Engine::GameObject*> made;
    for (std::size_t g = 0; g < groups.size(); ++g)
    {
        const auto& group = groups[g];
        const bool single = group.size() == 1;
        // A range is drawn as a stack of three whatever its length, with the text on the first
        // icon.
        const int icons = single ? 1 : 3;
        Engine::GameObject* first = nullptr;
        for (int i = 0; i < icons; ++i)
        {
            if (i == 0 && !single && g >= 2 && groups[g - 1].size() == 1)
            {
                x += 10.0f;
            }
            Engine::GameObject* icon = MakeIcon(bagsGroupedContainer);
            RectOf(icon)->SetAnchoredPosition({x, 0.0f});
            if (i == 0)
            {
                RotateZ(icon->transform(), Tilt);
                first = icon;
            }
            else
            {
                if (auto* label = icon->GetComponent<SliderUIBagIcon>())
                {
                    label->SetBagText("");
                }
                RotateZ(icon->transform(), Tilt - 6.0f * static_cast<float>(i));
            }
            icon->transform()->SetAsFirstSibling();
            made.push_back(icon);
            x += 8.0f;
        }
        auto* label = first->GetComponent<SliderUIBagIcon>();
        if (!single)
        {
            if (label != nullptr)
            {
                label->SetBagText(std::to_string(group.front()) + "-" + std::to_string(group.back()));
            }
            x += 50.0f;
            // After a range the alternation starts over: the next single keeps its 5.5 tilt, and
            // the one after it leans to -5.5.
            sign = -1.0f;
        }
        else
        {
            if (label != nullptr)
            {
                label->SetBagText(std::to_string(group.front()));
            }
            x += 40.0f;
            // Only a single that follows another single is tilted again, which gives 5.5, -5.5,
            // 5.5 along a row of them.
            if (g > 0 && groups[g - 1].size() == 1)
            {
                RotateZ(first->transform(), sign * Tilt);
                sign = -sign;
            }
        }
    }
    for (Engine::GameObject* icon : made)
    {
        Engine::Transform* t = icon->transform();
        // Read in a separate loop, once the tilts are final, because the wiggle has to return to
        // this angle. At 5.5 it waits a second and then swings to 15.5, -4.5, 15.5 and back to
        // 5.5.
        const float z = t->localEulerAngles().z;
        auto wiggle = Engine::Tweens::NewSequence();
        wiggle->AppendInterval(1.0f);
        wiggle->Append(Engine::DOLocalRotate(t, {0.0f, 0.0f, z + 10.0f}, 0.1f));
        wiggle->Append(Engine::DOLocalRotate(t, {0.0f, 0.0f, z - 10.0f}, 0.2f));
        wiggle->Append(Engine::DOLocalRotate(t, {0.0f, 0.0f, z + 10.0f}, 0.2f));
        wiggle->Append(Engine::DOLocalRotate(t, {0.0f, 0.0f, z}, 0.1f));
        wiggle->SetEase(Engine::Ease::InOutCubic);
        // The target is what lets `HideGroupedBags` stop the wiggle.
        wiggle->SetTarget(t);
    }
}

void SliderHandler::HideGroupedBags()
{
    if (bagsGroupedContainer != nullptr)
    {
        // These icons aren't in the handler's own lists, so they are reached through the
        // container, and their tweens are stopped before the objects are destroyed.
        for (int i = 0; i < bagsGroupedContainer->childCount(); ++i)
        {
            Engine::Tweens::Kill(bagsGroupedContainer->GetChild(i)->transform());
        }
    }
    ClearContainer(bagsGroupedContainer);
}

void SliderHandler::ClearContainer(Engine::GameObject* container)
{
    if (container == nullptr)
    {
        return;
    }
    container->SetActive(false);
    // Runs from the last child to the first, so the remaining indices stay right even if a child
    // leaves the list as it is destroyed.
    for (int i = container->childCount() - 1; i >= 0; --i)
    {
        Engine::Destroy(container->GetChild(i));
    }
}

}  // namespace ZORVPlatform::Runtime::Agents::ProgressSlider
