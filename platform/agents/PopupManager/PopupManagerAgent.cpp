// The popup manager's registration and its agent-table row.
#include "engine/core/TypeRegistry.h"
#include "platform/agents-framework/PAC/AgentFactory.h"
#include "platform/agents/PopupManager/PopupManagerAbstraction.h"
#include "platform/agents/PopupManager/PopupManagerControl.h"
#include "platform/agents/PopupManager/PopupManagerPresentation.h"

namespace ZORVPlatform::Agents::PopupManager
{

namespace
{
using Request = PAC::CreateControlEventArgument<IPopupManagerControl, CreatePopupManagerOptions>;

// Builds the parts in order of need: the control takes the view as a plain pointer and takes over
// the abstraction, so both must exist before it.
void BuildPopupManager(PAC::AgentFactory& factory, Request& request)
{
    auto* view = factory.GetPresentationFactory().Create<PopupManagerPresentation>(
        request.PresentationRoot, request.SortOrderArgument, true);
    // The options are copied, not moved, because the override templates are read from the request
    // again below; the control passes those on to the view in its OnConstruct.
    auto abstraction = std::make_unique<PopupManagerAbstraction>(request.Options);
    auto control = PAC::MakeControl<PopupManagerControl>(view, std::move(abstraction), request.Parent,
                                                         factory.GetAudioManager(),
                                                         request.Options.OverridePopupTemplets);
    PAC::AgentFactory::Complete(request, std::move(control));
}
}  // namespace

void RegisterPopupManagerAgent()
{
    using Engine::TypeRegistry;
    // The names are plain text, so renaming or moving a class leaves its registered name unchanged
    // until the string is edited too.
    TypeRegistry::Register<IPopupManagerPresentation>("ZORVPlatform.Agents.PopupManager.IPopupManagerPresentation");
    TypeRegistry::Register<IPopupManagerAbstraction>("ZORVPlatform.Agents.PopupManager.IPopupManagerAbstraction");
    TypeRegistry::Register<PopupManagerControl, PopupManagerControl::ControlBase>(
        "ZORVPlatform.Agents.PopupManager.PopupManagerControl");
    TypeRegistry::Register<PopupManagerPresentation, PAC::Presentation>(
        "ZORVPlatform.Agents.PopupManager.PopupManagerPresentation");
    TypeRegistry::Register<PopupManagerAbstraction, PAC::Abstraction>(
        "ZORVPlatform.Agents.PopupManager.PopupManagerAbstraction");
    TypeRegistry::Register<Popup>("ZORVPlatform.Agents.PopupManager.Popup");
    TypeRegistry::Register<PopupButton>("ZORVPlatform.Agents.PopupManager.PopupButton");
    TypeRegistry::Register<PopUpLayoutContentController>("ZORVPlatform.Agents.PopupManager.PopUpLayoutContentController");
    TypeRegistry::Register<ComputePopUpVisualContentHeight>(
        "ZORVPlatform.Agents.PopupManager.ComputePopUpVisualContentHeight");
    TypeRegistry::Register<ComputeTextHeight>("ZORVPlatform.Agents.PopupManager.ComputeTextHeight");
    RegisterPopupTemplates();
    // Links the request type to its builder: a request for IPopupManagerControl with
    // CreatePopupManagerOptions is what BuildPopupManager receives. Without this row the types
    // would be registered, but this function would give the agent table no builder for that
    // request.
    PAC::AgentFactory::PlatformAgents().Add<Request>(101, &BuildPopupManager);
}

}  // namespace ZORVPlatform::Agents::PopupManager
