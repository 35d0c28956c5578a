/*
 * Exercises the engine's JSON layer with GoogleTest, mostly by comparing what it writes and reads
 * with literal texts. Small records describe their members through field lists, and the tests pass
 * them through two front ends: JsonConvert, called the library flavour here, and JsonUtility, the
 * utility flavour, which differ on nulls, name case and lists. Further tests work on the document
 * itself: parsing within limits, looking up and merging members, and writing within a size.
 * Failures are expected as JsonException, whose path names the member that could not be read. The
 * tests share the record types but build their own values; the subtype registrations and the
 * process locale are the state that outlives a statement, so the first are made once and the
 * second is put back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/io/IOError.h"
#include "engine/io/Json.h"
#include "engine/io/JsonConverters.h"
#include "engine/io/JsonSerializer.h"

namespace JsonTestRecords
{

enum class Kind
{
    // The values leave a gap on purpose of use: 3 has no name and must come out as its number, and
    // Sticker is 5 although it is third in the list, so a position mistaken for a value shows up.
    Brick = 0,
    Decoration = 1,
    Sticker = 5,
};
ZORV_ENUM_NAMES(Kind, Brick, Decoration, Sticker)

struct Inner
{
    int level = 1;
    std::vector<std::string> tags;
    // Record has no such operator, which is why the tests compare a Record member by member or
    // through its written text.
    bool operator==(const Inner&) const = default;
};
ZORV_JSON_FIELDS(Inner, level, tags)

struct Record
{
    // Several defaults here differ from an empty or zero value, so a test can tell a member that
    // was left alone ("default") from one that was emptied by a null ("").
    std::string name = "default";
    std::optional<std::string> note;
    int count = 0;
    // 0.1 has no exact binary form. Widened to double it would print as 0.10000000149011612, so
    // the expected "0.1" holds only if the value is written with float precision.
    float scale = 0.1f;
    double ratio = 0.25;
    bool enabled = false;
    Kind kind = Kind::Brick;
    std::optional<int> limit;
    Inner inner;
    std::vector<int> values;
    std::map<std::string, int> table;
};
// Members are written in the order of this list, and the golden texts depend on it. Moving, adding
// or renaming an entry changes those texts.
ZORV_JSON_FIELDS(Record, name, note, count, scale, ratio, enabled, kind, limit, inner, values, table)

struct Color
{
    float r = 0, g = 0, b = 0, a = 0;
};

struct Styled
{
    // Starts at Decoration rather than the zero enumerator, and is written by name here, whereas
    // Record writes the same enum as a number.
    Kind kind = Kind::Decoration;
    Color tint;
    std::vector<std::string> items;
    Engine::DateTime when;
    Engine::Guid id;

    // The list is spelled out by hand because some members need a converter and some have a JSON
    // name other than the C++ one, such as "$id" for id.
    static auto JsonFields()
    {
        return std::tuple{Engine::Field("Kind", &Styled::kind, Engine::JsonEnumAsName{}),
                          Engine::Field("tint", &Styled::tint, Engine::JsonHexColor{}),
                          Engine::Field("items", &Styled::items, Engine::JsonSingleOrArray{}),
                          Engine::Field("when", &Styled::when), Engine::Field("$id", &Styled::id)};
    }
};

struct Base
{
    // Base stays an aggregate, so a test can write Base{4} directly.
    int id = 0;
};
ZORV_JSON_FIELDS(Base, id)

struct Derived : Base
{
    std::string label;
};
// Names the base as well, so that its fields come first: a Derived is written as
// {"id":3,"label":"x"}.
ZORV_JSON_FIELDS_DERIVED(Derived, Base, label)

struct Node
{
    // The text written under "$type" when the settings ask for type names.
    static constexpr std::string_view JsonTypeName = "Tests.Node";
    std::string name;
    // A node can reach itself through next or children, which is what the reference loop test
    // builds. Such a loop also keeps its nodes alive until somebody resets one of the links.
    std::shared_ptr<Node> next;
    std::vector<std::shared_ptr<Node>> children;
};
ZORV_JSON_FIELDS(Node, name, next, children)

struct Numbered
{
    // std::map orders integer keys by value, so the members are written as -2, 0, 7 and the
    // expected text can be fixed.
    std::map<int, std::string> byId;
    std::map<int64_t, int> byTicks;
    std::map<uint32_t, bool> flags;
};
ZORV_JSON_FIELDS(Numbered, byId, byTicks, flags)

}  // namespace JsonTestRecords

using namespace JsonTestRecords;
using Engine::Json;

TEST(JsonWriters, GoldenOutputOfBothFlavours)
{
    Record r;
    r.count = 3;
    r.values = {1, 2};
    r.table = {{"a", 1}};
    r.inner.tags = {"x"};
    // The two expected texts differ in one place: the unset note is null here and "" below. The
    // unset limit, an optional number, is null in both.
    EXPECT_EQ(Engine::JsonConvert::SerializeObject(r),
              R"({"name":"default","note":null,"count":3,"scale":0.1,"ratio":0.25,"enabled":false,"kind":0,)"
              R"("limit":null,"inner":{"level":1,"tags":["x"]},"values":[1,2],"table":{"a":1}})");
    EXPECT_EQ(Engine::JsonUtility::ToJson(r),
              R"({"name":"default","note":"","count":3,"scale":0.1,"ratio":0.25,"enabled":false,"kind":0,)"
              R"("limit":null,"inner":{"level":1,"tags":["x"]},"values":[1,2],"table":{"a":1}})");
}

TEST(JsonWriters, DifferExactlyOnAbsentText)
{
    Record r;
    Json library = Engine::JsonConvert::ToJson(r);
    Json utility = Engine::JsonUtility::ToJsonValue(r);
    // The loop below walks the library's members only, so a member that just the utility wrote
    // would go unseen without this check on the sizes.
    ASSERT_EQ(library.size(), utility.size());
    for (auto it = library.begin(); it != library.end(); ++it)
    {
        if (it.key() == "note")
        {
            EXPECT_TRUE(it->is_null());
            EXPECT_EQ(utility["note"], "");
        }
        else
        {
            EXPECT_EQ(*it, utility[it.key()]) << it.key();
        }
    }
    // With the note set, the one difference is gone and the two texts must be equal byte for byte.
    r.note = "set";
    EXPECT_EQ(Engine::JsonConvert::SerializeObject(r), Engine::JsonUtility::ToJson(r));
}

TEST(JsonWriters, OmitNullsAndDefaultsAndIndent)
{
    Record r;
    r.count = 7;
    Engine::JsonSettings omitNulls;
    omitNulls.omitNulls = true;
    const std::string text = Engine::JsonConvert::SerializeObject(r, omitNulls);
    // Searching for the bare word is enough, since no name or value in this record contains
    // "null".
    EXPECT_EQ(text.find("null"), std::string::npos);
    Engine::JsonSettings omitDefaults;
    omitDefaults.omitDefaults = true;
    omitDefaults.omitNulls = true;
    // The defaults are those of the record, not zeros: name "default", scale 0.1 and an inner
    // level of 1 are dropped too, and count is left because 7 differs from its default of 0.
    EXPECT_EQ(Engine::JsonConvert::SerializeObject(r, omitDefaults), R"({"count":7})");
    Engine::JsonSettings indented;
    indented.indented = true;
    EXPECT_EQ(Engine::JsonConvert::SerializeObject(Base{4}, indented), "{\n  \"id\": 4\n}");
}

TEST(JsonWriters, FloatsAsShortest32BitText)
{
    struct Case
    {
        float value;
        const char* text;
    };
    // The table covers the forms a number can take: a whole value keeps its ".0", a large or small
    // one gets an exponent with a sign and at least two digits (1e-07), and 3.4028235e+38 is the
    // largest float.
    const Case cases[] = {{0.1f, "0.1"},   {1.0f, "1.0"}, {3.4028235e38f, "3.4028235e+38"},
                          {-2.5f, "-2.5"}, {0.3f, "0.3"}, {16777216.0f, "16777216.0"},
                          {1e-7f, "1e-07"}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(Engine::WriteJson(Engine::JsonFloat(c.value)), c.text) << c.value;
        // Short text must lose nothing: read as a double and narrowed, it has to give the same
        // float again.
        EXPECT_EQ(static_cast<float>(Engine::ParseJson(c.text).get<double>()), c.value);
    }
    // The same text where the process's locale writes decimals with a comma.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // setlocale may overwrite the string returned by an earlier call, so the previous name was
    // copied first. It returns null and changes nothing if the locale is not installed, and the
    // second loop then just repeats the first.
    const bool switched = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    for (const auto& c : cases)
    {
        EXPECT_EQ(Engine::WriteJson(Engine::JsonFloat(c.value)), c.text) << c.value << " (de_DE)";
    }
    // The locale belongs to the whole process, so it must be put back before the skip below, which
    // returns from the test.
    std::setlocale(LC_ALL, previous.c_str());
    if (!switched)
    {
        GTEST_SKIP() << "de_DE locale not installed; checked in the C locale only";
    }
}

TEST(JsonReaders, RoundTripWithDifferentlyCasedNames)
{
    Record r;
    r.name = "brick";
    r.note = "n";
    r.count = 42;
    r.scale = 1.5f;
    r.enabled = true;
    r.kind = Kind::Sticker;
    r.limit = 9;
    r.inner.level = 3;
    r.values = {4, 5};
    r.table = {{"k", 2}};
    std::string text = Engine::JsonConvert::SerializeObject(r);
    // Change the case of every member name.
    for (const char* name : {"\"name\"", "\"note\"", "\"count\"", "\"scale\"", "\"enabled\"", "\"kind\"",
                             "\"limit\"", "\"inner\"", "\"level\"", "\"values\""})
    {
        std::string upper = name;
        for (auto& c : upper)
        {
            // toupper is undefined for negative values other than EOF, which a plain char may
            // hold, hence the cast to unsigned char. The quotes around the name pass through
            // unchanged.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        // The quotes are part of the search, so only a whole name matches and not part of a longer
        // word. A name that is not in the text would make replace throw, as find then gives npos.
        text.replace(text.find(name), upper.size(), upper);
    }
    const auto back = Engine::JsonConvert::DeserializeObject<Record>(text);
    EXPECT_EQ(back.name, "brick");
    EXPECT_EQ(back.note, "n");
    EXPECT_EQ(back.count, 42);
    EXPECT_EQ(back.scale, 1.5f);
    EXPECT_TRUE(back.enabled);
    EXPECT_EQ(back.kind, Kind::Sticker);
    EXPECT_EQ(back.limit, 9);
    EXPECT_EQ(back.inner.level, 3);
    EXPECT_EQ(back.values, (std::vector<int>{4, 5}));
    EXPECT_EQ(back.table, (std::map<std::string, int>{{"k", 2}}));

    // The engine utility matches names exactly: upper-cased members are unknown there.
    const auto utility = Engine::JsonUtility::FromJson<Record>(text);
    // An unknown member is skipped without an error, so the fresh record keeps its defaults.
    EXPECT_EQ(utility.count, 0);
    EXPECT_EQ(utility.name, "default");
    EXPECT_EQ(utility.table, back.table);  // "table" kept its case
}

TEST(JsonReaders, ExactMatchWinsUnknownIgnoredMissingKeepsDefaults)
{
    const auto r = Engine::JsonConvert::DeserializeObject<Record>(
        R"({"COUNT":1,"count":2,"Count":3,"extra":{"a":[1]}})");
    // The exact name sits between two that differ in case. Taking the first match would give 1 and
    // taking the last would give 3, so 2 shows that the position does not matter.
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.name, "default");
    EXPECT_EQ(r.scale, 0.1f);
    EXPECT_FALSE(r.limit.has_value());
    EXPECT_FALSE(r.note.has_value());
}

TEST(JsonReaders, FailuresCarryThePath)
{
    struct Case
    {
        const char* text;
        const char* path;  // nullptr: fails without a member path
    };
    // Each row fails for its own reason. 1.5 has a fraction, while 3.0 is accepted in
    // ValueConversions; 4294967296 is 2^32, which would wrap to 0 if it were cut to 32 bits. In
    // "inner.tags[1]" the index counts from zero, as "a" is read and the object after it is not.
    // Failures of the whole text have an empty path.
    const Case cases[] = {
        {"null", nullptr},
        {"", nullptr},
        {"{\"count\":", nullptr},
        {R"({"count":"x"})", "count"},
        {R"({"count":1.5})", "count"},
        {R"({"count":null})", "count"},
        {R"({"count":4294967296})", "count"},
        {R"({"enabled":1})", "enabled"},
        {R"({"kind":"Nope"})", "kind"},
        {R"({"inner":{"tags":["a",{}]}})", "inner.tags[1]"},
        {R"({"values":{}})", "values"},
        {R"([1,2])", nullptr},
    };
    for (const auto& c : cases)
    {
        try
        {
            Engine::JsonConvert::DeserializeObject<Record>(c.text);
            // Reached only if the read returned normally, which none of these texts may do.
            ADD_FAILURE() << "no failure for " << c.text;
        }
        catch (const Engine::JsonException& e)
        {
            EXPECT_EQ(e.Path(), c.path ? c.path : "") << c.text << ": " << e.what();
            // A document that cannot be read is a serialization failure, not an unknown one.
            EXPECT_EQ(Engine::ClassifyError(e), Engine::IOErrorKind::Serialization) << c.text;
        }
    }
}

TEST(JsonReaders, NullHandlingByFlavour)
{
    // Library flavour: null empties text and lists, unsets optionals.
    Record r;
    r.note = "x";
    r.values = {1};
    // Populating changes an existing record, so the note and the values set above are what the
    // nulls have to clear.
    Engine::JsonConvert::PopulateObject(R"({"note":null,"values":null,"name":null,"limit":null})", r);
    EXPECT_FALSE(r.note.has_value());
    EXPECT_TRUE(r.values.empty());
    EXPECT_EQ(r.name, "");
    // Ignoring nulls keeps everything.
    Record keep;
    keep.count = 5;
    Engine::JsonSettings ignore;
    ignore.ignoreNullsOnRead = true;
    Engine::JsonConvert::PopulateObject(R"({"count":null,"name":null})", keep, ignore);
    // The same null for count makes the library flavour throw by default (see
    // FailuresCarryThePath). With the setting on, it is passed over and 5 stays.
    EXPECT_EQ(keep.count, 5);
    EXPECT_EQ(keep.name, "default");
    // Utility flavour: a null plain value keeps it.
    auto u = Engine::JsonUtility::FromJson<Record>(R"({"count":null,"enabled":null})");
    // Getting here without an exception is the larger part of this check, since the library
    // flavour refuses a null count.
    EXPECT_EQ(u.count, 0);
}

TEST(JsonReaders, PopulateAppendsListsInLibraryFlavourAndReplacesInUtility)
{
    Record r;
    r.values = {1};
    r.table = {{"a", 1}};
    Engine::JsonConvert::PopulateObject(R"({"values":[2,3],"table":{"b":2}})", r);
    // The new elements go after the old ones: {1} and [2,3] give {1,2,3}. The table gains "b" and
    // keeps "a", hence the size of 2.
    EXPECT_EQ(r.values, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(r.table.size(), 2u);
    Engine::JsonUtility::FromJsonOverwrite(R"({"values":[9]})", r);
    EXPECT_EQ(r.values, (std::vector<int>{9}));
    // Overwriting replaces the list but touches only the members the text names.
    EXPECT_EQ(r.count, 0);
}

// Integer map keys are written as their decimal text and read back from it, in both flavours; a key
// that is no integer of the key's type fails with the key as its path.
TEST(JsonReaders, IntegerMapKeysReadBackAsWritten)
{
    Numbered n;
    n.byId = {{-2, "minus two"}, {0, "zero"}, {7, "seven"}};
    // The smallest int64 is written as a subtraction because 9223372036854775808 alone does not
    // fit the type. Both ends of the range are used, so a key that passed through a double would
    // be rounded and seen.
    n.byTicks = {{-9223372036854775807 - 1, 1}, {9223372036854775807, 2}};
    n.flags = {{4294967295u, true}};
    for (const bool library : {true, false})
    {
        SCOPED_TRACE(library ? "library" : "utility");
        const std::string text =
            library ? Engine::JsonConvert::SerializeObject(n) : Engine::JsonUtility::ToJson(n);
        EXPECT_EQ(
            text,
            R"({"byId":{"-2":"minus two","0":"zero","7":"seven"},)"
            R"("byTicks":{"-9223372036854775808":1,"9223372036854775807":2},"flags":{"4294967295":true}})");
        const Numbered back = library ? Engine::JsonConvert::DeserializeObject<Numbered>(text)
                                      : Engine::JsonUtility::FromJson<Numbered>(text);
        EXPECT_EQ(back.byId, n.byId);
        EXPECT_EQ(back.byTicks, n.byTicks);
        EXPECT_EQ(back.flags, n.flags);
    }
    // 2147483648 is one past the largest int. The other keys are forms that a lenient number
    // parser would take, such as a leading space, a plus sign or a hex prefix, but that are never
    // written.
    for (const char* key : {"x", "1.5", "2147483648", " 1", "0x1", "+1"})
    {
        const std::string text = std::string(R"({"byId":{")") + key + R"(":"v"}})";
        try
        {
            Engine::JsonConvert::DeserializeObject<Numbered>(text);
            ADD_FAILURE() << "read the key '" << key << "'";
        }
        catch (const Engine::JsonException& e)
        {
            // The key is joined to the path as it stands, so "1.5" gives "byId.1.5", where the
            // second dot is part of the key and not another level.
            EXPECT_EQ(e.Path(), std::string("byId.") + key) << e.what();
        }
    }
    try
    {
        // Converted without a range check, -1 would become 4294967295, a valid key of this map.
        Engine::JsonConvert::DeserializeObject<Numbered>(R"({"flags":{"-1":true}})");
        ADD_FAILURE() << "read a negative key into an unsigned one";
    }
    catch (const Engine::JsonException& e)
    {
        EXPECT_EQ(e.Path(), "flags.-1") << e.what();
    }
}

TEST(JsonReaders, ValueConversions)
{
    // Numbers and booleans read into text in the library flavour; whole floats into integers; enums by number
    // or name.
    const auto r =
        Engine::JsonConvert::DeserializeObject<Record>(R"({"name":12,"count":3.0,"kind":"decoration"})");
    EXPECT_EQ(r.name, "12");
    // 3.0 is accepted because it has no fraction.
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.kind, Kind::Decoration);
    EXPECT_EQ(Engine::JsonConvert::DeserializeObject<Record>(R"({"kind":5})").kind, Kind::Sticker);
    // The utility flavour does not turn a number into text, so the input that gave "12" above
    // fails here.
    EXPECT_THROW(Engine::JsonUtility::FromJson<Record>(R"({"name":12})"), Engine::JsonException);
}

TEST(JsonConverters, NamesColoursSingleValuesDatesGuids)
{
    Styled s;
    s.kind = Kind::Sticker;
    // Channels are written in the order r, g, b, a with two hex digits each: 1.0 is FF, 0.0 is 00,
    // and 0.5 times 255 is 127.5, rounded up to 128, which is 80. Together that is FF0080FF.
    s.tint = {1.0f, 0.0f, 0.5f, 1.0f};
    s.items = {"a"};
    // 123 milliseconds appear as .1230000, since the text has seven digits after the point.
    s.when = Engine::DateTime(2024, 3, 5, 7, 8, 9, 123, Engine::DateTimeKind::Utc);
    s.id = Engine::Guid::Parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(Engine::JsonConvert::SerializeObject(s),
              R"({"Kind":"Sticker","tint":"FF0080FF","items":["a"],"when":"2024-03-05T07:08:09.1230000Z",)"
              R"("$id":"0f8fad5b-d9cb-469f-a165-70867728950e"})");

    const auto back = Engine::JsonConvert::DeserializeObject<Styled>(
        R"({"kind":"sticker","tint":"#00FF00","items":"single","when":"2024-03-05T09:08:09.5+02:00","$ID":"0F8FAD5B-D9CB-469F-A165-70867728950E"})");
    EXPECT_EQ(back.kind, Kind::Sticker);
    EXPECT_FLOAT_EQ(back.tint.g, 1.0f);
    // Six digits carry no alpha, and the colour is then fully opaque. The leading # is optional.
    EXPECT_FLOAT_EQ(back.tint.a, 1.0f);
    EXPECT_EQ(back.items, (std::vector<std::string>{"single"}));
    // The offset is taken off on reading: 09:08:09.5 at +02:00 is 07:08:09.5 in UTC, and the half
    // second is padded to seven digits.
    EXPECT_EQ(back.when.ToIsoString(), "2024-03-05T07:08:09.5000000Z");
    EXPECT_EQ(back.id, s.id);

    Styled clear;
    clear.tint = {};
    EXPECT_EQ(Engine::JsonConvert::ToJson(clear)["tint"], "");
    // Two hex digits per channel: a sign is not a digit.
    for (const char* text : {R"({"tint":"12345"})", R"({"tint":"-1FFFF"})", R"({"tint":"#FF-1FF"})",
                             R"({"tint":"FFFFFF+F"})", R"({"tint":"-0FFFF"})", R"({"tint":"FF00FF-0"})"})
    {
        // The first text has an odd number of digits. The others have a valid length of six or
        // eight characters, so the misplaced sign alone must make them fail, even where a general
        // number parser would read a pair such as "-1".
        EXPECT_THROW(Engine::JsonConvert::DeserializeObject<Styled>(text), Engine::JsonException) << text;
    }
}

TEST(JsonRecords, DerivedListsBaseMembersFirst)
{
    Derived d;
    d.id = 3;
    d.label = "x";
    EXPECT_EQ(Engine::JsonConvert::SerializeObject(d), R"({"id":3,"label":"x"})");
    // Ignoring case works for members that come from the base as well.
    EXPECT_EQ(Engine::JsonConvert::DeserializeObject<Derived>(R"({"ID":4})").id, 4);
}

// A text past a bound fails with a message naming the bound, and a try gives none.
TEST(JsonDom, BoundsFailWithTheirMessage)
{
    struct Case
    {
        const char* text;
        Engine::JsonLimits limits;
        const char* message;
    };
    // The limits are given as bytes, then depth. The first text has 7 bytes against 4; the second
    // is short enough but opens four lists against three. The third is also unclosed, yet it must
    // report its depth and not a syntax error.
    const Case cases[] = {
        {"[1,2,3]", {4, 256}, "The JSON text is larger than 4 bytes."},
        {"[[[[1]]]]", {1024, 3}, "The JSON text is nested deeper than 3 levels."},
        {"[[[[1", {1024, 3}, "The JSON text is nested deeper than 3 levels."},  // before the parse
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(Engine::TryParseJson(c.text, c.limits).has_value());
        try
        {
            Engine::ParseJson(c.text, c.limits);
            ADD_FAILURE() << "parsed";
        }
        catch (const Engine::JsonException& e)
        {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.Path(), "");
        }
    }
}

TEST(JsonDom, ParseBoundsAndHelpers)
{
    Engine::JsonLimits limits;
    limits.maxDepth = 3;
    // The limit itself is still allowed: three levels pass and four fail. Objects count like
    // lists, so the mixed text below, list, list, object, list, is four levels deep.
    EXPECT_NO_THROW(Engine::ParseJson("[[[1]]]", limits));
    EXPECT_THROW(Engine::ParseJson("[[[[1]]]]", limits), Engine::JsonException);
    EXPECT_THROW(Engine::ParseJson(R"([[{"a":[1]}]])", limits), Engine::JsonException);
    // Brackets inside strings, escaped quotes among them, are text, not nesting.
    EXPECT_EQ(Engine::ParseJson(R"([["[[[[", "\"{{{{\\"]])", limits)[0][1], "\"{{{{\\");
    // The text below is one level deep, so the depth limit of 3 still in force cannot be what
    // stops it.
    limits.maxBytes = 4;
    EXPECT_THROW(Engine::ParseJson("[1,2,3]", limits), Engine::JsonException);
    // A UTF-8 byte order mark before the document is skipped.
    EXPECT_EQ(Engine::ParseJson("\xEF\xBB\xBF{\"a\":1}")["a"], 1);

    Json doc = Engine::ParseJson(R"({"Version":1,"version":2,"b":{"x":1,"y":2}})");
    EXPECT_EQ(*Engine::FindMember(doc, "version"), 2);
    // By default the case must match, and a name that is not found gives a null pointer. With the
    // last argument true, the first member in document order that matches is returned, here
    // "Version".
    EXPECT_EQ(Engine::FindMember(doc, "VERSION"), nullptr);
    EXPECT_EQ(*Engine::FindMember(doc, "VERSION", true), 1);
    // Objects present on both sides are merged member by member: x stays 1, y goes from 2 to 3,
    // and z is added behind them. A new member such as "c" goes to the end.
    Engine::MergeInto(doc, Engine::ParseJson(R"({"b":{"y":3,"z":4},"c":[1]})"));
    EXPECT_EQ(Engine::WriteJson(doc), R"({"Version":1,"version":2,"b":{"x":1,"y":3,"z":4},"c":[1]})");
    // An existing member is replaced whole and keeps its place between "version" and "c".
    Engine::SetMember(doc, "b", "text");
    EXPECT_EQ(Engine::WriteJson(doc), R"({"Version":1,"version":2,"b":"text","c":[1]})");

    struct KindCase
    {
        const char* text;
        Engine::JsonValueKind kind;
        const char* valueText;
    };
    // Numbers get the narrowest kind that holds them: -3000000000 is below the int32 range, so it
    // is Int64, and 0.123456789012 has more digits than a float keeps, so it is Double. The value
    // text of a string has no quotes, while maps and lists give their JSON.
    const KindCase kinds[] = {
        {"null", Engine::JsonValueKind::Null, ""},
        {"true", Engine::JsonValueKind::Bool, "true"},
        {"\"s\"", Engine::JsonValueKind::String, "s"},
        {"12", Engine::JsonValueKind::Int32, "12"},
        {"-3000000000", Engine::JsonValueKind::Int64, "-3000000000"},
        {"0.5", Engine::JsonValueKind::Float, "0.5"},
        {"0.123456789012", Engine::JsonValueKind::Double, "0.123456789012"},
        {"{\"a\":1}", Engine::JsonValueKind::Map, "{\"a\":1}"},
        {"[1]", Engine::JsonValueKind::List, "[1]"},
    };
    for (const auto& k : kinds)
    {
        Json v = Engine::ParseJson(k.text);
        EXPECT_EQ(Engine::KindOf(v), k.kind) << k.text;
        EXPECT_EQ(Engine::ValueText(v), k.valueText) << k.text;
    }
    EXPECT_TRUE(Engine::ReadBoolLenient(Json("TRUE")));
    EXPECT_TRUE(Engine::ReadBoolLenient(Json(true)));
    // Text other than a true word is false and not an error.
    EXPECT_FALSE(Engine::ReadBoolLenient(Json("yes")));
    // The number becomes text, and the member holding a list is left out of the map.
    EXPECT_EQ(Engine::ReadStringMap(Engine::ParseJson(R"({"a":"x","b":2,"c":[1]})")),
              (std::map<std::string, std::string>{{"a", "x"}, {"b", "2"}}));
}

TEST(EnumNames, ParseAndText)
{
    EXPECT_EQ(Engine::EnumToString(Kind::Sticker), "Sticker");
    // A value without a name is written as its number.
    EXPECT_EQ(Engine::EnumToString(static_cast<Kind>(3)), "3");
    EXPECT_EQ(Engine::TryParseEnum<Kind>("Decoration"), Kind::Decoration);
    EXPECT_EQ(Engine::TryParseEnum<Kind>("decoration"), std::nullopt);
    EXPECT_EQ(Engine::TryParseEnum<Kind>("decoration", true), Kind::Decoration);
}

TEST(JsonWriters, ReferenceLoopsAreLeftOutAndTypeNamesOnRequest)
{
    auto root = std::make_shared<Node>();
    root->name = "root";
    auto child = std::make_shared<Node>();
    child->name = "child";
    child->next = root;  // loops back
    root->children = {child, root};
    root->next = child;
    // While the child is written inside root.next, root is still open, so the child's next is left
    // out altogether and not written as null. In the children list the child appears again in
    // full, because it is no longer open by then; root is dropped and the list becomes one
    // shorter.
    EXPECT_EQ(
        Engine::JsonConvert::SerializeObject(*root),
        R"({"name":"root","next":{"name":"child","children":[]},"children":[{"name":"child","children":[]}]})");
    // Taking the loop apart lets the nodes be freed at the end of the test and leaves a plain
    // chain of two for the checks below.
    root->children.clear();
    child->next.reset();
    Engine::JsonSettings typed;
    typed.writeTypeNames = true;
    // Drops the child's null next. Its empty children list is not a null and is still written.
    typed.omitNulls = true;
    EXPECT_EQ(
        Engine::JsonConvert::SerializeObject(*root, typed),
        R"({"$type":"Tests.Node","name":"root","next":{"$type":"Tests.Node","name":"child","children":[]},"children":[]})");
    // Reading creates nested objects; "$type" is an unknown member.
    const auto back =
        Engine::JsonConvert::DeserializeObject<Node>(Engine::JsonConvert::SerializeObject(*root, typed));
    // An ASSERT rather than an EXPECT, since the next line dereferences the pointer.
    ASSERT_TRUE(back.next);
    EXPECT_EQ(back.next->name, "child");
    EXPECT_FALSE(back.next->next);
    // The utility flavour creates missing nested objects.
    const auto utility = Engine::JsonUtility::FromJson<Node>(R"({"name":"n"})");
    ASSERT_TRUE(utility.next);
    EXPECT_EQ(utility.next->name, "");
}

namespace JsonTestRecords
{
struct Item
{
    // The virtual destructor makes the type polymorphic, which the dynamic_cast checks in the
    // tests need.
    virtual ~Item() = default;
    // The key that selects the subtype is also an ordinary field, so it is stored on reading and
    // written back like any other. Code that builds an item by hand has to fill it in.
    std::string Type;
    int id = 0;
};
ZORV_JSON_FIELDS(Item, Type, id)

struct VideoItem : Item
{
    std::optional<bool> loop;
};
ZORV_JSON_FIELDS_DERIVED(VideoItem, Item, loop)

struct TextItem : Item
{
    std::string text;
};
ZORV_JSON_FIELDS_DERIVED(TextItem, Item, text)

struct Story
{
    std::shared_ptr<Item> main;
    std::vector<std::shared_ptr<Item>> items;
    // The same converter serves a single pointer and a list of pointers.
    static auto JsonFields()
    {
        return std::tuple{Engine::Field("main", &Story::main, Engine::JsonByTypeKey<Item>{}),
                          Engine::Field("items", &Story::items, Engine::JsonByTypeKey<Item>{})};
    }
};
}  // namespace JsonTestRecords

TEST(JsonConverters, PolymorphismByExactTypeKey)
{
    // A static initializer runs once per process, so repeating the test in the same process does
    // not register the types again.
    static const bool registered = []
    {
        Engine::JsonSubtypes<Item>::Register<VideoItem>("Video");
        Engine::JsonSubtypes<Item>::Register<TextItem>("Text");
        return true;
    }();
    (void)registered;
    const auto story = Engine::JsonConvert::DeserializeObject<Story>(
        R"({"main":{"Type":"Video","id":1,"loop":null},"items":[{"Type":"Text","text":"hi"},{"type":"x","Type":"Video","LOOP":true}]})");
    ASSERT_TRUE(dynamic_cast<VideoItem*>(story.main.get()));
    // The ASSERT above has established the type, so the static_cast is valid here. A null loop is
    // unset, which is not the same as false.
    EXPECT_FALSE(static_cast<VideoItem&>(*story.main).loop.has_value());
    ASSERT_EQ(story.items.size(), 2u);
    EXPECT_EQ(dynamic_cast<TextItem&>(*story.items[0]).text, "hi");
    // This item has both "type":"x" and "Type":"Video". Only the exact key chooses the class,
    // while an ordinary member such as "LOOP" is still matched without regard to case.
    EXPECT_EQ(dynamic_cast<VideoItem&>(*story.items[1]).loop, true);

    Engine::JsonSettings omit;
    omit.omitNulls = true;
    // The fields come from the object's real class, so loop and text are written although the
    // pointers are to Item. The two list items had no id in the input and show the default 0.
    EXPECT_EQ(
        Engine::JsonConvert::SerializeObject(story, omit),
        R"({"main":{"Type":"Video","id":1},"items":[{"Type":"Text","id":0,"text":"hi"},{"Type":"Video","id":0,"loop":true}]})");
    try
    {
        Engine::JsonConvert::DeserializeObject<Story>(R"({"items":[{"Type":"Text"},{"Type":"video"}]})");
        ADD_FAILURE();
    }
    catch (const Engine::JsonException& e)
    {
        // The first item is read, and the second fails because "video" is not the registered
        // "Video". The path holds its index, counted from zero.
        EXPECT_EQ(e.Path(), "items[1]");
    }
}

namespace JsonTestRecords
{
struct GroupItem : Item
{
    std::vector<std::shared_ptr<Item>> children;
    // Joins the base's fields and its own by hand, base first, because children needs a converter
    // of its own.
    static auto JsonFields()
    {
        return std::tuple_cat(
            Engine::JsonFieldsOf<Item>(),
            std::tuple{Engine::Field("children", &GroupItem::children, Engine::JsonByTypeKey<Item>{})});
    }
};
}  // namespace JsonTestRecords

// A list of items chosen by their type key leaves out an item that is one of its own holders, as
// every other writer does with a reference loop (it was written inside itself until the stack ran
// out).
TEST(JsonConverters, ATypeKeyListLeavesOutAReferenceLoop)
{
    // Registered apart from the types of the previous test, so that each test can run alone or in
    // any order.
    static const bool registered = []
    {
        Engine::JsonSubtypes<Item>::Register<GroupItem>("Group");
        return true;
    }();
    (void)registered;
    auto group = [](int id)
    {
        auto item = std::make_shared<GroupItem>();
        item->Type = "Group";
        item->id = id;
        return item;
    };
    auto outer = group(1);
    auto inner = group(2);
    // The inner group lists its holder, a harmless group and itself; the outer one lists the inner
    // and itself. Of these links, only outer to inner and inner to group 3 lead to an item that is
    // not already being written, so those two are all the text shows.
    inner->children = {outer, group(3), inner};
    outer->children = {inner, outer};
    Story story;
    story.main = outer;
    EXPECT_EQ(Engine::JsonConvert::SerializeObject(story),
              R"({"main":{"Type":"Group","id":1,"children":[{"Type":"Group","id":2,"children":[)"
              R"({"Type":"Group","id":3,"children":[]}]}]},"items":[]})");
    inner->children.clear();
    outer->children.clear();  // the loop's owners let go of each other
}

// JSON has no NaN or infinities: a record holding one writes it as text ("NaN", "Infinity",
// "-Infinity") and reads that text back, in both flavours. Written as null, the library flavour
// refused the whole record on reading, and the utility flavour kept its defaults instead.
TEST(JsonRoundTrip, NonFiniteFloatsAsText)
{
    struct Case
    {
        float f;
        double d;
        const char* fText;
        const char* dText;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const double dinf = std::numeric_limits<double>::infinity();
    // Each row puts different values into the float and the double, and over the three rows both
    // members take on NaN and both infinities.
    const Case cases[] = {{std::numeric_limits<float>::quiet_NaN(), -dinf, "\"NaN\"", "\"-Infinity\""},
                          {inf, std::numeric_limits<double>::quiet_NaN(), "\"Infinity\"", "\"NaN\""},
                          {-inf, dinf, "\"-Infinity\"", "\"Infinity\""}};
    for (const auto& c : cases)
    {
        Record record;
        record.scale = c.f;
        record.ratio = c.d;
        const std::string library = Engine::JsonConvert::SerializeObject(record);
        const std::string utility = Engine::JsonUtility::ToJson(record);
        for (const std::string& text : {library, utility})
        {
            // The expected text includes its quotes, so a bare NaN, which is not valid JSON, would
            // not match.
            EXPECT_NE(text.find(std::string("\"scale\":") + c.fText), std::string::npos) << text;
            EXPECT_NE(text.find(std::string("\"ratio\":") + c.dText), std::string::npos) << text;
        }
        Record fromLibrary;
        ASSERT_NO_THROW(fromLibrary = Engine::JsonConvert::DeserializeObject<Record>(library)) << library;
        const Record fromUtility = Engine::JsonUtility::FromJson<Record>(utility);
        for (const Record& back : {fromLibrary, fromUtility})
        {
            // NaN never equals itself, so it is compared through isnan, and the exact comparison
            // below is left to the infinities.
            EXPECT_EQ(std::isnan(back.scale), std::isnan(c.f)) << library;
            EXPECT_EQ(std::isnan(back.ratio), std::isnan(c.d)) << library;
            if (!std::isnan(c.f))
            {
                EXPECT_EQ(back.scale, c.f);
            }
            if (!std::isnan(c.d))
            {
                EXPECT_EQ(back.ratio, c.d);
            }
        }
    }
    // A float that a double read overflows (1e300 into a float) is infinite, and so written.
    Record wide = Engine::JsonConvert::DeserializeObject<Record>(R"({"scale":1e300})");
    // Written, the overflowed value is "Infinity"; reading that back must give infinity again and
    // not an error.
    EXPECT_EQ(
        Engine::JsonConvert::DeserializeObject<Record>(Engine::JsonConvert::SerializeObject(wide)).scale,
        inf);
    // Only those texts: others in another case or shorter are no number.
    for (const char* text : {R"({"scale":"nan"})", R"({"scale":"Inf"})", R"({"ratio":"infinity"})"})
    {
        EXPECT_THROW(Engine::JsonConvert::DeserializeObject<Record>(text), Engine::JsonException) << text;
    }
}

TEST(JsonReaders, NumbersOutOfRange)
{
    // Has no field list: it only provides a target of each type, which Populate fills directly
    // from a value.
    struct Numbers
    {
        float f = 0;
        uint64_t u = 0;
        int8_t small = 0;
        int64_t big = 0;
    };
    struct Case
    {
        const char* text;
        bool ok;
    };
    // Overflow is an error for integers but gives infinity for a float. 18446744073709551615 is
    // the largest uint64, and 1e2 is fine for an int8 because it is the whole number 100.
    // 9.2233720368547748e18 is the largest double below 2^63, and -2^63 is exactly the smallest
    // int64.
    const Case cases[] = {{R"({"f":1e300})", true},
                          {R"({"u":1e30})", false},
                          {R"({"u":-1})", false},
                          {R"({"u":18446744073709551615})", true},
                          {R"({"small":128})", false},
                          {R"({"small":-128})", true},
                          {R"({"small":1e2})", true},
                          // 2^63 is one past the largest int64 (which a double can't hold).
                          {R"({"big":9.223372036854775808e18})", false},
                          {R"({"big":9.2233720368547748e18})", true},
                          {R"({"big":-9.223372036854775808e18})", true}};
    for (const auto& c : cases)
    {
        Numbers n;
        const Json doc = Engine::ParseJson(c.text);
        // Each text is an object with one member, whose name picks the target and whose value is
        // handed to Populate. The pair holds copies of both.
        const auto [key, value] = std::pair{doc.begin().key(), *doc.begin()};
        auto attempt = [&]()
        {
            if (key == "f")
            {
                Engine::JsonConvert::Populate(value, n.f);
            }
            else if (key == "u")
            {
                Engine::JsonConvert::Populate(value, n.u);
            }
            else if (key == "big")
            {
                Engine::JsonConvert::Populate(value, n.big);
            }
            else
            {
                Engine::JsonConvert::Populate(value, n.small);
            }
        };
        if (c.ok)
        {
            EXPECT_NO_THROW(attempt()) << c.text;
        }
        else
        {
            EXPECT_THROW(attempt(), Engine::JsonException) << c.text;
        }
    }
    float f = 0;
    Engine::JsonConvert::Populate(Engine::ParseJson("1e300"), f);
    EXPECT_TRUE(std::isinf(f));
    // Read as a double, this is slightly above the largest float but rounds down to it, so
    // comparing the double with that maximum before narrowing would wrongly give infinity.
    Engine::JsonConvert::Populate(Engine::ParseJson("3.4028235e+38"), f);
    EXPECT_EQ(f, std::numeric_limits<float>::max());
    int64_t big = 0;
    Engine::JsonConvert::Populate(Engine::ParseJson("9.2233720368547748e18"), big);
    // The double nearest to that text is 2^63 - 1024, and it must arrive without further rounding.
    EXPECT_EQ(big, int64_t{9223372036854774784});
}

// The engine's parse gives the library's document for every text: members in their first place
// with their last value when a name repeats, in objects of a few members (searched at each
// member) and of many (resolved when the object ends), nested, and the same errors.
TEST(JsonParse, SameDocumentAsTheLibrarysParser)
{
    // The fixed seed makes the same texts come up on each run of a build, so a failure can be
    // repeated.
    std::mt19937 random(7);
    std::function<std::string(int)> value = [&](int depth) -> std::string
    {
        // Below depth 3 only the three plain values are drawn, which ends the recursion. Higher
        // up, 4 and 5 both land in the default case, so objects are twice as likely as lists.
        switch (depth > 3 ? random() % 3 : random() % 6)
        {
            case 0: return std::to_string(static_cast<int>(random() % 2000) - 1000);
            case 1: return "\"s" + std::to_string(random() % 10) + "\"";
            case 2: return random() % 2 ? "1.5e3" : "null";
            case 3:
            {
                std::string out = "[";
                for (int i = 0, n = static_cast<int>(random() % 5); i < n; ++i)
                    out += (i ? "," : "") + value(depth + 1);
                return out + "]";
            }
            default:
            {
                // A pool of names smaller than the object now and then, so that names repeat.
                const int members = static_cast<int>(random() % 4 == 0 ? random() % 60 : random() % 20);
                // Between 1 and members + 5 names are available. With 19 members and 3 names
                // repeats are certain; with more names than members they may not occur.
                const int names = 1 + static_cast<int>(random() % (members + 5));
                std::string out = "{";
                for (int i = 0; i < members; ++i)
                    out += (i ? ",\"k" : "\"k") + std::to_string(random() % names) + "\":" + value(depth + 1);
                return out + "}";
            }
        }
    };
    for (int run = 0; run < 3000; ++run)
    {
        const std::string text = value(0);
        SCOPED_TRACE(text);
        const Engine::Json expected = Engine::Json::parse(text);
        // Comparing the dumped texts also checks the order of the members, which is part of what
        // is promised here.
        EXPECT_EQ(Engine::ParseJson(text).dump(), expected.dump());
    }
    // Among them the lines a damaged journal holds (torn, or not JSON at all); a try gives none.
    for (const char* bad : {"", "{", "{\"a\":1,}", "[1 2]", "{\"a\" 1}", "1 2", "\xEF\xBB\xBF", "x", "{x}",
                            "{\"op\":\"put\",\"Key\":\"a", "\"\xFF\"", "1e999999"})
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Engine::TryParseJson(bad).has_value());
        std::string library;
        try
        {
            const Engine::Json parsed = Engine::Json::parse(bad);
            ADD_FAILURE() << "the library parsed " << parsed.dump();
        }
        catch (const Engine::Json::exception& e)
        {
            library = e.what();
        }
        try
        {
            const Engine::Json parsed = Engine::ParseJson(bad);
            ADD_FAILURE() << "parsed " << parsed.dump();
        }
        catch (const Engine::JsonException& e)
        {
            // The exception type is the engine's own, but its message must be the library's, word
            // for word.
            EXPECT_EQ(std::string(e.what()), library);
        }
    }
    // The repeated name is nested here and follows a byte order mark; the last value, 3, wins.
    EXPECT_EQ(Engine::ParseJson("\xEF\xBB\xBF{\"a\":[1,{\"b\":2,\"b\":3}]}").dump(), "{\"a\":[1,{\"b\":3}]}");
}

// The text of a document within a bound is the same as WriteJson's, and past it there is none:
// indented, deep lists grow by their depth at every value.
TEST(JsonWriteTest, TextWithinABound)
{
    const Engine::Json doc = Engine::ParseJson(R"({"a":[1,[2,{"b":"ü"}]],"c":null})");
    for (bool indented : {false, true})
    {
        const std::string whole = Engine::WriteJson(doc, indented);
        // The bound is inclusive: exactly the size of the text is enough, and one byte less gives
        // no text at all rather than a cut one. Sizes are in bytes, of which "ü" takes more than
        // one in UTF-8.
        EXPECT_EQ(Engine::WriteJsonWithin(doc, indented, whole.size()), whole) << indented;
        EXPECT_EQ(Engine::WriteJsonWithin(doc, indented, whole.size() - 1), std::nullopt) << indented;
        EXPECT_EQ(Engine::WriteJsonWithin(doc, indented, 0), std::nullopt) << indented;
    }
    // 10,000 zeros 200 lists deep: 20 kB of text, past 4 MB indented.
    Engine::Json deep = Engine::Json::array();
    for (int i = 0; i < 10000; ++i)
        deep.push_back(0);
    // Each pass wraps the list in another one, so 199 passes around the first make 200 levels.
    for (int level = 0; level < 199; ++level)
        deep = Engine::Json::array({deep});
    // 10,000 zeros, 9,999 commas and 200 pairs of brackets make 20,399 bytes.
    EXPECT_LT(Engine::WriteJson(deep).size(), 21000u);
    EXPECT_EQ(Engine::WriteJsonWithin(deep, true, 1u << 20), std::nullopt);
    // At 200 levels and two spaces each, every zero has 400 spaces before it. With its digit,
    // comma and line break that is about 403 bytes, or some 4.03 million for all of them, well
    // past the 1 MiB bound above.
    EXPECT_GT(Engine::WriteJson(deep, true).size(), 4000000u);
}
