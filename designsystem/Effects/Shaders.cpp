/*
 * Looks up the design system's shaders by name, registers those not found in the UI queue, and
 * makes new materials from them.
 */
#include "designsystem/Effects/Shaders.h"

namespace Mosskit::Effects::Shaders
{

void RegisterAll()
{
    for (const char* name : {Rectangle, SoftShadow, CornerRounding, Outline, LinearGradient, RadialGradient, HSB})
        Get(name);
}

std::shared_ptr<Engine::Shader> Get(const std::string& name)
{
    // Looking up first makes repeated calls harmless: RegisterAll can run after a material has
    // already caused its shader to be registered.
    if (auto shader = Engine::Shader::Find(name))
        return shader;
    return Engine::Shader::Register(name, {}, UIQueue);
}

std::shared_ptr<Engine::Material> NewMaterial(const std::string& shaderName, const std::string& materialName)
{
    auto material = std::make_shared<Engine::Material>(Get(shaderName));
    material->name = materialName;
    return material;
}

}  // namespace Mosskit::Effects::Shaders
