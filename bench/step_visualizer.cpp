// One step change of the step visualizer as a camera transition starts it: every brick of the
// sub-build hidden at once, then the step's active bricks shown at once. The step is the last of a
// sub-build of the given size (all its bricks active), so the change costs what the largest steps
// of a model cost.
//
//   bench_step_visualizer

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "engine/render/Light.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "engine/scene/systems/SceneSystems.h"
#include "engine/scene/tween/Tween.h"
#include "instructions/Model/Model.h"
#include "modelsdk/Model/SceneBrick.h"
#include "platform/agents-framework/PAC/ControlFactory.h"
#include "platform/agents-framework/PAC/Refresh/HighRefreshRateManager.h"
#include "platform/agents/StepVisualizer/StepVisualizerControl.h"
#include "platform/agents/StepVisualizer/StepVisualizerPresentation.h"
#include "platform/directing/Rendering/VisibilityManager.h"
#include "testing/AgentFakes.h"

namespace
{
using namespace ZORVPlatform::Agents::StepVisualizer;
using VEXO::ModelSDK::Model::SceneBrick;

// Builds a cube of side 1 centred on the origin, with 8 shared corners and 12 triangles.
std::shared_ptr<Engine::Mesh> UnitCube()
{
    auto mesh = std::make_shared<Engine::Mesh>();
    std::vector<Engine::Vector3> v;
    // The three low bits of the index choose the sign on x, y and z. Corner 5 is binary 101, so it
    // lies at (0.5, -0.5, 0.5).
    for (int i = 0; i < 8; ++i)
        v.push_back(Engine::Vector3{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    mesh->SetVertices(v);
    // Six index numbers make one face of two triangles. The first six use corners 0 to 3, whose z
    // bit is clear, so they form the face at z = -0.5. Changing the corner order above would break
    // these indices.
    mesh->SetTriangles({0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                        2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3});
    mesh->RecalculateBounds();
    return mesh;
}

// The library may call this function several times for one size while it settles the iteration
// count, so all shared engine state is reset both before the scene is built and after it is taken
// down.
void BM_StepVisualizerStepChange(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Engine::PlayerLoop::Reset(true);
    Engine::InstallSceneSystems();
    Engine::Tweens::Clear();
    Engine::SceneRuntime::Instance().Reset();
    Engine::Resources::Reset();
    Engine::RenderSettings::Reset();
    ZORVPlatform::Rendering::VisibilityManager::ResetForTests();
    {
        // This inner scope makes the control, the parent and the brick models go away before the
        // closing resets run.
        Engine::GameObject* root = Engine::GameObject::CreateUI("StepVisualizer");
        BuildStepVisualizerPresentation(*root);
        auto* view = root->GetComponent<StepVisualizerPresentation>();
        view->SetHighRefreshRateManager(std::make_shared<ZORVPlatform::HighRefreshRateManager>());
        // The control is given the address of this parent, so the parent is declared first and
        // outlives it.
        ZorvTesting::RecordingParent parent;
        auto control = ZORVPlatform::PAC::MakeControl<StepVisualizerControl>(
            view, std::make_unique<StepVisualizerAbstraction>(nullptr), &parent, nullptr,
            ZORVPlatform::ScreenRefreshRate::Full);
        // All the parts share one mesh, so the number of bricks grows without adding mesh data.
        const auto mesh = UnitCube();
        // Owns the brick data for the whole run, since the scene bricks hold only raw pointers
        // into it.
        std::vector<std::unique_ptr<VEXO::QUIBLib::Brick>> models;
        std::vector<SceneBrick*> bricks;
        for (int i = 0; i < count; ++i)
        {
            auto model = std::make_unique<VEXO::QUIBLib::Brick>();
            model->Design.Id = 3001;
            auto* object = Engine::GameObject::Create("brick" + std::to_string(i));
            // Lays the bricks out in rows of 100 by remainder and integer division: brick 250 goes
            // to x = 50, z = 2.
            object->transform()->SetPosition(
                Engine::Vector3{static_cast<float>(i % 100), 0.0f, static_cast<float>(i / 100)});
            auto* brick = object->AddComponent<SceneBrick>();
            // The pointer stays valid when the model is moved into the vector below, because
            // moving a unique_ptr does not move the object it owns.
            brick->Brick = model.get();
            auto* part = Engine::GameObject::Create("part");
            part->SetParent(object, false);
            part->AddComponent<Engine::MeshFilter>()->sharedMesh = mesh;
            // The renderer sits on the child part, so it is listed on the brick explicitly, next
            // to the mesh filter on the same object.
            brick->Renderers.push_back(part->AddComponent<Engine::MeshRenderer>());
            models.push_back(std::move(model));
            bricks.push_back(brick);
        }
        control->Setup(bricks);
        // One frame runs before the measurement, so first-frame work of the new objects is not
        // counted in the loop.
        Engine::PlayerLoop::Instance().Tick(0.02f);
        for (auto _ : state)
        {
            // Hiding and showing are timed as a pair with zero durations. The pair ends with all
            // the bricks asked to show, so the next iteration again has a full set to hide. No
            // frame is ticked in between, so only work done inside the two calls is measured.
            control->HideBricks(0.0f, nullptr);
            control->ShowBricks(bricks, 0.0f, nullptr);
        }
        state.counters["bricks"] = static_cast<double>(count);
        // The control is disposed, then its handle is dropped, then the released controls are
        // flushed, all while the parent, models and bricks it was given still exist.
        control->Dispose();
        control.reset();
        ZORVPlatform::PAC::ControlFactory::FlushReleased();
    }
    Engine::Tweens::Clear();
    Engine::SceneRuntime::Instance().Reset();
    Engine::PlayerLoop::Reset(true);
    Engine::RenderSettings::Reset();
    ZORVPlatform::Rendering::VisibilityManager::ResetForTests();
}
}  // namespace

// Each size doubles the one before, so a linear cost shows as a time that doubles from row to row.
BENCHMARK(BM_StepVisualizerStepChange)
    ->ArgName("bricks")
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
