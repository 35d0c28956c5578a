// zorv-tool timeline: loads a product as a launch does, builds the timeline context of every
// building instruction of one sub-model (as the experience does before its first screen) and
// prints per step its bricks, bags, brick states and cameras.
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "Command.h"
#include "ContentSession.h"
#include "engine/core/Debug.h"
#include "engine/core/PlayerLoop.h"
#include "engine/scene/GameObject.h"  // before the instruction headers (see SkuLoader.h)
#include "engine/io/Json.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/systems/SceneSystems.h"
#include "engine/web/WebRequestTransport.h"
#include "host/CompositionRoot.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Logging/LogManager.h"
#include "platform/directing/Loaders/SubBuildLoader.h"
#include "platform/directing/Timeline/TimelineBuilder.h"
#include "platform/loading/Config/ContentRoot.h"
#include "platform/loading/Product/BiLoadManager.h"
#include "platform/loading/Product/PlatformLoadingException.h"
#include "platform/loading/Product/SkuLoader.h"
#include "tools/Timeline/ProductTimelines.h"

namespace
{
using namespace ZORVPlatform;
namespace fs = std::filesystem;
using Engine::Json;

// Turns a sub-model's timelines into one JSON document and prints that, either as it is or as
// indented text. Timeline parses the words, composes the host, lets ProductTimelines build the
// contexts and has Step convert each step, with Camera, Names and Vector doing the parts.
// PrintText reads the same document back by key, so a key renamed in Step or Camera must be
// renamed there too. Nothing goes to standard output until every instruction has been converted,
// so a failed build leaves only a message on stderr and status 1.
constexpr const char* kUsage =
    "usage: zorv-tool timeline --product N --sub-model ID [--content DIR] [--size WxH] [--padding L,B,R,T] [--json]\n";

// Returns 2, the usage status listed in its text, so that a parse error can end with `return
// Usage()`. The default stream is stderr; the help path passes its own and ignores the number.
int Usage(std::FILE* to = stderr)
{
    std::fprintf(
        to,
        "%s"
        "Builds the timeline of every building instruction of the sub-model and prints, per step, its\n"
        "bricks (\"designId-counter\"), bags, brick states (active, inactive, ghostable, disabled, extra)\n"
        "and the camera of its main view (normal and enlarged) for a viewport of the given size\n"
        "(default 1920x1080) and global padding in pixels (default none).\n"
        "exit status: 0 built, 1 the load or the build failed, 2 usage error\n",
        kUsage);
    return 2;
}

// Reads exactly four numbers in the order left, bottom, right, top, and leaves padding untouched
// unless all four pass. "10,0,10,48" gives {10, 0, 10, 48}.
bool ParsePadding(const std::string& text, Engine::Vector4& padding)
{
    float values[4];
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i)
    {
        const auto comma = text.find(',', start);
        const bool last = i == 3;
        // The first three pieces must be followed by a comma and the fourth must not. "1,2,3"
        // fails at the third piece, which has no comma after it, and "1,2,3,4,5" at the fourth,
        // which has one.
        if (last != (comma == std::string::npos))
            return false;
        const std::string piece = text.substr(start, last ? std::string::npos : comma - start);
        // from_chars, unlike stof, takes no leading space, no '+' and no "0x": the number alone.
        const auto [end, error] =
            std::from_chars(piece.data(), piece.data() + piece.size(), values[i], std::chars_format::general);
        // Comparing end with the end of the piece refuses trailing characters, as in "12px".
        // from_chars also reads "inf" and "nan"; the finite test is needed for the latter, since
        // both range comparisons are false for NaN.
        if (piece.empty() || error != std::errc() || end != piece.data() + piece.size() ||
            !std::isfinite(values[i]) || values[i] < 0.0f || values[i] > 16384.0f)
            return false;
        // After the fourth piece comma is npos and this wraps to 0, which is harmless because the
        // loop ends there and start is not read again.
        start = comma + 1;
    }
    padding = {values[0], values[1], values[2], values[3]};
    return true;
}

Json Vector(Engine::Vector3 v)
{
    return Json::array({v.x, v.y, v.z});
}

Json Names(const std::vector<DataModels::SceneBrick*>& bricks)
{
    Json list = Json::array();
    // A null brick, or one without a scene object, is listed as "?" rather than dropped, so the
    // list stays as long as the input and keeps its order.
    for (const auto* brick : bricks)
        list.push_back(brick && brick->gameObject() ? brick->gameObject()->name : std::string("?"));
    return list;
}

Json Names(const DataModels::SceneBrickSet& bricks)
{
    return Names(bricks.items());
}

