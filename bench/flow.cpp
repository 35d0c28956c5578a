// Flow analysis on large graphs: the whole flow validation (base, archetype and additional
// validity) and the build order with its assembly steps, on chains and on graphs where each
// instruction leads to the next two, from 100 to 3,200 instructions. The cost per
// instruction should stay flat (within 1.5x from 800 to 3,200): compare the
// "per_instruction" counters of one shape across sizes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "instructions/Flow/BiDependencyHelper.h"
#include "instructions/Flow/BiFlowHelper.h"
#include "instructions/Log.h"
#include "instructions/Model/Model.h"

namespace
{
using namespace VEXO::QUIBLib;

// A root group of `count` single-step instructions (the last with an EOAH view), instruction
// i leading to i + each of `steps`; neighbours share a brick, as an assembly step would.
std::unique_ptr<BuildingExperience> Graph(int count, const std::vector<int>& steps)
{
    auto arena = std::make_shared<ModelArena>();
    auto experience = std::make_unique<BuildingExperience>(arena);
    auto* root = arena->Make<GraphNode>();
    root->PersistentId = "root";
    experience->Graph = root;
    std::vector<BINode*> nodes;
    Brick* previous = nullptr;
    for (int i = 0; i < count; ++i)
    {
        auto* node = arena->Make<BINode>();
        node->PersistentId = "bi" + std::to_string(i);
        node->Parent = root;
        root->Children.push_back(node);
        auto* bi = arena->Make<BuildingInstruction>(*arena);
        bi->PersistentId = *node->PersistentId;
        auto* step = arena->Make<Step>();
        step->Parent = bi->RootSubBuild;
        step->View = arena->Make<View>(step, step, *arena);
        auto* brick = arena->Make<Brick>();
        brick->PersistentId = "b" + std::to_string(i);
        for (Brick* placed : {previous, brick})
            if (placed)
            {
                auto* in = arena->Make<InBrick>();
                in->Brick = placed;
                step->InBricks.push_back(in);
            }
        previous = brick;
        if (i == count - 1)
        {
            auto* end = arena->Make<EndOnHighView>();
            end->Parent = step;
            end->View = arena->Make<View>(step, end, *arena);
            step->EndOnHighViews.push_back(end);
        }
        bi->RootSubBuild->Steps.push_back(step);
        bi->ChronologicalSteps.push_back(step);
        bi->RootSubBuild->ChronologicalSteps.assign(bi->ChronologicalSteps.begin(),
                                                    bi->ChronologicalSteps.end());
        node->BI = bi;
        experience->BuildingInstructions.push_back(bi);
        nodes.push_back(node);
    }
    for (int i = 0; i < count; ++i)
        for (int step : steps)
            if (i + step < count)
            {
                auto* d = arena->Make<Dependency>();
                d->Predecessor = nodes[i];
                d->Successor = nodes[i + step];
                root->Dependencies.push_back(d);
            }
    return experience;
}

void Run(benchmark::State& state, const std::vector<int>& steps)
{
    const int count = static_cast<int>(state.range(0));
    const auto experience = Graph(count, steps);
    for (auto _ : state)
    {
        BiFlowHelper helper(experience.get());
        benchmark::DoNotOptimize(helper.AdditionalValidityList());
        const auto order = BiDependencyHelper::GetBuildingInstructionByDependencyInOrder(*experience);
        if (static_cast<int>(order.size()) != count)
            state.SkipWithError("incomplete build order");
        benchmark::DoNotOptimize(BiDependencyHelper::CalculateSubBuildDependenciesAcrossBiNodes(order));
    }
    state.counters["per_instruction"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

void BM_FlowChain(benchmark::State& state)
{
    Run(state, {1});
}
void BM_FlowTwoSuccessors(benchmark::State& state)
{
    Run(state, {1, 2});
}
BENCHMARK(BM_FlowChain)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Arg(1600)->Arg(3200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlowTwoSuccessors)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Arg(1600)->Arg(3200)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
