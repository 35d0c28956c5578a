/*
 * Passes experience reports and tracking events straight on to the host bridge, turning structured
 * payloads into JSON text on the way. Tracking contexts are first copied into plain host records,
 * which are then serialised. Neither class keeps anything between calls.
 */
#include "host/ExperienceEvents.h"

#include <vector>

#include "engine/io/JsonSerializer.h"
#include "host/NativeBridge.h"

namespace Tavro
{

// This report carries the exit arguments and reaches the host as OnExitZorv; the end report that
// follows has no payload.
void ZorvExperienceEventRNBridge::OnExperienceExitBegin(const ExitArgs::ExperienceExitEndArgs& args)
{
    NativeBridge::OnExitZorv(Engine::JsonUtility::ToJson(args));
}

void ZorvExperienceEventRNBridge::OnExperienceExitEnd()
{
    NativeBridge::OnExperienceExitEnd();
}

void ZorvExperienceEventRNBridge::OnExperienceStart()
{
    NativeBridge::OnExperienceStart();
}

void ZorvExperienceEventRNBridge::OnSkuLoaded(const std::string& productNumber)
{
    NativeBridge::OnSkuLoaded(productNumber);
}

void ZorvExperienceEventRNBridge::OnSkuProgressUpdated(const Engine::Json& skuProgressSettings)
{
    // The settings arrive as a JSON value already, so they are only written out as text.
    NativeBridge::OnSkuProgressUpdated(Engine::WriteJson(skuProgressSettings));
}

void ZorvExperienceEventRNBridge::OnUserSettingsUpdated(const Engine::Json& platformUserSettings)
{
    NativeBridge::OnUserSettingsUpdated(Engine::WriteJson(platformUserSettings));
}

void ZorvExperienceEventRNBridge::OnUpgradeRequiredEvent()
{
    NativeBridge::OnUpgradeRequiredEvent();
}

// Takes a reference, so callers must rule out null first, as OnTrackEvent does.
TrackingContext TrackingEventRNBridge::ToRecord(ZORVPlatform::Tracking::ITrackingContext& context)
{
    TrackingContext record;
    record.hasFullIdentifier = context.HasFullIdentifier();
    record.identifier = context.Identifier();
    record.trackingData = context.TrackingData();
    return record;
}

void TrackingEventRNBridge::OnTrackEvent(const ZORVPlatform::TrackingEvent& trackingEvent)
{
    // Stays default-constructed when the event has no context of its own, so the host still
    // receives both texts.
    TrackingContext eventContext;
    if (trackingEvent.Event)
    {
        eventContext = ToRecord(*trackingEvent.Event);
    }
    std::vector<TrackingContext> contexts;
    for (const auto& context : trackingEvent.TrackingContexts())
    {
        // Null entries are skipped, so three contexts with one null give two records, and
        // positions may shift.
        if (context)
        {
            contexts.push_back(ToRecord(*context));
        }
    }
    NativeBridge::OnTrackingEvent(Engine::JsonConvert::SerializeObject(eventContext),
                                  Engine::JsonConvert::SerializeObject(contexts));
}

}  // namespace Tavro
