#pragma once

#include <vector>

namespace Engine
{

struct Keyframe
{
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
    Keyframe() = default;
    /// A key given only (time, value) has flat, zero tangents.
    Keyframe(float t, float v) : time(t), value(v) {}
    Keyframe(float t, float v, float in, float out) : time(t), value(v), inTangent(in), outTangent(out) {}
};

/// A curve of keys joined by cubic Hermite segments; before the first key and after the last
/// the curve holds the end values.
class AnimationCurve
{
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);

    float Evaluate(float time) const;
    int length() const { return static_cast<int>(_keys.size()); }
    const std::vector<Keyframe>& keys() const { return _keys; }
    /// Adds a key with flat tangents; returns its index, or −1 when a key already has that time (or
    /// the time is not a number). The constructor leaves such keys out too.
    int AddKey(float time, float value);
    int AddKey(const Keyframe& key);
    void RemoveKey(int index);

    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    /// Smooth from (t0, v0) to (t1, v1) with flat ends.
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);
    static AnimationCurve Constant(float timeStart, float timeEnd, float value);

private:
    std::vector<Keyframe> _keys;
};

}  // namespace Engine
