// Pictures of the pipeline on the GL backend compared with stored images: a lit brick, the
// outline of a marked brick, the final blur, transparent bricks in either draw order, a ghosted
// brick, a silhouette behind a brick. Skipped without a GL device. ZORV_UPDATE_GOLDEN=1
// writes the stored images anew (look at them before committing).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "PipelineTestSupport.h"
#include "engine/io/File.h"
#include "engine/render/GlDevice.h"
#include "engine/render/Light.h"
#include "engine/render/ReadBack.h"
#include "engine/render/ui/UIRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Graphic.h"
#include "modelsdk/Rendering/Constants.h"
#include "testing/GlPipelineFixture.h"

namespace
{
using namespace VEXO::ModelSDK;
using namespace PipelineTest;

// Folder of the stored images. ExpectPicture reads and, when asked to update, writes "<name>.png"
// here, so the name a test passes is also its file name.
const std::filesystem::path kGolden = std::filesystem::path(ZORV_TEST_DIR) / "golden";

// Adds a real GL backend to the pipeline fixture and fixes the screen size. A test builds its
// scene with the helpers, sets the camera's switches and ends in ExpectPicture, which draws a
// frame itself and compares what it reads back.
class GoldenTest : public PipelineFixture
{
protected:
    void SetUp() override
    {
        PipelineFixture::SetUp();
        std::string reason;
        gl = ZorvTesting::StartGlBackend(reason);
        if (gl == nullptr)
        {
            // GTEST_SKIP returns from SetUp and keeps the test body from running, but TearDown
            // still runs. That is why TearDown checks gl for null before it asks for errors.
            GTEST_SKIP() << "no GL device: " << reason;
        }
        // The stored images have this size, and ExpectPicture asserts it. 160 x 120 makes 19200
        // pixels, so its tolerance of one in a hundred is 192 pixels.
        Engine::Screen::SetResolution(160, 120);
    }
    void TearDown() override
    {
        if (gl != nullptr)
        {
            // The message is built only when the expectation fails, so front() is not called on an
            // empty list.
            EXPECT_TRUE(gl->errors().empty()) << gl->errors().front();
        }
        PipelineFixture::TearDown();
    }

    /// A camera looking at the origin from a three-quarter view, with a directional light.
    KRPCamera* ThreeQuarterCamera()
    {
        KRPCamera* krp = AddCamera("Golden", KRPCameraType::SnapshotCamera);
        Engine::Camera* camera = krp->LocalCamera();
        camera->backgroundColor = {0.93f, 0.93f, 0.95f, 1.0f};
        camera->fieldOfView = 30.0f;
        const Engine::Vector3 eye{3.0f, 2.6f, -3.0f};
        // The direction from the eye to the origin is -eye: an eye at (3, 2.6, -3) looks along
        // (-3, -2.6, 3). Moving the eye therefore keeps the origin in the centre of the picture.
        camera->transform()->SetPositionAndRotation(eye, Engine::Quaternion::LookRotation(-eye));
        auto* light = Engine::GameObject::Create("Sun");
        auto* sun = light->AddComponent<Engine::Light>();
        sun->type = Engine::LightType::Directional;
        sun->intensity = 1.0f;
        light->transform()->SetRotation(Engine::Quaternion::Euler(50.0f, -30.0f, 0.0f));
        return krp;
    }

    // Makes a brick at the fixture's default place with the proportions the pictures use. Tests
    // move it afterwards through its transform.
    Engine::GameObject* ColouredBrick(Engine::Color colour, bool selected)
    {
        Engine::GameObject* brick = AddBrick("Brick", 0, selected);
        brick->transform()->SetLocalScale({1.6f, 0.96f, 0.8f});
        // This writes to the shared material, so a scene with two colours needs each brick to have
        // a material of its own.
        brick->GetComponent<Engine::MeshRenderer>()->sharedMaterials()[0]->SetColor("_BaseColor", colour);
        return brick;
    }

