#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <random>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "CacheTestSupport.h"
#include "engine/io/File.h"
#include "engine/io/Json.h"
#include "modelsdk/Cache/DiskCache.h"
#include "testing/LibraryHashCollisions.h"

using namespace Plodd::DiskCache;
using namespace CacheTests;
using Cache = DiskCache<std::string>;

namespace
{
// SHA-256 of "hello", upper case.
const std::string kHelloDigest = "2CF24DBA5FB0A30E26E83B2AC5B9E29E1B161E5C1FA7425E73043362938B9824";

struct Events
{
    std::vector<std::string> log;
    void Attach(Cache& c)
    {
        c.EntryAdded.Add([this](Cache&, const Cache::EntryView& e) { log.push_back("added " + e->Key()); });
        c.EntryUpdated.Add([this](Cache&, const Cache::EntryView& e) { log.push_back("updated " + e->Key()); });
        c.EntryRemoved.Add([this](Cache&, const Cache::EntryView& e) { log.push_back("removed " + e->Key()); });
    }
};

class DiskCacheTest : public ::testing::Test
{
protected:
    std::unique_ptr<Cache> Make(std::uint64_t capacity = 1000, bool persistent = true,
                                std::shared_ptr<ICachePolicy<std::string>> policy = nullptr)
    {
        if (!policy)
            policy = std::make_shared<LruCachePolicy<std::string>>();
        return std::make_unique<Cache>(dir.path(), policy, capacity, std::nullopt, nullptr, persistent);
    }

    static bool Store(Cache& c, const std::string& key, const std::string& bytes)
    {
        std::istringstream in(bytes);
        return c.TrySetValue(key, in);
    }

    static std::string Read(Cache& c, const std::string& key)
    {
        auto stream = c.GetValue(key);
        auto bytes = stream.ReadToEnd();
        return std::string(bytes.begin(), bytes.end());
    }

    // A cache whose saves wait 50 ms after a change, holding "k" ("hello"), saved.
    std::unique_ptr<Cache> SavedWithADebounceOf50Ms()
    {
        auto cache = Make();
        cache->SaveDebounceTicks = 50 * 10'000;
        EXPECT_TRUE(Store(*cache, "k", "hello"));
        cache->Save();
        return cache;
    }

    // What a crash leaves of the test's folder, copied into `to`.
    void CopyAsACrashLeavesIt(const TempDir& to) const { CacheTests::CopyAsACrashLeavesIt(dir.path(), to); }

    std::vector<std::string> ContentFiles() const
    {
        std::vector<std::string> out;
        for (const auto& f : dir.Files())
            if (f.size() >= 67)
                out.push_back(f);
        return out;
    }

    VirtualClock clock;
    LogCapture logs;
    TempDir dir;
    Events events;  // outlives the caches of a test body
};
}  // namespace

TEST_F(DiskCacheTest, ExactCapacityIsStoredAndOneByteMoreLeavesNothing)
{
    auto cache = Make(10000);
    EXPECT_TRUE(Store(*cache, "fits", Bytes(10000)));
    EXPECT_EQ(Read(*cache, "fits").size(), 10000u);

    EXPECT_FALSE(Store(*cache, "over", Bytes(10001, 'y')));
    EXPECT_FALSE(cache->ContainsKey("over"));
    EXPECT_EQ(ContentFiles().size(), 1u);
    for (const auto& f : dir.Files())
        EXPECT_NE(f.size(), 36u) << "temporary file left: " << f;

    std::istringstream in(Bytes(10001, 'y'));
    try
    {
        cache->SetValue("over", in);
        FAIL();
    }
    catch (const Engine::ArgumentException& e)
    {
        EXPECT_EQ(e.ParamName(), "value");
        EXPECT_STREQ(e.what(),
                     "The given stream received data that was larger than the allotted storage capacity of 10000");
    }
}

TEST_F(DiskCacheTest, SameBytesUnderTwoKeysGiveTwoIndexedFiles)
{
    auto cache = Make();
    events.Attach(*cache);
    ASSERT_TRUE(Store(*cache, "a", "hello"));
    ASSERT_TRUE(Store(*cache, "b", "hello"));
    EXPECT_EQ(cache->GetFullFilePath("a").filename().string(), kHelloDigest + "000");
    EXPECT_EQ(cache->GetFullFilePath("b").filename().string(), kHelloDigest + "001");
    EXPECT_EQ(events.log, (std::vector<std::string>{"added a", "added b"}));
}

// Many keys holding the same bytes: every new one takes the first index no key holds, whatever
// was removed, stored again or read back by a restart before it.
TEST_F(DiskCacheTest, SameBytesUnderManyKeysTakeTheFirstFreeIndex)
{
    auto cache = Make(1u << 20);
    std::map<std::string, int> held;  // key -> index
    auto firstFree = [&] {
        std::set<int> used;
        for (const auto& [key, index] : held)
            used.insert(index);
        int index = 0;
        while (used.count(index) != 0)
            ++index;
        return index;
    };
    std::mt19937 random(7);
    int next = 0;
    for (int step = 0; step < 800; ++step)
    {
        SCOPED_TRACE("step " + std::to_string(step));
        const unsigned op = random() % 10;
        if (op < 6 || held.empty())
        {
            const std::string key = "k" + std::to_string(next++);
            const int expected = firstFree();
            ASSERT_TRUE(Store(*cache, key, "hello"));
            held[key] = expected;
        }
        else if (op < 9)
        {
            auto it = held.begin();
            std::advance(it, static_cast<long>(random() % held.size()));
            cache->Remove(it->first);
            held.erase(it);
        }
        else
        {
            cache.reset();
            cache = Make(1u << 20);
            cache->Load();
        }
        for (const auto& [key, index] : held)
        {
            const std::string name = cache->GetFullFilePath(key).filename().string();
            ASSERT_EQ(name, Detail::ContentFileName(kHelloDigest, index)) << key;
        }
    }
}

TEST_F(DiskCacheTest, RewritingAKeysOwnBytesKeepsItsFileAndRestartsItsStatistics)
{
    auto cache = Make();
    events.Attach(*cache);
    ASSERT_TRUE(Store(*cache, "a", "hello"));
    Read(*cache, "a");
    ASSERT_EQ(cache->EntryLookup().at("a")->AccessCount(), 1u);
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(Store(*cache, "a", "hello"));
        EXPECT_EQ(cache->GetFullFilePath("a").filename().string(), kHelloDigest + "000");
        EXPECT_EQ(cache->EntryLookup().at("a")->AccessCount(), 0u);
    }
    EXPECT_EQ(ContentFiles(), std::vector<std::string>{kHelloDigest + "000"});
    EXPECT_EQ(events.log, (std::vector<std::string>{"added a", "updated a", "updated a"}));
}

TEST_F(DiskCacheTest, ATakenContentNameStillStoresTheKey)
{
    auto cache = Make();
    ASSERT_TRUE(Store(*cache, "A", "hello"));
    ASSERT_TRUE(Store(*cache, "B", "hello"));  // ...001
    cache->Remove("A");                        // frees ...000
    ASSERT_TRUE(Store(*cache, "C", "hello"));
    EXPECT_TRUE(cache->ContainsKey("C"));
    EXPECT_EQ(Read(*cache, "C"), "hello");
    EXPECT_EQ(Read(*cache, "B"), "hello");
    EXPECT_NE(cache->GetFullFilePath("B"), cache->GetFullFilePath("C"));
}

TEST_F(DiskCacheTest, NewBytesForAStoredKeyReplaceItsFile)
{
    auto cache = Make();
    events.Attach(*cache);
    ASSERT_TRUE(Store(*cache, "k", "hello"));
    const auto oldPath = cache->GetFullFilePath("k");
    ASSERT_TRUE(Store(*cache, "k", "other bytes"));
    EXPECT_FALSE(fs::exists(oldPath));
    EXPECT_EQ(Read(*cache, "k"), "other bytes");
    EXPECT_EQ(ContentFiles().size(), 1u);
    EXPECT_EQ(events.log, (std::vector<std::string>{"added k", "updated k"}));
}

TEST_F(DiskCacheTest, AnEmptyValueIsRefusedBeforeAnyFileIsTouched)
{
    auto cache = Make();
    ASSERT_TRUE(Store(*cache, "k", "hello"));
    const auto before = dir.Files();
    std::istringstream empty("");
    try
    {
        cache->TrySetValue("k", empty);
        FAIL();
    }
    catch (const Engine::ArgumentException& e)
    {
        EXPECT_STREQ(e.what(), "The file size must be non-zero.");
    }
    EXPECT_EQ(dir.Files(), before);
    EXPECT_EQ(Read(*cache, "k"), "hello");
}

