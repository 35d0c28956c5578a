/*
 * Builds the texture descriptions for a camera's render targets and hands them to the render
 * graph. Colour, depth and shadow descriptions start from one common helper, which fixes the name,
 * the smallest size and the sample count, and then add what their kind needs. The creating
 * functions differ in lifetime: the shared ones make textures that stay until they are released,
 * the others make textures for one graph execution. A shared colour or depth buffer is updated
 * through the handle it already has, so callers store the returned handle and pass it in again
 * next time.
 */
#include "modelsdk/Rendering/Pipeline/RTUtils.h"

#include <algorithm>

#include "engine/scene/graphics/Camera.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"

namespace VEXO::ModelSDK
{

namespace
{

// Common base of the descriptions here. Fields it does not set keep the defaults of TextureDesc,
// so a caller that needs mips, random writes or another filter sets them on the returned copy.
Engine::TextureDesc Describe(const Engine::Camera& camera, const std::string& name, Resolution resolution,
                             Engine::GraphicsFormat format, bool clearBuffer, Engine::Color clearColor)
{
    Engine::TextureDesc desc;
    desc.name = RTUtils::TextureName(camera, name);
    // Each side is raised to at least 1, so a collapsed or not yet sized view still describes a
    // real texture: {0, 720} becomes 1 x 720.
    desc.width = std::max(1, resolution.first);
    desc.height = std::max(1, resolution.second);
    desc.format = format;
    desc.msaaSamples = 1;
    desc.clearBuffer = clearBuffer;
    desc.clearColor = clearColor;
    return desc;
}

constexpr Engine::Color kOpaqueBlack{0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace

// The camera name keeps the same target of two cameras apart: "PersistentColor" for a camera
// called Main becomes "Main_PersistentColor". Two cameras with equal names get equal texture
// names.
std::string RTUtils::TextureName(const Engine::Camera& camera, const std::string& name)
{
    return camera.name() + "_" + name;
}

Engine::TextureDesc RTUtils::ColorDesc(const Engine::Camera& camera, const std::string& name, Resolution resolution,
                                       bool clearBuffer, bool enableRandomWrite,
                                       std::optional<Engine::GraphicsFormat> customFormat, bool generateMips)
{
    // Without a custom format the target has 8 bits per channel clamped to 0..1, so a pass that
    // must keep brighter values has to pass its own format.
    Engine::TextureDesc desc = Describe(camera, name, resolution, customFormat.value_or(Engine::GraphicsFormat::R8G8B8A8_UNorm),
                                        clearBuffer, kOpaqueBlack);
    desc.enableRandomWrite = enableRandomWrite;
    // Both mip flags follow one argument, so a texture never gets a mip chain that is left
    // unfilled by automatic generation.
    desc.useMipMap = generateMips;
    desc.autoGenerateMips = generateMips;
    return desc;
}

Engine::TextureDesc RTUtils::DepthDesc(const Engine::Camera& camera, const std::string& name, Resolution resolution,
                                       bool clearBuffer)
{
    return Describe(camera, name, resolution, Engine::GraphicsFormat::D32_SFloat, clearBuffer, kOpaqueBlack);
}

Engine::TextureDesc RTUtils::ShadowDesc(const Engine::Camera& camera, const std::string& name, Resolution resolution,
                                        bool clearBuffer)
{
    // Unlike the colour and depth targets, the shadow map has a clear colour with zero alpha, and
    // its filter is set explicitly instead of being left at the description's default.
    Engine::TextureDesc desc =
        Describe(camera, name, resolution, Engine::GraphicsFormat::ShadowMap, clearBuffer, {0.0f, 0.0f, 0.0f, 0.0f});
    desc.filterMode = Engine::FilterMode::Bilinear;
    return desc;
}

Engine::TextureHandle RTUtils::CreateSharedColorBuffer(Engine::RenderGraph& graph, const Engine::Camera& camera,
                                                       const std::string& name, Resolution resolution,
                                                       Engine::TextureHandle existingHandle, bool clearBuffer,
                                                       bool enableRandomWrite)
{
    // The description is built before the handle is tested because both paths need it: to create
    // the texture, or to bring an existing one up to date after a resize.
    const Engine::TextureDesc desc = ColorDesc(camera, name, resolution, clearBuffer, enableRandomWrite);
    if (!existingHandle.IsValid())
    {
        return graph.CreateSharedTexture(desc);
    }
    graph.RefreshSharedTextureDesc(existingHandle, desc);
    // The same handle comes back, so copies of it held elsewhere go on naming this texture. Only
    // an invalid handle leads to a new one, which the caller must store or the texture can no
    // longer be released.
    return existingHandle;
}

Engine::TextureHandle RTUtils::CreateSharedDepthBuffer(Engine::RenderGraph& graph, const Engine::Camera& camera,
                                                       const std::string& name, Resolution resolution,
                                                       Engine::TextureHandle existingHandle, bool clearBuffer)
{
    const Engine::TextureDesc desc = DepthDesc(camera, name, resolution, clearBuffer);
    if (!existingHandle.IsValid())
    {
        return graph.CreateSharedTexture(desc);
    }
    graph.RefreshSharedTextureDesc(existingHandle, desc);
    return existingHandle;
}

// Takes no existing handle, so each call makes another shared texture. Callers check their own
// handle first, as PersistentRenderData::CreateOrUpdate does, and release the texture through
// CleanupRenderTexture.
Engine::TextureHandle RTUtils::CreateSharedShadowBuffer(Engine::RenderGraph& graph, const Engine::Camera& camera,
                                                        const std::string& name, Resolution resolution, bool clearBuffer)
{
    return graph.CreateSharedTexture(ShadowDesc(camera, name, resolution, clearBuffer));
}

Engine::TextureHandle RTUtils::CreateColorBuffer(Engine::RenderGraph& graph, const Engine::Camera& camera,
                                                 const std::string& name, Resolution resolution, bool clearBuffer,
                                                 bool enableRandomWrite, std::optional<Engine::GraphicsFormat> customFormat,
                                                 bool generateMips)
{
    return graph.CreateTexture(ColorDesc(camera, name, resolution, clearBuffer, enableRandomWrite, customFormat, generateMips));
}

Engine::TextureHandle RTUtils::CreateShadowBuffer(Engine::RenderGraph& graph, const Engine::Camera& camera,
                                                  const std::string& name, Resolution resolution, bool clearBuffer)
{
    return graph.CreateTexture(ShadowDesc(camera, name, resolution, clearBuffer));
}

Engine::TextureHandle RTUtils::CreateFloatBuffer(Engine::RenderGraph& graph, const Engine::Camera& camera,
                                                 const std::string& name, Resolution resolution, bool clearBuffer)
{
    // A single 32-bit float channel keeps values outside 0..1, but needs a device that can render
    // to such a format.
    return graph.CreateTexture(Describe(camera, name, resolution, Engine::GraphicsFormat::R32_SFloat, clearBuffer, kOpaqueBlack));
}

Engine::TextureHandle RTUtils::CreateFloat2Buffer(Engine::RenderGraph& graph, const Engine::Camera& camera,
                                                  const std::string& name, Resolution resolution, bool clearBuffer)
{
    return graph.CreateTexture(Describe(camera, name, resolution, Engine::GraphicsFormat::R8G8_UNorm, clearBuffer, kOpaqueBlack));
}

Engine::TextureHandle RTUtils::CreateDepthBuffer(Engine::RenderGraph& graph, const Engine::Camera& camera,
                                                 const std::string& name, Resolution resolution, bool clearBuffer)
{
    return graph.CreateTexture(DepthDesc(camera, name, resolution, clearBuffer));
}

// The handle is passed by value, so the caller's own copy is not reset here. It has to clear that
// copy itself, or a later CreateShared call would take the released handle for a live texture.
void RTUtils::CleanupRenderTexture(Engine::RenderGraph& graph, Engine::TextureHandle textureHandle)
{
    if (textureHandle.IsValid())
    {
        graph.ReleaseSharedTexture(textureHandle);
    }
}

float UpscalingUtility::GetRenderScaleForCamera(const KRPCamera* camera)
{
    // The null test comes first, so a plain camera without a KRPCamera is accepted. The scale set
    // on a camera is ignored while it has no upscaling settings, so a stored 0.5 still gives 1.
    return camera != nullptr && camera->upscaling.has_value() ? camera->rendering.renderScale : 1.0f;
}

}  // namespace VEXO::ModelSDK
