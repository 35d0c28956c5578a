#pragma once
// The services the agent factory hands to the agents it builds. They are defined by the areas
// that own them; the factory only keeps them, so declarations suffice here.

namespace ZORVPlatform::Audio
{
class IAudioManager;
}
namespace ZORVPlatform::DataStorage
{
class IPlatformAppSettingsController;
class DebugSettingsController;
}
namespace ZORVPlatform::Vessk
{
class IZorvVesskService;
}
namespace ZORVPlatform::Localization
{
class ILocalizationService;
}
namespace VEXO::AbTestFramework
{
class IAbTestFramework;
}
