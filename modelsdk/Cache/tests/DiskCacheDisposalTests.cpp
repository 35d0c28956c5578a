// Disposal of a disk cache that keeps its files: what was reported stored comes back at the next
// start.
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CacheTestSupport.h"
#include "engine/io/File.h"
#include "modelsdk/Cache/DiskCache.h"

using namespace Plodd::DiskCache;
using namespace CacheTests;
using Cache = DiskCache<std::string>;

namespace
{
bool Store(Cache& c, const std::string& key, const std::string& bytes)
{
    std::istringstream in(bytes);
    return c.TrySetValue(key, in);
}

std::string Read(Cache& c, const std::string& key)
{
    auto stream = c.GetValue(key);
    auto bytes = stream.ReadToEnd();
    return std::string(bytes.begin(), bytes.end());
}

std::unique_ptr<Cache> Open(const TempDir& folder, std::uint64_t capacity = 1'000'000)
{
    auto cache = std::make_unique<Cache>(folder.path(), std::make_shared<LruCachePolicy<std::string>>(), capacity,
                                         std::nullopt, nullptr, true);
    cache->ClearFilesOnDispose = false;
    return cache;
}

// Opens the folder anew, loads it and checks every (key, bytes) pair.
void ExpectAllBack(const TempDir& folder, const std::map<std::string, std::string>& stored)
{
    auto next = Open(folder);
    next->Load();
    for (const auto& [key, bytes] : stored)
    {
        EXPECT_TRUE(next->ContainsKey(key)) << key;
        if (next->ContainsKey(key))
        {
            EXPECT_EQ(Read(*next, key), bytes) << key;
        }
    }
}
}  // namespace

