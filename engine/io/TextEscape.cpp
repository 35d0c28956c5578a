/*
 * Undoes two kinds of escaping: backslash escapes as used in regular expressions, and percent
 * escapes. RegexUnescape is strict and throws FormatException on a broken escape, while
 * PercentDecode leaves one as it stands. They also differ in what a number means: a code point,
 * written out as UTF-8, for the backslash forms, but a single raw byte for the percent form.
 */
#include "engine/io/TextEscape.h"

#include "engine/io/IOError.h"
#include "engine/io/TextCulture.h"
#include "engine/io/TextEncoding.h"

namespace Engine::Text
{

namespace
{
int Hex(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    return -1;
}

// Needs exactly `digits` hex digits at i and leaves i after them; "4F" gives 4 * 16 + 15 = 79. The
// length is checked first, so the loop can't read past the end.
char32_t ReadHex(std::string_view text, size_t& i, int digits)
{
    if (i + static_cast<size_t>(digits) > text.size())
    {
        throw FormatException("Insufficient hexadecimal digits.");
    }
    char32_t value = 0;
    for (int k = 0; k < digits; ++k)
    {
        const int d = Hex(text[i++]);
        if (d < 0)
        {
            throw FormatException("Insufficient hexadecimal digits.");
        }
        value = value * 16 + static_cast<char32_t>(d);
    }
    return value;
}
}  // namespace

std::string RegexUnescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size())
    {
        const char c = text[i++];
        if (c != '\\')
        {
            out += c;
            continue;
        }
        // Every escape needs a character after the backslash, so text[i] may be read below.
        if (i == text.size())
        {
            throw FormatException("Illegal \\ at end of pattern.");
        }
        const char e = text[i++];
        switch (e)
        {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'f':
                out += '\f';
                break;
            case 'v':
                out += '\v';
                break;
            case 'a':
                out += '\a';
                break;
            case 'e':
                out += '\x1B';
                break;
            case 'b':
                out += '\b';
                break;
            case 'x':
                // The two digits name a code point, not a byte: "\xE9" appends the two bytes C3
                // A9.
                AppendUtf8(out, ReadHex(text, i, 2));
                break;
            case 'u':
            {
                char32_t unit = ReadHex(text, i, 4);
                // A surrogate pair written as two escapes is one code point.
                if (unit >= 0xD800 && unit <= 0xDBFF && i + 6 <= text.size() && text[i] == '\\' &&
                    text[i + 1] == 'u')
                {
                    // A separate index: when the second escape is no low surrogate, i stays before
                    // it and the main loop decodes it by itself. The first one is then appended as
                    // U+FFFD.
                    size_t j = i + 2;
                    const char32_t low = ReadHex(text, j, 4);
                    if (low >= 0xDC00 && low <= 0xDFFF)
                    {
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                        i = j;
                    }
                }
                AppendUtf8(out, unit);
                break;
            }
            case 'c':
            {
                if (i == text.size())
                {
                    throw FormatException("Missing control character.");
                }
                // A letter (either case) or one of @[\]^_: the characters 0x40 above a control
                // character. Anything else names none ("\c1" is no "q").
                const char x = text[i];
                const char upper = x >= 'a' && x <= 'z' ? static_cast<char>(x - 'a' + 'A') : x;
                if (upper < '@' || upper > '_')
                {
                    throw FormatException("Unrecognized control character.");
                }
                ++i;
                // "\cA" and "\ca" both give 0x01, and "\c[" gives 0x5B - 0x40 = 0x1B.
                out += static_cast<char>(upper - '@');
                break;
            }
            default:
                if (e >= '0' && e <= '7')
                {
                    int value = e - '0';
                    // Takes at most two more octal digits, three in all: "\101" is 65, 'A', and in
                    // "\1012" the '2' is plain text.
                    for (int k = 0; k < 2 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++k)
                    {
                        value = value * 8 + (text[i++] - '0');
                    }
                    // Three digits reach 511, so only the low eight bits are kept: "\777" becomes
                    // 255, U+00FF.
                    AppendUtf8(out, static_cast<char32_t>(value & 0xFF));
                }
                else
                {
                    // A letter after the backslash that names no escape is a mistake in the text
                    // ("\q"), not the letter; any other character stands for itself, whole.
                    size_t end = i - 1;
                    // e is just the first byte of what may be a longer character, so decoding
                    // starts again at i - 1. "\é" throws because é is a letter, while "\€" copies
                    // all three bytes of the sign.
                    const char32_t escaped = NextCodePoint(text, end);
                    if (IsLetter(escaped))
                    {
                        throw FormatException("Unrecognized escape sequence \\" +
                                              std::string(text.substr(i - 1, end - (i - 1))) + ".");
                    }
                    out.append(text.substr(i - 1, end - (i - 1)));
                    i = end;
                }
                break;
        }
    }
    return out;
}

// Decodes in one pass, so "%2541" gives "%41" and not "A". '+' is left alone. The bytes aren't
// checked as UTF-8: "%C3%A9" joins into é, but "%FF" yields a byte that is no valid text.
std::string PercentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Both digits must be present and valid, or the '%' is kept: "100%" and "%zz" come out
        // unchanged.
        if (text[i] == '%' && i + 2 < text.size() && Hex(text[i + 1]) >= 0 && Hex(text[i + 2]) >= 0)
        {
            out += static_cast<char>(Hex(text[i + 1]) * 16 + Hex(text[i + 2]));
            // With the loop's own step this passes all three characters of the escape.
            i += 2;
        }
        else
        {
            out += text[i];
        }
    }
    return out;
}

}  // namespace Engine::Text
