// Disk cache: storing and reading 10,000 entries of 4 KiB, and storing into a full cache
// (every store evicts). Reports operations per second and how long the calling (main)
// thread is blocked per read and per store. The bare figures do the same file work without the
// cache (a store: write and sync a temporary file, rename it, append and sync a journal line, sync
// the folder; a read: open and read), the floor of the store and read figures.
// BM_StoreAgainstBare alternates chunks of cache stores and bare stores, so both see the same
// load of a shared machine, and reports the median of the chunks' ratios (x_bare). BM_OpenAndLoad
// opens a cache folder of 5k, 50k and 100k entries (lookup files written beforehand) and loads it.
// BM_StoreSameBytes stores one small body under 2k and 8k keys. BM_LoadJournalOfMalformedLines
// loads a journal of many malformed lines. BM_QuestionsDuringTimedPass times the timed pass over
// 10k and 100k entries and the longest wait of another thread's lookups meanwhile.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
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

// The same small body stored under `count` keys (an empty answer or one placeholder under many
// addresses); the microseconds the stores blocked.
double StoreSameBody(Cache& cache, int count)
{
    double blocked = 0;
    for (int i = 0; i < count; ++i)
        blocked += StoreBlocking(cache, "https://content/empty/" + std::to_string(i), "{}");
    return blocked;
}

// Each store of the same body takes the first index of that digest no key holds. us_per_store
// should stay flat from 2k to 8k keys.
void BM_StoreSameBytes(benchmark::State& state)
{
    Quiet();
    const int count = static_cast<int>(state.range(0));
    double blocked = 0;
    for (auto _ : state)
    {
        Folder folder;
        auto cache = MakeCache(folder.path, 1ull << 40);
        blocked += StoreSameBody(*cache, count);
    }
    state.counters["us_per_store"] = blocked / (double(count) * state.iterations());
}
BENCHMARK(BM_StoreSameBytes)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The same small body under N keys, then N / 10 rounds of removing one of the first keys and
// storing the body under a new key (the new key takes the freed index): us_per_round should stay
// flat from 2k to 8k keys.
void BM_SameBytesRemoveAndStore(benchmark::State& state)
{
    Quiet();
    const int count = static_cast<int>(state.range(0));
    double seconds = 0;
    for (auto _ : state)
    {
        Folder folder;
        auto cache = MakeCache(folder.path, 1ull << 40);
        StoreSameBody(*cache, count);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count / 10; ++i)
        {
            cache->Remove("https://content/empty/" + std::to_string(i));
            StoreBlocking(*cache, "https://content/again/" + std::to_string(i), "{}");
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["us_per_round"] = seconds * 1e6 / (double(count / 10) * state.iterations());
}
BENCHMARK(BM_SameBytesRemoveAndStore)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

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

// The same with a handler that refreshes every added entry through the entry it is given (a
// read counted from outside the cache), for full caches of 1,000 and 16,000 small entries:
// block_us_per_store should not grow with the entries (each such refresh puts one entry back
// in the order; ranking every entry anew after each made a store cost the whole cache).
void BM_EvictWithOutsideRefreshes(benchmark::State& state)
{
    Quiet();
    const int entries = static_cast<int>(state.range(0));
    constexpr int kExtra = 500;
    constexpr std::size_t kSmall = 64;
    double blocked = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        Folder folder;
        auto cache = MakeCache(folder.path, std::uint64_t(entries) * kSmall);
        cache->EntryAdded.Add([](Cache&, const Cache::EntryView& entry) { entry->Refresh(); });
        for (int i = 0; i < entries; ++i)
            StoreBlocking(*cache, "https://content/item/" + std::to_string(i), Value(i).substr(0, kSmall));
        state.ResumeTiming();
        for (int i = 0; i < kExtra; ++i)
            blocked += StoreBlocking(*cache, "https://content/extra/" + std::to_string(i),
                                     Value(entries + i).substr(0, kSmall));
        state.PauseTiming();
        if (cache->Count() != std::size_t(entries))
            state.SkipWithError("the cache did not stay at its capacity");
        cache.reset();
        state.ResumeTiming();
    }
    state.counters["block_us_per_store"] = blocked / (double(kExtra) * state.iterations());
}
BENCHMARK(BM_EvictWithOutsideRefreshes)->Arg(1000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
void WriteAndSync(const fs::path& path, const std::string& bytes, int flags)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0)
        std::abort();
    ::close(fd);
}

