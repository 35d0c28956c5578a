#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CacheTestSupport.h"
#include "engine/core/ThreadPool.h"
#include "engine/io/Application.h"
#include "engine/io/FileStream.h"
#include "modelsdk/Cache/DataDiskCache.h"
#include "modelsdk/Cache/SpikeCache.h"
#include "testing/Unprivileged.h"

using namespace VEXO::ModelSDK;
using namespace CacheTests;

namespace
{
class DataDiskCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Engine::Application::SetPersistentDataPath(root.path());
        Prefs([](CachePreferences& p) { p.CacheVersion = "1.0.0"; });
    }
    void TearDown() override
    {
        DataDiskCache::DestroyInstance();
        DataDiskCache::SetCachePreferences(CachePreferences{});
    }
    static void Prefs(const std::function<void(CachePreferences&)>& change)
    {
        auto p = DataDiskCache::GetCachePreferences();
        change(p);
        DataDiskCache::SetCachePreferences(p);
    }
    static std::vector<std::uint8_t> B(const std::string& s) { return {s.begin(), s.end()}; }
    static void Restart()
    {
        DataDiskCache::DestroyInstance();
        DataDiskCache::Instance();
    }

    TempDir root;
    LogCapture logs;
};
}  // namespace

TEST(DataDiskCacheKeys, NormalisationTable)
{
    const std::pair<const char*, const char*> cases[] = {
        {"http://host/a\\b?x=1", "http://host/a\\b?x=1"},
        {"https://host/p", "https://host/p"},
        {"file:///data/x.png", "/data/x.png"},
        {"file:///C:/dir/x.png", "/C:/dir/x.png"},
        {"file:///./rel/x", "./rel/x"},
        {"file:///~/x", "~/x"},
        {"file:///a/file:///b", "/a/b"},
        {"C:\\dir\\x.png", "C:/dir/x.png"},
        {"file:///dir\\x", "/dir/x"},
        // Backslashes that make the scheme's "///": the same address as "file:///dir/x".
        {"file:\\\\\\dir\\x", "/dir/x"},
        {"file:/\\/a\\file:\\\\\\b", "/a/b"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
    {
        EXPECT_EQ(DataDiskCache::SanitizeCacheKey(in), out) << in;
        EXPECT_EQ(DataDiskCache::SanitizeCacheKey(out), out) << "normalising twice changes nothing: " << out;
    }
}

TEST_F(DataDiskCacheTest, AFirstRunCreatesTheFolderAndASecondRunKeepsEverything)
{
    auto cache = DataDiskCache::Instance();
    const auto folder = root.path() / "datacache";
    EXPECT_EQ(ReadFile(folder / "cache_version.txt"), "1.0.0");
    cache->SaveRawData("http://host/a", B("alpha"));
    cache->SaveRawData("C:\\local\\b", B("beta"));
    Restart();
    cache = DataDiskCache::Instance();
    EXPECT_EQ(cache->LoadRawBytes("http://host/a"), B("alpha"));
    EXPECT_EQ(cache->LoadRawBytes("C:/local/b"), B("beta"));
    EXPECT_TRUE(cache->Exists(std::vector<std::string>{"http://host/a", "C:\\local\\b"}));
    EXPECT_TRUE(cache->Exists(std::vector<std::string>{}));
    EXPECT_FALSE(cache->Exists(std::vector<std::string>{"http://host/a", "missing"}));
}

TEST_F(DataDiskCacheTest, ANewVersionWipesTheFolderAndAnUnchangedOneDoesNot)
{
    auto cache = DataDiskCache::Instance();
    cache->Ensure();
    cache->SaveRawData("http://host/a", B("alpha"));
    WriteFile(root.path() / "datacache" / "bundles" / "bundle.bin", "b");
    fs::create_directories(root.path() / "datacache" / "Images");

    Restart();
    EXPECT_FALSE(fs::exists(root.path() / "datacache" / "Images"));
    EXPECT_TRUE(DataDiskCache::Instance()->Exists("http://host/a"));

    Prefs([](CachePreferences& p) { p.CacheVersion = "2.0.0"; });
    Restart();
    EXPECT_FALSE(DataDiskCache::Instance()->Exists("http://host/a"));
    EXPECT_FALSE(fs::exists(root.path() / "datacache" / "bundles"));
    EXPECT_EQ(ReadFile(root.path() / "datacache" / "cache_version.txt"), "2.0.0");
}

// A cache of another version that another process runs in the folder is live: a start of this
// version waits for it, then fails as the folder is in use, and never empties the folder under it.
// Once that process lets go, the stale folder is emptied as at any start.
TEST_F(DataDiskCacheTest, AStaleFolderAnotherProcessHoldsIsWaitedForNotEmptied)
{
    DataDiskCache::Instance()->SaveRawData("http://host/a", B("alpha"));
    DataDiskCache::DestroyInstance();
    const auto folder = root.path() / "datacache";
    const auto names = [&folder]
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    const auto before = names();

    // A lock on its own open of the folder conflicts with the cache's as another process's does.
    auto held = Engine::FileLock::TryAcquire(folder);
    ASSERT_TRUE(held);
    Prefs([](CachePreferences& p) { p.CacheVersion = "2.0.0"; });
    try
    {
        const FolderLockWait shortWait(200);
        DataDiskCache::Instance();
        ADD_FAILURE() << "a start went on in a folder another process holds";
    }
    catch (const Engine::IOException& e)
    {
        EXPECT_NE(std::string(e.what()).find("is in use by another process"), std::string::npos) << e.what();
    }
    EXPECT_EQ(names(), before);
    EXPECT_EQ(ReadFile(folder / "cache_version.txt"), "1.0.0");

    held.reset();
    auto cache = DataDiskCache::Instance();
    EXPECT_FALSE(cache->Exists("http://host/a"));
    EXPECT_EQ(ReadFile(folder / "cache_version.txt"), "2.0.0");
    cache->SaveRawData("http://host/b", B("beta"));
    Restart();
    EXPECT_EQ(DataDiskCache::Instance()->LoadRawBytes("http://host/b"), B("beta"));
}

// A folder another process keeps holding is waited for once: while it is still held, the next
// asks (each asset's request asks on the main thread) fail at once instead of waiting it out
// again each; once it is let go, the next ask starts the cache, and the wait is back.
TEST_F(DataDiskCacheTest, AFolderAnotherProcessKeepsHoldingIsWaitedForOnlyOnce)
{
    DataDiskCache::Instance()->SaveRawData("http://host/a", B("alpha"));
    DataDiskCache::DestroyInstance();
    const auto folder = root.path() / "datacache";
    auto held = Engine::FileLock::TryAcquire(folder);
    ASSERT_TRUE(held);
    const FolderLockWait wait(3000);
    const auto failsAfter = []
    {
        const auto start = std::chrono::steady_clock::now();
        try
        {
            DataDiskCache::Instance();
            ADD_FAILURE() << "a start went on in a folder another process holds";
        }
        catch (const Engine::IOException& e)
        {
            EXPECT_NE(std::string(e.what()).find("is in use by another process"), std::string::npos)
                << e.what();
        }
        return std::chrono::steady_clock::now() - start;
    };
    EXPECT_GE(failsAfter(), std::chrono::milliseconds(2500));
    for (int i = 0; i < 2; ++i)
        EXPECT_LT(failsAfter(), std::chrono::milliseconds(1500));

    held.reset();
    EXPECT_EQ(DataDiskCache::Instance()->LoadRawBytes("http://host/a"), B("alpha"));
    DataDiskCache::DestroyInstance();
    held = Engine::FileLock::TryAcquire(folder);
    ASSERT_TRUE(held);
    EXPECT_GE(failsAfter(), std::chrono::milliseconds(2500));
}

// Whatever is named "Images" in the folder goes at the start, and only it: a link is unlinked (its
// target, outside the cache, is left as it is), a file is deleted, a real folder is deleted with
// its content. A link to a folder made every start fail ("Not a folder"), for ever.
TEST_F(DataDiskCacheTest, AnythingNamedImagesIsRemovedAtTheStartButNotWhatALinkPointsAt)
{
    DataDiskCache::Instance()->SaveRawData("http://host/a", B("alpha"));
    DataDiskCache::DestroyInstance();
    const auto images = root.path() / "datacache" / "Images";
    TempDir outside;
    fs::create_directories(outside.path() / "folder");
    WriteFile(outside.path() / "folder" / "keep.png", "png");
    WriteFile(outside.path() / "keep.txt", "text");

    struct Case
    {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a link to a folder", [&] { fs::create_directory_symlink(outside.path() / "folder", images); }},
        {"a link to a file", [&] { fs::create_symlink(outside.path() / "keep.txt", images); }},
        {"a dangling link", [&] { fs::create_symlink(outside.path() / "missing", images); }},
        {"a file", [&] { WriteFile(images, "stale"); }},
        {"a folder",
         [&]
         {
             fs::create_directories(images / "inner");
             WriteFile(images / "inner" / "old.png", "old");
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.make();
        EXPECT_NO_THROW(EXPECT_EQ(DataDiskCache::Instance()->LoadRawBytes("http://host/a"), B("alpha")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(images)));
        EXPECT_EQ(ReadFile(outside.path() / "folder" / "keep.png"), "png");
        EXPECT_EQ(ReadFile(outside.path() / "keep.txt"), "text");
        DataDiskCache::DestroyInstance();
        std::error_code ec;
        fs::remove_all(images, ec);  // a case that failed leaves nothing to the next
    }
}

// The cache's folder may be a link to a folder elsewhere, where the cache then lives. Anything
// else at its name, and a link to a folder whose cache is stale, made every start fail ("Not a
// folder", "Cannot create folder"), for ever: the name is unlinked now and a new folder made,
// and nothing the link named is touched (a stale cache is never deleted through a link, nor an
// "Images" folder in it, which the start removed before it looked at the link).
TEST_F(DataDiskCacheTest, ALinkOrAFileAtTheCacheFolderNeverStopsAStartNorLosesWhatItNames)
{
    const auto folder = root.path() / "datacache";
    enum class At
    {
        LinkToFolder,
        LinkToFile,
        DanglingLink,
        File
    };
    struct Case
    {
        const char* what;
        At at;
        const char* versionThere;  // of the cache in the folder a link names ("": no version file)
        bool keepsTheLink;
    };
    const Case cases[] = {
        {"a link to a folder with a current cache", At::LinkToFolder, "1.0.0", true},
        {"a link to a folder with a stale cache", At::LinkToFolder, "0.9.0", false},
        {"a link to a folder without a version file", At::LinkToFolder, "", false},
        {"a link to a file", At::LinkToFile, nullptr, false},
        {"a dangling link", At::DanglingLink, nullptr, false},
        {"a file", At::File, nullptr, false},
    };
    // Every name and file text under the folder outside, to show that nothing there changed.
    const auto listing = [](const fs::path& at)
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(at, ec))
            names.push_back(fs::relative(e.path(), at).string() + "=" +
                            (e.is_regular_file() ? ReadFile(e.path()) : std::string("/")));
        std::sort(names.begin(), names.end());
        return names;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir outside;
        switch (c.at)
        {
            case At::LinkToFolder:
            {
                // A cache made in a folder of its own, then moved out and linked to.
                Engine::Application::SetPersistentDataPath(outside.path());
                DataDiskCache::Instance()->SaveRawData("http://host/old", B("old"));
                DataDiskCache::DestroyInstance();
                Engine::Application::SetPersistentDataPath(root.path());
                fs::rename(outside.path() / "datacache", outside.path() / "cache");
                if (*c.versionThere)
                    WriteFile(outside.path() / "cache" / "cache_version.txt", c.versionThere);
                else
                    fs::remove(outside.path() / "cache" / "cache_version.txt");
                WriteFile(outside.path() / "cache" / "mine.txt", "mine");
                fs::create_directories(outside.path() / "cache" / "Images" / "album");
                WriteFile(outside.path() / "cache" / "Images" / "album" / "photo.png", "png");
                fs::create_directory_symlink(outside.path() / "cache", folder);
                break;
            }
            case At::LinkToFile:
                WriteFile(outside.path() / "keep.txt", "keep");
                fs::create_symlink(outside.path() / "keep.txt", folder);
                break;
            case At::DanglingLink:
                fs::create_symlink(outside.path() / "missing", folder);
                break;
            case At::File:
                WriteFile(folder, "not a folder");
                break;
        }
        const auto before = listing(outside.path());
        const auto warningsBefore = logs.Warnings().size();

        // Each case leaves nothing to the next, also one whose start fails.
        struct Cleanup
        {
            fs::path folder;
            ~Cleanup()
            {
                DataDiskCache::DestroyInstance();
                std::error_code ec;
                fs::remove(folder, ec);  // a link
                fs::remove_all(folder, ec);
            }
        } cleanup{folder};
        try
        {
            DataDiskCache::Instance()->SaveRawData("http://host/a", B("alpha"));
        }
        catch (const std::exception& e)
        {
            ADD_FAILURE() << "the start failed: " << e.what();
            continue;
        }
        Restart();
        EXPECT_EQ(DataDiskCache::Instance()->LoadRawBytes("http://host/a"), B("alpha"));
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(folder)), c.keepsTheLink);
        EXPECT_EQ(ReadFile(folder / "cache_version.txt"), "1.0.0");
        if (c.keepsTheLink)
        {
            // The folder it names is the cache's own: its "Images" goes, what is not the cache's stays.
            EXPECT_EQ(DataDiskCache::Instance()->LoadRawBytes("http://host/old"), B("old"));
            EXPECT_EQ(logs.Warnings().size(), warningsBefore);
            EXPECT_FALSE(fs::exists(outside.path() / "cache" / "Images"));
            EXPECT_EQ(ReadFile(outside.path() / "cache" / "mine.txt"), "mine");
        }
        else
        {
            EXPECT_FALSE(DataDiskCache::Instance()->Exists("http://host/old"));
            EXPECT_EQ(logs.Warnings().size(), warningsBefore + 1);
            EXPECT_EQ(listing(outside.path()), before);
        }
    }
}

