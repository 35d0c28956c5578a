// Disposal of a disk cache that keeps its files: what was reported stored comes back at the next
// start.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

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

std::size_t ContentFiles(const fs::path& folder)
{
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file() && e.path().filename().string().size() >= 67 &&
            e.path().filename().string().find('.') == std::string::npos)
            ++n;
    return n;
}

// Loads the folder anew (with that read bound): exactly `stored` (key -> bytes) is there, and
// every content file is named.
void ExpectExactly(const TempDir& folder, const std::map<std::string, std::string>& stored,
                   std::uintmax_t bound = 64u * 1024u * 1024u)
{
    auto next = Open(folder);
    next->MaxLookupFileBytes = bound;
    next->Load();
    for (const auto& [key, bytes] : stored)
    {
        EXPECT_TRUE(next->ContainsKey(key)) << key;
        if (next->ContainsKey(key))
        {
            EXPECT_EQ(Read(*next, key), bytes) << key;
        }
    }
    EXPECT_EQ(next->Count(), stored.size());
    EXPECT_EQ(ContentFiles(folder.path()), next->Count()) << "content files no record names";
}

// Runs `work` on a thread of its own; false when it has not ended within `seconds` (the thread
// and what it holds are then left behind).
bool EndsWithin(std::function<void()> work, int seconds)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread t(
        [work = std::move(work), done]
        {
            work();
            *done = true;
        });
    for (int i = 0; i < seconds * 100 && !*done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!*done)
    {
        t.detach();
        return false;
    }
    t.join();
    return true;
}
}  // namespace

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

