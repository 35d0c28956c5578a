// The small UI pieces: the mesh effect's background colours and data, rounded corners, the swap
// loader's loop, the shared button variants and setting a toggle quietly.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "designsystem/Button/ConfigurableButton.h"
#include "designsystem/Effects/Shaders.h"
#include "designsystem/UIElements/ButtonMeshEffect.h"
#include "designsystem/UIElements/ButtonVariants.h"
#include "designsystem/UIElements/ClassicSwapAnimation.h"
#include "designsystem/UIElements/ImageWithRoundedCorners.h"
#include "designsystem/UIElements/UISetExtensions.h"
#include "designsystem/tests/EffectsFixture.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/scene/ui/Selectable.h"
#include "platform/loading/DataModels/FranchiseData.h"

using namespace VEXO::ZORV::UI;
using Engine::Color;
using Type = ButtonMeshEffect::ButtonType;

namespace
{

// Builds each button effect under test on a fresh object in the fixture's scene.
class UIElementsTest : public MosskitTesting::SceneFixture
{
protected:
    ButtonMeshEffect* Effect(Type type, float width = 120.0f, float height = 60.0f)
    {
        Engine::GameObject* go = Rect("Button", width, height);
        go->AddComponent<Engine::RawImage>();
        // The object is inactive while the effect is added, so the effect is not enabled before
        // its type and reference material are set. Added to an active object, it would wake with
        // neither.
        go->SetActive(false);
        auto* effect = go->AddComponent<ButtonMeshEffect>();
        effect->buttonType = type;
        effect->referenceMaterial = Mosskit::Effects::Shaders::NewMaterial("Sdf/Rectangle", "ButtonMesh");
        // Activating the object enables the effect with its fields complete; the tests read its
        // material straight after this, without running a frame.
        go->SetActive(true);
        return effect;
    }
};

// The type decides which franchise colour counts: cyp picks black or white to contrast with the
// cyp colour, step darkens the eop colour, and settings gives black here.
TEST_F(UIElementsTest, MeshEffectBackgroundFollowsTheFranchise)
{
    ZORVPlatform::FranchiseData franchise;
    struct Row
    {
        Type type;
        Color cyp, eop;
        Color expected;
    };
    float h = 0.0f, s = 0.0f, v = 0.0f;
    // The expected step colour is worked out in HSV: the brightness of (0.8, 0.4, 0.2) is its
    // largest channel, 0.8, and taking 0.2 off leaves 0.6. With hue and saturation kept, the
    // result is (0.6, 0.3, 0.15).
    Color::RGBToHSV({0.8f, 0.4f, 0.2f, 1.0f}, h, s, v);
    ASSERT_NEAR(v, 0.8f, 1e-5f);
    const Color darker = Color::HSVToRGB(h, s, 0.6f);
    // The light yellow passes the luminance limit and gets black. The dark blue, about 0.24 by the
    // same weighting, gets white.
    const std::vector<Row> rows = {
        {Type::cyp, {0.9f, 0.9f, 0.2f, 1.0f}, {}, {0, 0, 0, 1}},    // luminance 0.823
        {Type::cyp, {0.2f, 0.2f, 0.6f, 1.0f}, {}, {1, 1, 1, 1}},
        {Type::step, {}, {0.8f, 0.4f, 0.2f, 1.0f}, {darker.r, darker.g, darker.b, 1.0f}},
        {Type::settings, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}},
    };
    for (const Row& row : rows)
    {
        franchise.CypBackgroundColor = row.cyp;
        franchise.EopBackgroundColor = row.eop;
        // Every row gets a new effect, so a colour left by the row before cannot make a check
        // pass.
        ButtonMeshEffect* effect = Effect(row.type);
        effect->SetFranchiseData(&franchise);
        ASSERT_NE(effect->material(), nullptr);
        MosskitTesting::ExpectColor(effect->material()->GetColor("_BackgroundColor"), row.expected,
                                    std::to_string(static_cast<int>(row.type)));
    }
    // Without a franchise the effect still has a material, with a white background.
    ButtonMeshEffect* none = Effect(Type::cyp);
    none->SetFranchiseData(nullptr);
    MosskitTesting::ExpectColor(none->material()->GetColor("_BackgroundColor"), {1, 1, 1, 1});
    // The reference material is called ButtonMesh. The suffix shows that the effect renders with a
    // copy, so setting its colours does not touch the reference.
    EXPECT_EQ(none->material()->name, "ButtonMesh_x");
}

