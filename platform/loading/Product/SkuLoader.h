#pragma once

// Loads one product: the draft downloads the recipe and then, as one batch, every document the
// recipe names, through the platform's asset provider and the request pipeline; the loader polls
// its progress, builds the product record and parses every sub-model's data.

#include "engine/scene/GameObject.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/Task.h"
#include "engine/core/TaskScope.h"
#include "modelsdk/Assets/CompoundEntity.h"
#include "modelsdk/Assets/TextAssets.h"
#include "platform/loading/Config/ConfigurationLoading.h"
#include "platform/loading/Config/LoadArgs.h"
#include "platform/loading/Product/ProductInfo.h"
#include "platform/loading/Product/SkuAssetAccessor.h"
#include "platform/loading/Product/SkuDraft.h"

namespace ZORVPlatform
{

// The popup a failed load names: an unsupported instruction-file version asks for an app
// update ("UpdateAppPopup"); a loading error names its own; anything else is "SkuFailedPopup".
std::string PopUpIdForLoadFailure(const std::exception_ptr& error);

// What failed and why, for a person: each failed download with its address and the answer (the
// HTTP status line, "Request timeout", the TLS or connection error), or the error's own text. A
// draft, when given, adds the document whose reading failed.
std::string DescribeLoadFailure(const std::exception_ptr& error, const SkuDraft* draft = nullptr);

class SkuLoader
{
public:
    static constexpr int SKU_PROGRESS_POLLING_RATE_MILLISECONDS = 100;

    SkuLoader() = default;
    // A loader for one product of a launch: the downloads are made by the global data's asset
    // provider (the configuration's when there are no global data); the global data go to the
    // product asset accessor.
    SkuLoader(SkuLoaderOptions options, std::shared_ptr<GlobalDataAccessor> globalDataAccessor,
              std::shared_ptr<ConfigurationAccessor> configurationAccessor, Engine::CancellationToken ct = {});
    SkuLoader(const SkuLoader&) = delete;
    SkuLoader& operator=(const SkuLoader&) = delete;
    virtual ~SkuLoader() { Dispose(); }

    // Loads the product on the engine's frame loop (the request operator and the web transport
    // must be pumped by it, as the composition root installs them) and polls the draft's progress
    // every 100 ms of unscaled time: values of at most 0.9 while the downloads run, reported when
    // they change, then exactly one 1.0 once the product is built. `progress` may be null and must
    // outlive the task.
    // Failures: a recipe the service answered with 204 is PlatformLoadingException
    // "SkuDoesNotExistPopup"; any other failed download of the recipe or of a required document
    // is the pipeline's VEXO::ModelSDK::RequestOperatorException, whose FailedEntities name the
    // failed downloads first and then the draft; an error of reading the recipe or an instruction
    // file (VEXO::QUIBLib::VersionException for an unsupported version, ...) is passed on as it
    // is; cancellation is Engine::OperationCanceledException, also for a load that runs when the
    // loader is disposed (its downloads stop, nothing is built) and for a draft stopped through the
    // pipeline by another holder.
    Engine::Task<std::shared_ptr<SkuAssetAccessor>> Load(Engine::CancellationToken ct,
                                                         Engine::IProgress<float>* progress);
    // The same with the loader's own token.
    Engine::Task<std::shared_ptr<SkuAssetAccessor>> Load(Engine::IProgress<float>* progress);

    void SetDisableBags(bool disableBags) { _options.DisableBags = disableBags; }
    const SkuLoaderOptions& Options() const { return _options; }
    const std::vector<std::shared_ptr<SkuInfo>>& LoadedSkuInfos() const { return _loadedSkuInfos; }
    // The draft of the last Load (also after a failure), or none.
    const std::shared_ptr<SkuDraft>& CurrentSkuDraft() const { return _currentSkuDraft; }

    virtual void Dispose();

private:
    std::shared_ptr<Providers::ZorvAssetProvider> Provider() const;
    Engine::Task<std::shared_ptr<SkuAssetAccessor>> LoadInScope(Engine::InScope scope,
                                                                Engine::CancellationToken ct,
                                                                Engine::IProgress<float>* progress);

    SkuLoaderOptions _options;
    std::shared_ptr<GlobalDataAccessor> _globalDataAccessor;
    std::shared_ptr<ConfigurationAccessor> _configurationAccessor;
    Engine::CancellationToken _cancellationToken;
    std::vector<std::shared_ptr<SkuInfo>> _loadedSkuInfos;
    std::shared_ptr<SkuDraft> _currentSkuDraft;
    // The running loads; disposed (and made anew by the next Load) when the loader is disposed.
    std::unique_ptr<Engine::TaskScope> _scope;
};

}  // namespace ZORVPlatform
