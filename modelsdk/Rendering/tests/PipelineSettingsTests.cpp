// The pipeline asset's settings, the camera component's state (bypass, viewport, background
// scale, render mode) and the snapshot render's restore of the camera.
#include <gtest/gtest.h>

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Transform.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/GraphicsResources.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "engine/scene/graphics/Texture2D.h"
#include "modelsdk/AreaRegistration.h"
#include "modelsdk/Rendering/BoundsUtils.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"
#include "modelsdk/Rendering/Pipeline/PipelineQuality.h"
#include "modelsdk/Rendering/Pipeline/PipelineSettings.h"
#include "modelsdk/Rendering/Pipeline/VexoRenderPipelineAsset.h"
#include "testing/AreaRegistration.h"
#include "testing/EngineLogCapture.h"
#include "testing/SceneFixture.h"

ZORV_TEST_REGISTER_AREAS(&Engine::RegisterGraphicsResources, &VEXO::ModelSDK::RegisterModelSdkTypes)

namespace
{
using namespace VEXO::ModelSDK;

// The lookup goes by kind, and the first entry of a kind wins. The second Opaque entry is neither
// used nor merged in, since 0x0F combined with 0xF0 would read 0xFF here.
TEST(PipelineSettings, LayerMaskOfTheFirstEntryOfAKindOrAllLayers)
{
    PipelineSettings settings;
    settings.RenderPassSettings = {{RenderPassType::Opaque, 0x0F}, {RenderPassType::Opaque, 0xF0}, {RenderPassType::Final, 0}};
    EXPECT_EQ(settings.GetLayerMaskOverride(RenderPassType::Opaque), 0x0F);
    // Zero is a real answer, meaning no layers, and has to stay distinct from the -1 that a kind
    // without an entry gets.
    EXPECT_EQ(settings.GetLayerMaskOverride(RenderPassType::Final), 0);
    // As a 32-bit mask, -1 has every bit set, so a kind the settings do not mention is drawn with
    // all layers.
    EXPECT_EQ(settings.GetLayerMaskOverride(RenderPassType::Transparent), -1);
}

TEST(PipelineSettings, ShadersAreFoundInTheFirstCollectionThatHasThemAndAMissingOneLogsEachCall)
{
    auto first = std::make_shared<Engine::Shader>("A");
    // Two shaders share the name B, so a name cannot show which one was found. The test compares
    // pointers for that reason.
    auto inSecond = std::make_shared<Engine::Shader>("B");
    auto shadowedB = std::make_shared<Engine::Shader>("B");
    PipelineSettings settings;
    // B sits in the second and the third collection, so the search order alone decides the result.
    // A is in the first of its collection's two lists, which matters for the compute lookup
    // further down.
    settings.ShaderCollections = {{{first}, {}}, {{inSecond}, {}}, {{shadowedB}, {}}};
    EXPECT_EQ(settings.GetShader("B"), inSecond);
    // Capture begins after the successful lookup of B, so the messages compared at the end come
    // from the three failed lookups.
    ZorvTesting::EngineLogCapture log;
    EXPECT_EQ(settings.GetShader("C"), nullptr);
    EXPECT_EQ(settings.GetShader("C"), nullptr);
    // A exists as an ordinary shader, yet the compute lookup does not fall back to it. It returns
    // null and logs a message of its own.
    EXPECT_EQ(settings.GetComputeShader("A"), nullptr);
    // The whole list is compared, which fixes the order and rules out any further error. The
    // message for C appears twice because a failed lookup is reported on each call and not just on
    // the first.
    EXPECT_EQ(log.Messages(Engine::LogType::Error),
              (std::vector<std::string>{"Shader C could not be found in collections", "Shader C could not be found in collections",
                                        "Compute shader A could not be found in collections"}));
}

TEST(PipelineSettings, TheShippedAssetListsEveryCameraKindWithOpaqueFirstAndFinalLast)
{
    // Search paths are global to the process, so the last step of the test clears them again for
    // the tests that follow.
    Engine::Resources::AddSearchPath(std::filesystem::path(ZORV_SOURCE_DIR) / "resources");
    auto asset = Engine::Resources::LoadDataAsset<VexoRenderPipelineAsset>(VexoRenderPipelineAsset::ResourceName);
    // The settings are read through this pointer on the next line, so a failed load has to end the
    // test here.
    ASSERT_NE(asset, nullptr);
    const PipelineSettings& settings = asset->Settings;
    // The capture starts once the asset is loaded, so what is counted below is what OnValidate
    // reports about the settings and not messages from the load.
    ZorvTesting::EngineLogCapture log;
    settings.OnValidate();
    EXPECT_TRUE(log.Messages(Engine::LogType::Warning).empty());
    EXPECT_TRUE(log.Messages(Engine::LogType::Error).empty());
    for (const auto& list : settings.RenderPassCameraConfigurations)
    {
        // Names the camera kind in every failure of this round, since the checks below are the
        // same for each list.
        SCOPED_TRACE(ToString(list.CameraType));
        // RenderPasses is optional. A list without it must stop the test before the dereference on
        // the next line.
        ASSERT_TRUE(list.RenderPasses.has_value());
        const auto& passes = *list.RenderPasses;
        // The position is used as the end of the range checked below. When Opaque comes first that
        // range is empty and all_of holds, so a list without a shadow pass is accepted as well.
        const auto opaque = std::find(passes.begin(), passes.end(), RenderPassType::Opaque);
        // Without an opaque pass the range below would stretch over the whole list and blame the
        // wrong thing. Passing this check also proves the list is not empty, which back()
        // requires.
        ASSERT_NE(opaque, passes.end());
        // Only the shadow pass, which draws no colour, may come before the opaque pass.
        EXPECT_TRUE(std::all_of(passes.begin(), opaque, [](RenderPassType t) { return t == RenderPassType::Shadows; }));
        EXPECT_EQ(passes.back(), RenderPassType::Final);
    }
    // These two shaders are looked up by name in the asset's own collections, so dropping either
    // from the asset breaks this check.
    EXPECT_NE(settings.GetShader("Hidden/KRP/FinalPass"), nullptr);
    EXPECT_NE(settings.GetShader("Hidden/KRP/Blur"), nullptr);
    Engine::Resources::ClearSearchPaths();
}

TEST(PipelineSettings, TheAssetReadsKindsByNameOrNumberAndRefusesAnUnknownName)
{
    PipelineSettings settings;
    settings.FromJson(Engine::Json::parse(R"({"RenderPassCameraConfigurations": [
        {"CameraType": 3, "RenderPasses": ["Opaque", 13, "Final"]}, {"CameraType": "EOPCamera"}]})"));
    ASSERT_EQ(settings.RenderPassCameraConfigurations.size(), 2u);
    // The number 3 and the name SnapshotCamera stand for the same kind, so an asset may use either
    // spelling.
    EXPECT_EQ(settings.RenderPassCameraConfigurations[0].CameraType, KRPCameraType::SnapshotCamera);
    // Names and numbers may be mixed in one list and keep their order. The number 13 arrives as
    // the enum value 13, in its place between the two names.
    EXPECT_EQ(*settings.RenderPassCameraConfigurations[0].RenderPasses,
              (std::vector<RenderPassType>{RenderPassType::Opaque, static_cast<RenderPassType>(13), RenderPassType::Final}));
    // A missing RenderPasses key leaves the optional empty, which is a different state from a list
    // with no passes in it.
    EXPECT_FALSE(settings.RenderPassCameraConfigurations[1].RenderPasses.has_value());
    // A number can be carried over as an enum value, but a name that matches no kind has no value
    // to carry, so reading it throws.
    EXPECT_THROW(settings.FromJson(Engine::Json::parse(R"({"RenderPassSettings": [{"Type": "Sparkle"}]})")),
                 std::invalid_argument);
}

