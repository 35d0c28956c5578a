#pragma once
// Event arguments the experience root defines: opening an address, an agent's request to leave
// the experience, and the loading screen's back button (which `CancelLoading` plays).

#include <functional>
#include <string>

#include "platform/agents-framework/Experience/Popups/IPopupManagerControl.h"
#include "platform/agents-framework/PAC/EventArgument.h"
#include "platform/agents-framework/PAC/Refresh/HighRefreshRateType.h"

namespace ZORVPlatform::Experience
{

class OpenUrlEventArgument final : public PAC::EventArgument
{
public:
    OpenUrlEventArgument(std::string url, bool useParentalGate, std::function<void(bool)> callback)
        : Url(std::move(url)), UseParentalGate(useParentalGate), Callback(std::move(callback))
    {
    }
    std::string Url;
    bool UseParentalGate = false;
    /// Whether the address was opened.
    std::function<void(bool)> Callback;
};

/// An agent's request to leave the experience. The root does not act on it; concrete experiences do.
class ExitExperienceEventArgument final : public PAC::EventArgument
{
public:
    ExitExperienceEventArgument() = default;
};

/// The loading screen's back button was pressed.
class LoadingScreenBackButtonClickedEventArgument final : public PAC::EventArgument
{
public:
    explicit LoadingScreenBackButtonClickedEventArgument(bool isAnimated = false) : IsAnimated(isAnimated) {}
    bool IsAnimated = false;
};

/// Shows the named popup through the experience's popup manager.
class PopupEventArgument final : public PAC::EventArgument
{
public:
    explicit PopupEventArgument(Agents::PopupManager::PopupArguments popupArguments)
        : PopupArguments(std::move(popupArguments))
    {
    }
    Agents::PopupManager::PopupArguments PopupArguments;
};

/// Shows a developer popup with the message (an "OK" button, no callbacks).
class DebugPopupEventArgument final : public PAC::EventArgument
{
public:
    explicit DebugPopupEventArgument(std::string message) : Message(std::move(message)) {}
    std::string Message;
};

/// Asks for the experience's frame-rate target.
class SetScreenRefreshEventArgument final : public PAC::EventArgument
{
public:
    explicit SetScreenRefreshEventArgument(ScreenRefreshRate refreshRate) : RefreshRate(refreshRate) {}
    ScreenRefreshRate RefreshRate;
};

}  // namespace ZORVPlatform::Experience
