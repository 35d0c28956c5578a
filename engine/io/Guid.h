#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Engine
{

// A 128-bit GUID. The bytes are kept in text order: ToString() writes bytes[0] first.
class Guid
{
public:
    constexpr Guid() = default;
    explicit constexpr Guid(const std::array<uint8_t, 16>& bytes) : _bytes(bytes) {}

    // A random (version 4) GUID from the operating system's secure random source.
    static Guid NewGuid();
    // The all-zero GUID.
    static constexpr Guid Empty() { return Guid(); }

    // From 16 bytes in the little-endian field layout used by other platforms' GUID structures:
    // the text shows bytes 3,2,1,0 - 5,4 - 7,6 - 8,9 - 10..15.
    static Guid FromMixedEndianBytes(std::span<const uint8_t, 16> bytes);

    // Accepts "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (any case), the same in braces or parentheses,
    // and the 32-digit form without hyphens; surrounding white space is ignored.
    static std::optional<Guid> TryParse(std::string_view text);
    // As TryParse; throws FormatException.
    static Guid Parse(std::string_view text);
    static bool IsGuid(std::string_view text) { return TryParse(text).has_value(); }

    // The 36-character lower-case hyphenated text.
    std::string ToString() const;
    // The 32 lower-case hex digits without hyphens.
    std::string ToStringN() const;

    const std::array<uint8_t, 16>& Bytes() const { return _bytes; }
    bool IsEmpty() const { return *this == Empty(); }

    friend constexpr bool operator==(const Guid&, const Guid&) = default;
    friend constexpr auto operator<=>(const Guid&, const Guid&) = default;

private:
    std::array<uint8_t, 16> _bytes{};
};

}  // namespace Engine

template <>
struct std::hash<Engine::Guid>
{
    size_t operator()(const Engine::Guid& g) const noexcept
    {
        size_t h = 1469598103934665603ull;
        for (uint8_t b : g.Bytes())
        {
            h = (h ^ b) * 1099511628211ull;
        }
        return h;
    }
};