// A missing camera becomes JSON null, which PrintText tests for before it reads any field. The
// rotation is written as a quaternion in the order x, y, z, w.
Json Camera(const std::shared_ptr<Directing::Timeline::StepCameraData>& data)
{
    if (!data)
        return nullptr;
    const auto& d = *data;
    return {{"position", Vector(d.position)},
            {"rotation", Json::array({d.rotation.x, d.rotation.y, d.rotation.z, d.rotation.w})},
            {"target", Vector(d.target)},
            {"rotationPoint", Vector(d.rotationPoint)},
            {"fov", d.fov},
            {"focusPointDistance", d.focusPointDistance},
            {"maxZoomOutDistance", d.maxZoomOutDistance},
            {"referenceZ", d.referenceZ},
            {"orthographic", d.orthographic},
            {"orthographicSize", d.orthographicSize}};
}

// With `stateLists` false the brick states are counts: the text prints no more, and the names of
// every step's inactive bricks would hold the sub-build's bricks once per step.
Json Step(const DataModels::KordlStep& step, bool stateLists)
{
    // A step without bags gives an empty array, not null, so List can walk it and prints "-".
    Json bags = Json::array();
    if (step.Bags)
        for (int bag : *step.Bags)
            bags.push_back(bag);
    Json clicks = Json::array();
    for (const auto& c : step.ClickConnections)
        clicks.push_back(Json::array({c.FirstBrick->gameObject()->name, c.SecondBrick->gameObject()->name}));
    // Keyed by the id that BrickConflicts uses. A conflict without a brick, or whose brick has no
    // persistent id, still adds an empty string, so each list has one entry per conflict.
    Json lookAlikes = Json::object();
    for (const auto& [id, infos] : step.BrickConflicts)
    {
        Json list = Json::array();
        for (const auto& info : infos)
            list.push_back(info.brick ? info.brick->PersistentId.value_or("").Str() : std::string());
        lookAlikes[id] = list;
    }
    const auto* main = step.MainView.get();
    // The return type is spelled out because one branch returns a Json and the other a number.
    // With three active bricks the value is an array of three names when stateLists is true and
    // the number 3 otherwise; a step without a main view gives an empty array or 0.
    auto state = [&](const std::vector<DataModels::SceneBrick*>* bricks) -> Json
    {
        if (stateLists)
            return bricks ? Names(*bricks) : Json::array();
        return bricks ? bricks->size() : 0;
    };
    // Active, inactive, ghostable and both cameras come from the main view, the rest from the step
    // itself. Disabled and extra bricks are therefore lists of names in both output forms.
    return {{"name", step.Name},
            {"id", step.Id},
            {"bricks", Names(step.Bricks)},
            {"bags", bags},
            {"active", state(main ? &main->ActiveBricks() : nullptr)},
            {"inactive", state(main ? &main->InactiveBricks() : nullptr)},
            {"ghostable", state(main ? &main->GhostableBricks() : nullptr)},
            {"disabled", Names(step.DisabledBricks)},
            {"extra", Names(step.ExtraBricks)},
            {"lookAlikes", lookAlikes},
            {"clickConnections", clicks},
            {"camera", main ? Camera(main->CameraData) : Json(nullptr)},
            {"enlargedCamera", main ? Camera(main->EnlargedCameraData) : Json(nullptr)}};
}

// Joins the entries with single spaces: bags [1, 2] become "1 2" and an empty list "-". Strings
// are taken with get, since dump would put quotes around them.
std::string List(const Json& names)
{
    if (names.empty())
        return "-";
    std::string text;
    for (const auto& name : names)
        text += (text.empty() ? "" : " ") + (name.is_string() ? name.get<std::string>() : name.dump());
    return text;
}

// Expects an instruction whose steps were made with stateLists false: the three states are read as
// numbers below, and an array of names there would make get throw.
void PrintText(const Json& instruction)
{
    std::printf("instruction %s (%s): %zu steps\n", instruction["name"].get<std::string>().c_str(),
                instruction["id"].get<std::string>().c_str(), instruction["steps"].size());
    int index = 0;
    for (const auto& step : instruction["steps"])
    {
        // Numbers start at 1 within each instruction. For the first instruction they are the
        // numbers that the snapshot command's --step takes.
        std::printf("  step %d \"%s\" [%s]\n", ++index, step["name"].get<std::string>().c_str(),
                    step["id"].get<std::string>().c_str());
        std::printf("    bricks: %s\n    bags: %s\n", List(step["bricks"]).c_str(), List(step["bags"]).c_str());
        std::printf("    active %zu, inactive %zu, ghostable %zu; disabled: %s; extra: %s\n",
                    step["active"].get<std::size_t>(), step["inactive"].get<std::size_t>(),
                    step["ghostable"].get<std::size_t>(), List(step["disabled"]).c_str(),
                    List(step["extra"]).c_str());
        for (const char* which : {"camera", "enlargedCamera"})
        {
            const auto& c = step[which];
            if (c.is_null())
            {
                std::printf("    %s: none\n", which);
                continue;
            }
            std::printf("    %s: at (%.3f, %.3f, %.3f) looking at (%.3f, %.3f, %.3f), fov %.3f, focus %.3f, zoom-out "
                        "%.3f%s\n",
                        which, c["position"][0].get<float>(), c["position"][1].get<float>(),
                        c["position"][2].get<float>(), c["target"][0].get<float>(), c["target"][1].get<float>(),
                        c["target"][2].get<float>(), c["fov"].get<float>(), c["focusPointDistance"].get<float>(),
                        c["maxZoomOutDistance"].get<float>(), c["orthographic"].get<bool>() ? ", orthographic" : "");
        }
    }
}

