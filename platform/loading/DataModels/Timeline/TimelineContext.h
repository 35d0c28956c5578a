#pragma once

// What product loading needs of a built timeline and of the snapshot service, both of which live
// above it: the timeline context (timelines and transitions implement it), the building
// instruction record that holds the contexts, the timeline selection, and the snapshot service
// that renders a view (step visualization builds it). Until a snapshot service is installed the
// stand-in renders nothing.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/Vector4.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "engine/math/Geometry.h"
#include "engine/math/Quaternion.h"
#include "platform/loading/DataModels/Timeline/SnapshotData.h"
#include "platform/loading/DataModels/Timeline/SubBuilds.h"
#include "platform/loading/DataModels/Timeline/TimelineData.h"

namespace VEXO::ModelSDK
{
class KRPCamera;
}

namespace ZORVPlatform
{
class SubModelInfo;
class IAssetAccessor;
}

namespace ZORVPlatform::DataModels
{

/// Which timeline to build: the persistent id and the name of the chosen path's root sub-build.
struct TimelineSelectionFlags
{
    std::string SubBuildId;
    std::string TimelineName;
};

/// The result of building one timeline.
class ITimelineContext
{
public:
    virtual ~ITimelineContext() = default;
    virtual TimelineData* GetTimelineData() const = 0;
    /// The camera data of a view for a step, with the padding made current, for a viewport size
    /// (the screen size for 0).
    virtual std::shared_ptr<Directing::Timeline::StepCameraData> ComputeCameraData(BiStep& step, ViewInfo& view,
                                                                                  Engine::Vector4 padding,
                                                                                  int viewportWidth,
                                                                                  int viewportHeight) = 0;
    /// Resets the padding and destroys the camera the computation used.
    virtual void CleanupCameraProcessor() = 0;
    /// Cleans up the timeline data, then the context's managers and camera processor.
    virtual void Cleanup() = 0;
};

/// One building instruction of a sub-model prepared for play.
class BuildingInstructionInfo
{
public:
    std::string Name;
    std::string Id;
    VEXO::QUIBLib::BuildingInstruction* BuildingInstruction = nullptr;
    /// The loaded root sub-build of the instruction.
    std::shared_ptr<IAssetAccessor> SubBuildAssetsAccessor;
    std::optional<std::vector<std::shared_ptr<ITimelineContext>>> TimelineContexts;

    /// Cleans up every context in order and empties the list; nothing without a list.
    void Cleanup();
};

/// The experience's building instructions per sub-model, in the order the sub-models were added.
using BuildingInstructionInfoMap =
    std::vector<std::pair<std::shared_ptr<SubModelInfo>, std::vector<std::shared_ptr<BuildingInstructionInfo>>>>;

enum class ExplosionMask : int
{
    Arrows = 1,
    NoArrows = 2,
    All = 3,
};

/// A user-interface overlay a group snapshot shows for its render.
class ISnapShotUIOverLay
{
public:
    virtual ~ISnapShotUIOverLay() = default;
    virtual void Hide() = 0;
    virtual void Show() = 0;
    virtual void SetCamera(Engine::Camera* camera) = 0;
};

/// How a group, view, step or sub-build snapshot is made. A value: copied on assignment and when
/// passed. `Default()` is the starting point; the with-operations set one field of the value they
/// are called on and return it, so that they chain. A plain `SnapshotSettings{}` has every field
/// off or none.
struct SnapshotSettings
{
    struct ScalingSettings
    {
        /// World units: a group whose largest side reaches it keeps its box.
        float ScaleDownThreshold = 0.0f;
        float MinimumScale = 1.0f;
    };

    std::shared_ptr<Directing::Timeline::Fitting> Fitting;
    bool RecalculateFitting = false;
    std::optional<Directing::Timeline::FittingType> FittingType;
    bool ClearBackground = false;
    bool RenderNonOverlayUI = false;
    std::optional<ExplosionMask> OverrideExplosionMask;
    std::optional<std::pair<int, int>> OverrideTextureSize;
    std::optional<ScalingSettings> RecalculateFittingScalingOptions;
    bool RenderArrows = false;
    bool EnableOutline = false;
    /// Not owned: the overlay lives until its owner cleans it up.
    ISnapShotUIOverLay* UIOverlayInstance = nullptr;
    std::optional<std::string> SavePngPath;
    std::shared_ptr<Directing::Timeline::StepCameraData> OverrideStepCameraData;

