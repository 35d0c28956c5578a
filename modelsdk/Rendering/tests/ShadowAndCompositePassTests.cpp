// The shadow atlas (tiling, cascade data, atlas matrices, filter keywords), the device facts the
// gates read, and the ghost-blend and silhouette passes in frames of a ghosting or silhouetting
// main camera, on the recording backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "engine/math/Mathf.h"
#include "engine/render/Light.h"
#include "modelsdk/Rendering/Pipeline/Passes/GhostBlendRenderPass.h"
#include "modelsdk/Rendering/Pipeline/Passes/ShadowPass.h"
#include "modelsdk/Rendering/Pipeline/RenderPass.h"
#include "PipelineTestSupport.h"

namespace
{
using namespace VEXO::ModelSDK;
using namespace PipelineTest;
using Engine::RenderCommandType;

TEST(ShadowAtlas, CascadesShareTheAtlasAsTilesAndCountsAndSizesAreBoundedFirst)
{
    struct Case
    {
        int cascades;
        int atlas;
        int wantCascades;
        int split;
        int tile;
    };
    // Two to four cascades all use a split of 2. Three cascades in an atlas of 2048 therefore get
    // tiles of 1024, and the fourth tile stays empty. Counts are held between 1 and 4, so 64
    // becomes 4 and -3 becomes 1. Sizes are held between 256 and 4096 before the split, so an
    // atlas of 0 gives tiles of 128 and one of 1 << 20 gives 2048.
    const Case cases[] = {
        {1, 1024, 1, 1, 1024},  // one cascade: the whole atlas
        {2, 1024, 2, 2, 512},   {3, 2048, 3, 2, 1024}, {4, 4096, 4, 2, 2048},
        {5, 1024, 4, 2, 512},   // more than the four entries of the sample arrays: four
        {64, 512, 4, 2, 256},
        {0, 1024, 1, 1, 1024},  {-3, 1024, 1, 1, 1024},
        {4, 0, 4, 2, 128},      // an atlas size from content below the smallest size
        {4, 1 << 20, 4, 2, 2048},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.cascades) + " cascades, atlas " + std::to_string(c.atlas));
        const ShadowAtlasLayout layout = ShadowAtlasLayout::For(c.cascades, c.atlas);
        EXPECT_EQ(layout.cascades, c.wantCascades);
        EXPECT_EQ(layout.split, c.split);
        EXPECT_EQ(layout.tileSize, c.tile);
        EXPECT_FLOAT_EQ(layout.scale, 1.0f / static_cast<float>(c.split));
        // The number of tiles may not exceed the length of the sample arrays, or a tile would have
        // no entry to describe it.
        EXPECT_LE(layout.split * layout.split, ShadowSampleData::MaxCascades);
    }
    // Tiles are counted along x first and then along y. With a split of 2, index 2 gives 2 % 2 = 0
    // and 2 / 2 = 1, which is the offset (0, 1).
    const Engine::Vector2 offsets[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ShadowPass::GetTileOffset(i, 2).x, offsets[i].x);
        EXPECT_EQ(ShadowPass::GetTileOffset(i, 2).y, offsets[i].y);
    }
    EXPECT_EQ(ShadowPass::GetTileOffset(0, 1).x, 0.0f);
}

TEST(ShadowAtlas, TheAtlasMatrixMapsClipSpaceIntoTheCascadeTileWithDepthInZeroToOne)
{
    const Engine::Matrix4x4 proj = Engine::Matrix4x4::Ortho(-4.0f, 4.0f, -3.0f, 3.0f, 0.5f, 20.0f);
    // LookAt gives the pose of the viewer, and its inverse takes world points into view space.
    const Engine::Matrix4x4 view = Engine::Matrix4x4::LookAt({2.0f, 5.0f, -3.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}).inverse();
    const Engine::Vector4 points[] = {{0, 0, 0, 1}, {1.5f, -0.5f, 2.0f, 1}, {-2.0f, 1.0f, -1.0f, 1}};
    for (int tile = 0; tile < 4; ++tile)
    {
        const Engine::Vector2 offset = ShadowPass::GetTileOffset(tile, 2);
        const Engine::Matrix4x4 atlas = ShadowPass::ConvertToAtlasMatrix(proj, view, offset, 2, 0.5f);
        for (const Engine::Vector4& p : points)
        {
            // The expected position is worked out step by step from clip space, independently of
            // the combined matrix under test.
            const Engine::Vector4 clip = proj * (view * p);
            const Engine::Vector4 a = atlas * p;
            const float x = clip.x / clip.w, y = clip.y / clip.w, z = clip.z / clip.w;
            // Clip values from -1 to 1 first become 0 to 1 within the tile, and then the tile's
            // share of the atlas. In a tile with x offset 1, clip x = -1 gives (1 - 0.5 + 0.5) *
            // 0.5 = 0.5 and clip x = 1 gives 1, which is the right half.
            EXPECT_NEAR(a.x / a.w, (offset.x + x * 0.5f + 0.5f) * 0.5f, 1e-5f);
            EXPECT_NEAR(a.y / a.w, (offset.y + y * 0.5f + 0.5f) * 0.5f, 1e-5f);
            // Depth is moved from the range -1 to 1 into 0 to 1 but gets no tile offset, since
            // tiles divide the atlas in x and y alone.
            EXPECT_NEAR(a.z / a.w, z * 0.5f + 0.5f, 1e-5f);
            EXPECT_NEAR(a.w, clip.w, 1e-5f);
        }
    }
    // A reversed depth buffer flips depth: the near plane maps to 1.
    const Engine::Matrix4x4 reversed = ShadowPass::ConvertToAtlasMatrix(Engine::Matrix4x4::identity, Engine::Matrix4x4::identity,
                                                                        {0, 0}, 1, 1.0f, true);
    EXPECT_NEAR((reversed * Engine::Vector4{0, 0, -1, 1}).z, 1.0f, 1e-6f);
    EXPECT_NEAR((reversed * Engine::Vector4{0, 0, 1, 1}).z, 0.0f, 1e-6f);
}

