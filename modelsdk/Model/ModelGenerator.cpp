/*
 * Loads a model draft and builds its bricks into a tree of scene objects. The service is made from
 * a registered template, initialises the generator beside it and takes orders once the shared
 * state says that this worked. An order becomes a draft, the request operator loads it, and the
 * completion callback runs the static build, which hands back a root and an error code. The
 * brick-to-object map and the service state are process-wide statics, so a new download or build
 * clears what the previous one left in the map.
 */
#include "modelsdk/Model/ModelGenerator.h"

#include <exception>

#include "engine/core/Debug.h"
#include "engine/scene/Resources.h"
#include "engine/web/Uri.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Assets/TextAssets.h"
#include "modelsdk/Bundles/BundleAssets.h"
#include "modelsdk/Configuration/RemoteConfiguration.h"

#include "engine/scene/Transform.h"
#include "modelsdk/Assets/CompoundEntityTracker.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Model/CompoundEntityInstance.h"
#include "modelsdk/Model/SceneBrick.h"

namespace VEXO::ModelSDK::Model
{
namespace
{
constexpr const char* LogCategory = "ModelSDK.ModelGenerator";

// Text that does not parse as a URI is refused. With file URLs allowed an https URL and a file URL
// both pass; without them only the https one does.
bool AcceptedServiceUrl(const std::string& url, bool allowFileUrls)
{
    const auto uri = Engine::Uri::TryCreate(url);
    return uri && (uri->Scheme() == "https" || (allowFileUrls && uri->IsFile()));
}

// Gives back the material references that setting up the scene bricks under `object` took, as
// releasing a built object does.
void ReleaseBrickMaterials(Engine::GameObject& object)
{
    for (SceneBrick* brick : object.GetComponentsInChildren<SceneBrick>(true))
        CompoundEntityInstance::ReleasePartMaterialReferences(*brick);
}
}  // namespace

void ModelGenerator::Initialize(const ModelGeneratorConfiguration& config, StatusCallback status)
{
    // The provider made below is given this same table, so services that ReadConfiguration adds
    // later land in the object the provider got and not in a second one.
    _endpoints = std::make_shared<Storage::BaseEndpoints>(config.ServiceEnvironment);
    std::shared_ptr<ICacheManifest> manifest;
    if (config.ServiceEnvironment != ServiceBackend::PROTECTED)
        manifest = std::make_shared<Storage::BundleManifest>();
    provider = std::make_shared<ModelGeneratorAssetProvider>(config.BootstrapLoadMethod, config.ModelResourcesLoadMethod,
                                                             manifest, _endpoints, config.UseRevisions, config.VesskService);
    // Both flags are static: they hold for every brick geometry in the process, not just for the
    // ones this generator's provider loads.
    Assets::BrickGeometryAsset::OffsetDecorationSurfaces = false;
    Assets::BrickGeometryAsset::ScaleDownBricks = false;
    // On this path `status` runs before Initialize returns, so whatever the callback touches has
    // to be ready before the call.
    if (config.ModelResourcesLoadMethod != LoadMethod::WEB)
    {
        if (status)
            status(true);
        return;
    }
    auto asset = provider->ConfigurationAsset("en-us", "", config.OfflineConfigPath.value_or(""), LoadMethod::NONE);
    if (asset == nullptr)
    {
        if (status)
            status(false);
        return;
    }
    // A configuration that is bootstrapped from somewhere other than the web may name file URLs as
    // services; one from the web may not.
    const bool local = config.BootstrapLoadMethod != LoadMethod::WEB;
    // The load can outlast the generator. The handle gives null once the object is gone, and the
    // callback then reports false without touching it.
    Engine::Ref<ModelGenerator> self(this);
    RequestOperator::Instance().ScheduleSingle(
        asset,
        [self, status, local](EntityStatus result, const std::shared_ptr<Entity>& entity)
        {
            // Stays false for a failed load, an entity that is no text asset, a destroyed
            // generator or a configuration that throws, so a single report at the end covers all
            // of these.
            bool ok = false;
            ModelGenerator* generator = self.Get();
            const auto* text = dynamic_cast<const ITextAsset*>(entity.get());
            if (generator != nullptr && result == EntityStatus::Complete && text != nullptr)
            {
                try
                {
                    generator->ReadConfiguration(text->GetText(), local);
                    ok = true;
                }
                catch (const std::exception& e)
                {
                    VEXOLogger::LogError(LogCategory, "ModelGenerator could not read the configuration: {0}", std::string(e.what()));
                }
            }
            if (status)
                status(ok);
        },
        1);
}

void ModelGenerator::ReadConfiguration(const std::string& text, bool allowFileUrls)
{
    const VEXO::ModelSDK::ConfigurationContainer container = VEXO::ModelSDK::ConfigurationContainer::Parse(text);
    if (!container.configuration || !container.configuration->zorvservices || _endpoints == nullptr)
        return;
    for (const auto& service : *container.configuration->zorvservices)
    {
        // One bad entry costs only itself: an unknown environment or a refused URL is logged and
        // the loop goes on, so the services listed after it are still added.
        const auto backend = VEXO::ModelSDK::ParseServiceBackend(service.environment);
        if (!backend)
        {
            Engine::Debug::LogError("ModelGenerator Unknown zorvservices environment type -> " + service.environment);
            continue;
        }
        if (!AcceptedServiceUrl(service.url, allowFileUrls))
        {
            VEXOLogger::LogError(LogCategory, "ModelGenerator skips the {0} service: only https addresses are accepted",
                                 service.environment);
            continue;
        }
        _endpoints->AddService(*backend, service.url);
    }
}

void ModelGenerator::DownloadAndBuildModel(const std::shared_ptr<ModelDraft>& draft, ModelCallback callback,
                                           bool buildCollisionVolumes)
{
    // Emptied before the load starts, so nobody can look up objects of the previous build while
    // this draft is still downloading.
    SceneMap().clear();
    // The draft comes back with the result (holding it here would make it own its own callback).
    RequestOperator::Instance().ScheduleSingle(
        draft,
        [callback, buildCollisionVolumes](EntityStatus status, const std::shared_ptr<Entity>& entity)
        {
            auto draft = std::dynamic_pointer_cast<ModelDraft>(entity);
            if (draft == nullptr)
            {
                if (callback)
                    callback(nullptr, ModelErrorLoadCode::Unknown);
                return;
            }
            if (status == EntityStatus::Complete)
            {
                // The root can come back together with an error: InconsistentData still carries
                // the bricks built so far, and the callback then has to dispose of them, as
                // PlaceModelOrder does.
                auto [root, code] = BuildModel(draft, buildCollisionVolumes, "Model", true);
                if (callback)
                    callback(root, code);
                return;
            }
            // Has to run before the error code is read: it is the step that turns the failed
            // assets into ErrorCode and FailedAssets.
            draft->CacheFailedAssets();
            if (callback)
                callback(nullptr, draft->ErrorCode);
        },
        1);
}

// One state for the whole process and not one per service: a second service that initialises
// overwrites the result of the first.
ModelGeneratorService::ServiceState& ModelGeneratorService::StateSlot()
{
    static ServiceState state = ServiceState::NotInitialized;
    return state;
}

void ModelGeneratorService::RegisterTemplate()
{
    Engine::Resources::RegisterTemplate(
        TemplatePath,
        [](Engine::GameObject& root)
        {
            root.AddComponent<ModelGenerator>();
            root.AddComponent<ModelGeneratorService>();
        },
        Engine::TemplateRoot::Object);
}

void ModelGeneratorService::Awake()
{
    Engine::DontDestroyOnLoad(gameObject());
    _generator = gameObject()->GetComponent<ModelGenerator>();
    Engine::Ref<ModelGeneratorService> self(this);
    // Put in the list first, so the shared state is already updated when the callback that
    // CreateInstance appends hears the result and, for example, places an order straight away. The
    // handle guards against a service that was destroyed meanwhile.
    _onBaseInitialized.push_back(
        [self](bool success)
        {
            if (self.Get() != nullptr)
                self.Get()->OnBaseInitialized(success);
        });
}

void ModelGeneratorService::OnBaseInitialized(bool success)
{
    StateSlot() = success ? ServiceState::InitSuccess : ServiceState::InitFail;
}

// Without web resources the generator reports at once, so `initSuccess` can run before this
// function has returned the service. Callers must not rely on the returned pointer inside the
// callback.
ModelGeneratorService* ModelGeneratorService::CreateInstance(ModelGeneratorConfiguration config,
                                                             ModelGenerator::StatusCallback initSuccess)
{
    if (!config.OfflineConfigPath)
        config.OfflineConfigPath = "Base_ExampleConfig";
    const Engine::GameObject* templet = Engine::Resources::LoadTemplate(TemplatePath);
    if (templet == nullptr)
    {
        VEXOLogger::LogError("ModelSDK.ModelGeneratorService", "No template {0}", TemplatePath);
        if (initSuccess)
            initSuccess(false);
        return nullptr;
    }
    auto* service = Engine::Instantiate(templet)->GetComponent<ModelGeneratorService>();
    if (initSuccess)
        service->_onBaseInitialized.push_back(std::move(initSuccess));
    // Awake looks the generator up on the same object. If there was none, nothing would ever
    // report, so the callbacks are told false here; the service is still returned.
    if (service->_generator == nullptr)
    {
        for (const auto& callback : service->_onBaseInitialized)
            callback(false);
        return service;
    }
    Engine::Ref<ModelGeneratorService> self(service);
    service->_generator->Initialize(config,
                                    [self](bool success)
                                    {
                                        if (ModelGeneratorService* s = self.Get())
                                        {
                                            // A copy is walked because a callback may add to the
                                            // list or tear the service down, either of which could
                                            // invalidate the iteration over the member.
                                            const auto callbacks = s->_onBaseInitialized;
                                            for (const auto& callback : callbacks)
                                                callback(success);
                                        }
                                    });
    return service;
}

void ModelGeneratorService::PlaceModelOrder(const ModelOrder& order)
{
    if (StateSlot() != ServiceState::InitSuccess || _generator == nullptr)
    {
        VEXOLogger::LogWarning("ModelSDK.ModelGeneratorService", "ModelGenerator not initialized!");
        return;
    }
    auto draft = _generator->MakeModel(order.Method, order.Kordl, order.Url, order.SkuId, order.VxId, order.InterruptModelOnFail);
    auto finished = order.FinishedModelCallback;
    _generator->DownloadAndBuildModel(
        draft,
        [finished](Engine::GameObject* root, ModelErrorLoadCode code)
        {
            // Only a build that stopped half-way arrives with both a code and a root; a failed
            // load or an exception has no root, and there is nothing to take down.
            if (code != ModelErrorLoadCode::None && root != nullptr)
            {
                // The scene map would name the objects destroyed here.
                ModelGenerator::SceneMap().clear();
                for (auto* instance : root->GetComponentsInChildren<CompoundEntityInstance>(true))
                    instance->Destroy(true);
                // Destroying the instances may already have taken the root with them, so it is
                // destroyed here only if it is still alive.
                if (Engine::Ref<Engine::GameObject>(root).IsAlive())
                    Engine::Destroy(root);
            }
            if (finished)
                finished(code == ModelErrorLoadCode::None ? root : nullptr, code);
        },
        order.BuildCollisionVolumes);
    // Called after scheduling and without waiting for the load, so the receiver gets a draft that
    // may still be loading, for example to show its progress.
    if (order.FinishedDraftCallback)
        order.FinishedDraftCallback(draft);
}

void ModelGeneratorService::CancelModelOrders()
{
    RequestOperator::Instance().StopDownloads({});
}

void ModelGeneratorService::TearDown()
{
    Engine::Destroy(gameObject());
}

std::map<const QUIBLib::Brick*, Engine::GameObject*>& ModelGenerator::SceneMap()
{
    static std::map<const QUIBLib::Brick*, Engine::GameObject*> map;
    return map;
}

std::shared_ptr<ModelDraft> ModelGenerator::MakeModel(std::shared_ptr<AssetProvider> provider, LoadMethod method,
                                                      const std::string& kordl, const std::string& url,
                                                      const std::string& skuId, const std::string& vxId, bool interruptOnFail)
{
    if (!kordl.empty())
        return std::make_shared<ModelDraft>(std::move(provider), kordl, true);
    return std::make_shared<ModelDraft>(std::move(provider), method, url, skuId, vxId, interruptOnFail);
}

// The three locals below are the record the catch block cleans up from: the root, the one brick
// object not yet under it, and whether the tracker knows the draft. Any new step that creates an
// object or registers something has to be entered there too, or an exception leaves it behind.
std::pair<Engine::GameObject*, ModelErrorLoadCode> ModelGenerator::BuildModel(const std::shared_ptr<ModelDraft>& draft,
                                                                              bool buildCollisionVolumes,
                                                                              const std::string& name, bool registerInstance)
{
    Engine::GameObject* root = nullptr;
    // The brick object being set up, until it is under the root.
    Engine::GameObject* pending = nullptr;
    bool registered = false;
    try
    {
        SceneMap().clear();
        root = Engine::GameObject::Create(name);
        auto& tracker = Providers::CompoundEntityTracker::Instance();
        if (registerInstance)
        {
            // Registered before the first brick is built, with no root yet; Rebind supplies the
            // root once the bricks stand, on success and on a failed set-up alike. The flag lets
            // the catch block remove only what was really registered.
            tracker.Register<CompoundEntityInstance, SceneBrick, Engine::GameObject>(draft, nullptr, true, false);
            registered = true;
        }
        int placed = 0;
        if (draft != nullptr)
        {
            // The bricks the draft listed: a sub-build draft has no model of its own.
            for (QUIBLib::Brick* brick : draft->ListedBricks())
            {
                const std::shared_ptr<BrickDraft> brickDraft = draft->GetBrickDraft(brick);
                if (brickDraft == nullptr)
                {
                    VEXOLogger::LogWarning(LogCategory, "Could not locate brick draft '{0}' for brick ID ->", brick->Design.Id);
                    continue;
                }
                // The number counts placed bricks, not list positions. With designs 3001, 3002 and
                // 3003 where 3002 has no draft, the objects are named "3001-0" and "3003-1".
                Engine::GameObject* object = Engine::GameObject::Create(std::to_string(brick->Design.Id) + "-" + std::to_string(placed));
                pending = object;
                auto* sceneBrick = object->AddComponent<SceneBrick>();
                SceneMap()[brick] = object;
                if (!sceneBrick->Setup(brickDraft, brick, true, false, buildCollisionVolumes))
                {
                    object->transform()->SetParent(root->transform(), true);
                    pending = nullptr;
                    // The root still gets its instance: destroying it gives back the materials of
                    // the bricks built so far and stops tracking the draft.
                    if (registerInstance)
                        tracker.Rebind<CompoundEntityInstance, SceneBrick>(draft, root, true);
                    return {root, ModelErrorLoadCode::InconsistentData};
                }
                // The root moves while it has no children. Once a brick hangs under it, moving the
                // root would carry that brick along and shift it away from its built pose.
                if (placed == 0)
                    root->transform()->SetPositionAndRotation(object->transform()->position(), object->transform()->rotation());
                object->transform()->SetParent(root->transform(), true);
                pending = nullptr;
                ++placed;
            }
        }
        if (registerInstance)
        {
            tracker.Rebind<CompoundEntityInstance, SceneBrick>(draft, root, true);
        }
        return {root, ModelErrorLoadCode::None};
    }
    catch (const std::exception& e)
    {
        VEXOLogger::LogWarning(LogCategory, "Caught an exception while building the model: {0}", std::string(e.what()));
        // Nothing of the build stays: the bricks give back their materials, the brick being set up
        // goes with the root, and the draft is no longer tracked.
        SceneMap().clear();
        // `pending` is cleared as soon as its object is under the root, so no object is reached
        // through both entries and destroyed twice.
        for (Engine::GameObject* object : {pending, root})
        {
            if (object == nullptr)
                continue;
            // References are given back first, because they are found through the renderers, which
            // go with the object.
            ReleaseBrickMaterials(*object);
            Engine::DestroyImmediate(object);
        }
        // Pruned once both trees have given back their references, so that the counts it works
        // from are final.
        Assets::AssetCache::PruneMaterialsCache();
        if (registered)
            Providers::CompoundEntityTracker::Instance().Remove(draft);
        return {nullptr, ModelErrorLoadCode::Unknown};
    }
}

}  // namespace VEXO::ModelSDK::Model
