// The GL backend on the surfaceless device (llvmpipe here): a lit cube against a golden image,
// blits through materials with uniforms, keyword variants and texture re-uploads, a compute
// dispatch, and read-back. Skipped with the reason when there is no GL device (the CI probe fails
// in that case instead).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/File.h"
#include "engine/render/BuiltinShaders.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/GlDevice.h"
#include "engine/render/ReadBack.h"
#include "engine/render/RenderGraph.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/scene/graphics/LineRenderer.h"
#include "engine/scene/graphics/Texture2D.h"
#include "testing/GoldenImage.h"
#include "testing/SceneFixture.h"
#include "RenderTestScene.h"

using namespace Engine;

namespace
{
struct OpaqueData
{
    TextureHandle color;
    TextureHandle depth;
    RendererListHandle list;
};

struct BlitData
{
    TextureHandle source;
    TextureHandle target;
};

class GlRender : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        ZorvTesting::SceneFixture::SetUp();
        std::string reason;
        device = GlDevice::Create(&reason);
        if (!device)
        {
            GTEST_SKIP() << "no GL device: " << reason;
        }
        backend = std::make_unique<GlBackend>(device);
        context = std::make_unique<ScriptableRenderContext>(*backend);
    }
    void TearDown() override
    {
        graph.Cleanup();
        context.reset();
        backend.reset();
        Shader::ResetGlobals();
        ZorvTesting::SceneFixture::TearDown();
    }

    /// One camera through a one-pass graph: clear, then the lit list of the scene, into the
    /// camera's target.
    void DrawOpaque(Camera& camera, const Color& clear, bool instancing = true)
    {
        ScriptableCullingParameters parameters;
        ASSERT_TRUE(TryGetCullingParameters(camera, parameters));
        const CullingResults culled = context->Cull(parameters);
        context->SetupCameraProperties(camera);
        CommandBuffer cmd("RenderGraph_" + camera.gameObject()->name);
        {
            auto scope = graph.RecordAndExecute({cmd.name, &cmd, context.get(), 1});
            OpaqueData* data = nullptr;
            auto builder = graph.AddRenderPass("Opaque Pass", data);
            TextureDesc depth;
            depth.name = "Depth";
            depth.width = camera.pixelWidth();
            depth.height = camera.pixelHeight();
            depth.format = GraphicsFormat::D32_SFloat;
            data->color = builder.UseColorBuffer(graph.ImportCameraTarget(camera), 0);
            data->depth = builder.UseDepthBuffer(graph.CreateTexture(depth), DepthAccess::ReadWrite);
            RendererListDesc list;
            list.cullingResults = culled;
            list.camera = &camera;
            list.drawing = DrawingSettings("ForwardLit", SortingCriteria::CommonOpaque);
            list.drawing.enableInstancing = instancing;
            list.filtering.renderQueueRange = RenderQueueRange::opaque();
            data->list = builder.UseRendererList(graph.CreateRendererList(list));
            const Color background = clear;
            builder.SetRenderFunc<OpaqueData>(
                [background](OpaqueData& pass, RenderGraphContext& ctx)
                {
                    ctx.cmd.SetGlobalVector("_WorldSpaceLightPos0", Vector4(-0.3f, -1.0f, 0.5f, 0.0f));
                    ctx.cmd.SetGlobalColor("_LightColor0", Color(1.0f, 1.0f, 1.0f, 1.0f));
                    ctx.cmd.SetGlobalColor("_AmbientColor", Color(0.15f, 0.15f, 0.15f, 1.0f));
                    ctx.cmd.ClearRenderTarget(ClearFlag::Color | ClearFlag::Depth, background);
                    ctx.cmd.DrawRendererList(pass.list);
                });
        }
        context->ExecuteCommandBuffer(cmd);
        context->Submit();
        graph.EndFrame();
    }

    /// The lit scene of several tests: a red cube at the origin seen by a 96x64 camera, and the
    /// colour its target is cleared to.
    struct CubeScene
    {
        GameObject* brick;
        Camera* camera;
        Color background;
    };
    static CubeScene RedCubeScene()
    {
        RegisterBuiltinShaders();
        auto red = std::make_shared<Material>(Shader::Find(LitShaderName));
        red->SetColorValue(Color(0.8f, 0.2f, 0.2f, 1.0f));
        GameObject* brick = RenderTesting::AddCube("Brick", Vector3(0, 0, 0), red);
        Camera* camera = RenderTesting::AddCamera("Main", Vector3(1.6f, 1.8f, -2.4f), 96, 64);
        return {brick, camera, Color(0.1f, 0.2f, 0.3f, 1.0f)};
    }

    /// A texture of the pass cleared to `colour` at its start.
    static TextureHandle ClearedTexture(RenderGraphBuilder& builder, int width, int height, const Color& colour)
    {
        TextureDesc desc;
        desc.name = "Source";
        desc.width = width;
        desc.height = height;
        desc.clearBuffer = true;
        desc.clearColor = colour;
        return builder.WriteTexture(builder.CreateTransientTexture(desc));
    }

    static std::shared_ptr<Texture2D> Picture(RenderTexture& target)
    {
        auto picture = std::make_shared<Texture2D>(target.width(), target.height(), TextureFormat::RGBA32, false);
        picture->SetPixels(target.GetPixels());
        picture->Apply(false);
        return picture;
    }

    std::shared_ptr<GlDevice> device;
    std::unique_ptr<GlBackend> backend;
    std::unique_ptr<ScriptableRenderContext> context;
    RenderGraph graph{"RenderGraphPass"};
};

std::string Str(const Color& c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

bool Near(const Color& a, const Color& b, float tolerance = 0.02f)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

}  // namespace

TEST_F(GlRender, ALitCubeMatchesItsGoldenImage)
{
    const auto [brick, camera, background] = RedCubeScene();
    DrawOpaque(*camera, background);
    EXPECT_TRUE(backend->errors().empty()) << backend->errors().front();

    RenderTexture& target = *camera->targetTexture;
    EXPECT_TRUE(Near(target.GetPixel(0, 0), background)) << "corners keep the clear colour";
    EXPECT_TRUE(Near(target.GetPixel(95, 63), background));
    // The light comes from above: the top face is the brightest of the three in view, and every
    // face is red.
    const Vector3 top = camera->WorldToScreenPoint(Vector3(0, 0.5f, 0));
    const Vector3 front = camera->WorldToScreenPoint(Vector3(0, 0, -0.5f));
    const Vector3 side = camera->WorldToScreenPoint(Vector3(0.5f, 0, 0));
    const Color t = target.GetPixel(static_cast<int>(top.x), static_cast<int>(top.y));
    const Color f = target.GetPixel(static_cast<int>(front.x), static_cast<int>(front.y));
    const Color s = target.GetPixel(static_cast<int>(side.x), static_cast<int>(side.y));
    for (const Color& c : {t, f, s})
    {
        EXPECT_GT(c.r, 2.0f * c.g) << "red, not background or magenta";
        EXPECT_NEAR(c.g, c.b, 0.02f);
    }
    EXPECT_GT(t.r, f.r + 0.05f);
    EXPECT_GT(t.r, s.r + 0.05f);
    if (!ZorvTesting::ExpectMatchesGolden(*Picture(target), "lit_cube"))
    {
        GTEST_SKIP() << "wrote the golden image";
    }

    // A second frame draws the same picture from the caches (mesh, program, pool texture).
    const auto first = target.GetPixels();
    DrawOpaque(*camera, background);
    EXPECT_EQ(target.GetPixels(), first);
    EXPECT_EQ(graph.PoolSize(), 1) << "the depth buffer is reused";

    // Destroying the brick and its mesh frees the mesh's GPU copy at the next submit.
    ASSERT_EQ(backend->cachedMeshCount(), 1);
    ASSERT_EQ(GameObject::Find("Brick"), brick);
    brick->GetComponent<MeshFilter>()->sharedMesh.reset();
    DestroyImmediate(brick);
    context->Submit();
    EXPECT_EQ(backend->cachedMeshCount(), 0);
}

