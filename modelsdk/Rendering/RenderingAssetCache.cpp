#include "modelsdk/Rendering/RenderingAssetCache.h"

namespace VEXO::ModelSDK
{

std::shared_ptr<Engine::Material> RenderingAssetCache::GetMaterial(const std::string& name)
{
    if (auto it = materials.find(name); it != materials.end())
        return it->second;
    auto shader = GetShader(name);
    // A material without a shader would draw nothing and hide the missing shader; callers get
    // null and can report the name.
    if (shader == nullptr)
        return nullptr;
    auto material = std::make_shared<Engine::Material>(std::move(shader));
    materials.emplace(name, material);
    return material;
}

std::shared_ptr<Engine::Shader> RenderingAssetCache::GetShader(const std::string& name) const
{
    if (auto it = shaders.find(name); it != shaders.end())
        return it->second;
    return Engine::Shader::Find(name);
}

void RenderingAssetCache::Reset()
{
    materials = {};
    shaders = {};
}

}  // namespace VEXO::ModelSDK
