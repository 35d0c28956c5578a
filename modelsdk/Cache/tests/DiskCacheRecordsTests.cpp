// The disk cache's records against what is on disk: a store of a key's own bytes over a content
// file changed behind the cache's back, a content-file name given to a new key while an older
// record still names it, and a store that fails after its journal line was written whole.
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CacheTestSupport.h"
#include "LookupDocumentReference.h"
#include "engine/io/Digest.h"
#include "engine/io/File.h"
#include "engine/io/Json.h"
#include "modelsdk/Cache/DiskCache.h"

using namespace Plodd::DiskCache;
using namespace CacheTests;

namespace
{
using RecordsCache = DiskCache<std::string>;

bool Put(RecordsCache& c, const std::string& key, const std::string& bytes)
{
    std::istringstream in(bytes);
    return c.TrySetValue(key, in);
}

// The bytes read back, or "<error: ...>" / "<absent>".
std::string Get(RecordsCache& c, const std::string& key)
{
    try
    {
        auto s = c.TryGetValue(key);
        if (!s)
            return "<absent>";
        auto b = s->ReadToEnd();
        return std::string(b.begin(), b.end());
    }
    catch (const std::exception& e)
    {
        return std::string("<error: ") + e.what() + ">";
    }
}

std::string Digest(const std::string& bytes)
{
    return Detail::UpperHex(Engine::Sha256::Compute(std::string_view(bytes)));
}

// Clears the file layer's replace hook when it goes (a failed assertion leaves the test early).
struct ReplaceHookReset
{
    ~ReplaceHookReset() { Engine::File::SetBeforeReplaceHookForTests(nullptr); }
};

class DiskCacheRecordsTest : public ::testing::Test
{
protected:
    std::unique_ptr<RecordsCache> Make(const fs::path& folder, std::uint64_t capacity = 100000,
                                       std::optional<Engine::TimeSpan> interval = std::nullopt)
    {
        auto c = std::make_unique<RecordsCache>(folder, std::make_shared<LruCachePolicy<std::string>>(),
                                                capacity, interval);
        c->ClearFilesOnDispose = false;
        c->SaveDebounceTicks = 3600LL * Engine::TimeSpan::TicksPerSecond;  // no timed save
        return c;
    }

    VirtualClock clock;
    LogCapture logs;
    TempDir dir;
};
}  // namespace