int Timeline(const std::vector<std::string>& a)
{
    std::string product, subModelId, content, size, padding;
    bool json = false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        // Looks at the next word before moving i, so a refused value leaves i on the flag. No
        // other test matches that flag, and the loop body ends in Usage().
        auto value = [&](std::string& target)
        {
            // An empty value is none given: an empty --content read the sample content instead.
            if (i + 1 >= a.size() || a[i + 1].empty())
                return false;
            target = a[++i];
            return true;
        };
        if ((a[i] == "--product" && value(product)) || (a[i] == "--sub-model" && value(subModelId)) ||
            (a[i] == "--content" && value(content)) || (a[i] == "--size" && value(size)) ||
            (a[i] == "--padding" && value(padding)))
            continue;
        if (a[i] == "--json")
        {
            json = true;
            continue;
        }
        return Usage();
    }
    int width = 1920;
    int height = 1080;
    Engine::Vector4 globalPadding{};
    // The bound of 16384 per side is passed explicitly here, unlike in the snapshot command, which
    // relies on ParseSize's default. The values stay at 1920x1080 when no size is given.
    if (!size.empty() && !ZorvTool::ParseSize(size, width, height, 16384))
    {
        ZorvTool::TellBadValue("timeline", "--size", size, ZorvTool::LargeSizeValues);
        return Usage();
    }
    if (!padding.empty() && !ParsePadding(padding, globalPadding))
    {
        ZorvTool::TellBadValue("timeline", "--padding", padding, "four pixel counts L,B,R,T from 0 to 16384");
        return Usage();
    }
    if (!ZorvTool::NamesArePlain("timeline", product, subModelId))
        return Usage();
    if (!ZorvTool::IsPlainName(product) || !ZorvTool::IsPlainName(subModelId))
        return Usage();
    // An unusable content folder ends with the usage status 2, but Usage() is not called for it.
    const auto folder = ZorvTool::ContentFolder("timeline", content);
    if (!folder)
        return 2;
    const fs::path dir = *folder;

    Engine::Debug::SetConsoleOutput(false);
    // The step cameras are worked out for this viewport and the global padding, so the resolution
    // has to be set before ProductTimelines builds anything.
    Engine::Screen::SetResolution(width, height);
    // The frames the loads wait for (deferred destroys, the unused-asset unload) run the scene.
    Engine::InstallSceneSystems();
    // Both the composition and ProductTimelines are given this transport. It is declared outside
    // the try block so that it outlives the timelines and is still there during the teardown at
    // the end.
    Engine::WebRequestTransport transport;
    ZorvTool::ComposeOverContent(ContentRootUrl(dir.string()), transport);

    // The results are collected here and printed only after the try block has succeeded. The
    // viewport is stored with them because the camera values hold for that size alone.
    Json out = {{"product", product}, {"subModel", subModelId}, {"viewport", Json::array({width, height})},
                {"instructions", Json::array()}};
    int status = 0;
    try
    {
        Tools::ProductTimelines timelines(transport, product, subModelId, globalPadding);
        for (const auto& instruction : timelines.Instructions())
        {
            Json entry = {{"name", instruction.name}, {"id", instruction.id}, {"steps", Json::array()}};
            // The --json flag decides what Step stores, not just how it is printed: names of the
            // bricks in each state for JSON, counts for the text.
            for (const auto& step : instruction.context->GetTimelineData()->Steps)
                entry["steps"].push_back(Step(*step, json));
            out["instructions"].push_back(std::move(entry));
        }
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "zorv-tool timeline: %s\n", e.what());
        status = 1;
    }
    if (status == 0)
    {
        if (json)
        {
            std::printf("%s\n", out.dump(2).c_str());
        }
        else
        {
            std::printf("product %s, sub-model %s, viewport %dx%d\n", product.c_str(), subModelId.c_str(), width, height);
            for (const auto& instruction : out["instructions"])
                PrintText(instruction);
        }
    }
    // Runs after success and failure alike. The timelines went out of scope with the try block, so
    // nothing built from the load is still held by this function when the request operator and
    // then the composition are taken down.
    VEXO::ModelSDK::RequestOperator::DestroyInstance();
    Tavro::CompositionRoot::Reset();
    return status;
}

}  // namespace

ZORV_TOOL_COMMAND("timeline",
                  "build a sub-model's timelines and print each step's bricks, bags, states and cameras",
                  Timeline, [](std::FILE* to) { Usage(to); });
