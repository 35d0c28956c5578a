/*
 * Passes orientation calls straight to the engine's static screen state, so separate handlers act
 * on the same screen and only the lock flag belongs to the instance.
 */
#include "designsystem/Display/DefaultOrientationHandler.h"

namespace Mosskit
{

Engine::ScreenOrientation DefaultOrientationHandler::GetCurrentOrientation()
{
    return Engine::Screen::orientation();
}

Engine::Task<void> DefaultOrientationHandler::SetOrientation(Engine::ScreenOrientation orientation)
{
    Engine::Screen::SetOrientation(orientation);
    co_return;
}

void DefaultOrientationHandler::LockOrientation()
{
    _isLocked = true;
    Engine::Screen::SetOrientation(Engine::Screen::orientation());
    // The previous flag values are not saved, so unlocking cannot restore them;
    // SetAutoRotationModes has to be called with the wanted modes.
    Engine::Screen::autorotateToPortrait = false;
    Engine::Screen::autorotateToPortraitUpsideDown = false;
    Engine::Screen::autorotateToLandscapeLeft = false;
    Engine::Screen::autorotateToLandscapeRight = false;
}

Engine::Task<void> DefaultOrientationHandler::SetAutoRotationModes(bool portrait, bool portraitUpsideDown,
                                                                   bool landscapeLeft, bool landscapeRight)
{
    // The lock flag is not read here, so a call made while locked still turns rotation back on.
    Engine::Screen::autorotateToPortrait = portrait;
    Engine::Screen::autorotateToPortraitUpsideDown = portraitUpsideDown;
    Engine::Screen::autorotateToLandscapeLeft = landscapeLeft;
    Engine::Screen::autorotateToLandscapeRight = landscapeRight;
    co_return;
}

}  // namespace Mosskit
