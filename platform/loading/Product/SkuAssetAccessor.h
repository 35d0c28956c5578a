#pragma once

// The handle of one loaded product that the experiences keep for a launch: the product record and
// everything of the product that the recipe itself does not hold (sub-build loaders, loose bricks,
// catalogue data and box image, covers, choice-moment images, video covers, theme textures and
// enrichment assets). Every download goes through the request layer; images that later screens
// show are saved to the data disk cache ahead of use.

#include "engine/scene/GameObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/Task.h"
#include "engine/math/Vector4.h"
#include "modelsdk/Assets/Entity.h"
#include "modelsdk/Assets/TextureAsset.h"
#include "modelsdk/Model/BrickInfo.h"
#include "platform/loading/Config/ConfigurationLoading.h"
#include "platform/loading/DataModels/Timeline/TimelineContext.h"
#include "platform/loading/Product/ProductInfo.h"
#include "platform/loading/Product/SkuAssetRequests.h"

namespace ZORVPlatform
{

// The product catalogue's records; only BoxImageUrl is read, the rest is kept as data.
struct ProductAgeSuitability
{
    std::optional<std::string> Description;
    std::optional<int> From;
    std::optional<int> To;
};
ZORV_JSON_FIELDS(ProductAgeSuitability, Description, From, To)

struct BackendPdfImages
{
    BackendPdfImages() = default;
    // A copy of both members of `other` (nothing when it is none).
    explicit BackendPdfImages(const BackendPdfImages* other)
    {
        if (other)
            *this = *other;
    }
    std::optional<int> PageCount;
    std::optional<std::string> BundleLinkPattern;
};
ZORV_JSON_FIELDS(BackendPdfImages, PageCount, BundleLinkPattern)

struct BackendProductBI
{
    std::optional<std::string> Id;
    std::optional<std::string> FileUrl;
    std::optional<std::string> CoverUrl;
    std::optional<std::string> Title;
    std::optional<std::string> Type;
    std::optional<int> SequenceNo;
    std::optional<int> SequenceCount;
    std::optional<BackendPdfImages> BundleResponse;
};
ZORV_JSON_FIELDS(BackendProductBI, Id, FileUrl, CoverUrl, Title, Type, SequenceNo, SequenceCount, BundleResponse)

struct CompanionApp
{
    std::optional<std::string> IconImageUrl;
    std::optional<std::string> BackgroundImageUrl;
    std::optional<std::string> ShortDescription;
    std::optional<std::string> LinkPlaystore;
    std::optional<std::string> LinkApplestore;
    std::optional<std::string> Description;
    std::optional<std::string> Name;
};
ZORV_JSON_FIELDS(CompanionApp, IconImageUrl, BackgroundImageUrl, ShortDescription, LinkPlaystore, LinkApplestore,
                 Description, Name)

struct CobuildSubModel
{
    std::optional<std::string> Id;
    std::optional<int> MaxBuilders;
    std::optional<std::string> Revision;
};
ZORV_JSON_FIELDS(CobuildSubModel, Id, MaxBuilders, Revision)

struct BackendProductData
{
    std::optional<std::string> Id;
    std::optional<std::string> Title;
    std::optional<int> BrickCount;
    std::optional<std::string> Description;
    std::optional<bool> LocalInjected;
    std::optional<bool> IsSpecialProduct;
    std::optional<std::string> BoxImageUrl;
    std::optional<std::string> ModelImageUrl;
    std::optional<std::string> PrimaryImageGrownupsUrl;
    std::optional<std::vector<std::string>> Images;
    std::optional<bool> HasPdf;
    std::optional<bool> HasZorv;
    std::optional<bool> HasCobuild;
    std::optional<bool> HasMissions;
    std::optional<std::vector<CobuildSubModel>> CobuildSubModels;
    std::optional<bool> IsRetired;
    std::optional<bool> IsNew;
    std::optional<bool> IsComingSoon;
    std::optional<std::string> Language = std::string("en-us");
    std::optional<std::string> ThemeId;
    std::optional<std::string> LaunchDate;
    std::optional<bool> IsHistoricalProduct;
    std::optional<bool> Has3DProductModel;
    std::optional<ProductAgeSuitability> Suitability;
    std::optional<int> InstructionsVersion;
    std::optional<std::vector<BackendProductBI>> InstructionFiles;
    std::optional<std::vector<CompanionApp>> Applications;
};
ZORV_JSON_FIELDS(BackendProductData, Id, Title, BrickCount, Description, LocalInjected, IsSpecialProduct, BoxImageUrl,
                 ModelImageUrl, PrimaryImageGrownupsUrl, Images, HasPdf, HasZorv, HasCobuild, HasMissions,
                 CobuildSubModels, IsRetired, IsNew, IsComingSoon, Language, ThemeId, LaunchDate, IsHistoricalProduct,
                 Has3DProductModel, Suitability, InstructionsVersion, InstructionFiles, Applications)

// The product-details answer; declared for it, read by nothing.
struct BackendProductDetailsBIData
{
    std::optional<int> InstructionsVersion;
    std::optional<std::vector<BackendProductBI>> InstructionFiles;
};
ZORV_JSON_FIELDS(BackendProductDetailsBIData, InstructionsVersion, InstructionFiles)

struct BackendProductDetailsData
{
    std::optional<BackendProductDetailsBIData> BuildingInstructions;
    std::optional<std::vector<CompanionApp>> Applications;
};
ZORV_JSON_FIELDS(BackendProductDetailsData, BuildingInstructions, Applications)

// The loader of one sub-model's sub-builds and timeline. It belongs to the timeline builder, which
// lives above product loading: the composition root installs the factory that makes it.
// What a sub-build loader yields: one loaded sub-build, read by the timeline builder.
class IAssetAccessor
{
public:
    virtual ~IAssetAccessor() = default;
};

class ISubBuildLoader
{
public:
    virtual ~ISubBuildLoader() = default;
    // Loads the sub-build of that name with the given visibility ranges ("modularPath": the root
    // sub-build of the first instruction with its own ranges). A loader that loads nothing fails
    // with std::logic_error.
    virtual Engine::Task<std::shared_ptr<IAssetAccessor>> LoadSubBuild(
        std::string subBuildName, std::vector<VEXO::QUIBLib::VisibilityRange*> visibilityRanges,
        Engine::CancellationToken cancellationToken, Engine::IProgress<float>* progress);
    // Loads this sub-build (an instruction's root sub-build, for example) with the given ranges.
    // A loader that loads nothing fails with std::logic_error.
    virtual Engine::Task<std::shared_ptr<IAssetAccessor>> LoadSubBuildAccessor(
        VEXO::QUIBLib::SubBuild* subBuild, std::vector<VEXO::QUIBLib::VisibilityRange*> visibilityRanges,
        Engine::CancellationToken cancellationToken, Engine::IProgress<float>* progress);
};

// What a timeline context is built from: the loaded sub-builds of one sub-model (or of one of its
// building instructions) and the data around them.
struct TimelineContextRequest
{
    std::vector<std::shared_ptr<IAssetAccessor>> SubBuildAccessors;
    std::shared_ptr<ElementsData> AdditionalBrickData;
    std::shared_ptr<MiscDataBuildingInstruction> MiscData;
    VEXO::QUIBLib::BuildingExperience* BuildingExperience = nullptr;
    Engine::Vector4 CameraPadding{};
    Enrichment::EnrichmentDataModel* EnrichmentData = nullptr;
    std::vector<VEXO::ModelSDK::Model::BrickInfo> LooseBricks;
    bool IsFourPlus = false;
};

// Builds timeline contexts; the timeline builder (above product loading) is installed by the
// composition root.
class TimelineContextFactory
{
public:
    using Factory = std::function<std::shared_ptr<DataModels::ITimelineContext>(const TimelineContextRequest&)>;
    // An empty factory removes the installed one.
    static void SetFactory(Factory factory);
    // The context, or none when the builder gives none; std::logic_error without a factory.
    static std::shared_ptr<DataModels::ITimelineContext> Create(const TimelineContextRequest& request);
};

struct SubBuildLoaderArgs
{
    std::shared_ptr<SubModelInfo> SubModel;
    std::string SkuId;
    bool EnableConflictingElements = false;
    // Set: decides whether bags are disabled, ahead of the enrichment's own flag.
    std::optional<bool> DisableBags;
    std::shared_ptr<ZORVPlatform::GlobalDataAccessor> GlobalDataAccessor;
    Engine::CancellationToken CancellationToken;
};

class SkuAssetAccessor
{
public:
    using SubBuildLoaderFactory = std::function<std::shared_ptr<ISubBuildLoader>(SubBuildLoaderArgs)>;
    using EnrichmentAssetPairs = std::vector<std::pair<std::string, std::shared_ptr<VEXO::ModelSDK::Asset>>>;
    using EntityList = std::vector<std::shared_ptr<VEXO::ModelSDK::Entity>>;

