/*
 * Hands out the loaders of one launch and fetches the accessors they are built from. A request for
 * a product loader gets the configuration first, then the global data that depends on it, each
 * through a process-wide cache, and only then builds the loader from the launch options. Loader
 * requests read the manager after a wait, so they run in its task scope, which `Dispose` ends
 * before it disposes the recorded loaders. Accessor requests take what they need from the manager
 * before waiting and stay outside that scope.
 */
#include "platform/loading/Product/BiLoadManager.h"

#include "platform/loading/DataStorage/PersistenceFactory.h"

namespace ZORVPlatform
{

namespace
{
// Process-wide, created once and kept for the life of the process: they serve later launches.
struct Caches
{
    std::shared_ptr<ConfigurationAccessorCache> configuration;
    std::shared_ptr<GlobalDataAccessorCache> globalData;
};

Caches& TheCaches()
{
    static Caches caches;
    return caches;
}

// The caches in use, held by the request that asks them: a request waits inside its cache, and one
// replaced meanwhile (SetCaches) lives until the request ends.
std::shared_ptr<ConfigurationAccessorCache> ConfigurationCacheInUse()
{
    BiLoadManager::Initialize();
    return TheCaches().configuration;
}

std::shared_ptr<GlobalDataAccessorCache> GlobalDataCacheInUse()
{
    BiLoadManager::Initialize();
    return TheCaches().globalData;
}
}  // namespace

void BiLoadManager::Initialize()
{
    auto& caches = TheCaches();
    // Only an empty slot is filled: repeated calls keep the caches in use, and after `SetCaches`
    // this supplies whichever one was passed as null.
    if (!caches.configuration)
        caches.configuration = std::make_shared<ConfigurationAccessorCache>();
    if (!caches.globalData)
        caches.globalData = std::make_shared<GlobalDataAccessorCache>();
}

void BiLoadManager::SetCaches(std::shared_ptr<ConfigurationAccessorCache> configurationCache,
                              std::shared_ptr<GlobalDataAccessorCache> globalDataCache)
{
    auto& caches = TheCaches();
    caches.configuration = std::move(configurationCache);
    caches.globalData = std::move(globalDataCache);
    Initialize();
}

ConfigurationAccessorCache& BiLoadManager::ConfigurationCache()
{
    Initialize();
    // The reference does not keep the cache alive: `SetCaches` may drop the object behind it, so
    // it must not be held across a wait.
    return *TheCaches().configuration;
}

GlobalDataAccessorCache& BiLoadManager::GlobalDataCache()
{
    Initialize();
    return *TheCaches().globalData;
}

BiLoadManager::BiLoadManager(BiLoadManagerOptions options, std::shared_ptr<Vessk::IZorvVesskService> zorvVesskService)
    : _options(std::move(options)), _zorvVesskService(std::move(zorvVesskService)),
      _persistence(DataStorage::PersistenceFactory::CreatePrefboxPersistence())
{
}

BiLoadManager::~BiLoadManager()
{
    // Virtual dispatch does not reach a derived class from here, and the qualified call makes that
    // plain. A derived `Dispose` has to be called before destruction begins.
    BiLoadManager::Dispose();
}

Engine::Task<std::shared_ptr<ConfigurationAccessor>> BiLoadManager::GetConfigurationAccessor(
    Engine::CancellationToken ct)
{
    // Fresh option records on every call: a changed launch option is seen at once.
    ConfigurationLoaderOptions options(&_options);
    // The task holds the cache, not this manager: it depends on neither the manager nor the
    // process-wide slot while it waits.
    const auto cache = ConfigurationCacheInUse();
    co_return co_await cache->Get(std::move(options), _zorvVesskService, ct);
}

Engine::Task<std::shared_ptr<GlobalDataAccessor>> BiLoadManager::GetGlobalDataAccessor(Engine::CancellationToken ct)
{
    // Built before the wait, because nothing after it may read this manager, which could be gone
    // by then. The global-data cache is picked after the wait, so a `SetCaches` in between takes
    // effect.
    GlobalDataAccessorCacheOptions options(&_options);
    auto configuration = co_await GetConfigurationAccessor(ct);
    const auto cache = GlobalDataCacheInUse();
    co_return co_await cache->Get(std::move(options), std::move(configuration), ct);
}

Engine::TaskScope& BiLoadManager::Scope()
{
    if (!_scope)
        _scope = std::make_unique<Engine::TaskScope>();
    return *_scope;
}

Engine::Task<std::shared_ptr<SkuLoader>> BiLoadManager::GetSkuLoader(Engine::CancellationToken ct, std::string skuId,
                                                                     std::string subModelVxId, std::string revision)
{
    // Not a coroutine itself: it passes the manager's scope to the one that does the work, which
    // ties that task to `Dispose`.
    return GetSkuLoaderInScope(Scope(), std::move(ct), std::move(skuId), std::move(subModelVxId),
                               std::move(revision));
}

Engine::Task<std::shared_ptr<SkuLoader>> BiLoadManager::GetSkuLoaderInScope(Engine::InScope,
                                                                            Engine::CancellationToken ct,
                                                                            std::string skuId,
                                                                            std::string subModelVxId,
                                                                            std::string revision)
{
    auto configuration = co_await GetConfigurationAccessor(ct);
    auto globalData = co_await GetGlobalDataAccessor(ct);
    // `_options` is passed as it stands after both waits, including a `DisableBags` call made
    // meanwhile. Each request that gets this far records a new loader, so asking twice for one
    // product gives two.
    SkuLoaderOptions options(_options, std::move(skuId), std::move(subModelVxId), std::move(revision));
    auto loader = std::make_shared<SkuLoader>(std::move(options), std::move(globalData), std::move(configuration), ct);
    _skuLoaders.push_back(loader);
    co_return loader;
}

Engine::Task<std::shared_ptr<ISubBuildLoader>> BiLoadManager::GetSubBuildLoader(
    std::shared_ptr<SubModelInfo> subModelInfo, std::string skuId, Engine::CancellationToken ct)
{
    return GetSubBuildLoaderInScope(Scope(), std::move(subModelInfo), std::move(skuId), std::move(ct));
}

Engine::Task<std::shared_ptr<ISubBuildLoader>> BiLoadManager::GetSubBuildLoaderInScope(
    Engine::InScope, std::shared_ptr<SubModelInfo> subModelInfo, std::string skuId,
    Engine::CancellationToken ct)
{
    auto globalData = co_await GetGlobalDataAccessor(ct);
    SubBuildLoaderArgs args;
    args.SubModel = std::move(subModelInfo);
    args.SkuId = std::move(skuId);
    // The switches are copied as they stand after the wait. This loader is not recorded in
    // `_skuLoaders`, so later calls to `DisableBags` and `Dispose` do not reach it.
    args.EnableConflictingElements = _options.EnableConflictingElements;
    args.DisableBags = _options.DisableBags;
    args.GlobalDataAccessor = std::move(globalData);
    args.CancellationToken = ct;
    co_return SkuAssetAccessor::CreateSubBuildLoader(std::move(args));
}

Engine::Task<std::vector<SkuPerformanceConfigModel>> BiLoadManager::GetSkuPerformanceConfig(
    ConfigurationLoaderOptions configOptions, GlobalDataAccessorCacheOptions globalDataOptions,
    std::shared_ptr<Vessk::IZorvVesskService> service, Engine::CancellationToken ct)
{
    const auto configurationCache = ConfigurationCacheInUse();
    auto configuration = co_await configurationCache->Get(std::move(configOptions), std::move(service), ct);
    const auto globalDataCache = GlobalDataCacheInUse();
    auto globalData =
        co_await globalDataCache->Get(std::move(globalDataOptions), std::move(configuration), ct);
    // Without global data the answer is an empty list, which a caller cannot tell from data that
    // lists no products.
    co_return globalData ? globalData->SkuPerformanceConfig : std::vector<SkuPerformanceConfigModel>{};
}

void BiLoadManager::DisableBags(bool disableBags)
{
    _options.DisableBags = disableBags;
    for (const auto& loader : _skuLoaders)
        if (loader)
            loader->SetDisableBags(disableBags);
}

void BiLoadManager::Dispose()
{
    // The scope goes first: a request resumed after the loaders were cleared would add one that
    // this call never disposes. Resetting the pointer lets the next request make a fresh scope.
    if (_scope)
    {
        _scope->Dispose();
        _scope.reset();
    }
    for (const auto& loader : _skuLoaders)
        if (loader)
            loader->Dispose();
    _skuLoaders.clear();
}

}  // namespace ZORVPlatform
