// The platform's shaders drawn on the GL backend and compared with stored pictures: a sprite sheet
// with cleared viewports and its mark-up, the step camera's padding overlay, the radial gradient
// (as a blit and as the main camera's background through the pipeline), and the environment
// encoding read back for the spherical harmonics. Skipped without a GL device;
// ZORV_UPDATE_GOLDEN=1 writes the pictures anew (look at them before committing).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/GlDevice.h"
#include "engine/render/ReadBack.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Transform.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/GraphicsResources.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "engine/scene/graphics/Texture2D.h"
#include "modelsdk/Rendering/Pipeline/PipelineQuality.h"
#include "modelsdk/Rendering/Pipeline/VexoRenderPipeline.h"
#include "modelsdk/Rendering/Pipeline/VexoRenderPipelineAsset.h"
#include "platform/directing/Rendering/BrickSpriteRendering.h"
#include "platform/directing/Rendering/BrickSpriteServiceZorv.h"
#include "platform/directing/Rendering/ModelEnvironmentManager.h"
#include "platform/directing/Rendering/PlatformCameraDebugTools.h"
#include "platform/directing/Rendering/PlatformMainCamera.h"
#include "platform/directing/Rendering/PlatformShaders.h"
#include "platform/directing/Rendering/SceneTemplates.h"
#include "platform/directing/Rendering/SphericalHarmonics.h"
#include "platform/directing/Rendering/VisibilityManager.h"
#include "platform/loading/Quality/QualityManager.h"
#include "testing/GoldenImage.h"
#include "testing/GlPipelineFixture.h"
#include "testing/TempFolder.h"

using namespace ZORVPlatform::Rendering;
using ZORVPlatform::Directing::Timeline::Fitting;
using ZORVPlatform::Directing::Timeline::StepCameraData;

namespace
{
// The fixture adds the platform's shaders to the GL set-up inherited from its base. The tests
// record a command buffer or render a frame, run it on `gl`, read the result back, check a few
// pixels whose colour can be worked out by hand, and only then compare the whole picture with its
// golden file. The pixel checks therefore catch a wrong picture even if the stored one was written
// anew from it.
class PlatformShaderGoldenTest : public ZorvTesting::GlPipelineFixture
{
protected:
    void SetUp() override
    {
        GlPipelineFixture::SetUp();
        // A skip raised in the base set-up only leaves that function, so this override has to ask
        // for it. Without the check the shaders would be registered for a test that is not going
        // to run.
        if (IsSkipped())
            return;
        PlatformShaders::Register();
    }
    void TearDown() override
    {
        // gtest calls TearDown after a skipped SetUp too, so both calls also run when no shaders
        // were registered. The visibility reset comes first, while what the base fixture holds
        // still exists.
        VisibilityManager::ResetForTests();
        GlPipelineFixture::TearDown();
    }

    /// The shipped pipeline on the GL backend, drawing 160 × 120 frames.
    void UsePipeline() { GlPipelineFixture::UsePipeline(160, 120); }

    /// The render texture's picture as a CPU texture.
    static Engine::Texture2D Picture(Engine::RenderTexture& target)
    {
        Engine::Texture2D picture(target.width(), target.height(), Engine::TextureFormat::RGBA32, false);
        // ReadPixels takes no source argument and reads the active target, so the target is made
        // active for the read. The previous one is put back afterwards, which keeps the helper
        // from changing where later work in the test goes.
        Engine::RenderTexture* previous = Engine::RenderTexture::active();
        Engine::RenderTexture::SetActive(&target);
        Engine::RenderTexture::ReadPixels(Engine::Rect(0, 0, static_cast<float>(target.width()), static_cast<float>(target.height())),
                                          picture, 0, 0);
        Engine::RenderTexture::SetActive(previous);
        picture.Apply();
        return picture;
    }

    /// A 96 × 64 grey checkerboard of 8-pixel squares.
    static std::shared_ptr<Engine::Texture2D> Checker()
    {
        auto texture = std::make_shared<Engine::Texture2D>(96, 64, Engine::TextureFormat::RGBA32, false);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x)
            {
                // Integer division gives the 8 pixels of a square the same number, and the parity
                // of the sum alternates the squares. Pixel (8, 0) gives 1 + 0, odd, so 0.6; pixel
                // (8, 8) gives 1 + 1, even, so 0.85.
                const float v = ((x / 8 + y / 8) % 2) == 0 ? 0.85f : 0.6f;
                texture->SetPixel(x, y, {v, v, v, 1.0f});
            }
        texture->Apply();
        return texture;
    }
};
}  // namespace

