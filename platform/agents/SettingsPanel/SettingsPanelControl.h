/*
 * Declares the three roles of the panel and the messages between them: the view raises click
 * events, the control turns them into changes, and the abstraction holds the values.
 * CreateSettingsPanelOptions feeds the abstraction when the panel is built, and the control passes
 * event arguments up to its parent mediator. The control reaches the other two through interfaces,
 * so another view or store can be put in without changing it.
 */
#pragma once
// The settings panel: switches for sound effects and music (and brick preview, switched by a
// template button), each applied to the audio manager at once, stored in the user settings and
// tracked.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Event.h"
#include "platform/agents-framework/Experience/Root/ExperienceServices.h"
#include "platform/agents-framework/PAC/Control.h"
#include "platform/agents-framework/PAC/EventArgument.h"
#include "platform/agents-framework/Services/DataStorage/PlatformAppSettingsController.h"
#include "platform/loading/DataModels/FranchiseData.h"

namespace ZORVPlatform::Agents::SettingsPanel
{

class ISettingsPanelControl : public virtual PAC::IControl
{
public:
    // Serves as a std::map key, so loops over the feature maps run in numeric order: Sfx (1)
    // before Music (2).
    enum class Feature
    {
        BrickPreview = 0,
        Sfx = 1,
        Music = 2,
    };
    virtual bool IsFeatureOn(Feature feature) = 0;
    virtual void SetFeaturePanelActive(Feature feature, bool on) = 0;
};
using Feature = ISettingsPanelControl::Feature;

struct FeatureExtension
{
    /// "zorv-eop_set", "zorv-sound_effect_set" or "zorv-music-set"; any other value throws
    /// std::out_of_range naming "feature".
    static std::string GetTrackingIdentifier(Feature feature);
};

struct CreateSettingsPanelOptions
{
    // The type is written with its namespace because the member has the same name.
    ZORVPlatform::FranchiseData FranchiseData;
    // May be null: BuildSettingsPanel then fills in the platform's controller. A
    // SettingsPanelAbstraction built directly without one starts with sound and music on and keeps
    // changes in memory.
    std::shared_ptr<DataStorage::IPlatformAppSettingsController> SettingsController;
    // No value is treated like an empty map. Entries override the starting visibility, in which
    // music is hidden, so music needs {Music: true} here to be visible from the start.
    std::optional<std::map<Feature, bool>> FeaturePanelActiveStates;
    // Chooses the view: true builds SettingsPanelNewPresentation, false builds
    // SettingsPanelPresentation.
    bool IsInNaturalCanvas = false;
};

// A request to the parent, raised on a click on close; the control has not hidden anything yet at
// that moment.
class HideSettingsPanelEventArgument final : public PAC::EventArgument
{
};
class ShowSettingsPanelEventArgument final : public PAC::EventArgument
{
};
// Raised by Show and ShowImmediate alike, after the caller's callback. With the classic view the
// show animation may still be running.
class SettingsPanelShowEventArgument final : public PAC::EventArgument
{
};
// Also raised at the end of OnConstruct, so receiving it does not prove that the panel was visible
// before.
class SettingsPanelHideEventArgument final : public PAC::EventArgument
{
};
class SettingsFeatureToggleEventArgument final : public PAC::EventArgument
{
public:
    SettingsFeatureToggleEventArgument(Feature feature, bool value) : FeatureType(feature), FeatureValue(value) {}
    Feature FeatureType;
    // The value after the switch, unlike the one carried by OnFeatureClicked.
    bool FeatureValue;
};

class ISettingsPanelPresentation : public virtual PAC::IPresentation, public virtual PAC::IUIPresentationSortOrder
{
public:
    /// The feature and its value before the click.
    Engine::Event<Feature, bool> OnFeatureClicked;
    Engine::Event<> OnCloseClicked;
    virtual void SetFeatureEventsEnabled(Feature feature, bool on) = 0;
    virtual void SetFeaturePanelActive(Feature feature, bool on) = 0;
    virtual void SetFeatureState(Feature feature, bool state) = 0;
    virtual void InitFeaturePanel(Feature feature, bool on) = 0;
    // May return null, in which case OnFeatureClick plays nothing.
    virtual std::shared_ptr<Engine::AudioClip> GetToggleSound(bool on) = 0;
};

class ISettingsPanelAbstraction : public virtual PAC::IAbstraction
{
public:
    virtual bool IsFeatureOn(Feature feature) const = 0;
    virtual const std::map<Feature, bool>& GetFeaturesSetting() const = 0;
    virtual std::map<Feature, bool> GetFeaturesActiveState() const = 0;
    virtual void SaveFeatureSettings(Feature feature, bool on) = 0;
    virtual bool IsInNaturalCanvas() const = 0;
};

class SettingsPanelAbstraction : public PAC::Abstraction, public virtual ISettingsPanelAbstraction
{
public:
    explicit SettingsPanelAbstraction(const CreateSettingsPanelOptions& options);
    /// A feature never switched (brick preview before its first switch) is off.
    bool IsFeatureOn(Feature feature) const override;
    // A reference to the live map, valid as long as this object; later saves show through it.
    // GetFeaturesActiveState hands out a copy instead.
    const std::map<Feature, bool>& GetFeaturesSetting() const override { return _features; }
    std::map<Feature, bool> GetFeaturesActiveState() const override { return _activeStates.value_or(std::map<Feature, bool>{}); }
    void SaveFeatureSettings(Feature feature, bool on) override;
    bool IsInNaturalCanvas() const override { return _isInNaturalCanvas; }
    const ZORVPlatform::FranchiseData& GetFranchiseData() const { return _franchiseData; }

private:
    // Holds Sfx and Music from construction on; BrickPreview is added by its first save.
    std::map<Feature, bool> _features;
    std::optional<std::map<Feature, bool>> _activeStates;
    std::shared_ptr<DataStorage::IPlatformAppSettingsController> _settingsController;
    ZORVPlatform::FranchiseData _franchiseData;
    bool _isInNaturalCanvas = false;
};

class SettingsPanelControl : public PAC::Control<ISettingsPanelPresentation, ISettingsPanelAbstraction>,
                             public virtual ISettingsPanelControl,
                             public virtual PAC::IShowHideControl
{
public:
    SettingsPanelControl(ISettingsPanelPresentation* presentation, std::unique_ptr<ISettingsPanelAbstraction> abstraction,
                         PAC::IMediator* parent, std::shared_ptr<ZORVPlatform::Audio::IAudioManager> audioManager);

    bool IsFeatureOn(Feature feature) override { return Abstraction()->IsFeatureOn(feature); }
    void SetFeaturePanelActive(Feature feature, bool on) override;
    bool IsShowing() override { return _isShowing; }
    // There is no state in between: while an animation runs, the answer follows the latest show or
    // hide call.
    bool IsHidden() override { return !_isShowing; }
    void Show(PAC::Callback onComplete) override;
    void ShowImmediate(PAC::Callback onComplete) override;
    void Hide(PAC::Callback onComplete) override;
    void HideImmediate(PAC::Callback onComplete) override;
    /// The switch of one feature from the value the view reports.
    void OnFeatureClick(Feature feature, bool currentState);

protected:
    void OnConstruct() override;
    void OnDispose() override;

private:
    // May be null; switches are then still stored, displayed and reported, without touching the
    // audio.
    std::shared_ptr<ZORVPlatform::Audio::IAudioManager> _audioManager;
    bool _isShowing = false;
    // Zero means not subscribed; OnDispose puts both handles back to it.
    Engine::EventHandle _featureHandle = 0;
    Engine::EventHandle _closeHandle = 0;
};

/// The settings panel's types, templates and agent-table row.
void RegisterSettingsPanelAgent();

}  // namespace ZORVPlatform::Agents::SettingsPanel
