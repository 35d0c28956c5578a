/*
 * Reads and writes a material's main colour and texture under whichever property convention
 * MaterialFactory reports, and copies keywords, textures and the foil look between materials. The
 * functions keep no state in this class, but the convention is asked for on each call, so a value
 * written under one convention may not be found under the other. ApplyFoilBrickFix builds on
 * GetMainTexture to carry the brick's texture across a change of shader.
 */
#include "modelsdk/Rendering/MaterialExtensions.h"

#include "modelsdk/Model/MaterialFactory.h"
#include "modelsdk/Rendering/Constants.h"

namespace VEXO::ModelSDK
{

using Model::MaterialFactory;

Engine::Color MaterialExtensions::GetMainColor(const Engine::Material& mat)
{
    return MaterialFactory::UseRPConvention() ? mat.GetColor(Constants::SHADER_QSP_COLOR) : mat.color();
}

void MaterialExtensions::SetMainColor(Engine::Material& mat, const Engine::Color& color)
{
    if (MaterialFactory::UseRPConvention())
        mat.SetColor(Constants::SHADER_QSP_COLOR, color);
    else
        mat.SetColorValue(color);
}

std::shared_ptr<Engine::Texture> MaterialExtensions::GetMainTexture(const Engine::Material& mat)
{
    // An empty "_BaseMap" isn't the final answer: the lookup goes on to the engine's main texture,
    // so null comes back only when that has none either.
    if (MaterialFactory::UseRPConvention())
    {
        if (auto texture = mat.GetTexture(Constants::SHADER_BASE_MAP))
            return texture;
    }
    return mat.mainTexture();
}

void MaterialExtensions::SetMainTexture(Engine::Material& mat, std::shared_ptr<Engine::Texture> texture)
{
    if (MaterialFactory::UseRPConvention())
        mat.SetTexture(Constants::SHADER_BASE_MAP, std::move(texture));
    else
        mat.SetMainTexture(std::move(texture));
}

std::string MaterialExtensions::CleanName(const std::string& name)
{
    static const std::string suffix = " (Instance)";
    std::string clean = name;
    // Searches from the start again after each erase, so repeated suffixes go too: "Red (Instance)
    // (Instance)" ends as "Red".
    for (auto at = clean.find(suffix); at != std::string::npos; at = clean.find(suffix))
        clean.erase(at, suffix.size());
    return clean;
}

void MaterialExtensions::CopyKeyword(Engine::Material& dest, const Engine::Material& source, const std::string& keyword)
{
    if (source.IsKeywordEnabled(keyword))
        dest.EnableKeyword(keyword);
    else
        dest.DisableKeyword(keyword);
}

void MaterialExtensions::CopyKeywords(Engine::Material& dest, const Engine::Material& src)
{
    // A copy of the list, because disabling keywords while walking the material's own list could
    // upset the iteration.
    const auto own = dest.shaderKeywords();
    for (auto it = own.rbegin(); it != own.rend(); ++it)
        dest.DisableKeyword(*it);
    for (const auto& keyword : src.shaderKeywords())
        dest.EnableKeyword(keyword);
}

void MaterialExtensions::CopyTextureProperty(Engine::Material& dest, const Engine::Material& src,
                                             const std::string& textureId, Engine::TextureWrapMode wrapMode)
{
    if (!src.HasProperty(textureId))
        return;
    auto texture = src.GetTexture(textureId);
    if (texture == nullptr)
        return;
    // The wrap mode is set on the texture object itself, which the source shares, so the source
    // material sees the change as well. Textures that aren't Texture2D keep their mode.
    if (auto* texture2D = dynamic_cast<Engine::Texture2D*>(texture.get()))
        texture2D->SetWrapMode(wrapMode);
    dest.SetTexture(textureId, texture);
}

void MaterialExtensions::ApplyFoilBrickFix(Engine::Material& material, const Engine::Material* refMtl,
                                           const std::shared_ptr<Engine::Shader>& shader)
{
    if (refMtl != nullptr)
    {
        // Fetched before the shader and properties are replaced, since the copy may overwrite the
        // main texture.
        auto texture = GetMainTexture(material);
        material.SetShader(refMtl->shader());
        material.CopyPropertiesFromMaterial(*refMtl);
        // Written after the copy, which could otherwise put the reference's paint map back.
        material.SetTexture(Constants::SHADER_PAINT_MAP, texture);
        material.EnableKeyword(Constants::KW_USE_DECO_OFFSET);
    }
    else
    {
        material.SetShader(shader);
        material.SetRenderQueue(3000);
    }
    if (MaterialFactory::IsKRP())
    {
        material.SetFloat("_Metallic", 0.7f);
        material.SetFloat("_Smoothness", 0.9f);
        material.SetFloat("_SpecularStrength", 3.5f);
        material.SetFloat("_FresnelStrength", 1.0f);
    }
}

}  // namespace VEXO::ModelSDK
