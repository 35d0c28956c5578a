/*
 * Describes usage events as objects that agents can pass around before they become tracking
 * payloads. A plain event carries a name alone; a custom event adds a JSON-like argument map and a
 * list of contexts. The static factory hands out events under the names listed in the constants,
 * and the static setters write arguments into an event that already exists. GenericEventContext
 * then presents such a name and map through the ITrackingContext interface. The playback event is
 * built here in full, because it is a template over the player's record type.
 */
#pragma once

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/DateTime.h"
#include "platform/agents-framework/PAC/EventArgument.h"
#include "platform/agents-framework/Services/Experience/TimelineTrackingContext.h"
#include "platform/agents-framework/Services/Tracking/ITrackingContext.h"
#include "platform/agents-framework/Services/Tracking/TrackingContexts.h"

namespace ZORVPlatform::DataModels
{
// A forward declaration is enough while the step is merely held through a shared_ptr; code that
// creates or dereferences one must include the full definition.
class TimelineStep;
}

namespace ZORVPlatform::Tracking
{

/// A usage event that is only a name (raised up the agent tree; becomes no usage event).
class TrackingStateEventArgument : public PAC::EventArgument
{
public:
    // Takes the string by value and moves it into the member, so a temporary or a moved argument
    // costs no copy. A `const char*` such as the event constants converts too, but must not be
    // null, since std::string cannot be built from a null pointer.
    explicit TrackingStateEventArgument(std::string eventIdentifier)
        : EventIdentifier(std::move(eventIdentifier))
    {
    }
    std::string EventIdentifier;
};

/// A custom usage event: a name, an argument map and extra contexts for this one event.
class TrackingCustomEventArgument : public TrackingStateEventArgument
{
public:
    explicit TrackingCustomEventArgument(std::string eventIdentifier)
        : TrackingStateEventArgument(std::move(eventIdentifier))
    {
    }
    // Starts as an empty object instead of null, so an event to which no argument is added still
    // carries a map.
    TrackingDataMap Arguments = TrackingDataMap::object();
    std::vector<TrackingContextPtr> TrackingContexts;
};

// Adds no data members: everything it carries sits in the inherited name, map and contexts, so
// code that handles a TrackingCustomEventArgument needs no special case for it.
class TrackingSettingsChangedEvent final : public TrackingCustomEventArgument
{
public:
    TrackingSettingsChangedEvent(const std::string& settingIdentifier, bool on);
};

class TrackingConnectionErrorEvent final : public TrackingCustomEventArgument
{
public:
    // Both values are optional, so a caller can pass std::nullopt for one it does not have instead
    // of making up a text.
    TrackingConnectionErrorEvent(const std::optional<std::string>& skuId,
                                 const std::optional<std::string>& subModelName);
};

/// Not sent by any agent; kept for the tree's event set.
class TrackingStepEventArgument final : public PAC::EventArgument
{
public:
    // The member has the same name as its type, hence the fully qualified type: inside the class
    // the plain name refers to the member. The pointer is null until it is set, and so is Step.
    std::shared_ptr<::ZORVPlatform::Tracking::TrackingCustomEventArgument> TrackingCustomEventArgument;
    // Zero is the default as well as a possible index, so the value alone does not tell whether it
    // was set.
    int StepIndex = 0;
    /// The step the event is about.
    std::shared_ptr<::ZORVPlatform::DataModels::TimelineStep> Step;
};

/// The payload a custom event becomes: its name (not a full schema identifier) and its map.
class GenericEventContext final : public ITrackingContext
{
public:
    // The flag is stored as given and is not checked against the identifier; the caller has to
    // pass the pair that belongs together.
    GenericEventContext(std::string identifier, bool hasFullIdentifier, TrackingDataMap arguments)
        : _identifier(std::move(identifier)),
          _hasFullIdentifier(hasFullIdentifier),
          _arguments(std::move(arguments))
    {
    }
    bool HasFullIdentifier() const override { return _hasFullIdentifier; }
    std::string Identifier() const override { return _identifier; }
    // Returns a copy, so a receiver that edits the map leaves the payload as it was, and a second
    // call gives the same entries again. With a large map each call has the price of that copy.
    TrackingDataMap TrackingData() override { return _arguments; }

private:
    std::string _identifier;
    bool _hasFullIdentifier;
    TrackingDataMap _arguments;
};

// Event names exactly as they are sent. Spelling varies (hyphens beside underscores, some without
// the `zorv-` prefix), so use the constant instead of composing a name, and treat a changed string
// as a new event for whoever receives it. These are C strings: compare them as std::string,
// because `==` between two pointers compares addresses.
struct TrackingEventConstants
{
    static constexpr const char* CUSTOM_TOGGLE_SOUND_EFFECT = "zorv-sound_effect_set";
    static constexpr const char* CUSTOM_TOGGLE_MUSIC = "zorv-music-set";
    static constexpr const char* CUSTOM_SLIDER_USED = "zorv-slider_was_used";
    static constexpr const char* CUSTOM_CONNECTION_ERROR_MODEL = "zorv-connectionerror-model";
    static constexpr const char* CUSTOM_CONNECTION_ERROR_SKU = "zorv-connectionerror-sku";
    static constexpr const char* CUSTOM_INTERACTION_ZOOM = "zorv-interaction-zoom";
    static constexpr const char* CUSTOM_INTERACTION_ROTATE = "zorv-interaction-rotate";
    static constexpr const char* CUSTOM_INTERACTION_PAN = "zorv-interaction-pan";
    static constexpr const char* CUSTOM_INTERACTION_REANIMATE_BRICKS = "zorv-interaction-reanimate-bricks";
    static constexpr const char* CUSTOM_TIMELINE_SESSION = "zorv-timeline-session";
    static constexpr const char* CUSTOM_TOGGLE_EOP_BIGSCREEN = "zorv-eop_set";
    static constexpr const char* CUSTOM_CHOICE_MOMENT_SELECTION = "zorv-choicemoment-selection";
    static constexpr const char* CUSTOM_RESET_CAMERA = "reset-camera";
    static constexpr const char* CUSTOM_CALLOUT = "callout";
    static constexpr const char* ACCESSBILITY_INTERACTION = "zorv-accessibility-interaction";
    static constexpr const char* CUSTOM_VOICE_CONTROL_ENABLED = "zorv-voice-control-enabled";
    static constexpr const char* CUSTOM_VIDEO_PLAYBACK = "zorv-video-playback";
    static constexpr const char* CUSTOM_INPUT_WITHOUT_RESPONSE = "zorv-input_without_response";
    static constexpr const char* CUSTOM_HELP_FEATURE_BUTTON_PRESENTED = "zorv-helpfeaturebutton-presented";
    static constexpr const char* CUSTOM_HELP_FEATURE_BUTTON_CLICKED = "zorv-helpfeaturebutton-clicked";
    static constexpr const char* CUSTOM_HELP_FEATURE_TIME_SPENT = "zorv-helpfeature-timespent";
    static constexpr const char* CUSTOM_EOP_FULLSCREEN_TIMESPENT = "zorv-timespentinstep_fullscreen_eop";
};

// Keys of the argument map. Within one map a key holds one value, so quantities that may appear
// together need keys of their own: `model_name` beside `chosen_model_name`, or `time_spent` beside
// `choice_time_spent`. VideoPlaybackEvent does not use them and writes its keys as literals.
struct TrackingArgumentConstants
{
    static constexpr const char* StateIdentifier = "state";
    static constexpr const char* SkuIdentifier = "product_number";
    static constexpr const char* SubModelIdentifier = "model_name";
    static constexpr const char* SubModelSelectionIdentifier = "chosen_model_name";
    static constexpr const char* SubModelVxid = "chosen_model_vxid";
    static constexpr const char* PathIdentifier = "path_name";
    static constexpr const char* UiContext = "ui_context";
    static constexpr const char* TapCountIdentifier = "tap_count";
    static constexpr const char* SwipeCountIdentifier = "swipe_count";
    static constexpr const char* StepIndexIdentifier = "step_number";
    static constexpr const char* StepCountIdentifier = "step_count";
    static constexpr const char* StepIdIdentifier = "step_id";
    static constexpr const char* ExitTypeIdentifier = "exit_type";
    static constexpr const char* BatteryLevelStartIdentifier = "battery_level_start";
    static constexpr const char* BatteryLevelEndIdentifier = "battery_level_end";
    static constexpr const char* TimeChoiceSpentIdentifier = "choice_time_spent";
    static constexpr const char* TimeSpentIdentifier = "time_spent";
    static constexpr const char* StartTimeIdentifier = "start_time";
    static constexpr const char* EndTimeIdentifier = "end_time";
    static constexpr const char* AppSessionIdentifier = "app_session";
    static constexpr const char* StepNameIdentifier = "step_name";
    static constexpr const char* StartStepIdentifier = "start_step";
    static constexpr const char* StartStepIndex = "start_step_index";
    static constexpr const char* EndStepIdentifier = "end_step";
    static constexpr const char* EndStepIndex = "end_step_index";
    static constexpr const char* HelpFeatureName = "help_feature_name";
};

/// Fill the arguments of a custom event; each replaces an entry of the same name in place. Names of
/// products, sub-models, sub-builds, paths and steps are "N/A" when null or empty.
struct TrackingBuildInfoExtensions
{
    using Text = std::optional<std::string>;
    // The setters change the event passed in and return nothing, so they are called one after
    // another on the same object. When the same setter runs twice, the later value stands.
    static void SetSku(TrackingCustomEventArgument& e, const Text& sku);
    static void SetSubModel(TrackingCustomEventArgument& e, const Text& subModel);
    static void SetSubBuild(TrackingCustomEventArgument& e, const Text& subBuild);
    static void SetPathName(TrackingCustomEventArgument& e, const Text& pathName);
    static void SetSelectedSubModel(TrackingCustomEventArgument& e, const Text& subModel);
    static void SetStepName(TrackingCustomEventArgument& e, const Text& stepName);
    static void SetStepIndex(TrackingCustomEventArgument& e, int stepIndex);
    static void SetTotalSteps(TrackingCustomEventArgument& e, int totalSteps);
    // Takes seconds as a float, like the other time setter and the factory methods that accept a
    // duration; convert milliseconds before calling.
    static void SetChoiceTimeSpent(TrackingCustomEventArgument& e, float seconds);
    static void SetTimeSpent(TrackingCustomEventArgument& e, float seconds);
    static void SetContextIdentifier(TrackingCustomEventArgument& e, const Text& context);
    static void SetSwipeCount(TrackingCustomEventArgument& e, int count);
    static void SetTapCount(TrackingCustomEventArgument& e, int count);
    static void SetBuildInfo(TrackingCustomEventArgument& e, const Text& subModel, const Text& subBuild,
                             int stepIndex);
};

// All members are static, so there is no factory object to create or share. Custom events come
// back as shared pointers, which convert implicitly to pointers to TrackingStateEventArgument or
// PAC::EventArgument when an event is handed on.
class TrackingEventFactory
{
public:
    using Text = std::optional<std::string>;
    using CustomPtr = std::shared_ptr<TrackingCustomEventArgument>;
    static constexpr const char* dateTimeFormat = "o";
    // Returned by const reference: bind it to a reference to avoid copying the list.
    static const std::vector<std::string>& excludeIdentifiersAppendSkus();

