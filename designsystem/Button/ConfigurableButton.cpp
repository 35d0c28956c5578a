#include "designsystem/Button/ConfigurableButton.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/LayoutRebuilder.h"

namespace Mosskit::Button
{

using Foundation::Types::ButtonState;

namespace
{
constexpr float MinimumTime = 0.1f;

/// A timing value of at least the minimum; one that is no number counts as the minimum, since
/// no timer would ever reach it (the hold would never fire and the repeats stop after the first).
float AtLeastMinimumTime(float seconds)
{
    return seconds >= MinimumTime ? seconds : MinimumTime;
}
constexpr ButtonState AllStates[] = {ButtonState::Enabled, ButtonState::Pressed, ButtonState::Disabled};
}  // namespace

ConfigurableButton::ConfigurableButton(const ConfigurableButton& other)
    : MosskitButton(other),
      version(other.version),
      _options(std::make_shared<ButtonOptions>(*other._options)),
      // A copy of a disabled (or waiting) button starts disabled: with the enabled look it would
      // show a button that takes no clicks, and disabling it again would change nothing.
      _state(other._enabled ? ButtonState::Enabled : ButtonState::Disabled),
      _progress(other._progress),
      _waiting(other._waiting),
      _locked(other._locked),
      _repeatInterval(other._repeatInterval)
{
}

ConfigurableButton::~ConfigurableButton() = default;

void ConfigurableButton::CreateReferences()
{
    if (_canvasGroup == nullptr)
        _canvasGroup = gameObject()->GetOrAddComponent<Engine::CanvasGroup>();
    if (_resources == nullptr)
        _resources = MossKitResources::Instance();
    if (_root == nullptr)
        _root = gameObject()->GetOrAddComponent<Engine::RectTransform>();
    if (_componentManager == nullptr)
        _componentManager = std::make_unique<ComponentManager>(_root, _resources);
    _componentManager->CreateReferences();
    for (ButtonState state : AllStates)
        if (_states.find(state) == _states.end())
            _states[state] =
                std::make_unique<ButtonStateController>(state, _resources, _options, _componentManager.get());
    if (version != CurrentVersion)
    {
        for (ButtonState state : AllStates)
            _states[state]->CleanUpVersion(version, CurrentVersion);
        version = CurrentVersion;
    }
}

void ConfigurableButton::SetOptions(std::shared_ptr<ButtonOptions> options)
{
    CreateReferences();
    _options = options ? std::move(options) : std::make_shared<ButtonOptions>();
    for (auto& [state, controller] : _states)
        controller->SetOptions(_options);
    RefreshGraphics();
    SetProgress(_progress);
    if (_waiting)
        SetWaiting(true);
}

void ConfigurableButton::SetText(const std::string& text)
{
    if (text == _options->text)
        return;
    _options->text = text;
    SetOptions(_options);
}

void ConfigurableButton::SetColorStyle(Foundation::Types::ColorStyle style)
{
    _options->style = style;
    SetOptions(_options);
}

void ConfigurableButton::SetAppearance(Foundation::Types::Appearance appearance)
{
    _options->appearance = appearance;
    SetOptions(_options);
}

void ConfigurableButton::SetIcon(std::shared_ptr<Engine::Sprite> sprite, const Engine::Color& color)
{
    auto data = std::make_shared<MossKitResources::SpriteData>();
    data->Sprite = std::move(sprite);
    _options->overwriteIconSpriteData = std::move(data);
    _options->overwriteIconColor = color;
    SetOptions(_options);
}

void ConfigurableButton::SetIconOrientation(float angle)
{
    if (_resources == nullptr)
        _resources = MossKitResources::Instance();
    const MossKitResources::SpriteData* current = _options->GetIcon(*_resources);
    if (current == nullptr)
        return;  // a button without an icon has nothing to turn
    auto data = std::make_shared<MossKitResources::SpriteData>(*current);
    data->Rotation = angle;
    _options->overwriteIconSpriteData = std::move(data);
    SetOptions(_options);
}

void ConfigurableButton::RefreshGraphics()
{
    _isInitialized = true;
    RefreshSize(nullptr);
    ButtonStateController* current = GetCurrentState();
    if (current != nullptr)
        current->Activate(current);
    RefreshSize(current);
}

void ConfigurableButton::RefreshSize(ButtonStateController* controller)
{
    if (_root == nullptr)
        return;
    const float b = static_cast<float>(MossKitResources::GetButtonSize(_options->GetSize()));
    const float p = _options->fitMinWidth ? 0.0f : _root->sizeDelta().x;
    float w = b;
    if (controller != nullptr)
    {
        float textWidth = 0.0f;
        w = controller->GetWidth(p, textWidth);
        controller->RefreshTextSizeAndPosition(textWidth);
        controller->RefreshIconSizeAndPosition();
    }
    if (!_options->fitMinWidth)
        w = _root->sizeDelta().x;
    _rectTransformDimesionsMutex = true;
    const bool stretched = std::fabs(_root->anchorMax().x - _root->anchorMin().x) > 0.01f;
    _root->SetSizeDelta({stretched ? 0.0f : std::max(w, b), b});
    Engine::LayoutRebuilder::ForceRebuildLayoutImmediate(_root);
    _rectTransformDimesionsMutex = false;
    if (controller != nullptr)
        controller->RefreshBackgroundSize();
}

void ConfigurableButton::OnRectTransformDimensionsChange()
{
    if (_options == nullptr || !_options->refreshOnResize || _root == nullptr || !_isInitialized ||
        _rectTransformDimesionsMutex)
        return;
    RefreshSize(nullptr);
    for (auto& [state, controller] : _states)
        RefreshSize(controller.get());
}

ButtonStateController* ConfigurableButton::GetCurrentState() const
{
    auto it = _states.find(_state);
    return it == _states.end() ? nullptr : it->second.get();
}

void ConfigurableButton::SetState(ButtonState state)
{
    if (state == _state)
        return;
    CreateReferences();
    ButtonStateController* previous = GetCurrentState();
    _state = state;
    if (state == ButtonState::Disabled)
    {
        // The end of the repeats goes to handlers that may destroy the button.
        const Engine::Ref<ConfigurableButton> self(this);
        ResetPressState();
        if (!self)
            return;
    }
    if (ButtonStateController* current = GetCurrentState())
    {
        current->Activate(previous);
        // The activation sizes the label to its full width; the measurement gives it back the
        // width the button leaves it, as after a graphics refresh, or a button narrower than its
        // label shows the label overflowing it after a tap.
        if (_isInitialized)
            RefreshSize(current);
    }
}

void ConfigurableButton::Pressed()
{
    if (!_locked)
        SetState(ButtonState::Pressed);
}

void ConfigurableButton::Released()
{
    if (!_locked)
        SetState(_enabled ? ButtonState::Enabled : ButtonState::Disabled);
}

bool ConfigurableButton::IsIgnoredPointer(int pointerId) const
{
    return std::find(_ignoredPointers.begin(), _ignoredPointers.end(), pointerId) != _ignoredPointers.end();
}

void ConfigurableButton::OnPointerDown(Engine::PointerEventData& eventData)
{
    // A pointer id comes back with a new touch: the ignored press it stood for is over.
    std::erase(_ignoredPointers, eventData.pointerId);
    if (_state == ButtonState::Pressed && eventData.pointerId != _pressPointerId)
    {
        // A second finger on a held button: the event system still sends it that finger's
        // release and click, which would end the first finger's press and click for a press the
        // button never took.
        _ignoredPointers.push_back(eventData.pointerId);
        return;
    }
    _pressCutShort = false;
    if (!_enabled || !Interactable() || _state != ButtonState::Enabled)
        return;
    _pressPointerId = eventData.pointerId;
    _isPressed = true;
    _repeatTimer = 0.0f;
    _holdTimer = 0.0f;
    _hasStartedRepeating = false;
    _hasTriggeredHold = false;
    Pressed();
}

void ConfigurableButton::OnPointerUp(Engine::PointerEventData& eventData)
{
    if (IsIgnoredPointer(eventData.pointerId))
        return;
    // The release reaches the pressed button also after its canvas group stopped letting pointers
    // through: the press ends all the same, or its repeats would never stop and the pressed look,
    // which takes no new press, would stay. A disabled button's press ended with the disabling.
    // The end of the repeats goes to handlers that may destroy the button.
    const Engine::Ref<ConfigurableButton> self(this);
    ResetPressState();
    if (self)
        Released();
}

void ConfigurableButton::OnPointerExit(Engine::PointerEventData& eventData)
{
    // Only the finger that holds the button ends its press by leaving it; another one passing over
    // it (or lifted after an ignored press) leaves the press alone.
    if (IsIgnoredPointer(eventData.pointerId) || (_isPressed && eventData.pointerId != _pressPointerId))
        return;
    if (_enabled && Interactable())
        ResetPressState();
}

void ConfigurableButton::OnPointerClick(Engine::PointerEventData& eventData)
{
    if (IsIgnoredPointer(eventData.pointerId))
        return;
    if (std::exchange(_pressCutShort, false))
        return;
    if (_enabled && Interactable() && !_locked)
        OnClick.Invoke();
}

void ConfigurableButton::SetEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    if (enabled && _waiting)
    {
        // Enabling a waiting button ends the wait: an enabled face never shows the spinner, and a
        // button that takes clicks is not waiting.
        SetWaiting(false);
        return;
    }
    _enabled = enabled;
    SetState(enabled ? ButtonState::Enabled : ButtonState::Disabled);
}

