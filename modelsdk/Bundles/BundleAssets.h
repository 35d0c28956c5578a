#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/Hash128.h"
#include "engine/scene/bundles/AssetBundle.h"
#include "engine/scene/graphics/Texture2D.h"
#include "modelsdk/Assets/Asset.h"

namespace VEXO::ModelSDK::Assets
{

/// What a bundle request asked of the engine's bundle cache (kept for diagnostics and tests).
struct BundleRequestInfo
{
    std::string url;
    bool usesBundleCache = false;  // under a cache name and version hash from the manifest
    std::string cacheName;
    Engine::Hash128 hash;
    std::optional<int> version;  // 0 when the latest cached version is asked for
    bool servedFromCache = false;
};

/// A downloadable asset bundle of our own format, unpacked by a subclass that takes one kind of
/// content out of it and then releases the bundle.
class BundleAsset : public Asset
{
public:
    using Bundle = Engine::AssetBundle;

    BundleAsset(AssetArgs args, std::shared_ptr<Engine::AssetBundle> bundle);

    std::shared_ptr<Engine::AssetBundle> Bundle_;
    bool TryLoadLatestFromCache = false;
    BundleRequestInfo LastRequest;

    bool IsBundleAsset() const override { return true; }
    void SetTryLoadLatestFromCache(bool value) override { TryLoadLatestFromCache = value; }

    static std::shared_ptr<Engine::AssetBundle> LoadBundleFromMemory(const std::vector<std::uint8_t>& bytes);
    static std::shared_ptr<Engine::AssetBundle> LoadBundleFromFile(const std::string& path);

    /// Whether a bundle is available (taken from the finished download when there is one).
    bool ReadBundle();
    /// Releases the bundle, keeping the objects already taken out of it.
    void Unload();

    /// Runs the unpacking now (the constructors of subclasses do this for a bundle given to them).
    bool Unpack() { return OnFinishedSuccessful(); }

protected:
    void CreateRequest(const std::string& url) override;
    std::vector<std::uint8_t> GetPostData() override;

    /// Stores a downloaded bundle in the versioned bundle cache; called once it has been unpacked,
    /// so a bundle that fails to unpack is asked for again instead of being served from the cache.
    void KeepDownload() const;
    /// Unpacks the bundle given to a subclass constructor; a bundle that does not unpack leaves an
    /// invalid asset (it fails when it is run) instead of a complete one without content.
    void UnpackGivenBundle();
    /// Reports a wrong asset to the tracking hook and `message` to the content checker.
    void ReportWrongAsset(const std::string& message) const;
    void ReportWrongAsset() const;
};

/// One brick design: its geometry template, part info and optional shell and alpha maps.
class BrickGeometryAsset : public BundleAsset
{
public:
    static constexpr const char* PART_INFO_FILE = "partinfo.json";
    static bool OffsetDecorationSurfaces;
    static bool ScaleDownBricks;
    static bool IgnoreNormalMaps;
    /// Stand-in for the device tier test (the real test reads the device; tests set it).
    static std::optional<bool> LowTierOverride;

    struct PartInfo
    {
        std::string ItemId, Name, Item, SuperDesign, ElementLength, ImprintetElementNumber, IsFoil;
    };

    BrickGeometryAsset(AssetArgs args, std::shared_ptr<Engine::AssetBundle> bundle);
    /// Wraps an existing geometry object (the id is its name). The object stays its maker's (a
    /// sticker sheet's): the asset is made with CustomGeometry, so unloading does not destroy it.
    explicit BrickGeometryAsset(std::shared_ptr<Engine::GameObject> geometry);

    std::shared_ptr<Engine::GameObject> FbxGeometry;
    std::optional<PartInfo> PartMetaData;
    std::shared_ptr<Engine::Texture2D> ShellNormalMap;
    std::shared_ptr<Engine::Texture2D> AlphaMap;
    bool CustomGeometry = false;

    std::string TypeName() const override { return AssetTypeNames::BrickGeometryAsset; }
    /// The meta XML text, read from the data disk cache on first use.
    const std::string& MetaXml();
    bool IsFoil() const;
    void UnloadResources() override;

    static std::string MetaXmlKey(const std::string& id) { return "MetaXmlText_" + id + ".xml"; }

protected:
    bool OnFinishedSuccessful() override;

private:
    void OffsetDecorations();
    std::optional<std::string> _metaXml;
};

/// One decoration image.
class DecorationAsset : public BundleAsset
{
public:
    DecorationAsset(AssetArgs args, std::shared_ptr<Engine::AssetBundle> bundle);
    /// Wraps a texture; prefer FromTexture, which also registers the asset for post-processing.
    /// The texture stays its maker's (a sticker sheet's): unloading forgets it without destroying it.
    explicit DecorationAsset(std::shared_ptr<Engine::Texture2D> texture);
    /// A decoration showing an existing texture: complete and registered with the size monitor and
    /// the processor registry; without a texture an invalid asset.
    static std::shared_ptr<DecorationAsset> FromTexture(std::shared_ptr<Engine::Texture2D> texture);

    std::shared_ptr<Engine::Texture2D> Decoration;
    std::string TypeName() const override { return "VEXO.ModelSDK.Assets.DecorationAsset"; }
    void UnloadResources() override;

protected:
    bool OnFinishedSuccessful() override;

private:
    bool _wrapsTexture = false;
};

/// Several decoration images found by name.
class CompoundDecorationAsset : public BundleAsset
{
public:
    CompoundDecorationAsset(AssetArgs args, std::shared_ptr<Engine::AssetBundle> bundle);

    std::vector<std::shared_ptr<Engine::Texture2D>> Decorations;
    std::string TypeName() const override { return AssetTypeNames::CompoundDecorationAsset; }
    std::shared_ptr<Engine::Texture2D> GetAtomicDecoration(const std::string& id) const;
    void UnloadResources() override;

protected:
    bool OnFinishedSuccessful() override;
};

/// A sticker sheet: the sticker images, their die-cut geometry and the rotations of its stickers.
class StickerSheetAsset : public BundleAsset
{
public:
    static constexpr const char* LOCAL_ROTATION_FILE = "rotations.xml";

    StickerSheetAsset(AssetArgs args, std::shared_ptr<Engine::AssetBundle> bundle);

    /// Sheet id, then sticker id, to a rotation.
    std::map<std::string, std::map<std::string, int>> StickerRotations;

    std::string TypeName() const override { return AssetTypeNames::StickerSheetAsset; }
    std::shared_ptr<Engine::Texture2D> GetStickerDeco(const std::string& id) const;
    std::shared_ptr<Engine::GameObject> GetStickerGeometry(const std::string& id) const;
    const std::vector<std::shared_ptr<Engine::Texture2D>>& StickerDecorations() const { return _stickerDecorations; }
    const std::vector<std::shared_ptr<Engine::GameObject>>& StickerGeometry() const { return _stickerGeometry; }
    void UnloadResources() override;

    /// Reads a rotations document into `rotations`; throws std::runtime_error for a bad one.
    static void ReadRotations(const std::string& xml, std::map<std::string, std::map<std::string, int>>& rotations);

protected:
    bool OnFinishedSuccessful() override;

private:
    std::vector<std::shared_ptr<Engine::Texture2D>> _stickerDecorations;
    std::vector<std::shared_ptr<Engine::GameObject>> _stickerGeometry;
};

}  // namespace VEXO::ModelSDK::Assets
