#pragma once
// Safe-zone components: inset a UI rectangle by the display's safe-area margins (at least the
// configured minimum margins, plus inner paddings), in the units of the canvas scaler above it.
// A safe-zone component inside another one insets only what the outer one has not applied; a
// `SafeZoneLayoutComponent` lets a child reach back over its safe-zone parent's margins.

#include <memory>
#include <string>
#include <vector>

#include "designsystem/Display/DisplayUtility.h"
#include "engine/core/Event.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/ui/Canvas.h"
#include "platform/agents-framework/PAC/DesignSystem/SafeZoneSettings.h"

namespace Mosskit
{

using ZORVPlatform::DesignSystem::SafeZoneSettings;

class BaseSafeZoneComponent : public Engine::Component
{
public:
    BaseSafeZoneComponent() = default;
    /// A copy keeps the apply flags; it finds its own rectangle, canvas scaler and root when it is
    /// enabled, and follows the device and its root through subscriptions of its own.
    BaseSafeZoneComponent(const BaseSafeZoneComponent& other)
        : Component(other),
          ApplyLeft(other.ApplyLeft),
          ApplyTop(other.ApplyTop),
          ApplyRight(other.ApplyRight),
          ApplyBottom(other.ApplyBottom)
    {
    }

    bool ApplyLeft = true;
    bool ApplyTop = true;
    bool ApplyRight = true;
    bool ApplyBottom = true;

    /// Raised after every application with the margins applied, the root's included.
    Engine::Event<DisplayMargins> Refreshed;

    void ApplySafeZones(const SafeZoneSettings& settings);
    DisplayMargins GetAppliedMargins() const { return _appliedMargins; }
    /// Sets all four apply flags, checks for a root again and refreshes.
    void SetApplyAll(bool value);
    /// (width / reference width)^(1 − match) × (height / reference height)^match.
    static float GetScreenSizeScale(float width, float height, Engine::Vector2 scalerReferenceResolution,
                                    float scalerMatchWidthOrHeight);

    virtual void Configure() {}
    virtual void Refresh() = 0;

    /// The outer safe-zone component this one defers to (none without one).
    BaseSafeZoneComponent* RootComponent() const { return _rootComponent.Get(); }
    void SetCanvasScaler(Engine::CanvasScaler* scaler) { _canvasScaler = scaler; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void CheckForRoot();
    /// True when this component follows `other`'s refreshes, directly or through the components
    /// it follows.
    bool Follows(const BaseSafeZoneComponent* other) const;
    void FollowDevice();
    void StopFollowingDevice();
    void StopFollowingRoots();
    void OnDeviceChanged();

    Engine::Ref<Engine::CanvasScaler> _canvasScaler;
    Engine::RectTransform* _rectTransform = nullptr;
    DisplayMargins _appliedMargins;
    bool _hasSetRootComponent = false;
    Engine::Ref<BaseSafeZoneComponent> _rootComponent;
    struct RootSubscription
    {
        Engine::Ref<BaseSafeZoneComponent> component;
        Engine::EventHandle handle = 0;
    };
    std::vector<RootSubscription> _rootSubscriptions;
    Engine::EventHandle _orientationHandle = 0;
    Engine::EventHandle _resolutionHandle = 0;
};

/// Applies a settings asset; the component every agent view carries.
class SafeZonesFromSettingsComponent : public BaseSafeZoneComponent,
                                       public ZORVPlatform::DesignSystem::ISafeZonesFromSettings
{
public:
    std::string GetTypeName() const override { return "SafeZonesFromSettingsComponent"; }
    std::shared_ptr<SafeZoneSettings> SettingsObject;

    void SetSettingsObject(std::shared_ptr<SafeZoneSettings> settings) override { SettingsObject = std::move(settings); }
    /// Without a settings object: the warning "No settings object given", nothing changes.
    void Refresh() override;
};

/// Its own eight numbers in place of an asset.
class SafeZonesSimpleComponent : public BaseSafeZoneComponent, public ZORVPlatform::DesignSystem::SafeZoneValues
{
public:
    SafeZonesSimpleComponent() = default;
    /// A copy keeps the eight values and makes its own settings object.
    SafeZonesSimpleComponent(const SafeZonesSimpleComponent& other)
        : BaseSafeZoneComponent(other), SafeZoneValues(other)
    {
    }
    std::string GetTypeName() const override { return "SafeZonesSimpleComponent"; }

    void Configure() override;
    void Refresh() override;

private:
    std::shared_ptr<SafeZoneSettings> _safeZoneSettings;
};

/// The design system's screen margins for the current orientation as the minimum margins, no
/// paddings.
class MossKitMarginSafeZoneComponent : public BaseSafeZoneComponent
{
public:
    std::string GetTypeName() const override { return "MossKitMarginSafeZoneComponent"; }
    void Refresh() override;
};

/// Extends its rectangle back over the margins of the nearest safe-zone component above it on
/// the sides marked ignored.
class SafeZoneLayoutComponent : public Engine::Component
{
public:
    SafeZoneLayoutComponent() = default;
    /// A copy keeps the ignored sides; it finds its own rectangle and safe-zone component.
    SafeZoneLayoutComponent(const SafeZoneLayoutComponent& other)
        : Component(other),
          _ignoreRegionRight(other._ignoreRegionRight),
          _ignoreRegionTop(other._ignoreRegionTop),
          _ignoreRegionBottom(other._ignoreRegionBottom),
          _ignoreRegionLeft(other._ignoreRegionLeft)
    {
    }
    std::string GetTypeName() const override { return "SafeZoneLayoutComponent"; }
    bool _ignoreRegionRight = false;
    bool _ignoreRegionTop = false;
    bool _ignoreRegionBottom = false;
    bool _ignoreRegionLeft = false;

    void Refresh();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void LookForSafeZoneComponent();
    void Apply();
    void FollowDevice();
    void StopFollowingDevice();
    void StopFollowingSafeZone();

    Engine::RectTransform* _rectTransform = nullptr;
    bool _hasSafeZoneComponent = false;
    Engine::Ref<BaseSafeZoneComponent> _safeZoneComponent;
    Engine::EventHandle _refreshedHandle = 0;
    Engine::EventHandle _orientationHandle = 0;
    Engine::EventHandle _resolutionHandle = 0;
};

/// Copies a measured height into the layout element on the same object, every frame.
class PropagateLayoutElement : public Engine::Component
{
public:
    enum class Element
    {
        ScrollRect = 0,
        Text = 1,
        VerticalLayoutGroup = 2,
        HorizontalLayoutGroup = 3,
        ChildLayoutElement = 4,
    };
    std::string GetTypeName() const override { return "PropagateLayoutElement"; }
    bool _propagateToMin = false;
    Element elementToPropagateFrom = Element::VerticalLayoutGroup;

    /// Measures and writes once (also what every frame does).
    void Propagate();
    float MeasureHeight() const;

protected:
    void Update() override { Propagate(); }
};

}  // namespace Mosskit
