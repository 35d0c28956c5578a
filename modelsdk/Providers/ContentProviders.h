/*
 * Pairs an options record with a provider class for each kind of product content. A provider
 * extends a JSON, XML, texture or audio loader and overrides the load methods that need their own
 * address or path; methods it leaves alone keep the loader's behaviour. The templates in the
 * middle hold what several providers share: keeping the options, forcing a load method, and the
 * folder layouts of recipes and application files. Options are held by shared pointer and read at
 * load time, so a change to the record affects later loads.
 */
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
    // Serves as the "ProductNumber" query on the web and as both folder and file name on disk, so
    // it has to be valid as a single path name for the file loads to work.
    std::string SkuName;
    std::shared_ptr<ZorvEndpoints> Endpoints;
};

struct SkuFilteredProviderOptions : SkuRecipeProviderOptions
{
    // Pairs of submodel id and revision, in that order. They are joined as "<id>_<revision>", so
    // swapping them would ask for something else without any error here.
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
    // Download address on the web and, in the file loads, the part below the product's folder. The
    // streaming load rewrites it in place.
    std::string AbsPath;
    std::string SkuID;
};

struct StoryEnrichmentProviderOptions : BaseProviderOptions
{
    std::string SkuId;
    std::string ModelId;
    std::string Revision;
    // Used by the web load only, in lower case; the streaming and resource copies do not depend on
    // it.
    std::string Locale;
    std::shared_ptr<ZorvEndpoints> Endpoints;
};

struct FullPortfolioEnrichmentProviderOptions : BaseProviderOptions
{
    // The download address, which must also carry "BuildingInstructionId" and "Revision" query
    // parameters if the streaming copy is to be found.
    std::string Path;
    std::string SkuId;
};

struct StyledThemeProviderOptions : BaseProviderOptions
{
    // The download address. Its "ProductNumber" query parameter is the only place the streaming
    // load can learn the product from.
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
    // The defaults apply to the web request only; the streaming and resource copies are chosen by
    // product id alone.
    std::string Culture = "en-us";
    std::string Market = "us";
    std::shared_ptr<ZorvEndpoints> Endpoints;
};

struct ConflictingElementsProviderOptions : BaseProviderOptions
{
    // NONE leaves the choice to the caller of GetAsset; any other value replaces the requested
    // method on each call.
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
    // Used whole as the web address and as the streaming address; the offline load derives its
    // file name from it through CleanedFileName.
    std::string Url;
    std::string SkuId;
    // Requested width of the downloaded image. Zero, the default, or a negative value sends no
    // width parameter.
    std::int32_t Width = 0;
};

struct TexturePathOptions : BaseProviderOptions
{
    // The same text is the web address and the relative path under the product's folder.
    // ContentPathWithRelative joins it for the streaming and offline loads.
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
    // Width first, then height. Both are written into the download address, replacing any sizes
    // already there; the streaming load uses the address without them.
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
    // The record stays shared with the caller, so it can still be changed after construction.
    // Loads dereference the pointer without a check, so it must not be null.
    explicit ProviderWithOptions(std::shared_ptr<Options> options) : _options(std::move(options)) {}

protected:
    // Not const, because SubmodelAssetProvider writes a changed path back into its record.
    std::shared_ptr<Options> _options;
};

// A provider whose options may force one load method (OverrideMethod, NONE: the one asked for).
template <class Loader, class Options>
class LoadMethodOverrideProvider : public ProviderWithOptions<Loader, Options>
{
public:
    using ProviderWithOptions<Loader, Options>::ProviderWithOptions;
    // The choice is made before the loader sees the method, so a forced value wins even over an
    // explicit request. The qualified call runs the loader's own GetAsset; calling it unqualified
    // would recurse into this override.
    std::shared_ptr<Asset> GetAsset(LoadMethod loadMethod) override
    {
        const LoadMethod forced = this->_options->OverrideMethod;
        return Loader::GetAsset(forced != LoadMethod::NONE ? forced : loadMethod);
    }
};

