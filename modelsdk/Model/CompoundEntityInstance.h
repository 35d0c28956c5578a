#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "modelsdk/Assets/CompoundEntity.h"

namespace VEXO::ModelSDK::Model
{

class SceneBrick;

// Ties a built object to the compound entity it came from. `Destroy` releases the bricks'
// materials, unloads the entity's assets when asked and destroys the object; the compound-entity
// tracker adds the component and fills the fields. Destroying the object directly releases
// nothing (a warning says so).
class CompoundEntityInstance : public Engine::Component
{
public:
    using UnloadCallback = std::function<void(const std::shared_ptr<CompoundEntity>&, bool)>;

    std::shared_ptr<CompoundEntity> Draft;
    UnloadCallback UnloadCompoundEntity;
    bool UnloadRecipes = true;
    // Checked handles: a brick may be destroyed on its own before the object is released.
    std::vector<Engine::Ref<SceneBrick>> Bricks;

    // Gives back one reference of every part renderer's material (its name without
    // " (Instance)") of the bricks still there, destroys the parts' objects when asked, then
    // prunes the material cache.
    void ReleaseMaterials(bool destroyPartsGOs);
    // Gives back one reference of the material of every part renderer of `brick`: what setting the
    // brick up took.
    static void ReleasePartMaterialReferences(const SceneBrick& brick);
    // ReleaseMaterials(true); the unload callback with Draft and UnloadRecipes when unloadAssets;
    // then destroys the object.
    void Destroy(bool unloadAssets);

    bool MarkedForDestroy() const { return _markedForDestroy; }

protected:
    void OnDestroy() override;

private:
    bool _markedForDestroy = false;
};

}  // namespace VEXO::ModelSDK::Model
