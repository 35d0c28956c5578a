/*
 * Looks up a culture's number symbols in ICU once, at construction, and holds the process's
 * current culture behind a mutex. Changing the culture installs a new object rather than altering
 * the old one, so references already handed out keep their values.
 */
#include "engine/io/Culture.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>

#include <mutex>
#include <vector>

namespace Engine
{

namespace
{
std::string Utf8(const icu::UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

std::mutex g_mutex;
std::shared_ptr<const CultureInfo> g_current;
}  // namespace

// Each early return leaves the members' default symbols in place, so the object is usable whatever
// the name.
CultureInfo::CultureInfo(std::string_view name) : _name(name)
{
    if (name.empty())
    {
        return;
    }
    std::string id(name);
    // "de-DE" becomes "de_DE", the form of ICU's own locale ids.
    for (char& c : id)
    {
        if (c == '-')
        {
            c = '_';
        }
    }
    const icu::Locale locale(id.c_str());
    if (locale.isBogus())
    {
        return;
    }
    _localeId = locale.getName();
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(locale, status);
    if (U_FAILURE(status))
    {
        return;
    }
    _decimal = Utf8(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
    _group = Utf8(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
    _minus = Utf8(symbols.getSymbol(icu::DecimalFormatSymbols::kMinusSignSymbol));
}

const CultureInfo& CultureInfo::InvariantCulture()
{
    static const CultureInfo invariant{std::string_view()};
    return invariant;
}

const CultureInfo& CultureInfo::CurrentCulture()
{
    std::lock_guard lock(g_mutex);
    if (!g_current)
    {
        g_current = std::make_shared<const CultureInfo>("en-US");
    }
    // Cultures set earlier stay alive for the process, so references handed out stay valid.
    static std::vector<std::shared_ptr<const CultureInfo>> keepAlive;
    if (keepAlive.empty() || keepAlive.back() != g_current)
    {
        // Added only when the culture differs from the last one kept, so repeated calls don't grow
        // the list. g_mutex guards the list too.
        keepAlive.push_back(g_current);
    }
    return *g_current;
}

void CultureInfo::SetCurrentCulture(std::string_view name)
{
    // Built before locking, so the ICU lookup doesn't hold up readers, and a throw leaves the
    // current culture as it was.
    auto culture = std::make_shared<const CultureInfo>(name);
    std::lock_guard lock(g_mutex);
    g_current = std::move(culture);
}

}  // namespace Engine
