/*
 * Renders one-off snapshots through a scene camera and puts the camera and this component back
 * afterwards, and also looks after the camera's main light, viewport global and bypass state.
 * RenderSnapshot saves the current settings, applies the config, lets callbacks place the camera,
 * draws, and restores on both the normal and the throwing path. Drawing goes to one renderer
 * function shared by the whole process if it is set, else to VexoRenderPipeline. Light detaching
 * and the bypass switch work as pairs: the first call stores the state that the second puts back.
 */
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/Texture2D.h"
#include "modelsdk/Rendering/BoundsUtils.h"
#include "modelsdk/Rendering/Pipeline/PipelineQuality.h"
#include "modelsdk/Rendering/Pipeline/VexoRenderPipeline.h"

namespace VEXO::ModelSDK
{

namespace
{

// A function-local static, created on first use, so there is no dependence on the initialisation
// order of other source files. It starts empty, which RenderSnapshot takes as "use the pipeline".
KRPCamera::ImmediateRenderer& Renderer()
{
    static KRPCamera::ImmediateRenderer renderer;
    return renderer;
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Covers pose, projection, viewport and clip planes only. RenderSnapshot saves the target texture,
// background colour, clear flags and culling mask itself, because it restores those even when no
// backup was taken.
CameraBackupData Backup(Engine::Camera& camera)
{
    CameraBackupData backup;
    backup.projectionMatrix = camera.projectionMatrix();
    backup.customProjection = camera.HasCustomProjection();
    backup.position = camera.transform()->position();
    backup.rotation = camera.transform()->rotation();
    backup.ortographic = camera.orthographic;
    backup.ortographicSize = camera.orthographicSize;
    backup.viewport = camera.rect();
    backup.planes = {camera.nearClipPlane, camera.farClipPlane};
    backup.fov = camera.fieldOfView;
    backup.aspect = camera.aspect();
    return backup;
}

void Apply(Engine::Camera& camera, const CameraBackupData& backup)
{
    camera.transform()->SetPositionAndRotation(backup.position, backup.rotation);
    camera.orthographic = backup.ortographic;
    camera.orthographicSize = backup.ortographicSize;
    // The matrix is written back only if it was custom before. Otherwise the reset lets the camera
    // derive it from its size, field of view and aspect again.
    if (backup.customProjection)
    {
        camera.SetProjectionMatrix(backup.projectionMatrix);
    }
    else
    {
        camera.ResetProjectionMatrix();
    }
    camera.SetRect(backup.viewport);
    camera.nearClipPlane = backup.planes.x;
    camera.farClipPlane = backup.planes.y;
    camera.fieldOfView = backup.fov;
    // An aspect that followed the pixel rectangle follows it again.
    camera.ResetAspect();
    // Compared after the reset: if the automatic aspect is again the saved one, it stays
    // automatic. If the target gives 2.0 but 1.5 was saved, the aspect had been set by hand and is
    // set again.
    if (camera.aspect() != backup.aspect)
    {
        camera.SetAspect(backup.aspect);
    }
    camera.transform()->SetPositionAndRotation(backup.position, backup.rotation);
}

}  // namespace

// Looks the camera up on first use and keeps a handle. The result can be null, which the callers
// here check for.
Engine::Camera* KRPCamera::LocalCamera()
{
    if (!_pluvoCamera)
    {
        _pluvoCamera = Engine::Ref<Engine::Camera>(GetComponent<Engine::Camera>());
    }
    return _pluvoCamera.Get();
}

void KRPCamera::SetRenderMode(KRPCameraRenderMode mode)
{
    // Saved before it is overwritten. Setting the same mode twice makes the previous mode equal to
    // the current one.
    _previousRenderMode = _renderMode;
    _renderMode = mode;
}

void KRPCamera::DeparentMainLight()
{
    Engine::GameObject* light = _mainLight.Get();
    if (light == nullptr || light->transform() == nullptr)
    {
        return;
    }
    // Already detached by an earlier call: its local pose is now its world pose, and taking that
    // for the pose on the camera would put it back in the wrong place.
    if (_mainLightDetached.Get() == light && light->transform()->parent() == nullptr)
    {
        return;
    }
    // Read before the light leaves its parent, because afterwards the local pose is the world
    // pose.
    _originalLightPosition = light->transform()->localPosition();
    _originalLightRotation = light->transform()->localRotation();
    light->SetParent(nullptr, true);
    _mainLightDetached = Engine::Ref<Engine::GameObject>(light);
}

void KRPCamera::ReparentMainLight()
{
    Engine::GameObject* light = _mainLight.Get();
    if (light == nullptr || light->transform()->parent() != nullptr)
    {
        return;
    }
    light->SetParent(gameObject(), true);
    // Written after SetParent, which with true keeps the world pose and so computes a local pose
    // of its own; in the other order the stored pose would be lost.
    light->transform()->SetLocalPosition(_originalLightPosition);
    light->transform()->SetLocalRotation(_originalLightRotation);
    _mainLightDetached.Reset();
}

// Each axis is judged alone: a repeating one gets the number of tiles that cover the screen, any
// other gets 1 and is stretched. A screen 1920 wide and a repeating texture 256 wide give 7.5. A
// texture that isn't a Texture2D counts as not repeating.
Engine::Vector2 KRPCamera::BackgroundTextureScale()
{
    if (BackgroundTexture == nullptr)
    {
        return {1.0f, 1.0f};
    }
    const auto [width, height] = PipelineQuality::Get().GetFactoredScreenSize();
    const auto* texture2D = dynamic_cast<const Engine::Texture2D*>(BackgroundTexture.get());
    const bool repeatU = texture2D != nullptr && texture2D->wrapModeU == Engine::TextureWrapMode::Repeat;
    const bool repeatV = texture2D != nullptr && texture2D->wrapModeV == Engine::TextureWrapMode::Repeat;
    return {repeatU ? static_cast<float>(width) / static_cast<float>(std::max(1, BackgroundTexture->width())) : 1.0f,
            repeatV ? static_cast<float>(height) / static_cast<float>(std::max(1, BackgroundTexture->height())) : 1.0f};
}

void KRPCamera::SetViewport()
{
    Engine::Camera* camera = LocalCamera();
    if (camera == nullptr)
    {
        return;
    }
    const Engine::Rect r = camera->rect();
    const float x0 = Clamp01(r.x);
    const float y0 = Clamp01(r.y);
    // Both edges are clamped and the width is taken from the results. With x = -0.25 and width 1
    // the edges are 0 and 0.75, so the width is 0.75; clamping the width by itself would leave 1.
    const float x1 = Clamp01(r.x + r.width);
    const float y1 = Clamp01(r.y + r.height);
    Engine::Shader::SetGlobalVector("_Viewport", Engine::Vector4(x0, y0, x1 - x0, y1 - y0));
}

void KRPCamera::SetBypassRenderingState(bool enableBypass)
{
    if (enableBypass)
    {
        // Only the first enable stores the state. A second one would otherwise record the bypass
        // values as the originals, and disabling could no longer bring back the real ones.
        if (!_bypassBackup)
        {
            _bypassBackup = BypassBackup{CameraType, RenderDefaultUnlit};
        }
        CameraType = KRPCameraType::SimpleBypassCamera;
        RenderDefaultUnlit = true;
        return;
    }
    if (_bypassBackup)
    {
        CameraType = _bypassBackup->cameraType;
        RenderDefaultUnlit = _bypassBackup->renderDefaultUnlit;
        // Emptied so that the next enable takes a fresh copy and a repeated disable does nothing.
        _bypassBackup.reset();
    }
}

// Ends a snapshot's overrides without touching the camera. RenderSnapshot already performs these
// steps in its own restore.
void KRPCamera::CleanupSnapshot(SnapshotConfig& config, Engine::Camera*)
{
    OpaqueMaskOverride.reset();
    TransparentMaskOverride.reset();
    config.OnRevert();
}

// Replaces the renderer for every KRPCamera, not just one. Passing an empty function returns to
// VexoRenderPipeline.
void KRPCamera::SetImmediateRenderer(ImmediateRenderer renderer) { Renderer() = std::move(renderer); }

// Without a reference camera none of the config's target, size, layer or fit settings are applied:
// the camera is drawn as it stands, between OnApply and OnRevert.
void KRPCamera::RenderSnapshot(SnapshotConfig& config, Engine::Camera* referenceCamera)
{
    Engine::Camera* camera = LocalCamera();
    if (camera == nullptr)
    {
        return;
    }
    config.OnApply();

    // Saved after OnApply, so what that hook changed on the camera counts as the state to return
    // to; OnRevert runs last and can then undo it.
    const auto targetTexture = camera->targetTexture;
    const Engine::Color backgroundColor = camera->backgroundColor;
    const Engine::CameraClearFlags clearFlags = camera->clearFlags;
    const uint32_t cullingMask = camera->cullingMask;
    const auto backgroundTexture = BackgroundTexture;
    const KRPSpecialClearMode specialClearMode = SpecialClearMode;
    const bool enableOutline = EnableOutline;
    const bool enableFinalBlur = EnableFinalBlur;
    const bool renderNonOverlayUI = RenderNonOverlayUI;
    const TransparentOverride transparentOverride = ShouldRenderTransparentOverride;
    const KRPCameraType cameraType = CameraType;

    // Stays empty without a reference camera, and restore then leaves pose and projection alone.
    std::optional<CameraBackupData> backup;
    // A callback of the snapshot (placing the camera, a handler of the render's notifications) may
    // destroy the camera's object, and this component with it: what is gone is neither drawn nor
    // put back.
    const Engine::Ref<Engine::Camera> cameraHandle(camera);
    const Engine::Ref<KRPCamera> self(this);
    // The camera is put back also when placing it or the render throws.
    auto restore = [&]
    {
        if (cameraHandle.IsAlive())
        {
            // The target first: the aspect put back below is measured against the camera's own
            // target, not the snapshot's.
            camera->targetTexture = targetTexture;
            if (backup)
            {
                Apply(*camera, *backup);
            }
            camera->backgroundColor = backgroundColor;
            camera->clearFlags = clearFlags;
            camera->cullingMask = cullingMask;
        }
        // With the component destroyed its members must not be touched, but the config belongs to
        // the caller and still gets its OnRevert.
        if (!self.IsAlive())
        {
            config.OnRevert();
            return;
        }
        BackgroundTexture = backgroundTexture;
        SpecialClearMode = specialClearMode;
        EnableOutline = enableOutline;
        EnableFinalBlur = enableFinalBlur;
        RenderNonOverlayUI = renderNonOverlayUI;
        ShouldRenderTransparentOverride = transparentOverride;
        CameraType = cameraType;
        OpaqueMaskOverride.reset();
        TransparentMaskOverride.reset();
        config.OnRevert();
    };
    try
    {
        if (referenceCamera != nullptr)
        {
            backup = Backup(*camera);
            // The engine's copy takes the reference's pose too: the snapshot keeps this camera's.
            camera->CopyFrom(*referenceCamera);
            // A custom matrix copied from the reference would otherwise override the aspect, size
            // and field of view set below.
            camera->ResetProjectionMatrix();
            camera->transform()->SetPositionAndRotation(backup->position, backup->rotation);

            camera->clearFlags = clearFlags;
            // Width over height in pixels, so 512 by 256 gives 2. The height must not be zero.
            camera->SetAspect(static_cast<float>(config.TargetTextureSize.first) / static_cast<float>(config.TargetTextureSize.second));
            camera->SetRect(config.TargetRect);
            camera->targetTexture = config.TargetTexture;

            CameraType = config.CameraTypeOverride;
            EnableOutline = config.EnableOutline;
            RenderNonOverlayUI = config.RenderNonOverlayUI;
            EnableFinalBlur = config.EnableFinalBlur;
            ShouldRenderTransparentOverride = config.EnableTransparentRendering;
            // A negative value means no override. Zero is a real mask, one that selects no layer.
            if (config.OpaqueLayers >= 0)
            {
                OpaqueMaskOverride = config.OpaqueLayers;
            }
            if (config.TransparentLayers >= 0)
            {
                TransparentMaskOverride = config.TransparentLayers;
            }
            if (config.BackgroundData)
            {
                camera->backgroundColor = config.BackgroundData->backgroundColor;
                BackgroundTexture = config.BackgroundData->backgroundTexture;
                SpecialClearMode = BackgroundTexture != nullptr ? KRPSpecialClearMode::Texture : KRPSpecialClearMode::None;
            }
            // Done before the fit, so that the fit meets the camera in its final projection mode.
            if (config.OverrideOrtographic)
            {
                CameraUtils::SetCameraMode(*camera, *config.OverrideOrtographic);
            }
            // A mode without a case, a missing fit target or an empty provider leaves the camera
            // at its own saved pose.
            switch (config.FitMode)
            {
            case SnapshotFitMode::BestFitToExistingRT:
                if (config.FitTarget != nullptr)
                {
                    CameraUtils::ZoomFit(*camera, *config.FitTarget, config.PaddingRatio);
                }
                break;
            case SnapshotFitMode::FollowReferenceCamera:
                camera->transform()->SetPositionAndRotation(referenceCamera->transform()->position(),
                                                            referenceCamera->transform()->rotation());
                break;
            case SnapshotFitMode::Custom:
                if (config.CustomCameraTransformProvider)
                {
                    config.CustomCameraTransformProvider(*camera);
                }
                break;
            default:
                break;
            }
            if (config.OnPositioned)
            {
                // Moved out and cleared before the call, so the handler runs once per assignment
                // and a later snapshot with the same config doesn't repeat it. The explicit null
                // is needed because a moved-from function isn't guaranteed to be empty.
                auto positioned = std::move(config.OnPositioned);
                config.OnPositioned = nullptr;
                // The custom transform provider above may already have destroyed the camera.
                if (cameraHandle.IsAlive())
                {
                    positioned(*camera);
                }
            }
        }

        if (!cameraHandle.IsAlive() || !self.IsAlive())
        {
            // Destroyed while it was placed: nothing to draw.
        }
        else if (Renderer())
        {
            Renderer()(*camera);
        }
        else
        {
            VexoRenderPipeline::RenderCameraNow(*camera);
        }
    }
    catch (...)
    {
        restore();
        throw;
    }
    // Outside the try block, so an exception from restore itself doesn't lead to a second restore.
    restore();
}

void KRPCamera::OnDestroy()
{
    // The light is destroyed explicitly because, once detached by DeparentMainLight, it is no
    // longer a child that would go with the camera's object.
    if (Engine::GameObject* light = _mainLight.Get())
    {
        Engine::DestroyImmediate(light);
    }
    _mainLight.Reset();
}

}  // namespace VEXO::ModelSDK
