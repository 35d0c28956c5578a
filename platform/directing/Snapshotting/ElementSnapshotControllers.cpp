/*
 * Renders bricks or the whole scene into a render texture through the inherited TakeScreenshot,
 * and manages the canvas of a snapshot overlay. Every snapshot method fills the shared Config
 * first, including a callback that poses the camera, then takes the screenshot and returns
 * Config.TargetTexture. The callbacks find their brick again through Config.FitTarget, so that
 * field has to be set before the render. Temporary changes to bricks, explosions and transparency
 * are tied to scopes that end before the result is returned. The overlay part shares nothing with
 * the snapshots' Config and creates its canvas on first use.
 */
#include "platform/directing/Snapshotting/ElementSnapshotControllers.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Debug.h"
#include "engine/math/Matrix4x4.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Transform.h"
#include "engine/scene/ui/Canvas.h"

namespace ZORVPlatform::Snapshotting
{

using VEXO::ModelSDK::BackgroundData;
using VEXO::ModelSDK::RenderConstants;
using VEXO::ModelSDK::SnapshotFitMode;
using VEXO::ModelSDK::TransparentOverride;

namespace
{
// Works per component, so (-2, 3, -1) becomes (2, 3, 1).
Engine::Vector3 Abs(Engine::Vector3 v)
{
    return {std::abs(v.x), std::abs(v.y), std::abs(v.z)};
}

// An existing texture decides the size, even when another size is asked for. Without one the
// requested size counts, each side raised to at least 1, so (0, 256) becomes (1, 256). With
// neither, the default resolution is used.
std::pair<int, int> TargetSizeOf(const std::shared_ptr<Engine::RenderTexture>& texture, TextureSize targetTextureSize)
{
    if (texture != nullptr)
        return {texture->width(), texture->height()};
    if (targetTextureSize)
        return {std::max(targetTextureSize->first, 1), std::max(targetTextureSize->second, 1)};
    return SnapshotController::GetDefaultResolution();
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Look-alike elements

ConflictingElementsScreenshotController::ConflictingElementsScreenshotController(
    VEXO::ModelSDK::KRPCamera* hostCamera, Engine::Camera* refCamera, std::shared_ptr<IExplosionsManager> explosionsManager)
    : SnapshotController(hostCamera, refCamera), _explosionsManager(std::move(explosionsManager))
{
}

// Returns the texture together with the orthographic size the camera had when OnPositioned ran, or
// 1 if that callback was not called. The texture is read back from Config rather than from the
// parameter, because SetupSnapshotCamera regenerates the render texture on the way.
std::pair<std::shared_ptr<Engine::RenderTexture>, float> ConflictingElementsScreenshotController::TakeBrickSnapshot(
    SceneBrick& brick, std::shared_ptr<Engine::RenderTexture> texture, float inverseRootCanvasScale,
    TextureSize targetTextureSize)
{
    _inverseRootCanvasScale = inverseRootCanvasScale;
    Config.CustomCameraTransformProvider = [this](Engine::Camera& camera) { SetupSnapshotCamera(camera); };
    Config.OpaqueLayers = static_cast<int>(RenderConstants::SNAPSHOT_LAYER().Bit());
    Config.TransparentLayers = static_cast<int>(RenderConstants::SNAPSHOT_TRANSPARENT_LAYER().Bit());
    Config.FitMode = SnapshotFitMode::Custom;
    Config.PaddingRatio = 0.1f;
    Config.OverrideOrtographic = true;
    Config.FitTarget = brick.gameObject();
    Config.LightAngle = RenderConstants::ORTHOGRAPHIC_MAIN_LIGHT_ROTATION;
    Config.TargetTexture = texture;
    Config.BackgroundData = BackgroundData{nullptr, BrickBackgroundColor(brick), Engine::Color(1, 1, 1, 0)};
    // Only the width is final here: SetupSnapshotCamera replaces the height to follow the brick's
    // shape whenever the brick has a width.
    Config.TargetTextureSize = TargetSizeOf(texture, targetTextureSize);

    float captured = 1.0f;
    {
        // The inner block ends the borrowing before the method returns, and also when the render
        // throws.
        SingleBrickBorrowScope borrowed(brick, Config, _explosionsManager, true);
        Config.OnPositioned = [&captured](Engine::Camera& camera) { captured = camera.orthographicSize; };
        TakeScreenshot();
        Config.OnPositioned = nullptr;
    }
    return {Config.TargetTexture, captured};
}

void ConflictingElementsScreenshotController::SetupSnapshotCamera(Engine::Camera& camera)
{
    Engine::Transform* t = camera.transform();
    // This size does not frame the brick; the explicit projection matrix set further down does. It
    // is the value the camera carries when its size is captured for the caller.
    camera.orthographicSize = 5.0f;
    t->SetPositionAndRotation(Engine::Vector3::zero, Engine::Quaternion::identity);
    camera.orthographic = true;

    // Without a brick the camera keeps the neutral pose set above, and neither the projection, the
    // target nor the background is touched.
    SceneBrick* brick = Config.FitTarget != nullptr ? Config.FitTarget->GetComponent<SceneBrick>() : nullptr;
    if (brick == nullptr)
        return;
    brick->CalculateBounds(true);
    const Engine::Bounds bounds = brick->GetBrickBounds();
    const Engine::Vector3 c = bounds.center, e = bounds.extents;

    t->SetPosition(c);
    t->SetRotation(Engine::Quaternion::Euler(_angle));
    // The rotation has to be set before this line, since forward() depends on it. Backing away
    // along it keeps the centre of the box on the camera's axis.
    t->SetPosition(c - t->forward() * (e * 2.0f).magnitude());
    // The camera stands the box's diagonal from its centre: the far plane reaches past its far side,
    // and the near plane lies before its near side (a main step camera keeps its near plane farther
    // out than a small element's nearest corner).
    camera.farClipPlane = std::max(camera.farClipPlane, 2.0f * (e * 2.0f).magnitude());
    // With extents (1, 2, 2) the full diagonal is 6 and half of it 3. The camera stands 6 from the
    // centre, the box lies between depths 3 and 9 however it is turned, the near plane is at most
    // 3 and the far plane at least 12.
    camera.nearClipPlane = std::min(camera.nearClipPlane, e.magnitude());

    const Engine::Vector3 cl = t->InverseTransformPoint(c);
    // Turned extents may point the other way: their lengths frame the brick the right way up.
    const Engine::Vector3 el = Abs(t->InverseTransformDirection(e));

    // The width stays and the height follows the brick's shape, up to the largest render target;
    // a brick thinner than that allows is framed wider than itself, at its full height and
    // undistorted. The height is measured against the width itself, not the larger side asked
    // for: a request taller than wide would otherwise stretch the brick up.
    auto& [width, height] = Config.TargetTextureSize;
    float halfWidth = el.x;
    if (el.x > 0.0f)
    {
        // With el = (2, 1) and a width of 256 the height becomes 128. If MaxSize were 16384, el =
        // (1, 100) would ask for 25600: the height stops at 16384 and halfWidth grows to 100 * 256
        // / 16384 = 1.5625, which keeps the window and the texture in the same ratio.
        const float fitted = (2.0f * el.y) / (2.0f * el.x) * static_cast<float>(width);
        const float maxHeight = static_cast<float>(Engine::RenderTexture::MaxSize);
        // The limit is applied while the value is still a float, so a very thin brick cannot
        // overflow the conversion to int. A flat brick still gets one pixel row. Writing through
        // the reference updates Config.TargetTextureSize itself.
        height = std::max(1, static_cast<int>(std::min(fitted, maxHeight)));
        if (fitted > maxHeight)
            halfWidth = el.y * static_cast<float>(width) / static_cast<float>(height);
    }
    // The matrix takes its own copy of the clip planes, so both have to be final by now.
    camera.SetProjectionMatrix(Engine::Matrix4x4::Ortho(cl.x - halfWidth, cl.x + halfWidth, cl.y - el.y,
                                                        cl.y + el.y, camera.nearClipPlane,
                                                        camera.farClipPlane));
    // The fitted height must be in Config before this call, and the camera's target is assigned
    // after it so that it points to the regenerated texture.
    RegenerateRenderTexture();
    camera.targetTexture = Config.TargetTexture;
    camera.SetAspect(static_cast<float>(width) / static_cast<float>(height));

    camera.clearFlags = Engine::CameraClearFlags::SolidColor;
    camera.backgroundColor = BrickBackgroundColor(*brick);
}

// ---------------------------------------------------------------------------------------------
// Alignment elements

std::pair<std::shared_ptr<Engine::RenderTexture>, float> AlignmentElementsScreenshotController::TakeBrickSnapshot(
    SceneBrick& brick, std::shared_ptr<Engine::RenderTexture> texture, float, TextureSize targetTextureSize)
{
    // The unnamed float parameter takes no part in this kind of snapshot.
    Config.CustomCameraTransformProvider = [this](Engine::Camera& camera) { PositionInitialScreenshotCamera(camera); };
    Config.OpaqueLayers = static_cast<int>(RenderConstants::SNAPSHOT_LAYER().Bit());
    Config.TransparentLayers = static_cast<int>(RenderConstants::SNAPSHOT_TRANSPARENT_LAYER().Bit());
    Config.FitMode = SnapshotFitMode::Custom;
    Config.PaddingRatio = 0.0f;
    Config.OverrideOrtographic = true;
    Config.BackgroundData = BackgroundData{nullptr, Engine::Color(1, 1, 1, 0), Engine::Color(1, 1, 1, 0)};
    Config.FitTarget = brick.gameObject();
    Config.LightAngle = RenderConstants::ORTHOGRAPHIC_MAIN_LIGHT_ROTATION;
    Config.TargetTexture = texture;
    Config.TargetTextureSize = TargetSizeOf(texture, targetTextureSize);
    {
        BrickDataBackup layers(RenderConstants::SNAPSHOT_LAYER(), RenderConstants::SNAPSHOT_TRANSPARENT_LAYER());
        // Armed before any layer is changed, so a throw from the layer change or the render still
        // restores the layers and the transparency override. It is declared after the backup it
        // uses and therefore runs while that backup still exists.
        ScopeExit restoreLayers(
            [&]
            {
                layers.RecoverLayers();
                Config.EnableTransparentRendering = TransparentOverride::NoOverride;
            });
        layers.BackupAndChangeLayers(brick);
        if (brick.IsTransparent)
            Config.EnableTransparentRendering = TransparentOverride::EnableTransparency;
        TakeScreenshot();
    }
    // orthoSize is the brick's height divided by its width, set while the camera was positioned: a
    // brick 4 wide and 2 high gives 0.5.
    return {Config.TargetTexture, orthoSize};
}

// Looks at the brick along the world's z axis without any turn, so the bounds' x and y extents can
// serve directly as the window.
void AlignmentElementsScreenshotController::PositionInitialScreenshotCamera(Engine::Camera& camera)
{
    camera.nearClipPlane = 0.00001f;
    camera.clearFlags = Engine::CameraClearFlags::SolidColor;
    SceneBrick* brick = Config.FitTarget != nullptr ? Config.FitTarget->GetComponent<SceneBrick>() : nullptr;
    if (brick == nullptr)
        return;
    camera.backgroundColor = BrickBackgroundColor(*brick);
    brick->CalculateBounds(true);
    const Engine::Bounds bounds = brick->GetBrickBounds();
    const Engine::Vector3 c = bounds.center, e = bounds.extents, s = e * 2.0f;
    // A brick without width has no ratio to give.
    orthoSize = s.x > 0.0f ? s.y / s.x : 0.0f;
    // The camera stands the brick's depth in front of its centre: the far plane reaches past its back.
    camera.farClipPlane = std::max(camera.farClipPlane, 2.0f * s.z + camera.nearClipPlane);
    // The window is exactly the brick's width and height. The picture therefore fills the target
    // edge to edge and is stretched when the target has another shape; the ratio in orthoSize
    // keeps the true proportions.
    camera.SetProjectionMatrix(Engine::Matrix4x4::Ortho(-e.x, e.x, -e.y, e.y, camera.nearClipPlane, camera.farClipPlane));
    camera.orthographicSize = std::max(s.x, s.y) * 0.5f / camera.aspect();
    Engine::Transform* t = camera.transform();
    t->SetRotation(Engine::Quaternion::identity);
    // For a brick 2 deep the camera stands just over 2 from the centre, the front lies at about 1,
    // the back at about 3 and the far plane at 4 or beyond.
    t->SetPosition(c - t->forward() * (s.z + camera.nearClipPlane));
}

// ---------------------------------------------------------------------------------------------
// Custom camera pose

CustomPositionScreenshotController::CustomPositionScreenshotController(
    VEXO::ModelSDK::KRPCamera* hostCamera, Engine::Camera* refCamera, std::shared_ptr<IExplosionsManager> explosionsManager)
    : BrickGroupSnapshotController(hostCamera, refCamera, std::move(explosionsManager))
{
    // A constructor does not dispatch to overrides in further derived classes; naming the class
    // makes that explicit.
    CustomPositionScreenshotController::ApplyCustomConfig();
}

void CustomPositionScreenshotController::ApplyCustomConfig()
{
    // A new configuration's values: the whole scene as the camera sees it, no layer override, no
    // orthographic override, no padding. Each custom snapshot sets its placement itself.
    Config.CustomCameraTransformProvider = nullptr;
    Config.FitMode = SnapshotFitMode::None;
    Config.PaddingRatio = 0.0f;
    Config.OpaqueLayers = -1;
    Config.TransparentLayers = -1;
    Config.OverrideOrtographic.reset();
    Config.BackgroundData.reset();
}

void CustomPositionScreenshotController::PositionCamera(Engine::Camera& camera)
{
    camera.transform()->SetPositionAndRotation(CameraPosition, CameraRotation);
}

std::shared_ptr<Engine::RenderTexture> CustomPositionScreenshotController::TakeCustomScreenshot(
    std::shared_ptr<Engine::RenderTexture> texture, Engine::Rect targetRect, TextureSize targetTextureSize,
    std::shared_ptr<Directing::Timeline::Fitting> fitting, bool undoExplosions, bool clearBackground)
{
    // Clears what an earlier snapshot left behind, so it has to come before the assignments below.
    // The background in particular is only set on request and would otherwise carry over.
    ApplyCustomConfig();
    _fitting = std::move(fitting);
    Config.CustomCameraTransformProvider = [this](Engine::Camera& camera) { PositionCamera(camera); };
    Config.FitMode = SnapshotFitMode::Custom;
    Config.TargetTexture = texture;
    Config.TargetRect = targetRect;
    Config.LightAngle = RenderConstants::ORTHOGRAPHIC_MAIN_LIGHT_ROTATION;
    if (clearBackground)
        Config.BackgroundData = GetClearBackgroundData();
    Config.EnableTransparentRendering = TransparentOverride::EnableTransparency;
    Config.TargetTextureSize = texture != nullptr ? std::pair<int, int>{texture->width(), texture->height()}
                                                  : GetTextureSize(targetTextureSize);
    {
        ScopeExit restore([&] { Config.EnableTransparentRendering = TransparentOverride::NoOverride; });
        // Stays empty unless explosions are undone. When filled, it is destroyed before the scope
        // above, so the explosions and arrows come back first and the transparency override is
        // reset last, also when the render throws.
        std::optional<ScopeExit> refreshExplosions;
        if (undoExplosions && _explosionsManager)
        {
            _explosionsManager->UndoExplosions(ExplosionMask::All);
            // The lambda holds its own shared pointer, which keeps the manager alive until the
            // refresh has run.
            refreshExplosions.emplace(
                [manager = _explosionsManager]
                {
                    manager->RefreshExplosions(ExplosionMask::All);
                    manager->SetArrowsVisibility(true);
                    manager->RefreshArrows();
                });
        }
        TakeScreenshot();
    }
    // The rectangle belongs to this render only.
    Config.TargetRect = Engine::Rect(0.0f, 0.0f, 1.0f, 1.0f);
    return Config.TargetTexture;
}

// ---------------------------------------------------------------------------------------------
// Overlays

Engine::Canvas* BaseSnapshotUIOverlayController::Canvas()
{
    // The cached handle is tried first, then a canvas already on the object, and only then is one
    // added. A canvas found on the object keeps its render mode; only a newly added one is set to
    // overlay.
    Engine::Canvas* canvas = _canvas.Get();
    if (canvas == nullptr)
    {
        canvas = gameObject()->GetComponent<Engine::Canvas>();
        if (canvas == nullptr)
        {
            canvas = gameObject()->AddComponent<Engine::Canvas>();
            canvas->renderMode = Engine::RenderMode::ScreenSpaceOverlay;
        }
        _canvas = canvas;
    }
    return canvas;
}

// Gives 0 when the canvas has no RectTransform. Asking for the width can add the canvas as a side
// effect, and the same holds for the height.
float BaseSnapshotUIOverlayController::_canvasWidth()
{
    auto* rect = dynamic_cast<Engine::RectTransform*>(Canvas()->transform());
    return rect != nullptr ? rect->rect().width : 0.0f;
}

float BaseSnapshotUIOverlayController::_canvasHeight()
{
    auto* rect = dynamic_cast<Engine::RectTransform*>(Canvas()->transform());
    return rect != nullptr ? rect->rect().height : 0.0f;
}

void BaseSnapshotUIOverlayController::SetCamera(Engine::Camera* camera)
{
    Canvas()->worldCamera = camera;
}

void BaseSnapshotUIOverlayController::Hide()
{
    // Deactivates the object without destroying it, so the canvas and its settings are still there
    // for Show.
    gameObject()->SetActive(false);
}

void BaseSnapshotUIOverlayController::Show()
{
    gameObject()->SetActive(true);
}

// Destroys the whole game object, not just the canvas. A repeated call while destruction is
// already requested only writes the log line.
void BaseSnapshotUIOverlayController::Cleanup()
{
    Engine::Debug::Log("BaseSnapshotUIOverlayController: Cleaning up");
    if (gameObject() != nullptr && !gameObject()->IsDestroyRequested())
        Engine::Destroy(gameObject());
}

}  // namespace ZORVPlatform::Snapshotting
