/*
 * Walks a model's renderers one MoveNext call at a time and saves the flat textures of their
 * materials as PNG files. The constructor fixes the renderer list and the texture property names
 * up front; each step then takes one renderer, filters its materials by name and property, and
 * passes what is left through CopyTexture and SaveTexture. The set of exported keys lives across
 * steps, so materials whose cleaned names are equal are written once per property, whichever
 * renderer shows them first.
 */
#include "modelsdk/Model/TextureExporter.h"

#include <chrono>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/io/File.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "engine/scene/graphics/Texture2D.h"
#include "modelsdk/Bundles/BundleAssets.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Model/MaterialFactory.h"
#include "modelsdk/Utils/Extensions.h"

namespace VEXO::ModelSDK::Model
{

TextureExporter::Export::Export(const Engine::GameObject& gameObj, std::filesystem::path exportPath)
    : _exportPath(std::move(exportPath))
{
    for (Engine::Renderer* renderer : gameObj.GetComponentsInChildren<Engine::Renderer>(true))
        _renderers.emplace_back(renderer);
    _properties.push_back(MaterialFactory::UseRPConvention() ? "_BaseMap" : "_MainTex");
    _properties.push_back("_PaintMap");
    if (!Assets::BrickGeometryAsset::IgnoreNormalMaps)
        _properties.push_back("_BumpMap");
}

bool TextureExporter::Export::MoveNext()
{
    if (_next >= _renderers.size())
        return false;
    // The index moves on before the handle is checked, so a destroyed renderer uses up one step
    // and the next call goes on behind it instead of meeting it again.
    Engine::Renderer* renderer = _renderers[_next++].Get();
    if (renderer == nullptr)
        return true;
    for (const auto& material : renderer->sharedMaterials())
    {
        if (material == nullptr)
            continue;
        const std::string name = StringExtensions::ToMayaCompatibleName(CleanName(*material));
        if (StringExtensions::IsCommonPartName(name))
            continue;
        for (const std::string& property : _properties)
        {
            if (!material->HasProperty(property))
                continue;
            // The cast gives null both for an empty slot and for a texture of another kind, such
            // as a render target; both are skipped.
            auto texture = std::dynamic_pointer_cast<Engine::Texture2D>(material->GetTexture(property));
            if (texture == nullptr)
                continue;
            const std::string key = name + property;
            // The key is recorded before the file is written, so a texture whose export throws is
            // not tried again by later steps.
            if (!_exported.insert(key).second)
                continue;
            const auto start = std::chrono::steady_clock::now();
            const std::filesystem::path file = _exportPath / (name + property + ".png");
            SaveTexture(CopyTexture(*texture), file);
            _written.push_back(file);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            VEXOLogger::LogDebug("ModelSDK.Utils", "Exporting texture {0} ({1}s)", file.string(), fmt::format("{:.2f}", seconds));
        }
    }
    return true;
}

TextureExporter::Export TextureExporter::ExportTextures(const Engine::GameObject& gameObj, const std::filesystem::path& exportPath)
{
    return Export(gameObj, exportPath);
}

std::shared_ptr<Engine::Texture2D> TextureExporter::CopyTexture(const Engine::Texture2D& source)
{
    Engine::RenderTexture target(source.width(), source.height(), Engine::RenderTextureFormat::Default, true);
    Engine::RenderTexture::Blit(source, target);
    // ReadPixels takes no source argument and reads the active target, so the temporary one is
    // made active for the read and the caller's is put back before the temporary one is released.
    Engine::RenderTexture* previous = Engine::RenderTexture::active();
    Engine::RenderTexture::SetActive(&target);
    auto copy = std::make_shared<Engine::Texture2D>(source.width(), source.height());
    Engine::RenderTexture::ReadPixels(
        Engine::Rect(0.0f, 0.0f, static_cast<float>(source.width()), static_cast<float>(source.height())), *copy, 0, 0);
    copy->Apply();
    Engine::RenderTexture::SetActive(previous);
    target.Release();
    return copy;
}

void TextureExporter::SaveTexture(std::shared_ptr<Engine::Texture2D> texture, const std::filesystem::path& filePath)
{
    if (texture == nullptr)
        throw std::invalid_argument("no texture to save to " + filePath.string());
    const std::vector<uint8_t> png = texture->EncodeToPNG();
    // The encoded bytes are all the write needs. MoveNext passes a temporary, so the copy's last
    // reference goes here, before the file is written.
    texture.reset();
    Engine::File::WriteAllBytes(filePath, png);
}

std::string TextureExporter::CleanName(const Engine::Material& m)
{
    std::string name = m.name;
    const std::string suffix = " (Instance)";
    // The search starts over after each removal, so repeated suffixes go too: "Mat (Instance)
    // (Instance)" becomes "Mat".
    for (auto at = name.find(suffix); at != std::string::npos; at = name.find(suffix))
        name.erase(at, suffix.size());
    return name;
}

}  // namespace VEXO::ModelSDK::Model
