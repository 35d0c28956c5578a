/*
 * Keeps a texture's picture in CPU memory as one colour per pixel, bottom row first, and reads,
 * writes, samples, decodes and encodes it. Colours set through SetPixel, SetPixels and SetPixels32
 * pass through Quantize, so a read returns what the format can hold; the raw and image loaders
 * store decoded values directly. Pixel accessors first call RequireReadable, while PixelsForUpload
 * and SampleBilinear skip it and keep working after Apply has ended reading. Image files run top
 * row first, so LoadImage and TopDownRGBA flip the rows. Sprites share ownership of a texture and
 * describe a rectangle of it.
 */
#include "engine/scene/graphics/Texture2D.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

// PNG goes to libpng; stb decodes JPEG only (a PNG libpng refuses is refused, not read again by a
// second decoder: stb's PNG reader copied through a null buffer for an empty first data chunk).
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace Engine
{

namespace
{
// Largest side accepted by the constructor, Reinitialize and LoadImage. At this limit a picture
// has 2^28 pixels and its RGBA bytes number 2^30, which still fits an int.
constexpr int MaxDimension = 16384;

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// Rounds to the nearest step instead of truncating, so a byte divided by 255 and passed back here
// gives the same byte. Out-of-range values saturate: 0.5 gives 127.5 and then 128, while 1.7 gives
// 255.
uint8_t Byte(float v)
{
    return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f));
}

/// Keeps only what the format can hold.
Color Quantize(TextureFormat format, const Color& c)
{
    // Channels the format lacks get fixed values, so a later read doesn't depend on what the
    // caller passed: Alpha8 reads as white with the stored alpha, R8 as red with alpha 1. Float
    // and half formats skip the clamp and keep values outside 0..1. The default case, which also
    // takes the packed 16-bit formats, rounds each channel to 8 bits.
    switch (format)
    {
        case TextureFormat::Alpha8:
            return {1, 1, 1, Byte(c.a) / 255.0f};
        case TextureFormat::R8:
            return {Byte(c.r) / 255.0f, 0, 0, 1};
        case TextureFormat::RGB24:
            return {Byte(c.r) / 255.0f, Byte(c.g) / 255.0f, Byte(c.b) / 255.0f, 1};
        case TextureFormat::RFloat:
        case TextureFormat::RHalf:
            return {c.r, 0, 0, 1};
        case TextureFormat::RGFloat:
        case TextureFormat::RGHalf:
            return {c.r, c.g, 0, 1};
        case TextureFormat::RGBAFloat:
        case TextureFormat::RGBAHalf:
            return c;
        default:
            return {Byte(c.r) / 255.0f, Byte(c.g) / 255.0f, Byte(c.b) / 255.0f, Byte(c.a) / 255.0f};
    }
}

// Gives the encoders tightly packed RGBA bytes. It reads through GetPixels32, so encoding a
// released or unreadable texture throws.
std::vector<uint8_t> TopDownRGBA(const Texture2D& texture)
{
    const int w = texture.width();
    const int h = texture.height();
    std::vector<uint8_t> out(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    auto pixels = texture.GetPixels32();
    for (int y = 0; y < h; ++y)
    {
        // Output row y comes from stored row h - 1 - y: with h = 2, the first output row is stored
        // row 1, the top one.
        const Color32* row = &pixels[static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w)];
        uint8_t* dst = &out[static_cast<size_t>(y) * static_cast<size_t>(w) * 4];
        for (int x = 0; x < w; ++x)
        {
            dst[x * 4 + 0] = row[x].r;
            dst[x * 4 + 1] = row[x].g;
            dst[x * 4 + 2] = row[x].b;
            dst[x * 4 + 3] = row[x].a;
        }
    }
    return out;
}

// Write callback for stb, which may hand over its output in several pieces. Each piece is added at
// the end, so `context` must point to a vector that outlives the whole write call.
void AppendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

