// Culling and renderer lists over a scene, lights, and the current-pipeline slot in the frame
// loop's Render phase (recording backend).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "engine/scene/graphics/LineRenderer.h"
#include "engine/scene/Layers.h"
#include "engine/render/Culling.h"
#include "engine/render/Light.h"
#include "engine/render/RecordingBackend.h"
#include "engine/render/RenderGraph.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/RenderRegistry.h"
#include "testing/SceneFixture.h"
#include "RenderTestScene.h"

using namespace Engine;
using RenderTesting::AddCamera;
using RenderTesting::AddCube;

namespace
{
// Shared ground for the tests below: SetUp registers one shader with two tagged passes and keeps a
// second shader whose name it does not register. The tests build cubes and cameras with the scene
// helpers, cull them, and compare object names in order. Culling goes either through a
// ScriptableRenderContext, where Submit matters, or straight through CullScene into a local
// CullingData.
class SceneRender : public ZorvTesting::SceneFixture
{
protected:
    // The base fixture is set up first and torn down last, so the shaders and the pipeline slot
    // are handled while its scene support is in place.
    void SetUp() override
    {
        ZorvTesting::SceneFixture::SetUp();
        ShaderSource lit;
        lit.name = "Test/Lit";
        // Both passes have empty stage sources and a default render state, which is enough for
        // choosing passes by tag. Their order matters: "VEXO_LitPass" is pass 0 and
        // "VEXO_StickerLitPass" pass 1, and the override material case checks a pass index.
        lit.passes.push_back({"VEXO_LitPass", "", "", RenderState{}});
        lit.passes.push_back({"VEXO_StickerLitPass", "", "", RenderState{}});
        ShaderLibrary::Register(lit);
        litShader = std::make_shared<Shader>("Test/Lit");
        // SetUp registers no source under this name. Such a shader is expected in lists for the
        // "SRPDefaultUnlit" tag and not in those for the lit tags.
        unlitShader = std::make_shared<Shader>("Test/NoSource");
    }
    void TearDown() override
    {
        // The pipeline manager is static, so a pipeline, backend or overlay set by one test would
        // otherwise reach the next. It is reset before the base fixture takes the scene down.
        RenderPipelineManager::Reset();
        ZorvTesting::SceneFixture::TearDown();
    }

    // Makes a new material per call, so two cubes given Lit() do not share one; a test that needs
    // a shared material has to keep the pointer itself. With the default of -1 the cubes are
    // expected in the opaque range, while the tests pass 3000 for the transparent one.
    std::shared_ptr<Material> Lit(int queue = -1)
    {
        auto m = std::make_shared<Material>(litShader);
        m->SetRenderQueue(queue);
        return m;
    }

    // Turns a draw list into object names in list order, so one vector comparison checks both
    // which draws are there and how they are sorted. It reads through the visible renderer of each
    // item, so call it while the culled data and the objects still exist.
    static std::vector<std::string> Names(const std::vector<DrawItem>& items)
    {
        std::vector<std::string> out;
        for (const auto& i : items)
        {
            out.push_back(i.visible->renderer->gameObject()->name);
        }
        return out;
    }

    std::shared_ptr<Shader> litShader;
    std::shared_ptr<Shader> unlitShader;
};
}  // namespace

// A line renderer has no mesh filter: culling takes its own strip, keeps it while it stays in view
// and follows its points when they move out of the frustum.
TEST_F(SceneRender, CullingTakesALineRenderersOwnStrip)
{
    // At z = -10 and facing the origin, the camera looks along +z. With AddCamera's 40 degree
    // field of view and a square target it sees 10 * tan(20°), about 3.6 units, to each side at z
    // = 0. Most tests below place their cubes by this figure.
    Camera* camera = AddCamera("Main", Vector3(0, 0, -10), 64, 64);
    auto* go = GameObject::Create("Line");
    auto* line = go->AddComponent<LineRenderer>();
    line->SetSharedMaterial(Lit());
    ScriptableCullingParameters parameters;
    ASSERT_TRUE(TryGetCullingParameters(*camera, parameters));
    RecordingBackend backend;
    ScriptableRenderContext context(backend);
    EXPECT_TRUE(context.Cull(parameters).visibleRenderers().empty()) << "no points, nothing drawn";
    // Culls of one frustum share a walk of the scene until Submit, and the camera does not move in
    // this test. Without this call the next cull could still answer from the walk made while the
    // line had no points.
    context.Submit();
    line->SetPositions({{-1, 0, 0}, {1, 0, 0}});
    {
        const CullingResults results = context.Cull(parameters);
        ASSERT_EQ(results.visibleRenderers().size(), 1u);
        // Comparing the mesh pointer shows that the strip held by the line renderer itself is what
        // gets drawn, not a copy or a mesh from elsewhere.
        EXPECT_EQ(results.visibleRenderers()[0].mesh, line->DrawnMesh());
    }
    context.Submit();
    // At x = 100 the strip is far past the 3.6 units seen at z = 0, so it has to drop out once its
    // box follows the new points.
    line->SetPositions({{100, 0, 0}, {101, 0, 0}});
    EXPECT_TRUE(context.Cull(parameters).visibleRenderers().empty()) << "moved out of view";
}

