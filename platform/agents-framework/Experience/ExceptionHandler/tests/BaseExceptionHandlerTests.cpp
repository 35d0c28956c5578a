/*
 * Feeds a `BaseExceptionHandler` prepared exceptions and checks what comes out: the popup
 * requested, the event for the host, the log line and the caller's failure action. The fixture
 * puts a fake popup queue, fake texts and a fake connectivity probe around the handler, and the
 * player loop is stepped by hand. A handling runs up to its first open wait as soon as it is
 * called, then stays open until the test closes the popup at the head of the queue. Tests that run
 * no frames before checking therefore also fix what must happen before that first wait.
 */
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Task.h"
#include "instructions/Exceptions.h"
#include "modelsdk/Assets/Asset.h"
#include "modelsdk/Assets/RequestOperatorAsync.h"
#include "platform/agents-framework/Experience/ExceptionHandler/BaseExceptionHandler.h"
#include "platform/agents-framework/Experience/Popups/IPopupManagerControl.h"
#include "platform/agents-framework/Services/Localization/PluvoLocalizationService.h"
#include "platform/loading/Product/PlatformLoadingException.h"
#include "testing/ModelSdkLogCapture.h"

using namespace ZORVPlatform;
using ZORVPlatform::Agents::PopupManager::IPopupManagerControl;
using ZORVPlatform::Agents::PopupManager::PopupArguments;
using ZORVPlatform::Agents::PopupManager::PopupArgumentsAndData;
using ZORVPlatform::Agents::PopupManager::PopupData;
using VEXO::ModelSDK::EntityStatus;

namespace
{

/// A popup queue: the head is shown; `CloseFront` closes it as the user would.
class FakePopupManager final : public IPopupManagerControl
{
public:
    // Holds copies of the arguments, `OnClose` included. A handling waits for that callback, so
    // removing an entry without calling it is how a test simulates a dropped popup.
    std::deque<PopupArguments> queue;
    // Popup names in the order they were asked for. Closing a popup leaves its name here, so a
    // test can still check it afterwards.
    std::vector<std::string> requested;
    bool throwOnShow = false;

    void ShowPopup(const PopupArguments& popupArguments) override
    {
        // Throws before anything is recorded, so a refused popup appears neither in `requested`
        // nor in `queue`.
        if (throwOnShow)
            throw std::runtime_error("no template");
        requested.push_back(popupArguments.PopupName);
        queue.push_back(popupArguments);
    }
    void CloseFront()
    {
        ASSERT_FALSE(queue.empty());
        // The entry is copied and popped before its callback runs: the copy keeps the callback
        // alive while it executes, and code reached from it already sees the queue without this
        // popup.
        auto front = queue.front();
        queue.pop_front();
        if (front.OnClose)
            front.OnClose();
    }
    void ShowDebugPopup(const std::string&, const std::string&, const std::optional<std::string>&,
                        std::function<void()>, std::function<void()>, std::function<void()>) override
    {
    }
    bool HasActivePopup() override { return !queue.empty(); }
    std::string GetActivePopupDescription() override { return queue.empty() ? "" : queue.front().PopupName; }
    void ClosePopup() override { CloseFront(); }
    void PrimaryAction() override { CloseFront(); }
    void SecondaryAction() override { CloseFront(); }
    void ToggleClearQueue() override {}
    const PopupArgumentsAndData* CurrentPopUp() const override { return nullptr; }
    std::optional<PopupArgumentsAndData> GetFirstPopupArgumentsAndData() override
    {
        if (queue.empty())
            return std::nullopt;
        auto data = GetPopupData(queue.front().PopupName);
        return PopupArgumentsAndData{queue.front(), data.value_or(PopupData{})};
    }
    std::optional<PopupData> GetPopupData(const std::string& popupName) override
    {
        // This one name stands for a popup without data. Other names get terms built from the
        // name: "SkuFailedPopup" gives "SkuFailedPopup.Title", which `FakeLocalization` turns into
        // "text of SkuFailedPopup.Title".
        if (popupName == "UnknownPopup")
            return std::nullopt;
        PopupData data;
        data.TitleTerm = popupName + ".Title";
        data.DescriptionTerm = popupName + ".Description";
        return data;
    }

