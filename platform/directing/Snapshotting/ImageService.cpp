/*
 * Gives one entry point for the different kinds of snapshot and hands each request to the
 * controller that renders it. The controllers are built once in the constructor around the same
 * host camera and its local camera, and requests reach them partly through fields that must be set
 * just before the call. A pending extra rotation is shared by the single-brick and group paths and
 * is used up by the first of them that runs. Step and sub-build requests first choose a view and
 * then join the group path. The function at the end registers how a service is created and which
 * camera serves when the caller has none.
 */
#include "platform/directing/Snapshotting/ImageService.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/graphics/Camera.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "platform/directing/Rendering/PlatformMainCamera.h"
#include "platform/directing/Timeline/TimelineBuilder.h"

namespace ZORVPlatform::Snapshotting
{

using DataModels::SnapshotSettings;
using VEXO::ModelSDK::VEXOLogger;

// Wraps the manager in a list of one, so the batch controller gets it in the form it needs; a null
// manager becomes a list with one null entry.
ImageService::ImageService(VEXO::ModelSDK::KRPCamera* hostCamera, std::shared_ptr<IExplosionsManager> explosionsService)
    : ImageService(hostCamera, std::vector<std::shared_ptr<IExplosionsManager>>{std::move(explosionsService)})
{
}

// The batch controller takes the whole list, while the other controllers that need a manager share
// its first entry. A null host camera gives a null reference camera, and an empty list gives a
// null manager.
ImageService::ImageService(VEXO::ModelSDK::KRPCamera* hostCamera,
                           std::vector<std::shared_ptr<IExplosionsManager>> explosionManagers)
    : _referenceCamera(hostCamera != nullptr ? hostCamera->LocalCamera() : nullptr), _hostCamera(hostCamera)
{
    // Must be read before the list is moved into the batch controller below.
    std::shared_ptr<IExplosionsManager> first = explosionManagers.empty() ? nullptr : explosionManagers.front();
    _singleBrickSnapshotController =
        std::make_unique<SingleBrickSnapshotController>(hostCamera, _referenceCamera.Get(), first);
    _brickGroupSnapshotController =
        std::make_unique<BrickGroupSnapshotController>(hostCamera, _referenceCamera.Get(), first);
    _conflictingElementsScreenshotController =
        std::make_unique<ConflictingElementsScreenshotController>(hostCamera, _referenceCamera.Get(), first);
    _alignmentElementsScreenshotController =
        std::make_unique<AlignmentElementsScreenshotController>(hostCamera, _referenceCamera.Get());
    _customCameraTransformScreenshotController =
        std::make_unique<CustomPositionScreenshotController>(hostCamera, _referenceCamera.Get(), first);
    _brickGroupBatchScreenshotController = std::make_unique<BrickGroupBatchSnapshotController>(
        hostCamera, _referenceCamera.Get(), std::move(explosionManagers));
}

// Reading the rotation also clears it, so it applies to one snapshot: after (0, 90) is set, the
// next call returns (0, 90) and the one after it (0, 0). Call it once per snapshot, and only when
// the render will follow. The conflicting, alignment, custom-camera and batch paths do not read
// it, so a pending rotation waits through them.
Engine::Vector2 ImageService::ExtraRotation()
{
    const Engine::Vector2 rotation = _extraRotation;
    _extraRotation = Engine::Vector2(0.0f, 0.0f);
    return rotation;
}

ImageService::RenderTexturePtr ImageService::GetBrickSnapshot(SceneBrick& brick, RenderTexturePtr texture,
                                                              TextureSize targetTextureSize)
{
    float orthoSize = 0.0f;
    return GetBrickSnapshot(brick, std::move(texture), targetTextureSize, &orthoSize);
}

// The other two overloads end here, so the extra rotation is taken once whichever one the caller
// uses.
ImageService::RenderTexturePtr ImageService::GetBrickSnapshot(SceneBrick& brick, RenderTexturePtr texture,
                                                              TextureSize targetTextureSize, float* orthoSize)
{
    _singleBrickSnapshotController->ExtraRotation = ExtraRotation();
    return _singleBrickSnapshotController->TakeBrickSnapshot(brick, std::move(texture), targetTextureSize, orthoSize);
}

ImageService::RenderTexturePtr ImageService::GetBrickSnapshot(SceneBrick& brick, RenderTexturePtr texture,
                                                              TextureSize targetTextureSize, float fixedOrthoSize)
{
    // Has to be set before the call below, which starts the render. Passing the address of the
    // local selects the pointer overload; passing a float would call this one again without end.
    _singleBrickSnapshotController->FixedOrthoSize = fixedOrthoSize;
    float orthoSize = 0.0f;
    return GetBrickSnapshot(brick, std::move(texture), targetTextureSize, &orthoSize);
}

ImageService::RenderTexturePtr ImageService::GetViewInfoSnapshot(const DataModels::ViewInfo& viewInfo,
                                                                 RenderTexturePtr renderTexture,
                                                                 const SnapshotSettings& settings)
{
    _brickGroupSnapshotController->ExtraRotation = ExtraRotation();
    return _brickGroupSnapshotController->TakeBrickGroupSnapshot(viewInfo, std::move(renderTexture), settings);
}

// Unlike the view snapshot, the caller names the bricks here, and the view is passed along with
// them.
ImageService::RenderTexturePtr ImageService::GetBrickGroupSnapshot(const std::vector<SceneBrick*>& bricks,
                                                                   const DataModels::ViewInfo& selectedView,
                                                                   RenderTexturePtr texture,
                                                                   const SnapshotSettings& settings)
{
    _brickGroupSnapshotController->ExtraRotation = ExtraRotation();
    return _brickGroupSnapshotController->TakeBrickGroupSnapshot(bricks, selectedView, std::move(texture), settings);
}

ImageService::RenderTexturePtr ImageService::GetStepSnapshot(const DataModels::BiStep& biStep, RenderTexturePtr texture,
                                                             SnapshotSettings snapshotSettings)
{
    // Returns before the extra rotation is read, so a step without a current view leaves it
    // pending for a later snapshot.
    if (!biStep.CurrentView)
        return nullptr;
    return GetViewInfoSnapshot(*biStep.CurrentView, std::move(texture), snapshotSettings);
}

// A special step is shown by its first extra view. Without the flag, or with the flag but no extra
// views, the main view is used; it may be null, so the caller has to check.
std::shared_ptr<DataModels::ViewInfo> ImageService::SelectViewForStep(const DataModels::BiStep& biStep)
{
    if (biStep.HasSpecialEop && !biStep.ExtraViews.empty())
        return biStep.ExtraViews.front();
    return biStep.MainView;
}

// Shows a sub-build by the view of its last step; without a last step or a view the result is
// null. The settings are a copy, so the adjustments below do not reach the caller. They are made
// only for a view that has explosions.
ImageService::RenderTexturePtr ImageService::GetSubBuildSnapshot(const DataModels::ISubBuildInfo& subBuildInfo,
                                                                 RenderTexturePtr texture, SnapshotSettings settings)
{
    const DataModels::BiStep* last = subBuildInfo.LastBiStep();
    const auto view = last != nullptr ? SelectViewForStep(*last) : nullptr;
    if (!view)
        return nullptr;
    if (view->Explosions && !view->Explosions->empty())
    {
        // A fitting given by the caller is kept, and recalculation is switched on only when there
        // is neither a fitting nor a request for one.
        if (settings.Fitting == nullptr && !settings.RecalculateFitting)
        {
            VEXOLogger::LogWarning(IMAGE_SERVICE_LOG,
                                   "Trying to capture the Special EOP view without a custom fitting or Recalculate "
                                   "enabled, will not guarantee visible bricks. Auto enabling recalculate");
            settings.RecalculateFitting = true;
        }
        // Tests whether a mask was given, not which one, so the caller's own choice stands. This
        // is independent of the fitting check: both adjustments can apply to the same call.
        if (!settings.OverrideExplosionMask)
        {
            VEXOLogger::LogWarning(IMAGE_SERVICE_LOG,
                                   "Trying to capture SubBuildSnapshots without explosion mask, will not guarantee "
                                   "Special EOP view explosions. Auto setting ExplosionsMask to NoArrows");
            settings.OverrideExplosionMask = DataModels::ExplosionMask::NoArrows;
        }
    }
    return GetViewInfoSnapshot(*view, std::move(texture), settings);
}

std::pair<ImageService::RenderTexturePtr, float> ImageService::GetConflictingElementSnapshot(
    SceneBrick& brick, RenderTexturePtr texture, float inverseRootCanvasScale, TextureSize targetTextureSize)
{
    return _conflictingElementsScreenshotController->TakeBrickSnapshot(brick, std::move(texture), inverseRootCanvasScale,
                                                                       targetTextureSize);
}

std::pair<ImageService::RenderTexturePtr, float> ImageService::GetAlignmentElementSnapshot(SceneBrick& brick,
                                                                                           RenderTexturePtr texture,
                                                                                           float inverseRootCanvasScale,
                                                                                           TextureSize targetTextureSize)
{
    return GetAlignmentElementSnapshotImpl(brick, std::move(texture), inverseRootCanvasScale, targetTextureSize);
}

std::pair<ImageService::RenderTexturePtr, float> ImageService::GetAlignmentElementSnapshotImpl(
    SceneBrick& brick, RenderTexturePtr texture, float inverseRootCanvasScale, TextureSize targetTextureSize)
{
    auto result = _alignmentElementsScreenshotController->TakeBrickSnapshot(brick, std::move(texture),
                                                                            inverseRootCanvasScale, targetTextureSize);
    // The controller may return no texture, and the name is set only on a real one. It carries the
    // brick's object name, which tells the textures apart.
    if (result.first != nullptr)
        result.first->name = "Alignment element RT for: " + brick.gameObject()->name;
    return result;
}

ImageService::RenderTexturePtr ImageService::GetCustomCameraTransformSnapshot(RenderTexturePtr texture,
                                                                              Engine::Rect targetRect,
                                                                              Engine::Vector3 cameraPosition,
                                                                              Engine::Quaternion cameraRotation,
                                                                              TextureSize targetTextureSize)
{
    // The pose travels through the controller's fields, since the screenshot call has no
    // parameters for it; both must be set first, or the previous pose would be used.
    _customCameraTransformScreenshotController->CameraPosition = cameraPosition;
    _customCameraTransformScreenshotController->CameraRotation = cameraRotation;
    // The fixed arguments mean no fitting, explosions undone and the background not cleared.
    return _customCameraTransformScreenshotController->TakeCustomScreenshot(std::move(texture), targetRect,
                                                                            targetTextureSize, nullptr, true, false);
}

void ImageService::Cleanup()
{
    _referenceCamera = nullptr;
}

// The step and the view are accepted but not used: the result is the same as from the shorter
// overload.
BrickGroupBatchSnapshotResult ImageService::GetBrickGroupBatchSnapshot(const BatchEntries& bricks,
                                                                       const DataModels::BiStep*,
                                                                       const DataModels::ViewInfo*,
                                                                       std::optional<float> maximumOrthoSize,
                                                                       bool rebuildBounds)
{
    return GetBrickGroupBatchSnapshot(bricks, maximumOrthoSize, rebuildBounds);
}

BrickGroupBatchSnapshotResult ImageService::GetBrickGroupBatchSnapshot(const BatchEntries& bricks,
                                                                       std::optional<float> maximumOrthoSize,
                                                                       bool rebuildBounds)
{
    return _brickGroupBatchScreenshotController->TakeGroupBatchSnapshot(bricks, maximumOrthoSize, rebuildBounds);
}

void InstallImageServiceFactory()
{
    DataModels::ImageServices::SetFactory(
        [](Engine::Camera* hostCamera, DataModels::ITimelineContext& context) -> std::shared_ptr<DataModels::IImageService>
        {
            // The service needs the KRPCamera component on the same object as the given camera;
            // without a camera or that component no service is made, and the caller gets null.
            auto* krp = hostCamera != nullptr ? hostCamera->gameObject()->GetComponent<VEXO::ModelSDK::KRPCamera>() : nullptr;
            if (krp == nullptr)
                return nullptr;
            // Only this kind of context carries an explosions manager. With another kind the
            // service is still created, but its controllers receive a null manager.
            auto* timeline = dynamic_cast<Loaders::SubBuildLoader::TimelineBuilding::TimelineContext*>(&context);
            return std::make_shared<ImageService>(krp, timeline != nullptr ? timeline->ExplosionsManager : nullptr);
        });
    // Snapshots that bring no camera of their own are taken through the main step camera: the
    // last of the scene, inactive ones included. None: no snapshot (the caller's fallback).
    DataModels::ImageServices::SetHostCameraLocator(
        []() -> Engine::Camera*
        {
            // The search runs on each request and nothing is cached, so a main camera that was
            // added or replaced later is found.
            const auto cameras = Engine::GameObject::FindObjectsOfType<Rendering::PlatformMainCamera>(true);
            return cameras.empty() ? nullptr : cameras.back()->gameObject()->GetComponent<Engine::Camera>();
        });
}

}  // namespace ZORVPlatform::Snapshotting