/// stb_image's JPEG reader builds each Huffman table from the sixteen code counts of a DHT segment
/// without checking that they add up to at most the table's 256 symbols: a table declaring more
/// writes past the table into the decoder's other state. It also decodes a scan with a table no
/// DHT segment defined, reading the table's uninitialized memory (its code search then runs past
/// the table). Walks the segments as that reader does (markers after fill bytes, segment lengths,
/// entropy-coded data up to the next marker that is no restart) and reports whether every table
/// fits and every scan uses only defined tables. Data that is no JPEG passes; the decoder refuses it.
bool JpegHuffmanTablesFit(std::span<const uint8_t> data)
{
    // Definitions stay valid for the rest of the file, so a later scan may use a table declared
    // before an earlier one.
    bool defined[2][4] = {};  // [DC, AC][slot]
    bool progressive = false;
    const size_t size = data.size();
    auto byte = [&](size_t at) -> unsigned
    { return at < size ? data[at] : 0u; };  // the reader sees 0 past the end
    size_t i = 0;
    while (i < size && data[i] == 0xFF)
    {
        ++i;
    }
    // Without a leading 0xFF run followed by the start-of-image marker 0xD8 there is nothing to
    // walk.
    if (i == 0 || byte(i) != 0xD8)
    {
        return true;
    }
    ++i;
    while (i < size)
    {
        // Bytes between segments that belong to no marker are stepped over one at a time.
        if (data[i] != 0xFF)
        {
            ++i;
            continue;
        }
        while (i < size && data[i] == 0xFF)
        {
            ++i;
        }
        if (i >= size)
        {
            break;
        }
        const unsigned marker = data[i++];
        if (marker == 0xD9)
        {
            break;
        }
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
        {
            continue;  // no segment follows
        }
        // The big-endian length counts its own two bytes but not the marker. `i` stays on the
        // length field until the end of the pass, so the offsets below are measured from there.
        const size_t length = byte(i) << 8 | byte(i + 1);
        if (marker == 0xC4)
        {
            size_t at = i + 2;
            // One segment may carry several tables, each taking 1 byte of kind and slot, 16 counts
            // and one byte per symbol. A length of 31 leaves 29 bytes, which is exactly one table
            // with 12 symbols (17 + 12). The counter is signed so that a length below 2, or a
            // table running past the segment's end, ends the loop instead of wrapping.
            for (long left = static_cast<long>(length) - 2; left > 0;)
            {
                const unsigned kind = byte(at) >> 4, slot = byte(at) & 15;
                if (kind > 1 || slot > 3)
                {
                    return true;  // the reader refuses the segment
                }
                unsigned count = 0;
                for (size_t k = 1; k <= 16; ++k)
                {
                    count += byte(at + k);
                }
                // Sixteen byte-sized counts can add up to 4080, so the sum has to be tested before
                // the table is marked as defined.
                if (count > 256)
                {
                    return false;
                }
                defined[kind][slot] = true;
                at += 17 + count;
                left -= static_cast<long>(17 + count);
            }
        }
        // The frame header decides how later scans are judged: 0xC2 is progressive, 0xC0 and 0xC1
        // are sequential and need both tables for each component.
        if (marker >= 0xC0 && marker <= 0xC2)
        {
            progressive = marker == 0xC2;
        }
        if (marker == 0xDA)
        {
            // Components (id, DC table << 4 | AC table), then spectral start and end, then the
            // approximation bits. A progressive DC refinement scan reads no table, its other DC
            // scans the DC tables only and its AC scans the AC tables only.
            const size_t components = byte(i + 2);
            // The count sits at i + 2 and each component takes two bytes after it. With 3
            // components the spectral start is at i + 9 and the approximation bits at i + 11.
            const size_t after = i + 3 + 2 * components;
            const bool dcScan = byte(after) == 0;
            // The high four bits of the approximation byte are zero in a first DC pass and
            // non-zero in a refinement pass.
            const bool useDc = !progressive || (dcScan && (byte(after + 2) >> 4) == 0);
            const bool useAc = !progressive || !dcScan;
            for (size_t c = 0; c < components; ++c)
            {
                const unsigned tables = byte(i + 4 + 2 * c), dc = tables >> 4, ac = tables & 15;
                if (dc > 3 || ac > 3)
                {
                    return true;  // the reader refuses the scan
                }
                if ((useDc && !defined[0][dc]) || (useAc && !defined[1][ac]))
                {
                    return false;
                }
            }
        }
        // Moves past the segment. Even a length of 0 can't stall the walk, because `i` already
        // went past the marker byte.
        i += length;
        if (marker == 0xDA)
        {
            // Within entropy-coded data, 0xFF 0x00 is an escaped data byte, 0xFF 0xFF is fill and
            // 0xD0 to 0xD7 are restarts, so none of them ends the scan. The loop stops on the 0xFF
            // of the next real marker, where the outer loop picks up again.
            while (i + 1 < size && !(data[i] == 0xFF && data[i + 1] != 0x00 && data[i + 1] != 0xFF &&
                                     (data[i + 1] < 0xD0 || data[i + 1] > 0xD7)))
            {
                ++i;
            }
        }
    }
    return true;
}