// One bare store: the file work a cache store does, without the cache.
void BareStore(const fs::path& folder, int i)
{
    const std::string key = "https://content/item/" + std::to_string(i);
    const auto temp = folder / ("temp" + std::to_string(i));
    const auto target = folder / ("content" + std::to_string(i));
    WriteAndSync(temp, Value(i), O_TRUNC);
    fs::rename(temp, target);
    WriteAndSync(folder / "journal",
                 "{\"op\":\"put\",\"Key\":\"" + key + "\",\"File\":\"" + target.filename().string() + "\"}\n", O_APPEND);
    Engine::File::Sync(folder);
}

void BM_BareStore10000(benchmark::State& state)
{
    for (auto _ : state)
    {
        Folder folder;
        for (int i = 0; i < kEntries; ++i)
            BareStore(folder.path, i);
    }
    state.counters["ops_per_s"] = benchmark::Counter(double(kEntries) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareStore10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

// 10,000 stores into the cache and 10,000 bare stores, in alternating chunks of 500. A cache
// chunk ends with a save of the lookup files (what the background thread does every two seconds
// of stores), so the cache's whole file work is timed; block_us_per_store is the caller's wait.
void BM_StoreAgainstBare(benchmark::State& state)
{
    Quiet();
    constexpr int kChunk = 500;
    std::vector<double> ratios;
    std::vector<double> blockRatios;
    double cacheSeconds = 0;
    double bareSeconds = 0;
    double blocked = 0;
    for (auto _ : state)
    {
        Folder cacheFolder;
        Folder bareFolder;
        auto cache = MakeCache(cacheFolder.path, 1ull << 40);
        for (int first = 0; first < kEntries; first += kChunk)
        {
            const auto cacheStart = std::chrono::steady_clock::now();
            double chunkBlocked = 0;
            for (int i = first; i < first + kChunk; ++i)
                chunkBlocked += StoreBlocking(*cache, "https://content/item/" + std::to_string(i), Value(i));
            cache->Save();
            const double cacheChunk = std::chrono::duration<double>(std::chrono::steady_clock::now() - cacheStart).count();

            const auto bareStart = std::chrono::steady_clock::now();
            for (int i = first; i < first + kChunk; ++i)
                BareStore(bareFolder.path, i);
            const double bareChunk = std::chrono::duration<double>(std::chrono::steady_clock::now() - bareStart).count();

            ratios.push_back(cacheChunk / bareChunk);
            blockRatios.push_back(chunkBlocked / 1e6 / bareChunk);
            cacheSeconds += cacheChunk;
            bareSeconds += bareChunk;
            blocked += chunkBlocked;
        }
    }
    const double stores = double(kEntries) * double(state.iterations());
    state.counters["cache_ops_per_s"] = stores / cacheSeconds;
    state.counters["bare_ops_per_s"] = stores / bareSeconds;
    state.counters["block_us_per_store"] = blocked / stores;
    state.counters["x_bare"] = Median(ratios);
    state.counters["x_bare_blocked"] = Median(blockRatios);
    state.counters["x_bare_total"] = cacheSeconds / bareSeconds;
}
BENCHMARK(BM_StoreAgainstBare)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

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
void FillFolder(const fs::path& dir, int count, std::string (*valueOf)(int) = [](int i) { return std::to_string(i); })
{
    namespace D = Plodd::DiskCache::Detail;
    std::vector<D::LookupRecord> entries;
    std::vector<D::LookupRecord> files;
    for (int i = 0; i < count; ++i)
    {
        const std::string key = "https://content/item/" + std::to_string(i);
        const std::string value = valueOf(i);
        const std::string name = D::ContentFileName(std::string(64, 'A'), i);
        std::ofstream(dir / name, std::ios::binary) << value;
        entries.push_back({key, Plodd::DiskCache::CacheEntry<std::string>(key, value.size()).SaveToString()});
        files.push_back({key, name});
    }
    Engine::File::WriteAllText(dir / D::EntryLookupFileName, D::WriteLookupDocument(entries, true));
    Engine::File::WriteAllText(dir / D::FileLookupFileName, D::WriteLookupDocument(files, false));
}

// Reads of the same 10,000 values through the cache and bare, in alternating chunks of 1,000.
void BM_ReadAgainstBare(benchmark::State& state)
{
    Quiet();
    constexpr int kChunk = 1000;
    Folder cacheFolder;
    Folder bareFolder;
    FillFolder(cacheFolder.path, kEntries, Value);
    for (int i = 0; i < kEntries; ++i)
        std::ofstream(bareFolder.path / ("content" + std::to_string(i)), std::ios::binary) << Value(i);
    auto cache = MakeCache(cacheFolder.path, 1ull << 40);
    cache->Load();
    std::vector<double> ratios;
    double cacheSeconds = 0;
    double bareSeconds = 0;
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        for (int first = 0; first < kEntries; first += kChunk)
        {
            const auto cacheStart = std::chrono::steady_clock::now();
            for (int i = first; i < first + kChunk; ++i)
                bytes += cache->GetValue("https://content/item/" + std::to_string(i)).ReadToEnd().size();
            const double cacheChunk = std::chrono::duration<double>(std::chrono::steady_clock::now() - cacheStart).count();
            const auto bareStart = std::chrono::steady_clock::now();
            for (int i = first; i < first + kChunk; ++i)
                bytes += Engine::ReadStream(bareFolder.path / ("content" + std::to_string(i))).ReadToEnd().size();
            const double bareChunk = std::chrono::duration<double>(std::chrono::steady_clock::now() - bareStart).count();
            ratios.push_back(cacheChunk / bareChunk);
            cacheSeconds += cacheChunk;
            bareSeconds += bareChunk;
        }
    }
    benchmark::DoNotOptimize(bytes);
    const double reads = double(kEntries) * double(state.iterations());
    state.counters["cache_us_per_read"] = cacheSeconds * 1e6 / reads;
    state.counters["bare_us_per_read"] = bareSeconds * 1e6 / reads;
    state.counters["x_bare"] = Median(ratios);
}
BENCHMARK(BM_ReadAgainstBare)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Each iteration opens a new cache over the folder and loads it, timed, after `restore` (not
// timed) puts back what the last Load rewrote; a load that does not end with `expected` entries
// fails the benchmark. The median time over the iterations, in microseconds per `units`.
double MedianLoadMicroseconds(benchmark::State& state, const fs::path& folder, std::size_t expected, double units,
                              const std::function<void()>& restore = {})
{
    std::vector<double> times;
    for (auto _ : state)
    {
        if (restore)
        {
            state.PauseTiming();
            restore();
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        auto cache = MakeCache(folder, 1ull << 40);
        cache->Load();
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                        units);
        if (cache->Count() != expected)
            state.SkipWithError("the cache did not load the entries it should");
        state.PauseTiming();
        cache.reset();
        state.ResumeTiming();
    }
    return Median(times);
}

void BM_OpenAndLoad(benchmark::State& state)
{
    Quiet();
    const int count = static_cast<int>(state.range(0));
    Folder folder;
    FillFolder(folder.path, count);
    // Linear loading keeps this flat from 5k to 100k entries.
    state.counters["median_us_per_entry"] = MedianLoadMicroseconds(state, folder.path, count, count);
}
BENCHMARK(BM_OpenAndLoad)->Arg(5000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
// A folder of `count` entries of one body (one digest, indexes 0, 1, 3, 4, ...: the file at index
// 2 is gone), and count / 2 more rows that name the missing index 2 (a folder a crash or a copy
// left): Load drops those rows. median_us_per_entry should stay flat from 5k to 20k.
void BM_LoadRowsNamingAMissingFile(benchmark::State& state)
{
    Quiet();
    namespace D = Plodd::DiskCache::Detail;
    const int count = static_cast<int>(state.range(0));
    Folder folder;
    std::vector<D::LookupRecord> entries;
    std::vector<D::LookupRecord> files;
    const std::string digest(64, 'B');
    auto add = [&](const std::string& key, const std::string& name)
    {
        entries.push_back({key, Plodd::DiskCache::CacheEntry<std::string>(key, 2).SaveToString()});
        files.push_back({key, name});
    };
    for (int i = 0; i < count; ++i)
    {
        const std::string name = D::ContentFileName(digest, i < 2 ? i : i + 1);
        std::ofstream(folder.path / name, std::ios::binary) << "{}";
        add("https://content/item/" + std::to_string(i), name);
    }
    for (int i = 0; i < count / 2; ++i)
        add("https://content/gone/" + std::to_string(i), D::ContentFileName(digest, 2));
    Engine::File::WriteAllText(folder.path / D::EntryLookupFileName, D::WriteLookupDocument(entries, true));
    Engine::File::WriteAllText(folder.path / D::FileLookupFileName, D::WriteLookupDocument(files, false));
    const std::string entryText = Engine::File::ReadAllText(folder.path / D::EntryLookupFileName);
    const std::string fileText = Engine::File::ReadAllText(folder.path / D::FileLookupFileName);
    // Load rewrites the lookup files without the dropped rows: each round starts from the same folder.
    state.counters["median_us_per_entry"] =
        MedianLoadMicroseconds(state, folder.path, count, count + count / 2,
                               [&]
                               {
                                   Engine::File::WriteAllText(folder.path / D::EntryLookupFileName, entryText);
                                   Engine::File::WriteAllText(folder.path / D::FileLookupFileName, fileText);
                               });
}
BENCHMARK(BM_LoadRowsNamingAMissingFile)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Many malformed lines: a journal of 1M short lines that are no JSON object ("x" and "{x}", as a
// damaged or crafted file holds them), within the read bound, loaded by a new cache. Each line is
// tried as JSON and skipped; us_per_line should stay well under a microsecond (a failed try threw
// and caught an exception per line, and a 63 MB journal of such lines took 70 s to load).
void BM_LoadJournalOfMalformedLines(benchmark::State& state)
{
    Quiet();
    constexpr int kLines = 1000000;
    std::string journal;
    journal.reserve(kLines * 4);
    for (int i = 0; i < kLines; ++i)
        journal += i % 2 ? "{x}\n" : "x\n";
    Folder folder;
    state.counters["median_us_per_line"] = MedianLoadMicroseconds(
        state, folder.path, 0, kLines,
        [&] { Engine::File::WriteAllText(folder.path / Plodd::DiskCache::Detail::JournalFileName, journal); });
}
BENCHMARK(BM_LoadJournalOfMalformedLines)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// An entry lookup file of N empty objects (a crafted or damaged file within the read bound): each
// is an unreadable record. Read as its events come, it keeps none of them; read whole first, a
// 63 MB file of them took 39 s and 3.1 GB. ns_per_item should stay flat from 1M to 4M items.
void BM_LoadLookupFileOfEmptyObjects(benchmark::State& state)
{
    Quiet();
    namespace D = Plodd::DiskCache::Detail;
    const int count = static_cast<int>(state.range(0));
    std::string text = "{\"$values\":[";
    text.reserve(static_cast<std::size_t>(count) * 3 + 16);
    for (int i = 0; i < count; ++i)
        text += i ? ",{}" : "{}";
    text += "]}";
    Folder folder;
    // Load rewrites the file.
    state.counters["ns_per_item"] =
        1e3 * MedianLoadMicroseconds(state, folder.path, 0, count,
                                     [&] { Engine::File::WriteAllText(folder.path / D::EntryLookupFileName, text); });
}
BENCHMARK(BM_LoadLookupFileOfEmptyObjects)->Arg(1 << 20)->Arg(1 << 22)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The timed pass over a folder of `count` entries (it drops entries whose content file is gone)
// while another thread asks the cache whether it holds keys, as stores and reads do meanwhile:
// pass_ms is the pass (with its save), longest_wait_ms the longest one question took during it.
void BM_QuestionsDuringTimedPass(benchmark::State& state)
{
    Quiet();
    const int count = static_cast<int>(state.range(0));
    Folder folder;
    FillFolder(folder.path, count);
    auto cache = MakeCache(folder.path, 1ull << 40);
    cache->Load();
    std::vector<double> passes;
    std::vector<double> waits;
    for (auto _ : state)
    {
        std::atomic<bool> stop{false};
        std::atomic<bool> started{false};
        double longest = 0;
        std::thread asker(
            [&]
            {
                for (int i = 0; !stop.load(std::memory_order_relaxed); ++i)
                {
                    const auto start = std::chrono::steady_clock::now();
                    benchmark::DoNotOptimize(cache->ContainsKey("https://content/item/" + std::to_string(i % count)));
                    longest = std::max(longest, std::chrono::duration<double, std::milli>(
                                                    std::chrono::steady_clock::now() - start).count());
                    started.store(true, std::memory_order_relaxed);
                }
            });
        while (!started.load())
            std::this_thread::yield();
        const auto start = std::chrono::steady_clock::now();
        cache->RunMaintenanceForTests();
        passes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        stop.store(true);
        asker.join();
        waits.push_back(longest);
    }
    state.counters["pass_ms"] = Median(passes);
    state.counters["longest_wait_ms"] = Median(waits);
}
BENCHMARK(BM_QuestionsDuringTimedPass)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
