/*
 * Finds the string tables under one root folder, reads them on demand and answers the questions
 * about locale codes that choosing among them needs. `GetTable` keeps each result it reads, an
 * absence included, and `AvailableLocales` keeps its folder scan, which `FallbackLocales` matches
 * parent codes against. Both caches depend on the root, so changing the root drops them, while
 * explicit lists and the selection last until they are replaced or `Reset` runs.
 */
#include "platform/agents-framework/Services/Localization/LocalizationTables.h"

#include <unicode/locid.h>
#include <algorithm>
#include <set>
#include <string_view>

#include "engine/io/Application.h"
#include "engine/io/File.h"
#include "engine/io/Json.h"
#include "engine/io/Path.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace ZORVPlatform::Localization
{

namespace
{
constexpr const char* LogCategory = "ZORVPlatform.Localization";
constexpr std::size_t MaxTableBytes = 8u * 1024u * 1024u;

// Cuts at the first separator, so "zh-Hant-HK" gives "zh"; a code without one is returned whole.
std::string LanguageOf(const std::string& code)
{
    const auto dash = code.find_first_of("-_");
    return dash == std::string::npos ? code : code.substr(0, dash);
}

// Maps ASCII letters only, so the result does not depend on the process's C locale and other bytes
// pass unchanged.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Separators must match exactly: "DE-at" equals "de-AT", but "de_AT" does not.
bool SameCode(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// True for empty text as well, so callers test the size along with it.
bool IsLetters(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// Culture names are case-insensitive; a culture's name is written language in lower case, script
// in title case and region in upper case ("de-AT", "zh-Hant"), the separators kept.
std::string CanonicalCase(const std::string& code)
{
    std::string result = code;
    std::size_t start = 0;
    // The position of a subtag decides its case, then its length: "ZH-HANT-hk" becomes "zh",
    // "Hant", "HK". Later subtags of another length or with digits, such as "419", stay as
    // written. The last subtag sets `start` to one past the size, which ends the loop.
    for (std::size_t index = 0; start <= result.size(); ++index)
    {
        std::size_t end = result.find_first_of("-_", start);
        if (end == std::string::npos)
        {
            end = result.size();
        }
        const std::string_view subtag = std::string_view(code).substr(start, end - start);
        for (std::size_t i = start; i < end; ++i)
        {
            if (index == 0)
            {
                result[i] = Lower(result[i]);
            }
            else if (subtag.size() == 4 && IsLetters(subtag))
            {
                result[i] = i == start ? Upper(result[i]) : Lower(result[i]);
            }
            else if (subtag.size() == 2 && IsLetters(subtag))
            {
                result[i] = Upper(result[i]);
            }
        }
        start = end + 1;
    }
    return result;
}
}  // namespace

bool LocaleCulture::IsKnown(const std::string& code)
{
    // Only the language part is looked up, so a code with an unknown region still counts as known
    // when its language is. It is lowered first because ICU's list is in lower case and the
    // comparison below is exact.
    std::string language = LanguageOf(code);
    std::transform(language.begin(), language.end(), language.begin(), Lower);
    if (language.size() < 2 || language.size() > 3)
    {
        return false;
    }
    // ICU's array ends with a null pointer, which is the only sign of its length.
    for (const char* const* iso = icu::Locale::getISOLanguages(); *iso != nullptr; ++iso)
    {
        if (language == *iso)
        {
            return true;
        }
    }
    return false;
}

std::string LocaleCulture::Parent(const std::string& code)
{
    // Cuts at the last separator, so repeated calls go from "zh-Hant-HK" to "zh-Hant", "zh" and
    // "". Each result is shorter than its input, which is what ends the loop in `FallbackLocales`.
    const auto dash = code.find_last_of("-_");
    return dash == std::string::npos ? std::string() : CanonicalCase(code.substr(0, dash));
}

bool LocaleCulture::IsNeutral(const std::string& code)
{
    if (code.empty() || !IsKnown(code))
    {
        return false;
    }
    const auto dash = code.find_first_of("-_");
    if (dash == std::string::npos)
    {
        return true;
    }
    // A language with its script ("zh-Hant", "sr-Latn") names no region either.
    const std::string_view rest = std::string_view(code).substr(dash + 1);
    // `rest` is everything after the first separator, so "zh-Hant-HK" leaves "Hant-HK", seven
    // characters, and is rejected along with "de-AT".
    return rest.size() == 4 &&
           std::all_of(rest.begin(), rest.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

LocalizationTables& LocalizationTables::Instance()
{
    static LocalizationTables tables;
    return tables;
}

void LocalizationTables::SetRoot(std::filesystem::path root)
{
    _root = std::move(root);
    // Destroys the cached maps, so pointers that `GetTable` returned earlier must not be used
    // after this.
    _loaded.clear();
    _found.reset();
}

void LocalizationTables::Reset()
{
    // An empty root stands for the default folder, which is worked out again at each use.
    _root.clear();
    _available.reset();
    _fallbacks.clear();
    _selected.reset();
    _loaded.clear();
    _found.reset();
}

std::vector<Locale> LocalizationTables::AvailableLocales() const
{
    // An explicit list wins even when it is empty; the folders are then not scanned.
    if (_available)
    {
        return *_available;
    }
    if (_found)
    {
        return *_found;
    }
    const std::filesystem::path root =
        _root.empty() ? Engine::Application::streamingAssetsPath() / "Localization" : _root;
    // The set merges a locale found in several table folders into one entry and gives the sorted
    // order.
    std::set<std::string> codes;
    std::error_code ec;
    const bool rootExists = std::filesystem::is_directory(root, ec);
    // With an `error_code`, a folder that cannot be opened gives an end iterator instead of an
    // exception, so the loop body does not run.
    for (const auto& table : std::filesystem::directory_iterator(root, ec))
    {
        if (!table.is_directory())
        {
            continue;
        }
        for (const auto& file : std::filesystem::directory_iterator(table.path(), ec))
        {
            if (file.is_regular_file() && file.path().extension() == ".json")
            {
                codes.insert(file.path().stem().string());
            }
        }
    }
    std::vector<Locale> locales;
    for (const auto& code : codes)
    {
        locales.push_back(Locale{code});
    }
    // A scan is kept only if the root existed, so a folder created later is still found by the
    // next call. Files added to a root already scanned stay unseen until `SetRoot` or `Reset`.
    if (rootExists)
    {
        _found = locales;
    }
    return locales;
}

void LocalizationTables::SetAvailableLocales(std::vector<Locale> locales)
{
    _available = std::move(locales);
}

std::vector<Locale> LocalizationTables::FallbackLocales(const Locale& locale) const
{
    // The lookup uses the exact spelling given to `SetFallbackLocales`. An empty explicit list is
    // still a match and switches the parent search off.
    if (auto it = _fallbacks.find(locale.Code); it != _fallbacks.end())
    {
        return it->second;
    }
    const auto available = AvailableLocales();
    std::vector<Locale> result;
    // Goes from the nearest parent outwards and skips those without tables: for "zh-Hant-HK" with
    // only "zh" available, the result is just "zh".
    for (std::string parent = LocaleCulture::Parent(locale.Code); !parent.empty();
         parent = LocaleCulture::Parent(parent))
    {
        // Codes are read in any case, as when a locale is selected: the parent is the available
        // locale of that code in whatever spelling its tables have.
        const auto found =
            std::find_if(available.begin(), available.end(),
                         [&](const Locale& candidate) { return SameCode(candidate.Code, parent); });
        if (found != available.end())
        {
            result.push_back(*found);
        }
    }
    return result;
}

void LocalizationTables::SetFallbackLocales(const std::string& code, std::vector<Locale> fallbacks)
{
    _fallbacks[code] = std::move(fallbacks);
}

const std::map<std::string, std::string>* LocalizationTables::GetTable(const std::string& tableName,
                                                                       const Locale& locale)
{
    const auto key = std::make_pair(tableName, locale.Code);
    auto it = _loaded.find(key);
    if (it == _loaded.end())
    {
        // Stays empty when the file is missing or reading it fails; both outcomes are cached
        // below, so the file is not tried again and a failure warns once per table and locale.
        std::optional<std::map<std::string, std::string>> table;
        const std::filesystem::path root =
            _root.empty() ? Engine::Application::streamingAssetsPath() / "Localization" : _root;
        try
        {
            const auto file =
                Engine::Path::SafeJoin(Engine::Path::SafeJoin(root, tableName), locale.Code + ".json");
            if (std::filesystem::is_regular_file(file))
            {
                // Checked before reading, so an oversized file is not loaded into memory; a file
                // of exactly `MaxTableBytes` is accepted.
                if (std::filesystem::file_size(file) > MaxTableBytes)
                {
                    throw std::runtime_error("the table file is too large");
                }
                const Engine::Json document = Engine::ParseJson(Engine::File::ReadAllText(file));
                if (!document.is_object())
                {
                    throw std::runtime_error("the table file is not a JSON object");
                }
                table = Engine::ReadStringMap(document);
            }
        }
        catch (const std::exception& error)
        {
            VEXO::ModelSDK::VEXOLogger::LogWarning(LogCategory, "String table {0} ({1}) cannot be read: {2}",
                                                   tableName, locale.Code, std::string(error.what()));
        }
        it = _loaded.emplace(key, std::move(table)).first;
    }
    // Points into a `std::map` node, so it stays valid while other tables are loaded, until
    // `SetRoot` or `Reset` clears the cache.
    return it->second ? &*it->second : nullptr;
}

}  // namespace ZORVPlatform::Localization