// A mesh changed twice between draws may hold its new streams in the storage its GPU copy was
// made from (the allocator hands the freed block back): the draw still shows the new geometry,
// the same picture as a mesh that was made with it.
TEST_F(GlRender, AMeshChangedBetweenDrawsIsDrawnWithItsNewStreams)
{
    const auto [brick, camera, background] = RedCubeScene();
    struct Case
    {
        const char* what;
        void (*change)(Mesh&);
    };
    const Case cases[] = {
        {"positions halved",
         [](Mesh& mesh)
         {
             std::vector<Vector3> vertices = RenderTesting::MakeCube()->vertices();
             for (Vector3& v : vertices)
             {
                 v = v * 0.5f;
             }
             mesh.SetVertices(vertices);
         }},
        {"normals turned inwards",
         [](Mesh& mesh)
         {
             std::vector<Vector3> normals = RenderTesting::MakeCube()->normals();
             for (Vector3& n : normals)
             {
                 n = n * -1.0f;
             }
             mesh.SetNormals(normals);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto mesh = RenderTesting::MakeCube();
        brick->GetComponent<MeshFilter>()->sharedMesh = mesh;
        mesh->SetVertices(std::vector<Vector3>(mesh->vertices()));
        mesh->SetNormals(std::vector<Vector3>(mesh->normals()));
        DrawOpaque(*camera, background);
        const auto before = camera->targetTexture->GetPixels();

        c.change(*mesh);
        c.change(*mesh);
        DrawOpaque(*camera, background);
        const auto changed = camera->targetTexture->GetPixels();

        auto fresh = RenderTesting::MakeCube();
        c.change(*fresh);
        brick->GetComponent<MeshFilter>()->sharedMesh = fresh;
        DrawOpaque(*camera, background);
        EXPECT_NE(changed, before);
        EXPECT_EQ(changed, camera->targetTexture->GetPixels())
            << "the picture of a mesh made with the change";
    }
    EXPECT_TRUE(backend->errors().empty()) << backend->errors().front();
}

// Vertices set fewer than the triangles name (a mesh refilled in the wrong order) must not let GL
// read past the vertex buffer: that sub-mesh is left out with an error, and drawn again once its
// vertices agree with its triangles.
TEST_F(GlRender, AMeshWhoseTrianglesNamePastItsVerticesIsNotDrawnUntilTheyAgree)
{
    const auto [brick, camera, background] = RedCubeScene();
    auto mesh = RenderTesting::MakeCube();
    mesh->name = "Shrunk";
    brick->GetComponent<MeshFilter>()->sharedMesh = mesh;
    DrawOpaque(*camera, background);
    const auto whole = camera->targetTexture->GetPixels();
    ASSERT_TRUE(backend->errors().empty());

    const std::vector<Vector3> all = mesh->vertices();
    const std::vector<Vector3> normals = mesh->normals();
    mesh->SetVertices(std::vector<Vector3>(all.begin(), all.begin() + 4));
    mesh->SetNormals(std::vector<Vector3>(normals.begin(), normals.begin() + 4));
    DrawOpaque(*camera, background);
    for (const Color& c : camera->targetTexture->GetPixels())
    {
        ASSERT_TRUE(Near(c, background)) << Str(c);
    }
    ASSERT_EQ(backend->errors().size(), 1u);
    EXPECT_NE(backend->errors().front().find("\"Shrunk\" sub-mesh 0"), std::string::npos)
        << backend->errors().front();

    mesh->SetVertices(all);
    mesh->SetNormals(normals);
    DrawOpaque(*camera, background);
    EXPECT_EQ(camera->targetTexture->GetPixels(), whole);
}

// Cubes of one mesh and material next to each other in the list go as one instanced draw, each
// with its own pose (turned and stretched, so the normals' inverse matrix counts): the picture is
// the one separate draws give, to the pixel.
TEST_F(GlRender, IdenticalNeighbouringDrawsGoAsOneInstancedDrawWithTheSamePicture)
{
    RegisterBuiltinShaders();
    auto red = std::make_shared<Material>(Shader::Find(LitShaderName));
    red->SetColorValue(Color(0.8f, 0.2f, 0.2f, 1.0f));
    auto blue = std::make_shared<Material>(Shader::Find(LitShaderName));
    blue->SetColorValue(Color(0.2f, 0.3f, 0.9f, 1.0f));
    auto cube = RenderTesting::MakeCube();
    // A row of red cubes in front, one of them overlapping the next, and two blue ones behind.
    for (int i = 0; i < 5; ++i)
    {
        GameObject* go = RenderTesting::AddCube("Red" + std::to_string(i), Vector3(-2.4f + 1.2f * static_cast<float>(i), 0, 0),
                                                red, 0, cube);
        go->transform()->SetRotation(Quaternion::Euler(10.0f * static_cast<float>(i), 25.0f * static_cast<float>(i), 0));
        go->transform()->SetLocalScale(Vector3(1.0f, 0.6f + 0.2f * static_cast<float>(i), 0.8f));
    }
    RenderTesting::AddCube("Blue0", Vector3(-0.8f, 0.9f, 3.0f), blue, 0, cube);
    RenderTesting::AddCube("Blue1", Vector3(0.8f, 0.9f, 3.0f), blue, 0, cube);
    Camera* camera = RenderTesting::AddCamera("Main", Vector3(0.5f, 2.5f, -8.0f), 128, 80);
    const Color background(0.1f, 0.2f, 0.3f, 1.0f);

    int before = backend->drawCalls();
    DrawOpaque(*camera, background, false);
    const int separate = backend->drawCalls() - before;
    const auto expected = camera->targetTexture->GetPixels();
    before = backend->drawCalls();
    DrawOpaque(*camera, background, true);
    const int instanced = backend->drawCalls() - before;
    EXPECT_TRUE(backend->errors().empty()) << backend->errors().front();

    EXPECT_EQ(separate, 7);
    EXPECT_EQ(instanced, 2) << "the red cubes, then the blue ones";
    EXPECT_TRUE(camera->targetTexture->GetPixels() == expected) << "the same picture, to the pixel";
    int redPixels = 0;
    int bluePixels = 0;
    for (const Color& c : expected)
    {
        redPixels += c.r > 2.0f * c.b ? 1 : 0;
        bluePixels += c.b > 2.0f * c.r ? 1 : 0;
    }
    EXPECT_GT(redPixels, 500);
    EXPECT_GT(bluePixels, 100);
}

// A line renderer is drawn as a strip turned towards each camera: seen along its own plane (where a
// flat strip would vanish) and from above it covers its width, and no more.
TEST_F(GlRender, ALineStripFacesEveryCameraAtItsWidth)
{
    ShaderSource source;
    source.name = "Test/LineStrip";
    RenderState state;
    state.cull = CullMode::Off;
    source.passes.push_back({"ForwardLit", LineStripVertexSource(), R"(
in vec3 vWorld;
in vec2 vUV;
uniform vec4 _Color;
layout(location = 0) out vec4 outColor;
void main() { outColor = _Color; }
)", state});
    ShaderLibrary::Register(source);
    auto material = std::make_shared<Material>(Shader::Register("Test/LineStrip"));
    material->SetColorValue(Color(1.0f, 0.5f, 0.0f, 1.0f));
    auto* go = GameObject::Create("Line");
    auto* line = go->AddComponent<LineRenderer>();
    line->SetSharedMaterial(material);
    line->SetPositions({{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}});
    line->SetWidthCurve(AnimationCurve({Keyframe(0.0f, 0.4f), Keyframe(1.0f, 0.4f)}));
    const Color background(0.0f, 0.0f, 0.2f, 1.0f);
    for (Vector3 eye : {Vector3(0, 0, -4), Vector3(0.3f, 3.5f, -1.0f)})
    {
        Camera* camera = RenderTesting::AddCamera("Eye", eye, 96, 96);
        DrawOpaque(*camera, background);
        ASSERT_TRUE(backend->errors().empty()) << backend->errors().front();
        RenderTexture& target = *camera->targetTexture;
        const Vector3 middle = camera->WorldToScreenPoint(Vector3(0.5f, 0, 0));
        EXPECT_TRUE(Near(target.GetPixel(static_cast<int>(middle.x), static_cast<int>(middle.y)), Color(1.0f, 0.5f, 0.0f, 1.0f)))
            << "on the line seen from " << eye.y;
        // Half a width beyond the line's side, across the line of sight: the background.
        const Vector3 away = Vector3::Cross(Vector3(1, 0, 0), eye - Vector3(0.5f, 0, 0)).normalized() * 0.35f;
        const Vector3 off = camera->WorldToScreenPoint(Vector3(0.5f, 0, 0) + away);
        EXPECT_TRUE(Near(target.GetPixel(static_cast<int>(off.x), static_cast<int>(off.y)), background))
            << "beside the line seen from " << eye.y;
        DestroyImmediate(camera->gameObject());
    }
    // The strip's mesh: two vertices per point; the box holds the width.
    const Mesh* mesh = line->DrawnMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertexCount(), 6);
    EXPECT_EQ(mesh->GetTriangles(0).size(), 12u);
    EXPECT_GE(mesh->bounds().extents.y, 0.2f);
    line->SetPositionCount(1);
    EXPECT_EQ(line->DrawnMesh(), nullptr);
}

TEST_F(GlRender, BlitsRunThroughMaterialsWithUniformsAndTransientTextures)
{
    RegisterBuiltinShaders();
    ShaderSource tint;
    tint.name = "Test/Tint";
    const RenderState fullScreen = FullScreenRenderState();
    tint.passes.push_back({"SRPDefaultUnlit", FullScreenVertexSource(), R"(
in vec2 uv;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
uniform vec4 _Tint;
uniform float _Gain;
layout(location = 0) out vec4 outColor;
void main()
{
    // The texel size proves the source's size reaches the shader: 1/w of a 32-wide source.
    outColor = texture(_MainTex, uv) * _Tint * _Gain + vec4(_MainTex_TexelSize.x * 8.0, 0.0, 0.0, 0.0);
}
)",
                           fullScreen});
    ShaderLibrary::Register(tint);
    Material tintMaterial(Shader::Register("Test/Tint"));
    tintMaterial.SetFloat("_Gain", 0.5f);

    RenderTexture target(32, 16);
    CommandBuffer cmd("blit");
    {
        auto scope = graph.RecordAndExecute({"blit", &cmd, context.get(), 1});
        BlitData* data = nullptr;
        auto builder = graph.AddRenderPass("Tint Pass", data);
        data->source = ClearedTexture(builder, 32, 16, Color(1.0f, 0.8f, 0.6f, 1.0f));
        data->target = builder.WriteTexture(graph.ImportTexture(&target));
        builder.SetRenderFunc<BlitData>(
            [&tintMaterial](BlitData& pass, RenderGraphContext& ctx)
            {
                MaterialPropertyBlock block;
                block.SetColor("_Tint", Color(1.0f, 0.5f, 1.0f, 1.0f));
                ctx.cmd.Blit(pass.source, pass.target, &tintMaterial, 0, &block);
            });
    }
    context->ExecuteCommandBuffer(cmd);
    context->Submit();
    EXPECT_TRUE(backend->errors().empty()) << backend->errors().front();
    // (1, 0.8, 0.6, 1) * (1, 0.5, 1, 1) * 0.5 + (8 / 32, 0, 0, 0)
    EXPECT_TRUE(Near(target.GetPixel(5, 5), Color(0.75f, 0.2f, 0.3f, 0.5f))) << Str(target.GetPixel(5, 5));
}

TEST_F(GlRender, ABlitIntoARectangleFillsOnlyThatPartWithTheWholeSource)
{
    RegisterBuiltinShaders();
    // A source red on the left, blue on the right.
    auto source = std::make_shared<Texture2D>(2, 1, TextureFormat::RGBA32, false);
    source->SetPixels({Color(1.0f, 0.0f, 0.0f, 1.0f), Color(0.0f, 0.0f, 1.0f, 1.0f)});
    source->SetWrapMode(TextureWrapMode::Clamp);
    source->Apply(false);
    const Color held(0.0f, 1.0f, 0.0f, 1.0f);
    struct Case
    {
        Rect rect;
        int x0, y0, x1, y1;
    };
    for (const Case& c : {Case{Rect(0, 0, 16, 16), 0, 0, 16, 16}, Case{Rect(20, 4, 8, 8), 20, 4, 28, 12},
                          Case{Rect(), 0, 0, 32, 16}})
    {
        SCOPED_TRACE(c.x0);
        RenderTexture target(32, 16);
        CommandBuffer cmd("blit");
        cmd.SetRenderTarget(TextureRef(&target));
        cmd.ClearRenderTarget(ClearFlag::Color, held);
        cmd.Blit(TextureRef(source.get()), TextureRef(&target), nullptr, 0, nullptr, c.rect);
        backend->Execute(cmd);
        ASSERT_TRUE(backend->errors().empty()) << backend->errors().front();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x)
            {
                const Color p = target.GetPixel(x, y);
                if (x < c.x0 || x >= c.x1 || y < c.y0 || y >= c.y1)
                {
                    ASSERT_TRUE(Near(p, held)) << x << ", " << y << ": " << Str(p);
                }
                else
                {
                    ASSERT_LT(p.g, 0.01f) << x << ", " << y << ": " << Str(p);
                }
            }
        // The whole source is stretched over the rectangle: red at its left edge, blue at its right.
        EXPECT_GT(target.GetPixel(c.x0, c.y0).r, 0.9f);
        EXPECT_GT(target.GetPixel(c.x1 - 1, c.y0).b, 0.9f);
    }
}

