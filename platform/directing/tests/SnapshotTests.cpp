// The snapshot service without a GPU: the host camera's render is replaced by a probe that looks
// at the scene while it "renders" (the borrowed bricks' layers and poses, the camera), and may
// throw, so that the clean-up of every path is seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "engine/scene/ui/Canvas.h"
#include "modelsdk/Bundles/Writer/BundleWriter.h"
#include "modelsdk/Rendering/RenderingLayer.h"
#include "platform/directing/Rendering/PlatformMainCamera.h"
#include "platform/directing/Snapshotting/GridSolver.h"
#include "platform/directing/Snapshotting/ImageService.h"
#include "platform/loading/Quality/QualityManager.h"
#include "platform/loading/tests/TimelineFixture.h"
#include "testing/ModelSdkLogCapture.h"
#include "testing/SceneFixture.h"

namespace
{

using namespace ZORVPlatform::Snapshotting;
using ZORVPlatform::DataModels::CustomBiStep;
using ZORVPlatform::DataModels::CustomViewInfo;
using ZORVPlatform::DataModels::ElementOverviewGroupEntry;
using ZORVPlatform::DataModels::ElementOverviewGroupType;
using ZORVPlatform::DataModels::SnapshotSettings;
using ZORVPlatform::DataModels::ViewInfo;
using ZORVPlatform::Directing::Timeline::Fitting;
using ZORVPlatform::Directing::Timeline::StepCameraData;
using VEXO::ModelSDK::KRPCamera;
using VEXO::ModelSDK::RenderConstants;

// A quaternion and its negative stand for the same rotation, hence the absolute value: comparing
// the components one by one would call such a pair different.
bool Near(Engine::Quaternion a, Engine::Quaternion b)
{
    // For unit quaternions the dot product is the cosine of half the angle between them. A limit
    // of 0.9999 is about 0.81 degrees for the half, so rotations up to roughly 1.6 degrees apart
    // count as equal.
    return std::abs(Engine::Quaternion::Dot(a, b)) > 0.9999f;
}

/// Records the calls the snapshots make of an explosions manager.
class FakeExplosions final : public IExplosionsManager
{
public:
    // One list for the whole exchange, in the order of the calls, so a test compares sequence and
    // masks at once. The number behind a name is the mask: 1 for Arrows, 2 for NoArrows and 3 for
    // All.
    std::vector<std::string> Calls;
    // The explodes this manager answers for in HasExplode. Empty by default, so a plain fake
    // claims none.
    std::vector<const VEXO::QUIBLib::Explode*> known;
    // The list passed last to the overload that takes explodes. It is replaced, not added to, on
    // each such call.
    std::vector<VEXO::QUIBLib::Explode*> temporary;
    /// A call that fails (after it is recorded), as a manager does on broken content.
    std::string throwOn;

    void RefreshExplosions(ExplosionMask m) override { Calls.push_back("Refresh" + std::to_string(static_cast<int>(m))); }
    void UndoExplosions(ExplosionMask m) override
    {
        Calls.push_back("Undo" + std::to_string(static_cast<int>(m)));
        // Compared after the call has been recorded, so the text in throwOn is the recorded form,
        // such as "Undo3", and a failing call still shows up in Calls.
        if (throwOn == Calls.back())
            throw std::runtime_error("explosions failed");
    }
    // The overload for one view. It records the mask only and leaves the temporary list alone.
    void SetTemporaryExplosions(const ViewInfo*, ExplosionMask m) override
    {
        Calls.push_back("SetTemporary" + std::to_string(static_cast<int>(m)));
    }
    void SetTemporaryExplosions(std::shared_ptr<VEXO::QUIBLib::ModelList<VEXO::QUIBLib::Explode*>> explodes,
                                ExplosionMask m) override
    {
        // A null list is stored as an empty one, so a test can compare the vector without looking
        // at the pointer.
        temporary = explodes ? std::vector<VEXO::QUIBLib::Explode*>(explodes->begin(), explodes->end())
                             : std::vector<VEXO::QUIBLib::Explode*>{};
        Calls.push_back("SetTemporary" + std::to_string(static_cast<int>(m)));
        if (throwOn == Calls.back())
            throw std::runtime_error("explosions failed");
    }
    // Does not look at throwOn: it belongs to the clean-up, which has to be seen running to its
    // end.
    void RevertTemporaryExplosions() override { Calls.push_back("RevertTemporary"); }
    void RefreshArrows() override { Calls.push_back("RefreshArrows"); }
    bool HasExplode(const VEXO::QUIBLib::Explode* explode) const override
    {
        // Explodes are compared by address, so two separate ones with equal contents are different
        // to this manager.
        return std::find(known.begin(), known.end(), explode) != known.end();
    }
    // The members that record nothing from here on have to be overridden for the class to be
    // usable, but a call to one of them leaves no trace in Calls.
    void Cleanup() override {}
    void SetExplosions(const ViewInfo&) override {}
    void ApplyExplosions(ExplosionMask) override {}
    void RevertExplosions(ExplosionMask) override {}
    void RevertExplosions(ExplosionMask, bool) override {}
    // The flag becomes part of the name, so hiding and showing are two different entries and their
    // order can be checked.
    void SetArrowsVisibility(bool visible) override { Calls.push_back(visible ? "ArrowsOn" : "ArrowsOff"); }
    std::vector<ZORVPlatform::Directing::Timeline::BaseConfigureRenderer*> GetLines(
        const VEXO::QUIBLib::Explode*) const override
    {
        return {};
    }
};

/// What the probe saw while the host camera rendered.
struct Seen
{
    // Grows with each render until a test resets the whole struct. The other members describe the
    // latest render only.
    int renders = 0;
    // This list and the two after it run parallel to the fixture's bricks: entry i belongs to
    // bricks[i].
    std::vector<int> layers;
    std::vector<Engine::Quaternion> rotations;
    std::vector<Engine::Vector3> positions;
    Engine::Quaternion cameraRotation;
    Engine::Vector3 cameraPosition;
    float orthographicSize = 0.0f;
    bool orthographic = false;
    // Zero for both sizes when the camera had no target texture during the render.
    int targetWidth = 0;
    int targetHeight = 0;
    bool clearDepth = false;
    bool keyword = false;
    Engine::Rect rect;
    // Projection and view are copied while the camera is in its snapshot pose. Afterwards the host
    // has its own state back, and neither could be read from it any more.
    Engine::Matrix4x4 projection;
    Engine::Matrix4x4 view;
};

/// Every corner of the box from `min` to `max` lies in the clip volume of the projection and view
/// the probe saw.
void ExpectInsideTheClipVolume(const Seen& seen, Engine::Vector3 min, Engine::Vector3 max)
{
    // The three low bits of k each choose min or max on one axis, which goes through the eight
    // corners once. For example, k = 5 (binary 101) is max x, min y, max z.
    for (int k = 0; k < 8; ++k)
    {
        const Engine::Vector3 corner((k & 4) ? max.x : min.x, (k & 2) ? max.y : min.y,
                                     (k & 1) ? max.z : min.z);
        // World to camera first, then camera to clip space. Since z is tested like x and y, a
        // corner cut off by the near or far plane fails just as one beyond the edge of the picture
        // does.
        const Engine::Vector3 ndc = seen.projection.MultiplyPoint(seen.view.MultiplyPoint3x4(corner));
        for (float v : {ndc.x, ndc.y, ndc.z})
        {
            // The slack of 1e-4 is for a box framed tightly, whose corners lie on the border and
            // may land just past it through rounding.
            EXPECT_GE(v, -1.0f - 1e-4f) << "corner " << k;
            EXPECT_LE(v, 1.0f + 1e-4f) << "corner " << k;
        }
    }
}

// The fixture replaces the render of KRPCamera with a probe that fills seen, so the tests need no
// graphics device. A test makes bricks, takes a snapshot through Service, and then compares what
// the probe saw during the render with the state of the scene afterwards. Probe, explosions
// manager and brick list belong to the fixture, so a test with several cases has to reset them
// between cases.
class Snapshots : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // A known screen size, on which the default texture sizes and the 400 x 300 packing
        // container depend.
        Engine::Screen::SetResolution(400, 300);
        // Starts without a quality manager left by another test; the instance is shared by the
        // whole process.
        ZORVPlatform::Rendering::QualityManager::SetInstance(nullptr);
        auto* object = Engine::GameObject::Create("StepCamera");
        object->AddComponent<Engine::Camera>();
        host = object->AddComponent<KRPCamera>();
        explosions = std::make_shared<FakeExplosions>();
        // The hook is static and its lambda holds this, so TearDown has to remove it before the
        // fixture goes.
        KRPCamera::SetImmediateRenderer(
            [this](Engine::Camera& camera)
            {
                ++seen.renders;
                // Cleared and filled again, so after several renders the lists still have one
                // entry per brick.
                seen.layers.clear();
                seen.rotations.clear();
                seen.positions.clear();
                // Reads through the raw pointers in bricks. A test that destroys bricks has to
                // clear the list, or put its own hook in place, before the next render.
                for (auto* brick : bricks)
                {
                    seen.layers.push_back(brick->gameObject()->layer);
                    seen.rotations.push_back(brick->transform()->rotation());
                    seen.positions.push_back(brick->transform()->position());
                }
                seen.cameraRotation = camera.transform()->rotation();
                seen.cameraPosition = camera.transform()->position();
                seen.orthographicSize = camera.orthographicSize;
                seen.orthographic = camera.orthographic;
                seen.targetWidth = camera.targetTexture ? camera.targetTexture->width() : 0;
                seen.targetHeight = camera.targetTexture ? camera.targetTexture->height() : 0;
                // Read from the host component and not from the camera passed in, since the flag
                // lives on KRPCamera.
                seen.clearDepth = host->ClearDepthBeforeDefaultAndNonOverlay;
                seen.rect = camera.rect();
                seen.projection = camera.projectionMatrix();
                seen.view = camera.worldToCameraMatrix();
                seen.keyword = Engine::Shader::IsKeywordEnabled(LOCAL_LIGHTING_KEYWORD);
                // Thrown last, after everything is recorded, so a test of the failing path can
                // still check what the scene looked like during the render.
                if (throwOnRender)
                    throw std::runtime_error("render failed");
            });
    }
    // Undoes the process-wide state that a test may leave behind: the render hook, the quality
    // manager and the shader globals, among them the lighting keyword.
    void TearDown() override
    {
        KRPCamera::SetImmediateRenderer(nullptr);
        ZORVPlatform::Rendering::QualityManager::SetInstance(nullptr);
        Engine::Shader::ResetGlobals();
        SceneFixture::TearDown();
    }

    /// A box brick of the given size on the opaque layer, under `parent`.
    VEXO::ModelSDK::Model::SceneBrick* Brick(const std::string& name, Engine::Vector3 position, Engine::Vector3 size,
                                             Engine::Transform* parent = nullptr)
    {
        auto* object = Engine::GameObject::Create(name, parent);
        // Sets the world position after the object is under its parent. With a parent at the
        // origin, as in these tests, the local position is the same.
        object->transform()->SetPosition(position);
        object->AddComponent<Engine::MeshFilter>()->sharedMesh =
            VEXO::ModelSDK::Bundles::CommonParts::MakeBox(Engine::Vector3::zero, size);
        auto* renderer = object->AddComponent<Engine::MeshRenderer>();
        renderer->SetSharedMaterial(std::make_shared<Engine::Material>(Engine::Shader::Register("Test/Lit")));
        auto* brick = object->AddComponent<VEXO::ModelSDK::Model::SceneBrick>();
        brick->Renderers.push_back(renderer);
        brick->SetLayers(RenderConstants::OPAQUE_LAYER(), RenderConstants::TRANSPARENT_LAYER());
        // Registers the brick with the probe. The order of creation is the order of the entries in
        // seen.
        bricks.push_back(brick);
        return brick;
    }

    /// A flat sticker brick with its die cut (a thin box under it), under `parent`.
    VEXO::ModelSDK::Model::SceneBrick* StickerBrick(const std::string& name, Engine::Vector3 position,
                                                    Engine::Transform* parent)
    {
        auto* sticker = Brick(name, position, {1, 0.1f, 1}, parent);
        sticker->IsStickerBrick = true;
        auto* dieCutObject = Engine::GameObject::Create("dieCut", sticker->transform());
        auto* dieCut = dieCutObject->AddComponent<VEXO::ModelSDK::Model::StickerDieCut>();
        dieCut->meshFilter = dieCutObject->AddComponent<Engine::MeshFilter>();
        // The die cut is 0.01 high and the sticker 0.1, and they are separate mesh objects, so a
        // test can tell by the pointer which of the two a filter holds.
        dieCut->meshFilter->sharedMesh =
            VEXO::ModelSDK::Bundles::CommonParts::MakeBox(Engine::Vector3::zero, {1, 0.01f, 1});
        return sticker;
    }

    // Builds the view a group snapshot or a batch entry is taken from. With no camera given it
    // looks from 20 units in front of the origin; the explodes may be left out.
    std::shared_ptr<CustomViewInfo> View(const std::vector<VEXO::ModelSDK::Model::SceneBrick*>& active,
                                         const std::vector<VEXO::QUIBLib::Explode*>* explodes = nullptr,
                                         std::shared_ptr<StepCameraData> camera = nullptr)
    {
        if (!camera)
        {
            camera = std::make_shared<StepCameraData>();
            camera->position = {0, 0, -20};
        }
        return std::make_shared<CustomViewInfo>(&active, nullptr, nullptr, explodes, camera, nullptr, nullptr,
                                                VEXO::QUIBLib::Transformation{});
    }

    // A new service for each call. They share the host and the recording manager, but what a
    // service keeps itself, such as the extra rotation, starts afresh.
    ImageService Service() { return ImageService(host, std::shared_ptr<IExplosionsManager>(explosions)); }

    /// Takes a brick, a look-alike and an alignment snapshot of a box brick of `size` (a new brick
    /// each) and checks that each render sees all of the brick, turned as the snapshot turns it;
    /// `after` checks more after each snapshot.
    void ExpectEverySingleBrickSnapshotSeesAllOf(const std::string& label, Engine::Vector3 size,
                                                 const std::function<void()>& after)
    {
        using Kind = std::function<void(ImageService&, VEXO::ModelSDK::Model::SceneBrick&)>;
        const struct
        {
            const char* name;
            Kind take;
            // Needed to measure the brick again as it stood in the picture: the brick snapshot
            // turns it by 149 degrees, the other two leave an unturned brick as it is.
            Engine::Quaternion turnedTo;  // the brick's rotation during the render
        } kinds[] = {
            {"brick",
             [](ImageService& s, auto& b) {
                 s.GetBrickSnapshot(b, nullptr, std::pair{64, 64});
             },
             Engine::Quaternion::Euler(0, 149, 0)},
            {"look-alike",
             [](ImageService& s, auto& b) {
                 s.GetConflictingElementSnapshot(b, nullptr, 1.0f, std::pair{64, 64});
             },
             Engine::Quaternion::identity},
            {"alignment",
             [](ImageService& s, auto& b) {
                 s.GetAlignmentElementSnapshot(b, nullptr, 1.0f, std::pair{64, 64});
             },
             Engine::Quaternion::identity},
        };
        for (const auto& kind : kinds)
        {
            // Names the kind of snapshot in the output of a failed check.
            SCOPED_TRACE(kind.name);
            bricks.clear();
            // The reset brings the render count back to 0, so the check for exactly one render
            // holds for each kind.
            seen = {};
            auto* brick = Brick(label + " " + kind.name, {0, 0, 0}, size);
            ImageService service = Service();
            kind.take(service, *brick);
            ASSERT_EQ(seen.renders, 1);

            // By now the snapshot has put the brick back. It is turned once more as during the
            // render and measured anew, so that the bounds match the recorded camera matrices.
            brick->transform()->SetRotation(kind.turnedTo);
            brick->CalculateBounds(true);
            const Engine::Bounds bounds = brick->GetBrickBounds();
            // Back to the unturned state in which Brick made it.
            brick->transform()->SetRotation(Engine::Quaternion::identity);
            ExpectInsideTheClipVolume(seen, bounds.min(), bounds.max());
            // Runs once per kind, directly after its checks; the callers use it to look at the
            // host's clip planes.
            after();
        }
    }

    // Belongs to the object "StepCamera" in the scene; tests that destroy that object must not use
    // the pointer afterwards.
    KRPCamera* host = nullptr;
    std::shared_ptr<FakeExplosions> explosions;
    // Holds the bricks made through Brick, in order, until a test clears it. Clearing forgets them
    // for the probe but leaves them in the scene.
    std::vector<VEXO::ModelSDK::Model::SceneBrick*> bricks;
    Seen seen;
    // Makes the probe throw at its end. Stays set until a test changes it.
    bool throwOnRender = false;
};

