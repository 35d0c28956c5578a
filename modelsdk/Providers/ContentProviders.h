#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/Json.h"
#include "modelsdk/Assets/Loaders.h"
#include "modelsdk/Assets/TextAssets.h"
#include "modelsdk/Providers/MediaAssets.h"
#include "modelsdk/Providers/ProviderSupport.h"
#include "modelsdk/Providers/ZorvEndpoints.h"

// The providers of a product's content. Each is built from its options
// record (AssetProvider::GetProvider) and asked for one asset by load method.
// Names and paths from content are checked before they become file paths: a
// name that is not one safe folder or file name gives the loader an empty
// path (and the asset fails) with an error logged.
namespace VEXO::ZORV::Providers
{

using ModelSDK::Asset;
using ModelSDK::AssetArgs;
using ModelSDK::LoadMethod;
using ModelSDK::Providers::BaseProviderOptions;

// ---- options -------------------------------------------------------------

struct SkuRecipeProviderOptions : BaseProviderOptions
{
    std::string SkuName;
    std::shared_ptr<ZorvEndpoints> Endpoints;
};

struct SkuFilteredProviderOptions : SkuRecipeProviderOptions
{
    std::vector<std::pair<std::string, std::string>> SubModelsFilter;
};

struct SpecificSubmodelAssetProviderOptions : BaseProviderOptions
{
    std::string SkuName;
    std::string SubmodelVXID;
    std::string Revision;
    std::shared_ptr<ZorvEndpoints> Endpoints;
};

struct SubmodelAssetProviderOptions : BaseProviderOptions
{
    std::string AbsPath;
    std::string SkuID;
};

struct StoryEnrichmentProviderOptions : BaseProviderOptions
{
    std::string SkuId;
    std::string ModelId;
    std::string Revision;
    std::string Locale;
    std::shared_ptr<ZorvEndpoints> Endpoints;
};

struct FullPortfolioEnrichmentProviderOptions : BaseProviderOptions
{
    std::string Path;
    std::string SkuId;
};

struct StyledThemeProviderOptions : BaseProviderOptions
{
    std::string Path;
};

struct DependencyGraphProviderOptions : BaseProviderOptions
{
    std::string Path;
};

struct MiscDataProviderOptions : BaseProviderOptions
{
    std::string SkuId;
    std::string ModelId;
    std::string Revision;
    std::shared_ptr<ZorvEndpoints> Endpoints;
};

struct BiProductDataProviderOptions : BaseProviderOptions
{
    std::string SkuId;
    std::string Culture = "en-us";
    std::string Market = "us";
    std::shared_ptr<ZorvEndpoints> Endpoints;
};

struct ConflictingElementsProviderOptions : BaseProviderOptions
{
    LoadMethod OverrideMethod = LoadMethod::NONE;
    std::shared_ptr<ZorvEndpoints> Endpoints;
};

struct MaterialLibraryProviderOptions : ConflictingElementsProviderOptions
{
};

struct StickerRotationsProviderOptions : ConflictingElementsProviderOptions
{
};

struct SkuPerformanceConfigProviderOptions : BaseProviderOptions
{
    std::shared_ptr<ZorvEndpoints> Endpoints;
};

struct BoxImageTextureProviderOptions : BaseProviderOptions
{
    std::string Url;
    std::string SkuId;
    std::int32_t Width = 0;
};

struct TexturePathOptions : BaseProviderOptions
{
    std::string AbsPath;
    std::string SkuID;
};

struct SkuTextureProviderOptions : TexturePathOptions
{
};
struct PathTextureAssetProviderOptions : TexturePathOptions
{
};
struct PathVideoTextureAssetProviderOptions : TexturePathOptions
{
};

struct StoryAssetProviderOptions : TexturePathOptions
{
    std::pair<std::int32_t, std::int32_t> StoryAssetImageResolution{1600, 900};
};

struct ChoiceMomentTextureProviderOptions : BaseProviderOptions
{
    std::string AbsPath;
};
struct FranchiseAssetProviderOptions : ChoiceMomentTextureProviderOptions
{
};
struct NpsCardProviderOptions : ChoiceMomentTextureProviderOptions
{
};
struct AudioProviderOptions : ChoiceMomentTextureProviderOptions
{
};

// ---- JSON ----------------------------------------------------------------

class SkuRecipeProvider : public ModelSDK::Assets::JsonLoader
{
public:
    explicit SkuRecipeProvider(std::shared_ptr<SkuRecipeProviderOptions> options)
        : _skuRecipeProviderOptions(std::move(options))
    {
    }
    std::shared_ptr<Asset> LoadFileAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;
    virtual void FillLoadWebAssetArgs(AssetArgs& args);

protected:
    std::shared_ptr<SkuRecipeProviderOptions> _skuRecipeProviderOptions;
};

class SkuFilteredRecipeProvider : public SkuRecipeProvider
{
public:
    explicit SkuFilteredRecipeProvider(std::shared_ptr<SkuFilteredProviderOptions> options)
        : SkuRecipeProvider(options), _skuFilteredRecipeProviderOptions(std::move(options))
    {
    }
    void FillLoadWebAssetArgs(AssetArgs& args) override;

private:
    std::shared_ptr<SkuFilteredProviderOptions> _skuFilteredRecipeProviderOptions;
};

class SpecificSubmodelAssetProvider : public ModelSDK::Assets::JsonLoader
{
public:
    explicit SpecificSubmodelAssetProvider(std::shared_ptr<SpecificSubmodelAssetProviderOptions> options)
        : _specificSubmodelAssetProviderOptions(std::move(options))
    {
    }
    std::shared_ptr<Asset> LoadFileAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;

private:
    std::shared_ptr<SpecificSubmodelAssetProviderOptions> _specificSubmodelAssetProviderOptions;
};

class StoryEnrichmentProvider : public ModelSDK::Assets::JsonLoader
{
public:
    explicit StoryEnrichmentProvider(std::shared_ptr<StoryEnrichmentProviderOptions> options)
        : _storyEnrichmentProviderOptions(std::move(options))
    {
    }
    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;

private:
    std::shared_ptr<StoryEnrichmentProviderOptions> _storyEnrichmentProviderOptions;
};

class FullPortfolioEnrichmentProvider : public ModelSDK::Assets::JsonLoader
{
public:
    explicit FullPortfolioEnrichmentProvider(std::shared_ptr<FullPortfolioEnrichmentProviderOptions> options)
        : _fullPortfolioEnrichmentProviderOptions(std::move(options))
    {
    }
    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;

private:
    std::shared_ptr<FullPortfolioEnrichmentProviderOptions> _fullPortfolioEnrichmentProviderOptions;
};

class StyledThemeProvider : public ModelSDK::Assets::JsonLoader
{
public:
    explicit StyledThemeProvider(std::shared_ptr<StyledThemeProviderOptions> options)
        : _styledThemeProviderOptions(std::move(options))
    {
    }
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;

private:
    std::shared_ptr<StyledThemeProviderOptions> _styledThemeProviderOptions;
};

class DependencyGraphProvider : public ModelSDK::Assets::JsonLoader
{
public:
    explicit DependencyGraphProvider(std::shared_ptr<DependencyGraphProviderOptions> options)
        : _dependencyGraphProviderOptions(std::move(options))
    {
    }
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    // No streaming copy: the loader's streaming load with the arguments as given.
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;

private:
    std::shared_ptr<DependencyGraphProviderOptions> _dependencyGraphProviderOptions;
};

class MiscDataProvider : public ModelSDK::Assets::JsonLoader
{
public:
    static constexpr const char* FOLDER = "MiscData";

