// The frame loop on the recording backend: render sizes, pass lists and order, gates and keyword
// toggles, target names and sizes, the reuse sequence, cameras that cannot be drawn, lights.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "PipelineTestSupport.h"
#include "engine/core/Debug.h"
#include "engine/render/Light.h"
#include "engine/scene/Layers.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Graphic.h"
#include "modelsdk/Rendering/Pipeline/LightingUtils.h"
#include "modelsdk/Rendering/Pipeline/RenderPass.h"
#include "testing/EngineLogCapture.h"

namespace
{
using namespace VEXO::ModelSDK;
using namespace PipelineTest;
using Engine::RenderCommandType;

// Runs frames on a backend that records operations instead of drawing them. The tests set up
// cameras and bricks, call Frame() and then read the recording: PassOrder for which passes ran,
// the helpers below for what they drew into. The expectations concern the latest frame, not a sum
// of all frames.
class FrameTest : public PipelineFixture
{
protected:
    // The targets each recorded operation of a pass drew into, as "name WxH".
    std::vector<std::string> TargetsOf(const std::string& pass) const
    {
        std::vector<std::string> targets;
        for (const Engine::RecordedOp* op : backend->OpsInPass(pass))
        {
            // Only these two operations name targets that matter here; draws go into whatever was
            // bound before them.
            if (op->type != RenderCommandType::SetRenderTarget && op->type != RenderCommandType::Blit)
            {
                continue;
            }
            for (const auto& target : op->colors)
            {
                const std::string text = target.name + " " + std::to_string(target.width) + "x" + std::to_string(target.height);
                // A target bound several times in one pass is listed once, so tests need not know
                // how often a pass binds it.
                if (std::find(targets.begin(), targets.end(), text) == targets.end())
                {
                    targets.push_back(text);
                }
            }
            // An empty name means that the operation had no depth target.
            if (!op->depth.name.empty())
            {
                const std::string text = op->depth.name + " " + std::to_string(op->depth.width) + "x" + std::to_string(op->depth.height);
                if (std::find(targets.begin(), targets.end(), text) == targets.end())
                {
                    targets.push_back(text);
                }
            }
        }
        // Sorted so that an expected list does not depend on the order of binding. "<" comes
        // before the letters, which is why "<backbuffer>" stands first in the expected lists.
        std::sort(targets.begin(), targets.end());
        return targets;
    }
    // For tests that care about one target and leave open what else the pass draws into.
    bool HasTarget(const std::string& pass, const std::string& target) const
    {
        const auto targets = TargetsOf(pass);
        return std::find(targets.begin(), targets.end(), target) != targets.end();
    }
};

TEST_F(FrameTest, RenderSizesFollowTheTierFactorTheCameraScaleAndTheTargetTexture)
{
    struct Case
    {
        const char* what;
        int screen;
        float factor;
        float cameraScale;
        bool reduces;
        int expected;
    };
    // In numbers: 1001 * 0.5 = 500.5 goes to 500 and 1003 * 0.5 = 501.5 to 502. The smaller of
    // tier factor and camera scale wins, not their product: 0.75 and 0.8 give 750, not 600. 3 *
    // 0.01 = 0.03 would round to nothing and is raised to 1.
    const Case cases[] = {
        {"half of 1001 rounds to even", 1001, 0.5f, 1.0f, true, 500},
        {"half of 1003 rounds to even", 1003, 0.5f, 1.0f, true, 502},
        {"the tier's factor is smaller than the camera's scale", 1000, 0.75f, 0.8f, true, 750},
        {"the camera's scale is smaller", 1000, 0.75f, 0.5f, true, 500},
        {"no reduction: only the camera's scale", 1000, 0.5f, 0.8f, false, 800},
        {"a tiny factor still leaves a pixel", 3, 0.01f, 1.0f, true, 1},
    };
    // A camera that opts out of the tier's factor. Its own render scale still applies, hence 800
    // and not 500 in the table.
    struct NoReduction final : KRPCamera
    {
        bool SupportsResolutionReduction() override { return false; }
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A square screen lets one expected number check both axes.
        Engine::Screen::SetResolution(c.screen, c.screen);
        quality->factor = c.factor;
        auto* object = Engine::GameObject::Create("Sized");
        auto* camera = object->AddComponent<Engine::Camera>();
        KRPCamera* krp = c.reduces ? object->AddComponent<KRPCamera>() : object->AddComponent<NoReduction>();
        krp->rendering.renderScale = c.cameraScale;
        EXPECT_EQ(VexoRenderPipeline::RenderResolution(*camera, krp), Resolution(c.expected, c.expected));
        Engine::DestroyImmediate(object);
    }
    // A target texture gives its own size whatever the tier and the scale.
    auto* object = Engine::GameObject::Create("Targeted");
    auto* camera = object->AddComponent<Engine::Camera>();
    auto* krp = object->AddComponent<KRPCamera>();
    // Would make 150 x 100 of the target if it were applied.
    krp->rendering.renderScale = 0.5f;
    camera->targetTexture = std::make_shared<Engine::RenderTexture>(300, 200);
    EXPECT_EQ(VexoRenderPipeline::RenderResolution(*camera, krp), Resolution(300, 200));
}

// Merge lays one pass's results over those gathered so far. A handle replaces the earlier one only
// when it is valid; resolutions and the ghosting flag stay as the accumulated data has them.
TEST(TransientRenderPassData, MergeTakesOnlyValidTexturesAndKeepsTheResolutions)
{
    auto handle = [](int index) { Engine::TextureHandle h; h.index = index; return h; };
    TransientRenderPassData accumulated;
    accumulated.PresentationResolution = {100, 50};
    accumulated.RenderResolution = {50, 25};
    accumulated.ResultColorBuffer = handle(1);
    accumulated.ResultDepthBuffer = handle(2);
    accumulated.ResultAuxiliaryBuffer = handle(3);

    TransientRenderPassData upscaled;
    // Only colour and shadow map are set here. Depth and the auxiliary buffer stay invalid, so
    // handles 2 and 3 have to survive the merge.
    upscaled.ResultColorBuffer = handle(7);
    upscaled.ResultShadowMap = handle(9);
    // These differ from the accumulated values on purpose, so that a merge which copied them would
    // be caught.
    upscaled.RenderResolution = {100, 50};
    upscaled.PresentationResolution = {1, 1};
    upscaled.GhostingEnabled = false;
    accumulated.Merge(upscaled);

    EXPECT_EQ(accumulated.ResultColorBuffer, handle(7));
    EXPECT_EQ(accumulated.ResultDepthBuffer, handle(2));
    EXPECT_EQ(accumulated.ResultAuxiliaryBuffer, handle(3));
    EXPECT_EQ(accumulated.ResultShadowMap, handle(9));
    // Invalid on both sides, so it stays invalid.
    EXPECT_FALSE(accumulated.ResultAuxiliaryColorBuffer.IsValid());
    EXPECT_EQ(accumulated.RenderResolution, Resolution(50, 25));
    EXPECT_EQ(accumulated.PresentationResolution, Resolution(100, 50));
    EXPECT_TRUE(accumulated.GhostingEnabled);
}

TEST(RenderPassGates, EachKindTakesPartOnlyUnderItsConditions)
{
    struct Ghosting final : KRPCamera
    {
        bool ghost = false;
        bool silhouette = false;
        bool IsCurrentlyGhosting() override { return ghost; }
        bool IsCurrentlySilhouetting() override { return silhouette; }
    };
    // Holds everything a gate reads. The camera and settings live in the struct itself, and the
    // inputs point at them.
    struct Frame
    {
        Ghosting camera;
        PipelineSettings settings;
        RenderPassGateInputs in;
    };
    using Tweak = std::function<void(Frame&)>;
    // A high-tier frame with persistent data and a camera that neither ghosts nor silhouettes.
    auto gate = [](RenderPassType type, const Tweak& tweak)
    {
        Frame frame;
        // The pointers lead into this local frame, which is not copied or moved before the gate
        // has been asked.
        frame.in.krpCamera = &frame.camera;
        frame.in.settings = &frame.settings;
        frame.in.isUsingPersistentData = true;
        frame.in.tier = PipelineQualityTier::High;
        // An empty tweak asks for the default answer.
        if (tweak)
        {
            tweak(frame);
        }
        return RenderPassGate(type, frame.in);
    };
    struct Row
    {
        RenderPassType type;
        bool byDefault;
        Tweak flip;  // a change that turns the default answer over
    };
    // Each row first checks the default and then that a single change turns it over. Ghost
    // occlusion needs two changes at once, the low tier and a ghosting camera. Opaque and final
    // have no such change and are checked on a bare frame further down.
    const Row rows[] = {
        {RenderPassType::Opaque, true, nullptr},
        {RenderPassType::Final, true, nullptr},
        {RenderPassType::GhostingGeometry, false, [](Frame& f) { f.camera.ghost = true; }},
        {RenderPassType::GhostingTransparent, false, [](Frame& f) { f.camera.ghost = true; }},
        {RenderPassType::GhostingBlend, false, [](Frame& f) { f.camera.ghost = true; }},
        {RenderPassType::AmbientOcclusion, false, [](Frame& f) { f.in.tier = PipelineQualityTier::Low; }},
        {RenderPassType::GhostingAmbientOcclusion, false, [](Frame& f) { f.in.tier = PipelineQualityTier::Low; f.camera.ghost = true; }},
        {RenderPassType::SilhouetteGeometry, false, [](Frame& f) { f.camera.silhouette = true; }},
        {RenderPassType::Shadows, false, [](Frame& f) { f.camera.ShadowStrength = 0.5f; }},
        {RenderPassType::Bloom, true, [](Frame& f) { f.in.tier = PipelineQualityTier::Low; }},
        {RenderPassType::Tonemapping, false, [](Frame& f) { f.camera.tonemapping.mode = TonemappingMode::ACES; }},
        {RenderPassType::Upscaling, false, [](Frame& f) { f.camera.upscaling->mode = UpscalingMode::ImageScaling; }},
        {RenderPassType::Transparent, true, [](Frame& f) { f.settings.TransparencyRenderingMode = TransparencyRenderingMode::Simple; }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(ToString(row.type));
        EXPECT_EQ(gate(row.type, nullptr), row.byDefault);
        if (row.flip)
        {
            EXPECT_EQ(gate(row.type, row.flip), !row.byDefault);
        }
    }
    // The opaque and final passes take part whatever the frame.
    const Tweak bare = [](Frame& f) { f.in.krpCamera = nullptr; f.in.tier = PipelineQualityTier::Low; f.in.isUsingPersistentData = false; };
    EXPECT_TRUE(gate(RenderPassType::Opaque, bare));
    EXPECT_TRUE(gate(RenderPassType::Final, bare));
    // Ghost layers need persistent data; a silhouette stops the ghost blend and ghost occlusion.
    EXPECT_FALSE(gate(RenderPassType::GhostingGeometry, [](Frame& f) { f.camera.ghost = true; f.in.isUsingPersistentData = false; }));
    EXPECT_FALSE(gate(RenderPassType::GhostingBlend, [](Frame& f) { f.camera.ghost = true; f.camera.silhouette = true; }));
    // Even in the low tier, ambient occlusion needs a perspective camera.
    EXPECT_FALSE(gate(RenderPassType::AmbientOcclusion, [](Frame& f) { f.in.tier = PipelineQualityTier::Low; f.in.perspectiveCamera = false; }));
    // A shadow strength above zero is not enough in the low tier.
    EXPECT_FALSE(gate(RenderPassType::Shadows, [](Frame& f) { f.camera.ShadowStrength = 0.5f; f.in.tier = PipelineQualityTier::Low; }));
    // Transparency: off when the camera wants none, unless it is an element-overview camera.
    EXPECT_FALSE(gate(RenderPassType::Transparent,
                      [](Frame& f) { f.camera.ShouldRenderTransparentOverride = TransparentOverride::DisableTransparency; }));
    EXPECT_TRUE(gate(RenderPassType::Transparent, [](Frame& f) {
        f.camera.ShouldRenderTransparentOverride = TransparentOverride::DisableTransparency;
        f.camera.CameraType = KRPCameraType::EOPCamera; }));
    EXPECT_FALSE(gate(RenderPassType::Transparent, [](Frame& f) { f.in.staticDataPresent = false; }));
}

TEST(RenderPassUtils, ListsMakeOnePassPerEntryAndRefuseUnknownKindsAndMissingLists)
{
    ConfigurableRenderPassList list;
    // The same kind twice, to show that each entry becomes a pass object of its own and the order
    // is kept.
    list.RenderPasses = std::vector<RenderPassType>{RenderPassType::Opaque, RenderPassType::Opaque, RenderPassType::Final};
    auto passes = RenderPassUtils::CreateRenderPassList(&list);
    ASSERT_TRUE(passes.has_value());
    ASSERT_EQ(passes->size(), 3u);
    EXPECT_NE((*passes)[0].get(), (*passes)[1].get());
    EXPECT_EQ((*passes)[2]->GetPassType(), RenderPassType::Final);

    ZorvTesting::EngineLogCapture log;
    EXPECT_FALSE(RenderPassUtils::CreateRenderPassList(nullptr).has_value());
    // Distinct from the null pointer above: here the list object exists but its optional vector
    // holds nothing. Both cases return nothing and log the same message.
    list.RenderPasses.reset();
    EXPECT_FALSE(RenderPassUtils::CreateRenderPassList(&list).has_value());
    EXPECT_EQ(log.Messages(Engine::LogType::Error), (std::vector<std::string>{"No camera configuration found!", "No camera configuration found!"}));
    try
    {
        // 13 is not a kind that can be created. Unlike a missing list, which is logged, this is
        // thrown as a logic_error.
        RenderPassUtils::CreateRenderPass(static_cast<RenderPassType>(13));
        // FAIL records the failure and returns from the test; it is not caught by the handler
        // below.
        FAIL() << "no failure";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ(e.what(), "Unable to create render pass 13");
    }
}

TEST_F(FrameTest, ASnapshotCameraDrawsOpaqueTransparentThenFinalIntoScaledTargetsNamedAfterIt)
{
    // The screen is 1001 x 1001, so the camera's own targets come out at 500, while the final pass
    // still fills the whole backbuffer.
    quality->factor = 0.5f;
    AddCamera("Snap", KRPCameraType::SnapshotCamera);
    AddBrick("Brick");
    Frame();
    EXPECT_EQ(PassOrder(), (std::vector<std::string>{"Opaque Pass", "Transparent Pass (DP)", "Final Pass"}));
    EXPECT_EQ(TargetsOf("Opaque Pass"), (std::vector<std::string>{"Snap_Color 500x500", "Snap_Depth 500x500"}));
    EXPECT_TRUE(HasTarget("Final Pass", "<backbuffer> 1001x1001"));
    const auto draws = backend->OpsOfType(RenderCommandType::DrawRendererList);
    // The recording holds several renderer lists, so it is enough that one with the lit tag drew
    // exactly the single brick.
    const bool litDrawn = std::any_of(draws.begin(), draws.end(),
                                      [](const Engine::RecordedOp* op) { return op->shaderPassTag == "VEXO_LitPass" && op->drawCount == 1; });
    EXPECT_TRUE(litDrawn);
    // No target of the pipeline has a stencil plane.
    for (const auto& op : backend->ops())
    {
        EXPECT_NE(op.depth.format, Engine::GraphicsFormat::D24_UNorm_S8_UInt) << op.depth.name;
    }
}

TEST_F(FrameTest, TheOpaquePassLeavesOutOfItsDefaultObjectsOnlyTheLayerNamedUI)
{
    // Without this flag there would be no "SRPDefaultUnlit" lists to look at.
    AddCamera("Snap", KRPCameraType::SnapshotCamera)->RenderDefaultUnlit = true;
    auto defaultMasks = [&]
    {
        std::vector<uint32_t> masks;
        for (const Engine::RecordedOp* op : backend->OpsInPass("Opaque Pass"))
        {
            if (op->type == RenderCommandType::DrawRendererList && op->shaderPassTag == "SRPDefaultUnlit")
            {
                masks.push_back(op->layerMask);
            }
        }
        return masks;
    };
    Frame();
    // All bits set except the one of the UI layer. Were that layer at index 5, the mask would be
    // 0xFFFFFFDF.
    const uint32_t withoutUI = ~(1u << static_cast<unsigned>(Engine::LayerMask::NameToLayer("UI")));
    EXPECT_EQ(defaultMasks(), (std::vector<uint32_t>{withoutUI, withoutUI}));

    // A layer table without "UI": every layer, the last one included, draws its default objects.
    std::array<std::string, 32> names{};
    // Only the first layer has a name. If the failed lookup of "UI" were used as a shift, some
    // layer could lose its bit, so the full mask is expected for both lists.
    names[0] = "Default";
    Engine::LayerMask::Configure(names);
    Frame();
    // The layer names are shared by the whole process, so the usual table is put back as soon as
    // the frame is done.
    Engine::LayerMask::ResetNames();
    EXPECT_EQ(defaultMasks(), (std::vector<uint32_t>{0xFFFFFFFFu, 0xFFFFFFFFu}));
}

TEST_F(FrameTest, TheOpaquePassAsTheLastPassDrawsStraightIntoTheCameraTargetWithoutMarks)
{
    // Leaves the snapshot camera a list of one pass, which makes the opaque pass the last one as
    // well.
    asset->Settings.RenderPassCameraConfigurations = {{KRPCameraType::SnapshotCamera, std::vector<RenderPassType>{RenderPassType::Opaque}}};
    auto* krp = AddCamera("Solo", KRPCameraType::SnapshotCamera);
    krp->EnableOutline = true;
    Frame();
    EXPECT_EQ(PassOrder(), (std::vector<std::string>{"Opaque Pass"}));
    // The colour goes to the backbuffer and only the depth has a target of its own. No mark target
    // appears although the camera asks for an outline, since no final pass follows to draw it.
    EXPECT_EQ(TargetsOf("Opaque Pass"), (std::vector<std::string>{"<backbuffer> 1001x1001", "Solo_Depth 1001x1001"}));
}

TEST_F(FrameTest, OutlinedBricksGetAMarkTargetBesideTheColourAndTheFinalPassDrawsTheOutline)
{
    auto* krp = AddCamera("Main", KRPCameraType::SnapshotCamera);
    krp->EnableOutline = true;
    AddBrick("Marked", 0, true);
    Frame();
    EXPECT_EQ(TargetsOf("Opaque Pass"),
              (std::vector<std::string>{"Main_Color 1001x1001", "Main_Depth 1001x1001", "Main_OutlineMarks 1001x1001"}));
    const auto blits = backend->OpsInPass("Final Pass");
    // The outline is found as the blit with this shader. Its presence is asserted before the
    // iterator is used to read the uniforms.
    const auto outline = std::find_if(blits.begin(), blits.end(), [](const Engine::RecordedOp* op)
                                      { return op->type == RenderCommandType::Blit && op->name == "Hidden/KRP/FinalPass"; });
    ASSERT_NE(outline, blits.end());
    const auto& uniforms = (*outline)->uniforms;
    const auto texel = std::find_if(uniforms.begin(), uniforms.end(), [](const Engine::RecordedUniform& u) { return u.name == "_TexelSize"; });
    ASSERT_NE(texel, uniforms.end());
    // A thickness of 1 counts as 2: 2 × 2 / 1001.
    EXPECT_NEAR(texel->value.x, 4.0f / 1001.0f, 1e-6f);

    // The final blur wins over the outline.
    krp->EnableFinalBlur = true;
    Frame();
    EXPECT_TRUE(HasTarget("Final Pass", "Main_FinalBlur2 500x500"));
    for (const auto* op : backend->OpsInPass("Final Pass"))
    {
        EXPECT_NE(op->name, "Hidden/KRP/FinalPass");
    }
}

TEST_F(FrameTest, TheFinalBlurGoesThroughAFullAndAHalfTargetIntoTheCameraTarget)
{
    auto* krp = AddCamera("Blurred", KRPCameraType::SnapshotCamera);
    krp->EnableFinalBlur = true;
    // Just under 1 the blur is left out although it is enabled, and the final pass touches nothing
    // but the backbuffer.
    krp->FinalBlurSize = 0.99f;
    Frame();
    EXPECT_EQ(TargetsOf("Final Pass"), (std::vector<std::string>{"<backbuffer> 1001x1001"}));
    krp->FinalBlurSize = 8.0f;
    Frame();
    // The first target has the full size and the second half of it, 1001 / 2 rounded to 500. The
    // depth target belongs to the full-size one.
    EXPECT_EQ(TargetsOf("Final Pass"),
              (std::vector<std::string>{"<backbuffer> 1001x1001", "Blurred_FinalBlur1 1001x1001", "Blurred_FinalBlur2 500x500",
                                        "Blurred_FinalBlurDepthStencil 1001x1001"}));
}

// Walks one camera through generating, switching to reuse, re-presenting, a change of size and a
// second camera with a target texture. Each step starts from the state the one before it left, so
// the order of the blocks matters.
TEST_F(FrameTest, TheMainCameraReusesItsLastImageUntilSomethingChanges)
{
    auto* krp = AddCamera("Main", KRPCameraType::MainSceneCameraDP);
    AddBrick("Brick");
    // A full frame of the top tier: the default camera blooms.
    const std::vector<std::string> full{"Opaque Pass", "Transparent Pass (DP)", "Bloom", "Final Pass"};
    const std::vector<std::string> presentOnly{"Final Pass"};

    Frame();  // first frame: the persistent textures are made, so the frame runs without them
    EXPECT_EQ(PassOrder(), full);
    Frame();
    EXPECT_EQ(TargetsOf("Opaque Pass"), (std::vector<std::string>{"Main_PersistentColor 1001x1001", "Main_PersistentMainDepth 1001x1001"}));

    EXPECT_FALSE(HasTarget("Final Pass", "Main_PersistentColor 1001x1001"));  // not kept while generating
    krp->SetRenderMode(KRPCameraRenderMode::Reuse);  // first frame in reuse: full, cached
    Frame();
    EXPECT_EQ(PassOrder(), full);
    EXPECT_TRUE(HasTarget("Final Pass", "Main_PersistentColor 1001x1001"));
    krp->SetRenderMode(KRPCameraRenderMode::Reuse);
    Frame();
    EXPECT_EQ(PassOrder(), presentOnly);
    // Re-presenting copies the kept image; nothing of the scene is drawn.
    EXPECT_EQ(backend->OpsOfType(RenderCommandType::DrawRendererList).size(), 0u);

    // A new size remakes the persistent textures: that frame draws without them, the next one
    // draws into them again, and only then is there a last image to re-present.
    Engine::Screen::SetResolution(800, 600);
    Frame();
    EXPECT_TRUE(HasTarget("Opaque Pass", "Main_Color 800x600"));
    Frame();
    EXPECT_TRUE(HasTarget("Opaque Pass", "Main_PersistentColor 800x600"));
    // That frame's final pass keeps the whole picture, not the opaque pass's part of it.
    EXPECT_TRUE(HasTarget("Final Pass", "Main_PersistentColor 800x600"));
    Frame();
    EXPECT_EQ(PassOrder(), presentOnly);
    EXPECT_TRUE(HasTarget("Final Pass", "<backbuffer> 800x600"));

    // A camera with a target texture in the same frame turns reuse off for every camera.
    auto* other = AddCamera("Offscreen", KRPCameraType::SnapshotCamera, 1.0f);
    // A target texture on a second camera is the trigger here. Its targets follow the texture's 64
    // x 64, while the main camera draws in full at 800 x 600.
    other->LocalCamera()->targetTexture = std::make_shared<Engine::RenderTexture>(64, 64);
    Frame();
    EXPECT_TRUE(HasTarget("Opaque Pass", "Main_PersistentColor 800x600"));
    EXPECT_TRUE(HasTarget("Opaque Pass", "Offscreen_Color 64x64"));
    EXPECT_TRUE(HasTarget("Final Pass", "Main_PersistentColor 800x600"));
    // So the frame after it re-presents that frame's picture.
    other->LocalCamera()->targetTexture = nullptr;
    // Disabled as well as stripped of its texture, since otherwise it would draw to the screen and
    // add passes to the recording.
    other->LocalCamera()->SetEnabled(false);
    Frame();
    EXPECT_EQ(PassOrder(), presentOnly);
}

// A picture may count as kept only once its frame has gone through. If the switch to reuse marked
// it earlier, the next frame would present an image that was never drawn.
TEST_F(FrameTest, AFullFrameInTheReuseModeThatFailsLeavesNoImageToRePresent)
{
    struct Failing final : KRPCamera
    {
        bool fail = false;
        // Called while the passes are declared, so throwing from here fails the frame before any
        // of its passes has run.
        int GetLayerMaskOverride(const PipelineSettings& settings, RenderPassType type) override
        {
            if (fail)
            {
                throw std::runtime_error("mask failed");
            }
            return KRPCamera::GetLayerMaskOverride(settings, type);
        }
    };
    // Put together by hand because the camera needs the Failing component.
    auto* object = Engine::GameObject::Create("Main");
    auto* camera = object->AddComponent<Engine::Camera>();
    camera->clearFlags = Engine::CameraClearFlags::SolidColor;
    object->transform()->SetPosition({0.0f, 0.0f, -10.0f});
    auto* krp = object->AddComponent<Failing>();
    krp->CameraType = KRPCameraType::MainSceneCameraDP;
    AddBrick("Brick");
    const std::vector<std::string> presentOnly{"Final Pass"};
    // The first frame makes the persistent textures and the second draws into them, so the failure
    // below meets a camera that is otherwise ready for reuse.
    Frame();
    Frame();
    // The frame of the switch to reuse fails while its passes are declared: nothing was kept.
    krp->SetRenderMode(KRPCameraRenderMode::Reuse);
    krp->fail = true;
    {
        ZorvTesting::EngineLogCapture log;
        Frame();
        // The error arrives in the log as an exception and does not leave Frame().
        EXPECT_FALSE(log.Messages(Engine::LogType::Exception).empty());
    }
    krp->fail = false;
    krp->SetRenderMode(KRPCameraRenderMode::Reuse);
    Frame();
    // This frame draws the scene and keeps its picture; the one after it may then present alone.
    EXPECT_NE(PassOrder(), presentOnly) << "the frame after the failed one draws in full";
    EXPECT_TRUE(HasTarget("Final Pass", "Main_PersistentColor 1001x1001"));
    krp->SetRenderMode(KRPCameraRenderMode::Reuse);
    Frame();
    EXPECT_EQ(PassOrder(), presentOnly);
}

// A snapshot of the main depth-peeling kind rendered on its own (not in a frame) while the main
// camera re-presents its last image draws through the same persistent textures: the frame after
// it draws the scene again instead of presenting the snapshot's picture. Both the main camera
// itself and another camera as the snapshot's host.
TEST_F(FrameTest, ADepthPeelingSnapshotBetweenReusedFramesMakesTheNextFrameDrawAgain)
{
    // Runs the sequence with the snapshot taken by the main camera itself and by another camera,
    // since the shared textures are overwritten in both cases.
    for (const bool mainIsHost : {true, false})
    {
        SCOPED_TRACE(mainIsHost ? "the main camera takes the snapshot" : "another camera takes the snapshot");
        auto* krp = AddCamera(mainIsHost ? "Main" : "Main2", KRPCameraType::MainSceneCameraDP);
        KRPCamera* host = krp;
        if (!mainIsHost)
        {
            host = AddCamera("Snapshots", KRPCameraType::SnapshotCamera, 1.0f);
            // Disabled, so it takes no part in ordinary frames, yet it can still render a snapshot
            // when asked directly.
            host->LocalCamera()->SetEnabled(false);
        }
        AddBrick("Brick");
        const std::vector<std::string> presentOnly{"Final Pass"};
        Frame();
        Frame();
        krp->SetRenderMode(KRPCameraRenderMode::Reuse);
        Frame();
        krp->SetRenderMode(KRPCameraRenderMode::Reuse);
        Frame();
        // Makes sure that reuse is really in force before the snapshot; without that, the later
        // check for a full frame would prove nothing.
        ASSERT_EQ(PassOrder(), presentOnly);

        // At the camera's own size, so the persistent textures are not remade for it.
        SnapshotConfig config(krp->LocalCamera());
        config.TargetTexture = std::make_shared<Engine::RenderTexture>(1001, 1001);
        config.TargetTextureSize = {1001, 1001};
        config.CameraTypeOverride = KRPCameraType::MainSceneCameraDP;
        // RenderSnapshot is called outside Frame(), so the recording is emptied here to hold the
        // snapshot's operations alone.
        backend->ClearRecording();
        host->RenderSnapshot(config, krp->LocalCamera());
        const auto targets = TargetsOf("Opaque Pass");
        // Looks for the end of the name only, because the part before it depends on which camera
        // the texture is named after. The assertion proves that the snapshot did overwrite the
        // persistent colour.
        ASSERT_TRUE(std::any_of(targets.begin(), targets.end(),
                                [](const std::string& t)
                                { return t.find("_PersistentColor 1001x1001") != std::string::npos; }));

        krp->SetRenderMode(KRPCameraRenderMode::Reuse);
        Frame();
        EXPECT_NE(PassOrder(), presentOnly);
        EXPECT_TRUE(HasTarget("Final Pass", "<backbuffer> 1001x1001"));
        krp->SetRenderMode(KRPCameraRenderMode::Reuse);
        Frame();
        // The redraw kept a fresh picture, so reuse is back one frame later.
        EXPECT_EQ(PassOrder(), presentOnly);

        Engine::DestroyImmediate(krp->gameObject());
        // In the first round host and krp are the same camera, which must not be destroyed twice.
        if (host != krp)
        {
            Engine::DestroyImmediate(host->gameObject());
        }
    }
}

// Two depth-peeling cameras on the screen at one size share the persistent textures: a full frame
// of either draws its scene into them, so a camera re-presents only a picture it kept itself, and
// never the one the other camera drew there since.
TEST_F(FrameTest, ADepthPeelingCameraRePresentsOnlyThePictureItKeptItself)
{
    auto* main = AddCamera("Main", KRPCameraType::MainSceneCameraDP);
    // The greater depth makes this camera draw after the main one in each frame, so its picture is
    // the last one in the shared textures.
    auto* preview = AddCamera("Preview", KRPCameraType::MainSceneCameraDP, 1.0f);
    AddBrick("Brick");
    Frame();
    Frame();
    struct Case
    {
        const char* name;
        KRPCameraRenderMode previewMode;  // the other camera's mode while the main one reuses
    };
    for (const Case c : {Case{"the other camera generates", KRPCameraRenderMode::Generate},
                         Case{"the other camera reuses too", KRPCameraRenderMode::Reuse}})
    {
        SCOPED_TRACE(c.name);
        // Both go back to generating, so the second case does not start with the reuse state of
        // the first.
        main->SetRenderMode(KRPCameraRenderMode::Generate);
        preview->SetRenderMode(KRPCameraRenderMode::Generate);
        Frame();
        // The main camera switches to reuse and keeps its picture; the other camera draws after
        // it in the same frame, into the same persistent textures.
        main->SetRenderMode(KRPCameraRenderMode::Reuse);
        preview->SetRenderMode(c.previewMode);
        Frame();
        main->SetRenderMode(KRPCameraRenderMode::Reuse);
        preview->SetRenderMode(c.previewMode);
        Frame();
        // The main camera draws its scene again: the persistent colour holds the other camera's
        // picture.
        auto runs = [&](const std::string& pass)
        {
            const auto samples = backend->OpsOfType(RenderCommandType::BeginSample);
            return std::count_if(samples.begin(), samples.end(),
                                 [&](const Engine::RecordedOp* op) { return op->name == pass; });
        };
        // Two runs mean that both cameras drew their scene. When both reuse, the main one finds
        // the other's picture and draws, which in turn replaces what the other had kept, so that
        // one draws too. A camera that merely re-presented would leave the count at 1.
        EXPECT_EQ(runs("Opaque Pass"), 2) << "the main camera re-presented the picture the other camera drew";
        EXPECT_EQ(runs("Final Pass"), 2);
    }
}

TEST_F(FrameTest, ACameraKindWithAnEmptyPassListIsReportedOnceAndNotDrawn)
{
    for (auto& list : asset->Settings.RenderPassCameraConfigurations)
    {
        if (list.CameraType == KRPCameraType::MainSceneCameraDP)
        {
            // Puts an empty vector into the optional: the list is there but names no pass, which
            // is not the same as a missing list.
            list.RenderPasses.emplace();
        }
    }
    auto* krp = AddCamera("Main", KRPCameraType::MainSceneCameraDP);
    AddBrick("Brick");
    // Captures all three frames together, so the single expected message shows that the report is
    // not repeated.
    ZorvTesting::EngineLogCapture log;
    // Generating, switching to reuse, then reusing: the last needs a last pass to present with.
    Frame();
    krp->SetRenderMode(KRPCameraRenderMode::Reuse);
    Frame();
    krp->SetRenderMode(KRPCameraRenderMode::Reuse);
    Frame();
    EXPECT_TRUE(PassOrder().empty());
    EXPECT_EQ(
        log.Messages(Engine::LogType::Error),
        (std::vector<std::string>{"The camera configuration of MainSceneCameraDP has no render passes"}));
}

TEST_F(FrameTest, KeywordsOfPassesFollowTheirGateAndPassesWithoutKeywordTouchNone)
{
    // Switched on by hand, so that finding it off afterwards can only be the frame's doing.
    Engine::Shader::EnableKeyword("_VEXO_ENABLE_SHADOWS");
    AddCamera("Main", KRPCameraType::MainSceneCameraSimple);
    Frame();
    // The camera asks for no shadows: the shadow pass stays out and its keyword goes off.
    EXPECT_FALSE(Engine::Shader::IsKeywordEnabled("_VEXO_ENABLE_SHADOWS"));
}

// Four cameras go through one frame: one with nothing to see, one whose pass list cannot be made,
// one that throws while declaring a pass, and a sound one. Whatever happens to the first three,
// the last must draw and begin and end must pair up.
TEST_F(FrameTest, EveryBegunCameraEndsAndGetsItsRectangleBackAndAFailingCameraStopsNoOther)
{
    std::vector<std::string> events;
    auto begin = [&](Engine::ScriptableRenderContext&, Engine::Camera& c) { events.push_back("begin " + c.name()); };
    auto end = [&](Engine::ScriptableRenderContext&, Engine::Camera& c) { events.push_back("end " + c.name()); };
    // The handles are needed at the end: the handlers refer to local variables and would outlive
    // them if they stayed registered.
    const auto beginHandle = Engine::RenderPipelineManager::beginCameraRendering().Add(begin);
    const auto endHandle = Engine::RenderPipelineManager::endCameraRendering().Add(end);

    // A camera whose pixel rectangle is empty gives no culling parameters.
    auto* empty = AddCamera("Empty", KRPCameraType::SnapshotCamera, 0.0f);
    // A width and height of zero. The camera still begins and ends, but no pass of it is drawn.
    empty->LocalCamera()->SetRect({0.2f, 0.2f, 0.0f, 0.0f});
    // A camera kind whose list names a pass kind that does not exist fails while its list is made.
    asset->Settings.RenderPassCameraConfigurations.push_back(
        {KRPCameraType::EOPCameraSimple, std::vector<RenderPassType>{RenderPassType::Opaque, static_cast<RenderPassType>(13)}});
    asset->Settings.RenderPassCameraConfigurations.erase(asset->Settings.RenderPassCameraConfigurations.begin() + 5);
    AddCamera("Broken", KRPCameraType::EOPCameraSimple, 1.0f);
    // A camera whose pass fails while it is declared.
    struct Throwing final : KRPCamera
    {
        int GetLayerMaskOverride(const PipelineSettings&, RenderPassType) override { throw std::runtime_error("mask failed"); }
    };
    auto* throwingObject = Engine::GameObject::Create("Throwing");
    auto* throwingCamera = throwingObject->AddComponent<Engine::Camera>();
    // The depth orders the cameras, so this one comes after "Broken" at 1 and before "Last" at 2.
    throwingCamera->depth = 1.5f;
    // Not the full screen, so the check below can tell whether the camera's own rectangle came
    // back after the failure.
    throwingCamera->SetRect({0.0f, 0.0f, 0.5f, 0.5f});
    throwingObject->AddComponent<Throwing>()->CameraType = KRPCameraType::SnapshotCamera;
    AddCamera("Last", KRPCameraType::SnapshotCamera, 2.0f);

    ZorvTesting::EngineLogCapture log;
    Frame();
    // "Broken" is absent from both sides because its pass list fails before the camera begins.
    // "Throwing" fails after its begin and is still ended.
    EXPECT_EQ(events, (std::vector<std::string>{"begin Empty", "end Empty", "begin Throwing", "end Throwing", "begin Last", "end Last"}));
    EXPECT_EQ(empty->LocalCamera()->rect().x, 0.2f);
    EXPECT_EQ(throwingCamera->rect().width, 0.5f);
    // One set of passes, that of "Last"; the camera that threw left none behind.
    EXPECT_EQ(PassOrder(), (std::vector<std::string>{"Opaque Pass", "Transparent Pass (DP)", "Final Pass"}));
    const auto errors = log.Messages(Engine::LogType::Exception);
    const auto all = log.Messages(Engine::LogType::Error);
    // Searches exceptions and errors alike, so the test does not fix in which of the two ways a
    // failure is logged.
    auto reported = [&](const std::string& text)
    {
        auto has = [&](const std::string& m) { return m.find(text) != std::string::npos; };
        return std::any_of(errors.begin(), errors.end(), has) || std::any_of(all.begin(), all.end(), has);
    };
    EXPECT_TRUE(reported("Unable to create render pass 13"));
    EXPECT_TRUE(reported("mask failed"));
    Engine::RenderPipelineManager::beginCameraRendering().Remove(beginHandle);
    Engine::RenderPipelineManager::endCameraRendering().Remove(endHandle);
}

TEST_F(FrameTest, AnEndOfCameraHandlerThatThrowsIsReportedAndTheOtherCamerasStillDraw)
{
    Engine::Camera* first = AddCamera("First", KRPCameraType::SnapshotCamera, 0.0f)->LocalCamera();
    // Half the screen's width, to see at the end that the rectangle is restored even when the end
    // handler throws.
    first->SetRect({0.0f, 0.0f, 0.5f, 1.0f});
    AddCamera("Second", KRPCameraType::SnapshotCamera, 1.0f);
    std::vector<std::string> ended;
    const auto handle = Engine::RenderPipelineManager::endCameraRendering().Add(
        [&](Engine::ScriptableRenderContext&, Engine::Camera& c)
        {
            // Noted before the throw, so the list shows that the handler was reached for both
            // cameras.
            ended.push_back(c.name());
            if (c.name() == "First")
            {
                throw std::runtime_error("end handler failed");
            }
        });
    ZorvTesting::EngineLogCapture log;
    Frame();
    Engine::RenderPipelineManager::endCameraRendering().Remove(handle);
    EXPECT_EQ(ended, (std::vector<std::string>{"First", "Second"}));
    const auto errors = log.Messages(Engine::LogType::Exception);
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                            [](const std::string& m)
                            { return m.find("end handler failed") != std::string::npos; }));
    // Each camera's final pass opens one sample, so two samples mean that both cameras were drawn.
    const auto finals =
        std::count_if(backend->ops().begin(), backend->ops().end(),
                      [](const Engine::RecordedOp& op)
                      { return op.type == RenderCommandType::BeginSample && op.name == "Final Pass"; });
    EXPECT_EQ(finals, 2);
    EXPECT_EQ(first->rect().width, 0.5f);
}

