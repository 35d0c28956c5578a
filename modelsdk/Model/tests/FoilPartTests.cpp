// Part geometries set up from hand-made templates: the foil look in each of its cases, and the
// limits on the surface and decoration counts a part brings from content.
#include <gtest/gtest.h>

#include "SceneTestSupport.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "modelsdk/Assets/CompoundEntity.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Bundles/BundleAssets.h"
#include "modelsdk/Materials/MaterialLibraryAsset.h"
#include "modelsdk/Model/MaterialFactory.h"
#include "modelsdk/Model/ScenePartGeometry.h"
#include "modelsdk/Rendering/Constants.h"
#include "modelsdk/Rendering/MaterialExtensions.h"
#include "modelsdk/Rendering/RenderingLayer.h"

namespace
{
namespace fs = std::filesystem;
using namespace VEXO::ModelSDK;
using namespace VEXO::ModelSDK::Model;
namespace QUIBLib = VEXO::QUIBLib;
using Shader = QUIBLib::SurfaceDescription::Shader;

constexpr int kOpaqueRed = 21;
constexpr int kOpaqueBlue = 23;
constexpr int kHalfClear = 40;  // alpha 0.5 in the built-in library
// Used both as the brick's decoration brief and as the ID of the brief asset, so the two match.
constexpr int kBriefId = 77;

// A draft that holds nothing but a decoration brief.
class BriefDraft final : public CompoundEntity
{
public:
    // The brief goes straight into the data entities, and the populate and recipe hooks below are
    // empty, so the draft needs no loading before a geometry is set up from it.
    explicit BriefDraft(std::shared_ptr<Assets::CompoundDecorationAsset> brief) : CompoundEntity(nullptr, false)
    {
        dataEntities = EntityArray{std::move(brief)};
    }
    float Progress() override { return 1.0f; }

protected:
    void PopulateBaseEntities() override {}
    void ReadRecipe() override {}
    void PopulateDataEntities() override {}
};

// A unit square in the plane z = 0: four vertices and two triangles that share the diagonal from 0
// to 2. With z at 0 everywhere, a vertex's world depth comes from its transform alone.
std::shared_ptr<Engine::Mesh> Quad()
{
    auto mesh = std::make_shared<Engine::Mesh>();
    mesh->SetVertices({Engine::Vector3(0, 0, 0), Engine::Vector3(1, 0, 0), Engine::Vector3(1, 1, 0), Engine::Vector3(0, 1, 0)});
    mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    mesh->RecalculateNormals();
    return mesh;
}

class PartGeometryTest : public ::testing::Test
{
protected:
    // Tests with several rounds call this again by hand, so it must restore a full starting state:
    // it empties the part's lists and makes a new brief and draft, which drops the decorations of
    // the round before.
    void SetUp() override
    {
        Reset();
        Engine::Resources::AddSearchPath(fs::path(ZORV_SOURCE_DIR) / "resources");
        brick.DecorationBrief = QUIBLib::Identifier(kBriefId, std::string("2"));
        part.Parent = &brick;
        part.Surfaces.clear();
        part.Decorations.clear();
        part.Design = QUIBLib::Identifier(3068, std::string("1"));
        AssetArgs args;
        args.ID = std::to_string(kBriefId);
        brief = std::make_shared<Assets::CompoundDecorationAsset>(args, nullptr);
        // The draft shares the brief with the fixture, so textures that AddDecoration appends
        // later are visible through the draft too.
        draft = std::make_shared<BriefDraft>(brief);
    }
    void TearDown() override { Reset(); }

    static void Reset() { SceneTest::ResetSceneBuilding(); }

    // Builds a shape below the current root, so MakeGeometry has to come first. Folders on the
    // path are reused when they exist, but the last name is created anew on each call; child order
    // therefore follows call order.
    Engine::MeshRenderer* AddShape(const std::string& path)
    {
        Engine::Transform* parent = root->transform();
        std::string rest = path;
        // Takes one folder off the front per turn: "Knobs/Knob_1/Knob_2" enters Knobs, then
        // Knob_1, and leaves "Knob_2" as the name to create. If Knob_1 was itself added as a
        // shape, the new one is nested inside it.
        for (size_t slash; (slash = rest.find('/')) != std::string::npos; rest = rest.substr(slash + 1))
        {
            const std::string name = rest.substr(0, slash);
            Engine::Transform* child = parent->Find(name);
            parent = child ? child : Engine::GameObject::Create(name, parent)->transform();
        }
        auto* object = Engine::GameObject::Create(rest, parent);
        object->AddComponent<Engine::MeshFilter>()->sharedMesh = Quad();
        return object->AddComponent<Engine::MeshRenderer>();
    }