TEST_F(UIElementsTest, MeshEffectDataAndIconSize)
{
    ButtonMeshEffect* effect = Effect(Type::custom);
    ASSERT_NE(effect->material(), nullptr);
    // The first two numbers are the button's width and height, taken from its rectangle.
    MosskitTesting::ExpectVector(effect->material()->GetVector("_Data"), {120.0f, 60.0f, 5.0f, 1.0f});
    // The raw image has no texture yet, and -1 in both places marks the missing icon.
    MosskitTesting::ExpectVector(effect->material()->GetVector("_IconData"), {-1.0f, -1.0f, 0.0f, 0.0f});

    // A 40 × 20 icon in a 120 × 60 button fits 0.75 of it: min(90 / 40, 45 / 20) × 40 = 90.
    auto* image = effect->gameObject()->GetComponent<Engine::RawImage>();
    image->texture = std::make_shared<Engine::Texture2D>(40, 20, Engine::TextureFormat::RGBA32, false);
    // The call is made for its side effect: it writes the material's values again, now with the
    // texture set above. Both ratios are 2.25 here, so neither side limits the icon alone, and the
    // result stands in both components.
    effect->SetFranchiseData(nullptr);
    MosskitTesting::ExpectVector(effect->material()->GetVector("_IconData"), {90.0f, 90.0f, 0.0f, 0.0f});
    // The effect answers with its own material whatever base it is handed, even null.
    EXPECT_EQ(effect->GetModifiedMaterial(nullptr), effect->material());
}

TEST_F(UIElementsTest, MeshEffectLeavesTheImageWhenDisabledOrRemoved)
{
    ButtonMeshEffect* effect = Effect(Type::custom);
    auto* image = effect->gameObject()->GetComponent<Engine::RawImage>();
    ASSERT_NE(effect->material(), nullptr);
    // The image must render with the effect's copy first, or the checks after disabling would
    // prove nothing.
    ASSERT_EQ(image->materialForRendering(), effect->material());

    // Disabled, the effect destroys its material: the image renders with its own material again.
    effect->SetEnabled(false);
    // The image's own field and the material it renders with are checked apart: the field can be
    // cleared while the modifier still hands out the destroyed copy.
    EXPECT_EQ(image->material, nullptr);
    EXPECT_EQ(image->materialForRendering(), nullptr) << "the destroyed copy is still rendered";

    // Enabled again, it makes a new copy and renders with it.
    effect->SetEnabled(true);
    ASSERT_NE(effect->material(), nullptr);
    EXPECT_EQ(image->materialForRendering(), effect->material());

    // Removed, it leaves no modifier behind that would call into the destroyed component.
    Engine::DestroyImmediate(effect);
    EXPECT_FALSE(static_cast<bool>(image->materialModifier));
    // Marking the material dirty makes the image work out its material again, which is when a
    // leftover modifier would be called.
    image->SetMaterialDirty();
    EXPECT_EQ(image->materialForRendering(), nullptr);
}