TEST(PipelineSettings, TheTransparencyModeIsReadByNameOrNumber)
{
    struct Case
    {
        const char* json;
        TransparencyRenderingMode expected;
    };
    const Case cases[] = {
        {R"({"TransparencyRenderingMode": "Simple"})", TransparencyRenderingMode::Simple},
        {R"({"TransparencyRenderingMode": 0})", TransparencyRenderingMode::Simple},
        {R"({"TransparencyRenderingMode": "DepthPeeling"})", TransparencyRenderingMode::DepthPeeling},
        {R"({"TransparencyRenderingMode": 1})", TransparencyRenderingMode::DepthPeeling},
    };
    for (const Case& c : cases)
    {
        PipelineSettings settings;
        // The field starts at the opposite of the expected mode. For an expected Simple it starts
        // at DepthPeeling, so a FromJson that left the field untouched would fail instead of
        // passing on the default.
        settings.TransparencyRenderingMode = c.expected == TransparencyRenderingMode::Simple
                                                 ? TransparencyRenderingMode::DepthPeeling
                                                 : TransparencyRenderingMode::Simple;
        settings.FromJson(Engine::Json::parse(c.json));
        EXPECT_EQ(settings.TransparencyRenderingMode, c.expected) << c.json;
    }
}

TEST(PipelineSettings, AValueOfTheWrongTypeOrOutsideItsKindIsRefusedWithItsFieldsName)
{
    // Each document holds one bad value, and the message is compared in full, so the wording is
    // part of what a change to the reader must keep.
    struct Case
    {
        const char* json;
        const char* message;
    };
    // Three kinds of message are covered. An unknown name is quoted, and "simple" shows that case
    // counts. A value of the wrong type gets the type the field needs, so true is not taken for 1,
    // nor 1 for true. A whole number outside an enum gets the list of allowed values. Nested
    // fields are named by their path, as in ShadowParameters.AtlasSize, where 3000000000 is
    // refused because it passes 2147483647, the largest signed 32-bit value.
    const Case cases[] = {
        {R"({"TransparencyRenderingMode": "simple"})", "Unknown kind \"simple\" in the pipeline asset"},
        {R"({"TransparencyRenderingMode": 5})",
         "\"TransparencyRenderingMode\" of the pipeline asset is 5, not one of 0, 1"},
        {R"({"TransparencyRenderingMode": -1})",
         "\"TransparencyRenderingMode\" of the pipeline asset is -1, not one of 0, 1"},
        {R"({"TransparencyRenderingMode": true})",
         "\"TransparencyRenderingMode\" of the pipeline asset must be a whole number of 32 bits"},
        {R"({"TransparencyRenderingMode": 1.5})",
         "\"TransparencyRenderingMode\" of the pipeline asset must be a whole number of 32 bits"},
        {R"({"DrawSkybox": 1})", "\"DrawSkybox\" of the pipeline asset must be true or false"},
        {R"({"RenderPassSettings": [{"Type": true}]})",
         "\"RenderPassSettings.Type\" of the pipeline asset must be a name or a whole number of 32 bits"},
        {R"({"RenderPassSettings": [{"Type": "Opaque", "LayerMask": true}]})",
         "\"RenderPassSettings.LayerMask\" of the pipeline asset must be a whole number of 32 bits"},
        {R"({"RenderPassSettings": [{"Type": "Opaque", "LayerMask": "-1"}]})",
         "\"RenderPassSettings.LayerMask\" of the pipeline asset must be a whole number of 32 bits"},
        {R"({"RenderPassCameraConfigurations": [{"CameraType": 0.5, "RenderPasses": []}]})",
         "\"RenderPassCameraConfigurations.CameraType\" of the pipeline asset must be a name or a whole "
         "number of 32 bits"},
        {R"({"RenderPassCameraConfigurations": [{"CameraType": 0, "RenderPasses": [false]}]})",
         "\"RenderPassCameraConfigurations.RenderPasses\" of the pipeline asset must be a name or a whole "
         "number of 32 bits"},
        {R"({"GlobalSpecularPower": "2"})", "\"GlobalSpecularPower\" of the pipeline asset must be a number"},
        {R"({"ShadowParameters": {"AtlasSize": "_2048"}})",
         "\"ShadowParameters.AtlasSize\" of the pipeline asset must be a whole number of 32 bits"},
        {R"({"ShadowParameters": {"AtlasSize": 1e12}})",
         "\"ShadowParameters.AtlasSize\" of the pipeline asset must be a whole number of 32 bits"},
        {R"({"ShadowParameters": {"AtlasSize": 3000000000}})",
         "\"ShadowParameters.AtlasSize\" of the pipeline asset must be a whole number of 32 bits"},
        {R"({"ShadowParameters": {"AtlasSize": 7}})",
         "\"ShadowParameters.AtlasSize\" of the pipeline asset is 7, not one of 256, 512, 1024, 2048, 4096"},
        {R"({"ShadowParameters": {"Filter": 9}})",
         "\"ShadowParameters.Filter\" of the pipeline asset is 9, not one of 0, 1, 2, 3"},
        {R"({"ShadowParameters": {"CascadeCount": 2.5}})",
         "\"ShadowParameters.CascadeCount\" of the pipeline asset must be a whole number of 32 bits"},
        {R"({"SSAOParameters": {"Radius": null}})",
         "\"SSAOParameters.Radius\" of the pipeline asset must be a number"},
    };
    for (const Case& c : cases)
    {
        PipelineSettings settings;
        try
        {
            settings.FromJson(Engine::Json::parse(c.json));
            // Reached only when FromJson did not throw, which means the bad value was accepted. An
            // exception of another type is not caught here and fails the test through the
            // framework.
            ADD_FAILURE() << c.json << " was read";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_EQ(std::string(e.what()), c.message) << c.json;
        }
    }
    // A fresh object shows that good values are still read after all the refusals above.
    PipelineSettings settings;
    settings.FromJson(
        Engine::Json::parse(R"({"ShadowParameters": {"AtlasSize": 1024, "Filter": 3, "MaxDistance": 40}})"));
    // The number in the file is the atlas size itself, 1024, whereas the filter is given by its
    // enum value, so 3 reads as PCF7x7.
    EXPECT_EQ(settings.ShadowParameters.AtlasSize, ShadowAtlasSize::_1024);
    EXPECT_EQ(settings.ShadowParameters.Filter, ShadowFilter::PCF7x7);
    // A field that holds a float accepts a whole number in the file, so 40 needs no decimal point.
    EXPECT_EQ(settings.ShadowParameters.MaxDistance, 40.0f);
    // A layer mask of all layers reads the same written signed or unsigned.
    settings.FromJson(Engine::Json::parse(
        R"({"RenderPassSettings": [{"Type": "Opaque", "LayerMask": 4294967295}, {"Type": 2, "LayerMask": -1}]})"));
    // 4294967295 is 0xFFFFFFFF, the same 32 bits as -1, so it fits a layer mask although it is too
    // large for a signed integer. An atlas size gets no such allowance, as the refused 3000000000
    // shows.
    EXPECT_EQ(settings.GetLayerMaskOverride(RenderPassType::Opaque), -1);
    EXPECT_EQ(settings.GetLayerMaskOverride(RenderPassType::Transparent), -1);
}