    // The brief's decoration `name` and the part's decoration of it on `surface`.
    void AddDecoration(const std::string& name, const std::string& surface)
    {
        // The texture and the part's description carry the same name, and nothing else links the
        // two entries.
        auto texture = std::make_shared<Engine::Texture2D>(4, 4);
        texture->name = name;
        brief->Decorations.push_back(texture);
        QUIBLib::DecorationDescription d;
        d.Name = name;
        d.SurfaceName = surface;
        part.Decorations.push_back(d);
    }

    // Replaces root, so later AddShape calls build under the newest geometry; a test that needs an
    // older one must keep its own pointer.
    ScenePartGeometry* MakeGeometry()
    {
        root = Engine::GameObject::Create("geometry");
        return root->AddComponent<ScenePartGeometry>();
    }

    QUIBLib::Brick brick;
    QUIBLib::Part part;
    std::shared_ptr<Assets::CompoundDecorationAsset> brief;
    std::shared_ptr<BriefDraft> draft;
    Engine::GameObject* root = nullptr;
};

// Runs each case through a full setup with the foil argument true. An opaque shell lends its look
// to the decorations, while a clear shell is switched off and the decorations get a foil shader of
// their own.
TEST_F(PartGeometryTest, FoilPartsTakeTheLookTheirShellAllows)
{
    struct Case
    {
        const char* name;
        std::vector<int> colours;  // shell, then the back shell when there is one
        // Changes only the order in which the two surfaces are created, so the helper has to tell
        // front from back by something other than child order.
        bool backListedFirst;
        bool twoDecorations;
        MaterialFactory::TargetPipeline pipeline;
        bool shellEnabled;
        // The decorations' shader: "" for the reference's (the shell's or back shell's look).
        std::string foilShader;
        int backReferenceColour;  // the colour whose look the back decoration takes (0: none)
    };
    using TP = MaterialFactory::TargetPipeline;
    // The third row shows the fallback: its back shell is half clear, so the back decoration takes
    // the colour of the shell, 21, instead of 40. The last three rows have a clear shell and so
    // name a shader and use 0 as the reference colour.
    const Case cases[] = {
        {"opaque shell", {kOpaqueRed}, true, true, TP::KRP, true, "", kOpaqueRed},
        {"opaque shell and back shell", {kOpaqueRed, kOpaqueBlue}, false, true, TP::KRP, true, "", kOpaqueBlue},
        {"clear back shell", {kOpaqueRed, kHalfClear}, false, true, TP::KRP, true, "", kOpaqueRed},
        {"clear shell", {kHalfClear}, true, true, TP::KRP, false, "Custom/KRP_FoilDoubleSided", 0},
        {"clear shell, one decoration", {kHalfClear}, false, false, TP::KRP, false, "Custom/KRP_FoilOneSided", 0},
        {"clear shell, built-in pipeline", {kHalfClear}, false, true, TP::BuiltIn, false, "Hidden/FoilDoubleSided", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one fixture object, so the surfaces, decorations and scene of the case
        // before must go first.
        Reset();
        SetUp();
        // This is static state, so it has to be chosen before the geometry's Setup makes the
        // materials of this case.
        MaterialFactory::targetPipeline = c.pipeline;
        // Position matters: entry 0 colours the shell and entry 1 colours Exp_ColorChange_1, which
        // acts as the back shell here.
        for (int colour : c.colours)
            part.Surfaces.push_back({colour, Shader::ShinyPlastic});
        auto* geometry = MakeGeometry();
        auto* shell = AddShape("Shell");
        Engine::MeshRenderer* backShell = c.colours.size() > 1 ? AddShape("ColourChangeSurfaces/Exp_ColorChange_1") : nullptr;
        Engine::MeshRenderer* front = nullptr;
        Engine::MeshRenderer* back = nullptr;
        if (!c.twoDecorations)
        {
            // Both surfaces exist, only the front one is decorated: the back one stays hidden.
            front = AddShape("DecorationSurfaces/Foil_Front_1");
            back = AddShape("DecorationSurfaces/Foil_Back_1");
            AddDecoration("foil_front", "Foil_Front_1");
        }
        else if (c.backListedFirst)
        {
            back = AddShape("DecorationSurfaces/Foil_Back_1");
            front = AddShape("DecorationSurfaces/Foil_Front_1");
        }
        else
        {
            front = AddShape("DecorationSurfaces/Foil_Front_1");
            back = AddShape("DecorationSurfaces/Foil_Back_1");
        }
        if (c.twoDecorations)
        {
            // The decorations are listed front first even when the back surface was created first,
            // so the two orders disagree in that case.
            AddDecoration("foil_front", "Foil_Front_1");
            AddDecoration("foil_back", "Foil_Back_1");
        }

        // Setup reads the shapes, surfaces and decorations as they stand, so it comes after they
        // have been added. It also attaches the helper looked up below, as the test itself adds
        // just the geometry component.
        ASSERT_TRUE(geometry->Setup(*draft, part, "3068", true, ""));
        EXPECT_EQ(shell->enabled(), c.shellEnabled);
        auto* helper = root->GetComponent<FoilBrickHelper>();
        ASSERT_NE(helper, nullptr);
        EXPECT_EQ(helper->shell, shell);
        // With one colour backShell is null, so this also checks that the helper does not invent a
        // back shell.
        EXPECT_EQ(helper->backShell, backShell);
        EXPECT_EQ(helper->front, front);
        EXPECT_EQ(helper->back, back);
        const auto& registered = FoilBrickManager::Instance()->foilBrickList;
        EXPECT_NE(std::find(registered.begin(), registered.end(), helper), registered.end());

        if (!c.twoDecorations)
        {
            EXPECT_FALSE(back->gameObject()->activeSelf());
            // An undecorated surface is hidden without getting its own material copy, which would
            // carry this suffix in its name.
            EXPECT_EQ(back->sharedMaterial()->name.find(" (Instance)"), std::string::npos);
        }
        // In the case with one decoration the back entry is null and skipped, since its surface
        // was checked just above.
        for (Engine::MeshRenderer* deco : {front, c.twoDecorations ? back : nullptr})
        {
            if (deco == nullptr)
                continue;
            SCOPED_TRACE(deco->gameObject()->name);
            const auto material = deco->sharedMaterial();
            ASSERT_NE(material, nullptr);
            // The renderer's own copy, not the decoration material the factory shares.
            EXPECT_NE(material->name.find(" (Instance)"), std::string::npos);
            EXPECT_TRUE(deco->gameObject()->activeSelf());
            if (c.foilShader.empty())
            {
                // The front decoration follows the shell. The back one follows the table: 23 with
                // an opaque back shell, but 21 when the back shell is clear or absent.
                const int colour = deco == back ? c.backReferenceColour : c.colours[0];
                const Engine::Color expected = MaterialFactory::Instance().GetMaterialColor(colour);
                EXPECT_EQ(MaterialExtensions::GetMainColor(*material), expected);
                // Taking over the shell's colour must not lose the decoration itself, so the paint
                // map and its offset keyword are still expected.
                EXPECT_TRUE(material->IsKeywordEnabled(Constants::KW_USE_DECO_OFFSET));
                EXPECT_NE(material->GetTexture(Constants::SHADER_PAINT_MAP), nullptr);
            }
            else
            {
                EXPECT_EQ(material->shader()->name, c.foilShader);
                EXPECT_EQ(material->renderQueue(), 3000);
                // Queue 3000 puts the decoration on the transparent layer and list.
                EXPECT_EQ(deco->gameObject()->layer, RenderConstants::TRANSPARENT_LAYER().GetMask());
                EXPECT_NE(std::find(geometry->TransparentRenderers.begin(), geometry->TransparentRenderers.end(), deco),
                          geometry->TransparentRenderers.end());
            }
            // The metallic property tells the pipelines apart: it is expected with KRP and must be
            // missing with the built-in one, where the smoothness check is skipped as well.
            EXPECT_EQ(material->HasProperty("_Metallic"), c.pipeline == TP::KRP);
            if (c.pipeline == TP::KRP)
            {
                EXPECT_FLOAT_EQ(material->GetFloat("_Smoothness"), 0.9f);
            }
        }
        if (backShell != nullptr)
        {
            // The back shell stays drawn only if the back decoration took its look. For 21 and 23
            // the reference is 23, so it is enabled; for 21 and 40 the reference is 21, so it is
            // disabled.
            EXPECT_EQ(backShell->enabled(), c.backReferenceColour == c.colours[1]);
        }
        Engine::SceneRuntime::Instance().Reset();
    }
}

TEST_F(PartGeometryTest, AFoilPartWithoutDecorationsGetsNoFoilLook)
{
    part.Surfaces.push_back({kHalfClear, Shader::ShinyPlastic});
    auto* geometry = MakeGeometry();
    auto* shell = AddShape("Shell");
    // The foil surfaces exist but no decoration is assigned to them, which is the difference from
    // the clear shell cases above.
    AddShape("DecorationSurfaces/Foil_Front_1");
    AddShape("DecorationSurfaces/Foil_Back_1");
    ASSERT_TRUE(geometry->Setup(*draft, part, "3068", true, ""));
    auto* helper = root->GetComponent<FoilBrickHelper>();
    ASSERT_NE(helper, nullptr);
    // The helper component is still attached, but its fields stay null. The shell also stays
    // enabled despite its clear colour; switching it off with no foil to show would leave the part
    // empty.
    EXPECT_EQ(helper->shell, nullptr);
    EXPECT_EQ(helper->front, nullptr);
    EXPECT_TRUE(shell->enabled());
}

TEST_F(PartGeometryTest, ColourChangeSurfacesKeepOneQueueHowEverManyPartsShareTheirMaterial)
{
    // The colour-change surfaces draw one queue after the material the factory made; that
    // material is shared by name with every part of the colour, so building more parts must not
    // move it further (an opaque plastic past queue 2500 leaves the opaque pass).
    struct Case
    {
        const char* name;
        int shellColour;
        int surfaceColour;
    };
    // The first case is the strictest: shell and surface have the same colour, so a queue change
    // written to the shared material would reach the shell as well.
    const Case cases[] = {
        {"opaque surface of the shell's colour", kOpaqueRed, kOpaqueRed},
        {"opaque surface of its own colour", kOpaqueRed, kOpaqueBlue},
        {"clear surface", kOpaqueRed, kHalfClear},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reset();
        SetUp();
        part.Surfaces = {{c.shellColour, Shader::ShinyPlastic}, {c.surfaceColour, Shader::ShinyPlastic}};
        std::vector<int> queues;
        std::vector<Engine::GameObject*> roots;
        // The count is large enough to expose a drift of one per part: an opaque material that
        // began at queue 2000 would pass 2500 well before the last build.
        for (int i = 0; i < 600; ++i)
        {
            auto* geometry = MakeGeometry();
            AddShape("Shell");
            auto* surface = AddShape("ColourChangeSurfaces/Exp_ColorChange_1");
            ASSERT_TRUE(geometry->Setup(*draft, part, "3068", false, ""));
            ASSERT_NE(surface->sharedMaterial(), nullptr);
            queues.push_back(surface->sharedMaterial()->renderQueue());
            roots.push_back(root);
        }
        // Each build records its surface's queue at once, so a material that moves with every part
        // makes the last value differ from the first.
        EXPECT_EQ(queues.back(), queues.front());
        // Looks at the shell built last, as it would have gathered the shifts of the builds before
        // it.
        const auto shellMaterial = roots.back()
                                       ->transform()
                                       ->Find("Shell")
                                       ->gameObject()
                                       ->GetComponent<Engine::MeshRenderer>()
                                       ->sharedMaterial();
        // Alpha separates the cases: the half-clear colour has 0.5 and must draw at 3000 or later,
        // while the opaque ones must stay at 2500 or below.
        if (MaterialFactory::Instance().GetMaterialColor(c.surfaceColour).a < 0.99f)
            EXPECT_GE(queues.back(), 3000);
        else
            EXPECT_LE(queues.back(), 2500);
        EXPECT_LE(shellMaterial->renderQueue(), 2500);
    }
}

TEST_F(PartGeometryTest, APlaceholderInsideAnotherGetsItsCommonPartToo)
{
    // Placeholders are listed with their active descendants: one that sits inside another is
    // still there to be replaced after the outer one was taken away.
    part.Surfaces.push_back({kOpaqueRed, Shader::ShinyPlastic});
    auto* geometry = MakeGeometry();
    AddShape("Shell");
    AddShape("Knobs/Knob_1");
    // Knob_1 already exists, so this shape is nested inside it and Knob_3 inside this one; Knob_4
    // is a plain sibling of Knob_1.
    AddShape("Knobs/Knob_1/Knob_2");
    AddShape("Knobs/Knob_1/Knob_2/Knob_3");
    AddShape("Knobs/Knob_4");
    // Moving Knob_2 carries its child Knob_3 along, so two placeholders stand at depth 8 while
    // Knob_1 and Knob_4 stay at 0.
    root->transform()->Find("Knobs/Knob_1/Knob_2")->SetPosition(Engine::Vector3(0, 0, 8));
    const bool combined = Engine::SystemInfo::supports32bitsIndexBuffer;
    // Without 32-bit indices the copies stay separate objects that can be counted. The flag is
    // static, so it is put back before the assertion on setUp, which would leave the test on
    // failure.
    Engine::SystemInfo::supports32bitsIndexBuffer = false;
    const bool setUp = geometry->Setup(*draft, part, "3068", false, "");
    Engine::SystemInfo::supports32bitsIndexBuffer = combined;
    ASSERT_TRUE(setUp);
    Engine::Transform* knobs = root->transform()->Find("Knobs");
    ASSERT_NE(knobs, nullptr);
    // The copies end up side by side: four direct children of the group, although two of the
    // placeholders were nested deeper.
    ASSERT_EQ(knobs->childCount(), 4);
    std::vector<float> depths;
    for (int i = 0; i < knobs->childCount(); ++i)
    {
        Engine::GameObject* copy = knobs->GetChild(i)->gameObject();
        // A name that still starts with "Knob_" would be a placeholder that was not replaced.
        EXPECT_EQ(copy->name.rfind("Knob_", 0), std::string::npos) << copy->name;
        EXPECT_NE(copy->GetComponentInChildren<Engine::Renderer>(true), nullptr);
        depths.push_back(copy->transform()->position().z);
    }
    // The copies of Knob_2 and Knob_3 must keep the world position of their placeholders, even
    // though their outer parent was removed.
    EXPECT_EQ(std::count(depths.begin(), depths.end(), 8.0f), 2);
}

TEST_F(PartGeometryTest, SurfaceAndDecorationCountsFromContentAreCappedAt64)
{
    // One surface description but 100 colour-change surfaces: the list is padded with colour 1
    // only up to 64 entries, so surfaces 1 to 63 are coloured and the rest keep no material.
    part.Surfaces.push_back({kOpaqueRed, Shader::ShinyPlastic});
    auto* geometry = MakeGeometry();
    AddShape("Shell");
    std::vector<Engine::MeshRenderer*> colourChange;
    // Numbering starts at 1 because entry 0 of the surface list belongs to the shell. With 64
    // entries, surfaces 1 to 63 get a colour and 64 to 100, which is 37 of them, get none.
    for (int i = 1; i <= 100; ++i)
        colourChange.push_back(AddShape("ColourChangeSurfaces/Exp_ColorChange_" + std::to_string(i)));
    // 70 decorations on 70 surfaces: the first 64 are applied (and shown), the rest are not.
    std::vector<Engine::MeshRenderer*> decorations;
    for (int i = 0; i < 70; ++i)
    {
        const std::string surface = "Deco_" + std::to_string(i);
        decorations.push_back(AddShape("DecorationSurfaces/" + surface));
        AddDecoration("deco_" + std::to_string(i), surface);
    }
    ASSERT_TRUE(geometry->Setup(*draft, part, "3068", false, ""));
    for (int i = 1; i <= 100; ++i)
    {
        SCOPED_TRACE(i);
        const auto material = colourChange[static_cast<size_t>(i - 1)]->sharedMaterial();
        EXPECT_EQ(material != nullptr, i < 64);
        if (material != nullptr)
        {
            // Padded entries take colour 1, not the shell's 21, so this tells padding apart from
            // repeating the one given description.
            EXPECT_EQ(MaterialExtensions::GetMainColor(*material), MaterialFactory::Instance().GetMaterialColor(1));
        }
    }
    for (size_t i = 0; i < decorations.size(); ++i)
    {
        SCOPED_TRACE(i);
        // Decorations count from 0 and have no shell entry, so the same limit shows 64 of them, 0
        // to 63, and hides the last six.
        EXPECT_EQ(decorations[i]->gameObject()->activeSelf(), i < 64);
    }

    // More surface descriptions than the cap: the first 64 colour the shell and surfaces 1 to 63.
    Reset();
    SetUp();
    // Even entries are red and odd ones blue, so a list shifted by one place would swap the
    // colours and fail below.
    for (int i = 0; i < 80; ++i)
        part.Surfaces.push_back({i % 2 ? kOpaqueBlue : kOpaqueRed, Shader::ShinyPlastic});
    geometry = MakeGeometry();
    AddShape("Shell");
    colourChange.clear();
    for (int i = 1; i < 80; ++i)
        colourChange.push_back(AddShape("ColourChangeSurfaces/Exp_ColorChange_" + std::to_string(i)));
    ASSERT_TRUE(geometry->Setup(*draft, part, "3068", false, ""));
    for (int i = 1; i < 80; ++i)
    {
        SCOPED_TRACE(i);
        const auto material = colourChange[static_cast<size_t>(i - 1)]->sharedMaterial();
        ASSERT_EQ(material != nullptr, i < 64);
        if (material != nullptr)
        {
            // A surface's number is its index in the list: surface 5 reads entry 5, which is odd
            // and therefore blue.
            EXPECT_EQ(MaterialExtensions::GetMainColor(*material),
                      MaterialFactory::Instance().GetMaterialColor(i % 2 ? kOpaqueBlue : kOpaqueRed));
        }
    }
}

}  // namespace

namespace
{
TEST_F(PartGeometryTest, AnInactivePlaceholderStaysHiddenWhenTheCommonPartsAreCombined)
{
    // Only the active placeholders are replaced by common parts; an inactive one is not drawn,
    // so its mesh does not become part of the group's combined mesh either, and two geometries
    // of the part share one mesh of the active copies only.
    const bool combined = Engine::SystemInfo::supports32bitsIndexBuffer;
    // With 32-bit indices available, the common parts of a group are merged into one mesh, which
    // is the path this test needs.
    Engine::SystemInfo::supports32bitsIndexBuffer = true;
    std::vector<std::shared_ptr<Engine::Mesh>> meshes;
    for (const bool hiddenOne : {false, true})
    {
        SCOPED_TRACE(hiddenOne ? "with an inactive placeholder" : "active placeholders only");
        Reset();
        SetUp();
        part.Surfaces.push_back({kOpaqueRed, Shader::ShinyPlastic});
        auto* geometry = MakeGeometry();
        AddShape("Shell");
        AddShape("Knobs/Knob_1");
        if (hiddenOne)
        {
            auto* hidden = AddShape("Knobs/Knob_2");
            // Depth 50 marks this placeholder: if its part were merged by mistake, vertices near
            // 50 would break the limit of 40 checked at the end.
            hidden->transform()->SetPosition(Engine::Vector3(0, 0, 50));
            hidden->gameObject()->SetActive(false);
        }
        ASSERT_TRUE(geometry->Setup(*draft, part, "3068", false, ""));
        Engine::Transform* knobs = root->transform()->Find("Knobs");
        ASSERT_NE(knobs, nullptr);
        // The merged mesh sits on the group object itself, so the filter is looked up on Knobs and
        // not on a child.
        auto* filter = knobs->gameObject()->GetComponent<Engine::MeshFilter>();
        ASSERT_NE(filter, nullptr);
        ASSERT_NE(filter->sharedMesh, nullptr);
        // Shared ownership keeps the first round's mesh alive through the reset of the second, so
        // both can be compared after the loop.
        meshes.push_back(filter->sharedMesh);
        if (hiddenOne)
        {
            // The inactive placeholder is neither removed nor replaced: it keeps its name and
            // stays switched off.
            Engine::Transform* kept = knobs->Find("Knob_2");
            EXPECT_TRUE(kept != nullptr && !kept->gameObject()->activeSelf());
        }
    }
    Engine::SystemInfo::supports32bitsIndexBuffer = combined;
    // Entry 0 comes from the round without the hidden placeholder, so equal counts mean the hidden
    // one added no vertices.
    EXPECT_EQ(meshes[1]->vertexCount(), meshes[0]->vertexCount());
    for (const auto& v : meshes[1]->vertices())
        EXPECT_LT(v.z, 40.0f);
}
}  // namespace
