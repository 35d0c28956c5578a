#pragma once

#include <memory>
#include <span>
#include <string>

#include "engine/scene/graphics/Texture2D.h"
#include "modelsdk/Assets/Asset.h"

namespace VEXO::ModelSDK::Assets
{

// An image. The download (or the data disk cache's copy) is decoded into a
// texture when the request has finished.
class TextureAsset : public Asset
{
public:
    explicit TextureAsset(AssetArgs args, std::shared_ptr<Engine::Texture2D> texture = nullptr)
        : Asset(std::move(args)), Texture(std::move(texture))
    {
    }

    std::string TypeName() const override { return AssetTypeNames::TextureAsset; }
    void UnloadResources() override;
    void ForceTexture(std::shared_ptr<Engine::Texture2D> texture) { Texture = std::move(texture); }
    // The texture as an uncompressed 24-bit TGA image; empty without a texture.
    std::vector<std::uint8_t> EncodeToTGA() const;

    // Whether a texture of this size may be compressed: non-zero sides that are
    // powers of two (with mipmaps) or multiples of 4 (without).
    static bool QualifiesForCompression(int width, int height, bool hasMipmaps);

    // Decodes PNG or JPEG bytes into a new texture; none when they are not an image.
    static std::shared_ptr<Engine::Texture2D> DecodeImage(std::span<const std::uint8_t> bytes);

    std::shared_ptr<Engine::Texture2D> Texture;
    // Whether the last finished download was compressed (this platform keeps
    // RGBA8 and records the decision).
    bool Compressed = false;

protected:
    void CreateRequest(const std::string& url) override { CreateWebRequest(url); }
    bool OnFinishedSuccessful() override;
    std::vector<std::uint8_t> GetPostData() override;
};

}  // namespace VEXO::ModelSDK::Assets
