// Snapshots drawn on the GL backend through the shipped pipeline and compared with stored
// pictures: one brick at the canonical angle on its see-through background, and a group framed by
// its recalculated box from a view's camera. Skipped without a GL device; ZORV_UPDATE_GOLDEN=1
// writes the pictures anew (look at them before committing).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/CommandBuffer.h"
#include "engine/render/GlDevice.h"
#include "engine/render/Light.h"
#include "engine/render/RenderPipeline.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Transform.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "engine/scene/graphics/Texture2D.h"
#include "modelsdk/Bundles/Writer/BundleWriter.h"
#include "modelsdk/Rendering/Pipeline/PipelineQuality.h"
#include "modelsdk/Rendering/Pipeline/VexoRenderPipeline.h"
#include "modelsdk/Rendering/Pipeline/VexoRenderPipelineAsset.h"
#include "platform/agents-framework/Utils/TextureUtils.h"
#include "platform/directing/Snapshotting/ImageService.h"
#include "testing/GlPipelineFixture.h"
#include "testing/GoldenImage.h"

namespace
{

using namespace ZORVPlatform::Snapshotting;
using ZORVPlatform::DataModels::CustomViewInfo;
using ZORVPlatform::DataModels::SnapshotSettings;
using ZORVPlatform::Directing::Timeline::StepCameraData;
using VEXO::ModelSDK::KRPCamera;
using VEXO::ModelSDK::RenderConstants;

// Scene shared by the golden tests: one sun and one host camera that carries a KRPCamera. A test
// builds bricks with Brick, makes an ImageService from host, takes a snapshot, and reads it back
// with Read to look at the pixels. The host has to exist before a service is made, because the
// service is constructed from it.
class SnapshotGoldenTest : public ZorvTesting::GlPipelineFixture
{
protected:
    // A skip or a fatal assertion inside a called function ends that function, not this one. Both
    // are therefore looked up here after the calls that may raise them; without the two returns
    // the rest would build a scene on a device or pipeline that did not come up.
    void SetUp() override
    {
        GlPipelineFixture::SetUp();
        if (IsSkipped())
            return;
        // The same size at which the two stored pictures are taken.
        UsePipeline(160, 120);
        if (HasFatalFailure())
            return;

        // A slanted directional light gives faces that point different ways different shades, so
        // the edges of a one-coloured brick can be told apart in a picture.
        auto* sun = Engine::GameObject::Create("Sun");
        auto* light = sun->AddComponent<Engine::Light>();
        light->type = Engine::LightType::Directional;
        light->intensity = 1.0f;
        sun->transform()->SetRotation(Engine::Quaternion::Euler(50.0f, -30.0f, 0.0f));

        auto* object = Engine::GameObject::Create("StepCamera");
        auto* camera = object->AddComponent<Engine::Camera>();
        // This background is nearly white and has alpha 1. The see-through test therefore passes
        // only when the snapshot itself replaces the background; the host camera does not already
        // provide a clear one.
        camera->clearFlags = Engine::CameraClearFlags::SolidColor;
        camera->backgroundColor = {0.93f, 0.93f, 0.95f, 1.0f};
        camera->fieldOfView = 30.0f;
        host = object->AddComponent<KRPCamera>();
        host->CameraType = VEXO::ModelSDK::KRPCameraType::SnapshotCamera;
    }

