#pragma once

// Descriptions and creation of the pipeline's render-graph textures (each named "<camera>_<name>"),
// and a camera's render scale.

#include <optional>
#include <string>
#include <utility>

#include "engine/render/RenderGraph.h"
#include "engine/render/RenderTypes.h"

namespace Engine
{
class Camera;
}

namespace VEXO::ModelSDK
{

class KRPCamera;

using Resolution = std::pair<int, int>;

/// Depth targets of the pipeline carry no stencil plane: no pass reads one (the selection
/// materials keep their stencil values as data; the outline comes from the mark texture).
class RTUtils
{
public:
    static std::string TextureName(const Engine::Camera& camera, const std::string& name);

    static Engine::TextureDesc ColorDesc(const Engine::Camera& camera, const std::string& name, Resolution resolution,
                                         bool clearBuffer, bool enableRandomWrite = false,
                                         std::optional<Engine::GraphicsFormat> customFormat = std::nullopt,
                                         bool generateMips = false);
    static Engine::TextureDesc DepthDesc(const Engine::Camera& camera, const std::string& name, Resolution resolution,
                                         bool clearBuffer);
    static Engine::TextureDesc ShadowDesc(const Engine::Camera& camera, const std::string& name, Resolution resolution,
                                          bool clearBuffer);

    /// Shared textures: a valid `existingHandle` keeps its texture and gets the new description.
    static Engine::TextureHandle CreateSharedColorBuffer(Engine::RenderGraph& graph, const Engine::Camera& camera,
                                                         const std::string& name, Resolution resolution,
                                                         Engine::TextureHandle existingHandle, bool clearBuffer,
                                                         bool enableRandomWrite);
    static Engine::TextureHandle CreateSharedDepthBuffer(Engine::RenderGraph& graph, const Engine::Camera& camera,
                                                         const std::string& name, Resolution resolution,
                                                         Engine::TextureHandle existingHandle, bool clearBuffer);
    static Engine::TextureHandle CreateSharedShadowBuffer(Engine::RenderGraph& graph, const Engine::Camera& camera,
                                                          const std::string& name, Resolution resolution, bool clearBuffer);

    /// Textures of one graph execution.
    static Engine::TextureHandle CreateColorBuffer(Engine::RenderGraph& graph, const Engine::Camera& camera,
                                                   const std::string& name, Resolution resolution, bool clearBuffer,
                                                   bool enableRandomWrite = false,
                                                   std::optional<Engine::GraphicsFormat> customFormat = std::nullopt,
                                                   bool generateMips = false);
    static Engine::TextureHandle CreateShadowBuffer(Engine::RenderGraph& graph, const Engine::Camera& camera,
                                                    const std::string& name, Resolution resolution, bool clearBuffer);
    static Engine::TextureHandle CreateFloatBuffer(Engine::RenderGraph& graph, const Engine::Camera& camera,
                                                   const std::string& name, Resolution resolution, bool clearBuffer);
    static Engine::TextureHandle CreateFloat2Buffer(Engine::RenderGraph& graph, const Engine::Camera& camera,
                                                    const std::string& name, Resolution resolution, bool clearBuffer);
    static Engine::TextureHandle CreateDepthBuffer(Engine::RenderGraph& graph, const Engine::Camera& camera,
                                                   const std::string& name, Resolution resolution, bool clearBuffer);

    /// Releases a shared texture; an invalid handle is ignored.
    static void CleanupRenderTexture(Engine::RenderGraph& graph, Engine::TextureHandle textureHandle);
};

struct UpscalingUtility
{
    /// The camera's `rendering.renderScale` when it has upscaling settings, else 1.
    static float GetRenderScaleForCamera(const KRPCamera* camera);
};

}  // namespace VEXO::ModelSDK