TEST_F(PlatformShaderGoldenTest, ASpriteSheetClearsEachViewportAndMarksItUp)
{
    BrickSpriteServiceZorv service;
    // The rectangles are x, y, width and height as fractions of the 96 × 64 sheet. The first
    // covers about x 4.8 to 43.2 and y 6.4 to 57.6, the other two start at x 52.8. Pixel (48, 2)
    // lies in the gap between the columns and below all three; pixel (20, 40) lies in the first.
    // Moving a rectangle means checking those two pixels again.
    const Engine::Rect viewports[] = {{0.05f, 0.1f, 0.4f, 0.8f}, {0.55f, 0.1f, 0.4f, 0.35f}, {0.55f, 0.55f, 0.25f, 0.35f}};
    for (const Engine::Rect& r : viewports)
    {
        auto item = std::make_shared<VEXO::ModelSDK::BrickSpriteData>();
        item->viewport = r;
        item->pivot = {0.5f, 0.25f};
        service.AddItem(item);
    }
    auto* camera = Engine::GameObject::Create("SpriteCamera")->AddComponent<Engine::Camera>();
    camera->backgroundColor = {0.95f, 0.75f, 0.3f, 1.0f};
    Engine::RenderTexture sheet(96, 64);
    // The sheet starts dark (pass 0 fills the whole target).
    auto fill = PlatformShaders::MakeMaterial(PlatformShaders::ViewportClear);
    fill->SetColor("_Color", {0.15f, 0.2f, 0.3f, 1.0f});
    Engine::CommandBuffer clearAll("clear");
    clearAll.Blit({}, Engine::TextureRef(&sheet), fill.get(), 0);
    // The fill is executed before the sprites are drawn. The check outside the viewports relies on
    // this, because it expects the blue of 0.3 from the fill to survive the sprite pass.
    gl->Execute(clearAll);
    Engine::CommandBuffer commands("sprites");
    BrickSpriteRendering::RenderSprites(service, *camera, sheet, true, 4.0f, {}, false, commands);
    gl->Execute(commands);
    const Engine::Texture2D picture = Picture(sheet);
    // Outside the viewports the sheet keeps what it had; inside, the camera's background.
    EXPECT_NEAR(picture.GetPixel(48, 2).b, 0.3f, 0.02f);
    // This point has to be clear of the mark-up as well as inside a viewport, since the plain
    // background colour is expected here.
    const Engine::Color inside = picture.GetPixel(20, 40);
    EXPECT_NEAR(inside.r, 0.95f, 0.02f);
    EXPECT_NEAR(inside.g, 0.75f, 0.02f);
    ZorvTesting::ExpectMatchesGolden(picture, "sprite_sheet");
}