    void Dispose() override {}
    void Notify(const ZORVPlatform::PAC::EventArgumentPtr&) override {}
    ZORVPlatform::PAC::DebugResponsePtr HandleDebugRequest(ZORVPlatform::PAC::DebugRequest&) override { return nullptr; }
    ZORVPlatform::PAC::IUIPresentationSortOrder* GetUIPresentationSortOrder() override { return nullptr; }
    std::shared_ptr<ZORVPlatform::IUISortingManager> GetSortingManager() override { return nullptr; }
    void SetSafeZoneSettings(std::shared_ptr<ZORVPlatform::DesignSystem::SafeZoneSettings>) override {}
    bool IsShowing() override { return true; }
    bool IsHidden() override { return false; }
};

/// Texts are "text of <key>".
class FakeLocalization final : public Localization::ILocalizationService
{
public:
    void Initialize() override {}
    void AddSource(const std::string&) override {}
    void SetCurrentLocale(const std::string&) override {}
    void SetCurrentLocale(const Engine::CultureInfo&) override {}
    Engine::CultureInfo GetCurrentLocale() override { return Engine::CultureInfo("en"); }
    std::string GetCurrentLocaleCode() override { return "en"; }
    std::string GetString(const std::string& key) override { return "text of " + key; }
    std::vector<Engine::CultureInfo> GetAllLocales() override { return {}; }
};

// An asset frozen in a given end state. Nothing is downloaded; the tests only need its status,
// URL, call stack and type name, the parts that show up in the log line.
class FakeAsset final : public VEXO::ModelSDK::Asset
{
public:
    FakeAsset(VEXO::ModelSDK::EntityStatus status, std::string url, std::string callStack = "")
    {
        EntityStatus = status;
        Args.FullUrl = std::move(url);
        DebugCallStack = std::move(callStack);
    }
    void UnloadResources() override {}
    std::string TypeName() const override { return "Tests.FakeAsset"; }

protected:
    void CreateRequest(const std::string&) override {}
    bool OnFinishedSuccessful() override { return true; }
    std::vector<std::uint8_t> GetPostData() override { return {}; }
};

/// A compound entity: not an asset.
class FakeEntity final : public VEXO::ModelSDK::Entity
{
public:
    explicit FakeEntity(VEXO::ModelSDK::EntityStatus status) { EntityStatus = status; }
    float Progress() override { return 0; }
    Engine::Routine Process(VEXO::ModelSDK::EntityResultHandler) override { return {}; }
    void UnloadResources() override {}
    std::string TypeName() const override { return "Tests.FakeEntity"; }
};

// Builds an asset that counts as required unless `optional` is set. The flag decides whether its
// failure is fatal or merely logged.
std::shared_ptr<VEXO::ModelSDK::Entity> AssetOf(EntityStatus status, const std::string& url, bool optional = false)
{
    auto asset = std::make_shared<FakeAsset>(status, url);
    asset->Optional = optional;
    return asset;
}

// Wraps the entities the way a failed download reports them. The list may be empty or contain
// null, and both cases are tested below.
std::exception_ptr Download(std::vector<std::shared_ptr<VEXO::ModelSDK::Entity>> entities)
{
    return std::make_exception_ptr(VEXO::ModelSDK::RequestOperatorException(std::move(entities)));
}

// One raise of `RaiseLoadingErrorEvent`. The defaulted comparison lets a test compare the whole
// recorded list, so an extra or missing event fails as clearly as a wrong text.
struct LoadingError
{
    std::string title;
    std::string description;
    std::string popupName;
    bool operator==(const LoadingError&) const = default;
};

// Shares one handler and its surroundings between the tests. Counters and recorded lists start
// fresh for each test because gtest builds a new fixture object every time.
class ExceptionHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The player loop is a process-wide singleton, so it is reset before and after each test
        // to keep one test's waiting work out of the next.
        Engine::PlayerLoop::Instance().Reset(true);
        handler = std::make_unique<BaseExceptionHandler>(&popups, localization);
        handler->RaiseLoadingErrorEvent.Add([this](const std::string& title, const std::string& description,
                                                   const std::string& name)
                                            { errors.push_back({title, description, name}); });
        // Replaces the real network check. `connected` is read when the probe runs, not here, so a
        // test can change it after `SetUp`; `probes` shows whether the handler asked at all.
        handler->SetConnectivityProbe(
            [this]() -> Engine::Task<bool>
            {
                ++probes;
                co_return connected;
            });
    }
    void TearDown() override { Engine::PlayerLoop::Instance().Reset(true); }

    Engine::Task<void> Process(std::exception_ptr exception)
    {
        // The failure action only counts its runs, which lets tests tell "not yet", "once" and
        // "twice" apart.
        return handler->ProcessLoadException(std::move(exception), [this] { ++loadFailedRuns; });
    }
    static LoadingError ErrorFor(const std::string& popupName)
    {
        // The full expected event, for example {"text of SkuFailedPopup.Title", "text of
        // SkuFailedPopup.Description", "SkuFailedPopup"}.
        return {"text of " + popupName + ".Title", "text of " + popupName + ".Description", popupName};
    }

    ZorvTesting::ModelSdkLogCapture logs;
    // Declared before `handler` and so destroyed after it: the handler keeps a plain pointer to
    // this object.
    FakePopupManager popups;
    std::shared_ptr<FakeLocalization> localization = std::make_shared<FakeLocalization>();
    std::unique_ptr<BaseExceptionHandler> handler;
    std::vector<LoadingError> errors;
    int loadFailedRuns = 0;
    int probes = 0;
    bool connected = true;
};

