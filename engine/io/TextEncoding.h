#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Engine::Text
{

// Decodes file bytes to UTF-8 text: a UTF-8 byte-order mark is removed, UTF-16 LE/BE text with its
// mark is converted, and invalid UTF-8 sequences become U+FFFD.
std::string DecodeWithBom(std::span<const uint8_t> bytes);
// Decodes UTF-8 bytes, removing a leading BOM and replacing invalid sequences with U+FFFD.
std::string DecodeUtf8(std::span<const uint8_t> bytes);
std::string DecodeUtf8(std::string_view bytes);

bool IsValidUtf8(std::string_view text);

// Appends the UTF-8 form of a code point (U+FFFD for surrogates and values above U+10FFFF).
void AppendUtf8(std::string& out, char32_t codePoint);

// Reads one code point at `pos` and advances it; U+FFFD (one byte consumed) for an invalid sequence.
char32_t NextCodePoint(std::string_view text, size_t& pos);

}  // namespace Engine::Text
