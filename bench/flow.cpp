// Flow analysis on large graphs: the whole flow validation (base, archetype and additional
// validity), the build order with its assembly steps and the nodes connected to the first, on
// chains, on graphs where each instruction leads to the next two, on a fan-in into a group and
// on a chain inside a group that comes before it or before many others, on a chain of nodes
// that all name one instruction, and on choices whose options' dependencies start at the root,
// from 100 to 3,200 instructions. The cost per instruction should stay flat (within 1.5x from
// 800 to 3,200): compare the "per_instruction" counters of one shape across sizes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "instructions/Flow/BiDependencyHelper.h"
#include "instructions/Flow/BiFlowHelper.h"
#include "instructions/Flow/GraphQueries.h"
#include "instructions/Log.h"
#include "instructions/Model/Model.h"

namespace
{
using namespace VEXO::QUIBLib;

// One single-step instruction under `parent`, its step bringing in `bricks` (null ones left
// out); the last instruction of a flow ends with an EOAH view.
BINode* AddInstruction(BuildingExperience& experience, ModelArena& arena, GraphNode* parent, const std::string& id,
                       const std::vector<Brick*>& bricks, bool last)
{
    auto* node = arena.Make<BINode>();
    node->PersistentId = id;
    node->Parent = parent;
    parent->Children.push_back(node);
    auto* bi = arena.Make<BuildingInstruction>(arena);
    bi->PersistentId = id;
    auto* step = arena.Make<Step>();
    step->Parent = bi->RootSubBuild;
    step->View = arena.Make<View>(step, step, arena);
    for (Brick* placed : bricks)
        if (placed)
        {
            auto* in = arena.Make<InBrick>();
            in->Brick = placed;
            step->InBricks.push_back(in);
        }
    if (last)
    {
        auto* end = arena.Make<EndOnHighView>();
        end->Parent = step;
        end->View = arena.Make<View>(step, end, arena);
        step->EndOnHighViews.push_back(end);
    }
    bi->RootSubBuild->Steps.push_back(step);
    bi->ChronologicalSteps.push_back(step);
    bi->RootSubBuild->ChronologicalSteps.assign(bi->ChronologicalSteps.begin(), bi->ChronologicalSteps.end());
    node->BI = bi;
    experience.BuildingInstructions.push_back(bi);
    return node;
}

void AddDependency(ModelArena& arena, GraphNode* root, BaseNode* from, BaseNode* to)
{
    auto* d = arena.Make<Dependency>();
    d->Predecessor = from;
    d->Successor = to;
    root->Dependencies.push_back(d);
}

std::unique_ptr<BuildingExperience> NewExperience(std::shared_ptr<ModelArena>& arena)
{
    arena = std::make_shared<ModelArena>();
    auto experience = std::make_unique<BuildingExperience>(arena);
    auto* root = arena->Make<GraphNode>();
    root->PersistentId = "root";
    experience->Graph = root;
    return experience;
}

// A root group of `count` single-step instructions (the last with an EOAH view), instruction
// i leading to i + each of `steps`; neighbours share a brick, as an assembly step would.
std::unique_ptr<BuildingExperience> Graph(int count, const std::vector<int>& steps)
{
    std::shared_ptr<ModelArena> arena;
    auto experience = NewExperience(arena);
    GraphNode* root = experience->Graph;
    std::vector<BINode*> nodes;
    Brick* previous = nullptr;
    for (int i = 0; i < count; ++i)
    {
        auto* brick = arena->Make<Brick>();
        brick->PersistentId = "b" + std::to_string(i);
        nodes.push_back(AddInstruction(*experience, *arena, root, "bi" + std::to_string(i), {previous, brick},
                                       i == count - 1));
        previous = brick;
    }
    for (int i = 0; i < count; ++i)
        for (int step : steps)
            if (i + step < count)
                AddDependency(*arena, root, nodes[i], nodes[i + step]);
    return experience;
}

// `count` instructions: a start P leading to count / 2 instructions, each of which leads to a
// group of the other instructions (a fan-in into a group: every arrival at the group but the
// last leaves it for later).
std::unique_ptr<BuildingExperience> FanInToAGroup(int count)
{
    std::shared_ptr<ModelArena> arena;
    auto experience = NewExperience(arena);
    GraphNode* root = experience->Graph;
    BINode* start = AddInstruction(*experience, *arena, root, "p", {}, false);
    auto* group = arena->Make<GraphNode>();
    group->PersistentId = "g";
    group->Parent = root;
    const int fanIn = (count - 1) / 2;
    std::vector<BINode*> middle;
    for (int i = 0; i < fanIn; ++i)
        middle.push_back(AddInstruction(*experience, *arena, root, "x" + std::to_string(i), {}, false));
    root->Children.push_back(group);
    for (int i = 0; i < count - 1 - fanIn; ++i)
        AddInstruction(*experience, *arena, group, "g" + std::to_string(i), {}, i == count - 2 - fanIn);
    for (BINode* x : middle)
    {
        AddDependency(*arena, root, start, x);
        AddDependency(*arena, root, x, group);
    }
    return experience;
}

void Run(benchmark::State& state, const BuildingExperience& experience)
{
    const int count = static_cast<int>(state.range(0));
    const GraphNode* root = experience.Graph;
    const BaseNode* first = root->Children.front();
    for (auto _ : state)
    {
        BiFlowHelper helper(&experience);
        benchmark::DoNotOptimize(helper.AdditionalValidityList());
        const auto order = BiDependencyHelper::GetBuildingInstructionByDependencyInOrder(experience);
        if (static_cast<int>(order.size()) != count)
            state.SkipWithError("incomplete build order");
        benchmark::DoNotOptimize(BiDependencyHelper::CalculateSubBuildDependenciesAcrossBiNodes(order));
        benchmark::DoNotOptimize(GraphNodeExtensions::GetAllConnectedNodes(first, root->Dependencies));
    }
    state.counters["per_instruction"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

void BM_FlowChain(benchmark::State& state)
{
    Run(state, *Graph(static_cast<int>(state.range(0)), {1}));
}
void BM_FlowTwoSuccessors(benchmark::State& state)
{
    Run(state, *Graph(static_cast<int>(state.range(0)), {1, 2}));
}
void BM_FlowFanInToAGroup(benchmark::State& state)
{
    Run(state, *FanInToAGroup(static_cast<int>(state.range(0))));
}
// A chain of `count` instructions that each place the same 20 bricks (each one reuses what the
// one before it placed), without a choice: the additional validity alone, whose parallel-reuse
// check asks whether any two users of a brick are unjoined.
std::unique_ptr<BuildingExperience> SameBricksEverywhere(int count)
{
    std::shared_ptr<ModelArena> arena;
    auto experience = NewExperience(arena);
    GraphNode* root = experience->Graph;
    std::vector<Brick*> bricks;
    for (int b = 0; b < 20; ++b)
    {
        bricks.push_back(arena->Make<Brick>());
        bricks.back()->PersistentId = "b" + std::to_string(b);
    }
    BINode* previous = nullptr;
    for (int i = 0; i < count; ++i)
    {
        BINode* node = AddInstruction(*experience, *arena, root, "bi" + std::to_string(i), bricks, i == count - 1);
        if (previous)
            AddDependency(*arena, root, previous, node);
        previous = node;
    }
    return experience;
}

// A chain of `count` BI nodes that all name one instruction of `count` steps, each step placing
// a brick of its own (an instruction repeated many times over).
std::unique_ptr<BuildingExperience> OneInstructionEverywhere(int count)
{
    std::shared_ptr<ModelArena> arena;
    auto experience = NewExperience(arena);
    GraphNode* root = experience->Graph;
    BINode* first = AddInstruction(*experience, *arena, root, "n0", {}, true);
    BuildingInstruction* bi = first->BI;
    bi->RootSubBuild->Steps.clear();
    bi->ChronologicalSteps.clear();
    for (int s = 0; s < count; ++s)
    {
        auto* brick = arena->Make<Brick>();
        brick->PersistentId = "k" + std::to_string(s);
        auto* step = arena->Make<Step>();
        step->Parent = bi->RootSubBuild;
        step->View = arena->Make<View>(step, step, *arena);
        auto* in = arena->Make<InBrick>();
        in->Brick = brick;
        step->InBricks.push_back(in);
        bi->RootSubBuild->Steps.push_back(step);
        bi->ChronologicalSteps.push_back(step);
    }
    bi->RootSubBuild->ChronologicalSteps.assign(bi->ChronologicalSteps.begin(), bi->ChronologicalSteps.end());
    BINode* previous = first;
    for (int i = 1; i < count; ++i)
    {
        auto* node = arena->Make<BINode>();
        node->PersistentId = "n" + std::to_string(i);
        node->Parent = root;
        node->BI = bi;
        root->Children.push_back(node);
        AddDependency(*arena, root, previous, node);
        previous = node;
    }
    return experience;
}

// The additional validity alone, per instruction node.
void RunAdditionalValidity(benchmark::State& state, const BuildingExperience& experience)
{
    for (auto _ : state)
    {
        BiFlowHelper helper(&experience);
        benchmark::DoNotOptimize(helper.AdditionalValidityList());
    }
    state.counters["per_instruction"] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                                    benchmark::Counter::kInvert);
}

void BM_FlowOneInstructionEverywhere(benchmark::State& state)
{
    RunAdditionalValidity(state, *OneInstructionEverywhere(static_cast<int>(state.range(0))));
}

void BM_FlowSameBricksEverywhere(benchmark::State& state)
{
    RunAdditionalValidity(state, *SameBricksEverywhere(static_cast<int>(state.range(0))));
}

// The same chain inside a group that the flow also puts before the chain's first instruction:
// every instruction's "after" set, which without links of its own is its group's, then leads
// back to itself through the chain.
std::unique_ptr<BuildingExperience> GroupBeforeItsOwnChain(int count)
{
    auto experience = SameBricksEverywhere(count);
    GraphNode* root = experience->Graph;
    ModelArena& arena = experience->Arena();
    auto* group = arena.Make<GraphNode>();
    group->PersistentId = "g";
    group->Parent = root;
    group->Children = root->Children;
    for (BaseNode* child : group->Children)
        child->Parent = group;
    root->Children.assign(1, group);
    AddDependency(arena, root, group, group->Children.front());
    return experience;
}

// A group holding a chain of count / 2 instructions, put before each of count / 2 instructions
// outside it; inside instruction i and outside instruction i place one brick of their own, and
// every instruction of the group also places one brick they all share (so none reuses bricks
// in parallel). Each instruction of the group is joined to all that its group's links lead to.
std::unique_ptr<BuildingExperience> GroupLinkedToMany(int count)
{
    std::shared_ptr<ModelArena> arena;
    auto experience = NewExperience(arena);
    GraphNode* root = experience->Graph;
    auto* group = arena->Make<GraphNode>();
    group->PersistentId = "g";
    group->Parent = root;
    root->Children.push_back(group);
    auto* shared = arena->Make<Brick>();
    shared->PersistentId = "shared";
    const int half = count / 2;
    std::vector<BINode*> inside, outside;
    for (int i = 0; i < half; ++i)
    {
        auto* own = arena->Make<Brick>();
        own->PersistentId = "p" + std::to_string(i);
        inside.push_back(AddInstruction(*experience, *arena, group, "in" + std::to_string(i), {own, shared}, false));
        outside.push_back(AddInstruction(*experience, *arena, root, "out" + std::to_string(i), {own}, i == half - 1));
    }
    for (int i = 1; i < half; ++i)
        AddDependency(*arena, root, inside[i - 1], inside[i]);
    for (BINode* after : outside)
        AddDependency(*arena, root, group, after);
    return experience;
}

// `count` choices under the root, each with one option: a group of one instruction whose own
// dependency starts at the root (a file may name any node read before it). The archetype asks of
// every choice whether it is a modulize one, which looks at the one BI node of what each option's
// dependencies start at: here the whole flow, at every option.
std::unique_ptr<BuildingExperience> ChoicesStartingAtTheRoot(int count)
{
    std::shared_ptr<ModelArena> arena;
    auto experience = NewExperience(arena);
    GraphNode* root = experience->Graph;
    for (int i = 0; i < count; ++i)
    {
        auto* choice = arena->Make<ChoiceNode>();
        choice->PersistentId = "c" + std::to_string(i);
        choice->Parent = root;
        root->Children.push_back(choice);
        auto* option = arena->Make<GraphNode>();
        option->PersistentId = "o" + std::to_string(i);
        option->Parent = choice;
        choice->Children.push_back(option);
        BINode* only = AddInstruction(*experience, *arena, option, "y" + std::to_string(i), {}, i == 0);
        AddDependency(*arena, option, root, only);
    }
    return experience;
}

void BM_FlowChoicesStartingAtTheRoot(benchmark::State& state)
{
    RunAdditionalValidity(state, *ChoicesStartingAtTheRoot(static_cast<int>(state.range(0))));
}

void BM_FlowGroupLinkedToMany(benchmark::State& state)
{
    Run(state, *GroupLinkedToMany(static_cast<int>(state.range(0))));
}

void BM_FlowGroupBeforeItsOwnChain(benchmark::State& state)
{
    Run(state, *GroupBeforeItsOwnChain(static_cast<int>(state.range(0))));
}

BENCHMARK(BM_FlowChain)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Arg(1600)->Arg(3200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlowTwoSuccessors)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Arg(1600)->Arg(3200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlowFanInToAGroup)->Arg(101)->Arg(201)->Arg(401)->Arg(801)->Arg(1601)->Arg(3201)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK(BM_FlowSameBricksEverywhere)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Arg(1600)->Arg(3200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlowGroupBeforeItsOwnChain)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Arg(1600)->Arg(3200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlowOneInstructionEverywhere)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Arg(1600)->Arg(3200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlowChoicesStartingAtTheRoot)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Arg(1600)->Arg(3200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlowGroupLinkedToMany)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Arg(1600)->Arg(3200)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
