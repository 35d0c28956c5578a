#pragma once
// The orientation handler on the engine's screen.

#include "designsystem/Display/IOrientationHandler.h"

namespace Mosskit
{

class DefaultOrientationHandler final : public IOrientationHandler
{
public:
    Engine::ScreenOrientation GetCurrentOrientation() override;
    /// Sets the screen's orientation; complete at once.
    Engine::Task<void> SetOrientation(Engine::ScreenOrientation orientation) override;
    bool GetIsLocked() override { return _isLocked; }
    /// Fixes the current orientation and turns automatic rotation off.
    void LockOrientation() override;
    /// Clears the lock only; rotation stays as it is until the next refresh sets it.
    void UnlockOrientation() override { _isLocked = false; }
    /// Sets which orientations the screen may rotate into; complete at once.
    Engine::Task<void> SetAutoRotationModes(bool portrait, bool portraitUpsideDown, bool landscapeLeft,
                                            bool landscapeRight) override;

private:
    bool _isLocked = false;
};

}  // namespace Mosskit
