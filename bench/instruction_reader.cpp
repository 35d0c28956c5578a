// Throughput of the instruction reader against a bare pugixml parse of the same bytes.
// A large version-7 file is generated in memory: thousands of bricks and steps, nested
// sub-builds, views with explodes, arrows, view-brick lists and function arrows.
//   build/release/bench_instruction_reader
// "x_bare" on the full read is its time over the bare parse (the goal: at most 3).
// BM_FullReadV9/N reads a generated version-9 file of N bricks (several instructions,
// overrides, graph) against a bare parse of the same bytes; its counters are described above it.
// BM_ParseV9/N splits off the parse's share of that read (the input's copy and the engine's
// parse in place, each over the same floor).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/LargeBlocks.h"
#include "engine/xml/Xml.h"
#include "instructions/BuildingExperienceFactory.h"
#include "instructions/Log.h"
#include "testing/GeneratedModels.h"

namespace
{
using BenchModels::GenerateFile;
using BenchModels::GenerateFileV9;

const std::string& File()
{
    static const std::string file = GenerateFile(5000, 250, 12);
    return file;
}

double BareParseSeconds()
{
    static const double seconds = [] {
        pugi::xml_document doc;
        const int rounds = 10;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i)
            doc.load_buffer(File().data(), File().size());
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
    }();
    return seconds;
}

void BM_BarePugixmlParse(benchmark::State& state)
{
    for (auto _ : state)
    {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(File().data(), File().size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(File().size()));
}

void BM_EngineXmlParse(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Engine::XmlDocument::Parse(File()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(File().size()));
}

void BM_FullRead(benchmark::State& state)
{
    using VEXO::QUIBLib::BuildingExperienceFactory;
    std::pair<int32_t, int32_t> version;
    const double bare = BareParseSeconds();
    double total = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto experience = BuildingExperienceFactory::Create(File(), version, BuildingExperienceFactory::Options::None);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(experience.get());
        state.PauseTiming();
        experience.reset();  // releasing the model is not part of the read
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(File().size()));
    state.counters["x_bare"] = total / static_cast<double>(state.iterations()) / bare;
    state.counters["MB"] = static_cast<double>(File().size()) / 1e6;
}

// The version 9 file at a size: about 0.65 steps per brick, as in a real model; with uuids, the
// same content with 36-character ids.
const std::string& FileV9(int bricks, bool uuids = false)
{
    static std::map<std::pair<int, bool>, std::string> files;
    auto it = files.find({bricks, uuids});
    if (it == files.end())
        it = files
                 .emplace(std::pair{bricks, uuids},
                          GenerateFileV9(bricks, 5, std::max(1, bricks / 100), 12, uuids))
                 .first;
    return it->second;
}

// Heap bytes in use and their peak, over operator new, pugixml's allocations and large blocks (the
// bench runs on one thread).
int64_t g_live = 0;
int64_t g_peak = 0;
int64_t g_allocations = 0;

// The heap in use and the model arena's large blocks (mapped apart from the heap), less the
// blocks released arenas keep for the next one (a read takes them before it asks the heap).
int64_t Live()
{
    return g_live + static_cast<int64_t>(Engine::LargeBlocks::BytesInUse()) -
           static_cast<int64_t>(VEXO::QUIBLib::ModelArena::CachedBlockBytes());
}

void* Counted(std::size_t size)
{
    void* p = std::malloc(size);
    if (p)
    {
        g_live += static_cast<int64_t>(malloc_usable_size(p));
        ++g_allocations;
        g_peak = std::max(g_peak, Live());
    }
    return p;
}

// operator delete below hands its blocks here; they came from malloc in Counted.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void Uncounted(void* p)
{
    if (!p)
        return;
    g_live -= static_cast<int64_t>(malloc_usable_size(p));
    std::free(p);
}

// This thread's processor time in seconds, user and system (page faults included): steadier
// than the wall clock on a shared machine, and the same for the read and its floor.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The median of the values (the upper one of an even count).
double MedianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median processor time of several calls of f, in seconds.
template <class F>
double MedianSeconds(int rounds, F&& f)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i)
    {
        const double start = CpuSeconds();
        f();
        times.push_back(CpuSeconds() - start);
    }
    return MedianOf(std::move(times));
}

