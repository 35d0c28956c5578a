/*
 * Runs the asset request pipeline by hand on the calling thread. Load schedules one draft on the
 * request operator, then steps a simulated clock, the transport and the operator until the
 * completion arrives or real time runs out; Build takes the loaded model and makes a scene brick
 * for each brick under a new root. Every call works on the one State made in the constructor. The
 * operator is a process-wide instance that the constructor replaces, so the destructor first
 * checks that the current one is still its own.
 */
#include "modelsdk/Model/SceneBuildRun.h"

#include <chrono>
#include <thread>

#include "engine/core/Exceptions.h"
#include "engine/scene/Resources.h"
#include "engine/scene/bundles/AssetBundle.h"
#include "engine/web/Uri.h"
#include "engine/web/WebRequestTransport.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Model/BrickDraft.h"
#include "modelsdk/Model/BrickStore.h"
#include "modelsdk/Model/CompoundEntityInstance.h"
#include "modelsdk/Providers/AssetProvider.h"

namespace VEXO::ModelSDK::Model
{

// Lives on the heap behind a unique_ptr, so its address stays fixed while the run exists; the
// operator's clock holds a plain pointer to it.
struct SceneBuildRun::State
{
    Engine::WebRequestTransport* transport = nullptr;
    std::shared_ptr<RequestOperator> op;
    std::shared_ptr<ModelGeneratorAssetProvider> provider;
    // Simulated seconds, moved on only by the loop in Load. The value carries over from one load
    // to the next, so the operator's clock does not jump back.
    double now = 0.0;
    // Measured against real time, not against `now`.
    std::chrono::milliseconds loadTimeout = std::chrono::minutes(5);
};

namespace
{
// Makes the path absolute and folds "." and ".." by text alone: "a/../b" under /work becomes
// /work/b. The disk is not asked about the folding, so links are not resolved.
std::string FileUrl(const std::filesystem::path& path)
{
    return Engine::Uri::FileUrl(std::filesystem::absolute(path).lexically_normal().string());
}
}  // namespace

SceneBuildRun::SceneBuildRun(const std::filesystem::path& contentRoot, const std::filesystem::path& resourcesRoot,
                             Engine::WebRequestTransport& transport)
    : _state(std::make_unique<State>())
{
    _state->transport = &transport;
    Engine::Resources::AddSearchPath(resourcesRoot);
    // Ends whatever operator stands before taking one, so that the pointer kept here identifies
    // this run's operator when the destructor compares it.
    RequestOperator::DestroyInstance();
    _state->op = RequestOperator::InstancePtr();
    State* state = _state.get();
    _state->op->SetClock([state] { return state->now; });
    auto endpoints = std::make_shared<Storage::BaseEndpoints>(ServiceBackend::PRODUCTION);
    // The content folder takes the place of the service address, so requests for this backend
    // become file addresses under `contentRoot`.
    endpoints->AddService(ServiceBackend::PRODUCTION, FileUrl(contentRoot));
    _state->provider = std::make_shared<ModelGeneratorAssetProvider>(LoadMethod::WEB, LoadMethod::WEB, nullptr, endpoints, true, nullptr);
}

SceneBuildRun::~SceneBuildRun()
{
    // A run made after this one took the pipeline over: its operator is not this run's to end.
    if (RequestOperator::HasInstance() && RequestOperator::InstancePtr() == _state->op)
        RequestOperator::DestroyInstance();
}

std::shared_ptr<ModelDraft> SceneBuildRun::Load(const std::filesystem::path& modelFile, const std::string& sku,
                                                const std::string& vxId, std::string& error)
{
    // The other overload writes `error` only on failure, so the string must be empty on entry;
    // otherwise old text would get the file name put in front of it on a good load.
    auto draft = Load(
        std::make_shared<ModelDraft>(_state->provider, LoadMethod::WEB, FileUrl(modelFile), sku, vxId, true),
        error);
    if (!error.empty())
        error = modelFile.string() + ": " + error;
    return draft;
}

void SceneBuildRun::SetLoadTimeout(std::chrono::milliseconds timeout)
{
    _state->loadTimeout = timeout;
}

std::shared_ptr<ModelGeneratorAssetProvider> SceneBuildRun::Provider() const
{
    return _state->provider;
}

std::shared_ptr<ModelDraft> SceneBuildRun::Load(std::shared_ptr<ModelDraft> draft, std::string& error)
{
    if (draft == nullptr)
    {
        error = "no model draft to load";
        return nullptr;
    }
    // Shared with the completion, not on this frame: a load given up on below stays scheduled, and
    // its completion may come in a later update, after this call has returned.
    struct Outcome
    {
        bool finished = false;
        EntityStatus status = EntityStatus::None;
    };
    const auto outcome = std::make_shared<Outcome>();
    _state->op->ScheduleSingle(
        draft,
        [outcome](EntityStatus s, const std::shared_ptr<Entity>&)
        {
            outcome->finished = true;
            outcome->status = s;
        },
        1);
    // A reference into the shared outcome, so the text built after the loop shows the status the
    // completion stored.
    const EntityStatus& status = outcome->status;
    const auto start = std::chrono::steady_clock::now();
    while (!outcome->finished)
    {
        // Tested before each step. The message counts whole seconds: a limit of 1500 ms is
        // reported as 1 s.
        if (std::chrono::steady_clock::now() - start > _state->loadTimeout)
        {
            error =
                "the model did not load within " + std::to_string(_state->loadTimeout.count() / 1000) + " s";
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        // The clock and the transport advance by the same 0.01 per turn, and the operator updates
        // last, so it sees what the pump has just delivered.
        _state->now += 0.01;
        _state->transport->Pump(0.01);
        _state->op->Update();
    }
    // A draft over a sub-build reads no model file: its bricks are those of the sub-build's steps.
    const auto* subBuild = dynamic_cast<const ModelSubBuildDraft*>(draft.get());
    // Success is judged by the model being there, not by the completion status, which only goes
    // into the error text.
    if (!draft->QuibModel && (subBuild == nullptr || subBuild->QuibSubBuild == nullptr))
    {
        // The draft's code names the cause (a model file that is not there, a cancelled load, the
        // reader's refusal) once its failures are recorded.
        draft->CacheFailedAssets();
        error = "the model file could not be read (" + ToString(status) + ", " + ToString(draft->ErrorCode) + ")";
        if (!draft->ErrorMessage.empty())
            error += ": " + draft->ErrorMessage;
        return nullptr;
    }
    return draft;
}

SceneBuildResult SceneBuildRun::Build(const std::filesystem::path& modelFile, const std::string& sku, const std::string& vxId)
{
    SceneBuildResult result;
    const auto start = std::chrono::steady_clock::now();
    result.draft = Load(modelFile, sku, vxId, result.error);
    if (result.draft == nullptr)
        return result;
    // One instant ends the load time and starts the build time, so no work falls between the two.
    const auto built = std::chrono::steady_clock::now();
    result.loadSeconds = std::chrono::duration<double>(built - start).count();
    result.root = Engine::GameObject::Create(vxId.empty() ? "Model" : vxId);
    try
    {
        for (QUIBLib::Brick* brick : result.draft->QuibModel->Bricks)
        {
            // Both lists grow once per brick, a null standing for a draft that is missing or
            // incomplete, so index i means the same brick in each. An exception between the two
            // pushes is covered by the catch, which clears both.
            result.bricks.push_back(brick);
            auto draft = result.draft->GetBrickDraft(brick);
            SceneBrick* made = nullptr;
            if (draft != nullptr && draft->IsComplete())
                made = SceneBrickFactory::CreateBrick(draft, brick, result.root->transform(),
                                                      brick->PersistentId.value_or("brick"), nullptr, true,
                                                      false, false);
            result.sceneBricks.push_back(made);
        }
    }
    catch (const std::exception& e)
    {
        // Nothing of the model stays: the bricks built so far (and the one being built, already
        // under the root) give back their material references and go with the root.
        for (SceneBrick* brick : result.root->GetComponentsInChildren<SceneBrick>(true))
            CompoundEntityInstance::ReleasePartMaterialReferences(*brick);
        Engine::DestroyImmediate(result.root);
        // Pruning comes after the references are given back and the root is gone, when the failed
        // build no longer holds on to its materials.
        Assets::AssetCache::PruneMaterialsCache();
        result.root = nullptr;
        result.bricks.clear();
        result.sceneBricks.clear();
        result.error = modelFile.string() + ": the model could not be built: " + Engine::ExceptionText(e);
        return result;
    }
    // Set only when the build went through: after an exception it stays 0, while `draft` and
    // `loadSeconds` are still filled.
    result.buildSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - built).count();
    return result;
}

}  // namespace VEXO::ModelSDK::Model
