#pragma once

// The GLSL of the screen effects, registered by name with the engine's shader library: ambient
// occlusion ("Hidden/KRP/SSAO/DownsampleDepth", ".../ComputeAO", ".../Blur", ".../Upsample"),
// bloom ("Hidden/KRP/Bloom/BloomExtract", ".../BloomBlur", ".../UpsampleBloom"), the eight tone
// curves ("Hidden/KRP/Tonemapping/<curve>") and the "ImageScaling" compute shader (kernels
// "ResizeNearest", "ResizeBilinear", "ResizeLanczos"; 16 x 16 threads a group) with its fragment
// fallback "Hidden/KRP/ImageScaling".

#include <memory>
#include <string>

namespace Engine
{
class Material;
}

namespace VEXO::ModelSDK
{

class PipelineSettings;

struct EffectShaders
{
    static constexpr const char* ImageScalingShader = "ImageScaling";
    static constexpr const char* ImageScalingFallbackShader = "Hidden/KRP/ImageScaling";
    static constexpr int ImageScalingGroupSize = 16;

    /// Registers every shader once (idempotent).
    static void Register();
    /// A material on the named shader of the settings' collections, else on the built-in one.
    static std::shared_ptr<Engine::Material> MakeMaterial(const PipelineSettings& settings, const char* shaderName);
};

}  // namespace VEXO::ModelSDK
