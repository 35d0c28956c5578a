#pragma once
// What the agent framework needs of the design system's safe-zone tools. The design system
// (above this library) implements `ISafeZonesFromSettings` on its safe-zone component.

#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "engine/scene/device/Screen.h"

#include "engine/scene/Resources.h"

namespace ZORVPlatform::DesignSystem
{

/// Minimum screen margins (the least inset per side) and inner paddings (added on top of the
/// inset), in canvas units.
struct SafeZoneValues
{
    int ScreenLeftMinMargin = 0;
    int ScreenTopMinMargin = 0;
    int ScreenRightMinMargin = 0;
    int ScreenBottomMinMargin = 0;
    int ScreenLeftInnerPadding = 0;
    int ScreenTopInnerPadding = 0;
    int ScreenRightInnerPadding = 0;
    int ScreenBottomInnerPadding = 0;
};

/// The values as a JSON data asset ("Configs/NaturalScaleSafeZoneSettings" is one) whose members
/// are named as the fields ({"ScreenTopMinMargin": 24, "ScreenTopInnerPadding": 8, ...}); missing
/// members stay 0.
class SafeZoneSettings : public Engine::DataAsset, public SafeZoneValues
{
public:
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

/// The orientation manager of an experience, as the presentation factory keeps it: allowed
/// orientations per device class, applied through the platform's orientation handler whenever
/// the lists, the activity, the lock or the resolution change.
class IOrientationManager
{
public:
    virtual ~IOrientationManager() = default;
    /// The screen's orientation changes, passed on.
    virtual Engine::Event<Engine::ScreenOrientation>& OrientationChanged() = 0;
    virtual void SetPhoneOrientations(std::vector<Engine::ScreenOrientation> orientations) = 0;
    virtual void SetTabletOrientations(std::vector<Engine::ScreenOrientation> orientations) = 0;
    virtual void SetActive(bool active) = 0;
    virtual bool IsRefreshing() const = 0;
    /// Completes once no refresh runs (and none is pending), testing once per frame.
    virtual Engine::Task<void> WaitForRefreshed() = 0;
    virtual void LockOrientation() = 0;
    virtual void UnlockOrientation() = 0;
    virtual void Dispose() = 0;
};

}  // namespace ZORVPlatform::DesignSystem
