#pragma once

#include <string>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"
#include "engine/scene/graphics/Color.h"
#include "engine/scene/ui/EventSystem.h"
#include "engine/scene/ui/Graphic.h"
#include "engine/scene/ui/UIEvent.h"

namespace Engine
{

struct ColorBlock
{
    Color normalColor = Color::white();
    Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.0f};
    Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1.0f};
    Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.0f};
    Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
    float colorMultiplier = 1.0f;
    float fadeDuration = 0.1f;
};

/// Base of the interactive widgets: `interactable` (and the canvas groups above it), a target
/// graphic tinted by state, pointer state.
class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler,
                   public IPointerEnterHandler, public IPointerExitHandler
{
public:
    enum class Transition
    {
        None = 0,
        ColorTint = 1,
        SpriteSwap = 2,
        Animation = 3,
    };
    enum class SelectionState
    {
        Normal = 0,
        Highlighted = 1,
        Pressed = 2,
        Selected = 3,
        Disabled = 4,
    };

    Graphic* targetGraphic = nullptr;
    Transition transition = Transition::ColorTint;
    ColorBlock colors;

    bool interactable() const { return _interactable; }
    void SetInteractable(bool value);
    /// Interactable and inside canvas groups that allow interaction.
    bool IsInteractable() const;
    SelectionState currentSelectionState() const;
    /// The tint the target graphic shows in the current state (colour × multiplier).
    Color CurrentTint() const;

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;

protected:
    void OnCloned(const CloneMap& map) override { map.Remap(targetGraphic); }
    /// Hidden, the widget gets no release or exit of a pointer still on it: it forgets both.
    void OnDisable() override
    {
        _pressed = false;
        _hovered = false;
    }
    bool _pressed = false;
    bool _hovered = false;

private:
    bool _interactable = true;
};

class Button : public Selectable, public IPointerClickHandler
{
public:
    std::string GetTypeName() const override { return "Button"; }
    UIEvent<> onClick;
    void OnPointerClick(PointerEventData& eventData) override;
};

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler
{
public:
    std::string GetTypeName() const override { return "Toggle"; }
    Toggle() = default;
    Toggle(const Toggle&) = default;
    Toggle& operator=(const Toggle&) = delete;
    /// Leaves its group also when it never woke (then no destroy hook ran).
    ~Toggle() override;
    UIEvent<bool> onValueChanged;
    /// The check mark, shown while on.
    Graphic* graphic = nullptr;

    bool isOn() const { return _isOn; }
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);
    ToggleGroup* group() const { return _group; }
    void SetGroup(ToggleGroup* group);
    void OnPointerClick(PointerEventData& eventData) override;

protected:
    /// On as it wakes in a group (a copy of a toggle that is on), it switches the others off.
    void OnEnable() override;
    void OnDestroy() override;
    void OnCloned(const CloneMap& map) override;

private:
    void Set(bool value, bool notify);
    bool _isOn = true;
    ToggleGroup* _group = nullptr;
};

