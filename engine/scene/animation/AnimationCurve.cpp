#include "engine/scene/animation/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace Engine
{

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : _keys(std::move(keys))
{
    // A key at a time that is not a number has no place among the others (it would break the
    // order the segment search relies on, which then reads past the keys).
    std::erase_if(_keys, [](const Keyframe& k) { return std::isnan(k.time); });
    std::stable_sort(_keys.begin(), _keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    // A key at a time another key already has is left out (the first given is kept), as AddKey
    // refuses it: a time has one value.
    _keys.erase(std::unique(_keys.begin(), _keys.end(),
                            [](const Keyframe& a, const Keyframe& b) { return a.time == b.time; }),
                _keys.end());
}

float AnimationCurve::Evaluate(float time) const
{
    if (_keys.empty())
    {
        return 0.0f;
    }
    if (std::isnan(time))
    {
        return time;  // no segment holds it (the search below would run past the last key)
    }
    if (time <= _keys.front().time)
    {
        return _keys.front().value;
    }
    if (time >= _keys.back().time)
    {
        return _keys.back().value;
    }
    auto next = std::upper_bound(_keys.begin(), _keys.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    const float dt = b.time - a.time;
    if (dt <= 0.0f)
    {
        return b.value;
    }
    if (std::isinf(a.outTangent) || std::isinf(b.inTangent))
    {
        return a.value;  // a stepped key
    }
    const float t = (time - a.time) / dt;
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float h00 = 2 * t3 - 3 * t2 + 1;
    const float h10 = t3 - 2 * t2 + t;
    const float h01 = -2 * t3 + 3 * t2;
    const float h11 = t3 - t2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

int AnimationCurve::AddKey(float time, float value)
{
    return AddKey(Keyframe(time, value));
}

int AnimationCurve::AddKey(const Keyframe& key)
{
    if (std::isnan(key.time))
    {
        return -1;
    }
    for (const Keyframe& k : _keys)
    {
        if (k.time == key.time)
        {
            return -1;
        }
    }
    auto it = std::upper_bound(_keys.begin(), _keys.end(), key.time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    it = _keys.insert(it, key);
    return static_cast<int>(it - _keys.begin());
}

void AnimationCurve::RemoveKey(int index)
{
    if (index >= 0 && index < length())
    {
        _keys.erase(_keys.begin() + index);
    }
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd)
{
    if (timeStart == timeEnd)
    {
        return AnimationCurve({Keyframe(timeStart, valueStart)});
    }
    // Both tangents of both keys carry the slope: the keys are kept in time order, so a curve given
    // its later point first joins them by the start key's out tangent and the end key's in tangent
    // too (flat ones would ease between them).
    const float slope = (valueEnd - valueStart) / (timeEnd - timeStart);
    return AnimationCurve(
        {Keyframe(timeStart, valueStart, slope, slope), Keyframe(timeEnd, valueEnd, slope, slope)});
}

AnimationCurve AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd)
{
    if (timeStart == timeEnd)
    {
        return AnimationCurve({Keyframe(timeStart, valueStart)});
    }
    return AnimationCurve({Keyframe(timeStart, valueStart), Keyframe(timeEnd, valueEnd)});
}

AnimationCurve AnimationCurve::Constant(float timeStart, float timeEnd, float value)
{
    return AnimationCurve({Keyframe(timeStart, value), Keyframe(timeEnd, value)});
}

}  // namespace Engine
