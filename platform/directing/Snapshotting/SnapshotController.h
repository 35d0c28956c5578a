#pragma once

// The base of every snapshot controller, the two controllers behind brick and group snapshots,
// and the backups with which a snapshot borrows the model's own scene bricks (their render
// layers and local poses) and gives them back. A controller fills its snapshot configuration and
// asks the host camera to render it; the host camera calls the controller back to place its
// camera just before it renders.
//
// Every borrowed brick is given back also when the render throws: the layer backup, the brick's
// rotation and the explosions are put back by guards, not only on the normal path.

#include "engine/scene/GameObject.h"  // before the instruction headers (see SceneBrick.h)

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "modelsdk/Model/SceneBrick.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"
#include "modelsdk/Rendering/RenderingLayer.h"
#include "platform/directing/Timeline/StepEnhancers.h"
#include "platform/loading/DataModels/Timeline/TimelineContext.h"

namespace ZORVPlatform::Snapshotting
{

using SceneBrick = VEXO::ModelSDK::Model::SceneBrick;
using TextureSize = std::optional<std::pair<int, int>>;
using Directing::Timeline::IExplosionsManager;
using DataModels::ExplosionMask;

/// The log category of the snapshot service.
inline constexpr const char* IMAGE_SERVICE_LOG = "ImageService";

/// Runs an action when it goes out of scope, also while an exception unwinds. A failing action
/// is logged, not thrown (a destructor must not throw).
class ScopeExit
{
public:
    explicit ScopeExit(std::function<void()> action) : _action(std::move(action)) {}
    ~ScopeExit();
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    std::function<void()> _action;
};

class SnapshotController
{
public:
    SnapshotController(VEXO::ModelSDK::KRPCamera* hostCamera, Engine::Camera* camera);
    virtual ~SnapshotController() = default;

    VEXO::ModelSDK::SnapshotConfig Config;
    /// The host camera, or none once its object is destroyed.
    VEXO::ModelSDK::KRPCamera* HostCamera() const { return _hostCamera.Get(); }

    /// Makes sure the target fits the configured size, then renders through the host camera.
    virtual void TakeScreenshot();
    /// Without a target, or with one of another size than `Config.TargetTextureSize`, a new
    /// texture ("SnapshotController", 24-bit depth, ARGB32) becomes the target. A texture the
    /// caller passed, or one handed to a caller before, is never destroyed: it stays its owner's.
    /// Only a texture this controller made during the running snapshot is released when replaced.
    virtual void RegenerateRenderTexture();

    static std::vector<Engine::Vector3> GetBoxVertices(Engine::Vector3 min, Engine::Vector3 max);
    /// Orthographic size 1, the vertices projected to the viewport (in place): the diagonal of
    /// their rectangle. The camera keeps orthographic size 1.
    static float GetOrthographicGroupFittingSize(Engine::Camera& camera, std::vector<Engine::Vector3>& vertices);
    /// The quality manager's factored screen size, each side at least 1.
    static std::pair<int, int> GetDefaultResolution();
    /// The background colour of a brick's snapshot: its see-through colour, clear without an object.
    static Engine::Color BrickBackgroundColor(SceneBrick& brick);

protected:
    // Held weakly: a service may outlive the camera it was made for, and then renders nothing.
    Engine::Ref<VEXO::ModelSDK::KRPCamera> _hostCamera;
    // The camera the configuration names, held weakly: a host whose camera was replaced leaves it
    // naming a freed one.
    Engine::Ref<Engine::Camera> _referenceCamera;

private:
    // The texture made for the running snapshot, not yet handed out.
    Engine::RenderTexture* _madeForRunningSnapshot = nullptr;
};

/// Records where each renderer of the borrowed bricks was and moves the bricks to the snapshot
/// layers; `RecoverLayers` (and the destructor) put every recorded renderer back.
class BrickDataBackup
{
public:
    BrickDataBackup(VEXO::ModelSDK::RenderingLayer& opaqueLayer, VEXO::ModelSDK::RenderingLayer& transparentLayer)
        : _opaqueLayer(&opaqueLayer), _transparentLayer(&transparentLayer)
    {
    }
    ~BrickDataBackup() { Dispose(); }
    BrickDataBackup(const BrickDataBackup&) = delete;
    BrickDataBackup& operator=(const BrickDataBackup&) = delete;