// Gives each test one object that carries an engine camera and a KRPCamera, and clears the static
// hooks that tests install. The raw pointers are valid for as long as the object lives, so a test
// that destroys the object must not touch them afterwards.
class KRPCameraTest : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        ZorvTesting::SceneFixture::SetUp();
        object = Engine::GameObject::Create("Camera");
        camera = object->AddComponent<Engine::Camera>();
        krp = object->AddComponent<KRPCamera>();
    }
    void TearDown() override
    {
        // The renderer and the quality source are static and outlive the test. Renderer lambdas
        // hold references to a test's local variables, which are gone by now, so a renderer left
        // in place would reach into dead storage when the next snapshot is drawn.
        KRPCamera::SetImmediateRenderer(nullptr);
        PipelineQuality::Set(nullptr);
        ZorvTesting::SceneFixture::TearDown();
    }
    Engine::GameObject* object = nullptr;
    Engine::Camera* camera = nullptr;
    KRPCamera* krp = nullptr;
};

TEST_F(KRPCameraTest, BypassKeepsTheCameraKindAndDefaultUnlitOfTheFirstEntryAndPutsBothBack)
{
    struct Case
    {
        KRPCameraType type;
        bool renderDefaultUnlit;
    };
    // The flag is false for two kinds and true for one, so leaving the bypass has to bring back
    // the saved value and cannot pass by writing a constant.
    for (const Case c : {Case{KRPCameraType::SnapshotCamera, false}, Case{KRPCameraType::EOPCamera, true},
                         Case{KRPCameraType::MainSceneCameraDP, false}})
    {
        SCOPED_TRACE(ToString(c.type));
        krp->CameraType = c.type;
        krp->RenderDefaultUnlit = c.renderDefaultUnlit;
        krp->SetBypassRenderingState(true);
        EXPECT_EQ(krp->CameraType, KRPCameraType::SimpleBypassCamera);
        EXPECT_TRUE(krp->RenderDefaultUnlit);
        // By now the camera holds the bypass values, SimpleBypassCamera and true. If a second
        // entry saved the state again, the next line would put those back and the camera would
        // stay in bypass.
        krp->SetBypassRenderingState(true);
        // One call leaves the bypass however often it was entered, because entries are not
        // counted.
        krp->SetBypassRenderingState(false);
        EXPECT_EQ(krp->CameraType, c.type);
        EXPECT_EQ(krp->RenderDefaultUnlit, c.renderDefaultUnlit);
        // Leaving again without entering changes nothing.
        krp->SetBypassRenderingState(false);
        EXPECT_EQ(krp->CameraType, c.type);
    }
}

