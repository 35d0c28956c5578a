#pragma once
// Setting a toggle with or without its change notification.

#include "engine/scene/ui/Selectable.h"

namespace VEXO::ModelSDK
{

struct UISetExtensions
{
    /// The toggle's state becomes `value`; listeners hear of it only with `sendCallback`.
    static void Set(Engine::Toggle& toggle, bool value, bool sendCallback)
    {
        if (sendCallback)
            toggle.SetIsOn(value);
        else
            toggle.SetIsOnWithoutNotify(value);
    }
};

}  // namespace VEXO::ModelSDK