// An effect can be off because its component is disabled or because its object is inactive. Both
// must only remember the franchise and make the material once the effect is on again.
TEST_F(UIElementsTest, AFranchiseChangeWhileDisabledLeavesTheImageUntilEnabled)
{
    ZORVPlatform::FranchiseData franchise;
    franchise.CypBackgroundColor = {0.2f, 0.2f, 0.6f, 1.0f};
    for (const bool byObject : {false, true})
    {
        SCOPED_TRACE(byObject ? "object inactive" : "component disabled");
        ButtonMeshEffect* effect = Effect(Type::cyp);
        Engine::GameObject* go = effect->gameObject();
        auto* image = go->GetComponent<Engine::RawImage>();
        if (byObject)
            go->SetActive(false);
        else
            effect->SetEnabled(false);
        ASSERT_EQ(image->material, nullptr);

        // The top panel hands the franchise to a button that is switched off: the image keeps
        // rendering with its own material, and nothing is made that only the enabling would free.
        effect->SetFranchiseData(&franchise);
        EXPECT_EQ(image->material, nullptr) << "a disabled effect put its material on the image";
        EXPECT_EQ(effect->material(), nullptr);

        // Switched on, it builds its material with the colour it was given.
        if (byObject)
            go->SetActive(true);
        else
            effect->SetEnabled(true);
        ASSERT_NE(effect->material(), nullptr);
        EXPECT_EQ(image->materialForRendering(), effect->material());
        // The franchise's cyp colour is dark, so its contrasting background is white.
        MosskitTesting::ExpectColor(effect->material()->GetColor("_BackgroundColor"), {1, 1, 1, 1});

        // Switched off and removed, the image is left with no copy of the effect's.
        effect->SetEnabled(false);
        // The franchise is set once more while the effect is off, right before the removal: a
        // material made at this point would have no later disabling to clear it.
        effect->SetFranchiseData(&franchise);
        Engine::DestroyImmediate(effect);
        EXPECT_EQ(image->material, nullptr) << "the removed effect's material stays on the image";
    }
}

// The component makes a material when its image has none and takes over a fitting one that is
// already there. Only a material it made itself is its own to remove.
TEST_F(UIElementsTest, RoundedCornersMakeOrReuseTheirMaterial)
{
    Engine::GameObject* plain = Rect("Plain", 200, 100);
    plain->AddComponent<Engine::Image>();
    auto* own = plain->AddComponent<ImageWithRoundedCorners>();
    ASSERT_NE(own->material, nullptr);
    EXPECT_EQ(own->material->name, "RoundedCornersMaterial");
    // Width and height come from the rectangle, and 80 is the radius the component starts with.
    MosskitTesting::ExpectVector(own->material->GetVector("_WidthHeightRadius"), {200, 100, 80, 0});
    plain->GetComponent<Engine::RectTransform>()->SetSizeDelta({300, 100});
    // No frame runs between the resize and this check: the component must answer the size change
    // at once, or the corners would be stretched to the old proportions.
    MosskitTesting::ExpectVector(own->material->GetVector("_WidthHeightRadius"), {300, 100, 80, 0});

    Engine::GameObject* shared = Rect("Shared", 50, 50);
    auto* image = shared->AddComponent<Engine::Image>();
    // The given material uses the component's own shader, which is what lets it be reused. It is
    // set before the component is added, since the component looks at the image as it wakes.
    auto given = Mosskit::Effects::Shaders::NewMaterial(ImageWithRoundedCorners::ShaderName, "Given");
    image->material = given;
    auto* reuse = shared->AddComponent<ImageWithRoundedCorners>();
    EXPECT_EQ(reuse->material, given);
    Engine::DestroyImmediate(reuse);
    EXPECT_EQ(image->material, given) << "a material it did not make is left alone";
}