// Disposal empties the tables of a cache that keeps its files and raises a removal per entry.
// Handlers of those removals that save, store (keys the saved lookup files hold, with the same or
// other bytes, many keys with one digest, a store whose journal line could not be read back),
// remove what they stored, or remove a saved key: no save may write the emptied tables over the
// lookup files, no store may take a saved entry's content file, and the next start has exactly
// what was reported stored, with every content file named.
TEST(DiskCacheDisposal, HandlerSavesStoresAndRemovalsLoseNoEntry)
{
    using Action = std::function<void(Cache&)>;
    struct Case
    {
        const char* name;
        Action during;                                 // run by the first removal handler
        std::map<std::string, std::string> expected;  // after the next start
        bool saveAtEveryRemoval = false;
    };
    const std::map<std::string, std::string> saved = {{"a", "bytes of a"}, {"b", "bytes of b"}, {"c", "bytes of c"}};
    auto with = [&](std::map<std::string, std::string> changes, std::set<std::string> gone = {})
    {
        auto m = saved;
        for (auto& [k, v] : changes)
            m[k] = v;
        for (auto& k : gone)
            m.erase(k);
        return m;
    };
    const Case cases[] = {
        {"Save() at every removal", nullptr, with({}), true},
        // A bound that no journal line fits half of: the store is refused (it could not be read
        // back), and nothing is folded over the lookup files.
        {"a store past the journal's bound, then saves",
         [](Cache& c)
         {
             c.MaxLookupFileBytes = 64;
             EXPECT_THROW(Store(c, "late", "late bytes"), ObjectDisposedException);
         },
         with({}), true},
        {"another key, the bytes of a", [](Cache& c) { EXPECT_TRUE(Store(c, "late", "bytes of a")); },
         with({{"late", "bytes of a"}})},
        {"a again, the bytes of b", [](Cache& c) { EXPECT_TRUE(Store(c, "a", "bytes of b")); },
         with({{"a", "bytes of b"}})},
        {"a new key, new bytes", [](Cache& c) { EXPECT_TRUE(Store(c, "late", "bytes of nobody")); },
         with({{"late", "bytes of nobody"}})},
        {"a again, same bytes", [](Cache& c) { EXPECT_TRUE(Store(c, "a", "bytes of a")); }, with({})},
        {"a again, other bytes", [](Cache& c) { EXPECT_TRUE(Store(c, "a", "new a")); }, with({{"a", "new a"}})},
        {"a twice, other then same bytes",
         [](Cache& c)
         {
             EXPECT_TRUE(Store(c, "a", "new a"));
             EXPECT_TRUE(Store(c, "a", "bytes of a"));
         },
         with({})},
        {"six keys with the bytes of a",
         [](Cache& c)
         {
             for (int i = 0; i < 6; ++i)
                 EXPECT_TRUE(Store(c, "s" + std::to_string(i), "bytes of a"));
         },
         with({{"s0", "bytes of a"}, {"s1", "bytes of a"}, {"s2", "bytes of a"},
               {"s3", "bytes of a"}, {"s4", "bytes of a"}, {"s5", "bytes of a"}})},
        {"a stored, then removed",
         [](Cache& c)
         {
             EXPECT_TRUE(Store(c, "a", "new a"));
             c.Remove("a");
         },
         with({}, {"a"})},
        {"new key stored then removed, another takes its name",
         [](Cache& c)
         {
             EXPECT_TRUE(Store(c, "n", "bytes of a"));
             c.Remove("n");
             EXPECT_TRUE(Store(c, "m", "bytes of a"));
         },
         with({{"m", "bytes of a"}})},
        // The tables are already empty here: the removal finds nothing (as after any Clear(false)).
        {"b removed (not in the emptied tables)", [](Cache& c) { c.Remove("b"); }, with({})},
        {"Load, then a store",
         [](Cache& c)
         {
             c.Load();
             EXPECT_TRUE(Store(c, "z", "bytes of b"));
         },
         with({{"z", "bytes of b"}})},
        {"Clear(false) again, then a store",
         [](Cache& c)
         {
             c.Clear(false);
             EXPECT_TRUE(Store(c, "z", "bytes of c"));
         },
         with({{"z", "bytes of c"}})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir folder;
        {
            auto cache = Open(folder);
            for (const auto& [k, v] : saved)
                ASSERT_TRUE(Store(*cache, k, v));
            cache->Save();
            bool done = false;
            cache->EntryRemoved.Add(
                [&](Cache& owner, const Cache::EntryView&)
                {
                    if (!std::exchange(done, true) && c.during)
                        c.during(owner);
                    if (c.saveAtEveryRemoval)
                        owner.Save();
                });
            cache->Dispose();
        }
        ExpectExactly(folder, c.expected);
    }
}

// While disposal clears, nothing folds the journal in: stores made then (here a handler that
// stores five keys again and again) are taken only while the journal stays within half of what
// the next start reads of it, and refused as made after the disposal past that. Every store
// reported done is back at the next start, and no content file is left unnamed.
TEST(DiskCacheDisposal, StoresDuringDisposalStayWithinWhatTheNextStartReads)
{
    const std::uintmax_t bound = 16 * 1024;
    TempDir folder;
    std::map<std::string, std::string> expected;
    int refused = 0;
    {
        auto cache = Open(folder);
        cache->MaxLookupFileBytes = bound;
        for (int i = 0; i < 20; ++i)
        {
            const std::string key = "http://host/saved/" + std::to_string(i);
            ASSERT_TRUE(Store(*cache, key, "saved " + std::to_string(i)));
            expected[key] = "saved " + std::to_string(i);
        }
        cache->Save();
        int n = 0;
        cache->EntryRemoved.Add(
            [&](Cache& owner, const Cache::EntryView&)
            {
                for (int j = 0; j < 10; ++j, ++n)
                {
                    const std::string key = "http://host/late/" + std::to_string(j % 5);
                    try
                    {
                        EXPECT_TRUE(Store(owner, key, "late " + std::to_string(n)));
                        expected[key] = "late " + std::to_string(n);
                    }
                    catch (const ObjectDisposedException&)
                    {
                        ++refused;
                    }
                }
            });
        cache->Dispose();
        EXPECT_LE(fs::file_size(folder.path() / "cachejournal.log"), bound);
    }
    EXPECT_GT(refused, 0);
    ExpectExactly(folder, expected, bound);
}

// A store on another thread that is inside its filing when Dispose returns: Dispose has released
// the folder by then, and another process that opens it meanwhile deletes the store's content
// file as unnamed; the store still reports success.
TEST(DiskCacheDisposal, AStoreStillFilingWhenDisposeReturns)
{
    SKIP_IF_FORKED_CHILDREN_CANNOT_START_THREADS();
    TempDir folder;
    {
        auto cache = Open(folder);
        ASSERT_TRUE(Store(*cache, "a", "bytes of a"));
        cache->Save();
        std::atomic<bool> inside{false};
        std::atomic<bool> reported{false};
        std::atomic<bool> childDone{false};
        cache->SetFaultHookForTests(
            [&](const std::string& point)
            {
                // Filing takes a while (a slow device): at most 300 ms, or until the other process
                // has been and gone.
                if (point == "content-stored" && !inside.exchange(true))
                    for (int i = 0; i < 300 && !childDone.load(); ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
        std::thread late;
        cache->EntryRemoved.Add(
            [&](Cache& owner, const Cache::EntryView&)
            {
                late = std::thread([&] { reported = Store(owner, "late", "late bytes"); });
                while (!inside.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
        cache->Dispose();
        // Another process opens the folder now (its lock is free), loads it and leaves.
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            ::alarm(30);
            int code = 1;
            try
            {
                auto other = Open(folder);
                other->Load();
                code = other->ContainsKey("a") ? 0 : 2;
            }
            catch (...)
            {
            }
            ::_exit(code);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        childDone = true;
        late.join();
        EXPECT_TRUE(reported.load());
    }
    ExpectExactly(folder, {{"a", "bytes of a"}, {"late", "late bytes"}});
}

// The refusal while Dispose clears keeps the journal within what the next start reads only if
// it counts the line a store is about to add, and the removal lines that may follow the last
// store it lets in. With a long key one line alone is past the bound; the next start then sets the
// whole journal aside, and every store made during the disposal (reported done) is gone.
TEST(DiskCacheDisposal, LongJournalLinesDuringDisposalStayWithinTheReadBound)
{
    const std::uintmax_t bound = 16 * 1024;
    struct Case
    {
        const char* name;
        std::size_t keyLength;  // of each key the handler stores
        int stores;             // how many keys it stores
        int removes;            // how many of them it removes again (the first ones)
    };
    const Case cases[] = {
        {"one store whose line is longer than the bound", 9000, 1, 0},
        {"two stores, then a removal of the first", 3500, 2, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir folder;
        std::map<std::string, std::string> expected;
        {
            auto cache = Open(folder);
            cache->MaxLookupFileBytes = bound;
            ASSERT_TRUE(Store(*cache, "a", "bytes of a"));
            expected["a"] = "bytes of a";
            cache->Save();
            bool once = false;
            cache->EntryRemoved.Add(
                [&](Cache& owner, const Cache::EntryView&)
                {
                    if (std::exchange(once, true))
                        return;
                    std::vector<std::string> keys;
                    for (int i = 0; i < c.stores; ++i)
                    {
                        const std::string key = "http://host/" + std::to_string(i) + "/" + std::string(c.keyLength, 'x');
                        try
                        {
                            if (Store(owner, key, "late " + std::to_string(i)))
                            {
                                keys.push_back(key);
                                expected[key] = "late " + std::to_string(i);
                            }
                        }
                        catch (const ObjectDisposedException&)
                        {
                        }
                    }
                    for (int i = 0; i < c.removes && i < static_cast<int>(keys.size()); ++i)
                    {
                        owner.Remove(keys[i]);
                        expected.erase(keys[i]);
                    }
                });
            cache->Dispose();
            const auto journal = folder.path() / "cachejournal.log";
            EXPECT_LE(fs::exists(journal) ? fs::file_size(journal) : 0, bound);
        }
        ExpectExactly(folder, expected, bound);
    }
}

// Asynchronous stores started by a removal handler while Dispose clears are not waited for by
// Dispose; each must end as a task that either succeeded (its value is back at the next start) or
// failed with ObjectDisposedException (a refusal), never hang or crash, also when the cache is
// destroyed right after.
TEST(DiskCacheDisposal, AsynchronousStoresDuringDisposalSucceedOrFail)
{
    for (const bool small : {false, true})
    {
        SCOPED_TRACE(small ? "a small read bound (refusals)" : "the default read bound");
        TempDir folder;
        std::map<std::string, std::string> expected{{"a", "bytes of a"}, {"b", "bytes of b"}};
        std::vector<std::pair<std::string, Engine::PoolTask<bool>>> tasks;
        std::vector<std::unique_ptr<std::istringstream>> streams;
        {
            auto cache = Open(folder);
            if (small)
                cache->MaxLookupFileBytes = 4096;
            ASSERT_TRUE(Store(*cache, "a", "bytes of a"));
            ASSERT_TRUE(Store(*cache, "b", "bytes of b"));
            cache->Save();
            cache->EntryRemoved.Add(
                [&](Cache& owner, const Cache::EntryView&)
                {
                    for (int i = 0; i < 40; ++i)
                    {
                        const std::string key = "late" + std::to_string(tasks.size());
                        streams.push_back(std::make_unique<std::istringstream>(key + " bytes"));
                        tasks.emplace_back(key, owner.TrySetValueAsync(key, *streams.back()));
                    }
                });
            cache->Dispose();
        }
        int succeeded = 0;
        int refused = 0;
        for (auto& [key, task] : tasks)
        {
            // The destructor waited for the cache's part of the task; the task itself completes
            // right after.
            ASSERT_TRUE(task.Wait(5000)) << key;
            try
            {
                if (task.Result())
                {
                    expected[key] = key + " bytes";
                    ++succeeded;
                }
            }
            catch (const ObjectDisposedException&)
            {
                ++refused;
            }
        }
        EXPECT_EQ(succeeded + refused, static_cast<int>(tasks.size()));
        if (small)
        {
            EXPECT_GT(refused, 0);
        }
        ExpectExactly(folder, expected, small ? 4096 : 64u * 1024u * 1024u);
    }
}

// Dispose from a handler of a store that runs inside another store's task on the same pool
// thread (a handler of the first store stores again; on a pool thread that runs in place): the
// disposal waits for every task but the innermost, and the outer one cannot end before it returns.
TEST(DiskCacheDisposal, DisposeFromAStoreNestedInAnotherStoreOfItsOwn)
{
    TempDir folder;
    auto cache = Open(folder);
    Cache* raw = cache.get();
    std::atomic<bool> disposed{false};
    raw->EntryAdded.Add(
        [&](Cache& owner, const Cache::EntryView& entry)
        {
            if (entry->Key() == "outer")
            {
                std::istringstream in("inner bytes");
                owner.TrySetValueAsync("inner", in).Result();
            }
            else if (entry->Key() == "inner")
            {
                owner.Dispose();
                disposed = true;
            }
        });
    const bool ended = EndsWithin(
        [raw]
        {
            std::istringstream in("outer bytes");
            try
            {
                raw->TrySetValueAsync("outer", in).Result();
            }
            catch (const std::exception&)
            {
            }
        },
        10);
    EXPECT_TRUE(ended) << "Dispose never returned (it waits for the outer store's task)";
    if (!ended)
    {
        (void)cache.release();  // still in use by the stuck thread
        return;
    }
    EXPECT_TRUE(disposed.load());
}

// A Dispose from a handler of one asynchronous store while another store of the cache runs on
// another pool thread: Dispose waits for the other one's end (it missed it, waiting only for the
// last task's).
TEST(DiskCacheDisposal, DisposeFromAHandlerWhileAnotherTaskRuns)
{
    TempDir folder;
    auto c = Open(folder);
    std::atomic<bool> slowIn{false}, slowEnded{false}, disposed{false};
    c->EntryAdded.Add(
        [&](Cache& owner, const Cache::EntryView& e)
        {
            if (e->Key() == "slow")
            {
                slowIn = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                slowEnded = true;
            }
            else
            {
                owner.Dispose();
                disposed = true;
            }
        });
    std::istringstream s1("slow bytes"), s2("other bytes");
    auto slow = c->TrySetValueAsync("slow", s1);
    while (!slowIn)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto other = c->TrySetValueAsync("other", s2);
    const bool ended = other.Wait(5000);
    EXPECT_TRUE(slow.Wait(5000));
    EXPECT_TRUE(ended) << "Dispose still waits, " << slowEnded.load() << " the other task ended";
    if (!ended)
    {
        (void)c.release();  // its task is stuck in Dispose
        return;
    }
    EXPECT_TRUE(disposed.load());
}

// A Dispose made while another is under way returns when that one is over (it returned at once,
// the cache not yet disposed, and a destructor after it freed the cache under the first); one made
// from a handler of the disposal itself returns at once, as it would wait for itself.
TEST(DiskCacheDisposal, ASecondDisposeReturnsOnceTheFirstIsOver)
{
    TempDir folder;
    auto c = Open(folder);
    ASSERT_TRUE(Store(*c, "k", "v"));
    std::atomic<bool> inHandler{false}, release{false}, nestedReturned{false}, secondReturned{false};
    std::atomic<bool> disposedWhenSecondReturned{false};
    c->EntryRemoved.Add(
        [&](Cache& owner, const Cache::EntryView&)
        {
            owner.Dispose();
            nestedReturned = true;
            inHandler = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    std::thread first([&] { c->Dispose(); });
    while (!inHandler)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread second(
        [&]
        {
            c->Dispose();
            disposedWhenSecondReturned = c->IsDisposed();
            secondReturned = true;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(nestedReturned.load());
    EXPECT_FALSE(secondReturned.load()) << "a second Dispose returned while the first was under way";
    release = true;
    first.join();
    second.join();
    EXPECT_TRUE(disposedWhenSecondReturned.load());
    c.reset();
    ExpectAllBack(folder, {{"k", "v"}});
}

// A comparer under which a long key equals a short one: a removal's journal line, were it written
// in the caller's spelling of the key, would be longer than the store's line it undoes, and a
// removal during disposal would take the journal past what the next start reads.
namespace
{
class UpToHash : public IEqualityComparer<std::string>
{
public:
    static std::string Head(const std::string& k) { return k.substr(0, k.find('#')); }
    bool Equals(const std::string& a, const std::string& b) const override { return Head(a) == Head(b); }
    std::size_t GetHashCode(const std::string& k) const override { return std::hash<std::string>{}(Head(k)); }
};
}  // namespace
TEST(DiskCacheDisposal, ALongerSpellingOfAKeyInARemovalDuringDisposal)
{
    const std::uintmax_t bound = 16 * 1024;
    TempDir folder;
    auto open = [&]
    {
        auto c = std::make_unique<Cache>(folder.path(), std::make_shared<LruCachePolicy<std::string>>(), 1'000'000,
                                         std::nullopt, std::make_shared<UpToHash>(), true);
        c->ClearFilesOnDispose = false;
        c->MaxLookupFileBytes = bound;
        return c;
    };
    {
        auto c = open();
        ASSERT_TRUE(Store(*c, "a", "bytes of a"));
        bool once = false;
        c->EntryRemoved.Add(
            [&](Cache& owner, const Cache::EntryView&)
            {
                if (std::exchange(once, true))
                    return;
                EXPECT_TRUE(Store(owner, "late", "late bytes"));
                EXPECT_TRUE(Store(owner, "gone", "gone bytes"));
                owner.Remove("gone#" + std::string(20000, 'x'));
            });
        c->Dispose();
        EXPECT_LE(fs::file_size(folder.path() / "cachejournal.log"), bound);
    }
    auto next = open();
    next->Load();
    EXPECT_TRUE(next->ContainsKey("a"));
    EXPECT_TRUE(next->ContainsKey("late")) << "a store reported done during the disposal is gone";
}

// A clear with the files, waiting on another thread for a file a reader holds, when the cache is
// disposed: once Dispose has returned the folder is another owner's (a cache opened over it
// after), and the clear must not go on to empty it when the reader lets the file go. It fails
// as any call on a disposed cache does.
TEST(DiskCacheDisposal, AClearWaitingForAHeldFileWhenDisposeReturns)
{
    TempDir folder;
    auto cache = Open(folder);
    ASSERT_TRUE(Store(*cache, "held", "bytes held"));
    ASSERT_TRUE(Store(*cache, "free", "free bytes"));
    cache->ClearLockedFileTimeoutTicks = 20 * 10'000'000LL;  // 20 s
    auto reader = std::make_unique<Engine::ReadStream>(cache->GetValue("held"));
    std::atomic<bool> refused{false};
    std::atomic<bool> ended{false};
    std::thread clearing(
        [&]
        {
            try
            {
                cache->Clear(true);
            }
            catch (const ObjectDisposedException&)
            {
                refused = true;
            }
            ended = true;
        });
    // The clear has removed what it could and waits for the held file (a loaded machine may take
    // its time to get the clearing thread there; the clear itself waits 20 s for the file).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (cache->ContainsKey("free") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_FALSE(cache->ContainsKey("free"));
    EXPECT_TRUE(cache->ContainsKey("held"));
    cache->Dispose();

    auto next = Open(folder);
    next->Load();
    EXPECT_TRUE(next->ContainsKey("held"));  // Dispose saved it: the clear had not finished
    ASSERT_TRUE(Store(*next, "new", "new bytes"));
    next->Save();
    reader.reset();
    for (int i = 0; i < 500 && !ended.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    clearing.join();
    EXPECT_TRUE(refused.load());
    EXPECT_TRUE(next->ContainsKey("new"));
    EXPECT_EQ(Read(*next, "new"), "new bytes");
    next->Dispose();
    next.reset();
    cache.reset();
    ExpectExactly(folder, {{"held", "bytes held"}, {"new", "new bytes"}});
}
