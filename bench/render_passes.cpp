// The optional passes over a wall of 2,000 bricks at 1920 x 1080 on the GL backend (llvmpipe
// without a GPU), each on its own and every one its tier allows at once, against the plain frame
// of the main scene camera. One of the wall's six colours is see-through: in the depth-peeling
// cases its bricks are on the transparent layer and peeled, elsewhere they are drawn opaque and
// the transparent pass is off. Each case reports its frame time, its extra time over the plain
// frame ("extraMs") and its share of the frame ("share"). The goals: everything on within 4x the
// plain frame, depth peeling within 2x. Every frame reads its picture back, so each case waits for
// the GPU the same way. Skipped without a GL device.
#include "engine/scene/GameObject.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "engine/render/GlDevice.h"
#include "engine/render/Light.h"
#include "engine/render/ReadBack.h"
#include "engine/render/RenderPipeline.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/Transform.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "engine/render/BuiltinShaders.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"
#include "modelsdk/Rendering/Pipeline/Passes/PassShaders.h"
#include "modelsdk/Rendering/Pipeline/PipelineQuality.h"
#include "modelsdk/Rendering/Pipeline/VexoRenderPipeline.h"
#include "modelsdk/Rendering/Pipeline/VexoRenderPipelineAsset.h"
#include "modelsdk/Rendering/RenderingLayer.h"

