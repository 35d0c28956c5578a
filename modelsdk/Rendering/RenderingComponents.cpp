/*
 * Sets game object layers from component fields and publishes a light direction to shaders as a
 * global vector.
 */
#include "modelsdk/Rendering/RenderingComponents.h"

#include <deque>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector4.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Material.h"
#include "modelsdk/Rendering/Constants.h"
#include "modelsdk/Rendering/RenderingLayer.h"

namespace VEXO::ModelSDK
{

void RenderingItem::UpdateItemType()
{
    // Stays 0 for an item type that is neither transparent nor opaque.
    int layer = 0;
    if (itemType == ItemType::transparent)
        layer = RenderConstants::TRANSPARENT_LAYER().GetMask();
    else if (itemType == ItemType::opaque)
        layer = RenderConstants::OPAQUE_LAYER().GetMask();
    gameObject()->layer = layer;
    if (!updateChildren)
        return;
    // Breadth-first walk, so descendants at every depth get the layer, not just direct children.
    std::deque<Engine::Transform*> queue;
    for (int i = 0; i < transform()->childCount(); ++i)
        queue.push_back(transform()->GetChild(i));
    while (!queue.empty())
    {
        Engine::Transform* t = queue.front();
        queue.pop_front();
        t->gameObject()->layer = layer;
        for (int i = 0; i < t->childCount(); ++i)
            queue.push_back(t->GetChild(i));
    }
}

void RenderingLayerHelper::Update()
{
    // Negative means not captured yet. This must precede the next check, which copies it: with
    // both at -1 on layer 5, both become 5.
    if (originalLayer < 0)
        originalLayer = gameObject()->layer;
    if (currentLayer < 0)
        currentLayer = originalLayer;
    // A layer set elsewhere is overwritten here on the next update; change currentLayer instead.
    if (gameObject()->layer != currentLayer)
        gameObject()->layer = currentLayer;
}

void DefaultLightSetter::SetDefaultLight()
{
    // The engine's Euler rotation takes degrees.
    const Engine::Vector3 direction = Engine::Quaternion::Euler(lightRotation) * Engine::Vector3(0.0f, 0.0f, 1.0f);
    // A zero rotation gives (0, 0, 1, 0); w is 0 because this is a direction.
    Engine::Shader::SetGlobalVector(Constants::SHADER_VIEW_SPACE_LIGHT_DIR,
                                    Engine::Vector4(direction.x, direction.y, direction.z, 0.0f));
}

}  // namespace VEXO::ModelSDK