// A cache folder that the process may not list (its permissions changed from outside) fails the
// start at once, with the reason: it was taken for a folder held by another process, so every
// start waited out the whole wait (10 s) and then blamed that process. Root ignores permission
// bits, so as root the start runs in a child that has given up root.
TEST_F(DataDiskCacheTest, AFolderThatCannotBeListedFailsTheStartAtOnceWithTheReason)
{
    const auto folder = root.path() / "datacache";
    ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
    for (const mode_t mode : {0300, 0100})
    {
        char shown[16];
        std::snprintf(shown, sizeof shown, "mode %03o", static_cast<unsigned>(mode));
        SCOPED_TRACE(shown);
        fs::create_directories(folder);
        WriteFile(folder / "cache_version.txt", "1.0.0");  // current: no wipe is tried
        ASSERT_EQ(::chmod((folder / "cache_version.txt").c_str(), 0644), 0);
        if (::geteuid() == 0)
        {
            ASSERT_EQ(::chown(folder.c_str(), ZorvTesting::UnprivilegedUser, ZorvTesting::UnprivilegedUser), 0);
        }
        ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
        // 0: failed at once naming the permission; 1: started; 2: blamed another process; 3: other.
        auto start = []() -> int
        {
            try
            {
                DataDiskCache::Instance();
                return 1;
            }
            catch (const std::exception& e)
            {
                const std::string_view text = e.what();
                if (text.find("in use by another process") != std::string_view::npos)
                    return 2;
                return text.find("ermission denied") != std::string_view::npos ? 0 : 3;
            }
        };
        const int result = ZorvTesting::RunUnprivileged(start);
        ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
        fs::remove_all(folder);
        if (result == ZorvTesting::NoUnprivilegedUser)
            GTEST_SKIP() << "no unprivileged user to run as";
        EXPECT_EQ(result, 0);
    }
}

