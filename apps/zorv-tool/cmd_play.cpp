// zorv-tool play: loads a product as a launch does, builds the timeline of one sub-model's first
// building instruction, opens its deep play list in a step view without a screen and plays the
// initial transition and the script's step changes, printing one line per change: the transitions
// selected, whether it landed at once, the camera the 3D view ends at and the bricks it shows
// against the bricks the target view shows.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Command.h"
#include "ContentSession.h"
#include "engine/core/Debug.h"
#include "engine/core/PlayerLoop.h"
#include "engine/scene/GameObject.h"  // before the instruction headers (see SkuLoader.h)
#include "engine/scene/device/Screen.h"
#include "engine/scene/systems/SceneSystems.h"
#include "engine/web/WebRequestTransport.h"
#include "host/CompositionRoot.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Logging/LogManager.h"
#include "platform/directing/Player/StepPlayer.h"
#include "platform/directing/PlayLists/TimelineBuilders.h"
#include "platform/directing/Timeline/TimelineBuilder.h"
#include "platform/loading/Config/ContentRoot.h"
#include "tools/Timeline/ProductTimelines.h"

namespace
{
using namespace ZORVPlatform;
namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: zorv-tool play --product N --sub-model ID --script \"next,back,slider:7\" [--skip-media] [--content DIR]\n"
    "                      [--size WxH]\n";

// Checked before anything is composed or loaded, so an oversized script costs nothing: 4096
// characters pass, 4097 end with a usage error.
constexpr std::size_t kMaxScript = 4096;

// Returns the usage status so that a failed check can say `return Usage()`; the help callback at
// the end of the file ignores the result.
int Usage(std::FILE* to = stderr)
{
    std::fprintf(
        to,
        "%s"
        "Opens the sub-model's first building instruction as a deep play list (without the\n"
        "enrichment story's media steps and ranges with --skip-media), plays the initial\n"
        "transition and then each command of the script (next, back, slider:<step>), and prints per\n"
        "change the transitions selected, \"instant\" when it landed at once, \"waiting\" while a bag\n"
        "opening waits for the next press, the camera position and the bricks shown/active.\n"
        "exit status: 0 played, 1 the load, the build or the script failed, 2 usage error\n",
        kUsage);
    return 2;
}

// Works in three stages: parse and check the arguments, set up the engine and load, then play and
// tear down. Each usage error returns before the composition exists, which is why those early
// returns need no teardown.
int Play(const std::vector<std::string>& a)
{
    std::string product, subModelId, content, size, script;
    // Tells `--script ""`, which is valid, from a missing --script, which is a usage error; the
    // text alone is empty in both cases.
    bool haveScript = false;
    bool skipMedia = false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        // Takes the argument after the option and moves i onto it, so the loop's own ++i then
        // steps past both. With `--product 123` at index 0, i becomes 1 here and 2 on the next
        // round. On false i stays put, no other test matches the option, and the loop ends in
        // Usage().
        auto value = [&](std::string& target)
        {
            // An empty value is none given: an empty --content read the sample content instead.
            if (i + 1 >= a.size() || a[i + 1].empty())
                return false;
            target = a[++i];
            return true;
        };
        if ((a[i] == "--product" && value(product)) || (a[i] == "--sub-model" && value(subModelId)) ||
            (a[i] == "--content" && value(content)) || (a[i] == "--size" && value(size)))
            continue;
        if (a[i] == "--skip-media")
        {
            skipMedia = true;
            continue;
        }
        // An empty script plays only the initial transition.
        if (a[i] == "--script" && i + 1 < a.size())
        {
            // Does not go through value(), because that helper refuses an empty argument.
            script = a[++i];
            haveScript = true;
            continue;
        }
        return Usage();
    }
    int width = 1920;
    int height = 1080;
    if (!size.empty() && !ZorvTool::ParseSize(size, width, height, 16384))
    {
        ZorvTool::TellBadValue("play", "--size", size, ZorvTool::LargeSizeValues);
        return Usage();
    }
    if (!ZorvTool::NamesArePlain("play", product, subModelId))
        return Usage();
    if (script.size() > kMaxScript)
    {
        std::fprintf(stderr, "zorv-tool play: --script takes at most %zu characters, not %zu\n", kMaxScript,
                     script.size());
        return Usage();
    }
    if (!haveScript || !ZorvTool::IsPlainName(product) || !ZorvTool::IsPlainName(subModelId))
        return Usage();
    const auto folder = ZorvTool::ContentFolder("play", content);
    if (!folder)
        return 2;
    const fs::path dir = *folder;

