// Texture utilities: scaling, content margins, cropping to content and sprites of the content.
#include <gtest/gtest.h>

#include "modelsdk/Utils/Texture2DExtensions.h"

namespace
{
using VEXO::ModelSDK::Texture2DExtensions;
using Engine::Color;
using Engine::Texture2D;

// A transparent texture with opaque pixels at the given (column, row) places, coloured by place.
std::shared_ptr<Texture2D> WithPixels(int width, int height, std::initializer_list<std::pair<int, int>> opaque)
{
    auto tex = std::make_shared<Texture2D>(width, height, Engine::TextureFormat::RGBA32, false);
    tex->SetPixels(std::vector<Color>(static_cast<size_t>(width * height), Color(0, 0, 0, 0)));
    for (auto [x, y] : opaque)
        tex->SetPixel(x, y, Color(static_cast<float>(x) / 16.0f, static_cast<float>(y) / 16.0f, 0.5f, 1.0f));
    return tex;
}

TEST(TextureExtensions, PaddingMeasuresTheTransparentMarginsLessTheOffset)
{
    struct Case
    {
        std::initializer_list<std::pair<int, int>> opaque;
        int offset;
        Engine::Vector4 padding;
    };
    const Case cases[] = {
        {{{2, 7}}, 0, Engine::Vector4(2, 7, 8, 3)},
        {{{2, 7}}, 3, Engine::Vector4(0, 4, 5, 0)},
        {{{1, 1}, {8, 5}}, 0, Engine::Vector4(1, 1, 2, 5)},
        {{}, 0, Engine::Vector4(10, 10, 10, 10)},  // nothing: the starting values
    };
    for (const Case& c : cases)
    {
        const auto tex = WithPixels(10, 10, c.opaque);
        EXPECT_EQ(Texture2DExtensions::GetPadding(*tex, c.offset), c.padding);
    }
}

TEST(TextureExtensions, CroppingKeepsTheContentWithItsMarginAndNothingForAnEmptyPicture)
{
    const auto tex = WithPixels(20, 16, {{6, 5}, {12, 9}});
    const auto cropped = Texture2DExtensions::CreateCroppedTexture(*tex);
    ASSERT_NE(cropped, nullptr);
    // Padding with a margin of 3: (3, 2, 5, 4) → 12 × 10 from column 3, row 2.
    EXPECT_EQ(cropped->width(), 12);
    EXPECT_EQ(cropped->height(), 10);
    EXPECT_EQ(cropped->format(), Engine::TextureFormat::RGBA32);
    EXPECT_EQ(cropped->mipmapCount(), 1);
    EXPECT_EQ(cropped->GetPixel(3, 3), tex->GetPixel(6, 5));
    EXPECT_EQ(cropped->GetPixel(9, 7), tex->GetPixel(12, 9));
    EXPECT_GT(cropped->updateCount(), 0);

    // A fully transparent picture has nothing to crop to, however small it is.
    for (int size : {4, 6, 32})
    {
        SCOPED_TRACE(size);
        EXPECT_EQ(Texture2DExtensions::CreateCroppedTexture(*WithPixels(size, size, {})), nullptr);
    }
}

TEST(TextureExtensions, ASpriteOfTheContentReportsItsOffsetFromTheCentre)
{
    const auto tex = WithPixels(20, 10, {{4, 2}, {10, 6}});
    Engine::Rect info(1, 1, 1, 1);
    const auto sprite = Texture2DExtensions::CreateSpriteAndBoundsData(tex, info);
    ASSERT_NE(sprite, nullptr);
    // Padding (4, 2, 10, 4): the content is 6 × 4 and sits 3 left and 1 below the centre.
    EXPECT_EQ(sprite->rect(), Engine::Rect(4, 2, 6, 4));
    EXPECT_EQ(sprite->pivot(), Engine::Vector2(3, 2));
    EXPECT_EQ(info, Engine::Rect(-3, -1, 6, 4));

    Engine::Rect none(1, 1, 1, 1);
    EXPECT_EQ(Texture2DExtensions::CreateSpriteAndBoundsData(WithPixels(8, 8, {}), none), nullptr);
    EXPECT_EQ(none, Engine::Rect());
}

TEST(TextureExtensions, ScalingSamplesTheSourceBilinearlyIntoTheTargetSize)
{
    Texture2D source(2, 2, Engine::TextureFormat::ARGB32, false);
    source.SetWrapMode(Engine::TextureWrapMode::Clamp);
    source.SetPixels({Color(0, 0, 0, 1), Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(1, 1, 0, 1)});
    const auto scaled = Texture2DExtensions::ScaleTexture(source, 4, 4);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->width(), 4);
    EXPECT_EQ(scaled->height(), 4);
    EXPECT_EQ(scaled->format(), Engine::TextureFormat::ARGB32);
    EXPECT_GT(scaled->mipmapCount(), 1);
    for (int i = 0; i < 16; ++i)
    {
        const int x = i % 4, y = i / 4;
        const Color expected = source.GetPixelBilinear(static_cast<float>(x) / 4.0f, static_cast<float>(y) / 4.0f);
        // The target keeps the source's 8-bit format, so a sample is stored to 1/255.
        const Color got = scaled->GetPixel(x, y);
        EXPECT_NEAR(got.r, expected.r, 1.0f / 255.0f) << x << "," << y;
        EXPECT_NEAR(got.g, expected.g, 1.0f / 255.0f) << x << "," << y;
    }
    // Row 0 is sampled at v = 0, so it is the bottom row; column 3 leans to the right side.
    EXPECT_LT(scaled->GetPixel(0, 0).g, 0.01f);
    EXPECT_GT(scaled->GetPixel(3, 0).r, 0.5f);
    EXPECT_EQ(Texture2DExtensions::ScaleTexture(source, 0, 4), nullptr);
    EXPECT_EQ(Texture2DExtensions::ScaleTexture(source, 4, -1), nullptr);
}

}  // namespace
