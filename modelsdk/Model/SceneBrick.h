#pragma once

#include <memory>
#include <vector>

// The scene headers come before the instruction model: its math declares a function named
// Transform, which would hide the scene's Transform class.
#include "engine/scene/GameObject.h"
#include "engine/scene/Component.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "instructions/Model/Model.h"

namespace VEXO::ModelSDK::Model
{

class BrickDraft;

// The scene object of one part of a brick: the renderers of all its geometries.
// (Scene building fills these; only what releasing a built object needs is here yet.)
class ScenePart : public Engine::Component
{
public:
    QUIBLib::Part* PartRef = nullptr;
    std::vector<Engine::Renderer*> Renderers;
    std::vector<Engine::Renderer*> TransparentRenderers;
};

// The scene object of one brick of the instruction model, built from its draft.
class SceneBrick : public Engine::Component
{
public:
    std::shared_ptr<BrickDraft> Draft;
    QUIBLib::Brick* Brick = nullptr;
    std::vector<Engine::Renderer*> Renderers;
    std::vector<Engine::Renderer*> TransparentRenderers;
    std::vector<ScenePart*> Parts;
};

}  // namespace VEXO::ModelSDK::Model
