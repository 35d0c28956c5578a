#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/scene/graphics/Material.h"

namespace VEXO::ModelSDK
{

/// Materials made from shaders by name, and the shaders they were made from. The cache keeps the
/// materials it creates; shaders found by name are looked up again on every request unless they
/// were put into `shaders` by hand.
class RenderingAssetCache
{
public:
    std::map<std::string, std::shared_ptr<Engine::Material>> materials;
    std::map<std::string, std::shared_ptr<Engine::Shader>> shaders;

    /// The cached material of that shader name, else a new one made with `GetShader(name)`
    /// (null, and nothing cached, when no shader has that name).
    std::shared_ptr<Engine::Material> GetMaterial(const std::string& name);
    /// A cached shader, else the registered one of that name (not added to the cache), or null.
    std::shared_ptr<Engine::Shader> GetShader(const std::string& name) const;
    /// Forgets both maps; the materials handed out stay valid with their holders.
    void Reset();
};

/// Render-target settings shared by the pipeline's core.
struct CoreRenderConfig
{
    static inline bool EnforceLandscapeRenderTargets = true;
};

}  // namespace VEXO::ModelSDK
