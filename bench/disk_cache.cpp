// Disk cache: storing and reading 10,000 entries of 4 KiB, and storing into a full cache
// (every store evicts). Reports operations per second and how long the calling (main)
// thread is blocked per read and per store. BM_BareStore10000 and BM_BareRead10000 do the same
// file work without the cache (write, sync, rename, append and sync a journal line, sync the
// folder; open and read), the floor of the store and read figures. BM_OpenAndLoad opens a cache
// folder of 5k, 50k and 100k entries (lookup files written beforehand) and loads it.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "engine/io/File.h"
#include "modelsdk/Cache/DiskCache.h"
#include "modelsdk/Logging/LogManager.h"

namespace
{
namespace fs = std::filesystem;
using Cache = Plodd::DiskCache::DiskCache<std::string>;

constexpr int kEntries = 10000;
constexpr std::size_t kValueSize = 4096;

struct Folder
{
    Folder()
    {
        std::string tmpl = (fs::temp_directory_path() / "zorv-bench-cache-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        path = tmpl;
    }
    ~Folder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

std::string Value(int i)
{
    std::string v(kValueSize, static_cast<char>('a' + i % 26));
    const std::string tag = std::to_string(i);
    v.replace(0, tag.size(), tag);  // distinct content per entry
    return v;
}

std::unique_ptr<Cache> MakeCache(const fs::path& dir, std::uint64_t capacity)
{
    auto cache = std::make_unique<Cache>(dir, std::make_shared<Plodd::DiskCache::LruCachePolicy<std::string>>(), capacity);
    cache->ClearFilesOnDispose = false;
    return cache;
}

// The data disk cache's way of storing: start the write on the pool and block until it ends.
double StoreBlocking(Cache& cache, const std::string& key, const std::string& value)
{
    std::istringstream in(value);
    const auto start = std::chrono::steady_clock::now();
    cache.TrySetValueAsync(key, in).Result();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void Quiet() { VEXO::ModelSDK::Logging::LogManager::SetConfiguration({}); }

void BM_Store10000(benchmark::State& state)
{
    Quiet();
    double blocked = 0;
    for (auto _ : state)
    {
        Folder folder;
        auto cache = MakeCache(folder.path, 1ull << 40);
        for (int i = 0; i < kEntries; ++i)
            blocked += StoreBlocking(*cache, "https://content/item/" + std::to_string(i), Value(i));
    }
    state.counters["ops_per_s"] = benchmark::Counter(double(kEntries) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["block_us_per_store"] = blocked / (double(kEntries) * state.iterations());
}
BENCHMARK(BM_Store10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_Read10000(benchmark::State& state)
{
    Quiet();
    Folder folder;
    auto cache = MakeCache(folder.path, 1ull << 40);
    for (int i = 0; i < kEntries; ++i)
        StoreBlocking(*cache, "https://content/item/" + std::to_string(i), Value(i));
    double blocked = 0;
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kEntries; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            auto stream = cache->GetValue("https://content/item/" + std::to_string(i));
            auto data = stream.ReadToEnd();
            blocked += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
            bytes += data.size();
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["ops_per_s"] = benchmark::Counter(double(kEntries) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["block_us_per_read"] = blocked / (double(kEntries) * state.iterations());
}
BENCHMARK(BM_Read10000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_EvictFullCache(benchmark::State& state)
{
    Quiet();
    constexpr int kExtra = 1000;
    double blocked = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        Folder folder;
        auto cache = MakeCache(folder.path, std::uint64_t(kEntries) * kValueSize);
        for (int i = 0; i < kEntries; ++i)
            StoreBlocking(*cache, "https://content/item/" + std::to_string(i), Value(i));
        state.ResumeTiming();
        for (int i = 0; i < kExtra; ++i)  // each store evicts the least recently used entry
            blocked += StoreBlocking(*cache, "https://content/extra/" + std::to_string(i), Value(kEntries + i));
        state.PauseTiming();
        if (cache->Count() != std::size_t(kEntries))
            state.SkipWithError("the cache did not stay at its capacity");
        cache.reset();
        state.ResumeTiming();
    }
    state.counters["ops_per_s"] = benchmark::Counter(double(kExtra) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["block_us_per_store"] = blocked / (double(kExtra) * state.iterations());
}
BENCHMARK(BM_EvictFullCache)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
void WriteAndSync(const fs::path& path, const std::string& bytes, int flags)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0)
        std::abort();
    ::close(fd);
}

void BM_BareStore10000(benchmark::State& state)
{
    for (auto _ : state)
    {
        Folder folder;
        for (int i = 0; i < kEntries; ++i)
        {
            const std::string key = "https://content/item/" + std::to_string(i);
            const auto temp = folder.path / ("temp" + std::to_string(i));
            const auto target = folder.path / ("content" + std::to_string(i));
            WriteAndSync(temp, Value(i), O_TRUNC);
            fs::rename(temp, target);
            WriteAndSync(folder.path / "journal", "{\"op\":\"put\",\"Key\":\"" + key + "\",\"File\":\"" +
                                                      target.filename().string() + "\"}\n",
                         O_APPEND);
            Engine::File::Sync(folder.path);
        }
    }
    state.counters["ops_per_s"] = benchmark::Counter(double(kEntries) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareStore10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_BareRead10000(benchmark::State& state)
{
    Folder folder;
    for (int i = 0; i < kEntries; ++i)
        Engine::File::WriteAllText(folder.path / ("content" + std::to_string(i)), Value(i));
    std::size_t bytes = 0;
    for (auto _ : state)
        for (int i = 0; i < kEntries; ++i)
        {
            Engine::ReadStream stream(folder.path / ("content" + std::to_string(i)));
            bytes += stream.ReadToEnd().size();
        }
    benchmark::DoNotOptimize(bytes);
    state.counters["ops_per_s"] = benchmark::Counter(double(kEntries) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareRead10000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A cache folder of `count` entries, as a cache leaves it after a save: content files and lookup files.
void FillFolder(const fs::path& dir, int count)
{
    namespace D = Plodd::DiskCache::Detail;
    std::vector<D::LookupRecord> entries;
    std::vector<D::LookupRecord> files;
    for (int i = 0; i < count; ++i)
    {
        const std::string key = "https://content/item/" + std::to_string(i);
        const std::string value = std::to_string(i);
        const std::string name = D::ContentFileName(std::string(64, 'A'), i);
        std::ofstream(dir / name, std::ios::binary) << value;
        entries.push_back({key, Plodd::DiskCache::CacheEntry<std::string>(key, value.size()).SaveToString()});
        files.push_back({key, name});
    }
    Engine::File::WriteAllText(dir / D::EntryLookupFileName, D::WriteLookupDocument(entries, true));
    Engine::File::WriteAllText(dir / D::FileLookupFileName, D::WriteLookupDocument(files, false));
}

void BM_OpenAndLoad(benchmark::State& state)
{
    Quiet();
    const int count = static_cast<int>(state.range(0));
    Folder folder;
    FillFolder(folder.path, count);
    for (auto _ : state)
    {
        auto cache = MakeCache(folder.path, 1ull << 40);
        cache->Load();
        if (cache->Count() != static_cast<std::size_t>(count))
            state.SkipWithError("the cache did not load every entry");
        state.PauseTiming();
        cache.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenAndLoad)->Arg(5000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
