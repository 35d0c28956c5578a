#pragma once

// Whether a product can run on this device: the SKU performance configurations of the
// global data against the device's memory and tier.

#include <string>
#include <vector>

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

}  // namespace ZORVPlatform
