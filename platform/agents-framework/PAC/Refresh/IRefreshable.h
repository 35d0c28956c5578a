#pragma once

#include <memory>
#include <string_view>

#include "platform/agents-framework/PAC/Refresh/HighRefreshRateType.h"

namespace ZORVPlatform
{

class HighRefreshRateManager;

/// Requests for a high frame rate per content type, and the change marks the refresh-rate manager
/// reads. `debugInfo` names the caller; it is not stored.
class IRefreshable
{
public:
    virtual ~IRefreshable() = default;
    virtual void SetHighRefreshRateManager(std::shared_ptr<HighRefreshRateManager> highRefreshRateManager) = 0;
    virtual std::shared_ptr<HighRefreshRateManager> GetHighRefreshRateManager() = 0;
    virtual void BeginHighRefreshRate(HighRefreshRateType contentType, std::string_view debugInfo = {}) = 0;
    virtual void EndHighRefreshRate(HighRefreshRateType contentType, std::string_view debugInfo = {}) = 0;
    virtual void TriggerHighRefreshRate(HighRefreshRateType contentType) = 0;
    virtual bool DidHighRefreshRateJustChange(HighRefreshRateType contentType) = 0;
    virtual void CleanHighRefreshRateDirtyFlag(HighRefreshRateType contentType) = 0;
    virtual HighRefreshRateType GetHighRefreshRateType() = 0;
};

}  // namespace ZORVPlatform
