// The UI renderer: canvases drawn on the GL device against golden images at scale 1 and 2 (a
// sliced panel with text, button states and a slider, canvas-group alpha with a radial fill, text cut by a
// soft rect mask), overlay order by sorting order, a line's ink inside its measured rectangle, each
// texture axis wrapping by its own mode, and on the recording side: unchanged frames rebuild
// nothing, batching by texture, degenerate rectangles and destroyed textures draw nothing, a shader
// without a program falls back once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include "engine/core/Debug.h"
#include "engine/io/File.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/GlDevice.h"
#include "engine/render/BuiltinShaders.h"
#include "engine/render/ReadBack.h"
#include "engine/render/RenderGraph.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/ui/UIRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Graphic.h"
#include "engine/scene/ui/Selectable.h"
#include "engine/text/GlyphAtlas.h"
#include "testing/GoldenImage.h"
#include "testing/SceneFixture.h"

using namespace Engine;

namespace
{

constexpr int Width = 160;
constexpr int Height = 120;

/// A 32 × 32 sprite: an 8-pixel dark border around a light centre (border 8 on each side).
std::shared_ptr<Sprite> PanelSprite()
{
    static std::shared_ptr<Sprite> sprite = []
    {
        auto texture = std::make_shared<Texture2D>(32, 32, TextureFormat::RGBA32, false);
        std::vector<Color32> pixels(32 * 32);
        for (int y = 0; y < 32; ++y)
        {
            for (int x = 0; x < 32; ++x)
            {
                const bool border = x < 8 || y < 8 || x >= 24 || y >= 24;
                pixels[static_cast<size_t>(y * 32 + x)] = border ? Color32{40, 60, 140, 255} : Color32{230, 230, 220, 255};
            }
        }
        texture->SetPixels32(pixels);
        texture->Apply(false);
        return Sprite::Create(texture, Rect(0, 0, 32, 32), Vector2(0.5f, 0.5f), 100.0f, Vector4(8, 8, 8, 8));
    }();
    return sprite;
}

/// A 64 × 64 sprite whose alpha is a disc filling it (white).
std::shared_ptr<Sprite> DiscSprite()
{
    static std::shared_ptr<Sprite> sprite = []
    {
        auto texture = std::make_shared<Texture2D>(64, 64, TextureFormat::RGBA32, false);
        std::vector<Color32> pixels(64 * 64);
        for (int y = 0; y < 64; ++y)
        {
            for (int x = 0; x < 64; ++x)
            {
                const float dx = static_cast<float>(x) + 0.5f - 32.0f, dy = static_cast<float>(y) + 0.5f - 32.0f;
                const bool inside = dx * dx + dy * dy <= 32.0f * 32.0f;
                pixels[static_cast<size_t>(y * 64 + x)] = Color32{255, 255, 255, static_cast<uint8_t>(inside ? 255 : 0)};
            }
        }
        texture->SetPixels32(pixels);
        texture->Apply(false);
        return Sprite::Create(texture, Rect(0, 0, 64, 64), Vector2(0.5f, 0.5f), 100.0f, Vector4());
    }();
    return sprite;
}

/// A 64 × 4 sprite whose alpha rises from 0 at the left to 1 at the right.
std::shared_ptr<Sprite> RampSprite()
{
    static std::shared_ptr<Sprite> sprite = []
    {
        auto texture = std::make_shared<Texture2D>(64, 4, TextureFormat::RGBA32, false);
        std::vector<Color32> pixels(64 * 4);
        for (int y = 0; y < 4; ++y)
        {
            for (int x = 0; x < 64; ++x)
            {
                pixels[static_cast<size_t>(y * 64 + x)] =
                    Color32{255, 255, 255, static_cast<uint8_t>((static_cast<float>(x) + 0.5f) / 64.0f * 255.0f)};
            }
        }
        texture->SetPixels32(pixels);
        texture->Apply(false);
        return Sprite::Create(texture, Rect(0, 0, 64, 4), Vector2(0.5f, 0.5f), 100.0f, Vector4());
    }();
    return sprite;
}

class UIRender : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        ZorvTesting::SceneFixture::SetUp();
        Screen::SetResolution(Width, Height);
    }
    void TearDown() override
    {
        RenderPipelineManager::Reset();
        context.reset();
        backend.reset();
        Screen::Reset();
        ZorvTesting::SceneFixture::TearDown();
    }

    bool StartGl()
    {
        std::string reason;
        device = GlDevice::Create(&reason);
        if (!device)
        {
            skipReason = "no GL device: " + reason;
            return false;
        }
        backend = std::make_unique<GlBackend>(device);
        context = std::make_unique<ScriptableRenderContext>(*backend);
        return true;
    }

    /// An overlay canvas at `scale` (the screen is `scale` times the canvas size).
    GameObject* MakeCanvas(const char* name, int sortingOrder = 0, float scale = 1.0f)
    {
        Screen::SetResolution(static_cast<int>(Width * scale), static_cast<int>(Height * scale));
        GameObject* go = GameObject::CreateUI(name);
        auto* canvas = go->AddComponent<Canvas>();
        canvas->sortingOrder = sortingOrder;
        go->AddComponent<CanvasScaler>()->scaleFactor = scale;
        return go;
    }

    /// A child whose rectangle is `size` centred at `center` (canvas units from the lower left).
    template <class G>
    static G* Make(const char* name, GameObject* parent, Vector2 center, Vector2 size)
    {
        GameObject* go = GameObject::CreateUI(name, parent->transform());
        auto* rt = go->transform()->rectTransform();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(center);
        return go->AddComponent<G>();
    }

    /// Draws the overlay canvases into a fresh target and reads it back.
    /// `stencil`: the renderer is told that the target has a stencil plane (as the overlay's has).
    std::shared_ptr<Texture2D> Render(float scale = 1.0f, Color clear = Color(0.1f, 0.1f, 0.1f, 1.0f),
                                      const std::string& suffix = "", UIRenderer* renderer = nullptr,
                                      bool stencil = true)
    {
        UIRenderer& drawing = renderer != nullptr ? *renderer : ui;
        const int w = static_cast<int>(Width * scale), h = static_cast<int>(Height * scale);
        Canvas::ForceUpdateCanvases();
        auto target = std::make_shared<RenderTexture>(w, h);
        target->Create();
        // As the frame's overlay pass draws: into a target with a depth-and-stencil plane.
        RenderGraph graph("UI");
        CommandBuffer cmd("UI");
        {
            auto scope = graph.RecordAndExecute({cmd.name, &cmd, context.get(), 1});
            struct Data
            {
                TextureHandle color, depth;
            };
            Data* data = nullptr;
            auto builder = graph.AddRenderPass("Overlay", data);
            TextureDesc depth;
            depth.name = "DepthStencil";
            depth.width = w;
            depth.height = h;
            depth.format = GraphicsFormat::D24_UNorm_S8_UInt;
            depth.clearBuffer = true;
            data->color = builder.UseColorBuffer(graph.ImportTexture(target.get()), 0);
            data->depth = builder.UseDepthBuffer(graph.CreateTexture(depth), DepthAccess::ReadWrite);
            builder.SetRenderFunc<Data>(
                [&](Data&, RenderGraphContext& ctx)
                {
                    ctx.cmd.ClearRenderTarget(ClearFlag::Color, clear);
                    drawing.RecordOverlay(ctx.cmd, w, h, stencil);
                });
        }
        context->ExecuteCommandBuffer(cmd);
        context->Submit();
        graph.EndFrame();
        graph.Cleanup();
        auto picture = std::make_shared<Texture2D>(w, h, TextureFormat::RGBA32, false);
        picture->SetPixels(target->GetPixels());
        picture->Apply(false);
        if (const char* dir = std::getenv("ZORV_UI_PICTURES"))
        {
            WritePng(*picture, std::string(dir) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                   suffix + "_" + std::to_string(static_cast<int>(scale)) + ".png");
        }
        return picture;
    }

    static Color32 At(const Texture2D& picture, float x, float y, float scale = 1.0f)
    {
        return picture.GetPixels32()[static_cast<size_t>(static_cast<int>(y * scale) * picture.width() +
                                                         static_cast<int>(x * scale))];
    }

    std::shared_ptr<GlDevice> device;
    std::unique_ptr<GlBackend> backend;
    std::unique_ptr<ScriptableRenderContext> context;
    UIRenderer ui;
    std::string skipReason;
};

#define REQUIRE_GL()              \
    if (!StartGl())               \
    {                             \
        GTEST_SKIP() << skipReason; \
    }

TEST_F(UIRender, PanelWithSlicedImageTextAndButtonStatesMatchesGoldenAtScaleOneAndTwo)
{
    REQUIRE_GL();
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        GameObject* canvas = MakeCanvas("Canvas", 0, scale);
        auto* panel = Make<Image>("Panel", canvas, {80, 60}, {140, 100});
        panel->sprite = PanelSprite();
        panel->type = Image::Type::Sliced;
        auto* title = Make<Text>("Title", panel->gameObject(), {70, 80}, {120, 24});
        title->font = "DejaVuSans";
        title->fontSize = 16;
        title->color = Color(0.1f, 0.1f, 0.1f, 1.0f);
        title->alignment = TextAlignment::Center;
        title->SetText("Hello UI");
        // Buttons in three states: normal, disabled (grey tint), highlighted.
        const char* names[3] = {"Normal", "Disabled", "Highlighted"};
        for (int i = 0; i < 3; ++i)
        {
            auto* button = Make<Image>(names[i], panel->gameObject(), {30.0f + 40.0f * static_cast<float>(i), 35}, {32, 20});
            button->color = Color(0.2f, 0.7f, 0.3f, 1.0f);
            auto* selectable = button->gameObject()->AddComponent<Selectable>();
            selectable->targetGraphic = button;
            if (i == 1)
            {
                selectable->SetInteractable(false);
            }
        }
        // A slider at 0.6: a dark track, the filled part and a handle.
        auto* track = Make<Image>("Slider", panel->gameObject(), {70, 16}, {100, 6});
        track->color = Color(0.3f, 0.3f, 0.35f, 1.0f);
        auto* slider = track->gameObject()->AddComponent<Slider>();
        auto* fill = Make<Image>("Fill", track->gameObject(), {0, 0}, {0, 0});
        fill->color = Color(0.95f, 0.6f, 0.1f, 1.0f);
        auto* handle = Make<Image>("Handle", track->gameObject(), {0, 0}, {8, 14});
        handle->color = Color(1, 1, 1, 1);
        slider->fillRect = fill->transform()->rectTransform();
        slider->handleRect = handle->transform()->rectTransform();
        slider->targetGraphic = handle;
        slider->SetValue(0.6f);
        auto picture = Render(scale);
        ZorvTesting::ExpectMatchesGolden(*picture, "panel_text_x" + std::to_string(static_cast<int>(scale)));
        // The border of the sliced panel keeps 8 units at any size; the centre is light.
        EXPECT_LT(At(*picture, 14, 60, scale).r, 80);
        EXPECT_GT(At(*picture, 80, 12 + 12, scale).r, 200);
        // The slider's fill reaches 60 % of its track (x 30 .. 130 of the screen), the handle sits there.
        EXPECT_GT(At(*picture, 60, 26, scale).r, 200);
        EXPECT_LT(At(*picture, 60, 26, scale).b, 80);
        EXPECT_LT(At(*picture, 110, 26, scale).r, 110);
        EXPECT_GT(At(*picture, 90, 31, scale).b, 200);
        DestroyImmediate(canvas);
    }
}