// One row of the table: which exception arrives with which connectivity, and the popup, number of
// probe calls and log line that must follow.
struct PopupCase
{
    const char* name;
    // A factory rather than a ready exception, so that the entities and the exception are made
    // inside the running test and not when the table is registered.
    std::function<std::exception_ptr()> exception;
    bool connected;
    const char* popup;
    int probes;
    // Null where the text belongs to a library; the test then checks just that a single warning
    // was logged.
    const char* logLine;
};

class ExceptionTableTest : public ExceptionHandlerTest, public ::testing::WithParamInterface<PopupCase>
{
};

// Checks every row in two halves: with the popup open the host has been told but the failure
// action has not run, and after the close the action has run once and the task is done.
TEST_P(ExceptionTableTest, ShowsPopupReportsItAndRunsTheFailureActionAfterItCloses)
{
    const PopupCase& row = GetParam();
    connected = row.connected;

    auto task = Process(row.exception());
    // Gives the handling time to get past the probe and request its popup. Rows without a download
    // need no probe and would get there without these frames.
    Engine::PlayerLoop::Instance().RunFrames(3);

    // Comparing with a one-element list also catches a popup requested twice.
    EXPECT_EQ(popups.requested, std::vector<std::string>{row.popup});
    EXPECT_EQ(errors, std::vector<LoadingError>{ErrorFor(row.popup)});
    EXPECT_EQ(probes, row.probes);
    if (row.logLine)
        EXPECT_EQ(logs.Warnings(), std::vector<std::string>{row.logLine});
    else
        EXPECT_EQ(logs.Warnings().size(), 1u);
    EXPECT_EQ(loadFailedRuns, 0) << "the failure action waits for the popup";
    EXPECT_FALSE(task.IsCompleted());

    popups.CloseFront();
    // The close releases the wait; the frames let the resumed handling reach the failure action
    // and its own end.
    Engine::PlayerLoop::Instance().RunFrames(2);
    EXPECT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(loadFailedRuns, 1);
}

