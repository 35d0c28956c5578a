#pragma once

namespace Engine
{
class Camera;
}

namespace VEXO::ModelSDK
{

class VexoRenderPipeline
{
public:
    /// Renders one camera at once through the engine's current pipeline.
    static void RenderCameraNow(Engine::Camera& camera);
};

}  // namespace VEXO::ModelSDK
