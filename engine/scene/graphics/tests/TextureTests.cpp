#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "engine/scene/graphics/Color.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "engine/scene/graphics/Texture2D.h"

using namespace Engine;

namespace
{

TEST(TextureTest, PngRoundTripsThroughATexture)
{
    Texture2D original(3, 2, TextureFormat::RGBA32, false);
    std::vector<Color32> pixels = {
        {255, 0, 0, 255}, {0, 255, 0, 255},   {0, 0, 255, 255},   // bottom row
        {10, 20, 30, 40}, {200, 100, 50, 0}, {255, 255, 255, 128}};  // top row
    original.SetPixels32(pixels);
    original.Apply();
    auto png = original.EncodeToPNG();
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');

    Texture2D loaded(1, 1);
    ASSERT_TRUE(loaded.LoadImage(png));
    EXPECT_EQ(loaded.width(), 3);
    EXPECT_EQ(loaded.height(), 2);
    EXPECT_EQ(loaded.format(), TextureFormat::RGBA32);
    EXPECT_EQ(loaded.GetPixels32(), pixels);
    EXPECT_EQ(loaded.GetPixel(0, 0).ToColor32(), (Color32{255, 0, 0, 255}));  // bottom row first
}

// A PNG file of one row per entry of `rows` (filter byte included), with no colour-space chunk.
std::vector<uint8_t> PngFile(uint32_t width, uint8_t bitDepth, uint8_t colourType,
                             const std::vector<std::vector<uint8_t>>& rows)
{
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    auto chunk = [&file](const char* type, const std::vector<uint8_t>& data)
    {
        for (int shift : {24, 16, 8, 0})
            file.push_back(static_cast<uint8_t>(data.size() >> shift));
        const size_t start = file.size();
        file.insert(file.end(), type, type + 4);
        file.insert(file.end(), data.begin(), data.end());
        const uLong crc = crc32(0, file.data() + start, static_cast<uInt>(file.size() - start));
        for (int shift : {24, 16, 8, 0})
            file.push_back(static_cast<uint8_t>(crc >> shift));
    };
    const uint32_t height = static_cast<uint32_t>(rows.size());
    std::vector<uint8_t> header;
    for (uint32_t v : {width, height})
        for (int shift : {24, 16, 8, 0})
            header.push_back(static_cast<uint8_t>(v >> shift));
    header.insert(header.end(), {bitDepth, colourType, 0, 0, 0});
    chunk("IHDR", header);
    std::vector<uint8_t> raw;
    for (const auto& row : rows)
        raw.insert(raw.end(), row.begin(), row.end());
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(raw.size())));
    uLongf packedSize = static_cast<uLongf>(packed.size());
    EXPECT_EQ(compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    packed.resize(packedSize);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return file;
}

TEST(TextureTest, SixteenBitPngWithoutColourSpaceKeepsItsValues)
{
    // Without a gAMA or sRGB chunk a 16-bit file's values are sRGB-encoded like an 8-bit file's:
    // they are narrowed to 8 bits, not taken as linear light and brightened.
    Texture2D texture(1, 1);
    ASSERT_TRUE(texture.LoadImage(PngFile(2, 16, 0, {{0, 0x80, 0x80, 0x40, 0x40}})));
    EXPECT_EQ(texture.GetPixel(0, 0).ToColor32(), (Color32{128, 128, 128, 255}));
    EXPECT_EQ(texture.GetPixel(1, 0).ToColor32(), (Color32{64, 64, 64, 255}));
    ASSERT_TRUE(texture.LoadImage(PngFile(1, 16, 6, {{0, 0x80, 0x80, 0x40, 0x40, 0x20, 0x20, 0x80, 0x80}})));
    EXPECT_EQ(texture.GetPixel(0, 0).ToColor32(), (Color32{128, 64, 32, 128}));
    ASSERT_TRUE(texture.LoadImage(PngFile(2, 8, 0, {{0, 0x80, 0x40}})));
    EXPECT_EQ(texture.GetPixel(0, 0).ToColor32(), (Color32{128, 128, 128, 255}));
}

