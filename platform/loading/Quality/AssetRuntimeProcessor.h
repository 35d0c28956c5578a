#pragma once

// Downscales the decoration and sticker textures of the loaded product once the quality tier is
// known: the processor collects every asset announced for post-processing from its creation on and,
// at a tier with a divisor, divides each side of those textures by it (never below 1 pixel).

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "platform/loading/Quality/QualityManager.h"

namespace Engine
{
class Texture2D;
}

namespace VEXO::ModelSDK
{
class Asset;
}

namespace ZORVPlatform::Rendering
{

class AssetRuntimeProcessor
{
public:
    // Subscribes to the asset registry (AssetProcessorRegistry::OnRegister).
    AssetRuntimeProcessor();
    ~AssetRuntimeProcessor();
    AssetRuntimeProcessor(const AssetRuntimeProcessor&) = delete;
    AssetRuntimeProcessor& operator=(const AssetRuntimeProcessor&) = delete;

    // The assets collected so far, in registration order.
    std::vector<std::shared_ptr<VEXO::ModelSDK::Asset>> allAssets;

    void RegisterAsset(const std::shared_ptr<VEXO::ModelSDK::Asset>& asset);
    // Sticker sheets and compound decorations are downscaled by their type's divisor for the tier;
    // decoration assets that show a sticker of a sheet keep showing that sticker. Nothing at a
    // tier without divisors (High, Ultra). Each asset is downscaled once: a later call processes
    // only the assets registered since the last call at a tier with divisors, each of them once
    // however often it was registered meanwhile.
    void ProcessAssets(SrpGraphicsTier tier);
    // Unsubscribes and forgets the collected assets.
    void Dispose();

    // Replaces every texture of the array by a copy with each side divided by `downscaleFraction`
    // (at least 1 pixel), then releases the old one; a texture the array holds twice is scaled
    // once, and each of its entries gets that copy.
    static void ProcessTexture2DArray(std::vector<std::shared_ptr<Engine::Texture2D>>& textures,
                                      int downscaleFraction);
    // A new newWidth x newHeight texture of the picture (also of a texture that is not readable:
    // it is drawn through a temporary render target), with the old texture's name.
    static std::shared_ptr<Engine::Texture2D> ScaleReadonlyTexture2D(const Engine::Texture2D& texture, int newWidth,
                                                                     int newHeight, bool useBilinearFiltering);

private:
    Engine::EventHandle _registration{};
    bool _subscribed = false;
    // How many of allAssets (from the front) have been processed.
    std::size_t _processedCount = 0;
};

}  // namespace ZORVPlatform::Rendering
