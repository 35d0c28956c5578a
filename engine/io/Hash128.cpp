/*
 * Folds each input into a running 128-bit value. The appends hand Mix a tag and bytes; it hashes
 * them with the current value and stores the result as the next one, so call order matters. Text
 * of 32 hex digits converts directly to a value, and Parse hashes any other text.
 */
#include "engine/io/Hash128.h"

#include <xxhash.h>

#include <cstring>
#include <string>

namespace Engine
{

void Hash128::Mix(char tag, const void* data, size_t size)
{
    std::string buffer;
    buffer.reserve(16 + 1 + 8 + size);
    // The value goes in high byte first, by shifts, so the hashed bytes do not depend on the
    // machine's byte order.
    for (int i = 0; i < 8; ++i)
    {
        buffer += static_cast<char>(_high >> (56 - 8 * i));
    }
    for (int i = 0; i < 8; ++i)
    {
        buffer += static_cast<char>(_low >> (56 - 8 * i));
    }
    buffer += tag;
    const uint64_t length = size;
    // Low byte first, unlike the value: size 5 gives 05, then seven zero bytes.
    for (int i = 0; i < 8; ++i)
    {
        buffer += static_cast<char>(length >> (8 * i));
    }
    if (size > 0)
    {
        buffer.append(static_cast<const char*>(data), size);
    }
    const XXH128_hash_t h = XXH3_128bits(buffer.data(), buffer.size());
    _high = h.high64;
    _low = h.low64;
}

// Every input is tagged and text is length-prefixed, so different input sequences never feed the same bytes.
void Hash128::Append(std::string_view text)
{
    Mix('S', text.data(), text.size());
}

void Hash128::Append(const char* text)
{
    // Null goes in under tag 'N' and empty text under 'S' with length 0, so the two feed different
    // bytes.
    if (text == nullptr)
    {
        AppendNull();
    }
    else
    {
        Append(std::string_view(text));
    }
}

void Hash128::AppendNull()
{
    Mix('N', nullptr, 0);
}

void Hash128::Append(int32_t value)
{
    uint8_t bytes[4];
    // Unsigned, so the shifts bring in zeros: -2 is fed as FE FF FF FF.
    const auto u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
    {
        bytes[i] = static_cast<uint8_t>(u >> (8 * i));
    }
    Mix('I', bytes, sizeof bytes);
}

std::string Hash128::ToString() const
{
    char buffer[33];
    std::snprintf(buffer, sizeof buffer, "%016llx%016llx", static_cast<unsigned long long>(_high),
                  static_cast<unsigned long long>(_low));
    return std::string(buffer, 32);
}

std::optional<Hash128> Hash128::TryParseHex(std::string_view text)
{
    if (text.size() != 32)
    {
        return std::nullopt;
    }
    uint64_t halves[2] = {0, 0};
    for (size_t i = 0; i < 32; ++i)
    {
        const char c = text[i];
        int v = -1;
        if (c >= '0' && c <= '9')
        {
            v = c - '0';
        }
        else if (c >= 'a' && c <= 'f')
        {
            v = c - 'a' + 10;
        }
        else if (c >= 'A' && c <= 'F')
        {
            v = c - 'A' + 10;
        }
        if (v < 0)
        {
            return std::nullopt;
        }
        // Digits 0 to 15 fill the high half and 16 to 31 the low, matching ToString.
        halves[i / 16] = (halves[i / 16] << 4) | static_cast<uint64_t>(v);
    }
    return Hash128(halves[0], halves[1]);
}

Hash128 Hash128::Parse(std::string_view text)
{
    if (auto hex = TryParseHex(text))
    {
        return *hex;
    }
    Hash128 h;
    // This extra first input sets the fallback apart from Compute of the same text.
    h.Append(std::string_view("Hash128.Parse"));
    h.Append(text);
    return h;
}

Hash128 Hash128::Compute(std::string_view text)
{
    Hash128 h;
    h.Append(text);
    return h;
}

}  // namespace Engine