// What an emptying cannot delete: a cache folder of the user the start runs as, holding a folder
// ("bundles") that the user may not change, with a file in it. Returns the file.
static fs::path PutAFolderTheStartCannotEmpty(const fs::path& root, const fs::path& folder)
{
    EXPECT_EQ(::chmod(root.c_str(), 0755), 0);
    const auto kept = folder / "bundles" / "bundle.bin";
    fs::create_directories(kept.parent_path());
    WriteFile(kept, "old");
    EXPECT_EQ(::chmod((folder / "bundles").c_str(), 0555), 0);
    if (::geteuid() == 0)
    {
        EXPECT_EQ(::chown(folder.c_str(), ZorvTesting::UnprivilegedUser, ZorvTesting::UnprivilegedUser), 0);
    }
    return kept;
}

// A stale folder that cannot be emptied whole fails the start with the reason: what is left of
// the old version (its bundle here) would be read as the new one's. It started before, with the
// new version written over the rest. Once the folder can be emptied, the next start does it.
TEST_F(DataDiskCacheTest, AStaleFolderThatCannotBeEmptiedFailsTheStart)
{
    DataDiskCache::Instance()->SaveRawData("http://host/a", B("alpha"));
    DataDiskCache::DestroyInstance();
    const auto folder = root.path() / "datacache";
    const auto kept = PutAFolderTheStartCannotEmpty(root.path(), folder);
    Prefs([](CachePreferences& p) { p.CacheVersion = "2.0.0"; });
    // 0: failed naming the folder that could not be emptied; 1: started; 2: failed otherwise.
    const int result = ZorvTesting::RunUnprivileged(
        []
        {
            try
            {
                DataDiskCache::Instance();
                return 1;
            }
            catch (const Engine::IOException& e)
            {
                return std::string(e.what()).find("could not be emptied") != std::string::npos ? 0 : 2;
            }
        });
    ASSERT_EQ(::chmod(kept.parent_path().c_str(), 0755), 0);
    if (result == ZorvTesting::NoUnprivilegedUser)
        GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(result, 0);
    EXPECT_NE(ReadFile(folder / "cache_version.txt"), "2.0.0");
    EXPECT_TRUE(fs::exists(kept));

    auto cache = DataDiskCache::Instance();
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_FALSE(cache->Exists("http://host/a"));
    EXPECT_EQ(ReadFile(folder / "cache_version.txt"), "2.0.0");
}