TEST(ShadowAtlas, CascadeDataShrinksTheSphereByTheFilterReachAndIgnoresIndicesPastTheArrays)
{
    PersistentRenderData data;
    ShadowPass::SetCascadeData(data, 2, {1.0f, 2.0f, 3.0f, 10.0f}, 512, ShadowFilter::PCF5x5);
    // The reach of the 5x5 filter is 3 texels of a tile 512 wide, about 0.00586. The radius is
    // shortened by it so that samples near the edge still fall inside the cascade.
    const float filterSize = 3.0f / 512.0f;
    const float w = (10.0f - filterSize) * (10.0f - filterSize);
    const Engine::Vector4 sphere = data.ShadowSampleData.CascadeCullingSpheres[2];
    EXPECT_FLOAT_EQ(sphere.x, 1.0f);
    EXPECT_FLOAT_EQ(sphere.z, 3.0f);
    // What is stored is the square of the shortened radius, about 99.883 for a radius of 10, and
    // not the radius that was passed in.
    EXPECT_FLOAT_EQ(sphere.w, w);
    const Engine::Vector4 cascade = data.ShadowSampleData.CascadeData[2];
    EXPECT_FLOAT_EQ(cascade.x, 1.0f / w);
    // The factor is the square root of two, which stretches the filter size to the diagonal of a
    // square of that side.
    EXPECT_FLOAT_EQ(cascade.y, filterSize * 1.4142136f);
    EXPECT_EQ(cascade.z, 0.0f);

    // A copy to compare with. Index 4 is one past the last entry, -1 lies before the first, and a
    // tile size of 0 would divide by zero. All three calls have to return without writing
    // anything.
    const ShadowSampleData before = data.ShadowSampleData;
    ShadowPass::SetCascadeData(data, 4, {9, 9, 9, 9}, 512, ShadowFilter::PCF2x2);
    ShadowPass::SetCascadeData(data, -1, {9, 9, 9, 9}, 512, ShadowFilter::PCF2x2);
    ShadowPass::SetCascadeData(data, 0, {9, 9, 9, 9}, 0, ShadowFilter::PCF2x2);
    for (int i = 0; i < ShadowSampleData::MaxCascades; ++i)
    {
        // An accepted call would have left a value near 81, the square of the 9 passed in, so one
        // changed entry is enough to see it.
        EXPECT_EQ(data.ShadowSampleData.CascadeCullingSpheres[i].w, before.CascadeCullingSpheres[i].w);
    }
}

TEST(ShadowAtlas, TheFilterKeywordOfEachFilterIsTheOnlyOneOn)
{
    struct Case
    {
        ShadowFilter filter;
        const char* on;  // nullptr: all three off
    };
    const Case cases[] = {{ShadowFilter::PCF2x2, nullptr},
                          {ShadowFilter::PCF3x3, "_DIRECTIONAL_PCF3"},
                          {ShadowFilter::PCF5x5, "_DIRECTIONAL_PCF5"},
                          {ShadowFilter::PCF7x7, "_DIRECTIONAL_PCF7"}};
    for (const Case& c : cases)
    {
        // A backend of its own per case, so the recorded operations come from this one command
        // buffer.
        Engine::RecordingBackend backend;
        Engine::CommandBuffer buffer("Keywords");
        ShadowPass::SetFilterKeyword(c.filter, buffer);
        backend.Execute(buffer);
        std::vector<std::string> enabled;
        std::vector<std::string> disabled;
        for (const Engine::RecordedOp& op : backend.ops())
        {
            (op.type == RenderCommandType::EnableKeyword ? enabled : disabled).push_back(op.name);
        }
        // All three keywords are written every time, either on or off. Keywords are global, so one
        // that was skipped could stay on from an earlier filter and two filters would be active
        // together.
        EXPECT_EQ(enabled.size() + disabled.size(), 3u);
        if (c.on == nullptr)
        {
            EXPECT_TRUE(enabled.empty());
        }
        else
        {
            EXPECT_EQ(enabled, std::vector<std::string>{c.on});
        }
    }
}

