// Loading the large generated product (79999) as a launch does (configuration, global data, recipe,
// every sub-model's documents, the instruction readers), from file URLs and from an https server on
// the loopback interface; cold (fresh configuration and global-data caches) and warm (the caches of
// the previous launch reused). Counters: peak resident memory of the process (MB), the share of a
// load that reading the model files takes (xml_read_share) and, in BM_ModelXmlReading, the
// instruction reader against a bare pugixml parse of the same files.
//
//   bench_product_loading [--benchmark_filter=...]   (ZORV_BENCH_BRICKS sets the size; default 3000)

#include "engine/scene/GameObject.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "engine/web/WebRequestTransport.h"
#include "host/AreaRegistration.h"
#include "modelsdk/Assets/EngineAssetWebRequest.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Logging/LogManager.h"
#include "modelsdk/Providers/Storage.h"
#include "platform/loading/Product/BiLoadManager.h"
#include "platform/loading/Config/ContentRoot.h"
#include "testing/LoopbackContentServer.h"
#include "testing/TempFolder.h"
#include "tools/SampleContent/SampleContentWriter.h"

using namespace ZORVPlatform;

namespace
{

constexpr const char* kLargeProduct = "79999";

double PeakResidentMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The generated content, written once per process.
class Content
{
public:
    static Content& Instance()
    {
        static Content content;
        return content;
    }
    const std::filesystem::path& Root() const { return _folder.path(); }
    int Bricks() const { return _bricks; }

private:
    Content() : _folder("bench-product-loading")
    {
        Tavro::RegisterAreas();
        const char* size = std::getenv("ZORV_BENCH_BRICKS");
        _bricks = size ? std::max(1, std::atoi(size)) : 3000;
        if (!Tools::WriteSampleContent(_folder.path(), _bricks))
            throw std::runtime_error("the sample content could not be written");
        VEXO::ModelSDK::Logging::LoggingConfiguration quiet;
        VEXO::ModelSDK::Logging::LogManager::SetConfiguration(quiet);
    }
    ZorvTesting::TempFolder _folder;
    int _bricks = 0;
};

// One process-wide frame loop: the transport, the request operator and the engine's frames.
class Frames
{
public:
    explicit Frames(const std::string& root)
    {
        Engine::PlayerLoop::Reset(true);
        VEXO::ModelSDK::RequestOperator::DestroyInstance();
        VEXO::ModelSDK::Asset::SetDiskCacheProvider(nullptr);
        VEXO::ModelSDK::Asset::SetWebRequestFactory(std::make_shared<RebasedContentWebRequestFactory>(
            std::make_shared<VEXO::ModelSDK::EngineAssetWebRequestFactory>(&_transport), root));
        VEXO::ModelSDK::Storage::BaseEndpoints::LiveConfigurationHost = "file:///samples/content";
        _op = VEXO::ModelSDK::RequestOperator::InstancePtr();
        _start = std::chrono::steady_clock::now();
        _op->SetClock([this] { return Seconds(); });
    }
    ~Frames()
    {
        VEXO::ModelSDK::Asset::SetWebRequestFactory(nullptr);
        VEXO::ModelSDK::RequestOperator::DestroyInstance();
    }

    template <class T>
    T Drive(Engine::Task<T> task)
    {
        double last = Seconds();
        while (!task.IsCompleted())
        {
            const double now = Seconds();
            const float dt = static_cast<float>(now - last);
            last = now;
            _transport.Pump(dt);
            _op->Update();
            Engine::PlayerLoop::Instance().Tick(dt);
            if (now > 600.0)
                throw std::runtime_error("the load did not end");
        }
        return task.Result();
    }

private:
    double Seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
    }
    Engine::WebRequestTransport _transport;
    std::shared_ptr<VEXO::ModelSDK::RequestOperator> _op;
    std::chrono::steady_clock::time_point _start;
};

std::vector<std::string> ModelTexts()
{
    std::vector<std::string> models;
    const auto folder = Content::Instance().Root() / "products" / kLargeProduct / "models";
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".kordl")
            models.push_back(ReadFile(entry.path()));
    return models;
}

