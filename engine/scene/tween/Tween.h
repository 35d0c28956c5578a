#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Object.h"
#include "engine/scene/tween/Ease.h"

namespace Engine
{

enum class LoopType
{
    Restart = 0,
    Yoyo = 1,
    Incremental = 2,
};

/// Which pass of the frame loop steps a tween.
enum class UpdateType
{
    Normal = 0,
    Late = 1,
    Fixed = 2,
    Manual = 3,
};

class Sequence;
using TweenCallback = std::function<void()>;

/// A timed animation of the tween library: a tweener of one value or a sequence of tweens.
/// Created through `Tweens` (or the shortcuts), owned by the library while active, and stepped by
/// the frame loop (normal tweens after the routines of Update, late tweens after the LateUpdate
/// hooks, fixed tweens at each fixed step). A tween's first update comes at the next tween pass,
/// never inside the call that created it.
class Tween : public std::enable_shared_from_this<Tween>
{
public:
    virtual ~Tween() = default;

    // ---- settings (chainable) ----
    Tween& SetEase(Ease ease);
    Tween& SetEase(Ease ease, float overshootOrAmplitude, float period = 0.0f);
    Tween& SetEase(std::function<float(float)> curve);
    Tween& SetDelay(float seconds);
    /// `loops` −1 is endless; 0 and 1 both mean one play.
    Tween& SetLoops(int loops, LoopType loopType = LoopType::Restart);
    Tween& SetAutoKill(bool autoKill = true);
    /// `UpdateType` and whether the tween runs in unscaled time.
    Tween& SetUpdate(UpdateType updateType, bool isIndependentUpdate = false);
    Tween& SetUpdate(bool isIndependentUpdate);
    Tween& SetTarget(Object* target);
    Tween& SetId(std::string id);
    Tween& SetId(int id);
    Tween& SetRelative(bool relative = true);
    Tween& SetSnapping(bool snapping = true);

    Tween& OnStart(TweenCallback callback);
    Tween& OnPlay(TweenCallback callback);
    Tween& OnPause(TweenCallback callback);
    Tween& OnUpdate(TweenCallback callback);
    Tween& OnStepComplete(TweenCallback callback);
    Tween& OnComplete(TweenCallback callback);
    Tween& OnRewind(TweenCallback callback);
    Tween& OnKill(TweenCallback callback);

    /// Multiplies the time step of this tween (a sequence with 1/d plays its one-second timeline in d).
    float timeScale = 1.0f;

    // ---- control ----
    void Play();
    void Pause();
    void TogglePause();
    /// Plays forwards (or backwards) from where the tween stands.
    void PlayForward();
    void PlayBackwards();
    void Flip();
    /// Back to the start and play again.
    void Restart(bool includeDelay = true);
    /// Back to the start, paused. Fires OnRewind when the tween was not at its start.
    void Rewind(bool includeDelay = true);
    /// Jumps to the end and runs the completion (OnComplete). With `withCallbacks` a sequence
    /// also fires its inserted callbacks on the way.
    void Complete(bool withCallbacks = false);
    /// Jumps to `time` (seconds, loops included) without firing sequence callbacks.
    void Goto(float time, bool andPlay = false);
    /// Stops the tween where it stands (or completes it first) and runs OnKill; the completion
    /// never runs unless `complete`.
    void Kill(bool complete = false);
    /// Steps the tween by `deltaTime` seconds (manual update tweens, and tests).
    void ManualUpdate(float deltaTime, float unscaledDeltaTime);

    // ---- queries ----
    bool IsActive() const { return _active; }
    bool IsPlaying() const { return _active && _isPlaying; }
    bool IsComplete() const { return _isComplete; }
    bool IsBackwards() const { return _isBackwards; }
    bool IsInitialized() const { return _startupDone; }
    /// Duration of one loop, or of all loops (infinity when endless).
    float Duration(bool includeLoops = true) const;
    /// Elapsed time without the delay, of the current loop or of all loops.
    float Elapsed(bool includeLoops = true) const;
    float ElapsedPercentage(bool includeLoops = true) const;
    int CompletedLoops() const { return _completedLoops; }
    int Loops() const { return _loops; }
    float Delay() const { return _delay; }
    bool isNested() const { return _sequenceParent != nullptr; }
    bool autoKill() const { return _autoKill; }
    UpdateType updateType() const { return _updateType; }
    bool isIndependentUpdate() const { return _independentUpdate; }
    const std::string& stringId() const { return _stringId; }
    int intId() const { return _intId; }
    Object* target() const { return _target.Get(); }
    bool hasTarget() const { return _hasTarget; }
    /// The position of the playhead is at 0 and the tween is not playing.
    bool IsAtStartAndIdle() const { return FullPosition() <= 0.0f && !_isPlaying; }

protected:
    friend class Sequence;
    friend class Tweens;
    Tween() = default;