// Cascade fitting: each cascade's sphere holds its slice of the view, the light's box holds the
// sphere and reaches the casters towards the light; the slices follow the ratios and abut.
TEST(ShadowCascades, EachCascadeBoxHoldsItsSliceOfTheViewAndTheCastersTowardsTheLight)
{
    struct Case
    {
        const char* what;
        bool orthographic;
        int cascades;
        Engine::Vector3 ratios;
        // The expected far distance of each cascade. The near distances need no column, since each
        // cascade starts where the one before it ended.
        std::vector<float> ends;
    };
    // A cascade ends at its ratio times the distance of 80, and the last one ends at 80 whatever
    // its ratio says. With 0.1, 0.25 and 0.5 the ends are 8, 20, 40 and 80. In the out-of-order
    // case 0.2 would give 16, which is raised to the previous end of 40, so that slice is empty. A
    // ratio of 1.7 is cut off at 80.
    const Case cases[] = {
        {"one perspective cascade", false, 1, {0.1f, 0.25f, 0.5f}, {80.0f}},
        {"four perspective cascades", false, 4, {0.1f, 0.25f, 0.5f}, {8.0f, 20.0f, 40.0f, 80.0f}},
        {"ratios out of order stay increasing", false, 3, {0.5f, 0.2f, 0.9f}, {40.0f, 40.0f, 80.0f}},
        {"ratios past the distance end there", false, 2, {1.7f, 0.0f, 0.0f}, {80.0f, 80.0f}},
        {"two orthographic cascades", true, 2, {0.25f, 0.0f, 0.0f}, {20.0f, 80.0f}},
    };
    ShadowViewFrustum view;
    view.position = {3.0f, 5.0f, -20.0f};
    const Engine::Quaternion look = Engine::Quaternion::Euler(20.0f, 35.0f, 0.0f);
    // The three axes are turned by the same rotation, so they stay perpendicular, as the corner
    // calculation below expects.
    view.forward = look * Engine::Vector3::forward;
    view.right = look * Engine::Vector3::right;
    view.up = look * Engine::Vector3::up;
    view.fieldOfView = 40.0f;
    view.aspect = 16.0f / 9.0f;
    view.orthographicSize = 6.0f;
    view.nearClip = 0.3f;
    const Engine::Quaternion light = Engine::Quaternion::Euler(50.0f, -30.0f, 0.0f);
    // Light travels along its forward axis, so the way towards the light is the opposite
    // direction.
    const Engine::Vector3 towardsLight = -(light * Engine::Vector3::forward);
    // A caster far up towards the light, outside every slice.
    const Engine::Bounds casters(view.position + view.forward * 10.0f + towardsLight * 150.0f, {2.0f, 2.0f, 2.0f});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        view.orthographic = c.orthographic;
        const auto cascades = ShadowPass::FitCascades(view, 80.0f, c.cascades, c.ratios, light, 512, casters, 0.2f);
        ASSERT_EQ(cascades.size(), c.ends.size());
        // The first cascade begins at the camera's near plane. Taking over each end as the next
        // start checks that the slices leave no gap between them.
        float previous = view.nearClip;
        for (std::size_t i = 0; i < cascades.size(); ++i)
        {
            const ShadowCascade& k = cascades[i];
            EXPECT_FLOAT_EQ(k.nearDistance, previous);
            EXPECT_NEAR(k.farDistance, c.ends[i], 1e-4f);
            previous = k.farDistance;
            // In the fitted cascade w is the plain radius, unlike the squared one that
            // SetCascadeData stores for sampling.
            const Engine::Vector3 centre{k.cullingSphere.x, k.cullingSphere.y, k.cullingSphere.z};
            const Engine::Matrix4x4 clip = k.projection * k.view;
            for (float d : {k.nearDistance, k.farDistance})
            {
                // An orthographic slice has the same height everywhere. A perspective one grows
                // with distance by the tangent of half the field of view, 20 of the 40 degrees,
                // which gives about 29.1 at a distance of 80.
                const float halfH = c.orthographic ? view.orthographicSize : d * std::tan(20.0f * Engine::Mathf::Deg2Rad);
                const float halfW = halfH * view.aspect;
                for (int corner = 0; corner < 4; ++corner)
                {
                    // The two bits of the corner index choose the side: bit 0 goes left or right,
                    // bit 1 goes down or up.
                    const Engine::Vector3 p = view.position + view.forward * d + view.right * ((corner & 1) ? halfW : -halfW) +
                                              view.up * ((corner & 2) ? halfH : -halfH);
                    // The corners are the points of a slice farthest from its middle. If all of
                    // them lie within the radius, the whole slice does too. The small factor
                    // allows for rounding.
                    EXPECT_LE((p - centre).magnitude(), k.cullingSphere.w * 1.0001f);
                    const Engine::Vector4 q = clip * Engine::Vector4(p.x, p.y, p.z, 1.0f);
                    EXPECT_LE(std::abs(q.x / q.w), 1.0001f);
                    EXPECT_LE(std::abs(q.y / q.w), 1.0001f);
                    EXPECT_LE(std::abs(q.z / q.w), 1.0001f);
                }
            }
            // The caster towards the light lies inside the box's near plane.
            for (int corner = 0; corner < 8; ++corner)
            {
                const Engine::Vector3 lo = casters.min(), hi = casters.max();
                const Engine::Vector3 p{(corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z};
                const Engine::Vector4 q = clip * Engine::Vector4(p.x, p.y, p.z, 1.0f);
                // Just the near side is checked. A caster in front of the near plane would be
                // clipped and lose its shadow, while the other sides of the box need not contain
                // it.
                EXPECT_GE(q.z / q.w, -1.0001f);
            }
            // The centre sits on the texel grid of the light's view.
            const float texel = 2.0f * k.cullingSphere.w / 512.0f;
            // The sphere's diameter divided by the 512 texels of the tile is the size of one
            // texel. Dividing the centre's position along the light's right axis by it has to give
            // a whole number. The box then moves in whole texels as the camera moves, which keeps
            // shadow edges from crawling.
            const float x = Engine::Vector3::Dot(centre, light * Engine::Vector3::right) / texel;
            EXPECT_NEAR(x, std::round(x), 1e-2f);
        }
    }
}

