#pragma once
// Golden-image comparison for the GL tests: a picture against a PNG in the test folder's
// `golden/`, with a tolerance. ZORV_UPDATE_GOLDEN=1 writes the golden instead.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/io/File.h"
#include "engine/render/ReadBack.h"
#include "engine/scene/graphics/Texture2D.h"

namespace ZorvTesting
{

/// At most `maxOff` of the pixels may differ by more than 6/255 in a channel. Returns false when
/// the golden was written instead of compared.
inline bool ExpectMatchesGolden(const Engine::Texture2D& picture, const std::string& name, double maxOff = 0.01)
{
    const std::filesystem::path golden = std::filesystem::path(ZORV_TEST_DIR) / "golden" / (name + ".png");
    if (std::getenv("ZORV_UPDATE_GOLDEN") != nullptr)
    {
        std::filesystem::create_directories(golden.parent_path());
        EXPECT_TRUE(Engine::WritePng(picture, golden.string()));
        return false;
    }
    if (!std::filesystem::exists(golden))
    {
        ADD_FAILURE() << golden << " is missing (ZORV_UPDATE_GOLDEN=1 writes it)";
        return true;
    }
    Engine::Texture2D expected(1, 1);
    EXPECT_TRUE(expected.LoadImage(Engine::File::ReadAllBytes(golden)));
    if (expected.width() != picture.width() || expected.height() != picture.height())
    {
        ADD_FAILURE() << golden << " is " << expected.width() << "x" << expected.height() << ", the picture "
                      << picture.width() << "x" << picture.height();
        return true;
    }
    const auto a = expected.GetPixels32();
    const auto b = picture.GetPixels32();
    int off = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        const int d = std::max({std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b),
                                std::abs(a[i].a - b[i].a)});
        off += d > 6 ? 1 : 0;
    }
    EXPECT_LE(off, static_cast<int>(maxOff * static_cast<double>(a.size())))
        << off << " of " << a.size() << " pixels differ from " << golden;
    return true;
}

}  // namespace ZorvTesting