TEST_F(DiskCacheTest, AnUnreadableStreamIsAnArgumentError)
{
    auto cache = Make();
    std::istringstream bad("x");
    bad.setstate(std::ios::failbit);
    EXPECT_THROW(cache->TrySetValue("k", bad), Engine::ArgumentException);
    EXPECT_THROW(cache->TrySetValueAsync("k", bad), Engine::ArgumentException);  // at the call, before any task
}

namespace
{
// Gives `good` bytes, then fails like a broken connection.
class FailingBuf : public std::streambuf
{
public:
    explicit FailingBuf(std::size_t good) : _left(good) {}

protected:
    int_type underflow() override
    {
        if (_left == 0)
            throw std::runtime_error("connection lost");
        const std::size_t n = std::min<std::size_t>(_left, sizeof _buf);
        std::fill(_buf, _buf + n, 'z');
        _left -= n;
        setg(_buf, _buf, _buf + n);
        return traits_type::to_int_type(_buf[0]);
    }

private:
    std::size_t _left;
    char _buf[1000];
};
}  // namespace

TEST_F(DiskCacheTest, AFailedCopyLeavesNoTemporaryFile)
{
    // A source that fails within the first block or after several, on a stream that throws its
    // error and on one that only marks it (as streams do by default): the store fails, and
    // nothing of the bytes before the failure is kept as the value.
    auto cache = Make(1 << 20);
    for (const std::size_t good : {500, 9000})
        for (const bool rethrows : {true, false})
        {
            SCOPED_TRACE(std::to_string(good) + (rethrows ? " bytes, rethrown" : " bytes, marked"));
            FailingBuf buf(good);
            std::istream in(&buf);
            if (rethrows)
            {
                in.exceptions(std::ios::badbit);
                EXPECT_ANY_THROW(cache->TrySetValue("k", in));
            }
            else
                EXPECT_THROW(cache->TrySetValue("k", in), Engine::IOException);
            EXPECT_TRUE(dir.Files().empty());
            EXPECT_FALSE(cache->ContainsKey("k"));
        }
}

TEST_F(DiskCacheTest, AStoreOntoALeftoverFileReplacesIt)
{
    WriteFile(dir.path() / (kHelloDigest + "000"), "stale leftover");
    auto cache = Make();
    ASSERT_TRUE(Store(*cache, "k", "hello"));
    EXPECT_EQ(Read(*cache, "k"), "hello");
}

TEST_F(DiskCacheTest, ReadingAnAbsentKeyOrAVanishedFile)
{
    auto cache = Make();
    try
    {
        cache->GetValue("nope");
        FAIL();
    }
    catch (const Engine::KeyNotFoundException& e)
    {
        EXPECT_STREQ(e.what(), "Could not find a value for the key 'nope'");
    }
    auto task = cache->GetValueAsync("nope");
    EXPECT_THROW(task.Result(), Engine::KeyNotFoundException);

    events.Attach(*cache);
    ASSERT_TRUE(Store(*cache, "k", "hello"));
    const auto path = cache->GetFullFilePath("k");
    fs::remove(path);
    try
    {
        cache->GetValue("k");
        FAIL();
    }
    catch (const Engine::FileNotFoundException& e)
    {
        EXPECT_EQ(std::string(e.what()), "Expected to find a path at the path '" + path.string() + "', but it does not exist.");
    }
    // The entry is gone, so the value can be fetched and stored again.
    EXPECT_FALSE(cache->ContainsKey("k"));
    EXPECT_EQ(cache->TotalSize(), 0u);
    ASSERT_TRUE(Store(*cache, "k", "hello"));
    EXPECT_EQ(Read(*cache, "k"), "hello");
    EXPECT_EQ(events.log, (std::vector<std::string>{"added k", "removed k", "added k"}));
}

TEST_F(DiskCacheTest, AReaderHoldingAFileBlocksItsEvictionAndRemoval)
{
    auto cache = Make(100);
    ASSERT_TRUE(Store(*cache, "held", Bytes(60, 'a')));
    clock.AdvanceSeconds(1);
    ASSERT_TRUE(Store(*cache, "other", Bytes(30, 'b')));
    {
        auto reader = cache->GetValue("held");
        EXPECT_TRUE(FileInfoExtensions::IsFileLocked(cache->GetFullFilePath("held")));
        cache->Remove("held");
        EXPECT_TRUE(cache->ContainsKey("held"));
        cache->SetMaximumCapacity(10);  // both over: "other" goes, "held" stays while open
        EXPECT_TRUE(cache->ContainsKey("held"));
        EXPECT_FALSE(cache->ContainsKey("other"));
    }
    EXPECT_FALSE(FileInfoExtensions::IsFileLocked(cache->GetFullFilePath("held")));
    cache->ApplyCachePolicy();
    EXPECT_FALSE(cache->ContainsKey("held"));
    EXPECT_TRUE(ContentFiles().empty());
    EXPECT_TRUE(FileInfoExtensions::IsFileLocked(dir.path() / "missing"));
}

TEST_F(DiskCacheTest, EntriesWhoseFilesVanishStopCountingAndAreSwept)
{
    auto cache = Make(100);
    ASSERT_TRUE(Store(*cache, "gone", Bytes(90, 'a')));
    fs::remove(cache->GetFullFilePath("gone"));
    cache->RunMaintenanceForTests();
    EXPECT_FALSE(cache->ContainsKey("gone"));

    // The timed pass over what is at each entry's file name, all in one pass: only a regular
    // file (a link to one too) keeps its entry.
    TempDir elsewhere;
    WriteFile(elsewhere.path() / "value", std::string(5, 'v'));
    struct Case
    {
        const char* key;
        std::function<void(const fs::path&)> change;
        bool kept;
    };
    const std::vector<Case> cases{
        {"kept", [](const fs::path&) {}, true},
        {"removed", [](const fs::path& p) { fs::remove(p); }, false},
        {"a folder", [](const fs::path& p) { fs::remove(p); fs::create_directory(p); }, false},
        {"a link to a file", [&](const fs::path& p) { fs::remove(p); fs::create_symlink(elsewhere.path() / "value", p); }, true},
        {"a link to nothing", [&](const fs::path& p) { fs::remove(p); fs::create_symlink(elsewhere.path() / "none", p); }, false},
    };
    cache->SetMaximumCapacity(1000);
    for (const auto& c : cases)
        ASSERT_TRUE(Store(*cache, c.key, Bytes(5, 'x')));
    std::vector<fs::path> paths;
    for (const auto& c : cases)
        paths.push_back(cache->GetFullFilePath(c.key));
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i].change(paths[i]);
    cache->RunMaintenanceForTests();
    for (const auto& c : cases)
        EXPECT_EQ(cache->ContainsKey(c.key), c.kept) << c.key;
    for (const auto& c : cases)
        cache->Remove(c.key);
    for (const auto& p : paths)
        fs::remove_all(p);
    cache->SetMaximumCapacity(100);
    EXPECT_TRUE(Store(*cache, "new", Bytes(90, 'b')));
    EXPECT_TRUE(cache->ContainsKey("new"));

    fs::remove(cache->GetFullFilePath("new"));
    cache->Remove("new");  // a missing file does not keep the entry
    EXPECT_FALSE(cache->ContainsKey("new"));
}

TEST_F(DiskCacheTest, LruEvictionAfterAStore)
{
    auto cache = Make(100);
    ASSERT_TRUE(Store(*cache, "a", Bytes(40, 'a')));
    clock.AdvanceSeconds(1);
    ASSERT_TRUE(Store(*cache, "b", Bytes(40, 'b')));
    clock.AdvanceSeconds(1);
    Read(*cache, "a");
    clock.AdvanceSeconds(1);
    ASSERT_TRUE(Store(*cache, "c", Bytes(40, 'c')));  // b is the least recently used
    EXPECT_TRUE(cache->ContainsKey("a"));
    EXPECT_FALSE(cache->ContainsKey("b"));
    EXPECT_TRUE(cache->ContainsKey("c"));
    EXPECT_EQ(ContentFiles().size(), 2u);
}