TEST_F(PlatformShaderGoldenTest, ThePaddingOverlayShowsTheFramedBoxAndBothPaddings)
{
    auto* object = Engine::GameObject::Create("StepCamera");
    auto* camera = object->AddComponent<Engine::Camera>();
    camera->orthographic = true;
    camera->orthographicSize = 5;
    // The aspect of 1.5 is that of the 96 × 64 target, so the framed box is not stretched in the
    // picture.
    camera->SetAspect(1.5f);
    auto* tools = object->AddComponent<PlatformCameraDebugTools>();
    // The paddings below are fractions of this size, so the same shares of the screen are framed
    // whether the quality manager reports its own base size or the fallback is used. With the
    // fallback, 0.08 × 1920 gives 153.6 and 0.15 × 1080 gives 162.
    std::pair<float, float> screen{1920, 1080};
    if (auto quality = ZORVPlatform::Rendering::QualityManager::Instance())
        screen = {static_cast<float>(quality->GetBaseScreenSize().first), static_cast<float>(quality->GetBaseScreenSize().second)};
    StepCameraData data;
    // The box runs from −3 to 4 across and from −2 to 3 upwards, so its centre is (0.5, 0.5), a
    // little right of and above the origin. The pixel checked for an untouched middle, (52, 34),
    // is likewise a little off the image's centre at (48, 32).
    data.actualFitting = std::make_shared<Fitting>(Engine::Vector3{-3, -2, 10}, Engine::Vector3{4, 3, 10});
    // The first and third components are scaled by the width, the second and fourth by the height.
    // The four shares are not all equal, and the extra padding is 0 in its last component, so
    // swapped sides change the picture.
    data.padding = {0.08f * screen.first, 0.1f * screen.second, 0.08f * screen.first, 0.15f * screen.second};
    data.paddingExtra = {0.05f * screen.first, 0.05f * screen.second, 0.05f * screen.first, 0};
    tools->SetCameraData(data);
    // This call takes no arguments and works from the data handed over just before, so the two
    // calls must keep their order, and both must come before the material is used in the blit.
    tools->SetupPaddingVisualizationData();

    auto checker = Checker();
    Engine::RenderTexture target(96, 64);
    Engine::CommandBuffer commands("overlay");
    commands.Blit(Engine::TextureRef(checker.get()), Engine::TextureRef(&target), tools->GetDebugVisualizationMaterial().get());
    gl->Execute(commands);
    const Engine::Texture2D picture = Picture(target);
    // The corner is outside the padding (blue tint); the middle is the checkerboard as it was.
    EXPECT_GT(picture.GetPixel(1, 1).b, picture.GetPixel(1, 1).r + 0.2f);
    const Engine::Color middle = picture.GetPixel(52, 34);
    // The checkerboard is grey, so a tint shows up as a difference between red and blue whichever
    // of the two greys this pixel falls on.
    EXPECT_NEAR(middle.r, middle.b, 0.01f);
    ZorvTesting::ExpectMatchesGolden(picture, "step_camera_area");
}

TEST_F(PlatformShaderGoldenTest, TheRadialGradientRunsFromItsCentreToItsEnd)
{
    auto* object = Engine::GameObject::Create("MainCamera");
    object->AddComponent<Engine::Camera>();
    auto* main = object->AddComponent<PlatformMainCamera>();
    Mosskit::Effects::RadialGradientBackgroundOptions options;
    options.Color1 = {1.0f, 0.95f, 0.8f, 1.0f};
    options.Color2 = {0.2f, 0.3f, 0.6f, 1.0f};
    options.Center = {0.3f, 0.7f};  // left of the middle, towards the top
    options.GradientSize = {0.6f, 0.5f};
    options.GradientEnd = 0.9f;
    // The blit below draws with this component's own background material, so the options have to
    // be set before the commands run.
    main->SetBackgroundGradientOptions(options);

    Engine::RenderTexture target(96, 64);
    Engine::CommandBuffer commands("gradient");
    // The source is empty: the picture comes from the material's values alone.
    commands.Blit({}, Engine::TextureRef(&target), main->BackgroundMaterial.get(), 0);
    gl->Execute(commands);
    const Engine::Texture2D picture = Picture(target);
    // 0.3 × 96 is 28.8 and 0.7 × 64 is 44.8, hence pixel (29, 45). A gradient flipped vertically
    // would have its centre near row 19 and fail here.
    const Engine::Color centre = picture.GetPixel(29, 45);  // (0.3, 0.7) from the bottom left
    EXPECT_NEAR(centre.r, 1.0f, 0.03f);
    // This corner is about 0.69 away from the centre both across and down, more than the gradient
    // size in either direction (0.6 and 0.5), so only the second colour is left.
    const Engine::Color corner = picture.GetPixel(95, 0);  // beyond the end: the second colour
    EXPECT_NEAR(corner.r, 0.2f, 0.02f);
    EXPECT_NEAR(corner.b, 0.6f, 0.02f);
    ZorvTesting::ExpectMatchesGolden(picture, "radial_gradient");
}

