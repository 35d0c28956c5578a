/*
 * Keeps enabled lights listed in RenderRegistry and holds the process-wide lighting settings with
 * their defaults. The destructor removes the light itself, because a base class destructor can no
 * longer reach Light's OnDisable.
 */
#include "engine/render/Light.h"

#include "engine/scene/RenderRegistry.h"
#include "engine/scene/graphics/Material.h"

namespace Engine
{

Light::~Light()
{
    RenderRegistry::Remove(RenderRegistry::Kind::Light, *this);
}

void Light::OnEnable()
{
    RenderRegistry::Add(RenderRegistry::Kind::Light, *this);
}

void Light::OnDisable()
{
    RenderRegistry::Remove(RenderRegistry::Kind::Light, *this);
}

Color Light::finalColor() const
{
    return color * intensity;
}

AmbientMode RenderSettings::ambientMode = AmbientMode::Flat;
Color RenderSettings::ambientLight{0.212f, 0.227f, 0.259f, 1.0f};
Color RenderSettings::ambientEquatorColor{0.114f, 0.125f, 0.133f, 1.0f};
Color RenderSettings::ambientGroundColor{0.047f, 0.043f, 0.035f, 1.0f};
float RenderSettings::ambientIntensity = 1.0f;
float RenderSettings::reflectionIntensity = 1.0f;
std::shared_ptr<Material> RenderSettings::skybox;
// A plain pointer that does not keep the light alive, unlike the shared skybox.
const Light* RenderSettings::sun = nullptr;

// Repeats the initial values above, so a changed default has to be changed in both places.
void RenderSettings::Reset()
{
    ambientMode = AmbientMode::Flat;
    ambientLight = Color{0.212f, 0.227f, 0.259f, 1.0f};
    ambientEquatorColor = Color{0.114f, 0.125f, 0.133f, 1.0f};
    ambientGroundColor = Color{0.047f, 0.043f, 0.035f, 1.0f};
    ambientIntensity = 1.0f;
    reflectionIntensity = 1.0f;
    skybox.reset();
    sun = nullptr;
}

}  // namespace Engine
