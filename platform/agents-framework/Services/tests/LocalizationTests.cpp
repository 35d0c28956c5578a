#include <gtest/gtest.h>

#include <fstream>

#include "ServicesTestSupport.h"
#include "platform/agents-framework/Services/Localization/PluvoLocalizationService.h"

using namespace ZORVPlatform::Localization;

namespace
{

class LocalizationTest : public ServicesTest::ServicesFixture
{
protected:
    void SetUp() override
    {
        ServicesFixture::SetUp();
        tables.SetRoot(root / "Localization");
    }
    void Write(const std::string& table, const std::string& locale, const std::string& json)
    {
        std::filesystem::create_directories(root / "Localization" / table);
        std::ofstream(root / "Localization" / table / (locale + ".json")) << json;
    }
    LocalizationTables tables;
};

TEST_F(LocalizationTest, LocaleSelectionFallsBackToTheParentThenEnglish)
{
    for (const char* code : {"en", "de", "fr"})
    {
        Write("Platform", code, "{}");
    }
    PluvoLocalizationService service(tables);
    const std::pair<const char*, const char*> cases[] = {
        // Culture names are case-insensitive: an available locale and the parent of any spelling
        // are found whatever the case.
        {"DE-AT", "de"}, {"Fr-ca", "fr"},     {"de-AT", "de"}, {"pt-BR", "en"}, {"fr", "fr"}, {"xx-YY", "en"},
        {"", "en"},      {"../../etc", "en"}, {"DE", "de"},    {"Fr", "fr"},    {"EN", "en"}};
    for (const auto& [asked, selected] : cases)
    {
        service.SetCurrentLocale(std::string(asked));
        EXPECT_EQ(service.GetCurrentLocaleCode(), selected) << asked;
    }
    EXPECT_EQ(service.GetCurrentLocale().Name(), "en");
    EXPECT_EQ(service.GetAllLocales().size(), 3u);
}

// A language with its script ("zh-Hant") has no region: it is the neutral parent of a regional
// code, and its own parent is the language alone.
TEST_F(LocalizationTest, ScriptLocalesAreNeutralParents)
{
    for (const char* code : {"en", "zh-Hant", "zh"})
    {
        Write("Platform", code, "{}");
    }
    PluvoLocalizationService service(tables);
    const std::pair<const char*, const char*> cases[] = {
        {"zh-Hant-HK", "zh-Hant"}, {"zh-Hans-CN", "zh"},      {"zh-Hans", "zh"},      {"sr-Latn-RS", "en"},
        {"ZH-HANT-HK", "zh-Hant"}, {"zh-hant-tw", "zh-Hant"}, {"zh-HANT", "zh-Hant"}, {"ZH", "zh"}};
    for (const auto& [asked, selected] : cases)
    {
        service.SetCurrentLocale(std::string(asked));
        EXPECT_EQ(service.GetCurrentLocaleCode(), selected) << asked;
    }
}

TEST_F(LocalizationTest, WithoutEnglishTheFirstAvailableLocaleIsKept)
{
    Write("Platform", "de", R"({"hello":"Hallo"})");
    Write("Platform", "fr", R"({"hello":"Bonjour"})");
    PluvoLocalizationService service(tables);
    service.SetCurrentLocale(std::string("pt-BR"));
    EXPECT_EQ(service.GetCurrentLocaleCode(), "de");
    EXPECT_EQ(service.GetString("hello"), "Hallo");
    service.SetCurrentLocale(std::string("fr"));
    EXPECT_EQ(service.GetCurrentLocaleCode(), "fr");

    LocalizationTables empty;
    empty.SetRoot(root / "Nothing");
    PluvoLocalizationService none(empty);
    none.SetCurrentLocale(std::string("de"));
    EXPECT_EQ(none.GetCurrentLocaleCode(), "");
    EXPECT_EQ(none.GetString("hello"), "No translation found for hello");
}

TEST_F(LocalizationTest, LookupOrderTablesThenFallbackLocales)
{
    Write("Platform", "de", R"({"shared":"platform de"})");
    Write("Vanilla", "de", R"({"shared":"vanilla de","own":"vanilla own"})");
    Write("Vanilla", "de-AT", R"({"only":"at"})");
    Write("Platform", "en", R"({"english":"english"})");
    PluvoLocalizationService service(tables);
    service.AddSource("Platform");
    service.AddSource("Vanilla");
    service.AddSource("Vanilla");
    EXPECT_EQ(service.TableReferences(), (std::vector<std::string>{"Platform", "Vanilla"}));

    service.SetCurrentLocale(std::string("de-AT"));
    EXPECT_EQ(service.GetCurrentLocaleCode(), "de-AT");
    EXPECT_EQ(service.GetString("only"), "at");
    EXPECT_EQ(service.GetString("shared"), "platform de");  // platform table first, via the fallback "de"
    EXPECT_EQ(service.GetString("own"), "vanilla own");
    EXPECT_EQ(service.GetString("english"), "No translation found for english");
    tables.SetFallbackLocales("de-AT", {Locale{"en"}});
    EXPECT_EQ(service.GetString("english"), "english");
}

// The tables of a parent language are searched whatever the spelling of their file names, as the
// selection itself finds a locale in any spelling.
TEST_F(LocalizationTest, ParentTablesAreFoundInAnySpelling)
{
    Write("Platform", "en", "{}");
    Write("Platform", "zh-hant", R"({"hello":"hant"})");
    Write("Platform", "zh-hant-tw", R"({"own":"tw"})");
    Write("Platform", "sr-latn", R"({"hello":"latn"})");
    Write("Platform", "SR-LATN-RS", R"({"own":"rs"})");
    PluvoLocalizationService service(tables);
    const std::pair<const char*, const char*> cases[] = {{"zh-Hant-TW", "zh-hant-tw"},
                                                         {"sr-Latn-RS", "SR-LATN-RS"}};
    for (const auto& [asked, selected] : cases)
    {
        service.SetCurrentLocale(std::string(asked));
        EXPECT_EQ(service.GetCurrentLocaleCode(), selected) << asked;
        EXPECT_NE(service.GetString("own"), "No translation found for own") << asked;
        EXPECT_NE(service.GetString("hello"), "No translation found for hello") << asked;
    }
    EXPECT_EQ(tables.FallbackLocales(Locale{"zh-hant-tw"}), std::vector<Locale>{Locale{"zh-hant"}});
}

TEST_F(LocalizationTest, UnreadableTableIsAbsent)
{
    Write("Platform", "en", "{broken");
    PluvoLocalizationService service(tables);
    service.SetCurrentLocale(std::string("en"));
    EXPECT_EQ(service.GetString("a"), "No translation found for a");
    EXPECT_FALSE(LoggedContaining("cannot be read").empty());
}

TEST(LocaleCultureFacts, ParentsAndNeutralCultures)
{
    EXPECT_TRUE(LocaleCulture::IsKnown("de-AT"));
    EXPECT_FALSE(LocaleCulture::IsKnown("xx-YY"));
    EXPECT_EQ(LocaleCulture::Parent("de-AT"), "de");
    EXPECT_EQ(LocaleCulture::Parent("de"), "");
    EXPECT_TRUE(LocaleCulture::IsKnown("DE-AT"));
    EXPECT_EQ(LocaleCulture::Parent("DE-AT"), "de");
    EXPECT_EQ(LocaleCulture::Parent("ZH-HANT-HK"), "zh-Hant");
    EXPECT_EQ(LocaleCulture::Parent("es-419-x"), "es-419");
    EXPECT_TRUE(LocaleCulture::IsNeutral("de"));
    EXPECT_FALSE(LocaleCulture::IsNeutral(""));
    EXPECT_FALSE(LocaleCulture::IsNeutral("de-AT"));
    EXPECT_TRUE(LocaleCulture::IsNeutral("zh-Hant"));
    EXPECT_TRUE(LocaleCulture::IsNeutral("sr_Latn"));
    EXPECT_FALSE(LocaleCulture::IsNeutral("zh-Hant-HK"));
    EXPECT_FALSE(LocaleCulture::IsNeutral("de-419"));
    EXPECT_FALSE(LocaleCulture::IsNeutral("xx-Latn"));
}

}  // namespace