// Rows made with `Download` ask the probe once, and "failedNetwork" in the log is the opposite of
// its answer: offline gives True and the no-internet popup, online gives False and
// "SkuFailedPopup". The other rows never ask, since their popup follows from the exception type. A
// cancelled required asset still counts as a failure, an empty list is logged with status None, an
// empty popup name falls back to "SkuFailedPopup", and a thrown 42 has no text to log.
INSTANTIATE_TEST_SUITE_P(
    EveryRow, ExceptionTableTest,
    ::testing::Values(
        // "FailedNetwork": the service answered with an error status, so it was reached; only the
        // probe can tell that the device went offline since.
        PopupCase{"ErrorStatusOnline",
                  [] { return Download({AssetOf(EntityStatus::FailedNetwork, "https://cdn/a")}); }, true,
                  "SkuFailedPopup", 1,
                  "Start experience failed: FailedNetwork Tests.FakeAsset failedNetwork False url:https://cdn/a"},
        PopupCase{"ErrorStatusOffline",
                  [] { return Download({AssetOf(EntityStatus::FailedNetwork, "https://cdn/a")}); }, false,
                  "SkuFailedNoInternetPopup", 1,
                  "Start experience failed: FailedNetwork Tests.FakeAsset failedNetwork True url:https://cdn/a"},
        PopupCase{"DataFailureOffline", [] { return Download({AssetOf(EntityStatus::FailedData, "https://cdn/b")}); },
                  false, "SkuFailedNoInternetPopup", 1,
                  "Start experience failed: FailedData Tests.FakeAsset failedNetwork True url:https://cdn/b"},
        PopupCase{"DataFailureOnline", [] { return Download({AssetOf(EntityStatus::FailedData, "https://cdn/c")}); },
                  true, "SkuFailedPopup", 1,
                  "Start experience failed: FailedData Tests.FakeAsset failedNetwork False url:https://cdn/c"},
        PopupCase{"StoppedRequiredLoad",
                  [] { return Download({AssetOf(EntityStatus::Cancelled, "https://cdn/d")}); }, true,
                  "SkuFailedPopup", 1,
                  "Start experience failed: Cancelled Tests.FakeAsset failedNetwork False url:https://cdn/d"},
        PopupCase{"StoppedLoadWithoutEntities", [] { return Download({}); }, false, "SkuFailedNoInternetPopup", 1,
                  "Start experience failed: None  failedNetwork True url:"},
        PopupCase{"ModelVersion",
                  [] { return std::make_exception_ptr(VEXO::QUIBLib::VersionException(12, 0)); }, true,
                  "UpdateAppPopup", 0, nullptr},
        PopupCase{"ModelFormat",
                  [] { return std::make_exception_ptr(Engine::FormatException("Bad brick")); }, true,
                  "SkuFailedPopup", 0, "Start experience failed: Bad brick"},
        PopupCase{"ProductUnknown", [] { return std::make_exception_ptr(SkuDoesNotExistException()); }, true,
                  "SkuDoesNotExistPopup", 0, "Start experience failed: SkuDoesNotExistPopup"},
        PopupCase{"ProductFailed", [] { return std::make_exception_ptr(SkuLoadFailedException()); }, true,
                  "SkuFailedPopup", 0, "Start experience failed: SkuFailedPopup"},
        PopupCase{"ProductFailedWithoutPopupName",
                  [] { return std::make_exception_ptr(PlatformLoadingException("")); }, true, "SkuFailedPopup", 0,
                  "Start experience failed: "},
        PopupCase{"OtherErrorOfTheLibrary",
                  [] { return std::make_exception_ptr(Engine::KeyNotFoundException::ForKey("7")); }, true,
                  "SkuFailedPopup", 0, "Start experience failed: The given key '7' was not present in the dictionary."},
        PopupCase{"AnyOtherError", [] { return std::make_exception_ptr(std::logic_error("boom")); }, true,
                  "SkuFailedPopup", 0, "Start experience failed: boom"},
        PopupCase{"NotAStandardError", [] { return std::make_exception_ptr(42); }, true, "SkuFailedPopup", 0,
                  "Start experience failed: "}),
    [](const ::testing::TestParamInfo<PopupCase>& info) { return std::string(info.param.name); });

// The version error's text is the library's; only its prefix is ours.
TEST_F(ExceptionHandlerTest, VersionErrorLogsTheLibraryMessage)
{
    VEXO::QUIBLib::VersionException error(12, 0);
    auto task = Process(std::make_exception_ptr(error));
    // Checked without running a frame: for an error that needs no probe, the warning must be
    // logged before the handling first waits.
    EXPECT_EQ(logs.Warnings(), std::vector<std::string>{std::string("Start experience failed: ") + error.what()});
}

TEST_F(ExceptionHandlerTest, CancellationGivesNothingButIsStillAnnounced)
{
    int announced = 0;
    handler->OnException.Add([&](std::exception_ptr) { ++announced; });
    // An `OperationCanceledException` ends the handling quietly, unlike the "StoppedRequiredLoad"
    // row, where a download error carries a cancelled asset and does show a popup.
    auto task = Process(std::make_exception_ptr(Engine::OperationCanceledException()));
    Engine::PlayerLoop::Instance().RunFrames(2);
    EXPECT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(popups.requested.empty());
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(loadFailedRuns, 0);
}

