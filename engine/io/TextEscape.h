#pragma once

#include <string>
#include <string_view>

namespace Engine::Text
{

// Undoes regular-expression escapes: \n \r \t \f \v \a \e \b, \xHH, \uHHHH (written as UTF-8), \0 and
// octal \ooo, \cX (control character); any other escaped character stands for itself ("\\" -> "\",
// "\"" -> "\""). Throws FormatException for a trailing backslash or a short hex escape.
std::string RegexUnescape(std::string_view text);

}  // namespace Engine::Text