namespace
{
using namespace VEXO::ModelSDK;

enum Case
{
    Plain,
    AmbientOcclusion,
    Bloom,
    Tonemapping,
    Upscaling,
    DepthPeeling,
    Shadows,
    AllLowTier,     // ambient occlusion, depth peeling, tone mapping, upscaling
    AllMediumTier,  // shadows, depth peeling, bloom, tone mapping, upscaling
};

const char* const kCaseNames[] = {"plain", "ambient occlusion", "bloom", "tone mapping", "upscaling", "depth peeling",
                                  "shadows", "all of the low tier", "all of the medium tier"};

/// The wall's see-through colour (every sixth brick).
constexpr int kTransparentColour = 5;

/// 2x4 bricks (4 studs along x at a pitch of 0.8, 0.96 high) in running bond, as a wall of
/// `bricks` facing the camera.
KRPCamera* BuildWall(int bricks, bool peel)
{
    Engine::SceneRuntime::Instance().Reset();
    PassShaders::Register();
    const Engine::Color colours[] = {{0.8f, 0.1f, 0.1f, 1}, {0.1f, 0.2f, 0.8f, 1}, {0.9f, 0.8f, 0.1f, 1},
                                     {0.95f, 0.95f, 0.95f, 1}, {0.1f, 0.6f, 0.2f, 1}, {0.55f, 0.75f, 0.95f, 0.5f}};
    std::vector<std::shared_ptr<Engine::Material>> materials;
    for (const Engine::Color& c : colours)
    {
        auto m = PassShaders::MakeMaterial("Custom/KRP_Lit");
        m->SetColor("_BaseColor", c);
        if (peel && materials.size() == kTransparentColour)
        {
            m->SetRenderQueue(3000);
        }
        materials.push_back(m);
    }
    auto mesh = Engine::CreateCubeMesh();
    const float pitch = 0.8f, length = 4 * pitch, height = 0.96f;
    const int perRow = 50;
    const int rows = (bricks + perRow - 1) / perRow;
    for (int k = 0; k < bricks; ++k)
    {
        const int row = k / perRow;
        const float x = length * static_cast<float>(k % perRow) + ((row % 2) != 0 ? length * 0.5f : 0.0f);
        auto* go = Engine::GameObject::Create("Brick");
        go->transform()->SetPosition({x, height * static_cast<float>(row), 0.0f});
        go->transform()->SetLocalScale({length, height, 2 * pitch});
        go->AddComponent<Engine::MeshFilter>()->sharedMesh = mesh;
        const std::size_t colour = static_cast<std::size_t>(k) % materials.size();
        // The layers scene bricks are on: the opaque and the transparent brick layer.
        go->layer = peel && colour == kTransparentColour ? RenderConstants::TRANSPARENT_LAYER().GetMask()
                                                          : RenderConstants::OPAQUE_LAYER().GetMask();
        go->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(materials[colour]);
    }
    auto* sun = Engine::GameObject::Create("Sun");
    auto* light = sun->AddComponent<Engine::Light>();
    light->type = Engine::LightType::Directional;
    light->shadows = Engine::LightShadows::Soft;
    sun->transform()->SetRotation(Engine::Quaternion::Euler(50.0f, -30.0f, 0.0f));
    auto* cameraObject = Engine::GameObject::Create("Main");
    auto* camera = cameraObject->AddComponent<Engine::Camera>();
    camera->clearFlags = Engine::CameraClearFlags::SolidColor;
    camera->fieldOfView = 40.0f;
    camera->farClipPlane = 10000.0f;
    const Engine::Vector3 centre{length * perRow * 0.5f, height * rows * 0.5f, 0.0f};
    cameraObject->transform()->SetPosition(centre + Engine::Vector3(-30.0f, 25.0f, -150.0f));
    cameraObject->transform()->LookAt(centre);
    auto* krp = cameraObject->AddComponent<KRPCamera>();
    krp->CameraType = KRPCameraType::MainSceneCameraDP;
    krp->SetMainLight(sun);
    return krp;
}

void Configure(Case c, KRPCamera& krp, FixedPipelineQuality& quality)
{
    const bool low = c == AmbientOcclusion || c == AllLowTier;
    quality.Tier = low ? PipelineQualityTier::Low : PipelineQualityTier::Medium;
    krp.BloomIntensity = c == Bloom || c == AllMediumTier ? 1.0f : 0.0f;
    const bool tone = c == Tonemapping || c == AllLowTier || c == AllMediumTier;
    krp.tonemapping.mode = tone ? TonemappingMode::ACES : TonemappingMode::None;
    const bool peel = c == DepthPeeling || c == AllLowTier || c == AllMediumTier;
    krp.ShouldRenderTransparentOverride = peel ? TransparentOverride::NoOverride : TransparentOverride::DisableTransparency;
    krp.ShadowStrength = c == Shadows || c == AllMediumTier ? 1.0f : 0.0f;
    const bool upscale = c == Upscaling || c == AllLowTier || c == AllMediumTier;
    krp.upscaling->mode = upscale ? UpscalingMode::ImageScaling : UpscalingMode::None;
    krp.upscaling->imageScalingMode = UpscalingImageScalingMode::Lanczos;
    // Not exactly 1, so the resize is dispatched (1918 x 1079 up to 1920 x 1080).
    krp.rendering.renderScale = upscale ? 0.999f : 1.0f;
}

double g_plainMs = 0.0;

void BM_RenderPasses(benchmark::State& state)
{
    std::string reason;
    static std::shared_ptr<Engine::GlDevice> device = Engine::GlDevice::Create(&reason);
    if (device == nullptr)
    {
        state.SkipWithError(("no GL device: " + reason).c_str());
        return;
    }
    const Case c = static_cast<Case>(state.range(0));
    state.SetLabel(kCaseNames[c]);
    Engine::Screen::SetResolution(1920, 1080);
    Engine::SystemInfo::Reset();  // the desktop's device facts: shadow maps, float targets, compute
    auto quality = std::make_shared<FixedPipelineQuality>();
    PipelineQuality::Set(quality);
    Engine::Resources::AddSearchPath(std::filesystem::path(ZORV_SOURCE_DIR) / "resources");
    auto asset = Engine::Resources::LoadDataAsset<VexoRenderPipelineAsset>(VexoRenderPipelineAsset::ResourceName);
    auto gl = std::make_shared<Engine::GlBackend>(device);
    Engine::RenderPipelineManager::SetBackend(gl);
    std::shared_ptr<VexoRenderPipeline> pipeline(asset->CreatePipeline().release());
    Engine::RenderPipelineManager::SetCurrentPipeline(pipeline);
    KRPCamera* krp = BuildWall(2000, c == DepthPeeling || c == AllLowTier || c == AllMediumTier);
    Configure(c, *krp, *quality);
    // The wall stands 150 to 250 units from the camera: the shadows reach all of it.
    asset->Settings.ShadowParameters.MaxDistance = 300.0f;
    for (int warm = 0; warm < 2; ++warm)  // programs compiled, pools grown, persistent textures made
    {
        Engine::RenderPipelineManager::RenderFrame();
        Engine::ReadBackbuffer(*gl);
    }
    double total = 0.0;
    long long frames = 0;
    const int drawsBefore = gl->drawCalls();
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        Engine::RenderPipelineManager::RenderFrame();
        benchmark::DoNotOptimize(Engine::ReadBackbuffer(*gl));
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    const double ms = total / static_cast<double>(std::max(1LL, frames));
    if (c == Plain)
    {
        g_plainMs = ms;
    }
    state.counters["frameMs"] = ms;
    state.counters["draws"] = static_cast<double>(gl->drawCalls() - drawsBefore) / static_cast<double>(std::max(1LL, frames));
    if (g_plainMs > 0.0)
    {
        state.counters["extraMs"] = ms - g_plainMs;
        state.counters["share"] = (ms - g_plainMs) / ms;
        state.counters["xPlain"] = ms / g_plainMs;
    }
    if (!gl->errors().empty())
    {
        state.SkipWithError(gl->errors().front().c_str());
    }
    Engine::RenderPipelineManager::Reset();
    pipeline.reset();
    PipelineQuality::Set(nullptr);
    Engine::Resources::ClearSearchPaths();
    Engine::SceneRuntime::Instance().Reset();
}

BENCHMARK(BM_RenderPasses)->DenseRange(Plain, AllMediumTier)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
