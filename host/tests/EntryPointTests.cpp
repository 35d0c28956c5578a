/*
 * Drives the entry point through its life against a fake host: delayed loading, forwarding of host
 * callbacks and logs, unloading, and a start without the host bridge. The fixture's factory hands
 * the entry point a recording launcher, so a test checks both ends: what the host was sent and
 * what the launcher was told. Time passes only when a test advances the player loop, which makes
 * the waits countable in frames.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/core/PlayerLoop.h"
#include "engine/io/Application.h"
#include "host/EntryPoint.h"
#include "FakeHost.h"

using namespace Tavro;

namespace
{

class RecordingLauncher final : public IZorvExperience
{
public:
    std::vector<std::string> calls;
    bool throwOnDispose = false;
    // The payload is joined to the name, so one vector comparison checks order and arguments: "{}"
    // is recorded as "vanilla {}".
    void StartVanillaExperience(const std::string& json) override { calls.push_back("vanilla " + json); }
    void StartKonvoExperience(const std::string& json) override { calls.push_back("konvo " + json); }
    void RequestExperienceExit() override { calls.push_back("exit"); }
    void CancelLoading() override { calls.push_back("cancel"); }
    void Dispose() override
    {
        // Recorded before the throw, so a failing dispose still shows up in the calls.
        calls.push_back("dispose");
        if (throwOnDispose)
        {
            throw std::runtime_error("dispose failed");
        }
    }
};

class EntryPointTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Engine::Debug::SetConsoleOutput(false);
        EntryPoint::Reset();
        // The lambda reads the member when it runs, not now.
        EntryPoint::SetLauncherFactory([this] { return launcher; });
    }
    void TearDown() override
    {
        EntryPoint::Reset();
        Engine::Debug::SetConsoleOutput(true);
    }
    int Count(const std::string& name) { return static_cast<int>(host.Calls(name).size()); }

    HostTests::FakeHost host;
    // Shared ownership lets a test read the calls after the entry point has let go of the
    // launcher.
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
};

}  // namespace

TEST_F(EntryPointTest, PluvoLoadedOnceAfterTheWaitWithTheCallbacksConnected)
{
    EntryPoint::OnInitialized();
    host.Invoke("OnStartVanillaExperience", {std::string("early")});
    Engine::PlayerLoop::Instance().RunFrames(5, 0.016f);  // 80 ms
    EXPECT_EQ(Count("OnPluvoLoaded"), 0);
    EXPECT_FALSE(EntryPoint::IsLoaded());
    // Eight frames make 128 ms, so the wait must end after 80 ms and by 128 ms.
    Engine::PlayerLoop::Instance().RunFrames(3, 0.016f);
    EXPECT_EQ(Count("OnPluvoLoaded"), 1);
    Engine::PlayerLoop::Instance().RunFrames(30, 0.016f);
    EXPECT_EQ(Count("OnPluvoLoaded"), 1);

    host.Invoke("OnStartVanillaExperience", {std::string("{}")});
    host.Invoke("OnStartKonvoExperience", {std::string("{\"k\":1}")});
    host.Invoke("OnRequestExperienceExit");
    host.Invoke("OnCancelLoading");
    EXPECT_EQ(launcher->calls, (std::vector<std::string>{"vanilla {}", "konvo {\"k\":1}", "exit", "cancel"}))
        << "the early start before setup is dropped";
}

TEST_F(EntryPointTest, LogLinesAreForwardedUntilTheUnloadHasCleanedUp)
{
    EntryPoint::OnInitialized();
    Engine::PlayerLoop::Instance().RunFrames(10, 0.016f);
    Engine::Debug::LogWarning("look out");
    const auto logs = host.Calls("OnPluvoLog");
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back().Text(), "look out");
    // The second argument carries the severity as an int; a warning arrives as 2.
    EXPECT_EQ(std::get<int>(logs.back().args[1]), 2);

    launcher->throwOnDispose = true;
    // A launcher built from here on would be this one, so the first keeps recording only its own
    // calls.
    auto second = std::make_shared<RecordingLauncher>();
    EntryPoint::SetLauncherFactory([second] { return second; });
    Engine::Application::Unload();
    // The clean-up needs frames to finish; the limit is 1000 frames, 16 s of simulated time.
    EXPECT_TRUE(Engine::PlayerLoop::Instance().AdvanceUntil([] { return !EntryPoint::IsLoaded(); }, 1000, 0.016f));
    EXPECT_EQ(launcher->calls.back(), "dispose");
    const auto texts = [&] {
        std::vector<std::string> out;
        for (const auto& c : host.Calls("OnPluvoLog"))
            out.push_back(c.Text());
        return out;
    }();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Pluvo unloading"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Pluvo cleaned up"), texts.end()) << "a failing dispose doesn't stop the clean-up";
    const std::size_t before = host.Calls("OnPluvoLog").size();
    Engine::Debug::Log("after the unload");
    EXPECT_EQ(host.Calls("OnPluvoLog").size(), before);
    EXPECT_FALSE(EntryPoint::IsLoaded());

    Engine::Application::Unload();  // the handler removed itself
    Engine::PlayerLoop::Instance().RunFrames(3, 0.016f);
    // A handler still subscribed would have disposed the launcher a second time.
    EXPECT_EQ(std::count(launcher->calls.begin(), launcher->calls.end(), "dispose"), 1);
}

TEST_F(EntryPointTest, WithoutTheHostBridgeNothingIsBuiltOrSent)
{
    Engine::JavaRegistry::UnregisterClass(AndroidBridgeClassName);
    EntryPoint::OnInitialized();
    // 320 ms is well past the 128 ms that suffice for a normal load, so staying unloaded is not
    // just being early.
    Engine::PlayerLoop::Instance().RunFrames(20, 0.016f);
    EXPECT_FALSE(EntryPoint::IsLoaded());
    EXPECT_TRUE(EntryPoint::Experiences().empty());
}
