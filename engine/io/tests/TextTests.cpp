/*
 * Pins down how numbers, cultures, UTF-8 text, version strings, regex escapes and pooled lists
 * behave. Apart from a few single checks, the tests walk tables of input and expected output, and
 * most stream the input into the failure message so that a failing row names itself. Two
 * process-wide settings change on the way, the C locale and the current culture; the test that
 * changes one also puts it back, since the change would otherwise carry over into later tests.
 * Expected non-ASCII strings are spelled as UTF-8 byte escapes, so they do not depend on how the
 * source file is encoded.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/io/NumberFormat.h"
#include "engine/io/TextCulture.h"
#include "engine/io/TextEncoding.h"

using Engine::CultureInfo;

TEST(Numbers, InvariantShortestText)
{
    struct Case
    {
        // Held as float on purpose: widened to double, 0.1f would read 0.10000000149011612 instead
        // of 0.1.
        float value;
        const char* text;
    };
    // The expected text has the fewest digits that still read back as the same float. 123456789 is
    // no float value; the nearest one is 123456792, and eight digits, 12345679, are enough to name
    // it. That number needs nine places, more than its eight digits, so it takes the exponent
    // form, while 16777216 has eight digits for eight places and stays plain. Negative zero keeps
    // its sign.
    const Case cases[] = {
        {0.1f, "0.1"},
        {1.0f, "1"},
        {-2.5f, "-2.5"},
        {1e20f, "1E+20"},
        {123456.7f, "123456.7"},
        {NAN, "NaN"},
        {INFINITY, "Infinity"},
        {-INFINITY, "-Infinity"},
        // Plain digits up to the precision (or the digit count), from 1e-4 up; else the exponent form.
        {1e6f, "1000000"},
        {1e7f, "1E+07"},
        {16777216.0f, "16777216"},
        {123456789.0f, "1.2345679E+08"},
        {0.0001f, "0.0001"},
        {1e-5f, "1E-05"},
        {-1.5e-7f, "-1.5E-07"},
        {3.4028235e38f, "3.4028235E+38"},
        {0.0f, "0"},
        {-0.0f, "-0"}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(Engine::Number::ToString(c.value), c.text) << c.text;
    }
    struct DoubleCase
    {
        double value;
        const char* text;
    };
    // The same rule with a precision of 15: 1e14 fills 15 places and stays plain, 1e15 needs 16
    // places for one digit and takes the exponent. 1234567890123456 also needs 16 places but has
    // 16 digits, so it is written out. The last two rows are the largest double and the smallest
    // one above zero.
    const DoubleCase doubles[] = {
        {0.1, "0.1"},
        {1e14, "100000000000000"},
        {1e15, "1E+15"},
        {1234567890123456.0, "1234567890123456"},
        {123456789012345678.0, "1.2345678901234568E+17"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {0.00001, "1E-05"},
        {1.7976931348623157e308, "1.7976931348623157E+308"},
        {5e-324, "5E-324"},
    };
    for (const auto& c : doubles)
    {
        EXPECT_EQ(Engine::Number::ToString(c.value), c.text) << c.text;
    }
}

TEST(Numbers, StandardAndCustomFormats)
{
    struct Case
    {
        double value;
        const char* format;
        const char* invariant;
        const char* german;
    };
    // A letter with a digit count fixes the number of decimals, and N also groups by thousands; F
    // alone gives two decimals here. In the patterns, 0 always writes a digit and # only a
    // significant one: "#.##" turns 0.5 into ".5" and drops the separator for 2.0, while "000"
    // pads 7 to "007". Rounding may lengthen the integer part, as 9.999 to "10.00", and happens
    // before grouping: 1234.5 becomes 1235, then "1,235".
    const Case cases[] = {
        {1234.5, "F2", "1234.50", "1234,50"},
        {1234.5, "N0", "1,235", "1.235"},
        {1234567.891, "N2", "1,234,567.89", "1.234.567,89"},
        {0.125, "F2", "0.13", "0,13"},   // exact tie: away from zero
        {2.675, "F2", "2.67", "2,67"},   // 2.67499999... below the tie
        {-0.001, "F2", "0.00", "0,00"},  // rounds to zero: no minus sign
        {-1.5, "F0", "-2", "-2"},
        {9.999, "F2", "10.00", "10,00"},
        {0.5, "N5", "0.50000", "0,50000"},
        {12.3456789, "N10", "12.3456789000", "12,3456789000"},
        {3.14159, "F1", "3.1", "3,1"},
        {3.14159, "0.00", "3.14", "3,14"},
        {0.5, "#.##", ".5", ",5"},
        {2.0, "#.##", "2", "2"},
        {1234.5, "#,##0.0", "1,234.5", "1.234,5"},
        {7.0, "000", "007", "007"},
        {1234.5, "F", "1234.50", "1234,50"},
    };
    const CultureInfo german("de-DE");
    // The culture passed decides the symbols; the process's own locale (here one that writes
    // decimals with a comma, where it is installed) changes nothing.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "de_DE.UTF-8"})
    {
        // setlocale returns null and leaves the locale alone when the name is not installed, so
        // that pass is skipped and not failed. "C" exists everywhere, so the table runs at least
        // once.
        if (std::setlocale(LC_ALL, locale) == nullptr)
        {
            continue;
        }
        for (const auto& c : cases)
        {
            EXPECT_EQ(Engine::Number::Format(c.value, c.format), c.invariant)
                << c.value << " " << c.format << " " << locale;
            EXPECT_EQ(Engine::Number::Format(c.value, c.format, german), c.german)
                << c.value << " " << c.format << " " << locale;
        }
        // The braces fix the argument type, so the integer path formats the value and not the
        // double one.
        EXPECT_EQ(Engine::Number::Format(int64_t{1234567}, "N0"), "1,234,567") << locale;
    }
    // previous is a string copy because the buffer behind setlocale's result may be overwritten by
    // the next call, and the loop above makes such calls.
    std::setlocale(LC_ALL, previous.c_str());

    // Integers keep every digit, also past what a double holds exactly (2^53).
    struct IntegerCase
    {
        int64_t value;
        const char* format;
        const char* invariant;
        const char* german;
    };
    // 9007199254740993 is 2^53 + 1, which a double would round to an even last digit, 992. The
    // magnitude of INT64_MIN, 9223372036854775808, is one more than INT64_MAX, so simply negating
    // the value before writing its digits would overflow. Decimals are filled with zeros where the
    // format demands them and left out for "0.##".
    const IntegerCase integers[] = {
        {9007199254740993, "N0", "9,007,199,254,740,993", "9.007.199.254.740.993"},
        {INT64_MAX, "F0", "9223372036854775807", "9223372036854775807"},
        {INT64_MIN, "N2", "-9,223,372,036,854,775,808.00", "-9.223.372.036.854.775.808,00"},
        {-1234567890123456789, "#,##0.0", "-1,234,567,890,123,456,789.0", "-1.234.567.890.123.456.789,0"},
        {-5, "F1", "-5.0", "-5,0"},
        {0, "0.##", "0", "0"},
    };
    for (const auto& c : integers)
    {
        EXPECT_EQ(Engine::Number::Format(c.value, c.format), c.invariant) << c.value << " " << c.format;
        EXPECT_EQ(Engine::Number::Format(c.value, c.format, german), c.german) << c.value << " " << c.format;
    }
}

TEST(Numbers, Parsing)
{
    struct Case
    {
        const char* text;
        // An empty optional means that the text is refused under that culture.
        std::optional<double> invariant;
        std::optional<double> german;
    };
    // Group separators are skipped without checking that they stand three digits apart, so "1,5"
    // is 15 in the invariant culture. They are refused after the decimal separator, as in the
    // German reading of "1,234.5", and before the first digit, as in the invariant ",5". Skipping
    // them also moves the scale: "4.9e-324" read as German is 49e-324, hence 4.9e-323. An exponent
    // too long for an integer type still gives zero when negative and a refusal when positive.
    const Case cases[] = {
        {"1.5", 1.5, 15.0},  // in German '.' groups
        {"1,5", 15.0, 1.5},
        {" -2.25 ", -2.25, -225.0},
        {"1,234.5", 1234.5, std::nullopt},
        {"1e3", 1000.0, 1000.0},
        {"+4", 4.0, 4.0},
        {"", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"1.2.3", std::nullopt, 123.0},
        {"1e", std::nullopt, std::nullopt},
        {"5x", std::nullopt, std::nullopt},
        {",5", std::nullopt, 0.5},
        // Past the double range: too small rounds to zero, too large is refused.
        {"1e-400", 0.0, 0.0},
        {"-2e-324", -0.0, -0.0},
        {"0.000001e-320", 0.0, 1e-320},  // in German '.' groups
        {"100000e-330", 0.0, 0.0},
        {"1e-99999999999999999999", 0.0, 0.0},
        {"4.9e-324", 4.9e-324, 4.9e-323},
        {"1e400", std::nullopt, std::nullopt},
        {"0.001e312", std::nullopt, std::nullopt},
        {"1e99999999999999999999", std::nullopt, std::nullopt},
    };
    const CultureInfo german("de-DE");
    for (const auto& c : cases)
    {
        // Zeros of either sign compare equal, so the -0.0 rows check the magnitude and not the
        // sign.
        EXPECT_EQ(Engine::Number::TryParseDouble(c.text), c.invariant) << c.text;
        EXPECT_EQ(Engine::Number::TryParseDouble(c.text, german), c.german) << c.text;
    }
    // NaN is unequal even to itself, so it cannot be a row of the table compared with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(*Engine::Number::TryParseDouble("NaN")));
    EXPECT_EQ(Engine::Number::TryParseFloat("0.1"), 0.1f);
    EXPECT_EQ(Engine::Number::TryParseInt("-42"), -42);
    // One more than the largest 32-bit value: refused, not wrapped to a negative number. The
    // 64-bit parser below accepts the same text.
    EXPECT_EQ(Engine::Number::TryParseInt("2147483648"), std::nullopt);
    EXPECT_EQ(Engine::Number::TryParseInt("4.0"), std::nullopt);
    EXPECT_EQ(Engine::Number::TryParseInt("+42"), 42);
    // Only one sign is allowed. Dropping the plus and handing the rest to a parser that takes its
    // own minus would wrongly give -42.
    EXPECT_EQ(Engine::Number::TryParseInt("+-42"), std::nullopt);
    EXPECT_EQ(Engine::Number::TryParseInt64("+-2147483648"), std::nullopt);
    EXPECT_EQ(Engine::Number::TryParseInt64("2147483648"), 2147483648LL);
}

TEST(Cultures, SymbolsFromIcu)
{
    EXPECT_EQ(CultureInfo::InvariantCulture().NumberDecimalSeparator(), ".");
    EXPECT_EQ(CultureInfo("en-US").NumberGroupSeparator(), ",");
    EXPECT_EQ(CultureInfo("de-DE").NumberDecimalSeparator(), ",");
    // Relies on en-US being the current culture on entry, so a test that sets another one has to
    // set this one back, as the end of this test does.
    EXPECT_EQ(CultureInfo::CurrentCulture().Name(), "en-US");
    CultureInfo::SetCurrentCulture("fr-FR");
    EXPECT_EQ(CultureInfo::CurrentCulture().NumberDecimalSeparator(), ",");
    CultureInfo::SetCurrentCulture("en-US");
}

TEST(TextCulture, CasingNormalizationCategories)
{
    // The literal is split because a hex escape swallows the hex digits that follow it: "\x9Fe"
    // would be one escape too large for a char. The sharp s becomes two letters in upper case, so
    // a result can have more characters than its source and cannot be produced letter by letter in
    // place.
    EXPECT_EQ(Engine::Text::ToUpper("stra\xC3\x9F"
                                    "e",
                                    CultureInfo("de-DE")),
              "STRASSE");
    // Turkish pairs the dotted i with a dotted capital, U+0130. The invariant call below must give
    // plain "I" for the same input, which matters for identifiers and keys.
    EXPECT_EQ(Engine::Text::ToUpper("i", CultureInfo("tr-TR")), "\xC4\xB0");  // dotted capital I
    EXPECT_EQ(Engine::Text::ToUpperInvariant("i"), "I");
    EXPECT_EQ(Engine::Text::ToLowerInvariant("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");

    // Two spellings of one character: U+00E9 alone, or e followed by U+0301. Their bytes differ,
    // so a plain string comparison calls them unequal until both are brought to the same form.
    const std::string composed = "\xC3\xA9";     // é
    const std::string decomposed = "e\xCC\x81";  // e + combining acute
    EXPECT_EQ(Engine::Text::NormalizeNFD(composed), decomposed);
    EXPECT_EQ(Engine::Text::NormalizeNFC(decomposed), composed);

    // These predicates take a whole code point, not a UTF-8 byte.
    EXPECT_TRUE(Engine::Text::IsNonSpacingMark(0x0301));
    EXPECT_FALSE(Engine::Text::IsNonSpacingMark('e'));
    EXPECT_TRUE(Engine::Text::IsLetter(U'\u00E9'));
    EXPECT_TRUE(Engine::Text::IsLetter(U'\u4E2D'));
    EXPECT_FALSE(Engine::Text::IsLetter('1'));
    EXPECT_TRUE(Engine::Text::IsDigit('7'));
    EXPECT_TRUE(Engine::Text::IsDigit(U'\u0663'));   // Arabic-Indic three
    EXPECT_FALSE(Engine::Text::IsDigit(U'\u00BD'));  // one half is a number, not a digit

    // The order follows the language, not the bytes: 'B' is 0x42 and 'a' is 0x61, so a byte
    // comparison would put "Banana" first. The fourth argument set to true ignores case.
    EXPECT_LT(Engine::Text::Compare("apple", "Banana", CultureInfo("en-US")), 0);
    EXPECT_EQ(Engine::Text::Compare("abc", "ABC", CultureInfo("en-US"), true), 0);
    EXPECT_NE(Engine::Text::Compare("abc", "ABC", CultureInfo("en-US")), 0);
}

TEST(TextEncoding, Utf8DecodingAndValidation)
{
    struct Case
    {
        std::string bytes;
        std::string text;
    };
    // A byte that belongs to no well-formed sequence gives its own replacement character, EF BF
    // BD: C0 AF yields two, ED A0 80 three and E2 82 two, not one for the group. A leading byte
    // order mark, EF BB BF, is removed from the result.
    const Case cases[] = {
        {"\xEF\xBB\xBFplain", "plain"},
        {"ok \xE2\x82\xAC", "ok \xE2\x82\xAC"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // truncated
        {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},                          // a real replacement character stays
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Engine::Text::DecodeUtf8(std::string_view(c.bytes)), c.text);
    }
    EXPECT_TRUE(Engine::Text::IsValidUtf8("\xF0\x9F\x98\x80"));
    // F5 80 80 80 would encode 0x140000, past the last code point 0x10FFFF, although its lead and
    // continuation bytes have the usual shape.
    EXPECT_FALSE(Engine::Text::IsValidUtf8("\xF5\x80\x80\x80"));
}

// Validation skips ASCII a word at a time: a sequence is judged the same wherever it falls
// against those words, also cut off by the end of the text.
TEST(TextEncoding, Utf8SequencesAtEveryOffsetOfAsciiText)
{
    struct Case
    {
        std::string sequence;
        bool valid;
        std::string decoded;
    };
    const Case cases[] = {
        {"\xE2\x82\xAC", true, "\xE2\x82\xAC"},
        {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
        {"\xFF", false, "\xEF\xBF\xBD"},
        {"\xE2\x82", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases)
    {
        // With 8-byte words, 0 to 17 bytes in front place the sequence at each position within a
        // word, across a word boundary and behind two full words.
        for (std::size_t before = 0; before <= 17; ++before)
        {
            // Nothing behind makes the sequence end the text, one byte leaves a short tail, and
            // nine bytes are more than a full 8-byte word.
            for (std::size_t after : {std::size_t{0}, std::size_t{1}, std::size_t{9}})
            {
                // 'b' is no continuation byte, so the cut-off E2 82 stays incomplete whatever
                // follows it.
                const std::string text = std::string(before, 'a') + c.sequence + std::string(after, 'b');
                SCOPED_TRACE(testing::Message() << before << " + " << c.sequence.size() << " + " << after);
                EXPECT_EQ(Engine::Text::IsValidUtf8(text), c.valid);
                EXPECT_EQ(Engine::Text::DecodeUtf8(std::string_view(text)),
                          std::string(before, 'a') + c.decoded + std::string(after, 'b'));
            }
        }
    }
    EXPECT_TRUE(Engine::Text::IsValidUtf8(std::string(1000, 'x')));
    EXPECT_TRUE(Engine::Text::IsValidUtf8(""));
}

#include "engine/io/IOError.h"
#include "engine/io/ListPool.h"
#include "engine/io/TextEscape.h"
#include "engine/io/Version.h"

TEST(Versions, PartsAndAbsentParts)
{
    struct Case
    {
        const char* text;
        bool ok;
    };
    // Two to four numeric parts are accepted, with spaces around the whole text; an empty part, a
    // sign or a fifth part is refused.
    const Case cases[] = {{"1.2", true},        {"1.2.3", true}, {"1.2.3.4", true}, {"1", false},
                          {"1.2.3.4.5", false}, {"1..2", false}, {"a.b", false},    {"1.-2", false},
                          {"", false},          {" 2.0 ", true}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(Engine::Version::TryParse(c.text).has_value(), c.ok) << c.text;
    }
    const auto v12 = Engine::Version::Parse("1.2");
    const auto v120 = Engine::Version::Parse("1.2.0");
    EXPECT_NE(v12, v120);  // an absent part equals only an absent part
    // An absent part sorts below zero, so 1.2 comes before 1.2.0.
    EXPECT_LT(v12, v120);
    EXPECT_EQ(v12, Engine::Version::Parse("1.2"));
    EXPECT_LT(Engine::Version::Parse("1.10"), Engine::Version::Parse("2.1"));
    // Parts compare as numbers from the left: 10 is above 9, so the later nines no longer count.
    // As text, "1.10" would sort before "1.9".
    EXPECT_GT(Engine::Version::Parse("1.10"), Engine::Version::Parse("1.9.9.9"));
    EXPECT_EQ(Engine::Version::Parse("1.2.3.4").ToString(), "1.2.3.4");
    EXPECT_EQ(v12.ToString(), "1.2");
    EXPECT_THROW(Engine::Version::Parse("x"), Engine::FormatException);
}

TEST(TextEscape, RegexUnescape)
{
    struct Case
    {
        const char* escaped;
        const char* text;
    };
    const Case cases[] = {
        {R"(a\nb)", "a\nb"},
        {R"(\"quoted\")", "\"quoted\""},
        {R"(\\)", "\\"},
        {R"(\t\r)", "\t\r"},
        {R"(\x41)", "A"},
        {R"(\u00e9)", "\xC3\xA9"},
        {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
        {R"(\101)", "A"},
        {R"(\cA)", "\x01"},
        {R"(\{0\})", "{0}"},
        {"plain", "plain"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Engine::Text::RegexUnescape(c.escaped), c.text) << c.escaped;
    }
    // A backslash at the end has nothing to escape, and \x needs two hex digits, so both are
    // errors and not literal text.
    EXPECT_THROW(Engine::Text::RegexUnescape("abc\\"), Engine::FormatException);
    EXPECT_THROW(Engine::Text::RegexUnescape(R"(\x4)"), Engine::FormatException);
    // An escaped letter that names no escape is refused, not read as the letter; other escaped
    // characters stand for themselves.
    for (const char* unknown : {R"(\q)", R"(a\Zb)", R"(\p{L})", "\\\xC3\xA9"})
    {
        EXPECT_THROW(Engine::Text::RegexUnescape(unknown), Engine::FormatException) << unknown;
    }
    // The euro sign takes three bytes and must come through whole. It is no letter and stands for
    // itself, while the escaped letter C3 A9 in the list above is refused.
    EXPECT_EQ(Engine::Text::RegexUnescape("\\/\\#\\ \\\xE2\x82\xAC"), "/# \xE2\x82\xAC");
    // \cX names a control character by a letter or one of @[\]^_ only: "\c1" was read as "q",
    // and "\c" before a multi-byte character gave a byte that is no UTF-8 and left the rest.
    const Case controls[] = {
        {R"(\ca)", "\x01"}, {R"(\cz)", "\x1A"}, {R"(\c@)", "\x00"}, {R"(\c_)", "\x1F"}, {R"(\c[)", "\x1B"}};
    // The length is given because \c@ yields a zero byte: built from the pointer alone, the
    // expected string would be empty. The value is the upper-case character's code minus 64, so
    // \cz is 90 - 64 = 26, or 0x1A.
    for (const auto& c : controls)
    {
        EXPECT_EQ(Engine::Text::RegexUnescape(c.escaped), std::string(c.text, 1)) << c.escaped;
    }
    // '?' lies just below '@' and '{' just above 'z', so these two check the edges of the accepted
    // characters. The last entry ends before any character is named.
    for (const char* bad : {R"(\c1)", R"(\c )", R"(\c?)", R"(\c{)", "\\c\xC3\xA9", "\\c"})
    {
        EXPECT_THROW(Engine::Text::RegexUnescape(bad), Engine::FormatException) << bad;
    }
}

TEST(ListPool, ReusesStorage)
{
    auto list = Engine::ListPool<int>::Get();
    list.assign(100, 1);
    // Read before Release, since the list is moved from afterwards. The second Get has to return
    // an empty list that still has at least this capacity, which shows that the storage was kept
    // and only the elements were dropped.
    const auto capacity = list.capacity();
    Engine::ListPool<int>::Release(std::move(list));
    auto again = Engine::ListPool<int>::Get();
    EXPECT_TRUE(again.empty());
    EXPECT_GE(again.capacity(), capacity);
}