// Lookup files past the bound that Load reads would lose every entry at the next start: a save
// evicts in the policy's order until they fit (the least recently used go first), with a
// warning, and a restart reads back every entry the save kept. (With so small a bound the
// journal is folded in every few stores, so saves also run while the values are stored.)
TEST_F(DiskCacheTest, ASaveKeepsTheLookupFilesWithinTheBoundThatLoadReads)
{
    constexpr std::uintmax_t bound = 4000;
    // Small values alone; then six large ones stored first, which go first and free bytes but
    // little of the files, so the save must go on until the files fit; the same with the bound
    // set only before the save (no fold ran while the values were stored), so one save takes
    // the files from well over the bound to within it.
    struct Case
    {
        int large;
        std::uintmax_t boundWhileStoring;
        std::size_t moreThan;  // entries kept
    };
    for (const auto [large, boundWhileStoring, moreThan] : {Case{0, bound, 5}, Case{6, bound, 5}, Case{6, 1u << 20, 0}})
    {
        SCOPED_TRACE(std::to_string(large) + " large, bound while storing " + std::to_string(boundWhileStoring));
        std::vector<std::string> kept;
        {
            auto cache = Make(1'000'000);
            cache->ClearFilesOnDispose = false;
            cache->MaxLookupFileBytes = boundWhileStoring;
            for (int i = 0; i < large; ++i)
            {
                ASSERT_TRUE(Store(*cache, "large " + std::to_string(i), Bytes(30'000, static_cast<char>('a' + i))));
                clock.AdvanceSeconds(1);
            }
            for (int i = 0; i < 60; ++i)
            {
                ASSERT_TRUE(Store(*cache, "http://host/asset/" + std::to_string(i), "bytes " + std::to_string(i)));
                clock.AdvanceSeconds(1);
            }
            cache->MaxLookupFileBytes = bound;
            cache->Save();
            EXPECT_LE(fs::file_size(dir.path() / "entrylookups.json"), bound);
            EXPECT_LE(fs::file_size(dir.path() / "filelookups.json"), bound);
            EXPECT_GT(cache->Count(), moreThan);
            EXPECT_LT(cache->Count(), 60u);
            EXPECT_TRUE(cache->ContainsKey("http://host/asset/59"));
            EXPECT_FALSE(cache->ContainsKey("http://host/asset/0"));
            EXPECT_FALSE(cache->ContainsKey("large 0"));
            EXPECT_EQ(ContentFiles().size(), cache->Count());
            EXPECT_FALSE(logs.Warnings().empty());
            for (const auto& [key, entry] : cache->EntryLookup())
                kept.push_back(key);
        }
        auto cache = Make(1'000'000);
        cache->MaxLookupFileBytes = bound;
        cache->Load();
        EXPECT_EQ(cache->Count(), kept.size());
        for (const auto& key : kept)
            EXPECT_EQ(Read(*cache, key).substr(0, 6), "bytes ") << key;
        cache->Clear(true);
    }

    // A policy that evicts nothing keeps every entry (and the next Load sets the files aside as
    // it does any it cannot read).
    auto never = Make(1'000'000, true, std::make_shared<VEXO::ModelSDK::NeverExpireCachePolicy<std::string>>());
    never->MaxLookupFileBytes = bound;
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(Store(*never, "http://host/asset/" + std::to_string(i), "bytes"));
    never->Save();
    EXPECT_EQ(never->Count(), 60u);
}

TEST_F(DiskCacheTest, ARestartReadsTheCacheBackWithItsLruOrder)
{
    {
        auto cache = Make(100);
        ASSERT_TRUE(Store(*cache, "a", Bytes(40, 'a')));
        clock.AdvanceSeconds(1);
        ASSERT_TRUE(Store(*cache, "b", Bytes(40, 'b')));
        clock.AdvanceSeconds(1);
        Read(*cache, "a");  // a is now the most recent
        clock.AdvanceSeconds(1);
    }
    clock.AdvanceSeconds(3600);
    auto cache = Make(100);
    EXPECT_FALSE(cache->ContainsKey("a"));  // nothing until Load
    cache->Load();
    ASSERT_TRUE(cache->ContainsKey("a"));
    ASSERT_TRUE(cache->ContainsKey("b"));
    EXPECT_EQ(cache->EntryLookup().at("a")->AccessCount(), 1u);
    EXPECT_EQ(Read(*cache, "b"), Bytes(40, 'b'));  // b read: now a is the least recent
    clock.AdvanceSeconds(1);
    ASSERT_TRUE(Store(*cache, "c", Bytes(40, 'c')));
    EXPECT_FALSE(cache->ContainsKey("a"));
    EXPECT_TRUE(cache->ContainsKey("b"));
}

// Under a policy that evicts by idle time, the time a run adds to the entries' idle times is
// written when the run ends or clears without files, also where nothing else changed: such a run
// wrote nothing, the next start read the ages of the last save again, and an entry nobody read
// outlived its span across runs that each lasted less than it.
TEST_F(DiskCacheTest, TheIdleTimeOfARunWithoutChangesCountsAtTheNextStart)
{
    const auto sliding = []
    { return std::make_shared<SlidingTimespanCachePolicy<std::string>>(Engine::TimeSpan::FromSeconds(30)); };
    {
        auto cache = Make(1000, true, sliding());
        ASSERT_TRUE(Store(*cache, "k", "hello"));
    }
    for (int run = 0; run < 2; ++run)
    {
        auto cache = Make(1000, true, sliding());
        cache->Load();
        ASSERT_TRUE(cache->ContainsKey("k"));
        cache->ApplyCachePolicy();
        ASSERT_TRUE(cache->ContainsKey("k"));
        clock.AdvanceSeconds(20);
    }
    {
        auto cache = Make(1000, true, sliding());
        cache->Load();
        ASSERT_TRUE(cache->ContainsKey("k"));
        EXPECT_DOUBLE_EQ(cache->EntryLookup().at("k")->TimeSinceLastAccess().TotalSeconds(), 40.0);
        cache->ApplyCachePolicy();
        EXPECT_FALSE(cache->ContainsKey("k"));
    }

    // A clear without files, which a Load undoes, keeps the idle time all the same.
    auto cache = Make(1000, true, sliding());
    ASSERT_TRUE(Store(*cache, "k", "hello"));
    cache->Save();
    clock.AdvanceSeconds(20);
    cache->Clear(false);
    cache->Load();
    ASSERT_TRUE(cache->ContainsKey("k"));
    EXPECT_DOUBLE_EQ(cache->EntryLookup().at("k")->TimeSinceLastAccess().TotalSeconds(), 20.0);

    // Emptied tables are not written for it: the lookup files keep what the clear left.
    cache->Clear(false);
    cache.reset();
    auto next = Make(1000, true, sliding());
    next->Load();
    EXPECT_TRUE(next->ContainsKey("k"));
}

TEST_F(DiskCacheTest, LookupFilesKeepTheirLayout)
{
    {
        auto cache = Make();
        ASSERT_TRUE(Store(*cache, "k", "hello"));
        cache->Save();
    }
    const auto entries = Engine::ParseJson(ReadFile(dir.path() / "entrylookups.json"));
    const auto files = Engine::ParseJson(ReadFile(dir.path() / "filelookups.json"));
    ASSERT_TRUE(entries.contains("$type"));
    ASSERT_EQ(entries["$values"].size(), 1u);
    EXPECT_EQ(entries["$values"][0]["Key"], "k");
    EXPECT_EQ(entries["$values"][0]["Value"].template get<std::string>().substr(0, 8), "k|5|0|0|");
    EXPECT_EQ(files["$values"][0]["Value"], kHelloDigest + "000");
    EXPECT_FALSE(fs::exists(dir.path() / "cachejournal.log"));
}

TEST_F(DiskCacheTest, ACrashBetweenContentAndLookupFilesLosesNothingReportedStored)
{
    auto first = Make();
    first->ClearFilesOnDispose = false;
    ASSERT_TRUE(Store(*first, "reported", "hello"));
    first->SetFaultHookForTests(
        [](const std::string& point)
        {
            if (point == "content-stored")
                throw std::runtime_error("power cut");
        });
    EXPECT_THROW(Store(*first, "unreported", "other bytes"), std::runtime_error);

    // A new process over the same folder, while nothing was saved by the first.
    ASSERT_FALSE(fs::exists(dir.path() / "entrylookups.json"));
    TempDir unused;
    auto second = std::make_unique<Cache>(dir.path(), std::make_shared<LruCachePolicy<std::string>>(), 1000);
    second->Load();
    // The journal it replayed is folded into the lookup files at once.
    EXPECT_TRUE(fs::exists(dir.path() / "entrylookups.json"));
    EXPECT_FALSE(fs::exists(dir.path() / "cachejournal.log"));
    EXPECT_TRUE(second->ContainsKey("reported"));
    EXPECT_EQ(Read(*second, "reported"), "hello");
    EXPECT_FALSE(second->ContainsKey("unreported"));
    EXPECT_EQ(ContentFiles(), std::vector<std::string>{kHelloDigest + "000"});  // the orphan is gone
    first->SetFaultHookForTests(nullptr);
}

// Before a store reports success its bytes, its record and its name are on the device: the content
// file is flushed while it still has its temporary name (before the rename), then the journal
// line, then the folder, which holds the renamed file's name.
TEST_F(DiskCacheTest, AStoreFlushesItsFileThenItsJournalLineThenTheFolder)
{
    auto cache = Make();
    std::mutex mutex;
    std::vector<std::string> flushed;
    Engine::File::SetSyncHookForTests(
        [&](const fs::path& p)
        {
            const std::string name = p.filename().string();
            std::lock_guard lock(mutex);
            flushed.push_back(fs::is_directory(p)                   ? "folder"
                              : name == Detail::JournalFileName     ? "journal"
                              : Detail::IsTemporaryFileName(name)   ? "temporary file"
                                                                    : name);
        });
    const bool stored = Store(*cache, "a", "hello");
    Engine::File::SetSyncHookForTests(nullptr);
    ASSERT_TRUE(stored);
    EXPECT_EQ(flushed, (std::vector<std::string>{"temporary file", "journal", "folder"}));
}

TEST_F(DiskCacheTest, ACrashWhileSavingTheLookupFilesKeepsTheJournal)
{
    auto cache = Make();
    ASSERT_TRUE(Store(*cache, "a", "hello"));
    Engine::File::SetBeforeReplaceHookForTests([](const fs::path&) { throw std::runtime_error("crash"); });
    EXPECT_ANY_THROW(cache->Save());
    Engine::File::SetBeforeReplaceHookForTests(nullptr);

    auto other = std::make_unique<Cache>(dir.path(), std::make_shared<LruCachePolicy<std::string>>(), 1000);
    other->Load();
    EXPECT_TRUE(other->ContainsKey("a"));
}

TEST_F(DiskCacheTest, StoresAndReadsGoOnWhileTheLookupFilesAreWritten)
{
    auto cache = Make();
    ASSERT_TRUE(Store(*cache, "a", "hello"));
    // The save stops before its first file replacement until this thread has stored and read (or
    // five seconds have passed: a save that held the cache's mutex would keep both waiting).
    std::promise<void> saving;
    std::promise<void> done;
    auto doneFuture = done.get_future().share();
    std::atomic<bool> first{true};
    Engine::File::SetBeforeReplaceHookForTests(
        [&](const fs::path&)
        {
            if (first.exchange(false))
            {
                saving.set_value();
                doneFuture.wait_for(std::chrono::seconds(5));
            }
        });
    std::thread saver([&] { cache->Save(); });
    saving.get_future().wait();
    const auto start = std::chrono::steady_clock::now();
    const bool stored = Store(*cache, "b", "world");
    const std::string read = Read(*cache, "a");
    const auto waited = std::chrono::steady_clock::now() - start;
    done.set_value();
    saver.join();
    Engine::File::SetBeforeReplaceHookForTests(nullptr);
    EXPECT_TRUE(stored);
    EXPECT_EQ(read, "hello");
    EXPECT_LT(waited, std::chrono::seconds(4));
}

TEST_F(DiskCacheTest, BadLookupFilesNeverDisableTheCache)
{
    std::string goodEntry, goodFile;
    {
        auto cache = Make();
        ASSERT_TRUE(Store(*cache, "good", "hello"));
        ASSERT_TRUE(Store(*cache, "pipe|key", "other"));
        cache->Save();
    }
    // One unreadable record among readable ones, an odd type label, a record for a file that
    // no longer exists, and a stray content file.
    auto entries = Engine::ParseJson(ReadFile(dir.path() / "entrylookups.json"));
    entries["$type"] = "Some.Unknown.Type, Evil.Assembly";
    entries["$values"].push_back({{"$type", "X"}, {"Key", "broken"}, {"Value", "broken|x|y"}});
    entries["$values"].push_back({{"Key", "ghost"}, {"Value", "ghost|5|0|0|1"}});
    WriteFile(dir.path() / "entrylookups.json", Engine::WriteJson(entries));
    const std::string stray = std::string(64, 'A') + "000";
    WriteFile(dir.path() / stray, "stray");
    WriteFile(dir.path() / "cache_version.txt", "1.0");  // not the cache's: stays

    auto cache = Make();
    cache->Load();
    EXPECT_TRUE(cache->ContainsKey("good"));
    EXPECT_TRUE(cache->ContainsKey("pipe|key"));
    EXPECT_FALSE(cache->ContainsKey("broken"));
    EXPECT_FALSE(cache->ContainsKey("ghost"));
    EXPECT_FALSE(fs::exists(dir.path() / stray));
    EXPECT_TRUE(fs::exists(dir.path() / "cache_version.txt"));
    EXPECT_FALSE(logs.Warnings().empty());

    // An unreadable or oversized lookup file is an empty cache.
    cache.reset();
    for (const std::string text : {"{not json", "[]", "{\"$values\": 5}"})
    {
        WriteFile(dir.path() / "entrylookups.json", text);
        auto c = Make();
        EXPECT_NO_THROW(c->Load()) << text;
        EXPECT_EQ(c->Count(), 0u) << text;
        EXPECT_TRUE(Store(*c, "again", "hello"));
        c->Save();
    }
    auto capped = Make();
    capped->MaxLookupFileBytes = 10;
    capped->Load();
    EXPECT_EQ(capped->Count(), 0u);
}

// A lookup file that cannot be parsed loses no content: what the journal knows is rebuilt, the
// damaged file is kept aside for a repair, and the content files it named stay on disk, also
// through the next Load.
TEST_F(DiskCacheTest, ADamagedLookupFileDeletesNoContentFile)
{
    {
        auto cache = Make();
        cache->ClearFilesOnDispose = false;
        ASSERT_TRUE(Store(*cache, "saved", "hello"));
        cache->Save();  // "saved" is in the lookup files only; the journal is gone
        ASSERT_TRUE(Store(*cache, "journalled", "other bytes"));
    }
    const auto before = ContentFiles();
    ASSERT_EQ(before.size(), 2u);
    for (const std::string damage : {"{\"$values\": [", "not a lookup file"})
    {
        SCOPED_TRACE(damage);
        WriteFile(dir.path() / "entrylookups.json", damage);
        auto cache = Make();
        cache->ClearFilesOnDispose = false;
        cache->Load();
        EXPECT_EQ(ContentFiles(), before);
        EXPECT_TRUE(fs::exists(dir.path() / "entrylookups.json.damaged"));
        EXPECT_EQ(ReadFile(dir.path() / "entrylookups.json.damaged"), damage);
        cache.reset();
        // The next Load reads the rewritten lookup files and still deletes nothing.
        auto next = Make();
        next->ClearFilesOnDispose = false;
        next->Load();
        EXPECT_EQ(ContentFiles(), before);
    }
}

// A journal append that fails part-way (here the file-size limit cuts its line) takes its piece
// back (and were that to fail, the next line would start on a line of its own). The next store,
// reported stored, must still be read back after a crash before any save.
TEST_F(DiskCacheTest, ATornJournalLineTakesNoLaterStoreAlong)
{
    auto cache = Make();
    cache->ClearFilesOnDispose = false;
    cache->SaveDebounceTicks = 3600LL * Engine::TimeSpan::TicksPerSecond;  // no timed save
    ASSERT_TRUE(Store(*cache, "a", "hello"));
    const auto journal = dir.path() / "cachejournal.log";
    const auto length = fs::file_size(journal);

    {
        FileSizeLimit limit(length + 20);  // room for the store's small content file, not its journal line
        EXPECT_ANY_THROW(Store(*cache, "b", "bb"));
    }
    ASSERT_EQ(fs::file_size(journal), length);  // the piece of the failed line is taken back

    ASSERT_TRUE(Store(*cache, "c", "other bytes"));
    TempDir crashed;
    CopyAsACrashLeavesIt(crashed);
    auto next =
        std::make_unique<Cache>(crashed.path(), std::make_shared<LruCachePolicy<std::string>>(), 1000);
    next->Load();
    EXPECT_TRUE(next->ContainsKey("a"));
    EXPECT_FALSE(next->ContainsKey("b"));
    EXPECT_TRUE(next->ContainsKey("c"));
    EXPECT_EQ(Read(*next, "c"), "other bytes");
}

// A journal that Load cannot read (here past the read bound) may alone name the last stores: it
// is kept aside, as a damaged lookup file is, and so are the content files only it names.
TEST_F(DiskCacheTest, AJournalTooLargeToReadIsKeptAsideWithItsContentFiles)
{
    auto cache = Make();
    cache->ClearFilesOnDispose = false;
    cache->SaveDebounceTicks = 3600LL * Engine::TimeSpan::TicksPerSecond;  // no timed save
    ASSERT_TRUE(Store(*cache, "journalled", "hello"));
    TempDir crashed;  // before any save: the content file and the journal
    CopyAsACrashLeavesIt(crashed);
    const auto before = crashed.Files();
    ASSERT_EQ(before.size(), 2u);
    const std::string journal = ReadFile(crashed.path() / "cachejournal.log");
    ASSERT_FALSE(journal.empty());

    auto next =
        std::make_unique<Cache>(crashed.path(), std::make_shared<LruCachePolicy<std::string>>(), 1000);
    next->ClearFilesOnDispose = false;
    next->MaxLookupFileBytes = journal.size() - 1;
    next->Load();
    EXPECT_FALSE(next->ContainsKey("journalled"));
    EXPECT_EQ(ReadFile(crashed.path() / "cachejournal.log.damaged"), journal);
    for (const std::string& name : before)
    {
        if (name != "cachejournal.log")
        {
            EXPECT_TRUE(fs::exists(crashed.path() / name)) << name;  // the content file stays
        }
    }
}

// Keys are kept as JSON text: bytes that are not UTF-8 would come back as another key, so such a
// key is refused before anything is written.
TEST_F(DiskCacheTest, AKeyThatIsNotUtf8IsRefused)
{
    auto cache = Make();
    for (const std::string key : {"file/\xff", "a\xC3", "\xED\xA0\x80"})
        EXPECT_THROW(Store(*cache, key, "hello"), Engine::ArgumentException);
    EXPECT_TRUE(dir.Files().empty());
    EXPECT_TRUE(Store(*cache, "file/\xC3\xA9", "hello"));
    EXPECT_EQ(Read(*cache, "file/\xC3\xA9"), "hello");
}

// An interval too long to reach ("never") waits: no pass runs.
TEST_F(DiskCacheTest, AnIntervalOfCenturiesRunsNoPass)
{
    struct CountingPolicy : ICachePolicy<std::string>
    {
        std::atomic<int> calls{0};
        EntryList<std::string> GetExpiredEntries(const EntryList<std::string>&, std::uint64_t) override
        {
            ++calls;
            return {};
        }
    };
    auto policy = std::make_shared<CountingPolicy>();
    for (const std::int64_t ticks : {INT64_MAX, INT64_MAX / 100 + 1})
    {
        auto cache = std::make_unique<Cache>(dir.path(), policy, 1000, Engine::TimeSpan::FromTicks(ticks));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cache.reset();
    }
    EXPECT_EQ(policy->calls.load(), 0);
}

// Two lookup records that name one content file: the first key in the file keeps it, the other
// is dropped (whatever the keys' order in a hash table).
TEST_F(DiskCacheTest, TwoRecordsForOneContentFileKeepTheFirstKey)
{
    for (const auto& [first, second] : {std::pair<std::string, std::string>{"a", "b"}, {"b", "a"}, {"zeta", "alpha"}})
    {
        SCOPED_TRACE(first + " then " + second);
        {
            auto cache = Make();
            cache->ClearFilesOnDispose = false;
            ASSERT_TRUE(Store(*cache, first, "hello"));
            cache->Save();
        }
        auto entries = Engine::ParseJson(ReadFile(dir.path() / "entrylookups.json"));
        auto files = Engine::ParseJson(ReadFile(dir.path() / "filelookups.json"));
        ASSERT_EQ(entries["$values"].size(), 1u);
        auto entry = entries["$values"][0];
        std::string value = entry["Value"].get<std::string>();
        value.replace(0, first.size(), second);
        entries["$values"].push_back({{"Key", second}, {"Value", value}});
        auto file = files["$values"][0];
        file["Key"] = second;
        files["$values"].push_back(file);
        WriteFile(dir.path() / "entrylookups.json", Engine::WriteJson(entries));
        WriteFile(dir.path() / "filelookups.json", Engine::WriteJson(files));

        auto cache = Make();
        cache->Load();
        EXPECT_TRUE(cache->ContainsKey(first));
        EXPECT_FALSE(cache->ContainsKey(second));
        EXPECT_EQ(Read(*cache, first), "hello");
        cache->Clear(true);
    }
}

// A lookup record whose file is not a content file (damage: the cache records only content
// files) is skipped: the key is not there, and removing it deletes nothing, not the lookup
// files, the journal, a store's temporary file or a file of the folder's owner.
TEST_F(DiskCacheTest, ARecordNamingAFileThatIsNotContentIsSkipped)
{
    const std::string temporary = "0f8fad5b-d9cb-469f-a165-70867728950e";
    // The file named, and whether it is still there after Load (the cache itself drops its
    // journal once folded in, and a store's leftover temporary file).
    const std::pair<std::string, bool> cases[] = {{"filelookups.json", true},  {"entrylookups.json", true},
                                                  {"cache_version.txt", true}, {"sub/filelookups.json", true},
                                                  {"cachejournal.log", false}, {temporary, false}};
    for (const auto& [name, kept] : cases)
    {
        SCOPED_TRACE(name);
        {
            auto cache = Make();
            cache->ClearFilesOnDispose = false;
            ASSERT_TRUE(Store(*cache, "a", "hello"));
            cache->Save();
        }
        const fs::path named = dir.path() / fs::path(name).filename();
        if (!fs::exists(named))
            WriteFile(named, "not the cache's");
        auto entries = Engine::ParseJson(ReadFile(dir.path() / "entrylookups.json"));
        auto files = Engine::ParseJson(ReadFile(dir.path() / "filelookups.json"));
        auto file = files["$values"][0];
        file["Key"] = "f";
        file["Value"] = name;
        files["$values"].push_back(file);
        WriteFile(dir.path() / "filelookups.json", Engine::WriteJson(files));
        const auto length = fs::file_size(named);
        entries["$values"].push_back({{"Key", "f"}, {"Value", "f|" + std::to_string(length) + "|0|0|1"}});
        WriteFile(dir.path() / "entrylookups.json", Engine::WriteJson(entries));

        auto cache = Make();
        cache->ClearFilesOnDispose = false;
        cache->Load();
        EXPECT_FALSE(cache->ContainsKey("f"));
        cache->Remove("f");
        if (kept)
        {
            EXPECT_TRUE(fs::exists(named));
        }
        EXPECT_EQ(Read(*cache, "a"), "hello");
        cache->Clear(true);
        cache.reset();
        fs::remove(named);
    }
}

// The journal read over saved lookup files: a removed key stays removed (its file is deleted), a
// key removed and put again has its new bytes, a new key is there, and the kept keys' files stay.
TEST_F(DiskCacheTest, AJournalsRemovalsAndPutsAgainOverSavedLookupFiles)
{
    auto first = Make();
    first->ClearFilesOnDispose = false;
    ASSERT_TRUE(Store(*first, "kept", "hello"));
    ASSERT_TRUE(Store(*first, "removed", "bytes to remove"));
    ASSERT_TRUE(Store(*first, "again", "first bytes"));
    first->Save();
    // From here on the lookup files are never rewritten: what follows is in the journal only.
    Engine::File::SetBeforeReplaceHookForTests(
        [](const fs::path& path)
        {
            if (path.filename() == "entrylookups.json" || path.filename() == "filelookups.json")
                throw std::runtime_error("no save");
        });
    first->Remove("removed");
    first->Remove("again");
    ASSERT_TRUE(Store(*first, "again", "second bytes"));
    ASSERT_TRUE(Store(*first, "new", "new bytes"));
    ASSERT_TRUE(fs::exists(dir.path() / "cachejournal.log"));

    auto second = std::make_unique<Cache>(dir.path(), std::make_shared<LruCachePolicy<std::string>>(), 1000);
    second->ClearFilesOnDispose = false;
    second->Load();
    Engine::File::SetBeforeReplaceHookForTests(nullptr);
    EXPECT_EQ(second->Count(), 3u);
    EXPECT_FALSE(second->ContainsKey("removed"));
    EXPECT_EQ(Read(*second, "kept"), "hello");
    EXPECT_EQ(Read(*second, "again"), "second bytes");
    EXPECT_EQ(Read(*second, "new"), "new bytes");
    EXPECT_EQ(ContentFiles().size(), 3u);
    EXPECT_EQ(logs.Count("without a content file"), 0) << "a removal the journal holds is no missing file";
}

TEST_F(DiskCacheTest, ReadsAreSavedDebouncedNotOnEveryRead)
{
    auto cache = SavedWithADebounceOf50Ms();
    const std::string saved = ReadFile(dir.path() / "entrylookups.json");
    for (int i = 0; i < 5; ++i)
        Read(*cache, "k");
    EXPECT_EQ(ReadFile(dir.path() / "entrylookups.json"), saved);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ReadFile(dir.path() / "entrylookups.json") == saved && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_NE(ReadFile(dir.path() / "entrylookups.json").find("k|5|0|5|"), std::string::npos);
}

// Reads that never pause for the debounce interval are still saved within about that interval
// of the first of them.
TEST_F(DiskCacheTest, ReadsWithoutAPauseAreSavedAllTheSame)
{
    auto cache = SavedWithADebounceOf50Ms();
    const std::string saved = ReadFile(dir.path() / "entrylookups.json");
    bool savedWhileReading = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!savedWhileReading && std::chrono::steady_clock::now() < end)
    {
        Read(*cache, "k");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        savedWhileReading = ReadFile(dir.path() / "entrylookups.json") != saved;
    }
    EXPECT_TRUE(savedWhileReading);
}

// A journal past its fold length is folded into the lookup files at once, not after the debounce.
TEST_F(DiskCacheTest, ALongJournalIsFoldedWithoutWaitingForTheDebounce)
{
    auto cache = Make(100'000);
    cache->MaxLookupFileBytes = 40'000;  // folded past a quarter of it
    cache->SaveDebounceTicks = Engine::TimeSpan::TicksPerHour;
    const fs::path journal = dir.path() / Detail::JournalFileName;
    for (int i = 0; i < 90; ++i)
        ASSERT_TRUE(Store(*cache, "http://host/asset/" + std::to_string(i), "bytes " + std::to_string(i)));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (fs::exists(journal) && fs::file_size(journal) > 10'000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(!fs::exists(journal) || fs::file_size(journal) <= 10'000);
    EXPECT_TRUE(fs::exists(dir.path() / "entrylookups.json"));
}

// A Load while a store is copying its bytes leaves the store's temporary file alone: the store
// goes on and succeeds.
TEST_F(DiskCacheTest, ALoadDuringAStoreLeavesItsTemporaryFile)
{
    auto cache = Make();
    ASSERT_TRUE(Store(*cache, "saved", "hello"));
    cache->Save();  // lookup files to load, so the Load sweeps the folder
    bool loaded = false;
    cache->SetFaultHookForTests(
        [&](const std::string& point)
        {
            if (point == "content-written" && !std::exchange(loaded, true))
                cache->Load();
        });
    EXPECT_TRUE(Store(*cache, "new", "new bytes"));
    cache->SetFaultHookForTests(nullptr);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(Read(*cache, "new"), "new bytes");
    EXPECT_EQ(Read(*cache, "saved"), "hello");
}

// A clear with the files while a store is copying its bytes leaves the store's temporary file, as
// a Load does: the store, begun before the clear and filed after it, succeeds and is read back
// after a restart, instead of failing on the vanished file. The rest of the folder is emptied.
TEST_F(DiskCacheTest, AClearWithTheFilesDuringAStoreLeavesItsTemporaryFile)
{
    for (const bool async : {false, true})
    {
        SCOPED_TRACE(async ? "asynchronous store" : "store");
        auto cache = Make();
        cache->ClearFilesOnDispose = false;
        ASSERT_TRUE(Store(*cache, "old", "hello"));
        cache->Save();
        bool cleared = false;
        cache->SetFaultHookForTests(
            [&](const std::string& point)
            {
                if (point == "content-written" && !std::exchange(cleared, true))
                    cache->Clear(true);
            });
        std::istringstream value("new bytes");
        bool stored = false;
        EXPECT_NO_THROW(stored = async ? cache->TrySetValueAsync("new", value).Result()
                                       : cache->TrySetValue("new", value));
        cache->SetFaultHookForTests(nullptr);
        EXPECT_TRUE(cleared);
        EXPECT_TRUE(stored);
        EXPECT_FALSE(cache->ContainsKey("old"));
        EXPECT_EQ(Read(*cache, "new"), "new bytes");
        cache.reset();

        auto again = Make();
        again->Load();
        EXPECT_FALSE(again->ContainsKey("old"));
        EXPECT_EQ(Read(*again, "new"), "new bytes");
        EXPECT_EQ(ContentFiles().size(), 1u);
        again->Clear(true);
    }
}

namespace
{
// Fails its first pass, then evicts everything; counts its calls.
struct FlakyPolicy : ICachePolicy<std::string>
{
    EntryList<std::string> GetExpiredEntries(const EntryList<std::string>& entries, std::uint64_t) override
    {
        if (calls.fetch_add(1) == 0)
            throw std::runtime_error("first pass fails");
        return entries;
    }
    std::atomic<int> calls{0};
};
}  // namespace

TEST_F(DiskCacheTest, TheEvictionLoopLogsAFailedPassAndGoesOn)
{
    auto policy = std::make_shared<FlakyPolicy>();
    Cache cache(dir.path(), policy, 1000, Engine::TimeSpan::FromMilliseconds(10));
    std::istringstream in("hello");
    policy->calls = 1;  // the store's own pass evicts at once...
    ASSERT_TRUE(cache.TrySetValue("k", in));
    EXPECT_FALSE(cache.ContainsKey("k"));
    policy->calls = 0;  // ...then the loop's first pass fails, and a later one works
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (policy->calls.load() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(policy->calls.load(), 3);
    bool logged = false;
    for (const auto& w : logs.Warnings())
        logged = logged || w.find("first pass fails") != std::string::npos;
    EXPECT_TRUE(logged);

    cache.Dispose();
    const int after = policy->calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(policy->calls.load(), after);  // no pass after Dispose
}

TEST_F(DiskCacheTest, AStoreWhosePassFailsIsKeptAndRaisesItsEvent)
{
    {
        auto policy = std::make_shared<FlakyPolicy>();
        Cache cache(dir.path(), policy, 1000);
        events.Attach(cache);
        std::istringstream in("hello");
        EXPECT_THROW(cache.TrySetValue("k", in), std::runtime_error);  // the pass's own error
        EXPECT_TRUE(cache.ContainsKey("k"));
        EXPECT_EQ(events.log, std::vector<std::string>{"added k"});
    }
    Cache restarted(dir.path(), std::make_shared<LruCachePolicy<std::string>>(), 1000);
    restarted.Load();
    EXPECT_EQ(Read(restarted, "k"), "hello");
}

TEST_F(DiskCacheTest, CapacityIsAtLeastOneByte)
{
    auto cache = Make(100);
    ASSERT_TRUE(Store(*cache, "k", "hello"));
    EXPECT_THROW(cache->SetMaximumCapacity(0), ArgumentOutOfRangeException);
    EXPECT_EQ(cache->MaximumStorageCapacity(), 100u);
    EXPECT_TRUE(cache->ContainsKey("k"));
    cache->SetMaximumCapacity(3);
    EXPECT_FALSE(cache->ContainsKey("k"));
}

TEST_F(DiskCacheTest, ClearWaitsBoundedForAFileInUse)
{
    auto cache = Make();
    events.Attach(*cache);
    ASSERT_TRUE(Store(*cache, "held", "hello"));
    ASSERT_TRUE(Store(*cache, "free", "other"));
    fs::create_directories(dir.path() / "bundles" / "x");
    cache->ClearLockedFileTimeoutTicks = 100 * 10'000;  // 100 ms
    auto reader = cache->GetValue("held");
    const auto start = std::chrono::steady_clock::now();
    cache->Clear(true);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(cache->Count(), 0u);
    EXPECT_TRUE(dir.Files().empty());
    EXPECT_FALSE(fs::exists(dir.path() / "bundles"));
    EXPECT_EQ(events.log.size(), 4u);  // two added, two removed
    EXPECT_FALSE(logs.Warnings().empty());
    EXPECT_EQ(reader.ReadToEnd().size(), 5u);  // the reader still reads its file
}

TEST_F(DiskCacheTest, ClearWithoutFilesKeepsThemForTheNextLoad)
{
    auto cache = Make();
    events.Attach(*cache);
    ASSERT_TRUE(Store(*cache, "a", "hello"));
    ASSERT_TRUE(Store(*cache, "b", "other"));
    cache->Save();
    cache->ClearAsync(false).Result();
    EXPECT_EQ(cache->Count(), 0u);
    EXPECT_EQ(ContentFiles().size(), 2u);
    std::sort(events.log.begin(), events.log.end());
    EXPECT_EQ(events.log, (std::vector<std::string>{"added a", "added b", "removed a", "removed b"}));
    cache->Load();
    EXPECT_TRUE(cache->ContainsKey("a"));
}

// After a clear without files the lookup files still list the entries, whatever was left
// unsaved before it: a restart's Load brings them back with their files (the disposal's save
// wrote the emptied tables when anything was unsaved, and that Load deleted the files).
TEST_F(DiskCacheTest, ClearWithoutFilesThenARestartBringsTheEntriesBack)
{
    struct Row
    {
        const char* title;
        std::function<void(Cache&)> beforeClear;
        std::set<std::string> back;
    };
    const std::vector<Row> rows{
        {"nothing unsaved", [](Cache&) {}, {"a", "b"}},
        {"a read since the save", [](Cache& c) { c.GetValue("a").ReadToEnd(); }, {"a", "b"}},
        {"a store since the save", [](Cache& c) { ASSERT_TRUE(Store(c, "c", "third")); }, {"a", "b", "c"}},
        // The clear's own save evicts the long key (the least recently used, which alone makes the
        // lookup files too long), and a handler of that eviction reads a: a change after the save.
        {"a read by a handler of the save's own eviction",
         [](Cache& c)
         {
             ASSERT_TRUE(Store(c, "long-" + std::string(150, 'k'), std::string(10000, 'x')));
             c.GetValue("a").ReadToEnd();
             c.GetValue("b").ReadToEnd();
             c.MaxLookupFileBytes = 400;
             c.EntryRemoved.Add(
                 [](Cache& cache, const Cache::EntryView& e)
                 {
                     if (e->Key().size() > 100 && cache.ContainsKey("a"))
                         cache.GetValue("a").ReadToEnd();
                 });
         },
         {"a", "b"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.title);
        {
            auto cache = Make(100000);
            ASSERT_TRUE(Store(*cache, "a", "hello"));
            ASSERT_TRUE(Store(*cache, "b", "other"));
            cache->Save();
            row.beforeClear(*cache);
            cache->Clear(false);
            EXPECT_EQ(cache->Count(), 0u);
        }
        auto reopened = Make(100000);
        reopened->Load();
        std::set<std::string> keys;
        for (const auto& [k, e] : reopened->EntryLookup())
            keys.insert(k);
        EXPECT_EQ(keys, row.back);
        EXPECT_EQ(ContentFiles().size(), row.back.size());
        EXPECT_EQ(Read(*reopened, "a"), "hello");
        reopened->Clear(true);
    }
}

TEST_F(DiskCacheTest, NonPersistentCachesEmptyTheirFolder)
{
    WriteFile(dir.path() / "old.bin", "x");
    fs::create_directories(dir.path() / "sub");
    {
        auto cache = Make(1000, false);
        EXPECT_TRUE(dir.Files().empty());
        EXPECT_FALSE(fs::exists(dir.path() / "sub"));
        ASSERT_TRUE(Store(*cache, "k", "hello"));
    }
    EXPECT_TRUE(dir.Files().empty());
}

TEST_F(DiskCacheTest, UseAfterDisposeIsAClearError)
{
    auto cache = Make();
    cache->Dispose();
    cache->Dispose();
    std::istringstream in("hello");
    EXPECT_THROW(cache->ContainsKey("k"), ObjectDisposedException);
    EXPECT_THROW(cache->TrySetValue("k", in), ObjectDisposedException);
    EXPECT_THROW(cache->GetValueAsync("k"), ObjectDisposedException);
    try
    {
        cache->Save();
    }
    catch (const ObjectDisposedException& e)
    {
        EXPECT_STREQ(e.what(), "Cannot access a disposed object. Object name: 'DiskCache'.");
    }
}

TEST_F(DiskCacheTest, ConstructorAndPathChecks)
{
    auto lru = std::make_shared<LruCachePolicy<std::string>>();
    struct Case
    {
        std::function<void()> make;
        std::string param;
        std::string message;
    };
    const Case cases[] = {
        {[&] { Cache(" ", lru, 10); }, "directoryPath", ""},
        {[&] { Cache(dir.path(), lru, 0); }, "storageCapacity", "The storage capacity must be at least 1 byte. Given: 0"},
        {[&] { Cache(dir.path(), lru, 10, Engine::TimeSpan::FromSeconds(-2)); }, "pollingInterval",
         "The polling time interval must be a non-negative and non-zero timespan. Given: -00:00:02"},
        {[&] { Cache(dir.path(), nullptr, 10); }, "cachePolicy", ""},
    };
    for (const auto& c : cases)
    {
        try
        {
            c.make();
            ADD_FAILURE() << c.param;
        }
        catch (const Engine::ArgumentException& e)
        {
            EXPECT_EQ(e.ParamName(), c.param);
            if (!c.message.empty())
            {
                EXPECT_EQ(e.what(), c.message);
            }
        }
    }
    const auto missing = dir.path() / "missing";
    try
    {
        Cache(missing, lru, 10);
        FAIL();
    }
    catch (const DirectoryNotFoundException& e)
    {
        EXPECT_EQ(std::string(e.what()),
                  "The cache directory does not exist. The directory at '" + missing.string() + "' must be present.");
    }

    Cache cache(dir.path(), lru, 10);
    EXPECT_EQ(cache.PollingInterval(), Engine::TimeSpan::FromMinutes(1));
    EXPECT_EQ(cache.GetPath(kHelloDigest, -1).filename().string(), kHelloDigest);
    EXPECT_EQ(cache.GetPath(kHelloDigest, 12).filename().string(), kHelloDigest + "012");
    EXPECT_EQ(cache.GetPath(kHelloDigest, 1234).filename().string(), kHelloDigest + "1234");
    EXPECT_EQ(cache.GetPath(kHelloDigest, -5).filename().string(), kHelloDigest + "-005");
    EXPECT_THROW(cache.GetPath("", 0), Engine::ArgumentNullException);
    EXPECT_THROW(cache.GetPath("ABC", 0), Engine::ArgumentException);
    EXPECT_THROW(cache.GetPath(std::string(63, 'A') + "G", 0), Engine::ArgumentException);
}

TEST_F(DiskCacheTest, TasksCanBeAwaitedFromAnyThread)
{
    auto cache = Make();
    std::istringstream in("hello");
    EXPECT_TRUE(cache->TrySetValueAsync("k", in).Result());
    EXPECT_TRUE(cache->ContainsKeyAsync("k").Result());
    auto found = cache->TryGetValueAsync("k").Result();
    ASSERT_TRUE(found.first);
    EXPECT_EQ(found.second->ReadToEnd().size(), 5u);
    EXPECT_EQ(cache->GetValueAsync("k").Result()->ReadToEnd().size(), 5u);
    EXPECT_FALSE(cache->TryGetValueAsync("none").Result().first);
    std::istringstream big(Bytes(2000));
    EXPECT_THROW(cache->SetValueAsync("big", big).Result(), Engine::ArgumentException);

    // Several threads store and read at once.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 20; ++i)
                {
                    const std::string key = "t" + std::to_string(t) + "-" + std::to_string(i);
                    std::istringstream value(key + "-value");
                    EXPECT_TRUE(cache->TrySetValue(key, value));
                    EXPECT_EQ(Read(*cache, key), key + "-value");
                }
            });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(cache->Count(), 81u);
}

TEST_F(DiskCacheTest, StoresReadsRemovalsAndTimedPassesAtOnce)
{
    // A small capacity and a 1 ms polling interval keep evictions and timed passes running while
    // four threads store, read and remove.
    Cache cache(dir.path(), std::make_shared<LruCachePolicy<std::string>>(), 2000, Engine::TimeSpan::FromMilliseconds(1));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 60; ++i)
                {
                    const std::string key = "k" + std::to_string((t * 7 + i) % 25);
                    try
                    {
                        std::istringstream value(Bytes(100 + i, static_cast<char>('a' + t)));
                        cache.TrySetValueAsync(key, value).Result();
                        if (auto stream = cache.TryGetValue(key))
                            stream->ReadToEnd();
                        if (i % 5 == 0)
                            cache.Remove(key);
                    }
                    catch (const Engine::FileNotFoundException&)
                    {
                        // evicted between the test and the open: the entry is dropped, as designed
                    }
                    catch (const std::exception& e)
                    {
                        ADD_FAILURE() << e.what();
                        ++failures;
                    }
                }
            });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_LE(cache.TotalSize(), 2000u);
    // Every entry left has its file, and every content file belongs to an entry.
    std::size_t files = 0;
    for (const auto& f : dir.Files())
        files += f.size() >= 67 ? 1 : 0;
    EXPECT_EQ(files, cache.Count());
    for (const auto& [key, entry] : cache.EntryLookup())
        EXPECT_TRUE(fs::exists(cache.GetFullFilePath(key))) << key;
}