TEST_F(UIRender, CanvasGroupAlphaAndRadialFillMatchGolden)
{
    REQUIRE_GL();
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        GameObject* canvas = MakeCanvas("Canvas", 0, scale);
        auto* faded = Make<Image>("Faded", canvas, {40, 60}, {60, 60});
        faded->color = Color(1.0f, 1.0f, 1.0f, 1.0f);
        faded->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
        auto* radial = Make<Image>("Radial", canvas, {115, 60}, {60, 60});
        radial->color = Color(0.9f, 0.5f, 0.1f, 1.0f);
        radial->type = Image::Type::Filled;
        radial->fillMethod = Image::FillMethod::Radial360;
        radial->fillOrigin = static_cast<int>(Image::Origin360::Top);
        radial->SetFillAmount(0.25f);
        auto picture = Render(scale);
        ZorvTesting::ExpectMatchesGolden(*picture, "group_alpha_radial_x" + std::to_string(static_cast<int>(scale)));
        // Half of white over the 0.1 background.
        EXPECT_NEAR(At(*picture, 40, 60, scale).r, (255 + 26) / 2, 4);
        // A quarter clockwise from the top: the upper right quadrant is filled, the upper left not.
        EXPECT_GT(At(*picture, 130, 75, scale).r, 200);
        EXPECT_LT(At(*picture, 100, 75, scale).r, 60);
        EXPECT_LT(At(*picture, 130, 45, scale).r, 60);
        DestroyImmediate(canvas);
    }
}

TEST_F(UIRender, TextClippedBySoftRectMaskMatchesGolden)
{
    REQUIRE_GL();
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        GameObject* canvas = MakeCanvas("Canvas", 0, scale);
        auto* viewport = Make<Image>("Viewport", canvas, {80, 60}, {100, 40});
        viewport->color = Color(0.2f, 0.2f, 0.5f, 1.0f);
        auto* mask = viewport->gameObject()->AddComponent<RectMask2D>();
        mask->softness = Vector2Int(8, 0);
        auto* text = Make<Text>("Long", viewport->gameObject(), {50, 20}, {300, 30});
        text->font = "DejaVuSans";
        text->fontSize = 22;
        text->enableWordWrapping = false;
        text->alignment = TextAlignment::Center;
        text->SetText("WWWWWWWWWWWWWWWW");
        auto picture = Render(scale);
        ZorvTesting::ExpectMatchesGolden(*picture, "text_rect_mask_x" + std::to_string(static_cast<int>(scale)));
        // Nothing outside the mask's rectangle, though the text runs far past it.
        for (float x : {10.0f, 25.0f, 135.0f, 150.0f})
        {
            EXPECT_LT(At(*picture, x, 60, scale).r, 40) << x;
        }
        DestroyImmediate(canvas);
    }
}

