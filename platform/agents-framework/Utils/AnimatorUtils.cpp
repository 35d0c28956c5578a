/*
 * Runs callbacks at chosen times of animation clips and fires triggers that are reset shortly
 * afterwards. A registration finds the clip by name, puts an event carrying a text key on the clip
 * and stores the action under the same key in a catcher on the animator's object. When the event
 * fires, it arrives in OnAnimationEvent and the key selects the action. Events live on the clip
 * and actions on the object, so removing a callback takes away only the action; the event stays
 * and finds nothing to call.
 */
#include "platform/agents-framework/Utils/AnimatorUtils.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Routine.h"

namespace ZORVPlatform::Utils
{

void AnimatorEventsCatcher::AnimEvent(const std::string& key)
{
    // A key without an entry is a normal case, because clip events outlive the removal of their
    // callback and may come from a registration on another object. An empty function is skipped
    // too, since calling one would throw std::bad_function_call.
    if (auto it = eventsList.find(key); it != eventsList.end() && it->second && *it->second)
    {
        // The callback may remove itself: the shared reference keeps it to the end of its call.
        const auto callback = it->second;
        (*callback)();
    }
}

void AnimatorEventsCatcher::RegisterCallbackOnClip(const std::string& key, std::function<void()> callback)
{
    // An existing entry is left untouched, so giving a key a different action takes
    // UnRegisterCallbackOnClip first.
    eventsList.try_emplace(key, std::make_shared<const std::function<void()>>(std::move(callback)));
}

void AnimatorEventsCatcher::UnRegisterCallbackOnClip(const std::string& key)
{
    eventsList.erase(key);
}

void AnimatorEventsCatcher::OnAnimationEvent(const std::string& functionName,
                                             const Engine::AnimationEvent& animationEvent)
{
    // Events meant for other functions are ignored, as their text parameter is not a callback key.
    if (functionName == FunctionName)
    {
        AnimEvent(animationEvent.stringParameter);
    }
}

namespace
{
Engine::Routine ResetAfterFrames(Engine::Animator* animator, int hash, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        co_yield Engine::WaitForEndOfFrame{};
    }
    animator->ResetTrigger(hash);
}
}  // namespace

void AnimatorExtensions::PulseTrigger(Engine::Animator* animator, const std::string& name)
{
    animator->SetTrigger(name);
    // The reset runs as a routine of the animator's object, which needs an active object.
    if (animator->gameObject() != nullptr && animator->gameObject()->activeInHierarchy())
    {
        // The name is hashed because ResetAfterFrames resets by hash, which lets both overloads
        // share it.
        animator->StartCoroutine(ResetAfterFrames(animator, Engine::Animator::StringToHash(name), 1));
    }
}

void AnimatorExtensions::PulseTrigger(Engine::Animator* animator, int id)
{
    animator->SetTrigger(id);
    // When one of these conditions fails, the trigger is still set but no reset is scheduled for
    // it.
    if (animator->gameObject() != nullptr && animator->gameObject()->activeInHierarchy() &&
        animator->enabled())
    {
        animator->StartCoroutine(ResetAfterFrames(animator, id, 2));
    }
}

std::string AnimatorExtensions::CallbackKey(const Engine::Animator* animator, const std::string& clipName,
                                            const std::string& callbackName)
{
    // Controller "Door", clip "Open" and callback "Done" give "DoorOpen|Done"; without a
    // controller the key is "Open|Done". The controller is read at each call, so swapping it for
    // one with another name between registering and unregistering yields a different key and the
    // old entry stays.
    const std::string controller =
        animator->runtimeAnimatorController ? animator->runtimeAnimatorController->name : "";
    return controller + clipName + "|" + callbackName;
}

std::shared_ptr<Engine::AnimationClip> AnimatorExtensions::FindClip(const Engine::Animator* animator,
                                                                    const std::string& clipName)
{
    if (!animator->runtimeAnimatorController)
    {
        return nullptr;
    }
    for (const auto& clip : animator->runtimeAnimatorController->animationClips())
    {
        if (clip && clip->name == clipName)
        {
            return clip;
        }
    }
    return nullptr;
}

