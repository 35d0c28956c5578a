#pragma once

// Nine second-order spherical-harmonics lighting coefficients from an environment image (its
// encoded luminance) and from directional lights. Basis order for a unit direction (x, y, z), y up:
// 1, y, z, x, x·y, y·z, 3·z² − 1, x·z, x² − y².

#include <string>
#include <utility>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace ZORVPlatform::Rendering
{

class SphericalHarmonicsGenerator
{
public:
    using Coefficients = std::vector<float>;

    /// (u, v) points in 0..1: the bottom pole, rings of ceil(2·steps·sin(iπ/steps)) points, the top pole.
    static std::vector<Engine::Vector2> CreateSamplingPointsList(int steps);
    /// θ = (1 − u)π, φ = 2πv; u = 0 straight down.
    static Engine::Vector3 NormalizedPolarToCartesian(Engine::Vector2 npc);
    /// Row and column rounded half to even.
    static int GetTexelIndex(int texW, int texH, Engine::Vector2 npc);
    static Coefficients GetCoefficients(float k);
    /// −ln(1 − b) of the encoded blue channel; b is kept below 1 so a saturated texel gives a
    /// large finite intensity instead of infinity.
    static float GetXyyColorIntensity(const Engine::Vector4& c);
    /// The basis values into `buffer` (resized to 9 when it is not).
    static void GetBase(float x, float y, float z, Coefficients& buffer);
    /// dest += src·k. An array that is not 9 long is reported and nothing is changed.
    static void Madd(Coefficients& dest, const Coefficients& src, float k);
    /// dest *= src element by element, with the same check.
    static void Mul(Coefficients& dest, const Coefficients& src);

    /// From an RGBA float image of w × h (row by row from row 0).
    static Coefficients ComputeSphericalHarmonics(int w, int h, const std::vector<Engine::Vector4>& imageData);
    /// From lights as (direction x, y, z, intensity), the direction pointing towards the light.
    static Coefficients ComputeSphericalHarmonics(const std::vector<Engine::Vector4>& lights);
    /// Each value as "0.00000, ", concatenated.
    static std::string Aggregate(const Coefficients& values);
    /// Publishes the coefficients as the global float array "_SH".
    static void Publish(const Coefficients& values);
};

}  // namespace ZORVPlatform::Rendering