class ToggleGroup : public Component
{
public:
    std::string GetTypeName() const override { return "ToggleGroup"; }
    ToggleGroup() = default;
    /// A copy starts without toggles: the copied toggles join it as they are cloned.
    ToggleGroup(const ToggleGroup& other) : Component(other), allowSwitchOff(other.allowSwitchOff) {}
    ToggleGroup& operator=(const ToggleGroup&) = delete;
    /// Lets its toggles go also when it never woke (then no destroy hook ran).
    ~ToggleGroup() override;
    bool allowSwitchOff = false;
    const std::vector<Toggle*>& toggles() const { return _toggles; }
    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    /// Turns every other toggle off (with notification).
    void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    Toggle* GetFirstActiveToggle() const;
    void SetAllTogglesOff(bool sendCallback = true);

protected:
    void OnDestroy() override;

private:
    std::vector<Ref<Toggle>> Handles() const;
    std::vector<Toggle*> _toggles;
};

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler
{
public:
    enum class Direction
    {
        LeftToRight = 0,
        RightToLeft = 1,
        BottomToTop = 2,
        TopToBottom = 3,
    };
    std::string GetTypeName() const override { return "Slider"; }
    UIEvent<float> onValueChanged;
    RectTransform* fillRect = nullptr;
    RectTransform* handleRect = nullptr;
    Direction direction = Direction::LeftToRight;
    bool wholeNumbers = false;

    float minValue() const { return _minValue; }
    float maxValue() const { return _maxValue; }
    void SetMinValue(float value);
    void SetMaxValue(float value);
    float value() const { return _value; }
    void SetValue(float value) { Set(value, true); }
    void SetValueWithoutNotify(float value) { Set(value, false); }
    float normalizedValue() const;
    void SetNormalizedValue(float value);

    void OnPointerDown(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override { eventData.useDragThreshold = false; }

protected:
    void OnCloned(const CloneMap& map) override;

private:
    void Set(float value, bool notify);
    void UpdateFromPointer(const PointerEventData& eventData);
    void UpdateVisuals();
    float _minValue = 0.0f;
    float _maxValue = 1.0f;
    float _value = 0.0f;
};

class Scrollbar : public Selectable
{
public:
    std::string GetTypeName() const override { return "Scrollbar"; }
    UIEvent<float> onValueChanged;
    RectTransform* handleRect = nullptr;
    int numberOfSteps = 0;
    float value() const { return _value; }
    void SetValue(float value) { Set(value, true); }
    void SetValueWithoutNotify(float value) { Set(value, false); }
    float size() const { return _size; }
    void SetSize(float value);

protected:
    void OnCloned(const CloneMap& map) override;

private:
    void Set(float value, bool notify);
    float _value = 0.0f;
    float _size = 0.2f;
};

/// A scroll view: `content` moves inside `viewport` by dragging, the scroll wheel or
/// `normalizedPosition`; with inertia it coasts after a drag and decelerates, and with elastic
/// movement it springs back inside its bounds.
class ScrollRect : public Component, public IInitializePotentialDragHandler, public IBeginDragHandler,
                   public IDragHandler, public IEndDragHandler, public IScrollHandler
{
public:
    enum class MovementType
    {
        Unrestricted = 0,
        Elastic = 1,
        Clamped = 2,
    };
    std::string GetTypeName() const override { return "ScrollRect"; }

    RectTransform* content = nullptr;
    RectTransform* viewport = nullptr;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1.0f;
    Vector2 velocity;
    UIEvent<Vector2> onValueChanged;

    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 value);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetHorizontalNormalizedPosition(float value);
    void SetVerticalNormalizedPosition(float value);
    void StopMovement() { velocity = Vector2::zero; }
    bool isDragging() const { return _dragging; }

    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    void OnScroll(PointerEventData& eventData) override;

protected:
    void LateUpdate() override;
    void OnCloned(const CloneMap& map) override;
    /// A drag cut off by disabling ends (its end never arrives), and content still gliding stops:
    /// shown again, the view does not go on with a fling from before it was hidden.
    void OnDisable() override
    {
        _dragging = false;
        velocity = Vector2::zero;
    }

private:
    RectTransform* ViewRect() const;
    /// How far the content is outside its bounds (0 when inside) per axis.
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentPosition(Vector2 position);
    Vector2 _pointerStart;
    Vector2 _contentStart;
    Vector2 _previousPosition;
    bool _dragging = false;
    /// The pointer whose drag moves the content; other pointers are ignored until it ends.
    int _dragPointerId = 0;
};

class InputField : public Selectable, public IPointerClickHandler
{
public:
    std::string GetTypeName() const override { return "InputField"; }
    Text* textComponent = nullptr;
    Graphic* placeholder = nullptr;
    Color caretColor{0.19607843f, 0.19607843f, 0.19607843f, 1.0f};
    Color selectionColor{0.65882355f, 0.80784315f, 1.0f, 0.7529412f};
    /// At most this many characters (UTF-8 sequences) are kept; 0 keeps any number.
    int characterLimit = 0;
    UIEvent<const std::string&> onValueChanged;
    UIEvent<const std::string&> onEndEdit;

    const std::string& text() const { return _text; }
    void SetText(const std::string& value);
    void SetTextWithoutNotify(const std::string& value);
    bool isFocused() const { return _focused; }
    void ActivateInputField() { _focused = true; }
    void DeactivateInputField();
    void OnPointerClick(PointerEventData& eventData) override;

protected:
    void OnCloned(const CloneMap& map) override;

private:
    void Set(const std::string& value, bool notify);
    std::string _text;
    bool _focused = false;
};

}  // namespace Engine
