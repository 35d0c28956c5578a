// The end-of-page camera, the main camera's shadow plane and clip plane, the projection hook, the
// camera debug tools with their fitting boxes, and the scene templates.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/render/RenderPipeline.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Transform.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "modelsdk/Rendering/RenderingLayer.h"
#include "platform/directing/Rendering/ClientCameraSettings.h"
#include "platform/directing/Rendering/FittingController.h"
#include "platform/directing/Rendering/PlatformCameraDebugTools.h"
#include "platform/directing/Rendering/PlatformEOPCamera.h"
#include "platform/directing/Rendering/PlatformMainCamera.h"
#include "platform/directing/Rendering/PlatformShaders.h"
#include "platform/directing/Rendering/SceneTemplates.h"
#include "platform/directing/Rendering/TransformConversions.h"
#include "platform/directing/Rendering/VisibilityManager.h"
#include "platform/loading/Quality/QualityManager.h"
#include "testing/ModelSdkLogCapture.h"
#include "testing/SceneFixture.h"

using namespace ZORVPlatform::Rendering;
using ZORVPlatform::Directing::Timeline::Fitting;
using ZORVPlatform::Directing::Timeline::FittingType;
using ZORVPlatform::Directing::Timeline::StepCameraData;
using VEXO::ModelSDK::KRPCameraType;
using VEXO::ModelSDK::RenderConstants;

namespace
{
/// Records the cameras it is asked to render and the texture each was rendering into.
class RecordingPipeline : public Engine::IRenderPipeline
{
public:
    // The pointers are plain copies taken while Render runs, so they stay useful only as long as
    // the test keeps the camera and the texture. Reading the target during the call shows what the
    // camera was drawing into at that moment, whatever happens to the camera afterwards.
    struct Call
    {
        Engine::Camera* camera;
        Engine::RenderTexture* target;
        KRPCameraType type;
    };
    std::vector<Call> calls;
    void Render(Engine::ScriptableRenderContext&, std::span<Engine::Camera* const> cameras) override
    {
        for (Engine::Camera* camera : cameras)
        {
            // A camera without a KRPCamera component is recorded as MainSceneCameraDP, which is
            // also the type a new PlatformEOPCamera reports. The two EOP types in the log can
            // therefore only have come from a component whose type had been switched before the
            // pipeline ran.
            auto* krp = camera->gameObject()->GetComponent<VEXO::ModelSDK::KRPCamera>();
            calls.push_back({camera, camera->targetTexture.get(), krp != nullptr ? krp->CameraType : KRPCameraType::MainSceneCameraDP});
        }
    }
};

// The pipeline, the projection hooks, the depth buffer flag, the visibility manager and the
// templates are static state shared by the whole process. The fixture sets up or clears them
// around each test, so that a test may change them freely and still not depend on the order in
// which tests run.
class StepCameraToolsTest : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        VisibilityManager::ResetForTests();
        // Several tests load templates by path, and the debug tools build their boxes during a
        // test, so the templates are registered before any test body starts.
        SceneTemplates::Register();
    }
    void TearDown() override
    {
        // The static state goes back to its defaults before the base fixture is torn down. The
        // hooks and the update handler set by the projection test capture local variables of that
        // test by reference, so they must not outlive it: a later call would write to variables
        // that no longer exist.
        Engine::RenderPipelineManager::Reset();
        ClientCameraSettings::Reset();
        Engine::SystemInfo::usesReversedZBuffer = false;
        SceneFixture::TearDown();
    }
    // Gives the screen size that the expected projection and padding values are worked out from.
    // It asks the quality manager if there is one and otherwise falls back to 1920 by 1080, so the
    // tests hold for either case instead of fixing one resolution.
    static std::pair<float, float> BaseScreen()
    {
        if (auto quality = QualityManager::Instance())
        {
            const auto size = quality->GetBaseScreenSize();
            return {static_cast<float>(size.first), static_cast<float>(size.second)};
        }
        return {1920.0f, 1080.0f};
    }
};
}  // namespace

