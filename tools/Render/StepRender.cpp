#include "engine/scene/GameObject.h"  // before the instruction headers (see SceneBrick.h)

#include "tools/Render/StepRender.h"

#include <set>

#include "engine/render/Light.h"
#include "engine/render/ReadBack.h"
#include "engine/render/RenderPipeline.h"
#include "engine/scene/Transform.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Texture2D.h"
#include "instructions/BuildingExperienceFactory.h"
#include "instructions/Queries/StepQueries.h"
#include "modelsdk/Model/SceneBuildRun.h"
#include "modelsdk/Rendering/BoundsUtils.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"
#include "modelsdk/Rendering/Pipeline/VexoRenderPipeline.h"
#include "modelsdk/Rendering/Pipeline/VexoRenderPipelineAsset.h"

namespace ZORVPlatform::Tools
{

namespace
{

namespace fs = std::filesystem;
using namespace VEXO::ModelSDK;

std::string IdOf(const VEXO::QUIBLib::Brick& brick)
{
    return brick.PersistentId.value_or("");
}

}  // namespace

StepRenderResult RenderStep(const StepRenderOptions& options, Engine::WebRequestTransport& transport,
                            std::shared_ptr<Engine::IRenderBackend> backend)
{
    StepRenderResult result;
    const fs::path modelFile = options.content / "products" / options.product / "models" / (options.subModel + ".kordl");
    if (!fs::is_regular_file(modelFile))
    {
        result.error = "no model " + options.subModel + " of product " + options.product + " in " + options.content.string();
        return result;
    }

    // The steps: the first building instruction's root sub-build, in building order.
    std::pair<std::int32_t, std::int32_t> version{0, 0};
    const std::string text = VEXO::QUIBLib::BuildingExperienceFactory::ReadFile(modelFile.string());
    auto experience = VEXO::QUIBLib::BuildingExperienceFactory::Create(text, version, {});
    if (experience == nullptr || experience->BuildingInstructions.empty() || experience->BuildingInstructions.front()->RootSubBuild == nullptr)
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
        result.error = "step " + std::to_string(options.step) + " of " + std::to_string(result.steps);
        return result;
    }
    result.step = options.step <= 0 ? result.steps : options.step;
    std::set<std::string> shown;
    for (int i = 0; i < result.step; ++i)
    {
        for (const VEXO::QUIBLib::Brick* brick : VEXO::QUIBLib::StepExtensions::GetBricks(*steps[static_cast<std::size_t>(i)]))
        {
            shown.insert(IdOf(*brick));
        }
    }

    Model::SceneBuildRun run(options.content, options.resources, transport);
    auto built = run.Build(modelFile, options.product, options.subModel);
    if (!built.error.empty())
    {
        result.error = built.error;
        return result;
    }
    for (std::size_t i = 0; i < built.bricks.size(); ++i)
    {
        Model::SceneBrick* brick = built.sceneBricks[i];
        if (brick == nullptr)
        {
            continue;
        }
        ++result.bricksBuilt;
        const bool show = shown.count(IdOf(*built.bricks[i])) != 0;
        brick->gameObject()->SetActive(show);
        result.bricksShown += show ? 1 : 0;
    }
    if (result.bricksShown == 0)
    {
        result.error = "no brick of the first " + std::to_string(result.step) + " steps could be built";
        return result;
    }

    // The pipeline, a light and a camera framing the shown bricks from a three-quarter view.
    Engine::Screen::SetResolution(options.width, options.height);
    auto asset = Engine::Resources::LoadDataAsset<VexoRenderPipelineAsset>(VexoRenderPipelineAsset::ResourceName);
    if (asset == nullptr)
    {
        result.error = std::string("no pipeline asset \"") + VexoRenderPipelineAsset::ResourceName + "\" in " + options.resources.string();
        return result;
    }
    Engine::RenderPipelineManager::SetBackend(backend);
    std::shared_ptr<VexoRenderPipeline> pipeline(asset->CreatePipeline().release());
    Engine::RenderPipelineManager::SetCurrentPipeline(pipeline);

    auto* sun = Engine::GameObject::Create("Sun");
    auto* light = sun->AddComponent<Engine::Light>();
    light->type = Engine::LightType::Directional;
    sun->transform()->SetRotation(Engine::Quaternion::Euler(50.0f, -30.0f, 0.0f));

    auto* cameraObject = Engine::GameObject::Create("StepCamera");
    auto* camera = cameraObject->AddComponent<Engine::Camera>();
    camera->clearFlags = Engine::CameraClearFlags::SolidColor;
    camera->backgroundColor = {0.93f, 0.93f, 0.95f, 1.0f};
    camera->fieldOfView = 30.0f;
    auto* krp = cameraObject->AddComponent<KRPCamera>();
    krp->CameraType = options.mainCamera ? KRPCameraType::MainSceneCameraSimple : KRPCameraType::SnapshotCamera;
    // From the front left, above: the zoom-to-fit turns the camera to the bricks' centre from there.
    const Engine::Bounds bounds = CameraUtils::GetBounds(*built.root);
    cameraObject->transform()->SetPosition(bounds.center + Engine::Vector3(1.0f, 0.8f, -1.0f));
    CameraUtils::ZoomFit(*camera, *built.root, 0.0f);

    Engine::RenderPipelineManager::RenderFrame();
    auto picture = Engine::ReadBackbuffer(*backend);
    Engine::RenderPipelineManager::SetCurrentPipeline(nullptr);
    pipeline.reset();
    Engine::DestroyImmediate(cameraObject);
    Engine::DestroyImmediate(sun);
    if (picture == nullptr)
    {
        result.error = std::string("the ") + std::string(backend->name()) + " backend keeps no picture";
        return result;
    }
    if (!Engine::WritePng(*picture, options.out.string()))
    {
        result.error = "could not write " + options.out.string();
    }
    return result;
}

}  // namespace ZORVPlatform::Tools
