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

// A provider built from its options record: the loader it extends and the
// shared options it reads on every load.
template <class Loader, class Options>
class ProviderWithOptions : public Loader
{
public:
    explicit ProviderWithOptions(std::shared_ptr<Options> options) : _options(std::move(options)) {}

protected:
    std::shared_ptr<Options> _options;
};

// ---- JSON ----------------------------------------------------------------

class SkuRecipeProvider : public ProviderWithOptions<ModelSDK::Assets::JsonLoader, SkuRecipeProviderOptions>
{
public:
    using ProviderWithOptions::ProviderWithOptions;
    std::shared_ptr<Asset> LoadFileAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;
    virtual void FillLoadWebAssetArgs(AssetArgs& args);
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

class SpecificSubmodelAssetProvider
    : public ProviderWithOptions<ModelSDK::Assets::JsonLoader, SpecificSubmodelAssetProviderOptions>
{
public:
    using ProviderWithOptions::ProviderWithOptions;
    std::shared_ptr<Asset> LoadFileAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;
};

class StoryEnrichmentProvider
    : public ProviderWithOptions<ModelSDK::Assets::JsonLoader, StoryEnrichmentProviderOptions>
{
public:
    using ProviderWithOptions::ProviderWithOptions;
    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;
};

class FullPortfolioEnrichmentProvider
    : public ProviderWithOptions<ModelSDK::Assets::JsonLoader, FullPortfolioEnrichmentProviderOptions>
{
public:
    using ProviderWithOptions::ProviderWithOptions;
    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;
};

class StyledThemeProvider
    : public ProviderWithOptions<ModelSDK::Assets::JsonLoader, StyledThemeProviderOptions>
{
public:
    using ProviderWithOptions::ProviderWithOptions;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;
};

class DependencyGraphProvider
    : public ProviderWithOptions<ModelSDK::Assets::JsonLoader, DependencyGraphProviderOptions>
{
public:
    using ProviderWithOptions::ProviderWithOptions;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    // No streaming copy: the loader's streaming load with the arguments as given.
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;
};

class MiscDataProvider : public ProviderWithOptions<ModelSDK::Assets::JsonLoader, MiscDataProviderOptions>
{
public:
    using ProviderWithOptions::ProviderWithOptions;
    static constexpr const char* FOLDER = "MiscData";

    // The wire record of the save and delete calls.
    struct MiscPostData
    {
        std::string productNumber;
        std::string modelId;
        std::string revision;
        std::optional<std::string> body;
    };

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
};

class BiProductDataProvider
    : public ProviderWithOptions<ModelSDK::Assets::JsonLoader, BiProductDataProviderOptions>
{
public:
    using ProviderWithOptions::ProviderWithOptions;
    static constexpr const char* FOLDER = "ProductData";

    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override;
    // Optional: a failed product-data load does not fail a group load.
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;
};

class ConflictingElementsProvider
    : public ProviderWithOptions<ModelSDK::Assets::JsonLoader, ConflictingElementsProviderOptions>
{
public:
    using ProviderWithOptions::ProviderWithOptions;
    std::shared_ptr<Asset> GetAsset(LoadMethod loadMethod) override;
    std::shared_ptr<Asset> LoadFileAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;
};

class MaterialLibraryProvider
    : public ProviderWithOptions<ModelSDK::Assets::JsonLoader, MaterialLibraryProviderOptions>
{
public:
    using ProviderWithOptions::ProviderWithOptions;
    std::shared_ptr<Asset> GetAsset(LoadMethod loadMethod) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;
};

class SkuPerformanceConfigProviderHelper
    : public ProviderWithOptions<ModelSDK::Assets::JsonLoader, SkuPerformanceConfigProviderOptions>
{
public:
    using ProviderWithOptions::ProviderWithOptions;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;
};

// ---- XML -----------------------------------------------------------------

class SubmodelAssetProvider
    : public ProviderWithOptions<ModelSDK::Assets::XmlLoader, SubmodelAssetProviderOptions>
{
public:
    using ProviderWithOptions::ProviderWithOptions;
    // The offline copy: <data>/OfflineFiles/SKUs/<SkuID>/<AbsPath>.
    std::shared_ptr<Asset> LoadFileAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    // Stores AbsPath with ".kordl" replaced by ".xml" back into the options.
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;
};

class StickerRotationsProvider
    : public ProviderWithOptions<ModelSDK::Assets::XmlLoader, StickerRotationsProviderOptions>
{
public:
    using ProviderWithOptions::ProviderWithOptions;
    std::shared_ptr<Asset> GetAsset(LoadMethod loadMethod) override;
    std::shared_ptr<Asset> LoadFileAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override;
    // EndpointNotFoundException without the "stickersrotation" endpoint.
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;
};

// ---- textures and sound --------------------------------------------------

class BoxImageTextureProvider
    : public ProviderWithOptions<ModelSDK::Assets::TextureLoader, BoxImageTextureProviderOptions>
{
public:
    using ProviderWithOptions::ProviderWithOptions;
    std::shared_ptr<Asset> LoadFileAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;

    // The offline file name of a box-image URL: the URL without its scheme,
    // "/" made "_", then ".png".
    static std::string CleanedFileName(const std::string& url);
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

class StoryAssetProvider
    : public ProviderWithOptions<ModelSDK::Assets::TextureLoader, StoryAssetProviderOptions>
{
public:
    using ProviderWithOptions::ProviderWithOptions;
    std::shared_ptr<Asset> LoadFileAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;

    // url with its "width" and "height" query parameters set (replaced when present).
    static std::string FixImageResolutionsInUrlParams(const std::string& url, std::pair<std::int32_t, std::int32_t> size);
};

class ChoiceMomentTextureProvider
    : public ProviderWithOptions<ModelSDK::Assets::TextureLoader, ChoiceMomentTextureProviderOptions>
{
public:
    using ProviderWithOptions::ProviderWithOptions;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    // No streaming copy: the loader's streaming load with the arguments as given.
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;
};

class FranchiseAssetProvider
    : public ProviderWithOptions<ModelSDK::Assets::TextureLoader, FranchiseAssetProviderOptions>
{
public:
    using ProviderWithOptions::ProviderWithOptions;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;
};

class NpsCardProvider : public ProviderWithOptions<ModelSDK::Assets::TextureLoader, NpsCardProviderOptions>
{
public:
    using ProviderWithOptions::ProviderWithOptions;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    // No streaming copy: the loader's streaming load with the arguments as given.
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;
};

class AudioProvider : public ProviderWithOptions<ModelSDK::Assets::AudioLoader, AudioProviderOptions>
{
public:
    using ProviderWithOptions::ProviderWithOptions;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
};

}  // namespace VEXO::ZORV::Providers
