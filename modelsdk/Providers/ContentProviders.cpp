/*
 * Builds the arguments for loading a product's recipes, enrichment, themes, misc data, images and
 * sound from the web, the streaming folder, the offline folder or the engine resources. Web loads
 * go through FillWeb, which sets the address, queries and token headers; streaming and offline
 * loads put a file path or address into FullUrl. The filled AssetArgs are then handed to a base
 * loader's operation, or straight to a JsonAsset where the provider needs control over the asset
 * itself. What lasts between loads is the options record, shared by pointer and read again at load
 * time.
 */
#include "modelsdk/Providers/ContentProviders.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Debug.h"
#include "engine/io/Application.h"
#include "engine/scene/Resources.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace VEXO::ZORV::Providers
{
namespace
{
using ModelSDK::OrderedStringMap;
using ModelSDK::ResponseRequest;
using ModelSDK::VEXOLogger;
using ModelSDK::Providers::AuthHeadersFor;
using ModelSDK::Providers::ContentPath;
using ModelSDK::Providers::ContentPathWithRelative;
using ModelSDK::Providers::ResourcePath;
namespace fs = std::filesystem;


fs::path Streaming()
{
    return Engine::Application::streamingAssetsPath();
}

// Root of the offline copies. The recipe, model and image loads spell the product folder "SKUs"
// under this root but "Skus" under the streaming root, and a case-sensitive file system treats
// those as different names, so keep each spelling with its root.
fs::path Offline()
{
    return Engine::Application::dataPath() / "OfflineFiles";
}

// Takes the endpoint getter as a member pointer so that one null check serves all callers. Without
// endpoints the address comes back empty instead of the call dereferencing null.
std::string Service(const std::shared_ptr<ZorvEndpoints>& endpoints, std::string (ZorvEndpoints::*path)() const)
{
    if (!endpoints)
        return {};
    return ((*endpoints).*path)();
}

// Steps 1 to 5 of every web request: URL, ordered queries, response type,
// the token service's headers for tokenUrl, the disk-cache mark.
void FillWeb(AssetArgs& args, const BaseProviderOptions& options, std::string url,
             std::optional<OrderedStringMap> queries, ResponseRequest responseType, const std::string& tokenUrl,
             bool saveToDisk)
{
    // The address has to be stored before the headers are built, because AuthHeadersFor reads it
    // back from args.FullUrl and url itself is moved from here.
    args.FullUrl = std::move(url);
    args.Queries = std::move(queries);
    args.PreferredResponseType = responseType;
    args.CustomHeaders = AuthHeadersFor(options.ZorvVesskService, tokenUrl, args.FullUrl);
    // The flag is only ever switched on. Passing false keeps whatever the caller already put into
    // args.
    if (saveToDisk)
        args.SaveToDisk = true;
}

// The common case, where the token is asked for the same address that is downloaded. Callers whose
// token belongs to a different address use the longer overload.
void FillWeb(AssetArgs& args, const BaseProviderOptions& options, std::string url,
             std::optional<OrderedStringMap> queries, ResponseRequest responseType, bool saveToDisk)
{
    // Copied first because url is moved into the other overload, while tokenUrl is passed by
    // reference and must still hold the full address there.
    const std::string tokenUrl = url;
    FillWeb(args, options, std::move(url), std::move(queries), responseType, tokenUrl, saveToDisk);
}

// Turns a rejected path into an empty FullUrl, so the loader is still called and the failure shows
// up on the asset instead of as a null result.
std::string Or(std::optional<std::string> path)
{
    return path.value_or(std::string());
}

std::string Lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The value of a query parameter inside a URL: the text after the first
// "<name>=" up to the next "&" (or the end).
std::optional<std::string> QueryValue(const std::string& url, const std::string& name)
{
    const std::string marker = name + "=";
    const auto start = url.find(marker);
    // A missing parameter gives nullopt, but one that is present without a value, as in
    // "Revision=&x=1", gives an empty string, so callers testing the optional let the empty value
    // through.
    if (start == std::string::npos)
        return std::nullopt;
    const auto from = start + marker.size();
    const auto end = url.find('&', from);
    // For "a?Revision=3&x=1" and the name "Revision", the marker starts at 2 and is 9 long, so
    // from is 11; the next "&" is at 12 and the result is the one character "3". The value is
    // returned as written, with no percent-decoding.
    return url.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// Shared by the story and portfolio enrichment providers. It reads the text "<skuId>_enrichment"
// from the resources at once and wraps it in an asset, without using the loader's resource
// operation. A rejected name or an absent resource gives null rather than a failed asset, so
// callers must be ready for a null pointer.
std::shared_ptr<Asset> EnrichmentResource(const std::string& skuId, AssetArgs args)
{
    auto name = ResourcePath({skuId + "_enrichment"});
    if (!name)
        return nullptr;
    auto resource = Engine::Resources::LoadText(*name);
    if (!resource)
        return nullptr;
    // The asset carries the resource name as its address, replacing anything the caller had in
    // args.
    args.FullUrl = *name;
    return std::make_shared<ModelSDK::Assets::JsonAsset>(std::move(args), resource->text, true);
}

// The streaming loads read their copy by request, like a download; the
// loaders' own web operation is called directly so a provider's web
// arguments never replace the streaming path.
AssetArgs MapStreaming(AssetArgs args)
{
    // The mapper is an optional hook shared by all texture loaders. While it is unset the path
    // goes on unchanged; once set, it sees the final streaming path, so FullUrl must be filled in
    // before this call.
    if (ModelSDK::Assets::TextureLoader::StreamingUrlMapper)
        args.FullUrl = ModelSDK::Assets::TextureLoader::StreamingUrlMapper(args.FullUrl);
    return args;
}
}  // namespace

// ---- recipes ---------------------------------------------------------------

void SkuRecipeProvider::FillLoadWebAssetArgs(AssetArgs& args)
{
    const auto& o = *_options;
    FillWeb(args, o, Service(o.Endpoints, &ZorvEndpoints::BuildingInstructions),
            OrderedStringMap{{"ProductNumber", o.SkuName}}, ResponseRequest::JSON, false);
}

std::shared_ptr<Asset> SkuRecipeProvider::LoadWebAsset(AssetArgs args)
{
    // This is a virtual call: for a SkuFilteredRecipeProvider it runs that class's version, so the
    // filtered recipe changes its arguments without overriding the load itself.
    FillLoadWebAssetArgs(args);
    return JsonLoader::LoadWebAsset(std::move(args));
}

// The base class depends on Options, so its members are reached through this->; an unqualified
// _options would not be found when the template is parsed.
template <class Options>
std::shared_ptr<Asset> RecipeFileProvider<Options>::LoadStreamingFileAsset(AssetArgs args)
{
    const auto& sku = this->_options->SkuName;
    args.FullUrl = Or(ContentPath(Streaming(), {"Skus", sku, sku + ".json"}));
    return this->ModelSDK::Assets::JsonLoader::LoadWebAsset(std::move(args));
}

template <class Options>
std::shared_ptr<Asset> RecipeFileProvider<Options>::LoadFileAsset(AssetArgs args)
{
    const auto& sku = this->_options->SkuName;
    args.FullUrl = Or(ContentPath(Offline(), {"SKUs", sku, sku + ".json"}));
    return this->ModelSDK::Assets::JsonLoader::LoadFileAsset(std::move(args));
}

// The member definitions are visible only in this source file, so each Options type in use needs
// an instantiation here, placed after the definitions, and a matching extern line in the header. A
// new Options type without one fails at link time.
template class RecipeFileProvider<SkuRecipeProviderOptions>;
template class RecipeFileProvider<SpecificSubmodelAssetProviderOptions>;

std::shared_ptr<Asset> SkuRecipeProvider::LoadResourceAsset(AssetArgs args)
{
    const auto& sku = _options->SkuName;
    // Resource names carry no extension: for the product "100" the name parts are "Skus", "100"
    // and "100", where the file loads end in "100.json".
    args.FullUrl = Or(ResourcePath({"Skus", sku, sku}));
    return JsonLoader::LoadResourceAsset(std::move(args));
}

// Replaces the base arguments entirely instead of extending them, since the address differs. The
// request goes to the batch endpoint, while the token is still asked for the plain
// building-instructions address.
void SkuFilteredRecipeProvider::FillLoadWebAssetArgs(AssetArgs& args)
{
    const auto& o = *_skuFilteredRecipeProviderOptions;
    FillWeb(args, o, Service(o.Endpoints, &ZorvEndpoints::BuildingInstructionsBatch),
            OrderedStringMap{{"ProductNumber", o.SkuName}}, ResponseRequest::JSON,
            Service(o.Endpoints, &ZorvEndpoints::BuildingInstructions), false);
    std::vector<std::pair<std::string, std::string>> tuple;
    // Each wanted submodel becomes one more "Instructions" entry, so the pair {"7", "2"} is sent
    // as "7_2". The name repeats for each entry, which is why they travel as a list of pairs
    // beside the ordinary queries. An empty filter leaves an empty list.
    for (const auto& [id, revision] : o.SubModelsFilter)
        tuple.emplace_back("Instructions", id + "_" + revision);
    args.QueriesTuple = std::move(tuple);
}

std::shared_ptr<Asset> SpecificSubmodelAssetProvider::LoadWebAsset(AssetArgs args)
{
    const auto& o = *_options;
    // Unlike the whole-product recipe, this request names one submodel and its revision. The
    // offline and streaming loads inherited from RecipeFileProvider do not use those two values
    // and read the product's whole "<SkuName>.json".
    FillWeb(args, o, Service(o.Endpoints, &ZorvEndpoints::BuildingInstructionsSpecific),
            OrderedStringMap{{"ProductNumber", o.SkuName},
                             {"BuildingInstructionId", o.SubmodelVXID},
                             {"Revision", o.Revision}},
            ResponseRequest::JSON, false);
    return JsonLoader::LoadWebAsset(std::move(args));
}


// ---- enrichment, theme, graph ----------------------------------------------

std::shared_ptr<Asset> StoryEnrichmentProvider::LoadWebAsset(AssetArgs args)
{
    const auto& o = *_options;
    // The locale is sent in lower case, so "en-US" goes out as "en-us", whichever way the options
    // spell it.
    FillWeb(args, o, Service(o.Endpoints, &ZorvEndpoints::Enrichment),
            OrderedStringMap{{"ProductNumber", o.SkuId},
                             {"BuildingInstructionId", o.ModelId},
                             {"Revision", o.Revision},
                             {"Language", Lower(o.Locale)}},
            ResponseRequest::JSON, false);
    return JsonLoader::LoadWebAsset(std::move(args));
}

std::shared_ptr<Asset> StoryEnrichmentProvider::LoadStreamingFileAsset(AssetArgs args)
{
    const auto& o = *_options;
    // The copy on disk is the English one whatever Locale says. For product "100", model "7" and
    // revision "2" the file is "Skus/100/100.7.2.en-us.json".
    args.FullUrl =
        Or(ContentPath(Streaming(), {"Skus", o.SkuId, o.SkuId + "." + o.ModelId + "." + o.Revision + ".en-us.json"}));
    return JsonLoader::LoadWebAsset(std::move(args));
}

std::shared_ptr<Asset> StoryEnrichmentProvider::LoadResourceAsset(AssetArgs args)
{
    return EnrichmentResource(_options->SkuId, std::move(args));
}

template <class Options>
std::shared_ptr<Asset> JsonAddressProvider<Options>::LoadWebAsset(AssetArgs args)
{
    const auto& o = *this->_options;
    // The address already carries its own query, so none is passed here.
    // FullPortfolioEnrichmentProvider and StyledThemeProvider later read values back out of that
    // same query to name their streaming files.
    FillWeb(args, o, o.Path, std::nullopt, ResponseRequest::JSON, false);
    return this->ModelSDK::Assets::JsonLoader::LoadWebAsset(std::move(args));
}

template <class Options>
std::shared_ptr<Asset> JsonAddressProvider<Options>::LoadStreamingFileAsset(AssetArgs args)
{
    // FullUrl is not touched, so what gets loaded depends on the arguments the caller passed in. A
    // provider with a file of its own must override this method.
    return this->ModelSDK::Assets::JsonLoader::LoadWebAsset(std::move(args));
}

// Instantiating the whole class also creates the virtual methods that a derived provider
// overrides, so both definitions above have to come first.
template class JsonAddressProvider<FullPortfolioEnrichmentProviderOptions>;
template class JsonAddressProvider<StyledThemeProviderOptions>;
template class JsonAddressProvider<DependencyGraphProviderOptions>;

std::shared_ptr<Asset> FullPortfolioEnrichmentProvider::LoadStreamingFileAsset(AssetArgs args)
{
    const auto& o = *_options;
    // The options hold no model id or revision of their own; the download address is the only
    // source for them, so its parameter names must stay as spelled here.
    auto id = QueryValue(o.Path, "BuildingInstructionId");
    // The revision ends at the next parameter, like the id.
    auto revision = QueryValue(o.Path, "Revision");
    // Both values are part of the file name, so without either one there is no path to try. The
    // load logs an error and returns null, and callers have to check for that.
    if (!id || !revision)
    {
        Engine::Debug::LogError(
            "FullPortfolioEnrichmentProvider: Path does not contain BuildingInstructionId or Revision query "
            "parameters.");
        return nullptr;
    }
    // With product "100", id "7" and revision "2" this asks for
    // "Skus/100/Enrichment.100.7.2.en-us.json". The id and revision were cut from an address, so
    // they pass through ContentPath's name check like the product id.
    args.FullUrl = Or(ContentPath(
        Streaming(), {"Skus", o.SkuId, "Enrichment." + o.SkuId + "." + *id + "." + *revision + ".en-us.json"}));
    return JsonLoader::LoadWebAsset(std::move(args));
}

std::shared_ptr<Asset> FullPortfolioEnrichmentProvider::LoadResourceAsset(AssetArgs args)
{
    return EnrichmentResource(_options->SkuId, std::move(args));
}

std::shared_ptr<Asset> StyledThemeProvider::LoadStreamingFileAsset(AssetArgs args)
{
    // The theme options have no product field, so the number is taken from the download address.
    // It names both the folder and the file: "5" gives "Skus/5/StyledTheme.5.json".
    auto number = QueryValue(_options->Path, "ProductNumber");
    if (!number)
    {
        Engine::Debug::LogError("StyledThemeProvider: Path does not contain ProductNumber");
        return nullptr;
    }
    args.FullUrl = Or(ContentPath(Streaming(), {"Skus", *number, "StyledTheme." + *number + ".json"}));
    return JsonLoader::LoadWebAsset(std::move(args));
}

// ---- misc data ---------------------------------------------------------------

std::shared_ptr<Asset> MiscDataProvider::LoadWebAsset(AssetArgs args)
{
    const auto& o = *_options;
    FillWeb(args, o, Service(o.Endpoints, &ZorvEndpoints::MiscData),
            OrderedStringMap{{"ProductNumber", o.SkuId}, {"ModelId", o.ModelId}, {"Revision", o.Revision}},
            ResponseRequest::JSON, false);
    return JsonLoader::LoadWebAsset(std::move(args));
}

std::shared_ptr<Asset> MiscDataProvider::LoadStreamingFileAsset(AssetArgs args)
{
    const auto& o = *_options;
    // Model "7" at revision "2" is stored as "7_2.json" in the product's folder under MiscData.
    // The resource load uses the same name without the extension, so the two need to change
    // together.
    args.FullUrl = Or(ContentPath(Streaming(), {FOLDER, o.SkuId, o.ModelId + "_" + o.Revision + ".json"}));
    return JsonLoader::LoadWebAsset(std::move(args));
}

std::shared_ptr<Asset> MiscDataProvider::LoadResourceAsset(AssetArgs args)
{
    const auto& o = *_options;
    args.FullUrl = Or(ResourcePath({FOLDER, o.SkuId, o.ModelId + "_" + o.Revision}));
    return JsonLoader::LoadResourceAsset(std::move(args));
}

// Headers for the save and delete requests. The token service comes from the provider's options,
// but the endpoints come from the caller and may differ from the ones in the options.
OrderedStringMap MiscDataProvider::MiscHeaders(const std::shared_ptr<ZorvEndpoints>& endpoints) const
{
    // Both calls ask for the token with the plain misc-data address, although the requests
    // themselves go to the save and delete addresses.
    const std::string tokenUrl = Service(endpoints, &ZorvEndpoints::MiscData);
    // When there are no token headers, an empty map takes their place so that the content type can
    // still be set and sent.
    auto headers = AuthHeadersFor(_options->ZorvVesskService, tokenUrl, tokenUrl)
                       .value_or(OrderedStringMap{});
    headers.Set("Content-Type", "application/json");
    return headers;
}

namespace
{
// Copies a JSON value and drops object members that are null, at any depth. Members that only
// become empty stay: {"a": {"b": null}} turns into {"a": {}}.
Engine::Json WithoutNulls(const Engine::Json& value)
{
    if (value.is_object())
    {
        Engine::Json out = Engine::Json::object();
        for (auto it = value.begin(); it != value.end(); ++it)
        {
            if (!it.value().is_null())
                out[it.key()] = WithoutNulls(it.value());
        }
        return out;
    }
    if (value.is_array())
    {
        Engine::Json out = Engine::Json::array();
        // Null array items are kept, because dropping them would shift the items after them: [1,
        // null, 2] keeps its three places. Objects inside the array are still cleaned.
        for (const auto& item : value)
            out.push_back(WithoutNulls(item));
        return out;
    }
    // Plain values end the recursion. A null passed in at the top also comes back as null, since
    // only object members are left out.
    return value;
}

std::string WriteRecord(const MiscDataProvider::MiscPostData& record)
{
    Engine::Json json = Engine::Json::object();
    json["productNumber"] = record.productNumber;
    json["modelId"] = record.modelId;
    json["revision"] = record.revision;
    // The key is written only when there is a body, so a delete record has no "body" member at all
    // rather than a null one.
    if (record.body)
        json["body"] = *record.body;
    return Engine::WriteJson(json);
}
}  // namespace

std::shared_ptr<Asset> MiscDataProvider::GetPostAsset(const std::string& skuId, const std::string& modelId,
                                                      const std::string& revision, const Engine::Json& data,
                                                      const std::shared_ptr<ZorvEndpoints>& endpoints)
{
    // The data is serialized here and then again as part of the record, so the receiver gets
    // "body" as a JSON string that has to be parsed a second time, not as a nested object.
    MiscPostData record{skuId, modelId, revision, Engine::WriteJson(WithoutNulls(data))};
    AssetArgs args;
    args.FullUrl = Service(endpoints, &ZorvEndpoints::MiscDataSave);
    args.OperationType = ModelSDK::HTTPMethod::POST;
    args.CustomHeaders = MiscHeaders(endpoints);
    args.DisposeOnFinish = false;
    // The asset is built directly with the record as its text, bypassing the loader. The product,
    // model and revision come from the parameters, not from the provider's options.
    return std::make_shared<ModelSDK::Assets::JsonAsset>(std::move(args), WriteRecord(record), false);
}

std::shared_ptr<Asset> MiscDataProvider::GetDeleteAsset(const std::string& skuId, const std::string& modelId,
                                                        const std::string& revision,
                                                        const std::shared_ptr<ZorvEndpoints>& endpoints)
{
    // The nullopt body is what sets this record apart from a save; the three identifying values
    // are written the same way.
    MiscPostData record{skuId, modelId, revision, std::nullopt};
    AssetArgs args;
    args.FullUrl = Service(endpoints, &ZorvEndpoints::MiscDataDelete);
    args.OperationType = ModelSDK::HTTPMethod::DELETE;
    args.CustomHeaders = MiscHeaders(endpoints);
    args.DisposeOnFinish = false;
    return std::make_shared<ModelSDK::Assets::JsonAsset>(std::move(args), WriteRecord(record), false);
}

// ---- product data --------------------------------------------------------------

std::shared_ptr<Asset> BiProductDataProvider::LoadWebAsset(AssetArgs args)
{
    const auto& o = *_options;
    const std::string endpoint = o.Endpoints ? o.Endpoints->FindEndpoint("ravapp_products").value_or("") : "";
    // The product number is one segment of the address: escaped, so it cannot reach another
    // path or replace the query; a number that cannot be one segment fails the asset.
    const auto segment = ModelSDK::Providers::UrlSegment(o.SkuId);
    // Only a usable segment fills in the request. The token is asked for the bare endpoint, so it
    // does not vary with the product number, while the address gets the number appended: endpoint
    // "e" and product "100" give "e/100".
    if (segment)
    {
        FillWeb(args, o, endpoint + "/" + *segment,
                OrderedStringMap{{"culture", o.Culture}, {"market", o.Market}}, ResponseRequest::JSON,
                endpoint, false);
    }
    // Built here instead of through JsonLoader because the two flags below have to be set on the
    // asset before it is returned.
    auto asset = std::make_shared<ModelSDK::Assets::JsonAsset>(std::move(args));
    asset->Optional = true;
    // An unusable product number still yields an asset, marked invalid, so the caller sees a
    // failed optional load and not a null pointer.
    asset->MarkedInvalid = !segment;
    return asset;
}

std::shared_ptr<Asset> BiProductDataProvider::LoadStreamingFileAsset(AssetArgs args)
{
    const auto& sku = _options->SkuId;
    args.FullUrl = Or(ContentPath(Streaming(), {"Skus", sku, "ProductData." + sku + ".json"}));
    return JsonLoader::LoadWebAsset(std::move(args));
}

std::shared_ptr<Asset> BiProductDataProvider::LoadResourceAsset(AssetArgs args)
{
    const auto& sku = _options->SkuId;
    args.FullUrl = Or(ResourcePath({FOLDER, sku, sku}));
    return JsonLoader::LoadResourceAsset(std::move(args));
}

// ---- global data -------------------------------------------------------------

std::shared_ptr<Asset> ConflictingElementsProvider::LoadWebAsset(AssetArgs args)
{
    const auto& o = *_options;
    FillWeb(args, o, Service(o.Endpoints, &ZorvEndpoints::ConflictingElements), std::nullopt, ResponseRequest::JSON,
            false);
    return JsonLoader::LoadWebAsset(std::move(args));
}

template <class Loader, class Options>
std::shared_ptr<Asset> ApplicationFileProvider<Loader, Options>::LoadStreamingFileAsset(AssetArgs args)
{
    // The name and extension are constants given by the derived constructors, not content, so the
    // path is joined directly without ContentPath's check.
    args.FullUrl = (Streaming() / "Text" / (std::string(_name) + _extension)).string();
    return this->Loader::LoadWebAsset(std::move(args));
}

template <class Loader, class Options>
std::shared_ptr<Asset> ApplicationFileProvider<Loader, Options>::LoadFileAsset(AssetArgs args)
{
    args.FullUrl = (Offline() / "Text" / (std::string(_name) + _extension)).string();
    return this->Loader::LoadFileAsset(std::move(args));
}

template <class Loader, class Options>
std::shared_ptr<Asset> ApplicationFileProvider<Loader, Options>::LoadResourceAsset(AssetArgs args)
{
    // Resources are addressed by name alone, so the extension is left out and the prefix is
    // "ZORV/" rather than the "Text" folder used on disk.
    args.FullUrl = std::string("ZORV/") + _name;
    return this->Loader::LoadResourceAsset(std::move(args));
}

template class ApplicationFileProvider<ModelSDK::Assets::JsonLoader, ConflictingElementsProviderOptions>;
template class ApplicationFileProvider<ModelSDK::Assets::XmlLoader, StickerRotationsProviderOptions>;

std::shared_ptr<Asset> MaterialLibraryProvider::LoadWebAsset(AssetArgs args)
{
    const auto& o = *_options;
    FillWeb(args, o, Service(o.Endpoints, &ZorvEndpoints::SpecialMaterials), std::nullopt, ResponseRequest::JSON,
            false);
    return JsonLoader::LoadWebAsset(std::move(args));
}

std::shared_ptr<Asset> MaterialLibraryProvider::LoadStreamingFileAsset(AssetArgs args)
{
    args.FullUrl = (Streaming() / "Text" / "SpecialMaterials.json").string();
    return JsonLoader::LoadWebAsset(std::move(args));
}

std::shared_ptr<Asset> SkuPerformanceConfigProviderHelper::LoadWebAsset(AssetArgs args)
{
    const auto& o = *_options;
    const std::string endpoint = o.Endpoints ? o.Endpoints->FindEndpoint("sku_performance_configs").value_or("") : "";
    // The endpoint is optional. When it is not configured, the asset is built from an empty text
    // and no web request is prepared, so a setup without this service does not have to treat it as
    // an error.
    if (endpoint.empty())
        return std::make_shared<ModelSDK::Assets::JsonAsset>(std::move(args), std::string(), true);
    FillWeb(args, o, endpoint, std::nullopt, ResponseRequest::JSON, false);
    return JsonLoader::LoadWebAsset(std::move(args));
}

std::shared_ptr<Asset> SkuPerformanceConfigProviderHelper::LoadStreamingFileAsset(AssetArgs args)
{
    args.FullUrl = (Streaming() / "Text" / "sku_performance_config.json").string();
    // FillWeb does not run for streaming loads, so the response type has to be set here if the
    // request is to ask for JSON.
    args.PreferredResponseType = ResponseRequest::JSON;
    return JsonLoader::LoadWebAsset(std::move(args));
}

// ---- XML -------------------------------------------------------------------------

std::shared_ptr<Asset> SubmodelAssetProvider::LoadWebAsset(AssetArgs args)
{
    const auto& o = *_options;
    FillWeb(args, o, o.AbsPath, std::nullopt, ResponseRequest::NONE, false);
    return XmlLoader::LoadWebAsset(std::move(args));
}

std::shared_ptr<Asset> SubmodelAssetProvider::LoadStreamingFileAsset(AssetArgs args)
{
    // A mutable reference, because the new path is written back to the shared record. Later loads
    // from the same options, web and offline included, then use the ".xml" name too.
    auto& o = *_options;
    std::string path = o.AbsPath;
    const std::string from = ".kordl";
    // Replaces each occurrence, so "a/b.kordl" becomes "a/b.xml". The search resumes 4 characters
    // on, just past the ".xml" written in its place, so replaced text is not scanned again.
    for (auto pos = path.find(from); pos != std::string::npos; pos = path.find(from, pos + 4))
        path.replace(pos, from.size(), ".xml");
    o.AbsPath = path;
    args.FullUrl = Or(ContentPathWithRelative(Streaming(), {"Skus", o.SkuID}, o.AbsPath));
    return XmlLoader::LoadWebAsset(std::move(args));
}

std::shared_ptr<Asset> SubmodelAssetProvider::LoadFileAsset(AssetArgs args)
{
    // Under the data folder like every other offline copy.
    const auto& o = *_options;
    args.FullUrl = Or(ContentPathWithRelative(Offline(), {"SKUs", o.SkuID}, o.AbsPath));
    return XmlLoader::LoadFileAsset(std::move(args));
}

std::shared_ptr<Asset> StickerRotationsProvider::LoadWebAsset(AssetArgs args)
{
    const auto& o = *_options;
    // Missing endpoints are reported by an exception here, unlike the loads that go through
    // Service and carry on with an empty address. The check comes before the dereference on the
    // next step.
    if (!o.Endpoints)
        throw EndpointNotFoundException("The endpoint 'stickersrotation' is not configured");
    FillWeb(args, o, o.Endpoints->GetEndpoint("stickersrotation"), std::nullopt, ResponseRequest::XML, false);
    return XmlLoader::LoadWebAsset(std::move(args));
}


// ---- textures ---------------------------------------------------------------------

std::string BoxImageTextureProvider::CleanedFileName(const std::string& url)
{
    std::string text = url;
    if (const auto scheme = text.find("://"); scheme != std::string::npos)
        text = text.substr(scheme + 3);
    for (char& c : text)
    {
        if (c == '/' || c == '\\' || c == '\0')
            c = '_';
    }
    // The extension is added even when the address already ends in one, so "host/a.png" is stored
    // as "host_a.png.png". Whatever writes the offline copies must use the same rule for the names
    // to match.
    return text + ".png";
}

std::shared_ptr<Asset> BoxImageTextureProvider::LoadWebAsset(AssetArgs args)
{
    const auto& o = *_options;
    OrderedStringMap queries{{"autocrop", "0"}};
    // A width of zero or less means no preference: the parameter is left out and only "autocrop"
    // is sent.
    if (o.Width > 0)
        queries.Set("width", std::to_string(o.Width));
    FillWeb(args, o, o.Url, std::move(queries), ResponseRequest::NONE, false);
    return TextureLoader::LoadWebAsset(std::move(args));
}

std::shared_ptr<Asset> BoxImageTextureProvider::LoadStreamingFileAsset(AssetArgs args)
{
    // The box image has no file path under the product folder here; its web address itself is
    // given to the streaming mapper, which may turn it into another one.
    args.FullUrl = _options->Url;
    return TextureLoader::LoadWebAsset(MapStreaming(std::move(args)));
}

std::shared_ptr<Asset> BoxImageTextureProvider::LoadFileAsset(AssetArgs args)
{
    const auto& o = *_options;
    args.FullUrl = Or(ContentPath(Offline(), {"SKUs", o.SkuId, CleanedFileName(o.Url)}));
    return TextureLoader::LoadFileAsset(std::move(args));
}

std::shared_ptr<Asset> PathTextureProviderBase::LoadWebAsset(AssetArgs args)
{
    // Downloads of these images are always marked for the disk cache; the constructor's
    // saveStreaming choice affects the streaming load only.
    FillWeb(args, *_pathOptions, _pathOptions->AbsPath, std::nullopt, ResponseRequest::NONE, true);
    return TextureLoader::LoadWebAsset(std::move(args));
}

std::shared_ptr<Asset> PathTextureProviderBase::LoadStreamingFileAsset(AssetArgs args)
{
    args.FullUrl = Or(ContentPathWithRelative(Streaming(), {"Skus", _pathOptions->SkuID}, _pathOptions->AbsPath));
    if (_saveStreaming)
        args.SaveToDisk = true;
    return TextureLoader::LoadWebAsset(MapStreaming(std::move(args)));
}

std::shared_ptr<Asset> PathTextureProviderBase::LoadFileAsset(AssetArgs args)
{
    args.FullUrl = Or(ContentPathWithRelative(Offline(), {"SKUs", _pathOptions->SkuID}, _pathOptions->AbsPath));
    return TextureLoader::LoadFileAsset(std::move(args));
}

std::string StoryAssetProvider::FixImageResolutionsInUrlParams(const std::string& url,
                                                              std::pair<std::int32_t, std::int32_t> size)
{
    // The fragment is split off first, so a "?" inside it is not mistaken for the query, and it is
    // put back at the very end. For "img?a=1&width=50#top" and the size {1600, 900} the result is
    // "img?a=1&width=1600&height=900#top".
    const auto fragmentAt = url.find('#');
    const std::string fragment = fragmentAt == std::string::npos ? "" : url.substr(fragmentAt);
    const std::string withoutFragment = url.substr(0, fragmentAt);
    const auto queryAt = withoutFragment.find('?');
    const std::string base = withoutFragment.substr(0, queryAt);
    std::string query = queryAt == std::string::npos ? "" : withoutFragment.substr(queryAt + 1);

    std::vector<std::string> kept;
    std::size_t start = 0;
    // The condition allows start to equal the length, which happens after a trailing "&"; substr
    // at that position is valid and gives an empty piece. An empty query skips the loop.
    while (start <= query.size() && !query.empty())
    {
        const auto end = query.find('&', start);
        std::string piece = query.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string name = piece.substr(0, piece.find('='));
        // Names are compared whole and case-sensitively, so "maxwidth=5" survives. Empty pieces,
        // as from "a=1&&b=2", are dropped, and the rest keep their order.
        if (!piece.empty() && name != "width" && name != "height")
            kept.push_back(piece);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // The two sizes are added last, so kept is never empty and the "?" written below is always
    // followed by a parameter.
    kept.push_back("width=" + std::to_string(size.first));
    kept.push_back("height=" + std::to_string(size.second));
    std::string result = base + "?";
    for (std::size_t i = 0; i < kept.size(); ++i)
        result += (i == 0 ? "" : "&") + kept[i];
    return result + fragment;
}

std::shared_ptr<Asset> StoryAssetProvider::LoadWebAsset(AssetArgs args)
{
    const auto& o = *_options;
    // The token is asked for the address as given in the options, while the download uses the one
    // with the size parameters rewritten.
    FillWeb(args, o, FixImageResolutionsInUrlParams(o.AbsPath, o.StoryAssetImageResolution), std::nullopt,
            ResponseRequest::NONE, o.AbsPath, true);
    return TextureLoader::LoadWebAsset(std::move(args));
}

std::shared_ptr<Asset> StoryAssetProvider::LoadStreamingFileAsset(AssetArgs args)
{
    args.FullUrl = _options->AbsPath;
    args.SaveToDisk = true;
    return TextureLoader::LoadWebAsset(MapStreaming(std::move(args)));
}

std::shared_ptr<Asset> StoryAssetProvider::LoadFileAsset(AssetArgs)
{
    // Asking for this load method throws instead of returning a failed asset, so callers have to
    // choose the web or streaming method for story images.
    throw Engine::NotImplementedException("Story images are not loaded from offline files");
}

std::shared_ptr<Asset> StoryAssetProvider::LoadResourceAsset(AssetArgs)
{
    throw Engine::NotImplementedException("Story images are not loaded from resources");
}

std::shared_ptr<Asset> AddressTextureProviderBase::LoadWebAsset(AssetArgs args)
{
    FillWeb(args, *_options, _options->AbsPath, std::nullopt, ResponseRequest::NONE, _saveWebToDisk);
    return TextureLoader::LoadWebAsset(std::move(args));
}

std::shared_ptr<Asset> AddressTextureProviderBase::LoadStreamingFileAsset(AssetArgs args)
{
    // Without the flag the caller's FullUrl is used as it came, so it must already be set; the
    // mapper is applied in both cases.
    if (_streamingCopyAtAddress)
    {
        args.FullUrl = _options->AbsPath;
        args.SaveToDisk = true;
    }
    return TextureLoader::LoadWebAsset(MapStreaming(std::move(args)));
}

std::shared_ptr<Asset> AudioProvider::LoadWebAsset(AssetArgs args)
{
    FillWeb(args, *_options, _options->AbsPath, std::nullopt, ResponseRequest::NONE, false);
    return AudioLoader::LoadWebAsset(std::move(args));
}

}  // namespace VEXO::ZORV::Providers
