/*
 * Checks how PlatformMainCamera picks outline colours, pulses them, marks and relayers bricks,
 * chooses its passes and sets up a gradient background. The Brick helper makes bricks with their
 * own layer and numbered material, so a test can tell after a reset whether each one got its own
 * values back. Apply calls remember their bricks until the matching reset, and several tests
 * change visibility or destroy a brick in between. VisibilityManager is shared static state that
 * feeds the camera's decisions, so the fixture resets it around every test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "modelsdk/Rendering/MaterialExtensions.h"
#include "modelsdk/Rendering/RenderingLayer.h"
#include "platform/directing/Rendering/PlatformMainCamera.h"
#include "platform/directing/Rendering/VisibilityManager.h"
#include "testing/SceneFixture.h"

using namespace ZORVPlatform::Rendering;
using Engine::Color;
using VEXO::ModelSDK::Model::SceneBrick;
using VEXO::ModelSDK::RenderConstants;

namespace
{
class PlatformMainCameraTest : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // Ghosted or hidden bricks recorded by an earlier test would otherwise change what the
        // camera answers in this one.
        VisibilityManager::ResetForTests();
        auto* object = Engine::GameObject::Create("MainCamera");
        object->AddComponent<Engine::Camera>();
        camera = object->AddComponent<PlatformMainCamera>();
    }
    void TearDown() override
    {
        VisibilityManager::ResetForTests();
        SceneFixture::TearDown();
    }
    // Materials are named m1, m2 and so on in order of creation, counted afresh for each test
    // because gtest builds a new fixture object. Tests rely on these names to recognise a restored
    // material.
    SceneBrick* Brick(Color color, int layer = 5)
    {
        auto* object = Engine::GameObject::Create("brick");
        object->layer = layer;
        auto* renderer = object->AddComponent<Engine::MeshRenderer>();
        auto material = std::make_shared<Engine::Material>(Engine::Shader::Register("Test/Lit"));
        material->name = "m" + std::to_string(++_materials);
        VEXO::ModelSDK::MaterialExtensions::SetMainColor(*material, color);
        renderer->SetSharedMaterial(material);
        auto* brick = object->AddComponent<SceneBrick>();
        // Renderers is filled by hand here; the tests reach a brick's material through its first
        // entry.
        brick->Renderers.push_back(renderer);
        return brick;
    }
    static Color Hue(float h, float s = 1.0f) { return Color::HSVToRGB(h, s, 1.0f); }

    PlatformMainCamera* camera = nullptr;
    int _materials = 0;
};
}  // namespace

TEST_F(PlatformMainCameraTest, OutlineHueIsTheMiddleOfTheWidestGap)
{
    struct Row
    {
        const char* name;
        std::vector<Color> colors;
        float hue;
    };
    // Hues lie on a circle. For 0.1 and 0.3 the gaps are 0.2 and, across the wrap, 0.8, whose
    // middle is 0.3 + 0.4 = 0.7. A single 0.5 leaves a gap from 0.5 to 1.5 with its middle at 1.0,
    // which has to come back as 0. Colours as pale as saturation 0.05 do not count, and with none
    // left the result is 0.33. Hues 0 and 0.5 leave two equal gaps, and the first one wins.
    const std::vector<Row> rows = {
        {"two hues", {Hue(0.1f), Hue(0.3f)}, 0.7f},
        {"a single hue wraps", {Hue(0.5f)}, 0.0f},
        {"all grey", {Color{0.5f, 0.5f, 0.5f, 1.0f}, Hue(0.6f, 0.05f)}, 0.33f},
        {"no colours", {}, 0.33f},
        {"ties take the first gap", {Hue(0.0f), Hue(0.5f)}, 0.25f},
    };
    for (const Row& row : rows)
    {
        std::vector<OutlineColorData> data;
        for (const Color& c : row.colors)
            data.emplace_back(c);
        EXPECT_NEAR(PlatformMainCamera::BestHue(data), row.hue, 1e-4f) << row.name;
    }
}

TEST_F(PlatformMainCameraTest, PrepareOutlineLightensDarkHuesAndFadesToHalfValue)
{
    // Two bricks of hue 0.1 and 0.3 give 0.7 (a blue-violet, darker than green): lightened.
    camera->PrepareOutline({Brick(Hue(0.1f)), Brick(Hue(0.3f)), Brick(Hue(0.3f))});
    // The third brick repeats hue 0.3 and so adds no gap. Hue 0.7 is about (0.2, 0, 1).
    const Color full = Color::HSVToRGB(0.7f, 1.0f, 1.0f);
    const float luma = 0.21f * full.r + 0.72f * full.g + 0.07f * full.b;
    // The share of white that lifts the brightness to 0.72, the weight of pure green. Here luma is
    // about 0.112, so k is 0.608 / 0.888, about 0.68, and red rises from 0.2 to about 0.75 while
    // blue stays at 1.
    const float k = (0.72f - luma) / (1.0f - luma);
    EXPECT_NEAR(camera->outlineColor.r, full.r + (1 - full.r) * k, 1e-4f);
    EXPECT_NEAR(camera->outlineColor.b, full.b + (1 - full.b) * k, 1e-4f);
    // The fade colour is taken from the same hue at half value and is not lightened.
    const Color fade = Color::HSVToRGB(0.7f, 1.0f, 0.5f);
    EXPECT_NEAR(camera->outlineFadeColor.r, fade.r, 1e-4f);
    EXPECT_NEAR(camera->outlineFadeColor.b, fade.b, 1e-4f);

    // At intensity 0.5 without a curve the colour is the midpoint.
    camera->SetForcedIntensity(0.5f);
    // The elapsed time must not move a forced intensity: the colour below is still the one for
    // 0.5.
    camera->UpdateOutlineIntensity(0.1f);
    const Color mid = camera->GetOutlineColor();
    EXPECT_NEAR(mid.r, (camera->outlineColor.r + camera->outlineFadeColor.r) / 2, 1e-4f);
    EXPECT_NEAR(mid.g, (camera->outlineColor.g + camera->outlineFadeColor.g) / 2, 1e-4f);
}

TEST_F(PlatformMainCameraTest, PulseRisesToOneInASecondAndFallsBack)
{
    // Frames of 1/8 s add exactly: the top is reached, not passed, after one second.
    for (int i = 0; i < 8; ++i)
        camera->UpdateOutlineIntensity(0.125f);
    // Exact comparison works because 0.125 and its multiples have exact binary values; a step such
    // as 0.1 would need a tolerance.
    EXPECT_EQ(camera->Intensity(), 1.0f);
    camera->UpdateOutlineIntensity(0.125f);  // the overshoot clamps and turns
    EXPECT_EQ(camera->Intensity(), 1.0f);
    for (int i = 0; i < 8; ++i)
        camera->UpdateOutlineIntensity(0.125f);
    EXPECT_EQ(camera->Intensity(), 0.0f);
    // The bottom behaves like the top: the first call is clamped at 0 and turns the direction, and
    // only the second one rises, to 0.125.
    camera->UpdateOutlineIntensity(0.125f);
    camera->UpdateOutlineIntensity(0.125f);
    EXPECT_EQ(camera->Intensity(), 0.125f);  // and rises again
}

TEST_F(PlatformMainCameraTest, MarksAndSelectionLayersAreUndoneByReset)
{
    // Braced lists are evaluated left to right, so the five bricks get layers 3 to 7 and materials
    // m1 to m5 in order. The checks after the reset compute both from the index.
    std::vector<SceneBrick*> singles = {Brick(Hue(0.1f), 3), Brick(Hue(0.2f), 4), Brick(Hue(0.3f), 5)};
    std::vector<SceneBrick*> group = {Brick(Hue(0.4f), 6), Brick(Hue(0.5f), 7)};
    camera->ApplyOutline(singles, {group});
    // Each single brick gets a mark of its own, 0.2, 0.4 and 0.6, while both bricks of the group
    // share 0.8 and so count as one outlined thing.
    const std::vector<std::string> marks = {SceneBrick::MarkSuffix(0.2f), SceneBrick::MarkSuffix(0.4f),
                                            SceneBrick::MarkSuffix(0.6f), SceneBrick::MarkSuffix(0.8f),
                                            SceneBrick::MarkSuffix(0.8f)};
    std::vector<SceneBrick*> all = singles;
    all.insert(all.end(), group.begin(), group.end());
    for (size_t i = 0; i < all.size(); ++i)
    {
        const std::string name = all[i]->Renderers[0]->sharedMaterial()->name;
        EXPECT_NE(name.find(marks[i]), std::string::npos) << i << ": " << name;
        EXPECT_EQ(all[i]->gameObject()->layer, RenderConstants::OPAQUE_SELECTION_LAYER().GetMask());
    }
    EXPECT_TRUE(camera->HasOutlinedElements);

    // The bricks are already on the selection layer now. If this call recorded that layer as their
    // original one, the reset below could not return them to 3 to 7.
    camera->ApplyOutline({}, {});  // a second call keeps the bricks and their layers
    EXPECT_EQ(camera->GlowableObjects().size(), 5u);
    camera->ResetOutline();
    for (size_t i = 0; i < all.size(); ++i)
    {
        EXPECT_EQ(all[i]->gameObject()->layer, static_cast<int>(i) + 3);
        EXPECT_EQ(all[i]->Renderers[0]->sharedMaterial()->name, "m" + std::to_string(i + 1));
    }
    EXPECT_FALSE(camera->HasOutlinedElements);
}

TEST_F(PlatformMainCameraTest, AnOutlinedBrickThatChangesVisibilityKeepsItsNewLayer)
{
    // The outlines of a step stay until reset, so the next step's outline and the reset meet
    // bricks that were hidden, ghosted or shown again in between.
    using VEXO::ModelSDK::Model::SceneBrickVisibility;
    struct Row
    {
        const char* name;
        SceneBrickVisibility then;
        // The layer expected once another brick has been outlined, while this one is still
        // remembered.
        int afterNextOutline;
        // The layer expected after ResetOutline. A visibility set in the meantime takes precedence
        // over the layer held before the outline.
        int afterReset;
    };
    const int selection = RenderConstants::OPAQUE_SELECTION_LAYER().GetMask();
    const int opaque = RenderConstants::OPAQUE_LAYER().GetMask();
    const std::vector<Row> rows = {
        {"hidden", SceneBrickVisibility::Hidden, RenderConstants::INVISIBLE_LAYER().GetMask(),
         RenderConstants::INVISIBLE_LAYER().GetMask()},
        {"ghosted", SceneBrickVisibility::Ghosted, RenderConstants::GHOST_LAYER().GetMask(),
         RenderConstants::GHOST_LAYER().GetMask()},
        {"silhouette", SceneBrickVisibility::Silhouette, RenderConstants::SILHOUETTE_LAYER().GetMask(),
         RenderConstants::SILHOUETTE_LAYER().GetMask()},
        {"hidden and shown again", SceneBrickVisibility::Visible, selection, opaque},
    };
    for (const Row& row : rows)
    {
        // This brick starts on the opaque layer, the one a brick shown again is expected to end
        // on. The other starts on 4, so its plain restoration can be told apart.
        SceneBrick* earlier = Brick(Hue(0.1f), opaque);
        SceneBrick* next = Brick(Hue(0.6f), 4);
        camera->ApplyOutline({earlier}, {});
        // Every row hides the brick first, so the Visible row tests a real change and back; in the
        // Hidden row the second call repeats the state.
        VisibilityManager::SetVisibility(*earlier, SceneBrickVisibility::Hidden);
        VisibilityManager::SetVisibility(*earlier, row.then);
        // No reset comes before this call, so it handles the earlier brick as well: shown again,
        // that brick rejoins the selection layer, while a hidden, ghosted or silhouette brick
        // stays where its visibility put it.
        camera->ApplyOutline({next}, {});
        EXPECT_EQ(earlier->gameObject()->layer, row.afterNextOutline) << row.name;
        EXPECT_EQ(next->gameObject()->layer, selection) << row.name;
        camera->ResetOutline();
        EXPECT_EQ(earlier->gameObject()->layer, row.afterReset) << row.name;
        EXPECT_EQ(next->gameObject()->layer, 4) << row.name;
    }
}

TEST_F(PlatformMainCameraTest, PassesFollowTheVisibilityBookkeeping)
{
    EXPECT_FALSE(camera->ShouldRenderTransparent());  // no transparent brick, no override
    camera->ShouldRenderTransparentOverride = VEXO::ModelSDK::TransparentOverride::EnableTransparency;
    EXPECT_TRUE(camera->ShouldRenderTransparent());
    EXPECT_FALSE(camera->IsCurrentlyGhosting());
    SceneBrick* brick = Brick(Hue(0.1f));
    // The camera is not told about the brick; it learns of the ghosting through VisibilityManager
    // alone.
    VisibilityManager::SetVisibility(*brick, VEXO::ModelSDK::Model::SceneBrickVisibility::Ghosted);
    EXPECT_TRUE(camera->IsCurrentlyGhosting());
    // The brick is still ghosted, but a ghost alpha of zero is enough to end ghosting.
    camera->GhostAlpha = 0.0f;
    EXPECT_FALSE(camera->IsCurrentlyGhosting());
}

TEST_F(PlatformMainCameraTest, RadialGradientUsesItsOwnShaderAndMaterialNames)
{
    Mosskit::Effects::RadialGradientBackgroundOptions radial;
    radial.Center = {0.25f, 0.25f};
    camera->SetBackgroundGradientOptions(radial);
    ASSERT_NE(camera->BackgroundMaterial, nullptr);
    EXPECT_EQ(camera->BackgroundMaterial->shader()->name, "Sdf/RadialGradientCSS");
    // The instance id in the name keeps the materials of several cameras apart.
    EXPECT_EQ(camera->BackgroundMaterial->name, "RadialGradientCSS_" + std::to_string(camera->GetInstanceID()));
    // The vertical centre is flipped on its way to the shader: 1 - 0.25 = 0.75.
    EXPECT_EQ(camera->BackgroundMaterial->GetVector("_Center").y, 0.75f);
    EXPECT_EQ(camera->SpecialClearMode, VEXO::ModelSDK::KRPSpecialClearMode::Material);
}

// The outlined, emissive and grey bricks stay remembered until their reset; a brick destroyed
// meanwhile (its model swapped) is passed over by the next outline, the thickness that the
// pipeline asks for every frame and the resets, instead of being reached through a freed pointer:
// a brick made meanwhile in its memory is left alone.
TEST_F(PlatformMainCameraTest, ABrickDestroyedWhileRememberedIsPassedOver)
{
    camera->transform()->SetPosition({0, 0, -10});
    SceneBrick* kept = Brick(Hue(0.1f), 3);
    SceneBrick* gone = Brick(Hue(0.5f), 4);
    camera->ApplyOutline({kept, gone}, {});
    camera->ApplyEmission({kept, gone});
    // Only the brick about to be destroyed is made grey, so ResetGrayscale later finds no living
    // brick to restore.
    camera->ApplyGrayscale({gone});
    // The object is destroyed at once rather than at the end of a frame, so gone dangles from here
    // on and must not be dereferenced.
    Engine::DestroyImmediate(gone->gameObject());
    // Eight new bricks raise the chance that one reuses the freed memory. Their layer 9 differs
    // from the 4 that a reset would write back for the destroyed brick, so a stray write shows.
    std::vector<SceneBrick*> others;
    for (int i = 0; i < 8; ++i)
        others.push_back(Brick(Hue(0.7f), 9));

    EXPECT_GT(camera->GetOutlineThickness(), 0.0f);
    camera->ApplyOutline({}, {});
    EXPECT_EQ(camera->GlowableObjects(), (std::vector<SceneBrick*>{kept}));
    EXPECT_EQ(kept->gameObject()->layer, RenderConstants::OPAQUE_SELECTION_LAYER().GetMask());
    // The effects are undone in the reverse order of their application; after the last reset the
    // kept brick has to be back on layer 3 with material m1.
    camera->ResetGrayscale();
    camera->ResetEmission();
    camera->ResetOutline();
    EXPECT_EQ(kept->gameObject()->layer, 3);
    EXPECT_EQ(kept->Renderers[0]->sharedMaterial()->name, "m1");
    for (SceneBrick* other : others)
    {
        EXPECT_EQ(other->gameObject()->layer, 9);
        EXPECT_EQ(other->Renderers[0]->sharedMaterial()->name.rfind("m", 0), 0u);
        // Brick's own names are an "m" and a number, so an underscore would mean that something
        // was appended to the name of a brick that was never outlined.
        EXPECT_EQ(other->Renderers[0]->sharedMaterial()->name.find('_'), std::string::npos)
            << other->Renderers[0]->sharedMaterial()->name;
    }
}
