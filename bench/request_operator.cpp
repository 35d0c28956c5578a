// Request operator: assets per second from a loopback server, and the
// operator's own CPU time per frame as the queue drains (it must not grow
// with the queue); the latency of one request at a time through the
// transport.
//
//   build-*/bench_request_operator --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/web/WebRequest.h"
#include "engine/web/WebRequestTransport.h"
#include "modelsdk/Assets/Asset.h"
#include "modelsdk/Assets/EngineAssetWebRequest.h"
#include "modelsdk/Assets/RequestOperator.h"

namespace
{
using namespace VEXO::ModelSDK;

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

class BytesAsset : public Asset
{
public:
    using Asset::Asset;
    void UnloadResources() override { EntityStatus = VEXO::ModelSDK::EntityStatus::Init; }
    std::size_t size = 0;

protected:
    void CreateRequest(const std::string& url) override { CreateWebRequest(url); }
    bool OnFinishedSuccessful() override
    {
        auto bytes = ReceivedBytes();
        size = bytes ? bytes->size() : 0;
        return bytes.has_value();
    }
    std::vector<std::uint8_t> GetPostData() override { return {}; }
};

std::shared_ptr<BytesAsset> MakeAsset(const std::string& url)
{
    AssetArgs args;
    args.FullUrl = url;
    return std::make_shared<BytesAsset>(args);
}

class Server
{
public:
    Server()
    {
        _server.Get(R"(/asset/(\d+))", [](const httplib::Request& req, httplib::Response& res)
                    { res.set_content("asset " + req.matches[1].str(), "application/octet-stream"); });
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Server()
    {
        _server.stop();
        _thread.join();
    }
    std::string Url(int i) const { return "http://127.0.0.1:" + std::to_string(_port) + "/asset/" + std::to_string(i); }

private:
    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
};

// 10,000 small assets through the real transport. Counters: assets per second
// (wall clock), the operator's CPU time per frame on average, and in the first
// and last quarter of the run (queue nearly full against nearly empty).
void BM_LoopbackAssets(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Server server;
    Engine::WebRequestTransport transport;
    Asset::SetWebRequestFactory(std::make_shared<EngineAssetWebRequestFactory>(&transport));
    Asset::SetDiskCacheProvider(nullptr);

    double totalCpu = 0.0, firstCpu = 0.0, lastCpu = 0.0;
    long frames = 0, firstFrames = 0, lastFrames = 0;
    double wall = 0.0;
    long completed = 0;
    long failed = 0;
    for (auto _ : state)
    {
        RequestOperator::DestroyInstance();
        auto& op = RequestOperator::Instance();
        std::vector<std::shared_ptr<BytesAsset>> assets;
        assets.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            assets.push_back(MakeAsset(server.Url(i)));
            op.ScheduleSingle(assets.back(), nullptr, 1);
        }
        const auto start = std::chrono::steady_clock::now();
        auto last = start;
        int done = 0;
        while (op.TierCount(1) > 0)
        {
            // Frames run back to back; the transport counts real time, as
            // the frame loop's real-time driver does.
            const auto now = std::chrono::steady_clock::now();
            transport.Pump(std::chrono::duration<double>(now - last).count());
            last = now;
            const std::size_t queued = op.TierCount(1);
            const double before = ThreadCpuSeconds();
            op.Update();
            const double spent = ThreadCpuSeconds() - before;
            totalCpu += spent;
            ++frames;
            if (queued > static_cast<std::size_t>(count) * 3 / 4)
            {
                firstCpu += spent;
                ++firstFrames;
            }
            else if (queued < static_cast<std::size_t>(count) / 4)
            {
                lastCpu += spent;
                ++lastFrames;
            }
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (const auto& a : assets)
        {
            done += a->IsComplete() ? 1 : 0;
            failed += a->IsFailed() ? 1 : 0;
        }
        completed += done;
    }
    state.counters["assets_per_s"] = static_cast<double>(completed) / wall;
    state.counters["op_cpu_us_per_frame"] = totalCpu / static_cast<double>(frames) * 1e6;
    state.counters["op_cpu_us_full_queue"] = firstFrames ? firstCpu / static_cast<double>(firstFrames) * 1e6 : 0.0;
    state.counters["op_cpu_us_short_queue"] = lastFrames ? lastCpu / static_cast<double>(lastFrames) * 1e6 : 0.0;
    state.counters["completed"] = static_cast<double>(completed) / static_cast<double>(state.iterations());
    state.counters["failed"] = static_cast<double>(failed) / static_cast<double>(state.iterations());
    RequestOperator::DestroyInstance();
    Asset::SetWebRequestFactory(nullptr);
}
BENCHMARK(BM_LoopbackAssets)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// One request at a time on a kept-alive connection, pumped back to back: the
// time from the send to the completion (the server writes headers and body
// separately, as many small servers do). Counter: microseconds per request.
void BM_LoopbackRequestLatency(benchmark::State& state)
{
    Server server;
    Engine::WebRequestTransport transport;
    long requests = 0;
    long failed = 0;
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto request = Engine::WebRequest::Get(server.Url(static_cast<int>(requests % 100)));
        auto operation = request->SendWebRequest(transport);
        while (!operation.isDone())
            transport.Pump(0.0);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        failed += request->result() == Engine::WebRequestResult::Success ? 0 : 1;
        ++requests;
    }
    state.counters["us_per_request"] = seconds / static_cast<double>(requests) * 1e6;
    state.counters["failed"] = static_cast<double>(failed);
}
BENCHMARK(BM_LoopbackRequestLatency)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// A request that never finishes: the running slots stay taken.
class PendingRequest : public IAssetWebRequest
{
public:
    explicit PendingRequest(std::string url) : _url(std::move(url)) {}
    const std::string& Url() const override { return _url; }
    const std::string& Method() const override { return _method; }
    void SetRequestHeader(const std::string&, const std::string&) override {}
    void SetTimeout(int) override {}
    int Timeout() const override { return 0; }
    void SetUploadData(std::vector<std::uint8_t>) override {}
    void Send() override {}
    bool IsDone() const override { return false; }
    WebRequestResult Result() const override { return WebRequestResult::InProgress; }
    std::int64_t ResponseCode() const override { return 0; }
    std::string Error() const override { return ""; }
    float DownloadProgress() const override { return 0.0f; }
    float UploadProgress() const override { return 0.0f; }
    const std::vector<std::uint8_t>& DownloadedData() const override { return _data; }
    void Abort() override {}
    void Dispose() override {}

private:
    std::string _url;
    std::string _method = "GET";
    std::vector<std::uint8_t> _data;
};

class PendingFactory : public IAssetWebRequestFactory
{
public:
    std::unique_ptr<IAssetWebRequest> Create(const std::string&, const std::string& url) override
    {
        return std::make_unique<PendingRequest>(url);
    }
};

// One frame of the operator with N assets queued behind a full download
// limit, in each of the three tiers: the time must not depend on N.
void BM_FrameWithQueuedAssets(benchmark::State& state)
{
    const int queued = static_cast<int>(state.range(0));
    Asset::SetWebRequestFactory(std::make_shared<PendingFactory>());
    Asset::SetDiskCacheProvider(nullptr);
    RequestOperator::DestroyInstance();
    auto& op = RequestOperator::Instance();
    std::vector<std::shared_ptr<BytesAsset>> assets;
    for (int i = 0; i < queued; ++i)
    {
        assets.push_back(MakeAsset("http://127.0.0.1:9/asset/" + std::to_string(i)));
        op.ScheduleSingle(assets.back(), nullptr, 1 + i % 3);
    }
    op.Update();  // the running slots fill up
    for (auto _ : state)
        op.Update();
    state.counters["queued"] = queued;
    RequestOperator::DestroyInstance();
    Asset::SetWebRequestFactory(nullptr);
}
BENCHMARK(BM_FrameWithQueuedAssets)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