// Storing a key's own bytes again over its content file, changed or cut on disk, stores them:
// the owner who notices a bad value (or downloads it again) repairs it.
TEST_F(DiskCacheRecordsTest, StoringTheSameBytesAgainOverADamagedFileRepairsIt)
{
    const struct
    {
        const char* name;
        void (*damage)(const fs::path&);
    } cases[] = {
        {"changed in place, same length", [](const fs::path& p) { WriteFile(p, "jello"); }},
        {"cut to 3 bytes", [](const fs::path& p) { fs::resize_file(p, 3); }},
        {"emptied", [](const fs::path& p) { fs::resize_file(p, 0); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir folder;
        auto cache = Make(folder.path());
        ASSERT_TRUE(Put(*cache, "k", "hello"));
        c.damage(cache->GetFullFilePath("k"));
        // The owner notices a bad value (or simply downloads again) and stores the right bytes.
        ASSERT_TRUE(Put(*cache, "k", "hello"));
        EXPECT_EQ(Get(*cache, "k"), "hello");
    }
}

// A content-file name given to a new key while an older record (the lookup files or an earlier
// journal line) still names it, with no line saying the older key left: at Load the journal's
// newer line keeps the file for the new key, whose store was reported done, and the older key
// stays out. Three ways to get there.
TEST_F(DiskCacheRecordsTest, AStoreKeepsItsContentFileWhenAnOlderRecordNamesIt)
{
    const std::string bytes = "same bytes";
    const std::string name = Digest(bytes) + "000";
    enum class Way
    {
        ClearWithoutFiles,         // Clear(false): the lookup files still list the old key
        RemovalNotJournalled,      // Remove whose "del" line could not be appended (disk full)
        FailedStoreLeftWholeLine,  // a store that failed with its line written but for the '\n'
    };
    for (const Way way : {Way::ClearWithoutFiles, Way::RemovalNotJournalled, Way::FailedStoreLeftWholeLine})
    {
        SCOPED_TRACE(static_cast<int>(way));
        TempDir folder;
        auto cache = Make(folder.path());
        switch (way)
        {
            case Way::ClearWithoutFiles:
                ASSERT_TRUE(Put(*cache, "old", bytes));
                cache->Save();
                cache->Clear(false);
                break;
            case Way::RemovalNotJournalled:
            {
                ASSERT_TRUE(Put(*cache, "old", bytes));
                cache->Save();  // lookup files name "old"; the journal is gone
                FileSizeLimit full(0);
                cache->Remove("old");  // file deleted, its "del" line could not be written (logged)
                break;
            }
            case Way::FailedStoreLeftWholeLine:
            {
                cache->Save();
                // The "put" line of the store below, as the cache writes it (virtual clock: age 0).
                const std::string entry =
                    "old|" + std::to_string(bytes.size()) + "|0|0|" + std::to_string(clock.UnixSeconds());
                const std::string line = Detail::JournalLine(Detail::JournalRecord{true, "old", entry, name});
                FileSizeLimit full(line.size() - 1);  // all of the line but its line break fits
                EXPECT_ANY_THROW(Put(*cache, "old", bytes));
                break;
            }
        }
        ASSERT_FALSE(cache->ContainsKey("old"));
        ASSERT_TRUE(Put(*cache, "new", bytes));  // reported stored (its journal line is synced)
        ASSERT_EQ(cache->GetFullFilePath("new").filename().string(), name);

        TempDir crashed;
        CopyAsACrashLeavesIt(folder.path(), crashed);
        auto next = Make(crashed.path());
        next->Load();
        EXPECT_EQ(Get(*next, "new"), bytes);
        EXPECT_FALSE(next->ContainsKey("old"));
    }
}

// The same without a crash: Clear(false), one store, then Load on the same cache.
TEST_F(DiskCacheRecordsTest, ClearWithoutFilesThenAStoreThenLoadKeepsTheStore)
{
    auto cache = Make(dir.path());
    ASSERT_TRUE(Put(*cache, "old", "same bytes"));
    cache->Save();
    cache->Clear(false);
    ASSERT_TRUE(Put(*cache, "new", "same bytes"));
    cache->Load();
    EXPECT_EQ(Get(*cache, "new"), "same bytes");
}

// A store that fails after its journal line was written whole (here the file-size limit cuts
// only the line break; a failing sync of the journal does the same) takes the line back: after
// a restart the key still holds its previous value and file.
TEST_F(DiskCacheRecordsTest, AFailedStoreWhoseLineWasWrittenKeepsThePreviousValueAfterARestart)
{
    auto cache = Make(dir.path());
    ASSERT_TRUE(Put(*cache, "k", "previous value"));
    cache->Save();  // the lookup files hold k; the journal is gone
    const std::string bytes = "new bytes";
    const std::string entry =
        "k|" + std::to_string(bytes.size()) + "|0|0|" + std::to_string(clock.UnixSeconds());
    const std::string line =
        Detail::JournalLine(Detail::JournalRecord{true, "k", entry, Digest(bytes) + "000"});
    {
        FileSizeLimit full(line.size() - 1);
        EXPECT_ANY_THROW(Put(*cache, "k", bytes));
    }
    EXPECT_EQ(Get(*cache, "k"), "previous value");  // the failed store changed nothing

    TempDir crashed;
    CopyAsACrashLeavesIt(dir.path(), crashed);
    auto next = Make(crashed.path());
    next->Load();
    EXPECT_EQ(Get(*next, "k"), "previous value");
    EXPECT_TRUE(fs::exists(crashed.path() / (Digest("previous value") + "000")));
}

// The first free index of a digest's content names, kept as the run of indexes held from 0 and
// the indexes freed below its end, is the lowest index not held, through any order of stores and
// removals (names of other digests and names that are not content names mixed in).
TEST(DiskCacheUsedNames, TheFirstFreeIndexIsTheLowestIndexNotHeld)
{
    std::mt19937 random(11);
    const std::string digests[] = {std::string(64, 'A'), std::string(64, 'B')};
    Detail::UsedNames names;
    std::set<int> held[2];
    for (int step = 0; step < 40000; ++step)
    {
        const int d = static_cast<int>(random() % 2);
        // Mostly near the front, where the runs and their gaps are.
        const int index = static_cast<int>(random() % 8 == 0 ? random() % 400 : random() % 40);
        const std::string name = Detail::ContentFileName(digests[d], index);
        switch (random() % 5)
        {
        case 0:
        case 1:
            names.insert(name);
            held[d].insert(index);
            break;
        case 2:
            names.erase(name);
            held[d].erase(index);
            break;
        case 3:
        {
            // A store at the first free index, as the cache makes one.
            const int free = names.FirstFreeIndex(digests[d]);
            names.insert(Detail::ContentFileName(digests[d], free));
            held[d].insert(free);
            break;
        }
        default:
            names.insert("not-a-content-name-" + std::to_string(index));
        }
        for (int k = 0; k < 2; ++k)
        {
            int lowest = 0;
            while (held[k].count(lowest) != 0)
                ++lowest;
            ASSERT_EQ(names.FirstFreeIndex(digests[k]), lowest) << "step " << step << ", digest " << k;
        }
    }
}

// Something that is not a file at a name only the cache writes (the lookup files, the journal, a
// content file) is removed at Load, with a warning: left there, every store failed (the journal),
// every save (a lookup file; the stores reported done were then lost once the journal outgrew what
// a start reads), or every store of those bytes (a content name). A link there goes, never what it
// points at.
TEST_F(DiskCacheRecordsTest, WhatIsNotAFileAtTheCachesOwnNamesGoesAtLoad)
{
    const std::string bytes = "hello";
    const std::string contentName = Digest(bytes) + "000";
    TempDir outside;
    WriteFile(outside.path() / "kept.txt", "outside");
    const struct
    {
        const char* title;
        std::string name;
        bool link;
    } cases[] = {
        {"a folder at the journal", Detail::JournalFileName, false},
        {"a folder at the entry lookup file", Detail::EntryLookupFileName, false},
        {"a folder at the file lookup file", Detail::FileLookupFileName, false},
        {"a folder at a content name", contentName, false},
        {"a link to a folder at a content name", contentName, true},
        {"a link to a folder at the journal", Detail::JournalFileName, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        TempDir folder;
        const auto at = folder.path() / c.name;
        if (c.link)
            fs::create_directory_symlink(outside.path(), at);
        else
        {
            fs::create_directories(at / "inner");
            WriteFile(at / "inner" / "file", "x");
        }
        logs.Clear();
        {
            auto cache = Make(folder.path(), 1ull << 30);
            cache->MaxLookupFileBytes = 64 * 1024;
            cache->Load();
            EXPECT_FALSE(fs::exists(fs::symlink_status(at)) && !fs::is_regular_file(fs::symlink_status(at)));
            // Past what folds the journal in (a quarter of the read bound): a save runs.
            for (int i = 0; i < 200; ++i)
                ASSERT_TRUE(Put(*cache, "key/" + std::to_string(i), "v" + std::to_string(i)));
            ASSERT_TRUE(Put(*cache, "a", bytes));
            cache->Save();
        }
        EXPECT_FALSE(logs.Warnings().empty());
        auto next = Make(folder.path(), 1ull << 30);
        next->MaxLookupFileBytes = 64 * 1024;
        next->Load();
        EXPECT_EQ(next->Count(), 201u);
        EXPECT_EQ(Get(*next, "a"), bytes);
        EXPECT_EQ(Get(*next, "key/199"), "v199");
        EXPECT_EQ(ReadFile(outside.path() / "kept.txt"), "outside");
    }
}

// A folder of the owner's whose name has a temporary file's form (a GUID) is in no store's way,
// as every store takes a new GUID: Load leaves it and what it holds, with or without records.
TEST_F(DiskCacheRecordsTest, AnOwnersFolderAtATemporaryFilesNameStaysAtLoad)
{
    for (const bool records : {false, true})
    {
        SCOPED_TRACE(records ? "with records" : "without records");
        TempDir folder;
        const auto owned = folder.path() / "7c9e6679-7425-40de-944b-e07fc1f90ae7";
        fs::create_directories(owned / "inner");
        WriteFile(owned / "inner" / "file", "the owner's");
        if (records)
        {
            auto first = Make(folder.path(), 1ull << 30);
            ASSERT_TRUE(Put(*first, "a", "hello"));
            first->Save();
        }
        auto cache = Make(folder.path(), 1ull << 30);
        cache->Load();
        EXPECT_EQ(ReadFile(owned / "inner" / "file"), "the owner's");
        if (records)
        {
            EXPECT_EQ(Get(*cache, "a"), "hello");
        }
    }
}

// Lookup files that cannot be written for as long as the cache runs (here a folder put at one
// of their names after Load) leave every change in the journal. Stores go on while the journal
// stays within what the next start reads; past that a store fails with an error instead of
// reporting a value the next start would set aside with the journal. Every store reported done
// and not removed is read back after a restart, and once the files can be written again stores
// go on.
TEST_F(DiskCacheRecordsTest, StoresFailRatherThanOutgrowTheJournalWhileSavesFail)
{
    constexpr std::uintmax_t bound = 16 * 1024;
    const auto blocker = dir.path() / Detail::EntryLookupFileName;
    // Long keys: a removal's line is about as long as its store's.
    const std::string assets = "http://host/" + std::string(200, 'a') + "/";
    std::vector<std::string> stored;
    // Stores until `count` were refused (or 300 tried); the keys reported stored are kept.
    auto storeUntilRefused = [&](RecordsCache& cache, const std::string& prefix, int count)
    {
        int refused = 0;
        for (int i = 0; i < 300 && refused < count; ++i)
        {
            const std::string key = prefix + std::to_string(i);
            try
            {
                ASSERT_TRUE(Put(cache, key, "value " + std::to_string(i)));
                stored.push_back(key);
            }
            catch (const Engine::IOException& e)
            {
                ++refused;
                EXPECT_NE(std::string(e.what()).find("journal"), std::string::npos) << e.what();
            }
        }
        EXPECT_EQ(refused, count);
        EXPECT_LE(fs::file_size(dir.path() / Detail::JournalFileName), bound);
    };
    {
        auto cache = Make(dir.path(), 1ull << 30);
        cache->MaxLookupFileBytes = bound;
        cache->Load();
        fs::create_directories(blocker / "inner");
        storeUntilRefused(*cache, assets, 5);
        EXPECT_GT(stored.size(), 12u);
        // Removals past what a start reads leave no line (their files are gone, so the next start
        // drops the keys' records all the same).
        while (stored.size() > 3)
        {
            cache->Remove(stored.front());
            stored.erase(stored.begin());
        }
        EXPECT_LE(fs::file_size(dir.path() / Detail::JournalFileName), bound);
        // A clear without the files leaves nothing marked to save: the store after it still folds
        // the journal in (and fails), rather than taking a save of nothing for a fold.
        cache->Clear(false);
        EXPECT_THROW(Put(*cache, "after the clear", "bytes"), Engine::IOException);
    }  // its last save fails too; the clear kept the entries for the next start
    auto next = Make(dir.path(), 1ull << 30);
    next->MaxLookupFileBytes = bound;
    next->Load();  // the folder at the lookup file's name goes
    EXPECT_FALSE(fs::exists(dir.path() / (std::string(Detail::JournalFileName) + ".damaged")));
    EXPECT_EQ(next->Count(), stored.size());
    for (const auto& key : stored)
        EXPECT_NE(Get(*next, key), "<absent>") << key;
    EXPECT_FALSE(next->ContainsKey(assets + "0"));

    // Writable again after stores were refused: the next store folds the journal in and is kept.
    fs::remove(blocker);
    fs::create_directories(blocker / "inner");
    storeUntilRefused(*next, "http://host/second/", 1);
    fs::remove_all(blocker);
    ASSERT_TRUE(Put(*next, "after", "after"));
    EXPECT_TRUE(fs::is_regular_file(blocker));
    EXPECT_EQ(Get(*next, "after"), "after");
}

// The same across a restart whose own save fails (the lookup files still cannot be replaced):
// the journal counts from what that start found in it, so the second run's stores stop where the
// first run's would have, and the start after both reads the journal whole.
TEST_F(DiskCacheRecordsTest, AStartWhoseSaveFailsCountsTheJournalItFound)
{
    constexpr std::uintmax_t bound = 16 * 1024;
    const std::string assets = "http://host/" + std::string(100, 'a') + "/";
    Engine::File::SetBeforeReplaceHookForTests(
        [](const fs::path& target)
        {
            if (target.filename() == Detail::EntryLookupFileName)
                throw std::runtime_error("the lookup file cannot be replaced");
        });
    const ReplaceHookReset hookReset;
    std::vector<std::string> stored;
    for (const std::string run : {"first/", "second/"})
    {
        auto cache = Make(dir.path(), 1ull << 30);
        cache->MaxLookupFileBytes = bound;
        cache->Load();
        for (int i = 0; i < 300; ++i)
        {
            try
            {
                ASSERT_TRUE(Put(*cache, assets + run + std::to_string(i), "value"));
                stored.push_back(assets + run + std::to_string(i));
            }
            catch (const Engine::IOException&)
            {
                break;
            }
        }
        EXPECT_LE(fs::file_size(dir.path() / Detail::JournalFileName), bound);
    }
    Engine::File::SetBeforeReplaceHookForTests(nullptr);
    auto next = Make(dir.path(), 1ull << 30);
    next->MaxLookupFileBytes = bound;
    next->Load();
    EXPECT_FALSE(fs::exists(dir.path() / (std::string(Detail::JournalFileName) + ".damaged")));
    EXPECT_EQ(next->Count(), stored.size());
}

// The journal changed from outside while a save writes the lookup files: deleted, cut after a
// line or inside one, or twice with a store between (what is left is older than the tables the
// save writes, and played again over them at a start it undid the later store of "k"), or
// replaced by a link to a file elsewhere (which the save's drop of the journal's head read as the
// journal). A store made meanwhile, every store before the save and the file outside are all
// kept through a crash.
TEST_F(DiskCacheRecordsTest, AJournalChangedFromOutsideDuringASaveLosesNoStore)
{
    TempDir outside;
    struct Case
    {
        const char* what;
        // Given the cache, its journal and the journal's length after the first store of "k",
        // changes the journal.
        std::function<void(RecordsCache&, const fs::path&, std::uintmax_t)> change;
        bool storeMeanwhile;
    };
    const std::string foreign = std::string(4096, '#') + "\n" + Detail::JournalLine({false, "saved", {}, {}});
    const Case cases[] = {
        {"deleted", [](RecordsCache&, const fs::path& journal, std::uintmax_t) { fs::remove(journal); }, true},
        {"cut after a line",
         [](RecordsCache&, const fs::path& journal, std::uintmax_t firstLine) { fs::resize_file(journal, firstLine); },
         true},
        {"cut inside a line",
         [](RecordsCache&, const fs::path& journal, std::uintmax_t firstLine)
         { fs::resize_file(journal, firstLine / 2); },
         true},
        {"cut twice, a store after each",
         [](RecordsCache& cache, const fs::path& journal, std::uintmax_t firstLine)
         {
             fs::resize_file(journal, firstLine);
             EXPECT_TRUE(Put(cache, "between", "between"));
             fs::resize_file(journal, firstLine + 10);  // a piece of that store's line left
         },
         true},
        {"replaced by a link to a file elsewhere",
         [&](RecordsCache&, const fs::path& journal, std::uintmax_t)
         {
             fs::remove(journal);
             fs::create_symlink(outside.path() / "foreign.log", journal);
         },
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir folder;
        WriteFile(outside.path() / "foreign.log", foreign);
        const fs::path journal = folder.path() / Detail::JournalFileName;
        auto cache = Make(folder.path());
        cache->Load();
        ASSERT_TRUE(Put(*cache, "saved", "saved value"));
        cache->Save();
        ASSERT_TRUE(Put(*cache, "k", "first value"));
        const auto firstLine = fs::file_size(journal);
        ASSERT_TRUE(Put(*cache, "k", "second value, with a longer line than the first"));
        bool once = true;
        Engine::File::SetBeforeReplaceHookForTests(
            [&](const fs::path&)
            {
                if (!std::exchange(once, false))
                    return;
                c.change(*cache, journal, firstLine);
                if (c.storeMeanwhile)
                {
                    EXPECT_TRUE(Put(*cache, "later", "later"));
                }
            });
        const ReplaceHookReset hookReset;
        cache->Save();
        Engine::File::SetBeforeReplaceHookForTests(nullptr);
        EXPECT_EQ(Get(*cache, "k"), "second value, with a longer line than the first");
        TempDir crashed;
        CopyAsACrashLeavesIt(folder.path(), crashed);
        auto next = Make(crashed.path());
        next->Load();
        EXPECT_EQ(Get(*next, "saved"), "saved value");
        EXPECT_EQ(Get(*next, "k"), "second value, with a longer line than the first");
        if (c.storeMeanwhile)
        {
            EXPECT_EQ(Get(*next, "later"), "later");
        }
        EXPECT_EQ(ReadFile(outside.path() / "foreign.log"), foreign);
    }
}

// The journal deleted or cut from outside between a store's look at its length and its append
// (while a save writes the lookup files): the line goes to the end the file has then, which the
// save's drop of the journal's head must not reach; where the cut left a piece of a line, the
// line is not lost glued to it.
TEST_F(DiskCacheRecordsTest, AJournalCutJustBeforeAnAppendKeepsThatStore)
{
    struct Case
    {
        const char* what;
        std::uintmax_t keep;  // what the cut leaves (0: the journal is deleted)
        bool storeAfter;
    };
    const Case cases[] = {
        {"deleted, then another store", 0, true},
        {"deleted, nothing after", 0, false},
        {"cut to a piece, then another store", 5, true},
        {"cut to a piece, nothing after", 5, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir folder;
        const fs::path journal = folder.path() / Detail::JournalFileName;
        auto cache = Make(folder.path());
        cache->Load();
        ASSERT_TRUE(Put(*cache, "saved", "saved value"));
        cache->Save();
        ASSERT_TRUE(Put(*cache, "a", std::string(50, 'a')));
        ASSERT_TRUE(Put(*cache, "b", std::string(50, 'b')));
        bool once = true;
        Engine::File::SetBeforeReplaceHookForTests(
            [&](const fs::path&)
            {
                if (!std::exchange(once, false))
                    return;
                bool armed = true;
                cache->SetFaultHookForTests(
                    [&](const std::string& point)
                    {
                        if (point != "journal-append" || !std::exchange(armed, false))
                            return;
                        if (c.keep == 0)
                            fs::remove(journal);
                        else
                            fs::resize_file(journal, c.keep);
                    });
                EXPECT_TRUE(Put(*cache, "x", "x value, stored after the cut"));
                cache->SetFaultHookForTests(nullptr);
                if (c.storeAfter)
                {
                    EXPECT_TRUE(Put(*cache, "y", "y value"));
                }
            });
        const ReplaceHookReset hookReset;
        cache->Save();
        Engine::File::SetBeforeReplaceHookForTests(nullptr);
        TempDir crashed;
        CopyAsACrashLeavesIt(folder.path(), crashed);
        auto next = Make(crashed.path());
        next->Load();
        EXPECT_EQ(Get(*next, "a"), std::string(50, 'a'));
        EXPECT_EQ(Get(*next, "x"), "x value, stored after the cut");
        if (c.storeAfter)
        {
            EXPECT_EQ(Get(*next, "y"), "y value");
        }
    }
}

// A store after the journal was cut inside its last line starts a line of its own: glued to the
// piece, it was not read back at a start.
TEST_F(DiskCacheRecordsTest, AStoreAfterTheJournalWasCutInsideALineIsKept)
{
    auto cache = Make(dir.path());
    cache->Load();
    ASSERT_TRUE(Put(*cache, "a", "a value"));
    const fs::path journal = dir.path() / Detail::JournalFileName;
    fs::resize_file(journal, fs::file_size(journal) / 2);
    ASSERT_TRUE(Put(*cache, "b", "b value"));
    TempDir crashed;
    CopyAsACrashLeavesIt(dir.path(), crashed);
    auto next = Make(crashed.path());
    next->Load();
    EXPECT_EQ(Get(*next, "b"), "b value");
}

// What something else puts at the cache's names while it runs is never read through, written
// through or waited on: a FIFO (whose open would wait for a writer, under the cache's lock), a
// link to a file outside the folder, a folder. At a content name the read finds the value
// missing and the thing goes, so the same bytes store again; at the journal's name the next store
// takes its place, and a restart has every store.
TEST_F(DiskCacheRecordsTest, WhatIsPutAtTheCachesNamesWhileItRunsIsNeitherFollowedNorWaitedOn)
{
    TempDir outside;
    const std::string secret = "bytes that live outside the cache";  // the stored value's size
    const std::string value = "bytes that live inside  the cache";
    ASSERT_EQ(secret.size(), value.size());
    enum class Kind
    {
        Fifo,
        Link,
        Folder,
        Socket
    };
    const struct
    {
        const char* title;
        Kind kind;
        bool journal;
    } cases[] = {
        {"a FIFO at a content name", Kind::Fifo, false},   {"a link at a content name", Kind::Link, false},
        {"a folder at a content name", Kind::Folder, false}, {"a FIFO at the journal", Kind::Fifo, true},
        {"a link at the journal", Kind::Link, true},       {"a folder at the journal", Kind::Folder, true},
        {"a socket at a content name", Kind::Socket, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        TempDir folder;
        WriteFile(outside.path() / "secret.txt", secret);
        {
            auto cache = Make(folder.path());
            cache->Load();
            ASSERT_TRUE(Put(*cache, "k", value));
            const fs::path at = c.journal ? folder.path() / Detail::JournalFileName : cache->GetFullFilePath("k");
            fs::remove(at);
            if (c.kind == Kind::Fifo)
                ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
            else if (c.kind == Kind::Link)
                fs::create_symlink(outside.path() / "secret.txt", at);
            else if (c.kind == Kind::Folder)
                fs::create_directories(at / "inner");
            else
            {
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                ASSERT_LT(at.string().size(), sizeof address.sun_path);
                std::strcpy(address.sun_path, at.c_str());
                const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
                ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
                ::close(socket);
            }
            if (!c.journal)
            {
                EXPECT_EQ(Get(*cache, "k").find(secret), std::string::npos);
                EXPECT_FALSE(cache->ContainsKey("k"));
                EXPECT_FALSE(fs::exists(fs::symlink_status(at)));
                ASSERT_TRUE(Put(*cache, "k", value));  // the same name again
            }
            ASSERT_TRUE(Put(*cache, "next", "next value"));
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at)));
            EXPECT_EQ(Get(*cache, "k"), value);
        }  // saved at the disposal
        EXPECT_EQ(ReadFile(outside.path() / "secret.txt"), secret);
        auto next = Make(folder.path());
        next->Load();
        EXPECT_EQ(Get(*next, "k"), value);
        EXPECT_EQ(Get(*next, "next"), "next value");
    }
}

// A removal of a key whose content name holds something else (a folder put there) removes the
// entry and the thing: nothing there could bring the key back.
TEST_F(DiskCacheRecordsTest, ARemovalOverAFolderAtItsContentNameRemovesTheEntry)
{
    auto cache = Make(dir.path());
    cache->Load();
    ASSERT_TRUE(Put(*cache, "k", "value"));
    const auto at = cache->GetFullFilePath("k");
    fs::remove(at);
    fs::create_directories(at / "inner");
    EXPECT_NO_THROW(cache->Remove("k"));
    EXPECT_FALSE(cache->ContainsKey("k"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(at)));
}

// The journal's cut-back after a failed line goes only to a regular file at the name: never
// through a link (to a file outside the folder), and never into a FIFO or a folder.
TEST(DiskCacheFiles, TheCutBackTruncatesOnlyARegularFile)
{
    TempDir folder;
    TempDir outside;
    const auto victim = outside.path() / "victim.txt";
    const auto at = folder.path() / "journal";
    WriteFile(at, "0123456789");
    EXPECT_TRUE(Detail::TruncateRegularFile(at, 4));
    EXPECT_EQ(ReadFile(at), "0123");
    EXPECT_TRUE(Detail::TruncateRegularFile(at, 4));
    // Found shorter than the length (cut by someone else meanwhile): not grown back with zeros.
    EXPECT_FALSE(Detail::TruncateRegularFile(at, 9));
    EXPECT_EQ(ReadFile(at), "0123");
    fs::remove(at);
    WriteFile(victim, "outside");
    fs::create_symlink(victim, at);
    EXPECT_FALSE(Detail::TruncateRegularFile(at, 0));
    EXPECT_EQ(ReadFile(victim), "outside");
    fs::remove(at);
    ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
    EXPECT_FALSE(Detail::TruncateRegularFile(at, 0));  // without waiting for a writer
    fs::remove(at);
    fs::create_directories(at);
    EXPECT_FALSE(Detail::TruncateRegularFile(at, 0));
}

// A clear with the files while something swaps the cache's folder and a link to another folder
// back and forth (one rename call each time): the clear deletes through the folder it holds
// locked, so the other folder is never emptied, whenever the swap falls.
TEST_F(DiskCacheRecordsTest, AClearWithTheFilesNeverEntersAFolderSwappedInMeanwhile)
{
    TempDir root;
    TempDir other;
    const fs::path folder = root.path() / "cache";
    const fs::path link = root.path() / "link";
    fs::create_directories(folder);
    fs::create_directory_symlink(other.path(), link);
    if (::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) != 0)
        GTEST_SKIP() << "the file system cannot exchange two names";
    ASSERT_EQ(::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE), 0);
    auto cache = Make(folder);
    cache->Load();
    std::atomic<bool> stop{false};
    std::thread swapper(
        [&]
        {
            while (!stop.load())
                ::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
        });
    WriteFile(other.path() / "kept.txt", "kept");
    int cleared = 0;
    for (int i = 0; i < 2000 && fs::exists(other.path() / "kept.txt"); ++i)
    {
        try
        {
            cache->Clear(true);
            ++cleared;
        }
        catch (const Engine::IOException&)
        {
            // the path named the other folder when the clear looked
        }
    }
    stop = true;
    swapper.join();
    EXPECT_TRUE(fs::exists(other.path() / "kept.txt"));
    EXPECT_GT(cleared, 0);
}

// A clear with the files over a deep tree of folders put in the cache's folder: the walk keeps
// its own stack (it recursed once a level, each level holding the path shown so far, so a tree
// of a few thousand levels took the thread's stack and memory growing with the depth squared).
// Run on a thread with a small stack.
TEST_F(DiskCacheRecordsTest, AClearWithTheFilesEmptiesADeepTreeOnASmallStack)
{
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    files.rlim_cur = files.rlim_max;  // the walk holds one descriptor a level
    ::setrlimit(RLIMIT_NOFILE, &files);
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    const int depth = static_cast<int>(std::min<rlim_t>(3000, files.rlim_cur > 300 ? files.rlim_cur - 200 : 0));
    if (depth < 500)
        GTEST_SKIP() << "too few open files allowed for a deep tree";
    auto cache = Make(dir.path());
    cache->Load();
    ASSERT_TRUE(Put(*cache, "k", "value"));
    // Made through descriptors: the tree's paths pass the longest a path may be.
    int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < depth && fd >= 0; ++i)
    {
        ASSERT_EQ(::mkdirat(fd, "level", 0755), 0);
        const int sub = ::openat(fd, "level", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = sub;
    }
    ASSERT_GE(fd, 0);
    ::close(fd);
    struct Run
    {
        RecordsCache* cache;
        bool threw = false;
    } run{cache.get()};
    pthread_attr_t attributes;
    ASSERT_EQ(::pthread_attr_init(&attributes), 0);
    ASSERT_EQ(::pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(::pthread_create(
                  &thread, &attributes,
                  [](void* p) -> void*
                  {
                      auto* r = static_cast<Run*>(p);
                      try
                      {
                          r->cache->Clear(true);
                      }
                      catch (...)
                      {
                          r->threw = true;
                      }
                      return nullptr;
                  },
                  &run),
              0);
    ::pthread_join(thread, nullptr);
    ::pthread_attr_destroy(&attributes);
    EXPECT_FALSE(run.threw);
    EXPECT_FALSE(fs::exists(dir.path() / "level"));
    EXPECT_FALSE(cache->ContainsKey("k"));
    EXPECT_TRUE(logs.Warnings().empty());
}

// A link put at a content name, to a file elsewhere that someone holds open, is not taken for a
// file of the cache's that a reader holds: a removal removes the entry and the link (it did
// nothing), eviction takes the entry (it never did), a clear with the files removes it at once
// (it waited for the file out of its time first).
TEST_F(DiskCacheRecordsTest, ALinkAtAContentNameToAHeldFileIsNotWaitedOn)
{
    TempDir outside;
    WriteFile(outside.path() / "held.txt", "held elsewhere");
    const Engine::ReadStream held(outside.path() / "held.txt");
    struct Case
    {
        const char* what;
        std::function<void(RecordsCache&)> run;
    };
    const Case cases[] = {
        {"a removal", [](RecordsCache& c) { c.Remove("k"); }},
        {"a clear with the files", [](RecordsCache& c) { c.Clear(true); }},
        {"eviction",
         [](RecordsCache& c)
         {
             ASSERT_TRUE(Put(c, "j", std::string(60, 'j')));  // past the capacity: "k" is the oldest
             c.ApplyCachePolicy();
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir folder;
        auto cache = Make(folder.path(), 100);
        cache->Load();
        // The clear once waited this long for the file the link names.
        cache->ClearLockedFileTimeoutTicks = 2 * Engine::TimeSpan::TicksPerSecond;
        ASSERT_TRUE(Put(*cache, "k", std::string(60, 'k')));
        const auto at = cache->GetFullFilePath("k");
        fs::remove(at);
        fs::create_symlink(outside.path() / "held.txt", at);
        EXPECT_NO_THROW(c.run(*cache));
        EXPECT_FALSE(cache->ContainsKey("k"));
        EXPECT_FALSE(fs::exists(fs::symlink_status(at)));
        EXPECT_EQ(ReadFile(outside.path() / "held.txt"), "held elsewhere");
    }
}

// A cache folder replaced while the cache runs (here by a link to another folder) is not emptied
// by a clear with the files: the path names another folder now.
TEST_F(DiskCacheRecordsTest, AClearWithTheFilesLeavesAFolderPutInTheCachesPlace)
{
    TempDir root;
    TempDir other;
    WriteFile(other.path() / "kept.txt", "kept");
    const fs::path folder = root.path() / "cache";
    fs::create_directories(folder);
    auto cache = Make(folder);
    cache->Load();
    ASSERT_TRUE(Put(*cache, "k", "value"));
    fs::rename(folder, root.path() / "moved");
    fs::create_directory_symlink(other.path(), folder);
    EXPECT_THROW(cache->Clear(true), Engine::IOException);
    EXPECT_EQ(ReadFile(other.path() / "kept.txt"), "kept");
}

// A removal whose deletion fails (the folder made read-only) throws and keeps the entry, which
// its file would bring back at the next start anyway. Run without root (a child drops to an
// unprivileged user), since root may delete in a read-only folder.
TEST_F(DiskCacheRecordsTest, ARemovalThatCannotDeleteItsFileFailsAndKeepsTheEntry)
{
    SKIP_IF_FORKED_CHILDREN_CANNOT_START_THREADS();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the folder to an unprivileged user";
    TempDir root;
    const fs::path folder = root.path() / "cache";
    fs::create_directories(folder);
    ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    constexpr int Unreachable = 77;
    const pid_t child = ::fork();
    if (child == 0)
    {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(Unreachable);
        int result = 0;
        try
        {
            auto cache = Make(folder);
            cache->Load();
            if (!Put(*cache, "k", "value"))
                ::_exit(10);
            const auto file = cache->GetFullFilePath("k");
            ::chmod(folder.c_str(), 0555);
            try
            {
                cache->Remove("k");
                result = 11;  // reported nothing
            }
            catch (const Engine::IOException&)
            {
            }
            if (result == 0 && (!cache->ContainsKey("k") || Get(*cache, "k") != "value" || !fs::exists(file)))
                result = 12;
            ::chmod(folder.c_str(), 0755);
            cache->Remove("k");
            if (result == 0 && (cache->ContainsKey("k") || fs::exists(file)))
                result = 13;
        }
        catch (...)
        {
            result = 14;
        }
        std::fflush(nullptr);
        ::_exit(result);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == Unreachable)
        GTEST_SKIP() << "no unprivileged user (65534)";
    // 11: the removal reported nothing; 12: the entry or its file went; 13: the removal after it
    // did not remove; 14: another error.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A link at a content name, to a file outside the folder with the size the row records, is not
// read as the key's value: the row is dropped at Load and the link deleted as a name no record
// keeps; the file it pointed at stays.
TEST_F(DiskCacheRecordsTest, ALinkAtAContentNameIsNotReadThrough)
{
    TempDir outside;
    const std::string secret = "bytes that live outside the cache";
    WriteFile(outside.path() / "secret.txt", secret);
    const std::string name = Digest(secret) + "000";
    {
        auto cache = Make(dir.path());
        ASSERT_TRUE(Put(*cache, "k", secret));
        cache->Save();
        ASSERT_EQ(cache->GetFullFilePath("k").filename().string(), name);
    }
    fs::remove(dir.path() / name);
    fs::create_symlink(outside.path() / "secret.txt", dir.path() / name);
    auto cache = Make(dir.path());
    cache->Load();
    EXPECT_FALSE(cache->ContainsKey("k"));
    EXPECT_EQ(Get(*cache, "k"), "<absent>");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / name)));
    EXPECT_EQ(ReadFile(outside.path() / "secret.txt"), secret);
}

// A lookup file larger than the JSON layer's own default bound (64 MiB) is read when the cache's
// read bound is set above it: the bound that the cache's saves keep to is the one its loads use.
TEST_F(DiskCacheRecordsTest, ALookupFileWithinARaisedReadBoundIsRead)
{
    const std::string big(65u * 1024u * 1024u, 'x');
    bool readable = false;
    std::size_t unreadable = 0;
    const auto records = Detail::ReadLookupDocument(
        Detail::WriteLookupDocument({{"small", "s"}, {"big", big}}, false), readable, unreadable);
    EXPECT_TRUE(readable);
    EXPECT_EQ(unreadable, 0u);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].key, "big");
    EXPECT_EQ(records[1].value.size(), big.size());
}

