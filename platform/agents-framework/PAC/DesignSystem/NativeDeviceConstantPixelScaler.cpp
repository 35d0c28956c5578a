/*
 * Keeps a root canvas's scale factor equal to the screen density, checked on enable and on each
 * update, so a changed density is followed. World-space and nested canvases are left alone.
 */
#include "platform/agents-framework/PAC/DesignSystem/NativeDeviceConstantPixelScaler.h"

#include "engine/scene/device/Screen.h"
#include "engine/scene/ui/Canvas.h"

namespace ZORVPlatform::DesignSystem
{

float NativeDeviceConstantPixelScaler::ComputeScaleFactor()
{
    const float density = Engine::Screen::density();
    return density > 0 ? density : 1.0f;
}

void NativeDeviceConstantPixelScaler::Handle()
{
    auto* canvas = GetComponent<Engine::Canvas>();
    if (!canvas || !canvas->isRootCanvas() || canvas->renderMode == Engine::RenderMode::WorldSpace)
    {
        return;
    }
    const float scale = ComputeScaleFactor();
    if (canvas->scaleFactor() != scale)
    {
        canvas->SetScaleFactor(scale);
    }
    else
    {
        // At density 2 with the scale already 2, only the root rectangle is fitted.
        canvas->UpdateRootRect();
    }
}

}  // namespace ZORVPlatform::DesignSystem