// ---------------------------------------------------------------------------------------------
// Borrowed bricks come back

TEST_F(Snapshots, ABrickSnapshotTurnsAndMovesTheBrickForTheRenderAndPutsItBackAlsoWhenTheRenderThrows)
{
    // The same brick, snapshot and checks are used for both outcomes, so the clean-up after a
    // failure is held to the same result as the one after a success.
    for (const bool throws : {false, true})
    {
        SCOPED_TRACE(throws ? "the render throws" : "the render succeeds");
        bricks.clear();
        seen = {};
        explosions->Calls.clear();
        auto* brick = Brick("brick", {3, 1, 2}, {2, 1, 1});
        // A rotation about three axes, which differs clearly from the 149 degrees of the snapshot.
        // With an unturned brick a rotation lost on the way back would go unnoticed.
        const Engine::Quaternion rotation = Engine::Quaternion::Euler(10, 70, 5);
        brick->transform()->SetRotation(rotation);
        // Remembered before the snapshot, to be compared with the layer afterwards.
        const int opaque = brick->gameObject()->layer;
        throwOnRender = throws;
        ImageService service = Service();
        if (throws)
            EXPECT_THROW(service.GetBrickSnapshot(*brick, nullptr, std::pair{64, 64}), std::runtime_error);
        else
            EXPECT_NE(service.GetBrickSnapshot(*brick, nullptr, std::pair{64, 64}), nullptr);
        // Fatal on failure, because the next lines read the first entry of the lists, which would
        // be empty without a render.
        ASSERT_EQ(seen.renders, 1);
        // During the render: on the snapshot layer, at 149 degrees about the vertical, seen from 31 above.
        EXPECT_EQ(seen.layers[0], RenderConstants::SNAPSHOT_LAYER().GetMask());
        EXPECT_TRUE(Near(seen.rotations[0], Engine::Quaternion::Euler(0, 149, 0)));
        EXPECT_TRUE(Near(seen.cameraRotation, Engine::Quaternion::Euler(31, 0, 0)));
        EXPECT_TRUE(seen.orthographic);
        // Afterwards: the brick's own layer and rotation, the explosions undone and put back, the
        // camera as it was.
        EXPECT_EQ(brick->gameObject()->layer, opaque);
        // Compared as a rotation with a small tolerance, since the value may have gone through
        // quaternion arithmetic on its way back.
        EXPECT_TRUE(Near(brick->transform()->rotation(), rotation));
        // Undo3 comes before the render; Refresh3 and RefreshArrows are the clean-up. The exact
        // list also shows that nothing is undone or refreshed twice.
        EXPECT_EQ(explosions->Calls, (std::vector<std::string>{"Undo3", "Refresh3", "RefreshArrows"}));
        // The host must let go of the snapshot's texture, or its next ordinary render would draw
        // into it.
        EXPECT_EQ(host->LocalCamera()->targetTexture, nullptr);
        EXPECT_FALSE(host->LocalCamera()->orthographic);
        EXPECT_EQ(host->OpaqueMaskOverride, std::nullopt);
    }
}

TEST_F(Snapshots, GroupAndLookAlikeSnapshotsPutLayersBackAlsoWhenTheRenderThrows)
{
    auto* a = Brick("a", {0, 0, 0}, {1, 1, 1});
    auto* b = Brick("b", {2, 0, 0}, {1, 1, 1});
    // The second brick starts on the ghost layers, so the test would notice a clean-up that puts
    // bricks back on the opaque layer without looking where they came from.
    b->SetLayers(RenderConstants::GHOST_LAYER(), RenderConstants::GHOST_TRANSPARENT_LAYER());
    const int la = a->gameObject()->layer, lb = b->gameObject()->layer;
    auto view = View({a, b});
    // Stays on for both snapshots of this test.
    throwOnRender = true;
    ImageService service = Service();
    EXPECT_THROW(service.GetViewInfoSnapshot(*view, nullptr, SnapshotSettings::Default().WithTextureSize(std::pair{8, 8})),
                 std::runtime_error);
    // Both bricks were moved to the one snapshot layer for the render, whatever layer they had
    // before.
    EXPECT_EQ(seen.layers, (std::vector<int>{RenderConstants::SNAPSHOT_LAYER().GetMask(), RenderConstants::SNAPSHOT_LAYER().GetMask()}));
    EXPECT_EQ(a->gameObject()->layer, la);
    EXPECT_EQ(b->gameObject()->layer, lb);
    // A group snapshot without an explosion mask undoes and refreshes the explosions but does not
    // refresh the arrows on their own, unlike the brick snapshot.
    EXPECT_EQ(explosions->Calls, (std::vector<std::string>{"Undo3", "Refresh3"}));

    explosions->Calls.clear();
    // The same service is used again after a failed snapshot, so the failure must not have left it
    // in a state that stops the next one.
    EXPECT_THROW(service.GetConflictingElementSnapshot(*b, nullptr, 1.0f, std::pair{32, 32}), std::runtime_error);
    EXPECT_EQ(b->gameObject()->layer, lb);
    // A look-alike snapshot hides the arrows in addition. The last three calls are made even
    // though the render threw, and they show the arrows again after the refresh.
    EXPECT_EQ(explosions->Calls,
              (std::vector<std::string>{"Undo3", "ArrowsOff", "Refresh3", "ArrowsOn", "RefreshArrows"}));
}

TEST_F(Snapshots, BrickDataBackupKeepsTheFirstLayerOfABrickListedTwice)
{
    auto* a = Brick("a", {0, 0, 0}, {1, 1, 1});
    const int before = a->gameObject()->layer;
    {
        BrickDataBackup backup(RenderConstants::SNAPSHOT_LAYER(), RenderConstants::SNAPSHOT_TRANSPARENT_LAYER());
        // The second mention of the brick finds it on the snapshot layer already. If that were
        // stored over the first backup, Dispose would leave the brick on the snapshot layer.
        backup.BackupAndChangeLayers(std::vector<VEXO::ModelSDK::Model::SceneBrick*>{a, a});
        EXPECT_EQ(a->gameObject()->layer, RenderConstants::SNAPSHOT_LAYER().GetMask());
        backup.Dispose();
        EXPECT_EQ(a->gameObject()->layer, before);
        // An arbitrary layer, set after the backup has done its work. A second Dispose that still
        // restored something would overwrite it.
        a->gameObject()->layer = 7;
        backup.Dispose();  // a second dispose changes nothing
        EXPECT_EQ(a->gameObject()->layer, 7);
    }
}

// ---------------------------------------------------------------------------------------------
// The service's one-shot rotation

TEST_F(Snapshots, ExtraRotationAppliesToTheNextBrickSnapshotOnly)
{
    auto* brick = Brick("brick", {0, 0, 0}, {1, 1, 1});
    ImageService service = Service();
    // The first number turns about the vertical and the second tilts: {30, 10} appears in the
    // camera as Euler(10, 30, 0).
    service.SetExtraRotation({30, 10});
    // A look-alike and a batch snapshot in between neither use nor clear it.
    service.GetConflictingElementSnapshot(*brick, nullptr, 1.0f, std::pair{16, 16});
    // An empty batch is accepted as well, and the rotation still waits for the next brick snapshot
    // afterwards.
    service.GetBrickGroupBatchSnapshot({}, std::nullopt, true);
    service.GetBrickSnapshot(*brick, nullptr, std::pair{16, 16});
    // The extra rotation is multiplied on the right of the 31 degree tilt. Rotations do not
    // commute, so the other order would give a different camera.
    EXPECT_TRUE(Near(seen.cameraRotation, Engine::Quaternion::Euler(31, 0, 0) * Engine::Quaternion::Euler(10, 30, 0)));
    // Set back to zero by the snapshot that used it; the render after this one confirms it with
    // the plain tilt.
    EXPECT_EQ(service.ExtraRotation().x, 0.0f);
    service.GetBrickSnapshot(*brick, nullptr, std::pair{16, 16});
    EXPECT_TRUE(Near(seen.cameraRotation, Engine::Quaternion::Euler(31, 0, 0)));
}

// ---------------------------------------------------------------------------------------------
// Sizes of the textures

TEST_F(Snapshots, TextureSizesFollowTheRequest)
{
    auto* wide = Brick("wide", {0, 0, 0}, {4, 0.5f, 0.5f});
    ImageService service = Service();

    // Neither texture nor size: the quality manager's factored screen size.
    const auto factored = ZORVPlatform::Rendering::QualityManager::MakeInstance().GetFactoredScreenSize();
    // With a null texture and no size the request leaves the size wholly to the service, which
    // takes it from the quality manager made just above.
    auto brickTexture = service.GetBrickSnapshot(*wide, nullptr, std::nullopt);
    EXPECT_EQ(std::pair(brickTexture->width(), brickTexture->height()), factored);
    EXPECT_EQ(brickTexture->name, "SnapshotController");

    // A group asked for (0, 5) renders 1 × 5.
    auto view = View({wide});
    // A side of 0 is raised to 1, since a texture without width cannot be drawn into; the other
    // side stays as asked.
    auto group = service.GetViewInfoSnapshot(*view, nullptr, SnapshotSettings::Default().WithTextureSize(std::pair{0, 5}));
    EXPECT_EQ(group->width(), 1);
    EXPECT_EQ(group->height(), 5);

    // A look-alike element twice as wide as high in the camera's frame (seen from 31 degrees above:
    // its height turned is 1.1667 × cos 31° ≈ 1), asked at 512 × 512.
    auto* lookAlike = Brick("lookAlike", {5, 0, 0}, {2, 1.1667f, 0});
    // The width asked for is kept and the height follows the element: 512 / 2 = 256.
    auto [texture, size] = service.GetConflictingElementSnapshot(*lookAlike, nullptr, 2.0f, std::pair{512, 512});
    EXPECT_EQ(texture->width(), 512);
    EXPECT_EQ(texture->height(), 256);
    // The size the probe saw on the target, so the texture has its final height before the render
    // and is not cut down afterwards.
    EXPECT_EQ(seen.targetHeight, 256);
    EXPECT_FLOAT_EQ(size, 5.0f);

    // An alignment element 4 wide and 1 high.
    auto* ruler = Brick("ruler", {0, 5, 0}, {4, 1, 1});
    auto [alignment, ratio] = service.GetAlignmentElementSnapshot(*ruler, nullptr, 1.0f, std::pair{64, 64});
    // Height over width of the element, 1 / 4, although the texture asked for is square.
    EXPECT_FLOAT_EQ(ratio, 0.25f);
    // The texture carries the brick's name, so the brick has to be named before the snapshot is
    // taken.
    EXPECT_EQ(alignment->name, "Alignment element RT for: ruler");
}

