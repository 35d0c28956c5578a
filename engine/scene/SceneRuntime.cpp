#include "engine/scene/SceneRuntime.h"

#include <algorithm>
#include <stdexcept>

#include "engine/scene/EngineLog.h"
#include "engine/scene/RenderRegistry.h"
#include "engine/scene/Transform.h"

namespace Engine
{

namespace
{
bool IsTransform(const Component& c)
{
    return dynamic_cast<const Transform*>(&c) != nullptr;
}

// The lists of components by creation serial hold (serial, entry) pairs.
constexpr auto BySerial = [](const auto& a, const auto& b) { return a.first < b.first; };
}  // namespace

SceneRuntime& SceneRuntime::Instance()
{
    // Never destroyed: scene objects alive at process exit must not run hooks against registries
    // that static destruction has already taken down.
    static SceneRuntime* runtime = new SceneRuntime();
    return *runtime;
}

SceneRuntime::SceneRuntime() : _dontDestroy(std::make_unique<Scene>())
{
    _dontDestroy->_name = "DontDestroyOnLoad";
}

SceneRuntime::WalkGuard::~WalkGuard()
{
    auto& runtime = Instance();
    if (--runtime._walkDepth == 0)
    {
        runtime.FreeGraveyard();
    }
}

template <class Fn>
void SceneRuntime::Invoke(Component& component, const char* hook, Fn&& fn)
{
    detail::RunHook(component, hook, std::forward<Fn>(fn));
}

void SceneRuntime::Reset()
{
    _resetting = true;
    {
        WalkGuard guard;
        // Destroy hooks may load and unload scenes: each root is looked up afresh among the scenes
        // there are then.
        auto nextRoot = [this]() -> GameObject*
        {
            for (auto& scene : _scenes)
            {
                if (!scene->_roots.empty())
                {
                    return scene->_roots.front().get();
                }
            }
            return _dontDestroy->_roots.empty() ? nullptr : _dontDestroy->_roots.front().get();
        };
        while (GameObject* root = nextRoot())
        {
            DestroyObjectNow(*root);
        }
    }
    _scenes.clear();
    _active = nullptr;
    _live.clear();
    _pendingLive.clear();
    _pendingIndex.clear();
    _runnable.clear();
    _pendingRunnable.clear();
    _pendingRunnableSorted = true;
    _runnableDirty = false;
    _sleepers.clear();
    _passExtra.clear();
    _inPass = false;
    _startQueue.clear();
    _startQueueSorted = true;
    _starting.clear();
    _inStartLoop = false;
    _parkedStarts.clear();
    _destroyQueue.clear();
    for (auto& routine : _routines)
    {
        routine->_finished = true;
        routine->_routine.Release();
    }
    _routines.clear();
    _releaseLater.clear();
    FreeGraveyard();
    _frame = 0;
    _frameBegun = false;
    _fixedSteps = 0;
    _endOfFrames = 0;
    _deltaTime = 0.0f;
    _unscaledDeltaTime = 0.0f;
    _resetting = false;
}

// ---------------------------------------------------------------- scenes

Scene* SceneRuntime::ActiveScene()
{
    if (_active == nullptr)
    {
        if (_scenes.empty())
        {
            CreateScene("Untitled");
        }
        _active = _scenes.front().get();
    }
    return _active;
}

bool SceneRuntime::SetActiveScene(Scene* scene)
{
    for (auto& s : _scenes)
    {
        if (s.get() == scene)
        {
            _active = scene;
            return true;
        }
    }
    return false;
}

Scene* SceneRuntime::CreateScene(const std::string& name, const std::string& path, int buildIndex)
{
    auto scene = std::make_unique<Scene>();
    scene->_name = name;
    scene->_path = path;
    scene->_buildIndex = buildIndex;
    static uint64_t nextSerial = 0;
    scene->_serial = ++nextSerial;
    _scenes.push_back(std::move(scene));
    return _scenes.back().get();
}

Scene* SceneRuntime::DontDestroyScene()
{
    return _dontDestroy.get();
}

std::unique_ptr<Scene> SceneRuntime::UnloadSceneNow(Scene* scene)
{
    auto it = std::find_if(_scenes.begin(), _scenes.end(), [&](const auto& s) { return s.get() == scene; });
    if (it == _scenes.end())
    {
        return nullptr;
    }
    const uint64_t serial = scene->_serial;
    {
        WalkGuard guard;
        while (true)
        {
            // A root whose destroy is under way (one of its destroy hooks unloads this scene) is
            // left to that destroy, which is further up the stack.
            auto next = std::find_if(scene->_roots.begin(), scene->_roots.end(),
                                     [](const auto& root) { return !root->_destroying; });
            if (next == scene->_roots.end())
            {
                break;
            }
            DestroyObjectNow(**next);
            // A destroy hook may have unloaded this scene meanwhile (and the scene is gone).
            if (std::none_of(_scenes.begin(), _scenes.end(),
                             [&](const auto& s) { return s.get() == scene && s->_serial == serial; }))
            {
                return nullptr;
            }
        }
        // Those roots leave the scene now; the guard of their destroy keeps them in memory until
        // it has finished them.
        for (auto& root : scene->_roots)
        {
            root->Walk(
                [](GameObject& go)
                {
                    go._scene = nullptr;
                    return true;
                });
            Bury(std::move(root));
        }
        scene->_roots.clear();
    }
    scene->_loaded = false;
    // The destroy hooks may have loaded scenes, so the list may have moved: find the scene again.
    it = std::find_if(_scenes.begin(), _scenes.end(), [&](const auto& s) { return s.get() == scene; });
    if (it == _scenes.end())
    {
        return nullptr;
    }
    auto owned = std::move(*it);
    _scenes.erase(it);
    if (_active == scene)
    {
        _active = _scenes.empty() ? nullptr : _scenes.front().get();
    }
    return owned;
}

void SceneRuntime::MoveToDontDestroy(GameObject& root)
{
    if (root._scene == _dontDestroy.get() || root._scene == nullptr || root._parent != nullptr)
    {
        return;
    }
    auto& list = root._scene->_roots;
    for (auto it = list.begin(); it != list.end(); ++it)
    {
        if (it->get() == &root)
        {
            _dontDestroy->_roots.push_back(std::move(*it));
            list.erase(it);
            break;
        }
    }
    RenderRegistry::HierarchyChanged(root);
    Scene* target = _dontDestroy.get();
    root.Walk(
        [target](GameObject& go)
        {
            go._scene = target;
            return true;
        });
}

// ---------------------------------------------------------------- life cycle

void SceneRuntime::ComponentAdded(Component& component)
{
    component._serial = ++_nextSerial;
    GameObject* go = component._gameObject;
    // A component added to an object that is being destroyed gets no hooks (as on an inactive one).
    if (go == nullptr || go->_scene == nullptr || !go->_activeInHierarchy || go->_destroying)
    {
        return;
    }
    WalkGuard guard;
    Ref<Component> ref(&component);
    component._awoken = true;
    if (!IsTransform(component))
    {
        _pendingIndex[&component] = _pendingLive.size();
        _pendingLive.emplace_back(component._serial, &component);
    }
    Invoke(component, "Awake", [&] { component.Awake(); });
    if (ref && go->_activeInHierarchy && component._enabled && !component._enableCalled)
    {
        component._enableCalled = true;
        Invoke(component, "OnEnable", [&] { component.OnEnable(); });
        if (ref && !component._started && !component._startQueued && !IsTransform(component))
        {
            QueueStart(component);
        }
    }
}

void SceneRuntime::ComponentEnabledChanged(Component& component)
{
    GameObject* go = component._gameObject;
    // A component whose Awake is still to come gets it and then OnEnable from the activation
    // under way; on an object being destroyed nothing is enabled any more (its destroy runs the
    // OnDisable still due).
    if (go == nullptr || !go->_activeInHierarchy || go->_destroying || component._destroying ||
        !component._awoken)
    {
        return;
    }
    WalkGuard guard;
    Ref<Component> ref(&component);
    if (component._enabled)
    {
        Wake(*go);
    }
    if (component._enabled && !component._enableCalled)
    {
        component._enableCalled = true;
        Invoke(component, "OnEnable", [&] { component.OnEnable(); });
        if (ref && !component._started && !component._startQueued && !IsTransform(component))
        {
            QueueStart(component);
        }
    }
    else if (!component._enabled && component._enableCalled)
    {
        component._enableCalled = false;
        Invoke(component, "OnDisable", [&] { component.OnDisable(); });
    }
}

void SceneRuntime::ActivationChanged(GameObject& object)
{
    // Below an object that is being destroyed nothing becomes active: an object a destroy hook
    // creates there gets no hooks, as it goes with the subtree without any.
    bool parentActive = object._parent != nullptr
                            ? object._parent->_activeInHierarchy && !object._parent->_destroying
                            : object._scene != nullptr;
    WalkGuard guard;
    Activate(object, parentActive);
}

void SceneRuntime::Activate(GameObject& go, bool parentActive)
{
    const bool now = go._scene != nullptr && go._activeSelf && parentActive && !go._destroying;
    if (now == go._activeInHierarchy)
    {
        return;
    }
    go._activeInHierarchy = now;
    if (now)
    {
        Wake(go);
    }
    Ref<GameObject> self(&go);
    std::vector<Ref<Component>> components;
    components.reserve(go._components.size());
    for (auto& c : go._components)
    {
        components.emplace_back(c.get());
    }
    if (now)
    {
        for (auto& ref : components)
        {
            if (!self || !go._activeInHierarchy)
            {
                break;
            }
            if (!ref || ref->_destroying)
            {
                continue;
            }
            Component& c = *ref;
            if (!c._awoken)
            {
                c._awoken = true;
                if (!IsTransform(c))
                {
                    _pendingIndex[&c] = _pendingLive.size();
                    _pendingLive.emplace_back(c._serial, &c);
                }
                Invoke(c, "Awake", [&] { c.Awake(); });
            }
            if (ref && go._activeInHierarchy && c._enabled && !c._enableCalled)
            {
                c._enableCalled = true;
                Invoke(c, "OnEnable", [&] { c.OnEnable(); });
                if (ref && !c._started && !c._startQueued && !IsTransform(c))
                {
                    QueueStart(c);
                }
            }
        }
    }
    else
    {
        StopRoutinesOf(go);
        for (auto& ref : components)
        {
            // A hook that made the object active again (moved it under an active parent) leaves
            // the rest enabled, as an activation stops when a hook deactivates the object.
            if (!self || go._activeInHierarchy)
            {
                break;
            }
            if (ref && ref->_enableCalled)
            {
                Component& c = *ref;
                c._enableCalled = false;
                Invoke(c, "OnDisable", [&] { c.OnDisable(); });
            }
        }
    }
    if (!self)
    {
        return;
    }
    std::vector<Ref<GameObject>> children;
    children.reserve(go._children.size());
    for (auto& child : go._children)
    {
        children.emplace_back(child.get());
    }
    for (auto& child : children)
    {
        if (child && child->_parent == &go)
        {
            Activate(*child, go._activeInHierarchy);
        }
    }
}

void SceneRuntime::Unregister(Component& component)
{
    if (_resetting && _live.empty())
    {
        return;
    }
    auto it = std::lower_bound(_live.begin(), _live.end(), component._serial,
                               [](const auto& entry, uint64_t serial) { return entry.first < serial; });
    if (it != _live.end() && it->first == component._serial && it->second == &component)
    {
        it->second = nullptr;
        _liveDirty = true;
    }
    if (component._started)
    {
        auto clear = [&](std::vector<std::pair<uint64_t, Component*>>& list)
        {
            auto found =
                std::lower_bound(list.begin(), list.end(), component._serial,
                                 [](const auto& entry, uint64_t serial) { return entry.first < serial; });
            if (found != list.end() && found->first == component._serial && found->second == &component)
            {
                found->second = nullptr;
                return true;
            }
            return false;
        };
        if (clear(_runnable))
        {
            _runnableDirty = true;
        }
        if (!_pendingRunnableSorted)
        {
            std::sort(_pendingRunnable.begin(), _pendingRunnable.end(), BySerial);
            _pendingRunnableSorted = true;
        }
        clear(_pendingRunnable);
        clear(_passExtra);
        if (!_sleepers.empty())
        {
            if (auto sleeping = _sleepers.find(component._gameObject); sleeping != _sleepers.end())
            {
                std::erase_if(sleeping->second,
                              [&](const auto& entry) { return entry.second == &component; });
            }
        }
    }
    if (auto pending = _pendingIndex.find(&component); pending != _pendingIndex.end())
    {
        _pendingLive[pending->second].second = nullptr;
        _pendingIndex.erase(pending);
    }
}

void SceneRuntime::MergePending()
{
    // Not while a pass walks the list (a hook may send the pause or focus events).
    if (!_inPass && (!_pendingRunnable.empty() || _runnableDirty))
    {
        auto isDead = [](const auto& entry) { return entry.second == nullptr; };
        _runnable.erase(std::remove_if(_runnable.begin(), _runnable.end(), isDead), _runnable.end());
        if (!_pendingRunnableSorted)
        {
            std::sort(_pendingRunnable.begin(), _pendingRunnable.end(), BySerial);
            _pendingRunnableSorted = true;
        }
        const auto middle = static_cast<std::ptrdiff_t>(_runnable.size());
        std::copy_if(_pendingRunnable.begin(), _pendingRunnable.end(), std::back_inserter(_runnable),
                     [](const auto& entry) { return entry.second != nullptr; });
        // Both runs are in creation order (components start in it).
        std::inplace_merge(_runnable.begin(), _runnable.begin() + middle, _runnable.end(), BySerial);
        _pendingRunnable.clear();
        _runnableDirty = false;
    }
    // Nor while the pause or focus event walks the awoken components (one of its hooks may send
    // the other event): the walk goes by index.
    if (_broadcasting > 0 || (_pendingLive.empty() && !_liveDirty))
    {
        return;
    }
    auto isDead = [](const auto& entry) { return entry.second == nullptr; };
    _live.erase(std::remove_if(_live.begin(), _live.end(), isDead), _live.end());
    bool needsSort = false;
    for (auto& entry : _pendingLive)
    {
        if (entry.second != nullptr)
        {
            needsSort = needsSort || (!_live.empty() && entry.first < _live.back().first);
            _live.push_back(entry);
        }
    }
    _pendingLive.clear();
    _pendingIndex.clear();
    if (needsSort)
    {
        std::sort(_live.begin(), _live.end(), BySerial);
    }
    _liveDirty = false;
}

void SceneRuntime::RunPass(HookPass pass)
{
    MergePending();
    WalkGuard guard;
    const bool outerPass = !_inPass;
    const uint64_t outerSerial = _passSerial;
    auto outerExtra = std::move(_passExtra);
    _passExtra.clear();
    _inPass = true;
    const uint8_t hook = pass == HookPass::Update       ? Component::UpdateHook
                         : pass == HookPass::LateUpdate ? Component::LateUpdateHook
                                                        : Component::FixedUpdateHook;
    const size_t count = _runnable.size();
    size_t i = 0;
    size_t extra = 0;
    while (true)
    {
        const bool haveMain = i < count && i < _runnable.size();
        const bool haveExtra = extra < _passExtra.size();
        if (!haveMain && !haveExtra)
        {
            break;
        }
        std::pair<uint64_t, Component*>* entry = nullptr;
        if (haveExtra && (!haveMain || _passExtra[extra].first < _runnable[i].first))
        {
            entry = &_passExtra[extra++];
        }
        else
        {
            entry = &_runnable[i++];
        }
        _passSerial = entry->first;
        Component* c = entry->second;
        if (c == nullptr || (c->_frameHooks & hook) == 0)
        {
            continue;
        }
        if (!c->isActiveAndEnabled())
        {
            // Leaves the passes until its object is activated or one of its components enabled.
            if (!c->_destroying)
            {
                _sleepers[c->_gameObject].emplace_back(entry->first, c);
                entry->second = nullptr;
                _runnableDirty = true;
            }
            continue;
        }
        switch (pass)
        {
            case HookPass::Update:
                Invoke(*c, "Update", [&] { c->Update(); });
                break;
            case HookPass::LateUpdate:
                Invoke(*c, "LateUpdate", [&] { c->LateUpdate(); });
                break;
            case HookPass::FixedUpdate:
                Invoke(*c, "FixedUpdate", [&] { c->FixedUpdate(); });
                break;
        }
    }
    for (auto& [serial, c] : _passExtra)
    {
        if (c != nullptr)
        {
            AddPendingRunnable(serial, c);
        }
    }
    _passExtra = std::move(outerExtra);
    _passSerial = outerSerial;
    _inPass = !outerPass;
}

void SceneRuntime::AddPendingRunnable(uint64_t serial, Component* component)
{
    if (!_pendingRunnable.empty() && _pendingRunnable.back().first > serial)
    {
        _pendingRunnableSorted = false;
    }
    _pendingRunnable.emplace_back(serial, component);
}

void SceneRuntime::BeginFrame()
{
    if (!_frameBegun)
    {
        ++_frame;
        _frameBegun = true;
    }
}

void SceneRuntime::RunFixedUpdate()
{
    // The fixed steps come first in a frame: what they start or resume waits for the next one.
    BeginFrame();
    ++_fixedSteps;
    RunPass(HookPass::FixedUpdate);
    WalkGuard guard;
    auto routines = _routines;
    for (auto& routine : routines)
    {
        if (!routine->_finished && WaitOver(*routine, false, true))
        {
            StepRoutine(routine);
        }
    }
}

void SceneRuntime::QueueStart(Component& component)
{
    component._startQueued = true;
    if (!_startQueue.empty() && _startQueue.back().first > component._serial)
    {
        _startQueueSorted = false;
    }
    _startQueue.emplace_back(component._serial, Ref<Component>(&component));
}

void SceneRuntime::Wake(const GameObject& object)
{
    if (!_sleepers.empty())
    {
        if (auto it = _sleepers.find(&object); it != _sleepers.end())
        {
            auto sleeping = std::move(it->second);
            _sleepers.erase(it);
            for (auto& [serial, c] : sleeping)
            {
                if (_inPass && serial > _passSerial)
                {
                    auto at =
                        std::upper_bound(_passExtra.begin(), _passExtra.end(), serial,
                                         [](uint64_t s, const auto& queued) { return s < queued.first; });
                    _passExtra.insert(at, {serial, c});
                }
                else
                {
                    AddPendingRunnable(serial, c);
                }
            }
        }
    }
    if (_parkedStarts.empty())
    {
        return;
    }
    auto it = _parkedStarts.find(&object);
    if (it == _parkedStarts.end())
    {
        return;
    }
    auto parked = std::move(it->second);
    _parkedStarts.erase(it);
    for (auto& entry : parked)
    {
        if (_inStartLoop && entry.first > _startingSerial)
        {
            auto at =
                std::upper_bound(_starting.begin(), _starting.end(), entry.first,
                                 [](uint64_t serial, const auto& queued) { return serial < queued.first; });
            _starting.insert(at, std::move(entry));
            continue;
        }
        if (!_startQueue.empty() && _startQueue.back().first > entry.first)
        {
            _startQueueSorted = false;
        }
        _startQueue.push_back(std::move(entry));
    }
}

void SceneRuntime::RunUpdate()
{
    BeginFrame();
    // The steps that come next (a fixed step, the scene operations) belong to the next frame.
    _frameBegun = false;
    WalkGuard guard;
    _starting = std::move(_startQueue);
    _startQueue.clear();
    if (!_startQueueSorted)
    {
        std::sort(_starting.begin(), _starting.end(), BySerial);
    }
    _startQueueSorted = true;
    _inStartLoop = true;
    for (size_t i = 0; i < _starting.size(); ++i)
    {
        const uint64_t serial = _starting[i].first;
        Ref<Component> ref = _starting[i].second;
        _startingSerial = serial;
        // A component destroyed before its first Update is gone.
        if (!ref || ref->_started || ref->_destroying)
        {
            continue;
        }
        Component& c = *ref;
        if (c.isActiveAndEnabled())
        {
            c._started = true;
            c._startQueued = false;
            if (c._frameHooks != 0)
            {
                AddPendingRunnable(serial, &c);
            }
            Invoke(c, "Start", [&] { c.Start(); });
        }
        else
        {
            // Stays queued; it can only become active and enabled through its object's
            // activation or its own enabling, which put it back into the queue.
            _parkedStarts[c._gameObject].emplace_back(serial, std::move(ref));
        }
    }
    _inStartLoop = false;
    _starting.clear();
    RunPass(HookPass::Update);
}

void SceneRuntime::RunLateUpdate()
{
    RunPass(HookPass::LateUpdate);
}

void SceneRuntime::RunDeferredDestroys()
{
    for (int round = 0; round < 64 && !_destroyQueue.empty(); ++round)
    {
        auto queue = std::move(_destroyQueue);
        _destroyQueue.clear();
        WalkGuard guard;
        for (auto& ref : queue)
        {
            Object* object = ref.Get();
            if (object == nullptr)
            {
                continue;
            }
            if (auto* go = dynamic_cast<GameObject*>(object))
            {
                DestroyObjectNow(*go);
            }
            else if (auto* component = dynamic_cast<Component*>(object))
            {
                DestroyComponentNow(*component);
            }
            else
            {
                object->ReleaseAsset();
            }
        }
    }
}

void SceneRuntime::RunFrameSteps(float deltaTime)
{
    SetFrameTimes(deltaTime, deltaTime);
    RunFixedUpdate();
    RunPendingOperations();
    RunUpdate();
    RunRoutines();
    RunLateUpdate();
    RunDeferredDestroys();
    RunEndOfFrame();
}

void SceneRuntime::SetFrameTimes(float deltaTime, float unscaledDeltaTime)
{
    _deltaTime = deltaTime;
    _unscaledDeltaTime = unscaledDeltaTime;
}

void SceneRuntime::SendApplicationPause(bool paused)
{
    MergePending();
    WalkGuard guard;
    ++_broadcasting;
    for (size_t i = 0, n = _live.size(); i < n; ++i)
    {
        if (Component* c = _live[i].second; c != nullptr && c->isActiveAndEnabled())
        {
            Invoke(*c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
        }
    }
    --_broadcasting;
}

void SceneRuntime::SendApplicationFocus(bool focused)
{
    MergePending();
    WalkGuard guard;
    ++_broadcasting;
    for (size_t i = 0, n = _live.size(); i < n; ++i)
    {
        if (Component* c = _live[i].second; c != nullptr && c->isActiveAndEnabled())
        {
            Invoke(*c, "OnApplicationFocus", [&] { c->OnApplicationFocus(focused); });
        }
    }
    --_broadcasting;
}

void SceneRuntime::RunPendingOperations()
{
    // Their completions run in the frame of the Update that follows.
    BeginFrame();
    detail::RunSceneOperations();
}

// ---------------------------------------------------------------- destroying

void SceneRuntime::QueueDestroy(Object* object)
{
    if (auto* go = dynamic_cast<GameObject*>(object))
    {
        if (go->_destroyQueued || go->_destroying)
        {
            return;
        }
        go->_destroyQueued = true;
    }
    else if (auto* component = dynamic_cast<Component*>(object))
    {
        if (IsTransform(*component))
        {
            detail::LogError("Destroying the transform component of '" + component->name() +
                             "' is not permitted; destroy the object instead.");
            return;
        }
        if (component->_destroyQueued || component->_destroying)
        {
            return;
        }
        component->_destroyQueued = true;
    }
    _destroyQueue.emplace_back(object);
}

void SceneRuntime::CollectSubtreePostOrder(GameObject& object, std::vector<GameObject*>& out)
{
    for (auto& child : object._children)
    {
        CollectSubtreePostOrder(*child, out);
    }
    out.push_back(&object);
}

void SceneRuntime::DestroyObjectNow(GameObject& object)
{
    if (object._destroying)
    {
        return;
    }
    WalkGuard guard;
    std::vector<GameObject*> subtree;
    CollectSubtreePostOrder(object, subtree);
    for (GameObject* go : subtree)
    {
        go->_destroying = true;
        if (!_parkedStarts.empty())
        {
            _parkedStarts.erase(go);
        }
        if (!_sleepers.empty())
        {
            _sleepers.erase(go);
        }
    }
    RenderRegistry::ComponentsChanged();
    RenderRegistry::PoseChanged();
    // Children first: every OnDisable of the subtree, then every OnDestroy. A hook may destroy
    // or add components of the same object, so each pass walks a copy of the component list and
    // skips the components gone meanwhile.
    auto componentsOf = [](GameObject& go)
    {
        std::vector<Ref<Component>> refs;
        refs.reserve(go._components.size());
        for (auto& c : go._components)
        {
            refs.emplace_back(c.get());
        }
        return refs;
    };
    for (GameObject* go : subtree)
    {
        StopRoutinesOf(*go);
        for (auto& ref : componentsOf(*go))
        {
            Component* c = ref.Get();
            if (c != nullptr && c->_enableCalled)
            {
                c->_enableCalled = false;
                Invoke(*c, "OnDisable", [&] { c->OnDisable(); });
            }
        }
    }
    for (GameObject* go : subtree)
    {
        for (auto& ref : componentsOf(*go))
        {
            Component* c = ref.Get();
            if (c == nullptr)
            {
                continue;
            }
            if (c->_awoken && !c->_destroying)
            {
                c->_destroying = true;
                Invoke(*c, "OnDestroy", [&] { c->OnDestroy(); });
            }
            c->_destroying = true;
        }
        go->_activeInHierarchy = false;
    }
    GameObject* parent = object._parent;
    std::unique_ptr<GameObject> owned;
    if (object._parent != nullptr || object._scene != nullptr)
    {
        owned = object.DetachFromOwner();
        object._parent = nullptr;
    }
    // The subtree as it is now: objects the hooks created in it go with it.
    subtree.clear();
    CollectSubtreePostOrder(object, subtree);
    for (GameObject* go : subtree)
    {
        go->_destroying = true;
        for (auto& c : go->_components)
        {
            Unregister(*c);
            c->MarkDestroyed();
        }
        go->MarkDestroyed();
    }
    if (parent != nullptr && !parent->_destroying)
    {
        // A hook may destroy the parent's later components or the parent itself (they stay in
        // memory under the guard): those get no notice.
        for (auto* c : parent->GetComponents<Component>())
        {
            if (IsAlive(c))
            {
                Invoke(*c, "OnTransformChildrenChanged", [&] { c->OnTransformChildrenChanged(); });
            }
        }
        if (IsAlive(parent) && parent->_transform != nullptr)
        {
            parent->_transform->HierarchyChanged();
        }
    }
    if (owned)
    {
        Bury(std::move(owned));
    }
}

void SceneRuntime::DestroyComponentNow(Component& component)
{
    if (component._destroying)
    {
        return;
    }
    if (IsTransform(component))
    {
        detail::LogError("Destroying the transform component of '" + component.name() +
                         "' is not permitted; destroy the object instead.");
        return;
    }
    WalkGuard guard;
    component._destroying = true;
    RenderRegistry::ComponentsChanged();
    StopAllRoutines(component);
    if (component._enableCalled)
    {
        component._enableCalled = false;
        Invoke(component, "OnDisable", [&] { component.OnDisable(); });
    }
    if (component._awoken)
    {
        Invoke(component, "OnDestroy", [&] { component.OnDestroy(); });
    }
    Unregister(component);
    component.MarkDestroyed();
    GameObject* go = component._gameObject;
    if (go == nullptr)
    {
        return;
    }
    for (auto it = go->_components.begin(); it != go->_components.end(); ++it)
    {
        if (it->get() == &component)
        {
            auto owned = std::move(*it);
            go->_components.erase(it);
            Bury(std::move(owned));
            break;
        }
    }
}

void SceneRuntime::Bury(std::unique_ptr<GameObject> object)
{
    _graveyardObjects.push_back(std::move(object));
    if (_walkDepth == 0)
    {
        FreeGraveyard();
    }
}

void SceneRuntime::Bury(std::unique_ptr<Component> component)
{
    _graveyardComponents.push_back(std::move(component));
    if (_walkDepth == 0)
    {
        FreeGraveyard();
    }
}

void SceneRuntime::FreeGraveyard()
{
    ++_walkDepth;
    while (!_graveyardObjects.empty() || !_graveyardComponents.empty())
    {
        auto objects = std::move(_graveyardObjects);
        auto components = std::move(_graveyardComponents);
        _graveyardObjects.clear();
        _graveyardComponents.clear();
        objects.clear();
        components.clear();
    }
    --_walkDepth;
}

// ---------------------------------------------------------------- routines

std::shared_ptr<Coroutine> SceneRuntime::StartRoutine(Component& owner, Routine routine)
{
    if (!routine.Valid() || routine.Started() || routine.Done())
    {
        throw std::logic_error("The routine has already run: a finished routine cannot be restarted");
    }
    GameObject* go = owner._gameObject;
    // An object whose destroy is under way counts as inactive: its routines have been ended, and
    // one started by a destroy hook would outlive its component.
    if (go == nullptr || !go->_activeInHierarchy || go->_destroying || owner._destroying)
    {
        throw std::logic_error("Coroutine couldn't be started because the game object '" +
                               (go != nullptr ? go->name : std::string()) + "' is inactive!");
    }
    auto co = std::make_shared<Coroutine>();
    co->_routine = std::move(routine);
    co->_owner = Ref<Component>(&owner);
    owner._routines.push_back(co);
    _routines.push_back(co);
    StepRoutine(co);
    return co;
}

bool SceneRuntime::StepRoutine(const std::shared_ptr<Coroutine>& co)
{
    WalkGuard guard;
    Component* owner = co->_owner.Get();
    if (owner == nullptr)
    {
        FinishRoutine(*co);
        return false;
    }
    _stepping.push_back(co.get());
    bool more = false;
    try
    {
        more = co->_routine.Step();
    }
    catch (const std::exception& e)
    {
        detail::LogHookException("routine", owner->GetTypeName(), owner->name(), e.what());
        more = false;
    }
    catch (...)
    {
        detail::LogHookException("routine", owner->GetTypeName(), owner->name(), "unknown exception");
        more = false;
    }
    // A routine its own step ended is released before the frames kept for its code (those of
    // the routines that yielded it, whose locals its own may reach into), as an inner scope goes
    // before the outer one.
    if (co->_finished)
    {
        co->_routine.Release();
        EndStepping();
        return false;
    }
    EndStepping();
    if (!more)
    {
        FinishRoutine(*co);
        // A routine waiting for this one goes on at once, in the same frame, not at the next pass.
        auto routines = _routines;
        for (auto& waiting : routines)
        {
            auto* awaited = std::get_if<std::shared_ptr<Coroutine>>(&waiting->_wait);
            if (!waiting->_finished && awaited != nullptr && *awaited == co)
            {
                StepRoutine(waiting);
            }
        }
        return false;
    }
    co->_wait = co->_routine.TakeInstruction();
    co->_waited = 0.0;
    co->_yieldFrame = _frame;
    co->_yieldFixed = _fixedSteps;
    co->_yieldEndOfFrame = _endOfFrames;
    if (auto* nested = std::get_if<std::shared_ptr<Routine>>(&co->_wait))
    {
        auto inner = std::move(*nested);
        Component* current = co->_owner.Get();
        if (current == nullptr)
        {
            FinishRoutine(*co);
            return false;
        }
        // The nested routine's first step may end this one (and reads the locals it was given
        // from this one's frame): the frame stays until that step has returned.
        _stepping.push_back(co.get());
        try
        {
            auto child = StartRoutine(*current, std::move(*inner));
            EndStepping();
            if (co->_finished)
            {
                // The nested routine's first step stopped this one: it ends with it.
                FinishRoutine(*child);
                co->_routine.Release();
                return false;
            }
            co->_child = std::move(child);
            co->_wait = co->_child;
        }
        catch (const std::exception& e)
        {
            EndStepping();
            detail::LogHookException("routine", current->GetTypeName(), current->name(), e.what());
            FinishRoutine(*co);
            co->_routine.Release();
            return false;
        }
    }
    return true;
}

bool SceneRuntime::WaitOver(Coroutine& co, bool endOfFrame, bool fixedStep)
{
    // A routine whose component is gone ends without testing its wait (the test may reach into
    // the component).
    if (co._owner.Get() == nullptr)
    {
        FinishRoutine(co);
        return false;
    }
    const bool routinePass = !endOfFrame && !fixedStep;
    const bool laterFrame = _frame > co._yieldFrame;
    // A wait's test is the routine's own code: one that throws ends its routine with a logged
    // exception, as a throwing step does, and the other routines go on. A test may end its own
    // routine (deactivate or destroy its object, stop it) and still read the routine's locals it
    // captured: the frame is released once the test has returned, as after a step.
    auto test = [&](auto&& over) -> bool
    {
        const char* what = "unknown exception";
        std::string message;
        _stepping.push_back(&co);
        auto endedByTest = [&]
        {
            // Released before the frames kept for it, as after a step.
            const bool ended = co._finished;
            if (ended)
            {
                co._routine.Release();
            }
            EndStepping();
            return ended;
        };
        try
        {
            const bool isOver = over();
            return !endedByTest() && isOver;
        }
        catch (const std::exception& e)
        {
            message = e.what();
            what = message.c_str();
        }
        catch (...)
        {
        }
        endedByTest();
        const Component* owner = co._owner.Get();
        detail::LogHookException("routine",
                                 owner != nullptr ? owner->GetTypeName() : std::string("Component"),
                                 owner != nullptr ? owner->name() : std::string(), what);
        FinishRoutine(co);
        return false;
    };
    return std::visit(
        [&](auto& wait) -> bool
        {
            using W = std::decay_t<decltype(wait)>;
            if constexpr (std::is_same_v<W, NextFrame>)
            {
                return routinePass && laterFrame;
            }
            else if constexpr (std::is_same_v<W, WaitForSeconds>)
            {
                if (!routinePass || !laterFrame)
                {
                    return false;
                }
                co._waited += _deltaTime;
                return co._waited + 1e-6 >= wait.seconds;
            }
            else if constexpr (std::is_same_v<W, WaitForSecondsRealtime>)
            {
                if (!routinePass || !laterFrame)
                {
                    return false;
                }
                co._waited += _unscaledDeltaTime;
                return co._waited + 1e-6 >= wait.seconds;
            }
            else if constexpr (std::is_same_v<W, WaitForEndOfFrame>)
            {
                return endOfFrame && _endOfFrames > co._yieldEndOfFrame;
            }
            else if constexpr (std::is_same_v<W, WaitForFixedUpdate>)
            {
                return fixedStep && _fixedSteps > co._yieldFixed;
            }
            else if constexpr (std::is_same_v<W, WaitUntil>)
            {
                return routinePass && laterFrame && test([&] { return !wait.predicate || wait.predicate(); });
            }
            else if constexpr (std::is_same_v<W, WaitWhile>)
            {
                return routinePass && laterFrame &&
                       test([&] { return !wait.predicate || !wait.predicate(); });
            }
            else if constexpr (std::is_same_v<W, std::shared_ptr<CustomYieldInstruction>>)
            {
                return routinePass && laterFrame && test([&] { return !wait || !wait->keepWaiting(); });
            }
            else if constexpr (std::is_same_v<W, std::shared_ptr<Coroutine>>)
            {
                return routinePass && (!wait || wait->IsFinished());
            }
            else
            {
                return routinePass;
            }
        },
        co._wait);
}

void SceneRuntime::RunRoutines()
{
    WalkGuard guard;
    auto routines = _routines;
    for (auto& routine : routines)
    {
        if (!routine->_finished && WaitOver(*routine, false, false))
        {
            StepRoutine(routine);
        }
    }
    _routines.erase(std::remove_if(_routines.begin(), _routines.end(), [](const auto& r) { return r->_finished; }),
                    _routines.end());
}

void SceneRuntime::RunEndOfFrame()
{
    ++_endOfFrames;
    WalkGuard guard;
    auto routines = _routines;
    for (auto& routine : routines)
    {
        if (!routine->_finished && WaitOver(*routine, true, false))
        {
            StepRoutine(routine);
        }
    }
}

void SceneRuntime::FinishRoutine(Coroutine& co)
{
    if (co._finished)
    {
        return;
    }
    co._finished = true;
    // Its frame stays while its code or that of a nested routine it yielded is running: the
    // nested one may read locals of this one it was given.
    bool running = false;
    for (const Coroutine* level = &co; level != nullptr && !running; level = level->_child.get())
    {
        running = std::find(_stepping.begin(), _stepping.end(), level) != _stepping.end();
    }
    // A routine yielded as a nested routine is part of the one that yielded it and ends with it.
    if (auto child = std::move(co._child))
    {
        FinishRoutine(*child);
    }
    if (Component* owner = co._owner.Get())
    {
        auto& list = owner->_routines;
        list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& r) { return r.get() == &co; }),
                   list.end());
    }
    if (!running)
    {
        co._routine.Release();
    }
    else if (std::find(_stepping.begin(), _stepping.end(), &co) == _stepping.end())
    {
        // A nested routine of it is running: released once no routine code runs.
        _releaseLater.push_back(std::move(co._routine));
    }
}

