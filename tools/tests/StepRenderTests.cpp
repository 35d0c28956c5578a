// The render command's core: the sample product's sub-model drawn up to a step on the GL backend
// (skipped without a GL device).
#include "engine/scene/GameObject.h"  // before the instruction headers (see SceneBrick.h)

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/core/Debug.h"
#include "engine/render/GlDevice.h"
#include "engine/render/RecordingBackend.h"
#include "engine/render/RenderPipeline.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/bundles/BundleResources.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/GraphicsResources.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/web/WebRequestTransport.h"
#include "instructions/AreaRegistration.h"
#include "modelsdk/AreaRegistration.h"
#include "modelsdk/Assets/Asset.h"
#include "modelsdk/Assets/EngineAssetWebRequest.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Materials/MaterialLibraryAsset.h"
#include "modelsdk/Model/BrickStore.h"
#include "modelsdk/Model/MaterialFactory.h"
#include "modelsdk/Model/SceneBrick.h"
#include "modelsdk/Model/tests/SceneTestSupport.h"
#include "modelsdk/Rendering/BoundsUtils.h"
#include "modelsdk/Rendering/Pipeline/VexoRenderPipelineAsset.h"
#include "modelsdk/Rendering/RenderingLayer.h"
#include "testing/AreaRegistration.h"
#include "testing/PlatformFixture.h"
#include "testing/TempFolder.h"
#include "tools/Render/StepRender.h"
#include "tools/Render/VisualizerRender.h"
#include "tools/SampleContent/SampleContentWriter.h"
#include "tools/tests/PipelineWithoutPasses.h"

ZORV_TEST_REGISTER_AREAS(&Engine::RegisterGraphicsResources, &Engine::RegisterBundleResources,
                         &VEXO::QUIBLib::RegisterInstructionTypes, &VEXO::ModelSDK::RegisterModelSdkTypes)

namespace
{
namespace fs = std::filesystem;
using namespace VEXO::ModelSDK;
const fs::path kSource = ZORV_SOURCE_DIR;

using SceneTest::ResetSceneBuilding;

class StepRenderTest : public ZorvTesting::PlatformFixture
{
protected:
    void SetUp() override
    {
        PlatformFixture::SetUp();
        if (NeedsGl())
        {
            static std::shared_ptr<Engine::GlDevice> device = Engine::GlDevice::Create(&reason);
            if (device == nullptr)
            {
                GTEST_SKIP() << "no GL device: " << reason;
            }
            backend = std::make_shared<Engine::GlBackend>(device);
        }
        ResetSceneBuilding();
        Asset::SetDiskCacheProvider(nullptr);
        Asset::SetWebRequestFactory(std::make_shared<EngineAssetWebRequestFactory>(&transport));
    }
    void TearDown() override
    {
        Engine::RenderPipelineManager::Reset();
        Asset::SetWebRequestFactory(std::make_shared<EngineAssetWebRequestFactory>());
        Asset::SetDiskCacheProvider(&Asset::ProcessDiskCache);
        ResetSceneBuilding();
        PlatformFixture::TearDown();
    }

    virtual bool NeedsGl() const { return true; }

    // A sub-model of the sample product at a step, drawn at width x height into `out`.
    static ZORVPlatform::Tools::StepRenderOptions SampleOptions(const std::string& subModel, int step,
                                                                int width, int height, const fs::path& out)
    {
        ZORVPlatform::Tools::StepRenderOptions options;
        options.content = kSource / "samples/content";
        options.resources = kSource / "resources";
        options.product = "70001";
        options.subModel = subModel;
        options.step = step;
        options.width = width;
        options.height = height;
        options.out = out;
        return options;
    }

    ZORVPlatform::Tools::StepRenderResult Render(int step, const fs::path& out)
    {
        return ZORVPlatform::Tools::RenderStep(SampleOptions("CRATE1", step, 160, 120, out), transport,
                                               backend);
    }