TEST_F(UIRender, FillMethodsAndTilingCoverTheRightPartOfTheRectangle)
{
    REQUIRE_GL();
    struct Case
    {
        const char* name;
        Image::FillMethod method;
        int origin;
        bool clockwise;
        float amount;
        Vector2 filled;  // fractions of the 60 × 60 rectangle
        Vector2 empty;
    };
    const Case cases[] = {
        {"horizontal from the right", Image::FillMethod::Horizontal, 1, true, 0.3f, {0.9f, 0.5f}, {0.5f, 0.5f}},
        {"vertical from the bottom", Image::FillMethod::Vertical, 0, true, 0.5f, {0.5f, 0.2f}, {0.5f, 0.8f}},
        {"radial 90 bottom left, clockwise", Image::FillMethod::Radial90, 0, true, 0.5f, {0.2f, 0.8f}, {0.8f, 0.2f}},
        {"radial 90 bottom left, counter-clockwise", Image::FillMethod::Radial90, 0, false, 0.5f, {0.8f, 0.2f},
         {0.2f, 0.8f}},
        {"radial 180 bottom, clockwise", Image::FillMethod::Radial180, 0, true, 0.5f, {0.2f, 0.5f}, {0.8f, 0.5f}},
        {"radial 360 left, counter-clockwise", Image::FillMethod::Radial360, 3, false, 0.25f, {0.2f, 0.2f},
         {0.2f, 0.8f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* canvas = MakeCanvas("Canvas");
        auto* image = Make<Image>("Fill", canvas, {80, 60}, {60, 60});
        image->type = Image::Type::Filled;
        image->fillMethod = c.method;
        image->fillOrigin = c.origin;
        image->fillClockwise = c.clockwise;
        image->SetFillAmount(c.amount);
        auto picture = Render(1.0f, Color(0, 0, 0, 1));
        EXPECT_GT(At(*picture, 50 + 60 * c.filled.x, 30 + 60 * c.filled.y).r, 200);
        EXPECT_LT(At(*picture, 50 + 60 * c.empty.x, 30 + 60 * c.empty.y).r, 50);
        DestroyImmediate(canvas);
    }
    // Tiled: the 32-unit sprite repeats, so its dark border comes back at x = 32 of the rectangle.
    GameObject* canvas = MakeCanvas("Canvas");
    auto* tiled = Make<Image>("Tiled", canvas, {80, 60}, {80, 32});
    tiled->sprite = PanelSprite();
    tiled->type = Image::Type::Tiled;
    auto picture = Render();
    EXPECT_GT(At(*picture, 40 + 16, 44 + 16).r, 200);  // centre of the first tile
    EXPECT_LT(At(*picture, 40 + 33, 44 + 16).r, 80);   // left border of the second
    EXPECT_GT(At(*picture, 40 + 48, 44 + 16).r, 200);  // centre of the second
    DestroyImmediate(canvas);
}

TEST_F(UIRender, OverlayCanvasesDrawBySortingOrderWhateverTheirCreationOrder)
{
    REQUIRE_GL();
    struct Case
    {
        int redOrder;
        int blueOrder;
        bool redOnTop;
    };
    for (const Case& c : {Case{5, 1, true}, Case{1, 5, false}, Case{-3, 0, false}})
    {
        GameObject* red = MakeCanvas("Red", c.redOrder);
        Make<Image>("R", red, {80, 60}, {100, 80})->color = Color(1, 0, 0, 1);
        GameObject* blue = MakeCanvas("Blue", c.blueOrder);
        Make<Image>("B", blue, {80, 60}, {100, 80})->color = Color(0, 0, 1, 1);
        auto picture = Render();
        const Color32 p = At(*picture, 80, 60);
        EXPECT_EQ(p.r > 200, c.redOnTop) << c.redOrder << " vs " << c.blueOrder;
        EXPECT_EQ(p.b > 200, !c.redOnTop) << c.redOrder << " vs " << c.blueOrder;
        const auto order = UIRenderer::SortedOverlayCanvases();
        ASSERT_EQ(order.size(), 2u);
        EXPECT_EQ(order[1]->gameObject()->name, c.redOnTop ? "Red" : "Blue");
        DestroyImmediate(red);
        DestroyImmediate(blue);
    }
}

TEST_F(UIRender, LineInkLiesInsideItsMeasuredRectangle)
{
    REQUIRE_GL();
    struct Case
    {
        TextAlignment alignment;
        bool wrap;
        bool autoSize;
        const char* text;
    };
    for (const Case& c : {Case{TextAlignment::TopLeft, false, false, "Ag Hello"},
                          Case{TextAlignment::Center, false, false, "Quick jumps"},
                          Case{TextAlignment::BottomRight, false, false, "Jy|pq"},
                          Case{TextAlignment::Left, true, false, "wrapped words on lines"},
                          Case{TextAlignment::Top, true, true, "auto sized text fits"}})
    {
        SCOPED_TRACE(c.text);
        GameObject* canvas = MakeCanvas("Canvas");
        auto* text = Make<Text>("T", canvas, {80, 60}, {120, 80});
        text->font = "DejaVuSans";
        text->fontSize = 18;
        text->alignment = c.alignment;
        text->enableWordWrapping = c.wrap;
        text->enableAutoSizing = c.autoSize;
        text->fontSizeMin = 8;
        text->fontSizeMax = 60;
        text->color = Color(1, 1, 1, 1);
        text->SetText(c.text);
        auto picture = Render(1.0f, Color(0, 0, 0, 1));
        // The measured rectangle: each line from its origin, its width wide, one line height high.
        text->ForceMeshUpdate();
        const Vector3 origin = text->transform()->rectTransform()->TransformPoint(Vector3());
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        const float lineHeight = text->LineHeight(text->sizeUsedByLines());
        for (size_t i = 0; i < text->lines().size(); ++i)
        {
            const Vector2 o = text->LineOrigin(i);
            x0 = std::min(x0, o.x);
            x1 = std::max(x1, o.x + text->lines()[i].width);
            y1 = std::max(y1, o.y);
            y0 = std::min(y0, o.y - lineHeight);
        }
        x0 += origin.x;
        x1 += origin.x;
        y0 += origin.y;
        y1 += origin.y;
        int ink = 0, outside = 0;
        const auto pixels = picture->GetPixels32();
        for (int y = 0; y < Height; ++y)
        {
            for (int x = 0; x < Width; ++x)
            {
                if (pixels[static_cast<size_t>(y * Width + x)].r < 60)
                {
                    continue;
                }
                ++ink;
                // One pixel of slack for antialiasing at the edges.
                if (x + 1 < x0 - 1 || x > x1 + 1 || y + 1 < y0 - 1 || y > y1 + 1)
                {
                    ++outside;
                }
            }
        }
        EXPECT_GT(ink, 20);
        EXPECT_EQ(outside, 0) << "measured " << x0 << "," << y0 << " .. " << x1 << "," << y1;
        DestroyImmediate(canvas);
    }
}

TEST_F(UIRender, WorldAndCameraCanvasesAreDepthTestedAgainstTheBricksOfTheirCamera)
{
    REQUIRE_GL();
    RegisterBuiltinShaders();
    auto white = std::make_shared<Texture2D>(1, 1, TextureFormat::RGBA32, false);
    white->SetPixels32({Color32{255, 255, 255, 255}});
    white->Apply(false);
    auto brick = std::make_shared<Material>(Shader::Find(UnlitShaderName));
    brick->SetColor("_Color", Color(1, 0, 0, 1));
    brick->SetMainTexture(white);
    auto cube = CreateCubeMesh();
    struct Case
    {
        RenderMode mode;
        float brickZ;  // the camera looks from z = −10 towards +z; the canvas is at z = 0
        bool brickVisible;
    };
    for (const Case& c : {Case{RenderMode::WorldSpace, -2.0f, true}, Case{RenderMode::WorldSpace, 2.0f, false},
                          Case{RenderMode::ScreenSpaceCamera, -2.0f, true},
                          Case{RenderMode::ScreenSpaceCamera, 2.0f, false}})
    {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + " at " + std::to_string(c.brickZ));
        GameObject* cameraObject = GameObject::Create("Camera");
        cameraObject->transform()->SetPosition(Vector3(0, 0, -10));
        cameraObject->transform()->LookAt(Vector3(0, 0, 0));
        auto* camera = cameraObject->AddComponent<Camera>();
        camera->fieldOfView = 40.0f;
        camera->targetTexture = std::make_shared<RenderTexture>(Width, Height);
        GameObject* world = GameObject::CreateUI("World");
        auto* canvas = world->AddComponent<Canvas>();
        canvas->renderMode = c.mode;
        canvas->worldCamera = camera;
        canvas->planeDistance = 10.0f;
        if (c.mode == RenderMode::WorldSpace)
        {
            // Added as an overlay canvas, it was fitted to the screen: place it at the origin.
            world->transform()->rectTransform()->SetSizeDelta({4, 3});
            world->transform()->SetLocalScale(Vector3(1, 1, 1));
            world->transform()->SetPosition(Vector3(0, 0, 0));
        }
        auto* panel = Make<Image>("Panel", world, {0, 0}, {0, 0});
        auto* rt = panel->transform()->rectTransform();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({1, 1});
        rt->SetAnchoredPosition({0, 0});
        panel->color = Color(0, 1, 0, 1);
        Canvas::ForceUpdateCanvases();

        RenderGraph graph("UI");
        context->SetupCameraProperties(*camera);
        CommandBuffer cmd("Frame");
        {
            auto scope = graph.RecordAndExecute({cmd.name, &cmd, context.get(), 1});
            struct Data
            {
                TextureHandle color, depth;
            };
            Data* data = nullptr;
            auto builder = graph.AddRenderPass("Final", data);
            TextureDesc depth;
            depth.name = "Depth";
            depth.width = Width;
            depth.height = Height;
            depth.format = GraphicsFormat::D32_SFloat;
            data->color = builder.UseColorBuffer(graph.ImportCameraTarget(*camera), 0);
            data->depth = builder.UseDepthBuffer(graph.CreateTexture(depth), DepthAccess::ReadWrite);
            const Matrix4x4 at = Matrix4x4::Translate(Vector3(0, 0, c.brickZ));
            builder.SetRenderFunc<Data>(
                [&](Data&, RenderGraphContext& ctx)
                {
                    ctx.cmd.ClearRenderTarget(ClearFlag::Color | ClearFlag::Depth, Color(0, 0, 0, 1));
                    ctx.cmd.DrawMesh(*cube, at, *brick, 0, 0);
                    ui.RecordNonOverlay(ctx.cmd, *camera);
                });
        }
        context->ExecuteCommandBuffer(cmd);
        context->Submit();
        graph.EndFrame();
        graph.Cleanup();
        const auto pixels = camera->targetTexture->GetPixels();
        const Color centre = pixels[static_cast<size_t>(Height / 2 * Width + Width / 2)];
        const Color aside = pixels[static_cast<size_t>(Height / 2 * Width + Width / 2 + 25)];
        EXPECT_EQ(centre.r > 0.8f, c.brickVisible);
        EXPECT_EQ(centre.g > 0.8f, !c.brickVisible);
        EXPECT_GT(aside.g, 0.8f);  // the canvas around the brick
        EXPECT_EQ(ui.stats().canvases, 1);
        EXPECT_EQ(ui.stats().graphics, 1);
        DestroyImmediate(world);
        DestroyImmediate(cameraObject);
    }
}

TEST_F(UIRender, TextClippedByAStencilMaskFollowsTheMaskShapeMatchesGolden)
{
    REQUIRE_GL();
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        GameObject* canvas = MakeCanvas("Canvas", 0, scale);
        auto* disc = Make<Image>("Disc", canvas, {80, 60}, {100, 100});
        disc->sprite = DiscSprite();
        disc->color = Color(0.2f, 0.2f, 0.5f, 1.0f);
        disc->gameObject()->AddComponent<Mask>();
        auto* text = Make<Text>("Long", disc->gameObject(), {50, 50}, {300, 100});
        text->font = "DejaVuSans";
        text->fontSize = 40;
        text->enableWordWrapping = false;
        text->alignment = TextAlignment::Center;
        text->color = Color(1, 1, 0.6f, 1);
        text->SetText("WWWWWWWWWW");
        auto picture = Render(scale);
        ZorvTesting::ExpectMatchesGolden(*picture, "text_stencil_mask_x" + std::to_string(static_cast<int>(scale)));
        // The corners of the mask's rectangle lie outside its disc: neither the disc nor the text
        // draws there, though the text runs through them.
        for (Vector2 p : {Vector2(34, 60 - 44), Vector2(126, 60 + 44), Vector2(34, 60 + 44), Vector2(126, 60 - 44)})
        {
            const Color32 c = At(*picture, p.x, p.y, scale);
            EXPECT_LT(c.r, 40) << p.x << "," << p.y;
            EXPECT_LT(c.b, 40) << p.x << "," << p.y;
        }
        // Inside the disc the text's ink shows over the disc.
        int ink = 0;
        for (float x = 40; x < 120; x += 0.5f)
        {
            ink += At(*picture, x, 60, scale).r > 200 ? 1 : 0;
        }
        EXPECT_GT(ink, 10);
        DestroyImmediate(canvas);
    }
}

TEST_F(UIRender, NestedStencilMasksIntersectAndLeaveTheStencilClean)
{
    REQUIRE_GL();
    GameObject* canvas = MakeCanvas("Canvas");
    // The outer mask: a disc at the left; the inner one: a rectangle over its right half and
    // beyond, its own graphic hidden; the red child fills everything.
    auto* outer = Make<Image>("Outer", canvas, {60, 60}, {80, 80});
    outer->sprite = DiscSprite();
    outer->color = Color(0, 0, 1, 1);
    outer->gameObject()->AddComponent<Mask>();
    auto* inner = Make<Image>("Inner", outer->gameObject(), {70, 40}, {60, 30});
    inner->gameObject()->AddComponent<Mask>()->showMaskGraphic = false;
    auto* red = Make<Image>("Red", inner->gameObject(), {30, 15}, {400, 400});
    red->color = Color(1, 0, 0, 1);
    // Drawn after the masks, unmasked: the stencil is as before.
    auto* green = Make<Image>("Green", canvas, {140, 100}, {30, 30});
    green->color = Color(0, 1, 0, 1);
    auto picture = Render(1.0f, Color(0, 0, 0, 1));
    struct Case
    {
        const char* where;
        Vector2 at;
        Color32 expected;
    };
    const Case cases[] = {
        {"in both masks", {75, 60}, {255, 0, 0, 255}},
        {"in the outer mask only", {40, 60}, {0, 0, 255, 255}},
        {"in the inner rectangle, outside the disc", {99, 40}, {0, 0, 0, 255}},
        {"the hidden inner mask inside the disc, outside its own rectangle", {60, 85}, {0, 0, 255, 255}},
        {"after the masks", {140, 100}, {0, 255, 0, 255}},
        {"outside everything", {140, 20}, {0, 0, 0, 255}},
    };
    for (const Case& c : cases)
    {
        const Color32 p = At(*picture, c.at.x, c.at.y);
        EXPECT_NEAR(p.r, c.expected.r, 8) << c.where;
        EXPECT_NEAR(p.g, c.expected.g, 8) << c.where;
        EXPECT_NEAR(p.b, c.expected.b, 8) << c.where;
    }
    DestroyImmediate(canvas);
}

