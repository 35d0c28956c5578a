/*
 * Drives the handlers that pass logins, photo saves, URL openings and device popups to the host
 * app, with a fake host at the other end. A request shows up in host.Calls, and host.Invoke plays
 * the host's answer back through the bridge's static callbacks. Logins and popups return tasks, so
 * their tests run the player loop before reading a result; photo and URL answers reach a plain
 * callback inside the Invoke call. NativeBridge::Initialize has to run before a handler sends
 * anything, and one test delays it to see the sends fail.
 */
#include <gtest/gtest.h>

#include "engine/core/PlayerLoop.h"
#include "host/HostServiceHandlers.h"
#include "FakeHost.h"

using namespace Tavro;

namespace
{
// Has both things a login needs to succeed: success as a JSON boolean and a user with an id. The
// rejected answers in the first test each lack at least one of them.
const char* const GoodAnswer = R"({"success":true,"user":{"id":"u1","nickname":"N","age":9}})";

/// A waiting request takes the host's answer at the next frame.
void NextFrame()
{
    Engine::PlayerLoop::Instance().RunFrames(1);
}
}  // namespace

TEST(LoginHandler, EachRequestStartsFromNoUser)
{
    HostTests::FakeHost host;
    NativeBridge::Initialize();
    RNBridgeVexoAuthHandler handler;

    auto first = handler.Login();
    auto second = handler.Login();
    // Each login sends its own host call, yet the single answer that follows completes both tasks:
    // second yields nickname N without another Invoke.
    EXPECT_EQ(host.Calls("OnLogin").size(), 2u);
    host.Invoke("OnLoginComplete", {std::string(GoodAnswer)});
    EXPECT_FALSE(first.IsCompleted()) << "the answer is taken at the next frame";
    NextFrame();
    // ASSERT leaves the test here if the task is unfinished, so Result() is not read from a task
    // without one.
    ASSERT_TRUE(first.IsCompletedSuccessfully());
    EXPECT_TRUE(first.Result().success);
    EXPECT_EQ(first.Result().user.id, "u1");
    EXPECT_EQ(second.Result().user.nickname, "N");

    // Each answer fails in its own way: empty, not JSON, refused, a user without id, no user, and
    // success as the string "true" instead of a boolean. Two of them carry the id u2, which must
    // not show up in the failed result.
    for (const char* answer : {"", "not json", R"({"success":false,"user":{"id":"u2"}})", R"({"success":true,"user":{}})",
                               R"({"success":true})", R"({"success":"true","user":{"id":"u2"}})"})
    {
        auto login = handler.Login();
        host.Invoke("OnLoginComplete", {std::string(answer)});
        NextFrame();
        ASSERT_TRUE(login.IsCompletedSuccessfully()) << answer;
        EXPECT_FALSE(login.Result().success) << answer;
        EXPECT_FALSE(login.Result().user.id.has_value()) << answer;
    }

    auto cancelled = handler.Login();
    // Cancelling completes the waiting task with success false, so an awaiting caller goes on
    // normally. Destroying the handler is different: its tasks end as cancelled.
    handler.CancelPendingLogins();
    NextFrame();
    ASSERT_TRUE(cancelled.IsCompletedSuccessfully());
    EXPECT_FALSE(cancelled.Result().success);
}

