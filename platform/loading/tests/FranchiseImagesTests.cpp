/*
 * Checks which image a FranchiseData theme hands out and how long it keeps it. The fixture
 * replaces the source of hosted images with a map and writes built-in PNG files of different
 * widths below a temporary search path, so the width of a loaded sprite tells which image was
 * chosen. One test removes the map again to go through the data disk cache. The last test uses no
 * fixture and compares the stored default images byte for byte with the generated ones.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

#include "engine/io/Application.h"
#include "engine/scene/Resources.h"
#include "engine/scene/graphics/Texture2D.h"
#include "modelsdk/Cache/DataDiskCache.h"
#include "platform/loading/DataModels/FranchiseData.h"
#include "testing/TempFolder.h"

using namespace ZORVPlatform;

namespace
{

std::shared_ptr<Engine::Texture2D> Texture(int width, int height, const std::string& name)
{
    auto texture = std::make_shared<Engine::Texture2D>(width, height);
    texture->name = name;
    return texture;
}

// Hosted images from a map standing in for the data disk cache; the cache's shared error texture
// for anything else. Built-in images under a temporary resources folder.
class FranchiseImages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _temp.emplace("franchise-images");
        // Resources are process-wide: state and search paths from earlier tests go first, so that
        // only the temporary folder can supply a built-in image.
        Engine::Resources::Reset();
        Engine::Resources::ClearSearchPaths();
        Engine::Resources::AddSearchPath(_temp->path());
        errorTexture = Texture(2, 2, "image_load_error");
        // The function captures the fixture and reads its members at each lookup. Tests can
        // therefore fill the map later, and TearDown must take the function back before the
        // fixture is gone.
        FranchiseData::SetTextureSource(
            [this](const std::string& key)
            {
                auto it = cache.find(key);
                return it != cache.end() ? it->second : errorTexture;
            });
        // Widths 6, 5, 7 and 9 differ from each other and from the 2 of the error texture, which
        // is what makes the width checks below conclusive.
        BuiltIn("StepViewFranchiseBackgrounds/gfx_steps_bg_City", 6, 3);
        BuiltIn("StepViewFranchiseBackgrounds/gfx_steps_bg_grey", 5, 5);
        BuiltIn("CYPFranchiseBackgrounds/gfx_background_default", 7, 2);
        BuiltIn("StepViewFranchiseBackgrounds/bar", 9, 1);
    }
    void TearDown() override
    {
        FranchiseData::SetTextureSource(nullptr);
        Engine::Resources::ClearSearchPaths();
        Engine::Resources::Reset();
        _temp.reset();
    }
    void BuiltIn(const std::string& name, int width, int height)
    {
        // The name may contain folders, and std::ofstream does not create them, so the parent path
        // is made first.
        const auto path = _temp->path() / (name + ".png");
        std::filesystem::create_directories(path.parent_path());
        const auto png = Engine::Texture2D(width, height).EncodeToPNG();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                    static_cast<std::streamsize>(png.size()));
    }

    // Optional, so that the folder is made in SetUp and given up in TearDown after the search path
    // to it has been cleared.
    std::optional<ZorvTesting::TempFolder> _temp;
    std::map<std::string, std::shared_ptr<Engine::Texture2D>> cache;
    std::shared_ptr<Engine::Texture2D> errorTexture;
};

TEST_F(FranchiseImages, HostedBackgroundIsKeptUntilDispose)
{
    cache["https://img.test/bg.png"] = Texture(4, 2, "bg");
    FranchiseData theme;
    // "RepeatU" repeats along U only; V is expected to stay clamped.
    theme.BackgroundTexture = HostedTexture{"https://img.test/bg.png", "RepeatU"};
    auto first = theme.LoadBackgroundImage();
    ASSERT_TRUE(first);
    EXPECT_EQ(first, theme.LoadBackgroundImage());
    EXPECT_EQ(first->rect().width, 4.0f);
    EXPECT_EQ(first->pivot().x, 0.0f);
    EXPECT_EQ(first->pivot().y, 0.0f);
    EXPECT_EQ(first->texture()->wrapModeU, Engine::TextureWrapMode::Repeat);
    EXPECT_EQ(first->texture()->wrapModeV, Engine::TextureWrapMode::Clamp);
    // Without a hosted home-of-your-model image: the step-view background.
    EXPECT_EQ(theme.LoadHoymBackgroundImage(), first);
    theme.Dispose();
    // A new texture under the same key, so the reload does not depend on what Dispose did to the
    // old one.
    cache["https://img.test/bg.png"] = Texture(4, 2, "bg");
    auto again = theme.LoadBackgroundImage();
    ASSERT_TRUE(again);
    // The old sprite is still held by first, so its address cannot be reused and different
    // pointers really mean a new sprite.
    EXPECT_NE(again, first);
}

TEST_F(FranchiseImages, BuiltInFallbacks)
{
    struct Case
    {
        const char* name;
        std::optional<HostedTexture> hosted;
        std::string imageId;
        std::string themeName;
        float expectedWidth;  // 0: none
    };
    // Harbour has no file of its own and ends at the grey image, 5 wide. The uncached address
    // yields the 2 wide error texture, which must be passed over for City's 6. An image id goes
    // before the theme name: both rows with an id expect 5 although the theme is City, also where
    // the id names no built-in image.
    const Case cases[] = {
        {"theme background by theme name", std::nullopt, "", "City", 6},
        {"grey without a theme image", std::nullopt, "", "Harbour", 5},
        {"hosted image not cached", HostedTexture{"https://img.test/missing.png", ""}, "", "City", 6},
        {"image id naming a built-in", std::nullopt, "gfx_steps_bg_grey", "City", 5},
        {"image id climbing out", std::nullopt, "../../secret", "City", 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FranchiseData theme;
        theme.ThemeName = c.themeName;
        theme.BackgroundTexture = c.hosted;
        theme.BackgroundTextureName = c.imageId;
        auto sprite = theme.LoadBackgroundImage();
        ASSERT_TRUE(sprite);
        EXPECT_EQ(sprite->rect().width, c.expectedWidth);
        theme.Dispose();
    }
    // The uncached case has disposed a theme that was offered this texture. Every failed lookup
    // shares it, so a theme must not destroy it.
    EXPECT_FALSE(errorTexture->Life()->destroyed) << "the cache's error texture is never the theme's";

    FranchiseData theme;
    auto cyp = theme.LoadCYPBackgroundImage();
    ASSERT_TRUE(cyp);
    EXPECT_EQ(cyp->rect().width, 7.0f);
    // Progress bar and slider handle: a new sprite per call; none without an image.
    theme.ProgressBarTextureName = "bar";
    // Held while the second call runs, so that the two sprites can be told apart by address.
    auto bar = theme.LoadProgressBarTexture();
    ASSERT_TRUE(bar);
    EXPECT_NE(bar, theme.LoadProgressBarTexture());
    EXPECT_EQ(theme.LoadSliderHandleTexture(), nullptr);
}

// A data disk cache that cannot be opened (its folder cannot be made) leaves a hosted theme image
// to the built-in one instead of throwing out of the theme.
TEST_F(FranchiseImages, HostedImageWithoutAUsableDataDiskCacheFallsBackToTheBuiltIn)
{
    FranchiseData::SetTextureSource(nullptr);
    const auto persistentBefore = Engine::Application::persistentDataPath();
    // Drops an instance opened earlier, so that the next use has to open one under the path set
    // below.
    VEXO::ModelSDK::DataDiskCache::DestroyInstance();
    // A plain file where a folder is needed: no folder can be created below it, whatever rights
    // the test runs with.
    const auto notAFolder = _temp->path() / "persistent-is-a-file";
    std::ofstream(notAFolder) << "x";
    Engine::Application::SetPersistentDataPath(notAFolder);

    FranchiseData theme;
    theme.ThemeName = "City";
    theme.BackgroundTexture = HostedTexture{"https://img.test/bg.png", ""};
    std::shared_ptr<Engine::Sprite> sprite;
    EXPECT_NO_THROW(sprite = theme.LoadBackgroundImage());
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->rect().width, 6.0f);
    theme.Dispose();

    // Dropped before the path is put back, so that later tests do not get an instance made on the
    // unusable path.
    VEXO::ModelSDK::DataDiskCache::DestroyInstance();
    Engine::Application::SetPersistentDataPath(persistentBefore);
}

TEST(DefaultThemeImageFilesTest, TheCheckedInImagesAreWhatTheWriterMakes)
{
    const auto files = DefaultThemeImageFiles::Files();
    // Also keeps the test from passing with an empty set, for which the loop would check nothing.
    ASSERT_TRUE(files.count("StepViewFranchiseBackgrounds/gfx_steps_bg_grey.png"));
    for (const auto& [path, bytes] : files)
    {
        SCOPED_TRACE(path);
        std::ifstream in(std::filesystem::path(ZORV_SOURCE_DIR) / "resources" / path, std::ios::binary);
        ASSERT_TRUE(in) << "missing: run zorv-tool resources write";
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::vector<std::uint8_t> stored((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        EXPECT_EQ(stored, bytes) << "stale: run zorv-tool resources write";
    }
}

}  // namespace
