#pragma once

#include <string>
#include <vector>

#include "designsystem/Display/DisplayUtility.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"

namespace Mosskit
{

/// The breakpoints an activator can name (the same numbers as `DeviceLayout`).
enum class DeviceLayoutOptions
{
    Phone = 1,
    Tablet = 2,
    TabletLarge = 3,
    Desktop = 4,
};

/// Shows its object on the breakpoints it includes and hides it on those it excludes. With only
/// an exclude list the object shows on every other breakpoint; with only an include list it hides
/// on every other one; with neither it hides.
class BreakpointActivator : public Engine::Component
{
public:
    BreakpointActivator() = default;
    /// A copy keeps the lists; it subscribes when it wakes.
    BreakpointActivator(const BreakpointActivator& other);
    std::string GetTypeName() const override { return "BreakpointActivator"; }

    void SetInclude(std::vector<DeviceLayoutOptions> include) { _include = std::move(include); }
    void SetExclude(std::vector<DeviceLayoutOptions> exclude) { _exclude = std::move(exclude); }
    bool IsVisible() const;
    /// Sets its object active or inactive by `IsVisible`.
    void Apply();

    static std::vector<DeviceLayout> OptionsToArray(const std::vector<DeviceLayoutOptions>& options);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    std::vector<DeviceLayoutOptions> _include;
    std::vector<DeviceLayoutOptions> _exclude;
    Engine::EventHandle _breakpointHandle = 0;
};

}  // namespace Mosskit