TEST_F(UIElementsTest, ACopiedRoundedImageRoundsWithItsOwnMaterial)
{
    // The copied graphic carries the material the original made: the copy makes its own, so a
    // resize of either leaves the other's corners, and the original's end leaves the copy's.
    Engine::GameObject* original = Rect("Card", 200, 100);
    original->AddComponent<Engine::Image>();
    auto* originalCorners = original->AddComponent<ImageWithRoundedCorners>();
    Engine::GameObject* copy = Engine::Instantiate(original);
    auto* copyCorners = copy->GetComponent<ImageWithRoundedCorners>();
    ASSERT_NE(copyCorners->material, nullptr);
    EXPECT_NE(copyCorners->material.get(), originalCorners->material.get());
    // The copied image must point to the new material too. If only the component changed, the copy
    // would still be drawn with the original's size.
    EXPECT_EQ(copy->GetComponent<Engine::Image>()->material, copyCorners->material);

    copy->GetComponent<Engine::RectTransform>()->SetSizeDelta({50, 50});
    MosskitTesting::ExpectVector(originalCorners->material->GetVector("_WidthHeightRadius"),
                                 {200, 100, 80, 0});
    MosskitTesting::ExpectVector(copyCorners->material->GetVector("_WidthHeightRadius"), {50, 50, 80, 0});

    // The material is held here before the original goes, so the checks below compare with the
    // material itself and not with whatever the component holds later.
    const auto copysMaterial = copyCorners->material;
    Engine::DestroyImmediate(original);
    EXPECT_EQ(copy->GetComponent<Engine::Image>()->material, copysMaterial);
    copy->GetComponent<Engine::RectTransform>()->SetSizeDelta({60, 40});
    MosskitTesting::ExpectVector(copysMaterial->GetVector("_WidthHeightRadius"), {60, 40, 80, 0});

    // A copy of an image whose rounded material was given to it shares that material, as the
    // original does.
    Engine::GameObject* given = Rect("Given", 50, 50);
    auto material = Mosskit::Effects::Shaders::NewMaterial(ImageWithRoundedCorners::ShaderName, "Given");
    given->AddComponent<Engine::Image>()->material = material;
    given->AddComponent<ImageWithRoundedCorners>();
    EXPECT_EQ(Engine::Instantiate(given)->GetComponent<ImageWithRoundedCorners>()->material, material);
}

TEST_F(UIElementsTest, SwapLoaderLoopsEvery548SecondsAndPausesInPlace)
{
    Engine::GameObject* loader = Rect("Loader", 60, 60);
    // The loader finds its bricks by these names as it wakes, so they are made before the
    // component is added.
    for (const char* name : {ZORVPlatform::Spinners::ClassicSwapAnimation::ClassicSwapAnimation::RedBrickName,
                             ZORVPlatform::Spinners::ClassicSwapAnimation::ClassicSwapAnimation::GreenBrickName,
                             ZORVPlatform::Spinners::ClassicSwapAnimation::ClassicSwapAnimation::BlueBrickName})
        Rect(name, 10, 10, loader->transform());
    auto* swap = loader->AddComponent<ZORVPlatform::Spinners::ClassicSwapAnimation::ClassicSwapAnimation>();
    ASSERT_NE(swap->sequence(), nullptr);
    EXPECT_NEAR(swap->sequence()->Duration(false), 5.48f, 1e-4f);
    Frames(25, 0.02f);  // half a second: green's first hop to the right is under way
    EXPECT_TRUE(swap->sequence()->IsPlaying());
    // Children keep the order they were made in, so index 1 is green.
    auto* green = loader->transform()->GetChild(1)->gameObject()->GetComponent<Engine::RectTransform>();
    const Engine::Vector2 before = green->anchoredPosition();
    EXPECT_GT(before.x, 0.0f) << "green moves right in the first phase";
    loader->SetActive(false);
    // A whole second passes while the loader is hidden. An animation that ran on, or went back to
    // its start, would leave green somewhere else.
    Frames(50, 0.02f);
    EXPECT_FALSE(swap->sequence()->IsPlaying());
    EXPECT_FLOAT_EQ(green->anchoredPosition().x, before.x);
    loader->SetActive(true);
    // A tenth of a second is enough to see green move on from where it stopped.
    Frames(5, 0.02f);
    EXPECT_TRUE(swap->sequence()->IsPlaying());
    EXPECT_NE(green->anchoredPosition().x, before.x);
}