TEST_F(Snapshots, ACallersTextureIsNeverDestroyed)
{
    auto* lookAlike = Brick("lookAlike", {0, 0, 0}, {2, 1.1667f, 0});
    ImageService service = Service();
    // Shared with the service during the call, but owned by the test, which checks after each step
    // that it still exists on the device.
    auto mine = std::make_shared<Engine::RenderTexture>(512, 512);
    mine->Create();
    // The look-alike snapshot fits the height to the brick: it renders into a new texture and
    // leaves the caller's alone.
    auto [rendered, size] = service.GetConflictingElementSnapshot(*lookAlike, mine, 1.0f, std::nullopt);
    // The caller's texture is 512 high and the element needs 256, so it cannot be used as it
    // stands. Resizing it in place would change a picture the caller may be showing.
    EXPECT_NE(rendered, mine);
    EXPECT_EQ(rendered->height(), 256);
    EXPECT_TRUE(mine->IsCreated());
    EXPECT_TRUE(rendered->IsCreated());
    // A texture handed out before stays its caller's: the next snapshot makes a new one.
    auto [next, nextSize] = service.GetConflictingElementSnapshot(*lookAlike, nullptr, 1.0f, std::pair{128, 128});
    // A service that kept its last texture and reused or released it would pull it away from
    // whoever received it.
    EXPECT_NE(next, rendered);
    EXPECT_TRUE(rendered->IsCreated());

    // Directly: a configured size that differs from the caller's texture.
    SnapshotController controller(host, host->LocalCamera());
    controller.Config.TargetTexture = mine;
    // Differs from the 512 x 512 of the texture on purpose, so that the call below has to make
    // another one.
    controller.Config.TargetTextureSize = {64, 32};
    controller.RegenerateRenderTexture();
    // The config now points to the new texture; the caller's own pointer is the one that keeps the
    // first alive.
    EXPECT_NE(controller.Config.TargetTexture, mine);
    EXPECT_EQ(controller.Config.TargetTexture->width(), 64);
    EXPECT_TRUE(mine->IsCreated());
}

// A look-alike element far thinner than high would ask for a texture taller than a render target
// may be: the height stops at the largest one, and the brick, at its full height, is framed
// undistorted (as many world units per pixel across as up).
TEST_F(Snapshots, AThinLookAlikeElementGetsTheTallestTextureAndIsFramedUndistorted)
{
    // Taken by its plain sides, a width of 512 would ask for 512 x 2 / 0.001 = 1,024,000 rows.
    auto* thin = Brick("thin", {0, 0, 0}, {0.001f, 2, 1});
    ImageService service = Service();
    auto [texture, size] = service.GetConflictingElementSnapshot(*thin, nullptr, 1.0f, std::pair{512, 512});
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 512);
    EXPECT_EQ(texture->height(), Engine::RenderTexture::MaxSize);
    EXPECT_EQ(seen.targetHeight, Engine::RenderTexture::MaxSize);
    // In a projection these two entries are the inverse half height and half width, up to a common
    // factor, so their quotient is width over height of the frame. It has to equal width over
    // height of the texture, or the brick would look stretched.
    EXPECT_NEAR(seen.projection(1, 1) / seen.projection(0, 0), 512.0f / Engine::RenderTexture::MaxSize,
                1e-6f);
    // Forces a new measurement, so the box checked is that of the brick where it stands after the
    // snapshot.
    thin->CalculateBounds(true);
    const Engine::Bounds bounds = thin->GetBrickBounds();
    ExpectInsideTheClipVolume(seen, bounds.min(), bounds.max());
}

// The texture of a look-alike element keeps the width asked for and takes the element's shape in
// its height, whatever the shape of the request: the element fills it, as many world units per
// pixel across as up.
TEST_F(Snapshots, ALookAlikeElementIsFramedUndistortedInATextureOfAnyShapeAskedFor)
{
    // Twice as wide as high in the camera's frame (see TextureSizesFollowTheRequest).
    auto* lookAlike = Brick("lookAlike", {0, 0, 0}, {2, 1.1667f, 0});
    ImageService service = Service();
    struct Case
    {
        std::pair<int, int> asked;
        int height;
    };
    // The height follows from the width alone: 512 / 2 = 256, 400 / 2 = 200 and 100 / 2 = 50. The
    // heights asked for, 512, 100 and 400, play no part.
    for (const Case& c : {Case{{512, 512}, 256}, Case{{400, 100}, 200}, Case{{100, 400}, 50}})
    {
        SCOPED_TRACE(testing::Message() << c.asked.first << " x " << c.asked.second);
        auto [texture, size] = service.GetConflictingElementSnapshot(*lookAlike, nullptr, 1.0f, c.asked);
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->width(), c.asked.first);
        // One pixel of tolerance, because the element is only nearly twice as wide as high and the
        // height is a whole number.
        EXPECT_NEAR(texture->height(), c.height, 1);
        EXPECT_EQ(seen.targetHeight, texture->height());
        // Compared with the size the texture really has and not with the exact shape, so rounding
        // the height does not count as distortion.
        EXPECT_NEAR(seen.projection(1, 1) / seen.projection(0, 0),
                    static_cast<float>(texture->width()) / static_cast<float>(texture->height()), 1e-3f);
        lookAlike->CalculateBounds(true);
        const Engine::Bounds bounds = lookAlike->GetBrickBounds();
        ExpectInsideTheClipVolume(seen, bounds.min(), bounds.max());
    }
}

// A brick larger than the host camera's far plane reaches: each single-brick snapshot stands back
// as far as the brick needs and still sees all of it, and the host camera keeps its own planes.
TEST_F(Snapshots, ABrickFramedFromBeyondTheHostsFarPlaneIsDrawnWhole)
{
    // Read from the camera and not written as a number, so the brick grows with the plane and the
    // test stays meaningful if the default changes.
    const float hostFar = host->LocalCamera()->farClipPlane;
    // The brick is a cube whose side equals the far distance. A camera that kept the host's far
    // plane would cut off its back, which the corner check reports.
    ExpectEverySingleBrickSnapshotSeesAllOf("large", {hostFar, hostFar, hostFar},
                                            [&]
                                            { EXPECT_FLOAT_EQ(host->LocalCamera()->farClipPlane, hostFar); });
}

// A small element framed closer than the host camera's near plane reaches: a main step camera keeps
// its near plane at 0.8 units at least, more than the look-alike snapshot stands in front of a
// stud-sized element's nearest corner. Every single-brick snapshot still sees all of it, and the
// host camera keeps its own planes.
TEST_F(Snapshots, ASmallElementFramedCloserThanTheHostsNearPlaneIsDrawnWhole)
{
    // The limit a main step camera keeps is put on the plain host, so the snapshot meets the same
    // near plane as it does in use.
    const float hostNear = ZORVPlatform::Rendering::PlatformMainCamera::MinNearClipPlane;
    host->LocalCamera()->nearClipPlane = hostNear;
    // The callback runs after each kind of snapshot, so the first one that leaves its own near
    // plane on the host is named by the trace.
    ExpectEverySingleBrickSnapshotSeesAllOf(
        "small", {0.48f, 0.32f, 0.48f},
        [&] { EXPECT_FLOAT_EQ(host->LocalCamera()->nearClipPlane, hostNear); });
}

// ---------------------------------------------------------------------------------------------
// Group snapshots

// A group whose box is larger than the host camera's far plane reaches: the snapshot camera stands
// the box's diagonal away and still sees all of it.
TEST_F(Snapshots, AGroupFramedFromBeyondTheHostsFarPlaneIsDrawnWhole)
{
    auto* tall = Brick("tall", {0, 0, 0}, {10, 1500, 10});
    auto view = View({tall});
    // The brick is centred at the origin, so half of each side, 5, 750 and 5, gives the corners.
    // The same box is used for the framing and for the check.
    const Engine::Vector3 min{-5, -750, -5}, max{5, 750, 5};
    ImageService service = Service();
    const float hostFar = host->LocalCamera()->farClipPlane;
    // The settings start from a plain value and not from Default, so the fitting handed over is
    // the one used and is not measured again.
    service.GetViewInfoSnapshot(*view, nullptr,
                                SnapshotSettings{}
                                    .WithTextureSize(std::pair{64, 64})
                                    .WithFittings(std::make_shared<Fitting>(min, max)));
    ASSERT_EQ(seen.renders, 1);
    // Makes sure that the case is really tested. The diagonal of 10 x 1500 x 10 is about 1500.07;
    // if the far plane lay beyond that, the next check would prove nothing.
    ASSERT_GT(Engine::Vector3::Distance(seen.cameraPosition, Engine::Vector3::zero), hostFar);
    ExpectInsideTheClipVolume(seen, min, max);
    EXPECT_FLOAT_EQ(host->LocalCamera()->farClipPlane, hostFar);  // the host camera gets its own back
}

TEST_F(Snapshots, FittingScalingShrinksSmallGroupsInsideTheirBox)
{
    Fitting fitting({-1, -1, -1}, {1, 1, 1});
    // The threshold is 8 units and the smallest factor 0.4. Groups from the threshold up are left
    // as they are; smaller ones get a factor between 0.4 and 1.
    const SnapshotSettings::ScalingSettings scaling{8.0f, 0.4f};
    // The factor grows in a straight line with the largest side: 0.4 + 0.6 x 2 / 8 = 0.55 for a
    // box 2 units across.
    EXPECT_NEAR(BrickGroupSnapshotController::ScalingFactor(fitting, scaling), 0.55f, 1e-6f);

    // Through a group snapshot: a group 2 units across, centred at (3, 0, 0).
    auto* brick = Brick("brick", {3, 0, 0}, {2, 2, 2});
    auto view = View({brick});
    // Uses the controller directly and not the service, because the test has to look at the
    // fitting after the snapshot.
    BrickGroupSnapshotController group(host, host->LocalCamera(), explosions);
    group.TakeBrickGroupSnapshot(*view, nullptr, SnapshotSettings::Default().WithTextureSize(std::pair{8, 8}).WithScalingOptions(8.0f, 0.4f));
    const auto& box = *group.CurrentFitting();
    // The box is widened about its own centre. The group is placed off the origin so that scaling
    // about the origin would show up here.
    EXPECT_NEAR(box.Center().x, 3.0f, 1e-4f);
    // The box is divided by the factor, 2 / 0.55 or about 3.64 units, and a larger frame makes the
    // group look smaller.
    EXPECT_NEAR(box.max.x - box.min.x, 2.0f / 0.55f, 1e-3f);
    EXPECT_NEAR(box.size.x, 2.0f, 1e-4f);  // size keeps its value from construction

    // At the threshold and above the box stays; a group of no size grows by 1/minimum.
    Fitting large({0, 0, 0}, {8, 1, 1});
    // The side of 8 reaches the threshold exactly, so the factor is 1 and the box does not change.
    EXPECT_FLOAT_EQ(BrickGroupSnapshotController::ScalingFactor(large, scaling), 1.0f);
    Fitting point({1, 1, 1}, {1, 1, 1});
    // With no size the line starts at the minimum, 0.4. The factor does not reach 0, which would
    // make the division above impossible.
    EXPECT_FLOAT_EQ(BrickGroupSnapshotController::ScalingFactor(point, scaling), 0.4f);
}

TEST_F(Snapshots, GroupSnapshotExplosionsOverlayAndCameraData)
{
    auto* brick = Brick("brick", {0, 0, 0}, {1, 1, 1});
    VEXO::QUIBLib::Explode explode;
    std::vector<VEXO::QUIBLib::Explode*> explodes{&explode};
    auto camera = std::make_shared<StepCameraData>();
    camera->position = {0, 0, -30};
    // A box well away from the brick, with its centre at (11, 1, 1), so the camera position tells
    // which of the two boxes was framed.
    camera->visibleFitting = std::make_shared<Fitting>(Engine::Vector3{10, 0, 0}, Engine::Vector3{12, 2, 2});
    auto view = View({brick}, &explodes, camera);
    ImageService service = Service();

    struct Case
    {
        const char* name;
        std::optional<ExplosionMask> mask;
        std::vector<std::string> calls;
    };
    // Without a mask the explosions are undone for the picture and refreshed after it. With a mask
    // they are set for this view and then reverted, and the pair Undo and Refresh does not appear.
    for (const Case& c : {Case{"no mask: undone and refreshed", std::nullopt, {"Undo3", "Refresh3"}},
                          Case{"a mask: applied for the render", ExplosionMask::Arrows, {"SetTemporary1", "RevertTemporary"}}})
    {
        SCOPED_TRACE(c.name);
        explosions->Calls.clear();
        auto settings = SnapshotSettings::Default().WithTextureSize(std::pair{8, 8});
        // The optional is copied as it is, so an empty one leaves the settings without a mask.
        settings.OverrideExplosionMask = c.mask;
        service.GetViewInfoSnapshot(*view, nullptr, settings);
        EXPECT_EQ(explosions->Calls, c.calls);
    }

    // The fitting type comes from the view's own camera data, the pose from the override.
    auto override = std::make_shared<StepCameraData>();
    override->rotation = Engine::Quaternion::Euler(0, 90, 0);
    auto settings = SnapshotSettings{}.WithTextureSize(std::pair{8, 8}).WithStepCameraData(override);
    // The framing uses the visible box, which only the view's own camera data has. The override
    // carries no box, so taking it from there would find nothing.
    settings.FittingType = ZORVPlatform::Directing::Timeline::FittingType::Visible;
    service.GetViewInfoSnapshot(*view, nullptr, settings);
    // The rotation comes from the override, while the view's camera has none set.
    EXPECT_TRUE(Near(seen.cameraRotation, override->rotation));
    // Turned 90 degrees about the vertical, the camera looks along x. It therefore shares the z of
    // the box's centre, 1, and stands before 11 on the x axis.
    EXPECT_NEAR(seen.cameraPosition.z, 1.0f, 1e-3f);  // in front of the visible box's centre
    EXPECT_LT(seen.cameraPosition.x, 11.0f);

    // A fitting of no size: the camera data's own pose and projection.
    settings = SnapshotSettings{}.WithTextureSize(std::pair{8, 8}).WithFittings(std::make_shared<Fitting>(Engine::Vector3{1, 1, 1}, Engine::Vector3{1, 1, 1}));
    // The view holds the same camera data by shared pointer, so a change made here reaches the
    // snapshot although the view was built earlier.
    camera->orthographic = true;
    camera->orthographicSize = 7.0f;
    service.GetViewInfoSnapshot(*view, nullptr, settings);
    EXPECT_FLOAT_EQ(seen.orthographicSize, 7.0f);
    // A box without size cannot say how far away to stand, so the position stays the one given
    // with the camera data.
    EXPECT_NEAR(seen.cameraPosition.z, -30.0f, 1e-4f);

    // An overlay is shown for the render, and the host's depth clear is on only meanwhile.
    struct Overlay final : ZORVPlatform::DataModels::ISnapShotUIOverLay
    {
        std::vector<std::string> calls;
        void Hide() override { calls.push_back("Hide"); }
        void Show() override { calls.push_back("Show"); }
        // Records whether a camera was passed or null, so taking the camera away again would show
        // up as an extra entry.
        void SetCamera(Engine::Camera* camera) override { calls.push_back(camera ? "SetCamera" : "SetNoCamera"); }
    } overlay;
    // Put on by hand before the snapshot. Afterwards the flag is off, so the check also shows that
    // it is switched off and not set back to the value it had.
    host->ClearDepthBeforeDefaultAndNonOverlay = true;
    settings = SnapshotSettings::Default().WithTextureSize(std::pair{8, 8});
    settings.UIOverlayInstance = &overlay;
    service.GetViewInfoSnapshot(*view, nullptr, settings);
    EXPECT_TRUE(seen.clearDepth);
    EXPECT_FALSE(host->ClearDepthBeforeDefaultAndNonOverlay);
    // The overlay gets its camera before it is shown, and it is hidden once the render is over.
    EXPECT_EQ(overlay.calls, (std::vector<std::string>{"SetCamera", "Show", "Hide"}));
}