TEST(TextureTest, LoadImageRejectsGarbageAndKeepsTheTexture)
{
    Texture2D texture(2, 2);
    std::vector<uint8_t> junk = {0x89, 'P', 'N', 'G', 1, 2, 3};
    EXPECT_FALSE(texture.LoadImage(junk));
    EXPECT_FALSE(texture.LoadImage({}));
    EXPECT_EQ(texture.width(), 2);

    // PNGs the PNG decoder refuses are refused, not read again by the JPEG decoder: one whose
    // header chunk fails its checksum, and a fuzz input (bad checksums, an empty first data chunk,
    // then garbage).
    Texture2D small(4, 4, TextureFormat::RGBA32, false);
    std::vector<uint8_t> badCrc = small.EncodeToPNG();
    ASSERT_GT(badCrc.size(), 33u);
    badCrc[29] ^= 0xFF;  // the last byte of the IHDR chunk's checksum
    EXPECT_FALSE(texture.LoadImage(badCrc));
    const std::vector<uint8_t> emptyData = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x08, 0x08, 0x06, 0x00, 0x00, 0x00, 0xc4, 0xbe, 0x0f, 0x8b, 0x00,
        0x00, 0x00, 0x01, 0x73, 0x52, 0x47, 0x42, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x49,
        0x44, 0x41, 0x54, 0x18, 0x95, 0x63, 0x60, 0x20, 0xd4, 0x00, 0x18, 0xff, 0x21, 0xff, 0x38, 0xa4, 0x19,
        0x99, 0x08, 0x99, 0x30, 0x18, 0x14, 0x10, 0x04, 0x00, 0xc5, 0xf6, 0x02, 0x0c, 0xea, 0x2b, 0xdc, 0x5e,
        0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x13, 0x49, 0x45, 0x4e, 0x44, 0x60,
        0x82};
    EXPECT_FALSE(texture.LoadImage(emptyData));
    EXPECT_EQ(texture.width(), 2);
}

TEST(TextureTest, JpegAndTgaEncodeAndJpegDecodes)
{
    Texture2D texture(8, 8, TextureFormat::RGB24, false);
    texture.SetPixels(std::vector<Color>(64, Color(0.2f, 0.4f, 0.6f, 1)));
    auto jpg = texture.EncodeToJPG(95);
    ASSERT_GT(jpg.size(), 2u);
    EXPECT_EQ(jpg[0], 0xFF);
    EXPECT_EQ(jpg[1], 0xD8);
    Texture2D decoded(1, 1);
    ASSERT_TRUE(decoded.LoadImage(jpg));
    EXPECT_EQ(decoded.format(), TextureFormat::RGB24);
    EXPECT_NEAR(decoded.GetPixel(4, 4).b, 0.6f, 0.03f);
    auto tga = texture.EncodeToTGA();
    EXPECT_EQ(tga.size(), 18u + 64u * 4u);
}

