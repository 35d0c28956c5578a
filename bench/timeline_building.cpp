// Building the timeline of the large generated product's sub-model (every building instruction in
// one context, as the merged context of an experience) at a given size: the sub-builds
// are loaded once from file URLs, then the timeline is built and cleaned up per iteration.
// Counters: steps and bricks, time per step and per brick, and the memory that the brick lists and
// sets of the brick-state stage hold (views' active, inactive and ghostable lists, the steps'
// disabled and extra sets; vectors at their capacity, a set entry counted as its list entry and a
// hash node). A second build adds a visibility range per four steps of each instruction.
//
//   ZORV_BENCH_BRICKS=2000 bench_timeline_building     (bench/timeline_scaling.sh: 1k, 2k and 4k)

#include "engine/scene/GameObject.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/PlayerLoop.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/systems/SceneSystems.h"
#include "engine/web/WebRequestTransport.h"
#include "host/AreaRegistration.h"
#include "host/CompositionRoot.h"
#include "instructions/Model/BuildingTree.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Logging/LogManager.h"
#include "platform/directing/Loaders/SubBuildLoader.h"
#include "platform/directing/Rendering/VisibilityManager.h"
#include "platform/directing/Timeline/TimelineBuilder.h"
#include "platform/loading/Config/ContentRoot.h"
#include "platform/loading/Product/BiLoadManager.h"
#include "platform/loading/Product/SkuLoader.h"
#include "testing/TempFolder.h"
#include "tools/SampleContent/SampleContentWriter.h"

using namespace ZORVPlatform;
namespace SBL = ZORVPlatform::Loaders::SubBuildLoader;

