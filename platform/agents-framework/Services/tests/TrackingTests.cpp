/*
 * Pins down what the tracking service delivers and the JSON that events and contexts turn into.
 * The service keeps contexts in groups keyed by the static type they were set with, and hands each
 * tracked event to its listeners together with those contexts and an optional local one.
 * UpdateScreen maintains the screen context and raises a screen view that links the new screen to
 * the previous one. Payloads are compared as whole strings, so member order, nulls and left-out
 * members are all part of what is checked.
 */
#include <gtest/gtest.h>

#include "engine/io/Json.h"
#include "instructions/AreaRegistration.h"
#include "modelsdk/AreaRegistration.h"
#include "platform/agents-framework/AreaRegistration.h"
#include "platform/agents-framework/Services/Tracking/TrackingContexts.h"
#include "platform/agents-framework/Services/Tracking/TrackingEvents.h"
#include "platform/agents-framework/Services/Tracking/TrackingService.h"
#include "testing/AreaRegistration.h"

ZORV_TEST_REGISTER_AREAS(&VEXO::QUIBLib::RegisterInstructionTypes,
                         &VEXO::ModelSDK::RegisterModelSdkTypes,
                         &ZORVPlatform::RegisterAgentsFramework)

using namespace ZORVPlatform;
using namespace ZORVPlatform::Tracking;