TEST_F(StepCameraToolsTest, TheEndOfPageCameraRendersOnDemandOnItsOwnLayers)
{
    auto pipeline = std::make_shared<RecordingPipeline>();
    Engine::RenderPipelineManager::SetCurrentPipeline(pipeline);
    auto* object = Engine::GameObject::Create("EopCamera");
    auto* camera = object->AddComponent<Engine::Camera>();
    auto* eop = object->AddComponent<PlatformEOPCamera>();

    EXPECT_TRUE(eop->MoveVertexForTransparentBlend());
    EXPECT_FALSE(eop->UsePerspectiveTransparencyFactor());
    EXPECT_FALSE(eop->SupportsResolutionReduction());
    EXPECT_TRUE(eop->ShouldRenderTransparent());  // until the first picture says otherwise
    const VEXO::ModelSDK::PipelineSettings settings;
    const int mask = static_cast<int>(RenderConstants::EOP_OPAQUE_LAYER().Bit() | RenderConstants::EOP_TRANSPARENT_LAYER().Bit());
    // Two empty layers would also give equal masks below, so the mask is first shown to hold at
    // least one bit.
    EXPECT_NE(mask, 0);
    // A default pass and an arbitrary other value give the same mask: the override does not depend
    // on the render pass.
    for (auto pass : {VEXO::ModelSDK::RenderPassType{}, static_cast<VEXO::ModelSDK::RenderPassType>(3)})
        EXPECT_EQ(eop->GetLayerMaskOverride(settings, pass), mask);

    // Blends with the clear colour until the first picture, and again after a reset.
    EXPECT_TRUE(eop->ShouldBlendWithClearColor());
    auto opaqueTarget = std::make_shared<Engine::RenderTexture>(64, 32);
    // The second argument selects the transparent picture. With false the camera takes the type
    // EOPCameraSimple, with true EOPCamera, and ShouldRenderTransparent follows the same choice.
    // The type has to be set before rendering starts, because the pipeline reads it during the
    // call.
    eop->ImmediateRender(opaqueTarget, false);
    ASSERT_EQ(pipeline->calls.size(), 1u);
    EXPECT_EQ(pipeline->calls[0].camera, camera);
    EXPECT_EQ(pipeline->calls[0].target, opaqueTarget.get());
    EXPECT_EQ(pipeline->calls[0].type, KRPCameraType::EOPCameraSimple);
    EXPECT_FALSE(eop->ShouldRenderTransparent());
    EXPECT_FALSE(eop->ShouldBlendWithClearColor());

    auto transparentTarget = std::make_shared<Engine::RenderTexture>(64, 32);
    eop->ImmediateRender(transparentTarget, true);
    ASSERT_EQ(pipeline->calls.size(), 2u);
    EXPECT_EQ(pipeline->calls[1].type, KRPCameraType::EOPCamera);
    EXPECT_EQ(pipeline->calls[1].target, transparentTarget.get());
    EXPECT_TRUE(eop->ShouldRenderTransparent());
    EXPECT_FALSE(eop->ShouldBlendWithClearColor());
    // Only the blending goes back to its starting state here; the next picture would end it again,
    // as the first one did.
    eop->ResetBackground();
    EXPECT_TRUE(eop->ShouldBlendWithClearColor());

    // Without an engine camera nothing is rendered and nothing changes.
    auto* bare = Engine::GameObject::Create("Bare")->AddComponent<PlatformEOPCamera>();
    // The call must leave before it changes any state: the type is still the default and the
    // blending still waits for a first picture, just as if the call had not been made.
    bare->ImmediateRender(opaqueTarget, false);
    EXPECT_EQ(pipeline->calls.size(), 2u);
    EXPECT_TRUE(bare->ShouldBlendWithClearColor());
    EXPECT_EQ(bare->CameraType, KRPCameraType::MainSceneCameraDP);
}

