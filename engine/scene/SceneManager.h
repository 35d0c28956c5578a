#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Scene.h"

namespace Engine
{

/// Scenes are registered builders: a builder fills a new scene with its root objects.
using SceneBuilder = std::function<void(Scene& scene)>;

/// Loads, unloads and activates scenes. Loads by name, by path or by build index; asynchronous
/// loads and unloads finish at the next frame's update.
class SceneManager
{
public:
    /// Registers a scene under its path ("Assets/Scenes/Main.unity" or just "Main"); its name is
    /// the file name without extension.
    static void RegisterScene(const std::string& path, SceneBuilder builder);
    /// The build's list of scene paths; index 0 is the first scene.
    static void SetBuildScenes(std::vector<std::string> paths);
    static const std::vector<std::string>& BuildScenePaths();

    static Scene* GetActiveScene();
    static bool SetActiveScene(Scene* scene);
    static Scene* GetSceneByName(const std::string& name);
    static Scene* GetSceneByPath(const std::string& path);
    static int sceneCount();
    static Scene* GetSceneAt(int index);

    /// Loads at once. Single mode unloads every other scene first (objects kept alive across
    /// loads stay). Raises std::invalid_argument for an unknown scene. An unloaded scene stays in
    /// memory, not loaded, until the next frame's scene operations (a listener of this load that
    /// loads another scene in single mode leaves the one returned unloaded).
    static Scene* LoadScene(const std::string& nameOrPath, LoadSceneMode mode = LoadSceneMode::Single);
    static Scene* LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& nameOrPath,
                                                          LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(Scene* scene);
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(const std::string& name);

    static Event<Scene*, LoadSceneMode>& sceneLoaded();
    static Event<Scene*>& sceneUnloaded();
    /// (previous, new active scene): raised by `SetActiveScene`, by a single-mode load and when the
    /// active scene is unloaded; the previous one is none when it was unloaded.
    static Event<Scene*, Scene*>& activeSceneChanged();

    /// Forgets pending operations (registrations stay).
    static void Reset();
};

}  // namespace Engine
