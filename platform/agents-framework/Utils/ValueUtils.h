#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/DateTime.h"
#include "engine/math/Geometry.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/graphics/Color.h"

namespace ZORVPlatform::Utils
{

/// Stepping through a list. "The default" is T's default value (null for pointers, zero for numbers).
struct ListExtensions
{
    template <class T>
    static T GetNext(const std::vector<T>& list, const T& current)
    {
        const auto it = std::find(list.begin(), list.end(), current);
        if (it == list.end() || std::next(it) == list.end())
        {
            return T{};
        }
        return *std::next(it);
    }

    template <class T>
    static T GetPrevious(const std::vector<T>& list, const T& current)
    {
        const auto it = std::find(list.begin(), list.end(), current);
        if (it == list.end() || it == list.begin())
        {
            return T{};
        }
        return *std::prev(it);
    }

    template <class T>
    static T GetNextLoop(const std::vector<T>& list, const T& current, bool loop = true)
    {
        return Step(list, current, loop, true);
    }

    template <class T>
    static T GetPreviousLoop(const std::vector<T>& list, const T& current, bool loop = true)
    {
        return Step(list, current, loop, false);
    }

private:
    template <class T>
    static T Step(const std::vector<T>& list, const T& current, bool loop, bool forward)
    {
        if (list.empty())
        {
            return T{};
        }
        if (current == T{})
        {
            return list.front();
        }
        const auto it = std::find(list.begin(), list.end(), current);
        if (it == list.end())
        {
            return T{};
        }
        const std::size_t count = list.size();
        if (count == 1)
        {
            return current;
        }
        const std::size_t position = static_cast<std::size_t>(it - list.begin());
        if (forward && (loop || position != count - 1))
        {
            return list[(position + 1) % count];
        }
        if (!forward && (loop || position != 0))
        {
            return list[(position + count - 1) % count];
        }
        return T{};
    }
};

struct StringExtensions
{
    enum class NumberSuffix
    {
        P = 0,
        K = 1,
        M = 2,
        B = 3,
        T = 4,
        Q = 5,
    };

    /// The two texts joined in one allocation.
    static std::string FastAppend(std::string_view str1, std::string_view str2);
    /// Begins with "http://" or "https://", letter case ignored.
    static bool HasUrlPrefix(std::string_view input);
    /// The number with the largest thousands suffix not above it ("2.47M"); numbers below 1 keep
    /// their plain text. Rounded to `decimalPlaces` with halves to even, in the current culture.
    static std::string FormatNumberSuffix(std::int64_t numberToFormat, int decimalPlaces = 2);
};

struct Vector3Extensions
{
    static Engine::Vector3 Round(Engine::Vector3 vector3, int decimalPlaces = 2);
    static bool EqualsWithTolerance(Engine::Vector3 first, Engine::Vector3 second, float tolerance = 0.001f);
};

struct Vector2Extensions
{
    static bool EqualsWithTolerance(Engine::Vector2 first, Engine::Vector2 second, float tolerance = 1.0f);
};

struct ColorExtensions
{
    static Engine::Color WithAlpha(Engine::Color color, float alpha)
    {
        return Engine::Color(color.r, color.g, color.b, alpha);
    }
};

struct DebugExtensions
{
    static Engine::Vector3 WithX(Engine::Vector3 v, float x) { return {x, v.y, v.z}; }
    static Engine::Vector3 WithY(Engine::Vector3 v, float y) { return {v.x, y, v.z}; }
    static Engine::Vector3 WithZ(Engine::Vector3 v, float z) { return {v.x, v.y, z}; }
    static void DrawWireCube(Engine::Vector3 center, Engine::Vector3 size);
    /// The twelve edges of the box as debug lines (drawn only in development views).
    static void DrawWireCube(const Engine::Bounds& bounds, Engine::Color color = Engine::Color(0, 0, 0, 0),
                             float duration = 0.0f);
    /// The twelve edges of the box, as pairs of corners.
    static std::vector<std::pair<Engine::Vector3, Engine::Vector3>> WireCubeEdges(
        const Engine::Bounds& bounds);
};

struct DateTimeUtils
{
    /// Whole seconds since 1970-01-01 UTC; a time not marked UTC is taken in the local time zone.
    static std::int64_t ToUnixTimeSeconds(const Engine::DateTime& dateTime);
};

/// Rotations equal within a tolerance (a rotation equals its negation). All hash to 0.
class ToleranceQuaternionEqualityComparer
{
public:
    explicit ToleranceQuaternionEqualityComparer(float tolerance) : tolerance(tolerance) {}
    bool Equals(Engine::Quaternion a, Engine::Quaternion b) const
    {
        return std::fabs(Engine::Quaternion::Dot(a, b)) >= 1.0f - tolerance;
    }
    int GetHashCode(Engine::Quaternion) const { return 0; }

    const float tolerance;
};

}  // namespace ZORVPlatform::Utils