// The vector's 16 colours must match the 4 x 4 size, or SetPixels throws.
std::shared_ptr<Texture2D> Solid(const char* name, Color color, bool linear = false)
{
    auto texture = std::make_shared<Texture2D>(4, 4, TextureFormat::RGBA32, false, linear);
    texture->name = name;
    texture->SetPixels(std::vector<Color>(16, color));
    texture->Apply();
    return texture;
}
}  // namespace

// Formats not listed give 0, so a caller must handle that before using the result as a size;
// GetRawTextureData raises it to at least 4.
int BytesPerPixel(TextureFormat format)
{
    switch (format)
    {
        case TextureFormat::Alpha8:
        case TextureFormat::R8:
            return 1;
        case TextureFormat::ARGB4444:
        case TextureFormat::RGBA4444:
        case TextureFormat::RGB565:
        case TextureFormat::R16:
        case TextureFormat::RHalf:
        case TextureFormat::RG16:
            return 2;
        case TextureFormat::RGB24:
            return 3;
        case TextureFormat::RGBA32:
        case TextureFormat::ARGB32:
        case TextureFormat::BGRA32:
        case TextureFormat::RGHalf:
        case TextureFormat::RFloat:
        case TextureFormat::RGB9e5Float:
            return 4;
        case TextureFormat::RGBAHalf:
        case TextureFormat::RGFloat:
            return 8;
        case TextureFormat::RGBAFloat:
            return 16;
        default:
            return 0;
    }
}

// The size is clamped in the initializers because `_pixels` is allocated before the body can
// throw: a width of -1 cast to size_t would otherwise ask for an enormous buffer. `_width` and
// `_height` must be declared ahead of `_pixels`, since members are initialized in declaration
// order.
Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain, bool linear)
    : _width(std::clamp(width, 1, MaxDimension)),
      _height(std::clamp(height, 1, MaxDimension)),
      _format(format),
      _mipChain(mipChain),
      _linear(linear),
      _pixels(static_cast<size_t>(_width) * static_cast<size_t>(_height), Color(0, 0, 0, 0))
{
    if (width <= 0 || height <= 0 || width > MaxDimension || height > MaxDimension)
    {
        throw std::invalid_argument("Texture size out of range: " + std::to_string(width) + "x" +
                                    std::to_string(height));
    }
}

// Counts the halvings of the longer side down to 1, plus the full-size level: 256 x 64 gives
// log2(256) + 1 = 9, and 300 x 64 also gives 9 because the logarithm is rounded down.
int Texture2D::mipmapCount() const
{
    if (!_mipChain)
    {
        return 1;
    }
    return static_cast<int>(std::floor(std::log2(static_cast<float>(std::max(_width, _height))))) + 1;
}

void Texture2D::RequireAlive() const
{
    // A released texture has no pixels left; holders of its pointer see it gone.
    if (Life()->destroyed)
    {
        throw MissingReferenceException("The Texture2D '" + name + "' has been destroyed.");
    }
}

