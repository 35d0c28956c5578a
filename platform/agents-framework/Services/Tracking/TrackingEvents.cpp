/*
 * Builds the named event arguments that carry tracking data as a key-value map. The factory
 * methods create an argument with a name from TrackingEventConstants or the caller and fill it,
 * either directly or through the setters of TrackingBuildInfoExtensions. The setters write single
 * keys into an argument they are given, so setting a key again replaces its value. Two private
 * helpers decide how missing text looks: one puts in "N/A", the other keeps it as null.
 * ShouldAppendSku finally tells, from the event's name, whether a SKU is to be added.
 */
#include "platform/agents-framework/Services/Tracking/TrackingEvents.h"

#include <algorithm>

#include "engine/io/NumberFormat.h"

namespace ZORVPlatform::Tracking
{

namespace
{
using C = TrackingArgumentConstants;
using Text = std::optional<std::string>;

// Null and empty text both become "N/A", so a receiver can't tell them apart; TextOrNull is the
// choice where that difference matters.
std::string OrNotAvailable(const Text& text)
{
    return text && !text->empty() ? *text : std::string("N/A");
}

// Null becomes a JSON null, while an empty text stays "". Both branches build a TrackingDataMap
// because the conditional operator needs one common type.
TrackingDataMap TextOrNull(const Text& text)
{
    return text ? TrackingDataMap(*text) : TrackingDataMap(nullptr);
}

std::shared_ptr<TrackingCustomEventArgument> Custom(const char* name)
{
    return std::make_shared<TrackingCustomEventArgument>(name);
}
}  // namespace

// The setting's identifier serves as the event's name, so different settings show up as different
// events.
TrackingSettingsChangedEvent::TrackingSettingsChangedEvent(const std::string& settingIdentifier, bool on)
    : TrackingCustomEventArgument(settingIdentifier)
{
    // Sent as the text "true" or "false", not as a JSON boolean; switching the type would change
    // the payload for its receivers.
    Arguments[C::StateIdentifier] = on ? "true" : "false";
}

// The event's name depends on the submodel: with "A" it is the model error, with null or "" the
// SKU error. The name has to be settled in the base initialiser, before the arguments exist.
TrackingConnectionErrorEvent::TrackingConnectionErrorEvent(const Text& skuId, const Text& subModelName)
    : TrackingCustomEventArgument(subModelName && !subModelName->empty()
                                      ? TrackingEventConstants::CUSTOM_CONNECTION_ERROR_MODEL
                                      : TrackingEventConstants::CUSTOM_CONNECTION_ERROR_SKU)
{
    // Written in both cases, as null when the SKU is missing, so the key is present in either
    // event.
    Arguments[C::SkuIdentifier] = TextOrNull(skuId);
    // Repeats the test from the base initialiser; the two must stay alike, or the event's name and
    // its arguments would disagree on whether a model is known.
    if (subModelName && !subModelName->empty())
    {
        Arguments[C::SubModelIdentifier] = *subModelName;
    }
}

// ---- extensions -------------------------------------------------------------------------------

void TrackingBuildInfoExtensions::SetSku(TrackingCustomEventArgument& e, const Text& sku)
{
    e.Arguments[C::SkuIdentifier] = OrNotAvailable(sku);
}
void TrackingBuildInfoExtensions::SetSubModel(TrackingCustomEventArgument& e, const Text& subModel)
{
    e.Arguments[C::SubModelIdentifier] = OrNotAvailable(subModel);
}
// Writes the same key as SetPathName. Calling both on one argument leaves only the later value, so
// choose the one that fits the event.
void TrackingBuildInfoExtensions::SetSubBuild(TrackingCustomEventArgument& e, const Text& subBuild)
{
    e.Arguments[C::PathIdentifier] = OrNotAvailable(subBuild);
}
void TrackingBuildInfoExtensions::SetPathName(TrackingCustomEventArgument& e, const Text& pathName)
{
    e.Arguments[C::PathIdentifier] = OrNotAvailable(pathName);
}
// Uses the selection key, separate from SetSubModel's, so an argument can hold both a chosen
// submodel and the one being built.
void TrackingBuildInfoExtensions::SetSelectedSubModel(TrackingCustomEventArgument& e, const Text& subModel)
{
    e.Arguments[C::SubModelSelectionIdentifier] = OrNotAvailable(subModel);
}
void TrackingBuildInfoExtensions::SetStepName(TrackingCustomEventArgument& e, const Text& stepName)
{
    e.Arguments[C::StepNameIdentifier] = OrNotAvailable(stepName);
}
// The index is sent as text: 12 becomes "12". The swipe and tap counts, by contrast, are stored as
// numbers.
void TrackingBuildInfoExtensions::SetStepIndex(TrackingCustomEventArgument& e, int stepIndex)
{
    e.Arguments[C::StepIndexIdentifier] = std::to_string(stepIndex);
}
void TrackingBuildInfoExtensions::SetTotalSteps(TrackingCustomEventArgument& e, int totalSteps)
{
    e.Arguments[C::StepCountIdentifier] = std::to_string(totalSteps);
}
// Stored as formatted text through Number::ToString, whereas SetTimeSpent hands its seconds to
// JsonFloat; the two durations therefore aren't interchangeable.
void TrackingBuildInfoExtensions::SetChoiceTimeSpent(TrackingCustomEventArgument& e, float seconds)
{
    e.Arguments[C::TimeChoiceSpentIdentifier] = Engine::Number::ToString(seconds);
}
void TrackingBuildInfoExtensions::SetTimeSpent(TrackingCustomEventArgument& e, float seconds)
{
    e.Arguments[C::TimeSpentIdentifier] = Engine::JsonFloat(seconds);
}
// Keeps a missing context as null, unlike the neighbouring text setters, which write "N/A".
void TrackingBuildInfoExtensions::SetContextIdentifier(TrackingCustomEventArgument& e, const Text& context)
{
    e.Arguments[C::UiContext] = TextOrNull(context);
}
void TrackingBuildInfoExtensions::SetSwipeCount(TrackingCustomEventArgument& e, int count)
{
    e.Arguments[C::SwipeCountIdentifier] = count;
}
void TrackingBuildInfoExtensions::SetTapCount(TrackingCustomEventArgument& e, int count)
{
    e.Arguments[C::TapCountIdentifier] = count;
}
// Sets submodel, path and step index together. The SKU isn't included and needs its own SetSku,
// and a path name set earlier is overwritten by the sub-build.
void TrackingBuildInfoExtensions::SetBuildInfo(TrackingCustomEventArgument& e, const Text& subModel,
                                               const Text& subBuild, int stepIndex)
{
    SetSubModel(e, subModel);
    SetSubBuild(e, subBuild);
    SetStepIndex(e, stepIndex);
}

// ---- factory ----------------------------------------------------------------------------------

const std::vector<std::string>& TrackingEventFactory::excludeIdentifiersAppendSkus()
{
    // Built once, at the first call, which C++ makes thread-safe for local statics. Being local,
    // it also doesn't depend on the order in which other files initialise their globals.
    static const std::vector<std::string> list{TrackingEventConstants::CUSTOM_HELP_FEATURE_BUTTON_PRESENTED,
                                               TrackingEventConstants::CUSTOM_HELP_FEATURE_BUTTON_CLICKED,
                                               TrackingEventConstants::CUSTOM_HELP_FEATURE_TIME_SPENT};
    return list;
}

std::shared_ptr<TrackingStateEventArgument> TrackingEventFactory::CreateTrackingStateEventArgument(
    const std::string& name)
{
    return std::make_shared<TrackingStateEventArgument>(name);
}

std::shared_ptr<TrackingSettingsChangedEvent> TrackingEventFactory::SettingToggled(
    const std::string& settingIdentifier, bool on)
{
    return std::make_shared<TrackingSettingsChangedEvent>(settingIdentifier, on);
}

// Carries only its name; whoever asks for it adds the details afterwards.
TrackingEventFactory::CustomPtr TrackingEventFactory::SliderUsedEvent()
{
    return Custom(TrackingEventConstants::CUSTOM_SLIDER_USED);
}

TrackingEventFactory::CustomPtr TrackingEventFactory::ReAnimateBricksInteractionEvent()
{
    return Custom(TrackingEventConstants::CUSTOM_INTERACTION_REANIMATE_BRICKS);
}

// Returns a state argument where the slider event returns a custom one, so callers can't treat the
// two results as the same type.
std::shared_ptr<TrackingStateEventArgument> TrackingEventFactory::VoiceControlEnabledEvent()
{
    return CreateTrackingStateEventArgument(TrackingEventConstants::CUSTOM_VOICE_CONTROL_ENABLED);
}

std::shared_ptr<TrackingStateEventArgument> TrackingEventFactory::AccessibilityInteractionEvent()
{
    return CreateTrackingStateEventArgument(TrackingEventConstants::ACCESSBILITY_INTERACTION);
}

// Turns a finished build session into one event, so the session's exit fields must be filled
// before this is called; the values are read here and later changes to the session don't reach
// them.
TrackingEventFactory::CustomPtr TrackingEventFactory::TimelineSessionExitEvent(
    const Experience::TimelineTrackingContext& session)
{
    auto e = Custom(TrackingEventConstants::CUSTOM_TIMELINE_SESSION);
    // A reference, so the assignments below go into the event's own map; a copy would leave the
    // returned event empty.
    auto& a = e->Arguments;
    a[C::ExitTypeIdentifier] = Engine::EnumToString(session.ExitType);
    // Both battery levels pass through the same conversion, which keeps start and end comparable.
    a[C::BatteryLevelStartIdentifier] = Engine::JsonFloat(BatteryPercent(session.StartBatteryLevel));
    a[C::BatteryLevelEndIdentifier] = Engine::JsonFloat(BatteryPercent(session.ExitBatteryLevel));
    // Taken as they stand, without the "N/A" that SetSku and SetSubModel would put in for an empty
    // text.
    a[C::SkuIdentifier] = session.SKUId;
    a[C::SubModelIdentifier] = session.SubModel;
    // May be missing, as may the app session below; both are then sent as null, so their keys stay
    // present.
    a[C::SubModelVxid] = TextOrNull(session.SubModelVxid);
    a[C::PathIdentifier] = session.PathName;
    a[C::StartStepIdentifier] = session.StartStepId;
    a[C::StartStepIndex] = session.StartStepIndex;
    a[C::EndStepIdentifier] = session.ExitStepId;
    a[C::EndStepIndex] = session.ExitStepIndex;
    a[C::StepCountIdentifier] = session.TotalStepsInTimeline;
    a[C::StartTimeIdentifier] = session.StartTime.ToIsoString();
    a[C::EndTimeIdentifier] = session.EndTime.ToIsoString();
    a[C::AppSessionIdentifier] = TextOrNull(session.AppSession);
    return e;
}

// A null or empty choice is reported as "N/A", and the time goes out as text, both decided by the
// setters used.
TrackingEventFactory::CustomPtr TrackingEventFactory::ChoiceMomentSelectionEvent(const Text& chosenSubModel,
                                                                                 float seconds)
{
    auto e = Custom(TrackingEventConstants::CUSTOM_CHOICE_MOMENT_SELECTION);
    TrackingBuildInfoExtensions::SetSelectedSubModel(*e, chosenSubModel);
    TrackingBuildInfoExtensions::SetChoiceTimeSpent(*e, seconds);
    return e;
}

// The submodel goes under the selection key, not the one SetSubModel writes.
// TrackEopFullscreenTimeSpentEvent creates an event with the same name but only the duration, so
// receivers must cope with both shapes.
TrackingEventFactory::CustomPtr TrackingEventFactory::TrackTimeFullscreenEop(
    const Text& sku, const Text& subModel, const Text& pathName, const Text& stepName, float seconds)
{
    auto e = Custom(TrackingEventConstants::CUSTOM_EOP_FULLSCREEN_TIMESPENT);
    TrackingBuildInfoExtensions::SetSku(*e, sku);
    TrackingBuildInfoExtensions::SetSelectedSubModel(*e, subModel);
    TrackingBuildInfoExtensions::SetPathName(*e, pathName);
    TrackingBuildInfoExtensions::SetStepName(*e, stepName);
    TrackingBuildInfoExtensions::SetTimeSpent(*e, seconds);
    return e;
}

// Missing text is treated in two ways here: SKU, submodel, path and step become "N/A", while the
// context name stays null.
TrackingEventFactory::CustomPtr TrackingEventFactory::TrackInputWithoutResponse(
    const Text& sku, const Text& subModel, const Text& pathName, const Text& stepName,
    const Text& contextName, int swipeCount, int tapCount)
{
    auto e = Custom(TrackingEventConstants::CUSTOM_INPUT_WITHOUT_RESPONSE);
    TrackingBuildInfoExtensions::SetSku(*e, sku);
    TrackingBuildInfoExtensions::SetSelectedSubModel(*e, subModel);
    TrackingBuildInfoExtensions::SetPathName(*e, pathName);
    TrackingBuildInfoExtensions::SetStepName(*e, stepName);
    TrackingBuildInfoExtensions::SetContextIdentifier(*e, contextName);
    TrackingBuildInfoExtensions::SetSwipeCount(*e, swipeCount);
    TrackingBuildInfoExtensions::SetTapCount(*e, tapCount);
    return e;
}

// The name of this event is on the exclusion list above, so ShouldAppendSku answers false for it,
// as for the other two help feature events below.
TrackingEventFactory::CustomPtr TrackingEventFactory::TrackHelpFeatureButtonPresented(const Text& featureName)
{
    auto e = Custom(TrackingEventConstants::CUSTOM_HELP_FEATURE_BUTTON_PRESENTED);
    e->Arguments[C::HelpFeatureName] = TextOrNull(featureName);
    return e;
}

TrackingEventFactory::CustomPtr TrackingEventFactory::TrackHelpFeatureButtonClicked(const Text& featureName)
{
    auto e = Custom(TrackingEventConstants::CUSTOM_HELP_FEATURE_BUTTON_CLICKED);
    e->Arguments[C::HelpFeatureName] = TextOrNull(featureName);
    return e;
}

TrackingEventFactory::CustomPtr TrackingEventFactory::TrackHelpFeatureTimeSpent(const Text& featureName,
                                                                                float seconds)
{
    auto e = Custom(TrackingEventConstants::CUSTOM_HELP_FEATURE_TIME_SPENT);
    e->Arguments[C::HelpFeatureName] = TextOrNull(featureName);
    e->Arguments[C::TimeSpentIdentifier] = Engine::JsonFloat(seconds);
    return e;
}

// Returned as the general PAC::EventArgument, so a caller has to cast before it can add further
// arguments.
std::shared_ptr<PAC::EventArgument> TrackingEventFactory::TrackEopFullscreenTimeSpentEvent(float seconds)
{
    auto e = Custom(TrackingEventConstants::CUSTOM_EOP_FULLSCREEN_TIMESPENT);
    e->Arguments[C::TimeSpentIdentifier] = Engine::JsonFloat(seconds);
    return e;
}

// The second parameter is accepted but not used; only the feature's name reaches the context, and
// a null name is passed on unchanged.
std::shared_ptr<HelpFeatureTrackingContext> TrackingEventFactory::CreateHelpFeatureTrackingContext(
    const Text& featureTrackingName, const Text& /*brickId*/)
{
    auto context = std::make_shared<HelpFeatureTrackingContext>();
    context->Name = featureTrackingName;
    return context;
}

// True unless the name is an exact match in the exclusion list, so a new event gets the SKU by
// default and has to be listed to be spared.
bool TrackingEventFactory::ShouldAppendSku(const TrackingStateEventArgument& argument)
{
    const auto& excluded = excludeIdentifiersAppendSkus();
    return std::find(excluded.begin(), excluded.end(), argument.EventIdentifier) == excluded.end();
}

}  // namespace ZORVPlatform::Tracking
