#include "designsystem/Display/DisplayUtility.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "designsystem/Display/DefaultOrientationHandler.h"
#include "engine/core/Format.h"
#include "engine/io/Application.h"
#include "engine/scene/java/DisplayJavaClasses.h"
#include "engine/scene/java/JavaInterop.h"

namespace Mosskit
{

namespace
{
constexpr const char* HostDisplayClass = "com.vexo.sdk.zorv.tools.ui.DisplayUtility";

struct DisplayState
{
    std::shared_ptr<IOrientationHandler> orientationHandler;
    std::optional<float> cachedNativeScale;
    int cachedScaleForScreenWidth = -1;
    int cachedScaleForScreenHeight = -1;
    float externalHorizontalScaleFactor = 1.0f;
    int externalScreenWidth = 0;
    int externalScreenHeight = 0;
    Engine::Rect externalSafeArea;
};

DisplayState& Display()
{
    static DisplayState state;
    return state;
}

struct EventsState
{
    bool started = false;
    Engine::EventHandle beforeRender = 0;
    Engine::EventHandle quitting = 0;
    ScreenOrientation orientation = ScreenOrientation::AutoRotation;
    DeviceLayout layout = DeviceLayout::Unknown;
    int width = 0;
    int height = 0;
};

EventsState& Events()
{
    static EventsState state;
    return state;
}

// The size the events last saw; the engine's while they have not started.
int StoredWidth() { return Events().width > 0 ? Events().width : Engine::Screen::width(); }
int StoredHeight() { return Events().height > 0 ? Events().height : Engine::Screen::height(); }

float ReadAndroidDensity()
{
    Engine::AndroidJavaClass player(Engine::AndroidPlayerClassName);
    auto activity = player.GetStatic<std::shared_ptr<Engine::AndroidJavaObject>>("currentActivity");
    Engine::AndroidJavaObject metrics("android.util.DisplayMetrics");
    auto windowManager = activity->Call<std::shared_ptr<Engine::AndroidJavaObject>>("getWindowManager");
    auto display = windowManager->Call<std::shared_ptr<Engine::AndroidJavaObject>>("getDefaultDisplay");
    auto metricsObject = Engine::AndroidJavaObject::Wrap("android.util.DisplayMetrics", metrics.instance());
    display->Call("getMetrics", metricsObject);
    return metrics.Get<float>("density");
}

bool IsZero(const Engine::Rect& r) { return r.x == 0.0f && r.y == 0.0f && r.width == 0.0f && r.height == 0.0f; }
}  // namespace

std::string DisplayMargins::ToString() const
{
    return Engine::Format("(top:{0}, left:{1}, right:{2}, bottom:{3})", Top, Left, Right, Bottom);
}

// ---- DisplayUtility ----

std::shared_ptr<IOrientationHandler> DisplayUtility::GetOrientationHandler()
{
    if (!Display().orientationHandler)
        Display().orientationHandler = std::make_shared<DefaultOrientationHandler>();
    return Display().orientationHandler;
}

void DisplayUtility::SetOrientationHandler(std::shared_ptr<IOrientationHandler> handler)
{
    Display().orientationHandler = std::move(handler);
}

float DisplayUtility::GetNativeDisplayScale()
{
    DisplayState& d = Display();
    int width = Engine::Screen::width();
    int height = Engine::Screen::height();
    const bool overridden = d.externalScreenWidth != 0 || d.externalScreenHeight != 0;
    if (overridden)
    {
        width = d.externalScreenWidth;
        height = d.externalScreenHeight;
    }
    if (d.cachedNativeScale && width == d.cachedScaleForScreenWidth && height == d.cachedScaleForScreenHeight)
        return *d.cachedNativeScale;
    float scale = 0.0f;
    if (!overridden || (width == Engine::Screen::width() && height == Engine::Screen::height()))
    {
        // Off Android (no player class registered) the engine's screen answers the same question.
        scale = Engine::JavaRegistry::HasClass(Engine::AndroidPlayerClassName) ? ReadAndroidDensity()
                                                                               : Engine::Screen::density();
    }
    else
    {
        scale = static_cast<float>(width) / static_cast<float>(Engine::Screen::width());
    }
    d.cachedNativeScale = scale;
    d.cachedScaleForScreenWidth = width;
    d.cachedScaleForScreenHeight = height;
    return scale;
}

float DisplayUtility::GetDisplayScaleFactor()
{
    if (Engine::Application::isBatchMode())
        return Display().externalHorizontalScaleFactor;
    return GetNativeDisplayScale() * Display().externalHorizontalScaleFactor;
}

float DisplayUtility::GetDisplayScaleFactorWithoutExternalScaling()
{
    return GetDisplayScaleFactor() * (1.0f / Display().externalHorizontalScaleFactor);
}

void DisplayUtility::SetExternalDisplayScaleFactor(float horizontalScaleFactor)
{
    Display().externalHorizontalScaleFactor = horizontalScaleFactor;
}

float DisplayUtility::GetExternalDisplayScaleFactor() { return Display().externalHorizontalScaleFactor; }

void DisplayUtility::SetExternalSafeArea(const Engine::Rect& safeArea) { Display().externalSafeArea = safeArea; }

void DisplayUtility::SetExternalOverrideScreenSize(int width, int height)
{
    Display().externalScreenWidth = width;
    Display().externalScreenHeight = height;
}

namespace
{
/// The host's insets (top, right, bottom, left) in pixels, clamped to the screen; false when it
/// gives none.
bool ReadHostInsetPixels(std::array<float, 4>& pixels)
{
    if (!Engine::JavaRegistry::HasClass(HostDisplayClass))
        return false;
    Engine::AndroidJavaClass utility(HostDisplayClass);
    const Engine::JavaValue answer = utility.CallStaticValue("VexoInterfaceToolsGetDisplaySafeAreas", {});
    const auto* insets = std::get_if<std::vector<int>>(&answer);
    if (insets == nullptr || insets->size() < 4)
        return false;
    // The host's numbers are not trusted: no side below 0, no pair wider than the screen.
    const float width = static_cast<float>(StoredWidth());
    const float height = static_cast<float>(StoredHeight());
    float top = std::clamp(static_cast<float>((*insets)[0]), 0.0f, height);
    float right = std::clamp(static_cast<float>((*insets)[1]), 0.0f, width);
    float bottom = std::clamp(static_cast<float>((*insets)[2]), 0.0f, height);
    float left = std::clamp(static_cast<float>((*insets)[3]), 0.0f, width);
    if (top + bottom > height)
        bottom = height - top;
    if (left + right > width)
        right = width - left;
    pixels = {top, right, bottom, left};
    return true;
}
}  // namespace

void DisplayUtility::VexoInterfaceToolsGetDisplaySafeAreas(std::array<float, 4>& result)
{
    std::array<float, 4> pixels{};
    if (!ReadHostInsetPixels(pixels))
        return;
    const float s = GetDisplayScaleFactor();
    result = {pixels[0] / s, pixels[1] / s, pixels[2] / s, pixels[3] / s};
}

Engine::Rect DisplayUtility::GetNativeSafeAreas()
{
    // Built from the pixels themselves, not from the points times the scale: a scale of 0 (a
    // display without density) leaves the points unknown but the pixels as the host gave them.
    std::array<float, 4> insets{};  // top, right, bottom, left
    ReadHostInsetPixels(insets);
    const float w = static_cast<float>(StoredWidth());
    const float h = static_cast<float>(StoredHeight());
    const float top = insets[0], right = insets[1], bottom = insets[2], left = insets[3];
    return {left, bottom, w - (left + right), h - (bottom + top)};
}

DisplayMargins DisplayUtility::GetSafeAreasAsPixels()
{
    const Engine::Rect area = IsZero(Display().externalSafeArea) ? GetNativeSafeAreas() : Display().externalSafeArea;
    const float w = static_cast<float>(StoredWidth());
    const float h = static_cast<float>(StoredHeight());
    return {h - area.height - area.y, area.x, w - area.width - area.x, area.y};
}

DisplayMargins DisplayUtility::GetSafeAreasAsPoints() { return GetSafeAreasAsPixels() / GetDisplayScaleFactor(); }

namespace
{
float AspectRatioOfSize(float width, float height)
{
    return std::max(width, height) / std::min(width, height);
}

/// The diagonal in inches of a screen of `width` × `height` pixels.
float DiagonalOfSize(float width, float height)
{
    const float dpi = Engine::Screen::dpi();
    // A screen that reports no dpi has no known size: 0, which no tablet threshold reaches.
    if (!(dpi > 0.0f) || !std::isfinite(dpi))
        return 0.0f;
    const float w = width / dpi;
    const float h = height / dpi;
    return std::sqrt(w * w + h * h);
}

/// The tablet test on a screen of `width` × `height` pixels.
bool IsTabletOfSize(float width, float height)
{
    const float aspect = AspectRatioOfSize(width, height);
    const float diagonal = DiagonalOfSize(width, height);
    return (static_cast<double>(aspect) < 1.61 && diagonal >= 6.0f) || (aspect < 1.8f && diagonal >= 6.9f);
}

DeviceLayout LayoutForWidth(int widthInPoints, bool tablet)
{
    if (!tablet)
        return DeviceLayout::Phone;
    for (const BreakpointConfiguration& c : BreakpointSettings::Configurations)
    {
        if (c.MinWidth <= widthInPoints && widthInPoints <= c.MaxWidth)
            return c.Type;
    }
    return DeviceLayout::Unknown;
}

int PointsOfPixelWidth(int widthInPixels)
{
    const float points = static_cast<float>(widthInPixels) / DisplayUtility::GetDisplayScaleFactor();
    // A scale of 0 (or no number at all) gives the smallest integer, which no breakpoint holds.
    const bool representable = std::isfinite(points) && points < static_cast<float>(INT_MAX) &&
                               points > static_cast<float>(INT_MIN);
    return representable ? static_cast<int>(points) : INT_MIN;
}
}  // namespace

float DisplayUtility::GetDisplayAspectRatio()
{
    return AspectRatioOfSize(static_cast<float>(StoredWidth()), static_cast<float>(StoredHeight()));
}

float DisplayUtility::GetDisplaySize()
{
    return DiagonalOfSize(static_cast<float>(StoredWidth()), static_cast<float>(StoredHeight()));
}

bool DisplayUtility::IsTablet()
{
    return IsTabletOfSize(static_cast<float>(StoredWidth()), static_cast<float>(StoredHeight()));
}

DeviceLayout DisplayUtility::GetLayout()
{
    return Events().layout;
}

void DisplayUtility::ResetForTests()
{
    Display() = DisplayState{};
}

// ---- BreakpointUtility ----

DeviceLayout BreakpointUtility::GetLayoutForWidth(int widthInPoints)
{
    return LayoutForWidth(widthInPoints, DisplayUtility::IsTablet());
}

DeviceLayout BreakpointUtility::GetLayoutForPixelWidth(int widthInPixels)
{
    return GetLayoutForWidth(PointsOfPixelWidth(widthInPixels));
}

bool BreakpointUtility::IsLayout(const std::vector<DeviceLayout>& layouts)
{
    return std::find(layouts.begin(), layouts.end(), Events().layout) != layouts.end();
}

// ---- InterfaceEvents ----

void InterfaceEvents::Start()
{
    EventsState& e = Events();
    if (e.started)
        return;
    e.orientation = DisplayUtility::GetOrientationHandler()->GetCurrentOrientation();
    e.width = Engine::Screen::width();
    e.height = Engine::Screen::height();
    e.layout = BreakpointUtility::GetLayoutForPixelWidth(e.width);
    e.quitting = Engine::Application::quitting.Add([] { OnApplicationQuit(); });
    e.beforeRender = Engine::Application::onBeforeRender.Add([] { ApplicationOnBeforeRender(); });
    e.started = true;
}

void InterfaceEvents::ApplicationOnBeforeRender()
{
    EventsState& e = Events();
    const int w = Engine::Screen::width();
    const int h = Engine::Screen::height();
    auto handler = DisplayUtility::GetOrientationHandler();
    if (handler->GetCurrentOrientation() != e.orientation)
    {
        e.orientation = handler->GetCurrentOrientation();
        OrientationChanged.Invoke(e.orientation);
    }
    // A screen of no size (a window minimised, a surface not made yet) has no width to classify
    // and nothing to lay out: the last real size stays until the screen has one again. Taken as a
    // width of 0 points it would make a tablet a phone for that frame, and the orientation manager
    // would apply the phone's orientations.
    if (w <= 0 || h <= 0)
        return;
    if (w == e.width && h == e.height)
        return;
    if (w != e.width)
    {
        // Phone or tablet by the screen as it is now: the stored size is still the old one, and a
        // screen that changed shape (a foldable opened, a window resized) may be the other kind.
        const DeviceLayout layout = LayoutForWidth(
            PointsOfPixelWidth(w), IsTabletOfSize(static_cast<float>(w), static_cast<float>(h)));
        if (layout != e.layout)
        {
            e.layout = layout;
            BreakpointChanged.Invoke(layout);
        }
    }
    e.width = w;
    e.height = h;
    ResolutionChanged.Invoke(Resolution{w, h, Engine::Screen::refreshRate()});
}

void InterfaceEvents::OnApplicationQuit()
{
    EventsState& e = Events();
    Engine::Application::onBeforeRender.Remove(e.beforeRender);
    Engine::Application::quitting.Remove(e.quitting);
    e = EventsState{};
}

bool InterfaceEvents::IsStarted() { return Events().started; }
DeviceLayout InterfaceEvents::GetCurrentLayout() { return Events().layout; }
ScreenOrientation InterfaceEvents::LastOrientation() { return Events().orientation; }
int InterfaceEvents::currentScreenWidth() { return Events().width; }
int InterfaceEvents::currentScreenHeight() { return Events().height; }

}  // namespace Mosskit