    /// Reads start values at the first update; false when the tween cannot start.
    virtual bool Startup() { return true; }
    /// Applies the state at local time `to` of loop `loopIndex` (coming from `from`); sequences fire
    /// their callbacks between the two when `callbacks` is set.
    virtual void ApplyRange(float from, float to, int loopIndex, bool callbacks, bool includeStart) = 0;
    virtual float OneLoopDuration() const { return _duration; }
    /// A timeline of other tweens (its state is not a function of the position alone).
    virtual bool IsTimeline() const { return false; }

    float EasedValue(float normalized) const;
    float FullPosition() const;
    /// Moves the playhead to `target` (full position) and fires callbacks; `fromUpdate` marks a
    /// regular step. Returns false when the tween got killed.
    bool GotoFull(float target, bool callbacks, bool fromUpdate);
    void Step(float deltaTime);
    /// A callback since the move began killed the tween, moved it (`_jumps` is no longer `jumps`),
    /// destroyed its target in safe mode (which kills a tween that is not nested), or ended the step
    /// of a sequence that moves it.
    bool Interrupted(unsigned jumps);
    void DoKill();
    bool TargetGone() const { return _hasTarget && !_target; }
    /// A callback as the tween holds it: shared, so a call runs the callback itself (what it keeps
    /// in its captures carries over to its next call) and keeps it alive when it replaces itself.
    using HeldCallback = std::shared_ptr<const TweenCallback>;
    static HeldCallback Hold(TweenCallback callback);
    void Fire(const HeldCallback& callback);
    /// Fires the step completion of the loop end the playhead stands on.
    void FireAtLoopEnd();

    float _duration = 0.0f;
    Ease _ease = Ease::OutQuad;
    float _overshoot = 1.70158f;
    float _period = 0.0f;
    std::function<float(float)> _curve;
    float _delay = 0.0f;
    float _elapsedDelay = 0.0f;
    bool _delayComplete = true;
    int _loops = 1;
    LoopType _loopType = LoopType::Restart;
    bool _autoKill = true;
    UpdateType _updateType = UpdateType::Normal;
    bool _independentUpdate = false;
    Ref<Object> _target;
    bool _hasTarget = false;
    std::string _stringId;
    int _intId = std::numeric_limits<int>::min();
    bool _relative = false;
    bool _snapping = false;

    HeldCallback _onStart, _onPlay, _onPause, _onUpdate, _onStepComplete, _onComplete, _onRewind, _onKill;

    bool _active = true;
    bool _isPlaying = true;
    bool _isBackwards = false;
    bool _isComplete = false;
    bool _startupDone = false;
    bool _startFired = false;
    bool _playFired = false;
    int _completedLoops = 0;
    float _full = 0.0f;
    unsigned _jumps = 0;  // counts Restart, Rewind, Goto and Complete (a move a callback makes)
    Sequence* _sequenceParent = nullptr;
    /// Set while a sequence moves this nested tween: whether that sequence's step has ended.
    const std::function<bool()>* _parentStop = nullptr;
    /// Moves (Restart, Rewind, Goto, Complete) of this tween under way, one inside another when a
    /// callback of the outer one made the inner one.
    int _jumpDepth = 0;
    /// Set while a move made inside another move of this tween (or of a sequence it plays in) moves
    /// it: its nested tweens move without their update callbacks.
    bool _quiet = false;
    /// The loop end (full position) whose step completion callback runs, or -1.
    float _loopEndInCallback = -1.0f;
    struct JumpScope;
};

/// Tween of one value through a getter and a setter, from the value at its first update (or
/// from a given value) to an end value.
template <class T>
class Tweener final : public Tween
{
public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(const T&)>;
    using Lerp = std::function<T(const T& from, const T& change, float t, bool snapping)>;

    Tweener(Getter getter, Setter setter, T endValue, float duration, Lerp lerp)
        : _getter(std::move(getter)), _setter(std::move(setter)), _endValue(endValue), _lerp(std::move(lerp))
    {
        _duration = duration > 0.0f ? duration : 0.0f;  // a negative or NaN duration plays as 0
    }