TEST_F(PlatformShaderGoldenTest, TheMainCameraDrawsItsGradientBackgroundThroughThePipeline)
{
    UsePipeline();

    auto* object = Engine::GameObject::Create("MainCamera");
    auto* camera = object->AddComponent<Engine::Camera>();
    camera->clearFlags = Engine::CameraClearFlags::SolidColor;
    object->transform()->SetPosition({0, 0, -10});
    auto* main = object->AddComponent<PlatformMainCamera>();
    main->CameraType = VEXO::ModelSDK::KRPCameraType::SnapshotCamera;
    Mosskit::Effects::RadialGradientBackgroundOptions options;
    options.Color1 = {0.98f, 0.98f, 1.0f, 1.0f};
    options.Color2 = {0.45f, 0.55f, 0.75f, 1.0f};
    main->SetBackgroundGradientOptions(options);
    // The test puts nothing but the camera into the scene, so the frame shows the background
    // alone. The centre and size of the gradient stay at the options' defaults, which makes this
    // golden depend on them.
    Engine::RenderPipelineManager::RenderFrame();
    auto picture = Engine::ReadBackbuffer(*gl);
    // A fatal check, because the comparison dereferences the picture.
    ASSERT_NE(picture, nullptr);
    ZorvTesting::ExpectMatchesGolden(*picture, "gradient_background", 0.02);
}

TEST_F(PlatformShaderGoldenTest, AModelEnvironmentDrawsItsGroundAndPanoramaThroughThePipeline)
{
    UsePipeline();
    // The configuration below names its environment and ground plane by these templates, so they
    // are registered before SetEnvironment is called.
    SceneTemplates::Register();
    Engine::RegisterGraphicsResources();  // PNG files as textures
    // A panorama: sky blue above the horizon, a warm ground below, as a resource file.
    ZorvTesting::TempFolder folder{"zorv-environment"};
    {
        Engine::Texture2D sky(64, 32, Engine::TextureFormat::RGBA32, false);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
            {
                // t runs from 0 in the bottom row to 1 in the top row. Blue stays at 0.95 over the
                // whole sky, while red falls from about 0.64 at the horizon row (y = 16) to 0.45
                // at the top.
                const float t = static_cast<float>(y) / 31.0f;
                sky.SetPixel(x, y, y >= 16 ? Engine::Color{0.45f + 0.4f * (1 - t), 0.65f + 0.3f * (1 - t), 0.95f, 1}
                                           : Engine::Color{0.55f, 0.42f, 0.3f, 1});
            }
        std::filesystem::create_directories(folder.path() / "ModelEnvironments");
        ASSERT_TRUE(Engine::WritePng(sky, (folder.path() / "ModelEnvironments" / "TestSky.png").string()));
    }
    // The environment map is named relative to this folder and without its extension. The file is
    // written before the folder is added and the environment is set.
    Engine::Resources::AddSearchPath(folder.path());

    auto configuration = std::make_shared<ModelEnvironmentConfiguration>();
    configuration->EnvironmentTemplet = SceneTemplates::Environment;
    configuration->EnvironmentMap = "ModelEnvironments/TestSky";
    configuration->EnvironmentScaleFactor = 3.0f;
    configuration->UseGroundPlane = true;
    configuration->GroundPlaneTemplet = SceneTemplates::GroundPlane;
    configuration->GroundScaleFactor = 0.6f;
    configuration->GroundPlaneColor = {0.35f, 0.6f, 0.35f, 1.0f};
    configuration->BackgroundColor = {1, 0, 1, 1};  // hidden behind the panorama

    auto* object = Engine::GameObject::Create("MainCamera");
    auto* camera = object->AddComponent<Engine::Camera>();
    camera->fieldOfView = 50.0f;
    // The camera stands at (0, 3, −8) and looks along (0, −3, 8), straight at the origin. The
    // step's camera data below repeats the same position and target, so the two must be changed
    // together.
    object->transform()->SetPositionAndRotation({0, 3, -8}, Engine::Quaternion::LookRotation(Engine::Vector3{0, -3, 8}));
    auto* main = object->AddComponent<PlatformMainCamera>();
    main->CameraType = VEXO::ModelSDK::KRPCameraType::SnapshotCamera;
    auto data = std::make_shared<StepCameraData>();
    data->position = {0, 3, -8};
    data->target = {0, 0, 0};
    data->focusPointDistance = 10.0f;
    auto view = std::make_unique<ZORVPlatform::DataModels::CustomViewInfo>(nullptr, nullptr, nullptr, nullptr, data, nullptr,
                                                                           nullptr, VEXO::QUIBLib::Transformation{});
    auto* manager = Engine::GameObject::Create("Environment")->AddComponent<ModelEnvironmentManager>();
    manager->SetEnvironment(main, configuration, *view);
    // SetEnvironment has to have made the ground plane; without it the green check below would
    // fail with a less telling message.
    ASSERT_NE(manager->CurrentGroundPlane(), nullptr);

    Engine::RenderPipelineManager::RenderFrame();
    auto picture = Engine::ReadBackbuffer(*gl);
    ASSERT_NE(picture, nullptr);
    // The middle of the picture looks down at the green ground; the top corners see the sky.
    const Engine::Color ground = picture->GetPixel(80, 40);
    EXPECT_GT(ground.g, ground.r + 0.1f);
    // Rows count from the bottom, so row 117 of 120 is near the top edge.
    const Engine::Color sky = picture->GetPixel(2, 117);
    EXPECT_GT(sky.b, 0.8f);
    // Blue alone would also accept the magenta background, whose blue is 1. Its red is 1 too, so
    // the upper bound on red is what proves that the panorama covers it.
    EXPECT_LT(sky.r, 0.95f);
    ZorvTesting::ExpectMatchesGolden(*picture, "model_environment", 0.02);
    manager->Cleanup();
}

