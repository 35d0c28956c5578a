#pragma once

#include <vector>

#include "engine/math/Geometry.h"
#include "engine/scene/graphics/Texture2D.h"

namespace Engine
{

/// Render-target formats. `Default` is 32-bit colour with alpha here.
enum class RenderTextureFormat
{
    ARGB32 = 0,
    Default = 7,
};

/// A render target. This stand-in keeps the target's picture in CPU memory (RGBA colours, bottom
/// row first, like `Texture2D`) until the GL render pipeline backs it with a framebuffer; callers
/// see the same operations either way: `Create`, `Release`, the `active` target, `Blit` into it
/// and `ReadPixels` out of it.
class RenderTexture : public Texture
{
public:
    RenderTexture(int width, int height, RenderTextureFormat format = RenderTextureFormat::Default,
                  bool linear = false);
    ~RenderTexture() override;

    std::string GetTypeName() const override { return "RenderTexture"; }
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

private:
    void EnsureCreated();
    size_t Index(int x, int y) const;

    int _width;
    int _height;
    RenderTextureFormat _format;
    bool _linear;
    bool _created = false;
    std::vector<Color> _pixels;
};

}  // namespace Engine
