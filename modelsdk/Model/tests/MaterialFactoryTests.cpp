// The material factory with the built-in resources: plastic and decoration names and templates
// per target, opacity, special replacements with their fallback, and the decoration extrusion.
#include <gtest/gtest.h>

#include "SceneTestSupport.h"

#include <filesystem>
#include <memory>

#include "engine/io/File.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "modelsdk/Assets/CompoundEntity.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Bundles/BundleAssets.h"
#include "modelsdk/Materials/MaterialLibraryAsset.h"
#include "modelsdk/Model/MaterialFactory.h"
#include "modelsdk/Model/SceneBrick.h"
#include "modelsdk/Model/ScenePartGeometry.h"
#include "modelsdk/Rendering/Constants.h"
#include "modelsdk/Rendering/MaterialExtensions.h"

namespace
{
using namespace VEXO::ModelSDK;
using Model::MaterialFactory;
using Shader = MaterialFactory::Shader;
using TP = MaterialFactory::TargetPipeline;

// Resets the scene building state around each test and adds the resources folder as a search path,
// so templates are found by relative path. The shader globals are reset on the way out because
// keywords and floats set there belong to no single material and would reach the next test.
class MaterialFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SceneTest::ResetSceneBuilding();
        Engine::Resources::AddSearchPath(std::filesystem::path(ZORV_SOURCE_DIR) / "resources");
    }
    void TearDown() override
    {
        SceneTest::ResetSceneBuilding();
        Engine::Shader::ResetGlobals();
    }
    static std::shared_ptr<Engine::Material> Template(const std::string& path)
    {
        // Materials built by the factory carry their own name and colour, so the tests compare
        // their shader with the template's and not the pointers.
        return Assets::AssetCache::GetAddResource<Engine::Material>(path);
    }
};

TEST_F(MaterialFactoryTest, PlasticAndDecorationMaterialsAreNamedAndMadeFromTheTargetsTemplates)
{
    auto& factory = MaterialFactory::Instance();
    auto normals = std::make_shared<Engine::Texture2D>(2, 2);
    // The name is colour and shader type, and the tag joins it only when there is a normal map:
    // 21_ShinyPlastic against 21_ShinyPlastic_3001_a_shell. A normal map therefore gives a
    // material of its own, although colour and tag are the same in both calls.
    auto plain = factory.ConstructPlasticMaterial("21", Shader::ShinyPlastic, "3001_a_shell", nullptr);
    auto bumpy = factory.ConstructPlasticMaterial("21", Shader::ShinyPlastic, "3001_a_shell", normals);
    EXPECT_EQ(plain->name, "21_ShinyPlastic");
    EXPECT_EQ(bumpy->name, "21_ShinyPlastic_3001_a_shell");
    EXPECT_TRUE(bumpy->IsKeywordEnabled(Constants::KW_NORMALMAP));
    EXPECT_EQ(bumpy->GetTexture(Constants::SHADER_BUMP_MAP), normals);
    // The same name is the same, counted material: without a normal map the tag is not part of it.
    EXPECT_EQ(factory.ConstructPlasticMaterial("21", Shader::ShinyPlastic, "x", nullptr), plain);
    // Two constructions returned this name, the first and the one with tag x; the bumpy material
    // is counted under its own name.
    EXPECT_EQ(Assets::MaterialReferenceCounter::GetRefCount("21_ShinyPlastic"), 2);

    // Opacity: alpha 0.5 blends in queue 3000 without depth writes; alpha 1 keeps the template's queue.
    const auto krpTemplate = Template("PhysicalMaterials/KRPLit/KRP_ShinyPlastic_Lit");
    ASSERT_NE(krpTemplate, nullptr);
    EXPECT_EQ(plain->shader(), krpTemplate->shader());
    EXPECT_EQ(plain->renderQueue(), krpTemplate->renderQueue());
    EXPECT_EQ(MaterialExtensions::GetMainColor(*plain), factory.GetMaterialColor(21));
    auto clear = factory.ConstructPlasticMaterial("40", Shader::ShinyPlastic, "t", nullptr);
    EXPECT_EQ(clear->renderQueue(), 3000);
    EXPECT_EQ(clear->GetInt(Constants::SHADER_Z_WRITE), 0);
    EXPECT_TRUE(clear->IsKeywordEnabled(Constants::KW_ALPHABLEND_ON));

    // Without a texture the name falls back to the word shared, followed by the revision passed as
    // the second argument.
    auto shared = factory.ConstructDecorationMaterial(nullptr, "7", false);
    EXPECT_EQ(shared->name, "decoration_shared_7");
    EXPECT_EQ(shared->shader(), Template("SpecialMaterials/KRPLit/KRP_DecorationStd_Lit")->shader());
    auto print = std::make_shared<Engine::Texture2D>(2, 2);
    // The texture's name becomes part of the material's name, decoration_deco_9_1, so it has to be
    // set before the construction.
    print->name = "deco_9";
    auto printed = factory.ConstructDecorationMaterial(print, "1", true);
    EXPECT_EQ(printed->name, "decoration_deco_9_1");
    EXPECT_EQ(MaterialExtensions::GetMainTexture(*printed), print);
    EXPECT_EQ(print->wrapMode(), Engine::TextureWrapMode::Clamp);

    // The engine's own pipelines' generic templates for a custom target.
    MaterialFactory::targetPipeline = TP::Custom;
    auto custom = factory.ConstructDecorationMaterial(nullptr, "8", false);
    EXPECT_EQ(custom->shader(), Template("SpecialMaterials/Decoration")->shader());
    // Colour 23 has not been built yet. The name does not contain the pipeline, so asking for 21
    // again would return the KRP material counted above instead of one made from the custom
    // template.
    auto customPlastic = factory.ConstructPlasticMaterial("23", Shader::ShinyPlastic, "t", nullptr);
    EXPECT_EQ(customPlastic->shader(), Template("PhysicalMaterials/ShinyPlastic")->shader());
    EXPECT_EQ(MaterialExtensions::GetMainColor(*customPlastic).a, 1.0f);
}

