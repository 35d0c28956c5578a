// Scene building: bricks of the sample product built from their drafts with the built-in
// resources, layers, materials and swaps, failures, collision volumes, layer placement.
#include <gtest/gtest.h>
#include <chrono>

#include <clocale>

#include "SceneTestSupport.h"

#include <sys/resource.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>

#include "engine/io/File.h"
#include "engine/scene/Colliders.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/bundles/Gltf.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "engine/web/WebRequestTransport.h"
#include "instructions/BuildingExperienceFactory.h"
#include "modelsdk/Assets/EngineAssetWebRequest.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Bundles/Writer/ResourceWriter.h"
#include "modelsdk/Materials/MaterialLibraryAsset.h"
#include "modelsdk/Model/BrickStore.h"
#include "modelsdk/Model/MaterialFactory.h"
#include "modelsdk/Model/SceneBuildRun.h"
#include "modelsdk/Providers/AssetProvider.h"
#include "modelsdk/Rendering/BoundsUtils.h"
#include "modelsdk/Rendering/Constants.h"
#include "modelsdk/Rendering/MaterialExtensions.h"
#include "testing/PlatformFixture.h"
#include "testing/TempFolder.h"

namespace
{
namespace fs = std::filesystem;
using namespace VEXO::ModelSDK;
using namespace VEXO::ModelSDK::Model;

const fs::path kSource = ZORV_SOURCE_DIR;

using SceneTest::ResetSceneBuilding;

// Builds models through one SceneBuildRun per test, with file requests served by the fixture's own
// transport. The settings changed in SetUp are process-wide, so TearDown must undo each of them,
// or later tests would inherit a cache folder or a request factory that belongs to a finished
// test.
class SceneBuildTest : public ZorvTesting::PlatformFixture
{
protected:
    void SetUp() override
    {
        PlatformFixture::SetUp();
        ResetSceneBuilding();
        Engine::AssetBundleCache::SetCacheFolder(root / "bundlecache");
        // The override is an optional: false pins the choice for the test, and the reset in
        // TearDown empties it again so that no choice is forced.
        Assets::BrickGeometryAsset::LowTierOverride = false;
        // The model files at their file addresses on a transport the run pumps; no disk cache.
        Asset::SetDiskCacheProvider(nullptr);
        // The factory keeps the address of the transport member. TearDown installs one without
        // that address before the fixture, and the transport with it, is destroyed.
        Asset::SetWebRequestFactory(std::make_shared<EngineAssetWebRequestFactory>(&transport));
        run.emplace(kSource / "samples/content", kSource / "resources", transport);
    }
    void TearDown() override
    {
        // The run goes first, while the transport, the factory and the scene it was built on still
        // stand.
        run.reset();
        Asset::SetWebRequestFactory(std::make_shared<EngineAssetWebRequestFactory>());
        Asset::SetDiskCacheProvider(&Asset::ProcessDiskCache);
        ResetSceneBuilding();
        Engine::AssetBundleCache::SetCacheFolder({});
        Assets::BrickGeometryAsset::LowTierOverride.reset();
        PlatformFixture::TearDown();
    }

    SceneBuildResult BuildSample(const std::string& model)
    {
        return run->Build(kSource / "samples/content/products/70001/models" / (model + ".kordl"), "70001", model);
    }

    // A one-model file next to the sample content's bundles.
    SceneBuildResult BuildText(const std::string& bricksXml)
    {
        // Each call writes the same file, so a second call in one test replaces the first model.
        // The stream is a temporary that closes at the end of its statement, which puts the text
        // on disk before Build reads it.
        const fs::path file = root / "model.kordl";
        std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<KORDL versionMajor=\"9\" versionMinor=\"3\" "
                               "name=\"T\"><Bricks>"
                            << bricksXml << "</Bricks><BuildingInstructions /></KORDL>";
        return run->Build(file, "70001", "T1");
    }

    // The bricks and sceneBricks lists run in parallel: index i in one is the model brick, in the
    // other its scene object. A brick that failed to build has a null entry, so null is returned
    // both for a failed brick and for an id the model lacks.
    static SceneBrick* ById(const SceneBuildResult& r, const std::string& id)
    {
        for (size_t i = 0; i < r.bricks.size(); ++i)
            if (r.bricks[i]->PersistentId == id)
                return r.sceneBricks[i];
        return nullptr;
    }

    // Compares the name of the object that carries the renderer and returns the first match, or
    // null when the brick has none of that name. Callers that dereference the result directly rely
    // on the brick having such a renderer.
    static Engine::Renderer* RendererNamed(SceneBrick& brick, const std::string& name)
    {
        for (auto* r : brick.Renderers)
            if (r->gameObject()->name == name)
                return r;
        return nullptr;
    }

