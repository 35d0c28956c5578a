#pragma once

// Nine second-order spherical-harmonics lighting coefficients from an environment image (its
// encoded luminance) and from directional lights. Basis order for a unit direction (x, y, z), y up:
// 1, y, z, x, x·y, y·z, 3·z² − 1, x·z, x² − y².

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/scene/Component.h"

namespace Engine
{
class Light;
class RenderTexture;
class Texture2D;
}  // namespace Engine

namespace ZORVPlatform::Rendering
{

/// A scene component: `ComputeSphericalHarmonics()` encodes `environmentMap` on the render backend
/// (shader "Hidden/EncodeXyy"), reads the image back, adds the lights, and publishes the result.
/// The engine has flat textures only, so the map is always sampled as a panorama (pass 0).
class SphericalHarmonicsGenerator : public Engine::Component
{
public:
    using Coefficients = std::vector<float>;

    std::string GetTypeName() const override { return "SphericalHarmonicsGenerator"; }

    std::shared_ptr<Engine::Texture2D> environmentMap;
    bool useEnvironmentMap = false;
    /// The height of the sampled image; its width is twice that.
    int referenceHeight = 64;
    std::vector<Engine::Light*> lights;
    bool useLights = false;
    /// Carried with the component; the computation does not use it.
    float hdriMultiplier = -1.0f;

    /// The last result and its text (each value as "0.00000, ").
    Coefficients sphericalHarmonics;
    std::string aggregateSphericalHarmonics;

    /// Coefficients of the environment map and the lights that are in use, kept and published as
    /// "_SH"; with neither in use the previous outputs stay.
    void ComputeSphericalHarmonics();
    /// The encoded environment image (2·`referenceHeight` × `referenceHeight`, row by row from row
    /// 0) and its size. Empty, with a size of 0, without a map or a positive height.
    std::vector<Engine::Vector4> ExtractImageData(int& width, int& height);
    /// (direction towards the light, intensity): −forward of the light's transform.
    static Engine::Vector4 GetLightData(const Engine::Light& light);
    /// The working target and its read-back copy (tests look at them).
    const std::shared_ptr<Engine::RenderTexture>& WorkingTarget() const { return rt; }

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

protected:
    void OnDestroy() override;

private:
    std::shared_ptr<Engine::RenderTexture> rt;
    std::shared_ptr<Engine::Texture2D> tmpTex;
};

}  // namespace ZORVPlatform::Rendering
