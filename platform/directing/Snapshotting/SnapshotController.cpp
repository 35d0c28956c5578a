/*
 * Draws bricks into textures through a host camera and puts the scene back as it was. A Take
 * method fills Config, moves the bricks to the snapshot layers, takes the explosions out of the
 * way and calls TakeScreenshot, which makes sure of a texture and hands Config to the host. The
 * framing is not done there but in the callback each controller stores in Config, which reads
 * fields the Take method set just before. Config lives as long as its controller, so a value not
 * written for a snapshot carries over from the last one. Scope guards undo each loan in reverse
 * order, also when rendering throws.
 */
#include "platform/directing/Snapshotting/SnapshotController.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "engine/math/Mathf.h"
#include "engine/scene/Transform.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Rendering/BoundsUtils.h"
#include "platform/agents-framework/Utils/TextureUtils.h"
#include "platform/loading/Quality/QualityManager.h"

namespace ZORVPlatform::Snapshotting
{

using VEXO::ModelSDK::BackgroundData;
using VEXO::ModelSDK::BoundsUtils;
using VEXO::ModelSDK::RenderConstants;
using VEXO::ModelSDK::SnapshotFitMode;
using VEXO::ModelSDK::TransparentOverride;
using VEXO::ModelSDK::VEXOLogger;

// A destructor that lets an exception out ends the program, and this one may run while another
// exception is already unwinding. A failed restore is therefore logged and swallowed here.
ScopeExit::~ScopeExit()
{
    // A guard without an action has nothing to put back.
    if (!_action)
        return;
    try
    {
        _action();
    }
    catch (const std::exception& e)
    {
        VEXOLogger::LogError(IMAGE_SERVICE_LOG, "Restoring after a snapshot failed: {0}", e.what());
    }
}

// ---------------------------------------------------------------------------------------------
// SnapshotController

SnapshotController::SnapshotController(VEXO::ModelSDK::KRPCamera* hostCamera, Engine::Camera* camera)
    : Config(camera), _hostCamera(hostCamera), _referenceCamera(camera)
{
}

// Expects Config to be filled for this snapshot. The result is left in Config.TargetTexture, where
// the Take methods pick it up.
void SnapshotController::TakeScreenshot()
{
    // A texture made by an earlier snapshot was handed to its caller with that snapshot.
    _madeForRunningSnapshot = nullptr;
    // Comes before the checks below, so Config.TargetTexture is a texture of the requested size
    // even when nothing gets drawn into it.
    RegenerateRenderTexture();
    // A reference camera destroyed since the controller was made is not read: nothing is drawn,
    // as for a host that is gone.
    if (Config.RefCamera != nullptr && _referenceCamera.Get() == nullptr)
        return;
    // The host is held by a weak reference and looked up for each snapshot, since it can be
    // destroyed while the controller lives on.
    if (VEXO::ModelSDK::KRPCamera* host = _hostCamera.Get())
        host->RenderSnapshot(Config, Config.RefCamera);
}

// Keeps the texture in Config when its size already matches, and otherwise puts a new one in its
// place. The Take methods copy the size of a texture they are given into TargetTextureSize, so a
// caller's texture passes this test and is drawn into directly.
void SnapshotController::RegenerateRenderTexture()
{
    const auto [width, height] = Config.TargetTextureSize;
    if (Config.TargetTexture != nullptr && Config.TargetTexture->width() == width && Config.TargetTexture->height() == height)
        return;
    // Only a texture made during the running snapshot is released here. One that came from a
    // caller, or was handed out by an earlier snapshot, may still be in use and is merely replaced
    // in Config.
    if (Config.TargetTexture != nullptr && Config.TargetTexture.get() == _madeForRunningSnapshot)
        Config.TargetTexture->Release();
    auto texture = std::make_shared<Engine::RenderTexture>(std::max(width, 1), std::max(height, 1),
                                                           Engine::RenderTextureFormat::ARGB32);
    texture->name = "SnapshotController";
    texture->Create();
    Config.TargetTexture = texture;
    // Kept for the identity test above only; ownership stays with the shared pointer.
    _madeForRunningSnapshot = texture.get();
}

// All eight corners are needed because the camera may look at the box from any angle, and then any
// corner can be the outermost one on screen.
std::vector<Engine::Vector3> SnapshotController::GetBoxVertices(Engine::Vector3 min, Engine::Vector3 max)
{
    return {
        {min.x, min.y, min.z}, {min.x, min.y, max.z}, {min.x, max.y, min.z}, {min.x, max.y, max.z},
        {max.x, min.y, min.z}, {max.x, min.y, max.z}, {max.x, max.y, min.z}, {max.x, max.y, max.z},
    };
}

// Finds the orthographic size at which the projected points fit the view. The points are measured
// at size 1, and the diagonal of their viewport rectangle is the answer. Points spanning 0.3 by
// 0.4 of the view give 0.5; at size 0.5 they span 0.6 by 0.8, a diagonal of exactly 1, so neither
// side exceeds the view. The camera must already be orthographic, turned and aimed at the middle
// of the points. It is left at size 1, so the caller has to assign the result.
float SnapshotController::GetOrthographicGroupFittingSize(Engine::Camera& camera, std::vector<Engine::Vector3>& vertices)
{
    camera.orthographicSize = 1.0f;
    float minX = std::numeric_limits<float>::max(), minY = minX;
    // The lowest value, not min(), which for floats is the smallest positive number and would hide
    // negative coordinates.
    float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
    for (Engine::Vector3& v : vertices)
    {
        // Overwrites the caller's world positions with viewport coordinates, so the list cannot be
        // used as world points afterwards.
        v = camera.WorldToViewportPoint(v);
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    // Without points the extremes are still at their start values, and their difference would
    // overflow to an infinite size.
    if (vertices.empty())
        return 0.0f;
    const float dy = maxY - minY, dx = maxX - minX;
    return std::abs(std::sqrt(dy * dy + dx * dx)) * camera.orthographicSize;
}

std::pair<int, int> SnapshotController::GetDefaultResolution()
{
    // Falls back to making a quality manager when there is no instance to ask.
    auto manager = Rendering::QualityManager::Instance();
    const auto [width, height] = manager ? manager->GetFactoredScreenSize()
                                         : Rendering::QualityManager::MakeInstance().GetFactoredScreenSize();
    // A screen of no size (not shown yet, minimised, or scaled down to nothing) would give a
    // camera aspect of 0 / 0 and a projection of no numbers: each side is at least 1, the size of
    // the texture the snapshot then draws into.
    return {std::max(width, 1), std::max(height, 1)};
}

// A brick without an object gets fully transparent black.
Engine::Color SnapshotController::BrickBackgroundColor(SceneBrick& brick)
{
    Engine::GameObject* object = brick.gameObject();
    return object != nullptr ? VEXO::ModelSDK::SnapshotUtils::GetTransparentColor(*object) : Engine::Color(0, 0, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Backups

void BrickDataBackup::BackupAndChangeLayers(SceneBrick& brick)
{
    // The layers have to be recorded before SetLayers below overwrites them. In a list of bricks
    // each one is recorded and moved before the next is looked at, which is how an object can turn
    // up already on a snapshot layer.
    for (const auto* list : {&brick.Renderers, &brick.TransparentRenderers})
        for (Engine::Renderer* renderer : *list)
        {
            Engine::GameObject* object = renderer != nullptr ? renderer->gameObject() : nullptr;
            // An object met again (a brick listed twice, a renderer in both lists) keeps the layer
            // it had before the snapshot, not the snapshot layer it was moved to meanwhile.
            if (object == nullptr || !_recorded.insert(object).second)
                continue;
            // Grouped by the former layer, so restoring needs one pass per layer. The objects are
            // weak references and may be destroyed before that.
            _layers[object->layer].emplace_back(object);
        }
    brick.SetLayers(*_opaqueLayer, *_transparentLayer);
}

void BrickDataBackup::BackupAndChangeLayers(const std::vector<SceneBrick*>& bricks)
{
    for (SceneBrick* brick : bricks)
        if (brick != nullptr)
            BackupAndChangeLayers(*brick);
}

// Leaves the records in place, so calling it twice writes the same layers again.
void BrickDataBackup::RecoverLayers()
{
    for (const auto& [layer, objects] : _layers)
        for (const auto& object : objects)
            if (Engine::GameObject* o = object.Get())
                o->layer = layer;
}

// Clearing the set of recorded objects matters for reuse: an object still listed there would be
// skipped by the next backup, and its layer at that time would not be recorded.
void BrickDataBackup::Dispose()
{
    RecoverLayers();
    _layers.clear();
    _recorded.clear();
}

// Stores the place among the siblings along with the local pose, because moving a brick to another
// parent and back loses that place.
void BrickTransformBackup::BackupTransforms()
{
    for (SceneBrick* brick : _bricks)
    {
        if (brick == nullptr)
            continue;
        Engine::Transform* t = brick->transform();
        _backupData.push_back(Record{Engine::Ref<SceneBrick>(brick), Engine::Ref<Engine::Transform>(t->parent()),
                                     t->GetSiblingIndex(), t->localPosition(), t->localRotation(), t->localScale()});
    }
}

// Works in passes: parents and local poses first, then sibling places, then bounds. A brick
// destroyed meanwhile is skipped in each pass, and one whose former parent is gone ends up without
// a parent.
void BrickTransformBackup::RecoverTransforms()
{
    std::vector<const Record*> moved;
    for (const Record& record : _backupData)
    {
        SceneBrick* brick = record.brick.Get();
        if (brick == nullptr)
            continue;
        Engine::Transform* t = brick->transform();
        // A brick lent to a helper object goes back under its own parent, at its own place among
        // its siblings.
        Engine::Transform* parent = record.parent.Get();
        if (t->parent() != parent || t->GetSiblingIndex() != record.siblingIndex)
        {
            if (t->parent() != parent)
                t->SetParent(parent, false);
            moved.push_back(&record);
        }
        // Local values count relative to the parent, so they are written after the parent is back.
        t->SetLocalPosition(record.localPosition);
        t->SetLocalRotation(record.localRotation);
        t->SetLocalScale(record.localScale);
    }
    // Lowest index first, so that a later insertion does not push an earlier one off its place.
    // Say A and B of the children A, B, C were lent and came back as C, A, B. A to 0 gives A, C,
    // B, then B to 1 gives A, B, C. Starting with B would give C, B, A and then A, C, B.
    std::stable_sort(moved.begin(), moved.end(),
                     [](const Record* a, const Record* b) { return a->siblingIndex < b->siblingIndex; });
    for (const Record* record : moved)
        if (SceneBrick* brick = record->brick.Get())
            brick->transform()->SetSiblingIndex(record->siblingIndex);
    // The bricks were measured where the snapshot had put them: the bounds they keep (read later
    // without measuring again) are taken again where they stand now.
    for (const Record& record : _backupData)
        if (SceneBrick* brick = record.brick.Get())
            brick->CalculateBounds(true);
}

// ---------------------------------------------------------------------------------------------
// Single brick

SingleBrickSnapshotController::SingleBrickSnapshotController(VEXO::ModelSDK::KRPCamera* hostCamera,
                                                             Engine::Camera* refCamera,
                                                             std::shared_ptr<IExplosionsManager> explosionsManager)
    : SnapshotController(hostCamera, refCamera), _explosionsManager(std::move(explosionsManager))
{
    ApplyCustomConfig();
}

// The guard for the layers is a member built before the body runs, so the layers come back even if
// the body throws halfway. It captures this, which ties the scope to its place in memory.
SingleBrickBorrowScope::SingleBrickBorrowScope(SceneBrick& brick, VEXO::ModelSDK::SnapshotConfig& config,
                                               const std::shared_ptr<IExplosionsManager>& explosions, bool hideArrows)
    : _config(config),
      _layers(RenderConstants::SNAPSHOT_LAYER(), RenderConstants::SNAPSHOT_TRANSPARENT_LAYER()),
      _restoreLayers(
          [this]
          {
              _layers.RecoverLayers();
              _config.EnableTransparentRendering = TransparentOverride::NoOverride;
          })
{
    _layers.BackupAndChangeLayers(brick);
    // Only a transparent brick changes the setting; for an opaque one it stays as it was.
    if (brick.IsTransparent)
        _config.EnableTransparentRendering = TransparentOverride::EnableTransparency;
    if (!explosions)
        return;
    explosions->UndoExplosions(ExplosionMask::All);
    if (hideArrows)
        explosions->SetArrowsVisibility(false);
    // Armed once the explosions have been undone. The action holds its own shared pointer, which
    // keeps the manager alive until the refresh has run.
    _refreshExplosions.emplace(
        [explosions, hideArrows]
        {
            explosions->RefreshExplosions(ExplosionMask::All);
            if (hideArrows)
                explosions->SetArrowsVisibility(true);
            // Runs last, when the explosions and the arrows' visibility are back, and also when
            // the arrows were not hidden.
            explosions->RefreshArrows();
        });
}

// Members end in reverse order: the explosions are refreshed before the layers come back.
SingleBrickBorrowScope::~SingleBrickBorrowScope() = default;

void SingleBrickSnapshotController::ApplyCustomConfig()
{
    // The callback captures this, so the controller must not move while Config can still be used.
    Config.CustomCameraTransformProvider = [this](Engine::Camera& camera) { SetupSnapshotCamera(camera); };
    // These masks must name the same layers that SingleBrickBorrowScope moves the brick to. They
    // are what keeps the rest of the scene out of the picture.
    Config.OpaqueLayers = static_cast<int>(RenderConstants::SNAPSHOT_LAYER().Bit());
    Config.TransparentLayers = static_cast<int>(RenderConstants::SNAPSHOT_TRANSPARENT_LAYER().Bit());
    Config.FitMode = SnapshotFitMode::Custom;
    Config.PaddingRatio = 0.05f;
    Config.OverrideOrtographic = true;
}

std::shared_ptr<Engine::RenderTexture> SingleBrickSnapshotController::TakeBrickSnapshot(
    SceneBrick& brick, std::shared_ptr<Engine::RenderTexture> texture, TextureSize targetTextureSize, float* orthoSize)
{
    // Read by SetupSnapshotCamera during the rendering, so it has to be set before TakeScreenshot.
    _brick = &brick;
    Config.LightAngle = RenderConstants::ORTHOGRAPHIC_MAIN_LIGHT_ROTATION;
    Config.FitTarget = brick.gameObject();
    Config.TargetTexture = texture;
    Config.BackgroundData = BackgroundData{nullptr, BrickBackgroundColor(brick), Engine::Color(1, 1, 1, 0)};
    // The given texture decides the size, then the requested size, then the screen. A requested
    // size is ignored when a texture is passed in.
    if (texture != nullptr)
        Config.TargetTextureSize = {texture->width(), texture->height()};
    else if (targetTextureSize)
        Config.TargetTextureSize = {std::max(targetTextureSize->first, 1), std::max(targetTextureSize->second, 1)};
    else
        Config.TargetTextureSize = GetDefaultResolution();

    {
        SingleBrickBorrowScope borrowed(brick, Config, _explosionsManager, false);
        Engine::Ref<SceneBrick> turned(&brick);
        // Read after the borrow scope has undone the explosions. The guard below is declared later
        // than that scope and so runs earlier: the brick is turned back before the explosions are
        // refreshed.
        const Engine::Quaternion rotation = brick.transform()->rotation();
        ScopeExit turnBack(
            [&]
            {
                if (SceneBrick* b = turned.Get())
                {
                    b->transform()->SetRotation(rotation);
                    // Measured turned for the framing: the bounds it keeps are those of its own pose.
                    b->CalculateBounds(true);
                }
            });
        brick.transform()->SetRotation(_brickDefaultRotation);
        TakeScreenshot();
    }
    // Written by SetupSnapshotCamera while the picture is rendered, so it can only be read after
    // TakeScreenshot.
    if (orthoSize != nullptr)
        *orthoSize = _orthoSize;
    // Taken from Config rather than the parameter, which is null when the texture was made here.
    return Config.TargetTexture;
}

// Frames the brick in the default rotation TakeBrickSnapshot has just given it, which is why its
// bounds are measured again first.
void SingleBrickSnapshotController::SetupSnapshotCamera(Engine::Camera& camera)
{
    _brick->CalculateBounds(true);
    const Engine::Bounds bounds = _brick->GetBrickBounds();
    const Engine::Vector3 c = bounds.center, e = bounds.extents, s = e * 2.0f;
    Engine::Transform* t = camera.transform();
    // The components are swapped on purpose of axes: y tilts about the x axis and x turns about
    // the y axis. The extra turn precedes the fitting below, so the size is fitted to the turned
    // view.
    t->SetRotation(Engine::Quaternion::Euler(_angle) * Engine::Quaternion::Euler(ExtraRotation.y, ExtraRotation.x, 0.0f));
    // Uses the rotation set one line above. A box of 3 by 4 by 12 has a diagonal of 13, so the
    // camera stands 13 from its centre, the box lies between 6.5 and 19.5 along the view, and the
    // far plane is at least 26.
    t->SetPosition(c - t->forward() * s.magnitude());
    camera.nearClipPlane = 0.0f;
    // The camera stands the box's diagonal from its centre: the far plane reaches past its far side.
    camera.farClipPlane = std::max(camera.farClipPlane, 2.0f * s.magnitude());
    // Zero or less means that the size is fitted to the brick.
    if (FixedOrthoSize > 0.0f)
    {
        // The brick at a fixed scale: the caller's orthographic size, whatever the brick's size.
        camera.orthographicSize = FixedOrthoSize;
    }
    else
    {
        auto vertices = GetBoxVertices(c - e, c + e);
        camera.orthographicSize = GetOrthographicGroupFittingSize(camera, vertices);
    }
    _orthoSize = camera.orthographicSize;
    camera.clearFlags = Engine::CameraClearFlags::SolidColor;
    camera.backgroundColor = BrickBackgroundColor(*_brick);
}

// ---------------------------------------------------------------------------------------------
// Brick group

BrickGroupSnapshotController::BrickGroupSnapshotController(VEXO::ModelSDK::KRPCamera* hostCamera,
                                                           Engine::Camera* refCamera,
                                                           std::shared_ptr<IExplosionsManager> explosionsManager)
    : SnapshotController(hostCamera, refCamera), _explosionsManager(std::move(explosionsManager))
{
    // Not virtual here: a subclass applies its own configuration in its constructor.
    BrickGroupSnapshotController::ApplyCustomConfig();
}

void BrickGroupSnapshotController::ApplyCustomConfig()
{
    // Called with the controller's current fitting and camera data, so both must be set before
    // TakeScreenshot.
    Config.CustomCameraTransformProvider = [this](Engine::Camera& camera) { PositionCamera(camera); };
    Config.OpaqueLayers = static_cast<int>(RenderConstants::SNAPSHOT_LAYER().Bit());
    Config.TransparentLayers = static_cast<int>(RenderConstants::SNAPSHOT_TRANSPARENT_LAYER().Bit());
    Config.FitMode = SnapshotFitMode::Custom;
    Config.PaddingRatio = 0.05f;
    Config.BackgroundData = GetClearBackgroundData();
    Config.OverrideOrtographic = true;
}

// Raises each side to at least 1, so a request of 0 by 200 becomes 1 by 200.
std::pair<int, int> BrickGroupSnapshotController::GetTextureSize(TextureSize targetTextureSize)
{
    if (!targetTextureSize)
        return GetDefaultResolution();
    return {std::max(targetTextureSize->first, 1), std::max(targetTextureSize->second, 1)};
}

BackgroundData BrickGroupSnapshotController::GetClearBackgroundData()
{
    return BackgroundData{nullptr, Engine::Color(0, 0, 0, 0), Engine::Color(1, 1, 1, 0)};
}

// Runs linearly from MinimumScale for a box of no size up to 1 at the threshold and beyond. With a
// MinimumScale of 0.5, a threshold of 4 and a longest side of 2, t is 0.5 and the factor 0.75. A
// threshold of zero or less gives 1, which means no scaling.
float BrickGroupSnapshotController::ScalingFactor(const Directing::Timeline::Fitting& fitting,
                                                  const DataModels::SnapshotSettings::ScalingSettings& scaling)
{
    const float m = std::max({fitting.size.x, fitting.size.y, fitting.size.z});
    const float t = scaling.ScaleDownThreshold > 0.0f ? std::clamp(m / scaling.ScaleDownThreshold, 0.0f, 1.0f) : 1.0f;
    return scaling.MinimumScale + t * (1.0f - scaling.MinimumScale);
}

void BrickGroupSnapshotController::ApplyScaling(Directing::Timeline::Fitting& fitting,
                                                const DataModels::SnapshotSettings::ScalingSettings& scaling)
{
    // The test below is written as a negation so that a factor that is not a number is caught too.
    const float k = ScalingFactor(fitting, scaling);
    // No positive factor would turn the box inside out or divide by zero: keep the box.
    if (!(k > 0.0f))
        return;
    // Taken before min and max are rewritten, so both corners move about the same centre.
    const Engine::Vector3 c = fitting.Center();
    fitting.min = c + (fitting.min - c) / k;
    fitting.max = c + (fitting.max - c) / k;
}

std::shared_ptr<Engine::RenderTexture> BrickGroupSnapshotController::TakeBrickGroupSnapshot(
    const DataModels::ViewInfo& viewInfo, std::shared_ptr<Engine::RenderTexture> texture,
    const DataModels::SnapshotSettings& settings)
{
    return TakeBrickGroupSnapshot(viewInfo.ActiveBricks(), viewInfo, std::move(texture), settings);
}

// The nested scopes end in reverse order: the overlay is hidden, then the explosions come back,
// then the layers. Each guard is set up right after the change it undoes, or before it in the case
// of the layers.
std::shared_ptr<Engine::RenderTexture> BrickGroupSnapshotController::TakeBrickGroupSnapshot(
    const std::vector<SceneBrick*>& bricks, const DataModels::ViewInfo& viewInfo,
    std::shared_ptr<Engine::RenderTexture> texture, const DataModels::SnapshotSettings& settings)
{
    {
        BrickDataBackup layers(RenderConstants::SNAPSHOT_LAYER(), RenderConstants::SNAPSHOT_TRANSPARENT_LAYER());
        ScopeExit restoreLayers(
            [&]
            {
                layers.Dispose();
                Config.EnableTransparentRendering = TransparentOverride::NoOverride;
            });
        layers.BackupAndChangeLayers(bricks);

        // A camera from the settings wins over the one of the view. PositionCamera reads this
        // field during the rendering.
        _referenceCameraData = settings.OverrideStepCameraData ? settings.OverrideStepCameraData : viewInfo.CameraData;
        Config.TargetTexture = texture;
        Config.LightAngle = RenderConstants::ORTHOGRAPHIC_MAIN_LIGHT_ROTATION;
        if (settings.ClearBackground)
            Config.BackgroundData = GetClearBackgroundData();
        else
            Config.BackgroundData.reset();
        Config.RenderNonOverlayUI = settings.RenderNonOverlayUI;
        const bool anyTransparent =
            std::any_of(bricks.begin(), bricks.end(), [](SceneBrick* b) { return b != nullptr && b->IsTransparent; });
        // Transparency is forced on or off for the whole group, and one transparent brick is
        // enough to turn it on. The guard above takes the override away again.
        Config.EnableTransparentRendering =
            anyTransparent ? TransparentOverride::EnableTransparency : TransparentOverride::DisableTransparency;
        Config.TargetTextureSize = texture != nullptr ? std::pair<int, int>{texture->width(), texture->height()}
                                                      : GetTextureSize(settings.OverrideTextureSize);
        // Built anew for each snapshot, so the arrow layer of an earlier one does not stay in the
        // mask.
        uint32_t opaque = RenderConstants::SNAPSHOT_LAYER().Bit();
        if (settings.RenderArrows)
            opaque |= RenderConstants::ARROW_LAYER().Bit();
        Config.OpaqueLayers = static_cast<int>(opaque);
        Config.EnableOutline = settings.EnableOutline;

        std::optional<ScopeExit> restoreExplosions;
        if (_explosionsManager)
        {
            auto manager = _explosionsManager;
            const bool hasExplosions = viewInfo.Explosions && !viewInfo.Explosions->empty();
            // Each way of changing the explosions has its own way back: temporary ones are
            // reverted, undone ones are refreshed. The temporary way needs both a mask in the
            // settings and explosions in the view.
            if (hasExplosions && settings.OverrideExplosionMask)
            {
                manager->SetTemporaryExplosions(&viewInfo, *settings.OverrideExplosionMask);
                restoreExplosions.emplace([manager] { manager->RevertTemporaryExplosions(); });
            }
            else
            {
                manager->UndoExplosions(ExplosionMask::All);
                restoreExplosions.emplace([manager] { manager->RefreshExplosions(ExplosionMask::All); });
            }
        }

        // Must follow the change of the explosions, because the bounds depend on where the bricks
        // stand when they are drawn.
        if (settings.RecalculateFitting)
        {
            const Engine::Bounds bounds = BoundsUtils::GetBounds(bricks, BoundsUtils::BoundType::MeshBounds);
            _fitting = std::make_shared<Directing::Timeline::Fitting>(bounds.center - bounds.extents,
                                                                      bounds.center + bounds.extents);
            // Safe to change in place, since this fitting was made just above and is not shared
            // with the view or the settings.
            if (settings.RecalculateFittingScalingOptions)
                ApplyScaling(*_fitting, *settings.RecalculateFittingScalingOptions);
        }
        else if (settings.FittingType)
        {
            // Looks in the view's own camera data even when the settings override the camera.
            // Without a fitting, PositionCamera falls back on the stored camera data.
            _fitting = viewInfo.CameraData ? viewInfo.CameraData->GetFittingForType(settings.FittingType) : nullptr;
        }
        else
        {
            _fitting = settings.Fitting;
        }

        std::optional<ScopeExit> hideOverlay;
        if (settings.UIOverlayInstance != nullptr)
        {
            DataModels::ISnapShotUIOverLay* overlay = settings.UIOverlayInstance;
            VEXO::ModelSDK::KRPCamera* host = _hostCamera.Get();
            overlay->SetCamera(host != nullptr ? host->LocalCamera() : nullptr);
            overlay->Show();
            if (host != nullptr)
                host->ClearDepthBeforeDefaultAndNonOverlay = true;
            // The host is looked up again when the guard runs, as it may have been destroyed since
            // the overlay was shown.
            hideOverlay.emplace(
                [this, overlay]
                {
                    overlay->Hide();
                    if (VEXO::ModelSDK::KRPCamera* camera = _hostCamera.Get())
                        camera->ClearDepthBeforeDefaultAndNonOverlay = false;
                });
        }

        TakeScreenshot();
    }

    // Saving waits until the scope above has closed, so the scene is already restored while the
    // file is written.
    if (settings.SavePngPath && !settings.SavePngPath->empty() && Config.TargetTexture != nullptr)
    {
        std::string path = *settings.SavePngPath;
        // The comparison is case-sensitive: "step" becomes "step.png", and "step.PNG" becomes
        // "step.PNG.png".
        if (path.size() < 4 || path.compare(path.size() - 4, 4, ".png") != 0)
            path += ".png";
        try
        {
            Utils::TextureExtensions::SaveAsPNG(*Config.TargetTexture, path);
        }
        catch (const std::exception& e)
        {
            // The picture is still the caller's: a refused path only loses the file.
            VEXOLogger::LogError(IMAGE_SERVICE_LOG, "Could not save the snapshot: {0}", e.what());
        }
    }
    return Config.TargetTexture;
}

// Turns the camera about its own up axis and then about its right axis, which is read after the
// first turn has changed it. Circling the pivot keeps the distance to it. PositionCamera calls
// this last, so unlike for a single brick the orthographic size does not follow the extra
// rotation.
void BrickGroupSnapshotController::ApplyExtraRotation(Engine::Camera& camera, Engine::Vector3 pivot) const
{
    Engine::Transform* t = camera.transform();
    t->RotateAround(pivot, t->up(), ExtraRotation.x);
    t->RotateAround(pivot, t->right(), -ExtraRotation.y);
}

// A usable fitting decides the position and size, and the camera data then supplies only the
// viewing direction. Without one, the camera data is applied whole. With neither, the camera is
// left as it is.
void BrickGroupSnapshotController::PositionCamera(Engine::Camera& camera)
{
    Engine::Transform* t = camera.transform();
    if (_referenceCameraData)
        t->SetPositionAndRotation(_referenceCameraData->position, _referenceCameraData->rotation);
    // A box of practically no size, such as one around no bricks, cannot be framed and counts as
    // no fitting.
    if (_fitting && _fitting->size.magnitude() > Engine::Mathf::Epsilon)
    {
        camera.orthographic = true;
        // Drops a projection matrix that the other branch may have set for an earlier snapshot, so
        // that the orthographic size and clip planes below take effect.
        camera.ResetProjectionMatrix();
        camera.nearClipPlane = Engine::Mathf::Epsilon;
        const float distance = _fitting->size.magnitude();
        // The camera stands that far from the box centre: the far plane reaches past the box's
        // far side however the box is turned.
        camera.farClipPlane =
            std::max(camera.farClipPlane, distance + Engine::Vector3::Distance(_fitting->min, _fitting->max));
        // Needs the rotation set at the top of the method. Moving back along the view direction
        // puts the box centre in the middle of the picture, as the fitting size requires.
        t->SetPosition(_fitting->Center() - t->forward() * distance);
        auto vertices = GetBoxVertices(_fitting->min, _fitting->max);
        camera.orthographicSize = GetOrthographicGroupFittingSize(camera, vertices);
        ApplyExtraRotation(camera, _fitting->Center());
        return;
    }
    if (!_referenceCameraData)
        return;
    camera.fieldOfView = _referenceCameraData->fov;
    // The far plane is only ever pushed out, so a camera that already sees further keeps its
    // range.
    camera.farClipPlane = std::max(camera.farClipPlane, _referenceCameraData->FarClipPlane());
    // Camera data that was never framed carries no projection: the camera keeps its own.
    if (_referenceCameraData->projectionMatrix != Engine::Matrix4x4::zero)
        camera.SetProjectionMatrix(_referenceCameraData->projectionMatrix);
    camera.orthographic = _referenceCameraData->orthographic;
    camera.orthographicSize = _referenceCameraData->orthographicSize;
    // There is no box centre here, so the extra turn goes about the rotation point stored with the
    // camera data.
    ApplyExtraRotation(camera, _referenceCameraData->rotationPoint);
}

}  // namespace ZORVPlatform::Snapshotting