TEST_F(FrameTest, ACameraAfterOneThatFailedCullsTheSceneAsItIsNow)
{
    // Two cameras with one view; the first fails after it culled, and the second's begin handler
    // changes the scene (one brick goes, another comes): the second draws what is there now.
    struct Throwing final : KRPCamera
    {
        int GetLayerMaskOverride(const PipelineSettings&, RenderPassType) override
        {
            throw std::runtime_error("mask failed");
        }
    };
    // Stands at the origin's z - 10 like the other hand-made camera of these tests, to give the
    // view that the second camera has.
    auto* throwingObject = Engine::GameObject::Create("Throwing");
    throwingObject->transform()->SetPosition({0.0f, 0.0f, -10.0f});
    auto* throwingCamera = throwingObject->AddComponent<Engine::Camera>();
    throwingCamera->clearFlags = Engine::CameraClearFlags::SolidColor;
    throwingObject->AddComponent<Throwing>()->CameraType = KRPCameraType::SnapshotCamera;
    AddCamera("Second", KRPCameraType::SnapshotCamera, 1.0f);
    Engine::GameObject* gone = AddBrick("Gone");
    // Starts at -1 so that a frame without any lit list cannot be mistaken for a list that drew
    // nothing.
    int opaqueDraws = -1;
    const auto beginHandle = Engine::RenderPipelineManager::beginCameraRendering().Add(
        [&](Engine::ScriptableRenderContext&, Engine::Camera& c)
        {
            if (c.name() == "Second")
            {
                // One brick goes and one comes between the two cameras' culling. Results left over
                // from the failed camera would still name the destroyed brick and miss the new
                // one.
                Engine::DestroyImmediate(gone);
                AddBrick("Come")->transform()->SetPosition({0.5f, 0.0f, 0.0f});
            }
        });
    ZorvTesting::EngineLogCapture log;
    Frame();
    Engine::RenderPipelineManager::beginCameraRendering().Remove(beginHandle);
    for (const Engine::RecordedOp* op : backend->OpsInPass("Opaque Pass"))
    {
        if (op->type == RenderCommandType::DrawRendererList && op->shaderPassTag == "VEXO_LitPass")
        {
            opaqueDraws = op->drawCount;
        }
    }
    // Exactly the new brick.
    EXPECT_EQ(opaqueDraws, 1);
    const auto errors = log.Messages(Engine::LogType::Exception);
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                            [](const std::string& m) { return m.find("mask failed") != std::string::npos; }));
}