// Tests for release first, so a destroyed texture reports MissingReferenceException even when it
// had also been made unreadable.
void Texture2D::RequireReadable() const
{
    RequireAlive();
    if (!_readable)
    {
        throw std::logic_error("Texture '" + name + "' is not readable.");
    }
}

Color Texture2D::GetPixel(int x, int y) const
{
    RequireReadable();
    return WrappedPixel(x, y);
}

// Maps coordinates on either side of the picture back into it, each axis by its own wrap mode. It
// makes no check of its own, so callers must know that the pixels still exist.
Color Texture2D::WrappedPixel(int x, int y) const
{
    auto wrap = [](int v, int size, TextureWrapMode mode)
    {
        if (mode == TextureWrapMode::Repeat)
        {
            // C++ keeps the sign of the dividend in %, hence the added size: for size 4, -1 gives
            // -1, then 3, the last pixel.
            return ((v % size) + size) % size;
        }
        if (mode == TextureWrapMode::Mirror)
        {
            // Every second repeat is flipped, as the GPU samples it (mirrored repeat).
            const int period = 2 * size;
            const int m = ((v % period) + period) % period;
            // For size 4 the period is 8: coordinate 4 maps to 7 - 4 = 3 and coordinate -1 becomes
            // 7 and then 0, so the edge pixel appears twice in a row.
            return m < size ? m : period - 1 - m;
        }
        return std::clamp(v, 0, size - 1);
    };
    return _pixels[Index(wrap(x, _width, wrapModeU), wrap(y, _height, wrapModeV))];
}

void Texture2D::SetPixel(int x, int y, const Color& color)
{
    RequireReadable();
    // Writes outside the picture are dropped, unlike GetPixel, which wraps such coordinates.
    if (x < 0 || y < 0 || x >= _width || y >= _height)
    {
        return;
    }
    _pixels[Index(x, y)] = Quantize(_format, color);
}

Color Texture2D::GetPixelBilinear(float u, float v) const
{
    RequireReadable();
    return SampleBilinear(u, v);
}

Color Texture2D::SampleBilinear(float u, float v) const
{
    // The coordinate is first brought near the texture where its wrap mode reads the same pixels:
    // a whole number of repeats (of mirrored pairs) is taken off, a clamped one stops a texture
    // past its edges. Taken to whole pixels as it stands, a coordinate past int's range would name
    // an arbitrary pixel and blend it with a weight in the billions. One that is not a number (or
    // an endless repeat) reads at 0.
    auto near = [](float c, TextureWrapMode mode)
    {
        if (std::isnan(c))
        {
            return 0.0f;
        }
        if (mode == TextureWrapMode::Repeat || mode == TextureWrapMode::Mirror)
        {
            if (!std::isfinite(c))
            {
                return 0.0f;
            }
            const float period = mode == TextureWrapMode::Repeat ? 1.0f : 2.0f;
            // floor rounds downwards, so negative coordinates land in range too: under Repeat,
            // -0.25 becomes 0.75; under Mirror, 2.5 becomes 0.5.
            return c - period * std::floor(c / period);
        }
        return std::clamp(c, -1.0f, 2.0f);
    };
    // Pixel centres lie at half coordinates, hence the 0.5 taken off. With a width of 4, u = 0.5
    // gives 1.5, an even blend of pixels 1 and 2; u = 0 gives -0.5, so pixel -1 takes part and the
    // wrap mode decides which one that is.
    const float fx = near(u, wrapModeU) * static_cast<float>(_width) - 0.5f;
    const float fy = near(v, wrapModeV) * static_cast<float>(_height) - 0.5f;
    // floor is needed because a plain cast rounds towards zero: -0.5 would become pixel 0 with a
    // weight of -0.5 instead of pixel -1 with a weight of 0.5.
    const int x0 = static_cast<int>(std::floor(fx));
    const int y0 = static_cast<int>(std::floor(fy));
    const float tx = fx - static_cast<float>(x0);
    const float ty = fy - static_cast<float>(y0);
    Color bottom = Color::LerpUnclamped(WrappedPixel(x0, y0), WrappedPixel(x0 + 1, y0), tx);
    Color top = Color::LerpUnclamped(WrappedPixel(x0, y0 + 1), WrappedPixel(x0 + 1, y0 + 1), tx);
    return Color::LerpUnclamped(bottom, top, ty);
}