// Disposal empties the tables of a cache that keeps its files and raises a removal per entry. A
// removal handler that saves then, or stores (with a journal bound that folds the journal in at
// once, or with the bytes of an entry the lookup files hold), must not write the emptied tables
// over the lookup files nor take a saved entry's content file: the next start would delete or
// drop the saved entries. What the handler stores is back as well.
TEST(DiskCacheDisposal, SavesAndStoresFromHandlersDuringDisposalLoseNoEntry)
{
    struct Case
    {
        const char* name;
        bool save;          // the handler calls Save() at every removal
        const char* key;    // the handler stores this key once (none: no store)
        const char* bytes;  // with these bytes
        bool fold;          // with a journal bound its line passes half of
    };
    const Case cases[] = {
        {"save", true, nullptr, nullptr, false},
        {"a store that folds the journal", false, "late", "late bytes", true},
        {"both", true, "late", "late bytes", true},
        {"another key, the bytes of a", false, "late", "bytes of a", false},
        {"key a, the bytes of b", false, "a", "bytes of b", false},
        {"new bytes", false, "late", "bytes of nobody", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir folder;
        std::map<std::string, std::string> expected;
        {
            auto cache = Open(folder);
            for (const char* key : {"a", "b", "c"})
            {
                ASSERT_TRUE(Store(*cache, key, std::string("bytes of ") + key));
                expected[key] = std::string("bytes of ") + key;
            }
            cache->Save();
            bool stored = false;
            cache->EntryRemoved.Add(
                [&](Cache& owner, const Cache::EntryView&)
                {
                    if (c.key && !std::exchange(stored, true))
                    {
                        if (c.fold)
                            owner.MaxLookupFileBytes = 64;
                        EXPECT_TRUE(Store(owner, c.key, c.bytes));
                    }
                    if (c.save)
                        owner.Save();
                });
            cache->Dispose();
        }
        if (c.key)
            expected[c.key] = c.bytes;
        ExpectAllBack(folder, expected);
    }
}

// Stores from other threads racing the disposal, with bytes of their own and with the bytes of
// saved entries: every store reported done is back at the next start.
TEST(DiskCacheDisposal, StoresFromOtherThreadsDuringDisposalAreAllBack)
{
    for (const bool sameBytes : {false, true})
    {
        SCOPED_TRACE(sameBytes ? "bytes shared with stored entries" : "bytes of their own");
        for (int round = 0; round < 5; ++round)
        {
            TempDir folder;
            std::map<std::string, std::string> expected;
            std::mutex expectedMutex;
            {
                auto cache = Open(folder);
                for (int i = 0; i < 20; ++i)
                {
                    const std::string key = "k" + std::to_string(i);
                    ASSERT_TRUE(Store(*cache, key, "v" + std::to_string(i)));
                    expected[key] = "v" + std::to_string(i);
                }
                // Listeners that take a moment per removal, as the app's do.
                cache->EntryRemoved.Add([](Cache&, const Cache::EntryView&)
                                        { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
                std::atomic<bool> go{false};
                std::vector<std::thread> writers;
                for (int t = 0; t < 3; ++t)
                    writers.emplace_back(
                        [&, t]
                        {
                            while (!go.load())
                                std::this_thread::yield();
                            for (int n = 0;; ++n)
                            {
                                const std::string key = "t" + std::to_string(t) + "-" + std::to_string(n);
                                const std::string bytes =
                                    sameBytes ? "v" + std::to_string(n % 20) : key + " bytes";
                                try
                                {
                                    if (!Store(*cache, key, bytes))
                                        continue;
                                }
                                catch (const ObjectDisposedException&)
                                {
                                    return;
                                }
                                std::lock_guard lock(expectedMutex);
                                expected[key] = bytes;
                            }
                        });
                go = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                cache->Dispose();
                for (auto& w : writers)
                    w.join();
            }
            ExpectAllBack(folder, expected);
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

// Disposal whose own save fails (a full disk): nothing reported stored may be lost, and the
// lookup files must not be replaced by the emptied tables.
TEST(DiskCacheDisposal, DisposalWhoseSaveFailsLosesNothing)
{
    TempDir folder;
    std::map<std::string, std::string> expected;
    {
        auto cache = Open(folder);
        cache->SaveDebounceTicks = Engine::TimeSpan::TicksPerMinute * 60;
        for (const char* key : {"a", "b"})
        {
            ASSERT_TRUE(Store(*cache, key, std::string("bytes of ") + key));
            expected[key] = std::string("bytes of ") + key;
        }
        cache->Save();
        ASSERT_TRUE(Store(*cache, "c", "bytes of c"));  // in the journal only
        expected["c"] = "bytes of c";
        Read(*cache, "a");
        int removals = 0;
        cache->EntryRemoved.Add([&](Cache& owner, const Cache::EntryView&) {
            ++removals;
            try { owner.Save(); } catch (const std::exception&) {}
        });
        {
            FileSizeLimit full(8);
            cache->Dispose();
        }
        EXPECT_TRUE(cache->IsDisposed());
        // A save after the failed one must not write an empty table either.
        EXPECT_THROW(cache->Save(), ObjectDisposedException);
    }
    ExpectAllBack(folder, expected);
}

// What a crash leaves at each point of a disposal, and after it.
TEST(DiskCacheDisposal, ACrashAtEachPointOfDisposalLosesNothing)
{
    TempDir folder;
    std::map<std::string, std::string> expected;
    std::vector<std::unique_ptr<TempDir>> crashes;
    {
        auto cache = Open(folder);
        cache->SaveDebounceTicks = Engine::TimeSpan::TicksPerMinute * 60;
        for (int i = 0; i < 5; ++i)
        {
            const std::string key = "k" + std::to_string(i);
            ASSERT_TRUE(Store(*cache, key, "bytes " + key));
            expected[key] = "bytes " + key;
        }
        cache->Remove("k4");
        expected.erase("k4");
        Read(*cache, "k1");
        // Crash copies before each removal event of the clear, with a store in between.
        int n = 0;
        cache->EntryRemoved.Add(
            [&](Cache& owner, const Cache::EntryView&)
            {
                crashes.push_back(std::make_unique<TempDir>());
                CopyAsACrashLeavesIt(folder.path(), *crashes.back());
                if (n++ == 1)
                {
                    EXPECT_TRUE(Store(owner, "late", "late bytes"));
                }
            });
        cache->Dispose();
        crashes.push_back(std::make_unique<TempDir>());
        CopyAsACrashLeavesIt(folder.path(), *crashes.back());
    }
    ASSERT_GE(crashes.size(), 2u);
    for (std::size_t i = 0; i < crashes.size(); ++i)
    {
        SCOPED_TRACE("crash copy " + std::to_string(i));
        auto want = expected;
        if (i >= 2)
            want["late"] = "late bytes";
        ExpectAllBack(*crashes[i], want);
    }
    expected["late"] = "late bytes";
    ExpectAllBack(folder, expected);
}

// What callers rely on stays: a Save after a clear without files writes the emptied tables, a
// later cache over a disposed one's folder stores and saves normally, and the destructor without
// Dispose keeps the files like Dispose does.
TEST(DiskCacheDisposal, SavesOutsideDisposalBehaveAsBefore)
{
    {
        TempDir folder;
        {
            auto cache = Open(folder);
            ASSERT_TRUE(Store(*cache, "a", "bytes of a"));
            cache->Clear(false);
            cache->Save();
            ASSERT_TRUE(Store(*cache, "b", "bytes of b"));
            cache->Save();
            EXPECT_EQ(Engine::File::Exists(folder.path() / "cachejournal.log"), false);
        }
        auto next = Open(folder);
        next->Load();
        EXPECT_FALSE(next->ContainsKey("a"));
        EXPECT_TRUE(next->ContainsKey("b"));
    }
    {
        TempDir folder;
        {
            auto cache = Open(folder);
            ASSERT_TRUE(Store(*cache, "a", "bytes of a"));
            cache->Dispose();
        }
        {
            auto second = Open(folder);
            second->Load();
            ASSERT_TRUE(second->ContainsKey("a"));
            ASSERT_TRUE(Store(*second, "b", "bytes of b"));
            second->Remove("a");
            second->Save();
            EXPECT_FALSE(Engine::File::Exists(folder.path() / "cachejournal.log"));
            // destroyed without Dispose
        }
        ExpectAllBack(folder, {{"b", "bytes of b"}});
        auto third = Open(folder);
        third->Load();
        EXPECT_FALSE(third->ContainsKey("a"));
    }
}
