#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace Engine
{

/// Scalar helpers of the engine, in single precision. Angles are radians unless a name says
/// degrees (`Atan2Deg`, `DeltaAngle`, `LerpAngle`).
struct Mathf
{
    static constexpr float PI = 3.14159274f;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();
    static constexpr float Deg2Rad = PI * 2.0f / 360.0f;
    static constexpr float Rad2Deg = 1.0f / Deg2Rad;
    /// The smallest positive float (a denormal), 1.401298e-45.
    static constexpr float Epsilon = std::numeric_limits<float>::denorm_min();

    static float Sin(float f) { return std::sin(f); }
    static float Cos(float f) { return std::cos(f); }
    static float Tan(float f) { return std::tan(f); }
    static float Asin(float f) { return std::asin(f); }
    static float Acos(float f) { return std::acos(f); }
    static float Atan(float f) { return std::atan(f); }
    /// Angle of (x, y) in radians, in (-PI, PI].
    static float Atan2(float y, float x) { return std::atan2(y, x); }
    /// Angle of (x, y) in degrees, in (-180, 180].
    static float Atan2Deg(float y, float x) { return std::atan2(y, x) * Rad2Deg; }
    static float Sqrt(float f) { return std::sqrt(f); }
    static float Abs(float f) { return std::fabs(f); }
    static int Abs(int v) { return v < 0 ? -v : v; }
    static float Pow(float f, float p) { return std::pow(f, p); }
    static float Exp(float f) { return std::exp(f); }
    static float Log(float f) { return std::log(f); }
    static float Log10(float f) { return std::log10(f); }
    static float Min(float a, float b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static int Min(int a, int b) { return a < b ? a : b; }
    static int Max(int a, int b) { return a > b ? a : b; }
    /// 1 for zero and positive values, -1 for negative ones.
    static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

    static float Floor(float f) { return std::floor(f); }
    static float Ceil(float f) { return std::ceil(f); }
    /// Rounds to the nearest integer; a value halfway between two integers goes to the even one
    /// (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
    static float Round(float f);
    static int FloorToInt(float f) { return static_cast<int>(std::floor(f)); }
    static int CeilToInt(float f) { return static_cast<int>(std::ceil(f)); }
    /// `Round` as an integer (halves to even).
    static int RoundToInt(float f) { return static_cast<int>(Round(f)); }
    /// Rounds toward zero (2.7 -> 2, -2.7 -> -2).
    static float Truncate(float f) { return std::trunc(f); }
    static int TruncateToInt(float f) { return static_cast<int>(f); }

    static float Clamp(float value, float min, float max)
    {
        return value < min ? min : (value > max ? max : value);
    }
    static int Clamp(int value, int min, int max) { return value < min ? min : (value > max ? max : value); }
    static float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }

    /// a + (b - a) * t with t clamped to [0, 1].
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    /// Where `value` lies between a and b, clamped to [0, 1]; 0 when a equals b.
    static float InverseLerp(float a, float b, float value);
    /// Like `Lerp` for angles in degrees: takes the shorter way round.
    static float LerpAngle(float a, float b, float t);
    static float MoveTowards(float current, float target, float maxDelta);

    /// Loops t into [0, length]: t - floor(t / length) * length, clamped to that range.
    static float Repeat(float t, float length);
    /// Bounces t back and forth between 0 and length.
    static float PingPong(float t, float length);
    /// The signed shortest difference from `current` to `target`, in degrees, in (-180, 180].
    static float DeltaAngle(float current, float target);

    /// Smooth interpolation from `from` to `to`: t is clamped to [0, 1] and eased by 3t^2 - 2t^3.
    static float SmoothStep(float from, float to, float t);
    /// Cubic Hermite curve at t from p0 (tangent m0) to p1 (tangent m1):
    /// (2t^3 - 3t^2 + 1) p0 + (t^3 - 2t^2 + t) m0 + (3t^2 - 2t^3) p1 + (t^3 - t^2) m1.
    static float Hermite(float p0, float m0, float p1, float m1, float t);

    /// |a - b| < max(1e-6 * max(|a|, |b|), 8 * Epsilon).
    static bool Approximately(float a, float b);

    /// sRGB-encoded value to linear light (the exact piecewise sRGB curve).
    static float GammaToLinearSpace(float value);
    /// Linear light to the sRGB encoding.
    static float LinearToGammaSpace(float value);
};

/// Cubic Hermite curve for any type with + and scalar * (vectors).
template <typename T>
T HermiteCurve(const T& p0, const T& m0, const T& p1, const T& m1, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    return p0 * (2.0f * t3 - 3.0f * t2 + 1.0f) + m0 * (t3 - 2.0f * t2 + t) + p1 * (3.0f * t2 - 2.0f * t3) +
           m1 * (t3 - t2);
}

}  // namespace Engine
