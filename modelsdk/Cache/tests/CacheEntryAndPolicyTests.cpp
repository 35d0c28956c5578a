/*
 * Checks the text form of cache entries and the choice of victims by the eviction policies. The
 * entry tests turn text into an entry and back under a virtual clock that moves only when told, so
 * ages compare exactly. The policy tests build FakeEntry objects from table rows, pass them to a
 * fresh policy and compare the evicted keys. The clock has to be installed before any entry is
 * made, because entries take their times from it.
 */
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CacheTestSupport.h"
#include "modelsdk/Cache/CacheEntry.h"
#include "modelsdk/Cache/CachePolicies.h"

using namespace Plodd::DiskCache;
using namespace CacheTests;
using Entry = CacheEntry<std::string>;

TEST(CacheEntryText, RoundTripsAndReadsTheFiveFieldForm)
{
    VirtualClock clock;
    // The fields are key, size, age in ticks since the last access, access count and creation time
    // in Unix seconds.
    auto e = Entry::GenerateFromString("abc|512|0|3|999");
    EXPECT_EQ(e->Key(), "abc");
    EXPECT_EQ(e->Size(), 512u);
    EXPECT_EQ(e->LastAccessedOffsetTicks(), 0);
    EXPECT_EQ(e->AccessCount(), 3u);
    EXPECT_EQ(e->CreationTime(), 999u);
    EXPECT_EQ(e->SaveToString(), "abc|512|0|3|999");

    // Keys with the separator or backslashes, and access counts beyond 32 bits, read back.
    const std::vector<std::string> keys = {"a|b", "C:\\x\\|y", "end\\", "|", "http://h/p?q=1|2"};
    for (const auto& key : keys)
    {
        // Five billion is above 4294967296, so a counter cut to 32 bits would read back as
        // 705032704.
        Entry original(key, 7, 0, 5'000'000'000LL, 1234);
        auto back = Entry::GenerateFromString(original.SaveToString());
        EXPECT_EQ(back->Key(), key);
        EXPECT_EQ(back->AccessCount(), 5'000'000'000ULL);
        // Comparing the whole texts also covers size, age and creation time, which are not
        // asserted one by one here.
        EXPECT_EQ(back->SaveToString(), original.SaveToString());
    }
}

TEST(CacheEntryText, RejectsMalformedText)
{
    struct Case
    {
        const char* text;
        const char* message;  // empty: any argument/number error
    };
    // The rows cover one field too few, one too many, a zero size, a size that is no number, a
    // negative size and a creation time too large for 64 bits.
    const Case cases[] = {
        {"abc|512|0|3", "The data string is not in the correct format."},
        {"abc|512|0|3|999|1", "The data string is not in the correct format."},
        {"abc|0|0|3|999", "The file size must be non-zero."},
        {"abc|x|0|3|999", ""},
        {"abc|-5|0|3|999", ""},
        {"abc|512|0|3|99999999999999999999999", ""},
    };
    for (const auto& c : cases)
    {
        // EXPECT_THROW cannot compare the message, hence the try block. Only std::invalid_argument
        // is caught, so an error of another type, such as std::out_of_range for the overflowing
        // number, fails the test.
        try
        {
            Entry::GenerateFromString(c.text);
            ADD_FAILURE() << "no error for " << c.text;
        }
        catch (const std::invalid_argument& e)
        {
            if (*c.message)
            {
                EXPECT_STREQ(e.what(), c.message) << c.text;
            }
        }
    }
    EXPECT_THROW(Entry::GenerateFromString("   "), Engine::ArgumentNullException);
    // A zero size is refused by the constructor as well, not just when text is parsed.
    EXPECT_THROW(Entry("k", 0), Engine::ArgumentException);
}

// An age out of range (a damaged file's) is read as none or a century, never past them.
TEST(CacheEntryText, AnAgeOutOfRangeIsKeptWithinACentury)
{
    VirtualClock clock;
    // The first factor is 64-bit because the seconds alone, 3153600000, exceed a 32-bit int. Years
    // count 365 days, which gives 31536000000000000 ticks.
    const std::int64_t century = std::int64_t{100} * 365 * 24 * 3600 * 10'000'000;  // in ticks
    // The first and third offsets are the limits of a signed 64-bit number. The last, 30 seconds,
    // is in range and must pass unchanged.
    const std::pair<std::string, std::int64_t> cases[] = {
        {"-9223372036854775808", 0}, {"-1", 0}, {"9223372036854775807", century}, {"300000000", 300000000}};
    for (const auto& [offset, kept] : cases)
    {
        auto e = Entry::GenerateFromString("k|10|" + offset + "|0|1");
        EXPECT_EQ(e->LastAccessedOffsetTicks(), kept) << offset;
        // The clock has not moved since the text was read, so the time since the last access
        // equals the kept offset exactly.
        EXPECT_EQ(e->TimeSinceLastAccess(), Engine::TimeSpan::FromTicks(kept)) << offset;
    }
}

TEST(CacheEntryText, TheSavedOffsetKeepsTheAgeAcrossARestart)
{
    VirtualClock clock;
    Entry e("k", 10);
    clock.AdvanceSeconds(30);
    const std::string saved = e.SaveToString();
    // Thirty seconds at ten million ticks each make 300000000. The creation time stays at the
    // moment of construction, hence the 30 seconds taken off the current time.
    EXPECT_EQ(saved, "k|10|300000000|0|" + std::to_string(clock.UnixSeconds() - 30));

    clock.AdvanceSeconds(100);  // the app was closed for a while
    auto back = Entry::GenerateFromString(saved);
    // The text holds an age, not a moment, so the 100 seconds between saving and loading do not
    // count: the entry comes back 30 seconds old, not 130.
    EXPECT_EQ(back->LastAccessed(), Engine::DateTime::Now() - Engine::TimeSpan::FromSeconds(30));

    back->Refresh();
    EXPECT_EQ(back->AccessCount(), 1u);
    EXPECT_EQ(back->LastAccessed(), Engine::DateTime::Now());
    EXPECT_EQ(back->LastAccessedOffsetTicks(), 0);
}

namespace
{
// Stands in for a real entry so that each age and count can be set directly. Ages are turned into
// moments at construction, relative to the current clock.
struct FakeEntry : ICacheEntry<std::string>
{
    FakeEntry(std::string k, std::uint64_t s, std::int64_t accessedSecondsAgo, std::uint64_t c, std::int64_t createdSecondsAgo)
        : key(std::move(k)), size(s), count(c)
    {
        lastAccessed = Engine::DateTime::Now() - Engine::TimeSpan::FromSeconds(static_cast<double>(accessedSecondsAgo));
        // The subtraction is signed so that a negative age works: -600 puts the creation time 600
        // seconds ahead of the clock.
        created = static_cast<std::uint64_t>(static_cast<std::int64_t>(CacheClock::UtcNowUnixSeconds()) - createdSecondsAgo);
    }
    const std::string& Key() const override { return key; }
    std::uint64_t Size() const override { return size; }
    Engine::DateTime LastAccessed() const override { return lastAccessed; }
    std::uint64_t CreationTime() const override { return created; }
    std::uint64_t AccessCount() const override { return count; }
    void Refresh() override { ADD_FAILURE() << "a policy must not refresh"; }

    std::string key;
    std::uint64_t size;
    Engine::DateTime lastAccessed;
    std::uint64_t count;
    std::uint64_t created;
};

// One table row. Ages are in seconds, and trailing fields left out are 0, so {"edge", 1, 60} is an
// entry of size 1 read 60 seconds ago and created now.
struct E
{
    const char* key;
    std::uint64_t size;
    std::int64_t accessedAgo = 0;
    std::uint64_t count = 0;
    std::int64_t createdAgo = 0;
};

struct PolicyCase
{
    const char* name;
    // A factory instead of a policy object, so that policies of different types and constructor
    // arguments share one table and are built only when their case runs.
    std::function<std::shared_ptr<ICachePolicy<std::string>>()> policy;
    std::vector<E> entries;
    std::uint64_t capacity;
    std::vector<std::string> evicted;  // in input order
};

template <class P>
std::function<std::shared_ptr<ICachePolicy<std::string>>()> Make()
{
    return [] { return std::make_shared<P>(); };
}
// Like Make, for policies whose constructor takes a time span.
template <class P>
std::function<std::shared_ptr<ICachePolicy<std::string>>()> MakeSpan(double seconds)
{
    return [seconds] { return std::make_shared<P>(Engine::TimeSpan::FromSeconds(seconds)); };
}
}  // namespace

TEST(CachePolicies, EachPolicyOnOneTable)
{
    VirtualClock clock;
    using S = std::string;
    // Take the LRU case with C, A and B at capacity 100. By latest read the order is A (60), B
    // (50), C (10). A is kept; B would bring the total to 110, so B goes, and C goes with it
    // although 70 would fit. The result lists C before B because evicted entries come back in
    // input order. In the duplicate-key case, the newer "a" and "b" are kept at 70 and "c" misfits
    // at 130, while the older "a" is spared because its key is kept.
    const std::vector<PolicyCase> cases = {
        {"LRU keeps the latest read, stops at the first misfit", Make<LruCachePolicy<S>>(),
         {{"big", 100, 1}, {"small", 50, 5}}, 120, {"small"}},
        {"LRU: an oversized first entry empties the cache", Make<LruCachePolicy<S>>(),
         {{"a", 150, 1}, {"b", 10, 2}, {"c", 10, 3}}, 120, {"a", "b", "c"}},
        {"LRU: a later small entry is not kept after a misfit", Make<LruCachePolicy<S>>(),
         {{"C", 10, 3}, {"A", 60, 1}, {"B", 50, 2}}, 100, {"C", "B"}},
        {"LRU: entries adding up to the capacity all stay", Make<LruCachePolicy<S>>(),
         {{"a", 60, 1}, {"b", 40, 2}}, 100, {}},
        {"MRU evicts the most recent first", Make<MruCachePolicy<S>>(), {{"new", 60, 1}, {"old", 60, 9}}, 100, {"new"}},
        {"LFU evicts the least read; ties keep input order", Make<LfuCachePolicy<S>>(),
         {{"x", 60, 0, 1}, {"y", 60, 0, 1}, {"z", 10, 0, 0}}, 100, {"y", "z"}},
        {"MFU evicts the most read", Make<MfuCachePolicy<S>>(), {{"hot", 60, 0, 9}, {"cold", 60, 0, 1}}, 100, {"hot"}},
        {"FIFO evicts the oldest", Make<FifoCachePolicy<S>>(), {{"old", 60, 0, 0, 20}, {"new", 60, 0, 0, 10}}, 100, {"old"}},
        {"FIFO: same second keeps input order", Make<FifoCachePolicy<S>>(),
         {{"first", 60, 0, 0, 10}, {"second", 60, 0, 0, 10}}, 100, {"second"}},
        {"LIFO evicts the newest", Make<LifoCachePolicy<S>>(), {{"old", 60, 0, 0, 20}, {"new", 60, 0, 0, 10}}, 100, {"new"}},
        {"Fixed span: 3600 s old stays, 3601 s goes with every older one", MakeSpan<FixedTimespanCachePolicy<S>>(3600),
         {{"older", 1, 0, 0, 7200}, {"edge", 1, 0, 0, 3600}, {"over", 1, 0, 0, 3601}, {"fresh", 1, 0, 0, 5}}, 1000,
         {"older", "over"}},
        {"Fixed span: a creation time ahead of the clock is age 0", MakeSpan<FixedTimespanCachePolicy<S>>(3600),
         {{"future", 1, 0, 0, -600}, {"fresh", 1, 0, 0, 5}}, 1000, {}},
        {"Sliding span: recently read stays however old", MakeSpan<SlidingTimespanCachePolicy<S>>(60),
         {{"ancient-but-read", 1, 1, 0, 100000}, {"idle", 1, 61, 0, 10}}, 1000, {"idle"}},
        {"Fixed span: a creation time further ahead of the clock than the span is age 0 too",
         MakeSpan<FixedTimespanCachePolicy<S>>(3600), {{"far-future", 1, 0, 0, -7200}}, 1000, {}},
        {"Sliding span: idle exactly the span stays, a second more goes", MakeSpan<SlidingTimespanCachePolicy<S>>(60),
         {{"edge", 1, 60}, {"over", 1, 61}}, 1000, {"over"}},
        {"LRU: an entry whose key a kept entry has is not evicted", Make<LruCachePolicy<S>>(),
         {{"a", 60, 9}, {"a", 60, 1}, {"b", 10, 5}, {"c", 60, 7}}, 100, {"c"}},
        {"empty input", Make<LruCachePolicy<S>>(), {}, 10, {}},
        {"never expire", Make<VEXO::ModelSDK::NeverExpireCachePolicy<S>>(), {{"a", 500, 0}}, 10, {}},
    };
    for (const auto& c : cases)
    {
        // Adds the case name to a failure message, as all cases share the same assertion.
        SCOPED_TRACE(c.name);
        EntryList<std::string> list;
        for (const auto& e : c.entries)
            list.push_back(std::make_shared<FakeEntry>(e.key, e.size, e.accessedAgo, e.count, e.createdAgo));
        std::vector<std::string> evicted;
        for (const auto& e : c.policy()->GetExpiredEntries(list, c.capacity))
            evicted.push_back(e->Key());
        // Comparing vectors checks the order of the evicted keys as well as the set.
        EXPECT_EQ(evicted, c.evicted);
    }
}

TEST(CachePolicies, ArgumentErrors)
{
    EntryList<std::string> none;
    try
    {
        // A zero capacity is refused even when there is nothing to evict.
        LruCachePolicy<std::string>().GetExpiredEntries(none, 0);
        FAIL();
    }
    catch (const ArgumentOutOfRangeException& e)
    {
        EXPECT_EQ(e.ParamName(), "maximumStorageCapacity");
        EXPECT_STREQ(e.what(), "The maximum storage capacity must be non-zero.");
    }
    // The policy that never expires anything accepts the zero capacity that LRU refuses.
    EXPECT_NO_THROW(VEXO::ModelSDK::NeverExpireCachePolicy<std::string>().GetExpiredEntries(none, 0));
    try
    {
        // The constructor itself must throw, so a policy with an unusable span never exists.
        FixedTimespanCachePolicy<std::string> p(Engine::TimeSpan::FromSeconds(-1));
        FAIL();
    }
    catch (const ArgumentOutOfRangeException& e)
    {
        EXPECT_EQ(e.ParamName(), "timeSpan");
        EXPECT_STREQ(e.what(),
                     "Expiration time spans must be non-negative and non-zero. The given timespan was instead -00:00:01");
    }
    // A zero span is refused like a negative one.
    EXPECT_THROW(SlidingTimespanCachePolicy<std::string>(Engine::TimeSpan{}), ArgumentOutOfRangeException);
    // A tick is 100 nanoseconds, so 15 ticks print as .0000015 with seven decimals. The day count
    // leads, followed by a dot; the -00:00:01 above shows that both parts are left out when zero.
    EXPECT_EQ(FormatTimeSpan(Engine::TimeSpan::FromTicks(Engine::TimeSpan::TicksPerDay + 15)), "1.00:00:00.0000015");
}
