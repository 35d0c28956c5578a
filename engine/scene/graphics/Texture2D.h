#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"
#include "engine/scene/Object.h"
#include "engine/scene/graphics/Color.h"

namespace Engine
{

/// Texture formats with the engine's ids (used for memory accounting).
enum class TextureFormat
{
    Alpha8 = 1,
    ARGB4444 = 2,
    RGB24 = 3,
    RGBA32 = 4,
    ARGB32 = 5,
    RGB565 = 7,
    R16 = 9,
    DXT1 = 10,
    DXT5 = 12,
    RGBA4444 = 13,
    BGRA32 = 14,
    RHalf = 15,
    RGHalf = 16,
    RGBAHalf = 17,
    RFloat = 18,
    RGFloat = 19,
    RGBAFloat = 20,
    YUY2 = 21,
    RGB9e5Float = 22,
    BC4 = 26,
    BC5 = 27,
    BC6H = 24,
    BC7 = 25,
    DXT1Crunched = 28,
    DXT5Crunched = 29,
    PVRTC_RGB2 = 30,
    PVRTC_RGBA2 = 31,
    PVRTC_RGB4 = 32,
    PVRTC_RGBA4 = 33,
    ETC_RGB4 = 34,
    EAC_R = 41,
    EAC_R_SIGNED = 42,
    EAC_RG = 43,
    EAC_RG_SIGNED = 44,
    ETC2_RGB = 45,
    ETC2_RGBA1 = 46,
    ETC2_RGBA8 = 47,
    ASTC_4x4 = 48,
    ASTC_5x5 = 49,
    ASTC_6x6 = 50,
    ASTC_8x8 = 51,
    ASTC_10x10 = 52,
    ASTC_12x12 = 53,
    RG16 = 62,
    R8 = 63,
    ETC_RGB4Crunched = 64,
    ETC2_RGBA8Crunched = 65,
};

/// Bytes per pixel of an uncompressed format; 0 for block-compressed ones.
int BytesPerPixel(TextureFormat format);

enum class FilterMode
{
    Point = 0,
    Bilinear = 1,
    Trilinear = 2,
};

enum class TextureWrapMode
{
    Repeat = 0,
    Clamp = 1,
    Mirror = 2,
    MirrorOnce = 3,
};

/// Base of textures: a size and sampling state. Render targets of the renderer derive from it too.
class Texture : public Object
{
public:
    virtual int width() const = 0;
    virtual int height() const = 0;
};

/// A CPU texture. Pixels run bottom row first (row 0 is the bottom of the picture).
class Texture2D : public Texture
{
public:
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = true,
              bool linear = false);

    std::string name;
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapModeU = TextureWrapMode::Repeat;
    TextureWrapMode wrapModeV = TextureWrapMode::Repeat;
    int anisoLevel = 1;

    std::string GetTypeName() const override { return "Texture2D"; }
    int width() const override { return _width; }
    int height() const override { return _height; }
    TextureFormat format() const { return _format; }
    int mipmapCount() const;
    bool isReadable() const { return _readable; }
    bool isLinear() const { return _linear; }
    TextureWrapMode wrapMode() const { return wrapModeU; }
    void SetWrapMode(TextureWrapMode mode) { wrapModeU = wrapModeV = mode; }
    /// Set by `Apply`; counts uploads (tests and renderers see when pixels changed).
    int updateCount() const { return _updateCount; }

    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, const Color& color);
    /// Bilinear sample at normalized coordinates, honouring the wrap modes.
    Color GetPixelBilinear(float u, float v) const;
    std::vector<Color> GetPixels() const;
    std::vector<Color> GetPixels(int x, int y, int blockWidth, int blockHeight) const;
    void SetPixels(const std::vector<Color>& colors);
    void SetPixels(int x, int y, int blockWidth, int blockHeight, const std::vector<Color>& colors);
    std::vector<Color32> GetPixels32() const;
    /// The pixels a renderer uploads, also once the texture is no longer readable (its picture
    /// stays on the GPU); none once it is released.
    std::vector<Color32> PixelsForUpload() const;
    void SetPixels32(const std::vector<Color32>& colors);
    /// The pixels in the texture's own format, bottom row first.
    std::vector<uint8_t> GetRawTextureData() const;
    void LoadRawTextureData(std::span<const uint8_t> data);
    void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
    /// Changes size (and format); the pixels become transparent black. Raises
    /// MissingReferenceException once the texture is released.
    bool Reinitialize(int width, int height, TextureFormat format, bool hasMipMap);
    bool Reinitialize(int width, int height) { return Reinitialize(width, height, _format, _mipChain); }
    /// Compression is not modelled; the pixels stay as they are.
    void Compress(bool /*highQuality*/) {}

    /// Decodes PNG or JPEG data and takes the image's size; false (texture unchanged) when the
    /// data is no image; MissingReferenceException once the texture is released.
    bool LoadImage(std::span<const uint8_t> data, bool markNonReadable = false);
    std::vector<uint8_t> EncodeToPNG() const;
    std::vector<uint8_t> EncodeToJPG(int quality = 75) const;
    std::vector<uint8_t> EncodeToTGA() const;

    /// Drops the pixels; handles see none afterwards.
    void ReleaseAsset() override;

    static std::shared_ptr<Texture2D> whiteTexture();
    static std::shared_ptr<Texture2D> blackTexture();
    static std::shared_ptr<Texture2D> grayTexture();
    static std::shared_ptr<Texture2D> linearGrayTexture();
    static std::shared_ptr<Texture2D> redTexture();

private:
    // A blit draws the picture the texture keeps for the GPU, readable or not.
    friend class RenderTexture;
    void RequireAlive() const;
    void RequireReadable() const;
    /// The pixel at (x, y), the coordinates wrapped by the wrap modes; no readability check.
    Color WrappedPixel(int x, int y) const;
    Color SampleBilinear(float u, float v) const;
    size_t Index(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x); }

    int _width;
    int _height;
    TextureFormat _format;
    bool _mipChain;
    bool _linear;
    bool _readable = true;
    int _updateCount = 0;
    std::vector<Color> _pixels;
};

/// A rectangle of a texture drawn by images: rect in texture pixels, pivot in rect pixels,
/// pixels per unit and a border for sliced drawing (left, bottom, right, top).
class Sprite : public Object
{
public:
    std::string name;
    std::string GetTypeName() const override { return "Sprite"; }

    /// `pivot` is normalized (0–1) within the rect.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                          float pixelsPerUnit = 100.0f, Vector4 border = Vector4());

    const std::shared_ptr<Texture2D>& texture() const { return _texture; }
    Rect rect() const { return _rect; }
    /// Pivot in pixels from the rect's lower-left corner.
    Vector2 pivot() const { return _pivot; }
    float pixelsPerUnit() const { return _pixelsPerUnit; }
    Vector4 border() const { return _border; }
    /// Size in world units (rect size / pixels per unit).
    Vector2 size() const;

private:
    std::shared_ptr<Texture2D> _texture;
    Rect _rect;
    Vector2 _pivot;
    float _pixelsPerUnit = 100.0f;
    Vector4 _border;
};

}  // namespace Engine
