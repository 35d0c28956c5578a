#pragma once

// A step change played as an ordered list of transitions, and the single player of a step view
// that plays one sequence at a time.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "engine/core/TaskScope.h"
#include "platform/directing/Transitions/Base/BaseTransitionSequence.h"

namespace ZORVPlatform::Directing::Transitions::Sequenced
{

using Base::IBaseTransition;

/// A transition that waits for the user and takes the next button itself.
class IProceedableSequence
{
public:
    virtual ~IProceedableSequence() = default;
    virtual void Proceed() = 0;
};

/// A transition whose effect lasts while its target step is shown (a video that goes on playing)
/// and is undone only when the step is left: the player calls `LeaveStep` on the transitions of
/// the sequence it played last when it accepts the next sequence, and on `Cleanup`.
class IStepBoundTransition
{
public:
    virtual ~IStepBoundTransition() = default;
    virtual void LeaveStep() = 0;
};

class ITransitionSequence
{
public:
    using ContextCallback = std::function<void(const std::shared_ptr<InstructionsTransitionContext>&)>;
    using Handler = std::function<void()>;
    using TransitionPtr = std::shared_ptr<IBaseTransition>;

    virtual ~ITransitionSequence() = default;
    virtual const ContextCallback& GetOnTransitionStart() const = 0;
    virtual void SetOnTransitionStart(ContextCallback callback) = 0;
    virtual const ContextCallback& GetCompleted() const = 0;
    virtual void SetCompleted(ContextCallback callback) = 0;
    virtual const std::shared_ptr<InstructionsTransitionContext>& Context() const = 0;
    /// A missing transition is ignored by Add, Insert and Remove.
    virtual void Add(TransitionPtr transition) = 0;
    virtual void Insert(int index, TransitionPtr transition) = 0;
    /// The list itself, not a copy.
    virtual std::vector<TransitionPtr>& GetTransitions() = 0;
    virtual void Remove(const TransitionPtr& transition) = 0;
    virtual Engine::Task<void> Play() = 0;
    virtual void Complete() = 0;
    virtual bool IsPlaying() const = 0;
    virtual Engine::EventHandle AddOnSequenceCompleted(Handler handler) = 0;
    virtual void RemoveOnSequenceCompleted(Engine::EventHandle handle) = 0;
    virtual Engine::EventHandle AddOnSequenceStarted(Handler handler) = 0;
    virtual void RemoveOnSequenceStarted(Engine::EventHandle handle) = 0;
    virtual void Proceed() = 0;
};

class TransitionSequence : public ITransitionSequence
{
public:
    explicit TransitionSequence(std::shared_ptr<InstructionsTransitionContext> context);
    ~TransitionSequence() override;

    const ContextCallback& GetOnTransitionStart() const override { return OnTransitionStart; }
    void SetOnTransitionStart(ContextCallback callback) override { OnTransitionStart = std::move(callback); }
    const ContextCallback& GetCompleted() const override { return Completed; }
    void SetCompleted(ContextCallback callback) override { Completed = std::move(callback); }
    const std::shared_ptr<InstructionsTransitionContext>& Context() const override { return _context; }
    void Add(TransitionPtr transition) override;
    void Insert(int index, TransitionPtr transition) override;
    std::vector<TransitionPtr>& GetTransitions() override { return _transitions; }
    void Remove(const TransitionPtr& transition) override;
    /// Plays the transitions in list order (the list is read anew at each step); the task ends
    /// after the completion callbacks. A transition that fails ends the play with that failure
    /// after the completion callbacks ran, so the step view is never left locked.
    Engine::Task<void> Play() override;
    /// Stops a running play at the current transition, which the loop then kills; the loop's
    /// end raises the completion callbacks and clears the playing flag.
    void Complete() override;
    bool IsPlaying() const override { return _isPlaying; }
    Engine::EventHandle AddOnSequenceCompleted(Handler handler) override { return OnSequenceCompleted.Add(std::move(handler)); }
    void RemoveOnSequenceCompleted(Engine::EventHandle handle) override { OnSequenceCompleted.Remove(handle); }
    Engine::EventHandle AddOnSequenceStarted(Handler handler) override { return OnSequenceStarted.Add(std::move(handler)); }
    void RemoveOnSequenceStarted(Engine::EventHandle handle) override { OnSequenceStarted.Remove(handle); }
    /// The current transition's `Proceed` when it takes the next button. Otherwise, while
    /// playing, the current transition is completed and every later one is completed as it
    /// starts, except a bag opening, which still waits for the user (as in an instant change);
    /// when not playing, `Complete()` (its warning).
    void Proceed() override;