// Turning the camera in place keeps every cascade's size (no shimmer from radii that follow the
// view's direction), and the splits of one cascade count are the shadow distance.
TEST(ShadowCascades, CascadeSizesDoNotFollowTheViewDirection)
{
    ShadowViewFrustum view;
    view.fieldOfView = 50.0f;
    view.aspect = 1.5f;
    const Engine::Bounds casters({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    const Engine::Quaternion light = Engine::Quaternion::Euler(60.0f, 10.0f, 0.0f);
    // First fit with the default view axes. The second one below passes the same arguments, so the
    // direction of the view is the sole difference.
    const auto before = ShadowPass::FitCascades(view, 50.0f, 4, {0.1f, 0.25f, 0.5f}, light, 1024, casters, 0.2f);
    const Engine::Quaternion turned = Engine::Quaternion::Euler(-15.0f, 70.0f, 0.0f);
    view.forward = turned * Engine::Vector3::forward;
    view.right = turned * Engine::Vector3::right;
    view.up = turned * Engine::Vector3::up;
    const auto after = ShadowPass::FitCascades(view, 50.0f, 4, {0.1f, 0.25f, 0.5f}, light, 1024, casters, 0.2f);
    ASSERT_EQ(before.size(), 4u);
    ASSERT_EQ(after.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(before[i].cullingSphere.w, after[i].cullingSphere.w);
    }
    // With one cascade the ratios do not matter, and the single end is the full distance.
    EXPECT_EQ(ShadowPass::CascadeSplits(0.3f, 50.0f, 1, {0.1f, 0.2f, 0.3f}), std::vector<float>{50.0f});
    // The number of splits is limited to four here as well, in step with the atlas layout.
    EXPECT_EQ(ShadowPass::CascadeSplits(0.3f, 50.0f, 9, {0.1f, 0.2f, 0.3f}).size(), 4u);
}

// Replaces the camera's own answers about ghosting and silhouetting with plain flags, so a test
// can switch either look on and off between frames without building up the state behind it.
class Looks final : public KRPCamera
{
public:
    bool ghost = false;
    bool silhouette = false;
    bool IsCurrentlyGhosting() override { return ghost; }
    bool IsCurrentlySilhouetting() override { return silhouette; }
};

class LooksFrameTest : public PipelineFixture
{
protected:
    void TearDown() override
    {
        // The device facts are static and some tests change them, so they are reset before the
        // rest of the scene is torn down.
        Engine::SystemInfo::Reset();
        PipelineFixture::TearDown();
    }

    // Builds the camera by hand because AddCamera adds a plain KRPCamera and these tests need the
    // flags of Looks. The object's name, Main, shows up as the prefix of the texture names in the
    // recording.
    Looks* MainCamera()
    {
        auto* object = Engine::GameObject::Create("Main");
        auto* camera = object->AddComponent<Engine::Camera>();
        camera->clearFlags = Engine::CameraClearFlags::SolidColor;
        object->transform()->SetPosition({0.0f, 0.0f, -10.0f});
        auto* looks = object->AddComponent<Looks>();
        looks->CameraType = KRPCameraType::MainSceneCameraDP;
        return looks;
    }
    /// A directional light casting `shadows`, made the main light of `looks`.
    Engine::Light* MainLight(Looks* looks, Engine::LightShadows shadows)
    {
        auto* sun = Engine::GameObject::Create("Sun")->AddComponent<Engine::Light>();
        sun->type = Engine::LightType::Directional;
        sun->shadows = shadows;
        looks->SetMainLight(sun->gameObject());
        return sun;
    }
    /// Two frames: the first makes the persistent textures, the second draws with them.
    void PersistentFrame()
    {
        Frame();
        Frame();
    }
    bool Ran(const std::string& pass) const
    {
        const auto order = PassOrder();
        return std::find(order.begin(), order.end(), pass) != order.end();
    }
    const Engine::RecordedOp* BlitOf(const std::string& pass) const
    {
        // Returns the first blit of the pass, or null when it has none. The pointer leads into the
        // recording, so it must not be used after the next Frame.
        for (const Engine::RecordedOp* op : backend->OpsInPass(pass))
        {
            if (op->type == RenderCommandType::Blit)
            {
                return op;
            }
        }
        return nullptr;
    }
    static const Engine::RecordedUniform* Uniform(const Engine::RecordedOp& op, const std::string& name)
    {
        for (const Engine::RecordedUniform& u : op.uniforms)
        {
            if (u.name == name)
            {
                return &u;
            }
        }
        // Null means that the operation did not carry the uniform. Some tests check for exactly
        // that.
        return nullptr;
    }
};

TEST_F(LooksFrameTest, TheGhostBlendMixesTheGhostLayerOverTheKeptMainSceneAtTheCamerasAlpha)
{
    Looks* looks = MainCamera();
    looks->ghost = true;
    looks->GhostAlpha = 0.4f;
    looks->GhostTintColor = {0.5f, 0.6f, 0.7f, 1.0f};
    AddBrick("Brick");
    // Two frames are needed because the blend reads the persistent textures, which the first frame
    // creates.
    PersistentFrame();
    ASSERT_TRUE(Ran("(GHOST) Opaque Pass"));
    ASSERT_TRUE(Ran("(Ghost) Blend"));
    EXPECT_FALSE(Ran("Silhouette"));
    const Engine::RecordedOp* blit = BlitOf("(Ghost) Blend");
    ASSERT_NE(blit, nullptr);
    EXPECT_EQ(blit->name, "Hidden/KRP/GhostBlend");
    ASSERT_EQ(blit->colors.size(), 1u);
    // The blend writes to a target of its own, so it can read the main colour and the ghost colour
    // while it draws.
    EXPECT_EQ(blit->colors[0].name, "Main_GhostingColor");
    // The main scene's colour was kept aside by the ghosting opaque pass; its depth is the
    // persistent one the main passes left.
    EXPECT_EQ(blit->source.name, "Main_PersistentColor");
    ASSERT_NE(Uniform(*blit, "_MainDepth"), nullptr);
    EXPECT_EQ(Uniform(*blit, "_MainDepth")->texture, "Main_PersistentMainDepth");
    // The ghost layer as the ghosting transparent pass left it: its composite over the ghost
    // opaque colour, and the ghost depth it drew its transparent bricks into.
    EXPECT_EQ(Uniform(*blit, "_GhostDepth")->texture, "Main_GhostDepth");
    EXPECT_EQ(Uniform(*blit, "_GhostTex")->texture, "Main_PersistentGhostColor");
    EXPECT_FLOAT_EQ(Uniform(*blit, "_GhostAlpha")->value.x, 0.4f);
    // The second component of the tint is compared. The components differ from one another, so a
    // mixed-up order would be noticed.
    EXPECT_FLOAT_EQ(Uniform(*blit, "_GhostTint")->value.y, 0.6f);
}

TEST_F(LooksFrameTest, SilhouettesComposeTheMainImageAndTheGhostLayerOnlyWhileGhosting)
{
    Looks* looks = MainCamera();
    looks->silhouette = true;
    looks->SilhouetteAlpha = 0.3f;
    AddBrick("Brick");
    // GetMask gives the layer slot an object is placed on, whereas Bit, used further down, gives
    // the mask bit a draw filters by. Swapping the two would select other layers.
    AddBrick("Shape", RenderConstants::SILHOUETTE_LAYER().GetMask());

    PersistentFrame();
    ASSERT_TRUE(Ran("Silhouette"));
    const Engine::RecordedOp* alone = BlitOf("Silhouette");
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->name, "Hidden/KRP/SilhouetteBlend");
    EXPECT_EQ(alone->source.name, "Main_PersistentTransparentColor");  // the transparent composite
    EXPECT_EQ(alone->colors[0].name, "Main_SilhouetteResult");
    EXPECT_EQ(Uniform(*alone, "_SilhouetteAlbedo")->texture, "Main_SilhouetteColor");
    EXPECT_FLOAT_EQ(Uniform(*alone, "_SilhouetteAlpha")->value.x, 0.3f);
    // The ghost inputs have to be absent here, not just zero. While the camera is not ghosting
    // there is no ghost layer to read.
    EXPECT_EQ(Uniform(*alone, "_GhostAlbedo"), nullptr);
    EXPECT_EQ(Uniform(*alone, "_GhostAlpha"), nullptr);
    // The silhouette shapes go into a single-channel float target with their own depth, drawn
    // only from the silhouette layer.
    bool shapes = false;
    for (const Engine::RecordedOp* op : backend->OpsInPass("Silhouette"))
    {
        // The pass sets more than one target, so the one for the shapes is picked out by name
        // before its format and depth are checked.
        if (op->type == RenderCommandType::SetRenderTarget && !op->colors.empty() && op->colors[0].name == "Main_SilhouetteColor")
        {
            EXPECT_EQ(op->colors[0].format, Engine::GraphicsFormat::R32_SFloat);
            EXPECT_EQ(op->depth.name, "Main_SilhouetteDepth");
        }
        if (op->type == RenderCommandType::DrawRendererList)
        {
            shapes = true;
            EXPECT_EQ(op->shaderPassTag, "VEXO_SilhouettePass");
            EXPECT_EQ(op->layerMask, RenderConstants::SILHOUETTE_LAYER().Bit());
            // One draw means that Shape was taken and Brick, which is on another layer, was left
            // out.
            EXPECT_EQ(op->drawCount, 1);
        }
    }
    // The checks in the loop run only for matching operations, so this flag makes sure that the
    // shapes were drawn at all.
    EXPECT_TRUE(shapes);

    // Both looks: the ghost blend stands aside and the silhouette pass composes all three layers.
    looks->ghost = true;
    looks->GhostAlpha = 0.6f;
    // One frame is enough now, as the persistent textures exist from the frames before.
    Frame();
    EXPECT_FALSE(Ran("(Ghost) Blend"));
    ASSERT_TRUE(Ran("Silhouette + Ghosting Blend"));
    const Engine::RecordedOp* both = BlitOf("Silhouette + Ghosting Blend");
    ASSERT_NE(both, nullptr);
    // Compared with the silhouette alone, the source changes from the transparent composite to the
    // kept main colour, because the ghost layer has to be mixed in over the main scene.
    EXPECT_EQ(both->source.name, "Main_PersistentColor");
    EXPECT_EQ(Uniform(*both, "_MainDepth")->texture, "Main_PersistentMainDepth");
    EXPECT_EQ(Uniform(*both, "_GhostDepth")->texture, "Main_GhostDepth");
    EXPECT_FLOAT_EQ(Uniform(*both, "_GhostAlpha")->value.x, 0.6f);
}

TEST_F(LooksFrameTest, TheGatesReadTheDeviceFactsAndTheMainLight)
{
    Looks* looks = MainCamera();
    looks->silhouette = true;
    looks->ShadowStrength = 1.0f;
    quality->tier = PipelineQualityTier::Medium;
    auto* sun = MainLight(looks, Engine::LightShadows::Soft);
    AddBrick("Brick");
    PersistentFrame();
    // With everything allowed, both passes run. This is the baseline that makes each case below
    // meaningful, since a case takes away one condition.
    EXPECT_TRUE(Ran("Silhouette"));
    EXPECT_TRUE(Ran("Shadows"));
    EXPECT_TRUE(Engine::Shader::IsKeywordEnabled(ShadowPass::KeywordToggle));

    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool silhouettes;
        bool shadows;
    };
    // The first case turns off both looks, because the shadow pass needs single-channel float
    // targets as well. The others leave the silhouettes running and remove just the shadows.
    const Case cases[] = {
        {"no single-channel float targets", [] { Engine::SystemInfo::supportsRFloatTextures = false; }, false, false},
        {"no shadow maps", [] { Engine::SystemInfo::supportsShadows = false; }, true, false},
        {"a light without shadows", [sun] { sun->shadows = Engine::LightShadows::None; }, true, false},
        {"a light of no shadow strength", [sun] { sun->shadowStrength = 0.0f; }, true, false},
        {"the low tier", [this] { quality->tier = PipelineQualityTier::Low; }, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Everything a case may have changed is put back first, so each case differs from the
        // baseline in a single fact and the order of the cases does not matter.
        Engine::SystemInfo::Reset();
        sun->shadows = Engine::LightShadows::Soft;
        sun->shadowStrength = 1.0f;
        quality->tier = PipelineQualityTier::Medium;
        c.change();
        Frame();
        EXPECT_EQ(Ran("Silhouette"), c.silhouettes);
        EXPECT_EQ(Ran("Shadows"), c.shadows);
        // The keyword is global. When the shadow pass does not run it has to be switched off, or
        // materials would go on sampling an atlas that is no longer filled.
        EXPECT_EQ(Engine::Shader::IsKeywordEnabled(ShadowPass::KeywordToggle), c.shadows);
    }
}

TEST_F(LooksFrameTest, ACameraWhoseListHasNoShadowPassDrawsWithoutTheShadowKeywordOfAnEarlierCamera)
{
    Looks* looks = MainCamera();
    looks->ShadowStrength = 1.0f;
    quality->tier = PipelineQualityTier::Medium;
    MainLight(looks, Engine::LightShadows::Soft);
    AddBrick("Brick");
    // Drawn after the main camera in the same frame; its pass list has no shadow pass.
    KRPCamera* other = AddCamera("Other", KRPCameraType::SnapshotCamera, 1.0f);

    // The keyword as each camera's commands ran (the end notification follows their execution).
    std::vector<std::pair<std::string, bool>> seen;
    // The handle is kept because the callback refers to the local list and has to be removed
    // before the test ends.
    const auto handle = Engine::RenderPipelineManager::endCameraRendering().Add(
        [&](Engine::ScriptableRenderContext&, Engine::Camera& camera)
        { seen.emplace_back(camera.name(), Engine::Shader::IsKeywordEnabled(ShadowPass::KeywordToggle)); });
    PersistentFrame();
    ASSERT_TRUE(Ran("Shadows"));
    // Two frames with two cameras give four entries. The main camera has depth 0 and the other one
    // depth 1, so the main camera's shadows are on just before the other camera draws, in both
    // frames.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{
                        {"Main", true}, {"Other", false}, {"Main", true}, {"Other", false}}));

    // Rendered on its own after a frame of the main camera alone (a snapshot between frames), it
    // draws without shadows too.
    other->gameObject()->SetActive(false);
    // Leaves the keyword switched on by the main camera, so the single render below starts from
    // the state that could leak into it.
    Frame();
    other->gameObject()->SetActive(true);
    // Drops the entry of the frame above, so the list holds what the single render adds.
    seen.clear();
    VexoRenderPipeline::RenderCameraNow(*other->LocalCamera());
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"Other", false}}));
    Engine::RenderPipelineManager::endCameraRendering().Remove(handle);

    // A pipeline that goes (replaced by another) takes the keywords its passes switched on with
    // it: the next pipeline's cameras do not inherit them.
    other->gameObject()->SetActive(false);
    // Draws the main camera once more to switch the keyword on. The assertion after it matters,
    // since Dispose would have nothing to undo if the keyword were already off.
    Frame();
    ASSERT_TRUE(Engine::Shader::IsKeywordEnabled(ShadowPass::KeywordToggle));
    pipeline->Dispose();
    EXPECT_FALSE(Engine::Shader::IsKeywordEnabled(ShadowPass::KeywordToggle));
}

