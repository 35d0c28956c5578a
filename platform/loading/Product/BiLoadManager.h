#pragma once

// The entry point of product loading: one manager per launch hands out the configuration accessor,
// the global-data accessor and one product loader per product. The two accessors live in
// process-wide caches that outlive the manager, so a later launch with the same options reuses them.

#include "engine/scene/GameObject.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/Task.h"
#include "engine/core/TaskScope.h"
#include "modelsdk/Providers/IZorvVesskService.h"
#include "platform/loading/Config/ConfigurationLoading.h"
#include "platform/loading/Config/LoadArgs.h"
#include "platform/loading/DataModels/ElementsData.h"
#include "platform/loading/DataStorage/IPersistence.h"
#include "platform/loading/Product/SkuLoader.h"

namespace ZORVPlatform
{

class BiLoadManager
{
public:
    // Creates both process-wide caches (default loaders: the asset provider and the request
    // operator). Called once at application start; the caches are also made on first use.
    static void Initialize();
    // Replaces the process-wide caches (tests, tools that load without a network). A null cache is
    // replaced by a default one.
    static void SetCaches(std::shared_ptr<ConfigurationAccessorCache> configurationCache,
                          std::shared_ptr<GlobalDataAccessorCache> globalDataCache);
    static ConfigurationAccessorCache& ConfigurationCache();
    static GlobalDataAccessorCache& GlobalDataCache();

    BiLoadManager(BiLoadManagerOptions options, std::shared_ptr<Vessk::IZorvVesskService> zorvVesskService);
    BiLoadManager(const BiLoadManager&) = delete;
    BiLoadManager& operator=(const BiLoadManager&) = delete;
    virtual ~BiLoadManager();

    Engine::Task<std::shared_ptr<ConfigurationAccessor>> GetConfigurationAccessor(Engine::CancellationToken ct = {});
    // Gets the configuration accessor first.
    Engine::Task<std::shared_ptr<GlobalDataAccessor>> GetGlobalDataAccessor(Engine::CancellationToken ct = {});
    // Creates and records a loader for the product; nothing of the product is downloaded yet (the
    // caller runs SkuLoader::Load). No loader is recorded when an accessor fails to load. A request
    // still waiting for the accessors when the manager is disposed ends cancelled.
    Engine::Task<std::shared_ptr<SkuLoader>> GetSkuLoader(Engine::CancellationToken ct, std::string skuId,
                                                          std::string subModelVxId, std::string revision);

    // A sub-build loader for the sub-model with this launch's switches (made by the factory that
    // SkuAssetAccessor::SetSubBuildLoaderFactory installs); gets the global data first (cancelled,
    // as GetSkuLoader, by disposing the manager).
    Engine::Task<std::shared_ptr<ISubBuildLoader>> GetSubBuildLoader(std::shared_ptr<SubModelInfo> subModelInfo,
                                                                     std::string skuId,
                                                                     Engine::CancellationToken ct = {});

    // The products' performance requirements, through the same caches; needs no manager (the
    // device check asks before a launch).
    static Engine::Task<std::vector<SkuPerformanceConfigModel>> GetSkuPerformanceConfig(
        ConfigurationLoaderOptions configOptions, GlobalDataAccessorCacheOptions globalDataOptions,
        std::shared_ptr<Vessk::IZorvVesskService> service, Engine::CancellationToken ct = {});

    // Sets the bag switch of this launch: on every loader made so far and on the ones made later.
    void DisableBags(bool disableBags);
    bool BixInfoEnabled() const { return _options.BixInfoEnabled; }
    const std::shared_ptr<DataStorage::IPersistence>& Persistence() const { return _persistence; }
    const BiLoadManagerOptions& Options() const { return _options; }
    // The loaders this manager made, in creation order.
    const std::vector<std::shared_ptr<SkuLoader>>& SkuLoaders() const { return _skuLoaders; }

    // Disposes every loader (and so every product it built) in creation order. The cached
    // accessors stay for the next launch; the loader requests still running end cancelled. A
    // second call does nothing.
    virtual void Dispose();

private:
    Engine::TaskScope& Scope();
    Engine::Task<std::shared_ptr<SkuLoader>> GetSkuLoaderInScope(Engine::InScope scope,
                                                                 Engine::CancellationToken ct,
                                                                 std::string skuId, std::string subModelVxId,
                                                                 std::string revision);
    Engine::Task<std::shared_ptr<ISubBuildLoader>> GetSubBuildLoaderInScope(
        Engine::InScope scope, std::shared_ptr<SubModelInfo> subModelInfo, std::string skuId,
        Engine::CancellationToken ct);

    BiLoadManagerOptions _options;
    std::shared_ptr<Vessk::IZorvVesskService> _zorvVesskService;
    std::vector<std::shared_ptr<SkuLoader>> _skuLoaders;
    std::shared_ptr<DataStorage::IPersistence> _persistence;
    // The requests that read the manager after a wait; disposed (and made anew by the next
    // request) with the manager.
    std::unique_ptr<Engine::TaskScope> _scope;
};

}  // namespace ZORVPlatform