TEST_F(ExceptionHandlerTest, OptionalLoadWithoutFailureFlagsOnlyLogsEachAsset)
{
    // Both halves of this test use the same mix of two optional assets and one compound entity;
    // only the entity's `Optional` flag differs. One required entity is enough to make the whole
    // load fatal.
    auto task = Process(Download({AssetOf(EntityStatus::Cancelled, "https://cdn/x", true),
                                  std::make_shared<FakeEntity>(EntityStatus::Cancelled),
                                  AssetOf(EntityStatus::Init, "https://cdn/y", true)}));
    Engine::PlayerLoop::Instance().RunFrames(3);
    // The compound entity is optional only when marked so; here it is not, so the load is fatal.
    EXPECT_EQ(popups.requested, std::vector<std::string>{"SkuFailedPopup"});
    popups.CloseFront();
    Engine::PlayerLoop::Instance().RunFrames(1);
    EXPECT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(loadFailedRuns, 1);

    // Clears the first half's log and popup names. `loadFailedRuns` and `probes` are kept, so the
    // 1 expected of both below is the total of the two halves and means the second half added
    // nothing.
    logs.Clear();
    popups.requested.clear();
    auto optionalEntity = std::make_shared<FakeEntity>(EntityStatus::Cancelled);
    optionalEntity->Optional = true;
    auto optional = Process(Download({AssetOf(EntityStatus::Cancelled, "https://cdn/x", true), optionalEntity,
                                      AssetOf(EntityStatus::Init, "https://cdn/y", true)}));
    Engine::PlayerLoop::Instance().RunFrames(3);
    EXPECT_TRUE(optional.IsCompletedSuccessfully());
    EXPECT_TRUE(popups.requested.empty());
    EXPECT_EQ(loadFailedRuns, 1);
    // One line per optional asset, in list order, even for the one still in `Init`. The compound
    // entity has no URL and gets no line.
    EXPECT_EQ(logs.Warnings(), (std::vector<std::string>{"Optional Asset Load Failed: https://cdn/x",
                                                         "Optional Asset Load Failed: https://cdn/y"}));
    // Still the single call from the first half: a load whose entities are all optional is not
    // worth a network check.
    EXPECT_EQ(probes, 1);
}

TEST_F(ExceptionHandlerTest, FirstFailedEntityIsReportedWithItsCallStack)
{
    auto callStackAsset = std::make_shared<FakeAsset>(EntityStatus::FailedData, "https://cdn/2", "at Load()");
    auto task = Process(Download({AssetOf(EntityStatus::Complete, "https://cdn/1"), callStackAsset,
                                  AssetOf(EntityStatus::FailedNetwork, "https://cdn/3")}));
    Engine::PlayerLoop::Instance().RunFrames(2);
    // A call stack is added on a line of its own with a leading space. Without one the line ends
    // after the URL, as the table's rows show.
    EXPECT_EQ(logs.Warnings(),
              std::vector<std::string>{
                  "Start experience failed: FailedData Tests.FakeAsset failedNetwork False url:https://cdn/2\n"
                  " callstack:at Load()"});
    EXPECT_EQ(popups.requested, std::vector<std::string>{"SkuFailedPopup"});
}

TEST_F(ExceptionHandlerTest, FailedEntityThatIsNoAssetHasNoUrl)
{
    connected = false;
    // The null entry must be passed over rather than dereferenced, and the entity after it is
    // reported with its type name but nothing after "url:".
    auto task = Process(Download({nullptr, std::make_shared<FakeEntity>(EntityStatus::FailedNetwork)}));
    Engine::PlayerLoop::Instance().RunFrames(2);
    EXPECT_EQ(logs.Warnings(), std::vector<std::string>{
                                   "Start experience failed: FailedNetwork Tests.FakeEntity failedNetwork True url:"});
}

TEST_F(ExceptionHandlerTest, EventDescribesTheRequestedPopupWhenAnotherIsQueued)
{
    // This popup is queued ahead of the handler's own. If the handler described the popup on
    // screen instead of the one it requested, the event would carry the wrong name and texts.
    PopupArguments earlier;
    earlier.PopupName = "DeviceBarelySupportedPopup";
    popups.ShowPopup(earlier);
    auto task = Process(std::make_exception_ptr(SkuDoesNotExistException()));
    EXPECT_EQ(errors, std::vector<LoadingError>{ErrorFor("SkuDoesNotExistPopup")});

    // Closes the earlier popup, whose arguments have no callback. The handling waits for the close
    // of its own popup, not for the queue to move.
    popups.CloseFront();
    EXPECT_EQ(loadFailedRuns, 0) << "the earlier popup's close is not ours";
    popups.CloseFront();
    Engine::PlayerLoop::Instance().RunFrames(1);
    EXPECT_EQ(loadFailedRuns, 1);
}

