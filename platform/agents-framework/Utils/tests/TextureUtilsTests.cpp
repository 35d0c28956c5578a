/*
 * Holds the texture helpers to exact bytes and the device-size helper to worked numbers. TGA
 * output is first compared with a literal header and pixel list, then serves as the reference for
 * what a save puts on disk. The device test works through static hooks and a static cache, so the
 * fixture clears them after each test.
 */
#include <gtest/gtest.h>

#include "UtilsTestSupport.h"
#include "engine/io/File.h"
#include "engine/io/IOError.h"
#include "platform/agents-framework/Utils/TextureUtils.h"

using namespace ZORVPlatform::Utils;

namespace
{

class TextureUtilsTest : public UtilsTest::UtilsFixture
{
protected:
    void TearDown() override
    {
        DeviceSizeUtil::DpiSource = nullptr;
        DeviceSizeUtil::BaseScreenSizeProvider = nullptr;
        DeviceSizeUtil::ResetCache();
        UtilsFixture::TearDown();
    }
};

TEST_F(TextureUtilsTest, TgaOfATwoPixelPictureIsExact)
{
    Engine::Texture2D texture(2, 1);
    texture.SetPixel(0, 0, Engine::Color(1, 0, 0, 1));
    texture.SetPixel(1, 0, Engine::Color(0, 0, 1, 0.5f));
    // The 18-byte header gives type 2, width 2 and height 1 (low byte first) and 24 bits per
    // pixel. Pixels follow as blue, green, red, so red is 0, 0, 255 and blue is 255, 0, 0; the 0.5
    // alpha is dropped.
    const std::vector<std::uint8_t> expected{0, 0, 2, 0, 0,  0, 0, 0, 0,   0,   0, 0,
                                             2, 0, 1, 0, 24, 0, 0, 0, 255, 255, 0, 0};
    EXPECT_EQ(TextureExtensions::GetTGABytes(texture), expected);
}

TEST_F(TextureUtilsTest, TgaRowsRunBottomUpAndChannelsClamp)
{
    // A float texture keeps values outside 0..1 (an 8-bit one would clamp them already).
    Engine::Texture2D texture(1, 2, Engine::TextureFormat::RGBAFloat, false);
    texture.SetPixel(0, 0, Engine::Color(1.2f, -0.5f, 0.5f, 1));  // bottom row
    ASSERT_FLOAT_EQ(texture.GetPixel(0, 0).r, 1.2f);
    texture.SetPixel(0, 1, Engine::Color(0.2f, 0.4f, 0.6f, 1));
    const auto bytes = TextureExtensions::GetTGABytes(texture);
    ASSERT_EQ(bytes.size(), 18u + 6u);
    // The bottom row comes first: 0.5 * 255 = 127.5 is cut to 127, -0.5 becomes 0 and 1.2 becomes
    // 255.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 18, bytes.end()),
              (std::vector<std::uint8_t>{127, 0, 255, 153, 102, 51}));
    // NaN needs its own case, since converting it to an integer is undefined in C++.
    EXPECT_EQ(TextureExtensions::ChannelByte(std::nanf("")), 0);
}

TEST_F(TextureUtilsTest, SavesStayInsideTheDataFolder)
{
    Engine::Texture2D texture(2, 2);
    TextureExtensions::SaveAsPNG(texture, "shots/new/step1.png");
    const auto png = Engine::Application::persistentDataPath() / "shots/new/step1.png";
    EXPECT_TRUE(std::filesystem::exists(png));
    // This white pixel is set between the two saves, and the reread looks for it in the replaced
    // file.
    texture.SetPixel(0, 0, Engine::Color(1, 1, 1, 1));
    TextureExtensions::SaveAsPNG(texture, png.string());  // absolute inside: replaced
    Engine::Texture2D reread(1, 1);
    const auto bytes = Engine::File::ReadAllBytes(png);
    ASSERT_TRUE(reread.LoadImage(bytes));
    EXPECT_FLOAT_EQ(reread.GetPixel(0, 0).r, 1.0f);

    TextureExtensions::SaveAsTGA(texture, "photo.tga");
    EXPECT_EQ(Engine::File::ReadAllBytes(Engine::Application::persistentDataPath() / "photo.tga"),
              TextureExtensions::GetTGABytes(texture));

    // In "a/../../b.png" the first ".." only cancels "a"; the second one leaves the folder.
    for (const std::string bad : {"", "../escape.png", "shots/..", "shots/.", "/etc/passwd", "a/../../b.png"})
    {
        EXPECT_THROW(TextureExtensions::SaveAsTGA(texture, bad), Engine::UnsafePathException) << bad;
    }
    EXPECT_FALSE(std::filesystem::exists(root.parent_path() / "escape.png"));
}

TEST_F(TextureUtilsTest, CropCopiesTheWholePicture)
{
    Engine::Texture2D texture(3, 2);
    // The marked pixel is in the far corner, so a copy that loses a row or column fails.
    texture.SetPixel(2, 1, Engine::Color(0, 1, 0, 1));
    const auto copy = TextureExtensions::CropTexture(texture);
    EXPECT_EQ(copy->width(), 3);
    EXPECT_EQ(copy->height(), 2);
    EXPECT_TRUE(copy->isReadable());
    EXPECT_FLOAT_EQ(copy->GetPixel(2, 1).g, 1.0f);
}

TEST_F(TextureUtilsTest, DeviceSizeAndDensity)
{
    int asked = 0;
    DeviceSizeUtil::DpiSource = [&]
    {
        ++asked;
        return 0.0f;
    };
    EXPECT_FLOAT_EQ(DeviceSizeUtil::GetDpi(), 401);
    EXPECT_FLOAT_EQ(DeviceSizeUtil::GetDpi(), 401);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(LoggedContaining("Unable to get valid DPI value! DPI set to 401").size(), 1u);

    // Without the reset the cached 401 would be returned and the new source never asked.
    DeviceSizeUtil::ResetCache();
    DeviceSizeUtil::DpiSource = [] { return 420.0f; };
    DeviceSizeUtil::BaseScreenSizeProvider = [] { return Engine::Vector2{1080, 2400}; };
    const auto size = DeviceSizeUtil::GetDeviceSizeCm();
    // 1080 / 420 * 2.54 = 6.53 and 2400 / 420 * 2.54 = 14.51.
    EXPECT_NEAR(size.x, 6.53, 0.01);
    EXPECT_NEAR(size.y, 14.51, 0.01);
    EXPECT_NEAR(DeviceSizeUtil::deviceSizeCentimeters.x, 6.53, 0.01);
    EXPECT_NEAR(DeviceSizeUtil::CmToPluvoUnits(2.54f, 420), 420, 1e-3);
    EXPECT_FALSE(DeviceSizeUtil::IsEditorSimulator());
}

}  // namespace