    /// Fitting recalculation and the non-overlay interface on, the rest off or none.
    static SnapshotSettings Default();

    SnapshotSettings& WithFittings(std::shared_ptr<Directing::Timeline::Fitting> fitting)
    {
        Fitting = std::move(fitting);
        return *this;
    }
    SnapshotSettings& WithRecalculateFitting(bool recalculate)
    {
        RecalculateFitting = recalculate;
        return *this;
    }
    SnapshotSettings& WithClearBackground(bool clearBackground)
    {
        ClearBackground = clearBackground;
        return *this;
    }
    SnapshotSettings& WithUIRender(bool renderUI)
    {
        RenderNonOverlayUI = renderUI;
        return *this;
    }
    SnapshotSettings& WithExplosionMask(ExplosionMask mask)
    {
        OverrideExplosionMask = mask;
        return *this;
    }
    SnapshotSettings& WithTextureSize(std::optional<std::pair<int, int>> size)
    {
        OverrideTextureSize = size;
        return *this;
    }
    SnapshotSettings& WithTextureSize(std::pair<int, int> size)
    {
        OverrideTextureSize = size;
        return *this;
    }
    SnapshotSettings& WithStepCameraData(std::shared_ptr<Directing::Timeline::StepCameraData> stepCamera)
    {
        OverrideStepCameraData = std::move(stepCamera);
        return *this;
    }
    SnapshotSettings& WithScalingOptions(float scaleDownThreshold, float minimumScale)
    {
        RecalculateFittingScalingOptions = ScalingSettings{scaleDownThreshold, minimumScale};
        return *this;
    }
    SnapshotSettings& WithExplosionArrows(bool value)
    {
        RenderArrows = value;
        return *this;
    }
    void WithOutline(bool b) { EnableOutline = b; }
};

/// Rendered images of bricks, groups, views, steps and sub-builds (snapshots). Every operation
/// renders at once. A texture passed in is rendered into (its size is the snapshot's); without
/// one a new texture is made, which the caller owns and destroys. Callers use the returned
/// texture. The batch operations render into the service's own container, valid until the next
/// batch.
class IImageService
{
public:
    using RenderTexturePtr = std::shared_ptr<Engine::RenderTexture>;
    using TextureSize = std::optional<std::pair<int, int>>;

