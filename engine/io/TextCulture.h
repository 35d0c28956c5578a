#pragma once

#include <string>
#include <string_view>

#include "engine/io/Culture.h"

namespace Engine::Text
{

// Casing by a culture's rules (ICU), on UTF-8 text. Invalid UTF-8 becomes U+FFFD.
std::string ToUpper(std::string_view text, const CultureInfo& culture = CultureInfo::CurrentCulture());
std::string ToLower(std::string_view text, const CultureInfo& culture = CultureInfo::CurrentCulture());
std::string ToUpperInvariant(std::string_view text);
std::string ToLowerInvariant(std::string_view text);

// Unicode normalization forms C (composed) and D (decomposed).
std::string NormalizeNFC(std::string_view text);
std::string NormalizeNFD(std::string_view text);

// Character categories of one code point.
bool IsNonSpacingMark(char32_t codePoint);  // general category Mn
bool IsLetter(char32_t codePoint);          // categories Lu, Ll, Lt, Lm, Lo
bool IsDigit(char32_t codePoint);           // decimal digits, category Nd
bool IsWhiteSpace(char32_t codePoint);

// Culture-aware ordering: negative, zero or positive.
int Compare(std::string_view a, std::string_view b,
            const CultureInfo& culture = CultureInfo::CurrentCulture(), bool ignoreCase = false);

}  // namespace Engine::Text
