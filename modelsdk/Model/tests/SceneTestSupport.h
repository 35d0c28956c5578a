#pragma once
// The process-wide state that scene building leaves behind (scene objects, resources, the material
// library, factory and caches, the brick store, the layer table), put back between tests.

#include "engine/scene/Layers.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneRuntime.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Materials/MaterialLibraryAsset.h"
#include "modelsdk/Model/BrickStore.h"
#include "modelsdk/Model/MaterialFactory.h"
#include "modelsdk/Rendering/RenderingLayer.h"

namespace SceneTest
{

inline void ResetSceneBuilding()
{
    using namespace VEXO::ModelSDK;
    Engine::SceneRuntime::Instance().Reset();
    Engine::Resources::Reset();
    Engine::Resources::ClearSearchPaths();
    Assets::MaterialLibraryAsset::Dispose();
    Model::MaterialFactory::Initialize();
    Model::MaterialFactory::ResetContext();
    Assets::MaterialReferenceCounter::Reset();
    Assets::AssetCache::Initialize();
    Storage::BrickStore::ClearStore();
    Engine::LayerMask::ResetNames();
    RenderConstants::ResetPlacement();
}

}  // namespace SceneTest
