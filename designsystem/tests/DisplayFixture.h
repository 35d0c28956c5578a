#pragma once
// A display profile per test: screen, application, Java classes, frame loop and the display
// utility's state start fresh and are cleared again afterwards.

#include <gtest/gtest.h>

#include <cmath>

#include "designsystem/Display/DisplayUtility.h"
#include "engine/core/PlayerLoop.h"
#include "engine/io/Application.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/java/DisplayJavaClasses.h"
#include "engine/scene/java/JavaInterop.h"

namespace MosskitTesting
{

/// A device: pixels, density and the diagonal in inches (the dpi follows from it).
struct DeviceProfile
{
    int width = 0;
    int height = 0;
    float density = 1.0f;
    float diagonalInches = 6.0f;
    Engine::ScreenOrientation orientation = Engine::ScreenOrientation::LandscapeLeft;
};

inline Engine::DisplayInfo ToDisplay(const DeviceProfile& p)
{
    Engine::DisplayInfo info;
    info.width = p.width;
    info.height = p.height;
    info.density = p.density;
    const float dpi = std::hypot(static_cast<float>(p.width), static_cast<float>(p.height)) / p.diagonalInches;
    info.xdpi = dpi;
    info.ydpi = dpi;
    info.orientation = p.orientation;
    return info;
}

class DisplayFixture : public ::testing::Test
{
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }

    static void ResetAll()
    {
        Mosskit::InterfaceEvents::OnApplicationQuit();
        Mosskit::DisplayUtility::ResetForTests();
        Engine::Screen::Reset();
        Engine::Application::ResetForTests();
        Engine::JavaRegistry::Reset();
        Engine::PlayerLoop::Reset();
        Engine::Application::InstallFrameHooks();
        Engine::RegisterDisplayJavaClasses();
    }

    /// Installs the profile and starts the interface events on it.
    static void Use(const DeviceProfile& profile)
    {
        Engine::Screen::SetDisplay(ToDisplay(profile));
        Mosskit::InterfaceEvents::OnApplicationQuit();
        Mosskit::DisplayUtility::ResetForTests();
        Mosskit::InterfaceEvents::Start();
    }

    static void Frames(int count, float dt = 1.0f / 60.0f) { Engine::PlayerLoop::Instance().RunFrames(count, dt); }
};

/// A phone and a tablet as the tests use them.
inline constexpr DeviceProfile NotchedPhone{1170, 2532, 3.0f, 6.1f, Engine::ScreenOrientation::Portrait};
inline constexpr DeviceProfile LandscapeTablet{2048, 1536, 2.0f, 10.5f, Engine::ScreenOrientation::LandscapeLeft};

}  // namespace MosskitTesting