    // `requests` makes the media requests; none: the requests of the global data's asset provider
    // (MakeSkuAssetRequests).
    SkuAssetAccessor(std::shared_ptr<ZORVPlatform::SkuInfo> skuInfo, std::shared_ptr<GlobalDataAccessor> globalDataAccessor,
                     bool enableConflictingElements, std::optional<bool> disableBags,
                     std::shared_ptr<ISkuAssetRequests> requests = nullptr);

    const std::shared_ptr<ZORVPlatform::SkuInfo>& SkuInfo() const { return _skuInfo; }
    ZORVPlatform::DependencyGraph* DependencyGraph() const;
    const std::shared_ptr<VEXO::ModelSDK::AssetProvider>& AssetProvider() const { return _assetProvider; }
    const std::shared_ptr<GlobalDataAccessor>& GlobalData() const { return _globalDataAccessor; }
    bool EnableConflictingElements() const { return _enableConflictingElements; }
    const std::optional<bool>& DisabledBags() const { return _disableBags; }
    void SetDisabledBags(bool disableBags) { _disableBags = disableBags; }

    // Process-wide; installed by the composition root (the timeline builder's loader).
    static void SetSubBuildLoaderFactory(SubBuildLoaderFactory factory);
    // A loader made by the installed factory; std::logic_error without one.
    static std::shared_ptr<ISubBuildLoader> CreateSubBuildLoader(SubBuildLoaderArgs args);
    // A new loader for the sub-model; nothing is loaded yet. std::logic_error without a factory.
    std::shared_ptr<ISubBuildLoader> GetSubBuildLoader(const std::shared_ptr<SubModelInfo>& subModel,
                                                       Engine::CancellationToken ct = {});
    // The loader of the sub-model with exactly this VXID; none (with a warning) for a VXID the
    // product does not have: it never falls back to another sub-model.
    std::shared_ptr<ISubBuildLoader> GetSubBuildLoader(Engine::CancellationToken ct, const std::string& subModelVxId);