    /// A brick-like box with a stud on top, in one colour, on the opaque layer.
    VEXO::ModelSDK::Model::SceneBrick* Brick(const std::string& name, Engine::Vector3 position, Engine::Color colour,
                                             Engine::Vector3 size = {1.6f, 0.96f, 0.8f})
    {
        auto* object = Engine::GameObject::Create(name);
        object->transform()->SetPosition(position);
        // Looked up by name first and registered only when the lookup gives nothing, so a shader
        // already known under this name is used as it is.
        auto shader = Engine::Shader::Find("Custom/KRP_Lit");
        auto material = std::make_shared<Engine::Material>(shader != nullptr ? shader : Engine::Shader::Register("Custom/KRP_Lit"));
        material->SetColor("_BaseColor", colour);
        auto* brick = object->AddComponent<VEXO::ModelSDK::Model::SceneBrick>();
        // Puts one box on holder and records its renderer on the brick. The box centre is relative
        // to holder, which lets the body sit on the brick's own object and the stud on a child,
        // while both use the one material captured from above.
        auto part = [&](Engine::GameObject* holder, Engine::Vector3 centre, Engine::Vector3 extent)
        {
            holder->AddComponent<Engine::MeshFilter>()->sharedMesh = VEXO::ModelSDK::Bundles::CommonParts::MakeBox(centre, extent);
            auto* renderer = holder->AddComponent<Engine::MeshRenderer>();
            renderer->SetSharedMaterial(material);
            brick->Renderers.push_back(renderer);
        };
        part(object, Engine::Vector3::zero, size);
        auto* stud = Engine::GameObject::Create(name + "_stud", object->transform());
        // The stud stands a quarter of the length off the middle, 0.4 for the default length of
        // 1.6. That makes the brick lopsided, so a picture taken from the wrong side differs from
        // the stored one.
        stud->transform()->SetLocalPosition({size.x * 0.25f, 0.0f, 0.0f});
        // With the default height of 0.96 the centre is at 0.48 + 0.1 = 0.58 and the stud reaches
        // from 0.48 to 0.68: its underside lies exactly on the top of the body.
        part(stud, {0.0f, size.y * 0.5f + 0.1f, 0.0f}, {0.45f, 0.2f, 0.45f});
        // Called after both parts are in Renderers, so the brick knows its stud as well when its
        // layers are set.
        brick->SetLayers(RenderConstants::OPAQUE_LAYER(), RenderConstants::TRANSPARENT_LAYER());
        return brick;
    }

    /// A view of `bricks` from a camera above and in front of them, looking at the origin.
    static std::shared_ptr<CustomViewInfo> ViewFromAbove(
        const std::vector<VEXO::ModelSDK::Model::SceneBrick*>& bricks)
    {
        auto camera = std::make_shared<StepCameraData>();
        const Engine::Vector3 eye{4.0f, 3.5f, -5.0f};
        camera->position = eye;
        // The origin seen from eye lies in the direction -eye, so this turns the camera to face
        // it.
        camera->rotation = Engine::Quaternion::LookRotation(-eye);
        return std::make_shared<CustomViewInfo>(&bricks, nullptr, nullptr, nullptr, camera, nullptr, nullptr,
                                                VEXO::QUIBLib::Transformation{});
    }

    static std::shared_ptr<Engine::Texture2D> Read(Engine::RenderTexture& texture)
    {
        return ZORVPlatform::Utils::TextureExtensions::ToTexture2D(texture);
    }