TEST_F(UIRender, AMaskWithoutADrawnGraphicMasksNothing)
{
    REQUIRE_GL();
    enum class Graphic
    {
        None,
        Disabled,
        Drawn,
    };
    struct Case
    {
        const char* what;
        Graphic graphic;
        bool childOutsideShows;
    };
    const Case cases[] = {
        {"no graphic", Graphic::None, true},
        {"a disabled graphic", Graphic::Disabled, true},
        {"a drawn graphic", Graphic::Drawn, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject* canvas = MakeCanvas("Canvas");
        GameObject* holder = nullptr;
        if (c.graphic == Graphic::None)
        {
            holder = GameObject::CreateUI("Holder", canvas->transform());
            auto* rt = holder->transform()->rectTransform();
            rt->SetAnchorMin({0, 0});
            rt->SetAnchorMax({0, 0});
            rt->SetSizeDelta({40, 40});
            rt->SetAnchoredPosition({80, 60});
        }
        else
        {
            auto* image = Make<Image>("Holder", canvas, {80, 60}, {40, 40});
            image->color = Color(0, 0, 1, 1);
            image->SetEnabled(c.graphic == Graphic::Drawn);
            holder = image->gameObject();
        }
        holder->AddComponent<Mask>()->showMaskGraphic = false;
        auto* red = Make<Image>("Red", holder, {20, 20}, {400, 400});
        red->color = Color(1, 0, 0, 1);
        auto picture = Render(1.0f, Color(0, 0, 0, 1));
        EXPECT_GT(At(*picture, 80, 60).r, 250) << "inside the mask's rectangle";
        EXPECT_EQ(At(*picture, 20, 20).r > 250, c.childOutsideShows) << "outside it";
        DestroyImmediate(canvas);
    }
}

TEST_F(UIRender, ASoftMaskFadesWhatLiesBelowItByItsAlpha)
{
    REQUIRE_GL();
    struct Case
    {
        float softness;
        float at;        // fraction of the mask's width from its left
        float expected;  // the white child's brightness over black
    };
    const Case cases[] = {
        {1.0f, 0.1f, 0.1f}, {1.0f, 0.5f, 0.5f}, {1.0f, 0.9f, 0.9f},
        // A narrow ramp: low alphas vanish, high ones are full.
        {0.35f, 0.25f, 0.0f}, {0.35f, 0.5f, 0.5f}, {0.35f, 0.75f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.softness) + " at " + std::to_string(c.at));
        GameObject* canvas = MakeCanvas("Canvas");
        auto* maskImage = Make<Image>("Viewport", canvas, {80, 60}, {128, 40});
        maskImage->sprite = RampSprite();
        auto* soft = maskImage->gameObject()->AddComponent<SoftMask>();
        soft->softness = c.softness;
        auto* child = Make<Image>("Child", maskImage->gameObject(), {64, 20}, {300, 300});
        child->color = Color(1, 1, 1, 1);
        auto picture = Render(1.0f, Color(0, 0, 0, 1));
        EXPECT_NEAR(At(*picture, 16 + 128 * c.at, 60).r / 255.0f, c.expected, 0.06f);
        // Outside the mask's rectangle nothing of the child shows; the mask's own graphic is hidden.
        EXPECT_LT(At(*picture, 10, 60).r, 4);
        EXPECT_LT(At(*picture, 80, 100).r, 4);
        DestroyImmediate(canvas);
    }
}

TEST_F(UIRender, ARenderTextureShownInARawImageMatchesGolden)
{
    REQUIRE_GL();
    // A world-space canvas drawn on request into a 64 × 64 render texture...
    GameObject* source = GameObject::CreateUI("Source");
    auto* sourceCanvas = source->AddComponent<Canvas>();
    sourceCanvas->renderMode = RenderMode::WorldSpace;
    source->transform()->rectTransform()->SetSizeDelta({64, 64});
    source->transform()->SetLocalScale(Vector3(1, 1, 1));
    source->transform()->SetPosition(Vector3(32, 32, 0));
    Make<Image>("Orange", source, {16, 16}, {32, 32})->color = Color(1.0f, 0.5f, 0.0f, 1.0f);
    auto* radial = Make<Image>("Radial", source, {44, 44}, {40, 40});
    radial->color = Color(0.1f, 0.8f, 0.9f, 1.0f);
    radial->type = Image::Type::Filled;
    radial->fillMethod = Image::FillMethod::Radial360;
    radial->SetFillAmount(0.75f);
    Canvas::ForceUpdateCanvases();
    auto texture = std::make_shared<RenderTexture>(64, 64);
    texture->Create();
    {
        UIRenderer onRequest;
        CommandBuffer cmd("Source");
        cmd.SetRenderTarget(TextureRef(texture.get()));
        cmd.ClearRenderTarget(ClearFlag::Color | ClearFlag::Depth, Color(0.3f, 0.3f, 0.3f, 1.0f));
        onRequest.RecordCanvas(cmd, *sourceCanvas, Matrix4x4::identity,
                               Matrix4x4::Ortho(0.0f, 64.0f, 0.0f, 64.0f, -1000.0f, 1000.0f), false);
        EXPECT_EQ(onRequest.stats().graphics, 2);
        context->ExecuteCommandBuffer(cmd);
        context->Submit();
    }
    // ... and shown by a raw image of an overlay canvas, at scale 1 and 2 (the world-space canvas
    // itself is no overlay).
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        GameObject* canvas = MakeCanvas("Canvas", 0, scale);
        auto* raw = Make<RawImage>("Shown", canvas, {80, 60}, {96, 96});
        raw->texture = texture;
        auto picture = Render(scale);
        ZorvTesting::ExpectMatchesGolden(*picture, "render_texture_raw_image_x" + std::to_string(static_cast<int>(scale)));
        EXPECT_EQ(ui.stats().graphics, 1);
        // The orange quarter lies at the raw image's lower left, the grey clear around it.
        const Color32 orange = At(*picture, 32 + 24, 12 + 24, scale);
        EXPECT_GT(orange.r, 230);
        EXPECT_NEAR(orange.g, 128, 10);
        const Color32 grey = At(*picture, 32 + 72, 12 + 24, scale);
        EXPECT_NEAR(grey.r, 77, 6);
        DestroyImmediate(canvas);
    }
    DestroyImmediate(source);
}

TEST_F(UIRender, ATextureWrapsEachAxisByItsOwnMode)
{
    REQUIRE_GL();
    // A 2 × 2 texture, red by column and green by row, shown twice over each axis (uv 0 ... 2) in a
    // 64 × 64 raw image. At 5/8 of the image the uv is 1.25: a repeating axis reads its first
    // texel again, a clamped one its last. Each texture is drawn first with the other modes: modes
    // changed after a draw, without an upload, apply at the next one.
    struct Case
    {
        TextureWrapMode u, v;
    };
    const Case cases[] = {
        {TextureWrapMode::Repeat, TextureWrapMode::Repeat},
        {TextureWrapMode::Repeat, TextureWrapMode::Clamp},
        {TextureWrapMode::Clamp, TextureWrapMode::Repeat},
        {TextureWrapMode::Clamp, TextureWrapMode::Clamp},
    };
    for (const Case& c : cases)
    {
        const bool repeatU = c.u == TextureWrapMode::Repeat, repeatV = c.v == TextureWrapMode::Repeat;
        SCOPED_TRACE(std::string(repeatU ? "repeat" : "clamp") + " across, " +
                     (repeatV ? "repeat" : "clamp") + " up and down");
        auto texture = std::make_shared<Texture2D>(2, 2, TextureFormat::RGBA32, false);
        texture->SetPixels32({{0, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {255, 255, 0, 255}});
        texture->Apply(false);
        texture->filterMode = FilterMode::Point;
        texture->wrapModeU = repeatU ? TextureWrapMode::Clamp : TextureWrapMode::Repeat;
        texture->wrapModeV = repeatV ? TextureWrapMode::Clamp : TextureWrapMode::Repeat;
        GameObject* canvas = MakeCanvas("Canvas");
        auto* raw = Make<RawImage>("Wrapped", canvas, {80, 60}, {64, 64});
        raw->texture = texture;
        raw->uvRect = Rect(0, 0, 2, 2);
        Render(1.0f, Color(0, 0, 1, 1));
        texture->wrapModeU = c.u;
        texture->wrapModeV = c.v;
        auto picture = Render(1.0f, Color(0, 0, 1, 1));
        const Color32 seen = At(*picture, 48 + 64 * 0.625f, 28 + 64 * 0.625f);
        EXPECT_EQ(static_cast<int>(seen.r), repeatU ? 0 : 255);
        EXPECT_EQ(static_cast<int>(seen.g), repeatV ? 0 : 255);
        EXPECT_EQ(static_cast<int>(seen.b), 0);
        DestroyImmediate(canvas);
    }
}

TEST_F(UIRender, TheFrameDrawsTheOverlayCanvasesIntoTheScreenWithOrWithoutAPipeline)
{
    REQUIRE_GL();
    auto screen = std::make_shared<GlBackend>(device);
    RenderPipelineManager::SetBackend(screen);
    UIRenderer::InstallFrameOverlay();
    GameObject* canvas = MakeCanvas("Canvas");
    Make<Image>("Panel", canvas, {40, 30}, {40, 20})->color = Color(0.9f, 0.2f, 0.6f, 1.0f);
    Canvas::ForceUpdateCanvases();
    RenderPipelineManager::RenderFrame();
    auto picture = ReadBackbuffer(*screen);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width(), Width);
    const Color32 panel = At(*picture, 40, 30);
    EXPECT_GT(panel.r, 220);
    EXPECT_LT(panel.g, 70);
    const Color32 aside = At(*picture, 120, 90);  // no camera drew: black around the UI
    EXPECT_LT(aside.r + aside.g + aside.b, 10);
    EXPECT_TRUE(screen->errors().empty()) << screen->errors().front();
    DestroyImmediate(canvas);
    RenderPipelineManager::Reset();
}