    static std::vector<Engine::Color32> Pixels(const fs::path& png)
    {
        std::ifstream in(png, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Engine::Texture2D picture(2, 2);
        if (!picture.LoadImage(bytes))
        {
            return {};
        }
        return picture.GetPixels32();
    }

    // The share of pixels where two pictures of one size differ plainly (-1 when they cannot be
    // compared).
    static double Differing(const fs::path& a, const fs::path& b)
    {
        const auto first = Pixels(a);
        const auto second = Pixels(b);
        if (first.empty() || first.size() != second.size())
        {
            return -1.0;
        }
        std::size_t differing = 0;
        for (std::size_t i = 0; i < first.size(); ++i)
        {
            const auto& p = first[i];
            const auto& q = second[i];
            differing += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 12 ? 1 : 0;
        }
        return static_cast<double>(differing) / static_cast<double>(first.size());
    }

    // The share of pixels that are not the background: the tool's clear colour, or with
    // cornerIsBackground the colour of the first pixel, a corner (for a camera whose effect passes
    // change the clear colour).
    static double Covered(const fs::path& png, bool cornerIsBackground = false)
    {
        const auto pixels = Pixels(png);
        if (pixels.empty())
        {
            return -1.0;
        }
        const Engine::Color32 background =
            cornerIsBackground ? pixels.front() : Engine::Color32{237, 237, 242, 255};
        std::size_t covered = 0;
        for (const auto& p : pixels)
        {
            covered +=
                std::abs(p.r - background.r) + std::abs(p.g - background.g) + std::abs(p.b - background.b) >
                        12
                    ? 1
                    : 0;
        }
        return static_cast<double>(covered) / static_cast<double>(pixels.size());
    }

    inline static std::string reason;
    Engine::WebRequestTransport transport;
    std::shared_ptr<Engine::GlBackend> backend;
    std::optional<ZorvTesting::TempFolder> folder{std::in_place, "zorv-step-render"};
};

TEST_F(StepRenderTest, TheLastStepShowsEveryBrickFramedAndAnEarlierStepFewer)
{
    const fs::path last = folder->path() / "last.png";
    const auto all = Render(0, last);
    ASSERT_TRUE(all.error.empty()) << all.error;
    EXPECT_EQ(all.step, all.steps);
    EXPECT_EQ(all.bricksShown, all.bricksBuilt);
    const double lastCover = Covered(last);
    // Framed: the model fills a good part of the picture and does not spill over all of it.
    EXPECT_GT(lastCover, 0.15);
    EXPECT_LT(lastCover, 0.9);

    const auto first = Render(1, folder->path() / "first.png");
    ASSERT_TRUE(first.error.empty()) << first.error;
    EXPECT_EQ(first.bricksShown, 1);

    EXPECT_FALSE(Render(all.steps + 1, folder->path() / "none.png").error.empty());
}

// Through the step visualizer: the frame after the step's fade-in shows the step's new bricks over
// the frame before it. Half way through the fade the new bricks are there but not yet solid: that
// frame differs from both. (The main scene camera's effect passes halo the bricks, so the share of
// the picture they cover is no measure here.)
// The step view's camera draws the fade with either camera choice of the tool (--tier, --device).
class VisualizerRenderTest : public StepRenderTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(VisualizerRenderTest, TheVisualizerFadesTheStepsNewBricksIn)
{
    auto options = SampleOptions("TUG1", 3, 320, 240, folder->path() / "step3.png");
    options.mainCamera = GetParam();
    const auto shown = ZORVPlatform::Tools::RenderStepThroughVisualizer(options, transport, backend);
    ASSERT_TRUE(shown.error.empty()) << shown.error;
    EXPECT_EQ(shown.bricksBefore, 4);
    EXPECT_EQ(shown.bricksAdded, 2);
    EXPECT_GT(Covered(shown.before, true), 0.01);
    EXPECT_GT(Differing(shown.before, shown.after), 0.004) << "the new bricks are in the last frame";
    EXPECT_GT(Differing(shown.before, shown.fade), 0.002) << "and in the fade's frame";
    EXPECT_GT(Differing(shown.fade, shown.after), 0.002) << "but not yet solid there";
}

// The crane's base brick is hidden from its building step 5 up to step 7 and the brick of step 5 is
// taken out from step 6 up to step 7: the visualizer, like the step view, leaves the bricks of a
// range out of the steps it covers and shows them again from its end step on.
TEST_F(StepRenderTest, TheVisualizerLeavesOutTheBricksOfAVisibilityRange)
{
    const struct
    {
        int step;
        int before;
    } cases[] = {{4, 5}, {5, 6}, {6, 6}, {7, 9}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("building step " + std::to_string(c.step));
        const auto options = SampleOptions("CRANE1", c.step, 64, 48, folder->path() / "crane.png");
        const auto shown = ZORVPlatform::Tools::RenderStepThroughVisualizer(options, transport, backend);
        ASSERT_TRUE(shown.error.empty()) << shown.error;
        EXPECT_EQ(shown.bricksBefore, c.before);
        EXPECT_EQ(shown.bricksAdded, c.step == 4 ? 2 : 1);
    }
}

// A pipeline asset whose camera kinds have no passes: the frames are logged as not drawn, so the
// visualizer fails and leaves none of its three pictures.
TEST_F(StepRenderTest, TheVisualizerWritesNoPictureOfAFrameThatCouldNotBeDrawn)
{
    const ToolTests::PipelineWithoutPasses noPasses(kSource / "resources");
    ASSERT_TRUE(noPasses.Loaded());
    const auto options = SampleOptions("TUG1", 3, 64, 48, folder->path() / "step3.png");
    const auto shown = ZORVPlatform::Tools::RenderStepThroughVisualizer(options, transport, backend);
    EXPECT_NE(shown.error.find("has no render passes"), std::string::npos) << shown.error;
    EXPECT_FALSE(fs::exists(folder->path() / "step3-before.png"));
    EXPECT_FALSE(fs::exists(folder->path() / "step3-fade.png"));
    EXPECT_FALSE(fs::exists(folder->path() / "step3.png"));
}

// A draw that throws (the pipeline rethrows what a camera's render threw) leaves no handler on the
// log behind: one left would write the next error into the finished call's freed text.
TEST(FirstDrawErrorTest, ADrawThatThrowsLeavesNoLogHandler)
{
    auto& log = Engine::Debug::logMessageReceived;
    const std::size_t before = log.Count();
    EXPECT_THROW(
        ZORVPlatform::Tools::FirstDrawError([] { throw std::runtime_error("the frame could not be drawn"); }),
        std::runtime_error);
    EXPECT_EQ(log.Count(), before);
    // And a draw that logs and returns still reports its first error and leaves nothing behind.
    const std::string error = ZORVPlatform::Tools::FirstDrawError(
        []
        {
            Engine::Debug::LogError("first");
            Engine::Debug::LogError("second");
        });
    EXPECT_EQ(error, "first");
    EXPECT_EQ(log.Count(), before);
}

INSTANTIATE_TEST_SUITE_P(CameraChoice, VisualizerRenderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "QualityTier" : "Default"; });

// The draws of the 500-brick wall's last step (the render benchmark's smaller wall, built in a
// fraction of a second) on the recording backend: what each pass draws keeps the scene's
// structure (three renderers a brick: body, studs, tubes; the see-through ones in the depth,
// first-layer and both peeling lists), while the draw calls, identical neighbours batched, stay
// within three a brick. Smaller walls have fewer identical neighbours and batch less.
class WallDrawsTest : public StepRenderTest
{
protected:
    bool NeedsGl() const override { return false; }
};

// Without a GL device: what is refused before anything is drawn.
class StepRefusalTest : public StepRenderTest
{
protected:
    bool NeedsGl() const override { return false; }
};

// A format-5 file may give its bricks no uuid. The scene is built from its own read of the file
// and its bricks are matched to the steps' by uuid, so bricks without one cannot be told apart: a
// step naming one is refused, not drawn with the bricks of every other step.
TEST_F(StepRefusalTest, AStepNamingABrickWithoutAUuidIsRefused)
{
    const fs::path content = folder->path() / "content";
    fs::copy(kSource / "samples/content", content, fs::copy_options::recursive);
    {
        std::ofstream out(content / "products/70001/models/CRATE1.kordl", std::ios::trunc);
        out << R"(<?xml version="1.0" encoding="utf-8"?>
<KORDL versionMajor="5" versionMinor="14" name="Crate"><Bricks>
<Brick refID="1" designID="3001;1"><Part refID="10" designID="3001;1" materials="21:ShinyPlastic"><Bone refID="100" position="0,0,0" rotation="0,0,0,1" /></Part></Brick>
<Brick refID="2" designID="3003;1"><Part refID="20" designID="3003;1" materials="23:ShinyPlastic"><Bone refID="200" position="0,0.96,0" rotation="0,0,0,1" /></Part></Brick>
</Bricks><BuildingInstruction name="Crate"><Steps name="Crate">
<Step refID="300" name="1"><In brickRef="1" /></Step><Step refID="301" name="2"><In brickRef="2" /></Step>
</Steps></BuildingInstruction></KORDL>)";
    }
    ZORVPlatform::Tools::StepRenderOptions options;
    options.content = content;
    options.resources = kSource / "resources";
    options.product = "70001";
    options.subModel = "CRATE1";
    options.step = 1;
    options.out = folder->path() / "step1.png";
    ZORVPlatform::Tools::StepRenderResult result;
    auto scene = ZORVPlatform::Tools::StepScene::Open(options, transport,
                                                      std::make_shared<Engine::RecordingBackend>(), result);
    EXPECT_EQ(scene, nullptr) << result.bricksShown << " of " << result.bricksBuilt << " bricks shown";
    EXPECT_NE(result.error.find("names a brick without a uuid"), std::string::npos) << result.error;
    scene.reset();
    ResetSceneBuilding();
    const auto shown = ZORVPlatform::Tools::RenderStepThroughVisualizer(
        options, transport, std::make_shared<Engine::RecordingBackend>());
    EXPECT_NE(shown.error.find("names a brick without a uuid"), std::string::npos)
        << shown.error << " (" << shown.bricksAdded << " new bricks)";
}

