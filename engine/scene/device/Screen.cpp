/*
 * Keeps one process-wide picture of the display and the device facts, and feeds both from a JSON
 * device profile. Screen's methods read and write a single shared state; orientation requests and
 * simulated device turns meet in ApplyOrientation, which turns the safe area, swaps the size and
 * then raises the events. In each path that raises events the state is written first, so a
 * listener that asks Screen sees the new values. SystemInfo holds plain static values that Reset
 * fills with defaults and ApplyProfile overrides. The profile's screen part is merged with the
 * current display, checked as a whole and handed to Screen::SetDisplay last.
 */
#include "engine/scene/device/Screen.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "engine/io/File.h"

namespace Engine
{

namespace
{
// Three orientations live side by side: `display.orientation` is what the picture shows,
// `requested` is what the caller asked for, and `device` is how the device is held. They may
// differ, for example when the picture is fixed to portrait while the device lies in landscape.
struct ScreenState
{
    DisplayInfo display;
    ScreenOrientation requested = ScreenOrientation::AutoRotation;
    // Starts out equal to DisplayInfo's default orientation, so picture and device agree before
    // anything is set.
    ScreenOrientation device = ScreenOrientation::LandscapeLeft;
    int sleepTimeout = SleepTimeout::SystemSetting;
    Event<ScreenOrientation> orientationChanged;
    Event<int, int> resolutionChanged;
};

// The state is a function-local static, built at the first call, so it is ready even for code that
// runs during the static initialisation of another file. The reference stays valid until the
// program shuts down.
ScreenState& State()
{
    static ScreenState state;
    return state;
}

bool IsPortrait(ScreenOrientation o)
{
    return o == ScreenOrientation::Portrait || o == ScreenOrientation::PortraitUpsideDown;
}

bool IsLandscape(ScreenOrientation o)
{
    return o == ScreenOrientation::LandscapeLeft || o == ScreenOrientation::LandscapeRight;
}

/// Quarter turns of the device to the left from portrait (landscape left holds its top edge on the
/// left); -1 for an orientation that is no turn.
int QuarterTurns(ScreenOrientation o)
{
    // The numbers follow the turning order, not the enum's values, so the difference of two of
    // them modulo 4 is the count of left turns between them.
    switch (o)
    {
        case ScreenOrientation::Portrait:
            return 0;
        case ScreenOrientation::LandscapeLeft:
            return 1;
        case ScreenOrientation::PortraitUpsideDown:
            return 2;
        case ScreenOrientation::LandscapeRight:
            return 3;
        default:
            return -1;
    }
}

/// The safe area after the device turned from `from` to `to`: its margins move round with the
/// edges of the device (a notch at the top in portrait is on the left in landscape left). `width`
/// and `height` are the screen's before the turn.
Rect TurnSafeArea(const Rect& area, int width, int height, ScreenOrientation from, ScreenOrientation to)
{
    // Leaving an empty area untouched matters: Screen::safeArea reads it as the whole screen at
    // whatever size is current, and turning it would make up margins from a size of zero.
    if (area.width <= 0.0f || area.height <= 0.0f || QuarterTurns(from) < 0 || QuarterTurns(to) < 0)
    {
        return area;  // the whole screen, or no known turn
    }
    // Adding 4 keeps the remainder from going negative: from landscape left (1) to portrait (0)
    // gives (0 - 1 + 4) % 4 = 3 left turns, the same as one to the right.
    const int turns = (QuarterTurns(to) - QuarterTurns(from) + 4) % 4;
    float w = static_cast<float>(width);
    float h = static_cast<float>(height);
    // Works on the four margins instead of the rectangle, since a turn merely passes them from
    // edge to edge. Example: portrait 1080 x 1920 with area (0, 0, 1080, 1820) has a top margin of
    // 100. One turn makes that the left margin and the size 1920 x 1080, so the result is (100, 0,
    // 1820, 1080).
    float left = area.x;
    float bottom = area.y;
    float right = w - area.x - area.width;
    float top = h - area.y - area.height;
    for (int i = 0; i < turns; ++i)
    {
        // A quarter turn to the left: the top edge goes left, the left one down, and so on.
        const float oldLeft = left;
        // The four margins move in a cycle, so the order of these assignments counts: each value
        // is read before it is overwritten, and `left`, the first to go, is kept in `oldLeft`.
        left = top;
        top = right;
        right = bottom;
        bottom = oldLeft;
        std::swap(w, h);
    }
    return Rect(left, bottom, w - left - right, h - bottom - top);
}

// Turns the picture and tells the listeners. SetOrientation and SimulateDeviceOrientation both end
// here. A target that is no concrete orientation, or is the current one, changes nothing and
// raises no event.
void ApplyOrientation(ScreenOrientation target)
{
    auto& state = State();
    if (target == ScreenOrientation::Unknown || target == ScreenOrientation::AutoRotation ||
        target == state.display.orientation)
    {
        return;
    }
    // Width and height change places just between portrait and landscape. A half turn such as
    // landscape left to landscape right keeps the size, and so does a turn away from Unknown,
    // which belongs to neither group.
    const bool resized = (IsPortrait(target) && IsLandscape(state.display.orientation)) ||
                         (IsLandscape(target) && IsPortrait(state.display.orientation));
    // Must come before the swap below, because TurnSafeArea takes the margins from the size before
    // the turn.
    state.display.safeArea = TurnSafeArea(state.display.safeArea, state.display.width, state.display.height,
                                          state.display.orientation, target);
    if (resized)
    {
        std::swap(state.display.width, state.display.height);
        // The dpi values belong to the axes, so they swap along with the pixels; otherwise
        // widthInches and heightInches would divide by the density of the other axis.
        std::swap(state.display.xdpi, state.display.ydpi);
    }
    state.display.orientation = target;
    state.orientationChanged.Invoke(target);
    if (resized)
    {
        state.resolutionChanged.Invoke(state.display.width, state.display.height);
    }
}

// Maps an orientation to its public flag. Unknown and AutoRotation have no flag and count as not
// allowed, so auto-rotation ignores them.
bool AutoRotationAllows(ScreenOrientation o)
{
    switch (o)
    {
        case ScreenOrientation::Portrait:
            return Screen::autorotateToPortrait;
        case ScreenOrientation::PortraitUpsideDown:
            return Screen::autorotateToPortraitUpsideDown;
        case ScreenOrientation::LandscapeLeft:
            return Screen::autorotateToLandscapeLeft;
        case ScreenOrientation::LandscapeRight:
            return Screen::autorotateToLandscapeRight;
        default:
            return false;
    }
}

// Matches the exact spelling, upper and lower case included. AutoRotation and Unknown are left out
// of the table, so a profile that names them is refused like any unknown text: it has to say how
// the picture stands.
ScreenOrientation ParseOrientation(const std::string& text)
{
    static const std::pair<const char*, ScreenOrientation> names[] = {
        {"Portrait", ScreenOrientation::Portrait},
        {"PortraitUpsideDown", ScreenOrientation::PortraitUpsideDown},
        {"LandscapeLeft", ScreenOrientation::LandscapeLeft},
        {"LandscapeRight", ScreenOrientation::LandscapeRight},
    };
    for (const auto& [name, value] : names)
    {
        if (text == name)
        {
            return value;
        }
    }
    throw JsonException("Unknown screen orientation '" + text + "'.");
}
}  // namespace

// Plain variables: changing one does not turn the picture by itself. They are read the next time
// AutoRotation is requested or the device turns, and a fixed orientation ignores them.
bool Screen::autorotateToPortrait = true;
bool Screen::autorotateToPortraitUpsideDown = true;
bool Screen::autorotateToLandscapeLeft = true;
bool Screen::autorotateToLandscapeRight = true;

int Screen::width()
{
    return State().display.width;
}

int Screen::height()
{
    return State().display.height;
}

float Screen::xdpi()
{
    return State().display.xdpi;
}

float Screen::ydpi()
{
    return State().display.ydpi;
}

float Screen::dpi()
{
    return (State().display.xdpi + State().display.ydpi) / 2.0f;
}

float Screen::density()
{
    return State().display.density;
}

// An empty stored area is resolved at each call, so the answer follows the current width and
// height after a turn or a new resolution.
Rect Screen::safeArea()
{
    const auto& d = State().display;
    if (d.safeArea.width <= 0.0f || d.safeArea.height <= 0.0f)
    {
        return Rect(0.0f, 0.0f, static_cast<float>(d.width), static_cast<float>(d.height));
    }
    return d.safeArea;
}

float Screen::refreshRate()
{
    return State().display.refreshRate;
}

float Screen::widthInches()
{
    return xdpi() > 0.0f ? static_cast<float>(width()) / xdpi() : 0.0f;
}

float Screen::heightInches()
{
    return ydpi() > 0.0f ? static_cast<float>(height()) / ydpi() : 0.0f;
}

// Pythagoras over the two sides in inches. With the defaults, 1920 / 160 = 12 and 1080 / 160 =
// 6.75 give about 13.77; when both dpi values are 0, the sides and the diagonal are 0.
float Screen::diagonalInches()
{
    return std::sqrt(widthInches() * widthInches() + heightInches() * heightInches());
}

ScreenOrientation Screen::orientation()
{
    return State().display.orientation;
}

ScreenOrientation Screen::requestedOrientation()
{
    return State().requested;
}

void Screen::SetOrientation(ScreenOrientation value)
{
    auto& state = State();
    // Stored before anything is applied and kept even if the picture does not move, because
    // SimulateDeviceOrientation checks it to decide whether to follow the device.
    state.requested = value;
    if (value == ScreenOrientation::AutoRotation)
    {
        // Switching to AutoRotation catches up with turns made while the picture was fixed. If the
        // flag for the device's present orientation is off, the picture stays as it is until an
        // allowed turn comes.
        if (AutoRotationAllows(state.device))
        {
            ApplyOrientation(state.device);
        }
        return;
    }
    ApplyOrientation(value);
}

int Screen::sleepTimeout()
{
    return State().sleepTimeout;
}

void Screen::SetSleepTimeout(int value)
{
    State().sleepTimeout = value;
}

// Replaces the whole display at once. Values are stored as given, without the range checks of
// ApplyProfile, and `requested` stays untouched.
void Screen::SetDisplay(const DisplayInfo& info)
{
    auto& state = State();
    // Both comparisons need the old display, so they have to be made before it is overwritten.
    const bool resized = info.width != state.display.width || info.height != state.display.height;
    const bool rotated = info.orientation != state.display.orientation;
    state.display = info;
    // The device counts as held the way the new display stands, so a later request for
    // AutoRotation starts from there and not from an older simulated turn.
    state.device = info.orientation;
    if (rotated)
    {
        state.orientationChanged.Invoke(info.orientation);
    }
    if (resized)
    {
        state.resolutionChanged.Invoke(info.width, info.height);
    }
}

const DisplayInfo& Screen::display()
{
    return State().display;
}

void Screen::SimulateDeviceOrientation(ScreenOrientation deviceOrientation)
{
    auto& state = State();
    // Recorded even when the picture may not follow, so that SetOrientation(AutoRotation) can pick
    // it up later.
    state.device = deviceOrientation;
    if (state.requested == ScreenOrientation::AutoRotation && AutoRotationAllows(deviceOrientation))
    {
        ApplyOrientation(deviceOrientation);
    }
}

void Screen::SetResolution(int newWidth, int newHeight)
{
    auto& state = State();
    // Setting the current size again is a no-op, which spares listeners a layout pass for nothing.
    // Orientation and safe area keep their values in either case.
    if (newWidth == state.display.width && newHeight == state.display.height)
    {
        return;
    }
    state.display.width = newWidth;
    state.display.height = newHeight;
    state.resolutionChanged.Invoke(newWidth, newHeight);
}

// Raises no event; readers get the new area at their next call to safeArea().
void Screen::SetSafeArea(const Rect& area)
{
    State().display.safeArea = area;
}

Event<ScreenOrientation>& Screen::OrientationChanged()
{
    return State().orientationChanged;
}

Event<int, int>& Screen::ResolutionChanged()
{
    return State().resolutionChanged;
}

// Restores values but not subscriptions: listeners on both events stay attached and are not told
// of the change.
void Screen::Reset()
{
    auto& state = State();
    state.display = DisplayInfo{};
    state.requested = ScreenOrientation::AutoRotation;
    // Reads the display that was just reset, so it must follow that assignment.
    state.device = state.display.orientation;
    state.sleepTimeout = SleepTimeout::SystemSetting;
    autorotateToPortrait = autorotateToPortraitUpsideDown = autorotateToLandscapeLeft = autorotateToLandscapeRight =
        true;
}

// ---------------------------------------------------------------- system info

std::string SystemInfo::deviceModel;
std::string SystemInfo::deviceName;
std::string SystemInfo::deviceUniqueIdentifier;
std::string SystemInfo::operatingSystem;
std::string SystemInfo::graphicsDeviceName;
std::string SystemInfo::graphicsDeviceVendor;
std::string SystemInfo::graphicsDeviceType;
std::string SystemInfo::graphicsDeviceVersion;
int SystemInfo::graphicsMemorySize = 0;
int SystemInfo::graphicsShaderLevel = 0;
int SystemInfo::supportedRenderTargetCount = 0;
bool SystemInfo::supportsDepthTextures = false;
bool SystemInfo::supportsRFloatTextures = false;
bool SystemInfo::supportsFloatTextures = false;
bool SystemInfo::supportsShadows = false;
bool SystemInfo::supportsRawShadowDepthSampling = false;
bool SystemInfo::usesReversedZBuffer = false;
bool SystemInfo::supports32bitsIndexBuffer = false;
int SystemInfo::systemMemorySize = 0;
// Below the 0 to 1 range on purpose: a battery at 0 is empty, while -1 says that the level is
// unknown.
float SystemInfo::batteryLevel = -1.0f;

// Also runs once at start-up through the constant at the end, which replaces the zero and false
// initial values above. It leaves Screen alone, which has its own Reset.
void SystemInfo::Reset()
{
    deviceModel = "Desktop";
    deviceName = "zorv-host";
    deviceUniqueIdentifier = "00000000000000000000000000000000";
    operatingSystem = "Linux";
    graphicsDeviceName = "llvmpipe";
    graphicsDeviceVendor = "Mesa";
    graphicsDeviceType = "OpenGLCore";
    graphicsDeviceVersion = "OpenGL 4.3";
    graphicsMemorySize = 1024;
    graphicsShaderLevel = 45;
    supportedRenderTargetCount = 8;
    supportsDepthTextures = true;
    supportsRFloatTextures = true;
    supportsFloatTextures = true;
    supportsShadows = true;
    supportsRawShadowDepthSampling = true;
    usesReversedZBuffer = false;
    supports32bitsIndexBuffer = true;
    systemMemorySize = 8192;
    batteryLevel = -1.0f;
}

namespace
{
// A profile value is taken only when it is of the member's kind: the JSON library would turn true
// into 1, 3.5 into 3 and 2^33 into some other int without a word.
bool ReadValue(const Json& value, std::string& target)
{
    if (!value.is_string())
    {
        return false;
    }
    target = value.get<std::string>();
    return true;
}

bool ReadValue(const Json& value, bool& target)
{
    if (!value.is_boolean())
    {
        return false;
    }
    target = value.get<bool>();
    return true;
}

bool ReadValue(const Json& value, int& target)
{
    // Unsigned values go first because the JSON library's is_number_integer also holds for them.
    // Read as a signed 64-bit number, 18446744073709551615 would become -1 and pass the range
    // check below.
    if (value.is_number_unsigned())
    {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(INT_MAX))
        {
            return false;
        }
        target = static_cast<int>(number);
        return true;
    }
    if (value.is_number_integer())
    {
        const auto number = value.get<std::int64_t>();
        if (number < INT_MIN || number > INT_MAX)
        {
            return false;
        }
        target = static_cast<int>(number);
        return true;
    }
    if (value.is_number_float())
    {
        // A whole number written with a fraction of zero (6144.0).
        const double number = value.get<double>();
        // This also refuses the special values: NaN differs from its own floor, and infinity fails
        // the range test. So 6144.0 gives 6144, while 3.5 and 1e10 are refused. The test precedes
        // the cast because converting an out-of-range double to int is undefined.
        if (std::floor(number) != number || number < static_cast<double>(INT_MIN) ||
            number > static_cast<double>(INT_MAX))
        {
            return false;
        }
        target = static_cast<int>(number);
        return true;
    }
    return false;
}

bool ReadValue(const Json& value, float& target)
{
    // Whole numbers are welcome here, so a profile may write a dpi as 160 or 160.0.
    if (!value.is_number())
    {
        return false;
    }
    const double number = value.get<double>();
    // Checked before narrowing, since a double beyond float's range, such as 1e39, has no defined
    // conversion.
    if (!std::isfinite(number) || std::fabs(number) > static_cast<double>(std::numeric_limits<float>::max()))
    {
        return false;
    }
    target = static_cast<float>(number);
    return true;
}

// Copies an optional member into `target`. The type of `target` picks the ReadValue overload, and
// since those take non-const references, an int can't slip into the float version or the other way
// round. A missing member leaves `target` as it was.
template <class T>
void ReadIf(const Json& object, const char* name, T& target)
{
    if (const Json* value = FindMember(object, name))
    {
        // Reads into a local first, so a value of the wrong kind throws with `target` unchanged.
        T read{};
        if (!ReadValue(*value, read))
        {
            throw JsonException(std::string("Device profile member '") + name + "' has the wrong kind.", name);
        }
        target = std::move(read);
    }
}
}  // namespace

