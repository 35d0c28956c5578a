#pragma once
// The application settings of one launch as the experience lifecycle uses them: the loading
// settings of product loading plus the host providers, the tween settings and the screen the host
// showed before the experience.

#include <memory>
#include <string>

#include "engine/io/Guid.h"
#include "platform/agents-framework/Services/Providers/Providers.h"
#include "platform/agents-framework/Services/Tracking/ScreenTracking.h"
#include "platform/agents-framework/Tweening/ZorvTweenSettings.h"
#include "platform/loading/Config/LoadArgs.h"

namespace ZORVPlatform::Experience
{

struct ExperienceAppSettings : ZorvAppSettings
{
    std::shared_ptr<Providers::IUrlHandlingProvider> UrlHandlingProvider =
        std::make_shared<Providers::DefaultUrlHandler>();
    std::shared_ptr<Providers::ISaveToPhotoLibraryProvider> SaveToPhotoLibraryProvider =
        std::make_shared<Providers::DefaultSaveToPhotoLibraryProvider>();
    std::shared_ptr<VEXOAuth::IVexoAuthHandler> VexoAuthHandler = std::make_shared<VEXOAuth::DefaultVexoAuthHandler>();
    std::shared_ptr<Providers::IDeviceSupportPopupProvider> DeviceSupportPopupProvider =
        std::make_shared<Providers::SkipDeviceSupportPopupProvider>();
    ZorvTweenSettings TweenSettings;
    /// The screen the host showed before the experience (the previous screen of usage events).
    std::optional<TrackingScreen> ScreenState = TrackingScreen{"Parent app", Engine::Guid::NewGuid().ToString()};

    /// The longest exit delay honoured, in milliseconds.
    static constexpr int MaxDelayOnExitingExperience = 10000;
    /// `DelayOnExitingExperience` clamped to 0 ... 10 000 ms.
    int ClampedDelayOnExitingExperience() const
    {
        return DelayOnExitingExperience < 0 ? 0
               : DelayOnExitingExperience > MaxDelayOnExitingExperience ? MaxDelayOnExitingExperience
                                                                        : DelayOnExitingExperience;
    }
};

}  // namespace ZORVPlatform::Experience