TEST_F(GlRender, KeywordVariantsAndTextureChangesReachTheDraw)
{
    RegisterBuiltinShaders();
    auto texture = std::make_shared<Texture2D>(2, 2, TextureFormat::RGBA32, false);
    texture->SetPixels(std::vector<Color>(4, Color(0.0f, 1.0f, 0.0f, 1.0f)));
    texture->Apply(false);
    auto material = std::make_shared<Material>(Shader::Find(UnlitShaderName));
    material->SetColorValue(Color(1.0f, 1.0f, 1.0f, 1.0f));
    material->SetMainTexture(texture);
    auto mesh = RenderTesting::MakeCube();
    RenderTesting::AddCube("Face", Vector3(0, 0, 0), material, 0, mesh);
    Camera* camera = RenderTesting::AddCamera("Main", Vector3(0, 0, -3), 16, 16);

    auto drawCentre = [&]
    {
        ScriptableCullingParameters parameters;
        EXPECT_TRUE(TryGetCullingParameters(*camera, parameters));
        const CullingResults culled = context->Cull(parameters);
        context->SetupCameraProperties(*camera);
        CommandBuffer cmd("unlit");
        {
            auto scope = graph.RecordAndExecute({"unlit", &cmd, context.get(), 1});
            OpaqueData* data = nullptr;
            auto builder = graph.AddRenderPass("Unlit", data);
            data->color = builder.UseColorBuffer(graph.ImportCameraTarget(*camera), 0);
            RendererListDesc list;
            list.cullingResults = culled;
            list.drawing = DrawingSettings("SRPDefaultUnlit", SortingCriteria::None);
            data->list = builder.UseRendererList(graph.CreateRendererList(list));
            builder.SetRenderFunc<OpaqueData>(
                [](OpaqueData& pass, RenderGraphContext& ctx)
                {
                    ctx.cmd.ClearRenderTarget(ClearFlag::Color, Color(0, 0, 0, 1));
                    ctx.cmd.DrawRendererList(pass.list);
                });
        }
        context->ExecuteCommandBuffer(cmd);
        context->Submit();
        return camera->targetTexture->GetPixel(8, 8);
    };

    EXPECT_TRUE(Near(drawCentre(), Color(1, 1, 1, 1))) << "keyword off: the texture is not sampled";
    material->EnableKeyword("_USE_MAINTEX");
    EXPECT_TRUE(Near(drawCentre(), Color(0, 1, 0, 1))) << "keyword on: the texture is sampled";
    texture->SetPixels(std::vector<Color>(4, Color(0.0f, 0.0f, 1.0f, 1.0f)));
    texture->Apply(false);
    EXPECT_TRUE(Near(drawCentre(), Color(0, 0, 1, 1))) << "an applied change is uploaded again";
    material->DisableKeyword("_USE_MAINTEX");
    Shader::EnableKeyword("_USE_MAINTEX");
    EXPECT_TRUE(Near(drawCentre(), Color(0, 0, 1, 1))) << "a global keyword selects the variant too";
    material->SetFloat("_ColorMask", 0.0f);
    camera->targetTexture->SetPixel(8, 8, Color(1, 0, 0, 1));
    EXPECT_TRUE(Near(drawCentre(), Color(0, 0, 0, 1))) << "colour mask 0 from the material: only the clear shows";
    // A texture destroyed while a material still names it samples as none (white), from the
    // frame of its destruction on.
    material->SetFloat("_ColorMask", 15.0f);
    DestroyImmediate(texture.get());
    for (int frame = 0; frame < 2; ++frame)
    {
        EXPECT_TRUE(Near(drawCentre(), Color(1, 1, 1, 1))) << "a destroyed texture, frame " << frame;
    }
    EXPECT_TRUE(backend->errors().empty()) << backend->errors().front();
}