TEST_F(WallDrawsTest, TheWallsLastStepDrawsEachRendererOnceAPassInAtMostThreeDrawCallsABrick)
{
    constexpr int kBricks = 500;  // every sixth see-through
    const fs::path content = folder->path() / "wall";
    ASSERT_TRUE(ZORVPlatform::Tools::WriteSampleContent(content, 0, kBricks));
    auto recording = std::make_shared<Engine::RecordingBackend>();
    ZORVPlatform::Tools::StepRenderOptions options;
    options.content = content;
    options.resources = kSource / "resources";
    options.product = ZORVPlatform::Tools::WallProduct;
    options.subModel = ZORVPlatform::Tools::WallSubModel;
    options.width = 480;
    options.height = 270;
    ZORVPlatform::Tools::StepRenderResult result;
    auto scene = ZORVPlatform::Tools::StepScene::Open(options, transport, recording, result);
    ASSERT_NE(scene, nullptr) << result.error;
    ASSERT_EQ(result.bricksShown, kBricks);
    scene->Draw();
    recording->ClearRecording();
    scene->Draw();

    constexpr int kSeeThrough = kBricks / 6;
    constexpr int kOpaque = kBricks - kSeeThrough;
    int opaqueDrawn = 0, opaqueCalls = 0;
    std::vector<int> seeThroughLists;
    for (const Engine::RecordedOp* op : recording->OpsOfType(Engine::RenderCommandType::DrawRendererList))
    {
        if (op->pass == "Opaque Pass")
        {
            opaqueDrawn += op->drawCount;
            opaqueCalls += op->drawCalls;
        }
        if (op->pass == "Transparent Pass (DP)")
        {
            seeThroughLists.push_back(op->drawCount);
            EXPECT_LT(op->drawCalls, op->drawCount) << "see-through neighbours share a draw";
        }
    }
    EXPECT_EQ(opaqueDrawn, 3 * kOpaque);
    EXPECT_LT(opaqueCalls, opaqueDrawn);
    EXPECT_EQ(seeThroughLists, std::vector<int>(4, 3 * kSeeThrough)) << "depth, first layer, two peels";
    EXPECT_LE(recording->drawCallCount(), 3 * kBricks)
        << recording->drawCallCount() << " draw calls, " << recording->drawCount() << " renderers drawn";
}