TEST(TextureTest, LoadImageRefusesAJpegHuffmanTableOfMoreThan256Codes)
{
    Texture2D source(8, 8, TextureFormat::RGB24, false);
    source.SetPixels(std::vector<Color>(64, Color(0.2f, 0.4f, 0.6f, 1)));
    const std::vector<uint8_t> jpg = source.EncodeToJPG(90);
    ASSERT_GT(jpg.size(), 2u);
    // A further AC table (slot 3, which the picture does not use) right after the start marker,
    // with the given counts of codes of 1 to 16 bits; a table holds at most 256 codes.
    auto withTable = [&jpg](std::vector<uint8_t> counts)
    {
        size_t codes = 0;
        for (uint8_t c : counts)
            codes += c;
        const size_t length = 2 + 17 + codes;
        std::vector<uint8_t> file = {
            jpg[0], jpg[1], 0xFF, 0xC4, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length),
            0x13};
        for (uint8_t c : counts)
            file.push_back(c);
        for (size_t i = 0; i < codes; ++i)
            file.push_back(static_cast<uint8_t>(i));
        for (size_t i = 2; i < jpg.size(); ++i)
            file.push_back(jpg[i]);
        return file;
    };
    Texture2D texture(2, 2);
    // 255 codes of 9 bits and one of 10: 256 codes, a complete table.
    EXPECT_TRUE(texture.LoadImage(withTable({0, 0, 0, 0, 0, 0, 0, 0, 255, 1, 0, 0, 0, 0, 0, 0})));
    EXPECT_EQ(texture.width(), 8);
    Texture2D refused(2, 2);
    // 255 codes of each length from 9 to 16 bits: 2040 codes.
    EXPECT_FALSE(
        refused.LoadImage(withTable({0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255})));
    EXPECT_FALSE(refused.LoadImage(withTable({0, 0, 0, 0, 0, 0, 0, 0, 255, 2, 0, 0, 0, 0, 0, 0})));
    EXPECT_EQ(refused.width(), 2);
}

TEST(TextureTest, LoadImageRefusesAJpegScanOfAnUndefinedHuffmanTable)
{
    Texture2D source(8, 8, TextureFormat::RGB24, false);
    source.SetPixels(std::vector<Color>(64, Color(0.2f, 0.4f, 0.6f, 1)));
    std::vector<uint8_t> jpg = source.EncodeToJPG(90);
    size_t scan = 0;
    for (size_t i = 2; i + 1 < jpg.size() && scan == 0; ++i)
        if (jpg[i] == 0xFF && jpg[i + 1] == 0xDA)
            scan = i;
    ASSERT_NE(scan, 0u);
    ASSERT_EQ(jpg[scan + 4], 3);  // three components; the file defines tables 0 and 1 of each kind
    Texture2D texture(2, 2);
    ASSERT_TRUE(texture.LoadImage(jpg));
    // The last component's scan takes the DC and AC tables of slot 2, which no segment defines.
    jpg[scan + 10] = 0x22;
    Texture2D refused(2, 2);
    EXPECT_FALSE(refused.LoadImage(jpg));
    EXPECT_EQ(refused.width(), 2);
}

TEST(TextureTest, RawDataFollowsTheFormatAndBilinearBlends)
{
    Texture2D texture(2, 1, TextureFormat::ARGB32, false);
    texture.SetPixel(0, 0, Color(1, 0, 0, 1));
    texture.SetPixel(1, 0, Color(0, 0, 1, 0));
    auto raw = texture.GetRawTextureData();
    EXPECT_EQ(raw, (std::vector<uint8_t>{255, 255, 0, 0, 0, 0, 0, 255}));
    texture.SetWrapMode(TextureWrapMode::Clamp);
    Color mid = texture.GetPixelBilinear(0.5f, 0.5f);
    EXPECT_NEAR(mid.r, 0.5f, 1e-5f);
    EXPECT_NEAR(mid.b, 0.5f, 1e-5f);
    EXPECT_EQ(Texture2D(512, 512, TextureFormat::RGBA32, true).mipmapCount(), 10);
    EXPECT_THROW(Texture2D(0, 4), std::invalid_argument);
}

