#pragma once

// The pipeline's own GLSL shaders, registered by name with the engine (`Engine::Shader`) and its
// shader library: the lit plastic passes ("VEXO_LitPass", "VEXO_StickerLitPass",
// "VEXO_StickerLitFillPass"; the lit pass also writes the outline mark of a selection material
// beside the colour), "Hidden/KRP/TextureClear", "Hidden/KRP/FinalPass" (outline from marks) and
// "Hidden/KRP/Blur".

#include <memory>
#include <string>

namespace Engine
{
class Material;
}

namespace VEXO::ModelSDK
{

class PipelineSettings;

struct PassShaders
{
    /// Registers every shader once (idempotent).
    static void Register();
    /// A hidden material on the named shader (registered first when needed).
    static std::shared_ptr<Engine::Material> MakeMaterial(const std::string& shaderName);
    /// A material on the named shader of the settings' collections, else on the built-in one.
    static std::shared_ptr<Engine::Material> MakeMaterial(const PipelineSettings& settings, const char* shaderName);
};

}  // namespace VEXO::ModelSDK
