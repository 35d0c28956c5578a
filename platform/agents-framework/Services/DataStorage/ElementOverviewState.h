#pragma once

#include "engine/io/EnumNames.h"

namespace ZORVPlatform
{

/// Display states of a step's parts panel. Stored as its integer value in the user settings and
/// written by name in usage payloads.
enum class ElementOverviewState : int
{
    Collapsed = 0,
    Open = 1,
    Fullscreen = 2,
    Hidden = 3,
};
ZORV_ENUM_NAMES(ElementOverviewState, Collapsed, Open, Fullscreen, Hidden)

}  // namespace ZORVPlatform
