#pragma once

// The handle of one loaded product that the experiences keep for a launch: the product record and
// everything of the product that the recipe itself does not hold.

#include <memory>
#include <optional>
#include <string>

#include "platform/loading/Config/ConfigurationLoading.h"
#include "platform/loading/Product/ProductInfo.h"

namespace ZORVPlatform
{

class SkuAssetAccessor
{
public:
    SkuAssetAccessor(std::shared_ptr<ZORVPlatform::SkuInfo> skuInfo, std::shared_ptr<GlobalDataAccessor> globalDataAccessor,
                     bool enableConflictingElements, std::optional<bool> disableBags);

    const std::shared_ptr<ZORVPlatform::SkuInfo>& SkuInfo() const { return _skuInfo; }
    ZORVPlatform::DependencyGraph* DependencyGraph() const;
    const std::shared_ptr<VEXO::ModelSDK::AssetProvider>& AssetProvider() const { return _assetProvider; }
    const std::shared_ptr<GlobalDataAccessor>& GlobalData() const { return _globalDataAccessor; }
    bool EnableConflictingElements() const { return _enableConflictingElements; }
    const std::optional<bool>& DisabledBags() const { return _disableBags; }

    void SetDisabledBags(bool disableBags) { _disableBags = disableBags; }

private:
    std::shared_ptr<ZORVPlatform::SkuInfo> _skuInfo;
    std::shared_ptr<VEXO::ModelSDK::AssetProvider> _assetProvider;
    std::shared_ptr<GlobalDataAccessor> _globalDataAccessor;
    bool _enableConflictingElements = false;
    std::optional<bool> _disableBags;
};

}  // namespace ZORVPlatform
