#pragma once
// The developer panel as the experience root feeds it. No experience attaches one by default; with
// none attached the root drops the developer events.

#include <functional>
#include <string>
#include <vector>

#include "platform/agents-framework/Experience/Root/RoutedEventArguments.h"
#include "platform/agents-framework/Services/Tracking/TrackingEvents.h"

namespace ZORVPlatform::Experience
{

class IDebugPanelControl
{
public:
    virtual ~IDebugPanelControl() = default;
    virtual void SetDiagnosticsValue(const std::string& name, const std::string& value) = 0;
    virtual void HandleTrackingEvent(const std::string& eventId, const Tracking::TrackingDataMap& arguments) = 0;
    virtual void ValidateVisibilityRanges(const std::vector<VisibilityRange>& visibilityRanges) = 0;
    virtual void ValidateExplodedParts(const std::vector<std::string>& parts, const std::vector<int>& steps) = 0;
    virtual void ValidateBixArgument(const std::vector<int>& steps) = 0;
    virtual void HandleStepChange(int currentStep) = 0;
    virtual void ShowImmediate(std::function<void()> onComplete) = 0;
};

}  // namespace ZORVPlatform::Experience
