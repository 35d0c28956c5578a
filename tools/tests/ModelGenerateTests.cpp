// The model generator's command core: an instruction file built into a scene tree without an
// experience, its textures exported and a picture drawn (the picture on the GL backend only).
#include "engine/scene/GameObject.h"  // before the instruction headers (see SceneBrick.h)

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/io/File.h"
#include "engine/render/GlDevice.h"
#include "engine/render/RenderPipeline.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/web/WebRequestTransport.h"
#include "modelsdk/Assets/Asset.h"
#include "modelsdk/Assets/EngineAssetWebRequest.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Materials/MaterialLibraryAsset.h"
#include "modelsdk/Model/BrickStore.h"
#include "modelsdk/Model/MaterialFactory.h"
#include "modelsdk/Model/ModelGenerator.h"
#include "modelsdk/Model/tests/SceneTestSupport.h"
#include "modelsdk/Rendering/Pipeline/VexoRenderPipelineAsset.h"
#include "modelsdk/Rendering/RenderingLayer.h"
#include "testing/PlatformFixture.h"
#include "testing/TempFolder.h"
#include "tools/Model/ModelGenerate.h"
#include "tools/tests/PipelineWithoutPasses.h"

namespace
{
namespace fs = std::filesystem;
using namespace VEXO::ModelSDK;
const fs::path kSource = ZORV_SOURCE_DIR;

using SceneTest::ResetSceneBuilding;

// Sends asset requests through the fixture's own transport, the same one Generate hands to the
// command, and puts the process-wide asset and scene state back after each test.
class ModelGenerateTest : public ZorvTesting::PlatformFixture
{
protected:
    void SetUp() override
    {
        PlatformFixture::SetUp();
        // Created once per process and shared by the tests. Only that first call fills the reason,
        // which is why the string is static as well: a later test that skips can still print it.
        static std::shared_ptr<Engine::GlDevice> device = Engine::GlDevice::Create(&reason);
        if (device != nullptr)
        {
            backend = std::make_shared<Engine::GlBackend>(device);
        }
        // Done here and again in TearDown, so a test neither inherits scene state from an earlier
        // suite nor leaves its own behind.
        ResetSceneBuilding();
        // Without a disk cache, geometry kept from an earlier run cannot answer a request that a
        // test expects to fail.
        Asset::SetDiskCacheProvider(nullptr);
        Asset::SetWebRequestFactory(std::make_shared<EngineAssetWebRequestFactory>(&transport));
    }
    void TearDown() override
    {
        Engine::RenderPipelineManager::Reset();
        // The factory set in SetUp points at the transport member, which dies with the fixture; it
        // has to be replaced before that, or later requests would use a dangling pointer.
        Asset::SetWebRequestFactory(std::make_shared<EngineAssetWebRequestFactory>());
        Asset::SetDiskCacheProvider(&Asset::ProcessDiskCache);
        ResetSceneBuilding();
        PlatformFixture::TearDown();
    }

    // Runs the command on one file with the sample content and a 160 by 120 picture size. With
    // `picture` false, or when no GL device exists, the command gets a null backend.
    ZORVPlatform::Tools::ModelGenerateResult Generate(const fs::path& file, bool picture)
    {
        ZORVPlatform::Tools::ModelGenerateOptions options;
        options.file = file;
        options.out = folder->path() / "out";
        options.content = kSource / "samples/content";
        options.resources = kSource / "resources";
        options.width = 160;
        options.height = 120;
        return ZORVPlatform::Tools::GenerateModel(options, transport, picture ? backend : nullptr);
    }

