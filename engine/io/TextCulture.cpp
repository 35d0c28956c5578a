/*
 * Gives UTF-8 text ICU's casing, normalization, character classes and ordering. Casing and
 * normalization convert to ICU's UTF-16 string and back, while Compare hands the UTF-8 bytes to a
 * collator. CultureInfo only supplies the locale id. ICU reports failure through a status value,
 * and on failure the functions that use one fall back to a plain result instead of throwing.
 */
#include "engine/io/TextCulture.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace Engine::Text
{

namespace
{
icu::UnicodeString FromUtf8(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string ToUtf8(const icu::UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

// An empty locale id selects ICU's root locale, whose rules belong to no language; the Invariant
// functions rely on a culture to choose their locale here too.
icu::Locale LocaleOf(const CultureInfo& culture)
{
    return culture.LocaleId().empty() ? icu::Locale::getRoot() : icu::Locale(culture.LocaleId().c_str());
}

std::string Normalize(std::string_view text, bool composed)
{
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance; it must not be deleted.
    const icu::Normalizer2* normalizer =
        composed ? icu::Normalizer2::getNFCInstance(status) : icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status))
    {
        return std::string(text);
    }
    icu::UnicodeString result = normalizer->normalize(FromUtf8(text), status);
    // On failure the caller gets its text back unnormalized, so the result is not proof of the
    // requested form.
    return U_FAILURE(status) ? std::string(text) : ToUtf8(result);
}
}  // namespace

std::string ToUpper(std::string_view text, const CultureInfo& culture)
{
    icu::UnicodeString s = FromUtf8(text);
    // toUpper changes s in place and returns it. The length may change ("ß" becomes "SS"), so
    // offsets into the input don't carry over to the result.
    return ToUtf8(s.toUpper(LocaleOf(culture)));
}

std::string ToLower(std::string_view text, const CultureInfo& culture)
{
    icu::UnicodeString s = FromUtf8(text);
    return ToUtf8(s.toLower(LocaleOf(culture)));
}

std::string ToUpperInvariant(std::string_view text)
{
    return ToUpper(text, CultureInfo::InvariantCulture());
}
std::string ToLowerInvariant(std::string_view text)
{
    return ToLower(text, CultureInfo::InvariantCulture());
}

std::string NormalizeNFC(std::string_view text)
{
    return Normalize(text, true);
}
std::string NormalizeNFD(std::string_view text)
{
    return Normalize(text, false);
}

bool IsNonSpacingMark(char32_t cp)
{
    return u_charType(static_cast<UChar32>(cp)) == U_NON_SPACING_MARK;
}
bool IsLetter(char32_t cp)
{
    return u_isalpha(static_cast<UChar32>(cp)) != 0;
}
bool IsDigit(char32_t cp)
{
    // Covers decimal digits of every script, not just '0' to '9'; a superscript two is no decimal
    // digit and gives false.
    return u_charType(static_cast<UChar32>(cp)) == U_DECIMAL_DIGIT_NUMBER;
}
bool IsWhiteSpace(char32_t cp)
{
    // Tests Unicode's White_Space property, which includes the no-break space.
    return u_isUWhiteSpace(static_cast<UChar32>(cp)) != 0;
}

int Compare(std::string_view a, std::string_view b, const CultureInfo& culture, bool ignoreCase)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(LocaleOf(culture), status));
    if (U_FAILURE(status) || !collator)
    {
        // Without a collator the order is that of the bytes, still brought to -1, 0 or 1.
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    }
    // Secondary strength ignores case but keeps accents: "a" equals "A" and differs from "á".
    // Tertiary strength tells case apart as well. A result of 0 therefore doesn't mean that the
    // bytes are equal.
    collator->setStrength(ignoreCase ? icu::Collator::SECONDARY : icu::Collator::TERTIARY);
    const UCollationResult result =
        collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                              icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status))
    {
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    }
    return result == UCOL_LESS ? -1 : (result == UCOL_EQUAL ? 0 : 1);
}

}  // namespace Engine::Text
