#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/Json.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/bundles/AssetBundle.h"
#include "engine/scene/bundles/Gltf.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "instructions/BuildingExperienceFactory.h"
#include "modelsdk/Providers/Storage.h"
#include "testing/TempFolder.h"
#include "tools/SampleContent/SampleContentWriter.h"

namespace
{

namespace fs = std::filesystem;

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> FilesUnder(const fs::path& root)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
    {
        if (entry.is_regular_file())
            files.insert(fs::relative(entry.path(), root).generic_string());
    }
    return files;
}

// The checked-in tree is exactly what the generator writes, and writing twice gives the same bytes.
TEST(SampleContentWriter, WritesTheCheckedInTreeByteForByte)
{
    ZorvTesting::TempFolder first("samples-a");
    ZorvTesting::TempFolder second("samples-b");
    ASSERT_TRUE(ZORVPlatform::Tools::WriteSampleContent(first.path()));
    ASSERT_TRUE(ZORVPlatform::Tools::WriteSampleContent(second.path()));
    const fs::path checkedIn = fs::path(ZORV_SOURCE_DIR) / "samples" / "content";
    const auto written = FilesUnder(first.path());
    EXPECT_EQ(written, FilesUnder(checkedIn)) << "regenerate with: zorv-tool samples write";
    EXPECT_EQ(written, FilesUnder(second.path()));
    for (const auto& file : written)
    {
        SCOPED_TRACE(file);
        const std::string bytes = Bytes(first.path() / file);
        EXPECT_EQ(bytes, Bytes(second.path() / file));
        EXPECT_TRUE(bytes == Bytes(checkedIn / file)) << "differs from the checked-in copy";
    }
}

std::string Attribute(const std::string& element, const std::string& name)
{
    const std::string key = " " + name + "=\"";
    const auto at = element.find(key);
    if (at == std::string::npos)
        return {};
    const auto begin = at + key.size();
    return element.substr(begin, element.find('"', begin) - begin);
}

// A sub-build's step is shown without the model it is mounted on: the crane's arm step, the first
// of its sub-build, frames the arm alone, not the base built before it.
TEST(SampleContentWriter, TheCranesArmStepFramesTheArmAlone)
{
    ZorvTesting::TempFolder folder("samples-arm");
    ASSERT_TRUE(ZORVPlatform::Tools::WriteSampleContent(folder.path()));
    const std::string kordl = Bytes(folder.path() / "products/70001/models/CRANE1.kordl");
    const auto subBuild = kordl.find("<SubBuild ");
    ASSERT_NE(subBuild, std::string::npos);
    const auto step = kordl.find("<Step ", subBuild);
    ASSERT_NE(step, std::string::npos);
    const std::string element = kordl.substr(step, kordl.find('>', step) - step);
    EXPECT_EQ(Attribute(element, "name"), "Arm 1");
    EXPECT_EQ(Attribute(element, "preferredFitting"), "visible");
    EXPECT_FALSE(Attribute(element, "inBricksFitting").empty());
    EXPECT_EQ(Attribute(element, "visibleFitting"), Attribute(element, "inBricksFitting")) << element;
}

TEST(SampleContentWriter, LargeProductForBenchmarks)
{
    ZorvTesting::TempFolder folder("samples-large");
    ASSERT_TRUE(ZORVPlatform::Tools::WriteSampleContent(folder.path(), 400));
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "products/79999/recipe.json"));
}

// However few its bricks, every building instruction of the large model has a step: with one or two
// bricks the base or an option was written without any, an instruction with nothing to build.
TEST(SampleContentWriter, LargeProductOfFewBricksHasNoEmptyInstruction)
{
    for (const int bricks : {1, 2, 3, 4})
    {
        SCOPED_TRACE(std::to_string(bricks) + " bricks");
        ZorvTesting::TempFolder folder("samples-few");
        ASSERT_TRUE(ZORVPlatform::Tools::WriteSampleContent(folder.path(), bricks));
        const std::string kordl = Bytes(folder.path() / "products/79999/models/BIG1.kordl");
        ASSERT_FALSE(kordl.empty());
        int instructions = 0;
        for (auto at = kordl.find("<BuildingInstruction "); at != std::string::npos;
             at = kordl.find("<BuildingInstruction ", at + 1))
        {
            ++instructions;
            const auto end = kordl.find("</BuildingInstruction>", at);
            ASSERT_NE(end, std::string::npos);
            const std::string text = kordl.substr(at, end - at);
            EXPECT_NE(text.find("<Step "), std::string::npos) << text;
        }
        EXPECT_GE(instructions, 1);
        int steps = 0;
        for (auto at = kordl.find("<In brickRef="); at != std::string::npos;
             at = kordl.find("<In brickRef=", at + 1))
            ++steps;
        EXPECT_EQ(steps, bricks) << "every brick is built in one step";
    }
}

