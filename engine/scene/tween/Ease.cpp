/*
 * Turns normalized time into an eased value by closed formulas that keep no state, so equal
 * arguments give equal results. Evaluate clamps time, then picks a formula by curve; the bounce,
 * elastic and flash families go through the file-local helpers. Those helpers hold the Out or
 * plain shape, and the In and InOut variants are built from it by reversing or rescaling time and
 * value. Results may leave the 0–1 range for Back and Elastic curves, so callers must not assume a
 * bounded value.
 */
#include "engine/scene/tween/Ease.h"

#include <cmath>

namespace Engine
{

namespace
{
constexpr float Pi = 3.14159265358979f;

// Four parabolas of equal steepness, each shifted so that neighbours meet at 1. At t = 0.5 the
// second applies: 0.5 - 1.5/2.75 is about -0.045, giving 0.0156 + 0.75 = 0.766.
float OutBounce(float t)
{
    const float n = 7.5625f;
    const float d = 2.75f;
    if (t < 1.0f / d)
    {
        return n * t * t;
    }
    if (t < 2.0f / d)
    {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d)
    {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

float OutElastic(float t, float amplitude, float period)
{
    // The decaying sine only approaches 1, so both ends are returned exactly.
    if (t <= 0.0f)
    {
        return 0.0f;
    }
    if (t >= 1.0f)
    {
        return 1.0f;
    }
    // Period is a divisor below, so zero must be replaced first.
    if (period == 0.0f)
    {
        period = 0.3f;
    }
    float s;
    if (amplitude < 1.0f)
    {
        amplitude = 1.0f;
        s = period / 4.0f;
    }
    else
    {
        // This phase shift makes the sine equal -1/amplitude at t = 0, so the curve starts at 0
        // for any amplitude. The quarter period above is the same shift for amplitude 1.
        s = period / (2.0f * Pi) * std::asin(1.0f / amplitude);
    }
    return amplitude * std::pow(2.0f, -10.0f * t) * std::sin((t - s) * (2.0f * Pi) / period) + 1.0f;
}

/// Flashes: the value runs up and down `count` times (at least once) and ends at 1.
float FlashWave(float t, float count)
{
    int n = static_cast<int>(std::lround(count));
    if (n < 1)
    {
        n = 1;
    }
    // An odd number of legs is needed to finish on a rising one: count 4 becomes 5, and t = 0.25
    // then gives x = 1.25, leg 1 (falling), value 0.75.
    if ((n % 2) == 0)
    {
        ++n;
    }
    const float x = t * static_cast<float>(n);
    const int k = static_cast<int>(std::floor(x));
    const float frac = x - static_cast<float>(k);
    if (k >= n)
    {
        return 1.0f;
    }
    return (k % 2) == 0 ? frac : 1.0f - frac;
}
}  // namespace

float EaseFunction::Evaluate(Ease ease, float t, float overshootOrAmplitude, float period)
{
    // The two exempt curves handle times at or below 0 through OutElastic's own end checks.
    if (t <= 0.0f && ease != Ease::InElastic && ease != Ease::OutElastic)
    {
        t = 0.0f;
    }
    if (t >= 1.0f)
    {
        t = 1.0f;
    }
    const float s = overshootOrAmplitude;
    switch (ease)
    {
        case Ease::Unset:
        case Ease::OutQuad:
            return -t * (t - 2.0f);
        case Ease::Linear:
        // Tween::EasedValue runs a custom curve itself, so Custom arrives here only when no curve
        // is set, and plays linearly.
        case Ease::Custom:
            return t;
        case Ease::InSine:
            return 1.0f - std::cos(t * Pi / 2.0f);
        case Ease::OutSine:
            return std::sin(t * Pi / 2.0f);
        case Ease::InOutSine:
            return -0.5f * (std::cos(Pi * t) - 1.0f);
        case Ease::InQuad:
            return t * t;
        case Ease::InOutQuad:
            return t < 0.5f ? 2.0f * t * t : -1.0f + (4.0f - 2.0f * t) * t;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
        {
            const float u = t - 1.0f;
            return u * u * u + 1.0f;
        }
        case Ease::InOutCubic:
            return t < 0.5f ? 4.0f * t * t * t : (t - 1.0f) * (2.0f * t - 2.0f) * (2.0f * t - 2.0f) + 1.0f;
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart:
        {
            const float u = t - 1.0f;
            return 1.0f - u * u * u * u;
        }
        case Ease::InOutQuart:
        {
            if (t < 0.5f)
            {
                return 8.0f * t * t * t * t;
            }
            const float u = t - 1.0f;
            return 1.0f - 8.0f * u * u * u * u;
        }
        case Ease::InQuint:
            return t * t * t * t * t;
        case Ease::OutQuint:
        {
            const float u = t - 1.0f;
            return 1.0f + u * u * u * u * u;
        }
        case Ease::InOutQuint:
        {
            if (t < 0.5f)
            {
                return 16.0f * t * t * t * t * t;
            }
            const float u = t - 1.0f;
            return 1.0f + 16.0f * u * u * u * u * u;
        }
        case Ease::InExpo:
            // The power is 2^-10 at t = 0, not 0, hence the exact start value.
            return t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f));
        case Ease::OutExpo:
            return t == 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * t);
        case Ease::InOutExpo:
            if (t == 0.0f || t == 1.0f)
            {
                return t;
            }
            return t < 0.5f ? 0.5f * std::pow(2.0f, 20.0f * t - 10.0f) : 1.0f - 0.5f * std::pow(2.0f, -20.0f * t + 10.0f);
        case Ease::InCirc:
            // The clamp above keeps the root's argument from going negative.
            return 1.0f - std::sqrt(1.0f - t * t);
        case Ease::OutCirc:
        {
            const float u = t - 1.0f;
            return std::sqrt(1.0f - u * u);
        }
        case Ease::InOutCirc:
        {
            if (t < 0.5f)
            {
                return 0.5f * (1.0f - std::sqrt(1.0f - 4.0f * t * t));
            }
            const float u = 2.0f * t - 2.0f;
            return 0.5f * (std::sqrt(1.0f - u * u) + 1.0f);
        }
        case Ease::InElastic:
            return 1.0f - OutElastic(1.0f - t, s, period);
        case Ease::OutElastic:
            return OutElastic(t, s, period);
        case Ease::InOutElastic:
            return t < 0.5f ? 0.5f * (1.0f - OutElastic(1.0f - 2.0f * t, s, period))
                            : 0.5f * OutElastic(2.0f * t - 1.0f, s, period) + 0.5f;
        case Ease::InBack:
            // Dips below 0 before rising: with s = 1.70158, t = 0.5 gives about -0.088.
            return t * t * ((s + 1.0f) * t - s);
        case Ease::OutBack:
        {
            const float u = t - 1.0f;
            return u * u * ((s + 1.0f) * u + s) + 1.0f;
        }
        case Ease::InOutBack:
        {
            // Each half is drawn at half height, so the overshoot is enlarged to stay noticeable.
            const float k = s * 1.525f;
            if (t < 0.5f)
            {
                const float u = 2.0f * t;
                return 0.5f * (u * u * ((k + 1.0f) * u - k));
            }
            const float u = 2.0f * t - 2.0f;
            return 0.5f * (u * u * ((k + 1.0f) * u + k) + 2.0f);
        }
        case Ease::InBounce:
            return 1.0f - OutBounce(1.0f - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? 0.5f * (1.0f - OutBounce(1.0f - 2.0f * t)) : 0.5f * OutBounce(2.0f * t - 1.0f) + 0.5f;
        case Ease::Flash:
            return FlashWave(t, s);
        case Ease::InFlash:
            return FlashWave(t, s) * t;
        case Ease::OutFlash:
            // The troughs rise with time: a wave value of 0 at t = 0.5 gives 0.5.
            return 1.0f - (1.0f - FlashWave(t, s)) * (1.0f - t);
        case Ease::InOutFlash:
            // Each half plays a full set of flashes, and both meet at 0.5.
            return t < 0.5f ? 0.5f * FlashWave(2.0f * t, s) * 2.0f * t
                            : 0.5f + 0.5f * (1.0f - (1.0f - FlashWave(2.0f * t - 1.0f, s)) * (2.0f - 2.0f * t));
    }
    // Reached only by a value outside the enum, which plays linearly.
    return t;
}

}  // namespace Engine