// A value stream that hands out its bytes and then, before it reports their end, waits until
// released.
class GatedBytes : public std::streambuf
{
public:
    explicit GatedBytes(std::string bytes) : _bytes(std::move(bytes))
    {
        setg(_bytes.data(), _bytes.data(), _bytes.data() + _bytes.size());
    }
    std::promise<void> atEnd;
    std::shared_future<void> release;

protected:
    int_type underflow() override
    {
        if (!_signalled)
        {
            _signalled = true;
            atEnd.set_value();
            release.wait();
        }
        return traits_type::eof();
    }

private:
    std::string _bytes;
    bool _signalled = false;
};

// A verified read hashes the file it opened outside the cache's lock and drops the entry when
// the bytes do not match. A store of the key's right bytes that ends meanwhile writes the
// file whole again under the same name: it was reported done and stays, also after a reopen.
TEST_F(DiskCacheTest, AVerifiedReadOfADamagedFileKeepsAStoreThatRepairedItMeanwhile)
{
    Cache cache(dir.path(), std::make_shared<LruCachePolicy<std::string>>(), 100'000'000);
    const std::string key = "big";
    std::string good = Bytes(32 * 1024 * 1024, 'g');
    good[12345] = 'x';
    ASSERT_TRUE(Store(cache, key, good));
    const auto path = cache.GetFullFilePath(key);
    {
        std::string bad = good;
        bad[bad.size() / 2] ^= 1;
        WriteFile(path, bad);
    }

    // The repairing store takes in its value and waits at its end.
    GatedBytes gate(good);
    std::promise<void> release;
    gate.release = release.get_future().share();
    auto atEnd = gate.atEnd.get_future();
    std::atomic<bool> stored{false};
    std::thread storer(
        [&]
        {
            std::istream in(&gate);
            stored = cache.TrySetValue(key, in);
        });
    atEnd.wait();
    ::sync();  // so that the store's own sync of its file, once released, is short

    // The verified read opens the damaged file (an access is counted) and hashes it.
    std::atomic<bool> readDone{false};
    std::thread reader(
        [&]
        {
            try
            {
                (void)cache.TryGetVerifiedValue(key);
            }
            catch (const std::exception&)
            {
            }
            readDone = true;
        });
    for (;;)
    {
        const auto rows = cache.EntryLookup();
        const auto it = rows.find(key);
        if (it != rows.end() && it->second->AccessCount() > 0)
            break;
        std::this_thread::yield();
    }
    release.set_value();
    storer.join();
    const bool storedWhileReading = !readDone.load();
    reader.join();
    ASSERT_TRUE(stored.load());
    if (!storedWhileReading)
        GTEST_SKIP() << "the read ended before the store: the two did not overlap on this run";

    EXPECT_TRUE(cache.ContainsKey(key));
    EXPECT_TRUE(fs::exists(path));
    {
        auto stream = cache.TryGetVerifiedValue(key);
        ASSERT_TRUE(stream.has_value());
        const auto bytes = stream->ReadToEnd();
        EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == good);
    }
    cache.Dispose();
    Cache reopened(dir.path(), std::make_shared<LruCachePolicy<std::string>>(), 100'000'000);
    reopened.Load();
    EXPECT_TRUE(reopened.ContainsKey(key));
}

