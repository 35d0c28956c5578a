#pragma once
// Event arguments the experience root defines: opening an address, an agent's request to leave
// the experience, and the loading screen's back button (which `CancelLoading` plays).

#include <functional>
#include <string>

#include "platform/agents-framework/PAC/EventArgument.h"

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

}  // namespace ZORVPlatform::Experience