std::vector<Color> Texture2D::GetPixels() const
{
    RequireReadable();
    return _pixels;
}

std::vector<Color> Texture2D::GetPixels(int x, int y, int blockWidth, int blockHeight) const
{
    RequireReadable();
    // Compared against the room left of the corner: x + blockWidth could overflow.
    if (x < 0 || y < 0 || blockWidth < 0 || blockHeight < 0 || blockWidth > _width - x ||
        blockHeight > _height - y)
    {
        throw std::out_of_range("GetPixels block is outside the texture");
    }
    // An empty block is allowed, even with its corner on the far edge, and returns no colours.
    std::vector<Color> out;
    out.reserve(static_cast<size_t>(blockWidth) * static_cast<size_t>(blockHeight));
    for (int j = 0; j < blockHeight; ++j)
    {
        for (int i = 0; i < blockWidth; ++i)
        {
            out.push_back(_pixels[Index(x + i, y + j)]);
        }
    }
    return out;
}

void Texture2D::SetPixels(const std::vector<Color>& colors)
{
    RequireReadable();
    // The size is checked before the first write, so a refused call leaves the picture as it was.
    if (colors.size() != _pixels.size())
    {
        throw std::invalid_argument("SetPixels needs width * height colours");
    }
    for (size_t i = 0; i < colors.size(); ++i)
    {
        _pixels[i] = Quantize(_format, colors[i]);
    }
}

void Texture2D::SetPixels(int x, int y, int blockWidth, int blockHeight, const std::vector<Color>& colors)
{
    RequireReadable();
    if (x < 0 || y < 0 || blockWidth < 0 || blockHeight < 0 || blockWidth > _width - x ||
        blockHeight > _height - y ||
        colors.size() != static_cast<size_t>(blockWidth) * static_cast<size_t>(blockHeight))
    {
        throw std::out_of_range("SetPixels block is outside the texture or has the wrong size");
    }
    // `colors` holds the block row by row without gaps: in a block 3 wide, column 1 of row 2 is
    // element 2 * 3 + 1 = 7.
    for (int j = 0; j < blockHeight; ++j)
    {
        for (int i = 0; i < blockWidth; ++i)
        {
            _pixels[Index(x + i, y + j)] = Quantize(_format, colors[static_cast<size_t>(j * blockWidth + i)]);
        }
    }
}

std::vector<Color32> Texture2D::GetPixels32() const
{
    RequireReadable();
    return PixelsForUpload();
}

// Has no readability check, so a renderer can still fetch the picture after Apply made the texture
// unreadable. Colours become 8-bit here whatever the format, so float formats lose precision on
// this path.
std::vector<Color32> Texture2D::PixelsForUpload() const
{
    std::vector<Color32> out;
    out.reserve(_pixels.size());
    for (const Color& c : _pixels)
    {
        out.push_back(c.ToColor32());
    }
    return out;
}

void Texture2D::SetPixels32(const std::vector<Color32>& colors)
{
    RequireReadable();
    if (colors.size() != _pixels.size())
    {
        throw std::invalid_argument("SetPixels32 needs width * height colours");
    }
    for (size_t i = 0; i < colors.size(); ++i)
    {
        _pixels[i] = Quantize(_format, colors[i].ToColor());
    }
}