void ConfigurableButton::SetWaiting(bool waiting)
{
    _waiting = waiting;
    _enabled = !waiting;
    const Engine::Ref<ConfigurableButton> self(this);
    SetState(waiting ? ButtonState::Disabled : ButtonState::Enabled);
    if (!self)
        return;
    // The end of the repeats, raised by the change of state, goes to handlers that may start or
    // end a wait themselves: the spinner shows the wait as it stands now.
    auto it = _states.find(ButtonState::Disabled);
    if (it != _states.end())
        it->second->SetSpinner(_waiting);
}

void ConfigurableButton::SetProgress(float fraction)
{
    _progress = fraction;
    for (auto& [state, controller] : _states)
        controller->SetProgress(fraction);
}

void ConfigurableButton::SetRepeatStartTime(float seconds)
{
    _options->repeatStartTime = AtLeastMinimumTime(seconds);
}

void ConfigurableButton::SetRepeatInterval(float seconds)
{
    _options->repeatInterval = AtLeastMinimumTime(seconds);
    _repeatInterval = _options->repeatInterval;
}

void ConfigurableButton::SetHoldTime(float seconds)
{
    _options->holdTime = AtLeastMinimumTime(seconds);
}

void ConfigurableButton::ResetPressState()
{
    _isPressed = false;
    _repeatTimer = 0.0f;
    _holdTimer = 0.0f;
    const bool wasRepeating = _hasStartedRepeating;
    _hasStartedRepeating = false;
    _hasTriggeredHold = false;
    if (wasRepeating && !OnRepeat.Empty())
        OnRepeatStopped.Invoke();
}

