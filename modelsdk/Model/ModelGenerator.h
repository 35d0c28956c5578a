#pragma once

// Turns one model draft into a scene object tree of scene bricks without the experience machinery:
// one object per brick named "<design id>-<n>" under a root that takes the first placed brick's
// pose. `zorv-tool model generate` builds its tree with it.

#include "engine/scene/GameObject.h"  // before the instruction headers (see SceneBrick.h)

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "modelsdk/Configuration/RemoteConfiguration.h"
#include "modelsdk/Model/ModelDraft.h"
#include "modelsdk/Providers/AssetProvider.h"
#include "modelsdk/Utils/DeviceFacts.h"

namespace VEXO::ModelSDK::Model
{

/// The model generator's preferences data asset ({"_appVersion": "1.2.3"}).
class ModelSDKPreferencesSO : public AppPreferencesSO
{
public:
    std::string GetTypeName() const override { return "ModelSDKPreferencesSO"; }
    std::string AppVersion() const override { return _appVersion; }
    void SetAppVersion(std::string value) override { _appVersion = std::move(value); }
    void FromJson(const Engine::Json& json) override { _appVersion = json.value("_appVersion", std::string()); }

private:
    std::string _appVersion;
};

class ModelGenerator : public VEXOApplication
{
public:
    std::string GetTypeName() const override { return "ModelGenerator"; }
    std::string AppName() const override { return "ModelSDK"; }

    using StatusCallback = std::function<void(bool)>;
    using ModelCallback = std::function<void(Engine::GameObject*, ModelErrorLoadCode)>;

    /// Each model brick's scene object of the last build; empty once a failed build was taken down.
    static std::map<const QUIBLib::Brick*, Engine::GameObject*>& SceneMap();

    /// Makes the provider for the configuration's environment (no bundle manifest for PROTECTED),
    /// switches off the decoration offset and brick scaling, and reports to `status`: at once,
    /// unless the model resources come from the web, then after the remote configuration loaded.
    void Initialize(const ModelGeneratorConfiguration& config, StatusCallback status);
    /// Adds the configuration's "zorvservices" to the endpoint table. An unknown environment is
    /// logged; a URL that is not https (or a file URL when the configuration is read locally) is
    /// logged and skipped. Throws for text that is no configuration.
    void ReadConfiguration(const std::string& text, bool allowFileUrls);
    /// A draft through this generator's provider (see the static `MakeModel`).
    std::shared_ptr<ModelDraft> MakeModel(LoadMethod method, const std::string& kordl, const std::string& url,
                                          const std::string& skuId, const std::string& vxId, bool interruptOnFail)
    {
        return MakeModel(provider, method, kordl, url, skuId, vxId, interruptOnFail);
    }
    /// Loads the draft on the request operator (priority 1) and builds it as "Model"; a failed
    /// load reports no object and the draft's error code.
    void DownloadAndBuildModel(const std::shared_ptr<ModelDraft>& draft, ModelCallback callback, bool buildCollisionVolumes);

    /// A draft of the model text when there is one (it wins over the URL), else of the file at the
    /// URL by the load method.
    static std::shared_ptr<ModelDraft> MakeModel(std::shared_ptr<AssetProvider> provider, LoadMethod method,
                                                 const std::string& kordl, const std::string& url, const std::string& skuId,
                                                 const std::string& vxId, bool interruptOnFail);

    /// Builds the loaded draft's bricks in the order it listed them (the model's, or the
    /// sub-build's steps') under a new root named `name`. A brick
    /// without a draft is skipped with a warning; a brick whose set-up fails stops the build with
    /// `InconsistentData` (the bricks built so far stay under the root). With `registerInstance`
    /// the draft is tracked with the root. Any exception gives (none, `Unknown`): the partial tree
    /// gives back its materials and is removed, and the draft is no longer tracked.
    static std::pair<Engine::GameObject*, ModelErrorLoadCode> BuildModel(const std::shared_ptr<ModelDraft>& draft,
                                                                         bool buildCollisionVolumes, const std::string& name,
                                                                         bool registerInstance);

    std::shared_ptr<Storage::BaseEndpoints> Endpoints() const { return _endpoints; }

private:
    std::shared_ptr<Storage::BaseEndpoints> _endpoints;
};

/// Made from the template "ModelSDK/VEXOModelGenerator" (this and a `ModelGenerator`); it lives
/// across scene changes until `TearDown` and accepts model orders once its generator initialised.
class ModelGeneratorService : public Engine::Component
{
public:
    enum class ServiceState
    {
        NotInitialized = 0,
        InitSuccess = 1,
        InitFail = 2,
    };
    struct ModelOrder
    {
        std::string Url;
        LoadMethod Method = LoadMethod::WEB;
        ModelGenerator::ModelCallback FinishedModelCallback;
        std::function<void(const std::shared_ptr<ModelDraft>&)> FinishedDraftCallback;
        std::string SkuId;
        std::string VxId;
        bool InterruptModelOnFail = true;
        bool BuildCollisionVolumes = false;
        std::string Kordl;
    };
    static constexpr const char* TemplatePath = "ModelSDK/VEXOModelGenerator";

    std::string GetTypeName() const override { return "ModelGeneratorService"; }

    /// A service from the template, initialising; `initSuccess` hears how that went.
    static ModelGeneratorService* CreateInstance(ModelGeneratorConfiguration config, ModelGenerator::StatusCallback initSuccess);
    static ServiceState State() { return StateSlot(); }
    /// Back to not initialised (tests).
    static void ResetState() { StateSlot() = ServiceState::NotInitialized; }
    /// Registers the template (the model SDK's registration calls it).
    static void RegisterTemplate();

    /// Refused with a warning until initialised. A model that fails is destroyed with its
    /// instances before the callback hears the code; the draft callback hears the draft at once.
    void PlaceModelOrder(const ModelOrder& order);
    /// Stops the request operator's downloads of every tier.
    void CancelModelOrders();
    /// Destroys the service's object.
    void TearDown();
    ModelGenerator* Generator() const { return _generator; }

protected:
    void Awake() override;

private:
    static ServiceState& StateSlot();
    void OnBaseInitialized(bool success);

    ModelGenerator* _generator = nullptr;
    std::vector<ModelGenerator::StatusCallback> _onBaseInitialized;
};

}  // namespace VEXO::ModelSDK::Model
