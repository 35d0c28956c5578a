/*
 * Connects the attention panel's owner with its view, and registers what is needed to build the
 * panel. Calls from the owner go through the control to the view, while the icon set is also kept
 * in the abstraction, so it can be read back. Taps travel the other way, from the view's
 * RotateButtonClicked event to the callback the owner has set. The control works without a view
 * too: position calls then do nothing and completion callbacks still run. The template built here
 * supplies the objects that the view's fields point to.
 */
#include "platform/agents/AttentionPanel/AttentionPanelControl.h"

#include "engine/core/TypeRegistry.h"
#include "platform/agents-framework/PAC/AgentFactory.h"
#include "platform/agents/AttentionPanel/AttentionPanelPresentation.h"

namespace ZORVPlatform::Agents::AttentionPanel
{

AttentionPanelControl::AttentionPanelControl(IAttentionPanelPresentation* presentation,
                                             std::unique_ptr<IAttentionPanelAbstraction> abstraction,
                                             PAC::IMediator* parent)
    : Control(presentation, std::move(abstraction), parent)
{
}

// The callback is looked up at the time of the tap, so the owner may set, replace or clear it at
// any point after this. A tap with no callback set does nothing.
void AttentionPanelControl::OnConstruct()
{
    if (IAttentionPanelPresentation* view = Presentation())
    {
        _rotateHandle = view->RotateButtonClicked.Add(
            [this]
            {
                // The local copy keeps the function alive for the whole call: if the callback runs
                // SetRotateCallback(nullptr), only the member lets go of it.
                if (const auto callback = _rotateCallback)
                {
                    (*callback)();
                }
            });
    }
}

void AttentionPanelControl::OnDispose()
{
    // The view is destroyed at the end of the frame: a tap on it until then reaches nobody (the
    // callback belongs to the owner, which goes with the panel).
    if (IAttentionPanelPresentation* view = Presentation())
        view->RotateButtonClicked.Remove(_rotateHandle);
    _rotateHandle = 0;
    _rotateCallback = nullptr;
}

// Replaces the whole set instead of adding to it. To show two icons together, combine them:
// DontShootInEye | Click is 1 | 4 = 5.
void AttentionPanelControl::SetAttentionIcons(AttentionIcon attentionIcons)
{
    // Stored before the view is checked, so ActiveAttentionIcons answers correctly even without a
    // view.
    Abstraction()->SetActiveAttentionIcons(attentionIcons);
    if (IAttentionPanelPresentation* view = Presentation())
        view->SetAttentionIcons(attentionIcons);
}

// The position is not kept in the abstraction; without a view it is simply dropped.
void AttentionPanelControl::SetPosition(Engine::Vector3 position)
{
    if (IAttentionPanelPresentation* view = Presentation())
        view->SetPosition(position);
}

void AttentionPanelControl::SetDefaultPosition()
{
    if (IAttentionPanelPresentation* view = Presentation())
        view->SetDefaultPosition();
}

// The callback goes either to the view or, when there is none, is run at once, so a caller waiting
// for the end of the fade is not left hanging. It may therefore run before Show returns.
void AttentionPanelControl::Show(PAC::Callback onComplete)
{
    if (IAttentionPanelPresentation* view = Presentation())
        view->Show(std::move(onComplete));
    else if (onComplete)
        onComplete();
}

void AttentionPanelControl::Hide(PAC::Callback onComplete)
{
    if (IAttentionPanelPresentation* view = Presentation())
        view->Hide(std::move(onComplete));
    else if (onComplete)
        onComplete();
}

void AttentionPanelControl::ShowImmediate(PAC::Callback onComplete)
{
    if (IAttentionPanelPresentation* view = Presentation())
        view->ShowImmediate();
    // The view's immediate calls take no callback, so the control runs it here, with or without a
    // view and before returning.
    if (onComplete)
        onComplete();
}

void AttentionPanelControl::HideImmediate(PAC::Callback onComplete)
{
    if (IAttentionPanelPresentation* view = Presentation())
        view->HideImmediate();
    if (onComplete)
        onComplete();
}

namespace
{
using Request = PAC::CreateControlEventArgument<IAttentionPanelControl>;

// Runs for each panel request: creates the view under the requested root, wraps it in a control
// that owns a new abstraction, and passes ownership of that control on through Complete.
void BuildAttentionPanel(PAC::AgentFactory& factory, Request& request)
{
    auto* view = factory.GetPresentationFactory().Create<AttentionPanelPresentation>(
        request.PresentationRoot, request.SortOrderArgument, false);
    auto control = PAC::MakeControl<AttentionPanelControl>(view, std::make_unique<AttentionPanelAbstraction>(),
                                                           request.Parent);
    PAC::AgentFactory::Complete(request, std::move(control));
}

// Builds the template: a root stretched over its parent, a centred 300 by 96 panel, and three
// 80-wide icons at x = -100, 0 and 100. The icons cover -140 to -60, -40 to 40 and 60 to 140,
// which leaves gaps of 20 and stays inside the panel's -150 to 150.
void BuildIcons(Engine::GameObject& root)
{
    root.GetOrAddComponent<Engine::RectTransform>()->SetRaw({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f});
    root.AddComponent<Engine::Canvas>();
    root.AddComponent<Engine::GraphicRaycaster>();
    auto* view = root.AddComponent<AttentionPanelPresentation>();
    Engine::GameObject* panel = Engine::GameObject::CreateUI("Component", root.transform());
    view->componentRect = panel->GetComponent<Engine::RectTransform>();
    view->componentRect->SetRaw({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 96}, {0.5f, 0.5f});
    // The group sits on the panel, above the icons, so a single alpha value fades all of them
    // together.
    view->_canvasGroup = panel->AddComponent<Engine::CanvasGroup>();
    auto icon = [panel](const char* name, float x)
    {
        Engine::GameObject* go = Engine::GameObject::CreateUI(name, panel->transform());
        go->GetComponent<Engine::RectTransform>()->SetRaw({0.5f, 0.5f}, {0.5f, 0.5f}, {x, 0}, {80, 80},
                                                          {0.5f, 0.5f});
        go->AddComponent<Engine::Image>();
        // Icons start inactive, so a new panel shows none until SetAttentionIcons is called.
        go->SetActive(false);
        return go;
    };
    view->_dontShootIcon = icon("DontShootInEyeIcon", -100);
    view->_clickIcon = icon("ClickIcon", 100);
    // Unlike the other two, this icon is a button: the view's Awake looks for its
    // ConfigurableButton to forward taps.
    view->_rotationIcon = Mosskit::Button::ConfigurableButton::GenerateButton(
        std::make_shared<Mosskit::Button::ButtonOptions>(), "RotationIcon", view->componentRect, nullptr);
    view->_rotationIcon->GetComponent<Engine::RectTransform>()->SetRaw({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {80, 80},
                                                                       {0.5f, 0.5f});
    view->_rotationIcon->SetActive(false);
}
}  // namespace

void RegisterAttentionPanelTemplates()
{
    Engine::Resources::RegisterTemplate(AttentionPanelPresentation::TemplatePath, &BuildIcons);
}

void RegisterAttentionPanelAgent()
{
    using Engine::TypeRegistry;
    TypeRegistry::Register<IAttentionPanelControl>("ZORVPlatform.Agents.AttentionPanel.IAttentionPanelControl");
    TypeRegistry::Register<IAttentionPanelPresentation>(
        "ZORVPlatform.Agents.AttentionPanel.IAttentionPanelPresentation");
    TypeRegistry::Register<IAttentionPanelAbstraction>("ZORVPlatform.Agents.AttentionPanel.IAttentionPanelAbstraction");
    TypeRegistry::Register<AttentionPanelControl, AttentionPanelControl::ControlBase>(
        "ZORVPlatform.Agents.AttentionPanel.AttentionPanelControl");
    TypeRegistry::Register<AttentionPanelPresentation, PAC::Presentation>(
        "ZORVPlatform.Agents.AttentionPanel.AttentionPanelPresentation");
    TypeRegistry::Register<AttentionPanelAbstraction, PAC::Abstraction>(
        "ZORVPlatform.Agents.AttentionPanel.AttentionPanelAbstraction");
    RegisterAttentionPanelTemplates();
    PAC::AgentFactory::PlatformAgents().Add<Request>(142, &BuildAttentionPanel);
}

}  // namespace ZORVPlatform::Agents::AttentionPanel