// DeleteAll over a folder that cannot be emptied says so; it returned as if all were gone.
TEST_F(DataDiskCacheTest, ADeleteAllThatCannotEmptyTheFolderFails)
{
    SKIP_IF_FORKED_CHILDREN_CANNOT_START_THREADS();
    // Stored here: a forked child has none of the pool's threads that a store waits for.
    DataDiskCache::Instance()->SaveRawData("http://host/a", B("alpha"));
    DataDiskCache::DestroyInstance();
    const auto folder = root.path() / "datacache";
    const auto kept = PutAFolderTheStartCannotEmpty(root.path(), folder);
    if (::geteuid() == 0)
    {
        for (const auto& entry : fs::directory_iterator(folder))
        {
            if (entry.path().filename() != "bundles")
            {
                EXPECT_EQ(::lchown(entry.path().c_str(), ZorvTesting::UnprivilegedUser, ZorvTesting::UnprivilegedUser), 0);
            }
        }
    }
    // 0: DeleteAll failed naming the folder and the value is gone; 1: it returned; 2: otherwise.
    const int result = ZorvTesting::RunUnprivileged(
        []
        {
            auto cache = DataDiskCache::Instance();
            if (!cache->Exists("http://host/a"))
                return 2;
            try
            {
                cache->DeleteAll();
                return 1;
            }
            catch (const Engine::IOException& e)
            {
                const bool named = std::string(e.what()).find("could not be emptied") != std::string::npos;
                return named && !cache->Exists("http://host/a") ? 0 : 2;
            }
        });
    ASSERT_EQ(::chmod(kept.parent_path().c_str(), 0755), 0);
    if (result == ZorvTesting::NoUnprivilegedUser)
        GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(fs::exists(kept));
}

TEST_F(DataDiskCacheTest, AnEmptyVersionDoesNotWipeTheCacheOnEveryStart)
{
    Prefs([](CachePreferences& p) { p.CacheVersion = ""; });
    DataDiskCache::Instance()->SaveRawData("http://host/a", B("alpha"));
    Restart();
    Restart();
    EXPECT_EQ(DataDiskCache::Instance()->LoadRawBytes("http://host/a"), B("alpha"));
}

TEST_F(DataDiskCacheTest, AZeroSizeNeverDisablesOrWipesTheCache)
{
    Prefs([](CachePreferences& p) { p.DataDiskCacheLimitMB = 0; });
    auto cache = DataDiskCache::Instance();  // does not fail
    cache->SaveRawData("http://host/a", B("alpha"));
    cache->SetCacheSize(0);
    EXPECT_TRUE(cache->Exists("http://host/a"));
    EXPECT_EQ(cache->Cache()->MaximumStorageCapacity(), 256u * DataDiskCache::BytesPerMB);
    Restart();
    EXPECT_TRUE(DataDiskCache::Instance()->Exists("http://host/a"));
    EXPECT_FALSE(logs.Warnings().empty());
}