TEST_F(UIRender, TheDesignSystemShadersCompileAndDrawFromTheirProperties)
{
    REQUIRE_GL();
    // Each shader on a 100 x 60 image over black: the centre and a corner pixel as its
    // properties make them.
    struct Case
    {
        const char* shader;
        std::function<void(Material&)> set;
        Color centre;       // expected colour at the centre
        bool cornerEmpty;   // the rounded corner stays black
    };
    const Vector4 size(100, 60, 0, 0);
    const Case cases[] = {
        {"Sdf/Rectangle",
         [&](Material& m)
         {
             m.SetColor("_Color", Color(0.2f, 0.6f, 1.0f, 1.0f));
             m.SetColor("_SecondaryColor", Color(1, 1, 1, 1));
             m.SetFloat("_Rounding", 40.0f);
             m.SetVector("_WidthHeight", size);
             m.SetVector("_Insets", Vector4(0, 0, 0, 0));
         },
         Color(0.2f, 0.6f, 1.0f, 1.0f), true},
        {"Sdf/SoftShadow",
         [&](Material& m)
         {
             m.SetColor("_Color", Color(1, 1, 1, 1));
             m.SetColor("_SecondaryColor", Color(0, 1, 1, 1));
             m.SetFloat("_Rounding", 0.0f);
             m.SetVector("_WidthHeight", size);
             m.SetVector("_ShadowSize", Vector4(10, 10, 10, 10));
         },
         Color(0.25f, 0.25f, 0.25f, 1.0f), true},  // the corner lies beyond the 10-unit fade
        {"Sdf/CornerRounding",
         [&](Material& m)
         {
             m.SetFloat("_Rounding", 40.0f);
             m.SetVector("_WidthHeight", size);
         },
         Color(1, 1, 1, 1), true},
        // An outline 4 wide: the centre stays empty.
        {"Sdf/Outline",
         [&](Material& m)
         {
             m.SetColor("_Color", Color(1, 0, 0, 1));
             m.SetFloat("_Rounding", 40.0f);
             m.SetVector("_WidthHeight", size);
             m.SetFloat("_OutlineWidth", 4.0f);
         },
         Color(0, 0, 0, 1), true},
        // Left to right from red to blue: half way at the centre.
        {"Sdf/LinearGradient",
         [&](Material& m)
         {
             m.SetColor("_Color1", Color(1, 0, 0, 1));
             m.SetColor("_Color2", Color(0, 0, 1, 1));
             m.SetFloat("_GradientStart", 0.0f);
             m.SetFloat("_GradientEnd", 1.0f);
             m.SetInt("_GradientDirection", 0);
         },
         Color(0.5f, 0, 0.5f, 1), false},
        {"Sdf/RadialGradientCSS",
         [&](Material& m)
         {
             m.SetColor("_Color1", Color(0, 1, 0, 1));
             m.SetColor("_Color2", Color(0, 0, 0, 1));
             m.SetVector("_Center", Vector4(0.5f, 0.5f, 0, 0));
             m.SetVector("_GradientSize", Vector4(0.5f, 0.5f, 0, 0));
             m.SetFloat("_GradientEnd", 1.0f);
         },
         Color(0, 1, 0, 1), true},
        // Red shifted a third of a turn is green.
        {"VEXO/HSB",
         [&](Material& m)
         {
             m.SetVector("_HSBC", Vector4(1.0f / 3.0f, 0, 0, 0));
             m.SetFloat("_Blend", 1.0f);
         },
         Color(0, 1, 0, 1), false},
        {"UI/RoundedCorners", [&](Material& m) { m.SetVector("_WidthHeightRadius", Vector4(100, 60, 20, 0)); },
         Color(1, 1, 1, 1), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shader);
        ASSERT_NE(Shader::Find(c.shader), nullptr);
        auto material = std::make_shared<Material>(Shader::Find(c.shader));
        c.set(*material);
        GameObject* canvas = MakeCanvas("Canvas");
        auto* image = Make<Image>("Shape", canvas, {80, 60}, {100, 60});
        image->color = std::string(c.shader) == "VEXO/HSB" ? Color(1, 0, 0, 1) : Color(1, 1, 1, 1);
        image->material = material;
        std::string suffix = std::string("_") + c.shader;
        std::replace(suffix.begin(), suffix.end(), '/', '_');
        auto picture = Render(1.0f, Color(0, 0, 0, 1), suffix);
        const Color32 centre = At(*picture, 80, 60);
        EXPECT_NEAR(centre.r, c.centre.r * 255, 14);
        EXPECT_NEAR(centre.g, c.centre.g * 255, 14);
        EXPECT_NEAR(centre.b, c.centre.b * 255, 14);
        const Color32 corner = At(*picture, 31, 31);
        if (c.cornerEmpty)
        {
            EXPECT_LT(corner.r + corner.g + corner.b, 10);
        }
        else
        {
            EXPECT_GT(corner.r + corner.g + corner.b, 0);
        }
        EXPECT_TRUE(backend->errors().empty()) << backend->errors().front();
        DestroyImmediate(canvas);
    }
}

// ---------------------------------------------------------------- without a device

TEST_F(UIRender, MasksNestedDeeperThanTheStencilAllowsClipAsRectanglesLoggedOnce)
{
    GameObject* canvas = MakeCanvas("Canvas");
    GameObject* parent = canvas;
    for (int i = 0; i < MaxStencilDepth + 3; ++i)
    {
        auto* image = Make<Image>("M", parent, {50, 50}, {100, 100});
        image->gameObject()->AddComponent<Mask>();
        parent = image->gameObject();
    }
    Make<Image>("Leaf", parent, {50, 50}, {20, 20});
    int warnings = 0;
    auto token = Debug::logMessageReceived.Add(
        [&](const std::string& message, const std::string&, LogType, bool)
        { warnings += message.find("nest deeper") != std::string::npos ? 1 : 0; });
    Canvas::ForceUpdateCanvases();
    CommandBuffer cmd;
    ui.RecordOverlay(cmd, Width, Height, true);
    ui.RecordOverlay(cmd, Width, Height, true);
    Debug::logMessageReceived.Remove(token);
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(ui.stats().graphics, MaxStencilDepth + 4);
}

TEST_F(UIRender, UnchangedFramesRebuildNothingAndBatchesFollowTextures)
{
    GameObject* canvas = MakeCanvas("Canvas");
    std::vector<Image*> images;
    for (int i = 0; i < 6; ++i)
    {
        images.push_back(Make<Image>("I", canvas, {10.0f + 20.0f * static_cast<float>(i), 50}, {16, 16}));
    }
    images[3]->sprite = PanelSprite();  // another texture in the middle splits the run
    Canvas::ForceUpdateCanvases();
    CommandBuffer cmd;
    ui.RecordOverlay(cmd, Width, Height);
    EXPECT_EQ(ui.stats().graphics, 6);
    EXPECT_EQ(ui.stats().batches, 3);
    EXPECT_EQ(ui.stats().graphicsRebuilt, 6);
    ui.RecordOverlay(cmd, Width, Height);
    EXPECT_EQ(ui.stats().graphicsRebuilt, 0);
    EXPECT_EQ(ui.stats().meshesRebuilt, 0);
    images[0]->color = Color(1, 0, 0, 1);
    ui.RecordOverlay(cmd, Width, Height);
    EXPECT_EQ(ui.stats().graphicsRebuilt, 1);
    EXPECT_EQ(ui.stats().meshesRebuilt, 1);
    images[5]->transform()->rectTransform()->SetAnchoredPosition({100, 20});
    ui.RecordOverlay(cmd, Width, Height);
    EXPECT_EQ(ui.stats().graphicsRebuilt, 1);
}

TEST_F(UIRender, DegenerateRectanglesAndDestroyedTexturesDrawNothing)
{
    GameObject* canvas = MakeCanvas("Canvas");
    for (Vector2 size : {Vector2(0, 10), Vector2(-5, 10), Vector2(std::nanf(""), 10), Vector2(10, 0)})
    {
        Make<Image>("Bad", canvas, {50, 50}, size);
    }
    auto* raw = Make<RawImage>("Raw", canvas, {50, 50}, {20, 20});
    auto texture = std::make_shared<Texture2D>(4, 4, TextureFormat::RGBA32, false);
    raw->texture = texture;
    Canvas::ForceUpdateCanvases();
    CommandBuffer cmd;
    ui.RecordOverlay(cmd, Width, Height);
    EXPECT_EQ(ui.stats().graphics, 1);
    texture->ReleaseAsset();
    raw->SetVerticesDirty();
    ui.RecordOverlay(cmd, Width, Height);
    EXPECT_EQ(ui.stats().graphics, 0);
}

// A texture destroyed after its graphic was built draws nothing either, whether or not the
// graphic changes: it does not turn into a plain rectangle of the graphic's colour.
TEST_F(UIRender, ATextureDestroyedUnderAnUnchangedGraphicDrawsNothing)
{
    GameObject* canvas = MakeCanvas("Canvas");
    auto* raw = Make<RawImage>("Raw", canvas, {50, 50}, {20, 20});
    auto rawTexture = std::make_shared<Texture2D>(4, 4, TextureFormat::RGBA32, false);
    raw->texture = rawTexture;
    auto spriteTexture = std::make_shared<Texture2D>(4, 4, TextureFormat::RGBA32, false);
    auto* image = Make<Image>("Image", canvas, {100, 50}, {20, 20});
    image->sprite = Sprite::Create(spriteTexture, Rect(0, 0, 4, 4), Vector2(0.5f, 0.5f), 100.0f, Vector4());
    Canvas::ForceUpdateCanvases();
    CommandBuffer cmd;
    ui.RecordOverlay(cmd, Width, Height);
    EXPECT_EQ(ui.stats().graphics, 2);
    rawTexture->ReleaseAsset();
    ui.RecordOverlay(cmd, Width, Height);
    EXPECT_EQ(ui.stats().graphics, 1) << "the raw image's texture is gone";
    spriteTexture->ReleaseAsset();
    ui.RecordOverlay(cmd, Width, Height);
    EXPECT_EQ(ui.stats().graphics, 0) << "the sprite's texture is gone";
}

// A raw image whose destroyed texture gave way to a new one made where it lay draws the new one:
// the graphic is built again for the new texture, not kept as the empty one the destroyed texture
// gave.
TEST_F(UIRender, ARawImageGivenANewTextureWhereItsDestroyedOneLayDrawsTheNewOne)
{
    GameObject* canvas = MakeCanvas("Canvas");
    auto* raw = Make<RawImage>("Raw", canvas, {50, 50}, {20, 20});
    raw->texture = std::make_shared<Texture2D>(4, 4, TextureFormat::RGBA32, false);
    raw->texture->ReleaseAsset();
    Canvas::ForceUpdateCanvases();
    CommandBuffer cmd;
    ui.RecordOverlay(cmd, Width, Height);
    ASSERT_EQ(ui.stats().graphics, 0);
    const Texture* old = raw->texture.get();
    raw->texture.reset();
    std::vector<std::shared_ptr<Texture2D>> made;
    while (made.size() < 64 && (made.empty() || made.back().get() != old))
    {
        made.push_back(std::make_shared<Texture2D>(4, 4, TextureFormat::RGBA32, false));
    }
    if (made.back().get() != old)
    {
        GTEST_SKIP() << "no new texture was made where the old one lay";
    }
    raw->texture = made.back();
    ui.RecordOverlay(cmd, Width, Height);
    EXPECT_EQ(ui.stats().graphics, 1);
}

