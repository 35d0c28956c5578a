/*
 * Plays clips on an audio source the caller owns and answers one question about the Android
 * version. The calls that start a sound first pass through a shared check that logs what is
 * missing and ends the call. The list overload picks a clip and hands it to the single-clip one,
 * while the delayed call starts a routine that plays the clip later.
 */
#include "modelsdk/Providers/MediaUtils.h"

#include "engine/io/Application.h"
#include "engine/io/Random.h"
#include "engine/scene/device/Screen.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace VEXO::ModelSDK
{
namespace
{
constexpr const char* kCategory = ModelSDKLogCategories::AudioUtils;

// The source is tested first, so a call lacking both source and clip logs only the source.
bool Check(Engine::AudioSource* source, bool hasClip)
{
    if (source == nullptr)
    {
        VEXOLogger::LogDebug(kCategory, "No Audio Source Given");
        return false;
    }
    if (!hasClip)
    {
        VEXOLogger::LogDebug(kCategory, "No Audio Clip Given");
        return false;
    }
    return true;
}
}  // namespace

void AudioUtils::PlayASound(Engine::AudioSource* source, const std::shared_ptr<Engine::AudioClip>& clip, bool hasPitch)
{
    if (!Check(source, clip != nullptr))
        return;
    // Pitch belongs to the source and outlasts this call, so 1.0 is written too, clearing an
    // earlier random value.
    source->pitch = hasPitch ? Engine::Random::Range(minPitch, maxPitch) : 1.0f;
    source->PlayOneShot(clip);
}

void AudioUtils::PlayASound(Engine::AudioSource* source, const std::vector<std::shared_ptr<Engine::AudioClip>>* clips,
                            bool hasPitch)
{
    // A null element inside the list passes here and is caught by the single-clip overload.
    if (!Check(source, clips != nullptr && !clips->empty()))
        return;
    // The index is used unchecked, relying on an exclusive upper bound: three clips give 0, 1 or
    // 2.
    const auto index = Engine::Random::Range(0, static_cast<std::int32_t>(clips->size()));
    PlayASound(source, (*clips)[static_cast<std::size_t>(index)], hasPitch);
}

void AudioUtils::PlayASoundDelayed(Engine::GameObject* audioManager, Engine::AudioSource* source,
                                   const std::shared_ptr<Engine::AudioClip>& clip, float delay)
{
    if (!Check(source, clip != nullptr))
        return;
    source->pitch = 1.0f;
    if (audioManager == nullptr)
        return;
    if (auto* host = audioManager->GetComponent<Engine::Component>())
        host->StartCoroutine(PlayOneShotDelayed(source, clip, delay));
}

// The clip is taken by value so the routine keeps it alive through the wait.
Engine::Routine AudioUtils::PlayOneShotDelayed(Engine::AudioSource* source, std::shared_ptr<Engine::AudioClip> clip,
                                               float delay)
{
    // The routine lives on the audio manager, not on the source, which may be gone by now.
    const Engine::Ref<Engine::AudioSource> target(source);
    co_yield Engine::WaitForSeconds{delay};
    if (auto* alive = target.Get())
        alive->PlayOneShot(clip);
}

void AudioUtils::PlaySound(Engine::AudioSource* source, const std::shared_ptr<Engine::AudioClip>& clip, bool)
{
    if (!Check(source, clip != nullptr))
        return;
    source->Stop();
    source->clip = clip;
    source->Play();
}

bool AudioUtils::IsPlaying(const Engine::AudioSource* source)
{
    return source != nullptr && source->isPlaying();
}

void AudioUtils::StopSound(Engine::AudioSource* source)
{
    if (IsPlaying(source))
        source->Stop();
}

void AudioUtils::PauseSound(Engine::AudioSource* source)
{
    if (IsPlaying(source))
        source->Pause();
}

void AudioUtils::ResumeSound(Engine::AudioSource* source)
{
    // Unlike stopping and pausing, resuming does not ask whether the source is playing.
    if (source != nullptr)
        source->UnPause();
}

bool DeviceInfo::IsAndroid11()
{
    // Android 11 is API level 30.
    return Engine::Application::platform() == Engine::RuntimePlatform::Android &&
           Engine::SystemInfo::operatingSystem.find("API-30") != std::string::npos;
}

}  // namespace VEXO::ModelSDK
