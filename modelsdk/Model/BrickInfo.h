#pragma once

#include <memory>

// The scene headers come before the instruction model: its math declares a function named
// Transform, which would hide the scene's Transform class.
#include "engine/scene/GameObject.h"
#include "instructions/Model/Model.h"

namespace VEXO::ModelSDK::Model
{

class BrickDraft;

// A brick of the instruction model with the draft that loads its assets, for bricks that have
// no scene brick yet (bags, loose elements, look-alikes). The brick belongs to its model.
struct BrickInfo
{
    QUIBLib::Brick* brick = nullptr;
    std::shared_ptr<BrickDraft> draft;
};

}  // namespace VEXO::ModelSDK::Model
