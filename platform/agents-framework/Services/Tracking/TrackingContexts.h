/*
 * Defines the payload types of the tracking layer: contexts that describe a situation, events that
 * describe one happening, and two helpers that prepare values for them. A payload type pairs a
 * schema URI, built at compile time, with the data sent under it. Classes on MarkedTrackingContext
 * list their keys and members in a static TrackingMembers, while the others override TrackingData
 * and put their map together by hand. Callers fill the public fields and the data is read later,
 * so what counts is the state at the moment TrackingData runs. StepTrackingContext goes furthest
 * in this, as it lets its owner refresh it just before that read.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "platform/agents-framework/PAC/IDisposable.h"
#include "platform/agents-framework/Services/DataStorage/ElementOverviewState.h"
#include "platform/agents-framework/Services/PerformanceMonitor/PerformanceMonitor.h"
#include "platform/agents-framework/Services/Tracking/ITrackingContext.h"

namespace ZORVPlatform::Tracking
{

// Joins the parts by adjacent string literals, so the three arguments must be literals; a const
// char* variable would not compile. Vendor "v", name "pan" and version "2-0-0" give
// "iglu:v/pan/jsonschema/2-0-0".
#define ZORV_SCHEMA(vendor, name, version) "iglu:" vendor "/" name "/jsonschema/" version
// Shorthand for schemas under the application's own vendor; Snowplow's schemas below spell out
// their vendor through ZORV_SCHEMA instead.
#define ZORV_OWN_SCHEMA(name, version) ZORV_SCHEMA("com.vexo.ravappglobal", name, version)

// ---- contexts ---------------------------------------------------------------------------------

/// The device: graphics tier, graphics memory and device, system memory; read at each call.
class DeviceContext final : public ITrackingContext
{
public:
    static constexpr const char* Schema = ZORV_OWN_SCHEMA("zorv-device-context", "1-0-0");
    /// Name of the quality manager's target tier (the rendering layer installs it); "None" until then.
    static inline std::function<std::string()> GraphicsTierProvider;

    // Goes together with Identifier, which returns the complete schema URI and not a bare name.
    bool HasFullIdentifier() const override { return true; }
    std::string Identifier() const override { return Schema; }
    TrackingDataMap TrackingData() override;

    // The readings are public and const, so one can be taken alone without building the whole map.
    std::string GraphicsTier() const;
    int GraphicsMemorySize() const;
    std::string GraphicsName() const;
    std::string GraphicsDeviceVersion() const;
    std::string GraphicsDeviceType() const;
    int SystemMemory() const;
};

// Names the experience by name and version; both are optional, so a missing value stays distinct
// from an empty text.
class ExperienceContext final : public MarkedTrackingContext<ExperienceContext>
{
public:
    static constexpr const char* Schema = ZORV_OWN_SCHEMA("zorv-experience-context", "1-0-0");
    std::optional<std::string> Name;
    std::optional<std::string> Version;
    // Pairs the outgoing key with the member that supplies it. The key is separate from the C++
    // name: renaming a member leaves the payload as it is, while editing the key text changes what
    // is sent under the schema. It is a function because the class is complete inside a member
    // function body, so its members can be named there.
    static auto TrackingMembers()
    {
        return std::tuple{ZORV_TRACKED(ExperienceContext, "name", Name),
                          ZORV_TRACKED(ExperienceContext, "version", Version)};
    }
};

/// Hand-built: "name" only when `Name` is neither null nor empty.
class HelpFeatureTrackingContext final : public ITrackingContext
{
public:
    static constexpr const char* Schema = ZORV_OWN_SCHEMA("zorv-helpfeature-context", "1-0-0");
    // Null and empty lead to the same payload, one without the key, so a receiver can't tell them
    // apart.
    std::optional<std::string> Name;
    bool HasFullIdentifier() const override { return true; }
    std::string Identifier() const override { return Schema; }
    TrackingDataMap TrackingData() override;
};

/// Hand-built from the performance monitor at delivery.
class PerformanceTrackingContext final : public ITrackingContext
{
public:
    static constexpr const char* Schema = ZORV_OWN_SCHEMA("zorv-performance-context", "1-0-0");
    // Takes the pointer by value and moves it in, so a caller that passes a temporary pays for no
    // extra reference count.
    explicit PerformanceTrackingContext(std::shared_ptr<PerformanceMonitor::IPerformanceMonitor> monitor)
        : _monitor(std::move(monitor))
    {
    }
    bool HasFullIdentifier() const override { return true; }
    std::string Identifier() const override { return Schema; }
    TrackingDataMap TrackingData() override;

private:
    // Shared ownership keeps the monitor alive for as long as a context that has yet to be
    // delivered still refers to it.
    std::shared_ptr<PerformanceMonitor::IPerformanceMonitor> _monitor;
};

// Identifies the product a payload refers to; the three parts are independent, so a SKU can be
// sent with no submodel or revision.
class ProductTrackingContext final : public MarkedTrackingContext<ProductTrackingContext>
{
public:
    static constexpr const char* Schema = ZORV_OWN_SCHEMA("zorv-product-context", "1-0-0");
    std::optional<std::string> Sku;
    std::optional<std::string> SubModel;
    std::optional<std::string> Revision;
    // Sku goes out as "product_number", the one key here that doesn't follow its member's name.
    static auto TrackingMembers()
    {
        return std::tuple{ZORV_TRACKED(ProductTrackingContext, "product_number", Sku),
                          ZORV_TRACKED(ProductTrackingContext, "submodel", SubModel),
                          ZORV_TRACKED(ProductTrackingContext, "revision", Revision)};
    }
};

/// One multi-build the step belongs to.
struct MultiBuildTrackingState
{
    // Optional, unlike the three counters, which report 0 when nobody has filled them.
    std::optional<std::string> MasterSubBuildId;
    int StepCount = 0;
    int Index = 0;
    int Total = 0;
    // The struct has no schema and no tracking base, since it travels as an element of
    // StepTrackingContext::MultiBuildState. It offers the same static list as the contexts so that
    // its keys are declared in the same way.
    static auto TrackingMembers()
    {
        // StepCount is sent as "sub_build_step_count", so it refers to the sub-build and not to
        // the whole set that Index and Total describe.
        return std::tuple{ZORV_TRACKED(MultiBuildTrackingState, "master_sub_build_id", MasterSubBuildId),
                          ZORV_TRACKED(MultiBuildTrackingState, "sub_build_step_count", StepCount),
                          ZORV_TRACKED(MultiBuildTrackingState, "index", Index),
                          ZORV_TRACKED(MultiBuildTrackingState, "total", Total)};
    }
};

/// The step shown. Before its data is read, the owner's update callback refreshes it.
class StepTrackingContext final : public MarkedTrackingContext<StepTrackingContext>, public IDisposable
{
public:
    // The version belongs to the key list in TrackingMembers below; a change to those keys or
    // their types has to be matched by the schema named here.
    static constexpr const char* Schema = ZORV_OWN_SCHEMA("zorv-step-context", "2-0-3");
    using UpdateCallback = std::function<void(StepTrackingContext&)>;

    // Leaves the callback empty, so the context reports whatever its fields were last set to.
    StepTrackingContext() = default;
    // The callback receives this very context by reference, so what it writes is what the
    // following read picks up.
    explicit StepTrackingContext(UpdateCallback update) : _update(std::move(update)) {}

    // properties
    std::optional<std::string> StepType;
    // Name and Uuid are optional, so a step lacking one of them can be told from a step whose text
    // is empty.
    std::optional<std::string> Name;
    std::optional<std::string> Uuid;
    // The current and the preferred state are kept apart and may differ; both start as Collapsed,
    // so an untouched context reports that and not "unknown".
    ElementOverviewState ElementOverviewCurrentState = ElementOverviewState::Collapsed;
    ElementOverviewState ElementOverviewPreferredState = ElementOverviewState::Collapsed;
    // Null and an empty vector are different values: the first says there is no multi-build
    // information, the second that the list has no entries.
    std::optional<std::vector<MultiBuildTrackingState>> MultiBuildState;
    // fields
    int Index = 0;
    int ChronologicalIndex = 0;
    // The flags default to false. An update callback has to assign them in both directions,
    // because a context reused for the next step otherwise keeps a true from the step before.
    bool HasCustomizations = false;
    bool HasAlignmentValidation = false;
    bool HasRightVsWrong = false;
    bool HasAlignmentElements = false;
    bool HasConflictingElements = false;
    bool HasSpecialElements = false;
    bool HasDolletAnimation = false;

    // Refreshes first and collects second; in the opposite order the payload would describe the
    // previous step. The callback runs at each call, so two reads of the same context can yield
    // different data. It must not call TrackingData on this context, which would recurse without
    // end, nor Dispose, which would destroy the callable while it is running.
    TrackingDataMap TrackingData() override
    {
        // An empty std::function throws std::bad_function_call when invoked. The test therefore
        // covers a default-constructed context and one already disposed, and both still deliver
        // their stored values.
        if (_update)
        {
            _update(*this);
        }
        // The qualified call runs the base version; an unqualified one would come back to this
        // override.
        return MarkedTrackingContext::TrackingData();
    }
    /// Drops the update callback.
    void Dispose() override { _update = nullptr; }

    static auto TrackingMembers()
    {
        using T = StepTrackingContext;
        // The two overview states use ZORV_TRACKED_AS with EnumHandling::AsString, so they are
        // sent as enumerator names, and reordering the enum doesn't alter their meaning in the
        // payload. The other members use the plain form.
        return std::tuple{
            ZORV_TRACKED(T, "step_type", StepType),
            ZORV_TRACKED(T, "name", Name),
            ZORV_TRACKED(T, "uuid", Uuid),
            ZORV_TRACKED_AS(T, "element_overview_current_state", ElementOverviewCurrentState,
                            EnumHandling::AsString),
            ZORV_TRACKED_AS(T, "element_overview_preferred_state", ElementOverviewPreferredState,
                            EnumHandling::AsString),
            ZORV_TRACKED(T, "multi_build_state", MultiBuildState),
            ZORV_TRACKED(T, "index", Index),
            ZORV_TRACKED(T, "chronological_index", ChronologicalIndex),
            ZORV_TRACKED(T, "has_customizations", HasCustomizations),
            ZORV_TRACKED(T, "has_alignment_validation", HasAlignmentValidation),
            ZORV_TRACKED(T, "has_right_vs_wrong", HasRightVsWrong),
            ZORV_TRACKED(T, "has_alignment_elements", HasAlignmentElements),
            ZORV_TRACKED(T, "has_conflicting_elements", HasConflictingElements),
            ZORV_TRACKED(T, "has_special_elements", HasSpecialElements),
            ZORV_TRACKED(T, "has_dollet_animation", HasDolletAnimation),
        };
    }

private:
    // Whatever the callable captures lives until Dispose or destruction; an owner captured by
    // reference or raw pointer must therefore dispose the context before it goes away itself.
    UpdateCallback _update;
};

/// The timeline shown (`Tracking.TimelineTrackingContext`; the build-session record of the same
/// name lives in `ZORVPlatform::Experience`).
class TimelineTrackingContext final : public MarkedTrackingContext<TimelineTrackingContext>
{
public:
    static constexpr const char* Schema = ZORV_OWN_SCHEMA("zorv-timeline-context", "1-0-0");
    std::optional<std::string> TimelineName;
    // The three counters are plain integers, so an unfilled context says 0 and can't express
    // "unknown"; only the timeline's name can be missing.
    int StartStepIndex = 0;
    int Steps = 0;
    int MediaSteps = 0;
    static auto TrackingMembers()
    {
        using T = TimelineTrackingContext;
        return std::tuple{ZORV_TRACKED(T, "timeline_name", TimelineName),
                          ZORV_TRACKED(T, "start_step_index", StartStepIndex),
                          ZORV_TRACKED(T, "steps", Steps), ZORV_TRACKED(T, "media_steps", MediaSteps)};
    }
};

// Reports how a tutorial ended, how long it was shown and the repeat count. A context on which
// nobody sets a result counts as skipped, not as a success.
class TutorialResultContext final : public MarkedTrackingContext<TutorialResultContext>
{
public:
    // The schema calls this onboarding while the class says tutorial; the text here is the one
    // that goes into the payload.
    static constexpr const char* Schema = ZORV_OWN_SCHEMA("zorv-onboarding-context", "1-0-0");
    // The numbers are written out, so inserting an enumerator doesn't silently shift the existing
    // ones.
    enum class Result
    {
        Success = 0,
        Skip = 1,
        DismissedByGesture = 2,
    };
    Result TutorialResult = Result::Skip;
    std::optional<std::string> TutorialName;
    float Duration = 0;
    int RepeatedShow = 0;
    static auto TrackingMembers()
    {
        using T = TutorialResultContext;
        // Result goes through the plain ZORV_TRACKED, not the explicit AsString form that the
        // overview states of StepTrackingContext use.
        return std::tuple{ZORV_TRACKED(T, "result", TutorialResult), ZORV_TRACKED(T, "name", TutorialName),
                          ZORV_TRACKED(T, "duration", Duration),
                          ZORV_TRACKED(T, "repeated_show", RepeatedShow)};
    }
};
// Stands after the class because the nested enum can be named from outside only once the class is
// defined. A new enumerator has to be added to this list as well.
ZORV_ENUM_NAMES(TutorialResultContext::Result, Success, Skip, DismissedByGesture)

class MediaPlayerContext final : public MarkedTrackingContext<MediaPlayerContext>
{
public:
    // The vendor is Snowplow, so the key spelling follows its published schema: camelCase here,
    // against the snake_case of the application's own contexts.
    static constexpr const char* Schema =
        ZORV_SCHEMA("com.snowplowanalytics.snowplow", "media_player", "2-0-0");
    // CurrentTime, Ended and Paused always hold a value. The remaining members are optional, so a
    // player that doesn't know, say, its mute state can leave it null and not claim false.
    double CurrentTime = 0;
    std::optional<double> Duration;
    bool Ended = false;
    std::optional<bool> Fullscreen;
    std::optional<bool> Livestream;
    std::optional<std::string> Label;
    std::optional<bool> Loop;
    std::optional<std::string> MediaType;
    std::optional<bool> Muted;
    bool Paused = false;
    std::optional<bool> PictureInPicture;
    std::optional<double> PlaybackRate;
    std::optional<std::string> PlayerType;
    std::optional<std::string> Quality;
    // A whole number: a fractional level such as 0.8 assigned here is truncated to 0, so a player
    // working with fractions has to scale first.
    std::optional<int> Volume;
    static auto TrackingMembers()
    {
        using T = MediaPlayerContext;
        return std::tuple{ZORV_TRACKED(T, "currentTime", CurrentTime),
                          ZORV_TRACKED(T, "duration", Duration),
                          ZORV_TRACKED(T, "ended", Ended),
                          ZORV_TRACKED(T, "fullscreen", Fullscreen),
                          ZORV_TRACKED(T, "livestream", Livestream),
                          ZORV_TRACKED(T, "label", Label),
                          ZORV_TRACKED(T, "loop", Loop),
                          ZORV_TRACKED(T, "mediaType", MediaType),
                          ZORV_TRACKED(T, "muted", Muted),
                          ZORV_TRACKED(T, "paused", Paused),
                          ZORV_TRACKED(T, "pictureInPicture", PictureInPicture),
                          ZORV_TRACKED(T, "playbackRate", PlaybackRate),
                          ZORV_TRACKED(T, "playerType", PlayerType),
                          ZORV_TRACKED(T, "quality", Quality),
                          ZORV_TRACKED(T, "volume", Volume)};
    }
};

// ---- events -----------------------------------------------------------------------------------

class ButtonClick final : public MarkedTrackingContext<ButtonClick>
{
public:
    // Uses Snowplow's own button schema, so the event's key set is not the application's to extend
    // freely.
    static constexpr const char* Schema =
        ZORV_SCHEMA("com.snowplowanalytics.snowplow", "button_click", "1-0-0");
    std::optional<std::string> Label;
    std::optional<std::string> Id;
    // Null means no classes were given, which is a different value from a list with no entries.
    std::optional<std::vector<std::string>> Classes;
    static auto TrackingMembers()
    {
        return std::tuple{ZORV_TRACKED(ButtonClick, "label", Label), ZORV_TRACKED(ButtonClick, "id", Id),
                          ZORV_TRACKED(ButtonClick, "classes", Classes)};
    }
};

// Carries a duration and nothing else; the step and product it belongs to have to come from
// contexts sent beside it.
class ElementOverviewFullscreenTimeSpent final
    : public MarkedTrackingContext<ElementOverviewFullscreenTimeSpent>
{
public:
    static constexpr const char* Schema = ZORV_OWN_SCHEMA("zorv-timespentinstep_fullscreen_eop", "2-0-0");
    float TimeSpent = 0;
    static auto TrackingMembers()
    {
        return std::tuple{ZORV_TRACKED(ElementOverviewFullscreenTimeSpent, "time_spent", TimeSpent)};
    }
};

// Says that an element came into view, identified by name alone; a null name leaves the event
// without anything to tell the element by.
class ExposeElement final : public MarkedTrackingContext<ExposeElement>
{
public:
    static constexpr const char* Schema =
        ZORV_SCHEMA("com.snowplowanalytics.snowplow", "expose_element", "1-0-0");
    std::optional<std::string> ElementName;
    static auto TrackingMembers()
    {
        return std::tuple{ZORV_TRACKED(ExposeElement, "element_name", ElementName)};
    }
};

// Counts gestures that had no effect, with swipes and taps kept apart, together with the part of
// the interface where they happened.
class InputWithoutResponse final : public MarkedTrackingContext<InputWithoutResponse>
{
public:
    static constexpr const char* Schema = ZORV_OWN_SCHEMA("zorv-input_without_response", "2-0-0");
    std::optional<std::string> UiContext;
    int SwipeCount = 0;
    int TapCount = 0;
    static auto TrackingMembers()
    {
        using T = InputWithoutResponse;
        return std::tuple{ZORV_TRACKED(T, "ui_context", UiContext),
                          ZORV_TRACKED(T, "swipe_count", SwipeCount), ZORV_TRACKED(T, "tap_count", TapCount)};
    }
};

// Records a setting's change with its old and new value. Both are text whatever the setting's real
// type is, so the caller formats numbers and switches itself.
class SettingChangedEvent final : public MarkedTrackingContext<SettingChangedEvent>
{
public:
    static constexpr const char* Schema = ZORV_OWN_SCHEMA("zorv-setting-changed", "1-0-0");
    std::optional<std::string> Name;
    std::optional<std::string> NewValue;
    // Can be null, so a setting that had no earlier value is distinct from one that held an empty
    // text.
    std::optional<std::string> PreviousValue;
    static auto TrackingMembers()
    {
        using T = SettingChangedEvent;
        return std::tuple{ZORV_TRACKED(T, "name", Name), ZORV_TRACKED(T, "new_value", NewValue),
                          ZORV_TRACKED(T, "previous_value", PreviousValue)};
    }
};

// Describes a finished slider drag with the same figures that DragState gathers while the handle
// moves: where it began, where it ended and the farthest distance either way.
class SliderDrag final : public MarkedTrackingContext<SliderDrag>
{
public:
    static constexpr const char* Schema = ZORV_OWN_SCHEMA("slider-drag", "1-0-0");
    int FromIndex = 0;
    int ToIndex = 0;
    // A distance in index steps, not a number of times a position was visited, if taken from
    // DragState.
    int PositiveVisits = 0;
    int NegativeVisits = 0;
    static auto TrackingMembers()
    {
        using T = SliderDrag;
        return std::tuple{ZORV_TRACKED(T, "from_index", FromIndex), ZORV_TRACKED(T, "to_index", ToIndex),
                          ZORV_TRACKED(T, "positive_visits", PositiveVisits),
                          ZORV_TRACKED(T, "negative_visits", NegativeVisits)};
    }
};

// Marks that a help feature was offered; using it for a while is reported separately by
// HelpFeatureTimeSpent under the same "help_feature_name" key, so the two can be matched.
class HelpFeaturePresented final : public MarkedTrackingContext<HelpFeaturePresented>
{
public:
    static constexpr const char* Schema = ZORV_OWN_SCHEMA("zorv-helpfeaturebutton-presented", "1-0-0");
    std::optional<std::string> FeatureName;
    static auto TrackingMembers()
    {
        return std::tuple{ZORV_TRACKED(HelpFeaturePresented, "help_feature_name", FeatureName)};
    }
};

class HelpFeatureTimeSpent final : public MarkedTrackingContext<HelpFeatureTimeSpent>
{
public:
    static constexpr const char* Schema = ZORV_OWN_SCHEMA("zorv-helpfeature-timespent", "1-0-0");
    std::optional<std::string> FeatureName;
    // A plain float with default 0, so a duration that was never set looks the same as one of no
    // length.
    float TimeSpent = 0;
    static auto TrackingMembers()
    {
        return std::tuple{ZORV_TRACKED(HelpFeatureTimeSpent, "help_feature_name", FeatureName),
                          ZORV_TRACKED(HelpFeatureTimeSpent, "time_spent", TimeSpent)};
    }
};

class DontShowAlignmentElementsActivated final
    : public MarkedTrackingContext<DontShowAlignmentElementsActivated>
{
public:
    // The schema name shares little with the class name, so search for this text and not for the
    // class when following the event in collected data.
    static constexpr const char* Schema = ZORV_OWN_SCHEMA("zorv-dontshow-elementruler-exposure", "1-0-0");
    int DontShowSeenCounter = 0;
    static auto TrackingMembers()
    {
        return std::tuple{
            ZORV_TRACKED(DontShowAlignmentElementsActivated, "dont_show_seen_counter", DontShowSeenCounter)};
    }
};

class SingleTapInteraction final : public MarkedTrackingContext<SingleTapInteraction>
{
public:
    static constexpr const char* Schema = ZORV_OWN_SCHEMA("zorv-interaction-single-tap", "1-0-0");
    // Declared explicitly because the constructor with two positions suppresses the implicit
    // default one.
    SingleTapInteraction() = default;
    SingleTapInteraction(float x, float y) : PositionX(x), PositionY(y) {}
    float PositionX = 0;
    float PositionY = 0;
    static auto TrackingMembers()
    {
        return std::tuple{ZORV_TRACKED(SingleTapInteraction, "position_x", PositionX),
                          ZORV_TRACKED(SingleTapInteraction, "position_y", PositionY)};
    }
};

// Has no constructor for the positions, unlike the single tap. The virtual functions of its base
// keep it from being an aggregate, so create it empty and assign both fields.
class DoubleTapInteraction final : public MarkedTrackingContext<DoubleTapInteraction>
{
public:
    static constexpr const char* Schema = ZORV_OWN_SCHEMA("zorv-interaction-double-tap", "2-0-0");
    float PositionX = 0;
    float PositionY = 0;
    static auto TrackingMembers()
    {
        return std::tuple{ZORV_TRACKED(DoubleTapInteraction, "position_x", PositionX),
                          ZORV_TRACKED(DoubleTapInteraction, "position_y", PositionY)};
    }
};

class PanInteraction final : public MarkedTrackingContext<PanInteraction>
{
public:
    static constexpr const char* Schema = ZORV_OWN_SCHEMA("zorv-interaction-pan", "2-0-0");
    PanInteraction() = default;
    // Four floats in a row: the compiler can't notice swapped arguments. The order is the start
    // point, then the end point, x before y.
    PanInteraction(float fromX, float fromY, float toX, float toY)
        : FromX(fromX), FromY(fromY), ToX(toX), ToY(toY)
    {
    }
    float FromX = 0;
    float FromY = 0;
    float ToX = 0;
    float ToY = 0;
    static auto TrackingMembers()
    {
        using T = PanInteraction;
        return std::tuple{ZORV_TRACKED(T, "from_x", FromX), ZORV_TRACKED(T, "from_y", FromY),
                          ZORV_TRACKED(T, "to_x", ToX), ZORV_TRACKED(T, "to_y", ToY)};
    }
};

class ZoomInteraction final : public MarkedTrackingContext<ZoomInteraction>
{
public:
    static constexpr const char* Schema = ZORV_OWN_SCHEMA("zorv-interaction-zoom", "2-0-0");
    // One figure for the whole gesture; the default of 0 is also what an event with no assigned
    // amount reports.
    float ZoomAmount = 0;
    static auto TrackingMembers()
    {
        return std::tuple{ZORV_TRACKED(ZoomInteraction, "zoom_amount", ZoomAmount)};
    }
};

class RotateInteraction final : public MarkedTrackingContext<RotateInteraction>
{
public:
    static constexpr const char* Schema = ZORV_OWN_SCHEMA("zorv-interaction-rotate", "2-0-0");
    RotateInteraction() = default;
    // Extends the pan's order by the orbit pair at the end. The from and to values stay in front,
    // so the first four arguments mean the same in both classes.
    RotateInteraction(float fromX, float fromY, float toX, float toY, float orbitX, float orbitY)
        : FromX(fromX), FromY(fromY), ToX(toX), ToY(toY), OrbitX(orbitX), OrbitY(orbitY)
    {
    }
    float FromX = 0;
    float FromY = 0;
    float ToX = 0;
    float ToY = 0;
    float OrbitX = 0;
    float OrbitY = 0;
    static auto TrackingMembers()
    {
        using T = RotateInteraction;
        return std::tuple{ZORV_TRACKED(T, "from_x", FromX),   ZORV_TRACKED(T, "from_y", FromY),
                          ZORV_TRACKED(T, "to_x", ToX),       ZORV_TRACKED(T, "to_y", ToY),
                          ZORV_TRACKED(T, "orbit_x", OrbitX), ZORV_TRACKED(T, "orbit_y", OrbitY)};
    }
};

/// Bookkeeping of one slider drag: the farthest the handle got forwards and backwards.
struct DragState
{
    // The reference point for both distances below. A fresh object starts at 0, whereas Reset puts
    // it to -1.
    int StartIndex = 0;
    int EndIndex = 0;
    int PositiveVisits = 0;
    int NegativeVisits = 0;

    // Clears the distances and marks both indices with -1, which no zero-based position uses.
    // StartIndex has to be assigned before the next UpdateDragState: measured from -1, a handle at
    // 3 would count as 4 steps forwards.
    void Reset()
    {
        StartIndex = -1;
        EndIndex = -1;
        PositiveVisits = 0;
        NegativeVisits = 0;
    }
    // Takes the handle's current position, not a change in it. With StartIndex 5 and positions 7,
    // 9, 4 and 6, PositiveVisits goes 2, 4, 4, 4, NegativeVisits 0, 0, 1, 1, and EndIndex ends at
    // 6. A position equal to StartIndex alters neither distance.
    void UpdateDragState(int value)
    {
        if (value > StartIndex)
        {
            // The maximum keeps the farthest reach when the handle moves back towards the start;
            // assigning the difference would leave only the last position's distance.
            PositiveVisits = std::max(PositiveVisits, value - StartIndex);
        }
        if (value < StartIndex)
        {
            NegativeVisits = std::max(NegativeVisits, StartIndex - value);
        }
        // Set on every update, after whichever branch ran, so it holds the latest position even
        // when no distance grew.
        EndIndex = value;
    }
};

/// Step-type naming for `StepTrackingContext::StepType`. The step kinds are product loading's:
/// a custom step (with `IsLastInCurrentTimeline`), a model-format step, a media step (with
/// `StoryItem->Type`) and a multi-build overview step.
struct StepTypeNames
{
    // The step classes are template parameters, so this header needn't include them. The caller
    // names the first four in this order and TStep is deduced from the argument. TStep must be
    // polymorphic, as dynamic_cast to a derived type requires it.
    template <class TCustomBiStep, class TKordlStep, class TMediaStep, class TMultiBuildOverviewStep,
              class TStep>
    static std::string GetStepType(const TStep* step)
    {
        // The first match wins, so if one step class derives from another, the more derived one
        // has to be tested first. A null step fails each of the casts and ends at the throw.
        if (const auto* custom = dynamic_cast<const TCustomBiStep*>(step))
        {
            return custom->IsLastInCurrentTimeline ? "CustomBiStep_Last" : "CustomBiStep";
        }
        if (dynamic_cast<const TKordlStep*>(step) != nullptr)
        {
            return "KordlStep";
        }
        if (const auto* media = dynamic_cast<const TMediaStep*>(step))
        {
            // The kind of medium is appended to the prefix: a Type of "Video" gives
            // "MediaStep_Video". Without a story item nothing is appended and the result is just
            // "MediaStep_".
            return "MediaStep_" + (media->StoryItem ? std::string(media->StoryItem->Type) : std::string());
        }
        if (dynamic_cast<const TMultiBuildOverviewStep*>(step) != nullptr)
        {
            return "MultiBuildOverviewStep";
        }
        // A new kind of step needs its own branch above, or naming it throws here instead of
        // sending a made-up type.
        throw std::out_of_range("currentStep: not a known kind of timeline step");
    }
};

}  // namespace ZORVPlatform::Tracking

namespace ZORVPlatform::Tracking::Events::Media
{

/// A media event without data of its own.
template <class Derived>
class EmptyMediaEvent : public ITrackingContext
{
public:
    // Derived passes itself as the template argument. Its Schema is looked up only when the member
    // functions are instantiated, by which time the derived class is complete.
    bool HasFullIdentifier() const override { return true; }
    std::string Identifier() const override { return Derived::Schema; }
    // An empty object and not null, so the event still has a data part, only one without keys.
    TrackingDataMap TrackingData() override { return TrackingDataMap::object(); }
};

// Fixes the version at 1-0-0 for the events that use it; one that moves to another version has to
// call ZORV_SCHEMA directly.
#define ZORV_MEDIA_SCHEMA(name) ZORV_SCHEMA("com.snowplowanalytics.snowplow.media", name, "1-0-0")
// Generates a class whose only content is its schema. The C++ name and the wire name are separate
// arguments and aren't checked against each other. The expansion ends with its own semicolon, so
// the uses below have none.
#define ZORV_EMPTY_MEDIA_EVENT(Type, name)                             \
    class Type final : public EmptyMediaEvent<Type>                    \
    {                                                                  \
    public:                                                            \
        static constexpr const char* Schema = ZORV_MEDIA_SCHEMA(name); \
    };

// Starts and ends of buffering and seeking are separate events, so the length of either has to be
// worked out from a pair.
ZORV_EMPTY_MEDIA_EVENT(BufferStartEvent, "buffer_start_event")
ZORV_EMPTY_MEDIA_EVENT(BufferEndEvent, "buffer_end_event")
ZORV_EMPTY_MEDIA_EVENT(ReadyEvent, "ready_event")
ZORV_EMPTY_MEDIA_EVENT(PlayEvent, "play_event")
ZORV_EMPTY_MEDIA_EVENT(PauseEvent, "pause_event")
ZORV_EMPTY_MEDIA_EVENT(SeekStartEvent, "seek_start_event")
ZORV_EMPTY_MEDIA_EVENT(SeekEndEvent, "seek_end_event")
ZORV_EMPTY_MEDIA_EVENT(EndEvent, "end_event")

class ErrorEvent final : public MarkedTrackingContext<ErrorEvent>
{
public:
    static constexpr const char* Schema = ZORV_MEDIA_SCHEMA("error_event");
    // The three parts are independently optional, so a player that supplies only a message can
    // still report the failure.
    std::optional<std::string> ErrorCode;
    std::optional<std::string> ErrorName;
    std::optional<std::string> ErrorDescription;
    static auto TrackingMembers()
    {
        return std::tuple{ZORV_TRACKED(ErrorEvent, "errorCode", ErrorCode),
                          ZORV_TRACKED(ErrorEvent, "errorName", ErrorName),
                          ZORV_TRACKED(ErrorEvent, "errorDescription", ErrorDescription)};
    }
};

class QualityChangeEvent final : public MarkedTrackingContext<QualityChangeEvent>
{
public:
    static constexpr const char* Schema = ZORV_MEDIA_SCHEMA("quality_change_event");
    std::optional<std::string> PreviousQuality;
    std::optional<std::string> NewQuality;
    // Held in 64 bits, so rates above the 2,147,483,647 that a 32-bit int can hold still fit.
    std::optional<std::int64_t> Bitrate;
    std::optional<int> FramesPerSecond;
    // Three states: true, false, or null when it isn't known whether the change was automatic.
    std::optional<bool> Automatic;
    static auto TrackingMembers()
    {
        using T = QualityChangeEvent;
        return std::tuple{ZORV_TRACKED(T, "previousQuality", PreviousQuality),
                          ZORV_TRACKED(T, "newQuality", NewQuality), ZORV_TRACKED(T, "bitrate", Bitrate),
                          ZORV_TRACKED(T, "framesPerSecond", FramesPerSecond),
                          ZORV_TRACKED(T, "automatic", Automatic)};
    }
};

class VolumeChangeEvent final : public MarkedTrackingContext<VolumeChangeEvent>
{
public:
    static constexpr const char* Schema = ZORV_MEDIA_SCHEMA("volume_change_event");
    // Null when the earlier level isn't known, which 0 couldn't express because it is a level
    // itself; the new level is required and therefore plain.
    std::optional<int> PreviousVolume;
    int NewVolume = 0;
    static auto TrackingMembers()
    {
        return std::tuple{ZORV_TRACKED(VolumeChangeEvent, "previousVolume", PreviousVolume),
                          ZORV_TRACKED(VolumeChangeEvent, "newVolume", NewVolume)};
    }
};

}  // namespace ZORVPlatform::Tracking::Events::Media
