#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/io/Culture.h"

namespace Engine::Number
{

// Invariant shortest round-trip text: 0.1f -> "0.1", 1.0f -> "1", 1e20f -> "1E+20", NaN -> "NaN",
// infinities -> "Infinity" / "-Infinity". The digits are written plainly while the decimal exponent
// is below the type's precision (7 for float, 15 for double, or the digit count when larger) and
// not below -4; otherwise in "1.5E+07" / "1E-05" form: 1e6f -> "1000000", 1e7f -> "1E+07",
// 0.0001 -> "0.0001".
std::string ToString(float value);
std::string ToString(double value);

// Formats with a standard or custom numeric format:
//  "F<n>"  fixed, n decimals (default 2)                  1234.5 "F2" -> "1234.50"
//  "N<n>"  grouped, n decimals (default 2)                1234.5 "N0" -> "1,235"
//  custom  '0' (digit), '#' (optional digit), ',' (grouping in the integer part), '.' (decimal point):
//          "0.00", "#.##", "#,##0.0"
// Rounding is half away from zero on the exact value. A result that rounds to zero has no minus sign.
// "" formats as ToString. The culture gives the decimal and group separators and the minus sign.
std::string Format(double value, std::string_view format,
                   const CultureInfo& culture = CultureInfo::InvariantCulture());
std::string Format(int64_t value, std::string_view format,
                   const CultureInfo& culture = CultureInfo::InvariantCulture());

// Parses a number written in the culture: surrounding white space, an optional sign, digits with
// optional group separators before the decimal separator, an optional exponent; "NaN" and
// "Infinity" too. nullopt for anything else (no partial parses). A number too small for a double
// reads as (signed) zero, one too large for it is nullopt.
std::optional<double> TryParseDouble(std::string_view text,
                                     const CultureInfo& culture = CultureInfo::InvariantCulture());
std::optional<float> TryParseFloat(std::string_view text,
                                   const CultureInfo& culture = CultureInfo::InvariantCulture());
// Integers: optional sign and digits only (no separators); nullopt when out of range.
std::optional<int32_t> TryParseInt(std::string_view text);
std::optional<int64_t> TryParseInt64(std::string_view text);

}  // namespace Engine::Number
