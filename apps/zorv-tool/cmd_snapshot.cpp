// zorv-tool snapshot: the snapshot service's picture of one brick, or of one step's bricks, of a
// sub-model's timeline, rendered with the pipeline on the GL backend (EGL surfaceless; llvmpipe
// without a GPU) and written as a PNG where the caller asks.
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "Command.h"
#include "engine/core/Debug.h"
#include "engine/io/File.h"
#include "engine/render/GlDevice.h"
#include "engine/render/Light.h"
#include "engine/render/RenderPipeline.h"
#include "engine/scene/GameObject.h"  // before the instruction headers (see SceneBrick.h)
#include "engine/scene/Resources.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/scene/systems/SceneSystems.h"
#include "engine/web/WebRequestTransport.h"
#include "host/CompositionRoot.h"
#include "modelsdk/Assets/RequestOperatorAsync.h"
#include "modelsdk/Logging/LogManager.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"
#include "modelsdk/Rendering/Pipeline/VexoRenderPipeline.h"
#include "modelsdk/Rendering/Pipeline/VexoRenderPipelineAsset.h"
#include "platform/agents-framework/Utils/TextureUtils.h"
#include "platform/directing/Snapshotting/ImageService.h"
#include "platform/directing/Timeline/TimelineBuilder.h"
#include "platform/loading/Product/SkuLoader.h"
#include "tools/Render/StepRender.h"
#include "tools/Timeline/ProductTimelines.h"

