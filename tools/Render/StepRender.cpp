/*
 * Draws building steps of a model into a PNG. StepScene::Open parses the model file, collects the
 * bricks of the first steps and builds them, while OpenTimelineStep takes bricks that already
 * stand in a scene; both end in Finish, which sets up pipeline, sun and camera. RenderStep and
 * RenderTimelineStep hand the opened scene to DrawOnce, which draws, reads the frame back, closes
 * the scene and writes the file. A failed opening is a null scene with the reason in the result's
 * error. Screen, backend and current pipeline are shared by the whole process, so scenes are meant
 * to be used one after another.
 */
#include "engine/scene/GameObject.h"  // before the instruction headers (see SceneBrick.h)

#include "tools/Render/StepRender.h"

#include <cmath>
#include <set>

#include "engine/core/Debug.h"
#include "engine/core/ScopeExit.h"
#include "engine/render/Light.h"
#include "engine/render/ReadBack.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/ui/UIRenderer.h"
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
#include "platform/directing/Rendering/VisibilityManager.h"
#include "platform/loading/Quality/QualityManager.h"

namespace ZORVPlatform::Tools
{

namespace
{

namespace fs = std::filesystem;
using namespace VEXO::ModelSDK;

}  // namespace

// The id is what ties a brick named by a step to the same brick in the build's list. A missing
// uuid gives "", which StepBricksError rejects for the steps' bricks; otherwise "" would enter the
// shown set and match every built brick without a uuid.
std::string BrickIdOf(const VEXO::QUIBLib::Brick& brick)
{
    return brick.PersistentId.value_or("");
}

// Reports the first brick of the step that cannot be matched by id, or "" when all can. Open
// relies on this having passed before it dereferences the step's brick pointers.
std::string StepBricksError(const VEXO::QUIBLib::Step& step)
{
    for (const VEXO::QUIBLib::Brick* brick : VEXO::QUIBLib::StepExtensions::GetBricks(step))
    {
        if (brick != nullptr && !BrickIdOf(*brick).empty())
            continue;
        const std::string id =
            step.View != nullptr ? std::string(step.View->PersistentId.value_or("")) : std::string();
        return "Step " + id + " (\"" + std::string(step.Name.value_or("")) + "\") can't be shown" +
               (brick == nullptr ? ": it names a brick the model file does not define"
                                 : " on its own: it names a brick without a uuid");
    }
    return "";
}

std::string FailedDownloads(Model::ModelDraft& draft)
{
    std::string why;
    draft.CacheFailedAssets();
    for (const auto& asset : draft.FailedAssets)
    {
        // The address asked for is named first, then the original one, then the asset's type when
        // both are empty. Entries are joined as "a (status); b (status)".
        const std::string& address = asset->RequestedUrl.empty() ? asset->OriginalURL : asset->RequestedUrl;
        why += (why.empty() ? "" : "; ") + (address.empty() ? asset->TypeName() : address) + " (" +
               ToString(asset->EntityStatus) + ")";
    }
    return why;
}

// With missing 1, wanted 4 and what "the first 2 steps" the text starts "1 of the 4 bricks of the
// first 2 steps could not be built". The download reasons follow only if there is a draft and it
// lists some.
std::string UnbuiltBricksError(const Model::SceneBuildResult& built, int missing, int wanted,
                               const std::string& what)
{
    if (missing == 0)
        return "";
    const std::string why = built.draft != nullptr ? FailedDownloads(*built.draft) : std::string();
    return std::to_string(missing) + " of the " + std::to_string(wanted) + " bricks of " + what +
           " could not be built" + (why.empty() ? "" : ": " + why);
}

std::string EvaluateDeviceQualityTier()
{
    using ZORVPlatform::Rendering::QualityManager;
    using ZORVPlatform::Rendering::SrpGraphicsTier;
    QualityManager& quality = QualityManager::MakeInstance();
    // A true first value means the device falls short even of the lowest tier. Otherwise the empty
    // string says there is nothing to report.
    if (!quality.EvaluateTargetQualityTier().first)
        return "";
    // The evaluation's own test of the lowest tier, told in numbers.
    const int memory = QualityManager::OverrideMemorySize != 0 ? QualityManager::OverrideMemorySize
                                                               : Engine::SystemInfo::systemMemorySize;
    // Looked up with find, so a tier without an entry counts as 0 MB and the map is not changed by
    // asking.
    const auto rt = quality.PipelineRTMemoryinMb.find(SrpGraphicsTier::Low);
    // The need is the product's memory at the Low tier times the overhead factor, plus the render
    // targets, plus the fixed reserve. It is compared with a share of the device's memory, not
    // with the whole, which is why the message gives three figures.
    const float need =
        quality.CalculateSkuMemoryUsage(SrpGraphicsTier::Low) * QualityManager::SKU_OVERHEAD_MULTIPLIER +
        (rt == quality.PipelineRTMemoryinMb.end() ? 0.0f : rt->second) +
        static_cast<float>(QualityManager::RUNTIME_MEMORY_RESERVE_MB);
    const float allowed = static_cast<float>(memory) * QualityManager::MAX_MEMORY_AVAILABLE_PERCENTAGE;
    return "the device is not supported: the product needs about " +
           std::to_string(static_cast<long>(std::lround(need))) + " MB at the Low tier, more than the " +
           std::to_string(static_cast<long>(std::lround(allowed))) + " MB the device's " +
           std::to_string(memory) + " MB allow";
}

// Members go in reverse order of declaration: the pipeline and the built result before the run,
// and the backend last. The camera and sun are plain pointers that State does not destroy;
// StepScene's destructor does.
struct StepScene::State
{
    std::shared_ptr<Engine::IRenderBackend> backend;
    std::unique_ptr<VEXO::QUIBLib::BuildingExperience> experience;
    std::unique_ptr<Model::SceneBuildRun> run;
    Model::SceneBuildResult built;
    std::shared_ptr<VexoRenderPipeline> pipeline;
    Engine::GameObject* camera = nullptr;
    Engine::GameObject* sun = nullptr;
    // Copied from the options, which Draw does not see.
    bool mainCamera = false;
    // Counts calls of Draw, not frames rendered.
    int drawn = 0;
};

// The state must not be null: the destructor and Draw use it without a test.
StepScene::StepScene(std::unique_ptr<State> state) : _state(std::move(state)) {}

StepScene::~StepScene()
{
    // The manager lets go of the pipeline before this scene drops its own reference. The call
    // clears whichever pipeline is current, so closing one scene while another is open would take
    // the other's pipeline away.
    if (_state->pipeline)
    {
        Engine::RenderPipelineManager::SetCurrentPipeline(nullptr);
    }
    _state->pipeline.reset();
    // The main camera destroys its main light, the sun, with it.
    const Engine::Ref<Engine::GameObject> sun(_state->sun);
    if (_state->camera != nullptr)
    {
        Engine::DestroyImmediate(_state->camera);
    }
    // The Ref was taken before the camera went, so it gives null if the sun was destroyed along
    // with it, where the plain pointer would dangle. With a snapshot camera the sun was never
    // handed over and is still there to be destroyed here.
    if (Engine::GameObject* left = sun.Get())
    {
        Engine::DestroyImmediate(left);
    }
}

std::unique_ptr<StepScene> StepScene::Open(const StepRenderOptions& options, Engine::WebRequestTransport& transport,
                                           std::shared_ptr<Engine::IRenderBackend> backend, StepRenderResult& result)
{
    // Starts from a blank result, unlike OpenTimelineStep, which keeps what its caller filled in.
    result = {};
    // Product "42" and sub-model "7" give "products/42/models/7.kordl" under the content folder.
    const fs::path modelFile = options.content / "products" / options.product / "models" / (options.subModel + ".kordl");
    if (!fs::is_regular_file(modelFile))
    {
        result.error = "no model " + options.subModel + " of product " + options.product + " in " + options.content.string();
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->backend = std::move(backend);

    // The steps: the first building instruction's root sub-build, in building order.
    std::pair<std::int32_t, std::int32_t> version{0, 0};
    try
    {
        const std::string text = VEXO::QUIBLib::BuildingExperienceFactory::ReadFile(modelFile.string());
        // Kept in the state rather than in a local, as the steps and bricks read below are reached
        // through pointers from it.
        state->experience = VEXO::QUIBLib::BuildingExperienceFactory::Create(text, version, {});
    }
    catch (const std::exception& e)
    {
        // The reader's message names neither the file nor the model: say which file it read.
        result.error = modelFile.string() + ": " + e.what();
        return nullptr;
    }
    const auto& experience = state->experience;
    // The order of the tests matters: front() may only be called once the list is known not to be
    // empty.
    if (experience == nullptr || experience->BuildingInstructions.empty() || experience->BuildingInstructions.front()->RootSubBuild == nullptr)
    {
        result.error = "the model has no building instruction";
        return nullptr;
    }
    const auto steps = SubBuildExtensions::GetSubBuildSteps(experience->BuildingInstructions.front()->RootSubBuild);
    result.steps = static_cast<int>(steps.size());
    if (steps.empty())
    {
        result.error = "the building instruction has no step";
        return nullptr;
    }
    if (options.step > result.steps)
    {
        result.error = "step " + std::to_string(options.step) + " of " + std::to_string(result.steps) +
                       " building steps of the model";
        return nullptr;
    }
    // Zero or a negative number means the last step. Of 10 steps, 0 gives 10 and 3 gives 3, which
    // the loop below reads as indexes 0 to 2; 11 was refused above.
    result.step = options.step <= 0 ? result.steps : options.step;
    // The picture is cumulative: it holds the bricks of every step up to the chosen one, and the
    // set merges repeats. Ids are collected rather than pointers, because the build's own brick
    // list is matched by id.
    std::set<std::string> shown;
    for (int i = 0; i < result.step; ++i)
    {
        const VEXO::QUIBLib::Step& step = *steps[static_cast<std::size_t>(i)];
        // Written on every pass, and left empty by a step that can be shown, so no stale text
        // reaches the caller.
        result.error = StepBricksError(step);
        if (!result.error.empty())
            return nullptr;
        for (const VEXO::QUIBLib::Brick* brick : VEXO::QUIBLib::StepExtensions::GetBricks(step))
            shown.insert(BrickIdOf(*brick));
    }

    // The build comes after the checks of the step number and its bricks, so a request that cannot
    // be met fails before anything is downloaded.
    state->run = std::make_unique<Model::SceneBuildRun>(options.content, options.resources, transport);
    state->built = state->run->Build(modelFile, options.product, options.subModel);
    auto& built = state->built;
    if (!built.error.empty())
    {
        result.error = built.error;
        return nullptr;
    }
    // A brick of the steps that was not built (its download failed) would be missing from the
    // picture: the picture is not drawn.
    int unbuilt = 0;
    for (std::size_t i = 0; i < built.bricks.size(); ++i)
    {
        Model::SceneBrick* brick = built.sceneBricks[i];
        // bricks and sceneBricks run in parallel, one index for one brick. A null scene brick was
        // not built, and that counts as a failure only if the chosen steps show it.
        const bool show = built.bricks[i] != nullptr && shown.count(BrickIdOf(*built.bricks[i])) != 0;
        if (brick == nullptr)
        {
            unbuilt += show ? 1 : 0;
            continue;
        }
        ++result.bricksBuilt;
        // Bricks of later steps are built too and switched off. This must be done before Finish,
        // which frames the shown bricks.
        brick->gameObject()->SetActive(show);
        result.bricksShown += show ? 1 : 0;
    }
    // The wanted number is the shown bricks plus the unbuilt ones: 3 shown and 1 unbuilt are
    // reported as 1 of 4.
    result.error = UnbuiltBricksError(built, unbuilt, result.bricksShown + unbuilt,
                                      "the first " + std::to_string(result.step) + " steps");
    if (!result.error.empty())
    {
        return nullptr;
    }
    // Reached only with no unbuilt brick, so this covers steps that name no brick at all, or none
    // that the build's list contains.
    if (result.bricksShown == 0)
    {
        result.error = "no brick of the first " + std::to_string(result.step) + " steps could be built";
        return nullptr;
    }
    if (options.evaluateDeviceTier)
    {
        result.error = EvaluateDeviceQualityTier();
        if (!result.error.empty())
            return nullptr;
    }

    // built refers into the State object. Moving the unique pointer passes on its ownership
    // without moving the object, so the root given here stays valid.
    return Finish(std::move(state), options, *built.root, result);
}

// Here the bricks belong to the caller's scene, so the state's experience, run and built result
// stay empty. The visibility and active flags set below are not put back when the StepScene
// closes.
std::unique_ptr<StepScene> StepScene::OpenTimelineStep(const StepRenderOptions& options,
                                                       std::shared_ptr<Engine::IRenderBackend> backend,
                                                       const std::vector<Model::SceneBrick*>& shown,
                                                       Engine::GameObject& bricksRoot, StepRenderResult& result)
{
    auto state = std::make_unique<State>();
    state->backend = std::move(backend);
    result.bricksShown = 0;
    std::set<const Engine::GameObject*> visible;
    for (Model::SceneBrick* brick : shown)
    {
        if (brick == nullptr)
            continue;
        ZORVPlatform::Rendering::VisibilityManager::SetVisibility(*brick, Model::SceneBrickVisibility::Visible);
        visible.insert(brick->gameObject());
        ++result.bricksShown;
    }
    // The snapshot camera draws by object, not by visibility layer: the rest is switched off.
    for (int i = 0; i < bricksRoot.transform()->childCount(); ++i)
    {
        Engine::GameObject* child = bricksRoot.transform()->GetChild(i)->gameObject();
        // Only direct children that carry a SceneBrick are switched; other objects under the root
        // keep their state. A shown brick that was inactive is turned on again.
        if (child->GetComponent<Model::SceneBrick>() != nullptr)
            child->SetActive(visible.count(child) != 0);
    }
    if (result.bricksShown == 0)
    {
        result.error = "step " + std::to_string(result.step) + " shows no brick";
        return nullptr;
    }
    return Finish(std::move(state), options, bricksRoot, result);
}

std::unique_ptr<StepScene> StepScene::Finish(std::unique_ptr<State> state, const StepRenderOptions& options,
                                             Engine::GameObject& framed, StepRenderResult& result)
{
    // The pipeline, a light and a camera framing the shown bricks from a three-quarter view.
    Engine::Screen::SetResolution(options.width, options.height);
    // This is the last step that can fail, and it comes before the pipeline, sun and camera exist.
    // After it a StepScene is always returned, and its destructor clears them away. A new failing
    // return further down would have to do that cleanup itself, since State does not.
    auto asset = Engine::Resources::LoadDataAsset<VexoRenderPipelineAsset>(VexoRenderPipelineAsset::ResourceName);
    if (asset == nullptr)
    {
        result.error = std::string("no pipeline asset \"") + VexoRenderPipelineAsset::ResourceName + "\" in " + options.resources.string();
        return nullptr;
    }
    Engine::RenderPipelineManager::SetBackend(state->backend);
    state->pipeline.reset(asset->CreatePipeline().release());
    Engine::RenderPipelineManager::SetCurrentPipeline(state->pipeline);
    // The frame read back is the screen as drawn with the overlay UI.
    if (!Engine::RenderPipelineManager::HasFrameOverlay())
    {
        // Installed only when there is none, and left in place by the destructor, so a later scene
        // finds it and does not add a second.
        Engine::UIRenderer::InstallFrameOverlay();
    }

    state->sun = Engine::GameObject::Create("Sun");
    auto* light = state->sun->AddComponent<Engine::Light>();
    light->type = Engine::LightType::Directional;
    state->sun->transform()->SetRotation(Engine::Quaternion::Euler(50.0f, -30.0f, 0.0f));

    state->camera = Engine::GameObject::Create("StepCamera");
    auto* camera = state->camera->AddComponent<Engine::Camera>();
    camera->clearFlags = Engine::CameraClearFlags::SolidColor;
    camera->backgroundColor = {0.93f, 0.93f, 0.95f, 1.0f};
    camera->fieldOfView = 30.0f;
    auto* krp = state->camera->AddComponent<KRPCamera>();
    krp->CameraType = options.mainCamera ? KRPCameraType::MainSceneCameraDP : KRPCameraType::SnapshotCamera;
    if (options.mainCamera)
    {
        // The main scene camera with its sun casting soft shadows at full strength, so the shadow
        // gate shows on the tiers that allow it.
        light->shadows = Engine::LightShadows::Soft;
        krp->SetMainLight(state->sun);
        krp->ShadowStrength = 1.0f;
        // Makes the first Draw render two frames.
        state->mainCamera = true;
    }
    // A given pose replaces the framing altogether: its field of view overrides the 30 degrees set
    // above, and the bounds of the framed object are not used.
    if (options.stepCamera)
    {
        const auto& pose = *options.stepCamera;
        state->camera->transform()->SetPositionAndRotation(pose.position, pose.rotation);
        camera->fieldOfView = pose.fieldOfView;
        camera->orthographic = pose.orthographic;
        camera->orthographicSize = pose.orthographicSize;
        camera->farClipPlane = pose.farClipPlane;
        return std::unique_ptr<StepScene>(new StepScene(std::move(state)));
    }
    // From the front left, above: the zoom-to-fit turns the camera to the bricks' centre from there.
    const Engine::Bounds bounds = CameraUtils::GetBounds(framed);
    state->camera->transform()->SetPosition(bounds.center + Engine::Vector3(1.0f, 0.8f, -1.0f));
    // The aspect comes from the same width and height as the resolution set above, so the fit
    // matches the frame drawn. The casts keep the fraction: 800 by 600 is 1.33, where whole
    // numbers would give 1.
    ZoomFitPicture(*camera, framed, 0.0f,
                   static_cast<float>(options.width) / static_cast<float>(options.height));
    return std::unique_ptr<StepScene>(new StepScene(std::move(state)));
}

// Fits the tree into the picture at the camera's present field of view, which is vertical. Set the
// camera's position and field of view before the call. An aspect of 1 or more, or one that is not
// positive, fits with the angle unchanged.
void ZoomFitPicture(Engine::Camera& camera, Engine::GameObject& root, float padding, float aspect)
{
    const float vertical = camera.fieldOfView;
    if (aspect > 0.0f && aspect < 1.0f)
    {
        // The horizontal field of view of the portrait picture is the narrower one: fit to it.
        constexpr float kDegToRad = 0.017453292f;
        // For 600 by 800 the aspect is 0.75, and 30 degrees vertical become 2 * atan(tan(15) *
        // 0.75), about 22.7 degrees horizontal. Fitting to 30 would leave wide models cut off at
        // the sides.
        camera.fieldOfView = 2.0f * std::atan(std::tan(vertical * kDegToRad / 2.0f) * aspect) / kDegToRad;
    }
    CameraUtils::ZoomFit(camera, root, padding);
    // The narrower angle serves only the fit. Left in place, it would be used as the vertical
    // angle when drawing and show less than was fitted.
    camera.fieldOfView = vertical;
}

// Runs the draw and returns the first error, exception or assert logged meanwhile, or "" if there
// was none. Warnings do not count, and an exception thrown by the draw passes through to the
// caller.
std::string FirstDrawError(const std::function<void()>& draw)
{
    // Declared ahead of the unsubscribe guard, so it is destroyed after it: the handler writes
    // here by reference and must be gone first.
    std::string drawError;
    const auto handle = Engine::Debug::logMessageReceived.Add(
        [&drawError](const std::string& message, const std::string&, Engine::LogType type, bool)
        {
            if (drawError.empty() && (type == Engine::LogType::Error || type == Engine::LogType::Exception ||
                                      type == Engine::LogType::Assert))
            {
                drawError = message;
            }
        });
    // Removed however the draw ends: a draw that throws would otherwise leave the handler writing
    // later errors into this call's finished text.
    const Engine::ScopeExit unsubscribe([handle] { Engine::Debug::logMessageReceived.Remove(handle); });
    draw();
    return drawError;
}

void StepScene::Draw()
{
    Engine::RenderPipelineManager::RenderFrame();
    // Only the first call with the main camera renders twice; later calls, and every call with a
    // snapshot camera, render one frame.
    if (_state->drawn == 0 && _state->mainCamera)
    {
        // The main scene camera makes its persistent textures (the shadow atlas among them) in its
        // first frame and draws with them from the second.
        Engine::RenderPipelineManager::RenderFrame();
    }
    ++_state->drawn;
}

// Call it after Draw and while the scene is open. Null means the backend keeps no picture, which
// DrawOnce reports as an error.
std::shared_ptr<Engine::Texture2D> StepScene::Picture() const
{
    return Engine::ReadBackbuffer(*_state->backend);
}

namespace
{
// Declared ahead because both callers stand above the definition. Unnamed namespace blocks in one
// source file are the same namespace, so this and the later block name one function.
StepRenderResult DrawOnce(std::unique_ptr<StepScene> scene, const StepRenderOptions& options,
                          const std::string& backendName, StepRenderResult result);
}  // namespace

StepRenderResult RenderStep(const StepRenderOptions& options, Engine::WebRequestTransport& transport,
                            std::shared_ptr<Engine::IRenderBackend> backend)
{
    StepRenderResult result;
    // The name is taken now because the backend is moved away in the next statement, and DrawOnce
    // needs it for its message.
    const std::string backendName(backend ? backend->name() : "no");
    auto scene = StepScene::Open(options, transport, std::move(backend), result);
    return DrawOnce(std::move(scene), options, backendName, result);
}

// The result arrives partly filled, the step number included, and goes on to DrawOnce; opening the
// scene changes only bricksShown and error.
StepRenderResult RenderTimelineStep(const StepRenderOptions& options, const std::vector<Model::SceneBrick*>& shown,
                                    Engine::GameObject& bricksRoot, std::shared_ptr<Engine::IRenderBackend> backend,
                                    StepRenderResult result)
{
    const std::string backendName(backend ? backend->name() : "no");
    auto scene = StepScene::OpenTimelineStep(options, std::move(backend), shown, bricksRoot, result);
    return DrawOnce(std::move(scene), options, backendName, result);
}

namespace
{
StepRenderResult DrawOnce(std::unique_ptr<StepScene> scene, const StepRenderOptions& options,
                          const std::string& backendName, StepRenderResult result)
{
    // The opening has already put its reason in the error, so the result goes back unchanged.
    if (scene == nullptr)
    {
        return result;
    }
    // The pipeline logs a camera it cannot draw and goes on; a picture drawn so is no success.
    const std::string drawError = FirstDrawError([&scene] { scene->Draw(); });
    if (!drawError.empty())
    {
        result.error = "drawing the frame failed: " + drawError;
        return result;
    }
    // The backend is held by the scene, so the frame is read before the scene closes. The picture
    // has its own shared ownership and outlives it.
    const auto picture = scene->Picture();
    // Closed before the file is written, so the camera, sun and current pipeline are gone whether
    // or not the writing succeeds.
    scene.reset();
    if (picture == nullptr)
    {
        result.error = "the " + backendName + " backend keeps no picture";
        return result;
    }
    if (!Engine::WritePng(*picture, options.out.string()))
    {
        result.error = "could not write " + options.out.string();
    }
    return result;
}
}  // namespace

}  // namespace ZORVPlatform::Tools
