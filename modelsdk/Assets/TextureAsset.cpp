#include "modelsdk/Assets/TextureAsset.h"
#include "modelsdk/Utils/Texture2DExtensions.h"

#include <algorithm>
#include <cmath>

namespace VEXO::ModelSDK::Assets
{
namespace
{
bool PowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// A channel value of 0..1 as a byte: times 255, cut to a whole number; values outside the range
// (and NaN) are held at its ends instead of wrapping.
std::uint8_t ChannelByte(float value)
{
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    return static_cast<std::uint8_t>(std::min(255.0f, std::trunc(scaled)));
}
}  // namespace

void TextureAsset::UnloadResources()
{
    StopIfDownloading();
    if (!Texture)
        return;
    Texture.reset();
    EntityStatus = ModelSDK::EntityStatus::Init;
}

std::vector<std::uint8_t> TextureAsset::EncodeToTGA() const
{
    if (!Texture)
        return {};
    // An uncompressed 24-bit true-colour image: the 18-byte header, then blue, green and red of
    // each pixel in the order the texture holds them (bottom row first, left to right).
    const int width = Texture->width();
    const int height = Texture->height();
    std::vector<std::uint8_t> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = static_cast<std::uint8_t>(width & 0xFF);
    bytes[13] = static_cast<std::uint8_t>((width >> 8) & 0xFF);
    bytes[14] = static_cast<std::uint8_t>(height & 0xFF);
    bytes[15] = static_cast<std::uint8_t>((height >> 8) & 0xFF);
    bytes[16] = 24;
    const std::vector<Engine::Color> pixels = Texture->GetPixels();
    bytes.reserve(18 + pixels.size() * 3);
    for (const Engine::Color& c : pixels)
    {
        bytes.push_back(ChannelByte(c.b));
        bytes.push_back(ChannelByte(c.g));
        bytes.push_back(ChannelByte(c.r));
    }
    return bytes;
}

bool TextureAsset::QualifiesForCompression(int width, int height, bool hasMipmaps)
{
    if (width == 0 || height == 0)
        return false;
    if (hasMipmaps)
        return PowerOfTwo(width) && PowerOfTwo(height);
    return width % 4 == 0 && height % 4 == 0;
}

std::shared_ptr<Engine::Texture2D> TextureAsset::DecodeImage(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return nullptr;
    auto texture = std::make_shared<Engine::Texture2D>(1, 1, Engine::TextureFormat::ARGB32, false);
    if (!texture->LoadImage(bytes))
        return nullptr;
    return texture;
}

bool TextureAsset::OnFinishedSuccessful()
{
    std::shared_ptr<Engine::Texture2D> texture;
    try
    {
        if (auto bytes = ReceivedBytes())
            texture = DecodeImage(bytes->Bytes());
    }
    catch (const std::exception&)
    {
        texture = nullptr;
    }
    if (!texture)
    {
        if (Tracking)
            Tracking->RecordWrongAssetError(TypeName(), Args);
        if (ContentChecker)
            ContentChecker->RecordError(ContentErrorType::WrongAsset,
                                        "Can't load required data from TextureAsset with ID " + Args.ID);
        return false;
    }
    texture->name = Args.FullUrl + "_" + Args.ID;
    Compressed = QualifiesForCompression(texture->width(), texture->height(), texture->mipmapCount() > 1) &&
                 Texture2DExtensions::IsFitForCompression(texture->width(), texture->height()) && !Args.IgnoreCompression;
    if (Compressed)
        texture->Compress(true);
    Texture = std::move(texture);
    return true;
}

std::vector<std::uint8_t> TextureAsset::GetPostData()
{
    return Texture ? Texture->EncodeToPNG() : std::vector<std::uint8_t>{};
}

}  // namespace VEXO::ModelSDK::Assets
