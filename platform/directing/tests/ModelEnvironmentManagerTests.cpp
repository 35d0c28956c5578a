/*
 * Checks that ModelEnvironmentManager dresses the camera and the scene for a view and undoes it
 * afterwards. The fixture puts the engine camera and the KRPCamera on one object, the manager on
 * another, and registers a ground plane template with a known material. Each test passes a
 * configuration and a view to SetEnvironment, then reads the outcome from the camera components or
 * from CurrentGroundPlane. The view's camera data and model rotation decide where the plane is
 * expected, how large it is and how it is turned.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "platform/directing/Rendering/ModelEnvironmentManager.h"
#include "testing/SceneFixture.h"

using namespace ZORVPlatform::Rendering;
using ZORVPlatform::Directing::Timeline::StepCameraData;

namespace
{
class ModelEnvironmentManagerTest : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // The template's lambda holds a second shared_ptr to this same material, so if the manager
        // coloured the original instead of a copy, the white set here would visibly change.
        groundMaterial = std::make_shared<Engine::Material>(Engine::Shader::Register("Test/Ground"));
        groundMaterial->SetColor("_Color", Engine::Color::white());
        Engine::Resources::RegisterTemplate(
            "ModelEnvironments/GroundPlane",
            [material = groundMaterial](Engine::GameObject& root)
            { root.AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(material); },
            Engine::TemplateRoot::Object);
        // SetEnvironment is handed only krp, while clear flags and background colour are read back
        // through camera, so both components must sit on the same object.
        auto* cameraObject = Engine::GameObject::Create("MainCamera");
        camera = cameraObject->AddComponent<Engine::Camera>();
        krp = cameraObject->AddComponent<VEXO::ModelSDK::KRPCamera>();
        manager = Engine::GameObject::Create("Environment")->AddComponent<ModelEnvironmentManager>();
    }
    // Builds a view whose model is tilted by tiltX degrees about x, with every other argument null
    // except the camera data. target and rotationPoint are the same point, so the expected plane
    // position does not depend on which of the two is used, and their x of 1 tells a placed plane
    // from one left at the origin.
    std::unique_ptr<ZORVPlatform::DataModels::CustomViewInfo> View(float tiltX)
    {
        auto data = std::make_shared<StepCameraData>();
        data->position = {0, 0, -10};
        data->target = {1, 0, 2};
        data->rotationPoint = {1, 0, 2};
        const Engine::Quaternion q = Engine::Quaternion::Euler(tiltX, 0, 0);
        VEXO::QUIBLib::Transformation t;
        t.Rotation.Value = {q.x, q.y, q.z, q.w};
        return std::make_unique<ZORVPlatform::DataModels::CustomViewInfo>(nullptr, nullptr, nullptr, nullptr, data,
                                                                          nullptr, nullptr, t);
    }

    std::shared_ptr<Engine::Material> groundMaterial;
    Engine::Camera* camera = nullptr;
    VEXO::ModelSDK::KRPCamera* krp = nullptr;
    ModelEnvironmentManager* manager = nullptr;
};
}  // namespace

TEST_F(ModelEnvironmentManagerTest, TheShippedCollectionReadsAndAppliesAGroundPlaneOnCopies)
{
    // The asset is read from the source tree, and the search path has to be added before the load.
    // Editing the "default" entry there, for example its rotation limit of 30, can therefore fail
    // this test.
    Engine::Resources::AddSearchPath(std::filesystem::path(ZORV_SOURCE_DIR) / "resources");
    auto collection =
        Engine::Resources::LoadDataAsset<ModelEnvironmentConfigurationCollection>("ModelEnvironments/KonvoModelEnvironmentConfigurationCollection");
    // ASSERT rather than EXPECT, because the next lines dereference the pointer and the test has
    // to stop on null.
    ASSERT_NE(collection, nullptr);
    auto configuration = collection->Find("default");
    ASSERT_NE(configuration, nullptr);
    EXPECT_TRUE(configuration->UseGroundPlane);
    EXPECT_FLOAT_EQ(configuration->CameraRotationLimit, 30.0f);
    EXPECT_EQ(collection->Find("other"), nullptr);

    // Recognisable starting values: Skybox differs from the SolidColor that SetEnvironment
    // applies, so the change and the later restoration can both be seen.
    camera->backgroundColor = {0.1f, 0.2f, 0.3f, 1.0f};
    camera->clearFlags = Engine::CameraClearFlags::Skybox;
    auto view = View(30.0f);
    manager->SetEnvironment(krp, configuration, *view);
    EXPECT_EQ(camera->clearFlags, Engine::CameraClearFlags::SolidColor);
    EXPECT_EQ(camera->backgroundColor, configuration->BackgroundColor);
    Engine::GameObject* ground = manager->CurrentGroundPlane();
    ASSERT_NE(ground, nullptr);
    // No active bricks: the plane stands at the bottom of the (empty) bounds, not far above.
    EXPECT_FLOAT_EQ(ground->transform()->position().y, 0.0f);
    EXPECT_FLOAT_EQ(ground->transform()->position().x, 1.0f);
    // The model is tilted by 30 degrees, so the plane turns by -30, which eulerAngles reports as
    // 360 - 30 = 330.
    EXPECT_NEAR(ground->transform()->eulerAngles().x, 330.0f, 1e-2f);
    EXPECT_NEAR(ground->transform()->localScale().x, view->CameraData->focusPointDistance * 3.0f, 1e-4f);
    auto* renderer = ground->GetComponent<Engine::MeshRenderer>();
    EXPECT_EQ(renderer->sharedMaterial()->GetColor("_Color"), configuration->GroundPlaneColor);
    EXPECT_EQ(groundMaterial->GetColor("_Color"), Engine::Color::white());  // the template's stays

    // Cleanup has to drop the plane and also bring back the camera values held before
    // SetEnvironment, not some default.
    manager->Cleanup();
    EXPECT_EQ(manager->CurrentGroundPlane(), nullptr);
    EXPECT_EQ(camera->clearFlags, Engine::CameraClearFlags::Skybox);
    EXPECT_EQ(camera->backgroundColor, (Engine::Color{0.1f, 0.2f, 0.3f, 1.0f}));
}

TEST_F(ModelEnvironmentManagerTest, OnlyTheBackgroundChangesWithoutTemplatesAndAnUprightModelKeepsAFlatPlane)
{
    // This configuration names no templates and leaves the ground plane off, so the clear mode is
    // all that can change.
    auto background = std::make_shared<ModelEnvironmentConfiguration>();
    background->SpecialBackgroundClearMode = VEXO::ModelSDK::KRPSpecialClearMode::Material;
    auto view = View(90.0f);
    manager->SetEnvironment(krp, background, *view);
    EXPECT_EQ(manager->CurrentEnvironment(), nullptr);
    EXPECT_EQ(manager->CurrentGroundPlane(), nullptr);
    EXPECT_EQ(krp->SpecialClearMode, VEXO::ModelSDK::KRPSpecialClearMode::Material);
    EXPECT_EQ(camera->clearFlags, Engine::CameraClearFlags::Skybox);  // unchanged for a special clear
    // Afterwards the special clear mode has to be None again, or the second half would start from
    // the first half's state.
    manager->Cleanup();
    EXPECT_EQ(krp->SpecialClearMode, VEXO::ModelSDK::KRPSpecialClearMode::None);

    auto ground = std::make_shared<ModelEnvironmentConfiguration>();
    ground->UseGroundPlane = true;
    ground->GroundPlaneTemplet = "ModelEnvironments/GroundPlane";
    manager->SetEnvironment(krp, ground, *view);
    ASSERT_NE(manager->CurrentGroundPlane(), nullptr);
    // A dot product near 1 means nearly equal rotations: 0.9999 allows about 1.6 degrees. A plane
    // that undid the view's 90 degree tilt would give only cos 45, about 0.71.
    EXPECT_GT(Engine::Quaternion::Dot(manager->CurrentGroundPlane()->transform()->rotation(), Engine::Quaternion::identity),
              0.9999f);
    manager->SetEnvironment(nullptr, ground, *view);  // no camera: cleaned up, nothing applied
    EXPECT_EQ(manager->CurrentGroundPlane(), nullptr);
}

// The view's model transformation is given in the model's frame, which the scene sees mirrored
// (the step camera turns by its engine-frame rotation). The plane tilts against the tilt the
// model is shown with, so under the turned camera it looks level: the shown tilt times the
// plane's rotation keeps the up axis up, for a tilt about either axis.
TEST_F(ModelEnvironmentManagerTest, TheGroundPlaneCancelsTheShownTiltAboutEitherAxis)
{
    auto ground = std::make_shared<ModelEnvironmentConfiguration>();
    ground->UseGroundPlane = true;
    ground->GroundPlaneTemplet = "ModelEnvironments/GroundPlane";
    struct Row
    {
        float x, z;
    };
    // 320 degrees stands for a tilt of -40, which covers the negative direction; the last row
    // combines both axes.
    for (const Row row : {Row{30.0f, 0.0f}, Row{0.0f, 30.0f}, Row{0.0f, 320.0f}, Row{20.0f, 40.0f}})
    {
        // View can tilt about x only, so just its camera data is kept and the view is rebuilt with
        // the row's own rotation.
        auto view = View(0.0f);
        const Engine::Quaternion modelFrame = Engine::Quaternion::Euler(row.x, 0, row.z);
        VEXO::QUIBLib::Transformation t;
        t.Rotation.Value = {modelFrame.x, modelFrame.y, modelFrame.z, modelFrame.w};
        view = std::make_unique<ZORVPlatform::DataModels::CustomViewInfo>(
            nullptr, nullptr, nullptr, nullptr, view->CameraData, nullptr, nullptr, t);
        // There is no Cleanup between rows: from the second row on, the call meets the previous
        // row's plane and has to replace its rotation.
        manager->SetEnvironment(krp, ground, *view);
        ASSERT_NE(manager->CurrentGroundPlane(), nullptr);
        // PluvoValue gives the rotation as the scene shows it. Testing against the raw modelFrame
        // values would ignore the mirroring.
        const auto shownValue = t.Rotation.PluvoValue();
        const Engine::Quaternion shown{shownValue.X, shownValue.Y, shownValue.Z, shownValue.W};
        // The plane's rotation is applied first and the shown tilt second. A result of (0, 1, 0)
        // means that the two cancel. For the row 20/40 the tilt alone leaves up.y at cos 20 * cos
        // 40, about 0.72, so the check below asks for more than about 0.92.
        const Engine::Vector3 up =
            shown * (manager->CurrentGroundPlane()->transform()->rotation() * Engine::Vector3::up);
        if (row.x == 0.0f || row.z == 0.0f)
        {
            // One axis: the plane undoes the tilt exactly.
            EXPECT_NEAR(up.x, 0.0f, 1e-4f) << row.x << " " << row.z;
            EXPECT_NEAR(up.y, 1.0f, 1e-4f) << row.x << " " << row.z;
            EXPECT_NEAR(up.z, 0.0f, 1e-4f) << row.x << " " << row.z;
        }
        else
        {
            // Two axes: undone one axis at a time, so not exactly level, but far less tilted
            // than the model is shown.
            EXPECT_GT(up.y, (shown * Engine::Vector3::up).y + 0.2f) << row.x << " " << row.z;
        }
    }
    manager->Cleanup();
}
