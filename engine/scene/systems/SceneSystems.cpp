/*
 * Connects the scene layer to the frame loop by registering small callbacks, each bound to a loop
 * phase and an order within it. At each tick the loop calls them, and they pass the frame's times
 * on to the runtime, tweens, animators, canvases and audio. Handles for these registrations and
 * for two application events sit in one shared record, which installing fills and uninstalling
 * empties.
 */
#include "engine/scene/systems/SceneSystems.h"

#include <vector>

#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/io/Application.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/animation/Animator.h"
#include "engine/scene/input/Input.h"
#include "engine/scene/media/AudioSystem.h"
#include "engine/scene/tween/Tween.h"
#include "engine/scene/ui/Canvas.h"

namespace Engine
{

namespace
{
struct Installed
{
    std::vector<SystemHandle> systems;
    EventHandle focus = 0;
    EventHandle pause = 0;
};

Installed& State()
{
    static Installed installed;
    return installed;
}
}  // namespace

void InstallSceneSystems()
{
    // Without this, a second install on the same loop would register everything twice, and each
    // Update hook would run two times a frame.
    UninstallSceneSystems();
    auto& loop = PlayerLoop::Instance();
    // The lambdas capture the runtime object this reference is bound to, not the local name, so
    // they stay valid after the function returns.
    auto& runtime = SceneRuntime::Instance();
    auto& systems = State().systems;
    systems.push_back(loop.RegisterSystem(PlayerLoopTiming::EarlyUpdate, 0, [] { Input::BeginFrame(); }));
    systems.push_back(loop.RegisterSystem(PlayerLoopTiming::FixedUpdate, 0,
                                          [&runtime]
                                          {
                                              // Both tween deltas are the fixed step, so a fixed
                                              // tween set to unscaled time advances by the same
                                              // amount as a scaled one.
                                              runtime.RunFixedUpdate();
                                              Tweens::Update(UpdateType::Fixed, Time::fixedDeltaTime(),
                                                             Time::fixedDeltaTime());
                                          }));
    systems.push_back(loop.RegisterSystem(PlayerLoopTiming::Update, 100,
                                          [&runtime]
                                          {
                                              // Times go in first, so the runtime already holds
                                              // this frame's values when loads and hooks run.
                                              runtime.SetFrameTimes(Time::deltaTime(), Time::unscaledDeltaTime());
                                              runtime.RunPendingOperations();
                                              runtime.RunUpdate();
                                          }));
    systems.push_back(loop.RegisterSystem(PlayerLoopTiming::Update, 200, [&runtime] { runtime.RunRoutines(); }));
    // At time scale 0, five frames of 0.1 s leave a scaled tween at 0 and move an unscaled one by
    // 0.5 s.
    systems.push_back(loop.RegisterSystem(
        PlayerLoopTiming::Update, 300,
        [] { Tweens::Update(UpdateType::Normal, Time::deltaTime(), Time::unscaledDeltaTime()); }));
    systems.push_back(
        loop.RegisterSystem(PlayerLoopTiming::Animation, 0, [] { Animator::UpdateAll(Time::deltaTime()); }));
    systems.push_back(loop.RegisterSystem(PlayerLoopTiming::LateUpdate, 0, [&runtime] { runtime.RunLateUpdate(); }));
    systems.push_back(loop.RegisterSystem(
        PlayerLoopTiming::LateUpdate, 100,
        [] { Tweens::Update(UpdateType::Late, Time::deltaTime(), Time::unscaledDeltaTime()); }));
    systems.push_back(
        loop.RegisterSystem(PlayerLoopTiming::DestroyPhase, 0, [&runtime] { runtime.RunDeferredDestroys(); }));
    systems.push_back(loop.RegisterSystem(PlayerLoopTiming::Layout, 0, [] { Canvas::ForceUpdateCanvases(); }));
    // Runs after DestroyPhase, so an object destroyed by an end-of-frame routine lives until the
    // next frame's DestroyPhase.
    systems.push_back(
        loop.RegisterSystem(PlayerLoopTiming::PostLateUpdate, 0, [&runtime] { runtime.RunEndOfFrame(); }));
    // Sound is mixed on the main thread after everything of the frame has run, ahead of the device.
    AudioSystem::RegisterResourceLoaders();
    systems.push_back(
        loop.RegisterSystem(PlayerLoopTiming::PostLateUpdate, 100, [] { AudioSystem::Instance().MixFrame(); }));
    State().focus = Application::focusChanged.Add([&runtime](bool f) { runtime.SendApplicationFocus(f); });
    State().pause = Application::pauseChanged.Add([&runtime](bool p) { runtime.SendApplicationPause(p); });
}

void UninstallSceneSystems()
{
    auto& state = State();
    for (SystemHandle h : state.systems)
    {
        PlayerLoop::Instance().UnregisterSystem(h);
    }
    // Emptied so that a further uninstall does not unregister the same handles again.
    state.systems.clear();
    Application::focusChanged.Remove(state.focus);
    Application::pauseChanged.Remove(state.pause);
    state.focus = state.pause = 0;
}

}  // namespace Engine