// Checks culling by frustum, layer mask, active state and enabled state, then how long the walk of
// the scene is shared between culls, and last a camera without pixels.
TEST_F(SceneRender, CullingKeepsWhatTheCameraSeesOnItsLayers)
{
    Camera* camera = AddCamera("Main", Vector3(0, 0, -10), 64, 64);
    // Everything but layer 4. "HiddenLayer" stands inside the view, so the mask alone keeps it
    // out.
    camera->cullingMask = ~LayerMask::MaskOf(4);
    AddCube("Front", Vector3(0, 0, 0), Lit());
    // The camera stands at z = -10 and looks towards +z, so z = -20 is behind it. "FarSide" below
    // is in front of the camera but about 96 units outside the edge of the view.
    AddCube("Behind", Vector3(0, 0, -20), Lit());
    AddCube("FarSide", Vector3(100, 0, 0), Lit());
    AddCube("Layer3", Vector3(1, 0, 0), Lit(), 3);
    AddCube("HiddenLayer", Vector3(0, -1, 0), Lit(), 4);
    GameObject* inactive = AddCube("Inactive", Vector3(0, 1, 0), Lit());
    inactive->SetActive(false);
    GameObject* disabled = AddCube("Disabled", Vector3(0, 2, 0), Lit());
    // Disables the renderer while its object stays active, which is a separate case from the
    // inactive object above.
    disabled->GetComponent<MeshRenderer>()->SetEnabled(false);

    ScriptableCullingParameters parameters;
    ASSERT_TRUE(TryGetCullingParameters(*camera, parameters));
    RecordingBackend backend;
    ScriptableRenderContext context(backend);
    const CullingResults results = context.Cull(parameters);
    std::vector<std::string> visible;
    for (const auto& v : results.visibleRenderers())
    {
        visible.push_back(v.renderer->gameObject()->name);
    }
    // Names come in scene order, which here is the order of creation.
    EXPECT_EQ(visible, (std::vector<std::string>{"Front", "Layer3"}));

    // Further culls of the frustum before Submit share the first walk, each with its own layers;
    // after Submit the scene is walked again.
    const auto names = [](const CullingResults& r)
    {
        std::vector<std::string> out;
        for (const auto& v : r.visibleRenderers())
            out.push_back(v.renderer->gameObject()->name);
        return out;
    };
    // Created after the first cull and inside the view. It is on layer 0, so neither of the two
    // single-layer culls below should list it, and the results taken earlier must not gain it
    // either.
    GameObject* late = AddCube("AddedBeforeSubmit", Vector3(0, -2, 0), Lit());
    ScriptableCullingParameters layer3 = parameters;
    layer3.cullingMask = LayerMask::MaskOf(3);
    ScriptableCullingParameters layer4 = parameters;
    layer4.cullingMask = LayerMask::MaskOf(4);
    EXPECT_EQ(names(context.Cull(layer3)), (std::vector<std::string>{"Layer3"}));
    // The first cull masked this layer out and the object still turns up here. A mask therefore
    // filters the result of its own cull and must not narrow what later culls of the same walk can
    // find.
    EXPECT_EQ(names(context.Cull(layer4)), (std::vector<std::string>{"HiddenLayer"}));
    EXPECT_EQ(names(results), (std::vector<std::string>{"Front", "Layer3"})) << "earlier results stay as they were";
    context.Submit();
    // Same parameters as the first cull, but Submit has ended the sharing, so the late cube is
    // found, last because it was created last.
    EXPECT_EQ(names(context.Cull(parameters)), (std::vector<std::string>{"Front", "Layer3", "AddedBeforeSubmit"}));
    // Only the position changes and the camera keeps looking along +z. At z = 0 it now sees from
    // about x = 96.4 to 103.6, which takes in "FarSide" at 100 and none of the cubes near the
    // origin. There is no Submit before the next cull, so the changed frustum alone has to cause
    // the new walk.
    camera->transform()->SetPosition(Vector3(100, 0, -10));
    ScriptableCullingParameters otherFrustum;
    ASSERT_TRUE(TryGetCullingParameters(*camera, otherFrustum));
    EXPECT_EQ(names(context.Cull(otherFrustum)), (std::vector<std::string>{"FarSide"})) << "another frustum walks anew";
    DestroyImmediate(late);

    camera->targetTexture = std::make_shared<RenderTexture>(1, 1);
    // A viewport rectangle of zero width and height leaves no pixels of the 1 by 1 target, so
    // there is no frustum to cull with and the call must report that by returning false.
    camera->SetRect(Rect(0, 0, 0, 0));
    EXPECT_FALSE(TryGetCullingParameters(*camera, parameters)) << "a camera of no pixels gives no culling parameters";
}

// Only a cull of the very same frustum shares the first walk before Submit: a far plane a little
// further off (matrices equal within the vector tolerance) or planes of their own (the matrices
// left as they were) are culls of another frustum, walked anew.
TEST_F(SceneRender, CullsOfANearlyEqualFrustumOrOfOtherPlanesWalkTheSceneAnew)
{
    Camera* camera = AddCamera("Main", Vector3(0, 0, -10), 64, 64);
    // The clip planes are set explicitly because the test depends on the numbers: the second cube
    // is 1005 units from the camera and spans 1004.5 to 1005.5, past a far plane at 1000 and
    // inside one at 1010.
    camera->nearClipPlane = 0.3f;
    camera->farClipPlane = 1000.0f;
    AddCube("Front", Vector3(0, 0, 0), Lit());
    AddCube("PastTheFarPlane", Vector3(0, 0, 995), Lit());
    const auto names = [](const CullingResults& r)
    {
        std::vector<std::string> out;
        for (const auto& v : r.visibleRenderers())
            out.push_back(v.renderer->gameObject()->name);
        return out;
    };
    ScriptableCullingParameters near;
    ASSERT_TRUE(TryGetCullingParameters(*camera, near));
    // Ten units more hardly change the projection: a depth term such as far / (far - near) goes
    // from 1.0003001 to 1.0002971. A comparison of matrices with a tolerance would take the two
    // frusta for one and hand out the wrong walk.
    camera->farClipPlane = 1010.0f;
    ScriptableCullingParameters far;
    ASSERT_TRUE(TryGetCullingParameters(*camera, far));
    // Starts as a copy of the first parameters, matrices included, and below receives the planes
    // of the moved camera. Parameters that differ in their planes alone must not be answered from
    // the walk of the first.
    ScriptableCullingParameters elsewhere = near;
    camera->transform()->SetPosition(Vector3(100, 0, -10));
    ScriptableCullingParameters moved;
    ASSERT_TRUE(TryGetCullingParameters(*camera, moved));
    elsewhere.planes = moved.planes;

    RecordingBackend backend;
    ScriptableRenderContext context(backend);
    EXPECT_EQ(names(context.Cull(near)), (std::vector<std::string>{"Front"}));
    EXPECT_EQ(names(context.Cull(far)), (std::vector<std::string>{"Front", "PastTheFarPlane"}))
        << "a far plane 10 units further";
    // The planes belong to a camera at x = 100 with its far plane at 1010. "Front" is 10 units
    // deep, where the view reaches 3.6 to the side, so it is out. The other cube is 1005 deep,
    // where the view reaches about 366, so an offset of 100 is still inside.
    EXPECT_EQ(names(context.Cull(elsewhere)), (std::vector<std::string>{"PastTheFarPlane"}))
        << "planes of another frustum";
    // Two other frusta were culled in between without a Submit. An answer taken from either of
    // them would contain "PastTheFarPlane".
    EXPECT_EQ(names(context.Cull(near)), (std::vector<std::string>{"Front"})) << "the first frustum again";
}