TEST_F(MaterialFactoryTest, TheShippedLibraryHoldsTheSpecialMaterialTheSampleContentNames)
{
    // The sample content's special bricks over the shipped library: the flat tile's surfaces are
    // "Metallic", outside batching.
    auto* library = MaterialFactory::Instance().MaterialLibrary();
    ASSERT_NE(library, nullptr);
    // The JSON goes into the library the factory itself hands out, so its rules apply to the
    // ChangeMaterials call below.
    ASSERT_TRUE(library->ProcessLibraryJson(Engine::File::ReadAllText(
        std::filesystem::path(ZORV_SOURCE_DIR) / "samples/content/api/v1/SpecialMaterials")));
    MaterialFactory::brickId = 3069;
    // ChangeMaterials takes the brick from the static brickId and the part from the object's name:
    // the digits before the dash, here 3069. Both have to be right for a rule to match.
    auto* part = Engine::GameObject::Create("3069-a");
    auto* shell = Engine::GameObject::Create("Shell", part->transform());
    shell->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(
        MaterialFactory::Instance().ConstructPlasticMaterial("26", Shader::ShinyPlastic, "t", nullptr));
    MaterialFactory::ChangeMaterials(*part);
    auto replaced = shell->GetComponent<Engine::Renderer>()->sharedMaterial();
    ASSERT_NE(replaced, nullptr);
    // The pieces of the name are the colour 26, the material type Metallic, the brick, the part
    // and the surface path of the rule.
    EXPECT_EQ(replaced->name, "26_Replacement_Metallic_3069_3069_*");
    EXPECT_EQ(replaced->shader()->name, "Custom/KRP_Lit");
    EXPECT_FLOAT_EQ(replaced->GetFloat("_Metallic"), 0.9f);
    EXPECT_EQ(MaterialExtensions::GetMainColor(*replaced), MaterialFactory::Instance().GetMaterialColor(26));
}

// A library with one special brick whose part 1 replaces every surface with "chrome", of which
// only a built-in material exists.
class SpecialMaterialTest : public MaterialFactoryTest
{
protected:
    void SetUp() override
    {
        MaterialFactoryTest::SetUp();
        library.materials = {};
        ASSERT_TRUE(library.ProcessLibraryJson(
            R"({"bricks":[{"brickId":3001,"parts":[{"partId":1,"surfaces":[{"surfacePath":"*","materialType":"chrome"}]}]}]})"));
        chrome = std::make_shared<Engine::Material>(Engine::Shader::Register("Test/Chrome"));
        // Marks the material: a replacement that shows 0.75 was made from chrome with its
        // properties, not merely given its shader.
        chrome->SetFloat("_Shine", 0.75f);
        // The one entry is for BuiltIn, while these tests run on the KRP pipeline, so a
        // replacement has to fall back to it.
        library.specialMaterials = {{"chrome", {{TP::BuiltIn, "", chrome}}}};
        // Rules read later by ProcessLibraryJson take effect without another OnEnable, which the
        // first test below relies on.
        library.OnEnable();
        MaterialFactory::brickId = 3001;
    }