    // Draws one frame, reads it back and compares it with the stored image. Its ASSERTs leave only
    // this function, so a caller carries on after a failure here. The backbuffer still holds the
    // compared frame afterwards, and several tests read it a second time.
    void ExpectPicture(const std::string& name)
    {
        // A test whose camera uses persistent textures has to draw a frame of its own beforehand,
        // as this call draws just one.
        Engine::RenderPipelineManager::RenderFrame();
        auto picture = Engine::ReadBackbuffer(*gl);
        ASSERT_NE(picture, nullptr);
        const auto file = kGolden / (name + ".png");
        // An updating run writes the file and then goes on to load and compare it, so the
        // picture's way through PNG and back is exercised too. Any value other than "1" leaves the
        // files alone.
        if (const char* update = std::getenv("ZORV_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1")
        {
            ASSERT_TRUE(Engine::WritePng(*picture, file.string()));
        }
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << "no stored image " << file << " (ZORV_UPDATE_GOLDEN=1 writes it)";
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The 2 x 2 size is a placeholder that LoadImage replaces with the size in the file.
        Engine::Texture2D stored(2, 2);
        ASSERT_TRUE(stored.LoadImage(bytes));
        // Both sizes must agree before the loop below, which counts through the stored pixels and
        // uses the same index for the picture.
        ASSERT_EQ(stored.width(), picture->width());
        ASSERT_EQ(stored.height(), picture->height());
        const auto a = stored.GetPixels32();
        const auto b = picture->GetPixels32();
        int off = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
        {
            // The largest difference of the three colour channels decides, and alpha is ignored.
            // For (200, 100, 50) against (180, 130, 50) the differences are 20, 30 and 0, so the
            // pixel has 30 and counts as off.
            const int d = std::max({std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g), std::abs(a[i].b - b[i].b)});
            off += d > 24 ? 1 : 0;
        }
        // A few pixels on edges may round the other way on another rasteriser.
        EXPECT_LE(off, static_cast<int>(a.size() / 100)) << name << ": " << off << " pixels differ";
        // A picture that fails is left in the temporary folder as "<name>.actual.png", to be
        // looked at beside the stored one.
        if (off > static_cast<int>(a.size() / 100))
        {
            Engine::WritePng(*picture, (std::filesystem::temp_directory_path() / (name + ".actual.png")).string());
        }
    }

