#pragma once
// Fakes for testing one agent through its own control: a parent that keeps every event, an audio
// manager and a tracking service that write what they are asked into a shared log.

#include <memory>
#include <string>
#include <vector>

#include "platform/agents-framework/Experience/Root/ExperienceServices.h"
#include "platform/agents-framework/PAC/IMediator.h"
#include "platform/agents-framework/Services/Tracking/TrackingService.h"

namespace ZorvTesting
{

/// Keeps every event the control raises.
class RecordingParent : public ZORVPlatform::PAC::IMediator
{
public:
    void Notify(const ZORVPlatform::PAC::EventArgumentPtr& argument) override { events.push_back(argument); }
    template <class T>
    std::vector<T*> Of() const
    {
        std::vector<T*> out;
        for (const auto& e : events)
        {
            if (auto* t = dynamic_cast<T*>(e.get()))
                out.push_back(t);
        }
        return out;
    }
    template <class T>
    int Count() const
    {
        return static_cast<int>(Of<T>().size());
    }
    std::vector<ZORVPlatform::PAC::EventArgumentPtr> events;
};

/// An audio manager that logs "sfx <clip name>" for every one-shot it is asked to play.
class LoggingAudioManager final : public ZORVPlatform::Audio::IAudioManager
{
public:
    explicit LoggingAudioManager(std::shared_ptr<std::vector<std::string>> log) : _log(std::move(log)) {}
    Engine::Guid PlayMusic(std::shared_ptr<Engine::AudioClip>, bool, float) override { return Engine::Guid::NewGuid(); }
    void PlaySfx(std::shared_ptr<Engine::AudioClip> clip, float fadeTime, bool shouldChangePitch) override
    {
        _log->push_back("sfx " + (clip ? clip->name : std::string("<none>")) +
                        (fadeTime != 0.0f || shouldChangePitch ? " (faded or pitched)" : ""));
    }
    Engine::Guid PlayLoopedSfx(std::shared_ptr<Engine::AudioClip>, float) override { return Engine::Guid::NewGuid(); }
    void StopLoopingSound(const Engine::Guid&, float) override {}
    void KillLoopingSounds() override {}
    void FadeAudioTo(const Engine::Guid&, float, float) override {}
    Engine::Guid GetCurrentMusicId() override { return Engine::Guid::Empty(); }
    void ResumeSound(const Engine::Guid&) override {}
    void PauseSound(const Engine::Guid&) override {}
    void SetMusicEnabled(bool) override {}
    void SetSfxEnabled(bool) override {}
    void Dispose() override {}

private:
    std::shared_ptr<std::vector<std::string>> _log;
};

}  // namespace ZorvTesting