// The GPU mirrors a texture of the mirror wrap mode (each second repeat flipped); reading pixels
// on the CPU, sampling them and blitting the texture take the same picture.
TEST(TextureTest, MirrorWrapModeMirrorsPixelsOutsideTheTexture)
{
    Texture2D texture(3, 1, TextureFormat::RGBA32, false);
    const std::vector<Color> row = {Color::red(), Color::green(), Color::blue()};
    texture.SetPixels(row);
    texture.SetWrapMode(TextureWrapMode::Mirror);
    // (x, the pixel it reads)
    const std::vector<std::pair<int, int>> cases = {{0, 0},  {2, 2},  {3, 2},  {4, 1},       {5, 0},
                                                    {6, 0},  {8, 2},  {-1, 0}, {-2, 1},      {-3, 2},
                                                    {-4, 2}, {-6, 0}, {-7, 0}, {INT_MAX, 1}, {INT_MIN, 1}};
    for (const auto& [x, expected] : cases)
    {
        EXPECT_EQ(texture.GetPixel(x, 0), row[static_cast<size_t>(expected)]) << x;
    }
    // Half a texture past its right edge lies on the mirrored middle pixel.
    EXPECT_EQ(texture.GetPixelBilinear(1.5f, 0.5f), Color::green());
    EXPECT_EQ(texture.GetPixelBilinear(-0.5f, 0.5f), Color::green());
    // Clamped, the same places read the edge pixels.
    texture.SetWrapMode(TextureWrapMode::Clamp);
    EXPECT_EQ(texture.GetPixel(4, 0), Color::blue());
    EXPECT_EQ(texture.GetPixelBilinear(1.5f, 0.5f), Color::blue());
}

// A coordinate far outside the texture reads where its wrap mode puts it. Taken to whole pixels
// before it was wrapped, a coordinate past int's range (or one that is not a number) became an
// arbitrary pixel and blended with a weight in the billions: colours of about 4e10 came back.
TEST(TextureTest, BilinearSamplesFarOutsideTheTextureFollowTheWrapMode)
{
    Texture2D texture(4, 1, TextureFormat::RGBA32, false);
    texture.SetPixels({Color::red(), Color::green(), Color::blue(), Color::white()});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // (mode, u, the u inside the texture that reads the same)
    const std::vector<std::tuple<TextureWrapMode, float, float>> cases = {
        {TextureWrapMode::Repeat, 1e10f, 0.0f},  {TextureWrapMode::Repeat, -1e10f, 0.0f},
        {TextureWrapMode::Repeat, 3e9f, 0.0f},   {TextureWrapMode::Mirror, 1e10f, 0.0f},
        {TextureWrapMode::Mirror, -1e10f, 0.0f}, {TextureWrapMode::Clamp, 1e10f, 1.0f},
        {TextureWrapMode::Clamp, -1e10f, 0.0f},  {TextureWrapMode::Clamp, inf, 1.0f},
        {TextureWrapMode::Clamp, -inf, 0.0f},    {TextureWrapMode::Repeat, nan, 0.0f},
        {TextureWrapMode::Mirror, inf, 0.0f},    {TextureWrapMode::Clamp, nan, 0.0f},
    };
    for (const auto& [mode, u, inside] : cases)
    {
        texture.SetWrapMode(mode);
        const Color far = texture.GetPixelBilinear(u, 0.5f);
        EXPECT_EQ(far, texture.GetPixelBilinear(inside, 0.5f)) << static_cast<int>(mode) << " u=" << u;
        EXPECT_TRUE(std::isfinite(far.r) && std::isfinite(far.g) && std::isfinite(far.b) &&
                    std::isfinite(far.a))
            << static_cast<int>(mode) << " u=" << u;
        // The same along v.
        EXPECT_EQ(texture.GetPixelBilinear(0.3f, u), texture.GetPixelBilinear(0.3f, inside))
            << static_cast<int>(mode) << " v=" << u;
    }
}