    // The wire record of the save and delete calls.
    struct MiscPostData
    {
        std::string productNumber;
        std::string modelId;
        std::string revision;
        std::optional<std::string> body;
    };

    explicit MiscDataProvider(std::shared_ptr<MiscDataProviderOptions> options)
        : _miscDataProviderOptions(std::move(options))
    {
    }
    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;

    // The save call: the misc data (null members left out) travels as a JSON
    // text inside the record.
    std::shared_ptr<Asset> GetPostAsset(const std::string& skuId, const std::string& modelId,
                                        const std::string& revision, const Engine::Json& data,
                                        const std::shared_ptr<ZorvEndpoints>& endpoints);
    std::shared_ptr<Asset> GetDeleteAsset(const std::string& skuId, const std::string& modelId,
                                          const std::string& revision,
                                          const std::shared_ptr<ZorvEndpoints>& endpoints);

private:
    ModelSDK::OrderedStringMap MiscHeaders(const std::shared_ptr<ZorvEndpoints>& endpoints) const;
    std::shared_ptr<MiscDataProviderOptions> _miscDataProviderOptions;
};

class BiProductDataProvider : public ModelSDK::Assets::JsonLoader
{
public:
    static constexpr const char* FOLDER = "ProductData";

    explicit BiProductDataProvider(std::shared_ptr<BiProductDataProviderOptions> options)
        : _biProductDataProviderOptions(std::move(options))
    {
    }
    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override;
    // Optional: a failed product-data load does not fail a group load.
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;

private:
    std::shared_ptr<BiProductDataProviderOptions> _biProductDataProviderOptions;
};

class ConflictingElementsProvider : public ModelSDK::Assets::JsonLoader
{
public:
    explicit ConflictingElementsProvider(std::shared_ptr<ConflictingElementsProviderOptions> options)
        : _conflictingElementsProviderOptions(std::move(options))
    {
    }
    std::shared_ptr<Asset> GetAsset(LoadMethod loadMethod) override;
    std::shared_ptr<Asset> LoadFileAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;

private:
    std::shared_ptr<ConflictingElementsProviderOptions> _conflictingElementsProviderOptions;
};

class MaterialLibraryProvider : public ModelSDK::Assets::JsonLoader
{
public:
    explicit MaterialLibraryProvider(std::shared_ptr<MaterialLibraryProviderOptions> options)
        : _materialLibraryProviderOptions(std::move(options))
    {
    }
    std::shared_ptr<Asset> GetAsset(LoadMethod loadMethod) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;

private:
    std::shared_ptr<MaterialLibraryProviderOptions> _materialLibraryProviderOptions;
};

class SkuPerformanceConfigProviderHelper : public ModelSDK::Assets::JsonLoader
{
public:
    explicit SkuPerformanceConfigProviderHelper(std::shared_ptr<SkuPerformanceConfigProviderOptions> options)
        : _skuPerformanceConfigProviderOptions(std::move(options))
    {
    }
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;

private:
    std::shared_ptr<SkuPerformanceConfigProviderOptions> _skuPerformanceConfigProviderOptions;
};

// ---- XML -----------------------------------------------------------------

class SubmodelAssetProvider : public ModelSDK::Assets::XmlLoader
{
public:
    explicit SubmodelAssetProvider(std::shared_ptr<SubmodelAssetProviderOptions> options)
        : _submodelAssetProviderOptions(std::move(options))
    {
    }
    // The offline copy: <data>/OfflineFiles/SKUs/<SkuID>/<AbsPath>.
    std::shared_ptr<Asset> LoadFileAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    // Stores AbsPath with ".kordl" replaced by ".xml" back into the options.
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;

private:
    std::shared_ptr<SubmodelAssetProviderOptions> _submodelAssetProviderOptions;
};

class StickerRotationsProvider : public ModelSDK::Assets::XmlLoader
{
public:
    explicit StickerRotationsProvider(std::shared_ptr<StickerRotationsProviderOptions> options)
        : _stickerRotationsProviderOptions(std::move(options))
    {
    }
    std::shared_ptr<Asset> GetAsset(LoadMethod loadMethod) override;
    std::shared_ptr<Asset> LoadFileAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override;
    // EndpointNotFoundException without the "stickersrotation" endpoint.
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;

private:
    std::shared_ptr<StickerRotationsProviderOptions> _stickerRotationsProviderOptions;
};

// ---- textures and sound --------------------------------------------------

class BoxImageTextureProvider : public ModelSDK::Assets::TextureLoader
{
public:
    explicit BoxImageTextureProvider(std::shared_ptr<BoxImageTextureProviderOptions> options)
        : _boxImageTextureProviderOptions(std::move(options))
    {
    }
    std::shared_ptr<Asset> LoadFileAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;

