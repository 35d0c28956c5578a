/*
 * Condenses surrounding light into nine numbers and hands them to shaders as global values. The
 * environment path renders the map into an encoded float image, reads it back, samples it at
 * points spread over the sphere and sums the basis values weighted by intensity; the light path
 * does the same sum with one direction per light. Both finish by multiplying with the same
 * per-element factors, so their results can simply be added. The instance method runs the paths
 * that are switched on, stores the sum and its text, and publishes it. The static functions keep
 * no state, while the working textures belong to the component.
 */
#include "platform/directing/Rendering/SphericalHarmonics.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "engine/render/CommandBuffer.h"
#include "engine/render/Light.h"
#include "engine/render/RenderPipeline.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "engine/scene/graphics/Texture2D.h"
#include "platform/directing/Rendering/PlatformShaders.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Rendering/Constants.h"

namespace ZORVPlatform::Rendering
{
namespace
{
constexpr double Pi = 3.14159265358979323846;
constexpr const char* LogCategory = "ModelSDK.Rendering";
/// The largest encoded value below 1 that the intensity accepts.
constexpr float MaxEncodedLuminance = 1.0f - 1e-6f;

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, where std::round would give 3 and 4.
// `nearbyint` obeys the thread's current rounding mode, so the mode is set for the call and then
// put back for other code.
double RoundHalfEven(double value)
{
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(value);
    std::fesetround(previous);
    return r;
}
}  // namespace

// The number of points on a ring follows its circumference, which spreads them nearly evenly and
// lets every sample carry the same weight. With 4 steps the rings hold 6, 8 and 6 points, 22 with
// the two poles. With 1 step or fewer only the poles remain.
std::vector<Engine::Vector2> SphericalHarmonicsGenerator::CreateSamplingPointsList(int steps)
{
    std::vector<Engine::Vector2> points;
    points.push_back({0.0f, 0.0f});
    for (int i = 1; i < steps; ++i)
    {
        const int n = static_cast<int>(std::ceil(2.0 * steps * std::sin(i * Pi / steps)));
        for (int j = 0; j < n; ++j)
            points.push_back({static_cast<float>(i) / static_cast<float>(steps), static_cast<float>(j) / static_cast<float>(n)});
    }
    points.push_back({1.0f, 0.0f});
    return points;
}

// The y component depends on u alone: u = 0 gives −1, u = 1 gives +1. The point (0.5, 0) maps to
// (1, 0, 0).
Engine::Vector3 SphericalHarmonicsGenerator::NormalizedPolarToCartesian(Engine::Vector2 npc)
{
    const double theta = (1.0 - npc.x) * Pi;
    const double phi = 2.0 * Pi * npc.y;
    return {static_cast<float>(std::sin(theta) * std::cos(phi)), static_cast<float>(std::cos(theta)),
            static_cast<float>(std::sin(theta) * std::sin(phi))};
}

// Scaling by size − 1 keeps u = 1 and v = 1 on the last row and column. For a 128 × 64 image,
// (0.5, 0.25) gives row 31.5 → 32 and column 31.75 → 32, so the index is 32 + 128 · 32 = 4128.
int SphericalHarmonicsGenerator::GetTexelIndex(int texW, int texH, Engine::Vector2 npc)
{
    const int row = static_cast<int>(RoundHalfEven(static_cast<double>(npc.x) * (texH - 1)));
    const int column = static_cast<int>(RoundHalfEven(static_cast<double>(npc.y) * (texW - 1)));
    return column + texW * row;
}

// Factors in the order of `GetBase`, each proportional to `k`; the two lists must be reordered
// together. The entries for y, x, y·z and x·z are negative.
SphericalHarmonicsGenerator::Coefficients SphericalHarmonicsGenerator::GetCoefficients(float k)
{
    return {0.8862276f * k, -1.0233276f * k, 1.0233276f * k, -1.0233276f * k, 0.85808504f * k,
            -0.85808504f * k, 0.24770823f * k, -0.85808504f * k, 0.42904252f * k};
}

float SphericalHarmonicsGenerator::GetXyyColorIntensity(const Engine::Vector4& c)
{
    // A negative value counts as 0 and gives intensity 0; b = 0.5 gives about 0.693, and the upper
    // limit about 13.8.
    const float b = std::clamp(c.z, 0.0f, MaxEncodedLuminance);
    return -std::log(1.0f - b);
}

void SphericalHarmonicsGenerator::GetBase(float x, float y, float z, Coefficients& buffer)
{
    // All nine elements are overwritten below, so callers can reuse one buffer across samples
    // without clearing it.
    buffer.resize(9);
    buffer[0] = 1.0f;
    buffer[1] = y;
    buffer[2] = z;
    buffer[3] = x;
    buffer[4] = x * y;
    buffer[5] = y * z;
    buffer[6] = 3.0f * z * z - 1.0f;
    buffer[7] = x * z;
    buffer[8] = x * x - y * y;
}

void SphericalHarmonicsGenerator::Madd(Coefficients& dest, const Coefficients& src, float k)
{
    VEXO::ModelSDK::VEXOLogger::LogAssert(dest.size() == 9, LogCategory, "Madd no dest and length 9");
    VEXO::ModelSDK::VEXOLogger::LogAssert(src.size() == 9, LogCategory, "Madd no src and length 9");
    // Checked again apart from the assertion, so the loop never indexes past a short array,
    // whatever the assertion does.
    if (dest.size() != 9 || src.size() != 9)
        return;
    for (int i = 0; i < 9; ++i)
        dest[i] += src[i] * k;
}

void SphericalHarmonicsGenerator::Mul(Coefficients& dest, const Coefficients& src)
{
    VEXO::ModelSDK::VEXOLogger::LogAssert(dest.size() == 9, LogCategory, "Mul no dest and length 9");
    VEXO::ModelSDK::VEXOLogger::LogAssert(src.size() == 9, LogCategory, "Mul no src and length 9");
    if (dest.size() != 9 || src.size() != 9)
        return;
    for (int i = 0; i < 9; ++i)
        dest[i] *= src[i];
}

SphericalHarmonicsGenerator::Coefficients SphericalHarmonicsGenerator::ComputeSphericalHarmonics(
    int w, int h, const std::vector<Engine::Vector4>& imageData)
{
    Coefficients dest(9, 0.0f);
    Coefficients base;
    // The image height sets the sampling density, so a taller image costs roughly the square in
    // samples.
    const std::vector<Engine::Vector2> points = CreateSamplingPointsList(h);
    for (const Engine::Vector2& point : points)
    {
        // An index outside the image is skipped, so image data shorter than w × h is not read past
        // its end.
        const int index = GetTexelIndex(w, h, point);
        if (index < 0 || index >= static_cast<int>(imageData.size()))
            continue;
        const float intensity = GetXyyColorIntensity(imageData[index]);
        const Engine::Vector3 d = NormalizedPolarToCartesian(point);
        GetBase(d.x, d.y, d.z, base);
        Madd(dest, base, intensity);
    }
    // The sum becomes an average over the sphere: each sample stands for 4π divided by the number
    // of points. Applied once at the end, because `Mul` scales the whole accumulated sum.
    Mul(dest, GetCoefficients(12.566371f / static_cast<float>(points.size())));
    return dest;
}

SphericalHarmonicsGenerator::Coefficients SphericalHarmonicsGenerator::ComputeSphericalHarmonics(
    const std::vector<Engine::Vector4>& lights)
{
    Coefficients dest(9, 0.0f);
    Coefficients base;
    for (const Engine::Vector4& light : lights)
    {
        const float d = std::sqrt(light.x * light.x + light.y * light.y + light.z * light.z);
        // Directions need not arrive normalised. One too short to normalise would divide by almost
        // zero, so it goes in as the zero vector, which leaves only the constant element 1 and the
        // −1 of the seventh element.
        if (d > 0.00001f)
            GetBase(light.x / d, light.y / d, light.z / d, base);
        else
            GetBase(0.0f, 0.0f, 0.0f, base);
        Madd(dest, base, light.w);
    }
    // With k = 1 the lights are summed, not averaged: two equal lights give twice the result of
    // one.
    Mul(dest, GetCoefficients(1.0f));
    return dest;
}

std::string SphericalHarmonicsGenerator::Aggregate(const Coefficients& values)
{
    std::string text;
    for (float v : values)
        text += fmt::format("{:.5f}, ", v);
    return text;
}

void SphericalHarmonicsGenerator::Publish(const Coefficients& values)
{
    // Each element is set under its own indexed name, such as "_SH[0]" for the first.
    for (size_t i = 0; i < values.size(); ++i)
        Engine::Shader::SetGlobalFloat(std::string(VEXO::ModelSDK::Constants::SHADER_SPHERICAL_HARMONICS) + "[" +
                                              std::to_string(i) + "]",
                                          values[i]);
}

void SphericalHarmonicsGenerator::ComputeSphericalHarmonics()
{
    // Stays empty until a source delivers, which tells "nothing computed" apart from a result of
    // zeros. A light list holding only null entries still produces nine zeros, and these are
    // published.
    std::optional<Coefficients> env;
    if (useEnvironmentMap && environmentMap != nullptr)
    {
        int width = 0, height = 0;
        const std::vector<Engine::Vector4> image = ExtractImageData(width, height);
        if (!image.empty())
            env = ComputeSphericalHarmonics(width, height, image);
    }
    if (useLights && !lights.empty())
    {
        std::vector<Engine::Vector4> data;
        for (const Engine::Light* light : lights)
            if (light != nullptr)
                data.push_back(GetLightData(*light));
        Coefficients fromLights = ComputeSphericalHarmonics(data);
        // Both sides already carry their factors, so they are added with weight 1.
        if (env)
            Madd(*env, fromLights, 1.0f);
        else
            env = std::move(fromLights);
    }
    if (!env)
        return;
    sphericalHarmonics = *env;
    aggregateSphericalHarmonics = Aggregate(*env);
    Publish(*env);
}

std::vector<Engine::Vector4> SphericalHarmonicsGenerator::ExtractImageData(int& width, int& height)
{
    width = 0;
    height = 0;
    if (environmentMap == nullptr || referenceHeight <= 0)
        return {};
    const int w = 2 * referenceHeight;
    const int h = referenceHeight;
    // Each call makes a new target, so the previous one's resources are released first.
    if (rt != nullptr)
        rt->Release();
    rt = std::make_shared<Engine::RenderTexture>(w, h, Engine::RenderTextureFormat::ARGBFloat, true);
    rt->Create();
    {
        auto material = PlatformShaders::MakeMaterial(PlatformShaders::EncodeXyy);
        Engine::CommandBuffer commands("EncodeXyy");
        commands.Blit(Engine::TextureRef(environmentMap.get()), Engine::TextureRef(rt.get()), material.get(), 0);
        // The blit is only recorded until this runs it; it has to come before the pixels are read
        // back.
        Engine::RenderPipelineManager::backend()->Execute(commands);
    }
    // `ReadPixels` takes no source argument and reads the active target, so the working target is
    // made active and the earlier one restored afterwards. If the working target itself was
    // already active, none is left active.
    Engine::RenderTexture* previous = Engine::RenderTexture::active();
    Engine::RenderTexture::SetActive(rt.get());
    tmpTex = std::make_shared<Engine::Texture2D>(w, h, Engine::TextureFormat::RGBAFloat, false, true);
    Engine::RenderTexture::ReadPixels(Engine::Rect(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)), *tmpTex, 0, 0);
    tmpTex->Apply();
    Engine::RenderTexture::SetActive(previous == rt.get() ? nullptr : previous);
    width = w;
    height = h;
    std::vector<Engine::Vector4> pixels;
    pixels.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (const Engine::Color& c : tmpTex->GetPixels())
        pixels.push_back({c.r, c.g, c.b, c.a});
    return pixels;
}

Engine::Vector4 SphericalHarmonicsGenerator::GetLightData(const Engine::Light& light)
{
    // A directional light shines along its forward axis, so the way back to it is the opposite
    // vector. The light's colour does not enter the result.
    const Engine::Vector3 towards = -light.transform()->forward();
    return {towards.x, towards.y, towards.z, light.intensity};
}

void SphericalHarmonicsGenerator::OnDestroy()
{
    if (rt != nullptr)
        rt->Release();
    rt.reset();
    tmpTex.reset();
}

}  // namespace ZORVPlatform::Rendering
