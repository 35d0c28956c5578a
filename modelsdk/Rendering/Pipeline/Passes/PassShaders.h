#pragma once

// The pipeline's own GLSL shaders, registered by name with the engine (`Engine::Shader`) and its
// shader library: the lit plastic passes ("VEXO_LitPass", "VEXO_StickerLitPass",
// "VEXO_StickerLitFillPass"; the lit pass also writes the outline mark of a selection material
// beside the colour), "Hidden/KRP/TextureClear", "Hidden/KRP/FinalPass" (outline from marks) and
// "Hidden/KRP/Blur", "Hidden/KRP/OIT/DepthPeelingBlend" with the peeling passes of the lit
// templates, "Hidden/KRP/GhostBlend", "Hidden/KRP/SilhouetteBlend" and the silhouette
// shape pass "VEXO_SilhouettePass" of the lit templates.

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
    /// The separable blur of "Hidden/KRP/Blur", shared by the bloom's blur.
    static const char* SeparableBlurFragment();
    /// The final pass's "_BlurOffset" is the blur's full reach: its taps lie a quarter of it apart.
    static constexpr float FinalBlurTapSpacing = 0.25f;
    /// A hidden material on the named shader (registered first when needed).
    static std::shared_ptr<Engine::Material> MakeMaterial(const std::string& shaderName);
    /// A material on the settings' shader of that name, or on the registered one without it.
    static std::shared_ptr<Engine::Material> MakeMaterial(const PipelineSettings& settings, const std::string& shaderName);
};

}  // namespace VEXO::ModelSDK