    // Null when no device could be started. Held for the whole test because ReadBackbuffer and the
    // error check in TearDown use it.
    std::shared_ptr<Engine::GlBackend> gl;
};

TEST_F(GoldenTest, ALitBrick)
{
    ThreeQuarterCamera();
    ColouredBrick({0.8f, 0.1f, 0.1f, 1.0f}, false);
    ExpectPicture("lit_brick");
}

// The image-carrying looks of a brick: a decoration or sticker shows its image ("_BaseMap"), a
// paint material its paint map over the plastic colour, a foil without a visible shell its image
// through the transparent layers. Each box is seen in the middle of the picture in the image's
// colour (lit, so only the colour's hue is compared).
TEST_F(GoldenTest, DecorationsPaintMapsAndFoilsShowTheirImages)
{
    struct Case
    {
        // Shown by SCOPED_TRACE, so a failure tells which look of the table it belongs to.
        const char* label;
        const char* shader;
        const char* textureProperty;
        // A transparent case also gets the transparent queue and layer; the others keep what
        // AddBrick gave them.
        bool transparent;
        int channel;  // of the image's colour: 0 red, 1 green, 2 blue
    };
    // The paint map is green over red plastic, so a shader that ignored the map would leave red
    // dominant and fail. The other cases have a white base colour, which leaves the image's own
    // hue to be seen.
    const Case cases[] = {
        {"decoration", "Custom/KRP_Decoration", "_BaseMap", false, 0},
        {"sticker", "Standard/Decoration", "_BaseMap", false, 2},
        {"paint map over red plastic", "Custom/KRP_Lit", "_PaintMap", false, 1},
        {"double-sided foil", Constants::SN_KRP_FOIL_DOUBLE_SIDED, "_BaseMap", true, 2},
        {"one-sided foil", Constants::SN_KRP_FOIL_ONE_SIDED, "_BaseMap", true, 1},
    };
    ThreeQuarterCamera();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Engine::GameObject* brick = ColouredBrick({0.8f, 0.1f, 0.1f, 1.0f}, false);
        auto material = std::make_shared<Engine::Material>(Engine::Shader::Register(c.shader));
        material->SetColor("_BaseColor", c.textureProperty == std::string("_PaintMap")
                                             ? Engine::Color(0.8f, 0.1f, 0.1f, 1.0f)
                                             : Engine::Color(1, 1, 1, 1));
        // One channel at 0.9 and the others at 0.05 stand 18 to 1 before lighting, which leaves
        // ample room for the factor of two asked for below.
        Engine::Color colour(0.05f, 0.05f, 0.05f, 1.0f);
        (&colour.r)[c.channel] = 0.9f;
        // All four texels have one colour, so neither texture coordinates nor filtering can change
        // what the centre shows.
        auto image = std::make_shared<Engine::Texture2D>(2, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                image->SetPixel(x, y, colour);
        image->Apply();
        material->SetTexture(c.textureProperty, image);
        if (c.transparent)
        {
            material->SetRenderQueue(3000);
            brick->layer = RenderConstants::TRANSPARENT_LAYER().GetMask();
        }
        brick->GetComponent<Engine::MeshRenderer>()->SetSharedMaterial(material);
        Engine::RenderPipelineManager::RenderFrame();
        auto picture = Engine::ReadBackbuffer(*gl);
        ASSERT_NE(picture, nullptr);
        // Pixels are stored row by row. For 160 x 120 the index is 60 * 160 + 80 = 9680.
        const Engine::Color32 centre = picture->GetPixels32()[static_cast<size_t>(
            picture->height() / 2 * picture->width() + picture->width() / 2)];
        const int channels[3] = {centre.r, centre.g, centre.b};
        for (int other = 0; other < 3; ++other)
        {
            if (other != c.channel)
            {
                // The image's channel must be more than twice each of the others. A centre of (20,
                // 180, 30) passes for green, since 40 and 60 are below 180, while (100, 180, 30)
                // fails on red.
                EXPECT_LT(channels[other] * 2, channels[c.channel])
                    << "centre (" << channels[0] << ", " << channels[1] << ", " << channels[2] << ")";
            }
        }
        // The next case puts its brick in the same place, so this one has to be gone before the
        // next frame.
        Engine::DestroyImmediate(brick);
    }
}

// Needs both switches: the brick made as selected and the camera's EnableOutline.
TEST_F(GoldenTest, TheOutlineOfAMarkedBrick)
{
    KRPCamera* krp = ThreeQuarterCamera();
    krp->EnableOutline = true;
    ColouredBrick({0.95f, 0.8f, 0.1f, 1.0f}, true);
    ExpectPicture("outlined_brick");
}

TEST_F(GoldenTest, TheFinalBlur)
{
    KRPCamera* krp = ThreeQuarterCamera();
    krp->EnableFinalBlur = true;
    krp->FinalBlurSize = 6.0f;
    ColouredBrick({0.1f, 0.3f, 0.8f, 1.0f}, false);
    ExpectPicture("blurred_brick");
}

// Compares single pixels instead of a stored image. There is no brick in this scene, so everything
// outside the two panels is plain background.
TEST_F(GoldenTest, TheFinalBlurCoversAScreenSpaceCameraCanvasButNotAnOverlayOne)
{
    KRPCamera* krp = ThreeQuarterCamera();
    krp->EnableFinalBlur = true;
    krp->FinalBlurSize = 6.0f;
    krp->RenderNonOverlayUI = true;
    Engine::UIRenderer::InstallFrameOverlay();
    // Black panels with sharp edges: one on a screen-space-camera canvas at the left, one on an
    // overlay canvas at the right (screen pixels 160 x 120).
    auto panel = [](Engine::GameObject* canvas, float x0, float x1)
    {
        // Both anchors sit in the lower left corner, so size and position count in canvas pixels
        // from there. For 10 and 70 the panel is 60 wide around x = 40, and its height of 80
        // around y = 60 covers 20 to 100.
        Engine::GameObject* go = Engine::GameObject::CreateUI("Panel", canvas->transform());
        auto* rt = go->transform()->rectTransform();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetSizeDelta({x1 - x0, 80});
        rt->SetAnchoredPosition({(x0 + x1) / 2, 60});
        go->AddComponent<Engine::Image>()->color = Engine::Color(0, 0, 0, 1);
    };
    Engine::GameObject* cameraCanvas = Engine::GameObject::CreateUI("CameraCanvas");
    auto* c = cameraCanvas->AddComponent<Engine::Canvas>();
    c->renderMode = Engine::RenderMode::ScreenSpaceCamera;
    c->worldCamera = krp->LocalCamera();
    c->planeDistance = 2.0f;
    panel(cameraCanvas, 10, 70);
    Engine::GameObject* overlayCanvas = Engine::GameObject::CreateUI("OverlayCanvas");
    overlayCanvas->AddComponent<Engine::Canvas>();
    panel(overlayCanvas, 110, 150);
    // Brings the canvases up to date with the panels just added before the frame is drawn.
    Engine::Canvas::ForceUpdateCanvases();
    Engine::RenderPipelineManager::RenderFrame();
    auto picture = Engine::ReadBackbuffer(*gl);
    ASSERT_NE(picture, nullptr);
    const auto pixels = picture->GetPixels32();
    // The red channel is enough here, because the panels are black and the background is nearly
    // white.
    auto at = [&](int x, int y) { return static_cast<int>(pixels[static_cast<std::size_t>(y * picture->width() + x)].r); };
    // x = 90 lies 20 pixels from either panel, out of reach of the blur, and so gives the
    // reference value for the checks below.
    const int background = at(90, 60);
    EXPECT_GT(background, 200);
    // The camera canvas's edge at x = 70 is smeared both ways...
    EXPECT_LT(at(72, 60), background - 12);
    // Two pixels inside the panel: a sharp edge would leave 0 here, so a value above 12 means that
    // background has bled in.
    EXPECT_GT(at(68, 60), 12);
    // ... the overlay's edge at x = 110 is sharp, drawn after the blur.
    EXPECT_NEAR(at(108, 60), background, 3);
    EXPECT_LT(at(112, 60), 4);
    EXPECT_LT(at(130, 60), 4);
    // Writes the picture only when the variable names a folder; the test's result does not depend
    // on it.
    if (const char* dir = std::getenv("ZORV_UI_PICTURES"))
    {
        Engine::WritePng(*picture, std::string(dir) + "/blur_camera_canvas_not_overlay.png");
    }
}

// The parameter chooses the order in which the transparent bricks are made. Both runs compare with
// one stored image. An updating run compares each picture with the file it has just written, so
// independence of the order shows only in a normal run.
class TransparentGoldenTest : public GoldenTest,
                              public ::testing::WithParamInterface<bool>
{
protected:
    Engine::GameObject* TransparentBrick(Engine::Vector3 position, Engine::Color colour)
    {
        Engine::GameObject* brick = ColouredBrick(colour, false);
        brick->layer = RenderConstants::TRANSPARENT_LAYER().GetMask();
        brick->transform()->SetPosition(position);
        brick->GetComponent<Engine::MeshRenderer>()->sharedMaterials()[0]->SetRenderQueue(3000);
        return brick;
    }
};

// Two overlapping transparent bricks in front of an opaque one: every surface shows through the
// ones in front of it, and the picture does not depend on the order the bricks were made in.
TEST_P(TransparentGoldenTest, TransparentBricksInFrontOfAnOpaqueOneShowEverySurfaceInAnyOrder)
{
    ThreeQuarterCamera();
    // From the eye at (3, 2.6, -3) this brick is about 5.5 away, the middle one 4.7 and the nearer
    // one 3.8, so the three lie clearly one behind the other.
    ColouredBrick({0.8f, 0.1f, 0.1f, 1.0f}, false)->transform()->SetPosition({0.0f, 0.0f, 0.8f});
    const Engine::Vector3 nearer{0.6f, 0.3f, -1.2f};
    const Engine::Vector3 middle{0.0f, 0.1f, -0.4f};
    if (GetParam())
    {
        TransparentBrick(nearer, {0.1f, 0.8f, 0.2f, 0.5f});
        TransparentBrick(middle, {0.1f, 0.3f, 0.9f, 0.5f});
    }
    else
    {
        TransparentBrick(middle, {0.1f, 0.3f, 0.9f, 0.5f});
        TransparentBrick(nearer, {0.1f, 0.8f, 0.2f, 0.5f});
    }
    ExpectPicture("transparent_bricks");
}

INSTANTIATE_TEST_SUITE_P(DrawOrders, TransparentGoldenTest, ::testing::Bool());

// Lets a test switch on ghosting or silhouetting directly. The pipeline asks these two overrides
// when it decides which passes take part.
class LooksCamera final : public KRPCamera
{
public:
    bool ghost = false;
    bool silhouette = false;
    bool IsCurrentlyGhosting() override { return ghost; }
    bool IsCurrentlySilhouetting() override { return silhouette; }
};

// For looks that need the main scene camera and its persistent textures. Except for the shadow
// test, which draws more, a test draws one frame first and lets ExpectPicture draw the second.
class LooksGoldenTest : public GoldenTest
{
protected:
    /// The main scene camera (persistent data from its second frame) looking straight at the origin.
    LooksCamera* MainCamera()
    {
        auto* object = Engine::GameObject::Create("Main");
        auto* camera = object->AddComponent<Engine::Camera>();
        camera->clearFlags = Engine::CameraClearFlags::SolidColor;
        camera->backgroundColor = {0.93f, 0.93f, 0.95f, 1.0f};
        camera->fieldOfView = 30.0f;
        const Engine::Vector3 eye{1.5f, 1.5f, -6.0f};
        object->transform()->SetPositionAndRotation(eye, Engine::Quaternion::LookRotation(-eye));
        auto* looks = object->AddComponent<LooksCamera>();
        looks->CameraType = KRPCameraType::MainSceneCameraDP;
        looks->BloomIntensity = 0.0f;  // these pictures show the blends alone
        // The name matters: the shadow test finds this light again by "Sun".
        auto* sun = Engine::GameObject::Create("Sun")->AddComponent<Engine::Light>();
        sun->type = Engine::LightType::Directional;
        sun->transform()->SetRotation(Engine::Quaternion::Euler(50.0f, -30.0f, 0.0f));
        return looks;
    }
    Engine::GameObject* BrickAt(Engine::Vector3 position, Engine::Color colour, int layer)
    {
        Engine::GameObject* brick = ColouredBrick(colour, false);
        brick->layer = layer;
        brick->transform()->SetPosition(position);
        return brick;
    }
};

// A brick standing on a plate under a low sun from the right: the plate darkens where the brick hides the
// sun and nowhere does the shadow brighten anything.
TEST_F(LooksGoldenTest, ABrickCastsItsShadowOnThePlateBelow)
{
    LooksCamera* looks = MainCamera();
    looks->ShadowStrength = 1.0f;
    auto* sun = Engine::GameObject::Find("Sun")->GetComponent<Engine::Light>();
    sun->shadows = Engine::LightShadows::Soft;
    sun->transform()->SetRotation(Engine::Quaternion::Euler(40.0f, -70.0f, 0.0f));
    looks->SetMainLight(sun->gameObject());
    asset->Settings.ShadowParameters.Filter = ShadowFilter::PCF3x3;
    // The eye is about 6.4 from the origin, so 20 takes in the whole plate and the brick.
    asset->Settings.ShadowParameters.MaxDistance = 20.0f;
    const int bricks = RenderConstants::OPAQUE_LAYER().GetMask();
    Engine::GameObject* plate = BrickAt({0.0f, -0.9f, 0.0f}, {0.55f, 0.56f, 0.55f, 1.0f}, bricks);
    plate->transform()->SetLocalScale({5.0f, 0.2f, 4.0f});
    // The plate's top is at -0.9 + 0.1 = -0.8 and the brick's underside at -0.32 - 0.48 = -0.8, so
    // the two touch without a gap for light to pass through.
    Engine::GameObject* brick = BrickAt({0.3f, -0.32f, 0.2f}, {0.9f, 0.7f, 0.1f, 1.0f}, bricks);
    brick->transform()->SetLocalScale({1.6f, 0.96f, 0.8f});
    // The reference has the same scene and light with the strength at zero, so the shadow is the
    // one difference. The first of the two frames makes the persistent textures.
    looks->ShadowStrength = 0.0f;
    Engine::RenderPipelineManager::RenderFrame();
    Engine::RenderPipelineManager::RenderFrame();
    auto plain = Engine::ReadBackbuffer(*gl);
    ASSERT_NE(plain, nullptr);
    looks->ShadowStrength = 1.0f;
    ExpectPicture("shadowed_brick");
    auto shadowed = Engine::ReadBackbuffer(*gl);
    ASSERT_NE(shadowed, nullptr);
    const auto a = plain->GetPixels32();
    const auto b = shadowed->GetPixels32();
    int darkened = 0;
    int brightened = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        // Change of the sum of the three channels. A plate pixel going from (140, 142, 140) to
        // (100, 102, 100) gives 302 - 422 = -120 and counts as darkened; a rise of up to 6 is
        // taken as rounding.
        const int d = int(b[i].r) + b[i].g + b[i].b - (int(a[i].r) + a[i].g + a[i].b);
        darkened += d < -60 ? 1 : 0;
        brightened += d > 6 ? 1 : 0;
    }
    EXPECT_GT(darkened, 150) << "a shadow falls on the plate";
    EXPECT_EQ(brightened, 0);
}

