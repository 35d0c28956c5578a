/*
 * Compares small value helpers with hand-worked results, mostly at their edges: list ends,
 * rounding ties, tolerance limits and missing items. Number formatting depends on the current
 * culture and Unix time on the local clock offset. Both are shared settings, so the tests that
 * change them put a known value back before they end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/Time.h"
#include "engine/io/Culture.h"
#include "platform/agents-framework/Utils/ValueUtils.h"

using namespace ZORVPlatform::Utils;

namespace
{

TEST(ListExtensionsTest, StepsWithAndWithoutLooping)
{
    const std::vector<int> list{10, 20, 30};
    EXPECT_EQ(ListExtensions::GetNext(list, 20), 30);
    // Without looping, the end of the list and a missing item both give the default value, 0 for
    // int.
    EXPECT_EQ(ListExtensions::GetNext(list, 30), 0);
    EXPECT_EQ(ListExtensions::GetNext(list, 99), 0);
    EXPECT_EQ(ListExtensions::GetPrevious(list, 10), 0);
    EXPECT_EQ(ListExtensions::GetPrevious(list, 30), 20);
    EXPECT_EQ(ListExtensions::GetNextLoop(list, 30), 10);
    EXPECT_EQ(ListExtensions::GetNextLoop(list, 30, false), 0);
    EXPECT_EQ(ListExtensions::GetPreviousLoop(list, 10), 30);
    EXPECT_EQ(ListExtensions::GetPreviousLoop(list, 10, false), 0);
    // Looping wraps only from an item that is in the list; a missing 99 does not jump to the first
    // one.
    EXPECT_EQ(ListExtensions::GetNextLoop(list, 99), 0);
    EXPECT_EQ(ListExtensions::GetNextLoop(std::vector<int>{}, 1), 0);

    auto a = std::make_shared<int>(1);
    auto b = std::make_shared<int>(2);
    const std::vector<std::shared_ptr<int>> objects{a, b};
    // A null pointer is not in the list either, yet it starts the loop at the first item.
    EXPECT_EQ(ListExtensions::GetNextLoop(objects, std::shared_ptr<int>()), a);
    EXPECT_EQ(ListExtensions::GetNextLoop(std::vector<std::shared_ptr<int>>{a}, a), a);
}

TEST(StringExtensionsTest, TextHelpers)
{
    EXPECT_EQ(StringExtensions::FastAppend("ab", "cd"), "abcd");
    EXPECT_TRUE(StringExtensions::HasUrlPrefix("HTTPS://x"));
    EXPECT_TRUE(StringExtensions::HasUrlPrefix("http://x"));
    EXPECT_FALSE(StringExtensions::HasUrlPrefix("ftp://x"));
    // Text shorter than the prefix must be a plain no.
    EXPECT_FALSE(StringExtensions::HasUrlPrefix("htt"));
}

TEST(StringExtensionsTest, NumberSuffix)
{
    Engine::CultureInfo::SetCurrentCulture("en-US");
    // Trailing zeros are dropped (1000 gives "1K", not "1.00K") and ties go to the even digit: 1.5
    // and 2.5 both become 2 at zero places. Zero and -5 get no suffix.
    const std::tuple<std::int64_t, int, std::string> cases[] = {
        {999, 2, "999"},         {1000, 2, "1K"}, {2468000, 2, "2.47M"}, {1500, 0, "2K"},
        {2500, 0, "2K"},         {0, 2, "0"},     {-5, 2, "-5"},         {3000000000000000LL, 2, "3Q"},
        {1234567890, 1, "1.2B"},
    };
    for (const auto& [number, places, text] : cases)
    {
        EXPECT_EQ(StringExtensions::FormatNumberSuffix(number, places), text) << number;
    }
    Engine::CultureInfo::SetCurrentCulture("de-DE");
    // The comma comes from the culture, and the omitted places argument gives two decimals here.
    EXPECT_EQ(StringExtensions::FormatNumberSuffix(2468000), "2,47M");
    Engine::CultureInfo::SetCurrentCulture("en-US");
}

TEST(VectorExtensionsTest, RoundingAndTolerance)
{
    const auto r2 = Vector3Extensions::Round({0.125f, 1.0049f, -2.5f}, 2);
    // 0.125 * 100 = 12.5 is a tie and goes to the even 12, hence 0.12; with no decimals -2.5
    // becomes -2 in the same way.
    EXPECT_FLOAT_EQ(r2.x, 0.12f);
    EXPECT_FLOAT_EQ(r2.y, 1.0f);
    EXPECT_FLOAT_EQ(r2.z, -2.5f);
    const auto r0 = Vector3Extensions::Round({0.125f, 1.0049f, -2.5f}, 0);
    EXPECT_FLOAT_EQ(r0.x, 0.0f);
    EXPECT_FLOAT_EQ(r0.y, 1.0f);
    EXPECT_FLOAT_EQ(r0.z, -2.0f);
    // Values too large to scale by the factor, and more decimals than a float has, keep the value.
    const auto large = Vector3Extensions::Round({1e36f, -3e38f, 1.23456f}, 3);
    EXPECT_FLOAT_EQ(large.x, 1e36f);
    EXPECT_FLOAT_EQ(large.y, -3e38f);
    // Each component is handled alone: this one still rounds, 1234.56 to 1235, beside two that are
    // kept as they are.
    EXPECT_FLOAT_EQ(large.z, 1.235f);
    const auto many = Vector3Extensions::Round({1.5f, -2.25f, 0.0f}, 40);
    EXPECT_FLOAT_EQ(many.x, 1.5f);
    EXPECT_FLOAT_EQ(many.y, -2.25f);
    EXPECT_FLOAT_EQ(many.z, 0.0f);
    // The axes are compared separately: the offset (0.9, 0.8) is about 1.2 long and still passes,
    // while a difference of exactly 1 on one axis fails.
    EXPECT_TRUE(Vector2Extensions::EqualsWithTolerance({10, 10}, {10.9f, 9.2f}));
    EXPECT_FALSE(Vector2Extensions::EqualsWithTolerance({10, 10}, {11, 10}));
    EXPECT_TRUE(Vector3Extensions::EqualsWithTolerance({1, 1, 1}, {1.0005f, 1, 1}));
    EXPECT_FALSE(Vector3Extensions::EqualsWithTolerance({1, 1, 1}, {1.002f, 1, 1}));

    const auto c = ColorExtensions::WithAlpha(Engine::Color(0.1f, 0.2f, 0.3f, 1), 0.5f);
    EXPECT_FLOAT_EQ(c.g, 0.2f);
    EXPECT_FLOAT_EQ(c.a, 0.5f);
    EXPECT_FLOAT_EQ(DebugExtensions::WithY({1, 2, 3}, 9).y, 9);
    const auto edges = DebugExtensions::WireCubeEdges(Engine::Bounds({0, 0, 0}, {2, 2, 2}));
    EXPECT_EQ(edges.size(), 12u);
    for (const auto& [from, to] : edges)
    {
        // The box is 2 wide on each axis, so a line drawn across a face would be about 2.83 long
        // and fail.
        EXPECT_FLOAT_EQ((to - from).magnitude(), 2.0f);
    }
}

TEST(DateTimeUtilsTest, UnixSecondsByKind)
{
    const auto utc = Engine::DateTime::UnixEpoch().AddSeconds(90.9);
    // The fraction is cut, not rounded: 90.9 gives 90.
    EXPECT_EQ(DateTimeUtils::ToUnixTimeSeconds(utc), 90);
    Engine::Time::UseVirtualClock().SetLocalOffsetMinutes(120);
    const auto local =
        Engine::DateTime::FromTicks(Engine::DateTime::UnixEpoch().Ticks(), Engine::DateTimeKind::Unspecified)
            .AddSeconds(7200);
    // A time of unspecified kind is read as local: 02:00 at an offset of 120 minutes is midnight
    // UTC, so 0.
    EXPECT_EQ(DateTimeUtils::ToUnixTimeSeconds(local), 0);
    Engine::Time::UseVirtualClock().SetLocalOffsetMinutes(0);
}

TEST(QuaternionComparerTest, ToleranceAndNegation)
{
    ToleranceQuaternionEqualityComparer comparer(0.001f);
    const Engine::Quaternion q = Engine::Quaternion::AngleAxis(30, {0, 1, 0});
    const Engine::Quaternion negated{-q.x, -q.y, -q.z, -q.w};
    // A quaternion and its negation are the same rotation, so they must be equal and, as equal
    // keys, share a hash.
    EXPECT_TRUE(comparer.Equals(q, negated));
    EXPECT_FALSE(comparer.Equals(q, Engine::Quaternion::AngleAxis(40, {0, 1, 0})));
    EXPECT_EQ(comparer.GetHashCode(q), comparer.GetHashCode(negated));
}

}  // namespace
