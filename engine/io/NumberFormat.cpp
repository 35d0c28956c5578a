/*
 * Writes floating-point and 64-bit integer values as text and reads such text back, building on
 * std::to_chars and std::from_chars so that the process locale plays no part. Without a format, a
 * value goes through its shortest round-trip digits; with one, a callback supplies the rounded
 * digits of the magnitude, and the shared pattern code adds sign, padding and the culture's
 * separators. Parsing goes the other way: the culture's signs and separators are rewritten into
 * one plain ASCII form, which from_chars then has to consume to its end. The helpers hold no
 * state, and a text that cannot be read gives an empty optional rather than an exception.
 */
#include "engine/io/NumberFormat.h"

#include "engine/io/FloatConvert.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace Engine::Number
{

namespace
{

// Drops spaces, tabs, carriage returns and line feeds at both ends; other Unicode spaces stay and
// make the parsers refuse the text. The result views the caller's characters, so it lives no
// longer than they do.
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

// The general form of a finite value from its shortest round-trip digits: plain digits while the
// decimal exponent is below the type's precision (or the digit count, when that is larger) and not
// below -4, otherwise one digit, the rest after the point and "E+XX"/"E-XX" (two digits at least):
// 1e14 -> "100000000000000", 1e15 -> "1E+15", 0.0001 -> "0.0001", 0.00001 -> "1E-05".
template <class T>
std::string GeneralText(T value, int precision)
{
    // Zero is answered first, and signbit is needed because -0.0 == 0 holds: negative zero comes
    // out as "-0".
    if (value == 0)
    {
        return std::signbit(value) ? "-0" : "0";
    }
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view text(buffer, static_cast<size_t>(written.ptr - buffer));  // "-d.ddde+XX"
    std::string out;
    if (text.front() == '-')
    {
        out += '-';
        text.remove_prefix(1);
    }
    // A single digit is written without a point ("1e+15"), which puts 'e' at index 1; otherwise
    // the digits after the point run from index 2 up to 'e'.
    const size_t e = text.find('e');
    std::string digits(1, text[0]);
    if (e > 1)
    {
        digits.append(text.substr(2, e - 2));
    }
    const bool negativeExponent = text[e + 1] == '-';
    int exponent = 0;
    // Reading starts after the exponent's sign, because from_chars refuses a leading '+'.
    std::from_chars(text.data() + e + 2, text.data() + text.size(), exponent);
    if (negativeExponent)
    {
        exponent = -exponent;
    }
    const int scale = exponent + 1;  // digits before the point
    const int digitCount = static_cast<int>(digits.size());
    // Taking the larger of the two bounds keeps a value whose digits are all significant in plain
    // form: the float 16777216 has 8 digits and scale 8, so it is written out in full although its
    // precision is 7.
    if (scale > std::max(digitCount, precision) || scale < -3)
    {
        out += digits[0];
        if (digitCount > 1)
        {
            out += '.';
            out.append(digits, 1);
        }
        out += exponent < 0 ? "E-" : "E+";
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10)
        {
            out += '0';
        }
        out += std::to_string(magnitude);
    }
    else if (scale > 0)
    {
        // Digits "12345" with scale 3 give "123.45"; in the other branch "12" with scale 4 is
        // filled up with zeros to "1200".
        if (digitCount > scale)
        {
            out.append(digits, 0, static_cast<size_t>(scale));
            out += '.';
            out.append(digits, static_cast<size_t>(scale));
        }
        else
        {
            out += digits;
            out.append(static_cast<size_t>(scale - digitCount), '0');
        }
    }
    else
    {
        out += "0.";
        // Scale -3, as for 0.0001, puts three zeros between the point and the first digit.
        out.append(static_cast<size_t>(-scale), '0');
        out += digits;
    }
    return out;
}

// TryParseDouble accepts these exact spellings, so a non-finite value survives being written and
// read back.
std::string NonFinite(double value)
{
    if (std::isnan(value))
    {
        return "NaN";
    }
    return value > 0 ? "Infinity" : "-Infinity";
}

// The digits of |value| rounded half away from zero to `decimals` places: integer part and fraction.
void RoundedDigits(double value, int decimals, std::string& integerPart, std::string& fraction)
{
    // Print well past the rounding position: the extra digits decide the rounding exactly enough for
    // any double (a tie is only reported for values that are exact ties).
    const int extra = 30;
    // to_chars, unlike printf, always writes a '.' whatever the process's locale.
    std::vector<char> buffer(static_cast<size_t>(decimals + extra + 320));
    // The stored binary value is what gets rounded, not the decimal it was typed as: 2.675 is held
    // slightly below that, so two places give 2.67, while 0.125 is an exact tie and gives 0.13.
    // The buffer has room for the 309 integer digits of the largest double besides the requested
    // places.
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                       std::chars_format::fixed, decimals + extra);
    std::string text(buffer.data(), written.ptr);
    const size_t dot = text.find('.');
    // The point is taken out so that a carry can run from the fraction into the integer part
    // without a special case.
    std::string digits = text.substr(0, dot) + text.substr(dot + 1, static_cast<size_t>(decimals));
    const char next = text[dot + 1 + static_cast<size_t>(decimals)];
    if (next >= '5')
    {
        // Adds one to the last kept digit and carries through nines. For 9.96 at one place the
        // digits "99" become "00", and the inserted '1' makes them "100", which is split into "10"
        // and "0".
        size_t i = digits.size();
        while (i > 0)
        {
            --i;
            if (digits[i] == '9')
            {
                digits[i] = '0';
            }
            else
            {
                ++digits[i];
                break;
            }
            if (i == 0)
            {
                digits.insert(digits.begin(), '1');
                break;
            }
        }
    }
    // The split counts from the right, since a carry may have made the integer part one digit
    // longer.
    integerPart = digits.substr(0, digits.size() - static_cast<size_t>(decimals));
    fraction = digits.substr(digits.size() - static_cast<size_t>(decimals));
}