    // Declared before the run, so it is destroyed after it: members go in reverse order, and the
    // run refers to this transport.
    Engine::WebRequestTransport transport;
    std::optional<SceneBuildRun> run;
};

// Makes the XML of a brick with one part and one bone. Brick("b", "3003", 21) gives designID
// "3003;1" and materials "21:ShinyPlastic". The extra text goes into the Brick tag and partExtra
// into the Part tag; both are pasted as they are, so they must start with a space.
std::string Brick(const std::string& id, const std::string& design, int colour, const std::string& extra = "",
                  const std::string& partExtra = "")
{
    return "<Brick uuid=\"" + id + "\" designID=\"" + design + ";1\"" + extra + "><Part uuid=\"" + id + "-p\" designID=\"" +
           design + ";1\" materials=\"" + std::to_string(colour) + ":ShinyPlastic\"" + partExtra + "><Bone uuid=\"" + id +
           "-bone\" position=\"0,0,0\" rotation=\"0,0,0,1\" /></Part></Brick>";
}

TEST(BuiltInResources, TheCheckedInFolderIsWhatTheWriterMakes)
{
    for (const auto& [path, bytes] : Bundles::BuiltInResources::Files())
    {
        SCOPED_TRACE(path);
        std::ifstream in(kSource / "resources" / path, std::ios::binary);
        ASSERT_TRUE(in) << "missing: run zorv-tool resources write";
        // The inner parentheses around the first iterator are needed: without them the line would
        // declare a function instead of reading the file.
        std::vector<std::uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(stored, bytes) << "stale: run zorv-tool resources write";
    }
}

TEST(BuiltInResources, AFullDiskFailsTheWriteAndKeepsTheFilesThatWereThere)
{
    ZorvTesting::TempFolder folder{"zorv-builtin-resources"};
    const auto files = Bundles::BuiltInResources::Files();
    // This first write runs without a limit and puts down the good files. The second one, under
    // the limit, has to fail without damaging them.
    ASSERT_TRUE(Bundles::BuiltInResources::WriteTo(folder.path()));
    std::size_t largest = 0;
    for (const auto& [path, bytes] : files)
        largest = std::max(largest, bytes.size());

    // A file-size limit one byte short of the largest file stands in for a disk that fills up while
    // that file is written (the signal ignored, so the write fails with EFBIG).
    struct FileSizeLimit
    {
        // Only the soft limit is lowered. The hard limit stays as it was, because an unprivileged
        // process may raise its soft limit again only up to the hard one, and the destructor has
        // to do just that.
        explicit FileSizeLimit(rlim_t bytes)
        {
            getrlimit(RLIMIT_FSIZE, &before);
            rlimit limit = before;
            limit.rlim_cur = bytes;
            setrlimit(RLIMIT_FSIZE, &limit);
            // By default SIGXFSZ ends the process, which would kill the test program instead of
            // making the write return an error.
            signalBefore = std::signal(SIGXFSZ, SIG_IGN);
        }
        ~FileSizeLimit()
        {
            setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, signalBefore);
        }
        rlimit before{};
        void (*signalBefore)(int) = nullptr;
    };
    bool written = true;
    {
        // With a largest file of 5000 bytes the limit is 4999, so smaller files still fit and the
        // failure comes at the largest. The block ends the limit before the checks, so that
        // nothing else the test program writes is held to it.
        FileSizeLimit limit(largest - 1);
        written = Bundles::BuiltInResources::WriteTo(folder.path());
    }
    EXPECT_FALSE(written);
    for (const auto& [path, bytes] : files)
    {
        SCOPED_TRACE(path);
        std::ifstream in(folder / path, std::ios::binary);
        std::vector<std::uint8_t> stored((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        // The bytes are compared for every file, not just the largest: a file that was truncated
        // or left half written by the failed attempt would differ here.
        EXPECT_EQ(stored, bytes);
    }
}

TEST_F(SceneBuildTest, ALoadGivenUpOnEndsLaterWithoutReachingTheCallThatGaveUp)
{
    // Given up on before the pipeline ran once: the draft stays scheduled and completes in the
    // updates of the next load, which must hear only of its own draft.
    const fs::path models = kSource / "samples/content/products/70001/models";
    std::string error;
    // A limit of -1 milliseconds has already passed when the load starts, so the first Load gives
    // up at once, with no dependence on how fast the machine is.
    run->SetLoadTimeout(std::chrono::milliseconds(-1));
    EXPECT_EQ(run->Load(models / "DOCK1.kordl", "70001", "DOCK1", error), nullptr);
    EXPECT_NE(error.find("did not load within"), std::string::npos) << error;
    // From here on the limit must not be what decides: five minutes leaves the real loads room on
    // a slow machine, while DOCK1 is still being finished beside them.
    run->SetLoadTimeout(std::chrono::minutes(5));
    for (const char* model : {"CRATE1", "TUG1"})
    {
        error.clear();
        const auto draft = run->Load(models / (std::string(model) + ".kordl"), "70001", model, error);
        ASSERT_NE(draft, nullptr) << model << ": " << error;
        // The result has to carry the model itself, because a draft handed back too early would be
        // non-null but hold nothing.
        EXPECT_NE(draft->QuibModel, nullptr) << model;
        EXPECT_TRUE(error.empty()) << error;
    }
}

// A model that does not load says why with the code of its cause, never None.
TEST_F(SceneBuildTest, AModelThatDoesNotLoadNamesTheCodeOfItsCause)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> text;  // none: no file
        const char* code;
    };
    std::string newer =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<KORDL versionMajor=\"99\" versionMinor=\"3\" "
        "name=\"T\"><Bricks></Bricks><BuildingInstructions /></KORDL>";
    // The three causes differ in how far reading gets: no file at all, a well-formed file with
    // major version 99, and text that breaks off inside a Brick tag. The last has a supported
    // version, so only its broken XML can be the reason.
    const std::vector<Case> cases = {
        {"missing", std::nullopt, "MissingModelRecipe"},
        {"unsupported", newer, "Unsupported"},
        {"garbled", std::string("<KORDL versionMajor=\"9\" versionMinor=\"3\"><Bricks><Brick"), "Unknown"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path file = root / (std::string(c.name) + ".kordl");
        if (c.text)
            std::ofstream(file) << *c.text;
        std::string error;
        EXPECT_EQ(run->Load(file, "70001", "T1", error), nullptr);
        // The pattern is the code between a comma and a closing parenthesis, for example ",
        // Unsupported)". Matching the punctuation as well keeps a word elsewhere in the message,
        // such as part of a path, from passing as the code.
        EXPECT_NE(error.find(std::string(", ") + c.code + ")"), std::string::npos) << error;
    }
}

// A run made while another still stands takes the pipeline over; the older run going afterwards
// (a run replaced by a new one) leaves the newer one its pipeline.
TEST_F(SceneBuildTest, ARunMadeWhileAnotherStandsKeepsItsPipelineWhenTheOtherGoes)
{
    std::optional<SceneBuildRun> next;
    // The order is the point of the test: the second run is made while the first still stands, and
    // only then does the first go. Resetting first would never have two runs alive together.
    next.emplace(kSource / "samples/content", kSource / "resources", transport);
    run.reset();
    // A draft whose pipeline was taken away would never be completed. The limit turns that into a
    // failed load after ten seconds.
    next->SetLoadTimeout(std::chrono::seconds(10));
    std::string error;
    const auto draft =
        next->Load(kSource / "samples/content/products/70001/models/CRATE1.kordl", "70001", "CRATE1", error);
    ASSERT_NE(draft, nullptr) << error;
    EXPECT_TRUE(draft->IsComplete()) << ToString(draft->EntityStatus);
}

// Any draft runs through the pipeline: a draft over a sub-build, which reads no model file of its
// own, comes back loaded; no draft at all is refused with a reason instead of being read.
TEST_F(SceneBuildTest, LoadRunsADraftWithoutAModelFileAndRefusesNoDraft)
{
    std::pair<int32_t, int32_t> version;
    std::ifstream in(kSource / "samples/content/products/70001/models/CRATE1.kordl", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto experience = VEXO::QUIBLib::BuildingExperienceFactory::Create(
        text, version, VEXO::QUIBLib::BuildingExperienceFactory::Options::None);
    ASSERT_FALSE(experience->BuildingInstructions.empty());
    // A plain pointer into the experience, which therefore has to stay alive for as long as the
    // draft made from it is in use. Here both last until the end of the test.
    auto* subBuild = experience->BuildingInstructions.front()->RootSubBuild;
    auto subBuildDraft = std::make_shared<ModelSubBuildDraft>(run->Provider(), subBuild);
    ASSERT_FALSE(subBuildDraft->ListedBricks().empty());

    std::string error;
    const auto loaded = run->Load(subBuildDraft, error);
    // The comparison is by pointer: Load hands back the very draft it was given, now completed,
    // and not a copy.
    EXPECT_EQ(loaded, subBuildDraft) << error;
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_TRUE(subBuildDraft->IsComplete()) << ToString(subBuildDraft->EntityStatus);

    error.clear();
    // The empty pointer is spelled out with its type so that the overload taking a draft is
    // chosen, the same one as above.
    EXPECT_EQ(run->Load(std::shared_ptr<ModelDraft>(), error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST_F(SceneBuildTest, EveryBrickOfTheSampleProductBuildsWithLibraryColoursSharedCommonPartsAndDecorations)
{
    for (const char* model : {"CRATE1", "DOCK1", "TUG1"})
    {
        SCOPED_TRACE(model);
        auto result = BuildSample(model);
        ASSERT_TRUE(result.error.empty()) << result.error;
        ASSERT_FALSE(result.bricks.empty());
        // Holds the first knob mesh seen for each design. It is made anew for every model, so
        // sharing is checked among the bricks of one model and not across models.
        std::map<std::string, const Engine::Mesh*> knobsByDesign;
        for (size_t i = 0; i < result.bricks.size(); ++i)
        {
            const VEXO::QUIBLib::Brick& source = *result.bricks[i];
            SCOPED_TRACE(source.PersistentId.value_or(""));
            SceneBrick* brick = result.sceneBricks[i];
            ASSERT_NE(brick, nullptr) << "not built";
            ASSERT_FALSE(brick->Renderers.empty());
            EXPECT_EQ(brick->transform()->parent(), result.root->transform());
            // Sticker bricks have a die cut and their own layer, but none of the shell, knob or
            // top checks below apply to them, hence the continue at the end of this branch.
            if (brick->IsStickerBrick)
            {
                ASSERT_NE(brick->DieCut(), nullptr);
                EXPECT_EQ(brick->DieCut()->gameObject()->name, "DieCut_" + brick->Id() + "_");
                EXPECT_FALSE(brick->DieCut()->gameObject()->activeSelf());
                // The die cut borrows the material of the brick's first renderer and stays
                // inactive until it is wanted.
                EXPECT_EQ(brick->DieCut()->meshRenderer->sharedMaterial(), brick->Renderers.front()->sharedMaterial());
                EXPECT_EQ(brick->Renderers.front()->gameObject()->layer, RenderConstants::STICKER_OPAQUE_LAYER().GetMask());
                continue;
            }
            // The shell wears the library colour of the model's surface.
            const int colour = source.Parts.front()->Surfaces.front().ColorId;
            auto* shell = RendererNamed(*brick, "Shell");
            ASSERT_NE(shell, nullptr);
            const Engine::Color expected = MaterialFactory::Instance().GetMaterialColor(colour);
            EXPECT_EQ(MaterialExtensions::GetMainColor(*shell->sharedMaterial()), expected);
            EXPECT_EQ(shell->sharedMaterial()->name, std::to_string(colour) + "_ShinyPlastic");
            for (auto* r : brick->Renderers)
                EXPECT_EQ(r->gameObject()->layer, RenderConstants::OPAQUE_LAYER().GetMask()) << r->gameObject()->name;
            // Knobs are one combined mesh on the group, the same mesh for every brick of a design.
            auto* knobs = RendererNamed(*brick, "Knobs");
            ASSERT_NE(knobs, nullptr);
            const auto& mesh = knobs->gameObject()->GetComponent<Engine::MeshFilter>()->sharedMesh;
            ASSERT_NE(mesh, nullptr);
            // Combining common parts goes together with 32-bit indices: on a device without them
            // the knobs stay separate renderers, which another test covers.
            EXPECT_EQ(mesh->indexFormat(), Engine::IndexFormat::UInt32);
            EXPECT_EQ(knobs->transform()->childCount(), 0) << "placeholders and copies are gone";
            // emplace leaves an existing entry alone, so `at` points to the mesh of the first
            // brick of this design. For that first brick the comparison is trivially true; from
            // the second on it proves that the mesh is shared.
            auto [at, added] = knobsByDesign.emplace(brick->Id(), mesh.get());
            EXPECT_EQ(at->second, mesh.get()) << "a second brick of a design made its own knob mesh";
            EXPECT_EQ(knobs->sharedMaterial()->name, std::to_string(colour) + "_ShinyPlastic_knobs");
            // The printed brick shows its decoration on the top surface.
            Engine::GameObject* top = brick->gameObject()->FindDeep("top");
            ASSERT_NE(top, nullptr);
            if (!source.Parts.front()->Decorations.empty())
            {
                EXPECT_TRUE(top->activeSelf());
                auto material = top->GetComponent<Engine::Renderer>()->sharedMaterial();
                // The name joins the decoration's id and version: "print1;1" becomes
                // "decoration_print1_1".
                EXPECT_EQ(material->name, "decoration_print1_1");
                ASSERT_NE(MaterialExtensions::GetMainTexture(*material), nullptr);
            }
            else
            {
                EXPECT_FALSE(top->activeSelf());
            }
        }
    }
}

TEST_F(SceneBuildTest, VisibilityPutsRenderersOnTheLayersOfItsState)
{
    // Colour 40 is see-through (alpha 0.5): queue 3000 on the transparent layer.
    auto result = BuildText(Brick("clear", "3001", 40) + Brick("solid", "3001", 21));
    SceneBrick* clear = ById(result, "clear");
    SceneBrick* solid = ById(result, "solid");
    ASSERT_TRUE(clear && solid);
    EXPECT_TRUE(clear->IsTransparent);
    EXPECT_FALSE(solid->IsTransparent);
    auto* shell = RendererNamed(*clear, "Shell");
    EXPECT_EQ(shell->sharedMaterial()->renderQueue(), 3000);
    // Depth writing is off for the see-through material, so that what lies behind the brick can
    // still be drawn.
    EXPECT_EQ(shell->sharedMaterial()->GetInt(Constants::SHADER_Z_WRITE), 0);
    EXPECT_NE(RendererNamed(*solid, "Shell")->sharedMaterial()->renderQueue(), 3000);
    EXPECT_EQ(shell->gameObject()->layer, RenderConstants::TRANSPARENT_LAYER().GetMask());
    // The loop below tells the two kinds of renderer apart by this list, so it must not be empty
    // for a see-through brick.
    ASSERT_FALSE(clear->TransparentRenderers.empty());

    struct Case
    {
        SceneBrickVisibility visibility;
        RenderingLayer& opaque;
        RenderingLayer& transparent;
    };
    // Silhouette and Hidden use one layer for both kinds of renderer, whereas Ghosted and Visible
    // have two. Visible comes last so that the way back is tested too, and so that the brick is in
    // that state for the repeat check after the loop.
    const Case cases[] = {
        {SceneBrickVisibility::Ghosted, RenderConstants::GHOST_LAYER(), RenderConstants::GHOST_TRANSPARENT_LAYER()},
        {SceneBrickVisibility::Silhouette, RenderConstants::SILHOUETTE_LAYER(), RenderConstants::SILHOUETTE_LAYER()},
        {SceneBrickVisibility::Hidden, RenderConstants::INVISIBLE_LAYER(), RenderConstants::INVISIBLE_LAYER()},
        {SceneBrickVisibility::Visible, RenderConstants::OPAQUE_LAYER(), RenderConstants::TRANSPARENT_LAYER()},
    };
    // Finds a renderer of the see-through brick that is not listed as transparent. There may be
    // none, in which case only the shell is checked.
    Engine::Renderer* opaqueRenderer = nullptr;
    for (auto* r : clear->Renderers)
        if (std::find(clear->TransparentRenderers.begin(), clear->TransparentRenderers.end(), r) == clear->TransparentRenderers.end())
            opaqueRenderer = r;
    for (const Case& c : cases)
    {
        clear->SetVisibility(c.visibility);
        EXPECT_EQ(shell->gameObject()->layer, c.transparent.GetMask());
        if (opaqueRenderer)
        {
            EXPECT_EQ(opaqueRenderer->gameObject()->layer, c.opaque.GetMask());
        }
    }
    // The same state again changes nothing unless forced.
    shell->gameObject()->layer = 0;
    clear->SetVisibility(SceneBrickVisibility::Visible);
    EXPECT_EQ(shell->gameObject()->layer, 0);
    clear->SetVisibility(SceneBrickVisibility::Visible, true);
    EXPECT_EQ(shell->gameObject()->layer, RenderConstants::TRANSPARENT_LAYER().GetMask());
}

TEST_F(SceneBuildTest, MaterialSwapsRestoreTheOriginalsAndDestroyEveryCopyEvenWhenNested)
{
    auto result = BuildText(Brick("b", "3003", 21));
    SceneBrick* brick = ById(result, "b");
    ASSERT_NE(brick, nullptr);
    // Taken before the first swap. The copies are later told apart from these by pointer, since a
    // copy is a separate object whatever its name.
    std::map<Engine::Renderer*, std::shared_ptr<Engine::Material>> originals;
    for (auto* r : brick->Renderers)
        originals[r] = r->sharedMaterial();
    // Lists the first-slot material of each renderer that no longer wears its own. A swap that
    // reached every renderer therefore gives a list as long as the map of originals.
    auto copies = [&]
    {
        std::vector<std::shared_ptr<Engine::Material>> list;
        for (auto* r : brick->Renderers)
            if (r->sharedMaterial() != originals[r])
                list.push_back(r->sharedMaterial());
        return list;
    };

    brick->ToggleEmission(false);  // nothing buffered: nothing happens
    EXPECT_TRUE(copies().empty());

    brick->ToggleEmission(true);
    auto emissive = copies();
    // Equal sizes mean that no renderer was skipped by the swap.
    ASSERT_EQ(emissive.size(), originals.size());
    EXPECT_EQ(emissive.front()->name.find("_glow_") != std::string::npos, true);
    EXPECT_TRUE(emissive.front()->IsKeywordEnabled("_APPLY_EMISSIVE"));

    // A second swap on top: the emissive copies it replaces are destroyed, not left behind.
    brick->ToggleGrayscale(true);
    // The emissive list still holds its materials through shared pointers, so their destroyed flag
    // can be read after the brick has let go of them.
    auto grey = copies();
    for (const auto& m : emissive)
        EXPECT_TRUE(m->Life()->destroyed) << m->name;
    for (const auto& m : grey)
        EXPECT_TRUE(m->IsKeywordEnabled("_APPLY_GRAYSCALE"));

    // One call to switch off ends both swaps: the renderers return to the materials from before
    // the emission, not to the emissive copies, which are already destroyed.
    brick->ToggleGrayscale(false);
    for (auto* r : brick->Renderers)
        EXPECT_EQ(r->sharedMaterial(), originals[r]);
    for (const auto& m : grey)
        EXPECT_TRUE(m->Life()->destroyed) << m->name;
    for (const auto& [r, m] : originals)
        EXPECT_FALSE(m->Life()->destroyed);

    // Mark materials carry the mark times 1000, halves to even.
    brick->ToggleSelectionMark(true, 0.1875f);
    EXPECT_NE(RendererNamed(*brick, "Shell")->sharedMaterial()->name.find("_mark_188"), std::string::npos);
    brick->ToggleSelectionMark(false, 0.0f);
    EXPECT_EQ(SceneBrick::MarkSuffix(0.0625f), "62");
    EXPECT_EQ(SceneBrick::MarkSuffix(0.1875f), "188");
}

// A mark whose thousandfold lies past the range of an integer, or is no number at all, still
// names its material by that value.
TEST(MaterialSwaps, AMarkBeyondTheRangeOfAnIntegerIsWrittenAsItsOwnValue)
{
    // -0.0625 gives -62.5 and rounds to the even -62; -0.0001 gives about -0.1 and is written "0",
    // without a minus sign. The float nearest to 1e16 is 10000000272564224, and a thousand times
    // that is about 1.0e19, past the largest signed 64-bit integer (about 9.2e18). The digits
    // expected are those of the exact product, which a float could not hold.
    const std::vector<std::pair<float, std::string>> cases{
        {-0.0625f, "-62"},
        {-0.0001f, "0"},
        {1e16f, "10000000272564224000"},
        {-1e30f, "-1000000015047466219876688855040000"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
    };
    for (const auto& [mark, suffix] : cases)
        EXPECT_EQ(SceneBrick::MarkSuffix(mark), suffix) << mark;
    // Whether a NaN is printed with a sign varies between platforms, so only the letters are
    // searched for.
    const std::string nan = SceneBrick::MarkSuffix(std::numeric_limits<float>::quiet_NaN());
    EXPECT_NE(nan.find("nan"), std::string::npos) << nan;
}

// A renderer of several slots wearing different materials (a painted first slot next to the
// plastic) gets each slot's own material back when a swap ends, not the first one everywhere.
TEST_F(SceneBuildTest, AMaterialSwapGivesEverySlotItsOwnMaterialBack)
{
    auto result = BuildText(Brick("b", "3003", 21));
    SceneBrick* brick = ById(result, "b");
    ASSERT_NE(brick, nullptr);
    Engine::Renderer* shell = RendererNamed(*brick, "Shell");
    ASSERT_NE(shell, nullptr);
    auto first = shell->sharedMaterial();
    ASSERT_NE(first, nullptr);
    // A true second material, copied from the first and renamed, so that the two slots can be told
    // apart both by pointer and by name.
    auto second = std::make_shared<Engine::Material>(*first);
    second->name = "second slot";
    shell->SetSharedMaterials({first, second});
    // Each entry switches one kind of swap on or off. They run one after another on the same
    // shell, so a swap that gave a slot back wrongly would also spoil the rounds after it.
    const std::vector<std::pair<const char*, std::function<void(bool)>>> swaps{
        {"mark", [&](bool on) { brick->ToggleSelectionMark(on, 0.5f); }},
        {"stencil", [&](bool on) { brick->ToggleSelectionStencil(on); }},
        {"emission then grayscale",
         [&](bool on) {
             // Two swaps are switched on but only the second is switched off; that alone has to
             // bring both slots back.
             on ? (brick->ToggleEmission(true), brick->ToggleGrayscale(true)) : brick->ToggleGrayscale(false);
         }},
    };
    for (const auto& [what, toggle] : swaps)
    {
        SCOPED_TRACE(what);
        toggle(true);
        toggle(false);
        // The count comes first because the next lines index both slots; a restore that wrote only
        // one material would leave the list shorter.
        ASSERT_EQ(shell->sharedMaterials().size(), 2u);
        EXPECT_EQ(shell->sharedMaterials()[0], first);
        EXPECT_EQ(shell->sharedMaterials()[1], second);
        EXPECT_FALSE(second->Life()->destroyed);
    }
}

TEST(MaterialSwaps, DestroyOnlyTheCopiesTheyMadeAndEveryOneOfThem)
{
    // A shell of two sub-meshes whose first slot took a paint material keeps the shared plastic
    // in its second slot. Swaps that put a copy on the first slot only and swaps that put one on
    // every slot follow each other: the shared materials are never destroyed, every copy is.
    SceneTest::ResetSceneBuilding();
    auto shader = Engine::Shader::Register("Test/SwapPlastic");
    struct Step
    {
        const char* name;
        std::function<void(SceneBrick&)> on;
    };
    const std::vector<Step> first = {
        {"emission", [](SceneBrick& b) { b.ToggleEmission(true); }},
        {"stencil", [](SceneBrick& b) { b.ToggleSelectionStencil(true); }},
        {"mark", [](SceneBrick& b) { b.ToggleSelectionMark(true, 0.25f); }},
    };
    // All nine ordered pairs are run, including a swap followed by itself, because what the second
    // swap has to clear away depends on what the first one put on which slot.
    for (const Step& a : first)
        for (const Step& b : first)
        {
            SCOPED_TRACE(std::string(a.name) + " then " + b.name);
            // New materials for every pair: destroyed is a lasting mark, so one destroyed in an
            // earlier pair would spoil the later ones.
            auto paint = std::make_shared<Engine::Material>(shader);
            paint->name = "21_paint_1_deco";
            auto plastic = std::make_shared<Engine::Material>(shader);
            plastic->name = "21_ShinyPlastic";
            auto* object = Engine::GameObject::Create("brick");
            auto* brick = object->AddComponent<SceneBrick>();
            auto* shell = Engine::GameObject::Create("Shell", object->transform());
            auto* renderer = shell->AddComponent<Engine::MeshRenderer>();
            renderer->SetSharedMaterials({paint, plastic});
            // This brick does not come from the factory, so its renderer has to be listed by hand;
            // the swaps work on the Renderers list.
            brick->Renderers.push_back(renderer);

            std::vector<std::shared_ptr<Engine::Material>> copies;
            // Called after each swap, because the second one may replace the copies of the first,
            // and those have to be checked as well. It looks at all slots and adds each copy once,
            // also when two slots share it.
            auto collect = [&]
            {
                for (const auto& m : renderer->sharedMaterials())
                    if (m != paint && m != plastic &&
                        std::find(copies.begin(), copies.end(), m) == copies.end())
                        copies.push_back(m);
            };
            a.on(*brick);
            collect();
            b.on(*brick);
            collect();
            EXPECT_FALSE(paint->Life()->destroyed);
            EXPECT_FALSE(plastic->Life()->destroyed);
            brick->RestoreMaterials();
            EXPECT_EQ(renderer->sharedMaterial(), paint);
            EXPECT_FALSE(paint->Life()->destroyed);
            EXPECT_FALSE(plastic->Life()->destroyed);
            // Without this check the loop below would pass on an empty list.
            ASSERT_FALSE(copies.empty());
            for (const auto& m : copies)
                EXPECT_TRUE(m->Life()->destroyed) << m->name;
            Engine::DestroyImmediate(object);
        }
    SceneTest::ResetSceneBuilding();
}

TEST_F(SceneBuildTest, AFailedBrickIsDestroyedAndGivesBackItsMaterialReferences)
{
    // Built first so the materials the failing brick takes already exist.
    auto result = BuildText(Brick("good", "3004", 23) +
                            Brick("bad", "3004", 23, " decorationBriefId=\"9001;1\"", " decoration=\"nothere;1:top\""));
    ASSERT_NE(ById(result, "good"), nullptr);
    EXPECT_EQ(ById(result, "bad"), nullptr);
    EXPECT_FALSE(LoggedContaining("Cannot find decoration 'nothere'").empty());
    // Nothing of the failed brick stays in the scene.
    EXPECT_EQ(result.root->transform()->childCount(), 1);
    EXPECT_EQ(Engine::GameObject::Find("bad"), nullptr);
    const auto parts = Engine::GameObject::FindObjectsOfType<ScenePart>(true);
    ASSERT_EQ(parts.size(), 1u) << "the failed part object stays at the scene root";
    EXPECT_EQ(parts.front(), ById(result, "good")->Parts.front());
    // Only the good brick's renderers hold references.
    int expected = 0;
    for (auto* r : ById(result, "good")->Renderers)
        if (r->sharedMaterial() && r->sharedMaterial()->name == "23_ShinyPlastic")
            ++expected;
    EXPECT_EQ(Assets::MaterialReferenceCounter::GetRefCount("23_ShinyPlastic"), expected);
}

namespace
{
// A component that cannot be copied: a geometry holding one cannot be instantiated, so setting
// up a brick of it throws.
class UncopyableGeometry : public Engine::Component
{
public:
    UncopyableGeometry() = default;
    UncopyableGeometry(const UncopyableGeometry&) = delete;
    std::string GetTypeName() const override { return "UncopyableGeometry"; }
};
}  // namespace

// A build stopped by an exception reports why and leaves nothing of the model in the scene: the
// bricks built before give back their material references and go with the root.
TEST_F(SceneBuildTest, ABuildStoppedByAnExceptionReportsItAndLeavesNothingBehind)
{
    const fs::path file = root / "model.kordl";
    std::ofstream(file)
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<KORDL versionMajor=\"9\" versionMinor=\"3\" "
           "name=\"T\"><Bricks>"
        << Brick("first", "3004", 23) << Brick("second", "3001", 23)
        << "</Bricks><BuildingInstructions /></KORDL>";
    // Loaded once, so the build's load shares the cached geometry that is made to throw.
    std::string error;
    const auto loaded = run->Load(file, "70001", "T1", error);
    ASSERT_NE(loaded, nullptr) << error;
    // Bricks.at(1) is the brick "second" of design 3001. The first brick has another design, 3004,
    // so it builds normally and already holds references when the second one throws.
    auto geometry = std::dynamic_pointer_cast<Assets::BrickGeometryAsset>(
        loaded->GetBrickDraft(loaded->QuibModel->Bricks.at(1))->GetDataEntities()->front());
    ASSERT_TRUE(geometry && geometry->FbxGeometry);
    // Changes the geometry held by the loaded draft. It works only because `loaded` is still alive
    // and the build is served the same geometry object.
    geometry->FbxGeometry->AddComponent<UncopyableGeometry>();

    SceneBuildResult result;
    // Build has to turn the exception into an error text itself; the result is assigned inside the
    // macro so that it can be examined afterwards.
    EXPECT_NO_THROW(result = run->Build(file, "70001", "T1"));
    EXPECT_EQ(result.root, nullptr);
    EXPECT_TRUE(result.sceneBricks.empty());
    EXPECT_NE(result.error.find("could not be built"), std::string::npos) << result.error;
    // The search comes after one frame step, so an object found below is one that outlived the
    // frame and not one merely waiting to go.
    Engine::SceneRuntime::Instance().RunFrameSteps(0.01f);
    EXPECT_TRUE(Engine::GameObject::FindObjectsOfType<SceneBrick>(true).empty());
    EXPECT_TRUE(Engine::GameObject::FindObjectsOfType<ScenePart>(true).empty());
    // Both bricks are of colour 23. Zero shows that the finished first brick gave its references
    // back as well as the one that failed.
    EXPECT_EQ(Assets::MaterialReferenceCounter::GetRefCount("23_ShinyPlastic"), 0);
}

TEST_F(SceneBuildTest, ReleasingBuiltBricksGivesBackEveryMaterialReferenceTheirSetupTook)
{
    // A decorated surface first wears the shared untextured decoration material, then its own.
    const std::string untextured = std::string(Constants::MP_DECORATION) + Constants::MP_SHARED + "_";
    auto result = BuildText(
        Brick("printed", "3004", 23, " decorationBriefId=\"9001;1\"", " decoration=\"print1;1:top\"") +
        Brick("plain", "3004", 21));
    // Starts with the untextured name because the printed brick no longer wears that material when
    // the names are gathered, although its setup took a reference to it.
    std::set<std::string> names{untextured};
    for (const char* id : {"printed", "plain"})
    {
        SceneBrick* brick = ById(result, id);
        ASSERT_NE(brick, nullptr) << id;
        // Walks the whole tree of the brick instead of its Renderers list, since the setup also
        // takes references for surfaces such as the top.
        for (auto* r : brick->gameObject()->GetComponentsInChildren<Engine::Renderer>(true))
            if (r->sharedMaterial())
                names.insert(MaterialExtensions::CleanName(*r->sharedMaterial()));
    }
    // Makes sure the printed surface got its own material, as otherwise the test would not cover
    // the change from the shared one.
    ASSERT_TRUE(names.count("decoration_print1_1"));
    SceneBrickFactory::ReleaseMaterialReferences(*ById(result, "printed")->gameObject());
    // The shared material was referenced by both bricks. The printed one gives its reference back
    // on release, although it wears another material by now, and one remains.
    EXPECT_EQ(Assets::MaterialReferenceCounter::GetRefCount(untextured), 1)
        << "the plain brick's surface still wears it";
    SceneBrickFactory::ReleaseMaterialReferences(*ById(result, "plain")->gameObject());
    // At a count of zero a material must also leave the cache, so the two are checked together for
    // every name.
    for (const auto& name : names)
    {
        EXPECT_EQ(Assets::MaterialReferenceCounter::GetRefCount(name), 0) << name;
        EXPECT_FALSE(Assets::AssetCache::GetResource<Engine::Material>(name)) << name << " stays cached";
    }
}

// A brick released while a selection or highlight swap is on gives back the references of the
// materials the factory counted, not names of the swap's uncounted copies.
TEST_F(SceneBuildTest, ABrickReleasedDuringAMaterialSwapGivesBackItsOwnMaterialReferences)
{
    const std::vector<std::pair<const char*, std::function<void(SceneBrick&)>>> swaps{
        {"stencil", [](SceneBrick& b) { b.ToggleSelectionStencil(true); }},
        {"mark", [](SceneBrick& b) { b.ToggleSelectionMark(true, 0.25f); }},
        {"emission", [](SceneBrick& b) { b.ToggleEmission(true); }},
        {"grayscale then emission",
         [](SceneBrick& b)
         {
             b.ToggleGrayscale(true);
             b.ToggleEmission(true);
         }},
    };
    for (const auto& [what, swap] : swaps)
    {
        SCOPED_TRACE(what);
        auto result = BuildText(Brick("b", "3003", 21));
        SceneBrick* brick = ById(result, "b");
        ASSERT_NE(brick, nullptr);
        // Gathered before the swap. Afterwards the renderers wear copies, whose names the
        // reference counter knows nothing about.
        std::set<std::string> names;
        for (auto* r : brick->gameObject()->GetComponentsInChildren<Engine::Renderer>(true))
            if (r->sharedMaterial())
                names.insert(MaterialExtensions::CleanName(*r->sharedMaterial()));
        ASSERT_FALSE(names.empty());
        std::vector<std::shared_ptr<Engine::Material>> copies;
        swap(*brick);
        // Only names that were not there before the swap count as copies, so a renderer the swap
        // left alone adds nothing to the list.
        for (auto* r : brick->Renderers)
            if (r->sharedMaterial() && !names.count(MaterialExtensions::CleanName(*r->sharedMaterial())))
                copies.push_back(r->sharedMaterial());
        ASSERT_FALSE(copies.empty());
        // The release happens while the swap is still on. It has to put the counted materials back
        // first, or work from them, because the names worn at this moment would match no count.
        SceneBrickFactory::ReleaseMaterialReferences(*brick->gameObject());
        for (const auto& name : names)
        {
            EXPECT_EQ(Assets::MaterialReferenceCounter::GetRefCount(name), 0) << name;
            EXPECT_FALSE(Assets::AssetCache::GetResource<Engine::Material>(name)) << name << " stays cached";
        }
        // The copies are not in the counter, so the release itself must destroy them; no later
        // count would do it.
        for (const auto& copy : copies)
            EXPECT_TRUE(copy->Life()->destroyed) << copy->name;
        // Each round builds a brick with the same id, so the old one is removed before the next
        // build.
        Engine::DestroyImmediate(brick->gameObject());
    }
}

// The die cut of a sticker brick wears the sticker's material without a reference of its own:
// releasing the brick gives back only what its parts took, so the material stays counted (and
// cached) for the other bricks that wear it.
TEST_F(SceneBuildTest, ReleasingAStickerBrickGivesBackNoReferenceForItsDieCut)
{
    auto result = BuildSample("CRATE1");
    ASSERT_TRUE(result.error.empty()) << result.error;
    SceneBrick* sticker = nullptr;
    for (SceneBrick* brick : result.sceneBricks)
        if (brick != nullptr && brick->IsStickerBrick)
            sticker = brick;
    ASSERT_NE(sticker, nullptr);
    ASSERT_NE(sticker->DieCut(), nullptr);
    const std::string name =
        MaterialExtensions::CleanName(*sticker->DieCut()->meshRenderer->sharedMaterial());
    // Counts the references that the release should give back. The die cut's renderer wears the
    // same material, but what is counted here is only the brick's own Renderers list.
    int worn = 0;
    for (auto* r : sticker->Renderers)
        if (r->sharedMaterial() && MaterialExtensions::CleanName(*r->sharedMaterial()) == name)
            ++worn;
    ASSERT_GT(worn, 0);
    // Another brick wearing the same material holds one reference more.
    Assets::MaterialReferenceCounter::Increment(name);
    // With one worn renderer and a count of 2 before, the release must leave 1. If the die cut
    // were counted as well, it would leave 0 and the material would drop out of the cache while
    // another brick needs it.
    const int before = Assets::MaterialReferenceCounter::GetRefCount(name);
    SceneBrickFactory::ReleaseMaterialReferences(*sticker->gameObject());
    EXPECT_EQ(Assets::MaterialReferenceCounter::GetRefCount(name), before - worn);
    EXPECT_TRUE(Assets::AssetCache::GetResource<Engine::Material>(name))
        << name << " left the cache while worn";
}

TEST_F(SceneBuildTest, WithoutCombinedCommonPartsEachCopyHoldsTheReferenceItsReleaseGivesBack)
{
    // A device without 32-bit index buffers keeps every knob a renderer of its own.
    struct NoCombinedMeshes
    {
        NoCombinedMeshes() { Engine::SystemInfo::supports32bitsIndexBuffer = false; }
        ~NoCombinedMeshes() { Engine::SystemInfo::supports32bitsIndexBuffer = true; }
    } device;
    auto result = BuildText(Brick("first", "3003", 21) + Brick("second", "3003", 21));
    SceneBrick* first = ById(result, "first");
    SceneBrick* second = ById(result, "second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Counts the renderers in the brick's tree that wear the named material. With no combined
    // mesh, this is also the number of references the brick should hold.
    auto wearing = [](SceneBrick& brick, const std::string& name)
    {
        int n = 0;
        for (auto* r : brick.gameObject()->GetComponentsInChildren<Engine::Renderer>(true))
            if (r->sharedMaterial() && MaterialExtensions::CleanName(*r->sharedMaterial()) == name)
                ++n;
        return n;
    };
    const std::string knobs = "21_ShinyPlastic_knobs";
    // More than one renderer with the knob material proves that the flag took effect; a single one
    // would be the combined mesh.
    ASSERT_GT(wearing(*second, knobs), 1) << "the knobs are not separate renderers";
    // The count must equal the number of renderers across both bricks. If the copies took fewer
    // references than they give back, releasing the first brick would use up those of the second.
    EXPECT_EQ(Assets::MaterialReferenceCounter::GetRefCount(knobs),
              wearing(*first, knobs) + wearing(*second, knobs));
    // Releasing one brick leaves the other's knobs counted and their material cached.
    SceneBrickFactory::ReleaseMaterialReferences(*first->gameObject());
    EXPECT_EQ(Assets::MaterialReferenceCounter::GetRefCount(knobs), wearing(*second, knobs));
    EXPECT_TRUE(Assets::AssetCache::GetResource<Engine::Material>(knobs));
    SceneBrickFactory::ReleaseMaterialReferences(*second->gameObject());
    EXPECT_EQ(Assets::MaterialReferenceCounter::GetRefCount(knobs), 0);
    // The counter logs a message when it is asked to go below zero. Its absence shows that no
    // release gave back more than had been taken, which a final count of 0 alone would not prove.
    EXPECT_TRUE(LoggedContaining("should not go below 0").empty());
}

TEST_F(SceneBuildTest, AGroupWithoutCommonPartsKeepsNoReferenceToTheirMaterial)
{
    // Resources without the knob templates: the knob group of a 2x2 brick stays empty.
    const fs::path resources = root / "resources";
    // The folder is copied so that the templates can be removed without touching the checked-in
    // resources.
    fs::copy(kSource / "resources", resources, fs::copy_options::recursive);
    fs::remove(resources / "CommonParts/Knob.glb");
    fs::remove(resources / "CommonParts/Knob_T.glb");
    run.reset();
    // The first run was given the full resource folder. Its search paths have to go before the new
    // run is made, or the knob templates could still be found there.
    Engine::Resources::ClearSearchPaths();
    run.emplace(kSource / "samples/content", resources, transport);
    auto result = BuildText(Brick("b", "3003", 21));
    SceneBrick* brick = ById(result, "b");
    ASSERT_NE(brick, nullptr);
    EXPECT_FALSE(LoggedContaining("Common part 'Knob' cannot be loaded").empty());
    SceneBrickFactory::ReleaseMaterialReferences(*brick->gameObject());
    // The material for the knob group is named by colour, 21, even though no knob wears it. Once
    // the brick is released, nothing may keep it counted or cached.
    EXPECT_EQ(Assets::MaterialReferenceCounter::GetRefCount("21_ShinyPlastic_knobs"), 0);
    EXPECT_FALSE(Assets::AssetCache::GetResource<Engine::Material>("21_ShinyPlastic_knobs"));
}

// A common part whose template holds a mesh under another mesh: its copies are combined into the
// group's mesh and then go, the inner object with the outer one, and the brick is built.
TEST_F(SceneBuildTest, ACommonPartWithAMeshUnderAnotherMeshIsCombinedAndItsCopiesGo)
{
    const fs::path resources = root / "resources";
    fs::copy(kSource / "resources", resources, fs::copy_options::recursive);
    // Both knob templates are replaced by the nested shape, so the test holds whichever of the two
    // the brick asks for.
    for (const char* name : {"Knob", "Knob_T"})
    {
        auto outer = Engine::GameObject::CreateDetached(name);
        outer->AddComponent<Engine::MeshFilter>()->sharedMesh =
            Bundles::BuiltInResources::MakeCylinder(0.24f, 0.0f, 0.17f, 16);
        outer->AddComponent<Engine::MeshRenderer>();
        auto cap = Engine::GameObject::CreateDetached("Cap");
        // The plain pointer is taken before the move, because cap is empty once the outer object
        // has adopted it.
        Engine::GameObject* inner = cap.get();
        outer->AdoptDetachedChild(std::move(cap));
        inner->transform()->SetLocalPosition({0.0f, 0.17f, 0.0f});
        inner->AddComponent<Engine::MeshFilter>()->sharedMesh =
            Bundles::BuiltInResources::MakeCylinder(0.12f, 0.0f, 0.05f, 16);
        inner->AddComponent<Engine::MeshRenderer>();
        Engine::File::WriteAllBytes(resources / "CommonParts" / (std::string(name) + ".glb"),
                                    Engine::Gltf::WriteBinary(*outer));
    }
    run.reset();
    Engine::Resources::ClearSearchPaths();
    run.emplace(kSource / "samples/content", resources, transport);
    auto result = BuildText(Brick("b", "3003", 21));
    ASSERT_TRUE(result.error.empty()) << result.error;
    SceneBrick* brick = ById(result, "b");
    ASSERT_NE(brick, nullptr);
    auto* knobs = RendererNamed(*brick, "Knobs");
    ASSERT_NE(knobs, nullptr);
    const auto& mesh = knobs->gameObject()->GetComponent<Engine::MeshFilter>()->sharedMesh;
    ASSERT_NE(mesh, nullptr);
    // Made with the same arguments as the two meshes of the template above; if those change, these
    // have to change with them.
    const auto single = Bundles::BuiltInResources::MakeCylinder(0.24f, 0.0f, 0.17f, 16);
    const auto cap = Bundles::BuiltInResources::MakeCylinder(0.12f, 0.0f, 0.05f, 16);
    // The combined mesh must hold a whole number of copies, each with the vertices of both
    // cylinders. The test leaves open how many knobs there are.
    EXPECT_EQ(mesh->vertexCount() % (single->vertexCount() + cap->vertexCount()), 0)
        << "both meshes of each copy";
    // The inner objects hang under the outer ones, so removing a copy takes its cap along; no
    // child may remain under the group.
    EXPECT_EQ(knobs->transform()->childCount(), 0) << "placeholders and copies are gone";
}

// The numbers are read with '.' as the decimal point also where the process's locale writes a
// comma (de_DE, where it is installed).
class CollisionVolumes : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        // The text returned by setlocale may be overwritten by the next call, so it is copied into
        // a string before the locale is changed.
        _previous = std::setlocale(LC_ALL, nullptr);
        // A null return means the locale is not installed and nothing was changed. The test is
        // then skipped, and TearDown merely sets the previous locale again.
        if (std::setlocale(LC_ALL, GetParam()) == nullptr)
            GTEST_SKIP() << "no " << GetParam() << " locale";
    }
    void TearDown() override { std::setlocale(LC_ALL, _previous.c_str()); }

private:
    std::string _previous;
};

INSTANTIATE_TEST_SUITE_P(Locales, CollisionVolumes, ::testing::Values("C", "de_DE.UTF-8"));

TEST_P(CollisionVolumes, FollowTheMetadataAndRefuseNumbersOutOfRange)
{
    Engine::SceneRuntime::Instance().Reset();
    auto* target = Engine::GameObject::Create("part");
    // The document holds two good shapes, an unknown element, a box of size 1e30, a sphere whose
    // radius is not a number, and a tube in a list of its own.
    ScenePartGeometry::CreateCollisionVolumes(
        *target->transform(),
        "<VEXOPrimitive><Collision>"
        "<Box sX=\"1\" sY=\"2\" sZ=\"3\" angle=\"0\" ax=\"0\" ay=\"1\" az=\"0\" tx=\"1\" ty=\"2\" tz=\"3\"/>"
        "<Ignored/>"
        "<Sphere radius=\"0.5\" tx=\"1\" ty=\"0\" tz=\"0\"/>"
        "<Box sX=\"1e30\" sY=\"2\" sZ=\"3\" angle=\"0\" ax=\"0\" ay=\"1\" az=\"0\" tx=\"0\" ty=\"0\" tz=\"0\"/>"
        "<Sphere radius=\"nan\" tx=\"0\" ty=\"0\" tz=\"0\"/>"
        "</Collision><CollisionAdd>"
        "<Tube outerRadius=\"2\" innerRadius=\"1\" length=\"3\" angle=\"0\" tx=\"0\" ty=\"0\" tz=\"0\" ax=\"0\" ay=\"0\" az=\"1\"/>"
        "</CollisionAdd></VEXOPrimitive>",
        1.0f);
    auto* holder = target->transform()->Find("CollisionPart");
    ASSERT_NE(holder, nullptr);
    auto* box = holder->Find("BoxCollider0");
    ASSERT_NE(box, nullptr);
    // The sizes are doubled, (1, 2, 3) to (2, 4, 6), and x changes sign in the position, (1, 2, 3)
    // to (-1, 2, 3). An angle of 0 still comes out as half a turn about y.
    EXPECT_EQ(box->localScale(), Engine::Vector3(2, 4, 6));
    EXPECT_EQ(box->localPosition(), Engine::Vector3(-1, 2, 3));
    const Engine::Vector3 e = box->localEulerAngles();
    EXPECT_NEAR(e.x, 0.0f, 1e-3f);
    EXPECT_NEAR(e.y, 180.0f, 1e-3f);
    EXPECT_NEAR(e.z, 0.0f, 1e-3f);
    auto* sphere = holder->Find("SphereCollider2");  // numbered in document order, ignored ones too
    ASSERT_NE(sphere, nullptr);
    // A radius of 0.5 becomes a scale of 1, the diameter.
    EXPECT_EQ(sphere->localScale(), Engine::Vector3(1, 1, 1));
    EXPECT_EQ(holder->Find("BoxCollider3"), nullptr) << "a size of 1e30 sizes nothing";
    // The radius "nan" can be read as a number, so reading alone does not keep it out; it must
    // give no collider, just like the oversized box.
    EXPECT_EQ(holder->Find("SphereCollider4"), nullptr);
    // Shapes under CollisionAdd are numbered on their own, starting again at 0.
    auto* tube = holder->Find("BoolTubeCollider_0");
    ASSERT_NE(tube, nullptr);
    auto boxes = tube->gameObject()->GetComponents<Engine::BoxCollider>();
    // The tube is approximated by four boxes around its hole. With radii 2 and 1 the wall is 2 - 1
    // = 1 thick and its middle lies at (2 + 1) / 2 = 1.5, on either side of x and then of y. The
    // length 3 doubles to 6, like the box sizes above.
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0]->size, Engine::Vector3(1, 2, 6));
    EXPECT_EQ(boxes[0]->center, Engine::Vector3(1.5f, 0, 0));
    EXPECT_EQ(boxes[1]->center, Engine::Vector3(-1.5f, 0, 0));
    EXPECT_EQ(boxes[2]->size, Engine::Vector3(2, 1, 6));
    EXPECT_EQ(boxes[3]->center, Engine::Vector3(0, -1.5f, 0));
    Engine::SceneRuntime::Instance().Reset();
}

TEST(RenderingLayers, PlaceTheNamesInTableOrderAndNeverTakeASlotTheEngineNames)
{
    // Only slot 0 is named by the engine, so the other 31 are free and the brick layers can take
    // them strictly in table order.
    std::array<std::string, 32> onlyDefault{};
    onlyDefault[0] = "Default";
    Engine::LayerMask::Configure(onlyDefault);
    RenderConstants::ResetPlacement();
    // A second registry object of a name the table has (as the step visualizer adds, after the
    // shared constants) adds no slot.
    RenderConstants::DEFAULT_LAYER();
    RenderingLayer again("GhostBrick");
    // GetMask gives a slot number here, not a bit pattern. Some layers share a slot: background
    // and opaque are both 3, and the two EOP layers are both 14. The second GhostBrick object has
    // to find slot 8 instead of being given a new one.
    const std::pair<RenderingLayer&, int> expected[] = {
        {RenderConstants::DEFAULT_LAYER(), 0},           {RenderConstants::DEFAULT_TRANSPARENT_LAYER(), 1},
        {RenderConstants::DEFAULT_DP_LAYER(), 2},        {RenderConstants::BACKGROUND_LAYER(), 3},
        {RenderConstants::OPAQUE_LAYER(), 3},            {RenderConstants::TRANSPARENT_LAYER(), 4},
        {RenderConstants::STICKER_OPAQUE_SELECTION_LAYER(), 7}, {RenderConstants::OPAQUE_SELECTION_LAYER(), 11},
        {RenderConstants::EOP_LAYER(), 14},              {RenderConstants::EOP_OPAQUE_LAYER(), 14},
        {RenderConstants::GHOST_TRANSPARENT_LAYER(), 21}, {RenderConstants::DEBUG_LAYER(), 29},
        {again, 8},
    };
    for (const auto& [layer, slot] : expected)
        EXPECT_EQ(layer.GetMask(), slot) << layer.name;
    const auto labels = RenderConstants::GetSupportedLayers();
    EXPECT_EQ(labels[3], "Opaque");
    // The last layer sits in slot 29, so 30 and 31 are left over and get a placeholder label with
    // their number.
    EXPECT_EQ(labels[30], "--unused_30");
    EXPECT_EQ(labels[31], "--unused_31");

    // With the engine's default table, "UI" keeps slot 5: no brick layer may land there.
    Engine::LayerMask::ResetNames();
    // The placement has to be dropped after the names change, or the layers would keep the slots
    // they were given under the other table.
    RenderConstants::ResetPlacement();
    std::set<int> slots;
    RenderingLayer::ForEachLayer([&](RenderingLayer& layer) { slots.insert(layer.GetMask()); });
    EXPECT_EQ(slots.count(5), 0u);
    EXPECT_EQ(RenderConstants::SlotLabel(5), "UI");
    // The debug layer moves from 29 to 30, because the layers now have to step around more slots
    // the engine has named.
    EXPECT_EQ(RenderConstants::DEBUG_LAYER().GetMask(), 30);
    RenderConstants::ResetPlacement();
}

TEST(Framing, BricksWithoutVerticesGiveFiniteSizes)
{
    Engine::SceneRuntime::Instance().Reset();
    auto* camera = Engine::GameObject::Create("camera");
    auto* root = Engine::GameObject::Create("root");
    root->transform()->SetPosition(Engine::Vector3(1, 2, 3));
    // The brick has no renderers at all, so there is no vertex to measure and the sizes must come
    // out without dividing nothing by nothing.
    auto* brick = root->AddComponent<SceneBrick>();
    const Engine::Vector4 size = CameraUtils::ComputeBrickSize(*camera->transform(), {brick}, *root->transform());
    EXPECT_EQ(size.x, 0.0f);
    EXPECT_EQ(size.y, 0.0f);
    // The last two components only have to be finite here; their exact values are left open.
    EXPECT_TRUE(std::isfinite(size.z) && std::isfinite(size.w));
    // Two different answers to an empty input: bounds over no vertices are centred on the origin,
    // while bounds over no renderers are no value at all, so callers have to test for it.
    EXPECT_EQ(BoundsUtils::CalculateVerticesBounds({}).center, Engine::Vector3());
    EXPECT_FALSE(BoundsUtils::CalculateBounds({}, true).has_value());
    Engine::SceneRuntime::Instance().Reset();
}

TEST(Framing, ScreenRectanglesCoverTheProjectedBoxAndTheScaledElement)
{
    Engine::SceneRuntime::Instance().Reset();
    auto* cameraObject = Engine::GameObject::Create("camera");
    auto* camera = cameraObject->AddComponent<Engine::Camera>();
    // Seen from a corner, the box's silhouette is set by corners that centre ± extents misses.
    cameraObject->transform()->SetPosition(Engine::Vector3(6, 5, -7));
    cameraObject->transform()->LookAt(Engine::Vector3(0, 0, 0));
    const Engine::Bounds box(Engine::Vector3(0.5f, 0.2f, 0.0f), Engine::Vector3(2.0f, 1.0f, 3.0f));
    const Engine::Rect rect = BoundsUtils::GetScreenBounds(*camera, box);
    // The starting values lie far outside any screen position, so the first corner replaces them
    // all.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    // The three low bits of c pick the side on x, y and z: c = 5, binary 101, gives (1, -1, 1).
    // Counting from 0 to 7 visits all eight corners of the box.
    for (int c = 0; c < 8; ++c)
    {
        const Engine::Vector3 sign((c & 1) ? 1.0f : -1.0f, (c & 2) ? 1.0f : -1.0f, (c & 4) ? 1.0f : -1.0f);
        const Engine::Vector3 p = camera->WorldToScreenPoint(box.center + Engine::Vector3::Scale(box.extents, sign));
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    EXPECT_NEAR(rect.x, minX, 1e-3f);
    EXPECT_NEAR(rect.y, minY, 1e-3f);
    EXPECT_NEAR(rect.width, maxX - minX, 1e-3f);
    EXPECT_NEAR(rect.height, maxY - minY, 1e-3f);
    // Guards against both rectangles being empty, in which case the comparisons above would hold
    // for no reason.
    EXPECT_GT(rect.width, 0.0f);

    // One unit at the object's place is `pixelSize` pixels tall afterwards.
    auto* marker = Engine::GameObject::Create("marker");
    marker->transform()->SetPosition(Engine::Vector3(1, 0, 1));
    BoundsUtils::MatchPixelSize(*marker->transform(), *camera, 40.0f);
    const float scale = marker->transform()->localScale().x;
    const Engine::Vector3 base = camera->WorldToScreenPoint(marker->transform()->position());
    // The height is measured along the camera's own up direction. The camera looks down at an
    // angle, so a length along the world's up axis would appear shortened.
    const Engine::Vector3 top = camera->WorldToScreenPoint(marker->transform()->position() + cameraObject->transform()->up() * scale);
    EXPECT_NEAR(top.y - base.y, 40.0f, 0.5f);
    EXPECT_EQ(marker->transform()->localScale(), Engine::Vector3(scale, scale, scale));

    // A 10 x 20 element scaled by 3 under a parent scaled by 2, pivot at a quarter across.
    auto* parent = Engine::GameObject::Create("panel");
    parent->transform()->SetLocalScale(Engine::Vector3(2, 2, 1));
    auto* element = Engine::GameObject::CreateUI("element", parent->transform());
    auto* rt = dynamic_cast<Engine::RectTransform*>(element->transform());
    ASSERT_NE(rt, nullptr);
    rt->SetSizeDelta(Engine::Vector2(10, 20));
    rt->SetPivot(Engine::Vector2(0.25f, 0.5f));
    rt->SetLocalScale(Engine::Vector3(3, 3, 1));
    rt->SetPosition(Engine::Vector3(100, 50, 0));
    // The scales multiply along the parents: 2 times 3 is 6 across and up, and 1 times 1 stays 1
    // in depth.
    EXPECT_EQ(BoundsUtils::GetHierarchyScale(*rt), Engine::Vector3(6, 6, 1));
    const Engine::Rect ui = BoundsUtils::RectTransformToScreenSpace(*rt, true);
    // Width is 10 times 6 = 60 and height 20 times 6 = 120. The position marks the pivot, so the
    // left edge lies a quarter of the width before it, 100 - 15 = 85, and the lower edge half the
    // height below it, 50 - 60 = -10. The rectangle is not cut off at the edge of the screen.
    EXPECT_NEAR(ui.width, 60.0f, 1e-4f);
    EXPECT_NEAR(ui.height, 120.0f, 1e-4f);
    EXPECT_NEAR(ui.x, 100.0f - 15.0f, 1e-4f);
    EXPECT_NEAR(ui.y, 50.0f - 60.0f, 1e-4f);
    Engine::SceneRuntime::Instance().Reset();
}

}  // namespace