// The wall's bricks stand in square layers (side round(sqrt(N / 8))), odd layers half a brick
// along x, colours cycling through six; the kordl file and the glTF file agree brick by brick, and
// the glTF's meshes are the six colours (the last see-through).
TEST(SampleContentWriter, WallProductAndItsGltfFile)
{
    ZorvTesting::TempFolder folder("samples-wall");
    ASSERT_TRUE(ZORVPlatform::Tools::WriteSampleContent(folder.path(), 0, 45));  // side 2: layers of 4
    const fs::path product = folder.path() / "products" / ZORVPlatform::Tools::WallProduct;
    const std::string kordl = Bytes(product / "models" / (std::string(ZORVPlatform::Tools::WallSubModel) + ".kordl"));
    ASSERT_FALSE(kordl.empty());
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "api/v1/bricks/3011")) << "the 2x4 brick's geometry bundle";
    int steps = 0;
    for (auto at = kordl.find("<Step "); at != std::string::npos; at = kordl.find("<Step ", at + 1))
        ++steps;
    EXPECT_EQ(steps, 12) << "one step per layer";

    const struct
    {
        int k;  // 0-based brick index
        float x, y, z;
        int colour;
    } cases[] = {
        {0, 0.0f, 0.0f, 0.0f, 21},     // layer 0, row 0, column 0
        {1, 0.0f, 0.0f, 1.6f, 23},     // column 1
        {2, 3.2f, 0.0f, 0.0f, 24},     // row 1
        {5, 1.6f, 0.96f, 1.6f, 42},    // layer 1 is shifted half a brick
        {6, 4.8f, 0.96f, 0.0f, 21},    // colours cycle after six
        {8, 0.0f, 1.92f, 0.0f, 24},    // layer 2 is not shifted
        {44, 1.6f, 10.56f, 0.0f, 24},  // the last brick, alone in layer 11
    };
    const auto bytes = Bytes(product / "wall.glb");
    ASSERT_EQ(ZORVPlatform::Tools::WallGlbPath(folder.path()), product / "wall.glb");
    const std::vector<std::uint8_t> glb(bytes.begin(), bytes.end());
    auto wall = Engine::Gltf::ReadBinary(glb, "");
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->name, "Wall");
    ASSERT_EQ(wall->transform()->childCount(), 45);
    for (const auto& c : cases)
    {
        SCOPED_TRACE("brick " + std::to_string(c.k));
        const std::string id = "WALL1-b" + std::to_string(c.k + 1) + "\"";
        const auto brick = kordl.find("uuid=\"" + id);
        ASSERT_NE(brick, std::string::npos);
        const auto end = kordl.find("</Brick>", brick);
        const std::string text = kordl.substr(brick, end - brick);
        EXPECT_NE(text.find("materials=\"" + std::to_string(c.colour) + ":"), std::string::npos) << text;
        const auto at = text.find("position=\"");
        ASSERT_NE(at, std::string::npos);
        float x = 0, y = 0, z = 0;
        ASSERT_EQ(std::sscanf(text.c_str() + at + 10, "%f,%f,%f", &x, &y, &z), 3);
        EXPECT_NEAR(x, c.x, 1e-4f);
        EXPECT_NEAR(y, c.y, 1e-4f);
        EXPECT_NEAR(z, c.z, 1e-4f);
        const Engine::Vector3 p = wall->transform()->GetChild(c.k)->localPosition();
        EXPECT_NEAR(p.x, c.x, 1e-4f);
        EXPECT_NEAR(p.y, c.y, 1e-4f);
        EXPECT_NEAR(p.z, c.z, 1e-4f);
    }

    // The glTF's own document: one mesh per colour, the see-through one blended, the shared brick
    // geometry 3.2 x 0.96 + the knobs' 0.17 x 1.6.
    ASSERT_GT(glb.size(), 20u);
    const std::uint32_t jsonLength = glb[12] | glb[13] << 8 | glb[14] << 16 | static_cast<std::uint32_t>(glb[15]) << 24;
    const auto doc = Engine::Json::parse(std::string(bytes.begin() + 20, bytes.begin() + 20 + jsonLength));
    ASSERT_EQ(doc["meshes"].size(), 6u);
    ASSERT_EQ(doc["materials"].size(), 6u);
    EXPECT_EQ(doc["materials"][5].value("alphaMode", ""), "BLEND");
    EXPECT_FALSE(doc["materials"][0].contains("alphaMode"));
    const auto& min = doc["accessors"][0]["min"];
    const auto& max = doc["accessors"][0]["max"];
    EXPECT_NEAR(max[0].get<float>() - min[0].get<float>(), 3.2f, 1e-4f);
    EXPECT_NEAR(max[1].get<float>() - min[1].get<float>(), 0.96f + 0.17f, 1e-4f);
    EXPECT_NEAR(max[2].get<float>() - min[2].get<float>(), 1.6f, 1e-4f);

    // The checked-in tree has no wall.
    EXPECT_FALSE(fs::exists(fs::path(ZORV_SOURCE_DIR) / "samples/content/products" / ZORVPlatform::Tools::WallProduct));
}

}  // namespace

