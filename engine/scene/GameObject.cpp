#include "engine/scene/GameObject.h"

#include <algorithm>
#include <stdexcept>

#include "engine/scene/EngineLog.h"
#include "engine/scene/RenderRegistry.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/Transform.h"
#include "engine/scene/RectTransform.h"

namespace Engine
{

GameObject::GameObject(std::string objectName) : name(std::move(objectName)) {}

void GameObject::NotifyChildrenChanged()
{
    // A hook may destroy components of this object: the list is a copy, and the components gone
    // meanwhile are skipped (the caller holds a walk guard, which keeps them in memory).
    for (auto* c : GetComponents<Component>())
    {
        if (IsAlive(c))
        {
            // A hook that throws is logged, and the change goes on to its end.
            detail::RunHook(*c, "OnTransformChildrenChanged", [c] { c->OnTransformChildrenChanged(); });
        }
    }
}

GameObject::~GameObject()
{
    // Children and components go first; the transform is the last component to go.
    _children.clear();
    while (!_components.empty())
    {
        _components.pop_back();
    }
    MarkDestroyed();
}

GameObject* GameObject::Create(const std::string& name, Transform* parent)
{
    auto detached = CreateDetached(name, false);
    return Attach(std::move(detached), parent, false);
}

GameObject* GameObject::CreateUI(const std::string& name, Transform* parent)
{
    auto detached = CreateDetached(name, true);
    return Attach(std::move(detached), parent, false);
}

std::unique_ptr<GameObject> GameObject::CreateDetached(const std::string& name, bool rectTransform)
{
    std::unique_ptr<GameObject> object(new GameObject(name));
    if (rectTransform)
    {
        object->_transform = object->AddComponent<RectTransform>();
    }
    else
    {
        object->_transform = object->AddComponent<Transform>();
    }
    return object;
}

GameObject* GameObject::Attach(std::unique_ptr<GameObject> root, Transform* parent, bool worldPositionStays)
{
    return AttachPlaced(std::move(root), parent, worldPositionStays, nullptr);
}

GameObject* GameObject::AttachPlaced(std::unique_ptr<GameObject> root, Transform* parent,
                                     bool worldPositionStays, const std::function<void(Transform&)>& place)
{
    if (root == nullptr)
    {
        throw std::invalid_argument("Attach needs an object");
    }
    GameObject* raw = root.get();
    auto& runtime = SceneRuntime::Instance();
    // A root destroyed before it is attached (a copy whose `OnCloned` destroyed it) stays out of
    // the scene: a dead root there would be found and never leave.
    if (!IsAlive(raw))
    {
        runtime.Bury(std::move(root));
        return nullptr;
    }
    // Under a parent already destroyed (kept in memory by a walk, or destroyed by the copy's
    // `OnCloned`) the object would be freed with it.
    if (parent != nullptr && !IsAlive(parent))
    {
        runtime.Bury(std::move(root));
        throw MissingReferenceException(
            "The parent has been destroyed but you are still trying to access it (missing reference).");
    }
    // Hooks run below may destroy objects and components at once: the guard keeps them in memory
    // until this returns, and the destroyed ones are skipped.
    SceneRuntime::WalkGuard guard;
    GameObject* parentObject = parent != nullptr ? parent->gameObject() : nullptr;
    Scene* scene = parentObject != nullptr ? parentObject->_scene : runtime.ActiveScene();
    raw->Walk(
        [scene](GameObject& go)
        {
            go._scene = scene;
            return true;
        });
    Transform::PoseSnapshot pose = raw->_transform->CaptureWorldPose();
    if (parentObject != nullptr)
    {
        raw->_parent = parentObject;
        parentObject->_children.push_back(std::move(root));
    }
    else if (scene != nullptr)
    {
        raw->_parent = nullptr;
        scene->_roots.push_back(std::move(root));
    }
    raw->_transform->ParentChanged(worldPositionStays, pose);
    if (place)
    {
        place(*raw->_transform);
    }
    RenderRegistry::HierarchyChanged(*raw);
    Ref<GameObject> self(raw);
    if (IsAlive(parentObject))
    {
        parentObject->NotifyChildrenChanged();
    }
    if (self)
    {
        runtime.ActivationChanged(*raw);
    }
    // A hook may have destroyed the object at once; it is freed when the guard ends.
    return self.Get();
}

void GameObject::SetActive(bool value)
{
    if (_activeSelf == value)
    {
        return;
    }
    _activeSelf = value;
    // A hook run by the change may destroy this object at once: the guard keeps it in memory
    // until this returns, and a destroyed object gets no layout notice.
    SceneRuntime::WalkGuard guard;
    Ref<GameObject> self(this);
    SceneRuntime::Instance().ActivationChanged(*this);
    if (self && _transform != nullptr)
    {
        _transform->HierarchyChanged();
    }
}

void GameObject::SetLayerRecursively(int value)
{
    Walk(
        [value](GameObject& go)
        {
            go.layer = value;
            return true;
        });
}

bool GameObject::IsDestroyRequested() const
{
    for (const GameObject* go = this; go != nullptr; go = go->_parent)
    {
        if (go->_destroyQueued || go->_destroying)
        {
            return true;
        }
    }
    return false;
}

GameObject* GameObject::GetChild(int index) const
{
    if (index < 0 || index >= childCount())
    {
        throw std::out_of_range("Transform child out of bounds");
    }
    return _children[static_cast<size_t>(index)].get();
}

int GameObject::GetSiblingIndex() const
{
    const std::vector<std::unique_ptr<GameObject>>* list = nullptr;
    if (_parent != nullptr)
    {
        list = &_parent->_children;
    }
    else if (_scene != nullptr)
    {
        list = &_scene->_roots;
    }
    if (list == nullptr)
    {
        return 0;
    }
    for (size_t i = 0; i < list->size(); ++i)
    {
        if ((*list)[i].get() == this)
        {
            return static_cast<int>(i);
        }
    }
    return 0;
}

void GameObject::SetSiblingIndex(int index)
{
    std::vector<std::unique_ptr<GameObject>>* list = nullptr;
    if (_parent != nullptr)
    {
        list = &_parent->_children;
    }
    else if (_scene != nullptr)
    {
        list = &_scene->_roots;
    }
    if (list == nullptr)
    {
        return;
    }
    // An object destroyed at once (kept in memory by a walk) is no longer in the list: ordering
    // it would move whichever sibling is first instead.
    const auto held =
        std::find_if(list->begin(), list->end(), [this](const auto& item) { return item.get() == this; });
    if (held == list->end())
    {
        return;
    }
    int current = static_cast<int>(held - list->begin());
    int last = static_cast<int>(list->size()) - 1;
    index = std::clamp(index, 0, last);
    if (index == current)
    {
        return;
    }
    auto item = std::move((*list)[static_cast<size_t>(current)]);
    list->erase(list->begin() + current);
    list->insert(list->begin() + index, std::move(item));
    RenderRegistry::HierarchyChanged(*this);
    if (_parent != nullptr)
    {
        SceneRuntime::WalkGuard guard;
        GameObject* parentObject = _parent;
        parentObject->NotifyChildrenChanged();
        if (IsAlive(parentObject) && parentObject->_transform != nullptr)
        {
            parentObject->_transform->HierarchyChanged();
        }
    }
}

void GameObject::SetAsLastSibling()
{
    SetSiblingIndex(1 << 30);
}

bool GameObject::IsChildOf(const GameObject* ancestor) const
{
    for (const GameObject* go = this; go != nullptr; go = go->_parent)
    {
        if (go == ancestor)
        {
            return true;
        }
    }
    return false;
}

std::unique_ptr<GameObject> GameObject::DetachFromOwner()
{
    std::vector<std::unique_ptr<GameObject>>* list = nullptr;
    if (_parent != nullptr)
    {
        list = &_parent->_children;
    }
    else if (_scene != nullptr)
    {
        list = &_scene->_roots;
    }
    if (list == nullptr)
    {
        throw std::logic_error("A detached root is owned by its creator; attach it with GameObject::Attach");
    }
    for (auto it = list->begin(); it != list->end(); ++it)
    {
        if (it->get() == this)
        {
            auto owned = std::move(*it);
            list->erase(it);
            return owned;
        }
    }
    throw std::logic_error("Object is not held by its owner");
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays)
{
    if (newParent == _parent && (newParent != nullptr || _scene != nullptr))
    {
        return;
    }
    if (newParent != nullptr && newParent->IsChildOf(this))
    {
        throw std::invalid_argument("Cannot parent an object under itself or one of its descendants");
    }
    // An object goes with the subtree it is destroyed in, and one moved under an object being
    // destroyed would be freed with it without its destroy hooks. That holds too below an object a
    // destroy hook created there, which is not marked yet but goes with the subtree.
    auto goesWithADestroy = [](const GameObject* go)
    {
        for (; go != nullptr; go = go->_parent)
        {
            if (go->_destroying)
            {
                return true;
            }
        }
        return false;
    };
    if (_destroying || goesWithADestroy(newParent))
    {
        detail::LogError("Cannot set the parent of '" + name + "' while " +
                         (_destroying ? std::string("it") : "its new parent '" + newParent->name + "'") +
                         " is being destroyed");
        return;
    }
    // Hooks run below may destroy objects and components at once: the guard keeps them in memory
    // until this returns, and the destroyed ones are skipped.
    SceneRuntime::WalkGuard guard;
    Ref<GameObject> self(this);
    Transform::PoseSnapshot pose = _transform->CaptureWorldPose();
    GameObject* oldParent = _parent;
    auto owned = DetachFromOwner();
    Scene* scene = newParent != nullptr ? newParent->_scene
                                        : (_scene != nullptr ? _scene : SceneRuntime::Instance().ActiveScene());
    if (scene != _scene)
    {
        Walk(
            [scene](GameObject& go)
            {
                go._scene = scene;
                return true;
            });
    }
    if (newParent != nullptr)
    {
        _parent = newParent;
        newParent->_children.push_back(std::move(owned));
    }
    else
    {
        _parent = nullptr;
        if (scene == nullptr)
        {
            throw std::logic_error("No scene to hold the object");
        }
        scene->_roots.push_back(std::move(owned));
    }
    _transform->ParentChanged(worldPositionStays, pose);
    RenderRegistry::HierarchyChanged(*this);
    for (GameObject* p : {oldParent, newParent})
    {
        if (IsAlive(p))
        {
            p->NotifyChildrenChanged();
        }
    }
    if (!self)
    {
        return;
    }
    Walk(
        [](GameObject& go)
        {
            for (auto* c : go.GetComponents<Component>())
            {
                if (IsAlive(c))
                {
                    detail::RunHook(*c, "OnTransformParentChanged", [c] { c->OnTransformParentChanged(); });
                }
            }
            return true;
        });
    if (self)
    {
        SceneRuntime::Instance().ActivationChanged(*this);
    }
}

GameObject* GameObject::FindChild(const std::string& path) const
{
    const GameObject* current = this;
    size_t start = 0;
    while (current != nullptr && start <= path.size())
    {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const GameObject* next = nullptr;
        for (const auto& child : current->_children)
        {
            if (child->name == part && !child->_destroying)
            {
                next = child.get();
                break;
            }
        }
        current = next;
        if (slash == std::string::npos)
        {
            break;
        }
        start = slash + 1;
    }
    return const_cast<GameObject*>(current);
}

GameObject* GameObject::FindDeep(const std::string& childName, bool includeInactive) const
{
    GameObject* found = nullptr;
    for (const auto& child : _children)
    {
        child->Walk(
            [&](GameObject& go)
            {
                if (go.name == childName)
                {
                    found = &go;
                    return false;
                }
                return true;
            },
            includeInactive);
        if (found != nullptr)
        {
            break;
        }
    }
    return found;
}

namespace
{
bool WalkImpl(GameObject& go, const std::function<bool(GameObject&)>& fn, bool includeInactive, bool isRoot)
{
    if (!isRoot && !includeInactive && !go.activeSelf())
    {
        return true;
    }
    if (!includeInactive && isRoot && go.scene() != nullptr && !go.activeInHierarchy())
    {
        return true;
    }
    Ref<GameObject> self(&go);
    if (!fn(go))
    {
        return false;
    }
    if (!self)
    {
        return true;
    }
    std::vector<Ref<GameObject>> children;
    children.reserve(static_cast<size_t>(go.childCount()));
    for (int i = 0; i < go.childCount(); ++i)
    {
        children.emplace_back(go.GetChild(i));
    }
    for (auto& child : children)
    {
        if (child && child->parent() == &go)
        {
            if (!WalkImpl(*child, fn, includeInactive, false))
            {
                return false;
            }
        }
    }
    return true;
}
}  // namespace

void GameObject::Walk(const std::function<bool(GameObject&)>& fn, bool includeInactive)
{
    SceneRuntime::WalkGuard guard;
    WalkImpl(*this, fn, includeInactive, true);
}

std::vector<GameObject*> GameObject::AllRoots()
{
    std::vector<GameObject*> roots;
    auto& runtime = SceneRuntime::Instance();
    for (const auto& scene : runtime.Scenes())
    {
        for (GameObject* root : scene->GetRootGameObjects())
        {
            roots.push_back(root);
        }
    }
    for (GameObject* root : runtime.DontDestroyScene()->GetRootGameObjects())
    {
        roots.push_back(root);
    }
    return roots;
}

GameObject* GameObject::Find(const std::string& objectName)
{
    for (GameObject* root : AllRoots())
    {
        GameObject* found = nullptr;
        root->Walk(
            [&](GameObject& go)
            {
                if (go.name == objectName && go.activeInHierarchy())
                {
                    found = &go;
                    return false;
                }
                return true;
            },
            false);
        if (found != nullptr)
        {
            return found;
        }
    }
    return nullptr;
}

Component* GameObject::AddClonedComponent(const Component& source)
{
    if (source._clone == nullptr)
    {
        throw std::logic_error("Component '" + source.GetTypeName() + "' of '" + source.gameObject()->name +
                               "' cannot be copied");
    }
    std::unique_ptr<Component> copy = source._clone(source);
    if (copy == nullptr)
    {
        throw std::logic_error("Component '" + source.GetTypeName() + "' of '" + source.gameObject()->name +
                               "' cannot be copied (it has no copy constructor)");
    }
    return AddComponentInternal(std::move(copy), source._clone);
}

void GameObject::AdoptDetachedChild(std::unique_ptr<GameObject> child)
{
    child->_parent = this;
    child->_scene = _scene;
    RenderRegistry::PoseChanged();
    _children.push_back(std::move(child));
}

Component* GameObject::AddComponentInternal(std::unique_ptr<Component> component, Component::CloneFn clone)
{
    if (auto* rect = dynamic_cast<RectTransform*>(component.get()); rect != nullptr && _transform != nullptr)
    {
        if (auto* existing = dynamic_cast<RectTransform*>(_transform))
        {
            return existing;
        }
        // A UI rectangle replaces the plain transform in place, keeping its local pose (its anchored
        // position is measured from the parent's rectangle, so it must know its object first).
        component->_gameObject = this;
        component->_clone = clone;
        rect->CopyLocalPoseFrom(*_transform);
        RenderRegistry::PoseChanged();
        RenderRegistry::ComponentsChanged();
        auto old = std::move(_components.front());
        _components.front() = std::move(component);
        _transform = rect;
        // The plain transform is gone now, also when a walk keeps it in memory until it ends:
        // handles to it read as none, and a copy's `OnCloned` does not remap a reference to it.
        SceneRuntime::Instance().Unregister(*old);
        old->MarkDestroyed();
        SceneRuntime::Instance().Bury(std::move(old));
        SceneRuntime::Instance().ComponentAdded(*rect);
        return rect;
    }
    if (_transform != nullptr && dynamic_cast<Transform*>(component.get()) != nullptr)
    {
        return _transform;
    }
    Component* raw = component.get();
    raw->_gameObject = this;
    raw->_clone = clone;
    _components.push_back(std::move(component));
    RenderRegistry::ComponentsChanged();
    // Its Awake or OnEnable may destroy it (or its object) at once, a second one-of-a-kind
    // component: then there is none to give, rather than a component already freed.
    const Ref<Component> added(raw);
    SceneRuntime::Instance().ComponentAdded(*raw);
    return added.Get();
}

// ---- destroy, instantiate ----

namespace
{
// A stored template is an asset that later loads and copies are made from: neither it nor a
// part of it is destroyed (its builder, running before it is stored, may still destroy parts).
bool RefusedAsTemplatePart(const Object* object)
{
    const GameObject* go = dynamic_cast<const GameObject*>(object);
    if (go == nullptr)
    {
        if (const auto* component = dynamic_cast<const Component*>(object))
        {
            go = component->gameObject();
        }
    }
    if (go == nullptr || go->scene() != nullptr)
    {
        return false;
    }
    while (go->parent() != nullptr)
    {
        go = go->parent();
    }
    if (!Resources::IsStoredTemplate(go))
    {
        return false;
    }
    detail::LogError("Destroying assets is not permitted to avoid data loss: '" + go->name +
                     "' is a stored template.");
    return true;
}
}  // namespace

void Destroy(Object* object)
{
    if (object == nullptr || RefusedAsTemplatePart(object))
    {
        return;
    }
    SceneRuntime::Instance().QueueDestroy(object);
}

void DestroyImmediate(Object* object)
{
    if (object == nullptr || !IsAlive(object) || RefusedAsTemplatePart(object))
    {
        return;
    }
    auto& runtime = SceneRuntime::Instance();
    if (auto* go = dynamic_cast<GameObject*>(object))
    {
        runtime.DestroyObjectNow(*go);
    }
    else if (auto* component = dynamic_cast<Component*>(object))
    {
        runtime.DestroyComponentNow(*component);
    }
    else
    {
        object->ReleaseAsset();
    }
}

void DontDestroyOnLoad(GameObject* object)
{
    if (object == nullptr)
    {
        return;
    }
    GameObject* root = object;
    while (root->parent() != nullptr)
    {
        root = root->parent();
    }
    SceneRuntime::Instance().MoveToDontDestroy(*root);
}

namespace
{
std::unique_ptr<GameObject> CopyTree(const GameObject& source, CloneMap& map,
                                     std::vector<std::pair<const Component*, Component*>>& pairs)
{
    const bool rect = dynamic_cast<const RectTransform*>(source.transform()) != nullptr;
    auto copy = GameObject::CreateDetached(source.name, rect);
    copy->layer = source.layer;
    copy->tag = source.tag;
    copy->SetActive(source.activeSelf());
    map.Add(&source, copy.get());
    const auto& components = source.GetAllComponents();
    for (size_t i = 0; i < components.size(); ++i)
    {
        const Component* c = components[i].get();
        if (i == 0)
        {
            copy->transform()->CopyTransformFrom(*source.transform());
            map.Add(c, copy->transform());
            pairs.emplace_back(c, copy->transform());
            continue;
        }
        Component* added = copy->AddClonedComponent(*c);
        map.Add(c, added);
        pairs.emplace_back(c, added);
    }
    for (int i = 0; i < source.childCount(); ++i)
    {
        auto child = CopyTree(*source.GetChild(i), map, pairs);
        copy->AdoptDetachedChild(std::move(child));
    }
    return copy;
}
}  // namespace

std::unique_ptr<GameObject> GameObject::CopyToInstantiate(const GameObject* original, const Component* wanted,
                                                          Ref<Component>* wantedCopy)
{
    if (original == nullptr || !IsAlive(original))
    {
        throw std::invalid_argument("The object you want to instantiate is null.");
    }
    const std::string name = original->name + "(Clone)";
    std::unique_ptr<GameObject> copy = Resources::RebuildTemplate(*original);
    if (copy != nullptr && wanted != nullptr && wantedCopy != nullptr)
    {
        // The builder ran again and no hook of the copy has run: the copy of `wanted` sits where
        // it sits in the template.
        *wantedCopy = Ref<Component>(detail::AtPath(copy.get(), detail::PathOf(wanted, original)));
    }
    if (copy == nullptr)
    {
        CloneMap map;
        std::vector<std::pair<const Component*, Component*>> pairs;
        copy = CopyTree(*original, map, pairs);
        // The copy of `wanted` is named before any `OnCloned` may destroy components of the copy
        // at once (the components after a destroyed one shift).
        if (wanted != nullptr && wantedCopy != nullptr)
        {
            auto found = std::find_if(pairs.begin(), pairs.end(),
                                      [&](const auto& pair) { return pair.first == wanted; });
            if (found != pairs.end())
            {
                *wantedCopy = Ref<Component>(found->second);
            }
        }
        // An `OnCloned` may destroy parts of the copy at once: the guard keeps them in memory
        // until every copied component has been told, and the destroyed ones are skipped. One
        // that throws is logged, as any hook, and the others are still told.
        SceneRuntime::WalkGuard guard;
        for (const auto& pair : pairs)
        {
            Component* cloned = pair.second;
            if (IsAlive(cloned))
            {
                detail::RunHook(*cloned, "OnCloned", [&] { cloned->OnCloned(map); });
            }
        }
    }
    copy->name = name;
    return copy;
}

namespace
{
// Attach keeps a detached copy's own pose as its world pose: in world space that must be the
// original's.
void KeepWorldPose(GameObject& copy, const GameObject& original, bool worldPositionStays)
{
    if (worldPositionStays && original.parent() != nullptr)
    {
        copy.transform()->ParentChanged(true, original.transform()->CaptureWorldPose());
    }
}
}  // namespace

GameObject* Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays)
{
    // The copy's `OnCloned` and its other hooks may destroy the original at once: the guard keeps
    // it in memory until the copy is in place.
    SceneRuntime::WalkGuard guard;
    std::unique_ptr<GameObject> copy = GameObject::CopyToInstantiate(original);
    KeepWorldPose(*copy, *original, worldPositionStays);
    return GameObject::Attach(std::move(copy), parent, worldPositionStays);
}

GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation, Transform* parent)
{
    SceneRuntime::WalkGuard guard;
    // The copy's hooks see it at the pose asked for.
    return GameObject::AttachPlaced(GameObject::CopyToInstantiate(original), parent, false,
                                    [&](Transform& t) { t.SetPositionAndRotation(position, rotation); });
}

std::string SanitizeName(const std::string& name)
{
    static const std::string suffix = "(Clone)";
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    {
        return name.substr(0, name.size() - suffix.size());
    }
    return name;
}

namespace detail
{
std::vector<int> PathOf(const Component* component, const GameObject* root)
{
    std::vector<int> path;
    const GameObject* go = component->gameObject();
    const auto& list = go->GetAllComponents();
    int componentIndex = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i].get() == component)
        {
            componentIndex = static_cast<int>(i);
        }
    }
    std::vector<int> up;
    for (const GameObject* g = go; g != nullptr && g != root; g = g->parent())
    {
        up.push_back(g->GetSiblingIndex());
    }
    path.assign(up.rbegin(), up.rend());
    path.push_back(componentIndex);
    return path;
}

Component* AtPath(GameObject* root, const std::vector<int>& path)
{
    if (root == nullptr || path.empty())
    {
        return nullptr;
    }
    GameObject* go = root;
    for (size_t i = 0; i + 1 < path.size(); ++i)
    {
        if (path[i] >= go->childCount())
        {
            return nullptr;
        }
        go = go->GetChild(path[i]);
    }
    const auto& list = go->GetAllComponents();
    size_t index = static_cast<size_t>(path.back());
    return index < list.size() ? list[index].get() : nullptr;
}

Component* InstantiateComponent(const Component* original, Transform* parent, bool worldPositionStays)
{
    SceneRuntime::WalkGuard guard;
    const GameObject* source = original->gameObject();
    // Taken before the copy's hooks run (its `OnCloned` and the others): they may destroy
    // components and shift the rest.
    Ref<Component> copied;
    std::unique_ptr<GameObject> copy = GameObject::CopyToInstantiate(source, original, &copied);
    KeepWorldPose(*copy, *source, worldPositionStays);
    GameObject::Attach(std::move(copy), parent, worldPositionStays);
    return copied.Get();
}
}  // namespace detail

}  // namespace Engine
