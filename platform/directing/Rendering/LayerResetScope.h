#pragma once

// Remembers the render layers of bricks' objects and puts them back, the last stored first.

#include <utility>
#include <vector>

#include "engine/scene/GameObject.h"
#include "modelsdk/Model/SceneBrick.h"

namespace ZORVPlatform::Rendering
{

class LayerResetScope
{
public:
    LayerResetScope() { _entries.reserve(10000); }

    /// Pushes (object, layer) for the object of every renderer, then of every transparent renderer.
    void Store(const VEXO::ModelSDK::Model::SceneBrick& brick)
    {
        for (Engine::Renderer* r : brick.Renderers)
            if (r != nullptr)
                _entries.emplace_back(Engine::Ref<Engine::GameObject>(r->gameObject()), r->gameObject()->layer);
        for (Engine::Renderer* r : brick.TransparentRenderers)
            if (r != nullptr)
                _entries.emplace_back(Engine::Ref<Engine::GameObject>(r->gameObject()), r->gameObject()->layer);
    }
    void Dispose()
    {
        while (!_entries.empty())
        {
            auto& [object, layer] = _entries.back();
            if (Engine::GameObject* go = object.Get())
                go->layer = layer;
            _entries.pop_back();
        }
    }

private:
    std::vector<std::pair<Engine::Ref<Engine::GameObject>, int>> _entries;
};

}  // namespace ZORVPlatform::Rendering
