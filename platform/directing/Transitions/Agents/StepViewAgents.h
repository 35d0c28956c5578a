#pragma once

// What transitions and the step view's directing objects drive of the step view's own agents:
// the step navigation, the right-versus-wrong comparison, the attention panel and the top bar.
// The agents live with the step view; directing only codes against these surfaces.

#include <functional>
#include <memory>

#include "engine/math/Vector3.h"
#include "platform/agents-framework/PAC/IControl.h"
#include "platform/directing/StepVisualizer/IInputLockable.h"

namespace ZORVPlatform::DataModels
{
class BiStep;
}

namespace ZORVPlatform::Directing::Agents::StepNavigation
{

/// The step navigation agent. `Show` shows it animated; `EnableInput` switches its input on.
class IStepNavigationControl : public virtual PAC::IShowHideControl,
                               public virtual Directing::Timeline::TimelinePlaying::Transitions::IInputLockable
{
public:
    ~IStepNavigationControl() override = default;
    virtual void SetPreviousButtonEnabled(bool enabled) = 0;
    virtual void SetPreviousButtonVisibility(bool visible) = 0;
    virtual void SetNextButtonVisibility(bool visible) = 0;
    /// Shows the slider only when `visible` and the navigation shows progress as a slider.
    virtual void SetSliderVisibility(bool visible) = 0;
};

}  // namespace ZORVPlatform::Directing::Agents::StepNavigation

namespace ZORVPlatform::Directing::Agents::RightVsWrong
{

class IRightVsWrongControl
{
public:
    virtual ~IRightVsWrongControl() = default;
    /// Shows the right and the wrong image of a step that has them (animated unless immediate),
    /// then calls onComplete; otherwise calls onComplete at once. onComplete may be empty.
    virtual void Show(std::shared_ptr<DataModels::BiStep> biStep, bool immediate, std::function<void()> onComplete) = 0;
};

}  // namespace ZORVPlatform::Directing::Agents::RightVsWrong

namespace ZORVPlatform::Directing::Agents::AttentionPanel
{

class IAttentionPanelControl
{
public:
    virtual ~IAttentionPanelControl() = default;
    /// Places the attention icons at a 3D position.
    virtual void SetPosition(Engine::Vector3 position) = 0;
};

}  // namespace ZORVPlatform::Directing::Agents::AttentionPanel

namespace ZORVPlatform::Directing::Agents::TopPanel
{

/// The top bar; used here only as a control (its sorting manager and sortable view).
class ITopPanelControl : public virtual PAC::IControl
{
public:
    ~ITopPanelControl() override = default;
};

}  // namespace ZORVPlatform::Directing::Agents::TopPanel