TEST_F(Snapshots, SubBuildSnapshotsDefaultTheirSettingsForExplodedViews)
{
    using namespace TimelineTest;
    // Builds a small sub-build with two steps. Only its last step matters below, as the picture of
    // a sub-build is taken from there.
    ModelBuilder m;
    SubBuild* root = m.NewSubBuild("root", "Root");
    m.AddStep(root, "first");
    m.AddStep(root, "last");
    ZORVPlatform::DataModels::SubBuildInfo info(nullptr, root, 0);
    auto* last = info.LastBiStep();
    ASSERT_NE(last, nullptr);
    // The list holds a pointer to this local object, which stays alive for the whole test.
    VEXO::QUIBLib::Explode explode;
    last->MainView->Explosions = std::make_shared<VEXO::QUIBLib::ModelList<VEXO::QUIBLib::Explode*>>(
        VEXO::QUIBLib::ModelList<VEXO::QUIBLib::Explode*>{&explode});
    ImageService service = Service();

    struct Case
    {
        const char* name;
        SnapshotSettings settings;
        // How often the warning text must appear, 0 or 1, so a repeated warning fails as well as
        // an absent one.
        int fittingWarnings;
        int maskWarnings;
        std::string temporary;
    };
    // The two texts are compared word for word, so changing a message in the service means
    // changing it here too.
    const std::string fittingWarning = "Trying to capture the Special EOP view without a custom fitting or Recalculate enabled, will not guarantee visible bricks. Auto enabling recalculate";
    const std::string maskWarning = "Trying to capture SubBuildSnapshots without explosion mask, will not guarantee Special EOP view explosions. Auto setting ExplosionsMask to NoArrows";
    // Recalculates already but has no mask, so only the mask warning is due and NoArrows, number
    // 2, is filled in.
    const SnapshotSettings defaults = SnapshotSettings::Default().WithTextureSize(std::pair{4, 4});
    // Starts from a plain value, which neither recalculates nor has a fitting, and sets the mask
    // to All, number 3. Only the recalculation has to be added.
    SnapshotSettings noRecalculation = SnapshotSettings{}.WithTextureSize(std::pair{4, 4}).WithExplosionMask(ExplosionMask::All);
    for (const Case& c : {Case{"default settings", defaults, 0, 1, "SetTemporary2"},
                          Case{"no recalculation, no fitting, a mask", noRecalculation, 1, 0, "SetTemporary3"}})
    {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so the warnings of one are not counted for the next.
        ZorvTesting::ModelSdkLogCapture log;
        explosions->Calls.clear();
        const SnapshotSettings before = c.settings;
        EXPECT_NE(service.GetSubBuildSnapshot(info, nullptr, c.settings), nullptr);
        // Filtered by level and by source, which keeps messages from other parts of the SDK out of
        // the count.
        const auto warnings = log.Messages(VEXO::ModelSDK::Logging::LogLevel::Warn, "ImageService");
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), fittingWarning), c.fittingWarnings);
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), maskWarning), c.maskWarnings);
        // Stops before front is called on an empty list.
        ASSERT_FALSE(explosions->Calls.empty());
        // The first call is enough here, because it carries the mask that was in force for the
        // render.
        EXPECT_EQ(explosions->Calls.front(), c.temporary);
        // The caller's value stays as it was.
        EXPECT_EQ(c.settings.RecalculateFitting, before.RecalculateFitting);
        // The service works out its defaults on a value of its own. Writing them into the caller's
        // settings would carry a mask or a recalculation over to the caller's next snapshot.
        EXPECT_EQ(c.settings.OverrideExplosionMask, before.OverrideExplosionMask);
    }

    // Without explosions the settings are used as passed, without a word.
    last->MainView->Explosions = std::make_shared<VEXO::QUIBLib::ModelList<VEXO::QUIBLib::Explode*>>();
    ZorvTesting::ModelSdkLogCapture log;
    explosions->Calls.clear();
    // These settings neither recalculate nor bring a fitting, yet no warning is due, because the
    // warnings concern views with explosions only. They do carry a mask, but with nothing to
    // explode the explosions are undone and refreshed.
    service.GetSubBuildSnapshot(info, nullptr, noRecalculation);
    EXPECT_TRUE(log.Messages(VEXO::ModelSDK::Logging::LogLevel::Warn, "ImageService").empty());
    EXPECT_EQ(explosions->Calls, (std::vector<std::string>{"Undo3", "Refresh3"}));

    // A special element overview renders its first extra view.
    auto extra = View({}, nullptr, std::make_shared<StepCameraData>());
    // A height that no other camera in this test has, so the position seen by the probe proves
    // which view was rendered.
    extra->CameraData->position = {0, 42, 0};
    last->ExtraViews.push_back(extra);
    // The extra view is not chosen for being in the list alone; the step has to be marked as well.
    last->HasSpecialEop = true;
    EXPECT_EQ(ImageService::SelectViewForStep(*last), extra);
    // Without recalculation and without a fitting the camera data is used as it stands, so the 42
    // can be read directly from the probe.
    service.GetSubBuildSnapshot(info, nullptr, SnapshotSettings{}.WithTextureSize(std::pair{4, 4}));
    EXPECT_NEAR(seen.cameraPosition.y, 42.0f, 1e-4f);
}

TEST_F(Snapshots, SettingsChainOnTheirDefaults)
{
    // Holds the defaults still, because callers rely on the fields they do not set. A change to
    // one of them changes pictures in places that name none of these fields.
    const SnapshotSettings defaults = SnapshotSettings::Default();
    EXPECT_TRUE(defaults.RecalculateFitting);
    EXPECT_TRUE(defaults.RenderNonOverlayUI);
    EXPECT_FALSE(defaults.ClearBackground || defaults.RenderArrows || defaults.EnableOutline);
    EXPECT_FALSE(defaults.OverrideExplosionMask || defaults.OverrideTextureSize || defaults.FittingType ||
                 defaults.RecalculateFittingScalingOptions || defaults.SavePngPath);
    EXPECT_EQ(defaults.Fitting, nullptr);
    EXPECT_EQ(defaults.UIOverlayInstance, nullptr);

    SnapshotSettings chained = SnapshotSettings::Default();
    SnapshotSettings& same = chained.WithClearBackground(true).WithExplosionMask(ExplosionMask::NoArrows).WithTextureSize(std::pair{3, 4});
    // Each With call changes the object itself and returns a reference to it. Chaining on a named
    // value therefore alters that value and does not make a copy.
    EXPECT_EQ(&same, &chained);
    EXPECT_TRUE(chained.ClearBackground);
    EXPECT_EQ(chained.OverrideTextureSize, (std::pair{3, 4}));
    chained.WithOutline(true);
    EXPECT_TRUE(chained.EnableOutline);
    // Passing an empty optional takes the size away again, so a caller can hand on an optional
    // without testing it first.
    chained.WithTextureSize(std::optional<std::pair<int, int>>{});
    EXPECT_FALSE(chained.OverrideTextureSize);
}

TEST_F(Snapshots, AfterCleanupTheServiceStillRenders)
{
    auto* brick = Brick("brick", {0, 0, 0}, {1, 1, 1});
    ImageService service = Service();
    EXPECT_EQ(service.ReferenceCamera(), host->LocalCamera());
    // Drops the reference camera, which was the host's own camera until here.
    service.Cleanup();
    EXPECT_EQ(service.ReferenceCamera(), nullptr);
    // The service can still reach the host, and the snapshot after Cleanup renders once and gives
    // a texture.
    EXPECT_NE(service.GetBrickSnapshot(*brick, nullptr, std::pair{8, 8}), nullptr);
    EXPECT_EQ(seen.renders, 1);
}

// A service handed on to the panels may outlive the step camera it was made for: once the
// camera's object is destroyed it names no camera and renders nothing, and every kind of snapshot
// still gives the borrowed bricks back.
TEST_F(Snapshots, AServiceWhoseHostCameraIsDestroyedRendersNothing)
{
    auto* brick = Brick("brick", {0, 0, 0}, {1, 1, 1});
    auto view = View({brick});
    ImageService service = Service();
    // Destroys the object with both components on it. From here on the fixture's host pointer must
    // not be followed; the test goes through the service only.
    Engine::DestroyImmediate(host->gameObject());
    // Lets one frame pass, so the destruction is also complete for whatever is finished at the end
    // of a frame.
    Frame();
    EXPECT_EQ(service.HostCamera(), nullptr);
    EXPECT_EQ(service.ReferenceCamera(), nullptr);

    // What the calls return is not checked. They must come back without throwing, without a render
    // and with the brick put back.
    service.GetBrickSnapshot(*brick, nullptr, std::pair{8, 8});
    service.GetViewInfoSnapshot(*view, nullptr, SnapshotSettings::Default().WithTextureSize(std::pair{8, 8}));
    service.GetConflictingElementSnapshot(*brick, nullptr, 1.0f, std::pair{8, 8});
    service.GetAlignmentElementSnapshot(*brick, nullptr, 1.0f, std::pair{8, 8});
    service.GetCustomCameraTransformSnapshot(nullptr, Engine::Rect(0, 0, 1, 1), {0, 0, -10},
                                             Engine::Quaternion::identity, std::pair{8, 8});
    auto entry =
        std::make_shared<BatchBrickEntry>(nullptr, std::vector<VEXO::ModelSDK::Model::SceneBrick*>{brick}, 1,
                                          ElementOverviewGroupType::SingleBrick);
    // A batch lifts bricks out from under their parents before rendering, so it has the most to
    // undo when there is no camera.
    service.GetBrickGroupBatchSnapshot({entry}, std::nullopt, true);
    EXPECT_EQ(seen.renders, 0);
    // Checked once after all six snapshots: had one of them kept the brick on the snapshot layer,
    // it would still be there unless a later one had repaired it.
    EXPECT_EQ(brick->gameObject()->layer, RenderConstants::OPAQUE_LAYER().GetMask());
    EXPECT_LT(Engine::Vector3::Distance(brick->transform()->position(), Engine::Vector3::zero), 1e-4f);
}

// The host keeps its object but its camera is replaced: the camera the service was made with is
// gone, and no snapshot reads it.
TEST_F(Snapshots, AServiceWhoseHostsCameraIsReplacedRendersNothing)
{
    auto* brick = Brick("brick", {0, 0, 0}, {1, 1, 1});
    auto view = View({brick});
    ImageService service = Service();
    // Only the camera component goes; its object and the KRPCamera on it stay. A service that
    // checked the host alone would take itself for usable and follow a dangling camera pointer.
    Engine::DestroyImmediate(host->gameObject()->GetComponent<Engine::Camera>());
    // A new camera on the same object is a tempting substitute. No render may happen with it,
    // since the service was made for the other one.
    host->gameObject()->AddComponent<Engine::Camera>();
    Frame();

    auto entry =
        std::make_shared<BatchBrickEntry>(nullptr, std::vector<VEXO::ModelSDK::Model::SceneBrick*>{brick}, 1,
                                          ElementOverviewGroupType::SingleBrick);
    using Take = std::function<void()>;
    const struct
    {
        const char* name;
        Take take;
    } kinds[] = {
        {"brick",
         [&] {
             service.GetBrickSnapshot(*brick, nullptr, std::pair{8, 8});
         }},
        {"group",
         [&]
         {
             service.GetViewInfoSnapshot(*view, nullptr,
                                         SnapshotSettings::Default().WithTextureSize(std::pair{8, 8}));
         }},
        {"look-alike",
         [&] {
             service.GetConflictingElementSnapshot(*brick, nullptr, 1.0f, std::pair{8, 8});
         }},
        {"alignment",
         [&] {
             service.GetAlignmentElementSnapshot(*brick, nullptr, 1.0f, std::pair{8, 8});
         }},
        {"custom camera",
         [&]
         {
             service.GetCustomCameraTransformSnapshot(nullptr, Engine::Rect(0, 0, 1, 1), {0, 0, -10},
                                                      Engine::Quaternion::identity, std::pair{8, 8});
         }},
        {"batch", [&] { service.GetBrickGroupBatchSnapshot({entry}, std::nullopt, true); }},
    };
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        // Resets the count, so a render is charged to the kind of snapshot that caused it.
        seen = {};
        kind.take();
        EXPECT_EQ(seen.renders, 0);
        // Checked after each kind here, so a brick left behind is reported under the right name.
        EXPECT_EQ(brick->gameObject()->layer, RenderConstants::OPAQUE_LAYER().GetMask());
        EXPECT_LT(Engine::Vector3::Distance(brick->transform()->position(), Engine::Vector3::zero), 1e-4f);
    }
}

