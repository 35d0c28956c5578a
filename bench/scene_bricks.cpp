// Scene bricks of the generated large product (one model of N bricks) built from their loaded
// drafts with the built-in resources. Reports time and resident-memory growth per brick at 1k, 2k
// and 4k bricks, and the meshes the bricks draw: the goal is a per-brick cost flat within 20 %
// and no common-part mesh per brick (combined meshes stay one per design and group).
#include "engine/scene/GameObject.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "engine/scene/Resources.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/bundles/AssetBundle.h"
#include "engine/web/WebRequestTransport.h"
#include "host/CompositionRoot.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Logging/LogManager.h"
#include "modelsdk/Materials/MaterialLibraryAsset.h"
#include "modelsdk/Model/MaterialFactory.h"
#include "modelsdk/Model/SceneBuildRun.h"
#include "testing/TempFolder.h"
#include "tools/SampleContent/SampleContentWriter.h"

namespace
{
namespace fs = std::filesystem;
using namespace VEXO::ModelSDK;
using namespace VEXO::ModelSDK::Model;

// ru_maxrss is the peak resident size of the process, in kilobytes on Linux. It never falls, so
// the difference between two readings is the growth of the peak between them, not the memory held
// at that moment.
long ResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Prepares a clean engine with the timer stopped, times one build, then counts what the build made
// with the timer stopped again. The results are assigned rather than summed, so the counters
// describe the last iteration.
void BM_SceneBricks(benchmark::State& state)
{
    const int bricks = static_cast<int>(state.range(0));
    ZorvTesting::TempFolder folder;
    const fs::path content = folder.path() / "content";
    ZORVPlatform::Tools::WriteSampleContent(content, bricks);
    Logging::LogManager::SetConfiguration(Logging::LoggingConfiguration{});
    Engine::AssetBundleCache::SetCacheFolder(folder.path() / "bundles");
    Assets::BrickGeometryAsset::LowTierOverride = false;
    double seconds = 0.0, loadSeconds = 0.0;
    size_t built = 0, meshes = 0, combined = 0;
    long memory = 0;
    for (auto _ : state)
    {
        // The timer is already running when the loop body starts. It is paused here so that the
        // resets and the composition of the services stay out of the reported time.
        state.PauseTiming();
        Engine::SceneRuntime::Instance().Reset();
        Engine::Resources::Reset();
        Assets::MaterialLibraryAsset::Dispose();
        MaterialFactory::Initialize();
        Assets::MaterialReferenceCounter::Reset();
        Assets::AssetCache::Initialize();
        // The composition and the build run both use this transport, so it is declared before them
        // and lives to the end of the iteration.
        Engine::WebRequestTransport transport;
        Tavro::CompositionOptions composition;
        composition.content = content.string();
        composition.transport = &transport;
        composition.requestOperatorOnFrameLoop = false;
        composition.dataDiskCache = false;
        composition.launcher = false;
        Tavro::CompositionRoot::Compose(composition);
        SceneBuildRun run(content, fs::path(ZORV_SOURCE_DIR) / "resources", transport);
        // Read after the services are composed and the build run is constructed, so that their
        // memory is part of the baseline and not charged to the bricks.
        const long before = ResidentKilobytes();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        auto result = run.Build(content / "products/79999/models/BIG1.kordl", "79999", "BIG1");
        // The per-brick cost uses the build time that the run reports itself, with the load time
        // kept apart, whereas the benchmark's own time covers the whole Build call.
        seconds = result.buildSeconds;
        loadSeconds = result.loadSeconds;
        (void)start;
        state.PauseTiming();
        memory = ResidentKilobytes() - before;
        built = 0;
        // Keyed by mesh pointer: a thousand renderers that share one mesh add one entry, while a
        // mesh made per brick would raise the count with the model size.
        std::set<const Engine::Mesh*> distinct;
        for (SceneBrick* brick : result.sceneBricks)
        {
            // The list can hold empty slots. They are left out of the built count, which is the
            // divisor of the per-brick counters.
            if (brick == nullptr)
                continue;
            ++built;
            for (auto* r : brick->Renderers)
                if (auto* f = r->gameObject()->GetComponent<Engine::MeshFilter>(); f && f->sharedMesh)
                    distinct.insert(f->sharedMesh.get());
        }
        meshes = distinct.size();
        combined = MaterialFactory::Instance().commonCombinedMeshes.size();
        state.ResumeTiming();
    }
    state.counters["bricks"] = static_cast<double>(built);
    state.counters["load_ms"] = loadSeconds * 1e3;
    // The divisor is at least 1, so a build without bricks gives a finite number. For example, 0.2
    // s for 4000 bricks is 200000 us / 4000 = 50 us per brick.
    state.counters["us_per_brick"] = seconds * 1e6 / static_cast<double>(std::max<size_t>(1, built));
    state.counters["kb_per_brick"] = static_cast<double>(memory) / static_cast<double>(std::max<size_t>(1, built));
    state.counters["distinct_meshes"] = static_cast<double>(meshes);
    state.counters["combined_common_meshes"] = static_cast<double>(combined);
    Engine::SceneRuntime::Instance().Reset();
    // The cache folder is a static setting that outlasts this function, while the temporary folder
    // object does not, so the setting is replaced before returning.
    Engine::AssetBundleCache::SetCacheFolder({});
}

// The sizes rise, which suits a peak-memory reading, and the single iteration makes each size one
// full build from a reset engine.
BENCHMARK(BM_SceneBricks)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