TEST_F(LooksFrameTest, WithoutCastersTheShadowPassClearsTheAtlasAndPublishesNeutralParameters)
{
    Looks* looks = MainCamera();
    looks->ShadowStrength = 1.0f;
    auto* sun = Engine::GameObject::Create("Sun")->AddComponent<Engine::Light>();
    sun->type = Engine::LightType::Directional;
    sun->shadows = Engine::LightShadows::Hard;
    looks->SetMainLight(sun->gameObject());
    // More cascades than the atlas can hold. The frame has to run with this setting as it is,
    // since the count is limited where it is used.
    asset->Settings.ShadowParameters.CascadeCount = 9;
    // Far to the side of everything the camera sees up to the shadow distance: no caster.
    AddBrick("Brick", RenderConstants::OPAQUE_LAYER().GetMask())->transform()->SetPosition({500.0f, 0.0f, 0.0f});
    PersistentFrame();
    ASSERT_TRUE(Ran("Shadows"));
    bool cleared = false;
    bool neutral = false;
    for (const Engine::RecordedOp* op : backend->OpsInPass("Shadows"))
    {
        if (op->type == RenderCommandType::ClearRenderTarget)
        {
            // The atlas has no colour, so the clear has to name depth and nothing else.
            cleared = op->clearFlags == Engine::ClearFlag::Depth;
        }
        if (op->type == RenderCommandType::SetRenderTarget)
        {
            EXPECT_EQ(op->depth.name, "Main_PersistentShadowMap");
            EXPECT_EQ(op->depth.width, 1024);
            EXPECT_EQ(op->depth.format, Engine::GraphicsFormat::ShadowMap);
        }
        if (op->type == RenderCommandType::SetGlobalVector && op->name == "_ShadowParams")
        {
            // An operation without recorded values counts as zero. Otherwise the first component,
            // which carries the shadow strength, has to be 0.
            neutral = op->uniforms.empty() ? true : op->uniforms[0].value.x == 0.0f;
        }
    }
    EXPECT_TRUE(cleared);
    // Neutral parameters have to be published even though nothing is cast, as the values of an
    // earlier frame would stay in force otherwise.
    EXPECT_TRUE(neutral);
    // The shadow pass changes none of the frame's results: the opaque pass still draws.
    EXPECT_TRUE(Ran("Opaque Pass"));
}