TEST_F(KRPCameraTest, ReuseCachesOnlyOnTheFirstFrameAfterTheSwitch)
{
    EXPECT_FALSE(krp->ShouldCacheCurrentResults());
    // Each call of SetRenderMode stands for one frame here. The first frame in Reuse has no stored
    // result yet, so it must cache what it draws.
    krp->SetRenderMode(KRPCameraRenderMode::Reuse);
    EXPECT_TRUE(krp->ShouldCacheCurrentResults());
    // Setting the same mode again is the second frame of Reuse. The results are there by then, so
    // caching stops.
    krp->SetRenderMode(KRPCameraRenderMode::Reuse);
    EXPECT_FALSE(krp->ShouldCacheCurrentResults());
    krp->SetRenderMode(KRPCameraRenderMode::Generate);
    EXPECT_FALSE(krp->ShouldCacheCurrentResults());
}

TEST_F(KRPCameraTest, TransparencyOverrideAndViewportClamp)
{
    krp->ShouldRenderTransparentOverride = TransparentOverride::EnableTransparency;
    EXPECT_TRUE(krp->ShouldRenderTransparent());
    krp->ShouldRenderTransparentOverride = TransparentOverride::NoOverride;
    // With no override the camera decides for itself, and the camera the fixture builds does draw
    // transparent bricks.
    EXPECT_TRUE(krp->ShouldRenderTransparent());
    krp->ShouldRenderTransparentOverride = TransparentOverride::DisableTransparency;
    EXPECT_FALSE(krp->ShouldRenderTransparent());

    // The rect sticks out of the screen on the left and at the top: x runs from -0.2 to 0.4 and y
    // from 0.5 to 1.2.
    camera->SetRect({-0.2f, 0.5f, 0.6f, 0.7f});
    krp->SetViewport();
    // The viewport is published as a global shader vector holding x, y, width and height.
    const Engine::Vector4 v = Engine::Shader::GetGlobalVector("_Viewport");
    EXPECT_FLOAT_EQ(v.x, 0.0f);
    EXPECT_FLOAT_EQ(v.y, 0.5f);
    // Clamping cuts the rect instead of moving it. The left edge goes from -0.2 to 0 and the right
    // edge stays at 0.4, so the width drops from 0.6 to 0.4. The height drops from 0.7 to 0.5 in
    // the same way, since the top edge stops at 1.
    EXPECT_FLOAT_EQ(v.z, 0.4f);
    EXPECT_FLOAT_EQ(v.w, 0.5f);
}

