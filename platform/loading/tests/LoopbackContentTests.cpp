// The configuration and the global data loaded from the sample content served over https on the
// loopback interface, as a launch loads them from the content services.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ContentServiceFixture.h"
#include "engine/web/WebRequest.h"
#include "platform/loading/Config/ConfigurationLoading.h"
#include "testing/LoopbackContentServer.h"

using namespace ZORVPlatform;

namespace
{

class LoopbackContent : public LoadingTest::ContentServiceFixture
{
protected:
    void SetUp() override
    {
        ContentServiceFixture::SetUp();
        ServeConfigurationFrom(server.Base());
    }

    ZorvTesting::LoopbackContentServer server;
};

TEST_F(LoopbackContent, ConfigurationAndGlobalDataLoadOncePerOptions)
{
    ConfigurationAccessorCache configurations;
    GlobalDataAccessorCache globals;
    LoadArgs args;
    args.Locale = "en-us";
    ZorvAppSettings settings;

    auto configuration = Drive(configurations.Get(ConfigurationLoaderOptions(&args, &settings), nullptr));
    ASSERT_TRUE(configuration);
    EXPECT_EQ(server.CountOf("/configs/zorv/zorvcomponent/android/1/en-us.json"), 1u);
    ASSERT_TRUE(configuration->Endpoints);
    // The documents name this server, not the placeholder base.
    EXPECT_EQ(configuration->Endpoints->FindEndpoint("stickersrotation"),
              server.Base() + "/globaldata/stickersrotation.xml");
    EXPECT_EQ(configuration->Endpoints->Microservice(), server.Base() + "/api/v1");

    auto global = Drive(globals.Get(GlobalDataAccessorCacheOptions(&args, &settings), configuration));
    ASSERT_TRUE(global);
    EXPECT_FALSE(global->StickerRotations.empty());
    EXPECT_FALSE(global->SkuPerformanceConfig.empty());
    EXPECT_EQ(global->ZorvAssetProvider, configuration->Provider);
    EXPECT_EQ(server.CountOf("/globaldata/stickersrotation.xml"), 1u);
    // Online (the probe of the configuration service reached the server): the material library comes too; the configuration
    // enables the survey, so both cards (the "default" ones: none for "en").
    EXPECT_EQ(server.CountOf("/api/v1/SpecialMaterials"), 1u);
    EXPECT_EQ(server.CountOf("/globaldata/npscard_available_default.png"), 1u);
    EXPECT_EQ(server.CountOf("/globaldata/npscard_taken_default.png"), 1u);
    ASSERT_TRUE(global->NpsConfiguration.has_value());
    ASSERT_TRUE(global->NpsConfiguration->AvailableNpsCard);
    EXPECT_EQ(global->NpsConfiguration->AvailableNpsCard->width(), 8);

    // The same options with the locale in another case: the same objects, nothing downloaded.
    const size_t before = server.Requests().size();
    args.Locale = "EN-US";
    auto again = Drive(configurations.Get(ConfigurationLoaderOptions(&args, &settings), nullptr));
    auto globalAgain = Drive(globals.Get(GlobalDataAccessorCacheOptions(&args, &settings), again));
    EXPECT_EQ(again.get(), configuration.get());
    EXPECT_EQ(globalAgain.get(), global.get());
    EXPECT_EQ(server.Requests().size(), before);
}

TEST_F(LoopbackContent, AFailedDownloadFailsTheLoadAndTheNextRequestLoadsAgain)
{
    ConfigurationAccessorCache configurations;
    LoadArgs args;
    ZorvAppSettings settings;
    const ConfigurationLoaderOptions options(&args, &settings);
    server.Fail("/configs/zorv/zorvcomponent/android/1/en-us.json", 500);
    EXPECT_ANY_THROW(Drive(configurations.Get(options, nullptr)));
    EXPECT_FALSE(configurations.Accessor());
    server.ClearFailures();
    EXPECT_TRUE(Drive(configurations.Get(options, nullptr)));
    EXPECT_EQ(server.CountOf("/configs/"), 2u);
}

// The server is trusted only through the certificate-authority setting: without it the same
// request is refused, so peer verification stays on.
TEST_F(LoopbackContent, TrustComesOnlyFromTheCertificateSetting)
{
    auto fetch = [this](const std::string& path)
    {
        auto request = Engine::WebRequest::Get(server.Base() + path);
        request->SendWebRequest(transport);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!request->isDone() && std::chrono::steady_clock::now() < limit)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            transport.Pump(0.01);
        }
        return std::make_pair(request->result(), request->text());
    };
    const auto [result, text] = fetch("/globaldata/stickersrotation.xml");
    EXPECT_EQ(result, Engine::WebRequestResult::Success);
    EXPECT_NE(text.find("<rotations>"), std::string::npos);
    EXPECT_EQ(fetch("/../../etc/passwd").first, Engine::WebRequestResult::ProtocolError);

    const std::string trusted = Engine::WebRequest::CertificateAuthorityFile();
    Engine::WebRequest::SetCertificateAuthorityFile("");
    EXPECT_EQ(fetch("/globaldata/stickersrotation.xml").first, Engine::WebRequestResult::ConnectionError);
    Engine::WebRequest::SetCertificateAuthorityFile(trusted);
}

}  // namespace
