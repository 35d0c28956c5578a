/*
 * Offers typed access to two settings records, the user's settings and the debug switches, on top
 * of the generic SettingsController. Small interfaces let a caller depend on just the part it
 * needs, such as the panel state or the confetti switch. Setters change the record in memory, and
 * a separate Save stores it and raises the saved event. The panel state override sits beside the
 * user record, so saving never writes it.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/core/Event.h"
#include "platform/agents-framework/Services/DataStorage/PlatformUserSettings.h"
#include "platform/agents-framework/Services/DataStorage/SettingsController.h"

namespace ZORVPlatform::DataStorage
{

// The narrow view for code that deals only with the parts panel. Setting a state does not store
// it; Save must follow, and it stores the whole settings record, not just this state.
class IElementOverviewSettingsProvider
{
public:
    virtual ~IElementOverviewSettingsProvider() = default;
    virtual ElementOverviewState GetElementOverviewPreferredState() const = 0;
    virtual void SetElementOverviewPreferredState(ElementOverviewState value) = 0;
    virtual void Save() = 0;
};

// Joins the panel state with the audio, music and subtitle switches, and hides the persistence
// behind Load and Save. A handler added here runs on each save, not on each setter call.
class IPlatformAppSettingsController : public IElementOverviewSettingsProvider
{
public:
    // Keep the returned handle: it is what RemoveSettingsSaved needs to end the subscription.
    virtual Engine::EventHandle AddSettingsSaved(
        std::function<void(const PlatformUserSettings&)> handler) = 0;
    virtual void RemoveSettingsSaved(Engine::EventHandle handle) = 0;
    virtual bool GetMusicStatus() const = 0;
    virtual void SetMusicStatus(bool value) = 0;
    virtual bool GetVideoAudioStatus() const = 0;
    virtual void SetVideoAudioStatus(bool value) = 0;
    virtual bool GetSfxStatus() const = 0;
    virtual void SetSfxStatus(bool value) = 0;
    // Sets a temporary state that wins over the stored one until SetElementOverviewPreferredState
    // is called.
    virtual void SetOverrideElementOverviewPreferredState(ElementOverviewState value) = 0;
    virtual bool GetVideoSubtitlesStatus() const = 0;
    virtual void SetVideoSubtitlesStatus(bool value) = 0;
    // Returns whether a record is set afterwards, not whether a stored one was found: falling back
    // to defaults also gives true.
    virtual bool Load() = 0;
};

// Two base classes declare Load and Save, and the single overrides here serve both, so a call
// through either base takes the same path. The base class raises SettingsSaved on a save, and the
// relay passes it on to OwnSettingsSaved.
class PlatformAppSettingsController final : public SettingsController<PlatformUserSettings>,
                                            public IPlatformAppSettingsController
{
public:
    // Stored records are found by this text, so changing it makes existing settings unreachable
    // and Load falls back to defaults.
    static constexpr const char* Key = "PlatformUserSettings";

    PlatformAppSettingsController(std::shared_ptr<IPersistence> persistence, DefaultFactory defaultSettings);
    ~PlatformAppSettingsController() override;

    std::string PersistenceKey() const override { return Key; }
    // The qualified call picks the base implementation; an unqualified one would call this
    // override again without end.
    bool Load() override { return SettingsController::Load(); }
    void Save() override { SettingsController::Save(); }

    Engine::EventHandle AddSettingsSaved(std::function<void(const PlatformUserSettings&)> handler) override
    {
        // Handlers go on the relayed event, so they hear about saves made through Replace as well,
        // since that calls the virtual Save.
        return OwnSettingsSaved.Add(std::move(handler));
    }
    void RemoveSettingsSaved(Engine::EventHandle handle) override { OwnSettingsSaved.Remove(handle); }

    // The accessors dereference the record unchecked and rely on the wrapped default factory to
    // supply one.
    bool GetMusicStatus() const override { return _settings->music; }
    void SetMusicStatus(bool value) override { _settings->music = value; }
    bool GetVideoAudioStatus() const override { return _settings->videoAudio; }
    void SetVideoAudioStatus(bool value) override { _settings->videoAudio = value; }
    bool GetSfxStatus() const override { return _settings->sfx; }
    void SetSfxStatus(bool value) override { _settings->sfx = value; }
    bool GetVideoSubtitlesStatus() const override { return _settings->videoSubtitles; }
    void SetVideoSubtitlesStatus(bool value) override { _settings->videoSubtitles = value; }

    /// The override when set; else the stored state when `brickPreview` is on; else Open.
    ElementOverviewState GetElementOverviewPreferredState() const override;
    void SetElementOverviewPreferredState(ElementOverviewState value) override;
    void SetOverrideElementOverviewPreferredState(ElementOverviewState value) override
    {
        // The record is left alone: with Open stored and Hidden set here, the getter gives Hidden
        // while a save still writes Open.
        OverrideElementOverviewPreferredState = value;
    }
    bool GetShouldShowFullScreenElementOverview() const
    {
        // Goes through the getter, so an override of Fullscreen gives true even when another state
        // is stored.
        return GetElementOverviewPreferredState() == ElementOverviewState::Fullscreen;
    }

    /// Lives as long as the controller; never stored.
    std::optional<ElementOverviewState> OverrideElementOverviewPreferredState;
    /// Raised after every save, with the saved record (relayed from the base's event).
    Engine::Event<const PlatformUserSettings&> OwnSettingsSaved;

private:
    // Handle of the relay subscription on the base's event, needed by the destructor to remove it.
    Engine::EventHandle _relay = 0;
};

// Exposes one debug switch, so a user of it needs no knowledge of the rest of the debug record.
class IOdrSettingProvider
{
public:
    virtual ~IOdrSettingProvider() = default;
    virtual bool GetDisableOdr() const = 0;
    virtual void SetDisableOdr(bool value) = 0;
};

class IConfettiSettingProvider
{
public:
    virtual ~IConfettiSettingProvider() = default;
    virtual bool GetSkipConfetti() const = 0;
    virtual void SetSkipConfetti(bool value) = 0;
};

// Inherits the base constructor without wrapping the factory, so the factory must return a record:
// the getters and setters dereference it directly.
class DebugSettingsController final : public SettingsController<DebugSettings>,
                                      public IOdrSettingProvider,
                                      public IConfettiSettingProvider
{
public:
    static constexpr const char* Key = "DebugSettings";
    using SettingsController::SettingsController;

    std::string PersistenceKey() const override { return Key; }

    bool GetSkipFullscreenEop() const { return _settings->skipFullscreenEop; }
    void SetSkipFullscreenEop(bool value) { _settings->skipFullscreenEop = value; }
    bool GetSkipTransitions() const { return _settings->skipTransitions; }
    void SetSkipTransitions(bool value) { _settings->skipTransitions = value; }
    std::string GetCurrentStepId() const { return _settings->currentStepId; }
    void SetCurrentStepId(const std::string& value) { _settings->currentStepId = value; }
    bool GetShowSubBuildIcons() const { return _settings->showSubBuildIcons; }
    void SetShowSubBuildIcons(bool value) { _settings->showSubBuildIcons = value; }
    bool GetSkipConfetti() const override { return _settings->skipConfetti; }
    void SetSkipConfetti(bool value) override { _settings->skipConfetti = value; }
    bool GetDisableVibrations() const { return _settings->disableVibration; }
    void SetDisableVibrations(bool value) { _settings->disableVibration = value; }
    bool GetDisableOdr() const override { return _settings->disableOdr; }
    void SetDisableOdr(bool value) override { _settings->disableOdr = value; }
    // Answers from the negated skip switch, independent of the panel state that the method of the
    // same name in PlatformAppSettingsController looks at.
    bool GetShouldShowFullScreenElementOverview() const { return !_settings->skipFullscreenEop; }
};

}  // namespace ZORVPlatform::DataStorage
