#pragma once
// Shows an element of the navigation bar by fading it in while it jumps up by its own height into
// its resting place, and hides it by fading it out where it stands.

#include <memory>
#include <optional>

#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"
#include "designsystem/Foundation/Tokens.h"
#include "engine/scene/animation/AnimationCurve.h"

namespace Engine
{
class CanvasGroup;
class Tween;
}  // namespace Engine

namespace ZORVPlatform::Agents::StepNavigation
{

class ElementShowHideTween : public Engine::Component
{
public:
    ElementShowHideTween() = default;
    ElementShowHideTween(const ElementShowHideTween& other);
    ~ElementShowHideTween() override = default;
    std::string GetTypeName() const override { return "ElementShowHideTween"; }

    // Set in the template.
    Engine::CanvasGroup* _canvasGroup = nullptr;
    float _showFadeDuration = 0.75f;
    float _showJumpDuration = 0.75f;
    Engine::AnimationCurve _showCurve = Engine::AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
    float _hideDuration = 0.75f;

    /// Nothing when already visible; `immediate` ends at full alpha in the resting place at once.
    void Show(bool immediate);
    /// Nothing when already hidden; fades out from the alpha the element has now.
    void Hide(bool immediate);
    /// The state last asked for (a new element counts as visible).
    bool IsVisible() const { return _isVisible; }
    bool IsAnimating() const;

protected:
    void OnCloned(const Engine::CloneMap& map) override;
    void OnDestroy() override;

private:
    Engine::CanvasGroup* Group();
    void KillCurrent(bool complete);

    std::shared_ptr<Engine::Tween> _currentTween;
    std::optional<Engine::Vector2> _startPosition;
    bool _isVisible = true;
};

/// Stretches its rectangle across the room between two side elements (the previous and next
/// buttons), less the design system's spacing on each side, at half the left element's height.
/// Once fitted it fits its width again whenever that room changes (the parent or a side element
/// got wider or narrower).
class FitBetween : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "FitBetween"; }

    Engine::RectTransform* _leftSidedElement = nullptr;
    Engine::RectTransform* _rightSidedElement = nullptr;
    Mosskit::Foundation::SpaceSize _spacing = Mosskit::Foundation::SpaceSize::Md;

    void Fit();

protected:
    void Start() override;
    void LateUpdate() override;
    void OnCloned(const Engine::CloneMap& map) override;

private:
    /// The width the rectangle should have; none without a parent or side elements.
    std::optional<float> RoomWidth() const;
    bool FitWidth();
    std::optional<float> _fittedWidth;
};

}  // namespace ZORVPlatform::Agents::StepNavigation
