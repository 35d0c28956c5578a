// One frame of the scene runtime (Start queue, Update, LateUpdate and FixedUpdate passes) with N
// objects of one component each, as when a large model is built: an eighth shown, the rest hidden,
// half of those before their first Update (they never start) and half after it. The goal is a frame
// that costs what the shown objects cost, whatever number of hidden ones wait.
#include "engine/scene/GameObject.h"

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/SceneRuntime.h"

namespace
{

class Counter : public Engine::Component
{
public:
    long updates = 0;

protected:
    void Update() override { ++updates; }
    void LateUpdate() override { ++updates; }
};

void BM_SceneFrame(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    auto& runtime = Engine::SceneRuntime::Instance();
    runtime.Reset();
    std::vector<Engine::GameObject*> all;
    all.reserve(static_cast<size_t>(objects));
    for (int i = 0; i < objects; ++i)
    {
        auto* go = Engine::GameObject::Create("Brick");
        go->AddComponent<Counter>();
        all.push_back(go);
    }
    // Hidden before the first Update: these wait for their Start.
    for (int i = 0; i < objects; ++i)
    {
        if (i % 8 != 0 && i % 2 == 0)
        {
            all[static_cast<size_t>(i)]->SetActive(false);
        }
    }
    runtime.RunFrameSteps(1.0f / 30.0f);
    // Hidden after their Start.
    for (int i = 0; i < objects; ++i)
    {
        if (i % 8 != 0 && i % 2 == 1)
        {
            all[static_cast<size_t>(i)]->SetActive(false);
        }
    }
    runtime.RunFrameSteps(1.0f / 30.0f);
    for (auto _ : state)
    {
        runtime.RunFrameSteps(1.0f / 30.0f);
    }
    long updates = 0;
    for (auto* go : all)
    {
        updates += go->GetComponent<Counter>()->updates;
    }
    benchmark::DoNotOptimize(updates);
    state.counters["objects"] = objects;
    runtime.Reset();
}
BENCHMARK(BM_SceneFrame)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
