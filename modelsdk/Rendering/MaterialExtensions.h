#pragma once

#include <memory>
#include <string>

#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/Texture2D.h"

namespace VEXO::ModelSDK
{

/// Main colour and main texture of a material under the property convention of the target
/// pipeline ("_BaseColor"/"_BaseMap" for the platform's and the packaged pipelines, else
/// "_Color"/"_MainTex"), keyword and texture copies, and the foil-brick conversion.
class MaterialExtensions
{
public:
    static Engine::Color GetMainColor(const Engine::Material& mat);
    static void SetMainColor(Engine::Material& mat, const Engine::Color& color);
    static std::shared_ptr<Engine::Texture> GetMainTexture(const Engine::Material& mat);
    static void SetMainTexture(Engine::Material& mat, std::shared_ptr<Engine::Texture> texture);
    /// The name with every " (Instance)" removed (the engine adds one per renderer copy).
    static std::string CleanName(const std::string& name);
    static std::string CleanName(const Engine::Material& m) { return CleanName(m.name); }
    static void CopyKeyword(Engine::Material& dest, const Engine::Material& source, const std::string& keyword);
    /// `dest` ends with exactly the keywords of `src`.
    static void CopyKeywords(Engine::Material& dest, const Engine::Material& src);
    static void CopyTextureProperty(Engine::Material& dest, const Engine::Material& src, const std::string& textureId,
                                    Engine::TextureWrapMode wrapMode);
    /// With a reference: the reference's shader and properties, the old main texture as paint map
    /// and the deco-offset keyword. Without one: `shader` and queue 3000. On the platform's
    /// pipeline also the foil look's metallic, smoothness, specular and fresnel values.
    static void ApplyFoilBrickFix(Engine::Material& material, const Engine::Material* refMtl,
                                  const std::shared_ptr<Engine::Shader>& shader);
};

}  // namespace VEXO::ModelSDK