    static std::shared_ptr<TrackingStateEventArgument> CreateTrackingStateEventArgument(
        const std::string& name);
    static std::shared_ptr<TrackingSettingsChangedEvent> SettingToggled(const std::string& settingIdentifier,
                                                                        bool on);
    static CustomPtr SliderUsedEvent();
    static CustomPtr ReAnimateBricksInteractionEvent();
    // Typed as the plain event, so the caller sees a name but no argument map; the same holds for
    // the accessibility event below.
    static std::shared_ptr<TrackingStateEventArgument> VoiceControlEnabledEvent();
    static std::shared_ptr<TrackingStateEventArgument> AccessibilityInteractionEvent();
    static CustomPtr TimelineSessionExitEvent(const Experience::TimelineTrackingContext& session);
    static CustomPtr ChoiceMomentSelectionEvent(const Text& chosenSubModel, float seconds);
    /// `TPlayback` is the video player's playback record (TrackingId, Error, Show, PlaybackStart,
    /// Exit as dates, VideoLength, WatchDuration, WatchDurationNormalized).
    template <class TPlayback>
    static CustomPtr VideoPlaybackEvent(const TPlayback& playback);
    static CustomPtr TrackTimeFullscreenEop(const Text& sku, const Text& subModel, const Text& pathName,
                                            const Text& stepName, float seconds);
    static CustomPtr TrackInputWithoutResponse(const Text& sku, const Text& subModel, const Text& pathName,
                                               const Text& stepName, const Text& contextName, int swipeCount,
                                               int tapCount);
    static CustomPtr TrackHelpFeatureButtonPresented(const Text& featureName);
    static CustomPtr TrackHelpFeatureButtonClicked(const Text& featureName);
    static CustomPtr TrackHelpFeatureTimeSpent(const Text& featureName, float seconds);
    // Returned as the root event type, unlike the neighbouring methods, so a caller that wants the
    // name or the arguments has to cast down first.
    static std::shared_ptr<PAC::EventArgument> TrackEopFullscreenTimeSpentEvent(float seconds);
    static std::shared_ptr<HelpFeatureTrackingContext> CreateHelpFeatureTrackingContext(
        const Text& featureTrackingName, const Text& brickId);
    // Accepts the base class, so plain and custom events can both be asked about.
    static bool ShouldAppendSku(const TrackingStateEventArgument& argument);