    // A part geometry "1-a" with a shell of `colour`, the counted plastic material on it.
    Engine::GameObject* MakePart(const std::string& colour)
    {
        auto* part = Engine::GameObject::Create("1-a");
        auto* shell = Engine::GameObject::Create("Shell", part->transform());
        // Counts one reference under the colour's plastic name. ChangeMaterials gives it up when
        // it swaps the shell's material and takes one under the replacement's name instead.
        auto material = MaterialFactory::Instance().ConstructPlasticMaterial(colour, Shader::ShinyPlastic, "t", nullptr);
        shell->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(material);
        return part;
    }

    // A fixture member, so it is still alive while TearDown resets the scene building state.
    Assets::MaterialLibraryAsset library;
    std::shared_ptr<Engine::Material> chrome;
};

TEST_F(SpecialMaterialTest, ABuiltInOnlyReplacementServesThePlatformsPipelineAndKeepsOneNameWhenShared)
{
    auto* first = MakePart("21");
    MaterialFactory::ChangeMaterials(*first);
    // Set by ChangeMaterials from the object's name 1-a; the test itself does not write it.
    EXPECT_EQ(MaterialFactory::partId, 1);
    auto replaced = first->transform()->Find("Shell")->gameObject()->GetComponent<Engine::Renderer>()->sharedMaterial();
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->shader()->name, "Test/Chrome");
    EXPECT_EQ(replaced->GetFloat("_Shine"), 0.75f);
    EXPECT_EQ(MaterialExtensions::GetMainColor(*replaced), MaterialFactory::Instance().GetMaterialColor(21));
    const std::string name = "21_Replacement_chrome_3001_1_*";
    EXPECT_EQ(replaced->name, name);
    EXPECT_EQ(Assets::MaterialReferenceCounter::GetRefCount(name), 1);
    // The swap moves the shell's reference: the replacement has one, and the plastic it pushed out
    // has none left.
    EXPECT_EQ(Assets::MaterialReferenceCounter::GetRefCount("21_ShinyPlastic"), 0);

    // A second part of the same design reuses the batched replacement: its name stays the one the
    // references are counted under, so releasing both parts balances the count.
    auto* second = MakePart("21");
    MaterialFactory::ChangeMaterials(*second);
    auto again = second->transform()->Find("Shell")->gameObject()->GetComponent<Engine::Renderer>()->sharedMaterial();
    EXPECT_EQ(again, replaced);
    EXPECT_EQ(again->name, name);
    EXPECT_EQ(Assets::MaterialReferenceCounter::GetRefCount(name), 2);
    for (auto* part : {first, second})
        Model::SceneBrickFactory::ReleaseMaterialReferences(*part);
    EXPECT_EQ(Assets::MaterialReferenceCounter::GetRefCount(name), 0);

    // A surface listed for other products only is not replaced.
    ASSERT_TRUE(library.ProcessLibraryJson(R"({"bricks":[{"brickId":3001,"parts":[{"partId":1,"surfaces":[
        {"surfacePath":"*","materialType":"chrome","flags":["per-sku"],"skus":[10001]}]}]}]})"));
    // The surface now applies to product 10001 only and the test sets no product, so the part
    // keeps its plastic. Without the new JSON the * rule from SetUp would turn it to chrome.
    auto* third = MakePart("23");
    MaterialFactory::ChangeMaterials(*third);
    EXPECT_EQ(third->transform()->Find("Shell")->gameObject()->GetComponent<Engine::Renderer>()->sharedMaterial()->name,
              "23_ShinyPlastic");
}

TEST_F(SpecialMaterialTest, ABatchedReplacementIsSharedOnlyByPartsOfOneLook)
{
    // Two parts of the design in different colours, then a third in the first colour.
    auto shellMaterial = [](Engine::GameObject* part)
    {
        return part->transform()
            ->Find("Shell")
            ->gameObject()
            ->GetComponent<Engine::Renderer>()
            ->sharedMaterial();
    };
    auto* red = MakePart("21");
    MaterialFactory::ChangeMaterials(*red);
    auto* blue = MakePart("23");
    MaterialFactory::ChangeMaterials(*blue);
    auto* redAgain = MakePart("21");
    // Comes after the other colour, so the shared material has to be found by its look and not as
    // the last one built.
    MaterialFactory::ChangeMaterials(*redAgain);

    auto& factory = MaterialFactory::Instance();
    ASSERT_NE(shellMaterial(red).get(), shellMaterial(blue).get())
        << "a part of another colour repaints the first";
    EXPECT_EQ(MaterialExtensions::GetMainColor(*shellMaterial(red)), factory.GetMaterialColor(21));
    EXPECT_EQ(MaterialExtensions::GetMainColor(*shellMaterial(blue)), factory.GetMaterialColor(23));
    EXPECT_EQ(shellMaterial(blue)->name, "23_Replacement_chrome_3001_1_*");
    EXPECT_EQ(shellMaterial(redAgain).get(), shellMaterial(red).get());
    // Three parts but two materials: red and redAgain share the first, blue has its own.
    EXPECT_EQ(Assets::MaterialReferenceCounter::GetRefCount("21_Replacement_chrome_3001_1_*"), 2);
    EXPECT_EQ(Assets::MaterialReferenceCounter::GetRefCount("23_Replacement_chrome_3001_1_*"), 1);
    for (auto* part : {red, blue, redAgain})
        Model::SceneBrickFactory::ReleaseMaterialReferences(*part);
    EXPECT_EQ(Assets::MaterialReferenceCounter::GetRefCount("21_Replacement_chrome_3001_1_*"), 0);
    EXPECT_EQ(Assets::MaterialReferenceCounter::GetRefCount("23_Replacement_chrome_3001_1_*"), 0);
}

