/*
 * Drives a PopupManagerControl through its public calls and checks what comes out of it: the order
 * of its queue, the callbacks it runs and the requests it makes of its view. The fixture writes
 * popup data as JSON into a temporary folder, then builds the manager on a view that records calls
 * and an audio manager that counts sounds. The view completes its work synchronously, so a test
 * can compare results as soon as a manager call returns. Three traces carry most checks: the
 * view's calls, the callback log and the queued names. A disposed manager shows nothing more, so
 * tests that go on after a disposal build a new one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <utility>

#include "designsystem/AreaRegistration.h"
#include "designsystem/Foundation/ColorConfigurations.h"
#include "designsystem/Foundation/Colors.h"
#include "engine/core/PlayerLoop.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/media/AudioSystem.h"
#include "engine/scene/graphics/GraphicsResources.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/scene/systems/SceneSystems.h"
#include "modelsdk/AreaRegistration.h"
#include "instructions/AreaRegistration.h"
#include "platform/agents-framework/AreaRegistration.h"
#include "platform/agents-framework/Utils/SceneUtils.h"
#include "platform/agents/AreaRegistration.h"
#include "platform/agents/PopupManager/PopupManagerAbstraction.h"
#include "platform/agents/PopupManager/PopupManagerControl.h"
#include "platform/agents/PopupManager/PopupManagerPresentation.h"
#include "platform/directing/AreaRegistration.h"
#include "testing/AreaRegistration.h"
#include "testing/EngineLogCapture.h"
#include "testing/SceneFixture.h"
#include "testing/TempFolder.h"

ZORV_TEST_REGISTER_AREAS(&Engine::RegisterGraphicsResources, &VEXO::QUIBLib::RegisterInstructionTypes,
                         &VEXO::ModelSDK::RegisterModelSdkTypes, &ZORVPlatform::RegisterAgentsFramework,
                         &Mosskit::RegisterDesignSystem, &ZORVPlatform::RegisterDirecting,
                         &ZORVPlatform::RegisterPlatformAgents)

using namespace ZORVPlatform::Agents::PopupManager;
using ZORVPlatform::Audio::SilentAudioManager;

namespace
{

/// Records what the control asks of its view; a close completes at once, as after the view's
/// close has run.
class RecordingPresentation : public ZORVPlatform::PAC::Presentation, public virtual IPopupManagerPresentation
{
public:
    std::string GetTypeName() const override { return "RecordingPresentation"; }
    // Trace in call order: "show NAME" (with " immediate" when asked for), "close", "layer show"
    // and "layer hide". HideCurrentPopup and the toggle setter leave no entry, so an exact
    // comparison says nothing about them.
    std::vector<std::string> calls;
    bool toggle = false;
    // Counts the sets apart from the value, so that a test can tell a toggle set to false from one
    // that was not touched.
    int toggleSets = 0;
    /// Runs as the popup view's spawn callback does, once the view is shown.
    std::function<void()> onSpawned;
    // The entry is recorded before the spawn callback runs, so whatever that callback makes the
    // manager do appears after its "show" in the trace.
    void ShowPopup(const PopupData& popupData, bool immediate) override
    {
        calls.push_back("show " + popupData.name + (immediate ? " immediate" : ""));
        // The member is emptied before the call: a callback serves one show, and a popup shown
        // from inside it does not run it again. The local keeps the function alive while it runs.
        if (auto spawned = std::exchange(onSpawned, nullptr))
            spawned();
    }
    void HideCurrentPopup(std::function<void()> onComplete, bool) override { if (onComplete) onComplete(); }
    // Completion runs inside this call, so the manager's follow-up, which removes the popup and
    // shows the next or hides the layer, is done before the test's own call returns.
    void CloseCurrentPopup(std::function<void()> onComplete, bool) override
    {
        calls.push_back("close");
        if (onComplete)
            onComplete();
    }
    void SetClearQueueToggleValue(bool value) override
    {
        toggle = value;
        ++toggleSets;
    }
    void SetDefaultPopupManagerTemplet(const PopupTemplets&) override {}
    void Show(ZORVPlatform::PAC::Callback onComplete) override
    {
        calls.push_back("layer show");
        if (onComplete)
            onComplete();
    }
    void Hide(ZORVPlatform::PAC::Callback onComplete) override
    {
        calls.push_back("layer hide");
        if (onComplete)
            onComplete();
    }
};

// Popup data files in a resource folder of the test's own.
class PopupFixture : public ZorvTesting::SceneFixture
{
protected:
    // The files and the search path come before MakeManager, so that a popup name can be resolved
    // from the manager's first request on.
    void SetUp() override
    {
        SceneFixture::SetUp();
        Engine::PlayerLoop::Reset(true);
        Engine::InstallSceneSystems();
        folder.emplace("popups");
        std::filesystem::create_directories(folder->path() / "PopupData");
        // The expected orders rest on these priorities: Low 1, DebugPopup 2, Cleaner 3, High and
        // High2 5, Exit 9. Changing one reorders the queues of several tests. High and High2 are
        // equal on purpose, to show what happens on a tie.
        Write("Low", R"({"Priority": 1, "DescriptionTerm": "Low.Text", "PrimaryButtonTerm": "OK"})");
        Write("High", R"({"Priority": 5, "PrimaryButtonTerm": "OK"})");
        Write("High2", R"({"Priority": 5, "PrimaryButtonTerm": "OK"})");
        Write("Exit", R"({"Priority": 9, "PrimaryButtonTerm": "OK"})");
        Write("Cleaner", R"({"Priority": 3, "ClearQueueToggle": true, "PrimaryButtonTerm": "OK"})");
        // ShowDebugPopup queues its entries under this name, so their priority of 2 comes from
        // here: ahead of Low, behind Cleaner.
        Write("DebugPopup", R"({"Priority": 2, "TitleTerm": "CUSTOM", "DescriptionTerm": "CUSTOM",
                               "PrimaryButtonTerm": "CUSTOM", "SecondaryButtonTerm": "CUSTOM"})");
        Engine::Resources::AddSearchPath(folder->path());
        MakeManager();
    }
    // The manager is disposed first, while the log, the view and the scene still exist, because
    // disposal runs the close callbacks of what is queued. A test may have disposed it already,
    // hence the check.
    void TearDown() override
    {
        if (manager && !manager->IsDisposed())
            manager->Dispose();
        manager.reset();
        Engine::Resources::ClearSearchPaths();
        SceneFixture::TearDown();
        Engine::UninstallSceneSystems();
        Engine::PlayerLoop::Reset(true);
    }
    // Replaces a file of the same name. The stream is a temporary, closed at the end of the
    // statement, so the text is on disk before a following load reads it.
    void Write(const std::string& name, const std::string& json)
    {
        std::ofstream(folder->path() / "PopupData" / (name + ".json")) << json;
    }
    // Each call makes a new view and a new audio manager as well, so the recorded calls and the
    // sound count start from nothing. Handlers added to the former manager's events do not carry
    // over and must be added again.
    void MakeManager()
    {
        auto* go = Engine::GameObject::CreateUI("PopupLayer");
        view = go->AddComponent<RecordingPresentation>();
        audio = std::make_shared<SilentAudioManager>();
        manager = ZORVPlatform::PAC::MakeControl<PopupManagerControl>(
            view, std::make_unique<PopupManagerAbstraction>(CreatePopupManagerOptions{}), nullptr, audio);
    }
    // With a log, a close leaves two entries: "NAME closed by N", then "NAME OnClose". As the
    // tests expect, N is 0 after PrimaryAction, 1 after SecondaryAction and 2 after ClosePopup or
    // a disposal. The log is held by pointer, so it must outlive the queued request. Without a log
    // the callbacks stay unset.
    PopupArguments Request(const std::string& name, std::vector<std::string>* log = nullptr)
    {
        PopupArguments a;
        a.PopupName = name;
        if (log != nullptr)
        {
            a.OnCloseWithButtonType = [log, name](PopupArguments::ButtonType t)
            { log->push_back(name + " closed by " + std::to_string(static_cast<int>(t))); };
            a.OnClose = [log, name] { log->push_back(name + " OnClose"); };
        }
        return a;
    }
    // Names from the head on, and the head is the popup on screen, so a shown popup counts as
    // queued. It works on a disposed manager but not after manager.reset().
    std::vector<std::string> Queued() const
    {
        std::vector<std::string> names;
        for (const auto& e : manager->Queue())
            names.push_back(e.Arguments.PopupName);
        return names;
    }

    // Outlives the manager: its disposal closes what is still queued.
    std::vector<std::string> log;
    std::optional<ZorvTesting::TempFolder> folder;
    // Not owned here: it is a component of the object that MakeManager creates. Read it through
    // this member after a rebuild, since a saved pointer would still refer to the former view.
    RecordingPresentation* view = nullptr;
    std::shared_ptr<SilentAudioManager> audio;
    std::unique_ptr<PopupManagerControl> manager;
};

using Names = std::vector<std::string>;

TEST_F(PopupFixture, AHigherPriorityReplacesTheHeadWhichComesBackLast)
{
    manager->ShowPopup(Request("Low"));
    manager->ShowPopup(Request("High"));
    manager->ShowPopup(Request("High2"));
    // "layer show" stands once although two popups were shown: the layer is already up when High
    // takes Low's place, and the exchange does not hide it.
    EXPECT_EQ(view->calls, (Names{"layer show", "show Low", "close", "show High"}))
        << "the first 5 replaces the 1 at once; the second 5 never interrupts the first";
    // Low was displaced, not closed, so it stays in the queue. The two fives keep the order in
    // which they were asked for, and the 1 goes behind them.
    EXPECT_EQ(Queued(), (Names{"High", "High2", "Low"}));

    std::vector<std::string> shown;
    // The loop ends because a primary action closes a popup whose close flag was left at its
    // default. Each pass removes the head and brings up the next.
    while (manager->HasActivePopup())
    {
        shown.push_back(manager->CurrentPopUp()->Arguments.PopupName);
        manager->PrimaryAction();
    }
    EXPECT_EQ(shown, (Names{"High", "High2", "Low"}));
    EXPECT_EQ(view->calls.back(), "layer hide");
}

// A duplicate is recognised by its name among the queued entries. Debug popups share one name and
// are exempt from that.
TEST_F(PopupFixture, DuplicatesAreDroppedButDebugPopupsAllQueue)
{
    int shownEvents = 0;
    manager->OnPopupShown.Add([&] { ++shownEvents; });
    manager->ShowPopup(Request("Low", &log));
    manager->ShowPopup(Request("Low", &log));
    manager->ShowDebugPopup("one", "OK", std::nullopt, nullptr, nullptr, nullptr);
    manager->ShowDebugPopup("two", "OK", std::nullopt, nullptr, nullptr, nullptr);
    // The first debug popup outranks Low, 2 against 1, and takes the head. The second ties with
    // the first and queues behind it, still ahead of Low.
    EXPECT_EQ(Queued(), (Names{"DebugPopup", "DebugPopup", "Low"}));
    // Four requests made three entries, yet the count is four: the event follows the requests, not
    // the entries or what appears on screen.
    EXPECT_EQ(shownEvents, 4) << "the dropped duplicate raised OnPopupShown too";
    EXPECT_TRUE(log.empty()) << "a dropped duplicate runs no callback";

    manager->ClosePopup();
    manager->ClosePopup();
    manager->ClosePopup();
    // Three closes leave one pair of entries: the two debug popups had null callbacks, and the
    // second request for Low left nothing behind that could be closed.
    EXPECT_EQ(log, (Names{"Low closed by 2", "Low OnClose"}));
    manager->ShowPopup(Request("Low"));
    EXPECT_EQ(Queued(), (Names{"Low"})) << "after closing, the name queues again";
}

TEST_F(PopupFixture, ButtonsFollowTheirCloseFlagsAndPlayTheirClicks)
{
    PopupArguments a = Request("Low");
    int clicks = 0, closes = 0;
    a.OnPrimaryButtonClicked = [&] { ++clicks; };
    // With the flag off, the click callback runs on each press while the popup stays at the head.
    // The secondary button's own flag is untouched, so SecondaryAction closes it.
    a.CloseOnPrimaryButtonClicked = false;
    a.OnClose = [&] { ++closes; };
    manager->ShowPopup(a);
    manager->PrimaryAction();
    manager->PrimaryAction();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(manager->HasActivePopup()) << "the popup stays";
    manager->SecondaryAction();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(manager->HasActivePopup());
}

// Cleaner has priority 3, so neither the debug popups at 2 nor Low at 1 displace it, and its
// toggle is still in force when it closes.
TEST_F(PopupFixture, ClosingWithTheClearQueueToggleOnDropsTheQueuedDebugPopups)
{
    manager->ShowPopup(Request("Cleaner", &log));
    EXPECT_TRUE(manager->ShouldClearQueue()) << "the data's toggle is the flag's first value";
    EXPECT_TRUE(view->toggle);
    manager->ShowDebugPopup("a", "OK", std::nullopt, [&] { log.push_back("a OnClose"); }, nullptr, nullptr);
    manager->ShowPopup(Request("Low", &log));
    manager->ShowDebugPopup("b", "OK", std::nullopt, [&] { log.push_back("b OnClose"); }, nullptr, nullptr);
    // The debug popup "b" was asked for after Low but sorts ahead of it, 2 against 1, and behind
    // "a", its equal.
    EXPECT_EQ(Queued(), (Names{"Cleaner", "DebugPopup", "DebugPopup", "Low"}));

    manager->PrimaryAction();
    // Cleaner's two callbacks run first, then the close callbacks of the debug popups in queue
    // order. Low is not a debug popup, so it survives and has logged nothing yet.
    EXPECT_EQ(log, (Names{"Cleaner closed by 0", "Cleaner OnClose", "a OnClose", "b OnClose"}));
    EXPECT_EQ(Queued(), (Names{"Low"}));
    EXPECT_EQ(view->calls.back(), "show Low") << "the next popup shows";
    // The flag does not outlast its popup: Low's data has no toggle, so showing Low turns it off.
    EXPECT_FALSE(manager->ShouldClearQueue()) << "the next popup's data sets the flag";

    manager->ToggleClearQueue();
    EXPECT_TRUE(manager->ShouldClearQueue());
    manager->ToggleClearQueue();
    EXPECT_FALSE(manager->ShouldClearQueue());
}

TEST_F(PopupFixture, APopupThatItsOwnCallbackClosesAgainClosesOnce)
{
    // The requester closes its popup itself, from the click that closes it anyway: the popup closes
    // once, and the clear-queue popup shown next keeps the debug popups queued behind it.
    PopupArguments clicked = Request("High", &log);
    clicked.OnPrimaryButtonClicked = [&] { manager->ClosePopup(); };
    manager->ShowPopup(clicked);
    manager->ShowPopup(Request("Cleaner", &log));
    manager->ShowDebugPopup(
        "a", "OK", std::nullopt, [&] { log.push_back("a OnClose"); }, nullptr, nullptr);
    manager->PrimaryAction();
    // The type is 2, not 0: the ClosePopup made inside the click callback does the closing, and
    // the primary action that called it then finds its own popup already gone and leaves the new
    // head alone.
    EXPECT_EQ(log, (Names{"High closed by 2", "High OnClose"}));
    EXPECT_EQ(Queued(), (Names{"Cleaner", "DebugPopup"})) << "nobody closed the clear-queue popup";
    EXPECT_EQ(view->calls.back(), "show Cleaner");

    // From its close callback: the close under way is the only one, and the next popup shows.
    log.clear();
    // Lets the callback ask for a second close one time only. Were the callback run twice, the log
    // would show an extra entry instead of the test recursing without end.
    bool again = true;
    // Exit outranks Cleaner, 9 against 3, and so takes the screen at once. ExitApp is not set
    // here, so despite its name it leaves the queue like other popups.
    PopupArguments closing = Request("Exit", &log);
    closing.OnClose = [&]
    {
        log.push_back("Exit OnClose");
        if (std::exchange(again, false))
            manager->ClosePopup();
    };
    manager->ShowPopup(closing);
    manager->ClosePopup();
    EXPECT_EQ(log, (Names{"Exit closed by 2", "Exit OnClose"}));
    EXPECT_EQ(Queued(), (Names{"Cleaner", "DebugPopup"}));
    EXPECT_EQ(view->calls.back(), "show Cleaner");

    // A last popup closed by its own click hides the layer once.
    manager->Dispose();
    // Starts again with an empty queue and an empty call trace, so the counts below belong to the
    // last popup alone.
    MakeManager();
    int layerClosed = 0;
    // OnPopupClosed reports the layer going away, not the close of a single popup, so one is
    // expected for a queue that empties once.
    manager->OnPopupClosed.Add([&] { ++layerClosed; });
    PopupArguments last = Request("Low");
    last.OnPrimaryButtonClicked = [&] { manager->ClosePopup(); };
    manager->ShowPopup(last);
    manager->PrimaryAction();
    EXPECT_FALSE(manager->HasActivePopup());
    EXPECT_EQ(layerClosed, 1);
    EXPECT_EQ(std::count(view->calls.begin(), view->calls.end(), "layer hide"), 1);
}

// A handler of the layer's close keeps what it holds in its captures from one close to the next, as
// with every other event.
TEST_F(PopupFixture, ALayerClosedHandlerKeepsWhatItHoldsFromOneCloseToTheNext)
{
    std::vector<int> seen;
    // The counter lives inside the handler itself. If the event ran a fresh copy each time, the
    // result would be 1, 1, 1.
    manager->OnPopupClosed.Add([&seen, count = 0]() mutable { seen.push_back(++count); });
    for (int i = 0; i < 3; ++i)
    {
        // A single popup per round, so each close empties the queue and raises the layer's event.
        manager->ShowPopup(Request("Low"));
        manager->ClosePopup();
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

// With ExitApp set, each way of closing runs both callbacks with its own type, 0, 2 and 1 here,
// but the entry stays at the head and is shown again. One first show and three closes make four
// shows.
TEST_F(PopupFixture, AnExitPopupNeverLeavesTheQueue)
{
    PopupArguments a = Request("Exit", &log);
    a.ExitApp = true;
    manager->ShowPopup(a);
    manager->PrimaryAction();
    manager->ClosePopup();
    manager->SecondaryAction();
    EXPECT_EQ(log, (Names{"Exit closed by 0", "Exit OnClose", "Exit closed by 2", "Exit OnClose", "Exit closed by 1",
                          "Exit OnClose"}));
    EXPECT_EQ(Queued(), (Names{"Exit"}));
    EXPECT_EQ(std::count(view->calls.begin(), view->calls.end(), "show Exit"), 4) << "shown again after each close";
}

// A message splits when its first line ends in a newline and is shorter than 200 characters: that
// line becomes the title and the rest the text, without the final newline. Otherwise the whole
// message is the text, newlines kept, and the popup gets neither the secondary button's text nor
// the primary callback.
TEST_F(PopupFixture, DebugMessagesSplitIntoTitleAndTextOrStayWhole)
{
    struct Case
    {
        std::string message;
        std::string title, description, secondary;
        bool callbacks;
    };
    const std::string longLine(200, 'x');
    // Tells characters from bytes: 120 of these take 240 bytes and still fit in a title, while 200
    // do not. A limit counted in bytes would refuse both.
    auto cyrillic = [](int characters)  // U+0416, two bytes each in UTF-8
    {
        std::string text;
        for (int i = 0; i < characters; ++i)
            text += "\xd0\x96";
        return text;
    };
    // The pair at 199 and 200 characters marks the boundary from both sides. In the last column,
    // true means that the primary callback is expected to run.
    const Case cases[] = {
        {"Title\nfirst\nsecond\n", "Title", "first\nsecond", "Cancel", true},
        {"just one line", "", "just one line", "", false},
        {longLine + "\nbody\n", "", longLine + "\nbody\n", "", false},
        {std::string(199, 'y') + "\nbody\n", std::string(199, 'y'), "body", "Cancel", true},
        {cyrillic(120) + "\nbody\n", cyrillic(120), "body", "Cancel", true},  // 240 bytes, 120 characters
        {cyrillic(200) + "\nbody\n", "", cyrillic(200) + "\nbody\n", "", false},
    };
    for (const Case& c : cases)
    {
        int primary = 0;
        // The same "Cancel" and the same callback go in for each message, so a difference in the
        // result comes from the message alone.
        manager->ShowDebugPopup(c.message, "OK", std::string("Cancel"), nullptr, [&] { ++primary; }, nullptr);
        const PopupArgumentsAndData* head = manager->CurrentPopUp();
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->Data.TitleCustomText, c.title) << c.message;
        EXPECT_EQ(head->Data.DescriptionCustomText, c.description) << c.message;
        EXPECT_EQ(head->Data.PrimaryButtonCustomText, "OK");
        EXPECT_EQ(head->Data.SecondaryButtonCustomText, c.secondary) << c.message;
        EXPECT_EQ(manager->GetActivePopupDescription(), c.description);
        // Closes the popup in either form, with or without a callback to run, so the next message
        // becomes the head of an empty queue.
        manager->PrimaryAction();
        EXPECT_EQ(primary, c.callbacks ? 1 : 0) << c.message;
        EXPECT_FALSE(manager->HasActivePopup());
    }
}

TEST_F(PopupFixture, AClosePopupOnAnEmptyQueueFadesTheLayerOut)
{
    int closed = 0;
    manager->OnPopupClosed.Add([&] { ++closed; });
    manager->ClosePopup();
    EXPECT_EQ(closed, 1);
    // The close is asked of the view even with nothing queued, and its completion leads on to
    // hiding a layer that was not shown before.
    EXPECT_EQ(view->calls, (Names{"close", "layer hide"})) << "the view closes nothing and completes at once";
    EXPECT_EQ(manager->GetActivePopupDescription(), "");
    EXPECT_FALSE(manager->GetFirstPopupArgumentsAndData());
}

// Dismissing removes the head without its callbacks, unlike a close. A callback that throws, or a
// name without data, costs an error in the log but leaves the queue working.
TEST_F(PopupFixture, DismissingShowsTheNextAndFailuresOfCallbacksDoNotStopTheQueue)
{
    ZorvTesting::EngineLogCapture logs;
    manager->ShowPopup(Request("High", &log));
    manager->ShowPopup(Request("Low", &log));
    manager->DismissActivePopup();
    EXPECT_TRUE(log.empty()) << "dismissing runs no callback";
    EXPECT_EQ(view->calls.back(), "show Low") << "the next popup shows after a dismissal";
    manager->DismissActivePopup();
    EXPECT_EQ(view->calls.back(), "layer hide") << "an emptied queue hides the layer";

    // A name without data: logged, dropped, and its requester still hears the close.
    bool heard = false;
    PopupArguments unknown = Request("NoSuchPopup");
    unknown.OnClose = [&] { heard = true; };
    manager->ShowPopup(unknown);
    EXPECT_TRUE(heard);
    EXPECT_FALSE(manager->HasActivePopup());
    // An empty name and names with a path in them find no data either. Each is dropped without an
    // entry and logs one error, which the total at the end includes.
    for (const std::string name : {"../Low", "", "Popup/Low"})
    {
        manager->ShowPopup(Request(name));
        EXPECT_FALSE(manager->HasActivePopup()) << name;
    }

    // Each throwing callback is logged; the close still removes the popup and shows the next.
    PopupArguments throwing = Request("High");
    throwing.OnPrimaryButtonClicked = [] { throw std::runtime_error("click failed"); };
    throwing.OnCloseWithButtonType = [](PopupArguments::ButtonType) { throw std::runtime_error("typed failed"); };
    // Logged before the throw, so the entry proves that this callback ran even though the click
    // and the typed callback had thrown before it.
    throwing.OnClose = [&] { log.push_back("High OnClose"); throw std::runtime_error("close failed"); };
    manager->ShowPopup(throwing);
    manager->ShowPopup(Request("Low"));
    manager->PrimaryAction();
    EXPECT_EQ(Queued(), (Names{"Low"}));
    EXPECT_EQ(log, (Names{"High OnClose"}));
    EXPECT_EQ(logs.Messages(Engine::LogType::Error).size(), 7u);  // four names without data, three callbacks
}

// Exit at 9 displaces High at 5, so the queue is Exit, High, Low when the manager is disposed. The
// disposal goes through it from the head, and each request hears type 2, as from ClosePopup.
TEST_F(PopupFixture, DisposalClosesEveryQueuedRequestInOrderAndClicksPlayTheirSounds)
{
    manager->ShowPopup(Request("High", &log));
    manager->ShowPopup(Request("Low", &log));
    manager->ShowPopup(Request("Exit", &log));
    manager->Dispose();
    EXPECT_EQ(log, (Names{"Exit closed by 2", "Exit OnClose", "High closed by 2", "High OnClose", "Low closed by 2",
                          "Low OnClose"}));

    MakeManager();
    // The loaders have to be in place before the popup's data is read, since that is when
    // "Audio/Click" is turned into a clip. The name is given without its extension, as for other
    // resources.
    Engine::AudioSystem::RegisterResourceLoaders();
    std::filesystem::create_directories(folder->path() / "Audio");
    Engine::AudioDecoder::WriteWav(folder->path() / "Audio" / "Click.wav",
                                   *Engine::AudioClip::Create("c", std::vector<float>(480, 0.1f), 1, 48000));
    Write("Sounding", R"({"PrimaryButtonTerm": "OK", "PrimaryButtonClick": "Audio/Click"})");
    manager->ShowPopup(Request("Sounding"));
    // Stops here if the clip did not load, so that a wrong sound count below cannot be mistaken
    // for a fault of the button.
    ASSERT_TRUE(manager->CurrentPopUp()->Data.PrimaryButtonClick);
    manager->PrimaryAction();
    EXPECT_EQ(audio->SfxPlayed, 1);
    manager->ClosePopup();  // no sound without a button
    EXPECT_EQ(audio->SfxPlayed, 1);
}

TEST_F(PopupFixture, ARequestThatReachesAManagerGoneOrGoingClosesAtOnceAndShowsNothing)
{
    // The manager is disposed with requests queued; a requester asks for its next popup from the
    // close callback its queued one gets then, or after the manager has gone. The manager shows
    // nothing more and the request is closed as the disposal closes the queued ones.
    struct Case
    {
        const char* what;
        bool fromCloseCallback;
    };
    for (const Case c :
         {Case{"from a close callback of the disposal", true}, Case{"after the disposal", false}})
    {
        SCOPED_TRACE(c.what);
        log.clear();
        PopupArguments first = Request("High", &log);
        if (c.fromCloseCallback)
            first.OnClose = [&]
            {
                log.push_back("High OnClose");
                // Runs in the middle of the disposal. Low is not queued: its two callbacks run
                // before ShowPopup returns, so they follow High's in the log, in the same order as
                // in the other case.
                manager->ShowPopup(Request("Low", &log));
            };
        manager->ShowPopup(first);
        manager->Dispose();
        if (!c.fromCloseCallback)
            manager->ShowPopup(Request("Low", &log));
        EXPECT_EQ(log, (Names{"High closed by 2", "High OnClose", "Low closed by 2", "Low OnClose"}));
        EXPECT_TRUE(Queued().empty());
        EXPECT_EQ(std::count(view->calls.begin(), view->calls.end(), "show Low"), 0);
        // Disposed again (as a parent disposes a child it disposed earlier), it closes nothing twice.
        manager->Dispose();
        // Still the four entries of High and Low: the second disposal finds nothing left to close.
        EXPECT_EQ(log.size(), 4u);
        MakeManager();
    }
}

// A close callback of the popup being closed disposes the manager (its close leaves the
// experience, say): the disposal closes what is still queued, and the popup whose close is under
// way is closed by that close alone, once.
TEST_F(PopupFixture, APopupWhoseCloseCallbackDisposesTheManagerClosesOnce)
{
    struct Case
    {
        const char* disposingCallback;
        Names expected;
    };
    // The order shows where the disposal cuts in. From OnClose, High's pair is complete before Low
    // is closed. From the typed callback, Low's pair falls between High's two entries, and High's
    // OnClose still runs afterwards. High has type 0 from the button, Low type 2 from the
    // disposal.
    const Case cases[] = {
        {"OnClose", {"High closed by 0", "High OnClose", "Low closed by 2", "Low OnClose"}},
        {"OnCloseWithButtonType", {"High closed by 0", "Low closed by 2", "Low OnClose", "High OnClose"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.disposingCallback);
        log.clear();
        const bool inOnClose = std::string(c.disposingCallback) == "OnClose";
        PopupArguments high = Request("High", &log);
        auto dispose = [this]
        {
            if (!manager->IsDisposed())
                manager->Dispose();
        };
        if (inOnClose)
            high.OnClose = [this, dispose]
            {
                log.push_back("High OnClose");
                dispose();
            };
        else
            high.OnCloseWithButtonType = [this, dispose](PopupArguments::ButtonType t)
            {
                log.push_back("High closed by " + std::to_string(static_cast<int>(t)));
                dispose();
            };
        manager->ShowPopup(high);
        manager->ShowPopup(Request("Low", &log));
        manager->PrimaryAction();
        EXPECT_EQ(log, c.expected);
        EXPECT_TRUE(Queued().empty());
        MakeManager();
    }
}

// The spawn callback of the only popup closes it, dismisses it or disposes the manager: the queue is
// empty when the view's show returns, and the manager reads no head that is not there.
TEST_F(PopupFixture, APopupThatItsSpawnCallbackClosesLeavesAnEmptyQueue)
{
    const char* kinds[] = {"close", "dismiss", "dispose"};
    for (const std::string kind : kinds)
    {
        SCOPED_TRACE(kind);
        // The rounds for "close" and "dismiss" share one manager. One that was disposed cannot
        // show the next popup and is replaced.
        if (manager->IsDisposed())
        {
            manager.reset();
            MakeManager();
        }
        log.clear();
        int closedReports = 0;
        const auto reports = manager->OnPopupClosed.Add([&] { ++closedReports; });
        // The view runs this inside its ShowPopup, so the popup leaves the queue while the
        // manager's own ShowPopup is still under way.
        view->onSpawned = [&]
        {
            if (kind == "close")
                manager->ClosePopup();
            else if (kind == "dismiss")
                manager->DismissActivePopup();
            else
                manager->Dispose();
        };
        view->toggleSets = 0;
        // Cleaner is the telling choice: its data turns the flag on, so a manager that still
        // applied the removed head's data would set the view's toggle and the checks below would
        // see it.
        manager->ShowPopup(Request("Cleaner", &log));
        EXPECT_TRUE(manager->Queue().empty());
        EXPECT_EQ(view->toggleSets, 0) << "the clear-queue flag was set from a head that is gone";
        EXPECT_FALSE(manager->ShouldClearQueue());
        const Names closes = kind == "dismiss" ? Names{} : Names{"Cleaner closed by 2", "Cleaner OnClose"};
        EXPECT_EQ(log, closes) << "a dismissed popup runs no callback, a closed one its two";
        EXPECT_EQ(closedReports, kind == "dispose" ? 0 : 1) << "the layer hid";
        // The handler refers to a counter local to this round, and the manager may live on into
        // the next, so it has to go before the round ends.
        manager->OnPopupClosed.Remove(reports);
    }
}

TEST_F(PopupFixture, ARequestCopiesItsDataAndItsOverrides)
{
    PopupArguments a = Request("Low");
    a.CustomPopupData = CustomPopupData{"T", "D", "P", "S"};
    manager->ShowPopup(a);
    // Refers into the queue's entry, so it holds while the popup stays queued. The checks that use
    // it come before anything closes it.
    const PopupData& copy = manager->CurrentPopUp()->Data;
    EXPECT_EQ(copy.TitleCustomText, "T");
    EXPECT_EQ(copy.DescriptionCustomText, "D");
    EXPECT_EQ(copy.PrimaryButtonCustomText, "P");
    EXPECT_EQ(copy.SecondaryButtonCustomText, "S");
    // Low's file does not name a style and the overrides do not carry one, so this is the default.
    EXPECT_EQ(copy.BackgroundColorStyle, ColorStyle::Secondary);
    EXPECT_EQ(manager->GetActivePopupDescription(), "D");
    // The overrides went into the request's own copy. Loading the asset again shows that later
    // requests for Low start from the file's values.
    auto asset = Engine::Resources::LoadDataAsset<PopupData>("PopupData/Low");
    EXPECT_EQ(asset->DescriptionCustomText, "") << "the shared asset is untouched";
    ASSERT_TRUE(manager->GetPopupData("Low"));
    EXPECT_EQ(manager->GetPopupData("Low")->DescriptionTerm, "Low.Text");
    EXPECT_FALSE(manager->GetPopupData("NoSuchPopup"));
}

TEST_F(PopupFixture, PopupPicturesAreClampedSpritesOverTheWholePicture)
{
    // Wider than it is high, so a sprite with its sides swapped would fail the check for a
    // rectangle of 4 by 2.
    Engine::Texture2D picture(4, 2, Engine::TextureFormat::RGBA32, false);
    std::filesystem::create_directories(folder->path() / "Pictures");
    const std::vector<std::uint8_t> png = picture.EncodeToPNG();
    std::ofstream(folder->path() / "Pictures" / "Square.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    Write("Pictured", R"({"Image": "Pictures/Square", "OverrideImageLandscape": "Pictures/Square"})");
    auto asset = Engine::Resources::LoadDataAsset<PopupData>("PopupData/Pictured");
    ASSERT_TRUE(asset);
    for (const auto& sprite : {asset->Image, asset->OverrideImageLandscape})
    {
        ASSERT_TRUE(sprite);
        // The sprite takes the file's name without folder or extension, although the data refers
        // to "Pictures/Square".
        EXPECT_EQ(sprite->name, "Square");
        EXPECT_EQ(sprite->rect(), Engine::Rect(0, 0, 4, 2));
        // Drawn larger than its pixels, an edge does not blend in the opposite one.
        EXPECT_EQ(sprite->texture()->wrapModeU, Engine::TextureWrapMode::Clamp);
        EXPECT_EQ(sprite->texture()->wrapModeV, Engine::TextureWrapMode::Clamp);
    }
}

TEST_F(PopupFixture, APriorityThatIsNotAWholeNumberInRangeKeepsTheDefaultWithAWarning)
{
    struct Case
    {
        const char* priority;
        int expected;
        bool warns;
    };
    // The smallest and largest int are accepted exactly, and 3000000000 is past 2147483647. A
    // refused value gives 0, not the nearest limit, and neither a fraction, a quoted number nor a
    // boolean is converted.
    const Case cases[] = {
        {"7", 7, false},
        {"-2147483648", std::numeric_limits<int>::min(), false},
        {"2147483647", std::numeric_limits<int>::max(), false},
        {"3000000000", 0, true},
        {"-3000000000", 0, true},
        {"\"10\"", 0, true},
        {"2.5", 0, true},
        {"true", 0, true},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // A name of its own for each case, so that a case reads its own file rather than data
        // already loaded for an earlier one.
        const std::string name = "Priority" + std::to_string(n++);
        Write(name, std::string(R"({"PrimaryButtonTerm": "OK", "Priority": )") + c.priority + "}");
        // Begins anew in each round, so the warning count belongs to this priority alone.
        ZorvTesting::EngineLogCapture logs;
        const std::optional<PopupData> data = manager->GetPopupData(name);
        ASSERT_TRUE(data) << c.priority;
        EXPECT_EQ(data->Priority, c.expected) << c.priority;
        EXPECT_EQ(logs.Messages(Engine::LogType::Warning).size(), c.warns ? 1u : 0u) << c.priority;
        EXPECT_EQ(data->PrimaryButtonTerm, "OK") << "the other fields are read";
    }
}

// The closed popup's close or click callback asks for a debug popup that outranks it and whose data
// turns the clear-queue flag on: that popup shows and stays queued; the removal of the closed one
// clears only debug popups that wait.
TEST_F(PopupFixture, ADebugPopupAskedForByTheClosedPopupShowsAndStays)
{
    // Replaces the fixture's file before a debug popup is asked for, so that showing one turns the
    // clear-queue flag on.
    Write("DebugPopup", R"({"Priority": 2, "ClearQueueToggle": true, "DescriptionTerm": "CUSTOM",
                           "PrimaryButtonTerm": "CUSTOM"})");
    for (const std::string from : {"OnClose", "click"})
    {
        SCOPED_TRACE(from);
        log.clear();
        // Called while Low is closing. The debug popup outranks Low, 2 against 1, and becomes the
        // head with its flag on before Low's removal is finished, which is when that flag could
        // sweep away the debug popup itself.
        auto askForDebug = [this]
        {
            manager->ShowDebugPopup(
                "shown", "OK", std::nullopt, [this] { log.push_back("debug OnClose"); }, nullptr, nullptr);
        };
        PopupArguments low = Request("Low", &log);
        if (from == "OnClose")
            low.OnClose = askForDebug;
        else
            low.OnPrimaryButtonClicked = askForDebug;
        manager->ShowPopup(low);
        if (from == "OnClose")
            manager->ClosePopup();
        else
            manager->PrimaryAction();
        EXPECT_EQ(Queued(), (Names{"DebugPopup"}));
        EXPECT_EQ(view->calls.back(), "show DebugPopup");
        EXPECT_EQ(std::count(log.begin(), log.end(), "debug OnClose"), 0) << "nobody closed the debug popup";
        manager->ClosePopup();
        EXPECT_EQ(log.back(), "debug OnClose");
        EXPECT_FALSE(manager->HasActivePopup());
    }
}

}  // namespace

// The host answers a popup (presses its buttons, closes or dismisses it) after the experience has
// disposed the manager: the disposal closed every queued popup, so the answer finds nothing to
// close. The layer, which goes with the manager, is not faded again, and no close report reaches
// the handlers of a manager that is gone.
TEST_F(PopupFixture, AnAnswerThatReachesADisposedManagerDoesNothing)
{
    const char* answers[] = {"primary", "secondary", "close", "dismiss"};
    for (const std::string answer : answers)
    {
        SCOPED_TRACE(answer);
        log.clear();
        int closedReports = 0;
        manager->OnPopupClosed.Add([&] { ++closedReports; });
        manager->ShowPopup(Request("High", &log));
        manager->Dispose();
        ASSERT_EQ(log, (Names{"High closed by 2", "High OnClose"}));
        // Drops what was recorded up to and including the disposal, so anything found below was
        // caused by the answer.
        view->calls.clear();
        if (answer == "primary")
            manager->PrimaryAction();
        else if (answer == "secondary")
            manager->SecondaryAction();
        else if (answer == "close")
            manager->ClosePopup();
        else
            manager->DismissActivePopup();
        EXPECT_EQ(closedReports, 0);
        // The streamed text is evaluated only when the check fails, and then there is a first call
        // to name, so front() is not reached on an empty list.
        EXPECT_TRUE(view->calls.empty()) << view->calls.front();
        EXPECT_EQ(log.size(), 2u);
        EXPECT_TRUE(manager->Queue().empty());
        manager.reset();
        MakeManager();
    }
}

TEST_F(PopupFixture, APopupAskedForAgainFromItsOwnCloseCallbacksQueuesAgain)
{
    // A requester that asks for its popup once more when it has been closed (a retry that fails
    // at once, say) gets it shown; the closed entry is on its way out, not a duplicate. An exit
    // popup, which stays queued, still drops a second request of its name.
    const char* callbacks[] = {"OnCloseWithButtonType", "OnClose"};
    for (const std::string callback : callbacks)
    {
        for (const std::string name : {"Low", "Exit"})
        {
            SCOPED_TRACE(callback + " of " + name);
            int asked = 0;
            PopupArguments request = Request(name);
            request.ExitApp = name == "Exit";
            // Copied before a callback is attached, so the second request carries none. Otherwise
            // each close would ask for the popup again and Low would never leave the queue.
            PopupArguments again = request;
            auto askAgain = [&] { ++asked, manager->ShowPopup(again); };
            if (callback == "OnClose")
                request.OnClose = askAgain;
            else
                request.OnCloseWithButtonType = [&](PopupArguments::ButtonType) { askAgain(); };
            manager->ShowPopup(request);
            manager->PrimaryAction();
            EXPECT_EQ(asked, 1);
            EXPECT_EQ(Queued(), (Names{name})) << "one entry of the name, queued";
            // Two shows for different reasons: Low is shown for the first and for the repeated
            // request, Exit for the first request and again after the close it survives, its
            // repeated request being dropped.
            EXPECT_EQ(std::count(view->calls.begin(), view->calls.end(), "show " + name), 2);
            EXPECT_NE(view->calls.back(), "layer hide");
            if (name == "Low")
            {
                manager->PrimaryAction();  // the second request's entry has no callbacks
                EXPECT_EQ(asked, 1);
                EXPECT_TRUE(Queued().empty());
                EXPECT_EQ(view->calls.back(), "layer hide");
            }
            // Disposed while this round's callbacks can still run (the exit popup stays queued,
            // and the disposal closes it).
            manager->Dispose();
            MakeManager();
        }
    }
}

TEST_F(PopupFixture, AClosedPopupDoesNotComeBackWhenWhatItsCloseCallbackAskedForCloses)
{
    // The close callback of the popup on screen asks for one that outranks it, and that one is
    // closed again before the callback returns. The closed popup is at the head once more, but it
    // has been closed: it is not shown again, and its close goes on to the next popup.
    const char* closers[] = {"the spawn callback closes it", "the close callback dismisses it"};
    for (const bool queuedBehind : {false, true})
    {
        for (const std::string closer : closers)
        {
            SCOPED_TRACE(closer + (queuedBehind ? ", a popup queued behind" : ""));
            std::vector<std::string> events;
            PopupArguments closed = Request("High", &events);
            closed.OnClose = [&]
            {
                events.push_back("High OnClose");
                // Set just before Exit is asked for, so it runs when Exit appears and closes it
                // inside the ShowPopup call below.
                if (closer == "the spawn callback closes it")
                    view->onSpawned = [&] { manager->ClosePopup(); };
                // Exit outranks High, 9 against 5, so it is shown at once even though High's close
                // is still under way.
                manager->ShowPopup(Request("Exit", &events));  // a name only: it closes as any other
                if (closer == "the close callback dismisses it")
                    manager->DismissActivePopup();
            };
            manager->ShowPopup(closed);
            if (queuedBehind)
                manager->ShowPopup(Request("Low"));
            // Forgets the first showing of High, so that a "show High" counted below could only be
            // a second one.
            view->calls.clear();
            manager->ClosePopup();
            EXPECT_EQ(std::count(view->calls.begin(), view->calls.end(), "show High"), 0)
                << "the closed popup was put on screen again";
            EXPECT_EQ(std::count(events.begin(), events.end(), "High OnClose"), 1);
            if (queuedBehind)
            {
                EXPECT_EQ(Queued(), (Names{"Low"}));
                EXPECT_EQ(view->calls.back(), "show Low");
            }
            else
            {
                EXPECT_TRUE(Queued().empty());
                EXPECT_EQ(view->calls.back(), "layer hide");
            }
            // What the callbacks refer to is local to this round, so the manager is disposed
            // before the round ends.
            manager->Dispose();
            MakeManager();
        }
    }
}
