// The texture exporter: each material's flat textures written once as PNG, one renderer per step.
#include "engine/scene/GameObject.h"  // before the instruction headers (see SceneBrick.h)

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/File.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "engine/scene/graphics/Texture2D.h"
#include "modelsdk/Bundles/BundleAssets.h"
#include "modelsdk/Model/MaterialFactory.h"
#include "modelsdk/Model/TextureExporter.h"
#include "testing/SceneFixture.h"
#include "testing/TempFolder.h"

namespace
{
namespace fs = std::filesystem;
using VEXO::ModelSDK::Model::TextureExporter;

class TextureExporterTest : public ZorvTesting::SceneFixture
{
protected:
    void TearDown() override
    {
        // The flag is static and outlives the test that sets it, so it is put back here. TearDown
        // also runs when a failed ASSERT has left the test body early.
        VEXO::ModelSDK::Assets::BrickGeometryAsset::IgnoreNormalMaps = false;
        SceneFixture::TearDown();
    }
    // A texture of one colour with a single black pixel at (0, 0) as an orientation marker. With
    // the default 4 by 2 size, (0, 0) is black and (3, 1) has the colour, so an image flipped
    // either way on export reads back differently.
    static std::shared_ptr<Engine::Texture2D> Solid(Engine::Color color, int w = 4, int h = 2)
    {
        auto texture = std::make_shared<Engine::Texture2D>(w, h, Engine::TextureFormat::RGBA32, false);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                texture->SetPixel(x, y, x == 0 && y == 0 ? Engine::Color{0, 0, 0, 1} : color);
        texture->Apply();
        return texture;
    }
    /// The main map's property under the current material convention.
    static std::string Main() { return VEXO::ModelSDK::Model::MaterialFactory::UseRPConvention() ? "_BaseMap" : "_MainTex"; }
    static std::shared_ptr<Engine::Material> Material(const std::string& name)
    {
        auto material = std::make_shared<Engine::Material>(Engine::Shader::Register("Test/Brick"));
        material->name = name;
        return material;
    }
    // Each call adds a new child with one renderer, so the number of calls is the number of steps
    // a test expects from the exporter.
    static Engine::Renderer* Renderer(Engine::GameObject& parent, std::vector<std::shared_ptr<Engine::Material>> materials)
    {
        auto* object = Engine::GameObject::Create("part", parent.transform());
        auto* renderer = object->AddComponent<Engine::MeshRenderer>();
        renderer->SetSharedMaterials(std::move(materials));
        return renderer;
    }
    // The test framework builds a new fixture object for each test, so tests do not see each
    // other's files.
    ZorvTesting::TempFolder folder{"zorv-texture-export"};
};
}  // namespace

