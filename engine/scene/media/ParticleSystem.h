#pragma once

#include <functional>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/graphics/Color.h"

namespace Engine
{

/// A particle system as a state machine without particle maths: it emits from `startDelay` until
/// `startDelay` + `duration` (for ever when looping), stays alive until the last particle's
/// lifetime ends, then stops and, with the stop action "callback", raises `stopped`. Played again
/// after `Stop` while its particles still live, it starts over and emits again.
class ParticleSystem : public Component
{
public:
    enum class StopAction
    {
        None = 0,
        Disable = 1,
        Destroy = 2,
        Callback = 3,
    };
    enum class StopBehavior
    {
        StopEmittingAndClear = 0,
        StopEmitting = 1,
    };
    struct MainModule
    {
        bool loop = true;
        float duration = 5.0f;
        float startDelay = 0.0f;
        float startLifetime = 5.0f;
        bool playOnAwake = true;
        StopAction stopAction = StopAction::None;
        Gradient startColor;
        bool startColorRandomFromGradient = false;
    };
    std::string GetTypeName() const override { return "ParticleSystem"; }

    MainModule main;
    /// Raised when the system has stopped and its stop action is Callback.
    std::function<void()> stopped;

    bool isPlaying() const { return _state == State::Playing; }
    bool isEmitting() const;
    bool isPaused() const { return _state == State::Paused; }
    bool isStopped() const { return _state == State::Stopped; }
    float time() const { return _time; }

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true, StopBehavior behavior = StopBehavior::StopEmitting);
    void Pause(bool withChildren = true);
    void Clear(bool withChildren = true);
    /// Advances by `deltaTime` seconds.
    void Simulate(float deltaTime);

protected:
    void Awake() override;
    void Update() override;

private:
    enum class State
    {
        Stopped,
        Playing,
        Paused,
    };
    void Finish();
    /// Runs `self` on this system, then `each` on the systems under it (with `withChildren`),
    /// taken before `self` and passed over once destroyed; none once this one is destroyed.
    void WithSystemsUnder(bool withChildren, const std::function<void()>& self,
                          const std::function<void(ParticleSystem&)>& each);
    State _state = State::Stopped;
    float _time = 0.0f;
    float _emitEnd = 0.0f;  // time emission stopped (or ends)
    bool _emitting = false;
    bool _emittedAny = false;
    bool _stopRequested = false;  // Stop was called and the system has not finished since
    float _carriedAlive = 0.0f;   // until when particles of an earlier run live (since the restart)
};

}  // namespace Engine
