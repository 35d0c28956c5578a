#include "platform/agents-framework/PAC/ShowHide/ShowHideAnimator.h"

#include <cmath>

#include "engine/scene/GameObject.h"

namespace ZORVPlatform::PAC
{

ShowHideAnimator::ShowHideAnimator(const ShowHideAnimator& other)
    : Engine::Component(other), IShowHideAnimator(other), _hideDuration(other._hideDuration)
{
}

ShowHideAnimator::~ShowHideAnimator()
{
    if (_hideSequence != nullptr)
    {
        _hideSequence->Kill(false);
    }
}

void ShowHideAnimator::SetHideSequence(std::shared_ptr<Engine::Sequence> sequence)
{
    if (_hideSequence != nullptr && _hideSequence != sequence)
    {
        _hideSequence->Kill(false);
    }
    _hideSequence = std::move(sequence);
}

void ShowHideAnimator::Call(const std::function<void()>& callback)
{
    if (callback)
    {
        callback();
    }
}

bool ShowHideAnimator::IsShowing()
{
    if (_hideSequence == nullptr)
    {
        return gameObject() != nullptr && gameObject()->activeInHierarchy();
    }
    return _hideSequence->IsPlaying() || _hideSequence->IsAtStartAndIdle();
}

bool ShowHideAnimator::IsHidden()
{
    if (_hideSequence == nullptr)
    {
        return gameObject() == nullptr || !gameObject()->activeInHierarchy();
    }
    // At rest there: a show under way (asked for since the last frame moved it) is animating.
    return _hideSequence->IsComplete() && !_hideSequence->IsPlaying();
}

void ShowHideAnimator::AnimateHide(std::function<void()> onComplete, float duration)
{
    Animate(std::move(onComplete), duration, true);
}

void ShowHideAnimator::AnimateShow(std::function<void()> onComplete, float duration)
{
    Animate(std::move(onComplete), duration, false);
}

void ShowHideAnimator::Animate(std::function<void()> onComplete, float duration, bool hide)
{
    // A duration that is not a number counts as none given (1/NaN would write NaN into the view
    // and never reach either end).
    if (duration < 0.0f || std::isnan(duration))
    {
        duration = _hideDuration;
    }
    auto sequence = _hideSequence;  // a callback may replace or kill it
    // A sequence the library killed (all tweens cleared, a target gone in safe mode) plays no more:
    // waiting for one of its ends would keep the caller waiting for good.
    if (sequence == nullptr || !sequence->IsActive())
    {
        Call(onComplete);
        return;
    }
    if (duration == 0.0f)
    {
        // Jump to the target end without the sequence's callbacks: the last jump is the one that stays.
        sequence->OnRewind(nullptr);
        sequence->OnComplete(nullptr);
        if (hide)
        {
            sequence->Rewind();
            sequence->Complete();
        }
        else
        {
            sequence->Complete();
            sequence->Rewind();
        }
        Call(onComplete);
        return;
    }
    sequence->timeScale = 1.0f / duration;
    // A play the other way asked for since the last update has not moved the sequence yet: it
    // still rests at the end asked for now. Stop it there, so this call is answered at once,
    // instead of the sequence carrying the view away from it (or, played backwards from its start,
    // never arriving anywhere and never calling back).
    if (sequence->IsPlaying() && (hide ? sequence->IsComplete() : sequence->Elapsed() <= 0.0f))
    {
        sequence->Pause();
    }
    if (hide ? sequence->IsComplete() : sequence->IsAtStartAndIdle())
    {
        Call(onComplete);
        return;
    }
    auto done = [onComplete] { Call(onComplete); };
    if (hide)
    {
        sequence->OnComplete(done);
        sequence->PlayForward();
    }
    else
    {
        sequence->OnRewind(done);
        sequence->PlayBackwards();
    }
}

void ShowHideAnimator::OnDestroy()
{
    if (_hideSequence != nullptr)
    {
        _hideSequence->Kill(false);
        _hideSequence.reset();
    }
}

}  // namespace ZORVPlatform::PAC
