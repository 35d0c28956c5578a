#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/scene/Object.h"
#include "engine/scene/Routine.h"

namespace Engine
{

class Component;
class GameObject;
class Transform;
class RectTransform;
class SceneRuntime;

/// Source → copy map of one `Instantiate`, handed to `Component::OnCloned` so that a copied
/// component can point its references into the copy.
class CloneMap
{
public:
    void Add(const Object* source, Object* copy) { _map[source] = copy; }
    /// The copy of `source` when it was part of the copied subtree, else `source` itself. A copy
    /// that another `OnCloned` has already destroyed is none (it is freed once the copy is done).
    template <class T>
    T* Map(T* source) const
    {
        if (source == nullptr)
        {
            return nullptr;
        }
        auto it = _map.find(source);
        if (it == _map.end())
        {
            return source;
        }
        return IsAlive(it->second) ? dynamic_cast<T*>(it->second) : nullptr;
    }
    template <class T>
    void Remap(T*& field) const
    {
        field = Map(field);
    }
    template <class T>
    void Remap(Ref<T>& field) const
    {
        field = Ref<T>(Map(field.Get()));
    }

private:
    std::unordered_map<const Object*, Object*> _map;
};

/// A routine running on a component. Handles are shared; the routine belongs to its component and
/// ends for good when the component's object is deactivated or destroyed.
class Coroutine
{
public:
    bool IsRunning() const { return !_finished; }
    bool IsFinished() const { return _finished; }

private:
    friend class Component;
    friend class SceneRuntime;
    Routine _routine;
    Ref<Component> _owner;
    RoutineInstruction _wait;
    double _waited = 0.0;
    int _yieldFrame = 0;
    int _yieldFixed = 0;
    int _yieldEndOfFrame = 0;
    bool _finished = false;
    std::shared_ptr<Coroutine> _child;  // nested routine yielded as `Routine`
};

/// Base of every component. Hooks run in the engine's order (see docs/architecture.md, "Scene, UI
/// and templates"): Awake once when the object is first active in a scene, OnEnable each time the
/// component becomes enabled on an active object, Start once before its first Update, Update,
/// LateUpdate and FixedUpdate every frame while active and enabled, OnDisable on disable,
/// deactivation and before OnDestroy, OnDestroy only when Awake ran.
class Component : public Object
{
public:
    ~Component() override;

    GameObject* gameObject() const { return _gameObject; }
    Transform* transform() const;
    RectTransform* rectTransform() const;
    const std::string& name() const;

    bool enabled() const { return _enabled; }
    void SetEnabled(bool value);
    /// Enabled and on an object that is active in the hierarchy of a scene.
    bool isActiveAndEnabled() const;

    std::string GetTypeName() const override;

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;

    /// Starts a routine; its first step runs inside this call. Raises std::logic_error when the
    /// object is inactive or the routine was already started or finished.
    std::shared_ptr<Coroutine> StartCoroutine(Routine routine);
    void StopCoroutine(const std::shared_ptr<Coroutine>& routine);
    void StopAllCoroutines();

    bool awakeCalled() const { return _awoken; }

protected:
    Component() = default;
    /// Copies what a subclass's copy constructor copies; engine state starts fresh.
    Component(const Component& other);

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnRectTransformDimensionsChange() {}
    virtual void OnTransformParentChanged() {}
    virtual void OnTransformChildrenChanged() {}
    /// After `Instantiate` copied this component: point references into the copy.
    virtual void OnCloned(const CloneMap& /*map*/) {}
    /// Components that cannot be disabled (the transform) return false.
    virtual bool CanBeDisabled() const { return true; }

private:
    friend class GameObject;
    friend class SceneRuntime;
    friend class RectTransform;
    friend class LayoutRebuilder;
    friend GameObject* Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays);

    using CloneFn = std::unique_ptr<Component> (*)(const Component&);

    // The per-frame hooks the component's class overrides; the hook passes leave out the others
    // (their default does nothing). Set by `GameObject::AddComponent`, which knows the class.
    enum FrameHook : uint8_t
    {
        UpdateHook = 1,
        LateUpdateHook = 2,
        FixedUpdateHook = 4,
        AllFrameHooks = 7
    };

    GameObject* _gameObject = nullptr;
    CloneFn _clone = nullptr;
    uint8_t _frameHooks = AllFrameHooks;
    uint64_t _serial = 0;
    bool _enabled = true;
    bool _awoken = false;
    bool _enableCalled = false;
    bool _started = false;
    bool _startQueued = false;
    bool _destroyQueued = false;
    bool _destroying = false;
    std::vector<std::shared_ptr<Coroutine>> _routines;
};

}  // namespace Engine