TEST_F(LooksGoldenTest, AGhostedBrickBlendsOverTheSceneAtTheGhostAlpha)
{
    LooksCamera* looks = MainCamera();
    looks->ghost = true;
    looks->GhostAlpha = 0.35f;
    BrickAt({-0.7f, 0.0f, 0.0f}, {0.8f, 0.1f, 0.1f, 1.0f}, 0);
    // Half a unit nearer to the camera than the ordinary brick, and on the ghost layer, which is
    // what sends it through the ghost passes.
    BrickAt({0.7f, 0.0f, -0.5f}, {0.1f, 0.3f, 0.8f, 1.0f}, RenderConstants::GHOST_LAYER().GetMask());
    Engine::RenderPipelineManager::RenderFrame();  // makes the persistent textures
    ExpectPicture("ghosted_brick");
}

TEST_F(LooksGoldenTest, ASilhouetteShowsThroughTheBrickInFrontOfIt)
{
    LooksCamera* looks = MainCamera();
    looks->silhouette = true;
    looks->SilhouetteAlpha = 0.4f;
    looks->SilhouetteColor = {0.1f, 0.7f, 0.2f, 1.0f};
    BrickAt({0.0f, 0.0f, -1.0f}, {0.8f, 0.1f, 0.1f, 1.0f}, 0);
    // Larger than the brick in front and shifted to the side and up, so the picture holds both a
    // covered and an uncovered part of the silhouette.
    Engine::GameObject* behind = BrickAt({0.5f, 0.3f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, RenderConstants::SILHOUETTE_LAYER().GetMask());
    behind->transform()->SetLocalScale({2.4f, 1.2f, 0.8f});
    Engine::RenderPipelineManager::RenderFrame();
    ExpectPicture("silhouette_behind_brick");
}

// Two frames of the same scene, the second with bloom: only pixels near a bright surface change.
TEST_F(GoldenTest, BloomBrightensOnlyABrightSurface)
{
    KRPCamera* krp = ThreeQuarterCamera();
    krp->CameraType = KRPCameraType::MainSceneCameraSimple;
    krp->LocalCamera()->backgroundColor = {0.05f, 0.05f, 0.06f, 1.0f};
    // Only the white brick can pass this threshold; the background at about 0.05 and the dark
    // brick at about 0.12 stay far below it.
    krp->BloomTreshold = 0.75f;
    krp->BloomTresholdKnee = 0.1f;
    krp->BloomBlurFactor = 6.0f;
    krp->BloomIntensity = 0.0f;
    ColouredBrick({1.0f, 1.0f, 1.0f, 1.0f}, false)->transform()->SetPosition({-0.9f, 0.0f, 0.9f});
    ColouredBrick({0.12f, 0.12f, 0.14f, 1.0f}, false)->transform()->SetPosition({0.9f, 0.0f, -0.9f});
    Engine::RenderPipelineManager::RenderFrame();
    auto plain = Engine::ReadBackbuffer(*gl);
    ASSERT_NE(plain, nullptr);
    krp->BloomIntensity = 1.5f;
    ExpectPicture("bloomed_bricks");
    auto bloomed = Engine::ReadBackbuffer(*gl);
    ASSERT_NE(bloomed, nullptr);

    const int w = plain->width(), h = plain->height();
    const auto a = plain->GetPixels32();
    const auto b = bloomed->GetPixels32();
    auto brightness = [](const Engine::Color32& c) { return std::max({int(c.r), int(c.g), int(c.b)}); };
    // Pixels within the glow's reach of a bright pixel (a square of 2 x 20 + 1 pixels).
    constexpr int reach = 20;
    // Two passes spread the bright pixels, first along rows and then along columns, which together
    // give the square. Each pixel needs at most 41 + 41 looks instead of 41 * 41 = 1681.
    std::vector<int> nearRow(a.size(), 0), near(a.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int dx = -reach; dx <= reach && !nearRow[y * w + x]; ++dx)
            {
                // Columns outside the picture are skipped; otherwise the index would run on into
                // the neighbouring row.
                const int xx = x + dx;
                nearRow[y * w + x] = xx >= 0 && xx < w && brightness(a[y * w + xx]) >= 200;
            }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int dy = -reach; dy <= reach && !near[y * w + x]; ++dy)
            {
                const int yy = y + dy;
                near[y * w + x] = yy >= 0 && yy < h && nearRow[yy * w + x];
            }
    long gained = 0;
    int farChanged = 0, darkened = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        const int d = brightness(b[i]) - brightness(a[i]);
        // Only gains are added up, so a pixel that darkened cannot cancel one that glows.
        gained += std::max(d, 0);
        darkened += d < -2 ? 1 : 0;
        farChanged += !near[i] && std::abs(d) > 2 ? 1 : 0;
    }
    EXPECT_GT(gained, 2000) << "the bright brick glows";
    EXPECT_EQ(darkened, 0);
    EXPECT_EQ(farChanged, 0) << "pixels away from the bright brick stay as they were";
}

