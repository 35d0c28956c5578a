#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "engine/scene/graphics/Texture2D.h"

namespace ZORVPlatform::Utils
{

/// Pictures as PNG or TGA files. Paths are kept inside the application's data folders: a relative
/// path is taken below the persistent-data folder, an absolute one must lie inside the
/// application's root folder, and its file name may not be empty, "." or ".."
/// (`Engine::UnsafePathException` otherwise).
struct TextureExtensions
{
    /// The checked path a save writes to.
    static std::filesystem::path ResolveOutputPath(const std::string& filePath);
    /// A new texture of the target's size (32-bit colour with alpha, no mip levels) holding the
    /// whole target; the target is made active for the read and the previous active one restored.
    static std::shared_ptr<Engine::Texture2D> ToTexture2D(Engine::RenderTexture& renderTexture);
    /// Reads the target back (`ToTexture2D`) and saves it as the texture form does; the temporary
    /// texture is destroyed at once.
    static void SaveAsPNG(Engine::RenderTexture& renderTexture, const std::string& filePath);
    /// Encodes PNG; creates the folder, replaces an existing file, logs "Saved RenderTexture to: ".
    static void SaveAsPNG(const Engine::Texture2D& texture2D, const std::string& filePath);
    /// Uncompressed 24-bit TGA, rows bottom to top, blue-green-red; channels clamped to 0–255.
    static std::vector<std::uint8_t> GetTGABytes(const Engine::Texture2D& texture);
    static void SaveAsTGA(const Engine::Texture2D& texture, const std::string& filePath);
    /// A new readable texture with the whole picture of `texture`: drawn into a temporary render
    /// target of its size (default format, linear colour), read back, and the full-picture sprite
    /// rectangle copied out; the temporary target is released.
    static std::shared_ptr<Engine::Texture2D> CropTexture(const Engine::Texture2D& texture);
    /// One channel (nominally 0–1) as a TGA byte.
    static std::uint8_t ChannelByte(float value);
};

/// The screen's physical size from its pixel size and density.
struct DeviceSizeUtil
{
    static constexpr float CM_PER_INCH = 2.54f;
    static constexpr float FORCED_EDITOR_DPI = 401.0f;

    /// The display density, asked once; an invalid one is replaced by 401 with a warning.
    static float GetDpi();
    static Engine::Vector2 GetDeviceSizeCm();
    static float CmToPluvoUnits(float cm, float dpi) { return cm * dpi / CM_PER_INCH; }
    static bool IsEditorSimulator() { return false; }

    /// The display density source (the device utilities) and the base screen size (the quality
    /// manager's; the screen's until installed).
    static inline std::function<float()> DpiSource;
    static inline std::function<Engine::Vector2()> BaseScreenSizeProvider;
    /// Forgets the cached density (tests, a changed display).
    static void ResetCache();

    static inline Engine::Vector2 deviceSizeCentimeters{0, 0};
};

}  // namespace ZORVPlatform::Utils