TEST_F(PlatformShaderGoldenTest, TheEnvironmentIsEncodedOnTheBackendAndReadBack)
{
    // Sky above the horizon at luminance 1, ground below at 0 (rows run from the bottom).
    auto map = std::make_shared<Engine::Texture2D>(64, 32, Engine::TextureFormat::RGBA32, false);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            map->SetPixel(x, y, y >= 16 ? Engine::Color{1, 1, 1, 1} : Engine::Color{0, 0, 0, 1});
    map->Apply();
    auto* generator = Engine::GameObject::Create("Probe")->AddComponent<SphericalHarmonicsGenerator>();
    generator->environmentMap = map;
    generator->useEnvironmentMap = true;
    // The image comes out 16 rows high and twice as wide, 32 × 16, which is half the map in each
    // direction.
    generator->referenceHeight = 16;

    int width = 0, height = 0;
    const auto image = generator->ExtractImageData(width, height);
    ASSERT_EQ(width, 32);
    ASSERT_EQ(height, 16);
    ASSERT_EQ(image.size(), 32u * 16u);
    // White encodes as b = 1 − e^−1 with the chromaticity of D65; black as 0. 32-bit floats keep it.
    const Engine::Vector4 sky = image[15 * 32 + 3];
    EXPECT_NEAR(sky.z, 1.0f - std::exp(-1.0f), 1e-3f);
    EXPECT_NEAR(sky.x, 0.3127f, 2e-3f);
    EXPECT_NEAR(sky.y, 0.3290f, 2e-3f);
    // Decoding undoes the encoding: z is about 0.632, and −ln(1 − 0.632) gives back the luminance
    // 1.
    EXPECT_NEAR(SphericalHarmonicsGenerator::GetXyyColorIntensity(sky), 1.0f, 2e-3f);
    EXPECT_NEAR(image[0].z, 0.0f, 1e-6f);

    generator->ComputeSphericalHarmonics();
    ASSERT_EQ(generator->sphericalHarmonics.size(), 9u);
    const auto& sh = generator->sphericalHarmonics;
    // Half the sphere lit: the constant band is half of a fully lit one; light from above gives
    // the y band (factor −1.0233) a negative value; the sideways bands stay near 0.
    EXPECT_NEAR(sh[0], 0.5f * 0.8862276f * 12.566371f, 0.6f);
    EXPECT_LT(sh[1], -1.0f);
    EXPECT_NEAR(sh[3], 0.0f, 0.2f);
    EXPECT_NEAR(sh[2], 0.0f, 0.2f);
    EXPECT_EQ(generator->aggregateSphericalHarmonics, SphericalHarmonicsGenerator::Aggregate(sh));
    // The coefficients are also published as shader globals, and the brackets are part of the name
    // looked up.
    EXPECT_FLOAT_EQ(Engine::Shader::GetGlobalFloat("_SH[1]"), sh[1]);

    // A second computation replaces the working target.
    const Engine::RenderTexture* first = generator->WorkingTarget().get();
    generator->ComputeSphericalHarmonics();
    // The old pointer is only compared, never dereferenced, since its target may be gone by now.
    EXPECT_NE(generator->WorkingTarget().get(), first);
}

