#pragma once
// The popup manager as the experience lifecycle sees it: the records of a popup request and the
// operations of the popup-manager agent. The agent itself lives with the other feature agents.

#include <functional>
#include <optional>
#include <string>

#include "platform/agents-framework/PAC/IControl.h"

namespace ZORVPlatform::Agents::PopupManager
{

/// A request to show one named popup.
struct PopupArguments
{
    /// The popup's template name ("SkuFailedPopup").
    std::string PopupName;
    /// Runs once when the popup closes (by any button or by the close command); may be empty.
    std::function<void()> OnClose;
};

/// What a popup shows: localization keys of its title and its text.
struct PopupData
{
    std::string TitleTerm;
    std::string DescriptionTerm;
};

struct PopupArgumentsAndData
{
    PopupArguments Arguments;
    PopupData Data;
};

/// The popup-manager agent: one queue of popups, the head of which is shown.
class IPopupManagerControl : public virtual PAC::IControl
{
public:
    ~IPopupManagerControl() override = default;

    /// Queues the named popup and shows it when the queue was empty.
    virtual void ShowPopup(const PopupArguments& popupArguments) = 0;
    /// A developer popup: at least two lines with a first line of at most 199 characters give a
    /// popup titled by the first line with the middle lines as its text (a last line, empty after a
    /// closing line break, is dropped) and both buttons (no secondary one without its text);
    /// otherwise the whole message is the text, with the primary button, and only `onClose` runs.
    virtual void ShowDebugPopup(const std::string& message, const std::string& primaryText,
                                const std::optional<std::string>& secondaryText, std::function<void()> onClose,
                                std::function<void()> onPrimaryButtonClicked,
                                std::function<void()> onSecondaryButtonClicked) = 0;
    virtual bool HasActivePopup() = 0;
    virtual std::string GetActivePopupDescription() = 0;
    virtual void ClosePopup() = 0;
    virtual void PrimaryAction() = 0;
    virtual void SecondaryAction() = 0;
    /// The first queued popup that is not a developer popup, or none.
    virtual std::optional<PopupArgumentsAndData> GetFirstPopupArgumentsAndData() = 0;
    /// The data the named popup shows, whether or not it is queued; none for a name the manager
    /// has no popup for.
    virtual std::optional<PopupData> GetPopupData(const std::string& popupName) = 0;
};

}  // namespace ZORVPlatform::Agents::PopupManager