// A draft holding the given entities as they are, for geometry set up by hand.
class Holder final : public CompoundEntity
{
public:
    explicit Holder(EntityArray entities) : CompoundEntity(nullptr, false)
    {
        // Filled directly into the base's list, past the loading steps. The overrides below are
        // empty so that none of them adds to or replaces these entities, and progress is complete
        // from the start.
        dataEntities = std::move(entities);
    }
    float Progress() override { return 1.0f; }

protected:
    void PopulateBaseEntities() override {}
    void ReadRecipe() override {}
    void PopulateDataEntities() override {}
};

TEST_F(SpecialMaterialTest, AVariantGeometryAddedAfterOtherBricksTakesTheReplacementsOfItsOwnBrick)
{
    // The timeline adds exploded variants once every brick is built: the material context then
    // still names the last brick built, not the one whose part gets the variant.
    auto shape = Engine::GameObject::CreateDetached("5");
    auto* shell = Engine::GameObject::Create("Shell", shape->transform());
    shell->AddComponent<Engine::MeshFilter>()->sharedMesh = std::make_shared<Engine::Mesh>();
    shell->AddComponent<Engine::MeshRenderer>();
    // The variant's geometry and the brick's own assets come in separate drafts. The move hands
    // the detached shape to the asset, so from here on the geometry belongs to the draft and shape
    // must not be used.
    Holder variantDraft(
        CompoundEntity::EntityArray{std::make_shared<Assets::BrickGeometryAsset>(std::move(shape))});
    Holder brickDraft(CompoundEntity::EntityArray{});

    VEXO::QUIBLib::Brick brick;
    brick.Design = VEXO::QUIBLib::Identifier(3001, std::string("1"));
    VEXO::QUIBLib::Part part;
    // The part points back to its brick, which is how the variant can learn its brick id. Both are
    // locals and have to outlive the scene part's use of them.
    part.Parent = &brick;
    part.Design = VEXO::QUIBLib::Identifier(1, std::string("1"));
    // The shell's renderer starts without a material; this entry gives it colour 21 in shiny
    // plastic, which the rule then turns into chrome.
    part.Surfaces.push_back({21, Shader::ShinyPlastic});
    auto* scenePart = Engine::GameObject::Create("1")->AddComponent<Model::ScenePart>();
    scenePart->Init(&part, "1");

    // A brick the library has no rule for. If the variant were built under this stale id, the
    // shell would stay 21_ShinyPlastic.
    MaterialFactory::brickId = 4242;
    ASSERT_TRUE(scenePart->AddVariantGeometry(brickDraft, variantDraft, nullptr, "5"));
    Model::ScenePartGeometry* variant = scenePart->VariantGeometries.at(nullptr);
    ASSERT_NE(variant, nullptr);
    auto material =
        variant->transform()->Find("Shell")->gameObject()->GetComponent<Engine::Renderer>()->sharedMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->shader()->name, "Test/Chrome");
    EXPECT_EQ(material->name, "21_Replacement_chrome_3001_1_*");
}

