/*
 * Switches its object on or off by checking the current layout against two lists, on waking and
 * again at each breakpoint change. The subscription lasts from Awake to OnDestroy, so an object
 * that Apply made inactive still hears the next change and can come back.
 */
#include "designsystem/Display/BreakpointActivator.h"

#include "engine/scene/GameObject.h"

namespace Mosskit
{

BreakpointActivator::BreakpointActivator(const BreakpointActivator& other)
    : Component(other), _include(other._include), _exclude(other._exclude)
{
}

std::vector<DeviceLayout> BreakpointActivator::OptionsToArray(const std::vector<DeviceLayoutOptions>& options)
{
    std::vector<DeviceLayout> layouts;
    layouts.reserve(options.size());
    for (DeviceLayoutOptions option : options)
        layouts.push_back(static_cast<DeviceLayout>(option));
    return layouts;
}

bool BreakpointActivator::IsVisible() const
{
    const bool included = BreakpointUtility::IsLayout(OptionsToArray(_include));
    const bool excluded = BreakpointUtility::IsLayout(OptionsToArray(_exclude));
    // Exclusion wins when both lists match. With include {Phone} and exclude {Desktop}, Tablet
    // matches neither and shows, because the exclude list is not empty.
    if (included || excluded)
        return included && !excluded;
    return !_exclude.empty();
}

void BreakpointActivator::Apply()
{
    gameObject()->SetActive(IsVisible());
}

void BreakpointActivator::Awake()
{
    // Through a handle: an earlier listener of the same change may destroy this activator, which
    // then still hears that change.
    _breakpointHandle = InterfaceEvents::BreakpointChanged.Add(
        [self = Engine::Ref<BreakpointActivator>(this)](DeviceLayout)
        {
            if (BreakpointActivator* activator = self.Get())
                activator->Apply();
        });
    // The listener runs only when the event is raised, so the starting layout is applied here.
    Apply();
}

void BreakpointActivator::OnDestroy()
{
    InterfaceEvents::BreakpointChanged.Remove(_breakpointHandle);
    _breakpointHandle = 0;
}

}  // namespace Mosskit