std::vector<uint8_t> Texture2D::GetRawTextureData() const
{
    RequireReadable();
    const int bpp = BytesPerPixel(_format);
    std::vector<uint8_t> out;
    // The reservation uses at least 4 bytes because the default case below writes RGBA for formats
    // whose BytesPerPixel is smaller or 0. It only saves reallocations and doesn't set the output
    // size.
    out.reserve(_pixels.size() * static_cast<size_t>(std::max(bpp, 4)));
    for (const Color& c : _pixels)
    {
        switch (_format)
        {
            case TextureFormat::Alpha8:
                out.push_back(Byte(c.a));
                break;
            case TextureFormat::R8:
                out.push_back(Byte(c.r));
                break;
            case TextureFormat::RGB24:
                out.insert(out.end(), {Byte(c.r), Byte(c.g), Byte(c.b)});
                break;
            case TextureFormat::ARGB32:
                out.insert(out.end(), {Byte(c.a), Byte(c.r), Byte(c.g), Byte(c.b)});
                break;
            case TextureFormat::BGRA32:
                out.insert(out.end(), {Byte(c.b), Byte(c.g), Byte(c.r), Byte(c.a)});
                break;
            case TextureFormat::RFloat:
            case TextureFormat::RGBAFloat:
            {
                const float values[4] = {c.r, c.g, c.b, c.a};
                // RFloat writes just the first of the four values. The bytes keep the machine's
                // own order, which LoadRawTextureData expects back.
                const size_t count = _format == TextureFormat::RFloat ? 1 : 4;
                const auto* bytes = reinterpret_cast<const uint8_t*>(values);
                out.insert(out.end(), bytes, bytes + count * sizeof(float));
                break;
            }
            default:
                out.insert(out.end(), {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)});
                break;
        }
    }
    return out;
}

void Texture2D::LoadRawTextureData(std::span<const uint8_t> data)
{
    RequireReadable();
    // The layout GetRawTextureData writes: the format's own for the formats modelled below, four
    // bytes of RGBA for every other (16-bit and block-compressed formats included).
    int bpp = 4;
    // RFloat needs no case of its own, since one float takes the same four bytes as the default.
    switch (_format)
    {
        case TextureFormat::Alpha8:
        case TextureFormat::R8:
            bpp = 1;
            break;
        case TextureFormat::RGB24:
            bpp = 3;
            break;
        case TextureFormat::RGBAFloat:
            bpp = 16;
            break;
        default:
            break;
    }
    // Only too little data is refused; bytes beyond the last pixel are ignored. The test comes
    // before the loop, so a failure changes no pixel.
    if (data.size() < _pixels.size() * static_cast<size_t>(bpp))
    {
        throw std::invalid_argument("LoadRawTextureData: not enough data for the texture");
    }
    for (size_t i = 0; i < _pixels.size(); ++i)
    {
        const uint8_t* p = data.data() + i * static_cast<size_t>(bpp);
        Color c;
        switch (_format)
        {
            case TextureFormat::Alpha8:
                c = {1, 1, 1, p[0] / 255.0f};
                break;
            case TextureFormat::R8:
                c = {p[0] / 255.0f, 0, 0, 1};
                break;
            case TextureFormat::RGB24:
                c = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
                break;
            case TextureFormat::ARGB32:
                c = {p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f, p[0] / 255.0f};
                break;
            case TextureFormat::BGRA32:
                c = {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, p[3] / 255.0f};
                break;
            case TextureFormat::RFloat:
            {
                float r;
                // Copied with memcpy because the byte span need not be aligned for a float.
                std::memcpy(&r, p, sizeof r);
                c = {r, 0, 0, 1};
                break;
            }
            case TextureFormat::RGBAFloat:
            {
                float v[4];
                std::memcpy(v, p, sizeof v);
                c = {v[0], v[1], v[2], v[3]};
                break;
            }
            default:
                c = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
                break;
        }
        // Stored without Quantize: the byte cases are already exact steps of 1/255, and the float
        // cases keep their values, including those outside 0..1.
        _pixels[i] = c;
    }
}

// Changes no pixels: it counts the call and can end CPU access. Neither Reinitialize nor LoadImage
// turns access back on, and the pixels themselves stay in memory.
void Texture2D::Apply(bool /*updateMipmaps*/, bool makeNoLongerReadable)
{
    ++_updateCount;
    if (makeNoLongerReadable)
    {
        _readable = false;
    }
}

