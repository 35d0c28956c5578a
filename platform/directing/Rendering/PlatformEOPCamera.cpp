/*
 * Renders one picture per call by pointing the object's engine camera at the caller's texture and
 * submitting it at once.
 */
#include "platform/directing/Rendering/PlatformEOPCamera.h"

#include "engine/render/RenderPipeline.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "modelsdk/Rendering/RenderingLayer.h"

namespace ZORVPlatform::Rendering
{
using VEXO::ModelSDK::RenderConstants;

int PlatformEOPCamera::GetLayerMaskOverride(const VEXO::ModelSDK::PipelineSettings&, VEXO::ModelSDK::RenderPassType)
{
    return static_cast<int>(RenderConstants::EOP_OPAQUE_LAYER().Bit() | RenderConstants::EOP_TRANSPARENT_LAYER().Bit());
}

void PlatformEOPCamera::ImmediateRender(std::shared_ptr<Engine::RenderTexture> target, bool hasTransparentBrick)
{
    Engine::Camera* camera = LocalCamera();
    if (camera == nullptr)
        return;
    // This flag and CameraType are set before RenderCamera, because ShouldRenderTransparent
    // answers from the flag.
    _hasTransparentBrick = hasTransparentBrick;
    CameraType = hasTransparentBrick ? VEXO::ModelSDK::KRPCameraType::EOPCamera
                                     : VEXO::ModelSDK::KRPCameraType::EOPCameraSimple;
    camera->targetTexture = std::move(target);
    Engine::RenderPipelineManager::RenderCamera(*camera);
    // Set only after the render, so the first picture still sees ShouldBlendWithClearColor return
    // true.
    _clearedToBackground = true;
}

}  // namespace ZORVPlatform::Rendering