// Builds several lists from one culling result, each with its own tag, queue range, layer mask and
// sorting, to show that a list narrows and orders the culled set as its description asks.
TEST_F(SceneRender, RendererListsFilterByPassTagQueueAndLayerAndSortAsAsked)
{
    Camera* camera = AddCamera("Main", Vector3(0, 0, -10), 64, 64);
    AddCube("Opaque", Vector3(0, 0, 0), Lit());
    AddCube("OnLayer3", Vector3(1, 0, -4), Lit(), 3);  // nearer than "Opaque"
    // The distances from the camera decide the sorted cases: "OnLayer3" about 6.1, "NearGlass"
    // 7.1, "Opaque" 10 and "FarGlass" 13.0. Front to back thus gives "OnLayer3" before "Opaque",
    // the reverse of creation order, so an unsorted list would fail.
    AddCube("NearGlass", Vector3(-1, 0, -3), Lit(3000));
    AddCube("FarGlass", Vector3(-1, 0, 3), Lit(3000));
    AddCube("NoSource", Vector3(0, 1, 0), std::make_shared<Material>(unlitShader));
    ScriptableCullingParameters parameters;
    ASSERT_TRUE(TryGetCullingParameters(*camera, parameters));
    RecordingBackend backend;
    ScriptableRenderContext context(backend);
    const CullingResults results = context.Cull(parameters);

    // The descriptions hold a plain pointer to this material, so it is declared outside the loop
    // and outlives the lists built from it.
    Material overrideMaterial(litShader);
    struct Case
    {
        const char* what;
        const char* tag;
        RenderQueueRange range;
        uint32_t mask;
        SortingCriteria sorting;
        const Material* overrideWith;
        std::vector<std::string> expected;
    };
    // One row per list. The two opaque rows that differ in sorting alone show the sort at work,
    // and the row without layer 3 shows that the mask of the list applies on top of the one used
    // for culling. The last row keeps layer 0 only, leaving a single opaque cube to look at.
    const Case cases[] = {
        {"opaque lit, front to back", "VEXO_LitPass", RenderQueueRange::opaque(), 0xFFFFFFFFu,
         SortingCriteria::CommonOpaque, nullptr, {"OnLayer3", "Opaque"}},
        {"opaque lit, scene order", "VEXO_LitPass", RenderQueueRange::opaque(), 0xFFFFFFFFu, SortingCriteria::None,
         nullptr, {"Opaque", "OnLayer3"}},
        {"without layer 3", "VEXO_LitPass", RenderQueueRange::opaque(), ~LayerMask::MaskOf(3), SortingCriteria::None,
         nullptr, {"Opaque"}},
        {"transparent, back to front", "VEXO_LitPass", RenderQueueRange::transparent(), 0xFFFFFFFFu,
         SortingCriteria::CommonTransparent, nullptr, {"FarGlass", "NearGlass"}},
        {"default unlit: shaders without a source", "SRPDefaultUnlit", RenderQueueRange::all(), 0xFFFFFFFFu,
         SortingCriteria::None, nullptr, {"NoSource"}},
        {"a tag no shader has", "VEXO_Nothing", RenderQueueRange::all(), 0xFFFFFFFFu, SortingCriteria::None, nullptr,
         {}},
        {"override material", "VEXO_StickerLitPass", RenderQueueRange::opaque(), LayerMask::MaskOf(0),
         SortingCriteria::None, &overrideMaterial, {"Opaque"}},
    };
    for (const Case& c : cases)
    {
        RendererListDesc desc;
        desc.cullingResults = results;
        desc.camera = camera;
        desc.drawing = DrawingSettings(c.tag, c.sorting);
        desc.drawing.overrideMaterial = c.overrideWith;
        desc.filtering.renderQueueRange = c.range;
        desc.filtering.layerMask = c.mask;
        std::vector<DrawItem> items;
        BuildRendererList(desc, items);
        EXPECT_EQ(Names(items), c.expected) << c.what;
        // The name check above does not stop the test when it fails, so an empty list has to be
        // ruled out before the first item is read.
        if (c.overrideWith != nullptr && !items.empty())
        {
            EXPECT_EQ(items[0].material, c.overrideWith) << c.what;
        }
        if (std::string(c.tag) == "VEXO_StickerLitPass" && !items.empty())
        {
            // The sticker pass is pass 1 of the lit shader, yet 0 is expected. The tag decides by
            // the renderer's own material whether it is listed; it does not choose the pass of the
            // override material.
            EXPECT_EQ(items[0].shaderPass, 0) << "the override material's pass";
        }
    }
}

// A renderer or light whose place is not a number cannot be placed in the frustum: it is left
// out, so it neither draws nor unsettles the order of the others.
TEST_F(SceneRender, CullingLeavesOutRenderersAndLightsWhosePlaceIsNotANumber)
{
    // Comparisons with a NaN are false, so a test that rejects what lies outside a plane can let
    // it through, and a sort that compares NaN distances has no consistent order. Such entries
    // must be gone before sorting.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Camera* camera = AddCamera("Main", Vector3(0, 0, -10), 64, 64);
    AddCube("FarGlass", Vector3(-1, 0, 3), Lit(3000));
    AddCube("NaNGlass", Vector3(nan, 0, 0), Lit(3000));
    AddCube("MidGlass", Vector3(1, 0, 0), Lit(3000));
    // The position is valid here and one component of the scale is not, which spoils the world
    // matrix and the box just as a bad position does.
    AddCube("NaNScale", Vector3(0, 1, 0), Lit(3000))->transform()->SetLocalScale(Vector3(1, nan, 1));
    AddCube("NearGlass", Vector3(0, -1, -3), Lit(3000));
    // Adds a point light with the given place and reach, so that a bad position and a bad range
    // can be tried separately.
    auto addPoint = [](const std::string& name, Vector3 position, float range)
    {
        auto* go = GameObject::Create(name);
        go->transform()->SetPosition(position);
        auto* light = go->AddComponent<Light>();
        light->type = LightType::Point;
        light->range = range;
    };
    addPoint("Point", Vector3(0, 0, 0), 5.0f);
    addPoint("NaNPoint", Vector3(0, nan, 0), 5.0f);
    // This light stands in plain view; its range alone is no number, and without a range its reach
    // cannot be tested against the planes.
    addPoint("NaNRange", Vector3(0, 0, 0), nan);

    ScriptableCullingParameters parameters;
    ASSERT_TRUE(TryGetCullingParameters(*camera, parameters));
    RecordingBackend backend;
    ScriptableRenderContext context(backend);
    const CullingResults results = context.Cull(parameters);
    RendererListDesc desc;
    desc.cullingResults = results;
    desc.camera = camera;
    desc.drawing = DrawingSettings("VEXO_LitPass", SortingCriteria::CommonTransparent);
    desc.filtering.renderQueueRange = RenderQueueRange::transparent();
    std::vector<DrawItem> items;
    BuildRendererList(desc, items);
    // Back to front by distance: about 13.0, 10.0 and 7.1. The NaN cubes were created between
    // these three, where they could upset the sort if they were still in the list.
    EXPECT_EQ(Names(items), (std::vector<std::string>{"FarGlass", "MidGlass", "NearGlass"}));
    std::vector<std::string> lights;
    for (const auto& l : results.visibleLights())
    {
        lights.push_back(l.light->gameObject()->name);
    }
    EXPECT_EQ(lights, (std::vector<std::string>{"Point"}));
}

// Front to back by quantized distance: a renderer further away than an int holds in quarter
// units still sorts behind the near ones.
TEST_F(SceneRender, FrontToBackSortsVeryDistantRenderersLast)
{
    Camera* camera = AddCamera("Main", Vector3(0, 0, -10), 64, 64);
    // "Far" is created first and therefore comes first in scene order. If the sort took both for
    // equally distant, it could stay in front, so the expected order needs a real comparison.
    AddCube("Far", Vector3(-1, 0, 0), Lit());
    AddCube("Near", Vector3(1, 0, 0), Lit());
    ScriptableCullingParameters parameters;
    ASSERT_TRUE(TryGetCullingParameters(*camera, parameters));
    CullingData data;
    CullScene(parameters, data);
    ASSERT_EQ(data.renderers.size(), 2u);
    // In quarter units 1e9 becomes 4e9, past the 2147483647 a 32-bit int holds; 3e38 overflows
    // even a float once multiplied by four, and infinity has no integer value. Converting such a
    // float to int is undefined in C++, so the key has to be limited before the conversion.
    for (const float far : {1.0e9f, 3.0e38f, std::numeric_limits<float>::infinity()})
    {
        // The distance is written into the culled data by hand, as both cubes really stand about
        // 10 units away. Index 0 is "Far" because culling keeps scene order.
        data.renderers[0].distance = far;
        data.renderers[1].distance = 10.0f;
        RendererListDesc desc;
        // The results are made from the address of the local data, so they are built after the
        // distances are changed, and the data stays in scope until the names are read.
        desc.cullingResults = CullingResults(&data);
        desc.camera = camera;
        desc.drawing = DrawingSettings("VEXO_LitPass", SortingCriteria::CommonOpaque);
        std::vector<DrawItem> items;
        BuildRendererList(desc, items);
        EXPECT_EQ(Names(items), (std::vector<std::string>{"Near", "Far"})) << "far at " << far;
    }
}

