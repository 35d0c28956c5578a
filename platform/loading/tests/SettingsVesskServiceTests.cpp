/*
 * Checks which requests get authorisation headers from a service loaded from settings JSON, and
 * that the secret stays out of the log. The first test asks the service directly, with an
 * environment, and captures log messages while it does so. The second goes through AuthHeadersFor,
 * the path of the content providers, and compares the header value for each address. In both, a
 * request gets headers when its scheme, host and port match a configured origin.
 */
#include <gtest/gtest.h>

#include "engine/core/Debug.h"
#include "modelsdk/Providers/ProviderSupport.h"
#include "platform/loading/Config/LoadArgs.h"
#include "platform/loading/Config/SettingsVesskService.h"

using namespace ZORVPlatform;

TEST(SettingsVesskService, HeadersOnlyForTheirOriginAndNeverInTheLog)
{
    std::string logged;
    auto handler = [&logged](const std::string& message, const std::string& stack, Engine::LogType, bool)
    { logged += message + stack; };
    // The handler writes to a local string by reference, so the handle is kept to remove it before
    // that string goes away.
    const auto handle = Engine::Debug::logMessageReceived.Add(handler);

    // The second entry has an origin but no headers; loading must get past it and still offer the
    // PRODUCTION entry.
    auto service = std::make_shared<Vessk::SettingsVesskService>(Vessk::SettingsVesskService::FromSettingsJson(
        R"({"PRODUCTION":{"origin":"https://svc.example","headers":{"Authorization":"Bearer s3cret-token"}},
            "7":{"origin":"https://x"}})"));
    EXPECT_TRUE(service->HasKeychain(ServiceBackend::PRODUCTION));
    EXPECT_FALSE(service->HasKeychain(ServiceBackend::QA));
    const auto headers = service->GetAuthHeader("https://svc.example/api/v1/x", std::nullopt, ServiceBackend::PRODUCTION);
    ASSERT_TRUE(headers.has_value());
    // Each of the next three calls changes one thing against the match above: the host, the
    // scheme, then the environment.
    EXPECT_FALSE(service->GetAuthHeader("https://other.example/", std::nullopt, ServiceBackend::PRODUCTION));
    EXPECT_FALSE(service->GetAuthHeader("http://svc.example/", std::nullopt, ServiceBackend::PRODUCTION));
    EXPECT_FALSE(service->GetAuthHeader("https://svc.example/", std::nullopt, ServiceBackend::QA));
    EXPECT_FALSE(Vessk::SettingsVesskService().GetAuthHeader("https://svc.example/", std::nullopt,
                                                             ServiceBackend::PRODUCTION))
        << "no key is built in";

    EXPECT_EQ(service->GetLoadedKeychainForEnvironment(ServiceBackend::PRODUCTION)->size(), 1u);
    EXPECT_FALSE(service->GetLoadedKeychainForEnvironment(ServiceBackend::QA).has_value());

    // The arguments carry the service, so their text form could bring the token into the log. Both
    // the text and the captured messages are searched.
    LoadArgs args;
    args.ZorvVesskService = service;
    const std::string text = args.ToString();
    Engine::Debug::Log(text);
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    EXPECT_EQ(logged.find("s3cret"), std::string::npos);
    EXPECT_EQ(logged.find("Authorization"), std::string::npos);
    Engine::Debug::logMessageReceived.Remove(handle);
}

// The content providers ask for a request's headers with the environment NONE: the service then
// picks the environment by the address, so each configured origin gets its own headers and no other
// address gets any.
TEST(SettingsVesskService, ProvidersGetTheHeadersOfTheOriginTheyAsk)
{
    auto service =
        std::make_shared<Vessk::SettingsVesskService>(Vessk::SettingsVesskService::FromSettingsJson(
            R"({"PRODUCTION":{"origin":"https://svc.example","headers":{"Authorization":"production"}},
            "QA":{"origin":"https://qa.example:8443","headers":{"Authorization":"qa"}}})"));
    struct Case
    {
        std::string url;
        std::string authorization;  // empty: no headers
    };
    // The port is part of the origin: qa.example with 8443 matches, while the same host without a
    // port does not. Plain http to a configured https host gets nothing either.
    const std::vector<Case> cases = {
        {"https://svc.example/api/v1/buildinginstructions?ProductNumber=1", "production"},
        {"https://qa.example:8443/api/v1/Misc", "qa"},
        {"https://qa.example/api/v1/Misc", ""},
        {"http://svc.example/api/v1", ""},
        {"https://other.example/a.png", ""},
    };
    for (const Case& c : cases)
    {
        const auto headers = VEXO::ModelSDK::Providers::AuthHeadersFor(service, c.url, c.url);
        if (c.authorization.empty())
        {
            EXPECT_FALSE(headers.has_value()) << c.url;
            continue;
        }
        // Stops here on a missing result, since the next line dereferences it.
        ASSERT_TRUE(headers.has_value()) << c.url;
        const auto found = headers->Find("Authorization");
        ASSERT_TRUE(found != nullptr) << c.url;
        EXPECT_EQ(*found, c.authorization) << c.url;
    }
    // Asked for one environment, the service answers only with that environment's headers.
    EXPECT_FALSE(
        service->GetAuthHeader("https://qa.example:8443/", std::nullopt, ServiceBackend::PRODUCTION));
}