TEST_F(DataDiskCacheTest, EmptyOrOversizedDataIsNotStoredAndNotLogged)
{
    auto cache = DataDiskCache::Instance();
    cache->SetCacheSize(8);
    const auto before = logs.Warnings().size();
    cache->SaveRawData("http://host/empty", {});
    cache->SaveRawData("", B("x"));
    cache->SaveRawData("http://host/big", B("123456789"));
    EXPECT_FALSE(cache->Exists("http://host/empty"));
    EXPECT_FALSE(cache->Exists("http://host/big"));
    EXPECT_EQ(logs.Warnings().size(), before);
}

TEST_F(DataDiskCacheTest, AKeyWhoseBackslashesMakeAFileSchemeReadsBackWhatWasStored)
{
    auto cache = DataDiskCache::Instance();
    const std::string key = "file:\\\\\\dir\\x.png";
    cache->SaveRawData(key, B("data"));
    EXPECT_TRUE(cache->Exists(key));
    EXPECT_EQ(cache->LoadRawBytes(key), B("data"));
    EXPECT_EQ(cache->LoadRawBytes("file:///dir/x.png"), B("data"));
    // A key the entry table lists finds its own entry.
    const auto entries = cache->CacheEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(cache->Exists(entries.begin()->first));
    cache->Delete(entries.begin()->first);
    EXPECT_FALSE(cache->Exists(key));
}

TEST_F(DataDiskCacheTest, DeletingAndEvents)
{
    auto cache = DataDiskCache::Instance();
    std::vector<std::string> removed;
    cache->OnDataRemove.Add([&](const std::string& key) { removed.push_back(key); });
    cache->SaveRawData("C:\\x\\y", B("data"));
    cache->Delete("C:\\x\\y");  // the raw key finds its normalised entry
    EXPECT_FALSE(cache->Exists("C:/x/y"));
    EXPECT_EQ(removed, std::vector<std::string>{"C:/x/y"});
    cache->Delete("never stored");  // nothing happens
}

TEST_F(DataDiskCacheTest, AFileDeletedFromOutsideFallsBackToDownloading)
{
    auto cache = DataDiskCache::Instance();
    cache->SaveRawData("http://host/a/b", B("alpha"));
    fs::remove(cache->GetEntryFilePath("http://host/a/b"));
    EXPECT_FALSE(cache->LoadRawBytes("http://host/a/b").has_value());
    const auto warnings = logs.Warnings();
    ASSERT_GE(warnings.size(), 2u);
    EXPECT_EQ(warnings[warnings.size() - 2], "Failed To Load Data from: http:\\\\host\\a\\b");
    EXPECT_EQ(warnings.back().rfind("Error: Expected to find a path at the path", 0), 0u);
    EXPECT_FALSE(cache->Exists("http://host/a/b"));  // so the asset downloads and stores again
    cache->SaveRawData("http://host/a/b", B("alpha"));
    EXPECT_EQ(cache->LoadRawBytes("http://host/a/b"), B("alpha"));
}

TEST_F(DataDiskCacheTest, StoresFromPoolThreadsDoNotWaitForTheirOwnWorkers)
{
    auto cache = DataDiskCache::Instance();
    std::vector<Engine::PoolTask<void>> tasks;
    for (int i = 0; i < 4 * Engine::ThreadPool::WorkerCount(); ++i)
        tasks.push_back(Engine::ThreadPool::Run(
            [cache, i] { cache->SaveRawData("http://host/p" + std::to_string(i), B("v" + std::to_string(i))); }));
    for (auto& t : tasks)
        ASSERT_TRUE(t.Wait(20000));
    EXPECT_EQ(cache->LoadRawBytes("http://host/p3"), B("v3"));
}