TEST_F(ExceptionHandlerTest, PopupWithoutDataIsStillReportedByName)
{
    // The fake has no data for this name, so title and description are empty, but the host still
    // learns which popup was asked for.
    auto task = Process(std::make_exception_ptr(PlatformLoadingException("UnknownPopup")));
    EXPECT_EQ(errors, (std::vector<LoadingError>{{"", "", "UnknownPopup"}}));
}

TEST_F(ExceptionHandlerTest, ClosingTwiceRunsTheFailureActionOnce)
{
    auto task = handler->ShowPopUp("SkuFailedPopup", [this] { ++loadFailedRuns; });
    // Copied out of the queue so that it can be called twice, as a popup manager reporting the
    // same close twice would. The second call must have no effect.
    auto close = popups.queue.front().OnClose;
    close();
    close();
    Engine::PlayerLoop::Instance().RunFrames(1);
    EXPECT_EQ(loadFailedRuns, 1);
    EXPECT_TRUE(task.IsCompletedSuccessfully());
}

TEST_F(ExceptionHandlerTest, WithoutPopupManagerTheFailureActionRunsAtOnceAndTheHostHears)
{
    // The field is cleared after construction, which works because the handler reads it at the
    // time of each handling. Title and description come from the popup manager's data, so without
    // it the event carries only the name.
    handler->PopUpManagerControl = nullptr;
    auto task = Process(std::make_exception_ptr(SkuLoadFailedException()));
    EXPECT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(loadFailedRuns, 1);
    EXPECT_EQ(errors, (std::vector<LoadingError>{{"", "", "SkuFailedPopup"}}));
}

TEST_F(ExceptionHandlerTest, PopupManagerThatCannotShowDoesNotStrandTheUser)
{
    // A popup that cannot be shown is handled like a missing popup manager: nothing will ever be
    // closed, so waiting would leave the user stuck. The event is then raised without texts,
    // although this fake could supply them.
    popups.throwOnShow = true;
    auto task = Process(std::make_exception_ptr(SkuLoadFailedException()));
    EXPECT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(loadFailedRuns, 1);
    EXPECT_EQ(errors, (std::vector<LoadingError>{{"", "", "SkuFailedPopup"}}));
}

TEST_F(ExceptionHandlerTest, PopupDroppedWithoutClosingCancelsTheWait)
{
    auto task = Process(std::make_exception_ptr(SkuLoadFailedException()));
    // Destroys the queued callback without calling it. The wait could no longer be completed, so
    // it has to end as cancelled, and the failure action does not run because the user closed
    // nothing.
    popups.queue.clear();
    Engine::PlayerLoop::Instance().RunFrames(1);
    EXPECT_TRUE(task.IsCanceled());
    EXPECT_EQ(loadFailedRuns, 0);
}

TEST_F(ExceptionHandlerTest, FailingExceptionListenerDoesNotStopTheHandling)
{
    std::vector<std::string> order;
    // Records its call and then throws. The order checked below shows that `OnException` is raised
    // first and that its failure does not stop the popup or the loading-error event.
    handler->OnException.Add([&](std::exception_ptr) { order.push_back("listener"); throw std::runtime_error("x"); });
    handler->RaiseLoadingErrorEvent.Add([&](const std::string&, const std::string&, const std::string&)
                                        { order.push_back("loading error"); });
    auto task = Process(std::make_exception_ptr(SkuLoadFailedException()));
    EXPECT_EQ(order, (std::vector<std::string>{"listener", "loading error"}));
    EXPECT_EQ(popups.requested, std::vector<std::string>{"SkuFailedPopup"});
}

