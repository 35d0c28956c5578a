/*
 * Declares the template lookup that `TopPanelControl` reaches through `ITopPanelAbstraction`. The
 * getters return non-owning pointers into loaded templates, so callers must not delete them, and
 * they throw instead of returning null.
 */
#pragma once

#include "platform/agents-framework/PAC/IAbstraction.h"
#include "platform/agents/TopPanel/ITopPanelControl.h"

namespace ZORVPlatform::Agents::TopPanel
{

/// Holds no data: it loads the control templates.
class TopPanelAbstraction : public PAC::Abstraction, public virtual ITopPanelAbstraction
{
public:
    const Engine::Button* GetButtonTemplet(const std::string& name) override;
    const TopPanelToggleButton* GetToggleTemplet(const std::string& name) override;
    const Mosskit::Button::MosskitButton* GetMosskitButtonTemplet(const std::string& buttonName) override;
    const TopPanelMosskitToggleButton* GetMosskitToggleButtonTemplet(const std::string& buttonName) override;
};

}  // namespace ZORVPlatform::Agents::TopPanel
