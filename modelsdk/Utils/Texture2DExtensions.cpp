/*
 * Inspects, rescales, crops and exports textures through their pixel arrays, which run row by row.
 * Cropping and sprite creation share one path: HasContent rules out fully transparent pictures,
 * then GetPadding measures the margins from which the kept rectangle is computed. That order
 * matters, because the margins mean nothing without content. The TGA export stands apart and
 * writes a header followed by colour bytes, leaving alpha out.
 */
#include "modelsdk/Utils/Texture2DExtensions.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace VEXO::ModelSDK
{

bool Texture2DExtensions::IsFitForCompression(int width, int height)
{
    // Rules out division by zero below. The limit itself fails: 100 by 10 gives 10 and is refused,
    // while 99 by 10 gives 9.9 and passes.
    if (width <= 0 || height <= 0)
        return false;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    return w / h < 10.0f && h / w < 10.0f;
}

bool Texture2DExtensions::HasAlpha(const Engine::Texture2D& tex)
{
    using F = Engine::TextureFormat;
    // The answer comes from the format alone; no pixel is read, so a fully opaque DXT5 texture
    // still gives true.
    switch (tex.format())
    {
    case F::Alpha8:
    case F::ARGB4444:
    case F::ARGB32:
    case F::DXT5:
    case F::PVRTC_RGBA2:
    case F::PVRTC_RGBA4:
    case F::ETC2_RGBA8:
    case F::ETC2_RGBA1:
        return true;
    default:
        return false;
    }
}

}  // namespace VEXO::ModelSDK

namespace VEXO::ModelSDK
{

std::shared_ptr<Engine::Texture2D> Texture2DExtensions::ScaleTexture(const Engine::Texture2D& source, int targetWidth,
                                                                     int targetHeight)
{
    if (targetWidth <= 0 || targetHeight <= 0)
        return nullptr;
    auto result = std::make_shared<Engine::Texture2D>(targetWidth, targetHeight, source.format(), true);
    const size_t count = static_cast<size_t>(targetWidth) * static_cast<size_t>(targetHeight);
    std::vector<Engine::Color> pixels(count);
    for (size_t i = 0; i < count; ++i)
    {
        // The remainder is the column and the quotient the row: with a target width of 4, i = 5 is
        // column 1, row 1, so u is 0.25. Both coordinates stay below 1.
        const float u = static_cast<float>(i % static_cast<size_t>(targetWidth)) / static_cast<float>(targetWidth);
        const float v = static_cast<float>(i / static_cast<size_t>(targetWidth)) / static_cast<float>(targetHeight);
        pixels[i] = source.GetPixelBilinear(u, v);
    }
    result->SetPixels(pixels);
    result->Apply(true);
    return result;
}

Engine::Vector4 Texture2DExtensions::GetPadding(const Engine::Texture2D& texture, int offset)
{
    const int width = texture.width(), height = texture.height();
    // The limits start reversed so that the first content pixel sets all four. Without content
    // they stay so: a width of 4 with offset 3 would give side margins of 1 and 1, which is why
    // callers test HasContent first.
    int minRow = height, minColumn = width, maxRow = 0, maxColumn = 0;
    const std::vector<Engine::Color> pixels = texture.GetPixels();
    for (int row = 0; row < height; ++row)
    {
        for (int column = 0; column < width; ++column)
        {
            if (pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)].a == 0.0f)
                continue;
            minRow = std::min(minRow, row);
            maxRow = std::max(maxRow, row);
            minColumn = std::min(minColumn, column);
            maxColumn = std::max(maxColumn, column);
        }
    }
    auto atLeastZero = [](int v) { return static_cast<float>(std::max(v, 0)); };
    // With width 20, content in columns 6 to 12 and offset 3, left is 6 - 3 = 3 and right is 20 -
    // 12 - 3 = 5. Content starting at column 1 would give -2, held at 0 so that a crop cannot
    // begin outside the texture.
    return Engine::Vector4(atLeastZero(minColumn - offset), atLeastZero(minRow - offset),
                           atLeastZero(width - maxColumn - offset), atLeastZero(height - maxRow - offset));
}

