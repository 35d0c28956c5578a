/*
 * Selects a locale from a requested code and finds texts by key in an ordered list of tables. The
 * selection lives in the `LocalizationTables` passed in, so services over the same tables share
 * it, while the table list belongs to each service. Until a locale is selected, `GetString` finds
 * nothing and returns its fallback message.
 */
#include "platform/agents-framework/Services/Localization/PluvoLocalizationService.h"

#include <algorithm>

namespace ZORVPlatform::Localization
{

PluvoLocalizationService::PluvoLocalizationService(LocalizationTables& tables) : _tables(tables)
{
    // Being first in the list, this table wins within a locale: an added source cannot replace a
    // text whose key it already has.
    _tableReferences.push_back(_platformTableReference);
}

void PluvoLocalizationService::AddSource(const std::string& source)
{
    if (std::find(_tableReferences.begin(), _tableReferences.end(), source) == _tableReferences.end())
    {
        _tableReferences.push_back(source);
    }
}

namespace
{
// Culture names are case-insensitive: "DE" and "zh-HANT" name the locales "de" and "zh-Hant".
bool SameCode(const std::string& a, const std::string& b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}
}  // namespace

bool PluvoLocalizationService::TrySelect(const std::string& code, int depth)
{
    const auto available = _tables.AvailableLocales();
    // The exact spelling is tried before the case-insensitive search, so it wins if the list holds
    // two spellings of one code.
    if (auto it = std::find(available.begin(), available.end(), Locale{code}); it != available.end())
    {
        _tables.SetSelectedLocale(*it);
        return true;
    }
    if (auto it = std::find_if(available.begin(), available.end(),
                               [&](const Locale& locale) { return SameCode(locale.Code, code); });
        it != available.end())
    {
        // Selects the listed spelling, not the caller's, because `GetTable` builds the file name
        // from the selected code.
        _tables.SetSelectedLocale(*it);
        return true;
    }
    // The code's parent language when it is a neutral culture, then English; the chain is short,
    // the depth bound only guards against codes that keep producing parents.
    if (depth < 8 && LocaleCulture::IsKnown(code))
    {
        // From "de-AT" this tries "de"; the parent of "de" is "", which is not neutral, so the
        // search moves on to "en". A parent that still has a region, as "ca-ES" for
        // "ca-ES-valencia", is not tried either, and "en" comes next.
        const std::string parent = LocaleCulture::Parent(code);
        if (LocaleCulture::IsNeutral(parent) && TrySelect(parent, depth + 1))
        {
            return true;
        }
    }
    // This test ends the recursion: when "en" itself is not available the answer is false.
    if (code != "en")
    {
        return TrySelect("en", depth + 1);
    }
    return false;
}

void PluvoLocalizationService::SetCurrentLocale(const std::string& locale)
{
    if (TrySelect(locale, 0))
    {
        return;
    }
    // Neither the locale, its parent nor "en" is available: keep the first available locale.
    const auto available = _tables.AvailableLocales();
    // With no locales at all, an earlier selection is left as it was.
    if (!available.empty())
    {
        _tables.SetSelectedLocale(available.front());
    }
}

std::string PluvoLocalizationService::GetCurrentLocaleCode()
{
    const auto selected = _tables.SelectedLocale();
    return selected ? selected->Code : std::string();
}

std::string PluvoLocalizationService::GetString(const std::string& key)
{
    if (const auto selected = _tables.SelectedLocale())
    {
        // All tables are searched in the selected locale before any fallback locale, so a "de-AT"
        // text in the last table beats a "de" text in the first. An entry with empty text counts
        // as found.
        for (const auto& reference : _tableReferences)
        {
            if (const auto* table = _tables.GetTable(reference, *selected))
            {
                if (auto it = table->find(key); it != table->end())
                {
                    return it->second;
                }
            }
        }
        for (const auto& fallback : _tables.FallbackLocales(*selected))
        {
            for (const auto& reference : _tableReferences)
            {
                if (const auto* table = _tables.GetTable(reference, fallback))
                {
                    if (auto it = table->find(key); it != table->end())
                    {
                        return it->second;
                    }
                }
            }
        }
    }
    // A missing key is reported as ordinary text, not by an exception: "Start" gives "No
    // translation found for Start".
    return "No translation found for " + key;
}

std::vector<Engine::CultureInfo> PluvoLocalizationService::GetAllLocales()
{
    std::vector<Engine::CultureInfo> cultures;
    for (const auto& locale : _tables.AvailableLocales())
    {
        cultures.emplace_back(locale.Code);
    }
    return cultures;
}

}  // namespace ZORVPlatform::Localization
