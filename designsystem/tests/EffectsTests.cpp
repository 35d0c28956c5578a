// Stylized panels, outlines, rounded corners, gradients and the colour tint: the shader
// properties they compute from their options and rectangles, their child graphics and when they
// redraw.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "designsystem/Effects/GradientBackground.h"
#include "designsystem/Effects/HSBEffect.h"
#include "designsystem/Effects/OutlinePanel.h"
#include "designsystem/Effects/StylizedPanel.h"
#include "designsystem/Utils/Extensions.h"
#include "designsystem/tests/EffectsFixture.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/ui/Graphic.h"

using namespace Mosskit;
using namespace Mosskit::Effects;
using Engine::Color;
using Engine::GameObject;
using Engine::Vector4;
using Foundation::BorderRadius;
using Foundation::BorderWidth;
using Foundation::ShadowLevel;

namespace
{

using MosskitTesting::ExpectColor;
using MosskitTesting::ExpectVector;

// Adds the helpers shared by the tests below. A typical test builds an object, calls setters, lets
// a frame run and then reads the material back, because the panel and outline setters only mark
// their component dirty and the values reach the shader with the next frame. Gradients differ and
// write at once, so their test reads without running a frame.
class EffectsTest : public MosskitTesting::SceneFixture
{
protected:
    // Every call makes another object called Panel, so a test may hold several at once, each with
    // its own component and options.
    StylizedPanel* Panel(float width, float height)
    {
        return Rect("Panel", width, height)->AddComponent<StylizedPanel>();
    }
    // Dereferences without a check, which holds because a panel draws as soon as it is enabled and
    // so has its base material right after AddComponent. The reference must not be used once the
    // panel is destroyed, since its materials go with it.
    static Engine::Material& Base(StylizedPanel& panel) { return *panel.baseMaterial(); }
    /// The panel's rectangle edges (left, bottom, right, top) in world units.
    static Vector4 Edges(const Engine::RectTransform& rect)
    {
        // Corner 0 is the lower left and corner 2 the upper right, so these two give all four
        // edges as long as the rectangle is not rotated.
        auto corners = rect.GetWorldCorners();
        return {corners[0].x, corners[0].y, corners[2].x, corners[2].y};
    }
};

// Token radii are doubled on their way to the shader, while raw numbers go through as they are.
// The exception is the pill: twice the Round radius of 999 is 1998, and that value makes the panel
// use the shorter side of its rectangle instead, 40 for a panel of 100 by 40.
TEST_F(EffectsTest, RoundingIsTwiceTheTokenRadiusAndThePillTakesTheShorterSide)
{
    struct Case
    {
        const char* what;
        std::function<void(StylizedPanel&)> set;
        float rounding;
        // Whether the setter is expected to leave the panel in override mode: a raw number does, a
        // token does not.
        bool overriding;
    };
    // Md reaches 40 by doubling its radius of 20 and Round reaches 40 through the shorter side, so
    // the two agree only because of the size chosen here. The raw rows separate the pill value
    // from the radius: 1998 is taken as a pill, 999 is drawn as 999.
    const std::vector<Case> cases = {
        {"Round token", [](StylizedPanel& p) { p.SetRounding(BorderRadius::Round); }, 40.0f, false},
        {"raw twice Round", [](StylizedPanel& p) { p.SetRounding(2.0f * Foundation::Border::RoundRadius); }, 40.0f, true},
        {"Md token", [](StylizedPanel& p) { p.SetRounding(BorderRadius::Md); }, 40.0f, false},
        {"Sm token", [](StylizedPanel& p) { p.SetRounding(BorderRadius::Sm); }, 32.0f, false},
        {"raw 12.5", [](StylizedPanel& p) { p.SetRounding(12.5f); }, 12.5f, true},
        {"raw Round radius once", [](StylizedPanel& p) { p.SetRounding(Foundation::Border::RoundRadius); }, 999.0f, true},
    };
    for (const Case& c : cases)
    {
        // A fresh panel for each case, because a raw setter leaves override mode on and would
        // change what the next case reports.
        StylizedPanel* panel = Panel(100.0f, 40.0f);
        c.set(*panel);
        // So far the setter has only marked the panel; the values can be compared after the frame
        // that redraws it.
        EXPECT_TRUE(panel->IsDirty()) << c.what;
        Frames(1);
        EXPECT_FLOAT_EQ(Base(*panel).GetFloat("_Rounding"), c.rounding) << c.what;
        EXPECT_EQ(panel->configurableOptions().IsOverridingDefaults(), c.overriding) << c.what;
        ExpectVector(Base(*panel).GetVector("_WidthHeight"), {100.0f, 40.0f, 0.0f, 0.0f}, c.what);
    }

    // The rounded-corner mask takes the radius itself, and the pill the shorter side.
    GameObject* image = Rect("Picture", 100.0f, 40.0f);
    // Md gives 20 here, half of what the same token gives a stylized panel, so a change to the
    // doubling there must not reach this component.
    auto* corners = image->AddComponent<SdfRoundedCorners>();
    corners->SetRounding(BorderRadius::Md);
    Frames(1);
    EXPECT_FLOAT_EQ(corners->material()->GetFloat("_Rounding"), 20.0f);
    EXPECT_EQ(corners->material()->name, "RoundingMaterial_" + std::to_string(corners->GetInstanceID()));
    EXPECT_EQ(corners->material()->shader()->name, "Sdf/CornerRounding");
    // The test adds no Image itself: the component brings one along and draws by putting its
    // material on it.
    EXPECT_EQ(image->GetComponent<Engine::Image>()->material, corners->material());
    // The pill is resolved against the rectangle of 100 by 40, so the value becomes min(100, 40) =
    // 40.
    corners->SetRounding(BorderRadius::Round);
    Frames(1);
    EXPECT_FLOAT_EQ(corners->material()->GetFloat("_Rounding"), 40.0f);
    corners->SetRounding(7.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(corners->material()->GetFloat("_Rounding"), 7.0f);
}

// White as the secondary colour counts as not chosen. The panel then multiplies the primary's red,
// green and blue by 0.8 and keeps its alpha: 0.5, 1.0 and 0.25 become 0.4, 0.8 and 0.2, with alpha
// still 0.9. An explicit white therefore cannot be told from the default.
TEST_F(EffectsTest, AWhiteSecondaryColourIsDerivedFromThePrimary)
{
    StylizedPanel* panel = Panel(100.0f, 40.0f);
    panel->SetPrimaryColor({0.5f, 1.0f, 0.25f, 0.9f});
    Frames(1);
    ExpectColor(Base(*panel).GetColor("_Color"), {0.5f, 1.0f, 0.25f, 0.9f});
    ExpectColor(Base(*panel).GetColor("_SecondaryColor"), {0.4f, 0.8f, 0.2f, 0.9f});

    // A colour other than white is used as given, with its own alpha of 1 and not the primary's
    // 0.9.
    panel->SetSecondaryColor({0.1f, 0.2f, 0.3f, 1.0f});
    Frames(1);
    ExpectColor(Base(*panel).GetColor("_SecondaryColor"), {0.1f, 0.2f, 0.3f, 1.0f});
    // Nearly white is white by the engine's colour equality.
    panel->SetSecondaryColor({1.0f, 1.0f, 1.0f - 1e-6f, 1.0f});
    Frames(1);
    // Blue is off by one millionth, yet the derived colour returns, which an exact comparison with
    // white would not give.
    ExpectColor(Base(*panel).GetColor("_SecondaryColor"), {0.4f, 0.8f, 0.2f, 0.9f});
}

// The four shadow sizes are distances added to the panel's edges, in the order right, left, top,
// bottom. The shadow graphic is the panel's rectangle grown by them, and its shader gets both the
// grown size and the sizes. The second half covers what removes the shadow and how it comes back.
TEST_F(EffectsTest, TheShadowExtendsThePanelByItsSizesAndGoesWhenNotWanted)
{
    StylizedPanel* panel = Panel(100.0f, 50.0f);
    panel->SetOptions(StylizedPanelOptions{});  // raw defaults: shadow (0, 0, 0, 5)
    Frames(1);
    Engine::Image* shadow = panel->shadowImage();
    // The accessor returns null while no shadow is drawn, so this has to hold before the rectangle
    // is read.
    ASSERT_NE(shadow, nullptr);
    const Engine::Rect shadowRect = shadow->rectTransform()->rect();
    EXPECT_FLOAT_EQ(shadowRect.width, 100.0f);
    EXPECT_FLOAT_EQ(shadowRect.height, 55.0f);
    // These edges are the base for the later comparisons in this test, which works because the
    // panel itself is not moved or resized again.
    const Vector4 panelEdges = Edges(*panel->rectTransform());
    ExpectVector(Edges(*shadow->rectTransform()), {panelEdges.x, panelEdges.y - 5.0f, panelEdges.z, panelEdges.w},
                 "reaches 5 below");
    Engine::Material& m = *panel->shadowMaterial();
    EXPECT_EQ(m.shader()->name, "Sdf/SoftShadow");
    EXPECT_EQ(m.name, "ShadowMaterial_" + std::to_string(panel->GetInstanceID()));
    // The size written is that of the grown graphic, 50 + 5 = 55 high, not that of the panel.
    ExpectVector(m.GetVector("_WidthHeight"), {100.0f, 55.0f, 0.0f, 0.0f});
    ExpectVector(m.GetVector("_ShadowSize"), {0.0f, 0.0f, 0.0f, 5.0f});
    ExpectColor(m.GetColor("_Color"), {0.0f, 0.0f, 0.0f, 1.0f});
    ExpectColor(m.GetColor("_SecondaryColor"), {0.0f, 1.0f, 1.0f, 1.0f});

    // x reaches beyond the right edge, y beyond the left one, z above the top.
    panel->SetShadowSize(4.0f, 0.0f, 0.0f, 0.0f);
    Frames(1);
    ExpectVector(Edges(*panel->shadowImage()->rectTransform()), {panelEdges.x, panelEdges.y, panelEdges.z + 4.0f, panelEdges.w},
                 "4 beyond the right");
    // Four different values show which component goes to which side: 1 right, 2 left, 3 top and 4
    // below. The graphic becomes 100 + 1 + 2 = 103 wide and 50 + 3 + 4 = 57 high.
    panel->SetShadowSize(1.0f, 2.0f, 3.0f, 4.0f);
    Frames(1);
    ExpectVector(Edges(*panel->shadowImage()->rectTransform()),
                 {panelEdges.x - 2.0f, panelEdges.y - 4.0f, panelEdges.z + 1.0f, panelEdges.w + 3.0f}, "each side");

    struct NoShadow
    {
        const char* what;
        std::function<void(StylizedPanel&)> set;
    };
    // One of these is enough to drop the shadow: a primary colour that is not fully opaque, even
    // at alpha 0.99, sizes that are all zero, or the switch.
    const std::vector<NoShadow> none = {
        {"translucent primary", [](StylizedPanel& p) { p.SetPrimaryColor({1.0f, 1.0f, 1.0f, 0.99f}); }},
        {"no extent", [](StylizedPanel& p) { p.SetShadowSize(0.0f, 0.0f, 0.0f, 0.0f); }},
        {"switched off", [](StylizedPanel& p) { p.EnableShadow(false); }},
    };
    for (const NoShadow& c : none)
    {
        StylizedPanel* p = Panel(100.0f, 50.0f);
        // The shadow has to exist first, otherwise the checks for its absence would pass without
        // anything having been removed.
        p->SetOptions(StylizedPanelOptions{});
        Frames(1);
        ASSERT_NE(p->shadowImage(), nullptr) << c.what;
        c.set(*p);
        // Removal takes the redraw that gives the graphic up and then its deferred destruction, so
        // the child is looked for after two frames.
        Frames(2);
        EXPECT_EQ(p->shadowImage(), nullptr) << c.what;
        // The accessor could return null while the child object lived on, so the hierarchy is
        // searched as well.
        EXPECT_EQ(p->graphicsRoot()->gameObject()->FindChild(StylizedPanel::ShadowGraphicName), nullptr) << c.what;
    }

    // Switched off from the start: no shadow graphic is ever made; switching it on makes one.
    StylizedPanel* plain = Panel(60.0f, 20.0f);
    plain->EnableShadow(false);
    Frames(1);
    EXPECT_EQ(plain->shadowImage(), nullptr);
    plain->EnableShadow(true);
    Frames(1);
    ASSERT_NE(plain->shadowImage(), nullptr);
    EXPECT_FLOAT_EQ(plain->shadowImage()->rectTransform()->rect().height, 22.0f);  // Level1 below: 2
}

// SetShaderPropertiesFromTransform is called directly to get two redraws with no frame between
// them. The first gives up the graphic, whose destruction is still pending when the second runs.
// The second must make a new graphic, since a reused one would disappear as soon as the pending
// destruction is carried out.
TEST_F(EffectsTest, AShadowDroppedAndWantedAgainInOneFrameIsDrawnByANewGraphic)
{
    StylizedPanel* panel = Panel(100.0f, 50.0f);
    panel->SetOptions(StylizedPanelOptions{});
    Frames(1);
    panel->EnableShadow(false);
    panel->SetShaderPropertiesFromTransform();  // the old graphic is only marked for destruction
    panel->EnableShadow(true);
    panel->SetShaderPropertiesFromTransform();
    Frames(1);
    ASSERT_NE(panel->shadowImage(), nullptr);
    // Being non-null is not enough, as an object marked for destruction can still be reached for a
    // while.
    EXPECT_FALSE(panel->shadowImage()->gameObject()->IsDestroyRequested());
    EXPECT_FLOAT_EQ(panel->shadowImage()->rectTransform()->rect().height, 55.0f);
}

// Copying a panel copies its child graphics too, so the copy starts with a shadow child it did not
// make. It has to take charge of that child, either removing it or giving it its own material, and
// must neither leave it as it came nor add another beside it.
TEST_F(EffectsTest, ACopyTakesOverTheShadowGraphicItWasCopiedWith)
{
    // The original's shadow is switched off but not yet redrawn when it is copied: the copy's
    // shadow graphic still carries the original's material and must not outlive the copy's options.
    StylizedPanel* panel = Panel(100.0f, 50.0f);
    panel->SetOptions(StylizedPanelOptions{});
    Frames(1);
    ASSERT_NE(panel->shadowImage(), nullptr);
    panel->EnableShadow(false);
    // No frame has run since the shadow was switched off, so the hierarchy being copied still
    // holds the shadow child while the options already ask for none.
    GameObject* copied = Engine::Instantiate(panel->gameObject());
    auto* copy = copied->GetComponent<StylizedPanel>();
    ASSERT_NE(copy, nullptr);
    Frames(2);
    // The child is looked up by name, because a leftover graphic need not be known to the copy's
    // shadowImage().
    EXPECT_EQ(copy->graphicsRoot()->gameObject()->FindChild(StylizedPanel::ShadowGraphicName), nullptr);
    EXPECT_EQ(panel->graphicsRoot()->gameObject()->FindChild(StylizedPanel::ShadowGraphicName), nullptr);

    // With the shadow on, the copy draws its copied shadow graphic with its own material.
    StylizedPanel* shaded = Panel(80.0f, 40.0f);
    shaded->SetOptions(StylizedPanelOptions{});
    Frames(1);
    auto* twin = Engine::Instantiate(shaded->gameObject())->GetComponent<StylizedPanel>();
    Frames(1);
    ASSERT_NE(twin->shadowImage(), nullptr);
    // An image still holding the original's material would follow the original's options and not
    // those of the copy.
    EXPECT_EQ(twin->shadowImage()->material, twin->shadowMaterial());
    int shadows = 0;
    // Counting the children by name catches a second shadow, which shadowImage() would hide by
    // returning just one.
    Engine::GameObject* root = twin->graphicsRoot()->gameObject();
    for (int i = 0; i < root->childCount(); ++i)
        shadows += root->GetChild(i)->name == StylizedPanel::ShadowGraphicName;
    EXPECT_EQ(shadows, 1);
}

// A panel is either in token mode or in override mode. A raw setter turns the overrides on,
// starting from the values the tokens gave. Token setters called after that are converted into raw
// overrides, and handing over a whole set of token options returns the panel to token mode.
TEST_F(EffectsTest, RawSettersSwitchToOverridesUntilTokenOptionsReturn)
{
    StylizedPanel* panel = Panel(100.0f, 40.0f);
    StylizedPanelMossKitOptions tokens;
    tokens.Rounding = BorderRadius::Md;
    // These convert to 1, 2, 3 and 4, all different, so a component that changed places in _Insets
    // would be noticed.
    tokens.Padding = {BorderWidth::Thin, BorderWidth::Subtle, BorderWidth::Medium, BorderWidth::Bold};
    panel->SetOptions(tokens);
    Frames(1);
    ExpectVector(Base(*panel).GetVector("_Insets"), {1.0f, 2.0f, 3.0f, 4.0f});

    // This call switches the mode. Padding is not touched, so the insets must stay as the tokens
    // left them and not fall back to the raw defaults.
    panel->SetRounding(12.5f);
    panel->SetPrimaryColor({0.2f, 0.4f, 0.6f, 1.0f});
    Frames(1);
    EXPECT_TRUE(panel->configurableOptions().IsOverridingDefaults());
    EXPECT_FLOAT_EQ(Base(*panel).GetFloat("_Rounding"), 12.5f);
    ExpectColor(Base(*panel).GetColor("_Color"), {0.2f, 0.4f, 0.6f, 1.0f});
    ExpectVector(Base(*panel).GetVector("_Insets"), {1.0f, 2.0f, 3.0f, 4.0f}, "overrides start from the tokens");

    // A token setter in override mode draws what the token draws in token mode.
    panel->SetRounding(BorderRadius::Lg);
    // In raw units Chunky is 8 and Level3 is 5, while Lg above becomes 48, twice its radius of 24.
    panel->SetPadding(BorderWidthVector4{BorderWidth::Chunky, BorderWidth::None, BorderWidth::None, BorderWidth::None});
    panel->SetShadowSize(ShadowSizeVector4{ShadowLevel::None, ShadowLevel::None, ShadowLevel::None, ShadowLevel::Level3});
    Frames(1);
    // Single token setters do not leave override mode, unlike the call with whole token options
    // below.
    EXPECT_TRUE(panel->configurableOptions().IsOverridingDefaults());
    EXPECT_FLOAT_EQ(Base(*panel).GetFloat("_Rounding"), 48.0f);
    ExpectVector(Base(*panel).GetVector("_Insets"), {8.0f, 0.0f, 0.0f, 0.0f});
    ExpectVector(panel->shadowMaterial()->GetVector("_ShadowSize"), {0.0f, 0.0f, 0.0f, 5.0f});

    // Token options switch back; the overrides are rebuilt from them.
    panel->SetOptions(tokens);
    Frames(1);
    EXPECT_FALSE(panel->configurableOptions().IsOverridingDefaults());
    EXPECT_FLOAT_EQ(Base(*panel).GetFloat("_Rounding"), 40.0f);
    // The 48 set before is gone and the overrides hold twice the Md radius of 20, so the next raw
    // setter starts from the tokens again.
    EXPECT_FLOAT_EQ(panel->configurableOptions().overrideOptions.Rounding, 40.0f);
    // The colour set by hand does not survive the switch either; white is what the token options
    // carry by default.
    ExpectColor(Base(*panel).GetColor("_Color"), Color::white());

    // The current options are a copy: changing it changes nothing until it is handed back.
    StylizedPanelOptions current = panel->GetCurrentOptions();
    current.Rounding = 3.0f;
    EXPECT_FALSE(panel->IsDirty());
    EXPECT_FLOAT_EQ(panel->options().Rounding, 40.0f);
    // Raw options are taken over without conversion, so the 3 is drawn as 3 and not doubled.
    panel->SetOptions(current);
    Frames(1);
    EXPECT_FLOAT_EQ(Base(*panel).GetFloat("_Rounding"), 3.0f);
}

// Drawing is deferred: a setter raises the dirty flag, and the next frame writes the values and
// clears it. A panel has materials of its own, named after its instance id and released together
// with it.
TEST_F(EffectsTest, SettersRedrawOnceAtTheNextFrameWithThePanelsOwnMaterials)
{
    StylizedPanel* a = Panel(100.0f, 40.0f);
    // A twin with the same size and options, so a material shared between equal panels would be
    // caught.
    StylizedPanel* b = Panel(100.0f, 40.0f);
    ASSERT_NE(a->baseMaterial(), nullptr);  // drawn when enabled
    EXPECT_NE(a->baseMaterial(), b->baseMaterial());
    EXPECT_EQ(a->baseMaterial()->shader()->name, "Sdf/Rectangle");
    EXPECT_EQ(a->baseMaterial()->name, "BaseMaterial_" + std::to_string(a->GetInstanceID()));
    EXPECT_EQ(a->baseImage()->material, a->baseMaterial());

    a->SetPrimaryColor(Color::red());
    ExpectColor(Base(*a).GetColor("_Color"), Color::white(), "not before the update");
    Frames(1);
    ExpectColor(Base(*a).GetColor("_Color"), Color::red());
    ExpectColor(Base(*b).GetColor("_Color"), Color::white(), "no leak between panels");
    EXPECT_FALSE(a->IsDirty());

    // A resize redraws with the new size; the base graphic follows the panel's rectangle.
    a->rectTransform()->SetSizeDelta({80.0f, 30.0f});
    Frames(1);
    ExpectVector(Base(*a).GetVector("_WidthHeight"), {80.0f, 30.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(a->baseImage()->rectTransform()->rect().width, 80.0f);

    // A mask's substitute material gets the values too.
    auto substitute = std::make_shared<Engine::Material>(*a->baseMaterial());
    a->baseImage()->SetMaterialForRendering(substitute);
    a->SetPrimaryColor(Color::blue());
    Frames(1);
    ExpectColor(substitute->GetColor("_Color"), Color::blue());

    // Destroying the panel releases its materials.
    Engine::Ref<Engine::Material> material = a->baseMaterial().get();
    // Destroy is deferred, so a frame has to pass before the material can be expected to be gone.
    Engine::Destroy(a->gameObject());
    Frames(1);
    EXPECT_EQ(material, nullptr);
}

// Siblings are drawn in order, later ones on top. The panel's graphics therefore hang under one
// root that is its first child, and within that root the shadow comes before the base.
TEST_F(EffectsTest, TheGraphicsDrawBelowThePanelsChildrenAndTheBaseOverTheShadow)
{
    GameObject* go = Rect("Card", 100.0f, 50.0f);
    // The label exists before the panel is added, so the root has to move ahead of a child that is
    // already there. Appending it would draw the panel over the label.
    GameObject* label = Rect("Label", 10.0f, 10.0f, go->transform());
    auto* panel = go->AddComponent<StylizedPanel>();
    panel->SetOptions(StylizedPanelOptions{});
    Frames(1);
    ASSERT_EQ(go->childCount(), 2);
    EXPECT_EQ(go->GetChild(0)->name, "GraphicsRoot");
    EXPECT_EQ(go->GetChild(1), label);
    GameObject* root = go->GetChild(0);
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->GetChild(0)->name, "ShadowGraphic");
    EXPECT_EQ(root->GetChild(1)->name, "BaseGraphic");
    EXPECT_TRUE(root->GetChild(1)->GetComponent<Engine::Image>()->maskable);

    // A copy finds its graphics again instead of making second ones.
    GameObject* copy = Engine::Instantiate(go);
    Frames(1);
    // A second root would make three children here, and second graphics would raise the count
    // checked next.
    ASSERT_EQ(copy->childCount(), 2);
    EXPECT_EQ(copy->GetChild(0)->childCount(), 2);
    auto* copied = copy->GetComponent<StylizedPanel>();
    // The graphics are taken over but the material is not: sharing it would let the colours of one
    // panel show in the other.
    EXPECT_NE(copied->baseMaterial(), panel->baseMaterial());
    EXPECT_EQ(copied->baseImage()->gameObject()->parent(), copy->GetChild(0));
}

// The centre's y reaches the shader as 1 - y, so 0.2 becomes 0.8 and 0 becomes 1, while x is
// unchanged. The other options checked here go through as given. No frame is run, because these
// setters write to the material at once.
TEST_F(EffectsTest, GradientsWriteTheirOptionsAndTheRadialCentreIsFlipped)
{
    GameObject* go = Rect("Backdrop", 100.0f, 100.0f);
    auto* radial = go->AddComponent<RadialGradientBackground>();
    // No RawImage was added by the test, so the gradient component has brought its own.
    auto* raw = go->GetComponent<Engine::RawImage>();
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->material, radial->Material());
    EXPECT_EQ(radial->Material()->shader()->name, "Sdf/RadialGradientCSS");
    EXPECT_EQ(radial->Material()->name, "RadialGradientCSS_" + std::to_string(radial->GetInstanceID()));
    radial->SetCenter({0.5f, 0.2f});
    radial->SetGradientSize({2.0f, 3.0f});
    radial->SetColor2(Color::red());
    ExpectVector(radial->Material()->GetVector("_Center"), {0.5f, 0.8f, 0.0f, 0.0f});
    ExpectVector(radial->Material()->GetVector("_GradientSize"), {2.0f, 3.0f, 0.0f, 0.0f});
    ExpectColor(radial->Material()->GetColor("_Color2"), Color::red());
    // Not set above, so this is the default end of the gradient.
    EXPECT_FLOAT_EQ(radial->Material()->GetFloat("_GradientEnd"), 1.0f);

    // Options derived from the radial ones are kept as given.
    struct LauncherOptions : RadialGradientBackgroundOptions
    {
        // A value the base options do not have, used to find out whether the object itself is kept
        // or just its base part.
        int extra = 7;
    };
    // Handed over as a shared pointer, since passing it by value as the base type would slice off
    // the extra member.
    auto derived = std::make_shared<LauncherOptions>();
    derived->Center = {0.25f, 0.0f};
    radial->SetOptions(derived);
    ExpectVector(radial->Material()->GetVector("_Center"), {0.25f, 1.0f, 0.0f, 0.0f});
    // A cast to a reference throws std::bad_cast if the component holds a plain base object.
    EXPECT_EQ(dynamic_cast<LauncherOptions&>(radial->options()).extra, 7);

    GameObject* bar = Rect("Bar", 100.0f, 10.0f);
    auto* linear = bar->AddComponent<LinearGradientBackground>();
    LinearGradientBackgroundOptions options;
    options.GradientStart = 0.25f;
    options.GradientEnd = 0.75f;
    options.Direction = 3;
    // First the whole set, then one colour: the setter must change that colour alone and leave the
    // start, end and direction given here in place.
    linear->SetOptions(options);
    linear->SetColor1(Color::blue());
    Engine::Material& m = *linear->Material();
    EXPECT_EQ(m.shader()->name, "Sdf/LinearGradient");
    EXPECT_EQ(m.name, "LinearGradient_" + std::to_string(linear->GetInstanceID()));
    EXPECT_FLOAT_EQ(m.GetFloat("_GradientStart"), 0.25f);
    EXPECT_FLOAT_EQ(m.GetFloat("_GradientEnd"), 0.75f);
    EXPECT_EQ(m.GetInt("_GradientDirection"), 3);
    ExpectColor(m.GetColor("_Color1"), Color::blue());
}

// The outline redraws with the next frame like the panel and writes its raw rounding undoubled.
// The tint packs its three HSB values and the colorize amount into one vector, with the blend
// amount apart, and works on a graphic that the object already has.
TEST_F(EffectsTest, AnOutlineAndATintWriteThePropertiesOfTheirGraphics)
{
    GameObject* go = Rect("Frame", 120.0f, 60.0f);
    auto* outline = go->AddComponent<OutlinePanel>();
    outline->SetColor(Color::green());
    outline->SetRounding(16.0f);
    outline->SetWidth(2.0f);
    EXPECT_TRUE(outline->IsDirty());
    Frames(1);
    EXPECT_FALSE(outline->IsDirty());
    Engine::Material& o = *outline->material();
    EXPECT_EQ(o.shader()->name, "Sdf/Outline");
    ExpectColor(o.GetColor("_Color"), Color::green());
    EXPECT_FLOAT_EQ(o.GetFloat("_Rounding"), 16.0f);
    EXPECT_FLOAT_EQ(o.GetFloat("_OutlineWidth"), 2.0f);
    ExpectVector(o.GetVector("_WidthHeight"), {120.0f, 60.0f, 0.0f, 0.0f});

    GameObject* picture = Rect("Picture", 10.0f, 10.0f);
    // Added before the tint, which finds a graphic on its object and does not create one. Without
    // it material() stays null, as the lone tint at the end shows.
    picture->AddComponent<Engine::Image>();
    auto* tint = picture->AddComponent<HSBEffect>();
    ASSERT_NE(tint->material(), nullptr);
    EXPECT_EQ(tint->material()->shader()->name, "VEXO/HSB");
    ExpectVector(tint->material()->GetVector("_HSBC"), {0.0f, 0.0f, 0.0f, 0.0f});
    tint->SetHSB(0.1f, 0.2f, 0.3f);
    tint->SetColorizeAmount(0.5f);
    tint->SetBlendAmount(0.25f);
    Frames(1);
    ExpectVector(tint->material()->GetVector("_HSBC"), {0.1f, 0.2f, 0.3f, 0.5f});
    EXPECT_FLOAT_EQ(tint->material()->GetFloat("_Blend"), 0.25f);
    // Once changed, written every frame: a value changed behind its back is put back.
    tint->material()->SetFloat("_Blend", 0.9f);
    Frames(1);
    EXPECT_FLOAT_EQ(tint->material()->GetFloat("_Blend"), 0.25f);

    // A tint without a graphic has nothing to draw on and does not fail.
    auto* lone = Rect("Lone", 1.0f, 1.0f)->AddComponent<HSBEffect>();
    // The setter gives the tint something to write, so the frame really meets the missing graphic.
    lone->SetColorizeAmount(1.0f);
    Frames(1);
    EXPECT_EQ(lone->material(), nullptr);
}

// An effect has to look up its graphic again when the one it drew on is gone, and not go on with
// the old pointer. What happens when none is left differs: the rounded corners and the gradient
// make a new one, the tint does without.
TEST_F(EffectsTest, EffectsWhoseImageWasDestroyedDrawOnTheImageTheObjectHasNow)
{
    // The outline: its colour and its material go to the image that replaced the destroyed one.
    GameObject* frame = Rect("Frame", 120.0f, 60.0f);
    auto* outline = frame->AddComponent<OutlinePanel>();
    Frames(1);
    // DestroyImmediate removes the image on the spot, so the one added next is the object's only
    // Image and GetComponent cannot find the old one.
    Engine::DestroyImmediate(frame->GetComponent<Engine::Image>());
    auto* replacement = frame->AddComponent<Engine::Image>();
    // The setter marks the outline for a redraw, and that redraw moves the colour and the material
    // to the new image.
    outline->SetColor(Color::green());
    Frames(1);
    EXPECT_EQ(outline->image(), replacement);
    ExpectColor(replacement->color, Color::green(), "outline");
    EXPECT_EQ(replacement->material, outline->material());
    ExpectColor(outline->material()->GetColor("_Color"), Color::green(), "outline");

    // The rounded corners: the same, and an object left without an image gets a new one.
    GameObject* picture = Rect("Picture", 100.0f, 40.0f);
    auto* corners = picture->AddComponent<SdfRoundedCorners>();
    Frames(1);
    Engine::DestroyImmediate(picture->GetComponent<Engine::Image>());
    // This time the test adds no replacement, so the redraw has to supply the image.
    corners->SetRounding(6.0f);
    Frames(1);
    auto* image = picture->GetComponent<Engine::Image>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(corners->image(), image);
    EXPECT_EQ(image->material, corners->material());
    EXPECT_FLOAT_EQ(corners->material()->GetFloat("_Rounding"), 6.0f);

    // The gradient's raw image: the live one, carrying the gradient's material.
    GameObject* backdrop = Rect("Backdrop", 50.0f, 50.0f);
    auto* gradient = backdrop->AddComponent<LinearGradientBackground>();
    Engine::DestroyImmediate(backdrop->GetComponent<Engine::RawImage>());
    // No frame runs between the destruction and this call, so the accessor itself has to provide a
    // live image that carries the material.
    auto* raw = gradient->RawImage();
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw, backdrop->GetComponent<Engine::RawImage>());
    EXPECT_EQ(raw->material, gradient->Material());

    // The tint has nothing left to draw on and lets the frame go on.
    GameObject* tinted = Rect("Tinted", 10.0f, 10.0f);
    tinted->AddComponent<Engine::Image>();
    auto* tint = tinted->AddComponent<HSBEffect>();
    tint->SetColorizeAmount(0.5f);
    Engine::DestroyImmediate(tinted->GetComponent<Engine::Image>());
    Frames(2);
    // The 0.5 was set, but the graphic went before the next frame could write it, so the vector
    // still holds its starting zeros. The tint's material outlives the image.
    ExpectVector(tint->material()->GetVector("_HSBC"), {0.0f, 0.0f, 0.0f, 0.0f}, "tint");
}

TEST_F(EffectsTest, HelpersFindDirectChildrenRotateSpritesAndScaleBrightness)
{
    GameObject* parent = Rect("Parent", 10.0f, 10.0f);
    GameObject* child = Rect("Child", 1.0f, 1.0f, parent->transform());
    GameObject* grandchild = Rect("Deep", 1.0f, 1.0f, child->transform());
    const auto* parentRect = parent->GetComponent<Engine::RectTransform>();
    EXPECT_EQ(Utils::RectTransformExtensions::SearchOrCreateScenode(*parentRect, "Child"), child);
    // A node of this name exists, but one level too deep. The search covers direct children and
    // therefore makes a new node.
    GameObject* made = Utils::RectTransformExtensions::SearchOrCreateScenode(*parentRect, "Deep");
    EXPECT_NE(made, grandchild);
    EXPECT_EQ(made->name, "Deep");
    // The new node does not come attached to the parent; a caller that wants it there has to
    // attach it.
    EXPECT_NE(made->parent(), parent);

    auto* rect = child->GetComponent<Engine::RectTransform>();
    // With the anchors stretched to the parent's corners, the offsets are plain distances from the
    // parent's edges.
    rect->SetAnchorMin({0.0f, 0.0f});
    rect->SetAnchorMax({1.0f, 1.0f});
    // The arguments run top 1, right 2, left 3, bottom 4. Left and bottom become offsetMin as they
    // are. Right and top become offsetMax negated, because inward from the upper right corner is
    // the negative direction.
    Utils::RectTransformExtensions::SetRectTransformTopRightLeftBottom(*rect, 1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(rect->offsetMin(), Engine::Vector2(3.0f, 4.0f));
    EXPECT_EQ(rect->offsetMax(), Engine::Vector2(-2.0f, -1.0f));

    struct Turn
    {
        float width, height, degrees, outWidth, outHeight;
    };
    // The result is the box around the turned rectangle, with width |w cos| + |h sin|. At 45
    // degrees a square of 10 gives 7.07 + 7.07 = 14.14, and a turn of -90 must not produce
    // negative sizes.
    for (const Turn& t : std::vector<Turn>{{20, 10, 0, 20, 10},
                                           {20, 10, 90, 10, 20},
                                           {20, 10, 180, 20, 10},
                                           {10, 10, 45, 14.142136f, 14.142136f},
                                           {20, 10, -90, 10, 20}})
    {
        const Engine::Vector2 size = Utils::SpriteExtensions::GetRotatedSize(t.width, t.height, t.degrees);
        // The tolerance is needed because the cosine of 90 degrees does not come out as exactly
        // zero in floating point.
        EXPECT_NEAR(size.x, t.outWidth, 1e-4f) << t.degrees;
        EXPECT_NEAR(size.y, t.outHeight, 1e-4f) << t.degrees;
    }
    auto texture = std::make_shared<Engine::Texture2D>(40, 16);
    auto sprite = Engine::Sprite::Create(texture, Engine::Rect(0, 0, 40, 16), {0.5f, 0.5f});
    EXPECT_NEAR(Utils::SpriteExtensions::GetRotatedSpriteSize(*sprite, 90.0f).x, 16.0f, 1e-4f);

    // Red, green and blue are multiplied and cut to the range 0 to 1, while alpha stays: 0.8 * 1.5
    // = 1.2 becomes 1. In the next line the factor -1 would give -0.5, -0.8 and -0.1, which all
    // become 0.
    ExpectColor(Utils::ColorExtensions::AdjustBrightness({0.5f, 0.8f, 0.0f, 0.3f}, 1.5f), {0.75f, 1.0f, 0.0f, 0.3f});
    ExpectColor(Utils::ColorExtensions::AdjustBrightness({0.5f, 0.8f, 0.1f, 1.0f}, -1.0f), {0.0f, 0.0f, 0.0f, 1.0f});
}

// Conversion and the options holder work on plain values, so these checks need no scene and no
// frames.
TEST(StylizedPanelOptionsTest, TokensConvertToRawOptions)
{
    StylizedPanelMossKitOptions tokens;
    tokens.PrimaryColor = Color::red();
    tokens.Rounding = BorderRadius::Round;
    tokens.ShadowEnabled = false;
    tokens.ShadowSize = {ShadowLevel::Level1, ShadowLevel::Level2, ShadowLevel::Level4, ShadowLevel::Level5};
    const StylizedPanelOptions raw = StylizedPanelMossKitOptionsExtensions::ToStylizedPanelOptions(tokens);
    ExpectColor(raw.PrimaryColor, Color::red());
    // The conversion keeps 2 * 999 as it is. How large the pill really is depends on the rectangle
    // and is settled when a panel draws.
    EXPECT_FLOAT_EQ(raw.Rounding, 1998.0f);
    EXPECT_FALSE(raw.ShadowEnabled);
    // The steps between levels are uneven: 1, 2, 4 and 5 give 2, 3, 7 and 12, so a size cannot be
    // worked out from the level number.
    ExpectVector(raw.ShadowSize, {2.0f, 3.0f, 7.0f, 12.0f});
    // Default tokens: a Level1 shadow below, raw defaults: 5 below.
    ExpectVector(StylizedPanelMossKitOptionsExtensions::ToStylizedPanelOptions({}).ShadowSize, {0, 0, 0, 2});
    ExpectVector(StylizedPanelOptions{}.ShadowSize, {0, 0, 0, 5});
    ExpectVector(StylizedPanelOptionsVariants::ElevatedPressed.ShadowSize, {0, -5, 0, 0});

    // Turning the overrides on starts them from the tokens; off and on again keeps what was set.
    ConfigurableStylizedPanelOptions holder;
    holder.SetOptions(tokens);
    // A raw setter on the holder turns the overrides on, and the rounding read below still comes
    // from the tokens.
    holder.SetPadding(1, 2, 3, 4);
    EXPECT_TRUE(holder.IsOverridingDefaults());
    EXPECT_FLOAT_EQ(holder.GetOptions().Rounding, 1998.0f);
    ExpectVector(holder.GetOptions().Padding, {1, 2, 3, 4});
    // The overrides are on already, so this call must not fill them from the tokens again, which
    // would lose the padding just set.
    holder.SetOverRideMossKit(true);
    ExpectVector(holder.GetOptions().Padding, {1, 2, 3, 4});
}

}  // namespace