// Reports a bad size by returning false, where the constructor throws, and then leaves the old
// picture untouched. On success the old pixels are discarded for transparent black. Readability
// isn't required.
bool Texture2D::Reinitialize(int width, int height, TextureFormat format, bool hasMipMap)
{
    RequireAlive();
    if (width <= 0 || height <= 0 || width > MaxDimension || height > MaxDimension)
    {
        return false;
    }
    _width = width;
    _height = height;
    _format = format;
    _mipChain = hasMipMap;
    _pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), Color(0, 0, 0, 0));
    return true;
}

// Tries PNG first and then JPEG, and replaces the picture only after decoding has succeeded, so a
// false result leaves size, format and pixels unchanged. A non-readable texture may still be
// loaded, because only its release is tested.
bool Texture2D::LoadImage(std::span<const uint8_t> data, bool markNonReadable)
{
    // A released texture takes no new picture: its holders see it gone.
    RequireAlive();
    // stb takes the length as an int, so larger data is refused before the casts further down.
    if (data.empty() || data.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
    {
        return false;
    }
    std::vector<uint8_t> rgba;
    int w = 0;
    int h = 0;
    bool jpeg = false;
    png_image image;
    // libpng's simplified API needs the structure zeroed and its version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, data.data(), data.size()) != 0)
    {
        image.format = PNG_FORMAT_RGBA;
        // A 16-bit file without colour-space chunks holds sRGB values like an 8-bit one (libpng
        // would otherwise take them as linear light and re-encode them, brightening the picture).
        image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
        // The header's size is checked before the buffer is allocated, so a small file can't
        // demand memory for a picture beyond the limit.
        if (image.width == 0 || image.height == 0 || image.width > MaxDimension || image.height > MaxDimension)
        {
            png_image_free(&image);
            return false;
        }
        // PNG_IMAGE_SIZE is computed from width, height and `image.format`, so the format must be
        // set by now.
        rgba.resize(PNG_IMAGE_SIZE(image));
        if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0)
        {
            png_image_free(&image);
            return false;
        }
        w = static_cast<int>(image.width);
        h = static_cast<int>(image.height);
    }
    else
    {
        png_image_free(&image);
        if (!JpegHuffmanTablesFit(data))
        {
            return false;
        }
        int channels = 0;
        // Reads only the header, so an oversized picture is refused before stb allocates memory
        // for it.
        if (stbi_info_from_memory(data.data(), static_cast<int>(data.size()), &w, &h, &channels) == 0 || w <= 0 ||
            h <= 0 || w > MaxDimension || h > MaxDimension)
        {
            return false;
        }
        // The final 4 asks for RGBA whatever the file holds; stb fills the absent alpha with 255,
        // so both decoders deliver the same layout.
        stbi_uc* decoded = stbi_load_from_memory(data.data(), static_cast<int>(data.size()), &w, &h, &channels, 4);
        if (decoded == nullptr)
        {
            return false;
        }
        rgba.assign(decoded, decoded + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        stbi_image_free(decoded);
        jpeg = true;
    }
    // Must run before the copy, since it resizes `_pixels`. Its result needs no test because both
    // branches have already checked the size. JPEG has no alpha and therefore becomes RGB24.
    Reinitialize(w, h, jpeg ? TextureFormat::RGB24 : TextureFormat::RGBA32, _mipChain);
    for (int y = 0; y < h; ++y)
    {
        const uint8_t* row = &rgba[static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) * 4];
        for (int x = 0; x < w; ++x)
        {
            _pixels[Index(x, y)] = Color32(row[x * 4], row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]).ToColor();
        }
    }
    Apply(true, markNonReadable);
    return true;
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const
{
    auto rgba = TopDownRGBA(*this);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(_width);
    image.height = static_cast<png_uint_32>(_height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // A null buffer makes libpng only work out the size needed; the second call then writes into a
    // buffer of that size. If either call fails, the result is empty.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr) == 0)
    {
        return {};
    }
    std::vector<uint8_t> out(size);
    if (png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr) == 0)
    {
        return {};
    }
    out.resize(size);
    return out;
}