// A provider of a product's recipe "<SkuName>.json": the streaming copy under
// "<streaming>/Skus/<SkuName>/", the offline copy under "<data>/OfflineFiles/SKUs/<SkuName>/".
template <class Options>
class RecipeFileProvider : public ProviderWithOptions<ModelSDK::Assets::JsonLoader, Options>
{
public:
    using ProviderWithOptions<ModelSDK::Assets::JsonLoader, Options>::ProviderWithOptions;
    // Defined in the source file and instantiated there for the two listed option types. Options
    // used with this template need a SkuName member, since both file loads read it.
    std::shared_ptr<Asset> LoadFileAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;
};
// Tells other source files not to instantiate the template themselves, because the definitions are
// not visible to them. Each line here needs its counterpart in the source file.
extern template class RecipeFileProvider<SkuRecipeProviderOptions>;
extern template class RecipeFileProvider<SpecificSubmodelAssetProviderOptions>;

// A data file that ships with the application: "<streaming>/Text/<name><extension>", the offline
// copy "<data>/OfflineFiles/Text/<name><extension>" and the resource "ZORV/<name>"; the options
// may force the load method.
template <class Loader, class Options>
class ApplicationFileProvider : public LoadMethodOverrideProvider<Loader, Options>
{
public:
    std::shared_ptr<Asset> LoadFileAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;

protected:
    // Protected, so the name and extension come from a derived class. Those classes pass string
    // literals.
    ApplicationFileProvider(std::shared_ptr<Options> options, const char* name, const char* extension)
        : LoadMethodOverrideProvider<Loader, Options>(std::move(options)), _name(name), _extension(extension)
    {
    }

private:
    // Only the pointers are stored, not copies of the text, so the strings must outlive the
    // provider. String literals meet this, as they last for the whole program.
    const char* _name;
    const char* _extension;
};
extern template class ApplicationFileProvider<ModelSDK::Assets::JsonLoader, ConflictingElementsProviderOptions>;
extern template class ApplicationFileProvider<ModelSDK::Assets::XmlLoader, StickerRotationsProviderOptions>;

// A JSON provider that downloads the address in its options (Path) as it is. Its streaming load
// is the loader's with the arguments as given unless the provider has a streaming copy.
template <class Options>
class JsonAddressProvider : public ProviderWithOptions<ModelSDK::Assets::JsonLoader, Options>
{
public:
    using ProviderWithOptions<ModelSDK::Assets::JsonLoader, Options>::ProviderWithOptions;
    // The address is sent without extra queries, as it is expected to hold its own.
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;
};
extern template class JsonAddressProvider<FullPortfolioEnrichmentProviderOptions>;
extern template class JsonAddressProvider<StyledThemeProviderOptions>;
extern template class JsonAddressProvider<DependencyGraphProviderOptions>;

// ---- JSON ----------------------------------------------------------------

class SkuRecipeProvider : public RecipeFileProvider<SkuRecipeProviderOptions>
{
public:
    using RecipeFileProvider::RecipeFileProvider;
    // Declared here and not in RecipeFileProvider, so SpecificSubmodelAssetProvider does not get a
    // resource copy from this class.
    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    // Sets every web argument for the recipe request and is called at the start of LoadWebAsset.
    // Derived providers override this to change the request and inherit the load itself.
    virtual void FillLoadWebAssetArgs(AssetArgs& args);
};

class SkuFilteredRecipeProvider : public SkuRecipeProvider
{
public:
    // The base class is initialized first and gets a copy of the pointer; only then is options
    // moved into the member. Moving it into the base instead would leave the member null. Both
    // pointers refer to the same record.
    explicit SkuFilteredRecipeProvider(std::shared_ptr<SkuFilteredProviderOptions> options)
        : SkuRecipeProvider(options), _skuFilteredRecipeProviderOptions(std::move(options))
    {
    }
    void FillLoadWebAssetArgs(AssetArgs& args) override;

private:
    // The same record the base holds, kept under its full type because the base pointer gives no
    // access to SubModelsFilter.
    std::shared_ptr<SkuFilteredProviderOptions> _skuFilteredRecipeProviderOptions;
};

// Shares the file layout of the whole-product recipe and differs in its web request, which asks
// for one submodel at one revision.
class SpecificSubmodelAssetProvider : public RecipeFileProvider<SpecificSubmodelAssetProviderOptions>
{
public:
    using RecipeFileProvider::RecipeFileProvider;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
};