// The camera looks along +z from z = -10 with the sun straight overhead. A brick near the camera
// and one above it (outside the view, but between the light and the near slice) are the first
// cascade's casters; a brick 70 units ahead is the last cascade's. Each cascade draws into its
// own tile with the light's matrices, the filter keyword of a soft light, and the frame
// publishes the sampling values and hands the atlas on.
TEST_F(LooksFrameTest, EachCascadeDrawsItsOwnCastersIntoItsTile)
{
    Looks* looks = MainCamera();
    // Camera strength and light strength are multiplied: 0.8 * 0.5 gives the 0.4 that is expected
    // in the published parameters.
    looks->ShadowStrength = 0.8f;
    auto* sun = Engine::GameObject::Create("Sun")->AddComponent<Engine::Light>();
    sun->type = Engine::LightType::Directional;
    sun->shadows = Engine::LightShadows::Soft;
    sun->shadowStrength = 0.5f;
    // A turn of 90 degrees about x points the light's forward axis straight down.
    sun->transform()->SetRotation(Engine::Quaternion::Euler(90.0f, 0.0f, 0.0f));
    looks->SetMainLight(sun->gameObject());
    asset->Settings.ShadowParameters.Filter = ShadowFilter::PCF5x5;
    const int bricks = RenderConstants::OPAQUE_LAYER().GetMask();
    AddBrick("Near", bricks)->transform()->SetPosition({0.0f, 0.0f, -5.0f});
    AddBrick("Overhead", bricks)->transform()->SetPosition({0.0f, 30.0f, -5.0f});
    AddBrick("Far", bricks)->transform()->SetPosition({0.0f, 0.0f, 60.0f});
    AddBrick("Aside", bricks)->transform()->SetPosition({400.0f, 0.0f, 0.0f});
    // Stands in the same place as the near brick but on the ghost layer. The first cascade counts
    // two casters and not three, which shows that ghosts cast no shadow here.
    AddBrick("Ghost", RenderConstants::GHOST_LAYER().GetMask())->transform()->SetPosition({0.0f, 0.0f, -5.0f});
    PersistentFrame();
    ASSERT_TRUE(Ran("Shadows"));

    std::vector<int> draws;
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const auto ops = backend->OpsInPass("Light0_Cascade_" + std::to_string(i));
        ASSERT_FALSE(ops.empty());
        // Starts at -1 so that a cascade without any draw command can be told from one that drew
        // an empty list.
        int drawn = -1;
        bool viewport = false;
        bool keyword = false;
        for (const Engine::RecordedOp* op : ops)
        {
            if (op->type == RenderCommandType::SetViewport)
            {
                viewport = true;
                // The 1024 atlas is split into two by two tiles of 512. Cascade 3 gives 3 % 2 = 1
                // and 3 / 2 = 1, so its tile starts at (512, 512).
                EXPECT_EQ(op->rect.x, 512.0f * static_cast<float>(i % 2));
                EXPECT_EQ(op->rect.y, 512.0f * static_cast<float>(i / 2));
                EXPECT_EQ(op->rect.width, 512.0f);
                EXPECT_EQ(op->rect.height, 512.0f);
            }
            if (op->type == RenderCommandType::DrawRendererList)
            {
                drawn = op->drawCount;
            }
            if (op->type == RenderCommandType::EnableKeyword)
            {
                keyword = op->name == "_DIRECTIONAL_PCF5";
            }
        }
        EXPECT_TRUE(viewport);
        EXPECT_TRUE(keyword);
        draws.push_back(drawn);
    }
    // The overhead brick is outside the camera's view but lies between the light and the visible
    // slice, so its shadow can fall into view. Picking casters by what the camera sees would lose
    // it.
    EXPECT_EQ(draws.front(), 2) << "the near brick and the one over it";
    // The brick at z = 60 is 70 units ahead of the camera. The brick 400 units to the side counts
    // in neither this cascade nor the first.
    EXPECT_EQ(draws.back(), 1) << "the far brick";

    std::map<std::string, const Engine::RecordedOp*> globals;
    for (const Engine::RecordedOp* op : backend->OpsInPass("Shadows"))
    {
        // Later operations replace earlier ones of the same name, so the map ends up with the last
        // value each global was given.
        globals[op->name] = op;
    }
    ASSERT_TRUE(globals.count("_ShadowParams"));
    EXPECT_FLOAT_EQ(globals["_ShadowParams"]->uniforms.at(0).value.x, 0.4f);
    ASSERT_TRUE(globals.count("_ShadowMatrices"));
    EXPECT_EQ(globals["_ShadowMatrices"]->uniforms.at(0).value.x, 4.0f);
    ASSERT_TRUE(globals.count("_CascadeCount"));
    EXPECT_EQ(globals["_CascadeCount"]->uniforms.at(0).value.x, 4.0f);
    ASSERT_TRUE(globals.count("_ShadowMap"));
    EXPECT_EQ(globals["_ShadowMap"]->uniforms.at(0).texture, "Main_PersistentShadowMap");
    ASSERT_TRUE(globals.count("_ShadowAtlasSize"));
    EXPECT_FLOAT_EQ(globals["_ShadowAtlasSize"]->uniforms.at(0).value.x, 1024.0f);

    // A hard light draws with no filter keyword, whatever the settings say.
    sun->shadows = Engine::LightShadows::Hard;
    Frame();
    for (const Engine::RecordedOp& op : backend->ops())
    {
        // Finding the prefix at position 0 means that the pass name starts with it, so the
        // operations of all four cascades are covered.
        if (op.pass.rfind("Light0_Cascade_", 0) == 0)
        {
            EXPECT_NE(op.type, RenderCommandType::EnableKeyword) << op.name;
        }
    }
}

}  // namespace