TEST(PhotoAndUrlHandlers, EachAnswerGoesToItsOwnRequest)
{
    HostTests::FakeHost host;
    NativeBridge::Initialize();
    RNSaveToPhotoLibraryHandler photos;
    std::vector<std::string> answers;
    photos.SavePhotoToLibrary("a.png", [&](bool ok) { answers.push_back(std::string("a ") + (ok ? "1" : "0")); });
    photos.SavePhotoToLibrary("b.png", [&](bool ok) { answers.push_back(std::string("b ") + (ok ? "1" : "0")); });
    // The host's answer names no request, so answers are matched in sending order: true goes to
    // a.png and false to b.png.
    host.Invoke("OnSaveToPhotoLibraryHandled", {true});
    host.Invoke("OnSaveToPhotoLibraryHandled", {false});
    host.Invoke("OnSaveToPhotoLibraryHandled", {true});  // nothing waits: dropped
    EXPECT_EQ(answers, (std::vector<std::string>{"a 1", "b 0"}));
    EXPECT_EQ(host.Calls("OnSavePhotoToLibrary")[0].Text(), R"({"path":"a.png"})");

    std::vector<bool> opened;
    {
        // The inner scope destroys this handler while its request is still unanswered; the handler
        // built next takes over the bridge's URL callback.
        ExperienceUrlHandler firstLaunch;
        firstLaunch.OpenUrl("https://x", true, [&](bool ok) { opened.push_back(ok); });
    }
    ExperienceUrlHandler secondLaunch;
    // This callback stores the negated answer to show who received it: the host's false is
    // recorded as true here, but would be recorded as false by the first launch's callback.
    secondLaunch.OpenUrl("https://y", false, [&](bool ok) { opened.push_back(!ok); });
    host.Invoke("OnSetUrlPassed", {false});
    EXPECT_EQ(opened, (std::vector<bool>{true})) << "only the latest launch's handler receives the answer";
    EXPECT_EQ(host.Calls("OnOpenUrl")[0].Text(), R"({"url":"https://x","useParentalGate":true})");
}

TEST(PhotoAndUrlHandlers, ARequestTheHostNeverReceivedTakesNoAnswer)
{
    HostTests::FakeHost host;
    RNSaveToPhotoLibraryHandler photos;
    ExperienceUrlHandler urls;
    std::vector<std::string> answers;
    // The bridge class isn't set up yet: sending the request fails, so the host will never answer it.
    EXPECT_THROW(photos.SavePhotoToLibrary("a.png", [&](bool) { answers.push_back("photo a"); }),
                 Engine::JavaException);
    EXPECT_THROW(urls.OpenUrl("https://a", false, [&](bool) { answers.push_back("url a"); }),
                 Engine::JavaException);

    NativeBridge::Initialize();
    photos.SavePhotoToLibrary("b.png", [&](bool) { answers.push_back("photo b"); });
    urls.OpenUrl("https://b", false, [&](bool) { answers.push_back("url b"); });
    // If the failed request had stayed in the queue, this first answer would go to "photo a" and
    // "photo b" would still be waiting. The URL answer checks the same for the other handler.
    host.Invoke("OnSaveToPhotoLibraryHandled", {true});
    host.Invoke("OnSetUrlPassed", {true});
    EXPECT_EQ(answers, (std::vector<std::string>{"photo b", "url b"}));
}

TEST(DeviceSupportPopupHandler, AnswersAndCancellation)
{
    HostTests::FakeHost host;
    NativeBridge::Initialize();
    RNDeviceSupportPopupHandler handler;
    auto barely = handler.ShowDeviceBarelySupportedPopup();
    host.Invoke("OnDeviceBarelySupportedPopupContinued");
    NextFrame();
    ASSERT_TRUE(barely.IsCompletedSuccessfully());
    EXPECT_FALSE(barely.Result().IsExit());
    auto notSupported = handler.ShowDeviceUnsupportedPopup();
    EXPECT_FALSE(notSupported.IsCompleted());
    // A cancelled popup completes as an exit, just as an unanswered one does after its timeout, so
    // the user goes on only after an explicit "continued".
    handler.CancelPendingPopups();
    NextFrame();
    ASSERT_TRUE(notSupported.IsCompletedSuccessfully());
    EXPECT_TRUE(notSupported.Result().IsExit());
    EXPECT_EQ(host.Calls("OnShowDeviceNotSupportedPopup").size(), 1u);
}

TEST(HostServiceHandlers, AnswersThatComeAfterTheHandlerIsGoneAreDropped)
{
    HostTests::FakeHost host;
    NativeBridge::Initialize();
    int answered = 0;
    // The tasks and the counter live outside the inner scope because they are examined after the
    // handlers are destroyed.
    Engine::Task<ZORVPlatform::VEXOAuth::LoginResult> login;
    Engine::Task<ZORVPlatform::Providers::DSPopupResult> popup;
    {
        RNBridgeVexoAuthHandler auth;
        RNSaveToPhotoLibraryHandler photos;
        ExperienceUrlHandler urls;
        RNDeviceSupportPopupHandler popups;
        login = auth.Login();
        photos.SavePhotoToLibrary("a.png", [&](bool) { ++answered; });
        urls.OpenUrl("https://x", false, [&](bool) { ++answered; });
        popup = popups.ShowDeviceBarelySupportedPopup();
    }
    // The bridge still holds the answers' connections; they must not reach the handlers.
    host.Invoke("OnLoginComplete", {std::string(GoodAnswer)});
    host.Invoke("OnSaveToPhotoLibraryHandled", {true});
    host.Invoke("OnSetUrlPassed", {true});
    host.Invoke("OnDeviceBarelySupportedPopupExited");
    host.Invoke("OnDeviceBarelySupportedPopupContinued");
    host.Invoke("OnDeviceNotSupportedPopupExited");
    EXPECT_EQ(answered, 0);
    EXPECT_TRUE(login.IsCanceled()) << "a request the handler took with it ends cancelled";
    EXPECT_TRUE(popup.IsCanceled());
}

TEST(HostServiceHandlers, AHostThatNeverAnswersDoesNotHoldTheLaunch)
{
    HostTests::FakeHost host;
    NativeBridge::Initialize();
    // Counted in milliseconds: 10 frames of 0.1 s reach 1.0 s and all three requests still wait,
    // then 12 more reach 2.2 s, past the 2 s limit.
    const int timeout = 2000;
    RNBridgeVexoAuthHandler auth(timeout);
    RNDeviceSupportPopupHandler popups(timeout);
    auto login = auth.Login();
    auto barely = popups.ShowDeviceBarelySupportedPopup();
    auto notSupported = popups.ShowDeviceUnsupportedPopup();

    Engine::PlayerLoop::Instance().RunFrames(10, 0.1f);  // 1 s: still waiting
    EXPECT_FALSE(login.IsCompleted());
    EXPECT_FALSE(barely.IsCompleted());
    Engine::PlayerLoop::Instance().RunFrames(12, 0.1f);
    ASSERT_TRUE(login.IsCompletedSuccessfully());
    EXPECT_FALSE(login.Result().success) << "no answer: no user";
    ASSERT_TRUE(barely.IsCompletedSuccessfully());
    EXPECT_TRUE(barely.Result().IsExit()) << "no answer: the user does not go on";
    ASSERT_TRUE(notSupported.IsCompletedSuccessfully());
    EXPECT_TRUE(notSupported.Result().IsExit());

    // A late answer finds nothing waiting; the next request waits for an answer of its own.
    host.Invoke("OnLoginComplete", {std::string(GoodAnswer)});
    // Sent after the late answer, so that answer must not have been kept for it. The task stays
    // open over a frame and completes with the second Invoke.
    auto next = auth.Login();
    NextFrame();
    EXPECT_FALSE(next.IsCompleted());
    host.Invoke("OnLoginComplete", {std::string(GoodAnswer)});
    NextFrame();
    ASSERT_TRUE(next.IsCompletedSuccessfully());
    EXPECT_TRUE(next.Result().success);
}