TEST_F(StepCameraToolsTest, TheShadowPlaneLivesWhileTheMainCameraIsEnabledAndStaysInactive)
{
    auto* object = Engine::GameObject::Create("MainCamera");
    auto* camera = object->AddComponent<Engine::Camera>();
    camera->nearClipPlane = 0.3f;
    auto* main = object->AddComponent<PlatformMainCamera>();
    // The plane exists as soon as AddComponent returns, with no frame in between, so enabling the
    // component creates it at once.
    Engine::GameObject* plane = main->ShadowPlane();
    ASSERT_NE(plane, nullptr);
    EXPECT_FALSE(plane->activeSelf());
    // The plane is a root object and not a child of the camera. Destroying or disabling the camera
    // object's component does not remove it by itself, so the component has to destroy it
    // explicitly, which the rest of this test checks.
    EXPECT_EQ(plane->transform()->parent(), nullptr);
    // GetMask() is compared with the object's layer here, while camera masks are put together from
    // Bit(). The two are not interchangeable.
    EXPECT_EQ(plane->layer, RenderConstants::OPAQUE_LAYER().GetMask());
    EXPECT_EQ(plane->transform()->position(), Engine::Vector3::zero);
    EXPECT_FLOAT_EQ(camera->nearClipPlane, PlatformMainCamera::MinNearClipPlane);

    // Whatever switches it on, the next frame puts it out again.
    plane->SetActive(true);
    Frame();
    EXPECT_FALSE(plane->activeSelf());

    // Disabling destroys it; enabling again makes a new one.
    const Engine::Ref<Engine::GameObject> first(plane);
    main->SetEnabled(false);
    // The Ref can still be asked after the object is gone, which the raw pointer cannot. The frame
    // lets the destruction take effect before the question is put.
    Frame();
    EXPECT_EQ(main->ShadowPlane(), nullptr);
    EXPECT_FALSE(first.IsAlive());
    main->SetEnabled(true);
    Frame();
    ASSERT_NE(main->ShadowPlane(), nullptr);
    const Engine::Ref<Engine::GameObject> second(main->ShadowPlane());

    // Destroying the camera takes its plane along.
    Engine::Destroy(main);
    // Only the component was destroyed, not its game object, so the plane's removal comes from the
    // component's own clean-up.
    Frame();
    EXPECT_FALSE(second.IsAlive());
}

TEST_F(StepCameraToolsTest, TheNearClipPlaneIsRaisedOnlyWithAForwardDepthBuffer)
{
    struct Row
    {
        float nearClip;
        bool reversed;
        float expected;
    };
    // With a forward depth buffer the near plane becomes the larger of its value and the minimum:
    // 0.3 is raised to 0.8, while 2.0 is already above it and stays. With a reversed buffer 0.3 is
    // left alone.
    for (const Row& row : std::vector<Row>{{0.3f, false, 0.8f}, {2.0f, false, 2.0f}, {0.3f, true, 0.3f}})
    {
        // The flag must be set before the component is added, since the near plane is adjusted
        // during AddComponent and is read below without a frame in between.
        Engine::SystemInfo::usesReversedZBuffer = row.reversed;
        auto* object = Engine::GameObject::Create("MainCamera");
        auto* camera = object->AddComponent<Engine::Camera>();
        camera->nearClipPlane = row.nearClip;
        object->AddComponent<PlatformMainCamera>();
        EXPECT_FLOAT_EQ(camera->nearClipPlane, row.expected) << row.nearClip << " reversed " << row.reversed;
    }
}