class StoryEnrichmentProvider
    : public ProviderWithOptions<ModelSDK::Assets::JsonLoader, StoryEnrichmentProviderOptions>
{
public:
    using ProviderWithOptions::ProviderWithOptions;
    // May return null when the enrichment text is absent or its name is rejected, unlike the file
    // loads, which pass an empty path on to the loader.
    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;
};

class FullPortfolioEnrichmentProvider : public JsonAddressProvider<FullPortfolioEnrichmentProviderOptions>
{
public:
    using JsonAddressProvider::JsonAddressProvider;
    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override;
    // Returns null, after logging an error, when the address lacks either of the two parameters
    // that make up the file name.
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;
};

class StyledThemeProvider : public JsonAddressProvider<StyledThemeProviderOptions>
{
public:
    using JsonAddressProvider::JsonAddressProvider;
    // Returns null, after logging an error, when the address has no "ProductNumber" parameter.
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;
};

// No streaming copy.
class DependencyGraphProvider : public JsonAddressProvider<DependencyGraphProviderOptions>
{
public:
    using JsonAddressProvider::JsonAddressProvider;
};

class MiscDataProvider : public ProviderWithOptions<ModelSDK::Assets::JsonLoader, MiscDataProviderOptions>
{
public:
    using ProviderWithOptions::ProviderWithOptions;
    // Top folder of the misc data in both the streaming assets and the resources, used in place of
    // the "Skus" folder of the other product files.
    static constexpr const char* FOLDER = "MiscData";

