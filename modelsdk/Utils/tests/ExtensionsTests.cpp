/*
 * Pins down small helpers for strings, sequences, dictionaries, URIs, enums, linked nodes and
 * typed record files. Many string helpers take pointers, so null and empty text can be told apart,
 * and the tests state where the two are treated differently. The local enum and records are
 * registered through macros, since RandomEnum and FileSerializer work from the declared names and
 * members. Only the serializer test writes files, in a temporary folder of its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/io/JsonFields.h"
#include "modelsdk/Utils/Extensions.h"
#include "testing/TempFolder.h"

namespace
{
using namespace VEXO::ModelSDK;

TEST(StringExtensionsTest, TextRules)
{
    const std::string middle = "abc-def";
    const std::string start = "-abc";
    const std::string none = "abc";
    const std::string blank = "   ";
    // The text before the dash is returned. A dash in first place, no dash, blanks and null all
    // give an empty string, so the result alone does not tell these cases apart.
    EXPECT_EQ(StringExtensions::GetUntilOrEmpty(&middle), "abc");
    EXPECT_EQ(StringExtensions::GetUntilOrEmpty(&start), "");
    EXPECT_EQ(StringExtensions::GetUntilOrEmpty(&none), "");
    EXPECT_EQ(StringExtensions::GetUntilOrEmpty(&blank), "");
    EXPECT_EQ(StringExtensions::GetUntilOrEmpty(nullptr), "");

    EXPECT_EQ(StringExtensions::FirstCharToUpper("a"), "A");
    // The first letter takes two bytes in UTF-8, so raising the first byte alone would not do; the
    // later accented letter stays lower case.
    EXPECT_EQ(StringExtensions::FirstCharToUpper("\xC3\xA9t\xC3\xA9"), "\xC3\x89t\xC3\xA9");  // été -> Été
    try
    {
        // The next line is reached only if nothing was thrown.
        StringExtensions::FirstCharToUpper("");
        ADD_FAILURE() << "an empty input is refused";
    }
    catch (const Engine::ArgumentException& e)
    {
        EXPECT_STREQ(e.what(), "input cannot be empty (Parameter 'input')");
        EXPECT_EQ(e.ParamName(), "input");
    }
    EXPECT_THROW(StringExtensions::FirstCharToUpper(nullptr), Engine::ArgumentNullException);

    const std::string six = "abcdef";
    const std::string two = "ab";
    const std::string empty;
    EXPECT_EQ(StringExtensions::Truncate(&six, 3), "abc");
    EXPECT_EQ(StringExtensions::Truncate(&two, 3), "ab");
    EXPECT_EQ(StringExtensions::Truncate(&empty, 3), "");
    // A negative length is refused; converted to an unsigned size it would become huge and cut
    // nothing.
    EXPECT_THROW(StringExtensions::Truncate(&six, -1), std::out_of_range);

    EXPECT_TRUE(StringExtensions::IsCommonPartName("brick_knobs"));
    // The part name may sit anywhere in the text, but case counts, as the next check shows.
    EXPECT_TRUE(StringExtensions::IsCommonPartName("xtubespins"));
    EXPECT_FALSE(StringExtensions::IsCommonPartName("brick_Knobs"));
    EXPECT_EQ(StringExtensions::ToValidFileName("a/b"), "a_b");
}

TEST(StringExtensionsTest, ToolCompatibleNames)
{
    // A colon between two names is kept, but with one at the end every colon becomes an
    // underscore. A leading digit gets an underscore in front and accented letters lose their
    // accent. The last input is split into two literals because the "be" after the escape would be
    // read as further hex digits.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a:b", "a:b"},
        {"a:b:", "a_b_"},
        {"1 bolt.x", "_1_bolt_x"},
        {"caf\xC3\xA9", "cafe"},
        {"", ""},
        {"\xC3\xBC" "ber-Teil", "uber_Teil"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(StringExtensions::ToMayaCompatibleName(in), out) << in;
}

TEST(OtherExtensionsTest, Sequences)
{
    std::vector<int> one{1};
    std::vector<int> two{1, 2};
    EXPECT_FALSE(OtherExtensions::IsMultiple(one));
    EXPECT_TRUE(OtherExtensions::IsMultiple(two));
    // Every member of a repeated group is returned, groups in order of first appearance; 3 occurs
    // once and is dropped.
    EXPECT_EQ(OtherExtensions::Duplicates(std::vector<int>{1, 2, 1, 3, 2}, [](int v) { return v; }),
              (std::vector<int>{1, 1, 2, 2}));
    auto single = OtherExtensions::ToIEnumarable(std::string("x"));
    // The second pass shows that the sequence can be walked again and is not used up by the first.
    for (int pass = 0; pass < 2; ++pass)
    {
        std::vector<std::string> seen(single.begin(), single.end());
        EXPECT_EQ(seen, std::vector<std::string>{"x"});
    }
    EXPECT_EQ(OtherExtensions::FormatInvariant("{0}-{1}", {"a", "1.5"}), "a-1.5");
}

TEST(OtherExtensionsTest, MergeAndAppend)
{
    OrderedStringMap first{{"a", "1"}, {"b", "2"}};
    OrderedStringMap second{{"b", "3"}, {"c", "4"}};
    // On a shared key the second map's value wins but the entry keeps its place from the first: b
    // stays in the middle with 3. The inputs are not changed.
    const auto merged = DictionaryExtensions::Merge(&first, &second);
    EXPECT_EQ(std::vector<OrderedStringMap::Entry>(merged.begin(), merged.end()),
              (std::vector<OrderedStringMap::Entry>{{"a", "1"}, {"b", "3"}, {"c", "4"}}));
    EXPECT_EQ(*first.Find("b"), "2");
    try
    {
        DictionaryExtensions::Merge(nullptr, &second);
        FAIL();
    }
    catch (const Engine::ArgumentNullException& e)
    {
        EXPECT_EQ(e.ParamName(), "first");
    }
    try
    {
        DictionaryExtensions::Merge(&first, nullptr);
        FAIL();
    }
    catch (const Engine::ArgumentNullException& e)
    {
        EXPECT_EQ(e.ParamName(), "second");
    }

    // The base ends in a slash and the first segment begins with one, yet the joined path holds a
    // single slash there.
    const auto uri = UriExtensions::Append(Engine::Uri("http://h/api/"), {"/items", "42"});
    EXPECT_EQ(uri.AbsolutePath(), "/api/items/42");
}

// A single member makes the random draw predictable, and its value of 3 would expose a draw that
// returned an index, such as 0.
enum class Single
{
    Only = 3,
};
ZORV_ENUM_NAMES(Single, Only)

TEST(OtherExtensionsTest, RandomEnumAndLinkedList)
{
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(EnumExtensions::RandomEnum<Single>(), Single::Only);

    // Head and tail are end markers whose own values are not listed. Each new node links itself
    // between the neighbours it is given, so these must exist first: after b, tail.left is b.
    // Listing starts after the node asked and stops before the tail.
    DoubleLinkedListNode<int> head(nullptr, nullptr, 0);
    DoubleLinkedListNode<int> tail(&head, nullptr, 0);
    EXPECT_TRUE(head.ToStandardList().empty());
    DoubleLinkedListNode<int> a(&head, &tail, 1);
    DoubleLinkedListNode<int> b(&a, &tail, 2);
    EXPECT_EQ(head.ToStandardList(), (std::vector<int>{1, 2}));
    EXPECT_EQ(tail.left, &b);
    EXPECT_TRUE(tail.ToStandardList().empty());
}

TEST(NodeExtensionsTest, ValuesAndIds)
{
    struct N
    {
        int Value;
    };
    N a{1}, b{2};
    EXPECT_EQ(NodeExtensions::Values(std::vector<N*>{&a, &b}), (std::vector<int>{1, 2}));
    EXPECT_TRUE(NodeExtensions::IsSameId(3, std::optional<int>(3)));
    EXPECT_FALSE(NodeExtensions::IsSameId(3, std::optional<int>(4)));
    // An absent id equals no id.
    const std::optional<int> none = std::nullopt;
    EXPECT_FALSE(NodeExtensions::IsSameId(3, none));
}

struct StoredRecord
{
    // The type name tells record files apart: loading as OtherRecord below gives nothing, although
    // both types have a count.
    static constexpr std::string_view JsonTypeName = "StoredRecord";
    std::string name;
    int count = 0;
};
ZORV_JSON_FIELDS(StoredRecord, name, count)

struct OtherRecord
{
    static constexpr std::string_view JsonTypeName = "OtherRecord";
    int count = 0;
};
ZORV_JSON_FIELDS(OtherRecord, count)

TEST(FileSerializerTest, RoundTripAndForeignFiles)
{
    const ZorvTesting::TempFolder temp("fileserializer");
    const auto dir = temp.path();
    const auto path = (dir / "record.bin").string();
    FileSerializer::Save(path, StoredRecord{"brick", 3});
    auto loaded = FileSerializer::Load<StoredRecord>(path);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->name, "brick");
    EXPECT_EQ(loaded->count, 3);
    EXPECT_FALSE(FileSerializer::Load<OtherRecord>(path).has_value());
    EXPECT_FALSE(FileSerializer::Load<StoredRecord>((dir / "missing.bin").string()).has_value());
    // Content that cannot be read gives an empty result like a missing path does, with no
    // exception to catch.
    Engine::File::WriteAllText(dir / "broken.bin", "garbage");
    EXPECT_FALSE(FileSerializer::Load<StoredRecord>((dir / "broken.bin").string()).has_value());
}

}  // namespace