// A frame at half the render scale is presented at the screen's size: through the compute
// resize in each of its modes (and through the final copy without upscaling) the picture stays
// close to the frame drawn at full scale, and the Lanczos picture matches its stored image.
TEST_F(GoldenTest, AnUpscaledFrameMatchesItsReference)
{
    KRPCamera* krp = ThreeQuarterCamera();
    krp->CameraType = KRPCameraType::MainSceneCameraSimple;
    krp->BloomIntensity = 0.0f;
    ColouredBrick({0.2f, 0.6f, 0.3f, 1.0f}, false);
    Engine::RenderPipelineManager::RenderFrame();
    auto full = Engine::ReadBackbuffer(*gl);
    ASSERT_NE(full, nullptr);
    krp->rendering.renderScale = 0.5f;
    // Mean difference per channel on the scale of 0 to 255. It counts through the full-scale
    // frame's pixels, so the picture passed in must have the same size.
    auto meanDifference = [&](const Engine::Texture2D& picture)
    {
        const auto a = full->GetPixels32();
        const auto b = picture.GetPixels32();
        double sum = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i)
        {
            sum += std::abs(a[i].r - b[i].r) + std::abs(a[i].g - b[i].g) + std::abs(a[i].b - b[i].b);
        }
        return sum / (3.0 * static_cast<double>(a.size()));
    };
    Engine::RenderPipelineManager::RenderFrame();
    auto copied = Engine::ReadBackbuffer(*gl);
    ASSERT_NE(copied, nullptr);
    EXPECT_LT(meanDifference(*copied), 4.0);
    krp->upscaling->mode = UpscalingMode::ImageScaling;
    // Lanczos has to stay last: the mode set in the final round is the one ExpectPicture draws
    // with after the loop.
    for (auto mode : {UpscalingImageScalingMode::Nearest, UpscalingImageScalingMode::Bilinear, UpscalingImageScalingMode::Lanczos})
    {
        SCOPED_TRACE(static_cast<int>(mode));
        krp->upscaling->imageScalingMode = mode;
        Engine::RenderPipelineManager::RenderFrame();
        auto upscaled = Engine::ReadBackbuffer(*gl);
        ASSERT_NE(upscaled, nullptr);
        ASSERT_EQ(upscaled->width(), 160);
        ASSERT_EQ(upscaled->height(), 120);
        EXPECT_LT(meanDifference(*upscaled), 4.0);
    }
    ExpectPicture("upscaled_brick");
}