TEST_F(KRPCameraTest, BackgroundScaleRepeatsOverTheFactoredScreenOnlyForRepeatingTextures)
{
    // Supplies a fixed factored screen of 1080 by 1920, so the expected scale does not depend on
    // the real screen.
    struct Quality final : IPipelineQuality
    {
        PipelineQualityTier TargetQualityTier() override { return PipelineQualityTier::High; }
        float GetResolutionFactorForTier(PipelineQualityTier) override { return 1.0f; }
        std::pair<int, int> GetFactoredScreenSize() override { return {1080, 1920}; }
    };
    PipelineQuality::Set(std::make_shared<Quality>());
    // Without a background texture there is nothing to repeat, and the scale stays at one.
    EXPECT_EQ(krp->BackgroundTextureScale(), Engine::Vector2(1.0f, 1.0f));
    auto texture = std::make_shared<Engine::Texture2D>(256, 256);
    krp->BackgroundTexture = texture;
    texture->SetWrapMode(Engine::TextureWrapMode::Repeat);
    // The scale is the number of times the texture fits into the factored screen: 1080 / 256 is
    // 4.21875 and 1920 / 256 is 7.5. Both are exact in floating point, so a plain comparison
    // works.
    EXPECT_EQ(krp->BackgroundTextureScale(), Engine::Vector2(4.21875f, 7.5f));
    texture->SetWrapMode(Engine::TextureWrapMode::Clamp);
    // A clamped texture is stretched over the screen once, even though its size is the same as
    // before.
    EXPECT_EQ(krp->BackgroundTextureScale(), Engine::Vector2(1.0f, 1.0f));
}