TEST_F(UIRender, ATiledImageFarFromItsPivotDrawsAtMostItsTilesAndReturns)
{
    // 128 one-unit tiles in a row whose left edge lies 2^30 units from its pivot, where floats
    // are 64 apart: stepping by a tile there never reaches the right edge.
    GameObject* canvas = MakeCanvas("Canvas");
    auto* tiled = Make<Image>("Tiled", canvas, {80, 60}, {128, 32});
    tiled->sprite = PanelSprite();
    tiled->pixelsPerUnitMultiplier = 32.0f;
    tiled->type = Image::Type::Tiled;
    tiled->transform()->rectTransform()->SetPivot({8388608.0f, 0.5f});
    Canvas::ForceUpdateCanvases();
    CommandBuffer cmd;
    ui.RecordOverlay(cmd, Width, Height);
    size_t vertices = 0;
    for (const RenderCommand& command : cmd.commands())
    {
        if (command.type == RenderCommandType::DrawMesh && command.mesh != nullptr)
        {
            vertices += command.mesh->vertices().size();
        }
    }
    EXPECT_LE(vertices, 128u * 4u);
}

TEST_F(UIRender, TextLargerThanTheGlyphRasterCapDrawsAtItsLaidOutSize)
{
    // The deterministic font's box is 0.7 × the size high; at scale 2 and 3 the 300 text needs
    // 600 and 900 pixel glyphs, more than the atlas rasterizes.
    for (float scale : {1.0f, 2.0f, 3.0f})
    {
        SCOPED_TRACE(scale);
        GameObject* canvas = MakeCanvas("Canvas", 0, scale);
        auto* text = Make<Text>("Big", canvas, {80, 60}, {160, 120});
        text->font = FontLibrary::DeterministicName;
        text->fontSize = 300.0f;
        text->SetText("H");
        Canvas::ForceUpdateCanvases();
        CommandBuffer cmd;
        ui.RecordOverlay(cmd, static_cast<int>(Width * scale), static_cast<int>(Height * scale));
        float bottom = 1e9f, top = -1e9f;
        for (const RenderCommand& command : cmd.commands())
        {
            if (command.type == RenderCommandType::DrawMesh && command.mesh != nullptr)
            {
                for (const Vector3& v : command.mesh->vertices())
                {
                    bottom = std::min(bottom, v.y);
                    top = std::max(top, v.y);
                }
            }
        }
        EXPECT_EQ(ui.stats().glyphs, 1);
        EXPECT_NEAR(top - bottom, 0.7f * 300.0f * scale, 1.5f);
        DestroyImmediate(canvas);
    }
}

TEST_F(UIRender, AFontSizeAboveTheCapDrawsAtTheCappedSizeItsLineIsLaidOutAt)
{
    // Layout caps the size at `MaxFontSize`; the glyph's box (0.8 of the advance wide, 0.7 of the
    // size high for the deterministic font) must be sized by the same capped size, at any scale.
    for (float fontSize : {600.0f, 1e9f})
    {
        for (float scale : {1.0f, 2.0f})
        {
            SCOPED_TRACE(testing::Message() << fontSize << " at scale " << scale);
            GameObject* canvas = MakeCanvas("Canvas", 0, scale);
            auto* text = Make<Text>("Huge", canvas, {80, 60}, {160, 120});
            text->font = FontLibrary::DeterministicName;
            text->fontSize = fontSize;
            text->SetText("H");
            Canvas::ForceUpdateCanvases();
            CommandBuffer cmd;
            ui.RecordOverlay(cmd, static_cast<int>(Width * scale), static_cast<int>(Height * scale));
            float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
            for (const RenderCommand& command : cmd.commands())
            {
                if (command.type == RenderCommandType::DrawMesh && command.mesh != nullptr)
                {
                    for (const Vector3& v : command.mesh->vertices())
                    {
                        left = std::min(left, v.x);
                        right = std::max(right, v.x);
                        bottom = std::min(bottom, v.y);
                        top = std::max(top, v.y);
                    }
                }
            }
            ASSERT_EQ(ui.stats().glyphs, 1);
            EXPECT_FLOAT_EQ(text->sizeUsedByLines(), MaxFontSize);
            ASSERT_EQ(text->lines().size(), 1u);
            EXPECT_FLOAT_EQ(text->lines()[0].width, 0.65f * MaxFontSize);
            EXPECT_NEAR(top - bottom, 0.7f * MaxFontSize * scale, 1.5f);
            EXPECT_NEAR(right - left, 0.8f * 0.65f * MaxFontSize * scale, 1.5f);
            DestroyImmediate(canvas);
        }
    }
}

TEST_F(UIRender, AFullGlyphAtlasStartsAgainSoNewTextsStillDrawAndOldOnesLookTheSame)
{
    REQUIRE_GL();
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    GameObject* canvas = MakeCanvas("Canvas");
    auto* filler = Make<Text>("Filler", canvas, {80, 90}, {160, 60});
    filler->font = "DejaVuSans";
    filler->fontSize = 10;
    filler->SetText(alphabet);
    auto* word = Make<Text>("Word", canvas, {80, 30}, {160, 40});
    word->font = "DejaVuSans";
    word->fontSize = 20.25f;
    word->color = Color(1, 1, 1, 1);
    word->SetText("World");
    const auto before = Render(1.0f, Color(0, 0, 0, 1));
    // The same letters at ever larger sizes (as a window being resized would ask for) fill the
    // atlas's pages.
    for (int size = 11; size < 200 && !ui.atlas().full(); ++size)
    {
        filler->fontSize = static_cast<float>(size);
        Canvas::ForceUpdateCanvases();
        CommandBuffer cmd;
        ui.RecordOverlay(cmd, Width, Height);
    }
    ASSERT_TRUE(ui.atlas().full());
    // A text of a size not drawn before still draws all its glyphs, a few frames on.
    auto* fresh = Make<Text>("Fresh", canvas, {80, 60}, {160, 30});
    fresh->font = "DejaVuSans";
    fresh->fontSize = 19.75f;
    fresh->SetText("Hello");
    Canvas::ForceUpdateCanvases();
    const int all = static_cast<int>(alphabet.size()) + 5 + 5;
    for (int frame = 0; frame < 200 && ui.stats().glyphs != all; ++frame)
    {
        CommandBuffer cmd;
        ui.RecordOverlay(cmd, Width, Height);
    }
    EXPECT_EQ(ui.stats().glyphs, all);
    EXPECT_FALSE(ui.atlas().full());
    // Texts drawn before the atlas started again look as they did: their glyphs went into the new
    // pages, and the pages' textures were written again.
    DestroyImmediate(fresh->gameObject());
    filler->fontSize = 10;
    const auto after = Render(1.0f, Color(0, 0, 0, 1));
    EXPECT_EQ(after->GetPixels32(), before->GetPixels32());
    DestroyImmediate(canvas);
}

TEST_F(UIRender, ATextWhoseGlyphsSpillOntoANewAtlasPageStillDrawsThemAll)
{
    // The same letters at ever larger sizes fill the first page; the text whose new glyphs no
    // longer fit on it starts the second page with some of them, the rest lying on the first.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const int all = static_cast<int>(alphabet.size());
    GameObject* canvas = MakeCanvas("Canvas");
    auto* text = Make<Text>("Letters", canvas, {80, 60}, {160, 120});
    text->font = "DejaVuSans";
    text->enableWordWrapping = false;
    text->SetText(alphabet);
    for (int size = 10; size < 200 && ui.atlas().pages().size() < 2; ++size)
    {
        text->fontSize = static_cast<float>(size);
        Canvas::ForceUpdateCanvases();
        CommandBuffer cmd;
        ui.RecordOverlay(cmd, Width, Height);
        EXPECT_EQ(ui.stats().glyphs, all) << "at size " << size;
    }
    ASSERT_EQ(ui.atlas().pages().size(), 2u);
    EXPECT_FALSE(ui.atlas().full());
    // Drawn again it still draws every glyph, and looks as it does from an atlas holding nothing
    // else (the letters on screen are the ones that lay on the first page).
    if (!StartGl())
    {
        DestroyImmediate(canvas);
        GTEST_SKIP() << skipReason;
    }
    const auto spilled = Render(1.0f, Color(0, 0, 0, 1));
    EXPECT_EQ(ui.stats().glyphs, all);
    UIRenderer fresh;
    const auto alone = Render(1.0f, Color(0, 0, 0, 1), "_alone", &fresh);
    EXPECT_EQ(fresh.atlas().pages().size(), 1u);
    EXPECT_EQ(spilled->GetPixels32(), alone->GetPixels32());
    DestroyImmediate(canvas);
}

TEST_F(UIRender, ACombiningMarkDrawsItsOwnGlyphOverItsLetter)
{
    // The face has no precomposed q with tilde: shaping gives the letter and the mark in one
    // cluster, the mark placed back over the letter.
    GameObject* canvas = MakeCanvas("Canvas");
    auto* text = Make<Text>("Marked", canvas, {80, 60}, {160, 60});
    text->font = "DejaVuSans";
    text->fontSize = 36;
    text->SetText("q\xCC\x83");
    Canvas::ForceUpdateCanvases();
    CommandBuffer cmd;
    ui.RecordOverlay(cmd, Width, Height);
    ASSERT_EQ(text->lines().size(), 1u);
    const auto& glyphs = text->lines()[0].glyphs;
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[1].glyph, text->fontAsset()->GlyphIndex(U'\u0303', false));
    EXPECT_EQ(ui.stats().glyphs, 2);
    const Mesh* mesh = nullptr;
    for (const RenderCommand& command : cmd.commands())
    {
        mesh = command.type == RenderCommandType::DrawMesh ? command.mesh : mesh;
    }
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->vertices().size(), 8u);  // the letter's quad, then the mark's
    const auto& v = mesh->vertices();
    const float markCenter = (v[4].x + v[6].x) / 2.0f;
    EXPECT_GT(markCenter, v[0].x);
    EXPECT_LT(markCenter, v[2].x);  // over the letter, not after it
    EXPECT_GT(v[4].y, v[0].y);      // above the letter's foot
    // Wrapped narrower than the letter, the mark, which takes no room, stays on its line.
    text->transform()->rectTransform()->SetSizeDelta({5, 60});
    text->ForceMeshUpdate();
    EXPECT_EQ(text->lineCount(), 1);
}

