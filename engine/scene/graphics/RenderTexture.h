#pragma once

#include <memory>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/scene/graphics/Texture2D.h"

namespace Engine
{

/// Render-target formats. `Default` is 32-bit colour with alpha here; `ARGBFloat` keeps four
/// 32-bit floats a pixel (values outside 0..1 survive).
enum class RenderTextureFormat
{
    ARGB32 = 0,
    Default = 7,
    ARGBFloat = 11,
};

class RenderTexture;

/// A GPU copy of a render target's picture, attached by a renderer that draws into the target
/// (the GL backend). The target stays the owner: dropping the backing frees the GPU copy.
class IRenderTextureBacking
{
public:
    virtual ~IRenderTextureBacking() = default;
    /// Copies the GPU picture into `pixels` (width × height RGBA colours, bottom row first).
    virtual void Download(const RenderTexture& target, std::vector<Color>& pixels) = 0;
};

/// A render target. Its picture lies in CPU memory (RGBA colours, bottom row first, like
/// `Texture2D`) until a render backend backs it with a framebuffer (`SetBacking`); reading a backed
/// target first downloads what the GPU drew. Callers see the same operations either way: `Create`,
/// `Release`, the `active` target, `Blit` into it and `ReadPixels` out of it.
class RenderTexture : public Texture
{
public:
    /// The largest width or height a render target may have.
    static constexpr int MaxSize = 16384;

    RenderTexture(int width, int height, RenderTextureFormat format = RenderTextureFormat::Default,
                  bool linear = false);
    ~RenderTexture() override;

    std::string GetTypeName() const override { return "RenderTexture"; }
    /// A label for tools and messages.
    std::string name;
    int width() const override { return _width; }
    int height() const override { return _height; }
    RenderTextureFormat format() const { return _format; }
    bool isLinear() const { return _linear; }

    /// Allocates the picture (transparent black); true once it exists.
    bool Create();
    bool IsCreated() const { return _created; }
    /// Frees the picture; a later draw or read creates it again. Clears `active` when it was this.
    void Release();
    void ReleaseAsset() override;

    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, const Color& color);
    std::vector<Color> GetPixels() const;

    /// The target drawing and `ReadPixels` use; none means the screen (nothing to read here).
    static RenderTexture* active();
    static void SetActive(RenderTexture* target);

    /// Draws `source` over the whole of `destination` (scaled with bilinear sampling when the
    /// sizes differ; copied pixel for pixel otherwise).
    static void Blit(const Texture2D& source, RenderTexture& destination);
    /// Copies the rectangle `source` of the active target into `destination` at (destX, destY);
    /// std::logic_error without an active target, std::out_of_range when either rectangle leaves
    /// its picture.
    static void ReadPixels(const Rect& source, Texture2D& destination, int destX, int destY);

    // ---- GPU backing (used by the GL backend; without one the picture lives in CPU memory) ----
    IRenderTextureBacking* backing() const { return _backing.get(); }
    void SetBacking(std::shared_ptr<IRenderTextureBacking> backing);
    /// The GPU copy is newer than the CPU picture: the next read downloads it.
    void MarkGpuNewer() { _gpuNewer = true; }
    /// The CPU picture changed since the last call (a renderer uploads it before drawing with or
    /// into the target); clears the mark.
    bool TakeCpuChanges();
    /// The CPU picture (created, GPU copy downloaded when newer).
    const std::vector<Color>& CpuPixels();

private:
    void EnsureCreated();
    void SyncFromGpu() const;
    size_t Index(int x, int y) const;

    int _width;
    int _height;
    RenderTextureFormat _format;
    bool _linear;
    bool _created = false;
    mutable std::vector<Color> _pixels;
    std::shared_ptr<IRenderTextureBacking> _backing;
    mutable bool _gpuNewer = false;
    bool _cpuChanged = false;
};

}  // namespace Engine
