#include "engine/scene/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/RectTransformUtility.h"

namespace Engine
{

namespace
{
Vector2 ToLocal(const RectTransform* rect, Vector2 screen)
{
    Vector3 p = rect->InverseTransformPoint(Vector3(screen.x, screen.y, 0.0f));
    return Vector2(p.x, p.y);
}

struct Bounds2
{
    Vector2 min;
    Vector2 max;
    Vector2 size() const { return max - min; }
};

Bounds2 BoundsIn(const RectTransform* space, const RectTransform* rect)
{
    auto corners = rect->GetWorldCorners();
    Bounds2 b{Vector2(1e30f, 1e30f), Vector2(-1e30f, -1e30f)};
    for (const Vector3& c : corners)
    {
        Vector3 local = space->InverseTransformPoint(c);
        b.min = Vector2::Min(b.min, Vector2(local.x, local.y));
        b.max = Vector2::Max(b.max, Vector2(local.x, local.y));
    }
    return b;
}

/// Lets a group switch its toggles off while it lives, and gives the group its own rule back
/// after, also when a listener of a switched toggle throws.
class SwitchOffAllowed
{
public:
    explicit SwitchOffAllowed(bool& flag) : _flag(flag), _saved(flag) { _flag = true; }
    ~SwitchOffAllowed() { _flag = _saved; }
    SwitchOffAllowed(const SwitchOffAllowed&) = delete;
    SwitchOffAllowed& operator=(const SwitchOffAllowed&) = delete;

private:
    bool& _flag;
    bool _saved;
};

float RubberDelta(float overStretching, float viewSize)
{
    if (viewSize <= 0.0f)
    {
        return 0.0f;
    }
    return (1.0f - 1.0f / (std::fabs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize *
           (overStretching < 0.0f ? -1.0f : 1.0f);
}
}  // namespace

// ---------------------------------------------------------------- selectable

void Selectable::SetInteractable(bool value)
{
    _interactable = value;
    if (!value)
    {
        _pressed = false;
    }
}

bool Selectable::IsInteractable() const
{
    return _interactable && CanvasGroup::IsInteractable(gameObject());
}

Selectable::SelectionState Selectable::currentSelectionState() const
{
    if (!IsInteractable())
    {
        return SelectionState::Disabled;
    }
    if (_pressed)
    {
        return SelectionState::Pressed;
    }
    if (_hovered)
    {
        return SelectionState::Highlighted;
    }
    return SelectionState::Normal;
}

Color Selectable::CurrentTint() const
{
    Color c = colors.normalColor;
    switch (currentSelectionState())
    {
        case SelectionState::Normal:
            c = colors.normalColor;
            break;
        case SelectionState::Highlighted:
            c = colors.highlightedColor;
            break;
        case SelectionState::Pressed:
            c = colors.pressedColor;
            break;
        case SelectionState::Selected:
            c = colors.selectedColor;
            break;
        case SelectionState::Disabled:
            c = colors.disabledColor;
            break;
    }
    return c * colors.colorMultiplier;
}

void Selectable::OnPointerDown(PointerEventData& /*eventData*/)
{
    if (IsInteractable())
    {
        _pressed = true;
    }
}

void Selectable::OnPointerUp(PointerEventData& /*eventData*/)
{
    _pressed = false;
}

void Selectable::OnPointerEnter(PointerEventData& /*eventData*/)
{
    _hovered = true;
}

void Selectable::OnPointerExit(PointerEventData& /*eventData*/)
{
    _hovered = false;
}

void Button::OnPointerClick(PointerEventData& eventData)
{
    if (eventData.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !IsInteractable())
    {
        return;
    }
    onClick.Invoke();
}

// ---------------------------------------------------------------- toggles

void Toggle::Set(bool value, bool notify)
{
    if (_isOn == value)
    {
        return;
    }
    if (_group != nullptr && !value && !_group->allowSwitchOff && _isOn)
    {
        // The last toggle that is on in a group without switch-off stays on, notified or not.
        bool otherOn = false;
        for (Toggle* t : _group->toggles())
        {
            otherOn = otherOn || (t != this && t->isOn());
        }
        if (!otherOn)
        {
            return;
        }
    }
    // Listeners may destroy toggles, this one or the group at once: they stay in memory until the
    // switch is over.
    SceneRuntime::WalkGuard guard;
    _isOn = value;
    if (graphic != nullptr)
    {
        graphic->SetEnabled(value);
    }
    if (_group != nullptr && value && isActiveAndEnabled())
    {
        _group->NotifyToggleOn(this, notify);
    }
    if (notify)
    {
        onValueChanged.Invoke(_isOn);
    }
}

void Toggle::SetIsOn(bool value)
{
    Set(value, true);
}

void Toggle::SetIsOnWithoutNotify(bool value)
{
    Set(value, false);
}

void Toggle::SetGroup(ToggleGroup* newGroup)
{
    if (_group != nullptr)
    {
        _group->UnregisterToggle(this);
    }
    _group = newGroup;
    if (_group != nullptr)
    {
        _group->RegisterToggle(this);
        if (_isOn && isActiveAndEnabled())
        {
            _group->NotifyToggleOn(this);
        }
    }
}

void Toggle::OnPointerClick(PointerEventData& eventData)
{
    if (eventData.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !IsInteractable())
    {
        return;
    }
    SetIsOn(!_isOn);
}

Toggle::~Toggle()
{
    if (_group != nullptr)
    {
        _group->UnregisterToggle(this);
    }
}

void Toggle::OnEnable()
{
    // As when it is switched on: a group holds one toggle on.
    if (_group != nullptr && _isOn)
    {
        _group->NotifyToggleOn(this);
    }
}

void Toggle::OnDestroy()
{
    if (_group != nullptr)
    {
        _group->UnregisterToggle(this);
        _group = nullptr;
    }
}

void Toggle::OnCloned(const CloneMap& map)
{
    Selectable::OnCloned(map);
    map.Remap(graphic);
    ToggleGroup* g = map.Map(_group);
    _group = nullptr;
    if (g != nullptr)
    {
        _group = g;
        g->RegisterToggle(this);
    }
}

void ToggleGroup::RegisterToggle(Toggle* toggle)
{
    if (std::find(_toggles.begin(), _toggles.end(), toggle) == _toggles.end())
    {
        _toggles.push_back(toggle);
    }
}

void ToggleGroup::UnregisterToggle(Toggle* toggle)
{
    _toggles.erase(std::remove(_toggles.begin(), _toggles.end(), toggle), _toggles.end());
}

std::vector<Ref<Toggle>> ToggleGroup::Handles() const
{
    // Handles, not pointers: a toggle switched by the group may have a listener that destroys
    // other toggles of the group at once.
    return std::vector<Ref<Toggle>>(_toggles.begin(), _toggles.end());
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback)
{
    SceneRuntime::WalkGuard guard;  // the group itself may be destroyed by a listener
    for (const Ref<Toggle>& ref : Handles())
    {
        Toggle* t = ref.Get();
        if (t == nullptr || t == toggle || !t->isOn())
        {
            continue;
        }
        const SwitchOffAllowed allowed(allowSwitchOff);
        if (sendCallback)
        {
            t->SetIsOn(false);
        }
        else
        {
            t->SetIsOnWithoutNotify(false);
        }
    }
}

bool ToggleGroup::AnyTogglesOn() const
{
    return GetFirstActiveToggle() != nullptr;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const
{
    std::vector<Toggle*> on;
    for (Toggle* t : _toggles)
    {
        if (t->isOn())
        {
            on.push_back(t);
        }
    }
    return on;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const
{
    for (Toggle* t : _toggles)
    {
        if (t->isOn())
        {
            return t;
        }
    }
    return nullptr;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback)
{
    SceneRuntime::WalkGuard guard;  // the group itself may be destroyed by a listener
    const SwitchOffAllowed allowed(allowSwitchOff);
    for (const Ref<Toggle>& ref : Handles())
    {
        Toggle* t = ref.Get();
        if (t == nullptr)
        {
            continue;
        }
        if (sendCallback)
        {
            t->SetIsOn(false);
        }
        else
        {
            t->SetIsOnWithoutNotify(false);
        }
    }
}

ToggleGroup::~ToggleGroup()
{
    ToggleGroup::OnDestroy();
}

void ToggleGroup::OnDestroy()
{
    auto toggles = _toggles;
    for (Toggle* t : toggles)
    {
        if (t->group() == this)
        {
            t->SetGroup(nullptr);
        }
    }
    _toggles.clear();
}

// ---------------------------------------------------------------- slider

void Slider::SetMinValue(float value)
{
    // A bound that is no finite number gives the value no place on the bar (its normalized value
    // would be NaN, and the fill and handle anchored there): the range stays as it is.
    if (!std::isfinite(value))
    {
        return;
    }
    _minValue = value;
    Set(_value, true);
    // The same value sits elsewhere on the new range.
    UpdateVisuals();
}

void Slider::SetMaxValue(float value)
{
    if (!std::isfinite(value))  // as for the minimum
    {
        return;
    }
    _maxValue = value;
    Set(_value, true);
    UpdateVisuals();
}

void Slider::Set(float value, bool notify)
{
    // Not a number has no place on the bar (the clamp lets it through): the slider stays as it is.
    if (std::isnan(value))
    {
        return;
    }
    float v = std::clamp(value, std::min(_minValue, _maxValue), std::max(_minValue, _maxValue));
    if (wholeNumbers)
    {
        v = std::round(v);
    }
    if (v == _value)
    {
        return;
    }
    _value = v;
    UpdateVisuals();
    if (notify)
    {
        onValueChanged.Invoke(_value);
    }
}

float Slider::normalizedValue() const
{
    if (_maxValue == _minValue)
    {
        return 0.0f;
    }
    return std::clamp((_value - _minValue) / (_maxValue - _minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float value)
{
    SetValue(_minValue + (_maxValue - _minValue) * std::clamp(value, 0.0f, 1.0f));
}

void Slider::UpdateVisuals()
{
    const int axis = (direction == Direction::LeftToRight || direction == Direction::RightToLeft) ? 0 : 1;
    const bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    const float n = normalizedValue();
    if (fillRect != nullptr)
    {
        Vector2 anchorMin = Vector2::zero;
        Vector2 anchorMax = Vector2::one;
        if (reversed)
        {
            anchorMin[axis] = 1.0f - n;
        }
        else
        {
            anchorMax[axis] = n;
        }
        fillRect->SetAnchorMin(anchorMin);
        fillRect->SetAnchorMax(anchorMax);
    }
    if (handleRect != nullptr)
    {
        Vector2 anchorMin = Vector2::zero;
        Vector2 anchorMax = Vector2::one;
        anchorMin[axis] = anchorMax[axis] = reversed ? 1.0f - n : n;
        handleRect->SetAnchorMin(anchorMin);
        handleRect->SetAnchorMax(anchorMax);
    }
}

void Slider::UpdateFromPointer(const PointerEventData& eventData)
{
    RectTransform* area = handleRect != nullptr && handleRect->parent() != nullptr
                              ? handleRect->parent()->rectTransform()
                              : rectTransform();
    if (area == nullptr)
    {
        return;
    }
    const int axis = (direction == Direction::LeftToRight || direction == Direction::RightToLeft) ? 0 : 1;
    const bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    Rect r = area->rect();
    const float size = r.size()[axis];
    // An area scaled to nothing (or with a pose that is not a number) has no point under the
    // pointer: every point would map onto its pivot, and the value would jump there.
    Vector2 local;
    if (!(size > 0.0f) ||
        !RectTransformUtility::ScreenPointToLocalPointInRectangle(area, eventData.position, nullptr, local))
    {
        return;
    }
    float n = std::clamp((local[axis] - r.min()[axis]) / size, 0.0f, 1.0f);
    SetNormalizedValue(reversed ? 1.0f - n : n);
}

void Slider::OnPointerDown(PointerEventData& eventData)
{
    Selectable::OnPointerDown(eventData);
    if (IsInteractable() && eventData.button == PointerEventData::InputButton::Left)
    {
        UpdateFromPointer(eventData);
    }
}

void Slider::OnDrag(PointerEventData& eventData)
{
    if (IsInteractable() && eventData.button == PointerEventData::InputButton::Left)
    {
        UpdateFromPointer(eventData);
    }
}

void Slider::OnCloned(const CloneMap& map)
{
    Selectable::OnCloned(map);
    map.Remap(fillRect);
    map.Remap(handleRect);
}

void Scrollbar::Set(float value, bool notify)
{
    // Not a number has no place on the bar (the clamp lets it through): the bar stays as it is.
    if (std::isnan(value))
    {
        return;
    }
    float v = std::clamp(value, 0.0f, 1.0f);
    if (numberOfSteps > 1)
    {
        v = std::round(v * static_cast<float>(numberOfSteps - 1)) / static_cast<float>(numberOfSteps - 1);
    }
    if (v == _value)
    {
        return;
    }
    _value = v;
    if (notify)
    {
        onValueChanged.Invoke(_value);
    }
}

void Scrollbar::SetSize(float value)
{
    if (!std::isnan(value))
    {
        _size = std::clamp(value, 0.0f, 1.0f);
    }
}

void Scrollbar::OnCloned(const CloneMap& map)
{
    Selectable::OnCloned(map);
    map.Remap(handleRect);
}

// ---------------------------------------------------------------- scroll rect

RectTransform* ScrollRect::ViewRect() const
{
    return viewport != nullptr ? viewport : rectTransform();
}

Vector2 ScrollRect::normalizedPosition() const
{
    RectTransform* view = ViewRect();
    if (content == nullptr || view == nullptr)
    {
        return Vector2::zero;
    }
    Bounds2 c = BoundsIn(view, content);
    Rect v = view->rect();
    Vector2 result;
    for (int axis = 0; axis < 2; ++axis)
    {
        const float hidden = c.size()[axis] - v.size()[axis];
        if (hidden <= 0.0f)
        {
            result[axis] = v.min()[axis] > c.min[axis] ? 1.0f : 0.0f;
            continue;
        }
        result[axis] = (v.min()[axis] - c.min[axis]) / hidden;
    }
    return result;
}

void ScrollRect::SetNormalizedPosition(Vector2 value)
{
    SetHorizontalNormalizedPosition(value.x);
    SetVerticalNormalizedPosition(value.y);
}

void ScrollRect::SetHorizontalNormalizedPosition(float value)
{
    RectTransform* view = ViewRect();
    // A position that is no finite number (0 / 0 of a list of one item) has no place in the view:
    // stored, it would hide the content, and every later position is computed from it.
    if (content == nullptr || view == nullptr || !std::isfinite(value))
    {
        return;
    }
    Bounds2 c = BoundsIn(view, content);
    const float hidden = c.size().x - view->rect().width;
    const float target = view->rect().xMin() - value * hidden;
    SetContentPosition(content->anchoredPosition() + Vector2(target - c.min.x, 0.0f));
}

void ScrollRect::SetVerticalNormalizedPosition(float value)
{
    RectTransform* view = ViewRect();
    // As the horizontal position: no finite number leaves the content where it is.
    if (content == nullptr || view == nullptr || !std::isfinite(value))
    {
        return;
    }
    Bounds2 c = BoundsIn(view, content);
    const float hidden = c.size().y - view->rect().height;
    const float target = view->rect().yMin() - value * hidden;
    SetContentPosition(content->anchoredPosition() + Vector2(0.0f, target - c.min.y));
}

Vector2 ScrollRect::CalculateOffset(Vector2 delta) const
{
    RectTransform* view = ViewRect();
    Vector2 offset;
    if (content == nullptr || view == nullptr || movementType == MovementType::Unrestricted)
    {
        return offset;
    }
    Bounds2 c = BoundsIn(view, content);
    Rect v = view->rect();
    const bool enabled[2] = {horizontal, vertical};
    for (int axis = 0; axis < 2; ++axis)
    {
        if (!enabled[axis])
        {
            continue;
        }
        float min = c.min[axis] + delta[axis];
        float max = c.max[axis] + delta[axis];
        const float viewMin = v.min()[axis];
        const float viewMax = v.max()[axis];
        if (max - min < viewMax - viewMin)
        {
            // Smaller content rests at the start: the left edge, or the top edge.
            offset[axis] = axis == 0 ? viewMin - min : viewMax - max;
        }
        else if (min > viewMin)
        {
            offset[axis] = viewMin - min;
        }
        else if (max < viewMax)
        {
            offset[axis] = viewMax - max;
        }
    }
    return offset;
}

void ScrollRect::SetContentPosition(Vector2 position)
{
    if (content == nullptr)
    {
        return;
    }
    Vector2 current = content->anchoredPosition();
    if (!horizontal)
    {
        position.x = current.x;
    }
    if (!vertical)
    {
        position.y = current.y;
    }
    if (position != current)
    {
        content->SetAnchoredPosition(position);
        onValueChanged.Invoke(normalizedPosition());
    }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& /*eventData*/)
{
    velocity = Vector2::zero;
}

void ScrollRect::OnBeginDrag(PointerEventData& eventData)
{
    if (!isActiveAndEnabled() || content == nullptr || _dragging)
    {
        return;
    }
    // Found as the drag steps find it (the ray meets the view's plane), so that a view turned out
    // of the screen's plane does not jump at the first step; a view with no point under the
    // pointer starts from the plain inverse.
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(ViewRect(), eventData.position, nullptr,
                                                                  _pointerStart))
    {
        _pointerStart = ToLocal(ViewRect(), eventData.position);
    }
    _contentStart = content->anchoredPosition();
    _dragging = true;
    _dragPointerId = eventData.pointerId;
}

void ScrollRect::OnDrag(PointerEventData& eventData)
{
    if (!_dragging || content == nullptr || eventData.pointerId != _dragPointerId)
    {
        return;
    }
    // A view scaled to nothing (or with a pose that is not a number) has no point under the
    // pointer: the content stays where the drag left it instead of jumping by the start point.
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(ViewRect(), eventData.position, nullptr,
                                                                  local))
    {
        return;
    }
    Vector2 pointerDelta = local - _pointerStart;
    Vector2 position = _contentStart + pointerDelta;
    Vector2 offset = CalculateOffset(position - content->anchoredPosition());
    position = position + offset;
    if (movementType == MovementType::Elastic)
    {
        const Vector2 viewSize = ViewRect()->rect().size();
        for (int axis = 0; axis < 2; ++axis)
        {
            if (offset[axis] != 0.0f)
            {
                position[axis] = position[axis] - RubberDelta(offset[axis], viewSize[axis]);
            }
        }
    }
    SetContentPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& eventData)
{
    if (eventData.pointerId == _dragPointerId)
    {
        _dragging = false;
    }
}

void ScrollRect::OnScroll(PointerEventData& eventData)
{
    if (!isActiveAndEnabled() || content == nullptr)
    {
        return;
    }
    Vector2 delta = eventData.scrollDelta;
    delta.y *= -1.0f;
    if (vertical && !horizontal)
    {
        if (std::fabs(delta.x) > std::fabs(delta.y))
        {
            delta.y = delta.x;
        }
        delta.x = 0.0f;
    }
    if (horizontal && !vertical)
    {
        if (std::fabs(delta.y) > std::fabs(delta.x))
        {
            delta.x = delta.y;
        }
        delta.y = 0.0f;
    }
    Vector2 position = content->anchoredPosition() + delta * scrollSensitivity;
    if (movementType == MovementType::Clamped)
    {
        position = position + CalculateOffset(position - content->anchoredPosition());
    }
    SetContentPosition(position);
}

void ScrollRect::LateUpdate()
{
    if (content == nullptr)
    {
        return;
    }
    const float dt = Time::unscaledDeltaTime();
    if (dt <= 0.0f)
    {
        return;
    }
    Vector2 offset = CalculateOffset(Vector2::zero);
    Vector2 position = content->anchoredPosition();
    if (!_dragging && (offset != Vector2::zero || velocity != Vector2::zero))
    {
        for (int axis = 0; axis < 2; ++axis)
        {
            if (movementType == MovementType::Elastic && offset[axis] != 0.0f)
            {
                const float k = 1.0f - std::exp(-3.0f * dt / std::max(elasticity, 1e-4f));
                position[axis] += offset[axis] * k;
                velocity[axis] = 0.0f;
            }
            else if (inertia)
            {
                velocity[axis] *= std::pow(decelerationRate, dt);
                if (std::fabs(velocity[axis]) < 1.0f)
                {
                    velocity[axis] = 0.0f;
                }
                position[axis] += velocity[axis] * dt;
            }
            else
            {
                velocity[axis] = 0.0f;
            }
        }
        if (movementType == MovementType::Clamped)
        {
            position = position + CalculateOffset(position - content->anchoredPosition());
        }
        SetContentPosition(position);
    }
    if (_dragging && inertia)
    {
        Vector2 newVelocity = (content->anchoredPosition() - _previousPosition) / dt;
        velocity = Vector2::Lerp(velocity, newVelocity, dt * 10.0f);
    }
    _previousPosition = content->anchoredPosition();
}

void ScrollRect::OnCloned(const CloneMap& map)
{
    map.Remap(content);
    map.Remap(viewport);
}

// ---------------------------------------------------------------- input field

void InputField::Set(const std::string& value, bool notify)
{
    std::string v = value;
    if (characterLimit > 0)
    {
        // The limit counts characters (UTF-8 sequences), so the cut falls before the first byte
        // of the character past it, never inside one.
        int characters = 0;
        for (size_t i = 0; i < v.size(); ++i)
        {
            const bool continuation = (static_cast<unsigned char>(v[i]) & 0xC0) == 0x80;
            if (!continuation && ++characters > characterLimit)
            {
                v.resize(i);
                break;
            }
        }
    }
    if (v == _text)
    {
        return;
    }
    _text = v;
    if (textComponent != nullptr)
    {
        textComponent->SetText(_text);
    }
    if (placeholder != nullptr)
    {
        placeholder->SetEnabled(_text.empty());
    }
    if (notify)
    {
        // The listeners hear this change's text: one may set another text (a filter), and the
        // others would then be handed that one in place of the text they are told of.
        const std::string changed = _text;
        onValueChanged.Invoke(changed);
    }
}

void InputField::SetText(const std::string& value)
{
    Set(value, true);
}

void InputField::SetTextWithoutNotify(const std::string& value)
{
    Set(value, false);
}

void InputField::DeactivateInputField()
{
    if (_focused)
    {
        _focused = false;
        const std::string edited = _text;  // as for a change: a listener may set another text
        onEndEdit.Invoke(edited);
    }
}

void InputField::OnPointerClick(PointerEventData& /*eventData*/)
{
    if (IsInteractable())
    {
        ActivateInputField();
    }
}

void InputField::OnCloned(const CloneMap& map)
{
    Selectable::OnCloned(map);
    map.Remap(textComponent);
    map.Remap(placeholder);
}

}  // namespace Engine
