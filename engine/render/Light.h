#pragma once

#include <cstdint>
#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/graphics/Color.h"

namespace Engine
{

class Material;

enum class LightType
{
    Spot = 0,
    Directional = 1,
    Point = 2,
    Area = 3,
    Disc = 4,
};

enum class LightShadows
{
    None = 0,
    Hard = 1,
    Soft = 2,
};

/// A light in the scene: kind, colour and intensity, range and spot angles, shadows and the layers
/// it lights. Its pose is its object's transform (it shines along its forward axis).
class Light : public Component
{
public:
    Light() = default;
    Light(const Light&) = default;
    ~Light() override;
    std::string GetTypeName() const override { return "Light"; }

    LightType type = LightType::Point;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;        // full cone angle, degrees
    float innerSpotAngle = 21.80208f;
    LightShadows shadows = LightShadows::None;
    float shadowStrength = 1.0f;
    float shadowBias = 0.05f;
    float shadowNormalBias = 0.4f;
    /// How far in front of the light's shadow volume its casters may stand (world units).
    float shadowNearPlane = 0.2f;
    uint32_t cullingMask = 0xFFFFFFFFu;

    /// Colour times intensity (alpha times intensity too).
    Color finalColor() const;

protected:
    /// While enabled on an active object the light is in the light list (`RenderRegistry`).
    void OnEnable() override;
    void OnDisable() override;
};

enum class AmbientMode
{
    Skybox = 0,
    Trilight = 1,
    Flat = 3,
};

/// The scene's lighting settings: ambient light and the skybox material (process-wide; the
/// pipelines read them when they set up a camera's lights).
struct RenderSettings
{
    static AmbientMode ambientMode;
    static Color ambientLight;        // flat ambient colour (also the sky colour)
    static Color ambientEquatorColor;
    static Color ambientGroundColor;
    static float ambientIntensity;
    /// How strongly reflections (the skybox's specular light) show.
    static float reflectionIntensity;
    static std::shared_ptr<Material> skybox;
    static const Light* sun;

    /// Back to the defaults (tests).
    static void Reset();
};

}  // namespace Engine
