/*
 * Animates elements in and out and stretches a rectangle between two neighbours. Showing and
 * hiding share one tween slot, and each stops what the other left running before it starts its own
 * motion, so one tween at a time drives the element. The visibility flag changes as soon as a call
 * is accepted, not when the motion ends. The fitting component waits a frame for the layout, fits
 * once, and from then on compares the available width with the last fitted one after each update.
 */
#include "platform/agents/StepNavigation/ElementShowHideTween.h"

#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/LayoutRebuilder.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/tween/Tween.h"
#include "engine/scene/tween/TweenShortcuts.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/UITweens.h"

namespace ZORVPlatform::Agents::StepNavigation
{

// Leaves out the running tween and the resting place: a copy starts with no motion and records its
// own place on its first `Show`. The copied group pointer still refers to the source's group until
// `OnCloned` remaps it.
ElementShowHideTween::ElementShowHideTween(const ElementShowHideTween& other)
    : Engine::Component(other),
      _canvasGroup(other._canvasGroup),
      _showFadeDuration(other._showFadeDuration),
      _showJumpDuration(other._showJumpDuration),
      _showCurve(other._showCurve),
      _hideDuration(other._hideDuration),
      _isVisible(other._isVisible)
{
}

void ElementShowHideTween::OnCloned(const Engine::CloneMap& map) { map.Remap(_canvasGroup); }

// Falls back to a group on the element's own object when the template set none. A found group is
// kept, while a miss is looked up again on the next call.
Engine::CanvasGroup* ElementShowHideTween::Group()
{
    if (_canvasGroup == nullptr && gameObject() != nullptr)
    {
        _canvasGroup = gameObject()->GetComponent<Engine::CanvasGroup>();
    }
    return _canvasGroup;
}

bool ElementShowHideTween::IsAnimating() const { return _currentTween != nullptr && _currentTween->IsActive(); }

void ElementShowHideTween::KillCurrent(bool complete)
{
    // The slot is emptied before the kill, so anything the kill triggers already finds no current
    // tween. With `complete` the tween jumps to its end values; without it the element stays as it
    // is.
    if (auto tween = std::move(_currentTween))
    {
        if (tween->IsActive())
        {
            tween->Kill(complete);
        }
    }
}

void ElementShowHideTween::Show(bool immediate)
{
    // A new element counts as visible, so the first `Show` has an effect only after a `Hide`.
    if (_isVisible)
    {
        return;
    }
    KillCurrent(false);
    _isVisible = true;
    Engine::CanvasGroup* group = Group();
    if (group != nullptr)
    {
        group->alpha = 0.0f;
        group->interactable = true;
    }
    auto* rect = transform()->rectTransform();
    if (rect == nullptr)
    {
        return;
    }
    if (auto* parent = dynamic_cast<Engine::RectTransform*>(rect->parent()))
    {
        // The position and height read below must come from a settled layout.
        Engine::LayoutRebuilder::ForceRebuildLayoutImmediate(parent);
    }
    // Recorded once. A jump cut short by `Hide` leaves the element below its place, and recording
    // again would make that its new resting place.
    if (!_startPosition)
    {
        _startPosition = rect->anchoredPosition();
    }
    const Engine::Vector2 current = rect->anchoredPosition();
    // With a height of 80 and a resting y of 20 the element starts at -60 and lands on 20. If an
    // earlier jump stopped at -10 it starts at -90 and still lands on 20.
    rect->SetAnchoredPosition({current.x, current.y - rect->rect().height});
    auto sequence = Engine::Tweens::NewSequence();
    sequence->SetAutoKill(true);
    if (group != nullptr)
    {
        sequence->Append(Engine::DOFade(group, 1.0f, _showFadeDuration));
    }
    auto jump = Engine::DOAnchorPosY(rect, _startPosition->y, _showJumpDuration);
    // The easing function holds its own copy of the curve, so it doesn't depend on this component.
    // A curve without keys leaves the tween's default easing.
    const Engine::AnimationCurve curve = _showCurve;
    if (curve.length() > 0)
    {
        jump->SetEase([curve](float t) { return curve.Evaluate(t); });
    }
    // Inserted at time 0 so that it runs beside the fade; appending it would delay the jump until
    // the fade had ended.
    sequence->Insert(0.0f, jump);
    _currentTween = sequence;
    if (immediate)
    {
        KillCurrent(true);
    }
}

void ElementShowHideTween::Hide(bool immediate)
{
    if (!_isVisible)
    {
        return;
    }
    Engine::CanvasGroup* group = Group();
    // An interrupted fade-in keeps its present alpha, so the fade-out continues from there without
    // a flash. An element at rest is set to full alpha first.
    if (IsAnimating())
    {
        KillCurrent(false);
    }
    else if (group != nullptr)
    {
        group->alpha = 1.0f;
    }
    _currentTween.reset();
    _isVisible = false;
    if (group == nullptr)
    {
        return;
    }
    // Switched off before the fade, so a fading element no longer takes input.
    group->interactable = false;
    auto fade = Engine::DOFade(group, 0.0f, _hideDuration);
    fade->SetAutoKill(true);
    _currentTween = fade;
    if (immediate)
    {
        KillCurrent(true);
    }
}

// A tween left running would go on writing to the rectangle and group through their pointers.
void ElementShowHideTween::OnDestroy() { KillCurrent(false); }

void FitBetween::OnCloned(const Engine::CloneMap& map)
{
    map.Remap(_leftSidedElement);
    map.Remap(_rightSidedElement);
}

void FitBetween::Start()
{
    // The component is passed as a parameter because parameters are copied into the coroutine's
    // frame. A capture would live in the lambda object, which is gone once `Start` returns.
    auto routine = [](FitBetween* self) -> Engine::Routine
    {
        co_yield Engine::NextFrame{};
        self->Fit();
    };
    StartCoroutine(routine(this));
}

std::optional<float> FitBetween::RoomWidth() const
{
    auto* rect = transform()->rectTransform();
    auto* parent = rect != nullptr ? dynamic_cast<Engine::RectTransform*>(rect->parent()) : nullptr;
    if (parent == nullptr || _leftSidedElement == nullptr || _rightSidedElement == nullptr)
    {
        return std::nullopt;
    }
    const float spacing = Mosskit::Foundation::Space::Around::Get(_spacing);
    // A parent 800 wide with side elements of 100 and 120 and a spacing of 16 leaves 800 - (100 +
    // 120 + 32) = 548.
    return parent->rect().width -
           (_leftSidedElement->rect().width + _rightSidedElement->rect().width + 2.0f * spacing);
}

void FitBetween::Fit()
{
    // Success also proves that the rectangle and the left element used below exist.
    if (FitWidth())
    {
        auto* rect = transform()->rectTransform();
        rect->SetAnchoredPosition({rect->anchoredPosition().x, _leftSidedElement->rect().height * 0.5f});
    }
}

bool FitBetween::FitWidth()
{
    const std::optional<float> width = RoomWidth();
    if (!width)
    {
        return false;
    }
    transform()->rectTransform()->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Horizontal, *width);
    _fittedWidth = width;
    return true;
}

void FitBetween::LateUpdate()
{
    // Only after the first fit (until then the layout is still settling), and only the width: the
    // slider keeps the height it was placed at.
    if (!_fittedWidth)
    {
        return;
    }
    const std::optional<float> width = RoomWidth();
    // The room is compared with the last fitted width, with a small tolerance against float noise.
    // After a fit at 548, a parent 100 wider gives 648 and a new fit.
    if (width && std::fabs(*width - *_fittedWidth) > 0.01f)
    {
        FitWidth();
    }
}

}  // namespace ZORVPlatform::Agents::StepNavigation