    // The bricks of the sub-model's loose bag in order, sticker bricks left out, each with its
    // loaded draft. Fails with the request layer's error when a draft fails; a product disposed
    // while the drafts load (the sub-model's instruction model released) stops them and ends the
    // load cancelled.
    Engine::Task<std::vector<VEXO::ModelSDK::Model::BrickInfo>> GetLooseBricks(std::shared_ptr<SubModelInfo> subModel,
                                                                              Engine::CancellationToken ct = {});

    // None when it cannot be loaded or read (a warning in the engine log unless cancelled).
    Engine::Task<std::optional<BackendProductData>> GetProductData(Engine::CancellationToken ct = {});
    // Fails ("Failed to get product data for box image for sku: N") without product data or box
    // image address; none when the image cannot be loaded. A picture of sides that are multiples
    // of 4 and an aspect ratio under 10 is remade without mip maps and compressed.
    Engine::Task<std::shared_ptr<VEXO::ModelSDK::Assets::TextureAsset>> GetBoxImage(Engine::CancellationToken ct,
                                                                                   std::int32_t width);

    // Optional, saved to disk and released from memory again.
    Engine::Task<void> SaveSubModelCovers(std::vector<std::shared_ptr<SubModelInfo>> subModels,
                                          Engine::CancellationToken ct = {},
                                          Engine::IProgress<float>* progress = nullptr);
    Engine::Task<void> SaveAllSubModelCovers(Engine::CancellationToken ct = {},
                                             Engine::IProgress<float>* progress = nullptr);
    // The covers of the sub-model's paths, in path order; those neither in memory nor in the disk
    // cache are downloaded (optional, saved to disk) and stay in memory.
    Engine::Task<EntityList> SavePathCovers(std::shared_ptr<SubModelInfo> subModel, Engine::CancellationToken ct = {},
                                            Engine::IProgress<float>* progress = nullptr);
    // The same for (sub-model name, its paths) entries, in the given order, as one batch.
    Engine::Task<EntityList> SavePathCovers(std::vector<std::pair<std::string, std::vector<BIPath>>> paths,
                                            Engine::CancellationToken ct = {},
                                            Engine::IProgress<float>* progress = nullptr);
    // The first choice moment of every sub-model: its background and every choice's image.
    Engine::Task<EntityList> DownloadChoiceMomentAssets(Engine::CancellationToken ct = {},
                                                        Engine::IProgress<float>* progress = nullptr);
    // Story-path video covers, model video covers, then theme textures (released again).
    Engine::Task<void> SaveAdditionalTextures(Engine::CancellationToken ct = {},
                                              Engine::IProgress<float>* progress = nullptr);
    // The theme background image and the ambient music of every sub-model's enrichment; required.
    Engine::Task<EnrichmentAssetPairs> LoadEnrichmentAssets(Engine::CancellationToken ct = {},
                                                            Engine::IProgress<float>* progress = nullptr);

