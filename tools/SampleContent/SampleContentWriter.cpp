// The sample-content generator: a product tree laid out as the content services serve it, written
// deterministically (no clock, no random source other than a fixed-seed sequence, objects in a
// fixed member order, ZIP entry times fixed), so the same call writes the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "tools/SampleContent/SampleContentWriter.h"

#include "engine/io/Digest.h"
#include "engine/io/File.h"
#include "engine/io/Json.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "engine/scene/graphics/Texture2D.h"
#include "modelsdk/Bundles/Writer/BundleWriter.h"
#include "modelsdk/Bundles/Writer/ResourceWriter.h"

namespace ZORVPlatform::Tools
{

namespace
{

using Json = Engine::Json;
namespace fs = std::filesystem;

// The base address of the embedded default in every document; a host serving the tree elsewhere
// rewrites it.
constexpr const char* kBase = "file:///samples/content";

struct Sequence
{
    std::uint32_t state = 12345u;
    std::uint32_t Next(std::uint32_t bound)
    {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    }
};

// A file is put in place whole (a device at its name, such as /dev/full, is written into): written
// in place, a write that came short (a full disk) left a cut file where a whole one had been.
bool WriteWhole(const fs::path& path, std::span<const std::uint8_t> bytes)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    try
    {
        Engine::File::WriteOutputFile(path, bytes);
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool Write(const fs::path& path, const std::string& text)
{
    return WriteWhole(
        path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string JsonText(const Json& j)
{
    return j.dump(2) + "\n";
}

std::string Xml(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// ---- instruction files (version-9 model format) ----------------------------------------------------

// The one sticker of a product's sheet: the sheet's own id is the product number and the sticker is
// number 1, so the sticker's decoration (image id "<sheet id>_<sticker number>") is "<sku>_1".
std::string StickerSheetNumber(const std::string& sku)
{
    return sku;
}

std::string StickerDecorationName(const std::string& sku)
{
    return StickerSheetNumber(sku) + "_1";
}

struct Design
{
    const char* id;
    const char* itemNo;
};

const Design kDesigns[] = {{"3001;1", "300101"}, {"3003;1", "300301"}, {"3004;1", "300401"},
                           {"3020;1", "302001"}, {"3069;1", "306901"}, {"32062;1", "3206201"},
                           // click elements: a male and a female one
                           {"4920;1", "492001"},  {"48461;1", "4846101"}};
const int kColours[] = {21, 23, 24, 26, 194, 1};
// The decoration brief of the printed bricks: a compound decoration holding the image "print1",
// put on the "top" decoration surface every sample design has.
constexpr const char* kDecorationBrief = "9001;1";

// A sticker is a square of one stud's width, as thin as a foil.
constexpr float kStickerSize = 0.8f;
constexpr float kStickerThickness = 0.02f;

struct BrickSpec
{
    std::string uuid;
    std::string part;
    std::string design;
    std::string itemNo;
    int colour = 0;
    bool decorated = false;
    bool sticker = false;
    // The design's index in kDesigns (its geometry's size follows from it); -1 for a sticker.
    int designIndex = -1;
    // For a sticker: the index of the brick it is stuck on (it lies on that brick's top face).
    int stuckTo = -1;
    // The box of a brick of no design in kDesigns (the wall's brick): width along x, depth along z
    // and height with its studs; zero for the others, whose box follows from designIndex.
    float boxWidth = 0.0f;
    float boxDepth = 0.0f;
    float boxHeight = 0.0f;
    // Where the brick's base centre stands in the model frame.
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct PathSpec
{
    std::string uuid;
    std::string name;
    std::vector<std::vector<int>> steps;  // brick indexes per step
};

struct ModelSpec
{
    std::string id;
    std::string name;
    std::vector<BrickSpec> bricks;
    std::vector<PathSpec> paths;  // first: base; more than one: the rest are alternatives
    int bags = 1;
    // The whole instruction file, for a model whose steps are written out by hand (empty: the
    // generated steps of `paths`).
    std::string kordl;
};

ModelSpec MakeModel(const std::string& id, const std::string& name, int brickCount, int bricksPerStep,
                    int alternatives, int bags, Sequence& seq)
{
    ModelSpec m;
    m.id = id;
    m.name = name;
    // The bricks fill the bags in order, as many to a bag as the first needs; a count that does
    // not fill the last bags (81 bricks in 10 bags of 9) has fewer bags, none of them empty.
    const int perBag = brickCount > 0 && bags > 0 ? (brickCount + bags - 1) / bags : 1;
    m.bags = brickCount > 0 ? std::min(bags, (brickCount + perBag - 1) / perBag) : std::max(bags, 1);
    float height = 0.0f;
    for (int i = 0; i < brickCount; ++i)
    {
        const int design = seq.Next(5);
        const Design& d = kDesigns[design];
        BrickSpec b;
        // Stacked on the stud grid: each brick stands on the one before (the geometry bundles
        // give design i a height of 3 plates when i % 3 is 0, else 1; a plate is 0.32).
        b.y = height;
        height += (design % 3 == 0 ? 3.0f : 1.0f) * 0.32f;
        b.uuid = id + "-b" + std::to_string(i + 1);
        b.part = id + "-p" + std::to_string(i + 1);
        b.design = d.id;
        b.itemNo = d.itemNo;
        b.designIndex = design;
        b.colour = kColours[seq.Next(6)];
        m.bricks.push_back(b);
    }
    if (brickCount >= 4)
    {
        m.bricks[1].decorated = true;
        // The last brick is the sticker, stuck on top of the brick it stands on (below).
        BrickSpec& s = m.bricks[brickCount - 1];
        s.sticker = true;
        s.designIndex = -1;
        s.design = "99001;1";
        s.itemNo = "9900101";
    }
    // The base path takes half the bricks and each option a share of the rest: with too few bricks
    // for that, fewer options (one brick is the base alone), so that no path is left without a step.
    alternatives = brickCount < 2 ? 0 : std::min(alternatives, brickCount - brickCount / 2);
    const int pathCount = 1 + alternatives;
    const int shared = alternatives > 0 ? brickCount / 2 : brickCount;
    auto makePath = [&](int p, int from, int to)
    {
        PathSpec path;
        path.uuid = id + "-bi" + std::to_string(p + 1);
        path.name = p == 0 ? name : name + " option " + std::string(1, static_cast<char>('A' + p - 1));
        for (int i = from; i < to; i += bricksPerStep)
        {
            std::vector<int> step;
            for (int k = i; k < to && k < i + bricksPerStep; ++k)
            {
                step.push_back(k);
            }
            path.steps.push_back(step);
        }
        return path;
    };
    m.paths.push_back(makePath(0, 0, shared));
    const int rest = brickCount - shared;
    for (int p = 1; p < pathCount; ++p)
    {
        const int per = rest / alternatives;
        const int from = shared + (p - 1) * per;
        const int to = p == pathCount - 1 ? brickCount : from + per;
        m.paths.push_back(makePath(p, from, to));
        // An option is built instead of the others, on the finished base: its stack starts at the
        // base's top (where the first option's does), not on the options written before it.
        const float drop = m.bricks[static_cast<size_t>(from)].y - m.bricks[static_cast<size_t>(shared)].y;
        for (int i = from; i < to; ++i)
        {
            m.bricks[static_cast<size_t>(i)].y -= drop;
        }
    }
    if (brickCount >= 4)
    {
        // The brick below the sticker: the one before it in its own path's stack, or the base's last
        // brick when the sticker starts an option.
        const int last = brickCount - 1;
        const bool startsOption =
            alternatives > 0 && last >= shared &&
            std::any_of(m.paths.begin() + 1, m.paths.end(),
                        [&](const PathSpec& path) { return path.steps.front().front() == last; });
        m.bricks[static_cast<size_t>(last)].stuckTo = startsOption ? shared - 1 : last - 1;
    }
    return m;
}

// The box a brick's geometry fills in the model frame (the geometry bundles give design i
// 1 + i % 2 by 1 + i % 4 studs and 3 plates when i % 3 is 0, else 1; studs stand 0.17 above); a
// sticker is a thin square on its brick (kStickerSize by kStickerThickness, as its sheet's shapes).
struct Extent
{
    float min[3] = {0, 0, 0};
    float max[3] = {0, 0, 0};
    bool empty = true;

    void Add(const BrickSpec& b)
    {
        const int i = b.designIndex;
        const bool ownBox = b.boxHeight > 0.0f;
        const float halfWidth = ownBox ? b.boxWidth * 0.5f : i < 0 ? kStickerSize * 0.5f : (1 + i % 2) * 0.4f;
        const float halfDepth = ownBox ? b.boxDepth * 0.5f : i < 0 ? kStickerSize * 0.5f : (1 + i % 4) * 0.4f;
        const float height = ownBox  ? b.boxHeight
                             : i < 0 ? kStickerThickness
                                     : (i % 3 == 0 ? 3.0f : 1.0f) * 0.32f + 0.17f;
        const float lo[3] = {b.x - halfWidth, b.y, b.z - halfDepth};
        const float hi[3] = {b.x + halfWidth, b.y + height, b.z + halfDepth};
        for (int k = 0; k < 3; ++k)
        {
            min[k] = empty ? lo[k] : std::min(min[k], lo[k]);
            max[k] = empty ? hi[k] : std::max(max[k], hi[k]);
        }
        empty = false;
    }
    std::string Text() const
    {
        std::ostringstream t;
        t << min[0] << "," << min[1] << "," << min[2] << "," << max[0] << "," << max[1] << "," << max[2];
        return t.str();
    }
};

std::string KordlText(const ModelSpec& m, const std::string& sku)
{
    if (!m.kordl.empty())
        return m.kordl;
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    x << "<KORDL versionMajor=\"9\" versionMinor=\"3\" name=\"" << Xml(m.name) << "\">\n";
    x << "  <Meta>\n    <Set number=\"" << Xml(sku) << "\" />\n    <Theme name=\"City\" year=\"2026\" />\n  </Meta>\n";
    x << "  <Bricks>\n";
    for (const auto& b : m.bricks)
    {
        x << "    <Brick uuid=\"" << b.uuid << "\" designID=\"" << b.design << "\" itemNos=\"" << b.itemNo << "\""
          << (b.decorated ? " decorationBriefId=\"" + std::string(kDecorationBrief) + "\"" : std::string()) << ">\n";
        if (b.sticker)
        {
            x << "      <Part uuid=\"" << b.part << "\" partType=\"Sticker\" designID=\"" << b.design
              << "\" decoration=\"" << StickerDecorationName(sku) << ":front\">\n";
            x << "        <Sticker anchor=\"0.5,0.5\" stuckToPartRef=\""
              << m.bricks[static_cast<size_t>(b.stuckTo)].part << "\" />\n";
            // The part stands on its bone as any other: without one it would stand at the origin.
            x << "        <Bone uuid=\"" << b.part << "-bone\" position=\"" << b.x << "," << b.y << "," << b.z
              << "\" rotation=\"0,0,0,1\" />\n";
            x << "      </Part>\n";
        }
        else
        {
            x << "      <Part uuid=\"" << b.part << "\" designID=\"" << b.design << "\" materials=\"" << b.colour
              << ":ShinyPlastic\"" << (b.decorated ? " decoration=\"print1;1:top\"" : "") << ">\n";
            x << "        <Bone uuid=\"" << b.part << "-bone\" position=\"" << b.x << "," << b.y << "," << b.z << "\" rotation=\"0,0,0,1\" />\n";
            x << "      </Part>\n";
        }
        x << "    </Brick>\n";
    }
    x << "  </Bricks>\n";
    x << "  <Bags>\n";
    const size_t perBag = (m.bricks.size() + static_cast<size_t>(m.bags) - 1) / static_cast<size_t>(m.bags);
    for (int bag = 0; bag < m.bags; ++bag)
    {
        x << "    <NumberedBag uuid=\"" << m.id << "-bag" << (bag + 1) << "\" name=\"" << (bag + 1) << "\">";
        for (size_t i = static_cast<size_t>(bag) * perBag; i < m.bricks.size() && i < (bag + 1) * perBag; ++i)
        {
            x << "<Brick brickRef=\"" << m.bricks[i].uuid << "\" />";
        }
        x << "</NumberedBag>\n";
    }
    x << "  </Bags>\n";
    x << "  <BuildingInstructions>\n";
    int stepNo = 0;
    for (const auto& path : m.paths)
    {
        x << "    <BuildingInstruction uuid=\"" << path.uuid << "\" name=\"" << Xml(path.name) << "\">\n";
        x << "      <Steps name=\"" << Xml(path.name) << "\">\n";
        Extent visible;
        for (size_t s = 0; s < path.steps.size(); ++s)
        {
            ++stepNo;
            // The camera frames what stands after the step; the step's own bricks are its in-bricks box.
            Extent in;
            for (int i : path.steps[s])
            {
                in.Add(m.bricks[static_cast<size_t>(i)]);
                visible.Add(m.bricks[static_cast<size_t>(i)]);
            }
            x << "        <Step uuid=\"" << m.id << "-s" << stepNo << "\" name=\"" << (s + 1)
              << "\" preferredFitting=\"visible\" inBricksFitting=\"" << in.Text() << "\" visibleFitting=\""
              << visible.Text() << "\">";
            for (int i : path.steps[s])
            {
                x << "<In brickRef=\"" << m.bricks[static_cast<size_t>(i)].uuid << "\" />";
            }
            if (s + 1 == path.steps.size())
            {
                x << "<EndOnHighView name=\"" << Xml(path.name) << " done\" />";
            }
            x << "</Step>\n";
        }
        x << "      </Steps>\n";
        x << "    </BuildingInstruction>\n";
    }
    x << "  </BuildingInstructions>\n";
    if (m.paths.size() > 1)
    {
        x << "  <BIGraph>\n    <GraphNode uuid=\"" << m.id << "-g\" name=\"root\">\n";
        x << "      <BINode uuid=\"" << m.id << "-n1\" name=\"base\" buildingInstructionRef=\"" << m.paths[0].uuid
          << "\" />\n";
        x << "      <ChoiceNode uuid=\"" << m.id << "-choice\" name=\"pick one\">\n";
        for (size_t p = 1; p < m.paths.size(); ++p)
        {
            x << "        <BINode uuid=\"" << m.id << "-n" << (p + 1) << "\" name=\"" << Xml(m.paths[p].name)
              << "\" buildingInstructionRef=\"" << m.paths[p].uuid << "\" />\n";
        }
        x << "      </ChoiceNode>\n";
        x << "      <Dependency predecessorRef=\"" << m.id << "-n1\" successorRef=\"" << m.id << "-choice\" />\n";
        x << "    </GraphNode>\n  </BIGraph>\n";
    }
    x << "</KORDL>\n";
    return x.str();
}

// The crane: one model that holds the timeline's special elements. Step 2 mounts the arm (a
// sub-build of one step) and a multi-build of two more arms; step 3 clicks the male element onto
// the female one of step 1 under an explode with an arrow, and explodes the flat tile as the
// variant 3003; step 4 shows a right and a wrong placement; the base is `Hidden` from step 4 to 6
// and the top brick `Out` from step 5 to 6.
ModelSpec CraneModel(const std::string& sku)
{
    ModelSpec m;
    m.id = "CRANE1";
    m.name = "Crane";
    const struct
    {
        int design;
        int colour;
        float x, y, z;
    } bricks[] = {{0, 21, 0.0f, 0.0f, 0.0f},    {1, 23, 0.0f, 1.28f, 0.0f}, {3, 24, 2.0f, 0.0f, 0.0f},
                  {3, 24, 4.0f, 0.0f, 0.0f},    {3, 24, 6.0f, 0.0f, 0.0f},  {7, 26, -2.0f, 0.0f, 0.0f},
                  {6, 194, -2.0f, 0.32f, 0.0f}, {4, 1, 0.0f, 0.96f, 0.0f},  {2, 21, 0.0f, 1.6f, 0.0f},
                  {0, 24, 0.0f, 1.92f, 0.0f}};
    for (std::size_t i = 0; i < std::size(bricks); ++i)
    {
        BrickSpec b;
        b.uuid = m.id + "-b" + std::to_string(i + 1);
        b.part = m.id + "-p" + std::to_string(i + 1);
        b.designIndex = bricks[i].design;
        b.design = kDesigns[bricks[i].design].id;
        b.itemNo = kDesigns[bricks[i].design].itemNo;
        b.colour = bricks[i].colour;
        b.x = bricks[i].x;
        b.y = bricks[i].y;
        b.z = bricks[i].z;
        m.bricks.push_back(b);
    }
    // Each brick stands on one built before it, in step order: the male click element (step 3) on the
    // female plate of step 1, the tile of step 3 on the brick of step 1, the plate of step 4 on the
    // tile and the rest on each other.
    // Brick indexes per step (0-based) as the visible box grows; the arm's step is its own: a
    // sub-build's step shows the sub-build alone, so its visible box holds only the arm (the arm
    // still counts for the crane's later steps).
    const auto& B = m.bricks;
    Extent visible;
    auto fitting = [&](const std::vector<int>& in, bool ownSubBuild = false)
    {
        Extent box;
        for (int i : in)
        {
            box.Add(B[static_cast<std::size_t>(i)]);
            visible.Add(B[static_cast<std::size_t>(i)]);
        }
        return std::string(" preferredFitting=\"visible\" inBricksFitting=\"") + box.Text() +
               "\" visibleFitting=\"" + (ownSubBuild ? box : visible).Text() + "\"";
    };
    auto in = [&](const std::vector<int>& list)
    {
        std::string text;
        for (int i : list)
            text += "<In brickRef=\"" + B[static_cast<std::size_t>(i)].uuid + "\" />";
        return text;
    };
    PathSpec path;
    path.uuid = m.id + "-bi1";
    path.name = m.name;
    path.steps = {{0, 5}, {2, 3, 4}, {6, 7}, {1}, {8}, {9}};
    m.paths.push_back(path);

    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    x << "<KORDL versionMajor=\"9\" versionMinor=\"3\" name=\"" << Xml(m.name) << "\">\n";
    x << "  <Meta>\n    <Set number=\"" << Xml(sku) << "\" />\n    <Theme name=\"City\" year=\"2026\" />\n  </Meta>\n";
    x << "  <Bricks>\n";
    for (const auto& b : B)
    {
        x << "    <Brick uuid=\"" << b.uuid << "\" designID=\"" << b.design << "\" itemNos=\"" << b.itemNo << "\">\n";
        x << "      <Part uuid=\"" << b.part << "\" designID=\"" << b.design << "\" materials=\"" << b.colour
          << ":ShinyPlastic\">\n";
        x << "        <Bone uuid=\"" << b.part << "-bone\" position=\"" << b.x << "," << b.y << "," << b.z
          << "\" rotation=\"0,0,0,1\" />\n";
        x << "      </Part>\n";
        x << "    </Brick>\n";
    }
    x << "  </Bricks>\n";
    x << "  <Bags>\n    <NumberedBag uuid=\"" << m.id << "-bag1\" name=\"1\">";
    for (const auto& b : B)
        x << "<Brick brickRef=\"" << b.uuid << "\" />";
    x << "</NumberedBag>\n  </Bags>\n";
    x << "  <BuildingInstructions>\n";
    x << "    <BuildingInstruction uuid=\"" << path.uuid << "\" name=\"" << Xml(m.name) << "\">\n";
    x << "      <Steps name=\"" << Xml(m.name) << "\">\n";
    x << "        <Step uuid=\"" << m.id << "-s1\" name=\"1\"" << fitting({0, 5}) << ">" << in({0, 5}) << "</Step>\n";
    {
        // The arm's own step frames the arm; the mounting step then frames all three arms.
        const std::string arm = fitting({2}, true);
        x << "        <Step uuid=\"" << m.id << "-s2\" name=\"2\"" << fitting({3, 4}) << ">\n";
        x << "          <SubBuild uuid=\"" << m.id << "-sb1\" name=\"Arm\">\n";
        x << "            <Step uuid=\"" << m.id << "-s2a\" name=\"Arm 1\"" << arm << ">" << in({2}) << "</Step>\n";
        x << "          </SubBuild>\n";
        x << "          <MultiBuild name=\"second arm\" masterSubBuildRef=\"" << m.id << "-sb1\"><MultiBuildBrick actualBrickRef=\""
          << B[3].uuid << "\" originalBrickRef=\"" << B[2].uuid << "\" /></MultiBuild>\n";
        x << "          <MultiBuild name=\"third arm\" masterSubBuildRef=\"" << m.id << "-sb1\"><MultiBuildBrick actualBrickRef=\""
          << B[4].uuid << "\" originalBrickRef=\"" << B[2].uuid << "\" /></MultiBuild>\n";
        x << "        </Step>\n";
    }
    x << "        <Step uuid=\"" << m.id << "-s3\" name=\"3\"" << fitting({6, 7}) << ">" << in({6, 7}) << "\n";
    x << "          <Behaviors><click /></Behaviors>\n";
    x << "          <Explode uuid=\"" << m.id << "-ex1\" name=\"click in\" explosionPosition=\"0,1,0\">\n";
    x << "            <Part partRef=\"" << B[6].part << "\" />\n";
    x << "            <Part partRef=\"" << B[7].part << "\" />\n";
    x << "            <PartVariant partRef=\"" << B[7].part << "\" variantID=\"3003;1\" />\n";
    x << "            <Arrow boneRef=\"" << B[6].part << "-bone\" position=\"-2,2,0\" headTangent=\"0,-1,0\" headOffset=\"1\" />\n";
    x << "          </Explode>\n";
    x << "        </Step>\n";
    // Step 4 is a right-versus-wrong moment: its first extra view is the right placement, its
    // second a wrong one.
    x << "        <Step uuid=\"" << m.id << "-s4\" name=\"4\"" << fitting({1}) << ">" << in({1})
      << "<Behaviors><rightVsWrong /></Behaviors><ExtraView name=\"right\" /><ExtraView name=\"wrong\" /></Step>\n";
    x << "        <Step uuid=\"" << m.id << "-s5\" name=\"5\"" << fitting({8}) << ">" << in({8}) << "</Step>\n";
    x << "        <Step uuid=\"" << m.id << "-s6\" name=\"6\"" << fitting({9}) << ">" << in({9})
      << "<EndOnHighView name=\"" << Xml(m.name) << " done\" /></Step>\n";
    x << "      </Steps>\n";
    x << "      <VisibilityRanges>\n";
    x << "        <VisibilityRange name=\"hidden base\" visibilityState=\"Hidden\" startStepRef=\"" << m.id
      << "-s4\" endStepRef=\"" << m.id << "-s6\"><Brick brickRef=\"" << B[0].uuid << "\" /></VisibilityRange>\n";
    x << "        <VisibilityRange name=\"top out\" visibilityState=\"Out\" startStepRef=\"" << m.id
      << "-s5\" endStepRef=\"" << m.id << "-s6\"><Brick brickRef=\"" << B[1].uuid << "\" /></VisibilityRange>\n";
    x << "      </VisibilityRanges>\n";
    x << "    </BuildingInstruction>\n";
    x << "  </BuildingInstructions>\n";
    x << "</KORDL>\n";
    m.kordl = x.str();
    return m;
}

// ---- documents ---------------------------------------------------------------------------------------

Json Configuration()
{
    Json assets = Json::array();
    auto asset = [&assets](const char* name, const std::string& url) { assets.push_back({{"name", name}, {"url", url}}); };
    const std::string base = kBase;
    asset("stickersrotation", base + "/globaldata/stickersrotation.xml");
    asset("sku_performance_configs", base + "/globaldata/sku_performance_configs.json");
    asset("ravapp_products", base + "/products");
    asset("konvo_config", base + "/globaldata/konvo_config.json");
    asset("npscard_available_default", base + "/globaldata/npscard_available_default.png");
    asset("npscard_taken_default", base + "/globaldata/npscard_taken_default.png");
    Json services = Json::array({{{"environment", "PRODUCTION"}, {"url", base}}, {{"environment", "QA"}, {"url", base}}});
    Json configuration = {{"contentlanguage", "en-us"},
                          {"experience", "zorv"},
                          {"name", "sample"},
                          {"platform", "android"},
                          {"version", "1"},
                          {"npsUrl", base + "/nps"},
                          {"assets", assets},
                          {"zorvservices", services},
                          {"customvalues", {{"appversion", "1.0.0"}, {"enablenps", "True"}, {"npscompletioncondition", "3"}}},
                          {"abTests", Json::array({{{"title", "sample-test"}, {"isEnabled", false}, {"testAChance", 50},
                                                    {"locales", Json::array({"en-us"})}}})}};
    return {{"configuration", configuration}};
}

Json Theme(const std::string& id, const std::string& name, const char* primary, const char* secondary)
{
    return {{"ThemeId", id},
            {"ThemeName", name},
            {"PrimaryColor", primary},
            {"SecondaryColor", secondary},
            {"ProgressBarColor", "2E7D32FF"},
            {"LoadingBarEmptyColor", "DDDDDDFF"},
            {"LoadingBarFullColor", primary},
            {"LoadingBackgroundColor", "FFFFFFFF"},
            {"EopBackgroundColor", "F2F2F2FF"},
            {"EopOutlineColor", "B0B0B0FF"},
            {"EopOutlineThickness", 2},
            {"SliderHandleSizeMultiplier", 1},
            {"HasMusic", false},
            {"CypBackgroundColor", "E6E6E6FF"},
            {"BxLight", "FFFFFFFF"},
            {"BxDark", "1A1A1AFF"}};
}

Json Enrichment(const std::string& sku, const ModelSpec& m)
{
    // Each path's story opens the bag of its own first step and names that step: the stories are
    // filed under step ids, so an alternative path that named the base's first step would never
    // show its media. The step ids run on across the paths, as the instruction file numbers them.
    const std::size_t bagCount = static_cast<std::size_t>(std::max(m.bags, 1));
    const std::size_t perBag = std::max<std::size_t>((m.bricks.size() + bagCount - 1) / bagCount, 1);
    int firstStepNo = 1;
    Json paths = Json::array();
    for (const auto& p : m.paths)
    {
        std::size_t firstBrick = 0;
        if (!p.steps.empty() && !p.steps.front().empty())
            firstBrick = static_cast<std::size_t>(p.steps.front().front());
        const std::string bag = std::to_string(std::min(firstBrick / perBag, bagCount - 1) + 1);
        // The range holds every step of the path: a story plays only the steps its ranges cover,
        // so a range of the first step alone left the rest of the build out of the story.
        Json steps = Json::array();
        for (std::size_t s = 0; s < p.steps.size(); ++s)
        {
            steps.push_back({{"Name", std::to_string(s + 1)},
                             {"Uuid", m.id + "-s" + std::to_string(firstStepNo + static_cast<int>(s))}});
        }
        firstStepNo += static_cast<int>(p.steps.size());
        Json story = Json::array();
        story.push_back({{"Type", "BagOpening"}, {"BagNumber", bag}});
        story.push_back({{"Type", "StepRange"},
                         {"StartStep", 1},
                         {"EndStep", static_cast<int>(p.steps.size())},
                         {"Steps", steps}});
        story.push_back(
            {{"Type", "Video"},
             {"Url", std::string(kBase) + "/media/" + m.id + "-story.mp4"},
             {"TrackingName", m.id + "-story"},
             {"LinkType", "After"},
             {"Augmentations", Json::array({{{"Type", "Headline"}, {"Text", {{"Text", "Well done"}}}}})}});
        paths.push_back({{"Name", p.name}, {"Uuid", p.uuid}, {"Headline", {{"Text", p.name}}}, {"Story", story}});
    }
    Json doc = {{"ProductNumber", sku},
                {"BuildingInstructionId", m.id},
                {"Revision", "1"},
                {"Updated", "2026-01-01T00:00:00.0000000Z"},
                {"DisableBags", false},
                {"Configuration", {{"LockProgression", false}, {"ColorTheme", Theme("city", "City", "0055BFFF", "FFCC00FF")}}},
                {"Paths", paths}};
    if (m.paths.size() > 1)
    {
        Json choices = Json::array();
        for (size_t p = 1; p < m.paths.size(); ++p)
        {
            choices.push_back({{"Identifier", m.id + "-n" + std::to_string(p + 1)}, {"ImageUrl", std::string(kBase) + "/media/" + m.paths[p].uuid + ".png"}});
        }
        doc["StoryChoices"] = {{"ChoiceNodeUuid", m.id + "-choice"}, {"BackgroundImageUrl", ""}, {"Choices", choices}};
    }
    return doc;
}

Json Misc(const ModelSpec& m)
{
    // One entry per building instruction (the timeline of an instruction asks for its own by the
    // instruction's id), holding its one path by the path's name. A misc-data step is found by the
    // step's name: each path's first step is "1", and its fly-in animates a brick that step brings.
    Json instructions = Json::array();
    for (const auto& p : m.paths)
    {
        const std::size_t brick = p.steps.empty() || p.steps.front().empty()
                                      ? 0
                                      : static_cast<std::size_t>(p.steps.front().front());
        Json step = {
            {"id", "1"},
            {"brickAnimationData",
             Json::array(
                 {{{"AnimationDirection", "Up"}, {"BrickId", m.bricks[brick].uuid}, {"Distance", 1.8}}})},
            {"shouldIgnoreStep", false}};
        Json paths = Json::array({{{"id", p.name}, {"steps", Json::array({step})}}});
        instructions.push_back({{"id", p.uuid}, {"paths", paths}});
    }
    return {{"id", m.id},
            {"biLastModifiedDate", "2026-01-01"},
            {"buildingInstructions", instructions},
            {"shouldAnimateBricks", true},
            {"version", "2"}};
}

// The bundle manifest of one building instruction: the brick designs it uses, each with its
// revision and a checksum per platform (stable: derived from the design id).
Json Manifest(const ModelSpec& m)
{
    std::vector<std::string> designs;
    for (const auto& b : m.bricks)
        if (!b.sticker && std::find(designs.begin(), designs.end(), b.design) == designs.end())
            designs.push_back(b.design);
    std::sort(designs.begin(), designs.end());
    Json bricks = Json::array();
    for (const auto& design : designs)
    {
        // A design is written "<id>;<revision>".
        const auto separator = design.find(';');
        const std::string id = design.substr(0, separator);
        const std::string revision = separator == std::string::npos ? "1" : design.substr(separator + 1);
        const auto digest = Engine::Md5::Compute("brick:" + id + ";" + revision);
        bricks.push_back({{"Id", id}, {"Revision", revision}, {"Platform", {{"Checksum", Engine::ToHex(digest)}}}});
    }
    // The decoration brief of the printed bricks, at its revision: its bundle is cached under the
    // checksum (a brief the manifest does not know gets a fresh version on every load).
    Json decorations = Json::array();
    if (std::any_of(m.bricks.begin(), m.bricks.end(), [](const BrickSpec& b) { return b.decorated; }))
    {
        const std::string brief = kDecorationBrief;
        const auto separator = brief.find(';');
        const std::string id = brief.substr(0, separator);
        const std::string revision = brief.substr(separator + 1);
        const auto digest = Engine::Md5::Compute("decoration:" + id + ";" + revision);
        decorations.push_back(
            {{"Id", id}, {"Revision", revision}, {"Platform", {{"Checksum", Engine::ToHex(digest)}}}});
    }
    return {{"Bricks", bricks}, {"Decorations", decorations}, {"StickerSheets", Json::array()}};
}

bool WriteProduct(const fs::path& root, const std::string& sku, const std::vector<ModelSpec>& models)
{
    bool ok = true;
    const fs::path dir = root / "products" / sku;
    Json instructions = Json::array();
    for (size_t index = 0; index < models.size(); ++index)
    {
        const auto& m = models[index];
        // The first sub-model has a full-portfolio enrichment at the address its recipe names;
        // the others a story enrichment, asked from the enrichment service.
        const bool fullPortfolio = index == 0;
        ok &= Write(dir / "models" / (m.id + ".kordl"), KordlText(m, sku));
        ok &= Write(dir / "enrichment" / (m.id + ".json"), JsonText(Enrichment(sku, m)));
        ok &= Write(dir / "misc" / (m.id + ".json"), JsonText(Misc(m)));
        ok &= Write(dir / "manifests" / (m.id + ".json"), JsonText(Manifest(m)));
        Json paths = Json::array();
        for (size_t p = 1; p < m.paths.size(); ++p)
        {
            paths.push_back({{"Name", m.paths[p].name}, {"ImageUrl", "media/" + m.paths[p].uuid + ".png"}});
        }
        Json instruction = {{"Name", m.name},
                            {"Id", m.id},
                            {"Url", std::string(kBase) + "/products/" + sku + "/models/" + m.id + ".kordl"},
                            {"EnrichmentUrl", fullPortfolio ? std::string(kBase) + "/products/" + sku + "/enrichment/" + m.id + ".json" : std::string()},
                            {"StyledThemeUrl", std::string(kBase) + "/themes/City.json"},
                            {"HasEnrichment", fullPortfolio ? "true" : "false"},
                            {"ImageUrl", "media/" + m.id + ".png"},
                            {"ModelImageMode", 0},
                            {"LastModifiedDate", "2026-01-01"},
                            {"Revision", "1"},
                            {"Maturity", "Released"},
                            {"TargetPlatform", "Mobile"},
                            {"CYPImageMode", 0}};
        if (!paths.empty())
        {
            instruction["Paths"] = paths;
        }
        instructions.push_back(instruction);
    }
    const auto recipeOf = [&sku](Json buildingInstructions)
    {
        return Json{{"ProductNumber", sku},
                    {"Suitability", {{"Description", "6+"}, {"From", "6"}, {"To", "99"}}},
                    {"HasDependencyGraph", false},
                    {"DependencyGraphUrl", ""},
                    {"BuildingInstructions", std::move(buildingInstructions)}};
    };
    ok &= Write(dir / "recipe.json", JsonText(recipeOf(instructions)));
    // The specific recipe of each sub-model's revision: the product's recipe with that sub-model
    // alone, as the service answers "buildinginstructions/specific".
    for (const auto& instruction : instructions)
    {
        const std::string name = instruction["Id"].get<std::string>() + "_" + instruction["Revision"].get<std::string>();
        ok &= Write(dir / "specific" / (name + ".json"), JsonText(recipeOf(Json::array({instruction}))));
    }
    return ok;
}

std::uint32_t Le(const std::vector<std::uint8_t>& b, size_t at, int size)
{
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
    {
        v = (v << 8) | b[at + static_cast<size_t>(i)];
    }
    return v;
}

// Zeroes the modification times of extended-timestamp extra fields in [at, at + length).
void ClearExtraTimes(std::vector<std::uint8_t>& b, size_t at, size_t length)
{
    const size_t end = std::min(b.size(), at + length);
    while (at + 4 <= end)
    {
        const std::uint32_t id = Le(b, at, 2);
        const std::uint32_t size = Le(b, at + 2, 2);
        if (id == 0x5455 && at + 4 + size <= end && size > 1)
        {
            std::fill(b.begin() + static_cast<std::ptrdiff_t>(at + 5), b.begin() + static_cast<std::ptrdiff_t>(at + 4 + size), 0);
        }
        at += 4 + size;
    }
}

// The archive with every entry's time set to a fixed date (1 January 2026), so that the same content
// gives the same bytes.
std::vector<std::uint8_t> FixedTimes(std::vector<std::uint8_t> b)
{
    if (b.size() < 22)
    {
        return b;
    }
    size_t eocd = b.size() - 22;
    while (eocd > 0 && Le(b, eocd, 4) != 0x06054b50)
    {
        --eocd;
    }
    if (Le(b, eocd, 4) != 0x06054b50)
    {
        return b;
    }
    const std::uint32_t count = Le(b, eocd + 10, 2);
    size_t at = Le(b, eocd + 16, 4);
    const auto stamp = [&b](size_t where)
    {
        // 00:00:00 and 2026-01-01 in the DOS format.
        const std::uint16_t time = 0;
        const std::uint16_t date = static_cast<std::uint16_t>(((2026 - 1980) << 9) | (1 << 5) | 1);
        b[where] = static_cast<std::uint8_t>(time & 0xFF);
        b[where + 1] = static_cast<std::uint8_t>(time >> 8);
        b[where + 2] = static_cast<std::uint8_t>(date & 0xFF);
        b[where + 3] = static_cast<std::uint8_t>(date >> 8);
    };
    for (std::uint32_t i = 0; i < count && at + 46 <= b.size() && Le(b, at, 4) == 0x02014b50; ++i)
    {
        stamp(at + 12);
        const size_t nameLength = Le(b, at + 28, 2);
        const size_t extraLength = Le(b, at + 30, 2);
        const size_t commentLength = Le(b, at + 32, 2);
        ClearExtraTimes(b, at + 46 + nameLength, extraLength);
        const size_t local = Le(b, at + 42, 4);
        if (local + 30 <= b.size() && Le(b, local, 4) == 0x04034b50)
        {
            stamp(local + 10);
            ClearExtraTimes(b, local + 30 + Le(b, local + 26, 2), Le(b, local + 28, 2));
        }
        at += 46 + nameLength + extraLength + commentLength;
    }
    return b;
}

bool WriteBytes(const fs::path& path, std::vector<std::uint8_t> bytes)
{
    bytes = FixedTimes(std::move(bytes));
    return WriteWhole(path, bytes);
}

// Geometry bundles per design (by design number), the decoration and the sheet `70001_1` of the
// global rotations, where the service paths name them ({service}/bricks/, /decorations/,
// /stickersheets/). No model draft asks for `70001_1` (its pieces are named by sticker number); the
// sheets the sticker bricks load are written by WriteStickerSheets.
bool WriteBundles(const fs::path& root, const std::string& rotationsXml)
{
    using VEXO::ModelSDK::Bundles::CommonParts;
    bool ok = true;
    int index = 0;
    for (const Design& d : kDesigns)
    {
        const std::string number = std::string(d.id).substr(0, std::string(d.id).find(';'));
        CommonParts::GeometryBundleOptions options;
        options.part.studsX = 1 + index % 2;
        options.part.studsZ = 1 + index % 4;
        options.part.heightPlates = index % 3 == 0 ? 3 : 1;
        options.part.decorationSurface = number == "3003";
        options.part.topDecorationSurface = true;
        ok &= WriteBytes(root / "api/v1/bricks" / number, CommonParts::BrickGeometryBundle(number, options));
        ++index;
    }
    ok &= WriteBytes(root / "api/v1/decorations/print1", CommonParts::DecorationBundle({"print1"}));
    ok &= WriteBytes(root / "api/v1/decorations/9001", CommonParts::DecorationBundle({"print1"}));
    ok &= WriteBytes(root / "api/v1/stickersheets/70001_1",
                     CommonParts::StickerSheetBundle("70001_1", {"1", "2"}, rotationsXml));
    return ok;
}

// A flat sticker shape (one box mesh under "Shell", a square of the sticker's size standing on y = 0
// around its centre, so that on its part's bone it lies on the brick below) named as its bundle entry.
std::unique_ptr<Engine::GameObject> StickerGeometry(const std::string& name, float thickness)
{
    using VEXO::ModelSDK::Bundles::CommonParts;
    auto root = Engine::GameObject::CreateDetached(name);
    auto shell = Engine::GameObject::CreateDetached("Shell");
    shell->AddComponent<Engine::MeshFilter>()->sharedMesh =
        CommonParts::MakeBox(Engine::Vector3(0.0f, thickness * 0.5f, 0.0f),
                             Engine::Vector3(kStickerSize, thickness, kStickerSize));
    shell->AddComponent<Engine::MeshRenderer>();
    root->AdoptDetachedChild(std::move(shell));
    return root;
}

// The sticker sheet of each model with sticker bricks, named as a model draft asks for it
// ("<sku>_<model id>_<sheet id>"): the die cut of each sticker design (named by the design number),
// the sticker deformed onto each sticker brick (named by the brick's uuid, its persistent id), the
// sticker's image (named by its decoration name) and the sheet's rotations (by sheet id and sticker
// number).
bool WriteStickerSheets(const fs::path& root, const std::string& sku, const std::vector<ModelSpec>& models)
{
    using VEXO::ModelSDK::Bundles::BundleWriter;
    using VEXO::ModelSDK::Bundles::CommonParts;
    bool ok = true;
    for (const auto& m : models)
    {
        std::vector<const BrickSpec*> stickers;
        for (const auto& b : m.bricks)
        {
            if (b.sticker)
            {
                stickers.push_back(&b);
            }
        }
        if (stickers.empty())
        {
            continue;
        }
        const std::string sheetId = sku + "_" + m.id + "_" + StickerSheetNumber(sku);
        BundleWriter writer(sheetId);
        std::vector<std::string> dieCuts;
        for (const BrickSpec* b : stickers)
        {
            const std::string number = b->design.substr(0, b->design.find(';'));
            if (std::find(dieCuts.begin(), dieCuts.end(), number) == dieCuts.end())
            {
                dieCuts.push_back(number);
                writer.AddGeometry(number, *StickerGeometry(number, 0.01f));
            }
        }
        for (const BrickSpec* b : stickers)
        {
            writer.AddGeometry(b->uuid, *StickerGeometry(b->uuid, kStickerThickness));
        }
        const std::string decoration = StickerDecorationName(sku);
        writer.AddTexture(decoration, *CommonParts::MakeImage(decoration, 8, 8, Engine::Color(0, 0, 1, 1)));
        writer.AddText("rotations.xml", CommonParts::RotationsXml({{StickerSheetNumber(sku), "1", 0}}));
        ok &= WriteBytes(root / "api/v1/stickersheets" / sheetId, writer.ToBytes());
    }
    return ok;
}

// A survey card: a small image of one colour with a lighter band, as PNG.
std::vector<std::uint8_t> CardPng(const Engine::Color& colour)
{
    Engine::Texture2D card(8, 4, Engine::TextureFormat::RGBA32, false);
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 8; ++x)
        {
            card.SetPixel(x, y, y == 3 ? Engine::Color(1, 1, 1, 1) : colour);
        }
    }
    card.Apply(false);
    return card.EncodeToPNG();
}

bool WriteRaw(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    return WriteWhole(path, bytes);
}


// ---- the wall product -------------------------------------------------------------------------------

// The wall's brick: 2x4 studs (4 along x), 3 plates high, in six colours (the last one
// see-through), as other renderers get it in the wall's glTF file too.
constexpr const char* kWallDesign = "3011;1";
constexpr const char* kWallItem = "301101";
constexpr float kWallBrickLength = 3.2f;
constexpr float kWallBrickDepth = 1.6f;
constexpr float kWallBrickHeight = 0.96f;
// The studs stand this far above its top, as on every generated brick.
constexpr float kWallStudHeight = 0.17f;

struct WallColour
{
    int id;
    float r, g, b, a;  // as the material library has it
};
const WallColour kWallColours[] = {{21, 0.706f, 0.0f, 0.0f, 1.0f},     {23, 0.118f, 0.353f, 0.659f, 1.0f},
                                   {24, 0.98f, 0.784f, 0.039f, 1.0f},  {1, 0.957f, 0.957f, 0.957f, 1.0f},
                                   {28, 0.0f, 0.522f, 0.169f, 1.0f},   {42, 0.678f, 0.847f, 0.902f, 0.5f}};

int WallSide(int bricks)
{
    return std::max(1, static_cast<int>(std::lround(std::sqrt(static_cast<double>(bricks) / 8.0))));
}

// Brick k of the wall: layer L = k div side², row i and column j of the rest; odd layers are
// shifted by half a brick along x.
struct WallPlace
{
    int layer;
    float x, y, z;
};

WallPlace WallBrickPlace(int k, int side)
{
    const int layer = k / (side * side);
    const int rest = k % (side * side);
    const int i = rest / side;
    const int j = rest % side;
    return {layer, kWallBrickLength * static_cast<float>(i) + (layer % 2 == 1 ? kWallBrickLength * 0.5f : 0.0f),
            kWallBrickHeight * static_cast<float>(layer), kWallBrickDepth * static_cast<float>(j)};
}

// One step per layer.
ModelSpec WallModel(const std::string& id, int bricks)
{
    ModelSpec m;
    m.id = id;
    m.name = "Wall of " + std::to_string(bricks) + " bricks";
    const int side = WallSide(bricks);
    PathSpec path;
    path.uuid = id + "-bi1";
    path.name = m.name;
    for (int k = 0; k < bricks; ++k)
    {
        const WallPlace place = WallBrickPlace(k, side);
        BrickSpec b;
        b.uuid = id + "-b" + std::to_string(k + 1);
        b.part = id + "-p" + std::to_string(k + 1);
        b.design = kWallDesign;
        b.itemNo = kWallItem;
        b.colour = kWallColours[static_cast<size_t>(k) % std::size(kWallColours)].id;
        b.x = place.x;
        b.y = place.y;
        b.z = place.z;
        // Its step boxes hold the whole brick, studs included, as its geometry bundle makes it.
        b.boxWidth = kWallBrickLength;
        b.boxDepth = kWallBrickDepth;
        b.boxHeight = kWallBrickHeight + kWallStudHeight;
        m.bricks.push_back(b);
        if (static_cast<int>(path.steps.size()) <= place.layer)
            path.steps.emplace_back();
        path.steps.back().push_back(k);
    }
    m.paths.push_back(path);
    return m;
}

// The wall as one binary glTF file in the model frame (right-handed, y up, metres as the model's
// units): one node per brick, each using the mesh of its colour; the meshes share one brick
// geometry (the shell and eight 16-sided knobs, as the built-in common parts make them).
std::vector<std::uint8_t> WallGlb(int bricks)
{
    using VEXO::ModelSDK::Bundles::BuiltInResources;
    using VEXO::ModelSDK::Bundles::CommonParts;
    std::vector<float> positions, normals;
    std::vector<std::uint32_t> indices;
    auto append = [&](const Engine::Mesh& mesh, Engine::Vector3 offset)
    {
        const auto base = static_cast<std::uint32_t>(positions.size() / 3);
        for (const auto& v : mesh.vertices())
            positions.insert(positions.end(), {v.x + offset.x, v.y + offset.y, v.z + offset.z});
        for (const auto& n : mesh.normals())
            normals.insert(normals.end(), {n.x, n.y, n.z});
        for (int t : mesh.triangles())
            indices.push_back(base + static_cast<std::uint32_t>(t));
    };
    append(*CommonParts::MakeBox(Engine::Vector3(0, kWallBrickHeight * 0.5f, 0),
                                 Engine::Vector3(kWallBrickLength, kWallBrickHeight, kWallBrickDepth)),
           Engine::Vector3());
    const auto knob = BuiltInResources::MakeCylinder(0.24f, 0.0f, 0.17f, 16);
    for (int x = 0; x < 4; ++x)
        for (int z = 0; z < 2; ++z)
            append(*knob, Engine::Vector3((static_cast<float>(x) + 0.5f) * CommonParts::StudPitch - kWallBrickLength * 0.5f,
                                          kWallBrickHeight,
                                          (static_cast<float>(z) + 0.5f) * CommonParts::StudPitch - kWallBrickDepth * 0.5f));

    std::vector<std::uint8_t> bin;
    auto put = [&bin](const void* data, size_t size)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        bin.insert(bin.end(), bytes, bytes + size);
    };
    put(positions.data(), positions.size() * sizeof(float));
    put(normals.data(), normals.size() * sizeof(float));
    put(indices.data(), indices.size() * sizeof(std::uint32_t));
    const size_t vertexBytes = positions.size() * sizeof(float);
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (size_t i = 0; i < positions.size(); ++i)
    {
        lo[i % 3] = std::min(lo[i % 3], positions[i]);
        hi[i % 3] = std::max(hi[i % 3], positions[i]);
    }
    const auto vertexCount = positions.size() / 3;
    Json accessors = Json::array(
        {{{"bufferView", 0}, {"componentType", 5126}, {"count", vertexCount}, {"type", "VEC3"},
          {"min", {lo[0], lo[1], lo[2]}}, {"max", {hi[0], hi[1], hi[2]}}},
         {{"bufferView", 1}, {"componentType", 5126}, {"count", vertexCount}, {"type", "VEC3"}},
         {{"bufferView", 2}, {"componentType", 5125}, {"count", indices.size()}, {"type", "SCALAR"}}});
    Json views = Json::array({{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", vertexBytes}, {"target", 34962}},
                              {{"buffer", 0}, {"byteOffset", vertexBytes}, {"byteLength", vertexBytes}, {"target", 34962}},
                              {{"buffer", 0}, {"byteOffset", 2 * vertexBytes},
                               {"byteLength", indices.size() * sizeof(std::uint32_t)}, {"target", 34963}}});
    Json materials = Json::array();
    Json meshes = Json::array();
    for (size_t c = 0; c < std::size(kWallColours); ++c)
    {
        const WallColour& colour = kWallColours[c];
        Json material = {{"name", "colour " + std::to_string(colour.id)},
                         {"pbrMetallicRoughness",
                          {{"baseColorFactor", {colour.r, colour.g, colour.b, colour.a}}, {"metallicFactor", 0.0}, {"roughnessFactor", 0.3}}}};
        if (colour.a < 1.0f)
            material["alphaMode"] = "BLEND";
        materials.push_back(material);
        meshes.push_back({{"name", "brick " + std::to_string(colour.id)},
                          {"primitives", Json::array({{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}}}, {"indices", 2}, {"material", c}}})}});
    }
    Json nodes = Json::array();
    Json children = Json::array();
    const int side = WallSide(bricks);
    for (int k = 0; k < bricks; ++k)
    {
        const WallPlace place = WallBrickPlace(k, side);
        children.push_back(k + 1);
        nodes.push_back({{"mesh", static_cast<size_t>(k) % std::size(kWallColours)}, {"translation", {place.x, place.y, place.z}}});
    }
    nodes.insert(nodes.begin(), Json{{"name", "Wall"}, {"children", children}});
    Json document = {{"asset", {{"version", "2.0"}, {"generator", "zorv-tool samples"}}},
                     {"scene", 0},
                     {"scenes", Json::array({{{"nodes", Json::array({0})}}})},
                     {"nodes", nodes},
                     {"meshes", meshes},
                     {"materials", materials},
                     {"accessors", accessors},
                     {"bufferViews", views},
                     {"buffers", Json::array({{{"byteLength", bin.size()}}})}};
    std::string json = document.dump();
    while (json.size() % 4 != 0)
        json += ' ';
    while (bin.size() % 4 != 0)
        bin.push_back(0);
    std::vector<std::uint8_t> out;
    auto word = [&out](std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    word(0x46546C67u);  // "glTF"
    word(2);
    word(static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
    word(static_cast<std::uint32_t>(json.size()));
    word(0x4E4F534Au);  // "JSON"
    out.insert(out.end(), json.begin(), json.end());
    word(static_cast<std::uint32_t>(bin.size()));
    word(0x004E4942u);  // "BIN"
    out.insert(out.end(), bin.begin(), bin.end());
    return out;
}
}  // namespace

bool WriteSampleContent(const std::filesystem::path& root, int largeBricks, int wallBricks)
{
    bool ok = true;
    ok &= Write(root / "configs/zorv/zorvcomponent/android/1/en-us.json", JsonText(Configuration()));
    ok &= Write(root / "themes/Default.json", JsonText(Theme("default", "Default", "0055BFFF", "FFCC00FF")));
    ok &= Write(root / "themes/City.json", JsonText(Theme("city", "City", "0055BFFF", "E53935FF")));
    const std::string rotations = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rotations>\n"
                                  "  <rotation sheet=\"70001_1\" sticker=\"1\">0</rotation>\n"
                                  "  <rotation sheet=\"70001_1\" sticker=\"2\">90</rotation>\n</rotations>\n";
    ok &= Write(root / "globaldata/stickersrotation.xml", rotations);
    ok &= WriteBundles(root, rotations);
    Json performance = Json::array({{{"SkuId", "70001"}, {"Platforms", Json::array({{{"Platform", "Android"}, {"Min", 2}, {"Reduced", 1}},
                                                                                     {{"Platform", "iOS"}, {"Min", 2}, {"Reduced", 1}}})}},
                                    {{"SkuId", "79999"}, {"Platforms", Json::array({{{"Platform", "Android"}, {"Min", 4}, {"Reduced", 3}}})}}});
    ok &= Write(root / "globaldata/sku_performance_configs.json", JsonText(performance));
    Json elements = {
        {"ConflictingElements", {{"Configurations", Json::array({{{"Id", "default"}, {"Conflicts", Json::array({{{"Id", "3001"}, {"Bricks", Json::array({{{"Id", "3003"}}})}}})}}})}}},
        {"AlignmentElements", {{"Axels", Json::array({{{"DesignId", "32062"}, {"Text", "2"}, {"Type", 0}}})}, {"Beams", Json::array()}, {"Panels", Json::array()}}},
        {"SpecialElements", {{"SpecialElementsList", Json::array()}}}};
    ok &= Write(root / "api/v1/conflictingelements", JsonText(elements));
    // The special materials of the material library ({service}/SpecialMaterials): the flat tile
    // gets a metallic surface outside batching.
    Json materials = {
        {"bricks", Json::array({{{"brickId", 3069}, {"parts", Json::array({{{"partId", 3069}, {"surfaces", Json::array({
            {{"surfacePath", "*"}, {"materialType", "Metallic"}, {"materialParameters", Json::array({{{"name", "metallic"}, {"value", "0.8"}}})},
             {"flags", Json::array({"no-batch"})}, {"skus", Json::array()}}})}}})}}})}};
    ok &= Write(root / "api/v1/SpecialMaterials", JsonText(materials));
    ok &= WriteRaw(root / "globaldata/npscard_available_default.png", CardPng(Engine::Color(0.0f, 0.6f, 0.3f, 1.0f)));
    ok &= WriteRaw(root / "globaldata/npscard_taken_default.png", CardPng(Engine::Color(0.5f, 0.5f, 0.5f, 1.0f)));

    Sequence seq;
    std::vector<ModelSpec> small;
    small.push_back(MakeModel("TUG1", "Harbour tug", 20, 2, 2, 2, seq));
    small.push_back(MakeModel("DOCK1", "Dock", 14, 1, 0, 1, seq));
    small.push_back(MakeModel("CRATE1", "Crate", 8, 1, 0, 1, seq));
    small.push_back(CraneModel("70001"));
    ok &= WriteProduct(root, "70001", small);
    ok &= WriteStickerSheets(root, "70001", small);
    if (largeBricks > 0)
    {
        std::vector<ModelSpec> large;
        large.push_back(MakeModel("BIG1", "Large model", largeBricks, 2, 2, 10, seq));
        ok &= WriteProduct(root, "79999", large);
        ok &= WriteStickerSheets(root, "79999", large);
    }
    if (wallBricks > 0)
    {
        ok &= WriteWallProduct(root, wallBricks);
    }
    return ok;
}

bool WriteWallProduct(const std::filesystem::path& root, int bricks)
{
    if (bricks <= 0)
        return false;
    VEXO::ModelSDK::Bundles::CommonParts::GeometryBundleOptions options;
    options.part.studsX = 4;
    options.part.studsZ = 2;
    options.part.heightPlates = 3;
    const std::string design = std::string(kWallDesign).substr(0, std::string(kWallDesign).find(';'));
    bool ok = WriteBytes(root / "api/v1/bricks" / design, VEXO::ModelSDK::Bundles::CommonParts::BrickGeometryBundle(design, options));
    ok &= WriteProduct(root, WallProduct, {WallModel(WallSubModel, bricks)});
    ok &= WriteRaw(WallGlbPath(root), WallGlb(bricks));
    return ok;
}

std::filesystem::path WallGlbPath(const std::filesystem::path& root)
{
    return root / "products" / WallProduct / "wall.glb";
}

}  // namespace ZORVPlatform::Tools
