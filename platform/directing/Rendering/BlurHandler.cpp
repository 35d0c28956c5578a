#include "platform/directing/Rendering/BlurHandler.h"

#include "engine/scene/GameObject.h"

namespace ZORVPlatform::Rendering
{

BlurHandler::BlurHandler(std::vector<Engine::Canvas*> canvases)
{
    for (Engine::Canvas* canvas : canvases)
        _canvases.emplace_back(canvas);
}

void BlurHandler::EnableBlur(bool enable)
{
    // A camera whose object is being destroyed (its view closing) would leave the canvases in camera
    // space under a camera that is gone by the end of the frame.
    auto going = [](const VEXO::ModelSDK::KRPCamera* camera)
    { return camera->gameObject() == nullptr || camera->gameObject()->IsDestroyRequested(); };
    if (_camera.Get() == nullptr || going(_camera.Get()))
    {
        _camera = {};
        for (auto* camera : Engine::GameObject::FindObjectsOfType<VEXO::ModelSDK::KRPCamera>())
        {
            if (camera->CameraType == VEXO::ModelSDK::KRPCameraType::MainSceneCameraDP && !going(camera))
            {
                _camera = Engine::Ref<VEXO::ModelSDK::KRPCamera>(camera);
                break;
            }
        }
    }
    VEXO::ModelSDK::KRPCamera* camera = _camera.Get();
    if (camera != nullptr)
    {
        camera->EnableFinalBlur = enable;
        camera->RenderNonOverlayUI = enable;
        camera->ClearDepthBeforeDefaultAndNonOverlay = enable;
    }
    // Switching off needs no camera: the one the canvases were moved under may be gone, and left
    // in camera space under it nothing would draw them.
    if (enable && camera == nullptr)
        return;
    for (auto& ref : _canvases)
    {
        Engine::Canvas* canvas = ref.Get();
        if (canvas == nullptr)
            continue;
        if (enable)
        {
            canvas->renderMode = Engine::RenderMode::ScreenSpaceCamera;
            canvas->worldCamera = camera->LocalCamera();
        }
        else
        {
            canvas->renderMode = Engine::RenderMode::ScreenSpaceOverlay;
        }
    }
}

void BlurHandler::SetBlurSize(float amount)
{
    if (VEXO::ModelSDK::KRPCamera* camera = _camera.Get())
        camera->FinalBlurSize = amount;
}

}  // namespace ZORVPlatform::Rendering