// Tries a throwing handler at the start and at the end of the frame. In both cases the error is
// logged, Frame() returns normally and the camera is drawn once.
TEST_F(FrameTest, AFrameHandlerThatThrowsIsReportedAndLeavesNeitherTheFrameNorTheCallerBroken)
{
    AddCamera("Only", KRPCameraType::SnapshotCamera);
    for (const bool atBegin : {true, false})
    {
        SCOPED_TRACE(atBegin ? "begin of frame" : "end of frame");
        auto& notification = atBegin ? Engine::RenderPipelineManager::beginFrameRendering()
                                     : Engine::RenderPipelineManager::endFrameRendering();
        const auto handle =
            notification.Add([](Engine::ScriptableRenderContext&, std::span<Engine::Camera* const>)
                             { throw std::runtime_error("frame handler failed"); });
        int framesEnded = 0;
        // Registered after the throwing handler. When that one sits on the end notification too,
        // the test leaves open whether this one is still called, so the count is checked only for
        // the begin case.
        const auto endHandle = Engine::RenderPipelineManager::endFrameRendering().Add(
            [&](Engine::ScriptableRenderContext&, std::span<Engine::Camera* const>) { ++framesEnded; });
        ZorvTesting::EngineLogCapture log;
        EXPECT_NO_THROW(Frame());
        notification.Remove(handle);
        Engine::RenderPipelineManager::endFrameRendering().Remove(endHandle);
        const auto errors = log.Messages(Engine::LogType::Exception);
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                                [](const std::string& m)
                                { return m.find("frame handler failed") != std::string::npos; }));
        const auto finals =
            std::count_if(backend->ops().begin(), backend->ops().end(),
                          [](const Engine::RecordedOp& op)
                          { return op.type == RenderCommandType::BeginSample && op.name == "Final Pass"; });
        EXPECT_EQ(finals, 1);
        if (atBegin)
        {
            EXPECT_EQ(framesEnded, 1);
        }
    }
}