namespace
{

constexpr const char* kLargeProduct = "79999";

// One loaded product per size: its sub-model's instructions, loaded sub-builds and loose bricks.
struct Loaded
{
    std::unique_ptr<ZorvTesting::TempFolder> folder;
    std::unique_ptr<Engine::WebRequestTransport> transport;
    std::unique_ptr<BiLoadManager> manager;
    std::shared_ptr<SkuAssetAccessor> accessor;
    std::shared_ptr<GlobalDataAccessor> globalData;
    std::shared_ptr<SubModelInfo> subModel;
    std::vector<std::shared_ptr<SBL::SubBuildAssetsAccessor>> subBuilds;
    std::vector<VEXO::ModelSDK::Model::BrickInfo> looseBricks;
};

template <class T>
T Drive(Engine::Task<T> task, Engine::WebRequestTransport& transport)
{
    auto op = VEXO::ModelSDK::RequestOperator::InstancePtr();
    auto last = std::chrono::steady_clock::now();
    const auto start = last;
    while (!task.IsCompleted())
    {
        const auto now = std::chrono::steady_clock::now();
        const float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        transport.Pump(dt);
        op->Update();
        Engine::PlayerLoop::Instance().Tick(dt);
        if (now - start > std::chrono::minutes(10))
            throw std::runtime_error("the load did not end");
    }
    return task.Result();
}

Loaded& Product(int bricks)
{
    static std::map<int, std::unique_ptr<Loaded>> products;
    auto& slot = products[bricks];
    if (slot)
        return *slot;
    static bool registered = false;
    if (!registered)
    {
        Tavro::RegisterAreas();
        VEXO::ModelSDK::Logging::LoggingConfiguration quiet;
        VEXO::ModelSDK::Logging::LogManager::SetConfiguration(quiet);
        Engine::Debug::SetConsoleOutput(false);
        Engine::InstallSceneSystems();
        Engine::Screen::SetResolution(1920, 1080);
        registered = true;
    }
    slot = std::make_unique<Loaded>();
    auto& p = *slot;
    p.folder = std::make_unique<ZorvTesting::TempFolder>("bench-timeline-" + std::to_string(bricks));
    if (!Tools::WriteSampleContent(p.folder->path(), bricks))
        throw std::runtime_error("the sample content could not be written");
    p.transport = std::make_unique<Engine::WebRequestTransport>();
    Tavro::CompositionOptions composition;
    composition.content = ContentRootUrl(p.folder->path().string());
    composition.transport = p.transport.get();
    composition.requestOperatorOnFrameLoop = false;
    composition.dataDiskCache = false;
    composition.launcher = false;
    Tavro::CompositionRoot::Compose(composition);
    LoadArgs args;
    args.SkuId = kLargeProduct;
    static ZorvAppSettings settings;
    p.manager = std::make_unique<BiLoadManager>(BiLoadManagerOptions(args, settings), nullptr);
    Drive(p.manager->GetConfigurationAccessor(), *p.transport);
    p.globalData = Drive(p.manager->GetGlobalDataAccessor(), *p.transport);
    auto loader = Drive(p.manager->GetSkuLoader({}, kLargeProduct, "", ""), *p.transport);
    Engine::IProgress<float>* none = nullptr;
    p.accessor = Drive(loader->Load(none), *p.transport);
    p.subModel = p.accessor->SkuInfo()->SubModels.front();
    auto subBuildLoader = std::dynamic_pointer_cast<SBL::SubBuildLoader>(p.accessor->GetSubBuildLoader(p.subModel));
    p.looseBricks = Drive(p.accessor->GetLooseBricks(p.subModel), *p.transport);
    for (auto* instruction : p.subModel->BuildingExperience()->BuildingInstructions)
        p.subBuilds.push_back(Drive(
            subBuildLoader->LoadSubBuild(instruction->RootSubBuild, instruction->VisibilityRanges, {}, nullptr),
            *p.transport));
    return p;
}

double ListBytes(const std::vector<DataModels::SceneBrick*>& list)
{
    return static_cast<double>(list.capacity() * sizeof(void*));
}

double SetBytes(const DataModels::SceneBrickSet& set)
{
    // The ordered list and one hash node (next pointer, value, cached hash) plus a bucket.
    return static_cast<double>(set.items().capacity() * sizeof(void*) + set.size() * 4 * sizeof(void*));
}

void BM_TimelineBuilding(benchmark::State& state)
{
    const int bricks = static_cast<int>(state.range(0));
    Loaded& p = Product(bricks);
    auto* experience = p.subModel->BuildingExperience();
    double seconds = 0.0;
    std::size_t steps = 0;
    std::size_t sceneBricks = 0;
    double stage13Bytes = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto context = Directing::Timeline::TimelineFactory::CreateTimelineContext(
            p.subBuilds, p.globalData->AdditionalBrickData, nullptr, experience, {}, p.subModel->EnrichmentData(),
            p.looseBricks, false);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!context)
        {
            state.SkipWithError("no timeline was built");
            return;
        }
        state.PauseTiming();
        steps = context->TimelineData->Steps.size();
        sceneBricks = context->TimelineData->SceneBricksList.size();
        stage13Bytes = 0.0;
        for (const auto& step : context->TimelineData->Steps)
        {
            stage13Bytes += SetBytes(step->DisabledBricks) + SetBytes(step->ExtraBricks);
            for (const auto& view : step->AllMainViews())
                stage13Bytes += ListBytes(view->ActiveBricks()) + ListBytes(view->InactiveBricks()) +
                                ListBytes(view->GhostableBricks());
        }
        context->Cleanup();
        context.reset();
        Engine::PlayerLoop::Instance().Tick(0.01f);
        ZORVPlatform::Rendering::VisibilityManager::ResetForTests();
        state.ResumeTiming();
    }
    const double perBuild = seconds / static_cast<double>(state.iterations());
    state.counters["bricks"] = static_cast<double>(sceneBricks);
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["ms_per_step"] = steps ? perBuild * 1000.0 / static_cast<double>(steps) : 0.0;
    state.counters["us_per_brick"] = sceneBricks ? perBuild * 1e6 / static_cast<double>(sceneBricks) : 0.0;
    state.counters["stage13_sets_MB"] = stage13Bytes / (1024.0 * 1024.0);
}
// The same build with visibility ranges spread over the instructions: from every fourth step of
// each instruction's root sub-build, one hiding that step's bricks up to two steps later (a range
// per four steps, so the ranges grow with the steps).
void BM_TimelineBuildingWithRanges(benchmark::State& state)
{
    Loaded& p = Product(static_cast<int>(state.range(0)));
    const auto& instructions = p.subModel->BuildingExperience()->BuildingInstructions;
    std::vector<std::unique_ptr<VEXO::QUIBLib::VisibilityRange>> ranges;
    std::vector<std::vector<VEXO::QUIBLib::VisibilityRange*>> kept;
    for (std::size_t i = 0; i < p.subBuilds.size() && i < instructions.size(); ++i)
    {
        auto& listed = p.subBuilds[i]->VisibilityRanges;
        kept.push_back(listed);
        const auto& steps = instructions[i]->RootSubBuild->Steps;
        for (std::size_t k = 0; k + 2 < steps.size(); k += 4)
        {
            auto range = std::make_unique<VEXO::QUIBLib::VisibilityRange>();
            range->State = VEXO::QUIBLib::VisibilityRange::VisibilityState::Hidden;
            range->StartStep = steps[k];
            range->EndStep = steps[k + 2];
            for (const auto* in : steps[k]->InBricks)
                range->Bricks.push_back(in->Brick);
            listed.push_back(range.get());
            ranges.push_back(std::move(range));
        }
    }
    BM_TimelineBuilding(state);
    for (std::size_t i = 0; i < kept.size(); ++i)
        p.subBuilds[i]->VisibilityRanges = kept[i];
    state.counters["ranges"] = static_cast<double>(ranges.size());
}
}  // namespace

// One product size per process (the content services are composed once per process):
// ZORV_BENCH_BRICKS sets it (default 1000); bench/timeline_scaling.sh runs 1k, 2k and 4k.
int main(int argc, char** argv)
{
    const char* size = std::getenv("ZORV_BENCH_BRICKS");
    const int bricks = size ? std::max(1, std::atoi(size)) : 1000;
    benchmark::RegisterBenchmark("BM_TimelineBuilding", BM_TimelineBuilding)
        ->ArgName("bricks")
        ->Arg(bricks)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_TimelineBuildingWithRanges", BM_TimelineBuildingWithRanges)
        ->ArgName("bricks")
        ->Arg(bricks)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