void BM_BarePugixmlParseV9(benchmark::State& state)
{
    const std::string& file = FileV9(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(file.data(), file.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}

// The file's bytes in a buffer of their own, filled as the product's file read fills one
// (BuildingExperienceFactory::ReadFile: one byte of room past the end, large pages asked for
// before the first write).
std::string InputCopy(const std::string& file)
{
    std::string bytes;
    Engine::LargeBlocks::ReserveText(bytes, file.size() + 1);
    bytes.assign(file);
    return bytes;
}

// One bare parse of the bytes: the floor, in processor seconds. The bytes are copied as the read
// copies its own (InputCopy) and pugixml parses them in place into a new document, so both sides
// pay the same for their input and the ratio is the reader's work over pugixml's. pugixml's own
// copy (load_buffer) is no fair floor past glibc's largest mapping threshold (32 MiB): each call
// maps fresh small pages for it, faulted in one by one, where the read's copy asks for large
// pages (the 200k-brick floor was a quarter slower for it).
double BareParseOnce(const std::string& file)
{
    return MedianSeconds(1,
                         [&]
                         {
                             std::string bytes = InputCopy(file);
                             pugi::xml_document doc;
                             benchmark::DoNotOptimize(doc.load_buffer_inplace(bytes.data(), bytes.size()));
                         });
}

// pugixml's own copy and parse (load_buffer), a new document, in processor seconds.
double LoadBufferOnce(const std::string& file)
{
    return MedianSeconds(1,
                         [&]
                         {
                             pugi::xml_document doc;
                             benchmark::DoNotOptimize(doc.load_buffer(file.data(), file.size()));
                         });
}

// Counters: x_bare, the median over the iterations of a read over a bare parse of the same
// bytes just before it (processor time; the goal: at most 3); ns_brick, the median read per brick (flat within 20% from 10k bricks up);
// x_file, the peak heap during one read (document and model) over the file size (at most 4);
// x_model, the heap the finished model keeps over the file size; bare_ms and read_ms, the two
// medians; bare_ns_brick, the floor per brick (how much of ns_brick's growth the parse alone
// shows on this machine); allocs_brick, the heap blocks one read asks for per brick; release_ms,
// the median release of a finished model after each read, and x_release, that over the floor
// (what x_bare would add if the release were counted). Heap figures include the large blocks (mapped apart from the
// heap). The floor's copy is made as the read's (see BareParseOnce) and its tree goes on a heap
// the previous read left warm (the separate BM_BarePugixmlParseV9 loop, pugixml's own copy on a
// heap nothing warmed, is slower).
void FullReadV9(benchmark::State& state, bool uuids)
{
    using VEXO::QUIBLib::BuildingExperienceFactory;
    const int bricks = static_cast<int>(state.range(0));
    const std::string& file = FileV9(bricks, uuids);
    std::pair<int32_t, int32_t> version;
    std::vector<double> times;
    std::vector<double> ratios;
    std::vector<double> bares;
    std::vector<double> releases;
    for (auto _ : state)
    {
        // The floor in turn with each read (a new document, as a read makes one), so that a
        // change in the machine's speed moves both.
        state.PauseTiming();
        const double bare = BareParseOnce(file);
        state.ResumeTiming();
        // As a product load reads: the file's bytes in a string of their own (the copy is
        // counted, as the bare parse's copy is), parsed in place.
        const double start = CpuSeconds();
        auto experience = BuildingExperienceFactory::Create(InputCopy(file), version,
                                                            BuildingExperienceFactory::Options::None);
        times.push_back(CpuSeconds() - start);
        ratios.push_back(times.back() / bare);
        bares.push_back(bare);
        benchmark::DoNotOptimize(experience.get());
        state.PauseTiming();
        const double released = CpuSeconds();
        experience.reset();  // releasing the model is not part of the read
        releases.push_back(CpuSeconds() - released);
        state.ResumeTiming();
    }
    const int64_t before = Live();
    double model = 0;
    g_peak = before;
    const int64_t allocationsBefore = g_allocations;
    {
        auto experience = BuildingExperienceFactory::Create(InputCopy(file), version,
                                                            BuildingExperienceFactory::Options::None);
        benchmark::DoNotOptimize(experience.get());
        model = static_cast<double>(Live() - before);
    }
    const double peak = static_cast<double>(g_peak - before);
    // Heap blocks one read asks for, per brick (the file's copy and pugixml's pages included).
    state.counters["allocs_brick"] = static_cast<double>(g_allocations - allocationsBefore) / bricks;
    const double median = MedianOf(times);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
    state.counters["x_bare"] = MedianOf(ratios);
    state.counters["ns_brick"] = median * 1e9 / bricks;
    state.counters["x_file"] = peak / static_cast<double>(file.size());
    state.counters["x_model"] = model / static_cast<double>(file.size());
    state.counters["MB"] = static_cast<double>(file.size()) / 1e6;
    const double floor = MedianOf(bares);
    state.counters["bare_ms"] = floor * 1e3;
    state.counters["read_ms"] = median * 1e3;
    // Releasing the model (not part of the read, but paid by every caller that drops one).
    state.counters["release_ms"] = MedianOf(releases) * 1e3;
    state.counters["x_release"] = MedianOf(releases) / floor;
    // The floor's own cost per brick, to set the growth of ns_brick against the parse's.
    state.counters["bare_ns_brick"] = floor * 1e9 / bricks;
}

// The parse's share of BM_FullReadV9: in turn with the same floor (the input's copy, parsed in
// place by pugixml), the copy alone (x_copy), pugixml's own copy and parse (x_load_buffer) and the
// engine's parse in place of a copy, with its checks (x_engine; see
// Engine::XmlDocument::ParseInPlace), each over the floor. What a read costs past x_engine is the
// reader's own walk and the model.
void BM_ParseV9(benchmark::State& state)
{
    const int bricks = static_cast<int>(state.range(0));
    const std::string& file = FileV9(bricks);
    std::vector<double> bare, copy, loadBuffer, engine;
    for (auto _ : state)
    {
        bare.push_back(BareParseOnce(file));
        copy.push_back(MedianSeconds(1, [&] { benchmark::DoNotOptimize(InputCopy(file)); }));
        loadBuffer.push_back(LoadBufferOnce(file));
        engine.push_back(MedianSeconds(
            1, [&] { benchmark::DoNotOptimize(Engine::XmlDocument::ParseInPlace(InputCopy(file))); }));
    }
    const double floor = MedianOf(bare);
    state.counters["x_copy"] = MedianOf(copy) / floor;
    state.counters["x_load_buffer"] = MedianOf(loadBuffer) / floor;
    state.counters["x_engine"] = MedianOf(engine) / floor;
    state.counters["bare_ns_brick"] = floor * 1e9 / bricks;
}

void BM_FullReadV9(benchmark::State& state)
{
    FullReadV9(state, false);
}
// The same content with 36-character uuids for ids, as product files have them.
void BM_FullReadV9Uuids(benchmark::State& state)
{
    FullReadV9(state, true);
}

void BM_ModelRead(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(VEXO::QUIBLib::ModelFactory::Create(File()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(File().size()));
}

BENCHMARK(BM_BarePugixmlParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineXmlParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePugixmlParseV9)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(10000)->Arg(60000)->Arg(200000);
// At least two seconds of reads at every size, so that the medians at 200k bricks are taken over
// several reads as at the smaller sizes (by default a read of one second runs once, and its one
// figure is that of a first read on a cold heap).
BENCHMARK(BM_FullReadV9)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(60000)
    ->Arg(200000);
BENCHMARK(BM_FullReadV9Uuids)->Unit(benchmark::kMillisecond)->MinTime(2)->Arg(10000)->Arg(60000);
BENCHMARK(BM_ParseV9)->Unit(benchmark::kMillisecond)->MinTime(2)->Arg(1000)->Arg(10000)->Arg(60000)->Arg(200000);
}  // namespace

void* operator new(std::size_t size)
{
    if (void* p = Counted(size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { Uncounted(p); }
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { Uncounted(p); }

// Extra modes for whole-process figures:
//   bench_instruction_reader --write-v9 BRICKS PATH   writes the generated version-9 file
//   bench_instruction_reader --write-v9-uuids BRICKS PATH   the same with 36-character uuids
//   bench_instruction_reader --bare-parse PATH         reads a file and parses it with pugixml only
int main(int argc, char** argv)
{
    pugi::set_memory_management_functions(Counted, Uncounted);
    if (argc == 4 && std::string_view(argv[1]) == "--write-v9")
    {
        std::ofstream(argv[3], std::ios::binary) << FileV9(std::atoi(argv[2]));
        return 0;
    }
    if (argc == 4 && std::string_view(argv[1]) == "--write-v9-uuids")
    {
        std::ofstream(argv[3], std::ios::binary) << FileV9(std::atoi(argv[2]), true);
        return 0;
    }
    if (argc == 3 && std::string_view(argv[1]) == "--bare-parse")
    {
        // Read as the model tools read a file, then parsed in place (as pugixml's load_file does):
        // one copy of the bytes, as a model read makes (load_buffer would copy them once more).
        std::string text = VEXO::QUIBLib::BuildingExperienceFactory::ReadFile(argv[2]);
        pugi::xml_document doc;
        const auto parsed = doc.load_buffer_inplace(text.data(), text.size());
        std::printf("%s\n", parsed.description());
        return parsed ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