std::vector<uint8_t> Texture2D::EncodeToJPG(int quality) const
{
    auto rgba = TopDownRGBA(*this);
    std::vector<uint8_t> out;
    // A quality outside 1..100 is clamped rather than refused. JPEG stores no alpha, so that
    // channel is lost.
    stbi_write_jpg_to_func(&AppendBytes, &out, _width, _height, 4, rgba.data(), std::clamp(quality, 1, 100));
    return out;
}

std::vector<uint8_t> Texture2D::EncodeToTGA() const
{
    auto rgba = TopDownRGBA(*this);
    std::vector<uint8_t> out;
    // This stb setting is a global that applies to later writes as well; 0 selects uncompressed
    // TGA.
    stbi_write_tga_with_rle = 0;
    stbi_write_tga_to_func(&AppendBytes, &out, _width, _height, 4, rgba.data());
    return out;
}

// clear alone would keep the capacity, so shrink_to_fit asks for the memory back. Once marked
// destroyed, the texture makes RequireAlive throw for everyone still holding a pointer.
void Texture2D::ReleaseAsset()
{
    _pixels.clear();
    _pixels.shrink_to_fit();
    MarkDestroyed();
}

// Built on the first call and then shared by all callers, so a change made through one pointer
// shows everywhere. The static pointer keeps the texture object alive until the program ends; the
// other colour textures work the same way.
std::shared_ptr<Texture2D> Texture2D::whiteTexture()
{
    static auto texture = Solid("UnityWhite", Color::white());
    return texture;
}

std::shared_ptr<Texture2D> Texture2D::blackTexture()
{
    static auto texture = Solid("UnityBlack", Color::black());
    return texture;
}

std::shared_ptr<Texture2D> Texture2D::grayTexture()
{
    // Stored as RGBA32, so 0.5 is rounded to 128 / 255, slightly above one half.
    static auto texture = Solid("UnityGrey", Color(0.5f, 0.5f, 0.5f, 0.5f));
    return texture;
}

std::shared_ptr<Texture2D> Texture2D::linearGrayTexture()
{
    static auto texture = Solid("UnityLinearGrey", Color(0.5f, 0.5f, 0.5f, 0.5f), true);
    return texture;
}

std::shared_ptr<Texture2D> Texture2D::redTexture()
{
    static auto texture = Solid("UnityRed", Color::red());
    return texture;
}

// ---------------------------------------------------------------- sprites

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit, Vector4 border)
{
    if (texture == nullptr)
    {
        throw std::invalid_argument("Sprite.Create needs a texture");
    }
    // The rect is in pixels and may touch the texture's far edges but not cross them.
    if (rect.x < 0 || rect.y < 0 || rect.xMax() > static_cast<float>(texture->width()) ||
        rect.yMax() > static_cast<float>(texture->height()))
    {
        throw std::invalid_argument("Sprite.Create: the rect lies outside the texture");
    }
    auto sprite = std::make_shared<Sprite>();
    sprite->_texture = std::move(texture);
    sprite->_rect = rect;
    // The pivot arrives as a fraction of the rect and is stored in pixels from the rect's corner:
    // (0.5, 0) in a 64 x 32 rect becomes (32, 0).
    sprite->_pivot = Vector2(pivot.x * rect.width, pivot.y * rect.height);
    // Zero, negative and NaN values all fail the comparison and become 100, so size() has a
    // positive divisor.
    sprite->_pixelsPerUnit = pixelsPerUnit > 0.0f ? pixelsPerUnit : 100.0f;
    sprite->_border = border;
    // Read through the sprite because the `texture` parameter was moved from above and is now
    // null.
    sprite->name = sprite->_texture->name;
    return sprite;
}

// Converts the rect from pixels to units: 64 pixels at 100 pixels per unit give 0.64.
Vector2 Sprite::size() const
{
    return Vector2(_rect.width / _pixelsPerUnit, _rect.height / _pixelsPerUnit);
}

}  // namespace Engine
