/*
 * Divides the bar between a control, a presentation that shows the widgets and an abstraction that
 * finds their templates. Element records enter through the control, which gets the matching
 * template from the abstraction and hands both to one of the presentation's setup calls. Clicks
 * travel the other way: the presentation's two events carry a record's callback to the control,
 * which runs it. Elements placed by reference take a separate path, through the `AddElement` and
 * `RemoveElement` overloads that take an `ITopPanelElement`.
 */
#pragma once
// The top bar's three interfaces.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/media/AudioSource.h"
#include "platform/agents-framework/PAC/IAbstraction.h"
#include "platform/agents-framework/PAC/IControl.h"
#include "platform/agents-framework/PAC/IPresentation.h"
#include "platform/agents-framework/PAC/IUIPresentationSortOrder.h"
#include "platform/agents/TopPanel/TopPanelElementData.h"
#include "platform/directing/Transitions/Agents/StepViewAgents.h"

namespace Engine
{
// Templates cross these interfaces only as pointers, so forward declarations are enough; code that
// looks inside a template needs the full headers.
class Button;
}
namespace Mosskit::Button
{
class MosskitButton;
}

namespace ZORVPlatform::Agents::TopPanel
{

class TopPanelToggleButton;
class TopPanelMosskitToggleButton;

class ITopPanelControl : public virtual PAC::IControl,
                         public virtual PAC::IShowHideControl,
                         public virtual Directing::Agents::TopPanel::ITopPanelControl
{
public:
    /// Removes every control made from element data, then adds the records in order (a record
    /// whose template is missing is logged and skipped); null only clears.
    virtual void SetButtons(const std::vector<std::shared_ptr<TopPanelElementData>>* elementData) = 0;
    // `TopPanelControl` passes the pointer straight on, null included, and keeps no copy: a record
    // added later brings its own `Customization`.
    virtual void SetCustomization(const ZORVPlatform::FranchiseData* franchiseData) = 0;
    virtual void EnableButton(const std::string& buttonId) = 0;
    virtual void DisableButton(const std::string& buttonId) = 0;
    // The control stores the element's address without owning it, so the element must stay alive
    // until it is removed or reports its end through `Destroyed`. Adding an element that is
    // already placed moves it to the end of the list with the new options.
    virtual void AddElement(ITopPanelElement& element, const TopPanelElementOptions& options) = 0;
    // An element that is not placed is ignored, and then its instance is kept even when
    // `destroyInstance` is true.
    virtual void RemoveElement(ITopPanelElement& element, bool destroyInstance) = 0;
    /// One control from a record; a missing template throws `std::runtime_error` naming it.
    virtual void AddElement(const std::shared_ptr<TopPanelElementData>& element) = 0;
    virtual void SetAnimationMargins(float leftMargin, float rightMargin) = 0;
    virtual Engine::GameObject* GetButton(const std::string& buttonId) = 0;
    virtual const std::vector<ITopPanelElement*>& AdditionalElements() const = 0;
};

class ITopPanelPresentation : public virtual PAC::IPresentation, public virtual PAC::IUIPresentationSortOrder
{
public:
    using ButtonClickedHandler = std::function<void(const std::function<void()>& onClick)>;
    using ToggleClickedHandler = std::function<void(const std::function<void(bool)>& onToggle, bool value)>;

    // The argument is the callback itself, not yet run: the control runs it and then plays the
    // sound, so a presentation that also ran it would trigger the action twice.
    Engine::Event<const std::function<void()>&> ButtonClickedEvent;
    Engine::Event<const std::function<void(bool)>&, bool> ToggleClickedEvent;

    virtual void ClearButtons() = 0;
    virtual void ClearButtonsAndToggles() = 0;
    // `isEnabled` receives the record's `Visible` flag, and `templet` comes from an abstraction
    // that throws rather than return null.
    virtual void SetupButton(std::function<void()> action, const Engine::Button* templet, bool alignLeft,
                             const std::string& id, bool isEnabled, const ZORVPlatform::FranchiseData* franchiseData,
                             bool sortLast, const std::string& text) = 0;
    virtual void SetupMosskitButton(std::function<void()> onClick, const Mosskit::Button::MosskitButton* templet,
                                    bool alignLeft, const std::string& id, bool isEnabled,
                                    const ZORVPlatform::FranchiseData* franchiseData, bool sortLast,
                                    const std::string& text) = 0;
    virtual void SetupToggle(std::function<void(bool)> action, const TopPanelToggleButton* templet, bool alignLeft,
                             const std::string& id, bool isEnabled, bool isOn,
                             const ZORVPlatform::FranchiseData* franchiseData, bool sortLast,
                             const std::string& text) = 0;
    virtual void SetupMosskitToggle(std::function<void(bool)> action, const TopPanelMosskitToggleButton* templet,
                                    bool alignLeft, const std::string& id, bool isEnabled, bool isOn,
                                    const ZORVPlatform::FranchiseData* franchiseData, bool sortLast,
                                    const std::string& text) = 0;
    virtual void EnableButton(const std::string& buttonId) = 0;
    virtual void DisableButton(const std::string& buttonId) = 0;
    // Asked for on every click that plays a sound, after the click's callback has run.
    virtual std::shared_ptr<Engine::AudioClip> GetButtonSound() = 0;
    virtual void AddElement(ITopPanelElement& element, const TopPanelElementOptions& options) = 0;
    // By the time the control calls this, the element has left its list and lost its `Destroyed`
    // callback. The call also comes for an element that is reporting its own destruction.
    virtual void RemoveElement(ITopPanelElement& element) = 0;
    virtual void SetCustomization(const ZORVPlatform::FranchiseData* franchiseData) = 0;
    virtual void SetAnimationMargins(float leftMargin, float rightMargin) = 0;
    // Takes the whole record as a shared pointer, and the control looks up no template for it
    // beforehand.
    virtual void SetupConfigurableButton(
        const std::shared_ptr<const TopPanelConfigurableButtonData>& configurableButtonData) = 0;
    virtual Engine::GameObject* GetButton(const std::string& buttonId) = 0;
};

/// Loads the control templates under "TopPanelButtons/"; a name without a template of the kind
/// throws `std::runtime_error` naming the path.
class ITopPanelAbstraction : public virtual PAC::IAbstraction
{
public:
    // The trailing slash matters because the name is appended directly: "Menu" becomes
    // "TopPanelButtons/Menu".
    static constexpr const char* ButtonsFolder = "TopPanelButtons/";
    virtual const Engine::Button* GetButtonTemplet(const std::string& name) = 0;
    virtual const TopPanelToggleButton* GetToggleTemplet(const std::string& name) = 0;
    virtual const Mosskit::Button::MosskitButton* GetMosskitButtonTemplet(const std::string& buttonName) = 0;
    virtual const TopPanelMosskitToggleButton* GetMosskitToggleButtonTemplet(const std::string& buttonName) = 0;
};

}  // namespace ZORVPlatform::Agents::TopPanel
