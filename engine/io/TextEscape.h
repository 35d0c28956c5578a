#pragma once

#include <string>
#include <string_view>

namespace Engine::Text
{

// Undoes regular-expression escapes: \n \r \t \f \v \a \e \b, \xHH, \uHHHH (written as UTF-8), \0 and
// octal \ooo, \cX (control character, X a letter or one of @[\]^_); any other escaped character that
// is not a letter stands for itself ("\\" -> "\", "\"" -> "\""). Throws FormatException for a trailing
// backslash, a short hex escape, a \c before any other character or an escaped letter that names no
// escape ("\q").
std::string RegexUnescape(std::string_view text);

// Decodes %XX escapes (either case of hex digit); a '%' not followed by two hex digits, and every
// other character ('+' too), stays as it is.
std::string PercentDecode(std::string_view text);

}  // namespace Engine::Text