TEST_F(FrameTest, ACameraWhosePipelineComponentABeginHandlerDestroysIsEndedButNotDrawn)
{
    auto* krp = AddCamera("Stripped", KRPCameraType::SnapshotCamera, 0.0f);
    Engine::Camera* stripped = krp->LocalCamera();
    stripped->SetRect({0.0f, 0.0f, 0.5f, 1.0f});
    krp->HandleOnlyChildLights = true;
    AddCamera("Other", KRPCameraType::SnapshotCamera, 1.0f);
    std::vector<std::string> events;
    // Destroys only the pipeline component; the engine camera lives on. The frame must therefore
    // not use the component after the begin notification, but still owes the camera its end and
    // its rectangle.
    const auto beginHandle = Engine::RenderPipelineManager::beginCameraRendering().Add(
        [&](Engine::ScriptableRenderContext&, Engine::Camera& c)
        {
            events.push_back("begin " + c.name());
            if (&c == stripped)
            {
                Engine::DestroyImmediate(krp);
            }
        });
    const auto endHandle = Engine::RenderPipelineManager::endCameraRendering().Add(
        [&](Engine::ScriptableRenderContext&, Engine::Camera& c) { events.push_back("end " + c.name()); });
    Frame();
    Engine::RenderPipelineManager::beginCameraRendering().Remove(beginHandle);
    Engine::RenderPipelineManager::endCameraRendering().Remove(endHandle);
    EXPECT_EQ(events,
              (std::vector<std::string>{"begin Stripped", "end Stripped", "begin Other", "end Other"}));
    EXPECT_EQ(stripped->rect().width, 0.5f);
    const auto finals =
        std::count_if(backend->ops().begin(), backend->ops().end(),
                      [](const Engine::RecordedOp& op)
                      { return op.type == RenderCommandType::BeginSample && op.name == "Final Pass"; });
    // Only "Other" reaches a final pass.
    EXPECT_EQ(finals, 1);
}

