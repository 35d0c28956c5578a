#pragma once

// A developer tool: writes the flat textures of a built model's materials to PNG files, one step
// per renderer, each texture of a material and property once ("<material><property>.png").

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/scene/Object.h"

namespace Engine
{
class GameObject;
class Material;
class Renderer;
class Texture2D;
}  // namespace Engine

namespace VEXO::ModelSDK::Model
{

class TextureExporter
{
public:
    static constexpr const char* FolderName = "ExportedTextures";

    /// The running export: `MoveNext` exports the textures of the next renderer and answers false
    /// once every renderer was handled (a renderer destroyed before its step is passed over). A
    /// texture that cannot be read or written throws.
    class Export
    {
    public:
        Export(const Engine::GameObject& gameObj, std::filesystem::path exportPath);
        bool MoveNext();
        /// The files written so far, in order.
        const std::vector<std::filesystem::path>& Written() const { return _written; }

    private:
        /// Checked handles: the model may lose parts between steps.
        std::vector<Engine::Ref<Engine::Renderer>> _renderers;
        std::size_t _next = 0;
        std::filesystem::path _exportPath;
        std::vector<std::string> _properties;
        std::set<std::string> _exported;
        std::vector<std::filesystem::path> _written;
    };

    /// Every renderer below `gameObj` (inactive ones included). The texture properties are the
    /// main map ("_BaseMap" with the pipeline's property names, else "_MainTex"), "_PaintMap" and,
    /// unless normal maps are ignored, "_BumpMap". Materials of common parts are skipped.
    static Export ExportTextures(const Engine::GameObject& gameObj, const std::filesystem::path& exportPath);
    /// A readable copy drawn through a temporary render target of the source's size.
    static std::shared_ptr<Engine::Texture2D> CopyTexture(const Engine::Texture2D& source);
    /// Writes the texture as PNG (replacing the file) and drops the texture.
    static void SaveTexture(std::shared_ptr<Engine::Texture2D> texture, const std::filesystem::path& filePath);
    /// The material's name without " (Instance)".
    static std::string CleanName(const Engine::Material& m);
};

}  // namespace VEXO::ModelSDK::Model
