#pragma once

// Renders the bricks of one sub-model up to a step through the render pipeline into a PNG: the
// scene bricks are built from the content folder, the bricks of later steps are hidden, and the
// camera stands where the step's camera of the timeline puts it (given by the caller), else it
// frames the shown bricks from a three-quarter view. The caller composes the asset seams (as
// `zorv-tool scene build` does) and gives the backend to draw with.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace VEXO::ModelSDK::Model
{
class ModelDraft;
class SceneBrick;
struct SceneBuildResult;
}

namespace VEXO::QUIBLib
{
class Brick;
class Step;
}  // namespace VEXO::QUIBLib

namespace Engine
{
class Camera;
class GameObject;
class IRenderBackend;
class Texture2D;
class WebRequestTransport;
}  // namespace Engine

namespace ZORVPlatform::Tools
{

struct StepRenderOptions
{
    std::filesystem::path content;    // the content service's folder
    std::filesystem::path resources;  // the built-in resources
    std::string product;
    std::string subModel;
    /// 1-based; 0 or less: the last step.
    int step = 0;
    int width = 800;
    int height = 600;
    std::filesystem::path out;
    /// Draw with the main scene camera's pass list (ambient occlusion, shadows, bloom and the
    /// other effects, each behind its gate) instead of the snapshot camera's.
    bool mainCamera = false;
    /// Grade the device as the product's launch does (EvaluateDeviceQualityTier) once the bricks
    /// are loaded and before the first frame: the frames draw at the tier it picks, and a device
    /// it finds unsupported draws nothing (the render's error says why).
    bool evaluateDeviceTier = false;
    /// The step camera's pose and lens (world space of the model); none: the three-quarter framing.
    struct CameraPose
    {
        Engine::Vector3 position;
        Engine::Quaternion rotation;
        float fieldOfView = 30.0f;
        bool orthographic = false;
        float orthographicSize = 5.0f;
        float farClipPlane = 1000.0f;
    };
    std::optional<CameraPose> stepCamera;
};

struct StepRenderResult
{
    std::string error;  // empty on success
    int steps = 0;      // steps of the sub-model's building instruction
    int step = 0;       // the step drawn
    int bricksShown = 0;
    int bricksBuilt = 0;
};

/// The shown bricks of one step with the render pipeline, a light and the framing camera, ready to
/// be drawn as often as asked (the render command draws once, the wall benchmark per frame).
class StepScene
{
public:
    /// Builds the scene; null, with `result.error` saying why, when it cannot.
    static std::unique_ptr<StepScene> Open(const StepRenderOptions& options, Engine::WebRequestTransport& transport,
                                           std::shared_ptr<Engine::IRenderBackend> backend, StepRenderResult& result);
    /// The same over bricks built elsewhere (a timeline's): the shown ones are made visible.
    static std::unique_ptr<StepScene> OpenTimelineStep(const StepRenderOptions& options,
                                                       std::shared_ptr<Engine::IRenderBackend> backend,
                                                       const std::vector<VEXO::ModelSDK::Model::SceneBrick*>& shown,
                                                       Engine::GameObject& bricksRoot, StepRenderResult& result);
    /// Takes the pipeline out of the engine's slot and removes the camera and the light.
    ~StepScene();
    StepScene(const StepScene&) = delete;
    StepScene& operator=(const StepScene&) = delete;

    /// One frame of the engine's render phase.
    void Draw();
    /// The screen of the last frame; null when the backend keeps no picture (recording).
    std::shared_ptr<Engine::Texture2D> Picture() const;

private:
    struct State;
    explicit StepScene(std::unique_ptr<State> state);
    /// The pipeline, a light and the camera (the step camera, else framing `framed`).
    static std::unique_ptr<StepScene> Finish(std::unique_ptr<State> state, const StepRenderOptions& options,
                                             Engine::GameObject& framed, StepRenderResult& result);
    std::unique_ptr<State> _state;
};

/// Turns the camera from where it stands to the bricks under `root` and moves it back until their
/// bounding sphere fits a picture `aspect` (width over height) wide on both axes: the zoom-to-fit
/// fits it to the vertical field of view, which is the wider one only for a landscape picture.
void ZoomFitPicture(Engine::Camera& camera, Engine::GameObject& root, float padding, float aspect);

/// The id the built bricks are matched to the steps' bricks by: the brick's persistent id, "" for
/// none (the scene is built from its own read of the file).
std::string BrickIdOf(const VEXO::QUIBLib::Brick& brick);

/// Why the step cannot be shown on its own, "" when it can: it names a brick the model file does
/// not define (the reader keeps such a reference as no brick), or a brick without a uuid (a
/// format-5 file's bricks need none), which cannot be told from the others and would show in
/// every step.
std::string StepBricksError(const VEXO::QUIBLib::Step& step);

/// The downloads of the model's draft that failed, each with its address and status ("; " between
/// them), "" for none.
std::string FailedDownloads(VEXO::ModelSDK::Model::ModelDraft& draft);

/// Why bricks the picture shows were not built, "" when every one was: `missing` of the `wanted`
/// bricks of `what` were not, and the downloads of the model's draft that failed (address and
/// status). A picture without them is not the model the steps show.
std::string UnbuiltBricksError(const VEXO::ModelSDK::Model::SceneBuildResult& built, int missing, int wanted,
                               const std::string& what);

/// Runs `draw` (frames of the render phase) and gives the first error, exception or assert logged
/// meanwhile, else "". The pipeline logs a camera it cannot draw and goes on, so a picture read
/// back after such a frame is not the scene.
std::string FirstDrawError(const std::function<void()>& draw);

/// The quality manager's evaluation of the running device (its profile's facts) over the memory
/// the loaded product's assets take, as the product runs it once its product is loaded; the
/// picked tier stays the target tier. "" when the device can show the product, else why not.
std::string EvaluateDeviceQualityTier();

/// Opens the step's scene, draws it once and writes the picture to `options.out`.
StepRenderResult RenderStep(const StepRenderOptions& options, Engine::WebRequestTransport& transport,
                            std::shared_ptr<Engine::IRenderBackend> backend);
/// The same with a timeline's bricks (`result` comes with the step counts filled in).
StepRenderResult RenderTimelineStep(const StepRenderOptions& options,
                                    const std::vector<VEXO::ModelSDK::Model::SceneBrick*>& shown,
                                    Engine::GameObject& bricksRoot, std::shared_ptr<Engine::IRenderBackend> backend,
                                    StepRenderResult result);

}  // namespace ZORVPlatform::Tools
