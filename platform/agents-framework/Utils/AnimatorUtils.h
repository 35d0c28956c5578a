#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/animation/Animator.h"

namespace ZORVPlatform::Utils
{

/// A callback with the name that identifies it in a callback key.
struct NamedCallback
{
    std::string name;
    std::function<void()> action;
};

/// Receives the clip events "AnimEvent" of its object and calls the callback stored under the
/// event's text parameter.
class AnimatorEventsCatcher final : public Engine::Component, public Engine::IAnimationEventReceiver
{
public:
    static constexpr const char* FunctionName = "AnimEvent";
    std::string GetTypeName() const override { return "AnimatorEventsCatcher"; }

    void AnimEvent(const std::string& key);
    /// Keeps the first callback registered under a key.
    void RegisterCallbackOnClip(const std::string& key, std::function<void()> callback);
    void UnRegisterCallbackOnClip(const std::string& key);
    void OnAnimationEvent(const std::string& functionName,
                          const Engine::AnimationEvent& animationEvent) override;

    /// Shared, so an event calls the callback itself (what it holds carries over to its next event)
    /// and keeps it alive to the end of the call when it removes itself.
    std::map<std::string, std::shared_ptr<const std::function<void()>>> eventsList;

protected:
    /// The callbacks belong to whoever registered them on the original: a copy starts with none, so
    /// its own registrations (the first under a key stays) are the ones its animation calls.
    void OnCloned(const Engine::CloneMap&) override { eventsList.clear(); }
};

struct AnimatorExtensions
{
    /// Sets the trigger and resets it at the end of the current frame (while the object is active).
    static void PulseTrigger(Engine::Animator* animator, const std::string& name);
    /// Sets the trigger; on an active object with an enabled animator it is reset at the end of the
    /// following frame.
    static void PulseTrigger(Engine::Animator* animator, int id);

    /// "<controller name><clip name>|<callback name>".
    static std::string CallbackKey(const Engine::Animator* animator, const std::string& clipName,
                                   const std::string& callbackName);
    static void RegisterCallbackOnClip(Engine::Animator* animator, float time,
                                       const std::shared_ptr<Engine::AnimationClip>& animationClip,
                                       const NamedCallback& callback);
    static void RegisterCallbackOnClipStart(Engine::Animator* animator, const std::string& clipName,
                                            const NamedCallback& callback);
    static void RegisterCallbackOnClipEnd(Engine::Animator* animator, const std::string& clipName,
                                          const NamedCallback& callback);
    static void RegisterCallbackOnClipTime(Engine::Animator* animator, const std::string& clipName,
                                           float time, const NamedCallback& callback);
    static void UnRegisterCallbackOnClip(Engine::Animator* animator, const std::string& clipName,
                                         const std::string& callbackName);
    static bool IsCurrentAnimationStateAndFinished(const Engine::Animator* animator,
                                                   const std::string& animationStateName);
    /// The first clip of the controller with that name, or null.
    static std::shared_ptr<Engine::AnimationClip> FindClip(const Engine::Animator* animator,
                                                           const std::string& clipName);
};

}  // namespace ZORVPlatform::Utils
