// The screen-effect passes on the recording backend: ambient occlusion, bloom, tone mapping and
// upscaling: their gates by tier and camera, targets and sizes, and the uniform vectors they pass.
#include <gtest/gtest.h>

#include <map>

#include <algorithm>
#include <cmath>

#include "engine/scene/device/Screen.h"
#include "modelsdk/Rendering/Pipeline/Passes/BloomRenderPass.h"
#include "modelsdk/Rendering/Pipeline/Passes/SSAOPass.h"
#include "modelsdk/Rendering/Pipeline/Passes/TonemappingPass.h"
#include "PipelineTestSupport.h"

namespace
{
using namespace VEXO::ModelSDK;
using namespace PipelineTest;
using Engine::RenderCommandType;

// Shared fixture for the frame-level tests: a test sets the tier through `quality`, adds cameras
// and bricks, calls Frame() and then reads what `backend` recorded. The helpers turn that
// recording into pass names, blits and uniform values.
class EffectPassTest : public PipelineFixture
{
protected:
    void SetUp() override
    {
        PipelineFixture::SetUp();
        // The device capabilities are static state, so they are reset on both sides of a test; a
        // flag switched off in one test would otherwise change the gates in the next.
        Engine::SystemInfo::Reset();
    }
    void TearDown() override
    {
        Engine::SystemInfo::Reset();
        PipelineFixture::TearDown();
    }
    bool Ran(const std::string& pass) const
    {
        const auto order = PassOrder();
        return std::find(order.begin(), order.end(), pass) != order.end();
    }
    /// The blits of a pass in order.
    std::vector<const Engine::RecordedOp*> Blits(const std::string& pass) const
    {
        std::vector<const Engine::RecordedOp*> blits;
        for (const Engine::RecordedOp* op : backend->OpsInPass(pass))
        {
            if (op->type == RenderCommandType::Blit)
            {
                blits.push_back(op);
            }
        }
        return blits;
    }
    // Gives the first uniform of that name, or null. The pointer refers into the recorded
    // operation and is valid only as long as that operation is.
    static const Engine::RecordedUniform* Uniform(const Engine::RecordedOp& op, const std::string& name)
    {
        for (const auto& u : op.uniforms)
        {
            if (u.name == name)
            {
                return &u;
            }
        }
        return nullptr;
    }
    static Engine::Vector4 VectorOf(const Engine::RecordedOp& op, const std::string& name)
    {
        const auto* u = Uniform(op, name);
        // A missing uniform is reported with its name and the operation's, and a default vector is
        // returned, so the caller's comparison goes on without dereferencing null.
        EXPECT_NE(u, nullptr) << name << " on " << op.name;
        return u != nullptr ? u->value : Engine::Vector4{};
    }
};

// The w component gets a wider tolerance because the bloom threshold puts 25000 there, where
// neighbouring floats are already about 0.002 apart; 1e-5 would demand an exact match.
void ExpectVector(const Engine::Vector4& actual, const Engine::Vector4& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
    EXPECT_NEAR(actual.w, expected.w, 1e-2f);
}

// One scene is rendered once per tier, so the tier is the only thing that changes between rows. In
// every row exactly one of the two effects runs.
TEST_F(EffectPassTest, OcclusionRunsOnlyOnTheLowTiersAndBloomFromMedium)
{
    KRPCamera* krp = AddCamera("Main", KRPCameraType::MainSceneCameraSimple);
    AddBrick("Brick");
    struct Row
    {
        PipelineQualityTier tier;
        bool occlusion;
        bool bloom;
    };
    const Row rows[] = {
        {PipelineQualityTier::None, true, false},   {PipelineQualityTier::Unsupported, true, false},
        {PipelineQualityTier::Low, true, false},    {PipelineQualityTier::Medium, false, true},
        {PipelineQualityTier::High, false, true},   {PipelineQualityTier::Ultra, false, true},
    };
    for (const Row& row : rows)
    {
        // Adds the tier's number to a failure message, as the expectations below are the same
        // lines for each row.
        SCOPED_TRACE(static_cast<int>(row.tier));
        quality->tier = row.tier;
        Frame();
        EXPECT_EQ(Ran("AO Pass"), row.occlusion);
        EXPECT_EQ(Ran("Bloom"), row.bloom);
    }
    // A camera without glow, an orthographic camera and a device without float targets.
    quality->tier = PipelineQualityTier::High;
    // High lets bloom through in the table above, so the zero intensity alone must be what stops
    // it.
    krp->BloomIntensity = 0.0f;
    Frame();
    EXPECT_FALSE(Ran("Bloom"));
    quality->tier = PipelineQualityTier::Low;
    // Low runs occlusion with the perspective camera above, which leaves the projection as the
    // only reason for the pass to drop out.
    krp->GetComponent<Engine::Camera>()->orthographic = true;
    Frame();
    EXPECT_FALSE(Ran("AO Pass"));
}

// Calls the gate directly, without rendering a frame, so that strength and device support can be
// varied one at a time on a chosen pass object.
TEST_F(EffectPassTest, OcclusionStrengthThresholdAndTheCachedDeviceAnswer)
{
    PipelineSettings settings;
    auto* object = Engine::GameObject::Create("Cam");
    auto* camera = object->AddComponent<Engine::Camera>();
    quality->tier = PipelineQualityTier::Low;
    SSAOPass pass;
    // Exactly 0.001 still counts as off and 0.0011 as on, so the strength has to be strictly above
    // the threshold.
    settings.SSAOParameters.Strength = 0.001f;
    EXPECT_FALSE(pass.IsEnabledAndSupported(*camera, nullptr, settings, nullptr, false));
    settings.SSAOParameters.Strength = 0.0011f;
    // A true result means the pass has already taken the device's answer, so this query has to
    // come before the flag is switched off below.
    EXPECT_TRUE(pass.IsEnabledAndSupported(*camera, nullptr, settings, nullptr, false));
    // The device is asked once: a later change of its answer does not count for this pass...
    Engine::SystemInfo::supportsRFloatTextures = false;
    EXPECT_TRUE(pass.IsEnabledAndSupported(*camera, nullptr, settings, nullptr, false));
    // ...but a new pass asks it.
    SSAOPass fresh;
    EXPECT_FALSE(fresh.IsEnabledAndSupported(*camera, nullptr, settings, nullptr, false));
}

// Odd screen sizes are used on purpose: 1001 x 601 shows the rounding of the half-size buffers,
// which an even size would hide.
TEST_F(EffectPassTest, OcclusionWorksAtHalfSizeWithTheSetUniforms)
{
    Engine::Screen::SetResolution(1001, 601);
    quality->tier = PipelineQualityTier::Low;
    // Without see-through bricks to composite, the final pass presents the occluded colour itself.
    AddCamera("Main", KRPCameraType::MainSceneCameraSimple)->ShouldRenderTransparentOverride =
        TransparentOverride::DisableTransparency;
    AddBrick("Brick");
    Frame();
    const auto blits = Blits("AO Pass");
    // Fatal on a mismatch, because the loop below indexes the five-entry arrays by blit number.
    ASSERT_EQ(blits.size(), 5u);
    const char* shaders[] = {SSAOPass::DownsampleDepthShader, SSAOPass::ComputeAOShader, SSAOPass::BlurShader, SSAOPass::BlurShader,
                             SSAOPass::UpsampleShader};
    // The two half-size buffers take turns: depth goes into the blur target, occlusion into the
    // other, the horizontal blur writes back to the first and the vertical one to the second. The
    // last step enlarges into a separate full-size result.
    const char* targets[] = {"Main_BlurTarget", "Main_InitialAO", "Main_BlurTarget", "Main_InitialAO", "Main_AOResult"};
    for (std::size_t i = 0; i < blits.size(); ++i)
    {
        EXPECT_EQ(blits[i]->name, shaders[i]);
        ASSERT_EQ(blits[i]->colors.size(), 1u);
        EXPECT_EQ(blits[i]->colors[0].name, targets[i]);
    }
    // An odd width halves rounding down; the intermediate buffers hold one float channel.
    EXPECT_EQ(blits[0]->colors[0].width, 500);
    EXPECT_EQ(blits[0]->colors[0].height, 300);
    EXPECT_EQ(blits[0]->colors[0].format, Engine::GraphicsFormat::R32_SFloat);
    EXPECT_EQ(blits[4]->colors[0].width, 1001);
    const float w = 1001.0f, h = 601.0f;
    ExpectVector(VectorOf(*blits[0], "_TexelSize"), {1.0f / w, 1.0f / h, 0.0f, 0.0f});
    // The occlusion step runs at half size, so its texel is twice as large: 2 / 1001 is about
    // 0.0020, against 0.0010 for the depth step before it.
    ExpectVector(VectorOf(*blits[1], "_TexelSize"), {2.0f / w, 2.0f / h, 0.0f, 0.0f});
    const SSAOParameters defaults;
    EXPECT_FLOAT_EQ(VectorOf(*blits[1], "_SSAOFactor").x, defaults.Strength);
    EXPECT_FLOAT_EQ(VectorOf(*blits[1], "_SSAODepthFalloff").x, defaults.DepthFalloff);
    // One blur runs along x and the next along y, each with half the blur factor measured in
    // half-size texels. A swapped pair would put the offset in the wrong component.
    ExpectVector(VectorOf(*blits[2], "_BlurOffset"), {defaults.BlurFactor * 0.5f / (w * 0.5f), 0.0f, 0.0f, 0.0f});
    ExpectVector(VectorOf(*blits[3], "_BlurOffset"), {0.0f, defaults.BlurFactor * 0.5f / (h * 0.5f), 0.0f, 0.0f});
    ExpectVector(VectorOf(*blits[4], "_TargetResolution"), {w, h, 0.0f, 0.0f});
    // The final pass presents the occluded colour.
    const auto final = Blits("Final Pass");
    ASSERT_FALSE(final.empty());
    EXPECT_EQ(final[0]->source.name, "Main_AOResult");
}

// Checks the threshold formula on its own first and then the same numbers through a rendered
// frame, so a failure shows whether the arithmetic or the passing of the uniforms is at fault.
TEST_F(EffectPassTest, BloomThresholdVectorAndBlurOffsets)
{
    // A knee of 0: (t, -t, 0, 0.25 / 0.00001).
    const Engine::Vector4 v = BloomRenderPass::ThresholdVector(0.5f, 0.0f);
    // The sRGB-to-linear curve for 0.5, about 0.214. The expected vectors fit (t, k - t, 2k, 0.25
    // / (k + 0.00001)) with k = t times the knee, the small constant keeping a zero knee from
    // dividing by zero.
    const float t = std::pow((0.5f + 0.055f) / 1.055f, 2.4f);
    ExpectVector(v, {t, -t, 0.0f, 25000.0f});
    // Gamma 1 stays 1 in linear space; a knee of 0.5 gives k = t / 2.
    ExpectVector(BloomRenderPass::ThresholdVector(1.0f, 0.5f), {1.0f, -0.5f, 1.0f, 0.25f / 0.50001f});

    Engine::Screen::SetResolution(801, 601);
    quality->tier = PipelineQualityTier::Medium;
    KRPCamera* krp = AddCamera("Main", KRPCameraType::MainSceneCameraSimple);
    // The same threshold and knee as in the direct call above, so the first blit must carry the
    // vector already computed there.
    krp->BloomTreshold = 0.5f;
    krp->BloomTresholdKnee = 0.0f;
    krp->BloomBlurFactor = 3.0f;
    krp->BloomIntensity = 1.5f;
    AddBrick("Brick");
    Frame();
    const auto blits = Blits("Bloom");
    // Four steps are expected: the threshold at half size, a horizontal blur, a vertical blur and
    // the full-size combination that applies the intensity.
    ASSERT_EQ(blits.size(), 4u);
    EXPECT_EQ(blits[0]->colors[0].name, "Main_BloomBlur1");
    EXPECT_EQ(blits[0]->colors[0].width, 400);
    EXPECT_EQ(blits[0]->colors[0].height, 300);
    ExpectVector(VectorOf(*blits[0], "_BloomThreshold"), {t, -t, 0.0f, 25000.0f});
    // Texel sizes are of the full resolution even where the step works at half size.
    ExpectVector(VectorOf(*blits[0], "_TexelSize"), {1.0f / 801.0f, 1.0f / 601.0f, 0.0f, 0.0f});
    // 0.5 x 3 / 801 is about 0.0019; dividing by the half width of 400 would give twice that and
    // fail.
    ExpectVector(VectorOf(*blits[1], "_BlurOffset"), {0.5f * 3.0f / 801.0f, 0.0f, 0.0f, 0.0f});
    ExpectVector(VectorOf(*blits[2], "_BlurOffset"), {0.0f, 0.5f * 3.0f / 601.0f, 0.0f, 0.0f});
    EXPECT_EQ(blits[3]->colors[0].name, "Main_BloomResult");
    EXPECT_EQ(blits[3]->colors[0].width, 801);
    EXPECT_FLOAT_EQ(VectorOf(*blits[3], "_Intensity").x, 1.5f);
}

TEST_F(EffectPassTest, TinyFramesNeverGetEmptyEffectTargets)
{
    EXPECT_EQ(HalfResolution({1, 1}), Resolution(1, 1));
    // 3 halves to 1, and a height of 0 is raised to 1, so neither dimension can reach zero.
    EXPECT_EQ(HalfResolution({3, 0}), Resolution(1, 1));
    EXPECT_EQ(HalfResolution({1921, 1080}), Resolution(960, 540));
    // Low brings in occlusion and Ultra bloom, so the two tiers together cover the half-size
    // targets of both effects.
    for (PipelineQualityTier tier : {PipelineQualityTier::Low, PipelineQualityTier::Ultra})
    {
        quality->tier = tier;
        Engine::Screen::SetResolution(1, 1);
        AddCamera("Tiny", KRPCameraType::MainSceneCameraSimple);
        AddBrick("Brick");
        Frame();
        int effectOps = 0;
        for (const Engine::RecordedOp& op : backend->ops())
        {
            for (const auto& target : op.colors)
            {
                EXPECT_GE(target.width, 1) << target.name;
                EXPECT_GE(target.height, 1) << target.name;
            }
            // The conditional applies to the whole "or" expression, so an operation of either pass
            // counts once.
            effectOps += op.pass == "AO Pass" || op.pass == "Bloom" ? 1 : 0;
        }
        // Without this the size checks could succeed on a frame in which neither effect ran.
        EXPECT_GT(effectOps, 0);
    }
}

// Covers the pass in a rendered frame first and then calls the curve selection directly, with
// stand-alone pass data, for each mode value.
TEST_F(EffectPassTest, ToneCurvesFollowTheModeReadWhenTheGraphRuns)
{
    KRPCamera* krp = AddCamera("Main", KRPCameraType::MainSceneCameraSimple);
    AddBrick("Brick");
    Frame();
    // The camera's initial mode leaves the pass out of the frame altogether; choosing a curve
    // brings it in on the next one.
    EXPECT_FALSE(Ran("Tonemapping Pass"));
    krp->tonemapping.mode = TonemappingMode::Uchimura;
    Frame();
    auto blits = Blits("Tonemapping Pass");
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0]->name, "Hidden/KRP/Tonemapping/Uchimura");
    EXPECT_EQ(blits[0]->colors[0].name, "Main_TonemappingResult");

    // Every mode picks its own curve; None, an unnamed value and no camera copy.
    Effects::Tonemapping::TonemappingPassData data;
    for (std::size_t i = 0; i < data.curves.size(); ++i)
    {
        // Made-up addresses serve as distinct markers to compare and must not be dereferenced.
        // Starting at 1 keeps the first from being null, which is the result expected when no
        // curve applies.
        data.curves[i] = reinterpret_cast<const Engine::Material*>(i + 1);
    }
    KRPCamera camera;
    data.krpCamera = &camera;
    for (int mode = 1; mode <= 8; ++mode)
    {
        camera.tonemapping.mode = static_cast<TonemappingMode>(mode);
        // Modes count from 1 and curves from 0, so mode 1 takes curves[0] and mode 8 takes
        // curves[7]. Reordering either side breaks the pairing.
        EXPECT_EQ(Effects::Tonemapping::TonemappingPass::CurveFor(data), data.curves[static_cast<std::size_t>(mode - 1)]);
    }
    // 0 is None, while 9 and -1 lie just outside the range of curves on either side; none of them
    // may index the array.
    for (int mode : {0, 9, -1})
    {
        camera.tonemapping.mode = static_cast<TonemappingMode>(mode);
        EXPECT_EQ(Effects::Tonemapping::TonemappingPass::CurveFor(data), nullptr);
    }
    data.krpCamera = nullptr;
    EXPECT_EQ(Effects::Tonemapping::TonemappingPass::CurveFor(data), nullptr);
}