void ConfigurableButton::Update()
{
    for (auto& [state, controller] : _states)
        controller->Update();
    UpdateRepeatAndHold(Engine::Time::deltaTime());
}

void ConfigurableButton::UpdateRepeatAndHold(float deltaTime)
{
    if (!_isPressed || !_enabled || _locked || _waiting)
        return;
    _repeatTimer += deltaTime;
    _holdTimer += deltaTime;
    if (!OnHold.Empty() && !_hasTriggeredHold && _holdTimer >= _options->holdTime)
    {
        _hasTriggeredHold = true;
        // A handler may lock, disable or destroy the button: a repeat due in this frame then goes
        // unraised, as it would in any later frame.
        const Engine::Ref<ConfigurableButton> self(this);
        OnHold.Invoke();
        if (!self || !_isPressed || !_enabled || _locked || _waiting)
            return;
    }
    if (OnRepeat.Empty())
        return;
    if (!_hasStartedRepeating)
    {
        if (_repeatTimer >= _options->repeatStartTime)
        {
            _repeatInterval = _options->repeatInterval;
            _hasStartedRepeating = true;
            OnRepeat.Invoke();
        }
    }
    else if (_repeatTimer >= _options->repeatStartTime + _repeatInterval)
    {
        _repeatTimer -= _repeatInterval;
        _repeatInterval = std::max(_repeatInterval - _options->repeatIntervalAcceleration, _options->repeatIntervalMin);
        OnRepeat.Invoke();
    }
}

void ConfigurableButton::OnDisable()
{
    // Hidden or switched off while held, the button ends the press. Shown again before the finger
    // lifts, it gets the finger's release and click all the same (the event system still holds it
    // as the pressed object): that click belongs to the press that ended, and raises nothing.
    if (_isPressed || _state == ButtonState::Pressed)
        _pressCutShort = true;
    ResetPressState();
}

void ConfigurableButton::OnEnable()
{
    // Hidden while held: the release never came (a hidden button receives no pointer events).
    DropPressedLookWithoutPress();
}

void ConfigurableButton::SetLocked(bool locked)
{
    _locked = locked;
    // A press that ended while locked left the pressed look (a locked release changes no look).
    if (!locked)
        DropPressedLookWithoutPress();
}

void ConfigurableButton::DropPressedLookWithoutPress()
{
    // The pressed look with no press in progress goes back to the enabled or disabled one;
    // otherwise the button would ignore its next press (a press starts only from the enabled look).
    if (_state == ButtonState::Pressed && !_isPressed)
        SetState(_enabled ? ButtonState::Enabled : ButtonState::Disabled);
}

void ConfigurableButton::OnDestroy()
{
    for (auto& [state, controller] : _states)
        controller->Destroy();
}

Engine::GameObject* ConfigurableButton::GenerateButton(std::shared_ptr<ButtonOptions> options, const std::string& name,
                                                       Engine::RectTransform* parent, std::function<void()> click,
                                                       std::function<void()> repeat, std::function<void()> hold)
{
    Engine::GameObject* go = Engine::GameObject::CreateUI(name, nullptr);
    if (parent != nullptr)
        go->SetParent(parent->gameObject(), false);
    go->GetOrAddComponent<Engine::RectTransform>();
    auto* button = go->AddComponent<ConfigurableButton>();
    button->SetOptions(std::move(options));
    if (click)
        button->OnClick.Add(std::move(click));
    if (repeat)
        button->OnRepeat.Add(std::move(repeat));
    if (hold)
        button->OnHold.Add(std::move(hold));
    return go;
}

}  // namespace Mosskit::Button
