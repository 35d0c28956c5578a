#pragma once

// What transitions and step views drive of the parts panel (element overview) agent. The agent
// lives with the parts panels; directing only codes against this surface.

#include <functional>
#include <memory>

#include "platform/agents-framework/PAC/IControl.h"

namespace ZORVPlatform::DataModels
{
class BiStep;
}

namespace ZORVPlatform::Directing::Agents::ElementOverview
{

enum class ElementOverviewState : int
{
    Collapsed = 0,
    Open = 1,
    Fullscreen = 2,
    Hidden = 3,
};

class IElementOverviewControl : public virtual PAC::IShowHideControl
{
public:
    ~IElementOverviewControl() override = default;
    /// The panel's current state.
    virtual ElementOverviewState State() = 0;
    /// The user's stored preferred panel state.
    virtual ElementOverviewState PreferredState() = 0;
    /// Whether the panel is animating between states.
    virtual bool InStateTransition() = 0;
    /// Run once by the panel when it has finished presenting a step's parts; the panel clears it
    /// after use and on the back button.
    virtual void SetOnElementPreviewComplete(std::function<void()> action) = 0;
    /// Updates the bag badges; fills the panel with the step's brick groups unless the step hides
    /// the panel or is an assembly step. True when the panel took the step.
    virtual bool SetStepInfo(std::shared_ptr<DataModels::BiStep> biStep, bool seamless) = 0;
    /// Animates the panel into the state, then runs onComplete.
    virtual void Show(ElementOverviewState state, std::function<void()> onComplete) = 0;
    /// Puts the panel into the state without animation.
    virtual void ShowImmediate(ElementOverviewState state) = 0;
    using PAC::IShowHideControl::Show;
    using PAC::IShowHideControl::ShowImmediate;
};

}  // namespace ZORVPlatform::Directing::Agents::ElementOverview
