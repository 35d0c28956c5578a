/*
 * Turns a camera's lights into fixed tables of eight rows plus one main directional light, and
 * publishes them as global shader values. One route gathers the light components at and below the
 * camera and treats each as directional; the other takes culled visible lights and encodes each by
 * its type. Both routes clear the tables, fill them, pick the first directional light as the main
 * one and end in the same publishing step. The tables are static and shared by all cameras, so
 * each setup replaces the previous one and has to run before the draws that rely on it. The
 * realtime route also keeps a copy of its visible lights, which the visibility queries search.
 */
#include "modelsdk/Rendering/Pipeline/LightingUtils.h"

#include <algorithm>
#include <cmath>

#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderPipeline.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"

namespace VEXO::ModelSDK
{

std::array<Engine::Vector4, LightingUtils::lightCount> LightingUtils::_lightData{};
std::array<Engine::Vector4, LightingUtils::lightCount> LightingUtils::_lightColor{};
std::array<Engine::Vector4, LightingUtils::lightCount> LightingUtils::_lightSpotDir{};
std::array<Engine::VisibleLight, LightingUtils::lightCount> LightingUtils::_visibleLights{};

namespace
{

// Gives the light's local -Z axis in world space, which points against its forward direction, so
// back towards where the light comes from.
Engine::Vector3 DirectionOf(const Engine::Matrix4x4& localToWorld)
{
    return localToWorld.MultiplyVector({0.0f, 0.0f, -1.0f});
}

Engine::Vector3 Xyz(const Engine::Vector4& v) { return {v.x, v.y, v.z}; }

}  // namespace

void LightingUtils::ZeroTables()
{
    _lightData.fill({});
    _lightColor.fill({});
    _lightSpotDir.fill({});
}

void LightingUtils::ClearLights() { _visibleLights.fill({}); }

void LightingUtils::SetupCameraLights(Engine::ScriptableRenderContext* context, KRPCamera& camera)
{
    // The list of kept visible lights is not touched on this route, so visibility queries still
    // answer from the last realtime setup.
    const std::vector<Engine::Light*> lights = camera.GetComponentsInChildren<Engine::Light>(false);
    ZeroTables();
    Engine::Vector3 mainDirection;
    // Stays black when no directional light is found, so the main light then adds no colour.
    Engine::Color mainColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool haveMain = false;
    const std::size_t used = std::min<std::size_t>(lights.size(), lightCount);
    // Runs over every light, not just the first eight: with eight point lights followed by a
    // directional one, the ninth gets no row but still becomes the main light.
    for (std::size_t i = 0; i < lights.size(); ++i)
    {
        const Engine::Light& light = *lights[i];
        const Engine::Vector3 direction = DirectionOf(light.transform()->localToWorldMatrix());
        const Engine::Color scaled = light.color * light.intensity;
        if (i < used)
        {
            _lightData[i] = {direction.x, direction.y, direction.z, 0.0f};
            _lightColor[i] = {scaled.r, scaled.g, scaled.b, -1.0f};
        }
        if (!haveMain && light.type == Engine::LightType::Directional)
        {
            haveMain = true;
            mainDirection = direction;
            mainColor = scaled;
        }
    }
    SetupLightBuffer(context, mainDirection, mainColor);
}

void LightingUtils::SetupRealtimeLighting(Engine::ScriptableRenderContext* context, const Engine::CullingResults& cullingResults)
{
    ClearLights();
    Engine::Vector3 mainDirection;
    Engine::Color mainColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool haveMain = false;
    // Invalid culling results count as no lights, which leaves every row zero and the main light
    // black.
    const auto visible = cullingResults.IsValid() ? cullingResults.visibleLights() : std::span<const Engine::VisibleLight>{};
    for (int i = 0; i < lightCount; ++i)
    {
        // Rows are cleared even past the last visible light, because whole tables are published
        // and old lights would otherwise linger.
        _lightData[i] = {};
        _lightColor[i] = {};
        _lightSpotDir[i] = {};
        if (static_cast<std::size_t>(i) < visible.size())
        {
            const Engine::VisibleLight& light = visible[static_cast<std::size_t>(i)];
            _visibleLights[i] = light;
            if (light.lightType == Engine::LightType::Directional && !haveMain)
            {
                haveMain = true;
                mainDirection = DirectionOf(light.localToWorldMatrix);
                mainColor = light.finalColor;
            }
            HandleLight(light, i);
        }
    }
    SetupLightBuffer(context, mainDirection, mainColor);
}

// Encodes one light into row `i`. The colour's w tells the kinds apart: -1 for directional, -2 for
// point, and a computed cone offset for spot. An index outside the tables is ignored.
void LightingUtils::HandleLight(const Engine::VisibleLight& light, int i)
{
    if (i < 0 || i >= lightCount)
    {
        return;
    }
    const Engine::Color c = light.finalColor;
    switch (light.lightType)
    {
    case Engine::LightType::Directional:
    {
        const Engine::Vector3 d = DirectionOf(light.localToWorldMatrix);
        _lightData[i] = {d.x, d.y, d.z, 0.0f};
        _lightColor[i] = {c.r, c.g, c.b, -1.0f};
        break;
    }
    case Engine::LightType::Point:
    {
        const Engine::Vector3 p = Xyz(light.localToWorldMatrix.GetColumn(3));
        _lightData[i] = {p.x, p.y, p.z, light.range};
        _lightColor[i] = {c.r, c.g, c.b, -2.0f};
        break;
    }
    case Engine::LightType::Spot:
    {
        const Engine::Vector3 p = Xyz(light.localToWorldMatrix.GetColumn(3));
        const Engine::Vector3 forward = Xyz(light.localToWorldMatrix.GetColumn(2));
        // Half the cone angle, from degrees to radians (the factor is pi / 360): a spot angle of
        // 60 gives about 0.524, or 30 degrees.
        const float outer = light.spotAngle * 0.008726646f;
        const float inner = std::atan(std::tan(outer) * 0.71875f);
        // Scale and offset of a linear cone fade: cos(angle) * k - cos(outer) * k is 0 at the
        // outer edge and 1 at the inner one. For a 60 degree spot the inner half angle is about
        // 22.5 degrees, k about 17.4 and the offset about -15.0. The 0.001 floor keeps k finite
        // for very narrow cones.
        const float k = 1.0f / std::max(std::cos(inner) - std::cos(outer), 0.001f);
        // Spot rows hold the inverse squared range, while point rows hold the plain range; the
        // floor avoids dividing by zero.
        _lightData[i] = {p.x, p.y, p.z, 1.0f / std::max(light.range * light.range, 0.00001f)};
        _lightColor[i] = {c.r, c.g, c.b, -std::cos(outer) * k};
        _lightSpotDir[i] = {-forward.x, -forward.y, -forward.z, k};
        break;
    }
    // Other light types still use up their slot, but the row stays as the caller left it, which is
    // zero in the realtime setup.
    default:
        break;
    }
}

void LightingUtils::SetupLightBuffer(Engine::ScriptableRenderContext* context, Engine::Vector3 firstDirectionalLightDirection,
                                     Engine::Color firstDirectionalLightColor)
{
    auto buffer = Engine::CommandBufferPool::Get("Light Buffer");
    buffer->SetGlobalVectorArray("_LightDataArray", _lightData);
    buffer->SetGlobalVectorArray("_LightColorArray", _lightColor);
    buffer->SetGlobalVectorArray("_LightSpotDirArray", _lightSpotDir);
    // The zero w marks a direction rather than a position.
    buffer->SetGlobalVector("_WorldSpaceLightPos0",
                            {firstDirectionalLightDirection.x, firstDirectionalLightDirection.y, firstDirectionalLightDirection.z, 0.0f});
    buffer->SetGlobalColor("_LightColor0", firstDirectionalLightColor);
    if (context != nullptr)
    {
        context->ExecuteCommandBuffer(*buffer);
    }
    else
    {
        Engine::RenderPipelineManager::backend()->Execute(*buffer);
    }
    Engine::CommandBufferPool::Release(std::move(buffer));
}

bool LightingUtils::IsLightVisible(const Engine::Light* light)
{
    // The null check comes first so that a null light is never reported visible, whatever the
    // cleared slots hold.
    return light != nullptr &&
           std::any_of(_visibleLights.begin(), _visibleLights.end(), [light](const Engine::VisibleLight& v) { return v.light == light; });
}

std::pair<std::optional<Engine::VisibleLight>, int> LightingUtils::GetLightVisibilityData(std::span<const Engine::VisibleLight> lights,
                                                                                          const Engine::Light* target)
{
    for (std::size_t i = 0; i < lights.size(); ++i)
    {
        if (lights[i].light == target)
        {
            return {lights[i], static_cast<int>(i)};
        }
    }
    return {std::nullopt, -1};
}

// Searches the lights kept by the last realtime setup; the index found is also the light's row in
// the published tables.
std::pair<std::optional<Engine::VisibleLight>, int> LightingUtils::GetLightVisibilityData(const Engine::Light* target)
{
    return GetLightVisibilityData(std::span<const Engine::VisibleLight>(_visibleLights), target);
}

}  // namespace VEXO::ModelSDK
