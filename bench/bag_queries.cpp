// Bag look-ups of a large experience: every brick of a sub-build mapped to its first numbered bag
// (`GetBrickBagMapping`, which sub-build loading and timeline building call with every brick) and
// the sub-build's bags in order (`GetBagsForSubBuild`), with 1k to 200k bricks in bags of 100.
// The cost per brick should stay flat across sizes: compare the "per_brick" counters.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "instructions/Model/Model.h"
#include "instructions/Queries/StepQueries.h"

namespace
{
using namespace VEXO::QUIBLib;

constexpr int kBagSize = 100;

struct Fixture
{
    std::shared_ptr<ModelArena> arena = std::make_shared<ModelArena>();
    std::unique_ptr<BuildingExperience> experience;
    BuildingInstruction* instruction = nullptr;
    std::vector<Brick*> bricks;
};

// One instruction whose steps bring in ten bricks each; the bricks are bagged in order, a bag per
// hundred, and one brick in ten is loose (in no numbered bag).
Fixture Make(int count)
{
    Fixture f;
    f.experience = std::make_unique<BuildingExperience>(f.arena);
    ModelArena& arena = *f.arena;
    f.experience->Bags = arena.Make<BagStructure>(arena);
    f.instruction = arena.Make<BuildingInstruction>(arena);
    f.experience->BuildingInstructions.push_back(f.instruction);
    Step* step = nullptr;
    Bag* bag = nullptr;
    for (int i = 0; i < count; ++i)
    {
        auto* brick = arena.Make<Brick>();
        brick->PersistentId = "b" + std::to_string(i);
        f.bricks.push_back(brick);
        if (i % 10 == 0)
        {
            step = arena.Make<Step>();
            step->Parent = f.instruction->RootSubBuild;
            f.instruction->RootSubBuild->Steps.push_back(step);
            f.instruction->RootSubBuild->ChronologicalSteps.push_back(step);
        }
        auto* in = arena.Make<InBrick>();
        in->Brick = brick;
        step->InBricks.push_back(in);
        if (i % 10 == 9)
            continue;
        if (bag == nullptr || static_cast<int>(bag->Bricks.size()) == kBagSize)
        {
            bag = arena.Make<Bag>("bag" + std::to_string(f.experience->Bags->Numbered.size()),
                                  Bag::BagCategory::numbered,
                                  static_cast<uint32_t>(f.experience->Bags->Numbered.size() + 1), "");
            f.experience->Bags->Numbered.push_back(bag);
        }
        bag->Bricks.push_back(brick);
    }
    return f;
}

void BM_BrickBagMapping(benchmark::State& state)
{
    const Fixture f = Make(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        auto mapping = BuildingExperienceExtensions::GetBrickBagMapping(*f.experience, f.bricks);
        benchmark::DoNotOptimize(mapping);
    }
    state.counters["per_brick"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_BagsForSubBuild(benchmark::State& state)
{
    const Fixture f = Make(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        auto bags = BuildingExperienceExtensions::GetBagsForSubBuild(*f.experience, f.instruction->RootSubBuild);
        benchmark::DoNotOptimize(bags);
    }
    state.counters["per_brick"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
}  // namespace

BENCHMARK(BM_BrickBagMapping)->Arg(1000)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BagsForSubBuild)->Arg(1000)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