class ThreeQuarterFramingTest : public StepRenderTest
{
protected:
    bool NeedsGl() const override { return false; }
};

// The three-quarter framing of the tools: the bricks' bounding box stays inside the picture on both
// axes, portrait pictures included (there the horizontal field of view is the narrower one).
TEST_F(ThreeQuarterFramingTest, TheBricksStayInsideThePictureOfAnyShape)
{
    auto* root = Engine::GameObject::Create("root");
    auto* brickObject = Engine::GameObject::Create("brick", root->transform());
    auto* brick = brickObject->AddComponent<Model::SceneBrick>();
    auto* shape = Engine::GameObject::Create("shape", brickObject->transform());
    auto mesh = std::make_shared<Engine::Mesh>();
    mesh->SetVertices({Engine::Vector3(-8, 0, -2), Engine::Vector3(8, 3, 2)});
    shape->AddComponent<Engine::MeshFilter>()->sharedMesh = mesh;
    brick->Renderers.push_back(shape->AddComponent<Engine::MeshRenderer>());
    const Engine::Bounds bounds = CameraUtils::GetBounds(*root);

    for (const auto& [width, height] : {std::pair{600, 1000}, std::pair{1170, 2532}, std::pair{800, 600},
                                        std::pair{2532, 700}, std::pair{500, 500}})
    {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        Engine::Screen::SetResolution(width, height);
        auto* cameraObject = Engine::GameObject::Create("camera");
        auto* camera = cameraObject->AddComponent<Engine::Camera>();
        camera->fieldOfView = 30.0f;
        camera->SetAspect(static_cast<float>(width) / static_cast<float>(height));
        cameraObject->transform()->SetPosition(bounds.center + Engine::Vector3(1.0f, 0.8f, -1.0f));
        ZORVPlatform::Tools::ZoomFitPicture(*camera, *root, 0.0f,
                                            static_cast<float>(width) / static_cast<float>(height));
        EXPECT_EQ(camera->fieldOfView, 30.0f);
        const Engine::Vector3 centre = camera->WorldToViewportPoint(bounds.center);
        EXPECT_NEAR(centre.x, 0.5f, 1e-4f);
        EXPECT_NEAR(centre.y, 0.5f, 1e-4f);
        for (int k = 0; k < 8; ++k)
        {
            const Engine::Vector3 e = bounds.extents;
            const Engine::Vector3 corner =
                bounds.center +
                Engine::Vector3((k & 4) ? e.x : -e.x, (k & 2) ? e.y : -e.y, (k & 1) ? e.z : -e.z);
            const Engine::Vector3 seen = camera->WorldToViewportPoint(corner);
            EXPECT_TRUE(seen.x >= 0.0f && seen.x <= 1.0f && seen.y >= 0.0f && seen.y <= 1.0f)
                << "corner " << k << " at " << seen.x << ", " << seen.y;
        }
        Engine::DestroyImmediate(cameraObject);
    }
    Engine::DestroyImmediate(root);
}

}  // namespace