namespace
{
std::string RandomJsonValue(std::mt19937& random, int depth)
{
    switch (random() % (depth > 3 ? 4 : 7))
    {
    case 0: return "\"s" + std::to_string(random() % 5) + "\"";
    case 1: return std::to_string(static_cast<int>(random() % 100) - 50);
    case 2: return random() % 2 ? "null" : "true";
    case 3: return "\"\\u00e9\\\"\"";
    case 4:
    {
        std::string text = "[";
        for (int i = static_cast<int>(random() % 3); i > 0; --i)
            text += RandomJsonValue(random, depth + 1) + (i > 1 ? "," : "");
        return text + "]";
    }
    default:
    {
        static const char* names[] = {"Key", "Value", "$type", "$values", "x"};
        std::string text = "{";
        for (int i = static_cast<int>(random() % 4); i > 0; --i)
            text += std::string("\"") + names[random() % 5] + "\":" + RandomJsonValue(random, depth + 1) + (i > 1 ? "," : "");
        return text + "}";
    }
    }
}

// A record-like item: "Key" and "Value" each a string, another value, repeated or missing.
std::string RandomRecord(std::mt19937& random)
{
    std::vector<std::string> members;
    for (const char* name : {"$type", "Key", "Value", "Key", "Value", "other"})
        if (random() % 3 != 0 && (std::string(name) != "Key" || members.size() < 5))
        {
            const bool plain = random() % 4 != 0;
            members.push_back(std::string("\"") + name + "\":" +
                              (plain ? "\"" + std::string(name) + std::to_string(random() % 9) + "\""
                                     : RandomJsonValue(random, 2)));
        }
    std::shuffle(members.begin(), members.end(), random);
    std::string text = "{";
    for (std::size_t i = 0; i < members.size(); ++i)
        text += (i ? "," : "") + members[i];
    return text + "}";
}

std::string RandomLookupDocument(std::mt19937& random)
{
    auto list = [&]
    {
        std::string text = "[";
        for (int i = static_cast<int>(random() % 6); i > 0; --i)
            text += (random() % 5 == 0 ? RandomJsonValue(random, 1) : RandomRecord(random)) + (i > 1 ? "," : "");
        return text + "]";
    };
    std::string text;
    switch (random() % 5)
    {
    case 0: text = list(); break;
    case 1: text = RandomJsonValue(random, 0); break;
    default:
    {
        std::vector<std::string> members{"\"$type\":\"t\""};
        for (int i = 1 + static_cast<int>(random() % 2); i > 0; --i)
            members.push_back("\"$values\":" + (random() % 4 == 0 ? RandomJsonValue(random, 1) : list()));
        if (random() % 2)
            members.push_back("\"other\":" + list());
        std::shuffle(members.begin(), members.end(), random);
        text = "{";
        for (std::size_t i = 0; i < members.size(); ++i)
            text += (i ? "," : "") + members[i];
        text += "}";
    }
    }
    switch (random() % 10)
    {
    case 0: text = text.substr(0, random() % (text.size() + 1)); break;  // cut short
    case 1: text = "\xEF\xBB\xBF" + text; break;                          // a byte-order mark
    case 2: text += " x"; break;                                           // text after the value
    default: break;
    }
    return text;
}
}  // namespace