namespace
{

// Takes a non-const reference because building the data can have effects: a step context runs its
// refresh callback, and CountingContext counts the read.
std::string DataOf(ITrackingContext& context)
{
    return Engine::WriteJson(context.TrackingData());
}

/// Counts how often its data is read.
class CountingContext final : public ITrackingContext
{
public:
    int reads = 0;
    std::string label;
    explicit CountingContext(std::string l = "") : label(std::move(l)) {}
    bool HasFullIdentifier() const override { return true; }
    std::string Identifier() const override { return "iglu:test/counting/jsonschema/1-0-0"; }
    TrackingDataMap TrackingData() override
    {
        ++reads;
        TrackingDataMap d = TrackingDataMap::object();
        d["label"] = label;
        return d;
    }
};

// Holds text and not pointers. Contexts are live objects that change after the event, so only a
// copy made during delivery shows what a listener could see at that moment.
struct Delivered
{
    std::string identifier;
    std::string data;
    std::vector<std::string> contexts;  // identifier + data
};

class TrackingServiceTest : public ::testing::Test
{
protected:
    void Listen(ITrackingService& service)
    {
        // The handler captures the fixture, which outlives the services because each test creates
        // its service as a local.
        service.AddTrackingEvent(
            [this](const TrackingEvent& e)
            {
                Delivered d{e.Event->Identifier(), DataOf(*e.Event), {}};
                for (const auto& c : e.TrackingContexts())
                {
                    d.contexts.push_back(c->Identifier() + " " + DataOf(*c));
                }
                delivered.push_back(d);
            });
    }
    std::vector<Delivered> delivered;
};

TEST_F(TrackingServiceTest, ScreenViewFromTheHostsScreen)
{
    TrackingService service("Parent app", "P");
    Listen(service);
    service.UpdateScreen("A");
    ASSERT_EQ(delivered.size(), 1u);
    // A reference into the vector, which a later delivery may reallocate. It is used only before
    // the second UpdateScreen, and id is taken as a copy for the check after it.
    const auto& view = delivered[0];
    EXPECT_EQ(view.identifier, "iglu:com.snowplowanalytics.mobile/screen_view/jsonschema/1-0-0");
    const auto data = Engine::ParseJson(view.data);
    const std::string id = data["id"].get<std::string>();
    // A GUID in its hyphenated form: 32 digits and 4 hyphens.
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(view.data, R"({"id":")" + id + R"(","name":"A","previousId":"P","previousName":"Parent app"})");
    // The screen context that travels with the view still names the previous screen.
    ASSERT_EQ(view.contexts.size(), 1u);
    EXPECT_EQ(view.contexts[0],
              R"(iglu:com.snowplowanalytics.mobile/screen/jsonschema/1-0-0 {"id":"P","name":"Parent app"})");

    std::shared_ptr<ScreenContext> context;
    ASSERT_TRUE(service.TryGetContext(context));
    // Once the event has been delivered the context moves on to the new screen, with the same id
    // that the view carried, so events tracked from now on refer to it.
    EXPECT_EQ(DataOf(*context), R"({"id":")" + id + R"(","name":"A"})");
    EXPECT_EQ(service.GetScreenState().PreviousScreen->Name, "Parent app");

    service.UpdateScreen("A");  // same name: a new id and a view from the old one
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_NE(delivered[1].data.find(R"("previousId":")" + id + R"(")"), std::string::npos);
}

TEST_F(TrackingServiceTest, ScreenViewsWithoutAHostScreenStartAtTheThirdUpdate)
{
    // Without a host screen there is no previous screen to name. The first update only stores "A"
    // as an id, the second makes B the first proper screen, and the third can report a move from B
    // to C.
    TrackingService service;
    Listen(service);
    service.UpdateScreen("A");
    EXPECT_TRUE(delivered.empty());
    std::shared_ptr<ScreenContext> context;
    ASSERT_TRUE(service.TryGetContext(context));
    EXPECT_EQ(DataOf(*context), R"({"id":"A"})");
    EXPECT_FALSE(service.GetScreenState().CurrentScreen.has_value());

    service.UpdateScreen("B");
    EXPECT_TRUE(delivered.empty());
    // The pointer was fetched before this update and not since, so the service changes the
    // existing context in place and does not replace it.
    EXPECT_EQ(*context->Name, "B");
    EXPECT_NE(*context->Id, "A");

    service.UpdateScreen("C");
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_NE(delivered[0].data.find(R"("previousName":"B")"), std::string::npos);
}

TEST_F(TrackingServiceTest, HandlerMayDropTheServiceOnTheScreenViewItReceives)
{
    auto service = std::make_unique<TrackingService>("Parent app", "P");
    std::shared_ptr<ScreenContext> context;
    // The test shares ownership of the context, so it can still be read after the service is gone.
    ASSERT_TRUE(service->TryGetContext(context));
    Listen(*service);
    // This destroys the service while its own UpdateScreen is still running. After raising the
    // event the service must therefore touch no member, and the event's data must not depend on
    // the service being alive.
    service->AddTrackingEvent([&](const TrackingEvent&) { service.reset(); });
    service->UpdateScreen("A");
    EXPECT_EQ(service, nullptr);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_NE(delivered[0].data.find(R"("name":"A")"), std::string::npos);
    // The update ended with the service: the context it held still names the host's screen.
    EXPECT_EQ(DataOf(*context), R"({"id":"P","name":"Parent app"})");
}

TEST_F(TrackingServiceTest, NothingIsBuiltOrReadWithoutAListener)
{
    // No listener is added. Reading data can be costly or can run callbacks, so TrackEvent has to
    // find out that nobody listens before it touches the event, the stored contexts or the local
    // one.
    TrackingService service;
    auto context = std::make_shared<CountingContext>();
    auto event = std::make_shared<CountingContext>();
    service.SetContext(context);
    service.TrackEvent(event);
    service.TrackEvent(event, context);
    EXPECT_EQ(event->reads, 0);
    EXPECT_EQ(context->reads, 0);
}

TEST_F(TrackingServiceTest, ContextGroupsAndLocalContexts)
{
    TrackingService service;
    Listen(service);
    auto first = std::make_shared<ProductTrackingContext>();
    first->Sku = "1";
    auto second = std::make_shared<ProductTrackingContext>();
    second->Sku = "2";
    service.SetContext(first);
    // Adding the same object twice must not send it twice: product 1 appears once in the contexts
    // expected below.
    service.SetContext(first);  // same object: one entry
    service.SetContext(second);
    // The cast matters because the group is chosen by the pointer's static type. This object is
    // filed under ITrackingContext, and looking for CountingContext below finds nothing.
    auto asInterface =
        std::static_pointer_cast<ITrackingContext>(std::make_shared<CountingContext>("generic"));
    service.SetContext(asInterface);             // its own group, keyed by the named type
    service.RemoveContext<ExperienceContext>();  // never set: nothing happens

    std::shared_ptr<ProductTrackingContext> got;
    ASSERT_TRUE(service.TryGetContext(got));
    // When a group holds several contexts, the lookup returns the one that was set first.
    EXPECT_EQ(got, first);
    std::shared_ptr<CountingContext> notAGroup;
    EXPECT_FALSE(service.TryGetContext(notAGroup));
    EXPECT_EQ(notAGroup, nullptr);

    auto local = std::make_shared<CountingContext>("local");
    service.TrackEvent(std::make_shared<ExposeElement>(), local);
    ASSERT_EQ(delivered.size(), 1u);
    const std::string product = "iglu:com.vexo.ravappglobal/zorv-product-context/jsonschema/1-0-0 ";
    // Stored contexts come first, group by group in the order set, and the local one comes last.
    // Two contexts with the same identifier are both sent and are not merged.
    EXPECT_EQ(delivered[0].contexts,
              (std::vector<std::string>{product + R"({"product_number":"1"})",
                                        product + R"({"product_number":"2"})",
                                        R"(iglu:test/counting/jsonschema/1-0-0 {"label":"generic"})",
                                        R"(iglu:test/counting/jsonschema/1-0-0 {"label":"local"})"}));
    EXPECT_EQ(delivered[0].data, "{}");

    // Removing by object takes out one entry, so the second product moves up. The call with only a
    // type, further down, empties the whole group.
    service.RemoveContext(first);
    EXPECT_TRUE(service.TryGetContext(got));
    EXPECT_EQ(got, second);
    service.RemoveContext<ProductTrackingContext>();
    EXPECT_FALSE(service.TryGetContext(got));
    // What remains is the generic context. The local one was never stored; it belonged to its
    // single event.
    EXPECT_EQ(service.AllContexts().size(), 1u);
}

TEST_F(TrackingServiceTest, InertServiceCallsNoOne)
{
    NoTrackingService service;
    Listen(service);
    service.SetContext(std::make_shared<ProductTrackingContext>());
    service.TrackEvent(std::make_shared<ExposeElement>());
    service.UpdateScreen("A");
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(service.AllContexts().empty());
    std::shared_ptr<ProductTrackingContext> got;
    EXPECT_FALSE(service.TryGetContext(got));
}

TEST(TrackingPayloads, MarkedMembersSerialiseToTheirPayloads)
{
    ButtonClick labelOnly;
    labelOnly.Label = "Next";
    // Optional members that were never set are left out altogether and are not written as null.
    EXPECT_EQ(DataOf(labelOnly), R"({"label":"Next"})");
    ButtonClick full;
    full.Label = "";
    full.Id = "b1";
    // A list that is set but empty is written as null and not as []. That keeps it distinct from a
    // list that was never set, which is missing from the payload.
    full.Classes = std::vector<std::string>{};
    EXPECT_EQ(DataOf(full), R"({"label":"","id":"b1","classes":null})");
    full.Classes = std::vector<std::string>{"a", "b"};
    EXPECT_EQ(DataOf(full), R"({"label":"","id":"b1","classes":["a","b"]})");

    // The callback runs each time the data is built, so index is 7 in the payload although nobody
    // assigned it beforehand.
    StepTrackingContext step([](StepTrackingContext& self) { self.Index = 7; });
    step.StepType = "KordlStep";
    step.ElementOverviewCurrentState = ElementOverviewState::Fullscreen;
    step.MultiBuildState = std::vector<MultiBuildTrackingState>{{"m1", 3, 0, 2}, {"m1", 3, 1, 2}};
    // Plain members appear even when untouched, such as the preferred state with its default
    // Collapsed and the false flags. Enums are written by name here, not by number as in the saved
    // settings.
    EXPECT_EQ(
        DataOf(step),
        R"({"step_type":"KordlStep","element_overview_current_state":"Fullscreen",)"
        R"("element_overview_preferred_state":"Collapsed","multi_build_state":[)"
        R"({"master_sub_build_id":"m1","sub_build_step_count":3,"index":0,"total":2},)"
        R"({"master_sub_build_id":"m1","sub_build_step_count":3,"index":1,"total":2}],)"
        R"("index":7,"chronological_index":0,"has_customizations":false,"has_alignment_validation":false,)"
        R"("has_right_vs_wrong":false,"has_alignment_elements":false,"has_conflicting_elements":false,)"
        R"("has_special_elements":false,"has_dollet_animation":false})");
    // Dispose drops the refresh callback. Without it, building the data again would overwrite the
    // 1 assigned next with 7.
    step.Dispose();
    step.Index = 1;
    EXPECT_NE(DataOf(step).find(R"("index":1,)"), std::string::npos);
    step.MultiBuildState = std::vector<MultiBuildTrackingState>{};
    EXPECT_NE(DataOf(step).find(R"("multi_build_state":null)"), std::string::npos);

    MediaPlayerContext media;
    media.CurrentTime = 1.5;
    EXPECT_EQ(DataOf(media), R"({"currentTime":1.5,"ended":false,"paused":false})");

    Events::Media::QualityChangeEvent quality;
    // Larger than 2147483647, the highest 32-bit signed value, so the bitrate has to stay a 64-bit
    // integer all the way into the JSON.
    quality.Bitrate = 5000000000LL;
    EXPECT_EQ(DataOf(quality), R"({"bitrate":5000000000})");
    EXPECT_EQ(Engine::KindOf(quality.TrackingData()["bitrate"]), Engine::JsonValueKind::Int64);
    EXPECT_EQ(DataOf(*std::make_shared<Events::Media::PlayEvent>()), "{}");
    EXPECT_EQ(Events::Media::PlayEvent().Identifier(),
              "iglu:com.snowplowanalytics.snowplow.media/play_event/jsonschema/1-0-0");

    HelpFeatureTrackingContext help;
    help.Name = "";
    EXPECT_EQ(DataOf(help), "{}");
    TutorialResultContext tutorial;
    // The float is written with the fewest digits that identify it. Widened to double first, it
    // would come out as 0.10000000149011612.
    tutorial.Duration = 0.1f;
    EXPECT_EQ(DataOf(tutorial), R"({"result":"Skip","duration":0.1,"repeated_show":0})");
    // Whole numbers are passed in, but the members are floating-point, so the payload shows 1.0
    // and not 1.
    RotateInteraction rotate(1, 2, 3, 4, 5, 6.5f);
    EXPECT_EQ(DataOf(rotate),
              R"({"from_x":1.0,"from_y":2.0,"to_x":3.0,"to_y":4.0,"orbit_x":5.0,"orbit_y":6.5})");
}

TEST(TrackingPayloads, PerformanceContextReadsTheMonitorAtDelivery)
{
    auto monitor = std::make_shared<PerformanceMonitor::PerformanceMonitor>([] { return nullptr; });
    // The context is created before any sample exists. It can report these frame rates only by
    // asking the monitor when its data is built.
    PerformanceTrackingContext context(monitor);
    for (float fps : {30.0f, 60.0f, 20.0f, 40.0f, 50.0f})
    {
        // The monitor takes frame times in seconds, so 20 fps goes in as 0.05. Turning it back
        // into a rate can round, hence the float comparisons below.
        monitor->Sample(1.0f / fps);
    }
    const auto data = context.TrackingData();
    EXPECT_FLOAT_EQ(data["min_fps"].get<float>(), 20.0f);
    EXPECT_FLOAT_EQ(data["max_fps"].get<float>(), 60.0f);
    // Five samples are far fewer than a hundred, so the slowest one percent comes down to the
    // single slowest frame, 20 fps.
    EXPECT_FLOAT_EQ(data["one_percent_low_fps"].get<float>(), 20.0f);
    // The vector comparison fixes the order of the keys as well as their names.
    EXPECT_EQ(std::vector<std::string>(
                  {"min_fps", "max_fps", "average_fps", "one_percent_low_fps", "max_memory_usage"}),
              [&]
              {
                  std::vector<std::string> keys;
                  for (auto it = data.begin(); it != data.end(); ++it)
                      keys.push_back(it.key());
                  return keys;
              }());
}

TEST(TrackingPayloads, DragStateKeepsTheFarthestVisits)
{
    DragState state;
    state.Reset();
    EXPECT_EQ(state.StartIndex, -1);
    state.StartIndex = 5;
    // From start 5, 7 is two steps forward, 3 is two steps back and 6 is one forward. The farthest
    // distance in each direction is kept, so 6 does not lower the 2, but it does become the end
    // index.
    for (int v : {7, 3, 6})
    {
        state.UpdateDragState(v);
    }
    EXPECT_EQ(state.PositiveVisits, 2);
    EXPECT_EQ(state.NegativeVisits, 2);
    EXPECT_EQ(state.EndIndex, 6);
}

TEST(CustomTrackingEvents, BuildersWriteTheirArguments)
{
    auto toggled = TrackingEventFactory::SettingToggled("zorv-music-set", true);
    EXPECT_EQ(toggled->EventIdentifier, "zorv-music-set");
    // The switch is passed as a bool but written as the text "true".
    EXPECT_EQ(Engine::WriteJson(toggled->Arguments), R"({"state":"true"})");

    TrackingCustomEventArgument e("x");
    TrackingBuildInfoExtensions::SetSku(e, std::string());
    TrackingBuildInfoExtensions::SetContextIdentifier(e, std::nullopt);
    // A missing model name becomes "N/A", while the missing ui_context above becomes null. The
    // step numbers and the time spent are turned into text in these builders.
    TrackingBuildInfoExtensions::SetBuildInfo(e, std::nullopt, "Path", 12);
    TrackingBuildInfoExtensions::SetTotalSteps(e, 40);
    TrackingBuildInfoExtensions::SetChoiceTimeSpent(e, 1.25f);
    // The key keeps its first position when its value changes, so product_number still leads the
    // payload although it was set last.
    TrackingBuildInfoExtensions::SetSku(e, "75300");  // replaces in place
    EXPECT_EQ(Engine::WriteJson(e.Arguments),
              R"({"product_number":"75300","ui_context":null,"model_name":"N/A","path_name":"Path",)"
              R"("step_number":"12","step_count":"40","choice_time_spent":"1.25"})");

    // The swipe and tap counts stay numbers here, unlike the step numbers written by the
    // build-info helpers.
    auto input = TrackingEventFactory::TrackInputWithoutResponse("1", "", "p", "s", "ctx", 2, 3);
    EXPECT_EQ(Engine::WriteJson(input->Arguments),
              R"({"product_number":"1","chosen_model_name":"N/A","path_name":"p","step_name":"s",)"
              R"("ui_context":"ctx","swipe_count":2,"tap_count":3})");
    auto helpTime = TrackingEventFactory::TrackHelpFeatureTimeSpent("ruler", 2.5f);
    EXPECT_EQ(Engine::WriteJson(helpTime->Arguments), R"({"help_feature_name":"ruler","time_spent":2.5})");

    // The model name decides which event this is: without one the error concerns the product
    // number and carries no model member; with one the identifier ends in -model.
    auto skuError = TrackingConnectionErrorEvent("1234", "");
    EXPECT_EQ(skuError.EventIdentifier, "zorv-connectionerror-sku");
    EXPECT_EQ(Engine::WriteJson(skuError.Arguments), R"({"product_number":"1234"})");
    auto modelError = TrackingConnectionErrorEvent("1234", "Car");
    EXPECT_EQ(modelError.EventIdentifier, "zorv-connectionerror-model");

    // Some events must not have the product number added afterwards. The help button click is one
    // of them, whereas the slider event takes it.
    EXPECT_FALSE(
        TrackingEventFactory::ShouldAppendSku(*TrackingEventFactory::TrackHelpFeatureButtonClicked("a")));
    EXPECT_TRUE(TrackingEventFactory::ShouldAppendSku(*TrackingEventFactory::SliderUsedEvent()));
}

TEST(CustomTrackingEvents, SessionExitEventGolden)
{
    Experience::TimelineTrackingContext session;
    session.SKUId = "75300";
    session.SubModel = "Car";
    session.PathName = "Main";
    session.StartStepId = "s1";
    session.StartStepIndex = 0;
    session.ExitStepId = "s9";
    session.ExitStepIndex = 8;
    session.TotalStepsInTimeline = 41;
    // The levels are exact halves once scaled to percent: 12.5 becomes 12 and 37.5 becomes 38.
    // Halves therefore go to the even neighbour; rounding them up would give 13.
    session.StartBatteryLevel = 0.125f;
    session.ExitBatteryLevel = 0.375f;
    session.ExitType = Experience::ExitType::ForegroundIdle;
    session.StartTime = Engine::DateTime::FromTicks(638000000000000000, Engine::DateTimeKind::Utc);
    // Adds 90.5 s to 22:13:20, which gives 22:14:50.5. The half second shows that the fraction
    // survives, written with seven digits.
    session.EndTime = session.StartTime.AddSeconds(90.5);
    session.AppSession = "a2c3e6d0-0000-4000-8000-000000000001";
    auto e = TrackingEventFactory::TimelineSessionExitEvent(session);
    EXPECT_EQ(e->EventIdentifier, "zorv-timeline-session");
    EXPECT_EQ(Engine::WriteJson(e->Arguments),
              R"({"exit_type":"ForegroundIdle","battery_level_start":12.0,"battery_level_end":38.0,)"
              R"("product_number":"75300","model_name":"Car","chosen_model_vxid":null,"path_name":"Main",)"
              R"("start_step":"s1","start_step_index":0,"end_step":"s9","end_step_index":8,"step_count":41,)"
              R"("start_time":"2022-09-28T22:13:20.0000000Z","end_time":"2022-09-28T22:14:50.5000000Z",)"
              R"("app_session":"a2c3e6d0-0000-4000-8000-000000000001"})");
}

// A local type with the members that the playback event reads. The event builder accepts it
// without any shared base class, so these names are what matters.
struct Playback
{
    std::optional<std::string> TrackingId = "video-1";
    std::optional<std::string> Error;
    Engine::DateTime Show = Engine::DateTime::FromTicks(638000000000000000, Engine::DateTimeKind::Utc);
    // Left at its default value, which the event treats as "never started" and writes as null, not
    // as a date.
    Engine::DateTime PlaybackStart;
    // 100000000 ticks after Show. At ten million ticks a second that is 10 s, in line with the
    // watch duration, and 10 of 30 s gives the normalised 0.333.
    Engine::DateTime Exit = Engine::DateTime::FromTicks(638000000100000000, Engine::DateTimeKind::Utc);
    float VideoLength = 30;
    float WatchDuration = 10;
    float WatchDurationNormalized = 0.333333343f;
};

TEST(CustomTrackingEvents, VideoThatNeverPlayedHasNoPlaybackStart)
{
    auto e = TrackingEventFactory::VideoPlaybackEvent(Playback{});
    EXPECT_EQ(
        Engine::WriteJson(e->Arguments),
        R"({"TrackingId":"video-1","Error":null,"Show":"2022-09-28T22:13:20.0000000Z","PlaybackStart":null,)"
        R"("Exit":"2022-09-28T22:13:30.0000000Z","VideoLength":30.0,"WatchDuration":10.0,)"
        R"("WatchDurationNormalized":0.33333334})");
}

}  // namespace

