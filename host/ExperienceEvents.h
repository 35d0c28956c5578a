#pragma once

// What the launcher reports about a running experience, and the listeners that hand the reports
// to the host over the bridge.

#include <string>

#include "engine/io/Json.h"
#include "host/HostRecords.h"
#include "platform/agents-framework/Services/Tracking/TrackingService.h"

namespace Tavro
{

/// Reports common to both experiences.
class IZorvExperienceEventListener
{
public:
    virtual ~IZorvExperienceEventListener() = default;
    virtual void OnExperienceExitBegin(const ExitArgs::ExperienceExitEndArgs& args) = 0;
    virtual void OnExperienceExitEnd() = 0;
    virtual void OnExperienceStart() = 0;
};

/// Single-device reports. Records arrive as the engine utility writes them (`JsonUtility::ToJsonValue`),
/// so this interface doesn't depend on the record types of the services that send them.
class IVanillaExperienceEventListener : public virtual IZorvExperienceEventListener
{
public:
    virtual void OnSkuLoaded(const std::string& productNumber) = 0;
    virtual void OnSkuProgressUpdated(const Engine::Json& skuProgressSettings) = 0;
    virtual void OnUserSettingsUpdated(const Engine::Json& platformUserSettings) = 0;
};

/// Co-build reports.
class IKonvoExperienceEventListener : public virtual IZorvExperienceEventListener
{
public:
    virtual void OnUpgradeRequiredEvent() = 0;
};

class IExperienceTrackingEventListener
{
public:
    virtual ~IExperienceTrackingEventListener() = default;
    virtual void OnTrackEvent(const ZORVPlatform::TrackingEvent& trackingEvent) = 0;
};

/// Sends each experience report to the host through `NativeBridge`. No state.
class ZorvExperienceEventRNBridge final : public IVanillaExperienceEventListener, public IKonvoExperienceEventListener
{
public:
    void OnExperienceExitBegin(const ExitArgs::ExperienceExitEndArgs& args) override;
    void OnExperienceExitEnd() override;
    void OnExperienceStart() override;
    void OnSkuLoaded(const std::string& productNumber) override;
    void OnSkuProgressUpdated(const Engine::Json& skuProgressSettings) override;
    void OnUserSettingsUpdated(const Engine::Json& platformUserSettings) override;
    void OnUpgradeRequiredEvent() override;
};

/// Sends each tracking event to the host as two texts: the event's context and the list of contexts.
class TrackingEventRNBridge final : public IExperienceTrackingEventListener
{
public:
    void OnTrackEvent(const ZORVPlatform::TrackingEvent& trackingEvent) override;

    /// The host's record of one payload.
    static TrackingContext ToRecord(ZORVPlatform::Tracking::ITrackingContext& context);
};

}  // namespace Tavro
