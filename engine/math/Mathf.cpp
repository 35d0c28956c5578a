/*
 * Implements scalar helpers for rounding, interpolation, wrapping, comparison and sRGB conversion.
 * Repeat is the base of the periodic ones: LerpAngle and DeltaAngle fold a difference into one
 * turn with it, and PingPong folds its input into a double length. No function keeps state, so
 * each result depends on the arguments alone.
 */
#include "engine/math/Mathf.h"

namespace Engine
{

float Mathf::Round(float f)
{
    // std::nearbyint follows the current rounding mode, which is round-to-nearest-even unless
    // someone changed it; do the tie-breaking by hand so the result never depends on that.
    const float lower = std::floor(f);
    const float diff = f - lower;
    if (diff < 0.5f)
    {
        return lower;
    }
    if (diff > 0.5f)
    {
        return lower + 1.0f;
    }
    // Exactly halfway: pick the even neighbour.
    return std::fmod(lower, 2.0f) == 0.0f ? lower : lower + 1.0f;
}

float Mathf::InverseLerp(float a, float b, float value)
{
    if (a != b)
    {
        return Clamp01((value - a) / (b - a));
    }
    return 0.0f;
}

float Mathf::LerpAngle(float a, float b, float t)
{
    // From 350 to 10 the difference -340 folds to 20, so the blend runs up to 370: the result is
    // not wrapped back into one turn.
    float delta = Repeat(b - a, 360.0f);
    if (delta > 180.0f)
    {
        delta -= 360.0f;
    }
    return a + delta * Clamp01(t);
}

float Mathf::MoveTowards(float current, float target, float maxDelta)
{
    // Snapping to the target within one step prevents overshoot; a negative maxDelta never snaps
    // and moves away from the target.
    if (std::fabs(target - current) <= maxDelta)
    {
        return target;
    }
    return current + Sign(target - current) * maxDelta;
}

float Mathf::Repeat(float t, float length)
{
    // The clamp catches rounding in the subtraction that would land just outside the range.
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float Mathf::PingPong(float t, float length)
{
    // With length 3, t = 4 stays 4 in the period of 6 and gives 3 - |4 - 3| = 2, on the way back
    // down.
    t = Repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
}

float Mathf::DeltaAngle(float current, float target)
{
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f)
    {
        delta -= 360.0f;
    }
    return delta;
}

float Mathf::SmoothStep(float from, float to, float t)
{
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

float Mathf::Hermite(float p0, float m0, float p1, float m1, float t)
{
    return HermiteCurve(p0, m0, p1, m1, t);
}

bool Mathf::Approximately(float a, float b)
{
    // The Epsilon term keeps the bound above zero, so two zeros pass the strict comparison.
    return std::fabs(b - a) < Max(1e-6f * Max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}

float Mathf::GammaToLinearSpace(float value)
{
    if (value <= 0.04045f)
    {
        return value / 12.92f;
    }
    return std::pow((value + 0.055f) / 1.055f, 2.4f);
}

float Mathf::LinearToGammaSpace(float value)
{
    if (value <= 0.0031308f)
    {
        return value * 12.92f;
    }
    return 1.055f * std::pow(value, 1.0f / 2.4f) - 0.055f;
}

}  // namespace Engine