// A precomposed character the face has no glyph of is shaped as the glyphs of its decomposition
// (a letter and its marks in one cluster, more glyphs than characters): every one is drawn, so
// "not almost equal" keeps its stroke and a ring with an accent keeps its accent.
TEST_F(UIRender, APrecomposedCharacterShapedAsSeveralGlyphsDrawsThemAll)
{
    struct Case
    {
        const char* font;
        std::string text;
        std::u32string codePoints;
    };
    GameObject* canvas = MakeCanvas("Canvas");
    for (const Case& c : {Case{"DejaVuSerif", "\xE2\x89\x89", U"\u2249"},  // a tilde pair, a stroke
                          Case{"DejaVuSerif",
                               "a\xE2\x89\xA2"
                               "b",
                               U"a\u2262b"},                                             // mid-run
                          Case{"DejaVuSansMono", "\xC7\xBA\xC7\xBB", U"\u01FA\u01FB"}})  // ring, acute
    {
        SCOPED_TRACE(c.text);
        auto* text = Make<Text>("Composed", canvas, {80, 60}, {160, 60});
        text->font = c.font;
        text->fontSize = 36;
        text->SetText(c.text);
        Canvas::ForceUpdateCanvases();
        CommandBuffer cmd;
        ui.RecordOverlay(cmd, Width, Height);
        const auto shaped = text->fontAsset()->Shape(c.codePoints, 36, false);
        ASSERT_GT(shaped.size(), c.codePoints.size());  // the face decomposes them
        EXPECT_EQ(ui.stats().glyphs, static_cast<int>(shaped.size()));
        // The laid-out line holds each shaped glyph once, at the pen shaping gave it.
        std::vector<std::pair<uint32_t, float>> laidOut;
        ASSERT_EQ(text->lineCount(), 1);
        for (const Text::Glyph& g : text->lines()[0].glyphs)
        {
            if (g.glyph != Text::Glyph::None)
            {
                laidOut.emplace_back(g.glyph, g.x + g.offsetX);
            }
            for (const Text::ClusterGlyph& more : g.moreGlyphs)
            {
                laidOut.emplace_back(more.glyph, g.x + more.offsetX);
            }
        }
        std::vector<std::pair<uint32_t, float>> expected;
        float pen = 0.0f;
        for (const ShapedGlyph& g : shaped)
        {
            expected.emplace_back(g.glyph, pen + g.offsetX);
            pen += g.advance;
        }
        std::sort(laidOut.begin(), laidOut.end());
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(laidOut.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ(laidOut[i].first, expected[i].first);
            EXPECT_NEAR(laidOut[i].second, expected[i].second, 1e-3f);
        }
        DestroyImmediate(text->gameObject());
    }
    // On screen the stroke crosses the tildes: "not almost equal" is not drawn as "almost equal".
    if (!StartGl())
    {
        DestroyImmediate(canvas);
        GTEST_SKIP() << skipReason;
    }
    auto* text = Make<Text>("Composed", canvas, {80, 60}, {160, 60});
    text->font = "DejaVuSerif";
    text->fontSize = 36;
    text->alignment = TextAlignment::Center;
    text->color = Color(1, 1, 1, 1);
    text->SetText("\xE2\x89\x89");
    const auto notAlmostEqual = Render(1.0f, Color(0, 0, 0, 1), "_not_almost_equal");
    text->SetText("\xE2\x89\x88");
    const auto almostEqual = Render(1.0f, Color(0, 0, 0, 1), "_almost_equal");
    int inkedOnlyWithTheStroke = 0;
    for (size_t i = 0; i < almostEqual->GetPixels32().size(); ++i)
    {
        inkedOnlyWithTheStroke +=
            notAlmostEqual->GetPixels32()[i].r > 128 && almostEqual->GetPixels32()[i].r < 32 ? 1 : 0;
    }
    EXPECT_GT(inkedOnlyWithTheStroke, 20);
    DestroyImmediate(canvas);
}

TEST_F(UIRender, TabsAndCarriageReturnsDrawNoNotdef)
{
    // The face has no glyph for either: a tab advances as a space, "\r\n" and "\r" break lines.
    GameObject* canvas = MakeCanvas("Canvas");
    auto* text = Make<Text>("Controls", canvas, {80, 60}, {160, 120});
    text->font = "DejaVuSans";
    text->fontSize = 18;
    text->SetText("a\tb\r\nc\rd");
    int warnings = 0;
    auto token =
        Debug::logMessageReceived.Add([&](const std::string& message, const std::string&, LogType, bool)
                                      { warnings += message.find("no glyph") != std::string::npos ? 1 : 0; });
    Canvas::ForceUpdateCanvases();
    CommandBuffer cmd;
    ui.RecordOverlay(cmd, Width, Height);
    Debug::logMessageReceived.Remove(token);
    EXPECT_EQ(warnings, 0);
    EXPECT_EQ(text->lineCount(), 3);
    EXPECT_EQ(ui.stats().glyphs, 4);
    ASSERT_GE(text->lines()[0].glyphs.size(), 3u);
    const auto font = text->fontAsset();
    EXPECT_NEAR(text->lines()[0].glyphs[1].width, font->Advance(U' ', 18.0f, false), 1e-3f);
}

TEST_F(UIRender, AShaderWithoutAProgramDrawsAsTheDefaultLoggedOnce)
{
    GameObject* canvas = MakeCanvas("Canvas");
    auto material = std::make_shared<Material>(Shader::Register("UI/NoSuchProgram"));
    for (int i = 0; i < 3; ++i)
    {
        Make<Image>("I", canvas, {20.0f + 30.0f * static_cast<float>(i), 50}, {20, 20})->material = material;
    }
    int warnings = 0;
    auto token = Debug::logMessageReceived.Add(
        [&](const std::string& message, const std::string&, LogType, bool)
        {
            warnings += message.find("UI/NoSuchProgram") != std::string::npos ? 1 : 0;
        });
    Canvas::ForceUpdateCanvases();
    CommandBuffer cmd;
    ui.RecordOverlay(cmd, Width, Height);
    ui.RecordOverlay(cmd, Width, Height);
    Debug::logMessageReceived.Remove(token);
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(ui.stats().graphics, 3);
    EXPECT_EQ(ui.stats().batches, 1);  // all three draw with the default material, in one batch
}

}  // namespace

// A mask whose rectangle has no area (zero, negative or not-a-number size) holds nothing: what
// lies below it is cut away whole, as its own graphic of that size draws nothing. A mirrored
// mask keeps its area and cuts as before.
TEST_F(UIRender, AMaskWhoseRectangleHasNoAreaCutsAwayWhatLiesBelowIt)
{
    REQUIRE_GL();
    enum class Kind
    {
        RectMask,
        SoftMask,
        StencilMask,
        MaskAsRectangle,  // a Mask where the target has no stencil plane
    };
    struct Case
    {
        const char* what;
        Vector2 size;
        float scaleX;
        bool childShows;
    };
    const Case cases[] = {
        {"positive", {40, 40}, 1.0f, true},
        {"mirrored", {40, 40}, -1.0f, true},
        {"negative width", {-40, 40}, 1.0f, false},
        {"negative height", {40, -40}, 1.0f, false},
        {"negative width, mirrored", {-40, 40}, -1.0f, false},
        {"zero width", {0, 40}, 1.0f, false},
        {"not-a-number width", {std::nanf(""), 40}, 1.0f, false},
    };
    for (Kind kind : {Kind::RectMask, Kind::SoftMask, Kind::StencilMask, Kind::MaskAsRectangle})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + ", kind " + std::to_string(static_cast<int>(kind)));
            GameObject* canvas = MakeCanvas("Canvas");
            auto* holder = Make<Image>("Holder", canvas, {80, 60}, c.size);
            holder->color = Color(0, 0, 1, 1);
            holder->transform()->SetLocalScale({c.scaleX, 1, 1});
            switch (kind)
            {
                case Kind::RectMask:
                    holder->gameObject()->AddComponent<RectMask2D>();
                    break;
                case Kind::SoftMask:
                    holder->gameObject()->AddComponent<SoftMask>();
                    break;
                case Kind::StencilMask:
                case Kind::MaskAsRectangle:
                    holder->gameObject()->AddComponent<Mask>()->showMaskGraphic = false;
                    break;
            }
            auto* red = Make<Image>("Red", holder->gameObject(), {20, 20}, {400, 400});
            red->color = Color(1, 0, 0, 1);
            auto picture = Render(1.0f, Color(0, 0, 0, 1), "", nullptr, kind != Kind::MaskAsRectangle);
            for (float x : {70.0f, 80.0f, 95.0f})
            {
                EXPECT_EQ(At(*picture, x, 60).r > 250, c.childShows) << "inside the mask's place, x " << x;
            }
            EXPECT_LT(At(*picture, 5, 5).r, 5) << "far outside it";
            DestroyImmediate(canvas);
        }
    }
}

