#pragma once

// A phone held sideways, 2532 × 1170 pixels at three pixels per point, with its notch on the left
// or the right, as tests of views that keep clear of the notch use it.

#include "designsystem/Display/DisplayUtility.h"
#include "engine/math/Geometry.h"
#include "engine/scene/device/Screen.h"

namespace Testing
{

struct NotchedPhone
{
    const char* name;
    Engine::ScreenOrientation orientation;
    Engine::Rect safeArea;
};

inline const NotchedPhone NotchedPhones[] = {
    {"notch on the left", Engine::ScreenOrientation::LandscapeLeft, Engine::Rect(141, 63, 2391, 1107)},
    {"notch on the right", Engine::ScreenOrientation::LandscapeRight, Engine::Rect(0, 63, 2391, 1107)},
};

/// Makes the screen that phone and the design system's display facts its own, with the safe area
/// as the device reports it.
inline void UsePhone(const NotchedPhone& phone)
{
    Engine::DisplayInfo screen;
    screen.width = 2532;
    screen.height = 1170;
    screen.density = 3.0f;
    screen.orientation = phone.orientation;
    screen.safeArea = phone.safeArea;
    Engine::Screen::SetDisplay(screen);
    Mosskit::InterfaceEvents::OnApplicationQuit();
    Mosskit::DisplayUtility::ResetForTests();
    Mosskit::InterfaceEvents::Start();
    Mosskit::DisplayUtility::SetExternalSafeArea(phone.safeArea);
}

}  // namespace Testing