// Puts a separator wherever a multiple of three digits is still to come, so "1234567" becomes
// "1,234,567" with a comma and no separator ever ends the text.
std::string Group(const std::string& integerPart, const std::string& separator)
{
    std::string out;
    const size_t n = integerPart.size();
    for (size_t i = 0; i < n; ++i)
    {
        out += integerPart[i];
        const size_t remaining = n - i - 1;
        if (remaining > 0 && remaining % 3 == 0)
        {
            out += separator;
        }
    }
    return out;
}

// An empty string counts as zero, which FormatCustom relies on when a pattern leaves no fraction
// digits.
bool AllZero(const std::string& a, const std::string& b)
{
    return a.find_first_not_of('0') == std::string::npos && b.find_first_not_of('0') == std::string::npos;
}

// The decimal separator is written only with a fraction behind it, so zero decimals leave no
// trailing point.
std::string Assemble(bool negative, const std::string& integerPart, const std::string& fraction,
                     const CultureInfo& culture)
{
    std::string out;
    if (negative)
    {
        out += culture.NegativeSign();
    }
    out += integerPart;
    if (!fraction.empty())
    {
        out += culture.NumberDecimalSeparator();
        out += fraction;
    }
    return out;
}

// Reads the number after a format letter. It must fill the rest of the format and lie in 0 to 99;
// otherwise there is no value and FormatDigits goes on to treat the whole format as a custom
// pattern.
std::optional<int> Precision(std::string_view digits, int defaultValue)
{
    if (digits.empty())
    {
        return defaultValue;
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size() || value < 0 || value > 99)
    {
        return std::nullopt;
    }
    return value;
}

// `round(decimals, integerPart, fraction)` gives the digits of the value's magnitude rounded to
// `decimals` places; `signBit` is its sign.
template <class Round>
std::string FormatCustom(bool signBit, Round&& round, std::string_view format, const CultureInfo& culture)
{
    const size_t dot = format.find('.');
    const std::string_view intPattern = format.substr(0, dot);
    const std::string_view fracPattern =
        dot == std::string_view::npos ? std::string_view() : format.substr(dot + 1);
    // Only '0', '#', ',' and the first '.' shape the result; other characters of the pattern are
    // passed over and not copied to the output.
    size_t minInt = 0;
    bool grouping = false;
    for (char c : intPattern)
    {
        minInt += c == '0';
        grouping |= c == ',';
    }
    int minFrac = 0;
    int maxFrac = 0;
    for (char c : fracPattern)
    {
        if (c == '0')
        {
            ++minFrac;
            ++maxFrac;
        }
        else if (c == '#')
        {
            ++maxFrac;
        }
    }
    std::string integerPart, fraction;
    // Rounding goes to the most places the pattern allows, and zeros beyond the required ones are
    // then cut: 1.5 with "0.0##" is first "500" after the point, then "5".
    round(maxFrac, integerPart, fraction);
    while (static_cast<int>(fraction.size()) > minFrac && fraction.back() == '0')
    {
        fraction.pop_back();
    }
    // The sign is settled after rounding, so -0.001 with "0.00" gives "0.00" and not "-0.00".
    const bool negative = signBit && !AllZero(integerPart, fraction);
    // Leading zeros go first, and the pattern's own zeros put back what it demands: 0.5 with
    // "#.##" gives ".5", 7 with "000" gives "007", and zero with "#" gives an empty text.
    integerPart.erase(0, std::min(integerPart.find_first_not_of('0'), integerPart.size()));
    if (integerPart.size() < minInt)
    {
        integerPart.insert(0, minInt - integerPart.size(), '0');
    }
    // Grouping comes after the padding so that padded zeros are grouped too: 7 with "0,000" gives
    // "0,007" where the separator is a comma.
    if (grouping)
    {
        integerPart = Group(integerPart, culture.NumberGroupSeparator());
    }
    return Assemble(negative, integerPart, fraction, culture);
}

