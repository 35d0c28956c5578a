#pragma once

// Loads one model file of a content folder through the request pipeline (file addresses, the
// frame loop driven here) and builds a scene brick for each of its bricks: what `zorv-tool scene
// build` prints and what the scene benchmark measures.

#include "engine/scene/GameObject.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "modelsdk/Model/ModelDraft.h"
#include "modelsdk/Model/SceneBrick.h"

namespace Engine
{
class WebRequestTransport;
}

namespace VEXO::ModelSDK
{
class ModelGeneratorAssetProvider;
}

namespace VEXO::ModelSDK::Model
{

struct SceneBuildResult
{
    std::shared_ptr<ModelDraft> draft;
    Engine::GameObject* root = nullptr;
    /// One entry per brick of the model in order; null where the brick could not be built.
    std::vector<QUIBLib::Brick*> bricks;
    std::vector<SceneBrick*> sceneBricks;
    std::string error;          // why the model did not load or build; empty when it did
    double loadSeconds = 0.0;   // the model draft through the request pipeline
    double buildSeconds = 0.0;  // the scene bricks
};

class SceneBuildRun
{
public:
    /// Makes the request operator, the providers and the resource search path ready for
    /// `contentRoot` (the content service) and `resourcesRoot` (built-in resources). The caller has
    /// registered the areas and set the asset seams: requests go out on `transport` (which this run
    /// pumps, and which outlives it) and nothing is kept in a disk cache. One run drives the
    /// pipeline at a time: a run made while another stands takes it over, and keeps it when the
    /// older run goes.
    SceneBuildRun(const std::filesystem::path& contentRoot, const std::filesystem::path& resourcesRoot,
                  Engine::WebRequestTransport& transport);
    ~SceneBuildRun();
    SceneBuildRun(const SceneBuildRun&) = delete;
    SceneBuildRun& operator=(const SceneBuildRun&) = delete;

    /// Loads `modelFile` of product `sku`, model `vxId` through the request pipeline: the draft
    /// with its brick drafts, or none with `error` saying why.
    std::shared_ptr<ModelDraft> Load(const std::filesystem::path& modelFile, const std::string& sku, const std::string& vxId,
                                     std::string& error);
    /// Runs any draft (one made with `Provider()`) through the request pipeline until it ends: the
    /// draft, or none with `error` saying why (no draft, or no model read).
    std::shared_ptr<ModelDraft> Load(std::shared_ptr<ModelDraft> draft, std::string& error);
    /// How long `Load` drives the pipeline before it gives up on a draft (five minutes unless set).
    void SetLoadTimeout(std::chrono::milliseconds timeout);
    /// The model-generator provider over the content folder.
    std::shared_ptr<ModelGeneratorAssetProvider> Provider() const;
    /// Loads `modelFile` (absolute) of product `sku`, model `vxId` and builds its bricks under a
    /// root object named after the model. A build stopped by an exception leaves nothing of the
    /// model in the scene: no root, no bricks, and `error` says why.
    SceneBuildResult Build(const std::filesystem::path& modelFile, const std::string& sku, const std::string& vxId);

private:
    struct State;
    std::unique_ptr<State> _state;
};

}  // namespace VEXO::ModelSDK::Model
