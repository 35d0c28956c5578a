#include "designsystem/Display/NativeDeviceConstantPixelScaler.h"

#include "designsystem/Display/DisplayUtility.h"

namespace Mosskit
{

void NativeDeviceConstantPixelScaler::OnEnable()
{
    CanvasScaler::OnEnable();
    _orientationHandle = InterfaceEvents::OrientationChanged.Add([this](ScreenOrientation) { Refresh(); });
    _resolutionHandle = InterfaceEvents::ResolutionChanged.Add([this](const Resolution&) { Refresh(); });
    uiScaleMode = ScaleMode::ConstantPixelSize;
    Refresh();
}

void NativeDeviceConstantPixelScaler::OnDisable()
{
    CanvasScaler::OnDisable();
    InterfaceEvents::OrientationChanged.Remove(_orientationHandle);
    InterfaceEvents::ResolutionChanged.Remove(_resolutionHandle);
    _orientationHandle = 0;
    _resolutionHandle = 0;
}

void NativeDeviceConstantPixelScaler::Refresh()
{
    scaleFactor = DisplayUtility::GetDisplayScaleFactor();
    Handle();
}

}  // namespace Mosskit
