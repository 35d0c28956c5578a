#pragma once

// The platform's factory of content requests: one operation per kind of platform content. Each
// operation only builds the asset (through the typed provider of that content, with the load method
// the content is read with); the caller marks it further and hands it to the request layer.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/Json.h"
#include "modelsdk/Assets/TextAssets.h"
#include "modelsdk/Providers/AssetProvider.h"
#include "modelsdk/Providers/ZorvEndpoints.h"

namespace ZORVPlatform::Providers
{

using VEXO::ModelSDK::Asset;
using VEXO::ModelSDK::LoadMethod;

// A typed provider gave no asset for the load method an operation asked with (NONE, or a method
// that kind of content is not served by).
class NoAssetForLoadMethodException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class ZorvAssetProvider : public VEXO::ModelSDK::AssetProvider
{
public:
    ZorvAssetProvider(LoadMethod configMethod, LoadMethod recipesMethod, LoadMethod resourcesMethod,
                      VEXO::ModelSDK::WebBackend webEnvironment,
                      std::shared_ptr<VEXO::ModelSDK::ICacheManifest> manifest,
                      std::shared_ptr<VEXO::ZORV::ZorvEndpoints> endpoints, bool useBrickRevisions,
                      std::shared_ptr<ZORVPlatform::Vessk::IZorvVesskService> vesskService, std::string culture,
                      bool saveToDisk);

    // Load method of recipes and most product content.
    LoadMethod RecipesMethod = LoadMethod::NONE;
    // The survey link of the remote configuration (set once it has loaded).
    std::string NpsUrl;
    // Sent with the product-data request.
    std::string Culture;
    std::string Market = "us";
    // Enrichment documents from the application's resources instead of RecipesMethod.
    bool LoadEnrichmentFromResources = false;

    bool IsOnProtectedEnvironment() const
    {
        return BackendEnvironment() == VEXO::ModelSDK::ServiceBackend::PROTECTED;
    }
    // The endpoints as the content-service table; none when they are of another kind.
    std::shared_ptr<VEXO::ZORV::ZorvEndpoints> ZorvEndpoints() const;

    // An address ("http://" or "https://", any case) unchanged; else the path under the product's
    // streaming folder ({streaming}/Skus/<product>) with streaming assets, or the path itself.
    // A path that would leave that folder, or an unsafe product number, gives "" (logged).
    std::string GetFullUrl(const std::string& path, const std::string& productNumber) const;

    // ---- global data --------------------------------------------------------------------------
    std::shared_ptr<Asset> StickerRotationsAsset(LoadMethod overrideMethod = LoadMethod::NONE);
    std::shared_ptr<Asset> SkuPerformanceConfigAsset();
    std::shared_ptr<Asset> ConflictingElementsAsset(LoadMethod overrideMethod = LoadMethod::NONE);
    std::shared_ptr<Asset> MaterialLibraryAsset();
    std::shared_ptr<Asset> NpsCardTextureAsset(const std::string& url);

    // ---- product documents --------------------------------------------------------------------
    std::shared_ptr<Asset> MiscDataAsset(const std::string& productNumber, const std::string& modelId,
                                         const std::string& revision);
    // The save call with the misc-data document as its body (not marked for the disk cache).
    std::shared_ptr<Asset> MiscPostDataAsset(const std::string& productNumber, const std::string& modelId,
                                             const std::string& revision, const Engine::Json& body);
    std::shared_ptr<Asset> SkuRecipeAsset(const std::string& productNumber);
    std::shared_ptr<Asset> SpecificBIRecipeAsset(const std::string& productNumber, const std::string& instructionId,
                                                 const std::string& revision);
    // None when the recipe provider gives none.
    std::shared_ptr<Asset> BatchSpecificBIRecipeAsset(
        const std::string& productNumber, const std::vector<std::pair<std::string, std::string>>& instructions);
    std::shared_ptr<Asset> SubmodelAsset(const std::string& url, const std::string& productNumber);
    std::shared_ptr<Asset> StoryEnrichmentAsset(const std::string& productNumber, const std::string& modelId,
                                                const std::string& revision, const std::string& locale);
    std::shared_ptr<Asset> FullPortfolioEnrichmentAsset(const std::string& url, const std::string& productNumber);
    std::shared_ptr<Asset> StyledThemeAsset(const std::string& url);
    std::shared_ptr<Asset> DependencyGraphAsset(const std::string& url);
    // The product-data document; none unless the provider gives exactly a JSON asset.
    std::shared_ptr<VEXO::ModelSDK::Assets::JsonAsset> GetProductDataAsset(const std::string& productNumber);

    // ---- images and sound ---------------------------------------------------------------------
    std::shared_ptr<Asset> SkuTextureAsset(const std::string& url, const std::string& productNumber);
    std::shared_ptr<Asset> PathTextureAsset(const std::string& url, const std::string& productNumber);
    std::shared_ptr<Asset> BoxImageTextureAsset(const std::string& url, const std::string& productNumber,
                                                std::int32_t width);
    std::shared_ptr<Asset> FranchiseTextureAsset(const std::string& url);
    std::shared_ptr<Asset> PathVideoTextureAsset(const std::string& url, const std::string& productNumber);
    std::shared_ptr<Asset> ChoiceTextureAsset(const std::string& url);
    std::shared_ptr<Asset> AudioAsset(const std::string& url);
    // The image at the story resolution: the screen's size (1600 x 900 while the screen has none).
    std::shared_ptr<Asset> StoryAsset(const std::string& url, const std::string& productNumber, LoadMethod loadMethod);

    // ---- names of the shipped copies ----------------------------------------------------------
    // With streaming assets these read the file named from the product number and the names given
    // (joined with "_"); otherwise the URL given. A name that does not make one safe file name gives
    // the asset an empty path (it fails; logged), so no name reaches outside the product's folder.
    std::shared_ptr<Asset> SubmodelAsset(const std::string& subModelName, const std::string& url,
                                         const std::string& productNumber);
    std::shared_ptr<Asset> TextureSubModelCoverAsset(const std::string& subModelName, const std::string& coverUrl,
                                                     const std::string& productNumber);
    std::shared_ptr<Asset> TextureCoverAsset(const std::string& subModelName, const std::string& pathName,
                                             const std::string& pathCoverUrl, const std::string& productNumber);
    // None for an empty cover URL unless the copy is read from streaming assets.
    std::shared_ptr<Asset> PathVideoTextureCoverAsset(const std::string& subModelName, const std::string& pathName,
                                                      const std::string& coverUrl, const std::string& productNumber);
    std::shared_ptr<Asset> PathVideoTextureAsset(const std::string& subModelName, const std::string& coverUrl,
                                                 const std::string& productNumber);

private:
    std::shared_ptr<VEXO::ZORV::ZorvEndpoints> _zorvEndpoints;

    std::shared_ptr<Asset> Finish(std::shared_ptr<Asset> asset, LoadMethod method) const;
    // The shipped copy's file name from its parts, or "" (logged) when it is not one safe name.
    static std::string CopyName(const std::vector<std::string>& parts, const std::string& suffix);
};

}  // namespace ZORVPlatform::Providers
