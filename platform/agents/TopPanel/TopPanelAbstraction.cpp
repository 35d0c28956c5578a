/*
 * Turns a template name into a typed component of a loaded template object. The four getters share
 * one helper that returns a non-null pointer or throws, and `TopPanelControl::SetButtons` relies
 * on that exception to skip a single record.
 */
#include "platform/agents/TopPanel/TopPanelAbstraction.h"

#include <stdexcept>

#include "designsystem/Button/MosskitButton.h"
#include "engine/scene/Resources.h"
#include "engine/scene/ui/Selectable.h"
#include "platform/agents/TopPanel/TopPanelToggleButton.h"

namespace ZORVPlatform::Agents::TopPanel
{

namespace
{
template <class T>
const T* Load(const std::string& name, const char* kind)
{
    const std::string path = std::string(ITopPanelAbstraction::ButtonsFolder) + name;
    // An empty name is never looked up, since its path would be the bare folder.
    Engine::GameObject* templet = name.empty() ? nullptr : Engine::Resources::LoadTemplate(path);
    // A template that loads but lacks a `T` component ends in the same error as a missing one.
    const T* component = templet != nullptr ? templet->GetComponent<T>() : nullptr;
    if (component == nullptr)
    {
        throw std::runtime_error("No " + std::string(kind) + " template \"" + path + "\"");
    }
    return component;
}
}  // namespace

const Engine::Button* TopPanelAbstraction::GetButtonTemplet(const std::string& name)
{
    return Load<Engine::Button>(name, "button");
}

const TopPanelToggleButton* TopPanelAbstraction::GetToggleTemplet(const std::string& name)
{
    return Load<TopPanelToggleButton>(name, "toggle");
}

const Mosskit::Button::MosskitButton* TopPanelAbstraction::GetMosskitButtonTemplet(const std::string& buttonName)
{
    return Load<Mosskit::Button::MosskitButton>(buttonName, "design-system button");
}

const TopPanelMosskitToggleButton* TopPanelAbstraction::GetMosskitToggleButtonTemplet(const std::string& buttonName)
{
    return Load<TopPanelMosskitToggleButton>(buttonName, "design-system toggle");
}

}  // namespace ZORVPlatform::Agents::TopPanel
