#pragma once
// Texts that the standard library's string hash (libstdc++ on 64 bits, which takes no seed)
// maps to one value: what a hostile file or server could send to the tables that hash with it.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ZorvTesting
{
// `count` distinct 16-byte texts whose std::hash<std::string> is the same, when the library's
// hash is libstdc++'s (callers check that and skip otherwise): the hash's step per 8 bytes is
// state = (state ^ Mix(bytes)) * Mul with Mix invertible, so the second 8 bytes are solved to
// undo what the first did. Every byte passes `allowed` (by default: not NUL); the first 8 count
// up from "aaaaaaaa".
inline std::vector<std::string> LibraryHashCollisions(size_t count,
                                                      bool (*allowed)(unsigned char) = [](unsigned char c)
                                                      { return c != 0; })
{
    constexpr uint64_t Mul = (uint64_t{0xc6a4a793} << 32) + 0x5bd1e995;
    auto shiftMix = [](uint64_t v) { return v ^ (v >> 47); };
    uint64_t inverse = Mul;  // Newton's iteration for Mul's inverse modulo 2^64
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - Mul * inverse;
    const uint64_t start = uint64_t{0xc70f6907} ^ (16 * Mul);
    std::vector<std::string> texts;
    for (uint64_t counter = 0; texts.size() < count; ++counter)
    {
        const uint64_t first = 0x6161616161616161ull + counter;  // "aaaaaaaa" counting up
        const uint64_t state = (start ^ (shiftMix(first * Mul) * Mul)) * Mul;
        const uint64_t second = shiftMix((0x0123456789abcdefull ^ state) * inverse) * inverse;
        std::string text(16, '\0');
        std::memcpy(text.data(), &first, 8);
        std::memcpy(text.data() + 8, &second, 8);
        bool keep = true;
        for (const char c : text)
            keep = keep && allowed(static_cast<unsigned char>(c));
        if (keep)
            texts.push_back(text);
    }
    return texts;
}
}  // namespace ZorvTesting
