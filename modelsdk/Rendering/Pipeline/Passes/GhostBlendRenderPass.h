/*
 * Declares two graph passes, each paired with a data class that carries everything its drawing
 * needs. AddRenderPass fills the data while the graph is being built, and AsTransientResult turns
 * the declared handles into the result that is passed on. The pass objects keep only their
 * material between frames.
 */
#pragma once

// The two passes that compose the step display's special brick looks with the main image: the
// ghost blend (the ghost layer over the main scene at the camera's ghost opacity and tint) and
// the silhouettes (silhouette bricks drawn into a float buffer and composed, with the ghost
// layer too while ghosting).

#include <memory>
#include <optional>

#include "engine/render/RenderGraph.h"
#include "engine/scene/graphics/Color.h"
#include "modelsdk/Rendering/Pipeline/RenderPass.h"

namespace Engine
{
class Material;
}

namespace VEXO::ModelSDK
{

class GhostBlendPassData final : public IRenderPassData
{
public:
    Engine::TextureHandle MainAlbedo;
    Engine::TextureHandle GhostAlbedo;
    Engine::TextureHandle MainDepth;
    Engine::TextureHandle GhostDepth;
    Engine::TextureHandle ResultColor;

    Engine::Material* blendMaterial = nullptr;
    // Used as it stands when the camera has no KRPCamera; the tint's white leaves the ghost colour
    // unchanged.
    float ghostAlpha = 0.25f;
    Engine::Color ghostTint{1.0f, 1.0f, 1.0f, 1.0f};

    TransientRenderPassData AsTransientResult() const override;
};

class GhostBlendRenderPass final : public IRenderPass
{
public:
    // Has to match the name registered in PassShaders, which is used when the settings supply no
    // shader.
    static constexpr const char* BlendShader = "Hidden/KRP/GhostBlend";

    std::optional<TransientRenderPassData> AddRenderPass(const RenderPassInputs& inputs) override;
    RenderPassType GetPassType() const override { return RenderPassType::GhostingBlend; }
    bool IsEnabledAndSupported(Engine::Camera& camera, KRPCamera* krpCamera, PipelineSettings& pipelineSettings,
                               StaticAllocatedRenderData* staticAllocatedRenderData, bool isUsingPersistentData) override;

private:
    // Owns the material that the pass data points to without owning it.
    std::shared_ptr<Engine::Material> _blendMaterial;
};

class SilhouetteRenderPassData final : public IRenderPassData
{
public:
    Engine::TextureHandle SilhouetteAlbedo;
    Engine::TextureHandle SilhouetteDepth;
    Engine::TextureHandle MainAlbedo;
    Engine::TextureHandle MainDepth;
    Engine::TextureHandle GhostAlbedo;
    Engine::TextureHandle GhostDepth;
    Engine::TextureHandle ResultColor;
    Engine::RendererListHandle RenderList;

    Engine::Material* blendMaterial = nullptr;
    bool ghosting = false;
    // Empty when there is no KRPCamera; Render then leaves out the silhouette colour as well.
    std::optional<float> silhouetteAlpha;
    Engine::Color silhouetteColor;
    float ghostAlpha = 0.25f;
    Engine::Color ghostTint;
    std::string passName;

    TransientRenderPassData AsTransientResult() const override;
};

class SilhouetteRenderPass final : public IRenderPass
{
public:
    static constexpr const char* BlendShader = "Hidden/KRP/SilhouetteBlend";
    // Selects the shader pass by name. The lit and foil shaders have one of this name, the sticker
    // shaders do not.
    static constexpr const char* _silhouettePassName = "VEXO_SilhouettePass";
    // Must equal both the keyword registered with the blend shader and the #ifdef in its source,
    // or the ghost part is not compiled in.
    static constexpr const char* GhostingKeyword = "USE_GHOSTING";

    std::optional<TransientRenderPassData> AddRenderPass(const RenderPassInputs& inputs) override;
    RenderPassType GetPassType() const override { return RenderPassType::SilhouetteGeometry; }
    bool IsEnabledAndSupported(Engine::Camera& camera, KRPCamera* krpCamera, PipelineSettings& pipelineSettings,
                               StaticAllocatedRenderData* staticAllocatedRenderData, bool isUsingPersistentData) override;

private:
    // Static, so it can't reach the pass object: whatever it needs has to be stored in the data
    // first.
    static void Render(const SilhouetteRenderPassData& data, Engine::RenderGraphContext& context);
    std::shared_ptr<Engine::Material> _silhouetteBlendMaterial;
};

}  // namespace VEXO::ModelSDK