TEST(TextureTest, PixelsOfAReleasedTextureRaiseMissingReference)
{
    // Holders of the texture's shared pointer outlive its release: every pixel access then
    // raises, as any access through a handle of a destroyed object does.
    Texture2D texture(4, 4, TextureFormat::RGBA32, false);
    texture.ReleaseAsset();
    EXPECT_THROW(texture.GetPixel(1, 1), MissingReferenceException);
    EXPECT_THROW(texture.SetPixel(1, 1, Color::red()), MissingReferenceException);
    EXPECT_THROW(texture.GetPixelBilinear(0.5f, 0.5f), MissingReferenceException);
    EXPECT_THROW(texture.GetPixels(), MissingReferenceException);
    EXPECT_THROW(texture.GetPixels32(), MissingReferenceException);
    EXPECT_THROW(texture.GetRawTextureData(), MissingReferenceException);
    EXPECT_THROW(texture.EncodeToPNG(), MissingReferenceException);
    // Loading or resizing one raises too: they reported success and filled a texture nothing can
    // read any more, with a new size its holders saw.
    const std::vector<uint8_t> png = Texture2D(8, 2, TextureFormat::RGBA32, false).EncodeToPNG();
    EXPECT_THROW(texture.LoadImage(png), MissingReferenceException);
    EXPECT_THROW(texture.Reinitialize(8, 2), MissingReferenceException);
    EXPECT_EQ(texture.width(), 4);
    EXPECT_EQ(texture.height(), 4);
    EXPECT_TRUE(texture.PixelsForUpload().empty());
}

TEST(TextureTest, RawDataLoadsBackIntoATextureOfTheSameFormat)
{
    const TextureFormat formats[] = {
        TextureFormat::Alpha8,   TextureFormat::R8,        TextureFormat::RGB24,  TextureFormat::RGBA32,
        TextureFormat::ARGB32,   TextureFormat::BGRA32,    TextureFormat::RGB565, TextureFormat::ARGB4444,
        TextureFormat::RGBA4444, TextureFormat::R16,       TextureFormat::RG16,   TextureFormat::RFloat,
        TextureFormat::RGBAHalf, TextureFormat::RGBAFloat, TextureFormat::DXT5};
    for (TextureFormat format : formats)
    {
        Texture2D source(3, 1, format, false);
        source.SetPixels({Color(1, 0, 0, 1), Color(0, 1, 0, 0.5f), Color(0.2f, 0.4f, 0.6f, 0)});
        const std::vector<uint8_t> raw = source.GetRawTextureData();
        Texture2D copy(3, 1, format, false);
        copy.LoadRawTextureData(raw);
        EXPECT_EQ(copy.GetPixels32(), source.GetPixels32()) << static_cast<int>(format);
        // Data shorter than that layout is refused, not read past.
        EXPECT_THROW(copy.LoadRawTextureData(std::span<const uint8_t>(raw).first(raw.size() - 1)),
                     std::invalid_argument)
            << static_cast<int>(format);
    }
}

TEST(TextureTest, PixelBlocksOutsideTheTextureAreRefused)
{
    // Corners and sizes whose sum overflows an int are outside too, not read or written wrapped.
    struct Block
    {
        int x, y, width, height;
    };
    const Block outside[] = {{-1, 0, 1, 1},          {0, 0, 5, 1},           {3, 3, 2, 1},
                             {INT_MAX - 1, 0, 4, 1}, {0, INT_MAX - 1, 1, 4}, {INT_MAX, INT_MAX, 1, 1}};
    Texture2D texture(4, 4, TextureFormat::RGBA32, false);
    for (const Block& b : outside)
    {
        SCOPED_TRACE(std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.width) + "x" +
                     std::to_string(b.height));
        EXPECT_THROW(texture.GetPixels(b.x, b.y, b.width, b.height), std::out_of_range);
        const std::vector<Color> colours(static_cast<size_t>(b.width) * static_cast<size_t>(b.height),
                                         Color::red());
        EXPECT_THROW(texture.SetPixels(b.x, b.y, b.width, b.height, colours), std::out_of_range);
    }
    // The whole texture and an empty block at the far corner are inside.
    EXPECT_EQ(texture.GetPixels(0, 0, 4, 4).size(), 16u);
    EXPECT_TRUE(texture.GetPixels(4, 4, 0, 0).empty());
    texture.SetPixels(2, 3, 2, 1, {Color::red(), Color::blue()});
    EXPECT_EQ(texture.GetPixel(3, 3), Color::blue());
}

