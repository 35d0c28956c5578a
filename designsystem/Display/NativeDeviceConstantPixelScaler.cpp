/*
 * Ties a canvas's scale factor to the display for as long as the component is enabled, by
 * subscribing to screen events on enable and removing both subscriptions on disable.
 */
#include "designsystem/Display/NativeDeviceConstantPixelScaler.h"

#include "designsystem/Display/DisplayUtility.h"

namespace Mosskit
{

void NativeDeviceConstantPixelScaler::OnEnable()
{
    CanvasScaler::OnEnable();
    // Through a handle: an earlier listener of the same change may destroy this scaler, which then
    // still hears that change.
    const Engine::Ref<NativeDeviceConstantPixelScaler> self(this);
    _orientationHandle = InterfaceEvents::OrientationChanged.Add(
        [self](ScreenOrientation)
        {
            if (NativeDeviceConstantPixelScaler* scaler = self.Get())
                scaler->Refresh();
        });
    _resolutionHandle = InterfaceEvents::ResolutionChanged.Add(
        [self](const Resolution&)
        {
            if (NativeDeviceConstantPixelScaler* scaler = self.Get())
                scaler->Refresh();
        });
    uiScaleMode = ScaleMode::ConstantPixelSize;
    // The events report later changes only; without this call the old factor would stay until the
    // screen next changed.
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
    // Includes the external factor, so outside batch mode a native scale of 3 with 0.5 gives 1.5.
    // Setting that factor raises no event and shows at the next Refresh.
    scaleFactor = DisplayUtility::GetDisplayScaleFactor();
    Handle();
}

}  // namespace Mosskit
