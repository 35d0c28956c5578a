#pragma once
// Screen orientation through the host app: requests go out as "OnOrientationChangeRequested" with
// an orientation word (or "auto_modes:" and the enabled words), the host confirms the orientation
// with "OnSetCurrentOrientation". Complete, but not installed by default: the entry point
// registers the engine-screen handler instead.

#include <string>

#include "designsystem/Display/IOrientationHandler.h"
#include "engine/core/TaskScope.h"

namespace Tavro
{

class RNBridgeOrientationHandler final : public Mosskit::IOrientationHandler
{
public:
    RNBridgeOrientationHandler();

    /// The orientation the host confirmed last; auto-rotation until it confirmed one.
    Engine::ScreenOrientation GetCurrentOrientation() override { return _currentOrientation; }
    /// Sends the orientation's word for the codes 1 to 5, nothing for any other; the current
    /// orientation changes only when the host confirms. Complete at once.
    Engine::Task<void> SetOrientation(Engine::ScreenOrientation orientation) override;
    bool GetIsLocked() override { return _isLocked; }
    void LockOrientation() override { _isLocked = true; }
    void UnlockOrientation() override { _isLocked = false; }
    /// Sends "auto_modes:" followed by the enabled words joined by "|" (alone when none is).
    Engine::Task<void> SetAutoRotationModes(bool portrait, bool portraitUpsideDown, bool landscapeLeft,
                                            bool landscapeRight) override;
    void Dispose() {}

    void OnSetCurrentOrientation(const std::string& orientation) { SetCurrentOrientationFromString(orientation); }
    /// Exact, case-sensitive words; any other text changes nothing.
    void SetCurrentOrientationFromString(const std::string& orientation);
    /// Takes the codes 1 to 4.
    void OnNativeOrientationChanged(int orientation);

    /// The host's word for an orientation code 1 to 5; empty for any other.
    static std::string OrientationWord(Engine::ScreenOrientation orientation);

private:
    // The host's confirmations stay connected in the bridge; they reach this handler only while it exists.
    Engine::TaskScope _scope;
    bool _isLocked = false;
    Engine::ScreenOrientation _currentOrientation = Engine::ScreenOrientation::AutoRotation;
};

}  // namespace Tavro