    // One story draft per story path of every sub-model's enrichment, loaded one after another, then
    // the theme images of each. The drafts are required (a failed one fails the operation); the
    // assets inside a draft are optional. Afterwards the story items of the enrichments hold the
    // addresses actually requested and their styled themes. The progress receiver is not used.
    Engine::Task<void> LoadStoryData(Engine::CancellationToken ct = {}, Engine::IProgress<float>* progress = nullptr);

    static bool IsPowerOfTwoTexture(int width, int height);

private:
    std::vector<std::shared_ptr<VEXO::ModelSDK::Asset>> CreateTextureAssetCovers(const std::string& subModelName,
                                                                                const std::vector<BIPath>& paths);
    Engine::Task<EntityList> DownloadPathCovers(std::vector<std::shared_ptr<VEXO::ModelSDK::Asset>> covers,
                                                Engine::CancellationToken ct, Engine::IProgress<float>* progress);
    std::shared_ptr<VEXO::ModelSDK::Asset> CreateChoiceTextureAsset(const std::string& url);
    Engine::Task<void> DownloadPathVideoCovers(Engine::CancellationToken ct, Engine::IProgress<float>* progress);
    Engine::Task<void> DownloadEoahVideoCovers(Engine::CancellationToken ct, Engine::IProgress<float>* progress);
    Engine::Task<void> DownloadFranchiseTextures(Engine::CancellationToken ct, Engine::IProgress<float>* progress);
    Engine::Task<EnrichmentAssetPairs> DownloadEnrichmentAssets(const Enrichment::EnrichmentConfiguration& configuration,
                                                                Engine::CancellationToken ct,
                                                                Engine::IProgress<float>* progress);
    static std::shared_ptr<Engine::Texture2D> RecreateTextureWithoutMitmaps(const Engine::Texture2D& texture);

    std::shared_ptr<ZORVPlatform::SkuInfo> _skuInfo;
    std::shared_ptr<VEXO::ModelSDK::AssetProvider> _assetProvider;
    std::shared_ptr<GlobalDataAccessor> _globalDataAccessor;
    std::shared_ptr<ISkuAssetRequests> _requests;
    bool _enableConflictingElements = false;
    std::optional<bool> _disableBags;
};

}  // namespace ZORVPlatform