// Telling the host may fail (its bridge throws); the popup is on screen all the same, so closing
// it must still lead the user on.
TEST_F(ExceptionHandlerTest, AHostThatCannotBeToldDoesNotStrandTheUser)
{
    // Covers both routes to the failure action: after the popup closes, and at once without a
    // popup manager. Listeners stay registered between rounds, so the second round has two that
    // throw.
    for (const bool withPopupManager : {true, false})
    {
        loadFailedRuns = 0;
        popups.queue.clear();
        handler->PopUpManagerControl = withPopupManager ? &popups : nullptr;
        handler->RaiseLoadingErrorEvent.Add([](const std::string&, const std::string&, const std::string&)
                                            { throw std::runtime_error("the bridge is gone"); });
        auto task = Process(std::make_exception_ptr(SkuLoadFailedException()));
        if (withPopupManager)
        {
            EXPECT_EQ(loadFailedRuns, 0) << "the popup is still open";
            popups.CloseFront();
        }
        Engine::PlayerLoop::Instance().RunFrames(1);
        EXPECT_TRUE(task.IsCompletedSuccessfully()) << withPopupManager;
        EXPECT_EQ(loadFailedRuns, 1) << withPopupManager;
    }
}

TEST_F(ExceptionHandlerTest, HandlerGoneDuringTheProbeShowsNothing)
{
    // Keeps the probe unanswered so that the handler can be destroyed in the middle of the wait.
    // The lambda's copy and this object share one result, so setting it here answers the handler's
    // call.
    Engine::CompletionSource<bool> probe;
    handler->SetConnectivityProbe([probe] { return probe.Task(); });
    auto task = Process(Download({AssetOf(EntityStatus::FailedData, "https://cdn/z")}));
    // The handling is now waiting for a handler that is gone. When the answer arrives it must end
    // without reaching for the popup manager.
    handler.reset();
    probe.TrySetResult(true);
    Engine::PlayerLoop::Instance().RunFrames(2);
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_TRUE(popups.requested.empty());
    EXPECT_EQ(loadFailedRuns, 0);
}

TEST_F(ExceptionHandlerTest, PopupManagerGivenLaterIsUsed)
{
    BaseExceptionHandler late(nullptr, nullptr);
    // The pointer and the localization are filled in after construction, as the experience root
    // does, and the handling must use the values it finds when it runs.
    late.PopUpManagerControl = &popups;
    late.LocalizationService = localization;
    std::vector<LoadingError> lateErrors;
    late.RaiseLoadingErrorEvent.Add([&](const std::string& t, const std::string& d, const std::string& n)
                                    { lateErrors.push_back({t, d, n}); });
    // Passes no failure action. The handling must accept that and still complete once the popup is
    // closed.
    auto task = late.ProcessLoadException(std::make_exception_ptr(SkuLoadFailedException()), nullptr);
    EXPECT_EQ(lateErrors, std::vector<LoadingError>{ErrorFor("SkuFailedPopup")});
    popups.CloseFront();
    Engine::PlayerLoop::Instance().RunFrames(1);
    EXPECT_TRUE(task.IsCompletedSuccessfully());
}

// The exit stops the handler while a load-failure popup is still open (or the experience, and the
// handler with it, is gone): the popup's closing, whenever it comes, leads nowhere.
TEST_F(ExceptionHandlerTest, APopupClosedAfterTheHandlerStoppedRunsNoFailureAction)
{
    // Runs four combinations: handler stopped or destroyed, and popup reached through `ShowPopUp`
    // or `ProcessLoadException`. Both entry points have to be tied to the handler's lifetime.
    for (const bool destroyed : {false, true})
    {
        for (const bool direct : {false, true})
        {
            loadFailedRuns = 0;
            popups.queue.clear();
            // A new handler for each round, because a stopped one refuses further handlings. It
            // has the default probe, which is not asked here since the exception is no download
            // failure.
            handler = std::make_unique<BaseExceptionHandler>(&popups, localization);
            auto task = direct ? handler->ShowPopUp("SkuFailedPopup", [this] { ++loadFailedRuns; })
                               : Process(std::make_exception_ptr(SkuLoadFailedException()));
            // Stops the test at once if no popup is open; closing an empty queue below would prove
            // nothing.
            ASSERT_EQ(popups.queue.size(), 1u) << destroyed << direct;
            if (destroyed)
            {
                handler.reset();
            }
            else
            {
                handler->Stop();
            }
            // The queue still holds the callback of the ended handling, so calling it must be
            // harmless even when the handler no longer exists.
            popups.CloseFront();
            Engine::PlayerLoop::Instance().RunFrames(2);
            EXPECT_EQ(loadFailedRuns, 0) << destroyed << direct;
            // The caller's task has to finish as cancelled instead of staying open or reporting
            // success.
            EXPECT_TRUE(task.IsCanceled()) << destroyed << direct;
        }
    }
}

}  // namespace