TEST_F(StepCameraToolsTest, TheProjectionHookAnswersTheIdentityUntilReplaced)
{
    // A perspective matrix differs from the identity, so a hook that merely passed its input
    // through would be noticed.
    const Engine::Matrix4x4 current = Engine::Matrix4x4::Perspective(40, 1.5f, 0.3f, 100);
    EXPECT_EQ(ClientCameraSettings::CalculateProjectionMatrix(current, true, 5, 40, false), Engine::Matrix4x4::identity);
    EXPECT_EQ(ClientCameraSettings::CalculateProjectionMatrix(current, false, 5, 40, true), Engine::Matrix4x4::identity);

    std::vector<std::string> calls;
    // The accessor returns a reference to the stored hook, so assigning to it replaces the hook.
    // This one hands back its input, which shows that the current matrix reaches it unchanged.
    ClientCameraSettings::OrthographicProjectionMatrix() = [&](const Engine::Matrix4x4& m, float size, bool adjustment)
    {
        calls.push_back("ortho " + std::to_string(static_cast<int>(size)) + (adjustment ? " adjust" : ""));
        return m;
    };
    ClientCameraSettings::PerspectiveProjectionMatrix() = [&](const Engine::Matrix4x4&, float fov)
    {
        calls.push_back("perspective " + std::to_string(static_cast<int>(fov)));
        return ClientCameraSettings::DefaultPerspectiveProjectionMatrix(fov);
    };
    // The flag after the matrix chooses the hook: true calls the orthographic one with size 5 and
    // the adjustment flag, false the perspective one with field of view 40. The perspective hook
    // receives neither the size nor the adjustment.
    EXPECT_EQ(ClientCameraSettings::CalculateProjectionMatrix(current, true, 5, 40, true), current);
    const auto [w, h] = BaseScreen();
    // The default perspective matrix takes its aspect from the base screen, for example 1920 /
    // 1080 = 1.78, and not from the 1.5 of the matrix passed in. Its clip planes are fixed at 0.1
    // and 1000.
    EXPECT_EQ(ClientCameraSettings::CalculateProjectionMatrix(current, false, 5, 40, false),
              Engine::Matrix4x4::Perspective(40, w / h, 0.1f, 1000));
    // One entry for each call, in order, also proves that the unchosen hook is not run.
    EXPECT_EQ(calls, (std::vector<std::string>{"ortho 5 adjust", "perspective 40"}));

    EXPECT_EQ(ClientCameraSettings::DefaultOrthographicProjectionMatrix(), Engine::Matrix4x4::Ortho(-1, 1, -1, 1, -0.3f, 1000));

    int raised = 0;
    ClientCameraSettings::UpdateView();  // no handler: nothing happens
    ClientCameraSettings::OnUpdateViewRequested().Add([&] { ++raised; });
    ClientCameraSettings::UpdateView();
    EXPECT_EQ(raised, 1);
}