bool Texture2DExtensions::HasContent(const Engine::Texture2D& texture)
{
    // The comparison is exact, as in GetPadding, so even a barely visible pixel counts as content.
    for (const Engine::Color& c : texture.GetPixels())
        if (c.a != 0.0f)
            return true;
    return false;
}

std::shared_ptr<Engine::Texture2D> Texture2DExtensions::CreateCroppedTexture(const Engine::Texture2D& texture)
{
    // Without content the margins of a texture narrower than twice the crop margin would still
    // leave a strip of nothing; a picture without content has nothing to crop to.
    if (!HasContent(texture))
        return nullptr;
    const Engine::Vector4 p = GetPadding(texture, 3);
    const int width = static_cast<int>(std::floor(static_cast<float>(texture.width()) - p.x - p.z));
    const int height = static_cast<int>(std::nearbyint(static_cast<float>(texture.height()) - p.y - p.w));
    if (width <= 0 || height <= 0)
        return nullptr;
    auto result = std::make_shared<Engine::Texture2D>(width, height, Engine::TextureFormat::RGBA32, false);
    const int left = static_cast<int>(std::nearbyint(p.x)), bottom = static_cast<int>(std::nearbyint(p.y));
    // The bounds match the size computed above: width 20 with margins 3 and 5 copies columns 3 to
    // 14 into 0 to 11, filling all 12 columns.
    for (int x = left; static_cast<float>(x) < static_cast<float>(texture.width()) - p.z; ++x)
        for (int y = bottom; static_cast<float>(y) < static_cast<float>(texture.height()) - p.w; ++y)
            result->SetPixel(x - left, y - bottom, texture.GetPixel(x, y));
    result->Apply();
    return result;
}

std::shared_ptr<Engine::Sprite> Texture2DExtensions::CreateSpriteAndBoundsData(
    const std::shared_ptr<Engine::Texture2D>& texture, Engine::Rect& imageInfo)
{
    if (texture == nullptr || !HasContent(*texture))
    {
        imageInfo = Engine::Rect();
        return nullptr;
    }
    const Engine::Vector4 p = GetPadding(*texture, 0);
    const Engine::Rect rect(p.x, p.y, static_cast<float>(texture->width()) - p.x - p.z,
                            static_cast<float>(texture->height()) - p.y - p.w);
    // Half the difference of opposite margins is the shift of the centre: 6 on the left and 2 on
    // the right put it 2 pixels right of the texture's centre.
    imageInfo = Engine::Rect((p.x - p.z) / 2.0f, (p.y - p.w) / 2.0f, rect.width, rect.height);
    return Engine::Sprite::Create(texture, rect, Engine::Vector2(0.5f, 0.5f));
}

std::uint8_t Texture2DExtensions::TGAChannelByte(float value)
{
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f))
    {
        return 0;  // negative values and NaN
    }
    // 0.5 becomes 127.5 and is cut to 127. The limit is applied before the cast because converting
    // a float beyond the byte's range is undefined.
    return static_cast<std::uint8_t>(std::min(255.0f, std::trunc(scaled)));
}

std::vector<std::uint8_t> Texture2DExtensions::EncodeToTGA24(const Engine::Texture2D& texture)
{
    const int width = texture.width();
    const int height = texture.height();
    // Bytes not set below stay 0; in the last one this means a bottom-left origin, which agrees
    // with the pixel order written.
    std::vector<std::uint8_t> bytes(18, 0);
    bytes[2] = 2;
    // Sizes are stored low byte first in 16 bits: a width of 300 becomes 44, 1.
    bytes[12] = static_cast<std::uint8_t>(width & 0xFF);
    bytes[13] = static_cast<std::uint8_t>((width >> 8) & 0xFF);
    bytes[14] = static_cast<std::uint8_t>(height & 0xFF);
    bytes[15] = static_cast<std::uint8_t>((height >> 8) & 0xFF);
    bytes[16] = 24;
    const std::vector<Engine::Color> pixels = texture.GetPixels();
    bytes.reserve(18 + pixels.size() * 3);
    for (const Engine::Color& c : pixels)
    {
        bytes.push_back(TGAChannelByte(c.b));
        bytes.push_back(TGAChannelByte(c.g));
        bytes.push_back(TGAChannelByte(c.r));
    }
    return bytes;
}

}  // namespace VEXO::ModelSDK