TEST(TextureTest, BlitDrawsATextureThatIsNoLongerReadable)
{
    // Its picture stays on the GPU: a blit (scaled or not) draws it as it was before the last Apply.
    Texture2D texture(2, 2, TextureFormat::RGBA32, false);
    texture.SetWrapMode(TextureWrapMode::Clamp);
    texture.SetPixels({Color::red(), Color::green(), Color::blue(), Color::white()});
    texture.Apply(false, true);
    RenderTexture same(2, 2);
    RenderTexture::Blit(texture, same);
    EXPECT_EQ(same.GetPixels(),
              (std::vector<Color>{Color::red(), Color::green(), Color::blue(), Color::white()}));
    RenderTexture scaled(4, 4);
    RenderTexture::Blit(texture, scaled);
    EXPECT_EQ(scaled.GetPixel(0, 0), Color::red());
    EXPECT_EQ(scaled.GetPixel(3, 3), Color::white());
    // A released texture has no picture left to draw.
    texture.ReleaseAsset();
    EXPECT_THROW(RenderTexture::Blit(texture, same), MissingReferenceException);
    EXPECT_THROW(RenderTexture::Blit(texture, scaled), MissingReferenceException);
}

TEST(TextureTest, ReadPixelsRefusesRectanglesOutsideEitherPicture)
{
    // Corners whose sum with the size overflows an int, and values that are no pixel count (not
    // finite, or wrapping to a small one as an int), are outside too, not read or written wrapped.
    struct Read
    {
        float x, y, width, height;
        int destX, destY;
    };
    const Read outside[] = {{0, 0, 5, 1, 0, 0},           {3, 0, 2, 1, 0, 0},
                            {0, 0, 2, 2, 3, 0},           {0, 0, 2, 2, INT_MAX - 1, 0},
                            {0, 0, 2, 2, 0, INT_MAX - 1}, {0, 0, 1, 1, -1, 0},
                            {NAN, 0, 1, 1, 0, 0},         {0, 0, 4294967296.0f, 1, 0, 0},
                            {0, 0, 1, INFINITY, 0, 0}};
    RenderTexture target(4, 4);
    target.SetPixel(1, 1, Color::red());
    Texture2D destination(4, 4, TextureFormat::RGBA32, false);
    RenderTexture::SetActive(&target);
    for (const Read& r : outside)
    {
        SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
                     std::to_string(r.height) + " at " + std::to_string(r.destX) + "," +
                     std::to_string(r.destY));
        EXPECT_THROW(
            RenderTexture::ReadPixels(Rect(r.x, r.y, r.width, r.height), destination, r.destX, r.destY),
            std::out_of_range);
    }
    RenderTexture::ReadPixels(Rect(0, 0, 2, 2), destination, 2, 2);
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(destination.GetPixel(3, 3), Color::red());
}

TEST(TextureTest, SpriteKeepsRectPivotAndUnits)
{
    auto texture = std::make_shared<Texture2D>(64, 32);
    auto sprite = Sprite::Create(texture, Rect(0, 0, 64, 32), Vector2(0.5f, 0.5f), 100.0f);
    EXPECT_EQ(sprite->pivot(), Vector2(32, 16));
    EXPECT_EQ(sprite->size(), Vector2(0.64f, 0.32f));
    EXPECT_THROW(Sprite::Create(texture, Rect(0, 0, 65, 32), Vector2(0, 0)), std::invalid_argument);
}