TEST_F(StepCameraToolsTest, AFittingControllerDrawsTheBoxAroundItsCentre)
{
    const Engine::GameObject* templet = Engine::Resources::LoadTemplate(SceneTemplates::FittingBox);
    ASSERT_NE(templet, nullptr);
    Engine::GameObject* box = Engine::Instantiate(templet);
    auto* controller = box->GetComponent<FittingController>();
    ASSERT_NE(controller, nullptr);
    // A box has four parallel edges along each of three axes, hence twelve.
    ASSERT_EQ(controller->edges.size(), 12u);
    ASSERT_NE(controller->actualMaterial, nullptr);  // made when enabled
    EXPECT_EQ(controller->actualMaterial->name, "FittingMaterial");
    EXPECT_EQ(controller->actualMaterial->GetColor("_Color"), (Engine::Color{1, 0, 0, 1}));
    // The copy points into itself, not into the template.
    EXPECT_EQ(controller->center->gameObject()->transform()->parent(), box->transform());
    // All edges share the controller's one material, so a single colour change in SetFitting
    // recolours the whole box.
    for (const auto& edge : controller->edges)
        EXPECT_EQ(edge.t->gameObject()->GetComponent<Engine::MeshRenderer>()->sharedMaterial(), controller->actualMaterial);

    // Corners given high first: the centre and the size do not care.
    const Fitting fitting({2, 4, 6}, {0, 0, 0});
    controller->SetFitting(fitting, {0, 1, 0, 1});
    // The centre is the middle of the two corners, (2 + 0) / 2 = 1 and likewise 2 and 3. The
    // corner markers are not sorted: minPoint takes the first corner as given, even though it is
    // the higher one here.
    EXPECT_EQ(controller->center->position(), (Engine::Vector3{1, 2, 3}));
    EXPECT_EQ(controller->minPoint->position(), (Engine::Vector3{2, 4, 6}));
    EXPECT_EQ(controller->maxPoint->position(), (Engine::Vector3{0, 0, 0}));
    EXPECT_FLOAT_EQ(controller->minPoint->localScale().x, 0.2f);
    EXPECT_EQ(controller->actualMaterial->GetColor("_Color"), (Engine::Color{0, 1, 0, 1}));

    // Every edge is as long as the box along its axis, and lies on the box's surface.
    int alongX = 0, alongY = 0, alongZ = 0;
    for (const auto& edge : controller->edges)
    {
        const Engine::Vector3 s = edge.t->localScale();
        EXPECT_FLOAT_EQ(s.x, 0.1f);
        // An edge is two units long at a y scale of 1, so the scale holds half the length: 1, 2
        // and 3 for sides of 2, 4 and 6. The three sides differ so that the length alone tells
        // which axis an edge follows, and these small whole numbers can be compared exactly.
        const float length = 2.0f * s.y;
        alongX += length == 2.0f ? 1 : 0;
        alongY += length == 4.0f ? 1 : 0;
        alongZ += length == 6.0f ? 1 : 0;
        // Seen from the centre the faces lie at 1, 2 and 3 along x, y and z. The middle of an edge
        // touches exactly two of them: an edge along x sits at (0, ±2, ±3). A count of one would
        // be inside a face, three would be a corner.
        const Engine::Vector3 p = edge.t->position() - Engine::Vector3{1, 2, 3};
        const int onFaces = (std::fabs(std::fabs(p.x) - 1) < 1e-5f) + (std::fabs(std::fabs(p.y) - 2) < 1e-5f) +
                            (std::fabs(std::fabs(p.z) - 3) < 1e-5f);
        EXPECT_EQ(onFaces, 2) << edge.t->gameObject()->name;
    }
    EXPECT_EQ(alongX, 4);
    EXPECT_EQ(alongY, 4);
    EXPECT_EQ(alongZ, 4);
    const int opaque = RenderConstants::OPAQUE_LAYER().GetMask();
    for (auto* renderer : box->GetComponentsInChildren<Engine::Renderer>(true))
        EXPECT_EQ(renderer->gameObject()->layer, opaque);
}