namespace
{
struct StoryItemData
{
    std::string Type;
};
struct TimelineStepBase
{
    // The virtual destructor makes the type polymorphic, so the real step type can be found from a
    // base pointer.
    virtual ~TimelineStepBase() = default;
};
struct CustomBiStep : TimelineStepBase
{
    bool IsLastInCurrentTimeline = false;
};
struct KordlStep : TimelineStepBase
{
};
struct MediaStep : TimelineStepBase
{
    std::shared_ptr<StoryItemData> StoryItem;
};
struct MultiBuildOverviewStep : TimelineStepBase
{
};
// Deliberately not in the list of types that StepType passes on, to reach the case of an unknown
// step.
struct OtherStep : TimelineStepBase
{
};

std::string StepType(const TimelineStepBase* step)
{
    // The step classes are named by the caller, so the tracking code needs no knowledge of them.
    // The order of the arguments gives each class its role.
    return StepTypeNames::GetStepType<CustomBiStep, KordlStep, MediaStep, MultiBuildOverviewStep>(step);
}

TEST(TrackingPayloads, StepTypeNames)
{
    CustomBiStep last;
    last.IsLastInCurrentTimeline = true;
    MediaStep media;
    media.StoryItem = std::make_shared<StoryItemData>(StoryItemData{"Video"});
    KordlStep kordl;
    MultiBuildOverviewStep overview;
    OtherStep other;
    // Two kinds of step get a suffix: the last custom step gets "_Last", and a media step gets the
    // Type of its story item, here "Video".
    EXPECT_EQ(StepType(&last), "CustomBiStep_Last");
    EXPECT_EQ(StepType(&media), "MediaStep_Video");
    EXPECT_EQ(StepType(&kordl), "KordlStep");
    EXPECT_EQ(StepType(&overview), "MultiBuildOverviewStep");
    // An unknown step and a null pointer both throw, so a caller must not expect an empty name for
    // them.
    EXPECT_THROW(StepType(&other), std::out_of_range);
    EXPECT_THROW(StepType(nullptr), std::out_of_range);
}
}  // namespace

namespace
{
TEST(TrackingServiceDispose, DropsTheStepContextsCallbackAndKeepsTheGroups)
{
    TrackingService service;
    int refreshed = 0;
    // The callback refers to a local variable. A context can outlive whatever its callback
    // captured, which is why the service has to cut that link when it is disposed.
    auto step = std::make_shared<StepTrackingContext>([&](StepTrackingContext&) { ++refreshed; });
    service.SetContext(step);
    step->TrackingData();
    service.Dispose();
    // Reading the data still works after Dispose, only without the refresh, so the count stays at
    // the 1 from the first read.
    step->TrackingData();
    EXPECT_EQ(refreshed, 1);
    // Dispose does not empty the groups: the step context is still listed.
    EXPECT_EQ(service.AllContexts().size(), 1u);
}
}  // namespace
