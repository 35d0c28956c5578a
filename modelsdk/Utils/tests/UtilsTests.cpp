/*
 * Covers the general helpers of Utils: number and vector texts, enum and version parsing, JSON
 * packing, URLs, lists, names, XML and files. Number formatting is tried under several locales,
 * because the texts are comma-separated and a decimal comma would corrupt them. The file tests
 * call SetDataFolder first, since relative paths are resolved under it. Locale, random engine,
 * data folder and the write hook are shared by the whole process, so a test that changes the
 * locale or the hook puts it back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>

#include "engine/core/Time.h"
#include "engine/io/File.h"
#include "modelsdk/Utils/Utils.h"
#include "testing/TempFolder.h"

namespace
{
using Engine::FormatException;
using VEXO::ModelSDK::OrderedStringMap;
using VEXO::ModelSDK::Utils;
using VEXO::ModelSDK::Version;

TEST(UtilsTest, TrunkFloatIsInvariantWithoutGrouping)
{
    // Negative zero loses its sign, and 0.1f shows ten decimals of the float actually stored,
    // 0.10000000149..., rounded.
    const std::vector<std::pair<float, std::string>> cases = {
        {1.5f, "1.5"}, {2.0f, "2"}, {0.25f, "0.25"}, {1234.5f, "1234.5"}, {-3.0f, "-3"}, {-0.0f, "0"},
        {1000000.0f, "1000000"}, {0.1f, "0.1000000015"},
    };
    // The same texts where the process's locale writes decimals with a comma (where installed).
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "de_DE.UTF-8"})
    {
        // A null result means that the locale is not installed; the round is skipped and the
        // locale stays as it was.
        if (std::setlocale(LC_ALL, locale) == nullptr)
            continue;
        for (const auto& [value, text] : cases)
            EXPECT_EQ(Utils::TrunkFloat(value), text) << value << " " << locale;
        // Comma-separated transformation texts stay readable.
        const auto joined = Utils::Vector3ToString(Engine::Vector3(1234.5f, 2.0f, -0.5f), true);
        EXPECT_EQ(joined, "1234.5,2,-0.5") << locale;
        // With a decimal comma the same vector would read "1234,5,2,-0,5" and come back as five
        // numbers.
        EXPECT_EQ(Utils::StringToFloatArray(joined), (std::vector<float>{1234.5f, 2.0f, -0.5f})) << locale;
        EXPECT_EQ(Utils::WriteVector2(Engine::Vector2(1234.5f, -2.0f)), "1234.50000,-2.00000") << locale;
    }
    // The name was copied into a string at the start because later setlocale calls may overwrite
    // the buffer it was returned in.
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(UtilsTest, TruncateDecimalStringOnlyStripsZerosAfterAPoint)
{
    // Zeros count as padding only after a point: "10" and "000" stay whole, while "0.0" loses its
    // zero and then the bare point.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"3.000", "3"}, {"10", "10"}, {"000", "000"}, {"1.50", "1.5"}, {"100.0100", "100.01"}, {"0.0", "0"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Utils::TruncateDecimalString(in), out) << in;
}

TEST(UtilsTest, NumberListsAndVectors)
{
    // Blanks around a number are accepted, but an empty piece between commas is an error, not a
    // zero.
    EXPECT_EQ(Utils::StringToIntArray("1,-2, 3"), (std::vector<int>{1, -2, 3}));
    EXPECT_THROW(Utils::StringToIntArray("1,,2"), FormatException);
    EXPECT_THROW(Utils::StringToFloatArray("1,x"), FormatException);
    std::vector<float> floats{1.5f, 2.0f, 1e-05f};
    EXPECT_EQ(Utils::FloatArrayToString(&floats), "1.5,2,1E-05");
    // A null list is written like an empty one.
    EXPECT_EQ(Utils::FloatArrayToString(nullptr), "");
    std::vector<int> ints{4, 5};
    EXPECT_EQ(Utils::IntArrayToString(&ints), "4,5");
    EXPECT_EQ(Utils::WriteVector2(Engine::Vector2(1234.5f, -2.0f)), "1234.50000,-2.00000");
    // The flag selects the format: false gives five fixed decimals, true the shortened form used
    // in the locale test.
    EXPECT_EQ(Utils::Vector3ToString(Engine::Vector3(1.0f, 2.0f, 3.0f), false), "1.00000,2.00000,3.00000");
    const auto v = Utils::ReadVector3("1.5, 2,3");
    EXPECT_FLOAT_EQ(v.x, 1.5f);
    EXPECT_FLOAT_EQ(v.z, 3.0f);
    // Too few parts give the zero vector, not a partly filled one, whereas a part that is no
    // number throws, as shown for ReadVector2 below.
    EXPECT_FLOAT_EQ(Utils::ReadVector3("1,2").x, 0.0f);
    EXPECT_FLOAT_EQ(Utils::ReadVector2("7,8").y, 8.0f);
    EXPECT_THROW(Utils::ReadVector2("7,y"), FormatException);
    std::vector<float> two{1, 2};
    EXPECT_FLOAT_EQ(Utils::FloatArrayToVector3(&two).x, 0.0f);
    EXPECT_FLOAT_EQ(Utils::Remap(5, 0, 10, 0, 100), 50.0f);
    // The mapping is linear and not clamped: 20 is twice the source range, so the result is twice
    // the target range.
    EXPECT_FLOAT_EQ(Utils::Remap(20, 0, 10, 0, 100), 200.0f);
}

TEST(UtilsTest, NumberTextsTakeOneSignAtMost)
{
    // One leading '+' or '-' is a sign; a second sign after it makes the text no number.
    struct Case
    {
        std::string text;
        // An empty optional means that the parser has to refuse the text; "+1.5" is a valid float
        // but no integer.
        std::optional<int> integer;
        std::optional<float> number;
    };
    const std::vector<Case> cases = {
        {"+7", 7, 7.0f},
        {"-7", -7, -7.0f},
        {" +7 ", 7, 7.0f},
        {"+-7", std::nullopt, std::nullopt},
        {"++7", std::nullopt, std::nullopt},
        {"-+7", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"+-1.5", std::nullopt, std::nullopt},
        {"+1.5", std::nullopt, 1.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("'" + c.text + "'");
        if (c.integer)
            EXPECT_EQ(Utils::ParseInt(c.text), *c.integer);
        else
            EXPECT_THROW(Utils::ParseInt(c.text), FormatException);
        if (c.number)
            EXPECT_FLOAT_EQ(Utils::ParseFloat(c.text), *c.number);
        else
            EXPECT_THROW(Utils::ParseFloat(c.text), FormatException);
    }
    // The lists follow the same rule, so one bad element fails the whole text.
    EXPECT_THROW(Utils::StringToIntArray("1,+-2"), FormatException);
    EXPECT_THROW(Utils::StringToFloatArray("1,+-2.5"), FormatException);
}

TEST(UtilsTest, NumbersBeyondTheFloatRangeBecomeInfinityOrZero)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    // 3.5e38 is too large for a float and 1e400 even for a double, yet both must end as infinity.
    // 1e-40 is below the smallest normal float but can still be stored, so it must not be flushed
    // to zero.
    const std::vector<std::pair<std::string, float>> cases = {
        {"3.5e38", inf}, {"-1e39", -inf},    {"1e400", inf},    {"-1e400", -inf},
        {"1e-50", 0.0f}, {"-1e-400", -0.0f}, {"1e-40", 1e-40f}, {"3.4028234e38", 3.4028234e38f},
    };
    for (const auto& [text, value] : cases)
    {
        const float parsed = Utils::ParseFloat(text);
        EXPECT_EQ(parsed, value) << text;
        // Negative and positive zero compare equal, so only the sign bit shows that "-1e-400" kept
        // its sign.
        EXPECT_EQ(std::signbit(parsed), std::signbit(value)) << text;
    }
    EXPECT_EQ(Utils::StringToFloatArray("1,3.5e38"), (std::vector<float>{1.0f, inf}));
}

TEST(UtilsTest, TextHelpers)
{
    EXPECT_TRUE(Utils::ConvertStringToBool("TRUE"));
    EXPECT_TRUE(Utils::ConvertStringToBool("true"));
    // Only the word "true" counts, in either case; other common ways to say yes, and null, are
    // false.
    EXPECT_FALSE(Utils::ConvertStringToBool("yes"));
    EXPECT_FALSE(Utils::ConvertStringToBool("1"));
    EXPECT_FALSE(Utils::ConvertStringToBool(nullptr));
    EXPECT_EQ(Utils::SubstringNoQuotes("\"abc\""), "abc");
    EXPECT_TRUE(Utils::CompareVersions(Version::Parse("1.2.3"), Version::Parse("1.2.3")));
    // A part left out is not the same as a part of zero.
    EXPECT_FALSE(Utils::CompareVersions(Version::Parse("1.2"), Version::Parse("1.2.0")));
    // A version has two to four parts, none of them negative.
    EXPECT_FALSE(Version::TryParse("1").has_value());
    EXPECT_FALSE(Version::TryParse("1.2.3.4.5").has_value());
    EXPECT_FALSE(Version::TryParse("1.-2").has_value());
}

enum class Color
{
    // The zero member doubles as the answer for texts that name no member.
    None = 0,
    Red = 1,
    Green = 2,
};
ZORV_ENUM_NAMES(Color, None, Red, Green)

TEST(UtilsTest, TryParseEnum)
{
    EXPECT_EQ(Utils::TryParseEnum<Color>("green"), Color::Green);
    // A number is accepted as well as a name, but under the one-sign rule: "+-2" below falls back
    // to None.
    EXPECT_EQ(Utils::TryParseEnum<Color>("2"), Color::Green);
    EXPECT_EQ(Utils::TryParseEnum<Color>("purple"), Color::None);
    EXPECT_EQ(Utils::TryParseEnum<Color>(""), Color::None);
    EXPECT_EQ(Utils::TryParseEnum<Color>("+-2"), Color::None);
}

TEST(UtilsTest, PackingEscapesLikeJson)
{
    std::vector<std::string> keys{"a", "b"};
    std::vector<std::string> values{"1", "2"};
    EXPECT_EQ(Utils::PackDictionaryToString(&keys, &values), R"({"a":"1","b":"2"})");
    // Quotes, backslashes and control characters have to be escaped, or the packed text would not
    // be valid JSON.
    std::vector<std::string> evilKeys{"q\"uote", "back\\slash"};
    std::vector<std::string> evilValues{"line\nbreak", "\x01"};
    EXPECT_EQ(Utils::PackDictionaryToString(&evilKeys, &evilValues),
              R"({"q\"uote":"line\nbreak","back\\slash":"\u0001"})");
    std::vector<std::string> none;
    // Without keys the result is an empty text, not "{}", even when values are given.
    EXPECT_EQ(Utils::PackDictionaryToString(&none, &values), "");
    EXPECT_EQ(Utils::PackDictionaryToString(nullptr, &values), "");
    OrderedStringMap empty;
    EXPECT_EQ(Utils::PackDictionaryToString(&empty), "");
    OrderedStringMap map{{"z", "1"}, {"a", "2"}};
    // Entries keep the order in which they were added; sorting would put a first.
    EXPECT_EQ(Utils::PackDictionaryToString(&map), R"({"z":"1","a":"2"})");
    std::vector<std::string> shortValues{"1"};
    // Packing to text throws when there are fewer values than keys, while PackToDictionary answers
    // the same lists with an empty dictionary.
    EXPECT_THROW(Utils::PackDictionaryToString(&keys, &shortValues), std::out_of_range);

    EXPECT_TRUE(Utils::PackToDictionary(&keys, &shortValues).empty());
    std::vector<std::string> repeated{"k", "k"};
    auto dict = Utils::PackToDictionary(&repeated, &values);
    ASSERT_EQ(dict.size(), 1u);
    // With a repeated key the later value replaces the earlier one.
    EXPECT_EQ(*dict.Find("k"), "2");
    EXPECT_EQ(*Utils::PairToDictionary("x", "y").Find("x"), "y");
}

TEST(UtilsTest, Urls)
{
    // Backslashes become slashes, and the two that would meet at the joint become one.
    EXPECT_EQ(Utils::UrlCombine("http://h/base/", "\\path"), "http://h/base/path");
    EXPECT_EQ(Utils::UrlCombine("", "p"), "p");
    EXPECT_EQ(Utils::UrlCombine("b", ""), "b");
    std::string uri = "http://h/a/";
    std::vector<std::string> segments{"/b/", "c"};
    // Slashes around each segment are trimmed, so the result has no trailing one. Without segments
    // the address comes back as it was, its trailing slash included.
    EXPECT_EQ(Utils::JoinUriSegments(&uri, &segments), "http://h/a/b/c");
    std::vector<std::string> noSegments;
    EXPECT_EQ(Utils::JoinUriSegments(&uri, &noSegments), uri);
    std::string blank = "  ";
    // A blank address gives no result at all, which callers can tell from an empty text.
    EXPECT_FALSE(Utils::JoinUriSegments(&blank, &segments).has_value());
}

TEST(UtilsTest, Lists)
{
    std::vector<int> a{1, 2}, b{1, 2}, c{2, 1}, empty;
    EXPECT_TRUE(Utils::AreListsEqual<int>(nullptr, nullptr));
    // Null equals null but not an empty list; otherwise both content and order have to agree.
    EXPECT_FALSE(Utils::AreListsEqual<int>(nullptr, &empty));
    EXPECT_TRUE(Utils::AreListsEqual(&a, &b));
    EXPECT_FALSE(Utils::AreListsEqual(&a, &c));
    std::vector<int> one{7};
    EXPECT_EQ(Utils::RandomFromList(&one), 7);
    // With nothing to choose from, the default value of the element type is returned, here 0,
    // which a caller cannot tell from a real element 0.
    EXPECT_EQ(Utils::RandomFromList<int>(nullptr), 0);
    std::unordered_set<int> set;
    EXPECT_EQ(Utils::HashSetFirstElement(set), 0);
}

TEST(UtilsTest, RandomFromListGivesEveryElementTheSameWeight)
{
    // A fixed seed makes the draws repeatable, so the check below cannot fail by chance on some
    // runs.
    Utils::RandomEngine().seed(12345);
    std::vector<int> items{0, 1, 2, 3};
    std::map<int, int> counts;
    const int draws = 40000;
    for (int i = 0; i < draws; ++i)
        ++counts[Utils::RandomFromList(&items)];
    // Each item is expected 10000 times, give or take 1000. Rounding a random position to the
    // nearest index would give the first and last items half the weight of the others, about 6667
    // draws, and fail here.
    for (int item : items)
        EXPECT_NEAR(counts[item], draws / 4, draws / 40) << item;  // within 10%
}

TEST(UtilsTest, SanitizeNameAndShrinking)
{
    EXPECT_EQ(Utils::SanitizeName("Brick(Clone)"), "Brick");
    EXPECT_EQ(Utils::SanitizeName("Brick"), "Brick");
    // Exactly as long as the "(Clone)" suffix, and "abc" is shorter: neither may be cut by length
    // alone.
    EXPECT_EQ(Utils::SanitizeName("Brick 2"), "Brick 2");
    EXPECT_EQ(Utils::SanitizeName("abc"), "abc");
    EXPECT_FLOAT_EQ(Utils::ScaleTowardsCentre(2.0f, 0.0f, 2.0f, 0.4f), 1.8f);
    // With a size of zero there is nothing to scale, and dividing by it would not give a usable
    // number, so the value is returned unchanged even when it lies off the second argument, as 3
    // does below.
    EXPECT_FLOAT_EQ(Utils::ScaleTowardsCentre(5.0f, 5.0f, 0.0f, 0.006f), 5.0f);  // flat axis
    EXPECT_FLOAT_EQ(Utils::ScaleTowardsCentre(3.0f, 5.0f, 0.0f, 0.006f), 3.0f);
}

TEST(UtilsTest, FilesStayInsideTheDataFolder)
{
    const ZorvTesting::TempFolder temp("utils-test");
    const auto root = temp.path();
    std::filesystem::create_directories(root / "OfflineFiles" / "SKUs");
    Utils::SetDataFolder(root.string());
    Utils::WriteMemoryStreamToFile(Utils::GenerateStreamFromString("hello"),
                                   (root / "OfflineFiles" / "SKUs" / "a.txt").string());
    // The path is taken relative to OfflineFiles in the data folder, not to the working directory.
    EXPECT_EQ(Utils::LoadFileBytes("SKUs/a.txt"), Utils::GenerateStreamFromString("hello"));
    // Climbing out with ".." and giving an absolute path are both refused with an exception.
    EXPECT_ANY_THROW(Utils::LoadFileBytes("../../etc/passwd"));
    EXPECT_ANY_THROW(Utils::LoadFileBytes("/etc/passwd"));
    Utils::WriteXmlToFile(Utils::GenerateStreamFromString("<a/>"), "prefs");
    // The name is given without an extension, and the Resources folder was not created by this
    // test.
    EXPECT_TRUE(std::filesystem::exists(root / "Resources" / "prefs.xml"));
    EXPECT_ANY_THROW(Utils::WriteXmlToFile(Utils::GenerateStreamFromString("<a/>"), "../escape"));
}

}  // namespace

namespace
{
TEST(UtilsTest, XmlWriterAndRandomTime)
{
    auto writer = Utils::CreateXmlWriter(true);
    writer->WriteStartElement("Prefs");
    writer->WriteElementString("Version", "1.0");
    // Closes the elements still open, so Prefs needs no end call of its own.
    writer->WriteEndDocument();
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(writer->Text().rfind("<?xml", 0), 0u);
    EXPECT_NE(writer->Text().find("\n\t<Version>1.0</Version>"), std::string::npos);
    auto bare = Utils::CreateXmlWriter(false);
    bare->WriteStartElement("A");
    bare->WriteEndDocument();
    EXPECT_EQ(bare->Text().rfind("<A", 0), 0u);

    // The result is random, so the range is checked on several draws: the current time plus
    // something between x and y.
    for (int i = 0; i < 20; ++i)
    {
        const float t = Utils::RandomTimeFromVector2(Engine::Vector2(1.0f, 2.0f));
        EXPECT_GE(t - Engine::Time::time(), 1.0f);
        EXPECT_LE(t - Engine::Time::time(), 2.0f);
    }
}
}  // namespace

namespace
{
TEST(UtilsTest, MissingOfflineBundleIsAnError)
{
    const ZorvTesting::TempFolder temp("utils-bundles");
    const auto root = temp.path();
    // The folder exists, so the error can only be about the bundle itself.
    std::filesystem::create_directories(root / "OfflineFiles");
    Utils::SetDataFolder(root.string());
    try
    {
        Utils::CreateFileSystemBundle("SKUs/missing.bundle");
        FAIL() << "expected FileNotFoundException";
    }
    catch (const Engine::FileNotFoundException& e)
    {
        // Only the beginning is compared, because the path that follows differs from run to run.
        EXPECT_EQ(std::string(e.what()).rfind("PLUVO::ERROR::Missing asset bundle at path '", 0), 0u);
    }
    EXPECT_ANY_THROW(Utils::CreateFileSystemBundle("../outside.bundle"));
    // A bundle sought among the resources is reported as null, unlike one in the data folder,
    // which throws.
    EXPECT_EQ(Utils::CreateResourceBundle("NoSuchResource/Bundle"), nullptr);
}

TEST(UtilsTest, AWriteThatFailsKeepsTheFileThatWasThere)
{
    const ZorvTesting::TempFolder temp("utils-test");
    const auto file = (temp.path() / "a.txt").string();
    Utils::WriteMemoryStreamToFile(Utils::GenerateStreamFromString("old"), file);
    // The write stops right before the new file takes the old one's place (a crash or full disk).
    Engine::File::SetBeforeReplaceHookForTests([](const std::filesystem::path&)
                                               { throw std::runtime_error("crash"); });
    EXPECT_ANY_THROW(Utils::WriteMemoryStreamToFile(Utils::GenerateStreamFromString("new"), file));
    // The hook would otherwise make the second write below, and writes in later tests, fail as
    // well.
    Engine::File::SetBeforeReplaceHookForTests(nullptr);
    // The new bytes take over the name only in the last step, so an interrupted write leaves the
    // old content whole.
    EXPECT_EQ(Engine::File::ReadAllBytes(file), Utils::GenerateStreamFromString("old"));
    // The interrupted attempt must not leave anything behind that blocks the next write.
    Utils::WriteMemoryStreamToFile(Utils::GenerateStreamFromString("new"), file);
    EXPECT_EQ(Engine::File::ReadAllBytes(file), Utils::GenerateStreamFromString("new"));
}

}  // namespace