void SystemInfo::ApplyProfile(const Json& profile)
{
    if (!profile.is_object())
    {
        throw JsonException("A device profile is a JSON object.");
    }
    ReadIf(profile, "deviceModel", deviceModel);
    ReadIf(profile, "deviceName", deviceName);
    ReadIf(profile, "deviceUniqueIdentifier", deviceUniqueIdentifier);
    ReadIf(profile, "operatingSystem", operatingSystem);
    ReadIf(profile, "graphicsDeviceName", graphicsDeviceName);
    ReadIf(profile, "graphicsDeviceVendor", graphicsDeviceVendor);
    ReadIf(profile, "graphicsDeviceType", graphicsDeviceType);
    ReadIf(profile, "graphicsDeviceVersion", graphicsDeviceVersion);
    ReadIf(profile, "graphicsMemorySize", graphicsMemorySize);
    ReadIf(profile, "graphicsShaderLevel", graphicsShaderLevel);
    ReadIf(profile, "supportedRenderTargetCount", supportedRenderTargetCount);
    ReadIf(profile, "supportsDepthTextures", supportsDepthTextures);
    ReadIf(profile, "supportsRFloatTextures", supportsRFloatTextures);
    ReadIf(profile, "supportsFloatTextures", supportsFloatTextures);
    ReadIf(profile, "supportsShadows", supportsShadows);
    ReadIf(profile, "supportsRawShadowDepthSampling", supportsRawShadowDepthSampling);
    ReadIf(profile, "usesReversedZBuffer", usesReversedZBuffer);
    ReadIf(profile, "supports32bitsIndexBuffer", supports32bitsIndexBuffer);
    ReadIf(profile, "systemMemorySize", systemMemorySize);
    ReadIf(profile, "batteryLevel", batteryLevel);
    if (const Json* screen = FindMember(profile, "screen"))
    {
        if (!screen->is_object())
        {
            throw JsonException("Device profile member 'screen' is an object.", "screen");
        }
        // Works on a copy of the current display. Members the profile omits keep their present
        // values, and the checks below judge the merged result: on the default 1920 x 1080, a
        // profile that gives just "orientation": "Portrait" is refused because 1920 > 1080.
        DisplayInfo info = Screen::display();
        ReadIf(*screen, "width", info.width);
        ReadIf(*screen, "height", info.height);
        ReadIf(*screen, "xdpi", info.xdpi);
        ReadIf(*screen, "ydpi", info.ydpi);
        ReadIf(*screen, "density", info.density);
        ReadIf(*screen, "refreshRate", info.refreshRate);
        if (const Json* o = FindMember(*screen, "orientation"))
        {
            if (!o->is_string())
            {
                throw JsonException("Device profile member 'orientation' has the wrong kind.",
                                    "screen.orientation");
            }
            info.orientation = ParseOrientation(o->get<std::string>());
        }
        if (const Json* area = FindMember(*screen, "safeArea"))
        {
            // The count is checked before the loop indexes the four elements.
            if (!area->is_array() || area->size() != 4)
            {
                throw JsonException("Device profile member 'safeArea' is [x, y, width, height].", "screen.safeArea");
            }
            float sides[4];
            for (std::size_t i = 0; i < 4; ++i)
            {
                if (!ReadValue((*area)[i], sides[i]))
                {
                    throw JsonException("Device profile member 'safeArea' is [x, y, width, height].",
                                        "screen.safeArea");
                }
            }
            info.safeArea = Rect(sides[0], sides[1], sides[2], sides[3]);
        }
        // No wider or taller than the largest texture the renderer draws (the screen is one).
        if (info.width <= 0 || info.height <= 0 || info.width > 16384 || info.height > 16384)
        {
            throw JsonException("Device profile screen size is out of range.", "screen");
        }
        // The size is the picture's in the profile's orientation: a portrait screen wider than tall
        // (or a landscape one taller than wide) would turn into the wrong shape at the first turn.
        if ((IsPortrait(info.orientation) && info.width > info.height) ||
            (IsLandscape(info.orientation) && info.height > info.width))
        {
            throw JsonException(std::string("Device profile screen orientation ") +
                                    (IsPortrait(info.orientation) ? "portrait" : "landscape") +
                                    " does not fit its size " + std::to_string(info.width) + " x " +
                                    std::to_string(info.height) +
                                    " (portrait is taller than wide, landscape wider than tall).",
                                "screen.orientation");
        }
        // The safe area is a part of the picture (origin at its lower left); one that reaches past an
        // edge would give the UI margins below zero. An empty one is the whole screen.
        const Rect& safe = info.safeArea;
        // Touching an edge is allowed: x 100 with width 1820 ends exactly at 1920. An area carried
        // over from the current display is checked against the new size too, so a profile that
        // shrinks the screen may have to bring its own safeArea.
        if (safe.x < 0.0f || safe.y < 0.0f || safe.width < 0.0f || safe.height < 0.0f ||
            safe.x + safe.width > static_cast<float>(info.width) ||
            safe.y + safe.height > static_cast<float>(info.height))
        {
            throw JsonException("Device profile screen safe area does not lie on the " +
                                    std::to_string(info.width) + " x " + std::to_string(info.height) +
                                    " screen.",
                                "screen.safeArea");
        }
        // A density of 0 would scale every UI element to nothing (a blank screen); a dpi of 0 is a
        // display that reports none.
        if (!std::isfinite(info.density) || info.density <= 0.0f)
        {
            throw JsonException("Device profile screen density must be a number above 0.", "screen.density");
        }
        if (!std::isfinite(info.xdpi) || !std::isfinite(info.ydpi) || info.xdpi < 0.0f || info.ydpi < 0.0f)
        {
            throw JsonException("Device profile screen dpi must be a number of 0 or more.", "screen");
        }
        // Last step, after each check has passed: if one throws, Screen keeps its old display and
        // its listeners hear nothing.
        Screen::SetDisplay(info);
    }
}

// Catches nothing itself, so errors from reading, parsing or applying reach the caller.
void SystemInfo::LoadProfile(const std::filesystem::path& file)
{
    ApplyProfile(ParseJson(File::ReadAllText(file)));
}

}  // namespace Engine

namespace Engine
{
namespace
{
// The comma expression runs Reset for its effect and yields true; the constant exists to make that
// call during static initialisation. It has to stay below the SystemInfo definitions: statics of
// one file are initialised in the order they are defined, and Reset assigns to the strings above.
const bool g_systemInfoDefaults = (SystemInfo::Reset(), true);
}
}  // namespace Engine