// Looks at the first character, so the format must not be empty; both Format overloads return
// before calling this when it is. A letter without a number means two decimals.
template <class Round>
std::string FormatDigits(bool signBit, Round&& round, std::string_view format, const CultureInfo& culture)
{
    const char kind = format.front();
    if (kind == 'F' || kind == 'f' || kind == 'N' || kind == 'n')
    {
        if (auto decimals = Precision(format.substr(1), 2))
        {
            std::string integerPart, fraction;
            round(*decimals, integerPart, fraction);
            const bool negative = signBit && !AllZero(integerPart, fraction);
            if (kind == 'N' || kind == 'n')
            {
                integerPart = Group(integerPart, culture.NumberGroupSeparator());
            }
            return Assemble(negative, integerPart, fraction, culture);
        }
    }
    return FormatCustom(signBit, round, format, culture);
}

// Whether a plain number ("digits[.digits][e[+-]digits]") that lies past the double range is past
// its large end (rather than below its smallest step): where its first non-zero digit stands.
bool PastRangeIsLarge(std::string_view number)
{
    // The caller passes its canonical text, with a lower-case 'e' and '.' as the point, whatever
    // the culture uses.
    const size_t e = number.find('e');
    const std::string_view mantissa = number.substr(0, e);
    const size_t dot = mantissa.find('.');
    const size_t first = mantissa.find_first_not_of("0.");
    if (first == std::string_view::npos)
    {
        return false;
    }
    // The power of ten of the first non-zero digit, from the mantissa alone.
    const int64_t integerDigits = static_cast<int64_t>(dot == std::string_view::npos ? mantissa.size() : dot);
    // The point itself takes up an index, so it is subtracted for a digit behind it. In "0.001"
    // the digit 1 has index 4 and position 3, which gives the power -3.
    const int64_t position = static_cast<int64_t>(first) - (dot != std::string_view::npos && first > dot);
    int64_t power = integerDigits - 1 - position;
    if (e != std::string_view::npos)
    {
        std::string_view exponent = number.substr(e + 1);
        const bool negativeExponent = !exponent.empty() && exponent.front() == '-';
        if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+'))
        {
            exponent.remove_prefix(1);
        }
        // An exponent past a trillion decides alone, whatever the mantissa's length.
        int64_t magnitude = 0;
        // A failed conversion means the exponent overflows int64_t, so its sign settles the
        // answer. The bound also keeps the addition below from overflowing.
        if (std::from_chars(exponent.data(), exponent.data() + exponent.size(), magnitude).ec !=
                std::errc() ||
            magnitude > 1'000'000'000'000)
        {
            return !negativeExponent;
        }
        power += negativeExponent ? -magnitude : magnitude;
    }
    // Comparing with zero is enough because the number is already known to be out of range, which
    // puts its power far from zero on one side or the other.
    return power > 0;
}

}  // namespace

// Stays in float throughout: widened to double first, 0.1f would show the digits of its nearest
// double instead of "0.1".
std::string ToString(float value)
{
    if (!std::isfinite(value))
    {
        return NonFinite(value);
    }
    return GeneralText(value, 7);
}

std::string ToString(double value)
{
    if (!std::isfinite(value))
    {
        return NonFinite(value);
    }
    return GeneralText(value, 15);
}

std::string Format(double value, std::string_view format, const CultureInfo& culture)
{
    if (format.empty())
    {
        return ToString(value);
    }
    // RoundedDigits looks for a decimal point, which the text of an infinity or NaN doesn't have,
    // so these leave here whatever the format.
    if (!std::isfinite(value))
    {
        return NonFinite(value);
    }
    return FormatDigits(
        std::signbit(value),
        [value](int decimals, std::string& integerPart, std::string& fraction)
        { RoundedDigits(value, decimals, integerPart, fraction); },
        format, culture);
}