TEST_F(StepCameraToolsTest, DebugToolsDrawOneBoxPerFittingTypeInItsColour)
{
    auto* object = Engine::GameObject::Create("StepCamera");
    object->AddComponent<Engine::Camera>();
    auto* main = object->AddComponent<PlatformMainCamera>();
    auto* tools = object->AddComponent<PlatformCameraDebugTools>();
    ASSERT_NE(tools->GetDebugVisualizationMaterial(), nullptr);
    EXPECT_EQ(tools->GetDebugVisualizationMaterial()->shader()->name, "Hidden/KRP/StepCameraArea");
    // Actual is left out on purpose of the table's check: it has no entry and gets the fallback
    // colour, magenta, in the rows below.
    tools->_debugColors = {{FittingType::InBricks, {0, 1, 0, 1}}, {FittingType::Range, {0, 0, 1, 1}}};

    StepCameraData data;
    data.inbricksFitting = std::make_shared<Fitting>(Engine::Vector3{0, 0, 0}, Engine::Vector3{1, 1, 1});
    data.rangeFitting = std::make_shared<Fitting>(Engine::Vector3{0, 0, 0}, Engine::Vector3{2, 2, 2});
    // Actual and Range share one Fitting object, yet each type still gets a box of its own.
    data.actualFitting = data.rangeFitting;

    // The camera hands its data on only while it shows debug visualization.
    main->ProcessFittings(data);
    EXPECT_EQ(tools->FittingBox(FittingType::InBricks), nullptr);
    // The padding switch also sets the debug flag on the main camera beside it, and that flag is
    // what lets ProcessFittings pass the data on to the tools.
    tools->SetPaddingVisualizationEnabled(true);
    EXPECT_TRUE(main->IsDebugVisualizationEnabled);
    main->ProcessFittings(data);
    // Types whose fitting is null in the data get no box at all, rather than an empty or hidden
    // one.
    for (FittingType missing : {FittingType::Visible, FittingType::Custom, FittingType::SubBuilds})
        EXPECT_EQ(tools->FittingBox(missing), nullptr);
    struct Row
    {
        FittingType type;
        Engine::Color color;
    };
    for (const Row& row : std::vector<Row>{{FittingType::InBricks, {0, 1, 0, 1}}, {FittingType::Range, {0, 0, 1, 1}},
                                           {FittingType::Actual, {1, 0, 1, 1}}})
    {
        Engine::GameObject* box = tools->FittingBox(row.type);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetComponent<FittingController>()->actualMaterial->GetColor("_Color"), row.color);
        EXPECT_FALSE(box->activeSelf());  // fittings are not shown
    }

    // Shown, the filter decides; a new box follows the switch alone.
    tools->FittingTypeVisualizationFilter = static_cast<int>(FittingType::Actual) | static_cast<int>(FittingType::Range);
    tools->SetFittingVisualizationEnabled(true);
    EXPECT_FALSE(tools->FittingBox(FittingType::InBricks)->activeSelf());
    EXPECT_TRUE(tools->FittingBox(FittingType::Range)->activeSelf());
    EXPECT_TRUE(tools->FittingBox(FittingType::Actual)->activeSelf());
    const Engine::Ref<Engine::GameObject> old(tools->FittingBox(FittingType::InBricks));
    // Setting a fitting again replaces the box instead of moving the old one. The new InBricks box
    // is active although the filter leaves that type out, since the filter was applied to the
    // boxes present when the switch was thrown.
    tools->SetFitting(FittingType::InBricks, data.inbricksFitting);
    EXPECT_TRUE(tools->FittingBox(FittingType::InBricks)->activeSelf());
    tools->SetFitting(FittingType::Range, nullptr);
    // A null fitting removes the box, and the lookup answers null at once, before the next frame.
    EXPECT_EQ(tools->FittingBox(FittingType::Range), nullptr);
    Frame();
    EXPECT_FALSE(old.IsAlive());

    const Engine::Ref<Engine::GameObject> actual(tools->FittingBox(FittingType::Actual));
    Engine::Destroy(tools);
    Frame();
    // The boxes belong to the tools component and go with it, even though the camera object itself
    // lives on.
    EXPECT_FALSE(actual.IsAlive());

    // Without a KRP camera the padding switch has nothing to switch.
    auto* lone = Engine::GameObject::Create("Lone")->AddComponent<PlatformCameraDebugTools>();
    lone->SetPaddingVisualizationEnabled(true);
    // The flag is kept even where there is no camera to pass it to, and the call does not fail.
    EXPECT_TRUE(lone->PaddingVisualizationEnabled);
}

