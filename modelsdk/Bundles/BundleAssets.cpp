/*
 * Turns asset bundles, downloaded, cached or handed in, into brick geometry, decoration textures
 * and sticker sheets. CreateRequest picks the source and records the choice in LastRequest, which
 * later decides whether a download is stored or a bad cached copy is dropped. When the data is
 * there, each subclass's OnFinishedSuccessful calls ReadBundle, takes its content out, releases
 * the bundle and calls KeepDownload last. A bundle passed to a constructor runs through the same
 * unpacking at once. Unloading destroys the objects an asset unpacked itself but leaves alone
 * those it merely wraps.
 */
#include "modelsdk/Bundles/BundleAssets.h"

#include <stdexcept>
#include <unordered_set>

#include "engine/io/Json.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/xml/Xml.h"
#include "modelsdk/Assets/AssetSizeMonitor.h"
#include "modelsdk/Bundles/GeometryUtils.h"
#include "modelsdk/Cache/DataDiskCache.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Providers/Storage.h"
#include "modelsdk/Utils/DeviceFacts.h"
#include "modelsdk/Utils/Utils.h"

namespace VEXO::ModelSDK::Assets
{

namespace
{

// An override that is set wins in both directions: false makes a low-tier device count as a normal
// one, and the device is not asked at all.
bool IsLowTier()
{
    return BrickGeometryAsset::LowTierOverride ? *BrickGeometryAsset::LowTierOverride
                                               : VEXO::Base::DeviceUtils::IsLowTierDevice();
}

// Gives one entry per mesh filter, not per distinct mesh: two filters sharing a mesh of 500
// vertices give two entries of 500. Filters without a mesh are skipped.
std::vector<MeshDescription> DescribeMeshes(const Engine::GameObject& root)
{
    std::vector<MeshDescription> meshes;
    for (auto* filter : root.GetComponentsInChildren<Engine::MeshFilter>(true))
    {
        if (!filter->sharedMesh)
            continue;
        const auto& mesh = *filter->sharedMesh;
        MeshDescription d;
        d.vertexCount = static_cast<std::uint64_t>(mesh.vertexCount());
        d.hasNormals = !mesh.normals().empty();
        d.hasTangents = !mesh.tangents().empty();
        d.hasColors = !mesh.colors().empty();
        d.hasBoneWeights = !mesh.boneWeights().empty();
        // Adds one size of 2 for each channel that holds data, without its index: a mesh with UVs
        // in channels 0 and 2 gives the list 2, 2.
        for (int c = 0; c < Engine::Mesh::kUvChannels; ++c)
            if (!mesh.GetUVs(c).empty())
                d.uvChannelSizes.push_back(2);
        meshes.push_back(std::move(d));
    }
    return meshes;
}

// Ignores a null texture, so callers can pass optional maps without a check, such as a shell map
// that was not loaded on a low-tier device.
void RegisterTexture(const std::shared_ptr<Engine::Texture2D>& texture, const Asset* owner)
{
    if (!texture)
        return;
    TextureDescription d;
    d.width = texture->width();
    d.height = texture->height();
    d.format = static_cast<int>(texture->format());
    AssetSizeMonitor::RegisterTexture(&d, owner);
}

// Does nothing once the pointer is null, so it can run twice on one path: an unpack that throws
// after its own Release reaches the catch block, which calls it again.
void Release(std::shared_ptr<Engine::AssetBundle>& bundle)
{
    if (bundle)
    {
        bundle->Unload(false);
        bundle.reset();
    }
}

// ReleaseAsset acts on the object itself, while reset drops just this pointer. Anyone else holding
// the same shared pointer keeps a non-null pointer to a released object, so use this for objects
// the asset owns and not for wrapped ones.
template <class T>
void DestroyAndForget(std::shared_ptr<T>& object)
{
    if (object)
    {
        object->ReleaseAsset();
        object.reset();
    }
}

}  // namespace

// ---- BundleAsset -------------------------------------------------------------------------------

BundleAsset::BundleAsset(AssetArgs args, std::shared_ptr<Engine::AssetBundle> bundle)
    : Asset(std::move(args)), Bundle_(std::move(bundle))
{
    // A given bundle counts as Complete from the start; UnpackGivenBundle takes that back if the
    // content turns out to be unusable.
    if (Bundle_)
        EntityStatus = ModelSDK::EntityStatus::Complete;
}

std::shared_ptr<Engine::AssetBundle> BundleAsset::LoadBundleFromMemory(const std::vector<std::uint8_t>& bytes)
{
    return Engine::AssetBundle::LoadFromMemory(bytes);
}

std::shared_ptr<Engine::AssetBundle> BundleAsset::LoadBundleFromFile(const std::string& path)
{
    return Engine::AssetBundle::LoadFromFile(path);
}

void BundleAsset::CreateRequest(const std::string& url)
{
    // Starts from a blank record, because flags left from an earlier request would mislead
    // KeepDownload and could make ReportWrongAsset remove a cache entry this request never used.
    LastRequest = BundleRequestInfo{};
    LastRequest.url = url;
    // Downloaded bundles go to the data disk cache's "bundles" folder unless a folder was set.
    if (!Engine::AssetBundleCache::IsReady())
        Engine::AssetBundleCache::SetCacheFolder(DataDiskCache::BundleCachePath());
    // This branch comes before the manifest lookup and leaves usesBundleCache false, so when
    // nothing cached is found and the bundle is requested from the URL, KeepDownload will not
    // store it.
    if (TryLoadLatestFromCache)
    {
        LastRequest.version = 0;
        // Cache-only mode means no network: a copy of the bundle already cached under the asset's
        // cache name serves, the most recently written one when there are several.
        const std::string name = Storage::BundleManifest::CacheName(*this);
        if (const auto version = Storage::BundleManifest::NewestCachedVersion(name))
        {
            if (auto cached = Engine::AssetBundleCache::Load(name, *version))
            {
                LastRequest.cacheName = name;
                LastRequest.hash = *version;
                LastRequest.servedFromCache = true;
                // The cached bytes are wrapped as a finished request with status 200, so
                // ReadBundle takes them through DownloadedData just as it does a real download.
                WebRequest = std::make_unique<CannedAssetWebRequest>("GET", url, 200, std::move(*cached));
                return;
            }
        }
        CreateWebRequest(url);
        return;
    }
    if (Args.Manifest)
    {
        const CachedAssetBundle entry = Args.Manifest->GetCacheEntry(*this);
        // Set before the cache is tried, so that after a miss KeepDownload still knows the name
        // and hash under which to store the download.
        LastRequest.usesBundleCache = true;
        LastRequest.cacheName = entry.name;
        LastRequest.hash = entry.hash;
        if (auto cached = Engine::AssetBundleCache::Load(entry.name, entry.hash))
        {
            LastRequest.servedFromCache = true;
            // Answered from the bundle cache: nothing goes over the network.
            WebRequest = std::make_unique<CannedAssetWebRequest>("GET", url, 200, std::move(*cached));
            return;
        }
    }
    CreateWebRequest(url);
}

// Has no return statement, so it depends on LogError leaving by an exception.
std::vector<std::uint8_t> BundleAsset::GetPostData()
{
    VEXOLogger::LogError<NotSupportedException>(ModelSDKLogCategories::BundleAsset, "Cannot upload asset bundles");
}

void BundleAsset::ReportWrongAsset() const
{
    if (Tracking)
        Tracking->RecordWrongAssetError(TypeName(), Args);
}

void BundleAsset::ReportWrongAsset(const std::string& message) const
{
    // Every way an unpack fails comes here. A copy from the bundle cache that does not unpack (cut
    // short on disk, or refused by this reader) would fail every later load of the asset as well:
    // it is dropped, so the next load downloads the bundle again.
    if (LastRequest.servedFromCache)
        Engine::AssetBundleCache::Remove(LastRequest.cacheName, LastRequest.hash);
    ReportWrongAsset();
    if (ContentChecker)
        ContentChecker->RecordError(ContentErrorType::WrongAsset, message);
}

// A web request takes precedence over a bundle already held, and its data replaces Bundle_. With
// no request, a bundle given to the constructor is used as it is. Data that cannot be opened is
// reported as a wrong asset and then also reaches the warning at the end; having neither source
// gives just the warning.
bool BundleAsset::ReadBundle()
{
    if (WebRequest)
    {
        try
        {
            const auto& bytes = WebRequest->DownloadedData();
            Bundle_ = Engine::AssetBundle::Open(bytes);
            return true;
        }
        catch (const std::exception&)
        {
            ReportWrongAsset("Can't unpack " + TypeName() + "asset bundle for with ID " + Args.ID);
        }
    }
    else if (Bundle_)
    {
        return true;
    }
    VEXOLogger::LogWarning(ModelSDKLogCategories::BundleAsset, "Can't unpack '{0}' asset bundle for with ID '{1}'",
                           TypeName(), Args.ID);
    return false;
}

// Stores nothing for a bundle given to the constructor, for a request made without a manifest
// entry, or for bytes that came from the cache already. The bytes are read from WebRequest and not
// from Bundle_, which is why callers may release the bundle first.
void BundleAsset::KeepDownload() const
{
    if (WebRequest && LastRequest.usesBundleCache && !LastRequest.servedFromCache)
        Engine::AssetBundleCache::Store(LastRequest.cacheName, LastRequest.hash,
                                        WebRequest->DownloadedData());
}

// Without a bundle this does nothing, and the asset waits for a normal download. Otherwise the
// result of the unpack decides: success keeps the Complete status set by the base constructor,
// failure replaces it.
void BundleAsset::UnpackGivenBundle()
{
    if (!Bundle_ || OnFinishedSuccessful())
        return;
    EntityStatus = ModelSDK::EntityStatus::FailedData;
    MarkedInvalid = true;
}

void BundleAsset::Unload()
{
    Release(Bundle_);
}

// ---- BrickGeometryAsset ------------------------------------------------------------------------

bool BrickGeometryAsset::OffsetDecorationSurfaces = true;
// These switches are read while a brick is being unpacked, so a change affects later unpacks and
// not geometry that has already been processed.
bool BrickGeometryAsset::ScaleDownBricks = false;
bool BrickGeometryAsset::IgnoreNormalMaps = false;
std::optional<bool> BrickGeometryAsset::LowTierOverride;

BrickGeometryAsset::BrickGeometryAsset(AssetArgs args, std::shared_ptr<Engine::AssetBundle> bundle)
    : BundleAsset(std::move(args), std::move(bundle))
{
    // Has to be called from the subclass constructor: while the BundleAsset constructor runs, a
    // virtual call does not yet reach this class's OnFinishedSuccessful. The other bundle types do
    // the same.
    UnpackGivenBundle();
}

BrickGeometryAsset::BrickGeometryAsset(std::shared_ptr<Engine::GameObject> geometry) : BundleAsset(AssetArgs{}, nullptr)
{
    if (geometry)
    {
        // The name must be read before the next line moves the pointer away and leaves geometry
        // null.
        Args.ID = geometry->name;
        FbxGeometry = std::move(geometry);
        // The object is shared with its maker and with other wrappers of it: not this asset's to
        // destroy.
        CustomGeometry = true;
        EntityStatus = ModelSDK::EntityStatus::Complete;
    }
    else
    {
        MarkedInvalid = true;
    }
}

// Takes everything needed out of the bundle, adjusts the geometry, parses the part info and then
// releases the bundle. Missing geometry or an exception at any step rejects the whole brick, while
// missing meta text, part info or texture maps do not.
bool BrickGeometryAsset::OnFinishedSuccessful()
{
    if (!ReadBundle())
        return false;
    const std::string& id = Args.ID;
    const std::string prefix = "Brick with ID: '" + id + "' in revision: '" + Args.Revision + "'";
    try
    {
        FbxGeometry = Bundle_->LoadGameObject(id);
        // The meta text is not kept in the asset. It goes to the data disk cache, where MetaXml
        // looks it up under the same key: id 3001 gives MetaXmlText_3001.xml. Without a disk cache
        // the text is dropped here.
        if (auto meta = Bundle_->LoadText(id))
        {
            if (IDataDiskCache* cache = DiskCache())
                cache->SaveRawData(MetaXmlKey(id), meta->bytes);
            meta->ReleaseAsset();
        }
        std::string partInfoText;
        if (auto partInfo = Bundle_->LoadText(PART_INFO_FILE))
        {
            // Copied out before ReleaseAsset, since the JSON is parsed further down, after the
            // geometry has been checked.
            partInfoText = partInfo->text;
            partInfo->ReleaseAsset();
        }
        if (!IsLowTier() && !IgnoreNormalMaps)
            ShellNormalMap = Bundle_->LoadTexture("shell");
        AlphaMap = Bundle_->LoadTexture("alpha");
        if (!FbxGeometry)
        {
            Release(Bundle_);
            const std::string message = prefix + " did not have any FBX content in it. Notify Pipeline team";
            ReportWrongAsset(message);
            VEXOLogger::LogPopupAndWarningMessage(ModelSDKLogCategories::BrickGeometryAsset, message);
            return false;
        }
        GeometryUtils::DeleteMaterialReferences(*FbxGeometry);
        if (ScaleDownBricks)
            GeometryUtils::ScaleDownTransform(*FbxGeometry, 0.006f);
        if (OffsetDecorationSurfaces)
            OffsetDecorations();
        if (!partInfoText.empty())
        {
            // If parsing throws, the catch block below rejects the brick, even though its geometry
            // was loaded.
            const auto json = Engine::Json::parse(partInfoText);
            PartInfo info;
            // Yields an empty string when the document is not an object, the key is missing or the
            // value is not a string. For example, IsFoil written as the JSON boolean true is read
            // as empty, so IsFoil() returns false; it has to be the string "true" to reach the
            // conversion.
            auto text = [&](const char* key) { return json.is_object() && json.contains(key) && json[key].is_string()
                                                          ? json[key].get<std::string>()
                                                          : std::string(); };
            info.ItemId = text("ItemId");
            info.Name = text("Name");
            info.Item = text("Item");
            info.SuperDesign = text("SuperDesign");
            info.ElementLength = text("ElementLength");
            info.ImprintetElementNumber = text("ImprintetElementNumber");
            info.IsFoil = text("IsFoil");
            PartMetaData = info;
        }
        // The geometry and textures used below stay usable, because Release unloads the bundle
        // without the objects already loaded from it.
        Release(Bundle_);
        AssetSizeMonitor::RegisterGeometry(DescribeMeshes(*FbxGeometry));
        RegisterTexture(ShellNormalMap, this);
        // Comes last so that an exception in any earlier step skips it and a bundle that failed is
        // not stored.
        KeepDownload();
        return true;
    }
    catch (const std::exception&)
    {
        const std::string message = prefix + " is corrupted and could not be decompressed. Notify pipeline team.";
        ReportWrongAsset(message);
        Release(Bundle_);
        VEXOLogger::LogPopupAndWarningMessage(ModelSDKLogCategories::BrickGeometryAsset, message);
        return false;
    }
}

// Pushes decoration surfaces out along their normals by 0.01. The shift is written into the shared
// mesh itself, so running this twice on the same geometry would move the surfaces twice.
void BrickGeometryAsset::OffsetDecorations()
{
    if (FbxGeometry->childCount() == 0)
        return;
    // Surfaces may share a mesh (one glTF mesh drawn by several nodes): each mesh moves once.
    std::unordered_set<const Engine::Mesh*> offset;
    for (auto* filter : FbxGeometry->GetComponentsInChildren<Engine::MeshFilter>(true))
    {
        Engine::Transform* parent = filter->transform()->parent();
        // Matches the start of the parent's name, with case: Decoration_1 qualifies, MyDecoration
        // and decoration_1 do not. The name of the filter's own object plays no part.
        if (parent == nullptr || parent->gameObject()->name.rfind("Decoration", 0) != 0 || !filter->sharedMesh)
            continue;
        if (!offset.insert(filter->sharedMesh.get()).second)
            continue;
        auto& mesh = *filter->sharedMesh;
        std::vector<Engine::Vector3> vertices = mesh.vertices();
        const auto& normals = mesh.normals();
        // Stops at the shorter list, so a mesh without normals keeps its vertices. A vertex at (1,
        // 2, 3) with normal (0, 1, 0) moves to (1, 2.01, 3).
        for (size_t i = 0; i < vertices.size() && i < normals.size(); ++i)
            vertices[i] = vertices[i] + normals[i] * 0.01f;
        mesh.SetVertices(std::move(vertices));
        // The bounds were computed for the old vertex positions and must follow the shift.
        mesh.RecalculateBounds();
    }
}

// Keeps the text after the first successful read. A miss is not remembered, so a later call asks
// the disk cache again and can succeed once the brick has been unpacked.
const std::string& BrickGeometryAsset::MetaXml()
{
    if (!_metaXml)
    {
        std::optional<std::vector<std::uint8_t>> bytes;
        if (IDataDiskCache* cache = DiskCache())
            bytes = cache->LoadRawBytes(MetaXmlKey(Args.ID));
        if (!bytes)
        {
            // Static because the method returns a reference, which must outlive the call.
            static const std::string none;
            return none;
        }
        _metaXml = std::string(bytes->begin(), bytes->end());
    }
    return *_metaXml;
}

// False as well when part info is absent or has no usable IsFoil entry.
bool BrickGeometryAsset::IsFoil() const
{
    if (!PartMetaData || PartMetaData->IsFoil.empty())
        return false;
    return Utils::ConvertStringToBool(PartMetaData->IsFoil);
}

// Stops a running download before dropping anything. A wrapped geometry stays referenced by this
// asset, and part info and meta text that were already read are kept too.
void BrickGeometryAsset::UnloadResources()
{
    StopIfDownloading();
    Release(Bundle_);
    if (!CustomGeometry)
    {
        DestroyAndForget(FbxGeometry);
        DestroyAndForget(ShellNormalMap);
        DestroyAndForget(AlphaMap);
    }
    EntityStatus = ModelSDK::EntityStatus::Init;
}

// ---- DecorationAsset ---------------------------------------------------------------------------

DecorationAsset::DecorationAsset(AssetArgs args, std::shared_ptr<Engine::AssetBundle> bundle)
    : BundleAsset(std::move(args), std::move(bundle))
{
    UnpackGivenBundle();
}

// Registers the texture's size here, but not the asset with the processor registry: no shared
// pointer to this object exists during construction. FromTexture does that step afterwards.
DecorationAsset::DecorationAsset(std::shared_ptr<Engine::Texture2D> texture) : BundleAsset(AssetArgs{}, nullptr)
{
    if (texture)
    {
        Args.ID = texture->name;
        Decoration = std::move(texture);
        _wrapsTexture = true;
        RegisterTexture(Decoration, this);
        EntityStatus = ModelSDK::EntityStatus::Complete;
    }
    else
    {
        MarkedInvalid = true;
    }
}

// Never returns null. Without a texture the caller gets an asset marked invalid, which is not
// registered.
std::shared_ptr<DecorationAsset> DecorationAsset::FromTexture(std::shared_ptr<Engine::Texture2D> texture)
{
    auto asset = std::make_shared<DecorationAsset>(std::move(texture));
    if (asset->Decoration)
        AssetProcessorRegistry::Register(asset);
    return asset;
}

// The texture is looked up by the asset's own ID, so a bundle with images under other names fails.
// The weak_from_this test is needed because shared_from_this throws std::bad_weak_ptr when no
// shared pointer owns the object; inside this try block that would reject a good asset as failed
// postprocessing.
bool DecorationAsset::OnFinishedSuccessful()
{
    if (!ReadBundle())
        return false;
    try
    {
        Decoration = Bundle_->LoadTexture(Args.ID);
        if (!Decoration)
        {
            Release(Bundle_);
            const std::string message = "Can't load required data from DecorationAsset ID '" + Args.ID + "'";
            ReportWrongAsset(message);
            VEXOLogger::LogWarning(ModelSDKLogCategories::DecorationAsset, message);
            return false;
        }
        RegisterTexture(Decoration, this);
        Release(Bundle_);
        KeepDownload();
        // Unpacked during construction there is no owner to register yet.
        if (!weak_from_this().expired())
            AssetProcessorRegistry::Register(std::static_pointer_cast<Asset>(shared_from_this()));
        return true;
    }
    catch (const std::exception&)
    {
        const std::string message = "DecorationAsset '" + Args.ID + "' failed postprocessing";
        ReportWrongAsset(message);
        Release(Bundle_);
        VEXOLogger::LogWarning(ModelSDKLogCategories::DecorationAsset, message);
        return false;
    }
}

void DecorationAsset::UnloadResources()
{
    StopIfDownloading();
    // A wrapped texture may still be in use by its maker, so just the reference is dropped.
    if (_wrapsTexture)
        Decoration.reset();
    else
        DestroyAndForget(Decoration);
    EntityStatus = ModelSDK::EntityStatus::Init;
}

// ---- CompoundDecorationAsset -------------------------------------------------------------------

CompoundDecorationAsset::CompoundDecorationAsset(AssetArgs args, std::shared_ptr<Engine::AssetBundle> bundle)
    : BundleAsset(std::move(args), std::move(bundle))
{
    UnpackGivenBundle();
}

// Accepts whatever textures the bundle holds, without comparing their names with the asset ID; one
// texture is enough, and none is a failure.
bool CompoundDecorationAsset::OnFinishedSuccessful()
{
    if (!ReadBundle())
        return false;
    const std::string& id = Args.ID;
    const std::string& revision = Args.Revision;
    try
    {
        Decorations = Bundle_->LoadAllTextures();
        if (Decorations.empty())
        {
            Release(Bundle_);
            const std::string message = "Decoration with ID: '" + id + "' in revision: '" + revision +
                                        "' did not have any PNG content in it. Notify Pipeline team";
            ReportWrongAsset(message);
            VEXOLogger::LogPopupAndWarningMessage(ModelSDKLogCategories::CompoundDecorationAsset, message);
            return false;
        }
        for (const auto& texture : Decorations)
            RegisterTexture(texture, this);
        Release(Bundle_);
        KeepDownload();
        // Unpacked during construction there is no owner to register yet.
        if (!weak_from_this().expired())
            AssetProcessorRegistry::Register(std::static_pointer_cast<Asset>(shared_from_this()));
        return true;
    }
    catch (const std::exception&)
    {
        ReportWrongAsset("Decoration with ID: " + id + " in revision: " + revision +
                         "is corrupted and could not be decompressed. Notify pipeline team.");
        Release(Bundle_);
        VEXOLogger::LogPopupAndWarningMessage(ModelSDKLogCategories::CompoundDecorationAsset,
                                              "Decoration with ID: '" + id + "' in revision: '" + revision +
                                                  "' is corrupted and could not be decompressed. Notify pipeline team.");
        return false;
    }
}

// Searches in load order and returns the first texture with that exact name. An empty id is
// refused up front, so it cannot match a texture without a name.
std::shared_ptr<Engine::Texture2D> CompoundDecorationAsset::GetAtomicDecoration(const std::string& id) const
{
    if (id.empty())
        return nullptr;
    for (const auto& texture : Decorations)
        if (texture && texture->name == id)
            return texture;
    return nullptr;
}

void CompoundDecorationAsset::UnloadResources()
{
    StopIfDownloading();
    Release(Bundle_);
    for (auto& texture : Decorations)
        DestroyAndForget(texture);
    // The loop leaves null pointers behind; clearing removes them, so an empty list again means
    // that nothing is loaded.
    Decorations.clear();
    EntityStatus = ModelSDK::EntityStatus::Init;
}

// ---- StickerSheetAsset -------------------------------------------------------------------------

StickerSheetAsset::StickerSheetAsset(AssetArgs args, std::shared_ptr<Engine::AssetBundle> bundle)
    : BundleAsset(std::move(args), std::move(bundle))
{
    UnpackGivenBundle();
}

// Adds to the map without clearing it. A child with sheet "12", sticker "3" and text 90 sets
// rotations["12"]["3"] to 90, and a later child with the same pair overwrites it. Children without
// attributes are skipped. When a bad child throws, the entries read before it remain in the map.
void StickerSheetAsset::ReadRotations(const std::string& xml, std::map<std::string, std::map<std::string, int>>& rotations)
{
    const auto doc = Engine::XmlDocument::Parse(xml);
    const auto root = doc.DocumentElement();
    if (!root || root.LocalName() != "rotations")
        throw std::runtime_error("rotations document without a rotations root");
    for (const auto& child : root.ChildElements())
    {
        if (!child.HasAttributes())
            continue;
        const auto value = child.InnerInt();
        // Tests whether a number was found, not whether it is zero, so a rotation of 0 is
        // accepted.
        if (!value)
            throw std::runtime_error("rotation that is not a whole number");
        rotations[std::string(child.Attribute("sheet").Value())][std::string(child.Attribute("sticker").Value())] = *value;
    }
}

// A sheet needs both images and geometry. The rotations document is optional, but one that
// ReadRotations rejects throws into the catch block and fails the whole sheet. Only the geometry
// is counted by the size monitor here; a sticker texture is counted when a DecorationAsset wraps
// it.
bool StickerSheetAsset::OnFinishedSuccessful()
{
    if (!ReadBundle())
        return false;
    // Starts in the middle of a quotation, as the messages below supply the opening quote. ID 77
    // in revision 2 ends up as: Sticker Sheet with ID: '77' in revision: '2'.
    const std::string suffix = Args.ID + "' in revision: '" + Args.Revision + "'";
    try
    {
        _stickerDecorations = Bundle_->LoadAllTextures();
        _stickerGeometry = Bundle_->LoadAllGameObjects();
        if (!_stickerDecorations.empty() && !_stickerGeometry.empty())
        {
            for (const auto& geometry : _stickerGeometry)
                AssetSizeMonitor::RegisterGeometry(DescribeMeshes(*geometry));
            if (auto rotations = Bundle_->LoadText(LOCAL_ROTATION_FILE))
                ReadRotations(rotations->text, StickerRotations);
            Release(Bundle_);
            KeepDownload();
            if (!weak_from_this().expired())
                AssetProcessorRegistry::Register(std::static_pointer_cast<Asset>(shared_from_this()));
            return true;
        }
        Release(Bundle_);
        // Images being present means the geometry is what is missing. When both are missing, the
        // message names the images.
        const std::string message = std::string(!_stickerDecorations.empty()
                                                    ? "No diecut geometry found in Sticker Sheet with ID: '"
                                                    : "No sticker images found in Sticker Sheet with ID: '") +
                                    suffix + ". Notify pipeline team.";
        ReportWrongAsset(message);
        VEXOLogger::LogPopupAndWarningMessage(ModelSDKLogCategories::StickerSheetAsset, message);
        return false;
    }
    catch (const std::exception&)
    {
        const std::string message =
            "Sticker Sheet with ID: '" + suffix + " is corrupted and could not be decompressed. Notify pipeline team.";
        ReportWrongAsset(message);
        Release(Bundle_);
        VEXOLogger::LogPopupAndWarningMessage(ModelSDKLogCategories::StickerSheetAsset, message);
        return false;
    }
}

// The sheet remains the owner of the texture it returns: UnloadResources destroys it even while a
// caller or a DecorationAsset still holds the pointer.
std::shared_ptr<Engine::Texture2D> StickerSheetAsset::GetStickerDeco(const std::string& id) const
{
    if (id.empty())
        return nullptr;
    for (const auto& texture : _stickerDecorations)
        if (texture && texture->name == id)
            return texture;
    return nullptr;
}

// Works like GetStickerDeco, with the same ownership: a BrickGeometryAsset wrapping the result
// must not use it after the sheet is unloaded.
std::shared_ptr<Engine::GameObject> StickerSheetAsset::GetStickerGeometry(const std::string& id) const
{
    if (id.empty())
        return nullptr;
    for (const auto& geometry : _stickerGeometry)
        if (geometry && geometry->name == id)
            return geometry;
    return nullptr;
}

// Destroys the images and geometry for all holders, then empties both lists so that lookups return
// null. StickerRotations keeps its entries.
void StickerSheetAsset::UnloadResources()
{
    StopIfDownloading();
    for (auto& texture : _stickerDecorations)
        DestroyAndForget(texture);
    for (auto& geometry : _stickerGeometry)
        DestroyAndForget(geometry);
    _stickerDecorations.clear();
    _stickerGeometry.clear();
    EntityStatus = ModelSDK::EntityStatus::Init;
}

}  // namespace VEXO::ModelSDK::Assets