TEST_F(Snapshots, SnapshotsWithoutACameraOfTheirOwnTakeTheLastMainStepCamera)
{
    // The fixture's render-pipeline camera comes first; a main step camera (inactive, as between
    // views) and then a plain camera, as a canvas or a measuring camera brings, come after it.
    auto* main = Engine::GameObject::Create("MainStepCamera");
    auto* mainCamera = main->AddComponent<Engine::Camera>();
    main->AddComponent<ZORVPlatform::Rendering::PlatformMainCamera>();
    // The search has to find inactive objects too, as the step camera is switched off between
    // views.
    main->SetActive(false);
    // Comes after the step camera. A search that took the newest camera of whatever kind would
    // return this one.
    Engine::GameObject::Create("OtherCamera")->AddComponent<Engine::Camera>();

    // Registers both the factory and the function that finds the host camera. The two are shared
    // by the whole process, which is why the end of the test clears them.
    ZORVPlatform::Snapshotting::InstallImageServiceFactory();
    // Passes over two cameras, the fixture's before it and the plain one after it. What counts is
    // the PlatformMainCamera component on the object.
    EXPECT_EQ(ZORVPlatform::DataModels::ImageServices::FindHostCamera(), mainCamera);
    Engine::DestroyImmediate(main);
    // With no main step camera there is no host camera, so the caller falls back.
    EXPECT_EQ(ZORVPlatform::DataModels::ImageServices::FindHostCamera(), nullptr);
    // Without this, later tests would find a factory and a locator they did not install.
    ZORVPlatform::DataModels::ImageServices::SetFactory(nullptr);
    ZORVPlatform::DataModels::ImageServices::SetHostCameraLocator(nullptr);
}

TEST_F(Snapshots, ACustomCameraSnapshotRendersTheSceneFromTheGivenPoseIntoItsRectangle)
{
    Brick("brick", {0, 0, 0}, {1, 1, 1});
    ImageService service = Service();
    // Tilted and turned, so a pose that is only partly applied cannot pass for the right one.
    const Engine::Quaternion rotation = Engine::Quaternion::Euler(20, -35, 0);
    // The rectangle takes the left half of the picture, while the texture keeps its full 64 x 32.
    auto texture = service.GetCustomCameraTransformSnapshot(nullptr, Engine::Rect(0, 0, 0.5f, 1), {1, 2, -9}, rotation,
                                                            std::pair{64, 32});
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 64);
    EXPECT_FLOAT_EQ(seen.rect.width, 0.5f);
    EXPECT_FLOAT_EQ(seen.rect.height, 1.0f);
    EXPECT_LT(Engine::Vector3::Distance(seen.cameraPosition, {1, 2, -9}), 1e-4f);
    EXPECT_TRUE(Near(seen.cameraRotation, rotation));
    // The whole scene: no layer override, the camera's own projection mode.
    EXPECT_FALSE(seen.orthographic);
    // The arrows are shown and refreshed at the end although this kind of snapshot did not hide
    // them first, so no ArrowsOff appears.
    EXPECT_EQ(explosions->Calls, (std::vector<std::string>{"Undo3", "Refresh3", "ArrowsOn", "RefreshArrows"}));
    // The rectangle was set for the render only. Left at 0.5, it would squeeze the host's own
    // picture into half of its target.
    EXPECT_FLOAT_EQ(host->LocalCamera()->rect().width, 1.0f);
}

TEST_F(Snapshots, AnOverlayFindsOrMakesItsCanvasOnce)
{
    auto* object = Engine::GameObject::Create("overlay");
    auto* overlay = object->AddComponent<BaseSnapshotUIOverlayController>();
    // The object has no canvas yet, so the first call makes one; it draws over the screen until a
    // camera is assigned.
    Engine::Canvas* canvas = overlay->Canvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->renderMode, Engine::RenderMode::ScreenSpaceOverlay);
    EXPECT_EQ(overlay->Canvas(), canvas);
    // Looked up on the object itself: a second canvas made by the repeated call would be counted
    // here even if the overlay returned the first one.
    EXPECT_EQ(object->GetComponents<Engine::Canvas>().size(), 1u);
    overlay->SetCamera(host->LocalCamera());
    // The overlay passes the camera on to its canvas, which keeps a plain pointer to it.
    EXPECT_EQ(canvas->worldCamera, host->LocalCamera());
    overlay->Hide();
    // Showing and hiding switch the whole object, so whatever lies under the overlay goes with it.
    EXPECT_FALSE(object->activeSelf());
    overlay->Show();
    EXPECT_TRUE(object->activeSelf());
}

// A canvas the overlay was given (or found) and that is destroyed is no longer the overlay's: the
// next use finds or makes one on the overlay's object, and pointing the overlay at a camera never
// reaches the destroyed canvas.
TEST_F(Snapshots, AnOverlayWhoseCanvasIsDestroyedFindsOrMakesAnotherOne)
{
    struct Case
    {
        const char* name;
        bool givenFromElsewhere;  // set from the template, on another object
    };
    for (const Case& c : {Case{"given", true}, Case{"found on its own object", false}})
    {
        SCOPED_TRACE(c.name);
        auto* object = Engine::GameObject::Create("overlay");
        auto* overlay = object->AddComponent<BaseSnapshotUIOverlayController>();
        // Stays the overlay's own object unless the case gives it a canvas from another one.
        Engine::GameObject* holder = object;
        if (c.givenFromElsewhere)
        {
            holder = Engine::GameObject::Create("template canvas");
            overlay->SetCanvas(holder->AddComponent<Engine::Canvas>());
        }
        Engine::Canvas* first = overlay->Canvas();
        ASSERT_NE(first, nullptr);
        // A given canvas goes together with its object. In the other case only the component is
        // destroyed, because destroying the object would take the overlay with it.
        if (c.givenFromElsewhere)
            Engine::DestroyImmediate(holder);
        else
            Engine::DestroyImmediate(first);

        // The overlay still remembers the destroyed canvas at this point. It has to notice that
        // and must not hand out the old pointer.
        Engine::Canvas* next = overlay->Canvas();
        ASSERT_NE(next, nullptr);
        // The replacement is on the overlay's own object in both cases, also when the first canvas
        // came from elsewhere.
        ASSERT_EQ(next, object->GetComponent<Engine::Canvas>());
        overlay->SetCamera(host->LocalCamera());
        EXPECT_EQ(next->worldCamera, host->LocalCamera());
    }
}

// ---------------------------------------------------------------------------------------------
// Batch snapshots

/// Packs rectangles of the given sizes by hand into a container.
std::vector<Engine::Rect> Pack(std::vector<std::pair<float, float>> sizes, Engine::Vector2 container, bool* fits = nullptr)
{
    // Fills the packer without cameras or bricks, so the layout can be checked with plain numbers.
    // The results come back in the packer's own order, which is not the order of sizes, since it
    // sorts its entries by height.
    SnapshotRowPacker packer;
    packer.SetContainerSize(container);
    // Each rectangle starts at (100, 100). An entry that still has this position afterwards has
    // not been placed.
    for (const auto& [w, h] : sizes)
        packer.Entries().push_back(SnapshotObjectEntry{std::make_shared<BatchBrickEntry>(), Engine::Rect(100, 100, w, h), Engine::Rect(), nullptr, Engine::Bounds()});
    // The two fives are the gaps in pixels between neighbours and between rows.
    const bool ok = packer.PackRectsRow(5, 5);
    if (fits != nullptr)
        *fits = ok;
    std::vector<Engine::Rect> rects;
    for (const auto& entry : packer.Entries())
        rects.push_back(entry.ScreenRect);
    return rects;
}

TEST(RowPacking, ShelvesTallestFirstFivePixelsApart)
{
    bool fits = false;
    // Heights 40, 30, 30 in one row: left to right from x = 0, 5 px apart, all at y = 0.
    auto rects = Pack({{30, 30}, {20, 40}, {25, 30}}, {200, 100}, &fits);
    EXPECT_TRUE(fits);
    ASSERT_EQ(rects.size(), 3u);
    // The entry 40 high was given second and comes out first, so it is the packer's order that is
    // read here.
    EXPECT_EQ(rects[0].height, 40);
    EXPECT_EQ(rects[0].x, 0);
    // The first is 20 wide and a gap of 5 follows, so the second starts at 25.
    EXPECT_EQ(rects[1].x, 25);
    // The second is 30 wide: 25 + 30 + 5 = 60. The last one ends at 85, well within the 200 of the
    // container.
    EXPECT_EQ(rects[2].x, 60);
    for (const auto& r : rects)
        EXPECT_EQ(r.y, 0);

    // An entry wider than the container, placed first, starts a new row: y = 5.
    rects = Pack({{300, 50}, {20, 20}}, {200, 200}, &fits);
    // Even the first entry is too wide for the row, so a row of height 0 is closed and the next
    // begins after the gap, at 0 + 5.
    EXPECT_EQ(rects[0].y, 5);
    EXPECT_EQ(rects[0].x, 0);

    // A row that does not fit below the last fails; the entries placed so far keep their places.
    rects = Pack({{150, 60}, {150, 60}}, {200, 100}, &fits);
    // Two entries of 150 do not fit side by side in 200. The second row would start at 60 + 5 = 65
    // and end at 125, past the height of 100.
    EXPECT_FALSE(fits);
    EXPECT_EQ(rects[0].y, 0);
    EXPECT_EQ(rects[1].y, 100);  // not moved
}

