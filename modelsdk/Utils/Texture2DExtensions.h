#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/math/Vector4.h"
#include "engine/scene/graphics/Texture2D.h"

namespace VEXO::ModelSDK
{

/// Texture helpers of the model SDK.
class Texture2DExtensions
{
public:
    /// Neither side is ten or more times the other (block compression needs sane ratios).
    static bool IsFitForCompression(int width, int height);
    static bool IsFitForCompression(const Engine::Texture& tex) { return IsFitForCompression(tex.width(), tex.height()); }
    static bool HasAlpha(const Engine::Texture2D& tex);

    /// A copy of `targetWidth` × `targetHeight` pixels in the source's format, with mip levels:
    /// pixel (x, y) is the bilinear sample at (x / targetWidth, y / targetHeight). Null for a
    /// size that is not positive.
    static std::shared_ptr<Engine::Texture2D> ScaleTexture(const Engine::Texture2D& source, int targetWidth,
                                                           int targetHeight);
    /// The transparent margins around the content (the pixels whose alpha is not 0) less
    /// `offset`, none below 0: (left, bottom, right, top), where right = width − the last content
    /// column and top = height − the last content row.
    static Engine::Vector4 GetPadding(const Engine::Texture2D& texture, int offset);
    /// The content with a margin of 3 pixels, as a new RGBA texture without mip levels; null when
    /// the texture has no content.
    static std::shared_ptr<Engine::Texture2D> CreateCroppedTexture(const Engine::Texture2D& texture);
    /// A sprite of the content, pivot at its centre; `imageInfo` becomes the offset of the
    /// content's centre from the texture's centre and the content's size. Null (and a zero
    /// `imageInfo`) when the texture has no content.
    static std::shared_ptr<Engine::Sprite> CreateSpriteAndBoundsData(const std::shared_ptr<Engine::Texture2D>& texture,
                                                                     Engine::Rect& imageInfo);
    /// An uncompressed 24-bit true-colour TGA image: the 18-byte header, then blue, green and red
    /// of each pixel, bottom row first, left to right.
    static std::vector<std::uint8_t> EncodeToTGA24(const Engine::Texture2D& texture);
    /// One channel (nominally 0–1) as a TGA byte: times 255, cut to a whole number; values outside
    /// the range (and NaN) are held at its ends instead of wrapping.
    static std::uint8_t TGAChannelByte(float value);

private:
    static bool HasContent(const Engine::Texture2D& texture);
};

}  // namespace VEXO::ModelSDK
