#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Engine
{

// A 128-bit hash value, built incrementally with XXH3-128 from the all-zero value. Each Append replaces
// the value by the XXH3-128 of the value and one tagged input, so the same inputs in the same order always
// give the same value, and a parsed value continues exactly as the original would.
class Hash128
{
public:
    Hash128() = default;
    constexpr Hash128(uint64_t high, uint64_t low) : _high(high), _low(low) {}

    void Append(std::string_view text);
    void Append(const char* text);  // nullptr is an input of its own (null text)
    void Append(const std::string& text) { Append(std::string_view(text)); }
    void AppendNull();
    void Append(int32_t value);

    // Whether any input was appended or the value was set (the all-zero value is not valid).
    bool isValid() const { return _high != 0 || _low != 0; }
    uint64_t High() const { return _high; }
    uint64_t Low() const { return _low; }

    // 32 lower-case hex digits, high half first.
    std::string ToString() const;

    // 32 hex digits (any case) give that value; any other text gives a stable value derived from
    // the text, distinct from every value the engine writes as 32 digits for the same text.
    static Hash128 Parse(std::string_view text);
    static std::optional<Hash128> TryParseHex(std::string_view text);
    static Hash128 Compute(std::string_view text);

    friend bool operator==(const Hash128& a, const Hash128& b)
    {
        return a._high == b._high && a._low == b._low;
    }
    friend auto operator<=>(const Hash128& a, const Hash128& b)
    {
        if (auto c = a._high <=> b._high; c != 0)
        {
            return c;
        }
        return a._low <=> b._low;
    }

private:
    void Mix(char tag, const void* data, size_t size);

    uint64_t _high = 0;
    uint64_t _low = 0;
};

}  // namespace Engine