// Every path's story names steps of its own building instruction and opens the bag that holds the
// bricks of its first step: the stories are filed under step ids, so a story naming another
// path's step leaves its media on a step the path never shows.
TEST(SampleContentWriter, EachPathsStoryNamesItsOwnStepsAndBag)
{
    ZorvTesting::TempFolder folder("samples-stories");
    ASSERT_TRUE(ZORVPlatform::Tools::WriteSampleContent(folder.path(), 30));
    int alternatives = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
    {
        if (!entry.is_regular_file() || entry.path().parent_path().filename() != "enrichment")
            continue;
        SCOPED_TRACE(entry.path().string());
        const auto enrichment = Engine::Json::parse(Bytes(entry.path()));
        const fs::path model =
            entry.path().parent_path().parent_path() / "models" / (entry.path().stem().string() + ".kordl");
        const std::string kordl = Bytes(model);
        ASSERT_FALSE(kordl.empty());
        const auto& paths = enrichment["Paths"];
        for (std::size_t p = 0; p < paths.size(); ++p)
        {
            const std::string uuid = paths[p]["Uuid"].get<std::string>();
            SCOPED_TRACE(uuid);
            const auto begin = kordl.find("<BuildingInstruction uuid=\"" + uuid + "\"");
            ASSERT_NE(begin, std::string::npos);
            const std::string instruction =
                kordl.substr(begin, kordl.find("</BuildingInstruction>", begin) - begin);
            alternatives += p > 0 ? 1 : 0;
            std::string bag;
            std::string firstStep;
            for (const auto& item : paths[p]["Story"])
            {
                if (item["Type"] == "BagOpening")
                    bag = item["BagNumber"].get<std::string>();
                if (item["Type"] != "StepRange")
                    continue;
                for (const auto& step : item["Steps"])
                {
                    const std::string id = step["Uuid"].get<std::string>();
                    if (firstStep.empty())
                        firstStep = id;
                    EXPECT_NE(instruction.find("<Step uuid=\"" + id + "\""), std::string::npos)
                        << id << " is not a step of " << uuid;
                }
            }
            ASSERT_FALSE(firstStep.empty());
            ASSERT_FALSE(bag.empty());
            // The first in-brick of the range's first step is in the bag the story opens.
            const auto step = instruction.find("<Step uuid=\"" + firstStep + "\"");
            ASSERT_NE(step, std::string::npos);
            const auto in = instruction.find("<In ", step);
            ASSERT_NE(in, std::string::npos);
            const std::string brick =
                Attribute(instruction.substr(in, instruction.find('>', in) - in), "brickRef");
            const auto bagAt =
                kordl.find("<NumberedBag uuid=\"" + entry.path().stem().string() + "-bag" + bag + "\"");
            ASSERT_NE(bagAt, std::string::npos);
            const std::string bagText = kordl.substr(bagAt, kordl.find("</NumberedBag>", bagAt) - bagAt);
            EXPECT_NE(bagText.find("brickRef=\"" + brick + "\""), std::string::npos)
                << "bag " << bag << " does not hold " << brick;
        }
    }
    EXPECT_GT(alternatives, 0);
}

