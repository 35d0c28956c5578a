#pragma once

#include <memory>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Routine.h"
#include "engine/scene/media/AudioSource.h"

namespace VEXO::ModelSDK
{

// Plays, delays, stops, pauses and resumes sounds on an audio source.
class AudioUtils
{
public:
    static constexpr float minPitch = 0.75f;
    static constexpr float maxPitch = 1.15f;

    // One shot on top of what the source plays; a random pitch in
    // [minPitch, maxPitch] with hasPitch, else 1.
    static void PlayASound(Engine::AudioSource* source, const std::shared_ptr<Engine::AudioClip>& clip,
                           bool hasPitch);
    static void PlayASound(Engine::AudioSource* source, const std::vector<std::shared_ptr<Engine::AudioClip>>* clips,
                           bool hasPitch);
    // Pitch 1, then the clip after `delay` seconds of game time, as a routine
    // of the audio manager's first component.
    static void PlayASoundDelayed(Engine::GameObject* audioManager, Engine::AudioSource* source,
                                  const std::shared_ptr<Engine::AudioClip>& clip, float delay);
    static Engine::Routine PlayOneShotDelayed(Engine::AudioSource* source, std::shared_ptr<Engine::AudioClip> clip,
                                              float delay);
    // Stops the source and plays the clip from the start (the pitch stays).
    static void PlaySound(Engine::AudioSource* source, const std::shared_ptr<Engine::AudioClip>& clip, bool hasPitch);
    static bool IsPlaying(const Engine::AudioSource* source);
    static void StopSound(Engine::AudioSource* source);
    static void PauseSound(Engine::AudioSource* source);
    static void ResumeSound(Engine::AudioSource* source);
};

// One fact about the device.
class DeviceInfo
{
public:
    // Android with an operating-system description containing "API-30".
    static bool IsAndroid11();
};

}  // namespace VEXO::ModelSDK
