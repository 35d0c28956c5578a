/*
 * Carries stored settings to the tween library: SetDevSettings changes fields only, and the
 * library sees them when ApplyToTweenLibrary runs.
 */
#include "platform/agents-framework/Tweening/ZorvTweenSettings.h"

#include "engine/scene/tween/Tween.h"

namespace ZORVPlatform
{

void ZorvTweenSettings::SetDevSettings(bool devSettings)
{
    LogBehaviour = devSettings ? TweenLogBehaviour::Verbose : TweenLogBehaviour::Default;
    ShowPluvoEditorReport = devSettings;
    EnableDebugMode = devSettings;
    EnableSafeMode = true;
}

void ZorvTweenSettings::ApplyToTweenLibrary() const
{
    // Clearing comes first, so no tween started under the previous settings runs on under the new
    // ones.
    Engine::Tweens::Clear();
    Engine::Tweens::Init(RecycleTweens, EnableSafeMode, static_cast<int>(LogBehaviour));
    Engine::Tweens::SetTweensCapacity(TweenCapacity, SequenceCapacity);
}

void ZorvTweenSettings::ApplyOnExperienceExit() const
{
    if (ClearOnExperienceExit)
    {
        Engine::Tweens::Clear();
    }
}

}  // namespace ZORVPlatform
