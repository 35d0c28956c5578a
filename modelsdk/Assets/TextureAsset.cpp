/*
 * Turns the bytes of a finished image request into a texture, decides whether to compress it, and
 * encodes it again as PNG or TGA. OnFinishedSuccessful decodes through DecodeImage, then names and
 * perhaps compresses the result before it moves into Texture. Because that move comes last, a
 * failed decode leaves the earlier Texture and Compressed as they were.
 */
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
    // Clearing the lowest set bit leaves 0 only for a power of two: 8 & 7 is 0, but 12 & 11 is 8.
    // Zero would pass the bit test, hence v > 0.
    return v > 0 && (v & (v - 1)) == 0;
}

}  // namespace

void TextureAsset::UnloadResources()
{
    // Comes before the early return, so that a running download is stopped even when no texture is
    // held yet.
    StopIfDownloading();
    if (!Texture)
        return;
    Texture.reset();
    EntityStatus = ModelSDK::EntityStatus::Init;
}

std::vector<std::uint8_t> TextureAsset::EncodeToTGA() const
{
    return Texture ? Texture2DExtensions::EncodeToTGA24(*Texture) : std::vector<std::uint8_t>{};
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
        // An exception ends like undecodable bytes: recorded as a wrong asset and returned as
        // false.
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
