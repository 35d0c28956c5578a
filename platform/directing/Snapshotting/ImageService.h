#pragma once

// The snapshot service of a step view: one controller per kind of request, all rendering through
// the step view's render-pipeline camera (the host camera).

#include "platform/directing/Snapshotting/BatchSnapshotController.h"
#include "platform/directing/Snapshotting/ElementSnapshotControllers.h"
#include "platform/directing/Snapshotting/SnapshotController.h"

namespace ZORVPlatform::Snapshotting
{

class ImageService : public DataModels::IImageService
{
public:
    ImageService(VEXO::ModelSDK::KRPCamera* hostCamera, std::shared_ptr<IExplosionsManager> explosionsService);
    /// The first manager serves brick, group and custom-camera snapshots, all of them the batches.
    ImageService(VEXO::ModelSDK::KRPCamera* hostCamera, std::vector<std::shared_ptr<IExplosionsManager>> explosionManagers);

    /// Both none once the host camera's object is destroyed.
    Engine::Camera* ReferenceCamera() const final { return _referenceCamera.Get(); }
    VEXO::ModelSDK::KRPCamera* HostCamera() const final { return _hostCamera.Get(); }
    RenderTexturePtr GetBrickSnapshot(SceneBrick& brick, RenderTexturePtr texture, TextureSize targetTextureSize) final;
    RenderTexturePtr GetSubBuildSnapshot(const DataModels::ISubBuildInfo& subBuildInfo, RenderTexturePtr texture,
                                         DataModels::SnapshotSettings snapshotSettings) final;
    std::pair<RenderTexturePtr, float> GetConflictingElementSnapshot(SceneBrick& brick, RenderTexturePtr texture,
                                                                     float inverseRootCanvasScale,
                                                                     TextureSize targetTextureSize) final;
    std::pair<RenderTexturePtr, float> GetAlignmentElementSnapshot(SceneBrick& brick, RenderTexturePtr texture,
                                                                   float inverseRootCanvasScale,
                                                                   TextureSize targetTextureSize) final;
    RenderTexturePtr GetCustomCameraTransformSnapshot(RenderTexturePtr texture, Engine::Rect targetRect,
                                                      Engine::Vector3 cameraPosition, Engine::Quaternion cameraRotation,
                                                      TextureSize targetTextureSize) final;
    RenderTexturePtr GetStepSnapshot(const DataModels::BiStep& biStep, RenderTexturePtr texture,
                                     DataModels::SnapshotSettings snapshotSettings) final;
    RenderTexturePtr GetViewInfoSnapshot(const DataModels::ViewInfo& viewInfo, RenderTexturePtr renderTexture,
                                         const DataModels::SnapshotSettings& settings) final;
    /// Forgets the reference camera; the controllers keep theirs, so snapshots still render.
    void Cleanup() final;
    RenderTexturePtr GetBrickSnapshot(SceneBrick& brick, RenderTexturePtr texture, TextureSize targetTextureSize,
                                      float* orthoSize) final;
    RenderTexturePtr GetBrickSnapshot(SceneBrick& brick, RenderTexturePtr texture, TextureSize targetTextureSize,
                                      float fixedOrthoSize) final;
    BrickGroupBatchSnapshotResult GetBrickGroupBatchSnapshot(const BatchEntries& bricks, const DataModels::BiStep* biStep,
                                                             const DataModels::ViewInfo* viewInfo,
                                                             std::optional<float> maximumOrthoSize,
                                                             bool rebuildBounds) final;
    BrickGroupBatchSnapshotResult GetBrickGroupBatchSnapshot(const BatchEntries& bricks,
                                                             std::optional<float> maximumOrthoSize,
                                                             bool rebuildBounds) final;

    /// The one operation a subclass may override; the interface operation calls it.
    virtual std::pair<RenderTexturePtr, float> GetAlignmentElementSnapshotImpl(SceneBrick& brick, RenderTexturePtr texture,
                                                                               float inverseRootCanvasScale,
                                                                               TextureSize targetTextureSize);

    /// Renders the given bricks through the view.
    RenderTexturePtr GetBrickGroupSnapshot(const std::vector<SceneBrick*>& bricks, const DataModels::ViewInfo& selectedView,
                                           RenderTexturePtr texture, const DataModels::SnapshotSettings& settings);

    /// One-shot: reading returns the stored rotation and clears it.
    Engine::Vector2 ExtraRotation();
    void SetExtraRotation(Engine::Vector2 rotation) { _extraRotation = rotation; }
    SingleBrickSnapshotController& GetSingleBrickSnapshotController() { return *_singleBrickSnapshotController; }
    BrickGroupBatchSnapshotController& GetBatchController() { return *_brickGroupBatchScreenshotController; }

    /// The first extra view of a step with a special element overview, else its main view.
    static std::shared_ptr<DataModels::ViewInfo> SelectViewForStep(const DataModels::BiStep& biStep);

private:
    Engine::Vector2 _extraRotation{0.0f, 0.0f};
    std::unique_ptr<SingleBrickSnapshotController> _singleBrickSnapshotController;
    std::unique_ptr<BrickGroupSnapshotController> _brickGroupSnapshotController;
    std::unique_ptr<ConflictingElementsScreenshotController> _conflictingElementsScreenshotController;
    std::unique_ptr<AlignmentElementsScreenshotController> _alignmentElementsScreenshotController;
    std::unique_ptr<CustomPositionScreenshotController> _customCameraTransformScreenshotController;
    std::unique_ptr<BrickGroupBatchSnapshotController> _brickGroupBatchScreenshotController;
    Engine::Ref<Engine::Camera> _referenceCamera;
    Engine::Ref<VEXO::ModelSDK::KRPCamera> _hostCamera;
};

/// Installs the service maker the timeline contexts' fallback covers use: a service over the host
/// camera's render-pipeline camera and the context's explosions manager (none without a
/// render-pipeline camera on the host camera's object), and the host camera lookup of snapshots
/// that bring no camera: the last main step camera of the scene.
void InstallImageServiceFactory();

}  // namespace ZORVPlatform::Snapshotting