    /// The transition being played; the last one played stays after the play.
    const TransitionPtr& CurrentTransition() const { return _currentTransition; }

    ContextCallback OnTransitionStart;
    ContextCallback Completed;
    Engine::Event<> OnSequenceCompleted;
    Engine::Event<> OnSequenceStarted;

private:
    Engine::Task<void> PlayIn(Engine::InScope scope);

    Engine::TaskScope _scope;
    std::vector<TransitionPtr> _transitions;
    bool _isPlaying = false;
    /// Set by a `Proceed` that lands the running play at once; cleared when a play starts.
    bool _completeRemaining = false;
    std::optional<Engine::CancellationTokenSource> _cancellationTokenSource;
    TransitionPtr _currentTransition;
    std::shared_ptr<InstructionsTransitionContext> _context;
};

class ITransitionSequencePlayer
{
public:
    using SequencePtr = std::shared_ptr<ITransitionSequence>;
    using SequenceHandler = std::function<void(const SequencePtr&)>;

    virtual ~ITransitionSequencePlayer() = default;
    virtual Engine::EventHandle AddOnSequenceCompleted(SequenceHandler handler) = 0;
    virtual void RemoveOnSequenceCompleted(Engine::EventHandle handle) = 0;
    virtual Engine::EventHandle AddOnSequenceStarted(SequenceHandler handler) = 0;
    virtual void RemoveOnSequenceStarted(Engine::EventHandle handle) = 0;
    virtual Engine::Task<void> PlaySequence(SequencePtr sequence) = 0;
    virtual void CancelPlayback() = 0;
    virtual bool IsPlaying() const = 0;
    virtual void Proceed() = 0;
    virtual void Cleanup() = 0;
};

class TransitionSequencePlayer : public ITransitionSequencePlayer
{
public:
    TransitionSequencePlayer();
    ~TransitionSequencePlayer() override;

    Engine::EventHandle AddOnSequenceCompleted(SequenceHandler handler) override
    {
        return OnSequenceCompleted.Add(std::move(handler));
    }
    void RemoveOnSequenceCompleted(Engine::EventHandle handle) override { OnSequenceCompleted.Remove(handle); }
    Engine::EventHandle AddOnSequenceStarted(SequenceHandler handler) override
    {
        return OnSequenceStarted.Add(std::move(handler));
    }
    void RemoveOnSequenceStarted(Engine::EventHandle handle) override { OnSequenceStarted.Remove(handle); }
    /// Refused while playing (warning "Cannot play a new sequence while another is already
    /// playing."; the task ends at once). Otherwise plays it and forgets it at the end, unless
    /// another sequence became current meanwhile.
    Engine::Task<void> PlaySequence(SequencePtr sequence) override;
    void CancelPlayback() override;
    bool IsPlaying() const override;
    void Proceed() override;
    /// Completes the current sequence, if any, and forgets it; what the sequences played left
    /// for their step (a video) stops, for a sequence still ending once it has ended.
    void Cleanup() override;

    const SequencePtr& CurrentSequence() const { return _currentSequence; }

    Engine::Event<const SequencePtr&> OnSequenceCompleted;
    Engine::Event<const SequencePtr&> OnSequenceStarted;

private:
    Engine::Task<void> PlayIn(Engine::InScope scope, SequencePtr sequence);

    void LeaveLastStep();
    static void LeaveStepOf(ITransitionSequence& sequence);

    Engine::TaskScope _scope;
    SequencePtr _currentSequence;
    SequencePtr _lastSequence;
    Engine::EventHandle _startedHandle = 0;
    Engine::EventHandle _completedHandle = 0;
};

}  // namespace ZORVPlatform::Directing::Transitions::Sequenced
