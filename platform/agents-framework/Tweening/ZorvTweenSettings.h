#pragma once

#include "engine/io/JsonFields.h"

namespace ZORVPlatform
{

/// How much the tween library logs.
enum class TweenLogBehaviour : int
{
    Default = 0,
    Verbose = 1,
    ErrorsOnly = 2,
};

/// The settings with which an experience initialises the tween library (stored by field name).
class ZorvTweenSettings
{
public:
    bool ClearOnExperienceExit = false;
    bool RecycleTweens = false;
    bool EnableSafeMode = true;
    int TweenCapacity = 800;
    int SequenceCapacity = 200;
    TweenLogBehaviour LogBehaviour = TweenLogBehaviour::Default;
    bool EnableDebugMode = false;
    bool ShowPluvoEditorReport = false;

    /// Developer settings on or off: verbose logging, debug mode and report follow `devSettings`;
    /// safe mode is always switched on.
    void SetDevSettings(bool devSettings);

    /// Clears every tween, then initialises the library with recycling, safe mode and log level
    /// and prepares room for the capacities.
    void ApplyToTweenLibrary() const;
    /// Clears every tween when `ClearOnExperienceExit` is set (the experience's disposal).
    void ApplyOnExperienceExit() const;
};

ZORV_JSON_FIELDS(ZorvTweenSettings, ClearOnExperienceExit, RecycleTweens, EnableSafeMode, TweenCapacity,
                 SequenceCapacity, LogBehaviour, EnableDebugMode, ShowPluvoEditorReport)

}  // namespace ZORVPlatform
