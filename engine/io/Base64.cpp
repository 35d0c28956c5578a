/*
 * Converts between bytes and Base64 text by packing three bytes into a 24-bit number and cutting
 * it into four 6-bit values, or the reverse. Encoding cannot reject its input; decoding reports
 * invalid text as nullopt in TryDecode, which Decode turns into an exception.
 */
#include "engine/io/Base64.h"

#include "engine/io/IOError.h"

namespace Engine::Base64
{

namespace
{
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet. '=' also gives -1, so TryDecode must deal with padding before it asks
// here.
int Value(char c)
{
    if (c >= 'A' && c <= 'Z')
    {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z')
    {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9')
    {
        return c - '0' + 52;
    }
    if (c == '+')
    {
        return 62;
    }
    if (c == '/')
    {
        return 63;
    }
    return -1;
}
}  // namespace

std::string Encode(std::span<const uint8_t> data)
{
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= data.size(); i += 3)
    {
        // "Man" packs to 0x4D616E, which splits into 19, 22, 5 and 46, giving "TWFu".
        const uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i + 1 == data.size())
    {
        // One byte left fills two characters, the second padded with zero bits: "M" gives "TQ==".
        const uint32_t v = data[i] << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    }
    else if (i + 2 == data.size())
    {
        // Two bytes left fill three characters: "Ma" gives "TWE=".
        const uint32_t v = (data[i] << 16) | (data[i + 1] << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string Encode(std::string_view bytes)
{
    return Encode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<uint8_t>> TryDecode(std::string_view text)
{
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
    {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
        {
            clean += c;
        }
    }
    // Tested after white space is gone, so wrapped lines don't upset the count. Empty text passes
    // and decodes to an empty vector.
    if (clean.size() % 4 != 0)
    {
        return std::nullopt;
    }
    size_t padding = 0;
    if (!clean.empty() && clean.back() == '=')
    {
        padding = clean.size() >= 2 && clean[clean.size() - 2] == '=' ? 2 : 1;
    }
    std::vector<uint8_t> out;
    out.reserve(clean.size() / 4 * 3);
    for (size_t i = 0; i < clean.size(); i += 4)
    {
        const bool last = i + 4 == clean.size();
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k)
        {
            const char c = clean[i + k];
            int d = 0;
            // '=' stands for zero bits only in the counted padding places of the last group.
            // Anywhere else it reaches Value and is rejected: "T===" fails at its second
            // character, because padding is at most 2.
            if (c == '=' && last && k >= 4 - padding)
            {
                d = 0;
            }
            else
            {
                d = Value(c);
                if (d < 0)
                {
                    return std::nullopt;
                }
            }
            v = (v << 6) | static_cast<uint32_t>(d);
        }
        out.push_back(static_cast<uint8_t>(v >> 16));
        // Padding bits took part in the shift but carry no data, so their bytes are left out:
        // "TQ==" yields one byte.
        if (!(last && padding == 2))
        {
            out.push_back(static_cast<uint8_t>(v >> 8));
        }
        if (!(last && padding >= 1))
        {
            out.push_back(static_cast<uint8_t>(v));
        }
    }
    return out;
}

std::vector<uint8_t> Decode(std::string_view text)
{
    auto decoded = TryDecode(text);
    if (!decoded)
    {
        throw FormatException("The input is not a valid Base-64 string.");
    }
    return std::move(*decoded);
}

}  // namespace Engine::Base64
