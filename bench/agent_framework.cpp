// Per-frame costs of the agent framework: the refresh-rate manager's query over every registered
// refreshable (it runs every frame and must allocate nothing), and placing, moving and removing
// views in the UI draw order.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/scene/Object.h"
#include "modelsdk/Logging/LogManager.h"
#include "platform/agents-framework/PAC/Refresh/HighRefreshRateManager.h"
#include "platform/agents-framework/PAC/Refresh/Refreshable.h"
#include "platform/agents-framework/PAC/Sorting/UISortingManager.h"

namespace
{
using ZORVPlatform::HighRefreshRateManager;
using ZORVPlatform::HighRefreshRateType;
using ZORVPlatform::Refreshable;

void BM_NeedsHighRefreshRate(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<std::unique_ptr<Refreshable>> refreshables;
    HighRefreshRateManager manager;
    for (std::size_t i = 0; i < count; ++i)
    {
        refreshables.push_back(std::make_unique<Refreshable>());
        manager.AddRefreshable(refreshables.back().get());
    }
    refreshables[count / 2]->BeginHighRefreshRate(HighRefreshRateType::ThreeDimensional);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(manager.NeedsHighRefreshRate(HighRefreshRateType::ThreeDimensional));
        benchmark::DoNotOptimize(manager.NeedsHighRefreshRate(HighRefreshRateType::TwoDimensional));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count) * 2);
    for (auto& r : refreshables)
    {
        manager.RemoveRefreshable(r.get());
    }
}
BENCHMARK(BM_NeedsHighRefreshRate)->Arg(100)->Arg(1000);

class View : public ZORVPlatform::PAC::IUIPresentationSortOrder
{
public:
    int order = 0;
    void SetSortOrder(int sortOrder) override { order = sortOrder; }
    int GetSortOrder() override { return order; }
    std::shared_ptr<ZORVPlatform::IUISortingManager> GetSortingManager() override { return nullptr; }
};

// Views placed, two moves, then every view removed from the bottom up: each removal renumbers
// and tells every view above it (the list is numbered 1..n), so ns_view grows with the list; the
// cost per view of use shaped as an experience's is BM_SortingPerView.
void BM_SortingPlaceMoveRemove(benchmark::State& state)
{
    VEXO::ModelSDK::Logging::LogManager::SetConfiguration({});  // placement logs go nowhere
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<View> views(count);
    for (auto _ : state)
    {
        ZORVPlatform::UISortingManager manager;
        for (auto& v : views)
        {
            manager.Process(&v, nullptr);
        }
        manager.MoveToFront(&views.front());
        manager.MoveAbove(&views[1], &views[count / 2]);
        for (auto& v : views)
        {
            manager.Remove(&v);
        }
        benchmark::DoNotOptimize(manager.MaxSortingOrder());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
    state.counters["ns_view"] = benchmark::Counter(static_cast<double>(state.iterations() * count),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SortingPlaceMoveRemove)->Arg(20)->Arg(100)->Arg(500);

// The way an experience uses the draw order: views placed on top as they are made, a popup
// over the top view and closed again for each, the view below the top brought to the front,
// then the views closed from the top down. ns_view: the cost per view (the goal: flat within
// 1.5x from 20 to 500 views).
void BM_SortingPerView(benchmark::State& state)
{
    VEXO::ModelSDK::Logging::LogManager::SetConfiguration({});
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<View> views(count);
    View popup;
    const ZORVPlatform::PAC::SortOrderArgument top(nullptr, ZORVPlatform::PAC::InsertType::Top);
    for (auto _ : state)
    {
        ZORVPlatform::UISortingManager manager;
        for (std::size_t i = 0; i < count; ++i)
        {
            manager.Process(&views[i], nullptr);
            manager.Process(&popup, &top);
            manager.Remove(&popup);
            if (i > 0)
            {
                manager.MoveToFront(manager.Entries()[manager.Entries().size() - 2].UIObject);
            }
        }
        while (!manager.Entries().empty())
        {
            manager.Remove(manager.Entries().back().UIObject);
        }
        benchmark::DoNotOptimize(manager.MaxSortingOrder());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
    state.counters["ns_view"] = benchmark::Counter(static_cast<double>(state.iterations() * count),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SortingPerView)->Arg(20)->Arg(100)->Arg(500);

// One view placed again and again (as an agent that raises a popup by placing it on top each
// time, instead of bringing it to the front, does with every raise), every other entry of the
// list, then removed once: ns_entry, that removal's cost per entry of the list (flat when it
// is one pass, growing with the list when each entry of the view is erased apart).
void BM_SortingRemoveRepeated(benchmark::State& state)
{
    VEXO::ModelSDK::Logging::LogManager::SetConfiguration({});
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<View> views(count);
    View repeated;
    for (auto _ : state)
    {
        state.PauseTiming();
        ZORVPlatform::UISortingManager manager;
        for (std::size_t i = 0; i < count; ++i)
        {
            manager.InsertTop(&views[i]);
            manager.InsertTop(&repeated);
        }
        state.ResumeTiming();
        manager.Remove(&repeated);
        benchmark::DoNotOptimize(manager.MaxSortingOrder());
    }
    state.counters["ns_entry"] = benchmark::Counter(static_cast<double>(state.iterations() * 2 * count),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SortingRemoveRepeated)->Arg(500)->Arg(4000)->Arg(16000)->Iterations(50);

// The same with views that are engine objects, as every presentation is: the popup is a new
// object each time, destroyed once it left, each view is destroyed once it left, and an
// unrelated engine object is destroyed at every step. Destructions of objects the manager does
// not list must not make its changes look through the whole list.
class EngineView : public Engine::Object, public View
{
};

void BM_SortingPerViewEngineViews(benchmark::State& state)
{
    VEXO::ModelSDK::Logging::LogManager::SetConfiguration({});
    const auto count = static_cast<std::size_t>(state.range(0));
    const ZORVPlatform::PAC::SortOrderArgument top(nullptr, ZORVPlatform::PAC::InsertType::Top);
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<std::unique_ptr<EngineView>> views;
        std::unordered_map<ZORVPlatform::PAC::IUIPresentationSortOrder*, std::size_t> index;
        for (std::size_t i = 0; i < count; ++i)
        {
            views.push_back(std::make_unique<EngineView>());
            index[views.back().get()] = i;
        }
        state.ResumeTiming();
        ZORVPlatform::UISortingManager manager;
        for (std::size_t i = 0; i < count; ++i)
        {
            manager.Process(views[i].get(), nullptr);
            auto popup = std::make_unique<EngineView>();
            manager.Process(popup.get(), &top);
            manager.Remove(popup.get());
            popup.reset();
            { Engine::Object unrelated; }
            if (i > 0)
            {
                manager.MoveToFront(manager.Entries()[manager.Entries().size() - 2].UIObject);
            }
        }
        while (!manager.Entries().empty())
        {
            auto* view = manager.Entries().back().UIObject;
            manager.Remove(view);
            views[index.at(view)].reset();
        }
        benchmark::DoNotOptimize(manager.MaxSortingOrder());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
    state.counters["ns_view"] = benchmark::Counter(static_cast<double>(state.iterations() * count),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SortingPerViewEngineViews)->Arg(20)->Arg(100)->Arg(500)->Arg(2000);

}  // namespace

BENCHMARK_MAIN();
