/*
 * Builds instruction models by hand and puts matching objects into the scene, so that timeline
 * tests need no model file. ModelBuilder makes objects through one arena and links them by raw
 * pointers; a test creates sub-builds, adds steps, mounts sub-builds in steps and then wraps the
 * root in a timeline. AppendSteps flattens the wrapped tree, and MakeSceneBrick adds the scene
 * side.
 */
#pragma once

// A small instruction tree made in memory for the timeline model tests, and scene bricks for its
// bricks.

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "instructions/Model/Model.h"
#include "modelsdk/Model/SceneBrick.h"
#include "platform/loading/DataModels/Timeline/TimelineData.h"

namespace TimelineTest
{

using namespace VEXO::QUIBLib;

inline Behavior Beh(const char* name)
{
    Behavior behavior;
    behavior.Name = name;
    return behavior;
}

// Keeps the arena for as long as the builder lives and deletes nothing itself. Timelines made from
// its objects should not outlive it.
class ModelBuilder
{
public:
    ModelBuilder() : arena(std::make_shared<ModelArena>()), experience(std::make_unique<BuildingExperience>(arena)) {}

    SubBuild* NewSubBuild(const std::string& id, const std::string& name)
    {
        auto* subBuild = arena->Make<SubBuild>(*arena);
        subBuild->PersistentId = id;
        subBuild->Name = name;
        return subBuild;
    }
    Step* AddStep(SubBuild* parent, const std::string& viewId, const std::string& name = "")
    {
        auto* step = arena->Make<Step>();
        step->Parent = parent;
        // Without a name the step takes its view id, which is why tests can expect names such as
        // "v-r0".
        step->Name = name.empty() ? viewId : name;
        step->View = NewView(step, step, viewId);
        parent->Steps.push_back(step);
        return step;
    }
    View* NewView(Step* step, ModelObject* parent, const std::string& id)
    {
        auto* view = arena->Make<View>(step, parent, *arena);
        view->PersistentId = id;
        return view;
    }
    void Mount(Step* step, SubBuild* subBuild)
    {
        // Both directions are set, since one walk goes down from step to sub-build and another up
        // through Parent.
        subBuild->Parent = step;
        step->SubBuilds.push_back(subBuild);
    }
    /// Makes the sub-build a multi-build of `copies` copies listed in the step.
    void MountMultiBuild(Step* step, SubBuild* subBuild, int copies)
    {
        Mount(step, subBuild);
        // The mounted sub-build is itself copy 0, so the loop starts at 1: three copies give two
        // MultiBuild objects. Each is listed in the sub-build and in the step.
        for (int k = 1; k < copies; ++k)
        {
            auto* multiBuild = arena->Make<MultiBuild>();
            multiBuild->Parent = step;
            multiBuild->Master = subBuild;
            subBuild->MultiBuilds.push_back(multiBuild);
            step->MultiBuilds.push_back(multiBuild);
        }
    }
    Brick* NewBrick(const std::string& id, int design)
    {
        auto* brick = arena->Make<Brick>();
        brick->PersistentId = id;
        brick->Design = Identifier(design, std::nullopt);
        return brick;
    }
    InBrick* In(Step* step, Brick* brick)
    {
        auto* in = arena->Make<InBrick>();
        in->Brick = brick;
        step->InBricks.push_back(in);
        return in;
    }
    template <class T>
    T* AddNamedView(Step* step, ModelList<T*>& list, const std::string& id)
    {
        auto* named = arena->Make<T>();
        named->Parent = step;
        named->View = NewView(step, named, id);
        list.push_back(named);
        return named;
    }

    std::shared_ptr<ModelArena> arena;
    std::unique_ptr<BuildingExperience> experience;
};

/// The steps of a tree in timeline order: a step's sub-builds' steps before the step.
inline void AppendSteps(const ZORVPlatform::DataModels::ISubBuildInfo& subBuild,
                        std::vector<std::shared_ptr<ZORVPlatform::DataModels::KordlStep>>& steps)
{
    // Appends to what the list already holds, so the caller passes an empty one for a single tree.
    for (const auto& step : subBuild.Steps())
    {
        for (const auto& child : step->SubBuilds)
        {
            AppendSteps(*child, steps);
        }
        steps.push_back(step);
    }
}

/// A scene object with a scene brick for `brick`.
inline VEXO::ModelSDK::Model::SceneBrick* MakeSceneBrick(Brick* brick, Engine::Transform* parent = nullptr)
{
    // A null brick, or one without an id, gives an object named "brick".
    auto* object = Engine::GameObject::Create(brick && brick->PersistentId ? *brick->PersistentId : "brick", parent);
    auto* sceneBrick = object->AddComponent<VEXO::ModelSDK::Model::SceneBrick>();
    sceneBrick->Brick = brick;
    return sceneBrick;
}

}  // namespace TimelineTest