// Uses no fixture and records into its own command buffers, so it has to reset the static device
// capabilities itself at the start and the end.
TEST(UpscalingPass, GroupCountsKernelsAndTheCopyAtScaleOne)
{
    using Effects::Upscaling::UpscalingPass;
    // One group covers 16 x 16 pixels and partial groups round up: 1921 / 16 is about 120.06 and
    // gives 121, 1080 / 16 is 67.5 and gives 68.
    EXPECT_EQ(UpscalingPass::GroupCounts({1921, 1080}), std::make_pair(121, 68));
    EXPECT_EQ(UpscalingPass::GroupCounts({16, 16}), std::make_pair(1, 1));
    EXPECT_EQ(UpscalingPass::GroupCounts({1, 17}), std::make_pair(1, 2));

    Engine::SystemInfo::Reset();
    KRPCamera camera;
    camera.upscaling->mode = UpscalingMode::ImageScaling;
    Effects::Upscaling::UpscalingPassData data;
    struct Row
    {
        UpscalingImageScalingMode mode;
        const char* kernel;
        bool sourceSize;
    };
    // The value 7 names no filter and is expected to fall back to the nearest kernel. Only Lanczos
    // is expected to receive the source size.
    const Row rows[] = {
        {UpscalingImageScalingMode::Nearest, "ResizeNearest", false},
        {UpscalingImageScalingMode::Bilinear, "ResizeBilinear", false},
        {UpscalingImageScalingMode::Lanczos, "ResizeLanczos", true},
        {static_cast<UpscalingImageScalingMode>(7), "ResizeNearest", false},
    };
    const int srcWidth = Engine::Shader::PropertyToID("_SrcWidth");
    const int dstWidth = Engine::Shader::PropertyToID("_DstWidth");
    const int dstHeight = Engine::Shader::PropertyToID("_DstHeight");
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.kernel);
        // Set again in each round, because the copy check at the end of the loop body leaves the
        // scale at 1.
        camera.rendering.renderScale = 0.5f;
        camera.upscaling->imageScalingMode = row.mode;
        Engine::CommandBuffer cmd;
        UpscalingPass::DoImageUpscaling(camera, cmd, data, {961, 540}, {1921, 1080});
        ASSERT_EQ(cmd.size(), 1u);
        const Engine::RenderCommand& c = cmd.commands()[0];
        ASSERT_EQ(c.type, RenderCommandType::DispatchCompute);
        EXPECT_EQ(c.name, "ImageScaling");
        EXPECT_EQ(c.name2, row.kernel);
        // Counted from the destination of 1921 x 1080; the source of 961 x 540 would give only 61
        // x 34 groups.
        EXPECT_EQ(c.groups, (std::array<int, 3>{121, 68, 1}));
        bool hasSource = false;
        // Properties of all commands lie in one shared list, and the start and count select those
        // belonging to this dispatch.
        for (const auto& value : cmd.properties().subspan(c.propertyStart, c.propertyCount))
        {
            hasSource = hasSource || value.nameId == srcWidth;
            if (value.nameId == dstWidth)
            {
                EXPECT_EQ(value.floatValue, 1921.0f);
            }
            if (value.nameId == dstHeight)
            {
                EXPECT_EQ(value.floatValue, 1080.0f);
            }
        }
        EXPECT_EQ(hasSource, row.sourceSize);
        // At a render scale of exactly 1 the pass copies.
        camera.rendering.renderScale = 1.0f;
        Engine::CommandBuffer copy;
        UpscalingPass::DoImageUpscaling(camera, copy, data, {961, 540}, {1921, 1080});
        ASSERT_EQ(copy.size(), 1u);
        EXPECT_EQ(copy.commands()[0].type, RenderCommandType::Blit);
        // A blit without a material is the plain copy; the fallback further down is also a blit
        // but carries one, and that is how the two are told apart.
        EXPECT_EQ(copy.commands()[0].material, nullptr);
    }
    // Without compute shaders the same filter is drawn.
    Engine::SystemInfo::graphicsShaderLevel = 35;
    // The loop left the scale at 1, which would take the copy path instead of the drawn filter.
    camera.rendering.renderScale = 0.5f;
    Engine::CommandBuffer fallback;
    UpscalingPass::DoImageUpscaling(camera, fallback, data, {961, 540}, {1921, 1080});
    ASSERT_EQ(fallback.size(), 1u);
    EXPECT_EQ(fallback.commands()[0].type, RenderCommandType::Blit);
    EXPECT_NE(fallback.commands()[0].material, nullptr);
    Engine::SystemInfo::Reset();
}

