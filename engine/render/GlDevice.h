#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/RenderBackend.h"

namespace Engine
{

/// An OpenGL 4.3 core context on EGL's surfaceless platform (Mesa's llvmpipe without a GPU). The
/// context is current on the thread that made it (the main thread).
class GlDevice
{
public:
    /// A device, or null with the reason in `reason` (no EGL, no surfaceless platform, no GL 4.3
    /// core context).
    static std::shared_ptr<GlDevice> Create(std::string* reason = nullptr);
    ~GlDevice();
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    /// GL_RENDERER and GL_VERSION of the context.
    const std::string& renderer() const;
    const std::string& version() const;
    void MakeCurrent();
    /// Notes that `owner` sets the context's state from now on; true when another one set it
    /// last. Backends sharing the device set their state again when they take it over.
    bool TakeState(const void* owner);
    /// Forgets `owner` as the one that set the state last (it goes away).
    void ReleaseState(const void* owner);

    struct Impl;

private:
    explicit GlDevice(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};

/// Executes command lists with OpenGL on a device: GPU meshes and textures uploaded from the
/// scene's `Mesh` and `Texture2D` (cached by object, uploaded again when they change), GLSL
/// programs from `ShaderLibrary` per shader name and keyword set, render state from the pass and
/// the material, and `RenderTexture` targets backed by framebuffers (their pixels read back on
/// demand).
class GlBackend final : public IRenderBackend
{
public:
    explicit GlBackend(std::shared_ptr<GlDevice> device);
    ~GlBackend() override;

    std::string_view name() const override { return "gl"; }
    BackendTextureId CreateTexture(const TextureDesc& desc) override;
    void DestroyTexture(BackendTextureId texture) override;
    void Execute(const CommandBuffer& commands) override;
    void Submit() override;
    bool ReadBackbuffer(std::vector<Color32>& pixels, int& width, int& height) override;
    bool ReadTexture(BackendTextureId texture, std::vector<Color32>& pixels, int& width, int& height) override;

    const std::shared_ptr<GlDevice>& device() const { return _device; }
    /// Errors met while running commands (shader compile and link logs, framebuffer status),
    /// each once; also logged as engine errors.
    const std::vector<std::string>& errors() const;
    /// Draw calls issued since the backend was made.
    int drawCalls() const;
    /// Meshes with a GPU copy (a destroyed mesh's copy is freed at the next `Submit`).
    int cachedMeshCount() const;

    struct Impl;

private:
    std::shared_ptr<GlDevice> _device;
    std::unique_ptr<Impl> _impl;
};

}  // namespace Engine
