#pragma once

#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "modelsdk/Assets/CompoundEntity.h"

namespace VEXO::ModelSDK::Providers
{

// The registry of compound entities that have been turned into scene objects.
// When such an object is destroyed with its assets, exactly the bundle
// assets that no other registered entity still uses are unloaded. Main
// thread only.
//
// Register and Rebind are templates over the scene-building types: TInstance
// is the component that remembers the entity (fields Bricks, Draft,
// UnloadCompoundEntity, UnloadRecipes), TBrick the scene brick component.
class CompoundEntityTracker
{
public:
    using UnloadCallback = std::function<void(const std::shared_ptr<CompoundEntity>&, bool)>;

    static CompoundEntityTracker& Instance();

    template <class TInstance, class TBrick, class TTarget>
    TInstance* Register(const std::shared_ptr<CompoundEntity>& draft, TTarget* target, bool unloadRecipes,
                        bool registerSingleInstance)
    {
        TInstance* instance = nullptr;
        if (target != nullptr)
        {
            instance = target->template AddComponent<TInstance>();
            auto bricks = target->template GetComponentsInChildren<TBrick>(true);
            if (registerSingleInstance && !bricks.empty())
                instance->Bricks.assign(bricks.begin(), bricks.begin() + 1);
            else
                instance->Bricks.assign(bricks.begin(), bricks.end());
            instance->Draft = draft;
            instance->UnloadCompoundEntity = UnloadHandler();
            instance->UnloadRecipes = unloadRecipes;
        }
        RegisterDraft(draft);
        return instance;
    }

    template <class TInstance, class TBrick, class TTarget>
    TInstance* Rebind(const std::shared_ptr<CompoundEntity>& draft, TTarget* target, bool unloadAssets)
    {
        TInstance* instance = target->template AddComponent<TInstance>();
        const auto bricks = target->template GetComponentsInChildren<TBrick>(true);
        instance->Bricks.assign(bricks.begin(), bricks.end());
        instance->Draft = draft;
        instance->UnloadCompoundEntity = UnloadHandler();
        instance->UnloadRecipes = unloadAssets;
        return instance;
    }

    // Appends the entity to the list (Register without a target).
    void RegisterDraft(const std::shared_ptr<CompoundEntity>& draft);
    // Removes the first occurrence; true when one was removed.
    bool Remove(const std::shared_ptr<CompoundEntity>& value);
    void UnloadCompoundEntity(const std::shared_ptr<CompoundEntity>& draft, bool unloadRecipes);
    void Clear();
    static void PrintTracker();

    const std::vector<std::shared_ptr<CompoundEntity>>& Drafts() const { return _draftList; }
    UnloadCallback UnloadHandler();

private:
    std::vector<std::shared_ptr<CompoundEntity>> _draftList;
};

}  // namespace VEXO::ModelSDK::Providers
