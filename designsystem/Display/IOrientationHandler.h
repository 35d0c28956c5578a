#pragma once
// Screen-orientation access for the experiences: the engine's screen by default, or a handler a
// host registers through `DisplayUtility::SetOrientationHandler`.

#include "engine/core/Task.h"
#include "engine/scene/device/Screen.h"

namespace Mosskit
{

class IOrientationHandler
{
public:
    virtual ~IOrientationHandler() = default;
    virtual Engine::ScreenOrientation GetCurrentOrientation() = 0;
    virtual Engine::Task<void> SetOrientation(Engine::ScreenOrientation orientation) = 0;
    virtual bool GetIsLocked() = 0;
    virtual void LockOrientation() = 0;
    virtual void UnlockOrientation() = 0;
    virtual Engine::Task<void> SetAutoRotationModes(bool portrait, bool portraitUpsideDown, bool landscapeLeft,
                                                    bool landscapeRight) = 0;
};

}  // namespace Mosskit