TEST(ColorTest, HtmlParseHsvAndEquality)
{
    struct Case
    {
        const char* text;
        Color expected;
    };
    const Case cases[] = {
        {"#F00", {1, 0, 0, 1}},       {"#0F08", {0, 1, 0, 0.533333f}}, {"#336699", {0.2f, 0.4f, 0.6f, 1}},
        {"#33669980", {0.2f, 0.4f, 0.6f, 0.501961f}}, {"red", {1, 0, 0, 1}}, {"Grey", {0.501961f, 0.501961f, 0.501961f, 1}},
    };
    for (const auto& c : cases)
    {
        auto parsed = ColorUtility::TryParseHtmlString(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_NEAR(parsed->r, c.expected.r, 1e-4f) << c.text;
        EXPECT_NEAR(parsed->g, c.expected.g, 1e-4f) << c.text;
        EXPECT_NEAR(parsed->b, c.expected.b, 1e-4f) << c.text;
        EXPECT_NEAR(parsed->a, c.expected.a, 1e-4f) << c.text;
    }
    for (const char* bad : {"", "#12", "#12345", "#GG0000", "notacolour"})
    {
        EXPECT_FALSE(ColorUtility::TryParseHtmlString(bad).has_value()) << bad;
    }
    EXPECT_EQ(ColorUtility::ToHtmlStringRGBA(Color(1, 0.5f, 0, 1)), "FF8000FF");

    float h, s, v;
    Color::RGBToHSV(Color(0, 1, 1), h, s, v);
    EXPECT_NEAR(h, 0.5f, 1e-6f);
    EXPECT_NEAR(s, 1.0f, 1e-6f);
    Color back = Color::HSVToRGB(h, s, 2.0f, true);
    EXPECT_NEAR(back.g, 2.0f, 1e-6f);  // HDR kept
    EXPECT_EQ(Color::HSVToRGB(h, s, 2.0f, false), Color(0, 1, 1));
    EXPECT_TRUE(Color(0.1f, 0.2f, 0.3f) == Color(0.1f, 0.2f, 0.3f + 1e-6f));
}

// A hue that is no number (a colour with a NaN channel turned into HSV has one) or is endless
// names no sector of the colour wheel: it reads as the first hue, red, like hue 0.
TEST(ColorTest, HsvToRgbOfAHueThatIsNoFiniteNumberIsRed)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float hue : {nan, inf, -inf})
    {
        SCOPED_TRACE(hue);
        for (bool hdr : {false, true})
        {
            EXPECT_EQ(Color::HSVToRGB(hue, 1.0f, 1.0f, hdr), Color::HSVToRGB(0.0f, 1.0f, 1.0f, hdr));
            const Color muted = Color::HSVToRGB(hue, 0.5f, 0.8f, hdr);
            EXPECT_NEAR(muted.r, 0.8f, 1e-6f);
            EXPECT_NEAR(muted.g, 0.4f, 1e-6f);
            EXPECT_NEAR(muted.b, 0.4f, 1e-6f);
        }
    }
    float h = 0.0f, s = 0.0f, v = 0.0f;
    Color::RGBToHSV(Color(nan, 0.5f, 0.25f), h, s, v);
    const Color back = Color::HSVToRGB(h, 1.0f, 1.0f);
    EXPECT_EQ(back, Color(1, 0, 0));
}

TEST(ColorTest, GradientBlendsAndFixesKeys)
{
    Gradient gradient;
    gradient.SetKeys({{Color::red(), 0.0f}, {Color::blue(), 1.0f}}, {{1.0f, 0.0f}, {0.0f, 1.0f}});
    Color mid = gradient.Evaluate(0.5f);
    EXPECT_NEAR(mid.r, 0.5f, 1e-6f);
    EXPECT_NEAR(mid.b, 0.5f, 1e-6f);
    EXPECT_NEAR(mid.a, 0.5f, 1e-6f);
    gradient.mode = GradientMode::Fixed;
    EXPECT_EQ(gradient.Evaluate(0.5f), Color(0, 0, 1, 0));
    EXPECT_EQ(gradient.Evaluate(-3.0f), Color(1, 0, 0, 1));
}

}  // namespace
