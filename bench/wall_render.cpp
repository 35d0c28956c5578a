// The last step of the wall product (N 2x4 bricks, generated into a temporary folder) through the
// render pipeline at 1920x1080: the time per frame on the recording backend (counts only) and on
// the GL backend, the draws per brick and the process's peak resident memory. Goals: at most 3
// draws per brick, under 5 ms per frame on the recording backend, frame time at most linear from
// 500 to 2,000 bricks (a still camera, and one that moves every frame). The whole process (scene built, one frame, the PNG written) is
// `zorv-tool render --product 79998 --sub-model WALL1 --size 1920x1080` over the content of
// `zorv-tool samples write --wall 2000`; docs/architecture.md has it side by side with a general
// 3D viewer drawing products/79998/wall.glb. ZORV_BENCH_PNG=prefix writes the GL frames.
#include "engine/scene/GameObject.h"  // before the instruction headers (see SceneBrick.h)

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/render/GlDevice.h"
#include "engine/render/ReadBack.h"
#include "engine/render/RecordingBackend.h"
#include "engine/render/RenderPipeline.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/Transform.h"
#include "engine/scene/bundles/AssetBundle.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/web/WebRequestTransport.h"
#include "host/CompositionRoot.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Logging/LogManager.h"
#include "modelsdk/Materials/MaterialLibraryAsset.h"
#include "modelsdk/Model/MaterialFactory.h"
#include "testing/TempFolder.h"
#include "tools/Render/StepRender.h"
#include "tools/SampleContent/SampleContentWriter.h"

namespace
{
namespace fs = std::filesystem;
using namespace VEXO::ModelSDK;

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void ResetScene()
{
    Engine::RenderPipelineManager::Reset();
    Engine::SceneRuntime::Instance().Reset();
    Engine::Resources::Reset();
    Engine::Resources::ClearSearchPaths();
    Assets::MaterialLibraryAsset::Dispose();
    Model::MaterialFactory::Initialize();
    Assets::MaterialReferenceCounter::Reset();
    Assets::AssetCache::Initialize();
}

// Draws the wall's last step per iteration on the backend `makeBackend` gives; with `moveCamera`
// the camera moves a little before every frame (what culling keeps between frames is then remade).
template <typename MakeBackend>
void WallFrames(benchmark::State& state, MakeBackend makeBackend, bool moveCamera = false)
{
    const int bricks = static_cast<int>(state.range(0));
    ZorvTesting::TempFolder folder("bench-wall");
    const fs::path content = folder.path() / "content";
    if (!ZORVPlatform::Tools::WriteSampleContent(content, 0, bricks))
    {
        state.SkipWithError("could not write the wall product");
        return;
    }
    std::shared_ptr<Engine::IRenderBackend> backend = makeBackend();
    if (!backend)
    {
        state.SkipWithError("no GL device");
        return;
    }
    Logging::LogManager::SetConfiguration(Logging::LoggingConfiguration{});
    Engine::AssetBundleCache::SetCacheFolder(folder.path() / "bundles");
    ResetScene();
    Engine::WebRequestTransport transport;
    Tavro::CompositionOptions composition;
    composition.content = content.string();
    composition.transport = &transport;
    composition.requestOperatorOnFrameLoop = false;
    composition.dataDiskCache = false;
    composition.launcher = false;
    Tavro::CompositionRoot::Compose(composition);

    ZORVPlatform::Tools::StepRenderOptions options;
    options.content = content;
    options.resources = fs::path(ZORV_SOURCE_DIR) / "resources";
    options.product = ZORVPlatform::Tools::WallProduct;
    options.subModel = ZORVPlatform::Tools::WallSubModel;
    options.width = 1920;
    options.height = 1080;
    ZORVPlatform::Tools::StepRenderResult result;
    {
        auto scene = ZORVPlatform::Tools::StepScene::Open(options, transport, backend, result);
        if (scene == nullptr)
        {
            state.SkipWithError(result.error.c_str());
        }
        else
        {
            scene->Draw();  // warm: pools, uploads and shader programs made
            auto* recording = dynamic_cast<Engine::RecordingBackend*>(backend.get());
            auto* gl = dynamic_cast<Engine::GlBackend*>(backend.get());
            Engine::GameObject* camera = Engine::GameObject::Find("StepCamera");
            const Engine::Vector3 home = camera != nullptr ? camera->transform()->position() : Engine::Vector3();
            int frame = 0;
            for (auto _ : state)
            {
                if (moveCamera && camera != nullptr)
                {
                    const float nudge = (++frame % 2 == 0) ? 0.01f : -0.01f;
                    camera->transform()->SetPosition(home + Engine::Vector3(nudge, 0.0f, 0.0f));
                }
                if (recording != nullptr)
                {
                    state.PauseTiming();
                    recording->ClearRecording();
                    state.ResumeTiming();
                }
                scene->Draw();
            }
            // The draws of one frame: a recording backend counts since its last clearing, the GL
            // backend since it was made. Draws are what the GPU gets (an instanced batch of
            // identical neighbouring renderers is one); renderers drawn counts each renderer in
            // each list that draws it.
            long long draws = 0;
            if (recording != nullptr)
            {
                draws = recording->drawCallCount();
                state.counters["renderersDrawnPerBrick"] =
                    static_cast<double>(recording->drawCount()) / std::max(1, result.bricksShown);
            }
            else if (gl != nullptr)
            {
                const int before = gl->drawCalls();
                scene->Draw();
                draws = gl->drawCalls() - before;
                if (const char* png = std::getenv("ZORV_BENCH_PNG"))
                {
                    if (auto picture = scene->Picture())
                        Engine::WritePng(*picture, png + std::string("_wall_") + std::to_string(bricks) + ".png");
                }
            }
            state.counters["bricks"] = result.bricksShown;
            state.counters["drawsPerBrick"] = static_cast<double>(draws) / std::max(1, result.bricksShown);
        }
    }
    state.counters["peakMB"] = PeakMegabytes();
    Tavro::CompositionRoot::Reset();
    ResetScene();
}

void BM_WallFrameRecording(benchmark::State& state)
{
    WallFrames(state,
               []
               {
                   auto recording = std::make_shared<Engine::RecordingBackend>();
                   recording->recordDetails = false;
                   return std::shared_ptr<Engine::IRenderBackend>(recording);
               });
}
BENCHMARK(BM_WallFrameRecording)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_WallFrameRecordingMovingCamera(benchmark::State& state)
{
    WallFrames(
        state,
        []
        {
            auto recording = std::make_shared<Engine::RecordingBackend>();
            recording->recordDetails = false;
            return std::shared_ptr<Engine::IRenderBackend>(recording);
        },
        true);
}
BENCHMARK(BM_WallFrameRecordingMovingCamera)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_WallFrameGl(benchmark::State& state)
{
    WallFrames(state,
               []() -> std::shared_ptr<Engine::IRenderBackend>
               {
                   static std::shared_ptr<Engine::GlDevice> device = Engine::GlDevice::Create();
                   if (!device)
                       return nullptr;
                   return std::make_shared<Engine::GlBackend>(device);
               });
}
BENCHMARK(BM_WallFrameGl)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
