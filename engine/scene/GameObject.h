#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace Engine
{

class Scene;
class Transform;
namespace detail
{
Component* InstantiateComponent(const Component* original, Transform* parent, bool worldPositionStays);
}

/// A scene object: name, active flag, layer, tag, parent and children in sibling order (inactive
/// ones included) and components, the first of which is always its `Transform` (or
/// `RectTransform`). Objects belong to a scene, or are detached (templates, objects under
/// construction): hooks run only for objects in a scene.
class GameObject final : public Object
{
public:
    ~GameObject() override;

    /// A new active object at the root of the active scene, or under `parent` (in its scene).
    static GameObject* Create(const std::string& name = "New Game Object", Transform* parent = nullptr);
    /// The same with a `RectTransform` as its transform (UI objects).
    static GameObject* CreateUI(const std::string& name, Transform* parent = nullptr);
    /// A detached object in no scene: its hooks wait until it is attached (`Attach`).
    static std::unique_ptr<GameObject> CreateDetached(const std::string& name, bool rectTransform = false);
    /// Moves a detached tree into the scene under `parent` (active scene root when null); the
    /// hooks of its active objects run before this returns (none when a hook destroyed it at once).
    static GameObject* Attach(std::unique_ptr<GameObject> root, Transform* parent, bool worldPositionStays = false);

    std::string name;
    /// Layer 0–31 of this object only (see `SetLayerRecursively`).
    int layer = 0;
    std::string tag = "Untagged";

    Transform* transform() const { return _transform; }
    Scene* scene() const { return _scene; }
    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool value);
    void SetLayerRecursively(int value);
    /// True once `Destroy` was asked for this object or an ancestor (it is still found until the
    /// deferred destroy runs at the end of the frame's late update).
    bool IsDestroyRequested() const;
    bool CompareTag(const std::string& value) const { return tag == value; }
    std::string GetTypeName() const override { return "GameObject"; }

    // Hierarchy (also reachable through the transform).
    GameObject* parent() const { return _parent; }
    int childCount() const { return static_cast<int>(_children.size()); }
    GameObject* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    void SetParent(GameObject* newParent, bool worldPositionStays = true);
    bool IsChildOf(const GameObject* ancestor) const;
    /// A descendant by '/'-separated path of direct-child names ("Rig/Skeleton"), inactive included.
    GameObject* FindChild(const std::string& path) const;
    /// Depth-first pre-order search of the descendants by name; the first match decides.
    GameObject* FindDeep(const std::string& childName, bool includeInactive = true) const;

    // Components.
    const std::vector<std::unique_ptr<Component>>& GetAllComponents() const { return _components; }
    /// Adds a component; on an active object its Awake and OnEnable run before this returns (none
    /// is given when one of them destroyed it, or its object, at once).
    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetOrAddComponent();
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;

    /// Calls `fn` for this object and its descendants in depth-first pre-order (siblings in order).
    /// The walk is guarded: children added or removed by `fn` are seen or skipped safely.
    void Walk(const std::function<bool(GameObject&)>& fn, bool includeInactive = true);

    /// An active object in any loaded scene with this name (scene order, then depth-first).
    static GameObject* Find(const std::string& name);
    /// Every component of type T in the loaded scenes, in scene order then depth-first order.
    template <class T>
    static std::vector<T*> FindObjectsOfType(bool includeInactive = false);

    // ---- engine internals ----
    Component* AddClonedComponent(const Component& source);
    void AdoptDetachedChild(std::unique_ptr<GameObject> child);

private:
    friend class SceneRuntime;
    friend class Scene;
    friend class Transform;
    friend class RectTransform;
    friend class Component;
    friend GameObject* Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays);
    friend GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation,
                                   Transform* parent);
    friend Component* detail::InstantiateComponent(const Component* original, Transform* parent,
                                                   bool worldPositionStays);

    explicit GameObject(std::string objectName);
    /// `Attach`, with `place` run on the root's transform once it is in the hierarchy, before any
    /// hook of the tree runs.
    static GameObject* AttachPlaced(std::unique_ptr<GameObject> root, Transform* parent,
                                    bool worldPositionStays, const std::function<void(Transform&)>& place);
    /// The detached copy `Instantiate` attaches: the template's builder run again, else a deep copy.
    /// With `wanted` (a component of `original`'s tree) `wantedCopy` is set to its copy, taken
    /// before the copy's `OnCloned` runs (none for a template, whose copy is found by path).
    static std::unique_ptr<GameObject> CopyToInstantiate(const GameObject* original,
                                                         const Component* wanted = nullptr,
                                                         Ref<Component>* wantedCopy = nullptr);
    Component* AddComponentInternal(std::unique_ptr<Component> component, Component::CloneFn clone);
    /// The per-frame hooks `T` overrides: a hook that lookup in `T` finds as the component base's
    /// own is the empty default (anything else, an inaccessible redeclaration too, counts as one).
    template <class T>
    static constexpr uint8_t FrameHooksOf();
    void CollectComponents(const std::function<void(Component*)>& sink, bool includeInactive) const;
    /// Runs `OnTransformChildrenChanged` on this object's components.
    void NotifyChildrenChanged();
    std::unique_ptr<GameObject> DetachFromOwner();
    static std::vector<GameObject*> AllRoots();

    Transform* _transform = nullptr;
    Scene* _scene = nullptr;
    GameObject* _parent = nullptr;
    std::vector<std::unique_ptr<GameObject>> _children;
    std::vector<std::unique_ptr<Component>> _components;
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    bool _destroyQueued = false;
    bool _destroying = false;
};

