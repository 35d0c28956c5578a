#include "platform/loading/Product/ZorvCompatibility.h"

#include "engine/io/Application.h"
#include "modelsdk/Utils/DeviceFacts.h"

namespace ZORVPlatform
{

ZorvCompatibility::ZorvCompatibility(std::vector<SkuPerformanceConfigModel> skuPerformanceConfig)
    : _skuPerformanceConfig(std::move(skuPerformanceConfig))
{
}

bool ZorvCompatibility::IsSkuCompatible(const std::string& skuId) const
{
    if (VEXO::Base::DeviceUtils::IsLowTierDevice())
        return false;
    for (const auto& config : _skuPerformanceConfig)
    {
        if (config.SkuId != skuId)
            continue;
        const int minimumGb = config.GetMinRequiredMemoryInGb(Engine::Application::platform());
        const double deviceGb = static_cast<double>(VEXO::Base::DeviceUtils::MemorySize()) / 1024.0;
        return deviceGb > static_cast<double>(minimumGb);
    }
    return true;
}

}  // namespace ZORVPlatform
