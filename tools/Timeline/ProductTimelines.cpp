/*
 * Loads one product through the content services and turns each building instruction of a
 * sub-model into a timeline context, blocking the calling thread until every load has ended. Build
 * fetches configuration, global data and product in that order, then the loose bricks and each
 * root sub-build, and passes every task through Drive, which pumps the transport and engine frames
 * itself. State keeps the load manager alive next to the finished contexts. Release takes both
 * down, from the destructor or from a constructor that fails halfway.
 */
#include "tools/Timeline/ProductTimelines.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "engine/core/PlayerLoop.h"
#include "engine/web/WebRequestTransport.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Assets/RequestOperatorAsync.h"
#include "platform/loading/Product/BiLoadManager.h"
#include "platform/loading/Product/SkuLoader.h"

namespace ZORVPlatform::Tools
{

namespace
{
// Runs the frame loop (transport, request operator, engine frames) until the task ends.
template <class T>
T Drive(Engine::Task<T> task, Engine::WebRequestTransport& transport)
{
    using clock = std::chrono::steady_clock;
    auto op = VEXO::ModelSDK::RequestOperator::InstancePtr();
    const auto start = clock::now();
    auto last = start;
    while (!task.IsCompleted())
    {
        // The limit holds for each Drive call, so a Build made of several loads may take longer
        // than ten minutes in total.
        if (clock::now() - start > std::chrono::minutes(10))
            throw std::runtime_error("the load did not end within 10 minutes");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Measured after the sleep, so the transport and the player loop receive the real time
        // since the last pass, sleep included.
        const auto now = clock::now();
        const float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        transport.Pump(dt);
        op->Update();
        Engine::PlayerLoop::Instance().Tick(dt);
    }
    return task.Result();
}
}  // namespace

struct ProductTimelines::State
{
    // Declared before the manager and so destroyed after it: the settings handed to the manager's
    // options outlive it.
    ZorvAppSettings settings;
    std::unique_ptr<BiLoadManager> manager;
};

ProductTimelines::ProductTimelines(Engine::WebRequestTransport& transport, const std::string& product,
                                   const std::string& subModelId, Engine::Vector4 cameraPadding)
    : _state(std::make_unique<State>())
{
    // A constructor that throws never has its destructor run, so the clean-up must be called by
    // hand here.
    try
    {
        Build(transport, product, subModelId, cameraPadding);
    }
    catch (...)
    {
        // The contexts built so far leave nothing in the scene.
        Release();
        throw;
    }
}

void ProductTimelines::Build(Engine::WebRequestTransport& transport, const std::string& product,
                             const std::string& subModelId, Engine::Vector4 cameraPadding)
{
    LoadArgs args;
    args.SkuId = product;
    args.Locale = "en-us";
    // Stored in the state before the first load starts, so that Release can dispose of it
    // whichever load fails.
    _state->manager = std::make_unique<BiLoadManager>(BiLoadManagerOptions(args, _state->settings), nullptr);
    auto& manager = *_state->manager;
    std::shared_ptr<GlobalDataAccessor> globalData;
    std::shared_ptr<SkuLoader> loader;
    std::shared_ptr<SkuAssetAccessor> accessor;
    try
    {
        // Only completion matters here; the accessor itself is dropped.
        Drive(manager.GetConfigurationAccessor(), transport);
        globalData = Drive(manager.GetGlobalDataAccessor(), transport);
        loader = Drive(manager.GetSkuLoader({}, product, "", ""), transport);
        Engine::IProgress<float>* noProgress = nullptr;
        accessor = Drive(loader->Load(noProgress), transport);
    }
    catch (...)
    {
        // The popup a launch would show says little to a developer: add what failed and why.
        const auto error = std::current_exception();
        // A timeout thrown by Drive takes this path too. The loader is still null when the failure
        // came before GetSkuLoader finished, and then no draft is passed.
        throw std::runtime_error(
            PopUpIdForLoadFailure(error) + ": " +
            DescribeLoadFailure(error, loader ? loader->CurrentSkuDraft().get() : nullptr));
    }
    auto subModel = accessor->SkuInfo()->FindSubModel(subModelId);
    if (!subModel)
        throw std::runtime_error("product " + product + " has no sub-model " + subModelId);
    auto* experience = subModel->BuildingExperience();
    if (!experience)
        throw std::runtime_error("the sub-model " + subModelId + " has no instructions");
    // The bricks' downloads fail with the pipeline's exception, whose own text names nothing: say
    // which downloads failed and why.
    auto driveBricks = [&transport](auto task)
    {
        // Only the pipeline's exception is reworded; others, such as Drive's timeout, pass through
        // unchanged.
        try
        {
            return Drive(std::move(task), transport);
        }
        catch (const VEXO::ModelSDK::RequestOperatorException&)
        {
            throw std::runtime_error(DescribeLoadFailure(std::current_exception()));
        }
    };
    auto subBuilds = accessor->GetSubBuildLoader(subModel);
    auto looseBricks = driveBricks(accessor->GetLooseBricks(subModel));
    for (auto* instruction : experience->BuildingInstructions)
    {
        // Each load ends before the next begins, so the timelines keep the order of
        // BuildingInstructions.
        auto loaded = driveBricks(subBuilds->LoadSubBuildAccessor(
            instruction->RootSubBuild, instruction->VisibilityRanges, {}, nullptr));
        TimelineContextRequest request;
        request.SubBuildAccessors = {loaded};
        request.AdditionalBrickData = globalData ? globalData->AdditionalBrickData : nullptr;
        if (auto* misc = subModel->MiscData())
            request.MiscData = misc->GetMiscDataForBuildingInstruction(instruction->PersistentId);
        request.BuildingExperience = experience;
        request.CameraPadding = cameraPadding;
        request.EnrichmentData = subModel->EnrichmentData();
        request.LooseBricks = looseBricks;
        request.IsFourPlus = accessor->SkuInfo()->IsFourPlus;
        InstructionTimeline timeline;
        const auto* root = instruction->RootSubBuild;
        timeline.name = root && root->Name ? root->Name->Str() : std::string();
        timeline.id = root && root->PersistentId ? root->PersistentId->Str() : std::string();
        timeline.context = TimelineContextFactory::Create(request);
        if (!timeline.context || !timeline.context->GetTimelineData())
            throw std::runtime_error("no timeline could be built for instruction " + timeline.name);
        // Reached only with a context that has timeline data, so callers of Instructions need no
        // null check on it.
        _instructions.push_back(std::move(timeline));
    }
}

ProductTimelines::~ProductTimelines()
{
    Release();
}

// Contexts are cleaned up before the manager is disposed. Works on a half-built object, and a
// second call finds an empty list and no manager.
void ProductTimelines::Release()
{
    for (auto& instruction : _instructions)
    {
        if (instruction.context)
            instruction.context->Cleanup();
    }
    _instructions.clear();
    if (_state->manager)
        _state->manager->Dispose();
    _state->manager.reset();
}

}  // namespace ZORVPlatform::Tools
