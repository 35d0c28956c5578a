/*
 * Keeps the user's settings record usable from construction on, relays its save event, and decides
 * which parts panel state applies. The default factory is wrapped before it reaches the base
 * class, which uses it both at construction and when loading finds no record. The panel state
 * comes from an override, the stored record or a fixed fallback, in that order.
 */
#include "platform/agents-framework/Services/DataStorage/PlatformAppSettingsController.h"

namespace ZORVPlatform::DataStorage
{

PlatformAppSettingsController::PlatformAppSettingsController(std::shared_ptr<IPersistence> persistence,
                                                             DefaultFactory defaultSettings)
    : SettingsController(std::move(persistence),
                         // No factory, or one that gives nothing, means the plain defaults: every
                         // getter and setter goes through the record, so it is never left unset.
                         DefaultFactory(
                             [factory = std::move(defaultSettings)]
                             {
                                 std::shared_ptr<PlatformUserSettings> settings =
                                     factory ? factory() : nullptr;
                                 return settings ? settings : std::make_shared<PlatformUserSettings>();
                             }))
{
    _relay = SettingsSaved.Add([this](const PlatformUserSettings& settings)
                               { OwnSettingsSaved.Invoke(settings); });
}

PlatformAppSettingsController::~PlatformAppSettingsController()
{
    // OwnSettingsSaved is destroyed before the base's event, so the relay that points at it is
    // removed first.
    SettingsSaved.Remove(_relay);
}

ElementOverviewState PlatformAppSettingsController::GetElementOverviewPreferredState() const
{
    if (OverrideElementOverviewPreferredState)
    {
        return *OverrideElementOverviewPreferredState;
    }
    if (_settings->brickPreview)
    {
        return _settings->elementOverviewPreferredState;
    }
    return ElementOverviewState::Open;
}

void PlatformAppSettingsController::SetElementOverviewPreferredState(ElementOverviewState value)
{
    // An override left in place would hide the new value from the getter.
    OverrideElementOverviewPreferredState.reset();
    _settings->elementOverviewPreferredState = value;
    // With `brickPreview` off the getter ignores the stored state: setting Hidden would still give
    // Open.
    _settings->brickPreview = true;
}

}  // namespace ZORVPlatform::DataStorage
