// zorv-tool render: draws the bricks of one sub-model up to a step into a PNG with the render
// pipeline on the GL backend (EGL surfaceless; llvmpipe without a GPU).
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Command.h"
#include "engine/scene/GameObject.h"  // before the instruction headers (see SceneBrick.h)
#include "engine/render/GlDevice.h"
#include "engine/scene/device/Screen.h"
#include "engine/web/WebRequestTransport.h"
#include "host/CompositionRoot.h"
#include "modelsdk/Logging/LogManager.h"
#include "platform/directing/Timeline/TimelineBuilder.h"
#include "platform/loading/Quality/QualityManager.h"
#include "tools/Render/StepRender.h"
#include "tools/Render/VisualizerRender.h"
#include "tools/Timeline/ProductTimelines.h"
#include "engine/core/Debug.h"
#include "engine/scene/Resources.h"
#include "engine/scene/systems/SceneSystems.h"

namespace
{
namespace fs = std::filesystem;

// Returns the exit code as well as printing, so a bad command line can end in a plain "return
// Usage();" with code 2. Failures after the options have been read return 1 instead. The stream
// defaults to stderr; the command's registration at the end passes its own.
int Usage(std::FILE* to = stderr)
{
    std::fprintf(
        to,
        "usage: zorv-tool render --product N --sub-model ID [--content DIR] [--resources DIR] [--step K] "
        "[--size WxH] [--tier Low|Medium|High|Ultra] [--device FILE.json] [--visualizer] [--free-camera] "
        "--out FILE.png\n"
        "  the camera is the step's camera of the timeline; --free-camera frames the bricks from a\n"
        "  three-quarter view instead\n"
        "  --tier, --device: draw with the main scene camera at that quality tier or on that device "
        "profile,\n"
        "  so each effect pass shows behind its gate; on a profile the tier is the one the product picks\n"
        "  for it once loaded (unless --tier is given), and a device it does not support is refused\n"
        "  --visualizer: show the step through the step visualizer: FILE-before.png (the earlier steps),\n"
        "  FILE-fade.png (the step's bricks half faded in) and FILE.png, drawn as the step view draws\n"
        "  them (always with the main scene camera)\n"
        "  --step K counts the timeline's steps (each copy of a repeated sub-build is a step); with\n"
        "  --free-camera or --visualizer it counts the model's building steps (a repeated sub-build once)\n");
    return 2;
}

// The match is exact, case included: "High" gives SrpGraphicsTier::High, while "high" or "" gives
// nullopt. Render turns nullopt into an error that lists the accepted words, so a misspelt tier
// does not fall back to some default.
std::optional<ZORVPlatform::Rendering::SrpGraphicsTier> ParseTier(const std::string& text)
{
    using ZORVPlatform::Rendering::SrpGraphicsTier;
    const std::pair<const char*, SrpGraphicsTier> tiers[] = {
        {"Low", SrpGraphicsTier::Low}, {"Medium", SrpGraphicsTier::Medium}, {"High", SrpGraphicsTier::High}, {"Ultra", SrpGraphicsTier::Ultra}};
    for (const auto& [name, tier] : tiers)
        if (text == name)
            return tier;
    return std::nullopt;
}

// Ends the summary line: the tier drawn at when the main scene camera drew.
void PrintTier(const ZORVPlatform::Tools::StepRenderOptions& options)
{
    // The tier is read from the quality manager rather than from the options, so it is right
    // whether --tier set it or the device was graded. That makes this call valid only after the
    // render has settled the tier. The newline is printed in both cases, because the summary lines
    // before it end without one.
    if (options.mainCamera)
        std::printf(", tier %s",
                    ZORVPlatform::Rendering::ToFriendlyString(
                        ZORVPlatform::Rendering::QualityManager::MakeInstance().TargetQualityTier()));
    std::printf("\n");
}

// Reads the options, checks them, composes the host and then takes one of three paths: the step
// visualizer, the free camera or the timeline's own step. Everything that can be refused cheaply
// is refused before the GL device is created. Exceptions are left to RunRender, apart from those
// of the device profile.
int Render(const std::vector<std::string>& a)
{
    ZORVPlatform::Tools::StepRenderOptions options;
    std::string content, resources, step, size, out, tierText, device;
    bool visualizer = false;
    bool freeCamera = false;
    bool stepGiven = false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        // Takes the word after the option and moves i onto it, so the loop's own ++i goes on to
        // the next option: for "--product 10 --step 3", i goes 0, 1, then 2. When it fails, i
        // stays where it is, no later comparison matches the same word, and the loop ends in
        // Usage.
        auto value = [&](std::string& target)
        {
            // An empty value is none given: an empty --content read the sample content instead.
            if (i + 1 >= a.size() || a[i + 1].empty())
                return false;
            target = a[++i];
            return true;
        };
        // The single = in (stepGiven = true) is meant: it runs only after value() has stored a
        // step, and its result is true, so the condition still holds. The step stays text here and
        // is turned into a number after the loop, where a bad one can be reported by name. An
        // option given twice keeps its last value.
        if ((a[i] == "--product" && value(options.product)) ||
            (a[i] == "--sub-model" && value(options.subModel)) || (a[i] == "--content" && value(content)) ||
            (a[i] == "--resources" && value(resources)) ||
            (a[i] == "--step" && value(step) && (stepGiven = true)) || (a[i] == "--size" && value(size)) ||
            (a[i] == "--out" && value(out)) || (a[i] == "--tier" && value(tierText)) ||
            (a[i] == "--device" && value(device)))
            continue;
        if (a[i] == "--visualizer")
        {
            visualizer = true;
            continue;
        }
        if (a[i] == "--free-camera")
        {
            freeCamera = true;
            continue;
        }
        return Usage();
    }
    if (!ZorvTool::NamesArePlain("render", options.product, options.subModel))
        return Usage();
    // --out has no default, so leaving it out ends in the usage text before anything is loaded.
    if (!ZorvTool::IsPlainName(options.product) || !ZorvTool::IsPlainName(options.subModel) || out.empty())
        return Usage();
    // Without --size this is skipped and the width and height that StepRenderOptions starts with
    // stay in force.
    if (!size.empty() && !ZorvTool::ParseSize(size, options.width, options.height))
    {
        ZorvTool::TellBadValue("render", "--size", size, ZorvTool::SizeValues);
        return Usage();
    }
    // A step from 1 up (the last one when none is given); "-3" or "2abc" is no step.
    if (stepGiven && !ZorvTool::ParseCount(step, options.step, 1, std::numeric_limits<int>::max()))
    {
        ZorvTool::TellBadValue("render", "--step", step, ZorvTool::StepValues);
        return Usage();
    }
    // Stays empty when --tier is not given, which the code below tells apart from every real tier:
    // only a set value overrides the quality manager.
    std::optional<ZORVPlatform::Rendering::SrpGraphicsTier> tier;
    if (!tierText.empty())
    {
        tier = ParseTier(tierText);
        if (!tier)
        {
            ZorvTool::TellBadValue("render", "--tier", tierText, "Low, Medium, High or Ultra");
            return Usage();
        }
    }
    // A folder or a missing path is refused here, before the GL device is made; the profile itself
    // is read further down, just ahead of the composition.
    if (!device.empty() && !fs::is_regular_file(device))
    {
        std::fprintf(stderr, "zorv-tool render: no device profile %s\n", device.c_str());
        return 1;
    }
    // Either option alone turns the main scene camera on. With --device only, mainCamera and
    // evaluateDeviceTier are both true; with --tier only, or with both options, mainCamera is true
    // and evaluateDeviceTier false; with neither, both are false.
    options.mainCamera = tier.has_value() || !device.empty();
    // On a device profile the product picks the tier itself once its product is loaded (each
    // render path below grades the device at that point); --tier sets it instead.
    options.evaluateDeviceTier = !device.empty() && !tier;
    options.content = content.empty() ? fs::path(ZORV_SOURCE_DIR) / "samples/content" : fs::path(content);
    options.resources = resources.empty() ? fs::path(ZORV_SOURCE_DIR) / "resources" : fs::path(resources);
    options.out = out;