namespace
{
namespace fs = std::filesystem;

// Draws one picture off screen and leaves it as a PNG. RunSnapshot is the registered entry and
// turns exceptions into a message and status 1; Snapshot does the work in a fixed order: check the
// words, create the GL device, compose the host, build the timeline, set up pipeline and camera,
// draw, write. Nothing is loaded until the arguments have passed. Usage returns 2, so a parse
// error can end with `return Usage()`, while the help path prints the same text to the stream it
// is given and drops the number.
int Usage(std::FILE* to = stderr)
{
    std::fprintf(
        to,
        "usage: zorv-tool snapshot --product N --sub-model ID (--brick REF | --step K) --out FILE.png\n"
        "       [--size WxH] [--content DIR] [--resources DIR]\n"
        "  --brick REF: one brick of the timeline (its scene object name, e.g. 3001-2, or the model brick's\n"
        "  persistent id) at the canonical angle; --step K: the bricks of the K-th step (1-based) from its\n"
        "  view's camera, framed by their box. The default size is 512x512.\n");
    return 2;
}

// Returns 0 once the PNG is written, 1 when the device, the load, the lookup or the drawing fails,
// and 2 for bad arguments. Exceptions from the load pass through to RunSnapshot.
int Snapshot(const std::vector<std::string>& a)
{
    std::string product, subModel, brickRef, stepText, size, out, content, resources;
    for (size_t i = 0; i < a.size(); ++i)
    {
        // Takes the word after the flag and moves i onto it, so the loop's ++i then steps past
        // both. A flag at the end of the line or one with an empty value yields false, no other
        // flag matches, and the loop falls through to Usage().
        auto value = [&](std::string& target)
        {
            if (i + 1 >= a.size())
                return false;
            target = a[++i];
            return !target.empty();
        };
        if ((a[i] == "--product" && value(product)) || (a[i] == "--sub-model" && value(subModel)) ||
            (a[i] == "--brick" && value(brickRef)) || (a[i] == "--step" && value(stepText)) ||
            (a[i] == "--size" && value(size)) || (a[i] == "--out" && value(out)) ||
            (a[i] == "--content" && value(content)) || (a[i] == "--resources" && value(resources)))
            continue;
        return Usage();
    }
    if (!ZorvTool::NamesArePlain("snapshot", product, subModel))
        return Usage();
    // The two emptiness tests are equal when both --brick and --step are given or when neither is,
    // so this demands exactly one of them.
    if (!ZorvTool::IsPlainName(product) || !ZorvTool::IsPlainName(subModel) || out.empty() ||
        brickRef.empty() == stepText.empty())
        return Usage();
    int width = 512, height = 512;
    if (!size.empty() && !ZorvTool::ParseSize(size, width, height))
    {
        ZorvTool::TellBadValue("snapshot", "--size", size, ZorvTool::SizeValues);
        return Usage();
    }
    // Only the lower bound can be checked here: how many steps there are is known after the
    // timeline is built, where the number is compared with data.Steps. Zero stays for the --brick
    // case, which does not read it.
    int stepNumber = 0;
    if (!stepText.empty() && !ZorvTool::ParseCount(stepText, stepNumber, 1, std::numeric_limits<int>::max()))
    {
        ZorvTool::TellBadValue("snapshot", "--step", stepText, ZorvTool::StepValues);
        return Usage();
    }
    // Without the options both folders come from the source tree the tool was built from, so the
    // defaults do not depend on the working directory.
    const fs::path contentDir = content.empty() ? fs::path(ZORV_SOURCE_DIR) / "samples/content" : fs::path(content);
    const fs::path resourceDir = resources.empty() ? fs::path(ZORV_SOURCE_DIR) / "resources" : fs::path(resources);

    std::string reason;
    // The device comes before the composition and the load, so a machine without GL ends here with
    // status 1 and has fetched nothing.
    auto glDevice = Engine::GlDevice::Create(&reason);
    if (!glDevice)
    {
        std::fprintf(stderr, "zorv-tool snapshot: no GL device: %s\n", reason.c_str());
        return 1;
    }
    VEXO::ModelSDK::Logging::LoggingConfiguration quiet;
    VEXO::ModelSDK::Logging::LogManager::SetConfiguration(quiet);
    // The composition keeps a pointer to this local and ProductTimelines loads through it as well,
    // so it is declared ahead of both.
    Engine::WebRequestTransport transport;
    Tavro::CompositionOptions composition;
    composition.content = contentDir.string();
    composition.transport = &transport;
    composition.requestOperatorOnFrameLoop = false;
    composition.dataDiskCache = false;
    composition.launcher = false;
    Tavro::CompositionRoot::Compose(composition);
    Engine::Screen::SetResolution(width, height);
    Engine::InstallSceneSystems();
    Engine::Resources::AddSearchPath(resourceDir);

    // Console output is off for the load and the timeline build only; it is on again before
    // anything is drawn.
    Engine::Debug::SetConsoleOutput(false);
    ZORVPlatform::Tools::ProductTimelines timelines(transport, product, subModel, Engine::Vector4{});
    Engine::Debug::SetConsoleOutput(true);
    // Only the sub-model's first building instruction is pictured: --brick searches its bricks and
    // --step counts its steps. Both references point into what timelines holds, so timelines has
    // to live until the picture is drawn.
    const auto& instruction = timelines.Instructions().front();
    auto& data = *instruction.context->GetTimelineData();

    // The pipeline, a sun, and the step camera the service renders through.
    auto asset = Engine::Resources::LoadDataAsset<VEXO::ModelSDK::VexoRenderPipelineAsset>(
        VEXO::ModelSDK::VexoRenderPipelineAsset::ResourceName);
    if (asset == nullptr)
    {
        std::fprintf(stderr, "zorv-tool snapshot: no pipeline asset in %s\n", resourceDir.string().c_str());
        return 1;
    }
    Engine::RenderPipelineManager::SetBackend(std::make_shared<Engine::GlBackend>(glDevice));
    // release() gives up the pointer CreatePipeline returned, which leaves the shared_ptr as the
    // pipeline's one owner and deleter.
    std::shared_ptr<VEXO::ModelSDK::VexoRenderPipeline> pipeline(asset->CreatePipeline().release());
    Engine::RenderPipelineManager::SetCurrentPipeline(pipeline);
    auto* sun = Engine::GameObject::Create("Sun");
    auto* light = sun->AddComponent<Engine::Light>();
    light->type = Engine::LightType::Directional;
    // A directional light has a direction and no place, so the rotation is all that is set.
    sun->transform()->SetRotation(Engine::Quaternion::Euler(50.0f, -30.0f, 0.0f));
    auto* cameraObject = Engine::GameObject::Create("StepCamera");
    auto* camera = cameraObject->AddComponent<Engine::Camera>();
    camera->clearFlags = Engine::CameraClearFlags::SolidColor;
    camera->backgroundColor = {0.93f, 0.93f, 0.95f, 1.0f};
    auto* host = cameraObject->AddComponent<VEXO::ModelSDK::KRPCamera>();
    host->CameraType = VEXO::ModelSDK::KRPCameraType::SnapshotCamera;

    // The explosions manager is a member of the builder's own context type. For a context of
    // another type the cast gives null, and the service is then made with a null manager.
    auto* built = dynamic_cast<ZORVPlatform::Loaders::SubBuildLoader::TimelineBuilding::TimelineContext*>(
        instruction.context.get());
    ZORVPlatform::Snapshotting::ImageService service(host, built != nullptr ? built->ExplosionsManager : nullptr);
    const std::pair<int, int> textureSize{width, height};

    std::shared_ptr<Engine::RenderTexture> texture;
    std::string what;
    // The pipeline logs a camera it cannot draw and goes on: a picture drawn so is not the scene.
    std::string drawError;
    if (!brickRef.empty())
    {
        VEXO::ModelSDK::Model::SceneBrick* found = nullptr;
        // The first match in list order wins, whether by scene object name or by persistent id.
        // Null entries are skipped, and a scene brick without a model brick can be found by its
        // name alone.
        for (auto* brick : data.SceneBricksList)
            if (brick != nullptr && (brick->gameObject()->name == brickRef ||
                                     (brick->Brick != nullptr && brick->Brick->PersistentId == brickRef)))
            {
                found = brick;
                break;
            }
        if (found == nullptr)
        {
            std::fprintf(stderr, "zorv-tool snapshot: no brick %s in %s's timeline (%zu bricks)\n", brickRef.c_str(),
                         subModel.c_str(), data.SceneBricksList.size());
            return 1;
        }
        // FirstDrawError's own result is the error text, so the picture comes out through the
        // captured texture.
        drawError = ZORVPlatform::Tools::FirstDrawError(
            [&] { texture = service.GetBrickSnapshot(*found, nullptr, textureSize); });
        what = "brick " + found->gameObject()->name;
    }
    else
    {
        const int count = static_cast<int>(data.Steps.size());
        if (stepNumber > count)
        {
            std::fprintf(stderr, "zorv-tool snapshot: step %d of %d\n", stepNumber, count);
            return 1;
        }
        // The check above and ParseCount's minimum of 1 keep the index in range: --step 3 reads
        // Steps[2], and with 12 steps --step 12 reads Steps[11], the last.
        const auto& step = *data.Steps[static_cast<std::size_t>(stepNumber - 1)];
        drawError = ZORVPlatform::Tools::FirstDrawError(
            [&]
            {
                texture = service.GetStepSnapshot(
                    step, nullptr,
                    ZORVPlatform::DataModels::SnapshotSettings::Default().WithTextureSize(textureSize));
            });
        // The brick count is that of the active bricks in the step's current view, or 0 for a step
        // without one; it reads like "step 3 of 12, 5 bricks".
        what = "step " + std::to_string(stepNumber) + " of " + std::to_string(count) + ", " +
               std::to_string(step.CurrentView ? step.CurrentView->ActiveBricks().size() : 0) + " bricks";
    }
    // Tested ahead of the texture, because a draw that logged an error can still hand back a
    // texture, and that one must not reach the file.
    if (!drawError.empty())
    {
        std::fprintf(stderr, "zorv-tool snapshot: drawing the picture failed: %s\n", drawError.c_str());
        return 1;
    }
    if (texture == nullptr)
    {
        std::fprintf(stderr, "zorv-tool snapshot: nothing was rendered\n");
        return 1;
    }
    // The caller's own file: written here, not through the application's folders.
    const auto picture = ZORVPlatform::Utils::TextureExtensions::ToTexture2D(*texture);
    const std::vector<uint8_t> png = picture->EncodeToPNG();
    try
    {
        Engine::File::WriteOutputFile(out, png);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "zorv-tool snapshot: %s\n", e.what());
        return 1;
    }
    // The size printed is the texture's own rather than the one asked for, so the line tells what
    // was really written.
    std::printf("%s: %s, %dx%d (%s)\n", out.c_str(), what.c_str(), texture->width(), texture->height(),
                glDevice->renderer().c_str());
    // The current pipeline is cleared while the device and the scene's locals still exist.
    // glDevice is declared before them, so its handle is released after theirs when the function
    // returns.
    Engine::RenderPipelineManager::SetCurrentPipeline(nullptr);
    return 0;
}

// Handlers are tried in order, so the load failure with its detailed description stands ahead of
// the general std::exception one. DescribeLoadFailure is given the exception through
// current_exception(), which holds it only while the handler runs.
int RunSnapshot(const std::vector<std::string>& a)
{
    try
    {
        return Snapshot(a);
    }
    catch (const VEXO::ModelSDK::RequestOperatorException&)
    {
        // A failed load: the downloads that failed, with their addresses and answers.
        std::fprintf(stderr, "zorv-tool snapshot: %s\n",
                     ZORVPlatform::DescribeLoadFailure(std::current_exception()).c_str());
        return 1;
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "zorv-tool snapshot: %s\n", e.what());
        return 1;
    }
}

}  // namespace

ZORV_TOOL_COMMAND("snapshot", "render the snapshot service's picture of a brick or a step into a PNG",
                  RunSnapshot, [](std::FILE* to) { Usage(to); });
