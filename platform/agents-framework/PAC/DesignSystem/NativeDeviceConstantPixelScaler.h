#pragma once
// Scales the canvas on its object by the device's native pixel density, so one layout unit is the
// same physical size on every display.

#include "engine/scene/Component.h"

namespace ZORVPlatform::DesignSystem
{

class NativeDeviceConstantPixelScaler : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "NativeDeviceConstantPixelScaler"; }
    /// The scale factor for the current display: its density, 1 when it reports none.
    static float ComputeScaleFactor();
    /// Applies it to the canvas (and fits the root rectangle).
    void Handle();

protected:
    void OnEnable() override { Handle(); }
    void Update() override { Handle(); }
};

}  // namespace ZORVPlatform::DesignSystem
