#pragma once
// Debug requests that the experience manager and the experience root answer (test automation).

#include <memory>
#include <string>

#include "platform/agents-framework/PAC/Debug/DebugRequest.h"

namespace ZORVPlatform::Experience
{

/// Runs the manager's exit sequence; answered with true.
class ExitZorvManagerDebugRequest final : public PAC::DebugRequest
{
};

/// Bags on (`Enable` true) or off for the launch's later loads; answered with an empty response.
class DebugRequestToggleBags final : public PAC::DebugRequest
{
public:
    explicit DebugRequestToggleBags(bool enable = false) : Enable(enable) {}
    bool Enable = false;
};

class DebugRequestClosePopup final : public PAC::DebugRequest
{
};
class DebugRequestPrimaryPopupAction final : public PAC::DebugRequest
{
};
class DebugRequestSecondaryPopupAction final : public PAC::DebugRequest
{
};
class DebugRequestHasActivePopup final : public PAC::DebugRequest
{
};
class DebugRequestActivePopupDescription final : public PAC::DebugRequest
{
};
/// Sends an `ExitExperienceEventArgument` through the root; answered with an empty response.
class DebugRequestExitExperience final : public PAC::DebugRequest
{
};

/// The answer of `DebugRequestActivePopupDescription`.
class DebugActivePopupDescriptionResponse final : public PAC::DebugRequestResponse<std::string>
{
public:
    explicit DebugActivePopupDescriptionResponse(std::string popupDescription)
        : PAC::DebugRequestResponse<std::string>(std::move(popupDescription))
    {
    }
    const std::string& PopupDescription() const { return Result; }
};

}  // namespace ZORVPlatform::Experience
