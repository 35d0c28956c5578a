/*
 * Runs the request operator against real HTTP: the fixture replaces the scripted factory with the
 * engine's transport, and the tests schedule assets at the loopback server's URLs.
 * RunUntilReported drives it all from the test's thread by moving the virtual clock, pumping the
 * transport and updating the operator. It also sleeps briefly in each frame, because the server
 * answers in real time.
 */
#include <chrono>
#include <thread>

#include "LoopbackServer.h"
#include "PipelineTestSupport.h"
#include "engine/web/WebRequestTransport.h"
#include "modelsdk/Assets/EngineAssetWebRequest.h"

namespace PipelineTest
{
namespace
{
using S = EntityStatus;

// Real requests through the engine's transport against a loopback server.
class LoopbackTest : public PipelineFixture
{
protected:
    void SetUp() override
    {
        PipelineFixture::SetUp();
        // Must follow the base SetUp, which installs the scripted factory. The scripted transport
        // stays in use as the operator's clock.
        Asset::SetWebRequestFactory(std::make_shared<EngineAssetWebRequestFactory>(&webTransport));
    }
    void TearDown() override
    {
        PipelineFixture::TearDown();
    }

    // Frames of 10 ms of real time until every asset has reported.
    void RunUntilReported(const std::vector<std::shared_ptr<TestAsset>>& assets, int maxFrames = 1000,
                          double dt = 0.01)
    {
        for (int i = 0; i < maxFrames; ++i)
        {
            bool busy = false;
            for (const auto& a : assets)
                busy = busy || a->IsDownloading();
            if (!busy)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // The clock moves first and the pump comes before Update(), so the operator sees a
            // finished request in the same frame.
            transport->now += dt;
            webTransport.Pump(dt);
            op->Update();
        }
    }

    // Declared before webTransport and so destroyed after it: the server outlives the client side.
    LoopbackServer server;
    Engine::WebRequestTransport webTransport;
};

TEST_F(LoopbackTest, AssetsDownloadRetryAndFail)
{
    auto ok = MakeAsset(server.Url("/asset/7"));
    auto missing = MakeAsset(server.Url("/status/404"));
    auto broken = MakeAsset(server.Url("/status/500"));
    op->ScheduleSingle(ok, nullptr, 1);
    op->ScheduleSingle(missing, nullptr, 1);
    op->ScheduleSingle(broken, nullptr, 1);
    RunUntilReported({ok, missing, broken});
    EXPECT_TRUE(ok->IsComplete());
    EXPECT_EQ(ok->text, "asset 7");
    EXPECT_EQ(missing->EntityStatus, S::FailedNetwork);
    EXPECT_EQ(broken->EntityStatus, S::FailedNetwork);
    EXPECT_EQ(server.requests.load(), 1 + 3 + 1);  // the 404 is asked three times
    EXPECT_EQ(op->CurrentAssetDownloads(), 0);
}

TEST_F(LoopbackTest, TimeOutsAreRetriedThenFailWithFailedData)
{
    // Frames of 0.5 s against an answer that takes 300 ms of real time: each
    // attempt (1 s, 2 s, 4 s) runs out of frame time first.
    auto slow = MakeAsset(server.Url("/slow"));
    slow->Args.Timeout = 1.0f;
    Recorder r;
    op->ScheduleSingle(slow, r.Handler(), 1);
    RunUntilReported({slow}, 1000, 0.5);
    EXPECT_EQ(r.statuses, std::vector<S>{S::FailedData});
    // Doubled on each of two retries: 1, 2, then 4. The three attempts take 7 s of frame time,
    // about 14 frames of 0.5 s.
    EXPECT_FLOAT_EQ(slow->Args.Timeout, 4.0f);
    EXPECT_EQ(logs.Count("Retry attempt: 2 for"), 1);
}

TEST_F(LoopbackTest, ManyAssetsAllArrive)
{
    std::vector<std::shared_ptr<TestAsset>> assets;
    for (int i = 0; i < 50; ++i)
    {
        assets.push_back(MakeAsset(server.Url("/asset/" + std::to_string(i))));
        // Spreads the fifty assets over tiers 1, 2 and 3 as 17, 17 and 16.
        op->ScheduleSingle(assets.back(), nullptr, 1 + i % 3);
    }
    RunUntilReported(assets, 5000);
    for (int i = 0; i < 50; ++i)
    {
        EXPECT_TRUE(assets[i]->IsComplete()) << i;
        EXPECT_EQ(assets[i]->text, "asset " + std::to_string(i));
    }
}

}  // namespace
}  // namespace PipelineTest