// The instruction reader over every model file of the product, once.
double ReadModelsSeconds(const std::vector<std::string>& models)
{
    const auto start = std::chrono::steady_clock::now();
    for (const auto& text : models)
    {
        SubModelInfo subModel;
        subModel.KordlAsset = std::make_shared<VEXO::ModelSDK::Assets::XmlAsset>();
        subModel.KordlAsset->XmlText = text;
        subModel.KordlAsset->EntityStatus = VEXO::ModelSDK::EntityStatus::Complete;
        benchmark::DoNotOptimize(subModel.BuildingExperience());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

size_t LoadOnce(Frames& frames)
{
    LoadArgs args;
    args.SkuId = kLargeProduct;
    ZorvAppSettings settings;
    BiLoadManager manager(BiLoadManagerOptions(args, settings), nullptr);
    auto loader = frames.Drive(manager.GetSkuLoader({}, kLargeProduct, "", ""));
    auto accessor = frames.Drive(loader->Load(nullptr));
    size_t subModels = accessor->SkuInfo()->SubModels.size();
    manager.Dispose();
    return subModels;
}

void RunLoads(benchmark::State& state, const std::string& root, bool warm)
{
    Frames frames(root);
    BiLoadManager::SetCaches(nullptr, nullptr);
    if (warm)
        LoadOnce(frames);  // the previous launch fills the caches
    double loadSeconds = 0.0;
    for (auto _ : state)
    {
        if (!warm)
            BiLoadManager::SetCaches(nullptr, nullptr);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(LoadOnce(frames));
        loadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    BiLoadManager::SetCaches(nullptr, nullptr);
    const auto models = ModelTexts();
    double reading = ReadModelsSeconds(models);
    reading = std::min(reading, ReadModelsSeconds(models));
    const double perLoad = loadSeconds / static_cast<double>(state.iterations());
    state.counters["bricks"] = Content::Instance().Bricks();
    // The part of one load that the instruction reader takes (measured on the same files).
    state.counters["xml_read_share"] = perLoad > 0.0 ? reading / perLoad : 0.0;
    state.counters["peak_rss_MB"] = PeakResidentMB();
}

void BM_LoadFromFileUrls(benchmark::State& state)
{
    RunLoads(state, ContentRootUrl(Content::Instance().Root().string()), state.range(0) != 0);
}
BENCHMARK(BM_LoadFromFileUrls)->ArgName("warm")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadFromLoopbackServer(benchmark::State& state)
{
    ZorvTesting::LoopbackContentServer server(Content::Instance().Root());
    RunLoads(state, server.Base() + "/", state.range(0) != 0);
}
BENCHMARK(BM_LoadFromLoopbackServer)->ArgName("warm")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The instruction reader over the product's model files against a bare pugixml parse of the same
// bytes: "reader_over_bare" is how many bare parses one read costs.
void BM_ModelXmlReading(benchmark::State& state)
{
    const auto models = ModelTexts();
    size_t bytes = 0;
    for (const auto& text : models)
        bytes += text.size();

    using clock = std::chrono::steady_clock;
    double readerSeconds = 0.0;
    double bareSeconds = 0.0;
    for (auto _ : state)
    {
        readerSeconds += ReadModelsSeconds(models);

        const auto start = clock::now();
        for (const auto& text : models)
        {
            pugi::xml_document document;
            benchmark::DoNotOptimize(document.load_buffer(text.data(), text.size(), pugi::parse_default));
        }
        bareSeconds += std::chrono::duration<double>(clock::now() - start).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["reader_ms"] = readerSeconds / n * 1000.0;
    state.counters["bare_pugixml_ms"] = bareSeconds / n * 1000.0;
    state.counters["reader_over_bare"] = bareSeconds > 0.0 ? readerSeconds / bareSeconds : 0.0;
    state.counters["model_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = PeakResidentMB();
}
BENCHMARK(BM_ModelXmlReading)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