namespace
{

// Adds helpers for transparent bricks and for reading draws and global textures by pass, on top of
// the cameras and lights of the looks tests.
class TransparentFrameTest : public LooksFrameTest
{
protected:
    Engine::GameObject* TransparentBrick(const std::string& name, int layer)
    {
        Engine::GameObject* brick = AddBrick(name, layer);
        // Moves the brick behind the opaque range of render queues. Changing the shared material
        // affects this one brick, since AddBrick makes a new material for each.
        brick->GetComponent<Engine::MeshRenderer>()->sharedMaterials()[0]->SetRenderQueue(3000);
        return brick;
    }
    std::vector<const Engine::RecordedOp*> Draws(const std::string& pass) const
    {
        std::vector<const Engine::RecordedOp*> draws;
        for (const Engine::RecordedOp* op : backend->OpsInPass(pass))
        {
            if (op->type == RenderCommandType::DrawRendererList)
            {
                draws.push_back(op);
            }
        }
        return draws;
    }
    std::string GlobalTexture(const std::string& pass, const std::string& name) const
    {
        std::string texture;
        for (const Engine::RecordedOp* op : backend->OpsInPass(pass))
        {
            if (op->type == RenderCommandType::SetGlobalTexture && op->name == name && !op->uniforms.empty())
            {
                // A later setting overwrites an earlier one, so the result is the last texture
                // bound under that name, or an empty string when there was none. For the two peels
                // this means that the texture seen is the one the second peel read.
                texture = op->uniforms[0].texture;
            }
        }
        return texture;
    }
};

TEST_F(TransparentFrameTest, TheNearestLayerAndTwoPeelsAreCompositedOverTheOpaqueColour)
{
    MainCamera();
    AddBrick("Opaque");
    TransparentBrick("Glass", RenderConstants::TRANSPARENT_LAYER().GetMask());
    TransparentBrick("Simple", RenderConstants::SIMPLE_TRANSPARENT_LAYER().GetMask());
    PersistentFrame();
    const std::string pass = "Transparent Pass (DP)";
    ASSERT_TRUE(Ran(pass));
    std::vector<std::string> tags;
    for (const Engine::RecordedOp* op : Draws(pass))
    {
        tags.push_back(op->shaderPassTag);
        // The simple transparent layer belongs to the opaque pass, whatever the masks say.
        EXPECT_EQ(op->layerMask & RenderConstants::SIMPLE_TRANSPARENT_LAYER().Bit(), 0u);
        // Each step draws just the Glass brick. The opaque brick and the simple transparent one
        // belong to other draws.
        EXPECT_EQ(op->drawCount, 1) << op->shaderPassTag;
    }
    // One step finds the nearest depth, one shades that nearest layer, and two peels follow, each
    // behind the layer before it. That makes three layers of colour, matching the three the
    // composite reads.
    EXPECT_EQ(tags, (std::vector<std::string>{"VEXO_TransparentDepthPass", "VEXO_TransparentFirstPass", "VEXO_TransparentPeelingPass",
                                              "VEXO_TransparentPeelingPass"}));
    // Each peel discards against the layer before it; the composite reads the three layers and
    // the opaque colour and writes the transparent result.
    EXPECT_EQ(GlobalTexture(pass, "_PrevDepthTex"), "Main_PersistentDPDepth1");
    EXPECT_EQ(GlobalTexture(pass, "_Layer2Tex"), "Main_PersistentDPColor2");
    EXPECT_EQ(GlobalTexture(pass, "_AlbedoTex"), "Main_PersistentColor");
    const Engine::RecordedOp* composite = BlitOf(pass);
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->name, "Hidden/KRP/OIT/DepthPeelingBlend");
    EXPECT_EQ(composite->colors[0].name, "Main_PersistentTransparentColor");
}

