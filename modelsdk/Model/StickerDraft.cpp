/*
 * Finds the assets for one sticker brick in a sticker sheet: a die-cut geometry, a deformed
 * geometry and a decoration texture. The sheet is either handed to the constructor or fetched
 * through the asset cache in PopulateBaseEntities, which publishes it as the single base entity.
 * PopulateDataEntities looks everything up in that sheet, so it must run after
 * PopulateBaseEntities has set _stickerSheet. It also quotes StickerNumber in its messages, which
 * ReadRecipe fills from the decoration name.
 */
#include "modelsdk/Model/StickerDraft.h"

#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Bundles/BundleAssetProvider.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace VEXO::ModelSDK::Model
{

std::shared_ptr<IContentChecker> StickerDraft::ContentChecker;

namespace
{
const QUIBLib::Part* FirstPart(const QUIBLib::Brick* brick)
{
    return brick != nullptr && !brick->Parts.empty() ? brick->Parts.front() : nullptr;
}

// A brick without parts and a decoration without a name both give an empty string.
std::string DecorationName(const QUIBLib::Brick* brick)
{
    const QUIBLib::Part* part = FirstPart(brick);
    return part != nullptr ? part->Sticker->Decoration.Name.value_or("").Str() : std::string();
}
}  // namespace

StickerDraft::StickerDraft(std::shared_ptr<AssetProvider> provider,
                           std::shared_ptr<Assets::StickerSheetAsset> stickerSheet, QUIBLib::Brick* brick)
    : BrickDraft(std::move(provider), brick), _stickerSheet(std::move(stickerSheet))
{
}

StickerDraft::StickerDraft(std::shared_ptr<AssetProvider> provider, std::pair<std::string, std::string> stickerSheetId,
                           QUIBLib::Brick* brick)
    : BrickDraft(std::move(provider), brick), _stickerSheetId(std::move(stickerSheetId))
{
}

float StickerDraft::Progress()
{
    // Not listed yet: nothing loaded.
    if (!baseEntities)
        return 0.0f;
    if (baseEntities->empty())
        return 1.0f;
    // Reading the front entry is enough, because PopulateBaseEntities stores exactly one entity. A
    // null entry counts as finished.
    const auto& sheet = baseEntities->front();
    return sheet ? sheet->Progress() : 1.0f;
}

// The requested ID wins, even once a sheet is loaded. The sheet's own ID serves only when no ID
// was requested, and with neither the result is empty.
std::string StickerDraft::GetStickerSheetId() const
{
    if (!_stickerSheetId.first.empty() || !_stickerSheet)
        return _stickerSheetId.first;
    return _stickerSheet->Args.ID;
}

// True means that the sheet carries rotation data, not that this sticker was found. When the sheet
// ID or sticker number is unknown, outAngle keeps the caller's value, so set it beforehand.
bool StickerDraft::GetLocalRotation(const std::string& sheetId, const std::string& stickerNr, float& outAngle) const
{
    if (!_stickerSheet || _stickerSheet->StickerRotations.empty())
        return false;
    const auto sheet = _stickerSheet->StickerRotations.find(sheetId);
    if (sheet != _stickerSheet->StickerRotations.end())
    {
        const auto sticker = sheet->second.find(stickerNr);
        if (sticker != sheet->second.end())
            outAngle = static_cast<float>(sticker->second);
    }
    return true;
}

// Takes the text between the first two underscores: for "A_12_B" they are at 1 and 4, so substr(2,
// 2) gives "12". Without a second underscore the rest of the name is used; without any, the result
// is empty.
std::string StickerDraft::StickerNumberOf(const std::string& decorationName)
{
    const auto first = decorationName.find('_');
    if (first == std::string::npos)
        return std::string();
    const auto second = decorationName.find('_', first + 1);
    return decorationName.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

void StickerDraft::PopulateBaseEntities()
{
    if (!_stickerSheet)
    {
        std::shared_ptr<Asset> asset;
        if (assetProvider)
        {
            auto assets = Assets::AssetCache::GetAddBundleAssets<
                Assets::StickerSheetAsset, Providers::BundleAssetProvider<Assets::StickerSheetAsset>>(*assetProvider,
                                                                                                   {_stickerSheetId});
            asset = assets.empty() ? nullptr : assets.front();
        }
        // No provider, an empty result and an asset of another type all end as null here, so one
        // check covers them.
        _stickerSheet = std::dynamic_pointer_cast<Assets::StickerSheetAsset>(asset);
        if (!_stickerSheet)
        {
            // No sheet can be asked for: an invalid one fails the draft.
            auto invalid = std::make_shared<Assets::StickerSheetAsset>(AssetArgs{}, nullptr);
            // The placeholder goes only into baseEntities; _stickerSheet stays null, so another
            // call repeats the lookup.
            invalid->MarkedInvalid = true;
            baseEntities = EntityArray{invalid};
            return;
        }
    }
    baseEntities = EntityArray{_stickerSheet};
}

void StickerDraft::ReadRecipe()
{
    StickerNumber = StickerNumberOf(DecorationName(Brick));
}

void StickerDraft::PopulateDataEntities()
{
    const QUIBLib::Part* part = FirstPart(Brick);
    const std::string designId = part != nullptr ? std::to_string(part->Design.Id) : std::string();
    const std::string persistentId =
        Brick != nullptr ? Brick->PersistentId.value_or("").Str() : std::string();
    const std::string decorationName = DecorationName(Brick);
    const std::string sheetId = GetStickerSheetId();

    // Each item has its own key: design ID for the die-cut, persistent ID for the deformed shape,
    // name for the decoration.
    auto dieCut = _stickerSheet ? _stickerSheet->GetStickerGeometry(designId) : nullptr;
    auto deformed = _stickerSheet ? _stickerSheet->GetStickerGeometry(persistentId) : nullptr;
    auto decoration = _stickerSheet ? _stickerSheet->GetStickerDeco(decorationName) : nullptr;

    auto report = [&](const std::string& message)
    {
        VEXOLogger::LogPopupAndWarningMessage(ModelSDKLogCategories::Model, "{0}", message);
        if (ContentChecker)
            ContentChecker->RecordError(ContentErrorType::Inconsistency, message);
    };
    if (!dieCut)
        report("Diecut '" + designId + "' of sticker ID '" + StickerNumber + "' missing in sticker sheet '" + sheetId +
               "'");
    if (!deformed)
        report("Deformed sticker '" + persistentId + "' of sticker ID '" + StickerNumber +
               "' missing in sticker sheet '" + sheetId + "'");
    if (!decoration)
        report("Sticker Deco '" + decorationName + "' of sticker ID '" + StickerNumber + "' missing in sticker sheet '" +
               sheetId + "'");

    // A missing item is reported but still takes its slot, so the order die-cut, deformed,
    // decoration holds. The pointers are moved from here, so the null checks must come first.
    dataEntities = EntityArray{std::make_shared<Assets::BrickGeometryAsset>(std::move(dieCut)),
                               std::make_shared<Assets::BrickGeometryAsset>(std::move(deformed)),
                               Assets::DecorationAsset::FromTexture(std::move(decoration))};
}

}  // namespace VEXO::ModelSDK::Model