// The lookup files are read as their events come, keeping only the records (a document read whole
// first took some fifty times its size). On random documents (lists at the top or under one or two
// "$values", items that are no object, records with members repeated, missing or of another kind,
// cut short, with a byte-order mark or text after the value, nested past the bound) it reads what
// the document read whole says.
TEST(DiskCacheLookupFiles, ReadAsTheyComeTheyGiveWhatTheWholeDocumentSays)
{
    std::mt19937 random(5);
    std::size_t readableSeen = 0;
    std::size_t recordsSeen = 0;
    std::size_t unreadableSeen = 0;
    for (int round = 0; round < 20000; ++round)
    {
        const std::string text = RandomLookupDocument(random);
        bool wholeReadable = false;
        std::size_t wholeUnreadable = 0;
        const auto whole = ReadWhole(text, wholeReadable, wholeUnreadable);
        bool readable = false;
        std::size_t unreadable = 0;
        const auto records = Detail::ReadLookupDocument(text, readable, unreadable);
        ASSERT_EQ(readable, wholeReadable) << text;
        ASSERT_EQ(unreadable, wholeUnreadable) << text;
        ASSERT_EQ(records.size(), whole.size()) << text;
        for (std::size_t i = 0; i < records.size(); ++i)
        {
            ASSERT_EQ(records[i].key, whole[i].key) << text;
            ASSERT_EQ(records[i].value, whole[i].value) << text;
        }
        readableSeen += readable;
        recordsSeen += records.size();
        unreadableSeen += unreadable;
    }
    // The table reached every kind of answer.
    EXPECT_GT(readableSeen, 5000u);
    EXPECT_GT(recordsSeen, 5000u);
    EXPECT_GT(unreadableSeen, 5000u);

    // Nesting: at the JSON layer's bound read, one level past it unreadable.
    for (const int depth : {255, 256})
    {
        const std::string text = "[{\"Key\":\"k\",\"Value\":\"v\",\"x\":" + std::string(depth - 2, '[') +
                                 std::string(depth - 2, ']') + "}]";
        bool readable = false;
        std::size_t unreadable = 0;
        bool wholeReadable = false;
        std::size_t wholeUnreadable = 0;
        ReadWhole(text, wholeReadable, wholeUnreadable);
        Detail::ReadLookupDocument(text, readable, unreadable);
        EXPECT_EQ(readable, wholeReadable) << depth;
    }
    bool readable = false;
    std::size_t unreadable = 0;
    Detail::ReadLookupDocument("[" + std::string(300, '[') + std::string(300, ']') + "]", readable, unreadable);
    EXPECT_FALSE(readable);
}