    /// A battery level (fraction of a full charge) as a whole percentage, halves to even.
    static float BatteryPercent(float level) { return std::nearbyint(level * 100.0f); }
};

// Defined in the header because the compiler needs the body for every TPlayback it is used with. A
// record type fits when TrackingId and Error can be tested and dereferenced like an optional, the
// dates offer ToIsoString(), and PlaybackStart also offers Ticks(); anything else fails to
// compile.
template <class TPlayback>
TrackingEventFactory::CustomPtr TrackingEventFactory::VideoPlaybackEvent(const TPlayback& playback)
{
    auto e = std::make_shared<TrackingCustomEventArgument>(TrackingEventConstants::CUSTOM_VIDEO_PLAYBACK);
    // An empty value becomes JSON null instead of being left out, so the key is present in every
    // playback event: without an error the map holds `"Error": null`. Both branches are wrapped in
    // TrackingDataMap because the conditional operator needs one common type.
    auto text = [](const auto& value) { return value ? TrackingDataMap(*value) : TrackingDataMap(nullptr); };
    e->Arguments["TrackingId"] = text(playback.TrackingId);
    e->Arguments["Error"] = text(playback.Error);
    e->Arguments["Show"] = playback.Show.ToIsoString();
    // A tick count of 0 is the unset date, so a video that was shown but did not start playing
    // reports null here instead of a misleading timestamp. Show and Exit have no such check and
    // are written as dates whatever they hold.
    e->Arguments["PlaybackStart"] = playback.PlaybackStart.Ticks() == 0
                                        ? TrackingDataMap(nullptr)
                                        : TrackingDataMap(playback.PlaybackStart.ToIsoString());
    e->Arguments["Exit"] = playback.Exit.ToIsoString();
    // The three float figures go through the same helper so that they are written alike; a new
    // float argument belongs on the same path.
    e->Arguments["VideoLength"] = Engine::JsonFloat(playback.VideoLength);
    e->Arguments["WatchDuration"] = Engine::JsonFloat(playback.WatchDuration);
    e->Arguments["WatchDurationNormalized"] = Engine::JsonFloat(playback.WatchDurationNormalized);
    return e;
}

}  // namespace ZORVPlatform::Tracking
