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
#include "platform/loading/DataModels/Timeline/TimelineData.h"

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

struct SnapshotSettings
{
    std::shared_ptr<Directing::Timeline::Fitting> Fitting;
    bool RecalculateFitting = false;
    std::optional<Directing::Timeline::FittingType> FittingType;
    bool ClearBackground = false;
    bool RenderNonOverlayUI = false;
    std::optional<ExplosionMask> OverrideExplosionMask;
    std::optional<std::pair<int, int>> OverrideTextureSize;
    std::optional<float> RecalculateFittingScalingOptions;
    bool RenderArrows = false;
    bool EnableOutline = false;
    Engine::GameObject* UIOverlayInstance = nullptr;
    std::optional<std::string> SavePngPath;
    std::shared_ptr<Directing::Timeline::StepCameraData> OverrideStepCameraData;

    /// Fitting recalculation and the non-overlay interface on, the rest off or none.
    static SnapshotSettings Default();
};

/// Rendered images of views.
class IImageService
{
public:
    virtual ~IImageService() = default;
    /// Renders the bricks of the view into the render texture; none when nothing was rendered.
    virtual std::shared_ptr<Engine::RenderTexture> GetViewInfoSnapshot(
        const ViewInfo& viewInfo, std::shared_ptr<Engine::RenderTexture> renderTexture,
        const SnapshotSettings& settings) = 0;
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
    /// included. Until the rendering layer installs its lookup, the last camera of the scene.
    using CameraLocator = std::function<Engine::Camera*()>;
    static void SetHostCameraLocator(CameraLocator locator);
    static Engine::Camera* FindHostCamera();
};

/// The stand-in snapshot service: it renders nothing.
class NoImageService final : public IImageService
{
public:
    std::shared_ptr<Engine::RenderTexture> GetViewInfoSnapshot(const ViewInfo&, std::shared_ptr<Engine::RenderTexture>,
                                                               const SnapshotSettings&) override
    {
        return nullptr;
    }
};

}  // namespace ZORVPlatform::DataModels