TEST_F(DataDiskCacheTest, ExitingTheProcessSavesTheLookupFiles)
{
    // The child is a fresh run of this test binary; it finds the parent's folder in the
    // environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::setenv("ZORV_CACHE_EXIT_TEST_DIR", root.path().c_str(), 0);  // the child keeps the parent's
    EXPECT_EXIT(
        {
            Engine::Application::SetPersistentDataPath(std::getenv("ZORV_CACHE_EXIT_TEST_DIR"));
            auto cache = DataDiskCache::Instance();
            cache->SaveRawData("http://host/at-exit", B("bytes"));
            cache->LoadRawBytes("http://host/at-exit");  // a read: saved only by the debounced save
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    ::unsetenv("ZORV_CACHE_EXIT_TEST_DIR");
    const std::string saved = ReadFile(root.path() / "datacache" / "entrylookups.json");
    EXPECT_NE(saved.find("http://host/at-exit|5|"), std::string::npos) << saved;
    EXPECT_NE(saved.find("|1|"), std::string::npos) << "the read was counted: " << saved;
}

TEST_F(DataDiskCacheTest, DeleteAllRemovesTheVersionFileAndTheNextStartWritesItAgain)
{
    auto cache = DataDiskCache::Instance();
    cache->SaveRawData("http://host/a", B("alpha"));
    cache->DeleteAll();
    EXPECT_FALSE(fs::exists(root.path() / "datacache" / "cache_version.txt"));
    EXPECT_FALSE(cache->Exists("http://host/a"));
    Restart();
    EXPECT_EQ(ReadFile(root.path() / "datacache" / "cache_version.txt"), "1.0.0");

    // A store after a clear writes the file into the folder the cache holds, also when the
    // persistent path has moved since the start (it went to the new path's folder, and the next
    // start wiped the store).
    cache = DataDiskCache::Instance();
    cache->DeleteAll();
    TempDir other;
    Engine::Application::SetPersistentDataPath(other.path());
    cache->SaveRawData("http://host/b", B("beta"));
    EXPECT_EQ(ReadFile(root.path() / "datacache" / "cache_version.txt"), "1.0.0");
    EXPECT_FALSE(fs::exists(other.path() / "datacache"));
    Engine::Application::SetPersistentDataPath(root.path());
    Restart();
    EXPECT_EQ(DataDiskCache::Instance()->LoadRawBytes("http://host/b"), B("beta"));
}

TEST_F(DataDiskCacheTest, TexturesDecodeAndWarnWhenNotCompressible)
{
    auto cache = DataDiskCache::Instance();
    auto missing = cache->LoadTexture("http://host/none.png");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->name, "image_load_error");
    EXPECT_EQ(logs.Warnings().back(), "DataDiskCache: Texture does not exist: http://host/none.png");

    struct Case
    {
        int w, h;
        bool warns;
    };
    for (const Case c : {Case{64, 48, false}, Case{30, 30, true}, Case{400, 20, true}})
    {
        Engine::Texture2D source(c.w, c.h, Engine::TextureFormat::RGBA32, false);
        const std::string key = "http://host/" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png";
        cache->SaveTexture(key, source.EncodeToPNG());
        const auto before = logs.Warnings().size();
        auto texture = cache->LoadTexture(key);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->width(), c.w);
        EXPECT_EQ(texture->height(), c.h);
        EXPECT_EQ(logs.Warnings().size() - before, c.warns ? 1u : 0u) << c.w << "x" << c.h;
    }
    cache->SaveTexture("http://host/not-an-image", B("plain text"));
    EXPECT_EQ(cache->LoadTexture("http://host/not-an-image")->name, "image_load_error");
}

TEST_F(DataDiskCacheTest, PolicyFactory)
{
    EXPECT_NE(std::dynamic_pointer_cast<Plodd::DiskCache::LruCachePolicy<std::string>>(
                  DataDiskCachePolicyFactory::Create(DataDiskCachePolicy::LRUPolicy)),
              nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<NeverExpireCachePolicy<std::string>>(
                  DataDiskCachePolicyFactory::Create(DataDiskCachePolicy::NeverDeletePolicy)),
              nullptr);
    EXPECT_THROW(DataDiskCachePolicyFactory::Create(static_cast<DataDiskCachePolicy>(5)),
                 Engine::NotImplementedException);
    Prefs([](CachePreferences& p) { p.CachePolicy = static_cast<DataDiskCachePolicy>(5); });
    EXPECT_THROW(DataDiskCache::Instance(), Engine::NotImplementedException);
}

TEST(SpikeCache, StoresRequestResultsAsBase64Files)
{
    using VEXO::ModelSDK::Assets::SpikeCache;
    TempDir dir;
    SpikeCache::SetBaseFolder(dir.path());
    EXPECT_EQ(SpikeCache::GetCachedName("abc"), "98500190-d23c-b04f-d696-3f7d28e17f72");
    EXPECT_NE(SpikeCache::GetCachedName("http://Host/A"), SpikeCache::GetCachedName("http://host/a"));

    EXPECT_FALSE(SpikeCache::LoadRequestResult("http://never").has_value());
    const auto folder = dir.path() / "SPIKE_CACHE";
    EXPECT_TRUE(fs::is_empty(folder));

    SpikeCache::SaveRequestResult("http://u", {1, 2, 3});
    SpikeCache::SaveRequestResult("http://u", {4, 5});
    EXPECT_TRUE(SpikeCache::HasCachedEntry("http://u"));
    EXPECT_EQ(SpikeCache::GetRawData("http://u"), (std::vector<std::uint8_t>{4, 5}));
    EXPECT_EQ(ReadFile(folder / SpikeCache::GetCachedName("http://u")), "BAU=");
    SpikeCache::InitializeBundleAssetCache();
    EXPECT_TRUE(SpikeCache::BundleAssetCacheInitialized());
    SpikeCache::SetBaseFolder({});
}

