#include "engine/scene/SceneManager.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "engine/scene/EngineLog.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneRuntime.h"

namespace Engine
{

namespace
{
constexpr const char* kUnknownFailure = "A scene operation failed with an unknown exception";

struct Registered
{
    std::string path;
    SceneBuilder builder;
};

struct PendingOperation
{
    std::shared_ptr<AsyncOperation> operation;
    std::string load;  // scene to load, or empty
    LoadSceneMode mode = LoadSceneMode::Single;
    std::string unloadName;
    Scene* unload = nullptr;
    uint64_t unloadSerial = 0;  // a later scene may be made at the address of an unloaded one
};

struct SceneState
{
    std::map<std::string, Registered> byName;
    std::vector<std::string> buildScenes;
    std::vector<PendingOperation> pending;
    // Scenes unloaded since the last scene operations step, kept in memory until then: a load
    // whose builder or listener loads another scene in single mode, and its caller, still read
    // the scene they were loading (unloaded) after it.
    std::vector<std::unique_ptr<Scene>> unloadedScenes;
    Event<Scene*, LoadSceneMode> loaded;
    Event<Scene*> unloaded;
    Event<Scene*, Scene*> activeChanged;
};

SceneState& State()
{
    static SceneState state;
    return state;
}

std::string NameOfPath(const std::string& path)
{
    auto slash = path.find_last_of('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    auto dot = file.find_last_of('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

const Registered* Find(const std::string& nameOrPath)
{
    auto& state = State();
    auto it = state.byName.find(NameOfPath(nameOrPath));
    return it == state.byName.end() ? nullptr : &it->second;
}

int BuildIndexOf(const std::string& path)
{
    const auto& list = State().buildScenes;
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i] == path || NameOfPath(list[i]) == NameOfPath(path))
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}
}  // namespace

void SceneManager::RegisterScene(const std::string& path, SceneBuilder builder)
{
    State().byName[NameOfPath(path)] = Registered{path, std::move(builder)};
}

void SceneManager::SetBuildScenes(std::vector<std::string> paths)
{
    State().buildScenes = std::move(paths);
}

const std::vector<std::string>& SceneManager::BuildScenePaths()
{
    return State().buildScenes;
}

Scene* SceneManager::GetActiveScene()
{
    return SceneRuntime::Instance().ActiveScene();
}

bool SceneManager::SetActiveScene(Scene* scene)
{
    auto& runtime = SceneRuntime::Instance();
    Scene* previous = runtime.ActiveScene();
    if (scene == nullptr || !scene->isLoaded() || !runtime.SetActiveScene(scene))
    {
        return false;
    }
    if (previous != scene)
    {
        State().activeChanged.Invoke(previous, scene);
    }
    return true;
}

Scene* SceneManager::GetSceneByName(const std::string& name)
{
    for (const auto& scene : SceneRuntime::Instance().Scenes())
    {
        if (scene->name() == name)
        {
            return scene.get();
        }
    }
    return nullptr;
}

Scene* SceneManager::GetSceneByPath(const std::string& path)
{
    for (const auto& scene : SceneRuntime::Instance().Scenes())
    {
        if (scene->path() == path)
        {
            return scene.get();
        }
    }
    return nullptr;
}

int SceneManager::sceneCount()
{
    return static_cast<int>(SceneRuntime::Instance().Scenes().size());
}

Scene* SceneManager::GetSceneAt(int index)
{
    const auto& scenes = SceneRuntime::Instance().Scenes();
    if (index < 0 || index >= static_cast<int>(scenes.size()))
    {
        throw std::out_of_range("Scene index out of range");
    }
    return scenes[static_cast<size_t>(index)].get();
}

Scene* SceneManager::LoadScene(const std::string& nameOrPath, LoadSceneMode mode)
{
    const Registered* registered = Find(nameOrPath);
    if (registered == nullptr)
    {
        throw std::invalid_argument("Scene '" + nameOrPath +
                                    "' couldn't be loaded because it has not been registered.");
    }
    auto& runtime = SceneRuntime::Instance();
    const bool hadActive = !runtime.Scenes().empty();
    if (mode == LoadSceneMode::Single)
    {
        // By serial too: a destroy hook may unload scenes of the list and load others, which may
        // be made at the address of an unloaded one.
        std::vector<std::pair<Scene*, uint64_t>> old;
        for (const auto& scene : runtime.Scenes())
        {
            old.emplace_back(scene.get(), scene->serial());
        }
        for (const auto& [oldScene, oldSerial] : old)
        {
            // Copies for the lambda below: a structured binding is not captured by every compiler.
            Scene* const scene = oldScene;
            const uint64_t serial = oldSerial;
            const auto& loaded = runtime.Scenes();
            if (std::none_of(loaded.begin(), loaded.end(),
                             [&](const auto& s) { return s.get() == scene && s->serial() == serial; }))
            {
                continue;
            }
            // A listener that throws does not keep the other scenes loaded or the new one out.
            if (auto kept = runtime.UnloadSceneNow(scene))
            {
                detail::RunLoggingThrows(kUnknownFailure, [&] { State().unloaded.Invoke(scene); });
                State().unloadedScenes.push_back(std::move(kept));
            }
        }
    }
    Scene* scene =
        runtime.CreateScene(NameOfPath(registered->path), registered->path, BuildIndexOf(registered->path));
    Scene* previous = mode == LoadSceneMode::Single ? nullptr : runtime.ActiveScene();
    if (mode == LoadSceneMode::Single)
    {
        runtime.SetActiveScene(scene);
    }
    // Objects made by the builder land in the new scene.
    Scene* keepActive = runtime.ActiveScene();
    runtime.SetActiveScene(scene);
    try
    {
        registered->builder(*scene);
    }
    catch (...)
    {
        runtime.SetActiveScene(keepActive);
        throw;
    }
    runtime.SetActiveScene(mode == LoadSceneMode::Single ? scene : keepActive);
    if (previous == nullptr && mode == LoadSceneMode::Additive)
    {
        runtime.SetActiveScene(scene);
    }
    if (mode == LoadSceneMode::Single && hadActive && runtime.ActiveScene() == scene)
    {
        // The scene that was active is unloaded: there is none to pass.
        detail::RunLoggingThrows(kUnknownFailure, [&] { State().activeChanged.Invoke(nullptr, scene); });
    }
    State().loaded.Invoke(scene, mode);
    return scene;
}

Scene* SceneManager::LoadScene(int buildIndex, LoadSceneMode mode)
{
    const auto& list = State().buildScenes;
    if (buildIndex < 0 || buildIndex >= static_cast<int>(list.size()))
    {
        throw std::invalid_argument("Cannot load scene: invalid scene build index " + std::to_string(buildIndex));
    }
    return LoadScene(list[static_cast<size_t>(buildIndex)], mode);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& nameOrPath, LoadSceneMode mode)
{
    if (Find(nameOrPath) == nullptr)
    {
        detail::LogError("Scene '" + nameOrPath + "' couldn't be loaded because it has not been registered.");
        return nullptr;
    }
    auto operation = std::make_shared<AsyncOperation>();
    State().pending.push_back(PendingOperation{operation, nameOrPath, mode, {}, nullptr, 0});
    return operation;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(Scene* scene)
{
    if (scene == nullptr || !scene->isLoaded())
    {
        return nullptr;
    }
    auto operation = std::make_shared<AsyncOperation>();
    State().pending.push_back(
        PendingOperation{operation, {}, LoadSceneMode::Additive, scene->name(), scene, scene->serial()});
    return operation;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(const std::string& name)
{
    return UnloadSceneAsync(GetSceneByName(name));
}

Event<Scene*, LoadSceneMode>& SceneManager::sceneLoaded()
{
    return State().loaded;
}

Event<Scene*>& SceneManager::sceneUnloaded()
{
    return State().unloaded;
}

Event<Scene*, Scene*>& SceneManager::activeSceneChanged()
{
    return State().activeChanged;
}

void SceneManager::Reset()
{
    State().pending.clear();
    State().unloadedScenes.clear();
}

namespace
{
void RunOperation(SceneRuntime& runtime, const PendingOperation& op)
{
    if (!op.load.empty())
    {
        SceneManager::LoadScene(op.load, op.mode);
    }
    else if (op.unload != nullptr)
    {
        bool stillLoaded = false;
        for (const auto& scene : runtime.Scenes())
        {
            stillLoaded = stillLoaded || (scene.get() == op.unload && scene->serial() == op.unloadSerial);
        }
        if (stillLoaded)
        {
            const bool wasActive = runtime.ActiveScene() == op.unload;
            // Each report is made whatever the listeners of the other did.
            if (auto kept = runtime.UnloadSceneNow(op.unload))
            {
                detail::RunLoggingThrows(kUnknownFailure, [&] { State().unloaded.Invoke(op.unload); });
                State().unloadedScenes.push_back(std::move(kept));
            }
            if (wasActive && !runtime.Scenes().empty())
            {
                State().activeChanged.Invoke(nullptr, runtime.ActiveScene());
            }
        }
    }
}
}  // namespace

namespace detail
{
void RunSceneOperations()
{
    auto pending = std::move(State().pending);
    State().pending.clear();
    // No load is under way here: the scenes unloaded since the last step are let go.
    auto unloaded = std::move(State().unloadedScenes);
    State().unloadedScenes.clear();
    unloaded.clear();
    auto& runtime = SceneRuntime::Instance();
    for (auto& op : pending)
    {
        // A builder or listener that throws is logged: the operation is done all the same, and the
        // operations after it and the rest of the frame go on.
        detail::RunLoggingThrows(kUnknownFailure, [&] { RunOperation(runtime, op); });
        detail::RunLoggingThrows(kUnknownFailure, [&] { op.operation->Complete(); });
    }
    Resources::RunPending();
}
}  // namespace detail

}  // namespace Engine
