/*
 * Shows the panel's icons, moves the panel and fades it through one canvas group. At most one fade
 * is current: _fadeSequence holds it and _pending holds the callback waiting for it, and the two
 * are replaced or cleared together. Callbacks are moved out of the members before they are called,
 * because they may start another fade on this same view.
 */
#include "platform/agents/AttentionPanel/AttentionPanelPresentation.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/ui/UITweens.h"

namespace ZORVPlatform::Agents::AttentionPanel
{

// The copied pointers still lead to the source's objects until OnCloned remaps them. The fade
// sequence and pending callback are not copied, so a clone starts with no fade.
AttentionPanelPresentation::AttentionPanelPresentation(const AttentionPanelPresentation& other)
    : Presentation(other), componentRect(other.componentRect), _dontShootIcon(other._dontShootIcon),
      _rotationIcon(other._rotationIcon), _clickIcon(other._clickIcon), _canvasGroup(other._canvasGroup)
{
}

void AttentionPanelPresentation::OnCloned(const Engine::CloneMap& map)
{
    Presentation::OnCloned(map);
    map.Remap(componentRect);
    map.Remap(_dontShootIcon);
    map.Remap(_rotationIcon);
    map.Remap(_clickIcon);
    map.Remap(_canvasGroup);
}

void AttentionPanelPresentation::Awake()
{
    if (_rotationIcon != nullptr)
    {
        if (auto* button = _rotationIcon->GetComponent<Mosskit::Button::ConfigurableButton>())
            button->OnClick.Add([this] { RotateButtonClicked.Invoke(); });
    }
}

void AttentionPanelPresentation::SetAttentionIcons(AttentionIcon icons)
{
    // Each icon is set on or off, so one missing from the set is hidden. With 5, the first and
    // third show and Rotation (5 & 2 = 0) goes off.
    if (_dontShootIcon != nullptr)
        _dontShootIcon->SetActive(HasFlag(icons, AttentionIcon::DontShootInEye));
    if (_rotationIcon != nullptr)
        _rotationIcon->SetActive(HasFlag(icons, AttentionIcon::Rotation));
    if (_clickIcon != nullptr)
        _clickIcon->SetActive(HasFlag(icons, AttentionIcon::Click));
}

void AttentionPanelPresentation::SetPosition(Engine::Vector3 position)
{
    if (componentRect != nullptr)
        componentRect->SetPosition(position);
}

void AttentionPanelPresentation::SetDefaultPosition()
{
    if (componentRect != nullptr && componentRect->parent() != nullptr)
        componentRect->SetPosition(componentRect->parent()->position());
}

// A given callback runs once, either when its fade ends or when a newer fade replaces it; only
// StopFade drops it uncalled.
void AttentionPanelPresentation::AnimateAlpha(float targetAlpha, float duration, PAC::Callback onComplete)
{
    // The running fade stops where it is; whoever waited for it hears once the new one is set up
    // (so a callback that starts another fade finds a consistent view).
    PAC::Callback replaced = std::move(_pending);
    _pending = nullptr;
    if (_fadeSequence != nullptr)
    {
        _fadeSequence->Kill(false);
        _fadeSequence.reset();
    }

    if (duration <= 0.0f || _canvasGroup == nullptr)
    {
        if (_canvasGroup != nullptr)
            _canvasGroup->alpha = targetAlpha;
        // Both callbacks run after the alpha is set, the older one first.
        if (replaced)
            replaced();
        if (onComplete)
            onComplete();
        return;
    }
    _pending = std::move(onComplete);
    auto sequence = Engine::Tweens::NewSequence();
    auto fade = Engine::DOFade(_canvasGroup, targetAlpha, duration);
    fade->SetEase(Engine::Ease::InOutQuad);
    sequence->Append(fade);
    sequence->OnComplete(
        [this]
        {
            // The members are cleared before the call; clearing them afterwards would wipe out a
            // fade that the callback had just started.
            PAC::Callback done = std::move(_pending);
            _pending = nullptr;
            _fadeSequence.reset();
            if (done)
                done();
        });
    // Stored before the replaced callback runs. If fade B replaces A and A's callback starts C, C
    // finds B here, stops it and runs B's callback in turn.
    _fadeSequence = sequence;
    if (replaced)
        replaced();
}

void AttentionPanelPresentation::StopFade()
{
    if (_fadeSequence != nullptr)
        _fadeSequence->Kill(false);
    _fadeSequence.reset();
    _pending = nullptr;
}

// The fade must stop first: its completion handler holds this view's pointer and must not run once
// the view is gone.
void AttentionPanelPresentation::Destroy()
{
    StopFade();
    Presentation::Destroy();
}

}  // namespace ZORVPlatform::Agents::AttentionPanel