    inline static std::string reason;
    Engine::WebRequestTransport transport;
    std::shared_ptr<Engine::GlBackend> backend;
    // New for each test, so the checks that "out" does not exist start from an empty folder.
    std::optional<ZorvTesting::TempFolder> folder{std::in_place, "zorv-model-generate"};
};

TEST_F(ModelGenerateTest, TheTreeHasOneObjectPerBrickUnderARootAtTheFirstBrick)
{
    const fs::path file = kSource / "samples/content/products/70001/models/TUG1.kordl";
    const auto result = Generate(file, false);
    ASSERT_TRUE(result.error.empty()) << result.error;
    EXPECT_EQ(result.code, "None");
    EXPECT_EQ(result.rootName, "Model");
    // Fatal on a mismatch, because the lines below index into the list.
    ASSERT_EQ(result.bricks.size(), 20u);
    for (std::size_t i = 0; i < result.bricks.size(); ++i)
    {
        // The text after the last dash must be the brick's position in the list: "3001-0" gives
        // "0" for the first. Searching from the end keeps a dash inside the design part harmless.
        const std::string& name = result.bricks[i].name;
        EXPECT_EQ(name.substr(name.rfind('-') + 1), std::to_string(i)) << name;
    }
    EXPECT_EQ(result.bricks[0].name, "3001-0");
    // The root stands where the first brick stands: that brick sits at the root's origin.
    EXPECT_FLOAT_EQ(result.bricks[0].x, 0.0f);
    EXPECT_FLOAT_EQ(result.bricks[0].y, 0.0f);
    EXPECT_FLOAT_EQ(result.bricks[0].z, 0.0f);
    EXPECT_GT(result.bricks[1].y, 0.0f);
    // The scene map is static, so an exact count also shows that no entries of another test
    // remain.
    EXPECT_EQ(VEXO::ModelSDK::Model::ModelGenerator::SceneMap().size(), 20u);

    // Every decoration texture once, as a PNG; no picture without a backend.
    ASSERT_FALSE(result.textures.empty());
    for (const auto& texture : result.textures)
    {
        EXPECT_EQ(texture.parent_path(), folder->path() / "out" / "ExportedTextures");
        // The 1 by 1 size is a placeholder that loading replaces; a successful load proves the
        // file holds a decodable image, not just that it exists.
        Engine::Texture2D image(1, 1);
        EXPECT_TRUE(image.LoadImage(Engine::File::ReadAllBytes(texture))) << texture;
    }
    EXPECT_TRUE(result.picture.empty());
    EXPECT_FALSE(fs::exists(folder->path() / "out" / "model.png"));
}

TEST_F(ModelGenerateTest, AFileOutsideTheContentFolderLoadsFromItsText)
{
    // Copied out of its product, the file loads from its text: the bricks come from the content
    // folder, the sticker brick (whose sheet belongs to the product) is left out with a warning.
    const fs::path copy = folder->path() / "TUG1.kordl";
    fs::copy_file(kSource / "samples/content/products/70001/models/TUG1.kordl", copy);
    const auto result = Generate(copy, false);
    ASSERT_TRUE(result.error.empty()) << result.error;
    // One fewer than the 20 bricks the same file gives inside its product: the sticker brick is
    // missing.
    EXPECT_EQ(result.bricks.size(), 19u);
    EXPECT_EQ(result.bricks[0].name, "3001-0");
}

TEST_F(ModelGenerateTest, ThePictureShowsTheModel)
{
    if (backend == nullptr)
    {
        GTEST_SKIP() << "no GL device: " << reason;
    }
    const auto result = Generate(kSource / "samples/content/products/70001/models/CRATE1.kordl", true);
    ASSERT_TRUE(result.error.empty()) << result.error;
    ASSERT_EQ(result.picture, folder->path() / "out" / "model.png");
    Engine::Texture2D picture(1, 1);
    ASSERT_TRUE(picture.LoadImage(Engine::File::ReadAllBytes(result.picture)));
    EXPECT_EQ(picture.width(), 160);
    std::size_t covered = 0;
    const auto pixels = picture.GetPixels32();
    // A pixel counts when its channel differences from (237, 237, 242) add up to more than 12:
    // (240, 240, 245) sums to 9 and does not count, (230, 230, 235) sums to 21 and does.
    for (const auto& p : pixels)
        covered += std::abs(p.r - 237) + std::abs(p.g - 237) + std::abs(p.b - 242) > 12 ? 1 : 0;
    // More than 5 percent must differ: over 960 of the 19200 pixels in a 160 by 120 picture. The
    // casts avoid an integer division, which would give 0 for any partial cover.
    EXPECT_GT(static_cast<double>(covered) / static_cast<double>(pixels.size()), 0.05);
}

// A pipeline asset whose camera kinds have no passes: the frame is logged as not drawn, so the
// picture read back is the empty screen, and no picture is written.
TEST_F(ModelGenerateTest, APictureWhoseFrameCouldNotBeDrawnIsNotWritten)
{
    if (backend == nullptr)
    {
        GTEST_SKIP() << "no GL device: " << reason;
    }
    // Has to stay alive across the Generate call, since the frame is drawn inside it.
    const ToolTests::PipelineWithoutPasses noPasses(kSource / "resources");
    ASSERT_TRUE(noPasses.Loaded());
    const auto result = Generate(kSource / "samples/content/products/70001/models/CRATE1.kordl", true);
    EXPECT_NE(result.error.find("has no render passes"), std::string::npos) << result.error;
    EXPECT_TRUE(result.picture.empty());
    EXPECT_FALSE(fs::exists(folder->path() / "out" / "model.png"));
}

TEST_F(ModelGenerateTest, ABrickWhoseGeometryIsMissingFailsWithTheDownloadCode)
{
    const fs::path file = folder->path() / "missing-brick.kordl";
    {
        // The inner scope closes the stream, so the whole text is on disk before Generate reads
        // it.
        std::ofstream out(file);
        // Two bricks built alike, with designs 3004 and 77777; the checks below expect the failure
        // to be pinned on the second.
        out << R"(<?xml version="1.0" encoding="utf-8"?>
<KORDL versionMajor="9" versionMinor="3" name="T"><Bricks>
<Brick uuid="a" designID="3004;1"><Part uuid="a-p" designID="3004;1" materials="23:ShinyPlastic"><Bone uuid="a-b" position="0,0,0" rotation="0,0,0,1" /></Part></Brick>
<Brick uuid="b" designID="77777;1"><Part uuid="b-p" designID="77777;1" materials="23:ShinyPlastic"><Bone uuid="b-b" position="0,0,0" rotation="0,0,0,1" /></Part></Brick>
</Bricks><BuildingInstructions><BuildingInstruction uuid="bi" name="T"><Steps name="T">
<Step uuid="s1" name="1"><In brickRef="a" /></Step><Step uuid="s2" name="2"><In brickRef="b" /></Step>
</Steps></BuildingInstruction></BuildingInstructions></KORDL>)";
    }
    const auto result = Generate(file, false);
    // The check after this one tests a prefix: rfind with position 0 can match only at the very
    // start of the message.
    EXPECT_EQ(result.code, "BadBrickDownload");
    // The code, then the download that failed.
    EXPECT_EQ(result.error.rfind("the model could not be built (BadBrickDownload): ", 0), 0u) << result.error;
    // The question mark ends the design number, so a longer one such as 777771 would not match.
    EXPECT_NE(result.error.find("/api/v1/bricks/77777?"), std::string::npos) << result.error;
    EXPECT_TRUE(result.bricks.empty());
    EXPECT_FALSE(fs::exists(folder->path() / "out")) << "a model that fails writes nothing";
}

TEST_F(ModelGenerateTest, AFileThatIsNoModelIsReportedAndBuildsNothing)
{
    const fs::path bad = folder->path() / "bad.kordl";
    {
        std::ofstream out(bad);
        out << "not a model";
    }
    const auto result = Generate(bad, false);
    EXPECT_NE(result.error.find("line"), std::string::npos) << result.error;  // the reader's message
    EXPECT_TRUE(result.bricks.empty());
    EXPECT_FALSE(fs::exists(folder->path() / "out")) << "a file that is no model writes nothing";
    // A path that does not exist must also come back as an error in the result; an exception would
    // fail the test.
    EXPECT_FALSE(Generate(folder->path() / "missing.kordl", false).error.empty());
}

}  // namespace
