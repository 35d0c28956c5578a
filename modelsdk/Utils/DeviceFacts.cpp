/*
 * Reads hardware and screen values from the engine, turns them into densities, physical sizes and
 * a low-tier verdict, and reads typed values out of an XML preferences document. The numeric and
 * vector getters go through the string getter, so a missing path reaches them as empty text. The
 * serializer's non-template half writes the key-value store to disk and drops entries that could
 * not be read back. At start the application component uses the preferences reader to find its
 * version text, and it also offers a memory budget and a blocking connectivity probe.
 */
#include "modelsdk/Utils/DeviceFacts.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/io/Application.h"
#include "engine/scene/Resources.h"
#include "engine/scene/device/Screen.h"
#include "engine/web/WebRequest.h"
#include "modelsdk/Utils/UtilsRoutines.h"

namespace VEXO::Base
{

float DeviceUtils::MemorySize()
{
    return std::clamp(static_cast<float>(Engine::SystemInfo::systemMemorySize), 512.0f, 131072.0f);
}

std::string DeviceUtils::DeviceModel()
{
    return Engine::SystemInfo::deviceModel;
}

std::string DeviceUtils::DeviceName()
{
    return Engine::SystemInfo::deviceName;
}

float DeviceUtils::GetEditorDpi(float screenWidthInCm, float resolutionWidth)
{
    // Pixels per cm times cm per inch: 1920 pixels over 50.8 cm give 96.
    return resolutionWidth / screenWidthInCm * INCH_TO_CM;
}

float DeviceUtils::GetEditorDpi(float screenDiagonalInInches, Engine::Vector2 screenResolution)
{
    // Pixel diagonal by Pythagoras over the diagonal in inches: 1200 x 1600 is 2000 pixels, so a
    // 10 inch screen gives 200.
    return std::sqrt(screenResolution.x * screenResolution.x + screenResolution.y * screenResolution.y) /
           screenDiagonalInInches;
}

Engine::Vector2 DeviceUtils::GetScreenSizeInCm(float dpi)
{
    return Engine::Vector2(static_cast<float>(Engine::Screen::width()) / dpi * INCH_TO_CM,
                           static_cast<float>(Engine::Screen::height()) / dpi * INCH_TO_CM);
}

Engine::Vector2 DeviceUtils::GetScreenSizeInInches(float dpi)
{
    return Engine::Vector2(static_cast<float>(Engine::Screen::width()) / dpi,
                           static_cast<float>(Engine::Screen::height()) / dpi);
}

float DeviceUtils::GetPixelsPerMillimeters(float dpi)
{
    // An inch is 25.4 mm, so 254 dpi gives 10 pixels per millimetre.
    return dpi / (INCH_TO_CM * 10.0f);
}

float DeviceUtils::GetAspectRatio()
{
    return static_cast<float>(Engine::Screen::width()) / static_cast<float>(Engine::Screen::height());
}

float DeviceUtils::ScreenPixelsPerCm()
{
    const float dpi = Engine::Screen::dpi();
    // Without this branch a screen reporting 0 would yield 0 pixels per cm.
    if (dpi == 0.0f)
        return 62.992126f;
    return dpi / INCH_TO_CM;
}

float DeviceUtils::GetDpi()
{
    return (Engine::Screen::xdpi() + Engine::Screen::ydpi()) * 0.5f;
}

bool DeviceUtils::Supports32BitFloatRenderTexture()
{
    return Engine::SystemInfo::supportsRFloatTextures;
}

// One failed test is enough to make the device low tier. The memory test reads the engine's raw
// figure, not the clamped MemorySize(), and includes its bound: 1024 counts as low, 1025 does not.
bool DeviceUtils::IsLowTierDevice()
{
    if (!Engine::SystemInfo::supportsDepthTextures)
        return true;
    if (Engine::SystemInfo::supportedRenderTargetCount < 2)
        return true;
    if (Engine::SystemInfo::graphicsShaderLevel < 30)
        return true;
    if (Engine::SystemInfo::systemMemorySize <= 1024)
        return true;
    return Engine::SystemInfo::graphicsDeviceName.find("Adreno (TM) 506") != std::string::npos;
}

}  // namespace VEXO::Base

namespace VEXO::ModelSDK
{
namespace
{
constexpr const char* kUtils = ModelSDKLogCategories::Utils;

// Gives one part more than there are commas, without trimming: "1,,3" becomes "1", "" and "3", and
// empty text becomes a single empty part. A trailing comma adds an empty last part.
std::vector<std::string> SplitComma(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;)
    {
        const auto comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return parts;
        start = comma + 1;
    }
}
}  // namespace

Preferences::Preferences(const std::string& xml) : preferencesDocument(Engine::XmlDocument::Parse(xml)) {}

// Paths are evaluated from the root element: a comment or processing instruction after it (the
// document's last child then) is not where the preferences are.
std::string Preferences::GetPrefAsString(const std::string& preferencesPath) const
{
    const Engine::XmlNode root = preferencesDocument.DocumentElement();
    if (!root)
        return "";
    const Engine::XmlNode node = root.SelectSingleNode(preferencesPath);
    // A missing node and an empty one both come back as "". GetPrefAsStringArr does its own lookup
    // to tell them apart.
    return node ? node.InnerText() : "";
}