TEST_F(UIElementsTest, SwapLoaderGivenItsBricksAfterWakingPlaysWithThem)
{
    using ZORVPlatform::Spinners::ClassicSwapAnimation::ClassicSwapAnimation;
    // Returns the bricks in the order red, green, blue, the order in which SetBricks is given
    // them. The prefix keeps their names away from those the loader looks for.
    auto bricks = [&](Engine::GameObject* parent, const char* prefix)
    {
        std::vector<Engine::RectTransform*> rects;
        for (const char* colour : {"Red", "Green", "Blue"})
            rects.push_back(Rect(std::string(prefix) + colour, 10, 10, parent->transform())
                                ->GetComponent<Engine::RectTransform>());
        return rects;
    };

    // Bricks under other names: nothing to animate when it wakes, then the bricks are handed over.
    Engine::GameObject* loader = Rect("Loader", 60, 60);
    auto own = bricks(loader, "Brick");
    auto* swap = loader->AddComponent<ClassicSwapAnimation>();
    // With no bricks found there is no sequence at all, so callers have to allow for null here.
    EXPECT_EQ(swap->sequence(), nullptr);
    swap->SetBricks(own[0], own[1], own[2]);
    Frames(25, 0.02f);
    ASSERT_NE(swap->sequence(), nullptr);
    EXPECT_TRUE(swap->sequence()->IsPlaying());
    EXPECT_GT(own[1]->anchoredPosition().x, 0.0f) << "green moves right in the first phase";

    // New bricks for a loader that plays: it goes on playing, with them.
    auto other = bricks(loader, "Other");
    // The second set replaces a running sequence. The new green brick has to move, which shows
    // that the new sequence drives the new bricks and is started without a further call.
    swap->SetBricks(other[0], other[1], other[2]);
    Frames(25, 0.02f);
    ASSERT_NE(swap->sequence(), nullptr);
    EXPECT_TRUE(swap->sequence()->IsPlaying());
    EXPECT_GT(other[1]->anchoredPosition().x, 0.0f);

    // Handed over while its object is inactive: it waits for the object to show.
    Engine::GameObject* hidden = Rect("Hidden", 60, 60);
    auto later = bricks(hidden, "Brick");
    auto* quiet = hidden->AddComponent<ClassicSwapAnimation>();
    // The object is hidden only after the loader has woken without bricks, so the hand-over is the
    // first time it has something to animate.
    hidden->SetActive(false);
    quiet->SetBricks(later[0], later[1], later[2]);
    Frames(5, 0.02f);
    // The sequence is made at the hand-over but stays paused, and activating the object starts it.
    ASSERT_NE(quiet->sequence(), nullptr);
    EXPECT_FALSE(quiet->sequence()->IsPlaying());
    hidden->SetActive(true);
    Frames(5, 0.02f);
    EXPECT_TRUE(quiet->sequence()->IsPlaying());
}

TEST_F(UIElementsTest, VariantsAreSharedAndToggleSetsQuietly)
{
    using ZORVPlatform::UIElements::ButtonVariants;
    // Two calls give the same pointer, so a change made through one would be seen by every user of
    // that variant.
    EXPECT_EQ(ButtonVariants::CloseButton(), ButtonVariants::CloseButton());
    EXPECT_EQ(ButtonVariants::BackButton()->icon, Mosskit::Foundation::Types::Icon::ArrowLeft);
    EXPECT_EQ(ButtonVariants::SettingsButton()->style, Mosskit::Foundation::Types::ColorStyle::TonalOnDark);
    EXPECT_FALSE(ButtonVariants::CloseButton()->hasPadding);
    EXPECT_TRUE(ButtonVariants::CloseButton()->autoSizeWithBreakpoints);

    Engine::GameObject* go = Rect("Toggle", 40, 40);
    auto* toggle = go->AddComponent<Engine::Toggle>();
    int heard = 0;
    toggle->onValueChanged.AddListener([&](bool) { ++heard; });
    // The last argument says whether listeners are told. The value is flipped from the current
    // one, so there is a real change that could be heard.
    VEXO::ModelSDK::UISetExtensions::Set(*toggle, !toggle->isOn(), false);
    EXPECT_EQ(heard, 0);
    // The state is read again because the quiet call came in between. Flipping it once more makes
    // the second call a change as well.
    const bool now = toggle->isOn();
    VEXO::ModelSDK::UISetExtensions::Set(*toggle, !now, true);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(toggle->isOn(), !now);
}

}  // namespace
