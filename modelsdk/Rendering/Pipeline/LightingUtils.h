#pragma once

// The lights of a camera as eight-entry light tables and a main light, published as global shader
// values before the passes draw.

#include <array>
#include <optional>
#include <span>
#include <utility>

#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/render/Culling.h"
#include "engine/render/Light.h"
#include "engine/scene/graphics/Color.h"

namespace Engine
{
class ScriptableRenderContext;
}

namespace VEXO::ModelSDK
{

class KRPCamera;

class LightingUtils
{
public:
    static constexpr int lightCount = 8;

    /// The camera's own lights (on its object and below, active ones, engine order), each as a
    /// directional light; the first directional one is the main light. Lights past the eighth
    /// are left out (the tables hold eight).
    static void SetupCameraLights(Engine::ScriptableRenderContext* context, KRPCamera& camera);
    /// The culling results' visible lights (the first eight); the first directional one is the
    /// main light.
    static void SetupRealtimeLighting(Engine::ScriptableRenderContext* context, const Engine::CullingResults& cullingResults);
    /// Publishes "_LightDataArray", "_LightColorArray", "_LightSpotDirArray", "_WorldSpaceLightPos0"
    /// and "_LightColor0", on the context when given, else on the backend at once.
    static void SetupLightBuffer(Engine::ScriptableRenderContext* context, Engine::Vector3 firstDirectionalLightDirection,
                                 Engine::Color firstDirectionalLightColor);
    static void ClearLights();
    static void HandleLight(const Engine::VisibleLight& light, int i);
    static bool IsLightVisible(const Engine::Light* light);
    /// The first entry of `target` and its index; none and -1 when it is not there.
    static std::pair<std::optional<Engine::VisibleLight>, int> GetLightVisibilityData(std::span<const Engine::VisibleLight> lights,
                                                                                      const Engine::Light* target);
    static std::pair<std::optional<Engine::VisibleLight>, int> GetLightVisibilityData(const Engine::Light* target);

    // The tables as last published (tests, the shadow pass).
    static const std::array<Engine::Vector4, lightCount>& LightData() { return _lightData; }
    static const std::array<Engine::Vector4, lightCount>& LightColors() { return _lightColor; }
    static const std::array<Engine::Vector4, lightCount>& LightSpotDirections() { return _lightSpotDir; }

private:
    static void ZeroTables();
    static std::array<Engine::Vector4, lightCount> _lightData;
    static std::array<Engine::Vector4, lightCount> _lightColor;
    static std::array<Engine::Vector4, lightCount> _lightSpotDir;
    static std::array<Engine::VisibleLight, lightCount> _visibleLights;
};

}  // namespace VEXO::ModelSDK
