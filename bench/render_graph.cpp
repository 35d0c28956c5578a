// Per-frame cost of the renderer's own work for a wall of bricks: cull, build the renderer lists,
// compile the graph and run it on the recording backend (goal: under 5 ms per frame at 2,000
// bricks), and the same frame on the GL backend at 1920 x 1080 when a device exists
// (ZORV_BENCH_PNG=prefix writes its picture to prefix_N.png).
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/render/BuiltinShaders.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/GlDevice.h"
#include "engine/render/ReadBack.h"
#include "engine/render/RecordingBackend.h"
#include "engine/render/RenderGraph.h"
#include "engine/render/RenderPipeline.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "engine/scene/graphics/Texture2D.h"

// Counts heap allocations, to report them per frame. (GCC sees the replaced operators inlined
// next to library allocations and warns of a mismatch that is not one.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace
{
// Builds a brick wall scene and times one fixed frame routine over it, once per loop pass, against
// either a recording backend or a GL device. BuildWall resets the scene and returns the camera
// that RenderFrame then draws through; the context, graph and command buffer are made once per
// benchmark and reused from frame to frame. The replaced operator new bumps this counter, and the
// recording benchmark takes the difference between two readings. Both benchmarks clean up the
// graph before they reset the scene.
std::atomic<long long> g_allocations{0};
}
void* operator new(std::size_t size)
{
    // Relaxed order is enough because just the total matters and no other data is published
    // through it. The default array new forwards here, so vectors and arrays count too.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be mistaken for running out of memory, so a zero size
    // asks for one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size))
    {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
// The sized form must be replaced along with the plain one, as the compiler may call either for
// memory that came from malloc above.
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace
{
using namespace Engine;

// Makes a cube of side 1 centred on the origin. Corners are not shared between faces, so each face
// keeps its own flat normal: 6 faces give 24 vertices and 36 indices.
std::shared_ptr<Mesh> Box()
{
    auto mesh = std::make_shared<Mesh>();
    std::vector<Vector3> v;
    std::vector<Vector3> n;
    std::vector<int> t;
    const Vector3 axes[3] = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    for (int a = 0; a < 3; ++a)
    {
        for (float sign : {1.0f, -1.0f})
        {
            const Vector3 normal = axes[a] * sign;
            // The sign goes into u but not w, so u cross w equals the outward normal on both sides
            // and the winding stays the same. For a = 0 and sign = -1, u is (0, -1, 0), w is (0,
            // 0, 1) and their cross product is (-1, 0, 0).
            const Vector3 u = axes[(a + 1) % 3] * sign;
            const Vector3 w = axes[(a + 2) % 3];
            // Taken before the four corners are pushed, so it is the index of the face's first
            // one: the second face starts at 4 and gets 4, 5, 6, 4, 6, 7.
            const int base = static_cast<int>(v.size());
            for (Vector3 corner : {-u - w, u - w, u + w, -u + w})
            {
                v.push_back(normal * 0.5f + corner * 0.5f);
                n.push_back(normal);
            }
            for (int i : {0, 1, 2, 0, 2, 3})
            {
                t.push_back(base + i);
            }
        }
    }
    mesh->SetVertices(v);
    mesh->SetNormals(n);
    mesh->SetTriangles(t);
    mesh->RecalculateBounds();
    return mesh;
}

// The camera is a plain pointer to a scene component and is not freed here; use it only until the
// scene is reset.
struct Wall
{
    Camera* camera = nullptr;
    std::vector<std::shared_ptr<Material>> materials;
};

/// N bricks (3.2 x 0.96 x 1.6) stacked on a grid as the sample generator's walls are, framed by a
/// camera looking from a three-quarter view.
Wall BuildWall(int bricks, int width, int height)
{
    SceneRuntime::Instance().Reset();
    // Has to come before the Shader::Find below, which looks the lit shader up by name.
    RegisterBuiltinShaders();
    Wall wall;
    const Color colours[] = {{0.8f, 0.1f, 0.1f, 1}, {0.1f, 0.2f, 0.8f, 1}, {0.9f, 0.8f, 0.1f, 1},
                             {0.95f, 0.95f, 0.95f, 1}, {0.1f, 0.6f, 0.2f, 1}};
    for (const Color& c : colours)
    {
        auto m = std::make_shared<Material>(Shader::Find(LitShaderName));
        m->SetColorValue(c);
        wall.materials.push_back(m);
    }
    auto mesh = Box();
    int side = 1;
    // Finds the largest square footprint that still fills eight layers. For 2,000 bricks side
    // stops at 15 (15 * 15 * 8 = 1,800, while 16 needs 2,048), which gives eight full layers and a
    // ninth of 200. Below 32 bricks it stays 1.
    while ((side + 1) * (side + 1) * 8 <= bricks)
    {
        ++side;
    }
    for (int k = 0; k < bricks; ++k)
    {
        const int layer = k / (side * side);
        const int rest = k % (side * side);
        // Odd layers shift by half a brick length. With side 15, brick 500 is in layer 2 with rest
        // 50, so x = 3.2 * 3 = 9.6 without a shift, y = 1.92 and z = 1.6 * 5 = 8.
        const float x = 3.2f * static_cast<float>(rest / side) + ((layer % 2) != 0 ? 1.6f : 0.0f);
        auto* go = GameObject::Create("Brick");
        go->transform()->SetPosition(Vector3(x, 0.96f * static_cast<float>(layer), 1.6f * static_cast<float>(rest % side)));
        go->transform()->SetLocalScale(Vector3(3.2f, 0.96f, 1.6f));
        go->AddComponent<MeshFilter>()->sharedMesh = mesh;
        // The 5 must not exceed the number of colours above, or the index runs past the materials.
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(wall.materials[static_cast<std::size_t>(k) % 5]);
    }
    auto* cam = GameObject::Create("Main Camera");
    // The footprint is extent long in x and half that in z, so the LookAt target below is about
    // its middle at ground level. The camera offset scales with it, which keeps the framing alike
    // for every brick count.
    const float extent = 3.2f * static_cast<float>(side);
    cam->transform()->SetPosition(Vector3(-extent * 0.6f, extent * 0.9f, -extent * 0.9f));
    cam->transform()->LookAt(Vector3(extent * 0.5f, 0, extent * 0.25f));
    wall.camera = cam->AddComponent<Camera>();
    wall.camera->targetTexture = std::make_shared<RenderTexture>(width, height);
    wall.camera->farClipPlane = 10000.0f;
    return wall;
}

// Filled while the pass is recorded and read back by its render function, which captures nothing.
struct ListData
{
    TextureHandle color;
    TextureHandle depth;
    RendererListHandle opaque;
    RendererListHandle transparent;
};

struct BlitData
{
    TextureHandle source;
    TextureHandle target;
};

void RenderFrame(ScriptableRenderContext& context, RenderGraph& graph, CommandBuffer& cmd, Camera& camera)
{
    ScriptableCullingParameters parameters;
    TryGetCullingParameters(camera, parameters);
    const CullingResults culled = context.Cull(parameters);
    context.SetupCameraProperties(camera);
    // The buffer is reused, so the last frame's commands must go before new ones are recorded.
    cmd.Clear();
    {
        // The enclosing braces end this scope before the command buffer is handed to the context.
        auto scope = graph.RecordAndExecute({"RenderGraph_Main", &cmd, &context, 0});
        ListData* data = nullptr;
        auto builder = graph.AddRenderPass("Opaque Pass", data);
        TextureDesc color;
        color.name = "Color";
        color.width = camera.pixelWidth();
        color.height = camera.pixelHeight();
        // Copied from the colour description so that both attachments have the same size.
        TextureDesc depth = color;
        depth.name = "Depth";
        depth.format = GraphicsFormat::D32_SFloat;
        data->color = builder.UseColorBuffer(graph.CreateTexture(color), 0);
        data->depth = builder.UseDepthBuffer(graph.CreateTexture(depth), DepthAccess::ReadWrite);
        RendererListDesc opaque;
        opaque.cullingResults = culled;
        opaque.camera = &camera;
        opaque.drawing = DrawingSettings("ForwardLit", SortingCriteria::CommonOpaque);
        opaque.filtering.renderQueueRange = RenderQueueRange::opaque();
        data->opaque = builder.UseRendererList(graph.CreateRendererList(opaque));
        // Keeps the culling results, camera and shader pass; just the sorting and the queue range
        // differ.
        RendererListDesc transparent = opaque;
        transparent.drawing.sortingCriteria = SortingCriteria::CommonTransparent;
        transparent.filtering.renderQueueRange = RenderQueueRange::transparent();
        data->transparent = builder.UseRendererList(graph.CreateRendererList(transparent));
        builder.SetRenderFunc<ListData>(
            [](ListData& pass, RenderGraphContext& ctx)
            {
                ctx.cmd.SetGlobalVector("_WorldSpaceLightPos0", Vector4(-0.3f, -1.0f, 0.5f, 0.0f));
                ctx.cmd.SetGlobalColor("_LightColor0", Color(1, 1, 1, 1));
                ctx.cmd.SetGlobalColor("_AmbientColor", Color(0.2f, 0.2f, 0.2f, 1));
                // Clearing comes before both lists, and opaque before transparent, so that
                // see-through surfaces blend over finished ones.
                ctx.cmd.ClearRenderTarget(ClearFlag::Color | ClearFlag::Depth, Color(0.2f, 0.3f, 0.4f, 1));
                ctx.cmd.DrawRendererList(pass.opaque);
                ctx.cmd.DrawRendererList(pass.transparent);
            });
        // This handle is what links the two passes: the first writes the texture and the final one
        // reads it.
        const TextureHandle sceneColor = data->color;
        BlitData* blit = nullptr;
        auto final = graph.AddRenderPass("Final Pass", blit);
        blit->source = final.ReadTexture(sceneColor);
        blit->target = final.WriteTexture(graph.ImportCameraTarget(camera));
        final.SetRenderFunc<BlitData>([](BlitData& pass, RenderGraphContext& ctx)
                                      { ctx.cmd.Blit(pass.source, pass.target); });
    }
    context.ExecuteCommandBuffer(cmd);
    context.Submit();
    graph.EndFrame();
}

void BM_RecordingFrame(benchmark::State& state)
{
    Wall wall = BuildWall(static_cast<int>(state.range(0)), 1920, 1080);
    RecordingBackend backend;
    backend.recordDetails = false;
    ScriptableRenderContext context(backend);
    RenderGraph graph("RenderGraphPass");
    CommandBuffer cmd("RenderGraph_Main");
    RenderFrame(context, graph, cmd, *wall.camera);  // warm: pools and storage grown
    // Drops what the warm-up frame recorded, so the loop starts from an empty recording.
    backend.ClearRecording();
    const long long before = g_allocations.load();
    long long frames = 0;
    for (auto _ : state)
    {
        RenderFrame(context, graph, cmd, *wall.camera);
        // Stops the recording from growing with the number of frames. It is inside the timed loop,
        // so its cost is part of the result.
        backend.ClearRecording();
        ++frames;
    }
    state.counters["allocsPerFrame"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(std::max(1LL, frames));
    // The loop leaves the recording cleared, so one more frame is drawn to count its draws. It
    // runs after the allocation counter is computed and does not affect it.
    RenderFrame(context, graph, cmd, *wall.camera);
    state.counters["draws"] = backend.drawCount();
    graph.Cleanup();
    SceneRuntime::Instance().Reset();
}
BENCHMARK(BM_RecordingFrame)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_GlFrame(benchmark::State& state)
{
    std::string reason;
    auto device = GlDevice::Create(&reason);
    if (!device)
    {
        // SkipWithError does not leave the function, so the return is needed.
        state.SkipWithError(("no GL device: " + reason).c_str());
        return;
    }
    Wall wall = BuildWall(static_cast<int>(state.range(0)), 1920, 1080);
    {
        // The inner block destroys the graph, context and backend before the scene is reset, while
        // the device is still held.
        GlBackend backend(device);
        ScriptableRenderContext context(backend);
        RenderGraph graph("RenderGraphPass");
        CommandBuffer cmd("RenderGraph_Main");
        for (auto _ : state)
        {
            RenderFrame(context, graph, cmd, *wall.camera);
            // Reading the centre pixel makes the CPU wait for the GPU to finish the frame;
            // otherwise the loop could time little more than issuing the commands.
            benchmark::DoNotOptimize(wall.camera->targetTexture->GetPixel(960, 540));
        }
        state.counters["drawCalls"] = backend.drawCalls() / static_cast<double>(state.iterations());
        // Runs after the timed loop, so writing the picture is not measured. A prefix of "wall"
        // with 2,000 bricks gives wall_2000.png.
        if (const char* png = std::getenv("ZORV_BENCH_PNG"))
        {
            RenderTexture& target = *wall.camera->targetTexture;
            Texture2D picture(target.width(), target.height(), TextureFormat::RGBA32, false);
            picture.SetPixels(target.GetPixels());
            WritePng(picture, png + std::string("_") + std::to_string(state.range(0)) + ".png");
        }
        graph.Cleanup();
    }
    SceneRuntime::Instance().Reset();
}
BENCHMARK(BM_GlFrame)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

BENCHMARK_MAIN();