void AnimatorExtensions::RegisterCallbackOnClip(Engine::Animator* animator, float time,
                                                const std::shared_ptr<Engine::AnimationClip>& animationClip,
                                                const NamedCallback& callback)
{
    // One catcher serves all registrations on the object and is added with the first. The animator
    // must have an object and the clip must not be null, as neither is checked here.
    auto* catcher = animator->gameObject()->GetComponent<AnimatorEventsCatcher>();
    if (catcher == nullptr)
    {
        catcher = animator->gameObject()->AddComponent<AnimatorEventsCatcher>();
    }
    const std::string key = CallbackKey(animator, animationClip->name, callback.name);
    // One event per key and time: a registration repeated (a presenter shown again, the same
    // callback registered again after its removal, another animator on the same controller) would
    // otherwise add an identical event and have the callback called once more per pass.
    const bool present = std::any_of(animationClip->events.begin(), animationClip->events.end(),
                                     [&](const Engine::AnimationEvent& e)
                                     {
                                         // Times are compared exactly: 0.5 and 0.5001 count as two
                                         // events, and the callback then runs at both.
                                         return e.time == time &&
                                                e.functionName == AnimatorEventsCatcher::FunctionName &&
                                                e.stringParameter == key;
                                     });
    if (!present)
    {
        Engine::AnimationEvent event;
        event.time = time;
        event.functionName = AnimatorEventsCatcher::FunctionName;
        event.stringParameter = key;
        animationClip->AddEvent(event);
    }
    // This runs even when the event was already there, because another object sharing the clip
    // needs the action in its own catcher. One callback name used for both start and end of a clip
    // gives a single key, so the action stored first runs at both times.
    catcher->RegisterCallbackOnClip(key, callback.action);
}

namespace
{
std::shared_ptr<Engine::AnimationClip> FindOrLog(const Engine::Animator* animator,
                                                 const std::string& clipName)
{
    auto clip = AnimatorExtensions::FindClip(animator, clipName);
    if (!clip)
    {
        // A wrong clip name is reported here, and the callers then skip the registration.
        Engine::Debug::LogError("Animation clip " + clipName + " not found in animator " +
                                (animator->gameObject() ? animator->gameObject()->name : std::string()));
    }
    return clip;
}
}  // namespace

void AnimatorExtensions::RegisterCallbackOnClipStart(Engine::Animator* animator, const std::string& clipName,
                                                     const NamedCallback& callback)
{
    if (auto clip = FindOrLog(animator, clipName))
    {
        RegisterCallbackOnClip(animator, 0.0f, clip, callback);
    }
}

void AnimatorExtensions::RegisterCallbackOnClipEnd(Engine::Animator* animator, const std::string& clipName,
                                                   const NamedCallback& callback)
{
    if (auto clip = FindOrLog(animator, clipName))
    {
        RegisterCallbackOnClip(animator, clip->length, clip, callback);
    }
}

void AnimatorExtensions::RegisterCallbackOnClipTime(Engine::Animator* animator, const std::string& clipName,
                                                    float time, const NamedCallback& callback)
{
    if (auto clip = FindOrLog(animator, clipName))
    {
        RegisterCallbackOnClip(animator, time, clip, callback);
    }
}

void AnimatorExtensions::UnRegisterCallbackOnClip(Engine::Animator* animator, const std::string& clipName,
                                                  const std::string& callbackName)
{
    // Without a catcher nothing was registered on this object, so there is nothing to remove.
    if (auto* catcher = animator->gameObject()->GetComponent<AnimatorEventsCatcher>())
    {
        catcher->UnRegisterCallbackOnClip(CallbackKey(animator, clipName, callbackName));
    }
}

bool AnimatorExtensions::IsCurrentAnimationStateAndFinished(const Engine::Animator* animator,
                                                            const std::string& animationStateName)
{
    // Only layer 0 is examined. A normalized time of 0.5 in the named state gives false, 1.0 or
    // 2.3 gives true.
    const auto info = animator->GetCurrentAnimatorStateInfo(0);
    return info.IsName(animationStateName) && info.normalizedTime >= 1.0f;
}

}  // namespace ZORVPlatform::Utils