    /// Tween from `fromValue` (or from the current value plus the end value when relative) back to
    /// the value the target has now, when `setImmediately` moves it to `fromValue` at once, else to
    /// the value it has at the first update.
    Tweener& From(T fromValue, bool setImmediately = true)
    {
        _isFrom = true;
        _fromValue = fromValue;
        _hasFromValue = true;
        if (setImmediately && _getter && _setter)
        {
            // The value it has now is where it goes back to: read at the first update, it would be
            // the from value just set, and the tween would not move.
            _fromEnd = _getter();
            _hasFromEnd = true;
            _setter(_relative ? _fromEnd + fromValue : fromValue);
        }
        return *this;
    }
    /// Changes the end value (optionally restarting from the current value) while the tween runs.
    Tweener& ChangeEndValue(T newEndValue, bool snapStartValue = false)
    {
        _endValue = newEndValue;
        if (_startupDone)
        {
            if (snapStartValue && _getter)
            {
                _startValue = _getter();
            }
            _changeValue = _endValue - _startValue;
        }
        return *this;
    }
    /// Changes the start value; given before the first update, it is kept there instead of the
    /// value the target has then.
    Tweener& ChangeStartValue(T newStartValue)
    {
        _startValue = newStartValue;
        _hasStartValue = true;
        _changeValue = _endValue - _startValue;
        return *this;
    }
    const T& startValue() const { return _startValue; }
    const T& endValue() const { return _endValue; }

protected:
    bool Startup() override
    {
        if (!_getter || !_setter)
        {
            return false;
        }
        T current = _isFrom && _hasFromEnd ? _fromEnd : _getter();
        if (_isFrom)
        {
            T from = _hasFromValue ? _fromValue : current;
            if (!_hasStartValue)
            {
                _startValue = _relative ? current + from : from;
            }
            _endValue = current;
        }
        else
        {
            if (!_hasStartValue)
            {
                _startValue = current;
            }
            if (_relative)
            {
                _endValue = current + _endValue;
            }
        }
        _changeValue = _endValue - _startValue;
        return true;
    }

    void ApplyRange(float /*from*/, float to, int loopIndex, bool /*callbacks*/, bool includeStart) override
    {
        // Without a duration the value is at its end once reached forwards, at its start when a
        // sequence played backwards (or rewound) onto it.
        const float normalized = _duration > 0.0f ? to / _duration : (includeStart ? 1.0f : 0.0f);
        const float eased = EasedValue(normalized);
        T base = _startValue;
        if (_loopType == LoopType::Incremental && loopIndex > 0)
        {
            base = _startValue + _changeValue * static_cast<float>(loopIndex);
        }
        _setter(_lerp(base, _changeValue, eased, _snapping));
    }

private:
    Getter _getter;
    Setter _setter;
    T _startValue{};
    T _endValue{};
    T _changeValue{};
    T _fromValue{};
    bool _isFrom = false;
    bool _hasFromValue = false;
    T _fromEnd{};
    bool _hasFromEnd = false;
    bool _hasStartValue = false;  // set by ChangeStartValue before the first update
    Lerp _lerp;
};

/// A timeline of tweens and callbacks played as one tween.
class Sequence final : public Tween
{
public:
    Sequence() = default;

    /// Adds `tween` at the end of the timeline.
    Sequence& Append(const std::shared_ptr<Tween>& tween);
    /// Adds `tween` at the start, moving everything else later by its duration.
    Sequence& Prepend(const std::shared_ptr<Tween>& tween);
    /// Adds `tween` at the start time of the tween added last (by Append, Prepend, Insert or Join).
    Sequence& Join(const std::shared_ptr<Tween>& tween);
    Sequence& Insert(float atPosition, const std::shared_ptr<Tween>& tween);
    Sequence& AppendInterval(float interval);
    Sequence& PrependInterval(float interval);
    Sequence& AppendCallback(TweenCallback callback);
    Sequence& PrependCallback(TweenCallback callback);
    Sequence& InsertCallback(float atPosition, TweenCallback callback);
    Sequence& Append(Tween& tween) { return Append(tween.shared_from_this()); }
    Sequence& Prepend(Tween& tween) { return Prepend(tween.shared_from_this()); }
    Sequence& Join(Tween& tween) { return Join(tween.shared_from_this()); }
    Sequence& Insert(float atPosition, Tween& tween) { return Insert(atPosition, tween.shared_from_this()); }

protected:
    void ApplyRange(float from, float to, int loopIndex, bool callbacks, bool includeStart) override;
    bool Startup() override { return true; }
    bool IsTimeline() const override { return true; }

private:
    struct Item
    {
        std::shared_ptr<Tween> tween;  // null for a callback
        HeldCallback callback;
        float start = 0.0f;
        float Span() const;
    };
    void ApplyTweens(float from, float to, bool callbacks, bool forward);
    bool Adopt(const std::shared_ptr<Tween>& tween);
    /// Whether `nested` plays in `tween`, at any depth.
    static bool Holds(const Tween& tween, const Tween* nested);
    void Recalculate();
    void Shift(float by);