// A selectable tints its target graphic by its state only with the colour-tint transition; with
// none, a sprite swap or an animation the graphic keeps its own colour.
TEST_F(UIRender, OnlyAColourTintTransitionTintsTheTargetGraphic)
{
    GameObject* canvas = MakeCanvas("Canvas");
    auto* image = Make<Image>("Button", canvas, {50, 50}, {20, 20});
    image->color = Color(0.5f, 1.0f, 1.0f, 1.0f);
    auto* selectable = image->gameObject()->AddComponent<Selectable>();
    selectable->targetGraphic = image;
    selectable->colors.normalColor = Color(1.0f, 0.0f, 0.0f, 1.0f);
    Canvas::ForceUpdateCanvases();
    const struct
    {
        Selectable::Transition transition;
        Color expected;
    } cases[] = {
        {Selectable::Transition::ColorTint, Color(0.5f, 0.0f, 0.0f, 1.0f)},
        {Selectable::Transition::None, Color(0.5f, 1.0f, 1.0f, 1.0f)},
        {Selectable::Transition::SpriteSwap, Color(0.5f, 1.0f, 1.0f, 1.0f)},
        {Selectable::Transition::Animation, Color(0.5f, 1.0f, 1.0f, 1.0f)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.transition));
        selectable->transition = c.transition;
        CommandBuffer cmd;
        ui.RecordOverlay(cmd, Width, Height);
        const RenderCommand* draw = nullptr;
        for (const RenderCommand& command : cmd.commands())
        {
            draw = command.type == RenderCommandType::DrawMesh ? &command : draw;
        }
        ASSERT_NE(draw, nullptr);
        ASSERT_FALSE(draw->mesh->colors().empty());
        for (const Color& color : draw->mesh->colors())
        {
            EXPECT_EQ(color, c.expected);
        }
    }
    DestroyImmediate(canvas);
}

// A graphic that is not maskable draws whole below a rect mask, a stencil mask and a soft mask;
// its maskable sibling is cut by each.
TEST_F(UIRender, AGraphicThatIsNotMaskableIsNotCutByTheMasksAboveIt)
{
    GameObject* canvas = MakeCanvas("Canvas");
    auto* rectMask = Make<Image>("RectMask", canvas, {40, 60}, {30, 30});
    rectMask->gameObject()->AddComponent<RectMask2D>();
    auto* stencilMask = Make<Image>("Mask", canvas, {80, 60}, {30, 30});
    stencilMask->sprite = DiscSprite();
    stencilMask->gameObject()->AddComponent<Mask>();
    auto* softMask = Make<Image>("SoftMask", canvas, {120, 60}, {30, 30});
    softMask->gameObject()->AddComponent<SoftMask>();
    int shade = 1;
    struct Drawn
    {
        Color color;
        const char* mask;
        bool maskable;
    };
    std::vector<Drawn> drawn;
    for (auto [holder, name] :
         {std::pair{rectMask, "rect"}, std::pair{stencilMask, "stencil"}, std::pair{softMask, "soft"}})
    {
        for (bool maskable : {true, false})
        {
            auto* image = Make<Image>("Child", holder->gameObject(), {15, 15}, {60, 60});
            image->color = Color(static_cast<float>(shade++) / 8.0f, 0.5f, 0.5f, 1.0f);
            image->maskable = maskable;
            drawn.push_back({image->color, name, maskable});
        }
    }
    Canvas::ForceUpdateCanvases();
    CommandBuffer cmd;
    ui.RecordOverlay(cmd, Width, Height, true);
    const auto properties = cmd.properties();
    auto value = [&](const RenderCommand& c, const char* name) -> const ShaderPropertyValue*
    {
        const int id = Shader::PropertyToID(name);
        for (uint32_t i = 0; i < c.propertyCount; ++i)
        {
            if (properties[c.propertyStart + i].nameId == id)
            {
                return &properties[c.propertyStart + i];
            }
        }
        return nullptr;
    };
    for (const Drawn& d : drawn)
    {
        SCOPED_TRACE(std::string(d.mask) + (d.maskable ? " maskable" : " not maskable"));
        const RenderCommand* draw = nullptr;
        for (const RenderCommand& c : cmd.commands())
        {
            if (c.type == RenderCommandType::DrawMesh &&
                std::find(c.mesh->colors().begin(), c.mesh->colors().end(), d.color) !=
                    c.mesh->colors().end())
            {
                draw = &c;
            }
        }
        ASSERT_NE(draw, nullptr);
        const bool clipped =
            value(*draw, "_UseClipRect") != nullptr && value(*draw, "_UseClipRect")->floatValue != 0.0f;
        const bool stencilTested = value(*draw, "_Stencil") != nullptr;
        const bool softMasked =
            value(*draw, "_SoftMaskParams") != nullptr && value(*draw, "_SoftMaskParams")->vector.x != 0.0f;
        EXPECT_EQ(clipped, d.maskable && std::string(d.mask) == "rect");
        EXPECT_EQ(stencilTested, d.maskable && std::string(d.mask) == "stencil");
        EXPECT_EQ(softMasked, d.maskable && std::string(d.mask) == "soft");
    }
    DestroyImmediate(canvas);
}

// A Mask whose graphic is not maskable writes its stencil over its whole shape, also where a
// SoftMask above it fades everything to nothing; taking its stencil away again must cover the
// same shape, or the bit it leaves lets the children of a later Mask show outside that Mask.
TEST_F(UIRender, ANotMaskableMaskUnderASoftMaskLeavesTheStencilClean)
{
    REQUIRE_GL();
    GameObject* canvas = MakeCanvas("Canvas");
    auto* softImage = Make<Image>("Soft", canvas, {40, 60}, {40, 40});
    softImage->gameObject()->AddComponent<SoftMask>()->showMaskGraphic = false;
    // Reaches well past the soft mask: x -10 to 90, y 10 to 110.
    auto* wide = Make<Image>("Wide", softImage->gameObject(), {20, 20}, {100, 100});
    wide->maskable = false;
    wide->gameObject()->AddComponent<Mask>()->showMaskGraphic = false;
    // Drawn after the soft mask's subtree: a Mask at x 120 to 140, its green child fills all.
    auto* later = Make<Image>("Later", canvas, {130, 60}, {20, 20});
    later->gameObject()->AddComponent<Mask>()->showMaskGraphic = false;
    auto* green = Make<Image>("Green", later->gameObject(), {10, 10}, {400, 400});
    green->color = Color(0, 1, 0, 1);
    auto picture = Render(1.0f, Color(0, 0, 0, 1));
    struct Case
    {
        const char* where;
        Vector2 at;
        bool green;
    };
    const Case cases[] = {
        {"inside the later mask", {130, 60}, true},
        {"in the wide mask's shape right of the soft mask", {80, 60}, false},
        {"in the wide mask's shape below the soft mask", {40, 20}, false},
        {"inside the soft mask", {40, 60}, false},
        {"outside every mask", {150, 110}, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(At(*picture, c.at.x, c.at.y).g > 128, c.green) << c.where;
    }
    DestroyImmediate(canvas);
}

// An image whose sprite is replaced by a new one made where the old one lay in memory (freed
// between two frames) draws the new sprite's texture, not the old one's.
TEST_F(UIRender, AnImageGivenANewSpriteWhereTheOldOneLayDrawsTheNewOne)
{
    REQUIRE_GL();
    auto solid = [](Color32 colour)
    {
        auto texture = std::make_shared<Texture2D>(4, 4, TextureFormat::RGBA32, false);
        texture->SetPixels32(std::vector<Color32>(16, colour));
        texture->Apply(false);
        return texture;
    };
    const auto red = solid({255, 0, 0, 255});
    const auto blue = solid({0, 0, 255, 255});
    GameObject* canvas = MakeCanvas("Canvas");
    auto* image = Make<Image>("Image", canvas, {80, 60}, {40, 40});
    image->sprite = Sprite::Create(red, Rect(0, 0, 4, 4), Vector2(0.5f, 0.5f), 100.0f);
    EXPECT_GT(At(*Render(1.0f, Color(0, 0, 0, 1)), 80, 60).r, 250);
    const Sprite* old = image->sprite.get();
    image->sprite.reset();  // the red texture lives on (held here)
    std::vector<std::shared_ptr<Sprite>> made;
    while (made.size() < 64 && (made.empty() || made.back().get() != old))
    {
        made.push_back(Sprite::Create(blue, Rect(0, 0, 4, 4), Vector2(0.5f, 0.5f), 100.0f));
    }
    if (made.back().get() != old)
    {
        GTEST_SKIP() << "no new sprite was made where the old one lay";
    }
    image->sprite = made.back();
    const Color32 p = At(*Render(1.0f, Color(0, 0, 0, 1)), 80, 60);
    EXPECT_LT(p.r, 5);
    EXPECT_GT(p.b, 250);
    DestroyImmediate(canvas);
}

// A filled image that preserves its sprite's aspect fills the part of its rectangle the sprite
// takes at its own aspect, centred, as a simple one draws the sprite there.
TEST_F(UIRender, AFilledImageThatPreservesItsAspectFillsTheSpritesPartOfItsRectangle)
{
    GameObject* canvas = MakeCanvas("Canvas");
    for (Image::Type type : {Image::Type::Simple, Image::Type::Filled})
    {
        for (Image::FillMethod method : {Image::FillMethod::Horizontal, Image::FillMethod::Radial360})
        {
            SCOPED_TRACE(static_cast<int>(type) * 10 + static_cast<int>(method));
            auto* image = Make<Image>("Square", canvas, {80, 60}, {60, 20});  // x 50..110, y 50..70
            image->sprite = DiscSprite();                                     // square
            image->type = type;
            image->fillMethod = method;
            image->preserveAspect = true;
            Canvas::ForceUpdateCanvases();
            CommandBuffer cmd;
            ui.RecordOverlay(cmd, Width, Height);
            const RenderCommand* draw = nullptr;
            for (const RenderCommand& c : cmd.commands())
            {
                draw = c.type == RenderCommandType::DrawMesh ? &c : draw;
            }
            ASSERT_NE(draw, nullptr);
            float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
            for (const Vector3& p : draw->mesh->vertices())
            {
                x0 = std::min(x0, p.x);
                x1 = std::max(x1, p.x);
                y0 = std::min(y0, p.y);
                y1 = std::max(y1, p.y);
            }
            EXPECT_NEAR(x0, 70.0f, 1e-3f);
            EXPECT_NEAR(x1, 90.0f, 1e-3f);
            EXPECT_NEAR(y0, 50.0f, 1e-3f);
            EXPECT_NEAR(y1, 70.0f, 1e-3f);
            DestroyImmediate(image->gameObject());
        }
    }
    DestroyImmediate(canvas);
}
