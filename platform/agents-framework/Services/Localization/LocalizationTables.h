#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ZORVPlatform::Localization
{

/// A locale of the string tables: its code ("en", "de-AT").
struct Locale
{
    std::string Code;
    bool operator==(const Locale& other) const = default;
};

/// Facts about a locale code's culture (from ICU).
struct LocaleCulture
{
    /// True when the code names a language ICU knows, in any case ("de", "de-AT", "DE-AT"; not
    /// "xx-YY" or "").
    static bool IsKnown(const std::string& code);
    /// The code without its last subtag, cased as culture names are ("de" for "de-AT" and "DE-AT",
    /// "zh-Hant" for "ZH-HANT-HK"); "" (the invariant culture) for "de".
    static std::string Parent(const std::string& code);
    /// A known language without a region ("de", or with its script "zh-Hant"); the invariant
    /// culture is not neutral.
    static bool IsNeutral(const std::string& code);
};

/// The string tables of the application: JSON files "<root>/<Table>/<locale>.json", each one object
/// of key → text. Table and locale names are checked before they become paths; a file that cannot
/// be read is an absent table (with a warning).
class LocalizationTables
{
public:
    /// The process-wide tables, rooted at "<streamingAssetsPath>/Localization" until set.
    static LocalizationTables& Instance();

    void SetRoot(std::filesystem::path root);
    const std::filesystem::path& Root() const { return _root; }
    /// Forgets loaded tables, explicit locale lists and fallbacks, and the selection.
    void Reset();

    /// The available locales: the explicit list when one was set, else every "<locale>.json" of the
    /// table folders, in ordinal order of the codes.
    std::vector<Locale> AvailableLocales() const;
    void SetAvailableLocales(std::vector<Locale> locales);

    std::optional<Locale> SelectedLocale() const { return _selected; }
    void SetSelectedLocale(std::optional<Locale> locale) { _selected = std::move(locale); }

    /// Locales searched after `locale`: the explicit list when set, else its available parents.
    std::vector<Locale> FallbackLocales(const Locale& locale) const;
    void SetFallbackLocales(const std::string& code, std::vector<Locale> fallbacks);

    /// The table for the locale, or none when it does not exist.
    const std::map<std::string, std::string>* GetTable(const std::string& tableName, const Locale& locale);

private:
    std::filesystem::path _root;
    std::optional<std::vector<Locale>> _available;
    mutable std::optional<std::vector<Locale>> _found;  // the files found, scanned once per root
    std::map<std::string, std::vector<Locale>> _fallbacks;
    std::optional<Locale> _selected;
    std::map<std::pair<std::string, std::string>, std::optional<std::map<std::string, std::string>>> _loaded;
};

}  // namespace ZORVPlatform::Localization