TEST_F(StepCameraToolsTest, ThePaddingOverlayRectanglesAreInViewportSpace)
{
    auto* object = Engine::GameObject::Create("StepCamera");
    auto* camera = object->AddComponent<Engine::Camera>();
    camera->orthographic = true;
    // Half the visible height is 5, so the view is 10 high and, with an aspect of 2, 20 wide. The
    // expected rectangle of the fitting follows from these numbers.
    camera->orthographicSize = 5;
    camera->SetAspect(2);
    auto* tools = object->AddComponent<PlatformCameraDebugTools>();
    // The reference is taken once and used to the end, so the setup has to write into this same
    // material rather than make a new one.
    auto& material = *tools->GetDebugVisualizationMaterial();

    tools->SetupPaddingVisualizationData();  // no data yet: nothing is written
    EXPECT_FALSE(material.HasProperty("_Rect1"));

    const auto [w, h] = BaseScreen();
    StepCameraData data;
    data.actualFitting = std::make_shared<Fitting>(Engine::Vector3{5, 2.5f, 10}, Engine::Vector3{-5, -2.5f, 10});
    // Paddings are given in pixels of the base screen. Writing them as fractions of its size makes
    // the expected viewport values independent of the actual resolution.
    data.padding = {0.1f * w, 0.1f * h, 0.2f * w, 0.2f * h};
    data.paddingExtra = {0.05f * w, 0.05f * h, 0, 0.1f * h};
    tools->SetCameraData(data);
    tools->SetupPaddingVisualizationData();
    auto near = [](const Engine::Vector4& a, const Engine::Vector4& b)
    { return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f && std::fabs(a.w - b.w) < 1e-4f; };
    // The camera stands at the origin, so x = ±5 in a width of 20 maps to 0.5 ± 0.25, and y = ±2.5
    // in a height of 10 to the same. The result is stored as lower corner, then upper corner,
    // although the fitting was given with its high corner first.
    EXPECT_TRUE(near(material.GetVector("_Rect1"), {0.25f, 0.25f, 0.75f, 0.75f}));
    // The first two paddings are measured from the lower edges, the last two from the upper ones:
    // 0.1 and 0.1, then 1 - 0.2 = 0.8 twice.
    EXPECT_TRUE(near(material.GetVector("_Rect2"), {0.1f, 0.1f, 0.8f, 0.8f}));
    // The extra padding is added on top of the normal one: 0.1 + 0.05 = 0.15 below, 1 - 0.2 - 0 =
    // 0.8 and 1 - 0.2 - 0.1 = 0.7 above.
    EXPECT_TRUE(near(material.GetVector("_Rect3"), {0.15f, 0.15f, 0.8f, 0.7f}));
    EXPECT_EQ(material.GetColor("_Color1"), (Engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(material.GetColor("_Color2"), (Engine::Color{0, 0, 1, 1}));
    EXPECT_EQ(material.GetColor("_Color3"), (Engine::Color{0, 1, 1, 1}));
}

TEST_F(StepCameraToolsTest, TheEnvironmentTemplatesCarryTheShadersTheManagerWrites)
{
    struct Row
    {
        const char* path;
        const char* shader;
    };
    for (const Row& row : std::vector<Row>{{SceneTemplates::GroundPlane, PlatformShaders::GroundPlane},
                                           {SceneTemplates::Environment, PlatformShaders::ModelEnvironment},
                                           {SceneTemplates::ShadowPlane, PlatformShaders::GroundPlane}})
    {
        // The template is examined directly, without making an instance, so the shader and mesh
        // must already be in place on the template itself.
        const Engine::GameObject* templet = Engine::Resources::LoadTemplate(row.path);
        ASSERT_NE(templet, nullptr) << row.path;
        auto* renderer = templet->GetComponent<Engine::MeshRenderer>();
        ASSERT_NE(renderer, nullptr) << row.path;
        EXPECT_EQ(renderer->sharedMaterial()->shader()->name, row.shader) << row.path;
        auto* filter = templet->GetComponent<Engine::MeshFilter>();
        ASSERT_NE(filter, nullptr);
        ASSERT_NE(filter->sharedMesh, nullptr);
        EXPECT_GT(filter->sharedMesh->vertexCount(), 0);
    }
    // The ground faces up, the environment sphere inwards.
    const auto quad = SceneTemplates::CreateQuadMesh();
    // A height of zero means that the quad lies flat in the xz plane, one unit on each side.
    EXPECT_EQ(quad->bounds().size(), (Engine::Vector3{1, 0, 1}));
    const auto sphere = SceneTemplates::CreateInsideSphereMesh(4, 8);
    // A vertex at distance 1 with a unit normal pointing back at the centre gives -1; a normal
    // pointing outwards would give +1.
    for (size_t i = 0; i < sphere->vertices().size(); ++i)
        EXPECT_NEAR(Engine::Vector3::Dot(sphere->vertices()[i], sphere->normals()[i]), -1.0f, 1e-5f);
}

TEST_F(StepCameraToolsTest, TheTransformConversionComponentsLogBothNotations)
{
    ZorvTesting::ModelSdkLogCapture log;
    auto* object = Engine::GameObject::Create("Converter");
    auto* toScene = object->AddComponent<KordlToPluvo>();
    // Nine numbers for the rotation come first, then three for the position. The conversion
    // mirrors x, so 2, 3, 4 is logged as -2, 3, 4, and the identity rotation stays the identity
    // quaternion.
    toScene->damatrix = "1,0,0,0,1,0,0,0,1,2,3,4";
    Frame();  // Start runs before the first update
    EXPECT_EQ(log.Messages(VEXO::ModelSDK::Logging::LogLevel::Debug, "ModelSDK.Utils"),
              (std::vector<std::string>{"(-2.000000, 3.000000, 4.000000)", "(0.000000, 0.000000, 0.000000, 1.000000)"}));

    // Too few numbers, or a piece that is no number: the tool's own error, nothing thrown.
    for (const char* text : {"1,0,0", "1,0,0,0,abc,0,0,0,1,2,3,4"})
    {
        SCOPED_TRACE(text);
        // Clearing the log lets the count below cover this round alone. The converters from
        // earlier rounds still exist but add nothing, because Start runs once for each component.
        log.Clear();
        auto* broken = Engine::GameObject::Create("Broken")->AddComponent<KordlToPluvo>();
        broken->damatrix = text;
        EXPECT_NO_THROW(Frame());
        const auto errors = log.Messages(VEXO::ModelSDK::Logging::LogLevel::Error, "ModelSDK.Utils");
        ASSERT_EQ(errors.size(), 1u);
        // A search that may only match at position 0 tests for the prefix. The message must also
        // quote the text it could not read.
        EXPECT_EQ(errors[0].rfind("KordlToPluvo: ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(text), std::string::npos) << errors[0];
    }

    // Enabled: the target's pose (its own transform without one) in model-file notation.
    log.Clear();
    auto* target = Engine::GameObject::Create("Target");
    target->transform()->SetPosition({1, 2, 3});
    auto* holder = Engine::GameObject::Create("Holder");
    // The holder is inactive while the component is added, so that enabling happens after the
    // target is set. On an active object the component would be enabled inside AddComponent and
    // would read its own transform.
    holder->SetActive(false);
    auto* toModel = holder->AddComponent<PluvoToKordl>();
    toModel->target = target->transform();
    holder->SetActive(true);
    // Position() keeps the scene's coordinates; only the logged string has x mirrored, from 1 to
    // -1.
    EXPECT_EQ(toModel->Position(), (Engine::Vector3{1, 2, 3}));
    EXPECT_EQ(log.Messages(VEXO::ModelSDK::Logging::LogLevel::Debug, "ModelSDK.Utils"),
              (std::vector<std::string>{"1, 0, 0, 0, 1, 0, 0, 0, 1, -1, 2, 3"}));
    // The argument shifts the mirrored x: -1 + 5 = 4. The rotation, y and z are the same as in the
    // logged string.
    EXPECT_EQ(toModel->GetBoneTransformationString(5), "1, 0, 0, 0, 1, 0, 0, 0, 1, 4, 2, 3");
}

// The target is another object's transform, which may be destroyed before the component is enabled
// again: it then reads its own transform, as without a target, instead of a freed one (whose
// memory an object made meanwhile may hold).
TEST_F(StepCameraToolsTest, ATransformConverterWhoseTargetIsGoneReadsItsOwnTransform)
{
    auto* target = Engine::GameObject::Create("Target");
    target->transform()->SetPosition({1, 2, 3});
    auto* holder = Engine::GameObject::Create("Holder");
    holder->transform()->SetPosition({7, 8, 9});
    auto* toModel = holder->AddComponent<PluvoToKordl>();
    toModel->target = target->transform();
    holder->SetActive(false);
    // Immediate destruction makes the target disappear before the holder is enabled again, with no
    // frame needed in between.
    Engine::DestroyImmediate(target);
    // The new objects may take over the memory of the old target. Their position differs from both
    // the target's and the holder's, so whichever transform is read can be told from the result.
    for (int i = 0; i < 8; ++i)
        Engine::GameObject::Create("Other")->transform()->SetPosition({-5, -5, -5});
    // Enabling again makes the component read the pose afresh, now without a living target.
    holder->SetActive(true);
    EXPECT_EQ(toModel->Position(), (Engine::Vector3{7, 8, 9}));
}