// The exit's DestroyInstance while another thread reads and a pool worker stores: the calls
// under way end, and later ones fail as disposed.
TEST_F(DataDiskCacheTest, DestroyedWhileOtherThreadsUseIt)
{
    auto cache = DataDiskCache::Instance();
    cache->SaveRawData("http://host/a", std::vector<std::uint8_t>(3000, 7));
    std::atomic<bool> go{true};
    std::atomic<int> reads{0};
    std::atomic<int> refused{0};
    std::thread reader(
        [&]
        {
            while (go)
            {
                try
                {
                    (void)cache->Exists("http://host/a");
                    (void)cache->LoadRawBytes("http://host/a");
                    ++reads;
                }
                catch (const Plodd::DiskCache::ObjectDisposedException&)
                {
                    ++refused;
                }
            }
        });
    auto storing = Engine::ThreadPool::Run(
        [&]
        {
            for (int i = 0; go; ++i)
                cache->SaveRawData("http://host/p" + std::to_string(i % 5),
                                   std::vector<std::uint8_t>(2000 + static_cast<size_t>(i % 100), 9));
        });
    while (reads < 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    DataDiskCache::DestroyInstance();
    while (refused == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    go = false;
    reader.join();
    storing.Wait();
    EXPECT_THROW(cache->Exists("http://host/a"), Plodd::DiskCache::ObjectDisposedException);
}

// Asked for while the exit's DestroyInstance is still disposing the old instance (here held up
// by a store whose handler has not returned), the instance comes only once that disposal, with
// its last save, is over: a second cache over the folder meanwhile had that save drop what it
// stored, lost at the next crash. From inside the old cache's own store the call is refused, as
// waiting there would hold up the disposal for ever.
TEST_F(DataDiskCacheTest, AnInstanceAskedForDuringItsPredecessorsDisposalWaitsForIt)
{
    auto old = DataDiskCache::Instance();
    old->SaveRawData("http://host/a", B("alpha"));
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<bool> refusedInside{false};
    old->EntryAdded.Add(
        [&](const DataDiskCache::EntryView& e)
        {
            if (e->Key() != "http://host/late")
                return;
            entered = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            try
            {
                (void)DataDiskCache::Instance();
            }
            catch (const Plodd::DiskCache::ObjectDisposedException&)
            {
                refusedInside = true;
            }
        });
    std::thread storing([&] { old->SaveRawData("http://host/late", B("late")); });
    while (!entered)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread destroying([] { DataDiskCache::DestroyInstance(); });
    while (old->Cache() != nullptr)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::atomic<bool> asked{false};
    std::thread worker(
        [&]
        {
            auto next = DataDiskCache::Instance();
            asked = true;
            next->SaveRawData("http://host/b", B("bravo"));
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(asked) << "a second instance opened while the first was being disposed";
    release = true;
    storing.join();
    destroying.join();
    worker.join();
    EXPECT_TRUE(refusedInside);

    // A crash now, with the new instance live: everything reported stored comes back.
    TempDir crashed;
    CopyAsACrashLeavesIt(DataDiskCache::DataCachePath(), crashed);
    Plodd::DiskCache::DiskCache<std::string> restarted(
        crashed.path(), std::make_shared<Plodd::DiskCache::LruCachePolicy<std::string>>(), 1 << 20);
    restarted.Load();
    for (const char* key : {"http://host/a", "http://host/late", "http://host/b"})
        EXPECT_TRUE(restarted.ContainsKey(key)) << key;
}

// The disposal raises one removal per entry on the thread that runs DestroyInstance: a handler
// there that asks for the instance cannot have the next one (the disposal it would wait for is
// its own caller), so it is refused, and the disposal goes on.
TEST_F(DataDiskCacheTest, AnInstanceAskedForByARemovalHandlerOfTheDisposalIsRefused)
{
    auto old = DataDiskCache::Instance();
    old->SaveRawData("http://host/a", B("alpha"));
    std::atomic<int> refused{0};
    old->OnDataRemove.Add(
        [&](const std::string&)
        {
            try
            {
                (void)DataDiskCache::Instance();
            }
            catch (const Plodd::DiskCache::ObjectDisposedException&)
            {
                ++refused;
            }
        });
    auto done = std::async(std::launch::async, [] { DataDiskCache::DestroyInstance(); });
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
    {
        // The disposal waits for itself and cannot be stopped: end the test process with the failure.
        std::fprintf(stderr, "DestroyInstance did not return: a removal handler waits for it\n");
        std::_Exit(3);
    }
    done.get();
    EXPECT_EQ(refused.load(), 1);
    // The next instance opens as usual and finds what was stored.
    EXPECT_TRUE(DataDiskCache::Instance()->Exists("http://host/a"));
}

// The same for a removal the disk cache's background thread raises (a save that evicts to keep
// the lookup files within what a start reads): the disposal waits for that thread to end.
TEST_F(DataDiskCacheTest, AnInstanceAskedForFromTheBackgroundThreadDuringTheDisposalIsRefused)
{
    auto old = DataDiskCache::Instance();
    for (const char* key : {"http://host/a", "http://host/b", "http://host/c"})
        old->SaveRawData(key, B(key));
    const auto testThread = std::this_thread::get_id();
    std::atomic<bool> entered{false};
    std::atomic<bool> refused{false};
    old->OnDataRemove.Add(
        [&](const std::string&)
        {
            if (std::this_thread::get_id() == testThread || entered.exchange(true))
                return;
            while (old->Cache() != nullptr)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            try
            {
                (void)DataDiskCache::Instance();
            }
            catch (const Plodd::DiskCache::ObjectDisposedException&)
            {
                refused = true;
            }
        });
    // The next save, due at once, finds the lookup files too large and evicts on the cache's thread.
    old->Cache()->MaxLookupFileBytes = 300;
    old->Cache()->SaveDebounceTicks = 0;
    ASSERT_TRUE(old->LoadRawBytes("http://host/c"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!entered && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(entered) << "no removal came from the cache's background thread";
    auto done = std::async(std::launch::async, [] { DataDiskCache::DestroyInstance(); });
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
    {
        std::fprintf(stderr,
                     "DestroyInstance did not return: a handler on the cache's thread waits for it\n");
        std::_Exit(3);
    }
    done.get();
    EXPECT_TRUE(refused);
    EXPECT_NE(DataDiskCache::Instance(), old);
}

// A handler on the disk cache's background thread may end the instance itself: the disk cache is
// not destroyed on that thread, which still runs the cache's code once the handler returns (the
// destruction would wait for it, and refuses by ending the process). Run in a child process.
TEST_F(DataDiskCacheTest, DestroyInstanceFromAHandlerOnTheCachesBackgroundThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto old = DataDiskCache::Instance();
            for (const char* key : {"http://host/a", "http://host/b", "http://host/c"})
                old->SaveRawData(key, B(key));
            const auto testThread = std::this_thread::get_id();
            std::atomic<bool> entered{false};
            std::atomic<bool> destroyed{false};
            old->OnDataRemove.Add(
                [&](const std::string&)
                {
                    if (std::this_thread::get_id() == testThread || entered.exchange(true))
                        return;
                    DataDiskCache::DestroyInstance();
                    destroyed = true;
                });
            // The next save, due at once, evicts on the cache's thread (see the test above).
            old->Cache()->MaxLookupFileBytes = 300;
            old->Cache()->SaveDebounceTicks = 0;
            (void)old->LoadRawBytes("http://host/c");
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!destroyed && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the thread goes on
            const bool reopened = destroyed && DataDiskCache::Instance() != old;
            std::exit(reopened ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The assets reach the instance through a plain pointer (their cache provider), which a worker
// may still hold when the exit's DestroyInstance runs: the instance stays allocated, disposed,
// so the call fails as disposed instead of reaching freed memory.
TEST_F(DataDiskCacheTest, APointerTakenBeforeDestroyInstanceReachesADisposedInstance)
{
    DataDiskCache* raw = DataDiskCache::Instance().get();
    raw->SaveRawData("http://host/a", B("alpha"));
    DataDiskCache::DestroyInstance();
    EXPECT_THROW((void)raw->Exists("http://host/a"), Plodd::DiskCache::ObjectDisposedException);
    EXPECT_TRUE(DataDiskCache::Instance()->Exists("http://host/a"));
}

// A clear with files takes the version file along; what is stored after it must survive the
// next start, which wipes a folder without a version file as stale.
TEST_F(DataDiskCacheTest, StoresAfterAClearWithFilesSurviveTheNextStart)
{
    const std::pair<const char*, std::function<void(DataDiskCache&)>> clears[] = {
        {"DeleteAll", [](DataDiskCache& c) { c.DeleteAll(); }},
        {"ClearTextures(true)", [](DataDiskCache& c) { c.ClearTextures(true); }},
    };
    for (const auto& [name, clear] : clears)
    {
        SCOPED_TRACE(name);
        auto cache = DataDiskCache::Instance();
        cache->SaveRawData("http://host/before", B("alpha"));
        clear(*cache);
        cache->SaveRawData("http://host/after", B("beta"));
        cache.reset();
        Restart();
        cache = DataDiskCache::Instance();
        EXPECT_FALSE(cache->Exists("http://host/before"));
        ASSERT_TRUE(cache->Exists("http://host/after"));
        EXPECT_EQ(cache->LoadRawBytes("http://host/after"), B("beta"));
        EXPECT_EQ(ReadFile(root.path() / "datacache" / "cache_version.txt"), "1.0.0");
        cache->DeleteAll();
    }
}

// A store made while DeleteAll raises its removals (from a listener, or from another thread
// meanwhile) ends after the clear took the version file: it must survive the next start too.
TEST_F(DataDiskCacheTest, StoresWhileTheClearRaisesItsRemovalsSurviveTheNextStart)
{
    for (const bool otherThread : {false, true})
    {
        SCOPED_TRACE(otherThread ? "another thread" : "a listener");
        auto cache = DataDiskCache::Instance();
        cache->SaveRawData("http://host/before", B("alpha"));
        bool once = false;
        const auto handle = cache->OnDataRemove.Add(
            [&](const std::string&)
            {
                if (std::exchange(once, true))
                    return;
                if (otherThread)
                    std::thread([&] { cache->SaveRawData("http://host/during", B("gamma")); }).join();
                else
                    cache->SaveRawData("http://host/during", B("gamma"));
            });
        cache->DeleteAll();
        cache->OnDataRemove.Remove(handle);
        ASSERT_TRUE(cache->Exists("http://host/during"));
        cache.reset();
        Restart();
        cache = DataDiskCache::Instance();
        EXPECT_TRUE(cache->Exists("http://host/during"));
        // The next case starts from a folder with its version file.
        cache->DeleteAll();
        cache->SaveRawData("http://host/x", B("x"));
    }
}

// A store that DeleteAll overlaps on another thread (begun before the clear, filed after it): what
// exists after both must exist after a restart.
TEST_F(DataDiskCacheTest, AStoreThatDeleteAllOverlapsSurvivesTheNextStart)
{
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        auto cache = DataDiskCache::Instance();
        for (int i = 0; i < 10; ++i)
            cache->SaveRawData("http://host/pre" + std::to_string(i), B("pre" + std::to_string(i)));
        std::atomic<bool> go{false};
        std::thread writer(
            [&]
            {
                while (!go.load())
                    std::this_thread::yield();
                cache->SaveRawData("http://host/r" + std::to_string(round), B("post"));
            });
        go = true;
        cache->DeleteAll();
        writer.join();
        std::vector<std::string> present;
        for (const auto& [k, e] : cache->CacheEntries())
            present.push_back(k);
        cache.reset();
        Restart();
        cache = DataDiskCache::Instance();
        for (const auto& k : present)
            EXPECT_TRUE(cache->Exists(k)) << k;
        // The next round starts from a folder with its version file.
        cache->DeleteAll();
        cache->SaveRawData("http://host/x", B("x"));
    }
}
