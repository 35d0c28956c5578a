#pragma once

#include <string>

#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

namespace Engine
{

/// Base of the collision volumes. Data only: the shapes are read by tools and queries, there is
/// no physics simulation.
class Collider : public Component
{
public:
    std::string GetTypeName() const override { return "Collider"; }
    bool isTrigger = false;
};

/// A box of `size` around `center`, in the object's local space.
class BoxCollider : public Collider
{
public:
    std::string GetTypeName() const override { return "BoxCollider"; }
    Vector3 center;
    Vector3 size{1.0f, 1.0f, 1.0f};
};

/// A sphere of `radius` around `center`, in the object's local space.
class SphereCollider : public Collider
{
public:
    std::string GetTypeName() const override { return "SphereCollider"; }
    Vector3 center;
    float radius = 0.5f;
};

}  // namespace Engine