// The frame works through its cameras while handlers destroy some of them. A camera that is gone
// must not be touched again, neither for drawing nor for a notification.
TEST_F(FrameTest, CamerasDestroyedByTheNotificationsOfTheFrameAreNotDrawn)
{
    // The depths 0 to 3 fix the order: "Doomed" is destroyed before its turn, "Self" in the middle
    // of it.
    AddCamera("First", KRPCameraType::SnapshotCamera, 0.0f);
    Engine::GameObject* doomed = AddCamera("Doomed", KRPCameraType::SnapshotCamera, 1.0f)->gameObject();
    Engine::GameObject* self = AddCamera("Self", KRPCameraType::SnapshotCamera, 2.0f)->gameObject();
    AddCamera("Last", KRPCameraType::SnapshotCamera, 3.0f);
    std::vector<std::string> events;
    // "First" takes "Doomed" with it when it begins; "Self" destroys itself when it begins.
    const auto beginHandle = Engine::RenderPipelineManager::beginCameraRendering().Add(
        [&](Engine::ScriptableRenderContext&, Engine::Camera& c)
        {
            events.push_back("begin " + c.name());
            if (c.name() == "First")
            {
                Engine::DestroyImmediate(doomed);
            }
            else if (c.name() == "Self")
            {
                Engine::DestroyImmediate(self);
            }
        });
    const auto endHandle = Engine::RenderPipelineManager::endCameraRendering().Add(
        [&](Engine::ScriptableRenderContext&, Engine::Camera& c) { events.push_back("end " + c.name()); });
    const auto frameHandle = Engine::RenderPipelineManager::endFrameRendering().Add(
        [&](Engine::ScriptableRenderContext&, std::span<Engine::Camera* const> cameras)
        {
            for (Engine::Camera* c : cameras)
            {
                events.push_back("frame " + c->name());
            }
        });
    Frame();
    Engine::RenderPipelineManager::beginCameraRendering().Remove(beginHandle);
    Engine::RenderPipelineManager::endCameraRendering().Remove(endHandle);
    Engine::RenderPipelineManager::endFrameRendering().Remove(frameHandle);
    // "Doomed" never begins. "Self" begins but has no end, as there is no camera left to pass to
    // the handler. The end of the frame lists the two survivors only.
    EXPECT_EQ(events, (std::vector<std::string>{"begin First", "end First", "begin Self", "begin Last",
                                                "end Last", "frame First", "frame Last"}));
    const auto finals =
        std::count_if(backend->ops().begin(), backend->ops().end(),
                      [](const Engine::RecordedOp& op)
                      { return op.type == RenderCommandType::BeginSample && op.name == "Final Pass"; });
    EXPECT_EQ(finals, 2);
}

