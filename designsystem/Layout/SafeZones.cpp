/*
 * Insets rectangles by the device's safe area and lets chosen children reach back out of that
 * inset. A zone turns the pixel insets into canvas units, takes off what the nearest zone above
 * has applied, sets its offsets and raises Refreshed with the running total. Zones with another
 * zone above them and layout components that found one listen to Refreshed instead of the device
 * events, so a change travels from the outside in. Handles of zero mean not subscribed, and weak
 * references show when a followed component has been destroyed. The last part measures content
 * heights and passes them to a layout element.
 */
#include "designsystem/Layout/SafeZones.h"

#include <algorithm>
#include <cmath>

#include "designsystem/Foundation/Tokens.h"
#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/ui/Graphic.h"
#include "engine/scene/ui/Layout.h"
#include "engine/scene/ui/Selectable.h"

namespace Mosskit
{

namespace
{
const char* UnitName(Engine::CanvasScaler::Unit unit)
{
    switch (unit)
    {
        case Engine::CanvasScaler::Unit::Centimeters:
            return "Centimeters";
        case Engine::CanvasScaler::Unit::Millimeters:
            return "Millimeters";
        case Engine::CanvasScaler::Unit::Inches:
            return "Inches";
        case Engine::CanvasScaler::Unit::Points:
            return "Points";
        case Engine::CanvasScaler::Unit::Picas:
            return "Picas";
    }
    return "Unknown";
}

int ScreenWidth()
{
    // The size last reported with the interface events wins; the engine's value serves until there
    // is one above zero.
    return InterfaceEvents::currentScreenWidth() > 0 ? InterfaceEvents::currentScreenWidth() : Engine::Screen::width();
}
int ScreenHeight()
{
    return InterfaceEvents::currentScreenHeight() > 0 ? InterfaceEvents::currentScreenHeight()
                                                      : Engine::Screen::height();
}

// A handler that calls `method` of `component` while it lives, whatever the event hands it: an
// earlier listener of the same change (or of the same refresh of the zone followed) may destroy
// the component, which then still hears that change.
template <class T>
auto WhileAlive(T* component, void (T::*method)())
{
    // Holds a weak reference instead of the bare pointer, and swallows the arguments so that one
    // parameterless method can serve events with different payloads.
    return [self = Engine::Ref<T>(component), method](const auto&...)
    {
        if (T* alive = self.Get())
            (alive->*method)();
    };
}
}  // namespace

// ---- BaseSafeZoneComponent ----

void BaseSafeZoneComponent::OnEnable()
{
    if (_rectTransform == nullptr)
        _rectTransform = rectTransform();
    if (!_canvasScaler)
        _canvasScaler = GetComponentInParent<Engine::CanvasScaler>();
    // The order matters: CheckForRoot drops the device subscriptions again if it finds a zone
    // above, Configure prepares the settings that Refresh reads, and Refresh needs the root to
    // know what is already applied.
    FollowDevice();
    Configure();
    CheckForRoot();
    Refresh();
}

void BaseSafeZoneComponent::OnDisable()
{
    StopFollowingDevice();
    StopFollowingRoots();
    // Forgetting the root makes the next OnEnable search again, so an object moved to another
    // parent meanwhile picks up its new zones.
    _rootComponent.Reset();
    _hasSetRootComponent = false;
}

void BaseSafeZoneComponent::OnDestroy() { OnDisable(); }

void BaseSafeZoneComponent::FollowDevice()
{
    // Called on enable and again when a root is lost; the zero test keeps a second call from
    // subscribing twice.
    if (_orientationHandle == 0)
        _orientationHandle = InterfaceEvents::OrientationChanged.Add(
            WhileAlive(this, &BaseSafeZoneComponent::OnDeviceChanged));
    if (_resolutionHandle == 0)
        _resolutionHandle =
            InterfaceEvents::ResolutionChanged.Add(WhileAlive(this, &BaseSafeZoneComponent::OnDeviceChanged));
}

void BaseSafeZoneComponent::StopFollowingDevice()
{
    InterfaceEvents::OrientationChanged.Remove(_orientationHandle);
    InterfaceEvents::ResolutionChanged.Remove(_resolutionHandle);
    _orientationHandle = 0;
    _resolutionHandle = 0;
}

void BaseSafeZoneComponent::StopFollowingRoots()
{
    for (RootSubscription& s : _rootSubscriptions)
    {
        // A destroyed zone took its event with it, so there is nothing left to remove there.
        if (BaseSafeZoneComponent* other = s.component.Get())
            other->Refreshed.Remove(s.handle);
    }
    _rootSubscriptions.clear();
}

void BaseSafeZoneComponent::OnDeviceChanged()
{
    CheckForRoot();
    Refresh();
}

void BaseSafeZoneComponent::CheckForRoot()
{
    // The flag outlives the weak reference: flag set and reference empty means the root was
    // destroyed. The other subscriptions go too, so that the walk below rebuilds the list without
    // duplicates, and the device events come back in case no other zone is found.
    if (_hasSetRootComponent && !_rootComponent)
    {
        StopFollowingRoots();
        FollowDevice();
        _hasSetRootComponent = false;
    }
    if (_rootComponent)
        return;
    // Nearest first; the nearest one is the root, since what it reports as applied holds what the
    // ones above it applied, and its rectangle, which holds this one, is inset by all of it. The walk
    // goes on, so this component follows every safe-zone component above it. One that already
    // follows this component (another one on the same object) is passed over: following each
    // other, every refresh would set off the other's without end.
    for (const Engine::GameObject* go = gameObject(); go != nullptr; go = go->parent())
    {
        for (BaseSafeZoneComponent* other : go->GetComponents<BaseSafeZoneComponent>())
        {
            // GetComponents also returns this component, which must not follow itself.
            if (other == this || other->Follows(this))
                continue;
            // From here on a device change arrives through the zone above, after that zone has
            // recalculated. Listening to the device directly could subtract margins that are still
            // those of the previous screen.
            StopFollowingDevice();
            if (!_rootComponent)
                _rootComponent = other;
            _rootSubscriptions.push_back(
                {other, other->Refreshed.Add(WhileAlive(this, &BaseSafeZoneComponent::OnDeviceChanged))});
            _hasSetRootComponent = true;
        }
    }
}

bool BaseSafeZoneComponent::Follows(const BaseSafeZoneComponent* other) const
{
    // Components follow only ones on their own object or above it, so a way to `other` runs
    // through components on `other`'s object alone.
    for (const RootSubscription& s : _rootSubscriptions)
    {
        const BaseSafeZoneComponent* followed = s.component.Get();
        if (followed == nullptr)
            continue;
        // The recursion catches indirect ways on one object: if A follows B and B follows C, then
        // C must pass over A as well, or the three would refresh each other in a ring.
        if (followed == other || (followed->gameObject() == other->gameObject() && followed->Follows(other)))
            return true;
    }
    return false;
}

void BaseSafeZoneComponent::SetApplyAll(bool value)
{
    ApplyLeft = ApplyTop = ApplyRight = ApplyBottom = value;
    CheckForRoot();
    Refresh();
}

// Blends the two size ratios geometrically. With a width ratio of 2 and a height ratio of 8, a
// match of 0 gives 2, a match of 1 gives 8 and a match of 0.5 gives 4.
float BaseSafeZoneComponent::GetScreenSizeScale(float width, float height, Engine::Vector2 scalerReferenceResolution,
                                                float scalerMatchWidthOrHeight)
{
    return std::pow(width / scalerReferenceResolution.x, 1.0f - scalerMatchWidthOrHeight) *
           std::pow(height / scalerReferenceResolution.y, scalerMatchWidthOrHeight);
}

void BaseSafeZoneComponent::ApplySafeZones(const SafeZoneSettings& settings)
{
    Engine::CanvasScaler* scaler = _canvasScaler.Get();
    // Without a scaler or rectangle the offsets stay as they are and Refreshed is not raised, so
    // followers are not refreshed from here either.
    if (scaler == nullptr || _rectTransform == nullptr)
        return;
    const DisplayMargins pixels = DisplayUtility::GetSafeAreasAsPixels();
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    // A scale of nothing (a screen of no size, a display that reports no dpi) converts no inset: a
    // NaN or infinite offset would stay in the rectangle, whatever later refreshes set.
    auto inUnits = [](float value, float d) { return d > 0.0f && std::isfinite(d) ? value / d : 0.0f; };
    // The divisor is pixels per canvas unit. An inset of 120 pixels at scale 3 is 40 units and
    // beats a minimum of 24; with no inset the 24 remains.
    auto withMinimum = [&](float d)
    {
        left = std::max(inUnits(pixels.Left, d), static_cast<float>(settings.ScreenLeftMinMargin));
        top = std::max(inUnits(pixels.Top, d), static_cast<float>(settings.ScreenTopMinMargin));
        right = std::max(inUnits(pixels.Right, d), static_cast<float>(settings.ScreenRightMinMargin));
        bottom = std::max(inUnits(pixels.Bottom, d), static_cast<float>(settings.ScreenBottomMinMargin));
    };
    using Mode = Engine::CanvasScaler::ScaleMode;
    switch (scaler->uiScaleMode)
    {
        case Mode::ConstantPixelSize:
            withMinimum(scaler->scaleFactor);
            break;
        case Mode::ScaleWithScreenSize:
            withMinimum(GetScreenSizeScale(static_cast<float>(ScreenWidth()), static_cast<float>(ScreenHeight()),
                                           scaler->referenceResolution, scaler->matchWidthOrHeight));
            break;
        case Mode::ConstantPhysicalSize:
            if (scaler->physicalUnit == Engine::CanvasScaler::Unit::Points)
            {
                // A point is 1/72 inch, so this is pixels per point: at 144 dpi it is 2, and a
                // 90-pixel inset becomes 45 points.
                const float d = Engine::Screen::dpi() / 72.0f;
                left = inUnits(pixels.Left, d);
                top = inUnits(pixels.Top, d);
                right = inUnits(pixels.Right, d);
                bottom = inUnits(pixels.Bottom, d);
            }
            else
            {
                // The insets keep their initial zeros here, leaving just the inner padding of the
                // sides that apply.
                Engine::Debug::LogWarning(std::string("Applying safe zones using unit ") +
                                          UnitName(scaler->physicalUnit) +
                                          ", has not been implemented, safe zones will not be added");
            }
            break;
    }

    // Padding comes on top of the inset or minimum, not inside it: 40 plus 8 gives 48. A side that
    // is switched off loses both.
    left = ApplyLeft ? left + static_cast<float>(settings.ScreenLeftInnerPadding) : 0.0f;
    top = ApplyTop ? top + static_cast<float>(settings.ScreenTopInnerPadding) : 0.0f;
    right = ApplyRight ? right + static_cast<float>(settings.ScreenRightInnerPadding) : 0.0f;
    bottom = ApplyBottom ? bottom + static_cast<float>(settings.ScreenBottomInnerPadding) : 0.0f;

    BaseSafeZoneComponent* root = _rootComponent.Get();
    if (root != nullptr)
    {
        const DisplayMargins applied = root->GetAppliedMargins();
        // This rectangle lies inside the root's, so only the excess is added: 48 wanted with 40
        // applied above leaves 8, and with 60 applied above leaves 0 rather than a negative inset
        // that would push outwards.
        auto beyond = [](float value, float rootValue) { return value > rootValue ? value - rootValue : 0.0f; };
        left = beyond(left, applied.Left);
        top = beyond(top, applied.Top);
        right = beyond(right, applied.Right);
        bottom = beyond(bottom, applied.Bottom);
    }
    // The minimum offset moves the left and bottom edges and the maximum offset the right and top
    // ones, so the latter need negative values to go inwards.
    _rectTransform->SetOffsetMin({left, bottom});
    _rectTransform->SetOffsetMax({-right, -top});
    // Note the order of top, left, right, bottom, unlike the left-first order used above.
    _appliedMargins = DisplayMargins{top, left, right, bottom};
    // Reports the total from the outermost zone inwards: 8 here plus 40 above is 48. A zone
    // further in can therefore compare with its nearest root alone.
    if (root != nullptr)
        _appliedMargins = _appliedMargins + root->GetAppliedMargins();
    // Raised last, because followers recompute at once from the margins stored above; nothing here
    // touches the component after its listeners have run.
    Refreshed.Invoke(_appliedMargins);
}

// ---- the family ----

void SafeZonesFromSettingsComponent::Refresh()
{
    // The offsets of an earlier refresh stay in place when there are no settings.
    if (!SettingsObject)
    {
        Engine::Debug::LogWarning("No settings object given");
        return;
    }
    ApplySafeZones(*SettingsObject);
}

void SafeZonesSimpleComponent::Configure() { _safeZoneSettings = std::make_shared<SafeZoneSettings>(); }

void SafeZonesSimpleComponent::Refresh()
{
    // Covers a Refresh that comes before OnEnable, for example through SetApplyAll.
    if (!_safeZoneSettings)
        Configure();
    SafeZoneSettings& s = *_safeZoneSettings;
    // The component itself carries the values, and the cast assigns just that base part. Copying
    // on each refresh lets a changed field take effect without a new settings object.
    static_cast<ZORVPlatform::DesignSystem::SafeZoneValues&>(s) = *this;
    ApplySafeZones(s);
}

void MossKitMarginSafeZoneComponent::Refresh()
{
    // Looked up at each refresh because the design margins depend on the orientation. They go in
    // as minimum margins, so where the scale mode uses minimums a larger inset replaces them
    // instead of adding to them.
    const DisplayMargins margins =
        Foundation::Margin::GetDisplayMargins(DisplayUtility::GetOrientationHandler()->GetCurrentOrientation());
    SafeZoneSettings settings;
    // The cast cuts off fractions: 20.5 becomes 20.
    settings.ScreenLeftMinMargin = static_cast<int>(margins.Left);
    settings.ScreenTopMinMargin = static_cast<int>(margins.Top);
    settings.ScreenRightMinMargin = static_cast<int>(margins.Right);
    settings.ScreenBottomMinMargin = static_cast<int>(margins.Bottom);
    ApplySafeZones(settings);
}

// ---- SafeZoneLayoutComponent ----

void SafeZoneLayoutComponent::OnEnable()
{
    if (_rectTransform == nullptr)
        _rectTransform = rectTransform();
    // Disabling drops the subscription but keeps the zone, so a component enabled again must
    // subscribe here: the search returns early while the zone lives.
    if (BaseSafeZoneComponent* safeZone = _safeZoneComponent.Get(); safeZone != nullptr && _refreshedHandle == 0)
        _refreshedHandle = safeZone->Refreshed.Add(WhileAlive(this, &SafeZoneLayoutComponent::Refresh));
    FollowDevice();
    Refresh();
}

void SafeZoneLayoutComponent::OnDisable()
{
    StopFollowingDevice();
    StopFollowingSafeZone();
}

void SafeZoneLayoutComponent::OnDestroy() { OnDisable(); }

void SafeZoneLayoutComponent::FollowDevice()
{
    // Until a zone is found, device changes serve as moments to search again; the margins
    // themselves come from the zone.
    if (_orientationHandle == 0)
        _orientationHandle = InterfaceEvents::OrientationChanged.Add(
            WhileAlive(this, &SafeZoneLayoutComponent::LookForSafeZoneComponent));
    if (_resolutionHandle == 0)
        _resolutionHandle = InterfaceEvents::ResolutionChanged.Add(
            WhileAlive(this, &SafeZoneLayoutComponent::LookForSafeZoneComponent));
}

void SafeZoneLayoutComponent::StopFollowingDevice()
{
    InterfaceEvents::OrientationChanged.Remove(_orientationHandle);
    InterfaceEvents::ResolutionChanged.Remove(_resolutionHandle);
    _orientationHandle = 0;
    _resolutionHandle = 0;
}

void SafeZoneLayoutComponent::StopFollowingSafeZone()
{
    if (BaseSafeZoneComponent* safeZone = _safeZoneComponent.Get())
        safeZone->Refreshed.Remove(_refreshedHandle);
    _refreshedHandle = 0;
}

void SafeZoneLayoutComponent::Refresh()
{
    LookForSafeZoneComponent();
    if (_safeZoneComponent)
        Apply();
}

void SafeZoneLayoutComponent::LookForSafeZoneComponent()
{
    // The flag with an empty reference means that the zone was destroyed. Its event went with it,
    // so the handle is just cleared, and the device events are needed again to retry.
    if (_hasSafeZoneComponent && !_safeZoneComponent)
    {
        _hasSafeZoneComponent = false;
        _refreshedHandle = 0;
        FollowDevice();
    }
    if (_safeZoneComponent)
        return;
    BaseSafeZoneComponent* found = GetComponentInParent<BaseSafeZoneComponent>();
    if (found == nullptr)
        return;
    StopFollowingDevice();
    _safeZoneComponent = found;
    _hasSafeZoneComponent = true;
    _refreshedHandle = found->Refreshed.Add(WhileAlive(this, &SafeZoneLayoutComponent::Refresh));
    // Applied at once, since the zone may have raised its last Refreshed before this component
    // subscribed.
    Apply();
}

void SafeZoneLayoutComponent::Apply()
{
    BaseSafeZoneComponent* safeZone = _safeZoneComponent.Get();
    if (safeZone == nullptr || _rectTransform == nullptr)
        return;
    const DisplayMargins m = safeZone->GetAppliedMargins();
    // The signs are the reverse of those in ApplySafeZones, so an ignored side moves outwards by
    // the zone's total. With 48 applied at the top the offset is +48, which takes a child filling
    // the zone back to the outer edge; a side not ignored gets 0 and stays flush with its parent.
    _rectTransform->SetOffsetMax({_ignoreRegionRight ? m.Right : 0.0f, _ignoreRegionTop ? m.Top : 0.0f});
    _rectTransform->SetOffsetMin({_ignoreRegionLeft ? -m.Left : 0.0f, _ignoreRegionBottom ? -m.Bottom : 0.0f});
}

// ---- PropagateLayoutElement ----

namespace
{
// The layout elements of the direct children (children without one are skipped).
std::vector<Engine::LayoutElement*> ChildElements(const Engine::GameObject* go)
{
    std::vector<Engine::LayoutElement*> elements;
    for (int i = 0; i < go->transform()->childCount(); ++i)
    {
        if (auto* element = go->transform()->GetChild(i)->gameObject()->GetComponent<Engine::LayoutElement>())
            elements.push_back(element);
    }
    return elements;
}

/// A layout element's preferred height; one left unset (-1) adds nothing.
float PreferredHeight(const Engine::LayoutElement& element)
{
    // Without the clamp each unset child would take 1 off a sum.
    return std::max(element.preferredHeight(), 0.0f);
}
}  // namespace

// Reads the chosen source on this object or its direct children. A missing source component counts
// as height 0, which Propagate still writes.
float PropagateLayoutElement::MeasureHeight() const
{
    const Engine::GameObject* go = gameObject();
    switch (elementToPropagateFrom)
    {
        case Element::ScrollRect:
        {
            const auto* scroll = go->GetComponent<Engine::ScrollRect>();
            return scroll != nullptr && scroll->content != nullptr ? scroll->content->rect().height : 0.0f;
        }
        case Element::Text:
        {
            const auto* text = go->GetComponent<Engine::Text>();
            return text != nullptr ? text->preferredHeight() : 0.0f;
        }
        case Element::VerticalLayoutGroup:
        {
            const auto* group = go->GetComponent<Engine::VerticalLayoutGroup>();
            if (group == nullptr)
                return 0.0f;
            float height = 0.0f;
            const auto elements = ChildElements(go);
            for (const Engine::LayoutElement* e : elements)
                height += PreferredHeight(*e);
            // Gaps lie between measured children only. Heights 40, unset and 20 with spacing 8 and
            // padding 4 and 4 give 60 + 16 + 8 = 84. The test also keeps the unsigned size minus 1
            // from wrapping round on an empty list.
            if (elements.size() >= 2)
                height += group->spacing * static_cast<float>(elements.size() - 1);
            return height + static_cast<float>(group->padding.top + group->padding.bottom);
        }
        case Element::HorizontalLayoutGroup:
        {
            const auto* group = go->GetComponent<Engine::HorizontalLayoutGroup>();
            if (group == nullptr)
                return 0.0f;
            float height = 0.0f;
            // Children stand side by side, so the tallest one decides and the spacing plays no
            // part: 40 and 20 with padding 4 and 4 give 48.
            for (const Engine::LayoutElement* e : ChildElements(go))
                height = std::max(height, PreferredHeight(*e));
            return height + static_cast<float>(group->padding.top + group->padding.bottom);
        }
        case Element::ChildLayoutElement:
        {
            // A plain sum, with neither spacing nor padding, as no layout group is consulted.
            float height = 0.0f;
            for (const Engine::LayoutElement* e : ChildElements(go))
                height += PreferredHeight(*e);
            return height;
        }
    }
    return 0.0f;
}

void PropagateLayoutElement::Propagate()
{
    auto* element = gameObject()->GetComponent<Engine::LayoutElement>();
    if (element == nullptr)
        return;
    const float height = MeasureHeight();
    // Writes one of the two heights and leaves the other as it was, so changing the flag later
    // does not clear the value set before.
    if (_propagateToMin)
        element->SetMinHeight(height);
    else
        element->SetPreferredHeight(height);
}

}  // namespace Mosskit