    void BackupAndChangeLayers(SceneBrick& brick);
    void BackupAndChangeLayers(const std::vector<SceneBrick*>& bricks);
    void RecoverLayers();
    /// Recovers and forgets: a second call does nothing.
    void Dispose();

private:
    VEXO::ModelSDK::RenderingLayer* _opaqueLayer;
    VEXO::ModelSDK::RenderingLayer* _transparentLayer;
    std::map<int, std::vector<Engine::Ref<Engine::GameObject>>> _layers;
    std::set<const Engine::GameObject*> _recorded;
};

/// One brick borrowed for a snapshot of it alone, for as long as the scope lives: the brick on the
/// snapshot layers (see-through rendering switched on in `config` for a see-through brick) and
/// every explosion undone (the explosion arrows hidden too when `hideArrows`). The end of the
/// scope, an unwinding exception included, refreshes the explosions and their arrows, then puts
/// the layers back and clears the see-through override.
class SingleBrickBorrowScope
{
public:
    SingleBrickBorrowScope(SceneBrick& brick, VEXO::ModelSDK::SnapshotConfig& config,
                           const std::shared_ptr<IExplosionsManager>& explosions, bool hideArrows);
    ~SingleBrickBorrowScope();
    SingleBrickBorrowScope(const SingleBrickBorrowScope&) = delete;
    SingleBrickBorrowScope& operator=(const SingleBrickBorrowScope&) = delete;

private:
    VEXO::ModelSDK::SnapshotConfig& _config;
    BrickDataBackup _layers;
    ScopeExit _restoreLayers;
    std::optional<ScopeExit> _refreshExplosions;
};

/// The local poses of borrowed bricks (with their parents and places among their siblings),
/// written back in list order.
class BrickTransformBackup
{
public:
    explicit BrickTransformBackup(std::vector<SceneBrick*> bricks) : _bricks(std::move(bricks)) {}
    void BackupTransforms();
    void RecoverTransforms();

private:
    struct Record
    {
        Engine::Ref<SceneBrick> brick;
        Engine::Ref<Engine::Transform> parent;
        int siblingIndex = 0;
        Engine::Vector3 localPosition;
        Engine::Quaternion localRotation;
        Engine::Vector3 localScale;
    };
    std::vector<SceneBrick*> _bricks;
    std::vector<Record> _backupData;
};

/// One brick at a fixed viewing angle (31 degrees from above) and a canonical turn (149 degrees
/// about the vertical), tightly framed.
class SingleBrickSnapshotController : public SnapshotController
{
public:
    SingleBrickSnapshotController(VEXO::ModelSDK::KRPCamera* hostCamera, Engine::Camera* refCamera,
                                  std::shared_ptr<IExplosionsManager> explosionsManager);

    Engine::Vector2 ExtraRotation{0.0f, 0.0f};
    float FixedOrthoSize = 0.0f;

    void ApplyCustomConfig();
    /// `orthoSize` (may be null) receives the orthographic size used.
    virtual std::shared_ptr<Engine::RenderTexture> TakeBrickSnapshot(SceneBrick& brick,
                                                                     std::shared_ptr<Engine::RenderTexture> texture,
                                                                     TextureSize targetTextureSize, float* orthoSize);

protected:
    virtual void SetupSnapshotCamera(Engine::Camera& camera);

private:
    Engine::Vector3 _angle{31.0f, 0.0f, 0.0f};
    Engine::Quaternion _brickDefaultRotation = Engine::Quaternion::Euler(0.0f, -211.0f, 0.0f);
    std::shared_ptr<IExplosionsManager> _explosionsManager;
    SceneBrick* _brick = nullptr;
    float _orthoSize = 0.0f;
};

/// A list of bricks as a step view shows them, framed by a fitting or by the view's camera data.
class BrickGroupSnapshotController : public SnapshotController
{
public:
    BrickGroupSnapshotController(VEXO::ModelSDK::KRPCamera* hostCamera, Engine::Camera* refCamera,
                                 std::shared_ptr<IExplosionsManager> explosionsManager);

    Engine::Vector2 ExtraRotation{0.0f, 0.0f};

    std::shared_ptr<Engine::RenderTexture> TakeBrickGroupSnapshot(const DataModels::ViewInfo& viewInfo,
                                                                  std::shared_ptr<Engine::RenderTexture> texture,
                                                                  const DataModels::SnapshotSettings& settings);
    std::shared_ptr<Engine::RenderTexture> TakeBrickGroupSnapshot(const std::vector<SceneBrick*>& bricks,
                                                                  const DataModels::ViewInfo& viewInfo,
                                                                  std::shared_ptr<Engine::RenderTexture> texture,
                                                                  const DataModels::SnapshotSettings& settings);

    /// Each side at least 1; the default resolution without a size.
    static std::pair<int, int> GetTextureSize(TextureSize targetTextureSize);
    static VEXO::ModelSDK::BackgroundData GetClearBackgroundData();
    /// The box grown about its centre by 1/k, k from the largest side against the threshold
    /// (k = 1 at or above it, `MinimumScale` for no size). `size` and the corners stay.
    static void ApplyScaling(Directing::Timeline::Fitting& fitting,
                             const DataModels::SnapshotSettings::ScalingSettings& scaling);
    /// The k of the rule above.
    static float ScalingFactor(const Directing::Timeline::Fitting& fitting,
                               const DataModels::SnapshotSettings::ScalingSettings& scaling);

    const std::shared_ptr<Directing::Timeline::Fitting>& CurrentFitting() const { return _fitting; }

protected:
    virtual void PositionCamera(Engine::Camera& camera);
    virtual void ApplyCustomConfig();
    /// The two turns about `pivot`: x degrees about the camera's up axis, then −y about its right axis.
    void ApplyExtraRotation(Engine::Camera& camera, Engine::Vector3 pivot) const;

    std::shared_ptr<Directing::Timeline::StepCameraData> _referenceCameraData;
    std::shared_ptr<IExplosionsManager> _explosionsManager;
    std::shared_ptr<Directing::Timeline::Fitting> _fitting;
};

}  // namespace ZORVPlatform::Snapshotting