// The magnitude is negated in unsigned arithmetic because the smallest int64_t has no positive
// counterpart: it becomes 9223372036854775808 without overflow.
std::string Format(int64_t value, std::string_view format, const CultureInfo& culture)
{
    if (format.empty())
    {
        return std::to_string(value);
    }
    // The integer's own digits: past 2^53 a double would no longer hold them all.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return FormatDigits(
        value < 0,
        [magnitude](int decimals, std::string& integerPart, std::string& fraction)
        {
            // An integer needs no rounding; its fraction is just the requested number of zeros.
            integerPart = std::to_string(magnitude);
            fraction.assign(static_cast<size_t>(decimals), '0');
        },
        format, culture);
}

std::optional<double> TryParseDouble(std::string_view text, const CultureInfo& culture)
{
    text = Trim(text);
    std::string canonical;
    bool negative = false;
    // The culture's sign is tried before the ASCII ones and may be several bytes long. Every text
    // starts with an empty sign, hence the second test.
    if (text.starts_with(culture.NegativeSign()) && !culture.NegativeSign().empty())
    {
        negative = true;
        text.remove_prefix(culture.NegativeSign().size());
    }
    else if (!text.empty() && (text.front() == '-' || text.front() == '+'))
    {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text == "NaN")
    {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (text == "Infinity" || text == "\xE2\x88\x9E")
    {
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    const std::string& decimal = culture.NumberDecimalSeparator();
    const std::string& group = culture.NumberGroupSeparator();
    bool seenDecimal = false;
    bool seenDigit = false;
    size_t i = 0;
    // Rewrites the text for from_chars: with ',' as decimal and '.' as group separator, "1.234,5"
    // becomes "1234.5". The decimal separator is tested before the group separator, so it wins if
    // both are the same.
    while (i < text.size())
    {
        const char c = text[i];
        if (c >= '0' && c <= '9')
        {
            canonical += c;
            seenDigit = true;
            ++i;
        }
        else if (!seenDecimal && !decimal.empty() && text.substr(i).starts_with(decimal))
        {
            canonical += '.';
            seenDecimal = true;
            i += decimal.size();
        }
        else if (!seenDecimal && seenDigit && !group.empty() && text.substr(i).starts_with(group))
        {
            i += group.size();
        }
        else if ((c == 'e' || c == 'E') && seenDigit)
        {
            canonical += 'e';
            ++i;
            if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            {
                canonical += text[i++];
            }
            const size_t start = i;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            {
                canonical += text[i++];
            }
            // An exponent needs at least one digit and must end the text, so "1e" and "1e5x" are
            // refused.
            if (i == start || i != text.size())
            {
                return std::nullopt;
            }
        }
        else
        {
            return std::nullopt;
        }
    }
    if (!seenDigit)
    {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
    // from_chars reports the same error for too large and too small. Only the small side is
    // accepted; "1e400" gives no value instead of infinity.
    if (ec == std::errc::result_out_of_range && end == canonical.data() + canonical.size() &&
        !PastRangeIsLarge(canonical))
    {
        value = 0.0;  // below the smallest double: it rounds to zero ("1e-400")
    }
    else if (ec != std::errc() || end != canonical.data() + canonical.size())
    {
        return std::nullopt;
    }
    // Negating at the end keeps the sign of zero, so "-0" gives negative zero.
    return negative ? -value : value;
}

// The text is judged by the range of double; a value that fits there but not in a float is left to
// ToFloat.
std::optional<float> TryParseFloat(std::string_view text, const CultureInfo& culture)
{
    auto value = TryParseDouble(text, culture);
    if (!value)
    {
        return std::nullopt;
    }
    return ToFloat(*value);
}

// Takes no culture: the sign is ASCII, and separators, a fraction or an exponent make the text
// unreadable.
std::optional<int64_t> TryParseInt64(std::string_view text)
{
    text = Trim(text);
    // from_chars takes '-' but not '+', so a plus is removed by hand.
    if (!text.empty() && text.front() == '+')
    {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
        {
            return std::nullopt;  // a second sign, which from_chars would take
        }
    }
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Characters left over and values past the int64_t range are both refused, never cut short or
    // clamped.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    {
        return std::nullopt;
    }
    return value;
}

std::optional<int32_t> TryParseInt(std::string_view text)
{
    auto value = TryParseInt64(text);
    // The range is checked before narrowing, so "2147483648" gives no value rather than a wrapped
    // negative one.
    if (!value || *value < std::numeric_limits<int32_t>::min() ||
        *value > std::numeric_limits<int32_t>::max())
    {
        return std::nullopt;
    }
    return static_cast<int32_t>(*value);
}

}  // namespace Engine::Number
