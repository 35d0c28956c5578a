#pragma once
// The layout library's view of the physical display: phone or tablet, pixels per point, the
// safe-area insets, the breakpoint of the current width, and the application-wide events raised
// when orientation, resolution or breakpoint change.

#include <array>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "engine/math/Geometry.h"
#include "designsystem/Display/IOrientationHandler.h"
#include "engine/scene/device/Screen.h"

namespace Mosskit
{

using Engine::ScreenOrientation;

/// Insets per side; + and − act side by side, * and / scale all four sides.
struct DisplayMargins
{
    float Top = 0.0f;
    float Left = 0.0f;
    float Right = 0.0f;
    float Bottom = 0.0f;

    friend DisplayMargins operator+(DisplayMargins a, DisplayMargins b)
    {
        return {a.Top + b.Top, a.Left + b.Left, a.Right + b.Right, a.Bottom + b.Bottom};
    }
    friend DisplayMargins operator-(DisplayMargins a, DisplayMargins b)
    {
        return {a.Top - b.Top, a.Left - b.Left, a.Right - b.Right, a.Bottom - b.Bottom};
    }
    friend DisplayMargins operator*(DisplayMargins a, float f) { return {a.Top * f, a.Left * f, a.Right * f, a.Bottom * f}; }
    friend DisplayMargins operator/(DisplayMargins a, float f) { return {a.Top / f, a.Left / f, a.Right / f, a.Bottom / f}; }
    friend bool operator==(const DisplayMargins&, const DisplayMargins&) = default;
    /// "(top:1, left:2, right:3, bottom:4)".
    std::string ToString() const;
};

/// The breakpoint.
enum class DeviceLayout
{
    Unknown = 0,
    Phone = 1,
    Tablet = 2,
    TabletLarge = 3,
    Desktop = 4,
};

/// A breakpoint's width range in points, both bounds inclusive.
struct BreakpointConfiguration
{
    DeviceLayout Type = DeviceLayout::Unknown;
    int MinWidth = 0;
    int MaxWidth = 0;
};

struct BreakpointSettings
{
    static constexpr int PhoneMaxWidth = 480;
    static constexpr int TabletMaxWidth = 768;
    /// The same as the tablet's: the large-tablet range is empty, so widths above 768 are Desktop.
    static constexpr int TabletLargeMaxWidth = 768;
    static constexpr std::array<BreakpointConfiguration, 4> Configurations{{
        {DeviceLayout::Phone, 0, PhoneMaxWidth},
        {DeviceLayout::Tablet, PhoneMaxWidth + 1, TabletMaxWidth},
        {DeviceLayout::TabletLarge, TabletMaxWidth + 1, TabletLargeMaxWidth},
        {DeviceLayout::Desktop, TabletLargeMaxWidth + 1, INT_MAX},
    }};
};

/// A screen size in pixels with the display's refresh rate.
struct Resolution
{
    int width = 0;
    int height = 0;
    double refreshRateRatio = 0.0;
};

/// Display facts. Main thread. The screen size is the one `InterfaceEvents` last saw.
class DisplayUtility
{
public:
    /// The installed handler; without one, a `DefaultOrientationHandler` made on first use.
    static std::shared_ptr<IOrientationHandler> GetOrientationHandler();
    static void SetOrientationHandler(std::shared_ptr<IOrientationHandler> handler);

    /// The device's density (Android's DisplayMetrics.density), cached per effective screen size.
    static float GetNativeDisplayScale();
    /// Pixels per point: the external factor alone in batch mode, else native scale × external factor.
    static float GetDisplayScaleFactor();
    static float GetDisplayScaleFactorWithoutExternalScaling();

    static void SetExternalDisplayScaleFactor(float horizontalScaleFactor);
    static float GetExternalDisplayScaleFactor();
    /// A safe area in pixels (origin lower left); all zero means none.
    static void SetExternalSafeArea(const Engine::Rect& safeArea);
    /// (0, 0) means none.
    static void SetExternalOverrideScreenSize(int width, int height);

    /// The host's insets (top, right, bottom, left) in points, written into `result`; a host that
    /// answers nothing leaves it as it was. Negative insets count as 0 and an inset never exceeds
    /// the screen: left + right at most the width, top + bottom at most the height.
    static void VexoInterfaceToolsGetDisplaySafeAreas(std::array<float, 4>& result);
    /// The safe area in pixels, origin at the lower left, from the host's insets.
    static Engine::Rect GetNativeSafeAreas();
    static DisplayMargins GetSafeAreasAsPixels();
    static DisplayMargins GetSafeAreasAsPoints();

    /// Longer side over shorter side.
    static float GetDisplayAspectRatio();
    /// The diagonal in inches; 0 when the screen reports no dpi (its size is unknown, and such a
    /// screen is never taken for a tablet).
    static float GetDisplaySize();
    /// (aspect < 1.61 and diagonal ≥ 6.0 in) or (aspect < 1.8 and diagonal ≥ 6.9 in).
    static bool IsTablet();
    static DeviceLayout GetLayout();

    /// Back to the initial state: no handler, no cache, no overrides. For tests.
    static void ResetForTests();
};

/// Application-wide layout events. `Start` is called by the composition root; the check runs once
/// per frame in the BeforeRender phase; the application's quitting stops it.
class InterfaceEvents
{
public:
    static inline Engine::Event<ScreenOrientation> OrientationChanged;
    static inline Engine::Event<const Resolution&> ResolutionChanged;
    static inline Engine::Event<DeviceLayout> BreakpointChanged;

    /// Reads orientation, size and breakpoint, then follows `Engine::Application::onBeforeRender`
    /// and `quitting`. A second call while started does nothing.
    static void Start();
    /// The per-frame check: raises OrientationChanged, then BreakpointChanged (when the width's
    /// breakpoint changed), then ResolutionChanged.
    static void ApplicationOnBeforeRender();
    /// Unsubscribes and forgets what it saw (AutoRotation, Unknown, 0 × 0).
    static void OnApplicationQuit();
    static bool IsStarted();

    static DeviceLayout GetCurrentLayout();
    static ScreenOrientation LastOrientation();
    static int currentScreenWidth();
    static int currentScreenHeight();
};

struct BreakpointUtility
{
    /// Phone for any width unless the device is a tablet; else the first matching configuration.
    static DeviceLayout GetLayoutForWidth(int widthInPoints);
    /// The layout of a pixel width at the current scale factor (a scale of 0 gives Unknown).
    static DeviceLayout GetLayoutForPixelWidth(int widthInPixels);
    /// Whether the current layout is one of `layouts` (false for none).
    static bool IsLayout(const std::vector<DeviceLayout>& layouts);
};

}  // namespace Mosskit
