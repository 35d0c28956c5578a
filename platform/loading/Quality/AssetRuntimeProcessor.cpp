#include "platform/loading/Quality/AssetRuntimeProcessor.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "engine/core/Debug.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "engine/scene/graphics/Texture2D.h"
#include "modelsdk/Assets/AssetSizeMonitor.h"
#include "modelsdk/Bundles/BundleAssets.h"

namespace ZORVPlatform::Rendering
{

using VEXO::ModelSDK::Asset;
using VEXO::ModelSDK::Assets::AssetProcessorRegistry;
using VEXO::ModelSDK::Assets::CompoundDecorationAsset;
using VEXO::ModelSDK::Assets::DecorationAsset;
using VEXO::ModelSDK::Assets::StickerSheetAsset;

namespace
{

bool IsType(const Asset& asset, const char* typeName)
{
    return asset.TypeName() == typeName;
}

// The sheet's textures are held by the sheet itself: each is rewritten in place with its scaled
// picture, so the sheet and every decoration showing one of its stickers see the smaller texture.
void ScaleInPlace(Engine::Texture2D& texture, int divisor)
{
    const int width = DownscaledSide(texture.width(), divisor);
    const int height = DownscaledSide(texture.height(), divisor);
    if (width == texture.width() && height == texture.height())
    {
        return;
    }
    if (!texture.isReadable())
    {
        Engine::Debug::LogWarning("Sticker texture '" + texture.name + "' is not readable; it keeps its size");
        return;
    }
    const auto scaled = AssetRuntimeProcessor::ScaleReadonlyTexture2D(texture, width, height, true);
    texture.Reinitialize(width, height, texture.format(), false);
    texture.SetPixels(scaled->GetPixels());
    texture.Apply(false);
}

}  // namespace

AssetRuntimeProcessor::AssetRuntimeProcessor()
{
    _registration = AssetProcessorRegistry::OnRegister().Add([this](const std::shared_ptr<Asset>& asset)
                                                              { RegisterAsset(asset); });
    _subscribed = true;
}

AssetRuntimeProcessor::~AssetRuntimeProcessor()
{
    Dispose();
}

void AssetRuntimeProcessor::RegisterAsset(const std::shared_ptr<Asset>& asset)
{
    if (asset)
    {
        allAssets.push_back(asset);
    }
}

void AssetRuntimeProcessor::Dispose()
{
    if (_subscribed)
    {
        AssetProcessorRegistry::OnRegister().Remove(_registration);
        _subscribed = false;
    }
    allAssets.clear();
    _processedCount = 0;
}

void AssetRuntimeProcessor::ProcessAssets(SrpGraphicsTier tier)
{
    const int stickerDivisor = DownscaleFraction(AssetType::StickerSheetAsset, tier);
    const int compoundDivisor = DownscaleFraction(AssetType::CompoundDecorationAsset, tier);
    if (stickerDivisor <= 0 && compoundDivisor <= 0)
    {
        return;
    }
    // Only the assets registered since the last processing: the others are downscaled already.
    const std::size_t first = std::min(_processedCount, allAssets.size());
    _processedCount = allAssets.size();
    // An asset unloaded and loaded again before this call announced itself once per load; its
    // textures are the latest load's and are downscaled once.
    std::unordered_set<const Asset*> handled;
    for (std::size_t i = first; i < _processedCount; ++i)
    {
        const auto& asset = allAssets[i];
        if (!handled.insert(asset.get()).second)
        {
            continue;
        }
        if (IsType(*asset, VEXO::ModelSDK::AssetTypeNames::StickerSheetAsset) && stickerDivisor > 0)
        {
            auto& sheet = static_cast<StickerSheetAsset&>(*asset);
            // The decorations that show one of the sheet's stickers, with the sticker's name.
            std::vector<std::pair<DecorationAsset*, std::string>> users;
            for (const auto& other : allAssets)
            {
                if (!IsType(*other, "VEXO.ModelSDK.Assets.DecorationAsset"))
                {
                    continue;
                }
                auto& decoration = static_cast<DecorationAsset&>(*other);
                const auto& stickers = sheet.StickerDecorations();
                if (decoration.Decoration &&
                    std::find(stickers.begin(), stickers.end(), decoration.Decoration) != stickers.end())
                {
                    users.emplace_back(&decoration, decoration.Decoration->name);
                }
            }
            // A texture the sheet lists twice (the bundle hands out one texture per name) is
            // scaled once.
            std::unordered_set<const Engine::Texture2D*> scaled;
            for (const auto& texture : sheet.StickerDecorations())
            {
                if (texture && scaled.insert(texture.get()).second)
                {
                    ScaleInPlace(*texture, stickerDivisor);
                }
            }
            for (auto& [decoration, name] : users)
            {
                if (auto texture = sheet.GetStickerDeco(name))
                {
                    decoration->Decoration = texture;
                }
            }
        }
        else if (IsType(*asset, VEXO::ModelSDK::AssetTypeNames::CompoundDecorationAsset) && compoundDivisor > 0)
        {
            ProcessTexture2DArray(static_cast<CompoundDecorationAsset&>(*asset).Decorations, compoundDivisor);
        }
    }
}

void AssetRuntimeProcessor::ProcessTexture2DArray(std::vector<std::shared_ptr<Engine::Texture2D>>& textures,
                                                  int downscaleFraction)
{
    if (downscaleFraction <= 0)
    {
        return;
    }
    // A texture the array holds twice (the bundle hands out one texture per name) is scaled and
    // released once; each of its entries gets the one copy. The old textures are kept until the
    // end, so no address is seen again for another texture.
    std::unordered_map<const Engine::Texture2D*,
                       std::pair<std::shared_ptr<Engine::Texture2D>, std::shared_ptr<Engine::Texture2D>>>
        replaced;
    for (auto& texture : textures)
    {
        if (!texture)
        {
            continue;
        }
        if (const auto found = replaced.find(texture.get()); found != replaced.end())
        {
            texture = found->second.second;
            continue;
        }
        auto old = texture;
        texture = ScaleReadonlyTexture2D(*old, DownscaledSide(old->width(), downscaleFraction),
                                         DownscaledSide(old->height(), downscaleFraction), true);
        old->ReleaseAsset();
        replaced.emplace(old.get(), std::make_pair(old, texture));
    }
}

std::shared_ptr<Engine::Texture2D> AssetRuntimeProcessor::ScaleReadonlyTexture2D(const Engine::Texture2D& texture,
                                                                                 int newWidth, int newHeight,
                                                                                 bool useBilinearFiltering)
{
    newWidth = std::max(1, newWidth);
    newHeight = std::max(1, newHeight);
    auto result = std::make_shared<Engine::Texture2D>(newWidth, newHeight, Engine::TextureFormat::ARGB32, false);
    if (!useBilinearFiltering && texture.isReadable())
    {
        // Point filtering: the source pixel under each target pixel's centre.
        std::vector<Engine::Color> pixels(static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight));
        for (int y = 0; y < newHeight; ++y)
        {
            const int sy = std::min(texture.height() - 1, (2 * y + 1) * texture.height() / (2 * newHeight));
            for (int x = 0; x < newWidth; ++x)
            {
                const int sx = std::min(texture.width() - 1, (2 * x + 1) * texture.width() / (2 * newWidth));
                pixels[static_cast<size_t>(y) * static_cast<size_t>(newWidth) + static_cast<size_t>(x)] =
                    texture.GetPixel(sx, sy);
            }
        }
        result->SetPixels(pixels);
    }
    else
    {
        // Drawn through a temporary target, so a texture that is not readable scales too.
        Engine::RenderTexture target(newWidth, newHeight, Engine::RenderTextureFormat::ARGB32, true);
        Engine::RenderTexture::Blit(texture, target);
        Engine::RenderTexture* previous = Engine::RenderTexture::active();
        Engine::RenderTexture::SetActive(&target);
        Engine::RenderTexture::ReadPixels(Engine::Rect(0.0f, 0.0f, static_cast<float>(newWidth), static_cast<float>(newHeight)),
                                          *result, 0, 0);
        Engine::RenderTexture::SetActive(previous);
        target.Release();
    }
    result->Apply(false);
    result->name = texture.name;
    result->Compress(true);
    return result;
}

}  // namespace ZORVPlatform::Rendering