    virtual ~IImageService() = default;
    virtual Engine::Camera* ReferenceCamera() const = 0;
    virtual VEXO::ModelSDK::KRPCamera* HostCamera() const = 0;
    virtual RenderTexturePtr GetBrickSnapshot(SceneBrick& brick, RenderTexturePtr texture,
                                              TextureSize targetTextureSize) = 0;
    virtual RenderTexturePtr GetSubBuildSnapshot(const ISubBuildInfo& subBuildInfo, RenderTexturePtr texture,
                                                 SnapshotSettings snapshotSettings) = 0;
    virtual std::pair<RenderTexturePtr, float> GetConflictingElementSnapshot(SceneBrick& brick, RenderTexturePtr texture,
                                                                             float inverseRootCanvasScale,
                                                                             TextureSize targetTextureSize) = 0;
    virtual std::pair<RenderTexturePtr, float> GetAlignmentElementSnapshot(SceneBrick& brick, RenderTexturePtr texture,
                                                                           float inverseRootCanvasScale,
                                                                           TextureSize targetTextureSize) = 0;
    /// `targetRect` in fractions of the target.
    virtual RenderTexturePtr GetCustomCameraTransformSnapshot(RenderTexturePtr texture, Engine::Rect targetRect,
                                                              Engine::Vector3 cameraPosition,
                                                              Engine::Quaternion cameraRotation,
                                                              TextureSize targetTextureSize) = 0;
    virtual RenderTexturePtr GetStepSnapshot(const BiStep& biStep, RenderTexturePtr texture,
                                             SnapshotSettings snapshotSettings) = 0;
    /// Renders the active bricks of the view; none when nothing was rendered.
    virtual RenderTexturePtr GetViewInfoSnapshot(const ViewInfo& viewInfo, RenderTexturePtr renderTexture,
                                                 const SnapshotSettings& settings) = 0;
    virtual void Cleanup() = 0;
    /// `orthoSize` receives the orthographic size the render used.
    virtual RenderTexturePtr GetBrickSnapshot(SceneBrick& brick, RenderTexturePtr texture, TextureSize targetTextureSize,
                                              float* orthoSize) = 0;
    /// Keeps `fixedOrthoSize` for later brick snapshots too.
    virtual RenderTexturePtr GetBrickSnapshot(SceneBrick& brick, RenderTexturePtr texture, TextureSize targetTextureSize,
                                              float fixedOrthoSize) = 0;
    /// The step and view take no part: each entry brings its own view.
    virtual Snapshotting::BrickGroupBatchSnapshotResult GetBrickGroupBatchSnapshot(
        const std::vector<std::shared_ptr<Snapshotting::BatchBrickEntry>>& bricks, const BiStep* biStep,
        const ViewInfo* viewInfo, std::optional<float> maximumOrthoSize, bool rebuildBounds) = 0;
    virtual Snapshotting::BrickGroupBatchSnapshotResult GetBrickGroupBatchSnapshot(
        const std::vector<std::shared_ptr<Snapshotting::BatchBrickEntry>>& bricks, std::optional<float> maximumOrthoSize,
        bool rebuildBounds) = 0;
};

/// Makes the snapshot service over a host camera for a timeline context (its explosions).
class ImageServices
{
public:
    using Factory = std::function<std::shared_ptr<IImageService>(Engine::Camera* hostCamera, ITimelineContext& context)>;
    /// Installed by the composition root; an empty factory brings back the stand-in.
    static void SetFactory(Factory factory);
    static std::shared_ptr<IImageService> Create(Engine::Camera* hostCamera, ITimelineContext& context);
    /// The host camera of snapshots: the last main step camera of the scene, inactive ones
    /// included, by the lookup the rendering layer installs; without one, the last camera of the
    /// scene.
    using CameraLocator = std::function<Engine::Camera*()>;
    static void SetHostCameraLocator(CameraLocator locator);
    static Engine::Camera* FindHostCamera();
};

/// The stand-in snapshot service: it renders nothing.
class NoImageService : public IImageService
{
public:
    Engine::Camera* ReferenceCamera() const override { return nullptr; }
    VEXO::ModelSDK::KRPCamera* HostCamera() const override { return nullptr; }
    RenderTexturePtr GetBrickSnapshot(SceneBrick&, RenderTexturePtr, TextureSize) override { return nullptr; }
    RenderTexturePtr GetSubBuildSnapshot(const ISubBuildInfo&, RenderTexturePtr, SnapshotSettings) override
    {
        return nullptr;
    }
    std::pair<RenderTexturePtr, float> GetConflictingElementSnapshot(SceneBrick&, RenderTexturePtr, float,
                                                                     TextureSize) override
    {
        return {nullptr, 0.0f};
    }
    std::pair<RenderTexturePtr, float> GetAlignmentElementSnapshot(SceneBrick&, RenderTexturePtr, float,
                                                                   TextureSize) override
    {
        return {nullptr, 0.0f};
    }
    RenderTexturePtr GetCustomCameraTransformSnapshot(RenderTexturePtr, Engine::Rect, Engine::Vector3, Engine::Quaternion,
                                                      TextureSize) override
    {
        return nullptr;
    }
    RenderTexturePtr GetStepSnapshot(const BiStep&, RenderTexturePtr, SnapshotSettings) override { return nullptr; }
    RenderTexturePtr GetViewInfoSnapshot(const ViewInfo&, RenderTexturePtr, const SnapshotSettings&) override
    {
        return nullptr;
    }
    void Cleanup() override {}
    RenderTexturePtr GetBrickSnapshot(SceneBrick&, RenderTexturePtr, TextureSize, float*) override { return nullptr; }
    RenderTexturePtr GetBrickSnapshot(SceneBrick&, RenderTexturePtr, TextureSize, float) override { return nullptr; }
    Snapshotting::BrickGroupBatchSnapshotResult GetBrickGroupBatchSnapshot(
        const std::vector<std::shared_ptr<Snapshotting::BatchBrickEntry>>&, const BiStep*, const ViewInfo*,
        std::optional<float>, bool) override
    {
        return {};
    }
    Snapshotting::BrickGroupBatchSnapshotResult GetBrickGroupBatchSnapshot(
        const std::vector<std::shared_ptr<Snapshotting::BatchBrickEntry>>&, std::optional<float>, bool) override
    {
        return {};
    }
};

}  // namespace ZORVPlatform::DataModels