// A story plays only the steps its ranges cover: each path's ranges, in story order, hold every step
// of the path's own building instruction, first to last (a sub-build's steps come with the step
// that mounts them). A range of the first step alone ended every sample story after one step.
TEST(SampleContentWriter, EachPathsStoryCoversEveryStepOfItsPath)
{
    ZorvTesting::TempFolder folder("samples-story-ranges");
    ASSERT_TRUE(ZORVPlatform::Tools::WriteSampleContent(folder.path(), 30, 20));
    int stories = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
    {
        if (!entry.is_regular_file() || entry.path().parent_path().filename() != "enrichment")
            continue;
        SCOPED_TRACE(entry.path().string());
        const auto enrichment = Engine::Json::parse(Bytes(entry.path()));
        const std::string kordl = Bytes(entry.path().parent_path().parent_path() / "models" /
                                        (entry.path().stem().string() + ".kordl"));
        ASSERT_FALSE(kordl.empty());
        for (const auto& path : enrichment["Paths"])
        {
            const std::string uuid = path["Uuid"].get<std::string>();
            SCOPED_TRACE(uuid);
            const auto begin = kordl.find("<BuildingInstruction uuid=\"" + uuid + "\"");
            ASSERT_NE(begin, std::string::npos);
            std::string instruction =
                kordl.substr(begin, kordl.find("</BuildingInstruction>", begin) - begin);
            for (auto sub = instruction.find("<SubBuild "); sub != std::string::npos;
                 sub = instruction.find("<SubBuild ", sub))
                instruction.erase(
                    sub, instruction.find("</SubBuild>", sub) + std::string("</SubBuild>").size() - sub);
            std::vector<std::string> steps;
            for (auto at = instruction.find("<Step "); at != std::string::npos;
                 at = instruction.find("<Step ", at + 1))
                steps.push_back(Attribute(instruction.substr(at, instruction.find('>', at) - at), "uuid"));
            ASSERT_FALSE(steps.empty());

            std::vector<std::string> covered;
            for (const auto& item : path["Story"])
            {
                if (item["Type"] != "StepRange")
                    continue;
                const auto& listed = item["Steps"];
                const int start = item["StartStep"].get<int>();
                const int end = item["EndStep"].get<int>();
                ASSERT_GE(start, 1);
                ASSERT_LE(end, static_cast<int>(listed.size()));
                const std::string first =
                    listed[static_cast<std::size_t>(start - 1)]["Uuid"].get<std::string>();
                const std::string last = listed[static_cast<std::size_t>(end - 1)]["Uuid"].get<std::string>();
                const auto from = std::find(steps.begin(), steps.end(), first);
                const auto to = std::find(steps.begin(), steps.end(), last);
                ASSERT_TRUE(from != steps.end() && to != steps.end() && from <= to)
                    << first << " .. " << last;
                covered.insert(covered.end(), from, to + 1);
            }
            EXPECT_EQ(covered, steps);
            ++stories;
        }
    }
    EXPECT_GT(stories, 6) << "the four sample sub-models, the tug's options, the large model and the wall";
}

// The large model's bricks fill its bags in order; a brick count that leaves the last bags short
// gives fewer bags, never an empty one.
TEST(SampleContentWriter, TheLargeModelHasNoEmptyBag)
{
    for (const int bricks : {1, 25, 81, 1000})
    {
        SCOPED_TRACE(bricks);
        ZorvTesting::TempFolder folder("samples-bags");
        ASSERT_TRUE(ZORVPlatform::Tools::WriteSampleContent(folder.path(), bricks));
        const std::string kordl = Bytes(folder.path() / "products" / "79999" / "models" / "BIG1.kordl");
        ASSERT_FALSE(kordl.empty());
        int bags = 0;
        std::size_t placed = 0;
        for (auto at = kordl.find("<NumberedBag "); at != std::string::npos;
             at = kordl.find("<NumberedBag ", at + 1))
        {
            ++bags;
            const std::string bag = kordl.substr(at, kordl.find("</NumberedBag>", at) - at);
            std::size_t count = 0;
            for (auto ref = bag.find("brickRef="); ref != std::string::npos;
                 ref = bag.find("brickRef=", ref + 1))
                ++count;
            EXPECT_GT(count, 0u) << "bag " << bags << " is empty";
            placed += count;
        }
        EXPECT_GE(bags, 1);
        EXPECT_LE(bags, 10);
        EXPECT_EQ(placed, static_cast<std::size_t>(bricks));
    }
}

