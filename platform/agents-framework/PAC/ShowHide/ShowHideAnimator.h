#pragma once

#include <functional>
#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/tween/Tween.h"

namespace ZORVPlatform::PAC
{

/// One timed animation that runs forwards to hide a view and backwards to show it again.
class IShowHideAnimator
{
public:
    virtual ~IShowHideAnimator() = default;
    virtual std::shared_ptr<Engine::Sequence> HideSequence() const = 0;
    virtual void SetHideSequence(std::shared_ptr<Engine::Sequence> sequence) = 0;
    virtual float HideDuration() const = 0;
    virtual void SetHideDuration(float seconds) = 0;
    virtual bool IsShowing() = 0;
    virtual bool IsHidden() = 0;
    virtual void AnimateHide(std::function<void()> onComplete, float duration) = 0;
    virtual void AnimateShow(std::function<void()> onComplete, float duration) = 0;
};

/// The component that holds a view's hide sequence (position 0 is shown, the end is hidden) and
/// plays it in either direction over a chosen duration. Views build the sequence paused, not
/// killed on completion and one second long, so a time scale of 1/d plays it in d seconds.
///
/// Without a hide sequence the animator reports what the view's scene object does: showing while
/// it is active in the hierarchy, hidden while it is not.
class ShowHideAnimator : public Engine::Component, public IShowHideAnimator
{
public:
    ShowHideAnimator() = default;
    /// A copied animator has no sequence (a sequence animates its own targets).
    ShowHideAnimator(const ShowHideAnimator& other);
    ~ShowHideAnimator() override;

    std::shared_ptr<Engine::Sequence> HideSequence() const override { return _hideSequence; }
    /// The animator owns the sequence from now on (an earlier one is killed).
    void SetHideSequence(std::shared_ptr<Engine::Sequence> sequence) override;
    float HideDuration() const override { return _hideDuration; }
    void SetHideDuration(float seconds) override { _hideDuration = seconds; }

    /// Playing (either way) or resting at position 0.
    bool IsShowing() override;
    /// Resting at the end.
    bool IsHidden() override;
    /// A negative (or NaN) duration means `HideDuration`; 0 jumps to the end without the sequence's
    /// callbacks. Without a sequence, or with one that was killed, only `onComplete` runs.
    void AnimateHide(std::function<void()> onComplete, float duration = -1.0f) override;
    void AnimateShow(std::function<void()> onComplete, float duration = -1.0f) override;

protected:
    void OnDestroy() override;

private:
    static void Call(const std::function<void()>& callback);
    /// Plays towards the end (hide) or towards position 0 (show).
    void Animate(std::function<void()> onComplete, float duration, bool hide);

    std::shared_ptr<Engine::Sequence> _hideSequence;
    float _hideDuration = 0.5f;
};

}  // namespace ZORVPlatform::PAC