// An entry whose measured size is not a finite number (bricks whose geometry holds no numbers)
// takes no room: the entries after it are still packed into the container, left to right.
TEST(RowPacking, AnEntryOfNoFiniteSizeLeavesTheOthersInTheContainer)
{
    // A comparison with NaN is false, so a size like this can slip through a test for fitting,
    // upset the sort and spoil the running position of the entries after it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* name;
        std::vector<std::pair<float, float>> sizes;
    } cases[] = {
        {"no number first", {{nan, nan}, {20, 20}, {30, 10}}},
        {"no number between", {{20, 20}, {nan, 15}, {30, 10}}},
        {"an infinite width", {{20, 20}, {inf, 15}, {30, 10}}},
        {"an infinite height", {{20, 20}, {15, inf}, {30, 10}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool fits = false;
        const auto rects = Pack(c.sizes, {200, 200}, &fits);
        EXPECT_TRUE(fits);
        // The right-hand edge of the entry that reaches furthest.
        float right = 0.0f;
        for (const Engine::Rect& r : rects)
        {
            // Holds for the unmeasured entry too: it gets an ordinary rectangle, which later steps
            // can compute with.
            for (float v : {r.x, r.y, r.width, r.height})
                EXPECT_TRUE(std::isfinite(v)) << v;
            EXPECT_GE(r.x, 0.0f);
            EXPECT_LE(r.x + r.width, 200.0f);
            // Everything stays in the first row; an entry with an infinite side must not push the
            // others into a second one.
            EXPECT_EQ(r.y, 0.0f);
            right = std::max(right, r.x + r.width);
        }
        // Only the two measured entries and the paddings take room.
        EXPECT_LE(right, 20.0f + 30.0f + 3 * 5.0f);
    }
}

TEST_F(Snapshots, BatchPackingGrowsTheOrthographicSizeTenTimesAtMost)
{
    // The bricks lie on top of each other in the scene. Where they stand does not matter, because
    // packing gives each entry its own place.
    BatchEntries seven;
    for (int i = 0; i < 7; ++i)
        seven.push_back(std::make_shared<BatchBrickEntry>(
            nullptr, std::vector<VEXO::ModelSDK::Model::SceneBrick*>{Brick("b" + std::to_string(i), {0, 0, 0}, {1, 1, 1})},
            1, ElementOverviewGroupType::SingleBrick));
    auto entryA = seven[0], entryB = seven[1];
    Engine::Camera& camera = *host->LocalCamera();
    // The packer finds its fit by changing the orthographic size, so the camera is switched to
    // that projection first.
    camera.orthographic = true;

    SnapshotRowPacker roomy;
    float fitted = 0.0f;
    // One entry in the full container fits at once. The size reported through the last argument is
    // the starting size that the tight case is compared with.
    roomy.PackObjects(camera, {entryA}, {400, 300}, std::nullopt, true, fitted);
    EXPECT_EQ(roomy.Attempts(), 1);
    // Packing moves the bricks. Post-processing follows each time before another packer takes hold
    // of the same ones.
    roomy.PostProcess();

    // Seven equal entries, each 40 % of the view's height, need three rows of three in the
    // camera's 400 × 300 pixels: they do not fit at first, and the size grows by 1.6 until they do.
    SnapshotRowPacker tight;
    float grown = 0.0f;
    tight.PackObjects(camera, seven, {400, 300}, std::nullopt, true, grown);
    tight.PostProcess();
    EXPECT_GT(tight.Attempts(), 1);
    // The size after n attempts is the start times 1.6 to the power n - 1: 1.6 times after two
    // attempts, 2.56 times after three.
    EXPECT_NEAR(grown / fitted, std::pow(1.6f, static_cast<float>(tight.Attempts() - 1)), 1e-3f);

    // A container with no height never fits: ten attempts, grown after each.
    SnapshotRowPacker never;
    float last = 0.0f;
    never.PackObjects(camera, {entryA}, {400, 0}, std::nullopt, true, last);
    never.PostProcess();
    // The limit ends a search that cannot succeed; without it a container without height would
    // keep the loop going.
    EXPECT_EQ(never.Attempts(), SnapshotRowPacker::MAX_ATTEMPTS);

    // With a maximum: once, at exactly that size.
    SnapshotRowPacker fixed;
    float at = 0.0f;
    // Ten by ten pixels are far too few for two entries at any comfortable size, yet no second
    // attempt is made. A given maximum stands for itself, so a batch rendered again keeps its
    // scale.
    fixed.PackObjects(camera, {entryA, entryB}, {10, 10}, 3.0f, false, at);
    fixed.PostProcess();
    EXPECT_EQ(fixed.Attempts(), 1);
    EXPECT_FLOAT_EQ(at, 3.0f);
}

// Entries of no size, or a re-render at a maximum of 0 (the size such a batch reported), still
// render at a positive orthographic size and give finite rectangles.
TEST_F(Snapshots, ABatchOfNoSizeOrAtAMaximumOfZeroGivesFiniteRectangles)
{
    struct Case
    {
        const char* name;
        Engine::Vector3 size;
        std::optional<float> maximum;
    };
    for (const Case& c :
         {Case{"a brick of no size", {0, 0, 0}, std::nullopt}, Case{"a maximum of 0", {1, 1, 1}, 0.0f}})
    {
        SCOPED_TRACE(c.name);
        // One entry with one brick is enough, as both cases concern the size and not the layout.
        auto entry = std::make_shared<BatchBrickEntry>(
            nullptr, std::vector<VEXO::ModelSDK::Model::SceneBrick*>{Brick(c.name, {0, 0, 0}, c.size)}, 1,
            ElementOverviewGroupType::SingleBrick);
        ImageService service = Service();
        const auto result = service.GetBrickGroupBatchSnapshot({entry}, c.maximum, true);
        // The size is a divisor in the projection, so 0 would give infinite values. It is also
        // what a caller passes back for a second render, and has to be usable then.
        EXPECT_TRUE(std::isfinite(result.OrthoSize) && result.OrthoSize > 0.0f) << result.OrthoSize;
        EXPECT_GT(seen.orthographicSize, 0.0f);
        ASSERT_EQ(result.SnapshotObjectEntries.size(), 1u);
        // Screen and texture rectangles are tested separately, because the second is computed from
        // the first by a division.
        for (const Engine::Rect& r :
             {result.SnapshotObjectEntries[0].ScreenRect, result.SnapshotObjectEntries[0].UVRect})
            for (float v : {r.x, r.y, r.width, r.height})
                EXPECT_TRUE(std::isfinite(v)) << v;
    }
}

// A brick whose geometry holds no numbers cannot be measured: the other thumbnails of the batch
// still get their places inside the container, and every rectangle is a number.
TEST_F(Snapshots, ABatchWithABrickOfNoFiniteBoundsKeepsTheOtherThumbnailsInTheContainer)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // All corners of the box mesh become NaN, so bounds measured from it are not numbers either.
    auto* broken = Brick("broken", {0, 0, 0}, {nan, nan, nan});
    // The broken brick comes first in the list, where a bad position would be passed on to the
    // entries after it.
    BatchEntries entries{
        std::make_shared<BatchBrickEntry>(nullptr, std::vector<VEXO::ModelSDK::Model::SceneBrick*>{broken}, 1,
                                          ElementOverviewGroupType::SingleBrick)};
    for (int i = 0; i < 2; ++i)
        entries.push_back(
            std::make_shared<BatchBrickEntry>(nullptr,
                                              std::vector<VEXO::ModelSDK::Model::SceneBrick*>{Brick(
                                                  "b" + std::to_string(i), {2.0f * i, 0, 0}, {1, 1, 1})},
                                              1, ElementOverviewGroupType::SingleBrick));
    ImageService service = Service();
    const auto result = service.GetBrickGroupBatchSnapshot(entries, std::nullopt, true);
    // The broken brick keeps its entry, so a caller who matches results with what was asked for
    // still finds each one.
    ASSERT_EQ(result.SnapshotObjectEntries.size(), 3u);
    const float width = static_cast<float>(result.RenderTexture->width());
    const float height = static_cast<float>(result.RenderTexture->height());
    for (const auto& placed : result.SnapshotObjectEntries)
    {
        SCOPED_TRACE(placed.Data->Bricks.front()->gameObject()->name);
        for (const Engine::Rect& r : {placed.ScreenRect, placed.UVRect})
            for (float v : {r.x, r.y, r.width, r.height})
                EXPECT_TRUE(std::isfinite(v)) << v;
        // The limits are those of the texture. They hold for the broken brick as well, whose
        // rectangle must not lie outside either.
        EXPECT_GE(placed.ScreenRect.x, 0.0f);
        EXPECT_GE(placed.ScreenRect.y, 0.0f);
        EXPECT_LE(placed.ScreenRect.x + placed.ScreenRect.width, width);
        EXPECT_LE(placed.ScreenRect.y + placed.ScreenRect.height, height);
        // Only the measurable bricks must have a visible width; the broken one may be reduced to
        // nothing.
        if (placed.Data->Bricks.front() != broken)
        {
            EXPECT_GT(placed.ScreenRect.width, 0.0f);
        }
    }
}

TEST_F(Snapshots, ABatchGivesEveryBrickBackItsLayerPoseParentAndMeshAlsoWhenTheRenderThrows)
{
    for (const bool throws : {false, true})
    {
        SCOPED_TRACE(throws ? "the render throws" : "the render succeeds");
        // Forgets the bricks of the first pass, which were destroyed with their model at its end.
        bricks.clear();
        explosions->Calls.clear();
        auto* model = Engine::GameObject::Create("model");
        // The two bricks of one assembly stand under different parents, so putting them back under
        // a common one would be noticed.
        auto* left = Engine::GameObject::Create("left", model->transform());
        auto* right = Engine::GameObject::Create("right", model->transform());
        auto* a = Brick("a", {1, 0, 0}, {1, 1, 1}, left->transform());
        auto* b = Brick("b", {3, 0, 0}, {1, 1, 1}, right->transform());
        auto* c = Brick("c", {5, 0, 0}, {1, 1, 1}, right->transform());
        auto* sticker = Brick("sticker", {0, 4, 0}, {1, 0.1f, 1}, model->transform());
        sticker->IsStickerBrick = true;
        auto* dieCutObject = Engine::GameObject::Create("dieCut", sticker->transform());
        auto* dieCut = dieCutObject->AddComponent<VEXO::ModelSDK::Model::StickerDieCut>();
        dieCut->meshFilter = dieCutObject->AddComponent<Engine::MeshFilter>();
        dieCut->meshFilter->sharedMesh = VEXO::ModelSDK::Bundles::CommonParts::MakeBox(Engine::Vector3::zero, {1, 0.01f, 1});
        auto* stickerRenderer = sticker->Renderers.front();
        const auto stickerMesh = stickerRenderer->gameObject()->GetComponent<Engine::MeshFilter>()->sharedMesh;
        // The sticker's renderer starts switched off. The batch has to switch it on for the
        // picture and off again, so both the flag and the mesh have something to lose.
        stickerRenderer->SetEnabled(false);
        // A local rotation and scale of its own, since moving a brick to another parent and back
        // can change both.
        b->transform()->SetLocalRotation(Engine::Quaternion::Euler(0, 30, 0));
        b->transform()->SetLocalScale({2, 2, 2});
        c->SetLayers(RenderConstants::GHOST_LAYER(), RenderConstants::GHOST_TRANSPARENT_LAYER());

        struct Pose
        {
            Engine::Transform* parent;
            // Two bricks leave the same parent. If they came back in another order, the positions
            // would match and only this index would differ.
            int sibling;
            Engine::Vector3 position;
            Engine::Quaternion rotation;
            Engine::Vector3 scale;
            int layer;
        };
        // Taken after all changes to the bricks, so it is the state right before the batch.
        std::vector<Pose> before;
        for (auto* brick : bricks)
        {
            auto* t = brick->transform();
            before.push_back({t->parent(), t->GetSiblingIndex(), t->localPosition(), t->localRotation(), t->localScale(),
                              brick->gameObject()->layer});
        }

        // One assembly of bricks under different parents, one single brick, one sticker.
        auto group = std::make_shared<BatchBrickEntry>(nullptr, std::vector<VEXO::ModelSDK::Model::SceneBrick*>{a, b}, 1,
                                                       ElementOverviewGroupType::SimpleBuild);
        auto single = std::make_shared<BatchBrickEntry>(nullptr, std::vector<VEXO::ModelSDK::Model::SceneBrick*>{c}, 2,
                                                        ElementOverviewGroupType::SingleBrick);
        auto stickerEntry = std::make_shared<BatchBrickEntry>(
            nullptr, std::vector<VEXO::ModelSDK::Model::SceneBrick*>{sticker}, 1, ElementOverviewGroupType::Sticker);
        bool meshSwapped = false;
        // Takes the place of the fixture's probe in order to see the sticker's mesh. It refers to
        // locals of this pass and is replaced at the start of the next batch.
        KRPCamera::SetImmediateRenderer(
            [&](Engine::Camera&)
            {
                // True only if the sticker is visible and shows the die cut's mesh at the same
                // moment. The result is kept in a flag because the scene looks different again
                // after the call.
                meshSwapped = stickerRenderer->enabled() &&
                              stickerRenderer->gameObject()->GetComponent<Engine::MeshFilter>()->sharedMesh ==
                                  dieCut->meshFilter->sharedMesh;
                seen.layers.clear();
                for (auto* brick : bricks)
                    seen.layers.push_back(brick->gameObject()->layer);
                if (throws)
                    throw std::runtime_error("render failed");
            });

        ImageService service = Service();
        // Declared outside the branch, since only the pass without an exception fills it and the
        // checks further down read it.
        BrickGroupBatchSnapshotResult result;
        if (throws)
            EXPECT_THROW(service.GetBrickGroupBatchSnapshot({group, single, stickerEntry}, std::nullopt, true), std::runtime_error);
        else
            result = service.GetBrickGroupBatchSnapshot({group, single, stickerEntry}, std::nullopt, true);

        // Checked in both passes: the probe records before it throws.
        EXPECT_TRUE(meshSwapped);
        for (int layer : seen.layers)
            EXPECT_EQ(layer, RenderConstants::SNAPSHOT_LAYER().GetMask());
        // Everything about the pose is compared in local values, so a brick under the wrong parent
        // cannot pass by standing at the right place in the world.
        for (std::size_t i = 0; i < bricks.size(); ++i)
        {
            SCOPED_TRACE(bricks[i]->gameObject()->name);
            auto* t = bricks[i]->transform();
            EXPECT_EQ(t->parent(), before[i].parent);
            EXPECT_EQ(t->GetSiblingIndex(), before[i].sibling);
            EXPECT_LT(Engine::Vector3::Distance(t->localPosition(), before[i].position), 1e-4f);
            // Rotation, position and scale are compared with a tolerance, because leaving a parent
            // and coming back goes through world coordinates.
            EXPECT_TRUE(Near(t->localRotation(), before[i].rotation));
            EXPECT_LT(Engine::Vector3::Distance(t->localScale(), before[i].scale), 1e-4f);
            EXPECT_EQ(bricks[i]->gameObject()->layer, before[i].layer);
        }
        EXPECT_FALSE(stickerRenderer->enabled());
        EXPECT_EQ(stickerRenderer->gameObject()->GetComponent<Engine::MeshFilter>()->sharedMesh, stickerMesh);
        // The arrows are refreshed last, after the explosions are back. The same three calls are
        // expected whether or not the render threw.
        EXPECT_EQ(explosions->Calls, (std::vector<std::string>{"Undo3", "Refresh3", "RefreshArrows"}));
        if (!throws)
        {
            ASSERT_EQ(result.SnapshotObjectEntries.size(), 3u);
            EXPECT_EQ(result.RenderTexture->name, "PrepareRenderTexture");
            // Without a size of its own a batch is as wide as the camera's picture.
            EXPECT_EQ(result.RenderTexture->width(), host->LocalCamera()->pixelWidth());
            for (const auto& entry : result.SnapshotObjectEntries)
            {
                // The helper that held an assembly together during the render is gone, so the
                // result must not keep pointing at it.
                EXPECT_EQ(entry.GroupRoot, nullptr);
                // A texture coordinate is the pixel position divided by the width of the texture.
                // At x = 100 in a texture 400 wide it would be 0.25.
                EXPECT_NEAR(entry.UVRect.x, entry.ScreenRect.x / result.RenderTexture->width(), 1e-6f);
            }
            // The container is reused by the next batch.
            auto again = service.GetBrickGroupBatchSnapshot({single}, result.OrthoSize, false);
            // The same texture object comes back, so the second batch draws over the picture of
            // the first. A caller who still needs that one has to copy it beforehand.
            EXPECT_EQ(again.RenderTexture, result.RenderTexture);
            EXPECT_FLOAT_EQ(again.OrthoSize, result.OrthoSize);
        }
        // Removes the bricks with their parents, so the next pass starts with a scene that holds
        // one set only.
        Engine::DestroyImmediate(model);
        Frame();
    }
}

