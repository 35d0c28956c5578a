/*
 * Checks the extension helpers for UI rectangles, canvas group fades, component searches and
 * material matching against live scene objects. The objects live in the shared scene runtime,
 * which the fixture resets around each test, and time moves only when a test runs a frame by hand.
 * Fades are therefore deterministic: a test starts the routine, steps frames of a fixed length and
 * samples the alpha in between.
 */
#include <gtest/gtest.h>

#include "engine/scene/SceneRuntime.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "modelsdk/Bundles/EngineObjectExtensions.h"
#include "modelsdk/Bundles/Writer/BundleWriter.h"

namespace
{

using Engine::Vector2;
using VEXO::AnchorPresets;
using VEXO::PivotPresets;
using VEXO::RectTransformExtensions;

class EngineObjectExtensionsTest : public ::testing::Test
{
protected:
    // The runtime is one shared instance, so it is reset before and after a test; objects or
    // routines left over would otherwise be stepped by the next test's frames.
    void SetUp() override { Engine::SceneRuntime::Instance().Reset(); }
    void TearDown() override { Engine::SceneRuntime::Instance().Reset(); }
    static void Frame(float dt) { Engine::SceneRuntime::Instance().RunFrameSteps(dt); }
};

// Keeps routines running.
class Runner : public Engine::Component
{
};

TEST_F(EngineObjectExtensionsTest, EdgesAnchorsAndPivots)
{
    auto* parent = Engine::GameObject::CreateUI("Parent");
    parent->GetComponent<Engine::RectTransform>()->SetSizeDelta(Vector2(100, 100));
    auto* r = Engine::GameObject::CreateUI("R", parent->transform())->GetComponent<Engine::RectTransform>();
    // An inset from the right or top edge is stored negated, because offsetMax points from the
    // anchor to the upper right corner: an inset of 10 becomes -10. Left and bottom insets keep
    // their sign.
    RectTransformExtensions::SetRight(*r, 10);
    EXPECT_FLOAT_EQ(r->offsetMax().x, -10);
    RectTransformExtensions::SetBottom(*r, 10);
    EXPECT_FLOAT_EQ(r->offsetMin().y, 10);
    RectTransformExtensions::SetLeft(*r, 3);
    EXPECT_FLOAT_EQ(r->offsetMin().x, 3);
    EXPECT_FLOAT_EQ(r->offsetMin().y, 10);
    RectTransformExtensions::SetTop(*r, 4);
    EXPECT_FLOAT_EQ(r->offsetMax().y, -4);

    r->SetAnchorMin(Vector2(0.2f, 0.3f));
    r->SetAnchorMax(Vector2(0.4f, 0.5f));
    // For this preset only the position changes: the custom anchors set just above must survive.
    // The next preset does replace them.
    RectTransformExtensions::SetAnchor(*r, AnchorPresets::BottomStretch, 7, 8);
    EXPECT_EQ(r->anchoredPosition(), Vector2(7, 8));
    EXPECT_EQ(r->anchorMin(), Vector2(0.2f, 0.3f));
    RectTransformExtensions::SetAnchor(*r, AnchorPresets::HorizontalStretchTop);
    EXPECT_EQ(r->anchorMin(), Vector2(0, 1));
    EXPECT_EQ(r->anchorMax(), Vector2(1, 1));
    RectTransformExtensions::SetPivot(*r, PivotPresets::BottomCenter);
    EXPECT_EQ(r->pivot(), Vector2(0.5f, 0));
    // A value outside the presets must leave the pivot as the previous call set it.
    RectTransformExtensions::SetPivot(*r, static_cast<PivotPresets>(42));
    EXPECT_EQ(r->pivot(), Vector2(0.5f, 0));
}

TEST_F(EngineObjectExtensionsTest, AnimateAlphaFollowsFrameTimes)
{
    auto* object = Engine::GameObject::Create("Fader");
    auto* group = object->AddComponent<Engine::CanvasGroup>();
    auto* runner = object->AddComponent<Runner>();
    Frame(0.25f);  // the first run adds the last frame's duration
    runner->StartCoroutine(VEXO::ModelSDK::CanvasGroupExtensions::AnimateAlpha(
        group, 0, 1, Engine::AnimationCurve::Linear(0, 0, 1, 1), 1.0f));
    std::vector<float> seen{group->alpha};
    // Twelve frames of 0.25 s cover 3 s, well past the 1 s fade, so the last sample is the end
    // value. Quarter steps are exact in binary floating point, which is why 0.5 can be searched
    // for with plain equality.
    for (int i = 0; i < 12; ++i)
    {
        Frame(0.25f);
        seen.push_back(group->alpha);
    }
    EXPECT_FLOAT_EQ(seen.front(), 0.0f);
    EXPECT_TRUE(std::find(seen.begin(), seen.end(), 0.5f) != seen.end());
    EXPECT_FLOAT_EQ(seen.back(), 1.0f);
}

TEST_F(EngineObjectExtensionsTest, AnimateAlphaEndsWhenTheGroupIsDestroyed)
{
    auto* panel = Engine::GameObject::Create("Panel");
    auto* group = panel->AddComponent<Engine::CanvasGroup>();
    // The runner sits on an object of its own, so destroying the panel does not take the routine's
    // owner with it; the fade has to notice by itself that its group is gone.
    auto* runner = Engine::GameObject::Create("Presenter")->AddComponent<Runner>();
    Frame(0.25f);
    const auto fade = runner->StartCoroutine(VEXO::ModelSDK::CanvasGroupExtensions::AnimateAlpha(
        group, 0, 1, Engine::AnimationCurve::Linear(0, 0, 1, 1), 1.0f));
    Frame(0.25f);
    EXPECT_TRUE(fade->IsRunning());
    Engine::DestroyImmediate(panel);
    Frame(0.25f);
    EXPECT_TRUE(fade->IsFinished());
    Frame(0.25f);
}

TEST_F(EngineObjectExtensionsTest, ComponentsLevelByLevelAndMaterialMatching)
{
    auto* root = Engine::GameObject::Create("Root");
    // B comes before A, but its component sits one level deeper. A depth-first walk would return
    // gg first; going level by level returns ga first.
    auto* b = Engine::GameObject::Create("B", root->transform());
    auto* a = Engine::GameObject::Create("A", root->transform());
    auto* grandchild = Engine::GameObject::Create("G", b->transform());
    auto* ga = a->AddComponent<Engine::CanvasGroup>();
    auto* gg = grandchild->AddComponent<Engine::CanvasGroup>();
    const auto found = VEXO::TransformExtensions::GetAllComponents<Engine::CanvasGroup>(*root);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], ga);
    EXPECT_EQ(found[1], gg);

    auto make = [](const std::string& name)
    {
        auto geometry = VEXO::ModelSDK::Bundles::CommonParts::MakeGeometry(name, {1, 2, 1, true});
        return Engine::GameObject::Attach(std::move(geometry), nullptr);
    };
    auto* left = make("L");
    auto* right = make("R");
    auto material = std::make_shared<Engine::Material>(nullptr);
    left->FindDeep("Shell")->GetComponent<Engine::MeshRenderer>()->SetSharedMaterial(material);
    VEXO::ModelSDK::ScenodeExtensions::MatchObjectsMaterials(*left, *right);
    EXPECT_EQ(right->FindDeep("Shell")->GetComponent<Engine::MeshRenderer>()->sharedMaterial(), material);
    auto* different = make("D");
    // Switching off one child makes the two trees differ, and then no material may be copied, so
    // the shell of this object keeps its null material.
    different->FindDeep("DecorationSurfaces")->SetActive(false);
    VEXO::ModelSDK::ScenodeExtensions::MatchObjectsMaterials(*left, *different);
    EXPECT_EQ(different->FindDeep("Shell")->GetComponent<Engine::MeshRenderer>()->sharedMaterial(), nullptr);

    // The curvature values go to UV channel 3, which has to be filled afterwards.
    VEXO::ModelSDK::ScenodeExtensions::AddCurvatureRadius(*left, 10.0f);
    EXPECT_FALSE(left->FindDeep("Shell")->GetComponent<Engine::MeshFilter>()->sharedMesh->GetUVs(3).empty());
}

}  // namespace
