/*
 * Small stateless helpers for text, number formatting, vectors, debug boxes and time stamps. The
 * calls are independent of one another, except that the DrawWireCube overloads end in
 * WireCubeEdges, which supplies the corner pairs to draw. FormatNumberSuffix also depends on the
 * current culture for its decimal separator.
 */
#include "platform/agents-framework/Utils/ValueUtils.h"

#include <charconv>

#include "engine/core/Debug.h"
#include "engine/io/Culture.h"

namespace ZORVPlatform::Utils
{

std::string StringExtensions::FastAppend(std::string_view str1, std::string_view str2)
{
    std::string result;
    result.reserve(str1.size() + str2.size());
    result.append(str1).append(str2);
    return result;
}

bool StringExtensions::HasUrlPrefix(std::string_view input)
{
    auto startsWith = [input](std::string_view prefix)
    {
        if (input.size() < prefix.size())
        {
            return false;
        }
        for (std::size_t i = 0; i < prefix.size(); ++i)
        {
            char c = input[i];
            if (c >= 'A' && c <= 'Z')
            {
                c = static_cast<char>(c - 'A' + 'a');
            }
            if (c != prefix[i])
            {
                return false;
            }
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

std::string StringExtensions::FormatNumberSuffix(std::int64_t numberToFormat, int decimalPlaces)
{
    // The index is the power of 1000: entry 2 stands for 1000 squared, a million.
    static constexpr const char* suffixes[] = {"", "K", "M", "B", "T", "Q"};
    std::string result = std::to_string(numberToFormat);
    const double number = static_cast<double>(numberToFormat);
    const int places = std::clamp(decimalPlaces, 0, 15);
    // Each step that fits overwrites the previous text, so the largest one wins. 2,474,000 passes
    // steps 1, 1,000 and 1,000,000; the last gives 2.474, scaled to 247.4, rounded to 247 and
    // returned as "2.47M". For zero and negative input no step fits and the plain text stays.
    for (int k = 0; k <= 5; ++k)
    {
        const double step = std::pow(10.0, 3 * k);
        if (step > number)
        {
            continue;
        }
        const double scale = std::pow(10.0, places);
        const double rounded = std::nearbyint(number / step * scale) / scale;
        char buffer[64];
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, rounded);
        std::string text(buffer, written.ptr);
        // std::to_chars writes a dot in every locale, so the culture's separator has to be put in
        // afterwards.
        const std::string& separator = Engine::CultureInfo::CurrentCulture().NumberDecimalSeparator();
        if (const auto dot = text.find('.'); dot != std::string::npos && separator != ".")
        {
            text.replace(dot, 1, separator);
        }
        result = text + suffixes[k];
    }
    return result;
}

Engine::Vector3 Vector3Extensions::Round(Engine::Vector3 vector3, int decimalPlaces)
{
    // Becomes ten to the power of decimalPlaces; zero or a negative count leaves 1, which rounds
    // to whole numbers. With 2 places, 1.236 becomes 123.6, then 124, then 1.24.
    float factor = 1.0f;
    for (int i = 0; i < decimalPlaces; ++i)
    {
        factor *= 10.0f;
    }
    auto round = [factor](float value)
    {
        // A value too large to scale (or a factor beyond the float range) has no decimals left to
        // round: it stays as it is instead of becoming infinite or NaN.
        const float scaled = value * factor;
        return std::isfinite(scaled) ? std::nearbyint(scaled) / factor : value;
    };
    return {round(vector3.x), round(vector3.y), round(vector3.z)};
}

bool Vector3Extensions::EqualsWithTolerance(Engine::Vector3 first, Engine::Vector3 second, float tolerance)
{
    // Compares axis by axis, not by distance. The comparison is strict, so a tolerance of 0 makes
    // even identical vectors unequal, and a NaN component does the same.
    return std::fabs(first.x - second.x) < tolerance && std::fabs(first.y - second.y) < tolerance &&
           std::fabs(first.z - second.z) < tolerance;
}

bool Vector2Extensions::EqualsWithTolerance(Engine::Vector2 first, Engine::Vector2 second, float tolerance)
{
    return std::fabs(first.x - second.x) < tolerance && std::fabs(first.y - second.y) < tolerance;
}

std::vector<std::pair<Engine::Vector3, Engine::Vector3>> DebugExtensions::WireCubeEdges(
    const Engine::Bounds& bounds)
{
    const Engine::Vector3 lo = bounds.min();
    const Engine::Vector3 hi = bounds.max();
    // Bits 1, 2 and 4 of the index pick the high side on x, y and z: corner 5 is high x, low y,
    // high z.
    auto corner = [&](int i) {
        return Engine::Vector3{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    };
    std::vector<std::pair<Engine::Vector3, Engine::Vector3>> edges;
    for (int i = 0; i < 8; ++i)
    {
        for (int bit : {1, 2, 4})
        {
            // Going only from a clear bit to a set one lists an edge once. Eight corners with
            // three directions make 24 candidates, half of which pass: twelve edges.
            if ((i & bit) == 0)
            {
                edges.emplace_back(corner(i), corner(i | bit));
            }
        }
    }
    return edges;
}

void DebugExtensions::DrawWireCube(Engine::Vector3 center, Engine::Vector3 size)
{
    DrawWireCube(Engine::Bounds(center, size));
}

void DebugExtensions::DrawWireCube(const Engine::Bounds& bounds, Engine::Color color, float duration)
{
    for (const auto& [from, to] : WireCubeEdges(bounds))
    {
        Engine::Debug::DrawLine(from, to, color, duration);
    }
}

std::int64_t DateTimeUtils::ToUnixTimeSeconds(const Engine::DateTime& dateTime)
{
    // A time already marked UTC is used as it is, since converting it again could shift it by the
    // zone offset.
    const Engine::DateTime utc =
        dateTime.Kind() == Engine::DateTimeKind::Utc ? dateTime : dateTime.ToUniversalTime();
    return utc.ToUnixTimeSeconds();
}

}  // namespace ZORVPlatform::Utils
