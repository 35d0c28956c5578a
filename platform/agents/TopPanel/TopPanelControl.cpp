/*
 * Turns element records into bar controls, runs their callbacks with a click sound, and keeps
 * track of elements that other code places on the bar. The dynamic type of a record decides which
 * setup call of the view it reaches. Construction subscribes to the view's two events and disposal
 * unsubscribes; the view may be absent, so it is checked before use. Placed elements are held as
 * plain pointers in `_additionalElements`, which must stay in step with their `Destroyed`
 * callbacks. The registration at the end tells the agent factory how to assemble view, abstraction
 * and control.
 */
#include "platform/agents/TopPanel/TopPanelControl.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Debug.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/Guid.h"
#include "platform/agents-framework/PAC/AgentFactory.h"
#include "platform/agents/TopPanel/TopPanelAbstraction.h"
#include "platform/agents/TopPanel/TopPanelPresentation.h"
#include "platform/agents/TopPanel/TopPanelToggleButton.h"

namespace ZORVPlatform::Agents::TopPanel
{

// The id is made on the first call and cached, so later calls return the same one. The new GUID
// keeps two records with the same `ButtonName` apart: "Menu" gives "Menu-" plus a different GUID
// for each. An id already set is kept, and without a button name an empty id stays empty.
const std::string& TopPanelElementData::Id() const
{
    if (_id.empty() && !ButtonName.empty())
    {
        _id = ButtonName + "-" + Engine::Guid::NewGuid().ToString();
    }
    return _id;
}

// Within the parentheses `audioManager` is the parameter, which is moved into the member of the
// same name. It may be null, in which case clicks are silent.
TopPanelControl::TopPanelControl(ITopPanelPresentation* presentation,
                                 std::unique_ptr<ITopPanelAbstraction> abstraction, PAC::IMediator* parent,
                                 std::shared_ptr<ZORVPlatform::Audio::IAudioManager> audioManager)
    : Control(presentation, std::move(abstraction), parent), audioManager(std::move(audioManager))
{
}

// The lambdas capture `this`, so the handles are kept for `OnDispose` to remove exactly these two
// subscriptions.
void TopPanelControl::OnConstruct()
{
    if (ITopPanelPresentation* view = Presentation())
    {
        _buttonClickedHandle = view->ButtonClickedEvent.Add([this](const std::function<void()>& onClick)
                                                            { OnButtonClicked(onClick); });
        _toggleClickedHandle =
            view->ToggleClickedEvent.Add([this](const std::function<void(bool)>& onToggle, bool value)
                                         { OnToggleClicked(onToggle, value); });
    }
}

void TopPanelControl::PlayButtonSound()
{
    ITopPanelPresentation* view = Presentation();
    if (audioManager && view != nullptr)
    {
        audioManager->PlaySfx(view->GetButtonSound(), 0.0f, false);
    }
}

// The callback runs before the sound, so one that throws leaves the click silent. An empty
// callback still gives the sound.
void TopPanelControl::OnButtonClicked(const std::function<void()>& onClick)
{
    if (onClick)
        onClick();
    PlayButtonSound();
}

void TopPanelControl::OnToggleClicked(const std::function<void(bool)>& onValueChanged, bool value)
{
    if (onValueChanged)
        onValueChanged(value);
    PlayButtonSound();
}

// Only controls made from records are replaced; `_additionalElements` is left alone. An empty
// vector clears the bar just as null does.
void TopPanelControl::SetButtons(const std::vector<std::shared_ptr<TopPanelElementData>>* elementData)
{
    if (ITopPanelPresentation* view = Presentation())
        view->ClearButtons();
    if (elementData == nullptr)
        return;
    for (const auto& record : *elementData)
    {
        // A record whose template is missing is reported and skipped; the others still come.
        try
        {
            // Null records are ignored inside this call. Only `std::runtime_error`, the type a
            // failed template lookup throws, is caught below; another exception would end the loop
            // with the earlier records already on the bar.
            AddElement(record);
        }
        catch (const std::runtime_error& error)
        {
            Engine::Debug::LogError(std::string("Top panel: ") + error.what() + "; the control is left out");
        }
    }
}

// The first matching type wins, so a record type derived from another one tested here must come
// before its base. A record that matches none of them is dropped without a message.
void TopPanelControl::AddElement(const std::shared_ptr<TopPanelElementData>& element)
{
    ITopPanelPresentation* view = Presentation();
    if (element == nullptr || view == nullptr)
        return;
    // Borrowed from the record and possibly null, so it is valid only as long as something keeps
    // the customization alive.
    const ZORVPlatform::FranchiseData* theme = element->Customization.get();
    if (auto configurable = std::dynamic_pointer_cast<TopPanelConfigurableButtonData>(element))
    {
        view->SetupConfigurableButton(configurable);
    }
    else if (auto* button = dynamic_cast<TopPanelButtonData*>(element.get()))
    {
        // The template lookup is an argument of the setup call, so a missing template throws
        // before the view has been asked to add anything.
        view->SetupButton(button->OnClick, Abstraction()->GetButtonTemplet(button->ButtonName), button->AlignLeft,
                          button->Id(), button->Visible, theme, button->SortLast, button->Text);
    }
    else if (auto* mosskitToggle = dynamic_cast<TopPanelMosskitButtonToggle*>(element.get()))
    {
        view->SetupMosskitToggle(mosskitToggle->OnToggle,
                                 Abstraction()->GetMosskitToggleButtonTemplet(mosskitToggle->ButtonName),
                                 mosskitToggle->AlignLeft, mosskitToggle->Id(), mosskitToggle->Visible,
                                 mosskitToggle->IsOn, theme, mosskitToggle->SortLast, mosskitToggle->Text);
    }
    else if (auto* toggle = dynamic_cast<TopPanelToggleData*>(element.get()))
    {
        view->SetupToggle(toggle->OnToggle, Abstraction()->GetToggleTemplet(toggle->ButtonName), toggle->AlignLeft,
                          toggle->Id(), toggle->Visible, toggle->IsOn, theme, toggle->SortLast, toggle->Text);
    }
}

void TopPanelControl::SetCustomization(const ZORVPlatform::FranchiseData* franchiseData)
{
    if (ITopPanelPresentation* view = Presentation())
        view->SetCustomization(franchiseData);
}

void TopPanelControl::EnableButton(const std::string& buttonId)
{
    if (ITopPanelPresentation* view = Presentation())
        view->EnableButton(buttonId);
}

void TopPanelControl::DisableButton(const std::string& buttonId)
{
    if (ITopPanelPresentation* view = Presentation())
        view->DisableButton(buttonId);
}

Engine::GameObject* TopPanelControl::GetButton(const std::string& buttonId)
{
    ITopPanelPresentation* view = Presentation();
    return view != nullptr ? view->GetButton(buttonId) : nullptr;
}

// An element already in the list is taken out first, keeping its instance, so that it never
// appears twice: with A and B placed, adding A again leaves B, A.
void TopPanelControl::AddElement(ITopPanelElement& element, const TopPanelElementOptions& options)
{
    if (std::find(_additionalElements.begin(), _additionalElements.end(), &element) != _additionalElements.end())
        RemoveElement(element, false);
    _additionalElements.push_back(&element);
    element.Destroyed = [this](ITopPanelElement& gone) { TopPanelElementDestroyed(gone); };
    if (ITopPanelPresentation* view = Presentation())
        view->AddElement(element, options);
}

void TopPanelControl::RemoveElement(ITopPanelElement& element, bool destroyInstance)
{
    auto it = std::find(_additionalElements.begin(), _additionalElements.end(), &element);
    if (it == _additionalElements.end())
        return;
    _additionalElements.erase(it);
    // Unhooked before the view and the instance are touched, so destroying the object below cannot
    // come back through `TopPanelElementDestroyed`.
    element.Destroyed = nullptr;
    if (ITopPanelPresentation* view = Presentation())
        view->RemoveElement(element);
    if (destroyInstance)
    {
        if (Engine::RectTransform* rect = element.RectTransform())
            Engine::Destroy(rect->gameObject());
    }
}

// Runs when a placed element reports its own end. It is removed with `destroyInstance` false
// because its object is already going and must not be destroyed again from here.
void TopPanelControl::TopPanelElementDestroyed(ITopPanelElement& element)
{
    element.Destroyed = nullptr;
    RemoveElement(element, false);
}

void TopPanelControl::OnDispose()
{
    // The view is destroyed at the end of the frame: a click on it until then runs nothing.
    if (ITopPanelPresentation* view = Presentation())
    {
        view->ButtonClickedEvent.Remove(_buttonClickedHandle);
        view->ToggleClickedEvent.Remove(_toggleClickedHandle);
    }
    // An element told here may take others down with it (an owner and the elements it placed):
    // one that went in the meantime is no longer placed and may already be freed, so it is not
    // told.
    const auto elements = _additionalElements;
    // The loop walks a copy because `OnTopPanelDispose` may change the list, and goes backwards so
    // that the last placed is told first. With A, B and C placed, C is told first; if that removes
    // B, the search below skips B and A is told next.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
    {
        if (std::find(_additionalElements.begin(), _additionalElements.end(), *it) !=
            _additionalElements.end())
            (*it)->OnTopPanelDispose();
    }
    // An element that outlives the bar must not reach it when it goes later.
    for (ITopPanelElement* element : _additionalElements)
        element->Destroyed = nullptr;
    _additionalElements.clear();
}

// Without a view there is nothing to animate, so the callback runs at once and a caller waiting
// for it is not left hanging.
void TopPanelControl::Show(PAC::Callback onComplete)
{
    if (ITopPanelPresentation* view = Presentation())
        view->Show(std::move(onComplete));
    else if (onComplete)
        onComplete();
}

void TopPanelControl::Hide(PAC::Callback onComplete)
{
    if (ITopPanelPresentation* view = Presentation())
        view->Hide(std::move(onComplete));
    else if (onComplete)
        onComplete();
}

// The view's immediate call takes no callback, so the control runs it here afterwards, whether or
// not a view exists. `HideImmediate` works the same way.
void TopPanelControl::ShowImmediate(PAC::Callback onComplete)
{
    if (ITopPanelPresentation* view = Presentation())
        view->ShowImmediate();
    if (onComplete)
        onComplete();
}

void TopPanelControl::HideImmediate(PAC::Callback onComplete)
{
    if (ITopPanelPresentation* view = Presentation())
        view->HideImmediate();
    if (onComplete)
        onComplete();
}

void TopPanelControl::SetAnimationMargins(float leftMargin, float rightMargin)
{
    if (ITopPanelPresentation* view = Presentation())
        view->SetAnimationMargins(leftMargin, rightMargin);
}

// ---- registration ----

namespace
{
using Request = PAC::CreateControlEventArgument<ITopPanelControl, CreateTopPanelOptions>;

using PlainRequest = PAC::CreateControlEventArgument<ITopPanelControl>;

// A template because the two request types differ only in their options; the fields read here
// exist in both. The view is made first since the control's constructor takes it, and the finished
// control is moved into the request's completion.
template <class R>
void Build(PAC::AgentFactory& factory, R& request, bool useNaturalScale)
{
    auto* view = factory.GetPresentationFactory().Create<TopPanelPresentation>(
        request.PresentationRoot, request.SortOrderArgument, useNaturalScale);
    auto control = PAC::MakeControl<TopPanelControl>(view, std::make_unique<TopPanelAbstraction>(), request.Parent,
                                                     factory.GetAudioManager());
    PAC::AgentFactory::Complete(request, std::move(control));
}

void BuildTopPanel(PAC::AgentFactory& factory, Request& request)
{
    Build(factory, request, request.Options.UseNaturalScale);
}

/// A request without options counts as the normal scale.
void BuildPlainTopPanel(PAC::AgentFactory& factory, PlainRequest& request)
{
    Build(factory, request, false);
}
}  // namespace

void RegisterTopPanelAgent()
{
    using Engine::TypeRegistry;
    TypeRegistry::Register<ITopPanelControl>("ZORVPlatform.Agents.TopPanel.ITopPanelControl");
    TypeRegistry::Register<ITopPanelPresentation>("ZORVPlatform.Agents.TopPanel.ITopPanelPresentation");
    TypeRegistry::Register<ITopPanelAbstraction>("ZORVPlatform.Agents.TopPanel.ITopPanelAbstraction");
    TypeRegistry::Register<CreateTopPanelOptions>("ZORVPlatform.CreateTopPanelOptions");
    TypeRegistry::Register<TopPanelControl, TopPanelControl::ControlBase>("ZORVPlatform.Agents.TopPanel.TopPanelControl");
    TypeRegistry::Register<TopPanelPresentation, PAC::Presentation>(
        "ZORVPlatform.Agents.TopPanel.TopPanelPresentation");
    TypeRegistry::Register<TopPanelAbstraction, PAC::Abstraction>("ZORVPlatform.Agents.TopPanel.TopPanelAbstraction");
    TypeRegistry::Register<TopPanelToggleButton>("ZORVPlatform.Agents.TopPanel.TopPanelToggleButton");
    TypeRegistry::Register<TopPanelMosskitToggleButton, TopPanelToggleButton>(
        "ZORVPlatform.Agents.TopPanel.TopPanelMosskitToggleButton");
    RegisterTopPanelTemplates();
    // The row with options comes first: a request with options is also a request without.
    PAC::AgentFactory::PlatformAgents().Add<Request>(140, &BuildTopPanel);
    // If this row were matched ahead of the one above, a request with `UseNaturalScale` set to
    // true would lose its options and get the normal scale.
    PAC::AgentFactory::PlatformAgents().Add<PlainRequest>(148, &BuildPlainTopPanel);
}

}  // namespace ZORVPlatform::Agents::TopPanel