// Ambient occlusion of the low tier: it only darkens, most of all where a brick stands on another.
TEST_F(GoldenTest, AmbientOcclusionDarkensTheCreaseOfStackedBricks)
{
    // The ambient occlusion pass takes part only in the low tier.
    quality->tier = PipelineQualityTier::Low;
    KRPCamera* krp = ThreeQuarterCamera();
    krp->CameraType = KRPCameraType::MainSceneCameraSimple;
    ColouredBrick({0.9f, 0.9f, 0.85f, 1.0f}, false);
    // Raised by one brick height of 0.96 and shifted by 0.4, so it rests on the lower brick and
    // leaves a step and an overhang where occlusion gathers.
    ColouredBrick({0.9f, 0.9f, 0.85f, 1.0f}, false)->transform()->SetPosition({0.4f, 0.96f, 0.0f});
    // Strength zero, with tier and scene unchanged, gives the reference frame for the comparison
    // below.
    asset->Settings.SSAOParameters.Strength = 0.0f;
    Engine::RenderPipelineManager::RenderFrame();
    auto plain = Engine::ReadBackbuffer(*gl);
    ASSERT_NE(plain, nullptr);
    asset->Settings.SSAOParameters.Strength = 1.15f;
    ExpectPicture("occluded_bricks");
    auto occluded = Engine::ReadBackbuffer(*gl);
    ASSERT_NE(occluded, nullptr);
    const auto a = plain->GetPixels32();
    const auto b = occluded->GetPixels32();
    int brighter = 0;
    long darkening = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        const int d = int(b[i].r) + b[i].g + b[i].b - (int(a[i].r) + a[i].g + a[i].b);
        brighter += d > 6 ? 1 : 0;
        darkening += std::max(-d, 0);
    }
    EXPECT_EQ(brighter, 0);
    EXPECT_GT(darkening, 1000);
}

}  // namespace