// The gate turns the pass off only for None or when the camera has no upscaling settings. Any
// other value lets it run, and one that names no method then ends in a single copy.
TEST_F(EffectPassTest, UpscalingGateTakesUnnamedModesAndCopiesThem)
{
    KRPCamera* krp = AddCamera("Main", KRPCameraType::MainSceneCameraSimple);
    AddBrick("Brick");
    krp->upscaling->mode = static_cast<UpscalingMode>(0);
    Frame();
    auto blits = Blits("Upscaling Pass");
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0]->name, "");
    EXPECT_EQ(blits[0]->colors[0].name, "Main_UpscalingResult");
    // Shows that the unnamed mode did not reach the compute path, so the one blit above is all the
    // pass did.
    EXPECT_TRUE(backend->OpsOfType(RenderCommandType::DispatchCompute).empty());
    krp->upscaling->mode = UpscalingMode::None;
    Frame();
    EXPECT_FALSE(Ran("Upscaling Pass"));
    // Now the settings object itself is gone, so the gate has to test for it before reading the
    // mode.
    krp->upscaling.reset();
    Frame();
    EXPECT_FALSE(Ran("Upscaling Pass"));
}

// At a render scale below 1 the scene is drawn small and presented at the screen's size: the
// upscaling pass resizes from the render size to the screen's and the final pass copies that
// one to the screen; without upscaling the final copy itself enlarges.
TEST_F(EffectPassTest, AReducedRenderScaleIsPresentedAtTheScreensSizeThroughTheUpscalingPass)
{
    // The test sets no resolution of its own: the numbers below rest on the fixture's screen being
    // 1001 x 1001 and have to change with it.
    KRPCamera* krp = AddCamera("Main", KRPCameraType::MainSceneCameraSimple);
    krp->BloomIntensity = 0.0f;
    AddBrick("Brick");
    krp->rendering.renderScale = 0.5f;
    krp->upscaling->mode = UpscalingMode::ImageScaling;
    // Lanczos is chosen because it is the filter that receives the source size, which is read
    // below to confirm the render size.
    krp->upscaling->imageScalingMode = UpscalingImageScalingMode::Lanczos;
    Frame();
    const auto dispatches = backend->OpsOfType(RenderCommandType::DispatchCompute);
    ASSERT_EQ(dispatches.size(), 1u);
    std::map<std::string, float> values;
    for (const Engine::RecordedUniform& u : dispatches[0]->uniforms)
    {
        // Only x is kept, since the values compared below are scalars. A missing name reads as 0
        // from the map and so fails its comparison.
        values[u.name] = u.value.x;
    }
    EXPECT_EQ(values["_SrcWidth"], 500.0f);  // 1001 x 0.5 rounded half to even
    EXPECT_EQ(values["_DstWidth"], 1001.0f);
    EXPECT_EQ(values["_DstHeight"], 1001.0f);
    // 1001 / 16 is about 62.6, rounded up to 63 groups.
    EXPECT_EQ(dispatches[0]->groups[0], 63);
    const auto opaque = backend->OpsInPass("Opaque Pass");
    bool smallTarget = false;
    for (const Engine::RecordedOp* op : opaque)
    {
        // Looks for any colour target of width 500 set in the opaque pass, so other target changes
        // in the same pass do not matter.
        smallTarget = smallTarget || (op->type == RenderCommandType::SetRenderTarget && !op->colors.empty() &&
                                      op->colors[0].width == 500);
    }
    EXPECT_TRUE(smallTarget) << "the scene is drawn at the render size";
    auto finals = Blits("Final Pass");
    ASSERT_FALSE(finals.empty());
    // The last blit of the pass is the one that reaches the screen, so earlier blits in it are
    // left out of account. Its source already has the full width, which makes it a copy of equal
    // size.
    EXPECT_EQ(finals.back()->source.name, "Main_UpscalingResult");
    EXPECT_EQ(finals.back()->source.width, 1001);
    EXPECT_EQ(finals.back()->colors[0].name, "<backbuffer>");
    EXPECT_EQ(finals.back()->colors[0].width, 1001);

    // The render scale stays at 0.5, so with the upscaling pass gone the last blit has to stretch
    // 500 to 1001 by itself.
    krp->upscaling->mode = UpscalingMode::None;
    Frame();
    finals = Blits("Final Pass");
    ASSERT_FALSE(finals.empty());
    EXPECT_EQ(finals.back()->source.width, 500);
    EXPECT_EQ(finals.back()->colors[0].width, 1001);
}

}  // namespace