    // The wire record of the save and delete calls.
    struct MiscPostData
    {
        std::string productNumber;
        std::string modelId;
        std::string revision;
        // JSON already turned into text. A save sets it; a delete leaves it empty, and the key is
        // then missing from the record sent.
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
    // Sends the same record as the save, without a body, to the delete address by the HTTP DELETE
    // method. The data to remove is named by the arguments, not by the options.
    std::shared_ptr<Asset> GetDeleteAsset(const std::string& skuId, const std::string& modelId,
                                          const std::string& revision,
                                          const std::shared_ptr<ZorvEndpoints>& endpoints);

private:
    // Builds the token headers plus a JSON content type for both the save and the delete call, so
    // a change here affects both.
    ModelSDK::OrderedStringMap MiscHeaders(const std::shared_ptr<ZorvEndpoints>& endpoints) const;
};

class BiProductDataProvider
    : public ProviderWithOptions<ModelSDK::Assets::JsonLoader, BiProductDataProviderOptions>
{
public:
    using ProviderWithOptions::ProviderWithOptions;
    // Folder of the resource copy only. The streaming copy lies in the product's "Skus" folder,
    // with "ProductData." at the front of its file name.
    static constexpr const char* FOLDER = "ProductData";

    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override;
    // Optional: a failed product-data load does not fail a group load.
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;
};

class ConflictingElementsProvider
    : public ApplicationFileProvider<ModelSDK::Assets::JsonLoader, ConflictingElementsProviderOptions>
{
public:
    // The base template supplies the streaming, offline and resource loads from this name; only
    // the web load is left to define. Renaming it here moves all three at once.
    explicit ConflictingElementsProvider(std::shared_ptr<ConflictingElementsProviderOptions> options)
        : ApplicationFileProvider(std::move(options), "ZORVConflictingElements", ".json")
    {
    }
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
};

// Takes the load-method override but not the ApplicationFileProvider layout. It defines a
// streaming file of its own, and its offline and resource loads stay those of the loader.
class MaterialLibraryProvider
    : public LoadMethodOverrideProvider<ModelSDK::Assets::JsonLoader, MaterialLibraryProviderOptions>
{
public:
    using LoadMethodOverrideProvider::LoadMethodOverrideProvider;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;
};

class SkuPerformanceConfigProviderHelper
    : public ProviderWithOptions<ModelSDK::Assets::JsonLoader, SkuPerformanceConfigProviderOptions>
{
public:
    using ProviderWithOptions::ProviderWithOptions;
    // Without a configured endpoint the result is an asset with empty text instead of a download.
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
    : public ApplicationFileProvider<ModelSDK::Assets::XmlLoader, StickerRotationsProviderOptions>
{
public:
    // The resource is looked up as "ZORV/sticker_rotations", while the two file loads add the
    // extension to the same name.
    explicit StickerRotationsProvider(std::shared_ptr<StickerRotationsProviderOptions> options)
        : ApplicationFileProvider(std::move(options), "sticker_rotations", ".xml")
    {
    }
    // EndpointNotFoundException without the "stickersrotation" endpoint.
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
};

// ---- textures and sound --------------------------------------------------

class BoxImageTextureProvider
    : public ProviderWithOptions<ModelSDK::Assets::TextureLoader, BoxImageTextureProviderOptions>
{
public:
    using ProviderWithOptions::ProviderWithOptions;
    // Looks in the product's offline folder for the name made by CleanedFileName, so the file is
    // found only if it was saved under that same name.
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
    // Takes the common options type, so derived providers can pass their own record through the
    // implicit shared pointer conversion. saveStreaming decides whether the streaming load is
    // marked for the disk cache; the web load is marked in any case.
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
    // options is passed to the base by copy because the member initialized after it still needs
    // the pointer. The false keeps streaming loads from being marked for the disk cache.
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
    // The only one of the three path-based image providers that marks its streaming loads for the
    // disk cache as well as its downloads.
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
    // Passes the same flag as SkuTextureProvider: downloads are marked for the disk cache and
    // streaming loads are not.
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
    // Throws Engine::NotImplementedException, as does the resource load below; story images have
    // only the web and streaming methods.
    std::shared_ptr<Asset> LoadFileAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;

    // url with its "width" and "height" query parameters set (replaced when present).
    static std::string FixImageResolutionsInUrlParams(const std::string& url, std::pair<std::int32_t, std::int32_t> size);
};

// The image providers that download the address in their options (AbsPath) as it is.
class AddressTextureProviderBase : public ModelSDK::Assets::TextureLoader
{
public:
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    // Without a streaming copy the arguments as given; with one, the address itself, kept on disk.
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;

protected:
    AddressTextureProviderBase(std::shared_ptr<ChoiceMomentTextureProviderOptions> options, bool saveWebToDisk,
                               bool streamingCopyAtAddress)
        : _options(std::move(options)), _saveWebToDisk(saveWebToDisk), _streamingCopyAtAddress(streamingCopyAtAddress)
    {
    }
    std::shared_ptr<ChoiceMomentTextureProviderOptions> _options;
    // Applies to the web load only. A streaming load is marked for the disk cache by the other
    // flag.
    bool _saveWebToDisk;
    // When set, the streaming load replaces the caller's FullUrl with the address from the
    // options.
    bool _streamingCopyAtAddress;
};

class ChoiceMomentTextureProvider : public AddressTextureProviderBase
{
public:
    // Keeps downloads on disk and has no streaming copy, so a streaming load needs its FullUrl
    // from the caller.
    explicit ChoiceMomentTextureProvider(std::shared_ptr<ChoiceMomentTextureProviderOptions> options)
        : AddressTextureProviderBase(std::move(options), true, false)
    {
    }
};

class FranchiseAssetProvider : public AddressTextureProviderBase
{
public:
    // Keeps downloads on disk and also streams from the address itself, so it needs no FullUrl
    // from the caller in either case.
    explicit FranchiseAssetProvider(std::shared_ptr<FranchiseAssetProviderOptions> options)
        : AddressTextureProviderBase(std::move(options), true, true)
    {
    }
};

class NpsCardProvider : public AddressTextureProviderBase
{
public:
    // Neither flag is set: this provider does not ask for the disk cache, and its streaming load
    // uses the arguments as given.
    explicit NpsCardProvider(std::shared_ptr<NpsCardProviderOptions> options)
        : AddressTextureProviderBase(std::move(options), false, false)
    {
    }
};

// Overrides the web load only; the file, streaming and resource loads stay those of AudioLoader
// and do not read AbsPath here.
class AudioProvider : public ProviderWithOptions<ModelSDK::Assets::AudioLoader, AudioProviderOptions>
{
public:
    using ProviderWithOptions::ProviderWithOptions;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
};

}  // namespace VEXO::ZORV::Providers
