#include <gtest/gtest.h>

#include "engine/core/Debug.h"
#include "host/ZorvExperience.h"
#include "FakeHost.h"

using namespace Tavro;

namespace
{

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

class FakeFactory final : public IExperienceManagerFactory
{
public:
    std::vector<std::string> started;
    std::shared_ptr<FakeManager> last;
    std::shared_ptr<IExperienceManager> StartVanilla(const LaunchArgs::LaunchArgsVanilla& args, const LaunchServices& services,
                                                     IVanillaExperienceEventListener&) override
    {
        EXPECT_TRUE(services.urlHandlingProvider && services.vexoAuthHandler);
        started.push_back("vanilla " + args.ProductNumber);
        return last = std::make_shared<FakeManager>();
    }
    std::shared_ptr<IExperienceManager> StartKonvo(const LaunchArgs::LaunchArgsKonvo& args, LaunchArgs::ServiceBackend,
                                                   const LaunchServices&, IKonvoExperienceEventListener&) override
    {
        started.push_back("konvo " + args.ProductNumber);
        return last = std::make_shared<FakeManager>();
    }
};

}  // namespace

TEST(ZorvExperience, EveryBadLaunchReportsAnErrorAndAnExit)
{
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
        EXPECT_EQ(host.Names(), (std::vector<std::string>{"OnLoadingError", "OnExitZorv"})) << c.json;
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
    auto first = factory->last;
    launcher.StartKonvoExperience(R"({"productNumber":"","serviceBackend":"dev"})");
    EXPECT_EQ(factory->started, (std::vector<std::string>{"vanilla 60337"}));
    EXPECT_EQ(host.Names(), (std::vector<std::string>{"OnLoadingError", "OnExitZorv"}));
    launcher.RequestExperienceExit();
    EXPECT_EQ(first->exitRequests, 1);
    first->exited = true;
    launcher.StartKonvoExperience(R"({"productNumber":"","serviceBackend":"dev"})");
    EXPECT_EQ(factory->started.back(), "konvo ");
    EXPECT_EQ(launcher.CurrentExperienceType(), ExperienceType::KONVO);
    Engine::Debug::SetConsoleOutput(true);
}