// A handler of an asynchronous store runs inside the store's task: disposing the cache from it
// does not wait for that task, and the store still reports its result.
TEST_F(DiskCacheTest, DisposeFromAHandlerOfAnAsynchronousStoreReturns)
{
    auto cache = std::make_shared<Cache>(dir.path(), std::make_shared<LruCachePolicy<std::string>>(), 10'000);
    cache->EntryAdded.Add([](Cache& c, const Cache::EntryView&) { c.Dispose(); });
    auto done = std::async(std::launch::async,
                           [cache]
                           {
                               std::istringstream in("hello");
                               return cache->TrySetValueAsync("k", in).Result();
                           });
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
    {
        // The task waits for itself and cannot be stopped: end the test process with the failure.
        std::fprintf(stderr, "Dispose from the store's handler did not return\n");
        std::_Exit(3);
    }
    EXPECT_TRUE(done.get());
    EXPECT_TRUE(cache->IsDisposed());
}

// A handler of the eviction loop that disposes the cache and goes on a while: the owner may
// destroy the cache as soon as it is disposed (the data disk cache does), and the destruction
// waits for the loop thread, which still runs the cache's code on its way out.
TEST_F(DiskCacheTest, ACacheDisposedFromItsLoopsHandlerCanBeDestroyedAtOnce)
{
    auto cache = std::make_unique<Cache>(dir.path(), std::make_shared<LruCachePolicy<std::string>>(), 10'000,
                                         Engine::TimeSpan::FromMilliseconds(20), nullptr, true);
    cache->ClearFilesOnDispose = false;
    const auto storing = std::this_thread::get_id();
    std::atomic<bool> handlerDone{false};
    cache->EntryRemoved.Add(
        [&](Cache& c, const Cache::EntryView&)
        {
            if (std::this_thread::get_id() == storing)
                return;
            c.Dispose();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            handlerDone = true;
        });
    ASSERT_TRUE(Store(*cache, "a", std::string(4000, 'a')));
    ASSERT_TRUE(Store(*cache, "b", std::string(4000, 'b')));
    {
        auto held = cache->GetValue("a");  // the least recently used, held: the store's pass skips it
        (void)cache->GetValue("b");
        ASSERT_TRUE(Store(*cache, "c", std::string(4000, 'c')));
        ASSERT_TRUE(cache->ContainsKey("a"));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!cache->IsDisposed() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(cache->IsDisposed());
    cache.reset();
    EXPECT_TRUE(handlerDone);
    // A loop thread left running would go on in the freed cache now (the sanitizers see it).
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

// As many asynchronous stores at once as the pool has workers, each with a handler (run on the
// worker) that waits for another task of the cache: every worker is then held by a waiting
// handler, so the tasks they wait for must not need a worker of their own.
TEST_F(DiskCacheTest, HandlersOnEveryWorkerMayWaitForTheCachesTasks)
{
    auto cache = Make(1'000'000);
    std::atomic<int> handled{0};
    cache->EntryAdded.Add(
        [&](Cache& c, const Cache::EntryView& e)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the stores overlap
            if (c.ContainsKeyAsync(e->Key()).Result())
                ++handled;
        });
    const int workers = Engine::ThreadPool::WorkerCount();
    std::vector<std::unique_ptr<std::istringstream>> values;
    std::vector<Engine::PoolTask<bool>> stores;
    for (int i = 0; i < workers; ++i)
    {
        values.push_back(std::make_unique<std::istringstream>("value " + std::to_string(i)));
        stores.push_back(cache->TrySetValueAsync("k" + std::to_string(i), *values.back()));
    }
    for (auto& store : stores)
        if (!store.Wait(10'000))
        {
            // Every worker waits for work none of them can run: nothing would end this process.
            ADD_FAILURE() << "the stores' handlers never finished";
            std::fflush(nullptr);
            std::_Exit(1);
        }
    for (auto& store : stores)
        EXPECT_TRUE(store.Result());
    EXPECT_EQ(handled.load(), workers);
}

// Keys come from downloaded content (addresses): the default comparer's hash takes the process's
// seed, so keys that share one value of the library's string hash (20,000 such addresses made a
// Load 4.5 s instead of 0.2 s, and a lookup 41 us) spread over the tables.
TEST(DiskCacheKeys, KeysOfOneLibraryHashSpreadUnderTheDefaultComparer)
{
    const auto keys = ZorvTesting::LibraryHashCollisions(400);
    const auto comparer = DefaultEqualityComparer<std::string>::Instance();
    std::set<size_t> library, ours;
    for (const std::string& key : keys)
    {
        library.insert(std::hash<std::string>{}(key));
        ours.insert(comparer->GetHashCode(key));
    }
    if (library.size() != 1)
        GTEST_SKIP() << "another library's string hash";
    EXPECT_EQ(ours.size(), keys.size());
}
