#pragma once

// The camera that draws end-of-page (parts panel) pictures on demand into a render texture, on
// the panel's own layers. It blends with the clear colour until its first picture and again after
// `ResetBackground`.

#include <memory>

#include "modelsdk/Rendering/Pipeline/KRPCamera.h"

namespace Engine
{
class RenderTexture;
}

namespace ZORVPlatform::Rendering
{

class PlatformEOPCamera : public VEXO::ModelSDK::KRPCamera
{
public:
    std::string GetTypeName() const override { return "PlatformEOPCamera"; }

    bool MoveVertexForTransparentBlend() override { return true; }
    bool UsePerspectiveTransparencyFactor() override { return false; }
    bool ShouldBlendWithClearColor() override { return !_clearedToBackground; }
    bool ShouldRenderTransparent() override { return _hasTransparentBrick; }
    /// The end-of-page opaque and transparent layers for every pass.
    int GetLayerMaskOverride(const VEXO::ModelSDK::PipelineSettings& settings, VEXO::ModelSDK::RenderPassType passType) override;
    bool SupportsResolutionReduction() override { return false; }

    /// Renders the engine camera on the object into `target` at once, as an `EOPCamera` when the
    /// bricks have transparent renderers, else as an `EOPCameraSimple`. Nothing without an engine camera.
    void ImmediateRender(std::shared_ptr<Engine::RenderTexture> target, bool hasTransparentBrick);
    /// The next picture blends with the clear colour again.
    void ResetBackground() { _clearedToBackground = false; }
    bool ClearedToBackground() const { return _clearedToBackground; }

private:
    bool _clearedToBackground = false;
    bool _hasTransparentBrick = true;
};

}  // namespace ZORVPlatform::Rendering
