/*
 * Checks how the launcher accepts, refuses and reports launches, with no real experience behind
 * it. A launch goes in as JSON text; the launcher reads it and asks the fake factory for a
 * manager, and the factory notes what it was asked for. What the app would see is read back from
 * the fake host, which records calls by name and text. A refused launch must show there as exactly
 * two calls, OnLoadingError and then OnExitZorv. Each scenario builds its own host, initializes
 * the native API after it, and only then creates the launcher, so no calls carry over between
 * scenarios.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <utility>

#include "engine/core/Debug.h"
#include "engine/io/Json.h"
#include "host/ZorvExperience.h"
#include "FakeHost.h"

using namespace Tavro;

namespace
{

// A manager whose state the test sets by hand. An exit request is only counted, so the experience
// goes on running for the launcher until the test sets `exited`.
class FakeManager final : public IExperienceManager
{
public:
    bool exited = false;
    int exitRequests = 0;
    void RequestExperienceExit() override { ++exitRequests; }
    void CancelLoading() override {}
    bool HasExited() const override { return exited; }
    void Dispose() override {}
};

// Hands out fake managers and notes each start as text, such as "vanilla 60337" or "konvo " for an
// empty product number. Both kinds of start also check that the launcher passed the URL provider
// and the auth handler.
class FakeFactory final : public IExperienceManagerFactory
{
public:
    std::vector<std::string> started;
    // Shared with the launcher, so a test can still look at the manager after the launcher has let
    // go of it. A later successful start replaces it.
    std::shared_ptr<FakeManager> last;
    /// Set: the next start throws this text (as a manager that can't be made).
    std::string failNext;
    std::shared_ptr<IExperienceManager> StartVanilla(const LaunchArgs::LaunchArgsVanilla& args, const LaunchServices& services,
                                                     IVanillaExperienceEventListener&) override
    {
        EXPECT_TRUE(services.urlHandlingProvider && services.vexoAuthHandler);
        return Start("vanilla " + args.ProductNumber);
    }
    std::shared_ptr<IExperienceManager> StartKonvo(const LaunchArgs::LaunchArgsKonvo& args, LaunchArgs::ServiceBackend,
                                                   const LaunchServices& services, IKonvoExperienceEventListener&) override
    {
        EXPECT_TRUE(services.urlHandlingProvider && services.vexoAuthHandler);
        return Start("konvo " + args.ProductNumber);
    }

private:
    std::shared_ptr<IExperienceManager> Start(std::string what)
    {
        // Throws before anything is noted, so a failed start leaves `started` and `last` as they
        // were. The exchange empties `failNext` while throwing: with "no room" set, one start
        // fails and the one after it succeeds.
        if (!failNext.empty())
            throw std::runtime_error(std::exchange(failNext, {}));
        started.push_back(std::move(what));
        return last = std::make_shared<FakeManager>();
    }
};

/// The message the launch-argument reader gives for `json`.
template <class Read>
std::string ReaderMessage(Read read, const std::string& json)
{
    // Lets the tables expect whatever text the reader itself gives, so rewording a reader's error
    // needs no change here. If the reader accepted the text, "(no error)" would stand in the
    // comparison.
    try
    {
        read(json);
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST(ZorvExperience, EveryBadLaunchReportsAnErrorAndAnExit)
{
    // The vanilla rows fail on unreadable JSON, null, an empty product number and a missing one.
    // The konvo rows have a product, but an unknown service backend or none at all.
    const struct
    {
        bool konvo;
        const char* json;
    } cases[] = {{false, "not json"}, {false, "null"}, {false, R"({"productNumber":""})"}, {false, "{}"},
                 {true, R"({"productNumber":"1","serviceBackend":"nowhere"})"}, {true, R"({"productNumber":"1"})"}};
    Engine::Debug::SetConsoleOutput(false);
    for (const auto& c : cases)
    {
        HostTests::FakeHost host;
        AndroidNativeAPI::Initialize();
        auto factory = std::make_shared<FakeFactory>();
        ZorvExperience launcher(std::make_shared<ZorvExperienceEventRNBridge>(), factory);
        c.konvo ? launcher.StartKonvoExperience(c.json) : launcher.StartVanillaExperience(c.json);
        // Compares the whole list, so a missing, repeated or swapped report fails as well.
        EXPECT_EQ(host.Names(), (std::vector<std::string>{"OnLoadingError", "OnExitZorv"})) << c.json;
        // The factory must not even be asked: bad arguments are refused before a manager is made.
        EXPECT_TRUE(factory->started.empty()) << c.json;
    }
    Engine::Debug::SetConsoleOutput(true);
}

TEST(ZorvExperience, ASecondStartWhileRunningIsRefused)
{
    Engine::Debug::SetConsoleOutput(false);
    HostTests::FakeHost host;
    AndroidNativeAPI::Initialize();
    auto factory = std::make_shared<FakeFactory>();
    ZorvExperience launcher(std::make_shared<ZorvExperienceEventRNBridge>(), factory);
    launcher.StartVanillaExperience(R"({"productNumber":"60337"})");
    // Kept apart because the later konvo start puts its own manager into `factory->last`.
    auto first = factory->last;
    // These arguments are valid, since a konvo launch may have an empty product number. The same
    // text is accepted below once the first manager has exited, so only the running experience can
    // be the reason for this refusal.
    launcher.StartKonvoExperience(R"({"productNumber":"","serviceBackend":"dev"})");
    EXPECT_EQ(factory->started, (std::vector<std::string>{"vanilla 60337"}));
    EXPECT_EQ(host.Names(), (std::vector<std::string>{"OnLoadingError", "OnExitZorv"}));
    // The request must reach the first manager although a second start was refused in between. It
    // doesn't end the fake; the next line does.
    launcher.RequestExperienceExit();
    EXPECT_EQ(first->exitRequests, 1);
    first->exited = true;
    launcher.StartKonvoExperience(R"({"productNumber":"","serviceBackend":"dev"})");
    // Nothing follows the space because the product number is empty.
    EXPECT_EQ(factory->started.back(), "konvo ");
    EXPECT_EQ(launcher.CurrentExperienceType(), ExperienceType::KONVO);
    Engine::Debug::SetConsoleOutput(true);
}

// Both kinds of launch refuse in the same order (arguments, a running experience, no experience
// in the build, a manager that can't be made) and name the product they know in the exit report.
TEST(ZorvExperience, ARefusedLaunchReportsItsReasonAndTheProductItKnows)
{
    // The state the launcher is in when the launch under test arrives: nothing running, an
    // experience running, no factory given, or a factory whose next start throws.
    enum class Setup
    {
        Idle,
        Running,
        NoManagers,
        ManagerFails,
    };
    const auto readVanilla = [](const std::string& j) { LaunchArgs::ReadVanilla(j); };
    // Reads the arguments and then the backend's name, so that the message for "nowhere" comes
    // from the step that refuses it.
    const auto readKonvo = [](const std::string& j) { LaunchArgs::ParseServiceBackend(LaunchArgs::ReadKonvo(j).ServiceBackend); };
    // `skuId` is what the exit report should name. Unreadable JSON and an empty product number
    // give none, but the konvo launch with the backend "nowhere" still reports "1", as its product
    // was readable before the backend was refused.
    const struct
    {
        bool konvo;
        Setup setup;
        std::string json;
        std::string description;
        std::optional<std::string> skuId;
    } cases[] = {
        {false, Setup::Idle, "not json", ReaderMessage(readVanilla, "not json"), std::nullopt},
        {false, Setup::Idle, R"({"productNumber":""})", "The launch names no product.", std::nullopt},
        {true, Setup::Idle, "not json", ReaderMessage(readKonvo, "not json"), std::nullopt},
        {true, Setup::Idle, R"({"productNumber":"1","serviceBackend":"nowhere"})",
         ReaderMessage(readKonvo, R"({"productNumber":"1","serviceBackend":"nowhere"})"), "1"},
        {false, Setup::Running, R"({"productNumber":"2"})", "An experience is already running.", "2"},
        {true, Setup::Running, R"({"productNumber":"3","serviceBackend":"dev"})", "An experience is already running.", "3"},
        {false, Setup::NoManagers, R"({"productNumber":"4"})", "No experience is available in this build.", "4"},
        {true, Setup::NoManagers, R"({"productNumber":"5","serviceBackend":"dev"})",
         "No experience is available in this build.", "5"},
        {false, Setup::ManagerFails, R"({"productNumber":"6"})", "no room", "6"},
        {true, Setup::ManagerFails, R"({"productNumber":"7","serviceBackend":"dev"})", "no room", "7"},
    };
    Engine::Debug::SetConsoleOutput(false);
    for (const auto& c : cases)
    {
        HostTests::FakeHost host;
        AndroidNativeAPI::Initialize();
        auto factory = std::make_shared<FakeFactory>();
        ZorvExperience launcher(std::make_shared<ZorvExperienceEventRNBridge>(),
                                c.setup == Setup::NoManagers ? nullptr : factory);
        // Puts a first experience in place through the launcher itself. The assertion stops the
        // test if that start failed, as the row would then test a different refusal.
        if (c.setup == Setup::Running)
        {
            launcher.StartVanillaExperience(R"({"productNumber":"60337"})");
            ASSERT_EQ(factory->started.size(), 1u);
        }
        if (c.setup == Setup::ManagerFails)
            factory->failNext = "no room";
        // Taken after the setup, so for a running experience it is the type of that first launch.
        // A refused konvo launch must not overwrite it.
        const auto typeBefore = launcher.CurrentExperienceType();
        c.konvo ? launcher.StartKonvoExperience(c.json) : launcher.StartVanillaExperience(c.json);

        const auto calls = host.Calls();
        // The checks below index both calls, so any other number has to stop here.
        ASSERT_EQ(calls.size(), 2u) << c.json;
        EXPECT_EQ(calls[0].name, "OnLoadingError");
        const auto error = Engine::ParseJson(calls[0].Text());
        EXPECT_EQ(error.value("title", ""), "Launch failed") << c.json;
        EXPECT_EQ(error.value("description", ""), c.description) << c.json;
        EXPECT_EQ(error.value("id", ""), "SkuFailedPopup") << c.json;
        EXPECT_EQ(calls[1].name, "OnExitZorv");
        const auto report = Engine::ParseJson(calls[1].Text());
        const Engine::Json* sku = Engine::FindMember(report, "skuId");
        // A missing skuId and one that is no string both become nullopt. The pointer is tested
        // first because the member may not be there.
        EXPECT_EQ(sku && sku->is_string() ? std::optional(sku->get<std::string>()) : std::nullopt, c.skuId) << c.json;

        if (c.setup == Setup::ManagerFails)
        {
            // The type of the failed launch stays, but nothing runs: the next start goes through.
            EXPECT_EQ(launcher.CurrentExperienceType(), c.konvo ? ExperienceType::KONVO : ExperienceType::VANILLA);
            // The factory fails only once, so this start goes through on the same launcher.
            // `started` holds just this entry, because the failed attempt was never noted.
            launcher.StartVanillaExperience(R"({"productNumber":"60337"})");
            EXPECT_EQ(factory->started, (std::vector<std::string>{"vanilla 60337"})) << c.json;
        }
        else
        {
            // A launch refused before its manager was asked for leaves the launcher as it was.
            EXPECT_EQ(launcher.CurrentExperienceType(), typeBefore) << c.json;
            // The single entry of a running setup is the first launch; the refused one must add
            // nothing.
            EXPECT_EQ(factory->started.size(), c.setup == Setup::Running ? 1u : 0u) << c.json;
        }
    }
    Engine::Debug::SetConsoleOutput(true);
}

// The engine unload disposes the launcher, but the host's start callbacks stay connected until the
// next setup replaces them: a start that comes in between would run an experience that no unload
// ends any more. It is refused and reported like any other refused launch.
TEST(ZorvExperience, AStartAfterDisposeIsRefused)
{
    Engine::Debug::SetConsoleOutput(false);
    for (const bool konvo : {false, true})
    {
        HostTests::FakeHost host;
        AndroidNativeAPI::Initialize();
        auto factory = std::make_shared<FakeFactory>();
        ZorvExperience launcher(std::make_shared<ZorvExperienceEventRNBridge>(), factory);
        launcher.StartVanillaExperience(R"({"productNumber":"60337"})");
        // With the first manager marked as exited, the refusal below can't be put down to a
        // running experience; only the dispose is left as its reason.
        factory->last->exited = true;
        launcher.Dispose();
        // Drops what the start and the dispose may have reported, so the two calls counted below
        // belong to the refused launch alone.
        host.calls.clear();

        konvo ? launcher.StartKonvoExperience(R"({"productNumber":"8","serviceBackend":"dev"})")
              : launcher.StartVanillaExperience(R"({"productNumber":"8"})");
        EXPECT_EQ(factory->started, (std::vector<std::string>{"vanilla 60337"})) << konvo;
        EXPECT_EQ(launcher.CurrentExperienceType(), ExperienceType::NONE) << konvo;
        const auto calls = host.Calls();
        ASSERT_EQ(calls.size(), 2u) << konvo;
        EXPECT_EQ(calls[0].name, "OnLoadingError");
        EXPECT_EQ(calls[1].name, "OnExitZorv");
        EXPECT_EQ(Engine::ParseJson(calls[1].Text()).value("skuId", ""), "8") << konvo;

        // Both must do nothing after the dispose. `factory->last` is still the first manager, as
        // the refused start made no other, so its count shows whether the launcher still held on
        // to it.
        launcher.RequestExperienceExit();
        launcher.CancelLoading();
        EXPECT_EQ(factory->last->exitRequests, 0) << "the disposed launcher forgot its manager";
    }
    Engine::Debug::SetConsoleOutput(true);
}