// A box that reaches without end along an axis (a ground or backdrop mesh given such bounds so
// that it is never culled) stays in view whatever way its object turns, also when its centre
// lies off to the side; one whose extents are no number lies nowhere.
TEST_F(SceneRender, ABoxReachingWithoutEndAlongAnAxisIsNeverCulled)
{
    // Infinite extents are awkward to turn into world space: zero times infinity is NaN, and a
    // rotation matrix has zeros wherever axes do not mix. A plain matrix product would turn an
    // endless box into one that lies nowhere.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        Vector3 extents;
        Vector3 euler;
        bool visible;
    };
    // The unrotated rows already contain the product of zero and infinity, and the flat box adds a
    // zero extent. The turned rows spread the endless axis over other world axes. The last row
    // separates endless from undefined: a NaN extent must still be left out.
    const Case cases[] = {
        {"endless along x", Vector3(inf, 0.5f, 0.5f), Vector3(0, 0, 0), true},
        {"endless along x and z, flat", Vector3(inf, 0.0f, inf), Vector3(0, 0, 0), true},
        {"endless on every axis", Vector3(inf, inf, inf), Vector3(0, 0, 0), true},
        {"endless along x, turned a quarter about y", Vector3(inf, 0.5f, 0.5f), Vector3(0, 90, 0), true},
        {"endless along x, turned about two axes", Vector3(inf, 0.5f, 0.5f), Vector3(30, 45, 0), true},
        {"extents no number", Vector3(nan, 0.5f, 0.5f), Vector3(0, 0, 0), false},
    };
    Camera* camera = AddCamera("Main", Vector3(0, 0, -10), 64, 64);
    ScriptableCullingParameters parameters;
    ASSERT_TRUE(TryGetCullingParameters(*camera, parameters));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto mesh = RenderTesting::MakeCube();
        // Replaces the box MakeCube computed. Bounds takes the full size, hence the doubling;
        // infinity and NaN survive it unchanged.
        mesh->SetBounds(Bounds(Vector3(0, 0, 0), c.extents * 2.0f));
        // Off to the side, well outside the view: only its reach brings it in.
        GameObject* ground = AddCube("Ground", Vector3(0, -50, 0), Lit(), 0, mesh);
        ground->transform()->SetRotation(Quaternion::Euler(c.euler.x, c.euler.y, c.euler.z));
        // Culling straight into local data goes around the walk a context shares until Submit, so
        // each case sees its own object.
        CullingData data;
        CullScene(parameters, data);
        // In the first case the box spans y = -50.5 to -49.5 around z = 0, where the view reaches
        // less than 4 units down, and it is still expected. An endless box is kept in view as a
        // rule, not only when its finite sides happen to meet the frustum.
        EXPECT_EQ(data.renderers.size(), c.visible ? 1u : 0u);
        // Removes the object before the next case, since the counts of 0 and 1 hold for a scene
        // with one cube.
        DestroyImmediate(ground);
    }
}

// Draws at the same distance are grouped by material in an order fixed by the materials
// themselves, not by where they happen to lie in memory, so a frame draws the same every run.
TEST_F(SceneRender, TransparentDrawsAtOneDistanceKeepAnOrderThatDoesNotFollowMemoryAddresses)
{
    Camera* camera = AddCamera("Main", Vector3(0, 0, -10), 64, 64);
    ScriptableCullingParameters parameters;
    ASSERT_TRUE(TryGetCullingParameters(*camera, parameters));
    // Runs the same scene with both memory layouts. A sort that compared pointers would pass one
    // round and fail the other.
    for (const bool firstLiesHigher : {true, false})
    {
        // The first material is made first; the storage decides which lies at the lower address.
        std::array<std::optional<Material>, 2> storage;
        // Array elements lie at rising addresses, so slot 1 is the higher one. With
        // firstLiesHigher set, the first material goes into slot 1 and the second into slot 0,
        // while the order in which they are made stays the same.
        std::optional<Material>& firstSlot = storage[firstLiesHigher ? 1 : 0];
        std::optional<Material>& secondSlot = storage[firstLiesHigher ? 0 : 1];
        firstSlot.emplace(litShader);
        secondSlot.emplace(litShader);
        firstSlot->SetRenderQueue(3000);
        secondSlot->SetRenderQueue(3000);
        // Mirrored about the camera's axis: exactly the same distance.
        GameObject* first = AddCube("First", Vector3(-1, 0, 0),
                                    std::shared_ptr<Material>(std::shared_ptr<void>(), &*firstSlot));
        // Both cubes get a shared_ptr that points at the slot but owns nothing, so releasing it
        // does not delete a material living inside the array. In return the array has to outlive
        // the cubes.
        GameObject* second = AddCube("Second", Vector3(1, 0, 0),
                                     std::shared_ptr<Material>(std::shared_ptr<void>(), &*secondSlot));
        CullingData data;
        CullScene(parameters, data);
        ASSERT_EQ(data.renderers.size(), 2u);
        // Exact equality is a precondition: with any difference the distance could settle the
        // order and the tie between materials would not be tested. Both cubes are sqrt(101) away.
        ASSERT_EQ(data.renderers[0].distance, data.renderers[1].distance);
        RendererListDesc desc;
        desc.cullingResults = CullingResults(&data);
        desc.camera = camera;
        desc.drawing = DrawingSettings("VEXO_LitPass", SortingCriteria::CommonTransparent);
        desc.filtering.renderQueueRange = RenderQueueRange::transparent();
        std::vector<DrawItem> items;
        BuildRendererList(desc, items);
        EXPECT_EQ(Names(items), (std::vector<std::string>{"First", "Second"}))
            << "first material higher: " << firstLiesHigher;
        // The cubes go before the storage leaves scope at the end of the round, because their
        // renderers hold pointers into it that keep nothing alive.
        DestroyImmediate(first);
        DestroyImmediate(second);
    }
}

