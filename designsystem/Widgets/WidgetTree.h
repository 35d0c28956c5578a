#pragma once
// Finding or making the named children the design system's widgets are built of.

#include <string>

#include "designsystem/Utils/Extensions.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"

namespace Mosskit::Widgets
{

/// The direct child `name` of `parent`, made (and parented) when missing.
inline Engine::GameObject* Child(Engine::RectTransform& parent, const std::string& name)
{
    Engine::GameObject* go = Utils::RectTransformExtensions::SearchOrCreateScenode(parent, name);
    if (go->parent() != parent.gameObject())
        go->SetParent(parent.gameObject(), false);
    Utils::ComponentExtensions::GetOrCreateComponent<Engine::RectTransform>(*go);
    return go;
}

/// Anchors over the whole parent with no offsets.
inline void Stretch(Engine::RectTransform& rect)
{
    rect.SetAnchorMin({0.0f, 0.0f});
    rect.SetAnchorMax({1.0f, 1.0f});
    rect.SetOffsetMin({0.0f, 0.0f});
    rect.SetOffsetMax({0.0f, 0.0f});
}

}  // namespace Mosskit::Widgets
