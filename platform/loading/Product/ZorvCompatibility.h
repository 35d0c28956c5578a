#pragma once

// Whether a product can run on this device: the SKU performance configurations of the
// global data against the device's memory and tier.

#include <string>
#include <vector>

#include "engine/core/Task.h"
#include "modelsdk/Providers/IZorvVesskService.h"
#include "platform/loading/Config/LoadArgs.h"
#include "platform/loading/DataModels/ElementsData.h"

namespace ZORVPlatform
{

class ZorvCompatibility
{
public:
    explicit ZorvCompatibility(std::vector<SkuPerformanceConfigModel> skuPerformanceConfig);

    // False on a low-tier device; true for a product without a configuration; otherwise true
    // only when the device memory in GB is strictly greater than the running platform's minimum.
    bool IsSkuCompatible(const std::string& skuId) const;

private:
    std::vector<SkuPerformanceConfigModel> _skuPerformanceConfig;
};

// Loads (or takes from the product loading manager's caches) the configuration and the global
// data and gives the device check over their performance configurations. Load errors end the task.
class ZorvInterface
{
public:
    static Engine::Task<ZorvCompatibility> GetZorvCompatibility(LoadArgs args, ZorvAppSettings settings);
    static Engine::Task<ZorvCompatibility> GetZorvCompatibility(ConfigurationLoaderOptions configOptions,
                                                                GlobalDataAccessorCacheOptions globalDataOptions,
                                                                std::shared_ptr<Vessk::IZorvVesskService> service);
};

}  // namespace ZORVPlatform