// Batches of a list: neighbours of one mesh, sub-mesh, material and pass whose vertex stage reads
// per-instance matrices; the list's order is kept, so equal draws apart stay apart.
TEST_F(SceneRender, IdenticalNeighbouringDrawsOfAnInstancedPassFormOneBatchInListOrder)
{
    ShaderSource instancedSource;
    instancedSource.name = "Test/Instanced";
    // The vertex stage is what sets this shader apart from the fixture's lit one, whose stages are
    // empty. It makes the pass one that can be drawn instanced.
    instancedSource.passes.push_back({"VEXO_LitPass", MeshVertexSource(), "", RenderState{}});
    ShaderLibrary::Register(instancedSource);
    auto instancedShader = std::make_shared<Shader>("Test/Instanced");
    auto a = std::make_shared<Material>(instancedShader);
    auto b = std::make_shared<Material>(instancedShader);
    auto plain = Lit();
    auto cube = RenderTesting::MakeCube();
    // Same shape as the first cube but a mesh object of its own. Batches go by the mesh itself,
    // not by equal contents, so "A5" has to stay alone.
    auto otherCube = RenderTesting::MakeCube();
    Camera* camera = AddCamera("Main", Vector3(0, 0, -10), 64, 64);
    struct Brick
    {
        const char* name;
        std::shared_ptr<Material> material;
        std::shared_ptr<Mesh> mesh;
    };
    // The row is laid out to break batches for different reasons: "B" has another material, "A4"
    // follows it and may not rejoin the first three, "A5" has another mesh, and the two plain ones
    // share material and mesh but have no instanced vertex stage.
    const Brick bricks[] = {
        {"A1", a, cube},     {"A2", a, cube}, {"A3", a, cube},    {"B", b, cube},         {"A4", a, cube},
        {"A5", a, otherCube}, {"Plain1", plain, cube}, {"Plain2", plain, cube},
    };
    // Eight cubes one unit apart run from x = -3.5 to 3.5. The view ends at about 3.6, so the
    // outermost cubes are still partly inside and all eight are culled in.
    float x = -3.5f;
    for (const Brick& brick : bricks)
    {
        AddCube(brick.name, Vector3(x, 0, 0), brick.material, 0, brick.mesh);
        x += 1.0f;
    }
    ScriptableCullingParameters parameters;
    ASSERT_TRUE(TryGetCullingParameters(*camera, parameters));
    RecordingBackend backend;
    ScriptableRenderContext context(backend);
    const CullingResults results = context.Cull(parameters);
    Material overrideMaterial(instancedShader);

    struct Case
    {
        const char* what;
        bool instancing;
        const Material* overrideWith;
        std::vector<std::vector<std::string>> batches;
    };
    // With the override material the five cubes up to "A4" become alike and merge, "B" included,
    // and the plain pair now uses an instanced pass too. "A5" still splits the list by its mesh.
    const Case cases[] = {
        {"instancing", true, nullptr, {{"A1", "A2", "A3"}, {"B"}, {"A4"}, {"A5"}, {"Plain1"}, {"Plain2"}}},
        {"instancing off", false, nullptr, {{"A1"}, {"A2"}, {"A3"}, {"B"}, {"A4"}, {"A5"}, {"Plain1"}, {"Plain2"}}},
        {"an instanced override material", true, &overrideMaterial,
         {{"A1", "A2", "A3", "B", "A4"}, {"A5"}, {"Plain1", "Plain2"}}},
    };
    for (const Case& c : cases)
    {
        RendererListDesc desc;
        desc.cullingResults = results;
        desc.camera = camera;
        // Without sorting the list keeps scene order, which the expected batches are written in.
        desc.drawing = DrawingSettings("VEXO_LitPass", SortingCriteria::None);
        desc.drawing.enableInstancing = c.instancing;
        desc.drawing.overrideMaterial = c.overrideWith;
        std::vector<DrawItem> items;
        BuildRendererList(desc, items);
        std::vector<std::vector<std::string>> batches;
        // DrawBatchEnd gives the index one past the batch that starts at i, and the next round
        // starts there. For example, with instancing the first call returns 3 for "A1" to "A3" and
        // the second starts at "B" and returns 4.
        for (std::size_t i = 0, end = 0; i < items.size(); i = end)
        {
            end = DrawBatchEnd(items, i);
            auto& batch = batches.emplace_back();
            for (std::size_t k = i; k < end; ++k)
            {
                batch.push_back(items[k].visible->renderer->gameObject()->name);
            }
        }
        EXPECT_EQ(batches, c.batches) << c.what;
        // The count is a separate function and must agree with walking the batches one after
        // another.
        EXPECT_EQ(CountDrawBatches(items), c.batches.size()) << c.what;
    }
}

