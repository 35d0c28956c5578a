#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace Engine
{

/// The scene side of the engine: loaded scenes, the life-cycle hooks of their components,
/// frame routines and deferred destroys. The frame loop calls the `Run...` steps in the order
/// recorded in docs/architecture.md; tests may call them directly or step the frame loop.
class SceneRuntime
{
public:
    static SceneRuntime& Instance();

    /// Destroys every scene, template and pending operation (tests start from a clean engine).
    void Reset();

    // ---- frame steps ----
    void RunFixedUpdate();
    /// Start of components enabled since the last pass, then the Update hooks.
    void RunUpdate();
    /// Steps routines whose wait is over (after the Update hooks).
    void RunRoutines();
    void RunLateUpdate();
    /// Destroys what `Destroy` queued (after LateUpdate, before layout and rendering).
    void RunDeferredDestroys();
    /// Resumes routines that wait for the end of the frame.
    void RunEndOfFrame();
    /// Scene loads and unloads requested asynchronously finish here (Update timing).
    void RunPendingOperations();
    /// Runs all steps of one frame in order (tests that do not drive the frame loop).
    void RunFrameSteps(float deltaTime);

    void SendApplicationPause(bool paused);
    void SendApplicationFocus(bool focused);

    /// Frames counted by `RunUpdate`, or by the fixed step or the scene operations before it
    /// when one of them comes first in the frame (routine waits compare against it).
    int frame() const { return _frame; }

    // ---- scenes ----
    Scene* ActiveScene();
    bool SetActiveScene(Scene* scene);
    Scene* CreateScene(const std::string& name, const std::string& path = "", int buildIndex = -1);
    const std::vector<std::unique_ptr<Scene>>& Scenes() const { return _scenes; }
    Scene* DontDestroyScene();
    /// Destroys the scene's objects and takes it out of the list; the caller holds it until done.
    std::unique_ptr<Scene> UnloadSceneNow(Scene* scene);
    void MoveToDontDestroy(GameObject& root);

    // ---- used by GameObject / Component ----
    void ActivationChanged(GameObject& object);
    void ComponentAdded(Component& component);
    void ComponentEnabledChanged(Component& component);
    void QueueDestroy(Object* object);
    void DestroyObjectNow(GameObject& object);
    void DestroyComponentNow(Component& component);
    void Unregister(Component& component);
    std::shared_ptr<Coroutine> StartRoutine(Component& owner, Routine routine);
    void StopRoutine(Component& owner, const std::shared_ptr<Coroutine>& routine);
    void StopAllRoutines(Component& owner);
    /// Keeps engine objects that a hook destroyed at once in memory until no walk is running.
    void Bury(std::unique_ptr<GameObject> object);
    void Bury(std::unique_ptr<Component> component);

    /// Guard of a tree walk or a hook pass: objects destroyed during it are freed afterwards.
    class WalkGuard
    {
    public:
        WalkGuard() { ++Instance()._walkDepth; }
        ~WalkGuard();
        WalkGuard(const WalkGuard&) = delete;
        WalkGuard& operator=(const WalkGuard&) = delete;
    };

    /// Delta time used by routine waits; the frame loop sets it each frame.
    void SetFrameTimes(float deltaTime, float unscaledDeltaTime);
    float deltaTime() const { return _deltaTime; }
    float unscaledDeltaTime() const { return _unscaledDeltaTime; }

private:
    SceneRuntime();
    enum class HookPass
    {
        Update,
        LateUpdate,
        FixedUpdate
    };
    void RunPass(HookPass pass);
    /// Counts the frame unless a step before the Update hooks of this frame already did.
    void BeginFrame();
    void Activate(GameObject& object, bool parentActive);
    void CollectSubtreePostOrder(GameObject& object, std::vector<GameObject*>& out);
    void MergePending();
    void QueueStart(Component& component);
    /// `object` became active or one of its components was enabled: its parked never-started
    /// components go back into the start queue and its sleeping started ones into the passes.
    void Wake(const GameObject& object);
    void AddPendingRunnable(uint64_t serial, Component* component);
    bool StepRoutine(const std::shared_ptr<Coroutine>& routine);
    bool WaitOver(Coroutine& routine, bool endOfFrame, bool fixedStep);
    void FinishRoutine(Coroutine& routine);
    /// Takes `routine` out of the routines whose code is running; when none is left, the frames
    /// kept for them are released.
    void EndStepping();
    void StopRoutinesOf(GameObject& object);
    void FreeGraveyard();
    template <class Fn>
    void Invoke(Component& component, const char* hook, Fn&& fn);

    std::vector<std::unique_ptr<Scene>> _scenes;
    Scene* _active = nullptr;
    std::unique_ptr<Scene> _dontDestroy;
    std::vector<std::pair<uint64_t, Component*>> _live;  // awoken components by creation serial
    std::vector<std::pair<uint64_t, Component*>> _pendingLive;
    // Where each pending component sits in `_pendingLive`: a component destroyed before the next
    // merge is found at once, however many were awoken in one frame (building thousands of bricks).
    std::unordered_map<const Component*, size_t> _pendingIndex;
    // Routines whose code is running (a step, a wait's test, or the first step of the nested
    // routine one yielded): one ended meanwhile keeps its frame until that code has returned.
    std::vector<Coroutine*> _stepping;
    // Frames of routines ended while a nested routine of theirs was running: released once no
    // routine code runs.
    std::vector<Routine> _releaseLater;
    uint64_t _nextSerial = 0;
    int _fixedSteps = 0;
    // End-of-frame passes begun: a routine that waits for the end of the frame from inside one
    // goes on at the next.
    int _endOfFrames = 0;
    // Started components by creation serial: the only ones the Update, LateUpdate and FixedUpdate
    // passes visit. Components started since the last pass wait in `_pendingRunnable`.
    std::vector<std::pair<uint64_t, Component*>> _runnable;
    std::vector<std::pair<uint64_t, Component*>> _pendingRunnable;
    bool _pendingRunnableSorted = true;
    bool _runnableDirty = false;
    // Started components a pass found not active and enabled, by object: they leave the passes
    // until their object becomes active or one of its components is enabled.
    std::unordered_map<const GameObject*, std::vector<std::pair<uint64_t, Component*>>> _sleepers;
    // While a pass runs: the serial it has reached, and components woken during it that come
    // later (they still run in this pass).
    std::vector<std::pair<uint64_t, Component*>> _passExtra;
    uint64_t _passSerial = 0;
    bool _inPass = false;
    // Enabled components waiting for their Start, by creation serial (sorted before the next
    // Update when one was queued out of order).
    std::vector<std::pair<uint64_t, Ref<Component>>> _startQueue;
    bool _startQueueSorted = true;
    // The queue the running Update takes its Starts from, and the serial it has reached: a parked
    // component put back by a Start hook still starts in this Update when it comes later.
    std::vector<std::pair<uint64_t, Ref<Component>>> _starting;
    uint64_t _startingSerial = 0;
    bool _inStartLoop = false;
    // Queued components that were not active and enabled at an Update, by object. They go back
    // into the queue when their object becomes active or one of them is enabled, so a frame does
    // not visit every hidden object that never started.
    std::unordered_map<const GameObject*, std::vector<std::pair<uint64_t, Ref<Component>>>> _parkedStarts;
    std::vector<Ref<Object>> _destroyQueue;
    std::vector<std::shared_ptr<Coroutine>> _routines;
    std::vector<std::unique_ptr<GameObject>> _graveyardObjects;
    std::vector<std::unique_ptr<Component>> _graveyardComponents;
    int _walkDepth = 0;
    int _frame = 0;
    // A fixed step or the scene operations counted the frame the next `RunUpdate` belongs to.
    bool _frameBegun = false;
    float _deltaTime = 0.0f;
    float _unscaledDeltaTime = 0.0f;
    bool _liveDirty = false;
    int _broadcasting = 0;  // pause or focus events walking `_live`
    bool _resetting = false;
};

}  // namespace Engine