    std::string reason;
    auto glDevice = Engine::GlDevice::Create(&reason);
    if (!glDevice)
    {
        std::fprintf(stderr, "zorv-tool render: no GL device: %s\n", reason.c_str());
        return 1;
    }
    VEXO::ModelSDK::Logging::LoggingConfiguration quiet;
    VEXO::ModelSDK::Logging::LogManager::SetConfiguration(quiet);
    // The device's facts first: the quality manager grades the device when it is made.
    if (!device.empty())
    {
        // Caught here rather than in RunRender so that the message can name the profile file.
        try
        {
            Engine::SystemInfo::LoadProfile(device);
        }
        catch (const std::exception& e)
        {
            std::fprintf(stderr, "zorv-tool render: device profile %s: %s\n", device.c_str(), e.what());
            return 1;
        }
    }
    // The composition gets this transport by address and the render paths below use the same
    // object, so it is a local of the whole function and not of one branch.
    Engine::WebRequestTransport transport;
    Tavro::CompositionOptions composition;
    composition.content = options.content.string();
    composition.transport = &transport;
    composition.requestOperatorOnFrameLoop = false;
    composition.dataDiskCache = false;
    composition.launcher = false;
    Tavro::CompositionRoot::Compose(composition);
    // Set after the composition and ahead of all three render paths, so each of them starts with
    // the tier that was asked for.
    if (tier)
        ZORVPlatform::Rendering::QualityManager::MakeInstance().SetTargetQualityTier(*tier);
    // This path returns on its own, before freeCamera is looked at: when both --visualizer and
    // --free-camera are given, the visualizer is what runs.
    if (visualizer)
    {
        const auto shown = ZORVPlatform::Tools::RenderStepThroughVisualizer(options, transport,
                                                                           std::make_shared<Engine::GlBackend>(glDevice));
        if (!shown.error.empty())
        {
            std::fprintf(stderr, "zorv-tool render: %s\n", shown.error.c_str());
            return 1;
        }
        std::printf("step %d of %d through the step visualizer: %d earlier bricks, %d new; %s, %s, %s",
                    shown.step, shown.steps, shown.bricksBefore, shown.bricksAdded,
                    shown.before.string().c_str(), shown.fade.string().c_str(), shown.after.string().c_str());
        PrintTier(options);
        return 0;
    }
    // Without --free-camera the picture shows the timeline's own bricks of the step (its main
    // view's active bricks) from the step's camera, computed for this picture's size (the first
    // instruction's steps, as the render counts them).
    ZORVPlatform::Tools::StepRenderResult result;
    auto backend = std::make_shared<Engine::GlBackend>(glDevice);
    if (freeCamera)
    {
        // No step camera is set on this path, and RenderStep gets the transport because, unlike
        // the timeline path below, nothing has been loaded for it yet.
        result = ZORVPlatform::Tools::RenderStep(options, transport, backend);
    }
    else
    {
        // The quality manager weighs the render targets of the screen it is made on: made here, on
        // the device's own screen, before the screen takes the picture's size.
        if (options.evaluateDeviceTier)
            ZORVPlatform::Rendering::QualityManager::MakeInstance();
        Engine::Screen::SetResolution(options.width, options.height);
        Engine::InstallSceneSystems();
        Engine::Resources::AddSearchPath(options.resources);
        // Console output is off only while the timelines are built; the tier check and the drawing
        // run with it on again.
        Engine::Debug::SetConsoleOutput(false);
        ZORVPlatform::Tools::ProductTimelines timelines(transport, options.product, options.subModel, Engine::Vector4{});
        Engine::Debug::SetConsoleOutput(true);
        // The grading waits until the timelines exist, because the product has to be loaded first.
        // An empty string means the device is supported; any other text is the reason for refusing
        // it, and no picture is drawn.
        if (options.evaluateDeviceTier)
        {
            const std::string unsupported = ZORVPlatform::Tools::EvaluateDeviceQualityTier();
            if (!unsupported.empty())
            {
                std::fprintf(stderr, "zorv-tool render: %s\n", unsupported.c_str());
                return 1;
            }
        }
        // instruction and data are references to what timelines holds, so timelines has to stay
        // alive until RenderTimelineStep has returned.
        const auto& instruction = timelines.Instructions().front();
        auto& data = *instruction.context->GetTimelineData();
        const int count = static_cast<int>(data.Steps.size());
        // Without --step the last step is drawn: an instruction without steps has none.
        if (count == 0)
        {
            std::fprintf(stderr, "zorv-tool render: instruction %s (%s) has no step\n",
                         instruction.name.c_str(), instruction.id.c_str());
            return 1;
        }
        // Only the upper bound needs a check here, since a --step below 1 was refused with the
        // options.
        if (options.step > count)
        {
            std::fprintf(stderr, "zorv-tool render: step %d of %d\n", options.step, count);
            return 1;
        }
        // Turns the step counted from 1 into an index from 0, with 0 or less standing for the last
        // step. With 12 steps, --step 1 gives index 0, --step 12 gives index 11, no --step also
        // gives index 11, and --step 13 was refused above.
        const int index = options.step <= 0 ? count - 1 : options.step - 1;
        const auto& step = *data.Steps[static_cast<std::size_t>(index)];
        // The pose is filled by position, so the order of these values has to match the members of
        // CameraPose. A view without camera data leaves stepCamera as it was, and the summary line
        // then reports "framing camera" when it is still unset.
        if (const auto& camera = step.MainView->CameraData)
            options.stepCamera = ZORVPlatform::Tools::StepRenderOptions::CameraPose{
                camera->position,     camera->rotation,         camera->fov,
                camera->orthographic, camera->orthographicSize, camera->FarClipPlane()};
        // These counts are filled in here and handed to RenderTimelineStep along with the result,
        // since they come from the timeline. bricksBuilt is the size of the timeline's whole brick
        // list, not of this step, so the summary can read "40 of 96 bricks". The step is turned
        // back to counting from 1.
        result.steps = count;
        result.step = index + 1;
        result.bricksBuilt = static_cast<int>(data.SceneBricksList.size());
        Engine::GameObject* root = data.BricksRoot.Get();
        if (!root)
        {
            std::fprintf(stderr, "zorv-tool render: the timeline has no bricks\n");
            return 1;
        }
        // The other instructions' timelines are not in this picture.
        for (const auto& other : timelines.Instructions())
        {
            // A timeline without bricks has a null root and is skipped. The comparison with root
            // keeps the drawn instruction's own bricks active, as the loop passes over that
            // instruction too.
            Engine::GameObject* otherRoot = other.context->GetTimelineData()->BricksRoot.Get();
            if (otherRoot && otherRoot != root)
                otherRoot->SetActive(false);
        }
        // The step's exploded view with its arrows and its function arrows, as the step view shows them.
        auto* context =
            dynamic_cast<ZORVPlatform::Loaders::SubBuildLoader::TimelineBuilding::TimelineContext*>(
                instruction.context.get());
        if (const auto& explosions = context ? context->ExplosionsManager : nullptr)
        {
            // The view's explosions are set first and then applied, which has to be done before
            // the drawing below for the picture to show them.
            explosions->SetExplosions(*step.MainView);
            explosions->ApplyExplosions(ZORVPlatform::DataModels::ExplosionMask::All);
            explosions->SetArrowsVisibility(true);
        }
        if (const auto& functionArrows = context ? context->FunctionArrowsManager : nullptr; functionArrows && step.MainView->FunctionArrows())
        {
            // Kept in a local because CreateFunctionArrows takes the address of the list; a view
            // without function arrows does not get this far.
            const auto arrows = step.MainView->FunctionArrows()->GetAllArrows();
            functionArrows->CreateFunctionArrows(&arrows);
        }
        result = ZORVPlatform::Tools::RenderTimelineStep(options, step.MainView->ActiveBricks(), *root, backend, result);
    }
    // Shared by the free-camera and timeline paths, which both report a failed render through
    // result.error. The visualizer path has checked its own result above.
    if (!result.error.empty())
    {
        std::fprintf(stderr, "zorv-tool render: %s\n", result.error.c_str());
        return 1;
    }
    // Prints for example "out.png: step 3 of 12, 40 of 96 bricks, 800x600 (llvmpipe), step
    // camera", and PrintTier then adds the tier, if there is one, and the newline.
    std::printf("%s: step %d of %d, %d of %d bricks, %dx%d (%s), %s", out.c_str(), result.step, result.steps,
                result.bricksShown, result.bricksBuilt, options.width, options.height, glDevice->renderer().c_str(),
                options.stepCamera ? "step camera" : "framing camera");
    PrintTier(options);
    return 0;
}

// Turns a std::exception from loading or drawing into one line on stderr and exit code 1, so a
// failed render ends like the errors that Render reports itself.
int RunRender(const std::vector<std::string>& a)
{
    try
    {
        return Render(a);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "zorv-tool render: %s\n", e.what());
        return 1;
    }
}

}  // namespace

// The lambda passes on the stream it is given and drops the exit code that Usage returns, which
// matters only for a bad command line.
ZORV_TOOL_COMMAND("render", "render a sub-model's bricks up to a step into a PNG", RunRender,
                  [](std::FILE* to) { Usage(to); });
