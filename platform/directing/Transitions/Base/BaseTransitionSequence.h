#pragma once

// The contract of one transition of a step change and the two bases every transition derives
// from: `BaseTransitionSequence` runs its work under its own cancellation source and can be
// completed (final state) or killed (where it is); `CameraTransitionSequence` runs initialise,
// three camera phases and the final state of the target step.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Cancellation.h"
#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "engine/core/TaskScope.h"

namespace ZORVPlatform::Directing::Transitions::Sequenced
{
class InstructionsTransitionContext;
}

namespace ZORVPlatform::Directing::Transitions::Sequenced::Base
{

using Sequenced::InstructionsTransitionContext;
using ContextPtr = std::shared_ptr<InstructionsTransitionContext>;

class IBaseTransition
{
public:
    virtual ~IBaseTransition() = default;
    /// A task that ends when the transition has ended.
    virtual Engine::Task<void> Execute() = 0;
    /// Ends the transition at once in its final state.
    virtual void Complete() = 0;
    /// Stops the transition where it is.
    virtual void Kill() = 0;
    /// The type name used in the engine log ("transition of type <name> canceled").
    virtual std::string GetTypeName() const = 0;
};

/// Three events without arguments, raised after each camera phase.
class ICameraTransition : public virtual IBaseTransition
{
public:
    using Handler = std::function<void()>;
    ~ICameraTransition() override = default;
    virtual Engine::EventHandle AddPreCameraSequenceCompleted(Handler handler) = 0;
    virtual void RemovePreCameraSequenceCompleted(Engine::EventHandle handle) = 0;
    virtual Engine::EventHandle AddCameraSequenceCompleted(Handler handler) = 0;
    virtual void RemoveCameraSequenceCompleted(Engine::EventHandle handle) = 0;
    virtual Engine::EventHandle AddPostCameraSequenceCompleted(Handler handler) = 0;
    virtual void RemovePostCameraSequenceCompleted(Engine::EventHandle handle) = 0;
};

class BaseTransitionSequence : public virtual IBaseTransition
{
public:
    explicit BaseTransitionSequence(ContextPtr context);
    ~BaseTransitionSequence() override;
    BaseTransitionSequence(const BaseTransitionSequence&) = delete;
    BaseTransitionSequence& operator=(const BaseTransitionSequence&) = delete;

    /// Runs `PlaySequence` under a new cancellation source; ends normally when cancelled (logged);
    /// `Cleanup` runs last however it ended; any other failure is passed on after `Cleanup`.
    /// `Completed` is raised once per execute: with false on a normal end or `Complete`, with true
    /// on `Kill`.
    Engine::Task<void> Execute() override;
    /// Completes the transition's tweens, cancels its source, raises `Completed(false)` when not
    /// raised yet for this execute.
    void Complete() override;
    /// Kills the transition's tweens where they are, cancels its source, raises `Completed(true)`
    /// when not raised yet for this execute.
    void Kill() override;
    std::string GetTypeName() const override;

    /// True while the current execute's source exists and has not been cancelled.
    bool IsPlaying() const;

    /// Carries wasKilled.
    Engine::Event<bool> Completed;

    const ContextPtr& Context() const { return _context; }
    /// The tween id every tween of this transition carries, so that `Complete` and `Kill` reach
    /// them.
    const std::string& TweenId() const { return _tweenId; }

protected:
    virtual void Cleanup() = 0;
    virtual Engine::Task<void> PlaySequence() = 0;

    /// The current execute's token (a none token outside an execute).
    Engine::CancellationToken Token() const;
    bool IsCancelled() const;

    ContextPtr _context;
    std::optional<Engine::CancellationTokenSource> _cts;
    /// The lifetime of the transition's coroutines: a derived `PlaySequence` runs its body as a
    /// coroutine taking `Engine::InScope` first, started with `_scope`, so that nothing of it
    /// resumes once the transition is gone.
    Engine::TaskScope _scope;

private:
    Engine::Task<void> ExecuteIn(Engine::InScope scope);
    void End(bool killed);
    void RaiseCompleted(bool wasKilled);

    std::string _tweenId;
    bool _completedRaised = false;
    bool _endRequestKilled = false;
};

class CameraTransitionSequence : public BaseTransitionSequence, public virtual ICameraTransition
{
public:
    explicit CameraTransitionSequence(ContextPtr context);

    Engine::EventHandle AddPreCameraSequenceCompleted(Handler handler) override;
    void RemovePreCameraSequenceCompleted(Engine::EventHandle handle) override;
    Engine::EventHandle AddCameraSequenceCompleted(Handler handler) override;
    void RemoveCameraSequenceCompleted(Engine::EventHandle handle) override;
    Engine::EventHandle AddPostCameraSequenceCompleted(Handler handler) override;
    void RemovePostCameraSequenceCompleted(Engine::EventHandle handle) override;

    static constexpr float _stickerAnimationDelay = 1.0f;
    static constexpr float _stickerAnimationDuration = 1.0f;

protected:
    /// The final state when the phases did not reach it.
    void Cleanup() override;
    /// Initialise, the three phases, sticker animations, final state.
    Engine::Task<void> PlaySequence() override;
    virtual Engine::Task<void> PreCameraSequence() = 0;
    virtual Engine::Task<void> CameraSequence() = 0;
    virtual Engine::Task<void> PostCameraSequence() = 0;
    /// The final state of the step change: target bricks, camera, slider, explosions, brick
    /// animations.
    virtual void CompleteInternal();

    void HandleExplosions();

    bool _isCompleted = false;
    Engine::Event<> PreCameraSequenceCompleted;
    Engine::Event<> CameraSequenceCompleted;
    Engine::Event<> PostCameraSequenceCompleted;

private:
    Engine::Task<void> PlayPhases(Engine::InScope scope);
    void Initialize();
    void HandleBrickAnimations();
    void ToggleStickersAnimations();
};

}  // namespace ZORVPlatform::Directing::Transitions::Sequenced::Base
