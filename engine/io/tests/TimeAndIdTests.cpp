/*
 * Checks identifier text, date parsing, formatting and zone conversion, time spans, and the seeded
 * random source. The date tests depend on process-wide state: the engine's clock source, which a
 * virtual clock can replace to fix both the instant and the local offset, and the TZ variable,
 * which feeds the C library's zone rules. Tests that change either put it back at their end. They
 * check with EXPECT, which carries on after a failure, so a failed check does not skip the
 * restoring lines; an ASSERT between change and restore would.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <set>

#include "engine/core/Time.h"
#include "engine/io/DateTime.h"
#include "engine/io/Guid.h"
#include "engine/io/IOError.h"
#include "engine/io/Random.h"

using Engine::DateTime;
using Engine::DateTimeKind;
using Engine::TimeSpan;

TEST(Guids, NewTextParseEmpty)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i)
    {
        const auto g = Engine::Guid::NewGuid();
        const std::string text = g.ToString();
        // Must be an ASSERT: the lines below index up to position 19, which a shorter text might
        // not have.
        ASSERT_EQ(text.size(), 36u);
        EXPECT_EQ(text[14], '4');  // version 4
        // The first digit of the fourth group carries the variant in its top two bits, binary 10,
        // which leaves 8, 9, a or b.
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos);
        for (char c : text)
        {
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-') << text;
        }
        EXPECT_EQ(Engine::Guid::Parse(text), g);
        seen.insert(text);
    }
    // The set drops duplicates, so a full count shows that the generated texts all differ.
    EXPECT_EQ(seen.size(), 100u);
    EXPECT_EQ(Engine::Guid::Empty().ToString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_TRUE(Engine::Guid::Empty().IsEmpty());

    struct Case
    {
        const char* text;
        bool ok;
    };
    // Letter case, outer spaces and one matching pair of braces or parentheses do not matter, and
    // the hyphens may be left out altogether. When present they must stand in the usual places:
    // "0f8fad5bd-9cb-..." has the right digits but its first hyphen is one place late. An opening
    // brace closed by a parenthesis is refused.
    const Case cases[] = {
        {"0f8fad5b-d9cb-469f-a165-70867728950e", true},
        {"0F8FAD5B-D9CB-469F-A165-70867728950E", true},
        {"{0f8fad5b-d9cb-469f-a165-70867728950e}", true},
        {"(0f8fad5b-d9cb-469f-a165-70867728950e)", true},
        {"0f8fad5bd9cb469fa16570867728950e", true},
        {" 0f8fad5b-d9cb-469f-a165-70867728950e ", true},
        {"0f8fad5b-d9cb-469f-a165-70867728950", false},
        {"0f8fad5b-d9cb-469f-a165-70867728950g", false},
        {"0f8fad5bd-9cb-469f-a165-70867728950e", false},
        {"nonce", false},
        {"", false},
        {"{0f8fad5b-d9cb-469f-a165-70867728950e)", false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Engine::Guid::IsGuid(c.text), c.ok) << c.text;
    }
    EXPECT_THROW(Engine::Guid::Parse("nope"), Engine::FormatException);
    // However the text was written, ToString gives lower case with hyphens, so its output can
    // serve as a key for comparing.
    EXPECT_EQ(Engine::Guid::Parse("0F8FAD5BD9CB469FA16570867728950E").ToString(),
              "0f8fad5b-d9cb-469f-a165-70867728950e");
}

TEST(Dates, IsoRoundTripForm)
{
    // The constructor goes down to milliseconds only, so the rest is added as ticks of 100 ns:
    // 1234567 ticks are 0.1234567 s.
    const DateTime d = DateTime::FromTicks(
        DateTime(2024, 2, 29, 23, 59, 58, 0, DateTimeKind::Utc).Ticks() + 1234567, DateTimeKind::Utc);
    EXPECT_EQ(d.ToIsoString(), "2024-02-29T23:59:58.1234567Z");
    EXPECT_EQ(DateTime::ParseIso(d.ToIsoString()), d);
    // Without a kind argument the value is Unspecified, and its text has no zone suffix.
    EXPECT_EQ(DateTime(2024, 2, 29).ToIsoString(), "2024-02-29T00:00:00.0000000");
    EXPECT_EQ(DateTime::MinValue().ToIsoString(), "0001-01-01T00:00:00.0000000");
    EXPECT_THROW(DateTime(2023, 2, 29), std::out_of_range);
}

TEST(Dates, ParseWithOffsets)
{
    struct Case
    {
        const char* text;
        const char* utcIso;  // nullptr: rejected
        int offsetMinutes;
    };
    // The offset is subtracted to reach UTC: 02:38:09.5 at -04:30 is 07:08:09.5, and 00:30 at
    // +01:00 falls on the day before. Minutes of the offset may follow with or without a colon or
    // be absent, but a colon needs two digits after it. Digits past the seventh decimal are cut,
    // not rounded: .123456789 gives .1234567, where rounding would give .1234568.
    const Case cases[] = {
        {"2024-03-05T07:08:09Z", "2024-03-05T07:08:09.0000000Z", 0},
        {"2024-03-05T09:08:09+02:00", "2024-03-05T07:08:09.0000000Z", 120},
        {"2024-03-05T02:38:09.5-04:30", "2024-03-05T07:08:09.5000000Z", -270},
        {"2024-03-05T08:08:09+0100", "2024-03-05T07:08:09.0000000Z", 60},
        {"2024-03-05T08:08:09+01", "2024-03-05T07:08:09.0000000Z", 60},
        {"2024-03-05T07:08:09.123456789Z", "2024-03-05T07:08:09.1234567Z", 0},
        {"2024-03-05 07:08Z", "2024-03-05T07:08:00.0000000Z", 0},
        {"2024-03-05T00:30:00+01:00", "2024-03-04T23:30:00.0000000Z", 60},
        {"2024-13-05T07:08:09Z", nullptr, 0},
        {"2024-03-05T24:00:00Z", nullptr, 0},
        {"2024-03-05T07:08:09.Z", nullptr, 0},
        {"2024-03-05T07:08:09+25:00", nullptr, 0},
        {"2024-03-05T07:08:09+01:", nullptr, 0},
        {"2024-03-05T07:08:09+01:0", nullptr, 0},
        {"2024-03-05T07:08:09 garbage", nullptr, 0},
        {"24-03-05", nullptr, 0},
        {"", nullptr, 0},
    };
    for (const auto& c : cases)
    {
        const auto parsed = Engine::DateTimeOffset::ParseIso(c.text);
        EXPECT_EQ(parsed.has_value(), c.utcIso != nullptr) << c.text;
        // A row may fail the check above, so both sides are tested before the optional is
        // dereferenced and the null text is used.
        if (parsed && c.utcIso)
        {
            EXPECT_EQ(parsed->UtcDateTime().ToIsoString(), c.utcIso) << c.text;
            EXPECT_EQ(parsed->offsetMinutes, c.offsetMinutes) << c.text;
            // Text that names a zone, Z or an offset, gives a DateTime of kind Utc; only
            // DateTimeOffset keeps the offset itself.
            EXPECT_EQ(DateTime::ParseIso(c.text)->Kind(), DateTimeKind::Utc);
        }
    }
    const auto plain = DateTime::ParseIso("2024-03-05");
    ASSERT_TRUE(plain.has_value());
    // The text names no zone, so the kind stays open and is not guessed as local or UTC.
    EXPECT_EQ(plain->Kind(), DateTimeKind::Unspecified);
    EXPECT_EQ(plain->Day(), 5);
}

TEST(Dates, CustomFormatsUnixSecondsAndParts)
{
    const DateTime d = DateTime(2023, 7, 4, 5, 6, 7, 89);
    // Case matters in the pattern: MM is the month and mm the minutes. Quoted text, as in the
    // third pattern, is copied without its quotes.
    EXPECT_EQ(d.Format("yyyy-MM-dd_HH-mm-ss"), "2023-07-04_05-06-07");
    EXPECT_EQ(d.Format("HH-mm-ss-fff"), "05-06-07-089");
    EXPECT_EQ(d.Format("'T'HH"), "T05");
    EXPECT_EQ(d.Year(), 2023);
    EXPECT_EQ(d.Month(), 7);
    EXPECT_EQ(d.Hour(), 5);
    EXPECT_EQ(d.Millisecond(), 89);
    // Days count from Sunday as 0.
    EXPECT_EQ(d.DayOfWeek(), 2);  // Tuesday

    EXPECT_EQ(DateTime::UnixEpoch().ToIsoString(), "1970-01-01T00:00:00.0000000Z");
    EXPECT_EQ(DateTime::FromUnixTimeSeconds(1700000000).ToIsoString(), "2023-11-14T22:13:20.0000000Z");
    EXPECT_EQ(DateTime::FromUnixTimeSeconds(1700000000).ToUnixTimeSeconds(), 1700000000);
    // One tick before 1970 belongs to second -1. The conversion has to round down; integer
    // division that truncates toward zero would give 0.
    EXPECT_EQ(DateTime::FromTicks(DateTime::UnixEpoch().Ticks() - 1, DateTimeKind::Utc).ToUnixTimeSeconds(),
              -1);

    // 1530.5 minutes split into 1 day, 1 hour, 30 minutes and 30 seconds. Days, Hours, Minutes and
    // Seconds are the parts left after the larger units, while TotalMinutes is the whole span.
    const TimeSpan span = TimeSpan::FromMinutes(25 * 60 + 30.5);
    EXPECT_EQ(span.Days(), 1);
    EXPECT_EQ(span.Hours(), 1);
    EXPECT_EQ(span.Minutes(), 30);
    EXPECT_EQ(span.Seconds(), 30);
    EXPECT_DOUBLE_EQ(span.TotalMinutes(), 1530.5);
}

TEST(Dates, NowComesFromTheEngineClock)
{
    const DateTime fixed(2030, 1, 2, 3, 4, 5, 0, DateTimeKind::Utc);
    auto& clock = Engine::Time::UseVirtualClock();
    clock.SetUtcNow(fixed.ToTimePoint());
    clock.SetLocalOffsetMinutes(90);
    EXPECT_EQ(DateTime::UtcNow(), fixed);
    EXPECT_EQ(DateTime::UtcNow().Kind(), DateTimeKind::Utc);
    // 03:04:05 UTC plus the 90 minutes set above is 04:34:05, and a local value writes its offset
    // into the text.
    EXPECT_EQ(DateTime::Now().ToIsoString(), "2030-01-02T04:34:05.0000000+01:30");
    EXPECT_EQ(DateTime::Now().ToUniversalTime(), fixed);
    // This text has no zone, so the conversion reads it as local time: 04:34 minus 01:30 is 03:04.
    EXPECT_EQ(DateTime::ParseIso("2030-01-02T04:34:05")->ToUniversalTime().Hour(), 3);
    // Brings the real clock back before the last check, which would also pass on the fixed year
    // 2030 if this came later.
    Engine::Time::SetClockSource(nullptr);
    EXPECT_GT(DateTime::UtcNow().Year(), 2020);
}

// Local offsets come from the zone's rules for any date the type holds. The clock's instants end in
// 2262 (nanoseconds since 1970): a later date (9999-12-31, the "never" date) was passed on wrapped
// round, and took an offset of some date centuries before (local mean time, +00:53 in Berlin).
TEST(Dates, LocalOffsetsOfDatesBeyondTheClocksRange)
{
    // Without a virtual clock the local offset comes from the zone set below, so it can change
    // between summer and winter.
    Engine::Time::SetClockSource(nullptr);
    const char* previous = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv. Later, previous is only
    // compared with null, to tell an unset variable from an empty one.
    const std::string saved = previous != nullptr ? previous : "";
    // Central European rules with no history: +01:00, and +02:00 from March's last Sunday to
    // October's (from 1970 on, as the C library applies them).
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
    struct Case
    {
        int year, month, day;
        const char* local;
    };
    // Noon UTC becomes 14:00 in July and 13:00 in December or January. The clock's range ends in
    // April 2262, so the rows from July 2262 on lie past it, and the row for year 1 lies before
    // its start.
    const Case cases[] = {{2024, 7, 1, "2024-07-01T14:00:00.0000000+02:00"},
                          {2261, 12, 31, "2261-12-31T13:00:00.0000000+01:00"},
                          {2262, 7, 1, "2262-07-01T14:00:00.0000000+02:00"},
                          {2300, 12, 31, "2300-12-31T13:00:00.0000000+01:00"},
                          {5000, 12, 31, "5000-12-31T13:00:00.0000000+01:00"},
                          {9999, 7, 1, "9999-07-01T14:00:00.0000000+02:00"},
                          {9999, 12, 31, "9999-12-31T13:00:00.0000000+01:00"},
                          {1, 1, 1, "0001-01-01T13:00:00.0000000+01:00"}};
    for (const auto& c : cases)
    {
        const DateTime utc(c.year, c.month, c.day, 12, 0, 0, 0, DateTimeKind::Utc);
        const DateTime local = utc.ToLocalTime();
        EXPECT_EQ(local.ToIsoString(), c.local) << c.year;
        // The way back has to find the same offset from the local reading, or the instant would
        // shift by an hour or more.
        EXPECT_EQ(local.ToUniversalTime(), utc) << c.year;
    }
    // The clock's instant of a date past its range is its last one, not a wrapped one.
    EXPECT_EQ(DateTime::MaxValue().ToTimePoint(), std::chrono::system_clock::time_point::max());
    // The lower end is held in the same way: year 1 lies far before the clock's first instant.
    EXPECT_EQ(DateTime::MinValue().ToTimePoint(), std::chrono::system_clock::time_point::min());
    // An empty TZ is not the same as none, so a variable that was unset is removed again. The C
    // library takes up the restored value at tzset.
    if (previous != nullptr)
    {
        ::setenv("TZ", saved.c_str(), 1);
    }
    else
    {
        ::unsetenv("TZ");
    }
    ::tzset();
}

// The "never" date (9999-12-31T23:59:59.9999999Z) read in a zone east of UTC, or the first date
// in one west of it, was moved past the type's range: its text ("10000-01-01T01:29:59...") no
// parse reads back, and a reading before 0001-01-01 wrote negative hours.
TEST(Dates, ZoneConversionsStayWithinTheRange)
{
    // The virtual clock applies one fixed offset to whatever date is converted, so the rows can
    // set it without regard to zone rules.
    auto& clock = Engine::Time::UseVirtualClock();
    struct Case
    {
        int offsetMinutes;
        DateTime from;
        bool toLocal;
        DateTime expected;
    };
    // The type's last tick with a definite kind, as the source or the expected result of a
    // conversion.
    const DateTime maxUtc = DateTime::FromTicks(DateTime::MaxValue().Ticks(), DateTimeKind::Utc);
    const DateTime maxLocal = DateTime::FromTicks(DateTime::MaxValue().Ticks(), DateTimeKind::Local);
    // The first five rows would leave the range and are held at its edge: the last tick at +01:30
    // would be 10000-01-01T01:29:59.9999999, and the first tick read as local at +01:30 would lie
    // 90 minutes before year 1 in UTC. The last two rows come near an edge without crossing it:
    // 22:00 becomes 23:30, and 02:00 becomes 00:30.
    const Case cases[] = {
        {90, maxUtc, true, maxLocal},
        {-90, DateTime::FromTicks(0, DateTimeKind::Utc), true, DateTime::MinValue()},
        {90, DateTime::MinValue(), false, DateTime::MinValue()},
        {-90, maxLocal, false, maxUtc},
        {-90, DateTime::MaxValue(), false, maxUtc},
        // Inside the range the offset applies as it is.
        {90, DateTime(9999, 12, 31, 22, 0, 0, 0, DateTimeKind::Utc), true,
         DateTime(9999, 12, 31, 23, 30, 0, 0, DateTimeKind::Local)},
        {90, DateTime(1, 1, 1, 2, 0, 0, 0, DateTimeKind::Local), false,
         DateTime(1, 1, 1, 0, 30, 0, 0, DateTimeKind::Utc)},
    };
    for (const auto& c : cases)
    {
        clock.SetLocalOffsetMinutes(c.offsetMinutes);
        const DateTime converted = c.toLocal ? c.from.ToLocalTime() : c.from.ToUniversalTime();
        // Ticks and kind are checked apart, because an expected value such as MinValue does not
        // have the kind that the conversion gives its result.
        EXPECT_EQ(converted.Ticks(), c.expected.Ticks()) << c.from.ToIsoString() << " " << c.offsetMinutes;
        EXPECT_EQ(converted.Kind(), c.toLocal ? DateTimeKind::Local : DateTimeKind::Utc);
        const auto text = converted.ToIsoString();
        // Date and time with seven decimals take 27 characters; Z adds one and an offset such as
        // +01:30 adds six. A five-digit year would make the text longer.
        EXPECT_EQ(text.size(), c.toLocal ? 33u : 28u) << text;
        EXPECT_TRUE(DateTime::ParseIso(text).has_value()) << text;
        EXPECT_GE(converted.Hour(), 0) << text;
    }
    Engine::Time::SetClockSource(nullptr);
}

TEST(RandomSource, SeededSequenceAndRanges)
{
    // The generator is shared by the whole process. Seeding it again with the same number has to
    // replay the same draws, in the same order.
    Engine::Random::InitState(10);
    std::vector<int> first;
    for (int i = 0; i < 20; ++i)
    {
        first.push_back(Engine::Random::Range(0, 100));
    }
    Engine::Random::InitState(10);
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ(Engine::Random::Range(0, 100), first[static_cast<size_t>(i)]);
    }

    Engine::Random::InitState(1);
    bool sawMin = false;
    for (int i = 0; i < 2000; ++i)
    {
        // The integer range leaves out its upper end, while the float range below may return it.
        const int v = Engine::Random::Range(-3, 3);
        EXPECT_GE(v, -3);
        EXPECT_LT(v, 3);
        // Six values are possible, so 2000 draws that never give -3 are practically ruled out, and
        // the fixed seed makes each run draw the same numbers.
        sawMin |= v == -3;
        const float f = Engine::Random::Range(0.6f, 1.2f);
        EXPECT_GE(f, 0.6f);
        EXPECT_LE(f, 1.2f);
        const auto p = Engine::Random::insideUnitCircle();
        // The small margin allows for rounding in the squares and their sum when a point lies on
        // the rim.
        EXPECT_LE(p.x * p.x + p.y * p.y, 1.0f + 1e-5f);
    }
    EXPECT_TRUE(sawMin);
    EXPECT_EQ(Engine::Random::Range(5, 5), 5);
    // An empty or reversed range returns its first argument; it neither throws nor swaps the ends.
    EXPECT_EQ(Engine::Random::Range(5, 2), 5);
    EXPECT_EQ(Engine::Random::Range(2.0f, 2.0f), 2.0f);

    std::vector<int> items = {1, 2, 3, 4, 5, 6, 7, 8};
    Engine::Random::Shuffle(items);
    // A shuffle may only reorder, so after sorting a copy the original eight numbers must be there
    // again, none lost or doubled. The shuffled order itself is not checked.
    std::vector<int> sorted = items;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    const std::vector<std::string> names = {"a", "b"};
    // names is a named vector that outlives pick, so pick stays valid if Element returns a
    // reference into it.
    const auto& pick = Engine::Random::Element(names);
    EXPECT_TRUE(pick == "a" || pick == "b");
    // There is no element to return, so an empty list is an error.
    EXPECT_THROW(Engine::Random::Element(std::vector<int>{}), std::out_of_range);
}
