/*
 * Converts 16-byte identifiers to and from text, holding the bytes in the order their hex digits
 * are printed. Random generation, mixed-endian input and parsed text all end in that order, so
 * formatting just walks the array. TryParse reports bad text as nullopt, which Parse turns into a
 * FormatException.
 */
#include "engine/io/Guid.h"

#include <uuid/uuid.h>

#include "engine/io/IOError.h"

namespace Engine
{

namespace
{
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    // Negative, so it cannot be mistaken for a digit; TryParse tests the sign.
    return -1;
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    {
        s.remove_suffix(1);
    }
    return s;
}
}  // namespace

Guid Guid::NewGuid()
{
    uuid_t raw;
    uuid_generate_random(raw);  // getrandom() backed
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < 16; ++i)
    {
        bytes[i] = raw[i];
    }
    return Guid(bytes);
}

Guid Guid::FromMixedEndianBytes(std::span<const uint8_t, 16> b)
{
    // The first three fields (4, 2 and 2 bytes) arrive little-endian and are reversed; the last
    // eight bytes keep their order. Input 33 22 11 00 55 44 77 66 prints as 00112233-4455-6677.
    return Guid(std::array<uint8_t, 16>{b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10],
                                        b[11], b[12], b[13], b[14], b[15]});
}

std::optional<Guid> Guid::TryParse(std::string_view text)
{
    text = Trim(text);
    // Only the 36-character form may be bracketed: 32 digits in brackets make 34 characters, which
    // the length check below refuses.
    if (text.size() == 38 &&
        ((text.front() == '{' && text.back() == '}') || (text.front() == '(' && text.back() == ')')))
    {
        text = text.substr(1, 36);
    }
    const bool hyphenated = text.size() == 36;
    if (!hyphenated && text.size() != 32)
    {
        return std::nullopt;
    }
    std::array<uint8_t, 16> bytes{};
    size_t pos = 0;
    for (size_t i = 0; i < 16; ++i)
    {
        // With these four skips the last pair is read at 34 and 35, or at 30 and 31 without
        // hyphens, so the reads stay within the checked length.
        if (hyphenated && (pos == 8 || pos == 13 || pos == 18 || pos == 23))
        {
            if (text[pos] != '-')
            {
                return std::nullopt;
            }
            ++pos;
        }
        const int hi = HexValue(text[pos]);
        const int lo = HexValue(text[pos + 1]);
        if (hi < 0 || lo < 0)
        {
            return std::nullopt;
        }
        bytes[i] = static_cast<uint8_t>((hi << 4) | lo);
        pos += 2;
    }
    return Guid(bytes);
}

Guid Guid::Parse(std::string_view text)
{
    auto guid = TryParse(text);
    if (!guid)
    {
        throw FormatException(
            "Guid should contain 32 digits with 4 dashes (xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx).");
    }
    return *guid;
}

std::string Guid::ToString() const
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < 16; ++i)
    {
        // Breaks before these bytes give groups of 8-4-4-4-12 digits, which TryParse reads back.
        if (i == 4 || i == 6 || i == 8 || i == 10)
        {
            out += '-';
        }
        out += digits[_bytes[i] >> 4];
        out += digits[_bytes[i] & 0xF];
    }
    return out;
}

std::string Guid::ToStringN() const
{
    std::string text = ToString();
    std::erase(text, '-');
    return text;
}

}  // namespace Engine