TEST_F(TransparentFrameTest, ACameraThatWantsNoTransparencyStillCompositesThreeBlackLayers)
{
    Looks* looks = MainCamera();
    looks->ShouldRenderTransparentOverride = TransparentOverride::DisableTransparency;
    looks->CameraType = KRPCameraType::EOPCamera;  // takes the pass anyway
    TransparentBrick("Glass", RenderConstants::TRANSPARENT_LAYER().GetMask());
    Frame();
    const std::string pass = "Transparent Pass (DP)";
    ASSERT_TRUE(Ran(pass));
    // Nothing is drawn although a glass brick is in view, so the composite cannot rely on layer
    // textures filled by this pass.
    EXPECT_TRUE(Draws(pass).empty());
    for (const char* layer : {"_Layer0Tex", "_Layer1Tex", "_Layer2Tex"})
    {
        // Searching for "lack" accepts both Black and black, so the check does not depend on the
        // spelling of the texture name.
        EXPECT_NE(GlobalTexture(pass, layer).find("lack"), std::string::npos) << layer << ": " << GlobalTexture(pass, layer);
    }
    // The composite still runs. It carries the opaque colour over into the transparent result,
    // which black layers leave as it is.
    EXPECT_NE(BlitOf(pass), nullptr);
}

TEST_F(TransparentFrameTest, TheTransparentDepthReachesLaterPassesWhileSilhouettingAndForTheGhostLayer)
{
    Looks* looks = MainCamera();
    AddBrick("Opaque");
    TransparentBrick("Glass", RenderConstants::TRANSPARENT_LAYER().GetMask());
    PersistentFrame();
    // Without silhouettes the transparent depth is its own; with them the silhouette pass sees
    // the persistent depth the main passes drew into.
    looks->silhouette = true;
    // The persistent textures were made above, so one frame is enough to see the effect of the
    // changed flag.
    Frame();
    const Engine::RecordedOp* silhouette = BlitOf("Silhouette");
    ASSERT_NE(silhouette, nullptr);
    EXPECT_EQ(Uniform(*silhouette, "_MainDepth")->texture, "Main_PersistentMainDepth");

    // Ghosting: the main pass keeps the main scene with its transparent bricks in the persistent
    // colour, and the ghosting variant draws the ghost transparent depth into the ghost depth.
    looks->silhouette = false;
    looks->ghost = true;
    TransparentBrick("GhostGlass", RenderConstants::GHOST_TRANSPARENT_LAYER().GetMask());
    Frame();
    ASSERT_TRUE(Ran("(GHOST) Transparent Pass (DP)"));
    bool kept = false;
    for (const Engine::RecordedOp* op : backend->OpsInPass("Transparent Pass (DP)"))
    {
        // Looks for the copy of the finished transparent composite back into the persistent
        // colour. Without it the ghost blend, which reads that colour as the main scene, would
        // show the scene without its transparent bricks.
        kept |= op->type == RenderCommandType::Blit && !op->colors.empty() && op->colors[0].name == "Main_PersistentColor" &&
                op->source.name == "Main_PersistentTransparentColor";
    }
    EXPECT_TRUE(kept);
    bool ghostDepthDrawn = false;
    for (const Engine::RecordedOp* op : backend->OpsInPass("(GHOST) Transparent Pass (DP)"))
    {
        // The ghost variant has to bind the ghost layer's own depth, since the blend later reads
        // that texture as _GhostDepth to place the ghost against the main scene.
        if (op->type == RenderCommandType::SetRenderTarget && op->depth.name == "Main_GhostDepth")
        {
            ghostDepthDrawn = true;
        }
    }
    EXPECT_TRUE(ghostDepthDrawn);
    const Engine::RecordedOp* blend = BlitOf("(Ghost) Blend");
    ASSERT_NE(blend, nullptr);
    // The blend takes the colour that the main transparent pass copied back, so that pass has to
    // run before it.
    EXPECT_EQ(blend->source.name, "Main_PersistentColor");
    EXPECT_EQ(Uniform(*blend, "_GhostTex")->texture, "Main_PersistentGhostColor");
}

}  // namespace
