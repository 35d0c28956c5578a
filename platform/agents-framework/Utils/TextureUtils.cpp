/*
 * Writes textures as PNG or TGA files, copies pictures through render targets, and works out the
 * screen's physical size. A save first passes its path through ResolveOutputPath, then encodes,
 * creates the parent folder and writes the bytes. Render targets are first read back by
 * ToTexture2D, which CropTexture also uses after drawing its source into a temporary target. The
 * size half divides pixels by a density that is cached for the process until ResetCache clears it.
 */
#include "platform/agents-framework/Utils/TextureUtils.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/Debug.h"
#include "engine/io/Application.h"
#include "engine/io/File.h"
#include "engine/io/IOError.h"
#include "engine/io/Path.h"
#include "engine/scene/device/Screen.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Utils/DeviceFacts.h"
#include "modelsdk/Utils/Texture2DExtensions.h"
#include "platform/loading/Config/ZORVPlatformLogCategories.h"

namespace ZORVPlatform::Utils
{

namespace
{
std::optional<float>& CachedDpi()
{
    // Created on first use and shared by GetDpi and ResetCache. An empty optional means the
    // density has not been asked for yet, which keeps that state apart from a density of zero.
    static std::optional<float> dpi;
    return dpi;
}
}  // namespace

std::filesystem::path TextureExtensions::ResolveOutputPath(const std::string& filePath)
{
    const std::filesystem::path path(filePath);
    const std::string name = path.filename().string();
    // Only the last component is tested here, so "shots/.." is refused for its name "..". The
    // folders before it are left to the relative or absolute branch below.
    if (filePath.empty() || !Engine::Path::IsSafeFileName(name))
    {
        throw Engine::UnsafePathException("Not a file name: '" + filePath + "'");
    }
    if (path.is_relative())
    {
        return Engine::Path::SafeJoinRelative(Engine::Application::persistentDataPath(),
                                              path.generic_string());
    }
    if (!Engine::Path::IsInside(Engine::Application::rootFolder(), path))
    {
        throw Engine::UnsafePathException("Outside the application's data folder: '" + filePath + "'");
    }
    return std::filesystem::path(Engine::Path::GetFullPath(path));
}

void TextureExtensions::SaveAsPNG(const Engine::Texture2D& texture2D, const std::string& filePath)
{
    // Resolved before encoding, so a refused path throws before a folder is created or a byte
    // written.
    const auto target = ResolveOutputPath(filePath);
    const auto bytes = texture2D.EncodeToPNG();
    std::filesystem::create_directories(target.parent_path());
    Engine::File::WriteAllBytes(target, bytes);
    Engine::Debug::Log("Saved RenderTexture to: " + filePath);
}

std::uint8_t TextureExtensions::ChannelByte(float value)
{
    return VEXO::ModelSDK::Texture2DExtensions::TGAChannelByte(value);
}

std::vector<std::uint8_t> TextureExtensions::GetTGABytes(const Engine::Texture2D& texture)
{
    return VEXO::ModelSDK::Texture2DExtensions::EncodeToTGA24(texture);
}

void TextureExtensions::SaveAsTGA(const Engine::Texture2D& texture, const std::string& filePath)
{
    const auto target = ResolveOutputPath(filePath);
    std::filesystem::create_directories(target.parent_path());
    Engine::File::WriteAllBytes(target, GetTGABytes(texture));
}

std::shared_ptr<Engine::Texture2D> TextureExtensions::ToTexture2D(Engine::RenderTexture& renderTexture)
{
    auto texture = std::make_shared<Engine::Texture2D>(renderTexture.width(), renderTexture.height(),
                                                       Engine::TextureFormat::RGBA32, false);
    // The active target is global state. It is remembered here and put back on success and on
    // failure alike, so that later reads elsewhere do not pick up this target.
    Engine::RenderTexture* const previous = Engine::RenderTexture::active();
    Engine::RenderTexture::SetActive(&renderTexture);
    try
    {
        Engine::RenderTexture::ReadPixels(
            Engine::Rect(0, 0, static_cast<float>(renderTexture.width()), static_cast<float>(renderTexture.height())),
            *texture, 0, 0);
    }
    catch (...)
    {
        Engine::RenderTexture::SetActive(previous);
        throw;
    }
    Engine::RenderTexture::SetActive(previous);
    texture->Apply();
    return texture;
}

void TextureExtensions::SaveAsPNG(Engine::RenderTexture& renderTexture, const std::string& filePath)
{
    auto texture = ToTexture2D(renderTexture);
    // Path, encoding and write errors all surface here, after the read-back. The temporary texture
    // is released on both ways out, and the caller still gets the original exception.
    try
    {
        SaveAsPNG(*texture, filePath);
    }
    catch (...)
    {
        texture->ReleaseAsset();
        throw;
    }
    texture->ReleaseAsset();
}

std::shared_ptr<Engine::Texture2D> TextureExtensions::CropTexture(const Engine::Texture2D& texture)
{
    const int width = texture.width();
    const int height = texture.height();
    Engine::RenderTexture target(width, height, Engine::RenderTextureFormat::Default, true);
    target.Create();
    Engine::RenderTexture::Blit(texture, target);
    std::shared_ptr<Engine::Texture2D> readBack;
    try
    {
        // A failed read-back must still release the target, hence the catch that releases and
        // rethrows.
        readBack = ToTexture2D(target);
    }
    catch (...)
    {
        target.Release();
        throw;
    }
    // The pixels are in readBack by now, so the target can go before the copy is made.
    target.Release();

    // The sprite over the whole picture (pivot at the centre) names the rectangle copied out.
    const Engine::Rect rect(0, 0, static_cast<float>(width), static_cast<float>(height));
    // With the rectangle starting at 0,0 and spanning the full size, a 64 by 32 source gives x 0,
    // y 0, w 64, h 32: nothing is trimmed.
    const int x = static_cast<int>(rect.x);
    const int y = static_cast<int>(rect.y);
    const int w = static_cast<int>(rect.width);
    const int h = static_cast<int>(rect.height);
    auto result = std::make_shared<Engine::Texture2D>(w, h, Engine::TextureFormat::RGBA32, false);
    result->SetPixels(readBack->GetPixels(x, y, w, h));
    result->Apply();
    readBack->ReleaseAsset();
    return result;
}

// ---- device size ------------------------------------------------------------------------------

void DeviceSizeUtil::ResetCache()
{
    CachedDpi().reset();
}

float DeviceSizeUtil::GetDpi()
{
    auto& cached = CachedDpi();
    if (cached)
    {
        return *cached;
    }
    // A DpiSource installed after the first call has no effect until ResetCache, because the
    // cached value is returned above.
    cached = DpiSource ? DpiSource() : VEXO::Base::DeviceUtils::GetDpi();
    // Zero, negative, NaN and tiny positive densities such as 0.0000005 fail this test and fall
    // through to the replacement.
    if (*cached > 0.0f && std::fabs(*cached) > 1e-6f)
    {
        return *cached;
    }
    // Caching the replacement too means the warning is logged once per cache lifetime, not on
    // every call.
    cached = FORCED_EDITOR_DPI;
    VEXO::ModelSDK::VEXOLogger::LogWarning(ZORVPlatform::ZORVPlatformLogCategories::Rendering,
                                           "Unable to get valid DPI value! DPI set to {0}",
                                           static_cast<int>(FORCED_EDITOR_DPI));
    return *cached;
}

Engine::Vector2 DeviceSizeUtil::GetDeviceSizeCm()
{
    const Engine::Vector2 screen = BaseScreenSizeProvider
                                       ? BaseScreenSizeProvider()
                                       : Engine::Vector2{static_cast<float>(Engine::Screen::width()),
                                                         static_cast<float>(Engine::Screen::height())};
    const float dpi = GetDpi();
    // GetDpi returns only positive values, so the division cannot hit zero. For example, 2560 by
    // 1600 pixels at 320 dpi are 8 by 5 inches, giving 20.32 by 12.7 cm. The result is also left
    // in the shared field.
    deviceSizeCentimeters = {screen.x / dpi * CM_PER_INCH, screen.y / dpi * CM_PER_INCH};
    return deviceSizeCentimeters;
}

}  // namespace ZORVPlatform::Utils