TEST_F(TextureExporterTest, EachTextureOfAMaterialIsWrittenOnceAndReadsBackAsItWas)
{
    auto* model = Engine::GameObject::Create("Model");
    // The suffix must not reach the file name: the files expected below start with plain "Print".
    auto shared = Material("Print (Instance)");
    shared->SetTexture(Main(), Solid({1, 0, 0, 1}));
    shared->SetTexture(Main() == "_BaseMap" ? "_MainTex" : "_BaseMap", Solid({0, 0, 1, 1}));  // not the main map: skipped
    shared->SetTexture("_BumpMap", Solid({0.5f, 0.5f, 1, 1}, 2, 2));
    shared->SetTexture("_PaintMap", nullptr);  // present without a texture: nothing to write
    // This material has a main map, yet no file is expected for it. It shares a renderer with two
    // others, so it also shows that leaving out one material does not end the step.
    auto knobs = Material("Brick_knobs");
    knobs->SetTexture(Main(), Solid({0, 1, 0, 1}));
    auto plain = Material("Plain");
    Renderer(*model, {shared});
    Renderer(*model, {shared, knobs, plain});
    auto* hidden = Renderer(*model, {shared});
    hidden->gameObject()->SetActive(false);  // inactive renderers count too

    auto exporter = TextureExporter::ExportTextures(*model, folder.path());
    int steps = 0;
    // Steps follow renderers, not files: three renderers give three steps, although all the files
    // come from the one shared material.
    while (exporter.MoveNext())
        ++steps;
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(exporter.MoveNext());
    // The order matters in this comparison: main map first, then the bump map. Under the
    // "_MainTex" convention the names are "Print_MainTex.png" and "Print_BumpMap.png".
    const std::vector<fs::path> expected = {folder.path() / ("Print" + Main() + ".png"), folder.path() / "Print_BumpMap.png"};
    EXPECT_EQ(exporter.Written(), expected);
    int files = 0;
    // Counting the folder's entries catches a file that was written but not reported by Written().
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path()))
        ++files;
    EXPECT_EQ(files, 2);

    // The 1 by 1 start size differs from the 4 by 2 source, so the sizes checked below can only
    // come from the loaded PNG.
    Engine::Texture2D back(1, 1);
    ASSERT_TRUE(back.LoadImage(Engine::File::ReadAllBytes(expected[0])));
    ASSERT_EQ(back.width(), 4);
    ASSERT_EQ(back.height(), 2);
    EXPECT_EQ(back.GetPixel(0, 0), (Engine::Color{0, 0, 0, 1}));  // bottom left stays bottom left
    EXPECT_EQ(back.GetPixel(3, 1), (Engine::Color{1, 0, 0, 1}));

    // Normal maps ignored: only the main map.
    VEXO::ModelSDK::Assets::BrickGeometryAsset::IgnoreNormalMaps = true;
    // A fresh folder keeps the first export's files out of the way, and the main map is expected
    // again because this is a separate export.
    ZorvTesting::TempFolder second{"zorv-texture-export"};
    auto again = TextureExporter::ExportTextures(*model, second.path());
    while (again.MoveNext())
    {
    }
    EXPECT_EQ(again.Written(), (std::vector<fs::path>{second.path() / ("Print" + Main() + ".png")}));
}

TEST_F(TextureExporterTest, AnUnwritableFolderFailsTheStep)
{
    auto* model = Engine::GameObject::Create("Model");
    auto material = Material("Print");
    material->SetTexture(Main(), Solid({1, 0, 0, 1}));
    Renderer(*model, {material});
    // The fixture's folder exists but these two levels below it do not. The call stands outside
    // the throw check, so the failure has to come from the first step and not from creating the
    // exporter.
    auto exporter = TextureExporter::ExportTextures(*model, folder.path() / "missing" / "deeper");
    EXPECT_ANY_THROW(exporter.MoveNext());
    EXPECT_EQ(TextureExporter::CleanName(*Material("A (Instance) (Instance)")), "A");
}

// The export runs a step at a time, so the model may lose parts between steps: a renderer destroyed
// before its step is passed over (the step writes nothing), and what is made in its place meanwhile
// is not exported in its name.
TEST_F(TextureExporterTest, ARendererDestroyedBeforeItsStepIsPassedOver)
{
    auto* model = Engine::GameObject::Create("Model");
    auto first = Material("First");
    first->SetTexture(Main(), Solid({1, 0, 0, 1}));
    auto second = Material("Second");
    second->SetTexture(Main(), Solid({0, 1, 0, 1}));
    Renderer(*model, {first});
    auto* gone = Renderer(*model, {second});
    Renderer(*model, {first});

    auto exporter = TextureExporter::ExportTextures(*model, folder.path());
    ASSERT_TRUE(exporter.MoveNext());
    // Destroyed at once, so the renderer is already gone when the next step reaches it.
    Engine::DestroyImmediate(gone->gameObject());
    // Objects made meanwhile may take the freed memory.
    auto other = Material("Other");
    other->SetTexture(Main(), Solid({0, 0, 1, 1}));
    auto* elsewhere = Engine::GameObject::Create("Elsewhere");
    // Several renderers make it likelier that one lands at the freed address, where an exporter
    // holding a bare pointer would write "Other" in place of "Second".
    for (int i = 0; i < 8; ++i)
        Renderer(*elsewhere, {other});

    // Starts at one for the step already taken above. The destroyed renderer still uses up a step,
    // so the total is 1 + 2 = 3.
    int steps = 1;
    while (exporter.MoveNext())
        ++steps;
    EXPECT_EQ(steps, 3);
    // The third renderer reuses the first material, so its step adds no second entry.
    EXPECT_EQ(exporter.Written(), (std::vector<fs::path>{folder.path() / ("First" + Main() + ".png")}));
    EXPECT_FALSE(fs::exists(folder.path() / ("Other" + Main() + ".png")));
}
