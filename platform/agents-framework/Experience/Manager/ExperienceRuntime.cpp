#include "platform/agents-framework/Experience/Manager/ExperienceRuntime.h"

#include <utility>

namespace ZORVPlatform::Experience
{

namespace
{
class NamedPipeline final : public IRenderPipelineAsset
{
public:
    explicit NamedPipeline(std::string name) : _name(std::move(name)) {}
    std::string Name() const override { return _name; }

private:
    std::string _name;
};

class CountingAssetProcessor final : public IAssetRuntimeProcessor
{
public:
    // Sharing the counters lets them be read after the processor is gone.
    explicit CountingAssetProcessor(std::shared_ptr<AssetProcessorCalls> calls) : _calls(std::move(calls)) {}
    void ProcessAssetsForTargetTier() override { ++_calls->processings; }
    void Dispose() override { ++_calls->disposals; }

private:
    std::shared_ptr<AssetProcessorCalls> _calls;
};

std::shared_ptr<IExperienceRuntime>& TheRuntime()
{
    // Made on first use, so `Get` finds a runtime even before any `Set`.
    static std::shared_ptr<IExperienceRuntime> runtime = std::make_shared<NoExperienceRuntime>();
    return runtime;
}
}  // namespace

std::shared_ptr<IRenderPipelineAsset> NoExperienceRuntime::LoadPlatformPipeline()
{
    return std::make_shared<NamedPipeline>(ExperienceRuntime::PlatformPipelineResource);
}

std::unique_ptr<IAssetRuntimeProcessor> NoExperienceRuntime::CreateAssetRuntimeProcessor()
{
    ++AssetProcessors->created;
    return std::make_unique<CountingAssetProcessor>(AssetProcessors);
}

void ExperienceRuntime::Set(std::shared_ptr<IExperienceRuntime> runtime)
{
    TheRuntime() = runtime ? std::move(runtime) : std::make_shared<NoExperienceRuntime>();
}

IExperienceRuntime& ExperienceRuntime::Get()
{
    // The reference doesn't keep the runtime alive: after a later `Set` it may dangle.
    return *TheRuntime();
}

}  // namespace ZORVPlatform::Experience