    // The offline file name of a box-image URL: the URL without its scheme,
    // "/" made "_", then ".png".
    static std::string CleanedFileName(const std::string& url);

private:
    std::shared_ptr<BoxImageTextureProviderOptions> _boxImageTextureProviderOptions;
};

// The image providers that read <AbsPath> on the web and under the product's
// streaming and offline folders.
class PathTextureProviderBase : public ModelSDK::Assets::TextureLoader
{
public:
    std::shared_ptr<Asset> LoadFileAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;

protected:
    PathTextureProviderBase(std::shared_ptr<TexturePathOptions> options, bool saveStreaming)
        : _pathOptions(std::move(options)), _saveStreaming(saveStreaming)
    {
    }
    std::shared_ptr<TexturePathOptions> _pathOptions;
    bool _saveStreaming;
};

class SkuTextureProvider : public PathTextureProviderBase
{
public:
    explicit SkuTextureProvider(std::shared_ptr<SkuTextureProviderOptions> options)
        : PathTextureProviderBase(options, false), _skuTextureProviderOptions(std::move(options))
    {
    }

private:
    std::shared_ptr<SkuTextureProviderOptions> _skuTextureProviderOptions;
};

class PathTextureAssetProvider : public PathTextureProviderBase
{
public:
    explicit PathTextureAssetProvider(std::shared_ptr<PathTextureAssetProviderOptions> options)
        : PathTextureProviderBase(options, true), _pathTextureAssetProviderOptions(std::move(options))
    {
    }

private:
    std::shared_ptr<PathTextureAssetProviderOptions> _pathTextureAssetProviderOptions;
};

class PathVideoTextureAssetProvider : public PathTextureProviderBase
{
public:
    explicit PathVideoTextureAssetProvider(std::shared_ptr<PathVideoTextureAssetProviderOptions> options)
        : PathTextureProviderBase(options, false), _pathVideoTextureAssetProviderOptions(std::move(options))
    {
    }

private:
    std::shared_ptr<PathVideoTextureAssetProviderOptions> _pathVideoTextureAssetProviderOptions;
};

class StoryAssetProvider : public ModelSDK::Assets::TextureLoader
{
public:
    explicit StoryAssetProvider(std::shared_ptr<StoryAssetProviderOptions> options)
        : _storyAssetProviderOptions(std::move(options))
    {
    }
    std::shared_ptr<Asset> LoadFileAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;