// Checks which lights survive culling, that directional ones come first whatever the creation
// order, and how colour and intensity combine.
TEST_F(SceneRender, LightsAreCulledDirectionalFirstWithTheirFinalColours)
{
    Camera* camera = AddCamera("Main", Vector3(0, 0, -10), 64, 64);
    auto addLight = [](const std::string& name, LightType type, Vector3 position, float intensity)
    {
        auto* go = GameObject::Create(name);
        go->transform()->SetPosition(position);
        auto* light = go->AddComponent<Light>();
        light->type = type;
        light->intensity = intensity;
        light->color = Color(1.0f, 0.5f, 0.25f, 1.0f);
        light->range = 5.0f;
        return light;
    };
    addLight("NearPoint", LightType::Point, Vector3(0, 0, 0), 2.0f);
    // Stands 50 units up, far outside the view, and is still expected: a directional light has no
    // place that could be culled. It is also created after "NearPoint", so its first place in the
    // result comes from the ordering.
    addLight("Sun", LightType::Directional, Vector3(0, 50, 0), 1.0f);
    // With a range of 5 its reach ends at x = 495, far from the view.
    addLight("FarPoint", LightType::Point, Vector3(500, 0, 0), 1.0f);
    addLight("Off", LightType::Directional, Vector3(), 1.0f)->SetEnabled(false);
    addLight("Spot", LightType::Spot, Vector3(1, 0, 0), 1.0f);

    ScriptableCullingParameters parameters;
    ASSERT_TRUE(TryGetCullingParameters(*camera, parameters));
    RecordingBackend backend;
    ScriptableRenderContext context(backend);
    const CullingResults results = context.Cull(parameters);
    std::vector<std::string> names;
    for (const auto& l : results.visibleLights())
    {
        names.push_back(l.light->gameObject()->name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Sun", "NearPoint", "Spot"}));
    // Index 1 is "NearPoint". Its colour (1, 0.5, 0.25, 1) times the intensity 2 gives (2, 1, 0.5,
    // 2); the alpha is scaled as well.
    EXPECT_EQ(results.visibleLights()[1].finalColor, Color(2.0f, 1.0f, 0.5f, 2.0f));
    EXPECT_EQ(results.visibleLights()[1].lightType, LightType::Point);
}

namespace
{
// Records one entry per call of Render, holding the names of the cameras in the order received.
// The number of entries therefore counts calls, and an entry shows both selection and order.
class NamingPipeline final : public IRenderPipeline
{
public:
    std::vector<std::vector<std::string>> frames;
    void Render(ScriptableRenderContext& context, std::span<Camera* const> cameras) override
    {
        auto& names = frames.emplace_back();
        for (Camera* c : cameras)
        {
            names.push_back(c->gameObject()->name);
        }
        context.Submit();
    }
};
}  // namespace

TEST_F(SceneRender, TheRenderPhaseHandsTheCurrentPipelineTheCamerasByDepth)
{
    // The player loop is one shared instance, so it is reset before the frames are run and again
    // at the end, leaving no state of this test to the next.
    PlayerLoop::Reset();
    // Cameras are created out of depth order (5, -1, disabled, 0), so the expected "Main", "Ui",
    // "Overlay" can come from sorting by depth but not from scene order.
    AddCamera("Overlay", Vector3(0, 0, -10), 8, 8)->depth = 5;
    AddCamera("Main", Vector3(0, 0, -10), 8, 8)->depth = -1;
    AddCamera("Off", Vector3(0, 0, -10), 8, 8)->SetEnabled(false);
    AddCamera("Ui", Vector3(0, 0, -10), 8, 8)->depth = 0;

    PlayerLoop::Instance().RunFrames(1);  // no pipeline: nothing to call
    auto pipeline = std::make_shared<NamingPipeline>();
    RenderPipelineManager::SetCurrentPipeline(pipeline);
    PlayerLoop::Instance().RunFrames(2);
    // Two frames give two calls, each with the whole set of cameras, rather than one call per
    // camera.
    ASSERT_EQ(pipeline->frames.size(), 2u);
    EXPECT_EQ(pipeline->frames[0], (std::vector<std::string>{"Main", "Ui", "Overlay"}));

    Camera* snapshot = AddCamera("Snapshot", Vector3(0, 0, -10), 8, 8);
    // Calls the pipeline at once, outside the frame loop, with a list holding just this camera.
    // That adds the third entry to the recorded frames.
    ASSERT_TRUE(RenderPipelineManager::RenderCamera(*snapshot));
    EXPECT_EQ(pipeline->frames.back(), (std::vector<std::string>{"Snapshot"})) << "on demand, one camera";

    RenderPipelineManager::SetCurrentPipeline(nullptr);
    PlayerLoop::Instance().RunFrames(2);
    // Two entries from the frames and one from the single camera. The local shared pointer keeps
    // the pipeline alive after the slot is emptied, so its record can still be read.
    EXPECT_EQ(pipeline->frames.size(), 3u) << "no calls once the slot is empty";
    EXPECT_FALSE(RenderPipelineManager::RenderCamera(*snapshot));
    PlayerLoop::Reset();
}

namespace
{
// Culls into new data on each call and returns the names in culled order, so a test can change the
// scene and look again without a Submit in between.
std::vector<std::string> CulledNames(const Camera& camera)
{
    ScriptableCullingParameters parameters;
    // An ASSERT macro returns without a value and cannot be used in a function that returns one,
    // hence EXPECT here.
    EXPECT_TRUE(TryGetCullingParameters(camera, parameters));
    CullingData data;
    CullScene(parameters, data);
    std::vector<std::string> out;
    for (const auto& v : data.renderers)
    {
        out.push_back(v.renderer->gameObject()->name);
    }
    return out;
}

// The visible renderer of the object of that name, its matrix checked against the transform's.
void ExpectCulledPoseIsTheTransforms(const Camera& camera, const GameObject& object)
{
    // A failed ASSERT leaves this helper only; the calling test goes on with its next step.
    ScriptableCullingParameters parameters;
    ASSERT_TRUE(TryGetCullingParameters(camera, parameters));
    CullingData data;
    CullScene(parameters, data);
    // Looks for the object by address, so another object of the same name cannot be mistaken for
    // it.
    const auto found = std::find_if(data.renderers.begin(), data.renderers.end(),
                                    [&](const VisibleRenderer& v) { return v.renderer->gameObject() == &object; });
    ASSERT_NE(found, data.renderers.end()) << object.name << " is not culled in";
    const Matrix4x4 expected = object.transform()->localToWorldMatrix();
    for (int i = 0; i < 16; ++i)
    {
        // The elements are compared exactly, with no tolerance, so even a slightly outdated matrix
        // kept from an earlier frame is noticed.
        EXPECT_EQ(found->localToWorld[i], expected[i]) << object.name << " element " << i;
    }
}
}  // namespace

// Culling reads the registry's renderer list: its order must stay the scene's through sibling
// moves, re-parenting, re-enabling and moves between scenes, and a frame without changes must not
// walk the scenes again.
TEST_F(SceneRender, CulledRenderersKeepSceneOrderThroughHierarchyChangesWithoutWalkingUnchangedScenes)
{
    Camera* camera = AddCamera("Main", Vector3(0, 0, -20), 64, 64);
    GameObject* a = AddCube("A", Vector3(-2, 0, 0), Lit());
    GameObject* b = AddCube("B", Vector3(0, 0, 0), Lit());
    GameObject* c = AddCube("C", Vector3(2, 0, 0), Lit());
    using Names = std::vector<std::string>;
    EXPECT_EQ(CulledNames(*camera), (Names{"A", "B", "C"}));
    // Read after a first cull, which has brought the order up to date. Repeating the cull with an
    // unchanged scene must leave the counter where it is.
    const uint64_t walks = RenderRegistry::orderWalks();
    EXPECT_EQ(CulledNames(*camera), (Names{"A", "B", "C"}));
    EXPECT_EQ(RenderRegistry::orderWalks(), walks) << "nothing changed: no walk of the scenes";

    c->transform()->SetAsFirstSibling();
    EXPECT_EQ(CulledNames(*camera), (Names{"C", "A", "B"}));
    a->transform()->SetParent(c->transform());
    // The list is the same as before, but for another reason: "A" now comes right after "C" as its
    // child, and "B" follows as the next root.
    EXPECT_EQ(CulledNames(*camera), (Names{"C", "A", "B"})) << "a child follows its parent";
    b->transform()->SetParent(c->transform());
    // A new child is added behind its siblings, so "B" has to be moved in front of "A" for the
    // order to change.
    b->transform()->SetAsFirstSibling();
    EXPECT_EQ(CulledNames(*camera), (Names{"C", "B", "A"}));

    b->GetComponent<MeshRenderer>()->SetEnabled(false);
    EXPECT_EQ(CulledNames(*camera), (Names{"C", "A"}));
    b->GetComponent<MeshRenderer>()->SetEnabled(true);
    EXPECT_EQ(CulledNames(*camera), (Names{"C", "B", "A"})) << "re-enabled in its scene place, not last";

    // "A" and "B" are children of "C" by now and vanish with it, which leaves nothing to draw.
    c->SetActive(false);
    EXPECT_TRUE(CulledNames(*camera).empty());
    GameObject* d = AddCube("D", Vector3(0, 1, 0), Lit());
    // "D" was added while the other three were inactive. They still return ahead of it, since the
    // order follows the hierarchy and not the time of activation.
    c->SetActive(true);
    EXPECT_EQ(CulledNames(*camera), (Names{"C", "B", "A", "D"}));

    // Objects kept across loads come after the loaded scenes.
    DontDestroyOnLoad(c);
    // "C" moved together with its children, so the whole group now comes after "D".
    EXPECT_EQ(CulledNames(*camera), (Names{"D", "C", "B", "A"}));

    DestroyImmediate(b);
    d->layer = 5;
    camera->cullingMask = ~LayerMask::MaskOf(5);
    // The mask changes on the camera and the layer on the object, with no change to the hierarchy.
    // Both must be taken into account by the next cull.
    EXPECT_EQ(CulledNames(*camera), (Names{"C", "A"})) << "destroyed and layer-changed renderers drop out";
}

// What culling keeps between frames (mesh filter, world matrix and box) must follow every change
// of the renderer's object or of an ancestor, the mesh and its box, and a UI rectangle's pose that
// moves with its parent's size.
TEST_F(SceneRender, CulledPosesAndMeshesFollowMovesOfTheObjectItsAncestorsAndItsMesh)
{
    Camera* camera = AddCamera("Main", Vector3(0, 0, -1000), 64, 64);
    // From 1000 units away the view reaches about 364 to each side, so moves of 100 units stay
    // visible while 5000 is clearly outside.
    camera->farClipPlane = 3000.0f;
    GameObject* holder = GameObject::Create("Holder");
    GameObject* cube = AddCube("Cube", Vector3(0, 0, 0), Lit());
    cube->transform()->SetParent(holder->transform(), false);
    // This check also culls once, so that there is a kept pose for the next change to make
    // outdated. The later checks do the same for the steps after them.
    ExpectCulledPoseIsTheTransforms(*camera, *cube);

    // From here on it is mostly the holder that changes. The cube itself gets no call, so its kept
    // matrix has to be renewed through its ancestor.
    holder->transform()->SetPosition(Vector3(100, 0, 0));
    ExpectCulledPoseIsTheTransforms(*camera, *cube);
    holder->transform()->SetLocalScale(Vector3(3, 3, 3));
    holder->transform()->Rotate(Vector3(0, 30, 0));
    ExpectCulledPoseIsTheTransforms(*camera, *cube);
    holder->transform()->SetPosition(Vector3(5000, 0, 0));
    EXPECT_TRUE(CulledNames(*camera).empty()) << "moved out of the frustum with its parent";
    holder->transform()->SetPosition(Vector3(0, 0, 0));
    // The holder is scaled by 3, so 50 units down in its space are 150 in the world, still inside
    // the view.
    cube->transform()->SetLocalPosition(Vector3(0, -50, 0));
    ExpectCulledPoseIsTheTransforms(*camera, *cube);
    // A parent with many objects below it (past what a move looks through one by one).
    for (int i = 0; i < 100; ++i)
    {
        GameObject::Create("Empty" + std::to_string(i), holder->transform());
    }
    ExpectCulledPoseIsTheTransforms(*camera, *cube);
    // The holder now has more than a hundred children, and a move of it must still reach the one
    // child that has a renderer.
    holder->transform()->SetPosition(Vector3(0, 40, 0));
    ExpectCulledPoseIsTheTransforms(*camera, *cube);
    // Moving the camera alone must leave the kept pose correct.
    camera->transform()->SetPosition(Vector3(0, 0, -900));
    ExpectCulledPoseIsTheTransforms(*camera, *cube);

    // The mesh: another one, then its own box changed in place.
    auto* filter = cube->GetComponent<MeshFilter>();
    auto far = std::make_shared<Mesh>();
    far->SetVertices({Vector3(4000, 0, 0), Vector3(4001, 0, 0), Vector3(4000, 1, 0)});
    far->SetTriangles({0, 1, 2});
    far->RecalculateBounds();
    filter->sharedMesh = far;
    EXPECT_TRUE(CulledNames(*camera).empty()) << "the far mesh's box is outside";
    // The filter still points at the same mesh object, so the change cannot be noticed by
    // comparing mesh pointers. The new box takes effect through RecalculateBounds on the next
    // line.
    far->SetVertices({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)});
    far->RecalculateBounds();
    EXPECT_EQ(CulledNames(*camera), (std::vector<std::string>{"Cube"})) << "the same mesh with a new box";

    // The mesh filter destroyed, then another added.
    DestroyImmediate(filter);
    // With its filter gone the renderer has no mesh and must drop out, not keep drawing the last
    // one. The filter pointer is not usable after this.
    EXPECT_TRUE(CulledNames(*camera).empty());
    cube->AddComponent<MeshFilter>()->sharedMesh = RenderTesting::MakeCube();
    ExpectCulledPoseIsTheTransforms(*camera, *cube);

    // Under UI rectangles: the inner one sits at the outer one's top-right corner, so resizing the
    // outer moves the cube without any call on the inner one or the cube.
    GameObject* outer = GameObject::CreateUI("Outer");
    auto* outerRect = dynamic_cast<RectTransform*>(outer->transform());
    ASSERT_NE(outerRect, nullptr);
    outerRect->SetSizeDelta(Vector2(100, 100));
    GameObject* inner = GameObject::CreateUI("Inner", outer->transform());
    auto* innerRect = dynamic_cast<RectTransform*>(inner->transform());
    // Both anchors at (1, 1) pin the inner rectangle to the outer one's top-right corner. With a
    // centred pivot, growing the outer from 100 to 300 units takes that corner from 50 to 150
    // units off the centre.
    innerRect->SetAnchorMin(Vector2(1, 1));
    innerRect->SetAnchorMax(Vector2(1, 1));
    GameObject* onRect = AddCube("OnRect", Vector3(0, 0, 0), Lit());
    onRect->transform()->SetParent(inner->transform(), false);
    // Culls once with the old size, so that a pose is kept which the resize below has to replace.
    ExpectCulledPoseIsTheTransforms(*camera, *onRect);
    const Vector3 before = onRect->transform()->position();
    outerRect->SetSizeDelta(Vector2(300, 300));
    // Guards the test itself: if the resize did not move the cube, the last check would pass
    // without proving anything.
    ASSERT_NE(onRect->transform()->position().x, before.x) << "the fixture must move the cube";
    ExpectCulledPoseIsTheTransforms(*camera, *onRect);
}

// Cameras come from the registry's camera list: by depth, scene order among equal depths, through
// disabling, deactivation and moves between scenes.
TEST_F(SceneRender, CameraCollectionKeepsDepthThenSceneOrderThroughChanges)
{
    // The helper leaves the depth at its default, so the three are equal and scene order decides
    // until a depth is changed.
    Camera* first = AddCamera("First", Vector3(0, 0, -10), 8, 8);
    Camera* second = AddCamera("Second", Vector3(0, 0, -10), 8, 8);
    Camera* third = AddCamera("Third", Vector3(0, 0, -10), 8, 8);
    const auto names = []
    {
        std::vector<std::string> out;
        for (Camera* c : RenderPipelineManager::AllCameras())
            out.push_back(c->gameObject()->name);
        return out;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(names(), (Names{"First", "Second", "Third"}));
    first->SetEnabled(false);
    EXPECT_EQ(names(), (Names{"Second", "Third"}));
    first->SetEnabled(true);
    EXPECT_EQ(names(), (Names{"First", "Second", "Third"}));
    DontDestroyOnLoad(first->gameObject());
    // Its depth is unchanged, but "First" now belongs to the objects kept across loads, which come
    // after the loaded scenes.
    EXPECT_EQ(names(), (Names{"Second", "Third", "First"}));
    third->depth = -1.0f;  // a plain field: read when collecting
    // The lower depth puts "Third" in front, and the other two keep their order from before.
    EXPECT_EQ(names(), (Names{"Third", "Second", "First"}));
    second->gameObject()->SetActive(false);
    EXPECT_EQ(names(), (Names{"Third", "First"}));
    DestroyImmediate(third->gameObject());
    EXPECT_EQ(names(), (Names{"First"}));
}

// A perspective camera sorts by the distance from its position; an orthographic one by the depth
// along its view direction, as its rays run parallel: a renderer off to the side is not taken for
// one further back.
TEST_F(SceneRender, AnOrthographicCameraSortsByDepthAlongItsViewDirection)
{
    // A field of view of 90 degrees reaches 5 units to each side at a depth of 5, and the
    // orthographic size of 5 gives the same reach. The cube at x = 3 is thus inside the view in
    // both modes.
    Camera* camera = AddCamera("Main", Vector3(0, 0, -5), 64, 64);
    camera->fieldOfView = 90.0f;
    camera->orthographicSize = 5.0f;
    // "Side" lies 5 deep and 3 across (5.83 from the camera), "Behind" 5.5 deep on the axis.
    AddCube("Side", Vector3(3, 0, 0), Lit(3000));
    AddCube("Behind", Vector3(0, 0, 0.5f), Lit(3000));
    struct Case
    {
        bool orthographic;
        SortingCriteria sorting;
        std::vector<std::string> expected;
    };
    // In perspective "Side" is the further one, 5.83 against 5.5; in orthographic mode "Behind"
    // is, 5.5 against 5. In quarter units that is 23 against 22 and 20 against 22, so rounding
    // does not hide the difference. Each mode is tried back to front and front to back.
    const Case cases[] = {
        {false, SortingCriteria::CommonTransparent, {"Side", "Behind"}},
        {false, SortingCriteria::CommonOpaque, {"Behind", "Side"}},
        {true, SortingCriteria::CommonTransparent, {"Behind", "Side"}},
        {true, SortingCriteria::CommonOpaque, {"Side", "Behind"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.orthographic ? "orthographic, " : "perspective, ") +
                     std::to_string(static_cast<int>(c.sorting)));
        camera->orthographic = c.orthographic;
        ScriptableCullingParameters parameters;
        ASSERT_TRUE(TryGetCullingParameters(*camera, parameters));
        CullingData data;
        CullScene(parameters, data);
        ASSERT_EQ(data.renderers.size(), 2u);
        RendererListDesc desc;
        // The filtering is left at its default, which has to let these cubes of queue 3000 through
        // even when they are sorted as opaque ones are.
        desc.cullingResults = CullingResults(&data);
        desc.camera = camera;
        desc.drawing = DrawingSettings("VEXO_LitPass", c.sorting);
        std::vector<DrawItem> items;
        BuildRendererList(desc, items);
        EXPECT_EQ(Names(items), c.expected);
    }
}

// A mirrored renderer (negative scale on one or three axes) is not batched with its unmirrored
// neighbours, as its triangles wind the other way on screen.
TEST_F(SceneRender, AMirroredRendererIsABatchApartFromItsUnmirroredNeighbours)
{
    ShaderSource instancedSource;
    instancedSource.name = "Test/Instanced";
    instancedSource.passes.push_back({"VEXO_LitPass", MeshVertexSource(), "", RenderState{}});
    ShaderLibrary::Register(instancedSource);
    auto material = std::make_shared<Material>(std::make_shared<Shader>("Test/Instanced"));
    auto cube = RenderTesting::MakeCube();
    // The sign of the product of the three factors tells whether a scale mirrors: 1, 2, -1, -1, 1,
    // 1. Two negative axes amount to half a turn, so the fifth brick winds like an unmirrored one.
    const Vector3 scales[] = {{1, 1, 1}, {2, 1, 1}, {-1, 1, 1}, {-1, -1, -1}, {-1, -1, 1}, {1, 1, 1}};
    float x = -2.5f;
    for (const Vector3& scale : scales)
    {
        // All bricks share one material and one mesh, so mirroring is the one thing left that can
        // split the list. The different size of the second brick must not do so.
        AddCube("Brick", Vector3(x, 0, 0), material, 0, cube)->transform()->SetLocalScale(scale);
        x += 1.0f;
    }
    Camera* camera = AddCamera("Main", Vector3(0, 0, -10), 64, 64);
    ScriptableCullingParameters parameters;
    ASSERT_TRUE(TryGetCullingParameters(*camera, parameters));
    CullingData data;
    CullScene(parameters, data);
    ASSERT_EQ(data.renderers.size(), 6u);
    std::vector<bool> mirrored;
    for (const VisibleRenderer& v : data.renderers)
    {
        mirrored.push_back(Mirrors(v.localToWorld));
    }
    EXPECT_EQ(mirrored, (std::vector<bool>{false, false, true, true, false, false}));
    RendererListDesc desc;
    desc.cullingResults = CullingResults(&data);
    desc.camera = camera;
    desc.drawing = DrawingSettings("VEXO_LitPass", SortingCriteria::None);
    std::vector<DrawItem> items;
    BuildRendererList(desc, items);
    ASSERT_EQ(items.size(), 6u);
    // The last two bricks could be drawn with the first two, but the mirrored pair lies between
    // them and batches take neighbours only.
    EXPECT_EQ(CountDrawBatches(items), 3u) << "the plain two, the mirrored two, the plain two";
}

namespace
{
/// Draws each camera without a target texture into the screen through a render graph, or (with
/// `draw` off) draws nothing at all, as a pipeline whose cameras all fail or cannot be culled.
class ScreenPipeline final : public IRenderPipeline
{
public:
    // The tests switch this between frames to stand for a pipeline that runs but leaves the screen
    // untouched.
    bool draw = true;
    RenderGraph graph{"Screen"};
    ~ScreenPipeline() override { graph.Cleanup(); }
    void Render(ScriptableRenderContext& context, std::span<Camera* const> cameras) override
    {
        for (Camera* camera : cameras)
        {
            // A camera with a target texture does not draw into the screen, so it is passed over
            // just as if drawing were off.
            if (!draw || camera->targetTexture != nullptr)
            {
                continue;
            }
            CommandBuffer cmd("Screen");
            {
                // The inner block ends the pass builder first and the graph's scope after it, as
                // locals are destroyed in reverse order. Both are finished before the command
                // buffer is handed to the context below.
                auto scope = graph.RecordAndExecute({cmd.name, &cmd, &context, 0});
                struct Data
                {
                    TextureHandle target;
                };
                Data* data = nullptr;
                auto builder = graph.AddRenderPass("Scene", data);
                // Declaring the camera's target as colour buffer 0 ties the pass to the screen.
                // The clear in the render function is all it draws.
                data->target = builder.UseColorBuffer(graph.ImportCameraTarget(*camera), 0);
                builder.SetRenderFunc<Data>(
                    [](Data&, RenderGraphContext& ctx)
                    { ctx.cmd.ClearRenderTarget(ClearFlag::Color, Color(1, 1, 1, 1)); });
            }
            context.ExecuteCommandBuffer(cmd);
            context.Submit();
        }
        // Called once per Render after the camera loop, also when no camera was drawn.
        graph.EndFrame();
    }
};
}  // namespace

// The overlay draws over the picture the cameras left in the screen, and clears the screen first
// when nothing drew into it this frame: no pipeline, no screen camera, or screen cameras of which
// none drew (none could be culled, each failed), which would leave an older frame's picture (or
// undefined contents) under the interface.
TEST_F(SceneRender, TheOverlayClearsTheScreenWhenNoCameraDrewIntoIt)
{
    // The test keeps its own pointer to the backend it hands over, so it can read the recorded
    // commands after a frame.
    auto backend = std::make_shared<RecordingBackend>();
    RenderPipelineManager::SetBackend(backend);
    // The overlay itself records nothing, so a clear found in its pass was added by the frame code
    // and not by the interface.
    RenderPipelineManager::SetFrameOverlay([](CommandBuffer&, int, int) {});
    auto pipeline = std::make_shared<ScreenPipeline>();
    RenderPipelineManager::SetCurrentPipeline(pipeline);
    Camera* camera = AddCamera("Main", Vector3(0, 0, -10), 8, 8);
    auto overlayClears = [&]
    {
        // Drops what earlier frames recorded, so the count below belongs to the one frame rendered
        // next.
        backend->ClearRecording();
        RenderPipelineManager::RenderFrame();
        int clears = 0;
        // Counts clears of the colour buffer inside the overlay's pass alone. The white clear made
        // by the pipeline is in the pass "Scene" and does not disturb the result.
        for (const RecordedOp* op : backend->OpsInPass("UI Overlay"))
        {
            clears +=
                op->type == RenderCommandType::ClearRenderTarget && HasFlag(op->clearFlags, ClearFlag::Color)
                    ? 1
                    : 0;
        }
        return clears > 0;
    };
    struct Case
    {
        const char* name;
        bool draw;
        bool targetTexture;
        bool clears;
    };
    // The three rows are a screen camera that draws, the same camera with drawing off, and a
    // pipeline willing to draw whose only camera has a texture. The overlay may leave the screen
    // alone in the first.
    for (const Case c : {Case{"a camera drew into the screen", true, false, false},
                         Case{"the screen camera drew nothing", false, false, true},
                         Case{"the only camera draws into a texture", true, true, true}})
    {
        SCOPED_TRACE(c.name);
        pipeline->draw = c.draw;
        camera->targetTexture = c.targetTexture ? std::make_shared<RenderTexture>(8, 8) : nullptr;
        EXPECT_EQ(overlayClears(), c.clears);
    }
    RenderPipelineManager::SetCurrentPipeline(nullptr);
    // With the slot empty no camera draws at all, so the overlay has to clear the screen itself.
    EXPECT_TRUE(overlayClears()) << "no pipeline";
}
