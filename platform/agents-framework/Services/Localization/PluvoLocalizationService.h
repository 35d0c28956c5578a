#pragma once

#include <string>
#include <vector>

#include "engine/io/Culture.h"
#include "platform/agents-framework/Services/Localization/LocalizationTables.h"

namespace ZORVPlatform::Localization
{

class ILocalizationService
{
public:
    virtual ~ILocalizationService() = default;
    virtual void Initialize() = 0;
    /// Adds the string table of that name at the end of the search list (once).
    virtual void AddSource(const std::string& source) = 0;
    virtual void SetCurrentLocale(const std::string& locale) = 0;
    virtual void SetCurrentLocale(const Engine::CultureInfo& locale) = 0;
    virtual Engine::CultureInfo GetCurrentLocale() = 0;
    virtual std::string GetCurrentLocaleCode() = 0;
    virtual std::string GetString(const std::string& key) = 0;
    virtual std::vector<Engine::CultureInfo> GetAllLocales() = 0;
};

/// Texts by key from the string tables: the "Platform" table first, then the tables the experience
/// adds. The locale falls back from the launch's code to its parent language, then to "en"; when
/// "en" is not available either, the first available locale is kept.
class PluvoLocalizationService final : public ILocalizationService
{
public:
    static constexpr const char* PlatformTable = "Platform";

    explicit PluvoLocalizationService(LocalizationTables& tables = LocalizationTables::Instance());

    void Initialize() override {}
    void AddSource(const std::string& source) override;
    void SetCurrentLocale(const std::string& locale) override;
    void SetCurrentLocale(const Engine::CultureInfo& locale) override { SetCurrentLocale(locale.Name()); }
    Engine::CultureInfo GetCurrentLocale() override { return Engine::CultureInfo(GetCurrentLocaleCode()); }
    std::string GetCurrentLocaleCode() override;
    std::string GetString(const std::string& key) override;
    std::vector<Engine::CultureInfo> GetAllLocales() override;

    const std::vector<std::string>& TableReferences() const { return _tableReferences; }

private:
    bool TrySelect(const std::string& code, int depth);

    LocalizationTables& _tables;
    std::string _platformTableReference = PlatformTable;
    std::vector<std::string> _tableReferences;
};

}  // namespace ZORVPlatform::Localization