    std::vector<Item> _items;
    float _lastTweenStart = 0.0f;
};

/// The library: creation, the global list of active tweens, and library-wide control.
class Tweens
{
public:
    /// Generic tween of a value through a getter and a setter.
    static std::shared_ptr<Tweener<float>> To(std::function<float()> getter, std::function<void(const float&)> setter,
                                              float endValue, float duration);
    template <class T>
    static std::shared_ptr<Tweener<T>> To(std::function<T()> getter, std::function<void(const T&)> setter,
                                          T endValue, float duration);
    /// A tween that changes nothing and only lasts (a timed wait inside sequences).
    static std::shared_ptr<Tweener<float>> Wait(float duration);
    static std::shared_ptr<Sequence> NewSequence();

    /// `Init(recycleTweens, safeMode, logBehaviour)`: recycling is accepted and ignored (tweens are
    /// always fresh objects); safe mode kills tweens whose target is destroyed, and catches
    /// failures of setters and callbacks.
    static void Init(bool recycleTweens = false, bool useSafeMode = true, int logBehaviour = 0);
    static void SetTweensCapacity(int tweenersCapacity, int sequencesCapacity);
    static int tweenersCapacity();
    static int sequencesCapacity();
    static bool useSafeMode();
    static void SetSafeMode(bool value);
    static int logBehaviour();
    /// Global time scale of every tween.
    static float& timeScale();

    /// Kills every tween (completing each first when `complete`); returns how many.
    static int KillAll(bool complete = false);
    /// Kills every tween without callbacks and resets the library's settings.
    static void Clear(bool destroy = false);
    static void ClearCachedTweens();
    static int Kill(Object* targetOrId, bool complete = false);
    static int Kill(const std::string& id, bool complete = false);
    static int Kill(int id, bool complete = false);
    static int Complete(Object* target, bool withCallbacks = false);
    static int Complete(const std::string& id, bool withCallbacks = false);
    static int CompleteAll(bool withCallbacks = false);
    static int PauseAll();
    static int PlayAll();
    static bool IsTweening(Object* target, bool alsoCheckIfIsPlaying = false);
    static bool IsTweening(const std::string& id, bool alsoCheckIfIsPlaying = false);
    static int TotalActiveTweens();
    static int TotalPlayingTweens();

    /// One pass of the frame loop: steps every active tween of that update type.
    static void Update(UpdateType type, float deltaTime, float unscaledDeltaTime);

    /// Registers a tween with the library (used by the shortcuts).
    static void Register(const std::shared_ptr<Tween>& tween);
    static void Unregister(Tween* tween);
};

/// Value operations used by the generic tweens (float, vectors and colours).
template <class T>
T TweenLerp(const T& from, const T& change, float t, bool snapping);

template <>
inline float TweenLerp<float>(const float& from, const float& change, float t, bool snapping)
{
    float v = from + change * t;
    // A float from 2^23 up is whole already (and may be past what a long long holds), as is an
    // infinity; a value that is not a number has nothing to round.
    if (!snapping || !(std::fabs(v) < 8388608.0f))
    {
        return v;
    }
    return static_cast<float>(static_cast<long long>(v + (v >= 0 ? 0.5f : -0.5f)));
}

template <class T>
T TweenLerp(const T& from, const T& change, float t, bool /*snapping*/)
{
    return from + change * t;
}

template <class T>
std::shared_ptr<Tweener<T>> Tweens::To(std::function<T()> getter, std::function<void(const T&)> setter, T endValue,
                                       float duration)
{
    auto tween = std::make_shared<Tweener<T>>(std::move(getter), std::move(setter), endValue, duration,
                                              [](const T& from, const T& change, float t, bool snapping)
                                              { return TweenLerp<T>(from, change, t, snapping); });
    Register(tween);
    return tween;
}

}  // namespace Engine