// Unlike the empty pass list, which is reported once, this warning comes back with each frame: two
// frames, two messages.
TEST_F(FrameTest, ACameraWithoutKRPCameraIsReportedEveryFrameAndNotDrawn)
{
    auto* object = Engine::GameObject::Create("Plain");
    object->AddComponent<Engine::Camera>();
    ZorvTesting::EngineLogCapture log;
    Frame();
    Frame();
    EXPECT_EQ(log.Messages(Engine::LogType::Warning),
              (std::vector<std::string>{"No KRPCamera found on camera Plain", "No KRPCamera found on camera Plain"}));
    EXPECT_TRUE(PassOrder().empty());
}

TEST_F(FrameTest, LightTablesHoldTheFirstEightLightsAndTheFirstDirectionalOneIsTheMainLight)
{
    auto* krp = AddCamera("Lit", KRPCameraType::SnapshotCamera);
    for (int i = 0; i < 10; ++i)
    {
        auto* light = Engine::GameObject::Create("Light" + std::to_string(i));
        // Children of the camera, because SetupCameraLights takes its lights from there. The same
        // lights serve the second half of the test as ordinary scene lights.
        light->SetParent(krp->gameObject(), false);
        auto* component = light->AddComponent<Engine::Light>();
        component->type = i == 3 || i == 7 ? Engine::LightType::Directional : Engine::LightType::Point;
        component->color = {0.5f, 0.5f, 0.5f, 1.0f};
        // Makes each light recognisable in the tables: the colour entry is 0.5 * (i + 1), so
        // Light3 gives 2 and Light7 gives 4.
        component->intensity = static_cast<float>(i + 1);
    }
    // Camera lights: ten children, eight table entries, all as directional lights.
    LightingUtils::SetupCameraLights(nullptr, *krp);
    for (int i = 0; i < LightingUtils::lightCount; ++i)
    {
        // A w of -1 marks a directional entry. All eight have it, although most of these lights
        // are point lights.
        EXPECT_FLOAT_EQ(LightingUtils::LightColors()[i].w, -1.0f);
        EXPECT_FLOAT_EQ(LightingUtils::LightColors()[i].x, 0.5f * static_cast<float>(i + 1));
    }
    // Scene lights come from the culling results, directional ones first: the first of them
    // (Light3) is the main light; the tables take no more than eight.
    Frame();
    EXPECT_FLOAT_EQ(LightingUtils::LightColors()[0].w, -1.0f);
    EXPECT_FLOAT_EQ(LightingUtils::LightColors()[0].x, 2.0f);
    EXPECT_FLOAT_EQ(LightingUtils::LightColors()[1].w, -1.0f);
    // The second directional light, Light7, follows directly after Light3, ahead of the point
    // lights made before it.
    EXPECT_FLOAT_EQ(LightingUtils::LightColors()[1].x, 4.0f);
}

