#include "platform/directing/Transitions/TransitionSequence.h"

#include <algorithm>
#include <exception>

#include "engine/core/Debug.h"
#include "platform/directing/Transitions/BagAndMultiBuildTransitions.h"
#include "platform/directing/Transitions/InstructionsTransitionContext.h"

namespace ZORVPlatform::Directing::Transitions::Sequenced
{

TransitionSequence::TransitionSequence(std::shared_ptr<InstructionsTransitionContext> context)
    : _context(std::move(context))
{
}

TransitionSequence::~TransitionSequence()
{
    _scope.Dispose();
}

void TransitionSequence::Add(TransitionPtr transition)
{
    if (transition)
    {
        _transitions.push_back(std::move(transition));
    }
}

void TransitionSequence::Insert(int index, TransitionPtr transition)
{
    if (!transition)
    {
        return;
    }
    const auto at = std::clamp<std::ptrdiff_t>(index, 0, static_cast<std::ptrdiff_t>(_transitions.size()));
    _transitions.insert(_transitions.begin() + at, std::move(transition));
}

void TransitionSequence::Remove(const TransitionPtr& transition)
{
    if (!transition)
    {
        return;
    }
    auto it = std::find(_transitions.begin(), _transitions.end(), transition);
    if (it != _transitions.end())
    {
        _transitions.erase(it);
    }
}

Engine::Task<void> TransitionSequence::Play()
{
    return PlayIn(_scope);
}

Engine::Task<void> TransitionSequence::PlayIn(Engine::InScope)
{
    if (_isPlaying)
    {
        Engine::Debug::LogWarning("Cannot play a sequence while it's already playing.");
        co_return;
    }
    _currentTransition.reset();
    _completeRemaining = false;
    _isPlaying = true;
    _cancellationTokenSource.emplace();
    const Engine::CancellationToken token = _cancellationTokenSource->Token();

    std::exception_ptr failure;
    try
    {
        OnSequenceStarted.Invoke();
        if (OnTransitionStart)
        {
            OnTransitionStart(_context);
        }
        for (std::size_t i = 0; i < _transitions.size(); ++i)
        {
            _currentTransition = _transitions[i];
            const TransitionPtr current = _currentTransition;
            auto execute = current->Execute();
            auto wait = Engine::Tasks::WithCancellation(execute, token);
            if (((_context && _context->IsInstant) || _completeRemaining) &&
                dynamic_cast<BagOpeningTransitionSequence*>(current.get()) == nullptr)
            {
                current->Complete();
            }
            bool cancelled = false;
            try
            {
                co_await wait;
            }
            catch (const Engine::OperationCanceledException&)
            {
                cancelled = true;
            }
            // A play completed while nothing waited (from a start handler, or from inside a
            // transition that ran through at once) ends here too: no later transition starts.
            if (cancelled || token.IsCancellationRequested())
            {
                current->Kill();
                break;
            }
        }
    }
    catch (...)
    {
        failure = std::current_exception();
    }

    // Raised however the play ended (a failed transition included), so that the step view
    // switches its input and interface on again.
    // Each callback runs even when the one before it throws; the first failure is passed on.
    auto raise = [&failure](auto&& callback)
    {
        try
        {
            callback();
        }
        catch (...)
        {
            if (!failure)
            {
                failure = std::current_exception();
            }
        }
    };
    raise([this] { OnSequenceCompleted.Invoke(); });
    raise(
        [this]
        {
            if (Completed)
            {
                Completed(_context);
            }
        });
    _isPlaying = false;
    if (_cancellationTokenSource)
    {
        _cancellationTokenSource->Dispose();
        _cancellationTokenSource.reset();
    }
    if (failure)
    {
        std::rethrow_exception(failure);
    }
}

void TransitionSequence::Complete()
{
    if (!_isPlaying)
    {
        Engine::Debug::LogWarning("Cannot cancel playback when no sequence is playing.");
        return;
    }
    // Only cancels: the play loop kills the current transition, raises the completion callbacks
    // and clears the playing flag once, at its end.
    if (_cancellationTokenSource)
    {
        _cancellationTokenSource->Cancel();
    }
}

void TransitionSequence::Proceed()
{
    // The tap may end the change at once, and whoever waits for it may let go of this sequence
    // and its transitions before the transition's own Proceed (or Complete) has returned: the
    // local reference keeps the transition alive until then.
    const TransitionPtr current = _currentTransition;
    if (auto* proceedable = dynamic_cast<IProceedableSequence*>(current.get()))
    {
        proceedable->Proceed();
        return;
    }
    if (!_isPlaying)
    {
        Complete();
        return;
    }
    // The change lands at once on the step it goes to: the current transition ends in its final
    // state and the ones after it are completed as they start, as in an instant change (a bag
    // opening still waits for the user). Killing the current one and leaving the rest out would
    // keep the bricks and camera of the step left (the glow moment switches input on, so Next
    // comes while it plays, ahead of the parts panel and the camera).
    _completeRemaining = true;
    if (current)
    {
        current->Complete();
    }
}

// ---------------------------------------------------------------------------------------------

TransitionSequencePlayer::TransitionSequencePlayer() = default;

TransitionSequencePlayer::~TransitionSequencePlayer()
{
    _scope.Dispose();
    if (_currentSequence)
    {
        _currentSequence->RemoveOnSequenceStarted(_startedHandle);
        _currentSequence->RemoveOnSequenceCompleted(_completedHandle);
    }
}

Engine::Task<void> TransitionSequencePlayer::PlaySequence(SequencePtr sequence)
{
    return PlayIn(_scope, std::move(sequence));
}

Engine::Task<void> TransitionSequencePlayer::PlayIn(Engine::InScope, SequencePtr sequence)
{
    if (IsPlaying())
    {
        Engine::Debug::LogWarning("Cannot play a new sequence while another is already playing.");
        co_return;
    }
    if (!sequence)
    {
        co_return;
    }
    if (_currentSequence)
    {
        _currentSequence->RemoveOnSequenceStarted(_startedHandle);
        _currentSequence->RemoveOnSequenceCompleted(_completedHandle);
    }
    LeaveLastStep();
    _currentSequence = sequence;
    const auto startedHandle = sequence->AddOnSequenceStarted([this, sequence]() { OnSequenceStarted.Invoke(sequence); });
    const auto completedHandle =
        sequence->AddOnSequenceCompleted([this, sequence]() { OnSequenceCompleted.Invoke(sequence); });
    _startedHandle = startedHandle;
    _completedHandle = completedHandle;

    std::exception_ptr failure;
    try
    {
        auto play = sequence->Play();
        co_await play;
    }
    catch (...)
    {
        failure = std::current_exception();
    }
    sequence->RemoveOnSequenceStarted(startedHandle);
    sequence->RemoveOnSequenceCompleted(completedHandle);
    // Forget only this play's own sequence.
    if (_currentSequence == sequence)
    {
        _currentSequence.reset();
        _startedHandle = 0;
        _completedHandle = 0;
        _lastSequence = sequence;
    }
    else
    {
        // Cleanup let go of it while it still played (from one of its own callbacks): its step
        // was left then, so what it started for that step (a video) stops now that it has ended.
        LeaveStepOf(*sequence);
    }
    if (failure)
    {
        std::rethrow_exception(failure);
    }
}

void TransitionSequencePlayer::CancelPlayback()
{
    if (_currentSequence)
    {
        _currentSequence->Complete();
    }
}

bool TransitionSequencePlayer::IsPlaying() const
{
    return _currentSequence && _currentSequence->IsPlaying();
}

void TransitionSequencePlayer::Proceed()
{
    if (_currentSequence)
    {
        _currentSequence->Proceed();
    }
}

void TransitionSequencePlayer::LeaveLastStep()
{
    auto last = std::move(_lastSequence);
    _lastSequence.reset();
    if (last)
    {
        LeaveStepOf(*last);
    }
}

void TransitionSequencePlayer::LeaveStepOf(ITransitionSequence& sequence)
{
    for (const auto& transition : sequence.GetTransitions())
    {
        if (auto* stepBound = dynamic_cast<IStepBoundTransition*>(transition.get()))
        {
            stepBound->LeaveStep();
        }
    }
}

void TransitionSequencePlayer::Cleanup()
{
    LeaveLastStep();
    if (!_currentSequence)
    {
        return;
    }
    auto sequence = _currentSequence;
    if (sequence->IsPlaying())
    {
        sequence->Complete();
    }
    if (_currentSequence == sequence)
    {
        sequence->RemoveOnSequenceStarted(_startedHandle);
        sequence->RemoveOnSequenceCompleted(_completedHandle);
        _currentSequence.reset();
    }
    LeaveLastStep();
}

}  // namespace ZORVPlatform::Directing::Transitions::Sequenced
