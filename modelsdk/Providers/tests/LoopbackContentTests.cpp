/*
 * Loads a recipe over the engine's real web transport, once from an HTTP server on the loopback
 * interface and once from a file URL. The server runs on a thread of its own and keeps the last
 * request it saw, while the test thread drives the download and reads that record afterwards under
 * the same mutex. In both cases the asset is pumped by RunOverEngine until it stops downloading,
 * and its status and JSON text are then compared with what was served.
 */
#include <httplib.h>

#include <atomic>
#include <mutex>

#include "ProviderTestSupport.h"
#include "modelsdk/Providers/AssetProvider.h"
#include "modelsdk/Providers/ContentProviders.h"

namespace ProviderTest
{
namespace
{
using namespace VEXO::ZORV;
using namespace VEXO::ZORV::Providers;

// A content service on the loopback interface that answers the recipe path
// and records what it was sent.
class ContentService
{
public:
    ContentService()
    {
        _server.Get("/api/v1/buildinginstructions",
                    [this](const httplib::Request& req, httplib::Response& res)
                    {
                        // The handler runs on a server thread, so the strings are written under
                        // the lock that Query() and Authorization() take.
                        std::lock_guard lock(_mutex);
                        // The target is the raw request line path, so percent encoding stays
                        // visible, while get_param_value returns the decoded text: "P%201" here,
                        // "P 1" in the body.
                        query = req.target;
                        authorization = req.get_header_value("Authorization");
                        res.set_content(R"({"ProductNumber":")" + req.get_param_value("ProductNumber") + R"("})",
                                        "application/json");
                    });
        // One request per connection, so stopping never waits for an idle one.
        _server.set_keep_alive_max_count(1);
        // Binding before the thread starts means the port is known when Base() is called.
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        // Without this wait a short test could call stop() before the loop runs and then hang in
        // join().
        while (!_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ContentService()
    {
        // listen_after_bind() blocks until stop(), so stopping comes before joining, and joining
        // before the members the handler uses are destroyed.
        _server.stop();
        _thread.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(_port); }

    std::string Query()
    {
        std::lock_guard lock(_mutex);
        return query;
    }
    std::string Authorization()
    {
        std::lock_guard lock(_mutex);
        return authorization;
    }

private:
    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
    std::mutex _mutex;
    std::string query;
    std::string authorization;
};

class LoopbackContentTest : public ProviderFixture
{
protected:
    ContentService service;
};

TEST_F(LoopbackContentTest, RecipeFromTheContentService)
{
    auto endpoints = std::make_shared<ZorvEndpoints>(ServiceBackend::DEV);
    endpoints->AddService(ServiceBackend::DEV, service.Base());
    auto options = std::make_shared<SkuRecipeProviderOptions>();
    options->SkuName = "P 1";
    options->Endpoints = endpoints;
    options->ZorvVesskService = vessk;
    auto asset = AssetProvider::GetProvider<SkuRecipeProvider>(options)->GetAsset(LoadMethod::WEB);

    PipelineTest::Recorder recorder;
    RunOverEngine(asset, recorder);
    ASSERT_EQ(asset->EntityStatus, EntityStatus::Complete);
    EXPECT_EQ(dynamic_cast<Assets::JsonAsset&>(*asset).JsonText, R"({"ProductNumber":"P 1"})");
    EXPECT_EQ(service.Query(), "/api/v1/buildinginstructions?ProductNumber=P%201");
    EXPECT_EQ(service.Authorization(), "Bearer token");
}

TEST_F(LoopbackContentTest, RecipeFromTheEmbeddedDefault)
{
    // The embedded default: the same request layout under a folder, read through file URLs.
    Write(root / "content" / "recipe.json", R"({"offline":true})");
    auto options = std::make_shared<SkuRecipeProviderOptions>();
    options->SkuName = "P1";
    options->Endpoints = std::make_shared<ZorvEndpoints>(ServiceBackend::PRODUCTION);
    auto provider = AssetProvider::GetProvider<SkuRecipeProvider>(options);
    AssetArgs args;
    args.FullUrl = "file://" + (root / "content" / "recipe.json").string();
    // The qualified call bypasses any override in the provider and loads exactly the URL in args,
    // so no service address is needed.
    auto asset = provider->JsonLoader::LoadWebAsset(args);
    PipelineTest::Recorder recorder;
    RunOverEngine(asset, recorder);
    ASSERT_EQ(asset->EntityStatus, EntityStatus::Complete);
    EXPECT_EQ(dynamic_cast<Assets::JsonAsset&>(*asset).JsonText, R"({"offline":true})");
}

}  // namespace
}  // namespace ProviderTest
