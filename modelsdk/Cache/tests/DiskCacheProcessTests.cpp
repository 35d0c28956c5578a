// The disk cache against other processes, damaged content files and power loss. Processes are
// real (fork); a child reports through a pipe and never returns into the test framework.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "CacheTestSupport.h"
#include "engine/io/File.h"
#include "engine/io/FileStream.h"
#include "modelsdk/Cache/DiskCache.h"

using namespace Plodd::DiskCache;
using namespace CacheTests;
using Cache = DiskCache<std::string>;

namespace
{
std::unique_ptr<Cache> Open(const fs::path& dir, std::uint64_t capacity = 1u << 30)
{
    auto cache = std::make_unique<Cache>(dir, std::make_shared<LruCachePolicy<std::string>>(), capacity);
    cache->ClearFilesOnDispose = false;
    cache->Load();
    return cache;
}

// A kill now, before anything more is written: the cache's folder as it is, copied into `crash`,
// and a cache opened there as the next start opens it.
std::unique_ptr<Cache> OpenAfterAKill(const fs::path& dir, const TempDir& crash)
{
    CopyAsACrashLeavesIt(dir, crash);
    return Open(crash.path());
}

bool Store(Cache& c, const std::string& key, const std::string& bytes)
{
    std::istringstream in(bytes);
    return c.TrySetValue(key, in);
}

std::optional<std::string> Read(Cache& c, const std::string& key, bool verified = false)
{
    auto stream = verified ? c.TryGetVerifiedValue(key) : c.TryGetValue(key);
    if (!stream)
        return std::nullopt;
    auto bytes = stream->ReadToEnd();
    return std::string(bytes.begin(), bytes.end());
}

// Runs `body` in a child process; its exit code is what `body` returns. A child that hangs is
// killed by its alarm.
pid_t Spawn(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::alarm(60);
        int code = 99;
        try
        {
            code = body();
        }
        catch (const std::exception& e)
        {
            std::fprintf(stderr, "child: %s\n", e.what());
        }
        std::fflush(nullptr);
        ::_exit(code);
    }
    return pid;
}

int Wait(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        return -WTERMSIG(status);
    return WEXITSTATUS(status);
}

std::string ValueOf(const std::string& key, std::size_t size) { return std::string(size, key.back()) + key; }
}  // namespace