void SceneRuntime::EndStepping()
{
    _stepping.pop_back();
    while (_stepping.empty() && !_releaseLater.empty())
    {
        auto frames = std::move(_releaseLater);
        _releaseLater.clear();
        frames.clear();
    }
}

void SceneRuntime::StopRoutine(Component& owner, const std::shared_ptr<Coroutine>& routine)
{
    if (routine == nullptr || routine->_owner.Get() != &owner)
    {
        return;
    }
    FinishRoutine(*routine);
}

void SceneRuntime::StopAllRoutines(Component& owner)
{
    auto list = owner._routines;
    for (auto& routine : list)
    {
        FinishRoutine(*routine);
    }
}

void SceneRuntime::StopRoutinesOf(GameObject& object)
{
    // Ending a routine releases its frame, whose locals may add or destroy components of this
    // object: the walk goes over a copy and skips the components gone meanwhile (the caller holds
    // a walk guard, so they stay in memory).
    std::vector<Ref<Component>> components;
    for (auto& c : object._components)
    {
        if (!c->_routines.empty())
        {
            components.emplace_back(c.get());
        }
    }
    for (auto& ref : components)
    {
        if (Component* c = ref.Get())
        {
            StopAllRoutines(*c);
        }
    }
}

}  // namespace Engine
