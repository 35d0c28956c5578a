#pragma once
// The display's orientation handler: one process-wide slot that a host-facing launcher fills with
// its own handler and clears when it goes; empty, the engine-screen handler is made and kept.

#include <memory>

#include "designsystem/Display/IOrientationHandler.h"

namespace Mosskit
{

class DisplayUtility
{
public:
    /// The registered handler; with none, a new `DefaultOrientationHandler`, which is registered.
    static std::shared_ptr<IOrientationHandler> GetOrientationHandler();
    /// Registers `handler` (null clears the slot).
    static void SetOrientationHandler(std::shared_ptr<IOrientationHandler> handler);
};

}  // namespace Mosskit
