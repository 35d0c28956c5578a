#pragma once

// Blurs the 3D view behind the user interface: the main camera's final blur goes on and the
// experience's canvases move into camera space, so the camera draws them over the blurred image.

#include <vector>

#include "engine/scene/Object.h"
#include "engine/scene/ui/Canvas.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"

namespace ZORVPlatform::Rendering
{

class BlurHandler
{
public:
    explicit BlurHandler(std::vector<Engine::Canvas*> canvases);

    /// Without a camera set, the first main scene camera (`MainSceneCameraDP`) is taken; none: the
    /// blur is not switched on, and switching it off only returns the canvases to overlay.
    void EnableBlur(bool enable);
    void SetCamera(VEXO::ModelSDK::KRPCamera* camera) { _camera = Engine::Ref<VEXO::ModelSDK::KRPCamera>(camera); }
    /// Needs a camera (set, or found by an earlier `EnableBlur`).
    void SetBlurSize(float amount);

private:
    std::vector<Engine::Ref<Engine::Canvas>> _canvases;
    Engine::Ref<VEXO::ModelSDK::KRPCamera> _camera;
};

}  // namespace ZORVPlatform::Rendering
