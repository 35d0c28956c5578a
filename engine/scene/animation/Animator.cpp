#include "engine/scene/animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/core/ScopeExit.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace Engine
{

namespace
{
std::vector<Animator*>& Registry()
{
    static std::vector<Animator*> animators;
    return animators;
}

uint32_t Crc32(const std::string& text)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : text)
    {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
        {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}
}  // namespace

AnimatorState& AnimatorController::AddState(const std::string& stateName, std::shared_ptr<AnimationClip> clip)
{
    states.push_back(AnimatorState{stateName, std::move(clip), 1.0f});
    return states.back();
}

const AnimatorState* AnimatorController::FindState(const std::string& stateName) const
{
    for (const auto& s : states)
    {
        if (s.name == stateName)
        {
            return &s;
        }
    }
    return nullptr;
}

const AnimatorState* AnimatorController::FindState(int hash) const
{
    for (const auto& s : states)
    {
        if (Animator::StringToHash(s.name) == hash)
        {
            return &s;
        }
    }
    return nullptr;
}

std::vector<std::shared_ptr<AnimationClip>> AnimatorController::animationClips() const
{
    std::vector<std::shared_ptr<AnimationClip>> clips;
    for (const auto& s : states)
    {
        if (s.clip && std::find(clips.begin(), clips.end(), s.clip) == clips.end())
        {
            clips.push_back(s.clip);
        }
    }
    return clips;
}

AnimatorOverrideController::AnimatorOverrideController(std::shared_ptr<AnimatorController> baseController)
    : _base(std::move(baseController))
{
    if (_base)
    {
        for (const auto& clip : _base->animationClips())
        {
            _overrides.emplace_back(clip, nullptr);
        }
    }
    Rebuild();
}

std::vector<std::pair<std::shared_ptr<AnimationClip>, std::shared_ptr<AnimationClip>>>
AnimatorOverrideController::GetOverrides() const
{
    return _overrides;
}

void AnimatorOverrideController::ApplyOverrides(
    const std::vector<std::pair<std::shared_ptr<AnimationClip>, std::shared_ptr<AnimationClip>>>& overrides)
{
    for (const auto& [original, replacement] : overrides)
    {
        for (auto& entry : _overrides)
        {
            if (entry.first == original)
            {
                entry.second = replacement;
            }
        }
    }
    Rebuild();
}

void AnimatorOverrideController::Rebuild()
{
    if (!_base)
    {
        return;
    }
    name = _base->name;
    states = _base->states;
    transitions = _base->transitions;
    parameters = _base->parameters;
    // Behaviours given to this controller stay (one of them may be running: it swaps a clip as its
    // state is entered); the base's fill in the states they leave out.
    for (const auto& entry : _base->behaviours)
    {
        behaviours.insert(entry);
    }
    for (auto& state : states)
    {
        for (const auto& [original, replacement] : _overrides)
        {
            if (state.clip == original && replacement)
            {
                state.clip = replacement;
            }
        }
    }
}

bool AnimatorStateInfo::IsName(const std::string& name) const
{
    return Animator::StringToHash(name) == shortNameHash;
}

int Animator::StringToHash(const std::string& name)
{
    return static_cast<int>(Crc32(name));
}

void Animator::SetTrigger(int hash)
{
    if (std::find(_triggers.begin(), _triggers.end(), hash) == _triggers.end())
    {
        _triggers.push_back(hash);
    }
}

void Animator::ResetTrigger(int hash)
{
    _triggers.erase(std::remove(_triggers.begin(), _triggers.end(), hash), _triggers.end());
}

bool Animator::GetBool(const std::string& name) const
{
    auto it = _bools.find(StringToHash(name));
    return it != _bools.end() && it->second;
}

int Animator::GetInteger(const std::string& name) const
{
    auto it = _ints.find(StringToHash(name));
    return it != _ints.end() ? it->second : 0;
}

float Animator::GetFloat(const std::string& name) const
{
    auto it = _floats.find(StringToHash(name));
    return it != _floats.end() ? it->second : 0.0f;
}

const AnimatorState* Animator::Current() const
{
    if (!runtimeAnimatorController)
    {
        return nullptr;
    }
    if (_state.empty())
    {
        return runtimeAnimatorController->states.empty() ? nullptr : &runtimeAnimatorController->states.front();
    }
    return runtimeAnimatorController->FindState(_state);
}

void Animator::Enter(AnimatorState state, float normalizedTime)
{
    // Kept alive with the state it holds: a behaviour or a sampling callback may replace it.
    const std::shared_ptr<AnimatorController> controller = runtimeAnimatorController;
    // A behaviour or a sampling callback may also destroy this animator at once: nothing of it is
    // touched after that.
    const Ref<Animator> self(this);
    const std::string previous = _state;
    if (!previous.empty() && controller && previous != _exiting)
    {
        auto it = controller->behaviours.find(previous);
        if (it != controller->behaviours.end() && it->second.onStateExit)
        {
            // A state the exit behaviour plays is entered from the state being left without
            // exiting it again (which would play it again, without end), and it is the state
            // entered: this entry ends there.
            const unsigned entries = _entries;
            {
                // Put back however the behaviour ends (one that throws too), unless it destroyed
                // the animator.
                const ScopeExit restore(
                    [this, &self, outer = std::exchange(_exiting, previous)]() mutable
                    {
                        if (self.Get() != nullptr)
                            _exiting = std::move(outer);
                    });
                // A copy runs: the behaviour may remove or replace itself in the controller.
                const auto onStateExit = it->second.onStateExit;
                onStateExit(StringToHash(previous));
            }
            if (self.Get() == nullptr)
            {
                return;
            }
            // So does an exit behaviour that gives the animator another controller: the state asked
            // for belongs to the one left (the animator goes on with the new one at its next update).
            if (_entries != entries || runtimeAnimatorController != controller)
            {
                return;
            }
            // The behaviour may have swapped the clip of the state entered (an override).
            if (const AnimatorState* now = controller->FindState(state.name))
            {
                state = *now;
            }
        }
    }
    _state = state.name;
    const float length = state.clip ? state.clip->length : 0.0f;
    // Entered past its first loop, a looping clip starts that far into the loop it lands in, with
    // the loops before counted as played (the events of that loop before the point are not passed);
    // either clip is sampled within 0-1.
    _loopsPlayed = 0;
    float start = normalizedTime;
    if (state.clip && state.clip->loop && length > 0.0f && normalizedTime >= 1.0f)
    {
        const float whole = std::floor(normalizedTime);
        _loopsPlayed = whole >= static_cast<float>(std::numeric_limits<int>::max())
                           ? std::numeric_limits<int>::max()
                           : static_cast<int>(whole);
        start = normalizedTime - whole;
    }
    _time = start * length;
    _timedLength = length;
    const float sampled = std::min(start, 1.0f);
    _startPending = true;
    const unsigned entry = ++_entries;
    // `state` is this call's own copy: a sampling callback may change the controller that held it.
    const std::shared_ptr<AnimationClip> clip = state.clip;
    const std::string name = state.name;
    if (clip && clip->sample)
    {
        clip->sample(sampled);
        // A callback that plays another state or gives the animator another controller ends this
        // entry: the state left neither poses the rig over the new one nor runs its enter behaviour
        // after its exit behaviour.
        if (self.Get() == nullptr || _entries != entry || runtimeAnimatorController != controller)
        {
            return;
        }
    }
    if (clip && !clip->curves.empty())
    {
        clip->SampleCurves(*transform(), sampled);
    }
    if (!controller)
    {
        return;
    }
    auto it = controller->behaviours.find(name);
    if (it != controller->behaviours.end() && it->second.onStateEnter)
    {
        // A copy runs: the behaviour may remove or replace itself in the controller.
        const auto onStateEnter = it->second.onStateEnter;
        onStateEnter(StringToHash(name));
    }
}

void Animator::Play(const std::string& stateName, int layer, float normalizedTime)
{
    Play(StringToHash(stateName), layer, normalizedTime);
}

void Animator::Play(int stateHash, int /*layer*/, float normalizedTime)
{
    if (!runtimeAnimatorController)
    {
        return;
    }
    if (const AnimatorState* state = runtimeAnimatorController->FindState(stateHash))
    {
        // A time that is not a number or has no end names no point of the clip: it starts at 0.
        Enter(*state, std::isfinite(normalizedTime) ? std::max(0.0f, normalizedTime) : 0.0f);
    }
}

void Animator::FireEvents(const AnimationClip& clip, float fromTime, float toTime, bool includeStart)
{
    if (clip.events.empty() || gameObject() == nullptr)
    {
        return;
    }
    // The events passed, in the order of their times. Copied: a handler may add events to the clip
    // (they are passed from the next update on), and one that enters a state or changes the
    // controller ends this update, so the left clip's later events stay unfired.
    std::vector<AnimationEvent> due;
    for (const auto& e : clip.events)
    {
        if ((e.time > fromTime || (includeStart && fromTime == 0.0f && e.time == 0.0f)) && e.time <= toTime)
        {
            due.push_back(e);
        }
    }
    std::stable_sort(due.begin(), due.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    const unsigned entry = _entries;
    const AnimatorController* controller = runtimeAnimatorController.get();
    // A handler may destroy this animator, its object or another receiver at once: the animator
    // stops there, and a receiver gone meanwhile is passed over.
    const Ref<Animator> self(this);
    for (const auto& e : due)
    {
        if (self.Get() == nullptr || _entries != entry || runtimeAnimatorController.get() != controller ||
            gameObject() == nullptr)
        {
            return;
        }
        std::vector<Ref<Component>> receivers;
        for (auto* c : gameObject()->GetComponents<Component>())
        {
            if (dynamic_cast<IAnimationEventReceiver*>(c) != nullptr)
            {
                receivers.emplace_back(c);
            }
        }
        for (const auto& ref : receivers)
        {
            if (self.Get() == nullptr)
            {
                return;
            }
            Component* c = ref.Get();
            if (c != nullptr && c->enabled())
            {
                dynamic_cast<IAnimationEventReceiver*>(c)->OnAnimationEvent(e.functionName, e);
            }
        }
    }
}

void Animator::Update(float deltaTime)
{
    if (!runtimeAnimatorController)
    {
        return;
    }
    // Kept alive: a handler or state behaviour may replace the controller, which ends this update.
    const std::shared_ptr<AnimatorController> controller = runtimeAnimatorController;
    // A handler or state behaviour may also destroy this animator (or its object) at once, which
    // ends this update too.
    const Ref<Animator> self(this);
    const AnimatorState* state = Current();
    if (state == nullptr && !_state.empty() && !controller->states.empty())
    {
        // The animator was given a controller without the state it played: it starts that
        // controller's default state (the state left belongs to the other controller, whose exit
        // behaviour is not this one's).
        _state.clear();
        state = Current();
    }
    if (state == nullptr)
    {
        return;
    }
    if (_state.empty())
    {
        Enter(*state, 0.0f);
        if (self.Get() == nullptr)
        {
            return;
        }
        state = Current();
        if (state == nullptr || runtimeAnimatorController != controller)
        {
            return;
        }
    }
    // Trigger transitions (first matching one wins; its trigger is consumed).
    for (const auto& t : controller->transitions)
    {
        if ((!t.fromState.empty() && t.fromState != _state) || t.trigger.empty())
        {
            continue;
        }
        auto it = std::find(_triggers.begin(), _triggers.end(), StringToHash(t.trigger));
        if (it == _triggers.end())
        {
            continue;
        }
        const AnimatorState* target = controller->FindState(t.toState);
        if (target == nullptr)
        {
            continue;
        }
        _triggers.erase(it);
        const unsigned entries = _entries;
        Enter(*target, 0.0f);
        // A behaviour that entered yet another state (Play) ends this update, as an event handler
        // does. The state is found again: a behaviour may also have changed the controller's states.
        if (self.Get() == nullptr || runtimeAnimatorController != controller || _entries != entries + 1)
        {
            return;
        }
        state = Current();
        break;
    }
    if (self.Get() == nullptr || runtimeAnimatorController != controller || state == nullptr)
    {
        return;
    }
    // Kept alive and held for the update: a handler or sampling callback may swap the state's clip
    // (an override controller that held the only reference to it) while it runs.
    const std::shared_ptr<AnimationClip> clip = state->clip;
    const float length = clip ? clip->length : 0.0f;
    if (length != _timedLength)
    {
        // The state's clip was swapped while it played (an override applied, another controller
        // given): it plays on from the same point of its new clip, instead of the seconds played
        // landing past the end of a shorter one (passing loops that never played) or before
        // events of a longer one that were passed already.
        if (length > 0.0f && std::isfinite(length))
        {
            _time = LoopTime(length) * length;
        }
        _timedLength = length;
    }
    // An event handler or state behaviour may enter a state (Play): the rest of this update
    // belongs to the state it left and is dropped.
    const unsigned entry = _entries;
    const auto left = [&]
    { return self.Get() == nullptr || _entries != entry || runtimeAnimatorController != controller; };
    const float before = _time;
    // A step that is not a number or has no end (a speed of NaN or infinity) is not taken: the
    // time it left would hold the state for good.
    const float step = deltaTime * speed * state->speed;
    if (std::isfinite(step) && std::isfinite(_time + step))
    {
        _time += step;
    }
    if (clip)
    {
        const bool loop = clip->loop && length > 0.0f;
        float from = before;
        float to = _time;
        bool includeStart = _startPending;
        _startPending = false;
        if (to < 0.0f)
        {
            // Played backwards past its start, a looping clip wraps round to its end and one that
            // does not loop holds at its start (no events fire backwards).
            if (loop)
            {
                const double back = std::ceil(-static_cast<double>(to) / length);
                _loopsPlayed = back >= _loopsPlayed ? 0 : _loopsPlayed - static_cast<int>(back);
                to = std::fmod(to, length) + length;
                if (to >= length)
                {
                    to = 0.0f;
                }
            }
            else
            {
                to = 0.0f;
            }
            _time = to;
            from = to;
            includeStart = false;
        }
        else if (loop && to > length)
        {
            FireEvents(*clip, from, length, includeStart);
            if (left())
            {
                return;
            }
            const double loops = std::floor(static_cast<double>(to) / length);
            const int wraps = loops >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                                       : static_cast<int>(loops);
            // A long frame may pass whole loops: their events fire once per loop too.
            for (int k = 1; k < wraps && !clip->events.empty(); ++k)
            {
                FireEvents(*clip, 0.0f, length, true);
                if (left())
                {
                    return;
                }
            }
            from = 0.0f;
            includeStart = true;
            // The count stops at the largest it holds (a state played at a time past it).
            _loopsPlayed = wraps > std::numeric_limits<int>::max() - _loopsPlayed
                               ? std::numeric_limits<int>::max()
                               : _loopsPlayed + wraps;
            to = std::fmod(to, length);
            _time = to;
        }
        else if (!loop)
        {
            to = std::min(to, length);
        }
        FireEvents(*clip, from, to, includeStart);
        if (left())
        {
            return;
        }
        const float normalized = length > 0.0f ? std::clamp(_time / length, 0.0f, 1.0f) : 1.0f;
        if (clip->sample)
        {
            clip->sample(normalized);
            if (left())
            {
                return;
            }
        }
        if (!clip->curves.empty())
        {
            clip->SampleCurves(*transform(), normalized);
        }
        if (left())
        {
            return;
        }
    }
    auto behaviour = controller->behaviours.find(_state);
    if (behaviour != controller->behaviours.end() && behaviour->second.onStateUpdate)
    {
        // A copy runs: the behaviour may remove or replace itself in the controller.
        const auto onStateUpdate = behaviour->second.onStateUpdate;
        onStateUpdate(StringToHash(_state), length > 0.0f ? _time / length : 1.0f);
        if (left())
        {
            return;
        }
    }
    // Exit-time transitions, on the normalized time the state info reports (with the loops played;
    // a state without a clip length has played through at once).
    const float played = length > 0.0f ? _time / length + static_cast<float>(_loopsPlayed) : 1.0f;
    for (const auto& t : controller->transitions)
    {
        if (!t.hasExitTime || !t.trigger.empty() || (!t.fromState.empty() && t.fromState != _state))
        {
            continue;
        }
        if (played >= t.exitTime)
        {
            if (const AnimatorState* target = controller->FindState(t.toState))
            {
                Enter(*target, 0.0f);
            }
            break;
        }
    }
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int /*layer*/) const
{
    AnimatorStateInfo info;
    const AnimatorState* state = Current();
    if (state == nullptr)
    {
        return info;
    }
    info.shortNameHash = StringToHash(state->name);
    info.length = state->clip ? state->clip->length : 0.0f;
    // The whole part counts the loops a looping clip played (1.3 in its second loop).
    info.normalizedTime =
        info.length > 0.0f ? LoopTime(info.length) + static_cast<float>(_loopsPlayed) : 1.0f;
    info.speed = state->speed;
    return info;
}

float Animator::LoopTime(float length) const
{
    const bool retimed = _timedLength != length && _timedLength > 0.0f && std::isfinite(_timedLength);
    return _time / (retimed ? _timedLength : length);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int /*layer*/) const
{
    return AnimatorStateInfo{};  // transitions are instantaneous: there is never a next state
}

std::vector<AnimatorClipInfo> Animator::GetCurrentAnimatorClipInfo(int /*layer*/) const
{
    const AnimatorState* state = Current();
    if (state == nullptr || !state->clip)
    {
        return {};
    }
    return {AnimatorClipInfo{state->clip, 1.0f}};
}

std::vector<AnimatorClipInfo> Animator::GetNextAnimatorClipInfo(int /*layer*/) const
{
    return {};
}

void Animator::OnEnable()
{
    Registry().push_back(this);
}

void Animator::OnDisable()
{
    auto& list = Registry();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void Animator::UpdateAll(float deltaTime)
{
    auto animators = Registry();
    for (Animator* a : animators)
    {
        if (std::find(Registry().begin(), Registry().end(), a) != Registry().end() && a->isActiveAndEnabled())
        {
            a->Update(deltaTime);
        }
    }
}

void AnimationClip::SampleCurves(Transform& root, float normalizedTime) const
{
    const float t = normalizedTime * length;
    for (const BoneCurve& curve : curves)
    {
        Transform* bone = curve.path.empty() ? &root : root.Find(curve.path);
        if (bone == nullptr || curve.times.empty())
        {
            continue;
        }
        size_t k = 0;
        while (k + 1 < curve.times.size() && curve.times[k + 1] <= t)
        {
            ++k;
        }
        const size_t next = std::min(k + 1, curve.times.size() - 1);
        const float span = curve.times[next] - curve.times[k];
        const float u = span > 0.0f ? std::clamp((t - curve.times[k]) / span, 0.0f, 1.0f) : 0.0f;
        if (curve.positions.size() == curve.times.size())
        {
            bone->SetLocalPosition(Vector3::Lerp(curve.positions[k], curve.positions[next], u));
        }
        if (curve.rotations.size() == curve.times.size())
        {
            bone->SetLocalRotation(Quaternion::Slerp(curve.rotations[k], curve.rotations[next], u));
        }
    }
}

}  // namespace Engine
