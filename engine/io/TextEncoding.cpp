/*
 * Turns file bytes into valid UTF-8 text and offers the code point reader and writer that this is
 * built on. DecodeWithBom picks the decoder from the leading mark: UTF-16 goes unit by unit
 * through AppendUtf8, all else to DecodeUtf8. That one copies valid text whole and rebuilds only
 * invalid text, code point by code point. Malformed input never throws; it becomes U+FFFD.
 */
#include "engine/io/TextEncoding.h"

#include "engine/core/LargeBlocks.h"

#include <cstdint>
#include <cstring>

namespace Engine::Text
{

namespace
{
constexpr char32_t kReplacement = 0xFFFD;

std::string DecodeUtf16(std::span<const uint8_t> bytes, bool bigEndian)
{
    std::string out;
    // A first guess, not a limit: a two-byte unit can need three bytes of UTF-8.
    out.reserve(bytes.size());
    size_t i = 0;
    // Reads two bytes, so the caller must have checked that at + 1 is inside the span.
    auto unit = [&](size_t at) -> char16_t
    {
        return bigEndian ? static_cast<char16_t>((bytes[at] << 8) | bytes[at + 1])
                         : static_cast<char16_t>((bytes[at + 1] << 8) | bytes[at]);
    };
    while (i + 1 < bytes.size())
    {
        char16_t u = unit(i);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < bytes.size())
        {
            char16_t low = unit(i);
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                i += 2;
                // A high and a low surrogate carry ten bits each: D83D DE00 gives 0x10000 + (0x3D
                // << 10) + 0x200 = U+1F600.
                AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
                continue;
            }
        }
        // A surrogate without its partner is replaced alone. After a high one, i still stands at
        // the following unit, which is then read in its own right.
        AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : static_cast<char32_t>(u));
    }
    // An odd last byte is half a unit and becomes one U+FFFD.
    if (i < bytes.size())
    {
        AppendUtf8(out, kReplacement);
    }
    return out;
}
}  // namespace

void AppendUtf8(std::string& out, char32_t cp)
{
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
    {
        cp = kReplacement;
    }
    if (cp < 0x80)
    {
        out += static_cast<char>(cp);
    }
    else if (cp < 0x800)
    {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        // The lead byte takes the top bits and each later byte six more: U+20AC is written as E2
        // 82 AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The caller must keep pos below text.size(), since the first byte is read unchecked. Every path
// advances pos by at least one, so loops over the text end. An error skips one byte only, so a
// good character right after it survives: C3 41 gives U+FFFD, then 'A'.
char32_t NextCodePoint(std::string_view text, size_t& pos)
{
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80)
    {
        ++pos;
        return b0;
    }
    int length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0)
    {
        length = 2;
        cp = b0 & 0x1F;
        // The smallest value that needs this length. C0 AF decodes to 0x2F, below 0x80, and is
        // refused as an overlong form.
        minimum = 0x80;
    }
    else if ((b0 & 0xF0) == 0xE0)
    {
        length = 3;
        cp = b0 & 0x0F;
        minimum = 0x800;
    }
    else if ((b0 & 0xF8) == 0xF0)
    {
        length = 4;
        cp = b0 & 0x07;
        minimum = 0x10000;
    }
    else
    {
        // A continuation byte with no lead, or a byte from F8 up, can't start a sequence.
        ++pos;
        return kReplacement;
    }
    if (pos + static_cast<size_t>(length) > text.size())
    {
        ++pos;
        return kReplacement;
    }
    for (int k = 1; k < length; ++k)
    {
        const auto b = static_cast<unsigned char>(text[pos + static_cast<size_t>(k)]);
        if ((b & 0xC0) != 0x80)
        {
            ++pos;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    {
        ++pos;
        return kReplacement;
    }
    pos += static_cast<size_t>(length);
    return cp;
}

bool IsValidUtf8(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size())
    {
        // Runs of ASCII (most of a document) eight bytes at a time.
        while (pos + 8 <= text.size())
        {
            uint64_t word;
            // Copied with memcpy because the position may not be aligned for a 64-bit read. The
            // mask tests the top bit of all eight bytes, so byte order doesn't matter.
            std::memcpy(&word, text.data() + pos, sizeof word);
            if ((word & 0x8080808080808080ull) != 0)
            {
                break;
            }
            pos += 8;
        }
        // The fast loop may have used up the text, and NextCodePoint must not be called at its
        // end.
        if (pos == text.size())
        {
            break;
        }
        const size_t start = pos;
        if (NextCodePoint(text, pos) == kReplacement)
        {
            // A literal U+FFFD is valid; an invalid sequence consumed one byte.
            if (pos - start != 3)
            {
                return false;
            }
        }
    }
    return true;
}

std::string DecodeUtf8(std::string_view bytes)
{
    // Only a mark at the very start is dropped; a later one stays in the text.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
    {
        bytes.remove_prefix(3);
    }
    if (IsValidUtf8(bytes))
    {
        // A large document's text is parsed in place and kept for its whole read: large pages
        // are asked for before the copy first touches the buffer.
        std::string text;
        LargeBlocks::ReserveText(text, bytes.size() + 1);
        text.assign(bytes);
        return text;
    }
    // Each bad byte grows to three: 61 FF 62 becomes 61 EF BF BD 62.
    std::string out;
    out.reserve(bytes.size());
    size_t pos = 0;
    while (pos < bytes.size())
    {
        AppendUtf8(out, NextCodePoint(bytes, pos));
    }
    return out;
}

std::string DecodeUtf8(std::span<const uint8_t> bytes)
{
    return DecodeUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string DecodeWithBom(std::span<const uint8_t> bytes)
{
    // FF and FE never occur in valid UTF-8, so these tests can't take a valid UTF-8 file for
    // UTF-16. A file holding just the mark decodes to empty text.
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
    {
        return DecodeUtf16(bytes.subspan(2), false);
    }
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
    {
        return DecodeUtf16(bytes.subspan(2), true);
    }
    return DecodeUtf8(bytes);
}

}  // namespace Engine::Text
