#pragma once
// The attention panel: the warning icons of the current step (don't shoot in the eye, the
// rotation button, press until it clicks), placed next to other step overlays or at its default
// place, fading in and out as a whole.

#include <cstdint>
#include <memory>

#include "engine/core/Event.h"
#include "engine/math/Vector3.h"
#include "platform/agents-framework/PAC/Control.h"
#include "platform/agents-framework/PAC/IAbstraction.h"
#include "platform/agents-framework/PAC/IControl.h"
#include "platform/agents-framework/PAC/IPresentation.h"
#include "platform/agents-framework/PAC/IUIPresentationSortOrder.h"
#include "platform/directing/Transitions/Agents/StepViewAgents.h"

namespace ZORVPlatform::Agents::AttentionPanel
{

enum class AttentionIcon : std::uint8_t
{
    None = 0,
    DontShootInEye = 1,
    Rotation = 2,
    Click = 4,
};
constexpr AttentionIcon operator|(AttentionIcon a, AttentionIcon b)
{
    return static_cast<AttentionIcon>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool HasFlag(AttentionIcon set, AttentionIcon flag)
{
    return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(flag)) != 0;
}

class IAttentionPanelControl : public virtual PAC::IControl,
                               public virtual PAC::IShowHideControl,
                               public virtual Directing::Agents::AttentionPanel::IAttentionPanelControl
{
public:
    virtual AttentionIcon ActiveAttentionIcons() const = 0;
    virtual void SetAttentionIcons(AttentionIcon attentionIcons) = 0;
    virtual void SetDefaultPosition() = 0;
    virtual void SetRotateCallback(std::function<void()> action) = 0;
};

class IAttentionPanelPresentation : public virtual PAC::IPresentation, public virtual PAC::IUIPresentationSortOrder
{
public:
    virtual void SetAttentionIcons(AttentionIcon activeAttentionIcons) = 0;
    virtual void SetPosition(Engine::Vector3 position) = 0;
    virtual void SetDefaultPosition() = 0;
    Engine::Event<> RotateButtonClicked;
};

class IAttentionPanelAbstraction : public virtual PAC::IAbstraction
{
public:
    virtual AttentionIcon ActiveAttentionIcons() const = 0;
    virtual void SetActiveAttentionIcons(AttentionIcon icons) = 0;
};

class AttentionPanelAbstraction : public PAC::Abstraction, public virtual IAttentionPanelAbstraction
{
public:
    AttentionIcon ActiveAttentionIcons() const override { return _icons; }
    void SetActiveAttentionIcons(AttentionIcon icons) override { _icons = icons; }

private:
    AttentionIcon _icons = AttentionIcon::None;
};

class AttentionPanelControl : public PAC::Control<IAttentionPanelPresentation, IAttentionPanelAbstraction>,
                              public virtual IAttentionPanelControl
{
public:
    AttentionPanelControl(IAttentionPanelPresentation* presentation,
                          std::unique_ptr<IAttentionPanelAbstraction> abstraction, PAC::IMediator* parent);

    AttentionIcon ActiveAttentionIcons() const override { return Abstraction()->ActiveAttentionIcons(); }
    void SetAttentionIcons(AttentionIcon attentionIcons) override;
    void SetPosition(Engine::Vector3 position) override;
    void SetDefaultPosition() override;
    void SetRotateCallback(std::function<void()> action) override
    {
        _rotateCallback = action ? std::make_shared<const std::function<void()>>(std::move(action)) : nullptr;
    }
    void Show(PAC::Callback onComplete) override;
    void ShowImmediate(PAC::Callback onComplete) override;
    void Hide(PAC::Callback onComplete) override;
    void HideImmediate(PAC::Callback onComplete) override;

protected:
    void OnConstruct() override;
    void OnDispose() override;

private:
    // Held shared: a tap calls the callback itself (what it keeps in its captures carries over)
    // through its own reference (one that clears or replaces itself runs to its end).
    std::shared_ptr<const std::function<void()>> _rotateCallback;
    Engine::EventHandle _rotateHandle = 0;
};

void RegisterAttentionPanelAgent();

}  // namespace ZORVPlatform::Agents::AttentionPanel
