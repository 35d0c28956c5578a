/*
 * Checks that pictures keep their size and pixels on the way between render targets, readable
 * textures and PNG files. The parameterized tests paint a pattern that depends on position, run it
 * through ToTexture2D or CropTexture, and compare the result with the pattern or the source. The
 * active render target is static state shared by the tests, so they also check what is active
 * after a conversion, and the fixture clears it after a test.
 */
#include <gtest/gtest.h>

#include "UtilsTestSupport.h"
#include "engine/io/File.h"
#include "engine/io/IOError.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "platform/agents-framework/Utils/TextureUtils.h"

using namespace ZORVPlatform::Utils;

namespace
{

class RenderTargetTextureTest : public UtilsTest::UtilsFixture
{
protected:
    // Some tests leave the active target pointing at a local RenderTexture, which dies with the
    // test body. Clearing the static pointer here keeps it from reaching the next test.
    void TearDown() override
    {
        Engine::RenderTexture::SetActive(nullptr);
        UtilsFixture::TearDown();
    }
};

/// A picture whose every pixel differs, so a shifted, flipped or cut copy shows.
void Paint(int width, int height, const std::function<void(int, int, Engine::Color)>& set)
{
    // Red carries x and green carries y in steps of 1/8, so pixel (3,2) gets r 0.375 and g 0.25.
    // Sizes up to 8 keep both below 1.
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            set(x, y, Engine::Color(static_cast<float>(x) / 8.0f, static_cast<float>(y) / 8.0f, 0.5f, 1.0f));
        }
    }
}

struct SizeCase
{
    int width;
    int height;
};

class RenderTargetSizes : public RenderTargetTextureTest, public ::testing::WithParamInterface<SizeCase>
{
};

TEST_P(RenderTargetSizes, ReadBackHoldsTheWholeTargetAndRestoresTheActiveOne)
{
    const auto [width, height] = GetParam();
    Engine::RenderTexture target(width, height);
    ASSERT_TRUE(target.Create());
    Paint(width, height, [&](int x, int y, Engine::Color c) { target.SetPixel(x, y, c); });
    // Another target is active during the conversion, so ending with null or with target itself
    // would show as a failed restore.
    Engine::RenderTexture other(1, 1);
    Engine::RenderTexture::SetActive(&other);

    const auto texture = TextureExtensions::ToTexture2D(target);

    EXPECT_EQ(Engine::RenderTexture::active(), &other);
    ASSERT_EQ(texture->width(), width);
    ASSERT_EQ(texture->height(), height);
    EXPECT_EQ(texture->format(), Engine::TextureFormat::RGBA32);
    EXPECT_EQ(texture->mipmapCount(), 1);
    Paint(width, height,
          [&](int x, int y, Engine::Color c)
          {
              // One step of an 8-bit channel is allowed for rounding; neighbouring pixels differ
              // by 1/8, about 32 steps.
              EXPECT_NEAR(texture->GetPixel(x, y).r, c.r, 1.0f / 255) << x << "," << y;
              EXPECT_NEAR(texture->GetPixel(x, y).g, c.g, 1.0f / 255) << x << "," << y;
          });
}

TEST_P(RenderTargetSizes, CropGivesTheWholePictureAsANewReadableTexture)
{
    const auto [width, height] = GetParam();
    Engine::Texture2D source(width, height);
    Paint(width, height, [&](int x, int y, Engine::Color c) { source.SetPixel(x, y, c); });

    const auto copy = TextureExtensions::CropTexture(source);

    ASSERT_EQ(copy->width(), width);
    ASSERT_EQ(copy->height(), height);
    EXPECT_TRUE(copy->isReadable());
    EXPECT_EQ(Engine::RenderTexture::active(), nullptr);  // the temporary target is gone
    EXPECT_EQ(copy->GetPixels32(), source.GetPixels32());
}

INSTANTIATE_TEST_SUITE_P(Sizes, RenderTargetSizes,
                         ::testing::Values(SizeCase{1, 1}, SizeCase{3, 2}, SizeCase{2, 5}, SizeCase{8, 8}));

TEST_F(RenderTargetTextureTest, SavingATargetWritesItsPictureAndReplacesTheFile)
{
    Engine::RenderTexture target(2, 2);
    target.SetPixel(1, 0, Engine::Color(1, 0, 0, 1));
    TextureExtensions::SaveAsPNG(target, "shots/targets/a.png");
    const auto png = Engine::Application::persistentDataPath() / "shots/targets/a.png";
    ASSERT_TRUE(std::filesystem::exists(png));

    target.SetPixel(1, 0, Engine::Color(0, 0, 1, 1));
    TextureExtensions::SaveAsPNG(target, "shots/targets/a.png");
    // Starts as 1x1, so pixel (1,0) can only be right if LoadImage takes over the 2x2 size of the
    // file.
    Engine::Texture2D reread(1, 1);
    ASSERT_TRUE(reread.LoadImage(Engine::File::ReadAllBytes(png)));
    EXPECT_FLOAT_EQ(reread.GetPixel(1, 0).r, 0.0f);
    EXPECT_FLOAT_EQ(reread.GetPixel(1, 0).b, 1.0f);
    EXPECT_EQ(Engine::RenderTexture::active(), nullptr);

    for (const std::string bad : {"../out.png", "/etc/out.png", ""})
    {
        EXPECT_THROW(TextureExtensions::SaveAsPNG(target, bad), Engine::UnsafePathException) << bad;
        EXPECT_EQ(Engine::RenderTexture::active(), nullptr) << bad;
    }
}

TEST_F(RenderTargetTextureTest, ReleasedTargetIsNoLongerActiveAndReadsWithoutAnActiveOneFail)
{
    Engine::RenderTexture target(2, 1);
    Engine::RenderTexture::SetActive(&target);
    target.Release();
    EXPECT_FALSE(target.IsCreated());
    EXPECT_EQ(Engine::RenderTexture::active(), nullptr);
    Engine::Texture2D into(2, 1);
    EXPECT_THROW(Engine::RenderTexture::ReadPixels(Engine::Rect(0, 0, 2, 1), into, 0, 0), std::logic_error);
    // Made active again so that the next failure comes from the 3-wide rectangle on a 2-wide
    // target. std::out_of_range derives from std::logic_error, so the check above would accept
    // either type.
    Engine::RenderTexture::SetActive(&target);
    EXPECT_THROW(Engine::RenderTexture::ReadPixels(Engine::Rect(0, 0, 3, 1), into, 0, 0), std::out_of_range);
    EXPECT_THROW(Engine::RenderTexture(0, 4), std::invalid_argument);
}

}  // namespace
