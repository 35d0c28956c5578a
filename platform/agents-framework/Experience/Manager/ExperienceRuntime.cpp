#include "platform/agents-framework/Experience/Manager/ExperienceRuntime.h"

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

std::shared_ptr<IExperienceRuntime>& TheRuntime()
{
    static std::shared_ptr<IExperienceRuntime> runtime = std::make_shared<NoExperienceRuntime>();
    return runtime;
}
}  // namespace

std::shared_ptr<IRenderPipelineAsset> NoExperienceRuntime::LoadPlatformPipeline()
{
    return std::make_shared<NamedPipeline>(ExperienceRuntime::PlatformPipelineResource);
}

void ExperienceRuntime::Set(std::shared_ptr<IExperienceRuntime> runtime)
{
    TheRuntime() = runtime ? std::move(runtime) : std::make_shared<NoExperienceRuntime>();
}

IExperienceRuntime& ExperienceRuntime::Get()
{
    return *TheRuntime();
}

}  // namespace ZORVPlatform::Experience