float Preferences::GetPrefAsFloat(const std::string& preferencesPath) const
{
    try
    {
        // Only a FormatException turns into the warning and 0; other exceptions reach the caller.
        return Utils::ParseFloat(GetPrefAsString(preferencesPath));
    }
    catch (const Engine::FormatException&)
    {
        VEXOLogger::LogWarning(kUtils, "Couldn't find pref at " + preferencesPath);
        return 0.0f;
    }
}

std::int32_t Preferences::GetPrefAsInt(const std::string& preferencesPath) const
{
    try
    {
        return Utils::ParseInt(GetPrefAsString(preferencesPath));
    }
    catch (const Engine::FormatException&)
    {
        VEXOLogger::LogWarning(kUtils, "Couldn't find pref at " + preferencesPath);
        return 0;
    }
}

Engine::Vector3 Preferences::GetPrefAsVector3(const std::string& preferencesPath) const
{
    const auto parts = SplitComma(GetPrefAsString(preferencesPath));
    // A missing path splits into one empty part, so it ends here as the zero vector with no
    // warning logged.
    if (parts.size() != 3)
        return Engine::Vector3(0.0f, 0.0f, 0.0f);
    return Engine::Vector3(Utils::ParseFloat(parts[0]), Utils::ParseFloat(parts[1]), Utils::ParseFloat(parts[2]));
}

std::optional<std::vector<std::string>> Preferences::GetPrefAsStringArr(const std::string& preferencesPath) const
{
    const Engine::XmlNode root = preferencesDocument.DocumentElement();
    if (!root)
        return std::nullopt;
    const Engine::XmlNode node = root.SelectSingleNode(preferencesPath);
    if (!node)
        return std::nullopt;
    // A node that exists but is empty gives a list holding one empty string, not nullopt.
    return SplitComma(node.InnerText());
}

void PrefboxSerializer::Flush()
{
    try
    {
        Engine::PlayerPrefs::Save();
    }
    catch (const std::exception& error)
    {
        VEXOLogger::LogWarning(ModelSDKLogCategories::PrefboxSerializer,
                               "The preferences could not be written, kept for the next save: {0}",
                               std::string(error.what()));
    }
}

void PrefboxSerializer::Forget(const std::string& key, const std::exception& error)
{
    // With the key gone, the next Load finds it absent instead of failing on the same text again.
    // Flush is not called here.
    Engine::PlayerPrefs::DeleteKey(key);
    VEXOLogger::LogWarning(ModelSDKLogCategories::PrefboxSerializer, "PrefboxXmlSerializer exception '{0}'",
                           std::string(error.what()));
}

bool VEXOApplication::StandaloneMode = false;

std::int32_t VEXOApplication::MemoryBudgetFor(float systemMemoryMB)
{
    const float clamped = std::clamp(systemMemoryMB, 512.0f, 2048.0f);
    // The closest power of two; the midpoints (768, 1536) round up.
    if (clamped < 768.0f)
        return 512;
    if (clamped < 1536.0f)
        return 1024;
    // Reached from 1536 up: 6000 is first clamped to 2048 and passes both tests, while 1000 stops
    // at 1024.
    return 2048;
}

std::int32_t VEXOApplication::MemorySize()
{
    return MemoryBudgetFor(static_cast<float>(Engine::SystemInfo::systemMemorySize));
}

bool VEXOApplication::HasInternetConnection()
{
    // A steady clock keeps changes to the system time out of the measured wait.
    const auto start = std::chrono::steady_clock::now();
    auto request = Engine::WebRequest::Get(UtilsRoutines::ProbeUrl);
    request->SendBlocking(std::chrono::milliseconds(5000));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // An answer that took 5 s or longer counts as no connection, even if the request succeeded.
    return elapsed < std::chrono::milliseconds(5000) && request->error().empty() &&
           request->result() == Engine::WebRequestResult::Success;
}

void VEXOApplication::ResolveAppVersion(const std::optional<std::string>& prefsResourceText)
{
    // The first source present decides, even when its text is empty: an asset with an empty
    // version does not fall through to the resource or the engine.
    std::string text;
    if (AppPreferences)
        text = AppPreferences->AppVersion;
    else if (prefsResourceText)
        text = Preferences(*prefsResourceText).GetPrefAsString("Version");
    else
        text = Engine::Application::version();
    // Parsing comes before the assignment, so a text that throws leaves the earlier AppVersion in
    // place.
    AppVersion = Version::Parse(text);
}

void VEXOApplication::Start()
{
    std::optional<std::string> prefs;
    // The resource is loaded only without the asset, since ResolveAppVersion would ignore it
    // otherwise. If it is absent too, prefs stays empty and the engine's version is used.
    if (!AppPreferences)
    {
        if (auto resource = Engine::Resources::LoadText(AppName() + "/Prefs"))
            prefs = resource->text;
    }
    ResolveAppVersion(prefs);
}

}  // namespace VEXO::ModelSDK
