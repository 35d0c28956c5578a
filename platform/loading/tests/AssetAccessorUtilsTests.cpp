/*
 * Checks how a URL's width and height parameters are set and how a query string is split into
 * parameters.
 */
#include <gtest/gtest.h>

#include "platform/loading/Config/AssetAccessorUtils.h"

using ZORVPlatform::AssetAccessorUtils;

TEST(AssetAccessorUtils, ImageResolutionParameters)
{
    struct Case
    {
        const char* url;
        const char* expected;
    };
    // An existing width or height is replaced in its place and a missing one goes to the end:
    // height=7;x=1 becomes height=100&x=1&width=200.
    const Case cases[] = {
        {"https://cdn.example/a.png", "https://cdn.example/a.png?width=200&height=100"},
        {"https://cdn.example/a.png?a=1&width=5", "https://cdn.example/a.png?a=1&width=200&height=100"},
        {"https://cdn.example/a.png?height=7;x=1?dropped", "https://cdn.example/a.png?height=100&x=1&width=200"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(AssetAccessorUtils::FixImageResolutionsInUrlParams(c.url, 200, 100), c.expected) << c.url;
    }
    // Repeated names join their values with a comma, a pair splits at its first equals sign, and
    // empty or nameless pairs are dropped.
    const auto decoded = AssetAccessorUtils::DecodeQueryParameters("??x=1&x=2;y&&z=a=b&=");
    const AssetAccessorUtils::Parameters expected{{"x", "1,2"}, {"y", ""}, {"z", "a=b"}};
    EXPECT_EQ(decoded, expected);
    EXPECT_TRUE(AssetAccessorUtils::DecodeQueryParameters("   ").empty());
}
