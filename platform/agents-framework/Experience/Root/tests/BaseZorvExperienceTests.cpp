/*
 * Drives an experience root through its whole life (two-phase construction, start, routing of
 * event arguments and debug requests, device check, load failure, exit and dispose) and checks
 * what reaches the collaborators around it. Small derived roots open up protected hooks, while
 * fake providers, factories, panels and popup managers write what they are asked into vectors that
 * the tests compare, often for exact order. The fixture holds the launch settings, a recording
 * address handler and the current root, and its teardown clears the process-wide makers a test may
 * have installed. Hosts, makers and runtimes are installed before the root is made, and
 * asynchronous work advances by running frames of the player loop by hand. The last part extends
 * the fixture with an in-memory product of two sub-models and recording loader and context
 * factories, to follow how timeline contexts are built.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/PlayerLoop.h"
#include "engine/io/Application.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/systems/SceneSystems.h"
#include "engine/scene/ui/Canvas.h"
#include "instructions/AreaRegistration.h"
#include "instructions/tests/FlowTestSupport.h"
#include "modelsdk/AreaRegistration.h"
#include "modelsdk/Assets/Entity.h"
#include "modelsdk/Assets/RequestOperatorAsync.h"
#include "modelsdk/Logging/LogManager.h"
#include "modelsdk/Logging/LogTargets.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "platform/agents-framework/AreaRegistration.h"
#include "platform/agents-framework/Experience/Manager/ExperienceRuntime.h"
#include "platform/agents-framework/Experience/Root/BaseZorvExperience.h"
#include "platform/agents-framework/Experience/Root/ExperienceDebugRequests.h"
#include "platform/agents-framework/Experience/Root/ExperienceEventArguments.h"
#include "platform/agents-framework/Experience/Root/RoutedEventArguments.h"
#include "platform/agents-framework/PAC/DesignSystem/AnimationEventBroadcaster.h"
#include "platform/agents-framework/Services/Accessibility/AccessibilityFacade.h"
#include "platform/agents-framework/Services/Localization/LocalizationTables.h"
#include "platform/agents-framework/Services/Tracking/TrackingEvents.h"
#include "platform/loading/Product/PlatformLoadingException.h"
#include "testing/AreaRegistration.h"
#include "testing/EngineLogCapture.h"
#include "testing/PlatformFixture.h"

ZORV_TEST_REGISTER_AREAS(&VEXO::QUIBLib::RegisterInstructionTypes,
                         &VEXO::ModelSDK::RegisterModelSdkTypes,
                         &ZORVPlatform::RegisterAgentsFramework)

using namespace ZORVPlatform;
using namespace ZORVPlatform::Experience;

namespace
{

// Has an empty start hook, so starting it does nothing but count. The second using-declaration
// makes the protected device check callable from the tests, which then reach it without going
// through a start.
class TestExperience final : public BaseZorvExperience
{
public:
    using BaseZorvExperience::BaseZorvExperience;
    using BaseZorvExperience::CheckDeviceSupportAndShowPopup;
    // Holds entries for the exit argument and the loading screen's back button alone. Other
    // arguments pass through Notify without leaving a line here, so an exact comparison is not
    // disturbed by them.
    std::vector<std::string> notified;
    int starts = 0;

    // Records first and forwards afterwards, so the base still does its real routing. Since the
    // root's own calls arrive here virtually, this also catches arguments the root sends to
    // itself, such as those caused by CancelLoading or the exit debug request.
    void Notify(const PAC::EventArgumentPtr& argument) override
    {
        // A dynamic_cast of a null pointer yields null, so an empty argument matches neither
        // branch, records nothing and still reaches the base, which has to cope with it.
        if (dynamic_cast<ExitExperienceEventArgument*>(argument.get()))
            notified.push_back("exit");
        else if (dynamic_cast<LoadingScreenBackButtonClickedEventArgument*>(argument.get()))
            notified.push_back("back");
        BaseZorvExperience::Notify(argument);
    }

protected:
    Engine::Task<void> DoStartExperience() override
    {
        // The count goes up without a frame being run: the test reads 1 directly after
        // StartExperience, so the coroutine body must run at the call and not be put off to the
        // player loop.
        ++starts;
        co_return;
    }
};

// Answers inside the OpenUrl call itself, which lets a test check the answer on the line after
// Notify without running frames. AnsweringLaterProviders covers the host that answers later.
class RecordingUrlHandler final : public Providers::IUrlHandlingProvider
{
public:
    std::vector<std::string> urls;
    void OpenUrl(const std::string& url, bool, std::function<void(bool)> opened) override
    {
        urls.push_back(url);
        // The callback is called without a check for emptiness, and an empty std::function would
        // throw std::bad_function_call. Tests that send an address without a callback use another
        // provider.
        opened(true);
    }
};

// Silent audio whose one effect is that Dispose throws. It is there to show that a failure in one
// step of the root's Dispose does not keep the later steps from running.
class ThrowingAudio final : public Audio::IAudioManager
{
public:
    // The returned default Guid identifies no playing sound, which is enough because this fake
    // keeps no sounds and ignores the ids passed to its other methods.
    Engine::Guid PlayMusic(std::shared_ptr<Engine::AudioClip>, bool, float) override { return {}; }
    void PlaySfx(std::shared_ptr<Engine::AudioClip>, float, bool) override {}
    Engine::Guid PlayLoopedSfx(std::shared_ptr<Engine::AudioClip>, float) override { return {}; }
    void StopLoopingSound(const Engine::Guid&, float) override {}
    void KillLoopingSounds() override {}
    void FadeAudioTo(const Engine::Guid&, float, float) override {}
    Engine::Guid GetCurrentMusicId() override { return {}; }
    void ResumeSound(const Engine::Guid&) override {}
    void PauseSound(const Engine::Guid&) override {}
    void SetMusicEnabled(bool) override {}
    void SetSfxEnabled(bool) override {}
    void Dispose() override { throw std::runtime_error("audio would not stop"); }
};

/// Records what the root asks of its popup manager.
class FakePopupManager : public Agents::PopupManager::IPopupManagerControl
{
public:
    // One line per request, in call order: a verb, followed by the popup name or text where there
    // is one. Comparing the whole vector therefore checks both the order and the absence of extra
    // calls.
    std::vector<std::string> calls;
    void ShowPopup(const Agents::PopupManager::PopupArguments& a) override { calls.push_back("show " + a.PopupName); }
    // The line ends in " +" when there is a secondary button, so a popup with text "Title\nText",
    // primary "OK" and no secondary gives "debug Title\nText OK". The three callbacks are dropped,
    // so pressing a button cannot be simulated through them.
    void ShowDebugPopup(const std::string& message, const std::string& primary, const std::optional<std::string>& secondary,
                        std::function<void()>, std::function<void()>, std::function<void()>) override
    {
        calls.push_back("debug " + message + " " + primary + (secondary ? " +" : ""));
    }
    // This answer is fixed and does not follow the recorded calls: it stays true after ClosePopup.
    // Tests can thus query the popup state after a close request and still get a known answer.
    bool HasActivePopup() override { return true; }
    // The debug-request test compares this text with the description it gets back, so the two
    // strings have to be changed together.
    std::string GetActivePopupDescription() override { return "SkuFailedPopup: try again"; }
    void ClosePopup() override { calls.push_back("close"); }
    void PrimaryAction() override { calls.push_back("primary"); }
    void SecondaryAction() override { calls.push_back("secondary"); }
    void ToggleClearQueue() override {}
    const Agents::PopupManager::PopupArgumentsAndData* CurrentPopUp() const override { return nullptr; }
    std::optional<Agents::PopupManager::PopupArgumentsAndData> GetFirstPopupArgumentsAndData() override { return {}; }
    std::optional<Agents::PopupManager::PopupData> GetPopupData(const std::string&) override { return {}; }
    PAC::IUIPresentationSortOrder* GetUIPresentationSortOrder() override { return nullptr; }
    std::shared_ptr<IUISortingManager> GetSortingManager() override { return nullptr; }
    void SetSafeZoneSettings(std::shared_ptr<DesignSystem::SafeZoneSettings>) override {}
    bool IsShowing() override { return true; }
    bool IsHidden() override { return false; }
    void Dispose() override {}
    void Notify(const PAC::EventArgumentPtr&) override {}
    PAC::DebugResponsePtr HandleDebugRequest(PAC::DebugRequest&) override { return nullptr; }
};

/// Answers each popup with the choice it was given.
class ChoosingPopupProvider final : public Providers::IDeviceSupportPopupProvider
{
public:
    // Read when a popup is asked for, not when the provider is installed, so it has to be set
    // before the device check runs.
    bool exit = false;
    std::vector<std::string> shown;
    void Initialize(std::shared_ptr<Providers::IDebugPopupPresenter>) override {}
    Engine::Task<Providers::DSPopupResult> ShowDeviceBarelySupportedPopup() override { return Answer("barely"); }
    Engine::Task<Providers::DSPopupResult> ShowDeviceUnsupportedPopup() override { return Answer("unsupported"); }

private:
    // Notes the popup's name before answering, and completes without waiting for anything. The
    // calls come from the two popup methods with string literals, so the pointer stays valid even
    // if the coroutine's frame is kept.
    Engine::Task<Providers::DSPopupResult> Answer(const char* popup)
    {
        shown.push_back(popup);
        Providers::DSPopupResult result;
        // The user's choice is carried by the event alone: an exit event means leave, and an empty
        // userEvent means go on. The device-check table relies on this, as its rows with exit
        // false expect the check to answer true.
        if (exit)
            result.userEvent = std::make_shared<Providers::DSPopupUserEventExit>();
        co_return result;
    }
};

// Declared ahead because the factory below needs it, while the class it creates derives from
// FakePopupManager and is defined much further down. Both places lie in the unnamed namespace of
// the same translation unit, so they name the same function.
std::unique_ptr<Agents::PopupManager::IPopupManagerControl> MakePresentingPopupManager();

/// Answers the popup manager's create request with a fake one and records every request.
class RecordingAgentFactory final : public PAC::IAgentFactory
{
public:
    // Full type names in the order the requests arrived, including those this factory leaves
    // unanswered.
    std::vector<std::string> requests;
    // Stays empty until a popup manager is requested together with options. A test can therefore
    // tell "no such request came" from "the request carried an empty culture".
    std::optional<std::string> popupCulture;
    // Looked at while the request is being answered, which happens during the root's second
    // construction phase. Setting it after CompleteConstruction has no effect on that root.
    bool makePresentingPopupManager = false;
    // The two casts are steps, not alternatives. A request with options passes both: the first
    // reads the culture, the second hands over the control. This works because the type with
    // options can also be cast to the one-parameter request type.
    void Create(PAC::CreateControlEventArgument<>& request) override
    {
        // Recorded before either cast, so the loading-screen request, which gets no control from
        // here, still shows up in the list.
        requests.push_back(PAC::FullTypeNameOf(request));
        if (auto* withOptions = dynamic_cast<PAC::CreateControlEventArgument<
                Agents::PopupManager::IPopupManagerControl, Agents::PopupManager::CreatePopupManagerOptions>*>(&request))
        {
            popupCulture = withOptions->Options.Culture;
        }
        if (auto* popups = dynamic_cast<PAC::CreateControlEventArgument<Agents::PopupManager::IPopupManagerControl>*>(
                &request))
        {
            // OnComplete takes ownership of the new popup manager. The presenting variant also
            // implements IDebugPopupPresenter, which the test of the device-support provider
            // needs; the plain fake does not.
            if (makePresentingPopupManager)
                popups->OnComplete(MakePresentingPopupManager());
            else
                popups->OnComplete(std::make_unique<FakePopupManager>());
        }
    }
};

/// A concrete experience that overrides every construction hook and records the order.
class HookedExperience final : public BaseZorvExperience
{
public:
    using BaseZorvExperience::BaseZorvExperience;
    using BaseZorvExperience::AgentFactory;
    // Each hook appends its name at its start, apart from OnConstruct, which adds its line after
    // the base has finished. The vector thus shows the order in which the base calls the hooks.
    std::vector<std::string> order;
    // These members get their values after the base constructor has returned. The hooks below read
    // them, and a virtual call from the base constructor would not reach this class anyway, so the
    // hooks can work only in the separate second phase.
    std::shared_ptr<ITrackingService> tracking = std::make_shared<ZORVPlatform::NoTrackingService>();
    std::shared_ptr<RecordingAgentFactory> agents = std::make_shared<RecordingAgentFactory>();
    // A plain pointer for comparing identities. The handler itself belongs to the root once
    // GenerateExceptionHandler has returned it.
    BaseExceptionHandler* handler = nullptr;

protected:
    // Calls the base before adding its own line. The base's construction work runs inside that
    // call, so "own work" comes last and derived code placed here finds services and agents
    // already set up.
    void OnConstruct() override
    {
        BaseZorvExperience::OnConstruct();
        order.push_back("own work");
    }
    // Does not call the base, so this root records the step without setting up any tweening.
    // SetupAccessibility is cut short in the same way.
    void InitTweenEngine(const ZorvTweenSettings&) override { order.push_back("tweens"); }
    // The address is noted before ownership moves to the caller, because the unique_ptr gives it
    // up on return. The test then checks that the root kept this very object.
    std::unique_ptr<BaseExceptionHandler> GenerateExceptionHandler() override
    {
        order.push_back("exception handler");
        auto made = std::make_unique<BaseExceptionHandler>(nullptr, nullptr);
        handler = made.get();
        return made;
    }
    std::shared_ptr<ITrackingService> CreateTrackingService() override
    {
        order.push_back("tracking");
        return tracking;
    }
    std::shared_ptr<PAC::IAgentFactory> GenerateAgentFactory() override
    {
        order.push_back("agent factory");
        return agents;
    }
    void SetupAccessibility() override { order.push_back("accessibility"); }
    // Adds its line first and then lets the base do the work: it is the base that sends the
    // creation requests which the recording factory collects.
    void GenerateAgents() override
    {
        order.push_back("agents");
        BaseZorvExperience::GenerateAgents();
    }
    Engine::Task<void> DoStartExperience() override { co_return; }
};

class BaseZorvExperienceTest : public ZorvTesting::PlatformFixture
{
protected:
    // The base fixture has to be set up before the host scene can be loaded into it. The recording
    // address handler is put into the shared settings here, and a test that wants another provider
    // replaces it before calling Make.
    void SetUp() override
    {
        PlatformFixture::SetUp();
        LoadHostScene();
        settings->UrlHandlingProvider = urls;
    }
    void TearDown() override
    {
        // The root goes first, while the makers, the screen and the engine underneath it are still
        // in place. Tests that hold their root in a local variable have already destroyed it by
        // now.
        experience.reset();
        // One frame starts the canvases' components, so none waits to be started when the next
        // test's scene load destroys them.
        Engine::PlayerLoop::Instance().RunFrames(1, 0.016f);
        // The makers are static and would be used by roots of later tests. Clearing them here
        // covers a test that stopped early at a failed ASSERT as well.
        BaseZorvExperience::SetAudioManagerMaker(nullptr);
        BaseZorvExperience::SetNaturalCanvasScalerMaker(nullptr);
        Engine::Screen::Reset();
        Engine::Debug::SetConsoleOutput(true);
        PlatformFixture::TearDown();
    }
    // The fixture owns the root and the caller gets a reference to it. The new root is built
    // before the assignment destroys the previous one, so a second call leaves references from the
    // first dangling; tests that loop over cases take a new reference in each round.
    TestExperience& Make()
    {
        LoadArgs args;
        args.SkuId = "70001";
        experience = MakeExperience<TestExperience>(args, LoadManager(), nullptr, settings, nullptr, nullptr);
        return *experience;
    }
    // Makes a new manager on each call, with launch arguments of its own. It carries the same
    // product number as Make, but not the other launch values of a test: a root launched with
    // "da-dk" gets a manager whose arguments name no locale.
    std::shared_ptr<ZORVPlatform::BiLoadManager> LoadManager()
    {
        LoadArgs args;
        args.SkuId = "70001";
        return std::make_shared<ZORVPlatform::BiLoadManager>(BiLoadManagerOptions(args, *settings), nullptr);
    }

    // Shared with each root the fixture makes and with the load manager's options. Values are set
    // here before a root is made, so a test must change a provider or the exit delay ahead of its
    // Make call.
    std::shared_ptr<ExperienceAppSettings> settings = std::make_shared<ExperienceAppSettings>();
    std::shared_ptr<RecordingUrlHandler> urls = std::make_shared<RecordingUrlHandler>();
    std::unique_ptr<TestExperience> experience;
};

}  // namespace

TEST_F(BaseZorvExperienceTest, TheSecondPhaseRunsTheDerivedExperiencesHooks)
{
    LoadArgs launch;
    launch.Locale = "da-dk";
    // Constructed directly instead of through MakeExperience, which would also complete the
    // construction. This leaves a gap in which the half-built state can be examined.
    auto root = std::make_unique<HookedExperience>(launch, LoadManager(), nullptr, settings, nullptr, nullptr);
    EXPECT_TRUE(root->order.empty()) << "the constructor only stores";
    EXPECT_THROW(root->StartExperience(), std::logic_error) << "a root without its second phase does not start";

    root->CompleteConstruction();
    root->CompleteConstruction();  // runs once
    // The whole vector is compared after two calls of CompleteConstruction, so a second pass
    // through the hooks would show up as seven more entries.
    EXPECT_EQ(root->order, (std::vector<std::string>{"tweens", "exception handler", "tracking", "agent factory",
                                                      "accessibility", "agents", "own work"}));
    EXPECT_EQ(root->ExceptionHandler.get(), root->handler);
    EXPECT_EQ(&root->TrackingService(), root->tracking.get());
    EXPECT_EQ(&root->AgentFactory(), root->agents.get());
    // The names carry the number of type parameters after the backquote: the popup manager's
    // request has two, the control and its options, and the loading screen's request has one. The
    // comparison fixes both their order and that there are just these two.
    EXPECT_EQ(root->agents->requests,
              (std::vector<std::string>{
                  "ZORVPlatform.PAC.CreateControlEventArgument`2[ZORVPlatform.Agents.PopupManager.IPopupManagerControl,ZORVPlatform.Agents.PopupManager.CreatePopupManagerOptions]",
                  "ZORVPlatform.PAC.CreateControlEventArgument`1[ZORVPlatform.Experience.ILoadingScreenControl]"}))
        << "the agents go to the derived factory, the popup manager first";
    EXPECT_EQ(root->agents->popupCulture, std::optional<std::string>("da-dk")) << "the launch locale";
    ASSERT_NE(root->PopupManager, nullptr);
    // The exception handler is made before the agents, as the order above shows, so it cannot
    // receive the popup manager when it is created. The root has to hand it over afterwards.
    EXPECT_EQ(root->ExceptionHandler->PopUpManagerControl, root->PopupManager);
    root->StartExperience();
    root->Dispose();
}

// The locale is selected at construction from the launch, also when the launch names none: the
// process-wide tables then select English, not nothing and not the previous experience's locale.
TEST_F(BaseZorvExperienceTest, TheLaunchLocaleIsSelectedAndALaunchWithoutOneGetsEnglish)
{
    auto& tables = Localization::LocalizationTables::Instance();
    // Just two locales are on offer, so a launch locale has to be narrowed to one of them: "de-AT"
    // has no entry of its own and ends at "de".
    tables.SetAvailableLocales({{"de"}, {"en"}});
    struct Case
    {
        std::optional<std::string> locale;
        const char* selected;
    };
    // The order of the rows matters. Each launch without a usable locale follows a German one, so
    // a selection left over in the process-wide tables would show up as "de" where "en" is
    // expected. A missing locale and an empty one are separate cases.
    const Case cases[] = {{"de-AT", "de"}, {std::nullopt, "en"}, {"de", "de"}, {std::string(), "en"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.locale.value_or("(none)"));
        LoadArgs launch;
        launch.SkuId = "70001";
        launch.Locale = c.locale;
        auto root =
            MakeExperience<TestExperience>(launch, LoadManager(), nullptr, settings, nullptr, nullptr);
        EXPECT_EQ(root->LocalizationService->GetCurrentLocaleCode(), c.selected);
        root->Dispose();
    }
    // The tables outlive the test, so the restricted list of locales has to be taken back. The
    // checks above are EXPECTs, which do not return early, so this line is reached even when one
    // of them fails.
    tables.Reset();
}

TEST_F(BaseZorvExperienceTest, TrackingEventsReachTheRelaysWithTheProductNumber)
{
    auto& root = Make();
    std::vector<std::string> events;
    std::vector<std::string> states;
    // Joins the identifier and the tracking data into one line, so that one search can find the
    // product number wherever the event puts it in its data.
    root.Relays().TrackEvent.Add([&](const TrackingEvent& e) {
        events.push_back(e.Event->Identifier() + " " + Engine::WriteJson(e.Event->TrackingData()));
        EXPECT_FALSE(e.TrackingContexts().empty()) << "the device context rides along";
    });
    root.Relays().TrackStateAction.Add([&](const std::string& id) { states.push_back(id); });

    // The custom event comes first and the state event second, yet each list ends up with one
    // entry. Were the custom event also handled as a state, `states` would hold two.
    auto custom = std::make_shared<Tracking::TrackingCustomEventArgument>("step_changed");
    root.Notify(custom);
    root.Notify(std::make_shared<Tracking::TrackingStateEventArgument>("opened"));
    // An ASSERT rather than an EXPECT, because the next line indexes the first element and must
    // not run on an empty vector.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("70001"), std::string::npos) << events[0];
    EXPECT_EQ(states, (std::vector<std::string>{"opened"})) << "a custom event never takes the state row";
}

TEST_F(BaseZorvExperienceTest, AddressesGoToTheUrlProvider)
{
    auto& root = Make();
    bool opened = false;
    root.Notify(std::make_shared<OpenUrlEventArgument>("https://example.invalid/a", false, [&](bool b) { opened = b; }));
    EXPECT_EQ(urls->urls, (std::vector<std::string>{"https://example.invalid/a"}));
    // True without a frame in between: the handler answered within Notify, and the root passed
    // that answer straight back to the argument's callback.
    EXPECT_TRUE(opened);
    root.Notify(nullptr);  // ignored
}

namespace
{
/// Keeps the requests' callbacks, as a host that answers later does.
class AnsweringLaterProviders final : public Providers::IUrlHandlingProvider,
                                      public Providers::ISaveToPhotoLibraryProvider
{
public:
    // Callbacks of addresses and photos share one list in the order they were asked for, so two
    // requests give two entries whichever interface they came through.
    std::vector<std::function<void(bool)>> callbacks;
    void OpenUrl(const std::string&, bool, std::function<void(bool)> opened) override
    {
        callbacks.push_back(std::move(opened));
    }
    void SavePhotoToLibrary(const std::string&, std::function<void(bool)> saved) override
    {
        callbacks.push_back(std::move(saved));
    }
    void AnswerAll(bool answer)
    {
        // The list is swapped for an empty one before the calls begin. A callback that triggers a
        // new request then adds to the fresh list instead of changing the one being walked, and
        // each callback is answered once.
        for (auto& callback : std::exchange(callbacks, {}))
            callback(answer);
    }
};
}  // namespace

// The host may answer an address or a photo (behind the parental gate, say) after the user left
// the experience: the requesting agents are gone with the disposed root, so the answer reaches
// no one.
TEST_F(BaseZorvExperienceTest, AHostAnswerAfterDisposeReachesNoAgent)
{
    auto providers = std::make_shared<AnsweringLaterProviders>();
    settings->UrlHandlingProvider = providers;
    settings->SaveToPhotoLibraryProvider = providers;
    auto& root = Make();
    std::vector<std::string> answers;
    // Sends both kinds of request with callbacks that write into `answers`. The same lambda runs
    // before and after, so the two rounds differ only in whether the root was disposed before the
    // answer.
    const auto request = [&]
    {
        root.Notify(std::make_shared<OpenUrlEventArgument>("https://example.invalid/help", true,
                                                           [&](bool b)
                                                           { answers.push_back(b ? "url yes" : "url no"); }));
        root.Notify(std::make_shared<SavePhotoToLibraryEventArgument>(
            "shot.png", [&](bool b) { answers.push_back(b ? "photo yes" : "photo no"); }));
    };
    request();
    providers->AnswerAll(true);
    // This first round is the control: it shows that the wiring delivers answers, so an empty list
    // in the second round can be put down to Dispose.
    EXPECT_EQ(answers, (std::vector<std::string>{"url yes", "photo yes"}))
        << "a running root passes answers on";

    answers.clear();
    request();
    // Makes sure both requests really reached the host. Without this, the empty answer list at the
    // end could also mean that there was nothing to answer.
    ASSERT_EQ(providers->callbacks.size(), 2u);
    // Disposed but not destroyed: the fixture still holds the root object, so what is tested is
    // the effect of Dispose and not of a pointer that has expired.
    root.Dispose();
    providers->AnswerAll(false);
    EXPECT_TRUE(answers.empty()) << "answers after the root's Dispose are dropped";
}

namespace
{
/// Fails to pass the request on, as the host's handlers do while their bridge is not set up: the
/// host never got it and will never answer it.
class RefusingProviders final : public Providers::IUrlHandlingProvider,
                                public Providers::ISaveToPhotoLibraryProvider
{
public:
    // Chooses between two failures of OpenUrl: throwing before the callback was called, or after.
    // In the second case the root must not add its own "no" to the answer already given.
    bool answerFirst = false;
    void OpenUrl(const std::string&, bool, std::function<void(bool)> opened) override
    {
        if (answerFirst && opened)
            opened(true);
        throw std::runtime_error("no bridge for the address");
    }
    void SavePhotoToLibrary(const std::string&, std::function<void(bool)>) override
    {
        throw std::runtime_error("no bridge for the photo");
    }
};
}  // namespace

// An agent behind the parental gate waits for the answer to close the gate again: a request the
// host never got is answered "not opened" (and "not saved" for a photo) and logged, instead of the
// failure breaking off the agent's own event handling and leaving it waiting for good.
TEST_F(BaseZorvExperienceTest, ARequestTheHostProviderCannotTakeIsAnsweredNo)
{
    auto providers = std::make_shared<RefusingProviders>();
    settings->UrlHandlingProvider = providers;
    settings->SaveToPhotoLibraryProvider = providers;
    auto& root = Make();
    // Created after the root, so that error messages from building the root would not be counted
    // among the two expected below.
    ZorvTesting::EngineLogCapture log;
    std::vector<std::string> answers;
    EXPECT_NO_THROW(root.Notify(std::make_shared<OpenUrlEventArgument>(
        "https://example.invalid/help", true, [&](bool b) { answers.push_back(b ? "url yes" : "url no"); })));
    EXPECT_NO_THROW(root.Notify(std::make_shared<SavePhotoToLibraryEventArgument>(
        "shot.png", [&](bool b) { answers.push_back(b ? "photo yes" : "photo no"); })));
    // Both answers are there without a frame being run: the root catches the exception inside
    // Notify and calls the requester's callback with false at once.
    EXPECT_EQ(answers, (std::vector<std::string>{"url no", "photo no"}));
    const auto errors = log.Messages(Engine::LogType::Error);
    // One error for each refused request, and an ASSERT because both entries are indexed next. The
    // texts searched for are those of the thrown exceptions, so the log must carry the cause and
    // not just a general message.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("no bridge for the address"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("no bridge for the photo"), std::string::npos) << errors[1];

    // Without a callback the failure is only logged; a provider that answered before it failed
    // is not answered a second time.
    EXPECT_NO_THROW(
        root.Notify(std::make_shared<OpenUrlEventArgument>("https://example.invalid/b", false, nullptr)));
    providers->answerFirst = true;
    answers.clear();
    root.Notify(std::make_shared<OpenUrlEventArgument>(
        "https://example.invalid/c", false, [&](bool b) { answers.push_back(b ? "url yes" : "url no"); }));
    // A single "url yes": the provider answered with true and then threw. A second entry, "url
    // no", would mean that the root did not remember that an answer had already been passed on.
    EXPECT_EQ(answers, (std::vector<std::string>{"url yes"}));
}

TEST_F(BaseZorvExperienceTest, TheFrameRateTargetFollowsTheDisplay)
{
    // The target is the display rate, held to at most 60, divided by the chosen share. A 120 Hz
    // display gives 60, 30 and 20 for full, half and third (not 40 for a third), while 50 Hz at
    // half gives 25. A rate of 0, as when the display reports none, counts as 60.
    const struct
    {
        float display;
        ScreenRefreshRate rate;
        int target;
    } cases[] = {{120, ScreenRefreshRate::Full, 60}, {120, ScreenRefreshRate::Half, 30},
                 {120, ScreenRefreshRate::Third, 20}, {50, ScreenRefreshRate::Half, 25},
                 {0, ScreenRefreshRate::Full, 60}};
    auto& root = Make();
    // A new root starts at half rate. The check stands before the loop because the loop changes
    // the rate.
    EXPECT_EQ(root.RefreshRate(), ScreenRefreshRate::Half);
    for (const auto& c : cases)
    {
        // Takes a copy of the current display and changes one value, so the remaining properties
        // of the screen stay as they were.
        auto display = Engine::Screen::display();
        display.refreshRate = c.display;
        Engine::Screen::SetDisplay(display);
        // Set to a value other than 0 in each round. The check for 0 below then shows that
        // SetRefreshRate turned vertical sync off, not that it happened to be off.
        Engine::Application::SetVSyncCount(2);
        root.SetRefreshRate(c.rate);
        EXPECT_EQ(Engine::Application::targetFrameRate(), c.target) << c.display;
        EXPECT_EQ(Engine::Application::vSyncCount(), 0);
    }
}

TEST_F(BaseZorvExperienceTest, TheExitDelayIsClampedToTenSeconds)
{
    // Delays are in milliseconds and each frame lasts 100 ms. A delay of -5000 is raised to 0 and
    // needs no frame, 300 needs three, and 60000 is cut to 10000, which is a hundred frames.
    const struct
    {
        int delay;
        int framesToFinish;  // of 100 ms
    } cases[] = {{-5000, 0}, {300, 3}, {60000, 100}};
    for (const auto& c : cases)
    {
        // Set before the root is made, as the other settings are, so each case gets a root of its
        // own that has seen its delay from the start.
        settings->DelayOnExitingExperience = c.delay;
        auto& root = Make();
        std::vector<ProgressIndicatorType> shown;
        root.Relays().ShowLoadingScreenEvent.Add([&](bool, ProgressIndicatorType t) { shown.push_back(t); });
        auto task = root.OnExperienceExitBegin();
        // The loading screen is asked for within the call, before any frame has run, so the user
        // sees it for the whole length of the delay.
        EXPECT_EQ(shown, (std::vector<ProgressIndicatorType>{ProgressIndicatorType::Bar}));
        if (c.framesToFinish > 0)
        {
            // One frame short of the delay: with 300 ms, two frames bring 200 ms and the task must
            // still be waiting. Two more frames follow, one to reach the delay and one spare, so
            // that rounding in the sum of 0.1 s steps does not decide the outcome.
            Engine::PlayerLoop::Instance().RunFrames(c.framesToFinish - 1, 0.1f);
            EXPECT_FALSE(task.IsCompleted()) << c.delay;
            Engine::PlayerLoop::Instance().RunFrames(2, 0.1f);
        }
        EXPECT_TRUE(task.IsCompletedSuccessfully()) << c.delay;
    }
}

TEST_F(BaseZorvExperienceTest, CancelLoadingAndTheExitDebugRequestGoThroughNotify)
{
    auto& root = Make();
    // Leads to the "back" entry below: cancelling is expressed as the same argument that the
    // loading screen's back button sends, so both take one path.
    root.CancelLoading();
    DebugRequestExitExperience exit;
    EXPECT_TRUE(root.HandleDebugRequest(exit));
    // The order follows the calls: "back" from CancelLoading, then "exit" from the debug request.
    // It also shows that the debug request does not leave the root directly but sends an argument
    // through Notify.
    EXPECT_EQ(root.notified, (std::vector<std::string>{"back", "exit"}));
    DebugRequestHasActivePopup popup;
    EXPECT_FALSE(root.HandleDebugRequest(popup)) << "no popup manager, no child: no answer";

    int exits = 0;
    root.Relays().RequestExperienceExitEvent.Add([&] { ++exits; });
    // This is the step that raises the exit relay. The handler was added just before it, so the
    // count of 1 belongs to this call and not to the exit argument sent earlier.
    root.RequestExperienceExit();
    EXPECT_EQ(exits, 1);
    root.StartExperience();
    EXPECT_EQ(root.starts, 1);
}

TEST_F(BaseZorvExperienceTest, DisposeRunsEveryStepOnceAndUnhooksWhatOutlivesTheRoot)
{
    // Has to come before Make, because the root gets its audio manager while it is being built.
    // TearDown takes the maker away again.
    BaseZorvExperience::SetAudioManagerMaker([] { return std::make_shared<ThrowingAudio>(); });
    auto& root = Make();
    // A copy of the shared pointer keeps the controller alive after the root has been disposed, so
    // that it can be told to save once more and show whether the root still listens.
    auto controller = root.PlatformAppSettingsController;
    int settingsRelayed = 0;
    std::vector<std::string> states;
    root.Relays().UserSettingsUpdated.Add([&](const DataStorage::PlatformUserSettings&) { ++settingsRelayed; });
    root.Relays().TrackStateAction.Add([&](const std::string& id) { states.push_back(id); });
    auto* settingsController = dynamic_cast<DataStorage::PlatformAppSettingsController*>(controller.get());
    ASSERT_TRUE(settingsController);
    settingsController->Save();
    AccessibilityFacade::NotifyInteractionTriggered();
    // The counts before Dispose prove that both subscriptions were live. Only then do unchanged
    // counts afterwards mean that they have been removed.
    EXPECT_EQ(settingsRelayed, 1);
    EXPECT_EQ(states, (std::vector<std::string>{"zorv-accessibility-interaction"})) << "the factory's name";

    // Moves the rate away from full first. Finding full after Dispose then shows that the reset
    // ran, even though the audio manager had thrown on the way.
    root.SetRefreshRate(ScreenRefreshRate::Third);
    root.Dispose();
    EXPECT_TRUE(root.IsDisposed());
    EXPECT_EQ(root.RefreshRate(), ScreenRefreshRate::Full) << "the step after the failing audio still ran";
    EXPECT_TRUE(root.HighRefreshRateManager->IsDisposed());
    EXPECT_FALSE(root.CancellationTokenSource);
    settingsController->Save();
    AccessibilityFacade::NotifyInteractionTriggered();
    // Saving and the accessibility event are repeated after Dispose and must add nothing. Both
    // sources live on without the root, so a handler left attached would call into a root that is
    // gone.
    EXPECT_EQ(settingsRelayed, 1) << "the settings controller outlives the root";
    EXPECT_EQ(states.size(), 1u) << "the accessibility event is static";
    root.Dispose();  // nothing more
}

TEST_F(BaseZorvExperienceTest, TheAssetProcessorIsMadeWithTheRootAndDisposedWithIt)
{
    // Installed before the root is made, because the root asks the runtime for its asset processor
    // during construction and keeps that one for good.
    auto runtime = std::make_shared<NoExperienceRuntime>();
    ExperienceRuntime::Set(runtime);
    // The counters are held separately from the runtime, so they can still be read after the
    // runtime has been uninstalled and the root destroyed.
    const auto calls = runtime->AssetProcessors;
    auto& root = Make();
    EXPECT_EQ(calls->created, 1) << "made while the root is built, before anything loads";
    EXPECT_EQ(calls->processings, 0);
    // The runtime installed later does not change the root's processor.
    ExperienceRuntime::Set(nullptr);
    // The device check is also the step that runs the asset processor. Calling it after the
    // runtime was removed shows that the root uses the processor it already holds: the processing
    // is counted on the first runtime's counters.
    auto answer = root.CheckDeviceSupportAndShowPopup();
    Engine::PlayerLoop::Instance().RunFrames(1, 0.016f);
    ASSERT_TRUE(answer.IsCompletedSuccessfully());
    EXPECT_EQ(calls->processings, 1);
    EXPECT_EQ(calls->disposals, 0);
    root.Dispose();
    EXPECT_EQ(calls->disposals, 1);
    root.Dispose();
    // Runs the destructor on a root that was disposed twice before. The disposal count staying at
    // 1 covers all three ways of ending it.
    experience.reset();
    EXPECT_EQ(calls->disposals, 1) << "disposed once";
    EXPECT_EQ(calls->created, 1);
}

TEST_F(BaseZorvExperienceTest, ALoadFailureReachesTheHostRelayAndRunsTheFailureAction)
{
    auto& root = Make();
    std::vector<std::string> popups;
    // The handler keeps just the third value, the popup name. It is the name the exception was
    // created with, so the host learns which popup belongs to the failure.
    root.Relays().RaiseLoadingErrorEvent.Add(
        [&](const std::string&, const std::string&, const std::string& popup) { popups.push_back(popup); });
    int failed = 0;
    // The failure travels as an exception_ptr, which keeps the concrete exception type, so the
    // handler can tell a PlatformLoadingException from other failures. The lambda stands for what
    // the caller wants done after a failed load.
    auto task = root.HandleLoadFailException(
        std::make_exception_ptr(PlatformLoadingException("SkuDoesNotExistPopup")), [&] { ++failed; });
    Engine::PlayerLoop::Instance().RunFrames(3, 0.016f);
    EXPECT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(popups, (std::vector<std::string>{"SkuDoesNotExistPopup"}));
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(root.CancellationTokenSource) << "the loading's source is let go";
}

namespace
{
/// A download whose data could not be read.
class FailedDownload final : public VEXO::ModelSDK::Entity
{
public:
    // The failed status is set from the start, so the entity counts as a finished failure without
    // having been processed. Its Process is empty and would not change it.
    FailedDownload() { EntityStatus = VEXO::ModelSDK::EntityStatus::FailedData; }
    float Progress() override { return 0; }
    Engine::Routine Process(VEXO::ModelSDK::EntityResultHandler) override { return {}; }
    void UnloadResources() override {}
    std::string TypeName() const override { return "Tests.FailedDownload"; }
};
}  // namespace

TEST_F(BaseZorvExperienceTest, ALoadFailureStillBeingJudgedWhenTheExitBeginsShowsNothing)
{
    auto& root = Make();
    FakePopupManager popups;
    // Set by hand as a plain pointer to a local object. It has to be cleared at the end, because
    // the local is destroyed when the test body returns, while the fixture's root lives on until
    // TearDown.
    root.ExceptionHandler->PopUpManagerControl = &popups;
    // The connectivity probe answers only after the exit began.
    Engine::CompletionSource<bool> probe;
    // The probe's task stays open until the test sets a result, which holds the judging of the
    // failure at this point. That makes the overlap with the exit repeatable instead of a matter
    // of timing.
    root.ExceptionHandler->SetConnectivityProbe([probe] { return probe.Task(); });
    std::vector<std::string> reported;
    root.Relays().RaiseLoadingErrorEvent.Add(
        [&](const std::string&, const std::string&, const std::string& popup) { reported.push_back(popup); });
    int failed = 0;
    // A download with failed data is the kind of failure whose handling waits for the connectivity
    // answer. A PlatformLoadingException, as in the test before, needs no probe to be installed.
    auto handling = root.HandleLoadFailException(
        std::make_exception_ptr(
            VEXO::ModelSDK::RequestOperatorException({std::make_shared<FailedDownload>()})),
        [&] { ++failed; });
    // The order is the point here: the exit begins while the handling is still waiting, and the
    // probe answers afterwards. From then on the late verdict may show no popup, raise no relay
    // and run no failure action.
    auto exit = root.OnExperienceExitBegin();
    probe.TrySetResult(true);
    Engine::PlayerLoop::Instance().RunFrames(3, 0.016f);
    EXPECT_TRUE(exit.IsCompletedSuccessfully());
    // Checks for completion without asking for success. What counts is that the handling does not
    // hang once the exit has begun, whichever way it ends.
    EXPECT_TRUE(handling.IsCompleted());
    EXPECT_TRUE(popups.calls.empty());
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(failed, 0);
    root.ExceptionHandler->PopUpManagerControl = nullptr;
}

TEST_F(BaseZorvExperienceTest, PopupEventsAndPopupDebugRequestsGoToThePopupManager)
{
    auto& root = Make();
    FakePopupManager popups;
    // The root keeps a plain pointer and does not own this manager. It is set back to null in the
    // last line, before the local goes out of scope and TearDown destroys the root.
    root.PopupManager = &popups;
    Agents::PopupManager::PopupArguments arguments;
    arguments.PopupName = "UpdateAppPopup";
    root.Notify(std::make_shared<PopupEventArgument>(arguments));
    // Given just a text, the argument brings "OK" as its primary button and no secondary one,
    // which is why the recorded line ends in "OK" without " +".
    root.Notify(std::make_shared<DebugPopupEventArgument>("Title\nText"));
    DebugRequestClosePopup close;
    DebugRequestPrimaryPopupAction primary;
    DebugRequestSecondaryPopupAction secondary;
    // The three requests are passed through their common base, as a caller outside would send
    // them, so the root has to find the action from the concrete type.
    for (PAC::DebugRequest* request : std::initializer_list<PAC::DebugRequest*>{&close, &primary, &secondary})
    {
        EXPECT_TRUE(root.HandleDebugRequest(*request));
    }
    EXPECT_EQ(popups.calls, (std::vector<std::string>{"show UpdateAppPopup", "debug Title\nText OK", "close", "primary",
                                                      "secondary"}));
    DebugRequestHasActivePopup has;
    // The general response pointer has to be cast to the typed one to get at the value. The ASSERT
    // after it guards the access, because the cast yields null for another response type.
    auto active = std::dynamic_pointer_cast<PAC::DebugRequestResponse<bool>>(root.HandleDebugRequest(has));
    ASSERT_TRUE(active);
    EXPECT_TRUE(active->Result);
    DebugRequestActivePopupDescription describe;
    auto description = std::dynamic_pointer_cast<DebugActivePopupDescriptionResponse>(root.HandleDebugRequest(describe));
    ASSERT_TRUE(description);
    EXPECT_EQ(description->PopupDescription(), "SkuFailedPopup: try again");

    root.Notify(std::make_shared<SetScreenRefreshEventArgument>(ScreenRefreshRate::Third));
    EXPECT_EQ(root.RefreshRate(), ScreenRefreshRate::Third);
    root.PopupManager = nullptr;
}

TEST_F(BaseZorvExperienceTest, TheDeviceCheckAsksTheHostOnlyForWeakDevices)
{
    // Without a weak rating no popup is shown, and the provider's exit choice in the first row
    // goes unused. A device rated both unsupported and barely supported gets one popup, the
    // unsupported one. Where a popup is shown, the check's answer is the opposite of the exit
    // choice.
    const struct
    {
        bool unsupported, barely, exit;
        const char* popup;
        bool goOn;
    } cases[] = {{false, false, true, nullptr, true},
                 {true, false, true, "unsupported", false},
                 {true, true, false, "unsupported", true},
                 {false, true, true, "barely", false},
                 {false, true, false, "barely", true}};
    for (const auto& c : cases)
    {
        // A new runtime and a new provider for each row start their records at zero, so each check
        // can expect exactly one processing and at most one popup. Both are installed before Make.
        auto runtime = std::make_shared<NoExperienceRuntime>();
        runtime->Evaluation = {c.unsupported, c.barely};
        ExperienceRuntime::Set(runtime);
        auto provider = std::make_shared<ChoosingPopupProvider>();
        provider->exit = c.exit;
        settings->DeviceSupportPopupProvider = provider;
        auto& root = Make();
        auto answer = root.CheckDeviceSupportAndShowPopup();
        Engine::PlayerLoop::Instance().RunFrames(2, 0.016f);
        ASSERT_TRUE(answer.IsCompletedSuccessfully());
        EXPECT_EQ(answer.Result(), c.goOn);
        // A row without a popup name expects an empty list, so this also catches a popup shown to
        // a device that needs none.
        EXPECT_EQ(provider->shown, c.popup ? std::vector<std::string>{c.popup} : std::vector<std::string>{});
        EXPECT_EQ(runtime->AssetProcessors->processings, 1)
            << "the assets are processed even without a popup";
    }
    ExperienceRuntime::Set(nullptr);
}

namespace
{

/// A popup manager that also presents the device-support popups, as the popup-manager agent does.
class PresentingPopupManager final : public FakePopupManager, public Providers::IDebugPopupPresenter
{
public:
    // Both base classes declare this method, and this one override serves both. Whether the root
    // calls through the popup manager or the provider calls through the presenter, the popup ends
    // up in the same record.
    void ShowDebugPopup(const std::string& message, const std::string& primary,
                        const std::optional<std::string>& secondary, std::function<void()> onClose,
                        std::function<void()> onPrimary, std::function<void()> onSecondary) override
    {
        // The call is qualified to reach the fake's version. Without the class name it would be a
        // virtual call back to this same method and would not end.
        FakePopupManager::ShowDebugPopup(message, primary, secondary, std::move(onClose),
                                         std::move(onPrimary), std::move(onSecondary));
    }
};

std::unique_ptr<Agents::PopupManager::IPopupManagerControl> MakePresentingPopupManager()
{
    return std::make_unique<PresentingPopupManager>();
}

/// Keeps the presenter it was initialized with, as the default provider does.
class PresenterKeepingProvider final : public Providers::IDeviceSupportPopupProvider
{
public:
    // A shared pointer, so the provider could keep a presenter going after its root is gone. That
    // is the situation the test below watches for.
    std::shared_ptr<Providers::IDebugPopupPresenter> presenter;
    int initializations = 0;
    // Takes over what it is given, a null pointer included, and so drops the presenter it had.
    // Being initialized with null is thus a way for a provider like this one to be told to let go.
    void Initialize(std::shared_ptr<Providers::IDebugPopupPresenter> popupManager) override
    {
        ++initializations;
        presenter = std::move(popupManager);
    }
    Engine::Task<Providers::DSPopupResult> ShowDeviceBarelySupportedPopup() override { co_return {}; }
    Engine::Task<Providers::DSPopupResult> ShowDeviceUnsupportedPopup() override { co_return {}; }
};

}  // namespace

// The host's device-support provider lives in the launch settings and outlives the root: once the
// root is disposed it must not keep presenting through the root's popup manager, which goes with
// the root's agents.
TEST_F(BaseZorvExperienceTest, TheDeviceSupportProviderLetsGoOfThePopupManagerAtDispose)
{
    auto provider = std::make_shared<PresenterKeepingProvider>();
    settings->DeviceSupportPopupProvider = provider;
    // Constructed without its second phase so that the factory's flag can be set in between.
    // CompleteConstruction then requests the popup manager and hands it to the provider.
    auto root =
        std::make_unique<HookedExperience>(LoadArgs{}, LoadManager(), nullptr, settings, nullptr, nullptr);
    root->agents->makePresentingPopupManager = true;
    root->CompleteConstruction();
    ASSERT_NE(root->PopupManager, nullptr);
    ASSERT_TRUE(provider->presenter) << "the provider presents through the root's popup manager";
    // The provider holds the object under another interface than the root does. The cast goes
    // across to the popup manager interface, so that the two pointers can be compared as the same
    // object.
    EXPECT_EQ(dynamic_cast<Agents::PopupManager::IPopupManagerControl*>(provider->presenter.get()),
              root->PopupManager);

    root->Dispose();
    root.reset();
    // Gives work that was put off to a later frame the chance to run, so the check below looks at
    // the final state.
    Engine::PlayerLoop::Instance().RunFrames(2, 0.016f);
    EXPECT_FALSE(provider->presenter) << "a disposed root's popup manager is no presenter any more";
}

namespace
{

/// Everything the root's router may touch writes one line here.
using Log = std::vector<std::string>;

/// The fake popup manager, writing what it is asked to show into the shared log.
class LoggingPopupManager final : public FakePopupManager
{
public:
    // Keeps a reference to the log, as the other logging classes here do, so the log has to be
    // declared before the objects that write to it and outlive them.
    explicit LoggingPopupManager(Log& log) : _log(log) {}
    // Replaces the fake's version without calling it, so the inherited `calls` list gets no entry
    // for popups and the shared log is the single record.
    void ShowPopup(const Agents::PopupManager::PopupArguments& a) override { _log.push_back("popup " + a.PopupName); }
    void ShowDebugPopup(const std::string& message, const std::string& primary, const std::optional<std::string>& secondary,
                        std::function<void()>, std::function<void()>, std::function<void()>) override
    {
        _log.push_back("debug popup " + message + " " + primary + (secondary ? " +" : ""));
    }

private:
    Log& _log;
};

class LoggingAgentFactory final : public PAC::IAgentFactory
{
public:
    explicit LoggingAgentFactory(Log& log) : _log(log) {}
    // Popup managers are provided and loading-screen requests passed over, both without a line.
    // What is left to be logged is a creation request that came in through the router, such as the
    // one in the first route.
    void Create(PAC::CreateControlEventArgument<>& request) override
    {
        if (auto* popups = dynamic_cast<PAC::CreateControlEventArgument<Agents::PopupManager::IPopupManagerControl>*>(
                &request))
        {
            popups->OnComplete(std::make_unique<LoggingPopupManager>(_log));
            return;
        }
        if (!dynamic_cast<PAC::CreateControlEventArgument<ILoadingScreenControl>*>(&request))
            _log.push_back("create " + PAC::FullTypeNameOf(request));
    }

private:
    Log& _log;
};

// Turns each call into a short line, with counts in place of contents where a list is passed: one
// part and two steps give "panel exploded 1/2". The common prefix "panel " is what the test uses
// to leave these lines out when no panel is attached.
class LoggingDebugPanel final : public IDebugPanelControl
{
public:
    explicit LoggingDebugPanel(Log& log) : _log(log) {}
    void SetDiagnosticsValue(const std::string& name, const std::string& value) override
    {
        _log.push_back("panel diagnostics " + name + "=" + value);
    }
    void HandleTrackingEvent(const std::string& eventId, const Tracking::TrackingDataMap&) override
    {
        _log.push_back("panel tracking " + eventId);
    }
    void ValidateVisibilityRanges(const std::vector<VisibilityRange>& ranges) override
    {
        _log.push_back("panel ranges " + std::to_string(ranges.size()));
    }
    void ValidateExplodedParts(const std::vector<std::string>& parts, const std::vector<int>& steps) override
    {
        _log.push_back("panel exploded " + std::to_string(parts.size()) + "/" + std::to_string(steps.size()));
    }
    void ValidateBixArgument(const std::vector<int>& steps) override
    {
        _log.push_back("panel bix " + std::to_string(steps.size()));
    }
    void HandleStepChange(int currentStep) override { _log.push_back("panel step " + std::to_string(currentStep)); }
    void ShowImmediate(std::function<void()> onComplete) override
    {
        _log.push_back(std::string("panel show") + (onComplete ? " +callback" : ""));
    }

private:
    Log& _log;
};

// Leaves the callback uncalled, as the address provider below does. The routes pass no callback,
// and the test looks at where an argument goes, not at its answer.
class LoggingPhotoProvider final : public Providers::ISaveToPhotoLibraryProvider
{
public:
    explicit LoggingPhotoProvider(Log& log) : _log(log) {}
    void SavePhotoToLibrary(const std::string& path, std::function<void(bool)>) override { _log.push_back("photo " + path); }

private:
    Log& _log;
};

class LoggingUrlProvider final : public Providers::IUrlHandlingProvider
{
public:
    explicit LoggingUrlProvider(Log& log) : _log(log) {}
    void OpenUrl(const std::string& url, bool gate, std::function<void(bool)>) override
    {
        _log.push_back("url " + url + (gate ? " gated" : ""));
    }

private:
    Log& _log;
};

class RoutingExperience final : public BaseZorvExperience
{
public:
    // The base is constructed before `_log` is bound, so the reference must not be used by
    // anything the base constructor does. GenerateAgentFactory reads it, and it runs in the second
    // phase.
    RoutingExperience(Log& log, ZORVPlatform::LoadArgs args, std::shared_ptr<ZORVPlatform::BiLoadManager> load,
                      std::shared_ptr<ExperienceAppSettings> settings)
        : BaseZorvExperience(std::move(args), std::move(load), nullptr, std::move(settings), nullptr, nullptr), _log(log)
    {
    }

protected:
    std::shared_ptr<PAC::IAgentFactory> GenerateAgentFactory() override
    {
        return std::make_shared<LoggingAgentFactory>(_log);
    }
    Engine::Task<void> DoStartExperience() override { co_return; }

private:
    Log& _log;
};

struct Route
{
    const char* row;
    // A function instead of a ready argument, so each pass over the table sends a newly made one,
    // and nothing the router may have changed in an argument carries over to the next pass.
    std::function<PAC::EventArgumentPtr()> argument;
    /// Each line must contain its text, in order; no other line may appear.
    std::vector<std::string> expected;
};

}  // namespace

TEST_F(BaseZorvExperienceTest, TheRouterTakesTheFirstRowTheArgumentIsAndDropsTheRest)
{
    // Declared before the root so that it is destroyed after it: the root, its agents and its
    // providers hold references to it and could still write while they are being torn down.
    Log log;
    settings->SaveToPhotoLibraryProvider = std::make_shared<LoggingPhotoProvider>(log);
    settings->UrlHandlingProvider = std::make_shared<LoggingUrlProvider>(log);
    LoadArgs args;
    args.SkuId = "70001";
    auto root = MakeExperience<RoutingExperience>(log, args, LoadManager(), settings);
    root->Relays().TrackEvent.Add([&](const TrackingEvent& e) {
        log.push_back("track " + e.Event->Identifier() + " " + Engine::WriteJson(e.Event->TrackingData()));
    });
    root->Relays().TrackStateAction.Add([&](const std::string& id) { log.push_back("state " + id); });
    // Blur rows change state without calling a fake, so this turns the state into text. Size 12
    // with a camera gives "blur on 12 camera"; the size is cut to a whole number, which suits the
    // values used here.
    const auto blurState = [&] {
        return "blur " + std::string(root->BlurHandler->IsBlurEnabled() ? "on" : "off") + " " +
               std::to_string(static_cast<int>(root->BlurHandler->BlurSize())) +
               (root->BlurHandler->camera ? " camera" : "");
    };
    Engine::GameObject* camera = Engine::GameObject::Create("BlurCamera");
    const std::string eop = Tracking::TrackingEventConstants::CUSTOM_EOP_FULLSCREEN_TIMESPENT;

    int seenBefore = 0;  // the ruler's counter at the start of a pass
    // Builds the table anew for each pass. The two ruler rows contain the expected counter as
    // text, worked out from `seenBefore` at that moment, so a table built once would expect
    // outdated numbers in the second pass.
    const auto routesOfPass = [&] {
    return std::vector<Route>{
        {"1 create", [] { return std::make_shared<PAC::CreateControlEventArgument<PAC::IControl>>(); },
         {"create ZORVPlatform.PAC.CreateControlEventArgument`1[ZORVPlatform.PAC.IControl]"}},
        {"2 popup",
         [] {
             Agents::PopupManager::PopupArguments popup;
             popup.PopupName = "SkuFailedPopup";
             return std::make_shared<PopupEventArgument>(popup);
         },
         {"popup SkuFailedPopup"}},
        {"3 debug popup", [] { return std::make_shared<DebugPopupEventArgument>("hello"); }, {"debug popup hello OK"}},
        {"4 diagnostics", [] { return std::make_shared<DiagnosticsUpdatedEventArgument>("fps", "60"); },
         {"panel diagnostics fps=60"}},
        {"6 eop time", [] { return std::make_shared<EopFullscreenTrackingEvent>("99999", "main", "p1", "s3", 2.5f); },
         {"track " + eop + " ", "panel tracking " + eop}},
        {"7 input without response",
         [] { return std::make_shared<InputWithoutResponseEvent>("main", "p1", "s3", "step_view", 2, 3); },
         {"zorv-input_without_response"}},
        {"8 custom", [] { return std::make_shared<Tracking::TrackingCustomEventArgument>("step_changed"); },
         {"track step_changed", "panel tracking step_changed"}},
        {"8 settings toggled (a custom event)", [] { return Tracking::TrackingEventFactory::SettingToggled("music", true); },
         {"track ", "panel tracking "}},
        {"9 state", [] { return std::make_shared<Tracking::TrackingStateEventArgument>("opened"); }, {"state opened"}},
        {"10 ranges", [] { return std::make_shared<DebugValidateVisibilityRangesArgument>(std::vector<VisibilityRange>(2)); },
         {"panel ranges 2"}},
        {"11 exploded",
         [] { return std::make_shared<DebugValidateExplodedPartsArgument>(std::vector<std::string>{"a"}, std::vector<int>{1, 2}); },
         {"panel exploded 1/2"}},
        {"12 bix", [] { return std::make_shared<DebugValidateBixArgument>(std::vector<int>{4}); }, {"panel bix 1"}},
        {"13 step", [] { return std::make_shared<DebugStepChangedEventArgument>(7); }, {"panel step 7"}},
        {"14 panel", [] { return std::make_shared<EnableDebugPanelEventArgument>(); }, {"panel show"}},
        {"15 blur on", [] { return std::make_shared<EnableFinalBlurEventArgument>(true); }, {"blur on 0"}},
        {"16 blur size", [] { return std::make_shared<SetFinalBlurSizeEventArgument>(12.0f); }, {"blur on 12"}},
        {"17 blur camera", [&] { return std::make_shared<SetCameraForBlurEventArgument>(camera); }, {"blur on 12 camera"}},
        {"18 don't show", [] { return std::make_shared<DontShowAlignmentElementsActivatedEventArgument>(); },
         {"\"label\":\"DontShowAlignmentElementsActivated\""}},
        {"19 ruler seen", [] { return std::make_shared<ElementsRulerSeenWithoutDontShowActivationEventArgument>(); },
         {"\"dont_show_seen_counter\":" + std::to_string(seenBefore + 1)}},
        {"19 ruler seen again", [] { return std::make_shared<ElementsRulerSeenWithoutDontShowActivationEventArgument>(); },
         {"\"dont_show_seen_counter\":" + std::to_string(seenBefore + 2)}},
        {"20 url", [] { return std::make_shared<OpenUrlEventArgument>("https://example.invalid", true, nullptr); },
         {"url https://example.invalid gated"}},
        {"21 photo", [] { return std::make_shared<SavePhotoToLibraryEventArgument>("shot.png", nullptr); }, {"photo shot.png"}},
        {"- exit", [] { return std::make_shared<ExitExperienceEventArgument>(); }, {}},
        {"- empty", [] { return PAC::EventArgumentPtr(); }, {}},
    };
    };

    // The pass with the panel has to come first. The panel is local to the loop body, and the
    // second pass sets the root's pointer to null, so the root does not hold a destroyed panel
    // when it is disposed.
    for (const bool withPanel : {true, false})
    {
        LoggingDebugPanel panel(log);
        root->DebugPanelControl = withPanel ? &panel : nullptr;
        seenBefore = root->Container().Get<DataStorage::HelpFeaturesFakeDoorTracker>()->ShowsWithoutActivation;
        for (const auto& route : routesOfPass())
        {
            log.clear();
            const std::string blurBefore = blurState();
            root->Notify(route.argument());
            // Adds a line only when the blur differs from before the call. Rows that leave it
            // alone stay free of extra lines, and a row that changes it by accident fails on the
            // number of lines.
            if (blurState() != blurBefore)
                log.push_back(blurState());
            std::vector<std::string> expected;
            // The search from position 0 is a test for the prefix. Without a panel those lines are
            // no longer expected, while the rest of the row must stay: a custom event is still
            // tracked, and a panel-only row expects an empty log.
            for (const auto& line : route.expected)
                if (withPanel || line.rfind("panel ", 0) != 0)
                    expected.push_back(line);
            // The number of lines is compared first. It catches a row that is handled twice or by
            // two targets, and keeps the loop below from reading past the end of the log.
            ASSERT_EQ(log.size(), expected.size()) << route.row << (withPanel ? "" : " (no panel)") << ": "
                                                   << ::testing::PrintToString(log);
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_NE(log[i].find(expected[i]), std::string::npos) << route.row << ": " << log[i];
        }
        if (withPanel)
        {
            // Undo the blur rows so the second pass sees them change again.
            root->BlurHandler->EnableBlur(false);
            root->BlurHandler->SetBlurSize(0);
            root->BlurHandler->camera = nullptr;
        }
    }
    const auto tracker = root->Container().Get<DataStorage::HelpFeaturesFakeDoorTracker>();
    EXPECT_TRUE(tracker->HasDontShowBeenActivated);
    // Two ruler rows in each of two passes make 4. The second pass expects 3 and 4, so the counter
    // carries on from the first instead of starting again.
    EXPECT_EQ(tracker->ShowsWithoutActivation, 4) << "the counter lives as long as the experience";
    root->Dispose();
}

TEST_F(BaseZorvExperienceTest, TheEopTimeIsTrackedUnderTheLaunchsProductAndLogged)
{
    auto& root = Make();
    std::vector<std::string> events;
    root.Relays().TrackEvent.Add([&](const TrackingEvent& e) { events.push_back(Engine::WriteJson(e.Event->TrackingData())); });
    root.Notify(std::make_shared<EopFullscreenTrackingEvent>("99999", "main", "p1", "s3", 2.5f));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("70001"), std::string::npos) << events[0];
    // The argument was made with "99999" while the launch carries "70001". Looking for both shows
    // that the number was replaced and not merely added.
    EXPECT_EQ(events[0].find("99999"), std::string::npos) << "the argument's own product id is not used";

    using namespace VEXO::ModelSDK::Logging;
    auto memory = std::make_shared<MemoryTarget>("memory");
    LoggingConfiguration configuration;
    configuration.rules.push_back(LoggingRule{"*", LogLevel::Debug, {memory}});
    LogManager::SetConfiguration(configuration);
    // Dropping the logger after the configuration has changed makes the next use create one under
    // the new rules. It is dropped again after the events are read, so that no logger tied to the
    // memory target stays behind.
    VEXO::ModelSDK::VEXOLogger::ReleaseInstance();
    auto custom = std::make_shared<Tracking::TrackingCustomEventArgument>("zorv-test");
    custom->Arguments["sku"] = "70001";
    // A null argument is kept in the logged line as an empty string instead of being left out or
    // written as null, as the expected message below shows.
    custom->Arguments["missing"] = nullptr;
    BaseZorvExperience::LogTrackingEvent(*custom);
    const auto logged = memory->Events();
    VEXO::ModelSDK::VEXOLogger::ReleaseInstance();
    LogManager::SetConfiguration(LoggingConfiguration{});
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].loggerName, "ZORVPlatform.TrackingZORV");
    EXPECT_EQ(logged[0].level, LogLevel::Info);
    EXPECT_EQ(logged[0].message, R"([TrackingZORV] {"event":"zorv-test","sku":"70001","missing":""})");
}

TEST_F(BaseZorvExperienceTest, TheRootsServicesAndHooks)
{
    // Installed before Make, since the canvases are made with the root. The maker adds a component
    // that the test can look for on the natural-scale canvas.
    BaseZorvExperience::SetNaturalCanvasScalerMaker([](Engine::GameObject& canvas)
                                                    { canvas.AddComponent<Engine::CanvasScaler>(); });
    auto& root = Make();
    const auto dollet = root.Container().TryGet<IDolletResourceProvider>();
    ASSERT_TRUE(dollet);
    EXPECT_EQ(dollet->AudioManager(), root.AudioManager) << "the celebration plays through the experience's audio";

    auto* natural = root.ExperienceNaturalScaleRootCanvas->gameObject();
    EXPECT_TRUE(natural->GetComponent<Engine::CanvasScaler>()) << "the installed scaler maker ran on it";
    // Blur has to cover both root canvases. The ASSERT comes first because the natural-scale one
    // is then read from the second place.
    ASSERT_EQ(root.BlurHandler->Canvases().size(), 2u);
    EXPECT_EQ(root.BlurHandler->Canvases()[1], natural->GetComponent<Engine::Canvas>());

    // Checked before the animation event as well, so that the change to true can be traced to that
    // one event.
    EXPECT_FALSE(root.HighRefreshRateManager->NeedsHighRefreshRate(HighRefreshRateType::TwoDimensional));
    DesignSystem::AnimationEventBroadcaster::OnAnimationUpdate().Invoke();
    EXPECT_TRUE(root.HighRefreshRateManager->NeedsHighRefreshRate(HighRefreshRateType::TwoDimensional))
        << "a design-system animation asks for a 2D high refresh";

    BaseZorvExperience::SetCameraPaddingSource([] { return BaseZorvExperience::CameraPaddings{1, 2, 3}; });
    const Engine::Vector4 offsets = root.GetCameraOffsets();
    BaseZorvExperience::SetCameraPaddingSource(nullptr);
    // The three paddings do not fill the vector in a row: 1 and 2 go to the first two components,
    // the third stays 0, and 3 ends up in the fourth.
    EXPECT_EQ(offsets, Engine::Vector4(1, 2, 0, 3));
    root.Dispose();
    DesignSystem::AnimationEventBroadcaster::OnAnimationUpdate().Invoke();  // no longer heard
}

// The services of this library that the root binds are named by their short names when a container
// misses one (the agents that take them log that message) or binds one twice.
TEST_F(BaseZorvExperienceTest, TheServicesTheRootBindsAreNamedInTheContainersMessages)
{
    // Asks an empty container, so the lookup has to fail, and returns the text of the exception.
    // If nothing is thrown the result is "found", which matches no expected message and fails the
    // check.
    const auto messageOf = [](const std::function<void(PAC::DependencyContainer&)>& get)
    {
        PAC::DependencyContainer empty;
        try
        {
            get(empty);
        }
        catch (const std::runtime_error& e)
        {
            return std::string(e.what());
        }
        return std::string("found");
    };
    const struct
    {
        const char* name;
        std::function<void(PAC::DependencyContainer&)> get;
    } cases[] = {
        {"ITrackingService", [](PAC::DependencyContainer& c) { c.Get<ITrackingService>(); }},
        {"HelpFeaturesFakeDoorTracker",
         [](PAC::DependencyContainer& c) { c.Get<DataStorage::HelpFeaturesFakeDoorTracker>(); }},
        {"ILocalizationService",
         [](PAC::DependencyContainer& c) { c.Get<Localization::ILocalizationService>(); }},
    };
    for (const auto& c : cases)
    {
        // The short name stands alone, without its namespace: for the first row the message reads
        // "Type of ITrackingService not found in the container".
        EXPECT_EQ(messageOf(c.get), std::string("Type of ") + c.name + " not found in the container");
    }
}

// ---- the timeline contexts of a product ---------------------------------------------------------

namespace
{

/// What a recording loader yields: the sub-build it was asked for.
class LoadedSubBuild final : public IAssetAccessor
{
public:
    // Just refers to the sub-build, which belongs to the parsed instructions. The context factory
    // and the tests cast back to this class to see which sub-build an accessor stands for.
    explicit LoadedSubBuild(VEXO::QUIBLib::SubBuild* subBuild) : SubBuild(subBuild) {}
    VEXO::QUIBLib::SubBuild* SubBuild;
};

/// Writes "load <root sub-build>" into the log for each load and reports progress 1 for it.
class RecordingSubBuildLoader final : public ISubBuildLoader
{
public:
    explicit RecordingSubBuildLoader(Log& log) : _log(log) {}
    Engine::Task<std::shared_ptr<IAssetAccessor>> LoadSubBuildAccessor(VEXO::QUIBLib::SubBuild* subBuild,
                                                                     std::vector<VEXO::QUIBLib::VisibilityRange*>,
                                                                     Engine::CancellationToken token,
                                                                     Engine::IProgress<float>* progress) override
    {
        // The suffix " (token)" appears when the token can be cancelled at all. A loader that was
        // given a default token would leave it out, so the log shows whether the caller's source
        // was passed down.
        _log.push_back("load " + subBuild->Name.value_or("?") + (token.CanBeCanceled() ? " (token)" : ""));
        // Callers may pass no progress object, and the tests do so, so it is checked before the
        // report.
        if (progress)
            progress->Report(1.0f);
        co_return std::make_shared<LoadedSubBuild>(subBuild);
    }

private:
    Log& _log;
};

// A context that carries nothing but the name it was created with, which lists the sub-builds it
// was made from. Its data and camera results are null, so it serves for identification alone.
class NamedContext final : public DataModels::ITimelineContext
{
public:
    explicit NamedContext(std::string name) : Name(std::move(name)) {}
    DataModels::TimelineData* GetTimelineData() const override { return nullptr; }
    std::shared_ptr<Directing::Timeline::StepCameraData> ComputeCameraData(DataModels::BiStep&, DataModels::ViewInfo&,
                                                                          Engine::Vector4, int, int) override
    {
        return nullptr;
    }
    void CleanupCameraProcessor() override {}
    void Cleanup() override {}
    std::string Name;
};

/// Counts the progress reports and the device checks; the check answers `goOn`.
class ContextsExperience final : public BaseZorvExperience
{
public:
    using BaseZorvExperience::BaseZorvExperience;
    using BaseZorvExperience::Scope;
    // Set by the fixture after construction, because the inherited constructors have no parameter
    // for it. The device check writes through it without a test for null, so it has to be set
    // before contexts are requested.
    Log* log = nullptr;
    bool goOn = true;

protected:
    // Takes the place of the real check, so neither a popup provider nor a runtime is involved.
    // The log line shows when the check happens in relation to the loads, and how often.
    Engine::Task<bool> CheckDeviceSupportAndShowPopup() override
    {
        log->push_back("device check");
        co_return goOn;
    }
    Engine::Task<void> DoStartExperience() override { co_return; }
};

class CountingProgress final : public Engine::IProgress<float>
{
public:
    void Report(float) override { ++reports; }
    int reports = 0;
};

// Builds an instruction document whose names count from 1: "big" with 3 gives big1, big2 and big3.
// The tests find these names again in the load and context lines.
std::string Instructions(const std::string& prefix, int count)
{
    std::vector<QuibTest::BiSpec> bis;
    for (int i = 0; i < count; ++i)
        bis.push_back({prefix + std::to_string(i + 1), 1, false, false, {}});
    return QuibTest::FlowDoc(bis, "");
}

class TimelineContextsTest : public BaseZorvExperienceTest
{
protected:
    void SetUp() override
    {
        BaseZorvExperienceTest::SetUp();
        // Both factories are static and capture this fixture, so they are installed for the length
        // of one test and have to be removed before the fixture is destroyed.
        SkuAssetAccessor::SetSubBuildLoaderFactory([this](SubBuildLoaderArgs args) -> std::shared_ptr<ISubBuildLoader>
                                                   {
                                                       log.push_back("loader " + args.SubModel->VxId);
                                                       return std::make_shared<RecordingSubBuildLoader>(log);
                                                   });
        TimelineContextFactory::SetFactory([this](const TimelineContextRequest& request)
                                           {
                                               std::string name;
                                               // Puts a space after each name, the last included,
                                               // so one instruction gives "big1 " and a merged
                                               // context "big1 big2 big3 ". The comparisons in the
                                               // tests contain that trailing space. The cast to a
                                               // reference throws if an accessor did not come from
                                               // the recording loader.
                                               for (const auto& accessor : request.SubBuildAccessors)
                                                   name += dynamic_cast<LoadedSubBuild&>(*accessor).SubBuild->Name.value_or("?") + " ";
                                               requests.push_back(request);
                                               log.push_back("context " + name);
                                               return std::make_shared<NamedContext>(name);
                                           });
        auto big = std::make_shared<SubModelInfo>();
        big->VxId = "BIG";
        big->KordlAsset = Xml(Instructions("big", 3));
        // Misc data of the second instruction only.
        auto misc = std::make_shared<VEXO::ModelSDK::Assets::JsonAsset>();
        // The entry is matched to an instruction by its id. With big2 as the single entry, the
        // tests can tell a lookup by instruction from one that hands the same data to all of them.
        misc->JsonText = R"({"id":"BIG","version":"2","buildingInstructions":[{"id":"big2","paths":[]}]})";
        misc->EntityStatus = VEXO::ModelSDK::EntityStatus::Complete;
        big->MiscDataAsset = misc;
        auto small = std::make_shared<SubModelInfo>();
        small->VxId = "SMALL";
        small->KordlAsset = Xml(Instructions("small", 1));
        sku = std::make_shared<SkuInfo>("70001", std::vector<std::shared_ptr<SubModelInfo>>{big, small}, true, false);
        globalData = std::make_shared<GlobalDataAccessor>();
        globalData->AdditionalBrickData = std::make_shared<ElementsData>();
        // Made through MakeExperience, so the construction is complete, but the product is not
        // loaded: the accessor with the hand-made product is put in place two lines later, where a
        // load would have left it.
        root = MakeExperience<ContextsExperience>(LoadArgs{}, LoadManager(), nullptr, settings, nullptr, nullptr);
        root->log = &log;
        root->SkuAssetAccessor = std::make_shared<ZORVPlatform::SkuAssetAccessor>(sku, globalData, false, std::nullopt);
    }
    void TearDown() override
    {
        // The root is destroyed before the factories are cleared and before the base TearDown,
        // which runs a last frame and takes the engine's state down.
        root.reset();
        SkuAssetAccessor::SetSubBuildLoaderFactory(nullptr);
        TimelineContextFactory::SetFactory(nullptr);
        BaseZorvExperienceTest::TearDown();
    }
    static std::shared_ptr<VEXO::ModelSDK::Assets::XmlAsset> Xml(const std::string& text)
    {
        auto xml = std::make_shared<VEXO::ModelSDK::Assets::XmlAsset>();
        xml->XmlText = text;
        xml->EntityStatus = VEXO::ModelSDK::EntityStatus::Complete;
        return xml;
    }

    Log log;
    std::vector<TimelineContextRequest> requests;
    std::shared_ptr<SkuInfo> sku;
    std::shared_ptr<GlobalDataAccessor> globalData;
    std::unique_ptr<ContextsExperience> root;
};

}  // namespace

TEST_F(TimelineContextsTest, EveryBuildingInstructionGetsAContextOfItsOwnAfterOneDeviceCheck)
{
    auto source = std::make_shared<Engine::CancellationTokenSource>();
    CountingProgress progress;
    // Returns a list of pairs, each a sub-model with the infos of its instructions. The source is
    // passed as a shared object rather than a token because the function may have to cancel it, as
    // the exit case shows.
    auto task = root->GetSubModelToBuildingInstructionInfos(root->Scope(), &progress, globalData, source);
    Engine::PlayerLoop::Instance().RunFrames(3, 0.016f);
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    const auto result = task.Result();
    // Loads one after another, the check once after the last, then the contexts in order.
    EXPECT_EQ(log, (Log{"loader BIG", "load big1 (token)", "load big2 (token)", "load big3 (token)", "loader SMALL",
                        "load small1 (token)", "device check", "context big1 ", "context big2 ", "context big3 ",
                        "context small1 "}));
    // One report for each load, three from the first sub-model and one from the second. The
    // recording loader reports once per call, so a different count would mean that loads were
    // skipped or repeated.
    EXPECT_EQ(progress.reports, 4);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0].first, sku->SubModels[0]);
    ASSERT_EQ(result[0].second.size(), 3u);
    ASSERT_EQ(result[1].second.size(), 1u);
    for (const auto& [subModel, infos] : result)
    {
        for (const auto& info : infos)
        {
            ASSERT_TRUE(info->TimelineContexts);
            ASSERT_EQ(info->TimelineContexts->size(), 1u);
            // Ties each info to its own context: the context's name was put together from the
            // loaded sub-builds, so for big2 it must be "big2 ". A mix-up in the order of loading
            // would be seen here.
            EXPECT_EQ(dynamic_cast<NamedContext&>(*info->TimelineContexts->front()).Name, info->Name + " ");
            ASSERT_TRUE(info->BuildingInstruction);
            EXPECT_EQ(info->Name, info->BuildingInstruction->RootSubBuild->Name.value_or("-"));
            EXPECT_EQ(info->Id, info->BuildingInstruction->RootSubBuild->PersistentId.value_or(""));
            EXPECT_EQ(dynamic_cast<LoadedSubBuild&>(*info->SubBuildAssetsAccessor).SubBuild,
                      info->BuildingInstruction->RootSubBuild);
        }
    }
    // The inputs of each context: the element data, the product's age flag, the camera padding,
    // and misc data only where the sub-model has some for the instruction.
    ASSERT_EQ(requests.size(), 4u);
    for (const auto& request : requests)
    {
        EXPECT_EQ(request.AdditionalBrickData, globalData->AdditionalBrickData);
        EXPECT_TRUE(request.IsFourPlus);
        EXPECT_EQ(request.CameraPadding, root->GetCameraOffsets());
        EXPECT_EQ(request.SubBuildAccessors.size(), 1u);
    }
    // The requests follow the order of the contexts: index 0 is big1, 1 is big2 and 3 is small1.
    // Just big2 has misc data, and the other sub-model was set up without any.
    EXPECT_FALSE(requests[0].MiscData);
    ASSERT_TRUE(requests[1].MiscData);
    EXPECT_EQ(requests[1].MiscData->id, std::optional<std::string>("big2"));
    EXPECT_FALSE(requests[3].MiscData);
    EXPECT_FALSE(source->IsCancellationRequested());
}

TEST_F(TimelineContextsTest, AnExitAnswerLeavesEmptyListsAndACancelledSource)
{
    root->goOn = false;
    auto source = std::make_shared<Engine::CancellationTokenSource>();
    // Progress is null here, which covers a caller that does not want reports.
    auto task = root->GetSubModelToBuildingInstructionInfos(root->Scope(), nullptr, globalData, source);
    Engine::PlayerLoop::Instance().RunFrames(3, 0.016f);
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    const auto result = task.Result();
    // Both sub-models are still listed after an exit, each with an empty list, so a caller can go
    // through the result without a special case and learns of the exit from the cancelled source.
    ASSERT_EQ(result.size(), 2u);
    EXPECT_TRUE(result[0].second.empty());
    EXPECT_TRUE(result[1].second.empty());
    EXPECT_TRUE(source->IsCancellationRequested());
    // No context was requested, although the loads had been made by then: the check comes after
    // them and stops what follows.
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(std::count(log.begin(), log.end(), "device check"), 1);

    // The merged context: none on exit, nothing cancelled.
    Engine::CancellationTokenSource other;
    // The merged form takes a token instead of the source, so it has no means of cancelling for
    // its caller. A null result is its way of reporting the exit.
    auto merged = root->GetMergedTimelineContext(root->Scope(), nullptr, globalData, sku->SubModels[0], other.Token());
    Engine::PlayerLoop::Instance().RunFrames(3, 0.016f);
    ASSERT_TRUE(merged.IsCompletedSuccessfully());
    EXPECT_EQ(merged.Result(), nullptr);
    EXPECT_FALSE(other.IsCancellationRequested());
}

TEST_F(TimelineContextsTest, AMergedContextHoldsEveryInstructionOfTheSubModel)
{
    // A default token, which cannot be cancelled, is accepted too. One request with all three
    // accessors is expected, where the other function would make three requests with one each.
    auto merged = root->GetMergedTimelineContext(root->Scope(), nullptr, globalData, sku->SubModels[0], {});
    Engine::PlayerLoop::Instance().RunFrames(3, 0.016f);
    ASSERT_TRUE(merged.IsCompletedSuccessfully());
    ASSERT_TRUE(merged.Result());
    EXPECT_EQ(dynamic_cast<NamedContext&>(*merged.Result()).Name, "big1 big2 big3 ");
    ASSERT_EQ(requests.size(), 1u);
    // The misc data of the first instruction (it has none).
    EXPECT_FALSE(requests[0].MiscData);
}