TEST_F(PlatformShaderGoldenTest, TheMeshAndInterfacePassesDrawOnTheBackend)
{
    // A square in clip space (view and projection identity) with uvs and white vertex colours.
    Engine::Mesh quad;
    quad.SetVertices({{-0.4f, -0.4f, 0}, {-0.4f, 0.4f, 0}, {0.4f, 0.4f, 0}, {0.4f, -0.4f, 0}});
    quad.SetNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
    quad.SetUVs(0, {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    quad.SetColors({Engine::Color::white(), Engine::Color::white(), Engine::Color::white(), Engine::Color::white()});
    // Both triangles share the diagonal from corner 0 to corner 2 and run the same way round, so
    // the two halves face the same side. The uvs follow the corners, with (0, 0) at the bottom
    // left.
    quad.SetTriangles({0, 1, 2, 0, 2, 3});
    quad.RecalculateBounds();

    auto ground = PlatformShaders::MakeMaterial(PlatformShaders::GroundPlane);
    ground->SetColor("_Color", {0.1f, 0.8f, 0.2f, 1.0f});
    auto gradient = PlatformShaders::MakeMaterial(PlatformShaders::RadialGradient);
    gradient->SetColor("_Color1", {1, 0, 0, 1});
    gradient->SetColor("_Color2", {0, 0, 1, 1});
    gradient->SetVector("_Center", {0.5f, 0.5f, 0, 0});
    gradient->SetVector("_GradientSize", {0.5f, 0.5f, 0, 0});
    gradient->SetFloat("_GradientEnd", 1.0f);
    auto environment = PlatformShaders::MakeMaterial(PlatformShaders::ModelEnvironment);
    const Engine::ShaderSource* source = Engine::ShaderLibrary::Find(PlatformShaders::RadialGradient);
    ASSERT_NE(source, nullptr);
    const int overlay = source->FindPass("UIOverlay");
    // Pass 0 is the one the background blit uses, so the interface pass must be a different one,
    // and a negative result is refused as well.
    ASSERT_GT(overlay, 0);

    Engine::RenderTexture target(96, 32);
    Engine::CommandBuffer commands("passes");
    commands.SetRenderTarget(Engine::TextureRef(&target));
    commands.ClearRenderTarget(Engine::ClearFlag::Color, {0, 0, 0, 1});
    commands.SetViewProjectionMatrices(Engine::Matrix4x4::identity, Engine::Matrix4x4::identity);
    // The scale makes each square 0.64 wide and 1.76 high in clip space, about 31 × 28 pixels of
    // the 96 × 32 target. With centres at −0.66, 0 and 0.66 the squares stand side by side around
    // x = 16, 48 and 80 without overlapping, and leave a thin black border above and below.
    const auto at = [](float x) { return Engine::Matrix4x4::TRS({x, 0, 0}, Engine::Quaternion::identity, {0.8f, 2.2f, 1}); };
    commands.DrawMesh(quad, at(-0.66f), *ground, 0, 0);
    // The environment material is drawn with no property set. No pixel check reads this middle
    // square; only the stored picture covers it.
    commands.DrawMesh(quad, at(0.0f), *environment, 0, 0);
    commands.DrawMesh(quad, at(0.66f), *gradient, 0, overlay);
    gl->Execute(commands);
    const Engine::Texture2D picture = Picture(target);
    const Engine::Color left = picture.GetPixel(16, 16);
    EXPECT_NEAR(left.g, 0.8f, 0.02f);
    const Engine::Color centre = picture.GetPixel(80, 16);  // the gradient's centre: the first colour
    EXPECT_GT(centre.r, 0.9f);
    EXPECT_LT(centre.b, 0.1f);
    // Pixel 70 is about a fifth of the way across the right square, so its u is near 0.2, which is
    // 0.3 from the centre with a gradient size of 0.5. The mix is therefore well on its way to
    // blue.
    const Engine::Color edge = picture.GetPixel(70, 16);  // towards its edge: more of the second
    EXPECT_GT(edge.b, centre.b + 0.2f);
    // Row 1 lies below the squares, which start near row 2, so the clear colour must come back
    // exactly.
    EXPECT_EQ(picture.GetPixel(1, 1), (Engine::Color{0, 0, 0, 1}));
    ZorvTesting::ExpectMatchesGolden(picture, "mesh_and_ui_passes");
}
