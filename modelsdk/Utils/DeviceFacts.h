#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/JsonSerializer.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "engine/xml/Xml.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Utils/Utils.h"

namespace VEXO::Base
{

// Facts about the device: memory, model, screen density and size, render
// capabilities and the low-tier test.
struct DeviceUtils
{
    static constexpr float INCH_TO_CM = 2.54f;

    // System memory in MB, clamped to 512..131072.
    static float MemorySize();
    static std::string DeviceModel();
    static std::string DeviceName();
    static float GetEditorDpi(float screenWidthInCm, float resolutionWidth);
    static float GetEditorDpi(float screenDiagonalInInches, Engine::Vector2 screenResolution);
    static Engine::Vector2 GetScreenSizeInCm(float dpi);
    static Engine::Vector2 GetScreenSizeInInches(float dpi);
    static float GetPixelsPerMillimeters(float dpi);
    static float GetAspectRatio();
    // The screen's DPI / 2.54; 62.992126 (160 / 2.54) when the screen reports 0.
    static float ScreenPixelsPerCm();
    // The display's density: the mean of its horizontal and vertical DPI.
    static float GetDpi();
    static bool Supports32BitFloatRenderTexture();
    static bool IsLowTierDevice();
};

}  // namespace VEXO::Base

namespace VEXO::ModelSDK
{

// Read-only access to a small XML preferences document by XPath. Numbers are
// read in the invariant culture.
class Preferences
{
public:
    // Throws Engine::XmlException for malformed text.
    explicit Preferences(const std::string& xml);

    std::string GetPrefAsString(const std::string& preferencesPath) const;
    float GetPrefAsFloat(const std::string& preferencesPath) const;
    std::int32_t GetPrefAsInt(const std::string& preferencesPath) const;
    // "x,y,z"; another number of parts gives (0, 0, 0).
    Engine::Vector3 GetPrefAsVector3(const std::string& preferencesPath) const;
    std::optional<std::vector<std::string>> GetPrefAsStringArr(const std::string& preferencesPath) const;

    Engine::XmlDocument preferencesDocument;
};

// Stores a record as JSON under a key of the engine's key-value store.
struct PrefboxSerializer
{
    template <typename T>
    static void Save(const std::string& key, const T& obj)
    {
        Engine::PlayerPrefs::SetString(key, Engine::JsonConvert::SerializeObject(obj));
        Flush();
    }

    // None for an absent key; a stored text that no longer fits T is deleted.
    template <typename T>
    static std::optional<T> Load(const std::string& key)
    {
        if (!Engine::PlayerPrefs::HasKey(key))
            return std::nullopt;
        try
        {
            return Engine::JsonConvert::DeserializeObject<T>(Engine::PlayerPrefs::GetString(key));
        }
        catch (const std::exception& error)
        {
            Forget(key, error);
            return std::nullopt;
        }
    }

    template <typename T>
    static bool PopulateObject(const std::string& key, T& obj)
    {
        if (!Engine::PlayerPrefs::HasKey(key))
            return false;
        try
        {
            // Filled on a copy: a stored value that fails half-way through leaves the caller's
            // object as it was, not half-overwritten.
            T populated = obj;
            Engine::JsonConvert::PopulateObject(Engine::PlayerPrefs::GetString(key), populated);
            obj = std::move(populated);
            return true;
        }
        catch (const std::exception& error)
        {
            Forget(key, error);
            return false;
        }
    }

    // Writes the preferences to disk. A write that fails (a full disk, something else at the
    // file's name) is logged as a warning rather than thrown at the caller: the value stays in the
    // store, and the next save or the pause/quit save writes it.
    static void Flush();

private:
    static void Forget(const std::string& key, const std::exception& error);
};

// What the application's preferences data asset holds.
struct VEXOApplicationPreferences
{
    std::string AppVersion;
};

class AssetProvider;

// Application-wide data: app version, asset provider, platform facts and a
// blocking connectivity probe.
class VEXOApplication : public Engine::Component
{
public:
    virtual std::string AppName() const = 0;
    virtual std::shared_ptr<AssetProvider> Provider() const { return provider; }

    std::shared_ptr<const VEXOApplicationPreferences> AppPreferences;
    std::shared_ptr<AssetProvider> provider;
    std::optional<Version> AppVersion;
    static bool StandaloneMode;

    static std::string PlatformTag() { return "android"; }
    // The memory budget in MB: 512, 1024 or 2048.
    static std::int32_t MemorySize();
    static std::int32_t MemoryBudgetFor(float systemMemoryMB);
    // Waits up to 5 s on the calling thread for the probe page.
    static bool HasInternetConnection();

    // Sets AppVersion: the preferences asset, else the "<AppName>/Prefs"
    // text resource, else the engine's application version. Throws
    // FormatException for a text that is not a version.
    void ResolveAppVersion(const std::optional<std::string>& prefsResourceText);

protected:
    void Start() override;
};

// Declares an execution order for a component (nothing reads it).
struct ScriptExecutionOrder
{
    explicit ScriptExecutionOrder(std::int32_t order) : order(order) {}
    std::int32_t order;
};

}  // namespace VEXO::ModelSDK
