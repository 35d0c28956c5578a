#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace Engine
{

/// An event on a clip: at `time` seconds the animator calls `functionName` with the text
/// argument on the receivers of its object.
struct AnimationEvent
{
    float time = 0.0f;
    std::string functionName;
    std::string stringParameter;
    float floatParameter = 0.0f;
    int intParameter = 0;
};

/// The keyed local pose of one bone of a rig, found by its path below the animator's object
/// ("Hip/Torso/Neck"): positions and rotations at key times in seconds, linearly interpolated
/// (rotations by slerp). A curve without positions leaves the position alone.
struct BoneCurve
{
    std::string path;
    std::vector<float> times;
    std::vector<Vector3> positions;
    std::vector<Quaternion> rotations;
};

class Transform;

/// A clip: a name, a length, its events and the bone curves it poses a rig with. Anything else a
/// clip drives is left to its `sample` callback (normalized time 0–1).
class AnimationClip : public Object
{
public:
    std::string name;
    float length = 1.0f;
    bool loop = false;
    std::vector<AnimationEvent> events;
    std::vector<BoneCurve> curves;
    std::function<void(float normalizedTime)> sample;
    /// Poses the bones below `root` at a normalized time; bones that are not found are skipped.
    void SampleCurves(Transform& root, float normalizedTime) const;
    std::string GetTypeName() const override { return "AnimationClip"; }
    void AddEvent(AnimationEvent e) { events.push_back(std::move(e)); }
};

enum class AnimatorControllerParameterType
{
    Float = 1,
    Int = 3,
    Bool = 4,
    Trigger = 9,
};

/// A transition to `toState` when `trigger` is set (or, without a trigger, when the state's clip
/// has played to `exitTime` in normalized time). `fromState` empty means any state.
struct AnimatorTransition
{
    std::string fromState;
    std::string toState;
    std::string trigger;
    bool hasExitTime = false;
    float exitTime = 1.0f;
};

struct AnimatorState
{
    std::string name;
    std::shared_ptr<AnimationClip> clip;
    float speed = 1.0f;
};

/// Components that receive clip events implement this: `functionName` is the method called.
class IAnimationEventReceiver
{
public:
    virtual ~IAnimationEventReceiver() = default;
    virtual void OnAnimationEvent(const std::string& functionName, const AnimationEvent& animationEvent) = 0;
};

/// State behaviour callbacks of a controller state.
struct StateMachineBehaviour
{
    std::function<void(int shortNameHash)> onStateEnter;
    std::function<void(int shortNameHash, float normalizedTime)> onStateUpdate;
    std::function<void(int shortNameHash)> onStateExit;
};

class AnimatorController : public Object
{
public:
    std::string name;
    std::vector<AnimatorState> states;  // the first is the default state
    std::vector<AnimatorTransition> transitions;
    std::map<std::string, AnimatorControllerParameterType> parameters;
    std::map<std::string, StateMachineBehaviour> behaviours;  // by state name
    std::string GetTypeName() const override { return "AnimatorController"; }

    AnimatorState& AddState(const std::string& stateName, std::shared_ptr<AnimationClip> clip);
    void AddTransition(AnimatorTransition transition) { transitions.push_back(std::move(transition)); }
    void AddParameter(const std::string& parameterName, AnimatorControllerParameterType type)
    {
        parameters[parameterName] = type;
    }
    const AnimatorState* FindState(const std::string& stateName) const;
    const AnimatorState* FindState(int hash) const;
    std::vector<std::shared_ptr<AnimationClip>> animationClips() const;
};

/// A controller whose clips are replaced pair by pair (base → override). It starts with the base's
/// state behaviours; behaviours given to it stay through later overrides.
class AnimatorOverrideController : public AnimatorController
{
public:
    explicit AnimatorOverrideController(std::shared_ptr<AnimatorController> baseController);
    int overridesCount() const { return static_cast<int>(_overrides.size()); }
    std::vector<std::pair<std::shared_ptr<AnimationClip>, std::shared_ptr<AnimationClip>>> GetOverrides() const;
    void ApplyOverrides(
        const std::vector<std::pair<std::shared_ptr<AnimationClip>, std::shared_ptr<AnimationClip>>>& overrides);
    const std::shared_ptr<AnimatorController>& runtimeAnimatorController() const { return _base; }

private:
    void Rebuild();
    std::shared_ptr<AnimatorController> _base;
    std::vector<std::pair<std::shared_ptr<AnimationClip>, std::shared_ptr<AnimationClip>>> _overrides;
};

struct AnimatorStateInfo
{
    int shortNameHash = 0;
    float normalizedTime = 0.0f;
    float length = 0.0f;
    float speed = 1.0f;
    bool IsName(const std::string& name) const;
};

struct AnimatorClipInfo
{
    std::shared_ptr<AnimationClip> clip;
    float weight = 1.0f;
};

/// Plays a controller's states on layer 0: triggers, bools, ints and floats by name or hash,
/// `Play` at once, normalized time, clip events as time passes. Evaluated once per frame after
/// Update and before the LateUpdate hooks (or by hand with `Update(dt)`).
class Animator : public Component
{
public:
    std::string GetTypeName() const override { return "Animator"; }
    /// The engine's name hash (CRC-32 of the UTF-8 name, as a signed int).
    static int StringToHash(const std::string& name);

    std::shared_ptr<AnimatorController> runtimeAnimatorController;
    float speed = 1.0f;
    bool hasController() const { return runtimeAnimatorController != nullptr; }

    void SetTrigger(const std::string& name) { SetTrigger(StringToHash(name)); }
    void SetTrigger(int hash);
    void ResetTrigger(const std::string& name) { ResetTrigger(StringToHash(name)); }
    void ResetTrigger(int hash);
    void SetBool(const std::string& name, bool value) { _bools[StringToHash(name)] = value; }
    bool GetBool(const std::string& name) const;
    void SetInteger(const std::string& name, int value) { _ints[StringToHash(name)] = value; }
    int GetInteger(const std::string& name) const;
    void SetFloat(const std::string& name, float value) { _floats[StringToHash(name)] = value; }
    float GetFloat(const std::string& name) const;

    /// Enters `stateName` at once at `normalizedTime` (layer 0 only).
    void Play(const std::string& stateName, int layer = 0, float normalizedTime = 0.0f);
    void Play(int stateHash, int layer = 0, float normalizedTime = 0.0f);
    /// Ends the playback of a recording. This animator records nothing and always plays live, so
    /// it goes on as it was (the triggers set afterwards take their transitions).
    void StopPlayback() {}
    /// Advances by `deltaTime` seconds: transitions, clip sampling, events.
    void Update(float deltaTime);

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer = 0) const;
    std::vector<AnimatorClipInfo> GetCurrentAnimatorClipInfo(int layer = 0) const;
    std::vector<AnimatorClipInfo> GetNextAnimatorClipInfo(int layer = 0) const;
    const std::string& currentStateName() const { return _state; }

    /// Evaluates every active animator (frame loop, Animation phase).
    static void UpdateAll(float deltaTime);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override {}

private:
    /// `state` is taken by value: an exit behaviour may change the controller's states it points into.
    void Enter(AnimatorState state, float normalizedTime);
    /// Fires the events in (fromTime, toTime], and one at 0 too when `includeStart`.
    void FireEvents(const AnimationClip& clip, float fromTime, float toTime, bool includeStart);
    const AnimatorState* Current() const;
    /// `_time` as a part of a clip of `length` seconds (a part of `_timedLength` when the clip was
    /// swapped for one of another length since).
    float LoopTime(float length) const;

    std::string _state;
    float _time = 0.0f;  // seconds into the current state's clip
    float _timedLength = 0.0f;  // the clip length `_time` counts in (the clip may be swapped under it)
    int _loopsPlayed = 0;  // loops of a looping clip finished in the current state
    bool _startPending = false;  // the clip's start (its events at 0) is still to be passed
    unsigned _entries = 0;       // states entered so far (an update notices a state entered under it)
    std::string _exiting;  // the state whose exit behaviour runs (a state it plays does not exit it again)
    std::vector<int> _triggers;
    std::map<int, bool> _bools;
    std::map<int, int> _ints;
    std::map<int, float> _floats;
    std::string _pendingNext;
};

}  // namespace Engine