TEST(DiskCacheProcesses, FourProcessesStoringAtOnceLoseNothingReportedStored)
{
    SKIP_IF_FORKED_CHILDREN_CANNOT_START_THREADS();
    TempDir dir;
    LogCapture logs;
    constexpr int kProcesses = 4;
    constexpr int kStores = 15;
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p)
        children.push_back(Spawn(
            [&, p]
            {
                ::close(pipeFds[0]);
                for (int n = 0; n < kStores; ++n)
                {
                    // As `zorv-tool cache put` does: open, load, store one value, close.
                    const std::string key = "p" + std::to_string(p) + "-" + std::to_string(n);
                    auto cache = Open(dir.path());
                    if (!Store(*cache, key, ValueOf(key, 3000 + 10 * n)))
                        return 1;
                    const std::string line = key + "\n";
                    if (::write(pipeFds[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                        return 2;
                }
                return 0;
            }));
    ::close(pipeFds[1]);
    std::string reported;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        reported.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    for (const pid_t child : children)
        EXPECT_EQ(Wait(child), 0);

    std::istringstream lines(reported);
    std::vector<std::string> keys;
    for (std::string key; std::getline(lines, key);)
        keys.push_back(key);
    EXPECT_EQ(keys.size(), static_cast<std::size_t>(kProcesses * kStores));
    auto cache = Open(dir.path());
    EXPECT_EQ(cache->Count(), keys.size());
    for (const auto& key : keys)
    {
        const int n = std::stoi(key.substr(key.find('-') + 1));
        EXPECT_TRUE(Read(*cache, key) == ValueOf(key, 3000 + 10 * n)) << key << " was reported stored but is lost";
    }
}

TEST(DiskCacheProcesses, AFolderHeldByAnotherProcessIsWaitedForThenRefused)
{
    SKIP_IF_FORKED_CHILDREN_CANNOT_START_THREADS();
    TempDir dir;
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = Spawn(
        [&]
        {
            auto cache = Open(dir.path());
            Store(*cache, "held", "by the child");
            char c = 'r';
            (void)!::write(ready[1], &c, 1);
            (void)!::read(release[0], &c, 1);  // until the parent says so
            return 0;
        });
    // The child's ends, closed here, so that a child that dies before it writes ends the read
    // below (and fails the test) instead of leaving it waiting.
    ::close(ready[1]);
    ::close(release[0]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);

    const FolderLockWait shortWait(200);
    const auto start = std::chrono::steady_clock::now();
    try
    {
        Open(dir.path());
        ADD_FAILURE() << "a second process opened a held folder";
    }
    catch (const Engine::IOException& e)
    {
        EXPECT_NE(std::string(e.what()).find("is in use by another process"), std::string::npos) << e.what();
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    EXPECT_LT(waited, std::chrono::seconds(5));

    // Once the holder lets go, the folder opens with what the holder stored.
    FolderLockWaitMilliseconds = 10'000;
    (void)!::write(release[1], &c, 1);
    auto cache = Open(dir.path());
    EXPECT_EQ(Read(*cache, "held"), "by the child");
    EXPECT_EQ(Wait(holder), 0);
    for (int fd : {ready[0], release[1]})
        ::close(fd);
}

// Caches of one process over one folder share its lease however the path is written; a folder
// put at a held folder's path is another folder, which a cache opened there holds itself. A lock
// taken on an open of its own stands for another process (such locks conflict within a process).
TEST(DiskCacheProcesses, OneProcessSharesAFoldersLeaseByTheFolderNotByThePathsText)
{
    TempDir dir;
    TempDir links;
    fs::create_symlink(dir.path(), links.path() / "link");
    const FolderLockWait shortWait(200);
    {
        auto first = Open(dir.path());
        ASSERT_TRUE(Store(*first, "k", "v"));
        for (const fs::path& spelling : {fs::path(dir.path().string() + "/"), dir.path() / ".",
                                         fs::path(dir.path().string() + "//"), links.path() / "link"})
        {
            SCOPED_TRACE(spelling.string());
            try
            {
                auto second = Open(spelling);
                EXPECT_EQ(Read(*second, "k"), "v");
            }
            catch (const std::exception& e)
            {
                ADD_FAILURE() << e.what();
            }
        }
    }
    {
        auto first = Open(dir.path());
        ASSERT_TRUE(Store(*first, "k", "v"));
        TempDir aside;
        fs::rename(dir.path(), aside.path() / "old");
        fs::create_directory(dir.path());
        auto second = Open(dir.path());
        EXPECT_FALSE(Engine::FileLock::TryAcquire(dir.path())) << "another process could lock the new folder";
        EXPECT_FALSE(Read(*second, "k"));
        ASSERT_TRUE(Store(*second, "n", "new"));
        EXPECT_NO_THROW(second->Clear(true));
        EXPECT_FALSE(Engine::FileLock::TryAcquire(aside.path() / "old")) << "the first cache let go of its folder";
        first.reset();
        second.reset();
        fs::rename(aside.path() / "old", aside.path() / "moved");  // TempDir removes its own path only
        fs::remove_all(aside.path() / "moved");
    }
}

// A folder gone by the time its lock is taken (removed after the cache looked for it) is said to
// be missing at once; it was waited for and then blamed on another process.
TEST(DiskCacheProcesses, AFolderGoneBeforeItsLockIsTakenIsSaidToBeMissing)
{
    TempDir dir;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(Detail::AcquireFolder(dir.path() / "gone", 10'000), DirectoryNotFoundException);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(DiskCacheIntegrity, ADamagedContentFileIsAMissThatDropsTheEntryOnce)
{
    const struct
    {
        const char* name;
        std::function<void(const fs::path&)> damage;
        bool seenByEveryRead;  // a changed size; otherwise only a verified read sees it
    } cases[] = {
        {"changed in place",
         [](const fs::path& p)
         {
             std::string bytes = ReadFile(p);
             bytes[bytes.size() / 2] ^= 0x20;
             WriteFile(p, bytes);
         },
         false},
        {"cut to 100 bytes", [](const fs::path& p) { fs::resize_file(p, 100); }, true},
        {"emptied", [](const fs::path& p) { fs::resize_file(p, 0); }, true},
    };
    for (const auto& c : cases)
    {
        for (const bool verified : {false, true})
        {
            if (!verified && !c.seenByEveryRead)
                continue;
            SCOPED_TRACE(std::string(c.name) + (verified ? ", verified read" : ", plain read"));
            TempDir dir;
            LogCapture logs;
            auto cache = Open(dir.path());
            const std::string value = ValueOf("k", 1000);
            ASSERT_TRUE(Store(*cache, "k", value));
            ASSERT_TRUE(Store(*cache, "other", ValueOf("other", 500)));
            ASSERT_EQ(Read(*cache, "k", true), value);
            const fs::path file = cache->GetFullFilePath("k");
            c.damage(file);

            const auto warningsBefore = logs.Warnings().size();
            EXPECT_EQ(Read(*cache, "k", verified), std::nullopt);
            EXPECT_THROW(verified ? cache->GetVerifiedValue("k") : cache->GetValue("k"), Engine::KeyNotFoundException);
            EXPECT_FALSE(cache->ContainsKey("k"));
            EXPECT_FALSE(fs::exists(file));
            EXPECT_EQ(logs.Warnings().size(), warningsBefore + 1);
            EXPECT_EQ(Read(*cache, "other", true), ValueOf("other", 500));

            // The key stores anew, and the next process sees the new value.
            ASSERT_TRUE(Store(*cache, "k", "fresh"));
            cache.reset();
            EXPECT_EQ(Read(*Open(dir.path()), "k", true), "fresh");
        }
    }
}

TEST(DiskCacheIntegrity, ALoadDropsEntriesWhoseFileHasTheWrongSize)
{
    TempDir dir;
    LogCapture logs;
    fs::path file;
    {
        auto cache = Open(dir.path());
        ASSERT_TRUE(Store(*cache, "k", ValueOf("k", 1000)));
        ASSERT_TRUE(Store(*cache, "other", ValueOf("other", 500)));
        file = cache->GetFullFilePath("k");
    }
    fs::resize_file(file, 100);
    auto cache = Open(dir.path());
    EXPECT_FALSE(cache->ContainsKey("k"));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(Read(*cache, "other"), ValueOf("other", 500));
}

// The file lookup file's records hold nothing to check them by: damage that turns one key's
// text into another key's (keys one bit apart, values of one size) must not hand the second key
// the first one's bytes, whichever of the two records comes later.
TEST(DiskCacheIntegrity, AFileRecordWhoseKeyTurnedIntoAnotherKeyNeverReadsTheOthersBytes)
{
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"img1", "img3"}, {"img3", "img1"}})
    {
        SCOPED_TRACE(from + " -> " + to);
        TempDir dir;
        LogCapture logs;
        {
            auto cache = Open(dir.path());
            for (const char* key : {"img1", "img3", "other"})
                ASSERT_TRUE(Store(*cache, key, ValueOf(key, 3000)));
            cache->Save();
        }
        const fs::path lookups = dir.path() / "filelookups.json";
        std::string text = ReadFile(lookups);
        const size_t at = text.find('"' + from + '"');
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at + 1, from.size(), to);
        WriteFile(lookups, text);

        auto cache = Open(dir.path());
        for (const std::string& key : {from, to})
        {
            const auto read = Read(*cache, key);
            EXPECT_TRUE(!read || *read == ValueOf(key, 3000)) << key << " read another key's bytes";
        }
        EXPECT_EQ(Read(*cache, "other"), ValueOf("other", 3000));
    }
}

namespace
{
// A value that kills its process once `killAfter` bytes are read, as a kill in mid-store would.
class KillingBuffer : public std::streambuf
{
public:
    explicit KillingBuffer(std::size_t killAfter) : _left(killAfter), _block(4096, 'x') {}

protected:
    int_type underflow() override
    {
        if (_left == 0)
            ::raise(SIGKILL);
        const std::size_t n = std::min(_left, _block.size());
        _left -= n;
        setg(_block.data(), _block.data(), _block.data() + n);
        return traits_type::to_int_type(_block[0]);
    }

private:
    std::size_t _left;
    std::string _block;
};
}  // namespace

// A store killed while it copies leaves its temporary file; the next start deletes it, also
// while a damaged lookup file set aside beside the content files keeps those that no record
// names.
TEST(DiskCacheProcesses, TemporaryFilesOfKilledStoresGoAtTheNextStartEvenBesideADamagedLookupFile)
{
    SKIP_IF_FORKED_CHILDREN_CANNOT_START_THREADS();
    for (const bool damaged : {false, true})
    {
        SCOPED_TRACE(damaged ? "with a damaged file lookup file set aside" : "no damaged file");
        TempDir dir;
        LogCapture logs;
        {
            auto cache = Open(dir.path());
            ASSERT_TRUE(Store(*cache, "a", ValueOf("a", 100)));
            cache->Save();
        }
        if (damaged)
        {
            WriteFile(dir.path() / "filelookups.json", "{\"$type\":\"Plodd.Dis");  // cut short
            Open(dir.path());  // set aside as a damaged copy, which stays
        }
        for (int round = 0; round < 3; ++round)
        {
            const pid_t child = Spawn(
                [&]
                {
                    auto cache = Open(dir.path());
                    KillingBuffer buffer(200'000);
                    std::istream in(&buffer);
                    cache->TrySetValue("video", in);
                    return 3;
                });
            ASSERT_EQ(Wait(child), -SIGKILL);
            auto cache = Open(dir.path());
            int temporary = 0;
            for (const auto& entry : fs::directory_iterator(dir.path()))
                temporary += Detail::IsTemporaryFileName(entry.path().filename().string()) ? 1 : 0;
            EXPECT_EQ(temporary, 0) << "after round " << round;
            EXPECT_FALSE(cache->ContainsKey("video"));
        }
    }
}

TEST(DiskCacheLookupFiles, AHundredThousandEntryLookupFileReadsBackWhole)
{
    namespace D = Plodd::DiskCache::Detail;
    std::vector<D::LookupRecord> written;
    for (int i = 0; i < 100'000; ++i)
        written.push_back({"https://content/item/" + std::to_string(i), "value \"" + std::to_string(i) + "\" [{"});
    bool readable = false;
    std::size_t unreadable = 0;
    const auto read = D::ReadLookupDocument(D::WriteLookupDocument(written, true), readable, unreadable);
    ASSERT_TRUE(readable);
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < read.size(); i += 997)
    {
        EXPECT_EQ(read[i].key, written[i].key);
        EXPECT_EQ(read[i].value, written[i].value);
    }
    EXPECT_EQ(read.back().key, written.back().key);
}

namespace
{
// What a power cut keeps of the files of one folder: each file's length at its last flush (its
// length when the test began for files not written since); unflushed files are lost. Content
// files are renamed after their flush, so flushes are tracked by inode.
class PowerCut
{
public:
    explicit PowerCut(fs::path folder) : _folder(std::move(folder))
    {
        for (const auto& e : fs::directory_iterator(_folder))
            if (e.is_regular_file())
                Record(e.path());
        Engine::File::SetSyncHookForTests([this](const fs::path& p) { Record(p); });
    }

    // Drops what a power cut would, then dies as a crash would.
    [[noreturn]] void Now()
    {
        Engine::File::SetSyncHookForTests(nullptr);
        for (const auto& e : fs::directory_iterator(_folder))
        {
            struct stat st
            {
            };
            if (!e.is_regular_file() || ::stat(e.path().c_str(), &st) != 0)
                continue;
            const auto it = _flushed.find(st.st_ino);
            const auto keep = it == _flushed.end() ? 0 : it->second;
            if (static_cast<std::uintmax_t>(st.st_size) > keep)
                ::truncate(e.path().c_str(), static_cast<off_t>(keep));
        }
        ::raise(SIGKILL);
        ::_exit(98);
    }

private:
    void Record(const fs::path& p)
    {
        struct stat st
        {
        };
        if (::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            _flushed[st.st_ino] = static_cast<std::uintmax_t>(st.st_size);
    }

    fs::path _folder;
    std::map<ino_t, std::uintmax_t> _flushed;
};
}  // namespace

namespace SystemCalls
{
// Counts the file-changing system calls (write, writev, fsync, fdatasync, rename, unlink,
// ftruncate) that the armed thread makes, and calls `cut` right after the one numbered `target`
// has taken effect. The calls are this executable's own definitions, which the dynamic linker
// puts before the C library's for the whole process (the standard library's file streams and
// std::filesystem included); unarmed they only pass the call on.
thread_local bool armed = false;
int calls = 0;
int target = 0;
std::function<void()> cut;

void Arm(int at, std::function<void()> onCut)
{
    calls = 0;
    target = at;
    cut = std::move(onCut);
    armed = true;
}

void Disarm() { armed = false; }

void After(int fd = -1)
{
    if (!armed || (fd >= 0 && fd <= 2))
        return;
    if (++calls == target)
    {
        armed = false;
        cut();
    }
}

template <class F>
F Next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// Calls of this thread that fail: the next `count` calls of `op` ("write", "fsync", "truncate")
// on a path that holds `path` fail with `error`; a write rule with `halfFirst` lets its first
// call write half of its bytes (a short write) before the others fail.
struct Failure
{
    const char* op;
    std::string path;
    int count;
    int error;
    bool halfFirst = false;
};
thread_local std::vector<Failure> failures;

void FailOnThisThread(std::vector<Failure> rules) { failures = std::move(rules); }

std::string PathOf(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// The error to fail the call with (0: let it through; `half` set for a short write).
int Failing(const char* op, const std::string& path, bool* half = nullptr)
{
    for (Failure& f : failures)
    {
        if (f.count == 0 || std::strcmp(f.op, op) != 0 || path.find(f.path) == std::string::npos)
            continue;
        --f.count;
        if (half && f.halfFirst)
        {
            f.halfFirst = false;
            *half = true;
            return 0;
        }
        return f.error;
    }
    return 0;
}
}  // namespace SystemCalls

extern "C"
{
ssize_t write(int fd, const void* data, size_t size)
{
    static const auto next = SystemCalls::Next<ssize_t (*)(int, const void*, size_t)>("write");
    if (!SystemCalls::failures.empty())
    {
        bool half = false;
        if (const int error = SystemCalls::Failing("write", SystemCalls::PathOf(fd), &half))
        {
            errno = error;
            return -1;
        }
        if (half && size > 1)
            size /= 2;
    }
    const ssize_t result = next(fd, data, size);
    SystemCalls::After(fd);
    return result;
}

ssize_t writev(int fd, const struct iovec* parts, int count)
{
    static const auto next = SystemCalls::Next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    const ssize_t result = next(fd, parts, count);
    SystemCalls::After(fd);
    return result;
}

int fsync(int fd)
{
    static const auto next = SystemCalls::Next<int (*)(int)>("fsync");
    if (!SystemCalls::failures.empty())
        if (const int error = SystemCalls::Failing("fsync", SystemCalls::PathOf(fd)))
        {
            errno = error;
            return -1;
        }
    const int result = next(fd);
    SystemCalls::After(fd);
    return result;
}

int fdatasync(int fd)
{
    static const auto next = SystemCalls::Next<int (*)(int)>("fdatasync");
    const int result = next(fd);
    SystemCalls::After(fd);
    return result;
}

int ftruncate(int fd, off_t length) noexcept
{
    static const auto next = SystemCalls::Next<int (*)(int, off_t)>("ftruncate");
    if (!SystemCalls::failures.empty())
        if (const int error = SystemCalls::Failing("truncate", SystemCalls::PathOf(fd)))
        {
            errno = error;
            return -1;
        }
    const int result = next(fd, length);
    SystemCalls::After(fd);
    return result;
}

int truncate(const char* path, off_t length) noexcept
{
    static const auto next = SystemCalls::Next<int (*)(const char*, off_t)>("truncate");
    if (!SystemCalls::failures.empty())
        if (const int error = SystemCalls::Failing("truncate", path))
        {
            errno = error;
            return -1;
        }
    return next(path, length);
}

int rename(const char* from, const char* to) noexcept
{
    static const auto next = SystemCalls::Next<int (*)(const char*, const char*)>("rename");
    const int result = next(from, to);
    SystemCalls::After();
    return result;
}

int unlink(const char* path) noexcept
{
    static const auto next = SystemCalls::Next<int (*)(const char*)>("unlink");
    const int result = next(path);
    SystemCalls::After();
    return result;
}
}

namespace
{
// A folder holding "old" (stored by an earlier process); a child process opens it, stores
// "before" (reported: it must survive), then runs `storeNew`, which cuts the power somewhere. The
// child's exit status, or -SIGKILL after a cut.
int StoreAndCut(const fs::path& dir, const std::function<int(Cache&, PowerCut&)>& storeNew)
{
    {
        auto cache = Open(dir);
        if (!Store(*cache, "old", ValueOf("old", 5000)))
            return 6;
    }
    return Wait(Spawn(
        [&]
        {
            PowerCut cut(dir);
            auto cache = Open(dir);
            if (!Store(*cache, "before", ValueOf("before", 7000)))
                return 4;
            return storeNew(*cache, cut);
        }));
}

// After the cut: no entry on a short file, "old" and "before" whole, "new" whole or absent (whole
// when it was reported stored before the cut).
void ExpectNothingReportedLost(const fs::path& dir, bool newReported)
{
    auto cache = Open(dir);
    for (const auto& [key, entry] : cache->EntryLookup())
        EXPECT_EQ(fs::file_size(cache->GetFullFilePath(key)), entry->Size()) << key << " points at a short file";
    EXPECT_TRUE(Read(*cache, "old", true) == ValueOf("old", 5000)) << "stored by an earlier process";
    EXPECT_TRUE(Read(*cache, "before", true) == ValueOf("before", 7000)) << "reported stored before the cut";
    const auto fresh = Read(*cache, "new", true);
    if (newReported)
        EXPECT_TRUE(fresh == ValueOf("new", 9000)) << "reported stored right before the cut";
    else
        EXPECT_TRUE(!fresh || *fresh == ValueOf("new", 9000));
}
}  // namespace

TEST(DiskCachePowerLoss, APowerCutAfterEachSystemCallOfAStoreAndItsSaveLeavesNoEntryOnAShortFile)
{
    SKIP_IF_FORKED_CHILDREN_CANNOT_START_THREADS();
    // The store of "new" and the save that then writes it into the lookup files, cut after their
    // first, second, ... file-changing system call until a run passes its last one.
    int cuts = 0;
    for (int target = 1;; ++target)
    {
        SCOPED_TRACE("power cut after system call " + std::to_string(target));
        TempDir dir;
        LogCapture logs;
        const int status = StoreAndCut(dir.path(),
                                       [&](Cache& cache, PowerCut& cut)
                                       {
                                           SystemCalls::Arm(target, [&] { cut.Now(); });
                                           const bool stored = Store(cache, "new", ValueOf("new", 9000));
                                           cache.Save();
                                           SystemCalls::Disarm();
                                           return stored ? 3 : 5;  // 3: cut after every call already
                                       });
        if (status == 3)
            break;
        ASSERT_EQ(status, -SIGKILL);
        ++cuts;
        ExpectNothingReportedLost(dir.path(), false);
        if (::testing::Test::HasFailure())
            break;
    }
    // The content file's write and flush, its rename, the journal line and its flush, then the two
    // lookup files and the journal rewritten: far more than this, so a small count means the
    // calls were not seen at all.
    if (!::testing::Test::HasFailure())
    {
        EXPECT_GE(cuts, 10);
    }
}

TEST(DiskCachePowerLoss, APowerCutAtEachStepOfAStoreLeavesNoEntryOnAShortFile)
{
    SKIP_IF_FORKED_CHILDREN_CANNOT_START_THREADS();
    // Each step of a store, the last one right after it reported success.
    const std::string points[] = {"content-written", "content-stored", "journal-written", "reported"};
    for (const auto& point : points)
    {
        SCOPED_TRACE(point);
        TempDir dir;
        LogCapture logs;
        const int status = StoreAndCut(dir.path(),
                                       [&](Cache& cache, PowerCut& cut)
                                       {
                                           cache.SetFaultHookForTests(
                                               [&](const std::string& name)
                                               {
                                                   if (name == point)
                                                       cut.Now();
                                               });
                                           if (Store(cache, "new", ValueOf("new", 9000)) && point == "reported")
                                               cut.Now();
                                           return 3;  // the point was never reached
                                       });
        ASSERT_EQ(status, -SIGKILL);
        ExpectNothingReportedLost(dir.path(), point == "reported");
    }
}

// A journal append torn part-way whose cut-back fails leaves a piece at the journal's end; a later
// append cut back after its write or its sync failed ends the journal in that piece again, so the
// next store must still start on a line of its own: reported stored, it survives a kill.
TEST(DiskCacheJournal, AStoreAfterTwoFailedAppendsSurvivesAKill)
{
    using SystemCalls::Failure;
    const std::pair<const char*, int> secondFailures[] = {{"fsync", EIO}, {"write", ENOSPC}};
    for (const auto& [op, error] : secondFailures)
    {
        SCOPED_TRACE(std::string("the second append's ") + op + " fails");
        TempDir dir;
        TempDir crash;
        LogCapture logs;
        auto cache = Open(dir.path());
        ASSERT_TRUE(Store(*cache, "a", ValueOf("a", 100)));
        cache->Save();
        const std::string journal = dir.path().filename().string() + "/" + Detail::JournalFileName;
        SystemCalls::FailOnThisThread(
            {Failure{"write", journal, 2, ENOSPC, true}, Failure{"truncate", journal, 1, EIO}});
        EXPECT_ANY_THROW(Store(*cache, "b", ValueOf("b", 100)));
        SystemCalls::FailOnThisThread({Failure{op, journal, 1, error}});
        EXPECT_ANY_THROW(Store(*cache, "c", ValueOf("c", 100)));
        SystemCalls::FailOnThisThread({});
        ASSERT_TRUE(Store(*cache, "d", ValueOf("d", 100)));

        // A kill now, before the lookup files are saved: the folder as it is.
        auto reopened = OpenAfterAKill(dir.path(), crash);
        EXPECT_EQ(Read(*reopened, "a"), ValueOf("a", 100));
        EXPECT_EQ(Read(*reopened, "d"), ValueOf("d", 100)) << "reported stored";
        EXPECT_FALSE(reopened->ContainsKey("b"));
        EXPECT_FALSE(reopened->ContainsKey("c"));
    }
}

// A store over a stored key whose journal line cannot be flushed fails, and its line is taken back:
// its new content file is gone, so a line left behind would drop the key at the next start.
TEST(DiskCacheJournal, AStoreWhoseLineCannotBeFlushedKeepsThePreviousValueAfterAKill)
{
    TempDir dir;
    TempDir crash;
    LogCapture logs;
    auto cache = Open(dir.path());
    ASSERT_TRUE(Store(*cache, "k", ValueOf("k", 100)));
    cache->Save();
    const std::string journal = dir.path().filename().string() + "/" + Detail::JournalFileName;
    SystemCalls::FailOnThisThread({SystemCalls::Failure{"fsync", journal, 1, EIO}});
    EXPECT_ANY_THROW(Store(*cache, "k", ValueOf("k", 200)));
    SystemCalls::FailOnThisThread({});
    EXPECT_EQ(Read(*cache, "k"), ValueOf("k", 100));

    // A kill now, before the lookup files are saved again: the folder as it is.
    auto reopened = OpenAfterAKill(dir.path(), crash);
    EXPECT_EQ(Read(*reopened, "k"), ValueOf("k", 100)) << "the failed store changed nothing";
}

// The journal cut from outside right around a store's append: just before it with the write then
// failing (the cut-back grew the file back to the length it had looked at, with zeros and no line
// break, and the next store, reported stored, was glued to them), and just before it during a
// save, then again right after the line went (the copy that a line possibly glued to the piece
// gets was not looked at, and the save's drop took its first bytes). Each store reported stored
// survives a kill.
TEST(DiskCacheJournal, CutsAroundAnAppendLoseNoStoreReportedStored)
{
    using SystemCalls::Failure;
    struct Case
    {
        const char* what;
        bool failTheWrite;  // else: during a save, with a second cut right after the write
        bool insideALine;   // the first cut, with the write failing
        std::uintmax_t secondCut;
    };
    const Case cases[] = {
        {"cut at a line end, the write failing", true, false, 0},
        {"cut inside a line, the write failing", true, true, 0},
        {"during a save, cut again to nothing after the write", false, false, 0},
        {"during a save, cut again to a piece after the write", false, false, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir dir;
        TempDir crash;
        LogCapture logs;
        auto cache = Open(dir.path());
        const fs::path journalPath = dir.path() / Detail::JournalFileName;
        const std::string journal = dir.path().filename().string() + "/" + Detail::JournalFileName;
        ASSERT_TRUE(Store(*cache, "saved", ValueOf("saved", 100)));
        cache->Save();
        ASSERT_TRUE(Store(*cache, "a", ValueOf("a", 100)));
        const auto firstLine = fs::file_size(journalPath);
        ASSERT_TRUE(Store(*cache, "b", ValueOf("b", 100)));
        bool armed = true;
        if (c.failTheWrite)
        {
            const std::uintmax_t cut = c.insideALine ? firstLine / 2 : firstLine;
            cache->SetFaultHookForTests(
                [&](const std::string& point)
                {
                    if (point != "journal-append" || !std::exchange(armed, false))
                        return;
                    fs::resize_file(journalPath, cut);
                    SystemCalls::FailOnThisThread({Failure{"write", journal, 1, ENOSPC}});
                });
            EXPECT_ANY_THROW(Store(*cache, "c", ValueOf("c", 100)));
            cache->SetFaultHookForTests(nullptr);
            SystemCalls::FailOnThisThread({});
            ASSERT_TRUE(Store(*cache, "d", ValueOf("d", 100)));
        }
        else
        {
            bool once = true;
            Engine::File::SetBeforeReplaceHookForTests(
                [&](const fs::path&)
                {
                    if (!std::exchange(once, false))
                        return;
                    cache->SetFaultHookForTests(
                        [&](const std::string& point)
                        {
                            if (point != "journal-append" || !std::exchange(armed, false))
                                return;
                            fs::resize_file(journalPath, 5);
                            SystemCalls::Arm(1, [&] { fs::resize_file(journalPath, c.secondCut); });
                        });
                    EXPECT_TRUE(Store(*cache, "d", ValueOf("d", 100)));
                    cache->SetFaultHookForTests(nullptr);
                    SystemCalls::Disarm();
                });
            cache->Save();
            Engine::File::SetBeforeReplaceHookForTests(nullptr);
        }

        // A kill now, before the lookup files are saved again: the folder as it is.
        auto reopened = OpenAfterAKill(dir.path(), crash);
        EXPECT_EQ(Read(*reopened, "saved"), ValueOf("saved", 100));
        EXPECT_EQ(Read(*reopened, "d"), ValueOf("d", 100)) << "reported stored";
        EXPECT_FALSE(reopened->ContainsKey("c"));
    }
}
