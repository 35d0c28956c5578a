#include "engine/scene/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/EngineLog.h"

namespace Engine
{

namespace
{
struct Library
{
    std::vector<std::shared_ptr<Tween>> active;
    bool safeMode = true;
    bool recycle = false;
    int logBehaviour = 0;
    int tweenersCapacity = 200;
    int sequencesCapacity = 50;
    float timeScale = 1.0f;
    bool dirty = false;
};

Library& Lib()
{
    static Library library;
    return library;
}

constexpr float Infinity = std::numeric_limits<float>::infinity();
}  // namespace

// ---------------------------------------------------------------- settings

Tween& Tween::SetEase(Ease ease)
{
    _ease = ease == Ease::Unset ? Ease::OutQuad : ease;
    return *this;
}

Tween& Tween::SetEase(Ease ease, float overshootOrAmplitude, float period)
{
    SetEase(ease);
    _overshoot = overshootOrAmplitude;
    _period = period;
    return *this;
}

Tween& Tween::SetEase(std::function<float(float)> curve)
{
    _curve = std::move(curve);
    _ease = Ease::Custom;
    return *this;
}

Tween& Tween::SetDelay(float seconds)
{
    _delay = seconds > 0.0f ? seconds : 0.0f;
    _delayComplete = _delay <= 0.0f;
    _elapsedDelay = 0.0f;
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType loopType)
{
    _loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
    _loopType = loopType;
    return *this;
}

Tween& Tween::SetAutoKill(bool autoKill)
{
    _autoKill = autoKill;
    return *this;
}

Tween& Tween::SetUpdate(UpdateType updateType, bool isIndependentUpdate)
{
    _updateType = updateType;
    _independentUpdate = isIndependentUpdate;
    return *this;
}

Tween& Tween::SetUpdate(bool isIndependentUpdate)
{
    _independentUpdate = isIndependentUpdate;
    return *this;
}

Tween& Tween::SetTarget(Object* target)
{
    _target = Ref<Object>(target);
    _hasTarget = target != nullptr;
    return *this;
}

Tween& Tween::SetId(std::string id)
{
    _stringId = std::move(id);
    return *this;
}

Tween& Tween::SetId(int id)
{
    _intId = id;
    return *this;
}

Tween& Tween::SetRelative(bool relative)
{
    _relative = relative;
    return *this;
}

Tween& Tween::SetSnapping(bool snapping)
{
    _snapping = snapping;
    return *this;
}

#define ENGINE_TWEEN_CALLBACK(Name, field)     \
    Tween& Tween::Name(TweenCallback callback) \
    {                                          \
        field = Hold(std::move(callback));     \
        return *this;                          \
    }
ENGINE_TWEEN_CALLBACK(OnStart, _onStart)
ENGINE_TWEEN_CALLBACK(OnPlay, _onPlay)
ENGINE_TWEEN_CALLBACK(OnPause, _onPause)
ENGINE_TWEEN_CALLBACK(OnUpdate, _onUpdate)
ENGINE_TWEEN_CALLBACK(OnStepComplete, _onStepComplete)
ENGINE_TWEEN_CALLBACK(OnComplete, _onComplete)
ENGINE_TWEEN_CALLBACK(OnRewind, _onRewind)
ENGINE_TWEEN_CALLBACK(OnKill, _onKill)
#undef ENGINE_TWEEN_CALLBACK

// ---------------------------------------------------------------- timing

float Tween::Duration(bool includeLoops) const
{
    const float d = OneLoopDuration();
    if (!includeLoops)
    {
        return d;
    }
    if (_loops < 0)
    {
        return d > 0.0f ? Infinity : 0.0f;
    }
    return d * static_cast<float>(_loops);
}

float Tween::FullPosition() const
{
    return _full;
}

float Tween::Elapsed(bool includeLoops) const
{
    if (includeLoops)
    {
        return _full;
    }
    const float d = OneLoopDuration();
    if (d <= 0.0f)
    {
        return 0.0f;
    }
    if (_isComplete)
    {
        return d;
    }
    int loop = static_cast<int>(std::floor(_full / d));
    if (_loops > 0)
    {
        loop = std::min(loop, _loops - 1);
    }
    return _full - static_cast<float>(loop) * d;
}

float Tween::ElapsedPercentage(bool includeLoops) const
{
    const float total = Duration(includeLoops);
    if (total <= 0.0f || std::isinf(total))
    {
        return _isComplete ? 1.0f : 0.0f;
    }
    return Elapsed(includeLoops) / total;
}

float Tween::EasedValue(float normalized) const
{
    if (_ease == Ease::Custom && _curve)
    {
        return _curve(std::clamp(normalized, 0.0f, 1.0f));
    }
    return EaseFunction::Evaluate(_ease, normalized, _overshoot, _period);
}

Tween::HeldCallback Tween::Hold(TweenCallback callback)
{
    return callback ? std::make_shared<const TweenCallback>(std::move(callback)) : nullptr;
}

void Tween::Fire(const HeldCallback& callback)
{
    if (!callback)
    {
        return;
    }
    // Held for the call: the callback may replace itself. The callback itself runs, not a copy,
    // so what it keeps in its captures stays for its next call.
    const HeldCallback held = callback;
    if (Lib().safeMode)
    {
        try
        {
            (*held)();
        }
        catch (const std::exception& e)
        {
            detail::LogWarning(std::string("Tween callback failed: ") + e.what());
        }
    }
    else
    {
        (*held)();
    }
}

void Tween::FireAtLoopEnd()
{
    const float outer = _loopEndInCallback;
    _loopEndInCallback = _full;
    Fire(_onStepComplete);
    _loopEndInCallback = outer;
}

bool Tween::GotoFull(float target, bool callbacks, bool fromUpdate)
{
    auto keepAlive = shared_from_this();
    const float d = OneLoopDuration();
    const float total = Duration(true);
    const float prev = _full;
    // A time that is not a number, or an endless move of an endless tween, names no place to go:
    // the tween stays where it stands (it would otherwise count loops without end).
    if (std::isnan(target) || (std::isinf(target) && std::isinf(total) && target > 0.0f))
    {
        return _active || isNested();
    }
    if (target < 0.0f)
    {
        target = 0.0f;
    }
    if (target > total)
    {
        target = total;
    }
    const bool forward = target > prev || (target == prev && !_isBackwards);
    // A callback on the way may kill the tween, or move it (Restart, Rewind, Goto, Complete), or
    // destroy its target: then this move ends there and leaves the tween where the callback put it.
    const unsigned jumps = _jumps;
    auto interrupted = [&] { return Interrupted(jumps); };
    if (interrupted())
    {
        return _active || isNested();  // the target went in a callback just before (OnStart, OnPlay)
    }

    if (d <= 0.0f)
    {
        ApplyRange(forward ? 0.0f : 0.0f, 0.0f, 0, callbacks, forward);
    }
    else
    {
        const int lastLoop = _loops < 0 ? std::numeric_limits<int>::max() : _loops - 1;
        auto loopOf = [&](float f) { return std::min(static_cast<int>(std::floor(f / d)), lastLoop); };
        // Loop 0 starts at 0 (an endless duration has only that loop, and 0 × ∞ is not 0).
        auto localOf = [&](float f, int loop) { return loop == 0 ? f : f - static_cast<float>(loop) * d; };
        auto mirror = [&](int loop, float local)
        { return (_loopType == LoopType::Yoyo && (loop % 2) == 1) ? d - local : local; };
        int pl = loopOf(prev);
        // A move back made by the step completion callback of the loop end the playhead stands on
        // starts at the end of the loop before: that loop end has been passed already, and passing
        // it again would call the same callback again, which would ask for the same move again.
        if (!forward && pl > 0 && prev == _loopEndInCallback && prev == static_cast<float>(pl) * d)
        {
            --pl;
        }
        const int nl = loopOf(target);
        if (pl == nl)
        {
            ApplyRange(mirror(pl, localOf(prev, pl)), mirror(nl, localOf(target, nl)), nl, callbacks,
                       forward && prev <= 0.0f);
        }
        else if (forward)
        {
            ApplyRange(mirror(pl, localOf(prev, pl)), mirror(pl, d), pl, callbacks, prev <= 0.0f);
            if (interrupted())
            {
                return _active || isNested();
            }
            // One step completion per loop end passed (a long frame may pass several, and plays the
            // whole loops in between). A restarting timeline goes back to its start, without
            // callbacks, before each new loop.
            for (int crossed = pl; crossed < nl; ++crossed)
            {
                // The playhead stands at the loop end passed while its callback runs: a move made
                // there (Complete, Goto) starts from it, instead of passing the same loop end again.
                _full = static_cast<float>(crossed + 1) * d;
                _completedLoops = crossed + 1;
                FireAtLoopEnd();
                if (interrupted())
                {
                    return _active || isNested();
                }
                const int loop = crossed + 1;
                if (_loopType == LoopType::Restart && IsTimeline())
                {
                    ApplyRange(d, 0.0f, loop, false, false);
                }
                if (loop < nl)
                {
                    ApplyRange(mirror(loop, 0.0f), mirror(loop, d), loop, callbacks, true);
                }
                if (interrupted())
                {
                    return _active || isNested();
                }
            }
            ApplyRange(mirror(nl, 0.0f), mirror(nl, localOf(target, nl)), nl, callbacks, true);
        }
        else
        {
            ApplyRange(mirror(pl, localOf(prev, pl)), mirror(pl, 0.0f), pl, callbacks, false);
            if (interrupted())
            {
                return _active || isNested();
            }
            for (int crossed = pl; crossed > nl; --crossed)
            {
                _full = static_cast<float>(crossed) * d;
                _completedLoops = crossed;
                _isComplete = false;  // a loop end passed backwards lies before the end
                FireAtLoopEnd();
                if (interrupted())
                {
                    return _active || isNested();
                }
                const int loop = crossed - 1;
                if (_loopType == LoopType::Restart && IsTimeline())
                {
                    ApplyRange(0.0f, d, loop, false, false);
                }
                if (loop > nl)
                {
                    ApplyRange(mirror(loop, d), mirror(loop, 0.0f), loop, callbacks, false);
                }
                if (interrupted())
                {
                    return _active || isNested();
                }
            }
            ApplyRange(mirror(nl, d), mirror(nl, localOf(target, nl)), nl, callbacks, false);
        }
    }
    if (interrupted())
    {
        return _active || isNested();
    }
    _full = target;
    if (d > 0.0f)
    {
        int loops = static_cast<int>(std::floor(target / d));
        _completedLoops = _loops < 0 ? loops : std::min(loops, _loops);
    }
    if (target < total)
    {
        _isComplete = false;  // off its end before OnUpdate runs: the callback sees where it stands
    }
    if (!_active && !isNested())
    {
        return false;  // killed by a callback on the way: no update after OnKill
    }
    if (fromUpdate)
    {
        Fire(_onUpdate);
    }
    if (interrupted())
    {
        return _active || isNested();
    }
    if (forward && !std::isinf(total) && target >= total)
    {
        const bool wasComplete = _isComplete && prev >= total;
        _isComplete = true;
        _isPlaying = false;
        _completedLoops = _loops < 0 ? _completedLoops : _loops;
        if (!wasComplete)
        {
            // The end of the last loop (a loop end passed on the way was counted above).
            Fire(_onStepComplete);
            if (interrupted())
            {
                return _active || isNested();
            }
            Fire(_onComplete);
            if (interrupted())
            {
                return _active || isNested();
            }
            if (_autoKill && !isNested())
            {
                Kill(false);
                return false;
            }
        }
        return _active || isNested();
    }
    if (target < total)
    {
        _isComplete = false;
    }
    if (!forward && target <= 0.0f && prev > 0.0f && fromUpdate)
    {
        _isPlaying = false;
        Fire(_onRewind);
    }
    return _active || isNested();
}

bool Tween::Interrupted(unsigned jumps)
{
    if (TargetGone() && Lib().safeMode)
    {
        // Destroyed by a callback of this step: nothing touches it again. A tween of its own is
        // killed, a nested one is passed over (its sequence plays on).
        if (!isNested())
        {
            DoKill();
        }
        return true;
    }
    // A nested tween's move ends too when a callback on the way ended the step of a sequence it plays in.
    return (!_active && !isNested()) || _jumps != jumps || (_parentStop != nullptr && (*_parentStop)());
}

void Tween::Step(float deltaTime)
{
    if (!_active || !_isPlaying || std::isnan(deltaTime))
    {
        return;  // a step that is not a number (a NaN time scale) neither ends a delay nor moves
    }
    auto keepAlive = shared_from_this();
    if (TargetGone() && Lib().safeMode)
    {
        DoKill();
        return;
    }
    if (!_delayComplete)
    {
        if (_isBackwards)
        {
            return;
        }
        _elapsedDelay += deltaTime;
        if (_elapsedDelay < _delay)
        {
            return;
        }
        deltaTime = _elapsedDelay - _delay;
        _delayComplete = true;
    }
    if (!_startupDone)
    {
        if (!Startup())
        {
            DoKill();
            return;
        }
        _startupDone = true;
    }
    if (!_startFired)
    {
        _startFired = true;
        Fire(_onStart);
        if (!_active)
        {
            return;
        }
    }
    if (!_playFired)
    {
        _playFired = true;
        Fire(_onPlay);
        if (!_active || !_isPlaying)
        {
            return;
        }
    }
    const float target = _isBackwards ? _full - deltaTime : _full + deltaTime;
    GotoFull(target, true, true);
}

// ---------------------------------------------------------------- control

// A move asked for by a callback that runs inside another move of the same tween (the update
// callback of a nested tween that completes, restarts, rewinds or moves its sequence while that
// sequence moves) is made, but its nested tweens move without their update callbacks: the callback
// would otherwise ask for the same move again each time, until the stack overflows.
struct Tween::JumpScope
{
    Tween& tween;
    bool quiet;
    explicit JumpScope(Tween& t) : tween(t), quiet(t._quiet)
    {
        if (tween._jumpDepth > 0)
        {
            tween._quiet = true;
        }
        ++tween._jumpDepth;
    }
    ~JumpScope()
    {
        --tween._jumpDepth;
        tween._quiet = quiet;
    }
    JumpScope(const JumpScope&) = delete;
    JumpScope& operator=(const JumpScope&) = delete;
};

void Tween::Play()
{
    if (!_active || _isPlaying)
    {
        return;
    }
    if ((!_isBackwards && !_isComplete) || (_isBackwards && _full > 0.0f))
    {
        _isPlaying = true;
        _playFired = false;
    }
}

void Tween::Pause()
{
    if (!_active || !_isPlaying)
    {
        return;
    }
    _isPlaying = false;
    Fire(_onPause);
}

void Tween::TogglePause()
{
    if (_isPlaying)
    {
        Pause();
    }
    else
    {
        Play();
    }
}

void Tween::PlayForward()
{
    if (!_active)
    {
        return;
    }
    _isBackwards = false;
    if (!_isPlaying && !_isComplete)
    {
        _isPlaying = true;
        _playFired = false;
    }
}

void Tween::PlayBackwards()
{
    if (!_active)
    {
        return;
    }
    _isBackwards = true;
    if (!_isPlaying && _full > 0.0f)
    {
        _isPlaying = true;
        _playFired = false;
    }
}

void Tween::Flip()
{
    _isBackwards = !_isBackwards;
}

void Tween::Rewind(bool includeDelay)
{
    if (!_active)
    {
        return;
    }
    auto keepAlive = shared_from_this();
    if (TargetGone() && Lib().safeMode)
    {
        DoKill();
        return;
    }
    const bool wasAtStart = _full <= 0.0f;
    ++_jumps;
    _isPlaying = false;
    if (includeDelay)
    {
        _elapsedDelay = 0.0f;
        _delayComplete = _delay <= 0.0f;
    }
    if (!_startupDone)
    {
        return;
    }
    // Arrive at the start as a backwards play does (a zero-duration tween goes back to its start value).
    const bool backwards = _isBackwards;
    _isBackwards = true;
    {
        JumpScope scope(*this);
        GotoFull(0.0f, false, false);
    }
    _isBackwards = backwards;
    if (!_active && !isNested())
    {
        return;  // killed on the way (by a nested tween's callback, or its target went): OnKill was the last
    }
    _isComplete = false;
    _isPlaying = false;
    if (!wasAtStart)
    {
        Fire(_onRewind);
    }
}

void Tween::Restart(bool includeDelay)
{
    if (!_active)
    {
        return;
    }
    auto keepAlive = shared_from_this();
    if (TargetGone() && Lib().safeMode)
    {
        DoKill();
        return;
    }
    ++_jumps;
    if (_startupDone)
    {
        // Back to the start as a backwards play arrives there: a tween without a duration shows
        // its start value and completes at its next update, not inside this call.
        _isBackwards = true;
        JumpScope scope(*this);
        GotoFull(0.0f, false, false);
    }
    _isComplete = false;
    _isBackwards = false;
    if (includeDelay)
    {
        _elapsedDelay = 0.0f;
        _delayComplete = _delay <= 0.0f;
    }
    _isPlaying = true;
    _playFired = false;
}

void Tween::Complete(bool withCallbacks)
{
    if (!_active || isNested())
    {
        return;
    }
    auto keepAlive = shared_from_this();
    if (TargetGone() && Lib().safeMode)
    {
        DoKill();
        return;
    }
    const float total = Duration(true);
    if (std::isinf(total) || (_isComplete && _full >= total))
    {
        return;
    }
    if (!_startupDone)
    {
        if (!Startup())
        {
            DoKill();
            return;
        }
        _startupDone = true;
    }
    _delayComplete = true;
    ++_jumps;
    const bool backwards = _isBackwards;
    _isBackwards = false;
    {
        JumpScope scope(*this);
        GotoFull(total, withCallbacks, false);
    }
    _isBackwards = backwards;
}

void Tween::Goto(float time, bool andPlay)
{
    if (!_active)
    {
        return;
    }
    auto keepAlive = shared_from_this();
    if (TargetGone() && Lib().safeMode)
    {
        DoKill();
        return;
    }
    if (!_startupDone)
    {
        if (!Startup())
        {
            DoKill();
            return;
        }
        _startupDone = true;
    }
    _delayComplete = true;
    ++_jumps;
    bool moved = false;
    {
        JumpScope scope(*this);
        moved = GotoFull(time, false, false);
    }
    if (moved && _active)
    {
        _isPlaying = andPlay && !_isComplete;
    }
}

void Tween::Kill(bool complete)
{
    if (!_active || isNested())
    {
        return;
    }
    auto keepAlive = shared_from_this();
    if (complete)
    {
        Complete(false);
        if (!_active)
        {
            return;
        }
    }
    _active = false;
    _isPlaying = false;
    Tweens::Unregister(this);
    Fire(_onKill);
}

void Tween::DoKill()
{
    if (!_active)
    {
        return;
    }
    _active = false;
    _isPlaying = false;
    Tweens::Unregister(this);
}

void Tween::ManualUpdate(float deltaTime, float unscaledDeltaTime)
{
    if (isNested())
    {
        return;
    }
    Step((_independentUpdate ? unscaledDeltaTime : deltaTime) * timeScale * Lib().timeScale);
}

// ---------------------------------------------------------------- sequences

float Sequence::Item::Span() const
{
    if (!tween)
    {
        return 0.0f;
    }
    float loops = tween->_loops < 0 ? 1.0f : static_cast<float>(tween->_loops);
    return tween->_delay + tween->OneLoopDuration() * loops;
}

bool Sequence::Holds(const Tween& tween, const Tween* nested)
{
    const auto* sequence = dynamic_cast<const Sequence*>(&tween);
    if (sequence == nullptr)
    {
        return false;
    }
    for (const Item& item : sequence->_items)
    {
        if (item.tween != nullptr && (item.tween.get() == nested || Holds(*item.tween, nested)))
        {
            return true;
        }
    }
    return false;
}

bool Sequence::Adopt(const std::shared_ptr<Tween>& tween)
{
    if (tween == nullptr || tween.get() == this || tween->isNested() || !tween->_active)
    {
        detail::LogWarning("A tween can join one sequence only, while it is active");
        return false;
    }
    // A sequence this one plays in would hold this one, and this one it: neither would ever play
    // again, nor be freed. Looked for down from the tween given, through what it holds (the
    // sequence a nested one played in may be gone).
    if (Holds(*tween, this))
    {
        detail::LogWarning("A sequence cannot join one that plays in it");
        return false;
    }
    Tweens::Unregister(tween.get());
    tween->_sequenceParent = this;
    if (tween->_loops < 0)
    {
        tween->_loops = 1;
    }
    tween->_isPlaying = true;
    return true;
}

void Sequence::Recalculate()
{
    for (const auto& item : _items)
    {
        _duration = std::max(_duration, item.start + item.Span());
    }
}

void Sequence::Shift(float by)
{
    for (auto& item : _items)
    {
        item.start += by;
    }
    _duration += by;
}

Sequence& Sequence::Append(const std::shared_ptr<Tween>& tween)
{
    return Insert(_duration, tween);
}

Sequence& Sequence::Prepend(const std::shared_ptr<Tween>& tween)
{
    if (!Adopt(tween))
    {
        return *this;
    }
    Item item{tween, nullptr, 0.0f};
    Shift(item.Span());
    _items.insert(_items.begin(), item);
    _lastTweenStart = 0.0f;
    Recalculate();
    return *this;
}

Sequence& Sequence::Join(const std::shared_ptr<Tween>& tween)
{
    return Insert(_lastTweenStart, tween);
}

Sequence& Sequence::Insert(float atPosition, const std::shared_ptr<Tween>& tween)
{
    if (!Adopt(tween))
    {
        return *this;
    }
    atPosition = std::max(0.0f, atPosition);
    // The tweens stay in the order they start (those starting together in the order added): a
    // step plays them in that order, so one passing several tweens of the same value leaves it
    // as the tween that started last did, and each tween starts from what the earlier ones left.
    const float startsAt = atPosition + tween->_delay;
    auto later = std::find_if(_items.begin(), _items.end(),
                              [startsAt](const Item& other)
                              { return other.tween && other.start + other.tween->_delay > startsAt; });
    _items.insert(later, Item{tween, nullptr, atPosition});
    _lastTweenStart = atPosition;
    Recalculate();
    return *this;
}

Sequence& Sequence::AppendInterval(float interval)
{
    _duration += std::max(0.0f, interval);
    return *this;
}

Sequence& Sequence::PrependInterval(float interval)
{
    const float by = std::max(0.0f, interval);
    Shift(by);
    if (std::any_of(_items.begin(), _items.end(), [](const Item& item) { return item.tween != nullptr; }))
    {
        _lastTweenStart += by;  // the tween added last moved with the others: Join still starts with it
    }
    return *this;
}

Sequence& Sequence::AppendCallback(TweenCallback callback)
{
    return InsertCallback(_duration, std::move(callback));
}

Sequence& Sequence::PrependCallback(TweenCallback callback)
{
    return InsertCallback(0.0f, std::move(callback));
}

Sequence& Sequence::InsertCallback(float atPosition, TweenCallback callback)
{
    _items.push_back(Item{nullptr, Hold(std::move(callback)), std::max(0.0f, atPosition)});
    Recalculate();
    return *this;
}

void Sequence::ApplyTweens(float from, float to, bool callbacks, bool forward)
{
    const bool zeroLength = _duration <= 0.0f;
    const float lo = std::min(from, to);
    const float hi = std::max(from, to);
    const size_t n = _items.size();
    const unsigned jumps = _jumps;
    const std::function<bool()> stop = [this, jumps] { return Interrupted(jumps); };
    for (size_t k = 0; k < n && k < _items.size(); ++k)
    {
        const Item item = _items[forward ? k : n - 1 - k];
        if (!item.tween)
        {
            continue;
        }
        Tween& child = *item.tween;
        if (child.TargetGone() && Lib().safeMode)
        {
            continue;  // its target was destroyed: the sequence plays on without touching it
        }
        const float start = item.start + child._delay;
        const float end = item.start + item.Span();
        const bool touched = !(hi < start) && !(lo > end);
        if (!touched && !(zeroLength && forward))
        {
            continue;
        }
        if (!forward && !child._startupDone)
        {
            continue;
        }
        if (!child._startupDone)
        {
            if (!child.Startup())
            {
                continue;
            }
            child._startupDone = true;
            child._delayComplete = true;
            child._startFired = true;
            Fire(child._onStart);
            if (Interrupted(jumps))
            {
                return;  // the start callback killed or moved this sequence: the tween starts no further
            }
        }
        const float childTotal = child.Duration(true);
        const float local = std::clamp(to - start, 0.0f, std::isinf(childTotal) ? 0.0f : childTotal);
        const bool saved = child._isBackwards;
        child._isBackwards = !forward;
        {
            // While it moves, the tween stops with this sequence's step (its own callback may kill,
            // complete or restart this sequence, or one it plays in).
            struct ParentStop
            {
                Tween& child;
                const std::function<bool()>* previous;
                bool quiet;
                ~ParentStop()
                {
                    child._parentStop = previous;
                    child._quiet = quiet;
                }
            } restore{child, child._parentStop, child._quiet};
            child._parentStop = &stop;
            // A quiet move of this sequence moves its tweens (and theirs) quietly too.
            child._quiet = child._quiet || _quiet;
            child.GotoFull(local, callbacks, !_quiet);
        }
        child._isBackwards = saved;
        if (Interrupted(jumps))
        {
            return;
        }
    }
}

void Sequence::ApplyRange(float from, float to, int loopIndex, bool callbacks, bool includeStart)
{
    const bool zeroLength = _duration <= 0.0f;
    // A timeline without a length is always played from 0 to 0: the way it goes is whether it
    // arrives at its end (forwards) or at its start.
    const bool forward = zeroLength ? includeStart : to >= from;
    // Callbacks passed by the playhead, in the order it passes them; the tweens are brought to
    // each callback's time before it runs.
    std::vector<const Item*> passed;
    if (callbacks)
    {
        for (const auto& item : _items)
        {
            if (item.tween || !item.callback)
            {
                continue;
            }
            const float t = item.start;
            // A callback at the start fires once the playhead moves off it, and at the start of a
            // later loop also when a step ends right there (the next step starts past it).
            const bool arrived = to > from || zeroLength || (includeStart && loopIndex > 0);
            const bool hit = forward ? (t > from || (includeStart && t == from)) && t <= to && arrived
                                     : t < from && t >= to;
            if (hit)
            {
                passed.push_back(&item);
            }
        }
        std::stable_sort(passed.begin(), passed.end(), [forward](const Item* a, const Item* b)
                         { return forward ? a->start < b->start : a->start > b->start; });
    }
    float position = from;
    // Copied: a callback may add to this sequence, which moves its items.
    std::vector<std::pair<float, HeldCallback>> due;
    for (const Item* item : passed)
    {
        due.emplace_back(item->start, item->callback);
    }
    const unsigned jumps = _jumps;
    for (size_t i = 0; i < due.size(); ++i)
    {
        const float at = due[i].first;
        ApplyTweens(position, at, callbacks, forward);
        position = at;
        if (Interrupted(jumps))
        {
            return;
        }
        // The playhead stands at the callback while it runs: a move it makes (a Complete with
        // callbacks, a Goto) starts from there, instead of passing the same callback again and
        // asking for the same move again, until the stack overflows.
        const float local = (_loopType == LoopType::Yoyo && (loopIndex % 2) == 1) ? _duration - at : at;
        _full = loopIndex == 0 ? local : static_cast<float>(loopIndex) * _duration + local;
        Fire(due[i].second);
        if (Interrupted(jumps))
        {
            return;
        }
    }
    ApplyTweens(position, to, callbacks, forward);
}

// ---------------------------------------------------------------- library

std::shared_ptr<Tweener<float>> Tweens::To(std::function<float()> getter, std::function<void(const float&)> setter,
                                           float endValue, float duration)
{
    return To<float>(std::move(getter), std::move(setter), endValue, duration);
}

std::shared_ptr<Tweener<float>> Tweens::Wait(float duration)
{
    auto value = std::make_shared<float>(0.0f);
    return To<float>([value] { return *value; }, [value](const float& v) { *value = v; }, 1.0f, duration);
}

std::shared_ptr<Sequence> Tweens::NewSequence()
{
    auto sequence = std::make_shared<Sequence>();
    Register(sequence);
    return sequence;
}

void Tweens::Init(bool recycleTweens, bool useSafeMode, int logBehaviour)
{
    Lib().recycle = recycleTweens;
    Lib().safeMode = useSafeMode;
    Lib().logBehaviour = logBehaviour;
}

void Tweens::SetTweensCapacity(int tweenersCapacity, int sequencesCapacity)
{
    Lib().tweenersCapacity = std::max(0, tweenersCapacity);
    Lib().sequencesCapacity = std::max(0, sequencesCapacity);
    Lib().active.reserve(static_cast<size_t>(Lib().tweenersCapacity + Lib().sequencesCapacity));
}

int Tweens::tweenersCapacity()
{
    return Lib().tweenersCapacity;
}

int Tweens::sequencesCapacity()
{
    return Lib().sequencesCapacity;
}

bool Tweens::useSafeMode()
{
    return Lib().safeMode;
}

void Tweens::SetSafeMode(bool value)
{
    Lib().safeMode = value;
}

int Tweens::logBehaviour()
{
    return Lib().logBehaviour;
}

float& Tweens::timeScale()
{
    return Lib().timeScale;
}

void Tweens::Register(const std::shared_ptr<Tween>& tween)
{
    Lib().active.push_back(tween);
}

void Tweens::Unregister(Tween* tween)
{
    for (auto& entry : Lib().active)
    {
        if (entry.get() == tween)
        {
            entry.reset();
            Lib().dirty = true;
        }
    }
}

namespace
{
void Compact()
{
    auto& lib = Lib();
    if (!lib.dirty)
    {
        return;
    }
    lib.active.erase(std::remove(lib.active.begin(), lib.active.end(), nullptr), lib.active.end());
    lib.dirty = false;
}

template <class Pred>
int KillWhere(Pred pred, bool complete)
{
    auto snapshot = Lib().active;
    int count = 0;
    for (auto& tween : snapshot)
    {
        if (tween && tween->IsActive() && pred(*tween))
        {
            tween->Kill(complete);
            ++count;
        }
    }
    Compact();
    return count;
}

template <class Pred>
int CompleteWhere(Pred pred, bool withCallbacks)
{
    auto snapshot = Lib().active;
    int count = 0;
    for (auto& tween : snapshot)
    {
        if (tween && tween->IsActive() && pred(*tween))
        {
            tween->Complete(withCallbacks);
            ++count;
        }
    }
    Compact();
    return count;
}
}  // namespace

int Tweens::KillAll(bool complete)
{
    return KillWhere([](const Tween&) { return true; }, complete);
}

void Tweens::Clear(bool /*destroy*/)
{
    auto snapshot = std::move(Lib().active);
    Lib().active.clear();
    for (auto& tween : snapshot)
    {
        if (tween)
        {
            tween->DoKill();
        }
    }
    Lib().active.clear();
    Lib().dirty = false;
    Lib().timeScale = 1.0f;
    Lib().safeMode = true;
    Lib().recycle = false;
    Lib().logBehaviour = 0;
}

void Tweens::ClearCachedTweens() {}

int Tweens::Kill(Object* targetOrId, bool complete)
{
    return KillWhere([targetOrId](const Tween& t) { return t.hasTarget() && t.target() == targetOrId; }, complete);
}

int Tweens::Kill(const std::string& id, bool complete)
{
    return KillWhere([&id](const Tween& t) { return !t.stringId().empty() && t.stringId() == id; }, complete);
}

int Tweens::Kill(int id, bool complete)
{
    return KillWhere([id](const Tween& t) { return t.intId() == id; }, complete);
}

int Tweens::Complete(Object* target, bool withCallbacks)
{
    return CompleteWhere([target](const Tween& t) { return t.hasTarget() && t.target() == target; }, withCallbacks);
}

int Tweens::Complete(const std::string& id, bool withCallbacks)
{
    return CompleteWhere([&id](const Tween& t) { return !t.stringId().empty() && t.stringId() == id; },
                         withCallbacks);
}

int Tweens::CompleteAll(bool withCallbacks)
{
    return CompleteWhere([](const Tween&) { return true; }, withCallbacks);
}

int Tweens::PauseAll()
{
    // A snapshot: a pause callback may start tweens, which grows the list.
    const auto snapshot = Lib().active;
    int count = 0;
    for (const auto& tween : snapshot)
    {
        if (tween && tween->IsPlaying())
        {
            tween->Pause();
            ++count;
        }
    }
    return count;
}

int Tweens::PlayAll()
{
    const auto snapshot = Lib().active;
    int count = 0;
    for (const auto& tween : snapshot)
    {
        if (tween && !tween->IsPlaying())
        {
            tween->Play();
            ++count;
        }
    }
    return count;
}

bool Tweens::IsTweening(Object* target, bool alsoCheckIfIsPlaying)
{
    for (const auto& tween : Lib().active)
    {
        if (tween && tween->IsActive() && tween->hasTarget() && tween->target() == target &&
            (!alsoCheckIfIsPlaying || tween->IsPlaying()))
        {
            return true;
        }
    }
    return false;
}

bool Tweens::IsTweening(const std::string& id, bool alsoCheckIfIsPlaying)
{
    for (const auto& tween : Lib().active)
    {
        if (tween && tween->IsActive() && tween->stringId() == id && (!alsoCheckIfIsPlaying || tween->IsPlaying()))
        {
            return true;
        }
    }
    return false;
}

int Tweens::TotalActiveTweens()
{
    int count = 0;
    for (const auto& tween : Lib().active)
    {
        count += (tween && tween->IsActive()) ? 1 : 0;
    }
    return count;
}

int Tweens::TotalPlayingTweens()
{
    int count = 0;
    for (const auto& tween : Lib().active)
    {
        count += (tween && tween->IsPlaying()) ? 1 : 0;
    }
    return count;
}

void Tweens::Update(UpdateType type, float deltaTime, float unscaledDeltaTime)
{
    auto snapshot = Lib().active;
    for (auto& tween : snapshot)
    {
        if (!tween || !tween->IsActive() || tween->updateType() != type || tween->isNested())
        {
            continue;
        }
        const float step = (tween->isIndependentUpdate() ? unscaledDeltaTime : deltaTime) * tween->timeScale *
                           Lib().timeScale;
        if (Lib().safeMode)
        {
            try
            {
                tween->Step(step);
            }
            catch (const std::exception& e)
            {
                detail::LogWarning(std::string("Tween killed after a failure: ") + e.what());
                tween->DoKill();
            }
        }
        else
        {
            tween->Step(step);
        }
    }
    Compact();
}

}  // namespace Engine
