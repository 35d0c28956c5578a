#include "engine/scene/GameObject.h"  // before the instruction headers (see SceneBrick.h)

#include "tools/Render/VisualizerRender.h"

#include <set>
#include <system_error>

#include "engine/core/PlayerLoop.h"
#include "engine/render/Light.h"
#include "engine/render/ReadBack.h"
#include "engine/render/RenderPipeline.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Transform.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/scene/systems/SceneSystems.h"
#include "instructions/BuildingExperienceFactory.h"
#include "instructions/Queries/StepQueries.h"
#include "modelsdk/Model/SceneBuildRun.h"
#include "modelsdk/Rendering/BoundsUtils.h"
#include "modelsdk/Rendering/Pipeline/VexoRenderPipeline.h"
#include "modelsdk/Rendering/Pipeline/VexoRenderPipelineAsset.h"
#include "platform/agents-framework/PAC/Refresh/HighRefreshRateManager.h"
#include "platform/agents/StepVisualizer/StepVisualizerControl.h"
#include "platform/agents/StepVisualizer/StepVisualizerPresentation.h"
#include "platform/directing/Rendering/PlatformMainCamera.h"

namespace ZORVPlatform::Tools
{

namespace
{
namespace fs = std::filesystem;
using namespace VEXO::ModelSDK;
using Agents::StepVisualizer::StepVisualizerControl;
using Agents::StepVisualizer::StepVisualizerPresentation;

fs::path WithSuffix(const fs::path& out, const std::string& suffix)
{
    fs::path p = out;
    p.replace_filename(out.stem().string() + suffix + out.extension().string());
    return p;
}

}  // namespace

VisualizerRenderResult RenderStepThroughVisualizer(const StepRenderOptions& options, Engine::WebRequestTransport& transport,
                                                   std::shared_ptr<Engine::IRenderBackend> backend)
{
    VisualizerRenderResult result;
    const fs::path modelFile = options.content / "products" / options.product / "models" / (options.subModel + ".kordl");
    if (!fs::is_regular_file(modelFile))
    {
        result.error = "no model " + options.subModel + " of product " + options.product + " in " + options.content.string();
        return result;
    }
    std::pair<std::int32_t, std::int32_t> version{0, 0};
    std::unique_ptr<VEXO::QUIBLib::BuildingExperience> experience;
    try
    {
        const std::string text = VEXO::QUIBLib::BuildingExperienceFactory::ReadFile(modelFile.string());
        experience = VEXO::QUIBLib::BuildingExperienceFactory::Create(text, version, {});
    }
    catch (const std::exception& e)
    {
        // The reader's message names neither the file nor the model: say which file it read.
        result.error = modelFile.string() + ": " + e.what();
        return result;
    }
    if (experience == nullptr || experience->BuildingInstructions.empty() ||
        experience->BuildingInstructions.front()->RootSubBuild == nullptr)
    {
        result.error = "the model has no building instruction";
        return result;
    }
    const auto steps = SubBuildExtensions::GetSubBuildSteps(experience->BuildingInstructions.front()->RootSubBuild);
    result.steps = static_cast<int>(steps.size());
    if (steps.empty())
    {
        result.error = "the building instruction has no step";
        return result;
    }
    if (options.step > result.steps)
    {
        result.error = "step " + std::to_string(options.step) + " of " + std::to_string(result.steps) +
                       " building steps of the model";
        return result;
    }
    result.step = options.step <= 0 ? result.steps : options.step;
    std::set<std::string> earlier, added;
    for (int i = 0; i < result.step; ++i)
    {
        const VEXO::QUIBLib::Step& step = *steps[static_cast<std::size_t>(i)];
        result.error = StepBricksError(step);
        if (!result.error.empty())
            return result;
        for (const VEXO::QUIBLib::Brick* brick : VEXO::QUIBLib::StepExtensions::GetBricks(step))
            (i + 1 < result.step ? earlier : added).insert(BrickIdOf(*brick));
    }
    // The bricks of a visibility range (hidden or taken out) are left out of the steps it covers,
    // as the timeline disables them there: from its start step up to, not including, its end step
    // (to the last step without one). A range without a start step is never placed.
    const int shownIndex = steps[static_cast<std::size_t>(result.step - 1)]->ChronologicalIndex;
    for (const VEXO::QUIBLib::VisibilityRange* range :
         experience->BuildingInstructions.front()->VisibilityRanges)
    {
        if (range == nullptr || range->StartStep == nullptr ||
            range->StartStep->ChronologicalIndex > shownIndex ||
            (range->EndStep != nullptr && range->EndStep->ChronologicalIndex <= shownIndex))
            continue;
        for (const VEXO::QUIBLib::Brick* brick : range->Bricks)
            if (brick != nullptr)
                earlier.erase(BrickIdOf(*brick));
    }

    Model::SceneBuildRun run(options.content, options.resources, transport);
    Model::SceneBuildResult built = run.Build(modelFile, options.product, options.subModel);
    if (!built.error.empty())
    {
        result.error = built.error;
        return result;
    }
    std::vector<Model::SceneBrick*> all, before, fresh;
    // A brick of the steps shown that was not built (its download failed) would be missing from
    // the pictures: none is drawn.
    int unbuilt = 0;
    for (std::size_t i = 0; i < built.bricks.size(); ++i)
    {
        Model::SceneBrick* brick = built.sceneBricks[i];
        const std::string id = built.bricks[i] != nullptr ? BrickIdOf(*built.bricks[i]) : std::string();
        if (brick == nullptr)
        {
            unbuilt += built.bricks[i] != nullptr && (added.count(id) != 0 || earlier.count(id) != 0) ? 1 : 0;
            continue;
        }
        all.push_back(brick);
        if (added.count(id) != 0)
        {
            fresh.push_back(brick);
        }
        else if (earlier.count(id) != 0)
        {
            before.push_back(brick);
        }
    }
    result.bricksBefore = static_cast<int>(before.size());
    result.bricksAdded = static_cast<int>(fresh.size());
    result.error = UnbuiltBricksError(built, unbuilt, result.bricksBefore + result.bricksAdded + unbuilt,
                                      "the first " + std::to_string(result.step) + " steps");
    if (!result.error.empty())
    {
        return result;
    }
    if (fresh.empty())
    {
        result.error = "no brick of step " + std::to_string(result.step) + " could be built";
        return result;
    }
    if (options.evaluateDeviceTier)
    {
        result.error = EvaluateDeviceQualityTier();
        if (!result.error.empty())
            return result;
    }

    Engine::InstallSceneSystems();
    Engine::Screen::SetResolution(options.width, options.height);
    auto asset = Engine::Resources::LoadDataAsset<VexoRenderPipelineAsset>(VexoRenderPipelineAsset::ResourceName);
    if (asset == nullptr)
    {
        result.error = std::string("no pipeline asset \"") + VexoRenderPipelineAsset::ResourceName + "\"";
        return result;
    }
    Engine::RenderPipelineManager::SetBackend(backend);
    std::shared_ptr<VexoRenderPipeline> pipeline(asset->CreatePipeline().release());
    Engine::RenderPipelineManager::SetCurrentPipeline(pipeline);
    auto* sun = Engine::GameObject::Create("Sun");
    auto* light = sun->AddComponent<Engine::Light>();
    light->type = Engine::LightType::Directional;
    sun->transform()->SetRotation(Engine::Quaternion::Euler(50.0f, -30.0f, 0.0f));

    // The agent, made from its template as the agent factory makes it.
    auto* root = Engine::GameObject::CreateUI("StepVisualizer");
    Agents::StepVisualizer::BuildStepVisualizerPresentation(*root);
    auto* view = root->GetComponent<StepVisualizerPresentation>();
    view->SetHighRefreshRateManager(std::make_shared<HighRefreshRateManager>());
    Engine::Camera* camera = view->_camera;
    camera->clearFlags = Engine::CameraClearFlags::SolidColor;
    camera->backgroundColor = {0.93f, 0.93f, 0.95f, 1.0f};
    camera->fieldOfView = 30.0f;
    camera->SetAspect(static_cast<float>(options.width) / static_cast<float>(options.height));
    // The camera keeps the kind the template gives it, as in the step view: the depth-peeling main
    // scene camera, whose ghosting passes draw the bricks of a fade.
    // The tool is the top of the agent tree: what the visualizer raises ends at it (no parent).
    auto control = PAC::MakeControl<StepVisualizerControl>(
        view, std::make_unique<Agents::StepVisualizer::StepVisualizerAbstraction>(nullptr), nullptr, nullptr,
        ScreenRefreshRate::Full);
    // A step camera framing the whole model from the front left, above.
    control->ShowBricks(all, 0.0f, nullptr);
    const Engine::Bounds bounds = CameraUtils::GetBounds(*built.root);
    camera->transform()->SetPosition(bounds.center + Engine::Vector3(1.0f, 0.8f, -1.0f));
    ZoomFitPicture(*camera, *built.root, 0.05f,
                   static_cast<float>(options.width) / static_cast<float>(options.height));
    auto data = std::make_shared<Directing::Timeline::StepCameraData>();
    data->position = camera->transform()->position();
    data->rotation = camera->transform()->rotation();
    data->target = bounds.center;
    data->rotationPoint = bounds.center;
    data->fov = camera->fieldOfView;
    data->focusPointDistance = Engine::Vector3::Distance(data->position, data->target);
    data->maxZoomOutDistance = data->focusPointDistance * 1.5f;
    data->emt = Engine::Matrix4x4::identity;
    // The camera data is taken while every brick is shown; then the view hides them all.
    control->Setup(all);
    control->HideBricks(0.0f, nullptr);

    control->MoveCamera(data, 0.0f, nullptr);

    const auto frame = [](int n)
    {
        for (int i = 0; i < n; ++i)
        {
            Engine::PlayerLoop::Instance().Tick(1.0f / 30.0f);
        }
    };
    // A frame whose drawing logs an error is not the scene: it is not written, nor are the
    // pictures after it, and the ones before it are taken back.
    std::vector<fs::path> written;
    // The frames ticked before a picture draw too (the engine's frame renders).
    const auto draw = [&](int frames, const fs::path& path) -> bool
    {
        if (!result.error.empty())
            return false;
        const std::string drawError = FirstDrawError(
            [&]
            {
                frame(frames);
                Engine::RenderPipelineManager::RenderFrame();
            });
        if (!drawError.empty())
        {
            result.error = "drawing the frame failed: " + drawError;
            return false;
        }
        auto picture = Engine::ReadBackbuffer(*backend);
        if (picture == nullptr)
        {
            result.error = "the " + std::string(backend->name()) + " backend keeps no picture";
            return false;
        }
        if (!Engine::WritePng(*picture, path.string()))
        {
            result.error = "could not write " + path.string();
            return false;
        }
        written.push_back(path);
        return true;
    };
    control->ShowBricks(before, 0.0f, nullptr);
    result.before = WithSuffix(options.out, "-before");
    result.fade = WithSuffix(options.out, "-fade");
    result.after = options.out;
    draw(2, result.before);
    control->ShowBricks(fresh, 1.0f, nullptr);
    draw(15, result.fade);
    draw(20, result.after);
    if (!result.error.empty())
    {
        std::error_code ignored;
        for (const auto& path : written)
            fs::remove(path, ignored);
    }
    control->Dispose();
    control.reset();
    Engine::RenderPipelineManager::SetCurrentPipeline(nullptr);
    pipeline.reset();
    Engine::DestroyImmediate(sun);
    return result;
}

}  // namespace ZORVPlatform::Tools
