#pragma once
// The popup manager's view and data interfaces, as its control drives them.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "platform/agents-framework/Experience/Popups/IPopupManagerControl.h"
#include "platform/agents-framework/PAC/IAbstraction.h"
#include "platform/agents-framework/PAC/IPresentation.h"
#include "platform/agents-framework/PAC/IUIPresentationSortOrder.h"

namespace ZORVPlatform::Agents::PopupManager
{

class IPopupManagerPresentation : public virtual PAC::IPresentation, public virtual PAC::IUIPresentationSortOrder
{
public:
    ~IPopupManagerPresentation() override = default;

    Engine::Event<> OnPrimaryAction;
    Engine::Event<> OnSecondaryAction;
    Engine::Event<> OnCloseButtonPressed;
    Engine::Event<bool> OnClearQueueToggleChanged;

    /// Builds the popup view for `popupData` in the template for the screen and shows it.
    virtual void ShowPopup(const PopupData& popupData, bool immediate) = 0;
    /// The layer's hide animation, then `onComplete`.
    virtual void HideCurrentPopup(std::function<void()> onComplete, bool immediate) = 0;
    /// Closes and destroys the popup view on screen, then `onComplete` (at once without a view).
    virtual void CloseCurrentPopup(std::function<void()> onComplete, bool immediate) = 0;
    /// Sets the shown toggle without raising its change event.
    virtual void SetClearQueueToggleValue(bool value) = 0;
    virtual void SetDefaultPopupManagerTemplet(const PopupTemplets& templets) = 0;
};

class IPopupManagerAbstraction : public virtual PAC::IAbstraction
{
public:
    ~IPopupManagerAbstraction() override = default;
    virtual ColorStyle DefaultBackgroundColorStyle() const = 0;
    /// The named popup's data asset; null when the name is not one safe segment or has no asset.
    virtual std::shared_ptr<PopupData> GetPopupData(const std::string& popupName) = 0;
};

/// What the device back key closes.
class IBackButtonPopupHandler
{
public:
    virtual ~IBackButtonPopupHandler() = default;
    virtual void DismissActivePopup() = 0;
};

}  // namespace ZORVPlatform::Agents::PopupManager
