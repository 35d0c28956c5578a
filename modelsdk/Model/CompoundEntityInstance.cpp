#include "modelsdk/Model/CompoundEntityInstance.h"

#include "engine/scene/GameObject.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Model/SceneBrick.h"
#include "modelsdk/Rendering/MaterialExtensions.h"

namespace VEXO::ModelSDK::Model
{

void CompoundEntityInstance::ReleaseMaterials(bool destroyPartsGOs)
{
    for (const Engine::Ref<SceneBrick>& handle : Bricks)
    {
        SceneBrick* brick = handle.Get();
        if (brick == nullptr)
            continue;
        // A brick shown with a material swap (highlighted, greyed) holds the reference of the
        // material under the swap: it is put back, and the swap's copies destroyed, first.
        brick->RestoreMaterials();
        ReleasePartMaterialReferences(*brick);
        if (destroyPartsGOs)
            for (ScenePart* part : brick->Parts)
                if (part != nullptr)
                    Engine::Destroy(part->gameObject());
    }
    Assets::AssetCache::PruneMaterialsCache();
}

void CompoundEntityInstance::ReleasePartMaterialReferences(const SceneBrick& brick)
{
    for (ScenePart* part : brick.Parts)
    {
        if (part == nullptr)
            continue;
        for (Engine::Renderer* renderer : part->Renderers)
        {
            if (renderer == nullptr)
                continue;
            if (auto material = renderer->sharedMaterial())
                Assets::MaterialReferenceCounter::Decrement(MaterialExtensions::CleanName(*material));
        }
    }
}

void CompoundEntityInstance::Destroy(bool unloadAssets)
{
    if (_markedForDestroy)
        return;
    // Marked first: the unload can report to listeners of the entity, and one that destroys this
    // object again must find it released already.
    _markedForDestroy = true;
    ReleaseMaterials(true);
    if (unloadAssets && UnloadCompoundEntity)
        UnloadCompoundEntity(Draft, UnloadRecipes);
    Engine::Destroy(gameObject());
}

void CompoundEntityInstance::OnDestroy()
{
    if (!_markedForDestroy)
    {
        VEXOLogger::LogWarning(ModelSDKLogCategories::Model,
                               "Objects built by the model SDK are not to be disposed of by hand: use "
                               "Scenode.VEXODestroy() instead of destroying '{0}' directly",
                               gameObject() != nullptr ? gameObject()->name : std::string());
    }
}

}  // namespace VEXO::ModelSDK::Model