// The same late variant: a decoration without a revision of its own is named with the revision
// of its own part's shape, not with that of the part built last.
TEST_F(MaterialFactoryTest, AVariantGeometryAddedAfterOtherBricksNamesItsDecorationsWithItsOwnPartsRevision)
{
    auto shape = Engine::GameObject::CreateDetached("5");
    auto* shell = Engine::GameObject::Create("Shell", shape->transform());
    shell->AddComponent<Engine::MeshFilter>()->sharedMesh = std::make_shared<Engine::Mesh>();
    shell->AddComponent<Engine::MeshRenderer>();
    // The decoration finds its place by name: the surface top under DecorationSurfaces is the one
    // the description's SurfaceName refers to.
    auto* surfaces = Engine::GameObject::Create("DecorationSurfaces", shape->transform());
    auto* top = Engine::GameObject::Create("top", surfaces->transform());
    top->AddComponent<Engine::MeshFilter>()->sharedMesh = std::make_shared<Engine::Mesh>();
    top->AddComponent<Engine::MeshRenderer>();
    Holder variantDraft(
        CompoundEntity::EntityArray{std::make_shared<Assets::BrickGeometryAsset>(std::move(shape))});
    AssetArgs briefArgs;
    // Same id as the brick's DecorationBrief, 9001, which links the brick to this asset.
    briefArgs.ID = "9001";
    auto brief = std::make_shared<Assets::CompoundDecorationAsset>(briefArgs, nullptr);
    auto print = std::make_shared<Engine::Texture2D>(2, 2);
    // Matches the description's Name, so the decoration picks this texture; the name also ends up
    // in the material's name.
    print->name = "print1";
    brief->Decorations.push_back(print);
    Holder brickDraft(CompoundEntity::EntityArray{brief});

    VEXO::QUIBLib::Brick brick;
    brick.Design = VEXO::QUIBLib::Identifier(3001, std::string("1"));
    brick.DecorationBrief = VEXO::QUIBLib::Identifier(9001, std::string("1"));
    VEXO::QUIBLib::Part part;
    part.Parent = &brick;
    // Revision 4 is the value the decoration's name has to end in, since the description below
    // sets no revision of its own.
    part.Design = VEXO::QUIBLib::Identifier(1, std::string("4"));
    part.Surfaces.push_back({21, Shader::ShinyPlastic});
    VEXO::QUIBLib::DecorationDescription decoration;
    decoration.SurfaceName = std::string("top");
    decoration.Name = std::string("print1");
    part.Decorations.push_back(decoration);
    auto* scenePart = Engine::GameObject::Create("1")->AddComponent<Model::ScenePart>();
    scenePart->Init(&part, "1");

    // The brick built last had a part of shape revision 9.
    MaterialFactory::partRevision = "9";
    // Built with the stale revision, the material would be called decoration_print1_9 instead of
    // decoration_print1_4.
    ASSERT_TRUE(scenePart->AddVariantGeometry(brickDraft, variantDraft, nullptr, "5"));
    Model::ScenePartGeometry* variant = scenePart->VariantGeometries.at(nullptr);
    ASSERT_NE(variant, nullptr);
    auto* decorated = variant->transform()->Find("DecorationSurfaces/top");
    ASSERT_NE(decorated, nullptr);
    EXPECT_TRUE(decorated->gameObject()->activeSelf());
    auto material = decorated->gameObject()->GetComponent<Engine::Renderer>()->sharedMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->name, "decoration_print1_4");
}

TEST_F(MaterialFactoryTest, DecorationExtrusionSetsTheGlobalValuesAtOnce)
{
    using Model::DecorationExtrusionUtils;
    using Model::ExtrusionMode;
    struct Case
    {
        ExtrusionMode mode;
        bool normals;
        bool view;
    };
    // The order matters: a mode that follows another has to clear the old keyword as well as set
    // its own. AlongNormals has to turn the view keyword off, and None has to turn the normals
    // keyword off.
    for (const Case& c : {Case{ExtrusionMode::AlongView, false, true}, Case{ExtrusionMode::AlongNormals, true, false},
                          Case{ExtrusionMode::None, false, false}})
    {
        SCOPED_TRACE(static_cast<int>(c.mode));
        DecorationExtrusionUtils::SetExtrusionMode(c.mode);
        EXPECT_EQ(Engine::Shader::IsKeywordEnabled(Constants::KW_EXTRUDE_ALONG_NORMALS), c.normals);
        EXPECT_EQ(Engine::Shader::IsKeywordEnabled(Constants::KW_EXTRUDE_ALONG_VIEW), c.view);
    }
    DecorationExtrusionUtils::SetExtrusionFactor(0.02f);
    EXPECT_FLOAT_EQ(Engine::Shader::GetGlobalFloat(Constants::SHADER_EXTRUSION_FACTOR), 0.02f);
    // Ends on factor 0.01 and mode AlongNormals, so the values tried above do not outlast the
    // test.
    DecorationExtrusionUtils::SetExtrusionFactor(0.01f);
    DecorationExtrusionUtils::SetExtrusionMode(ExtrusionMode::AlongNormals);
}

}  // namespace
