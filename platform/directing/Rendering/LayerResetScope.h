#pragma once

// Moves bricks' objects to other render layers and puts them back, the last moved first.

#include <tuple>
#include <vector>

#include "engine/scene/GameObject.h"
#include "modelsdk/Model/SceneBrick.h"

namespace ZORVPlatform::Rendering
{

class LayerResetScope
{
public:
    LayerResetScope() { _entries.reserve(10000); }

    /// Remembers the layer of the object of every renderer, then of every transparent renderer,
    /// and puts those objects on `opaqueLayer` and `transparentLayer`.
    void Store(const VEXO::ModelSDK::Model::SceneBrick& brick, int opaqueLayer, int transparentLayer)
    {
        for (Engine::Renderer* r : brick.Renderers)
            if (r != nullptr)
                Move(*r->gameObject(), opaqueLayer);
        for (Engine::Renderer* r : brick.TransparentRenderers)
            if (r != nullptr)
                Move(*r->gameObject(), transparentLayer);
    }
    /// Puts every object back on the layer it had, the last stored first. An object that was moved
    /// elsewhere since (a visibility change put a hidden or ghosted brick on its own layer) keeps
    /// that layer: the old one would draw the brick in a state it has left.
    void Dispose()
    {
        while (!_entries.empty())
        {
            auto& [object, layer, movedTo] = _entries.back();
            if (Engine::GameObject* go = object.Get(); go != nullptr && go->layer == movedTo)
                go->layer = layer;
            _entries.pop_back();
        }
    }

private:
    void Move(Engine::GameObject& object, int layer)
    {
        _entries.emplace_back(Engine::Ref<Engine::GameObject>(&object), object.layer, layer);
        object.layer = layer;
    }

    std::vector<std::tuple<Engine::Ref<Engine::GameObject>, int, int>> _entries;
};

}  // namespace ZORVPlatform::Rendering
