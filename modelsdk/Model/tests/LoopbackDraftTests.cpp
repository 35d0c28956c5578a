#include <httplib.h>

#include "DraftTestSupport.h"
#include "modelsdk/Model/ModelDraft.h"

namespace
{
using namespace DraftTest;
using namespace VEXO::ModelSDK::Model;
using S = VEXO::ModelSDK::EntityStatus;

// The sample content on the loopback interface; a path it does not hold gets 404.
class ContentServer
{
public:
    explicit ContentServer(std::filesystem::path root) : _root(std::move(root))
    {
        _server.Get(R"(/(.*))",
                    [this](const httplib::Request& req, httplib::Response& res)
                    {
                        const auto path = _root / req.matches[1].str();
                        if (req.matches[1].str().find("..") != std::string::npos ||
                            !std::filesystem::is_regular_file(path))
                        {
                            res.status = 404;
                            return;
                        }
                        ++requests;
                        res.set_content(ReadFile(path), "application/octet-stream");
                    });
        _server.set_keep_alive_max_count(1);
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ContentServer()
    {
        _server.stop();
        _thread.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(_port); }
    std::atomic<int> requests{0};

private:
    std::filesystem::path _root;
    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
};

TEST_F(DraftFixture, AModelDraftLoadsFromALoopbackServer)
{
    ContentServer server(SampleContent());
    provider = ProviderFor(SampleContent());
    provider->Endpoints = std::make_shared<Storage::BaseEndpoints>(ServiceBackend::PRODUCTION);
    provider->Endpoints->AddService(ServiceBackend::PRODUCTION, server.Base());
    auto draft = std::make_shared<ModelDraft>(provider, LoadMethod::WEB,
                                              server.Base() + "/products/70001/models/CRATE1.kordl", "", "", true);
    bool finished = false;
    op->ScheduleSingle(draft, [&](S, const std::shared_ptr<Entity>&) { finished = true; }, 1);
    // Real sockets: wait by wall-clock time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!finished && std::chrono::steady_clock::now() < deadline)
        Step();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(draft->IsComplete()) << ToString(draft->EntityStatus);
    // The model file and one bundle per distinct design (3069, 3004, 3001, 3003, 3020).
    EXPECT_EQ(server.requests.load(), 6);
    EXPECT_EQ(draft->GetDataEntities()->size(), 5u);
}

}  // namespace
