#pragma once
// What the agent framework needs of the design system's safe-zone tools. The design system
// (above this library) implements `ISafeZonesFromSettings` on its safe-zone component.

#include <memory>

#include "engine/scene/Resources.h"

namespace ZORVPlatform::DesignSystem
{

/// Minimum screen margins and inner paddings per side, as a JSON data asset
/// ("Configs/NaturalScaleSafeZoneSettings" is one): {"marginLeft": 0, "marginTop": 0,
/// "marginRight": 0, "marginBottom": 0, "paddingLeft": 0, "paddingTop": 0, "paddingRight": 0,
/// "paddingBottom": 0}; missing members stay 0.
class SafeZoneSettings : public Engine::DataAsset
{
public:
    int marginLeft = 0;
    int marginTop = 0;
    int marginRight = 0;
    int marginBottom = 0;
    int paddingLeft = 0;
    int paddingTop = 0;
    int paddingRight = 0;
    int paddingBottom = 0;

    std::string GetTypeName() const override { return "SafeZoneSettings"; }
    void FromJson(const Engine::Json& json) override;
};

/// The safe-zone component on a view's scene object: takes a settings asset and applies it.
class ISafeZonesFromSettings
{
public:
    virtual ~ISafeZonesFromSettings() = default;
    virtual void SetSettingsObject(std::shared_ptr<SafeZoneSettings> settings) = 0;
    virtual void Refresh() = 0;
};

/// The orientation manager of an experience, as the presentation factory keeps it.
class IOrientationManager
{
public:
    virtual ~IOrientationManager() = default;
    virtual void Dispose() = 0;
};

}  // namespace ZORVPlatform::DesignSystem