TEST(LightingUtils, SpotAndPointEntries)
{
    Engine::VisibleLight spot;
    spot.lightType = Engine::LightType::Spot;
    spot.spotAngle = 60.0f;
    spot.range = 0.0f;
    spot.finalColor = {1.0f, 1.0f, 1.0f, 1.0f};
    spot.localToWorldMatrix = Engine::Matrix4x4::identity;
    LightingUtils::HandleLight(spot, 2);
    // The two values belong together: -15.03 / 17.36 is about -0.866, minus the cosine of 30
    // degrees, half the cone. A falloff of cosine * 17.36 - 15.03 is 0 at that edge and reaches 1
    // at a cosine of about 0.924, some 22.5 degrees from the axis.
    EXPECT_NEAR(LightingUtils::LightColors()[2].w, -15.03f, 0.02f);
    EXPECT_NEAR(LightingUtils::LightSpotDirections()[2].w, 17.36f, 0.03f);
    // A range of zero gives a large but finite value instead of a division by zero.
    EXPECT_FLOAT_EQ(LightingUtils::LightData()[2].w, 100000.0f);
    // An index past the tables is ignored.
    LightingUtils::HandleLight(spot, LightingUtils::lightCount);
}

// A camera that draws the non-overlay UI draws its screen-space-camera canvases in the final pass,
// after the default transparent objects; an overlay canvas is not drawn there, nor with the flag off.
TEST_F(FrameTest, TheFinalPassDrawsTheCamerasNonOverlayCanvasesWhenAsked)
{
    auto* krp = AddCamera("Main", KRPCameraType::MainSceneCameraSimple);
    auto* camera = krp->GetComponent<Engine::Camera>();
    AddBrick("Brick");
    auto addCanvas = [&](const char* name, Engine::RenderMode mode)
    {
        auto* object = Engine::GameObject::CreateUI(name);
        auto* canvas = object->AddComponent<Engine::Canvas>();
        canvas->renderMode = mode;
        // Set for both canvases, so the render mode alone decides which of them the final pass
        // draws.
        canvas->worldCamera = camera;
        canvas->planeDistance = 5.0f;
        auto* image = Engine::GameObject::CreateUI(std::string(name) + "Image", object->transform());
        image->transform()->rectTransform()->SetSizeDelta({40, 40});
        image->AddComponent<Engine::Image>();
    };
    addCanvas("CameraCanvas", Engine::RenderMode::ScreenSpaceCamera);
    addCanvas("OverlayCanvas", Engine::RenderMode::ScreenSpaceOverlay);
    Engine::Canvas::ForceUpdateCanvases();
    // Canvas batches are recorded as DrawMesh, while the brick goes through a renderer list, so
    // this counts the UI alone.
    auto uiDraws = [&]
    {
        int n = 0;
        for (const Engine::RecordedOp* op : backend->OpsInPass("Final Pass"))
            n += op->type == RenderCommandType::DrawMesh ? 1 : 0;
        return n;
    };
    krp->RenderNonOverlayUI = true;
    Frame();
    EXPECT_EQ(uiDraws(), 1) << "one batch: the camera canvas's image";
    // The canvases stay as they are; only the camera's flag changes between the two frames.
    krp->RenderNonOverlayUI = false;
    Frame();
    EXPECT_EQ(uiDraws(), 0);
}

}  // namespace
