#pragma once

// The remaining snapshot controllers: a look-alike element at a fixed angle with a projection
// around the brick and a texture height fitted to its aspect; an alignment element seen straight
// along the world's forward axis, with its height-to-width ratio; the whole scene from a camera
// pose the caller gives, into a rectangle of the target. And the base of user-interface overlays
// that a group snapshot shows for its render.

#include "platform/directing/Snapshotting/SnapshotController.h"

#include "engine/math/Geometry.h"
#include "engine/scene/Component.h"
#include "engine/scene/ui/Canvas.h"

namespace ZORVPlatform::Snapshotting
{

class ConflictingElementsScreenshotController : public SnapshotController
{
public:
    ConflictingElementsScreenshotController(VEXO::ModelSDK::KRPCamera* hostCamera, Engine::Camera* refCamera,
                                            std::shared_ptr<IExplosionsManager> explosionsManager);

    /// The texture and the orthographic size the render used.
    virtual std::pair<std::shared_ptr<Engine::RenderTexture>, float> TakeBrickSnapshot(
        SceneBrick& brick, std::shared_ptr<Engine::RenderTexture> texture, float inverseRootCanvasScale,
        TextureSize targetTextureSize);

protected:
    void SetupSnapshotCamera(Engine::Camera& camera);

private:
    Engine::Vector3 _angle{31.0f, 0.0f, 0.0f};
    std::shared_ptr<IExplosionsManager> _explosionsManager;
    float _inverseRootCanvasScale = 1.0f;
};

class AlignmentElementsScreenshotController : public SnapshotController
{
public:
    AlignmentElementsScreenshotController(VEXO::ModelSDK::KRPCamera* hostCamera, Engine::Camera* refCamera)
        : SnapshotController(hostCamera, refCamera)
    {
    }

    /// The ratio of the last brick's bounds height to its width.
    float orthoSize = 0.0f;

    /// The texture and the brick's height-to-width ratio; no explosion is touched.
    std::pair<std::shared_ptr<Engine::RenderTexture>, float> TakeBrickSnapshot(
        SceneBrick& brick, std::shared_ptr<Engine::RenderTexture> texture, float inverseRootCanvasScale,
        TextureSize targetTextureSize);

private:
    void PositionInitialScreenshotCamera(Engine::Camera& camera);
};

class CustomPositionScreenshotController : public BrickGroupSnapshotController
{
public:
    CustomPositionScreenshotController(VEXO::ModelSDK::KRPCamera* hostCamera, Engine::Camera* refCamera,
                                       std::shared_ptr<IExplosionsManager> explosionsManager);

    Engine::Vector3 CameraPosition;
    Engine::Quaternion CameraRotation = Engine::Quaternion::identity;

    /// `targetRect` in fractions of the target; `fitting` is kept but the placement does not use it.
    std::shared_ptr<Engine::RenderTexture> TakeCustomScreenshot(std::shared_ptr<Engine::RenderTexture> texture,
                                                                Engine::Rect targetRect, TextureSize targetTextureSize,
                                                                std::shared_ptr<Directing::Timeline::Fitting> fitting,
                                                                bool undoExplosions, bool clearBackground);

protected:
    void PositionCamera(Engine::Camera& camera) override;
    void ApplyCustomConfig() override;
};

/// An overlay a group snapshot shows: its canvas points at the host camera for the render.
class BaseSnapshotUIOverlayController : public Engine::Component, public DataModels::ISnapShotUIOverLay
{
public:
    std::string GetTypeName() const override { return "BaseSnapshotUIOverlayController"; }

    /// The field's canvas, else the object's, else a new one in screen-space overlay mode.
    Engine::Canvas* Canvas();
    void SetCanvas(Engine::Canvas* canvas) { _canvas = canvas; }
    float _canvasWidth();
    float _canvasHeight();

    void SetCamera(Engine::Camera* camera) final;
    void Hide() override;
    void Show() override;
    /// Logs the clean-up and destroys the overlay's object.
    virtual void Cleanup();

private:
    // Held weakly: a canvas given from the template may be destroyed before the overlay, and is
    // then found or made again.
    Engine::Ref<Engine::Canvas> _canvas;
};

}  // namespace ZORVPlatform::Snapshotting