// The bounds a brick keeps (read without measuring again, as where the ground plane goes is found)
// describe it where it stands in the model, not where a snapshot turned or lifted it for the render.
TEST_F(Snapshots, BrickAndBatchSnapshotsLeaveEveryBricksBoundsWhereTheBrickStands)
{
    using Brick_t = VEXO::ModelSDK::Model::SceneBrick;
    using Take = std::function<void(ImageService&, const std::vector<Brick_t*>&)>;
    const struct
    {
        const char* name;
        Take take;
    } kinds[] = {
        {"brick",
         [](ImageService& s, const auto& b) {
             s.GetBrickSnapshot(*b[0], nullptr, std::pair{64, 64});
         }},
        {"batch",
         [](ImageService& s, const auto& b)
         {
             auto group = std::make_shared<BatchBrickEntry>(nullptr, std::vector<Brick_t*>{b[0], b[1]}, 1,
                                                            ElementOverviewGroupType::SimpleBuild);
             auto single = std::make_shared<BatchBrickEntry>(nullptr, std::vector<Brick_t*>{b[2]}, 1,
                                                             ElementOverviewGroupType::SingleBrick);
             s.GetBrickGroupBatchSnapshot({group, single}, std::nullopt, true);
         }},
    };
    for (const auto& kind : kinds)
        for (const bool throws : {false, true})
        {
            // Kind and outcome both go into the trace, as four combinations run through the same
            // checks.
            SCOPED_TRACE(std::string(kind.name) + (throws ? ", the render throws" : ", the render succeeds"));
            bricks.clear();
            seen = {};
            auto* model = Engine::GameObject::Create("model");
            Brick("a", {3, 1, 2}, {2, 1, 1}, model->transform());
            Brick("b", {-4, 2, 0}, {1, 3, 1}, model->transform());
            Brick("c", {0, -2, 6}, {1, 1, 4}, model->transform());
            std::vector<Engine::Bounds> before;
            for (auto* brick : bricks)
            {
                // Turned about three axes, so the box along the world's axes differs clearly from
                // the one the brick has at 149 degrees or while it is lifted out.
                brick->transform()->SetRotation(Engine::Quaternion::Euler(10, 70, 5));
                // Measured by force, so the kept bounds describe the turned brick before the
                // snapshot begins.
                brick->CalculateBounds(true);
                before.push_back(brick->GetBrickBounds());
            }
            throwOnRender = throws;
            ImageService service = Service();
            if (throws)
                EXPECT_THROW(kind.take(service, bricks), std::runtime_error);
            else
                kind.take(service, bricks);
            ASSERT_EQ(seen.renders, 1);
            for (std::size_t i = 0; i < bricks.size(); ++i)
            {
                SCOPED_TRACE(bricks[i]->gameObject()->name);
                // Read without measuring again, and that is the point: a snapshot that measured
                // the turned brick and left it at that would hand its bounds to the next reader.
                const Engine::Bounds after = bricks[i]->GetBrickBounds();
                EXPECT_LT(Engine::Vector3::Distance(after.center, before[i].center), 1e-3f);
                // Centre and extents are both needed. A wrong rotation shows mainly in the
                // extents, a wrong place in the centre.
                EXPECT_LT(Engine::Vector3::Distance(after.extents, before[i].extents), 1e-3f);
            }
            // The flag belongs to the fixture and outlives the pass, so it is switched off
            // together with the clearing of the scene.
            throwOnRender = false;
            Engine::DestroyImmediate(model);
            Frame();
        }
}

// A brick shown by two entries, or an entry listed twice, is lifted out and given back once: the
// sticker gets its own mesh and enabled flag back, not the die cut it was shown with, and no
// helper object of an assembly is left in the scene.
TEST_F(Snapshots, ABrickInTwoEntriesOfABatchComesBackAsItWas)
{
    // Two kinds of repetition are told apart: different entries that show the same bricks, and the
    // same entry object listed twice. A guard by entry would catch the second and miss the first.
    enum class Listing
    {
        TwoEntriesOfOneSticker,
        OneStickerEntryTwice,
        OneAssemblyTwice,
        TwoEntriesOfOneAssembly,
    };
    const struct
    {
        const char* name;
        Listing listing;
    } cases[] = {
        {"two entries of one sticker", Listing::TwoEntriesOfOneSticker},
        {"one sticker entry twice", Listing::OneStickerEntryTwice},
        {"one assembly twice", Listing::OneAssemblyTwice},
        {"two entries of one assembly", Listing::TwoEntriesOfOneAssembly},
    };
    using Bricks = std::vector<VEXO::ModelSDK::Model::SceneBrick*>;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        bricks.clear();
        auto* model = Engine::GameObject::Create("model");
        auto* a = Brick("a", {1, 0, 0}, {1, 1, 1}, model->transform());
        auto* b = Brick("b", {3, 0, 0}, {1, 1, 1}, model->transform());
        auto* sticker = StickerBrick("sticker", {0, 4, 0}, model->transform());
        auto* stickerRenderer = sticker->Renderers.front();
        const auto stickerMesh =
            stickerRenderer->gameObject()->GetComponent<Engine::MeshFilter>()->sharedMesh;
        // With the renderer off and its own mesh noted, a second lifting would store the die cut
        // mesh and the flag "on" as if they were the sticker's own.
        stickerRenderer->SetEnabled(false);

        // Builds a separate entry at each call; to list one twice, its pointer is stored and used
        // twice.
        auto entryOf = [](Bricks shown, ElementOverviewGroupType type)
        { return std::make_shared<BatchBrickEntry>(nullptr, std::move(shown), 1, type); };
        BatchEntries entries;
        switch (c.listing)
        {
            case Listing::TwoEntriesOfOneSticker:
                entries = {entryOf({sticker}, ElementOverviewGroupType::Sticker),
                           entryOf({sticker}, ElementOverviewGroupType::Sticker)};
                break;
            case Listing::OneStickerEntryTwice:
            {
                auto entry = entryOf({sticker}, ElementOverviewGroupType::Sticker);
                entries = {entry, entry};
                break;
            }
            case Listing::OneAssemblyTwice:
            {
                auto entry = entryOf({a, b}, ElementOverviewGroupType::SimpleBuild);
                entries = {entry, entry};
                break;
            }
            case Listing::TwoEntriesOfOneAssembly:
                entries = {entryOf({a, b}, ElementOverviewGroupType::SimpleBuild),
                           entryOf({a, b}, ElementOverviewGroupType::SimpleBuild)};
                break;
        }

        ImageService service = Service();
        const auto result = service.GetBrickGroupBatchSnapshot(entries, std::nullopt, true);
        // The repetition is kept in the result: both places of the batch get their thumbnail
        // although the bricks are lifted only once.
        EXPECT_EQ(result.SnapshotObjectEntries.size(), 2u);
        // Gives objects that are destroyed at the end of a frame the time to go, before the scene
        // is searched for leftovers.
        Frame();

        EXPECT_FALSE(stickerRenderer->enabled());
        EXPECT_EQ(stickerRenderer->gameObject()->GetComponent<Engine::MeshFilter>()->sharedMesh, stickerMesh);
        // The search includes inactive objects, so a helper that was merely switched off would be
        // found too.
        const auto objects = Engine::GameObject::FindObjectsOfType<Engine::Transform>(true);
        EXPECT_EQ(std::count_if(objects.begin(), objects.end(),
                                [](Engine::Transform* t)
                                { return t->gameObject()->name == "GroupPositionHelper"; }),
                  0);
        // The two bricks of the assembly were not rendered in the sticker cases; there the check
        // holds because nothing touched them.
        for (auto* brick : {a, b})
        {
            EXPECT_EQ(brick->transform()->parent(), model->transform());
            EXPECT_LT(
                Engine::Vector3::Distance(brick->transform()->localPosition(),
                                          brick == a ? Engine::Vector3(1, 0, 0) : Engine::Vector3(3, 0, 0)),
                1e-4f);
        }
        Engine::DestroyImmediate(model);
        Frame();
    }
}

// A handler of the render may destroy bricks, or the whole model with the helpers under it: what is
// gone is not put back, and the bricks still there come back under their parents.
TEST_F(Snapshots, ABatchWhoseBricksAreDestroyedDuringTheRenderPutsBackOnlyThoseStillThere)
{
    enum class Gone
    {
        OneBrickOfAnAssembly,
        EveryBrickOfAnAssembly,
        TheSticker,
        TheModel,
    };
    const struct
    {
        const char* name;
        Gone gone;
    } cases[] = {
        {"one brick of an assembly", Gone::OneBrickOfAnAssembly},
        {"every brick of an assembly", Gone::EveryBrickOfAnAssembly},
        {"the sticker", Gone::TheSticker},
        {"the model", Gone::TheModel},
    };
    using Bricks = std::vector<VEXO::ModelSDK::Model::SceneBrick*>;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        bricks.clear();
        auto* model = Engine::GameObject::Create("model");
        auto* a = Brick("a", {1, 0, 0}, {1, 1, 1}, model->transform());
        auto* b = Brick("b", {3, 0, 0}, {1, 1, 1}, model->transform());
        auto* single = Brick("single", {6, 0, 0}, {1, 1, 1}, model->transform());
        auto* sticker = StickerBrick("sticker", {0, 4, 0}, model->transform());
        // References that give null once their object is destroyed. The raw pointers above cannot
        // tell, and after the render some of them may no longer be followed.
        const Engine::Ref<Engine::GameObject> modelRef(model), aRef(a->gameObject()), bRef(b->gameObject()),
            singleRef(single->gameObject()), stickerRef(sticker->gameObject());

        int renders = 0;
        // Replaces the probe of the fixture, which would go through its brick list. This one
        // destroys objects in the middle of the batch, while the bricks are lifted out and their
        // backups are waiting to be put back.
        KRPCamera::SetImmediateRenderer(
            [&](Engine::Camera&)
            {
                ++renders;
                switch (c.gone)
                {
                    case Gone::OneBrickOfAnAssembly:
                        Engine::DestroyImmediate(b->gameObject());
                        break;
                    case Gone::EveryBrickOfAnAssembly:
                        Engine::DestroyImmediate(a->gameObject());
                        // Both bricks of the assembly are gone afterwards, so its helper has
                        // nothing left to give back and still has to disappear.
                        Engine::DestroyImmediate(b->gameObject());
                        break;
                    case Gone::TheSticker:
                        Engine::DestroyImmediate(sticker->gameObject());
                        break;
                    case Gone::TheModel:
                        // Takes the most with it: whatever hangs under the model at that moment is
                        // destroyed, so no parent remains to return to.
                        Engine::DestroyImmediate(model);
                        break;
                }
            });
        BatchEntries entries{std::make_shared<BatchBrickEntry>(nullptr, Bricks{a, b}, 1,
                                                               ElementOverviewGroupType::SimpleBuild),
                             std::make_shared<BatchBrickEntry>(nullptr, Bricks{single}, 1,
                                                               ElementOverviewGroupType::SingleBrick),
                             std::make_shared<BatchBrickEntry>(nullptr, Bricks{sticker}, 1,
                                                               ElementOverviewGroupType::Sticker)};
        {
            // The service and its result end with this block, so whatever they hold is released
            // before the scene is examined.
            ImageService service = Service();
            const auto result = service.GetBrickGroupBatchSnapshot(entries, std::nullopt, true);
            EXPECT_EQ(renders, 1);
            // The result describes the picture that was taken, so it keeps three entries even when
            // their bricks have been destroyed meanwhile.
            EXPECT_EQ(result.SnapshotObjectEntries.size(), 3u);
        }
        Frame();

        const auto objects = Engine::GameObject::FindObjectsOfType<Engine::Transform>(true);
        EXPECT_EQ(std::count_if(objects.begin(), objects.end(),
                                [](Engine::Transform* t)
                                { return t->gameObject()->name == "GroupPositionHelper"; }),
                  0);
        const struct
        {
            const Engine::Ref<Engine::GameObject>& ref;
            Engine::Vector3 localPosition;
        } stayed[] = {{aRef, {1, 0, 0}}, {bRef, {3, 0, 0}}, {singleRef, {6, 0, 0}}, {stickerRef, {0, 4, 0}}};
        for (const auto& s : stayed)
        {
            // Null means destroyed, and there is nothing to check then. In the last case this
            // holds for all four, so the raw pointer to the model is not followed below.
            Engine::GameObject* object = s.ref.Get();
            if (object == nullptr)
                continue;
            SCOPED_TRACE(object->name);
            EXPECT_EQ(object->transform()->parent(), model->transform());
            EXPECT_LT(Engine::Vector3::Distance(object->transform()->localPosition(), s.localPosition),
                      1e-4f);
        }
        // Only if it is still there: the last case has destroyed it during the render, and a
        // second destruction would use a dead object.
        if (Engine::GameObject* m = modelRef.Get())
            Engine::DestroyImmediate(m);
        Frame();
    }
}

