#pragma once
// Temporary folders, a virtual clock, log capture, a file-size limit and crash copies for the
// cache tests.
#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/io/DateTime.h"
#include "modelsdk/Cache/CacheClock.h"
#include "modelsdk/Cache/DiskCache.h"
#include "modelsdk/Logging/LogManager.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "testing/ModelSdkLogCapture.h"
#include "testing/TempFolder.h"

namespace CacheTests
{
namespace fs = std::filesystem;

// Every cache test folder comes from mkdtemp under the system temp folder.
class TempDir : public ZorvTesting::TempFolder
{
public:
    TempDir() : ZorvTesting::TempFolder("zorv-cache") {}
};

// The engine's virtual clock, for the wall clock and the steady timer of the entries.
class VirtualClock
{
public:
    VirtualClock() : _clock(Engine::Time::UseVirtualClock())
    {
        _clock.SetUtcNow(std::chrono::system_clock::time_point(std::chrono::seconds(1767268800)));  // 2026-01-01 12:00Z
    }
    ~VirtualClock() { Engine::Time::SetClockSource(nullptr); }
    void AdvanceSeconds(double s) { _clock.Advance(s); }
    std::uint64_t UnixSeconds() const
    {
        return static_cast<std::uint64_t>(Engine::DateTime::UtcNow().ToUnixTimeSeconds());
    }

private:
    Engine::VirtualClock& _clock;
};

// Captures every log message, down to Trace, while alive.
class LogCapture : public ZorvTesting::ModelSdkLogCapture
{
public:
    LogCapture() : ZorvTesting::ModelSdkLogCapture(VEXO::ModelSDK::Logging::LogLevel::Trace) {}
};

inline std::string Bytes(std::size_t n, char fill = 'x') { return std::string(n, fill); }

inline void WriteFile(const fs::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// What a crash leaves: the files of `from` as they are now, copied into `to`.
inline void CopyAsACrashLeavesIt(const fs::path& from, const TempDir& to)
{
    for (const auto& e : fs::directory_iterator(from))
        if (e.is_regular_file())
            fs::copy_file(e.path(), to.path() / e.path().filename());
}

// RLIMIT_FSIZE set to `bytes` while alive (SIGXFSZ ignored, so writes past it fail with EFBIG).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &_old);
        rlimit small = _old;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &_old); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit _old{};
};

// How long opening a cache waits for a held folder, for one test (however the test ends).
class FolderLockWait
{
public:
    explicit FolderLockWait(std::int64_t milliseconds) { Plodd::DiskCache::FolderLockWaitMilliseconds = milliseconds; }
    ~FolderLockWait() { Plodd::DiskCache::FolderLockWaitMilliseconds = _old; }
    FolderLockWait(const FolderLockWait&) = delete;
    FolderLockWait& operator=(const FolderLockWait&) = delete;

private:
    std::int64_t _old = Plodd::DiskCache::FolderLockWaitMilliseconds.load();
};
}  // namespace CacheTests

// ThreadSanitizer stops a child forked from a threaded process as soon as the child starts a
// thread (a cache's own thread, say): the tests whose children open a cache skip under it.
#ifdef __SANITIZE_THREAD__
#define SKIP_IF_FORKED_CHILDREN_CANNOT_START_THREADS() \
    GTEST_SKIP() << "ThreadSanitizer stops a forked child of a threaded process that starts threads"
#else
#define SKIP_IF_FORKED_CHILDREN_CANNOT_START_THREADS() static_cast<void>(0)
#endif