/// Destroys a scene object (with its subtree), a component, or an asset at the end of the
/// frame's late update, before layout and rendering. Until then it is found and answers.
void Destroy(Object* object);
/// Destroys at once (OnDisable and OnDestroy run before this returns).
void DestroyImmediate(Object* object);
/// Keeps a root object alive across scene loads.
void DontDestroyOnLoad(GameObject* object);

/// Deep copy of `original` with its subtree, components and field values, named
/// "<name>(Clone)", under `parent` (active scene root when null). The local pose is kept under the
/// parent unless `worldPositionStays`. Awake and OnEnable of an active copy run before it returns
/// (none when one of them destroyed the copy at once).
/// A registered template (see `Resources`) is copied by running its builder again.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr, bool worldPositionStays = false);
/// The same, placed at a world pose.
GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation, Transform* parent = nullptr);
/// Copies the component's object and returns the corresponding component of the copy.
template <class T>
T* Instantiate(const T* original, Transform* parent = nullptr, bool worldPositionStays = false);
/// Strips a trailing "(Clone)" (seven characters) from a name.
std::string SanitizeName(const std::string& name);

// ---- templates ----

namespace detail
{
template <class T>
std::unique_ptr<Component> CloneComponent(const Component& source)
{
    if constexpr (std::is_copy_constructible_v<T>)
    {
        return std::unique_ptr<Component>(new T(static_cast<const T&>(source)));
    }
    else
    {
        return nullptr;
    }
}
/// Index path of `component` within its root: child indices, then the component index.
std::vector<int> PathOf(const Component* component, const GameObject* root);
Component* AtPath(GameObject* root, const std::vector<int>& path);
/// The component form of `Instantiate`: the copy of `original` in a copy of its object, or none
/// when the copy's hooks destroyed it.
Component* InstantiateComponent(const Component* original, Transform* parent, bool worldPositionStays);
}  // namespace detail

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args)
{
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a component type");
    auto component = std::unique_ptr<T>(new T(std::forward<Args>(args)...));
    static_cast<Component*>(component.get())->_frameHooks = FrameHooksOf<T>();
    return static_cast<T*>(AddComponentInternal(std::move(component), &detail::CloneComponent<T>));
}

template <class T>
constexpr uint8_t GameObject::FrameHooksOf()
{
    using Hook = void (Component::*)();
    uint8_t hooks = 0;
    if constexpr (!requires { requires std::is_same_v<decltype(&T::Update), Hook>; })
    {
        hooks |= Component::UpdateHook;
    }
    if constexpr (!requires { requires std::is_same_v<decltype(&T::LateUpdate), Hook>; })
    {
        hooks |= Component::LateUpdateHook;
    }
    if constexpr (!requires { requires std::is_same_v<decltype(&T::FixedUpdate), Hook>; })
    {
        hooks |= Component::FixedUpdateHook;
    }
    return hooks;
}

template <class T>
T* GameObject::GetComponent() const
{
    for (const auto& c : _components)
    {
        if (c->_destroying)
        {
            continue;
        }
        if (auto* typed = dynamic_cast<T*>(c.get()))
        {
            return typed;
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const
{
    std::vector<T*> result;
    for (const auto& c : _components)
    {
        if (c->_destroying)
        {
            continue;
        }
        if (auto* typed = dynamic_cast<T*>(c.get()))
        {
            result.push_back(typed);
        }
    }
    return result;
}

template <class T>
T* GameObject::GetOrAddComponent()
{
    if (auto* existing = GetComponent<T>())
    {
        return existing;
    }
    return AddComponent<T>();
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const
{
    T* found = nullptr;
    const_cast<GameObject*>(this)->Walk(
        [&](GameObject& go)
        {
            found = go.GetComponent<T>();
            return found == nullptr;
        },
        includeInactive);
    return found;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const
{
    std::vector<T*> result;
    const_cast<GameObject*>(this)->Walk(
        [&](GameObject& go)
        {
            for (T* c : go.GetComponents<T>())
            {
                result.push_back(c);
            }
            return true;
        },
        includeInactive);
    return result;
}

template <class T>
T* GameObject::GetComponentInParent(bool includeInactive) const
{
    for (const GameObject* go = this; go != nullptr; go = go->_parent)
    {
        if (!includeInactive && !go->_activeInHierarchy && go->_scene != nullptr)
        {
            continue;
        }
        if (T* c = go->GetComponent<T>())
        {
            return c;
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::FindObjectsOfType(bool includeInactive)
{
    std::vector<T*> result;
    for (GameObject* root : AllRoots())
    {
        for (T* c : root->GetComponentsInChildren<T>(includeInactive))
        {
            result.push_back(c);
        }
    }
    return result;
}

template <class T>
T* Component::GetComponent() const
{
    return _gameObject->GetComponent<T>();
}
template <class T>
std::vector<T*> Component::GetComponents() const
{
    return _gameObject->GetComponents<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const
{
    return _gameObject->GetComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const
{
    return _gameObject->GetComponentsInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const
{
    return _gameObject->GetComponentInParent<T>(includeInactive);
}

template <class T>
T* Instantiate(const T* original, Transform* parent, bool worldPositionStays)
{
    // A destroyed component (still in memory under a walk) counts as none: its object would be
    // copied without it.
    if (original == nullptr || !IsAlive(original))
    {
        throw std::invalid_argument("The object you want to instantiate is null.");
    }
    if constexpr (std::is_same_v<T, GameObject>)
    {
        return Instantiate(static_cast<const GameObject*>(original), parent, worldPositionStays);
    }
    else
    {
        return dynamic_cast<T*>(detail::InstantiateComponent(original, parent, worldPositionStays));
    }
}

}  // namespace Engine
