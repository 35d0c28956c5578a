// The cache keeps the entries of the built-in policies ranked as they change and evicts from
// the end of that order; these tests hold it to the policies' own full pass.
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CacheTestSupport.h"
#include "modelsdk/Cache/DiskCache.h"

using namespace Plodd::DiskCache;
using namespace CacheTests;
using Cache = DiskCache<std::string>;

namespace
{
// Hides the policy's order from the cache, so it gets every entry on every pass.
struct FullPass : ICachePolicy<std::string>
{
    explicit FullPass(std::shared_ptr<ICachePolicy<std::string>> p) : inner(std::move(p)) {}
    EntryList<std::string> GetExpiredEntries(const EntryList<std::string>& entries, std::uint64_t capacity) override
    {
        return inner->GetExpiredEntries(entries, capacity);
    }
    bool EvictsOnlyOverCapacity() const override { return inner->EvictsOnlyOverCapacity(); }
    std::shared_ptr<ICachePolicy<std::string>> inner;
};

bool Store(Cache& c, const std::string& key, std::size_t size, char fill)
{
    std::istringstream in(std::string(size, fill));
    return c.TrySetValue(key, in);
}

void Read(Cache& c, const std::string& key) { c.GetValue(key).ReadToEnd(); }

std::set<std::string> Keys(const Cache& c)
{
    std::set<std::string> keys;
    for (const auto& [k, e] : c.EntryLookup())
        keys.insert(k);
    return keys;
}

struct Folders
{
    TempDir ranked;
    TempDir full;
};

using PolicyFactory = std::function<std::shared_ptr<ICachePolicy<std::string>>()>;

template <class P>
PolicyFactory Make()
{
    return [] { return std::make_shared<P>(); };
}
template <class P>
PolicyFactory MakeSpan(double seconds)
{
    return [seconds] { return std::make_shared<P>(Engine::TimeSpan::FromSeconds(seconds)); };
}
}  // namespace

// Random stores (sizes that often misfit), reads, removals and capacity changes, with the
// clock moving at least a second between operations so that no two entries tie on any rank
// but the access count: after every operation both caches hold the same keys. The time
// policies get room enough that age, not size, evicts most.
TEST(EvictionOrder, RankedPassesMatchTheFullPassOfEachPolicy)
{
    struct Case
    {
        const char* name;
        PolicyFactory policy;
        std::uint64_t capacity;
    };
    using S = std::string;
    const std::vector<Case> cases = {
        {"LRU", Make<LruCachePolicy<S>>(), 400},
        {"MRU", Make<MruCachePolicy<S>>(), 400},
        {"FIFO", Make<FifoCachePolicy<S>>(), 400},
        {"LIFO", Make<LifoCachePolicy<S>>(), 400},
        {"fixed span", MakeSpan<FixedTimespanCachePolicy<S>>(40), 1500},
        {"sliding span", MakeSpan<SlidingTimespanCachePolicy<S>>(25), 1500},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VirtualClock clock;
        LogCapture logs;
        Folders dirs;
        Cache ranked(dirs.ranked.path(), c.policy(), c.capacity);
        Cache full(dirs.full.path(), std::make_shared<FullPass>(c.policy()), c.capacity);
        std::mt19937 random(12345);
        for (int op = 0; op < 600; ++op)
        {
            clock.AdvanceSeconds(1 + static_cast<double>(random() % 3));
            const std::string key = "k" + std::to_string(random() % 25);
            const unsigned kind = random() % 10;
            if (kind < 6)
            {
                const std::size_t size = 1 + random() % 90;
                const char fill = static_cast<char>('a' + random() % 3);
                ASSERT_EQ(Store(ranked, key, size, fill), Store(full, key, size, fill));
            }
            else if (kind < 9)
            {
                ASSERT_EQ(ranked.ContainsKey(key), full.ContainsKey(key));
                if (ranked.ContainsKey(key))
                {
                    Read(ranked, key);
                    Read(full, key);
                }
            }
            else if (random() % 2)
            {
                ranked.Remove(key);
                full.Remove(key);
            }
            else
            {
                const std::uint64_t capacity = c.capacity / 3 + random() % c.capacity;
                ranked.SetMaximumCapacity(capacity);
                full.SetMaximumCapacity(capacity);
            }
            ASSERT_EQ(Keys(ranked), Keys(full)) << "after operation " << op;
            ASSERT_EQ(ranked.TotalSize(), full.TotalSize());
        }
        // A restart reads the same order back.
        ranked.Save();
        ranked.Load();
        full.Save();
        full.Load();
        clock.AdvanceSeconds(1);
        ASSERT_TRUE(Store(ranked, "after-load", 200, 'z'));
        ASSERT_TRUE(Store(full, "after-load", 200, 'z'));
        EXPECT_EQ(Keys(ranked), Keys(full));
    }
}

