#pragma once
// The design system's button: builds its object tree from its options, keeps one state controller
// per state (Enabled, Pressed, Disabled), sizes itself to its content, shows a spinner while
// waiting, fills a progress bar, and raises repeats while held and a hold event after a long press.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "designsystem/Button/ButtonOptions.h"
#include "designsystem/Button/ButtonStateController.h"
#include "designsystem/Button/ComponentManager.h"
#include "designsystem/Button/MosskitButton.h"

namespace Mosskit::Button
{

class ConfigurableButton : public MosskitButton
{
public:
    static constexpr int CurrentVersion = 1;

    ConfigurableButton() = default;
    /// A copy has its own copy of the options and builds (or finds) its own parts.
    ConfigurableButton(const ConfigurableButton& other);
    ~ConfigurableButton() override;
    std::string GetTypeName() const override { return "ConfigurableButton"; }

    /// Keeps the options object itself (a shared variant stays shared) and rebuilds the look.
    void SetOptions(std::shared_ptr<ButtonOptions> options);
    void SetOptions(const ButtonOptions& options) { SetOptions(std::make_shared<ButtonOptions>(options)); }
    const std::shared_ptr<ButtonOptions>& GetOptions() const { return _options; }
    void SetText(const std::string& text);
    void SetColorStyle(Foundation::Types::ColorStyle style);
    void SetAppearance(Foundation::Types::Appearance appearance);
    void SetIcon(std::shared_ptr<Engine::Sprite> sprite, const Engine::Color& color) override;
    void SetIconOrientation(float angle) override;
    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
    void OnPointerClick(Engine::PointerEventData& eventData) override;
    void SetEnabled(bool enabled) override;
    void OnPointerExit(Engine::PointerEventData& eventData) override;
    virtual void SetProgress(float fraction);

    bool IsEnabled() const { return _enabled; }
    bool IsLocked() const { return _locked; }
    bool IsWaiting() const { return _waiting; }
    bool IsInitialized() const { return _isInitialized; }
    /// Unlocking a button whose press ended while it was locked shows it unpressed again.
    void SetLocked(bool locked);
    /// Waiting disables the button and shows the spinner; the end of a wait enables it (also one
    /// that was disabled before the wait).
    void SetWaiting(bool waiting);

    /// The timing setters store at least 0.1 s.
    void SetRepeatStartTime(float seconds);
    void SetRepeatInterval(float seconds);
    void SetHoldTime(float seconds);
    float GetRepeatStartTime() const { return _options->repeatStartTime; }
    float GetRepeatInterval() const { return _options->repeatInterval; }
    float GetHoldTime() const { return _options->holdTime; }
    bool IsRepeatEnabled() const { return !OnRepeat.Empty(); }
    bool IsHoldEnabled() const { return !OnHold.Empty(); }

    ButtonStateController* GetCurrentState() const;
    Foundation::Types::ButtonState state() const { return _state; }
    ComponentManager* componentManager() const { return _componentManager.get(); }

    /// A scene object `name` under `parent` with a rectangle and a button set up with `options`;
    /// `click` goes to OnClick, `repeat` and `hold` (when given) to OnRepeat and OnHold.
    static Engine::GameObject* GenerateButton(std::shared_ptr<ButtonOptions> options, const std::string& name,
                                              Engine::RectTransform* parent, std::function<void()> click,
                                              std::function<void()> repeat = {}, std::function<void()> hold = {});

    Engine::Event<> OnRepeat;
    Engine::Event<> OnRepeatStopped;
    Engine::Event<> OnHold;

    /// Layout version the button was last set up with (0 or less: saved before versioning).
    int version = -1;

protected:
    void Pressed() override;
    void Released() override;

    void Awake() override { CreateReferences(); }
    void Start() override { SetOptions(_options); }
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnRectTransformDimensionsChange() override;

private:
    void CreateReferences();
    void RefreshGraphics();
    void RefreshSize(ButtonStateController* controller);
    void SetState(Foundation::Types::ButtonState state);
    void ResetPressState();
    void DropPressedLookWithoutPress();
    bool IsIgnoredPointer(int pointerId) const;
    void UpdateRepeatAndHold(float deltaTime);

    std::shared_ptr<ButtonOptions> _options = std::make_shared<ButtonOptions>();
    std::shared_ptr<MossKitResources> _resources;
    std::map<Foundation::Types::ButtonState, std::unique_ptr<ButtonStateController>> _states;
    Foundation::Types::ButtonState _state = Foundation::Types::ButtonState::Enabled;
    Engine::RectTransform* _root = nullptr;
    std::unique_ptr<ComponentManager> _componentManager;
    bool _isInitialized = false;
    bool _rectTransformDimesionsMutex = false;
    float _progress = 0.0f;
    bool _waiting = false;
    bool _locked = false;
    bool _isPressed = false;
    float _repeatTimer = 0.0f;
    float _repeatInterval = 0.5f;
    float _holdTimer = 0.0f;
    bool _hasStartedRepeating = false;
    bool _hasTriggeredHold = false;
    /// The current press was ended by hiding or switching off the button: its click goes unraised.
    bool _pressCutShort = false;
    /// The pointer whose press the button took last.
    int _pressPointerId = -1;
    /// Pointers that came down while another one held the button: their presses were ignored, so
    /// their releases, clicks and exits are too.
    std::vector<int> _ignoredPointers;
};

}  // namespace Mosskit::Button
