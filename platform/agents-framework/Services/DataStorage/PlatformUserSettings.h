#pragma once

#include <string>

#include "engine/io/JsonFields.h"
#include "platform/agents-framework/Services/DataStorage/ElementOverviewState.h"

namespace ZORVPlatform::DataStorage
{

/// The user's settings, stored under "PlatformUserSettings" and sent to the host after each save.
class PlatformUserSettings
{
public:
    bool music = true;
    bool sfx = true;
    bool videoAudio = true;
    bool brickPreview = true;
    ElementOverviewState elementOverviewPreferredState = ElementOverviewState::Fullscreen;
    bool videoSubtitles = true;
};
ZORV_JSON_FIELDS(PlatformUserSettings, music, sfx, videoAudio, brickPreview, elementOverviewPreferredState,
                 videoSubtitles)

/// Developer switches. The platform keeps them in memory only.
class DebugSettings
{
public:
    bool skipFullscreenEop = false;
    bool skipTransitions = false;
    bool showSubBuildIcons = false;
    bool skipConfetti = false;
    bool disableVibration = false;
    bool disableOdr = false;
    std::string currentStepId;
};
ZORV_JSON_FIELDS(DebugSettings, skipFullscreenEop, skipTransitions, showSubBuildIcons, skipConfetti,
                 disableVibration, disableOdr, currentStepId)

/// Counters of the alignment elements' "don't show again" option; memory only, one per experience.
class HelpFeaturesFakeDoorTracker
{
public:
    bool HasDontShowBeenActivated = false;
    int ShowsWithoutActivation = 0;
};

}  // namespace ZORVPlatform::DataStorage