TEST_F(GlRender, AComputeDispatchWritesASharedTextureThatReadsBack)
{
    ShaderSource fill;
    fill.name = "Test/Fill";
    fill.kernels.push_back({"Fill", R"(
layout(local_size_x = 8, local_size_y = 8) in;
layout(rgba8) uniform writeonly image2D _Result;
uniform vec4 _Value;
uniform int _Width;
void main()
{
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (p.x < _Width)
    {
        imageStore(_Result, p, _Value * (p.x < _Width / 2 ? 1.0 : 0.5));
    }
}
)"});
    ShaderLibrary::Register(fill);
    TextureDesc desc;
    desc.name = "Cam_Result";
    desc.width = 16;
    desc.height = 8;
    desc.enableRandomWrite = true;
    TextureHandle result = graph.CreateSharedTexture(desc);
    CommandBuffer cmd("compute");
    {
        auto scope = graph.RecordAndExecute({"compute", &cmd, context.get(), 1});
        BlitData* data = nullptr;
        auto builder = graph.AddRenderPass("Fill Pass", data);
        data->target = builder.WriteTexture(result);
        builder.SetRenderFunc<BlitData>(
            [](BlitData& pass, RenderGraphContext& ctx)
            {
                MaterialPropertyBlock block;
                block.SetTexture("_Result", pass.target);
                block.SetVector("_Value", Vector4(1.0f, 0.6f, 0.2f, 1.0f));
                block.SetInt("_Width", 16);
                ctx.cmd.DispatchCompute("Test/Fill", "Fill", 2, 1, 1, &block);
            });
    }
    context->ExecuteCommandBuffer(cmd);
    context->Submit();
    EXPECT_TRUE(backend->errors().empty()) << backend->errors().front();
    auto picture = ReadGraphTexture(*backend, graph, result);
    ASSERT_TRUE(picture);
    const Color32 left = picture->GetPixels32()[0];
    EXPECT_EQ(left.r, 255);
    EXPECT_EQ(left.g, 153);
    EXPECT_EQ(left.b, 51);
    EXPECT_EQ(left.a, 255);
    const Color32 right = picture->GetPixels32()[15];
    EXPECT_NEAR(right.r, 128, 1);
    EXPECT_NEAR(right.a, 128, 1);
}

// A dispatch writes the images it names and nothing else: a render target written by a kernel
// reads back what it wrote, and a later dispatch whose image is none (not given, or a destroyed
// texture) leaves the earlier dispatch's image alone.
TEST_F(GlRender, AComputeDispatchWritesOnlyTheImageItNames)
{
    ShaderSource store;
    store.name = "Test/Store";
    store.kernels.push_back({"Store", R"(
layout(local_size_x = 4, local_size_y = 4) in;
layout(rgba8) uniform writeonly image2D _Result;
uniform vec4 _Value;
void main() { imageStore(_Result, ivec2(gl_GlobalInvocationID.xy), _Value); }
)"});
    ShaderLibrary::Register(store);
    RenderTexture target(4, 4);
    auto dispatch = [&](std::optional<TextureRef> image, const Vector4& value)
    {
        CommandBuffer cmd("store");
        MaterialPropertyBlock block;
        if (image)
        {
            block.SetTexture("_Result", *image);
        }
        block.SetVector("_Value", value);
        cmd.DispatchCompute("Test/Store", "Store", 1, 1, 1, &block);
        backend->Execute(cmd);
        backend->Submit();
    };
    dispatch(TextureRef(&target), Vector4(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(Near(target.GetPixel(2, 1), Color(1, 0, 0, 1))) << Str(target.GetPixel(2, 1));

    Texture2D destroyed(4, 4, TextureFormat::RGBA32, false);
    destroyed.ReleaseAsset();
    const std::vector<std::pair<const char*, std::optional<TextureRef>>> none = {
        {"no image given", std::nullopt},
        {"a destroyed texture", TextureRef(&destroyed)},
    };
    for (const auto& [what, image] : none)
    {
        dispatch(image, Vector4(0.0f, 0.0f, 1.0f, 1.0f));
        RenderTexture copy(4, 4);  // the GPU picture of the target, as a draw would sample it
        CommandBuffer cmd("copy");
        cmd.Blit(&target, &copy);
        backend->Execute(cmd);
        backend->Submit();
        EXPECT_TRUE(Near(copy.GetPixel(2, 1), Color(1, 0, 0, 1))) << what << ": " << Str(copy.GetPixel(2, 1));
    }
    EXPECT_TRUE(backend->errors().empty()) << backend->errors().front();
}

// An int uniform takes a float value (a material's or a global float) as an int: one beyond int's
// range is the end of the range it lies past, one that is no number 0. Converted as it stood, 3e9
// came out as a negative number.
TEST_F(GlRender, AnIntUniformOfAFloatBeyondIntsRangeIsTheEndOfTheRange)
{
    ShaderSource sign;
    sign.name = "Test/Sign";
    sign.kernels.push_back({"Sign", R"(
layout(local_size_x = 1, local_size_y = 1) in;
layout(rgba8) uniform writeonly image2D _Result;
uniform int _Count;
void main()
{
    imageStore(_Result, ivec2(0, 0), _Count > 0 ? vec4(1, 0, 0, 1) : _Count < 0 ? vec4(0, 0, 1, 1) : vec4(0, 1, 0, 1));
}
)"});
    ShaderLibrary::Register(sign);
    const struct
    {
        float value;
        Color expected;
    } cases[] = {
        {3.0e9f, Color(1, 0, 0, 1)},
        {1.0e30f, Color(1, 0, 0, 1)},
        {std::numeric_limits<float>::infinity(), Color(1, 0, 0, 1)},
        {-3.0e9f, Color(0, 0, 1, 1)},
        {-std::numeric_limits<float>::infinity(), Color(0, 0, 1, 1)},
        {std::numeric_limits<float>::quiet_NaN(), Color(0, 1, 0, 1)},
        {7.0f, Color(1, 0, 0, 1)},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.value);
        RenderTexture target(1, 1);
        Shader::SetGlobalFloat("_Count", test.value);
        CommandBuffer cmd("sign");
        MaterialPropertyBlock block;
        block.SetTexture("_Result", TextureRef(&target));
        cmd.DispatchCompute("Test/Sign", "Sign", 1, 1, 1, &block);
        backend->Execute(cmd);
        backend->Submit();
        EXPECT_TRUE(Near(target.GetPixel(0, 0), test.expected)) << Str(target.GetPixel(0, 0));
    }
    EXPECT_TRUE(backend->errors().empty()) << backend->errors().front();
}

// A shadow map: a plane at depth 0.5 drawn depth only into the left half (a viewport), the right
// half left at the cleared 1. Sampled with depth comparison: a reference in front of the stored
// depth is lit (1), one behind it is shadowed (0), and across the edge the bilinear filter gives
// values in between. A matrix array global reaches the shader entry by entry, and a depth bias
// pushes the drawn depth back until it stops.
TEST_F(GlRender, AShadowMapComparesDepthWithBilinearFilteringInsideAViewport)
{
    RegisterBuiltinShaders();
    ShaderSource depthOnly;
    depthOnly.name = "Test/DepthOnly";
    RenderState state;
    state.colorMask = 0;
    state.cull = CullMode::Off;
    depthOnly.passes.push_back({"DepthOnly", R"(
layout(location = 0) in vec3 inPosition;
uniform mat4 _ObjectToWorld;
uniform mat4 _MatrixVP;
void main() { gl_Position = _MatrixVP * (_ObjectToWorld * vec4(inPosition, 1.0)); }
)",
                                "void main() {}\n", state});
    ShaderLibrary::Register(depthOnly);
    ShaderSource compare;
    compare.name = "Test/Compare";
    compare.passes.push_back({"SRPDefaultUnlit", FullScreenVertexSource(), R"(
in vec2 uv;
uniform sampler2DShadow _ShadowMap;
uniform mat4 _Mats[3];
uniform float _Reference;
layout(location = 0) out vec4 outColor;
void main()
{
    float x = (_Mats[1] * vec4(1.0, 0.0, 0.0, 1.0)).x;  // translated by 1: 2
    float y = (_Mats[2] * vec4(0.0, 1.0, 0.0, 1.0)).y;  // scaled by 3: 3
    // Halfway between the texel centres either side of the edge (7.5 and 8.5 of 16).
    float edge = texture(_ShadowMap, vec3(0.5, 0.5, _Reference));
    outColor = vec4(texture(_ShadowMap, vec3(uv, _Reference)), x * 0.25, y * 0.25, edge);
}
)",
                              FullScreenRenderState()});
    ShaderLibrary::Register(compare);
    Material depthMaterial(Shader::Register("Test/DepthOnly"));
    Material compareMaterial(Shader::Register("Test/Compare"));
    auto cube = CreateCubeMesh();

    TextureDesc atlasDesc;
    atlasDesc.name = "Atlas";
    atlasDesc.width = 16;
    atlasDesc.height = 16;
    atlasDesc.format = GraphicsFormat::ShadowMap;
    TextureHandle atlas = graph.CreateSharedTexture(atlasDesc);
    auto frame = [&](float reference, float bias)
    {
        RenderTexture target(16, 16);
        CommandBuffer cmd("shadow");
        {
            auto scope = graph.RecordAndExecute({"shadow", &cmd, context.get(), 1});
            BlitData* data = nullptr;
            auto builder = graph.AddRenderPass("Shadow Pass", data);
            data->source = builder.WriteTexture(atlas);
            data->target = builder.WriteTexture(graph.ImportTexture(&target));
            builder.SetRenderFunc<BlitData>(
                [&, reference, bias](BlitData& pass, RenderGraphContext& ctx)
                {
                    ctx.cmd.SetRenderTarget(TextureRef{}, pass.source);
                    ctx.cmd.ClearRenderTarget(ClearFlag::Depth, {});
                    ctx.cmd.SetViewport(Rect(0, 0, 8, 16));
                    ctx.cmd.SetViewProjectionMatrices(Matrix4x4::identity, Matrix4x4::identity);
                    ctx.cmd.SetGlobalDepthBias(bias, 0.0f);
                    // The unit cube flattened to the plane z = 0 (depth 0.5), covering the viewport.
                    ctx.cmd.DrawMesh(*cube, Matrix4x4::Scale({4.0f, 4.0f, 0.0f}), depthMaterial, 0, 0);
                    ctx.cmd.SetGlobalDepthBias(0.0f, 0.0f);
                    const Matrix4x4 mats[3] = {Matrix4x4::identity, Matrix4x4::Translate({1.0f, 0.0f, 0.0f}),
                                               Matrix4x4::Scale({1.0f, 3.0f, 1.0f})};
                    ctx.cmd.SetGlobalMatrixArray("_Mats", mats);
                    ctx.cmd.SetGlobalTexture("_ShadowMap", pass.source);
                    MaterialPropertyBlock block;
                    block.SetFloat("_Reference", reference);
                    ctx.cmd.Blit({}, pass.target, &compareMaterial, 0, &block);
                });
        }
        context->ExecuteCommandBuffer(cmd);
        context->Submit();
        EXPECT_TRUE(backend->errors().empty()) << backend->errors().front();
        std::vector<Color> row;
        for (int x = 0; x < 16; ++x)
        {
            row.push_back(target.GetPixel(x, 8));
        }
        return row;
    };
    const std::vector<Color> front = frame(0.4f, 0.0f);
    const std::vector<Color> behind = frame(0.6f, 0.0f);
    for (int x : {0, 3, 6, 9, 12, 15})
    {
        SCOPED_TRACE(x);
        EXPECT_NEAR(front[x].r, 1.0f, 0.02f);
        EXPECT_NEAR(behind[x].r, x < 8 ? 0.0f : 1.0f, 0.02f);
    }
    EXPECT_NEAR(behind[0].a, 0.5f, 0.05f) << "the comparisons either side of the edge blend";
    EXPECT_NEAR(front[0].a, 1.0f, 0.02f);
    EXPECT_NEAR(front[0].g, 0.5f, 0.02f) << "the second matrix of the array";
    EXPECT_NEAR(front[0].b, 0.75f, 0.02f) << "the third matrix of the array";
    // A constant bias pushes the drawn depth behind 0.6: nothing is shadowed then.
    const std::vector<Color> biased = frame(0.6f, 2e7f);
    EXPECT_NEAR(biased[2].r, 1.0f, 0.02f);
}

TEST_F(GlRender, RenderTexturesMoveBetweenCpuAndGpuAsTheyAreUsed)
{
    RegisterBuiltinShaders();
    RenderTexture cpuSide(8, 8);
    RenderTexture gpuSide(8, 8);
    cpuSide.SetPixel(3, 3, Color(1.0f, 0.0f, 0.0f, 1.0f));  // drawn on the CPU before the GPU sees it
    auto run = [&](auto record)
    {
        CommandBuffer cmd("rt");
        record(cmd);
        backend->Execute(cmd);
        backend->Submit();
    };
    run([&](CommandBuffer& cmd) { cmd.Blit(&cpuSide, &gpuSide); });
    EXPECT_TRUE(Near(gpuSide.GetPixel(3, 3), Color(1, 0, 0, 1))) << "the CPU picture was uploaded as the source";
    EXPECT_TRUE(Near(gpuSide.GetPixel(4, 4), Color(0, 0, 0, 0)));

    gpuSide.SetPixel(0, 0, Color(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_TRUE(Near(gpuSide.GetPixel(3, 3), Color(1, 0, 0, 1))) << "a CPU write keeps the GPU picture around it";
    run([&](CommandBuffer& cmd) { cmd.Blit(&gpuSide, &cpuSide); });
    EXPECT_TRUE(Near(cpuSide.GetPixel(0, 0), Color(0, 0, 1, 1))) << "the CPU write went up before the GPU read it";
    EXPECT_TRUE(Near(cpuSide.GetPixel(3, 3), Color(1, 0, 0, 1)));

    run(
        [&](CommandBuffer& cmd)
        {
            cmd.SetRenderTarget(&cpuSide);
            cmd.ClearRenderTarget(ClearFlag::Color, Color(0.0f, 1.0f, 0.0f, 1.0f));
        });
    Texture2D readBack(8, 8);
    RenderTexture::SetActive(&cpuSide);
    RenderTexture::ReadPixels(Rect(0, 0, 8, 8), readBack, 0, 0);
    RenderTexture::SetActive(nullptr);
    EXPECT_TRUE(Near(readBack.GetPixel(7, 7), Color(0, 1, 0, 1))) << "ReadPixels sees the GPU clear";
    EXPECT_TRUE(backend->errors().empty()) << backend->errors().front();
}

// A texture made no longer readable keeps its picture on the GPU: the pixels it held when it was
// marked are the ones drawn, whether Apply marked it or an image was loaded so.
TEST_F(GlRender, ATextureNoLongerReadableDrawsThePixelsItWasGiven)
{
    RegisterBuiltinShaders();
    Texture2D source(2, 2, TextureFormat::RGBA32, false);
    source.SetPixels(std::vector<Color>(4, Color(0.0f, 0.0f, 1.0f, 1.0f)));
    const std::vector<uint8_t> png = source.EncodeToPNG();
    const std::vector<std::pair<const char*, std::function<void(Texture2D&)>>> cases = {
        {"marked by Apply",
         [](Texture2D& t)
         {
             t.SetPixels(std::vector<Color>(4, Color(0.0f, 0.0f, 1.0f, 1.0f)));
             t.Apply(false, true);
         }},
        {"loaded as not readable", [&png](Texture2D& t) { ASSERT_TRUE(t.LoadImage(png, true)); }},
    };
    for (const auto& [what, fill] : cases)
    {
        Texture2D texture(2, 2, TextureFormat::RGBA32, false);
        fill(texture);
        ASSERT_FALSE(texture.isReadable()) << what;
        RenderTexture target(2, 2);
        CommandBuffer cmd("copy");
        cmd.Blit(&texture, &target);
        backend->Execute(cmd);
        backend->Submit();
        EXPECT_TRUE(Near(target.GetPixel(1, 1), Color(0, 0, 1, 1)))
            << what << ": " << Str(target.GetPixel(1, 1));
    }
    EXPECT_TRUE(backend->errors().empty()) << backend->errors().front();
}

TEST_F(GlRender, ATargetDestroyedBetweenCommandListsIsNoLongerBound)
{
    RegisterBuiltinShaders();
    // The new target takes the storage of the destroyed one, as an allocator may hand it out.
    std::optional<RenderTexture> storage;
    storage.emplace(8, 8);
    CommandBuffer first("first");
    first.SetRenderTarget(&*storage);
    first.ClearRenderTarget(ClearFlag::Color, Color(1.0f, 0.0f, 0.0f, 1.0f));
    backend->Execute(first);
    backend->Submit();
    storage.reset();
    storage.emplace(8, 8);
    RenderTexture& newcomer = *storage;

    // The newcomer gets a GPU copy from another backend, then a CPU write newer than that copy.
    GlBackend other(device);
    RenderTexture elsewhere(8, 8);
    CommandBuffer copy("copy");
    copy.Blit(&newcomer, &elsewhere);
    other.Execute(copy);
    other.Submit();
    newcomer.SetPixel(2, 2, Color(0.0f, 0.0f, 1.0f, 1.0f));

    // A command list that sets no target draws into none: the destroyed target's framebuffer
    // went with it, and the newcomer is not taken for it.
    CommandBuffer stray("stray");
    stray.ClearRenderTarget(ClearFlag::Color, Color(0.0f, 1.0f, 0.0f, 1.0f));
    backend->Execute(stray);
    backend->Submit();
    EXPECT_TRUE(Near(newcomer.GetPixel(2, 2), Color(0, 0, 1, 1))) << Str(newcomer.GetPixel(2, 2));
}

// A target released or destroyed (as an asset) while bound lets its GPU copy go: a later command
// list that sets no target draws into none, so the target reads back as released (transparent
// black) instead of with the stray draw; a destroyed one samples as none (white), as a destroyed
// Texture2D does, and is not backed again.
TEST_F(GlRender, ATargetReleasedOrDestroyedWhileBoundIsNoLongerBound)
{
    RegisterBuiltinShaders();
    for (const bool destroy : {false, true})
    {
        const char* what = destroy ? "destroyed" : "released";
        RenderTexture target(8, 8);
        CommandBuffer first("first");
        first.SetRenderTarget(&target);
        first.ClearRenderTarget(ClearFlag::Color, Color(1.0f, 0.0f, 0.0f, 1.0f));
        backend->Execute(first);
        backend->Submit();
        ASSERT_TRUE(Near(target.GetPixel(2, 2), Color(1, 0, 0, 1)))
            << what << ": " << Str(target.GetPixel(2, 2));
        if (destroy)
        {
            target.ReleaseAsset();
        }
        else
        {
            target.Release();
        }
        EXPECT_EQ(target.backing(), nullptr) << what << ": the GPU copy is kept";

        CommandBuffer stray("stray");
        stray.ClearRenderTarget(ClearFlag::Color, Color(0.0f, 1.0f, 0.0f, 1.0f));
        backend->Execute(stray);
        backend->Submit();
        if (!destroy)
        {
            EXPECT_TRUE(Near(target.GetPixel(2, 2), Color(0, 0, 0, 0)))
                << what << ": " << Str(target.GetPixel(2, 2));
            continue;
        }
        RenderTexture copy(8, 8);
        CommandBuffer blit("copy");
        blit.Blit(&target, &copy);
        blit.SetRenderTarget(&target);
        blit.ClearRenderTarget(ClearFlag::Color, Color(0.0f, 0.0f, 1.0f, 1.0f));
        backend->Execute(blit);
        backend->Submit();
        EXPECT_TRUE(Near(copy.GetPixel(2, 2), Color(1, 1, 1, 1))) << what << ": " << Str(copy.GetPixel(2, 2));
        EXPECT_EQ(target.backing(), nullptr) << what << ": backed again";
    }
}

// A texture given a mip chain at the same size (Reinitialize) gets its levels: sampled at level 2,
// a 4 x 4 checker of black and white reads as its average grey, not as one of its texels.
TEST_F(GlRender, ATextureThatGainsMipsAtTheSameSizeSamplesItsLevels)
{
    RegisterBuiltinShaders();
    ShaderSource lod;
    lod.name = "Test/Lod";
    lod.passes.push_back({"SRPDefaultUnlit", FullScreenVertexSource(), R"(
in vec2 uv;
uniform sampler2D _MainTex;
layout(location = 0) out vec4 outColor;
void main() { outColor = textureLod(_MainTex, vec2(0.125), 2.0); }  // the centre of a white texel
)",
                          FullScreenRenderState()});
    ShaderLibrary::Register(lod);
    Material material(Shader::Register("Test/Lod"));
    Texture2D texture(4, 4, TextureFormat::RGBA32, false);
    auto checker = [&]
    {
        std::vector<Color32> pixels;
        for (int y = 0; y < 4; ++y)
        {
            for (int x = 0; x < 4; ++x)
            {
                const uint8_t v = (x + y) % 2 == 0 ? 255 : 0;
                pixels.push_back(Color32{v, v, v, 255});
            }
        }
        texture.SetPixels32(pixels);
        texture.Apply(false);
    };
    checker();
    RenderTexture target(2, 2);
    auto draw = [&]
    {
        MaterialPropertyBlock block;
        block.SetTexture("_MainTex", TextureRef(&texture));
        CommandBuffer cmd("lod");
        cmd.Blit(TextureRef(), &target, &material, 0, &block);
        backend->Execute(cmd);
        backend->Submit();
        return target.GetPixel(0, 0);
    };
    draw();
    ASSERT_TRUE(texture.Reinitialize(4, 4, TextureFormat::RGBA32, true));
    checker();
    const Color grey = draw();
    EXPECT_NEAR(grey.r, 0.5f, 0.05f) << Str(grey);
    EXPECT_TRUE(backend->errors().empty()) << backend->errors().front();
}

// A target keeps what a backend drew into it when that backend goes before it: it reads back,
// and another backend that draws with it starts from that picture.
TEST_F(GlRender, ATargetOutlivingTheBackendThatDrewItKeepsItsPicture)
{
    RegisterBuiltinShaders();
    RenderTexture read(4, 4);
    RenderTexture carried(4, 4);
    {
        GlBackend gone(device);
        CommandBuffer cmd("draw");
        for (RenderTexture* target : {&read, &carried})
        {
            cmd.SetRenderTarget(target);
            cmd.ClearRenderTarget(ClearFlag::Color, Color(0.0f, 1.0f, 0.0f, 1.0f));
        }
        gone.Execute(cmd);
        gone.Submit();
    }
    EXPECT_TRUE(Near(read.GetPixel(1, 1), Color(0, 1, 0, 1))) << Str(read.GetPixel(1, 1));
    RenderTexture copy(4, 4);
    CommandBuffer blit("copy");
    blit.Blit(&carried, &copy);
    backend->Execute(blit);
    backend->Submit();
    EXPECT_TRUE(Near(copy.GetPixel(2, 2), Color(0, 1, 0, 1))) << Str(copy.GetPixel(2, 2));
    EXPECT_TRUE(backend->errors().empty()) << backend->errors().front();
}

// A target drawn on one device and then used by a backend on another: its picture moves over,
// and the other backend goes on drawing on its own device (whether the first backend lives on).
TEST_F(GlRender, ATargetDrawnOnAnotherDeviceIsTakenOverWithItsPicture)
{
    RegisterBuiltinShaders();
    std::string reason;
    std::shared_ptr<GlDevice> otherDevice = GlDevice::Create(&reason);
    ASSERT_TRUE(otherDevice) << reason;
    for (const bool firstLives : {true, false})
    {
        SCOPED_TRACE(firstLives ? "the first backend lives" : "the first backend is gone");
        RenderTexture carried(4, 4);
        auto first = std::make_unique<GlBackend>(otherDevice);
        CommandBuffer draw("draw");
        draw.SetRenderTarget(&carried);
        draw.ClearRenderTarget(ClearFlag::Color, Color(0.0f, 1.0f, 0.0f, 1.0f));
        first->Execute(draw);
        first->Submit();
        if (!firstLives)
        {
            first.reset();
        }
        RenderTexture copy(4, 4);
        CommandBuffer blit("copy");
        blit.Blit(&carried, &copy);
        blit.SetRenderTarget(&carried);
        blit.ClearRenderTarget(ClearFlag::Color, Color(0.0f, 0.0f, 1.0f, 1.0f));
        backend->Execute(blit);
        backend->Submit();
        EXPECT_TRUE(Near(copy.GetPixel(2, 2), Color(0, 1, 0, 1))) << Str(copy.GetPixel(2, 2));
        EXPECT_TRUE(Near(carried.GetPixel(1, 1), Color(0, 0, 1, 1))) << Str(carried.GetPixel(1, 1));
    }
    EXPECT_TRUE(backend->errors().empty()) << backend->errors().front();
}

TEST_F(GlRender, AGlobalTextureSetInOneFrameStaysSampledInTheNext)
{
    const RenderState fullScreen = FullScreenRenderState();
    ShaderSource global;
    global.name = "Test/Global";
    global.passes.push_back({"SRPDefaultUnlit", FullScreenVertexSource(), R"(
in vec2 uv;
uniform sampler2D _GlobalTex;
layout(location = 0) out vec4 outColor;
void main() { outColor = texture(_GlobalTex, uv); }
)",
                             fullScreen});
    ShaderLibrary::Register(global);
    Material material(Shader::Register("Test/Global"));
    RenderTexture first(4, 4);
    RenderTexture second(4, 4);
    auto frame = [&](RenderTexture& target, bool setGlobal)
    {
        CommandBuffer cmd("global");
        {
            auto scope = graph.RecordAndExecute({"global", &cmd, context.get(), 1});
            BlitData* data = nullptr;
            auto builder = graph.AddRenderPass("Global Pass", data);
            if (setGlobal)
            {
                data->source = ClearedTexture(builder, 4, 4, Color(0.2f, 0.4f, 0.6f, 1.0f));
            }
            data->target = builder.WriteTexture(graph.ImportTexture(&target));
            builder.SetRenderFunc<BlitData>(
                [&material](BlitData& pass, RenderGraphContext& ctx)
                {
                    if (pass.source.IsValid())
                    {
                        ctx.cmd.SetGlobalTexture("_GlobalTex", pass.source);
                    }
                    ctx.cmd.Blit({}, pass.target, &material);
                });
        }
        context->ExecuteCommandBuffer(cmd);
        context->Submit();
    };
    frame(first, true);
    EXPECT_TRUE(Near(first.GetPixel(1, 1), Color(0.2f, 0.4f, 0.6f, 1.0f)));
    EXPECT_NO_THROW(frame(second, false)) << "the global's handle is of the last frame: it was resolved when set";
    EXPECT_TRUE(Near(second.GetPixel(1, 1), Color(0.2f, 0.4f, 0.6f, 1.0f)));

    // Unused for a few frames, the pool texture goes; a texture made after it may get its GL
    // name. The global then samples as none (white), not the newcomer.
    for (int i = 0; i < 5; ++i)
    {
        frame(second, false);
        graph.EndFrame();
    }
    ASSERT_EQ(graph.PoolSize(), 0);
    RenderTexture third(4, 4);
    CommandBuffer cmd("newcomer");
    {
        auto scope = graph.RecordAndExecute({"newcomer", &cmd, context.get(), 1});
        BlitData* data = nullptr;
        auto builder = graph.AddRenderPass("Newcomer Pass", data);
        data->source = ClearedTexture(builder, 4, 4, Color(0.0f, 1.0f, 0.0f, 1.0f));
        data->target = builder.WriteTexture(graph.ImportTexture(&third));
        builder.SetRenderFunc<BlitData>([](BlitData& pass, RenderGraphContext& ctx)
                                        { ctx.cmd.Blit(pass.source, pass.target); });
    }
    context->ExecuteCommandBuffer(cmd);
    context->Submit();
    ASSERT_TRUE(Near(third.GetPixel(1, 1), Color(0, 1, 0, 1)));
    frame(second, false);
    EXPECT_TRUE(Near(second.GetPixel(1, 1), Color(1, 1, 1, 1))) << Str(second.GetPixel(1, 1));
    EXPECT_TRUE(backend->errors().empty()) << backend->errors().front();
}

// A graph texture with mip levels made automatically: whatever draws into it (its clear at the
// first pass, a blit, a clear of its own) reaches every level, so a smaller picture of it shows
// the same colour instead of levels that were never made.
TEST_F(GlRender, AGraphTextureWithAutomaticMipsIsSampledSmallerWithWhatWasDrawnIntoIt)
{
    RegisterBuiltinShaders();
    auto green = std::make_shared<Texture2D>(4, 4, TextureFormat::RGBA32, false);
    green->SetPixels(std::vector<Color>(16, Color(0.0f, 1.0f, 0.0f, 1.0f)));
    green->Apply(false);
    enum class Draw
    {
        FirstPassClear,
        Blit,
        Clear
    };
    struct Case
    {
        Draw draw;
        int width, height;
        Color expected;
    };
    const Case cases[] = {
        {Draw::FirstPassClear, 16, 16, Color(1.0f, 0.0f, 0.0f, 1.0f)},
        {Draw::Blit, 16, 16, Color(0.0f, 1.0f, 0.0f, 1.0f)},
        {Draw::Clear, 24, 12, Color(0.0f, 0.0f, 1.0f, 1.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.draw));
        RenderTexture target(2, 2);
        CommandBuffer cmd("mips");
        {
            auto scope = graph.RecordAndExecute({"mips", &cmd, context.get(), 1});
            BlitData* data = nullptr;
            auto builder = graph.AddRenderPass("Mip Pass", data);
            TextureDesc desc;
            desc.name = "Mipped";
            desc.width = c.width;
            desc.height = c.height;
            desc.useMipMap = true;
            desc.autoGenerateMips = true;
            desc.clearBuffer = c.draw == Draw::FirstPassClear;
            desc.clearColor = c.expected;
            data->source = builder.WriteTexture(builder.CreateTransientTexture(desc));
            data->target = builder.WriteTexture(graph.ImportTexture(&target));
            builder.SetRenderFunc<BlitData>(
                [&c, &green](BlitData& pass, RenderGraphContext& ctx)
                {
                    if (c.draw == Draw::Blit)
                    {
                        ctx.cmd.Blit(TextureRef(green.get()), pass.source);
                    }
                    else if (c.draw == Draw::Clear)
                    {
                        ctx.cmd.SetRenderTarget(pass.source);
                        ctx.cmd.ClearRenderTarget(ClearFlag::Color, c.expected);
                    }
                    ctx.cmd.Blit(pass.source, pass.target);
                });
        }
        context->ExecuteCommandBuffer(cmd);
        context->Submit();
        graph.EndFrame();
        ASSERT_TRUE(backend->errors().empty()) << backend->errors().front();
        for (int y = 0; y < 2; ++y)
        {
            for (int x = 0; x < 2; ++x)
            {
                EXPECT_TRUE(Near(target.GetPixel(x, y), c.expected))
                    << x << ", " << y << ": " << Str(target.GetPixel(x, y));
            }
        }
    }
}

// A blit's property block sets its render state by the names a material uses, as a mesh draw's
// does: colour writes masked off leave the target as it was, an additive blend adds the source.
TEST_F(GlRender, ABlitsPropertyBlockOverridesItsRenderState)
{
    RegisterBuiltinShaders();
    auto source = std::make_shared<Texture2D>(2, 2, TextureFormat::RGBA32, false);
    source->SetPixels(std::vector<Color>(4, Color(0.5f, 0.25f, 0.0f, 1.0f)));
    source->Apply(false);
    const Color held(0.25f, 0.0f, 0.5f, 1.0f);
    struct Case
    {
        const char* what;
        std::function<void(MaterialPropertyBlock&)> set;
        Color expected;
    };
    const Case cases[] = {
        {"no override", [](MaterialPropertyBlock&) {}, Color(0.5f, 0.25f, 0.0f, 1.0f)},
        {"colour writes off", [](MaterialPropertyBlock& b) { b.SetInt("_ColorMask", 0); }, held},
        {"additive",
         [](MaterialPropertyBlock& b)
         {
             b.SetInt("_SrcBlend", static_cast<int>(BlendMode::One));
             b.SetInt("_DstBlend", static_cast<int>(BlendMode::One));
         },
         Color(0.75f, 0.25f, 0.5f, 1.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenderTexture target(4, 4);
        MaterialPropertyBlock block;
        c.set(block);
        CommandBuffer cmd("blit");
        cmd.SetRenderTarget(TextureRef(&target));
        cmd.ClearRenderTarget(ClearFlag::Color, held);
        cmd.Blit(TextureRef(source.get()), TextureRef(&target), nullptr, 0, &block);
        backend->Execute(cmd);
        ASSERT_TRUE(backend->errors().empty()) << backend->errors().front();
        EXPECT_TRUE(Near(target.GetPixel(1, 1), c.expected)) << Str(target.GetPixel(1, 1));
    }
}

// A material whose shader has compute kernels only (no pass to draw with) draws nothing, whether
// drawn as a mesh or blitted, and the blit says why: the target keeps what it held.
TEST_F(GlRender, AMaterialWhoseShaderHasNoPassDrawsNothing)
{
    RegisterBuiltinShaders();
    ShaderSource kernelsOnly;
    kernelsOnly.name = "Test/KernelsOnly";
    kernelsOnly.kernels.push_back({"Main", R"(
layout(local_size_x = 1) in;
void main() {}
)"});
    ShaderLibrary::Register(kernelsOnly);
    Material material(Shader::Register("Test/KernelsOnly"));
    const auto cube = CreateCubeMesh();
    auto source = std::make_shared<Texture2D>(2, 2, TextureFormat::RGBA32, false);
    source->SetPixels(std::vector<Color>(4, Color(1.0f, 1.0f, 1.0f, 1.0f)));
    source->Apply(false);
    const Color held(0.25f, 0.0f, 0.5f, 1.0f);
    for (int pass : {0, 1, -1})
    {
        SCOPED_TRACE(pass);
        RenderTexture target(4, 4);
        CommandBuffer cmd("no pass");
        cmd.SetRenderTarget(TextureRef(&target));
        cmd.ClearRenderTarget(ClearFlag::Color, held);
        cmd.DrawMesh(*cube, Matrix4x4::identity, material, 0, pass);
        cmd.Blit(TextureRef(source.get()), TextureRef(&target), &material, pass);
        backend->Execute(cmd);
        backend->Submit();
        EXPECT_TRUE(Near(target.GetPixel(1, 1), held)) << Str(target.GetPixel(1, 1));
    }
    ASSERT_EQ(backend->errors().size(), 1u);
    EXPECT_NE(backend->errors().front().find("\"Test/KernelsOnly\" has no pass"), std::string::npos)
        << backend->errors().front();
}

// A mesh destroyed while a renderer still holds it (its asset unloaded) is drawn no more, as a
// destroyed texture samples as none: its GPU copy goes at the submit and is not made again for
// every frame that still names it.
TEST_F(GlRender, ADestroyedMeshThatARendererStillHoldsIsNotDrawnNorUploadedAgain)
{
    const auto [brick, camera, background] = RedCubeScene();
    auto mesh = RenderTesting::MakeCube();
    brick->GetComponent<MeshFilter>()->sharedMesh = mesh;
    DrawOpaque(*camera, background);
    ASSERT_FALSE(Near(camera->targetTexture->GetPixel(48, 32), background)) << "the cube is drawn";
    ASSERT_EQ(backend->cachedMeshCount(), 1);

    DestroyImmediate(mesh.get());
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        DrawOpaque(*camera, background);
        for (const Color& c : camera->targetTexture->GetPixels())
        {
            ASSERT_TRUE(Near(c, background)) << Str(c);
        }
        EXPECT_EQ(backend->cachedMeshCount(), 0);
    }

    // A command naming the destroyed mesh draws nothing either.
    RenderTexture target(4, 4);
    CommandBuffer cmd("destroyed mesh");
    cmd.SetRenderTarget(TextureRef(&target));
    cmd.ClearRenderTarget(ClearFlag::Color, background);
    cmd.DrawMesh(*mesh, Matrix4x4::Scale(Vector3(4, 4, 4)),
                 *brick->GetComponent<MeshRenderer>()->sharedMaterial());
    backend->Execute(cmd);
    EXPECT_EQ(backend->cachedMeshCount(), 0);
    EXPECT_TRUE(Near(target.GetPixel(2, 2), background)) << Str(target.GetPixel(2, 2));
    EXPECT_TRUE(backend->errors().empty()) << backend->errors().front();
}

// A renderer mirrored by a negative scale turns its triangles' winding around on screen: it is
// culled by its mirrored faces, so it shows its outside, as the unmirrored one does (a cube
// mirrored across its centre looks the same), drawn alone, as a command or among unmirrored
// neighbours of its batch.
TEST_F(GlRender, AMirroredRendererShowsItsOutsideFaces)
{
    const auto [brick, camera, background] = RedCubeScene();
    DrawOpaque(*camera, background);
    const auto plain = camera->targetTexture->GetPixels();
    auto expectPlain = [&](const std::vector<Color>& picture)
    {
        int differing = 0;
        for (std::size_t i = 0; i < plain.size(); ++i)
        {
            differing += Near(picture[i], plain[i]) ? 0 : 1;
        }
        EXPECT_EQ(differing, 0) << "of " << plain.size() << " pixels";
    };
    for (const Vector3 scale : {Vector3(-1, 1, 1), Vector3(1, -1, 1), Vector3(-1, -1, -1)})
    {
        SCOPED_TRACE(std::to_string(scale.x) + ", " + std::to_string(scale.y) + ", " +
                     std::to_string(scale.z));
        brick->transform()->SetLocalScale(scale);
        DrawOpaque(*camera, background);
        expectPlain(camera->targetTexture->GetPixels());
    }
    brick->transform()->SetLocalScale(Vector3(1, 1, 1));

    // As a command of its own.
    const Material& material = *brick->GetComponent<MeshRenderer>()->sharedMaterial();
    const Mesh& mesh = *brick->GetComponent<MeshFilter>()->sharedMesh;
    RenderTexture target(camera->pixelWidth(), camera->pixelHeight());
    std::vector<Color> pictures[2];
    for (const float mirror : {1.0f, -1.0f})
    {
        CommandBuffer cmd("mesh");
        cmd.SetRenderTarget(TextureRef(&target));
        cmd.ClearRenderTarget(ClearFlag::Color, background);
        cmd.SetViewProjectionMatrices(camera->worldToCameraMatrix(), camera->projectionMatrix());
        cmd.SetGlobalVector("_WorldSpaceLightPos0", Vector4(-0.3f, -1.0f, 0.5f, 0.0f));
        cmd.SetGlobalColor("_LightColor0", Color(1.0f, 1.0f, 1.0f, 1.0f));
        cmd.DrawMesh(mesh, Matrix4x4::Scale(Vector3(mirror, 1, 1)), material, 0, 0);
        backend->Execute(cmd);
        pictures[mirror > 0 ? 0 : 1] = target.GetPixels();
    }
    EXPECT_TRUE(pictures[0] == pictures[1]) << "a mirrored draw of a mesh";

    // Neighbours of one mesh and material, one of them mirrored, draw as when neither is, one
    // by one or instanced.
    GameObject* twin = RenderTesting::AddCube("Twin", Vector3(0, 1.0f, 0),
                                              brick->GetComponent<MeshRenderer>()->sharedMaterial(), 0,
                                              brick->GetComponent<MeshFilter>()->sharedMesh);
    twin->transform()->SetLocalScale(Vector3(0.5f, 0.5f, 0.5f));
    DrawOpaque(*camera, background, false);
    const auto neighbours = camera->targetTexture->GetPixels();
    ASSERT_FALSE(neighbours == plain) << "the twin is in view";
    twin->transform()->SetLocalScale(Vector3(-0.5f, 0.5f, 0.5f));
    for (const bool instancing : {false, true})
    {
        SCOPED_TRACE(instancing);
        DrawOpaque(*camera, background, instancing);
        int differing = 0;
        for (std::size_t i = 0; i < neighbours.size(); ++i)
        {
            differing += Near(camera->targetTexture->GetPixels()[i], neighbours[i]) ? 0 : 1;
        }
        EXPECT_EQ(differing, 0);
    }
    EXPECT_TRUE(backend->errors().empty()) << backend->errors().front();
}

// Each backend registers the built-in shaders it needs. Ones already registered stay as they
// are: replacing them would change the shader library, which makes every live backend drop the
// programs it compiled and build them again, and would keep each replaced source for good.
TEST_F(GlRender, ASecondBackendLeavesTheRegisteredBuiltInShadersAsTheyAre)
{
    const auto [brick, camera, background] = RedCubeScene();
    DrawOpaque(*camera, background);
    const Color drawn = camera->targetTexture->GetPixel(48, 32);
    ASSERT_FALSE(Near(drawn, background)) << "the cube is drawn";
    const uint64_t version = ShaderLibrary::version();
    std::vector<const ShaderSource*> sources;
    for (const char* name : {LitShaderName, UnlitShaderName, BlitShaderName, ErrorShaderName})
    {
        sources.push_back(ShaderLibrary::Find(name));
        ASSERT_NE(sources.back(), nullptr) << name;
    }

    for (int i = 0; i < 3; ++i)
    {
        GlBackend another(device);
        RegisterBuiltinShaders();
    }
    EXPECT_EQ(ShaderLibrary::version(), version);
    int i = 0;
    for (const char* name : {LitShaderName, UnlitShaderName, BlitShaderName, ErrorShaderName})
    {
        EXPECT_EQ(ShaderLibrary::Find(name), sources[static_cast<std::size_t>(i++)]) << name;
    }
    // The first backend draws on with what it had.
    DrawOpaque(*camera, background);
    EXPECT_TRUE(Near(camera->targetTexture->GetPixel(48, 32), drawn));
    EXPECT_TRUE(backend->errors().empty()) << backend->errors().front();
}

// Backends on one device share its GL context. What one of them sets there (blending, the
// winding of front faces) does not stay in force for the other: each draws with its own state,
// also when the other was made or drew in between.
TEST_F(GlRender, BackendsSharingADeviceEachDrawWithTheirOwnState)
{
    RegisterBuiltinShaders();
    auto source = std::make_shared<Texture2D>(2, 2, TextureFormat::RGBA32, false);
    source->SetPixels(std::vector<Color>(4, Color(0.5f, 0.25f, 0.0f, 1.0f)));
    source->Apply(false);
    const Color held(0.25f, 0.0f, 0.5f, 1.0f);
    MaterialPropertyBlock additive;
    additive.SetInt("_SrcBlend", static_cast<int>(BlendMode::One));
    additive.SetInt("_DstBlend", static_cast<int>(BlendMode::One));
    auto blit = [&](GlBackend& on, const MaterialPropertyBlock* block)
    {
        // Filled on the CPU: a clear would set the render state anew.
        RenderTexture target(4, 4);
        for (int y = 0; y < 4; ++y)
        {
            for (int x = 0; x < 4; ++x)
            {
                target.SetPixel(x, y, held);
            }
        }
        CommandBuffer cmd("blit");
        cmd.Blit(TextureRef(source.get()), TextureRef(&target), nullptr, 0, block);
        on.Execute(cmd);
        return target.GetPixel(1, 1);
    };
    const Color added(0.75f, 0.25f, 0.5f, 1.0f);
    const Color copied(0.5f, 0.25f, 0.0f, 1.0f);
    auto other = std::make_unique<GlBackend>(device);
    EXPECT_TRUE(Near(blit(*backend, &additive), added)) << "first";
    EXPECT_TRUE(Near(blit(*other, nullptr), copied)) << "the other";
    EXPECT_TRUE(Near(blit(*backend, &additive), added)) << "after the other";
    EXPECT_TRUE(Near(blit(*other, nullptr), copied)) << "the other again";
    other.reset();

    // A mirrored mesh draws its outside faces, also when another backend was made since.
    const auto [brick, camera, background] = RedCubeScene();
    const Material& material = *brick->GetComponent<MeshRenderer>()->sharedMaterial();
    const Mesh& mesh = *brick->GetComponent<MeshFilter>()->sharedMesh;
    RenderTexture target(camera->pixelWidth(), camera->pixelHeight());
    auto draw = [&, camera = camera, background = background](GlBackend& on, float mirror)
    {
        CommandBuffer cmd("mesh");
        cmd.SetRenderTarget(TextureRef(&target));
        cmd.ClearRenderTarget(ClearFlag::Color, background);
        cmd.SetViewProjectionMatrices(camera->worldToCameraMatrix(), camera->projectionMatrix());
        cmd.SetGlobalVector("_WorldSpaceLightPos0", Vector4(-0.3f, -1.0f, 0.5f, 0.0f));
        cmd.SetGlobalColor("_LightColor0", Color(1.0f, 1.0f, 1.0f, 1.0f));
        cmd.DrawMesh(mesh, Matrix4x4::Scale(Vector3(mirror, 1, 1)), material, 0, 0);
        on.Execute(cmd);
        return target.GetPixels();
    };
    const auto plain = draw(*backend, 1.0f);
    ASSERT_TRUE(draw(*backend, -1.0f) == plain);
    other = std::make_unique<GlBackend>(device);
    EXPECT_TRUE(draw(*backend, -1.0f) == plain) << "mirrored after another backend was made";
    EXPECT_TRUE(draw(*other, 1.0f) == plain) << "the other, plain after a mirrored draw";
    EXPECT_TRUE(draw(*backend, -1.0f) == plain) << "mirrored after the other drew";
    EXPECT_TRUE(backend->errors().empty()) << backend->errors().front();
    EXPECT_TRUE(other->errors().empty()) << other->errors().front();
}

// A backend that lets a bound texture go unbinds it for itself only: the target another backend
// on the device has bound stays bound for that one's next command list.
TEST_F(GlRender, ABackendFreeingItsBoundTextureLeavesAnotherBackendsTargetBound)
{
    const auto [brick, camera, background] = RedCubeScene();
    DrawOpaque(*camera, background);  // the graph's depth texture stays bound
    auto other = std::make_unique<GlBackend>(device);
    RenderTexture target(4, 4);
    {
        CommandBuffer cmd("bind");
        cmd.SetRenderTarget(TextureRef(&target));
        cmd.ClearRenderTarget(ClearFlag::Color, Color(0, 0, 1, 1));
        other->Execute(cmd);
    }
    ASSERT_TRUE(Near(target.GetPixel(1, 1), Color(0, 0, 1, 1)));
    graph.Cleanup();  // the first backend frees the depth texture it has bound
    {
        CommandBuffer cmd("clear");
        cmd.ClearRenderTarget(ClearFlag::Color, Color(0, 1, 0, 1));
        other->Execute(cmd);
    }
    EXPECT_TRUE(Near(target.GetPixel(1, 1), Color(0, 1, 0, 1))) << Str(target.GetPixel(1, 1));
    EXPECT_TRUE(other->errors().empty()) << other->errors().front();
}
