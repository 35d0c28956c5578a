#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{

class GameObject;

/// A loaded scene: a name, a path, a build index and its root objects in order.
class Scene
{
public:
    const std::string& name() const { return _name; }
    const std::string& path() const { return _path; }
    /// Index in the build's scene list, -1 when the scene is not in it.
    int buildIndex() const { return _buildIndex; }
    bool isLoaded() const { return _loaded; }
    int rootCount() const { return static_cast<int>(_roots.size()); }
    std::vector<GameObject*> GetRootGameObjects() const;
    /// Unique for the life of the process: tells this scene from a later one made at its address.
    uint64_t serial() const { return _serial; }

private:
    friend class SceneRuntime;
    friend class GameObject;
    std::string _name;
    std::string _path;
    int _buildIndex = -1;
    uint64_t _serial = 0;
    bool _loaded = true;
    std::vector<std::unique_ptr<GameObject>> _roots;
};

enum class LoadSceneMode
{
    Single = 0,
    Additive = 1,
};

/// An engine operation that finishes at a later frame (scene loads and unloads, unloading
/// unused assets, asynchronous resource loads).
class AsyncOperation
{
public:
    bool isDone() const { return _done; }
    float progress() const { return _done ? 1.0f : 0.0f; }
    /// Runs `callback` when the operation is done (at once when it already is).
    void OnCompleted(std::function<void()> callback);
    /// Completes the operation (engine side).
    void Complete();

private:
    bool _done = false;
    std::vector<std::function<void()>> _callbacks;
};

}  // namespace Engine