    // The engine's console output goes off before the load, which leaves the printed lines to this
    // command.
    Engine::Debug::SetConsoleOutput(false);
    // The size is in place before the scene systems, the load and the player are created, so they
    // all start from the same screen.
    Engine::Screen::SetResolution(width, height);
    Engine::InstallSceneSystems();
    Engine::WebRequestTransport transport;
    ZorvTool::ComposeOverContent(ContentRootUrl(dir.string()), transport);

    // Failures inside the try block set this instead of returning, so that the teardown below runs
    // for them as well.
    int status = 0;
    try
    {
        Tools::ProductTimelines timelines(transport, product, subModelId, {});
        if (timelines.Instructions().empty())
            throw std::runtime_error("the sub-model has no building instruction");
        const auto& instruction = timelines.Instructions().front();
        // The cast yields null for a missing context or one of another type. The check below tests
        // each link in turn, so the references taken after it have something to point at.
        auto context = std::dynamic_pointer_cast<Loaders::SubBuildLoader::TimelineBuilding::TimelineContext>(
            instruction.context);
        if (!context || !context->TimelineData || !context->TimelineData->FirstRootSubBuild())
            throw std::runtime_error("instruction " + instruction.id + " has no timeline");
        // A reference into the context, which the shared pointer above keeps alive until the list
        // has been played and disposed.
        auto& data = *context->TimelineData;
        Directing::Timeline::TimelineSelectionFlags flags(Directing::Timeline::TimelineType::Deep);
        flags.SubBuildId = instruction.id;
        flags.TimelineName = instruction.name;
        auto list = Directing::Timeline::TimelineFactory::CreateInstructionTimeline(
            data.FirstRootSubBuild(), flags, data, nullptr, context->StepCameraProcessor.get(), false, "", skipMedia);
        // The developer command plays on a virtual clock: transitions take their time in frames.
        Engine::PlayerLoop::Reset(true);
        // The first installation served the load; this one follows the reset of the loop and must
        // come before the player is created.
        Engine::InstallSceneSystems();
        {
            // The enclosing block ends the player's life before list->Dispose() runs, so the
            // player never outlives the list's contents.
            Directing::Player::StepPlayer player(context, list);
            if (!player.Start())
                throw std::runtime_error("the play list of " + instruction.id + " is empty");
            // A rejected script is remembered rather than passed to the outer handler: the header
            // line and the transcript the player holds are still printed, and only then the error,
            // with status 1.
            std::string failure;
            try
            {
                player.RunScript(script);
            }
            catch (const std::invalid_argument& e)
            {
                failure = e.what();
            }
            std::printf("product %s, sub-model %s, instruction %s, %d steps\n", product.c_str(), subModelId.c_str(),
                        instruction.id.c_str(), list->StepCount());
            std::printf("%s", player.TranscriptText().c_str());
            if (!failure.empty())
            {
                std::fprintf(stderr, "zorv-tool play: %s\n", failure.c_str());
                status = 1;
            }
        }
        list->Dispose();
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "zorv-tool play: %s\n", e.what());
        status = 1;
    }
    // Reached after success and after a caught failure. The request operator goes before the
    // composition, and the transport, a local of this function, is still alive for both.
    VEXO::ModelSDK::RequestOperator::DestroyInstance();
    Tavro::CompositionRoot::Reset();
    return status;
}

}  // namespace

ZORV_TOOL_COMMAND("play", "play a sub-model's step changes headless and print the transitions selected", Play,
                  [](std::FILE* to) { Usage(to); });
