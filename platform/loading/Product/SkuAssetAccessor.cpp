#include "platform/loading/Product/SkuAssetAccessor.h"

#include <stdexcept>

namespace ZORVPlatform
{

SkuAssetAccessor::SkuAssetAccessor(std::shared_ptr<ZORVPlatform::SkuInfo> skuInfo,
                                   std::shared_ptr<GlobalDataAccessor> globalDataAccessor,
                                   bool enableConflictingElements, std::optional<bool> disableBags)
    : _skuInfo(std::move(skuInfo)), _globalDataAccessor(std::move(globalDataAccessor)),
      _enableConflictingElements(enableConflictingElements), _disableBags(disableBags)
{
    if (!_skuInfo)
        throw std::invalid_argument("A product asset accessor needs a product");
    if (_globalDataAccessor)
        _assetProvider = _globalDataAccessor->ZorvAssetProvider;
}

ZORVPlatform::DependencyGraph* SkuAssetAccessor::DependencyGraph() const
{
    return _skuInfo->DependencyGraph();
}

}  // namespace ZORVPlatform