namespace
{

// The bounds of the "Shell" mesh of a geometry bundle's object, in the object's own frame.
struct Bounds
{
    Engine::Vector3 min, max;
};

std::optional<Bounds> ShellBounds(const fs::path& bundleFile, const std::string& object)
{
    const std::string bytes = Bytes(bundleFile);
    auto bundle = Engine::AssetBundle::LoadFromMemory(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    if (bundle == nullptr)
        return std::nullopt;
    auto root = bundle->LoadGameObject(object);
    Engine::Transform* shell = root ? root->transform()->Find("Shell") : nullptr;
    auto* filter = shell ? shell->gameObject()->GetComponent<Engine::MeshFilter>() : nullptr;
    if (filter == nullptr || filter->sharedMesh == nullptr || filter->sharedMesh->vertices().empty())
        return std::nullopt;
    Bounds b{filter->sharedMesh->vertices().front(), filter->sharedMesh->vertices().front()};
    for (const auto& v : filter->sharedMesh->vertices())
    {
        b.min = Engine::Vector3(std::min(b.min.x, v.x), std::min(b.min.y, v.y), std::min(b.min.z, v.z));
        b.max = Engine::Vector3(std::max(b.max.x, v.x), std::max(b.max.y, v.y), std::max(b.max.z, v.z));
    }
    return b;
}

// A geometry placed on a part's first bone as the scene building places it (the bone's position in
// the engine's frame, mirrored across x = 0), read back in the model frame as min x, y, z, max x, y, z.
std::array<float, 6> Placed(const VEXO::QUIBLib::Part& part, const Bounds& b)
{
    const auto p = part.Bones().front()->Transformation.Position.PluvoValue();
    return {-(p.X + b.max.x), p.Y + b.min.y, p.Z + b.min.z, -(p.X + b.min.x), p.Y + b.max.y, p.Z + b.max.z};
}

}  // namespace

// The sticker of each generated sub-model stands where the instruction file's own step box says
// (a 0.8 x 0.8 square on top of the brick below it), placed by its bone with its deformed shape
// from the model's sticker sheet, and lies on the top face of the part it names as stuck to. The
// large product of four bricks has its sticker alone in its last option, on the base.
TEST(SampleContentWriter, EachStickerSitsOnItsBrickWhereItsStepBoxSays)
{
    ZorvTesting::TempFolder folder("samples-stickers");
    ASSERT_TRUE(ZORVPlatform::Tools::WriteSampleContent(folder.path(), 4));
    for (const auto& [product, model] : {std::pair<std::string, std::string>{"70001", "DOCK1"},
                                         {"70001", "CRATE1"},
                                         {"70001", "TUG1"},
                                         {"79999", "BIG1"}})
    {
        SCOPED_TRACE(model);
        const std::string kordl = Bytes(folder.path() / "products" / product / "models" / (model + ".kordl"));
        auto read = VEXO::QUIBLib::ModelFactory::Create(kordl);
        ASSERT_NE(read, nullptr);
        const VEXO::QUIBLib::Brick* sticker = nullptr;
        for (const auto* brick : read->Bricks)
            if (!brick->Parts.empty() && brick->Parts.front()->PartType == VEXO::QUIBLib::Part::Type::Sticker)
                sticker = brick;
        ASSERT_NE(sticker, nullptr);
        const std::string uuid = sticker->PersistentId->Str();
        const VEXO::QUIBLib::Part& part = *sticker->Parts.front();
        ASSERT_FALSE(part.Bones().empty()) << "a part without a bone stands at the model's origin";

        // The step that brings the sticker in frames it with its in-bricks box.
        const auto in = kordl.find("<In brickRef=\"" + uuid + "\"");
        ASSERT_NE(in, std::string::npos);
        const auto step = kordl.rfind("<Step ", in);
        const std::string box =
            Attribute(kordl.substr(step, kordl.find('>', step) - step), "inBricksFitting");
        std::array<float, 6> expected{};
        ASSERT_EQ(std::sscanf(box.c_str(), "%f,%f,%f,%f,%f,%f", &expected[0], &expected[1], &expected[2],
                              &expected[3], &expected[4], &expected[5]),
                  6)
            << box;

        const auto deformed = ShellBounds(
            folder.path() / "api/v1/stickersheets" / (product + "_" + model + "_" + product), uuid);
        ASSERT_TRUE(deformed.has_value()) << "the deformed sticker " << uuid;
        const auto placed = Placed(part, *deformed);
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(placed[static_cast<std::size_t>(k)], expected[static_cast<std::size_t>(k)], 1e-3f)
                << "bound " << k << " of the sticker against the step box " << box;

        // The part it is stuck to: its body's top face holds the sticker's whole footprint.
        const auto at = kordl.find("uuid=\"" + uuid + "\"");
        const std::string stuckTo =
            Attribute(kordl.substr(at, kordl.find("</Brick>", at) - at), "stuckToPartRef");
        const VEXO::QUIBLib::Part* under = nullptr;
        for (const auto* brick : read->Bricks)
            for (const auto* p : brick->Parts)
                if (p->PersistentId == stuckTo)
                    under = p;
        ASSERT_NE(under, nullptr) << stuckTo;
        ASSERT_FALSE(under->Bones().empty());
        const auto body = ShellBounds(folder.path() / "api/v1/bricks" / std::to_string(under->Design.Id),
                                      std::to_string(under->Design.Id));
        ASSERT_TRUE(body.has_value());
        const auto top = Placed(*under, *body);
        EXPECT_NEAR(placed[1], top[4], 1e-3f) << "the sticker lies on the top face of " << stuckTo;
        EXPECT_GE(placed[0], top[0] - 1e-3f);
        EXPECT_GE(placed[2], top[2] - 1e-3f);
        EXPECT_LE(placed[3], top[3] + 1e-3f);
        EXPECT_LE(placed[5], top[5] + 1e-3f);
    }
}

// The alternatives of a choice are built instead of one another, each on the finished base: the
// first brick of every option stands on the top face of the base's last brick, not on top of the
// options written before it (the tug's second option floated a whole option's height above the base).
TEST(SampleContentWriter, EachAlternativeStandsOnTheBase)
{
    ZorvTesting::TempFolder folder("samples-options");
    ASSERT_TRUE(ZORVPlatform::Tools::WriteSampleContent(folder.path()));
    const std::string kordl = Bytes(folder.path() / "products/70001/models/TUG1.kordl");
    auto read = VEXO::QUIBLib::ModelFactory::Create(kordl);
    ASSERT_NE(read, nullptr);
    auto part = [&](const std::string& brickUuid) -> const VEXO::QUIBLib::Part*
    {
        for (const auto* brick : read->Bricks)
            if (brick->PersistentId == brickUuid && !brick->Parts.empty())
                return brick->Parts.front();
        return nullptr;
    };
    // The bricks each building instruction brings in, in order.
    std::vector<std::vector<std::string>> paths;
    for (auto at = kordl.find("<BuildingInstruction "); at != std::string::npos;
         at = kordl.find("<BuildingInstruction ", at + 1))
    {
        const auto end = kordl.find("</BuildingInstruction>", at);
        paths.emplace_back();
        for (auto in = kordl.find("<In brickRef=\"", at); in < end;
             in = kordl.find("<In brickRef=\"", in + 1))
        {
            const auto begin = in + std::string("<In brickRef=\"").size();
            paths.back().push_back(kordl.substr(begin, kordl.find('"', begin) - begin));
        }
    }
    ASSERT_EQ(paths.size(), 3u) << "the base and two options";
    ASSERT_FALSE(paths[0].empty());
    const auto* last = part(paths[0].back());
    ASSERT_TRUE(last != nullptr && !last->Bones().empty());
    const auto body = ShellBounds(folder.path() / "api/v1/bricks" / std::to_string(last->Design.Id),
                                  std::to_string(last->Design.Id));
    ASSERT_TRUE(body.has_value());
    const float baseTop = Placed(*last, *body)[4];
    for (std::size_t p = 1; p < paths.size(); ++p)
    {
        SCOPED_TRACE("option " + std::to_string(p));
        ASSERT_FALSE(paths[p].empty());
        const auto* first = part(paths[p].front());
        ASSERT_TRUE(first != nullptr && !first->Bones().empty()) << paths[p].front();
        EXPECT_NEAR(first->Bones().front()->Transformation.Position.Value.Y, baseTop, 1e-3f)
            << paths[p].front();
    }
}

// Each step of the wall frames whole bricks: its in-bricks box is the union of the bricks it brings
// in and its visible box that of every brick built so far, each brick as its geometry bundle makes
// it (3.2 x 1.6, 0.96 high and the studs' 0.17). The wall's bricks were boxed as 0.8 x 0.02 stickers,
// so the camera of each step cut off the wall's ends and the top layer's studs.
TEST(SampleContentWriter, EachWallStepFramesItsWholeBricks)
{
    ZorvTesting::TempFolder folder("samples-wall-boxes");
    ASSERT_TRUE(ZORVPlatform::Tools::WriteSampleContent(folder.path(), 0, 45));  // layers of 4, the last of 1
    const std::string kordl = Bytes(folder.path() / "products" / ZORVPlatform::Tools::WallProduct / "models" /
                                    (std::string(ZORVPlatform::Tools::WallSubModel) + ".kordl"));
    auto read = VEXO::QUIBLib::ModelFactory::Create(kordl);
    ASSERT_NE(read, nullptr);
    const auto body = ShellBounds(folder.path() / "api/v1/bricks/3011", "3011");
    ASSERT_TRUE(body.has_value());
    auto boxOf = [&](const std::string& brickUuid) -> std::optional<std::array<float, 6>>
    {
        for (const auto* brick : read->Bricks)
            if (brick->PersistentId == brickUuid && !brick->Parts.empty() &&
                !brick->Parts.front()->Bones().empty())
            {
                auto box = Placed(*brick->Parts.front(), *body);
                box[4] += 0.17f;  // the studs stand on the shell's top
                return box;
            }
        return std::nullopt;
    };
    auto add = [](std::optional<std::array<float, 6>>& box, const std::array<float, 6>& b)
    {
        if (!box)
        {
            box = b;
            return;
        }
        for (std::size_t k = 0; k < 3; ++k)
        {
            (*box)[k] = std::min((*box)[k], b[k]);
            (*box)[k + 3] = std::max((*box)[k + 3], b[k + 3]);
        }
    };
    auto parse = [](const std::string& text)
    {
        std::array<float, 6> v{};
        EXPECT_EQ(std::sscanf(text.c_str(), "%f,%f,%f,%f,%f,%f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 6)
            << text;
        return v;
    };
    std::optional<std::array<float, 6>> visible;
    int steps = 0;
    for (auto at = kordl.find("<Step "); at != std::string::npos; at = kordl.find("<Step ", at + 1))
    {
        ++steps;
        SCOPED_TRACE("step " + std::to_string(steps));
        const std::string element = kordl.substr(at, kordl.find('>', at) - at);
        const auto end = kordl.find("</Step>", at);
        std::optional<std::array<float, 6>> in;
        for (auto ref = kordl.find("<In brickRef=\"", at); ref < end;
             ref = kordl.find("<In brickRef=\"", ref + 1))
        {
            const auto begin = ref + std::string("<In brickRef=\"").size();
            const std::string uuid = kordl.substr(begin, kordl.find('"', begin) - begin);
            const auto box = boxOf(uuid);
            ASSERT_TRUE(box.has_value()) << uuid;
            add(in, *box);
            add(visible, *box);
        }
        ASSERT_TRUE(in.has_value());
        const auto inBricks = parse(Attribute(element, "inBricksFitting"));
        const auto shown = parse(Attribute(element, "visibleFitting"));
        for (std::size_t k = 0; k < 6; ++k)
        {
            EXPECT_NEAR(inBricks[k], (*in)[k], 1e-3f) << "in-bricks bound " << k << " of " << element;
            EXPECT_NEAR(shown[k], (*visible)[k], 1e-3f) << "visible bound " << k << " of " << element;
        }
    }
    EXPECT_EQ(steps, 12);
}

// The crane's bricks, in the order its steps bring them in, each stand on the ground or on a brick
// brought in before them whose top they overlap: none floats above the one it is put on (the male
// click element lies on the female plate it clicks onto, the tile of step 3 on the brick of step 1).
TEST(SampleContentWriter, EachBrickOfTheCraneStandsOnTheGroundOrABrickBuiltBeforeIt)
{
    ZorvTesting::TempFolder folder("samples-crane-stack");
    ASSERT_TRUE(ZORVPlatform::Tools::WriteSampleContent(folder.path()));
    const std::string kordl = Bytes(folder.path() / "products/70001/models/CRANE1.kordl");
    auto read = VEXO::QUIBLib::ModelFactory::Create(kordl);
    ASSERT_NE(read, nullptr);
    auto box = [&](const std::string& brickUuid) -> std::optional<std::array<float, 6>>
    {
        for (const auto* brick : read->Bricks)
        {
            if (brick->PersistentId != brickUuid || brick->Parts.empty() ||
                brick->Parts.front()->Bones().empty())
                continue;
            const auto* part = brick->Parts.front();
            const auto body = ShellBounds(folder.path() / "api/v1/bricks" / std::to_string(part->Design.Id),
                                          std::to_string(part->Design.Id));
            if (!body)
                return std::nullopt;
            return Placed(*part, *body);
        }
        return std::nullopt;
    };
    std::vector<std::pair<std::string, std::array<float, 6>>> built;
    for (auto in = kordl.find("<In brickRef=\""); in != std::string::npos;
         in = kordl.find("<In brickRef=\"", in + 1))
    {
        const auto begin = in + std::string("<In brickRef=\"").size();
        const std::string uuid = kordl.substr(begin, kordl.find('"', begin) - begin);
        SCOPED_TRACE(uuid);
        const auto b = box(uuid);
        ASSERT_TRUE(b.has_value());
        bool stands = std::abs((*b)[1]) < 1e-3f;
        for (const auto& [below, c] : built)
        {
            const bool overlaps = (*b)[0] < c[3] - 1e-3f && c[0] < (*b)[3] - 1e-3f &&
                                  (*b)[2] < c[5] - 1e-3f && c[2] < (*b)[5] - 1e-3f;
            stands = stands || (overlaps && std::abs((*b)[1] - c[4]) < 1e-3f);
        }
        EXPECT_TRUE(stands) << "its bottom at " << (*b)[1]
                            << " is on neither the ground nor a brick built before it";
        built.emplace_back(uuid, *b);
    }
    EXPECT_EQ(built.size(), 8u);
}

// Each sub-model's bundle manifest gives a checksum for every decoration brief its bricks name, at the
// brief's revision: without one the decoration's bundle has no version to be cached under, so every
// load fetches it again and an offline load has none.
TEST(SampleContentWriter, EachManifestListsTheDecorationsItsBricksName)
{
    ZorvTesting::TempFolder folder("samples-manifests");
    ASSERT_TRUE(ZORVPlatform::Tools::WriteSampleContent(folder.path()));
    int briefs = 0;
    for (const auto& entry : fs::directory_iterator(folder.path() / "products/70001/models"))
    {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string kordl = Bytes(entry.path());
        VEXO::ModelSDK::Storage::BundleManifest manifest;
        ASSERT_TRUE(manifest.LoadSessionText(
            Bytes(folder.path() / "products/70001/manifests" / (entry.path().stem().string() + ".json"))));
        const std::string key = "decorationBriefId=\"";
        for (auto at = kordl.find(key); at != std::string::npos; at = kordl.find(key, at + 1))
        {
            const auto begin = at + key.size();
            const std::string brief = kordl.substr(begin, kordl.find('"', begin) - begin);
            const auto separator = brief.find(';');
            ASSERT_NE(separator, std::string::npos) << brief;
            ++briefs;
            const auto& hashes = manifest.CompoundDecoBundleHashes();
            const auto id = hashes.find(brief.substr(0, separator));
            ASSERT_NE(id, hashes.end()) << brief << " is not in the manifest";
            const auto revision = id->second.find(brief.substr(separator + 1));
            ASSERT_NE(revision, id->second.end()) << brief;
            EXPECT_NE(revision->second, VEXO::ModelSDK::Storage::BundleManifest::NoChecksum) << brief;
        }
    }
    EXPECT_GT(briefs, 0);
}

// A file whose bytes could not all be written (a full disk) fails the write: each kind of file is
// small enough to sit in the stream's buffer until it is closed, where the error shows.
TEST(SampleContentWriter, AFileThatCannotBeWrittenWholeFailsTheWrite)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    for (const char* file :
         {"themes/Default.json", "api/v1/decorations/9001", "globaldata/npscard_taken_default.png"})
    {
        SCOPED_TRACE(file);
        ZorvTesting::TempFolder root("samples-full");
        const fs::path full = root.path() / file;
        fs::create_directories(full.parent_path());
        fs::create_symlink("/dev/full", full);
        EXPECT_FALSE(ZORVPlatform::Tools::WriteSampleContent(root.path()));
    }
}

// Writing over content written before, a file that cannot be written whole (a full disk, here a
// file size limit) fails the write and leaves the file that was there as it was: written in place,
// it was cut, and the next load read the cut file as the whole one.
TEST(SampleContentWriter, AFailedRewriteLeavesTheFilesThatWereThereWhole)
{
    ZorvTesting::TempFolder root("samples-rewrite");
    ASSERT_TRUE(ZORVPlatform::Tools::WriteSampleContent(root.path()));
    const auto files = FilesUnder(root.path());
    std::vector<std::string> before;
    for (const auto& file : files)
        before.push_back(Bytes(root.path() / file));
    {
        // Writes past 1 KiB fail with EFBIG while this lives.
        struct FileSizeLimit
        {
            rlimit old{};
            FileSizeLimit()
            {
                std::signal(SIGXFSZ, SIG_IGN);
                ::getrlimit(RLIMIT_FSIZE, &old);
                rlimit small = old;
                small.rlim_cur = 1024;
                ::setrlimit(RLIMIT_FSIZE, &small);
            }
            ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old); }
        } limit;
        // A bundle that cannot be made throws; any other file fails the write.
        bool written = true;
        try
        {
            written = ZORVPlatform::Tools::WriteSampleContent(root.path());
        }
        catch (const std::exception&)
        {
            written = false;
        }
        EXPECT_FALSE(written);
    }
    EXPECT_EQ(FilesUnder(root.path()), files);
    std::size_t index = 0;
    for (const auto& file : files)
    {
        const std::string now = Bytes(root.path() / file);
        EXPECT_TRUE(now == before[index])
            << file << ": " << now.size() << " bytes, " << before[index].size() << " before";
        ++index;
    }
}
