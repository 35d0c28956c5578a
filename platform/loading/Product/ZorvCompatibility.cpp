/*
 * Decides whether a product may run on this device, from the device's tier and a per-product
 * memory minimum. The factory coroutines await the performance configuration and move it into the
 * ZorvCompatibility they return, so later checks are synchronous and need no further loading.
 */
#include "platform/loading/Product/ZorvCompatibility.h"

#include "platform/loading/Product/BiLoadManager.h"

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
    // A low-tier device refuses every product, whatever the configuration says.
    if (VEXO::Base::DeviceUtils::IsLowTierDevice())
        return false;
    // The first entry with this id decides; later duplicates are not consulted.
    for (const auto& config : _skuPerformanceConfig)
    {
        if (config.SkuId != skuId)
            continue;
        const int minimumGb = config.GetMinRequiredMemoryInGb(Engine::Application::platform());
        // Dividing as double keeps fractions of a GB, and the comparison is strict: with a minimum
        // of 4, a MemorySize of 4096 gives 4.0 and is refused, while 4097 passes.
        const double deviceGb = static_cast<double>(VEXO::Base::DeviceUtils::MemorySize()) / 1024.0;
        return deviceGb > static_cast<double>(minimumGb);
    }
    return true;
}

Engine::Task<ZorvCompatibility> ZorvInterface::GetZorvCompatibility(LoadArgs args, ZorvAppSettings settings)
{
    // The options are built from pointers to this coroutine's own parameters, which stay alive in
    // its frame until the awaited call has finished.
    ConfigurationLoaderOptions configOptions(&args, &settings);
    GlobalDataAccessorCacheOptions globalDataOptions(&args, &settings);
    co_return co_await GetZorvCompatibility(std::move(configOptions), std::move(globalDataOptions),
                                            args.ZorvVesskService);
}

Engine::Task<ZorvCompatibility> ZorvInterface::GetZorvCompatibility(ConfigurationLoaderOptions configOptions,
                                                                    GlobalDataAccessorCacheOptions globalDataOptions,
                                                                    std::shared_ptr<Vessk::IZorvVesskService> service)
{
    auto configs = co_await BiLoadManager::GetSkuPerformanceConfig(std::move(configOptions),
                                                                   std::move(globalDataOptions), std::move(service));
    co_return ZorvCompatibility(std::move(configs));
}

}  // namespace ZORVPlatform