    // url with its "width" and "height" query parameters set (replaced when present).
    static std::string FixImageResolutionsInUrlParams(const std::string& url, std::pair<std::int32_t, std::int32_t> size);

private:
    std::shared_ptr<StoryAssetProviderOptions> _storyAssetProviderOptions;
};

class ChoiceMomentTextureProvider : public ModelSDK::Assets::TextureLoader
{
public:
    explicit ChoiceMomentTextureProvider(std::shared_ptr<ChoiceMomentTextureProviderOptions> options)
        : _choiceMomentTextureProviderOptions(std::move(options))
    {
    }
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    // No streaming copy: the loader's streaming load with the arguments as given.
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;

private:
    std::shared_ptr<ChoiceMomentTextureProviderOptions> _choiceMomentTextureProviderOptions;
};

class FranchiseAssetProvider : public ModelSDK::Assets::TextureLoader
{
public:
    explicit FranchiseAssetProvider(std::shared_ptr<FranchiseAssetProviderOptions> options)
        : _franchiseAssetProviderOptions(std::move(options))
    {
    }
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;

private:
    std::shared_ptr<FranchiseAssetProviderOptions> _franchiseAssetProviderOptions;
};

class NpsCardProvider : public ModelSDK::Assets::TextureLoader
{
public:
    explicit NpsCardProvider(std::shared_ptr<NpsCardProviderOptions> options)
        : _npsCardProviderOptions(std::move(options))
    {
    }
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    // No streaming copy: the loader's streaming load with the arguments as given.
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;

private:
    std::shared_ptr<NpsCardProviderOptions> _npsCardProviderOptions;
};

class AudioProvider : public ModelSDK::Assets::AudioLoader
{
public:
    explicit AudioProvider(std::shared_ptr<AudioProviderOptions> options)
        : _audioProviderOptions(std::move(options))
    {
    }
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;

private:
    std::shared_ptr<AudioProviderOptions> _audioProviderOptions;
};

}  // namespace VEXO::ZORV::Providers
