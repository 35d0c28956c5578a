/*
 * Runs a particle system as a clock and a small state machine. Update feeds the frame time to
 * Simulate, which advances `_time`, ends emission and calls Finish once the last particle's
 * lifetime is over. Finish is the one way back to Stopped and runs the stop action, which may be a
 * caller's callback. Stop and Clear can reach it, so they go through WithSystemsUnder, while Play
 * and Pause walk the children directly.
 */
#include "engine/scene/media/ParticleSystem.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"

namespace Engine
{

// Play takes the children along, so they start too, even those whose own `playOnAwake` is off.
void ParticleSystem::Awake()
{
    if (main.playOnAwake)
    {
        Play();
    }
}

// False during the start delay, although `_emitting` is set from Play on.
bool ParticleSystem::isEmitting() const
{
    return _state == State::Playing && _emitting && _time >= main.startDelay;
}

// While playing with no Stop pending, this system's own clock and flags stay as they are; the
// children are still played.
void ParticleSystem::Play(bool withChildren)
{
    if (_state == State::Paused)
    {
        _state = State::Playing;
    }
    else if (_state == State::Stopped)
    {
        _state = State::Playing;
        _time = 0.0f;
        _emitting = true;
        _emittedAny = false;
        _carriedAlive = 0.0f;
    }
    if (_stopRequested)
    {
        // Told to stop and its particles still live: it starts over and emits again; the
        // particles already out keep their lifetimes.
        _stopRequested = false;
        // Seconds the stopped run's particles have left: emission ended at 3, lifetime 5, played
        // again at 4 gives 3 + 5 - 4 = 4.
        const float alive = (_emittedAny ? _emitEnd + main.startLifetime : _emitEnd) - _time;
        // `_time` restarts at 0, so an older run's end is moved to the new clock too. If 4 was
        // carried and the new run is stopped and replayed at 1, still in its start delay, max(0, 4
        // - 1, 0) keeps 3.
        _carriedAlive = std::max({0.0f, _carriedAlive - _time, alive});
        _time = 0.0f;
        _emitting = true;
        _emittedAny = false;
    }
    if (withChildren && gameObject() != nullptr)
    {
        for (auto* child : GetComponentsInChildren<ParticleSystem>())
        {
            if (child != this)
            {
                child->Play(false);
            }
        }
    }
}

void ParticleSystem::Stop(bool withChildren, StopBehavior behavior)
{
    WithSystemsUnder(
        withChildren,
        [&]
        {
            if (_state == State::Stopped)
            {
                // Leaves only this lambda; the children are still stopped.
                return;
            }
            if (behavior == StopBehavior::StopEmittingAndClear)
            {
                Finish();
            }
            else
            {
                _stopRequested = true;
                if (_emitting)
                {
                    // Emission that already ran out keeps its earlier `_emitEnd`, so a late Stop
                    // doesn't prolong the system.
                    _emitting = false;
                    _emitEnd = _time;
                }
            }
        },
        [&](ParticleSystem& child) { child.Stop(false, behavior); });
}

void ParticleSystem::Pause(bool withChildren)
{
    if (_state == State::Playing)
    {
        _state = State::Paused;
    }
    if (withChildren && gameObject() != nullptr)
    {
        for (auto* child : GetComponentsInChildren<ParticleSystem>())
        {
            if (child != this)
            {
                child->Pause(false);
            }
        }
    }
}

void ParticleSystem::Clear(bool withChildren)
{
    WithSystemsUnder(
        withChildren,
        [&]
        {
            _emittedAny = false;
            _carriedAlive = 0.0f;
            // With emission over and the particles gone, nothing is left to wait for. A system
            // still emitting plays on.
            if (!_emitting && _state == State::Playing)
            {
                Finish();
            }
        },
        [](ParticleSystem& child) { child.Clear(false); });
}

void ParticleSystem::WithSystemsUnder(bool withChildren, const std::function<void()>& self,
                                      const std::function<void(ParticleSystem&)>& each)
{
    // A system that finishes may run a callback that destroys this system or the others handled
    // with it at once. The systems under this one are taken before it acts: its stop action (or
    // callback) may deactivate the object, and the inactive ones would no longer be found.
    const Ref<ParticleSystem> alive(this);
    std::vector<Ref<ParticleSystem>> children;
    if (withChildren && gameObject() != nullptr)
    {
        for (auto* child : GetComponentsInChildren<ParticleSystem>())
        {
            if (child != this)
            {
                children.emplace_back(child);
            }
        }
    }
    self();
    if (alive.Get() == nullptr)
    {
        return;
    }
    for (const Ref<ParticleSystem>& child : children)
    {
        if (ParticleSystem* system = child.Get())
        {
            each(*system);
        }
    }
}

void ParticleSystem::Finish()
{
    // The state is reset before the stop action, so a callback can call Play and get a fresh run.
    // Nothing after the callback touches a member, as it may have destroyed this system.
    _state = State::Stopped;
    _emitting = false;
    _stopRequested = false;
    _carriedAlive = 0.0f;
    _time = 0.0f;
    if (main.stopAction == StopAction::Callback && stopped)
    {
        // Called through a copy: the callback may replace or clear `stopped` while it runs.
        const std::function<void()> callback = stopped;
        callback();
    }
    else if (main.stopAction == StopAction::Disable && gameObject() != nullptr)
    {
        gameObject()->SetActive(false);
    }
    else if (main.stopAction == StopAction::Destroy && gameObject() != nullptr)
    {
        Destroy(gameObject());
    }
}

void ParticleSystem::Simulate(float deltaTime)
{
    if (_state != State::Playing)
    {
        return;
    }
    _time += deltaTime;
    if (_emitting && _time >= main.startDelay)
    {
        _emittedAny = true;
        if (!main.loop && _time >= main.startDelay + main.duration)
        {
            _emitting = false;
            // The planned end, not `_time`: with no delay and a duration of 5, a step landing on
            // 5.3 still records 5.
            _emitEnd = main.startDelay + main.duration;
        }
    }
    if (!_emitting)
    {
        // Stopped within the start delay, nothing was emitted and no lifetime is added; only
        // carried particles can then delay the finish.
        const float lastParticleEnds = _emittedAny ? _emitEnd + main.startLifetime : _emitEnd;
        if (_time >= std::max(lastParticleEnds, _carriedAlive))
        {
            Finish();
        }
    }
}

void ParticleSystem::Update()
{
    Simulate(Time::deltaTime());
}

}  // namespace Engine