TEST_F(Snapshots, BatchExplosionsAreThoseOfTheEntriesViews)
{
    auto* a = Brick("a", {0, 0, 0}, {1, 1, 1});
    VEXO::QUIBLib::Explode first, second, unknown;
    // The manager knows two of the three explodes. The third occurs once beside a known one and
    // once alone.
    explosions->known = {&first, &second};
    auto other = std::make_shared<FakeExplosions>();
    // The second list begins with a known explode and goes on with an unknown one; the third has
    // the unknown one only.
    std::vector<VEXO::QUIBLib::Explode*> explodesA{&first}, explodesB{&second, &unknown}, explodesC{&unknown};
    auto viewA = View({a}, &explodesA), viewB = View({a}, &explodesB), viewC = View({a}, &explodesC);
    auto entry = [&](std::shared_ptr<CustomViewInfo> view)
    {
        // The view reaches the batch entry through its group entry, which is where the batch looks
        // for the explodes.
        auto group = std::make_shared<ElementOverviewGroupEntry>(std::vector<VEXO::ModelSDK::Model::SceneBrick*>{a}, 1,
                                                                 ElementOverviewGroupType::SimpleBuild, view, nullptr);
        return std::make_shared<BatchBrickEntry>(group, std::vector<VEXO::ModelSDK::Model::SceneBrick*>{a}, 1,
                                                 ElementOverviewGroupType::SimpleBuild);
    };
    // The constructor for several managers. The one without known explodes comes first, so the
    // service has to ask on until one recognises the view.
    ImageService service(host, std::vector<std::shared_ptr<IExplosionsManager>>{other, explosions});
    service.GetBrickGroupBatchSnapshot({entry(viewA), entry(viewB), entry(viewC)}, std::nullopt, true);
    // The manager that knows a view's first explode shows all of that view's explodes; a view no
    // manager knows is left out; the other manager is not touched.
    EXPECT_EQ(explosions->temporary, (std::vector<VEXO::QUIBLib::Explode*>{&first, &second, &unknown}));
    // Before the render the explosions are refreshed and the views' own are set without arrows;
    // the last two calls give them back.
    EXPECT_EQ(explosions->Calls, (std::vector<std::string>{"Refresh3", "SetTemporary2", "Undo3", "RevertTemporary"}));
    // Not even a refresh: a manager that none of the views belongs to is left entirely alone.
    EXPECT_TRUE(other->Calls.empty());
}

// A manager that fails while the batch sets up the explosions does not leave the managers before
// it with the thumbnails' explosions: those are given back as after a render.
TEST_F(Snapshots, ABatchGivesTheExplosionsOfEveryManagerBackWhenALaterManagerFails)
{
    auto* a = Brick("a", {0, 0, 0}, {1, 1, 1});
    VEXO::QUIBLib::Explode mine, theirs;
    explosions->known = {&mine};
    // Knows the second view's explode, so it is needed for the batch as well and its failure comes
    // when the first manager has already been changed.
    auto failing = std::make_shared<FakeExplosions>();
    failing->known = {&theirs};
    std::vector<VEXO::QUIBLib::Explode*> explodesA{&mine}, explodesB{&theirs};
    auto viewA = View({a}, &explodesA), viewB = View({a}, &explodesB);
    auto entry = [&](std::shared_ptr<CustomViewInfo> view)
    {
        // Without a view there is no group entry either. Such a batch has no explosions to show
        // and undoes them instead, which is the second way it can fail.
        auto group = view ? std::make_shared<ElementOverviewGroupEntry>(
                                std::vector<VEXO::ModelSDK::Model::SceneBrick*>{a}, 1,
                                ElementOverviewGroupType::SimpleBuild, view, nullptr)
                          : nullptr;
        return std::make_shared<BatchBrickEntry>(group, std::vector<VEXO::ModelSDK::Model::SceneBrick*>{a}, 1,
                                                 ElementOverviewGroupType::SimpleBuild);
    };
    const struct
    {
        const char* name;
        // The recorded form of the call that fails, with its mask number, as throwOn expects it.
        std::string failingCall;
        BatchEntries entries;
        std::vector<std::string> givenBack;
    } cases[] = {
        {"explosions of the entries' views",
         "SetTemporary2",
         {entry(viewA), entry(viewB)},
         {"Refresh3", "SetTemporary2", "Undo3", "RevertTemporary"}},
        {"explosions undone", "Undo3", {entry(nullptr)}, {"Undo3", "Refresh3", "RefreshArrows"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        explosions->Calls.clear();
        failing->Calls.clear();
        // Set anew for each case; the first manager has nothing to throw on and therefore runs
        // through its whole clean-up.
        failing->throwOn = c.failingCall;
        // The order matters: the failing manager comes second, so the first has been prepared when
        // the exception arises.
        ImageService service(host, std::vector<std::shared_ptr<IExplosionsManager>>{explosions, failing});
        EXPECT_THROW(service.GetBrickGroupBatchSnapshot(c.entries, std::nullopt, true), std::runtime_error);
        // What was done to the first manager is taken back with the same calls as after a render,
        // although no render took place.
        EXPECT_EQ(explosions->Calls, c.givenBack);
        // The brick has its layer as well, whether or not the batch had come to change it before
        // the failure.
        EXPECT_EQ(a->gameObject()->layer, RenderConstants::OPAQUE_LAYER().GetMask());
    }
}

TEST_F(Snapshots, TheLocalLightingKeywordIsOnOnlyDuringTheBatchAlsoWhenItThrows)
{
    auto* a = Brick("a", {0, 0, 0}, {1, 1, 1});
    auto entry = std::make_shared<BatchBrickEntry>(nullptr, std::vector<VEXO::ModelSDK::Model::SceneBrick*>{a}, 1,
                                                   ElementOverviewGroupType::SingleBrick);
    ImageService service = Service();
    // The order of the two passes matters little, as the keyword is checked to be off after each
    // of them.
    for (const bool throws : {false, true})
    {
        throwOnRender = throws;
        try
        {
            // Lives in the try block, so leaving it by the exception runs the destructor before
            // the handler. The check after it then sees the keyword off in both passes.
            LocalLightingKeywordScope keyword(true);
            service.GetBrickGroupBatchSnapshot({entry}, std::nullopt, true);
        }
        catch (const std::runtime_error&)
        {
        }
        // The probe notes the keyword before it throws, so this tells that it was on while the
        // batch rendered.
        EXPECT_TRUE(seen.keyword);
        EXPECT_FALSE(Engine::Shader::IsKeywordEnabled(LOCAL_LIGHTING_KEYWORD));
    }
    throwOnRender = false;
    {
        // A scope made with false leaves the keyword off, so callers can put the condition into
        // the argument and need no branch around the scope.
        LocalLightingKeywordScope keyword(false);  // a step with an assembly
        service.GetBrickGroupBatchSnapshot({entry}, std::nullopt, true);
    }
    EXPECT_FALSE(seen.keyword);
}

TEST_F(Snapshots, EntriesAreTheSameOnlyByTheirIds)
{
    auto* a = Brick("a", {0, 0, 0}, {1, 1, 1});
    BatchBrickEntry one(nullptr, {a}, 1, ElementOverviewGroupType::SingleBrick);
    // The same contents as the first entry, but constructed on its own, so it gets another id.
    BatchBrickEntry two(nullptr, {a}, 1, ElementOverviewGroupType::SingleBrick);
    // Copying takes the id along: the copy stands for the same entry.
    BatchBrickEntry copy = one;
    EXPECT_FALSE(one == two);
    EXPECT_TRUE(one == copy);
    EXPECT_TRUE(one == one);

    // Has to be set before the group entry is made, because the constructor for a single brick
    // reads its type from this flag.
    a->IsStickerBrick = true;
    ElementOverviewGroupEntry sticker(nullptr, a, 3);
    EXPECT_EQ(sticker.GroupType(), ElementOverviewGroupType::Sticker);
    EXPECT_EQ(sticker.Count(), 3);
    // A sticker is one brick however often it is needed; the count of 3 does not make it an
    // assembly.
    EXPECT_FALSE(sticker.IsAssembly());
    ElementOverviewGroupEntry build({a}, 2, ElementOverviewGroupType::MultiBuild, nullptr, nullptr);
    EXPECT_TRUE(build.IsAssembly());
}

// ---------------------------------------------------------------------------------------------
// Element grid

TEST(ElementGrid, SolvesForTheLargestCommonScale)
{
    struct Case
    {
        const char* name;
        std::vector<Engine::Vector2> sizes;
        float spacing, padding;
        Engine::Vector2 total;
        float scale;
        int index;
    };
    // Four squares of side 10, a size for which the scales can be worked out by hand.
    const std::vector<Engine::Vector2> four(4, Engine::Vector2(10, 10));
    const std::vector<Engine::Vector2> none(3, Engine::Vector2(0, 0));
    // In 100 x 50, one row is 40 x 10 and gives min(2.5, 5) = 2.5; two rows are 20 x 20 and give
    // min(5, 2.5) = 2.5, so the earlier variant wins. In 40 x 80, one row gives min(1, 8) = 1 and
    // two rows min(2, 4) = 2. A padding of 60 is more than the height of 50, so no room remains.
    for (const Case& c : {
             Case{"four squares, one row first of the equal 2.5s", four, 0, 0, {100, 50}, 2.5f, 0},
             Case{"a tall box prefers two rows", four, 0, 0, {40, 80}, 2.0f, 1},
             Case{"paddings larger than the box: nothing fits", four, 0, 60, {100, 50}, 0.0f, -1},
             Case{"items of no size: nothing to scale", none, 0, 0, {100, 50}, 0.0f, -1},
         })
    {
        SCOPED_TRACE(c.name);
        CombineGridSolver solver;
        // Before solving the scale is -1, which sets "not solved yet" apart from the 0 of "nothing
        // fits".
        EXPECT_FLOAT_EQ(solver.SolutionScale(), -1.0f);
        // The same spacing and padding are passed for both directions, so the cases need only one
        // number for each.
        solver.AddItem(c.sizes, c.spacing, c.padding, c.spacing, c.padding);
        solver.Solve(c.total);
        EXPECT_FLOAT_EQ(solver.SolutionScale(), c.scale);
        // The index counts from 0, with one row at 0 and two rows at 1; -1 means that no variant
        // was chosen.
        EXPECT_EQ(solver.Items()[0].BestGridVariantIndex, c.index);
        EXPECT_EQ(solver.Items()[0].HasBestGridVariant(), c.index >= 0);
        if (c.index < 0)
        {
            // No variant is chosen: the arrangement is skipped, sizes read as zero.
            EXPECT_EQ(solver.GetMaxHeight(1.0f), 0.0f);
            EXPECT_EQ(solver.Items()[0].GetTotalSize(1.0f).x, 0.0f);
        }
    }
}

TEST(ElementGrid, GridsFillRowByRow)
{
    EopGrid grid;
    // Three elements in two columns: the first row takes the first two and the third begins the
    // second row.
    grid.SetValues({{10, 5}, {20, 8}, {30, 3}}, 2);
    // Two columns; the second row holds one element; the second column's width is the first row's.
    ASSERT_EQ(grid.Columns(), 2);
    ASSERT_EQ(grid.Rows(), 2);
    // The first column holds widths 10 and 30 and takes the larger; the second holds only the 20
    // of the first row.
    EXPECT_EQ(grid.ColumnWidths, (std::vector<float>{30, 20}));
    // The first row takes the larger of 5 and 8; the second has the single element 3 high.
    EXPECT_EQ(grid.RowHeights, (std::vector<float>{8, 3}));

    EopGrid sized;
    // Filled by hand and not through SetValues, so the two flags have to be set by hand too.
    sized.ColumnWidths = {10, 20, 30};
    sized.RowHeights = {15, 25};
    sized.HasColumns = sized.HasRows = true;
    const Engine::Vector2 size = sized.GetSize(2, 4, 2, 4, 2);
    EXPECT_FLOAT_EQ(size.x, 136.0f);
    EXPECT_FLOAT_EQ(size.y, 90.0f);

    const std::vector<float> original{1, 2, 3};
    // Lengthened from three to five: the values present stay in front, and the new places get the
    // last argument, 9.
    EXPECT_EQ(EopGrid::ResizeArray(&original, 5, 9), (std::vector<float>{1, 2, 3, 9, 9}));
    EXPECT_EQ(EopGrid::ResizeArray(&original, 2, 9), (std::vector<float>{1, 2}));
    // A null source counts as having no values, so the whole result consists of the fill value.
    EXPECT_EQ(EopGrid::ResizeArray(nullptr, 2, 9), (std::vector<float>{9, 9}));
}

}  // namespace

// A screen of no size (a window not shown yet, or minimised) gives a default resolution of 0 × 0:
// a snapshot asked without texture or size still renders with a finite projection into a texture
// of at least 1 × 1, its aspect that of the texture it draws into.
TEST_F(Snapshots, SnapshotsAtTheDefaultResolutionOfAScreenOfNoSizeRenderWithAFiniteProjection)
{
    auto* brick = Brick("brick", {0, 0, 0}, {1, 1, 1});
    auto view = View({brick});
    // Set after the fixture has chosen 400 x 300, and before the services below are made.
    Engine::Screen::SetResolution(0, 0);
    using Take = std::function<std::shared_ptr<Engine::RenderTexture>(ImageService&)>;
    // The three kinds that can be asked for without a texture and without a size; each of them
    // then falls back on the screen.
    const struct
    {
        const char* name;
        Take take;
    } kinds[] = {
        {"brick", [&](ImageService& s) { return s.GetBrickSnapshot(*brick, nullptr, std::nullopt); }},
        {"group",
         [&](ImageService& s) { return s.GetViewInfoSnapshot(*view, nullptr, SnapshotSettings::Default()); }},
        {"alignment", [&](ImageService& s)
         { return s.GetAlignmentElementSnapshot(*brick, nullptr, 1.0f, std::nullopt).first; }},
    };
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        // Starts the count of renders again at 0, so that exactly one is expected for each kind.
        seen = {};
        ImageService service = Service();
        const auto texture = kind.take(service);
        // The render must take place. Leaving it out would also avoid bad numbers, but the caller
        // would get no picture.
        ASSERT_EQ(seen.renders, 1);
        ASSERT_NE(texture, nullptr);
        EXPECT_GE(texture->width(), 1);
        EXPECT_GE(texture->height(), 1);
        // An aspect computed from a width and height of 0 would be 0 / 0, and the NaN would spread
        // into the projection, so all sixteen entries are tested.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_TRUE(std::isfinite(seen.projection(r, c))) << r << ", " << c;
        // Tested apart from the matrix, as the size is a value of the camera itself, from which a
        // projection is computed.
        EXPECT_TRUE(std::isfinite(seen.orthographicSize)) << seen.orthographicSize;
    }
}
