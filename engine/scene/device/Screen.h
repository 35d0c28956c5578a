#pragma once

#include <filesystem>
#include <string>

#include "engine/core/Event.h"
#include "engine/io/Json.h"
#include "engine/math/Geometry.h"

namespace Engine
{

enum class ScreenOrientation
{
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5,
};

/// Sleep time-out values.
struct SleepTimeout
{
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

/// What the display reports: size in pixels, dpi, density, safe area, orientation, refresh rate.
/// Comes from a device profile (JSON), the desktop host's configuration or a test.
struct DisplayInfo
{
    int width = 1920;
    int height = 1080;
    float xdpi = 160.0f;
    float ydpi = 160.0f;
    float density = 1.0f;
    /// Safe area in pixels, origin at the lower left; empty means the whole screen.
    Rect safeArea;
    ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
    /// Hz; 0 when the platform does not know.
    float refreshRate = 60.0f;
};

/// The screen of the device the engine plays. Orientation changes swap width and height when
/// they turn between portrait and landscape and raise `OrientationChanged` (and
/// `ResolutionChanged` when the size changed).
class Screen
{
public:
    static int width();
    static int height();
    /// Mean of the display's x and y dpi (0 when unknown).
    static float dpi();
    static float xdpi();
    static float ydpi();
    static float density();
    static Rect safeArea();
    static float refreshRate();
    /// Screen size in inches (pixels / dpi; zero when the dpi is unknown) and its diagonal.
    static float widthInches();
    static float heightInches();
    static float diagonalInches();

    /// The current orientation of the picture (never AutoRotation).
    static ScreenOrientation orientation();
    /// The requested orientation: a fixed one rotates at once; AutoRotation follows the device
    /// within the four auto-rotation flags.
    static ScreenOrientation requestedOrientation();
    static void SetOrientation(ScreenOrientation value);
    static bool autorotateToPortrait;
    static bool autorotateToPortraitUpsideDown;
    static bool autorotateToLandscapeLeft;
    static bool autorotateToLandscapeRight;

    /// Seconds before the screen sleeps; `SleepTimeout::NeverSleep` is −1.
    static int sleepTimeout();
    static void SetSleepTimeout(int value);

    // ---- the device side (desktop host, tests) ----
    static void SetDisplay(const DisplayInfo& info);
    static const DisplayInfo& display();
    /// The device was turned: with AutoRotation requested and the flag allowing it, the picture
    /// follows.
    static void SimulateDeviceOrientation(ScreenOrientation deviceOrientation);
    static void SetResolution(int width, int height);
    static void SetSafeArea(const Rect& area);

    static Event<ScreenOrientation>& OrientationChanged();
    static Event<int, int>& ResolutionChanged();

    static void Reset();
};

/// Facts about the device: model, GPU, memory, battery and operating system, from a JSON device
/// profile with overrides, so tests can play a low-end phone or a tablet.
struct SystemInfo
{
    static std::string deviceModel;
    static std::string deviceName;
    static std::string deviceUniqueIdentifier;
    static std::string operatingSystem;
    static std::string graphicsDeviceName;
    static std::string graphicsDeviceVendor;
    static std::string graphicsDeviceType;
    static std::string graphicsDeviceVersion;
    static int graphicsMemorySize;
    static int graphicsShaderLevel;
    static int supportedRenderTargetCount;
    static bool supportsDepthTextures;
    static bool supportsRFloatTextures;
    static bool supportsFloatTextures;
    static bool supportsShadows;
    static bool supportsRawShadowDepthSampling;
    static bool usesReversedZBuffer;
    static bool supports32bitsIndexBuffer;
    /// Megabytes.
    static int systemMemorySize;
    /// 0–1; −1 when unknown.
    static float batteryLevel;

    /// Applies a device profile: {"deviceModel": ..., "systemMemorySize": ..., "screen": {"width",
    /// "height", "xdpi", "ydpi", "density", "refreshRate", "orientation", "safeArea": [x, y, w, h]}}.
    /// Members that are missing keep their values; a value of the wrong kind, or an orientation the
    /// size does not fit (portrait wider than tall, landscape taller than wide), raises JsonException.
    static void ApplyProfile(const Json& profile);
    static void LoadProfile(const std::filesystem::path& file);
    static void Reset();
};

}  // namespace Engine