TEST_F(KRPCameraTest, ASnapshotWithAReferenceCameraRendersWithTheConfigAndPutsEverythingBack)
{
    auto* refObject = Engine::GameObject::Create("Reference");
    auto* reference = refObject->AddComponent<Engine::Camera>();
    // The reference differs from the drawn camera in position, field of view, projection mode,
    // clip planes and culling mask, so a value that is copied but not put back shows up at the
    // end.
    reference->fieldOfView = 35.0f;
    reference->orthographic = true;
    reference->orthographicSize = 2.0f;
    reference->nearClipPlane = 0.05f;
    reference->farClipPlane = 50.0f;
    reference->cullingMask = 0x3u;
    refObject->transform()->SetPosition({9.0f, 9.0f, 9.0f});

    object->transform()->SetPosition({1.0f, 2.0f, 3.0f});
    object->transform()->SetRotation(Engine::Quaternion::Euler({10.0f, 20.0f, 0.0f}));
    camera->fieldOfView = 50.0f;
    camera->SetRect({0.1f, 0.1f, 0.5f, 0.5f});
    camera->clearFlags = Engine::CameraClearFlags::SolidColor;
    camera->backgroundColor = {0.1f, 0.2f, 0.3f, 1.0f};
    camera->cullingMask = 0xF0u;
    krp->CameraType = KRPCameraType::MainSceneCameraDP;
    krp->EnableOutline = true;
    krp->RenderNonOverlayUI = false;
    krp->ShouldRenderTransparentOverride = TransparentOverride::DisableTransparency;
    // Taken before the snapshot, because the expected matrix and aspect result from the camera's
    // state and are not set by the test.
    const Engine::Matrix4x4 projection = camera->projectionMatrix();
    const float aspect = camera->aspect();

    auto target = std::make_shared<Engine::RenderTexture>(64, 32);
    SnapshotConfig config(reference);
    config.TargetTexture = target;
    config.TargetTextureSize = {64, 32};
    // Zero means that no opaque layer is drawn. It has to arrive as an override that holds 0 and
    // must not be taken for the absence of an override.
    config.OpaqueLayers = 0;
    config.BackgroundData = VEXO::ModelSDK::BackgroundData{};
    config.BackgroundData->backgroundColor = {1.0f, 0.0f, 0.0f, 1.0f};
    config.FitMode = SnapshotFitMode::FollowReferenceCamera;
    int positioned = 0;
    config.OnPositioned = [&](Engine::Camera&) { ++positioned; };

    int renders = 0;
    // The installed function stands in for the actual drawing, so the checks inside it see the
    // camera in the middle of the snapshot. The counter is needed because those checks would pass
    // unnoticed if the function were never called.
    KRPCamera::SetImmediateRenderer(
        [&](Engine::Camera& drawn)
        {
            ++renders;
            EXPECT_EQ(&drawn, camera);
            EXPECT_EQ(drawn.targetTexture, target);
            // The aspect comes from the target, 64 / 32, and not from the screen or from the
            // camera's rect.
            EXPECT_FLOAT_EQ(drawn.aspect(), 2.0f);
            EXPECT_FLOAT_EQ(drawn.fieldOfView, 35.0f);
            EXPECT_TRUE(drawn.orthographic);
            EXPECT_EQ(drawn.clearFlags, Engine::CameraClearFlags::SolidColor);
            EXPECT_EQ(drawn.backgroundColor, Engine::Color(1.0f, 0.0f, 0.0f, 1.0f));
            // The camera is moved to the pose of the reference for the draw, since the fit mode is
            // FollowReferenceCamera.
            EXPECT_EQ(drawn.transform()->position(), Engine::Vector3(9.0f, 9.0f, 9.0f));
            EXPECT_EQ(krp->CameraType, KRPCameraType::SnapshotCamera);
            EXPECT_FALSE(krp->EnableOutline);
            EXPECT_TRUE(krp->RenderNonOverlayUI);
            EXPECT_EQ(krp->OpaqueMaskOverride, std::optional<int>(0));
            // The config gives a mask for the opaque layers but none for the transparent ones, so
            // just the opaque override is filled.
            EXPECT_FALSE(krp->TransparentMaskOverride.has_value());
            // The camera itself has transparency disabled. The snapshot turns it on for its own
            // draw and must put the disabled state back.
            EXPECT_EQ(krp->ShouldRenderTransparentOverride, TransparentOverride::EnableTransparency);
        });
    krp->RenderSnapshot(config, reference);

    EXPECT_EQ(renders, 1);
    EXPECT_EQ(positioned, 1);
    // RenderSnapshot empties the callback in the caller's config, so it fires for one snapshot. A
    // config that is used again needs a new callback.
    EXPECT_FALSE(static_cast<bool>(config.OnPositioned));
    EXPECT_EQ(object->transform()->position(), Engine::Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(object->transform()->rotation(), Engine::Quaternion::Euler({10.0f, 20.0f, 0.0f}));
    EXPECT_EQ(camera->projectionMatrix(), projection);
    // Equal matrices are not enough. A matrix set by hand could have the same numbers, but the
    // camera would then stop following later changes of its field of view or aspect.
    EXPECT_FALSE(camera->HasCustomProjection());
    EXPECT_FLOAT_EQ(camera->aspect(), aspect);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 50.0f);
    EXPECT_FALSE(camera->orthographic);
    // This value and the two clip planes were not set on the camera by the test, so the numbers
    // are the ones it had when it was created and not those of the reference.
    EXPECT_FLOAT_EQ(camera->orthographicSize, 5.0f);
    EXPECT_FLOAT_EQ(camera->nearClipPlane, 0.3f);
    EXPECT_FLOAT_EQ(camera->farClipPlane, 1000.0f);
    EXPECT_EQ(camera->rect().x, 0.1f);
    EXPECT_EQ(camera->rect().width, 0.5f);
    EXPECT_EQ(camera->targetTexture, nullptr);
    EXPECT_EQ(camera->clearFlags, Engine::CameraClearFlags::SolidColor);
    EXPECT_EQ(camera->backgroundColor, Engine::Color(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(camera->cullingMask, 0xF0u);
    EXPECT_EQ(krp->CameraType, KRPCameraType::MainSceneCameraDP);
    EXPECT_TRUE(krp->EnableOutline);
    EXPECT_FALSE(krp->RenderNonOverlayUI);
    EXPECT_EQ(krp->ShouldRenderTransparentOverride, TransparentOverride::DisableTransparency);
    // The special clear mode and the mask overrides are back to none as well, so the camera's next
    // normal frame is not drawn with the settings of the snapshot.
    EXPECT_EQ(krp->SpecialClearMode, KRPSpecialClearMode::None);
    EXPECT_FALSE(krp->OpaqueMaskOverride.has_value());
}

TEST_F(KRPCameraTest, AfterASnapshotTheAspectFollowsTheScreenExactlyWhenItDidBefore)
{
    // The screen changes from 1600 x 800 (aspect 2) to 1600 x 400 (aspect 4) after the snapshot.
    struct Case
    {
        const char* name;
        // Empty means the camera follows the screen. A value means the aspect was set by hand and
        // must survive both the snapshot and the change of screen.
        std::optional<float> handSet;
        std::pair<int, int> target;
        float afterResize;
    };
    // Comparing aspects cannot tell the two states apart. The second case draws at 64 / 32 = 2,
    // which equals the screen's 1600 / 800, yet the camera must go on following. The third has a
    // hand-set 1 that equals the target's 64 / 64, yet it must stay fixed. The camera therefore
    // has to restore whether it followed, not just the number.
    for (const Case& c : {Case{"following, square target", std::nullopt, {64, 64}, 4.0f},
                          Case{"following, target of the screen's shape", std::nullopt, {64, 32}, 4.0f},
                          Case{"set by hand to the target's", 1.0f, {64, 64}, 1.0f},
                          Case{"set by hand to another", 1.5f, {64, 32}, 1.5f}})
    {
        SCOPED_TRACE(c.name);
        Engine::Screen::SetResolution(1600, 800);
        // The camera is shared by all rounds, so a value set by hand in an earlier round has to be
        // dropped first.
        camera->ResetAspect();
        if (c.handSet)
            camera->SetAspect(*c.handSet);
        auto* refObject = Engine::GameObject::Create("Reference");
        auto* reference = refObject->AddComponent<Engine::Camera>();
        SnapshotConfig config(reference);
        config.TargetTexture = std::make_shared<Engine::RenderTexture>(c.target.first, c.target.second);
        config.TargetTextureSize = c.target;
        const float drawnAspect = static_cast<float>(c.target.first) / static_cast<float>(c.target.second);
        KRPCamera::SetImmediateRenderer([&](Engine::Camera& drawn)
                                        { EXPECT_FLOAT_EQ(drawn.aspect(), drawnAspect); });
        krp->RenderSnapshot(config, reference);
        // The screen changes only after the snapshot. Right after it both kinds of camera could
        // show the same number, and the change makes a following one read 1600 / 400 = 4.
        Engine::Screen::SetResolution(1600, 400);
        EXPECT_FLOAT_EQ(camera->aspect(), c.afterResize);
        Engine::DestroyImmediate(refObject);
    }
    // The resolution is global, so it is given back for the tests that follow.
    Engine::Screen::Reset();
}

TEST_F(KRPCameraTest, ASnapshotThatOverridesTheProjectionSwitchesItWithTheCameraModeUtility)
{
    auto* refObject = Engine::GameObject::Create("Reference");
    auto* reference = refObject->AddComponent<Engine::Camera>();
    reference->fieldOfView = 60.0f;
    struct Case
    {
        bool referenceOrthographic;
        bool overrideOrthographic;
        bool orthographic;
        float fieldOfView;
    };
    // A perspective override takes the perspective field of view; an orthographic one keeps the
    // reference's.
    for (const Case& c :
         {Case{true, false, false, CameraUtils::PERSPECTIVE_FIELD_OF_VIEW}, Case{false, true, true, 60.0f}})
    {
        SCOPED_TRACE(c.overrideOrthographic);
        // The same reference serves both rounds, so its mode is set anew each time. Its field of
        // view stays at 60.
        reference->orthographic = c.referenceOrthographic;
        SnapshotConfig config(reference);
        config.TargetTexture = std::make_shared<Engine::RenderTexture>(32, 32);
        config.TargetTextureSize = {32, 32};
        config.OverrideOrtographic = c.overrideOrthographic;
        int renders = 0;
        KRPCamera::SetImmediateRenderer(
            [&](Engine::Camera& drawn)
            {
                ++renders;
                EXPECT_EQ(drawn.orthographic, c.orthographic);
                EXPECT_FLOAT_EQ(drawn.fieldOfView, c.fieldOfView);
            });
        krp->RenderSnapshot(config, reference);
        EXPECT_EQ(renders, 1);
    }
}

TEST_F(KRPCameraTest, ASnapshotWithoutAReferenceRendersAsIsAndClearsTheMaskOverrides)
{
    // The value 5 was put on the camera beforehand and is different from the config's mask of 1,
    // so the check during the draw can tell which of them is in force.
    krp->OpaqueMaskOverride = 5;
    SnapshotConfig config(nullptr);
    config.OpaqueLayers = 1;
    int renders = 0;
    // Without a reference the config's layers are not applied, so the draw still sees 5 and not 1.
    KRPCamera::SetImmediateRenderer([&](Engine::Camera&) { ++renders; EXPECT_EQ(krp->OpaqueMaskOverride, std::optional<int>(5)); });
    krp->RenderSnapshot(config, nullptr);
    EXPECT_EQ(renders, 1);
    // The override is cleared after the draw instead of being put back to 5. A mask set by hand
    // therefore lasts for one snapshot without a reference.
    EXPECT_FALSE(krp->OpaqueMaskOverride.has_value());
}

TEST_F(KRPCameraTest, ACameraDestroyedDuringItsSnapshotIsNeitherDrawnNorRestoredAndTheConfigStillReverts)
{
    // Counts how often the config is told to revert, which has to happen once per snapshot even
    // when the camera is gone.
    struct CountingConfig : SnapshotConfig
    {
        using SnapshotConfig::SnapshotConfig;
        void OnRevert() override { ++reverts; }
        int reverts = 0;
    };
    struct Case
    {
        const char* name;
        bool withReference;
        bool inOnPositioned;  // else by the render itself (a handler of the pipeline's notifications)
        // Zero when the camera is destroyed before the draw, since there is nothing left to draw
        // with. One when the draw itself destroys it.
        int renders;
    };
    for (const Case& c :
         {Case{"by the positioned callback", true, true, 0}, Case{"by the render", true, false, 1},
          Case{"by the render, no reference", false, false, 1}})
    {
        SCOPED_TRACE(c.name);
        // Each round builds a camera of its own, because the round destroys it. The camera of the
        // fixture is left alone.
        auto* doomed = Engine::GameObject::Create("Doomed");
        auto* doomedCamera = doomed->AddComponent<Engine::Camera>();
        auto* doomedKrp = doomed->AddComponent<KRPCamera>();
        // An override to be cleared after the draw, as the snapshot without a reference does. Once
        // the component is destroyed, that write must not happen.
        doomedKrp->OpaqueMaskOverride = 3;
        auto* refObject = Engine::GameObject::Create("Reference");
        auto* reference = refObject->AddComponent<Engine::Camera>();
        CountingConfig config(c.withReference ? reference : nullptr);
        config.TargetTexture = std::make_shared<Engine::RenderTexture>(32, 32);
        config.TargetTextureSize = {32, 32};
        config.OpaqueLayers = 1;
        if (c.inOnPositioned)
        {
            config.OnPositioned = [&](Engine::Camera&) { Engine::DestroyImmediate(doomed); };
        }
        int renders = 0;
        KRPCamera::SetImmediateRenderer(
            [&](Engine::Camera& drawn)
            {
                ++renders;
                EXPECT_EQ(&drawn, doomedCamera);
                if (!c.inOnPositioned)
                {
                    // RenderSnapshot is still running on this component when the draw returns, so
                    // it has to check that the component is alive before it touches any member.
                    Engine::DestroyImmediate(doomed);
                }
            });
        // The raw pointers dangle after the snapshot, so the test can ask just this handle whether
        // the component survived.
        const Engine::Ref<KRPCamera> handle(doomedKrp);
        doomedKrp->RenderSnapshot(config, c.withReference ? reference : nullptr);
        EXPECT_FALSE(handle.IsAlive());
        EXPECT_EQ(renders, c.renders);
        EXPECT_EQ(config.reverts, 1);
        // The renderer refers to variables of this round, so it is removed before they go out of
        // scope.
        KRPCamera::SetImmediateRenderer(nullptr);
        Engine::DestroyImmediate(refObject);
    }
}
TEST_F(KRPCameraTest, TheMainLightLeavesAndComesBackWithItsLocalPoseAndDiesWithTheCamera)
{
    auto* light = Engine::GameObject::Create("Light");
    // Passing false keeps the light's local values when the parent is set, so the pose below is
    // relative to the camera.
    light->SetParent(object, false);
    light->transform()->SetLocalPosition({0.0f, 1.0f, 0.0f});
    krp->SetMainLight(light);
    object->transform()->SetPosition({5.0f, 0.0f, 0.0f});
    krp->DeparentMainLight();
    EXPECT_EQ(light->transform()->parent(), nullptr);
    // Leaving the camera keeps the world pose: the camera at (5, 0, 0) plus the local (0, 1, 0)
    // gives (5, 1, 0).
    EXPECT_EQ(light->transform()->position(), Engine::Vector3(5.0f, 1.0f, 0.0f));
    // The camera moves while the light is detached. Keeping the world pose on the way back would
    // give a local position of (5, 1, 0), so the check below shows that the saved local pose is
    // used.
    object->transform()->SetPosition({0.0f, 0.0f, 0.0f});
    krp->ReparentMainLight();
    EXPECT_EQ(light->transform()->parent(), object->transform());
    EXPECT_EQ(light->transform()->localPosition(), Engine::Vector3(0.0f, 1.0f, 0.0f));
    // Detached, the light is no longer a child, so destroying the camera object does not take it
    // along through the hierarchy. The camera component has to destroy it.
    krp->DeparentMainLight();
    Engine::Ref<Engine::GameObject> lightRef(light);
    Engine::DestroyImmediate(object);
    EXPECT_FALSE(lightRef.IsAlive());
}

// Shadows are switched on again at each step that shows them: a second detach while the light is
// already loose must not take its world pose for the pose it had on the camera.
TEST_F(KRPCameraTest, DetachingTheMainLightAgainKeepsThePoseItHadOnTheCamera)
{
    auto* light = Engine::GameObject::Create("Light");
    light->SetParent(object, false);
    const Engine::Quaternion turned = Engine::Quaternion::Euler(0.0f, 30.0f, 0.0f);
    light->transform()->SetLocalPosition({0.0f, 1.0f, 0.0f});
    light->transform()->SetLocalRotation(turned);
    krp->SetMainLight(light);
    // Moves and turns the camera so that the light's world pose, (5, 1, 0) with a turn of 120
    // degrees, differs from its local one, (0, 1, 0) with 30 degrees.
    object->transform()->SetPositionAndRotation({5.0f, 0.0f, 0.0f},
                                                Engine::Quaternion::Euler(0.0f, 90.0f, 0.0f));
    krp->DeparentMainLight();
    const Engine::Vector3 world = light->transform()->position();
    // The light has no parent at this point, so its local pose equals its world pose. Saving it
    // again would replace (0, 1, 0) with (5, 1, 0), and the light would come back to the wrong
    // place on the camera.
    krp->DeparentMainLight();
    EXPECT_EQ(light->transform()->parent(), nullptr);
    EXPECT_EQ(light->transform()->position(), world);
    krp->ReparentMainLight();
    EXPECT_EQ(light->transform()->parent(), object->transform());
    EXPECT_EQ(light->transform()->localPosition(), Engine::Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(light->transform()->localRotation(), turned);
    // Detached and brought back again, it leaves from and returns to the same pose.
    krp->DeparentMainLight();
    krp->ReparentMainLight();
    EXPECT_EQ(light->transform()->localPosition(), Engine::Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(light->transform()->localRotation(), turned);
}

}  // namespace