    // The component belongs to its game object; the fixture and the services only point at it.
    KRPCamera* host = nullptr;
};

TEST_F(SnapshotGoldenTest, ABrickAtTheCanonicalAngle)
{
    // Placed turned and far from the origin: the snapshot turns it to 149 degrees and frames it.
    auto* brick = Brick("red", {4.0f, 2.0f, -3.0f}, {0.8f, 0.1f, 0.1f, 1.0f});
    brick->transform()->SetRotation(Engine::Quaternion::Euler(0.0f, 40.0f, 0.0f));
    // The manager pointer is empty: the bricks here have no exploded state that would have to be
    // undone for the picture.
    ImageService service(host, std::shared_ptr<IExplosionsManager>());
    auto texture = service.GetBrickSnapshot(*brick, nullptr, std::pair{160, 120});
    ASSERT_NE(texture, nullptr);
    ZorvTesting::ExpectMatchesGolden(*Read(*texture), "snapshot_brick");
}

TEST_F(SnapshotGoldenTest, AGroupFramedByItsBoxFromTheViewsCamera)
{
    // The yellow plate is 0.32 high and centred at 0, so its top is at 0.16. The other two are
    // 0.96 high and centred at 0.64, so their undersides are at 0.64 - 0.48 = 0.16 and they rest
    // on the plate.
    std::vector<VEXO::ModelSDK::Model::SceneBrick*> bricks{
        Brick("yellow", {0.0f, 0.0f, 0.0f}, {0.95f, 0.8f, 0.1f, 1.0f}, {3.2f, 0.32f, 1.6f}),
        Brick("blue", {-0.8f, 0.64f, 0.0f}, {0.1f, 0.3f, 0.8f, 1.0f}),
        Brick("green", {0.8f, 0.64f, 0.4f}, {0.1f, 0.6f, 0.2f, 1.0f}, {0.8f, 0.96f, 0.8f}),
    };
    // Another brick that the view does not show stays out of the picture.
    Brick("hidden", {3.0f, 0.0f, 0.0f}, {0.1f, 0.1f, 0.1f, 1.0f});
    auto view = ViewFromAbove(bricks);
    ImageService service(host, std::shared_ptr<IExplosionsManager>());
    // The default settings recalculate the fitting, so the frame follows the box of the listed
    // bricks, while the view's camera supplies the direction to look from.
    auto texture = service.GetViewInfoSnapshot(*view, nullptr, SnapshotSettings::Default().WithTextureSize(std::pair{160, 120}));
    ASSERT_NE(texture, nullptr);
    ZorvTesting::ExpectMatchesGolden(*Read(*texture), "snapshot_group");
}

TEST_F(SnapshotGoldenTest, ASnapshotOnTheClearBackgroundKeepsTheBackgroundSeeThrough)
{
    // Brick pictures are laid over the app's panels: the background around the bricks must stay
    // see-through, whatever camera kind draws them, while the bricks themselves stay opaque.
    auto* brick = Brick("red", {0.0f, 0.0f, 0.0f}, {0.8f, 0.1f, 0.1f, 1.0f});
    auto* other = Brick("blue", {-0.8f, 0.64f, 0.0f}, {0.1f, 0.3f, 0.8f, 1.0f});
    std::vector<VEXO::ModelSDK::Model::SceneBrick*> bricks{brick, other};
    auto view = ViewFromAbove(bricks);
    ImageService service(host, std::shared_ptr<IExplosionsManager>());
    struct Case
    {
        const char* name;
        std::function<std::shared_ptr<Engine::RenderTexture>()> take;
    };
    // One entry for each way of taking a picture. The lambdas run later, inside the loop, so a
    // failure is reported under the name of its own case.
    const std::vector<Case> cases{
        {"brick",
         [&] {
             return service.GetBrickSnapshot(*brick, nullptr, std::pair{160, 120});
         }},
        {"group",
         [&]
         {
             return service.GetViewInfoSnapshot(
                 *view, nullptr,
                 SnapshotSettings::Default().WithTextureSize(std::pair{160, 120}).WithClearBackground(true));
         }},
        {"group with outlines",
         [&]
         {
             // The settings are kept in a named value here because EnableOutline is set as a plain
             // field after the chained calls.
             auto settings =
                 SnapshotSettings::Default().WithTextureSize(std::pair{160, 120}).WithClearBackground(true);
             settings.EnableOutline = true;
             return service.GetViewInfoSnapshot(*view, nullptr, settings);
         }},
        {"look-alike",
         [&] {
             return service.GetConflictingElementSnapshot(*brick, nullptr, 1.0f, std::pair{160, 120}).first;
         }},
        {"alignment",
         [&] {
             return service.GetAlignmentElementSnapshot(*brick, nullptr, 1.0f, std::pair{160, 120}).first;
         }},
        {"batch",
         [&]
         {
             auto entry = std::make_shared<BatchBrickEntry>(
                 nullptr, std::vector<VEXO::ModelSDK::Model::SceneBrick*>{brick}, 1,
                 ZORVPlatform::DataModels::ElementOverviewGroupType::SingleBrick);
             return service.GetBrickGroupBatchSnapshot({entry}, std::nullopt, true).RenderTexture;
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto texture = c.take();
        ASSERT_NE(texture, nullptr);
        auto picture = Read(*texture);
        const int w = picture->width(), h = picture->height();
        // Counts the pixels that are practically solid. Without this count a wholly empty picture
        // would pass the two corner checks.
        int opaque = 0;
        for (const Engine::Color& p : picture->GetPixels())
            opaque += p.a > 0.99f ? 1 : 0;
        // The top corners: every framing here leaves them to the background.
        EXPECT_LT(picture->GetPixel(0, h - 1).a, 0.01f);
        // Row h - 1 is the top row, as pixel rows count from the bottom.
        EXPECT_LT(picture->GetPixel(w - 1, h - 1).a, 0.01f);
        EXPECT_GT(opaque, 0) << "no brick drawn";
    }
}

TEST_F(SnapshotGoldenTest, ACustomCameraSnapshotDrawsOnlyIntoItsTargetRectangle)
{
    // A brick wider than the view: where the camera draws, the picture is the background or brick;
    // the rest of the texture keeps the colour it held before.
    Brick("red", {0.0f, 0.0f, 0.0f}, {0.8f, 0.1f, 0.1f, 1.0f}, {6.0f, 1.0f, 0.8f});
    ImageService service(host, std::shared_ptr<IExplosionsManager>());
    // A strong green that neither the red brick nor the pale background comes near, so a pixel the
    // camera has not touched can be recognised.
    const Engine::Color held{0.1f, 0.9f, 0.2f, 1.0f};
    const Engine::Vector3 eye{0.0f, 0.0f, -8.0f};
    struct Case
    {
        Engine::Rect rect;
        int x0, y0, x1, y1;  // the pixels the camera covers in the 160 x 80 texture
    };
    // The rectangles are fractions of the texture. The second one starts at 0.5 x 160 = 80 and
    // 0.25 x 80 = 20 and is 80 x 40 pixels large, which gives the ends 160 and 60.
    for (const Case& c :
         {Case{{0.0f, 0.0f, 0.5f, 1.0f}, 0, 0, 80, 80}, Case{{0.5f, 0.25f, 0.5f, 0.5f}, 80, 20, 160, 60},
          Case{{0.0f, 0.0f, 1.0f, 1.0f}, 0, 0, 160, 80}})
    {
        SCOPED_TRACE(testing::Message()
                     << c.rect.x << ", " << c.rect.y << ", " << c.rect.width << ", " << c.rect.height);
        // A new texture for each rectangle, filled before the service draws, so paint from the
        // case before cannot be taken for a change.
        auto texture = std::make_shared<Engine::RenderTexture>(160, 80);
        Engine::CommandBuffer fill("fill");
        fill.SetRenderTarget(Engine::TextureRef(texture.get()));
        fill.ClearRenderTarget(Engine::ClearFlag::Color, held);
        gl->Execute(fill);
        auto result = service.GetCustomCameraTransformSnapshot(
            texture, c.rect, eye, Engine::Quaternion::LookRotation(-eye), std::pair{160, 80});
        // The size asked for equals the size of the texture handed in, so the picture has to land
        // in that same texture.
        ASSERT_EQ(result, texture);
        auto picture = Read(*texture);
        // Three counts over the whole texture: pixels changed outside the rectangle, pixels left
        // green inside it, and red pixels inside it. The second proves that the background is
        // painted too, the third that something was drawn on it.
        int outsideChanged = 0, insideHeld = 0, brick = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 160; ++x)
            {
                const Engine::Color p = picture->GetPixel(x, y);
                // Red and green are enough to tell the held colour apart; the tolerance of 0.02
                // allows for rounding in an eight-bit texture.
                const bool isHeld = std::abs(p.r - held.r) < 0.02f && std::abs(p.g - held.g) < 0.02f;
                const bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                outsideChanged += !inside && !isHeld ? 1 : 0;
                insideHeld += inside && isHeld ? 1 : 0;
                // The low green bound leaves out the background, whose red is high as well but
                // whose green is 0.93.
                brick += inside && p.r > 0.5f && p.g < 0.3f ? 1 : 0;
            }
        EXPECT_EQ(outsideChanged, 0);
        EXPECT_EQ(insideHeld, 0);
        EXPECT_GT(brick, 0);
    }
}

}  // namespace