// Access counts tie often; equal ranks go by when the entry was last stored or read, the
// earlier counting as less recent.
TEST(EvictionOrder, AccessCountsAndTies)
{
    struct Case
    {
        const char* name;
        PolicyFactory policy;
        std::vector<std::string> kept;
    };
    using S = std::string;
    const std::vector<Case> cases = {
        // a read 3 times, b twice, c and d once (c first), e never: e goes, then c.
        {"LFU", Make<LfuCachePolicy<S>>(), {"a", "b", "d"}},
        // the most read go first: a, then b.
        {"MFU", Make<MfuCachePolicy<S>>(), {"c", "d", "e"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VirtualClock clock;
        LogCapture logs;
        TempDir dir;
        Cache cache(dir.path(), c.policy(), 50);
        for (const char* key : {"a", "b", "c", "d", "e"})
            ASSERT_TRUE(Store(cache, key, 10, key[0]));
        for (const char* key : {"a", "a", "a", "b", "b", "c", "d"})
            Read(cache, key);
        cache.SetMaximumCapacity(30);
        const std::set<std::string> kept(c.kept.begin(), c.kept.end());
        EXPECT_EQ(Keys(cache), kept);
    }

    // Stores in the same instant: the first stored is the least recently used.
    VirtualClock clock;
    LogCapture logs;
    TempDir dir;
    Cache cache(dir.path(), std::make_shared<LruCachePolicy<std::string>>(), 30);
    for (const char* key : {"first", "second", "third"})
        ASSERT_TRUE(Store(cache, key, 10, key[0]));
    ASSERT_TRUE(Store(cache, "fourth", 10, 'f'));
    EXPECT_EQ(Keys(cache), (std::set<std::string>{"second", "third", "fourth"}));
}

// Statistics changed through an entry the cache handed out (not through the cache) are still
// honoured by the next pass.
TEST(EvictionOrder, AnEntryRefreshedOutsideTheCacheIsRankedAnew)
{
    VirtualClock clock;
    LogCapture logs;
    TempDir dir;
    Cache cache(dir.path(), std::make_shared<LruCachePolicy<std::string>>(), 100);
    ASSERT_TRUE(Store(cache, "a", 40, 'a'));
    clock.AdvanceSeconds(1);
    ASSERT_TRUE(Store(cache, "b", 40, 'b'));
    clock.AdvanceSeconds(1);
    cache.EntryLookup().at("a")->Refresh();  // a is now the most recent
    clock.AdvanceSeconds(1);
    ASSERT_TRUE(Store(cache, "c", 40, 'c'));
    EXPECT_EQ(Keys(cache), (std::set<std::string>{"a", "c"}));
}

// The same where the refresh moves the entry away from the end the cache's walk starts at (most
// recently and most frequently used keep the least used): the refreshed entry, ranked deep in
// the part a walk keeps, is the one to go.
TEST(EvictionOrder, AnEntryRefreshedOutsideTheCacheIsEvictedFirstWhereItIsNowUsedMost)
{
    VirtualClock clock;
    LogCapture logs;
    for (const PolicyFactory& make : {Make<MruCachePolicy<std::string>>(), Make<MfuCachePolicy<std::string>>()})
    {
        for (bool full : {false, true})
        {
            TempDir dir;
            std::shared_ptr<ICachePolicy<std::string>> policy = make();
            if (full)
                policy = std::make_shared<FullPass>(policy);
            SCOPED_TRACE(full ? "every entry on every pass" : "ranked");
            Cache cache(dir.path(), policy, 100);
            ASSERT_TRUE(Store(cache, "a", 40, 'a'));
            clock.AdvanceSeconds(1);
            ASSERT_TRUE(Store(cache, "b", 30, 'b'));
            clock.AdvanceSeconds(1);
            ASSERT_TRUE(Store(cache, "c", 30, 'c'));
            clock.AdvanceSeconds(1);
            Read(cache, "b");  // b: read once
            clock.AdvanceSeconds(1);
            const auto a = cache.EntryLookup().at("a");
            a->Refresh();  // a: the most recent, read twice
            a->Refresh();
            cache.SetMaximumCapacity(70);
            EXPECT_EQ(Keys(cache), (std::set<std::string>{"b", "c"}));
        }
    }
}

// Equal ranks go by when the entry was stored (the earlier one counts as less recent): five
// values stored in one instant, then a pass that keeps three. A refresh of another cache's entry
// changes nothing of this cache's statistics, so it changes nothing of which go.
TEST(EvictionOrder, TiesKeepTheirOrderWhenAnotherCacheIsRefreshed)
{
    VirtualClock clock;
    LogCapture logs;
    struct Row
    {
        const char* name;
        PolicyFactory make;
        std::set<std::string> kept;
    };
    const std::vector<Row> rows{
        {"first in, first out", Make<FifoCachePolicy<std::string>>(), {"x3", "x4", "x5"}},
        {"last in, first out", Make<LifoCachePolicy<std::string>>(), {"x1", "x2", "x3"}},
        {"least frequently used", Make<LfuCachePolicy<std::string>>(), {"x3", "x4", "x5"}},
        {"most frequently used", Make<MfuCachePolicy<std::string>>(), {"x1", "x2", "x3"}},
    };
    TempDir otherDir;
    Cache other(otherDir.path(), std::make_shared<LruCachePolicy<std::string>>(), 100);
    ASSERT_TRUE(Store(other, "o", 1, 'o'));
    const auto otherEntry = other.EntryLookup().at("o");
    for (const Row& row : rows)
        for (bool refreshElsewhere : {false, true})
            for (int round = 0; round < 10; ++round)  // other keys, other places in the hash table
            {
                SCOPED_TRACE(std::string(row.name) + (refreshElsewhere ? ", another cache refreshed" : "") +
                             ", round " + std::to_string(round));
                TempDir dir;
                Cache cache(dir.path(), row.make(), 1000);
                const std::string tail(static_cast<std::size_t>(round), '_');
                for (int i = 1; i <= 5; ++i)
                    ASSERT_TRUE(Store(cache, "x" + std::to_string(i) + tail, 10, static_cast<char>('0' + i)));
                if (refreshElsewhere)
                    otherEntry->Refresh();
                cache.SetMaximumCapacity(30);
                std::set<std::string> kept;
                for (const auto& k : Keys(cache))
                    kept.insert(k.substr(0, 2));
                EXPECT_EQ(kept, row.kept);
            }
}

// Outside refreshes and the order of equal ranks: a refreshed entry that left the cache says
// nothing of the entry made next (often at its address), and entries refreshed more times
// between two passes than the cache notes one by one still rank after their equals, as the most
// recently read.
TEST(EvictionOrder, OutsideRefreshesKeepTheOrderOfEqualRanks)
{
    VirtualClock clock;
    LogCapture logs;
    struct Leaving
    {
        const char* name;
        std::function<void(Cache&)> leave;
    };
    const std::vector<Leaving> ways{
        {"removed", [](Cache& c) { c.Remove("a"); }},
        {"cleared with its files", [](Cache& c) { c.Clear(true); }},
        {"cleared without them", [](Cache& c) { c.Clear(false); }},
    };
    for (const Leaving& way : ways)
        for (int round = 0; round < 5; ++round)
        {
            SCOPED_TRACE(std::string(way.name) + ", round " + std::to_string(round));
            TempDir dir;
            Cache cache(dir.path(), std::make_shared<FifoCachePolicy<std::string>>(), 1000);
            ASSERT_TRUE(Store(cache, "a", 10, 'a'));
            cache.EntryLookup().at("a")->Refresh();  // the view is dropped at once
            way.leave(cache);
            for (int i = 1; i <= 5; ++i)
                ASSERT_TRUE(Store(cache, "x" + std::to_string(i), 10, static_cast<char>('0' + i)));
            cache.SetMaximumCapacity(30);
            EXPECT_EQ(Keys(cache), (std::set<std::string>{"x3", "x4", "x5"}));
        }
    // x1 and x2 read as often, x1 last (from outside): the least frequently used, a tie, keeps x1.
    for (int reads : {3, 65, 200})
    {
        SCOPED_TRACE(std::to_string(reads) + " reads each");
        TempDir dir;
        Cache cache(dir.path(), std::make_shared<LfuCachePolicy<std::string>>(), 1000);
        ASSERT_TRUE(Store(cache, "x1", 10, '1'));
        ASSERT_TRUE(Store(cache, "x2", 10, '2'));
        for (int i = 0; i < reads; ++i)
            Read(cache, "x2");
        const auto x1 = cache.EntryLookup().at("x1");
        for (int i = 0; i < reads; ++i)
            x1->Refresh();
        cache.SetMaximumCapacity(10);
        EXPECT_EQ(Keys(cache), (std::set<std::string>{"x1"}));
    }
}

// The time policies evict by age on every pass, however much room is left.
TEST(EvictionOrder, TimePoliciesEvictByAgeWithRoomToSpare)
{
    VirtualClock clock;
    LogCapture logs;
    TempDir fixedDir;
    TempDir slidingDir;
    Cache fixed(fixedDir.path(), std::make_shared<FixedTimespanCachePolicy<std::string>>(Engine::TimeSpan::FromSeconds(10)),
                1000);
    Cache sliding(slidingDir.path(),
                  std::make_shared<SlidingTimespanCachePolicy<std::string>>(Engine::TimeSpan::FromSeconds(10)), 1000);
    for (Cache* cache : {&fixed, &sliding})
    {
        ASSERT_TRUE(Store(*cache, "old", 10, 'o'));
        ASSERT_TRUE(Store(*cache, "read", 10, 'r'));
    }
    clock.AdvanceSeconds(8);
    Read(sliding, "read");
    clock.AdvanceSeconds(8);
    for (Cache* cache : {&fixed, &sliding})
        ASSERT_TRUE(Store(*cache, "new", 10, 'n'));
    EXPECT_EQ(Keys(fixed), (std::set<std::string>{"new"}));
    EXPECT_EQ(Keys(sliding), (std::set<std::string>{"read", "new"}));
}
