#pragma once
// One button state's look: the colours and background panel computed for the state, and the
// activation that applies them to the button's shared object tree and animates from the previous
// state's look.

#include <memory>

#include "designsystem/Button/ButtonOptions.h"
#include "designsystem/Button/ComponentManager.h"
#include "designsystem/Effects/StylizedPanelOptions.h"
#include "designsystem/Foundation/ColorConfigurations.h"
#include "engine/scene/tween/Tween.h"

namespace Mosskit::Button
{

class ButtonProperties
{
public:
    explicit ButtonProperties(Foundation::Types::ButtonState state) : ButtonState(state) {}

    Foundation::Types::ButtonState ButtonState;
    Foundation::Button::ColorConfiguration ButtonColorConfiguration;
    Effects::StylizedPanelOptions BackgroundStylizedPanelOptions;

    /// The text colour of the entry for `ButtonState` (Enabled for any other state).
    Engine::Color Text() const;
};

class ButtonStateController
{
public:
    ButtonStateController(Foundation::Types::ButtonState state, std::shared_ptr<MossKitResources> resources,
                          std::shared_ptr<ButtonOptions> options, ComponentManager* componentManager);
    ButtonStateController(const ButtonStateController&) = delete;
    ButtonStateController& operator=(const ButtonStateController&) = delete;
    ~ButtonStateController() { Destroy(); }

    void ComputeProperties();
    void SetOptions(std::shared_ptr<ButtonOptions> options);
    /// Applies this state's look; animates from `previous`'s when that is another controller.
    void Activate(ButtonStateController* previous);
    /// Resizes the progress fill to `fraction` (0 to 1; held to those ends, no number as 0) of the
    /// full width.
    void SetProgress(float fraction);
    void SetSpinner(bool show);
    bool IsSpinnerShowing() const { return _showSpinner; }
    /// One frame of spinner rotation.
    void Update();
    /// The width the content needs; `textWidth` receives the width the label may use (below 0
    /// when a preferred width leaves it no room).
    float GetWidth(float preferredWidth, float& textWidth) const;
    /// Sizes the label `textWidth` wide; 0 means its own width, below 0 none.
    void RefreshTextSizeAndPosition(float textWidth);
    void RefreshIconSizeAndPosition();
    void RefreshBackgroundSize();
    /// Removes the per-state child of a button saved before object trees were versioned.
    void CleanUpVersion(int version, int currentVersion);
    /// Kills the controller's tweens.
    void Destroy();

    const ButtonProperties& properties() const { return _properties; }
    Foundation::Types::ButtonState state() const { return _properties.ButtonState; }
    /// How far the background reaches above the state root.
    float TopEdgeOffset() const;

private:
    Engine::Vector2 GetTextSize() const;
    Engine::Vector2 GetIconSize() const;
    void Animate(const Effects::StylizedPanelOptions& from, ButtonStateController* previous);
    /// The shadow this state's face ends on: the pressed state limits the one below the face.
    Engine::Vector4 ShadowTarget(const Engine::Vector4& shadow) const;

    /// Where the face's colour, padding, shadow and top-edge tweens end.
    struct FaceTarget
    {
        Engine::Color color;
        Engine::Vector4 padding;
        Engine::Vector4 shadow;
        float top = 0.0f;
        bool operator==(const FaceTarget& other) const
        {
            return color == other.color && padding == other.padding && shadow == other.shadow &&
                   top == other.top;
        }
    };
    FaceTarget Target() const;
    /// Undoes the press motion of a look of the other kind (flat: the state root's scale,
    /// elevated: the content's drop) and puts the content where this state's look has it.
    void SettlePressMotion();

    float _progressMaskRectTransformMaxWidth = 0.0f;
    float _progressMaskRectTransformValuePercent = 0.0f;
    ButtonProperties _properties;
    bool _showSpinner = false;
    ComponentManager* _componentManager = nullptr;
    std::shared_ptr<MossKitResources> _resources;
    std::shared_ptr<ButtonOptions> _options;
    std::shared_ptr<Engine::Tween> _animateColorTween;
    std::shared_ptr<Engine::Tween> _animateShadowTween;
    std::shared_ptr<Engine::Tween> _animateBezelTween;
    std::shared_ptr<Engine::Tween> _contentTween;
    std::shared_ptr<Engine::Tween> _paddingTween;
    std::shared_ptr<Engine::Tween> _scaleTween;
    FaceTarget _animatedTo;
    /// Whether the last animation into this state was of an elevated look (once there was one).
    bool _animated = false;
    bool _animatedElevated = false;
};

}  // namespace Mosskit::Button
