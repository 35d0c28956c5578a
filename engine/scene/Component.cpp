/*
 * Forwards enabling, routines and unregistration to the shared SceneRuntime, and answers
 * transform, name and activity queries through the owning GameObject, tolerating a component that
 * has none.
 */
#include "engine/scene/Component.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/Transform.h"
#include "engine/scene/RectTransform.h"

namespace Engine
{

// The hook mask is copied because a clone is added through AddClonedComponent, not the
// AddComponent that sets it; owner and lifecycle flags keep their defaults.
Component::Component(const Component& other)
    : Object(other), _frameHooks(other._frameHooks), _enabled(other._enabled)
{
}

Component::~Component()
{
    SceneRuntime::Instance().Unregister(*this);
}

Transform* Component::transform() const
{
    return _gameObject != nullptr ? _gameObject->transform() : nullptr;
}

RectTransform* Component::rectTransform() const
{
    return dynamic_cast<RectTransform*>(transform());
}

const std::string& Component::name() const
{
    // Static, so the returned reference stays valid after the call.
    static const std::string empty;
    return _gameObject != nullptr ? _gameObject->name : empty;
}

void Component::SetEnabled(bool value)
{
    if (!CanBeDisabled() || _enabled == value)
    {
        return;
    }
    // Set before the runtime is told, so that it reads the new state.
    _enabled = value;
    SceneRuntime::Instance().ComponentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const
{
    return _enabled && _gameObject != nullptr && _gameObject->activeInHierarchy() && !_destroying;
}

std::shared_ptr<Coroutine> Component::StartCoroutine(Routine routine)
{
    return SceneRuntime::Instance().StartRoutine(*this, std::move(routine));
}

void Component::StopCoroutine(const std::shared_ptr<Coroutine>& routine)
{
    SceneRuntime::Instance().StopRoutine(*this, routine);
}

void Component::StopAllCoroutines()
{
    SceneRuntime::Instance().StopAllRoutines(*this);
}

}  // namespace Engine

namespace Engine
{
std::string Component::GetTypeName() const
{
    // Only the fallback name "Object" is replaced.
    std::string registered = Object::GetTypeName();
    return registered == "Object" ? "Component" : registered;
}
}  // namespace Engine
