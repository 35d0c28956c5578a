#pragma once

#include "engine/core/Event.h"
#include "engine/scene/ui/Canvas.h"

namespace Mosskit
{

/// A canvas scaler at constant pixel size whose scale factor is the display's pixels per point,
/// refreshed on every orientation and resolution change.
class NativeDeviceConstantPixelScaler : public Engine::CanvasScaler
{
public:
    std::string GetTypeName() const override { return "NativeDeviceConstantPixelScaler"; }
    void Refresh();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Engine::EventHandle _orientationHandle = 0;
    Engine::EventHandle _resolutionHandle = 0;
};

}  // namespace Mosskit
